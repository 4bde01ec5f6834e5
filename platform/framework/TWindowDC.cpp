// The device contexts of a window (its paint message, its client area): they
// reach the window, so they are built with the windows' part of the
// framework; the other contexts (TDC.cpp) need no window.
#include "platform/framework/TDC.h"

#include "platform/framework/TWindow.h"

TPaintDC::TPaintDC(TWindow& window) : TDC(window.CurrentPaint ? window.CurrentPaint->dc : nullptr)
{
    if (window.CurrentPaint) {
        EraseFlag = window.CurrentPaint->erase;
        PaintRect = window.CurrentPaint->rect;
    }
}

TClientDC::TClientDC(TWindow& window) : TDC(window.GetDC()), Window(window.GetHandle()) {}

TClientDC::TClientDC(HWND hwnd) : TDC(::GetDC(hwnd)), Window(hwnd) {}

TClientDC::~TClientDC()
{
    if (Handle)
        ::ReleaseDC(Window, Handle);
}
