// Framework-internal state shared by the windows: the handle table, the
// window that holds the mouse capture, the focus bookkeeping, the cursor
// and the caret, and the windows whose client drawing must be shown.
#pragma once

#include "platform/framework/WindowApi.h"

#include <QPointer>

class QWidget;
class TWindow;

class TWindowSystem {
public:
    // Hands out a new handle for window (never 0, never reused).
    static HWND Register(TWindow* window);
    static void Unregister(HWND hwnd);
    static TWindow* Lookup(HWND hwnd);
    // The window whose outer or client widget is widget or one of its
    // ancestors; null when none.
    static TWindow* FromWidget(const QWidget* widget);
    // Marks a widget as belonging to a window handle.
    static void Tag(QWidget* widget, HWND hwnd);

    static HWND Capture;
    // The window that last had the focus (the other window of
    // WM_SETFOCUS / WM_KILLFOCUS).
    static HWND LastFocus;
    // The window SetFocus is giving the focus to (the other window of the
    // WM_KILLFOCUS sent on the way).
    static HWND PendingFocus;

    // The cursor shown now, and the window whose WM_SETCURSOR runs (the
    // cursor is shown over it).
    static HCURSOR CurrentCursor;
    static HWND CursorWindow;
    static void ApplyCursor();

    // A window drew on its client device context: show it after the message.
    static void NoteClientDrawing(TWindow* window);
    static void FlushClientDrawing();

    // The caret's owner went.
    static void WindowGone(HWND hwnd);
};
