/*
 * Derives the folders of the platform from one home path, reads Windows-style paths into native
 * ones, and makes temporary files. KavexHomePath works out the path from the environment alone,
 * KavexHome adds the creation, and the named folders build on that, so asking for one makes its
 * parents too. The Windows-style calls obtain a string first and then copy it into the caller's
 * buffer. Temporary names come from TTempNames, whether the file is made or only named. Nothing is
 * remembered between calls.
 */
#include "platform/win/folders/Folders.h"
#include "platform/util/TextUtil.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes trailing slashes, keeping a lone "/".
// Creates a folder and its missing parents; errors surface later, when the
// caller uses the folder.
void MakeFolders(const std::string& path)
{
    if (path.empty())
        return;
    struct stat st;
    // Whatever stands at the path ends the work here, a plain file included.
    if (stat(path.c_str(), &st) == 0)
        return;
    std::string partial;
    size_t pos = 0;
    // Each prefix that ends at a slash is made in turn: "/a/b" gives "", "/a" and "/a/b", and the
    // empty one is skipped. Parents that exist make mkdir fail, which is harmless, so its result
    // is not read.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty())
            mkdir(partial.c_str(), 0755);
        pos = next + 1;
    }
}

std::string HomeSubFolder(const char* name)
{
    // The name may hold a slash, as "Windows/System" does, since MakeFolders makes the levels in
    // between.
    std::string p = KavexHome() + "/" + name;
    MakeFolders(p);
    return p;
}

// Copies text into a Windows-style buffer: the length copied, or the size
// needed (with the terminating zero) when the buffer is too small.
DWORD CopyOut(const std::string& text, char* buffer, DWORD size)
{
    if (text.empty())
        return 0;
    // "abc" with size 3 answers 4 and copies nothing; with size 4 it answers 3. An answer below
    // size therefore means the text was copied.
    if (!buffer || size < text.size() + 1)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return DWORD(text.size());
}

} // namespace

std::string KavexHome()
{
    std::string home = KavexHomePath();
    MakeFolders(home);
    return home;
}

std::string KavexHomePath()
{
    std::string home;
    const char* env = std::getenv("KAVEX_HOME");
    if (env && *env) {
        home = textutil::StripTrailingSlashes(env);
    } else {
        const char* user = std::getenv("HOME");
        std::string base;
        if (user && *user) {
            base = user;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            // The password entry is asked only when HOME is unset or empty.
            base = pw->pw_dir;
        } else {
            base = "/tmp";
        }
        home = textutil::StripTrailingSlashes(base) + "/.local/share/KavexTechnologies";
    }
    return home;
}

std::string ProgramFilePath()
{
    char buf[PATH_MAX + 1];
    // readlink writes no terminating zero, so the string below is built from the length it
    // returns.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return std::string();
    return std::string(buf, size_t(n));
}

std::string ProgramFolder()
{
    std::string exe = ProgramFilePath();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For a program directly in the root, "/app", cutting at the slash would leave an empty
    // string, which here means failure.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string WindowsFolder() { return HomeSubFolder("Windows"); }
std::string SystemFolder() { return HomeSubFolder("Windows/System"); }
std::string DocumentsFolder() { return HomeSubFolder("Documents"); }
std::string TempFolder() { return HomeSubFolder("Temp"); }
std::string SharedFolder() { return HomeSubFolder("Shared"); }
std::string RegistryFolder() { return HomeSubFolder("registry"); }
std::string RegistryFolderPath() { return KavexHomePath() + "/registry"; }

namespace {

// The Windows reading of a path (see ToNativePath).
std::string WindowsReading(std::string_view path)
{
    std::string_view rest = path;
    auto isSep = [](char c) { return c == '\\' || c == '/'; };
    // A drive letter followed by a separator stands for the root.
    if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' && isSep(rest[2]))
        rest.remove_prefix(2);

    std::string out;
    out.reserve(rest.size());
    for (char c : rest) {
        if (isSep(c)) {
            // The test looks at what was written, not at the input, so a run of mixed separators
            // collapses as well, and two leading backslashes leave a single '/'.
            if (!out.empty() && out.back() == '/')
                continue;
            out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A path the Windows reading could name another file with: it holds a
// backslash or begins with a drive prefix and a separator.
bool ReadsTwoWays(std::string_view path)
{
    // After the drive letter only '/' needs testing, because a backslash anywhere has already
    // answered the question.
    return path.find('\\') != std::string_view::npos ||
           (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
            path[2] == '/');
}

bool NameExists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as a name that
    // exists.
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string ToNativePath(std::string_view path)
{
    // The disk is asked only for a path that reads two ways; a plain path costs no lookup.
    if (ReadsTwoWays(path) && NameExists(std::string(path)))
        return std::string(path);
    return WindowsReading(path);
}

bool SameFilePath(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    // The comparison is made on text: a relative path is completed with the current folder and "."
    // and ".." are folded, but links are not resolved. The files need not exist, and one file
    // reached through a link and directly counts as two.
    const std::filesystem::path left = std::filesystem::absolute(a, error).lexically_normal();
    if (error)
        return false;
    const std::filesystem::path right = std::filesystem::absolute(b, error).lexically_normal();
    return !error && left.native() == right.native();
}

UINT GetWindowsDirectory(char* buffer, UINT size)
{
    return CopyOut(WindowsFolder(), buffer, size);
}

UINT GetSystemDirectory(char* buffer, UINT size)
{
    return CopyOut(SystemFolder(), buffer, size);
}

DWORD GetTempPath(DWORD size, char* buffer)
{
    std::string t = TempFolder();
    if (t.empty())
        return 0;
    // The slash is added before copying, so it counts in the length answered and in the size asked
    // for.
    return CopyOut(t + "/", buffer, size);
}

DWORD GetModuleFileName(void* module, char* buffer, DWORD size)
{
    std::string path;
    if (!module) {
        path = ProgramFilePath();
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map) {
            // The main program's entry has an empty name.
            path = (map->l_name && *map->l_name) ? std::string(map->l_name) : ProgramFilePath();
        }
    }
    // A handle that dlinfo does not know leaves path empty and ends here with 0.
    if (path.empty() || !buffer || size == 0)
        return 0;
    // A complete copy answers at most size - 1, so the answer size tells the caller that the path
    // was cut.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

namespace {

// The folder and the three-letter prefix of a temporary file name, and its
// name for a number: "<folder>/<pre>XXXX.tmp".
struct TTempNames {
    std::string folder, pre;
    TTempNames(const char* path, const char* prefix)
    {
        std::string native = ToNativePath(path);
        // An empty path stands for the current folder.
        folder = native.empty() ? std::string(1, '.') : textutil::StripTrailingSlashes(std::move(native));
        pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    }
    std::string For(unsigned number) const
    {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
        std::string name = folder;
        // With the root as folder the separator is already there.
        if (name != "/")
            name += '/';
        return name + pre + digits + ".tmp";
    }
};

// Makes a new empty file of such a name; its number, 0 when none can be made.
unsigned MakeTempFile(const TTempNames& names, std::string& made)
{
    struct stat st;
    if (stat(names.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // Start from a number drawn from the clock and the process, so that
    // concurrent callers rarely collide; the exclusive create settles ties.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned start = unsigned(now.tv_nsec / 1000 + now.tv_sec * 7 + getpid() * 31) & 0xFFFFu;
    for (unsigned i = 0; i < 0xFFFFu; ++i) {
        // The remainder plus one keeps 0 out, since 0 means failure: start 0xFFFF gives 1, then 2.
        // The 0xFFFF steps try every number once.
        unsigned number = ((start + i) % 0xFFFFu) + 1; // 1 .. 0xFFFF
        std::string name = names.For(number);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            made = std::move(name);
            return number;
        }
        // Only a taken name is worth another number; another error, such as a folder without write
        // permission, ends the search.
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}

} // namespace

std::string CreateTempFileIn(const std::string& path, const char* prefix)
{
    std::string made;
    return MakeTempFile(TTempNames(path.c_str(), prefix), made) ? made : std::string();
}

UINT GetTempFileName(const char* path, const char* prefix, UINT unique, char* out)
{
    if (!path || !out)
        return 0;
    const TTempNames names(path, prefix);
    auto store = [&](const std::string& name) {
        if (name.size() + 1 > size_t(MAX_PATH))
            return false;
        std::memcpy(out, name.c_str(), name.size() + 1);
        return true;
    };

    if (unique != 0) {
        unsigned number = unique & 0xFFFFu;
        // A value such as 0x10000 is not 0, yet its low 16 bits are, and answering 0 would read as
        // failure.
        if (number == 0)
            number = 1;
        return store(names.For(number)) ? number : 0;
    }
    // The number always takes four digits, so the name for 0 is as long as that for any other.
    // Checking before the file is made avoids leaving one behind whose name does not fit out.
    if (names.For(0).size() + 1 > size_t(MAX_PATH))
        return 0;
    std::string made;
    const unsigned number = MakeTempFile(names, made);
    return number && store(made) ? number : 0;
}
