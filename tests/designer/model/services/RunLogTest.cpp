/*
 * Checks the line format, the elapsed times and the failure behaviour of the run log and the
 * driver log, which share LastLogTime as the time of the previous line. The fixture puts in a
 * clock that hands out queued times one by one, so the expected prefixes are exact. A log is off
 * while its file name is empty, so a test sets the name before it writes. Clock, file names and
 * LastLogTime are global, and each test has to leave them reset for the next one.
 */
#include "designer/model/services/RunLog.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace run_log_test {

namespace fs = std::filesystem;

namespace {

// The date is the same for all times, since the lines show only the time of day.
SYSTEMTIME At(int h, int m, int s, int ms)
{
    SYSTEMTIME t;
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 17;
    t.wHour = WORD(h);
    t.wMinute = WORD(m);
    t.wSecond = WORD(s);
    t.wMilliseconds = WORD(ms);
    return t;
}

// Logs with a clock that answers the times queued by the test.
class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LastLogTime = SYSTEMTIME();
        SetLogClock([this] {
            // With nothing queued the clock answers midnight, so a test that does not care about
            // the time gets 0:00:00:0000.
            SYSTEMTIME t = times.empty() ? At(0, 0, 0, 0) : times.front();
            if (!times.empty())
                times.erase(times.begin());
            return t;
        });
        path = testsupport::HomePath("logs/LUMORUN.LOG");
    }
    void TearDown() override
    {
        // The clock function holds this, so it must be replaced before the fixture goes.
        SetLogClock(nullptr);
        RunLogFileName.clear();
        DriverLogFileName = TLumoContents();
        LastLogTime = SYSTEMTIME();
    }

    std::vector<SYSTEMTIME> times;
    std::string path;
};

TEST_F(RunLogTest, LoggingOffCreatesNoFile)
{
    RunLog("..InitInstance BEGIN\r\n");
    DriverLog("Send escape failed with return code: %i", -1);
    EXPECT_FALSE(fs::exists(path));
    // The clock would have given a time in 2024, so the zero time shows that a log that is off
    // does not even move LastLogTime.
    EXPECT_EQ(LastLogTime, SYSTEMTIME());
}

struct PrefixCase {
    SYSTEMTIME previous;
    SYSTEMTIME now;
    const char* prefix;
};

class RunLogPrefix : public RunLogTest, public ::testing::WithParamInterface<PrefixCase> {};

// The number between the stars is the difference of minutes, seconds and milliseconds alone.
// 10:59:59.900 counts as 59 * 60000 + 59 * 1000 + 900 = 3599900, and 11:00:00.100 counts as 100,
// so the step between them reads -3599800.
TEST_P(RunLogPrefix, StampsTimeAndMillisecondsSincePreviousLineWithoutHours)
{
    const PrefixCase& c = GetParam();
    RunLogFileName = path;
    LastLogTime = c.previous;
    times = {c.now};
    RunLog("....Frame Created%s", "\r\n");
    EXPECT_EQ(testsupport::ReadFile(path), std::string(c.prefix) + "....Frame Created\r\n");
    EXPECT_EQ(LastLogTime, c.now);
}

INSTANTIATE_TEST_SUITE_P(
    Times, RunLogPrefix,
    ::testing::Values(
        // The first line of a run counts from the full hour.
        PrefixCase{SYSTEMTIME(), At(10, 59, 59, 900), "10:59:59:0900:*3599900* "},
        // 1.5 seconds later within the hour.
        PrefixCase{At(9, 5, 10, 250), At(9, 5, 11, 750), "9:05:11:0750:*001500* "},
        // Across the hour: the hours are not counted.
        PrefixCase{At(10, 59, 59, 900), At(11, 0, 0, 100), "11:00:00:0100:*-3599800* "},
        PrefixCase{At(23, 0, 0, 5), At(23, 0, 0, 5), "23:00:00:0005:*000000* "}));

// A line is written whole, however long: a file name of 4,000 bytes in it
// is never cut (in the middle of a character).
TEST_F(RunLogTest, LinesAreAppendedWholeHoweverLong)
{
    RunLogFileName = path;
    times = {At(8, 0, 0, 0), At(8, 0, 0, 10)};
    RunLog("LOG FILE BEGIN\r\n");
    std::string name;
    // Each turn adds a slash and three characters of three bytes, 10 bytes in all, so the name
    // ends at exactly 4000 bytes.
    while (name.size() < 4000)
        name += "/\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB";
    RunLog("....Printed to the file %s\r\n", name.c_str());
    std::string log = testsupport::ReadFile(path);
    // The prefix takes 22 bytes, the text with its line end 16, and the last two are the start of
    // the next line, which must follow at once.
    EXPECT_EQ(log.substr(0, 40), "8:00:00:0000:*000000* LOG FILE BEGIN\r\n8:");
    std::string second = log.substr(log.find("\r\n") + 2);
    EXPECT_EQ(second, "8:00:00:0010:*000010* ....Printed to the file " + name + "\r\n");
}

TEST_F(RunLogTest, DriverLogLineCarriesPidTimeTextAndTheCallersErrorCode)
{
    DriverLogFileName = TLumoContents(path);
    LastLogTime = At(7, 30, 0, 0);
    times = {At(7, 30, 2, 0)};
    // The code has to be taken before the log file is opened or written, since those steps may set
    // another one.
    SetLastError(1234);
    DriverLog("Send escape failed with return code: %i", -1);
    std::string expected = "PID: " + std::to_string(GetCurrentProcessId()) +
                           "  7:30:02:0000:*002000*Send escape failed with return code: -1 Error ID: 1234 \r\n";
    EXPECT_EQ(testsupport::ReadFile(path), expected);
    EXPECT_EQ(GetLastError(), 1234u);  // logging leaves the caller's error code alone

    // Both logs share the time of the previous line.
    RunLogFileName = testsupport::HomePath("logs/other.log");
    times = {At(7, 30, 2, 500)};
    RunLog("x");
    // 500 milliseconds are counted from the driver log's line at 7:30:02.000, although this file
    // is new.
    EXPECT_EQ(testsupport::ReadFile(RunLogFileName), "7:30:02:0500:*000500* x");
}

// A log that cannot be written never fails its caller and leaves nothing
// half-written.
TEST_F(RunLogTest, UnwritableLogLosesTheLineQuietly)
{
    std::string plainFile = testsupport::HomePath("plain");
    testsupport::WriteFile(plainFile, "keep");
    std::string folder = testsupport::HomePath("afolder.log");
    fs::create_directories(folder);
    // Three ways to fail: a path below a plain file, a path that is a folder, and a device that
    // opens but refuses each write as full.
    for (const std::string& bad : {plainFile + "/LUMORUN.LOG", folder, std::string("/dev/full")}) {
        RunLogFileName = bad;
        DriverLogFileName = TLumoContents(bad);
        EXPECT_NO_THROW(RunLog("..InitInstance BEGIN\r\n")) << bad;
        EXPECT_NO_THROW(DriverLog("Resend data (SenEscape) succeeded with return code: %i", 1)) << bad;
    }
    EXPECT_EQ(testsupport::ReadFile(plainFile), "keep");
    EXPECT_TRUE(fs::is_empty(folder));

    // The next line tries again.
    RunLogFileName = path;
    RunLog("again");
    EXPECT_NE(testsupport::ReadFile(path).find("again"), std::string::npos);
}

TEST(RunLogSwitch, ProgramFolderFirstThenTheTemporaryFolder)
{
    std::string folder = testsupport::HomePath("program/x");
    // Cutting the two characters "/x" leaves the path of the folder itself.
    folder = folder.substr(0, folder.size() - 2);
    EXPECT_EQ(SwitchRunLogOn(folder), folder + "/LUMORUN.LOG");
    EXPECT_TRUE(fs::exists(folder + "/LUMORUN.LOG"));

    std::string plain = testsupport::HomePath("notafolder");
    testsupport::WriteFile(plain, "");
    // No file can be created below a plain file, so the choice falls to the temporary folder.
    std::string chosen = SwitchRunLogOn(plain);
    EXPECT_EQ(chosen, testsupport::Home() + "/Temp/LUMORUN.LOG");
    EXPECT_EQ(RunLogFileName, chosen);
    // This test runs without the fixture, so it has to switch the log off itself.
    RunLogFileName.clear();
}

TEST_F(RunLogTest, WindowsStyleNamesAreFilesOfThisSystem)
{
    RunLogFileName = testsupport::Home() + "\\logs\\win.log";
    RunLog("x");
    // No time is queued and LastLogTime is zero, hence midnight and no elapsed time.
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/logs/win.log"), "0:00:00:0000:*000000* x");
}

} // namespace

}  // namespace run_log_test
