/*
 * Makes the program known to the session bus and the registry, and takes these entries out again.
 * Registration checks the program's path, writes the service file, then the registry values, and
 * after that tells the bus to reload and sets up printers and the card plug-in. A failure in the
 * checks, the file or the registry ends it with an error text, while a missing plug-in gives a
 * warning at most. Removal uses the same file path and key names, so both directions have to stay
 * in step.
 */
#include "downloader/Registration.h"

#include "downloader/AutomationServer.h"
#include "downloader/CardPlugins.h"
#include "downloader/TfrmMain.h"
#include "drivers/VirtualCardPrinter.h"
#include "platform/win/registry/Registry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A running session bus reads its service folders again, so that it can
// start the program at once (a folder made after it started is not watched).
void ReloadSessionBus()
{
    // Without a session bus there is nothing to notify, and registration goes on.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Waits up to 5000 ms for the answer, which is ignored: a bus that refuses or times out does
    // not make registration fail.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")),
             QDBus::Block, 5000);
}

} // namespace

QString DownloaderServiceFile()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME fails this test and gives way to .local/share in
    // the home folder.
    if (!data.startsWith(u'/'))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/dbus-1/services/") + QLatin1String(DownloaderBusName) + QStringLiteral(".service");
}

QString DownloaderServiceText(const QString& program)
{
    // The path goes between double quotes on a single Exec line, so spaces are fine, but a quote,
    // a backslash or a line break would change how the line is read. The empty result is the
    // caller's sign to stop.
    for (QChar c : program)
        if (c.unicode() < 0x20 || c == u'"' || c == u'\\' || c.unicode() == 0x7F)
            return QString();
    return QStringLiteral("[D-BUS Service]\nName=") + QLatin1String(DownloaderBusName) + QStringLiteral("\nExec=\"") +
           program + QStringLiteral("\" ") + QLatin1String(AutomationOption) + u'\n';
}

bool RegisterDownloader(const QString& program, QString& error, QString* warning)
{
    const QFileInfo info(program);
    if (!info.isAbsolute() || !info.isFile()) {
        error = QStringLiteral("The program %1 is not there.").arg(program);
        return false;
    }
    const QString text = DownloaderServiceText(program);
    if (text.isEmpty()) {
        error = QStringLiteral("The program's path cannot be written into a service file.");
        return false;
    }
    const QString file = DownloaderServiceFile();
    // QSaveFile does not create folders, so this comes first. Its result is not looked at because
    // a missing folder makes the open below fail.
    QDir().mkpath(QFileInfo(file).path());
    // The text goes to a temporary file that replaces the real one at commit, so a failed write
    // leaves an earlier service file as it was.
    QSaveFile service(file);
    if (!service.open(QIODevice::WriteOnly) || service.write(text.toUtf8()) < 0 || !service.commit()) {
        error = QStringLiteral("Can not write %1.").arg(file);
        return false;
    }
    TRegistryKey folders(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE, true);
    TRegistryKey progId(HKEY_CLASSES_ROOT, DownloaderProgId, KEY_READ | KEY_WRITE, true);
    TRegistryKey clsid(HKEY_CLASSES_ROOT, (std::string(DownloaderProgId) + "\\CLSID").c_str(), KEY_READ | KEY_WRITE, true);
    // The checks run left to right and stop at the first failure, so no value is set unless the
    // three keys are open.
    if (!folders.IsOpen() || !progId.IsOpen() || !clsid.IsOpen() ||
        folders.SetString("AppDir", QDir::toNativeSeparators(info.absolutePath()).toStdString()) != ERROR_SUCCESS ||
        progId.SetString("", "Application Object") != ERROR_SUCCESS ||
        clsid.SetString("", DownloaderClassId) != ERROR_SUCCESS) {
        error = QStringLiteral("Can not write the registry.");
        return false;
    }
    ReloadSessionBus();
    // So that the program starts with a card slot and a plug-in for it.
    InstallFreshPrinters();
    // The plug-in call stands first in the condition so that it runs even when the caller passed
    // no warning pointer.
    if (!RegisterReferenceCardPlugin(info.absolutePath()) && warning)
        *warning = QStringLiteral("The memory-card plug-in %1 was not found beside %2 or in the folder above it: "
                                  "the plug-in's registration is left as it was.")
                       .arg(QString::fromLatin1(ReferenceCardPluginFile), info.absolutePath());
    return true;
}

bool UnregisterDownloader(QString& error)
{
    bool ok = true;
    const QString file = DownloaderServiceFile();
    // An absent file counts as removed. A failed removal is remembered in ok, and the registry
    // entries are still taken out below.
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        error = QStringLiteral("Can not remove %1.").arg(file);
        ok = false;
    }
    TRegistryKey folders(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE);
    // Just this value goes; the Folders key stays, with whatever else it holds.
    if (folders.IsOpen())
        folders.DeleteValue("AppDir");
    // Takes the CLSID subkey along with the program's key.
    RegDeleteTree(HKEY_CLASSES_ROOT, DownloaderProgId);
    // Comes after the file's removal, so that the bus reads its folders without it.
    ReloadSessionBus();
    return ok;
}
