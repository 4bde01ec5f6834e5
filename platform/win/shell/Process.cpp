/*
 * Starts child processes with posix_spawn and presents them through Windows-style calls and
 * handles. CreateProcess and ShellExecute split the command text, resolve the program to a real
 * file and end in Spawn, which creates one TChild and two handles that share it. A global table of
 * live handles decides which handle values are valid, and waiting, killing, exit codes and closing
 * go through it to the TChild. The child's status is collected in TChild::Reap alone, under the
 * child's own lock, so it is taken from the system once and then remembered. The table lock and a
 * child's lock are not held together. When the last handle of a child is closed, a background
 * thread takes over the wait.
 */
#include "platform/win/shell/Process.h"
#include "platform/util/TextUtil.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/system/SystemInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace {

// A started child process, shared by its process and thread handles.
struct TChild {
    // Set once in Spawn before the handles exist, so it is read without the lock.
    pid_t pid = 0;
    // Lets WaitForSingleObject sleep until the child ends; -1 when the system gives none, and the
    // wait then polls by sleeping.
    int pidfd = -1;
    // Guards ended and exitCode, and keeps two threads from calling waitpid for the same child.
    std::mutex lock;
    bool ended = false;
    // Stays STILL_ACTIVE until Reap sees the end, so GetExitCodeProcess can hand it out as it is.
    DWORD exitCode = STILL_ACTIVE;

    // Runs when the last shared_ptr goes, which may be in a waiting thread or the background
    // reaper after the handles are gone.
    ~TChild()
    {
        if (pidfd >= 0)
            ::close(pidfd);
    }

    // Collects the child's end when it has come (blocking: waits for it).
    // Call with lock held.
    void Reap(bool blocking)
    {
        // A second waitpid after the status was collected could fail, or hit a new child that got
        // the same number.
        if (ended)
            return;
        int status = 0;
        pid_t r;
        // A signal handler can interrupt waitpid with EINTR; that says nothing about the child, so
        // the call is repeated.
        do {
            r = ::waitpid(pid, &status, blocking ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        // With WNOHANG a result of 0 means still running: neither branch is taken and the state
        // stays as it was. An exit with status 3 gives 3, a death by SIGKILL (9) gives 128 + 9 =
        // 137.
        if (r == pid) {
            ended = true;
            if (WIFEXITED(status))
                exitCode = DWORD(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                exitCode = DWORD(128 + WTERMSIG(status));
            else
                exitCode = 0;
        } else if (r < 0) {
            // Someone else collected it (or children are reaped
            // automatically): it has ended, its code is unknown.
            ended = true;
            exitCode = 0;
        }
    }
};

// What a HANDLE points to. The kind matters only where a call accepts process handles alone; both
// kinds lead to the same TChild.
struct TKernelObject {
    enum Kind { Process, Thread } kind;
    std::shared_ptr<TChild> child;
};

// Guards the table and the objects in it. It is released before a child's lock is taken, so a long
// wait on one child does not hold up lookups of others.
std::mutex g_handlesLock;
std::set<TKernelObject*> g_handles;

// Turns a handle into its child, or null when the handle is not in the table or is a thread handle
// where a process is required. The result is an own reference, so the child outlives a CloseHandle
// made by another thread meanwhile.
std::shared_ptr<TChild> ChildOf(HANDLE h, bool processOnly = false)
{
    std::lock_guard<std::mutex> guard(g_handlesLock);
    auto* object = static_cast<TKernelObject*>(h);
    // The pointer is only compared with the table before it is known to be live; kind is read
    // after that, so null, INVALID_HANDLE_VALUE and closed handles are not dereferenced.
    if (!g_handles.count(object) || (processOnly && object->kind != TKernelObject::Process))
        return nullptr;
    return object->child;
}

// The table owns the new object until CloseHandle removes and deletes it.
HANDLE NewHandle(TKernelObject::Kind kind, const std::shared_ptr<TChild>& child)
{
    auto* object = new TKernelObject{kind, child};
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles.insert(object);
    return object;
}

// Waits in the background for a child nobody holds a handle of any more.
void ReapInBackground(std::shared_ptr<TChild> child)
{
    {
        std::lock_guard<std::mutex> guard(child->lock);
        // A child that has already ended is collected here, which saves starting a thread for it.
        child->Reap(false);
        if (child->ended)
            return;
    }
    // The lambda holds its own reference, so the TChild lives until the detached thread has
    // collected the end.
    std::thread([child] {
        std::lock_guard<std::mutex> guard(child->lock);
        child->Reap(true);
    }).detach();
}

bool IsBlank(char c)
{
    return textutil::IsBlankOrTab(c);
}

// Folders usually carry the execute permission too, so the check for a regular file is needed
// besides access. stat follows links, so a link to a program counts.
bool IsProgramFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives "." for the current folder.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file name forms a program name is tried in.
std::vector<std::string> ProgramForms(const std::string& base)
{
    std::vector<std::string> forms{base};
    std::string lower = textutil::AsciiLower(base);
    // The extension is compared in lower case, but the first stem keeps the given case: "Tool.EXE"
    // yields "Tool.EXE", "Tool", "tool". A name that is nothing but the extension is not stripped,
    // since that would leave an empty name.
    for (const char* ext : {".exe", ".com"}) {
        size_t n = std::strlen(ext);
        if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) {
            forms.push_back(base.substr(0, base.size() - n));
            forms.push_back(lower.substr(0, lower.size() - n));
        }
    }
    // Drops repeats while keeping the order, which is the order of preference: "tool.exe" would
    // otherwise list "tool" twice.
    std::vector<std::string> unique;
    for (auto& f : forms)
        if (std::find(unique.begin(), unique.end(), f) == unique.end())
            unique.push_back(f);
    return unique;
}

// The folder loop is the outer one, so a stripped form in an earlier folder wins over the exact
// name in a later one.
std::string FindIn(const std::vector<std::string>& folders, const std::string& base)
{
    for (const auto& folder : folders)
        for (const auto& form : ProgramForms(base)) {
            // No slash is added after "/", so the root gives "/tool" and not "//tool".
            std::string path = folder.empty() || folder == "/" ? folder + form : folder + "/" + form;
            if (IsProgramFile(path))
                return path;
        }
    return {};
}

std::vector<std::string> PathFolders()
{
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    std::string text = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The bound includes text.size() so that the last entry is handled; start then becomes size +
    // 1 and ends the loop. "/a::/b" (6 characters) gives "/a", skips the empty entry at 3, gives
    // "/b", and stops with start at 7.
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        std::string folder = text.substr(start, end - start);
        // An empty entry means the current folder, which is never searched.
        if (!folder.empty())
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

// Shared search behind FindProgram and FindProgramOnPath; programFolder adds the program's own
// folder ahead of PATH.
std::string FindProgramIn(std::string_view name, bool programFolder)
{
    std::string native = ToNativePath(name);
    if (native.empty())
        return {};
    size_t slash = native.rfind('/');
    // A slash at position 0 is itself the folder, so "/tool" is looked for in "/" and not in an
    // empty folder name.
    if (slash != std::string::npos)
        return FindIn({native.substr(0, slash == 0 ? 1 : slash)}, native.substr(slash + 1));
    std::vector<std::string> folders;
    if (programFolder)
        folders.push_back(ProgramFolder());
    for (auto& f : PathFolders())
        folders.push_back(f);
    return FindIn(folders, native);
}

// The last error for a program that was not found.
LONG NotFoundError(const std::string& name)
{
    std::string native = ToNativePath(name);
    size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    std::string folder = native.substr(0, slash == 0 ? 1 : slash);
    if (!IsFolder(folder))
        return ERROR_PATH_NOT_FOUND;
    for (const auto& form : ProgramForms(native.substr(slash + 1)))
        if (Exists(folder + "/" + form))
            return ERROR_BAD_EXE_FORMAT;
    return ERROR_FILE_NOT_FOUND;
}

// Maps the errno values posix_spawn returns to Windows error codes; anything not listed counts as
// a bad program file.
LONG SpawnError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ETXTBSY:
        return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_BAD_EXE_FORMAT;
    }
}

// Spawn calls this before any wait for the child, while the process number still belongs to it.
int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? int(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// The one place where processes are created. showState is -1 for none, and a null environment
// means this process's own. On failure it sets the last error and leaves pi untouched.
BOOL Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
           bool inheritHandles, const std::vector<std::string>* environment, PROCESS_INFORMATION* pi,
           int showState = -1)
{
    if (!pi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!directory.empty() && !IsFolder(directory)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // The program sees every registry change this process made so far.
    RegFlushAllHives();
    // The working folder changes before the program is looked up: a
    // relative program path is made absolute first.
    std::string file = program;
    // The child changes folder before it executes the file, so "./tool" would otherwise be looked
    // up in the new folder. getcwd allocates the buffer here, hence the free; if it fails, the
    // path stays relative.
    if (!file.empty() && file[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd)
            file = std::string(cwd) + "/" + file;
        std::free(cwd);
    }
    // The array holds pointers into the caller's strings, which must stay alive and unchanged
    // until posix_spawn returns. The closing null pointer marks its end.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty())
        argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    // The show state is the child's own: the one given, else none, whatever
    // this process was started with.
    const std::string showPrefix = std::string(StartupShowStateVariable) + "=";
    const std::string showEntry = showState >= 0 ? showPrefix + std::to_string(showState) : std::string();
    std::vector<char*> envp;
    // Drops an inherited show state from either source of the environment. The prefix includes the
    // "=", so a variable whose name merely starts the same way is kept.
    auto addEntry = [&](const char* e) {
        if (std::strncmp(e, showPrefix.c_str(), showPrefix.size()) != 0)
            envp.push_back(const_cast<char*>(e));
    };
    if (environment) {
        for (const auto& e : *environment)
            addEntry(e.c_str());
    } else {
        for (char** e = environ; *e; ++e)
            addEntry(*e);
    }
    // Added after the filter, so the child sees exactly one entry when a state is given and none
    // otherwise.
    if (!showEntry.empty())
        envp.push_back(const_cast<char*>(showEntry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // Descriptors 0 to 2 stay open in the child; everything from 3 up is closed.
    if (!inheritHandles)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with no blocked signals and default dispositions,
    // whatever this program changed for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive an exec, so without both sets a child could inherit, for
    // example, an ignored SIGPIPE.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The result is the error number itself; errno is not the place to look.
    int rc = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        SetLastError(DWORD(SpawnError(rc)));
        return FALSE;
    }
    // Both handles share this one TChild, so waiting on either sees the same end and the same exit
    // code.
    auto child = std::make_shared<TChild>();
    child->pid = pid;
    child->pidfd = OpenPidFd(pid);
    pi->hProcess = NewHandle(TKernelObject::Process, child);
    pi->hThread = NewHandle(TKernelObject::Thread, child);
    pi->dwProcessId = DWORD(pid);
    pi->dwThreadId = DWORD(pid); // a process's main thread has the process's id
    return TRUE;
}

// The first close finds the other handle still in the table and just returns; the second one
// passes the child on to be reaped.
void CloseBoth(PROCESS_INFORMATION& pi)
{
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view line, bool firstIsProgram)
{
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i]))
        ++i;
    if (firstIsProgram && i < n) {
        std::string program;
        bool quoted = false;
        // Quotes are dropped and only switch grouping, while backslashes are kept, so a quoted
        // path such as "C:\My Tools\a.exe" comes out whole and without its quotes.
        for (; i < n && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                program += line[i];
        }
        items.push_back(program);
    }
    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        // The item is stored even when it stays empty, so "" on the line gives an empty argument.
        // A quote that is not closed runs to the end of the line.
        std::string item;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            // Backslashes are counted first because their meaning depends on whether a quote
            // follows.
            size_t slashes = 0;
            while (i < n && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote; two and a
                // quote give one backslash, and the quote switches quoting.
                item.append(slashes / 2, '\\');
                if (slashes % 2) {
                    item += '"';
                    ++i;
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    item += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            item.append(slashes, '\\');
            // Tested again because the run of backslashes may have reached the end of the line or
            // an unquoted blank, which ends the item.
            if (i < n && (quoted || !IsBlank(line[i])))
                item += line[i++];
        }
        items.push_back(item);
    }
    return items;
}

std::string FindProgram(std::string_view name)
{
    return FindProgramIn(name, true);
}

std::string FindProgramOnPath(std::string_view name)
{
    return FindProgramIn(name, false);
}

BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory, PROCESS_INFORMATION* processInformation)
{
    return Spawn(program, arguments, directory, false, nullptr, processInformation);
}

BOOL CreateProcess(const char* applicationName, const char* commandLine, void*, void*, BOOL inheritHandles,
                   DWORD creationFlags, const void* environment, const char* currentDirectory,
                   const STARTUPINFO* startupInfo, PROCESS_INFORMATION* processInformation)
{
    bool haveApp = applicationName && *applicationName;
    bool haveLine = commandLine && *commandLine;
    if ((!haveApp && !haveLine) || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Refused before anything is started, as a child here runs as soon as it is spawned.
    if (creationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::string> arguments = haveLine ? SplitCommandLine(commandLine) : std::vector<std::string>{};
    std::string program;
    std::string named;
    if (haveApp) {
        // The program file itself: no search, a bare name is in the current folder.
        named = applicationName;
        std::string native = ToNativePath(applicationName);
        // The "./" in front keeps a bare name in the current folder. A name with a folder replaces
        // this result through FindProgram, which then looks in that folder only.
        program = FindIn({"."}, native);
        if (native.find('/') != std::string::npos)
            program = FindProgram(native);
        if (arguments.empty())
            arguments.push_back(applicationName);
    } else {
        // A line of blanks gives no items and a leading "" gives an empty one; neither names a
        // program.
        if (arguments.empty() || arguments[0].empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        named = arguments[0];
        program = FindProgram(named);
    }
    if (program.empty()) {
        SetLastError(DWORD(NotFoundError(named)));
        return FALSE;
    }

    std::vector<std::string> block;
    if (environment) {
        // Steps from string to string until an empty one: for "A=1\0B=2\0\0" p stands at 0, 4 and
        // then 8, where it stops. A block that is empty from the start still replaces the
        // environment, with nothing.
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1)
            block.emplace_back(p);
    }
    std::string directory = currentDirectory && *currentDirectory ? ToNativePath(currentDirectory) : std::string();
    const int showState =
        startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? int(startupInfo->wShowWindow) : -1;
    return Spawn(program, arguments, directory, inheritHandles != FALSE, environment ? &block : nullptr,
                 processInformation, showState);
}

// Takes process and thread handles alike. The child's lock is held only for each check and not
// during the sleep, so other threads can query or end the child meanwhile.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<TChild> child = ChildOf(handle);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const bool forever = milliseconds == INFINITE;
    // A steady clock keeps the limit right when the system time is changed. For INFINITE the
    // deadline is not used.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(child->lock);
            child->Reap(false);
            if (child->ended)
                return WAIT_OBJECT_0;
        }
        // Each sleep is a slice of at most 100 ms, after which the child is checked again; a wait
        // of 250 ms takes about 100, 100 and 50. With 0 milliseconds the child is checked once and
        // the call returns without sleeping.
        long long left = 100;
        if (!forever) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_TIMEOUT;
        }
        if (child->pidfd >= 0) {
            // The descriptor becomes readable when the process ends, so poll returns at once
            // instead of using up the slice.
            pollfd p{child->pidfd, POLLIN, 0};
            ::poll(&p, 1, int(std::min(left, 100LL)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10LL)));
        }
    }
}

// The lock is held from the check to the stored code. An uncollected child keeps its process
// number, so the signal cannot reach another process that was given the same one.
BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    std::shared_ptr<TChild> child = ChildOf(process, true);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(child->lock);
    child->Reap(false);
    if (child->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ::kill(child->pid, SIGKILL);
    child->Reap(true);
    // Replaces the 137 that Reap derived from SIGKILL; other threads cannot see that value, as the
    // lock is still held.
    child->exitCode = exitCode;
    return TRUE;
}

// Checks for an end without waiting, so the answer is current even if nobody called
// WaitForSingleObject. A bad handle is reported before a null exitCode.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    std::shared_ptr<TChild> child = ChildOf(process, true);
    if (!child || !exitCode) {
        SetLastError(child ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(child->lock);
    child->Reap(false);
    *exitCode = child->exitCode;
    return TRUE;
}

int StartupShowState()
{
    const char* value = std::getenv(StartupShowStateVariable);
    if (!value || !*value)
        return SW_SHOWDEFAULT;
    char* end = nullptr;
    const long state = std::strtol(value, &end, 10);
    // The whole text must be a number that fits the 16-bit wShowWindow; "5x", "-1" and "70000" all
    // fall back to SW_SHOWDEFAULT.
    return *end == '\0' && state >= 0 && state <= 0xFFFF ? int(state) : SW_SHOWDEFAULT;
}

// Works for both kinds of handle, and still answers after the process has ended.
DWORD GetProcessId(HANDLE process)
{
    std::shared_ptr<TChild> child = ChildOf(process);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(child->pid);
}

// Only a handle found in the table is deleted, so closing one twice normally fails with an error.
// The child is handed to ReapInBackground after the table lock is released.
BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<TChild> child;
    {
        std::lock_guard<std::mutex> guard(g_handlesLock);
        auto* object = static_cast<TKernelObject*>(handle);
        auto it = g_handles.find(object);
        if (it == g_handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        g_handles.erase(it);
        // The reference is taken out before the object is deleted, as it is needed to look for the
        // child's other handle and for reaping.
        child = std::move(object->child);
        delete object;
        // Other handles still refer to the child: they will reap it.
        for (TKernelObject* other : g_handles)
            if (other->child == child)
                return TRUE;
    }
    ReapInBackground(std::move(child));
    return TRUE;
}

UINT WinExec(const char* commandLine, UINT show)
{
    STARTUPINFO si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(show);
    PROCESS_INFORMATION pi;
    // A null or empty command line fails inside CreateProcess with ERROR_INVALID_PARAMETER and so
    // ends in the default case below.
    if (!CreateProcess(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        switch (LONG(GetLastError())) {
        case ERROR_FILE_NOT_FOUND:
            return UINT(ERROR_FILE_NOT_FOUND);
        case ERROR_PATH_NOT_FOUND:
            return UINT(ERROR_PATH_NOT_FOUND);
        case ERROR_NOT_ENOUGH_MEMORY:
            return 0;
        default:
            return UINT(ERROR_BAD_FORMAT);
        }
    }
    CloseBoth(pi);
    return 33;
}

// The 64-bit result keeps -1 apart from every exit code, since a DWORD such as 0xFFFFFFFF stays
// positive in it.
int64_t RunProgramBriefly(const std::string& program, const std::vector<std::string>& arguments,
                          DWORD milliseconds)
{
    PROCESS_INFORMATION pi;
    if (!StartProgram(program, arguments, std::string(), &pi))
        return -1;
    // Stays as it is when the wait times out, which tells the caller that the program still runs.
    // A normal exit gives at most 255 and so cannot be mistaken for it.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, milliseconds) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseBoth(pi);
    return code;
}

namespace {

HINSTANCE ShellResult(intptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

bool IsAddress(const std::string& file)
{
    if (file.rfind("mailto:", 0) == 0)
        return true;
    size_t sep = file.find("://");
    if (sep == std::string::npos || sep == 0)
        return false;
    return std::all_of(file.begin(), file.begin() + long(sep), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Hands a file or address to the desktop's handler. How xdg-open answers:
// 0 done, 2 file missing, 3 no handler tool, 4 the handler failed.
intptr_t OpenWithDesktop(const std::string& target)
{
    std::string opener = FindProgramOnPath("xdg-open");
    if (opener.empty())
        return SE_ERR_NOASSOC;
    // A handler normally hands the file on and ends at once; one that keeps
    // running has accepted it.
    int64_t code = RunProgramBriefly(opener, {"xdg-open", target}, 1000);
    if (code == 0 || code == STILL_ACTIVE)
        return 42;
    // Reached with -1 only when the start failed, so the last error is still the one Spawn set.
    if (code < 0)
        return LONG(GetLastError()) == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM : SE_ERR_NOASSOC;
    return code == 2 ? SE_ERR_FNF : SE_ERR_NOASSOC;
}

} // namespace

HINSTANCE ShellExecute(HWND, const char* verb, const char* file, const char* parameters, const char* directory,
                       INT)
{
    if (!file || !*file)
        return ShellResult(SE_ERR_FNF);
    std::string action = textutil::AsciiLower(verb ? verb : "");
    if (!action.empty() && action != "open" && action != "explore")
        return ShellResult(SE_ERR_NOASSOC);

    // The text is tested for an address before any path conversion, so an address reaches the
    // handler exactly as given.
    std::string target = file;
    if (IsAddress(target))
        return ShellResult(action == "explore" ? SE_ERR_NOASSOC : OpenWithDesktop(target));

    std::string folder = directory && *directory ? ToNativePath(directory) : std::string();
    if (!folder.empty() && !IsFolder(folder))
        return ShellResult(SE_ERR_PNF);
    target = ToNativePath(file);
    // With directory "docs", "a.txt" becomes "docs/a.txt" if that exists; otherwise the name stays
    // as it is and is searched or opened from the current folder.
    if (!target.empty() && target[0] != '/' && !folder.empty() && Exists(folder + "/" + target))
        target = folder + "/" + target;

    // Programs are tried before documents, so an executable file is run and not passed to the
    // desktop. "explore" skips this step.
    if (action != "explore") {
        std::string program = FindProgram(target);
        if (!program.empty()) {
            std::vector<std::string> arguments{target};
            if (parameters)
                for (auto& a : SplitCommandLine(parameters, false))
                    arguments.push_back(a);
            PROCESS_INFORMATION pi;
            if (!StartProgram(program, arguments, folder, &pi)) {
                LONG err = LONG(GetLastError());
                return ShellResult(err == ERROR_ACCESS_DENIED       ? SE_ERR_ACCESSDENIED
                                   : err == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM
                                   : err == ERROR_FILE_NOT_FOUND    ? SE_ERR_FNF
                                                                    : ERROR_BAD_FORMAT);
            }
            CloseBoth(pi);
            return ShellResult(42);
        }
    }
    // The folder is blamed only when the target names one and it is missing; a bare name is
    // reported as a missing file.
    if (!Exists(target))
        return ShellResult(target.find('/') != std::string::npos && !IsFolder(ParentOf(target)) ? SE_ERR_PNF
                                                                                                : SE_ERR_FNF);
    if (action == "explore" && !IsFolder(target))
        return ShellResult(SE_ERR_NOASSOC);
    // The handler gets an absolute path with links resolved, so a file named "-x" is not taken for
    // an option. realpath allocates the result; if it fails, the unresolved target is used.
    char* full = ::realpath(target.c_str(), nullptr);
    std::string absolute = full ? full : target;
    std::free(full);
    return ShellResult(OpenWithDesktop(absolute));
}
