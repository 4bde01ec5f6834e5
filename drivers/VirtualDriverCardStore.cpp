// The memory cards of the virtual label printer: what our plug-in downloads
// is kept per slot as files in the card store (profile value "CardStore",
// by default the folder "virtual-cards" of the user's data), every
// operation is logged, and status and test prints are rendered as PNG
// pages in the store's "pages" folder.
#include "drivers/CardOperations.h"
#include "drivers/DriverInterface.h"
#include "drivers/VirtualDriverProtocol.h"
#include "platform/win/folders/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The capacity of each of the virtual printer's cards.
constexpr qint64 MaxCardBytes = 64 * 1024 * 1024;

// Reads at most room bytes, so a field without a terminating zero ends at its own border and does
// not run into the next one.
QString CardText(const BYTE* p, int at, int room)
{
    const char* s = reinterpret_cast<const char*>(p + at);
    return QString::fromUtf8(s, qsizetype(strnlen(s, size_t(room))));
}

// Creates the folder on each call, so callers can write into it even after it has been deleted
// between two operations.
QDir StoreFolder(const TVirtualDriverProfile& profile)
{
    const QString store = profile.CardStore.empty()
                              ? QString::fromStdString(KavexHome()) + QStringLiteral("/virtual-cards")
                              : QString::fromStdString(profile.CardStore);
    QDir().mkpath(store);
    return QDir(store);
}

// Slots count from 0, so the first card is the folder "slot0".
QDir SlotFolder(const TVirtualDriverProfile& profile, int slot)
{
    QDir store = StoreFolder(profile);
    const QString name = QStringLiteral("slot%1").arg(slot);
    store.mkpath(name);
    return QDir(store.filePath(name));
}

// Items are files "<F|P><id>_<name>.<extension>": the folder is the card.
struct TStoredItem {
    QChar kind;
    int id = 0;
    // The name as it stands in the file name, already changed by SafeName, not the one the
    // download record carried.
    QString name;
    QString path;
    qint64 bytes = 0;
};

// Reads the card afresh from its file names; no separate index is kept. "F00012_Arial_Bold.ttf"
// gives kind F, id 12 and the name "Arial_Bold", because only the first underscore separates.
// Files of another form are left out, so they neither count as used memory nor disappear when the
// card is formatted.
std::vector<TStoredItem> StoredItems(const QDir& folder)
{
    std::vector<TStoredItem> items;
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files, QDir::Name)) {
        const QString base = f.completeBaseName();
        const qsizetype bar = base.indexOf(u'_');
        bool number = false;
        // The underscore must leave room for the kind and at least one digit. Otherwise number
        // stays false, and the test below ends before it reads base[0] of a name that may be
        // empty.
        const int id = bar > 1 ? base.mid(1, bar - 1).toInt(&number) : 0;
        if (!number || (base[0] != u'F' && base[0] != u'P'))
            continue;
        items.push_back({base[0], id, base.mid(bar + 1), f.absoluteFilePath(), f.size()});
    }
    return items;
}

// Dots, slashes and blanks become underscores, so the result is a single file name part and the
// dot before the extension stays the last one. "Arial Bold" gives "Arial_Bold"; letters of any
// script are kept.
QString SafeName(const QString& name)
{
    QString safe;
    for (QChar c : name.left(40))
        safe += c.isLetterOrNumber() || c == u'-' ? c : QChar(u'_');
    return safe.isEmpty() ? QStringLiteral("item") : safe;
}

// Qt's fonts need a QGuiApplication. In a process with only a QCoreApplication, or with none, the
// pages are still made but without text.
bool CanDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A 1-bit page in the store's "pages" folder; answers its path.
QString SavePage(const TVirtualDriverProfile& profile, const QString& kind, int slot, const QImage& page)
{
    QDir store = StoreFolder(profile);
    store.mkpath(QStringLiteral("pages"));
    QDir pages(store.filePath(QStringLiteral("pages")));
    const QString prefix = QStringLiteral("%1-slot%2-").arg(kind).arg(slot);
    // The number follows from the pages of the same kind and slot already there: the first is
    // "status-slot0-001.png".
    const int n = int(pages.entryList({prefix + QStringLiteral("*.png")}, QDir::Files).size()) + 1;
    const QString path = pages.filePath(prefix + QStringLiteral("%1.png").arg(n, 3, 10, QChar(u'0')));
    // A threshold instead of dithering turns each pixel plainly black or white, which keeps the
    // edges of letters sharp.
    page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(path, "PNG");
    return path;
}

QImage StatusPage(int slot, const std::vector<TStoredItem>& items)
{
    // Each item takes a line of 24 pixels. With 3 items the page is 152 high and the last baseline
    // lies at 66 + 2 * 24 = 114, inside the frame.
    QImage page(800, 80 + 24 * int(items.size()), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.drawRect(4, 4, page.width() - 9, page.height() - 9);
    if (CanDrawText()) {
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(16, 36, QStringLiteral("Memory card status, slot %1: %2 items").arg(slot).arg(items.size()));
        int y = 66;
        for (const TStoredItem& item : items) {
            painter.drawText(16, y, QStringLiteral("%1 %2  %3  %4 bytes").arg(item.kind).arg(item.id).arg(item.name).arg(item.bytes));
            y += 24;
        }
    }
    return page;
}

QImage TestPage(const TStoredItem& item, const QString& sample)
{
    QImage page(800, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    // Pictures come first because they need no font and so print without a QGuiApplication too.
    // One that cannot be read leaves the page blank.
    if (item.kind == u'P') {
        QImage picture(item.path);
        // Scales up as well as down: a picture of 400 by 400 is drawn at 280 by 280.
        if (!picture.isNull())
            painter.drawImage(QRect(QPoint(10, 10), picture.size().scaled(780, 280, Qt::KeepAspectRatio)), picture);
        return page;
    }
    if (!CanDrawText())
        return page;
    // The font is registered with the application just for this page. When the file does not load,
    // id is -1, there are no families and the sample is drawn in DejaVu Sans.
    const int id = QFontDatabase::addApplicationFont(item.path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    QFont font(families.value(0, QStringLiteral("DejaVu Sans")), 28);
    // The face the file holds, not only its family: a family's bold italic
    // file prints bold and italic.
    const QRawFont face(item.path, 28);
    if (id >= 0 && face.isValid()) {
        font.setWeight(QFont::Weight(face.weight()));
        font.setStyle(face.style());
        if (!face.styleName().isEmpty())
            font.setStyleName(face.styleName());
    }
    painter.setFont(font);
    painter.drawText(QRect(10, 10, 780, 280), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, sample);
    // The painter still holds the font, so it has to finish before the font is removed.
    painter.end();
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
    return page;
}

} // namespace

// The return value tells whether the command was dealt with here, and result whether it succeeded:
// a refused or failed operation answers true with result 0. The record is changed in place, and
// only by a successful download or a memory query; the other commands report through result and
// the log.
bool AnswerVirtualCardOperation(const TVirtualDriverProfile& profile, int command, BYTE* p, int length,
                                int& result, std::string& log)
{
    using namespace CardOp;
    result = 0;
    // Has to come before the reads below, which take their fields from anywhere in the record.
    if (!p || length < RecordSize) {
        log += "CARD " + std::to_string(command) + " MALFORMED\n";
        return true;
    }
    const int slot = ReadLE16(p + Slot);
    const int kind = ReadLE16(p + Kind);
    const int32_t id = int32_t(ReadLE32(p + Id));
    // The larger number counts, so a profile that names two slots but gives no count still has
    // two.
    const int slots = std::max(profile.SlotCount, int(profile.Slots.size()));
    // Kind is checked just for download, remove and test print, which concern one item; the other
    // three commands work on the whole card and ignore it.
    if (slot >= slots || slot >= DriverRec::CardSlots || (command != Format && command != MemoryUsed &&
                                                          command != StatusPrint && kind != 0 && kind != 1)) {
        log += "CARD " + std::to_string(command) + " REFUSED SLOT " + std::to_string(slot) + "\n";
        return true;
    }
    const QDir folder = SlotFolder(profile, slot);
    std::vector<TStoredItem> items = StoredItems(folder);
    const QChar letter = kind == 0 ? QChar(u'F') : QChar(u'P');
    // An item is found by kind and id together, so a font's id given with the picture kind finds
    // nothing.
    auto find = [&](int32_t wanted) {
        return std::find_if(items.begin(), items.end(),
                            [&](const TStoredItem& i) { return i.kind == letter && i.id == wanted; });
    };
    auto line = [&](const QString& text) { log += ("CARD " + text + "\n").toStdString(); };
    switch (command) {
    case Download: {
        const QString source = CardText(p, File, FileSize);
        const QString name = CardText(p, Name, NameSize);
        // Ids are given out across both kinds, starting at 1 on an empty card. With items 1, 2 and
        // 5 the next is 6; once 5 is removed, it is 3 again.
        int32_t next = 1;
        for (const TStoredItem& i : items)
            next = std::max(next, i.id + 1);
        const QString target = folder.filePath(QStringLiteral("%1%2_%3.%4")
                                                   .arg(letter)
                                                   .arg(next, 5, 10, QChar(u'0'))
                                                   .arg(SafeName(name), QFileInfo(source).suffix().left(8)));
        // A card holds at most MaxCardBytes: a download that would not fit
        // is refused like one the printer cannot read.
        qint64 used = 0;
        for (const TStoredItem& i : items)
            used += i.bytes;
        const QFileInfo sourceInfo(source);
        // The size is tested before the copy, so a refused download leaves no file behind. A card
        // filled to exactly 64 MB is still accepted. QFile::copy does not overwrite an existing
        // target but fails.
        if (source.isEmpty() || !sourceInfo.isFile() || used + sourceInfo.size() > MaxCardBytes ||
            !QFile::copy(source, target)) {
            line(QStringLiteral("DOWNLOAD SLOT %1 KIND %2 FAILED %3").arg(slot).arg(kind).arg(name));
            return true;
        }
        const qint64 bytes = QFileInfo(target).size();
        // Hands the new id back in the record; the caller needs it to remove or test the item
        // later.
        WriteLE32(p + Id, uint32_t(next));
        WriteLE32(p + Bytes, uint32_t(std::min<qint64>(bytes, INT32_MAX)));
        // The name is filled in last, because a "%1" inside it would be taken for a place marker
        // by a later arg.
        line(QStringLiteral("DOWNLOAD SLOT %1 KIND %2 ID %3 BYTES %4 NAME %5").arg(slot).arg(kind).arg(next).arg(bytes).arg(name));
        result = 1;
        return true;
    }
    case Remove: {
        const auto it = find(id);
        if (it == items.end() || !QFile::remove(it->path)) {
            line(QStringLiteral("REMOVE SLOT %1 KIND %2 ID %3 FAILED").arg(slot).arg(kind).arg(id));
            return true;
        }
        line(QStringLiteral("REMOVE SLOT %1 KIND %2 ID %3").arg(slot).arg(kind).arg(id));
        result = 1;
        return true;
    }
    case Format:
        // Goes through the items of both kinds; the logged number is that of the items found
        // before the removal.
        for (const TStoredItem& i : items)
            QFile::remove(i.path);
        line(QStringLiteral("FORMAT SLOT %1 ITEMS %2").arg(slot).arg(items.size()));
        result = 1;
        return true;
    case MemoryUsed: {
        qint64 bytes = 0;
        for (const TStoredItem& i : items)
            bytes += i.bytes;
        // The field holds 32 bits, so the sum is cut at INT32_MAX there, while the log gets the
        // full number.
        WriteLE32(p + Bytes, uint32_t(std::min<qint64>(bytes, INT32_MAX)));
        line(QStringLiteral("MEMORY SLOT %1 BYTES %2").arg(slot).arg(bytes));
        result = 1;
        return true;
    }
    case StatusPrint:
        // The page is drawn and saved while the line is put together, as the line contains its
        // path.
        line(QStringLiteral("STATUS SLOT %1 PAGE %2").arg(slot).arg(SavePage(profile, QStringLiteral("status"), slot, StatusPage(slot, items))));
        result = 1;
        return true;
    case TestPrint: {
        const auto it = find(id);
        if (it == items.end()) {
            line(QStringLiteral("TEST SLOT %1 KIND %2 ID %3 FAILED").arg(slot).arg(kind).arg(id));
            return true;
        }
        // The sample text matters for fonts only; a picture is printed as it is.
        line(QStringLiteral("TEST SLOT %1 KIND %2 ID %3 PAGE %4")
                 .arg(slot).arg(kind).arg(id)
                 .arg(SavePage(profile, QStringLiteral("test"), slot, TestPage(*it, CardText(p, Sample, SampleSize)))));
        result = 1;
        return true;
    }
    // Tells the caller that the command is no card operation; result is still 0 and nothing is
    // logged.
    default:
        return false;
    }
}
