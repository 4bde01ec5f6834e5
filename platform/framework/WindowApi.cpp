/*
 * Carries out Win32 window calls on top of Qt. A handle is a number that one table maps to a
 * TWindow, and many calls just look it up, answer zero or false when it is not there, and pass the
 * work to the window. Tag writes the handle on the widget, so FromWidget can go the other way,
 * from the widget Qt reports under the pointer or with the focus back to a window. Cursors, icons,
 * the caret, hot keys, the capture and the pointer position are process-wide statics without
 * locks.
 */
#include "platform/framework/WindowApi.h"
#include "platform/framework/DragOverlay.h"

#include "platform/framework/MessageQueue.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TWindow.h"
#include "platform/framework/WindowSystem.h"
#include "platform/win/gdi/GdiQt.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cctype>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

// What a cursor handle points to. The handle is the address of this object, so the object must
// stay in place as long as the handle is in use.
struct HCURSOR__ {
    QCursor shape;
    bool shared = false;  // system and resource cursors are never destroyed
};

struct HICON__ {
    QIcon picture;
};

namespace {

// The dynamic property that carries the handle's number on a widget. Tag writes it and FromWidget
// reads it, so both have to use this one name.
const char* const HandleProperty = "kavexHwnd";

std::unordered_map<HWND, TWindow*>& Table()
{
    static std::unordered_map<HWND, TWindow*> table;
    return table;
}

// The next handle to give out, counted up from 65536. The count does not go back when a window is
// unregistered, so an old handle finds nothing in the table instead of a newer window, and 0 stays
// free to mean no window.
int32_t& NextHandle()
{
    static int32_t next = 0x10000;
    return next;
}

// Windows noted as drawn since the last flush. As it is a set, many drawings in one window lead to
// a single update of its client widget.
std::set<HWND>& DrawnWindows()
{
    static std::set<HWND> drawn;
    return drawn;
}

// ---------------------------------------------------------------- cursors

HCURSOR SystemCursor(UINT id)
{
    // Each system cursor is made on the first request and kept by its id, so asking twice for the
    // same id gives the same handle.
    static std::map<UINT, std::unique_ptr<HCURSOR__>> cursors;
    Qt::CursorShape shape;
    switch (id) {
    case 32512:
        shape = Qt::ArrowCursor;
        break;
    case 32513:
        shape = Qt::IBeamCursor;
        break;
    case 32514:
        shape = Qt::WaitCursor;
        break;
    case 32515:
        shape = Qt::CrossCursor;
        break;
    case 32516:
        shape = Qt::UpArrowCursor;
        break;
    case 32642:
        shape = Qt::SizeFDiagCursor;
        break;
    case 32643:
        shape = Qt::SizeBDiagCursor;
        break;
    case 32644:
        shape = Qt::SizeHorCursor;
        break;
    case 32645:
        shape = Qt::SizeVerCursor;
        break;
    case 32646:
        shape = Qt::SizeAllCursor;
        break;
    case 32648:
        shape = Qt::ForbiddenCursor;
        break;
    case 32649:
        shape = Qt::PointingHandCursor;
        break;
    case 32650:
        shape = Qt::BusyCursor;
        break;
    case 32651:
        shape = Qt::WhatsThisCursor;
        break;
    default:
        // Leaves before the map is touched, so an unknown id makes no empty slot and LoadCursor
        // can go on to the registered resources.
        return nullptr;
    }
    auto& slot = cursors[id];
    if (!slot)
        slot.reset(new HCURSOR__{QCursor(shape), true});
    return slot.get();
}

// Brings numbered and named resources into one key space: the number 101 becomes "#101", and
// "Hand" and "HAND" both become "HAND". The number test has to come first, because such a pointer
// holds a number and must not be read as text. Callers turn a null name away before they come
// here.
std::string ResourceKey(const char* name)
{
    if (IS_INTRESOURCE(name))
    {
        std::string key(1, '#');
        key.append(std::to_string(reinterpret_cast<uintptr_t>(name)));
        return key;
    }
    std::string key = name;
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// Registered cursors by ResourceKey. Each sits behind its own pointer, so handles given out
// earlier stay valid when more entries are added.
std::map<std::string, std::unique_ptr<HCURSOR__>>& CursorResources()
{
    static std::map<std::string, std::unique_ptr<HCURSOR__>> resources;
    return resources;
}

std::map<std::string, std::unique_ptr<HICON__>>& IconResources()
{
    static std::map<std::string, std::unique_ptr<HICON__>> resources;
    return resources;
}

// Cursors made by CreateCursorFromQt and not yet destroyed. DestroyCursor deletes only what it
// finds here; system and resource cursors belong to their own tables, and deleting one through its
// handle would free it twice.
std::set<HCURSOR>& OwnCursors()
{
    static std::set<HCURSOR> own;
    return own;
}

// ---------------------------------------------------------------- caret

class TCaretWidget : public QWidget {
public:
    explicit TCaretWidget(QWidget* parent) : QWidget(parent)
    {
        // The caret lies on top of the client widget, so mouse events have to pass through it to
        // the window below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is filled in, since the XOR drawing needs the pixels of the window below
        // as its destination.
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // As a caret does: white bits of its picture invert what lies
        // under it, black bits leave it alone (a caret without picture
        // inverts all of its box).
        QPainter p(this);
        // XOR with white turns a colour channel of 200 into 55, and XOR with black leaves it at
        // 200.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        if (!picture.isNull())
            p.drawImage(rect(), picture);
        else
            p.fillRect(rect(), Qt::white);
    }
};

// The single caret of the process; it exists while owner is set. The widget is a child of the
// owner's client widget and may be deleted along with it, which the QPointer then shows as null.
// The position is not reset when a caret is destroyed, so the next one starts where the last was
// put.
struct TCaret {
    HWND owner = nullptr;
    QPointer<TCaretWidget> widget;
    QTimer* blink = nullptr;
    // The caret shows only at 0, and a new one starts hidden at 1. Hides add up: after one show
    // (0) and two hides (2), a single show gives 1 and the caret is still hidden.
    int hideCount = 1;
    POINT pos{0, 0};
};

TCaret& Caret()
{
    static TCaret caret;
    return caret;
}

// Brings the widget and the blink timer into line with hideCount. ShowCaret and HideCaret call it
// after changing the count; without a widget there is nothing to do.
void CaretShowState()
{
    TCaret& c = Caret();
    if (!c.widget)
        return;
    const bool shown = c.hideCount == 0;
    c.widget->setVisible(shown);
    if (shown) {
        if (!c.blink) {
            c.blink = new QTimer;
            // The timer is made once and serves later carets too, so its handler looks up the
            // current caret each time instead of holding on to a widget that may be gone.
            QObject::connect(c.blink, &QTimer::timeout, [] {
                TCaret& k = Caret();
                if (k.widget && k.hideCount == 0)
                    k.widget->setVisible(!k.widget->isVisible());
            });
        }
        // The flash time covers a whole on-and-off cycle, so half of it is one phase: 1000 ms
        // toggles the caret after 500 ms. A flash time of zero or less falls back to 530 ms.
        // Starting a running timer restarts it, so a caret just shown stays visible for a full
        // phase.
        c.blink->start(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 530);
    } else if (c.blink) {
        c.blink->stop();
    }
}

// Asked before both grabMouse and releaseMouse, so where no grab is taken none is released either.
bool CanGrabMouse()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

TWindow* Window(HWND hwnd)
{
    return TWindowSystem::Lookup(hwnd);
}

// The windows that lie directly in parent, bottom first.
std::vector<TWindow*> StackedChildren(const TWindow* parent)
{
    std::vector<TWindow*> result;
    QWidget* area = parent ? parent->GetClientWidget() : nullptr;
    if (!area)
        return result;
    // Qt lists child widgets in stacking order with the topmost last, which gives the bottom-first
    // order that GetWindow relies on.
    for (QObject* o : area->children()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (!widget)
            continue;
        TWindow* w = TWindowSystem::FromWidget(widget);
        // FromWidget climbs to the nearest tagged ancestor, so an untagged helper such as the
        // caret would be taken for the window around it. Comparing the widget drops those, and
        // comparing the parent keeps out windows that belong to another TWindow.
        if (w && w->GetWidget() == widget && w->GetParentO() == parent)
            result.push_back(w);
    }
    return result;
}

} // namespace

namespace {

struct THotKey {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
};

std::vector<THotKey>& HotKeys()
{
    static std::vector<THotKey> keys;
    return keys;
}

// The modifier keys now held, as MOD_ bits, so that FindHotKey can compare them directly with a
// registered key. The mask 0x8000 takes the "down" bit of GetKeyState and leaves out the toggle
// bit. Either Windows key counts as MOD_WIN.
UINT HeldModifiers()
{
    UINT m = 0;
    if (GetKeyState(VK_MENU) & 0x8000)
        m |= MOD_ALT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        m |= MOD_CONTROL;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        m |= MOD_SHIFT;
    if ((GetKeyState(VK_LWIN) | GetKeyState(VK_RWIN)) & 0x8000)
        m |= MOD_WIN;
    return m;
}

} // namespace

// ================================================================ TWindowSystem

HWND TWindowSystem::Capture = nullptr;
HWND TWindowSystem::LastFocus = nullptr;
HWND TWindowSystem::PendingFocus = nullptr;
HCURSOR TWindowSystem::CurrentCursor = nullptr;
HWND TWindowSystem::CursorWindow = nullptr;

// Makes only the table entry. FromWidget finds the window once Tag has put the returned handle on
// its widget.
HWND TWindowSystem::Register(TWindow* window)
{
    HWND hwnd = LongToHwnd(NextHandle()++);
    Table()[hwnd] = window;
    return hwnd;
}

// Takes the handle out of the table, the drawn set and CursorWindow, so lookups no longer reach
// the object. The window's caret and hot keys are dropped separately, by WindowGone.
void TWindowSystem::Unregister(HWND hwnd)
{
    Table().erase(hwnd);
    DrawnWindows().erase(hwnd);
    if (CursorWindow == hwnd)
        CursorWindow = nullptr;
}

TWindow* TWindowSystem::Lookup(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = Table().find(hwnd);
    return it == Table().end() ? nullptr : it->second;
}

void TWindowSystem::Tag(QWidget* widget, HWND hwnd)
{
    if (widget)
        widget->setProperty(HandleProperty, QVariant(HandleToLong(hwnd)));
}

// Climbs from the widget to the first ancestor whose tag names a registered window, so an inner
// widget without a tag counts as part of the window around it. A tag whose handle is no longer in
// the table is passed over and the climb goes on. A null widget gives null.
TWindow* TWindowSystem::FromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(HandleProperty);
        if (v.isValid())
            if (TWindow* window = Lookup(LongToHwnd(v.toInt())))
                return window;
    }
    return nullptr;
}

// Puts the current cursor on one client widget, chosen in order: the window with the capture, then
// CursorWindow, then whatever lies under the pointer. A null handle finds nothing in Lookup, so an
// unset choice falls through to the next.
void TWindowSystem::ApplyCursor()
{
    TWindow* target = Lookup(Capture);
    if (!target)
        target = Lookup(CursorWindow);
    if (!target)
        target = FromWidget(QApplication::widgetAt(QCursor::pos()));
    if (!target || !target->GetClientWidget())
        return;
    // A null current cursor means no pointer at all, as with the Win32 SetCursor, hence the blank
    // shape and not the arrow.
    if (CurrentCursor)
        target->GetClientWidget()->setCursor(CurrentCursor->shape);
    else
        target->GetClientWidget()->setCursor(Qt::BlankCursor);
}

void TWindowSystem::NoteClientDrawing(TWindow* window)
{
    if (window && window->GetHandle())
        DrawnWindows().insert(window->GetHandle());
}

void TWindowSystem::FlushClientDrawing()
{
    if (DrawnWindows().empty())
        return;
    // The set is taken over and the shared one cleared, since a moved-from set has no promised
    // content. The loop then puts back only windows whose context is still in use.
    const std::set<HWND> drawn = std::move(DrawnWindows());
    DrawnWindows().clear();
    for (HWND hwnd : drawn) {
        TWindow* w = Lookup(hwnd);
        if (!w || !w->GetClientWidget())
            continue;
        w->GetClientWidget()->update();
        // A context still held may draw again in a later message.
        if (w->ClientDCUsers > 0)
            DrawnWindows().insert(hwnd);
    }
}

// Drops what is bound to a window that is going away. A hot key left in the list would keep its
// key combination taken, and RegisterHotKey would refuse it to other windows.
void TWindowSystem::WindowGone(HWND hwnd)
{
    if (Caret().owner == hwnd)
        DestroyCaret();
    auto& keys = HotKeys();
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const THotKey& k) { return k.hwnd == hwnd; }),
               keys.end());
}

// ================================================================ handles and messages

TWindow* GetWindowPtr(HWND hwnd)
{
    return TWindowSystem::Lookup(hwnd);
}

BOOL IsWindow(HWND hwnd)
{
    return Window(hwnd) != nullptr;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A null handle is accepted and posts a message that belongs to no window; only a handle that
    // is set but unknown is refused.
    if (hwnd && !Window(hwnd))
        return FALSE;
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    TMessageQueue::Instance().Post(m);
    return TRUE;
}

// Runs the window's handler before returning, without going through the queue, so it does not wait
// behind posted messages. An unknown window gives 0, which a handler may return as well.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWindow* w = Window(hwnd);
    return w ? w->HandleMessage(msg, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    TMessageQueue::Instance().PostQuit(exitCode);
}

// ================================================================ the window tree

HWND GetParent(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w && w->GetParentO() ? w->GetParentO()->GetHandle() : nullptr;
}

// Answers from StackedChildren, which lists windows bottom first, while Win32 counts from the top.
// With siblings A, B, C and C on top, the first is C, the last is A, the next after B is A and the
// one before B is C. Either end of the list gives null.
HWND GetWindow(HWND hwnd, UINT relation)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD) {
        auto children = StackedChildren(w);
        return children.empty() ? nullptr : children.back()->GetHandle();
    }
    // A WS_CHILD window has a parent but no owner, so only windows without that style report their
    // parent here.
    if (relation == GW_OWNER)
        return (w->Attr.Style & WS_CHILD) || !w->GetParentO() ? nullptr : w->GetParentO()->GetHandle();
    // For a window without a parent this list is empty, so the sibling relations all give null.
    auto siblings = StackedChildren(w->GetParentO());
    if (siblings.empty())
        return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.back()->GetHandle();
    case GW_HWNDLAST:
        return siblings.front()->GetHandle();
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] != w)
                continue;
            if (relation == GW_HWNDNEXT)
                return i > 0 ? siblings[i - 1]->GetHandle() : nullptr;
            return i + 1 < siblings.size() ? siblings[i + 1]->GetHandle() : nullptr;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id)
{
    TWindow* w = Window(parent);
    TWindow* child = w ? w->ChildWithId(id) : nullptr;
    return child ? child->GetHandle() : nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w ? w->Attr.Id : 0;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return LONG(w->GetStyle());
    case GWL_EXSTYLE:
        return LONG(w->GetExStyle());
    case GWL_ID:
        return w->Attr.Id;
    default:
        return 0;
    }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return 0;
    // Read before the change, because the caller gets the former value. A result of 0 can
    // therefore mean an unknown window or index, or simply that the value was 0.
    const LONG old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        w->SetStyle(DWORD(value));
        break;
    case GWL_EXSTYLE:
        w->SetExStyle(DWORD(value));
        break;
    case GWL_ID:
        w->Attr.Id = value;
        break;
    default:
        return 0;
    }
    return old;
}

// ================================================================ state and placement

BOOL IsWindowVisible(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w && w->IsWindowVisible();
}

BOOL IsWindowEnabled(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w && w->IsWindowEnabled();
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    TWindow* w = Window(hwnd);
    return w ? w->EnableWindow(enable != 0) : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    TWindow* w = Window(hwnd);
    return w ? w->ShowWindow(cmdShow) : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w && w->IsIconic();
}

BOOL IsZoomed(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w && w->IsZoomed();
}

BOOL DestroyWindow(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->Destroy();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->MoveWindow(x, y, width, height, repaint != 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    TWindow* w = Window(hwnd);
    return w && w->SetWindowPos(insertAfter, x, y, cx, cy, flags);
}

BOOL BringWindowToTop(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->BringWindowToTop();
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    TWindow* w = Window(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->GetClientRect();
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    TWindow* w = Window(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->GetWindowRect();
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    TWindow* w = Window(hwnd);
    if (!w || !point)
        return FALSE;
    w->ClientToScreen(*point);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    TWindow* w = Window(hwnd);
    if (!w || !point)
        return FALSE;
    w->ScreenToClient(*point);
    return TRUE;
}

// Moves points from one window's client coordinates to another's by the distance between their
// origins; a null handle stands for the screen, with its origin at 0,0. If from lies at (100,50)
// and to at (30,20), the shift is (70,30) and the point (5,5) becomes (75,35). A handle that is
// set but unknown leaves the points alone and gives 0.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    TWindow* a = Window(from);
    TWindow* b = Window(to);
    if ((from && !a) || (to && !b) || !points)
        return 0;
    POINT origin{0, 0};
    if (a)
        a->ClientToScreen(origin);
    POINT target{0, 0};
    if (b)
        b->ClientToScreen(target);
    const int dx = origin.x - target.x;
    const int dy = origin.y - target.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed with dx in the low word and dy in the high word. Going through SHORT and
    // WORD keeps a negative dx within its own half: -1 becomes 0xFFFF.
    return int(MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy))));
}

HWND WindowFromPoint(POINT screenPoint)
{
    TWindow* w = TWindowSystem::FromWidget(QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y)));
    return w ? w->GetHandle() : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint)
{
    TWindow* p = Window(parent);
    if (!p || !p->GetClientWidget())
        return nullptr;
    QWidget* area = p->GetClientWidget();
    const QPoint point(clientPoint.x, clientPoint.y);
    // A point outside the client area gives null, while one inside it that meets no child gives
    // the parent itself.
    if (!area->rect().contains(point))
        return nullptr;
    TWindow* hit = TWindowSystem::FromWidget(area->childAt(point));
    // childAt finds the innermost widget, perhaps a grandchild, so the climb goes up to the window
    // directly below p. When the hit belongs to p itself, the climb passes p, ends at null, and
    // parent is the answer.
    while (hit && hit->GetParentO() != p)
        hit = hit->GetParentO();
    return hit ? hit->GetHandle() : parent;
}

// ================================================================ text

int GetWindowTextA(HWND hwnd, char* buffer, int size)
{
    TWindow* w = Window(hwnd);
    return w ? w->GetWindowText(buffer, size) : 0;
}

int GetWindowTextLengthA(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w ? w->GetWindowTextLength() : 0;
}

BOOL SetWindowTextA(HWND hwnd, const char* text)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->SetWindowText(text);
    return TRUE;
}

// ================================================================ painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    // A null rectangle stands for the whole client area.
    if (rect)
        w->InvalidateRect(*rect, erase != 0);
    else
        w->Invalidate(erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->ValidateRect(rect ? *rect : w->GetClientRect());
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    if (!w)
        return FALSE;
    w->UpdateWindow();
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    TWindow* w = Window(hwnd);
    return w ? w->GetDC() : nullptr;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    TWindow* w = Window(hwnd);
    return w ? w->ReleaseDC(dc) : 0;
}

// ================================================================ focus, capture, activation

HWND GetFocus()
{
    TWindow* w = TWindowSystem::FromWidget(QApplication::focusWidget());
    return w ? w->GetHandle() : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    // Taken before anything changes, since clearing or moving the focus would make GetFocus report
    // the new state.
    const HWND previous = GetFocus();
    if (!hwnd) {
        if (QWidget* f = QApplication::focusWidget())
            f->clearFocus();
        return previous;
    }
    TWindow* w = Window(hwnd);
    if (!w || !w->GetClientWidget())
        return nullptr;
    QWidget* client = w->GetClientWidget();
    QWidget* top = client->window();
    // Names the window meant to end up with the focus while the change is under way. Activating
    // the top window can first hand the focus to a widget that had it earlier, so both steps lie
    // between setting and clearing this.
    TWindowSystem::PendingFocus = hwnd;
    // Qt gives a widget the keyboard focus only while its window is active, so a visible top
    // window is activated before setFocus.
    if (top && top->isVisible() && QApplication::activeWindow() != top)
        QApplication::setActiveWindow(top);
    client->setFocus(Qt::OtherFocusReason);
    TWindowSystem::PendingFocus = nullptr;
    return previous;
}

HWND GetActiveWindow()
{
    TWindow* w = TWindowSystem::FromWidget(QApplication::activeWindow());
    // Qt's active window may be tagged as a WS_CHILD window, which Win32 does not count as active,
    // so the climb goes on to the first window without that style or without a parent.
    while (w && (w->Attr.Style & WS_CHILD) && w->GetParentO())
        w = w->GetParentO();
    return w ? w->GetHandle() : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND previous = GetActiveWindow();
    TWindow* w = Window(hwnd);
    if (w && w->GetWidget() && w->GetWidget()->window()->isVisible())
        QApplication::setActiveWindow(w->GetWidget()->window());
    return previous;
}

HWND SetCapture(HWND hwnd)
{
    const HWND previous = TWindowSystem::Capture;
    TWindow* w = Window(hwnd);
    // A null or unknown handle leaves the present capture as it is; giving it up is the work of
    // ReleaseCapture.
    if (!w)
        return previous;
    // The old holder's grab is released before the new one is taken. Setting the capture again for
    // the same window skips this.
    if (previous && previous != hwnd)
        if (TWindow* old = Window(previous); old && old->GetClientWidget() && CanGrabMouse())
            old->GetClientWidget()->releaseMouse();
    TWindowSystem::Capture = hwnd;
    // The framework sends the mouse to the capture itself; a grab of the
    // window system keeps it coming when the pointer leaves the windows
    // (platforms without screens have no grab).
    if (QWidget* client = w->GetClientWidget(); client && client->isVisible() && CanGrabMouse())
        client->grabMouse();
    return previous;
}

BOOL ReleaseCapture()
{
    const HWND holder = TWindowSystem::Capture;
    if (!holder)
        return TRUE;
    // Cleared before the message goes out, so a handler of WM_CAPTURECHANGED sees no capture, and
    // one that calls ReleaseCapture again returns at once instead of recursing.
    TWindowSystem::Capture = nullptr;
    if (TWindow* w = Window(holder)) {
        if (w->GetClientWidget() && CanGrabMouse())
            w->GetClientWidget()->releaseMouse();
        w->HandleMessage(WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture()
{
    return TWindowSystem::Capture;
}

// ================================================================ timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void*)
{
    if (!Window(hwnd))
        return 0;
    return TMessageQueue::Instance().SetTimer(hwnd, id, elapse);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    return TMessageQueue::Instance().KillTimer(hwnd, id);
}

// ================================================================ cursors

HCURSOR LoadCursor(HINSTANCE module, const char* name)
{
    if (!name)
        return nullptr;
    // Without a module, a number is tried as a system cursor first: 32512 gives the arrow. Other
    // numbers, names and calls with a module are looked up among the registered resources, where
    // the module plays no part.
    if (!module && IS_INTRESOURCE(name))
        if (HCURSOR system = SystemCursor(UINT(reinterpret_cast<uintptr_t>(name))))
            return system;
    auto& resources = CursorResources();
    auto it = resources.find(ResourceKey(name));
    return it == resources.end() ? nullptr : it->second.get();
}

void RegisterCursorResource(const char* name, const QCursor& shape)
{
    if (!name)
        return;
    // Registering a name again changes the shape inside the existing object, so handles that
    // LoadCursor gave out before stay valid and carry the new shape the next time they are
    // applied.
    auto& slot = CursorResources()[ResourceKey(name)];
    if (slot)
        slot->shape = shape;
    else
        slot.reset(new HCURSOR__{shape, true});
}

// The caller owns the result and ends it with DestroyCursor; OwnCursors is what marks it as
// destroyable.
HCURSOR CreateCursorFromQt(const QCursor& shape)
{
    auto* cursor = new HCURSOR__{shape, false};
    OwnCursors().insert(cursor);
    return cursor;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    auto it = OwnCursors().find(cursor);
    if (it == OwnCursors().end())
        return cursor != nullptr;  // shared cursors stay
    OwnCursors().erase(it);
    // ApplyCursor reads through CurrentCursor, so it must not go on pointing at the deleted
    // object. It becomes null, which the next ApplyCursor shows as a blank pointer.
    if (TWindowSystem::CurrentCursor == cursor)
        TWindowSystem::CurrentCursor = nullptr;
    delete cursor;
    return TRUE;
}

// Returns the former cursor so that a caller can put it back later. Null is a valid argument and
// hides the pointer.
HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = TWindowSystem::CurrentCursor;
    TWindowSystem::CurrentCursor = cursor;
    TWindowSystem::ApplyCursor();
    return previous;
}

HCURSOR GetCursor()
{
    return TWindowSystem::CurrentCursor;
}

// Null gives the arrow here, unlike in ApplyCursor, where it hides the pointer.
QCursor CursorShape(HCURSOR cursor)
{
    if (!cursor)
        return QCursor(Qt::ArrowCursor);
    return cursor->shape;
}

namespace {

// Where the pointer is known to be, and where the real pointer was then: a
// real pointer moved since (by the user or by QCursor) is believed again.
struct TLogicalPointer {
    bool known = false;
    QPoint at;
    QPoint real;
};

TLogicalPointer& LogicalPointer()
{
    static TLogicalPointer pointer;
    return pointer;
}

} // namespace

void NoteCursorPos(int x, int y)
{
    // The real position is stored beside the given one, so GetCursorPos can tell whether the
    // pointer has moved since.
    LogicalPointer() = TLogicalPointer{true, QPoint(x, y), QCursor::pos()};
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    const TLogicalPointer& logical = LogicalPointer();
    const QPoint real = QCursor::pos();
    // If (100,100) was noted while the real pointer stood at (0,0), the answer is (100,100) as
    // long as the real one stays there. Once it moves to (5,5), the answer is (5,5).
    const QPoint p = logical.known && real == logical.real ? logical.at : real;
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Qt's pointer is moved first, because NoteCursorPos reads its position. Where the platform
    // does not move it, the noted position still answers GetCursorPos.
    QCursor::setPos(x, y);
    NoteCursorPos(x, y);
    return TRUE;
}

// ================================================================ icons

HICON LoadIcon(HINSTANCE, const char* name)
{
    if (!name)
        return nullptr;
    // Icons use the same keys as cursors but a map of their own, so a cursor and an icon may share
    // a name.
    auto& resources = IconResources();
    auto it = resources.find(ResourceKey(name));
    return it == resources.end() ? nullptr : it->second.get();
}

void RegisterIconResource(const char* name, const QIcon& picture)
{
    if (!name)
        return;
    // As with cursors, a second registration replaces the picture in place and keeps earlier
    // handles valid.
    auto& slot = IconResources()[ResourceKey(name)];
    if (slot)
        slot->picture = picture;
    else
        slot.reset(new HICON__{picture});
}

QIcon IconPicture(HICON icon)
{
    return icon ? icon->picture : QIcon();
}

// ================================================================ caret

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    TWindow* w = Window(hwnd);
    if (!w || !w->GetClientWidget())
        return FALSE;
    // There is one caret for all windows, so making one ends the caret of whichever window had it.
    DestroyCaret();
    TCaret& c = Caret();
    c.owner = hwnd;
    c.hideCount = 1;
    // As a child of the client widget the caret is placed in client coordinates and goes when that
    // widget is deleted.
    c.widget = new TCaretWidget(w->GetClientWidget());
    if (bitmap) {
        c.widget->picture = BitmapToQImage(bitmap);
        // A size that is not positive is taken from the picture: an 8 by 16 bitmap with width 0
        // and height 20 makes a caret of 8 by 20, with the picture stretched to fit. Without a
        // bitmap, the resize below raises such a size to 1.
        if (width <= 0)
            width = c.widget->picture.width();
        if (height <= 0)
            height = c.widget->picture.height();
    }
    c.widget->resize(std::max(1, width), std::max(1, height));
    c.widget->move(c.pos.x, c.pos.y);
    c.widget->hide();
    return TRUE;
}

BOOL DestroyCaret()
{
    TCaret& c = Caret();
    if (!c.owner)
        return FALSE;
    if (c.blink)
        c.blink->stop();
    // The pointer is null when the widget already went with its parent, and deleting null does
    // nothing. The timer is only stopped, as the next caret uses it again.
    delete c.widget.data();
    c.widget = nullptr;
    c.owner = nullptr;
    c.hideCount = 1;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    TCaret& c = Caret();
    // A null handle stands for whichever window owns the caret; any other handle has to be the
    // owner's.
    if (!c.owner || (hwnd && hwnd != c.owner))
        return FALSE;
    // The count stops at 0, so extra shows are not saved up and a single HideCaret still hides the
    // caret.
    if (c.hideCount > 0)
        --c.hideCount;
    CaretShowState();
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    TCaret& c = Caret();
    if (!c.owner || (hwnd && hwnd != c.owner))
        return FALSE;
    ++c.hideCount;
    CaretShowState();
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    TCaret& c = Caret();
    // Stored even when there is no caret; the answer is then FALSE, but CreateCaret will use the
    // position.
    c.pos = POINT{x, y};
    if (!c.owner)
        return FALSE;
    if (c.widget)
        c.widget->move(x, y);
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = Caret().pos;
    return TRUE;
}

// ================================================================ hot keys


BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk)
{
    if (!Window(hwnd))
        return FALSE;
    // Other flag bits are dropped, because FindHotKey compares for equality with HeldModifiers,
    // which yields only these four.
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    for (const THotKey& k : HotKeys()) {
        // A key combination can be taken once across all windows, while an id has to be unique
        // only within its window. A second registration is refused and does not replace the first.
        if (k.modifiers == modifiers && k.vk == vk)
            return FALSE;
        if (k.hwnd == hwnd && k.id == id)
            return FALSE;
    }
    HotKeys().push_back(THotKey{hwnd, id, modifiers, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id)
{
    auto& keys = HotKeys();
    const auto it = std::find_if(keys.begin(), keys.end(),
                                 [&](const THotKey& k) { return k.hwnd == hwnd && k.id == id; });
    if (it == keys.end())
        return FALSE;
    keys.erase(it);
    return TRUE;
}

// Finds the hot key for vk with the modifiers held at this moment. The match is exact: with Ctrl
// and Shift down, a key registered with Ctrl alone is not found. Null output pointers are skipped,
// and nothing is written when the answer is false.
bool FindHotKey(UINT vk, HWND* hwnd, int* id, UINT* modifiers)
{
    const UINT held = HeldModifiers();
    for (const THotKey& k : HotKeys()) {
        if (k.vk != vk || k.modifiers != held || !Window(k.hwnd))
            continue;
        if (hwnd)
            *hwnd = k.hwnd;
        if (id)
            *id = k.id;
        if (modifiers)
            *modifiers = k.modifiers;
        return true;
    }
    return false;
}

// ================================================================ dropped files, system

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (TWindow* w = Window(hwnd))
        w->DragAcceptFiles(accept != 0);
}

COLORREF GetSysColor(int index)
{
    QPalette palette;
    // The application's palette is asked for only when a QApplication exists; otherwise the
    // default-constructed palette serves, so the call also works early or in a run without
    // widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        palette = QApplication::palette();
    QColor c;
    switch (index) {
    case COLOR_WINDOW:
        c = palette.color(QPalette::Active, QPalette::Base);
        break;
    case COLOR_WINDOWTEXT:
        c = palette.color(QPalette::Active, QPalette::Text);
        break;
    case COLOR_APPWORKSPACE:
        c = palette.color(QPalette::Active, QPalette::Mid);
        break;
    case COLOR_BTNFACE:
        c = palette.color(QPalette::Active, QPalette::Button);
        break;
    case COLOR_BTNSHADOW:
        c = palette.color(QPalette::Active, QPalette::Dark);
        break;
    case COLOR_GRAYTEXT:
        // Grey text is the normal text colour taken from the disabled group; the other cases read
        // the active group, so colours do not change when a window loses activation.
        c = palette.color(QPalette::Disabled, QPalette::Text);
        break;
    case COLOR_BTNTEXT:
        c = palette.color(QPalette::Active, QPalette::ButtonText);
        break;
    case COLOR_BTNHIGHLIGHT:
        c = palette.color(QPalette::Active, QPalette::Light);
        break;
    default:
        // An index not listed above gets the general window background instead of failing.
        c = palette.color(QPalette::Active, QPalette::Window);
        break;
    }
    return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

