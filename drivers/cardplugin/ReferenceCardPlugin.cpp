/*
 * Implements a memory-card plug-in whose plug-in, slot, collection and item objects work on one
 * shared state: printer name, card data, slot number and list of items. Adding or editing asks a
 * chooser, or a dialog when none is set, and puts a new font or picture object in the list.
 * Downloading, removing, test printing, formatting and asking for memory used build a fixed-size
 * record, send it through the printer driver's pass-through escape and read the answer from the
 * same buffer. The printer must be set before such a request can succeed. Saving and loading
 * convert between the item list and a card file, without the printer.
 */
#include "drivers/cardplugin/ReferenceCardPlugin.h"

#include "drivers/CardOperations.h"
#include "drivers/CardPluginApi.h"
#include "drivers/Drivers.h"
#include "drivers/MmfCardFile.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/printing/Printers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The numbers that GetMaxFonts and GetMaxPictures report to the host.
constexpr int32_t MaxFonts = 32, MaxPictures = 64;

// One slot for the whole library, returned by reference so that the exported setter can write it.
// While it is null, ChooseFont and ChoosePicture fall back to dialogs.
TReferenceCardChooser& Chooser()
{
    static TReferenceCardChooser chooser = nullptr;
    return chooser;
}

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

std::u16string W(const QString& s)
{
    return s.toStdU16String();
}

// Widget dialogs need a QApplication; with none, or with a plain QCoreApplication, the cast gives
// null. The offscreen and minimal platforms show no window, so a modal dialog there would wait for
// an answer nobody can give.
bool DialogsPossible()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QGuiApplication::platformName() != QStringLiteral("offscreen") &&
           QGuiApplication::platformName() != QStringLiteral("minimal");
}

// "family|style|file" of every installed TrueType or OpenType font.
std::vector<std::u16string> InstalledFonts()
{
    std::vector<std::u16string> fonts;
    // This call builds a configuration of its own rather than returning the current one, so it has
    // to be destroyed below.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* set = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
    if (FcFontSet* list = FcFontList(config, pattern, set)) {
        for (int i = 0; i < list->nfont; ++i) {
            // These pointers refer to text inside the pattern; the text is copied into a QString
            // before the font set is destroyed.
            FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
            // Family and file are required, since a choice without them can not become an item.
            // The style may be missing and is then given as "Regular".
            if (FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(list->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetString(list->fonts[i], FC_STYLE, 0, &style);
            const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
            const QString suffix = QFileInfo(path).suffix().toLower();
            if (suffix != QStringLiteral("ttf") && suffix != QStringLiteral("otf"))
                continue;
            fonts.push_back(W(QString::fromUtf8(reinterpret_cast<const char*>(family)) + u'|' +
                              QString::fromUtf8(style ? reinterpret_cast<const char*>(style) : "Regular") + u'|' +
                              path));
        }
        FcFontSetDestroy(list);
    }
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // fontconfig promises no useful order; sorting puts the styles of a family next to each other
    // in the dialog.
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

// Fills chosen with family, style and file, and returns true only when there are exactly three
// parts and the file exists. The chooser's answer passes the same test as the dialog's, so
// FontFromChoice can index the parts without checking. On false, chosen may still hold a rejected
// answer.
bool ChooseFont(QStringList& chosen)
{
    const std::vector<std::u16string> fonts = InstalledFonts();
    std::u16string answer;
    if (Chooser()) {
        if (!Chooser()(0, fonts, answer))
            return false;
    } else {
        if (!DialogsPossible() || fonts.empty())
            return false;
        QStringList items;
        // The label drops the file: "Arial|Bold|/f/a.ttf" is shown as "Arial Bold". Labels keep
        // the order of fonts, so the position of the chosen label leads back to the full text.
        for (const auto& f : fonts)
            items << Q(f).section(u'|', 0, 1).replace(u'|', u' ');
        bool ok = false;
        const QString item = QInputDialog::getItem(nullptr, QStringLiteral("Add Font"), QStringLiteral("Font:"), items,
                                                   0, false, &ok);
        const qsizetype index = items.indexOf(item);
        if (!ok || index < 0)
            return false;
        answer = fonts[size_t(index)];
    }
    chosen = Q(answer).split(u'|');
    return chosen.size() == 3 && QFileInfo(chosen[2]).isFile();
}

// The folder is only where the choice starts; the answer may lie elsewhere. Cancelling the dialog
// gives an empty name, which the last test turns into false, as it does a name that is no existing
// file.
bool ChoosePicture(const QString& folder, QString& file)
{
    std::u16string answer;
    if (Chooser()) {
        if (!Chooser()(1, {W(folder)}, answer))
            return false;
    } else {
        if (!DialogsPossible())
            return false;
        answer = W(QFileDialog::getOpenFileName(nullptr, QStringLiteral("Add Picture"), folder,
                                                QStringLiteral("Pictures (*.bmp *.png *.pcx *.gif *.jpg *.tif *.wmf *.emf)")));
    }
    file = Q(answer);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

// The card operations go to the printer's driver through its pass-through
// channel; the record comes back with the driver's answer.
class TPrinterLink {
public:
    // Empty until SetPrinter is called; Send fails for as long as it is.
    QString Printer;

    // Builds the request, sends it and replaces record with what the driver left in the packet.
    // Returns true only if the driver answered 1. Callers read the id and byte count from record
    // only after true, because after an early failure it still holds the request.
    bool Send(int command, int slot, int kind, std::vector<uint8_t>& record, int32_t id = 0,
              const QString& name = {}, const QString& file = {}, const QString& sample = {})
    {
        // Zeroing first leaves unused fields at 0 and ends each text, since put copies at most
        // room - 1 bytes.
        record.assign(size_t(CardOp::RecordSize), 0);
        WriteLE16(record.data() + CardOp::Size, uint16_t(CardOp::RecordSize));
        WriteLE16(record.data() + CardOp::Slot, uint16_t(slot));
        WriteLE16(record.data() + CardOp::Kind, uint16_t(kind));
        WriteLE32(record.data() + CardOp::Id, uint32_t(id));
        // A text longer than its field is cut where a character begins, so
        // the driver never reads half a character.
        auto put = [&](int at, int room, const QString& text) {
            const QByteArray bytes = text.toUtf8();
            // For example, with room 4 the text "abé" is the bytes 61 62 C3 A9. The limit is 3,
            // but byte 3 is A9, a continuation byte, so n steps back to 2 and "ab" is copied.
            size_t n = std::min<size_t>(size_t(bytes.size()), size_t(room - 1));
            while (n > 0 && n < size_t(bytes.size()) && (uchar(bytes[qsizetype(n)]) & 0xC0) == 0x80)
                --n;
            std::memcpy(record.data() + at, bytes.constData(), n);
        };
        put(CardOp::Name, CardOp::NameSize, name);
        put(CardOp::File, CardOp::FileSize, file);
        put(CardOp::Sample, CardOp::SampleSize, sample);
        // A shortened name or sample is still usable, but a shortened path would point to another
        // file or none, so a path that does not fit with its closing zero is refused. A negative
        // slot means none was chosen.
        if (slot < 0 || Printer.isEmpty() || file.toUtf8().size() >= CardOp::FileSize)
            return false;
        RegisterKavexDrivers();
        TPrinterEntry entry;
        if (!FindPrinterEntry(Printer.toStdString().c_str(), &entry))
            return false;
        HDC dc = CreateDC(entry.Driver.c_str(), entry.Name.c_str(), entry.Port.c_str(), nullptr);
        if (!dc)
            return false;
        // Three 16-bit words come before the record: the packet's whole length at 0, the command
        // at 2 and the answer at 4. The record starts at 6.
        const int n = CardOp::RecordSize + 6;
        std::vector<char> packet(size_t(n), 0);
        WriteLE16(packet.data(), uint16_t(n));
        WriteLE16(packet.data() + 2, uint16_t(command));
        // The answer word starts at a value other than 1, so a driver that leaves it alone is not
        // taken to have succeeded.
        WriteLE16(packet.data() + 4, uint16_t(-123));
        std::memcpy(packet.data() + 6, record.data(), record.size());
        // No output buffer is passed: the answer and the changed record are read from the same
        // packet that was sent.
        const int r = Escape(dc, PASSTHROUGH, n, packet.data(), nullptr);
        DeleteDC(dc);
        if (r < 0)
            return false;
        std::memcpy(record.data(), packet.data() + 6, record.size());
        // A non-negative escape result only says that the call went through; whether the operation
        // worked is in the answer word, read as signed.
        return int16_t(ReadLE16(packet.data() + 4)) == 1;
    }
};

// Held through one shared_ptr by the plug-in and the collection, slot and item objects it makes,
// so a change through one is seen by the others. A printer set on the plug-in, for instance, is
// the one an item's Download uses.
struct TState {
    TPrinterLink Link;
    // Its size, description and original name are current, but its font and picture lists are not
    // kept in step with Items: SaveCard rebuilds them in a copy.
    TMmfCard Card;
    // Set through the slot object and used by GetMemoryUsed; the other card operations are given
    // their slot as an argument. At -1, Send refuses the request.
    int32_t SlotIndex = -1;
    std::u16string TestString = u"This is test string. ABC abc 123";
    // The working list of the card's contents. An item's index is its position here, so deleting
    // one moves those behind it down.
    std::vector<TCardItem> Items;
};

// What fonts and pictures have in common. Base is the interface to implement and Data the record
// stored in the card file; the derived class supplies Kind, Name and File, which the shared
// operations use to fill requests. Methods return PluginOk even when an operation fails: the
// failure is told in ok, or in result for the download stream.
template <class Base, class Data>
class TItem : public Base {
public:
    TItem(std::shared_ptr<TState> state, Data data) : d(std::move(data)), state_(std::move(state)) {}
    // Public because SaveCard copies it straight into the card being written. Download state is
    // kept here too, so it is handed to the card writer with the rest.
    Data d;

    PluginStatus GetKind(int32_t& kind) override { kind = Kind(); return PluginOk; }
    PluginStatus Download(int32_t slot, bool& ok, PluginStatus& status) override
    {
        status = PluginOk;
        std::vector<uint8_t> record;
        ok = state_->Link.Send(CardOp::Download, slot, Kind(), record, 0, Q(Name()), File());
        // The driver's id and size are taken over only on success, so a failed download leaves the
        // earlier values as they were.
        if (ok) {
            d.Downloaded = true;
            d.DownloadId = int32_t(ReadLE32(record.data() + CardOp::Id));
            d.DataSize = int32_t(ReadLE32(record.data() + CardOp::Bytes));
        }
        return PluginOk;
    }
    PluginStatus Remove(int32_t slot, bool& ok, PluginStatus& status) override
    {
        status = PluginOk;
        std::vector<uint8_t> record;
        // The item is identified by the id its download returned; no name or file is sent.
        ok = state_->Link.Send(CardOp::Remove, slot, Kind(), record, d.DownloadId);
        if (ok) {
            d.Downloaded = false;
            d.DataSize = 0;
        }
        return PluginOk;
    }
    PluginStatus TestPrint(int32_t slot, bool& ok, PluginStatus& status) override
    {
        status = PluginOk;
        std::vector<uint8_t> record;
        // sample_ is set by TFont's SetTestString, so for a picture the sample text goes out
        // empty.
        ok = state_->Link.Send(CardOp::TestPrint, slot, Kind(), record, d.DownloadId, Q(Name()), {},
                               Q(sample_));
        return PluginOk;
    }
    PluginStatus GetSelected(bool& v) override { v = d.Selected; return PluginOk; }
    PluginStatus GetMarked(bool& v) override { v = marked_; return PluginOk; }
    PluginStatus SetMarked(bool v) override { marked_ = v; return PluginOk; }
    // The stream: a header line, the object data and more information as
    // given, then the item's file as it is (docs/card-download-stream.md).
    PluginStatus BuildDownloadStream(const std::u16string& tempFile, const std::u16string& objectData,
                                     const std::u16string& moreInfo, int32_t slot, int32_t& result) override
    {
        QFile in(File());
        // The whole file is held in memory and then copied into the stream, hence the limit of 64
        // MiB (67,108,864 bytes). Result 1 stands for an unreadable or too large file, result 2
        // for a failed write.
        if (!in.open(QIODevice::ReadOnly) || in.size() > 64 * 1024 * 1024) {
            result = 1;
            error_ = u"The item's file can not be read.";
            return PluginOk;
        }
        const QByteArray data = in.readAll();
        // The byte count covers only the item's file, not the two text lines between the header
        // and the data. The name is filled in last, so a "%1" inside it is not taken for a place
        // still to be filled.
        QByteArray stream = QStringLiteral("KAVEX-CARD-ITEM kind=%1 slot=%2 bytes=%3 name=%4\n")
                                .arg(Kind()).arg(slot).arg(data.size()).arg(Q(Name())).toUtf8();
        stream += Q(objectData).toUtf8() + '\n' + Q(moreInfo).toUtf8() + '\n' + data;
        std::string why;
        result = AtomicWriteFile(QFile::encodeName(Q(tempFile)).toStdString(),
                                 std::string_view(stream.constData(), size_t(stream.size())), &why)
                     ? 0
                     : 2;
        if (result)
            error_ = u"The download stream can not be written.";
        return PluginOk;
    }
    PluginStatus NotifyDesigner(int32_t& result) override { result = 0; return PluginOk; }
    PluginStatus GetErrorID(int32_t& id) override { id = error_.empty() ? 0 : 1; return PluginOk; }
    PluginStatus GetErrorMessage(std::u16string& t) override { t = error_; return PluginOk; }
    PluginStatus GetDetailedErrorMessage(std::u16string& t) override { t = error_ + u" " + W(File()); return PluginOk; }
    PluginStatus GetEstimatedSize(int32_t& v) override { v = d.EstimatedSize; return PluginOk; }
    PluginStatus GetDownloaded(bool& v) override { v = d.Downloaded; return PluginOk; }
    PluginStatus SetDownloaded(bool v) override { d.Downloaded = v; return PluginOk; }
    PluginStatus GetDataSize(int32_t& v) override { v = d.DataSize; return PluginOk; }
    PluginStatus SetDataSize(int32_t v) override { d.DataSize = v; return PluginOk; }
    PluginStatus GetID(int32_t& v) override { v = d.DownloadId; return PluginOk; }

protected:
    virtual int Kind() const = 0;
    virtual std::u16string Name() const = 0;
    virtual QString File() const = 0;
    std::shared_ptr<TState> state_;
    bool marked_ = false;
    std::u16string error_;
    std::u16string sample_;
};

// A font goes by its display name, both towards the driver and in the collection's search; AddFont
// and EditFont therefore make that name unique before constructing one.
class TFont : public TItem<IFontItem, TMmfFont> {
public:
    using TItem::TItem;
    PluginStatus GetName(std::u16string& v) override { v = Name(); return PluginOk; }
    PluginStatus GetFontName(std::u16string& v) override { v = W(d.OrigFaceName); return PluginOk; }
    PluginStatus GetFontSize(int32_t& v) override { v = d.Size; return PluginOk; }
    // Gives the set styles as comma-separated words: bold and italic become "fsBold,fsItalic", and
    // a plain font gives an empty text.
    PluginStatus GetFontStyle(std::u16string& v) override
    {
        QStringList words;
        if (d.Bold) words << QStringLiteral("fsBold");
        if (d.Italic) words << QStringLiteral("fsItalic");
        if (d.Underline) words << QStringLiteral("fsUnderline");
        if (d.StrikeOut) words << QStringLiteral("fsStrikeout");
        v = W(words.join(u','));
        return PluginOk;
    }
    PluginStatus GetFontFile(std::u16string& v) override { v = W(d.FontFile); return PluginOk; }
    PluginStatus GetCharset(int32_t& v) override { v = 0; return PluginOk; }
    PluginStatus GetWidthDots(int32_t& v) override { v = d.AveWidth; return PluginOk; }
    PluginStatus GetHeightDots(int32_t& v) override { v = d.Height; return PluginOk; }
    PluginStatus SetTestString(const std::u16string& t) override { sample_ = t; return PluginOk; }

protected:
    int Kind() const override { return CardItemFont; }
    std::u16string Name() const override { return W(d.Name); }
    QString File() const override { return d.FontFile; }
};

// A picture goes by its file path rather than its short name: two files called logo.png in
// different folders share the name "logo" but not the path. GetName gives the short name,
// GetFileName the path.
class TPicture : public TItem<IPictureItem, TMmfPicture> {
public:
    using TItem::TItem;
    PluginStatus GetName(std::u16string& v) override { v = W(d.Name); return PluginOk; }
    PluginStatus GetFileName(std::u16string& v) override { v = Name(); return PluginOk; }
    PluginStatus GetHeightDots(int32_t& v) override { v = d.Height; return PluginOk; }
    PluginStatus GetWidthDots(int32_t& v) override { v = d.Width; return PluginOk; }

protected:
    int Kind() const override { return CardItemPicture; }
    // A picture record without a file still needs something to be found by, so its short name
    // stands in.
    std::u16string Name() const override { return W(d.File.isEmpty() ? d.Name : d.File); }
    QString File() const override { return d.File; }
};

// Needs the three parts that ChooseFont guarantees when it returns true. Bold and italic are read
// from the style text, so "SemiBold Oblique" sets both.
TMmfFont FontFromChoice(const QStringList& choice)
{
    TMmfFont f;
    f.OrigFaceName = choice[0];
    f.Name = choice[0] + u' ' + choice[1];
    f.FontFile = choice[2];
    const QString style = choice[1].toLower();
    f.Bold = style.contains(QStringLiteral("bold"));
    f.Italic = style.contains(QStringLiteral("italic")) || style.contains(QStringLiteral("oblique"));
    f.Size = 12;
    // 12 points at the printer's 203 dots per inch.
    f.Height = 12 * 203 / 72;
    // The height above is 2436 / 72 = 33 in whole numbers, which makes this 16. Multiplying before
    // dividing matters there: 203 / 72 first would give 2 and a height of 24.
    f.AveWidth = f.Height / 2;
    // The size is compared in 64 bits and capped before the cast, so a huge file can not turn into
    // a negative estimate.
    f.EstimatedSize = int(std::min<qint64>(QFileInfo(f.FontFile).size(), INT32_MAX));
    return f;
}

// The estimate rounds each row up to whole bytes: 100 by 50 dots is (100 + 7) / 8 = 13 bytes a
// row, 650 in all. The product is formed in 64 bits and capped at INT32_MAX.
TMmfPicture PictureFromFile(const QString& file)
{
    TMmfPicture p;
    p.File = file;
    p.Name = QFileInfo(file).completeBaseName();
    const QSize size = QImageReader(file).size();
    // A file whose size the reader can not tell gives -1 by -1; the lower bound turns that into
    // one dot by one.
    p.Width = std::max(size.width(), 1);
    p.Height = std::max(size.height(), 1);
    // One bit a dot on the card.
    p.EstimatedSize = int(std::min<qint64>(qint64(p.Width + 7) / 8 * p.Height, INT32_MAX));
    return p;
}

// A view of the shared item list with no items of its own, so several collections made by GetItems
// show the same contents. Cancelling a choice is not an error: status stays PluginOk, and the add
// methods report it by index -1.
class TCollection : public ICardItemCollection {
public:
    explicit TCollection(std::shared_ptr<TState> state) : s_(std::move(state)) {}

    PluginStatus GetCount(int32_t& count) override { count = int32_t(s_->Items.size()); return PluginOk; }
    PluginStatus GetItem(int32_t index, TCardItem& item) override
    {
        if (index < 0 || size_t(index) >= s_->Items.size())
            return PluginBadArgument;
        item = s_->Items[size_t(index)];
        return PluginOk;
    }
    PluginStatus AddFont(TCardItem& item, int32_t& index, PluginStatus& status) override
    {
        status = PluginOk;
        index = -1;
        QStringList choice;
        if (!ChooseFont(choice))
            return PluginOk;
        TMmfFont font = FontFromChoice(choice);
        // Must come before the item is added, because FindFont returns the first font with a
        // matching name and a second one of that name could not be reached.
        font.Name = UniqueName(font.Name, CardItemFont);
        item = std::make_shared<TFont>(s_, font);
        s_->Items.push_back(item);
        index = int32_t(s_->Items.size() - 1);
        return PluginOk;
    }
    PluginStatus AddPicture(TCardItem& item, const std::u16string& folder, int32_t& index, PluginStatus& status) override
    {
        status = PluginOk;
        index = -1;
        QString file;
        if (!ChoosePicture(Q(folder), file))
            return PluginOk;
        // Compares full paths, the text NameOf gives for a picture that has a file.
        if (Find(W(file), CardItemPicture)) {
            status = PluginBadArgument;   // the same picture twice could not be told apart
            return PluginOk;
        }
        item = std::make_shared<TPicture>(s_, PictureFromFile(file));
        s_->Items.push_back(item);
        index = int32_t(s_->Items.size() - 1);
        return PluginOk;
    }
    PluginStatus EditFont(TCardItem& item, PluginStatus& status) override
    {
        status = PluginOk;
        QStringList choice;
        if (!item || !ChooseFont(choice))
            return PluginOk;
        TMmfFont font = FontFromChoice(choice);
        font.Name = UniqueName(font.Name, CardItemFont);
        // Editing makes a new item instead of changing the old one, so whoever still holds the old
        // object sees its former data.
        Replace(item, std::make_shared<TFont>(s_, font));
        return PluginOk;
    }
    PluginStatus EditPicture(TCardItem& item, PluginStatus& status) override
    {
        status = PluginOk;
        QString file;
        // The dialog starts in the folder of the present picture.
        if (!item || !ChoosePicture(QFileInfo(Q(NameOf(item))).absolutePath(), file))
            return PluginOk;
        Replace(item, std::make_shared<TPicture>(s_, PictureFromFile(file)));
        return PluginOk;
    }
    PluginStatus DeleteFont(const TCardItem& item, bool& ok, PluginStatus& status) override
    {
        return Delete(item, ok, status);
    }
    PluginStatus DeletePicture(const TCardItem& item, bool& ok, PluginStatus& status) override
    {
        return Delete(item, ok, status);
    }
    PluginStatus FindFont(const std::u16string& name, TCardItem& item, PluginStatus& status) override
    {
        status = PluginOk;
        item = Find(name, CardItemFont);
        return PluginOk;
    }
    PluginStatus FindPicture(const std::u16string& name, TCardItem& item, PluginStatus& status) override
    {
        status = PluginOk;
        item = Find(name, CardItemPicture);
        return PluginOk;
    }
    PluginStatus SetTestString(const std::u16string& text) override { s_->TestString = text; return PluginOk; }

private:
    // The key Find compares. The picture test comes first because a picture's GetName gives only
    // the short name, which need not be unique. A null item gives an empty text.
    static std::u16string NameOf(const TCardItem& item)
    {
        std::u16string name;
        if (auto* p = dynamic_cast<IPictureItem*>(item.get()))
            p->GetFileName(name);
        else if (item)
            item->GetName(name);
        return name;
    }
    TCardItem Find(const std::u16string& name, int32_t kind)
    {
        for (const TCardItem& item : s_->Items) {
            int32_t k = -1;
            item->GetKind(k);
            if (k == kind && NameOf(item) == name)
                return item;
        }
        return nullptr;
    }
    // If "Arial Bold" is taken it tries "Arial Bold (2)", then "(3)", until Find comes back empty.
    // The list is finite, so the loop ends.
    QString UniqueName(const QString& name, int32_t kind)
    {
        QString unique = name;
        for (int n = 2; Find(W(unique), kind); ++n)
            unique = name + QStringLiteral(" (%1)").arg(n);
        return unique;
    }
    // Items are matched by object identity, not by name. The caller's reference is switched to the
    // replacement as well, even if the old item was not in the list.
    void Replace(TCardItem& item, TCardItem replacement)
    {
        std::replace(s_->Items.begin(), s_->Items.end(), item, replacement);
        item = std::move(replacement);
    }
    // Takes the item out of the list only; nothing is sent to the printer. Removing the data from
    // the card itself is the item's own Remove. An item not in the list gives ok = false.
    PluginStatus Delete(const TCardItem& item, bool& ok, PluginStatus& status)
    {
        status = PluginOk;
        const auto it = std::find(s_->Items.begin(), s_->Items.end(), item);
        ok = it != s_->Items.end();
        if (ok)
            s_->Items.erase(it);
        return PluginOk;
    }
    std::shared_ptr<TState> s_;
};

// Writes through to the shared state, so a size or description set here is what SaveCard stores.
// Setters with an unnamed parameter accept the value and drop it.
class TSlotObject : public ICardSlot {
public:
    explicit TSlotObject(std::shared_ptr<TState> state) : s_(std::move(state)) {}
    PluginStatus SetCardFile(const std::u16string& t) override { s_->Card.OrgName = Q(t); return PluginOk; }
    PluginStatus SetInstalledFile(const std::u16string&) override { return PluginOk; }
    PluginStatus GetCardSize(int32_t& v) override { v = s_->Card.CardSize; return PluginOk; }
    // A negative size is stored as 0.
    PluginStatus SetCardSize(int32_t v) override { s_->Card.CardSize = std::max(v, 0); return PluginOk; }
    PluginStatus SetSlotName(const std::u16string&) override { return PluginOk; }
    PluginStatus GetDescription(std::u16string& t) override { t = W(s_->Card.Description); return PluginOk; }
    PluginStatus SetDescription(const std::u16string& t) override { s_->Card.Description = Q(t); return PluginOk; }
    PluginStatus GetCapacityTracked(bool& v) override { v = true; return PluginOk; }
    PluginStatus SetPluginName(const std::u16string&) override { return PluginOk; }
    PluginStatus SetPluginInfo(const std::u16string&) override { return PluginOk; }
    PluginStatus SetSlotIndex(int32_t v) override { s_->SlotIndex = v; return PluginOk; }

private:
    std::shared_ptr<TState> s_;
};

// The root object: it creates the shared state and hands it to each collection, slot and item it
// makes. For card operations the outcome is in ok; SaveCard and LoadCard report theirs in status.
class TPlugin : public ICardPlugin {
public:
    PluginStatus FormatCard(int32_t slot, bool& ok, PluginStatus& status) override
    {
        status = PluginOk;
        std::vector<uint8_t> record;
        ok = s_->Link.Send(CardOp::Format, slot, 0, record);
        return PluginOk;
    }
    PluginStatus GetMemoryUsed(int32_t& bytes, PluginStatus& status) override
    {
        std::vector<uint8_t> record;
        const bool ok = s_->Link.Send(CardOp::MemoryUsed, s_->SlotIndex, 0, record);
        // A failed request and an empty card both give 0 with status PluginOk, so the caller can
        // not tell them apart.
        bytes = ok ? int32_t(ReadLE32(record.data() + CardOp::Bytes)) : 0;
        status = PluginOk;
        return PluginOk;
    }
    PluginStatus SaveCard(const std::u16string& file, PluginStatus& status) override
    {
        // Works on a copy so that the shared card stays as it is. The copied lists date from the
        // last load and are cleared, then filled from Items.
        TMmfCard card = s_->Card;
        card.Fonts.clear();
        card.Pictures.clear();
        // Fonts and pictures go into separate lists, so their mixed order is not kept: font,
        // picture, font comes back from LoadCard as font, font, picture, with new indexes.
        for (const TCardItem& item : s_->Items) {
            if (auto* f = dynamic_cast<TFont*>(item.get()))
                card.Fonts.push_back(f->d);
            else if (auto* p = dynamic_cast<TPicture*>(item.get()))
                card.Pictures.push_back(p->d);
        }
        const std::string text = WriteMmfCard(card);
        status = AtomicWriteFile(QFile::encodeName(Q(file)).toStdString(), text) ? PluginOk : PluginFailed;
        // Unlike LoadCard, which returns PluginOk and tells a failure in status alone, this
        // returns the failure as well.
        return status;
    }
    PluginStatus LoadCard(const std::u16string& file, PluginStatus& status) override
    {
        // Cleared before reading, so after a failed load no items of the previous card remain.
        s_->Items.clear();
        std::string bytes;
        TMmfCard card;
        if (!ReadWholeFile(QFile::encodeName(Q(file)).toStdString(), &bytes, nullptr, MaxMmfFileSize) ||
            !ParseMmfCard(bytes, card)) {
            // An unreadable card file loads as an empty card.
            s_->Card.Fonts.clear();
            s_->Card.Pictures.clear();
            status = PluginFailed;
            return PluginOk;
        }
        // The file is parsed into a local card and taken over only once parsing has succeeded.
        s_->Card = card;
        for (const TMmfFont& f : card.Fonts)
            s_->Items.push_back(std::make_shared<TFont>(s_, f));
        for (const TMmfPicture& p : card.Pictures)
            s_->Items.push_back(std::make_shared<TPicture>(s_, p));
        status = PluginOk;
        return PluginOk;
    }
    PluginStatus GetItems(std::shared_ptr<ICardItemCollection>& items, PluginStatus& status) override
    {
        items = std::make_shared<TCollection>(s_);
        status = PluginOk;
        return PluginOk;
    }
    PluginStatus SetPrinter(const std::u16string& printer) override { s_->Link.Printer = Q(printer); return PluginOk; }
    PluginStatus GetSupportsFonts(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetSupportsPictures(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetFontRemoveSupported(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetPictureRemoveSupported(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetStatusPrintSupported(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetMaxFonts(int32_t& v) override { v = MaxFonts; return PluginOk; }
    PluginStatus GetMaxPictures(int32_t& v) override { v = MaxPictures; return PluginOk; }
    // The virtual printer keeps its cards itself: the driver needs no copy
    // of the card file.
    PluginStatus AssignCardFile(int32_t, const std::u16string& file, std::u16string& installed, bool& ok,
                                PluginStatus& status) override
    {
        // The name is noted just as SetCardFile of the slot object does; the empty installed name
        // tells the caller that no copy was made.
        s_->Card.OrgName = Q(file);
        installed.clear();
        ok = true;
        status = PluginOk;
        return PluginOk;
    }
    PluginStatus GetVersion(std::u16string& v) override { v = u"1.0"; return PluginOk; }
    PluginStatus StatusPrint(int32_t slot, bool& ok, PluginStatus& status) override
    {
        status = PluginOk;
        std::vector<uint8_t> record;
        ok = s_->Link.Send(CardOp::StatusPrint, slot, 0, record);
        return PluginOk;
    }
    PluginStatus GetSlot(std::shared_ptr<ICardSlot>& slot) override
    {
        slot = std::make_shared<TSlotObject>(s_);
        return PluginOk;
    }
    PluginStatus GetFormatSupported(bool& v) override { v = true; return PluginOk; }
    PluginStatus GetFirmwareSupported(bool& v) override { v = false; return PluginOk; }
    PluginStatus Initialize(int32_t, int32_t, const std::u16string&, intptr_t) override { return PluginOk; }
    PluginStatus GetCardSizeSupported(bool& v) override { v = true; return PluginOk; }

private:
    std::shared_ptr<TState> s_ = std::make_shared<TState>();
};

} // namespace

// Exported with C linkage so that a program can find it by the plain name in
// ReferenceCardPluginChooserName. Passing null brings the dialogs back.
extern "C" __attribute__((visibility("default"))) void KavexReferenceCardPluginSetChooser(TReferenceCardChooser chooser)
{
    Chooser() = chooser;
}

extern "C" __attribute__((visibility("default"))) ICardPlugin* KavexCreateCardPlugin(int32_t apiVersion,
                                                                                    const char* classId)
{
    // The null test has to stand before strcmp, which may not be given a null pointer. The class
    // id must match exactly, braces and capitals included; anything else gives null.
    if (apiVersion != CardPluginApiVersion || !classId ||
        std::strcmp(classId, "{44591F62-5278-4600-9212-F27E9A1B235C}") != 0)
        return nullptr;
    // The library keeps no pointer to the new object; it belongs to the caller.
    return new TPlugin;
}
