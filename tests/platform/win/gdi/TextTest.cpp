// Fonts and text: face matching, metrics at fixed resolutions, extents and
// widths, output at the four quarter-turn escapements, alignment,
// background, clipping and text outlines.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <QFontDatabase>
#include <QPicture>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace text_test {

using gditest::Canvas;

namespace {

// Selects fonts into printer, memory and picture contexts, then compares what is measured with
// what is drawn. GdiText supplies the contexts, the fonts and DrawOrFill, which renders the same
// texts either directly or as a filled path. Many checks compare two results, such as two
// checksums or ink boxes, so they hold without stored reference images; the remaining ones rest on
// the metrics of the Liberation faces. A font is deselected, by selecting SYSTEM_FONT, before it
// is deleted, because GDI does not delete an object that is in use by a context.
class GdiText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt's font database needs an application object, so this has to come before the query
        // below.
        gditest::EnsureApplication();
        // A fatal failure in SetUp keeps the test body from running, so a machine without the font
        // gives this one message instead of many wrong measurements.
        ASSERT_TRUE(QFontDatabase::families().contains("Liberation Sans"))
            << "Liberation Sans is missing: install fonts-liberation (scripts/install-deps)";
    }

    // A printer context at dpi dots per inch (text is measured on printers).
    static HDC Printer(int dpi)
    {
        // The caller owns the context and ends it with DeleteDC.
        return CreatePrinterDC(TMemoryPrinterDevice::Make(dpi, dpi, 2, 2, 1));
    }

    // A negative height gives the em size, a positive one the cell height. Escapement is in tenths
    // of a degree, counterclockwise, so 900 is a quarter turn. The caller deletes the font once no
    // context has it selected.
    static HFONT Font(const char* face, int height, int escapement = 0, int weight = FW_NORMAL)
    {
        LOGFONT lf = MakeLogFont(face, height, weight);
        // The line and its glyphs are given the same angle, so the whole text turns as one piece.
        lf.lfEscapement = lf.lfOrientation = escapement;
        return CreateFontIndirect(&lf);
    }

    // Draws the texts in the font or, with path, fills their outlines as
    // a path in black: the pixels the drawn texts must cover.
    static void DrawOrFill(HDC dc, HFONT font, bool path, const std::function<void()>& texts)
    {
        SelectObject(dc, font);
        if (path)
            BeginPath(dc);
        // The callback runs once in either mode. Between BeginPath and EndPath its TextOut calls
        // add outlines to the path and leave the picture untouched.
        texts();
        if (path) {
            EndPath(dc);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // WINDING keeps pixels filled where the outlines of neighbouring glyphs overlap;
            // ALTERNATE would punch holes there. Counters such as the one in "a" stay open because
            // their contours run the other way round.
            SetPolyFillMode(dc, WINDING);
            FillPath(dc);
        }
        // Deselects the font, so the caller may delete it or pass it in again straight afterwards.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    }
};

TEST_F(GdiText, WindowsFacesStandForTheirLiberationFacesAndUnknownFacesFallBack)
{
    // The tiny bitmap is enough because this test measures and queries but draws nothing.
    Canvas c(4, 4);
    // A known Windows name is reported back as it was asked for, although another face stands in
    // for it. A name with no match is reported as the fallback face.
    struct Case {
        const char* face;
        const char* reported;
    } cases[] = {{"Arial", "Arial"},
                 {"Liberation Serif", "Liberation Serif"},
                 {"Times New Roman", "Times New Roman"},
                 {"No Such Face 123", "Liberation Sans"},
                 {"", "Liberation Sans"}};
    for (const Case& k : cases) {
        HFONT f = Font(k.face, -20);
        SelectObject(c.dc, f);
        // Zeroed, so the comparison reads a terminated string even if the call writes nothing.
        char face[LF_FACESIZE] = {};
        EXPECT_GT(GetTextFace(c.dc, LF_FACESIZE, face), 0);
        EXPECT_STREQ(face, k.reported) << k.face;
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    // Arial and Liberation Sans measure alike (metric-compatible faces).
    HFONT arial = Font("Arial", -40), liberation = Font("Liberation Sans", -40);
    SIZE a, b;
    SelectObject(c.dc, arial);
    GetTextExtentPoint32(c.dc, "Label 123", 9, &a);
    SelectObject(c.dc, liberation);
    GetTextExtentPoint32(c.dc, "Label 123", 9, &b);
    // Equal extents let a layout made for Arial keep its line widths when the substitute is used.
    EXPECT_EQ(a, b);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(arial);
    DeleteObject(liberation);
}

TEST_F(GdiText, MetricsFollowTheFontTablesAndNegativeHeightsAreEms)
{
    HDC dc = Printer(300);
    // The face is designed on an em of 2048 units, so at this height one font unit is one logical
    // unit and the metrics equal the numbers in the font tables, with no rounding: 1854 + 434 =
    // 2288.
    HFONT f = Font("Arial", -2048);
    SelectObject(dc, f);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The Windows ascent, descent and gap of the Arial-compatible face.
    EXPECT_EQ(tm.tmAscent, 1854);
    EXPECT_EQ(tm.tmDescent, 434);
    EXPECT_EQ(tm.tmHeight, 2288);
    // Internal leading is the part of the cell that exceeds the em, here 240.
    EXPECT_EQ(tm.tmInternalLeading, 2288 - 2048);
    EXPECT_EQ(tm.tmExternalLeading, 67);
    EXPECT_EQ(tm.tmAveCharWidth, 904);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmDigitizedAspectX, 300);
    // TMPF_FIXED_PITCH is named the wrong way round in the Windows API: the bit is set for
    // variable pitch. A proportional TrueType face therefore has both bits.
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_FIXED_PITCH), TMPF_TRUETYPE | TMPF_FIXED_PITCH);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    EXPECT_EQ(tm.tmBreakChar, ' ');
    // A positive height asks for the cell.
    HFONT cell = Font("Arial", 100);
    SelectObject(dc, cell);
    GetTextMetrics(dc, &tm);
    // The em is derived from the requested cell and the metrics are rounded to whole units, so the
    // height may be off by one.
    EXPECT_NEAR(tm.tmHeight, 100, 1);
    HFONT bold = Font("Arial", -50, 0, FW_BOLD);
    SelectObject(dc, bold);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    TEXTMETRICW wide{};
    ASSERT_TRUE(GetTextMetricsW(dc, &wide));
    // The narrow and wide queries must describe the same selected font.
    EXPECT_EQ(wide.tmHeight, tm.tmHeight);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HFONT h : {f, cell, bold})
        DeleteObject(h);
    DeleteDC(dc);
}

TEST_F(GdiText, MetricsDependOnlyOnTheContextsResolution)
{
    // Ten points at 203 and at 300 dots per inch, measured twice each.
    auto measure = [](int dpi, TEXTMETRIC* tm, SIZE* extent) {
        HDC dc = Printer(dpi);
        // Adding 36, half of 72, rounds to the nearest pixel. At 203 dpi 2066 / 72 gives 28, at
        // 300 dpi 3036 / 72 gives 42; without it the second would be 41.
        HFONT f = Font("Arial", -(10 * dpi + 36) / 72);
        SelectObject(dc, f);
        GetTextMetrics(dc, tm);
        GetTextExtentPoint32(dc, "Production 2025", 15, extent);
        // The font and context are made anew in each call, so equal results cannot come from
        // sharing them.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
        DeleteDC(dc);
    };
    // Zeroed because memcmp below looks at the whole structure, including bytes that a call might
    // leave alone.
    TEXTMETRIC a1{}, a2{}, b{};
    SIZE e1{}, e2{}, eb{};
    measure(203, &a1, &e1);
    measure(203, &a2, &e2);
    measure(300, &b, &eb);
    EXPECT_EQ(std::memcmp(&a1, &a2, sizeof a1), 0);
    EXPECT_EQ(e1, e2);
    // The em sizes are whole pixels, so the ratio cannot be exact: 42 / 28 is 1.5, while 300 / 203
    // is about 1.478. The tolerance has to absorb that rounding.
    EXPECT_NEAR(double(b.tmHeight) / a1.tmHeight, 300.0 / 203.0, 0.04);
    EXPECT_NEAR(double(eb.cx) / e1.cx, 300.0 / 203.0, 0.04);
    // A memory context compatible with the printer measures like the printer.
    HDC printer = Printer(203);
    // Compatibility is meant to carry over the printer's resolution; with the screen's resolution
    // the metrics could differ in fields such as tmDigitizedAspectX.
    HDC memory = CreateCompatibleDC(printer);
    HFONT f = Font("Arial", -28);
    SelectObject(printer, f);
    SelectObject(memory, f);
    TEXTMETRIC p{}, m{};
    GetTextMetrics(printer, &p);
    GetTextMetrics(memory, &m);
    EXPECT_EQ(std::memcmp(&p, &m, sizeof p), 0);
    SelectObject(printer, GetStockObject(SYSTEM_FONT));
    SelectObject(memory, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteDC(memory);
    DeleteDC(printer);
}

TEST_F(GdiText, ExtentsAreSumsOfWidthsPlusExtraAndJustification)
{
    HDC dc = Printer(300);
    HFONT f = Font("Arial", -60);
    SelectObject(dc, f);
    const char* text = "Hello World";
    int n = 11;
    INT widths[256];
    // Both ends of the range are included, so the array needs 256 entries. Starting at 0 makes
    // each width's index equal to its character code.
    ASSERT_TRUE(GetCharWidth32(dc, 0, 255, widths));
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += widths[BYTE(text[i])];
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(dc, text, n, &size));
    // Equality with the plain sum means that no kerning takes part in the extent.
    EXPECT_EQ(size.cx, sum);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(size.cy, tm.tmHeight);
    // ABC widths add up to the advance.
    ABC abc[256];
    // A is the space before the glyph, B the width of its ink and C the space after it. A and C
    // may be negative when a glyph reaches out of its advance.
    ASSERT_TRUE(GetCharABCWidths(dc, 0, 255, abc));
    for (int c = 32; c < 256; ++c)
        EXPECT_EQ(abc[c].abcA + int(abc[c].abcB) + abc[c].abcC, widths[c]) << c;
    EXPECT_GE(abc['H'].abcA, 0);
    EXPECT_GT(int(abc['H'].abcB), 0);
    // Character extra widens every character; justification the breaks.
    SetTextCharacterExtra(dc, 3);
    SIZE extra;
    GetTextExtentPoint32(dc, text, n, &extra);
    // The extra is added after the last character too, so 11 characters gain 33 and not 30.
    EXPECT_EQ(extra.cx, sum + 3 * n);
    // Extra and justification stay with the context, so each is reset before the next measurement;
    // otherwise they would add up.
    SetTextCharacterExtra(dc, 0);
    SetTextJustification(dc, 25, 1);
    SIZE justified;
    GetTextExtentPoint32(dc, text, n, &justified);
    // The text has a single space, which takes the whole 25.
    EXPECT_EQ(justified.cx, sum + 25);
    SetTextJustification(dc, 0, 0);
    // Partial extents end at the whole extent; fit counts what fits.
    INT dx[11];
    INT fit = 0;
    // The limit is computed before the call, which then writes the full extent back into size. The
    // offsets are filled for the whole string, not just for the characters that fit, since dx[n -
    // 1] is read next.
    ASSERT_TRUE(GetTextExtentExPoint(dc, text, n, size.cx / 2, &fit, dx, &size));
    EXPECT_EQ(dx[n - 1], size.cx);
    for (int i = 1; i < n; ++i)
        EXPECT_GE(dx[i], dx[i - 1]);
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, n);
    EXPECT_LE(dx[fit - 1], size.cx / 2);
    // Together with the line before, this pins fit exactly: the last counted character ends within
    // the limit and the following one ends beyond it.
    EXPECT_GT(dx[fit], size.cx / 2);
    // Wide text measures like narrow ANSI text, é included.
    SIZE narrow, wide;
    // In the Western Windows code page é is the single byte E9, so both strings have four
    // characters.
    GetTextExtentPoint32(dc, "Caf\xE9", 4, &narrow);
    GetTextExtentPoint32W(dc, u"Caf\u00E9", 4, &wide);
    EXPECT_EQ(narrow, wide);
    INT eNarrow, eWide;
    GetCharWidth32A(dc, 0xE9, 0xE9, &eNarrow);
    GetCharWidth32W(dc, 0xE9, 0xE9, &eWide);
    EXPECT_EQ(eNarrow, eWide);
    // A range whose first code is above its last is refused.
    EXPECT_FALSE(GetCharWidth32(dc, 10, 5, widths));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteDC(dc);
}

TEST_F(GdiText, AWidthScalesTheAverageCharacter)
{
    HDC dc = Printer(300);
    HFONT natural = Font("Arial", -100);
    LOGFONT lf = MakeLogFont("Arial", -100);
    // Asks for an average width of 90 where the natural one at this size is about 44, since 904 /
    // 2048 of 100 is 44.1. The glyphs become roughly twice as wide.
    lf.lfWidth = 90;
    HFONT wide = CreateFontIndirect(&lf);
    TEXTMETRIC a, b;
    SIZE ea, eb;
    SelectObject(dc, natural);
    GetTextMetrics(dc, &a);
    GetTextExtentPoint32(dc, "WIDTH", 5, &ea);
    SelectObject(dc, wide);
    GetTextMetrics(dc, &b);
    GetTextExtentPoint32(dc, "WIDTH", 5, &eb);
    EXPECT_EQ(b.tmAveCharWidth, 90);
    // The stretch acts on the width alone.
    EXPECT_EQ(b.tmHeight, a.tmHeight);
    // The stretch factor is taken from a rounded average width and each advance is rounded as
    // well, so the ratio is compared with a tolerance.
    EXPECT_NEAR(double(eb.cx) / ea.cx, 90.0 / a.tmAveCharWidth, 0.03);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(natural);
    DeleteObject(wide);
    DeleteDC(dc);
}

TEST_F(GdiText, MappingScalesLogicalMeasures)
{
    // Twice as many logical units per pixel: the same font in logical
    // units comes out twice as small in pixels, and measures the same.
    Canvas plain(10, 10), scaled(10, 10);
    SetMapMode(scaled.dc, MM_ANISOTROPIC);
    // Two logical units fall on one pixel, so the em of 80 below is rendered at 40 pixels, the
    // size used on the plain canvas.
    SetWindowExtEx(scaled.dc, 2, 2, nullptr);
    SetViewportExtEx(scaled.dc, 1, 1, nullptr);
    HFONT big = Font("Arial", -80), same = Font("Arial", -40);
    SelectObject(scaled.dc, big);
    SelectObject(plain.dc, same);
    SIZE a, b;
    GetTextExtentPoint32(scaled.dc, "Scale", 5, &a);
    GetTextExtentPoint32(plain.dc, "Scale", 5, &b);
    // One pixel of rounding is worth two logical units here, hence the tolerance of 2.
    EXPECT_NEAR(a.cx, 2 * b.cx, 2);
    EXPECT_NEAR(a.cy, 2 * b.cy, 2);
    SelectObject(scaled.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(plain.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(big);
    DeleteObject(same);
}

// Pairs an angle in tenths of a degree with whether the text then runs vertically, which exchanges
// the width and height of its ink.
struct EscapementCase {
    int escapement;
    bool swapsExtents;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in
// testing::Test a second time, next to the one inherited through GdiText.
class GdiTextEscapement : public GdiText, public ::testing::WithParamInterface<EscapementCase> {};

TEST_P(GdiTextEscapement, TurnsTheTextAboutItsReferencePoint)
{
    const EscapementCase& c = GetParam();
    // The reference point is the centre of the square, which leaves equal room for the text in all
    // four directions.
    const int size = 200, ref = 100;
    // Results leave through pointers because ASSERT_TRUE needs a function that returns void.
    auto draw = [&](uint64_t* checksum, RECT* ink, int* inked) {
        Canvas canvas(size, size, 1);
        HFONT f = Font("Arial", -24, c.escapement);
        SelectObject(canvas.dc, f);
        // Puts the reference point at the start of the base line. That is the pivot, so the later
        // checks can tell from the ink's side which way the text was turned.
        SetTextAlign(canvas.dc, TA_LEFT | TA_BASELINE);
        SetBkMode(canvas.dc, TRANSPARENT);
        ASSERT_TRUE(TextOut(canvas.dc, ref, ref, "LABEL", 5));
        *checksum = canvas.Checksum();
        *ink = canvas.InkBox();
        *inked = canvas.Count(0);
        // Crisp: only black and white on a monochrome bitmap.
        EXPECT_EQ(canvas.Count(0) + canvas.Count(RGB(255, 255, 255)), size * size);
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    };
    uint64_t first, second;
    RECT ink, again;
    int count, count2;
    draw(&first, &ink, &count);
    draw(&second, &again, &count2);
    // Two separate canvases and fonts must give identical pixels, so drawing does not depend on
    // what was drawn earlier.
    EXPECT_EQ(first, second);
    EXPECT_EQ(ink, again);

    // The upright extent of the same text: capitals without descenders lie
    // between the base line and the cap height.
    Canvas upright(size, size, 1);
    HFONT f = Font("Arial", -24);
    SelectObject(upright.dc, f);
    SIZE extent;
    GetTextExtentPoint32(upright.dc, "LABEL", 5, &extent);
    SetTextAlign(upright.dc, TA_LEFT | TA_BASELINE);
    TextOut(upright.dc, ref, ref, "LABEL", 5);
    RECT up = upright.InkBox();
    // Along is measured in the direction of the base line and across at right angles to it; the
    // turned text is compared in these terms.
    int along = up.right - up.left, across = up.bottom - up.top;
    int w = ink.right - ink.left, h = ink.bottom - ink.top;
    // At 900 and 2700 the base line is vertical, so the ink's width is the upright height and its
    // height the upright length.
    if (c.swapsExtents) {
        EXPECT_EQ(w, across);
        EXPECT_EQ(h, along);
    } else {
        EXPECT_EQ(w, along);
        EXPECT_EQ(h, across);
    }
    // The same glyphs: within a few pixels of the upright ink (edges that
    // fall on pixel centres may go either way once turned).
    EXPECT_NEAR(count, upright.Count(0), upright.Count(0) / 50);
    // The ink lies on the side of the reference point the base line runs to.
    switch (c.escapement) {
    // Upright text runs right from the reference point and stands above it. y grows downwards, so
    // above means smaller values.
    case 0:
        EXPECT_GE(ink.left, ref);
        EXPECT_LE(ink.bottom, ref);
        break;
    // A quarter turn counterclockwise makes the text run upwards with the tops of the letters
    // pointing left.
    case 900:
        EXPECT_LE(ink.bottom, ref);
        EXPECT_LE(ink.right, ref);
        break;
    // Upside down, the text runs left and the letters hang below the base line. The extra pixel
    // allows for an edge that falls just beyond the reference column.
    case 1800:
        EXPECT_LE(ink.right, ref + 1);
        EXPECT_GE(ink.top, ref);
        break;
    // The text runs downwards and the tops of the letters point right.
    case 2700:
        EXPECT_GE(ink.top, ref);
        EXPECT_GE(ink.left, ref);
        break;
    }
    SelectObject(upright.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// The last argument names each case by its angle, for example Escapement900, so a failing turn can
// be recognised from the test's name.
INSTANTIATE_TEST_SUITE_P(Gdi, GdiTextEscapement,
                         ::testing::Values(EscapementCase{0, false}, EscapementCase{900, true},
                                           EscapementCase{1800, false}, EscapementCase{2700, true}),
                         [](const auto& info) { return "Escapement" + std::to_string(info.param.escapement); });

TEST_F(GdiText, AlignmentPlacesTheTextAndUpdatesTheCurrentPosition)
{
    Canvas left(300, 80, 1), right(300, 80, 1), centre(300, 80, 1);
    HFONT f = Font("Arial", -30);
    SIZE extent;
    for (Canvas* c : {&left, &right, &centre})
        SelectObject(c->dc, f);
    // The extent is the sum of the advances, including the side bearings, and so is usually a
    // little wider than the ink.
    GetTextExtentPoint32(left.dc, "Align", 5, &extent);
    // Uses the default alignment, left and top; the other two canvases are judged against it.
    TextOut(left.dc, 150, 10, "Align", 5);
    SetTextAlign(right.dc, TA_RIGHT);
    TextOut(right.dc, 150, 10, "Align", 5);
    SetTextAlign(centre.dc, TA_CENTER);
    TextOut(centre.dc, 150, 10, "Align", 5);
    RECT l = left.InkBox(), r = right.InkBox(), c = centre.InkBox();
    EXPECT_GE(l.left, 150);
    EXPECT_LE(r.right, 150);
    // Both sides are the gap between the start of the cell and the first ink. Right alignment
    // starts the cell at 150 - extent.cx, so the same gap must appear there.
    EXPECT_EQ(l.left - 150, r.left - (150 - extent.cx));
    // The ink need not be centred in its cell, so its offset is taken from the left-aligned text.
    // With an extent of 60 and ink from 152 to 206, the ink centre 179 is 1 before the cell centre
    // 180, and centred text should have its ink centre at 149. An odd extent accounts for the
    // tolerance.
    EXPECT_NEAR((c.left + c.right) / 2.0, 150 + (l.left + l.right) / 2.0 - (150 + extent.cx / 2.0), 1.0);
    // Top alignment puts the cell's top at y; bottom its bottom.
    TEXTMETRIC tm;
    GetTextMetrics(left.dc, &tm);
    EXPECT_GE(l.top, 10);
    EXPECT_LE(l.bottom, 10 + tm.tmHeight);
    // The current position moves on by the extent.
    Canvas cp(300, 80, 1);
    SelectObject(cp.dc, f);
    SetTextAlign(cp.dc, TA_UPDATECP);
    MoveToEx(cp.dc, 20, 10, nullptr);
    // With TA_UPDATECP the coordinates passed are ignored and the text starts at the current
    // position, so 0, 0 has no effect.
    TextOut(cp.dc, 0, 0, "Align", 5);
    POINT pos;
    GetCurrentPositionEx(cp.dc, &pos);
    EXPECT_EQ(pos, (POINT{20 + extent.cx, 10}));
    TextOut(cp.dc, 0, 0, "Align", 5);
    GetCurrentPositionEx(cp.dc, &pos);
    // The second text began where the first one ended, so the position has moved by two extents.
    EXPECT_EQ(pos.x, 20 + 2 * extent.cx);
    for (Canvas* k : {&left, &right, &centre, &cp})
        SelectObject(k->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(GdiText, BackgroundOpaqueRectangleAndClipping)
{
    HFONT f = Font("Arial", -20);
    Canvas opaque(200, 40), transparent(200, 40), box(200, 40), clipped(200, 40);
    for (Canvas* c : {&opaque, &transparent, &box, &clipped}) {
        SelectObject(c->dc, f);
        SetBkColor(c->dc, RGB(255, 255, 0));
        SetTextColor(c->dc, RGB(0, 0, 255));
    }
    SIZE extent;
    // The font is the same in all four contexts, so one measurement serves them all.
    GetTextExtentPoint32(opaque.dc, "Back", 4, &extent);
    SetBkMode(opaque.dc, OPAQUE);
    TextOut(opaque.dc, 10, 5, "Back", 4);
    // The opposite corners of the text cell show the background colour and the pixel just right of
    // the cell stays white, so the fill covers exactly the extent.
    EXPECT_EQ(opaque.Pixel(10, 5), RGB(255, 255, 0));
    EXPECT_EQ(opaque.Pixel(10 + extent.cx - 1, 5 + extent.cy - 1), RGB(255, 255, 0));
    EXPECT_EQ(opaque.Pixel(10 + extent.cx, 5), RGB(255, 255, 255));
    SetBkMode(transparent.dc, TRANSPARENT);
    TextOut(transparent.dc, 10, 5, "Back", 4);
    EXPECT_EQ(transparent.Count(RGB(255, 255, 0)), 0);
    // ETO_OPAQUE fills the rectangle whatever the mode; ETO_CLIPPED cuts.
    SetBkMode(box.dc, TRANSPARENT);
    RECT r{0, 0, 150, 30};
    ASSERT_TRUE(ExtTextOut(box.dc, 10, 5, ETO_OPAQUE, &r, "Back", 4, nullptr));
    // The right and bottom edges of a rectangle are exclusive: (149, 29) is its last pixel and x =
    // 150 lies outside.
    EXPECT_EQ(box.Pixel(149, 29), RGB(255, 255, 0));
    EXPECT_EQ(box.Pixel(150, 29), RGB(255, 255, 255));
    SetBkMode(clipped.dc, TRANSPARENT);
    // The right edge runs through the middle of the text, so part of the ink must be cut and part
    // must remain.
    RECT half{0, 0, 10 + extent.cx / 2, 40};
    ExtTextOut(clipped.dc, 10, 5, ETO_CLIPPED, &half, "Back", 4, nullptr);
    EXPECT_LE(clipped.InkBox().right, half.right);
    // Guards against a clip that removes everything, which would satisfy the check above as well.
    EXPECT_GT(clipped.CountNotWhite(), 0);
    for (Canvas* c : {&opaque, &transparent, &box, &clipped})
        SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(GdiText, AdvanceArraysPlaceEachCharacter)
{
    HFONT f = Font("Arial", -20);
    Canvas natural(300, 40, 1), spread(300, 40, 1);
    SelectObject(natural.dc, f);
    SelectObject(spread.dc, f);
    TextOut(natural.dc, 5, 5, "iiii", 4);
    // Each entry is the distance from one character's origin to the next and replaces the natural
    // advance.
    INT dx[] = {40, 40, 40, 40};
    ExtTextOut(spread.dc, 5, 5, 0, nullptr, "iiii", 4, dx);
    RECT a = natural.InkBox(), b = spread.InkBox();
    EXPECT_EQ(b.left, a.left);
    // The same glyph is drawn four times in both cases, so spreading must neither lose nor add
    // ink.
    EXPECT_EQ(natural.Count(0), spread.Count(0));
    INT w;
    GetCharWidth32(natural.dc, 'i', 'i', &w);
    // The last character is moved by three advances; the fourth entry lies behind it and moves
    // nothing. With a natural width of 4 the shift would be 3 * 36 = 108.
    EXPECT_EQ(b.right - a.right, 3 * (40 - w));
    SelectObject(natural.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(spread.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(GdiText, NarrowAndWideOutputAgreeAndUnderlineAddsInk)
{
    LOGFONT lf = MakeLogFont("Arial", -30);
    HFONT plain = CreateFontIndirect(&lf);
    // Everything but the underline flag is shared, so any difference in ink comes from the
    // underline.
    lf.lfUnderline = 1;
    HFONT underlined = CreateFontIndirect(&lf);
    Canvas narrow(200, 50, 1), wide(200, 50, 1), under(200, 50, 1);
    SelectObject(narrow.dc, plain);
    SelectObject(wide.dc, plain);
    SelectObject(under.dc, underlined);
    // The bytes C9 and E9 are É and é in the Western code page. The escape ends before "t" because
    // that is not a hexadecimal digit.
    TextOut(narrow.dc, 5, 5, "\xC9t\xE9", 3);
    TextOutW(wide.dc, 5, 5, u"\u00C9t\u00E9", 3);
    TextOut(under.dc, 5, 5, "\xC9t\xE9", 3);
    EXPECT_EQ(narrow.Checksum(), wide.Checksum());
    EXPECT_GT(under.Count(0), narrow.Count(0));
    TEXTMETRIC tm;
    GetTextMetrics(narrow.dc, &tm);
    // The base line lies tmAscent below the top of the cell at y = 5, and the underline must reach
    // beyond it.
    EXPECT_GT(under.InkBox().bottom, 5 + tm.tmAscent);
    for (Canvas* c : {&narrow, &wide, &under})
        SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(plain);
    DeleteObject(underlined);
}

TEST_F(GdiText, ColourBitmapsGetSmoothTextUnlessNonAntialiasedIsAsked)
{
    LOGFONT lf = MakeLogFont("Arial", -24);
    HFONT smooth = CreateFontIndirect(&lf);
    lf.lfQuality = NONANTIALIASED_QUALITY;
    HFONT crisp = CreateFontIndirect(&lf);
    // Without a depth argument the canvas is a colour bitmap, which can hold the grey steps that a
    // monochrome one cannot.
    Canvas a(120, 40), b(120, 40);
    SelectObject(a.dc, smooth);
    SelectObject(b.dc, crisp);
    TextOut(a.dc, 2, 2, "Smooth", 6);
    TextOut(b.dc, 2, 2, "Smooth", 6);
    // Subtracting the black pixels from all that are not white leaves those of intermediate
    // shades, the sign of smoothing.
    EXPECT_GT(a.CountNotWhite() - a.Count(0), 0);  // grey edges
    EXPECT_EQ(b.CountNotWhite(), b.Count(0));
    SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(smooth);
    DeleteObject(crisp);
}

TEST_F(GdiText, TextInAPathGivesGlyphOutlines)
{
    Canvas c(200, 60, 1);
    HFONT f = Font("Arial", -40);
    SelectObject(c.dc, f);
    BeginPath(c.dc);
    TextOut(c.dc, 10, 5, "OK", 2);
    EndPath(c.dc);
    // Text inside a path bracket must leave the bitmap untouched.
    EXPECT_EQ(c.CountNotWhite(), 0);
    // A size of 0 asks for the number of points, so the two arrays can be allocated before the
    // second call fills them.
    int n = GetPath(c.dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 10);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    GetPath(c.dc, points.data(), types.data(), n);
    int figures = 0, curves = 0;
    // PT_CLOSEFIGURE is a flag added to the type of a figure's last point, so it is masked out
    // before comparing; a closing curve point would otherwise not count as one. Each comparison
    // adds 0 or 1.
    for (BYTE t : types) {
        figures += (t & ~PT_CLOSEFIGURE) == PT_MOVETO;
        curves += (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
    }
    EXPECT_GE(figures, 3);  // the two rings of O and the outline of K
    EXPECT_GT(curves, 0);
    // Filling the path covers the same pixels as drawing the text.
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(c.dc, WINDING);
    // FillPath uses up the path, so the points had to be read before this.
    ASSERT_TRUE(FillPath(c.dc));
    Canvas drawn(200, 60, 1);
    SelectObject(drawn.dc, f);
    TextOut(drawn.dc, 10, 5, "OK", 2);
    // The checksums can be compared because both canvases have the same size and depth.
    EXPECT_EQ(c.Checksum(), drawn.Checksum());
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(drawn.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// Crisp text at quarter turns is drawn from each glyph's cached pixels: it
// covers the same pixels as the filled outline of the same text, for
// repeated glyphs at every place and every turn.
TEST_F(GdiText, CachedGlyphPixelsMatchTheFilledOutlineAtEveryQuarterTurn)
{
    for (int escapement : {0, 900, 1800, 2700}) {
        // Each turn has its own font, since the angle is part of the font and not of the context.
        HFONT f = Font("Arial", -23, escapement);
        const auto draw = [&](Canvas& c, bool path) {
            DrawOrFill(c.dc, f, path, [&] {
                // "g" and "a" come back within this text and again in the next one at another
                // position, so pixels stored for a glyph have to serve several places.
                TextOut(c.dc, 100, 100, "gaga@Wiz", 8);
                TextOut(c.dc, 37, 151, "gaga", 4);
            });
        };
        Canvas drawn(240, 240, 1), filled(240, 240, 1);
        // Goes onto the same canvas as the next pass, and the two together must leave the picture
        // that one fill gives.
        draw(drawn, false);
        draw(drawn, false); // the second time from the cache
        draw(filled, true);
        // Two blank canvases would have equal checksums, so this makes sure something was drawn.
        EXPECT_GT(drawn.CountNotWhite(), 100) << escapement;
        EXPECT_EQ(drawn.Checksum(), filled.Checksum()) << escapement;
        DeleteObject(f);
    }
}

// A glyph inside the visible part is filled where it lies, one that crosses
// an edge of the picture or of the clip is cut: both give the pixels of
// the filled outline, under one clip rectangle or several.
TEST_F(GdiText, CachedGlyphPixelsAreCutByThePictureAndTheClip)
{
    struct Case {
        const char* name;
        int x, y;
        std::vector<RECT> clip;   // none: the whole picture
    };
    // The canvas is 240 by 240. Starting at (-9, -7) cuts the first glyphs at the left and the
    // top, and at (150, 215) the text runs out at the right and the bottom. The two rectangles
    // leave a gap from x = 70 to 90 that must stay white.
    const std::vector<Case> cases = {
        {"inside", 40, 60, {}},
        {"across the left and top edges", -9, -7, {}},
        {"across the right and bottom edges", 150, 215, {}},
        {"one clip rectangle across the glyphs", 40, 60, {{50, 0, 120, 240}}},
        {"two clip rectangles", 40, 60, {{0, 0, 70, 75}, {90, 70, 240, 240}}},
    };
    HFONT f = Font("Arial", -31);
    for (const Case& c : cases) {
        const auto draw = [&](Canvas& canvas, bool path) {
            // With no rectangles listed, no clip is selected and the edges of the bitmap are the
            // sole limit.
            if (!c.clip.empty()) {
                HRGN region = CreateRectRgnIndirect(&c.clip[0]);
                for (size_t i = 1; i < c.clip.size(); ++i) {
                    HRGN more = CreateRectRgnIndirect(&c.clip[i]);
                    // The region is source and destination at once, so it grows by one rectangle
                    // per round.
                    CombineRgn(region, region, more, RGN_OR);
                    DeleteObject(more);
                }
                SelectClipRgn(canvas.dc, region);
                // The context works with its own copy of the clip, so the region can go before
                // anything is drawn.
                DeleteObject(region);
            }
            DrawOrFill(canvas.dc, f, path, [&] { TextOut(canvas.dc, c.x, c.y, "Wag@9", 5); });
        };
        Canvas drawn(240, 240, 1), filled(240, 240, 1);
        draw(drawn, false);
        // The path is filled under the same clip as the text, so both pictures are cut in the same
        // places.
        draw(filled, true);
        EXPECT_GT(drawn.CountNotWhite(), 50) << c.name;
        EXPECT_EQ(drawn.Checksum(), filled.Checksum()) << c.name;
    }
    DeleteObject(f);
}

// A text in a font far larger than the picture (a damaged label's size)
// costs the part the picture shows: glyphs past the size whose pixels are
// cached are filled within the clip, not rasterised whole (a damaged
// paragraph's glyphs took seconds and hundreds of megabytes), and give the
// pixels of the filled outline.
TEST_F(GdiText, AHugeFontCostsOnlyThePartThePictureShows)
{
    // The em is 20 times the side of the picture drawn on below.
    HFONT f = Font("Arial", -6000, 0);
    const auto draw = [&](Canvas& c, bool path) {
        // With the origin at (-200, -1200) the 300 by 300 canvas shows x 200 to 500 and y 1200 to
        // 1500 of the text, a small piece of its first letter.
        DrawOrFill(c.dc, f, path, [&] { TextOut(c.dc, -200, -1200, "WMB@Q&", 6); });
    };
    Canvas drawn(300, 300, 1), filled(300, 300, 1);
    const auto start = std::chrono::steady_clock::now();
    draw(drawn, false);
    // Stopped before the path is filled, so the limit applies to the direct drawing alone.
    const auto took = std::chrono::steady_clock::now() - start;
    draw(filled, true);
    EXPECT_GT(drawn.CountNotWhite(), 0);
    EXPECT_EQ(drawn.Checksum(), filled.Checksum());
    // A generous bound: it leaves room for slow machines and still catches work that grows with
    // the glyph's full size.
    EXPECT_LT(took, std::chrono::seconds(2));
    DeleteObject(f);
}

TEST_F(GdiText, EnumerationListsLiberationAndTheWindowsNamesOfItsFaces)
{
    HDC dc = Printer(203);
    // The callback is a plain function pointer and cannot capture, so its findings travel through
    // the LPARAM as the address of this record.
    struct Found {
        std::set<std::string> faces;
        std::set<std::string> scripts;
        int calls = 0;
    } found;
    LOGFONT all{};
    // DEFAULT_CHARSET asks for all character sets, so one face can be reported several times, once
    // per script.
    all.lfCharSet = DEFAULT_CHARSET;
    int result = EnumFontFamiliesEx(
        dc, &all,
        [](const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM data) {
            auto* f = reinterpret_cast<Found*>(data);
            // ENUMLOGFONTEXA begins with the LOGFONT the callback receives, which makes the cast
            // to the larger record possible; the script name is stored there.
            auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
            f->faces.insert(lf->lfFaceName);
            if (std::string(lf->lfFaceName) == "Liberation Sans")
                f->scripts.insert(elf->elfScript);
            EXPECT_EQ(type, TRUETYPE_FONTTYPE);
            EXPECT_GT(tm->tmHeight, 0);
            ++f->calls;
            return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    // The enumeration returns the callback's last result, so 1 shows that it was not stopped.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(found.faces.count("Liberation Sans"));
    EXPECT_TRUE(found.faces.count("Arial"));
    EXPECT_TRUE(found.scripts.count("Western"));
    EXPECT_TRUE(found.scripts.count("Cyrillic"));
    // Stopping early: the callback's 0 ends the enumeration.
    int calls = 0;
    EXPECT_EQ(EnumFonts(dc, nullptr,
                        [](const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data) {
                            ++*reinterpret_cast<int*>(data);
                            // Returning 0 ends the enumeration, and the same 0 becomes the result
                            // of EnumFonts.
                            return 0;
                        },
                        reinterpret_cast<LPARAM>(&calls)),
              0);
    EXPECT_EQ(calls, 1);
    DeleteDC(dc);
}

TEST_F(GdiText, PrinterResidentFontsAreListedAndMeasuredWithAnOutlineFace)
{
    // A printer device that reports one built-in font. It takes its device information from a
    // temporary device and overrides just the font list.
    class Resident : public TMemoryPrinterDevice {
    public:
        Resident() : TMemoryPrinterDevice(Make(203, 203, 2, 2, 1)->GetDeviceInfo()) {}
        std::vector<TGdiDeviceFont> GetDeviceFonts() const override
        {
            TGdiDeviceFont f;
            f.Face = "Kavex 4";
            // Not scalable, which is why the enumeration must report it as a raster font below.
            f.Scalable = false;
            f.Height = 40;
            f.AveWidth = 20;
            return {f};
        }
    };
    HDC dc = CreatePrinterDC(std::make_shared<Resident>());
    struct Seen {
        DWORD type = 0;
        int height = 0;
        bool first = true;
    } seen;
    EnumFonts(dc, nullptr,
              [](const LOGFONT* lf, const TEXTMETRIC* tm, DWORD type, LPARAM data) {
                  auto* s = reinterpret_cast<Seen*>(data);
                  // Checks the first entry alone, which requires the printer's own font to be
                  // listed before the others; later calls just let the enumeration go on.
                  if (s->first) {
                      EXPECT_STREQ(lf->lfFaceName, "Kavex 4");
                      s->type = type;
                      s->height = tm->tmHeight;
                      s->first = false;
                  }
                  return 1;
              },
              reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.type, DEVICE_FONTTYPE | RASTER_FONTTYPE);
    EXPECT_EQ(seen.height, 40);
    HFONT f = Font("Kavex 4", -40);
    SelectObject(dc, f);
    char face[LF_FACESIZE];
    GetTextFace(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, "Kavex 4");
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The metrics have to describe the printer's font, not the outline face used to measure it, so
    // the device bit is set and the TrueType bit is not.
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    // Fixed pitch, as the printer font is.
    INT i, w;
    GetCharWidth32(dc, 'i', 'i', &i);
    GetCharWidth32(dc, 'W', 'W', &w);
    // In a proportional face these two letters differ widely, so equal widths show that the fixed
    // pitch is kept.
    EXPECT_EQ(i, w);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    // The printer's face is matched whole, in any case.
    for (auto [name, resident] : {std::pair{"KAVEX 4", true}, {"kavex 4", true}, {"Kavex 44", false}, {"Kavex", false}}) {
        HFONT other = Font(name, -40);
        SelectObject(dc, other);
        ASSERT_TRUE(GetTextMetrics(dc, &tm)) << name;
        // The device bit tells whether the printer's font was matched. "Kavex 44" and "Kavex" show
        // that neither a longer name nor a mere beginning is enough.
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_DEVICE) != 0, resident) << name;
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(other);
    }
    DeleteDC(dc);
}

TEST_F(GdiText, ItalicSlantsAndBoldThickens)
{
    Canvas upright(100, 60, 1), italic(100, 60, 1), bold(100, 60, 1);
    LOGFONT lf = MakeLogFont("Arial", -40);
    HFONT plain = CreateFontIndirect(&lf);
    lf.lfItalic = 1;
    HFONT slanted = CreateFontIndirect(&lf);
    // The same record is reused, so the italic flag is cleared to make the third font bold and
    // upright.
    lf.lfItalic = 0;
    lf.lfWeight = FW_BOLD;
    HFONT heavy = CreateFontIndirect(&lf);
    SelectObject(upright.dc, plain);
    SelectObject(italic.dc, slanted);
    SelectObject(bold.dc, heavy);
    for (Canvas* c : {&upright, &italic, &bold})
        TextOut(c->dc, 20, 5, "I", 1);
    // The stem of an upright I is as wide at the top as at the bottom; an
    // italic one leans to the right.
    RECT u = upright.InkBox(), it = italic.InkBox();
    // Slanting moves the top of the stem sideways, which widens the ink box.
    EXPECT_GT(it.right - it.left, u.right - u.left);
    // Finds the leftmost black pixel in a row, or -1 if the row has none.
    auto firstInk = [](const Canvas& c, int y) {
        for (int x = 0; x < c.Width(); ++x)
            if (c.Pixel(x, y) == 0)
                return x;
        return -1;
    };
    // The bottom of an ink box is exclusive, so bottom - 1 is the last row with ink. For an italic
    // stem the top row must start further right than that row.
    EXPECT_GT(firstInk(italic, it.top), firstInk(italic, it.bottom - 1));
    EXPECT_EQ(firstInk(upright, u.top), firstInk(upright, u.bottom - 1));
    EXPECT_GT(bold.Count(0), upright.Count(0));
    for (Canvas* c : {&upright, &italic, &bold})
        SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    for (HFONT h : {plain, slanted, heavy})
        DeleteObject(h);
}

TEST_F(GdiText, TextRecordedInAPicturePlaysBack)
{
    HDC picture = CreatePictureDC(nullptr, 200, 50);
    HFONT f = Font("Arial", -30);
    SelectObject(picture, f);
    SetBkMode(picture, TRANSPARENT);
    TextOut(picture, 10, 10, "Pic", 3);
    // Has to happen before ClosePictureDC, which ends the context; afterwards the font could no
    // longer be released from it.
    SelectObject(picture, GetStockObject(SYSTEM_FONT));
    std::shared_ptr<QPicture> recorded = ClosePictureDC(picture);
    ASSERT_TRUE(recorded);
    Canvas direct(200, 50, 1), played(200, 50, 1);
    SelectObject(direct.dc, f);
    TextOut(direct.dc, 10, 10, "Pic", 3);
    RECT all{0, 0, 200, 50};
    // The target rectangle has the size of the recording, so the picture is replayed without
    // scaling and the positions can be compared directly.
    ASSERT_TRUE(PlayPicture(played.dc, *recorded, 200, 50, &all));
    RECT a = direct.InkBox(), b = played.InkBox();
    // Compares the edges of the ink to within a pixel and not the checksums, so small differences
    // in how the replayed glyphs are rasterised are accepted.
    EXPECT_NEAR(a.left, b.left, 1);
    EXPECT_NEAR(a.right, b.right, 1);
    EXPECT_NEAR(a.top, b.top, 1);
    EXPECT_NEAR(a.bottom, b.bottom, 1);
    SelectObject(direct.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

} // namespace

}  // namespace text_test
