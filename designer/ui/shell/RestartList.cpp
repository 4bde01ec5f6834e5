/*
 * Turns the INI list of labels kept at a session end into entries to reopen and into lines of text
 * about what is wrong with it. ReadRestartList checks the file and its WasRMClosed mark, fetches
 * section FILES as one block of zero-ended strings and hands it to ParseRestartFiles, which
 * touches no file itself. Faults in the list are collected in Problems, and a bad count also
 * clears CountValid and leaves Entries empty. The last two functions deal with paths: the name for
 * a list set aside, and the test for a copy in the temporary folder.
 */
#include "designer/ui/shell/RestartList.h"

#include "platform/util/TextUtil.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/profile/PrivateProfile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Room for section FILES: MaxRestartFiles entries of three keys with long
// paths fit many times over.
constexpr size_t SectionBufferSize = 1 << 20;

// A plain decimal number of at most 9 digits, or -1.
int PlainNumber(std::string_view text)
{
    // Nine digits stay below 1,000,000,000, which a 32-bit int holds, so the sum below cannot
    // overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string RestartListText(std::string_view text, size_t limit)
{
    std::string shown;
    for (char c : text.substr(0, limit))
        shown.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    // The dots come on top of limit: with limit 80 the result has up to 83 characters.
    if (text.size() > limit)
        shown += "...";
    return shown;
}

TRestartList ParseRestartFiles(std::string_view section)
{
    TRestartList list;
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < section.size()) {
        size_t end = section.find('\0', start);
        if (end == std::string_view::npos)
            end = section.size();
        std::string_view line = section.substr(start, end - start);
        start = end + 1;
        // The first "=" splits the line, so a path may itself contain one.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view value = textutil::TrimBlanks(line.substr(equals + 1));
        // The size test leaves a value of one single quote mark alone, where front and back are
        // the same character.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // emplace does not replace a key already there, which is how the first of two equal keys
        // wins.
        values.emplace(textutil::AsciiLower(textutil::TrimBlanks(line.substr(0, equals))), std::string(value));
    }

    auto find = [&values](const std::string& key) -> const std::string* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };

    if (const std::string* count = find("nfiles")) {
        // An empty "nFiles=" gives -1 and makes the list unusable, unlike a missing key, which
        // leaves Count at 0.
        const int n = PlainNumber(*count);
        if (n < 0) {
            list.CountValid = false;
            list.Problems.push_back("The number of labels \"" + RestartListText(*count, 80) + "\" is not a number.");
        } else if (n > MaxRestartFiles) {
            list.CountValid = false;
            list.Problems.push_back("The list names " + std::to_string(n) + " labels, more than the " +
                                    std::to_string(MaxRestartFiles) + " it can hold.");
        } else {
            list.Count = n;
        }
    }
    if (!list.CountValid)
        return list;

    // A faulty entry costs only itself: with nFiles=3 and no FileTemp2, Entries holds numbers 1
    // and 3 and Problems one line. Keys numbered above Count are not looked up.
    for (int i = 1; i <= list.Count; ++i) {
        const std::string n = std::to_string(i);
        const std::string* copy = find("filetemp" + n);
        const std::string* original = find("fileorig" + n);
        const std::string* dirty = find("filedirty" + n);
        if (!copy || copy->empty()) {
            list.Problems.push_back("Label " + n + " of the list names no copy.");
            continue;
        }
        if (copy->size() > MaxRestartPath || (original && original->size() > MaxRestartPath)) {
            list.Problems.push_back("Label " + n + " of the list has a path that is too long.");
            continue;
        }
        TRestartEntry entry;
        entry.Number = i;
        entry.Copy = *copy;
        entry.Original = original ? *original : std::string();
        // A missing mark reads as unmodified, a mark that is present but empty as modified.
        entry.Dirty = dirty && textutil::TrimBlanks(*dirty) != "0";
        list.Entries.push_back(std::move(entry));
    }
    return list;
}

TRestartList ReadRestartList(const std::string& iniPath)
{
    const char* file = iniPath.c_str();
    std::error_code error;
    if (!fs::exists(ToNativePath(iniPath), error))
        return TRestartList();
    if (!std::ifstream(ToNativePath(iniPath), std::ios::binary)) {
        TRestartList list;
        list.WasClosed = true;
        list.CountValid = false;
        list.Problems.push_back("The list \"" + iniPath + "\" cannot be read.");
        return list;
    }

    const bool wasClosed = GetPrivateProfileInt("GENERAL", "WasRMClosed", 0, file) != 0;
    if (!wasClosed) {
        TRestartList list;
        return list;
    }
    // The section cannot be longer than the file (with room for its ends).
    const uintmax_t fileSize = fs::file_size(ToNativePath(iniPath), error);
    // A file of 500 bytes gets a buffer of 516; one of unknown size, or above 1 MiB, gets the full
    // 1 MiB.
    const size_t room = error || fileSize > SectionBufferSize ? SectionBufferSize : size_t(fileSize) + 16;
    std::string buffer(room, '\0');
    const DWORD length = GetPrivateProfileSection("FILES", buffer.data(), DWORD(buffer.size()), file);
    TRestartList list;
    // GetPrivateProfileSection answers the buffer size less 2 when the section did not fit, so a
    // cut section is caught here and not parsed.
    if (length + 2 >= buffer.size()) {
        list.CountValid = false;
        list.Problems.push_back("The list \"" + iniPath + "\" is too long to be a list of labels.");
    } else {
        list = ParseRestartFiles(std::string_view(buffer.data(), length));
    }
    // Set last, because the parser's result replaces the whole list.
    list.WasClosed = true;
    return list;
}

std::string KeptRestartListPath(const std::string& iniPath)
{
    fs::path path(iniPath);
    const std::string extension = path.extension().string();
    path.replace_extension();
    // A name without an extension gets ".ini": "list" becomes "list.kept.ini".
    return path.string() + ".kept" + (extension.empty() ? std::string(".ini") : extension);
}

bool IsRestartCopyPath(const std::string& path)
{
    std::error_code error;
    // Resolves "..", links and relative parts, and accepts a file that does not exist, so both
    // sides compare in one form.
    const fs::path copy = fs::weakly_canonical(ToNativePath(path), error);
    if (error)
        return false;
    const fs::path temp = fs::weakly_canonical(TempFolder(), error);
    if (error)
        return false;
    return copy.has_filename() && copy.parent_path() == temp;
}
