/*
 * Carries windows with Windows-style messages on Qt widgets. Create makes an outer and a client
 * widget, registers a handle and installs an event filter that turns Qt events into messages.
 * Input passes the application's filter, then the window's response table, then DefWindowProc. A
 * stack of event frames lets DefaultProcessing repeat the current message and tells the event
 * filter whether Qt should act too. Painting goes into a bitmap kept by the window, from which the
 * widget is refreshed. Handlers may destroy their own window, so the event filter looks the handle
 * up again after a dispatch.
 */
#include "platform/framework/TWindow.h"
#include "platform/framework/DragOverlay.h"

#include "platform/framework/TEdit.h"

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TScroller.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/WindowSystem.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/shell/MessageBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

// ================================================================ widgets

namespace {

// The widget of a plain window: it takes the input it is given (so nothing
// travels on to its parent widget, as Windows never passes input on) and
// leaves its painting to the window.
class TWindowWidget : public QWidget {
public:
    explicit TWindowWidget(QWidget* parent) : QWidget(parent)
    {
        // Qt need not clear the widget before a paint event, because PaintClientArea covers the
        // whole exposed region from the window's bitmap. Clearing it first would only cause
        // flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
};

// The widget of a window with scroll bars: the viewport is the client area.
class TScrollWindowWidget : public QAbstractScrollArea {
public:
    explicit TScrollWindowWidget(QWidget* parent) : QAbstractScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // Using the same widget class for the viewport gives a scrolling window the same input and
        // painting rules as a plain one.
        setViewport(new TWindowWidget(nullptr));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    // The window scrolls its content itself when it handles the scroll messages.
    void scrollContentsBy(int, int) override {}
    // The base class would scroll on arrow and page keys; here scrolling is left to the window's
    // own message handlers.
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
};

// Builds the key-state word of mouse messages from the buttons and modifiers held: the left button
// with Shift gives MK_LBUTTON | MK_SHIFT, which is 5.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::BackButton)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::ForwardButton)
        flags |= MK_XBUTTON2;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Relies on the message numbers standing in the order down, up, double click for every button:
// WM_LBUTTONDOWN is 0x201, the release 0x202 and the double click 0x203. Other buttons and event
// types give 0, which Mouse takes as having no message.
UINT MouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    int base = 0;
    switch (button) {
    case Qt::LeftButton:
        base = WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        base = WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        base = WM_MBUTTONDOWN;
        break;
    default:
        return 0;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        return UINT(base);
    case QEvent::MouseButtonRelease:
        return UINT(base + 1);
    case QEvent::MouseButtonDblClick:
        return UINT(base + 2);
    default:
        return 0;
    }
}

COLORREF SystemWindowColour()
{
    return GetSysColor(COLOR_WINDOW);
}

// The far edges are computed from the size because QRect::right() names the last pixel inside
// while a RECT's right lies one beyond. A QRect at 10 with width 5 has right() 14 but becomes a
// RECT from 10 to 15.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The edges are subtracted as they stand, so a RECT with swapped edges gives an invalid QRect;
// callers that take rectangles from outside normalize them first.
QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Sets the drawing state of a context back to what a fresh window context has.
void ResetDCState(HDC dc)
{
    // Callers save the context before this reset and restore it afterwards, so what a paint
    // handler or a borrower of the context selects does not leak into the next use.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    MoveToEx(dc, 0, 0, nullptr);
}

} // namespace

// ================================================================ the event bridge

// Turns the events of a window's widgets into its messages.
class TWindowBridge : public QObject {
public:
    explicit TWindowBridge(TWindow* window) : W(window) {}

    bool eventFilter(QObject* object, QEvent* e) override;

    // Delivers a message made from a Qt event: filter, then the window's
    // table. True when Qt must not process the event itself.
    // filter false: the message has been through the application's filter.
    static bool Deliver(TWindow* target, MSG& msg, bool filter = true);

private:
    bool Mouse(QMouseEvent* e);
    bool Wheel(QWheelEvent* e);
    bool Key(QKeyEvent* e);
    bool Drop(QDropEvent* e);

    TWindow* W;
};

// Runs one message through the filter and the window's table and reports whether Qt is to be kept
// from the event. The window is found again by its handle after each step that can run handlers,
// as any of them may have destroyed it. The answer is false only when the default processing was
// reached and left the event to Qt.
bool TWindowBridge::Deliver(TWindow* target, MSG& msg, bool filter)
{
    HWND hwnd = target->GetHandle();
    bool keepFromQt = true;
    try {
        if (filter && FilterMessage(msg)) {
            TWindowSystem::FlushClientDrawing();
            return true;
        }
        TWindow* w = GetWindowPtr(hwnd);
        if (!w)
            return true;
        // DispatchToTable is used instead of HandleMessage because the frame has to be marked as
        // coming from Qt; HandleMessage would push one that is not, and DefWindowProc could not
        // pass the event back.
        w->EventStack.push_back(TWindow::TEventFrame{msg.message, msg.wParam, msg.lParam, true, false});
        try {
            w->DispatchToTable(msg.message, msg.wParam, msg.lParam);
        } catch (...) {
            // The stack is part of the window, so it is touched only while the handle still leads
            // to the same object.
            if (GetWindowPtr(hwnd) == w)
                w->EventStack.pop_back();
            throw;
        }
        if (GetWindowPtr(hwnd) == w) {
            // Read before the pop, since the flag lives in the frame that DefWindowProc marked.
            keepFromQt = !w->EventStack.back().qtDefault;
            w->EventStack.pop_back();
        }
    } catch (...) {
        // Qt's event loop does not let exceptions pass through it, so the exception is handed to
        // SuspendThrow here. The event then counts as handled.
        SuspendThrow(std::current_exception());
    }
    TWindowSystem::FlushClientDrawing();
    return keepFromQt;
}

namespace {

bool InDialog(const TWindow& w)
{
    // The search starts at the parent, so a dialog does not count as being in a dialog itself.
    for (const TWindow* p = w.GetParentO(); p; p = p->GetParentO())
        if (dynamic_cast<const TDialog*>(p))
            return true;
    return false;
}

} // namespace

// Receives the events of both the outer and the client widget and picks those that become
// messages. Returning true stops Qt's own handling. Where the two widgets differ, the client test
// keeps mouse, wheel, size and paint events of the outer widget from being taken for the client
// area's.
bool TWindowBridge::eventFilter(QObject* object, QEvent* e)
{
    TWindow* w = W;
    if (!w->IsWindow())
        return false;
    const bool onClient = object == w->Client;
    const bool onOuter = object == w->Outer;
    const bool predefined = w->IsFlagSet(wfPredefinedClass);

    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (!onClient)
            return false;
        return Mouse(static_cast<QMouseEvent*>(e));
    case QEvent::Wheel:
        if (!onClient)
            return false;
        return Wheel(static_cast<QWheelEvent*>(e));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return Key(static_cast<QKeyEvent*>(e));
    case QEvent::ShortcutOverride:
        // Keys reach the window as key messages; accelerators are the
        // framework's, not Qt's shortcuts.
        if (!predefined)
            e->accept();
        return false;
    case QEvent::FocusIn: {
        // A dialog's field that gets the focus because the dialog became
        // active (its first field as it opens, the last one used as the user
        // comes back) has its text selected, so that typing replaces it.
        // Fields of other windows keep their caret.
        if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason)
            if (auto* line = qobject_cast<QLineEdit*>(object); line && !line->isReadOnly() && InDialog(*w))
                line->selectAll();
        // LastFocus still names the window that had the focus before; it goes into wParam, as
        // WM_SETFOCUS expects, and only then is replaced. A window regaining the focus from itself
        // reports null.
        HWND other = TWindowSystem::LastFocus;
        if (other == w->Handle)
            other = nullptr;
        TWindowSystem::LastFocus = w->Handle;
        MSG msg{w->Handle, WM_SETFOCUS, WPARAM(other), 0, 0, {}};
        Deliver(w, msg);
        return false;
    }
    case QEvent::FocusOut: {
        // The receiver of the focus is looked for among Qt's widgets first, then in PendingFocus.
        // When neither leads to another window, wParam is null.
        TWindow* next = TWindowSystem::FromWidget(QApplication::focusWidget());
        if (!next)
            next = GetWindowPtr(TWindowSystem::PendingFocus);
        HWND other = next && next != w ? next->GetHandle() : nullptr;
        MSG msg{w->Handle, WM_KILLFOCUS, WPARAM(other), 0, 0, {}};
        Deliver(w, msg);
        return false;
    }
    case QEvent::Show:
        // A title kept back while the window was not shown (SetTitlesWhenShown)
        // reaches the widget before it is seen, however it came to be shown.
        if (onOuter && w->TitlePending) {
            w->TitlePending = false;
            w->Outer->setWindowTitle(w->GetTitleText());
        }
        return false;
    case QEvent::Resize:
        if (onClient) {
            // WM_SIZE goes out only when the client size really differs from the last one
            // reported.
            w->SendSizeIfChanged();
            TWindowSystem::FlushClientDrawing();
        }
        return false;
    case QEvent::Paint:
        // Predefined controls are drawn by their Qt widget, so their paint events pass through
        // untouched.
        if (!onClient || predefined)
            return false;
        try {
            w->PaintClientArea(static_cast<QPaintEvent*>(e)->region());
        } catch (...) {
            SuspendThrow(std::current_exception());
        }
        return true;
    case QEvent::Close: {
        if (!onOuter && !onClient)
            return false;
        // Qt must not close the widget on its own: the event is refused and WM_CLOSE decides. The
        // window goes only if its handler destroys it.
        static_cast<QCloseEvent*>(e)->ignore();
        MSG msg{w->Handle, WM_CLOSE, 0, 0, 0, {}};
        Deliver(w, msg);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        // Accepting the drag here is what makes Qt send the drop later. Only drags that carry URLs
        // over a window accepting files qualify.
        if (onClient && (w->Attr.ExStyle & WS_EX_ACCEPTFILES) && d->mimeData() && d->mimeData()->hasUrls()) {
            d->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop:
        if (!onClient || !(w->Attr.ExStyle & WS_EX_ACCEPTFILES))
            return false;
        return Drop(static_cast<QDropEvent*>(e));
    case QEvent::ContextMenu:
        // A window of the framework's own gets no menu from Qt, while predefined controls keep the
        // one their widget offers.
        return !predefined;
    default:
        return false;
    }
}

// Translates a mouse event, sends it to the window holding the capture when there is one, and lets
// the cursor be set before the message itself is delivered.
bool TWindowBridge::Mouse(QMouseEvent* e)
{
    NoteInputEvent(*e);
    NoteCursorPos(e->globalPosition().toPoint().x(), e->globalPosition().toPoint().y());
    TWindow* target = W;
    QPoint point = e->position().toPoint();
    // The position is mapped again for the capture holder, because mouse messages carry client
    // coordinates of the window that receives them.
    if (TWindowSystem::Capture && TWindowSystem::Capture != W->Handle) {
        TWindow* holder = GetWindowPtr(TWindowSystem::Capture);
        if (holder && holder->Client) {
            target = holder;
            point = holder->Client->mapFromGlobal(e->globalPosition().toPoint());
        }
    }
    UINT message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : MouseMessage(e->type(), e->button());
    // A button without a message is swallowed for the framework's own windows but still reaches
    // the widget of a predefined control.
    if (message == 0)
        return !W->IsFlagSet(wfPredefinedClass);
    const WPARAM keys = MouseKeyFlags(e->buttons(), e->modifiers());
    const LPARAM where = MakePointLParam(point.x(), point.y());
    const HWND hwnd = target->Handle;

    // The cursor is settled before the move or press arrives, unless the
    // mouse is captured.
    if (!TWindowSystem::Capture && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
                                    message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
        TWindowSystem::CursorWindow = hwnd;
        try {
            // The low word of lParam is the hit code and the high word the mouse message that
            // caused the question, as WM_SETCURSOR lays them out.
            target->HandleMessage(WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WORD(message)));
        } catch (...) {
            SuspendThrow(std::current_exception());
        }
        // The cursor handler may have destroyed the window; the mouse message then has nowhere to
        // go.
        if (!GetWindowPtr(hwnd))
            return true;
    }
    MSG msg{hwnd, message, keys, where, 0, {}};
    const QPoint global = e->globalPosition().toPoint();
    msg.pt = POINT{global.x(), global.y()};
    // When another window took the message, Qt must not let the widget under the pointer act on
    // the event as well, whatever the receiver answered.
    const bool redirected = target != W;
    const bool handled = Deliver(target, msg);
    return redirected ? true : handled;
}

// Vertical movement wins when both directions are present. One notch is 120 both in Qt's angle
// delta and in the message, so the amount needs no scaling; a notch the other way, -120, travels
// as the word 0xFF88. Unlike the other mouse messages, the position is in screen coordinates.
bool TWindowBridge::Wheel(QWheelEvent* e)
{
    NoteInputEvent(*e);
    const QPoint delta = e->angleDelta();
    const bool horizontal = delta.y() == 0 && delta.x() != 0;
    const int amount = horizontal ? delta.x() : delta.y();
    const UINT keys = MouseKeyFlags(e->buttons(), e->modifiers());
    const QPoint global = e->globalPosition().toPoint();
    MSG msg{W->Handle, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(SHORT(amount))),
            MakePointLParam(global.x(), global.y()), 0, POINT{global.x(), global.y()}};
    return Deliver(W, msg);
}

// Turns one key event into a key message and, on a press, the character messages that follow it.
// It does not use Deliver for the key message, because it has to tell a key taken by the filter,
// which ends everything, from one that a handler answered, after which the character still comes.
bool TWindowBridge::Key(QKeyEvent* e)
{
    NoteInputEvent(*e);
    TWindow* w = W;
    const HWND hwnd = w->Handle;
    const bool press = e->type() == QEvent::KeyPress;
    // While a key is held Qt reports repeated releases between the presses, but Windows sends only
    // repeated key-downs; these releases produce no message.
    if (!press && e->isAutoRepeat())
        return !w->IsFlagSet(wfPredefinedClass);
    const UINT vk = VirtualKeyFromQtKey(e->key(), e->modifiers());
    // Alt together with Ctrl is how AltGr arrives on many keyboards, so the pair does not make a
    // system key and its characters come as WM_CHAR.
    const bool alt = e->modifiers().testFlag(Qt::AltModifier) && !e->modifiers().testFlag(Qt::ControlModifier);
    const bool sys = alt || vk == VK_F10 || (vk == VK_MENU);

    // lParam: repeat count, scan code, extended, context (Alt), previous
    // state, transition.
    UINT high = WORD(e->nativeScanCode() & 0xFF);
    if (e->modifiers().testFlag(Qt::KeypadModifier) && vk != 0 && (vk < VK_NUMPAD0 || vk > VK_DIVIDE))
        high |= KF_EXTENDED;
    if (alt)
        high |= KF_ALTDOWN;
    if (press && e->isAutoRepeat())
        high |= KF_REPEAT;
    if (!press)
        high |= KF_REPEAT | KF_UP;
    // The low word is the repeat count, always 1 here. For a release without Alt and scan code
    // 0x1E, the high word is 0x1E | 0x4000 | 0x8000 = 0xC01E, so the low 32 bits read 0xC01E0001.
    const LPARAM keyData = LPARAM(MAKELONG(1, WORD(high)));

    // A hot key goes to its window as WM_HOTKEY instead of being typed.
    if (press && vk != 0) {
        HWND hotWindow = nullptr;
        int hotId = 0;
        UINT hotModifiers = 0;
        // The check comes before any key message, so neither the focused window nor the filter
        // sees a hot key's press.
        if (FindHotKey(vk, &hotWindow, &hotId, &hotModifiers)) {
            ::PostMessage(hotWindow, WM_HOTKEY, WPARAM(hotId), MAKELPARAM(WORD(hotModifiers), WORD(vk)));
            return true;
        }
    }

    bool handled = true;
    if (vk != 0) {
        UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        MSG msg{hwnd, message, WPARAM(vk), keyData, 0, {}};
        GetCursorPos(&msg.pt);
        // Swallowed by the filter (an accelerator): no character follows.
        if (FilterMessage(msg)) {
            TWindowSystem::FlushClientDrawing();
            return true;
        }
        TWindow* now = GetWindowPtr(hwnd);
        if (!now)
            return true;
        // Pushed here just as Deliver does it, so that the default processing can mark the key as
        // Qt's to handle.
        now->EventStack.push_back(TWindow::TEventFrame{msg.message, msg.wParam, msg.lParam, true, false});
        try {
            now->DispatchToTable(msg.message, msg.wParam, msg.lParam);
        } catch (...) {
            SuspendThrow(std::current_exception());
        }
        // The exception was caught above without leaving the method, so this one place takes the
        // frame off in both cases, provided the window still exists.
        if (GetWindowPtr(hwnd) == now) {
            handled = !now->EventStack.back().qtDefault;
            now->EventStack.pop_back();
        }
        TWindowSystem::FlushClientDrawing();
    }
    // Releases type nothing, and a window destroyed by its key-down handler can take no character.
    if (!press || !GetWindowPtr(hwnd))
        return handled;

    // The character the key types follows its key-down, as a message of its own.
    const char16_t ch = CharacterFromKeyEvent(*e);
    if (ch == 0)
        return handled;
    // A character beyond the basic plane comes as its two UTF-16 units.
    std::u16string units(1, ch);
    // For U+1F600 the units are 0xD83D and 0xDE00, and the window gets two character messages in
    // that order. A high half without its partner is sent alone.
    const QString text = e->text();
    if (QChar::isHighSurrogate(ch) && text.size() >= 2 && text.at(1).isLowSurrogate())
        units.push_back(char16_t(text.at(1).unicode()));
    bool charHandled = true;
    for (char16_t unit : units) {
        // Looked up anew for every unit, since the handler of the first may have destroyed the
        // window.
        TWindow* target = GetWindowPtr(hwnd);
        if (!target)
            break;
        MSG chr{hwnd, alt ? WM_SYSCHAR : WM_CHAR, WPARAM(unit), keyData, 0, {}};
        GetCursorPos(&chr.pt);
        // A character taken by the filter (an accelerator) ends the key: Qt
        // must not hand the key on to the parent windows, whose frame would
        // translate it a second time.
        bool filtered = false;
        try {
            filtered = FilterMessage(chr);
        } catch (...) {
            SuspendThrow(std::current_exception());
            filtered = true;
        }
        if (filtered) {
            TWindowSystem::FlushClientDrawing();
            return true;
        }
        // Deliver stands first so that it runs for every unit; the other way round, an unhandled
        // first unit would cut off the second. The filter has already seen the message above,
        // hence false.
        charHandled = Deliver(target, chr, false) && charHandled;
    }
    // A key that types a character is typed by its character message (as
    // a control types what WM_CHAR brings, not what WM_KEYDOWN does): the
    // key-down's default processing must not type it a second time. Keys
    // that type control characters (Backspace, Ctrl+A, Return ...) edit on
    // their key-down, so either message's default processing lets Qt act.
    return ch >= 32 ? charHandled : handled && charHandled;
}

// Collects the local files of a drop and posts them as one WM_DROPFILES. URLs that are not local
// files are skipped, and a drop with nothing left is accepted without a message.
bool TWindowBridge::Drop(QDropEvent* e)
{
    std::vector<std::string> files;
    if (e->mimeData())
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile())
                files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    e->acceptProposedAction();
    if (files.empty())
        return true;
    const QPoint p = e->position().toPoint();
    const bool inClient = W->Client && W->Client->rect().contains(p);
    HDROP drop = CreateDropHandle(files, POINT{p.x(), p.y()}, inClient);
    // With a successful post the handle belongs to the message's receiver, who must finish it. If
    // posting fails nobody else will, so it is released here.
    if (!::PostMessage(W->Handle, WM_DROPFILES, WPARAM(drop), 0))
        DragFinish(drop);
    return true;
}

// ================================================================ TWindow

DEFINE_RESPONSE_TABLE(TWindow)
    EV_WM_CLOSE,
    EV_WM_DESTROY,
    EV_WM_PAINT,
    EV_WM_SIZE,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
END_RESPONSE_TABLE;

// The window enters its parent's child list at once, long before it has a widget; CreateChildren
// relies on that list. Only a window without a parent gets the overlapped style here.
TWindow::TWindow(TWindow* parent, const char* title) : Parent(parent), Title(title ? title : "")
{
    if (Parent)
        Parent->Children.push_back(this);
    else
        Attr.Style = WS_OVERLAPPEDWINDOW;
}

// Destroys the window, then the child objects, then leaves the parent's list. When Destroy runs
// from here the derived part is already gone, so overridden methods are not reached: a class that
// needs its own CleanupWindow must have Destroy called earlier.
TWindow::~TWindow()
{
    Destroy();
    // Children go with their parent; each removes itself from Children.
    while (!Children.empty())
        delete Children.back();
    if (Parent)
        Parent->RemoveChild(this);
    delete Scroller;
    Scroller = nullptr;
}

void TWindow::RemoveChild(TWindow* child)
{
    Children.erase(std::remove(Children.begin(), Children.end(), child), Children.end());
}

TApplication* TWindow::GetApplication() const
{
    return GetApplicationObject();
}

TWindow* TWindow::ChildWithId(int id) const
{
    for (TWindow* child : Children)
        if (child->Attr.Id == id)
            return child;
    return nullptr;
}

// A window is not its own descendant, so callers that accept the window itself have to test for it
// separately.
bool TWindow::IsDescendantOf(const TWindow* ancestor) const
{
    for (const TWindow* w = Parent; w; w = w->Parent)
        if (w == ancestor)
            return true;
    return false;
}

// The object changes lists in any case; the widget moves only when it and the new parent's client
// widget exist. An MDI subwindow is left where its area holds it.
void TWindow::SetParent(TWindow* newParent)
{
    if (newParent == Parent)
        return;
    if (Parent)
        Parent->RemoveChild(this);
    Parent = newParent;
    if (Parent)
        Parent->Children.push_back(this);
    if (Outer && Parent && Parent->Client && !qobject_cast<QMdiSubWindow*>(Outer.data())) {
        // Qt hides a widget when its parent changes, so the visibility is noted before and
        // restored after the move.
        const bool visible = Outer->isVisibleTo(Outer->parentWidget());
        Outer->setParent(Parent->ParentWidget());
        Outer->setVisible(visible || (Attr.Style & WS_VISIBLE));
    }
}

QWidget* TWindow::ParentWidget() const
{
    return Client.data();
}

// ---------------------------------------------------------------- creation

bool TWindow::Create()
{
    // A second call is harmless and does not set the window up again.
    if (Handle)
        return true;
    if ((Attr.Style & WS_CHILD) && (!Parent || !Parent->IsWindow()))
        throw TXWindow("(a child window was created before its parent)");
    // This step must leave both widget pointers set, normally through AttachWidgets; otherwise
    // creation fails with an exception below.
    PerformCreate();
    if (!Outer || !Client)
        throw TXWindow();
    // The handle has to exist before the widgets are tagged and the scroll bars connected, since
    // both work with it.
    Handle = TWindowSystem::Register(this);
    TWindowSystem::Tag(Outer, Handle);
    TWindowSystem::Tag(Client, Handle);
    Bridge = std::make_unique<TWindowBridge>(this);
    Outer->installEventFilter(Bridge.get());
    if (Client != Outer)
        Client->installEventFilter(Bridge.get());
    // Without tracking, Qt reports mouse moves only while a button is down, and WM_MOUSEMOVE would
    // be missing for plain hovering.
    Client->setMouseTracking(true);
    if (!IsFlagSet(wfPredefinedClass))
        Client->setFocusPolicy((Attr.Style & WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(Outer.data())) {
        for (int bar : {SB_HORZ, SB_VERT}) {
            QScrollBar* sb = bar == SB_HORZ ? area->horizontalScrollBar() : area->verticalScrollBar();
            const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
            const HWND hwnd = Handle;
            // The bridge is the connection's context, so the connection ends when the bridge is
            // deleted. The function keeps the handle rather than the window pointer and can
            // therefore notice that the window is gone.
            QObject::connect(sb, &QAbstractSlider::actionTriggered, Bridge.get(), [sb, message, hwnd](int action) {
                UINT code;
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd:
                    code = SB_LINEDOWN;
                    break;
                case QAbstractSlider::SliderSingleStepSub:
                    code = SB_LINEUP;
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    code = SB_PAGEDOWN;
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    code = SB_PAGEUP;
                    break;
                case QAbstractSlider::SliderToMinimum:
                    code = SB_TOP;
                    break;
                case QAbstractSlider::SliderToMaximum:
                    code = SB_BOTTOM;
                    break;
                case QAbstractSlider::SliderMove:
                    code = SB_THUMBTRACK;
                    break;
                default:
                    return;
                }
                // The bar moves only when the window moves it; a dragged
                // thumb follows the pointer.
                const int wanted = sb->sliderPosition();
                // When Qt signals an action, the slider's position has already moved but its value
                // has not. With value 10 and a step of 1, wanted is 11; the position goes back to
                // 10 and SB_LINEDOWN is sent, so the bar stays put unless the handler sets it.
                if (action != QAbstractSlider::SliderMove)
                    sb->setSliderPosition(sb->value());
                TWindow* w = GetWindowPtr(hwnd);
                if (!w)
                    return;
                MSG msg{hwnd, message, MAKEWPARAM(WORD(code), WORD(wanted)), 0, 0, {}};
                TWindowBridge::Deliver(w, msg);
            });
            QObject::connect(sb, &QAbstractSlider::sliderReleased, Bridge.get(), [sb, message, hwnd] {
                // Letting go of the thumb sends the final position and then the end of scrolling.
                // The handler of the first may destroy the window, so it is looked up for each.
                for (UINT code : {SB_THUMBPOSITION, SB_ENDSCROLL}) {
                    TWindow* w = GetWindowPtr(hwnd);
                    if (!w)
                        return;
                    MSG msg{hwnd, message, MAKEWPARAM(WORD(code), WORD(sb->sliderPosition())), 0, 0, {}};
                    TWindowBridge::Deliver(w, msg);
                }
            });
        }
    }
    // Geometry, title and state are applied before SetupWindow, so that code run there already
    // finds the client area at its size.
    ApplyAttrGeometry();
    if (!Title.empty() || !(Attr.Style & WS_CHILD))
        ApplyTitle();
    if (Attr.Style & WS_DISABLED)
        Outer->setEnabled(false);
    if (Attr.ExStyle & WS_EX_ACCEPTFILES)
        Client->setAcceptDrops(true);

    // Creates the children by default. The fully created flag is set only after it returns.
    SetupWindow();
    SetFlag(wfFullyCreated);
    if (!Handle)
        return false;  // SetupWindow destroyed it
    // Usually the first WM_SIZE: LastClientSize starts out different from any real size, and by
    // now the children exist to be laid out.
    SendSizeIfChanged();
    // A window made without WS_VISIBLE stays hidden until it is shown, also
    // when its parent is shown later (Qt would show it with the parent).
    if (Attr.Style & WS_VISIBLE)
        Outer->show();
    else
        Outer->hide();
    return true;
}

// Chooses the widgets by style: with a scroll bar style a scroll area whose viewport is the client
// area, otherwise one widget serving as both. Only a child window is placed inside its parent's
// client widget.
void TWindow::PerformCreate()
{
    QWidget* parentWidget = nullptr;
    if (Attr.Style & WS_CHILD)
        parentWidget = Parent ? Parent->ParentWidget() : nullptr;
    if (Attr.Style & (WS_HSCROLL | WS_VSCROLL)) {
        // The area starts with both bars shown as needed; the one the style does not name is
        // switched off for good.
        auto* area = new TScrollWindowWidget(parentWidget);
        if (!(Attr.Style & WS_HSCROLL))
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!(Attr.Style & WS_VSCROLL))
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        AttachWidgets(area, area->viewport());
    } else {
        auto* widget = new TWindowWidget(parentWidget);
        AttachWidgets(widget, widget);
    }
    // A top-level window with an owner stays above it.
    if (!(Attr.Style & WS_CHILD) && Parent && Parent->GetWidget()) {
        Outer->setParent(Parent->GetWidget()->window(), Qt::Window);
    }
}

QWidget* TWindow::NewPlainWidget(QWidget* parent)
{
    return new TWindowWidget(parent);
}

void TWindow::AttachWidgets(QWidget* outer, QWidget* client)
{
    Outer = outer;
    // Without a separate client the outer widget plays both parts.
    Client = client ? client : outer;
}

// Turns the creation attributes into widget geometry. A top-level window with a default or
// non-positive size gets 640 by 480, and with a default X its place is left to the desktop. A
// child treats defaults as 0 and clamps negative sizes to 0, so one created without a size stays
// empty until it is moved.
void TWindow::ApplyAttrGeometry()
{
    if (!Outer)
        return;
    if (Outer->isWindow()) {
        int w = Attr.W == CW_USEDEFAULT || Attr.W <= 0 ? 640 : Attr.W;
        int h = Attr.H == CW_USEDEFAULT || Attr.H <= 0 ? 480 : Attr.H;
        if (Attr.X != CW_USEDEFAULT)
            Outer->move(Attr.X, Attr.Y);
        Outer->resize(w, h);
    } else {
        const int x = Attr.X == CW_USEDEFAULT ? 0 : Attr.X;
        const int y = Attr.Y == CW_USEDEFAULT ? 0 : Attr.Y;
        const int w = Attr.W == CW_USEDEFAULT ? 0 : std::max(0, Attr.W);
        const int h = Attr.H == CW_USEDEFAULT ? 0 : std::max(0, Attr.H);
        Outer->setGeometry(x, y, w, h);
    }
    if (!Outer->isVisible()) {
        // A hidden widget learns its size only when shown: lay it out now so
        // that its client area has its size at once, as a window's has.
        QResizeEvent resize(Outer->size(), Outer->size());
        QCoreApplication::sendEvent(Outer, &resize);
    }
}

void TWindow::SetupWindow()
{
    CreateChildren();
}

bool TWindow::CreateChildren()
{
    // A copy: children may be added while others are created.
    const std::vector<TWindow*> children = Children;
    // Every child is attempted even after one has failed; the result is true only if all
    // succeeded. Children without wfAutoCreate, or already created, are passed over.
    bool ok = true;
    for (TWindow* child : children)
        if (child->IsFlagSet(wfAutoCreate) && !child->IsWindow())
            ok = child->Create() && ok;
    return ok;
}

// Called first in Destroy, while the handle, the children and the widgets still exist.
void TWindow::CleanupWindow() {}

bool TWindow::CanClose()
{
    // The first child that refuses ends the question, so the ones after it are not asked. Children
    // without a window have no say.
    for (TWindow* child : Children)
        if (child->IsWindow() && !child->CanClose())
            return false;
    return true;
}

// Takes the window apart in a fixed order: cleanup and WM_DESTROY while everything still works,
// then the children, then the handle's entries elsewhere, and the widgets last. The object itself
// stays and can be created again.
void TWindow::Destroy(int)
{
    if (!Handle)
        return;
    const HWND hwnd = Handle;
    CleanupWindow();
    HandleMessage(WM_DESTROY);
    // Works on a copy of the list, because destroying a child can run handlers that change
    // Children.
    for (TWindow* child : std::vector<TWindow*>(Children))
        child->Destroy();
    // A handler above may have called Destroy itself; the inner call has then done the rest.
    if (!Handle)
        return;
    if (TWindowSystem::Capture == hwnd)
        ::ReleaseCapture();
    if (TWindowSystem::LastFocus == hwnd)
        TWindowSystem::LastFocus = nullptr;
    TWindowSystem::WindowGone(hwnd);
    // Whatever the queue still holds for this handle is dropped before the handle ceases to be
    // registered.
    TMessageQueue::Instance().Forget(hwnd);
    TWindowSystem::Unregister(hwnd);
    // Cleared before the widgets go, so events they still send find no window behind them.
    Handle = nullptr;
    ClearFlag(wfFullyCreated);
    DestroyWidgets();
}

void TWindow::DestroyWidgets()
{
    ClearOverlay(*this);
    if (ScreenDC) {
        // A bitmap cannot be deleted while it is selected, so the original one is put back first.
        SelectObject(ScreenDC, ScreenOldBitmap);
        DeleteDC(ScreenDC);
        DeleteObject(ScreenBitmap);
        ScreenDC = nullptr;
        ScreenBitmap = nullptr;
    }
    ClientDCUsers = 0;
    InvalidRegion = QRegion();
    // An impossible size, so that creating the window again reports its size even if it is the
    // same as before.
    LastClientSize = SIZE{-1, -1};
    if (Bridge) {
        if (Outer)
            Outer->removeEventFilter(Bridge.get());
        if (Client)
            Client->removeEventFilter(Bridge.get());
    }
    // The bridge may be inside its own event filter now: it goes later.
    if (Bridge)
        Bridge.release()->deleteLater();
    // A guarded pointer: it turns null by itself should the widget be deleted meanwhile.
    QPointer<QWidget> outer = Outer;
    Outer = nullptr;
    Client = nullptr;
    if (!outer)
        return;
    outer->hide();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer.data())) {
        if (sub->mdiArea())
            sub->mdiArea()->removeSubWindow(sub);
    } else if (!outer->isWindow()) {
        outer->setParent(nullptr);
    }
    // Deleted later because this may run inside one of the widget's own events, such as a close.
    outer->deleteLater();
}

// ---------------------------------------------------------------- messages

LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The frame records the message so that DefaultProcessing can repeat it with its original
    // arguments. It is not marked as coming from Qt, so DefWindowProc carries out the default
    // itself.
    EventStack.push_back(TEventFrame{msg, wParam, lParam, false, false});
    const size_t depth = EventStack.size();
    LRESULT result = 0;
    try {
        result = DispatchToTable(msg, wParam, lParam);
    } catch (...) {
        // Cuts the stack back to its height before this message, along with anything left above.
        // With two frames before, depth is 3 and the stack returns to 2. A stack that is already
        // shorter is left alone.
        if (EventStack.size() >= depth)
            EventStack.resize(depth - 1);
        throw;
    }
    if (EventStack.size() >= depth)
        EventStack.resize(depth - 1);
    return result;
}

// Finds the handler of a message: commands have routes of their own, then comes this window's
// table, for the main window also the application's, and at last the default processing.
LRESULT TWindow::DispatchToTable(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_COMMAND_ENABLE:
        if (auto* ce = reinterpret_cast<TCommandEnabler*>(lParam))
            EvCommandEnable(*ce);
        return 0;
    default:
        break;
    }
    // For these three messages wParam tells which notification it is, so it takes part in the
    // table search. All others are looked up by message alone.
    const UINT id = (msg == WM_OWLVIEW || msg == WM_OWLDOCUMENT || msg == WM_OCEVENT) ? UINT(wParam) : 0;
    if (const TResponseTableEntry* entry = Find(msg, id, 0))
        return Dispatch(*entry, wParam, lParam);
    // What the main window does not answer, the application's table may.
    if (IsFlagSet(wfMainWindow))
        if (TApplication* app = GetApplication())
            if (const TResponseTableEntry* entry = app->Find(msg, id, 0))
                return app->Dispatch(*entry, wParam, lParam);
    return DefWindowProc(msg, wParam, lParam);
}

bool TWindow::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Handle && ::PostMessage(Handle, msg, wParam, lParam);
}

LRESULT TWindow::DefaultProcessing()
{
    if (EventStack.empty())
        return 0;
    // Copied, because the default processing can send further messages, and their frames may move
    // the stack's storage.
    const TEventFrame frame = EventStack.back();
    return DefWindowProc(frame.msg, frame.wParam, frame.lParam);
}

// Does what is left when no table answers. For a message that came from a Qt event this only marks
// the frame, and the event filter then lets Qt go on; any other message is handled by the cases
// below.
LRESULT TWindow::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Input from Qt: Qt's own handling of the event does the default.
    if (!EventStack.empty()) {
        TEventFrame& frame = EventStack.back();
        // The message is compared as well, so a handler that asks for the default of a different
        // message gets it done here.
        if (frame.fromQt && frame.msg == msg) {
            frame.qtDefault = true;
            return 0;
        }
    }
    switch (msg) {
    case WM_CLOSE:
        Destroy();
        return 0;
    case WM_CHILDINVALID:
        // A child's text was refused as the focus left it: it reports why
        // and takes the focus back.
        if (auto* edit = dynamic_cast<TEdit*>(GetWindowPtr(reinterpret_cast<HWND>(wParam)))) {
            edit->IsValid(true);
            if (edit->IsWindow())
                edit->SetFocus();
        }
        TEdit::ValidatorReFocus = nullptr;
        return 0;
    case WM_SETCURSOR:
        // The parent may set the cursor for its children.
        if ((Attr.Style & WS_CHILD) && Parent && Parent->IsWindow() && Parent->HandleMessage(msg, wParam, lParam))
            return 1;
        // Over the client area the window's own cursor is used, or the arrow when none was set.
        if (LOWORD(uintptr_t(lParam)) == HTCLIENT) {
            ::SetCursor(ClassCursor ? ClassCursor : LoadCursor(nullptr, IDC_ARROW));
            return 1;
        }
        return 0;
    case WM_SETTEXT:
        Title = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (Outer)
            ApplyTitle();
        return 1;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // One place is kept for the terminating zero: with a buffer of 5 and the title "Status", n
        // is 4, the buffer gets "Stat" and the zero, and 4 is returned.
        const size_t n = std::min<size_t>(Title.size(), size_t(wParam) - 1);
        std::memcpy(buffer, Title.data(), n);
        buffer[n] = '\0';
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(Title.size());
    case WM_ERASEBKGND: {
        const COLORREF colour = GetBkgndColor();
        auto dc = reinterpret_cast<HDC>(wParam);
        // Returning 0 says that nothing was erased; PaintClientArea passes that on as the erase
        // flag, and painting must then cover the background.
        if (colour == CLR_NONE || !dc)
            return 0;
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT r = GetClientRect();
        ::FillRect(dc, &r, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_QUERYENDSESSION:
        return 1;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // An unanswered wheel goes to the parent.
        if ((Attr.Style & WS_CHILD) && Parent && Parent->IsWindow())
            return Parent->HandleMessage(msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

bool TWindow::PreProcessMsg(MSG&)
{
    return false;
}

// Every created child gets its turn, since the call stands before the || that collects the
// results. True asks for more idle time.
bool TWindow::IdleAction(long idleCount)
{
    bool more = false;
    for (TWindow* child : std::vector<TWindow*>(Children))
        if (child->IsWindow())
            more = child->IdleAction(idleCount) || more;
    return more;
}

// ---------------------------------------------------------------- commands

LRESULT TWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // The parts are packed again in the form the dispatchers of WM_COMMAND entries expect.
    const WPARAM wp = MAKEWPARAM(WORD(id), WORD(notifyCode));
    const LPARAM lp = LPARAM(hWndCtl);
    // A control together with a nonzero code marks a notification; anything else counts as a
    // command and takes the longer route below.
    if (hWndCtl && notifyCode != 0) {
        // A notification of a child control: this table, then the control's
        // own (a control may answer its own notifications).
        if (const TResponseTableEntry* e = Find(WM_COMMAND, id, notifyCode))
            return Dispatch(*e, wp, lp);
        if (TWindow* control = GetWindowPtr(hWndCtl); control && control != this)
            if (const TResponseTableEntry* e = control->Find(WM_COMMAND, id, notifyCode))
                return control->Dispatch(*e, wp, lp);
        return DefaultProcessing();
    }
    // A command: this window, the windows above it up to its top-level
    // window, then the application.
    for (TWindow* w = this; w; w = w->Parent) {
        // The first window on the route with an entry carries the command out. The climb ends at
        // the first window that is not a child, so an owned popup's commands do not reach its
        // owner.
        if (const TResponseTableEntry* e = w->Find(WM_COMMAND, id, 0))
            return w->Dispatch(*e, wp, lp);
        if (!(w->Attr.Style & WS_CHILD))
            break;
    }
    if (TApplication* app = GetApplication())
        if (const TResponseTableEntry* e = app->Find(WM_COMMAND, id, 0))
            return app->Dispatch(*e, wp, lp);
    return DefaultProcessing();
}

// Asks only this window's table. The search through several windows is RouteCommandEnable's work.
void TWindow::EvCommandEnable(TCommandEnabler& ce)
{
    if (const TResponseTableEntry* e = Find(WM_COMMAND_ENABLE, ce.GetId(), 0))
        Dispatch(*e, 0, LPARAM(&ce));
}

// Asks the windows from the command target up to this one, then this window, then the application,
// until one of them settles the command's state.
void TWindow::RouteCommandEnable(HWND hInitCmdTarget, TCommandEnabler& ce)
{
    bool handlerFound = false;
    TWindow* start = GetWindowPtr(hInitCmdTarget);
    // A target outside this window's tree is ignored and the route starts here.
    if (start && start != this && !start->IsDescendantOf(this))
        start = nullptr;
    auto ask = [&](TEventHandler& h) {
        // Remembers that somebody would carry the command out even if nobody sets its state; the
        // fallback at the end depends on it.
        if (!handlerFound && h.Find(WM_COMMAND, ce.GetId(), 0))
            handlerFound = true;
        if (const TResponseTableEntry* e = h.Find(WM_COMMAND_ENABLE, ce.GetId(), 0))
            h.Dispatch(*e, 0, LPARAM(&ce));
        // True ends the route: this handler has decided.
        return ce.GetHandled();
    };
    for (TWindow* w = start; w && w != this; w = w->Parent)
        if (ask(*w))
            return;
    if (ask(*this))
        return;
    if (TApplication* app = GetApplication())
        if (ask(*app))
            return;
    // Nobody decided: a command that some window on the route carries out
    // is enabled, any other is not.
    ce.Enable(handlerFound);
}

// ---------------------------------------------------------------- placement and state

void TWindow::MoveWindow(int x, int y, int w, int h, bool repaint)
{
    // Before creation the rectangle is only stored, and ApplyAttrGeometry uses it when the widget
    // is made.
    if (!Outer) {
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
        return;
    }
    if (Outer->isWindow()) {
        Outer->move(x, y);
        Outer->resize(std::max(0, w), std::max(0, h));
    } else {
        Outer->setGeometry(x, y, std::max(0, w), std::max(0, h));
    }
    if (!Outer->isVisible()) {
        // As in ApplyAttrGeometry, a hidden widget is sent its resize event at once, so that the
        // client size read below is up to date.
        QResizeEvent resize(Outer->size(), Outer->size());
        QCoreApplication::sendEvent(Outer, &resize);
    }
    SendSizeIfChanged();
    if (repaint)
        Invalidate();
}

void TWindow::MoveWindow(const RECT& rect, bool repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

bool TWindow::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!Outer)
        return false;
    const QRect g = Outer->geometry();
    // Parts that are not to change are filled in from the present geometry, so one MoveWindow call
    // serves all combinations of the flags.
    if (flags & SWP_NOMOVE) {
        x = g.x();
        y = g.y();
    }
    if (flags & SWP_NOSIZE) {
        cx = g.width();
        cy = g.height();
    }
    // Skipped only when both the position and the size are to stay.
    if (!(flags & (SWP_NOMOVE)) || !(flags & SWP_NOSIZE))
        MoveWindow(x, y, cx, cy, !(flags & SWP_NOREDRAW));
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
            Outer->raise();
        } else if (insertAfter == HWND_BOTTOM) {
            Outer->lower();
        } else if (TWindow* above = GetWindowPtr(insertAfter); above && above->Outer) {
            // The window goes directly beneath the given one; an unknown handle leaves the order
            // as it is.
            Outer->stackUnder(above->Outer);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return true;
}

bool TWindow::SetWindowPos(HWND insertAfter, const RECT& rect, UINT flags)
{
    return SetWindowPos(insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

void TWindow::BringWindowToTop()
{
    if (!Outer)
        return;
    Outer->raise();
    // Raising an MDI child is not enough: its area keeps an active window of its own, which has to
    // follow.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Outer.data()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

RECT TWindow::GetClientRect() const
{
    if (!Client)
        return RECT{};
    return RECT{0, 0, Client->width(), Client->height()};
}

RECT TWindow::GetWindowRect() const
{
    if (!Outer)
        return RECT{};
    // A top-level window: where its frame starts, with the size that
    // MoveWindow and the creation attributes set, so that a rectangle read
    // here and given back places the window exactly where it was (the
    // decorations of the desktop's window manager are not counted).
    QRect frame = Outer->isWindow() ? QRect(Outer->frameGeometry().topLeft(), Outer->size()) : Outer->geometry();
    // A child's geometry is relative to its parent widget, while the result has to be in screen
    // coordinates.
    if (!Outer->isWindow() && Outer->parentWidget())
        frame.moveTopLeft(Outer->parentWidget()->mapToGlobal(frame.topLeft()));
    return ToRect(frame);
}

void TWindow::ClientToScreen(POINT& point) const
{
    if (!Client)
        return;
    const QPoint p = Client->mapToGlobal(QPoint(point.x, point.y));
    point = POINT{p.x(), p.y()};
}

void TWindow::ScreenToClient(POINT& point) const
{
    if (!Client)
        return;
    const QPoint p = Client->mapFromGlobal(QPoint(point.x, point.y));
    point = POINT{p.x(), p.y()};
}

// One switch shared by all windows.
bool TWindow::TitlesWhenShown = false;

void TWindow::SetTitlesWhenShown(bool on)
{
    TitlesWhenShown = on;
}

void TWindow::ApplyTitle()
{
    // Only the fact that a title is due is kept. Its text is read when the window is shown, so
    // several changes while hidden cost one update.
    if (TitlesWhenShown && !Outer->isVisible()) {
        TitlePending = true;
        return;
    }
    TitlePending = false;
    Outer->setWindowTitle(GetTitleText());
}

// Returns whether the window was visible before, not whether the call succeeded. Commands not
// listed simply show it.
bool TWindow::ShowWindow(int cmdShow)
{
    if (!Outer)
        return false;
    const bool wasVisible = Outer->isVisible();
    switch (cmdShow) {
    case SW_HIDE:
        Outer->hide();
        Attr.Style &= ~WS_VISIBLE;
        return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        Outer->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        Outer->showMaximized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        Outer->showNormal();
        break;
    default:
        Outer->show();
        break;
    }
    // The style follows every way of showing, since SetParent and SetStyle take visibility from
    // this bit.
    Attr.Style |= WS_VISIBLE;
    // Maximizing or restoring can change the client size at once; a change that comes later is
    // reported by the resize event.
    SendSizeIfChanged();
    return wasVisible;
}

bool TWindow::IsWindowVisible() const
{
    return Outer && Outer->isVisible();
}

bool TWindow::IsIconic() const
{
    return Outer && Outer->isMinimized();
}

bool TWindow::IsZoomed() const
{
    return Outer && Outer->isMaximized();
}

bool TWindow::EnableWindow(bool enable)
{
    // Taken before the change, because the result tells whether the window was disabled until now.
    const bool wasDisabled = (Attr.Style & WS_DISABLED) != 0;
    if (enable)
        Attr.Style &= ~WS_DISABLED;
    else
        Attr.Style |= WS_DISABLED;
    if (Outer)
        Outer->setEnabled(enable);
    return wasDisabled;
}

bool TWindow::IsWindowEnabled() const
{
    // Tells the window's own state only; a disabled parent does not show here.
    return !(Attr.Style & WS_DISABLED);
}

void TWindow::SetStyle(DWORD style)
{
    const DWORD old = Attr.Style;
    Attr.Style = style;
    if (!Outer)
        return;
    // The exclusive or picks out the bits that changed, so setting a style again does not show,
    // hide or enable anything anew.
    if ((old ^ style) & WS_DISABLED)
        Outer->setEnabled(!(style & WS_DISABLED));
    if ((old ^ style) & WS_VISIBLE)
        Outer->setVisible((style & WS_VISIBLE) != 0);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(Outer.data())) {
        area->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

void TWindow::SetExStyle(DWORD exStyle)
{
    Attr.ExStyle = exStyle;
    if (Client)
        Client->setAcceptDrops((exStyle & WS_EX_ACCEPTFILES) != 0);
}

// The one place that sends WM_SIZE; an unchanged client size sends nothing.
void TWindow::SendSizeIfChanged()
{
    if (!Client || !Handle)
        return;
    const SIZE size{Client->width(), Client->height()};
    if (size == LastClientSize)
        return;
    // Stored before the message goes out: a handler that resizes the window comes back here, and
    // would otherwise compare with the old size.
    LastClientSize = size;
    const UINT type = IsIconic() ? SIZE_MINIMIZED : IsZoomed() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    HandleMessage(WM_SIZE, type, MAKELPARAM(WORD(size.cx), WORD(size.cy)));
}

// ---------------------------------------------------------------- text

void TWindow::SetWindowText(const char* text)
{
    // With a handle the text goes out as a message, so a response table can react to it or replace
    // it.
    if (Handle)
        HandleMessage(WM_SETTEXT, 0, LPARAM(text ? text : ""));
    else
        Title = text ? text : "";
}

void TWindow::SetWindowTextW(const std::u16string& text)
{
    // Set before the text is applied, because applying it already asks GetTitleText which form to
    // show.
    WideTitle = text;
    SetWindowText(WideToAnsi(text).c_str());
}

QString TWindow::GetTitleText() const
{
    // The wide title counts only while its narrow form still equals Title. A later change through
    // the narrow text makes the two differ, and the outdated wide form is ignored.
    if (!WideTitle.empty() && WideToAnsi(WideTitle) == Title)
        return QString::fromStdU16String(WideTitle);
    return AnsiToQString(Title);
}

std::string TWindow::GetWindowText() const
{
    if (!Handle)
        return Title;
    // Asking by message keeps handlers for these two messages in play, but HandleMessage is not
    // const.
    auto* self = const_cast<TWindow*>(this);
    const LRESULT length = self->HandleMessage(WM_GETTEXTLENGTH);
    // Room for the terminating zero: a length of 5 gives a buffer of 6, and the text is then cut
    // to the 5 characters reported as copied.
    std::string text(size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
    const LRESULT got = self->HandleMessage(WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
    text.resize(size_t(std::max<LRESULT>(got, 0)));
    return text;
}

int TWindow::GetWindowText(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const std::string text = GetWindowText();
    // A text that is too long is cut so that the zero still fits.
    const size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

int TWindow::GetWindowTextLength() const
{
    return int(GetWindowText().size());
}

// ---------------------------------------------------------------- painting

void TWindow::Invalidate(bool erase)
{
    if (!Client)
        return;
    // The whole area replaces whatever was invalid before. An erase once asked for stays due until
    // the next painting, even if later calls do not want one.
    InvalidRegion = QRegion(Client->rect());
    EraseNeeded = EraseNeeded || erase;
    Client->update();
}

void TWindow::InvalidateRect(const RECT& rect, bool erase)
{
    if (!Client)
        return;
    // Swapped edges are put right and the part outside the client area is dropped; if nothing
    // remains, no paint is asked for.
    const QRect r = ToQRect(NormalizeRect(rect)).intersected(Client->rect());
    if (r.isEmpty())
        return;
    InvalidRegion += r;
    EraseNeeded = EraseNeeded || erase;
    Client->update(r);
}

void TWindow::ValidateRect(const RECT& rect)
{
    // A paint event already on its way is not cancelled, but it then finds this part valid and
    // just copies it from the bitmap.
    InvalidRegion -= ToQRect(NormalizeRect(rect));
}

void TWindow::UpdateWindow()
{
    if (!Client || !Client->isVisible() || IsFlagSet(wfPredefinedClass) || InvalidRegion.isEmpty())
        return;
    // Paints at once, before returning, where Invalidate only leaves a paint for later.
    Client->repaint(InvalidRegion);
}

void TWindow::Paint(TDC&, bool, RECT&) {}

void TWindow::SetBkgndColor(COLORREF color)
{
    BkgndColor = color;
}

COLORREF TWindow::GetBkgndColor() const
{
    // This one value stands for no colour set. The system colour is asked for each time, so a
    // change of it shows at the next erase.
    return BkgndColor == 0xFFFFFFFE ? SystemWindowColour() : BkgndColor;
}

// Brings the bitmap up to date for the invalid part of the region and then copies the whole region
// to the widget. Exposing a valid part therefore costs a copy but no WM_PAINT.
void TWindow::PaintClientArea(const QRegion& region)
{
    const int w = Client->width();
    const int h = Client->height();
    if (w <= 0 || h <= 0)
        return;

    // The window's screen: what it has painted, at the client area's size.
    QImage* screen = ScreenDC ? GetDCImage(ScreenDC) : nullptr;
    // At the first paint or after a change of size a new bitmap is made, the old content is copied
    // to its top left corner, and everything is marked invalid.
    if (!screen || screen->width() != w || screen->height() != h) {
        QImage fresh(w, h, QImage::Format_RGB32);
        fresh.fill(QColor(GetRValue(GetBkgndColor() == CLR_NONE ? 0xFFFFFF : GetBkgndColor()),
                          GetGValue(GetBkgndColor() == CLR_NONE ? 0xFFFFFF : GetBkgndColor()),
                          GetBValue(GetBkgndColor() == CLR_NONE ? 0xFFFFFF : GetBkgndColor())));
        if (screen) {
            QPainter copy(&fresh);
            copy.drawImage(0, 0, *screen);
        }
        HBITMAP bitmap = CreateBitmapFromQImage(fresh, 32);
        if (!ScreenDC) {
            ScreenDC = CreateCompatibleDC(nullptr);
            // The context's original bitmap is kept, as DestroyWidgets has to select it again
            // before it deletes this one.
            ScreenOldBitmap = static_cast<HBITMAP>(SelectObject(ScreenDC, bitmap));
        } else {
            // The new bitmap is selected first, which frees the old one to be deleted.
            SelectObject(ScreenDC, bitmap);
            DeleteObject(ScreenBitmap);
        }
        ScreenBitmap = bitmap;
        InvalidRegion = QRegion(0, 0, w, h);
        EraseNeeded = true;
        screen = GetDCImage(ScreenDC);
        if (!screen)
            return;
    }

    // Paint what is invalid; the rest comes from the screen as it is.
    const QRegion toPaint = InvalidRegion.intersected(region.isEmpty() ? QRegion(0, 0, w, h) : region);
    if (!toPaint.isEmpty()) {
        // Taken off before the handlers run, so that an area they invalidate again stays marked
        // for the next paint.
        InvalidRegion -= toPaint;
        const RECT rect = ToRect(toPaint.boundingRect());
        const int saved = SaveDC(ScreenDC);
        ResetDCState(ScreenDC);
        IntersectClipRect(ScreenDC, rect.left, rect.top, rect.right, rect.bottom);
        bool erase = EraseNeeded;
        // Cleared early for the same reason: a request made during painting must survive.
        EraseNeeded = false;
        if (erase)
            erase = HandleMessage(WM_ERASEBKGND, WPARAM(ScreenDC)) == 0;
        TPaintState state{ScreenDC, erase, rect};
        // The state is a local variable, so the pointer must be reset on every way out. While it
        // is null, EvPaint does only the default processing.
        CurrentPaint = &state;
        try {
            HandleMessage(WM_PAINT);
        } catch (...) {
            CurrentPaint = nullptr;
            RestoreDC(ScreenDC, saved);
            throw;
        }
        CurrentPaint = nullptr;
        // A handler may have destroyed the window and its context with it; then there is nothing
        // to restore or to copy.
        if (ScreenDC)
            RestoreDC(ScreenDC, saved);
        screen = ScreenDC ? GetDCImage(ScreenDC) : nullptr;
        if (!screen)
            return;
    }
    QPainter painter(Client);
    for (const QRect& r : region)
        painter.drawImage(r.topLeft(), *screen, r);
    // The drag feedback layer inverts what lies under its figures.
    CompositeOverlay(*this, painter, region);
}

// The scroller, if there is one, gets the context before Paint draws and is told when drawing is
// done, so Paint runs between BeginView and EndView.
void TWindow::EvPaint()
{
    if (IsFlagSet(wfPredefinedClass) || !CurrentPaint) {
        DefaultProcessing();
        return;
    }
    TPaintDC dc(*this);
    RECT rect = dc.GetPaintRect();
    if (Scroller)
        Scroller->BeginView(dc, rect);
    Paint(dc, dc.Erase(), rect);
    if (Scroller)
        Scroller->EndView();
}

// Moves the painted content inside the bitmap and invalidates only the strip that comes into view.
void TWindow::ScrollWindow(int dx, int dy)
{
    if (!Client || (dx == 0 && dy == 0))
        return;
    const QRect all = Client->rect();
    QImage* screen = ScreenDC ? GetDCImage(ScreenDC) : nullptr;
    // A move by the full width or height or more leaves nothing to keep, so the whole area is
    // invalidated instead.
    if (screen && std::abs(dx) < all.width() && std::abs(dy) < all.height()) {
        // Copy the painted content through a second context, then move it.
        HDC copy = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmapFromQImage(*screen, 32);
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(ScreenDC, dx, dy, all.width(), all.height(), copy, 0, 0, SRCCOPY);
        SelectObject(copy, old);
        DeleteObject(bitmap);
        DeleteDC(copy);
        // Areas still waiting to be painted move with the content. The uncovered strip is added
        // after that: at a width of 100 and dx of 10 the content covers 10 to 109, and columns 0
        // to 9 become invalid.
        InvalidRegion.translate(dx, dy);
        InvalidRegion &= QRegion(all);
        InvalidRegion += QRegion(all).subtracted(QRegion(all.translated(dx, dy)));
        EraseNeeded = true;
        Client->update();
        TWindowSystem::NoteClientDrawing(this);
    } else {
        Invalidate(true);
    }
}

bool TWindow::EvEraseBkgnd(HDC dc)
{
    return DefWindowProc(WM_ERASEBKGND, WPARAM(dc), 0) != 0;
}

// Lends out the context of the window's bitmap, so drawing done outside WM_PAINT lands there and
// reaches the widget at the next flush. Every successful call needs its ReleaseDC.
HDC TWindow::GetDC()
{
    if (!Client || !Handle)
        return nullptr;
    if (!ScreenDC) {
        // Nothing painted yet: a screen of the background, all of it invalid.
        const int w = std::max(1, Client->width());
        const int h = std::max(1, Client->height());
        QImage fresh(w, h, QImage::Format_RGB32);
        // A window without a background colour starts out white.
        const COLORREF c = GetBkgndColor() == CLR_NONE ? 0xFFFFFF : GetBkgndColor();
        fresh.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        ScreenBitmap = CreateBitmapFromQImage(fresh, 32);
        ScreenDC = CreateCompatibleDC(nullptr);
        ScreenOldBitmap = static_cast<HBITMAP>(SelectObject(ScreenDC, ScreenBitmap));
        InvalidRegion = QRegion(0, 0, w, h);
        EraseNeeded = true;
    }
    // Each client context starts from the state of a fresh context; its
    // release gives the screen back the state it had.
    SaveDC(ScreenDC);
    ++ClientDCUsers;
    ResetDCState(ScreenDC);
    TWindowSystem::NoteClientDrawing(this);
    return ScreenDC;
}

int TWindow::ReleaseDC(HDC dc)
{
    // A foreign context, or one release too many, is refused, since restoring without a matching
    // save would spoil the state of others.
    if (!dc || dc != ScreenDC || ClientDCUsers == 0)
        return 0;
    --ClientDCUsers;
    // -1 restores the state saved last, so nested uses have to be released in the reverse order of
    // their GetDC calls.
    RestoreDC(ScreenDC, -1);
    TWindowSystem::NoteClientDrawing(this);
    TWindowSystem::FlushClientDrawing();
    return 1;
}

void TWindow::ClearClientDrawing()
{
    // Drawing done through GetDC sits in the same bitmap as painted content, so it is removed by
    // having everything erased and painted anew.
    Invalidate(true);
}

// ---------------------------------------------------------------- focus, capture, cursor

HWND TWindow::SetFocus()
{
    return ::SetFocus(Handle);
}

HWND TWindow::SetCapture()
{
    return ::SetCapture(Handle);
}

void TWindow::ReleaseCapture()
{
    // A capture held by another window is left alone.
    if (TWindowSystem::Capture == Handle)
        ::ReleaseCapture();
}

void TWindow::SetCursor(HCURSOR cursor)
{
    // Only stored here; it shows when WM_SETCURSOR next reaches the default processing.
    ClassCursor = cursor;
}

// ---------------------------------------------------------------- scroll bars

QScrollBar* TWindow::ScrollBar(int bar) const
{
    // Only a window made as a scroll area has bars. For others the result is null, and the methods
    // below then do nothing or return 0.
    auto* area = qobject_cast<QAbstractScrollArea*>(Outer.data());
    if (!area)
        return nullptr;
    if (bar == SB_HORZ)
        return area->horizontalScrollBar();
    if (bar == SB_VERT)
        return area->verticalScrollBar();
    return nullptr;
}

void TWindow::SetScrollRange(int bar, int minPos, int maxPos, bool)
{
    if (bar == SB_BOTH) {
        SetScrollRange(SB_HORZ, minPos, maxPos);
        SetScrollRange(SB_VERT, minPos, maxPos);
        return;
    }
    if (QScrollBar* sb = ScrollBar(bar))
        sb->setRange(std::min(minPos, maxPos), std::max(minPos, maxPos));
}

void TWindow::GetScrollRange(int bar, int& minPos, int& maxPos) const
{
    minPos = maxPos = 0;
    if (QScrollBar* sb = ScrollBar(bar)) {
        minPos = sb->minimum();
        maxPos = sb->maximum();
    }
}

int TWindow::SetScrollPos(int bar, int pos, bool)
{
    QScrollBar* sb = ScrollBar(bar);
    if (!sb)
        return 0;
    // Qt limits the new position to the bar's range. The caller gets the old one.
    const int old = sb->value();
    sb->setValue(pos);
    return old;
}

int TWindow::GetScrollPos(int bar) const
{
    QScrollBar* sb = ScrollBar(bar);
    return sb ? sb->value() : 0;
}

void TWindow::SetScrollPage(int bar, int page)
{
    // A page of 0 or less becomes 1, so paging still moves the bar.
    if (QScrollBar* sb = ScrollBar(bar))
        sb->setPageStep(std::max(1, page));
}

int TWindow::GetScrollPage(int bar) const
{
    QScrollBar* sb = ScrollBar(bar);
    return sb ? sb->pageStep() : 0;
}

void TWindow::SetScroller(TScroller* scroller)
{
    // Setting the same scroller again must not delete it. Otherwise the window owns the scroller
    // it is given and deletes the one before.
    if (scroller == Scroller)
        return;
    delete Scroller;
    Scroller = scroller;
    if (Scroller)
        Scroller->SetWindow(this);
}

void TWindow::EvSize(UINT sizeType, const SIZE&)
{
    // The page and the range depend on the client size, which means nothing while the window is
    // minimized.
    if (Scroller && sizeType != SIZE_MINIMIZED) {
        Scroller->SetPageSize();
        Scroller->SetSBarRange();
    }
}

void TWindow::EvHScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl)
{
    // A null control means the window's own bar, which is how the connections made in Create send
    // it; messages from scroll bar controls go to the default processing.
    if (!hWndCtl && Scroller)
        Scroller->HScroll(scrollCode, int(thumbPos));
    else
        DefaultProcessing();
}

void TWindow::EvVScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl)
{
    if (!hWndCtl && Scroller)
        Scroller->VScroll(scrollCode, int(thumbPos));
    else
        DefaultProcessing();
}

bool TWindow::EvSetCursor(HWND, UINT, UINT)
{
    return DefaultProcessing() != 0;
}

// ---------------------------------------------------------------- closing

void TWindow::EvClose()
{
    if (IsFlagSet(wfMainWindow)) {
        TApplication* app = GetApplication();
        // Asking the application covers its main window. Unlike CloseWindow, this path only
        // destroys the window and does not look at wfDeleteOnClose.
        if (app ? app->CanClose() : CanClose())
            Destroy();
        return;
    }
    CloseWindow();
}

bool TWindow::CloseWindow(int retVal)
{
    // The main window closes when the application agrees (which asks the
    // main window in turn); any other window asks itself.
    TApplication* app = IsFlagSet(wfMainWindow) ? GetApplication() : nullptr;
    if (!(app ? app->CanClose() : CanClose()))
        return false;
    ShutDownWindow(retVal);
    return true;
}

// Destroys without asking; whoever needs consent calls CloseWindow.
void TWindow::ShutDownWindow(int retVal)
{
    Destroy(retVal);
    if (IsFlagSet(wfDeleteOnClose)) {
        if (Parent)
            Parent->RemoveChild(this);
        // Out of the parent's list, the object cannot be deleted a second time by the parent's
        // destructor.
        Parent = nullptr;
        // Deletion is left to the queue, because methods of this object are still running further
        // up the call stack.
        TMessageQueue::Instance().Condemn(this);
    }
}

void TWindow::EvDestroy()
{
    // Only the end of the main window ends the message loop.
    if (IsFlagSet(wfMainWindow))
        ::PostQuitMessage(0);
}

// ---------------------------------------------------------------- miscellany

void TWindow::DragAcceptFiles(bool accept)
{
    SetExStyle(accept ? (Attr.ExStyle | WS_EX_ACCEPTFILES) : (Attr.ExStyle & ~WS_EX_ACCEPTFILES));
}

int TWindow::MessageBox(const char* text, const char* caption, UINT type)
{
    // Without a caption the box carries the window's own title.
    return ::MessageBox(Handle, text ? text : "", caption ? caption : Title.c_str(), type);
}
