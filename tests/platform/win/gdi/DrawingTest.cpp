// Lines, shapes, pens, brushes, binary raster operations, pixels, gradients
// and polygons, checked pixel by pixel on 1-bit and 24-bit bitmaps.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace drawing_test {

using gditest::Canvas;
using gditest::Rows;

namespace {

// ---------------------------------------------------------------- lines
struct LineCase {
    // Serves twice: as the label in failure messages and, with spaces turned into underscores, as
    // the name of the generated test.
    const char* name;
    int x0, y0, x1, y1;
    // The whole expected bitmap as text, one character per pixel and a newline after each row,
    // with '#' for ink and '.' for white.
    std::string expected;
};

class LineEnds : public ::testing::TestWithParam<LineCase> {};

// Draws one line per fresh canvas and compares the full picture, so a stray pixel fails as surely
// as a missing one. The same picture must come out at both colour depths.
TEST_P(LineEnds, LeaveOutTheirEndPoint)
{
    const LineCase& c = GetParam();
    for (int bits : {1, 24}) {
        Canvas canvas(8, 5, bits);
        MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
        ASSERT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
        EXPECT_EQ(canvas.Text(), c.expected) << c.name << " at " << bits << " bits";
        // The current position moves to the end point even though that pixel is not drawn. A
        // following LineTo therefore starts on it, and chained segments leave no gap and draw no
        // joint twice, which matters for XOR drawing.
        POINT cp;
        GetCurrentPositionEx(canvas.dc, &cp);
        EXPECT_EQ(cp, (POINT{c.x1, c.y1}));
    }
}

// Rounding can be read from "shallow": y grows by 2 over 8 columns, so x = 2 gives 0.5 and goes to
// row 1, and x = 6 gives 1.5 and goes to row 2. In "limits antidiagonal" x + y is INT32_MIN + 4 +
// INT32_MAX = 3, hence the pixels (3, 0) to (0, 3). In "limits shallow" column 0 is 2^31 steps
// along a line of 2^32 - 1, just over half, so the line is already in row 2.
INSTANTIATE_TEST_SUITE_P(
    Gdi, LineEnds,
    ::testing::Values(
        LineCase{"horizontal", 1, 1, 6, 1, Rows({"........", ".#####..", "........", "........", "........"})},
        LineCase{"leftwards", 6, 1, 1, 1, Rows({"........", "..#####.", "........", "........", "........"})},
        LineCase{"vertical", 2, 0, 2, 4, Rows({"..#.....", "..#.....", "..#.....", "..#.....", "........"})},
        LineCase{"diagonal", 0, 0, 4, 4, Rows({"#.......", ".#......", "..#.....", "...#....", "........"})},
        LineCase{"diagonal up", 0, 4, 4, 0, Rows({"........", "...#....", "..#.....", ".#......", "#......."})},
        LineCase{"zero length", 3, 3, 3, 3, Rows({"........", "........", "........", "........", "........"})},
        LineCase{"shallow", 0, 0, 8, 2, Rows({"##......", "..####..", "......##", "........", "........"})},
        LineCase{"off the bitmap", -20, 2, 20, 2, Rows({"........", "........", "########", "........", "........"})},
        // Ends at the integer limits: the steps inside the bitmap are where
        // the whole line passes, however far away its ends are.
        LineCase{"limits diagonal", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX,
                 Rows({"#.......", ".#......", "..#.....", "...#....", "....#..."})},
        LineCase{"limits antidiagonal", INT32_MIN + 4, INT32_MAX, INT32_MAX, INT32_MIN + 4,
                 Rows({"...#....", "..#.....", ".#......", "#.......", "........"})},
        // Half way along, just past the middle: one row (column) further.
        LineCase{"limits shallow", INT32_MIN, 1, INT32_MAX, 2,
                 Rows({"........", "........", "########", "........", "........"})},
        LineCase{"limits steep", 3, INT32_MIN, 4, INT32_MAX,
                 Rows({"....#...", "....#...", "....#...", "....#...", "....#..."})}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names and needs
        // them to be unique, so "off the bitmap" becomes "off_the_bitmap". Other punctuation in a
        // new case name would have to be replaced here too.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(GdiDrawing, LineDrawnBothWaysCoversTheSamePixelsApartFromTheEnds)
{
    // Rounding does not depend on the direction, so XOR feedback drawn back
    // and forth along a line cancels out.
    const std::vector<std::array<int, 4>> lines = {{0, 0, 13, 5}, {2, 9, 11, 0}, {0, 3, 7, 8}, {1, 1, 12, 7}};
    for (const auto& l : lines) {
        Canvas a(16, 12), b(16, 12);
        MoveToEx(a.dc, l[0], l[1], nullptr);
        LineTo(a.dc, l[2], l[3]);
        // LineTo leaves out its end, so the first canvas lacks (13, 5) and the second lacks (0, 0)
        // for the first line. Painting the missing end by hand on both sides leaves rounding as
        // the sole possible difference.
        SetPixel(a.dc, l[2], l[3], 0);
        MoveToEx(b.dc, l[2], l[3], nullptr);
        LineTo(b.dc, l[0], l[1]);
        SetPixel(b.dc, l[0], l[1], 0);
        EXPECT_EQ(a.Text(), b.Text());
    }
}

// The same four points go through both calls. Polyline draws three sides and stops short of (1,
// 4), while Polygon adds the side from (1, 4) back to (1, 1), which also supplies that missing
// corner.
TEST(GdiDrawing, PolylineDrawsEveryVertexButTheLastAndPolygonClosesTheFigure)
{
    POINT pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    Canvas open(7, 6, 1);
    ASSERT_TRUE(Polyline(open.dc, pts, 4));
    EXPECT_EQ(open.Text(), Rows({".......", ".#####.", ".....#.", ".....#.", "..####.", "......."}));
    Canvas closed(7, 6, 1);
    SelectObject(closed.dc, GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Polygon(closed.dc, pts, 4));
    EXPECT_EQ(closed.Text(), Rows({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
    // A single point makes no segment and a null array has no points, so both calls must report
    // failure.
    EXPECT_FALSE(Polyline(open.dc, pts, 1));
    EXPECT_FALSE(Polygon(open.dc, nullptr, 4));
}

// ---------------------------------------------------------------- shapes
struct ShapeCase {
    const char* name;
    int kind;  // 0 rectangle, 1 ellipse, 2 rounded rectangle
    // The box as passed to GDI: left and top belong to the shape, right and bottom lie one past
    // it. Cases may give the corners in swapped order.
    int l, t, r, b;
    // Selects NULL_PEN, which leaves the black fill alone and shows how far the interior reaches
    // without its outline.
    bool nullPen;
    std::string expected;
};

class ShapeEdges : public ::testing::TestWithParam<ShapeCase> {};

// Pen and brush are both black, so outline and fill merge into one silhouette. For the box (1,
// 1)-(5, 4) that is columns 1 to 4 and rows 1 to 3. Without a pen the rectangle loses one more
// column and row, leaving columns 1 to 3 and rows 1 and 2.
TEST_P(ShapeEdges, FollowTheBoxRules)
{
    const ShapeCase& c = GetParam();
    Canvas canvas(8, 6, 1);
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    if (c.nullPen)
        SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    // The 4 x 4 corner ellipse is larger than the 2 x 2 box of the rounded case, yet that box must
    // still come out completely filled.
    BOOL ok = c.kind == 0   ? Rectangle(canvas.dc, c.l, c.t, c.r, c.b)
              : c.kind == 1 ? Ellipse(canvas.dc, c.l, c.t, c.r, c.b)
                            : RoundRect(canvas.dc, c.l, c.t, c.r, c.b, 4, 4);
    // An empty box counts as success: the cases with no width expect a true result together with a
    // blank picture.
    ASSERT_TRUE(ok);
    EXPECT_EQ(canvas.Text(), c.expected) << c.name;
}

// The expected picture for cases that must leave the bitmap untouched, either because the box has
// no width or because a 1 x 1 rectangle without a pen has no interior.
const std::string kEmpty = Rows({"........", "........", "........", "........", "........", "........"});

// The inverted cases repeat the pictures of "rect" and "ellipse_6x5" with their corners exchanged,
// so the order of the corners must make no difference.
INSTANTIATE_TEST_SUITE_P(
    Gdi, ShapeEdges,
    ::testing::Values(
        ShapeCase{"rect", 0, 1, 1, 5, 4, false, Rows({"........", ".####...", ".####...", ".####...", "........", "........"})},
        ShapeCase{"rect_inverted", 0, 5, 4, 1, 1, false,
                  Rows({"........", ".####...", ".####...", ".####...", "........", "........"})},
        ShapeCase{"rect_null_pen", 0, 1, 1, 5, 4, true,
                  Rows({"........", ".###....", ".###....", "........", "........", "........"})},
        ShapeCase{"rect_1x1", 0, 2, 2, 3, 3, false, Rows({"........", "........", "..#.....", "........", "........", "........"})},
        ShapeCase{"rect_1x1_null_pen", 0, 2, 2, 3, 3, true, kEmpty},
        ShapeCase{"rect_2x2", 0, 2, 2, 4, 4, false, Rows({"........", "........", "..##....", "..##....", "........", "........"})},
        ShapeCase{"rect_empty", 0, 2, 2, 2, 5, false, kEmpty},
        ShapeCase{"ellipse_1x1", 1, 3, 3, 4, 4, false, Rows({"........", "........", "........", "...#....", "........", "........"})},
        ShapeCase{"ellipse_2x2", 1, 3, 2, 5, 4, false, Rows({"........", "........", "...##...", "...##...", "........", "........"})},
        ShapeCase{"ellipse_empty", 1, 3, 2, 3, 4, false, kEmpty},
        ShapeCase{"ellipse_6x5", 1, 1, 0, 7, 5, false, Rows({"..####..", ".######.", ".######.", ".######.", "..####..", "........"})},
        ShapeCase{"ellipse_inverted", 1, 7, 5, 1, 0, false, Rows({"..####..", ".######.", ".######.", ".######.", "..####..", "........"})},
        ShapeCase{"roundrect_2x2", 2, 3, 2, 5, 4, false, Rows({"........", "........", "...##...", "...##...", "........", "........"})}),
    [](const auto& info) { return std::string(info.param.name); });

// The width step of 3 gives odd and even widths alike (1, 4, 7 and so on), which matters because
// an even width puts the centre between two pixels. The null brush leaves the outline alone, so
// the comparison sees its exact steps.
TEST(GdiDrawing, EllipsesAreSymmetricAndTouchEveryEdgeOfTheirBox)
{
    for (int w = 1; w <= 17; w += 3) {
        for (int h = 1; h <= 13; h += 2) {
            Canvas c(24, 20, 1);
            SelectObject(c.dc, GetStockObject(NULL_BRUSH));
            Ellipse(c.dc, 2, 3, 2 + w, 3 + h);
            // InkBox has an exclusive right and bottom like the box given to Ellipse, so equality
            // means that the outline has a pixel on each of the four edges and none outside.
            EXPECT_EQ(c.InkBox(), (RECT{2, 3, 2 + w, 3 + h})) << w << "x" << h;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x) {
                    // Mirrors the pixel through the centre in both directions at once. The last
                    // column is 2 + w - 1, so for w = 4 this is mx = 7 - x, which swaps columns 2
                    // and 5 and columns 3 and 4.
                    int mx = 2 + (2 + w - 1) - x, my = 3 + (3 + h - 1) - y;
                    // The ellipse is not centred on the canvas, so pixels far from it have mirror
                    // images off the bitmap. With w = 4, x = 23 gives mx = -16, and such pixels
                    // are skipped.
                    if (mx >= 0 && mx < 24 && my >= 0 && my < 20) {
                        ASSERT_EQ(c.Pixel(x, y), c.Pixel(mx, my)) << w << "x" << h << " at " << x << "," << y;
                    }
                }
        }
    }
}

// The two extremes of the corner size. A corner of 0 leaves square corners, and a corner of 40 is
// larger than the 15 x 11 box, so it is cut down to the box and the four corner arcs join into the
// ellipse.
TEST(GdiDrawing, RoundRectBetweenRectangleAndEllipse)
{
    Canvas rect(20, 16), round0(20, 16), ellipse(20, 16), roundAll(20, 16);
    Rectangle(rect.dc, 2, 2, 17, 13);
    RoundRect(round0.dc, 2, 2, 17, 13, 0, 0);
    Ellipse(ellipse.dc, 2, 2, 17, 13);
    RoundRect(roundAll.dc, 2, 2, 17, 13, 40, 40);
    EXPECT_EQ(rect.Text(), round0.Text());
    EXPECT_EQ(ellipse.Text(), roundAll.Text());
}

TEST(GdiDrawing, WidePensAreCentredAndInsideFramePensStayInside)
{
    Canvas centred(20, 20, 1), inside(20, 20, 1);
    HPEN wide = CreatePen(PS_SOLID, 3, 0);
    HPEN frame = CreatePen(PS_INSIDEFRAME, 3, 0);
    SelectObject(centred.dc, wide);
    SelectObject(centred.dc, GetStockObject(NULL_BRUSH));
    Rectangle(centred.dc, 5, 5, 15, 15);
    SelectObject(inside.dc, frame);
    SelectObject(inside.dc, GetStockObject(NULL_BRUSH));
    Rectangle(inside.dc, 5, 5, 15, 15);
    // The outline runs through columns 5 to 14. A centred pen 3 wide adds one pixel on either
    // side, giving 4 to 15, or 16 as the exclusive edge. The inside-frame pen keeps its full width
    // within the box instead.
    EXPECT_EQ(centred.InkBox(), (RECT{4, 4, 16, 16}));
    EXPECT_EQ(inside.InkBox(), (RECT{5, 5, 15, 15}));
    // The frame band is three pixels thick; the middle stays empty.
    EXPECT_EQ(inside.Pixel(7, 10), 0u);
    EXPECT_EQ(inside.Pixel(8, 10), RGB(255, 255, 255));
    // The 10 x 10 box less its hole: a band of 3 on both sides leaves columns and rows 8 to 11,
    // which is 4 x 4.
    EXPECT_EQ(inside.CountNotWhite(), 100 - 16);
    Canvas ellipse(20, 20, 1);
    SelectObject(ellipse.dc, frame);
    Ellipse(ellipse.dc, 3, 4, 17, 16);
    EXPECT_EQ(ellipse.InkBox(), (RECT{3, 4, 17, 16}));
    // A pen must not be deleted while a device context still has it selected, so the stock pen
    // goes back first. The frame pen is in use on two canvases and has to leave both.
    for (HDC dc : {centred.dc, inside.dc, ellipse.dc})
        SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    DeleteObject(frame);
}

TEST(GdiDrawing, GeometricPensEndAsTheirCapsSay)
{
    // A 5-pixel line from x = 10 to x = 30: flat ends stop at the points,
    // square ends reach half the width beyond them.
    LOGBRUSH black{BS_SOLID, 0, 0};
    HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, &black, 0, nullptr);
    // The mitre join has no effect on the single straight line; it is there for the corner drawn
    // with this pen further down.
    HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 5, &black, 0, nullptr);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(square, nullptr);
    Canvas a(40, 20, 1), b(40, 20, 1);
    SelectObject(a.dc, flat);
    SelectObject(b.dc, square);
    for (Canvas* c : {&a, &b}) {
        MoveToEx(c->dc, 10, 10, nullptr);
        LineTo(c->dc, 30, 10);
    }
    // Half the width is 2.5, so a line along y = 10 covers 7.5 to 12.5, which is rows 8 to 12.
    // Square caps reach from 7.5 to 32.5 in the same way, giving columns 8 to 32.
    EXPECT_EQ(a.InkBox(), (RECT{10, 8, 30, 13}));
    EXPECT_EQ(b.InkBox(), (RECT{8, 8, 33, 13}));
    // Mitred corners of a wide square frame are square.
    Canvas frame(40, 40, 1);
    SelectObject(frame.dc, square);
    POINT corner[] = {{10, 30}, {10, 10}, {30, 10}};
    Polyline(frame.dc, corner, 3);
    // The outermost corner pixel tells the joins apart. It lies about 2.83 from the vertex (10,
    // 10), beyond the 2.5 radius of a round join, and a bevel would cut it off as well.
    EXPECT_EQ(frame.Pixel(8, 8), 0u);
    for (Canvas* c : {&a, &b, &frame})
        SelectObject(c->dc, GetStockObject(BLACK_PEN));
    DeleteObject(flat);
    DeleteObject(square);
}

struct StyleCase {
    int style;
    const char* expected;  // 24 pixels of a line from x = 0
};

class PenStyles : public ::testing::TestWithParam<StyleCase> {};

// The canvas is a single row as long as the pattern string, so its text is that string and one
// newline. The line ends at x = 24, one past the last column, so that column 23 is drawn too.
TEST_P(PenStyles, RepeatTheirPattern)
{
    const StyleCase& c = GetParam();
    Canvas canvas(24, 1, 1);
    HPEN pen = CreatePen(c.style, 1, 0);
    SelectObject(canvas.dc, pen);
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 24, 0);
    EXPECT_EQ(canvas.Text(), std::string(c.expected) + "\n");
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

// The patterns are built from units of 3 pixels. The dash is 18 on and 6 off, dash-dot is 9, 6, 3,
// 6 and dash-dot-dot is 9, 3, 3, 3, 3, 3. These three add up to 24, so the canvas shows exactly
// one period of them and four periods of the dot.
INSTANTIATE_TEST_SUITE_P(Gdi, PenStyles,
                         ::testing::Values(StyleCase{PS_SOLID, "########################"},
                                           StyleCase{PS_DOT, "###...###...###...###..."},
                                           StyleCase{PS_DASH, "##################......"},
                                           StyleCase{PS_DASHDOT, "#########......###......"},
                                           StyleCase{PS_DASHDOTDOT, "#########...###...###..."},
                                           StyleCase{PS_NULL, "........................"}));

TEST(GdiDrawing, StyledLineGapsTakeTheBackgroundWhenOpaque)
{
    Canvas canvas(12, 2);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(canvas.dc, pen);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    SetBkMode(canvas.dc, OPAQUE);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 12, 0);
    // The same pen draws row 1 with only the background mode changed. Column 3 is the first gap
    // pixel of the 3 on, 3 off pattern, so it shows the difference: blue above, untouched white
    // below.
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, 0, 1, nullptr);
    LineTo(canvas.dc, 12, 1);
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(3, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixel(3, 1), RGB(255, 255, 255));
    // A dotted frame of a rectangle continues the pattern around the corners.
    Canvas frame(8, 8, 1);
    SelectObject(frame.dc, GetStockObject(NULL_BRUSH));
    HPEN dot = CreatePen(PS_DOT, 1, 0);
    SelectObject(frame.dc, dot);
    SetBkMode(frame.dc, TRANSPARENT);
    Rectangle(frame.dc, 0, 0, 8, 8);
    // 28 steps around the frame: 3 on, 3 off, without restarting at corners.
    EXPECT_EQ(frame.Text().substr(0, 8), "###...##");
    // 28 steps are four full periods of 6 with 3 dots on in each, which makes 12, and 4 steps
    // more, of which 3 are on. A pattern restarted at the corners would give another count.
    EXPECT_EQ(frame.Count(0), 15);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    SelectObject(frame.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(dot);
}

// ---------------------------------------------------------------- binary raster operations
TEST(GdiDrawing, EveryBinaryRasterOperationCombinesPenAndDestinationBitwise)
{
    // In the red and green bytes all four pairs of pen bit and destination bit occur, so a wrong
    // entry in an operation's truth table changes the result.
    const COLORREF pen = RGB(0x12, 0xF0, 0x5A), dest = RGB(0x0F, 0x3C, 0xA5);
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        uint32_t p = pen, d = dest, expected = 0;
        // The operation codes run from 1 to 16, and the code less one is a truth table: bit 0 for
        // both inputs 0, bit 1 for destination alone, bit 2 for pen alone, bit 3 for both.
        // R2_COPYPEN is 13, so its table is 12, that is bits 2 and 3, which together give the pen.
        // R2_XORPEN is 7, so its table is 6: exactly one of the two set.
        int table = rop - 1;
        if (table & 1)
            expected |= ~p & ~d;
        if (table & 2)
            expected |= ~p & d;
        if (table & 4)
            expected |= p & ~d;
        if (table & 8)
            expected |= p & d;
        // The complements also set the top byte, which is zero in an RGB colour, so it is cleared
        // before the comparison.
        expected &= 0xFFFFFF;
        Canvas canvas(4, 1);
        HBRUSH back = CreateSolidBrush(dest);
        RECT all{0, 0, 4, 1};
        FillRect(canvas.dc, &all, back);
        HPEN hp = CreatePen(PS_SOLID, 1, pen);
        SelectObject(canvas.dc, hp);
        // SetROP2 returns the previous mode, so this also checks that a new context starts with
        // R2_COPYPEN.
        EXPECT_EQ(SetROP2(canvas.dc, rop), R2_COPYPEN);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        // Covers pixels 0 and 1. Pixel 3 stays outside the line and shows that the operation does
        // not spill over.
        LineTo(canvas.dc, 2, 0);
        EXPECT_EQ(canvas.Pixel(1, 0), expected) << "ROP2 " << rop;
        EXPECT_EQ(canvas.Pixel(3, 0), dest) << "ROP2 " << rop;
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(hp);
        DeleteObject(back);

        // On a 1-bit bitmap with a black pen over black and white.
        Canvas mono(2, 1, 1);
        SetPixel(mono.dc, 0, 0, 0);
        SetROP2(mono.dc, rop);
        MoveToEx(mono.dc, 0, 0, nullptr);
        LineTo(mono.dc, 2, 0);
        // A black pen has all bits 0, so just the two table entries for pen 0 count: bit 0 where
        // the destination is black and bit 1 where it is white.
        COLORREF onBlack = (table & 1) ? 0xFFFFFF : 0, onWhite = (table & 2) ? 0xFFFFFF : 0;
        EXPECT_EQ(mono.Pixel(0, 0), onBlack) << "ROP2 " << rop;
        EXPECT_EQ(mono.Pixel(1, 0), onWhite) << "ROP2 " << rop;
    }
}

TEST(GdiDrawing, NotTwiceRestoresAndFillsUseTheRasterOperation)
{
    Canvas canvas(10, 10, 1);
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(canvas.dc, 1, 1, 9, 9);
    std::string before = canvas.Text();
    SetROP2(canvas.dc, R2_NOT);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    // Without a pen the last column and row are dropped, so a box of 11 is needed to cover the 10
    // x 10 bitmap. R2_NOT inverts the destination and ignores the brush colour.
    Rectangle(canvas.dc, 0, 0, 11, 11);
    // The ellipse covers 52 pixels, which turn white, while the other 48 turn black. The second,
    // identical rectangle must then bring back the first picture exactly.
    EXPECT_EQ(canvas.Count(0), 100 - 52 + 0) << canvas.Text();
    Rectangle(canvas.dc, 0, 0, 11, 11);
    EXPECT_EQ(canvas.Text(), before);
}

// ---------------------------------------------------------------- brushes
TEST(GdiDrawing, HatchBrushesRepeatEveryEightPixelsFromTheBrushOrigin)
{
    // Indexed by the HS_ constants, which run from 0 to 5 in this order. Each pair holds the first
    // eight pixels of rows 0 and 1.
    const char* patterns[6][2] = {
        {"########", "........"},  // horizontal: rows 0 and 1
        {"#.......", "#......."},  // vertical
        {"#.......", ".#......"},  // forward diagonal
        {".......#", "......#."},  // backward diagonal
        {"########", "#......."},  // cross
        {"#......#", ".#....#."},  // diagonal cross
    };
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        Canvas canvas(16, 16, 1);
        HBRUSH brush = CreateHatchBrush(hatch, 0);
        RECT all{0, 0, 16, 16};
        FillRect(canvas.dc, &all, brush);
        std::string text = canvas.Text();
        EXPECT_EQ(text.substr(0, 8), patterns[hatch][0]) << hatch;
        // A row of text is 16 pixels and a newline, so row 1 starts at 17 and row 8, the first row
        // of the tile below, at 8 * 17.
        EXPECT_EQ(text.substr(17, 8), patterns[hatch][1]) << hatch;
        // The second tile repeats the first.
        EXPECT_EQ(text.substr(8, 8), text.substr(0, 8)) << hatch;
        EXPECT_EQ(text.substr(8 * 17, 16), text.substr(0, 16)) << hatch;
        DeleteObject(brush);
    }
    // A moved brush origin moves the hatch.
    Canvas moved(8, 8, 1);
    HBRUSH vertical = CreateHatchBrush(HS_VERTICAL, 0);
    // The vertical hatch has its line in column 0 of the tile, so an origin of 3 puts it in column
    // 3.
    SetBrushOrgEx(moved.dc, 3, 0, nullptr);
    RECT all{0, 0, 8, 8};
    FillRect(moved.dc, &all, vertical);
    EXPECT_EQ(moved.Text().substr(0, 8), "...#....");
    DeleteObject(vertical);
}

TEST(GdiDrawing, HatchBackgroundFollowsTheBackgroundMode)
{
    Canvas canvas(8, 2);
    HBRUSH brush = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
    SelectObject(canvas.dc, brush);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    SetBkColor(canvas.dc, RGB(0, 255, 0));
    SetBkMode(canvas.dc, OPAQUE);
    // With no pen this fills columns 0 to 3 and both rows. The second rectangle fills columns 4 to
    // 7, so the two background modes sit side by side without overlapping.
    Rectangle(canvas.dc, 0, 0, 5, 3);
    SetBkMode(canvas.dc, TRANSPARENT);
    Rectangle(canvas.dc, 4, 0, 9, 3);
    // The hatch line lies in row 0 and keeps the brush colour in both modes. Row 1 is a gap: green
    // when opaque, untouched white when transparent.
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(0, 1), RGB(0, 255, 0));
    EXPECT_EQ(canvas.Pixel(5, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(5, 1), RGB(255, 255, 255));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// A brush of middle grey must come out as an even mix, 128 black and 128 white of the 256 pixels.
// A pen of light grey takes the nearest colour instead, here white, so the line wipes row 0 clean
// of dither dots.
TEST(GdiDrawing, GreyBrushesAreDitheredOnMonochromeBitmapsAndPensAreNot)
{
    Canvas mono(16, 16, 1);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT all{0, 0, 16, 16};
    FillRect(mono.dc, &all, grey);
    EXPECT_EQ(mono.Count(0), 128);
    EXPECT_EQ(mono.Count(RGB(255, 255, 255)), 128);
    HPEN light = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    SelectObject(mono.dc, light);
    MoveToEx(mono.dc, 0, 0, nullptr);
    LineTo(mono.dc, 16, 0);
    EXPECT_EQ(mono.Text().substr(0, 16), std::string(16, '.'));
    SelectObject(mono.dc, GetStockObject(BLACK_PEN));
    DeleteObject(light);
    DeleteObject(grey);
}

TEST(GdiDrawing, BlackAndWhiteBrushesFillMonochromeBitmapsWhole)
{
    struct Case {
        COLORREF colour;
        int black;   // of 256 dots
    };
    // Colours one step away from black or white must still fill without a single stray dot, while
    // middle grey shows that dithering is in effect.
    for (const Case c : {Case{RGB(0, 0, 0), 256}, Case{RGB(255, 255, 255), 0}, Case{RGB(1, 1, 1), 256},
                         Case{RGB(254, 254, 254), 0}, Case{RGB(128, 128, 128), 128}}) {
        Canvas mono(16, 16, 1);
        HBRUSH brush = CreateSolidBrush(c.colour);
        RECT all{0, 0, 16, 16};
        FillRect(mono.dc, &all, brush);
        EXPECT_EQ(mono.Count(0), c.black) << std::hex << c.colour;
        DeleteObject(brush);
    }
}

TEST(GdiDrawing, MonochromePatternBrushPaintsInTextAndBackgroundColours)
{
    const BYTE bits[] = {0xAA, 0, 0x55, 0};  // 8 x 2 pixels, rows padded to 2 bytes
    HBITMAP pattern = CreateBitmap(8, 2, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);  // the brush keeps its own copy
    Canvas canvas(8, 2);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    RECT all{0, 0, 8, 2};
    FillRect(canvas.dc, &all, brush);
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 0, 255));  // bit 1: background colour
    EXPECT_EQ(canvas.Pixel(1, 0), RGB(255, 0, 0));  // bit 0: text colour
    // Row 1 of the pattern starts with a 0 bit where row 0 starts with a 1, so the same column
    // changes to the text colour.
    EXPECT_EQ(canvas.Pixel(0, 1), RGB(255, 0, 0));
    DeleteObject(brush);
}

// ---------------------------------------------------------------- rectangles, pixels, gradients
TEST(GdiDrawing, FillFrameAndInvertRectangles)
{
    Canvas canvas(8, 6, 1);
    RECT r{1, 1, 7, 5};
    FrameRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Text(), Rows({"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}));
    // Exactly the area inside the one-pixel frame, so the frame and the interior can be counted
    // separately.
    RECT inner{2, 2, 6, 4};
    InvertRect(canvas.dc, &inner);
    // The frame of the 6 x 4 box has 16 pixels and the inverted interior adds 4 x 2 = 8. Inverting
    // a second time empties the interior again before it is filled.
    EXPECT_EQ(canvas.Count(0), 16 + 8);
    InvertRect(canvas.dc, &inner);
    FillRect(canvas.dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.Text(), Rows({"........", ".######.", ".######.", ".######.", ".######.", "........"}));
    // A brush that is not one fails without drawing.
    EXPECT_EQ(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(intptr_t(6))), 0);
}

// Several rectangles filled at once are the rectangles filled one by one,
// in order, plain and under a turned world transform.
TEST(GdiDrawing, FillRectsFillsEachRectangleAsFillRectDoes)
{
    // Covers the awkward cases: a bar one pixel wide, one lying wholly inside another, and one
    // that starts left of the bitmap at -3.
    const std::vector<RECT> bars = {{1, 1, 3, 15}, {4, 1, 5, 15}, {7, 0, 11, 14}, {9, 5, 10, 9}, {-3, 2, 2, 3}};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    for (bool turned : {false, true}) {
        Canvas each(16, 16), together(16, 16);
        for (Canvas* c : {&each, &together}) {
            if (turned) {
                // SetWorldTransform fails outside the advanced mode, so the mode comes first. The
                // return value is the previous mode, which shows that a new context starts as
                // compatible.
                ASSERT_EQ(SetGraphicsMode(c->dc, GM_ADVANCED), GM_COMPATIBLE);
                // Maps (x, y) to (16 - y, x), so the upright bar (1, 1)-(3, 15) becomes the lying
                // device box (1, 1)-(15, 3).
                XFORM quarter{0, 1, -1, 0, 16, 0};
                ASSERT_TRUE(SetWorldTransform(c->dc, &quarter));
            }
        }
        for (const RECT& bar : bars)
            FillRect(each.dc, &bar, grey);
        EXPECT_EQ(FillRects(together.dc, bars.data(), int(bars.size()), grey), 1);
        // Guards the comparison below, which two blank canvases would also pass.
        EXPECT_GT(together.CountNotWhite(), 50) << turned;
        EXPECT_EQ(together.Checksum(), each.Checksum()) << turned;
        EXPECT_EQ(FillRects(together.dc, bars.data(), int(bars.size()), reinterpret_cast<HBRUSH>(intptr_t(6))), 0);
    }
    DeleteObject(grey);
}

TEST(GdiDrawing, PixelsTakeTheNearestColourTheBitmapHolds)
{
    Canvas mono(4, 1, 1), colour(4, 1, 24);
    // SetPixel returns the colour that was really stored, so the choice of black for 100 and white
    // for 200 shows in the result without reading the pixel back.
    EXPECT_EQ(SetPixel(mono.dc, 0, 0, RGB(100, 100, 100)), 0u);
    EXPECT_EQ(SetPixel(mono.dc, 1, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(colour.dc, 0, 0, RGB(100, 150, 200)), RGB(100, 150, 200));
    EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(100, 150, 200));
    EXPECT_EQ(GetPixel(colour.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(colour.dc, -1, 0, 0), CLR_INVALID);
    // Leaves just pixel 1 inside the clip region. Reading is clipped like drawing: pixel 0 holds a
    // colour, yet GetPixel reports it as invalid.
    IntersectClipRect(colour.dc, 1, 0, 2, 1);
    EXPECT_EQ(GetPixel(colour.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(255, 255, 255));
}

TEST(GdiDrawing, VerticalGradientRunsFromTopColourToBottomColour)
{
    Canvas canvas(3, 11);
    // Vertex colours have 16 bits per channel with the familiar 8-bit value in the high byte, so
    // 0xFF00 stands for 255.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {3, 11, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(GradientFill(canvas.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(canvas.Pixel(1, 0), RGB(0, 0, 0));
    // Row y of 11 gets y / 11 of the way, so the last row has 255 * 10 / 11, about 231.8, rounded
    // to 232. The full end colour belongs to row 11, which is outside the box.
    EXPECT_EQ(canvas.Pixel(1, 10), RGB(232, 232, 232));
    for (int y = 1; y < 11; ++y)
        EXPECT_GT(GetRValue(canvas.Pixel(0, y)), GetRValue(canvas.Pixel(0, y - 1)));
    TRIVERTEX h[2] = {{0, 0, 0xFF00, 0, 0, 0}, {3, 11, 0, 0, 0xFF00, 0}};
    ASSERT_TRUE(GradientFill(canvas.dc, h, 2, &g, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(canvas.Pixel(0, 5), RGB(255, 0, 0));
    // The second index points past the array of two vertices, so the call must fail instead of
    // reading beyond it.
    GRADIENT_RECT bad{0, 7};
    EXPECT_FALSE(GradientFill(canvas.dc, h, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(GdiDrawing, PolygonFillModesDifferOnOverlaps)
{
    // Two squares in one figure wound the same way: the overlap is a hole
    // for ALTERNATE and filled for WINDING.
    POINT pts[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}};
    Canvas alternate(9, 9, 1), winding(9, 9, 1);
    for (Canvas* c : {&alternate, &winding}) {
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
        SelectObject(c->dc, GetStockObject(NULL_PEN));
    }
    SetPolyFillMode(winding.dc, WINDING);
    Polygon(alternate.dc, pts, 10);
    Polygon(winding.dc, pts, 10);
    EXPECT_EQ(alternate.Pixel(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(winding.Pixel(4, 4), 0u);
    // Both squares have edges at pixel boundaries: the outer one covers 8 x 8 = 64 pixels, and the
    // alternate mode leaves out the inner 4 x 4 = 16.
    EXPECT_EQ(winding.CountNotWhite(), 64);
    EXPECT_EQ(alternate.CountNotWhite(), 64 - 16);
}

TEST(GdiDrawing, BezierPassesThroughItsEndsAndArcsStayInTheirBox)
{
    Canvas canvas(30, 20, 1);
    POINT pts[] = {{2, 15}, {8, 0}, {20, 0}, {27, 15}};
    ASSERT_TRUE(PolyBezier(canvas.dc, pts, 4));
    EXPECT_EQ(canvas.Pixel(2, 15), 0u);
    // Tests a pixel just before the final point (27, 15).
    EXPECT_EQ(canvas.Pixel(26, 14), 0u);
    // A Bezier needs a start point and three more for each curve, so three points are too few.
    EXPECT_FALSE(PolyBezier(canvas.dc, pts, 3));
    Canvas arc(30, 30, 1);
    // The last four numbers are two points whose rays from the centre (15, 15) bound the arc: one
    // to the right, one straight up. The default direction is counterclockwise, which joins them
    // through the top right.
    ASSERT_TRUE(Arc(arc.dc, 2, 2, 28, 28, 28, 15, 15, 2));  // the top-right quarter
    RECT ink = arc.InkBox();
    // The limits leave one pixel of slack around the centre lines, so they fix the quarter without
    // depending on how its ends are rounded.
    EXPECT_GE(ink.left, 14);
    EXPECT_LE(ink.bottom, 16);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.right, 28);
    Canvas pie(30, 30, 1);
    SelectObject(pie.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Pie(pie.dc, 2, 2, 28, 28, 28, 15, 15, 2));
    EXPECT_EQ(pie.Pixel(20, 10), 0u);
    // Lies diagonally opposite the slice, below and to the left of the centre, so it would be
    // black if the whole ellipse or the wrong part were filled.
    EXPECT_EQ(pie.Pixel(10, 20), RGB(255, 255, 255));
}

TEST(GdiDrawing, RotatedWorldTransformTurnsShapes)
{
    // A quarter turn: (x, y) -> (20 - y, x). The box (9, 2)-(13, 10) of the
    // turned frame covers the device box (10, 9)-(18, 13).
    Canvas plain(20, 20, 1), turned(20, 20, 1), tilted(20, 20, 1);
    for (Canvas* c : {&plain, &turned, &tilted}) {
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
        SelectObject(c->dc, GetStockObject(NULL_PEN));
        // The untransformed canvas gets the advanced mode too. There a rectangle without a pen
        // fills its whole box, while in the compatible mode it loses the last column and row, so
        // mixed modes would make the pictures differ.
        ASSERT_EQ(SetGraphicsMode(c->dc, GM_ADVANCED), GM_COMPATIBLE);
    }
    Rectangle(plain.dc, 10, 9, 18, 13);
    XFORM quarter{0, 1, -1, 0, 20, 0};
    ASSERT_TRUE(SetWorldTransform(turned.dc, &quarter));
    Rectangle(turned.dc, 9, 2, 13, 10);
    EXPECT_EQ(turned.Text(), plain.Text());
    EXPECT_EQ(plain.InkBox(), (RECT{10, 9, 18, 13}));
    // A turn by 45 degrees about (10, 10) of a 8 x 8 box: a diamond.
    const float c = 0.70710678f;
    XFORM eighth{c, c, -c, c, 10, 10};
    ASSERT_TRUE(SetWorldTransform(tilted.dc, &eighth));
    Rectangle(tilted.dc, -4, -4, 4, 4);
    RECT box = tilted.InkBox();
    // The diagonal of an 8 x 8 square is about 11.3 pixels. One pixel either way is allowed, since
    // slanted edges may round differently.
    EXPECT_NEAR(box.right - box.left, 11, 1);
    EXPECT_NEAR(box.bottom - box.top, 11, 1);
    EXPECT_EQ(tilted.Pixel(10, 10), 0u);
    // The corner of the surrounding box must be blank, which tells a diamond from an upright
    // square of the same extent. The area check below adds that turning keeps the area near 8 x 8
    // = 64.
    EXPECT_EQ(tilted.Pixel(box.left, box.top), RGB(255, 255, 255));
    EXPECT_NEAR(tilted.CountNotWhite(), 64, 6);
    // World transforms need the advanced mode.
    Canvas compatible(4, 4);
    EXPECT_FALSE(SetWorldTransform(compatible.dc, &eighth));
}

TEST(GdiDrawing, HugeCoordinatesAreClippedNotOverflowed)
{
    Canvas c(10, 10, 1);
    HPEN wide = CreatePen(PS_SOLID, 7, 0);
    SelectObject(c.dc, wide);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Fits in 32 bits, but the distance from -big to big is 4000000000 and does not, so a width
    // computed in a plain int would overflow.
    const int big = 2000000000;
    EXPECT_TRUE(Rectangle(c.dc, -big, -big, big, big));
    EXPECT_EQ(c.Count(0), 100);
    // Clears the bitmap between the fill check and the shapes that follow. Those are checked just
    // for success; their pixels are not compared.
    PatBlt(c.dc, 0, 0, 10, 10, WHITENESS);
    EXPECT_TRUE(Ellipse(c.dc, -big, 2, big, 8));
    EXPECT_TRUE(MoveToEx(c.dc, -big, 5, nullptr));
    EXPECT_TRUE(LineTo(c.dc, big, 5));
    POINT far[] = {{-big, -big}, {big, 0}, {0, big}};
    EXPECT_TRUE(Polygon(c.dc, far, 3));
    RECT r{-big, -big, big, big};
    EXPECT_TRUE(FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    // The white fill has to reach the whole bitmap whatever the shapes before it left behind.
    EXPECT_EQ(c.Count(0), 0);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST(GdiDrawing, DrawingWithAnInvalidContextFails)
{
    // A number that no GDI call handed out, in contrast to the null context and the deleted one
    // tested below.
    HDC bogus = reinterpret_cast<HDC>(intptr_t(0x1234));
    EXPECT_FALSE(Rectangle(bogus, 0, 0, 5, 5));
    EXPECT_FALSE(LineTo(nullptr, 3, 3));
    EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
    HDC dc = CreateCompatibleDC(nullptr);
    // From here the handle is stale: it was valid once, but drawing with it and deleting it again
    // must both fail.
    DeleteDC(dc);
    EXPECT_FALSE(Ellipse(dc, 0, 0, 4, 4));
    EXPECT_FALSE(DeleteDC(dc));
}

} // namespace

}  // namespace drawing_test
