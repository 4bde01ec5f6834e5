#include "downloader/DownloaderProgram.h"

#include "downloader/AutomationServer.h"
#include "downloader/Registration.h"
#include "downloader/TSettings.h"
#include "downloader/TdmData.h"
#include "downloader/TfrmMain.h"
#include "drivers/Drivers.h"
#include "platform/vcl/Forms.h"
#include "platform/win/shell/HtmlHelp.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

bool HasOption(const QStringList& words, const char* option)
{
    const QString dash = QString::fromLatin1(option);
    QString slash = dash;
    slash[0] = u'/';
    for (qsizetype i = 1; i < words.size(); ++i)
        if (words[i].compare(dash, Qt::CaseInsensitive) == 0 || words[i].compare(slash, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The help stand-in lives as long as the run that installed it.
class THelpInstallation {
public:
    THelpInstallation() { vcl::Application().HtmlHelp = &help_; }
    ~THelpInstallation() { vcl::Application().HtmlHelp = nullptr; }

private:
    THtmlHelpDll help_;
};

} // namespace

int RunDownloader(const QStringList& words, const TDownloaderShownHook& shown)
{
    // The printer drivers of this suite are part of the system's drivers:
    // without them no printer of the family is listed.
    RegisterKavexDrivers();
    if (HasOption(words, "-regserver") || HasOption(words, "-unregserver")) {
        QString error, warning;
        const bool ok = HasOption(words, "-regserver")
                            ? RegisterDownloader(QApplication::applicationFilePath(), error, &warning)
                            : UnregisterDownloader(error);
        if (!ok)
            std::fprintf(stderr, "KDDownloader2: %s\n", qPrintable(error));
        if (!warning.isEmpty())
            std::fprintf(stderr, "KDDownloader2: %s\n", qPrintable(warning));
        return ok ? 0 : 1;
    }
    const bool automation = HasOption(words, AutomationOption);
    SetDownloaderStartMode(automation ? TStartMode::Automation : TStartMode::Desktop);
    THelpInstallation help;

    TdmData data;
    data.OpenDictionary();
    {
        TSettings settings;
        LoadSettings(settings);
        data.SelectLanguage(settings.Language);
    }

    TfrmMain window;
    window.FormCreate(words);
    int status = 0;
    if (automation) {
        QApplication::setQuitOnLastWindowClosed(false);
        SetAutomationMainWindow(&window);
        TAutomationService service(true);
        if (!service.Register()) {
            std::fprintf(stderr, "KDDownloader2: the automation service cannot take its bus name\n");
            status = 1;
        } else {
            status = QApplication::exec();
        }
        SetAutomationMainWindow(nullptr);
    } else {
        if (!window.FormShow())
            return 0;
        QObject::connect(&window, &QDialog::finished, qApp, &QApplication::quit);
        window.show();
        // Started by another program (the designer's Tools menu), the window
        // comes up in front of it. The splash gives way once the window is
        // up, also where the window system does not activate it.
        window.raise();
        window.activateWindow();
        QTimer::singleShot(0, &window, [&window] { window.FormActivate(); });
        if (shown)
            QTimer::singleShot(0, &window, [&window, &shown] { shown(window); });
        status = QApplication::exec();
    }
    window.FormDestroy();
    return status;
}
