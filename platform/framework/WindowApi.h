// The window functions of the platform, by window handle: messages, the
// window tree, placement, painting, focus, capture, timers, cursors, the
// caret, client device contexts and dropped files. Each works on the
// TWindow that owns the handle and fails (FALSE, 0 or null) for a handle
// that is not a window, as its Windows namesake does.
#pragma once

#include "platform/framework/DropFiles.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>

class QCursor;
class QIcon;
class TWindow;

struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HICON__;
using HICON = HICON__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
using UINT_PTR = uintptr_t;

constexpr int CW_USEDEFAULT = int(0x80000000);

// GetWindowLong indexes.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;

// ---------------------------------------------------------------- handles
// The window object of a handle; null when the handle is no window.
TWindow* GetWindowPtr(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// ---------------------------------------------------------------- messages
// Posted messages wait in the queue of the user-interface thread; a null
// window posts a message to the application itself (its ProcessAppMsg sees
// it). FALSE for a handle that is no window.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs the window's handling of the message at once; 0 for a handle that
// is no window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Ends the message loop with exitCode once the messages posted before have
// been handled.
void PostQuitMessage(int exitCode);

// ---------------------------------------------------------------- the window tree
HWND GetParent(HWND hwnd);
// GW_CHILD: the topmost child; GW_HWNDNEXT / GW_HWNDPREV: the sibling below /
// above; GW_HWNDFIRST / GW_HWNDLAST: the topmost / bottom sibling.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

// ---------------------------------------------------------------- state and placement
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
// Answers whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// In screen co-ordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Converts count points from the client co-ordinates of from to those of to
// (null: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest window under a screen point; null over no window.
HWND WindowFromPoint(POINT screenPoint);
// The direct child of parent under a point of parent's client area, parent
// itself when the point is inside but on no child, null outside.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// ---------------------------------------------------------------- text
int GetWindowTextA(HWND hwnd, char* buffer, int size);
int GetWindowTextLengthA(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, const char* text);
inline int GetWindowText(HWND hwnd, char* buffer, int size) { return GetWindowTextA(hwnd, buffer, size); }
inline int GetWindowTextLength(HWND hwnd) { return GetWindowTextLengthA(hwnd); }
inline BOOL SetWindowText(HWND hwnd, const char* text) { return SetWindowTextA(hwnd, text); }

// ---------------------------------------------------------------- painting
// rect null: the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Paints the window's invalid area at once.
BOOL UpdateWindow(HWND hwnd);
// A device context over the client area, outside painting. It draws on
// what the window has painted (inverting and XOR drawing remove themselves
// when drawn again) and shows after the message being handled; what it drew
// stays until that part of the window is painted again. Every context
// starts from a fresh context's state. Release it with ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// ---------------------------------------------------------------- focus, capture, activation
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---------------------------------------------------------------- timers
// A window timer posts WM_TIMER with its id every elapse milliseconds (one
// message at a time: a timer that fires again before its message was handled
// does not post a second). Setting an id again restarts it with the new
// period. Answers id, 0 for a handle that is no window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* unused = nullptr);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------- cursors
// The system cursors by their IDC_ names (module null), or a cursor resource
// of the program registered with RegisterCursorResource (by name or number).
HCURSOR LoadCursor(HINSTANCE module, const char* name);
// Makes shape the cursor resource name (a text or MAKEINTRESOURCE number).
void RegisterCursorResource(const char* name, const QCursor& shape);
// A cursor of our own from a Qt shape; free it with DestroyCursor.
HCURSOR CreateCursorFromQt(const QCursor& shape);
BOOL DestroyCursor(HCURSOR cursor);
// Shows cursor over the window that has the mouse (the capture, or the one
// under the pointer); null hides it. Answers the cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The Qt shape of a cursor (the arrow for null or a bad handle).
QCursor CursorShape(HCURSOR cursor);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// ---------------------------------------------------------------- icons
// The icon resources of the program (by name or MAKEINTRESOURCE number),
// registered by the program before its windows ask for them; LoadIcon
// answers null for one not registered. Icons are never destroyed.
HICON LoadIcon(HINSTANCE module, const char* name);
void RegisterIconResource(const char* name, const QIcon& picture);
// The picture of an icon (an empty one for null).
QIcon IconPicture(HICON icon);

// ---------------------------------------------------------------- caret
// One caret at a time, owned by a window: a solid block width x height (a
// width of 0 takes 1), or the picture of bitmap. It starts hidden.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Client co-ordinates of the caret's window.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);

// ---------------------------------------------------------------- hot keys
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
// A key with exactly these modifiers, pressed in any window of the
// program, posts WM_HOTKEY (wParam id, lParam modifiers and key) to hwnd
// and reaches no window as keyboard input. FALSE when the key is taken by
// another hot key or hwnd is no window. (They hold while the program has
// the keyboard, not system-wide.)
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
// The window and id of the hot key that a key-down with the present
// modifiers matches; false when none.
bool FindHotKey(UINT vk, HWND* hwnd, int* id, UINT* modifiers);

// ---------------------------------------------------------------- dropped files
void DragAcceptFiles(HWND hwnd, BOOL accept);

// ---------------------------------------------------------------- system
// System colour indexes used by the frames (COLOR_... values).
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
// The colour of a system colour index, from the application palette.
COLORREF GetSysColor(int index);

