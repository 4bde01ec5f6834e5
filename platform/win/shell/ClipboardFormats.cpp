#include "platform/win/shell/ClipboardFormats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex gLock;
// Names in the order registered: format FirstRegisteredClipboardFormat + i.
std::vector<std::string> gNames;

bool SameName(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> guard(gLock);
    for (size_t i = 0; i < gNames.size(); ++i)
        if (SameName(gNames[i], name))
            return UINT(FirstRegisteredClipboardFormat + i);
    if (gNames.size() >= 0x10000 - FirstRegisteredClipboardFormat)
        return 0;
    gNames.emplace_back(name);
    return UINT(FirstRegisteredClipboardFormat + gNames.size() - 1);
}

int GetClipboardFormatName(UINT format, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(gLock);
    if (format < FirstRegisteredClipboardFormat || format - FirstRegisteredClipboardFormat >= gNames.size())
        return 0;
    const std::string& name = gNames[format - FirstRegisteredClipboardFormat];
    const int n = std::min<int>(int(name.size()), size - 1);
    std::memcpy(buffer, name.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}
