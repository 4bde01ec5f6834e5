// The window of the application framework over a QWidget.
//
// A TWindow object lives apart from its window: the constructor only records
// the window's attributes (Attr) and its place in the window tree; Create
// makes the widgets, gives the window its handle (HWND), runs SetupWindow
// (which creates the child windows that were constructed before) and shows
// it when its style says WS_VISIBLE; Destroy removes the widgets and the
// handle and leaves the object. Deleting a window object deletes its child
// objects.
//
// Every input a widget receives becomes the message its response table names:
// mouse buttons, moves and the wheel (with MK_ key flags and client
// co-ordinates), keys (WM_KEYDOWN / WM_SYSKEYDOWN with virtual keys, then
// WM_CHAR / WM_SYSCHAR with the character typed, WM_KEYUP / WM_SYSKEYUP),
// focus changes, size changes, painting (WM_ERASEBKGND and WM_PAINT with a
// device context), closing, and dropped files. Input messages pass the
// application's ProcessAppMsg first, which may swallow them (accelerators
// are translated there). A message that no table entry answers, or whose
// handler calls DefaultProcessing, gets the default processing: for input
// that means the widget's own Qt handling (a wrapped Qt control edits,
// scrolls and paints itself), otherwise DefWindowProc.
//
// A class that overrides CleanupWindow or Destroy destroys its window in its
// own destructor (the base destructor can reach only the base versions).
//
// Windows whose widgets are made by other code (controls over Qt widgets,
// frames over special widgets) override PerformCreate and hand their
// widgets to AttachWidgets: the outer widget is the window as its parent
// places it; the client widget is the client area that receives input and
// painting and holds the child windows (the same widget for most windows).
#pragma once

#include "platform/framework/ResponseTable.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/shell/MessageBox.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QScrollBar;
class TApplication;
class TDC;
class TScroller;
class TWindowBridge;
class TPaintDC;

// Flags of a window object.
enum TWindowFlag : UINT {
    wfAlias = 0x0001,            // attached to widgets it did not make
    wfAutoCreate = 0x0002,       // created by its parent's SetupWindow
    wfMainWindow = 0x0004,       // the application's main window
    wfFullyCreated = 0x0008,     // SetupWindow has run
    wfPredefinedClass = 0x0010,  // its widget paints itself (a Qt control)
    wfDeleteOnClose = 0x0020,    // the object deletes itself after its window closed
    wfShrinkToClient = 0x0040,   // a frame that fits itself around its client window
};

struct TWindowAttr {
    DWORD Style = WS_CHILD | WS_VISIBLE;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    int Id = 0;
};

class TWindow : public TEventHandler {
public:
    // title: narrow text in the ANSI code page, or null.
    explicit TWindow(TWindow* parent, const char* title = nullptr);
    ~TWindow() override;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    TWindowAttr Attr;

    // ------------------------------------------------------------ identity
    HWND GetHandle() const { return Handle; }
    operator HWND() const { return Handle; }
    bool IsWindow() const { return Handle != nullptr; }
    int GetId() const { return Attr.Id; }

    void SetFlag(UINT flag) { Flags |= flag; }
    void ClearFlag(UINT flag) { Flags &= ~flag; }
    bool IsFlagSet(UINT flag) const { return (Flags & flag) != 0; }

    // ------------------------------------------------------------ family
    TWindow* GetParentO() const { return Parent; }
    TWindow* GetParent() const { return Parent; }
    // Moves the object (and its window, when both exist) under newParent.
    virtual void SetParent(TWindow* newParent);
    // Child objects in the order they were made.
    const std::vector<TWindow*>& GetChildren() const { return Children; }
    TWindow* ChildWithId(int id) const;
    // Whether this window lies (at any depth) below ancestor.
    bool IsDescendantOf(const TWindow* ancestor) const;
    // The application object.
    TApplication* GetApplication() const;

    // ------------------------------------------------------------ creation
    // Makes the window; true when it exists afterwards. Raises TXWindow when
    // a child is created before its parent.
    virtual bool Create();
    // Destroys the window (children first receive theirs); the object stays.
    virtual void Destroy(int retVal = 0);
    // Creates the child windows marked auto-create that have none yet.
    bool CreateChildren();
    // Whether the window (and each child window) agrees to close.
    virtual bool CanClose();
    // Closes the window when CanClose agrees: destroys it and, for a window
    // marked wfDeleteOnClose, deletes the object once the current message
    // has been handled. Answers whether it closed.
    bool CloseWindow(int retVal = 0);
    // The same without asking CanClose.
    void ShutDownWindow(int retVal = 0);

    // ------------------------------------------------------------ messages
    // Handles a message now, as SendMessage does.
    LRESULT HandleMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return HandleMessage(msg, wParam, lParam); }
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The processing of a message that no handler took.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT DefaultProcessing();
    // Called for every message posted to or typed into this window or one of
    // its descendants before it is dispatched; true swallows it.
    virtual bool PreProcessMsg(MSG& msg);
    // Called when the message queue has run empty; the window passes it to
    // its children. Answers whether it wants more idle calls.
    virtual bool IdleAction(long idleCount);

    // ------------------------------------------------------------ commands
    // WM_COMMAND: a command, or a notification of child control hWndCtl.
    virtual LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode);
    // WM_COMMAND_ENABLE: answers from this window's table.
    virtual void EvCommandEnable(TCommandEnabler& ce);
    // Routes an enabler along the command route that starts at
    // hInitCmdTarget and ends at this window (then the application); unanswered,
    // the command is enabled when a window on that route carries it out.
    void RouteCommandEnable(HWND hInitCmdTarget, TCommandEnabler& ce);

    // ------------------------------------------------------------ placement and state
    void MoveWindow(int x, int y, int w, int h, bool repaint = false);
    void MoveWindow(const RECT& rect, bool repaint = false);
    bool SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    bool SetWindowPos(HWND insertAfter, const RECT& rect, UINT flags);
    void BringWindowToTop();
    // Client area: (0, 0) to its width and height.
    RECT GetClientRect() const;
    void GetClientRect(RECT& rect) const { rect = GetClientRect(); }
    // The whole window in screen co-ordinates.
    RECT GetWindowRect() const;
    void GetWindowRect(RECT& rect) const { rect = GetWindowRect(); }
    void ClientToScreen(POINT& point) const;
    void ScreenToClient(POINT& point) const;
    // Answers whether it was visible before.
    virtual bool ShowWindow(int cmdShow);
    bool Show(int cmdShow) { return ShowWindow(cmdShow); }
    bool IsWindowVisible() const;
    bool IsIconic() const;
    bool IsZoomed() const;
    // Answers whether it was disabled before.
    bool EnableWindow(bool enable);
    bool IsWindowEnabled() const;

    DWORD GetStyle() const { return Attr.Style; }
    void SetStyle(DWORD style);
    void ModifyStyle(DWORD remove, DWORD add) { SetStyle((Attr.Style & ~remove) | add); }
    DWORD GetExStyle() const { return Attr.ExStyle; }
    void SetExStyle(DWORD exStyle);

    // ------------------------------------------------------------ text
    // Narrow text in the ANSI code page.
    void SetWindowText(const char* text);
    std::string GetWindowText() const;
    int GetWindowText(char* buffer, int size) const;
    int GetWindowTextLength() const;
    void SetCaption(const char* title) { SetWindowText(title); }
    // Any character: a document's name in any script. The narrow text kept
    // for GetWindowText is its ANSI form; the window shows the whole text
    // until another text is set.
    void SetWindowTextW(const std::u16string& text);
    // The text as the window shows it.
    QString GetTitleText() const;
    // While set, a window that is not shown keeps its title to itself and
    // gives it to its widget when it is shown: the title bar of a window
    // nobody sees is never laid out (its elided text starts the font
    // configuration). For runs that show no window.
    static void SetTitlesWhenShown(bool on);
    const std::string& GetCaption() const { return Title; }

    // ------------------------------------------------------------ painting
    void Invalidate(bool erase = true);
    void InvalidateRect(const RECT& rect, bool erase = true);
    void ValidateRect(const RECT& rect);
    // Paints the invalid area now.
    void UpdateWindow();
    // Shifts what the window has painted by (dx, dy) pixels and leaves the
    // uncovered part to paint (with erasing).
    void ScrollWindow(int dx, int dy);
    // Paints the window: rect is the area to paint, erase whether the
    // background still needs erasing. The base paints nothing.
    virtual void Paint(TDC& dc, bool erase, RECT& rect);
    // The background colour that the default erasing fills with (the system
    // window colour until set); CLR_NONE leaves the background alone.
    void SetBkgndColor(COLORREF color);
    COLORREF GetBkgndColor() const;
    // Client device context (see GetDC), and repainting the whole client
    // area over what was drawn on it.
    HDC GetDC();
    int ReleaseDC(HDC dc);
    void ClearClientDrawing();

    // ------------------------------------------------------------ focus, capture, cursor, caret
    HWND SetFocus();
    HWND SetCapture();
    void ReleaseCapture();
    // The cursor shown over this window when it does not answer WM_SETCURSOR.
    void SetCursor(HCURSOR cursor);
    HCURSOR GetClassCursor() const { return ClassCursor; }
    bool CreateCaret(HBITMAP bitmap, int width, int height) { return ::CreateCaret(Handle, bitmap, width, height); }
    void ShowCaret() { ::ShowCaret(Handle); }
    void HideCaret() { ::HideCaret(Handle); }
    static void SetCaretPos(int x, int y) { ::SetCaretPos(x, y); }
    static void DestroyCaret() { ::DestroyCaret(); }

    // ------------------------------------------------------------ timers
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(Handle, id, elapse); }
    bool KillTimer(UINT_PTR id) { return ::KillTimer(Handle, id) != 0; }

    // ------------------------------------------------------------ scroll bars (WS_HSCROLL, WS_VSCROLL)
    void SetScrollRange(int bar, int minPos, int maxPos, bool redraw = true);
    void GetScrollRange(int bar, int& minPos, int& maxPos) const;
    // Answers the previous position.
    int SetScrollPos(int bar, int pos, bool redraw = true);
    int GetScrollPos(int bar) const;
    // The page size of a bar (the thumb's length in positions).
    void SetScrollPage(int bar, int page);
    int GetScrollPage(int bar) const;
    TScroller* GetScroller() const { return Scroller; }
    // Takes ownership of scroller (deleting the previous one).
    void SetScroller(TScroller* scroller);

    // ------------------------------------------------------------ miscellany
    void DragAcceptFiles(bool accept);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // ------------------------------------------------------------ Qt side
    QWidget* GetWidget() const { return Outer.data(); }
    QWidget* GetClientWidget() const { return Client.data(); }

protected:
    // Makes the widgets (the base: a plain widget, or a scrolling area for
    // WS_HSCROLL / WS_VSCROLL) and hands them to AttachWidgets.
    virtual void PerformCreate();
    // Runs after the window exists: creates the children.
    virtual void SetupWindow();
    // Runs before the window is destroyed.
    virtual void CleanupWindow();
    // The widget children of this window's client area are placed in.
    QWidget* ParentWidget() const;
    void AttachWidgets(QWidget* outer, QWidget* client);
    // Applies Attr's position and size to the outer widget (a top-level
    // window of default size gets a size of its own).
    virtual void ApplyAttrGeometry();
    // The plain widget of a window: takes its input, leaves its painting
    // to the window.
    static QWidget* NewPlainWidget(QWidget* parent);

    // Handlers of the framework's own table.
    void EvClose();
    void EvDestroy();
    void EvPaint();
    bool EvEraseBkgnd(HDC dc);
    void EvSize(UINT sizeType, const SIZE& size);
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    bool EvSetCursor(HWND hWndCursor, UINT hitTest, UINT mouseMsg);

    TWindow* Parent = nullptr;
    std::vector<TWindow*> Children;
    std::string Title;
    // The whole text of SetWindowTextW; it stands while Title is its ANSI form.
    std::u16string WideTitle;
    TScroller* Scroller = nullptr;

private:
    friend class TWindowBridge;
    friend class TPaintDC;
    friend class TScroller;
    friend class TWindowSystem;

    struct TEventFrame {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool fromQt;
        bool qtDefault;
    };

    LRESULT DispatchToTable(UINT msg, WPARAM wParam, LPARAM lParam);
    void DestroyWidgets();
    QScrollBar* ScrollBar(int bar) const;
    void SendSizeIfChanged();
    void PaintClientArea(const QRegion& region);
    void RemoveChild(TWindow* child);
    // Gives the widget the window's title, now or, while titles wait for
    // the window to be shown, when it is shown.
    void ApplyTitle();

    static bool TitlesWhenShown;
    bool TitlePending = false;

    HWND Handle = nullptr;
    UINT Flags = wfAutoCreate;
    QPointer<QWidget> Outer;
    QPointer<QWidget> Client;
    std::unique_ptr<TWindowBridge> Bridge;
    std::vector<TEventFrame> EventStack;
    HCURSOR ClassCursor = nullptr;
    COLORREF BkgndColor = 0xFFFFFFFE;  // the system window colour
    SIZE LastClientSize{-1, -1};

    // Painting: the window's screen (a bitmap of its client area holding
    // what it painted and what was drawn on its client contexts, shown on
    // the widget at each paint event), the area still to paint, and the
    // client contexts handed out and not yet released.
    HDC ScreenDC = nullptr;
    HBITMAP ScreenBitmap = nullptr;
    HBITMAP ScreenOldBitmap = nullptr;
    QRegion InvalidRegion;
    bool EraseNeeded = false;
    int ClientDCUsers = 0;
    struct TPaintState {
        HDC dc;
        bool erase;
        RECT rect;
    };
    const TPaintState* CurrentPaint = nullptr;

    DECLARE_RESPONSE_TABLE(TWindow);
};
