// The designer and the installed downloader: once the downloader has
// registered itself, the designer's probe finds it through the session bus
// (without starting it) and the Tools command's program path is that
// program. Runs on a private bus under dbus-run-session (skipped when that
// is not installed).
#include "designer/shell/ProbeDownloader.h"
#include "platform/win/shell/Process.h"

#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The Tools command's program (designer/shell/lumoAppCommands.h, whose
// constants clash with the probe's header).
std::string DownloaderProgramPath();

namespace {

const char* const BusName = "com.kavextechnologies.KDDownloader2";

TEST(InstalledDownloader, DISABLED_Child_IsOfferedAfterItsRegistration)
{
    const char* data = std::getenv("KAVEX_TEST_BUS_DATA");
    if (!data)
        GTEST_SKIP() << "run by IsOfferedOnceRegistered";
    testsupport::WidgetApplication();
    EXPECT_FALSE(ProbeDownloader());
    setenv("XDG_DATA_HOME", data, 1);
    ASSERT_EQ(testsupport::Run("'" KAVEX_DOWNLOADER_PROGRAM "' -regserver"), 0);
    EXPECT_TRUE(ProbeDownloader());
    // The probe asks; it does not start the program.
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_FALSE(bus.interface()->isServiceRegistered(BusName).value());
    EXPECT_EQ(FindProgram(DownloaderProgramPath()), KAVEX_DOWNLOADER_PROGRAM);
    ASSERT_EQ(testsupport::Run("'" KAVEX_DOWNLOADER_PROGRAM "' -unregserver"), 0);
    EXPECT_FALSE(ProbeDownloader());
}

TEST(InstalledDownloader, IsOfferedOnceRegistered)
{
    if (testsupport::Run("command -v dbus-run-session >/dev/null") != 0)
        GTEST_SKIP() << "dbus-run-session is not installed";
    const std::string data = testsupport::HomePath("bus-data");
    const std::string config = testsupport::HomePath("bus.conf");
    testsupport::WriteFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                   "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
                                   "  <servicedir>" + data + "/dbus-1/services</servicedir>\n</busconfig>\n");
    std::string out;
    EXPECT_TRUE(testsupport::RunSelfInChild("InstalledDownloader.DISABLED_Child_IsOfferedAfterItsRegistration",
                                            "KAVEX_TEST_BUS_DATA='" + data + "'",
                                            "dbus-run-session --config-file='" + config + "' --", &out))
        << out;
}

} // namespace
