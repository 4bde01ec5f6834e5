/*
 * Carries the downloader's requests to the printer driver and keeps PrinterState in step with the
 * platform's current printer. Functions that need the printer first copy its names and device mode
 * into PrinterState through GetPrinterDevice. QueryLumoDriver then marks the device mode and picks
 * the escape path, so it has to run before SendDriverCommand, which opens a context from that
 * state, exchanges one packet and closes the context again. The card functions build on this:
 * ReadCardInfo tells what the driver offers, ReadCardSlots fills the slots from its replies, and
 * WriteSlotsToDevMode puts them into the device mode.
 */
#include "downloader/DriverChannel.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "drivers/DriverInterface.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/shell/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t MaxName = 259;

std::string Cut(std::string text)
{
    // The limit counts bytes: a name of 300 bytes keeps its first 259.
    if (text.size() > MaxName)
        text.resize(MaxName);
    return text;
}

// A locked movable block, unlocked when it goes.
class TLocked {
public:
    // A null handle or a failed lock leaves p_ null; Size then answers 0 and the destructor
    // unlocks nothing, so users only need to test Bytes. The block itself is not owned and is
    // never freed here.
    explicit TLocked(HGLOBAL h) : h_(h), p_(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~TLocked()
    {
        if (p_)
            GlobalUnlock(h_);
    }
    // A copy would unlock the same block a second time.
    TLocked(const TLocked&) = delete;
    TLocked& operator=(const TLocked&) = delete;
    BYTE* Bytes() const { return p_; }
    DEVMODE* DevMode() const { return reinterpret_cast<DEVMODE*>(p_); }
    size_t Size() const { return p_ ? GlobalSize(h_) : 0; }

private:
    HGLOBAL h_;
    BYTE* p_;
};

// The text of a reply field: its bytes up to the first zero within the field,
// in the ANSI code page the driver answers in (or UTF-8, which a driver of
// this system may answer in as well).
QString FieldText(const uint8_t* field, size_t width)
{
    const size_t n = strnlen(reinterpret_cast<const char*>(field), width);
    return TextFromNarrow(std::string_view(reinterpret_cast<const char*>(field), n));
}

// One value for each step that can fail, so that SelectPrinterChecked can choose its message. An
// index outside the list counts as Open.
enum class TSelectFailure { None, Open, Size, Alloc, Fill };

// Selects printer index of the installed-printer list with a device mode
// fresh from its driver. The current printer changes only when all of it
// worked.
TSelectFailure SelectPrinter(int index)
{
    const std::vector<TSpoolerPrinter> printers = EnumPrinters();
    if (index < 0 || size_t(index) >= printers.size())
        return TSelectFailure::Open;
    const TSpoolerPrinter& p = printers[size_t(index)];
    HPRINTER printer = nullptr;
    if (!OpenPrinter(p.Name.c_str(), &printer, nullptr))
        return TSelectFailure::Open;
    // Without an output buffer and with mode 0 the call only reports how many bytes the driver
    // needs, its private data included.
    const LONG size = DocumentProperties(nullptr, printer, p.Name.c_str(), nullptr, nullptr, 0);
    if (size <= 0) {
        ClosePrinter(printer);
        return TSelectFailure::Size;
    }
    HGLOBAL block = GlobalAlloc(GHND, size_t(size));
    if (!block) {
        ClosePrinter(printer);
        return TSelectFailure::Alloc;
    }
    // Stays -1 when the block cannot be locked, so that case ends as Fill like a refusal by the
    // driver.
    LONG filled = -1;
    {
        // The inner scope ends the lock before the block is freed or handed to the current
        // printer.
        TLocked locked(block);
        if (locked.Bytes())
            filled = DocumentProperties(nullptr, printer, p.Name.c_str(), locked.DevMode(), nullptr, DM_OUT_BUFFER);
    }
    ClosePrinter(printer);
    if (filled < 0) {
        GlobalFree(block);
        return TSelectFailure::Fill;
    }
    // Reached only with a filled block; from here on this function no longer frees it.
    CurrentPrinter().SetPrinter(Cut(p.Name), Cut(p.DriverName), Cut(p.Port), block);
    return TSelectFailure::None;
}

// The items of a comma list: commas and, outside double quotes, blanks
// separate them; a doubled quote inside quotes is one quote. Empty items
// are dropped (they would match every driver).
QStringList CommaItems(const QString& text)
{
    QStringList items;
    QString item;
    // any records that an item was begun, by a character or by an opening quote. Flush also wants
    // text, so "" alone adds nothing.
    bool quoted = false, any = false;
    auto flush = [&] {
        if (any && !item.isEmpty())
            items << item;
        item.clear();
        any = false;
    };
    // Example: "a b",c gives the items a b and c, because the blank inside the quotes is kept, and
    // "x""y" gives x"y. A quote that is never closed takes the rest of the text, commas included,
    // into its item.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // The second quote of the pair is skipped by the extra step; otherwise it would
                // end the quoted part.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    item += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                item += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',' || c.unicode() <= u' ') {
            flush();
        } else {
            item += c;
            any = true;
        }
    }
    flush();
    return items;
}

void ChannelLog(const QString& text)
{
    qWarning().noquote() << "Driver channel:" << text;
}

} // namespace

// ---------------------------------------------------------------- current printer

void GetPrinterDevice(std::string& device, std::string& driver, std::string& port, HGLOBAL& devMode)
{
    // Device names the entry looked up below, so it has to be fetched first. Only the parts that
    // come back empty are filled in, and a driver or port already known is kept.
    CurrentPrinter().GetPrinter(device, driver, port, devMode);
    if (driver.empty() || port.empty()) {
        // The user profile's "Devices" entry: "<driver>,<port>".
        char entry[1024] = {};
        GetPrivateProfileString("Devices", device.c_str(), "", entry, sizeof entry, nullptr);
        const std::string text = entry;
        const size_t comma = text.find(',');
        // The entry "Abc,LPT1:" gives the driver Abc and the port LPT1:. Without a comma the whole
        // text becomes the driver and the port stays empty.
        if (driver.empty())
            driver = Cut(text.substr(0, comma));
        if (port.empty() && comma != std::string::npos)
            port = Cut(text.substr(comma + 1));
    }
}

bool SelectPrinterDevMode(int index, std::string& device, std::string& driver, std::string& port,
                          HGLOBAL& devMode)
{
    const bool ok = SelectPrinter(index) == TSelectFailure::None;
    // The outputs are filled on failure too, with the printer that is still current, so only the
    // return value tells whether they belong to index.
    CurrentPrinter().GetPrinter(device, driver, port, devMode);
    return ok;
}

bool SelectPrinterChecked(int index)
{
    const char* message = nullptr;
    switch (SelectPrinter(index)) {
    case TSelectFailure::None:
        return true;
    case TSelectFailure::Size:
        return false;
    case TSelectFailure::Open:
        message = "Can not open printer!";
        break;
    // Shown when the block cannot be allocated; a driver that reports no size ends in the silent
    // case above.
    case TSelectFailure::Alloc:
        message = "Can not get device mode size!";
        break;
    case TSelectFailure::Fill:
        message = "Can not get device mode!";
        break;
    }
    GlobalTranslatedMessageBox(QString::fromLatin1(message), QStringLiteral("Error!"), MB_OK);
    return false;
}

QString PrinterNameForDevice(const QString& deviceName)
{
    for (const std::string& name : CurrentPrinter().Printers()) {
        const QString n = QString::fromLocal8Bit(name.c_str());
        // A locale comparison can call different strings equal, so the plain equality test has the
        // last word.
        if (QString::localeAwareCompare(n, deviceName) == 0 && n == deviceName)
            return n;
    }
    return deviceName;
}

QString DeviceNameByIndex(int index)
{
    const std::vector<std::string> names = CurrentPrinter().Printers();
    if (index < 0 || size_t(index) >= names.size())
        return QString();
    return QString::fromLocal8Bit(names[size_t(index)].c_str());
}

QString GetPrinterDriverName(const QString& printerName)
{
    TPrinterEntry entry;
    const QByteArray name = printerName.toLocal8Bit();
    if (!FindSpoolerPrinter(name.constData(), &entry, nullptr))
        return QString();
    return QString::fromLocal8Bit(entry.Driver.c_str());
}

void ListPrintersByDriver(QStringList& list, const QString& filterText, bool exact)
{
    list.clear();
    const std::vector<std::string> printers = CurrentPrinter().Printers();
    if (printers.empty())
        return;
    QString filter = filterText;
    ReplaceAllOccurrences(QStringLiteral(","), QStringLiteral(";"), filter);
    const QStringList items = CommaItems(filter);
    QStringList taken;
    for (const std::string& p : printers) {
        const QString name = QString::fromLocal8Bit(p.c_str());
        // A filter that yields no items, such as one of blanks only, takes every printer without
        // asking for its driver.
        bool take = items.isEmpty();
        if (!take) {
            // When the driver name cannot be read it is empty and matches no item, since
            // CommaItems drops empty ones; such a printer is left out of a filtered list.
            const QString driver = GetPrinterDriverName(name);
            for (const QString& item : items) {
                if (exact ? driver.compare(item, Qt::CaseInsensitive) == 0
                          : driver.toUpper().contains(item.toUpper()))
                    take = true;
            }
        }
        if (take)
            taken << name;
    }
    taken.sort();
    list = taken;
}

void FilterPrinterList(QStringList& list, int modelId, int languageId)
{
    PrinterState& state = GetPrinterState();
    const std::vector<std::string> printers = CurrentPrinter().Printers();
    // Runs from the end because removeAt moves the later entries down; going forward would pass
    // over the one after each removal.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QByteArray wanted = list[i].toLocal8Bit();
        const auto at = std::find(printers.begin(), printers.end(), wanted.toStdString());
        // A name that is not installed gets -1, which SelectPrinter rejects, so the entry stays in
        // the list. The index is taken from Printers() but used on EnumPrinters(), so both must
        // list the printers in the same order.
        const int index = at == printers.end() ? -1 : int(at - printers.begin());
        std::string device, driver, port;
        HGLOBAL dm = nullptr;
        // A printer that cannot be selected does not answer: it stays.
        if (!SelectPrinterDevMode(index, device, driver, port, dm))
            continue;
        // The state has to describe the printer just selected before the query below, since the
        // command's context is made from it.
        GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
        QueryLumoDriver();
        uint8_t identity[DriverRec::IdentSize] = {};
        // The payload begins with its own length. The rest stays zero, so a driver that handles
        // nothing gives model 0 and language 0.
        WriteLE16(identity, DriverRec::IdentSize);
        const int result = SendDriverCommand(DriverCmd::Identification, DriverRec::IdentSize, identity);
        const int language = int16_t(ReadLE16(identity + DriverRec::IdentLanguage));
        const int model = int16_t(ReadLE16(identity + DriverRec::IdentModel));
        // With modelId 7 and languageId 2, a driver answering model 7 and language 3 is removed,
        // while one answering model 8 stays. A languageId of 0 or less removes nothing, though
        // each printer is still selected and asked.
        if (result > 0 && model == modelId && languageId > 0 && language != languageId)
            list.removeAt(i);
    }
}

// ---------------------------------------------------------------- trailer and channel

bool HasLumoDriverTrailer(const DEVMODE* devMode, size_t size)
{
    return IsLumoDriverDevMode(devMode, size);
}

bool QueryLumoDriver()
{
    if (CurrentPrinter().PrinterIndex() < 0)
        return false;
    PrinterState& state = GetPrinterState();
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    bool trailer = false;
    {
        // The lock covers only the work on the trailer and is gone before the device mode is
        // handed back below. The request word is written straight into the block behind
        // DevModeHandle.
        TLocked dm(state.DevModeHandle);
        if (dm.Bytes() && HasLumoDriverTrailer(dm.DevMode(), dm.Size())) {
            LumoDriverTrailer* t = GetLumoDriverTrailer(dm.DevMode(), dm.Size());
            SetTrailerRequestWord(*t, DownloaderRequestWord);
            state.DriverVersion = TrailerDriverValue(*t);
            state.UseExtEscape = state.DriverVersion >= ExtEscapeDriverVersion;
            trailer = true;
        }
    }
    // Contexts made from now on carry the request word.
    if (trailer)
        CurrentPrinter().SetPrinter(state.Device, state.Driver, state.Port, state.DevModeHandle);
    return trailer;
}

bool OpenDriverDC()
{
    // On success the device mode stays locked until CloseDriverDC; a failure leaves nothing
    // locked. No context may be open on entry, because DriverDC would be overwritten and the
    // earlier one lost.
    PrinterState& state = GetPrinterState();
    const DEVMODE* dm = state.DevModeHandle ? static_cast<const DEVMODE*>(GlobalLock(state.DevModeHandle)) : nullptr;
    if (!dm)
        return false;
    // A device mode whose header claims more than its block holds is not
    // handed to the driver.
    const size_t size = GlobalSize(state.DevModeHandle);
    // The first test comes before DevModeTotalSize so that the header's two size fields lie inside
    // the block when they are read. If either test fails, DriverDC stays null and the branch below
    // unlocks.
    if (size >= offsetof(DEVMODE, dmFields) && DevModeTotalSize(dm) <= size)
        state.DriverDC = CreateDC(state.Driver.c_str(), state.Device.c_str(), state.Port.c_str(), dm);
    if (!state.DriverDC) {
        GlobalUnlock(state.DevModeHandle);
        return false;
    }
    return true;
}

void CloseDriverDC()
{
    PrinterState& state = GetPrinterState();
    // The context and the lock are released together, so a second call does nothing. DevModeHandle
    // must not change while a context is open, or the unlock would hit another block.
    if (state.DriverDC) {
        DeleteDC(state.DriverDC);
        state.DriverDC = nullptr;
        GlobalUnlock(state.DevModeHandle);
    }
}

int DriverPassthrough(int command, int length, uint8_t* payload)
{
    PrinterState& state = GetPrinterState();
    // The whole packet has to fit a signed 16-bit size, so the payload limit is lower by the
    // header. Nothing is sent and payload is untouched when this test fails.
    if (length < 0 || length > 0x7FFF - DriverPacketHeader || (length > 0 && !payload))
        return -1;
    // For the 818-byte details record this makes a packet of 824 bytes.
    const int n = length + DriverPacketHeader;
    std::vector<char> packet(size_t(n), 0), answer;
    WriteLE16(packet.data(), uint16_t(n));
    WriteLE16(packet.data() + 2, uint16_t(command));
    WriteLE16(packet.data() + 4, uint16_t(DriverStatusUnhandled));
    if (length > 0)
        std::memcpy(packet.data() + DriverPacketHeader, payload, size_t(length));
    // The answer starts as a copy of the request, so whatever the driver leaves unwritten keeps
    // the preset status and the payload sent, not zeros.
    answer = packet;
    int r = 0;
    if (state.UseExtEscape) {
        r = ExtEscape(state.DriverDC, PASSTHROUGH, n, packet.data(), n, answer.data());
        // The driver confirms with the command negated.
        packet = answer;
        // Command 6100 goes out again as -6100, carrying the driver's own answer. The result of
        // this second send is not looked at; r still holds that of ExtEscape.
        WriteLE16(packet.data() + 2, uint16_t(-command));
        Escape(state.DriverDC, PASSTHROUGH, n, packet.data(), nullptr);
    } else {
        // No output buffer is passed here. The reply is taken from the packet itself, which is why
        // status and payload are read from packet on both paths.
        r = Escape(state.DriverDC, PASSTHROUGH, n, packet.data(), nullptr);
    }
    // A result of 0 goes on: if the driver wrote nothing, the preset status 0xFF85 is read back as
    // -123, so callers still see a negative value.
    if (r < 0)
        return r;
    if (length > 0)
        std::memcpy(payload, packet.data() + DriverPacketHeader, size_t(length));
    return int16_t(ReadLE16(packet.data() + 4));
}

int SendDriverCommand(int command, int length, uint8_t* payload)
{
    if (!OpenDriverDC())
        return -1;
    int result = -1;
    // The packet buffers can throw when memory runs out; without this the context and the lock on
    // the device mode would stay behind.
    try {
        result = DriverPassthrough(command, length, payload);
    } catch (...) {
        CloseDriverDC();
        throw;
    }
    CloseDriverDC();
    return result;
}

bool ReadCardInfo(DriverInfo& info)
{
    WriteLE16(info.Bytes.data(), DriverRec::CardInfoSize);
    // Bytes 2 to 21 go out as the caller set them. The rest is cleared, so values of an earlier
    // reply cannot pass for new ones when the command fails.
    std::fill(info.Bytes.begin() + 22, info.Bytes.end(), 0);
    return SendDriverCommand(DriverCmd::CardInfo, DriverRec::CardInfoSize, info.Bytes.data()) >= 0;
}

QString CardFileOfSlotFile(const QString& slotFile)
{
    if (slotFile.isEmpty())
        return slotFile;
    // A value the buffer cannot hold whole would name another file: the
    // slot file itself is taken then, as for a missing value.
    std::vector<char> value(4096, '\0');
    const QByteArray path = QFile::encodeName(slotFile);
    const DWORD n = GetPrivateProfileString("CARD", "ORGNAME", "", value.data(), DWORD(value.size()), path.constData());
    // A value that was cut comes back with a length of 4095, one less than the buffer, and 4095 +
    // 1 meets this test.
    if (n + 1 >= value.size())
        return slotFile;
    const QString card = TextFromNarrow(std::string_view(value.data(), n));
    return card.isEmpty() ? slotFile : card;
}

void ParseSlotFilesReply(const uint8_t* reply, TSlots& slots)
{
    using namespace DriverRec;
    // The reply carries no length to check against, so the caller must pass the full record. Names
    // and files are two separate tables, each with fixed-width entries indexed by slot. The count
    // in slots is not set here.
    for (int i = 0; i < CardSlots; ++i) {
        TSlot& slot = slots.Slots[size_t(i)];
        slot.SlotName = FieldText(reply + CardSlotNames + CardSlotNameSize * i, CardSlotNameSize);
        slot.InstalledFile = FieldText(reply + CardSlotFiles + CardSlotFileSize * i, CardSlotFileSize);
        // Needs InstalledFile from the line before, because the card file's name is looked up
        // inside that file.
        slot.CardFile = CardFileOfSlotFile(slot.InstalledFile);
    }
}

void ParseSlotDetailsReply(const uint8_t* reply, TSlots& slots)
{
    using namespace DriverRec;
    for (int i = 0; i < CardSlots; ++i) {
        TSlot& slot = slots.Slots[size_t(i)];
        // The flags lie two bytes apart and only the first byte of each is taken: the third slot's
        // is at CardDetailsFlags + 4.
        slot.SlotFlag = reply[CardDetailsFlags + 2 * i];
        slot.PluginName = FieldText(reply + CardDetailsPlugins + CardDetailsTextSize * i, CardDetailsTextSize);
        slot.PluginInfo = FieldText(reply + CardDetailsTexts + CardDetailsTextSize * i, CardDetailsTextSize);
    }
}

bool ReadCardSlots(const DriverInfo& info, TSlots& slots)
{
    using namespace DriverRec;
    // A failed first command does not stop the second, so slots may be partly filled when false is
    // returned.
    bool ok = true;
    std::vector<uint8_t> files(MemoryCardSize, 0);
    WriteLE16(files.data(), MemoryCardSize);
    if (SendDriverCommand(DriverCmd::MemoryCard, MemoryCardSize, files.data()) >= 0)
        ParseSlotFilesReply(files.data(), slots);
    else
        ok = false;
    // info has to come from an earlier ReadCardInfo; any value but 1 skips the details command and
    // does not count as a failure.
    if (info.SlotDetails() == 1) {
        std::vector<uint8_t> details(CardDetailsSize, 0);
        WriteLE16(details.data(), CardDetailsSize);
        if (SendDriverCommand(DriverCmd::CardDetails, CardDetailsSize, details.data()) >= 0)
            ParseSlotDetailsReply(details.data(), slots);
        else
            ok = false;
    }
    return ok;
}

void WriteSlotsToDevMode(const TSlots& slots)
{
    if (CurrentPrinter().PrinterIndex() < 0)
        return;
    PrinterState& state = GetPrinterState();
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    // The driver's first slot, asked for before the device mode is locked
    // (the command makes its own context from it).
    DriverInfo info;
    ReadCardInfo(info);
    // Turns the driver's slot number, counted from 1, into an offset: 1 gives 0 and 3 gives 2. A 0
    // becomes -1 through the signed byte and is raised to 0 below, so no index falls before the
    // tables.
    int d = int(int8_t(uint8_t(info.FirstSlot() - 1)));
    if (d < 0)
        d = 0;
    TLocked dm(state.DevModeHandle);
    LumoPrivateBlock block;
    if (!dm.Bytes() || !ReadLumoPrivateBlock(dm.DevMode(), dm.Size(), block)) {
        ChannelLog(QStringLiteral("the device mode has no slot table; nothing written"));
        return;
    }
    const int count = std::clamp(int(slots.Count), 0, MaxCardSlots);
    // A value word is four bytes wide, and block.Values is the byte offset of word 0 from the
    // start of the device mode.
    auto valueAt = [&](int word) { return dm.Bytes() + block.Values + 4 * size_t(word); };
    // Each slot is written only where the driver's tables have room for it.
    auto fits = [&](int i) {
        // The size word lies four above the state word, so testing it covers both. With d = 1 and
        // i = 2 the words are 32 and 28, which needs at least 33 values and 4 names.
        const bool ok = SlotSizeWord + d + i < block.ValueCount && d + i < block.NameCount;
        if (!ok)
            ChannelLog(QStringLiteral("slot %1 lies outside the driver's slot table; skipped").arg(i + 1));
        return ok;
    };
    // Worked out once because three passes use it; calling fits in each would log a skipped slot
    // three times.
    std::vector<bool> writable(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i)
        writable[size_t(i)] = fits(i);
    // The fifth slot's state falls on the first slot's size word, 29 + d, and the size pass then
    // replaces it. That pass drops the remainder: a card of 524288 bytes is written as 524, one of
    // 999 bytes as 0.
    for (int i = 0; i < count; ++i)
        if (writable[size_t(i)])
            WriteLE32(valueAt(SlotStateWord + d + i), SlotStateInstalled);
    // The size words come after the states: with more than four slots they
    // overlap the states of the later slots, as the driver lays them out.
    for (int i = 0; i < count; ++i)
        if (writable[size_t(i)])
            WriteLE32(valueAt(SlotSizeWord + d + i), uint32_t(slots.Slots[size_t(i)].CardSize / 1000));
    // Only the last extension is taken off, so card.v2.bin is stored as card.v2.
    for (int i = 0; i < count; ++i) {
        if (!writable[size_t(i)])
            continue;
        // The base name of the driver's copy as the file system spells it
        // (UTF-8), cut where a character begins.
        const std::string name = Utf8Fitting(QFileInfo(slots.Slots[size_t(i)].InstalledFile).completeBaseName(),
                                             size_t(block.NameWidth));
        // Names are placed by the same d + i as the values: with d = 1, i = 2 and a width of 20
        // the entry starts 60 bytes into the name table.
        WriteFixedText(name, reinterpret_cast<char*>(dm.Bytes() + block.Names + size_t(d + i) * size_t(block.NameWidth)),
                       size_t(block.NameWidth));
    }
}

bool SaveDevModeToFile(const QString& path)
{
    PrinterState& state = GetPrinterState();
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    TLocked dm(state.DevModeHandle);
    if (!dm.Bytes())
        return false;
    // The smaller size wins, so a header claiming 1000 bytes over a block of 900 writes 900 and
    // nothing beyond the block is read.
    const size_t total = std::min(DevModeTotalSize(dm.DevMode()), dm.Size());
    std::string error;
    if (!AtomicWriteFile(path.toLocal8Bit().toStdString(),
                         std::string_view(reinterpret_cast<const char*>(dm.Bytes()), total), &error))
        throw EDevModeFileError("Can not write the device mode file " + path.toStdString() + ": " + error);
    return true;
}

bool LoadDevModeFromFile(const QString& path)
{
    PrinterState& state = GetPrinterState();
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    // No device mode to merge into: this false comes without a message, unlike the one below.
    if (!state.DevModeHandle)
        return false;
    std::string bytes, error;
    if (!ReadWholeFile(path.toLocal8Bit().toStdString(), &bytes, &error, MaxDevModeFileSize))
        throw EDevModeFileError("Can not read the device mode file " + path.toStdString() + ": " + error);
    // The file must hold a whole device mode: its header and as many bytes
    // as the header's two sizes give.
    TDevModeBuffer given;
    // The length is tested first, so Assign gets at least the bytes up to dmFields, which include
    // both size fields.
    if (bytes.size() < offsetof(DEVMODE, dmFields) || !given.Assign(bytes.data(), bytes.size()))
        throw EDevModeFileError("The file " + path.toStdString() + " holds no device mode");
    HPRINTER printer = nullptr;
    HGLOBAL block = nullptr;
    if (OpenPrinter(state.Device.c_str(), &printer, nullptr)) {
        // The driver merges into a block of its own size; the current
        // device mode is replaced only when the merge worked.
        const LONG size = DocumentProperties(nullptr, printer, state.Device.c_str(), nullptr, nullptr, 0);
        // A null block needs no branch of its own: TLocked then has no bytes, the merge is skipped
        // and merged stays -1.
        block = size > 0 ? GlobalAlloc(GHND, size_t(size)) : nullptr;
        LONG merged = -1;
        {
            // Both locks end with this scope, before a failed block is freed.
            TLocked out(block);
            TLocked current(state.DevModeHandle);
            if (out.Bytes() && current.Bytes())
                merged = DocumentProperties(nullptr, printer, state.Device.c_str(), out.DevMode(), given.Get(),
                                            DM_IN_BUFFER | DM_OUT_BUFFER, given.Size());
        }
        ClosePrinter(printer);
        if (merged < 0 && block) {
            GlobalFree(block);
            block = nullptr;
        }
    }
    // One exit for every failure above: printer not opened, no size, no memory or a refused merge.
    if (!block) {
        GlobalTranslatedMessageBox(QStringLiteral("Can not get device mode!"), QStringLiteral("Error!"), MB_OK);
        return false;
    }
    // PrinterState and the current printer get the same new block, so the next context is made
    // from the merged device mode.
    state.DevModeHandle = block;
    CurrentPrinter().SetPrinter(state.Device, state.Driver, state.Port, block);
    return true;
}
