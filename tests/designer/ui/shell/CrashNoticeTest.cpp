// The notice of a crash at the next start: the crash handler's report is
// found, the user is told once per report, and files that are not reports
// are left alone.
#include "designer/ui/shell/CrashNotice.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/ui/shell/TRestartManager.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/CrashHandler.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace crash_notice_test {

namespace {

// Feeds crash report text to NoticeCrashReports and checks the answer, the message boxes raised
// and the bytes left in the file. The fixture catches boxes through a hook, points the run log
// into the test home and appends text to the crash handler's own report file. Most tests build
// that file by hand from the sample below; the last lets a forked child fault, so the handler
// writes it. Repeated calls on one file matter, since a report already noticed must answer None
// the next time.
const std::string Report = "// =====================================================\r\n"
                           "// Exception Report \r\n"
                           "Exception code: C0000005 ACCESS_VIOLATION\r\n"
                           "Fault address:  000055D0C2A1B2C4 02:0000A2C4 /opt/kavex/Design\r\n"
                           "\r\nRegisters:\r\nRAX:0000000000000000\r\n\r\n";

class CrashNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = CrashReportFile();
        // The hook stands in for the user: it keeps caption and text joined by "|" and answers
        // IDOK, so no box waits for a click.
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            boxes.push_back(WideToUtf8(box.caption) + "|" + WideToUtf8(box.text));
            return IDOK;
        });
        RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    }
    void TearDown() override
    {
        // The hook holds this fixture's address, so it must go before the fixture does; the log
        // name and SilentMode are global too and would leak into later tests.
        SetMessageBoxHook(nullptr);
        RunLogFileName.clear();
        SilentMode = false;
    }
    void Append(const std::string& text)
    {
        // Binary mode keeps each CR LF as written for the byte comparisons, and the stream closes
        // on return, so the text is on disk before the next scan. Appending an empty text still
        // creates the file.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << text;
    }

    std::string file;
    std::vector<std::string> boxes;
};

TEST_F(CrashNoticeTest, EachNewReportIsNoticedOnceWithTheCrashHandlersWords)
{
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::None);
    Append(Report);
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::Shown);
    // Stops the test here if no box came, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(std::string(CrashMessageCaption) + "|", 0), 0u);
    EXPECT_NE(boxes[0].find(CrashMessageText), std::string::npos);
    EXPECT_NE(boxes[0].find("C0000005 ACCESS_VIOLATION"), std::string::npos);
    EXPECT_NE(boxes[0].find(file), std::string::npos);

    // Told once; the file keeps every report, the older first.
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::None);
    Append(Report);
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::Shown);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(testsupport::ReadFile(file), Report + Report);

    // A file written anew (shorter than what was noticed) is read from its start.
    std::filesystem::remove(file);
    // Two reports had been noticed and the new file holds one, so a position kept from the old
    // file would lie past its end and hide the new report.
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::None);
    Append(Report);
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::Shown);
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(CrashNoticeTest, ASilentRunOnlyLogsAndLeavesTheNoticeForTheNextStart)
{
    Append(Report);
    SilentMode = true;
    EXPECT_EQ(NoticeCrashReports(file, true), TCrashNotice::Logged);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find("1 new report(s), last C0000005 ACCESS_VIOLATION"),
              std::string::npos);
    // The same report must now raise its box: had the silent run marked it as noticed, this call
    // would answer None.
    SilentMode = false;
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::Shown);
    EXPECT_EQ(boxes.size(), 1u);
}

struct DamagedCase {
    const char* name;
    std::string text;
    TCrashNotice result;
    // The count ScanCrashReports must find; above zero it also means exactly one box.
    int reports;
};

// googletest finds this by the argument's namespace and shows the case name instead of the
// struct's raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedReport : public CrashNoticeTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedReport, IsLoggedAndLeftAsItIs)
{
    const DamagedCase& c = GetParam();
    Append(c.text);
    EXPECT_EQ(NoticeCrashReports(file, false), c.result);
    EXPECT_EQ(int(boxes.size()), c.reports > 0 ? 1 : 0);
    EXPECT_EQ(testsupport::ReadFile(file), c.text);
    EXPECT_EQ(ScanCrashReports(c.text).Reports, c.reports);
    // Said once.
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::None);
}

// The header line alone makes a report: the text cut at "Excep" still counts as 1 and is shown.
// Garbage needs its explicit length of 7, as its NUL would otherwise end the string after two
// bytes. Case names serve as test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedReport,
    ::testing::Values(DamagedCase{"Garbage", std::string("\x01\xff\0zz\n\n", 7), TCrashNotice::NoReport, 0},
                      DamagedCase{"CutAfterItsHeader", "// Exception Report \r\nExcep", TCrashNotice::Shown, 1},
                      DamagedCase{"ForgedCode", "// Exception Report\nException code: 12 <b>x</b>\n",
                                  TCrashNotice::Shown, 1},
                      DamagedCase{"Empty", "", TCrashNotice::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanCrashReports, TakesTheCodeOfTheLastReportInTheHandlersFormOnly)
{
    EXPECT_EQ(ScanCrashReports(Report + Report).Reports, 2);
    EXPECT_EQ(ScanCrashReports(Report).LastCode, "C0000005 ACCESS_VIOLATION");
    EXPECT_EQ(ScanCrashReports("// Exception Report\nException code: 40000015 \n").LastCode, "40000015");
    // A name not in the handler's form is dropped while the code before it is kept.
    EXPECT_EQ(ScanCrashReports("// Exception Report\nException code: C0000005 bad name\n").LastCode, "C0000005");
    EXPECT_EQ(ScanCrashReports("// Exception Report\nException code: XYZ\n").LastCode, "");
    // A code line outside a report does not count.
    EXPECT_EQ(ScanCrashReports("Exception code: C0000005 ACCESS_VIOLATION\n").Reports, 0);
}

// A real crash: a child process with the crash handler faults, and the next
// start tells of it.
TEST_F(CrashNoticeTest, ARealCrashIsNoticedAtTheNextStart)
{
    // Installed here, so the child only faults (it allocates nothing).
    ASSERT_TRUE(InstallCrashHandler());
    // The child inherits the installed handler and the report path, so its fault is recorded where
    // the parent looks.
    pid_t child = fork();
    if (child == 0) {
        // A core limit of zero keeps the deliberate crash from leaving a core file.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        *static_cast<volatile int*>(nullptr) = 1;
        // Reached only if the write did not kill the child; a normal exit then fails the
        // WIFSIGNALED check below.
        _exit(91);
    }
    // Affects the parent alone, since the child has its own copy of the signal handlers after the
    // fork.
    RemoveCrashHandler();
    int status = 0;
    // Waiting for the child's end ensures its report is finished before the file is read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(NoticeCrashReports(file, false), TCrashNotice::Shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("C0000005 ACCESS_VIOLATION"), std::string::npos);
}

} // namespace

}  // namespace crash_notice_test
