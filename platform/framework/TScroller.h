// The scroller of a window: the window's content is a grid of scroll units
// (XUnit x YUnit pixels); XRange and YRange units in all, of which the
// window shows XPage and YPage from the position XPos, YPos. Positions run
// from 0 to Range - Page (never below 0). Line and page steps move by XLine
// / XPage units; the scroll bars of the window (WS_HSCROLL, WS_VSCROLL)
// show range, page and position and turn the user's scrolling into
// WM_HSCROLL / WM_VSCROLL, which the window passes to HScroll / VScroll.
//
// A move smaller than a page shifts what the window has painted and leaves
// only the uncovered strip to paint; a larger move repaints everything. With
// AutoOrg the paint context's origin follows the position, so that the
// window paints in content co-ordinates; without it the window adds the
// offset itself. AutoScroll (with AutoMode) scrolls while the pointer is
// outside the window, faster the farther it is. TrackMode scrolls while the
// thumb is dragged; without it the content follows when the thumb is let
// go.
#pragma once

#include "platform/win/types/WinTypes.h"

class TDC;
class TWindow;

class TScroller {
public:
    TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange);
    virtual ~TScroller();
    TScroller(const TScroller&) = delete;
    TScroller& operator=(const TScroller&) = delete;

    void SetWindow(TWindow* window) { Window = window; }
    TWindow* GetWindow() const { return Window; }

    virtual void SetUnits(int xUnit, int yUnit);
    virtual void SetRange(long xRange, long yRange);
    // Page sizes from the window's client area (at least one unit each).
    virtual void SetPageSize();
    // Hands range, page and position to the window's scroll bars.
    virtual void SetSBarRange();

    // Moves to (x, y), kept within the positions there are.
    virtual void ScrollTo(long x, long y);
    void ScrollBy(long dx, long dy) { ScrollTo(XPos + dx, YPos + dy); }
    virtual void HScroll(UINT scrollCode, int thumbPos);
    virtual void VScroll(UINT scrollCode, int thumbPos);
    // Scrolls toward the pointer when it lies outside the client area.
    virtual void AutoScroll();

    // Around painting: with AutoOrg the context's origin is moved by the
    // position and rect turned into content co-ordinates.
    virtual void BeginView(TDC& dc, RECT& rect);
    virtual void EndView();

    // Whether a rectangle of units (x, y, extents) shows in the window.
    bool IsVisibleRect(long x, long y, long xExt, long yExt) const;

    long GetXPos() const { return XPos; }
    long GetYPos() const { return YPos; }
    long GetXRange() const { return XRange; }
    long GetYRange() const { return YRange; }
    int GetXUnit() const { return XUnit; }
    int GetYUnit() const { return YUnit; }
    long GetXPage() const { return XPage; }
    long GetYPage() const { return YPage; }
    long GetXLine() const { return XLine; }
    long GetYLine() const { return YLine; }
    bool IsAutoMode() const { return AutoMode; }
    // The highest positions.
    long MaxXPos() const;
    long MaxYPos() const;

    TWindow* Window;
    int XUnit;
    int YUnit;
    long XLine = 1;
    long YLine = 1;
    long XPage = 1;
    long YPage = 1;
    long XRange;
    long YRange;
    long XPos = 0;
    long YPos = 0;
    bool AutoMode = true;
    bool TrackMode = true;
    bool AutoOrg = true;
    bool HasHSBar = true;
    bool HasVSBar = true;
};
