/*
 * Keeps a scroll position in whole units and applies it to the window's bars, its pixels and its
 * paint origin. HScroll, VScroll and AutoScroll all end in ScrollTo, the one place that changes
 * the position and limits it. The limits depend on the page size, which in turn depends on the
 * units, so a change of units or client size calls for SetPageSize before SetSBarRange. BeginView
 * then converts the stored position to pixels for painting.
 */
#include "platform/framework/TScroller.h"

#include "platform/framework/TDC.h"
#include "platform/framework/TWindow.h"

#include <algorithm>
#include <cstdlib>

// Units are at least 1 because SetPageSize divides by them; negative ranges become 0.
TScroller::TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
    : Window(window), XUnit(std::max(1, xUnit)), YUnit(std::max(1, yUnit)), XRange(std::max(0L, xRange)),
      YRange(std::max(0L, yRange))
{
    // The style is read once, here. A null window leaves both flags true, and SetWindow does not
    // read them again.
    if (Window) {
        HasHSBar = (Window->Attr.Style & WS_HSCROLL) != 0;
        HasVSBar = (Window->Attr.Style & WS_VSCROLL) != 0;
    }
}

TScroller::~TScroller()
{
    // Detaches only if the window still refers to this scroller, so a replacement stays attached.
    // Window must still be alive here or have been set to null.
    if (Window && Window->GetScroller() == this)
        Window->Scroller = nullptr;
}

long TScroller::MaxXPos() const
{
    // Range 100 with page 30 gives 70; range 20 with page 30 gives 0, as everything fits.
    return std::max(0L, XRange - XPage);
}

long TScroller::MaxYPos() const
{
    return std::max(0L, YRange - YPage);
}

void TScroller::SetUnits(int xUnit, int yUnit)
{
    XUnit = std::max(1, xUnit);
    YUnit = std::max(1, yUnit);
    SetPageSize();
    SetSBarRange();
}

void TScroller::SetRange(long xRange, long yRange)
{
    XRange = std::max(0L, xRange);
    YRange = std::max(0L, yRange);
    // The bars need their own update, because ScrollTo returns at once when the position still
    // fits. When it does not, ScrollTo pulls it back: at 80, with a new range of 50 and page 20,
    // it moves to 30.
    SetSBarRange();
    ScrollTo(XPos, YPos);
}

void TScroller::SetPageSize()
{
    if (!Window || !Window->IsWindow())
        return;
    const RECT r = Window->GetClientRect();
    // Division rounds down, so 205 pixels at 10 per unit make a page of 20; a partly shown unit
    // does not count. The minimum of 1 covers a tiny or empty client area.
    XPage = std::max(1L, long(r.right - r.left) / XUnit);
    YPage = std::max(1L, long(r.bottom - r.top) / YUnit);
}

void TScroller::SetSBarRange()
{
    if (!Window || !Window->IsWindow())
        return;
    if (HasHSBar) {
        Window->SetScrollRange(SB_HORZ, 0, int(MaxXPos()));
        Window->SetScrollPage(SB_HORZ, int(XPage));
        Window->SetScrollPos(SB_HORZ, int(std::min(XPos, MaxXPos())));
    }
    if (HasVSBar) {
        Window->SetScrollRange(SB_VERT, 0, int(MaxYPos()));
        Window->SetScrollPage(SB_VERT, int(YPage));
        Window->SetScrollPos(SB_VERT, int(std::min(YPos, MaxYPos())));
    }
}

void TScroller::ScrollTo(long x, long y)
{
    const long newX = std::clamp(x, 0L, MaxXPos());
    const long newY = std::clamp(y, 0L, MaxYPos());
    // Scrolling on at either end is clamped to the current position and leaves here without
    // repainting.
    if (newX == XPos && newY == YPos)
        return;
    // Old minus new, because content moves against the position: going from 10 to 13 with 8-pixel
    // units shifts the pixels by -24.
    const long dx = XPos - newX;
    const long dy = YPos - newY;
    // Stored before the window is touched, so that painting caused by the move uses the new
    // position. Without a window the position still changes.
    XPos = newX;
    YPos = newY;
    if (!Window || !Window->IsWindow())
        return;
    if (std::labs(dx) < XPage && std::labs(dy) < YPage)
        Window->ScrollWindow(int(dx * XUnit), int(dy * YUnit));
    else
        Window->Invalidate();
    if (HasHSBar)
        Window->SetScrollPos(SB_HORZ, int(XPos));
    if (HasVSBar)
        Window->SetScrollPos(SB_VERT, int(YPos));
}

void TScroller::HScroll(UINT scrollCode, int thumbPos)
{
    switch (scrollCode) {
    // The vertical names serve here too, since SB_LINERIGHT, SB_PAGERIGHT and their counterparts
    // have the same values.
    case SB_LINEDOWN:
        ScrollBy(XLine, 0);
        break;
    case SB_LINEUP:
        ScrollBy(-XLine, 0);
        break;
    case SB_PAGEDOWN:
        ScrollBy(XPage, 0);
        break;
    case SB_PAGEUP:
        ScrollBy(-XPage, 0);
        break;
    case SB_TOP:
        ScrollTo(0, YPos);
        break;
    case SB_BOTTOM:
        // XRange lies beyond the last position when a page is shown; ScrollTo cuts it back to
        // MaxXPos.
        ScrollTo(XRange, YPos);
        break;
    case SB_THUMBPOSITION:
        ScrollTo(thumbPos, YPos);
        break;
    case SB_THUMBTRACK:
        if (TrackMode)
            ScrollTo(thumbPos, YPos);
        break;
    default:
        break;
    }
}

void TScroller::VScroll(UINT scrollCode, int thumbPos)
{
    switch (scrollCode) {
    case SB_LINEDOWN:
        ScrollBy(0, YLine);
        break;
    case SB_LINEUP:
        ScrollBy(0, -YLine);
        break;
    case SB_PAGEDOWN:
        ScrollBy(0, YPage);
        break;
    case SB_PAGEUP:
        ScrollBy(0, -YPage);
        break;
    case SB_TOP:
        ScrollTo(XPos, 0);
        break;
    case SB_BOTTOM:
        ScrollTo(XPos, YRange);
        break;
    case SB_THUMBPOSITION:
        // The thumb value needs no conversion, as SetSBarRange gives the bars their range in
        // units.
        ScrollTo(XPos, thumbPos);
        break;
    case SB_THUMBTRACK:
        if (TrackMode)
            ScrollTo(XPos, thumbPos);
        break;
    default:
        break;
    }
}

void TScroller::AutoScroll()
{
    if (!AutoMode || !Window || !Window->IsWindow())
        return;
    POINT p;
    GetCursorPos(&p);
    // The cursor comes in screen co-ordinates and must be converted before it is compared with the
    // client rectangle.
    Window->ScreenToClient(p);
    const RECT r = Window->GetClientRect();
    // One line per step at the edge, a page at most, one more line for
    // every ten pixels beyond the edge.
    auto step = [](long beyond, long line, long page) {
        return std::clamp(beyond / 10 * line, line, std::max(line, page));
    };
    long dx = 0;
    long dy = 0;
    // The right and bottom edges are exclusive, so a pointer exactly on r.right is already outside
    // and scrolls one line.
    if (p.x < r.left)
        dx = -step(r.left - p.x, XLine, XPage);
    else if (p.x >= r.right)
        dx = step(p.x - r.right, XLine, XPage);
    if (p.y < r.top)
        dy = -step(r.top - p.y, YLine, YPage);
    else if (p.y >= r.bottom)
        dy = step(p.y - r.bottom, YLine, YPage);
    if (dx || dy)
        ScrollBy(dx, dy);
}

void TScroller::BeginView(TDC& dc, RECT& rect)
{
    if (!AutoOrg)
        return;
    // At position 12 with 8-pixel units the origin moves by -96 and rect by +96, so both describe
    // the same content.
    const long ox = XPos * XUnit;
    const long oy = YPos * YUnit;
    dc.SetViewportOrg(POINT{LONG(-ox), LONG(-oy)});
    OffsetRect(&rect, LONG(ox), LONG(oy));
}

void TScroller::EndView() {}

bool TScroller::IsVisibleRect(long x, long y, long xExt, long yExt) const
{
    // Edges that merely touch do not count: at position 10 with page 5, x 8 with extent 2 is out,
    // and x 9 with extent 2 is in.
    return x + xExt > XPos && y + yExt > YPos && x < XPos + XPage && y < YPos + YPage;
}
