/*
 * Talks to a label printer's driver through the pass-through escape and caches what it answers, so
 * that the label code can ask about capabilities without a device context. AttachPrinter comes
 * first: it looks for the signed driver trailer in the printer's device mode and sets attached_.
 * ReadPrinterInfo then resets the cached records and, depending on attached_, fills them from the
 * driver or with plain defaults. Requests travel as packets built by SendPacket, whose answer
 * overwrites the caller's record. The parameter offsets read on the way later let
 * SetDevModeParameter write values into the driver's private part of the device mode.
 */
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ProgramFlags.h"
#include "platform/win/printing/Spooler.h"
#include "drivers/DriverInterface.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"


#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Turns texts into fixed-size picture entries. The list is cut at SHRT_MAX because GetClockCaps
// reports its length as a SHORT, which a longer list would overflow.
std::vector<TPrinterPicture> ToEntries(const std::vector<std::string>& texts)
{
    std::vector<TPrinterPicture> entries;
    size_t n = std::min<size_t>(texts.size(), SHRT_MAX);
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The entry starts zero-filled and at most sizeof(Text) - 1 bytes are copied, so even a
        // text that is cut short keeps its closing zero.
        TPrinterPicture e{};
        size_t len = std::min<size_t>(texts[i].size(), sizeof(e.Text) - 1);
        std::memcpy(e.Text, texts[i].data(), len);
        entries.push_back(e);
    }
    return entries;
}

} // namespace

// Fills a record that borrows the picture lists: the two pointers lead into this object's vectors
// and go stale as soon as SetClockCaps or a new ReadPrinterInfo changes them. An empty list is
// reported as null with count 0.
void TSVisor::GetClockCaps(TClockCaps& caps) const
{
    caps = TClockCaps();
    caps.Size = ClockCapsRecordSize;
    caps.Flags = clockFlags_;
    caps.TimePictureCount = SHORT(timePictures_.size());
    caps.DatePictureCount = SHORT(datePictures_.size());
    caps.TimePictures = timePictures_.empty() ? nullptr : timePictures_.data();
    caps.DatePictures = datePictures_.empty() ? nullptr : datePictures_.data();
}

void TSVisor::SetClockCaps(WORD flags, const std::vector<std::string>& timePictures,
                           const std::vector<std::string>& datePictures)
{
    clockFlags_ = flags;
    timePictures_ = ToEntries(timePictures);
    datePictures_ = ToEntries(datePictures);
}

// During an export to the printer the export capability alone decides. Otherwise the limits record
// must say that the printer keeps variables, and blocking print mode must be off.
bool TSVisor::PrinterKeepsVariables() const
{
    if (DeskTop.ExportingToPrinter)
        return CanExportVariables();
    return limits_.GetKeepsVariables() != 0 && !blockingPrintMode_;
}

// The clock-export capability is a precondition in every case. With no label, or a label with at
// most one export target, it is also enough; with two or more targets, the flags of the chosen
// target must include function export.
bool TSVisor::CanExportVariables() const
{
    if (!limits_.HasCapability(TLimitsRecord::PrinterClockExport))
        return false;
    if (!Label || Label->GetPrinterExportTargetCount() <= 1)
        return true;
    return (functionCaps_.GetTargetFlags(exportTarget_) & TFunctionCapsRecord::TargetExportsFunctions) != 0;
}

// ---------------------------------------------------------------- the driver link

bool DriverPictureRendering = false;

namespace {

// The list is a function-local static, built at the first call, so it can be used at any point of
// program start. It is shared by the whole process and not tied to one TSVisor.
std::vector<std::string>& CuttingPrinters()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

// The name is compared exactly, upper and lower case included, so it must be spelt as it was when
// SetMaxCm200Printer stored it.
bool IsMaxCm200Printer(const std::string& deviceName)
{
    const auto& names = CuttingPrinters();
    return std::find(names.begin(), names.end(), deviceName) != names.end();
}

// The name is removed before it may be added again, so it stands in the list at most once however
// often it is set. With cutting false the call just removes it.
void SetMaxCm200Printer(const std::string& deviceName, bool cutting)
{
    auto& names = CuttingPrinters();
    names.erase(std::remove(names.begin(), names.end(), deviceName), names.end());
    if (cutting)
        names.push_back(deviceName);
}

namespace {

// The largest payload one packet carries. The size word is 16 bits wide and
// holds the low 16 bits of the length: a picture record longer than 32 KB
// (an object drawn as a picture across the whole label) is taken by the
// escape's own length, as the drivers read it.
constexpr int MaxPacketPayload = 64 * 1024 * 1024;

// Sends one packet (size word, command word, result word preset to 0, then
// the payload) on the plain or the extended path and, on success, copies the
// answered payload and result word back.
int SendPacket(HDC dc, bool extended, int command, int length, void* record, int* result)
{
    // A null record is accepted only with length 0, which is how the count queries are sent.
    // Refused arguments give -1, the same sign of failure as a failed escape, so callers need one
    // test.
    if (!dc || length < 0 || (length > 0 && !record) || length > MaxPacketPayload)
        return -1;
    const size_t n = size_t(length) + DriverPacketHeader;
    std::vector<char> packet(n, 0);
    const auto putWord = [&](size_t at, int value) {
        packet[at] = char(value & 0xFF);
        packet[at + 1] = char((value >> 8) & 0xFF);
    };
    // The size word counts everything after itself. With the three header words taking 6 bytes, a
    // payload of 40 makes a packet of 46 bytes and a size word of 44.
    putWord(0, int(n - 2));
    putWord(2, command);
    putWord(4, 0);
    if (length > 0)
        std::memcpy(packet.data() + DriverPacketHeader, record, size_t(length));
    int code = 0;
    if (extended) {
        // The answer buffer starts as a copy of the request, so bytes the driver does not write
        // come back as they were sent instead of as zeros.
        std::vector<char> answer(packet);
        code = ExtEscape(dc, PASSTHROUGH, int(n), packet.data(), int(n), answer.data());
        packet = answer;
        if (code >= 0) {
            // The extended path confirms the command with its negated number.
            std::vector<char> confirm(packet);
            // The negated command is sent as a 16-bit two's complement word: command 5 becomes -5,
            // bytes FB FF. The return code of this confirmation is dropped; the code of the first
            // escape stays the answer.
            const int negated = -command;
            confirm[2] = char(negated & 0xFF);
            confirm[3] = char((negated >> 8) & 0xFF);
            Escape(dc, PASSTHROUGH, int(n), confirm.data(), nullptr);
        }
    } else {
        // The driver answers in the packet itself.
        code = Escape(dc, PASSTHROUGH, int(n), packet.data(), nullptr);
    }
    // The caller's record and result are written only on success, so after a failed send the
    // record still holds the values preset by the caller. ReadDriverRecords relies on this for its
    // defaults. An escape answering 0 also counts as success here, which is why many callers check
    // the result word as well.
    if (code >= 0) {
        if (length > 0)
            std::memcpy(record, packet.data() + DriverPacketHeader, size_t(length));
        // The result word is put together from unsigned bytes and then read as signed: FF FF gives
        // -1, not 65535.
        if (result)
            *result = int(int16_t(uint16_t(uint8_t(packet[4]) | (uint8_t(packet[5]) << 8))));
    }
    return code;
}

// Sends a command through send. With the driver's communication logged, a
// failure is logged and, unless this is itself the retry, the command is
// sent once more through resend: a retry that succeeds stands for the
// command (its code, not the first failure's, is the answer).
template <class Send, class Resend>
int LoggedSend(bool retry, Send send, Resend resend)
{
    // errno is cleared before the first send so that a value left by earlier code is not taken for
    // one set by this send.
    if (DeskTop.DriverCommunicationLogging)
        errno = 0;
    const int code = send();
    if (DeskTop.DriverCommunicationLogging && code < 0) {
        DriverLog("Send escape failed with return code: %i\r\n", code);
        if (!retry) {
            const int again = resend();
            if (again >= 0) {
                DriverLog("Resend data (SenEscape) succeeded with return code: %i\r\n", again);
                return again;
            }
        }
    }
    return code;
}

} // namespace

int TSVisor::SendCommand(HDC dc, int command, int length, void* record, int* result, bool retry)
{
    // The same checks as in SendPacket stand here too, so that a call with bad arguments returns
    // -1 at once and is neither logged as a failed escape nor sent again.
    if (!dc || length < 0 || (length > 0 && !record) || length > MaxPacketPayload)
        return -1;
    // The resend calls this method with retry set, which ends the recursion after one more
    // attempt. It can send the same record again because a failed SendPacket leaves the record
    // untouched.
    return LoggedSend(retry, [&] { return SendPacket(dc, UsesExtendedEscape(), command, length, record, result); },
                      [&] { return SendCommand(dc, command, length, record, result, true); });
}

// ---------------------------------------------------------------- picture memory

void TSVisor::GetPictureMemoryCaps(TAxisData& x, TAxisData& y, uint8_t& rotationMode, uint8_t& mirror1,
                                   uint8_t& mirror2) const
{
    // Without picture memory none of the five outputs is written, so the caller must preset them.
    if (!pictureMemory_.Supported)
        return;
    // The steps are kept as 16-bit words but SetValues takes 32-bit numbers, so they are widened
    // into a temporary vector first. An empty list is passed as null with count 0.
    const auto fill = [](TAxisData& axis, const std::vector<WORD>& steps) {
        std::vector<int32_t> values(steps.begin(), steps.end());
        axis.SetValues(values.empty() ? nullptr : values.data(), int32_t(values.size()));
    };
    fill(x, pictureMemory_.XSteps);
    fill(y, pictureMemory_.YSteps);
    rotationMode = 7;
    mirror1 = pictureMemory_.Mirror1 ? 1 : 0;
    mirror2 = pictureMemory_.Mirror2 ? 1 : 0;
}

// Searches by name without regard to case and returns the first match. The outputs are written
// only when a picture is found; extra may be null when the caller does not need it.
bool TSVisor::FindStoredPicture(const std::string& name, TStoredPictureEntry& entry, WORD* extra) const
{
    if (!pictureMemory_.Supported)
        return false;
    // Only the letters A to Z are folded. Other characters, accented letters included, must match
    // byte for byte, whatever the locale.
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(name);
    for (const TStoredPicture& picture : storedPictures_) {
        const char* stored = picture.Entry.Name;
        // The length is bounded by the size of the field, so a name that fills it without a
        // closing zero is not read past its end.
        const std::string storedName(stored, strnlen(stored, sizeof picture.Entry.Name));
        if (lower(storedName) == wanted) {
            entry = picture.Entry;
            if (extra)
                *extra = picture.Extra;
            return true;
        }
    }
    return false;
}

// An index outside the list gives an empty entry, so a caller can't tell it from a stored blank
// one without checking GetStoredPictureCount.
TStoredPicture TSVisor::GetStoredPictureEntry(int n) const
{
    if (n < 0 || n >= GetStoredPictureCount())
        return TStoredPicture{};
    return storedPictures_[size_t(n)];
}

// ---------------------------------------------------------------- binding the printer

namespace {

// Reads a little-endian word as signed, so FFFF is -1 and fails the "greater than 0" tests on
// counts. Flags and sizes are read with ReadLE16 instead, which keeps them unsigned.
int16_t Word(const BYTE* p, size_t at)
{
    return int16_t(ReadLE16(p + at));
}

// The trailer of a device mode with a valid signature, or null.
const LumoDriverTrailer* ValidTrailer(const TDevModeBuffer& dm)
{
    // The pointer leads into the buffer of dm, so it may be used only while that device mode is
    // alive and unchanged.
    const LumoDriverTrailer* t = GetLumoDriverTrailer(dm.Get(), dm.Size());
    return t && IsLumoDriverSignature(t) ? t : nullptr;
}

// The order matters: entry i here belongs to paramOffsets_[i], which ReadDriverRecords fills and
// GetStoredParameterOffset searches. An id added or moved needs the array and the loops over 5 to
// follow.
constexpr int ParameterIds[5] = {306, 307, 219, 382, 304};

// Where a value of width bytes lies when it is kept offset bytes back from
// the end of the device mode: inside the private area and before the
// trailer; -1 otherwise.
long PrivatePlace(const TDevModeBuffer& dm, int offset, int width)
{
    const DEVMODE* d = dm.Get();
    if (!d || offset <= 0)
        return -1;
    const long start = long(d->dmSize);
    const long end = start + long(d->dmDriverExtra);
    // The sizes in the header are only claims; if they reach past the buffer really held, no place
    // is given.
    if (size_t(end) > dm.Size())
        return -1;
    // Example: dmSize 220 and dmDriverExtra 100 put the end at 320. If the trailer took 64 bytes
    // it would begin at 256; a 4-byte value 80 back lies at 240 to 244 and is accepted, while one
    // 40 back would start at 280, inside the trailer, and gives -1.
    const long at = end - offset;
    const long trailer = d->dmDriverExtra >= DEVMODE_TRAILER_SIZE ? end - DEVMODE_TRAILER_SIZE : end;
    if (at < start || at + width > trailer)
        return -1;
    return at;
}

} // namespace

// Decides whether the printer is run through its driver interface, and must come before
// ReadPrinterInfo, which branches on attached_. The flag is cleared first, so each early return
// leaves the printer unattached. The printer object is not owned.
void TSVisor::AttachPrinter(TLumoPrinter* printer)
{
    printer_ = printer;
    attached_ = false;
    if (!printer)
        return;
    // This is a copy, and the trailer pointer leads into it. The changes below reach the printer
    // only through SetDevMode, so each path that writes to the trailer ends with that call.
    TDevModeBuffer dm = printer->CopyDevMode();
    LumoDriverTrailer* trailer = GetLumoDriverTrailer(dm.Get(), dm.Size());
    if (!trailer || !IsLumoDriverSignature(trailer))
        return;
    // With driver support switched off, a request word of 0 is still installed, so that one set by
    // an earlier attachment does not stay in the device mode.
    if (NoLumoFlag || !driverSupport_) {
        SetTrailerRequestWord(*trailer, 0);
        printer->SetDevMode(dm);
        return;
    }
    attached_ = true;
    driverValue_ = TrailerDriverValue(*trailer);
    secondDriverValue_ = TrailerSecondValue(*trailer);
    // Interfaces below version 3 get request word 1, later ones 3. SetParameter304 follows the
    // same rule, and the two must stay in step.
    SetTrailerRequestWord(*trailer, GetInterfaceVersion() < 3 ? 1 : 3);
    if (GetInterfaceVersion() >= 7) {
        // The language block in front of the trailer: its place comes from
        // the driver's size words and is checked against the private area
        // before anything is written.
        const long at = LumoLanguageWordOffset(dm.Get(), dm.Size());
        if (at >= 0)
            WriteLE16(dm.Bytes() + at, uint16_t(CurrentLanguageId));
    }
    printer->SetDevMode(dm);
}

// For a printer other than the attached one: whether the plain or the extended path is used is
// read from that printer's own device mode, not from this object's state. A driver value of 500 is
// still plain, 501 is extended, and without a valid trailer the plain path is taken.
int TSVisor::SendCommandForPrinter(HDC dc, const TLumoPrinter& printer, int command, int length, void* record,
                                   int* result, bool retry)
{
    if (!dc || length < 0 || (length > 0 && !record) || length > MaxPacketPayload)
        return -1;
    const TDevModeBuffer dm = printer.CopyDevMode();
    const LumoDriverTrailer* t = ValidTrailer(dm);
    const bool extended = t && TrailerDriverValue(*t) > 500;
    return LoggedSend(retry, [&] { return SendPacket(dc, extended, command, length, record, result); },
                      [&] { return SendCommand(dc, command, length, record, result, true); });
}

namespace {

// The answer of a parameter query: the value when the driver answered 1 and
// the kind allows it, else -1.
int ParameterAnswer(int id, int code, int result, const BYTE* record)
{
    // Both tests are needed: the code tells that the escape went through, the result word that the
    // driver knows the parameter. An escape that returns 0 passes the first test but leaves the
    // result at 0.
    if (code < 0 || result != 1)
        return -1;
    // Kind 0 means that there is no value to take. Parameter 304 is accepted only with kind 4, so
    // its value is dropped when the driver describes it in another way.
    const int kind = Word(record, DriverRec::ParamKind);
    if (kind == 0 || (id == 304 && kind != 4))
        return -1;
    return int32_t(ReadLE32(record + DriverRec::ParamValue));
}

} // namespace

// Asks the attached printer for the current value of a parameter. Without an attached driver
// nothing is sent and the answer is -1, the same as for a parameter the driver does not have.
int TSVisor::QueryParameter(HDC dc, int id)
{
    if (!attached_)
        return -1;
    BYTE record[DriverRec::ParameterSize] = {};
    WriteLE16(record, DriverRec::ParameterSize);
    WriteLE16(record + DriverRec::ParamId, uint16_t(id));
    int result = 1;
    const int code = SendCommand(dc, DriverCmd::Parameter, DriverRec::ParameterSize, record, &result);
    return ParameterAnswer(id, code, result, record);
}

// The same query for a printer that need not be attached. It calls SendPacket directly, so a
// failure is neither logged nor sent again; a null device context ends in -1 as well.
int TSVisor::QueryParameterOnDC(HDC dc, const TLumoPrinter& printer, int id)
{
    const TDevModeBuffer dm = printer.CopyDevMode();
    const LumoDriverTrailer* t = ValidTrailer(dm);
    if (!t)
        return -1;
    BYTE record[DriverRec::ParameterSize] = {};
    WriteLE16(record, DriverRec::ParameterSize);
    WriteLE16(record + DriverRec::ParamId, uint16_t(id));
    int result = 1;
    const int code = SendPacket(dc, TrailerDriverValue(*t) > 500, DriverCmd::Parameter, DriverRec::ParameterSize,
                                record, &result);
    return ParameterAnswer(id, code, result, record);
}

// The answer is a distance back from the end of the device mode, not a parameter value. 0 stands
// for both an unknown id and a parameter for which the driver gave no place.
int TSVisor::GetStoredParameterOffset(int id) const
{
    for (int i = 0; i < 5; ++i)
        if (ParameterIds[i] == id)
            return paramOffsets_[i];
    return 0;
}

// The size word comes first and the five values follow as words at bytes 2, 4, 6, 8 and 10, so
// slots, the fourth, lies at byte 8. Values are cut to 16 bits.
void TSVisor::SetCounterRecord(int kind, int step, int count, int slots, int longest)
{
    const int words[5] = {kind, step, count, slots, longest};
    WriteLE16(counter_.data(), DriverRec::CounterSize);
    for (int i = 0; i < 5; ++i)
        WriteLE16(counter_.data() + 2 + 2 * i, uint16_t(words[i]));
}

// An index out of range gives an all-zero record, whose size word is 0, unlike an option built by
// ReadOptions.
std::array<BYTE, 26> TSVisor::GetOption(int n) const
{
    if (n < 0 || n >= int(options_.size()))
        return {};
    return options_[size_t(n)];
}

// The name is read up to its closing zero but never beyond the field size less one, so a field
// without a terminator is still read within its slot. A slot number out of range gives an empty
// name, like an empty slot.
std::string TSVisor::GetCardSlotName(int slot) const
{
    if (slot < 0 || slot >= DriverRec::CardSlots)
        return {};
    const char* name = reinterpret_cast<const char*>(memoryCard_.data() + DriverRec::CardSlotNames +
                                                     slot * DriverRec::CardSlotNameSize);
    return std::string(name, strnlen(name, DriverRec::CardSlotNameSize - 1));
}

// Prepares the records for a new reading: each starts with its own size word, which must be in
// place before the record is sent. The limits and function records begin afresh; the byte arrays
// get their size word back, and the shape records are cleared later by ShapeDefaults. The lists
// are emptied because the readers append to them.
void TSVisor::ResetRecords()
{
    limits_ = TLimitsRecord();
    WriteLE16(limits_.Bytes, DriverRec::LimitsSize);
    WriteLE16(counter_.data(), DriverRec::CounterSize);
    WriteLE16(optionDefault_.data(), DriverRec::OptionDefaultSize);
    WriteLE16(PrinterRectangleCaps.data(), DriverRec::BoxSize);
    WriteLE16(PrinterLineCaps.data(), DriverRec::LineSize);
    WriteLE16(PrinterEllipseCaps.data(), DriverRec::EllipseSize);
    WriteLE16(PrinterInverseCaps.data(), DriverRec::InverseSize);
    WriteLE16(drawing_.data(), DriverRec::DrawingSize);
    WriteLE16(fontCaps_.data(), DriverRec::FontAttrSize);
    WriteLE16(memoryCard_.data(), DriverRec::MemoryCardSize);
    std::fill(memoryCard_.end() - 8, memoryCard_.end(), BYTE(0));
    functionCaps_ = TFunctionCapsRecord();
    WriteLE16(functionCaps_.Bytes, DriverRec::ExportSize);
    timePictures_.clear();
    datePictures_.clear();
    options_.clear();
    tagTypes_.clear();
    dataFields_.clear();
}

namespace {

// The shape records before a driver answers (v = 0) or without a driver
// (v = 1).
void ShapeDefaults(TRectangleCaps& box, TLineCaps& line, TEllipseCaps& ellipse, int v)
{
    box.fill(0);
    line.fill(0);
    ellipse.fill(0);
    // The three records share their first words: size at 0, v at 2, then 2 at bytes 4 and 8 and
    // 9999 at 12. The 32-bit 1 lies at byte 14 for lines and ellipses, but at 16 for boxes, which
    // have a second 9999 at 14.
    const auto common = [v](BYTE* p, size_t size, size_t oneAt) {
        WriteLE16(p, uint16_t(size));
        WriteLE16(p + 2, uint16_t(v));
        WriteLE16(p + 4, 2);
        WriteLE16(p + 8, 2);
        WriteLE16(p + 12, 9999);
        WriteLE32(p + oneAt, 1);
    };
    common(box.data(), box.size(), 16);
    WriteLE16(box.data() + 14, 9999);
    common(line.data(), line.size(), 14);
    common(ellipse.data(), ellipse.size(), 14);
}

// A count answered by the driver, taken only when it is within the bound.
int CheckedCount(int code, int result, int bound)
{
    // A count above the bound is dropped, not cut down to it: with a bound of 100, an answer of
    // 100 is taken and 101 gives 0. Callers that read the count from a record pass 0 as the code,
    // after the send itself has been dealt with.
    return code >= 0 && result > 0 && result <= bound ? result : 0;
}

std::vector<TPrinterPicture> ClockEntries(const std::vector<BYTE>& bytes, int count)
{
    // The caller must supply count times 16 bytes. The last byte of each text is then forced to
    // zero, because a driver may fill all 16.
    std::vector<TPrinterPicture> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::memcpy(entries[size_t(i)].Text, bytes.data() + size_t(i) * 16, 16);
        entries[size_t(i)].Text[15] = 0;
    }
    return entries;
}

// A label that still takes the driver's cutter defaults takes them now,
// once: the option default's count, else a cut interval of parameter 307.
void TakeCutterDefaults(TSVisor& sv, HDC dc, TLabelSettings& settings)
{
    using namespace DriverRec;
    BYTE defaults[OptionDefaultSize] = {};
    WriteLE16(defaults, OptionDefaultSize);
    int count = 0;
    if (sv.SendCommand(dc, DriverCmd::OptionDefault, OptionDefaultSize, defaults) >= 0)
        count = Word(defaults, 4);
    // A count of 25 gives cut mode 1 with interval 25. Without a count, a positive parameter 307
    // gives cut mode 0 with interval 1. If neither is there, the label's cutter settings stay as
    // they are.
    if (count > 0) {
        settings.CutterOn = 1;
        settings.CutMode = 1;
        settings.CutInterval = count;
    } else if (sv.QueryParameter(dc, 307) > 0) {
        settings.CutterOn = 1;
        settings.CutMode = 0;
        settings.CutInterval = 1;
    }
    // Cleared in every case, even when the driver offered nothing, so that a later reading does
    // not overwrite cutter settings changed in the meantime.
    settings.DriverCutterDefaults = 0;
}

// The printer's options: the driver's list; a driver without one has the
// cutter option of its option default record, named by message 9065.
void ReadOptions(TSVisor& sv, HDC dc, int optionCount, std::array<BYTE, 8>& optionDefault,
                 std::vector<std::array<BYTE, 26>>& options)
{
    using namespace DriverRec;
    if (optionCount < 1) {
        sv.SendCommand(dc, DriverCmd::OptionDefault, OptionDefaultSize, optionDefault.data());
        // Without a positive count the word at byte 2 is cleared as well. That word decides below
        // whether an option is made, so a driver that announces a cutter but gives no count gets
        // no option.
        if (Word(optionDefault.data(), 4) < 1) {
            WriteLE16(optionDefault.data() + 2, 0);
            WriteLE16(optionDefault.data() + 4, 0);
        }
        if (Word(optionDefault.data(), 2) != 0) {
            // The option is laid out like one from a driver's list, so that GetOption serves both.
            // The name is cut at 15 bytes, and the record starts zero-filled, which closes the
            // text.
            std::array<BYTE, 26> option{};
            WriteLE16(option.data(), OptionSize);
            std::string name;
            LoadStringById(nullptr, 9065, name);
            std::memcpy(option.data() + OptionName, name.data(), std::min<size_t>(name.size(), 15));
            WriteLE16(option.data() + OptionKind, 1);
            WriteLE16(option.data() + OptionParamId, 306);
            WriteLE16(option.data() + OptionValue1, uint16_t(Word(optionDefault.data(), 4)));
            WriteLE16(option.data() + OptionValue2, uint16_t(Word(optionDefault.data(), 6)));
            options.push_back(option);
        }
    } else {
        // The list is fetched in one packet of optionCount records and then split. If the send
        // fails the options stay empty, with no fallback to the option default record.
        std::vector<BYTE> bytes(size_t(optionCount) * OptionSize, 0);
        if (sv.SendCommand(dc, DriverCmd::Options, int(bytes.size()), bytes.data()) >= 0)
            for (int i = 0; i < optionCount; ++i) {
                std::array<BYTE, 26> option{};
                std::memcpy(option.data(), bytes.data() + size_t(i) * OptionSize, OptionSize);
                options.push_back(option);
            }
    }
}

// The time and date picture lists the clock record counts.
void ReadClockLists(TSVisor& sv, HDC dc, const BYTE* clock, std::vector<TPrinterPicture>& timePictures,
                    std::vector<TPrinterPicture>& datePictures)
{
    using namespace DriverRec;
    // Word 4 of the clock record counts the time pictures and word 6 the date pictures. The
    // caller's record starts zero-filled, so a clock query that failed gives two counts of 0 and
    // no list is asked for.
    const int counts[2] = {CheckedCount(0, Word(clock, 4), MaxClockEntries),
                           CheckedCount(0, Word(clock, 6), MaxClockEntries)};
    for (int k = 0; k < 2; ++k) {
        if (counts[k] <= 0)
            continue;
        std::vector<BYTE> bytes(size_t(counts[k]) * ClockEntrySize, 0);
        if (sv.SendCommand(dc, k == 0 ? DriverCmd::ClockList1 : DriverCmd::ClockList2, int(bytes.size()),
                           bytes.data()) >= 0)
            (k == 0 ? timePictures : datePictures) = ClockEntries(bytes, counts[k]);
    }
}

// The printer's formats: the count first, then the list.
void ReadFormats(TSVisor& sv, HDC dc, std::vector<std::array<BYTE, 52>>& formats)
{
    using namespace DriverRec;
    // The driver is asked twice with the same command: with an empty payload it puts the count
    // into the result word, and with a buffer of count records it fills the list. Options and
    // stored pictures are read in the same way.
    int result = 0;
    const int code = sv.SendCommand(dc, DriverCmd::Formats, 0, nullptr, &result);
    const int formatCount = CheckedCount(code, result, MaxFormats);
    if (formatCount > 0) {
        std::vector<BYTE> bytes(size_t(formatCount) * FormatSize, 0);
        if (sv.SendCommand(dc, DriverCmd::Formats, int(bytes.size()), bytes.data()) >= 0)
            for (int i = 0; i < formatCount; ++i) {
                std::array<BYTE, 52> record{};
                std::memcpy(record.data(), bytes.data() + size_t(i) * FormatSize, FormatSize);
                formats.push_back(record);
            }
    }
}

// Picture memory and the pictures kept there.
void ReadPictureMemory(TSVisor& sv, HDC dc, TPictureMemoryRecord& pictureMemory,
                       std::vector<TStoredPicture>& storedPictures)
{
    using namespace DriverRec;
    BYTE memory[PictureMemorySize] = {};
    WriteLE16(memory, PictureMemorySize);
    // The return code is not needed: a failed send leaves the zero-filled record, so Supported
    // reads as 0 and the function stops there.
    sv.SendCommand(dc, DriverCmd::PictureMemory, PictureMemorySize, memory);
    pictureMemory.Supported = ReadLE16(memory + PicMemSupported);
    if (!pictureMemory.Supported)
        return;
    // The counts are cut to the places each list has in the record, and negative ones become 0, so
    // the loops below stay inside the two lists.
    const int n1 = std::clamp<int>(Word(memory, PicMemList1Count), 0, PicMemListMax);
    const int n2 = std::clamp<int>(Word(memory, PicMemList2Count), 0, PicMemListMax);
    for (int i = 0; i < n1; ++i)
        pictureMemory.XSteps.push_back(ReadLE16(memory + PicMemList1 + 2 * i));
    for (int i = 0; i < n2; ++i)
        pictureMemory.YSteps.push_back(ReadLE16(memory + PicMemList2 + 2 * i));
    // Without bit 0x10 the word is replaced by 31, all five low bits set: 0x03 becomes 31, while
    // 0x13 is kept as it is.
    WORD flags = ReadLE16(memory + PicMemFlags);
    if (!(flags & 0x10))
        flags = 31;
    pictureMemory.RotationMask = flags;
    pictureMemory.Mirror1 = ReadLE16(memory + PicMemFlagA);
    pictureMemory.Mirror2 = ReadLE16(memory + PicMemFlagB);
    int result = 0;
    const int code = sv.SendCommand(dc, DriverCmd::StoredPictures, 0, nullptr, &result);
    const int m = CheckedCount(code, result, MaxStoredPictures);
    if (m > 0) {
        std::vector<BYTE> bytes(size_t(m) * StoredPictureSize, 0);
        // Every record in the array needs its own size word before the request is sent, not just
        // the first.
        for (int i = 0; i < m; ++i)
            WriteLE16(bytes.data() + size_t(i) * StoredPictureSize, StoredPictureSize);
        if (sv.SendCommand(dc, DriverCmd::StoredPictures, int(bytes.size()), bytes.data()) >= 0)
            for (int i = 0; i < m; ++i) {
                TStoredPicture picture;
                std::memcpy(&picture.Entry, bytes.data() + size_t(i) * StoredPictureSize, sizeof picture.Entry);
                // The name is closed by force, since it comes straight from the driver and is
                // later treated as text. The extra word is read from byte 264 of the driver's
                // record.
                picture.Entry.Name[sizeof picture.Entry.Name - 1] = 0;
                picture.Extra = ReadLE16(bytes.data() + size_t(i) * StoredPictureSize + 264);
                storedPictures.push_back(picture);
            }
    }
}

// The records of a numbered table, counted until the end word is 0, a send
// fails or the bound is reached.
int CountIndexedRecords(TSVisor& sv, HDC dc, int command, int size, int indexAt, int endAt, int bound)
{
    int count = 0;
    for (; count < bound; ++count) {
        // A new zero-filled record for each index keeps the end word of one answer from being read
        // as that of the next. The record that ends the table is not counted: if 0, 1 and 2 are
        // filled and 3 ends the table, the count is 3.
        std::vector<BYTE> record(size_t(size), 0);
        WriteLE16(record.data(), uint16_t(size));
        WriteLE16(record.data() + indexAt, uint16_t(count));
        if (sv.SendCommand(dc, command, size, record.data()) < 0 || Word(record.data(), size_t(endAt)) == 0)
            break;
    }
    return count;
}

// The tag types and data fields of the printer's RFID encoder: counted,
// then fetched.
void ReadRfidTables(TSVisor& sv, HDC dc, std::vector<std::array<BYTE, 166>>& tagTypes,
                    std::vector<std::array<BYTE, 314>>& dataFields)
{
    using namespace DriverRec;
    const int tagCount = CountIndexedRecords(sv, dc, DriverCmd::TagType, TagTypeSize, TagTypeIndex, TagTypeEnd,
                                             MaxTagTypes);
    for (int i = 0; i < tagCount; ++i) {
        std::array<BYTE, 166> record{};
        WriteLE16(record.data(), TagTypeSize);
        WriteLE16(record.data() + TagTypeIndex, uint16_t(i));
        // The return code is not checked: if this second send fails, the record is still added
        // with just its size and index, so that positions in the list stay equal to the driver's
        // own numbers.
        sv.SendCommand(dc, DriverCmd::TagType, TagTypeSize, record.data());
        record[49] = 0;
        record[149] = 0;
        tagTypes.push_back(record);
    }
    const int fieldCount = CountIndexedRecords(sv, dc, DriverCmd::DataField, DataFieldSize, DataFieldIndex,
                                               DataFieldEnd, MaxDataFields);
    for (int i = 0; i < fieldCount; ++i) {
        std::array<BYTE, 314> record{};
        WriteLE16(record.data(), DataFieldSize);
        WriteLE16(record.data() + DataFieldIndex, uint16_t(i));
        sv.SendCommand(dc, DriverCmd::DataField, DataFieldSize, record.data());
        dataFields.push_back(record);
    }
}

// A record kept only when the driver answered 1; else it is empty but for
// its size word.
void ReadUnlessNotOne(TSVisor& sv, HDC dc, int command, BYTE* record, int size)
{
    std::memset(record, 0, size_t(size));
    WriteLE16(record, uint16_t(size));
    int result = 0;
    // The record is cleared a second time because a send that succeeds copies the driver's bytes
    // back even when the result is not 1; without this, a refused answer would stay in the record.
    if (sv.SendCommand(dc, command, size, record, &result) < 0 || result != 1) {
        std::memset(record, 0, size_t(size));
        WriteLE16(record, uint16_t(size));
    }
}

// The two colour lists: each one's count, then its colours.
void ReadColorLists(TSVisor& sv, HDC dc)
{
    using namespace DriverRec;
    // The two lists are independent: if one fails or is empty, the loop goes on with the other.
    // The caller has emptied both, so a list that is not read stays empty.
    for (int kind = 0; kind < 2; ++kind) {
        BYTE request[ColorRequestSize] = {};
        WriteLE16(request, ColorRequestSize);
        WriteLE16(request + 2, uint16_t(kind));
        if (sv.SendCommand(dc, DriverCmd::Colors, ColorRequestSize, request) < 0)
            continue;
        const int count = CheckedCount(0, Word(request, 4), MaxColors);
        if (count == 0)
            continue;
        // Six bytes of header (size, kind, count) come before 4 bytes per colour, so 3 colours
        // need 18 bytes. The size word still holds the size of the short request, not of the whole
        // buffer.
        std::vector<BYTE> bytes(size_t(count) * 4 + 6, 0);
        WriteLE16(bytes.data(), ColorRequestSize);
        WriteLE16(bytes.data() + 2, uint16_t(kind));
        WriteLE16(bytes.data() + 4, uint16_t(count));
        if (sv.SendCommand(dc, DriverCmd::Colors, int(bytes.size()), bytes.data()) < 0)
            continue;
        std::vector<COLORREF> colors;
        for (int i = 0; i < count; ++i)
            colors.push_back(COLORREF(ReadLE32(bytes.data() + 6 + 4 * size_t(i))));
        sv.SetColorList(kind, std::move(colors));
    }
}

} // namespace

// Used when no driver is attached, to give the label code a complete set of modest capabilities.
// The printer pointer must not be null; ReadPrinterInfo has checked it.
void TSVisor::StoreDefaultsWithoutDriver(TLumoPrinter* printer)
{
    printer->SetLumoDriver(false);
    driverValue_ = 0;
    secondDriverValue_ = 0;
    // The ordinary driver is asked for its highest number of copies. No device name leaves 0 and a
    // failed query gives -1; both are turned into 9999.
    int copies = 0;
    if (!printer->DeviceName.empty())
        copies = DeviceCapabilities(printer->DeviceName.c_str(), printer->PortName.c_str(), DC_COPIES, nullptr,
                                    &printer->GetDevMode());
    WriteLE32(limits_.Bytes + 2, uint32_t(copies < 1 ? 9999 : copies));
    SetCounterRecord(0, 0, 0, 0, 0);
    optionDefault_.fill(0);
    WriteLE16(optionDefault_.data(), DriverRec::OptionDefaultSize);
    options_.clear();
    ShapeDefaults(PrinterRectangleCaps, PrinterLineCaps, PrinterEllipseCaps, 1);
    PrinterInverseCaps.fill(0);
    const int inverse[5] = {DriverRec::InverseSize, 1, 2, 0, 2};
    for (int i = 0; i < 5; ++i)
        WriteLE16(PrinterInverseCaps.data() + 2 * i, uint16_t(inverse[i]));
    objectModeWord_ = 1;
    FeatureFlags = TPrinterFeatureFlags{2, 1, 0};
    clockFlags_ = 0;
    // The same three settings are held in the drawing record, FeatureFlags and textOutputModes_.
    // ReadDriverRecords derives the latter two from the record, so the defaults are chosen to
    // agree with it.
    WriteLE16(drawing_.data() + 2, 2);
    textOutputModes_ = TTextOutputModes{6, 2, 0};
    pictureMemory_ = TPictureMemoryRecord();
    storedPictures_.clear();
    hasMemoryCard_ = false;
    parameter251_ = 0;
    // With the offsets at 0, SetDevModeParameter returns early and no value is written into the
    // private area of a foreign driver's device mode.
    for (int& o : paramOffsets_)
        o = 0;
    parameter497_ = false;
    colorList_.clear();
    colorList2_.clear();
    setting291_ = -1;
    hasSetting291_ = false;
    rotate180_ = 0;
    printerLanguageId_ = 0;
    printerModelId_ = 0;
}

// Reads the attached driver's records one after another. Defaults are put in place before a query,
// because a failed send leaves them standing. Some steps use earlier answers: the limits decide on
// the colour lists and the option count on ReadOptions. The formats go back to the caller, which
// hands them to the label.
void TSVisor::ReadDriverRecords(HDC dc, bool keepLabel, std::vector<std::array<BYTE, 52>>& formats)
{
    using namespace DriverRec;
    const int version = GetInterfaceVersion();
    int result = 0;
    printer_->SetLumoDriver(true);
    WriteLE16(limits_.Bytes + 6, 1);
    // Interfaces below version 3 are not asked for their limits; they get the 9999 copies that are
    // also used for printers without a driver.
    if (version < 3)
        WriteLE32(limits_.Bytes + 2, 9999);
    else
        SendCommand(dc, DriverCmd::Limits, LimitsSize, limits_.Bytes);
    SendCommand(dc, DriverCmd::Counter, CounterSize, counter_.data());

    // Options: the count first; a count out of bounds is a broken answer.
    result = 0;
    int code = SendCommand(dc, DriverCmd::Options, 0, nullptr, &result);
    const int optionCount = CheckedCount(code, result, MaxOptions);

    for (int i = 0; i < 5; ++i) {
        BYTE record[ParameterSize] = {};
        WriteLE16(record, ParameterSize);
        WriteLE16(record + ParamId, uint16_t(ParameterIds[i]));
        result = 0;
        code = SendCommand(dc, DriverCmd::Parameter, ParameterSize, record, &result);
        // What is kept here is the place of the value in the device mode, not the value. If the
        // driver does not answer 1 the offset is 0, which later stops writing to that parameter.
        paramOffsets_[i] = code >= 0 && result == 1 ? Word(record, ParamOffset) : 0;
    }
    if (!keepLabel && Label && Label->GetSettings().DriverCutterDefaults)
        TakeCutterDefaults(*this, dc, Label->GetSettings());
    ReadOptions(*this, dc, optionCount, optionDefault_, options_);

    // Must come before the three shape queries: it clears whatever the last printer left and sets
    // the values that remain if the driver does not answer.
    ShapeDefaults(PrinterRectangleCaps, PrinterLineCaps, PrinterEllipseCaps, 0);
    SendCommand(dc, DriverCmd::Box, BoxSize, PrinterRectangleCaps.data());
    SendCommand(dc, DriverCmd::Line, LineSize, PrinterLineCaps.data());
    SendCommand(dc, DriverCmd::Ellipse, EllipseSize, PrinterEllipseCaps.data());
    SendCommand(dc, DriverCmd::InverseBox, InverseSize, PrinterInverseCaps.data());
    BYTE mode[ObjectModeSize] = {};
    WriteLE16(mode, ObjectModeSize);
    // The request carries the current words, so a driver that does not answer leaves
    // objectModeWord_ as it was instead of setting it to 0.
    WriteLE16(mode + 2, objectModeWord_);
    WriteLE16(mode + 4, FeatureFlags.EmptyObjects);
    SendCommand(dc, DriverCmd::ObjectMode, ObjectModeSize, mode);
    objectModeWord_ = ReadLE16(mode + 2);
    SendCommand(dc, DriverCmd::FontAttributes, FontAttrSize, fontCaps_.data());
    fontAttributeFlags_ = ReadLE16(fontCaps_.data() + 2);
    fontStyleWord_ = fontAttributeFlags_;
    textFeatures_ = fontAttributeFlags_;
    BYTE barcode[BarcodeSize] = {};
    WriteLE16(barcode, BarcodeSize);
    SendCommand(dc, DriverCmd::Barcode, BarcodeSize, barcode);
    // The first word is sign-extended and the second is not: FFFF would become FFFFFFFF here but
    // 0000FFFF in the next line.
    BarcodeCaps[0] = DWORD(Word(barcode, 2));
    BarcodeCaps[1] = DWORD(ReadLE16(barcode + 4));

    // The clock: old drivers fill only the first two words.
    BYTE clock[ClockSize] = {};
    WriteLE16(clock, driverValue_ < 2 ? 4 : ClockSize);
    SendCommand(dc, DriverCmd::Clock, ClockSize, clock);
    clockFlags_ = ReadLE16(clock + 2);
    if (version >= 2)
        ReadClockLists(*this, dc, clock, timePictures_, datePictures_);

    SendCommand(dc, DriverCmd::Drawing, DrawingSize, drawing_.data());
    // The middle flag is the object mode word, so this must stay behind the ObjectMode query,
    // while the outer two come from the drawing record just read.
    FeatureFlags = TPrinterFeatureFlags{ReadLE16(drawing_.data() + 2), objectModeWord_, ReadLE16(drawing_.data() + 4)};
    textOutputModes_ = TTextOutputModes{6, ReadLE16(drawing_.data() + 2), ReadLE16(drawing_.data() + 4)};
    ReadFormats(*this, dc, formats);

    storedPictures_.clear();
    pictureMemory_ = TPictureMemoryRecord();
    if (version >= 3)
        ReadPictureMemory(*this, dc, pictureMemory_, storedPictures_);

    result = 0;
    code = SendCommand(dc, DriverCmd::MemoryCard, MemoryCardSize, memoryCard_.data(), &result);
    // A successful answer is not enough: the first slot must also have a name, otherwise the
    // printer counts as having no memory card.
    hasMemoryCard_ = code >= 0 && result >= 0 && !GetCardSlotName(0).empty();
    ReadRfidTables(*this, dc, tagTypes_, dataFields_);

    // Export targets, identification and status: kept only when the
    // driver answered 1.
    ReadUnlessNotOne(*this, dc, DriverCmd::ExportTargets, functionCaps_.Bytes, ExportSize);
    ReadUnlessNotOne(*this, dc, DriverCmd::Identification, ident_.data(), IdentSize);
    ReadUnlessNotOne(*this, dc, DriverCmd::Status, status_.data(), StatusSize);
    printerLanguageId_ = ReadLE16(ident_.data() + IdentLanguage);
    printerModelId_ = Word(ident_.data(), IdentModel);

    {
        BYTE record[ParameterSize] = {};
        WriteLE16(record, ParameterSize);
        WriteLE16(record + ParamId, 251);
        result = 0;
        code = SendCommand(dc, DriverCmd::Parameter, ParameterSize, record, &result);
        parameter251_ = code >= 0 && result == 1 ? int32_t(ReadLE32(record + ParamValue)) : 0;
    }

    // Colour lists, when the limits record announces them.
    colorList_.clear();
    colorList2_.clear();
    if (ReadLE16(limits_.Bytes + 10) != 0)
        ReadColorLists(*this, dc);

    // Only the values 0, 1 and 2 switch this on. The -1 of an unanswered query and anything above
    // 2 switch it off.
    const int p497 = QueryParameter(dc, 497);
    parameter497_ = p497 >= 0 && p497 <= 2;
    rotate180_ = QueryParameter(dc, 304);
    // Parameter 291 is asked for only when the driver has parameter 304; otherwise it is set to
    // absent without a query.
    if (rotate180_ == -1) {
        setting291_ = -1;
        hasSetting291_ = false;
    } else {
        setting291_ = QueryParameter(dc, 291);
        hasSetting291_ = setting291_ != -1;
    }
    capabilityWord_ = ReadLE16(limits_.Bytes + 18);
}

// Refreshes the cached data for a printer that AttachPrinter has already examined. The device
// context may be null, in which case one is opened for the time of the reading. With keepLabel
// set, the label keeps its cutter settings and its formats.
void TSVisor::ReadPrinterInfo(TLumoPrinter* printer, HDC dc, bool keepLabel)
{
    printer_ = printer;
    std::vector<std::array<BYTE, 52>> formats;
    if (!printer) {
        attached_ = false;
        // Without a printer the label is given an empty format list, so that it does not go on
        // offering the formats of the last one.
        if (Label && !keepLabel)
            Label->TakeDriverFormats({});
        return;
    }
    HDC own = nullptr;
    if (!dc && !printer->DeviceName.empty()) {
        // The context is made with the printer's current device mode, which by now carries the
        // request word written by AttachPrinter. If it cannot be created, dc stays null,
        // SendCommand returns -1 each time and the preset values remain.
        own = CreateDC(printer->DriverName.c_str(), printer->DeviceName.c_str(), printer->PortName.c_str(),
                       &printer->GetDevMode());
        dc = own;
    }
    ResetRecords();
    if (attached_)
        ReadDriverRecords(dc, keepLabel, formats);
    else
        StoreDefaultsWithoutDriver(printer);
    // Only a context opened here is deleted; one passed in stays with its caller.
    if (own)
        DeleteDC(own);
    rfidTablesRead_ = true;
    printerFormatCount_ = int(formats.size());
    if (Label && !keepLabel)
        Label->TakeDriverFormats(formats);
}

// Writes a value into the private area of the printer's device mode. It uses the offsets stored by
// the last ReadPrinterInfo, so that reading must have been made for this same printer and driver.
// An unknown id, a missing offset or a place outside the private area leaves the device mode
// unchanged.
void TSVisor::SetDevModeParameter(TLumoPrinter& printer, int id, int value)
{
    if (id != 219 && id != 304 && id != 306 && id != 307 && id != 382)
        return;
    const int offset = GetStoredParameterOffset(id);
    if (offset <= 0)
        return;
    TDevModeBuffer dm = printer.CopyDevMode();
    // Parameter 304 takes 2 bytes and the others 4. The width goes into the bounds check too, so
    // that the whole value, not just its first byte, lies in front of the trailer.
    const int width = id == 304 ? 2 : 4;
    const long at = PrivatePlace(dm, offset, width);
    if (at < 0)
        return;
    if (width == 2)
        WriteLE16(dm.Bytes() + at, uint16_t(value));
    else
        WriteLE32(dm.Bytes() + at, uint32_t(value));
    printer.SetDevMode(dm);
}

// Unlike SetDevModeParameter, this asks the driver anew for the offset, so it works for a printer
// whose records have not been read. It still needs a signed trailer.
void TSVisor::SetParameter304(TLumoPrinter& printer, int value)
{
    TDevModeBuffer dm = printer.CopyDevMode();
    LumoDriverTrailer* trailer = GetLumoDriverTrailer(dm.Get(), dm.Size());
    if (!trailer || !IsLumoDriverSignature(trailer))
        return;
    SetTrailerRequestWord(*trailer, GetInterfaceVersion() < 3 ? 1 : 3);
    // The value is remembered before the place is known, so rotate180_ changes even when the
    // driver gives no offset and the device mode stays as it was.
    rotate180_ = value;
    const int offset = GetParameterOffset(printer, 304);
    const long at = PrivatePlace(dm, offset, 2);
    if (at < 0)
        return;
    WriteLE16(dm.Bytes() + at, uint16_t(value));
    printer.SetDevMode(dm);
}

// Opens a context of its own just for this query and deletes it before looking at the answer. 0 is
// returned for a printer without a name, a context that cannot be created and a parameter the
// driver does not know; PrivatePlace turns that 0 into "no place".
int TSVisor::GetParameterOffset(const TLumoPrinter& printer, int id)
{
    if (printer.DeviceName.empty())
        return 0;
    HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), printer.PortName.c_str(),
                      &printer.GetDevMode());
    if (!dc)
        return 0;
    BYTE record[DriverRec::ParameterSize] = {};
    WriteLE16(record, DriverRec::ParameterSize);
    WriteLE16(record + DriverRec::ParamId, uint16_t(id));
    int result = 0;
    const int code = SendCommandForPrinter(dc, printer, DriverCmd::Parameter, DriverRec::ParameterSize, record,
                                           &result);
    DeleteDC(dc);
    return code >= 0 && result == 1 ? Word(record, DriverRec::ParamOffset) : 0;
}
