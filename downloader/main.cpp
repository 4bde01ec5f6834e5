// KDDownloader2: the fonts and graphics downloader. Started by a user it
// shows its splash and main window; started by the session bus with the
// automation option it serves the automation object with its window hidden
// and ends after its last client. "-regserver" registers the program,
// "-unregserver" removes the registration.
#include "downloader/DownloaderProgram.h"
#include "platform/win/gdi/FontConfiguration.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int code = RunDownloader(QApplication::arguments());
    ReleaseFontConfiguration();
    return code;
}
