// The downloader's start-up words and the texts it builds from outside
// values: the command line (designer mode, printer name), the reseller's
// link put into the redirect address, and a program path put into the bus's
// service file.
#include "downloader/Registration.h"
#include "downloader/TfrmMain.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    // Words are separated by NUL bytes, as the program receives them.
    QStringList words;
    QByteArray current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.append(QString::fromLocal8Bit(current));
            current.clear();
        } else {
            current.append(char(data[i]));
        }
    }
    words.append(QString::fromLocal8Bit(current));
    CommandLineDesignerMode(words);
    QString name;
    if (CommandLinePrinterName(words, name) && name.size() > words.join(QString()).size())
        __builtin_trap();
    for (const QString& word : words) {
        TWebLinkSettings link;
        link.OEM = true;
        link.OEMHTTP = word;
        const QString address = WebLinkAddress(link);
        // The link stays inside its query value.
        if (address.count(u'&') != 1 || address.contains(u'#') || address.count(u'?') != 1)
            __builtin_trap();
        const QString service = DownloaderServiceText(word);
        if (!service.isEmpty() && service.count(u'\n') != 3)
            __builtin_trap();
        StatusPanelHint(word.size() * 37 - 100);
    }
    return 0;
}
