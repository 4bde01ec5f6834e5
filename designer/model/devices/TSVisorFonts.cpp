// Printer fonts of the driver supervisor: the match of a requested font with
// the fonts of the printer (the font query, command 7, for every device
// font), the search for a substitute and the charset of the keyboard layout.
#include "designer/model/devices/TSVisor.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/TDeskTop.h"
#include "drivers/DriverInterface.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- fonts

int CharsetFromCodePageBits(DWORD bits)
{
    // The low byte is compared as a whole, so a charset is found only when exactly one of its bits
    // is set. A mix such as 3 takes the default 1, and so does Thai's 0x10000, whose low byte is
    // 0.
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
        // Serbian is written in two scripts, so the script of the locale decides, and anything but
        // Latin counts as Cyrillic.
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

// Holds a copy of the font, because the pointer handed to an enumeration callback is good only
// during the call.
struct TFontMatch {
    LOGFONT Font{};
    DWORD Type = 0;
};

int CollectFont(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<TFontMatch>*>(data);
    // Past 256 fonts the enumeration runs on but nothing more is stored. Returning 1 is what keeps
    // EnumFonts going.
    if (font && list->size() < 256)
        list->push_back(TFontMatch{*font, type});
    return 1;
}

std::vector<TFontMatch> EnumerateFace(HDC dc, const char* face)
{
    std::vector<TFontMatch> found;
    if (dc && face && face[0])
        EnumFonts(dc, face, &CollectFont, LPARAM(&found));
    return found;
}

std::string FaceOf(const LOGFONT& font)
{
    // A face name may fill the whole array without a closing zero, so the length is bounded by
    // LF_FACESIZE.
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

void EmptyAxis(TAxisData& axis)
{
    // EnumAllFonts takes an axis without steps as the sign that no font has been matched yet, so
    // the list has to be emptied along with the four values.
    axis.Value1 = axis.Value2 = axis.Value3 = axis.Value4 = 0;
    axis.SetValues(nullptr, 0);
}

} // namespace

// The keyboard layout of this system is the application's locale (its
// default locale, the system's unless the program chose another).
std::string GetDefaultTextFontName(const TLabelContext* label)
{
    const int id = label ? label->GetSVisor().GetPrinterLanguageId() : 0;
    if (id == 203)
        return "Kavex 4";
    if (id == 231)
        return "Kavex Hlv (4-0)";
    return "KAVEX 0";
}

int KeyboardLayoutCharset()
{
    // Locales whose bits lie above the low byte, such as Thai or Japanese, come out as charset 1.
    return CharsetFromCodePageBits(LocaleCodePageBits(QLocale()));
}

// Tries the visor's own printer DC, then the label's installed printer, then a memory printer.
// owned tells the caller whether to delete the result: printerDC_ stays with the visor, while a DC
// made here belongs to the caller.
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
            // A printer that can't be opened is no error here; the memory printer below takes its
            // place.
            if (dc)
                return dc;
        }
    }
    // No installed printer: a memory printer of the label's resolution
    // measures as the printer would.
    int dpiX = Label ? Label->Output().PrinterScale.dotsPerInchX : 0;
    int dpiY = Label ? Label->Output().PrinterScale.dotsPerInchY : 0;
    // One unusable resolution replaces both, so 300 by 0 becomes 203 by 203 and not a mix of the
    // two.
    if (dpiX <= 0 || dpiY <= 0)
        dpiX = dpiY = 203;
    return CreatePrinterDC(TMemoryPrinterDevice::Make(dpiX, dpiY, 4, 6, 1));
}

namespace {

// One enumeration of the request's face into the state; the axes start
// empty so that the first matching font fills them.
void EnumerateRequest(HDC dc, TDriverFontEnumer& e)
{
    // Counters and axes are reset on every call because ResolvePrinterFont may enumerate twice
    // with the same state, and leftovers of the first run would pass for matches of the second.
    e.Enumerated = e.Matched = 0;
    e.FirstWeight = 0;
    e.FirstItalic = 0;
    EmptyAxis(*e.WidthAxis);
    EmptyAxis(*e.HeightAxis);
    // With an empty face nothing is enumerated, and Enumerated stays 0, which the caller reads as
    // a missing face.
    if (dc && e.Request->lfFaceName[0])
        EnumFonts(dc, e.Request->lfFaceName, &EnumAllFonts, LPARAM(&e));
}

bool EndsWithUnicode(const std::string& face)
{
    // The length test comes first because size() - 7 would wrap around for a shorter name. No
    // space is required before the word, so a face named just "Unicode" passes too.
    return face.size() >= 7 && CompareNoCase(face.substr(face.size() - 7), "Unicode") == 0;
}

} // namespace

// font is both the request and the result: it may come back with another style, pitch, or face.
// The loop runs at most twice. The first round looks for the asked face, then for a substitute; if
// both fail, font becomes the default face and the second round looks for that. If this fails too,
// Arial is set without being looked up.
void TSVisor::ResolvePrinterFont(TWindow*, LOGFONT& font, TAxisData& widths, TAxisData& heights, TResolvedFont& out,
                                 const LOGFONT* requested, int32_t requestedKind, int32_t requestedSize)
{
    bool owned = false;
    HDC dc = GetMeasureDC(owned);
    // Kind and flags are read before the loop because out is overwritten in it, and both rounds
    // must start from the caller's values.
    const int32_t inKind = out.FontKind;
    const uint16_t inFlags = out.FontFlags;
    for (;;) {
        // The request is kept apart because the enumeration writes into font through e.Request.
        // The asked style and size are needed again further down.
        const LOGFONT asked = font;
        TDriverFontEnumer e;
        e.WidthAxis = &widths;
        e.HeightAxis = &heights;
        e.Dc = dc;
        e.Request = &font;
        e.Visor = this;
        e.DriverAttached = attached_ ? 1 : 0;
        e.ResultKind = inKind;
        e.FontFlags = int16_t(inFlags);
        EnumerateRequest(dc, e);
        // If 400 was asked and the face is listed only in 700, the first run ends with Enumerated
        // 1 and Matched 0. The second run then asks for 700 and matches.
        if (e.Enumerated > 0 && e.Matched == 0) {
            // Only other styles of the face: the first one's.
            font.lfWeight = e.FirstWeight;
            font.lfItalic = e.FirstItalic;
            EnumerateRequest(dc, e);
        }
        bool found = e.Enumerated > 0;
        // A success here replaces font with the substitute, so the code below works on the
        // substitute's face.
        if (!found && requested && DeskTop.FontConversion)
            found = FindSubstituteFont(dc, e, *requested, requestedKind, requestedSize);
        if (found) {
            out = TResolvedFont();
            out.Scalable = e.Scalable;
            out.PrinterFont = e.PrinterFont != 0;
            // A kind still at 0 is reported as 3, the kind EnumAllFonts gives TrueType fonts.
            out.FontKind = e.ResultKind ? e.ResultKind : 3;
            out.PrinterFontId = e.PrinterFontId;
            out.FontFlags = uint16_t(e.FontFlags);
            out.InternalLeading = e.InternalLeading;
            out.Further[0] = e.Further[0];
            out.Further[1] = e.Further[1];
            // The copy takes the full size of the target, so PrinterFontName must be no shorter
            // than ScreenFace. The last byte is then forced to zero.
            std::memcpy(out.ScreenFace, e.PrinterFontName, sizeof out.ScreenFace);
            out.ScreenFace[sizeof out.ScreenFace - 1] = 0;
            // A device font of a printer without the driver: the platform's
            // printers list each resident font once, so a fixed-size one
            // offers its cell and its whole magnifications, and the font
            // counts as the printer's own.
            bool device = false, raster = false;
            for (const TFontMatch& m : EnumerateFace(dc, font.lfFaceName))
                if (m.Type & DEVICE_FONTTYPE) {
                    device = true;
                    raster = (m.Type & RASTER_FONTTYPE) != 0;
                    break;
                }
            // A resident font named "... Unicode" takes Unicode text.
            if (device && EndsWithUnicode(FaceOf(font)))
                out.FontFlags |= PrinterFontUnicode;
            if (!attached_ && device) {
                out.PrinterFont = true;
                if (raster && heights.StepCount == 1 && widths.StepCount == 1) {
                    // The cell is limited so that even the largest magnification stays within
                    // 0x7FFF, and raised to at least 1 so that the steps differ. A cell 9 wide and
                    // 18 high gives widths 9, 18, 27 and heights 18, 36, 54, and so on.
                    const int32_t h = std::clamp<int32_t>(heights.Steps[0], 1, 0x7FFF / PrinterFontMagnifications);
                    const int32_t w = std::clamp<int32_t>(widths.Steps[0], 1, 0x7FFF / PrinterFontMagnifications);
                    std::vector<int32_t> hs, ws;
                    for (int m = 1; m <= PrinterFontMagnifications; ++m) {
                        hs.push_back(h * m);
                        ws.push_back(w * m);
                    }
                    widths.SetValues(ws.data(), int32_t(ws.size()));
                    heights.SetValues(hs.data(), int32_t(hs.size()));
                    widths.Value1 = heights.Value1 = 1;
                    out.ScaleSpacing = true;
                } else if (!raster) {
                    widths.Value1 = heights.Value1 = 10;
                }
                out.MinCharSpacing = 0;
                out.MaxCharSpacing = 99;
            } else if (e.Values[0] != e.Values[1] || e.PrinterFont) {
                out.MinCharSpacing = e.Values[0];
                out.MaxCharSpacing = e.Values[1];
                out.ScaleSpacing = e.Flag != 0;
            } else {
                // Without limits from the driver, characters may close up by half the asked width,
                // or half the height if no width was asked. Width 20 gives -10; width 0 with
                // height -40 gives -20. The values come from asked because font may be a
                // substitute by now.
                const int64_t width = asked.lfWidth, height = asked.lfHeight;
                out.MinCharSpacing = width >= 1 ? -int32_t(std::min<int64_t>(width, 0x7FFF) / 2)
                                                : -int32_t(std::min<int64_t>(std::llabs(height), 0x7FFF) / 2);
                out.MaxCharSpacing = 99;
            }
            if (out.PrinterFont) {
                out.PrinterCaps = 0x1;
                // The printer font takes the asked style where the driver
                // says it can.
                if (fontAttributeFlags_ & 0x02)
                    font.lfWeight = asked.lfWeight;
                if (fontAttributeFlags_ & 0x04)
                    font.lfItalic = asked.lfItalic;
                if (fontAttributeFlags_ & 0x40)
                    font.lfUnderline = asked.lfUnderline;
            }
            break;
        }
        // Nothing of that face: the printer's default face in the charset of
        // the keyboard layout, and at last Arial.
        const LONG height = font.lfHeight;
        font = LOGFONT{};
        font.lfHeight = height;
        font.lfWeight = 400;
        font.lfCharSet = BYTE(KeyboardLayoutCharset());
        font.lfOutPrecision = 7;
        font.lfClipPrecision = 32;
        font.lfQuality = 1;
        font.lfPitchAndFamily = 2;
        const std::string fallback = GetDefaultTextFontName(Label);
        // This comparison ends the loop: in the second round the asked face is the fallback
        // itself, so control passes on to Arial.
        if (fallback != "Arial" && CompareNoCase(fallback, FaceOf(asked)) != 0) {
            SetLogFontFace(&font, fallback.c_str());
            continue;
        }
        SetLogFontFace(&font, "Arial");
        out = TResolvedFont();
        out.FontKind = 3;
        // The Arial result is filled in by hand with kind 3 and first values of 5, matching what
        // EnumAllFonts sets for a TrueType font.
        EmptyAxis(widths);
        EmptyAxis(heights);
        widths.Value1 = heights.Value1 = 5;
        // Widened to 64 bits before taking the magnitude, since the most negative LONG has no
        // positive counterpart in 32 bits. Height -30 gives a minimum spacing of -15.
        const int64_t h = std::min<int64_t>(std::llabs(int64_t(font.lfHeight)), 0x7FFF);
        out.MinCharSpacing = -int32_t(h / 2);
        out.MaxCharSpacing = 99;
        break;
    }
    if (owned)
        DeleteDC(dc);
}

namespace {

// Keeps the metric as well as the font, because FindSubstituteFont hands the chosen entry to
// EnumAllFonts as if GDI had listed it.
struct TEnumeratedFont {
    LOGFONT Font{};
    TEXTMETRIC Metric{};
    DWORD Type = 0;
};

int CollectFull(const LOGFONT* font, const TEXTMETRIC* metric, DWORD type, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<TEnumeratedFont>*>(data);
    if (font && list->size() < 4096) {
        TEnumeratedFont f;
        f.Font = *font;
        if (metric)
            f.Metric = *metric;
        f.Type = type;
        list->push_back(f);
    }
    return 1;
}

int CollectFamily(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM data)
{
    auto* names = reinterpret_cast<std::vector<std::string>*>(data);
    if (font && names->size() < 4096) {
        const std::string face = FaceOf(*font);
        // Each face is stored once, in the order first met, so that a family isn't searched
        // repeatedly within a pass.
        if (std::find(names->begin(), names->end(), face) == names->end())
            names->push_back(face);
    }
    return 1;
}

} // namespace

// Looks through all families in up to four passes, each with a looser rule, and stops after the
// first pass that finds a font. Kinds 1 and 2 accept device fonts only, kind 3 any font. On
// success the request is replaced and the state filled; on failure neither is touched.
bool TSVisor::FindSubstituteFont(HDC dc, TDriverFontEnumer& state, const LOGFONT& substitute, int kind, int points)
{
    if (!dc || kind < 1 || kind > 3 || !state.Request || !state.WidthAxis || !state.HeightAxis)
        return false;
    std::vector<std::string> families;
    families.reserve(30);
    // A null face makes GDI list one font of each family; the sizes and styles are fetched per
    // family below.
    EnumFonts(dc, nullptr, &CollectFamily, LPARAM(&families));
    // The size of a font in points: its height taken as screen dots.
    const auto pointsOf = [this](int32_t height) {
        const TDeviceScale scale = Label ? Label->Output().ScreenScale : TDeviceScale();
        const int64_t units = DeviceToLogical(scale, std::abs(height), false);
        // With 2540 units to the inch, units * 720 / 2540 gives tenths of a point, and adding 5
        // before dividing by 10 rounds. So 423 units are 119 tenths, or 12 points.
        return int((units * 720 / 2540 + 5) / 10);
    };
    const int substituteWeight = substitute.lfWeight;
    const BYTE substitutePitch = substitute.lfPitchAndFamily;
    for (int pass = 1; pass <= 4; ++pass) {
        // Kind 1 goes through passes 1, 3 and 4, kind 2 through all four, and kind 3 through 1 and
        // 2. Pass 4 also needs an attached driver.
        if ((pass == 2 && kind == 1) || (pass >= 3 && kind == 3) || (pass == 4 && !attached_))
            continue;
        bool chosen = false;
        TEnumeratedFont choice;
        int best = -1;
        for (const std::string& family : families) {
            std::vector<TEnumeratedFont> fonts;
            // The family is listed and its fonts are queried again in every pass, so an added pass
            // costs a full round of driver calls.
            EnumFonts(dc, family.c_str(), &CollectFull, LPARAM(&fonts));
            for (const TEnumeratedFont& f : fonts) {
                TPrinterFontAnswer answer;
                // The answer only serves as a filter: a font for which the query fails can't be
                // chosen.
                if (!QueryPrinterFont(dc, f.Font, answer))
                    continue;
                const bool device = (f.Type & DEVICE_FONTTYPE) != 0;
                const bool raster = (f.Type & RASTER_FONTTYPE) != 0;
                if (!device && kind != 3)
                    continue;
                const int32_t weight = f.Font.lfWeight;
                const BYTE pitch = f.Font.lfPitchAndFamily;
                const int size = pointsOf(f.Font.lfHeight);
                const auto nearer = [&]() {
                    // For 10 points and sizes 8, 12, 10 in that order, 8 is taken first, 12 is no
                    // nearer and is passed over, and 10 wins. A later font of exactly the wanted
                    // size replaces an earlier one.
                    if (size == points || best < 0 || std::abs(size - points) < std::abs(best - points)) {
                        best = size;
                        return true;
                    }
                    return false;
                };
                bool take = false;
                // Kind 1 looks for the raster font nearest in size. The other kinds want a
                // non-raster font of the same weight and pitch; size plays no part.
                if (pass == 1)
                    take = kind == 1 ? raster && nearer() : !raster && weight == substituteWeight && pitch == substitutePitch;
                else if (pass == 2)
                    take = raster && pitch == substitutePitch;
                else if (pass == 3)
                    take = (pitch & 0xF0) == (substitutePitch & 0xF0) && weight == substituteWeight;
                else if (device) {
                    if (kind == 1)
                        nearer();
                    take = true;
                }
                if (take) {
                    // A later hit overwrites an earlier one, so where size isn't compared the last
                    // fitting font of the pass is the choice.
                    choice = f;
                    chosen = true;
                }
            }
        }
        if (chosen) {
            *state.Request = choice.Font;
            // The chosen font is run through EnumAllFonts with empty axes and zero counters. Its
            // style equals the request's by now, so it matches and fills the state just as a
            // normal enumeration would. A raster font whose sizes the driver doesn't list
            // contributes its one size.
            state.Enumerated = state.Matched = 0;
            EmptyAxis(*state.WidthAxis);
            EmptyAxis(*state.HeightAxis);
            EnumAllFonts(&choice.Font, &choice.Metric, choice.Type, LPARAM(&state));
            return true;
        }
    }
    return false;
}


namespace {

int16_t FontWord(const BYTE* p, size_t at)
{
    // The word is signed, so 0xFFFF reads as -1, the font id that stands for no printer font.
    return int16_t(ReadLE16(p + at));
}

} // namespace

// One buffer carries the question to the driver and the answer back. Its size and offsets depend
// on the interface version, and a negative offset means that the version has no such field, so
// optional fields must be tested before use.
bool TSVisor::QueryPrinterFont(HDC dc, const LOGFONT& font, TPrinterFontAnswer& answer)
{
    answer = TPrinterFontAnswer();
    const int version = GetInterfaceVersion();
    const int size = DriverRec::FontQuerySize(version);
    const DriverRec::FontLayout l = DriverRec::FontQueryLayout(version);
    std::vector<BYTE> record(size_t(size), 0);
    WriteLE16(record.data(), uint16_t(size));
    const std::string face = FaceOf(font);
    // The name is cut to leave one byte of the zeroed record as its end mark.
    std::memcpy(record.data() + 4, face.data(), std::min<size_t>(face.size(), size_t(l.FaceSize - 1)));
    // Preset to -1, so that a driver which leaves the field alone is read as having no printer
    // font for this face.
    WriteLE16(record.data() + l.FontId, uint16_t(-1));
    const int32_t width = font.lfWidth, height = font.lfHeight;
    if (l.BaseWidth >= 0) {
        WriteLE16(record.data() + l.BaseWidth, uint16_t(width));
        WriteLE16(record.data() + l.BaseHeight, uint16_t(height < 0 ? -height : height));
    }
    // On a refused command the answer keeps its defaults, and callers must go by the return value.
    if (SendCommand(dc, DriverCmd::Font, size, record.data()) < 0)
        return false;
    answer.FontId = FontWord(record.data(), size_t(l.FontId));
    // The sense is reversed in the record: a zero word means scalable.
    answer.Scalable = FontWord(record.data(), size_t(l.Scalable)) == 0;
    answer.Flags = ReadLE16(record.data() + l.Flags);
    if (l.OneSize >= 0) {
        answer.OneSize = FontWord(record.data(), size_t(l.OneSize)) != 0;
        // The counts come from the driver and are held to 0 to 15 before they are used to index
        // the record.
        const int widths = std::clamp<int>(FontWord(record.data(), size_t(l.WidthCount)), 0, 15);
        const int heights = std::clamp<int>(FontWord(record.data(), size_t(l.HeightCount)), 0, 15);
        for (int i = 0; i < widths; ++i)
            answer.WidthFactors.push_back(record[size_t(l.Widths + i)]);
        for (int i = 0; i < heights; ++i)
            answer.HeightFactors.push_back(record[size_t(l.Heights + i)]);
    }
    if (l.BaseWidth >= 0) {
        answer.BaseWidth = FontWord(record.data(), size_t(l.BaseWidth));
        answer.BaseHeight = FontWord(record.data(), size_t(l.BaseHeight));
        answer.Leading = FontWord(record.data(), size_t(l.Leading));
    } else {
        // A version without base size fields gets the requested size back, with the height as a
        // magnitude.
        answer.BaseWidth = width;
        answer.BaseHeight = height < 0 ? -height : height;
    }
    // The names cross over here: the layout's Further is the place of Values and Flag, while the
    // answer's own Further words follow the leading.
    if (l.Further >= 0) {
        answer.Values[0] = FontWord(record.data(), size_t(l.Further));
        answer.Values[1] = FontWord(record.data(), size_t(l.Further) + 2);
        answer.Flag = FontWord(record.data(), size_t(l.Further) + 4);
    }
    if (l.Leading >= 0) {
        answer.Further[0] = FontWord(record.data(), size_t(l.Leading) + 2);
        answer.Further[1] = FontWord(record.data(), size_t(l.Leading) + 4);
    }
    if (l.PrinterName >= 0) {
        const char* name = reinterpret_cast<const char*>(record.data() + l.PrinterName);
        // The name may fill its 32 bytes without a closing zero, so the length is bounded.
        answer.PrinterName.assign(name, strnlen(name, 32));
    }
    return true;
}

namespace {

void SetFirstTwo(TAxisData& axis, int32_t first, int32_t second)
{
    // The step list stays as it was, so an axis set this way still looks empty to the first-match
    // test in EnumAllFonts.
    axis.Value1 = first;
    axis.Value2 = second;
}

// Inserts value into the ascending list of the axis, before the first value
// that is not smaller.
void InsertAscending(TAxisData& axis, int32_t value)
{
    // StepCount is limited to the array's size so that the copied range stays inside it.
    std::vector<int32_t> values(axis.Steps.begin(), axis.Steps.begin() + std::clamp<int32_t>(axis.StepCount, 0,
                                                                                             int32_t(axis.Steps.size())));
    values.insert(std::lower_bound(values.begin(), values.end(), value), value);
    axis.SetValues(values.data(), int32_t(values.size()));
}

} // namespace

// Callback that fills the TDriverFontEnumer behind data. It returns 1 to see more fonts and 0 once
// the font is fully described. Raster fonts without a driver description need to go on, since
// every listed entry is one more size; TrueType and other non-raster fonts stop at the first
// match.
int EnumAllFonts(const LOGFONT* font, const TEXTMETRIC* metric, DWORD type, LPARAM data)
{
    auto* e = reinterpret_cast<TDriverFontEnumer*>(data);
    if (!e || !font || !e->Request || !e->WidthAxis || !e->HeightAxis)
        return 0;
    // Counted before the style is compared, so the caller can tell a missing face from one that
    // exists only in other styles.
    ++e->Enumerated;
    int answer = 1;
    const bool trueType = (type & TRUETYPE_FONTTYPE) != 0;
    const bool device = (type & DEVICE_FONTTYPE) != 0;
    // Not const, because the driver's answer below may overrule the type GDI reports.
    bool raster = (type & RASTER_FONTTYPE) != 0;
    LOGFONT& request = *e->Request;
    const int32_t weight = font->lfWeight, requestWeight = request.lfWeight;
    // A TrueType font matches whatever its weight and slant.
    if ((weight == requestWeight && font->lfItalic == request.lfItalic) || trueType) {
        ++e->Matched;
        request.lfPitchAndFamily = font->lfPitchAndFamily;
        bool listAnswered = false;
        // Only the first match sets up the state; further sizes of a raster font just add to the
        // axes.
        if (e->WidthAxis->StepCount <= 0) {
            e->PrinterFont = 0;
            e->Scalable = 1;
            e->PrinterFontId = 0;
            e->Values[0] = e->Values[1] = 0;
            e->Flag = 0;
            e->InternalLeading = metric ? int32_t(metric->tmInternalLeading) : 0;
            e->FontFlags = 0;
            if (device && e->DriverAttached && e->Visor) {
                e->PrinterFont = 1;
                TSVisor::TPrinterFontAnswer a;
                if (!e->Visor->QueryPrinterFont(e->Dc, *font, a)) {
                    // If the query fails, the font is treated like one of a printer without the
                    // driver.
                    e->PrinterFont = 0;
                } else if (a.FontId == -1) {
                    e->Scalable = 1;
                    e->PrinterFontId = 0;
                } else {
                    e->InternalLeading = a.Leading;
                    e->FontFlags = int16_t(a.Flags);
                    e->Scalable = a.Scalable ? 1 : 0;
                    e->PrinterFontId = a.FontId;
                    if (e->Visor->GetInterfaceVersion() >= 3) {
                        e->Interface3 = 1;
                        e->Values[0] = a.Values[0];
                        e->Values[1] = a.Values[1];
                        e->Flag = uint8_t(a.Flag != 0);
                        // A base size of 0 becomes 1, so that the factors still give usable steps.
                        const int32_t baseWidth = a.BaseWidth ? a.BaseWidth : 1;
                        const int32_t baseHeight = a.BaseHeight ? a.BaseHeight : 1;
                        if (a.OneSize) {
                            SetFirstTwo(*e->WidthAxis, baseWidth, 0);
                            SetFirstTwo(*e->HeightAxis, baseHeight, 0);
                            // A font of one size goes through the non-raster branch below.
                            // PrinterFont is set, so that branch leaves the base size in the axes
                            // and doesn't put 5 there.
                            raster = false;
                        } else {
                            std::vector<int32_t> widths, heights;
                            for (int f : a.WidthFactors)
                                widths.push_back(baseWidth * f);
                            // The heights leave out the leading: base height 24 with leading 4 and
                            // factors 1, 2, 3 gives 20, 40, 60. Widths have no such part, so base
                            // 12 gives 12, 24, 36.
                            for (int f : a.HeightFactors)
                                heights.push_back((baseHeight - a.Leading) * f);
                            e->WidthAxis->SetValues(widths.data(), int32_t(widths.size()));
                            e->HeightAxis->SetValues(heights.data(), int32_t(heights.size()));
                            e->ResultKind = 1;
                            raster = true;
                            // Keeps the single size of this entry from being added to the complete
                            // list of the driver.
                            listAnswered = true;
                        }
                    }
                    e->Further[0] = int16_t(a.Further[0]);
                    e->Further[1] = int16_t(a.Further[1]);
                    // Cleared first and filled to at most one byte less than its size, so the name
                    // ends in a zero.
                    std::memset(e->PrinterFontName, 0, sizeof e->PrinterFontName);
                    std::memcpy(e->PrinterFontName, a.PrinterName.data(),
                                std::min(a.PrinterName.size(), sizeof e->PrinterFontName - 1));
                    // The driver has described the whole font, so no further entries are needed.
                    answer = 0;
                }
            } else if (device) {
                e->Scalable = 1;
            }
        }
        // Comes after the driver query on purpose: for a TrueType font the kind, scalability and
        // first axis values set here replace those of the driver.
        if (trueType) {
            SetFirstTwo(*e->WidthAxis, 5, 0);
            SetFirstTwo(*e->HeightAxis, 5, 0);
            e->Scalable = 0;
            e->ResultKind = 3;
            answer = 0;
        } else if (!raster) {
            e->ResultKind = 2;
            answer = 0;
            if (!e->PrinterFont) {
                SetFirstTwo(*e->WidthAxis, 5, 0);
                SetFirstTwo(*e->HeightAxis, 5, 0);
                e->Scalable = request.lfOutPrecision == 1 ? 1 : 0;
            }
        } else if (!listAnswered) {
            // Each axis is sorted on its own, so steps of equal index needn't belong to one font:
            // 8 by 16 and 6 by 20 give widths 6, 8 and heights 16, 20.
            InsertAscending(*e->WidthAxis, font->lfWidth);
            InsertAscending(*e->HeightAxis, font->lfHeight);
            e->ResultKind = 1;
        }
    }
    // Remembers the style of the first entry when it didn't match; ResolvePrinterFont asks for it
    // if no later entry matches either.
    if (e->Enumerated == 1 && e->Matched == 0) {
        e->FirstWeight = font->lfWeight;
        e->FirstItalic = font->lfItalic;
    }
    return answer;
}
