/*
 * Answers what a printer can do for the label and carries commands to its driver. The capability
 * queries read records held in the object, and the picture queries leave their outputs untouched
 * when picture memory is unsupported. Font resolution borrows or creates a device context,
 * enumerates the asked face on it, falls back step by step to Arial and fills the size axes and
 * the resolved font. The global desktop settings steer export, font conversion and driver logging,
 * and the list of cutting printers is shared by the whole process.
 */
#include "designer/printing/TSVisor.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/TDeskTop.h"
#include "designer/objects/TText.h"
#include "designer/variables/TOperator.h"
#include "designer/variables/TVar.h"
#include "designer/variables/TExportDef.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The count is capped at SHRT_MAX because GetClockCaps reports it as a SHORT, where a larger one
// would not fit.
std::vector<TPrinterPicture> ToEntries(const std::vector<std::string>& texts)
{
    std::vector<TPrinterPicture> entries;
    size_t n = std::min<size_t>(texts.size(), SHRT_MAX);
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        TPrinterPicture e{};
        // One byte is held back and the entry starts zeroed, so a text that is too long is cut and
        // still ends in a zero byte.
        size_t len = std::min<size_t>(texts[i].size(), sizeof(e.Text) - 1);
        std::memcpy(e.Text, texts[i].data(), len);
        entries.push_back(e);
    }
    return entries;
}

} // namespace

// The picture pointers lead into this object's own lists, so they hold only until the next
// SetClockCaps or the end of the object. An empty list gives null and a count of 0.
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

// While exporting to the printer the export rules decide alone; otherwise the printer must keep
// variables and no blocking print mode may be set.
bool TSVisor::PrinterKeepsVariables() const
{
    if (DeskTop.ExportingToPrinter)
        return CanExportVariables();
    return limits_.GetKeepsVariables() != 0 && !blockingPrintMode_;
}

// The clock-export capability is required in any case. With no export definition, or at most one
// printer target, that is enough; from two targets on, the flags of the selected target decide.
bool TSVisor::CanExportVariables() const
{
    if (!limits_.HasCapability(TLimitsRecord::PrinterClockExport))
        return false;
    TExportDef* def = Label ? Label->GetExportDef() : nullptr;
    if (!def || def->GetPrinterTargetCount(ExportLimitationPrinter) <= 1)
        return true;
    return (functionCaps_.GetTargetFlags(exportTarget_) & TFunctionCapsRecord::TargetExportsFunctions) != 0;
}

// ---------------------------------------------------------------- the driver link

bool DriverPictureRendering = false;

namespace {

std::vector<std::string>& CuttingPrinters()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

bool IsMaxCm200Printer(const std::string& deviceName)
{
    const auto& names = CuttingPrinters();
    return std::find(names.begin(), names.end(), deviceName) != names.end();
}

// Removing the name before adding it keeps at most one entry per printer, and with cutting false
// the removal is the whole effect. Names must match exactly, including case.
void SetMaxCm200Printer(const std::string& deviceName, bool cutting)
{
    auto& names = CuttingPrinters();
    names.erase(std::remove(names.begin(), names.end(), deviceName), names.end());
    if (cutting)
        names.push_back(deviceName);
}

// Bytes 0-1 of the packet hold its size without themselves, 2-3 the command, 4-5 the driver's
// result, and the record starts at byte 6; words go low byte first. With length 10, n is 16 and
// the first word 14. On success the record is overwritten with the reply, so it must be writable
// for its whole length.
int TSVisor::SendCommand(HDC dc, int command, int length, void* record, int* result, bool retry)
{
    // The upper bound keeps the packet, header included, within 0x7FFF bytes, so its size fits a
    // signed 16-bit word.
    if (!dc || length < 0 || (length > 0 && !record) || length > 0x7FFF - 6)
        return -1;
    if (DeskTop.DriverCommunicationLogging)
        errno = 0;
    const size_t n = size_t(length) + 6;
    std::vector<char> packet(n, 0);
    const auto putWord = [&](size_t at, int value) {
        packet[at] = char(value & 0xFF);
        packet[at + 1] = char((value >> 8) & 0xFF);
    };
    putWord(0, int(n - 2));
    putWord(2, command);
    if (length > 0)
        std::memcpy(packet.data() + 6, record, size_t(length));
    int code = 0;
    if (UsesExtendedEscape()) {
        // The answer starts as a copy of the packet, so bytes the driver does not write keep the
        // values sent.
        std::vector<char> answer(packet);
        code = ExtEscape(dc, PASSTHROUGH, int(n), packet.data(), int(n), answer.data());
        packet = answer;
        if (code >= 0) {
            // The extended path confirms the command with its negated number.
            std::vector<char> confirm(packet);
            const int negated = -command;
            confirm[2] = char(negated & 0xFF);
            confirm[3] = char((negated >> 8) & 0xFF);
            Escape(dc, PASSTHROUGH, int(n), confirm.data(), nullptr);
        }
    } else {
        code = Escape(dc, PASSTHROUGH, int(n), packet.data(), nullptr);
    }
    if (code >= 0) {
        // The plain escape gets no output buffer, so its reply is read from the packet that was
        // passed in; the extended answer was copied there above.
        if (length > 0)
            std::memcpy(record, packet.data() + 6, size_t(length));
        // The word is put together unsigned and only then read as signed: bytes FE FF give 0xFFFE,
        // thus -2.
        if (result)
            *result = int(int16_t(uint16_t(uint8_t(packet[4]) | (uint8_t(packet[5]) << 8))));
    }
    if (DeskTop.DriverCommunicationLogging && code < 0) {
        DriverLog("Send escape failed with return code: %i\r\n", code);
        // Passing true for retry limits the recursion to a single resend.
        if (!retry) {
            const int again = SendCommand(dc, command, length, record, result, true);
            if (again >= 0)
                DriverLog("Resend data (SenEscape) succeeded with return code: %i\r\n", again);
        }
    }
    return code;
}

// ---------------------------------------------------------------- picture memory

void TSVisor::GetPictureMemoryCaps(TAxisData& x, TAxisData& y, uint8_t& rotationMode, uint8_t& mirror1,
                                   uint8_t& mirror2) const
{
    // Without support the caller's values stay as they were, so they need a sensible state before
    // the call.
    if (!pictureMemory_.Supported)
        return;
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

// Names are compared without regard to the case of A to Z, and the first match wins. When nothing
// matches, entry and extra stay unchanged; extra may be null.
bool TSVisor::FindStoredPicture(const std::string& name, TStoredPictureEntry& entry, WORD* extra) const
{
    if (!pictureMemory_.Supported)
        return false;
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(name);
    for (const TStoredPicture& picture : storedPictures_) {
        const char* stored = picture.Entry.Name;
        // strnlen bounds the read, since a name that fills its whole field has no closing zero.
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

// An index out of range gives an empty entry instead of an error.
TStoredPicture TSVisor::GetStoredPictureEntry(int n) const
{
    if (n < 0 || n >= GetStoredPictureCount())
        return TStoredPicture{};
    return storedPictures_[size_t(n)];
}

// ---------------------------------------------------------------- fonts

int CharsetFromCodePageBits(DWORD bits)
{
    // Only the low byte counts, and exactly one of its bits must be set: 0x2 gives 238, but 0x3
    // falls to the default 1. Thai and the double-byte pages end there too, as their bits are
    // masked away.
    switch (bits & 0xFF) {
    case 1:
        return 0;
    case 2:
        return 238;
    case 4:
        return 204;
    case 8:
        return 161;
    case 16:
        return 162;
    case 32:
        return 177;
    case 64:
        return 178;
    case 128:
        return 186;
    default:
        return 1;
    }
}

namespace {

// The default code-page bits of a locale's font signature: the ANSI code
// page its language writes in (1252, 1250, 1251, 1253, 1254, 1255, 1256,
// 1257 as bits 0 to 7; Thai and the double-byte pages lie above the low
// byte).
DWORD LocaleCodePageBits(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return 0x2;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Bulgarian:
    case QLocale::Belarusian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return 0x4;
    case QLocale::Serbian:
        // Serbian is written in two scripts, so the locale's script decides: Latin leads to
        // charset 238, otherwise 204 results.
        return locale.script() == QLocale::LatinScript ? 0x2 : 0x4;
    case QLocale::Greek:
        return 0x8;
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return 0x10;
    case QLocale::Hebrew:
        return 0x20;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 0x40;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 0x80;
    case QLocale::Thai:
        return 0x10000;
    case QLocale::Japanese:
        return 0x20000;
    case QLocale::Chinese:
        return locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ? 0x100000
                                                                                                : 0x40000;
    case QLocale::Korean:
        return 0x80000;
    default:
        return 0x1;
    }
}

// One enumerated font with the type bits passed for it, which later tell device fonts from the
// others.
struct TFontMatch {
    LOGFONT Font{};
    DWORD Type = 0;
};

// The font is copied because its pointer is good only during the callback. After 256 entries the
// list stops growing, though returning 1 lets the enumeration run on.
int CollectFont(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<TFontMatch>*>(data);
    if (font && list->size() < 256)
        list->push_back(TFontMatch{*font, type});
    return 1;
}

// A missing context or an empty face gives an empty list, which the caller treats like a face that
// was not found.
std::vector<TFontMatch> EnumerateFace(HDC dc, const char* face)
{
    std::vector<TFontMatch> found;
    if (dc && face && face[0])
        EnumFonts(dc, face, &CollectFont, LPARAM(&found));
    return found;
}

std::string FaceOf(const LOGFONT& font)
{
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

void EmptyAxis(TAxisData& axis)
{
    axis.Value1 = axis.Value2 = axis.Value3 = axis.Value4 = 0;
    axis.SetValues(nullptr, 0);
}

} // namespace

// The keyboard layout of this system is the application's locale (its
// default locale, the system's unless the program chose another).
int KeyboardLayoutCharset()
{
    return CharsetFromCodePageBits(LocaleCodePageBits(QLocale()));
}

// Tries the printer's own context, then a new one for the label's printer, then a memory printer.
// For the last two owned is true and the caller must call DeleteDC; the printer's own context must
// not be deleted.
HDC TSVisor::GetMeasureDC(bool& owned) const
{
    owned = false;
    if (printerDC_)
        return printerDC_;
    owned = true;
    if (Label) {
        const TLumoPrinter& printer = Label->GetPrinter();
        if (!printer.DeviceName.empty()) {
            HDC dc = CreateDC(printer.DriverName.c_str(), printer.DeviceName.c_str(), printer.PortName.c_str(),
                              &printer.GetDevMode());
            if (dc)
                return dc;
        }
    }
    // No installed printer: a memory printer of the label's resolution
    // measures as the printer would.
    int dpiX = Label ? Label->PrinterScale.dotsPerInchX : 0;
    int dpiY = Label ? Label->PrinterScale.dotsPerInchY : 0;
    // One missing resolution replaces both: 300 by 0 becomes 203 by 203.
    if (dpiX <= 0 || dpiY <= 0)
        dpiX = dpiY = 203;
    return CreatePrinterDC(TMemoryPrinterDevice::Make(dpiX, dpiY, 4, 6, 1));
}

// Works in three stages: find fonts of the asked face, fall back when there are none, then choose
// one match and describe its sizes and spacing. font is rewritten on the way, so asked keeps its
// first state for the later comparisons.
void TSVisor::ResolvePrinterFont(TWindow*, LOGFONT& font, TAxisData& widths, TAxisData& heights, TResolvedFont& out,
                                 const LOGFONT* requested, int32_t, int32_t)
{
    bool owned = false;
    HDC dc = GetMeasureDC(owned);
    const LOGFONT asked = font;
    out = TResolvedFont();
    EmptyAxis(widths);
    EmptyAxis(heights);

    std::vector<TFontMatch> found = EnumerateFace(dc, font.lfFaceName);
    // The second face is tried only with font conversion on and when its name differs, as the same
    // name has just failed.
    if (found.empty() && requested && DeskTop.FontConversion && FaceOf(*requested) != FaceOf(font)) {
        found = EnumerateFace(dc, requested->lfFaceName);
        if (!found.empty())
            SetLogFontFace(&font, requested->lfFaceName);
    }
    if (found.empty()) {
        // Nothing of that face: the printer's default face in the charset of
        // the keyboard layout, and at last Arial.
        const BYTE charset = BYTE(KeyboardLayoutCharset());
        // Only the height survives the reset below; the rest is rebuilt from fixed values.
        const LONG height = font.lfHeight;
        font = LOGFONT{};
        font.lfHeight = height;
        font.lfWeight = 400;
        font.lfCharSet = charset;
        font.lfOutPrecision = 7;
        font.lfClipPrecision = 32;
        font.lfQuality = 1;
        font.lfPitchAndFamily = 2;
        const std::string fallback = GetDefaultTextFontName(Label);
        // Arial is left to the last step and the asked face has already failed, so neither is
        // enumerated here.
        if (fallback != "Arial" && fallback != FaceOf(asked)) {
            SetLogFontFace(&font, fallback.c_str());
            found = EnumerateFace(dc, font.lfFaceName);
        }
        // Arial is accepted without enumeration. There is then no match to choose from, so this
        // branch fills the answer and releases the context itself.
        if (found.empty()) {
            SetLogFontFace(&font, "Arial");
            out.FontKind = 3;
            widths.Value1 = heights.Value1 = 5;
            // The 64-bit copy lets even the lowest LONG be negated without overflow. A height of
            // -40 gives h 40 and a minimum spacing of -20.
            const int64_t height = font.lfHeight;
            const LONG h = LONG(std::min<int64_t>(height < 0 ? -height : height, 0x7FFF));
            out.MinCharSpacing = -(h / 2);
            out.MaxCharSpacing = 99;
            if (owned)
                DeleteDC(dc);
            return;
        }
    }

    // The first font of the face with the asked weight and italic, else the
    // first font of the face.
    const TFontMatch* match = &found.front();
    // Weights count only as above 400 or not, so 700 matches 900.
    for (const TFontMatch& m : found)
        if ((m.Font.lfWeight > 400) == (font.lfWeight > 400) && (m.Font.lfItalic != 0) == (font.lfItalic != 0)) {
            match = &m;
            break;
        }
    SetLogFontFace(&font, match->Font.lfFaceName);
    if (match->Type & DEVICE_FONTTYPE) {
        out.PrinterFont = true;
        out.PrinterCaps = 0x1;
        const std::string face = FaceOf(match->Font);
        if (face.size() >= 7 && CompareNoCase(face.substr(face.size() - 7), "Unicode") == 0)
            out.FontFlags |= PrinterFontUnicode;
        out.MinCharSpacing = 0;
        out.MaxCharSpacing = 99;
        font.lfCharSet = match->Font.lfCharSet;
        if (match->Type & RASTER_FONTTYPE) {
            // Fixed sizes: the cell and its whole magnifications.
            out.FontKind = 1;
            out.ScaleSpacing = true;
            // (LOGFONT is packed: its members are copied before use.)
            const int32_t cellHeight = match->Font.lfHeight;
            const int32_t cellWidth = match->Font.lfWidth;
            // The clamp keeps even the largest magnification within 0x7FFF and turns a zero or
            // negative size into 1. A height of 12 yields 12, 24, 36 and so on.
            const int32_t h = std::clamp<int32_t>(cellHeight, 1, 0x7FFF / PrinterFontMagnifications);
            const int32_t w = std::clamp<int32_t>(cellWidth, 1, 0x7FFF / PrinterFontMagnifications);
            std::vector<int32_t> hs, ws;
            for (int m = 1; m <= PrinterFontMagnifications; ++m) {
                hs.push_back(h * m);
                ws.push_back(w * m);
            }
            widths.Value1 = heights.Value1 = 1;
            widths.SetValues(ws.data(), int32_t(ws.size()));
            heights.SetValues(hs.data(), int32_t(hs.size()));
        } else {
            out.FontKind = 2;
            widths.Value1 = heights.Value1 = 10;
        }
        // The printer font takes the asked style only where the driver
        // says it can.
        font.lfWeight = (fontAttributeFlags_ & 0x02) ? asked.lfWeight : 400;
        font.lfItalic = (fontAttributeFlags_ & 0x04) ? asked.lfItalic : 0;
        font.lfUnderline = (fontAttributeFlags_ & 0x40) ? asked.lfUnderline : 0;
    } else {
        out.FontKind = 3;
        widths.Value1 = heights.Value1 = 5;
        const int64_t height = font.lfHeight;
        const int64_t width = font.lfWidth;
        const LONG h = LONG(std::min<int64_t>(height < 0 ? -height : height, 0x7FFF));
        // A given width sets the limit, otherwise the height does: width 21 gives -10, and width 0
        // with height -40 gives -20.
        out.MinCharSpacing = width >= 1 ? -LONG(std::min<int64_t>(width, 0x7FFF) / 2) : -(h / 2);
        out.MaxCharSpacing = 99;
    }
    if (owned)
        DeleteDC(dc);
}

// Recounts from zero, so repeated calls do not add up. Both objects and the inputs of operators
// count as uses.
void TSVisor::CheckPrinterElements(int, int)
{
    if (!Label)
        return;
    for (TVar* var : Label->GetVariables())
        var->UseCount = 0;
    for (TObject* object : Label->GetObjects()) {
        // The direct pointer wins over the ID, and an ID of 0 or less means no variable. The
        // Contains test keeps out variables that are not in the label's own list.
        TVar* var = object->Var ? object->Var : (object->VarId > 0 ? FindVarById(Label->GetVariables(), object->VarId) : nullptr);
        if (var && Label->GetVariables().Contains(var))
            ++var->UseCount;
    }
    // An operator that takes the same variable twice adds two uses.
    for (TOperator* op : Label->GetOperators())
        for (TVar* in : op->InVars)
            if (in && Label->GetVariables().Contains(in))
                ++in->UseCount;
}
