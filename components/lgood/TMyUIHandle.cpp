// Selection handles: geometry, hit test, mask bits and cursors.
#include "components/lgood/TMyUIHandle.h"

#include <algorithm>
#include <cstdint>

namespace {

// Coordinates are 64-bit so that adding the handle size to a frame edge near the LONG limits
// cannot overflow. Right and bottom are exclusive.
struct Box {
    int64_t left, top, right, bottom;
    bool Contains(int64_t x, int64_t y) const { return left <= x && x < right && top <= y && y < bottom; }
};

LONG Clamp(int64_t v)
{
    // Narrowing saturates: an edge beyond the LONG range stops at the limit instead of wrapping to
    // the opposite sign.
    return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds down also for negative sums.
int64_t Middle(int64_t low, int64_t high)
{
    const int64_t sum = low + high;
    // Integer division rounds towards zero, hence the separate branch: for -3 and 0 the sum is -3
    // and the result -((3 + 1) / 2) = -2, where plain division would give -1.
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

// The square of a handle position (0-8 without 4) for a normalised frame.
Box HandleBox(const RECT& f, int64_t size, int where)
{
    // The position splits into column and row. For a frame of 10, 10, 50, 30 and size 6, position
    // 5 gives column 2 and row 1, so x is 50, y is 20 - 3 = 17 and the square is 50, 17, 56, 23.
    const int64_t col = where % 3, row = where / 3;
    int64_t x, y;
    switch (col) {
    case 0: x = int64_t(f.left) - size; break;
    case 1: x = Middle(f.left, f.right) - size / 2; break;
    default: x = f.right; break;
    }
    switch (row) {
    case 0: y = int64_t(f.top) - size; break;
    case 1: y = Middle(f.top, f.bottom) - size / 2; break;
    default: y = f.bottom; break;
    }
    return Box{x, y, x + size, y + size};
}

// Edge handles first: where an edge square overlaps a corner square it wins.
constexpr int kTestOrder[] = {
    TMyUIHandle::TopCenter, TMyUIHandle::MidLeft, TMyUIHandle::MidRight, TMyUIHandle::BottomCenter,
    TMyUIHandle::TopLeft, TMyUIHandle::TopRight, TMyUIHandle::BottomLeft, TMyUIHandle::BottomRight,
};

} // namespace

// Normalising here lets the geometry and the drawing rely on left <= right and top <= bottom.
TMyUIHandle::TMyUIHandle(const RECT& frame, int style, int size, int mask, int activeHandle)
    : Frame(NormalizeRect(frame)), Style(style), Size(size), Mask(mask), ActiveHandle(activeHandle)
{
}

int TMyUIHandle::HitTest(const POINT& point) const
{
    // The first match wins. With a frame of 10, 10, 50, 10 and size 6, the point 52, 8 lies in
    // both the top-right and the middle-right square, and MidRight is returned because the edges
    // are tested first.
    for (int where : kTestOrder) {
        if (Size < 1 || !(Mask & WhereToFlag(where)))
            continue;
        if (HandleBox(Frame, Size, where).Contains(point.x, point.y))
            return where;
    }
    return PtInRect(&Frame, point) ? Inside : Outside;
}

RECT TMyUIHandle::GetHandleRect(int where) const
{
    if (where == Inside)
        return Frame;
    if (where < 0 || where > 8 || Size < 1 || !(Mask & WhereToFlag(where)))
        return RECT{};
    const Box b = HandleBox(Frame, Size, where);
    return RECT{Clamp(b.left), Clamp(b.top), Clamp(b.right), Clamp(b.bottom)};
}

int TMyUIHandle::WhereToFlag(int where)
{
    // Positions run row by row but bits run clockwise, so the bit cannot be had by shifting by the
    // position: MidRight is position 5 but has bit 0x08.
    switch (where) {
    case TopLeft: return FlagTopLeft;
    case TopCenter: return FlagTopCenter;
    case TopRight: return FlagTopRight;
    case MidRight: return FlagMidRight;
    case BottomRight: return FlagBottomRight;
    case BottomCenter: return FlagBottomCenter;
    case BottomLeft: return FlagBottomLeft;
    case MidLeft: return FlagMidLeft;
    default: return 0;
    }
}

int TMyUIHandle::GetCursorId(int where)
{
    // Opposite handles share a cursor because they stretch the frame along the same line.
    switch (where) {
    case TopLeft:
    case BottomRight:
        return CursorSizeNWSE;
    case TopRight:
    case BottomLeft:
        return CursorSizeNESW;
    case MidLeft:
    case MidRight:
        return CursorSizeWE;
    case TopCenter:
    case BottomCenter:
        return CursorSizeNS;
    case Inside:
        return CursorSizeAll;
    default:
        return CursorArrow;
    }
}

void TMyUIHandle::Paint(HDC dc) const
{
    if (!dc)
        return;
    RECT frame = GetHandleRect(Inside);
    int saved = SaveDC(dc);
    auto invert = [dc](const RECT& r) {
        // Handles that do not exist arrive as empty rectangles and are dropped here.
        if (r.right > r.left && r.bottom > r.top)
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
    };
    auto invertFrame = [&](const RECT& r, int thickness) {
        if (r.right <= r.left || r.bottom <= r.top || thickness < 1)
            return;
        int t = std::min({thickness, int((r.right - r.left + 1) / 2), int((r.bottom - r.top + 1) / 2)});
        invert(RECT{r.left, r.top, r.right, r.top + t});                  // top
        invert(RECT{r.left, r.bottom - t, r.right, r.bottom});            // bottom
        // The side strips run only between the top and bottom strips. Inverting a corner twice
        // would restore its pixels and leave a gap.
        invert(RECT{r.left, r.top + t, r.left + t, r.bottom - t});        // left
        invert(RECT{r.right - t, r.top + t, r.right, r.bottom - t});      // right
    };
    if (Style == 4) {
        invertFrame(frame, Size);
    } else {
        if (Style == 2)
            invertFrame(frame, 1);
        for (int where : {TopLeft, TopCenter, TopRight, MidLeft, MidRight, BottomLeft, BottomCenter, BottomRight}) {
            RECT r = GetHandleRect(where);
            // An ActiveHandle of -1 matches no position, so all handles are then drawn solid.
            if (where == ActiveHandle)
                invertFrame(r, 1);
            else
                invert(r);
        }
    }
    RestoreDC(dc, saved);
}
