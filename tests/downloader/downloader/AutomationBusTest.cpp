// The automation service on a private session bus: the registered service
// file lets the bus start the program hidden for its first caller, every
// client has its own error fields, and the program ends after its last
// client. The bus test runs in a process of its own under dbus-run-session
// (skipped when that is not installed).
#include "downloader/AutomationServer.h"
#include "downloader/DriverChannel.h"
#include "downloader/Registration.h"
#include "downloader/TfrmMain.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/registry/Registry.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace automation_bus_test {

namespace {

// Sends one method call and returns the reply as it came, error replies included, so a test can
// look at the error name itself. The call blocks, and its 20 seconds must also cover the start of
// the program when the name has no owner yet.
QDBusMessage Call(QDBusConnection& bus, const char* member, const QList<QVariant>& args = {})
{
    // The message goes to the well-known bus name, not to a connection's unique name. That is what
    // makes the bus start the program when nobody owns the name.
    QDBusMessage m = QDBusMessage::createMethodCall(DownloaderBusName, DownloaderObjectPath, DownloaderInterface,
                                                    QString::fromLatin1(member));
    m.setArguments(args);
    // The editing dialog answers when the user closes it: no timeout for it.
    return bus.call(m, QDBus::Block, QLatin1String(member) == QLatin1String("SetMemoryCards") ? INT_MAX : 20000);
}

// Unpacks the first result of a call that must succeed. A failed call is recorded as a test
// failure but does not stop the test; the value is then an invalid QVariant, which converts to 0,
// false or an empty string.
QVariant Value(const QDBusMessage& reply)
{
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments().value(0);
}

// Asks the bus daemon, not the service, so the question itself does not start the program.
bool NameOwned(QDBusConnection& bus)
{
    return bus.interface()->isServiceRegistered(DownloaderBusName).value();
}

// The process is there and not a zombie waiting for its parent.
bool Running(uint pid)
{
    // The file reads like "42 (name) S 1 ...". The name may itself hold spaces and brackets, so
    // the state letter is looked for after the last bracket: in "42 (abc) Z 1" the bracket is at
    // index 7 and the state at index 9. A process that is gone has no such file and counts as not
    // running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// The DISABLED_ prefix keeps this test out of ordinary runs; the test below starts it by name in a
// child process. The environment variable is a second guard, for a run that includes disabled
// tests without a private bus.
TEST(AutomationBus, DISABLED_Child_ActivatesServesAndEnds)
{
    const char* data = std::getenv("KAVEX_TEST_BUS_DATA");
    if (!data)
        GTEST_SKIP() << "run by ServesItsClientsOnAPrivateBus";
    dltest::App();
    // Must come before the registration: the service file goes below this folder, and the private
    // bus is configured to look for services there.
    setenv("XDG_DATA_HOME", data, 1);
    QString error;
    ASSERT_TRUE(RegisterDownloader(QStringLiteral(KAVEX_DOWNLOADER_PROGRAM), error)) << error.toStdString();
    {
        TRegistryKey folders(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ);
        std::string appDir;
        ASSERT_TRUE(folders.GetString("AppDir", appDir));
        EXPECT_EQ(appDir + "/KDDownloader2", KAVEX_DOWNLOADER_PROGRAM);
        EXPECT_TRUE(TRegistryKey(HKEY_CLASSES_ROOT, DownloaderProgId, KEY_READ).IsOpen());
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // The started program shares this test's home (registry, printers).
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // The bus starts services with its own environment, not with this process's. The variables
    // therefore have to be handed to it before the first call to the service; "offscreen" lets the
    // program run without a display.
    QDBusMessage env = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "UpdateActivationEnvironment");
    env.setArguments({QVariant::fromValue(QMap<QString, QString>{
        {"KAVEX_HOME", QString::fromStdString(testsupport::Home())}, {"QT_QPA_PLATFORM", "offscreen"}})});
    ASSERT_EQ(bus.call(env).type(), QDBusMessage::ReplyMessage);
    // The name has to be free here, otherwise the Login below would reach a program already
    // running and prove nothing about activation.
    ASSERT_FALSE(NameOwned(bus));

    RegisterKavexDrivers();
    // The printer has to be installed and selected first, because the device-mode file is saved
    // from the current printer.
    ASSERT_TRUE(InstallVirtualLabelPrinter("Card"));
    ASSERT_TRUE(SelectPrinterChecked(0));
    const QString devMode = QString::fromStdString(testsupport::HomePath("setting.dm"));
    ASSERT_TRUE(SaveDevModeToFile(devMode));
    const QString missing = QString::fromStdString(testsupport::HomePath("missing.dm"));

    QElapsedTimer timer;
    timer.start();
    // This first call starts the program, so the measured time covers the program's start as well
    // as the call.
    EXPECT_TRUE(Value(Call(bus, "Login", {"someone"})).toBool());
    const qint64 activated = timer.elapsed();
    // The process number is fetched while the name is owned. Once the program gives the name up,
    // the bus can no longer tell it, and the end of the test still needs it.
    const uint pid = bus.interface()->servicePid(DownloaderBusName).value();
    // Finding the option on the command line shows that the program was started through the
    // registered service file.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cmdline.readAll().contains(AutomationOption));

    // The Part's results and error ids, texts read per client.
    EXPECT_EQ(Value(Call(bus, "GenerateDownloadStream", {missing, "Card", "/tmp/x", 1, "F", ""})).toInt(), 1);
    EXPECT_EQ(Value(Call(bus, "LastErrorID")).toInt(), 1);
    EXPECT_EQ(Value(Call(bus, "LastDetailedErrorMessage")).toString(),
              "File " + missing + " can not be found on the computer.");
    EXPECT_EQ(Value(Call(bus, "GenerateDownloadStreamForAll", {devMode, "Card", "/tmp/x", 2})).toInt(), 1);
    EXPECT_EQ(Value(Call(bus, "LastErrorID")).toInt(), 2);
    EXPECT_EQ(Value(Call(bus, "LastErrorMessage")).toString(), "Printer is either missing our corrupted!");
    // An integer is passed where the method takes a string, so the bus answers with an error reply
    // and no result. Call is used without Value, which would report that reply as a failure.
    const QDBusMessage wrong = Call(bus, "SetProperty", {42});
    EXPECT_EQ(wrong.type(), QDBusMessage::ErrorMessage);
    // The result is a 16-bit number, and 2 stands for the failure. The missing file ends the call
    // before an editing window opens; otherwise this blocking call would wait for a user, as it
    // has practically no timeout.
    EXPECT_EQ(Value(Call(bus, "SetMemoryCards", {missing, "Card", "", ""})).value<short>(), 2);

    {
        // A connection made under its own name is separate from the shared session connection, so
        // the service sees a second client. Its error id starts at 0 although the first client's
        // is 2 by now.
        QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second");
        ASSERT_TRUE(second.isConnected());
        EXPECT_EQ(Value(Call(second, "LastErrorID")).toInt(), 0);
        EXPECT_EQ(Value(Call(second, "SetProperty", {"lcolnfa"})).toInt(), 0);
        EXPECT_EQ(Value(Call(second, "SetProperty", {"other"})).toInt(), 1);
    }
    EXPECT_EQ(Value(Call(bus, "LastErrorID")).toInt(), 2);

    // While a caller's editing window is open other calls are refused; the
    // window is cancelled when its caller leaves the bus.
    auto busy = [&bus] {
        // Login serves as a harmless probe. The error name is compared too, so that another error,
        // such as a timeout, does not pass for "busy".
        const QDBusMessage reply = Call(bus, "Login", {"someone"});
        return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == DownloaderBusyError;
    };
    {
        QDBusConnection third = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "third");
        QDBusMessage edit = QDBusMessage::createMethodCall(DownloaderBusName, DownloaderObjectPath,
                                                           DownloaderInterface, "SetMemoryCards");
        edit.setArguments({devMode, "Card", "", ""});
        // Sent without waiting, since the reply comes only when the window closes and the test has
        // to go on meanwhile.
        third.asyncCall(edit, INT_MAX);
        bool refused = false;
        // The edit request and the probe travel on different connections, so the probe may be
        // served first. It is repeated up to 500 times with 10 ms pauses, at least 5 seconds in
        // all, before the test gives up.
        for (int i = 0; i < 500 && !refused; ++i) {
            refused = busy();
            if (!refused)
                QThread::msleep(10);
        }
        EXPECT_TRUE(refused);
    }
    // The connection really closes only when no QDBusConnection object refers to it any more,
    // which is why the block above ends before this call.
    QDBusConnection::disconnectFromBus("third");
    bool free = false;
    for (int i = 0; i < 500 && !free; ++i) {
        free = !busy();
        if (!free)
            QThread::msleep(10);
    }
    EXPECT_TRUE(free);

    // The first client releases its object, the second leaves the bus:
    // the program ends.
    timer.restart();
    // The second client is still connected under its name, although its local object is gone. The
    // program must therefore stay after this release.
    Call(bus, "Release");
    EXPECT_TRUE(NameOwned(bus));
    QDBusConnection::disconnectFromBus("second");
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        // Both are checked because a program can give up its bus name and still hang on its way
        // out.
        ended = !NameOwned(bus) && !Running(pid);
        if (!ended)
            QThread::msleep(10);
    }
    EXPECT_TRUE(ended) << "name owned: " << NameOwned(bus) << ", process: " << Running(pid);
    // The parent test searches the child's output for the beginning of this text; the two strings
    // must stay the same.
    std::cout << "activation and first call: " << activated << " ms; end after the last client: " << timer.elapsed()
              << " ms\n";
}

TEST(AutomationBus, ServesItsClientsOnAPrivateBus)
{
    if (testsupport::Run("command -v dbus-run-session >/dev/null") != 0)
        GTEST_SKIP() << "dbus-run-session is not installed";
    const std::string data = testsupport::HomePath("bus-data");
    const std::string config = testsupport::HomePath("bus.conf");
    // The session bus's own configuration, with the folder the test's
    // registration writes its service file into.
    testsupport::WriteFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                   "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
                                   "  <servicedir>" + data + "/dbus-1/services</servicedir>\n</busconfig>\n");
    // The child gets the data folder through the variable that its guard reads, and the bus gets
    // the same folder through the configuration file. The child's output is collected so that its
    // failures show up here.
    std::string out;
    EXPECT_TRUE(testsupport::RunSelfInChild("AutomationBus.DISABLED_Child_ActivatesServesAndEnds",
                                            "KAVEX_TEST_BUS_DATA='" + data + "'",
                                            "dbus-run-session --config-file='" + config + "' --", &out))
        << out;
    // Without the timing line, find gives npos; the minimum turns that into the end of the text,
    // so nothing is printed instead of substr throwing.
    std::cout << out.substr(std::min(out.size(), out.find("activation and first call"))) << std::flush;
}

} // namespace

}  // namespace automation_bus_test
