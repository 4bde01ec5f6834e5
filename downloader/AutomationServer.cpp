/*
 * Serves memory card editing and download stream generation to other processes over the session
 * bus. TAutomationService checks each incoming call, keeps one TApp per client name and passes the
 * call on to it, so errors and designer mode belong to one client. The TApp methods work on a
 * TfrmMain window, found through one process-wide pointer, and on the shared printer state. Since
 * the edit dialog runs its own event loop inside a call, busy_ keeps other calls away from that
 * shared state until the call ends.
 */
#include "downloader/AutomationServer.h"

#include "LSuite/Common/MultLang.h"
#include "downloader/DriverChannel.h"
#include "downloader/TfrmMain.h"
#include "platform/win/printing/CurrentPrinter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>

namespace {

// The pointer lives in a function static and is handed out by reference, so the getter and the
// setter share one variable. It does not own the window.
TfrmMain*& MainWindowReference()
{
    static TfrmMain* window = nullptr;
    return window;
}

// Gives the position in the printer list, or -1 when no name matches exactly, including case.
int PrinterIndexOf(const QString& name)
{
    const std::vector<std::string> printers = CurrentPrinter().Printers();
    for (size_t i = 0; i < printers.size(); ++i)
        if (QString::fromStdString(printers[i]) == name)
            return int(i);
    return -1;
}

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The most bytes one picture's stream may add to the file of all pictures.
constexpr qint64 MaxStreamBytes = qint64(1) << 30;

} // namespace

TfrmMain* AutomationMainWindow()
{
    return MainWindowReference();
}

void SetAutomationMainWindow(TfrmMain* window)
{
    MainWindowReference() = window;
}

// ---------------------------------------------------------------- TApp

int16_t TApp::SetMemoryCards(const QString& devModeFile, const QString& device, const QString&, const QString&,
                             const std::function<bool(TfrmMain&)>& runModal)
{
    // The result is 1 when the edited settings were saved, 2 when the device mode file is missing
    // or raises a file error on loading, and 0 for a cancelled dialog or another failure. The
    // previous main window is remembered because this call puts its own in its place.
    TfrmMain* previous = AutomationMainWindow();
    auto window = std::make_unique<TfrmMain>();
    SetAutomationMainWindow(window.get());
    // This flag is not reset here: from now on PrepareGenerate answers this client with error 5
    // and SetProperty with 1.
    MainWindowReleased = true;
    // The early returns and the normal end call this by hand. A new return after this point has to
    // do the same, or the shared pointer would keep pointing at a window that is gone.
    auto restore = [&] {
        window.reset();
        // The process's hidden window still serves the other clients.
        SetAutomationMainWindow(previous);
    };
    if (!QFileInfo::exists(devModeFile)) {
        restore();
        return 2;
    }
    window->FormCreate(QStringList());
    // Designer mode is switched on if either the window or an earlier SetProperty call asks for
    // it, and is never switched off here.
    window->DesignerMode = window->DesignerMode || DesignerMode;
    const int index = PrinterIndexOf(PrinterNameForDevice(device));
    try {
        // A device that matches no printer leaves the current selection as it is.
        if (index >= 0)
            SelectPrinterChecked(index);
        PrinterState& state = GetPrinterState();
        GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
        if (!LoadDevModeFromFile(devModeFile)) {
            restore();
            return 0;
        }
    } catch (const EDevModeFileError&) {
        restore();
        return 2;
    }
    // The window is dressed for a caller that waits for an answer: cancel and return are offered
    // in place of exit, and the tools menu is hidden.
    window->actCardPrinterSelection->setEnabled(DownloaderStartMode() != TStartMode::Automation);
    window->actCardCancel->setVisible(true);
    window->actCardReturnToServerApp->setVisible(true);
    window->actCardExit->setVisible(false);
    window->mnuTools->menuAction()->setVisible(false);
    if (!window->FormShow()) {
        restore();
        return 0;
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    const bool ok = runModal(*window);
    int16_t result = 0;
    if (ok) {
        // The slots go into the device mode first, because the save below writes the device mode
        // to the file. Saving replaces the file the settings were loaded from, and only after an
        // accepted dialog.
        const TSlots slots = GetPrinterState().Slots;
        WriteSlotsToDevMode(slots);
        try {
            result = SaveDevModeToFile(devModeFile) ? 1 : 0;
        } catch (const EDevModeFileError&) {
            // A failed save gives the caller the same 0 as a cancelled dialog.
            result = 0;
        }
    }
    restore();
    return result;
}

bool TApp::Login(const QString& userName)
{
    UserName = userName;
    return true;
}

void TApp::TakeItemError(const std::shared_ptr<IDownloadable>& item)
{
    // The same string serves both texts and is cleared in between, so the short message cannot
    // turn up as the detailed one.
    std::u16string text;
    int32_t id = 0;
    item->GetErrorID(id);
    LastErrorID = id;
    if (PluginSucceeded(item->GetErrorMessage(text)))
        ErrorText = Text(text);
    text.clear();
    if (PluginSucceeded(item->GetDetailedErrorMessage(text)))
        DetailedErrorText = Text(text);
}

int32_t TApp::PrepareGenerate(const QString& devModeFile, const QString& printerName, TfrmMain*& window)
{
    // Returns 0 when window and its Items are ready, otherwise 1 with LastErrorID telling why: 1
    // for the device mode file, 2 for a printer without items, 5 for a released main window.
    // ErrorArgument holds the name that LastDetailedErrorMessage puts into its text.
    if (!QFileInfo::exists(devModeFile)) {
        LastErrorID = 1;
        ErrorArgument = devModeFile;
        return 1;
    }
    window = MainWindowReleased ? nullptr : AutomationMainWindow();
    if (!window) {
        // This client's editing dialog has ended its main window.
        LastErrorID = 5;
        return 1;
    }
    // The shared printer state is set up in order: printer and device mode first, then the driver
    // and card information, and the slots last.
    PrinterState& state = GetPrinterState();
    try {
        SelectPrinterDevMode(PrinterIndexOf(printerName), state.Device, state.Driver, state.Port, state.DevModeHandle);
        LoadDevModeFromFile(devModeFile);
    } catch (const EDevModeFileError&) {
        LastErrorID = 1;
        ErrorArgument = devModeFile;
        return 1;
    }
    window->DesignerMode = DesignerMode;
    state.IsLumoPrinter = QueryLumoDriver();
    state.Info = DriverInfo();
    ReadCardInfo(state.Info);
    try {
        window->LoadPrinterSlots(false, true);
    } catch (const EPluginCallError&) {
        // Dropping the items sends a plug-in failure into the check below, which reports it as
        // error 2.
        window->Items.reset();
    }
    if (!window->Items) {
        LastErrorID = 2;
        ErrorArgument = printerName;
        return 1;
    }
    return 0;
}

int32_t TApp::GenerateDownloadStream(const QString& devModeFile, const QString& printerName, const QString& tempFile,
                                     int32_t kind, const QString& objectData, const QString& moreInfo)
{
    // Builds the stream of the first item that matches and stops there. The result is 0 on
    // success, but also when the items cannot be counted or none matches, in which case tempFile
    // is not written.
    TfrmMain* window = nullptr;
    if (const int32_t failed = PrepareGenerate(devModeFile, printerName, window))
        return failed;
    int32_t count = 0;
    if (!PluginSucceeded(window->Items->GetCount(count)))
        return 0;
    const int32_t slot = GetPrinterState().Slots.Current;
    for (int32_t i = 0; i < count; ++i) {
        TCardItem item;
        if (!PluginSucceeded(window->Items->GetItem(i, item)) || !item)
            continue;
        int32_t itemKind = -1;
        item->GetKind(itemKind);
        bool match = false;
        // Kind 1 looks for a font whose name equals objectData exactly. Kind 2 looks for a picture
        // whose file name contains moreInfo in any case, so "logo" finds "C:\PICS\LOGO.BMP". An
        // empty moreInfo is contained in every name and takes the first picture whose file name
        // can be read.
        if (kind == 1 && itemKind == CardItemFont) {
            std::u16string name;
            match = PluginSucceeded(item->GetName(name)) && Text(name) == objectData;
        } else if (kind == 2 && itemKind == CardItemPicture) {
            std::u16string file;
            auto picture = std::dynamic_pointer_cast<IPictureItem>(item);
            match = picture && PluginSucceeded(picture->GetFileName(file)) &&
                    Text(file).toUpper().contains(moreInfo.toUpper());
        }
        if (!match)
            continue;
        int32_t result = 0;
        // A failed call must not look like success, so a result of 0 or less becomes 1, while a
        // positive code such as 7 is kept. TakeItemError then fetches the item's own texts for it.
        if (!PluginSucceeded(item->BuildDownloadStream(tempFile.toStdU16String(), objectData.toStdU16String(),
                                                       moreInfo.toStdU16String(), slot, result)) &&
            result <= 0)
            result = 1;
        if (result > 0)
            TakeItemError(item);
        return result;
    }
    return 0;
}

int32_t TApp::GenerateDownloadStreamForAll(const QString& devModeFile, const QString& printerName,
                                           const QString& tempFile, int32_t)
{
    TfrmMain* window = nullptr;
    if (const int32_t failed = PrepareGenerate(devModeFile, printerName, window))
        return failed;
    int32_t count = 0;
    window->Items->GetCount(count);
    const int32_t slot = GetPrinterState().Slots.Current;
    // Each picture is built into the same tempFile, so its bytes are collected here before the
    // next build reuses the file.
    QByteArray buffer;
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        TCardItem item;
        if (!PluginSucceeded(window->Items->GetItem(i, item)) || !item)
            continue;
        int32_t itemKind = -1;
        item->GetKind(itemKind);
        if (itemKind != CardItemPicture)
            continue;
        // The result is reset for each picture and the loop goes on only while it stays 0. After
        // the loop it therefore holds the first error, or 0.
        result = 0;
        if (!PluginSucceeded(item->BuildDownloadStream(tempFile.toStdU16String(), u"", u"", slot, result)) &&
            result == 0)
            result = 1;
        if (result != 0) {
            TakeItemError(item);
            break;
        }
        QFile stream(tempFile);
        // The limit applies to the sum gathered so far and is tested before reading: with 700 MiB
        // in the buffer, a stream of 400 MiB is refused, since 1100 exceeds 1024.
        if (!stream.open(QIODevice::ReadOnly) || buffer.size() + stream.size() > MaxStreamBytes) {
            result = 1;
            LastErrorID = 1;
            ErrorArgument = tempFile;
            break;
        }
        buffer += stream.readAll();
    }
    // What was gathered is written, also after an error.
    QSaveFile out(tempFile);
    // QSaveFile replaces tempFile only on commit, so a failed write leaves the file as it was.
    // With no pictures the outcome is an empty file and a result of 0.
    if (!out.open(QIODevice::WriteOnly) || out.write(buffer) != buffer.size() || !out.commit()) {
        // An earlier error is kept, so the caller hears of the first failure and not of the write
        // that followed.
        if (result == 0) {
            result = 1;
            LastErrorID = 1;
            ErrorArgument = tempFile;
        }
    }
    return result;
}

QString TApp::LastErrorMessage() const
{
    // Codes 1, 2 and 5 are the ones this class sets itself and have fixed texts. Any other code
    // comes from an item, whose own text was stored by TakeItemError.
    switch (LastErrorID) {
    case 1: return TranslateGlobalText(QStringLiteral("Device mode file can not be found!"));
    case 2: return TranslateGlobalText(QStringLiteral("Printer is either missing our corrupted!"));
    case 5: return TranslateGlobalText(QStringLiteral("Requested operation is not supported!"));
    default: return ErrorText;
    }
}

QString TApp::LastDetailedErrorMessage() const
{
    switch (LastErrorID) {
    case 1:
        return TranslateGlobalFormat(QStringLiteral("File %s can not be found on the computer."), {ErrorArgument});
    case 2:
        return TranslateGlobalFormat(
            QStringLiteral("Can not found printer %s. Please check if printer drivers are installed correctly."),
            {ErrorArgument});
    case 5: return TranslateGlobalText(QStringLiteral("Requested operation is not supported!"));
    default: return DetailedErrorText;
    }
}

int32_t TApp::SetProperty(const QString& property)
{
    // The name is compared in upper case, so its spelling in small letters works too. The flag
    // takes effect later, when PrepareGenerate or SetMemoryCards copies it to a window.
    if (MainWindowReleased || !AutomationMainWindow() || property.toUpper() != QLatin1String("LCOLNFA"))
        return 1;
    DesignerMode = true;
    return 0;
}

// ---------------------------------------------------------------- the service

namespace {

// This description has to agree with the signatures table in handleMessage and with the reply
// types: "n" is a 16-bit integer, "i" a 32-bit one, "s" a string and "b" a boolean.
const char* const IntrospectionXml = R"(  <interface name="com.kavextechnologies.KDDownloader2.IApplication">
    <method name="SetMemoryCards">
      <arg name="DevModeFile" type="s" direction="in"/>
      <arg name="Device" type="s" direction="in"/>
      <arg name="Driver" type="s" direction="in"/>
      <arg name="Port" type="s" direction="in"/>
      <arg name="Result" type="n" direction="out"/>
    </method>
    <method name="Login">
      <arg name="AUserName" type="s" direction="in"/>
      <arg name="Value" type="b" direction="out"/>
    </method>
    <method name="GenerateDownloadStream">
      <arg name="ADevModeFile" type="s" direction="in"/>
      <arg name="APrinterName" type="s" direction="in"/>
      <arg name="ATempFile" type="s" direction="in"/>
      <arg name="AKind" type="i" direction="in"/>
      <arg name="AObjectData" type="s" direction="in"/>
      <arg name="AMoreInfo" type="s" direction="in"/>
      <arg name="Result" type="i" direction="out"/>
    </method>
    <method name="LastErrorID">
      <arg name="Value" type="i" direction="out"/>
    </method>
    <method name="LastErrorMessage">
      <arg name="Value" type="s" direction="out"/>
    </method>
    <method name="LastDetailedErrorMessage">
      <arg name="Value" type="s" direction="out"/>
    </method>
    <method name="GenerateDownloadStreamForAll">
      <arg name="ADevModeFile" type="s" direction="in"/>
      <arg name="APrinterName" type="s" direction="in"/>
      <arg name="ATempFile" type="s" direction="in"/>
      <arg name="AKind" type="i" direction="in"/>
      <arg name="Result" type="i" direction="out"/>
    </method>
    <method name="SetProperty">
      <arg name="AProperty" type="s" direction="in"/>
      <arg name="Result" type="i" direction="out"/>
    </method>
    <method name="Release"/>
  </interface>
)";

// The arguments of a call when their D-Bus types are the expected ones.
bool HasSignature(const QDBusMessage& message, const char* signature)
{
    // The comparison covers number, order and type at once: "sssiss" means six arguments, of which
    // the fourth is a 32-bit integer.
    return message.signature() == QLatin1String(signature);
}

QString Arg(const QDBusMessage& message, int i)
{
    // An index past the end gives an empty string, because QList::value returns a default value
    // there.
    return message.arguments().value(i).toString();
}

} // namespace

TAutomationService::TAutomationService(bool quitWhenIdle, QObject* parent)
    : QDBusVirtualObject(parent), quitWhenIdle_(quitWhenIdle)
{
    // The dialog is run through a replaceable function, so another way of answering can be put in
    // without changing the call handling.
    RunEditDialog = [](TfrmMain& window) { return window.exec() == QDialog::Accepted; };
    // The watcher reports when a client's bus name disappears, which covers clients that end
    // without calling Release.
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(QDBusConnection::sessionBus());
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) { DropClient(client); });
    if (quitWhenIdle_) {
        // Started by the bus for a caller: one that never comes leaves the
        // process idle, so it ends after a while.
        QTimer::singleShot(60000, this, [this] {
            // Once any client has been served, leaving is decided by DropClient and QuitWhenIdle,
            // and this timer does nothing.
            if (!servedOnce_)
                QuitWhenIdle();
        });
    }
}

TAutomationService::~TAutomationService() = default;

// The object is registered before the name, so a caller that finds the name also finds the object
// behind it. If the name cannot be had, the object is taken back.
bool TAutomationService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerVirtualObject(QString::fromLatin1(DownloaderObjectPath), this))
        return false;
    if (!bus.registerService(QString::fromLatin1(DownloaderBusName))) {
        bus.unregisterObject(QString::fromLatin1(DownloaderObjectPath));
        return false;
    }
    return true;
}

QString TAutomationService::introspect(const QString&) const
{
    return QString::fromLatin1(IntrospectionXml);
}

void TAutomationService::DropClient(const QString& client)
{
    // The client of the running call is dropped when the call has ended;
    // an editing window nobody waits for any more is cancelled.
    if (busy_ && client == busyClient_) {
        // editing_ is set only while the dialog runs. Triggering cancel lets that dialog return
        // through its normal path, and handleMessage drops the departed client afterwards. Erasing
        // the entry here would destroy the TApp whose method is still running.
        if (editing_)
            editing_->actCardCancel->trigger();
        return;
    }
    // Erasing first makes a repeated call for the same client harmless, since the rest happens
    // only if an entry was there.
    if (clients_.erase(client)) {
        watcher_->removeWatchedService(client);
        QuitWhenIdle();
    }
}

void TAutomationService::QuitWhenIdle()
{
    // The process stays while a client is registered or a call is running, and stays in any case
    // if it was not started with quitWhenIdle.
    if (!quitWhenIdle_ || !clients_.empty() || busy_)
        return;
    // The name goes first: a caller that comes now starts a new process
    // instead of reaching this one while it ends.
    QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(DownloaderBusName));
    // The zero timer puts the quit off until control is back in the event loop, so the current
    // handler can finish first.
    QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

// Returning false means the message was not handled here and leaves the answer to Qt. Returning
// true means this function has dealt with the reply.
bool TAutomationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(DownloaderInterface))
        return false;
    const QString member = message.member();
    const QString client = message.service();
    auto reply = [&](const QVariant& value) { connection.send(message.createReply(value)); };
    auto error = [&](const char* name, const QString& text) {
        connection.send(message.createErrorReply(QString::fromLatin1(name), text));
    };
    // The table serves as both the list of known methods and their argument check. A new method
    // needs an entry here, a branch below and a description in IntrospectionXml.
    static const std::map<QString, const char*> signatures = {
        {QStringLiteral("SetMemoryCards"), "ssss"},
        {QStringLiteral("Login"), "s"},
        {QStringLiteral("GenerateDownloadStream"), "sssiss"},
        {QStringLiteral("LastErrorID"), ""},
        {QStringLiteral("LastErrorMessage"), ""},
        {QStringLiteral("LastDetailedErrorMessage"), ""},
        {QStringLiteral("GenerateDownloadStreamForAll"), "sssi"},
        {QStringLiteral("SetProperty"), "s"},
        {QStringLiteral("Release"), ""}};
    const auto known = signatures.find(member);
    if (known == signatures.end())
        return false;
    // Checking the types here is what allows the branches below to index the argument list
    // directly, as with args[3].
    if (!HasSignature(message, known->second)) {
        error("org.freedesktop.DBus.Error.InvalidArgs",
              QStringLiteral("%1 takes the arguments \"%2\"").arg(member, QLatin1String(known->second)));
        return true;
    }
    // Release comes before the busy test, so a client can let go while another call's dialog is
    // open. It also creates no entry for a client that never had one.
    if (member == QLatin1String("Release")) {
        // A release of an object still in use by the running call waits
        // for nothing: the client is simply forgotten.
        connection.send(message.createReply());
        servedOnce_ = true;
        if (clients_.count(client))
            DropClient(client);
        else
            QuitWhenIdle();
        return true;
    }
    // Such a call can arrive because the dialog's event loop goes on delivering messages. It is
    // refused before the client lookup, so it leaves no new entry behind.
    if (busy_) {
        error(DownloaderBusyError, QStringLiteral("The downloader is editing memory cards for another call."));
        return true;
    }
    // A client's first accepted call creates its TApp and starts the watch on its name. Later
    // calls find the same object, which is how LastErrorID can report on the call before it.
    auto& app = clients_[client];
    if (!app) {
        app = std::make_unique<TApp>();
        watcher_->addWatchedService(client);
        servedOnce_ = true;
    }
    // The reference holds for the whole call, because DropClient leaves the running client's entry
    // alone while busy_ is set.
    TApp& a = *app;
    busy_ = true;
    busyClient_ = client;
    try {
        if (member == QLatin1String("SetMemoryCards")) {
            const int16_t result =
                a.SetMemoryCards(Arg(message, 0), Arg(message, 1), Arg(message, 2), Arg(message, 3), [this](TfrmMain& w) {
                    // DropClient reaches the open dialog through this pointer, so it is set just
                    // before the dialog runs and cleared right after.
                    editing_ = &w;
                    const bool ok = RunEditDialog(w);
                    editing_ = nullptr;
                    return ok;
                });
            // The client may have left while the window was open: the
            // answer then goes nowhere.
            connection.send(message.createReply(QVariant::fromValue(result)));
        } else if (member == QLatin1String("Login")) {
            reply(a.Login(Arg(message, 0)));
        } else if (member == QLatin1String("GenerateDownloadStream")) {
            const QList<QVariant> args = message.arguments();
            reply(a.GenerateDownloadStream(Arg(message, 0), Arg(message, 1), Arg(message, 2), args[3].toInt(),
                                           Arg(message, 4), Arg(message, 5)));
        } else if (member == QLatin1String("LastErrorID")) {
            reply(a.LastErrorID);
        } else if (member == QLatin1String("LastErrorMessage")) {
            reply(a.LastErrorMessage());
        } else if (member == QLatin1String("LastDetailedErrorMessage")) {
            reply(a.LastDetailedErrorMessage());
        } else if (member == QLatin1String("GenerateDownloadStreamForAll")) {
            reply(a.GenerateDownloadStreamForAll(Arg(message, 0), Arg(message, 1), Arg(message, 2),
                                                 message.arguments()[3].toInt()));
        } else if (member == QLatin1String("SetProperty")) {
            reply(a.SetProperty(Arg(message, 0)));
        }
    } catch (const std::exception& e) {
        // A standard exception becomes an error reply instead of leaving the handler, so the lines
        // below still clear the busy state.
        error("org.freedesktop.DBus.Error.Failed", QString::fromLocal8Bit(e.what()));
    }
    // This has to come before the drop below: with busy_ still set, DropClient would take the
    // client for the running one and return without erasing it.
    busy_ = false;
    busyClient_.clear();
    // A client that left during the call is dropped now.
    if (!connection.interface()->isServiceRegistered(client).value())
        DropClient(client);
    // A drop or release that came in during the call could not end the process while busy_ was
    // set, so the question is asked again here.
    QuitWhenIdle();
    return true;
}
