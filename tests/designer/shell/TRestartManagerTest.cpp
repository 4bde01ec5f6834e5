// Restart registration and the crash handler at program entry.
#include "designer/shell/TRestartManager.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/ErrorCodes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TRestartManager, AnswersMinusOneUntilBound)
{
    TRestartManager restart;
    EXPECT_FALSE(restart.IsBound());
    // Bind has not run on this manager, so the answer is its own -1 and no HRESULT from a
    // registration.
    EXPECT_EQ(restart.RegisterRestart(RestartCommandLine, RestartFlags), -1);
}

TEST(TRestartManager, ReportsTheRegistrationAsNotSupported)
{
    TRestartManager restart;
    EXPECT_EQ(restart.Bind(), 0);
    EXPECT_TRUE(restart.IsBound());
    // Bind has succeeded, yet registering is still refused: being bound and being supported are
    // two separate answers.
    EXPECT_EQ(restart.RegisterRestart(RestartCommandLine, RestartFlags), HResultFromWin32(ERROR_NOT_SUPPORTED));
}

TEST(PrepareCrashHandling, InstallsTheCrashHandlerWhenNoRestartIsRegistered)
{
    TCrashPreparation done = PrepareCrashHandling();
    EXPECT_EQ(done.RestartResult, HResultFromWin32(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(done.CrashHandlerInstalled);
    EXPECT_EQ(CrashReportPath(), (std::filesystem::path(TempFolder()) / "UAELog.txt").string());
    // The handler outlasts the returned struct, so the test removes it itself; the empty report
    // path afterwards shows that it is gone.
    RemoveCrashHandler();
    EXPECT_TRUE(CrashReportPath().empty());
}

} // namespace
