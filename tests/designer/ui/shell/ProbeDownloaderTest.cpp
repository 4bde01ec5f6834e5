// The downloader probe: its registry value and program file, and the
// binding of the downloader's service on the session D-Bus, which calls
// nothing. The bus tests run in a process of their own under
// dbus-run-session, or without a bus: the tests they run are disabled in
// ordinary runs.
#include "designer/ui/shell/ProbeDownloader.h"

#include "designer/model/services/RunLog.h"
#include "platform/win/registry/Registry.h"

#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace probe_downloader_test {

namespace {

class ProbeDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { RunLogFileName = testsupport::HomePath("LUMORUN.LOG"); }
    void TearDown() override { RunLogFileName.clear(); }

    // The downloader's folder value; the program file in it when asked.
    std::string Install(bool withProgram = true)
    {
        const std::string folder = testsupport::HomePath("downloader");
        if (withProgram)
            testsupport::WriteFile(folder + "/KDDownloader2", "program");
        TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE, true);
        EXPECT_EQ(key.SetString(DownloaderAppDirValue, folder), ERROR_SUCCESS);
        return folder;
    }
    std::string Log() const
    {
        std::error_code ec;
        if (RunLogFileName.empty() || !std::filesystem::exists(RunLogFileName, ec))
            return std::string();
        return testsupport::ReadFile(RunLogFileName);
    }
};

TEST_F(ProbeDownloaderTest, IsAbsentWithoutKeyValueOrProgramAndLogsNothing)
{
    // No key.
    EXPECT_FALSE(ProbeDownloader());
    // The key without its value.
    {
        TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE, true);
        ASSERT_TRUE(key.IsOpen());
    }
    EXPECT_FALSE(ProbeDownloader());
    // The value without the program; a program of the Windows name does
    // not count.
    const std::string folder = Install(false);
    testsupport::WriteFile(folder + "/KDDownloader2.exe", "program");
    EXPECT_FALSE(ProbeDownloader());
    EXPECT_EQ(Log().find("Bind error"), std::string::npos);
}

// Records every message sent to the downloader's object.
class TCallRecorder : public QDBusVirtualObject {
public:
    int Calls = 0;
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++Calls;
        return false;
    }
};

TEST_F(ProbeDownloaderTest, DISABLED_BusChild_BindsTheOwnedNameAndCallsNothing)
{
    if (!std::getenv("KAVEX_TEST_BUS_CHILD"))
        GTEST_SKIP() << "run by BindsTheDownloaderOnTheSessionBus";
    testsupport::WidgetApplication();
    Install();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());

    // Not on the bus yet: the probe fails and says why.
    EXPECT_FALSE(ProbeDownloader());
    EXPECT_NE(Log().find(".....Bind error for KDDownloader2.App: "), std::string::npos) << Log();

    TCallRecorder recorder;
    ASSERT_TRUE(bus.registerVirtualObject(DownloaderObjectPath, &recorder));
    ASSERT_TRUE(bus.registerService(DownloaderBusName));
    EXPECT_TRUE(ProbeDownloader());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.Calls, 0);
    bus.unregisterService(DownloaderBusName);
    bus.unregisterObject(DownloaderObjectPath);
}

TEST_F(ProbeDownloaderTest, DISABLED_NoBusChild_FailsWithTheRunLogLine)
{
    if (!std::getenv("KAVEX_TEST_NO_BUS_CHILD"))
        GTEST_SKIP() << "run by IsAbsentWithoutASessionBus";
    testsupport::WidgetApplication();
    Install();
    EXPECT_FALSE(ProbeDownloader());
    EXPECT_NE(Log().find(".....Bind error for KDDownloader2.App: "), std::string::npos) << Log();
}

TEST_F(ProbeDownloaderTest, BindsTheDownloaderOnTheSessionBus)
{
    if (testsupport::Run("command -v dbus-run-session >/dev/null") != 0)
        GTEST_SKIP() << "dbus-run-session is not installed";
    std::string out;
    EXPECT_TRUE(testsupport::RunSelfInChild("ProbeDownloaderTest.DISABLED_BusChild_BindsTheOwnedNameAndCallsNothing",
                                            "KAVEX_TEST_BUS_CHILD=1", "dbus-run-session --", &out))
        << out;
}

TEST_F(ProbeDownloaderTest, IsAbsentWithoutASessionBus)
{
    std::string out;
    const std::string noBus = "unix:path=" + testsupport::HomePath("no-bus");
    EXPECT_TRUE(testsupport::RunSelfInChild("ProbeDownloaderTest.DISABLED_NoBusChild_FailsWithTheRunLogLine",
                                            "KAVEX_TEST_NO_BUS_CHILD=1 DBUS_SESSION_BUS_ADDRESS='" + noBus +
                                                "' DISPLAY= XDG_RUNTIME_DIR='" + testsupport::Home() + "'",
                                            "", &out))
        << out;
}

} // namespace

}  // namespace probe_downloader_test
