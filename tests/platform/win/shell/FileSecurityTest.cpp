/*
 * Checks the Windows calls for file attributes and access rights against files and folders whose
 * POSIX modes the tests set themselves. MakeFile prepares an entry in the test home, the call
 * under test is made, and the answer is compared with Windows constants or, through ModeOf, with
 * the mode left on disk. For rights the order is fixed: GetNamedSecurityInfo yields a descriptor
 * and its DACL, GetEffectiveRightsFromAcl reads that DACL for a trustee, and LocalFree ends the
 * life of both. Modes, umask and user identity belong to the system or the whole process, so tests
 * that change the umask or the user restore it or work in a child process.
 */
#include "platform/win/shell/FileSecurity.h"

#include "platform/win/system/SystemInfo.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace file_security_test {

namespace {

// The mode is set by chmod after writing, because chmod, unlike file creation, is not cut down by
// the umask: 0666 stays 0666 even under umask 022.
std::string MakeFile(const std::string& relative, mode_t mode)
{
    std::string path = testsupport::HomePath(relative);
    testsupport::WriteFile(path, "label");
    chmod(path.c_str(), mode);
    return path;
}

// The mask 07777 drops the file type bits of st_mode, so the result compares directly with a
// literal such as 0644.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The path written the Windows way: drive, backslashes.
std::string WindowsForm(std::string path)
{
    // The parameter is a copy, so it can be edited in place: "/home/a.lbl" becomes
    // "C:\home\a.lbl".
    std::replace(path.begin(), path.end(), '/', '\\');
    return "C:" + path;
}

// ---------------------------------------------------------------- attributes

struct AttributeCase {
    // Relative to the test home and also the entry's own name, so a leading dot here is what makes
    // the hidden case.
    const char* name;
    mode_t mode;
    bool folder;
    DWORD attributes;
};

class FileAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(FileAttributes, FollowTheWriteBitsAndTheKindOfEntry)
{
    const AttributeCase& c = GetParam();
    std::string path = testsupport::HomePath(c.name);
    if (c.folder)
        mkdir(path.c_str(), c.mode);
    else
        MakeFile(c.name, c.mode);
    // Needed for folders, since the mode given to mkdir is filtered by the umask; for files it
    // repeats what MakeFile did.
    chmod(path.c_str(), c.mode);
    EXPECT_EQ(GetFileAttributes(WindowsForm(path).c_str()), c.attributes);
}

// One write bit in any class is enough for a file to count as writable: 0464 lets the group alone
// write and is still NORMAL, while 0444 and 0000 are READONLY. NORMAL stands alone, whereas
// READONLY and HIDDEN combine. Folders answer DIRECTORY even at 0555, without the read-only flag.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileAttributes,
    ::testing::Values(AttributeCase{"a.lbl", 0644, false, FILE_ATTRIBUTE_NORMAL},
                      AttributeCase{"owner-only.lbl", 0600, false, FILE_ATTRIBUTE_NORMAL},
                      AttributeCase{"group-writes.lbl", 0464, false, FILE_ATTRIBUTE_NORMAL},
                      AttributeCase{"locked.lbl", 0444, false, FILE_ATTRIBUTE_READONLY},
                      AttributeCase{"no-rights.lbl", 0000, false, FILE_ATTRIBUTE_READONLY},
                      AttributeCase{".hidden.lbl", 0444, false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
                      AttributeCase{"folder", 0755, true, FILE_ATTRIBUTE_DIRECTORY},
                      AttributeCase{"locked folder", 0555, true, FILE_ATTRIBUTE_DIRECTORY}));

// The return value is the same for each failure, so the last error tells them apart: a missing
// name in an existing folder gives FILE_NOT_FOUND, a missing folder on the way gives
// PATH_NOT_FOUND. It is read right after the call it belongs to. For an empty or null name the
// failure itself is checked, not the code.
TEST(FileAttributes, MissingEntriesTellAFileFromAFolder)
{
    EXPECT_EQ(GetFileAttributes((testsupport::Home() + "/missing.lbl").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes((testsupport::Home() + "/no/such/a.lbl").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(""), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(nullptr), INVALID_FILE_ATTRIBUTES);
}

TEST(FileAttributes, ReadOnlyClearsTheWriteBitsAndClearingGivesThemBack)
{
    // Which write bits come back depends on the umask, so it is pinned for the numbers below: with
    // 022 group and others get no write.
    mode_t oldMask = umask(022);
    std::string shared = MakeFile("shared.lbl", 0664);
    std::string own = MakeFile("own.lbl", 0400);

    EXPECT_TRUE(SetFileAttributes(shared.c_str(), FILE_ATTRIBUTE_READONLY));
    // The old write bits are not remembered. 0664 becomes 0444 here, and clearing the attribute
    // then offers write to the three classes that can read (0222), of which umask 022 leaves 0200,
    // so the file ends at 0644 and not at 0664.
    EXPECT_EQ(ModeOf(shared), mode_t(0444));
    EXPECT_EQ(GetFileAttributes(shared.c_str()), FILE_ATTRIBUTE_READONLY);
    // Write comes back for the owner and, as the umask allows, for readers.
    EXPECT_TRUE(SetFileAttributes(shared.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ModeOf(shared), mode_t(0644));
    EXPECT_TRUE(SetFileAttributes(own.c_str(), 0));
    // In 0400 the owner alone can read, so the owner alone gains write; group and others stay
    // without rights.
    EXPECT_EQ(ModeOf(own), mode_t(0600));
    // A writable file keeps its mode when nothing changes.
    EXPECT_TRUE(SetFileAttributes(shared.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ModeOf(shared), mode_t(0644));
    // Folders do not take the read-only attribute.
    std::string folder = testsupport::HomePath("folder/x");
    // Cuts off the two characters "/x", leaving the path of the folder itself.
    folder.resize(folder.size() - 2);
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(SetFileAttributes(folder.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ModeOf(folder), mode_t(0755));

    EXPECT_FALSE(SetFileAttributes((testsupport::Home() + "/missing.lbl").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The umask holds for the whole process, so later tests would inherit 022. The checks above
    // are EXPECTs, which do not leave the function on failure, so this line is still reached.
    umask(oldMask);
}

// ---------------------------------------------------------------- rights

// The current user's effective rights on a named object, as the callers ask
// for them: DACL only, trustee "CURRENT_USER" by name.
DWORD QueryRights(const std::string& name, SE_OBJECT_TYPE type, ACCESS_MASK* mask)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The DACL belongs to the descriptor returned in sd, so it may be used only until sd is freed.
    // On failure the function returns before mask is written, and there is no descriptor to free.
    DWORD r = GetNamedSecurityInfo(name.c_str(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                   &sd);
    if (r != ERROR_SUCCESS)
        return r;
    TRUSTEE trustee;
    trustee.TrusteeForm = TRUSTEE_IS_NAME;
    trustee.TrusteeType = TRUSTEE_IS_USER;
    trustee.ptstrName = const_cast<char*>("CURRENT_USER");
    r = GetEffectiveRightsFromAcl(dacl, &trustee, mask);
    // LocalFree answers null on success, so this also checks that sd was a descriptor it knows.
    EXPECT_EQ(LocalFree(sd), nullptr);
    return r;
}

// FILE_WRITE_ATTRIBUTES is left out on purpose of the comparison: an owner holds it even on a file
// without write bits, so with it the "no write" cases could not expect zero.
constexpr ACCESS_MASK kWriteData = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA;

struct RightsCase {
    mode_t mode;
    bool read, write, execute;
};

class OwnFileRights : public ::testing::TestWithParam<RightsCase> {};

// The same answers for the owner and for the superuser: the superuser is not
// given the write rights of a file without write bits.
TEST_P(OwnFileRights, MapReadWriteAndExecuteToWindowsRights)
{
    const RightsCase& c = GetParam();
    std::string path = MakeFile("rights.lbl", c.mode);
    ACCESS_MASK m = 0;
    ASSERT_EQ(QueryRights(WindowsForm(path), SE_FILE_OBJECT, &m), DWORD(ERROR_SUCCESS));
    // The whole mask is compared, because FILE_GENERIC_READ is made of several bits and some of
    // them are also part of other rights; a nonzero overlap would not prove read access.
    EXPECT_EQ((m & FILE_GENERIC_READ) == FILE_GENERIC_READ, c.read) << std::hex << m;
    // This check asks for all the write bits and the next for any of them, so together they rule
    // out a partial grant. For 0444 both must be false, for 0644 both true.
    EXPECT_EQ((m & kWriteData) == kWriteData, c.write) << std::hex << m;
    EXPECT_EQ((m & kWriteData) != 0, c.write) << std::hex << m;
    EXPECT_EQ((m & FILE_EXECUTE) != 0, c.execute) << std::hex << m;
    // The owner may change the mode, and the file lies in a folder it may write.
    EXPECT_EQ(m & (WRITE_DAC | WRITE_OWNER | DELETE | FILE_WRITE_ATTRIBUTES),
              WRITE_DAC | WRITE_OWNER | DELETE | FILE_WRITE_ATTRIBUTES);
    // An effective mask holds specific rights; generic bits must have been translated before they
    // reach the caller.
    EXPECT_EQ(m & (GENERIC_ALL | GENERIC_WRITE | GENERIC_READ | GENERIC_EXECUTE), 0u);
}

// 0444 and 0555 are the telling rows for the superuser, whom the system itself would let write to
// such files.
INSTANTIATE_TEST_SUITE_P(Modes, OwnFileRights,
                         ::testing::Values(RightsCase{0644, true, true, false}, RightsCase{0444, true, false, false},
                                           RightsCase{0755, true, true, true}, RightsCase{0555, true, false, true}));

TEST(FileRights, AnotherUserHasTheRightsOfItsPermissionClass)
{
    passwd* nobody = getpwnam("nobody");
    // If "nobody" ran the test it would own the files and get owner rights, so the expectations
    // for others would not hold.
    if (!nobody || nobody->pw_uid == geteuid())
        GTEST_SKIP() << "no user 'nobody' distinct from the current user";
    std::string readable = MakeFile("readable.lbl", 0644);
    std::string shared = MakeFile("shared.lbl", 0666);
    std::string closed = MakeFile("closed.lbl", 0600);
    // Others may pass through the home folder but not write to it. Without the write bit they
    // cannot remove entries, which is why DELETE is absent from the masks below.
    chmod(testsupport::Home().c_str(), 0755);
    auto rightsOf = [&](const std::string& path) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        // EXPECT is used since the lambda returns a value, and ASSERT works only in functions
        // returning void.
        EXPECT_EQ(GetNamedSecurityInfo(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                       &dacl, nullptr, &sd),
                  DWORD(ERROR_SUCCESS));
        TRUSTEE trustee;
        trustee.ptstrName = const_cast<char*>("nobody");
        // Starts as a nonzero pattern, so the 0 expected for the 0600 file must have been written
        // by the call.
        ACCESS_MASK m = 0xDEADBEEF;
        EXPECT_EQ(GetEffectiveRightsFromAcl(dacl, &trustee, &m), DWORD(ERROR_SUCCESS));
        LocalFree(sd);
        return m;
    };
    // Others may read, and not delete in a folder they may not write.
    EXPECT_EQ(rightsOf(readable), FILE_GENERIC_READ);
    // The last digit of the mode decides: 6 in 0666 gives read and write, 4 in 0644 gives read, 0
    // in 0600 gives nothing.
    EXPECT_EQ(rightsOf(shared), FILE_GENERIC_READ | FILE_GENERIC_WRITE);
    EXPECT_EQ(rightsOf(closed), 0u);
}

TEST(FileRights, TheCurrentUserIsAskedThroughTheSystemsAccessCheck)
{
    // Run as another user, a file of someone else's answers only what its
    // "others" bits allow (only possible when the test runs as the superuser).
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to switch users";
    passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user 'nobody'";
    chmod(testsupport::Home().c_str(), 0755);
    std::string readable = MakeFile("readable.lbl", 0644);
    std::string shared = MakeFile("shared.lbl", 0666);
    // A superuser process that calls setuid cannot get its rights back, so the switch happens in a
    // child and the test process keeps its identity.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(10);
        ACCESS_MASK m = 0;
        // The child reports by exit code, as its own test results would not reach the parent: 10
        // is a failed switch, 11 the 0644 file, 12 the 0666 file. It leaves with _exit so that the
        // exit handlers and output buffers copied from the parent are not run or flushed a second
        // time.
        if (QueryRights(readable, SE_FILE_OBJECT, &m) != ERROR_SUCCESS || m != FILE_GENERIC_READ)
            _exit(11);
        if (QueryRights(shared, SE_FILE_OBJECT, &m) != ERROR_SUCCESS || m != (FILE_GENERIC_READ | FILE_GENERIC_WRITE))
            _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal is caught
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileRights, OwnerSidAndNamesOfTheCurrentUserAnswerAlike)
{
    std::string path = MakeFile("mine.lbl", 0640);
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfo(path.c_str(), SE_FILE_OBJECT,
                                   OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                   &owner, &group, &dacl, nullptr, &sd),
              DWORD(ERROR_SUCCESS));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(group, nullptr);
    TRUSTEE byName;
    // Written in lower case, unlike in QueryRights, to show that the special name is matched
    // without regard to case.
    byName.ptstrName = const_cast<char*>("current_user");
    ACCESS_MASK current = 0;
    ASSERT_EQ(GetEffectiveRightsFromAcl(dacl, &byName, &current), DWORD(ERROR_SUCCESS));
    TRUSTEE bySid;
    bySid.TrusteeForm = TRUSTEE_IS_SID;
    // With TRUSTEE_IS_SID the name field carries a SID pointer instead of text, hence the cast.
    bySid.ptstrName = static_cast<char*>(owner);
    ACCESS_MASK viaSid = 0;
    ASSERT_EQ(GetEffectiveRightsFromAcl(dacl, &bySid, &viaSid), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(viaSid, current);
    // A user id need not have an entry in the user database; the login name is then not compared.
    if (passwd* me = getpwuid(geteuid())) {
        TRUSTEE login;
        login.ptstrName = me->pw_name;
        ACCESS_MASK viaLogin = 0;
        ASSERT_EQ(GetEffectiveRightsFromAcl(dacl, &login, &viaLogin), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(viaLogin, current);
    }
    // The group may read (0640), not write.
    bySid.ptstrName = static_cast<char*>(group);
    ASSERT_EQ(GetEffectiveRightsFromAcl(dacl, &bySid, &viaSid), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(viaSid, FILE_GENERIC_READ);
    // Freed last, because owner, group and dacl were all returned along with this descriptor.
    LocalFree(sd);
}

TEST(FileRights, PrintersAnswerFullRights)
{
    ACCESS_MASK m = 0;
    ASSERT_EQ(QueryRights("Kavex Virtual 300", SE_PRINTER, &m), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(m, PRINTER_ALL_ACCESS);
    // Spells out the bits as a literal, so a wrong PRINTER_ALL_ACCESS would be noticed even though
    // the line above compares with that same constant.
    EXPECT_EQ(m & 0x000F000Cu, 0x000F000Cu);
}

TEST(FileRights, FailuresAreReportedAsErrorCodes)
{
    std::string path = MakeFile("a.lbl", 0644);
    PACL dacl = nullptr;
    // A non-null start value, so that the null check after the first failed query proves the call
    // cleared it.
    PSECURITY_DESCRIPTOR sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
    // Each query overwrites dacl and sd through the references. The queries that are expected to
    // fail come first, leaving one descriptor to free at the end.
    auto query = [&](const char* name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info) {
        return GetNamedSecurityInfo(name, type, info, nullptr, nullptr, &dacl, nullptr, &sd);
    };
    EXPECT_EQ(query((testsupport::Home() + "/missing.lbl").c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(sd, nullptr);
    EXPECT_EQ(query("C:\\no\\such\\a.lbl", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(query(path.c_str(), SE_FILE_OBJECT, SACL_SECURITY_INFORMATION), DWORD(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_EQ(query("Software\\Kavex", SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(query("", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION), DWORD(ERROR_INVALID_PARAMETER));

    ASSERT_EQ(query(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION), DWORD(ERROR_SUCCESS));
    ACCESS_MASK m = 0;
    TRUSTEE unknown;
    unknown.ptstrName = const_cast<char*>("no-such-user-4711");
    EXPECT_EQ(GetEffectiveRightsFromAcl(dacl, &unknown, &m), DWORD(ERROR_NONE_MAPPED));
    TRUSTEE multiple;
    multiple.ptstrName = const_cast<char*>("CURRENT_USER");
    // The name alone would be accepted; the link to a further trustee is what makes the call fail.
    multiple.pMultipleTrustee = &unknown;
    EXPECT_EQ(GetEffectiveRightsFromAcl(dacl, &multiple, &m), DWORD(ERROR_INVALID_PARAMETER));
    TRUSTEE current;
    current.ptstrName = const_cast<char*>("CURRENT_USER");
    // A zeroed buffer that no descriptor handed out must be refused, not read as an empty list.
    char notAnAcl[32] = {};
    EXPECT_EQ(GetEffectiveRightsFromAcl(reinterpret_cast<PACL>(notAnAcl), &current, &m),
              DWORD(ERROR_INVALID_PARAMETER));
    // LocalFree does not change sd itself, so the old value can be passed again below; getting the
    // handle back means it was not freed.
    EXPECT_EQ(LocalFree(sd), nullptr);
    // A descriptor freed before, and its ACL, are no longer known.
    EXPECT_EQ(LocalFree(sd), sd);
    EXPECT_EQ(GetEffectiveRightsFromAcl(dacl, &current, &m), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

} // namespace

}  // namespace file_security_test
