/*
 * Translates POSIX modes, owners and access checks into Windows file attributes and access masks.
 * The attribute calls stat the path on each use, while the rights queries work in two steps. First
 * a heap descriptor is filled with a snapshot of the file and its parent folder and entered in
 * g_descriptors; then the effective rights of a trustee are worked out from that snapshot, so a
 * later chmod does not change the answer. The DACL and SID pointers handed out are addresses
 * inside the descriptor and are recognised by searching the set under g_lock. They stay valid
 * until LocalFree removes and deletes the descriptor.
 */
#include "platform/win/shell/FileSecurity.h"
#include "platform/util/TextUtil.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/system/SystemInfo.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// A user or group of a descriptor (what its owner and group SIDs point to).
struct TSid {
    // Tells whether id is a gid or a uid, and so whether GroupRights or the user rules answer for
    // this SID.
    bool group = false;
    uint32_t id = 0;
};

// The part of a file's state that decides rights: its own mode and owner and
// those of the folder that holds it.
struct TFileFacts {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool isDir = false;
    // False for "/" and when the parent could not be examined; no DELETE right is then given to
    // anyone.
    bool parentKnown = false;
    mode_t parentMode = 0;
    uid_t parentUid = 0;
    gid_t parentGid = 0;
};

} // namespace

// The "DACL" of a descriptor: the object it describes and the rights of the
// current user as they stood when the descriptor was read.
struct ACL {
    SE_OBJECT_TYPE type = SE_UNKNOWN_OBJECT_TYPE;
    TFileFacts facts;
    // Worked out once, at query time, by real access checks. Other trustees are judged later from
    // facts alone.
    ACCESS_MASK currentUser = 0;
};

namespace {

struct TSecurityDescriptor {
    // Callers hold the addresses of these three members, so a descriptor must never be copied or
    // moved once it has been handed out.
    TSid owner;
    TSid group;
    ACL dacl;
};

// Guards g_descriptors and the lifetime of what it points to. IsLive and OwnerOf do not lock, so
// their callers must already hold it.
std::mutex g_lock;
std::set<TSecurityDescriptor*> g_descriptors;

bool IsLive(const TSecurityDescriptor* d)
{
    // Only the address is compared, so a pointer that was already freed can be tested without
    // reading through it.
    return g_descriptors.count(const_cast<TSecurityDescriptor*>(d)) != 0;
}

// The descriptor a DACL or SID pointer belongs to, or null.
template <typename Member>
TSecurityDescriptor* OwnerOf(const void* part, Member member)
{
    for (TSecurityDescriptor* d : g_descriptors)
        if (static_cast<const void*>(&(d->*member)) == part)
            return d;
    return nullptr;
}

std::string ParentOf(const std::string& path)
{
    // Expects a path without trailing slashes: "/a/b" gives "/a", "/a" gives "/", and a bare "a"
    // gives ".". With "/a/b/" the answer would be the folder itself.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The Windows error for a failed stat of path.
LONG StatError(int err, const std::string& path)
{
    switch (err) {
    // ENOENT does not say which component is missing, so the parent is examined: a missing
    // "/tmp/x" is a missing file, while "/none/x" without "/none" is a missing path.
    case ENOENT: {
        struct stat st {};
        return ::stat(ParentOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_FILE_NOT_FOUND;
    }
}

mode_t CurrentUmask()
{
    // Read from /proc because umask() can only report the mask by replacing it, which would
    // briefly affect files created by other threads. The value is octal; without such a line the
    // usual 022 is assumed.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8) & 0777);
    return 022;
}

// The access mask for the rights decided.
ACCESS_MASK MaskFor(bool isDir, bool read, bool write, bool execute, bool owner, bool remove)
{
    ACCESS_MASK m = 0;
    if (read)
        m |= FILE_GENERIC_READ;
    if (write)
        m |= FILE_GENERIC_WRITE | (isDir ? FILE_DELETE_CHILD : 0);
    if (execute)
        m |= FILE_GENERIC_EXECUTE;
    if (owner)
        m |= READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    if (remove)
        m |= DELETE | SYNCHRONIZE;
    return m;
}

bool HasAccess(const std::string& path, int mode)
{
    // AT_EACCESS checks with the effective ids, matching the geteuid() comparisons here; a plain
    // access() would use the real ids.
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Rights of the running process, from the system's access checks.
ACCESS_MASK CurrentUserRights(const std::string& path, const TFileFacts& f)
{
    uid_t me = geteuid();
    bool read = HasAccess(path, R_OK);
    bool write = HasAccess(path, W_OK) && (f.isDir || (f.mode & 0222) != 0);
    bool execute = HasAccess(path, X_OK);
    bool owner = me == 0 || me == f.uid;
    bool remove = false;
    // Deleting an entry changes its folder, so the parent's rights count and not the file's. In a
    // sticky folder such as one with mode 1777, being able to write there is not enough.
    if (f.parentKnown && HasAccess(ParentOf(path), W_OK | X_OK))
        remove = !(f.parentMode & S_ISVTX) || me == 0 || me == f.uid || me == f.parentUid;
    return MaskFor(f.isDir, read, write, execute, owner, remove);
}

// The permission bits (rwx) of a mode that apply to a user with the groups given.
int ClassBits(mode_t mode, uid_t fileUid, gid_t fileGid, uid_t uid, const std::vector<gid_t>& groups)
{
    // The first matching class decides, even if a later one grants more: with mode 0077 the owner
    // gets 0, not 7. With 0640 the owner gets 6, a group member 4 and others 0.
    if (uid == fileUid)
        return (mode >> 6) & 7;
    if (std::find(groups.begin(), groups.end(), fileGid) != groups.end())
        return (mode >> 3) & 7;
    return mode & 7;
}

// Rights of another user, from the permission classes.
ACCESS_MASK UserRights(const TFileFacts& f, uid_t uid, gid_t primaryGroup)
{
    // The superuser bypasses the permission classes, but a file still needs some execute bit to be
    // run: mode 0644 gives read and write without execute.
    if (uid == 0) {
        bool execute = f.isDir || (f.mode & 0111) != 0;
        bool write = f.isDir || (f.mode & 0222) != 0;
        return MaskFor(f.isDir, true, write, execute, true, f.parentKnown);
    }
    // Used as it stands when the uid has no passwd entry; otherwise the full group list replaces
    // it.
    std::vector<gid_t> groups{primaryGroup};
    if (passwd* pw = getpwuid(uid)) {
        int count = 64;
        std::vector<gid_t> list(static_cast<size_t>(count));
        // A negative result means that 64 entries were too few; count then holds the number
        // needed, and the second call uses a list of that size.
        if (getgrouplist(pw->pw_name, primaryGroup, list.data(), &count) < 0 && count > 0) {
            list.resize(size_t(count));
            getgrouplist(pw->pw_name, primaryGroup, list.data(), &count);
        }
        // Cuts off the unused entries. They are zero and would otherwise make the user look like a
        // member of group 0.
        list.resize(size_t(std::max(count, 0)));
        groups = list;
    }
    int bits = ClassBits(f.mode, f.uid, f.gid, uid, groups);
    bool remove = false;
    if (f.parentKnown) {
        int parentBits = ClassBits(f.parentMode, f.parentUid, f.parentGid, uid, groups);
        // Needs both write (2) and search (1) on the folder: parent bits 7 or 3 pass, 6 does not.
        remove = (parentBits & 3) == 3 && (!(f.parentMode & S_ISVTX) || uid == f.uid || uid == f.parentUid);
    }
    return MaskFor(f.isDir, bits & 4, bits & 2, bits & 1, uid == f.uid, remove);
}

// Rights of the members of a group, from the group's permission class.
ACCESS_MASK GroupRights(const TFileFacts& f, gid_t gid)
{
    // A group never gets the owner class, so the bits come from the group class if it is the
    // file's group and from others if not.
    int bits = gid == f.gid ? (f.mode >> 3) & 7 : f.mode & 7;
    bool remove = false;
    if (f.parentKnown) {
        int parentBits = gid == f.parentGid ? (f.parentMode >> 3) & 7 : f.parentMode & 7;
        // Sticky folders tie deletion to the owning user, which a group cannot be, so DELETE is
        // refused there.
        remove = (parentBits & 3) == 3 && !(f.parentMode & S_ISVTX);
    }
    return MaskFor(f.isDir, bits & 4, bits & 2, bits & 1, false, remove);
}

} // namespace

DWORD GetFileAttributes(const char* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Trailing slashes must go before the last component is taken below; "/home/.cfg/" would
    // otherwise yield an empty name and not count as hidden.
    std::string native = textutil::StripTrailingSlashes(ToNativePath(path));
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        SetLastError(DWORD(StatError(errno, native)));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if ((st.st_mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    size_t slash = native.rfind('/');
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands only for an empty set and is never combined: a read-only ".x" gives 0x3, a
    // plain writable "x" gives 0x80.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributes(const char* path, DWORD attributes)
{
    if (!path || !*path || attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string native = textutil::StripTrailingSlashes(ToNativePath(path));
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        SetLastError(DWORD(StatError(errno, native)));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return TRUE; // the read-only attribute has no meaning for a folder
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = mode;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        wanted = mode & ~mode_t(0222);
    } else if ((mode & 0222) == 0) {
        // Give write back to the owner, and to each class that may read,
        // as far as the umask lets new files be written by it.
        mode_t readers = (mode & 0444) >> 1;
        // For mode 0444, readers is 0222; a umask of 022 leaves 0200 of it, giving 0644, while 002
        // gives 0664. The owner's 0200 is added whatever the umask says.
        wanted = mode | 0200 | (readers & 0222 & ~CurrentUmask());
    }
    // With nothing to change chmod is skipped, so a caller who does not own the file still
    // succeeds.
    if (wanted != mode && ::chmod(native.c_str(), wanted) != 0) {
        SetLastError(errno == EPERM || errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED
                                                                         : DWORD(StatError(errno, native)));
        return FALSE;
    }
    return TRUE;
}

DWORD GetNamedSecurityInfoA(const char* objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info,
                            PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                            PSECURITY_DESCRIPTOR* securityDescriptor)
{
    if (!objectName || !*objectName || !securityDescriptor)
        return ERROR_INVALID_PARAMETER;
    *securityDescriptor = nullptr;
    if (objectType != SE_FILE_OBJECT && objectType != SE_PRINTER)
        return ERROR_NOT_SUPPORTED;
    if (info & SACL_SECURITY_INFORMATION)
        return ERROR_PRIVILEGE_NOT_HELD;

    // Held by the unique_ptr until it is registered, so the early return on a failed stat frees
    // it.
    auto d = std::make_unique<TSecurityDescriptor>();
    d->dacl.type = objectType;
    d->owner.group = false;
    d->group.group = true;
    if (objectType == SE_FILE_OBJECT) {
        std::string native = textutil::StripTrailingSlashes(ToNativePath(objectName));
        struct stat st {};
        if (::stat(native.c_str(), &st) != 0)
            return DWORD(StatError(errno, native));
        TFileFacts& f = d->dacl.facts;
        f.mode = st.st_mode;
        f.uid = st.st_uid;
        f.gid = st.st_gid;
        f.isDir = S_ISDIR(st.st_mode);
        struct stat parent {};
        if (native != "/" && ::stat(ParentOf(native).c_str(), &parent) == 0) {
            f.parentKnown = true;
            f.parentMode = parent.st_mode;
            f.parentUid = parent.st_uid;
            f.parentGid = parent.st_gid;
        }
        d->dacl.currentUser = CurrentUserRights(native, f);
        d->owner.id = st.st_uid;
        d->group.id = st.st_gid;
    } else {
        // The facts stay at their defaults for a printer, so the type must be tested before any
        // rights are derived from them.
        d->dacl.currentUser = PRINTER_ALL_ACCESS;
    }

    // Locked only now, so that slow file system calls do not hold up other threads.
    std::lock_guard<std::mutex> guard(g_lock);
    TSecurityDescriptor* raw = d.release();
    g_descriptors.insert(raw);
    if (owner)
        *owner = (info & OWNER_SECURITY_INFORMATION) ? &raw->owner : nullptr;
    if (group)
        *group = (info & GROUP_SECURITY_INFORMATION) ? &raw->group : nullptr;
    if (dacl)
        *dacl = (info & DACL_SECURITY_INFORMATION) ? &raw->dacl : nullptr;
    if (sacl)
        *sacl = nullptr;
    *securityDescriptor = raw;
    return ERROR_SUCCESS;
}

DWORD GetEffectiveRightsFromAclA(PACL acl, TRUSTEE* trustee, ACCESS_MASK* accessRights)
{
    if (!acl || !trustee || !accessRights || trustee->pMultipleTrustee ||
        trustee->MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE || !trustee->ptstrName)
        return ERROR_INVALID_PARAMETER;

    // Held to the end, so another thread's LocalFree cannot delete the descriptor while its facts
    // are being read.
    std::lock_guard<std::mutex> guard(g_lock);
    TSecurityDescriptor* d = OwnerOf(acl, &TSecurityDescriptor::dacl);
    if (!d)
        return ERROR_INVALID_PARAMETER;
    const ACL& a = d->dacl;

    if (trustee->TrusteeForm == TRUSTEE_IS_SID) {
        const TSid* sid = nullptr;
        // The SID may belong to a different live descriptor than the ACL. One whose descriptor was
        // freed is no longer found and is rejected without being read.
        for (TSecurityDescriptor* s : g_descriptors) {
            if (static_cast<void*>(trustee->ptstrName) == &s->owner)
                sid = &s->owner;
            else if (static_cast<void*>(trustee->ptstrName) == &s->group)
                sid = &s->group;
        }
        if (!sid)
            return ERROR_INVALID_PARAMETER;
        if (a.type == SE_PRINTER)
            *accessRights = PRINTER_ALL_ACCESS;
        else if (sid->group)
            *accessRights = GroupRights(a.facts, gid_t(sid->id));
        else if (uid_t(sid->id) == geteuid())
            *accessRights = a.currentUser;
        else {
            // Without a passwd entry gid_t(-1) stands in as a group that matches no real file,
            // leaving the owner and others classes.
            passwd* pw = getpwuid(uid_t(sid->id));
            *accessRights = UserRights(a.facts, uid_t(sid->id), pw ? pw->pw_gid : gid_t(-1));
        }
        return ERROR_SUCCESS;
    }
    if (trustee->TrusteeForm != TRUSTEE_IS_NAME)
        return ERROR_INVALID_PARAMETER;

    const char* name = trustee->ptstrName;
    if (!name)
        return ERROR_INVALID_PARAMETER;
    // Tested before the user database, so this word means the running process even if a login has
    // the same name.
    if (textutil::AsciiIEquals(name, "CURRENT_USER")) {
        *accessRights = a.currentUser;
        return ERROR_SUCCESS;
    }
    passwd* pw = getpwnam(name);
    if (!pw)
        return ERROR_NONE_MAPPED;
    // Comes after the name lookup, so an unknown name fails for a printer too.
    if (a.type == SE_PRINTER)
        *accessRights = PRINTER_ALL_ACCESS;
    else if (pw->pw_uid == geteuid())
        *accessRights = a.currentUser;
    else
        *accessRights = UserRights(a.facts, pw->pw_uid, pw->pw_gid);
    return ERROR_SUCCESS;
}

HLOCAL LocalFree(HLOCAL block)
{
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto* d = static_cast<TSecurityDescriptor*>(block);
    // Also catches a second free of the same block: the pointer comes back unchanged, which
    // signals failure, and nothing is deleted.
    if (!IsLive(d)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    g_descriptors.erase(d);
    delete d;
    return nullptr;
}
