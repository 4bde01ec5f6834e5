/*
 * Checks that MAPI-style mail calls start the desktop's mail program with the right arguments and
 * turn its exit code into a MAPI result. A shell script named xdg-email is put first on PATH; it
 * logs its arguments to mail.txt, which Sent reads back. PATH, MAIL_EXIT and that log are the
 * state shared between a test and the script, so SetUp prepares the environment and TearDown
 * restores it.
 */
#include "platform/win/shell/Mail.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mail_test {

namespace {

// A stand-in for xdg-email on PATH: it writes each argument in brackets, one
// per line, to $KAVEX_HOME/mail.txt and ends with $MAIL_EXIT (default 0).
class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        // Copied into a string, because the pointer from getenv may become invalid once setenv
        // replaces PATH.
        savedPath = path ? path : "";
        std::string mailer = testsupport::HomePath("bin/xdg-email");
        // Quoting "$@" keeps an argument with blanks in one pair of brackets. The ">" truncates
        // the log, so it holds the last run only.
        testsupport::WriteFile(mailer, "#!/bin/sh\n"
                                       "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$KAVEX_HOME/mail.txt\"\n"
                                       "exit ${MAIL_EXIT:-0}\n");
        // Without the execute bit a search of PATH would pass over the script.
        chmod(mailer.c_str(), 0755);
        // Only the stand-in's folder (and the shell's own) are searched.
        setenv("PATH", (testsupport::Home() + "/bin:/bin:/usr/bin").c_str(), 1);
        unsetenv("MAIL_EXIT");
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("MAIL_EXIT");
    }
    static std::string Sent()
    {
        std::string path = testsupport::Home() + "/mail.txt";
        // The marker tells "never ran" apart from "ran without arguments", which would leave an
        // empty log.
        return access(path.c_str(), F_OK) == 0 ? testsupport::ReadFile(path) : std::string("(not started)");
    }
    static std::string Attachment(const std::string& relative)
    {
        std::string path = testsupport::HomePath(relative);
        testsupport::WriteFile(path, "label");
        return path;
    }

    std::string savedPath;
};

TEST_F(MailTest, AvailableOnlyWithAMailProgramOnThePath)
{
    EXPECT_TRUE(MailAvailable());
    // Leaves no folder with a mail program on PATH; sending must then fail before anything is
    // started.
    setenv("PATH", testsupport::HomePath("empty/x").c_str(), 1);
    EXPECT_FALSE(MailAvailable());
    EXPECT_EQ(MAPISendDocuments(0, ";", Attachment("a.lbl").c_str(), nullptr, 0), MAPI_E_NOT_SUPPORTED);
    EXPECT_EQ(Sent(), "(not started)");
}

TEST_F(MailTest, SendsDelimitedFilesWithTheirTitlesAsSubject)
{
    std::string a = Attachment("labels/a.lbl");
    std::string b = Attachment("labels/with blank/b.lbl");
    std::string paths = a + ";" + b + ";";
    EXPECT_EQ(MAPISendDocuments(0, ";", paths.c_str(), "Document.lbl;B.lbl;", 0), SUCCESS_SUCCESS);
    // The delimiter after the last item adds no attachment and no title: "Document.lbl;B.lbl;" is
    // joined to the subject "Document.lbl, B.lbl".
    EXPECT_EQ(Sent(), "[--attach]\n[" + a + "]\n[--attach]\n[" + b + "]\n[--subject]\n[Document.lbl, B.lbl]\n");

    // Without titles the files' names are the titles.
    EXPECT_EQ(MAPISendDocuments(0, ";", a.c_str(), nullptr, 0), SUCCESS_SUCCESS);
    EXPECT_EQ(Sent(), "[--attach]\n[" + a + "]\n[--subject]\n[a.lbl]\n");
}

TEST_F(MailTest, NamesWithShellCharactersReachTheMailProgramUnchanged)
{
    // Quotes, "$(...)" and backquotes would be changed or run if the command passed through a
    // shell as text, so the exact log shows they did not.
    std::string odd = Attachment("it's a \"label\"; $(rm -rf x) `y`.lbl");
    EXPECT_EQ(SendMailFiles({odd}, "Label \"A\"; & more"), SUCCESS_SUCCESS);
    EXPECT_EQ(Sent(), "[--attach]\n[" + odd + "]\n[--subject]\n[Label \"A\"; & more]\n");
}

TEST_F(MailTest, AMissingAttachmentStartsNoMailProgram)
{
    std::string a = Attachment("a.lbl");
    std::string paths = a + ";" + testsupport::Home() + "/missing.lbl";
    // One missing file refuses the whole mail, though a.lbl exists. A folder is refused with the
    // same code, as the next line shows.
    EXPECT_EQ(MAPISendDocuments(0, ";", paths.c_str(), nullptr, 0), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_EQ(SendMailFiles({testsupport::Home()}, "folder"), MAPI_E_ATTACHMENT_NOT_FOUND);
    EXPECT_EQ(Sent(), "(not started)");
}

struct ExitCase {
    const char* exitCode;
    ULONG result;
};

// Takes the parameter through WithParamInterface, since TestWithParam would add a second
// ::testing::Test base next to the one from MailTest.
class MailProgramAnswers : public MailTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MailProgramAnswers, BecomeMailResults)
{
    // Set in the test body because SetUp clears it; the script inherits it from this process.
    setenv("MAIL_EXIT", GetParam().exitCode, 1);
    EXPECT_EQ(SendMailFiles({Attachment("a.lbl")}, "a.lbl"), GetParam().result);
}

// Codes 1 and 4 both end as the general MAPI_E_FAILURE; the others have a result of their own.
INSTANTIATE_TEST_SUITE_P(Codes, MailProgramAnswers,
                         ::testing::Values(ExitCase{"0", SUCCESS_SUCCESS}, ExitCase{"1", MAPI_E_FAILURE},
                                           ExitCase{"2", MAPI_E_ATTACHMENT_NOT_FOUND},
                                           ExitCase{"3", MAPI_E_NOT_SUPPORTED}, ExitCase{"4", MAPI_E_FAILURE},
                                           ExitCase{"5", MAPI_E_ATTACHMENT_OPEN_FAILURE}));

// "a;;b c;" gives "a" and "b c": the empty item in the middle and the one after the last delimiter
// are dropped, and a blank does not split.
TEST(MailList, SplitsAtTheDelimiterAndDropsEmptyItems)
{
    EXPECT_EQ(SplitMailList("a;;b c;", ';'), (std::vector<std::string>{"a", "b c"}));
    EXPECT_TRUE(SplitMailList(nullptr, ';').empty());
    EXPECT_TRUE(SplitMailList("", ';').empty());
}

} // namespace

}  // namespace mail_test
