#include "platform/win/files/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace {

// The list, made once and never freed: a signal during the end of the
// process still finds it.
struct TTemporaries {
    std::mutex lock;
    std::unordered_set<std::string> paths;
};

TTemporaries& Temporaries()
{
    static TTemporaries* const list = new TTemporaries;
    return *list;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT};

int g_wake[2] = {-1, -1};   // the handler writes the signal's number, the watcher reads it
pid_t g_owner = 0;          // the process that set the handler up (not a forked child)

// Async-signal-safe: it only writes one byte into the pipe. In a child
// forked without a new program the signal ends the child as it would have.
extern "C" void OnEndSignal(int signal)
{
    const int saved = errno;
    if (::getpid() != g_owner) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(signal, &standard, nullptr);
        ::raise(signal);
    } else {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] ssize_t written = ::write(g_wake[1], &byte, 1);
    }
    errno = saved;
}

// Waits for a signal, removes the temporaries and ends the process as the
// signal would have; the list stays locked so that no writer adds to it.
[[noreturn]] void Watch()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = ::read(g_wake[0], &byte, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe cannot fail while the process runs; should it, the
        // signals are handled as before.
        for (int signal : kEndSignals) {
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            ::sigaction(signal, &standard, nullptr);
        }
        for (;;)
            ::pause();
    }
    const int signal = byte;
    TTemporaries& list = Temporaries();
    list.lock.lock();
    for (const std::string& path : list.paths)
        ::unlink(path.c_str());
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void SetUpSignals()
{
    if (::pipe2(g_wake, O_CLOEXEC) != 0)
        return;
    g_owner = ::getpid();
    std::thread(Watch).detach();
    for (int signal : kEndSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0)
            continue;
        // A signal the process ignores (started with nohup) or handles
        // itself stays so.
        if (before.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = &OnEndSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void SetUpSignalsOnce()
{
    static std::once_flag once;
    std::call_once(once, SetUpSignals);
}

// The digits at the end of name before `end`: their start, or npos when
// there are none or more than fit a number of that many digits.
size_t DigitsBefore(std::string_view name, size_t end, size_t most)
{
    size_t at = end;
    while (at > 0 && end - at < most + 1 && name[at - 1] >= '0' && name[at - 1] <= '9')
        --at;
    if (at == end || end - at > most)
        return std::string_view::npos;
    return at;
}

bool EndsAt(std::string_view name, size_t end, std::string_view tail)
{
    return end >= tail.size() && name.substr(end - tail.size(), tail.size()) == tail;
}

std::string FolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// The folder descriptors ReachablePath keeps, by the folder's path as given.
// A descriptor is never closed: a name made with it may still be in use (a
// temporary being written, one that SIGTERM removes), and a number closed
// and given to another folder would make that name another file's.
struct TFolderHandles {
    std::mutex lock;
    std::map<std::string, int> byFolder;
    size_t opened = 0;
};

TFolderHandles& FolderHandles()
{
    static TFolderHandles* const handles = new TFolderHandles;
    return *handles;
}

// At most this many folders are kept open, so that a process that meets
// ever new deep folders does not run out of descriptors; past it, long
// paths reach the system as they are and fail with its reason.
constexpr size_t kMostFolderHandles = 256;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

std::string ReachablePath(const std::string& path)
{
    if (path.size() <= PathLimit)
        return path;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
        return path;
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    if (folder.size() > PathLimit || name.size() > FileNameLimit)
        return path;
    struct stat now {};
    if (::stat(folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode))
        return path;
    TFolderHandles& handles = FolderHandles();
    std::lock_guard<std::mutex> hold(handles.lock);
    int fd = -1;
    const auto it = handles.byFolder.find(folder);
    struct stat kept {};
    if (it != handles.byFolder.end() && ::fstat(it->second, &kept) == 0 && SameFile(kept, now))
        fd = it->second;
    if (fd < 0) {
        // A folder met for the first time, or one replaced since (or, for a
        // relative path, another working folder).
        if (handles.opened >= kMostFolderHandles)
            return path;
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return path;
        ++handles.opened;
        handles.byFolder[folder] = fd;
    }
    return "/proc/self/fd/" + std::to_string(fd) + "/" + name;
}

std::string NameBeside(const std::string& path, const std::string& suffix)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    const size_t room = suffix.size() < FileNameLimit ? FileNameLimit - suffix.size() : 0;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return path.substr(0, start) + name + suffix;
}

std::string TemporaryNameBeside(const std::string& path, const std::string& suffix)
{
    return ReachablePath(NameBeside(path, suffix));
}

std::string TemporaryNameBeside(const std::string& target)
{
    static std::atomic<unsigned long> counter{0};
    return TemporaryNameBeside(target, ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

bool IsTemporaryName(std::string_view name, pid_t* pid)
{
    // "<base><kind><pid>-<n>"
    const size_t number = DigitsBefore(name, name.size(), 20);
    if (number == std::string_view::npos || number == 0 || name[number - 1] != '-')
        return false;
    const size_t process = DigitsBefore(name, number - 1, 10);
    if (process == std::string_view::npos)
        return false;
    size_t base = std::string_view::npos;
    if (EndsAt(name, process, ".tmp"))
        base = process - 4;
    else if (EndsAt(name, process, ".part-"))
        base = process - 6;
    if (base == std::string_view::npos || base == 0)
        return false;
    const unsigned long long id = std::strtoull(std::string(name.substr(process, number - 1 - process)).c_str(),
                                                nullptr, 10);
    if (id == 0 || id > INT_MAX || name[process] == '0')
        return false;
    if (pid)
        *pid = pid_t(id);
    return true;
}

void KeepTemporary(const std::string& path)
{
    SetUpSignalsOnce();
    TTemporaries& list = Temporaries();
    std::lock_guard<std::mutex> hold(list.lock);
    list.paths.insert(path);
}

int OpenTemporary(const std::string& path, int flags, mode_t mode)
{
    SetUpSignalsOnce();
    TTemporaries& list = Temporaries();
    std::lock_guard<std::mutex> hold(list.lock);
    const bool kept = list.paths.insert(path).second;
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0 && kept) {
        const int why = errno;
        list.paths.erase(path);
        errno = why;
    }
    return fd;
}

int CreateTemporaryBeside(const std::string& target, int flags, mode_t mode, std::string* made)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *made = TemporaryNameBeside(target);
        fd = OpenTemporary(*made, flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        made->clear();
    return fd;
}

void ForgetTemporary(const std::string& path)
{
    TTemporaries& list = Temporaries();
    std::lock_guard<std::mutex> hold(list.lock);
    list.paths.erase(path);
}

void RemoveLeftTemporariesBeside(const std::string& target)
{
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (!IsTemporaryName(entry->d_name, &pid) || pid == self)
            continue;
        // A process of that id runs (it may be the writer, or another
        // process that took the id since): the file stays.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}
