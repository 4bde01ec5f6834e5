// The text object's own behaviour: masks and lines, contents with the batch
// cache, sample contents, size steps, size synchronisation, Shift-drags,
// descriptions, data-source and printer-font checks, printer elements, the
// charset of the keyboard layout and the default face.
#include "designer/model/objects/TText.h"

#include "designer/model/printing/TProduction.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDC.h"
#include "tests/designer/TextTestSupport.h"

#include <QLocale>

namespace t_text_test {

namespace {

using texttest::TextTest;

// Reads the line table, so SplitLines must have run on the text beforehand.
std::vector<std::string> Lines(const TText& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.LineCount; ++i)
        out.push_back(t.GetNarrowLine(i));
    return out;
}

// ---------------------------------------------------------------- masks and lines

struct MaskCase {
    // Contents and mask go in; shown is the DisplayText they must produce.
    const char* contents;
    const char* mask;
    const char* shown;
};

// Each mask character takes the next character of the contents and the others are copied. With
// "12" the mask's literals still appear but its unfilled places vanish, giving "(12) ". With
// "123456" the four places take 1 to 4 and the surplus 56 is appended. An empty mask shows the
// contents as they are.
TEST_F(TextTest, MasksMergeTheContents)
{
    const MaskCase cases[] = {
        {"1234", "(**) **", "(12) 34"},
        {"12", "(**) **", "(12) "},
        {"123456", "(**) **", "(12) 3456"},
        {"1234", "", "1234"},
        {"", "(**)", "()"},
    };
    for (const MaskCase& c : cases) {
        TText t(label.get(), 1);
        t.Contents = c.contents;
        t.Mask = c.mask;
        // DisplayText is built here; setting Contents or Mask alone does not refresh it.
        t.SplitLines();
        EXPECT_EQ(t.DisplayText.narrow(), c.shown) << c.contents << " in " << c.mask;
    }
    // A wide value stays wide.
    TText t(label.get(), 1);
    t.Contents = TLumoContents(u"\u05d0\u05d1");
    t.Mask = "<*>*";
    t.SplitLines();
    EXPECT_TRUE(t.DisplayText.is_wide());
    EXPECT_EQ(t.DisplayText.wstr(), u"<\u05d0>\u05d1");
}

struct SplitCase {
    const char* contents;
    bool vertical;
    std::vector<std::string> lines;
};

// A line feed after a carriage return belongs to the same break, and a break at the end opens one
// more empty line. Vertical text puts each character on a line of its own, so there CR LF takes
// two lines, a blank and the line feed. Empty contents still make one line.
TEST_F(TextTest, LinesBreakAtCarriageReturns)
{
    const SplitCase cases[] = {
        {"", false, {""}},
        {"A\r\nB", false, {"A", "B"}},
        {"A\rB", false, {"A", "B"}},
        {"A B\r\n", false, {"A B", ""}},
        {"A\r\nB", true, {"A", " ", "\n", "B"}},
        {"", true, {""}},
        {"ABC", true, {"A", "B", "C"}},
    };
    for (const SplitCase& c : cases) {
        TText t(label.get(), 1);
        t.Vertical = c.vertical;
        t.Contents = c.contents;
        t.SplitLines();
        EXPECT_EQ(Lines(t), c.lines) << c.contents;
    }
    TText spaces(label.get(), 1);
    spaces.Contents = "a b c\r\nd";
    spaces.SplitLines();
    // The line table keeps one run of entries per property, addressed as the property's start plus
    // the line number. "a b c" has two spaces and "d" has none.
    EXPECT_EQ(spaces.GetLineEntry(LineSpaces), 2);
    EXPECT_EQ(spaces.GetLineEntry(LineSpaces + 1), 0);
}

TEST_F(TextTest, TheHundredthLineStaysEmpty)
{
    std::string text;
    for (int i = 0; i < 120; ++i)
    {
        text += 'L';
        text += std::to_string(i);
        text += "\r\n";
    }
    TText t(label.get(), 1);
    t.Contents = text;
    t.SplitLines();
    EXPECT_EQ(t.LineCount, 100);
    EXPECT_EQ(t.GetNarrowLine(98), "L98");
    EXPECT_EQ(t.GetLineEntry(LineChars + 99), 0);
    EXPECT_TRUE(t.GetNarrowLine(99).empty());

    // Vertical text keeps at most 99 characters.
    TText v(label.get(), 1);
    v.Vertical = true;
    v.Contents = std::string(150, 'x');
    v.SplitLines();
    EXPECT_EQ(v.LineCount, 99);
}

TEST_F(TextTest, WideTextSplitsOnItsOwnForm)
{
    TText t(label.get(), 1);
    t.Contents = TLumoContents(u"\u0627\u0628\r\n\u0628");
    t.SplitLines();
    // An assertion, because the lines below read the second line.
    ASSERT_EQ(t.LineCount, 2);
    EXPECT_EQ(t.GetWideLine(0), u"\u0627\u0628");
    EXPECT_EQ(t.GetWideLine(1), u"\u0628");
    // The second line starts at character 4 of the wide text: two letters, then CR and LF.
    EXPECT_EQ(t.GetLineEntry(LineWideStart + 1), 4);
}

// ---------------------------------------------------------------- contents

TEST_F(TextTest, ContentsPassTheFormat)
{
    // Allows nothing but the ten digits, so the letter in "12A" is what causes the refusal.
    TFormat digits(1, TLumoContents("Digits"));
    digits.AllowNone();
    for (char c = '0'; c <= '9'; ++c)
        digits.Allow(uint8_t(c));
    auto t = MakeText("1");
    t->Format = &digits;
    EXPECT_TRUE(t->SetContents("123", -1, -1));
    EXPECT_EQ(t->Contents.narrow(), "123");
    // A refused value leaves the old contents in place and reports the format's name together with
    // the value.
    EXPECT_FALSE(t->SetContents("12A", -1, -1));
    EXPECT_EQ(t->Contents.narrow(), "123");
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{15018, "FormatName=Digits\r\nValue=12A"}}));
    // The variable file of a print job is written unchecked.
    TVar var(label.get(), 5);
    t->Var = &var;
    // With this mode on, the same value that was refused above is accepted.
    PrintVariableFileMode = true;
    EXPECT_TRUE(t->SetContents("12A", -1, -1));
}

TEST_F(TextTest, TheBatchCacheSparesRepeatedValues)
{
    auto t = MakeText("start");
    TVar var(label.get(), 4);
    t->Var = &var;
    TProduction production(label.get(), 1, nullptr);
    label->SetProduction(&production);
    // Two slots, for the indexes 0 and 1 used in the steps.
    t->AllocValueCache(2);

    // One call of SetContents. The steps depend on their order, since each finds the cache as the
    // one before left it.
    struct Step {
        const char* value;
        int serial;
        int index;
        bool changed;
        const char* contents;
    };
    const Step steps[] = {
        {"A", 1, 0, true, "A"},   // a new serial with a new value
        {"A", 1, 0, true, "A"},   // the same value and serial: nothing to do
        {"A", 2, 0, false, "A"},  // a new serial, the value as before
        {"B", 2, 0, true, "B"},   // a new value under the same serial is a change
        {"C", 1, 1, true, "C"},   // another slot
    };
    for (const Step& s : steps) {
        // Reset before each call, so a nonzero value can come only from this call.
        t->ContentsChanged = 0;
        EXPECT_TRUE(t->SetContents(s.value, s.serial, s.index));
        EXPECT_EQ(t->Contents.narrow(), s.contents) << s.value << " " << s.serial;
        // The second step is left out: the call has nothing to do there, so the changed value in
        // its row is not compared.
        if (&s != &steps[1]) {
            EXPECT_EQ(t->ContentsChanged != 0, s.changed) << s.value << " " << s.serial;
        }
    }
    // The same value and serial again answers at once without a measurement.
    t->Measured = false;
    EXPECT_TRUE(t->SetContents("C", 1, 1));
    // Still false, so the call returned without measuring the text.
    EXPECT_FALSE(t->Measured);
    // Ends the run; the cache has its effect only while the label has a production.
    label->SetProduction(nullptr);
    // Outside a run every value counts as changed.
    t->ContentsChanged = 0;
    EXPECT_TRUE(t->SetContents("C", 1, 1));
    EXPECT_EQ(t->ContentsChanged, 1);
}

// The rows fix the order of choice: a question mark goes before X, X before 9, and 9 before the
// small x. A text without a format takes the question mark.
TEST_F(TextTest, SampleContentsFollowTheFormat)
{
    struct Case {
        const char* allowed;
        char expected;
    };
    // A 0 as the expected character means that the format itself is asked for one.
    const Case cases[] = {{nullptr, '?'}, {"?X", '?'}, {"X9", 'X'}, {"9x", '9'}, {"x", 'x'}, {"AB", 0}};
    for (const Case& c : cases) {
        TText t(label.get(), 1);
        TFormat format(7, TLumoContents("F"));
        if (c.allowed) {
            format.AllowNone();
            for (const char* p = c.allowed; *p; ++p)
                format.Allow(uint8_t(*p));
            t.Format = &format;
        } else {
            t.Format = nullptr;
        }
        t.SetSampleContents(4);
        // Without any of the usual characters the format names its start character.
        const char expected = c.expected ? c.expected : format.GetStartChar(true, false);
        // The argument 4 is the number of characters, each of them the chosen one.
        EXPECT_EQ(t.Contents.narrow(), std::string(4, expected)) << (c.allowed ? c.allowed : "none");
    }
}

// ---------------------------------------------------------------- sizes

TEST_F(TextTest, ScalableSizesStepThroughTheTable)
{
    // Sizes are whole points here, while FontHeight counts tenths of a point.
    struct Case {
        int points;
        bool larger;
        int expected;
    };
    // Sizes between two entries move to a neighbour, as 13 does to 14 or 12. At 4 points a step
    // down changes nothing, and 3 stays in both directions. Steps are uneven: 26 goes to 36, 72
    // goes down to 48, and at 106 and 107 a step is ten points or more.
    const Case cases[] = {{10, true, 11}, {10, false, 9},  {13, true, 14},   {13, false, 12}, {24, true, 26},
                          {72, true, 80}, {80, false, 72}, {106, true, 116}, {107, true, 118}, {107, false, 96},
                          {4, false, 4},  {3, true, 3},    {3, false, 3},    {26, true, 36},  {72, false, 48}};
    for (const Case& c : cases) {
        auto t = MakeText("Ab");
        t->FontHeight = c.points * 10;
        t->StepFontSize(c.larger);
        EXPECT_EQ(t->FontHeight, c.expected * 10) << c.points << (c.larger ? " up" : " down");
        EXPECT_EQ(t->FontWidth, 0);
    }
}

TEST_F(TextTest, ListFontsStepThroughTheirHeights)
{
    UsePrinter(203, texttest::ResidentFonts());
    TText t(label.get(), 1);
    SetLogFontFace(&t.Font, "KAVEX 0");
    t.UpdatePrinterMetrics();
    // The rest of the test needs the stepped list of the printer's own sizes, so another kind of
    // font ends it here.
    ASSERT_EQ(t.FontKind, FontKindPrinterList);
    ASSERT_TRUE(t.PrinterFont);
    // Heights 20, 40, 60 ... dots at 203 dpi: 7, 14, 21 ... points.
    const auto& heights = t.ResizeData.VerticalAxis.Steps;
    ASSERT_EQ(heights.size(), 8u);
    EXPECT_EQ(heights[1], 40);
    // 140 is the 40-dot entry: 40 dots at 203 dpi are 14.2 points, held as 14. The next, 60 dots,
    // gives 21 points.
    t.FontHeight = 140;
    t.StepFontSize(true);
    EXPECT_EQ(t.FontHeight, 210);
    t.StepFontSize(false);
    t.StepFontSize(false);
    EXPECT_EQ(t.FontHeight, 70);
    t.StepFontSize(false); // the smallest stays
    EXPECT_EQ(t.FontHeight, 70);
    t.FontHeight = 100; // not a size of the list
    // A height that matches no entry has no neighbour to step to and is left as it is.
    t.StepFontSize(true);
    EXPECT_EQ(t.FontHeight, 100);
}

TEST_F(TextTest, SyncFontSizeChoosesTheNearestListEntries)
{
    UsePrinter(203, texttest::ResidentFonts());
    TText t(label.get(), 1);
    SetLogFontFace(&t.Font, "KAVEX 0");
    t.UpdatePrinterMetrics();
    // 15 points: 42 dots (less 1: 41) lies nearest to 40 (index 1).
    t.FontHeight = 150;
    t.FontWidth = 0;
    // With false the font's sizes choose the list indexes; with true, further down, the indexes
    // set the font's sizes.
    t.SyncFontSize(false);
    EXPECT_EQ(t.ResizeData.VerticalSizes.Index, 1);
    // A font width of 0 names no width of its own; the horizontal index then comes out as the
    // vertical one.
    EXPECT_EQ(t.ResizeData.HorizontalSizes.Index, 1);
    // 18 points = 51 dots: 60 is the first not below 50, 40 is not nearer.
    t.FontHeight = 180;
    t.FontWidth = 100; // 10 points = 28 dots: nearest width 30
    t.SyncFontSize(false);
    // The target of 50 lies 10 dots from both 40 and 60; a tie goes to the larger entry.
    EXPECT_EQ(t.ResizeData.VerticalSizes.Index, 2);
    EXPECT_EQ(t.ResizeData.HorizontalSizes.Index, 2);
    // The width is also set to the entry's real size: 30 dots at 203 dpi are 10.6 points, so 100
    // becomes 106.
    EXPECT_EQ(t.FontWidth, 106);
    // After a drag the font takes the sizes at the indexes.
    t.ResizeData.VerticalSizes.Index = 3;
    t.ResizeData.HorizontalSizes.Index = 0;
    t.DragSized = true;
    t.SyncFontSize(true);
    // Index 3 is 80 dots, or 28.4 points. Width index 0 is 10 dots, or 3.5 points.
    EXPECT_EQ(t.FontHeight, 284);
    EXPECT_EQ(t.FontWidth, 35);
    // The flag is used up by the call, so a later one does not apply the drag again.
    EXPECT_FALSE(t.DragSized);

    // Without lists the free sizes follow the font.
    auto free = MakeText("A\r\nB");
    free->FontHeight = 100;
    free->FontWidth = 50;
    free->LineSpacing = 20;
    free->SyncFontSize(false);
    // Logical units are hundredths of a millimetre. A height of 10 points is 353 of them; two
    // lines and one spacing of 20 make 726. The width of 5 points gives 176.
    EXPECT_EQ(free->ResizeData.VerticalSizes.Index, 353 * 2 + 20);
    EXPECT_EQ(free->ResizeData.HorizontalSizes.Index, 176);
}

TEST_F(TextTest, ShiftDragOfAnEdgeAddsRoom)
{
    auto t = MakeText("Room");
    const int32_t width = t->BlockWidth;
    t->ActiveHandle = 5;
    // Records the rectangle from which the drag is reckoned, so it has to come before each
    // DragResize.
    t->SaveRectForResize();
    BYTE keys[256] = {};
    // The high bit of an entry in the keyboard state means that the key is down.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    POINT delta{300, 0};
    t->DragResize(delta);
    // Released again, so that the second drag below runs without Shift.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_GT(t->ExtraRoom.x, 0);
    EXPECT_FALSE(t->DragSized);
    const int32_t room = t->ExtraRoom.x;
    t->RecalcSize();
    // The block is measured afresh with the added room; the tolerance of 2 leaves space for
    // rounding.
    EXPECT_NEAR(t->BlockWidth, width + room, 2);
    // Without Shift the drag sizes the font.
    t->SaveRectForResize();
    POINT again{100, 0};
    t->DragResize(again);
    EXPECT_EQ(t->ExtraRoom.x, room);
    EXPECT_TRUE(t->DragSized || t->NeedsRecalc);
}

// ---------------------------------------------------------------- checks and descriptions

TEST_F(TextTest, DescribeNamesFaceAndSize)
{
    auto t = MakeText("x", 12);
    std::string text;
    t->Describe(text);
    std::string type;
    LoadStringById(nullptr, 7611, type);
    EXPECT_EQ(text, type + ": Liberation Sans 12Pt ");
    t->State = ObjectStateNotPrinted;
    // The string still holds the first description, so Describe must replace it and not append to
    // it.
    t->Describe(text);
    std::string state;
    LoadStringById(nullptr, 7577, state);
    // Two blanks stand before the slash: one ends the size and the other starts the separator.
    EXPECT_EQ(text, type + ": Liberation Sans 12Pt  / " + state);

    UsePrinter(203, texttest::ResidentFonts());
    TText list(label.get(), 1);
    SetLogFontFace(&list.Font, "KAVEX 0");
    list.UpdatePrinterMetrics();
    // For a font with a list, the described size comes from the chosen entry and not from
    // FontHeight.
    list.ResizeData.VerticalSizes.Index = 2; // 60 dots = 21 points
    list.Describe(text);
    EXPECT_EQ(text, type + ": KAVEX 0 21Pt ");
}

TEST_F(TextTest, DataSourceKindFourNeedsAPrinterFont)
{
    TVar var(label.get(), 3);
    var.InputType = VarPrompted;
    auto t = MakeText("x");
    // 0 means the kind may be used. Without a variable there is nothing to object to, even for
    // kind 4.
    EXPECT_EQ(t->CanUseDataSource(4), 0);
    t->Var = &var;
    struct Case {
        int kind;
        bool printerFont;
        int expected;
    };
    // 1254 is the message number of the refusal. It needs both kind 4 and a font that is not the
    // printer's; changing either one gives 0.
    const Case cases[] = {{4, false, 1254}, {1, false, 0}, {4, true, 0}};
    for (const Case& c : cases) {
        t->PrinterFont = c.printerFont;
        EXPECT_EQ(t->CanUseDataSource(c.kind), c.expected) << c.kind << c.printerFont;
    }
}

TEST_F(TextTest, PrinterFontCheck)
{
    auto t = MakeText("x");
    // One row: whether a driver is active, the text's state, whether errors may be reported, and
    // then the answer and whether an error was recorded.
    struct Case {
        bool active;
        bool printerFont;
        const char* mask;
        uint16_t flags;
        bool report;
        bool expected;
        bool error;
    };
    // Success takes an active driver, a printer font, bit 1 of the flags and no mask. A missing
    // driver and a mask are refused silently, even with reporting on. A missing flag or printer
    // font records an error, but only when report is true.
    const Case cases[] = {
        {false, true, "", 1, true, false, false}, {true, true, "", 1, true, true, false},
        {true, true, "", 0, true, false, true},   {true, true, "", 0, false, false, false},
        {true, true, "*-*", 1, true, false, false}, {true, false, "", 1, true, false, true},
        {true, false, "", 1, false, false, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the count below belongs to this row alone.
        ExtLumoError().Clear();
        label->GetSVisor().SetDriverValue(c.active ? 9 : 0);
        t->PrinterFont = c.printerFont;
        t->Mask = c.mask;
        t->PrinterElementFlags = c.flags;
        EXPECT_EQ(t->CheckPrinterFont(c.report), c.expected);
        EXPECT_EQ(ExtLumoError().GetCodeCount(), c.error ? 1 : 0);
    }
}

// ---------------------------------------------------------------- printer elements

TEST_F(TextTest, ElementsAreThePrintedLines)
{
    auto t = MakeText("A\r\n\r\nBB\r\nC");
    TDC printerDC(dc);
    label->GetSVisor().SetDriverValue(9);
    t->PrinterFont = true;
    // Four lines, of which the second is empty and makes no element.
    EXPECT_EQ(t->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 3);
    t->Contents = "";
    t->SplitLines();
    EXPECT_EQ(t->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 0);
    TTextOutputModes modes;
    // With this mode an empty text still counts as one element.
    modes.EmptyCounts = 1;
    label->GetSVisor().SetTextOutputModes(modes);
    EXPECT_EQ(t->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 1);
    TVar var(label.get(), 2);
    t->Var = &var;
    t->Contents = "A\r\nB";
    t->SplitLines();
    // When only variables are exported, a text bound to a variable counts once, however many lines
    // it has; here there are two.
    ExportVariablesOnlyMode = true;
    EXPECT_EQ(t->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 1);
    // Below driver level 3 the base counts.
    label->GetSVisor().SetDriverValue(2);
    EXPECT_EQ(t->CountPrinterElements(printerDC, TDrawPass{TDrawTarget::Print}), 1);
}

TEST_F(TextTest, ElementRectanglesWalkTheLinesInEachQuadrant)
{
    auto t = MakeText("AAAA\r\n\r\nA");
    label->GetSVisor().SetDriverValue(9);
    t->PrinterFont = true;
    // 2000 wide and 900 high; with three lines and no spacing each line gets 300.
    t->Rect = RECT{1000, 2000, 3000, 2900};
    t->LineCount = 3;
    t->BlockHeight = 900;
    t->LineSpacing = 0;
    t->LineTable[LineWidth + 0] = 800;
    t->LineTable[LineOffset + 0] = 10;
    t->LineTable[LineWidth + 2] = 200;
    t->LineTable[LineOffset + 2] = 300;
    struct Case {
        int rotation;
        int element;
        RECT expected;
    };
    // h = 300, pitch 300; the empty line takes no element but its place.
    const Case cases[] = {
        {0, 0, {1010, 2000, 1810, 2300}}, {0, 1, {1300, 2300, 1500, 2600}},
        {1, 0, {1000, 2090, 1300, 2890}}, {1, 1, {1300, 2400, 1600, 2600}},
        {2, 0, {2190, 2600, 2990, 2900}}, {2, 1, {2500, 2300, 2700, 2600}},
        {3, 0, {2700, 2010, 3000, 2810}}, {3, 1, {2400, 2300, 2700, 2500}},
    };
    // With this mode Rotation counts quarter turns. At 1 the offset runs up from the bottom edge:
    // 2900 - 10 is 2890, less 800 is 2090. At 2 it runs left from the right edge, and at 3 down
    // from the top while the lines advance to the left.
    t->RotationMode = RotationQuarterTurns;
    for (const Case& c : cases) {
        t->Rotation = c.rotation;
        EXPECT_EQ(t->GetElementRect(c.element), c.expected) << c.rotation << " " << c.element;
    }
    // A driver that aligns lines itself takes the whole band.
    label->GetSVisor().SetTextFeatures(TextFeatureAlignCentre);
    t->Rotation = 0;
    // Left and right are now those of Rect; the line's own offset and width play no part.
    EXPECT_EQ(t->GetElementRect(0), (RECT{1000, 2000, 3000, 2300}));
}

// ---------------------------------------------------------------- charset and face

TEST_F(TextTest, CharsetFromTheKeyboardLayout)
{
    // One of the eight low bits names one charset. No such bit, or several as in 3, gives 1, the
    // default charset. Higher bits are ignored: 0x101 counts as 1 and 0x10000 as 0.
    const std::pair<DWORD, int> table[] = {{1, 0},    {2, 238},   {4, 204}, {8, 161}, {16, 162}, {32, 177},
                                           {64, 178}, {128, 186}, {3, 1},   {0, 1},   {0x101, 0}, {0x10000, 1}};
    for (const auto& [bits, charset] : table)
        EXPECT_EQ(CharsetFromCodePageBits(bits), charset) << bits;

    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    EXPECT_EQ(KeyboardLayoutCharset(), 161);
    TText t(label.get(), 1);
    // Charset 1 leaves the choice open, so LoadDefaults fills in the one of the keyboard layout.
    t.Font.lfCharSet = 1;
    t.LoadDefaults();
    EXPECT_EQ(t.Font.lfCharSet, 161);
    t.Font.lfCharSet = 204; // an explicit charset stays
    t.LoadDefaults();
    EXPECT_EQ(t.Font.lfCharSet, 204);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(KeyboardLayoutCharset(), 238);
    QLocale::setDefault(before);
}

TEST_F(TextTest, DefaultFaceFollowsThePrinterLanguage)
{
    const std::pair<uint16_t, const char*> table[] = {{203, "Kavex 4"}, {231, "Kavex Hlv (4-0)"}, {201, "KAVEX 0"},
                                                      {0, "KAVEX 0"}};
    for (const auto& [id, face] : table) {
        // Set before the text is built, because the constructor already takes the default face
        // from it.
        label->GetSVisor().SetPrinterLanguageId(id);
        EXPECT_EQ(GetDefaultTextFontName(label.get()), face);
        TText t(label.get(), 1);
        EXPECT_STREQ(t.Font.lfFaceName, face);
    }
    EXPECT_EQ(GetDefaultTextFontName(nullptr), "KAVEX 0");
    EXPECT_EQ(GetDefaultFontSize(), 100);
    TText bare(nullptr, 1);
    // Without a label the text can still be built. A negative lfHeight gives the character height
    // and not the cell height.
    EXPECT_EQ(bare.Font.lfHeight, -10);
}

TEST_F(TextTest, ResolutionFallsBackToTheDefaultFaceThenArial)
{
    // No printer font of the face: Arial as TrueType.
    TText t(label.get(), 1);
    // A name that no installed or resident font has, so the update must find a substitute.
    SetLogFontFace(&t.Font, "No Such Face");
    t.UpdatePrinterMetrics();
    EXPECT_STREQ(t.Font.lfFaceName, "Arial");
    EXPECT_EQ(t.FontKind, FontKindTrueType);
    EXPECT_FALSE(t.PrinterFont);
    EXPECT_EQ(t.RotationMode, RotationFree);
    // With the printer's fonts the default face of the language is taken.
    UsePrinter(203, texttest::ResidentFonts());
    TText u(label.get(), 1);
    SetLogFontFace(&u.Font, "No Such Face");
    u.UpdatePrinterMetrics();
    EXPECT_STREQ(u.Font.lfFaceName, "KAVEX 0");
    EXPECT_EQ(u.FontKind, FontKindPrinterList);
    EXPECT_EQ(u.RotationMode, RotationQuarterTurns);
    // Bit 1 is the flag that CheckPrinterFont asks for, so a text resolved this way can pass that
    // check.
    EXPECT_EQ(u.PrinterElementFlags & 1, 1);
    // The requested font is the first one resolved.
    EXPECT_TRUE(u.RequestedCaptured);
    // The substitute is what gets captured, not the unknown name the text was given.
    EXPECT_STREQ(u.RequestedFont.lfFaceName, "KAVEX 0");
    EXPECT_EQ(u.RequestedFontSize, 20);
}

TEST_F(TextTest, CharacterSpacingStaysInThePrinterRange)
{
    auto t = MakeText("x");
    // TrueType: from minus half the height to 99 dots.
    t->CharSpacing = 5000; // 400 dots
    t->UpdatePrinterMetrics();
    // The limit is set in dots and converted back through the label's scale, so the stored value
    // depends on the printer's resolution.
    EXPECT_EQ(t->CharSpacing, DeviceToLogical(label->PrinterScale, 99, true));
    t->CharSpacing = 100; // 8 dots stays
    t->UpdatePrinterMetrics();
    EXPECT_EQ(t->CharSpacing, 100);
}

// ---------------------------------------------------------------- functions reach their objects

TEST_F(TextTest, FunctionOutputsReachBoundTexts)
{
    // Allocated with new because it is handed over to the label's variables; the test does not
    // delete it.
    TVar* out = new TVar(label.get(), 20);
    out->InputType = VarFixed;
    out->DesignValue = "FROM FUNCTION";
    // The view mode is global, so the old value is kept and put back after the update.
    const int32_t viewMode = DeskTop.VariableViewMode;
    DeskTop.VariableViewMode = 1;
    label->GetVariables().Add(out);
    auto* t = new TText(label.get(), label->NextObjectId(), 100, 100);
    SetLogFontFace(&t->Font, "Liberation Sans");
    t->UpdatePrinterMetrics();
    t->Var = out;
    // The operator is given just the label and the variable, so the text has to be on the label
    // and bound to the variable before UpdateObjects can reach it.
    label->AddObject(t, false);
    TOperator op(*label, 1);
    op.UpdateObjects(out);
    DeskTop.VariableViewMode = viewMode;
    EXPECT_EQ(t->Contents.narrow(), "FROM FUNCTION");
    // The new contents were measured as well, not merely stored.
    EXPECT_GT(t->BlockWidth, 0);
}

} // namespace

}  // namespace t_text_test
