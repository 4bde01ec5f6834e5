// Measuring texts on Liberation Sans at 203 dpi: line widths, overhangs,
// alignment, the frame at quarter and free angles with the italic
// allowance, the 32-entry font cache ring, the skip rule while printing and
// the font size after a drag.
#include "designer/model/objects/TText.h"

#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TVar.h"
#include "tests/designer/TextTestSupport.h"

#include <cmath>

namespace t_text_layout_test {

namespace {

using texttest::TextTest;

// The width of a text in printer dots measured directly on the printer.
int DirectWidth(HDC dc, const char* face, int heightDots, const char* text)
{
    LOGFONT f{};
    f.lfHeight = -heightDots;
    f.lfWeight = 400;
    SetLogFontFace(&f, face);
    HFONT font = CreateFontIndirect(&f);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &s);
    SelectObject(dc, old);
    DeleteObject(font);
    return s.cx;
}

TEST_F(TextTest, LineWidthsAreThePrintersExtents)
{
    auto t = MakeText("Label\r\nPrinter text", 12);
    ASSERT_EQ(t->LineCount, 2);
    const int height = -t->Font.lfHeight;
    EXPECT_EQ(height, 34); // 12 points at 203 dpi
    const int first = DirectWidth(dc, "Liberation Sans", height, "Label");
    const int second = DirectWidth(dc, "Liberation Sans", height, "Printer text");
    // On a printer of equal resolutions a line is as wide as the larger of
    // its measures along and across: at most a dot over the plain extent.
    const auto dots = [&](int32_t logical) { return LogicalToDevice(label->PrinterScale, logical, true); };
    EXPECT_GE(dots(t->GetLineEntry(LineWidth)), first);
    EXPECT_LE(dots(t->GetLineEntry(LineWidth)), first + 1);
    EXPECT_GE(dots(t->GetLineEntry(LineWidth + 1)), second);
    EXPECT_LE(dots(t->GetLineEntry(LineWidth + 1)), second + 1);
    EXPECT_EQ(t->BlockWidth, t->GetLineEntry(LineWidth + 1));
    // The advances of a line add up to its extent.
    int32_t sum = 0;
    for (int32_t a : t->GetAdvances(1))
        sum += a;
    EXPECT_EQ(sum, DeviceToLogical(label->PrinterScale, second, true));
    EXPECT_EQ(t->GetAdvances(1).size(), 12u);
    // Two lines of one height each.
    EXPECT_NEAR(t->BlockHeight, 2 * t->GetLineEntry(LineHeightEntry), 1);
    EXPECT_GT(t->GetLineEntry(LineHeightEntry), DeviceToLogical(label->PrinterScale, height, false));
}

TEST_F(TextTest, AlignmentOffsetsShareTheFreeWidth)
{
    struct Case {
        int alignment;
        double share;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0.5}, {3, 1}};
    for (const Case& c : cases) {
        auto t = std::make_unique<TText>(label.get(), 1, 1000, 1000);
        SetLogFontFace(&t->Font, "Liberation Sans");
        t->UpdatePrinterMetrics();
        t->Alignment = c.alignment;
        t->Contents = "A much longer line\r\nshort";
        t->RecalcSize();
        const int32_t freeWidth = t->BlockWidth - t->GetLineEntry(LineWidth + 1);
        EXPECT_NEAR(t->GetLineEntry(LineOffset + 1), freeWidth * c.share, 1.0) << c.alignment;
        EXPECT_NEAR(t->GetLineEntry(LineOffset), 0, 1.0);
    }
}

TEST_F(TextTest, OverhangsWidenTheLine)
{
    // An italic f leans over both its neighbours in Liberation Serif.
    auto plain = std::make_unique<TText>(label.get(), 1, 0, 0);
    SetLogFontFace(&plain->Font, "Liberation Serif");
    plain->Font.lfItalic = 1;
    plain->FontHeight = 360;
    plain->UpdatePrinterMetrics();
    plain->Contents = "f";
    plain->RecalcSize();
    const int height = -plain->Font.lfHeight;
    LOGFONT f = plain->Font;
    f.lfEscapement = f.lfOrientation = 0;
    HFONT font = CreateFontIndirect(&f);
    HGDIOBJ old = SelectObject(dc, font);
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsA(dc, 'f', 'f', &abc));
    SIZE extent{};
    GetTextExtentPoint32A(dc, "f", 1, &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    ASSERT_GT(height, 0);
    int expected = extent.cx;
    if (abc.abcA < 0)
        expected += -abc.abcA;
    if (abc.abcC < 0)
        expected += -abc.abcC;
    EXPECT_NEAR(plain->GetLineEntry(LineWidth), DeviceToLogical(label->PrinterScale, expected, true), 1);
    if (abc.abcA < 0) {
        EXPECT_EQ(plain->GetLineEntry(LineOffset), DeviceToLogical(label->PrinterScale, -abc.abcA, false));
    }
    EXPECT_TRUE(abc.abcA < 0 || abc.abcC < 0);
}

TEST_F(TextTest, FramesHoldTheBlockAtTheAngle)
{
    struct Case {
        int rotation;
        bool italic;
    };
    const Case cases[] = {{0, false}, {0, true}, {90, false}, {180, true}, {270, false}, {45, false}, {30, true},
                          {120, false}, {300, true}};
    for (const Case& c : cases) {
        auto t = std::make_unique<TText>(label.get(), 1, 2000, 2000);
        SetLogFontFace(&t->Font, "Liberation Sans");
        t->Font.lfItalic = c.italic ? 1 : 0;
        t->UpdatePrinterMetrics();
        ASSERT_EQ(t->RotationMode, RotationFree);
        t->Rotation = c.rotation;
        t->Contents = "Turned\r\ntext";
        t->RecalcSize();
        const double a = (c.rotation % 90) * 3.141592653589793 / 180;
        const double W = t->BlockWidth, H = t->BlockHeight;
        const int e = c.italic ? 5 : 0;
        const int along = int(std::trunc(H * std::sin(a) + W * std::cos(a) + 0.5));
        const int across = int(std::trunc(H * std::cos(a) + W * std::sin(a) + 0.5));
        const bool even = (c.rotation / 90) % 2 == 0;
        EXPECT_EQ(t->GetWidth(), (even ? along + e : across) + 2) << c.rotation;
        EXPECT_EQ(t->GetHeight(), (even ? across : along + e) + 2) << c.rotation;
    }
    // The italic allowance: 5 units wider upright.
    auto upright = MakeText("Same");
    auto italic = std::make_unique<TText>(label.get(), 1, 1000, 1000);
    SetLogFontFace(&italic->Font, "Liberation Sans");
    italic->Font.lfItalic = 1;
    italic->UpdatePrinterMetrics();
    italic->Contents = "Same";
    italic->RecalcSize();
    EXPECT_EQ(italic->GetWidth() - italic->BlockWidth, upright->GetWidth() - upright->BlockWidth + 5);
}

TEST_F(TextTest, QuarterTurnsExchangeTheExtents)
{
    auto t = MakeText("Quarter");
    const int32_t w = t->GetWidth(), h = t->GetHeight();
    for (int r : {90, 270}) {
        t->Rotation = r;
        t->RecalcSize();
        EXPECT_EQ(t->GetWidth(), h) << r;
        EXPECT_NEAR(t->GetHeight(), w, 2) << r;
    }
}

TEST_F(TextTest, EmptyTextsTakeTheHeightOfA)
{
    auto empty = MakeText("");
    auto a = MakeText("A");
    EXPECT_GT(empty->GetLineEntry(LineHeightEntry), 0);
    EXPECT_EQ(empty->GetLineEntry(LineHeightEntry), a->GetLineEntry(LineHeightEntry));
    EXPECT_EQ(empty->BlockWidth, 0);
}

TEST_F(TextTest, TheFontCacheIsARingOf32)
{
    FontCache.Clear();
    for (int points = 1; points <= 33; ++points)
        MakeText("x", 4 + points);
    EXPECT_EQ(FontCache.GetCount(), 32);
    EXPECT_EQ(FontCache.GetPosition(), 1);
    // The 33rd replaced the oldest (5 points); 6 points is still there.
    EXPECT_EQ(FontCache.Find("", "Liberation Sans", 0, 50, 1, false, false), nullptr);
    TFCInfo* six = FontCache.Find("", "Liberation Sans", 0, 60, 1, false, false);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->Widths[10].abcB, 0u);
    EXPECT_GT(six->Widths['x'].abcB, 0u);
    EXPECT_NE(six->Widths['x'].abcB, UINT(UnknownCharWidth));
    // Case, bold and italic tell entries apart.
    EXPECT_EQ(FontCache.Find("", "liberation sans", 0, 60, 1, false, false), nullptr);
    EXPECT_EQ(FontCache.Find("", "Liberation Sans", 0, 60, 1, true, false), nullptr);
    // A second text of the same font takes the entry.
    MakeText("y", 6);
    EXPECT_EQ(FontCache.GetCount(), 32);
    EXPECT_EQ(FontCache.GetPosition(), 1);
    FontCache.Clear();
    EXPECT_EQ(FontCache.GetCount(), 0);
    EXPECT_EQ(FontCache.GetPosition(), 0);
}

// A text asks the printer for the widths of its own characters only (each
// costs the outline of its glyph); a later text of the same font adds those
// it lacks, measured as the text that made the entry measured its own (here
// at a quarter turn), so that each text is laid out as when the whole table
// was read at once.
TEST_F(TextTest, TheFontCacheAsksOnlyForTheCharactersTextsRead)
{
    const auto turned = [&](const char* contents) {
        auto t = MakeText(contents, 11);
        FontCache.Clear();
        t->Rotation = 90;
        t->RecalcSize();
        return t;
    };
    const auto entry = [] { return FontCache.Find("", "Liberation Sans", 0, 110, 1, false, false); };

    auto first = turned("ab");
    ASSERT_NE(entry(), nullptr);
    EXPECT_NE(entry()->Widths['a'].abcB, UINT(UnknownCharWidth));
    EXPECT_EQ(entry()->Widths['W'].abcB, UINT(UnknownCharWidth));
    auto later = MakeText("aW jW", 11);
    const ABC added = entry()->Widths['W'], j = entry()->Widths['j'];
    EXPECT_NE(added.abcB, UINT(UnknownCharWidth));

    auto whole = turned("abjW");
    auto again = MakeText("aW jW", 11);
    for (const auto& [held, fresh] : {std::pair{added, entry()->Widths['W']}, std::pair{j, entry()->Widths['j']}}) {
        EXPECT_EQ(held.abcA, fresh.abcA);
        EXPECT_EQ(held.abcB, fresh.abcB);
        EXPECT_EQ(held.abcC, fresh.abcC);
    }
    EXPECT_EQ(later->GetWidth(), again->GetWidth());
    EXPECT_EQ(later->GetHeight(), again->GetHeight());
    FontCache.Clear();
}

TEST_F(TextTest, PrintingSkipsTheLayoutOfPlainTexts)
{
    auto t = MakeText("short");
    const int32_t width = t->BlockWidth;
    TProduction production(label.get(), 1, nullptr);
    label->SetProduction(&production);
    t->Contents = "a much longer text than before";
    t->RecalcSize();
    EXPECT_EQ(t->BlockWidth, width); // kept
    EXPECT_EQ(t->GetNarrowLine(0), "a much longer text than before");
    // A bound multi-line variable is measured again.
    TVar var(label.get(), 3);
    var.MultiLine = true;
    t->Var = &var;
    t->RecalcSize();
    EXPECT_GT(t->BlockWidth, width);
    label->SetProduction(nullptr);
}

TEST_F(TextTest, DragHandlesChangeWidthHeightOrSize)
{
    struct Case {
        int handle;
        POINT grow;
        bool widthChanges;
        bool heightChanges;
    };
    // An edge across the lines drags the width; along them the height (a
    // natural width is fixed first); a corner scales the size.
    const Case cases[] = {{5, {400, 0}, true, false}, {3, {-400, 0}, true, false}, {7, {0, 300}, true, true},
                          {1, {0, -300}, true, true}, {8, {400, 200}, false, true}};
    for (const Case& c : cases) {
        auto t = MakeText("Drag me", 12);
        t->ActiveHandle = c.handle;
        t->SaveRectForResize();
        RECT r = t->Rect;
        if (c.handle == 3)
            r.left += c.grow.x;
        else
            r.right += c.grow.x;
        if (c.handle == 1)
            r.top += c.grow.y;
        else
            r.bottom += c.grow.y;
        t->Rect = r;
        t->DragSized = true;
        t->RecalcSize();
        EXPECT_EQ(t->FontWidth != 0, c.widthChanges) << c.handle;
        EXPECT_EQ(t->FontHeight != 120, c.heightChanges) << c.handle;
        if (c.handle == 8) {
            EXPECT_EQ(t->FontHeight % 10, 0); // whole points
        }
        EXPECT_FALSE(t->DragSized);
    }
}

} // namespace

}  // namespace t_text_layout_test
