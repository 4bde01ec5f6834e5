#include "designer/model/services/TLumoProfile.h"

#include "platform/util/TextUtil.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Longest section name that a lookup remembers and searches for.
constexpr size_t kMaxSectionName = 97;

// The cache of one INI file: its kept lines and where the last lookup left off.
struct TLProfile {
    std::string fileName;
    std::string currentSection;
    std::vector<std::string> lines;
    int32_t sectionLine = 0;
    bool sectionFound = false;
    int32_t keyLine = 0;
};

std::unique_ptr<TLProfile> gCache;

bool IsBlank(char c)
{
    return c == ' ';
}

// Reads the whole file; false for a file that is missing, unreadable, not a
// regular file or empty.
bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    return ReadWholeFile(ToNativePath(path), &bytes) && !bytes.empty();
}

// Splits the file into lines and keeps every line that is not a comment.
// A line ends at the first CR or LF and the whole run of CR and LF after it
// is skipped, so empty lines vanish. A zero byte ends the line's text.
void SplitLines(const std::string& bytes, std::vector<std::string>& lines)
{
    size_t pos = 0;
    const size_t end = bytes.size();
    while (pos < end) {
        size_t stop = pos;
        while (stop < end && bytes[stop] != '\r' && bytes[stop] != '\n')
            ++stop;
        std::string_view line(bytes.data() + pos, stop - pos);
        if (size_t nul = line.find('\0'); nul != std::string_view::npos)
            line = line.substr(0, nul);
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (!(first < line.size() && line[first] == ';'))
            lines.emplace_back(line);
        pos = stop;
        while (pos < end && (bytes[pos] == '\r' || bytes[pos] == '\n'))
            ++pos;
    }
}

// Makes sure the cache holds file, loading it when another file (or none)
// is cached.
TLProfile& CacheFor(const char* file)
{
    if (gCache && gCache->fileName == file)
        return *gCache;
    DropProfileCache();
    auto cache = std::make_unique<TLProfile>();
    cache->fileName = file;
    std::string bytes;
    if (ReadFileBytes(cache->fileName, bytes))
        SplitLines(bytes, cache->lines);
    gCache = std::move(cache);
    return *gCache;
}

// Finds key in section; the line index of the key, or -1.
int FindKey(TLProfile& cache, const char* section, const char* key)
{
    std::string_view wanted(section);
    if (wanted.size() > kMaxSectionName)
        wanted = wanted.substr(0, kMaxSectionName);
    if (cache.currentSection != std::string_view(section)) {
        cache.currentSection.assign(wanted);
        std::string header = "[" + cache.currentSection + "]";
        cache.sectionFound = false;
        cache.sectionLine = 0;
        for (size_t i = 0; i < cache.lines.size(); ++i) {
            if (textutil::AsciiIEquals(cache.lines[i], header)) {
                cache.sectionLine = int32_t(i);
                cache.sectionFound = true;
                break;
            }
        }
    }
    if (!cache.sectionFound)
        return -1;

    std::string_view k(key);
    for (size_t i = size_t(cache.sectionLine) + 1; i < cache.lines.size(); ++i) {
        std::string_view line(cache.lines[i]);
        size_t p = 0;
        while (p < line.size() && IsBlank(line[p]))
            ++p;
        if (p == line.size())
            continue;
        if (line[p] == '[')
            return -1;
        if (line.size() - p < k.size() || !textutil::AsciiIEquals(line.substr(p, k.size()), k))
            continue;
        p += k.size();
        while (p < line.size() && IsBlank(line[p]))
            ++p;
        if (p < line.size() && line[p] == '=') {
            cache.keyLine = int32_t(i);
            return int(i);
        }
    }
    return -1;
}

// Copies the value of a key line into buffer (size >= 1); answers its length.
int CopyValue(const std::string& line, char* buffer, int size)
{
    size_t p = line.find('=');
    p = (p == std::string::npos) ? line.size() : p + 1;
    while (p < line.size() && IsBlank(line[p]))
        ++p;
    bool quoted = p < line.size() && line[p] == '"';
    if (quoted)
        ++p;
    size_t available = line.size() - p;
    size_t limit = size_t(size) - 1;
    if (available > limit) {
        // Cut at the buffer's end: the value stays as it is.
        std::memcpy(buffer, line.data() + p, limit);
        buffer[limit] = '\0';
        return int(limit);
    }
    size_t n = available;
    while (n > 1 && IsBlank(line[p + n - 1]))
        --n;
    if (quoted && n > 0 && line[p + n - 1] == '"')
        --n;
    std::memcpy(buffer, line.data() + p, n);
    buffer[n] = '\0';
    return int(n);
}

int CopyText(const char* text, char* buffer, int size)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > size_t(size) - 1)
        n = size_t(size) - 1;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return int(n);
}

// Decimal value of a text: blanks, an optional minus sign, then digits up to
// the first other character. Values beyond the 32-bit range are held at its
// ends.
int ParseProfileNumber(const char* text)
{
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return int(value);
}

} // namespace

int ReadProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                      const char* file)
{
    if (size <= 0 || !buffer)
        return 0;
    if (!file || !*file || !key) {
        buffer[0] = '\0';
        return 0;
    }
    TLProfile& cache = CacheFor(file);
    int line = FindKey(cache, section ? section : "", key);
    if (line < 0)
        return CopyText(def, buffer, size);
    return CopyValue(cache.lines[size_t(line)], buffer, size);
}

int ReadProfileInt(const char* section, const char* key, int def, const char* file)
{
    char buffer[100];
    if (ReadProfileString(section, key, "", buffer, sizeof buffer, file) == 0)
        return def;
    return ParseProfileNumber(buffer);
}

void DropProfileCache()
{
    gCache.reset();
}

std::vector<std::string> ReadProfileKeyNames(const char* section, const char* file)
{
    std::vector<std::string> keys;
    if (!file || !*file)
        return keys;
    TLProfile& cache = CacheFor(file);
    std::string_view wanted(section ? section : "");
    if (wanted.size() > kMaxSectionName)
        wanted = wanted.substr(0, kMaxSectionName);
    std::string header = "[";
    header.append(wanted).append("]");
    size_t i = 0;
    while (i < cache.lines.size() && !textutil::AsciiIEquals(cache.lines[i], header))
        ++i;
    for (++i; i < cache.lines.size(); ++i) {
        std::string_view line(cache.lines[i]);
        size_t p = 0;
        while (p < line.size() && IsBlank(line[p]))
            ++p;
        if (p == line.size())
            continue;
        if (line[p] == '[')
            break;
        const size_t eq = line.find('=', p);
        if (eq == std::string_view::npos)
            continue;
        size_t end = eq;
        while (end > p && IsBlank(line[end - 1]))
            --end;
        keys.emplace_back(line.substr(p, end - p));
    }
    return keys;
}

std::vector<std::string> ReadProfileSectionNames(const char* file)
{
    std::vector<std::string> names;
    if (!file || !*file)
        return names;
    for (const std::string& line : CacheFor(file).lines)
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
    return names;
}

// ---------------------------------------------------------------- TLumoProfile
TLumoProfile::TLumoProfile(const char* section, const char* file)
    : section_(section ? section : ""), file_(file ? file : ""), temporary_(false)
{
}

TLumoProfile::TLumoProfile(FromTextTag, const char* text) : section_("Buffer"), temporary_(true)
{
    if (!text || !*text)
        return;
    file_ = CreateTempFileIn(TempFolder(), "lprof");
    if (file_.empty())
        return;
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << "[Buffer]\r\n" << text;
    // A file that could not be written reads as empty: every lookup gives
    // its default.
}

TLumoProfile TLumoProfile::TLumoProfileFromText(const char* text)
{
    return TLumoProfile(FromTextTag{}, text);
}

TLumoProfile::~TLumoProfile()
{
    Release();
}

void TLumoProfile::Release()
{
    if (temporary_ && !file_.empty()) {
        std::remove(file_.c_str());
        DropProfileCache();
    }
    file_.clear();
    temporary_ = false;
}

TLumoProfile::TLumoProfile(TLumoProfile&& other) noexcept
    : section_(std::move(other.section_)), file_(std::move(other.file_)), temporary_(other.temporary_)
{
    other.file_.clear();
    other.temporary_ = false;
}

TLumoProfile& TLumoProfile::operator=(TLumoProfile&& other) noexcept
{
    if (this != &other) {
        Release();
        section_ = std::move(other.section_);
        file_ = std::move(other.file_);
        temporary_ = other.temporary_;
        other.file_.clear();
        other.temporary_ = false;
    }
    return *this;
}

int TLumoProfile::GetInt(const char* key, int def)
{
    return ReadProfileInt(section_.c_str(), key, def, file_.c_str());
}

bool TLumoProfile::GetString(const char* key, char* buffer, int size, const char* def)
{
    ReadProfileString(section_.c_str(), key, def, buffer, size, file_.c_str());
    return true;
}

std::string TLumoProfile::GetStringValue(const char* key, const char* def)
{
    std::vector<char> buffer(4096);
    int n = ReadProfileString(section_.c_str(), key, def, buffer.data(), int(buffer.size()), file_.c_str());
    return std::string(buffer.data(), size_t(n));
}
