// The temporary files a job writes beside its targets (a file being saved,
// a print file's page pictures, an appended print file) before they take
// their own names.
//
// Every such file is named "<target>.tmp<process id>-<n>" (page pictures
// "<picture>.part-<process id>-<n>") and is kept in one list from before
// it is made until it has taken its name or is removed. SIGTERM and SIGINT
// remove every file in the list before the process ends as the signal ends
// it: the signal handler only wakes a thread of its own, which removes them.
// Temporaries of a process that no longer runs (killed by SIGKILL, a power
// loss) are removed by the next writer into their folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

// The longest name (one path component) the file system takes, in bytes.
constexpr size_t FileNameLimit = 255;
// The longest path the system takes in one call, in bytes (PATH_MAX less
// its terminating NUL).
constexpr size_t PathLimit = 4095;

// A path by which the file at path is reached in one call. It is path itself
// when path fits PathLimit. A longer path whose folder fits (a temporary, a
// lock or a page picture beside a file whose own path is near the limit) is
// reached through a descriptor of that folder which the process keeps open:
// "/proc/self/fd/<descriptor>/<name>", a name that open(2), rename(2),
// unlink(2) and every reader by name take. The descriptor is kept for the
// life of the process (names handed out may still be in use) and checked
// against the folder's identity at every call, so that a folder replaced
// since gets a descriptor of its own. Where the folder itself does not fit,
// or cannot be opened, path is given back unchanged and the system's reason
// ("File name too long") reaches whoever uses it.
std::string ReachablePath(const std::string& path);

// A temporary name beside path: path's folder, then path's own name followed
// by suffix. When the two together pass FileNameLimit, the name is shortened
// from its end, between two UTF-8 characters, so that a target whose name is
// as long as the file system allows still has a temporary beside it. When the
// whole passes PathLimit (a target whose path is near the limit) it is reached
// through its folder's descriptor (ReachablePath): the temporary is still
// made in the target's folder, so that it can be renamed over the target.
std::string TemporaryNameBeside(const std::string& path, const std::string& suffix);

// The same name as TemporaryNameBeside, not yet reached through the folder's
// descriptor: for names kept to identify a file (a lock file's).
std::string NameBeside(const std::string& path, const std::string& suffix);

// A new temporary name beside target, "<target>.tmp<process id>-<n>" (the
// target's name shortened as above), n counting up in this process.
std::string TemporaryNameBeside(const std::string& target);

// Whether name (a name in a folder, without the folder) is one of these
// temporaries, "<base>.tmp<digits>-<digits>" or "<base>.part-<digits>-<digits>"
// with a base of at least one byte; *pid is the process that made it.
bool IsTemporaryName(std::string_view name, pid_t* pid = nullptr);

// Puts path into the list of this process's temporaries; call it before the
// file is made. The first call sets up the removal on SIGTERM and SIGINT
// (for each signal whose handling is still the default).
void KeepTemporary(const std::string& path);

// Puts path into the list and creates it (open(2) with flags and mode) at
// once, under the list's lock: once SIGTERM or SIGINT has emptied the list,
// no thread makes a temporary any more (the call waits for the end). The
// file descriptor, or -1 with errno (path is then out of the list again).
int OpenTemporary(const std::string& path, int flags, mode_t mode);

// A new temporary beside target (TemporaryNameBeside, the next name while
// one is taken), made exclusively through OpenTemporary with flags and mode
// (O_CREAT | O_EXCL are added): its descriptor with its name in *made, or -1
// with errno (nothing made, nothing in the list).
int CreateTemporaryBeside(const std::string& target, int flags, mode_t mode, std::string* made);

// Takes path out of the list: it took its name or is removed.
void ForgetTemporary(const std::string& path);

// Removes in the folder of target the temporaries (see IsTemporaryName)
// that are regular files of this user made by a process that no longer
// runs. A temporary of a running process (a process of that id) stays.
void RemoveLeftTemporariesBeside(const std::string& target);
