/*
 * Finds out which rights the current user holds on a file, through two system functions bound when
 * the object is made. The constructor throws unless both are found, so the forwarding methods call
 * them unchecked. GetCurrentUserFileRights fetches the file's access list and has the rights
 * computed from it; RightsAllowWriting reduces such a mask to yes or no.
 */
#include "designer/model/services/TNTSecurity.h"

#include "platform/framework/TXOwl.h"

namespace {

constexpr const char* SecurityLibrary = "advapi32.dll";

} // namespace

TNTSecurity::TNTSecurity()
{
    const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    Module = LoadLibrary(SecurityLibrary);
    SetErrorMode(oldMode);
    if (!Module)
        throw TXInvalidModule(SecurityLibrary);
    NamedSecurityInfo = ProcAs<TGetNamedSecurityInfo>(::GetProcAddress(Module, "GetNamedSecurityInfoA"));
    EffectiveRights = ProcAs<TGetEffectiveRightsFromAcl>(::GetProcAddress(Module, "GetEffectiveRightsFromAclA"));
    if (!NamedSecurityInfo || !EffectiveRights) {
        // No destructor runs after a throw from here, so the library is freed first.
        FreeLibrary(Module);
        Module = nullptr;
        throw TXInvalidModule(SecurityLibrary);
    }
}

TNTSecurity::~TNTSecurity()
{
    if (Module)
        FreeLibrary(Module);
}

DWORD TNTSecurity::GetNamedSecurityInfo(const char* objectName, SE_OBJECT_TYPE objectType,
                                        SECURITY_INFORMATION info, PSID* owner, PSID* group, PACL* dacl,
                                        PACL* sacl, PSECURITY_DESCRIPTOR* securityDescriptor)
{
    return NamedSecurityInfo(objectName, objectType, info, owner, group, dacl, sacl, securityDescriptor);
}

DWORD TNTSecurity::GetEffectiveRightsFromAcl(PACL acl, TRUSTEE* trustee, ACCESS_MASK* accessRights)
{
    return EffectiveRights(acl, trustee, accessRights);
}

DWORD TNTSecurity::GetCurrentUserFileRights(const char* path, ACCESS_MASK& rights)
{
    // Cleared first, so that a failed first query leaves a mask for which RightsAllowWriting is
    // false.
    rights = 0;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetNamedSecurityInfo(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                        nullptr, &descriptor);
    if (result != DWORD(ERROR_SUCCESS)) {
        LocalFree(descriptor);
        return result;
    }
    char currentUser[] = "CURRENT_USER";
    TRUSTEE trustee;
    trustee.TrusteeForm = TRUSTEE_IS_NAME;
    trustee.TrusteeType = TRUSTEE_IS_USER;
    trustee.ptstrName = currentUser;
    result = GetEffectiveRightsFromAcl(dacl, &trustee, &rights);
    // The access list lies inside the descriptor's memory, so the descriptor must outlive the
    // rights query above.
    LocalFree(descriptor);
    return result;
}

bool RightsAllowWriting(ACCESS_MASK rights)
{
    // One matching bit is enough: 0x120089, plain file reading, gives false, while 0x2
    // (FILE_WRITE_DATA) gives true.
    return (rights & (FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL)) != 0;
}
