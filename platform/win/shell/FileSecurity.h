// File attributes and access rights the Windows way, answered from the file
// modes and the access checks of this system.
//
// Attributes (GetFileAttributes):
//   FILE_ATTRIBUTE_DIRECTORY  a folder
//   FILE_ATTRIBUTE_READONLY   a file (not a folder) without any write
//                             permission bit (owner, group and others all
//                             lack w); folders never carry it, as Windows
//                             does not honour it on folders
//   FILE_ATTRIBUTE_HIDDEN     a name that starts with '.'
//   FILE_ATTRIBUTE_NORMAL     alone, when none of the above applies
// SetFileAttributes turns FILE_ATTRIBUTE_READONLY into the write bits: set,
// it clears every write bit; cleared, a file without write bits gets them
// back for the owner and for each class that may read it, as far as the
// process's umask allows. Other attributes are accepted and ignored.
//
// Rights (GetNamedSecurityInfo + GetEffectiveRightsFromAcl). The security
// descriptor of a file records what the file's mode, owner and the access
// checks say at the time of the query; its "DACL" answers the effective
// rights of a trustee as a Windows access mask:
//   may read      FILE_GENERIC_READ      READ_DATA | READ_EA |
//                                        READ_ATTRIBUTES | READ_CONTROL |
//                                        SYNCHRONIZE            (0x120089)
//   may write     FILE_GENERIC_WRITE     WRITE_DATA | APPEND_DATA |
//                                        WRITE_EA | WRITE_ATTRIBUTES |
//                                        READ_CONTROL | SYNCHRONIZE (0x120116)
//                 and FILE_DELETE_CHILD on a folder
//   may execute   FILE_GENERIC_EXECUTE   EXECUTE | READ_ATTRIBUTES |
//                 (search, for a folder)  READ_CONTROL | SYNCHRONIZE (0x1200A0)
//   owner or      READ_CONTROL | WRITE_DAC | WRITE_OWNER |
//   superuser     READ_ATTRIBUTES | WRITE_ATTRIBUTES | SYNCHRONIZE
//                 (the owner may change the mode and group)
//   may delete    DELETE: the parent folder is writable and searchable, and
//                 not sticky or the trustee owns the file or the folder
// "May read/write/execute" is the system's access check (effective ids) for
// the current user, and the permission class (owner, group, others) for any
// other user. Writing a file (not a folder) further needs one of its write
// bits: the superuser, whom the access check lets write anything, is not
// given the write rights of a file that carries the read-only attribute.
// Generic rights (GENERIC_READ, GENERIC_WRITE, GENERIC_ALL) are never part
// of an effective mask; they are mapped to the specific rights above.
// Note that STANDARD_RIGHTS_WRITE is the same bit as READ_CONTROL, which
// every reader holds.
//
// Printers (SE_PRINTER) answer PRINTER_ALL_ACCESS for every trustee. Other
// object kinds are not supported (ERROR_NOT_SUPPORTED).
//
// Trustees: by name, "CURRENT_USER" (any case) or the login name of a user
// of this system; by SID, the owner or group SID of a descriptor from
// GetNamedSecurityInfo. An unknown name answers ERROR_NONE_MAPPED.
#pragma once

#include "platform/win/shell/ErrorCodes.h"
#include "platform/win/types/WinTypes.h"

#include <cstddef>

// ---------------------------------------------------------------- attributes
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a file or folder, or INVALID_FILE_ATTRIBUTES (last error
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED).
DWORD GetFileAttributes(const char* path);
BOOL SetFileAttributes(const char* path, DWORD attributes);

// ---------------------------------------------------------------- access masks
using ACCESS_MASK = DWORD;

constexpr ACCESS_MASK FILE_READ_DATA = 0x0001;      // FILE_LIST_DIRECTORY for a folder
constexpr ACCESS_MASK FILE_WRITE_DATA = 0x0002;     // FILE_ADD_FILE
constexpr ACCESS_MASK FILE_APPEND_DATA = 0x0004;    // FILE_ADD_SUBDIRECTORY
constexpr ACCESS_MASK FILE_READ_EA = 0x0008;
constexpr ACCESS_MASK FILE_WRITE_EA = 0x0010;
constexpr ACCESS_MASK FILE_EXECUTE = 0x0020;        // FILE_TRAVERSE
constexpr ACCESS_MASK FILE_DELETE_CHILD = 0x0040;
constexpr ACCESS_MASK FILE_READ_ATTRIBUTES = 0x0080;
constexpr ACCESS_MASK FILE_WRITE_ATTRIBUTES = 0x0100;

constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr ACCESS_MASK SPECIFIC_RIGHTS_ALL = 0x0000FFFF;

constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK GENERIC_READ = 0x80000000;

constexpr ACCESS_MASK FILE_GENERIC_READ =
    STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE;
constexpr ACCESS_MASK FILE_GENERIC_WRITE = STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES |
                                           FILE_WRITE_EA | FILE_APPEND_DATA | SYNCHRONIZE;
constexpr ACCESS_MASK FILE_GENERIC_EXECUTE =
    STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE;
constexpr ACCESS_MASK FILE_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF;
static_assert(FILE_GENERIC_READ == 0x120089 && FILE_GENERIC_WRITE == 0x120116 && FILE_GENERIC_EXECUTE == 0x1200A0);

constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x0004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x0008;
constexpr ACCESS_MASK PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;

// ---------------------------------------------------------------- security queries
enum SE_OBJECT_TYPE {
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT = 1,
    SE_SERVICE = 2,
    SE_PRINTER = 3,
    SE_REGISTRY_KEY = 4,
    SE_LMSHARE = 5,
    SE_KERNEL_OBJECT = 6,
    SE_WINDOW_OBJECT = 7,
};

using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 0x8;

// Opaque parts of a security descriptor; they live inside the descriptor
// and are freed with it (LocalFree).
struct ACL;
using PACL = ACL*;
using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using HLOCAL = void*;

enum TRUSTEE_FORM {
    TRUSTEE_IS_SID = 0,
    TRUSTEE_IS_NAME = 1,
    TRUSTEE_BAD_FORM = 2,
    TRUSTEE_IS_OBJECTS_AND_SID = 3,
    TRUSTEE_IS_OBJECTS_AND_NAME = 4,
};
enum TRUSTEE_TYPE {
    TRUSTEE_IS_UNKNOWN = 0,
    TRUSTEE_IS_USER = 1,
    TRUSTEE_IS_GROUP = 2,
    TRUSTEE_IS_DOMAIN = 3,
    TRUSTEE_IS_ALIAS = 4,
    TRUSTEE_IS_WELL_KNOWN_GROUP = 5,
};
enum MULTIPLE_TRUSTEE_OPERATION {
    NO_MULTIPLE_TRUSTEE = 0,
    TRUSTEE_IS_IMPERSONATE = 1,
};
struct TRUSTEE {
    TRUSTEE* pMultipleTrustee = nullptr;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    TRUSTEE_FORM TrusteeForm = TRUSTEE_IS_NAME;
    TRUSTEE_TYPE TrusteeType = TRUSTEE_IS_USER;
    char* ptstrName = nullptr; // a name, or a PSID when TrusteeForm is TRUSTEE_IS_SID
};

// Reads the security information of a named object: a file or folder
// (SE_FILE_OBJECT, a path written the Windows way) or a printer (SE_PRINTER,
// its name). Answers ERROR_SUCCESS and a new descriptor in *securityDescriptor
// (required) with the asked parts pointing into it, or an error code:
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND / ERROR_ACCESS_DENIED for a
// file that cannot be examined, ERROR_PRIVILEGE_NOT_HELD for the SACL
// (auditing is not available), ERROR_NOT_SUPPORTED for other object kinds,
// ERROR_INVALID_PARAMETER for a missing name or descriptor pointer.
DWORD GetNamedSecurityInfoA(const char* objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info,
                            PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                            PSECURITY_DESCRIPTOR* securityDescriptor);

// The effective rights of a trustee under a DACL that GetNamedSecurityInfo
// answered (see the mapping above). ERROR_SUCCESS, or ERROR_INVALID_PARAMETER
// (no ACL, trustee or mask; a multiple trustee), ERROR_NONE_MAPPED (unknown
// trustee).
DWORD GetEffectiveRightsFromAclA(PACL acl, TRUSTEE* trustee, ACCESS_MASK* accessRights);

inline DWORD GetNamedSecurityInfo(const char* objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info,
                                  PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                  PSECURITY_DESCRIPTOR* securityDescriptor)
{
    return GetNamedSecurityInfoA(objectName, objectType, info, owner, group, dacl, sacl, securityDescriptor);
}
inline DWORD GetEffectiveRightsFromAcl(PACL acl, TRUSTEE* trustee, ACCESS_MASK* accessRights)
{
    return GetEffectiveRightsFromAclA(acl, trustee, accessRights);
}

// Frees a block the security queries allocated (a security descriptor);
// answers null on success, like its namesake. Null is accepted.
HLOCAL LocalFree(HLOCAL block);
