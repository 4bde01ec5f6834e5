/*
 * Checks the geometry and the painting of the eight resize handles around a rectangle. Most tests
 * build an object from a frame, style, handle size, flag mask and active handle, then run a table
 * of points through ExpectHits, which compares each hit test answer with the expected handle. The
 * paint test at the end uses a small white bitmap instead and counts the inverted pixels.
 * Rectangles are half-open throughout: left and top belong to them, right and bottom do not.
 */
#include "components/lgood/TMyUIHandle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace t_my_ui_handle_test {

namespace {

using H = TMyUIHandle;

// A point and the answer expected for it: one of the handle positions, Inside or Outside.
struct PointCase {
    LONG x, y;
    int where;
};

void ExpectHits(const TMyUIHandle& h, std::initializer_list<PointCase> cases)
{
    for (const PointCase& c : cases) {
        // Adds the point to a failure message, as all rows share the one check below.
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(h.HitTest(POINT{c.x, c.y}), c.where);
    }
}

TEST(TMyUIHandle, HandlesLieJustOutsideTheRectangle)
{
    // Frame 40 x 30 at (100, 50); 5-pixel handles as the label's hit test uses.
    TMyUIHandle h(RECT{100, 50, 140, 80}, 137, 5, 255, -1);
    // An edge handle is centred on its side: the middle of 100 and 140 is 120, less 5 / 2 = 2
    // gives 118, so TopCenter covers x from 118 to 122. Vertically the middle is 65, so MidLeft
    // covers y from 63 to 67. Corners touch the frame only diagonally, from 95 to 99 and from 140
    // to 144.
    ExpectHits(h, {
        {95, 45, H::TopLeft}, {99, 49, H::TopLeft}, {94, 49, H::Outside},
        {118, 45, H::TopCenter}, {122, 49, H::TopCenter}, {117, 47, H::Outside}, {123, 47, H::Outside},
        {140, 49, H::TopRight}, {144, 45, H::TopRight}, {139, 47, H::Outside}, {145, 47, H::Outside},
        {95, 63, H::MidLeft}, {99, 67, H::MidLeft}, {97, 62, H::Outside}, {97, 68, H::Outside},
        {140, 65, H::MidRight}, {144, 63, H::MidRight},
        {95, 80, H::BottomLeft}, {99, 84, H::BottomLeft}, {99, 85, H::Outside},
        {120, 80, H::BottomCenter}, {118, 84, H::BottomCenter},
        {140, 80, H::BottomRight}, {144, 84, H::BottomRight},
        // The frame itself, edges included on the left and top only.
        {100, 50, H::Inside}, {139, 79, H::Inside}, {120, 65, H::Inside},
        {140, 60, H::Outside}, {110, 80, H::Outside}, {200, 200, H::Outside},
    });
}

TEST(TMyUIHandle, EachHandleHasItsFlagAndCursor)
{
    struct Case {
        int where;
        int flag;
        int cursor;
    };
    // The last rows are numbers that name no handle; they must give no flag and the same cursor as
    // Outside.
    const Case cases[] = {
        {H::TopLeft, 0x01, 32642},  {H::TopCenter, 0x02, 32645},   {H::TopRight, 0x04, 32643},
        {H::MidRight, 0x08, 32644}, {H::BottomRight, 0x10, 32642}, {H::BottomCenter, 0x20, 32645},
        {H::BottomLeft, 0x40, 32643}, {H::MidLeft, 0x80, 32644},
        {H::Inside, 0, 32646}, {H::Outside, 0, 32512}, {9, 0, 32512}, {-7, 0, 32512},
    };
    int all = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(H::WhereToFlag(c.where), c.flag);
        EXPECT_EQ(H::GetCursorId(c.where), c.cursor);
        all |= c.flag;
    }
    // Eight handles that fill all eight bits can share none, so a mask can switch each one on its
    // own.
    EXPECT_EQ(all, 0xFF);
    // The mask that objects keeping their aspect ratio use leaves the corners.
    EXPECT_EQ(H::WhereToFlag(0) | H::WhereToFlag(2) | H::WhereToFlag(6) | H::WhereToFlag(8), 0x55);
}

TEST(TMyUIHandle, SmallRectangleKeepsItsInsideAndAllHandles)
{
    // 2 x 2 pixels: the edge handles overlap the corners and win there.
    TMyUIHandle h(RECT{100, 50, 102, 52}, 137, 5, 255, -1);
    // The middle is (101, 51), so TopCenter covers x from 99 to 103 and MidLeft y from 49 to 53.
    // The point (99, 49) lies in TopLeft, TopCenter and MidLeft at once and must answer TopCenter;
    // (102, 52) lies in three as well and must answer MidRight. The order in which the handles are
    // tried therefore matters.
    ExpectHits(h, {
        {100, 50, H::Inside}, {101, 51, H::Inside},
        {99, 49, H::TopCenter}, {102, 49, H::TopCenter}, {97, 49, H::MidLeft}, {97, 47, H::TopLeft},
        {104, 49, H::MidRight}, {104, 47, H::TopRight}, {99, 51, H::MidLeft}, {102, 51, H::MidRight},
        {102, 52, H::MidRight}, {101, 53, H::BottomCenter}, {104, 54, H::BottomRight}, {96, 54, H::BottomLeft},
    });
}

TEST(TMyUIHandle, EmptyRectangleHasHandlesButNoInside)
{
    TMyUIHandle point(RECT{100, 50, 100, 50}, 137, 5, 255, -1);
    // With left equal to right the half-open frame holds no point, so even (100, 50) belongs to a
    // handle. MidRight covers y from 48 to 52 there and wins over BottomCenter and BottomRight,
    // which start at y 50.
    ExpectHits(point, {
        {100, 50, H::MidRight}, {99, 49, H::TopCenter}, {96, 46, H::TopLeft}, {103, 46, H::TopRight},
        {96, 53, H::BottomLeft}, {104, 54, H::BottomRight}, {97, 50, H::MidLeft}, {100, 53, H::BottomCenter},
        {110, 50, H::Outside},
    });
    // A zero-height line can be stretched sideways from its ends.
    TMyUIHandle line(RECT{100, 50, 200, 50}, 137, 5, 255, -1);
    ExpectHits(line, {
        {97, 50, H::MidLeft}, {97, 46, H::TopLeft}, {97, 54, H::BottomLeft},
        {202, 51, H::MidRight}, {150, 50, H::BottomCenter}, {150, 49, H::TopCenter},
        {130, 50, H::Outside},
    });
}

TEST(TMyUIHandle, SwappedEdgesAreNormalised)
{
    TMyUIHandle h(RECT{140, 80, 100, 50}, 137, 5, 255, -1);
    // The constructor sorts the edges, so later calls can count on left <= right and top <=
    // bottom.
    EXPECT_EQ(h.GetFrame(), (RECT{100, 50, 140, 80}));
    ExpectHits(h, {{97, 47, H::TopLeft}, {142, 82, H::BottomRight}, {120, 65, H::Inside}});
}

TEST(TMyUIHandle, MaskAndSizeDecideWhichHandlesExist)
{
    const RECT frame{100, 50, 140, 80};
    TMyUIHandle corners(frame, 137, 5, H::FlagCorners, -1);
    ExpectHits(corners, {{97, 47, H::TopLeft}, {120, 47, H::Outside}, {97, 65, H::Outside}, {142, 82, H::BottomRight}});
    // A handle left out by the mask has an empty rectangle, in step with the hit test, which never
    // answers it.
    EXPECT_EQ(corners.GetHandleRect(H::TopCenter), RECT{});

    TMyUIHandle none(frame, 137, 5, 0, -1);
    ExpectHits(none, {{97, 47, H::Outside}, {100, 50, H::Inside}});

    // Without a positive size there are no handles, whatever the mask says, but the frame still
    // answers Inside.
    for (int size : {0, -3}) {
        TMyUIHandle flat(frame, 2, size, 255, -1);
        ExpectHits(flat, {{99, 49, H::Outside}, {140, 80, H::Outside}, {100, 50, H::Inside}});
        EXPECT_EQ(flat.GetHandleRect(H::BottomRight), RECT{});
    }
}

TEST(TMyUIHandle, HandleRectangles)
{
    TMyUIHandle h(RECT{100, 50, 140, 80}, 137, 10, 255, -1);
    EXPECT_EQ(h.GetHandleRect(H::TopLeft), (RECT{90, 40, 100, 50}));
    EXPECT_EQ(h.GetHandleRect(H::TopCenter), (RECT{115, 40, 125, 50}));
    EXPECT_EQ(h.GetHandleRect(H::MidRight), (RECT{140, 60, 150, 70}));
    EXPECT_EQ(h.GetHandleRect(H::BottomRight), (RECT{140, 80, 150, 90}));
    EXPECT_EQ(h.GetHandleRect(H::Inside), (RECT{100, 50, 140, 80}));
    EXPECT_EQ(h.GetHandleRect(H::Outside), RECT{});
    EXPECT_EQ(h.GetHandleRect(12), RECT{});
    // Every handle rectangle answers its own position.
    for (int where = 0; where < 9; ++where) {
        // Inside lies among the numbers 0 to 8 but stands for the frame, which is no handle.
        if (where == H::Inside)
            continue;
        RECT r = h.GetHandleRect(where);
        EXPECT_EQ(h.HitTest(POINT{r.left, r.top}), where);
        // Right and bottom are exclusive, so the last pixel of the handle is one less in both
        // directions.
        EXPECT_EQ(h.HitTest(POINT{r.right - 1, r.bottom - 1}), where);
    }
    EXPECT_EQ(h.GetStyle(), 137);
    EXPECT_EQ(h.GetSize(), 10);
    EXPECT_EQ(h.GetMask(), 255);
    EXPECT_EQ(h.GetActiveHandle(), -1);
}

TEST(TMyUIHandle, NegativeAndExtremeCoordinates)
{
    // The middle is rounded down also left of the origin: (-41 + -10) / 2 = -26.
    TMyUIHandle h(RECT{-41, -20, -10, 0}, 137, 5, 255, -1);
    // The middle -26 less 2 gives -28, and 5 pixels on is -23. Division that cuts towards zero
    // would give -25 and move the handle by one pixel.
    EXPECT_EQ(h.GetHandleRect(H::TopCenter), (RECT{-28, -25, -23, -20}));
    ExpectHits(h, {{-28, -21, H::TopCenter}, {-29, -21, H::Outside}, {-42, -21, H::TopLeft}});

    // Handles of 1000 pixels reach beyond the LONG range here. Their rectangles are cut off at the
    // limits instead of wrapping round, so BottomRight ends up with no width at all.
    TMyUIHandle edge(RECT{INT32_MAX - 4, INT32_MIN, INT32_MAX, INT32_MIN + 4}, 137, 1000, 255, -1);
    EXPECT_EQ(edge.GetHandleRect(H::BottomRight), (RECT{INT32_MAX, INT32_MIN + 4, INT32_MAX, INT32_MIN + 1004}));
    EXPECT_EQ(edge.GetHandleRect(H::TopLeft), (RECT{INT32_MAX - 1004, INT32_MIN, INT32_MAX - 4, INT32_MIN}));
    EXPECT_EQ(edge.HitTest(POINT{INT32_MAX - 2, INT32_MIN + 2}), H::Inside);
    // Still a hit, although the cut-off rectangle of this handle is empty: the hit test must not
    // depend on the exclusive right edge fitting into a LONG.
    EXPECT_EQ(edge.HitTest(POINT{INT32_MAX, INT32_MIN + 2}), H::MidRight);
}

} // namespace

namespace {

// A white 24-bit memory bitmap to paint on.
struct WhiteCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 60, 1, 24, nullptr);
    HGDIOBJ old = nullptr;
    WhiteCanvas()
    {
        old = SelectObject(dc, bitmap);
        // A bitmap created without bits has undefined contents, so it has to be filled before
        // pixels can be counted.
        PatBlt(dc, 0, 0, 60, 60, WHITENESS);
    }
    ~WhiteCanvas()
    {
        // The bitmap must leave the DC before it is deleted, as GDI does not delete a bitmap that
        // is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Inverting white gives black, so on a fresh canvas this counts the pixels inverted an odd
    // number of times.
    int BlackPixels()
    {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                n += GetPixel(dc, x, y) == RGB(0, 0, 0);
        return n;
    }
};

TEST(TMyUIHandlePaint, InvertsHandlesAndASecondPaintingRemovesThem)
{
    struct Case {
        int style, size, mask, active;
        int expectedBlack;
    };
    // A filled handle has 5 x 5 = 25 pixels and a hollow one 4 * 5 - 4 = 16, as the outline's
    // corners are shared by two sides. The handles here do not overlap (15 to 19, 28 to 32, 40 to
    // 44 along each side); a pixel inverted twice would be white again and missing from the sum.
    const Case cases[] = {
        {137, 5, 255, -1, 8 * 25},      // eight filled handles
        {137, 5, 0x55, -1, 4 * 25},     // the corners only
        {137, 5, 255, 0, 7 * 25 + 16},  // the active handle hollow
        {4, 1, 255, -1, 4 * 20 - 4},    // the rubber band: a one-pixel frame of 20 x 20
        {2, 5, 255, -1, 8 * 25 + 4 * 20 - 4},
    };
    for (const Case& c : cases) {
        WhiteCanvas canvas;
        TMyUIHandle h(RECT{20, 20, 40, 40}, c.style, c.size, c.mask, c.active);
        h.Paint(canvas.dc);
        EXPECT_EQ(canvas.BlackPixels(), c.expectedBlack) << "style " << c.style << " mask " << c.mask;
        // The same object on the same canvas inverts the same pixels back, which is how a drag can
        // erase its last outline.
        h.Paint(canvas.dc);
        EXPECT_EQ(canvas.BlackPixels(), 0) << "style " << c.style;
    }
}

} // namespace

}  // namespace t_my_ui_handle_test
