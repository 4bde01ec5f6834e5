// Measuring a text on the label's printer: the font size and width from the
// frame after a drag, every line's advances, overhangs and width, the line
// height, the alignment of the lines, the block and the frame that holds it
// at the text's angle, and the allowed sizes of a printer list font.
// Character widths come from the global font cache, so each font is asked
// from the printer once.
#include "designer/model/objects/TText.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"
#include "designer/model/devices/TLumoPrinter.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

std::string FaceOf(const LOGFONT& font)
{
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

// A font selected into a context for the time of a scope.
class TSelectedFont {
public:
    TSelectedFont(HDC dc, const LOGFONT& font) : dc_(dc), font_(CreateFontIndirect(&font))
    {
        old_ = font_ ? SelectObject(dc_, font_) : nullptr;
    }
    ~TSelectedFont()
    {
        if (old_)
            SelectObject(dc_, old_);
        if (font_)
            DeleteObject(font_);
    }
    TSelectedFont(const TSelectedFont&) = delete;
    TSelectedFont& operator=(const TSelectedFont&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_ = nullptr;
};

} // namespace

// The work of one measurement, on one printer context.
class TTextLayout {
public:
    TTextLayout(TText& text, HDC dc) : t(text), dc(dc), printer(text.PrinterScaleOf()) {}

    // The natural average width of the font at a height, tenths of a point.
    int32_t NaturalWidth(int32_t heightTenths)
    {
        LOGFONT f = t.Font;
        f.lfHeight = -TenthsToDots(printer, heightTenths, false);
        f.lfWidth = 0;
        f.lfEscapement = f.lfOrientation = 0;
        TSelectedFont selected(dc, f);
        TEXTMETRIC tm{};
        if (!GetTextMetrics(dc, &tm))
            return 0;
        return DotsToTenths(printer, tm.tmAveCharWidth, true);
    }

    void SettleScalableFont();
    void SettleListFont();
    void Measure(TFCInfo* cacheEntry, bool fill);

    TText& t;
    HDC dc;
    TXY printer;

private:
    using TCharSet = std::bitset<256>;
    TCharSet CharsRead() const;
    void FillWidths(int pass, bool equalResolution, const TCharSet& chars);
    void AddMissingWidths(const TCharSet& chars);
    void FillCacheEntry(int pass, bool equalResolution, bool quarterSide, const TCharSet& chars);
    int32_t PassSpacing(int32_t* spacing) const;
    ABC CharAbc(char16_t c) const;
    void MeasureLine(int i, int pass, bool rotatedExtents, int32_t spacingDots, int32_t spacing);
    std::vector<int32_t> LineAdvances(const std::string& narrow, const std::u16string& wline, bool rotatedExtents,
                                      int32_t spacingDots, int32_t spacing);
    void PlaceBlock(int lines);

    // The state of one measurement: the cache entry, the kind of text,
    // and per line the widest width in dots and the first character's
    // offset of the first pass.
    TFCInfo* entry = nullptr;
    bool upright = false;
    bool wide = false;
    std::vector<int32_t> widthDots;
    std::vector<int32_t> firstOffsets;
    int32_t lineHeight = 0;
};

void TTextLayout::SettleScalableFont()
{
    const TXY point = TenthsOfPointScale();
    TResizeData& rd = t.ResizeData;
    // The smallest sizes.
    int32_t minWidth = 1, minHeight = 1;
    if (t.PrinterFont) {
        minWidth = DeviceToLogical(point, rd.HorizontalAxis.Value1, true);
        minHeight = DeviceToLogical(point, rd.VerticalAxis.Value1, false);
    }
    int32_t w0 = NaturalWidth(t.FontHeight);
    if (t.PrinterFont && t.FontWidth == 0)
        t.FontWidth = w0;
    if (t.WidthStale) {
        t.FontWidth = (t.WidthScale != 100 || t.PrinterFont) ? std::max(1, int32_t(int64_t(w0) * t.WidthScale / 100)) : 0;
        t.WidthStale = false;
    } else if (!t.DragSized) {
        if (t.FontWidth == 0)
            t.WidthScale = 100;
        else if (w0 > 0 && int32_t(int64_t(w0) * t.WidthScale / 100) != t.FontWidth)
            t.WidthScale = std::max(1, int32_t(int64_t(t.FontWidth) * 100 / w0));
    }
    if (t.DragSized) {
        const int q = t.GetTextQuadrant();
        const auto along = [q](const RECT& r) { return q % 2 == 0 ? r.right - r.left : r.bottom - r.top; };
        const auto across = [q](const RECT& r) { return q % 2 == 0 ? r.bottom - r.top : r.right - r.left; };
        const int32_t alongBefore = std::max<int32_t>(1, along(t.StartRect));
        const int32_t acrossBefore = std::max<int32_t>(1, across(t.StartRect));
        const int32_t alongNow = along(t.Rect);
        const int32_t acrossNow = across(t.Rect);
        const int h = t.ActiveHandle;
        if (h % 2 == 0) {
            const int64_t scaled = int64_t(t.FontHeight) * alongNow / alongBefore;
            t.FontHeight = std::max<int32_t>(10, int32_t((scaled + 5) / 10 * 10));
            if (t.FontWidth != 0)
                t.FontWidth = int32_t(int64_t(t.FontWidth) * acrossNow / acrossBefore);
        } else if (((h == 3 || h == 5) && q % 2 == 0) || ((h == 1 || h == 7) && q % 2 == 1)) {
            if (t.FontWidth == 0)
                t.FontWidth = DotsToTenths(printer, TenthsToDots(printer, w0, true), true);
            t.FontWidth = int32_t(int64_t(t.FontWidth) * alongNow / alongBefore);
        } else {
            if (t.FontWidth == 0)
                t.FontWidth = NaturalWidth(t.FontHeight);
            t.FontHeight = std::max<int32_t>(10, int32_t(int64_t(t.FontHeight) * acrossNow / acrossBefore));
        }
        if (t.FontWidth != 0 && t.FontWidth < 1)
            t.FontWidth = 1;
        w0 = NaturalWidth(t.FontHeight);
        t.WidthScaleStale = true;
        t.DragSized = false;
    }
    if (t.FontWidth != 0 && t.FontWidth < minWidth)
        t.FontWidth = minWidth;
    if (t.FontHeight < minHeight) {
        t.FontHeight = minHeight;
        w0 = NaturalWidth(t.FontHeight);
    }
    t.Font.lfHeight = -TenthsToDots(printer, t.FontHeight, false);
    t.Font.lfWidth = t.FontWidth != 0 ? std::max(1, TenthsToDots(printer, t.FontWidth, true)) : 0;
    if (t.WidthScaleStale) {
        t.WidthScale = (t.FontWidth == 0 || w0 <= 0) ? 100 : std::max(1, int32_t(int64_t(t.FontWidth) * 100 / w0));
        t.WidthScaleStale = false;
    }
}

void TTextLayout::SettleListFont()
{
    const TResizeData& rd = t.ResizeData;
    const auto& widths = rd.HorizontalAxis.Steps;
    const auto& heights = rd.VerticalAxis.Steps;
    const int32_t wi = rd.HorizontalSizes.Index;
    const int32_t hi = rd.VerticalSizes.Index;
    // A list index outside its list cannot stand for a size.
    if (heights.empty() || hi < 0 || size_t(hi) >= heights.size() ||
        (!widths.empty() && (wi < 0 || size_t(wi) >= widths.size())) ||
        (widths.empty() && t.PrinterFont && !rd.KeepAspect))
        throw TXOwl(10008);
    t.Font.lfHeight = -heights[size_t(hi)];
    t.Font.lfWidth = (rd.KeepAspect || !t.PrinterFont || widths.empty()) ? 0 : widths[size_t(wi)];
    t.WidthScale = 100;
}

void TTextLayout::Measure(TFCInfo* cacheEntry, bool fill)
{
    entry = cacheEntry;
    const int angle = t.GetTextAngle();
    upright = t.IsUpright();
    wide = t.DisplayText.is_wide();
    const bool equalResolution = printer.dotsPerInchX == printer.dotsPerInchY;
    const int lines = std::min(t.LineCount, TextMaxLines);

    widthDots.assign(size_t(TextMaxLines), 0);
    firstOffsets.assign(size_t(TextMaxLines), 0);
    lineHeight = 0;
    bool arabic = false;
    if (wide && CompareNoCase(FaceOf(t.Font), ArabicPrinterFace) == 0)
        arabic = HasArabicLetters(t.DisplayText.wstr());

    // The widths this text reads: a new entry takes them pass by pass below;
    // an entry another text made gets those it lacks first, in both passes,
    // so that every width this text reads is final.
    TCharSet chars;
    if (entry) {
        chars = CharsRead() & ~entry->Measured;
        if (!fill && chars.any())
            AddMissingWidths(chars);
        if (fill)
            entry->EqualResolution = equalResolution;
    }

    for (int pass = equalResolution ? 0 : 1; pass < 2; ++pass) {
        const int passAngle = pass == 0 ? (angle + 90) % 360 : angle;
        const bool quarterSide = passAngle == 90 || passAngle == 270;
        LOGFONT f = t.Font;
        f.lfEscapement = f.lfOrientation = passAngle * 10;
        if (arabic)
            SetLogFontFace(&f, ArabicScreenFace);
        TSelectedFont selected(dc, f);
        const UINT align = (t.RightToLeft || t.Font.lfCharSet == 177 || t.Font.lfCharSet == 178) ? 0x108 : 8;
        const UINT oldAlign = SetTextAlign(dc, align);

        if (fill && entry) {
            entry->PassFonts[size_t(pass)] = f;
            FillCacheEntry(pass, equalResolution, quarterSide, chars);
        }
        const bool rotatedExtents = entry && entry->ExtentsRotated && quarterSide;
        int32_t spacing = 0;
        const int32_t spacingDots = PassSpacing(&spacing);
        for (int i = 0; i < lines; ++i)
            MeasureLine(i, pass, rotatedExtents, spacingDots, spacing);
        SetTextAlign(dc, oldAlign);
    }

    // All lines empty: one line of "A".
    if (lineHeight == 0) {
        LOGFONT f = t.Font;
        f.lfEscapement = f.lfOrientation = angle * 10;
        TSelectedFont selected(dc, f);
        SIZE a{};
        GetTextExtentPoint32A(dc, "A", 1, &a);
        const bool rotated = entry && entry->ExtentsRotated && (angle == 90 || angle == 270);
        lineHeight = (t.FontKind == FontKindScalable && rotated) ? a.cx : a.cy;
    }
    PlaceBlock(lines);
}

// The characters whose widths a measurement reads from the cache entry:
// those of the text in either form (a line break shown on a line of its own
// reads as a blank) and the question mark, whose width decides whether it
// needs a stand-in.
TTextLayout::TCharSet TTextLayout::CharsRead() const
{
    TCharSet chars;
    chars.set(' ');
    chars.set('?');
    const std::string narrow = wide ? t.DisplayText.narrow() : t.DisplayText.str();
    for (char c : narrow)
        chars.set(uint8_t(c));
    if (wide)
        for (char16_t c : t.DisplayText.wstr())
            if (c < 256)
                chars.set(c);
    for (size_t c = 0; c < 32; ++c)
        chars.reset(c);
    return chars;
}

// The widths of the characters given, from the font selected for a pass:
// ABC widths of a TrueType font, else plain widths. The first pass sets
// them; the second keeps the larger of the two when the dots are square.
void TTextLayout::FillWidths(int pass, bool equalResolution, const TCharSet& chars)
{
    const auto hold = [&](size_t c, const ABC& abc) {
        ABC& held = entry->Widths[c];
        if (pass == 0 || !equalResolution || held.abcB == UINT(UnknownCharWidth) || held.abcB < abc.abcB)
            held = abc;
    };
    if (t.FontKind == FontKindTrueType) {
        bool asked = false;
        for (UINT first = 32; first < 256; ++first) {
            if (!chars.test(first))
                continue;
            UINT last = first;
            while (last + 1 < 256 && chars.test(last + 1))
                ++last;
            std::array<ABC, 224> abc{};
            if (!GetCharABCWidthsA(dc, first, last, abc.data())) {
                if (asked)
                    continue;
                break; // a font without ABC widths: its plain widths below
            }
            asked = true;
            for (UINT c = first; c <= last; ++c)
                hold(c, abc[c - first]);
            first = last;
        }
        if (asked)
            return;
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const UINT first = std::max<UINT>(32, tm.tmFirstChar >= 33 ? tm.tmFirstChar : 32);
    const UINT last = tm.tmLastChar == 255 ? 255 : std::min<UINT>(255, std::max<UINT>(first, tm.tmLastChar));
    std::array<INT, 256> plain{};
    GetCharWidth32A(dc, first, last, plain.data() + first);
    for (UINT c = 32; c < 256; ++c)
        if (chars.test(c))
            hold(c, ABC{0, (c >= first && c <= last) ? UINT(std::max(0, plain[c])) : 0, 0});
}

// Characters an entry lacks, measured in both passes as the text that made
// the entry measured its own.
void TTextLayout::AddMissingWidths(const TCharSet& chars)
{
    for (int pass = entry->EqualResolution ? 0 : 1; pass < 2; ++pass) {
        TSelectedFont selected(dc, entry->PassFonts[size_t(pass)]);
        FillWidths(pass, entry->EqualResolution, chars);
    }
    entry->Measured |= chars;
}

// Fills a new cache entry with the widths of the characters the text reads,
// from the font selected for a pass; whether its extents come rotated at a
// quarter turn; and, after the last pass, a stand-in for a question mark
// the font lacks (the first character from 33 on with a width, for which
// every width is taken).
void TTextLayout::FillCacheEntry(int pass, bool equalResolution, bool quarterSide, const TCharSet& chars)
{
    FillWidths(pass, equalResolution, chars);
    if (quarterSide) {
        SIZE a{}, ab{};
        GetTextExtentPoint32A(dc, "A", 1, &a);
        GetTextExtentPoint32A(dc, "AB", 2, &ab);
        if (a.cy < ab.cy)
            entry->ExtentsRotated = true;
    }
    if (pass == 1) {
        entry->Measured |= chars;
        ABC& q = entry->Widths['?'];
        if (q.abcB == 0 || q.abcB == UINT(UnknownCharWidth)) {
            TCharSet rest;
            for (size_t c = 32; c < 256; ++c)
                rest.set(c);
            rest &= ~entry->Measured;
            if (rest.any())
                AddMissingWidths(rest);
            for (int c = 33; c <= 254; ++c) {
                const ABC& k = entry->Widths[size_t(c)];
                if (k.abcB != 0 && k.abcB != UINT(UnknownCharWidth)) {
                    q = k;
                    entry->QuestionMarkSubstitute = uint8_t(c);
                    break;
                }
            }
        }
    }
}

// The character spacing in printer dots, within the printer font's range
// (magnified with a printer list font that scales it); spacing receives it
// in label units.
int32_t TTextLayout::PassSpacing(int32_t* spacing) const
{
    int32_t s = LogicalToDevice(printer, t.CharSpacing, true);
    const int32_t unclamped = s;
    if (s < t.MinCharSpacing)
        s = t.MinCharSpacing;
    if (s > t.MaxCharSpacing)
        s = t.MaxCharSpacing;
    const bool clamped = s != unclamped;
    const auto& widthList = t.ResizeData.HorizontalAxis.Steps;
    const int32_t wi = t.ResizeData.HorizontalSizes.Index;
    if (t.FontKind == FontKindPrinterList && t.ScaleSpacing && wi >= 0 && size_t(wi) < widthList.size() &&
        widthList.front() > 0)
        s = s * (widthList[size_t(wi)] / widthList.front());
    *spacing = (clamped || !upright) ? DeviceToLogical(printer, s, upright) : t.CharSpacing;
    return s;
}

// A character's widths: from the cache entry, else from the font.
ABC TTextLayout::CharAbc(char16_t c) const
{
    if (c < 256 && entry)
        return entry->Widths[c];
    ABC abc{};
    GetCharABCWidthsW(dc, c, c, &abc);
    return abc;
}

// One line in one pass: its advances (last pass), its width with the
// overhangs of its first and last characters, its first character's offset,
// and the line height.
void TTextLayout::MeasureLine(int i, int pass, bool rotatedExtents, int32_t spacingDots, int32_t spacing)
{
    const bool along = upright;       // horizontal axis along upright lines
    const bool acrossAxis = !upright; // the axis across the lines
    const int count = t.LineTable[size_t(LineChars + i)];
    if (count <= 0) {
        if (pass == 1) {
            t.LineTable[size_t(LineOffset + i)] = 0;
            t.Advances[size_t(i)].clear();
        }
        return;
    }
    const std::string narrow = wide ? std::string() : t.GetNarrowLine(i);
    const std::u16string wline = wide ? t.GetWideLine(i) : std::u16string();
    const int n = wide ? int(wline.size()) : int(narrow.size());
    if (n <= 0)
        return;
    const char16_t firstChar = wide ? wline.front() : char16_t(uint8_t(narrow.front()));
    const char16_t lastChar = wide ? wline.back() : char16_t(uint8_t(narrow.back()));
    const ABC firstAbc = CharAbc(firstChar);
    const ABC lastAbc = CharAbc(lastChar);

    if (pass == 1)
        t.Advances[size_t(i)] = LineAdvances(narrow, wline, rotatedExtents, spacingDots, spacing);

    // The extent of the whole line.
    SIZE e{};
    if (wide)
        GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(wline.data()), n, &e);
    else
        GetTextExtentPoint32A(dc, narrow.data(), n, &e);
    if (rotatedExtents && t.FontKind == FontKindScalable)
        std::swap(e.cx, e.cy);
    int64_t wide64 = e.cx;
    lineHeight = std::max<int32_t>(lineHeight, e.cy);
    if (pass == 1 && entry && entry->QuestionMarkSubstitute && !wide)
        wide64 += int64_t(std::count(narrow.begin(), narrow.end(), '?')) * int64_t(entry->Widths['?'].abcB);
    wide64 += int64_t(n - 1) * LogicalToDevice(printer, spacing, along);
    // A negative spacing cannot make a line narrower than nothing.
    int32_t w = int32_t(std::clamp<int64_t>(wide64, 0, MaxObjectCoordinate));

    // Overhangs.
    int32_t offset = 0;
    const bool takeOverhangs = pass == 1 || !wide;
    if (takeOverhangs && firstAbc.abcA < 0) {
        w += -firstAbc.abcA;
        offset = DeviceToLogical(printer, -firstAbc.abcA, acrossAxis);
    }
    if (takeOverhangs && lastAbc.abcC < 0)
        w += -lastAbc.abcC;
    if (pass == 0) {
        firstOffsets[size_t(i)] = offset;
        widthDots[size_t(i)] = w;
    } else {
        t.LineTable[size_t(LineOffset + i)] = firstAbc.abcA < 0 ? std::max(offset, firstOffsets[size_t(i)]) : 0;
        widthDots[size_t(i)] = std::max(widthDots[size_t(i)], w);
    }
}

// The advances of a line's characters in label units: a scalable font's
// from the extents of its growing prefixes, another font's from the partial
// extents of the whole line.
std::vector<int32_t> TTextLayout::LineAdvances(const std::string& narrow, const std::u16string& wline,
                                               bool rotatedExtents, int32_t spacingDots, int32_t spacing)
{
    const bool along = upright;
    const int n = wide ? int(wline.size()) : int(narrow.size());
    std::vector<int32_t> advances(size_t(n), 0);
    if (t.FontKind == FontKindScalable) {
        int32_t previous = 0;
        for (int j = 1; j <= n; ++j) {
            SIZE e{};
            if (wide)
                GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(wline.data()), j, &e);
            else
                GetTextExtentPoint32A(dc, narrow.data(), j, &e);
            if (rotatedExtents)
                std::swap(e.cx, e.cy);
            int32_t dots;
            if (e.cy != 0) {
                dots = e.cx + j * spacingDots;
            } else {
                const ABC k = CharAbc(wide ? wline[size_t(j - 1)] : char16_t(uint8_t(narrow[size_t(j - 1)])));
                dots = previous + k.abcA + int32_t(k.abcB) + k.abcC + spacingDots;
            }
            advances[size_t(j - 1)] = DeviceToLogical(printer, dots - previous, along);
            previous = dots;
        }
    } else {
        std::vector<INT> partial(size_t(n), 0);
        SIZE e{};
        const BOOL ok = wide ? GetTextExtentExPointW(dc, reinterpret_cast<const WCHAR*>(wline.data()), n, 0,
                                                     nullptr, partial.data(), &e)
                             : GetTextExtentExPointA(dc, narrow.data(), n, 0, nullptr, partial.data(), &e);
        if (ok) {
            // The running sum in label units, so rounding does not add up.
            int32_t before = 0;
            for (int j = 0; j < n; ++j) {
                const int32_t sum = DeviceToLogical(printer, partial[size_t(j)], along);
                advances[size_t(j)] = sum - before + spacing;
                before = sum;
            }
        }
    }
    return advances;
}

// The block and the alignment of its lines.
void TTextLayout::PlaceBlock(int lines)
{
    const bool along = upright;
    int32_t blockDots = 0;
    for (int i = 0; i < lines; ++i) {
        t.LineTable[size_t(LineWidth + i)] = DeviceToLogical(printer, widthDots[size_t(i)], along);
        blockDots = std::max(blockDots, widthDots[size_t(i)]);
    }
    blockDots += LogicalToDevice(printer, t.ExtraRoom.x, along);
    for (int i = 0; i < lines; ++i) {
        const int32_t free = blockDots - widthDots[size_t(i)];
        int32_t shift = 0;
        if (t.Alignment == 2)
            shift = free / 2;
        else if (t.Alignment == 3)
            shift = free;
        if (shift != 0)
            t.LineTable[size_t(LineOffset + i)] += DeviceToLogical(printer, shift, along);
    }
    const int count = std::max(1, t.LineCount);
    t.BlockWidth = DeviceToLogical(printer, blockDots, along);
    t.BlockHeight = DeviceToLogical(printer, lineHeight * count, false) + (count - 1) * t.LineSpacing;
    t.LineTable[LeadingOffsetEntry] = 0;
    t.LineTable[LineHeightEntry] = DeviceToLogical(printer, lineHeight, false);
}

void TText::SettleScalableFont(HDC dc)
{
    TTextLayout(*this, dc).SettleScalableFont();
}

TFCInfo* TText::MeasureLines(HDC dc)
{
    const std::string printerName = Label ? Label->GetPrinter().DeviceName : std::string();
    const std::string face = FaceOf(Font);
    const bool bold = Font.lfWeight > 400;
    const bool italic = Font.lfItalic != 0;
    TFCInfo* entry = FontCache.Find(printerName, face, FontWidth, FontHeight, Font.lfCharSet, bold, italic);
    bool fill = false;
    if (!entry) {
        auto info = std::make_unique<TFCInfo>(printerName);
        info->Face = face;
        info->Width = FontWidth;
        info->Height = FontHeight;
        info->Charset = Font.lfCharSet;
        info->Bold = bold;
        info->Italic = italic;
        entry = FontCache.Add(std::move(info));
        fill = true;
    }
    for (int i = 0; i < TextMaxLines; ++i)
        LineTable[size_t(LineWidth + i)] = 0;
    TTextLayout(*this, dc).Measure(entry, fill);
    return entry;
}

void TText::RecalcSize()
{
    if (State != ObjectStateNotPrinted)
        State = ObjectStateNormal;
    SplitLines();

    // While printing, a plain single-line text keeps its layout.
    if (Label && (Label->Output().IsAtPrinterScale() || Label->GetProduction())) {
        const TSVisor& svisor = Label->GetSVisor();
        const bool plain = !Var || (!Var->MultiLine && !svisor.IsActive() && CharSpacing == 0 &&
                                    (Label->GetSettings().LabelCount.X > 1 || Label->GetSettings().LabelCount.Y > 1) &&
                                    !HasDependents() && Rotation == 0 && GetEffectiveRefPoint() == 0);
        if (plain)
            return;
    }

    TTextMeasureDC measure(Label);
    HDC dc = measure.Get();
    if (!dc)
        return;

    TTextLayout layout(*this, dc);
    if (FontKind == FontKindPrinterList)
        layout.SettleListFont();
    else
        layout.SettleScalableFont();

    if (Type != ObjectText320) {
        MeasureLines(dc);

        // The frame that holds the block at the text's angle.
        const int A = GetTextAngle();
        const double a = (A % 90) * kPi / 180.0;
        const int e = Font.lfItalic ? 5 : 0;
        const double H = BlockHeight, W = BlockWidth;
        const int32_t first = int32_t(std::trunc(H * std::sin(a) + W * std::cos(a) + 0.5));
        const int32_t second = int32_t(std::trunc(std::fabs(H) * std::cos(a) + W * std::sin(a) + 0.5));
        SIZE size;
        if ((A >= 0 && A < 90) || (A >= 180 && A < 270))
            size = SIZE{first + e + 2, second + 2};
        else
            size = SIZE{second + 2, first + e + 2};
        VariableRect = Rect;
        if (OldRecord) {
            Rect.right = Rect.left;
            Rect.bottom = Rect.top;
            OldRecord = false;
        }
        SetSizeAtRefPoint(size);

        // The sizes resizing may choose.
        TResizeData& rd = ResizeData;
        const bool upright = IsUpright();
        const int32_t alongExtent = upright ? size.cx : size.cy;
        const int32_t acrossExtent = upright ? size.cy : size.cx;
        const auto& widths = rd.HorizontalAxis.Steps;
        const auto& heights = rd.VerticalAxis.Steps;
        if (FontKind == FontKindPrinterList && !heights.empty()) {
            const auto fillSizes = [](TWAxisData& axis, const std::vector<int32_t>& list, int32_t extent,
                                      int32_t fixed) {
                const int32_t current = std::clamp<int32_t>(axis.Index, 0, int32_t(list.size() - 1));
                axis.Sizes.assign(list.size(), 0);
                axis.Count = int32_t(list.size());
                for (size_t k = 0; k < list.size(); ++k) {
                    if (int32_t(k) == current || list[size_t(current)] <= 0)
                        axis.Sizes[k] = extent;
                    else
                        axis.Sizes[k] = int32_t(double(extent - fixed) * list[k] / list[size_t(current)] + fixed + 0.5);
                }
            };
            if (!widths.empty())
                fillSizes(rd.HorizontalSizes, widths, alongExtent, ExtraRoom.x);
            fillSizes(rd.VerticalSizes, heights, acrossExtent, 0);
        } else if (RotationMode != RotationFree) {
            rd.HorizontalSizes.Index = alongExtent;
            rd.VerticalSizes.Index = acrossExtent;
        } else {
            rd.HorizontalSizes.Index = size.cx;
            rd.VerticalSizes.Index = size.cy;
        }
    }

    NeedsRecalc = 0;
    Measured = true;
    if (Group) {
        TObject* group = Group;
        if (group->EditState == EditIdle || group->EditState == EditSelected)
            group->RecalcSize();
    }
}

// ---------------------------------------------------------------- measuring context

TTextMeasureDC::TTextMeasureDC(TLabelContext* label)
{
    if (label) {
        Dc = label->GetSVisor().GetMeasureDC(Owned);
    } else {
        Owned = true;
        Dc = CreatePrinterDC(TMemoryPrinterDevice::Make(203, 203, 4, 6, 1));
    }
    if (Dc)
        Saved = SaveDC(Dc);
}

TTextMeasureDC::~TTextMeasureDC()
{
    if (!Dc)
        return;
    RestoreDC(Dc, Saved);
    if (Owned)
        DeleteDC(Dc);
}
