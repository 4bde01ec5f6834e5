// The downloader's automation object "KDDownloader2.App" and its service on
// the session D-Bus.
//
// TApp is one client's object: its error fields, its designer-mode request
// and whether its editing dialog has run. The operations work on the main
// window the process made at start (hidden when activated by the bus).
//
// TAutomationService serves the operations at DownloaderObjectPath under
// the bus name DownloaderBusName (docs/outside-servers.md): every client
// (unique bus name) gets its own TApp on its first call; "Release", or the
// client leaving the bus, drops it. One call runs at a time: a call that
// arrives while an editing dialog is open is answered with the error
// DownloaderBusyError. A process activated by the bus quits once its last
// client is gone. An editing window whose caller leaves the bus is
// cancelled.
#pragma once

#include <QDBusVirtualObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QDBusServiceWatcher;
class TfrmMain;

constexpr const char* DownloaderBusName = "com.kavextechnologies.KDDownloader2";
constexpr const char* DownloaderObjectPath = "/App";
constexpr const char* DownloaderInterface = "com.kavextechnologies.KDDownloader2.IApplication";
constexpr const char* DownloaderBusyError = "com.kavextechnologies.KDDownloader2.Error.Busy";

// The main window the automation operations work on (the hidden one of an
// activated process); null before it exists.
TfrmMain* AutomationMainWindow();
void SetAutomationMainWindow(TfrmMain* window);

class TApp {
public:
    int32_t LastErrorID = 0;
    QString DetailedErrorText;
    QString ErrorText;
    QString ErrorArgument;
    QString UserName;
    bool DesignerMode = false;
    // The editing dialog has run: this client's main-window reference is
    // empty from then on, so the generate operations fail.
    bool MainWindowReleased = false;

    // The editing dialog; runModal shows the window and answers true for
    // OK (tests stand in for the user here). 1 written back, 0 cancelled,
    // 2 no such device-mode file.
    int16_t SetMemoryCards(const QString& devModeFile, const QString& device, const QString& driver,
                           const QString& port, const std::function<bool(TfrmMain&)>& runModal);
    bool Login(const QString& userName);
    int32_t GenerateDownloadStream(const QString& devModeFile, const QString& printerName, const QString& tempFile,
                                   int32_t kind, const QString& objectData, const QString& moreInfo);
    int32_t GenerateDownloadStreamForAll(const QString& devModeFile, const QString& printerName,
                                         const QString& tempFile, int32_t kind);
    // The texts of ids 1, 2 and 5 are translated here.
    QString LastErrorMessage() const;
    QString LastDetailedErrorMessage() const;
    int32_t SetProperty(const QString& property);

private:
    // Steps shared by both generate operations; 0 when the window has its
    // items, else the result to answer.
    int32_t PrepareGenerate(const QString& devModeFile, const QString& printerName, TfrmMain*& window);
    void TakeItemError(const std::shared_ptr<class IDownloadable>& item);
};

class TAutomationService : public QDBusVirtualObject {
public:
    // quitWhenIdle: the process was activated and ends after its last client.
    explicit TAutomationService(bool quitWhenIdle, QObject* parent = nullptr);
    ~TAutomationService() override;

    // Takes the bus name and the object path; false when the session bus
    // is absent or the name is taken.
    bool Register();

    // How the editing dialog is shown (tests answer here).
    std::function<bool(TfrmMain&)> RunEditDialog;

    size_t ClientCount() const { return clients_.size(); }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void DropClient(const QString& client);
    void QuitWhenIdle();
    bool quitWhenIdle_;
    bool busy_ = false;
    QString busyClient_;
    TfrmMain* editing_ = nullptr;
    bool servedOnce_ = false;
    std::map<QString, std::unique_ptr<TApp>> clients_;
    QDBusServiceWatcher* watcher_;
};
