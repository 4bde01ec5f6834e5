// Paths: recording, reading back, filling, stroking, text outlines.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace paths_test {

using gditest::Canvas;
using gditest::Rows;

namespace {

// Asks first with a size of 0, which returns the point count alone, then reads into buffers of
// exactly that size. When GetPath reports -1 the result is empty and types stays untouched, so an
// empty vector can mean no finished path or one without points.
std::vector<POINT> PathPoints(HDC dc, std::vector<BYTE>* types)
{
    int n = GetPath(dc, nullptr, nullptr, 0);
    if (n < 0)
        return {};
    std::vector<POINT> points(static_cast<size_t>(n));
    types->assign(size_t(n), 0);
    if (n > 0) {
        EXPECT_EQ(GetPath(dc, points.data(), types->data(), n), n);
    }
    return points;
}

TEST(GdiPaths, LinesAndFiguresReadBackInLogicalUnits)
{
    Canvas c(20, 20);
    // Logical units are halved on the way to the device: 20 becomes 10, and GetPath must turn it
    // back into 20. The coordinates are even, so halving loses nothing. The mode is set first
    // because MM_TEXT ignores changes of the extents.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 2, 2, nullptr);
    SetViewportExtEx(c.dc, 1, 1, nullptr);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);  // no path yet
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 2, 2, nullptr);
    LineTo(c.dc, 20, 2);
    LineTo(c.dc, 20, 20);
    // Closing flags the last line's point and adds none, hence 3 points below, not 4.
    ASSERT_TRUE(CloseFigure(c.dc));
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);  // still open
    ASSERT_TRUE(EndPath(c.dc));
    EXPECT_EQ(c.CountNotWhite(), 0);  // nothing drawn while recording
    std::vector<BYTE> types;
    std::vector<POINT> points = PathPoints(c.dc, &types);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], (POINT{2, 2}));
    EXPECT_EQ(points[2], (POINT{20, 20}));
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(types[1], PT_LINETO);
    EXPECT_EQ(types[2], PT_LINETO | PT_CLOSEFIGURE);
    POINT small[2];
    BYTE smallTypes[2];
    // A buffer too small for the 3 points gives -1, not a partial count of 2.
    EXPECT_EQ(GetPath(c.dc, small, smallTypes, 2), -1);
}

TEST(GdiPaths, FillAndStrokeUseTheBrushAndPenAndEndThePath)
{
    Canvas filled(10, 10, 1), stroked(10, 10, 1), polygon(10, 10, 1);
    POINT pts[] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}};
    for (Canvas* c : {&filled, &stroked}) {
        // The default brush is white and would leave no ink. On the stroked canvas the black brush
        // must have no effect, or its text would differ from that of the unfilled polygon.
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
        BeginPath(c->dc);
        Polygon(c->dc, pts, 4);
        EndPath(c->dc);
    }
    ASSERT_TRUE(FillPath(filled.dc));
    EXPECT_EQ(filled.InkBox(), (RECT{1, 1, 8, 8}));
    EXPECT_FALSE(FillPath(filled.dc));  // the path is used up
    ASSERT_TRUE(StrokePath(stroked.dc));
    SelectObject(polygon.dc, GetStockObject(NULL_BRUSH));
    Polygon(polygon.dc, pts, 4);
    EXPECT_EQ(stroked.Text(), polygon.Text());
}

TEST(GdiPaths, ShapesAddClosedFiguresWithCurves)
{
    Canvas c(40, 40);
    BeginPath(c.dc);
    Rectangle(c.dc, 2, 2, 12, 8);
    Ellipse(c.dc, 10, 10, 30, 30);
    EndPath(c.dc);
    std::vector<BYTE> types;
    std::vector<POINT> points = PathPoints(c.dc, &types);
    // The rectangle gives its 4 corners; the ellipse gives a starting point and four Bézier curves
    // of 3 points, 1 + 12 = 13.
    ASSERT_EQ(points.size(), 4u + 13u);
    EXPECT_EQ(points[0], (POINT{2, 2}));
    EXPECT_EQ(points[2], (POINT{11, 7}));  // right and bottom are not part of the box
    EXPECT_EQ(types[3], PT_LINETO | PT_CLOSEFIGURE);
    EXPECT_EQ(types[4], PT_MOVETO);
    for (size_t i = 5; i < points.size(); ++i)
        EXPECT_EQ(types[i] & ~PT_CLOSEFIGURE, PT_BEZIERTO);
    EXPECT_TRUE(types.back() & PT_CLOSEFIGURE);
}

TEST(GdiPaths, PathsBecomeRegionsAndClipping)
{
    Canvas c(10, 10, 1);
    BeginPath(c.dc);
    Rectangle(c.dc, 0, 0, 6, 6);
    EndPath(c.dc);
    HRGN region = PathToRegion(c.dc);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 7, 7));
    DeleteObject(region);
    BeginPath(c.dc);
    Rectangle(c.dc, 2, 2, 8, 8);
    EndPath(c.dc);
    ASSERT_TRUE(SelectClipPath(c.dc, RGN_COPY));
    PatBlt(c.dc, 0, 0, 10, 10, BLACKNESS);
    // The corners are recorded at 2 and 7, and the region leaves out its right and bottom edges,
    // so ink covers 2 to 6 although PatBlt asks for the whole canvas.
    EXPECT_EQ(c.InkBox(), (RECT{2, 2, 7, 7}));
}

TEST(GdiPaths, PolyDrawReplaysPointTypes)
{
    Canvas drawn(12, 12, 1), lines(12, 12, 1);
    POINT pts[] = {{1, 1}, {10, 1}, {10, 10}, {1, 10}};
    BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, BYTE(PT_LINETO | PT_CLOSEFIGURE)};
    ASSERT_TRUE(PolyDraw(drawn.dc, pts, types, 4));
    SelectObject(lines.dc, GetStockObject(NULL_BRUSH));
    Polygon(lines.dc, pts, 4);
    EXPECT_EQ(drawn.Text(), lines.Text());
    // Bézier points must come in threes; a single one followed by a line makes the call fail.
    BYTE bad[] = {PT_MOVETO, PT_BEZIERTO, PT_LINETO, PT_LINETO};
    EXPECT_FALSE(PolyDraw(drawn.dc, pts, bad, 4));
}

TEST(GdiPaths, WidenedPathFillsLikeAWidePen)
{
    Canvas widened(20, 20, 1), wide(20, 20, 1);
    HPEN pen = CreatePen(PS_SOLID, 5, 0);
    for (Canvas* c : {&widened, &wide}) {
        SelectObject(c->dc, pen);
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
    }
    BeginPath(widened.dc);
    MoveToEx(widened.dc, 4, 10, nullptr);
    LineTo(widened.dc, 16, 10);
    EndPath(widened.dc);
    ASSERT_TRUE(WidenPath(widened.dc));
    // A widened outline may overlap itself, and alternate filling could leave holes there.
    SetPolyFillMode(widened.dc, WINDING);
    ASSERT_TRUE(FillPath(widened.dc));
    MoveToEx(wide.dc, 4, 10, nullptr);
    LineTo(wide.dc, 16, 10);
    EXPECT_EQ(widened.Text(), wide.Text());
    // The pen must be out of both contexts before it is deleted, as the canvases outlive it.
    for (Canvas* c : {&widened, &wide})
        SelectObject(c->dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

} // namespace

}  // namespace paths_test
