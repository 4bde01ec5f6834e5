/*
 * Maps language identifiers to Windows code pages, and code pages to ECI numbers, from tables
 * built in the constructor and overlaid by an INI file. Read checks that the file has content,
 * then takes each entry that parses and is in range, and passes over the rest. Nothing is cleared
 * first, so entries from an earlier Read stay until a later one names them again. Lookups never
 * fail: an unlisted language gets the default page, an unlisted page gets 0.
 */
#include "components/barkern/TCodepageTable.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/util/TextUtil.h"
#include "platform/win/profile/PrivateProfile.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// A whole decimal number of at most 9 digits, or -1.
long ParseNumber(const std::string& text)
{
    // Nine digits at most keep the sum below 2^31, so a 32-bit long cannot overflow. A sign or
    // blank also gives -1, which callers treat as no number.
    if (text.empty() || text.size() > 9)
        return -1;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The keys of a section with their values, read in one pass: a key named
// twice counts with its first value, and a value in quotes without them, as
// GetPrivateProfileString reads them one by one.
std::vector<std::pair<std::string, std::string>> ReadSection(const char* section, const char* file)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<char> lines(65536);
    const DWORD n = GetPrivateProfileSection(section, lines.data(), DWORD(lines.size()), file);
    // The section arrives as zero-terminated strings, one after another: "15=1251" has 7
    // characters, so the next line starts 8 further on.
    for (DWORD pos = 0; pos < n && lines[pos] != '\0';) {
        const std::string line(&lines[pos]);
        pos += DWORD(line.size()) + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        bool seen = false;
        for (const auto& e : entries)
            seen = seen || textutil::AsciiIEquals(e.first, key);
        if (seen)
            continue;
        // The length test keeps a lone quote from counting as both opening and closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries.emplace_back(std::move(key), std::move(value));
    }
    return entries;
}

} // namespace

TCodepageTable::TCodepageTable()
{
    const std::pair<int, UINT> languages[] = {
        {2, 1250},  {3, 1250},  {12, 1250}, {13, 1250}, {14, 1250}, {20, 1250}, {15, 1251}, {27, 1251},
        {16, 1253}, {17, 1254}, {30, 1254}, {19, 1255}, {21, 1257}, {28, 1257}, {22, 950},  {23, 936},
        {24, 874},  {25, 949},  {26, 932},
    };
    for (const auto& [id, cp] : languages)
        languages_[id] = cp;
    const std::pair<UINT, int> ecis[] = {
        {874, 13},  {932, 20},  {936, 29},  {949, 30},  {950, 28},  {1250, 21}, {1251, 22}, {1252, 23},
        {1253, 9},  {1254, 11}, {1255, 10}, {1256, 24}, {1257, 15}, {1258, 0},  {65001, 26},
    };
    for (const auto& [cp, eci] : ecis)
        ecis_[cp] = eci;
}

bool TCodepageTable::Read(const char* path)
{
    if (!path || !*path)
        return false;
    std::string file = ProfileFilePath(path);
    std::ifstream in(file, std::ios::binary);
    // An empty file counts as unreadable too, so the caller gets false and the table is unchanged.
    if (!in || in.peek() == std::ifstream::traits_type::eof())
        return false;

    char text[32];
    GetPrivateProfileString("General", "DefaultCodepage", "", text, sizeof text, path);
    long cp = ParseNumber(text);
    if (cp > 0 && IsValidCodePage(UINT(cp)))
        defaultCodePage_ = UINT(cp);

    for (const auto& [key, value] : ReadSection("Languages", path)) {
        long id = ParseNumber(key);
        long page = ParseNumber(value);
        if (id >= 0 && id <= 65535 && page > 0 && IsValidCodePage(UINT(page)))
            languages_[int(id)] = UINT(page);
    }
    for (const auto& [key, value] : ReadSection("ECI", path)) {
        long page = ParseNumber(key);
        long eci = ParseNumber(value);
        // ECI 0 is accepted, so the file can take the designator away from a page that has one
        // built in.
        if (page > 0 && IsValidCodePage(UINT(page)) && eci >= 0 && eci <= 999999)
            ecis_[UINT(page)] = int(eci);
    }
    return true;
}

UINT TCodepageTable::GetCodePage(int languageId) const
{
    auto it = languages_.find(languageId);
    return it != languages_.end() ? it->second : defaultCodePage_;
}

int TCodepageTable::GetEci(UINT codePage) const
{
    auto it = ecis_.find(codePage);
    return it != ecis_.end() ? it->second : 0;
}
