/*
 * Reads and edits INI text files for the Win32 private profile calls. A call that needs the file
 * loads it whole into a list of lines, each with its own line end, so nothing but the thread's
 * error text outlives a call. Classify decides what a line is, and the section searches, the
 * readers and the writers go by its answer; names match without regard to letter case. Writers
 * check their arguments first, then load, edit the list and hand it to Save, so lines an edit does
 * not touch go back as they were.
 */
#include "platform/win/profile/PrivateProfile.h"
#include "platform/util/TextUtil.h"
#include "platform/util/ThreadText.h"

#include "platform/win/files/AtomicFile.h"

#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 67,108,864 bytes. Load tests it after each block it reads, so an endless or huge file is given
// up at most one buffer past the limit.
constexpr size_t kMaxProfileSize = 64u << 20;

// This thread's text of the last error.
constinit TThreadText tErrorText;

// Joining text and eol of all lines gives the file again. Only the last line may have an empty
// eol, or Save would run two lines together.
struct Line {
    std::string text;
    std::string eol; // "\r\n", "\n", or "" for a last line without a line end
};

struct Profile {
    std::vector<Line> lines;
    // Load replaces this with the first line's end; it stays for a missing or empty file and for a
    // single line without a line end.
    std::string eol = "\r\n"; // line end for lines we add
};

// Missing lets a writer start from an empty profile; NotText and Unreadable stop it, so that a
// file that could not be taken in is not replaced by a few new lines.
enum class LoadResult { Ok, Missing, NotText, Unreadable };

enum class LineKind { Blank, Comment, Section, Entry, Other };

struct LineInfo {
    // Other is a line with no '=' or with nothing before it; lookups pass over it.
    LineKind kind = LineKind::Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // entry value, trimmed, quotes kept
    size_t valueAt = 0; // where the value starts in the line (after the blanks that follow '=')
};

bool IsBlank(char c)
{
    return textutil::IsBlankOrTab(c);
}

// A lone '\r' counts as a break here, although Load splits lines at '\n' only.
bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The first character that is not blank decides before any '=' is looked for: ";a=1" is a comment
// and "[a=1" a section header.
LineInfo Classify(const std::string& text)
{
    LineInfo info;
    std::string_view t = textutil::TrimBlanks(text);
    if (t.empty()) {
        info.kind = LineKind::Blank;
    } else if (t.front() == ';') {
        info.kind = LineKind::Comment;
    } else if (t.front() == '[') {
        info.kind = LineKind::Section;
        // The last ']' closes the name, so "[a]b] x" names "a]b". Without one the rest of the line
        // is the name: "[Main" names "Main".
        size_t close = t.rfind(']');
        std::string_view inner = close == std::string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
        info.name = std::string(textutil::TrimBlanks(inner));
    } else {
        // The first '=' splits the line: "a=b=c" is the key "a" with the value "b=c".
        size_t eq = text.find('=');
        std::string_view key = eq == std::string::npos ? std::string_view() : textutil::TrimBlanks(std::string_view(text).substr(0, eq));
        if (key.empty())
            return info; // Other
        info.kind = LineKind::Entry;
        info.name = std::string(key);
        size_t v = eq + 1;
        while (v < text.size() && IsBlank(text[v]))
            ++v;
        // For "Port = LPT1" this is 7, and the first 7 characters, "Port = ", are what a writer
        // keeps in front of a new value.
        info.valueAt = v;
        info.value = std::string(textutil::TrimBlanks(std::string_view(text).substr(v)));
    }
    return info;
}

// A value as a reader sees it: without a pair of enclosing quotes.
std::string Unquote(const std::string& v)
{
    // The size test keeps a lone quote from counting as both ends. Just one pair is taken off, and
    // quotes of different kinds stay.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

LoadResult Load(const std::string& path, Profile& p)
{
    // Lines are added only after all checks have passed, so a failed load leaves p empty with the
    // default line end.
    p = Profile();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            tErrorText.Get() = "no profile file " + path;
            return LoadResult::Missing;
        }
        tErrorText.Get() = "cannot read profile file " + path + ": " + std::strerror(errno);
        return LoadResult::Unreadable;
    }
    std::string bytes;
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            tErrorText.Get() = "cannot read profile file " + path + ": " + std::strerror(errno);
            close(fd);
            return LoadResult::Unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buf, size_t(n));
        if (bytes.size() > kMaxProfileSize) {
            tErrorText.Get() = "profile file " + path + " is too large to be a profile";
            close(fd);
            return LoadResult::NotText;
        }
    }
    close(fd);
    if (bytes.find('\0') != std::string::npos) {
        tErrorText.Get() = "profile file " + path + " holds zero bytes: it is not a text file";
        return LoadResult::NotText;
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            size_t end = nl;
            // A '\r' belongs to the line end only directly before '\n'; elsewhere it stays in the
            // text. "a\r\nb\n" gives "a" with "\r\n" and "b" with "\n".
            if (end > start && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.text = bytes.substr(start, end - start);
            start = nl + 1;
        }
        p.lines.push_back(std::move(line));
    }
    if (!p.lines.empty() && !p.lines.front().eol.empty())
        p.eol = p.lines.front().eol;
    return LoadResult::Ok;
}

// Writes the profile to a temporary file beside the target and renames it
// over the target (through a symbolic link to the file it names).
bool Save(const std::string& path, const Profile& p)
{
    std::string text;
    // Each line brings its own end, so a file with mixed line ends keeps them.
    for (const auto& l : p.lines)
        text += l.text + l.eol;
    std::string error;
    if (!AtomicWriteFile(path, text, &error)) {
        tErrorText.Get() = "cannot write profile file " + error;
        return false;
    }
    return true;
}

// Index of the first header of the section, or -1.
long FindSection(const Profile& p, std::string_view section)
{
    for (size_t i = 0; i < p.lines.size(); ++i) {
        LineInfo info = Classify(p.lines[i].text);
        if (info.kind == LineKind::Section && textutil::AsciiIEquals(info.name, section))
            return long(i);
    }
    return -1;
}

// One past the last line of the section whose header is at index header.
size_t SectionEnd(const Profile& p, size_t header)
{
    // A header followed directly by another gives header + 1, an empty range; the last section
    // ends at the number of lines.
    size_t i = header + 1;
    while (i < p.lines.size() && Classify(p.lines[i].text).kind != LineKind::Section)
        ++i;
    return i;
}

// One past the last line of the section that is not blank: where new lines go.
size_t SectionInsertPoint(const Profile& p, size_t header)
{
    // With the header at 0, then "a=1", two blank lines and "[Next]", the end is 4 and the answer
    // 2, so the blank lines keep separating the sections.
    size_t end = SectionEnd(p, header);
    while (end > header + 1 && Classify(p.lines[end - 1].text).kind == LineKind::Blank)
        --end;
    return end;
}

// Inserts new lines at index at, giving the line before them a line end.
void InsertLines(Profile& p, size_t at, const std::vector<std::string>& texts)
{
    // Without this, a key added after an unended last line "a=1" would be saved as part of that
    // line.
    if (at > 0 && p.lines[at - 1].eol.empty())
        p.lines[at - 1].eol = p.eol;
    std::vector<Line> add;
    for (const auto& t : texts)
        add.push_back(Line{t, p.eol});
    p.lines.insert(p.lines.begin() + long(at), add.begin(), add.end());
}

std::vector<std::string> SectionNames(const Profile& p)
{
    std::vector<std::string> names;
    for (const auto& l : p.lines) {
        LineInfo info = Classify(l.text);
        if (info.kind != LineKind::Section)
            continue;
        // Repeated sections are listed once, in the spelling and at the place of the first.
        bool seen = false;
        for (const auto& n : names)
            seen = seen || textutil::AsciiIEquals(n, info.name);
        if (!seen)
            names.push_back(info.name);
    }
    return names;
}

// Copies a list of names, each followed by a zero, plus a final zero.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte has room for the final zero only; the cut below needs at least two.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& s : items) {
        all += s;
        all += '\0';
    }
    // "ab" and "c" make 5 bytes with their zeros and need a buffer of 6; the answer is 5, without
    // the final zero.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        // An empty list still ends in two zeros, for callers that look for the double zero. The
        // size is at least 2 here.
        if (all.empty())
            buffer[1] = '\0';
        return DWORD(all.size());
    }
    // The list is cut, possibly inside a name, and the answer size - 2 tells the caller so. The
    // same 5 bytes in a buffer of 5 give "ab", three zeros and the answer 3.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

DWORD CopyText(std::string_view text, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // The text is cut to leave room for the zero, which the answer does not count: "abcdef" with
    // size 4 gives "abc" and 3.
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// Finds the value of key in section; false when the file, section or key is missing.
bool LookUp(const char* section, const char* key, const char* file, std::string& value)
{
    std::string path = ProfileFilePath(file);
    Profile p;
    if (Load(path, p) != LoadResult::Ok)
        return false;
    long header = FindSection(p, section);
    if (header < 0) {
        tErrorText.Get() = std::string("no section [") + section + "] in " + path;
        return false;
    }
    size_t end = SectionEnd(p, size_t(header));
    for (size_t i = size_t(header) + 1; i < end; ++i) {
        LineInfo info = Classify(p.lines[i].text);
        // The first entry of that key wins. One with nothing after '=' is found too, with an empty
        // value.
        if (info.kind == LineKind::Entry && textutil::AsciiIEquals(info.name, key)) {
            value = Unquote(info.value);
            return true;
        }
    }
    tErrorText.Get() = std::string("no key ") + key + " in section [" + section + "] of " + path;
    return false;
}

// Loads a profile for changing it: a missing file is an empty profile.
bool LoadForWrite(const std::string& path, Profile& p, bool& existed)
{
    LoadResult r = Load(path, p);
    existed = r == LoadResult::Ok;
    if (r == LoadResult::Missing) {
        // For a writer a missing file is no error, so the text Load left is taken back.
        tErrorText.Get().clear();
        return true;
    }
    return r == LoadResult::Ok;
}

bool CheckSectionName(const char* section)
{
    if (!section) {
        tErrorText.Get() = "no section named";
        return false;
    }
    // A line break would split the header over two lines of the file.
    if (HasLineBreak(section) || std::strchr(section, ']')) {
        tErrorText.Get() = std::string("the section name \"") + section + "\" cannot be written";
        return false;
    }
    return true;
}

} // namespace

std::string ProfileFilePath(const char* file)
{
    // A null or empty name means win.ini. A bare name such as "app.ini" lies in the Windows
    // folder; a name with either kind of slash is taken as a path.
    std::string_view name = (file && *file) ? std::string_view(file) : std::string_view("win.ini");
    if (name.find_first_of("\\/") == std::string_view::npos)
        return WindowsFolder() + "/" + std::string(name);
    return ToNativePath(name);
}

// A null section lists the section names, a null key the section's keys; the default plays no part
// in either list. Otherwise the default answers for whatever LookUp cannot find, and the error
// text keeps the reason.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* file)
{
    tErrorText.Get().clear();
    if (!buffer || size == 0)
        return 0;
    if (!section || !key) {
        std::vector<std::string> names;
        Profile p;
        if (Load(ProfileFilePath(file), p) == LoadResult::Ok) {
            if (!section) {
                names = SectionNames(p);
            } else if (long header = FindSection(p, section); header >= 0) {
                size_t end = SectionEnd(p, size_t(header));
                for (size_t i = size_t(header) + 1; i < end; ++i) {
                    LineInfo info = Classify(p.lines[i].text);
                    if (info.kind != LineKind::Entry)
                        continue;
                    bool seen = false;
                    for (const auto& n : names)
                        seen = seen || textutil::AsciiIEquals(n, info.name);
                    if (!seen)
                        names.push_back(info.name);
                }
            }
        }
        return CopyList(names, buffer, size);
    }
    std::string value;
    if (LookUp(section, key, file, value))
        return CopyText(value, buffer, size);
    std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
    // Trailing blanks of the default are dropped, as those of an unquoted value in the file are.
    while (!def.empty() && IsBlank(def.back()))
        def.remove_suffix(1);
    return CopyText(def, buffer, size);
}

// The default answers for a missing or empty value only. Text without leading digits gives 0, and
// "12abc" gives 12.
UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* file)
{
    tErrorText.Get().clear();
    std::string value;
    if (!section || !key || !LookUp(section, key, file, value) || value.empty())
        return UINT(defaultValue);
    size_t i = 0;
    // Values arrive trimmed, so blanks can stand here only when they were inside quotes, as in "
    // 12".
    while (i < value.size() && IsBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    UINT n = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        n = n * 10 + UINT(value[i++] - '0');
    // Unsigned arithmetic wraps, so "-5" comes back as the UINT that converts to the INT -5.
    return negative ? UINT(0) - n : n;
}

// A null key removes the section, a null value the key; otherwise the entry is set. All checks
// come before the file is loaded, so a refused call leaves it alone.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    tErrorText.Get().clear();
    if (!section && !key && !value)
        return TRUE; // nothing is cached, so there is nothing to flush
    if (!CheckSectionName(section))
        return FALSE;
    std::string keyName;
    if (key) {
        keyName = std::string(textutil::TrimBlanks(key));
        // Such a key could not be read back: a leading '[' or ';' turns the line into a header or
        // comment, and '=' ends the key early.
        if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string::npos ||
            keyName.front() == '[' || keyName.front() == ';') {
            tErrorText.Get() = std::string("the key name \"") + key + "\" cannot be written";
            return FALSE;
        }
    }
    if (value && HasLineBreak(value)) {
        tErrorText.Get() = "a value cannot hold a line break";
        return FALSE;
    }

    std::string path = ProfileFilePath(file);
    Profile p;
    bool existed = false;
    if (!LoadForWrite(path, p, existed))
        return FALSE;

    long header = FindSection(p, section);
    bool changed = false;
    if (!key) {
        // Every section of that name goes, so that none is found afterwards.
        for (; header >= 0; header = FindSection(p, section)) {
            // The range runs to the next header, so the section's comments and trailing blank
            // lines go with it. The search then starts anew, as the erase moved the later lines.
            size_t end = SectionEnd(p, size_t(header));
            p.lines.erase(p.lines.begin() + header, p.lines.begin() + long(end));
            changed = true;
        }
    } else if (!value) {
        if (header >= 0) {
            size_t end = SectionEnd(p, size_t(header));
            // Walks backwards so that an erase does not shift lines still to be visited. Every
            // duplicate of the key goes, or the next one would become the value.
            for (size_t i = end; i-- > size_t(header) + 1;) {
                LineInfo info = Classify(p.lines[i].text);
                if (info.kind == LineKind::Entry && textutil::AsciiIEquals(info.name, keyName)) {
                    p.lines.erase(p.lines.begin() + long(i));
                    changed = true;
                }
            }
        }
    } else if (header < 0) {
        // The new section goes to the end of the file, directly after its last line.
        InsertLines(p, p.lines.size(), {std::string("[") + section + "]", keyName + "=" + value});
        changed = true;
    } else {
        size_t end = SectionEnd(p, size_t(header));
        bool found = false;
        // Only the first entry of the key is changed, the one LookUp reads.
        for (size_t i = size_t(header) + 1; i < end && !found; ++i) {
            LineInfo info = Classify(p.lines[i].text);
            if (info.kind == LineKind::Entry && textutil::AsciiIEquals(info.name, keyName)) {
                // Keep the key and the spacing around '=' as the file had them.
                std::string& text = p.lines[i].text;
                std::string updated = text.substr(0, info.valueAt) + value;
                changed = updated != text;
                text = updated;
                found = true;
            }
        }
        if (!found) {
            InsertLines(p, SectionInsertPoint(p, size_t(header)), {keyName + "=" + value});
            changed = true;
        }
    }
    // Setting the value a key already has, or removing something absent, succeeds without writing;
    // removing from a missing file does not create it.
    if (!changed)
        return TRUE;
    return Save(path, p) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* file)
{
    tErrorText.Get().clear();
    std::vector<std::string> entries;
    Profile p;
    if (section && Load(ProfileFilePath(file), p) == LoadResult::Ok) {
        if (long header = FindSection(p, section); header >= 0) {
            size_t end = SectionEnd(p, size_t(header));
            for (size_t i = size_t(header) + 1; i < end; ++i) {
                LineInfo info = Classify(p.lines[i].text);
                // Comments and lines without a key are left out. Blanks around '=' are gone, while
                // quotes and repeated keys stay: "a = "x"" is listed as a="x".
                if (info.kind == LineKind::Entry)
                    entries.push_back(info.name + "=" + info.value);
            }
        }
    }
    return CopyList(entries, buffer, size);
}

// Replaces the whole body of the first section of that name, comments included. A null text
// removes the sections of that name; an empty one leaves a bare header.
BOOL WritePrivateProfileSection(const char* section, const char* text, const char* file)
{
    tErrorText.Get().clear();
    if (!CheckSectionName(section))
        return FALSE;
    if (!text)
        return WritePrivateProfileString(section, nullptr, nullptr, file);
    std::vector<std::string> entries;
    // The text is a run of zero-terminated strings ended by an empty one, so it must close with
    // two zeros.
    for (const char* s = text; *s; s += std::strlen(s) + 1) {
        std::string_view entry(s);
        std::string_view t = textutil::TrimBlanks(entry);
        // A line starting with '[' would open another section in the middle of this one.
        if (HasLineBreak(entry) || (!t.empty() && t.front() == '[')) {
            tErrorText.Get() = "the entry \"" + std::string(entry) + "\" cannot be written";
            return FALSE;
        }
        entries.emplace_back(entry);
    }

    std::string path = ProfileFilePath(file);
    Profile p;
    bool existed = false;
    if (!LoadForWrite(path, p, existed))
        return FALSE;
    long header = FindSection(p, section);
    if (header < 0) {
        entries.insert(entries.begin(), std::string("[") + section + "]");
        InsertLines(p, p.lines.size(), entries);
    } else {
        // The section's lines up to its trailing blank lines are replaced.
        size_t end = SectionInsertPoint(p, size_t(header));
        // The header line stays as the file has it. If it was the last line and had no line end,
        // InsertLines gives it one.
        p.lines.erase(p.lines.begin() + header + 1, p.lines.begin() + long(end));
        InsertLines(p, size_t(header) + 1, entries);
    }
    return Save(path, p) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* file)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, file);
}

// Points into this thread's text, which the next profile call on the thread clears or rewrites;
// copy it to keep it. It is empty when the last call recorded nothing.
const char* ProfileLastErrorText()
{
    return tErrorText.Get().c_str();
}
