/*
 * Keeps a registry of three hives in memory as trees of keys and values, each stored as a REGEDIT4
 * text file in one folder. A registry call takes gMutex, turns its handle into a hive path plus
 * key names, and runs ReadOp or WriteOp, which first bring the cached tree up to date through
 * Refresh. A write alters the tree at once and queues a PendingChange; FlushHive later puts the
 * queue onto the file's current content under a folder lock, and Commit renames the new file into
 * place. The helpers working on the shared maps expect gMutex to be held already. TRegistryKey and
 * TRegistryBatch wrap these calls, and TRegChangeWatch compares stamps of the user hive to notice
 * changes.
 */
#include "platform/win/registry/Registry.h"
#include "platform/util/TextUtil.h"
#include "platform/util/ThreadText.h"

#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// ---------------------------------------------------------------- names
constexpr size_t kMaxKeyNameLength = 255;
// RegSetValueEx refuses longer names, and EnumValues sizes its buffer from this limit plus one
// character for the zero. The two must stay in step, or the listing would stop at a name that does
// not fit.
constexpr size_t kMaxValueNameLength = 16383;
// 64 MiB, that is 67,108,864 bytes. Refresh reports a larger file as a bad hive without reading
// its content.
constexpr size_t kMaxHiveFileSize = 64u << 20;
// GetHive evicts before it inserts, so the cache holds at most this many hives.
constexpr size_t kMaxCachedHives = 8;
// OpenOrCreate clears these bits before it stores the rights, so both registry views lead to the
// same hive files.
constexpr REGSAM kIgnoredRights = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
// Rights that let a handle change its key or the keys below it.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x10000 /* delete */ |
                                0x40000 /* write DAC */ | 0x80000 /* write owner */;

// ---------------------------------------------------------------- tree
struct RegValue {
    // An empty name is the key's default value, written as '@' in the file.
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data; // text types: the text without a terminating zero
};

// A node owns its subkeys through unique_ptr, so a RegKey pointer stays valid while siblings come
// and go. It dies when the key or a parent is erased, or when Refresh replaces the tree, so no
// pointer is kept between two calls.
struct RegKey {
    // The spelling used when the key was first made; lookups go by the folded name in the parent's
    // map instead.
    std::string name;
    // Kept in the order of being added, which is also the index order of RegEnumValue. Adding or
    // erasing an element makes earlier RegValue pointers invalid.
    std::vector<RegValue> values;
    std::map<std::string, std::unique_ptr<RegKey>> subkeys; // by folded name: enumerated in name order

    RegKey* FindSub(std::string_view n)
    {
        auto it = subkeys.find(textutil::AsciiLower(n));
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    RegKey* FindOrAddSub(std::string_view n, bool* created = nullptr)
    {
        // operator[] inserts an empty slot for an unknown name, so a null slot means the key is
        // new. An existing key keeps its spelling: after "Software", adding "SOFTWARE" finds the
        // same key, still named "Software".
        auto& slot = subkeys[textutil::AsciiLower(n)];
        if (created)
            *created = !slot;
        if (!slot) {
            slot = std::make_unique<RegKey>();
            slot->name = std::string(n);
        }
        return slot.get();
    }
    // Scans the list without regard to ASCII case. The pointer leads into the vector and holds
    // until values is changed.
    RegValue* FindValue(std::string_view n)
    {
        for (auto& v : values)
            if (textutil::AsciiIEquals(v.name, n))
                return &v;
        return nullptr;
    }
};

// Decides which values are stored without their terminating zero. REG_MULTI_SZ is not among them:
// its zeros separate the texts and are stored as they came.
bool IsTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The bytes a reader is answered: text types gain one terminating zero.
std::vector<BYTE> AnsweredBytes(const RegValue& v)
{
    // A copy, since the stored form must stay without the zero. A REG_SZ "ab" is stored as 2 bytes
    // and answered as 3.
    std::vector<BYTE> out = v.data;
    if (IsTextType(v.type))
        out.push_back(0);
    return out;
}

// The text of a text value as stored: everything up to the first zero.
std::vector<BYTE> TextUpToZero(const BYTE* data, size_t size)
{
    // The six bytes "ab", 0, "cd", 0 are stored as the two bytes "ab". With size 0 data is not
    // read, so it may then be null.
    size_t n = 0;
    while (n < size && data[n] != 0)
        ++n;
    return std::vector<BYTE>(data, data + n);
}

// ---------------------------------------------------------------- hives
enum class HiveId { ClassesRoot, CurrentUser, LocalMachine };

// The name serves both as the file's base name and as the root in its key lines. Changing one
// would leave existing files unfound, and ParseSection would refuse their keys.
const char* HiveRootName(HiveId id)
{
    switch (id) {
    case HiveId::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case HiveId::CurrentUser: return "HKEY_CURRENT_USER";
    case HiveId::LocalMachine: return "HKEY_LOCAL_MACHINE";
    }
    return "";
}

// The path is also the key of gHives. Callers that look up a cached hive with this result depend
// on it being spelled exactly as HivePathToRead spells it.
std::string HivePathNow(HiveId id)
{
    return RegistryFolder() + "/" + HiveRootName(id) + ".reg";
}

// The same without making the folder: reading a hive needs none (a missing
// file reads as an empty hive), and the first write makes it (FolderLock).
std::string HivePathToRead(HiveId id)
{
    return RegistryFolderPath() + "/" + HiveRootName(id) + ".reg";
}

std::string FolderOf(const std::string& path)
{
    // "/a/b.reg" gives "/a", "/b.reg" gives "/" and a bare "b.reg" gives ".", so the result can
    // always be opened as a folder name.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What identifies the version of a hive file that was loaded. The cache keeps
// that file open, so its inode cannot be reused by a later version.
struct FileIdentity {
    // False stands for a hive whose file was not there. Refresh uses it to tell an empty tree made
    // for a missing file from one that was read.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;

    static FileIdentity Of(const struct stat& st)
    {
        FileIdentity f;
        f.exists = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.size = st.st_size;
        f.mtimeSec = st.st_mtim.tv_sec;
        f.mtimeNsec = st.st_mtim.tv_nsec;
        return f;
    }
    // A difference in one field is enough to count as another version. Commit puts a new inode in
    // place each time, so a rewrite shows even with equal size and time.
    bool operator==(const FileIdentity&) const = default;
};

// One change that this process made to a hive and has not yet written to
// its file. Flushing applies the changes, in order, onto the file's current
// content, so that what other processes wrote meanwhile is kept.
enum class ChangeKind { SetValue, DeleteValue, CreateKey, DeleteKey, DeleteTree, ClearKey };

struct PendingChange {
    ChangeKind kind = ChangeKind::SetValue;
    // A mutate function fills this relative to the handle's key. WriteOp then puts the handle's
    // own path in front, because ApplyChange starts at the root.
    std::vector<std::string> path; // key names below the hive's root
    std::string name;              // value name (SetValue, DeleteValue)
    // Type and data matter to SetValue alone; the other kinds leave them empty.
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One hive file as this process sees it. While loaded is true and bad is false, root equals the
// file content described by identity with the pending changes applied on top. It owns heldFd.
struct HiveCache {
    std::string path;
    HiveId id = HiveId::CurrentUser;
    RegKey root;
    // Setting this to false makes the next Refresh read the file again even when its identity has
    // not changed. That is done when root no longer matches file plus pending.
    bool loaded = false;
    FileIdentity identity;
    // Kept open to pin the inode named in identity, not for further reading; -1 when there is no
    // file.
    int heldFd = -1;
    // The file was read but refused. Its identity is recorded all the same, so later calls answer
    // badReason without parsing the same file again.
    bool bad = false;
    std::string badReason;
    // The value of gUseClock at the last GetHive; the smallest one is evicted first.
    unsigned long long lastUse = 0;
    std::vector<PendingChange> pending; // in memory, not yet in the file
    unsigned long long lastChange = 0;  // the change count of this process's last change

    ~HiveCache()
    {
        if (heldFd >= 0)
            close(heldFd);
    }
    // Takes ownership of fd and closes the one held before. Hold(-1) just lets go.
    void Hold(int fd)
    {
        if (heldFd >= 0)
            close(heldFd);
        heldFd = fd;
    }
};

// What an open handle stands for. It stores names and not a tree pointer, because Refresh may
// rebuild the tree between calls; the key is looked up again for each operation.
struct HandleData {
    HiveId hive;
    // Fixed when the key is opened, so the handle stays with its file even if the registry folder
    // is somewhere else later.
    std::string hivePath;
    std::vector<std::string> path; // key names below the hive's root
    REGSAM sam;
};

// A hive flushes on its own once this many changes wait for its file.
constexpr size_t kMaxPendingChanges = 4096;

// Guards the maps, the use clock and the handle counter below. It is not recursive: a Reg function
// that takes it must not be called while it is held, which is why the internal helpers do not
// lock.
std::mutex gMutex;
// Changes of hives made by this process, and hive files it read again
// (RegChangeCount).
std::atomic<unsigned long long> gChangeCount{0};
// Hive files written by this process (RegHiveWriteCount).
std::atomic<unsigned long long> gHiveWrites{0};
// Keyed by file path and not by HiveId, since the registry folder can change while the process
// runs and several files may then stand for one hive.
std::map<std::string, std::unique_ptr<HiveCache>> gHives;
unsigned long long gUseClock = 0;
// Root keys are not listed here; Resolve recognises them by their value.
std::unordered_map<uintptr_t, HandleData> gHandles;
// Open handles per hive file: changes wait for the last one to close.
std::unordered_map<std::string, size_t> gOpenHandles;
// NewHandle counts this up by 4. A closed handle's value is not put back for reuse, so a stale
// handle is refused instead of reaching another key.
uintptr_t gNextHandle = 0x10000;
// Set once the process is ending: from then on every change is written at
// once, and no thread's error text is touched.
std::atomic<bool> gExiting{false};
// This thread's text of the last error.
constinit TThreadText tErrorText;

// Hands rc back, so that a caller can record the text and return the code in one statement.
LONG Fail(LONG rc, std::string text)
{
    if (!gExiting.load(std::memory_order_relaxed))
        tErrorText.Get() = std::move(text);
    return rc;
}

void ClearError()
{
    if (!gExiting.load(std::memory_order_relaxed))
        tErrorText.Get().clear();
}

// Declared ahead because GetHive flushes the hive it evicts.
LONG FlushHive(HiveCache& h);

// Finds or adds the cache entry of a file without reading it; callers must run Refresh before they
// use root. The reference holds until a later GetHive evicts the entry, so it must not be kept
// across another lookup.
HiveCache& GetHive(const std::string& path, HiveId id)
{
    auto it = gHives.find(path);
    if (it == gHives.end()) {
        // Forget the least recently used hive when too many are cached (tests
        // move KAVEX_HOME often); it is simply read again when needed.
        while (gHives.size() >= kMaxCachedHives) {
            auto oldest = gHives.begin();
            for (auto i = gHives.begin(); i != gHives.end(); ++i)
                if (i->second->lastUse < oldest->second->lastUse)
                    oldest = i;
            // Its changes are written first; they are lost only when that
            // fails (its folder is gone, for example).
            FlushHive(*oldest->second);
            gHives.erase(oldest);
        }
        auto h = std::make_unique<HiveCache>();
        h->path = path;
        h->id = id;
        it = gHives.emplace(path, std::move(h)).first;
    }
    it->second->lastUse = ++gUseClock;
    return *it->second;
}

// ---------------------------------------------------------------- REGEDIT4 text
std::string EscapeQuoted(std::string_view s)
{
    // The inverse of ParseQuoted: C:\a is written as "C:\\a" with the quotes. Line breaks have no
    // escape, so AppendValue gives such texts a hex form and RegSetValueEx refuses such names.
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

void AppendHex(std::string& out, std::string_view prefix, const std::vector<BYTE>& bytes)
{
    out += prefix;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Starts a new line before each 25th further byte. With 26 bytes, the first line holds 25
        // and ends in a comma and a backslash, and the last byte follows two blanks on the next
        // line; ParseHexList joins them again.
        if (i > 0)
            out += (i % 25 == 0) ? ",\\\r\n  " : ",";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
}

// Picks the most readable form that gives back the same type and bytes on parsing. What fits none
// of the special forms is written as hex with its type number.
void AppendValue(std::string& out, const RegValue& v)
{
    out += v.name.empty() ? std::string("@") : EscapeQuoted(v.name);
    out += '=';
    std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size());
    // The quoted form has to stay on one line. The REG_SZ text "a", line feed, "b" is therefore
    // written as hex(1):61,0a,62,00.
    if (v.type == REG_SZ && !HasLineBreak(text)) {
        out += EscapeQuoted(text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(ReadLE32(v.data.data())));
        out += buf;
    } else if (v.type == REG_BINARY) {
        AppendHex(out, "hex:", v.data);
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(v.type));
        // The hex form of a text includes its terminating zero, although the tree stores none;
        // ParseValue cuts it off again.
        AppendHex(out, prefix, IsTextType(v.type) ? AnsweredBytes(v) : v.data);
    }
    out += "\r\n";
}

void AppendKey(std::string& out, const RegKey& key, const std::string& fullName, bool isRoot)
{
    // A root without values needs no header, because ParseSection starts from the root anyway.
    // Other keys are written even when they hold nothing, or an empty key would vanish on the next
    // read.
    if (!isRoot || !key.values.empty()) {
        out += "[" + fullName + "]\r\n";
        for (const auto& v : key.values)
            AppendValue(out, v);
        out += "\r\n";
    }
    // Subkeys follow in the order of their folded names, so the same tree gives the same text
    // whatever order the keys were made in.
    for (const auto& [folded, sub] : key.subkeys)
        AppendKey(out, *sub, fullName + "\\" + sub->name, false);
}

std::string SerializeHive(const RegKey& root, HiveId id)
{
    std::string out = "REGEDIT4\r\n\r\n";
    AppendKey(out, root, HiveRootName(id), true);
    return out;
}

// Reads a quoted text at the start of s (which begins with '"'), with the
// escapes \\ and \". On success, s is left after the closing quote.
bool ParseQuoted(std::string_view& s, std::string& out, std::string& why)
{
    out.clear();
    // Skips the opening quote, which the caller has already checked.
    size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            // A backslash before another character makes the whole file count as damaged.
            // Accepting it would silently change the text when the hive is written back.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                why = "bad escape sequence in a quoted text";
                return false;
            }
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    why = "quoted text without its closing quote";
    return false;
}

// Turns the text of a hive file into a tree and stops at the first error. It keeps views into the
// text, so that string must outlive the parser and stay unchanged.
class HiveParser {
public:
    HiveParser(const std::string& text, HiveId id, const std::string& path) : id_(id), path_(path)
    {
        size_t start = 0;
        // The condition allows start to equal the size, so a text ending in a line feed yields one
        // last empty line, which Parse skips. The break ends the loop once the end of the text is
        // reached.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + start, end - start);
            // Dropping the carriage return lets files with LF line ends parse as well as those
            // with CR LF.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines_.push_back(line);
            if (end == text.size())
                break;
            start = end + 1;
        }
    }

    // On failure root may already hold the keys read before the bad line. Refresh discards that
    // tree, so a damaged file does not show up as a partly filled hive.
    bool Parse(RegKey& root, std::string& error)
    {
        if (lines_.empty() || textutil::TrimBlanks(lines_[0]) != "REGEDIT4")
            return Error(1, "the file does not start with \"REGEDIT4\"", error);
        RegKey* current = nullptr;
        // The position is a member because ParseHexList moves it over continuation lines; the loop
        // then goes on after the last of them.
        for (line_ = 1; line_ < lines_.size(); ++line_) {
            std::string_view s = textutil::TrimBlanks(lines_[line_]);
            std::string why;
            if (s.empty() || s.front() == ';')
                continue;
            if (s.front() == '[') {
                // A header that appears twice leads to the same key, so its later values are added
                // to the earlier ones.
                current = ParseSection(s, root, why);
                if (!current)
                    return Error(line_ + 1, why, error);
                continue;
            }
            if (s.front() != '@' && s.front() != '"')
                return Error(line_ + 1, "a line that is neither a key nor a value", error);
            // Noted before ParseValue, which may move line_ on. An error in a continued hex value
            // is thus reported at the line where the value starts, counted from 1.
            size_t valueLine = line_ + 1;
            if (!current)
                return Error(valueLine, "a value before the first key", error);
            RegValue v;
            if (!ParseValue(s, v, why))
                return Error(valueLine, why, error);
            // When a name appears twice in a key, the last value wins but keeps the place of the
            // first.
            if (RegValue* old = current->FindValue(v.name)) {
                old->type = v.type;
                old->data = std::move(v.data);
            } else {
                current->values.push_back(std::move(v));
            }
        }
        return true;
    }

private:
    bool Error(size_t line, const std::string& why, std::string& error)
    {
        error = "damaged registry file " + path_ + ", line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Walks from the root along the names in the brackets and creates those not there yet, so a
    // child may appear without a line for its parent. A header that names just the hive root
    // returns root itself.
    RegKey* ParseSection(std::string_view s, RegKey& root, std::string& why)
    {
        // This also refuses a lone "[", so the substr below cannot run with a negative length.
        if (s.back() != ']') {
            why = "a key line without its closing bracket";
            return nullptr;
        }
        std::string_view inner = s.substr(1, s.size() - 2);
        std::string_view rootName = HiveRootName(id_);
        // The last test refuses a name that merely begins like the root, such as
        // HKEY_CURRENT_USERX.
        if (inner.size() < rootName.size() || !textutil::AsciiIEquals(inner.substr(0, rootName.size()), rootName) ||
            (inner.size() > rootName.size() && inner[rootName.size()] != '\\')) {
            why = "a key outside " + std::string(rootName);
            return nullptr;
        }
        inner.remove_prefix(rootName.size());
        RegKey* key = &root;
        // Here inner is empty or starts with a backslash. From "\A\B" the first round takes "A"
        // and leaves "\B", the second takes "B" and ends. A trailing backslash leads to an empty
        // name and so to an error.
        while (!inner.empty()) {
            inner.remove_prefix(1); // the backslash
            size_t next = inner.find('\\');
            std::string_view name = inner.substr(0, next);
            if (name.empty() || name.size() > kMaxKeyNameLength) {
                why = "an empty or too long key name";
                return nullptr;
            }
            key = key->FindOrAddSub(name);
            inner = next == std::string_view::npos ? std::string_view() : inner.substr(next);
        }
        return key;
    }

    bool ParseValue(std::string_view s, RegValue& v, std::string& why)
    {
        // For '@' the name stays empty, which is how the tree marks the default value.
        if (s.front() == '@') {
            s.remove_prefix(1);
        } else if (!ParseQuoted(s, v.name, why)) {
            return false;
        }
        s = textutil::TrimBlanks(s);
        if (s.empty() || s.front() != '=') {
            why = "a value name without '='";
            return false;
        }
        s = textutil::TrimBlanks(s.substr(1));
        if (!s.empty() && s.front() == '"') {
            std::string text;
            if (!ParseQuoted(s, text, why))
                return false;
            if (!textutil::TrimBlanks(s).empty()) {
                why = "text after a quoted value";
                return false;
            }
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
            return true;
        }
        if (s.substr(0, 6) == "dword:") {
            std::string_view digits = s.substr(6);
            // Eight hex digits fill 32 bits, so the shifts below cannot lose any. Shorter numbers
            // are accepted: dword:10 is 16.
            if (digits.empty() || digits.size() > 8) {
                why = "a dword value that is not 1 to 8 hex digits";
                return false;
            }
            DWORD n = 0;
            for (char c : digits) {
                int d = textutil::HexDigit(c);
                if (d < 0) {
                    why = "a dword value that is not 1 to 8 hex digits";
                    return false;
                }
                n = (n << 4) | DWORD(d);
            }
            v.type = REG_DWORD;
            v.data.resize(4);
            // Stored as four little-endian bytes, the form that AppendValue and GetDword read back
            // with ReadLE32.
            WriteLE32(v.data.data(), n);
            return true;
        }
        if (s.substr(0, 3) == "hex") {
            s.remove_prefix(3);
            DWORD type = REG_BINARY;
            if (!s.empty() && s.front() == '(') {
                size_t close = s.find(')');
                // The bracket is at index 0, so close == 1 means "()" without digits, and close ==
                // 9 means eight digits, as many as a DWORD holds.
                if (close == std::string_view::npos || close == 1 || close > 9) {
                    why = "a bad hex(type) prefix";
                    return false;
                }
                type = 0;
                for (char c : s.substr(1, close - 1)) {
                    int d = textutil::HexDigit(c);
                    if (d < 0) {
                        why = "a bad hex(type) prefix";
                        return false;
                    }
                    type = (type << 4) | DWORD(d);
                }
                s.remove_prefix(close + 1);
            }
            if (s.empty() || s.front() != ':') {
                why = "a hex value without ':'";
                return false;
            }
            s.remove_prefix(1);
            std::vector<BYTE> bytes;
            if (!ParseHexList(s, bytes, why))
                return false;
            v.type = type;
            // A text type loses its terminating zero here, which restores the stored form that
            // AnsweredBytes relies on.
            v.data = IsTextType(type) ? TextUpToZero(bytes.data(), bytes.size()) : std::move(bytes);
            return true;
        }
        why = "an unknown value form";
        return false;
    }

    // Comma-separated bytes of two hex digits; a line ending in a backslash
    // goes on in the next line.
    bool ParseHexList(std::string_view first, std::vector<BYTE>& bytes, std::string& why)
    {
        // The pieces are joined before they are split at commas: "01,02,\" followed by "  03"
        // becomes "01,02,03".
        std::string all;
        std::string_view part = textutil::TrimBlanks(first);
        while (!part.empty() && part.back() == '\\') {
            part.remove_suffix(1);
            all += part;
            if (line_ + 1 >= lines_.size()) {
                why = "a hex value continued past the end of the file";
                return false;
            }
            // Moves the parser's own position, so that Parse does not meet the continuation line
            // as a value of its own.
            ++line_;
            part = textutil::TrimBlanks(lines_[line_]);
        }
        all += part;
        std::string_view rest = textutil::TrimBlanks(all);
        // Nothing after the colon is valid and means a value of zero bytes.
        if (rest.empty())
            return true;
        while (true) {
            size_t comma = rest.find(',');
            std::string_view token = textutil::TrimBlanks(rest.substr(0, comma));
            // One digit is enough for a byte: "a" is 10, and "1f" is 1 * 16 + 15 = 31. A comma at
            // the end leaves an empty token and is refused.
            if (token.empty() || token.size() > 2 || textutil::HexDigit(token[0]) < 0 ||
                (token.size() == 2 && textutil::HexDigit(token[1]) < 0)) {
                why = "a bad byte in a hex value";
                return false;
            }
            int b = textutil::HexDigit(token[0]);
            if (token.size() == 2)
                b = b * 16 + textutil::HexDigit(token[1]);
            bytes.push_back(BYTE(b));
            if (comma == std::string_view::npos)
                return true;
            rest = rest.substr(comma + 1);
        }
    }

    HiveId id_;
    std::string path_;
    std::vector<std::string_view> lines_;
    size_t line_ = 0;
};

// ---------------------------------------------------------------- pending changes
RegKey* FindPath(RegKey& root, const std::vector<std::string>& path, size_t count)
{
    // Follows the first count names and answers null as soon as one is not found. A count of 0
    // gives the root; path.size() - 1 gives the parent of the last key.
    RegKey* k = &root;
    for (size_t i = 0; i < count && k; ++i)
        k = k->FindSub(path[i]);
    return k;
}

RegKey* FindPath(RegKey& root, const std::vector<std::string>& path)
{
    return FindPath(root, path, path.size());
}

// Applies one change of this process onto a hive as its file holds it. A
// change of a key that another process deleted meanwhile is dropped (it
// would have been deleted with the key had it been written first), except
// that a key this process created is made again with its path.
void ApplyChange(RegKey& root, const PendingChange& c)
{
    switch (c.kind) {
    case ChangeKind::SetValue:
        if (RegKey* key = FindPath(root, c.path)) {
            if (RegValue* v = key->FindValue(c.name)) {
                v->type = c.type;
                v->data = c.data;
            } else {
                key->values.push_back(RegValue{c.name, c.type, c.data});
            }
        }
        return;
    case ChangeKind::DeleteValue:
        if (RegKey* key = FindPath(root, c.path)) {
            for (auto it = key->values.begin(); it != key->values.end(); ++it) {
                if (textutil::AsciiIEquals(it->name, c.name)) {
                    key->values.erase(it);
                    break;
                }
            }
        }
        return;
    case ChangeKind::CreateKey: {
        RegKey* key = &root;
        for (const auto& name : c.path)
            key = key->FindOrAddSub(name);
        return;
    }
    case ChangeKind::DeleteKey:
    case ChangeKind::DeleteTree:
        // The root itself cannot be removed. The check also protects the size() - 1 and back()
        // below, which need at least one name.
        if (c.path.empty())
            return;
        if (RegKey* parent = FindPath(root, c.path, c.path.size() - 1)) {
            auto it = parent->subkeys.find(textutil::AsciiLower(c.path.back()));
            // A key that gained subkeys from another process meanwhile is
            // kept by a plain delete, as it would have refused then.
            if (it != parent->subkeys.end() && (c.kind == ChangeKind::DeleteTree || it->second->subkeys.empty()))
                parent->subkeys.erase(it);
        }
        return;
    case ChangeKind::ClearKey:
        // Removes what the key holds but keeps the key, as RegDeleteTree does without a subkey
        // name.
        if (RegKey* key = FindPath(root, c.path)) {
            key->values.clear();
            key->subkeys.clear();
        }
        return;
    }
}

// Must run on a tree just taken from the file, and in queue order: a value set in a new key finds
// no key unless the CreateKey before it has been applied.
void ReplayPending(HiveCache& h)
{
    for (const auto& c : h.pending)
        ApplyChange(h.root, c);
}

// ---------------------------------------------------------------- loading and saving
void MakeEmpty(HiveCache& h)
{
    // The state of a hive without a file: an empty tree plus the changes still waiting. The
    // default identity has exists false, so the next Refresh does nothing while the file stays
    // away.
    h.root = RegKey();
    h.bad = false;
    h.badReason.clear();
    h.identity = FileIdentity();
    h.Hold(-1);
    h.loaded = true;
    ReplayPending(h);
    ++gChangeCount;
}

// Brings the cached hive up to date with its file.
LONG Refresh(HiveCache& h)
{
    struct stat st;
    if (stat(h.path.c_str(), &st) != 0) {
        // ENOTDIR means that a part of the path is no folder, so the file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) {
            // A tree already made for a missing file is kept, since it holds the waiting changes;
            // it is rebuilt when a file was there before and has gone.
            if (!h.loaded || h.identity.exists)
                MakeEmpty(h);
            return ERROR_SUCCESS;
        }
        return Fail(ERROR_ACCESS_DENIED, "cannot read registry file " + h.path + ": " + std::strerror(errno));
    }
    // The usual way out: the file is the version already held, so nothing is opened or parsed. A
    // file known to be bad gives its stored reason again.
    if (h.loaded && h.identity == FileIdentity::Of(st))
        return h.bad ? Fail(ERROR_BADDB, h.badReason) : ERROR_SUCCESS;

    int fd = open(h.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The file can disappear between stat and open; that is treated like a file that was not
        // there at all.
        if (errno == ENOENT) {
            MakeEmpty(h);
            return ERROR_SUCCESS;
        }
        return Fail(ERROR_ACCESS_DENIED, "cannot read registry file " + h.path + ": " + std::strerror(errno));
    }
    struct stat fst;
    // Asks the opened file and not the path, which may have been renamed over since the first
    // stat. The recorded identity must belong to the content that is read below.
    if (fstat(fd, &fst) != 0) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED, "cannot read registry file " + h.path + ": " + std::strerror(errno));
    }
    std::string text;
    std::string error;
    if (size_t(fst.st_size) > kMaxHiveFileSize) {
        error = "registry file " + h.path + " is too large to be a hive";
    } else {
        text.resize(size_t(fst.st_size));
        size_t got = 0;
        // pread may give fewer bytes than asked, so it is repeated. Zero bytes before the expected
        // end means the file became shorter, and the length test below reports that.
        while (got < text.size()) {
            ssize_t n = pread(fd, text.data() + got, text.size() - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // The cache is left as it was, so the next call tries to read again.
        if (got != text.size()) {
            close(fd);
            return Fail(ERROR_ACCESS_DENIED, "cannot read registry file " + h.path);
        }
    }

    RegKey root;
    // A file of zero bytes counts as an empty hive, although it lacks the REGEDIT4 line that the
    // parser asks for.
    if (error.empty() && !text.empty()) {
        size_t zero = text.find('\0');
        if (zero != std::string::npos) {
            size_t line = 1 + size_t(std::count(text.begin(), text.begin() + zero, '\n'));
            error = "damaged registry file " + h.path + ", line " + std::to_string(line) +
                    ": a zero byte (not a text file)";
        } else {
            HiveParser parser(text, h.id, h.path);
            parser.Parse(root, error);
        }
    }
    // From here the cache owns fd. A refused file is held as well, because its identity is
    // recorded too.
    h.Hold(fd);
    h.identity = FileIdentity::Of(fst);
    h.loaded = true;
    ++gChangeCount;
    // The waiting changes are not applied to a refused file, but they stay in the queue until the
    // file can be read again.
    if (!error.empty()) {
        h.root = RegKey();
        h.bad = true;
        h.badReason = error;
        return Fail(ERROR_BADDB, error);
    }
    h.root = std::move(root);
    h.bad = false;
    h.badReason.clear();
    ReplayPending(h);
    return ERROR_SUCCESS;
}

// Repeats write until the text is out, as one call may take just a part. A result of 0 counts as
// failure, so the loop cannot run on without progress.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Writes the cached hive to a temporary file and renames it over the hive file.
LONG Commit(HiveCache& h)
{
    std::string folder = FolderOf(h.path);
    std::string text = SerializeHive(h.root, h.id);
    // Made in the hive's own folder, because rename replaces a file in one step only within a file
    // system. mkstemp puts the real name into tmp.
    std::string tmp = folder + "/." + HiveRootName(h.id) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    // Builds the reason before closing and unlinking, since those calls may change errno. After it
    // ran, the old hive file is still in place.
    auto failWith = [&](const char* what) {
        std::string reason = std::string("cannot write registry file ") + h.path + " (" + what +
                             "): " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        h.loaded = false; // the memory copy holds a change the file lacks
        return Fail(ERROR_CANTWRITE, reason);
    };
    if (fd < 0)
        return failWith("temporary file");
    struct stat old;
    // mkstemp creates the file for its owner alone, so the mode of the old file is carried over;
    // otherwise other users could no longer read the hive. A first file gets 0644.
    mode_t mode = (stat(h.path.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0644;
    if (!WriteAll(fd, text))
        return failWith("write");
    // The content must reach the disk before the rename, or a crash could leave the hive's name on
    // an incomplete file.
    if (fsync(fd) != 0)
        return failWith("flush");
    if (fchmod(fd, mode) != 0)
        return failWith("permissions");
    if (rename(tmp.c_str(), h.path.c_str()) != 0)
        return failWith("rename");
    ++gHiveWrites;
    // Makes the rename itself last through a crash. Its failure is ignored, because the new file
    // is already in place.
    if (int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    struct stat st;
    // The hive is written, so this still counts as success; the cache merely has to read the file
    // again.
    if (fstat(fd, &st) != 0) {
        close(fd);
        h.loaded = false;
        return ERROR_SUCCESS;
    }
    // The written file becomes the held version, so the next Refresh does not parse this process's
    // own output.
    h.Hold(fd);
    h.identity = FileIdentity::Of(st);
    h.loaded = true;
    return ERROR_SUCCESS;
}

// Whether a hive file (and its folder) may be written: the owner-write bit
// must be set and the system must grant write access.
bool HiveFileWritable(const std::string& hivePath)
{
    struct stat st;
    std::string folder = FolderOf(hivePath);
    // A folder or file that does not exist passes as writable, because it can still be created.
    // The owner bit is tested apart from access, which grants root the write regardless of the
    // mode; the read-only setting thus binds root too.
    if (stat(folder.c_str(), &st) == 0 && (!(st.st_mode & S_IWUSR) || access(folder.c_str(), W_OK) != 0))
        return false;
    if (stat(hivePath.c_str(), &st) == 0 && (!(st.st_mode & S_IWUSR) || access(hivePath.c_str(), W_OK) != 0))
        return false;
    return true;
}

bool HiveWritable(HiveId id, const std::string& hivePath)
{
    // Permissions are looked at beforehand for the machine hive alone. For the others a refused
    // write shows up when FolderLock or Commit fails.
    return id != HiveId::LocalMachine || HiveFileWritable(hivePath);
}

// The exclusive lock that every change of a registry folder is made under.
class FolderLock {
public:
    ~FolderLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    // Waits until no one else holds the lock. flock belongs to the opened file, so a second
    // FolderLock on the same folder in this process would wait for the first; FlushHive must
    // therefore not run while one is held.
    LONG Acquire(const std::string& folder)
    {
        std::string path = folder + "/registry.lock";
        // A file of its own, because the hive files are replaced by rename: a lock on one would
        // stay with the old inode and not stop the next writer.
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno == ENOENT) {
            // The folder is made by the first change written into it.
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd_ < 0)
            return Fail(ERROR_CANTWRITE, "cannot open registry lock " + path + ": " + std::strerror(errno));
        // A signal can interrupt the wait; it is then started again.
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                return Fail(ERROR_CANTWRITE, "cannot lock " + path + ": " + std::strerror(errno));
        }
        return ERROR_SUCCESS;
    }

private:
    int fd_ = -1;
};

// Writes the changes of this process that wait for the hive's file: under
// the folder lock, onto the file as it is now (another process may have
// changed it since it was read), to a temporary file renamed over it. The
// changes stay waiting when that fails, so a later flush may still write
// them; a damaged hive file is never overwritten.
LONG FlushHive(HiveCache& h)
{
    if (h.pending.empty())
        return ERROR_SUCCESS;
    if (!HiveWritable(h.id, h.path))
        return Fail(ERROR_ACCESS_DENIED, "the machine registry is read-only for this user");
    FolderLock lock;
    if (LONG rc = lock.Acquire(FolderOf(h.path)); rc != ERROR_SUCCESS)
        return rc;
    // Runs under the lock, so no other process using it can write between this read and the
    // Commit. A changed file is read anew and the queue replayed; for an unchanged one, root
    // already holds the changes.
    if (LONG rc = Refresh(h); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = Commit(h); rc != ERROR_SUCCESS)
        return rc;
    // Emptied once the rename has succeeded, and not earlier, so that a failed write leaves the
    // queue for a later flush.
    h.pending.clear();
    return ERROR_SUCCESS;
}

// Flushes the hive of a file when this process holds it in memory.
LONG FlushHivePath(const std::string& path)
{
    // A hive that is not cached has nothing waiting, since GetHive flushes before it evicts.
    auto it = gHives.find(path);
    return it == gHives.end() ? ERROR_SUCCESS : FlushHive(*it->second);
}

// Counts handles given out by NewHandle; root keys do not count. WriteOp uses 0 to decide that a
// change is written at once.
size_t OpenHandles(const std::string& hivePath)
{
    auto it = gOpenHandles.find(hivePath);
    return it == gOpenHandles.end() ? 0 : it->second;
}

// At the end of the process every change still waiting is written.
struct ExitFlush {
    ExitFlush()
    {
        // A child process made by fork leaves the parent's waiting changes
        // to the parent (writing them too could bring back a value that the
        // parent deletes later), and counts none of the keys it inherited
        // as open: what it changes is written when it closes its own keys.
        pthread_atfork([] { gMutex.lock(); }, [] { gMutex.unlock(); },
                       [] {
                           // Runs in the child, which still holds the lock taken just before the
                           // fork, so the maps are not caught halfway through a change.
                           for (auto& [path, hive] : gHives) {
                               if (!hive->pending.empty()) {
                                   hive->pending.clear();
                                   // The tree still contains the changes just dropped, so it has
                                   // to be read from the file again.
                                   hive->loaded = false;
                               }
                           }
                           gOpenHandles.clear();
                           gMutex.unlock();
                       });
    }
    ~ExitFlush()
    {
        std::lock_guard<std::mutex> guard(gMutex);
        // Set before the flush, so that Fail no longer touches thread texts and a change made
        // later in the shutdown goes straight to its file.
        gExiting = true;
        for (auto& [path, hive] : gHives)
            FlushHive(*hive);
    }
};
// Defined after the maps, and so destroyed before them: objects of one source file go in reverse
// order, and the destructor still needs gHives and gOpenHandles.
ExitFlush gExitFlush;

// ---------------------------------------------------------------- handles
bool IsPredefined(HKEY h, HiveId* id)
{
    // The three root keys have consecutive values from 0x80000000 to 0x80000002. id may be null
    // when just the answer is wanted.
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v < 0x80000000u || v > 0x80000002u)
        return false;
    if (id)
        *id = v == 0x80000000u ? HiveId::ClassesRoot : v == 0x80000001u ? HiveId::CurrentUser : HiveId::LocalMachine;
    return true;
}

// Gives a copy of the handle's data, so the caller does not depend on gHandles. A root key takes
// its path anew on each call and follows the registry folder, while an opened key keeps the path
// it was opened with.
LONG Resolve(HKEY h, HandleData& out)
{
    HiveId id;
    if (IsPredefined(h, &id)) {
        out.hive = id;
        out.hivePath = HivePathToRead(id);
        out.path.clear();
        // A root key holds every right: a change through it is refused
        // where it would be written (WriteOp) when the hive is read-only,
        // so a read through it does not look at the hive's permissions.
        out.sam = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto it = gHandles.find(reinterpret_cast<uintptr_t>(h));
    if (it == gHandles.end())
        return Fail(ERROR_INVALID_HANDLE, "not an open registry key");
    out = it->second;
    return ERROR_SUCCESS;
}

HKEY NewHandle(HandleData data)
{
    uintptr_t id = gNextHandle;
    gNextHandle += 4;
    // Counted before data is moved into the map, which may leave its hivePath empty. RegCloseKey
    // takes the count down again.
    ++gOpenHandles[data.hivePath];
    gHandles.emplace(id, std::move(data));
    return reinterpret_cast<HKEY>(id);
}

std::string KeyDisplayName(const HandleData& d)
{
    std::string s = HiveRootName(d.hive);
    for (const auto& p : d.path)
        s += "\\" + p;
    return s;
}

LONG NeedRights(const HandleData& d, REGSAM rights, const char* what)
{
    // One of the asked rights is enough, not all of them: DeleteKeyImpl passes the whole
    // kWriteRights mask and accepts a key opened with just KEY_SET_VALUE.
    if (d.sam & rights)
        return ERROR_SUCCESS;
    return Fail(ERROR_ACCESS_DENIED, std::string("the key ") + KeyDisplayName(d) + " was not opened " + what);
}

// Splits "a\\b\\c" into key names. A leading backslash, empty names and
// control characters are refused; one trailing backslash is allowed.
LONG SplitKeyPath(const char* subKey, std::vector<std::string>& parts)
{
    parts.clear();
    // Null or empty names the handle's own key: success without names, which the callers treat as
    // "this key".
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view s(subKey);
    if (s.front() == '\\')
        return Fail(ERROR_INVALID_PARAMETER, "a key path must not start with a backslash");
    if (s.back() == '\\')
        s.remove_suffix(1);
    while (true) {
        size_t next = s.find('\\');
        std::string_view name = s.substr(0, next);
        // This catches a doubled backslash as well: "a", two backslashes, "b" has an empty name in
        // the middle.
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return Fail(ERROR_INVALID_PARAMETER, "an empty or too long key name in \"" + std::string(subKey) + "\"");
        // Key names are written to the file without escapes in a one-line header, so a line break
        // inside one would damage the hive.
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail(ERROR_INVALID_PARAMETER, "a control character in a key name");
        parts.emplace_back(name);
        if (next == std::string_view::npos)
            break;
        s.remove_prefix(next + 1);
    }
    return ERROR_SUCCESS;
}

// Kept apart from "not found": the handle is in order, but its key was removed after it was
// opened, by this process or another.
LONG KeyGone(const HandleData& d)
{
    return Fail(ERROR_KEY_DELETED, "the key " + KeyDisplayName(d) + " was deleted");
}

// Runs f on the handle's key in the up-to-date hive.
template <class F>
LONG ReadOp(const HandleData& d, F&& f)
{
    HiveCache& h = GetHive(d.hivePath, d.hive);
    if (LONG rc = Refresh(h); rc != ERROR_SUCCESS)
        return rc;
    RegKey* key = FindPath(h.root, d.path);
    if (!key)
        return KeyGone(d);
    // The key reference is good during this call only; f copies out what it needs.
    return f(*key);
}

// Runs mutate on the handle's key in the up-to-date hive; mutate changes the
// key and adds what it changed to changes (paths below the handle's key).
// The changes wait in memory, where this process reads them at once, and
// are written to the hive file when the last open key of the hive is
// closed, on RegFlushKey, or at the end of the process. A change made while
// no key of the hive is open (through a root key) is written at once;
// handleWillOpen tells that the call returns a new open key.
template <class F>
LONG WriteOp(const HandleData& d, F&& mutate, bool handleWillOpen = false)
{
    // Checked again for each change, because the file's permissions can differ from when the key
    // was opened.
    if (!HiveWritable(d.hive, d.hivePath))
        return Fail(ERROR_ACCESS_DENIED, "the machine registry is read-only for this user");
    HiveCache& h = GetHive(d.hivePath, d.hive);
    if (LONG rc = Refresh(h); rc != ERROR_SUCCESS)
        return rc;
    RegKey* key = FindPath(h.root, d.path);
    if (!key)
        return KeyGone(d);
    std::vector<PendingChange> changes;
    // mutate must record every change it makes to the tree. One without a record would be visible
    // at first and disappear with the next read of the file.
    LONG rc = mutate(*key, changes);
    // No records means nothing to write: either the call failed or the tree already had what was
    // asked.
    if (changes.empty())
        return rc;
    // Gives RegCurrentUserChangeStamp a new value although the file is still the same.
    h.lastChange = ++gChangeCount;
    const bool writeNow = gExiting || (OpenHandles(d.hivePath) == 0 && !handleWillOpen);
    // Marks where this call's records start, so that exactly those can be taken back if writing at
    // once fails.
    const size_t before = h.pending.size();
    for (auto& c : changes) {
        c.path.insert(c.path.begin(), d.path.begin(), d.path.end());
        // A value set again replaces its previous waiting change.
        if (!writeNow && c.kind == ChangeKind::SetValue && !h.pending.empty()) {
            // Just the newest record is compared, so the order towards other changes is kept.
            // Setting one value 100 times in a row leaves one record. It is skipped for writeNow,
            // where merging would alter a record older than this call.
            PendingChange& last = h.pending.back();
            if (last.kind == ChangeKind::SetValue && textutil::AsciiIEquals(last.name, c.name) &&
                std::equal(last.path.begin(), last.path.end(), c.path.begin(), c.path.end(),
                           [](const std::string& a, const std::string& b) { return textutil::AsciiIEquals(a, b); })) {
                last = std::move(c);
                continue;
            }
        }
        h.pending.push_back(std::move(c));
    }
    if (writeNow) {
        if (LONG wrc = FlushHive(h); wrc != ERROR_SUCCESS) {
            // A change to be written at once that could not be is not kept:
            // the caller is told so. Changes that waited before stay.
            h.pending.resize(before);
            h.loaded = false; // read again: the file and the changes still waiting
            return wrc;
        }
    } else if (h.pending.size() >= kMaxPendingChanges) {
        // Too many waiting changes: written now. When that fails they stay
        // waiting, as after any flush that failed.
        FlushHive(h);
    }
    return rc;
}

// A null name means the default value, which the tree stores under the empty name.
std::string ValueName(const char* name)
{
    return name ? std::string(name) : std::string();
}

// Copies a name into a caller's buffer of *cch characters.
bool CopyName(const std::string& n, char* buf, DWORD* cch)
{
    // The size on entry includes the terminating zero, the one on return does not: "abc" needs 4
    // and answers 3. Nothing is changed when the name does not fit.
    if (n.size() + 1 > *cch)
        return false;
    std::memcpy(buf, n.c_str(), n.size() + 1);
    *cch = DWORD(n.size());
    return true;
}

// The tree keeps no key times, so callers that ask for one get a FILETIME, eight bytes long, of
// zero.
void ZeroTime(void* t)
{
    if (t)
        std::memset(t, 0, 8);
}

// Looks the key up first and goes through WriteOp when it has to be made. The handle is created
// last, so on failure result stays null and no handle is counted.
LONG OpenOrCreate(HKEY hkey, const char* subKey, REGSAM sam, PHKEY result, DWORD* disposition, bool create)
{
    ClearError();
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the key handle");
    *result = nullptr;
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData parent;
    if (LONG rc = Resolve(hkey, parent); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::string> parts;
    if (LONG rc = SplitKeyPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    sam &= ~kIgnoredRights;
    // A read-only machine hive refuses write rights at opening, while opening for reading still
    // succeeds.
    if ((sam & kWriteRights) && !HiveWritable(parent.hive, parent.hivePath))
        return Fail(ERROR_ACCESS_DENIED, "the machine registry is read-only for this user");

    HandleData child = parent;
    // The handle stores the whole path from the hive's root, so it works on after the parent
    // handle is closed.
    child.path.insert(child.path.end(), parts.begin(), parts.end());
    child.sam = sam;

    bool exists = false;
    // A key that exists is opened without the write path, and so without asking the parent for
    // KEY_CREATE_SUB_KEY.
    LONG rc = ReadOp(parent, [&](RegKey& key) {
        exists = FindPath(key, parts) != nullptr;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!exists && !create)
        return Fail(ERROR_FILE_NOT_FOUND, "no key " + KeyDisplayName(child));

    DWORD how = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        if (LONG r = NeedRights(parent, KEY_CREATE_SUB_KEY, "for creating subkeys"); r != ERROR_SUCCESS)
            return r;
        rc = WriteOp(
            parent,
            [&](RegKey& key, std::vector<PendingChange>& changes) {
                RegKey* k = &key;
                bool changed = false;
                for (const auto& p : parts) {
                    bool made = false;
                    k = k->FindOrAddSub(p, &made);
                    changed = changed || made;
                }
                // WriteOp refreshes the hive again, so another process may have made the key since
                // the first look. Then nothing is new, no change is recorded, and the disposition
                // stays REG_OPENED_EXISTING_KEY.
                if (changed) {
                    how = REG_CREATED_NEW_KEY;
                    // One record covers the whole path, because ApplyChange creates each name
                    // along it that is not there.
                    changes.push_back(PendingChange{ChangeKind::CreateKey, parts, {}, REG_NONE, {}});
                }
                return ERROR_SUCCESS;
            },
            true);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (disposition)
        *disposition = how;
    *result = NewHandle(std::move(child));
    return ERROR_SUCCESS;
}

// Serves both kinds of deletion: with tree set, subkeys go too, and an empty path clears the
// handle's own key without removing it.
LONG DeleteKeyImpl(HKEY hkey, const char* subKey, bool tree)
{
    ClearError();
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::string> parts;
    if (LONG rc = SplitKeyPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    if (parts.empty() && !tree)
        return Fail(ERROR_INVALID_PARAMETER, "no key named for deletion");
    if (LONG rc = NeedRights(d, kWriteRights, "for changes"); rc != ERROR_SUCCESS)
        return rc;
    return WriteOp(d, [&](RegKey& key, std::vector<PendingChange>& changes) -> LONG {
        if (parts.empty()) {
            // Clearing a key that is already empty records nothing and so causes no write.
            if (!key.values.empty() || !key.subkeys.empty())
                changes.push_back(PendingChange{ChangeKind::ClearKey, {}, {}, REG_NONE, {}});
            key.values.clear();
            key.subkeys.clear();
            return ERROR_SUCCESS;
        }
        RegKey* parent = FindPath(key, parts, parts.size() - 1);
        if (!parent)
            return Fail(ERROR_FILE_NOT_FOUND, "no key " + parts.back() + " to delete");
        auto it = parent->subkeys.find(textutil::AsciiLower(parts.back()));
        if (it == parent->subkeys.end())
            return Fail(ERROR_FILE_NOT_FOUND, "no key " + parts.back() + " to delete");
        // A plain delete refuses a key that still has subkeys; ApplyChange tests this again on the
        // file's content when the change is replayed.
        if (!tree && !it->second->subkeys.empty())
            return Fail(ERROR_ACCESS_DENIED, "the key " + it->second->name + " has subkeys");
        // Open handles of the deleted key stay in gHandles; their next operation answers
        // ERROR_KEY_DELETED unless the key was made again.
        parent->subkeys.erase(it);
        changes.push_back(PendingChange{tree ? ChangeKind::DeleteTree : ChangeKind::DeleteKey, parts, {}, REG_NONE, {}});
        return ERROR_SUCCESS;
    });
}

} // namespace

// ---------------------------------------------------------------- API
LONG RegOpenKeyEx(HKEY hkey, const char* subKey, DWORD, REGSAM sam, PHKEY result)
{
    return OpenOrCreate(hkey, subKey, sam, result, nullptr, false);
}

LONG RegCreateKeyEx(HKEY hkey, const char* subKey, DWORD, const char*, DWORD, REGSAM sam, const void*,
                    PHKEY result, DWORD* disposition)
{
    // The class, options and security arguments are ignored, so a key created as volatile is
    // stored in the file like the others.
    return OpenOrCreate(hkey, subKey, sam, result, disposition, true);
}

LONG RegCloseKey(HKEY hkey)
{
    ClearError();
    // Root keys are not in gHandles and not counted, so closing one neither fails nor writes.
    if (IsPredefined(hkey, nullptr))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(gMutex);
    auto it = gHandles.find(reinterpret_cast<uintptr_t>(hkey));
    if (it == gHandles.end())
        return Fail(ERROR_INVALID_HANDLE, "not an open registry key");
    // Copied because erasing the handle destroys the original string.
    const std::string hivePath = it->second.hivePath;
    gHandles.erase(it);
    auto open = gOpenHandles.find(hivePath);
    // Other keys of the hive are still open, so its changes go on waiting. In a forked child an
    // inherited handle may have no count; the close then goes on to the flush.
    if (open != gOpenHandles.end() && --open->second > 0)
        return ERROR_SUCCESS;
    if (open != gOpenHandles.end())
        gOpenHandles.erase(open);
    // The last open key of its hive: what this process changed is written.
    // The handle is released all the same when that fails.
    return FlushHivePath(hivePath);
}

LONG RegFlushAllHives()
{
    ClearError();
    std::lock_guard<std::mutex> guard(gMutex);
    LONG result = ERROR_SUCCESS;
    for (auto& [path, hive] : gHives)
        if (LONG rc = FlushHive(*hive); result == ERROR_SUCCESS)
            result = rc;
    return result;
}

LONG RegFlushKey(HKEY hkey)
{
    ClearError();
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    // Writes all waiting changes of the key's hive, not just those below this key.
    return FlushHivePath(d.hivePath);
}

LONG RegDeleteKey(HKEY hkey, const char* subKey)
{
    return DeleteKeyImpl(hkey, subKey, false);
}

LONG RegDeleteTree(HKEY hkey, const char* subKey)
{
    return DeleteKeyImpl(hkey, subKey, true);
}

LONG RegEnumKeyEx(HKEY hkey, DWORD index, char* name, DWORD* cchName, DWORD*, char* keyClass, DWORD* cchClass,
                  void* lastWriteTime)
{
    ClearError();
    if (!name || !cchName)
        return Fail(ERROR_INVALID_PARAMETER, "no buffer for the key name");
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_ENUMERATE_SUB_KEYS, "for listing subkeys"); rc != ERROR_SUCCESS)
        return rc;
    return ReadOp(d, [&](RegKey& key) -> LONG {
        // The normal end of a listing, so no error text is recorded.
        if (index >= key.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = key.subkeys.begin();
        // The index follows the folded names, so adding or deleting a subkey during a listing
        // shifts the later ones. Stepping through the map takes longer with a higher index.
        std::advance(it, index);
        if (!CopyName(it->second->name, name, cchName))
            return Fail(ERROR_MORE_DATA, "the key name does not fit");
        // Classes are not stored; a caller that asks gets an empty one of length 0.
        if (keyClass && cchClass && *cchClass > 0)
            keyClass[0] = '\0';
        if (cchClass)
            *cchClass = 0;
        ZeroTime(lastWriteTime);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKey(HKEY hkey, char* keyClass, DWORD* cchClass, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                     DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                     DWORD* securityDescriptor, void* lastWriteTime)
{
    ClearError();
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_QUERY_VALUE, "for reading"); rc != ERROR_SUCCESS)
        return rc;
    return ReadOp(d, [&](RegKey& key) -> LONG {
        // Name lengths are given without the terminating zero, but the value size includes the one
        // added to texts: a REG_SZ "ab" counts as 3.
        DWORD longestKey = 0, longestName = 0, largestValue = 0;
        for (const auto& [folded, sub] : key.subkeys)
            longestKey = std::max(longestKey, DWORD(sub->name.size()));
        for (const auto& v : key.values) {
            longestName = std::max(longestName, DWORD(v.name.size()));
            largestValue = std::max(largestValue, DWORD(AnsweredBytes(v).size()));
        }
        if (keyClass && cchClass && *cchClass > 0)
            keyClass[0] = '\0';
        if (cchClass)
            *cchClass = 0;
        if (subKeys)
            *subKeys = DWORD(key.subkeys.size());
        if (maxSubKeyLen)
            *maxSubKeyLen = longestKey;
        if (maxClassLen)
            *maxClassLen = 0;
        if (values)
            *values = DWORD(key.values.size());
        if (maxValueNameLen)
            *maxValueNameLen = longestName;
        if (maxValueLen)
            *maxValueLen = largestValue;
        if (securityDescriptor)
            *securityDescriptor = 0;
        ZeroTime(lastWriteTime);
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY hkey, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* cbData)
{
    ClearError();
    if (data && !cbData)
        return Fail(ERROR_INVALID_PARAMETER, "a data buffer without its size");
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_QUERY_VALUE, "for reading"); rc != ERROR_SUCCESS)
        return rc;
    std::string n = ValueName(name);
    return ReadOp(d, [&](RegKey& key) -> LONG {
        RegValue* v = key.FindValue(n);
        if (!v)
            return Fail(ERROR_FILE_NOT_FOUND, "no value \"" + n + "\" in " + KeyDisplayName(d));
        std::vector<BYTE> bytes = AnsweredBytes(*v);
        if (type)
            *type = v->type;
        if (data) {
            // Nothing is copied when the buffer is too small. The caller learns the needed size
            // and the type, and can ask again with a larger buffer.
            if (*cbData < bytes.size()) {
                *cbData = DWORD(bytes.size());
                return Fail(ERROR_MORE_DATA, "the value does not fit into the buffer");
            }
            if (!bytes.empty())
                std::memcpy(data, bytes.data(), bytes.size());
        }
        // With data null the call succeeds and gives just the size, the first half of what
        // GetBinary does.
        if (cbData)
            *cbData = DWORD(bytes.size());
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueEx(HKEY hkey, const char* name, DWORD, DWORD type, const BYTE* data, DWORD cbData)
{
    ClearError();
    if (!data && cbData)
        return Fail(ERROR_INVALID_PARAMETER, "a data size without data");
    std::string n = ValueName(name);
    // A value name is written as a quoted text on one line, so a line break would split it.
    if (n.size() > kMaxValueNameLength || HasLineBreak(n))
        return Fail(ERROR_INVALID_PARAMETER, "a value name that is too long or holds a line break");
    std::vector<BYTE> bytes = IsTextType(type) ? TextUpToZero(data, cbData)
                                               : std::vector<BYTE>(data, data + (data ? cbData : 0));
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_SET_VALUE, "for writing"); rc != ERROR_SUCCESS)
        return rc;
    return WriteOp(d, [&](RegKey& key, std::vector<PendingChange>& changes) {
        RegValue* v = key.FindValue(n);
        // Setting what is already there counts as no change: no record, no write, and
        // TRegChangeWatch is not stirred.
        if (v && v->type == type && v->data == bytes)
            return ERROR_SUCCESS;
        if (v) {
            v->type = type;
            v->data = bytes;
        } else {
            key.values.push_back(RegValue{n, type, bytes});
        }
        // bytes is moved here, so the tree must have taken its copy before.
        changes.push_back(PendingChange{ChangeKind::SetValue, {}, n, type, std::move(bytes)});
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hkey, const char* name)
{
    ClearError();
    std::string n = ValueName(name);
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_SET_VALUE, "for writing"); rc != ERROR_SUCCESS)
        return rc;
    return WriteOp(d, [&](RegKey& key, std::vector<PendingChange>& changes) -> LONG {
        for (auto it = key.values.begin(); it != key.values.end(); ++it) {
            if (textutil::AsciiIEquals(it->name, n)) {
                // Erasing makes the iterator invalid; the return below leaves the loop before it
                // is used again.
                key.values.erase(it);
                changes.push_back(PendingChange{ChangeKind::DeleteValue, {}, n, REG_NONE, {}});
                return ERROR_SUCCESS;
            }
        }
        return Fail(ERROR_FILE_NOT_FOUND, "no value \"" + n + "\" in " + KeyDisplayName(d));
    });
}

LONG RegEnumValue(HKEY hkey, DWORD index, char* name, DWORD* cchName, DWORD*, DWORD* type, BYTE* data,
                  DWORD* cbData)
{
    ClearError();
    if (!name || !cchName)
        return Fail(ERROR_INVALID_PARAMETER, "no buffer for the value name");
    if (data && !cbData)
        return Fail(ERROR_INVALID_PARAMETER, "a data buffer without its size");
    std::lock_guard<std::mutex> guard(gMutex);
    HandleData d;
    if (LONG rc = Resolve(hkey, d); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = NeedRights(d, KEY_QUERY_VALUE, "for reading"); rc != ERROR_SUCCESS)
        return rc;
    return ReadOp(d, [&](RegKey& key) -> LONG {
        if (index >= key.values.size())
            return ERROR_NO_MORE_ITEMS;
        const RegValue& v = key.values[index];
        std::vector<BYTE> bytes = AnsweredBytes(v);
        // Both sizes are tested before anything is copied, so a failed call leaves the name and
        // data buffers untouched.
        if (v.name.size() + 1 > *cchName)
            return Fail(ERROR_MORE_DATA, "the value name does not fit");
        if (data && *cbData < bytes.size()) {
            *cbData = DWORD(bytes.size());
            return Fail(ERROR_MORE_DATA, "the value does not fit into the buffer");
        }
        // The result needs no check, as the length was tested above.
        CopyName(v.name, name, cchName);
        if (type)
            *type = v.type;
        if (data && !bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        if (cbData)
            *cbData = DWORD(bytes.size());
        return ERROR_SUCCESS;
    });
}

const char* RegLastErrorText()
{
    if (gExiting.load(std::memory_order_relaxed))
        return "";
    // The pointer leads into this thread's own text and holds until its next registry call changes
    // it; copy it if it is needed longer.
    return tErrorText.Get().c_str();
}

bool RegMachineHiveWritable()
{
    return HiveFileWritable(HivePathNow(HiveId::LocalMachine));
}

// Sets or removes the write bits of the machine hive's file, which HiveFileWritable tests. The
// steps must keep their order: the flush takes the folder lock itself, so it has to come before
// the lock here.
bool RegSetMachineHiveReadOnly(bool readOnly)
{
    std::lock_guard<std::mutex> guard(gMutex);
    std::string path = HivePathNow(HiveId::LocalMachine);
    std::string folder = FolderOf(path);
    // What this process changed goes into the file before its rights change.
    FlushHivePath(path);
    FolderLock lock;
    if (lock.Acquire(folder) != ERROR_SUCCESS)
        return false;
    struct stat st;
    // HiveFileWritable looks at the folder as well, so giving back the file's write bit alone
    // would not be enough.
    if (!readOnly && stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
        chmod(folder.c_str(), (st.st_mode & 07777) | S_IWUSR);
    if (stat(path.c_str(), &st) != 0) {
        if (!readOnly)
            return true; // a missing hive is created writable when first written
        // Without a file there is nothing to carry the read-only mode, so an empty hive is made
        // first. The fixed temporary name does not collide, because the folder lock is held.
        std::string tmp = folder + "/." + HiveRootName(HiveId::LocalMachine) + ".new";
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool ok = WriteAll(fd, "REGEDIT4\r\n\r\n") && fsync(fd) == 0;
        close(fd);
        if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
            unlink(tmp.c_str());
            return false;
        }
        if (stat(path.c_str(), &st) != 0)
            return false;
    }
    mode_t mode = st.st_mode & 07777;
    // Read-only takes the write bit from everybody, while the way back gives it to the owner
    // alone: 0664 becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(path.c_str(), mode) == 0;
}

// ---------------------------------------------------------------- TRegistryBatch
TRegistryBatch::TRegistryBatch()
{
    // One open key per hive keeps the open count above 0, so changes made meanwhile gather in
    // memory instead of being written at each close. A root that cannot be opened is left out, and
    // its hive works as without a batch.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, nullptr, 0, KEY_READ, &key) == ERROR_SUCCESS)
            keys_.push_back(key);
    }
}

TRegistryBatch::~TRegistryBatch()
{
    // The result is lost here; a caller that wants to know whether the changes were written calls
    // End itself.
    End();
}

LONG TRegistryBatch::End()
{
    LONG result = ERROR_SUCCESS;
    for (HKEY key : keys_) {
        // Written even while other keys of the hive stay open.
        LONG rc = RegFlushKey(key);
        // The key is closed even when the flush failed, and the flush's error takes precedence
        // over the one from closing.
        if (LONG closed = RegCloseKey(key); rc == ERROR_SUCCESS)
            rc = closed;
        if (result == ERROR_SUCCESS)
            result = rc;
    }
    // Makes a second End, such as the one from the destructor, do nothing.
    keys_.clear();
    return result;
}

// ---------------------------------------------------------------- TRegistryKey
TRegistryKey::TRegistryKey(HKEY parent, const char* path, REGSAM sam, bool create)
{
    if (create)
        Create(parent, path, sam);
    else
        Open(parent, path, sam);
}

TRegistryKey::~TRegistryKey()
{
    Close();
}

TRegistryKey::TRegistryKey(TRegistryKey&& other) noexcept : key_(other.key_), result_(other.result_)
{
    // Leaves the other object without a key, so its destructor does not close the handle that now
    // belongs here.
    other.key_ = nullptr;
}

TRegistryKey& TRegistryKey::operator=(TRegistryKey&& other) noexcept
{
    if (this != &other) {
        // Releases this object's own key before taking over the other one, which would otherwise
        // stay open for good.
        Close();
        key_ = other.key_;
        result_ = other.result_;
        other.key_ = nullptr;
    }
    return *this;
}

LONG TRegistryKey::Open(HKEY parent, const char* path, REGSAM sam)
{
    // The key held so far is closed first, so parent must not be this object's own handle.
    Close();
    result_ = RegOpenKeyEx(parent, path, 0, sam, &key_);
    return result_;
}

LONG TRegistryKey::Create(HKEY parent, const char* path, REGSAM sam, DWORD* disposition)
{
    Close();
    result_ = RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key_, disposition);
    return result_;
}

void TRegistryKey::Close()
{
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
}

bool TRegistryKey::HasValue(const char* name) const
{
    return key_ && RegQueryValueEx(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistryKey::GetDword(const char* name, DWORD& value) const
{
    DWORD type = 0;
    BYTE buf[4];
    // Four bytes are enough for a REG_DWORD. A larger value answers ERROR_MORE_DATA and so gives
    // false; value is changed on success only.
    DWORD size = sizeof buf;
    if (!key_ || RegQueryValueEx(key_, name, nullptr, &type, buf, &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != 4)
        return false;
    value = ReadLE32(buf);
    return true;
}

bool TRegistryKey::GetBinary(const char* name, std::vector<BYTE>& value, DWORD* type) const
{
    if (!key_)
        return false;
    // The value may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = 0;
        DWORD t = 0;
        if (RegQueryValueEx(key_, name, nullptr, &t, nullptr, &size) != ERROR_SUCCESS)
            return false;
        std::vector<BYTE> buf(size);
        // The type is read again together with the data, so that both belong to the same version
        // of the value.
        LONG rc = RegQueryValueEx(key_, name, nullptr, &t, buf.data(), &size);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            return false;
        // The value may also have become shorter since its size was asked.
        buf.resize(size);
        value = std::move(buf);
        if (type)
            *type = t;
        return true;
    }
    return false;
}

bool TRegistryKey::GetString(const char* name, std::string& value) const
{
    std::vector<BYTE> bytes;
    DWORD type = 0;
    if (!GetBinary(name, bytes, &type) || !IsTextType(type))
        return false;
    // Ends at the first zero, which drops the terminator that RegQueryValueEx adds to texts.
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0)
        ++n;
    value.assign(reinterpret_cast<const char*>(bytes.data()), n);
    return true;
}

bool TRegistryKey::GetMultiString(const char* name, std::vector<std::string>& value) const
{
    std::vector<BYTE> bytes;
    DWORD type = 0;
    if (!GetBinary(name, bytes, &type) || type != REG_MULTI_SZ)
        return false;
    value.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        // The bytes "a", 0, "bc", 0, 0 give "a" and "bc". A last text without its zero is accepted
        // and ends with the data.
        size_t end = start;
        while (end < bytes.size() && bytes[end] != 0)
            ++end;
        if (end == start)
            break; // the empty text that ends the list
        value.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
        start = end + 1;
    }
    return true;
}

LONG TRegistryKey::SetDword(const char* name, DWORD value)
{
    BYTE buf[4];
    WriteLE32(buf, value);
    return key_ ? RegSetValueEx(key_, name, 0, REG_DWORD, buf, 4) : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::SetString(const char* name, const std::string& value)
{
    // The size includes the terminating zero, as Windows callers pass it. RegSetValueEx cuts at
    // the first zero, so a zero inside value ends the stored text there.
    return key_ ? RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD(value.size() + 1))
                : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::SetExpandString(const char* name, const std::string& value)
{
    return key_ ? RegSetValueEx(key_, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD(value.size() + 1))
                : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::SetBinary(const char* name, const void* data, size_t size)
{
    return key_ ? RegSetValueEx(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data), DWORD(size))
                : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::SetMultiString(const char* name, const std::vector<std::string>& value)
{
    if (!key_)
        return ERROR_INVALID_HANDLE;
    // The list {"a", "bc"} becomes "a", 0, "bc", 0, 0, six bytes in all; an empty list is a single
    // zero byte.
    std::string bytes;
    for (const auto& s : value) {
        if (s.empty() || s.find('\0') != std::string::npos)
            return ERROR_INVALID_PARAMETER; // an empty text would end the list early
        bytes += s;
        bytes += '\0';
    }
    bytes += '\0';
    return RegSetValueEx(key_, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                         DWORD(bytes.size()));
}

LONG TRegistryKey::DeleteValue(const char* name)
{
    return key_ ? RegDeleteValue(key_, name) : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::DeleteKey(const char* subKey)
{
    return key_ ? RegDeleteKey(key_, subKey) : ERROR_INVALID_HANDLE;
}

LONG TRegistryKey::DeleteTree(const char* subKey)
{
    return key_ ? RegDeleteTree(key_, subKey) : ERROR_INVALID_HANDLE;
}

std::vector<std::string> TRegistryKey::EnumKeys() const
{
    std::vector<std::string> names;
    if (!key_)
        return names;
    // Fits the longest key name plus its zero, since both SplitKeyPath and the parser refuse
    // longer ones.
    char buf[kMaxKeyNameLength + 1];
    for (DWORD i = 0;; ++i) {
        // Set anew in each round, because the call replaces it with the length of the name.
        DWORD cch = sizeof buf;
        // Any result but success ends the list. An error in the middle therefore looks like its
        // end, and the names found so far are returned.
        if (RegEnumKeyEx(key_, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buf, cch);
    }
    return names;
}

std::vector<std::string> TRegistryKey::EnumValues() const
{
    std::vector<std::string> names;
    if (!key_)
        return names;
    // On the heap, as 16,384 characters are a lot for a stack.
    std::vector<char> buf(kMaxValueNameLength + 1);
    for (DWORD i = 0;; ++i) {
        DWORD cch = DWORD(buf.size());
        if (RegEnumValue(key_, i, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buf.data(), cch);
    }
    return names;
}

// Builds a text that differs when the user hive may have changed. It joins the path, the file's
// inode, size and time, and the count of this process's last change, so it reacts to a moved
// folder, a write by another process and a change still waiting in memory.
std::string RegCurrentUserChangeStamp()
{
    std::string path = HivePathNow(HiveId::CurrentUser);
    // This process's last change of the hive, which may not be in the file yet.
    std::string changed = ":0";
    {
        std::lock_guard<std::mutex> guard(gMutex);
        auto it = gHives.find(path);
        if (it != gHives.end())
            changed = ":" + std::to_string(it->second->lastChange);
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return path + ":none" + changed;
    // Commit renames a new file into place, so the inode usually differs after a write even if
    // size and time happen to be equal.
    return path + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + changed;
}

unsigned long long RegChangeCount()
{
    // Rises with this process's own changes and when Refresh loads a hive again. A write by
    // another process does not show until a call here reads that hive.
    return gChangeCount.load();
}

unsigned long long RegHiveWriteCount()
{
    return gHiveWrites.load();
}

namespace {

// The value of an environment variable, empty when it is not set.
std::string_view EnvironmentValue(const char* name)
{
    // A variable that is not set looks the same as one set to nothing. The view points into the
    // environment and holds until that is changed.
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

// Answers true on the first call and then whenever the stamp differs from the last one taken. The
// cheap tests come first, so frequent calls do not ask the file system each time.
bool TRegChangeWatch::Changed()
{
    // The registry folder follows KAVEX_HOME, or HOME when that is not set.
    const std::string_view kavexHome = EnvironmentValue("KAVEX_HOME");
    const std::string_view home = EnvironmentValue("HOME");
    // Taken before the stamp: a change made between the two raises the count beyond the one
    // stored, so the next call looks again.
    const unsigned long long count = RegChangeCount();
    const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
    // A change by this process or of the folder is looked at without delay, through count and
    // environment. Writes by other processes leave both as they are, so they are noticed once
    // interval_ has passed.
    if (started_ && count == count_ && kavexHome == kavexHome_ && home == home_ && now - checked_ < interval_)
        return false;

    std::string stamp = RegCurrentUserChangeStamp();
    // A new count need not mean a change here: it covers the other hives too, and the stamp then
    // stays the same and the answer is false.
    const bool changed = !started_ || stamp != stamp_;
    started_ = true;
    count_ = count;
    kavexHome_ = kavexHome;
    home_ = home;
    stamp_ = std::move(stamp);
    checked_ = now;
    return changed;
}
