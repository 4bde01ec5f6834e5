// Regions and clipping.
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace regions_test {

using gditest::Canvas;
using gditest::Rows;

namespace {

// Checks region objects and the clip of a device context by comparing return codes, bounding boxes
// and pixels with values worked out by hand. The parameterised suite runs one body per CombineCase
// over two fixed squares; the other tests build regions directly or draw through a Canvas and read
// the picture back. Each test deletes the regions it creates, and a region has to exist before a
// call can write a result into it.
struct CombineCase {
    int mode;
    int complexity;
    RECT box;
    int pixels;
};

class RegionCombine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(RegionCombine, GivesTheSetOperationAndItsComplexity)
{
    const CombineCase& c = GetParam();
    // The squares hold 16 pixels each and share 4, which gives the expected counts: OR 16 + 16 - 4
    // = 28, XOR 28 - 4 = 24, DIFF 16 - 4 = 12. The empty region merely receives the result.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity);
    RECT box;
    GetRgnBox(out, &box);
    EXPECT_EQ(box, c.box);
    int n = 0;
    // The scan runs past the largest box on every side, so a region that leaks outside it is
    // counted too.
    for (int y = -1; y < 8; ++y)
        for (int x = -1; x < 8; ++x)
            n += PtInRegion(out, x, y) ? 1 : 0;
    EXPECT_EQ(n, c.pixels);
    for (HRGN r : {a, b, out})
        DeleteObject(r);
}

INSTANTIATE_TEST_SUITE_P(Gdi, RegionCombine,
                         ::testing::Values(CombineCase{RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, 4},
                                           CombineCase{RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, 28},
                                           CombineCase{RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, 24},
                                           CombineCase{RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, 12},
                                           CombineCase{RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, 16}));

TEST(GdiRegions, EmptyAndDegenerateRegions)
{
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    // Corners given in the wrong order are sorted, so this is a 4 by 4 region and not an empty
    // one.
    HRGN inverted = CreateRectRgn(5, 5, 1, 1);
    EXPECT_EQ(GetRgnBox(inverted, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{1, 1, 5, 5}));
    EXPECT_EQ(OffsetRgn(inverted, 2, 3), SIMPLEREGION);
    GetRgnBox(inverted, &box);
    EXPECT_EQ(box, (RECT{3, 4, 7, 8}));
    // RGN_AND needs a second source region, and 99 is no combine mode; both calls must report
    // ERROR.
    EXPECT_EQ(CombineRgn(empty, inverted, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(empty, inverted, inverted, 99), ERROR);
    DeleteObject(empty);
    DeleteObject(inverted);
    // No object is created after the deletion, so nothing can have taken over the handle value and
    // the call must fail.
    EXPECT_EQ(GetRgnBox(inverted, &box), ERROR);
}

TEST(GdiRegions, EllipticRegionCoversTheEllipseOfTheSameBox)
{
    Canvas drawn(12, 10, 1), filled(12, 10, 1);
    // Ellipse also strokes its outline with the context's default black pen, so edge and interior
    // are both black, as FillRgn leaves them.
    SelectObject(drawn.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(drawn.dc, 1, 1, 11, 9);
    HRGN region = CreateEllipticRgn(1, 1, 11, 9);
    ASSERT_TRUE(FillRgn(filled.dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(filled.Text(), drawn.Text());
    DeleteObject(region);
}

TEST(GdiRegions, InvertRgnTwiceRestoresAndFrameRgnDrawsTheEdge)
{
    Canvas c(8, 6, 1);
    HRGN region = CreateRectRgn(1, 1, 7, 5);
    ASSERT_TRUE(InvertRgn(c.dc, region));
    // The region is 6 by 4 pixels, hence 24 on a canvas that starts white.
    EXPECT_EQ(c.Count(0), 24);
    ASSERT_TRUE(InvertRgn(c.dc, region));
    EXPECT_EQ(c.Count(0), 0);
    ASSERT_TRUE(FrameRgn(c.dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1));
    EXPECT_EQ(c.Text(), Rows({"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}));
    DeleteObject(region);
}

TEST(GdiRegions, ClipRectanglesLimitDrawing)
{
    Canvas c(10, 10, 1);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Without a pen, Rectangle leaves out its last column and row, so the corner (11, 11) is what
    // fills all 10 by 10 pixels.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    EXPECT_EQ(IntersectClipRect(c.dc, 2, 2, 8, 8), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc, 4, 4, 6, 6), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{2, 2, 8, 8}));
    EXPECT_TRUE(PtVisible(c.dc, 3, 3));
    EXPECT_FALSE(PtVisible(c.dc, 4, 4));
    RECT inside{4, 4, 6, 6}, touching{3, 3, 5, 5};
    EXPECT_FALSE(RectVisible(c.dc, &inside));
    EXPECT_TRUE(RectVisible(c.dc, &touching));
    Rectangle(c.dc, 0, 0, 11, 11);
    EXPECT_EQ(c.Count(0), 36 - 4);
    EXPECT_EQ(c.InkBox(), (RECT{2, 2, 8, 8}));
    // Removing the clipping region makes everything visible again.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // The result is 1 while a clip region is set and 0 once there is none.
    EXPECT_EQ(GetClipRgn(c.dc, copy), 1);
    EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(c.dc, copy), 0);
    Rectangle(c.dc, 0, 0, 11, 11);
    EXPECT_EQ(c.Count(0), 100);
    DeleteObject(copy);
}

// Boxes from one end of the integer range to the other (a damaged
// metafile's clip record) are whole boxes, not empty ones.
TEST(GdiRegions, BoxesAtTheIntegerLimitsCoverWhatLiesBetween)
{
    // The width is 2^32 - 1, which a 32-bit int cannot hold: a wrapped difference would be -1 and
    // look like an empty box.
    HRGN all = CreateRectRgn(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(PtInRegion(all, 0, 0));
    EXPECT_TRUE(PtInRegion(all, -500000000, 500000000));
    DeleteObject(all);
    Canvas c(10, 10, 1);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // This box is 2147483608 wide, just 39 below the int limit, so adding a small offset to the
    // width could already wrap.
    EXPECT_EQ(IntersectClipRect(c.dc, INT32_MIN + 45, 0, 5, INT32_MAX), SIMPLEREGION);
    Rectangle(c.dc, 0, 0, 11, 11);
    EXPECT_EQ(c.InkBox(), (RECT{0, 0, 5, 10}));
}

TEST(GdiRegions, SelectedRegionIsCopiedAndCombinable)
{
    Canvas c(10, 4, 1);
    HRGN left = CreateRectRgn(0, 0, 3, 4), right = CreateRectRgn(7, 0, 10, 4);
    EXPECT_EQ(SelectClipRgn(c.dc, left), SIMPLEREGION);
    DeleteObject(left);  // the context keeps its own copy
    EXPECT_EQ(ExtSelectClipRgn(c.dc, right, RGN_OR), COMPLEXREGION);
    // A null region is accepted with RGN_COPY alone. The failed call leaves the clip as it was, as
    // the next drawing shows.
    EXPECT_EQ(ExtSelectClipRgn(c.dc, nullptr, RGN_AND), ERROR);
    PatBlt(c.dc, 0, 0, 10, 4, BLACKNESS);
    EXPECT_EQ(c.Text(), Rows({"###....###", "###....###", "###....###", "###....###"}));
    EXPECT_EQ(OffsetClipRgn(c.dc, 1, 0), COMPLEXREGION);
    PatBlt(c.dc, 0, 0, 10, 4, WHITENESS);
    // The clip now covers columns 1 to 3 and 8 to 9, so whitening spares the black columns 0 and
    // 7.
    EXPECT_EQ(c.Text().substr(0, 10), "#......#..");
    DeleteObject(right);
}

TEST(GdiRegions, ClippingFollowsSaveAndRestore)
{
    Canvas c(6, 1, 1);
    int level = SaveDC(c.dc);
    IntersectClipRect(c.dc, 0, 0, 2, 1);
    PatBlt(c.dc, 0, 0, 6, 1, BLACKNESS);
    EXPECT_EQ(c.Text(), "##....\n");
    ASSERT_TRUE(RestoreDC(c.dc, level));
    PatBlt(c.dc, 0, 0, 6, 1, BLACKNESS);
    EXPECT_EQ(c.Text(), "######\n");
}

TEST(GdiRegions, ClipRectangleIsMappedToDevicePixels)
{
    Canvas c(20, 20, 1);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    IntersectClipRect(c.dc, 1, 1, 3, 3);  // device (2, 2)-(6, 6)
    PatBlt(c.dc, 0, 0, 10, 10, BLACKNESS);
    EXPECT_EQ(c.InkBox(), (RECT{2, 2, 6, 6}));
    RECT box;
    // The clip box comes back in logical units, so the device box is halved again.
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, (RECT{1, 1, 3, 3}));
}

TEST(GdiRegions, PolygonAndRoundRegions)
{
    POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(t, 1, 1));
    // The slanted side runs along x + y = 8, and (7, 7) lies far beyond it.
    EXPECT_FALSE(PtInRegion(t, 7, 7));
    HRGN round = CreateRoundRectRgn(0, 0, 10, 10, 6, 6);
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    // The 6 by 6 corner ellipse rounds off 3 pixels at each end, so x = 5 is on the straight part
    // of the top edge.
    EXPECT_TRUE(PtInRegion(round, 5, 0));
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), nullptr);
    DeleteObject(t);
    DeleteObject(round);
}

} // namespace

}  // namespace regions_test
