// Paragraphs: the line breaker on fixed widths (spaces, delimiters, hard
// breaks, words and characters wider than the frame, the line limit, CJK
// breaks), layout on Liberation Sans at 203 dpi in both passes, the fit
// searches and their bounds, same-font sharing, variable height in every
// quarter turn, justified lines on the printer's raster, printer elements
// per line and per word, and the record.
#include "designer/model/objects/TParagraph.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "tests/designer/TextTestSupport.h"

#include <QImage>

#include <numeric>

namespace t_paragraph_test {

namespace {

using texttest::TextTest;

// ---------------------------------------------------------------- the breaker on fixed widths

struct BreakCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::u16string text;
    int width;            // room in units of one character (10 each)
    int height;           // room in lines (0: no limit)
    bool bestFit;
    // Characters that break a line in addition to the space; null for none.
    const char16_t* delimiters;
    std::vector<std::u16string> lines;
    // The expected gap count of each line; left empty, the gaps are not compared.
    std::vector<int> gaps;
    bool overflow;
};

// Cuts each line out of the source text by its start and count, so characters the breaker drops at
// a break, such as the space or the carriage return, are missing from the result.
std::vector<std::u16string> Lines(const TBreakResult& r, const std::u16string& text)
{
    std::vector<std::u16string> out;
    for (const TBrokenLine& l : r.Lines)
        out.push_back(text.substr(size_t(l.Start), size_t(l.Count)));
    return out;
}

TBreakResult Break(const std::u16string& text, int width, int height, bool bestFit, const char16_t* delimiters,
                   bool wide = false)
{
    TBreakInput in;
    in.Text = text;
    in.Wide = wide;
    in.AvailableWidth = width * 10;
    // No limit is expressed as room for 100000 lines, far more than any text here can fill.
    in.AvailableHeight = height > 0 ? height * 10 : 1000000;
    in.LineHeight = 10;
    in.BestFit = bestFit;
    // Gives the line's width with the next character included. On fixed widths this is the width
    // placed so far plus 10, so the positions are not needed.
    in.WidthWith = [](int, int, int32_t placed) { return placed + 10; };
    const std::u16string extra = delimiters ? delimiters : u"";
    // Knows the extra delimiters only. The cases with null delimiters still break at spaces, so
    // the breaker handles those by itself.
    in.IsGap = [extra](char16_t c) { return extra.find(c) != std::u16string::npos; };
    if (wide) {
        // Position k asks about a break between units k - 1 and k, so k must be at least 1.
        in.CanBreak = [text](int, int k) { return CanBreakBetweenUnits(text[size_t(k - 1)], text[size_t(k)]); };
        // The wide form measures from the start of the line instead of adding to the placed width:
        // start 1 and k 2 are two units, so 20.
        in.WidthWith = [](int start, int k, int32_t) { return (k - start + 1) * 10; };
    }
    return BreakParagraphPass(in);
}

class Breaker : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Breaker, BreaksWhereTheRulesSay)
{
    // Lines, gaps and overflow are compared separately, so a failing case shows which of the three
    // went wrong.
    const BreakCase& c = GetParam();
    const TBreakResult r = Break(c.text, c.width, c.height, c.bestFit, c.delimiters);
    EXPECT_EQ(Lines(r, c.text), c.lines);
    std::vector<int> gaps;
    for (const TBrokenLine& l : r.Lines)
        gaps.push_back(l.Gaps);
    // An empty list in the table means that the case says nothing about gaps, not that there are
    // none.
    if (!c.gaps.empty()) {
        EXPECT_EQ(gaps, c.gaps);
    }
    EXPECT_EQ(r.Overflow, c.overflow);
}

// Each case isolates one rule, and the last argument turns its name into the test's name. Pairs
// such as "slash" and "slashNotADelimiter", or "longWord" and "longWordFit", differ in one
// setting, so the changed result comes from that setting.
INSTANTIATE_TEST_SUITE_P(
    Fixed, Breaker,
    ::testing::Values(
        // The space ends the first line; the first line has no gap left.
        BreakCase{"twoWords", u"abc def", 6, 0, false, nullptr, {u"abc", u"def"}, {0, 0}, false},
        BreakCase{"fitsOnOne", u"ab cd", 9, 0, false, nullptr, {u"ab cd"}, {1}, false},
        BreakCase{"hardBreak", u"ab\r\ncd", 9, 0, false, nullptr, {u"ab", u"cd"}, {0, 0}, false},
        // A slash among the delimiters breaks like a space and stays on no line.
        BreakCase{"slash", u"abc/def", 6, 0, false, u"/", {u"abc", u"def"}, {}, false},
        BreakCase{"slashNotADelimiter", u"abc/def", 6, 0, false, nullptr, {u"abc/de", u"f"}, {}, false},
        // A word wider than the frame is cut; with best fit that overflows.
        BreakCase{"longWord", u"abcdefgh", 3, 0, false, nullptr, {u"abc", u"def", u"gh"}, {}, false},
        BreakCase{"longWordFit", u"abcdefgh", 3, 0, true, nullptr, {u"abc", u"def", u"gh"}, {}, true},
        // A character wider than an empty line keeps a line of its own.
        BreakCase{"charWiderThanLine", u"ab", 0, 0, false, nullptr, {u"a", u"b"}, {}, true},
        // Leading spaces fill the line: the word goes on the next one.
        BreakCase{"leadingSpaces", u"   x", 3, 0, false, nullptr, {u"   ", u"x"}, {}, false},
        // Lines stop when the frame is full.
        BreakCase{"frameFull", u"aa bb cc dd", 2, 2, false, nullptr, {u"aa", u"bb"}, {}, true},
        BreakCase{"empty", u"", 5, 0, false, nullptr, {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BreakerLimits, NinetyNineLinesAtMost)
{
    std::u16string text;
    // Each "a" ends in a lone carriage return, which is a hard break just like the pair with a
    // line feed. That makes 120 lines for a breaker that stops at 99, with no limit from the
    // height.
    for (int i = 0; i < 120; ++i)
        text += u"a\r";
    const TBreakResult r = Break(text, 5, 0, false, nullptr);
    EXPECT_EQ(r.Lines.size(), 99u);
    EXPECT_TRUE(r.Lines.front().HardBreak);
}

TEST(BreakerCjk, BreaksBetweenIdeographsButNotAtPunctuation)
{
    struct Case {
        char16_t left, right;
        bool breaks;
    };
    // The rule is tried in both directions: a closing mark must not be parted from what precedes
    // it, an opening one not from what follows.
    const Case cases[] = {
        {u'中', u'文', true},        // two ideographs
        {u'a', u'中', true},         // one ideograph is enough
        {u'a', u'b', false},         // none
        {u'中', u'\u3002', false},   // 。 may not begin a line (Shift-JIS 8142)
        {u'中', u'\uFF0C', false},   // ， may not begin a line (GB2312 A3AC)
        {u'\uFF08', u'中', false},   // （ may not end a line (Shift-JIS 8169)
        {u'\u300C', u'中', false},   // 「 may not end a line (Big5 A175)
        {u'\u8165', u'中', true},    // the raw code 8165 is no table entry here
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanBreakBetweenUnits(c.left, c.right), c.breaks) << int(c.left) << " " << int(c.right);

    // There is room for two units. The first two ideographs fit, but the full stop would be a
    // third and may not begin a line, so the break moves back one: the second ideograph goes down
    // with it and the last one gets its own line.
    const std::u16string text = u"中文。字";
    const TBreakResult r = Break(text, 2, 0, false, nullptr, true);
    EXPECT_EQ(Lines(r, text), (std::vector<std::u16string>{u"中", u"文。", u"字"}));
}

// ---------------------------------------------------------------- layout on a real font

class ParagraphTest : public TextTest {
protected:
    void TearDown() override
    {
        // The delimiters belong to the global desk top and outlive the test, so they would change
        // the line breaks of later tests if they stayed.
        DeskTop.AdditionalTextDelimiters.clear();
        TextTest::TearDown();
    }
    // A Liberation Sans paragraph of w x h label units, laid out.
    TParagraph* Make(const TLumoContents& contents, int32_t w = 2000, int32_t h = 2000, int points = 10,
                     int32_t id = 1)
    {
        // The order matters: font, frame and contents must be in place before RecalcSize, which
        // lays the lines out from them. The height is in tenths of a point, so 10 points are
        // stored as 100. A test that changes a setting afterwards has to call RecalcSize again.
        auto* p = new TParagraph(label.get(), id, 1000, 1000);
        SetLogFontFace(&p->Font, "Liberation Sans");
        p->FontHeight = points * 10;
        p->UpdatePrinterMetrics();
        p->Rect.right = p->Rect.left + w;
        p->Rect.bottom = p->Rect.top + h;
        p->Contents = contents;
        label->AddObject(p, false);
        p->RecalcSize();
        return p;
    }
    // The laid-out lines as narrow strings, so that results can be compared whatever form the
    // contents were given in.
    std::vector<std::string> Texts(const TParagraph& p) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < p.LineCount; ++i)
            out.push_back(TLumoContents(p.GetWideLine(i)).narrow());
        return out;
    }
    // The AB height on the printer in dots for the paragraph's font.
    int AbHeight(const TParagraph& p)
    {
        // Works on a copy of the font with its rotation removed, so the height measured is that of
        // upright text in every quarter turn.
        LOGFONT f = p.Font;
        f.lfEscapement = f.lfOrientation = 0;
        HFONT font = CreateFontIndirect(&f);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE s{};
        GetTextExtentPoint32A(dc, "AB", 2, &s);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a device context.
        SelectObject(dc, old);
        DeleteObject(font);
        return s.cy;
    }
};

TEST_F(ParagraphTest, WrapsWordsIntoTheFrameInBothPasses)
{
    const char* text = "The quick brown fox jumps over the lazy dog again and again";
    // The names refer to the character form, not to the frame: both paragraphs have the same size
    // and must break at the same places.
    TParagraph* narrow = Make(TLumoContents(text), 1500, 5000);
    TParagraph* wide = Make(TLumoContents(AnsiToWide(text)), 1500, 5000);
    ASSERT_GT(narrow->LineCount, 2);
    EXPECT_EQ(Texts(*narrow), Texts(*wide));
    const int32_t room = 1500;
    std::string joined;
    for (int i = 0; i < narrow->LineCount; ++i) {
        // The line widths are consecutive entries that start at LineWidth, one for each line.
        EXPECT_LE(narrow->GetLineEntry(LineWidth + i), room) << i;
        // Joining with single spaces restores the text, which proves that each break swallowed
        // exactly one space and lost no other character.
        joined += Texts(*narrow)[size_t(i)] + (i + 1 < narrow->LineCount ? " " : "");
        // The end of the text counts as a hard break, so only the last line has the mark here.
        EXPECT_EQ(narrow->HardBreak[size_t(i)], i + 1 == narrow->LineCount) << i;
    }
    EXPECT_EQ(joined, text);
    EXPECT_FALSE(narrow->Overflow);
    // Spacing lies between lines only: three lines have three heights but two spacings.
    EXPECT_EQ(narrow->BlockHeight,
              narrow->GetLineEntry(LineHeightEntry) * narrow->LineCount + narrow->LineSpacing * (narrow->LineCount - 1));
}

TEST_F(ParagraphTest, DelimiterPreferenceAndRightToLeftText)
{
    DeskTop.AdditionalTextDelimiters = "/";
    TParagraph* p = Make("alpha/beta/gamma/delta", 900);
    ASSERT_GT(p->LineCount, 1);
    // The slash is dropped at a break, so it may be found inside a line but at neither end.
    for (const std::string& line : Texts(*p))
        EXPECT_EQ(line.find('/') == 0 || line.back() == '/', false) << line;
    // Hebrew breaks at its spaces like any other text.
    const std::u16string hebrew = u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d2\u05d3\u05d5\u05dc";
    TParagraph* r = Make(TLumoContents(hebrew), 1100);
    r->RightToLeft = true;
    // Make has already laid the text out from left to right, so the changed direction needs a
    // second layout.
    r->RecalcSize();
    EXPECT_EQ(r->LineCount, 3);
    EXPECT_EQ(r->GetWideLine(1), u"\u05e2\u05d5\u05dc\u05dd");
}

TEST_F(ParagraphTest, EmptyTextIsOneEmptyLine)
{
    // The breaker itself returns no lines for empty text; the paragraph still keeps one with no
    // characters, so its block has the height of one line instead of 0.
    TParagraph* p = Make("");
    EXPECT_EQ(p->LineCount, 1);
    EXPECT_EQ(p->GetLineEntry(LineChars), 0);
    EXPECT_EQ(p->BlockHeight, p->GetLineEntry(LineHeightEntry));
    EXPECT_GT(p->BlockHeight, 0);
}

TEST_F(ParagraphTest, TextThatDoesNotFitIsAnErrorUnlessAllowed)
{
    // Ten words at 10 points are far too much for this low frame, and BestFit is off, so nothing
    // shrinks them.
    TParagraph* p = Make("one two three four five six seven eight nine ten", 600, 150);
    EXPECT_TRUE(p->Overflow);
    EXPECT_EQ(p->State, ObjectStateError);
    EXPECT_TRUE(p->CannotPrintCheck());
    // A new value that does not fit is refused with 15025.
    ExtLumoError().Clear();
    EXPECT_FALSE(p->SetContents("eleven twelve thirteen fourteen fifteen sixteen seventeen", -1, -1));
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{15025, ""}}));
    // Bound outside a print run, only a rich-text variable makes it an error.
    TVar var(label.get(), 3);
    p->Var = &var;
    p->RecalcSize();
    EXPECT_EQ(p->State, ObjectStateNormal);
    // No new layout happens between these changes: CannotPrintCheck looks at the variable's type
    // at the moment of the call.
    var.InputType = VarPrompted;
    EXPECT_FALSE(p->CannotPrintCheck());
    var.InputType = VarRichText;
    EXPECT_TRUE(p->CannotPrintCheck());
    // The variable is a local and the paragraph stays in the label, so the link is cut here. That
    // also makes the last checks depend on AllowOverflow alone.
    p->Var = nullptr;
    p->AllowOverflow = true;
    p->RecalcSize();
    EXPECT_EQ(p->State, ObjectStateNormal);
    EXPECT_FALSE(p->CannotPrintCheck());
}

// ---------------------------------------------------------------- fitting

TEST_F(ParagraphTest, HalvingSearchEndsAtTheLargestFittingSize)
{
    // Starts at 120, well below the upper bound of 480, so the search has to grow the font and not
    // merely accept the size it finds.
    TParagraph* p = Make("Fit this text into the frame", 3000, 1200, 12);
    p->BestFit = true;
    p->MinFontHeight = 40;
    p->MaxFontHeight = 480;
    // Asks for a new search; the layout in Make ran before BestFit and the bounds were set.
    p->NeedsRefit = true;
    p->RecalcSize();
    EXPECT_FALSE(p->Overflow);
    EXPECT_GT(p->FontHeight, 120);
    EXPECT_LE(p->FontHeight, 480);
    EXPECT_LE(p->LastFitTrials, 64);
    // A size a step larger does not fit any more.
    const int32_t found = p->FontHeight;
    // With BestFit off, the next layout keeps the height it is given. Otherwise the search would
    // simply go back to a size that fits.
    p->BestFit = false;
    p->FontHeight = found + 6;
    // The height was changed by hand, so the widths measured for the old one are marked as out of
    // date before the layout.
    p->WidthStale = true;
    p->RecalcSize();
    EXPECT_TRUE(p->Overflow) << found;
}

TEST_F(ParagraphTest, EverySearchEndsWithinItsBounds)
{
    struct Case {
        const char* name;
        bool bySize;
        int32_t minHeight, maxHeight, minScale, maxScale;
        const char* text;
        bool fits;
    };
    // Covers texts that no permitted size can hold and bounds that are reversed, zero or negative,
    // for both kinds of search. In each case the search has to end, with a usable pair of height
    // bounds.
    const Case cases[] = {
        {"impossible", true, 40, 480, 20, 200, "Xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
        {"minAboveMax", true, 600, 100, 20, 200, "Short", false},
        {"zeroAndNegative", true, 0, -5, 20, 200, "Short", true},
        {"belowFourPoints", true, 1, 20, 20, 200, "a b c d e f g h i j k l m n o p", true},
        {"scaleFits", false, 40, 480, 20, 200, "Wide text here", true},
        {"scaleBoundsBad", false, 40, 480, 0, -3, "Wide text here", true},
        {"scaleImpossible", false, 40, 480, 20, 200, "Xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
    };
    for (const Case& c : cases) {
        TParagraph* p = Make(c.text, 1200, 400, 10);
        p->BestFit = true;
        // Chooses what is varied: the font height, or with false the width scale, whose bounds are
        // in the two arrays below.
        p->FitByFontSize = c.bySize;
        p->MinFontHeight = c.minHeight;
        p->MaxFontHeight = c.maxHeight;
        p->MinWidthScale[0] = c.minScale;
        p->MaxWidthScale[0] = c.maxScale;
        p->NeedsRefit = true;
        p->RecalcSize();
        // A cap on the trials, so that bad bounds show up as a failure here and not as a search
        // that goes on and on.
        EXPECT_LE(p->LastFitTrials, 64) << c.name;
        EXPECT_EQ(!p->Overflow, c.fits) << c.name;
        EXPECT_EQ(p->State == ObjectStateError, !c.fits) << c.name;
        // Holds for the reversed 600 and 100 as well, so the layout corrects the bounds stored in
        // the paragraph and not just its own working values.
        EXPECT_GE(p->MaxFontHeight, p->MinFontHeight) << c.name;
        EXPECT_GE(p->FontHeight, p->MinFontHeight) << c.name;
        if (!c.fits && c.bySize) {
            // When nothing fits, the text stays at the lower bound and is reported as an error,
            // not left at whichever size was tried last.
            EXPECT_EQ(p->FontHeight, p->MinFontHeight) << c.name;
        }
        if (!c.fits && !c.bySize) {
            EXPECT_EQ(p->WidthScale, p->MinWidthScale[0]) << c.name;
        }
    }
}

TEST_F(ParagraphTest, SameFaceParagraphsShareTheSmallestFittedSize)
{
    // The same face, frame and starting size; only the length of the text differs. The long one
    // therefore decides the size that both end up with.
    TParagraph* small = Make("A long text that needs a small size to fit in", 1500, 500, 20, 1);
    TParagraph* roomy = Make("Short", 1500, 500, 20, 2);
    for (TParagraph* p : {small, roomy}) {
        p->BestFit = true;
        p->SameFitForFont = true;
        p->NeedsRefit = true;
    }
    roomy->RecalcSize();
    // Set again so that this paragraph surely searches in its own layout, whatever the other one's
    // layout did to it.
    small->NeedsRefit = true;
    small->RecalcSize();
    EXPECT_EQ(small->FontHeight, roomy->FontHeight);
    EXPECT_FALSE(small->Overflow);
    EXPECT_FALSE(roomy->Overflow);
}

// ---------------------------------------------------------------- variable height

TEST_F(ParagraphTest, VariableHeightFollowsTheLinesInEveryQuarterTurn)
{
    for (int turn = 0; turn < 4; ++turn) {
        // Carriage returns fix the count at three lines, whichever side of the frame the text runs
        // along.
        TParagraph* p = Make("one\rtwo\rthree", 2000, 2000);
        p->LineSpacing = 50;
        p->VariableHeight = true;
        p->Rotation = turn;
        p->RecalcSize();
        ASSERT_EQ(p->LineCount, 3) << turn;
        const int ab = AbHeight(*p);
        const int spacing = LogicalToDevice(label->PrinterScale, 50, false);
        // Three lines have two spacings between them. The sum is made in printer dots and
        // converted back once, so rounding does not add up line by line. The last argument picks
        // the axis, which is the horizontal one for turns 1 and 3.
        const int32_t expected = DeviceToLogical(label->PrinterScale, 2 * spacing + 3 * ab, turn % 2 != 0);
        // Lines stack along the height when upright or upside down, and along the width in the two
        // sideways turns.
        const int32_t across = turn % 2 == 0 ? p->GetHeight() : p->GetWidth();
        EXPECT_EQ(across, expected) << turn;
    }
}

// ---------------------------------------------------------------- drawing

class ParagraphDraw : public ParagraphTest {
protected:
    QImage Render(TParagraph& p)
    {
        // Drawing needs an open document and page on the printer context.
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = "paragraph";
        StartDoc(dc, &info);
        StartPage(dc);
        label->CurrentScale = &label->PrinterScale;
        TDC printerDC(dc);
        p.Draw(printerDC, p.Rect, TDrawPass{TDrawTarget::Print});
        // A deep copy, taken before the page ends, so that the picture no longer depends on the
        // context's own image.
        QImage page = GetDCImage(dc)->copy();
        EndPage(dc);
        EndDoc(dc);
        // Put back because the paragraphs made later in the same test are laid out with the
        // label's current state.
        label->CurrentScale = &label->ScreenScale;
        return page;
    }
    // The rightmost dark column of a band of rows.
    static int RightEdge(const QImage& image, int top, int bottom)
    {
        // Stays -1 for a band without dark pixels. The band excludes its bottom row and is cut to
        // the image, so callers may pass rows beyond the page.
        int right = -1;
        for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    }
};

TEST_F(ParagraphDraw, JustifiedLinesReachTheRightEdgeButNotTheLastOne)
{
    const char* text = "Justified lines spread their words over the whole width of the frame here\rEnd";
    // Keeps the default alignment of 1 and serves as the reference; the other paragraph differs
    // only in its alignment of 0.
    TParagraph* left = Make(text, 2500, 2000);
    TParagraph* justified = Make(text, 2500, 2000);
    justified->Alignment = 0;
    justified->RecalcSize();
    // The frame starts at 1000 and is 2500 wide and 2000 high, hence 3500 and 3000; the pixel
    // checks need it in dots.
    const RECT frame = LogicalToDeviceRect(label->PrinterScale, 1000, 1000, 3500, 3000);
    const int lineDots = LogicalToDevice(label->PrinterScale, justified->GetLineEntry(LineHeightEntry), false);
    const QImage a = Render(*left);
    const QImage b = Render(*justified);
    const int firstTop = frame.top, firstBottom = frame.top + lineDots;
    // The first line must end clearly short of the edge when left-aligned. Without this, reaching
    // the edge below would prove nothing about the stretching.
    EXPECT_LT(RightEdge(a, firstTop, firstBottom), frame.right - 10);
    EXPECT_GE(RightEdge(b, firstTop, firstBottom), frame.right - 4);
    // The line that ends at the carriage return stays left-aligned.
    const int last = justified->LineCount - 1;
    ASSERT_TRUE(justified->HardBreak[size_t(last)]);
    const int lastTop = frame.top + last * lineDots;
    EXPECT_EQ(RightEdge(a, lastTop, lastTop + lineDots), RightEdge(b, lastTop, lastTop + lineDots));
}

TEST_F(ParagraphDraw, ReferencePointMovesTheBlockDownInItsFrame)
{
    TParagraph* top = Make("Block", 2000, 2000);
    TParagraph* bottom = Make("Block", 2000, 2000);
    // Point 6 holds the block at the lower edge, so its first row moves down by the part of the
    // frame the block leaves free: 2000 less the block's height.
    bottom->RefPoint = 6;
    const QImage a = Render(*top);
    const QImage b = Render(*bottom);
    // Scans from the top and gives the first row with a dark pixel, or -1 for a blank page.
    const auto firstDarkRow = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return y;
        return -1;
    };
    const int shift = LogicalToDevice(label->PrinterScale, 2000 - bottom->BlockHeight, false);
    // Two dots are allowed for rounding between label units and the printer's raster.
    EXPECT_NEAR(firstDarkRow(b) - firstDarkRow(a), shift, 2);
}

// ---------------------------------------------------------------- printer elements

class ParagraphElements : public ParagraphTest {
protected:
    void SetUp() override
    {
        // The base class must create the label before a printer, driver level and scale can be set
        // on it.
        ParagraphTest::SetUp();
        UsePrinter(203, texttest::ResidentFonts());
        label->GetSVisor().SetDriverValue(5);
        label->CurrentScale = &label->PrinterScale;
    }
    void TearDown() override
    {
        // Reset before the base class takes its parts down.
        label->CurrentScale = &label->ScreenScale;
        ParagraphTest::TearDown();
    }
    TParagraph* Resident(const TLumoContents& text, int alignment, const char* face = "Kavex Swiss")
    {
        // Like Make, but with a font that the printer itself holds, so the text can go out as text
        // and not as a picture. The alignment is set before the layout that uses it.
        auto* p = new TParagraph(label.get(), 7, 1000, 1000);
        SetLogFontFace(&p->Font, face);
        p->UpdatePrinterMetrics();
        p->Alignment = alignment;
        p->Rect.right = p->Rect.left + 3000;
        p->Rect.bottom = p->Rect.top + 2000;
        p->Contents = text;
        label->AddObject(p, false);
        p->RecalcSize();
        return p;
    }
    std::vector<std::string> Sent(TParagraph& p)
    {
        TDC printerDC(dc);
        std::vector<std::string> texts;
        // The count comes first, and its result is the range of valid indexes for PrepareElement.
        const int n = p.CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print});
        for (int i = 0; i < n; ++i) {
            // Emptied for each element, so the first command always belongs to element i and the
            // check for exactly one command is meaningful.
            printer->Commands.clear();
            p.PrepareElement(printerDC, RECT{}, i, TDrawPass{TDrawTarget::Print});
            EXPECT_EQ(printer->Commands.size(), 1u);
            // The expectation above does not stop the test, so this keeps the code below from
            // reading a command that is not there.
            if (printer->Commands.empty())
                continue;
            const auto& payload = printer->Commands[0].Payload;
            EXPECT_EQ(printer->Commands[0].Command, 6115);
            // Level 5 to 8: the text follows the 46-byte head.
            texts.emplace_back(payload.begin() + 46, payload.end());
        }
        return texts;
    }
};

TEST_F(ParagraphElements, OneElementPerWordWhenJustifiedElsePerLine)
{
    // The first line ends at a carriage return, which keeps it from being stretched, yet in a
    // justified paragraph its words are still sent one by one.
    TParagraph* justified = Resident("alpha beta\rgamma", 0);
    ASSERT_TRUE(justified->PrinterFont);
    EXPECT_EQ(justified->GetPrintType(), int(ObjectText));
    EXPECT_EQ(Sent(*justified), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // Words of a justified line sit side by side inside the line.
    const RECT a = justified->GetElementRect(0), b = justified->GetElementRect(1);
    EXPECT_EQ(a.top, b.top);
    EXPECT_LT(a.right, b.left);
    // One unit of tolerance for the conversion from printer dots.
    EXPECT_LE(b.right, justified->Rect.right + 1);

    TParagraph* left = Resident("alpha beta\rgamma", 1);
    // The same text with alignment 1 makes two elements instead of three, with the space kept
    // inside the first.
    EXPECT_EQ(Sent(*left), (std::vector<std::string>{"alpha beta", "gamma"}));
    const RECT second = left->GetElementRect(1);
    EXPECT_GT(second.top, left->GetElementRect(0).top);
}

TEST_F(ParagraphElements, ArabicLinesOfTheUnicodeFontStayWhole)
{
    // Two words with a space between them, so splitting by word would show up as a fourth element.
    const std::u16string arabic = u"\u0628\u0644\u062f \u0643\u0628\u064a\u0631";
    TParagraph* p = Resident(TLumoContents(arabic + u"\r" + u"two words"), 0, "KAVEX Swiss Unicode");
    ASSERT_TRUE(p->PrinterFont);
    TDC printerDC(dc);
    // The Arabic line is one element; the Latin line one per word.
    EXPECT_EQ(p->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 3);
    TLumoContents first;
    // A caller that wants only the text may pass null for the last argument.
    ASSERT_TRUE(p->GetElement(0, &first, nullptr));
    EXPECT_EQ(first.wstr(), arabic);
}

TEST_F(ParagraphElements, ScreenFontsPrintAsPictures)
{
    // A resident-font printer is set up here as well, but this face is not one of its fonts, so
    // the type of output changes to a picture.
    TParagraph* p = Make("Screen font");
    EXPECT_FALSE(p->PrinterFont);
    EXPECT_EQ(p->GetPrintType(), int(ObjectPicture));
}

TEST_F(ParagraphElements, OutlineOutputDrawsPathsOfTheLines)
{
    TParagraph* p = Make("Outline");
    HDC memory = CreateCompatibleDC(nullptr);
    QImage white(1200, 1200, QImage::Format_RGB32);
    white.fill(Qt::white);
    // A new memory context has only a one-pixel monochrome bitmap, so a real one must be selected
    // before anything is drawn.
    HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
    HGDIOBJ old = SelectObject(memory, bitmap);
    TDC target(memory);
    p->DrawOutline(target, p->Rect, TDrawPass{});
    // The pixels are copied while the bitmap is still selected; after that the old one goes back
    // and this one can be deleted.
    const QImage out = GetDCImage(memory)->copy();
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    int dark = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            dark += qGray(out.pixel(x, y)) < 128;
    // The page started out all white, so the dark pixels come from the outline; the limit just
    // rules out a few stray dots.
    EXPECT_GT(dark, 20);
}

// ---------------------------------------------------------------- record

class ParagraphRecord : public ParagraphTest {
protected:
    static void Fill(TParagraph& p)
    {
        // Neighbouring fields get different numbers, such as 30 and 31 or 150 and 151, so that
        // values read back in the wrong order are noticed.
        p.Contents = "Record text";
        p.BestFit = true;
        p.SameFitForFont = true;
        p.MinFontWidth = 11;
        p.MinFontHeight = 50;
        p.MaxFontWidth = 300;
        p.MaxFontHeight = 400;
        p.ReservedFitFlag = true;
        p.FitByFontSize = false;
        p.MinWidthScale[0] = 30;
        p.MinWidthScale[1] = 31;
        p.MaxWidthScale[0] = 150;
        p.MaxWidthScale[1] = 151;
        p.VariableHeight = true;
        p.ReservedValues = {1, 2, 3, 4, 5, 6};
        p.Alignment = 0;
    }
    static void ExpectFilled(const TParagraph& p, bool contents = true)
    {
        // The defaults form does not have to bring the text back, so callers can leave it out of
        // the comparison.
        if (contents) {
            EXPECT_EQ(p.Contents.narrow(), "Record text");
        }
        EXPECT_TRUE(p.BestFit);
        EXPECT_TRUE(p.SameFitForFont);
        EXPECT_EQ(p.MinFontWidth, 11);
        EXPECT_EQ(p.MinFontHeight, 50);
        EXPECT_EQ(p.MaxFontWidth, 300);
        EXPECT_EQ(p.MaxFontHeight, 400);
        EXPECT_TRUE(p.ReservedFitFlag);
        EXPECT_FALSE(p.FitByFontSize);
        EXPECT_EQ(p.MinWidthScale[1], 31);
        EXPECT_EQ(p.MaxWidthScale[0], 150);
        EXPECT_EQ(p.MaxWidthScale[1], 151);
        EXPECT_TRUE(p.VariableHeight);
        EXPECT_EQ(p.ReservedValues, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(p.Alignment, 0);
        // Fill does not set this: a loaded paragraph has to ask for a new fit by itself, and a
        // caller that did not load one must set it first.
        EXPECT_TRUE(p.NeedsRefit);
    }
    HGLOBAL Save(const std::function<void(TIO&)>& write)
    {
        // Only a small start; the stream may need more room, which is why the handle is fetched
        // again after writing.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        write(io);
        io.Strip();
        io.Close();
        block = io.GetBuffer();
        // Detached so that the block outlives the stream. It then belongs to the caller, who
        // passes it to Load.
        io.DetachAll();
        return block;
    }
    void Load(TParagraph& p, HGLOBAL block, bool defaults)
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        // Reading has to begin at the first byte of the record.
        io.Rewind();
        p.Load(io, defaults, false); // the kind reads its own type code
        // The stream lets go of the block before it is freed. Load uses the block up, so each
        // saved one can be read only once.
        io.DetachAll();
        GlobalFree(block);
    }
};

TEST_F(ParagraphRecord, BinaryAndDefaultsImageRoundTrip)
{
    // Writer and reader get the same flag, as the two forms differ in content.
    for (bool defaults : {false, true}) {
        TParagraph p(label.get(), 1);
        Fill(p);
        HGLOBAL block = Save([&](TIO& io) { p.Save(io, defaults); });
        TParagraph q(label.get(), 2);
        Load(q, block, defaults);
        ExpectFilled(q, !defaults);
    }
}

TEST_F(ParagraphRecord, TextFormRoundTrip)
{
    // The label is switched to the text form for both directions and switched back at the end.
    label->SetProfileForm(true);
    const std::string path = testsupport::HomePath("paragraph.lbt");
    TParagraph p(label.get(), 1);
    Fill(p);
    {
        TProfileIO out(path);
        out.SetSection("OBJECT1", "obj");
        p.Save(out, false);
        // The writer is closed and gone before the same file is opened for reading.
        out.Close();
    }
    TProfileIO in(path);
    in.SetSection("OBJECT1", "obj");
    TParagraph q(label.get(), 2);
    q.Load(in, false, false);
    // The target was made as a paragraph, and loading its own type code must leave it one.
    EXPECT_EQ(q.Type, ObjectParagraph);
    ExpectFilled(q);
    label->SetProfileForm(false);
}

TEST_F(ParagraphRecord, OlderRecordsAndBadBounds)
{
    // A record of a version without the fit, height and reserved parts.
    TParagraph p(label.get(), 1);
    Fill(p);
    HGLOBAL block = Save([&](TIO& io) {
        // Only the part of the base class is saved, and the start of the paragraph's own part is
        // written by hand and then stops. The later fields that Fill set in p therefore never
        // reach the block.
        p.TText::Save(io, false);
        io.WriteBool(nullptr, true);
        io.WriteLong(nullptr, 0);
        io.WriteLong(nullptr, -20); // bounds a damaged file may hold
        io.WriteLong(nullptr, 0);
        io.WriteLong(nullptr, -50);
        io.WriteBool(nullptr, false);
    });
    TParagraph q(label.get(), 2);
    Load(q, block, false);
    // Fill had set false, so this is the default for a record that ends early, as are the scale
    // bounds of 10 and the zeros below.
    EXPECT_TRUE(q.FitByFontSize);
    EXPECT_FALSE(q.ReservedFitFlag);
    EXPECT_EQ(q.MinWidthScale[0], 10);
    EXPECT_EQ(q.MinWidthScale[1], 10);
    EXPECT_EQ(q.MaxWidthScale[0], 10);
    EXPECT_EQ(q.MaxWidthScale[1], 10);
    EXPECT_FALSE(q.VariableHeight);
    EXPECT_EQ(q.ReservedValues, (std::array<int32_t, 6>{}));
    // Bounds are clamped into a usable range.
    EXPECT_GE(q.MinFontHeight, 10);
    // The record held -20 and -50; both are raised to at least 10 and kept in order, so a later
    // fit search starts from a valid range.
    EXPECT_GE(q.MaxFontHeight, q.MinFontHeight);
}

TEST_F(ParagraphRecord, ConstructionAndCopy)
{
    TParagraph p(label.get(), 1, 500, 600);
    EXPECT_EQ(p.Type, ObjectParagraph);
    EXPECT_EQ(p.GetWidth(), 2000);
    EXPECT_EQ(p.GetHeight(), 2000);
    EXPECT_EQ(p.Alignment, 1);
    EXPECT_EQ(p.GetDefaultsName(), "DP.DOB");
    Fill(p);
    // A mark of this one object that Clone must not pass on.
    p.MarkedNew = true;
    std::unique_ptr<TObject> copy(p.Clone());
    auto* q = dynamic_cast<TParagraph*>(copy.get());
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->MarkedNew);
    // Set by hand because ExpectFilled requires it and this copy was never loaded from a record.
    q->NeedsRefit = true;
    ExpectFilled(*q);
}

} // namespace

}  // namespace t_paragraph_test
