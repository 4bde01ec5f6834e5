/*
 * Exercises mail sending and file rights by swapping the entry tables of the system libraries that
 * the classes look up their functions in. RegisterBuiltinModule replaces a library's table, so a
 * test registers the table it wants before it constructs a TMailer or TNTSecurity, whose
 * constructors throw TXInvalidModule when an entry is missing. The tables are shared by the whole
 * process and have to be put back afterwards. The free functions for titles and write rights are
 * tested directly with tables of cases.
 */
#include "designer/model/services/TMailer.h"
#include "designer/model/services/TNTSecurity.h"

#include "platform/framework/TXOwl.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/Mail.h"
#include "platform/win/shell/Modules.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace t_mailer_test {

namespace {

// ---------------------------------------------------------------- the mail interface
// A recording stand-in for the mail library's entry.
struct TMailCall {
    // The texts are copied into strings, so a record stays valid after the caller's buffers are
    // gone.
    uintptr_t owner;
    std::string delimiter, paths, titles;
    ULONG reserved;
};
std::vector<TMailCall> MailCalls;

ULONG RecordingSendDocuments(uintptr_t owner, const char* delimiter, const char* paths, const char* titles,
                             ULONG reserved)
{
    // Null texts are recorded as empty ones, since a std::string must not be built from a null
    // pointer. A recorded empty text therefore does not tell which of the two was passed.
    MailCalls.push_back({owner, delimiter ? delimiter : "", paths ? paths : "", titles ? titles : "", reserved});
    return SUCCESS_SUCCESS;
}

class MailLibrary : public ::testing::Test {
protected:
    // The record is global, so it is emptied here for the tests to count their calls from zero.
    void SetUp() override { MailCalls.clear(); }
    void TearDown() override
    {
        // Puts the real entry back, whichever table the test left behind, so that later tests do
        // not find an empty library or the recorder.
        RegisterBuiltinModule("mapi32.dll", {{"MAPISendDocuments", reinterpret_cast<FARPROC>(&MAPISendDocuments)}});
    }
    static void UseRecordingMail()
    {
        RegisterBuiltinModule("mapi32.dll",
                              {{"MAPISendDocuments", reinterpret_cast<FARPROC>(&RecordingSendDocuments)}});
    }
};

TEST_F(MailLibrary, ALibraryWithoutTheEntryCannotMakeAMailer)
{
    // The library itself is still registered, but with an empty table: it is the lookup of the
    // entry that fails.
    RegisterBuiltinModule("mapi32.dll", {});
    EXPECT_THROW(TMailer(), TXInvalidModule);
}

struct MapiCase {
    const char* value;  // null: no "MAPI" value in the Mail section
    // Not looked at when value is null; the result of MailAvailable() is expected then.
    bool expected;
};
class MapiSetting : public MailLibrary, public ::testing::WithParamInterface<MapiCase> {};

TEST_P(MapiSetting, DecidesWhetherMailCanBeSent)
{
    const MapiCase& c = GetParam();
    if (c.value) {
        // Written before the mailer is made, so the setting is in place whether it is read on
        // construction or on the later call.
        ASSERT_TRUE(WritePrivateProfileString("Mail", "MAPI", c.value, nullptr));
    }
    TMailer mailer;
    // Without the value the desktop's mail program decides.
    EXPECT_EQ(mailer.CanSendMail(), c.value ? c.expected : MailAvailable());
}
// The "2" case shows that a number other than 1 also switches mail on.
INSTANTIATE_TEST_SUITE_P(Values, MapiSetting,
                         ::testing::Values(MapiCase{"0", false}, MapiCase{"1", true}, MapiCase{"2", true},
                                           MapiCase{nullptr, false}));

TEST_F(MailLibrary, SendFilesPassesPathsAndMadeTitlesWithTheDelimiter)
{
    UseRecordingMail();
    TMailer mailer;
    // Null titles make the mailer build them from the paths: the last part of each path, after a
    // backslash or a slash, followed by a semicolon. The window handle is a made-up number that is
    // compared and never used as a window.
    mailer.SendFiles(reinterpret_cast<HWND>(uintptr_t(0x42)), "C:\\labels\\a.lbl;/tmp/b.lbl", nullptr, 7);
    ASSERT_EQ(MailCalls.size(), 1u);
    EXPECT_EQ(MailCalls[0].owner, 0x42u);
    EXPECT_EQ(MailCalls[0].delimiter, ";");
    EXPECT_EQ(MailCalls[0].paths, "C:\\labels\\a.lbl;/tmp/b.lbl");
    EXPECT_EQ(MailCalls[0].titles, "a.lbl;b.lbl;");
    EXPECT_EQ(MailCalls[0].reserved, 7u);

    // Titles given by the caller go through unchanged: no name is taken from the path and no
    // semicolon is added.
    mailer.SendFiles(nullptr, "/tmp/x.tmp", "Shipping.lbl", 0);
    ASSERT_EQ(MailCalls.size(), 2u);
    EXPECT_EQ(MailCalls[1].titles, "Shipping.lbl");
}

// ---------------------------------------------------------------- titles
struct TitleCase {
    const char* paths;
    const char* titles;
};
class MailTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(MailTitles, AreTheFileNamesEachFollowedByASemicolon)
{
    EXPECT_EQ(MailTitlesOf(GetParam().paths), GetParam().titles);
}
// Semicolons and line breaks both separate paths, and blanks before a path are skipped. Empty
// pieces give no title, so "one.lbl\r\ntwo.lbl;;" yields two titles and ";  ;\n" none. A drive
// letter without a backslash is cut off as well: "C:three.lbl" becomes "three.lbl;".
INSTANTIATE_TEST_SUITE_P(
    Lists, MailTitles,
    ::testing::Values(TitleCase{"C:\\a\\one.lbl;D:\\two.lbl", "one.lbl;two.lbl;"},
                      TitleCase{"  /x/one.lbl\n   /y/two.lbl", "one.lbl;two.lbl;"},
                      TitleCase{"one.lbl\r\ntwo.lbl;;", "one.lbl;two.lbl;"}, TitleCase{"C:three.lbl", "three.lbl;"},
                      TitleCase{"", ""}, TitleCase{";  ;\n", ""}));

TEST(MailTitlesLimit, TitlesBeyondTheRoomOfTheListAreDropped)
{
    // A title longer than 259 characters is cut; the list keeps 1023.
    const std::string longName(300, 'n');
    // The path is 304 characters long, but the limit applies to the name alone: 259 of its 300
    // characters stay, and the semicolon comes on top.
    const std::string title = MailTitlesOf(("/x/" + longName).c_str());
    EXPECT_EQ(title, std::string(259, 'n') + ";");

    // Each title takes 150 characters and a semicolon. Six make 906 characters; a seventh would
    // make 1057, more than 1023, and is dropped whole instead of being cut.
    std::string paths;
    for (int i = 0; i < 10; ++i)
        paths += "/f/" + std::string(150, char('a' + i)) + ";";
    const std::string list = MailTitlesOf(paths.c_str());
    EXPECT_LE(list.size(), 1023u);
    EXPECT_EQ(list.size(), 6u * 151u);  // six whole titles fit, the seventh does not
    EXPECT_EQ(list.back(), ';');
}

// ---------------------------------------------------------------- security
TEST(NTSecurity, ReadsTheCurrentUsersRightsOnFiles)
{
    TNTSecurity security;
    const std::string writable = testsupport::HomePath("rights/w.lbl");
    const std::string readOnly = testsupport::HomePath("rights/r.lbl");
    testsupport::WriteFile(writable, "w");
    testsupport::WriteFile(readOnly, "r");
    // Mode 0444 takes the write permission from everyone, the owner included, but leaves reading
    // allowed. The checks below need both halves.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

    ACCESS_MASK rights = 0;
    ASSERT_EQ(security.GetCurrentUserFileRights(writable.c_str(), rights), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(RightsAllowWriting(rights));
    ASSERT_EQ(security.GetCurrentUserFileRights(readOnly.c_str(), rights), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(RightsAllowWriting(rights));
    EXPECT_TRUE(rights & FILE_READ_DATA);
    // Any error code will do for a file that does not exist; the test does not fix which one.
    EXPECT_NE(security.GetCurrentUserFileRights(testsupport::HomePath("rights/none.lbl").c_str(), rights),
              DWORD(ERROR_SUCCESS));
}

TEST(NTSecurity, ALibraryWithoutItsEntriesCannotBeBound)
{
    // One of the two entries is present, so this shows that a partly filled table is refused too.
    RegisterBuiltinModule("advapi32.dll", {{"GetNamedSecurityInfoA", reinterpret_cast<FARPROC>(&GetNamedSecurityInfoA)}});
    EXPECT_THROW(TNTSecurity(), TXInvalidModule);
    // The complete table proves that binding works again, and it also repairs the library for the
    // tests that run later.
    RegisterBuiltinModule("advapi32.dll",
                          {{"GetNamedSecurityInfoA", reinterpret_cast<FARPROC>(&GetNamedSecurityInfoA)},
                           {"GetEffectiveRightsFromAclA", reinterpret_cast<FARPROC>(&GetEffectiveRightsFromAclA)}});
    EXPECT_NO_THROW(TNTSecurity());
}

struct RightsCase {
    ACCESS_MASK rights;
    bool writable;
};
class WriteRights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(WriteRights, OnlyRightsThatChangeTheContentsCount)
{
    EXPECT_EQ(RightsAllowWriting(GetParam().rights), GetParam().writable);
}
// WRITE_DAC, WRITE_OWNER and FILE_WRITE_ATTRIBUTES have "write" in their names but change the
// file's security or attributes, not its data. GENERIC_WRITE and GENERIC_ALL are bits of their
// own, separate from FILE_WRITE_DATA, so a test for the file bits alone would miss them.
INSTANTIATE_TEST_SUITE_P(
    Masks, WriteRights,
    ::testing::Values(
        // Reading alone, or what every reader and owner holds, is not writing.
        RightsCase{FILE_READ_DATA, false}, RightsCase{FILE_GENERIC_READ, false},
        RightsCase{READ_CONTROL | WRITE_DAC | WRITE_OWNER | DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, false},
        RightsCase{FILE_EXECUTE | FILE_READ_EA | FILE_WRITE_ATTRIBUTES, false}, RightsCase{0, false},
        RightsCase{FILE_WRITE_DATA, true}, RightsCase{FILE_APPEND_DATA, true}, RightsCase{FILE_GENERIC_WRITE, true},
        RightsCase{GENERIC_WRITE, true}, RightsCase{GENERIC_ALL, true}));

} // namespace

}  // namespace t_mailer_test
