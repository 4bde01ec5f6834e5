#include "designer/ui/shell/TextBarFonts.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TIntlSettings.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace {

constexpr int SymbolLikeCharset = 77;  // the Mac character set: never listed

// The face of an enumerated font. False when the face does not fit a
// LOGFONT (31 characters): the enumeration then hands a cut face, and a cut
// face would select another font, so such a font is left out.
bool EnumeratedFace(const LOGFONT* font, std::string& face)
{
    const size_t n = strnlen(font->lfFaceName, LF_FACESIZE);
    if (n >= size_t(LF_FACESIZE))
        return false;
    face.assign(font->lfFaceName, n);
    if (n == size_t(LF_FACESIZE - 1)) {
        // Both enumerations hand the full name behind the LOGFONT.
        const auto* extended = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
        const size_t full = strnlen(extended->elfFullName, LF_FULLFACESIZE);
        if (full > n && std::strncmp(extended->elfFullName, face.c_str(), n) == 0)
            return false;
    }
    return true;
}

// A printer-resident font on a printer of the maker's drivers: the driver
// says whether it may be used and whether it scales. False drops the font.
bool AskDriver(TFontEnumer& e, const std::string& face, DWORD& type)
{
    if (!(type & DEVICE_FONTTYPE) || !e.SVisor || !e.DC || !e.SVisor->IsActive())
        return true;
    bool usable = true, scalable = true;
    if (!QueryPrinterFont(*e.SVisor, e.DC, face.c_str(), usable, scalable))
        return true;
    if (!usable)
        return false;
    if (scalable) {
        type &= ~RASTER_FONTTYPE;
    } else {
        type |= RASTER_FONTTYPE;
        if (!e.Probe)
            e.ProbedType = 1;
    }
    return true;
}

int Stop(TFontEnumer& e, const LOGFONT* font, DWORD type)
{
    e.ProbedFont = *font;
    e.ProbedType = int(type);
    return 0;
}

} // namespace

bool TFontEnumer::Add(const std::string& name, DWORD flags, int pitch)
{
    if (!known_.insert(name).second)
        return false;
    Names.push_back(name);
    Flags.push_back(flags);
    PitchAndFamily.push_back(pitch);
    return true;
}

int FontFamilyEnumProc(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    auto* e = reinterpret_cast<TFontEnumer*>(data);
    if (!e || !font)
        return 0;
    std::string face;
    if (!EnumeratedFace(font, face))
        return 1;
    const int charset = font->lfCharSet;
    if (charset == SymbolLikeCharset || face.empty() || face[0] == '@')
        return 1;
    if (!AskDriver(*e, face, type))
        return 1;
    if (e->Probe)
        return Stop(*e, font, type);

    const auto* extended = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const std::string script(extended->elfScript, strnlen(extended->elfScript, LF_FACESIZE));
    const int pitch = font->lfPitchAndFamily;
    const int kind = int(type & 0xFF);
    std::string name = face;
    if (e->PerScript && face == e->LastFace && charset != e->LastCharset && !e->Names.empty()) {
        // A second script of the same face: both entries name their script.
        const size_t last = e->Names.size() - 1;
        e->Names[last] = face + " (" + e->LastScript + ")";
        e->Flags[last] = MakeFontEntryFlags(int(face.size()), e->LastCharset, kind);
        e->PitchAndFamily[last] = e->LastPitch;
        name = face + " (" + script + ")";
    }
    const bool keepCharset = e->PerScript || ((type & DEVICE_FONTTYPE) && charset != 0);
    e->Add(name, MakeFontEntryFlags(int(face.size()), keepCharset ? charset : 0, kind), pitch);
    e->LastFace = face;
    e->LastName = name;
    e->LastScript = script;
    e->LastCharset = charset;
    e->LastPitch = pitch;
    return 1;
}

int FontEnumer(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    auto* e = reinterpret_cast<TFontEnumer*>(data);
    if (!e || !font)
        return 0;
    if (e->Probe)
        return Stop(*e, font, type);
    std::string face;
    if (!EnumeratedFace(font, face) || face.empty() || face[0] == '@')
        return 1;
    if (!AskDriver(*e, face, type))
        return 1;
    e->Add(face, MakeFontEntryFlags(int(face.size()), font->lfCharSet, int(type & 0xFF)), font->lfPitchAndFamily);
    e->LastFace = face;
    return 1;
}

bool QueryPrinterFont(TSVisor& svisor, HDC dc, const char* face, bool& usable, bool& scalable)
{
    // The query record grows with the driver's interface level: the face
    // from its start, zero-terminated; the driver answers its value in the
    // result word (negative: the font may not be used) and sets bit 0 of
    // the record's last word for a scalable font.
    const int level = svisor.GetDriverLevel();
    const int size = level <= 2 ? 26 : level <= 4 ? 68 : 128;
    std::vector<BYTE> record(size_t(size), 0);
    if (face)
        std::memcpy(record.data(), face, std::min<size_t>(std::strlen(face), size_t(size - 3)));
    int result = 0;
    if (svisor.SendCommand(dc, 7, size, record.data(), &result, false) < 0)
        return false;
    usable = int16_t(result) >= 0;
    scalable = (record[size_t(size - 2)] & 1) != 0;
    return true;
}

bool KeepFontEntry(DWORD flags, int pitchAndFamily, bool trueTypeFilter, bool printerFilter, bool selection311)
{
    const int type = FontEntryType(flags);
    const bool trueType = (type & TRUETYPE_FONTTYPE) != 0;
    const bool device = (type & DEVICE_FONTTYPE) != 0;
    if (trueType && (!trueTypeFilter || selection311))
        return false;
    if (!printerFilter && device && !trueType)
        return false;
    if (!trueTypeFilter && printerFilter && !trueType && !device)
        return false;
    if (selection311 && !(pitchAndFamily & 1))
        return false;
    return true;
}

void CollectPrinterFonts(TFontEnumer& enumer)
{
    if (!enumer.DC)
        return;
    LOGFONT all{};
    all.lfCharSet = DEFAULT_CHARSET;
    all.lfPitchAndFamily = 0;
    EnumFontFamiliesEx(enumer.DC, &all, FontFamilyEnumProc, LPARAM(&enumer), 0);
}

int ListCollectedFonts(const TFontEnumer& enumer, bool selection311, bool trueTypeFilter, bool printerFilter)
{
    int listed = 0;
    for (size_t i = 0; i < enumer.Names.size(); ++i) {
        const DWORD flags = enumer.Flags[i];
        if ((FontEntryType(flags) & DEVICE_FONTTYPE) && DeskTop.TextBarFontKind != 1) {
            // The printer's own font that new barcodes take by default.
            DeskTop.TextBarFontName = TLumoContents(enumer.Names[i]);
            DeskTop.TextBarFontType = flags;
            DeskTop.TextBarFontKind = enumer.ProbedType;
        }
        if (!KeepFontEntry(flags, enumer.PitchAndFamily[i], trueTypeFilter, printerFilter,
                           selection311))
            continue;
        BarsLibrary.TextBarAddFont(enumer.Names[i].c_str(), flags);
        ++listed;
    }
    return listed;
}

std::string FontEntryFace(const std::string& displayName, DWORD flags)
{
    const size_t n = size_t(FontEntryFaceLength(flags));
    return n == 0 || n >= displayName.size() ? displayName : displayName.substr(0, n);
}

int FindFontEntryIndex(const LOGFONT& font, bool perScript)
{
    const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    const int count = BarsLibrary.TextBarGetCount();
    for (int i = 0; i < count; ++i) {
        char name[66] = {};
        BarsLibrary.TextBarGetFontName(name, i);
        const DWORD flags = BarsLibrary.TextBarGetFontData(i);
        if (CompareNoCase(FontEntryFace(name, flags), face) != 0)
            continue;
        const int charset = FontEntryCharset(flags);
        if (!perScript || charset == font.lfCharSet || (font.lfCharSet == DEFAULT_CHARSET && charset == 0))
            return i;
    }
    return -1;
}

int ReadSelectedFontEntry(LOGFONT& font, bool perScript)
{
    const int index = BarsLibrary.TextBarGetFontSelIndex();
    if (index < 0 || index >= BarsLibrary.TextBarGetCount())
        return index < 0 ? index : -1;
    char name[66] = {};
    BarsLibrary.TextBarGetFontName(name, index);
    const DWORD flags = BarsLibrary.TextBarGetFontData(index);
    SetLogFontFace(&font, FontEntryFace(name, flags).c_str());
    const bool device = (FontEntryType(flags) & DEVICE_FONTTYPE) != 0;
    font.lfCharSet = BYTE(perScript || device ? FontEntryCharset(flags) : DEFAULT_CHARSET);
    font.lfPitchAndFamily = 0;
    return index;
}

// ---------------------------------------------------------------- sizes

std::string FormatTenthsOfPoint(int32_t tenths, char decimalSeparator)
{
    char text[32];
    const int64_t v = tenths < 0 ? -int64_t(tenths) : int64_t(tenths);
    std::snprintf(text, sizeof text, "%s%lld%c%lld", tenths < 0 ? "-" : "", static_cast<long long>(v / 10),
                  decimalSeparator ? decimalSeparator : '.', static_cast<long long>(v % 10));
    return text;
}

char RegionalDecimalSeparator()
{
    const TIntlSettings intl(1);
    return intl.sDecimal[0] ? intl.sDecimal[0] : '.';
}

int32_t NearestAvailableHeight(const std::vector<int32_t>& heights, int32_t wanted)
{
    // The heights ascend: the last one not above wanted and the first one
    // above it are compared; the larger wins a tie.
    int32_t candidate = wanted;
    for (size_t i = 0; i < heights.size(); ++i) {
        const int32_t h = heights[i];
        if (h > wanted) {
            if (i > 0 && int64_t(wanted) - heights[i - 1] < int64_t(h) - wanted)
                candidate = heights[i - 1];
            else
                candidate = h;
            break;
        }
        candidate = h;
    }
    return candidate;
}

std::vector<std::string> BuildSizeList(int fontKind, bool hasFace, const std::vector<int32_t>& heights,
                                       int32_t& wanted, char decimalSeparator)
{
    std::vector<std::string> sizes;
    if (fontKind != FontKindPrinterList || !hasFace) {
        for (const char* s : {"4", "5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                              "28", "36", "48", "72"})
            sizes.emplace_back(s);
        return sizes;
    }
    for (int32_t h : heights)
        sizes.push_back(FormatTenthsOfPoint(h, decimalSeparator));
    // A font of fixed sizes prints only its heights: the nearest one shows.
    if (!heights.empty())
        wanted = NearestAvailableHeight(heights, wanted);
    return sizes;
}

void FillTextBarSizeList(TLabelContext* label, const char* face, int32_t wanted, TText* text)
{
    int kind = FontKindTrueType;
    std::vector<int32_t> heights;
    const bool hasFace = face && *face;
    if (hasFace && label) {
        // The face resolved against the printer on a copy of the object's
        // font (or of a new text's), so that the object stays as it is.
        TText temporary(label, 0, 0, 0);
        LOGFONT font = text ? text->Font : temporary.Font;
        SetLogFontFace(&font, face);
        TAxisData widths(true), axis(false);
        TResolvedFont resolved;
        label->GetSVisor().ResolvePrinterFont(nullptr, font, widths, axis, resolved, nullptr,
                                              FontKindTrueType, 0);
        kind = resolved.FontKind;
        const int dpi = label->Output().PrinterScale.dotsPerInchY > 0 ? label->Output().PrinterScale.dotsPerInchY : 203;
        for (int32_t dots : axis.Steps) {
            // Printer dots to hundredths of a millimetre, then to 720 dots
            // per inch: tenths of a point.
            const int64_t mm100 = (int64_t(dots) * 2540 + dpi / 2) / dpi;
            heights.push_back(int32_t((mm100 * 720 + 1270) / 2540));
        }
        std::sort(heights.begin(), heights.end());
    }
    BarsLibrary.TextBarClearSizeList();
    const char separator = RegionalDecimalSeparator();
    for (const std::string& s : BuildSizeList(kind, hasFace, heights, wanted, separator))
        BarsLibrary.TextBarAddSize(s.c_str());
    const std::string shown = FormatTenthsOfPoint(wanted, separator);
    const int index = BarsLibrary.TextBarGetSizeIndex(shown.c_str());
    if (index >= 0)
        BarsLibrary.TextBarSetSizeSelIndex(index);
    else
        BarsLibrary.TextBarSetSizeText(shown.c_str());
}
