// The designer and the installed downloader: once the downloader has
// registered itself, the designer's probe finds it through the session bus
// (without starting it), the Tools menu offers it, and the Tools command
// starts that program. Runs on a private bus under dbus-run-session
// (skipped when that is not installed).
#include "components/lbars/CommandIds.h"
#include "components/lbars/LBars.h"
#include "designer/ui/shell/ProbeDownloader.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/shell/lumoAppCommands.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/shell/Process.h"

#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace installed_downloader_test {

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

// The id of a running child of this process that runs program; 0 when
// there is none.
pid_t RunningChild(const std::string& program)
{
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z" || QString::fromLatin1(fields[1]) != self)
            continue;
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry)) == QString::fromStdString(program))
            return pid;
    }
    return 0;
}

class InstalledDownloaderTools : public frametest::FrameTest {};

TEST_F(InstalledDownloaderTools, DISABLED_Child_StartsTheRegisteredProgram)
{
    const char* data = std::getenv("KAVEX_TEST_BUS_DATA");
    if (!data)
        GTEST_SKIP() << "run by IsOfferedOnceRegistered";
    setenv("XDG_DATA_HOME", data, 1);
    ASSERT_EQ(testsupport::Run("'" KAVEX_DOWNLOADER_PROGRAM "' -regserver"), 0);
    // A printer of the family, so that the started program keeps its window.
    ASSERT_TRUE(InstallVirtualLabelPrinter("Card"));
    ASSERT_TRUE(ProbeDownloader());
    MakeFrame(true);
    EXPECT_TRUE(LBarsCommandView(CM_FONTDOWNLOADER).present);

    lumoApp app;
    ASSERT_EQ(RunningChild(KAVEX_DOWNLOADER_PROGRAM), 0);
    app.CmTools(CM_FONTDOWNLOADER);
    pid_t started = 0;
    for (int i = 0; i < 200 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = RunningChild(KAVEX_DOWNLOADER_PROGRAM);
    }
    ASSERT_NE(started, 0) << "the Tools command started no downloader";
    // Started from the desktop, not as the automation server: it does not
    // take the bus name.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(RunningChild(KAVEX_DOWNLOADER_PROGRAM), started);
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(BusName).value());
    ::kill(started, SIGTERM);
    for (int i = 0; i < 200 && RunningChild(KAVEX_DOWNLOADER_PROGRAM); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(testsupport::Run("'" KAVEX_DOWNLOADER_PROGRAM "' -unregserver"), 0);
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
    for (const char* child : {"InstalledDownloader.DISABLED_Child_IsOfferedAfterItsRegistration",
                              "InstalledDownloaderTools.DISABLED_Child_StartsTheRegisteredProgram"})
        EXPECT_TRUE(testsupport::RunSelfInChild(child, "KAVEX_TEST_BUS_DATA='" + data + "'",
                                                "dbus-run-session --config-file='" + config + "' --", &out))
            << child << "\n" << out;
}

} // namespace

}  // namespace installed_downloader_test
