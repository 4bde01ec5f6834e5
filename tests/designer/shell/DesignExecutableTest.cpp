// The Design executable as a user starts it: offscreen, with a command file
// and the option -x it starts, runs the file, closes and ends with 0; its
// run log shows the start-up and the shut-down.
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testsupport::Home;
using testsupport::HomePath;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::WriteFile;

std::string BinFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// Runs Design with arguments; answers its exit status and appends the lines
// its run log gained to *log.
int RunDesign(const std::string& arguments, std::string* log, std::string* printed = nullptr)
{
    const std::string bin = BinFolder();
    const std::string logFile = bin + "/LUMORUN.LOG";
    std::uintmax_t before = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
    std::string output;
    const int status = Run("cd '" + Home() + "' && KAVEX_HOME='" + Home() + "' QT_QPA_PLATFORM=offscreen timeout 60 '" +
                               bin + "/Design' " + arguments + " 2>&1",
                           &output);
    if (log && std::filesystem::exists(logFile)) {
        std::string all = ReadFile(logFile);
        *log = all.substr(std::min<size_t>(before, all.size()));
    }
    if (printed)
        *printed = output;
    return status;
}

TEST(DesignExecutable, RunsACommandFileAndClosesWithItsRunLog)
{
    const std::string job = HomePath("work/run.job");
    WriteFile(job, "; nothing to do\r\n");
    std::string log;
    EXPECT_EQ(RunDesign("-log -x '" + job + "'", &log), 0);
    const char* const steps[] = {"LOG FILE BEGIN", "..InitInstance BEGIN", "...InitMainWindow BEGIN",
                                 "....Frame Created", "....StatusBar Created", "...InitMainWindow END",
                                 "..InitInstance END"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // A silent run (a command file with -x) stores no window placement.
    const std::string user = ReadFile(HomePath("registry/HKEY_CURRENT_USER.reg"));
    EXPECT_EQ(user.find("\"CmdShow\"="), std::string::npos);
    EXPECT_EQ(user.find("\"Left\"="), std::string::npos);
    // The shut-down is logged after the start-up.
    EXPECT_NE(log.find("..Application shut-down END", at), std::string::npos) << log;
}

TEST(DesignExecutable, TheExitStatusTellsHowTheCommandFileEnded)
{
    const struct {
        const char* lines;   // null: no file
        int status;
        const char* said;    // on the error output
    } cases[] = {
        {"PORT out.prn\r\nRETURN\r\nSET A\r\n", 0, ""},
        {"PORT out.prn\r\nSET A\r\nPRINT 1\r\n", 3, "run.job:2: stopped at \"SET A\" (message 1137"},
        {"PRINT 1\r\n", 3, "run.job:1: stopped at \"PRINT 1\" (message 1141"},
        {nullptr, 2, "cannot be opened (message 1136)"},
    };
    for (const auto& c : cases) {
        const std::string job = HomePath("work/run.job");
        std::filesystem::remove(job);
        if (c.lines)
            WriteFile(job, c.lines);
        std::string output;
        EXPECT_EQ(RunDesign("-x '" + job + "'", nullptr, &output), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
}

TEST(DesignExecutable, RegistrationRunEndsBeforeAnyWindow)
{
    std::string log;
    EXPECT_EQ(RunDesign("-log /regserver", &log), 0);
    EXPECT_EQ(log.find("..InitInstance BEGIN"), std::string::npos) << log;
}

}  // namespace
