// Access rights of named system objects, queried through the system's
// security library ("advapi32.dll"), bound at run time by name so that the
// designer starts where that library is missing.
//
// The document opening path uses it on files, to learn whether the current
// user may write a file before it is opened; the printer check at start-up
// uses it on printers.
#pragma once

#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/Modules.h"

class TNTSecurity {
public:
    // Loads "advapi32.dll" (system error dialogs suppressed) and binds
    // "GetNamedSecurityInfoA" and "GetEffectiveRightsFromAclA". Raises
    // TXInvalidModule when the library cannot be loaded or lacks an entry.
    TNTSecurity();
    // Frees the library.
    ~TNTSecurity();
    TNTSecurity(const TNTSecurity&) = delete;
    TNTSecurity& operator=(const TNTSecurity&) = delete;

    // The system functions of these names; the arguments pass unchanged and
    // the system's error code is answered.
    DWORD GetNamedSecurityInfo(const char* objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info,
                               PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                               PSECURITY_DESCRIPTOR* securityDescriptor);
    DWORD GetEffectiveRightsFromAcl(PACL acl, TRUSTEE* trustee, ACCESS_MASK* accessRights);

    // The rights of the current user on a file: ERROR_SUCCESS and the access
    // mask, or the error of the query. The security descriptor is freed.
    DWORD GetCurrentUserFileRights(const char* path, ACCESS_MASK& rights);

private:
    using TGetNamedSecurityInfo = DWORD (*)(const char*, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*,
                                            PACL*, PSECURITY_DESCRIPTOR*);
    using TGetEffectiveRightsFromAcl = DWORD (*)(PACL, TRUSTEE*, ACCESS_MASK*);

    HMODULE Module = nullptr;
    TGetNamedSecurityInfo NamedSecurityInfo = nullptr;
    TGetEffectiveRightsFromAcl EffectiveRights = nullptr;
};

// Whether an access mask lets its holder change a file's contents: one of
// the write rights (FILE_WRITE_DATA, FILE_APPEND_DATA) or a generic right
// that includes writing (GENERIC_WRITE, GENERIC_ALL). Reading, the standard
// rights every reader or owner holds (READ_CONTROL, WRITE_DAC, WRITE_OWNER,
// DELETE) and the other specific rights do not count.
bool RightsAllowWriting(ACCESS_MASK rights);
