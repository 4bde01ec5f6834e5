/*
 * Loads user-interface texts from UTF-8 .lng files and serves them by number or by section and
 * key. LoadLanguageModule reduces a module file name to its base name, looks for the file in the
 * lang folders and parses it in the constructor; after that the lookups just read the maps. A
 * damaged line is noted in problems_ and skipped, so it does not stop the load. Texts stay UTF-8
 * inside: FindString and FindValue hand them out so, while GetString, GetStringW and
 * LoadStringById convert them. The caller owns a loaded module and gives it back through
 * FreeLanguageModule.
 */
#include "designer/model/services/LanguageModule.h"

#include "platform/util/TextUtil.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// The module LoadStringById falls back to when it is given none. Loading a module does not set it,
// but freeing the module it points to clears it.
TLanguageModule* CurrentLanguageModule = nullptr;
int CurrentLanguageId = 1;

namespace {

// A language module is a few hundred kilobytes; anything far larger is not one.
constexpr off_t MaxModuleSize = 16 * 1024 * 1024;

// Checks that a line is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte: three bytes starting at 4 need index
        // 6, so a size of at least 7.
        if (i + size_t(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
            // U+20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of following bytes, the table gives the smallest value that needs
        // that length. C0 80 decodes to 0, below 0x80, and is refused as overlong.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

std::string Unescape(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c == '\\' && i + 1 < v.size()) {
            char n = v[i + 1];
            const char* rep = nullptr;
            switch (n) {
            case 'n':
                rep = "\n";
                break;
            case 'r':
                rep = "\r";
                break;
            case 't':
                rep = "\t";
                break;
            // Values are trimmed before they get here, so this is how a text can begin or end with
            // a space.
            case 's':
                rep = " ";
                break;
            case '\\':
                rep = "\\";
                break;
            default:
                break;
            }
            // An unknown escape keeps its backslash, so \q stays two characters. A known one uses
            // up both, so in \\n the second backslash does not start a line break.
            if (rep) {
                out += rep;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool ParseId(std::string_view key, UINT* id)
{
    // Ten digits give at most 9999999999, which cannot overflow v; the range is then checked once,
    // after the loop. 4294967295 is accepted and 4294967296 is not.
    if (key.empty() || key.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    *id = UINT(v);
    return true;
}

// Reads a whole regular file of limited size; false when that is not possible.
bool ReadModuleFile(const std::string& path, std::string* bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Asks about the open descriptor and not the path, so the checks hold for the very file that
    // is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxModuleSize) {
        close(fd);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, size_t(n));
        // Checked again while reading, as the file may grow after fstat or hold more than it
        // reported.
        if (data.size() > size_t(MaxModuleSize)) {
            close(fd);
            return false;
        }
    }
    close(fd);
    *bytes = std::move(data);
    return true;
}

} // namespace

TLanguageModule::TLanguageModule(std::string_view utf8Text, std::string name, std::string path)
    : name_(std::move(name)), path_(std::move(path))
{
    Parse(utf8Text);
}

void TLanguageModule::Parse(std::string_view text)
{
    // Without this the byte order mark would become part of the first key or header and spoil it.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Entries before the first header count as numbered strings.
    std::string section = "STRINGS";
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line break; end at the text's size marks it, and the loop stops
        // after handling it.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view t = textutil::TrimBlanks(line);
        // Comes before the UTF-8 check, so comment lines may be in any encoding without being
        // reported.
        if (t.empty() || t[0] == ';' || t[0] == '#') {
            if (end == text.size())
                break;
            continue;
        }
        auto problem = [&](const char* what) {
            problems_.push_back("line " + std::to_string(lineNo) + ": " + what);
        };
        if (!IsValidUtf8(t)) {
            problem("not valid UTF-8");
        } else if (t.front() == '[') {
            // The test for the closing bracket comes first, so the line has at least two
            // characters when size() - 2 is taken. After a malformed header the earlier section
            // goes on and receives the entries that follow.
            if (t.back() != ']' || textutil::TrimBlanks(t.substr(1, t.size() - 2)).empty())
                problem("malformed section header");
            else
                section = textutil::AsciiUpper(textutil::TrimBlanks(t.substr(1, t.size() - 2)));
        } else {
            // The first equals sign splits the line, so a value may contain more of them.
            size_t eq = t.find('=');
            if (eq == std::string_view::npos || textutil::TrimBlanks(t.substr(0, eq)).empty()) {
                problem("expected key=value");
            } else {
                std::string_view key = textutil::TrimBlanks(t.substr(0, eq));
                // Trimmed first and unescaped second; the other way round, blanks written as \s or
                // \t at either end would be lost.
                std::string value = Unescape(textutil::TrimBlanks(t.substr(eq + 1)));
                if (section == "STRINGS") {
                    UINT id = 0;
                    if (!ParseId(key, &id)) {
                        problem("string identifier is not a number");
                    } else {
                        if (strings_.count(id))
                            problem("string identifier given twice; the later text is used");
                        strings_[id] = std::move(value);
                    }
                } else {
                    // Here duplicates are kept in file order and FindValue returns the first,
                    // whereas for a numbered string the last one wins.
                    sections_[section].emplace_back(std::string(key), std::move(value));
                }
            }
        }
        if (end == text.size())
            break;
    }
}

const std::string* TLanguageModule::FindString(UINT id) const
{
    auto it = strings_.find(id);
    // Points into the module's own map, so it must not be used after the module is freed.
    return it == strings_.end() ? nullptr : &it->second;
}

std::string TLanguageModule::GetString(UINT id) const
{
    // A missing string gives an empty text here, unlike LoadStringById, which gives a message.
    const std::string* s = FindString(id);
    return s ? Utf8ToAnsi(*s) : std::string();
}

std::u16string TLanguageModule::GetStringW(UINT id) const
{
    const std::string* s = FindString(id);
    return s ? Utf8ToWide(*s) : std::u16string();
}

const TLanguageModule::TEntries* TLanguageModule::FindSection(std::string_view section) const
{
    // Treats the name as Parse did when storing it, so case and outer blanks do not matter. Null
    // also comes back for a header without entries and for STRINGS, whose entries are kept in
    // strings_.
    auto it = sections_.find(textutil::AsciiUpper(textutil::TrimBlanks(section)));
    return it == sections_.end() ? nullptr : &it->second;
}

std::string TLanguageModule::FindValue(std::string_view section, std::string_view key) const
{
    const TEntries* entries = FindSection(section);
    if (!entries)
        return std::string();
    // Keys are stored as written, so both sides are put in upper case to compare. An empty result
    // means either no such key or an empty value.
    std::string k = textutil::AsciiUpper(key);
    for (const auto& e : *entries)
        if (textutil::AsciiUpper(e.first) == k)
            return e.second;
    return std::string();
}

std::string LanguageModuleBaseName(std::string_view moduleFileName)
{
    std::string_view n = moduleFileName;
    size_t slash = n.find_last_of("/\\");
    if (slash != std::string_view::npos)
        n.remove_prefix(slash + 1);
    size_t dot = n.rfind('.');
    if (dot != std::string_view::npos)
        n = n.substr(0, dot);
    std::string base = textutil::AsciiUpper(textutil::TrimBlanks(n));
    // Drops the 32 of a library name, so "C:\app\LangGer32.dll" gives LANGGER. A name that is just
    // "32" is kept, as nothing would remain of it.
    if (base.size() > 2 && base.compare(base.size() - 2, 2, "32") == 0)
        base.resize(base.size() - 2);
    return base;
}

TLanguageModule* LoadLanguageModuleFile(const std::string& path)
{
    std::string bytes;
    if (!ReadModuleFile(path, &bytes))
        return nullptr;
    return new TLanguageModule(bytes, LanguageModuleBaseName(path), path);
}

std::string FindLanguageFile(std::string_view fileName)
{
    if (fileName.empty())
        return std::string();
    // The order decides: a file in the program folder hides one of the same name in the other
    // folder.
    std::string folders[] = {ProgramFolder(), KavexHome()};
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        fs::path path = fs::path(folder) / "lang" / std::string(fileName);
        // With an error code the test does not throw, and a folder that cannot be looked at counts
        // as one without the file.
        std::error_code ec;
        if (fs::is_regular_file(path, ec))
            return path.string();
    }
    return std::string();
}

TLanguageModule* LoadLanguageModule(std::string_view moduleFileName)
{
    std::string base = LanguageModuleBaseName(moduleFileName);
    if (base.empty())
        return nullptr;
    // The base is in upper case and the extension in lower case, so where file names are
    // case-sensitive the file must be named like LANGGER.lng.
    std::string path = FindLanguageFile(base + ".lng");
    return path.empty() ? nullptr : LoadLanguageModuleFile(path);
}

void FreeLanguageModule(TLanguageModule* module)
{
    // Cleared before the delete, so that LoadStringById does not fall back to a freed module. A
    // null module is accepted and does nothing.
    if (module && module == CurrentLanguageModule)
        CurrentLanguageModule = nullptr;
    delete module;
}

int LoadStringById(const TLanguageModule* module, UINT id, std::string& text)
{
    if (!module)
        module = CurrentLanguageModule;
    const std::string* s = module ? module->FindString(id) : nullptr;
    // An empty text is treated as missing, so that the gap shows on screen.
    if (s && !s->empty()) {
        text = Utf8ToAnsi(*s);
        return int(text.size());
    }
    text = "Unknown string " + std::to_string(id) + ".";
    // Zero tells the caller that text holds the message and not a string of the module; a found
    // string returns its length in code page bytes.
    return 0;
}

int LoadStringById(const TLanguageModule* module, UINT id, std::u16string& text)
{
    if (!module)
        module = CurrentLanguageModule;
    const std::string* s = module ? module->FindString(id) : nullptr;
    if (s && !s->empty()) {
        text = Utf8ToWide(*s);
        // The length is in UTF-16 units here, so it can differ from the other overload's for the
        // same string.
        return int(text.size());
    }
    text = Utf8ToWide("Unknown string " + std::to_string(id) + ".");
    return 0;
}

