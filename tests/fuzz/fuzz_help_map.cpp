// The map file of a help folder (topics.map): any text gives topics whose
// pages are files of the folder itself (no folder separator, no "..", no
// control character), each topic once. Built from the platform alone.
#include "platform/win/shell/HtmlHelp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [topic, page] : ParseHelpMap(text)) {
        const std::string_view file = std::string_view(page).substr(0, page.find('#'));
        if (topic < 0 || topic > 9999999999LL || file.empty() || file.find("..") != std::string_view::npos)
            std::abort();
        for (char c : page)
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                std::abort();
    }
    return 0;
}
