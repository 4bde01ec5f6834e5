// Restart registration and the crash handler at program entry.
#include "designer/ui/shell/TRestartManager.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/ErrorCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace t_restart_manager_test {

namespace {

TEST(TRestartManager, AnswersMinusOneUntilBound)
{
    TRestartManager restart;
    EXPECT_FALSE(restart.IsBound());
    EXPECT_EQ(restart.RegisterRestart(RestartCommandLine, RestartFlags), -1);
}

TEST(TRestartManager, RegistersTheRestartCommandWithTheSessionManager)
{
    TRestartManager restart;
    EXPECT_EQ(restart.Bind(), 0);
    EXPECT_TRUE(restart.IsBound());
    EXPECT_EQ(restart.RegisterRestart(RestartCommandLine, RestartFlags), 0);
    // The trailing blank of the command line makes no empty argument.
    EXPECT_EQ(RestartCommand(), (std::vector<std::string>{ProgramFilePath(), "/restartmanager"}));
    UnregisterApplicationRestart();
    EXPECT_TRUE(RestartCommand().empty());
}

TEST(PrepareCrashHandling, RegistersTheRestartAndStillInstallsTheCrashHandler)
{
    TCrashPreparation done = PrepareCrashHandling();
    EXPECT_EQ(done.RestartResult, 0);
    EXPECT_FALSE(RestartCommand().empty());
    // Nothing restarts the program after a fault: the report is its notice.
    EXPECT_TRUE(done.CrashHandlerInstalled);
    EXPECT_EQ(CrashReportPath(), (std::filesystem::path(TempFolder()) / "UAELog.txt").string());
    RemoveCrashHandler();
    UnregisterApplicationRestart();
    EXPECT_TRUE(CrashReportPath().empty());
}

} // namespace

}  // namespace t_restart_manager_test
