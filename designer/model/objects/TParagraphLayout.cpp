// Breaking a paragraph into the lines of its frame, measured on the label's
// printer, and the searches that fit its font to the frame: by font size
// (a halving search, or a walk down a printer font's list of heights) and by
// width scale. Every search ends after a bounded number of layouts, at the
// smallest allowed size at worst, and then leaves Overflow set.
#include "designer/model/objects/TParagraph.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// One less than the number of entries BreakIntoLines clears in HardBreak and in the sections of
// LineTable, so the index of a line from a pass stays inside them.
constexpr int ParagraphMaxLines = TextMaxLines - 1;
// No search lays a paragraph out more often than this.
constexpr int MaxFitTrials = 64;

// The length is bounded by LF_FACESIZE, so a name that fills the array without a terminating zero
// is not read past its end.
std::string FaceOf(const LOGFONT& font)
{
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

// The entry of a list nearest to a value: the first one not below it (the
// last when none is), or the one before when that is strictly closer.
int32_t NearestEntry(const std::vector<int32_t>& list, int32_t value)
{
    // Zero is also the index of a real entry, so a caller has to test the list for emptiness
    // before it uses the result as an index.
    if (list.empty())
        return 0;
    size_t i = 0;
    // The list has to be in ascending order. With 10, 20, 30 and the value 14 the scan stops at
    // 20, and 10 wins because 4 is less than 6. The value 15 is a tie and stays at 20; the value
    // 35 gives the last entry.
    while (i < list.size() && list[i] < value)
        ++i;
    if (i == list.size())
        return int32_t(list.size() - 1);
    if (i > 0 && std::abs(list[i - 1] - value) < std::abs(list[i] - value))
        --i;
    return int32_t(i);
}

// Punctuation that may not end or begin a line in CJK text. The codes are
// those of the double-byte code pages the program served (Shift-JIS
// 0x81xx-0x83xx with its half-width forms 0xA1-0xDF, Big5 0xA1xx, GB2312
// 0xA1xx and 0xA3xx). Our texts are UTF-16, so each code is compared as the
// Unicode character it stands for in those code pages (a 0xA1xx code stands
// for its Big5 and its GB2312 character both); ASCII entries stand for
// themselves. Comparing the raw codes with UTF-16 units would match
// unrelated ideographs (0x8165 is U+8165) and miss the punctuation.
const uint16_t NotAtLineEndCodes[] = {
    0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x00A2, 0x8165, 0x8167, 0x8169, 0x816B, 0x816D, 0x816F, 0x8171, 0x8173,
    0x8175, 0x8177, 0x8179, 0x818F, 0x8190, 0x8192, 0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165, 0xA167, 0xA169, 0xA16B,
    0xA16D, 0xA16F, 0xA171, 0xA173, 0xA175, 0xA177, 0xA179, 0xA17B, 0xA17D, 0xA1A1, 0xA1A3, 0xA1A5, 0xA1A7, 0xA1A9,
    0xA1AB, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8, 0xA1BA, 0xA1BC, 0xA1BE, 0xA3A4, 0xA3A8, 0xA3AE, 0xA3B0,
    0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3DB, 0xA3DC, 0xA3FB};

std::vector<uint16_t> NotAtLineStartCodes()
{
    std::vector<uint16_t> codes = {
        0x0021, 0x0025, 0x0028, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007B, 0x007D, 0x00A1,
        0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00DE, 0x00DF, 0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A,
        0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170,
        0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x818B, 0x818C, 0x818D, 0x818E, 0x8191, 0x8193, 0x81F1, 0x829F,
        0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344, 0x8346,
        0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396};
    for (uint16_t c = 0xA141; c <= 0xA15C; ++c)
        codes.push_back(c);
    for (uint16_t c : {0xA15E, 0xA160, 0xA162, 0xA164, 0xA166, 0xA168, 0xA16A, 0xA16C, 0xA16E, 0xA170, 0xA172,
                       0xA174, 0xA176, 0xA178, 0xA17A, 0xA17C, 0xA17E})
        codes.push_back(uint16_t(c));
    for (uint16_t c = 0xA1A2; c <= 0xA1AD; ++c)
        codes.push_back(c);
    for (uint16_t c : {0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF, 0xA1C3, 0xA1C6,
                       0xA1C7, 0xA1C8, 0xA1C9, 0xA1CB, 0xA3A1, 0xA3A2, 0xA3A5, 0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE,
                       0xA3BA, 0xA3BB, 0xA3BF, 0xA3DC, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD})
        codes.push_back(uint16_t(c));
    return codes;
}

// The Unicode characters a table code stands for.
void AddCharacters(std::set<char16_t>& set, uint16_t code)
{
    const auto add = [&](UINT codePage, std::string bytes) {
        // A code that the code page does not map comes back as a question mark, as U+FFFD or as
        // something other than one unit. Such results are left out, since a question mark entered
        // by mistake would forbid breaks beside real question marks.
        const std::u16string w = AnsiToWide(bytes, codePage);
        if (w.size() == 1 && w[0] != u'?' && w[0] != 0xFFFD)
            set.insert(w[0]);
    };
    if (code < 0x80) {
        set.insert(char16_t(code));
        return;
    }
    if (code < 0x100) {
        add(932, std::string(1, char(code)));
        return;
    }
    const std::string pair{char(code >> 8), char(code & 0xFF)};
    const int lead = code >> 8;
    if (lead >= 0x81 && lead <= 0x83)
        add(932, pair);
    // The same pair of bytes means different characters in the two code pages, and the text does
    // not tell which one it came from, so both are entered. The set absorbs those that coincide.
    if (lead == 0xA1) {
        add(950, pair);
        add(936, pair);
    }
    if (lead == 0xA3)
        add(936, pair);
}

struct TCjkTables {
    std::set<char16_t> NotAtLineEnd;
    std::set<char16_t> NotAtLineStart;
};

const TCjkTables& CjkTables()
{
    // The tables are built on the first call and only read afterwards. The initialization of a
    // local static runs once even when several threads arrive together, so the code page
    // conversions are not repeated for each pair of characters.
    static const TCjkTables tables = [] {
        TCjkTables t;
        for (uint16_t c : NotAtLineEndCodes)
            AddCharacters(t.NotAtLineEnd, c);
        for (uint16_t c : NotAtLineStartCodes())
            AddCharacters(t.NotAtLineStart, c);
        return t;
    }();
    return tables;
}

bool IsIdeograph(char16_t c)
{
    // These ranges leave out kana, Hangul and surrogate units. Such a unit can still stand beside
    // a break, but only when its neighbour is in one of the ranges.
    return (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FCC);
}

// While one paragraph shares its fitted size, the others it refits do not
// start sharing of their own.
bool SharingRuns = false;

} // namespace

bool CanBreakBetweenUnits(char16_t left, char16_t right)
{
    // One ideograph is enough to permit a break, so a Latin letter next to one may be separated
    // from it, while two Latin letters stay together and rely on gaps. The tables are consulted
    // after this test: an ideograph followed by "!" stays on the line with it, because 0x21 may
    // not begin a line.
    if (!IsIdeograph(left) && !IsIdeograph(right))
        return false;
    const TCjkTables& t = CjkTables();
    return !t.NotAtLineEnd.count(left) && !t.NotAtLineStart.count(right);
}

bool TParagraph::IsExtraBreakChar(char16_t c) const
{
    // Delimiters of 128 and above are bytes of the ANSI code page; a wide
    // text meets them as the characters they stand for.
    for (unsigned char d : DeskTop.AdditionalTextDelimiters) {
        if (d < 128 ? c == d : AnsiToWide(std::string(1, char(d))) == std::u16string(1, c))
            return true;
    }
    return false;
}

bool TParagraph::CanBreakBetween(int lineStart, int k) const
{
    if (!Contents.is_wide())
        return false;
    const std::u16string& w = Contents.wstr();
    // There is no break before the first character of the line, which would leave it empty, nor at
    // the end of the text, where no right-hand unit exists. Both indexes below are in range after
    // this test.
    if (k <= lineStart || k <= 0 || size_t(k) >= w.size())
        return false;
    return CanBreakBetweenUnits(w[size_t(k - 1)], w[size_t(k)]);
}

// ---------------------------------------------------------------- the breaker

TBreakResult BreakParagraphPass(const TBreakInput& in)
{
    // The outer loop makes one line per turn and the inner one places characters until one exceeds
    // the width, a carriage return comes or the text ends. With characters 10 wide and a room of
    // 40, "AB CD" stops at D; the line goes back to "AB" and the next one starts at C, so the
    // space belongs to neither.
    TBreakResult out;
    const std::u16string& text = in.Text;
    const int n = int(text.size());
    // A lone line feed counts as a gap and does not end a line; the carriage return is what forces
    // a break. Vertical tab and form feed are gaps in the narrow pass only.
    const auto isGap = [&](char16_t c) {
        if (!in.Wide && (c == 11 || c == 12))
            return true;
        return TParagraph::IsSpaceChar(c) || (in.IsGap && in.IsGap(c));
    };
    int32_t used = 0;
    int pos = 0;
    while (pos < n) {
        TBrokenLine line;
        line.Start = pos;
        // The line starts as if a gap had just been passed, so leading gaps are placed without
        // being counted in Gaps and without giving a break point to return to.
        bool gapState = true;
        // lastBreakPos is the text position of the last break point and lastBreakCount the number
        // of characters the line keeps if it ends there. A count of zero means that there is
        // nothing to go back to. sinceBreak tells whether characters were placed after that point.
        int lastBreakPos = -1;
        int lastBreakCount = 0;
        int sinceBreak = 0;
        int32_t placed = 0;
        int next = n;
        int k = pos;
        for (; k < n; ++k) {
            const char16_t c = text[size_t(k)];
            const int32_t width = in.WidthWith(pos, k, placed);
            if (width > in.AvailableWidth) {
                if (line.Count == 0 && !isGap(c)) {
                    // A character wider than the empty line goes on a line
                    // of its own: never dropped, but the text does not fit.
                    ++line.Count;
                    out.Overflow = true;
                    next = k + 1;
                    sinceBreak = 1;
                    gapState = false;
                } else if (gapState && isGap(c)) {
                    // A gap that does not fit is consumed by the break.
                    next = k + 1;
                    if (c == '\r') {
                        line.HardBreak = true;
                        if (next < n && text[size_t(next)] == '\n')
                            ++next;
                    }
                } else if (gapState) {
                    // After trailing gaps the next line starts with it.
                    next = k;
                } else if (!isGap(c)) {
                    // The character did not fit in the middle of a word. It starts the next line
                    // for now, but the step back below replaces this position when the line has an
                    // earlier break point.
                    next = k;
                } else {
                    // The line is full exactly at the end of a word. The gap is swallowed by the
                    // break, and clearing sinceBreak keeps the step back from removing the word
                    // that has just fitted.
                    next = k + 1;
                    if (c == '\r') {
                        line.HardBreak = true;
                        if (next < n && text[size_t(next)] == '\n')
                            ++next;
                    }
                    sinceBreak = 0;
                }
                break;
            }
            if (c == '\r') {
                // The carriage return is not counted in the line, and a line feed right after it
                // is consumed with it, so the pair makes one break. Two pairs in a row give a line
                // with a count of zero, which still takes its height.
                line.HardBreak = true;
                next = k + 1;
                if (next < n && text[size_t(next)] == '\n')
                    ++next;
                lastBreakPos = k;
                if (!gapState)
                    sinceBreak = 0;
                break;
            }
            ++line.Count;
            // The spacing is added after the width test, so a character is charged for the spacing
            // before it but not for the one behind it. The last character of a line therefore
            // needs no room for trailing spacing.
            placed = width + in.SpacingAfter;
            if (isGap(c)) {
                if (!gapState) {
                    // Only the first gap after a word counts, so a run of spaces is one gap. The
                    // count of characters to keep leaves out this gap; further gaps of the run
                    // move lastBreakPos on, so the next line can start behind them.
                    ++line.Gaps;
                    lastBreakCount = line.Count - 1;
                    lastBreakPos = k;
                    sinceBreak = 0;
                    gapState = true;
                } else {
                    lastBreakPos = k;
                    ++sinceBreak;
                }
            } else if (in.Wide && in.CanBreak && k + 1 < n && in.CanBreak(pos, k + 1)) {
                // Here the character before the break stays on the line, so lastBreakCount
                // includes it, unlike the break at a gap. In both cases the next line starts at
                // lastBreakPos + 1.
                ++line.Gaps;
                lastBreakCount = line.Count;
                lastBreakPos = k;
                sinceBreak = 0;
                gapState = false;
            } else {
                ++sinceBreak;
                gapState = false;
            }
        }
        if (k >= n)
            next = n;
        // In best fit a word longer than the line counts as overflow and makes the search try a
        // smaller size. Otherwise it is simply divided: "ABCDEF" in room for three characters
        // becomes "ABC" and "DEF". A line that stopped right at a gap has sinceBreak at zero and
        // is not taken for a divided word.
        const bool follows = next < n;
        // A word cut in the middle does not fit.
        if (follows && line.Gaps == 0 && !line.HardBreak && !gapState && sinceBreak > 0 && in.BestFit)
            out.Overflow = true;
        // Back to the last break point, so that words stay whole.
        if (follows && !line.HardBreak && (sinceBreak > 0 || gapState) && lastBreakCount > 0) {
            // The gap at the break point now lies at the line's end and not between two words, so
            // it is taken off the count again.
            line.Count = lastBreakCount;
            --line.Gaps;
            next = lastBreakPos + 1;
        }
        // The last line ends as if by a carriage return, even when the text has none there.
        if (!follows)
            line.HardBreak = true;
        // Spacing counts only between lines. With a height of 20, a spacing of 5 and a room of 70,
        // the third line ends at 50 + 20 = 70 and fits, and a fourth does not. The line that fails
        // is not stored, so the result can be empty. With variable height this test is passed over
        // and only the width can cause overflow.
        if (used + in.LineHeight > in.AvailableHeight && !in.VariableHeight) {
            out.Overflow = true;
            break;
        }
        used += in.LineHeight + in.LineSpacing;
        // Every line moves on by at least one character.
        pos = std::max(next, pos + 1);
        if (int(out.Lines.size()) >= ParagraphMaxLines) {
            // A hundredth line is laid out but dropped.
            break;
        }
        out.Lines.push_back(line);
    }
    return out;
}

// ---------------------------------------------------------------- layout

void TParagraph::LayoutLines()
{
    // The frame's sizes are free; the printer font's sizes are the
    // paragraph's own axes.
    TResizeData& rd = ResizeData;
    // The lists are emptied because the frame may take any size; only Minimum and Maximum of these
    // axes still apply, in SettleFrameSize. That call has to come before the room is computed,
    // since it can change Rect.
    for (TWAxisData* axis : {&rd.HorizontalSizes, &rd.VerticalSizes}) {
        axis->Sizes.clear();
        axis->Count = 0;
    }
    WidthIndexAxis.Update(rd.HorizontalAxis, ResizeUnitDots);
    HeightIndexAxis.Update(rd.VerticalAxis, ResizeUnitDots);
    SettleFrameSize();
    NeedsRecalc = 0;

    TTextMeasureDC measure(Label);
    HDC dc = measure.Get();
    // Without a measuring DC the line table, LineCount and Overflow stay as the last layout left
    // them, although NeedsRecalc is already cleared.
    if (!dc)
        return;
    const TXY printer = PrinterScaleOf();

    // The font size.
    if (FontKind == FontKindPrinterList)
        SettleListFontSize(printer);
    else
        SettleScalableFont(dc);
    // GDI counts these angles in tenths of a degree, so quadrant 1 gives 900, a quarter turn.
    const int quadrant = GetTextQuadrant();
    Font.lfEscapement = Font.lfOrientation = quadrant * 900;

    // The font's widths from the cache (measured once per printer and size).
    DisplayText = Contents;
    // The breaks of this layout do not exist yet, so no lines are offered for measuring here. The
    // call is made for the cache entry it returns, whose character widths BreakIntoLines needs;
    // AlignLinesInRoom measures the finished lines later.
    LineCount = 0;
    TFCInfo* entry = MeasureLines(dc);

    // The room, in printer dots.
    const bool upright = quadrant % 2 == 0;
    // Each side is converted with the resolution of its own axis before the swap, because a
    // printer may have different resolutions across and along. For a turned text the lines then
    // run along the frame's height, and the same axis is used to convert the room back to label
    // units.
    int32_t availW = LogicalToDevice(printer, Rect.right - Rect.left, true);
    int32_t availH = LogicalToDevice(printer, Rect.bottom - Rect.top, false);
    if (!upright)
        std::swap(availW, availH);

    BreakIntoLines(dc, entry, availW, availH, printer);
    AlignLinesInRoom(dc, DeviceToLogical(printer, availW, upright));
    // BreakIntoLines leaves LineCount at one or more, so the spacing term is not negative even for
    // an empty text. Three lines of 30 with a spacing of 5 make 100.
    BlockHeight = LineTable[LineHeightEntry] * LineCount + LineSpacing * (LineCount - 1);
    Measured = true;
}

// The frame within the smallest and largest sizes; the sizes chosen are the
// frame's.
void TParagraph::SettleFrameSize()
{
    TResizeData& rd = ResizeData;
    SIZE s{Rect.right - Rect.left, Rect.bottom - Rect.top};
    // An empty or inverted frame is raised to at least one unit. The maximum is applied after the
    // minimum and wins if the two conflict; a maximum of zero or less means no limit.
    const int32_t minimum = std::max<int32_t>(1, rd.HorizontalSizes.Minimum);
    s.cx = std::max<int32_t>(s.cx, minimum);
    s.cy = std::max<int32_t>(s.cy, std::max<int32_t>(1, rd.VerticalSizes.Minimum));
    if (rd.HorizontalSizes.Maximum > 0)
        s.cx = std::min<int32_t>(s.cx, rd.HorizontalSizes.Maximum);
    if (rd.VerticalSizes.Maximum > 0)
        s.cy = std::min<int32_t>(s.cy, rd.VerticalSizes.Maximum);
    // With the lists empty, Index holds the size itself in label units and not a position in a
    // list.
    rd.HorizontalSizes.Index = s.cx;
    rd.VerticalSizes.Index = s.cy;
    if (s.cx != Rect.right - Rect.left || s.cy != Rect.bottom - Rect.top)
        SetSizeAtRefPoint(s);
}

// The font size of a printer list font: the chosen entries of its lists.
void TParagraph::SettleListFontSize(const TXY& printer)
{
    const TResizeData& rd = ResizeData;
    const auto& widths = rd.HorizontalAxis.Steps;
    const auto& heights = rd.VerticalAxis.Steps;
    const int32_t hi = HeightIndexAxis.Index, wi = WidthIndexAxis.Index;
    // The heights must not be empty, but the widths may be: then no width is set and GDI chooses
    // one to match the height. An index outside its list throws instead of picking a neighbouring
    // size.
    if (hi < 0 || size_t(hi) >= heights.size() || (!widths.empty() && (wi < 0 || size_t(wi) >= widths.size())))
        throw TXOwl(10008);
    const int32_t height = heights[size_t(hi)];
    const int32_t width = widths.empty() ? 0 : widths[size_t(wi)];
    // A negative lfHeight asks GDI for the height of the characters, without the internal leading
    // of the cell.
    Font.lfHeight = -height;
    Font.lfWidth = (PrinterFont && !rd.KeepAspect) ? width : 0;
    // The correction grows with the whole-number ratio to the smallest height. With heights 10,
    // 20, 30, the last one chosen and a correction of 2, the font height comes from 30 - 2 * 3 =
    // 24 dots.
    const int32_t magnification = heights.front() > 0 ? height / heights.front() : 1;
    FontHeight = DotsToTenths(printer, height - HeightCorrection * magnification, false);
    FontWidth = width ? DotsToTenths(printer, width, true) : 0;
    WidthScale = 100;
}

// The line breaks in the room (printer dots): a narrow pass from the cached
// widths of the characters, and for a wide text a wide pass that replaces
// counts, gaps, breaks and the overflow.
void TParagraph::BreakIntoLines(HDC dc, TFCInfo* entry, int32_t availW, int32_t availH, const TXY& printer)
{
    LOGFONT measuring = Font;
    // The text is measured unrotated, since the quarter turn is already contained in the swapped
    // room.
    measuring.lfEscapement = measuring.lfOrientation = 0;
    const bool wide = Contents.is_wide();
    if (wide && CompareNoCase(FaceOf(Font), ArabicPrinterFace) == 0 && HasArabicLetters(Contents.wstr()))
        SetLogFontFace(&measuring, ArabicScreenFace);
    HFONT font = CreateFontIndirect(&measuring);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;

    // The spacing within the printer font's range, as the lines measure it.
    int32_t spacing = LogicalToDevice(printer, CharSpacing, true);
    if (spacing < MinCharSpacing)
        spacing = MinCharSpacing;
    if (spacing > MaxCharSpacing)
        spacing = MaxCharSpacing;
    SIZE ab{};
    GetTextExtentPoint32A(dc, "AB", 2, &ab);
    const int32_t lineSpacingDots = LogicalToDevice(printer, LineSpacing, false);

    TBreakInput in;
    in.AvailableWidth = availW;
    in.AvailableHeight = availH;
    in.LineHeight = ab.cy;
    in.LineSpacing = lineSpacingDots;
    in.VariableHeight = VariableHeight;
    in.BestFit = BestFit;
    in.IsGap = [this](char16_t c) { return IsExtraBreakChar(c); };

    // The narrow pass, from the cached widths of the characters.
    const std::string narrow = wide ? Contents.narrow() : Contents.str();
    // The bytes are widened as unsigned values, so codes from 128 up stay in the range 128 to 255
    // and do not turn into negative values. The widths are indexed by the same bytes.
    in.Text.assign(narrow.size(), u'\0');
    for (size_t i = 0; i < narrow.size(); ++i)
        in.Text[i] = char16_t(uint8_t(narrow[i]));
    in.Wide = false;
    in.SpacingAfter = spacing;
    // The width is built up from what is already placed, so no GDI call is made per character. An
    // unknown B width counts as zero instead of its marker value, while the A and C widths are
    // still added.
    in.WidthWith = [&](int, int k, int32_t placed) {
        const ABC& w = entry->Widths[uint8_t(narrow[size_t(k)])];
        const int32_t b = w.abcB == UINT(UnknownCharWidth) ? 0 : int32_t(w.abcB);
        return placed + w.abcA + b + w.abcC;
    };
    TBreakResult result = BreakParagraphPass(in);
    // The tables are cleared over their whole length, so nothing of a longer earlier layout
    // remains behind the new last line.
    for (int i = 0; i < TextMaxLines; ++i) {
        LineTable[size_t(LineNarrowStart + i)] = 0;
        LineTable[size_t(LineWideStart + i)] = 0;
        LineTable[size_t(LineChars + i)] = 0;
        LineTable[size_t(LineSpaces + i)] = 0;
        HardBreak[size_t(i)] = false;
    }
    // For a wide text these starts come from a pass of their own, which may break at other places
    // than the wide pass; the counts and gaps stored further down then belong to the wide starts.
    for (size_t i = 0; i < result.Lines.size(); ++i)
        LineTable[size_t(LineNarrowStart) + i] = result.Lines[i].Start;

    // The wide pass replaces counts, gaps, breaks and the overflow.
    if (wide) {
        const std::u16string& w = Contents.wstr();
        in.Text = w;
        in.Wide = true;
        in.SpacingAfter = 0;
        in.CanBreak = [this](int start, int k) { return CanBreakBetween(start, k); };
        // The run is measured anew from the start of the line, so placed is ignored and
        // SpacingAfter is zero to keep the spacing from counting twice. From start 4 through k 6
        // there are three characters and two spacings, the same rule as in the narrow pass.
        in.WidthWith = [&](int start, int k, int32_t) {
            SIZE e{};
            GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(w.data() + start), k - start + 1, &e);
            return e.cx + spacing * (k - start);
        };
        result = BreakParagraphPass(in);
        for (size_t i = 0; i < result.Lines.size(); ++i)
            LineTable[size_t(LineWideStart) + i] = result.Lines[i].Start;
    }
    for (size_t i = 0; i < result.Lines.size(); ++i) {
        LineTable[size_t(LineChars) + i] = result.Lines[i].Count;
        LineTable[size_t(LineSpaces) + i] = result.Lines[i].Gaps;
        HardBreak[i] = result.Lines[i].HardBreak;
    }
    Overflow = result.Overflow;
    // An empty text, or a frame too low for its first line, still counts as one empty line that
    // ends hard, so the sizes computed from LineCount stay meaningful.
    LineCount = std::max<int>(1, int(result.Lines.size()));
    if (result.Lines.empty())
        HardBreak[0] = true;
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // DC.
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
}

// Per-line metrics against the frame: measured as left-aligned lines, then
// moved by the alignment within the room (label units).
void TParagraph::AlignLinesInRoom(HDC dc, int32_t room)
{
    // The members are changed only around the measuring call, so the offsets start from the left
    // edge without the extra room. Both are restored before the alignment is tested below.
    const int32_t alignment = Alignment;
    Alignment = 1;
    const POINT extra = ExtraRoom;
    ExtraRoom = POINT{};
    MeasureLines(dc);
    Alignment = alignment;
    ExtraRoom = extra;
    for (int i = 0; i < LineCount; ++i) {
        if (LineTable[size_t(LineChars + i)] <= 0)
            continue;
        // With a room of 1000 and a line of 700, a centred line moves by 150 and a right-aligned
        // one by 300. A line wider than the room gives a negative value and sticks out on both
        // sides or to the left. Other alignments keep the measured offset.
        const int32_t free = room - LineTable[size_t(LineWidth + i)];
        if (Alignment == 2)
            LineTable[size_t(LineOffset + i)] += free / 2;
        else if (Alignment == 3)
            LineTable[size_t(LineOffset + i)] += free;
    }
}

void TParagraph::RecalcSize()
{
    // An error from an earlier layout is cleared here and set again below if the text still does
    // not fit. The not-printed state is kept throughout.
    if (State != ObjectStateNotPrinted)
        State = ObjectStateNormal;
    if (!BestFit)
        LayoutLines();
    else if (FitByFontSize)
        FitBySize();
    else
        FitByWidthScale();

    // The frame is adjusted after the layout and only across the lines, so the width that decided
    // the breaks stays the same and no second layout is needed. Three lines of 40 dots with a
    // spacing of 10 make 140 dots. The product is computed in 64 bits.
    if (VariableHeight) {
        bool owned = false;
        HDC dc = Label ? Label->GetSVisor().GetMeasureDC(owned) : nullptr;
        if (dc) {
            const TXY printer = PrinterScaleOf();
            LOGFONT f = Font;
            f.lfEscapement = f.lfOrientation = 0;
            HFONT font = CreateFontIndirect(&f);
            HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
            SIZE ab{};
            if (Contents.is_wide())
                GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(u"AB"), 2, &ab);
            else
                GetTextExtentPoint32A(dc, "AB", 2, &ab);
            if (old)
                SelectObject(dc, old);
            if (font)
                DeleteObject(font);
            if (owned)
                DeleteDC(dc);
            const int lines = std::max(1, LineCount);
            const int64_t extent =
                int64_t(LogicalToDevice(printer, LineSpacing, false)) * (lines - 1) + int64_t(lines) * ab.cy;
            if (extent > 0) {
                const bool upright = IsUpright();
                const int32_t logical =
                    std::min<int32_t>(MaxObjectCoordinate, DeviceToLogical(printer, int32_t(extent), !upright));
                SIZE s{Rect.right - Rect.left, Rect.bottom - Rect.top};
                if (upright)
                    s.cy = logical;
                else
                    s.cx = logical;
                SetSizeAtRefPoint(s);
            }
        }
    }

    if (Overflow && State != ObjectStateNotPrinted) {
        // While no production runs, a paragraph with a variable may overflow without an error. One
        // with fixed text is put in the error state at once, unless AllowOverflow is set. Overflow
        // itself stays set in each case.
        const bool boundOutsideRun = Var && !(Label && Label->GetProduction());
        if (!boundOutsideRun && !AllowOverflow) {
            State = ObjectStateError;
            LoadStringById(nullptr, 15025, ErrorText);
        }
    }
    if (Group) {
        TObject* group = Group;
        if (group->EditState == EditIdle || group->EditState == EditSelected)
            group->RecalcSize();
    }
}

void TParagraph::UpdatePrinterMetrics()
{
    // The field is cleared on both sides of the base call, so the base works with zero and
    // whatever it leaves there is replaced.
    ResizeData.KeepAspectCorners = 0;
    TText::UpdatePrinterMetrics();
    ResizeData.KeepAspectCorners = 0;
    // A paragraph turns by quarter turns only, whatever its font.
    if (RotationMode != RotationQuarterTurns) {
        // Degrees become quarter turns, rounded to the nearest: -90 is first brought to 270 and
        // gives 3, 44 gives 0 and 45 gives 1. RotationMode has to be set along with it, since a
        // second pass would take 3 as three degrees and turn the text back to 0.
        const int r = ((Rotation % 360) + 360) % 360;
        Rotation = r < 45 ? 0 : r < 135 ? 1 : r < 225 ? 2 : r < 315 ? 3 : 0;
        RotationMode = RotationQuarterTurns;
    }
    WidthIndexAxis.Update(ResizeData.HorizontalAxis, ResizeUnitDots);
    HeightIndexAxis.Update(ResizeData.VerticalAxis, ResizeUnitDots);
    NeedsRecalc = 1;
}

void TParagraph::SyncFontSize(bool fromFrame)
{
    if (fromFrame)
        return;
    const TXY printer = PrinterScaleOf();
    const auto& widths = ResizeData.HorizontalAxis.Steps;
    const auto& heights = ResizeData.VerticalAxis.Steps;
    if (FontKind == FontKindPrinterList && !widths.empty() && !heights.empty()) {
        // Looking one dot lower settles a size halfway between two entries in favour of the
        // smaller: with heights 20 and 30, a request of 25 is looked up as 24 and gives 20.
        HeightIndexAxis.Index = NearestEntry(heights, TenthsToDots(printer, FontHeight, false) - 1);
        // The width at the same position as the height is the natural one, or the last when the
        // width list is shorter. With widths 10, 20, 30, height index 1 and a scale of 150 the
        // target is 30, so index 2 is taken.
        const size_t at = size_t(std::min<int32_t>(HeightIndexAxis.Index, int32_t(widths.size() - 1)));
        const int32_t target = int32_t(int64_t(widths[at]) * WidthScale / 100);
        WidthIndexAxis.Index = NearestEntry(widths, target);
        FontWidth = DotsToTenths(printer, widths[size_t(WidthIndexAxis.Index)], true);
        return;
    }
    const TXY point = TenthsOfPointScale();
    const int lines = std::max(1, LineCount);
    // On this path Index holds the extent of the text in label units, spacing between the lines
    // included, and not a position in a list.
    HeightIndexAxis.Index = DeviceToLogical(point, FontHeight, false) * lines + LineSpacing * (lines - 1);
    WidthIndexAxis.Index = DeviceToLogical(point, FontWidth, true);
}

// ---------------------------------------------------------------- fitting

void TParagraph::FitBySize()
{
    ClampFitBounds();
    LastFitTrials = 0;
    const auto layout = [this] {
        ++LastFitTrials;
        LayoutLines();
    };
    if (!NeedsRefit) {
        layout();
        return;
    }
    const TXY printer = PrinterScaleOf();
    const auto& heights = ResizeData.VerticalAxis.Steps;
    const auto& widths = ResizeData.HorizontalAxis.Steps;
    // The bounds and the heights are rounded to whole points before they are compared, so a
    // printer height slightly off a point size still matches it. The list has to ascend, because
    // the walk stops at the first height below the minimum. If no height lies in the range, one
    // layout is made with the current choice.
    if (FontKind == FontKindPrinterList && !heights.empty()) {
        // Down the printer font's heights from the largest.
        const int minPoints = (MinFontHeight + 5) / 10;
        const int maxPoints = (MaxFontHeight + 5) / 10;
        bool laid = false;
        for (int i = int(heights.size()) - 1; i >= 0; --i) {
            const int32_t heightTenths = DotsToTenths(printer, heights[size_t(i)], false);
            const int points = (heightTenths + 5) / 10;
            if (points < minPoints)
                break;
            if (points > maxPoints)
                continue;
            HeightIndexAxis.Index = i;
            if (!widths.empty()) {
                const size_t at = size_t(std::min<int>(i, int(widths.size()) - 1));
                WidthIndexAxis.Index = NearestEntry(widths, int32_t(int64_t(widths[at]) * WidthScale / 100));
                FontWidth = DotsToTenths(printer, widths[size_t(WidthIndexAxis.Index)], true);
            }
            FontHeight = heightTenths;
            layout();
            laid = true;
            if (!Overflow)
                break;
        }
        if (!laid)
            layout();
    } else {
        // The search keeps a fitting height below and a failing one above and goes half the
        // distance. From 200 within 40 to 480, with 300 as the largest that fits, it tries 200,
        // 340, 270, 305, 288 and 296, then 305 as the last step, which fails, and returns to 296.
        NeedsRefit = false;
        bool first = true;
        bool haveBest = false;
        int32_t bestHeight = FontHeight, bestWidth = FontWidth;
        int32_t upper = MaxFontHeight, lower = MinFontHeight;
        FontHeight = std::clamp(FontHeight, MinFontHeight, MaxFontHeight);
        WidthStale = true;
        while (LastFitTrials < MaxFitTrials) {
            layout();
            const bool fits = !Overflow;
            // After a fit the search goes only upward, and after a failure it stays above the last
            // fit, so the latest fitting height is also the largest found.
            if (fits) {
                haveBest = true;
                bestHeight = FontHeight;
                bestWidth = FontWidth;
            }
            if (first) {
                if (fits) {
                    upper = MaxFontHeight;
                    lower = FontHeight;
                } else {
                    upper = FontHeight;
                    lower = MinFontHeight;
                }
                first = false;
            }
            int32_t step;
            bool last = false;
            // When half the distance falls below 6 tenths of a point, the search goes straight to
            // the bound and ends there. This is how the exact minimum and maximum are reached. A
            // step of zero means that the height just laid out is the bound.
            if (!fits) {
                step = (lower - FontHeight) / 2;
                if (step > -6) {
                    step = lower - FontHeight;
                    last = true;
                }
                upper = FontHeight;
            } else {
                step = (upper - FontHeight) / 2;
                if (step < 6) {
                    step = upper - FontHeight;
                    last = true;
                }
                lower = FontHeight;
            }
            if (last) {
                if (step != 0) {
                    FontHeight += step;
                    WidthStale = true;
                    layout();
                }
                break;
            }
            if (step > -4 && step < 4)
                break;
            FontHeight += step;
            WidthStale = true;
        }
        // The last layout may have been a failed attempt, so the best size is laid out again to
        // make the line table and Overflow match it. If nothing fitted, the smallest height stays
        // in force with Overflow set.
        if (Overflow && haveBest) {
            FontHeight = bestHeight;
            FontWidth = bestWidth;
            WidthStale = true;
            layout();
        }
    }
    if (SameFitForFont && !SharingRuns)
        ShareFittedSize(true);
}

void TParagraph::FitByWidthScale()
{
    ClampFitBounds();
    LastFitTrials = 0;
    const auto layout = [this] {
        ++LastFitTrials;
        LayoutLines();
    };
    if (!NeedsRefit) {
        layout();
        return;
    }
    const TXY printer = PrinterScaleOf();
    const auto& widths = ResizeData.HorizontalAxis.Steps;
    if (FontKind == FontKindPrinterList && !widths.empty()) {
        // Down the printer font's widths from the largest.
        for (int i = int(widths.size()) - 1; i >= 0; --i) {
            // The first width that fits is the largest one. If none does, the walk ends at the
            // smallest entry and leaves Overflow set.
            WidthIndexAxis.Index = NearestEntry(widths, int32_t(int64_t(widths[size_t(i)]) * WidthScale / 100));
            FontWidth = DotsToTenths(printer, widths[size_t(WidthIndexAxis.Index)], true);
            layout();
            if (!Overflow)
                break;
        }
    } else {
        NeedsRefit = false;
        int32_t low = MinWidthScale[0], high = MaxWidthScale[0], best = 0;
        WidthScale = (low + high) / 2;
        // Within 20 to 200 the first scale tried is 110. A fit raises the lower bound to it, and a
        // failure puts the upper bound one below it. The loop ends once the bounds are less than 2
        // apart.
        while (std::abs(high - low) >= 2 && LastFitTrials < MaxFitTrials) {
            WidthStale = true;
            layout();
            if (!Overflow)
                best = low = WidthScale;
            else
                high = WidthScale - 1;
            WidthScale = (low + high) / 2;
        }
        // The result is the widest scale that fitted, else the narrowest
        // allowed one.
        const int32_t chosen = best > 0 ? best : MinWidthScale[0];
        // The chosen scale is laid out again unless the last trial already stands at it and
        // fitted. If the bounds were too close for the loop to run at all, this is the only
        // layout.
        if (WidthScale != chosen || LastFitTrials == 0 || Overflow) {
            WidthScale = chosen;
            WidthStale = true;
            layout();
        }
        WidthStale = true;
    }
    if (SameFitForFont && !SharingRuns)
        ShareFittedSize(false);
}

void TParagraph::ShareFittedSize(bool bySize)
{
    if (!Label)
        return;
    SharingRuns = true;
    // The flag is reset by a destructor because a layout can throw TXOwl for a bad list index;
    // otherwise it would stay set and stop later sharing.
    struct TGuard {
        ~TGuard() { SharingRuns = false; }
    } guard;
    const std::string face = FaceOf(Font);
    std::vector<TParagraph*> others;
    for (TObject* o : Label->GetObjects()) {
        auto* p = dynamic_cast<TParagraph*>(o);
        if (!p || p == this || p->Id == Id || p->Type != ObjectParagraph)
            continue;
        if (FaceOf(p->Font) != face || !p->SameFitForFont || !p->BestFit)
            continue;
        others.push_back(p);
        // A paragraph that is smaller now may only have followed an earlier common size, so it
        // searches again for its own largest. If this one fits at 120 and the other grows from 90
        // to 150, both end at 120; if it reaches only 100, both end at 100.
        if (p->FontHeight < FontHeight) {
            p->NeedsRefit = true;
            p->Invalidate();
            p->RecalcSize();
            p->Invalidate();
        }
    }
    const auto value = [bySize](const TParagraph& p) { return bySize ? p.FontHeight : p.FontWidth; };
    const TParagraph* smallest = this;
    for (TParagraph* p : others)
        if (value(*p) < value(*smallest))
            smallest = p;
    const int32_t height = smallest->FontHeight, width = smallest->FontWidth;
    // SyncFontSize has to come before the layout: for a printer list font LayoutLines derives the
    // height and width from the axis indexes and would overwrite the shared size with the old one.
    // Calling the layout directly starts no new search.
    const auto take = [&](TParagraph& p) {
        p.FontHeight = height;
        p.FontWidth = width;
        p.SyncFontSize(false);
        p.LayoutLines();
    };
    if (value(*this) != value(*smallest))
        take(*this);
    for (TParagraph* p : others) {
        if (value(*p) != (bySize ? height : width)) {
            p->Invalidate();
            take(*p);
            p->Invalidate();
        }
    }
}
