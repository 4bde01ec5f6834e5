/*
 * Hosts one edge's tool bar and passes size changes both ways between the bar and the main frame.
 * A thickness announced by the bar goes up to the frame through SetSideBarSize, and a WM_SIZE of
 * this window goes down to the bar through SetWindowPos. CreateBar hands this window's handle to
 * the library, so the window has to exist before it is called.
 */
#include "designer/ui/shell/TSideBarWindow.h"

#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/ui/shell/TLumoFrame.h"

DEFINE_RESPONSE_TABLE1(TSideBarWindow, TWindow)
    EV_MESSAGE(WM_LBARS_BARSIZE, EvBarSize),
    EV_WM_SIZE,
END_RESPONSE_TABLE;

TSideBarWindow::TSideBarWindow(TLumoFrame* frame, int position, TModule*)
    : TWindow(frame), Position(position), Frame(frame)
{
    Attr.Id = FirstWindowId + position;
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.W = 10;
    Attr.H = 10;
}

bool TSideBarWindow::CreateBar()
{
    const HWND frameWindow = Frame ? Frame->GetHandle() : nullptr;
    switch (Position) {
    case Top:
        Bar = BarsLibrary.CreateTopBar(GetHandle(), frameWindow);
        break;
    case Left:
        Bar = BarsLibrary.CreateLeftBar(GetHandle(), frameWindow);
        break;
    case Right:
        Bar = BarsLibrary.CreateRightBar(GetHandle(), frameWindow);
        break;
    default:
        Bar = BarsLibrary.CreateBottomBar(GetHandle(), frameWindow);
        break;
    }
    // The bar fills the window from the start.
    if (Bar && IsWindow()) {
        // A WM_SIZE that came before Bar was set could not size the bar, so it is fitted once
        // here.
        const RECT r = GetClientRect();
        ::SetWindowPos(Bar, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

LRESULT TSideBarWindow::EvBarSize(WPARAM thickness, LPARAM)
{
    // Only the extent across the edge is filled in: a thickness of 28 gives 28 x 0 for Left or
    // Right and 0 x 28 for Top or Bottom.
    SIZE size{0, 0};
    if (Position == Left || Position == Right)
        size.cx = LONG(thickness);
    else
        size.cy = LONG(thickness);
    if (Frame)
        Frame->SetSideBarSize(Position, size);
    return 0;
}

void TSideBarWindow::EvSize(UINT sizeType, const SIZE& size)
{
    TWindow::EvSize(sizeType, size);
    // Bar keeps its value even if the bar's window is destroyed elsewhere, hence the IsWindow
    // test.
    if (Bar && ::IsWindow(Bar))
        ::SetWindowPos(Bar, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
