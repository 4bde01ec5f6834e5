/*
 * Holds the MDI child frames over a QMdiArea and records the active one by its handle. Activation
 * may start from Qt's signal, a window message, or a child being created or destroyed; each way
 * ends in SetActive, which changes the handle and sends WM_MDIACTIVATE only when the active child
 * differs. The window order is not stored but read from Qt's stacking order on each use, and the
 * arranging, closing and stepping methods work from that list. Menu commands and WM_MDI messages
 * lead to the same public methods.
 */
#include "platform/framework/TMDIClient.h"

#include "platform/framework/TApplication.h"
#include "platform/framework/TMDIChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

class TMdiAreaWidget : public QMdiArea {
public:
    explicit TMdiAreaWidget(QWidget* parent) : QMdiArea(parent)
    {
        // Qt's default is creation order; this makes Qt's own stepping between sub-windows follow
        // the stacking order, as MDINext does.
        setActivationOrder(QMdiArea::StackingOrder);
        // Qt no longer erases the viewport before a paint, so the painting must cover every pixel.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }
};

} // namespace

// The commands that act on existing children share one enabler; CM_CREATECHILD has none in this
// table, as it needs no child to work on.
DEFINE_RESPONSE_TABLE1(TMDIClient, TWindow)
    EV_COMMAND(CM_CASCADECHILDREN, CmCascadeChildren),
    EV_COMMAND(CM_TILECHILDREN, CmTileChildren),
    EV_COMMAND(CM_TILECHILDRENHORIZ, CmTileChildrenHoriz),
    EV_COMMAND(CM_ARRANGEICONS, CmArrangeIcons),
    EV_COMMAND(CM_CLOSECHILDREN, CmCloseChildren),
    EV_COMMAND(CM_CREATECHILD, CmCreateChild),
    EV_COMMAND_ENABLE(CM_CASCADECHILDREN, CmChildActionEnable),
    EV_COMMAND_ENABLE(CM_TILECHILDREN, CmChildActionEnable),
    EV_COMMAND_ENABLE(CM_TILECHILDRENHORIZ, CmChildActionEnable),
    EV_COMMAND_ENABLE(CM_ARRANGEICONS, CmChildActionEnable),
    EV_COMMAND_ENABLE(CM_CLOSECHILDREN, CmChildActionEnable),
END_RESPONSE_TABLE;

TMDIClient::TMDIClient() : TWindow(nullptr)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    SetBkgndColor(GetSysColor(COLOR_APPWORKSPACE));
}

TMDIClient::~TMDIClient()
{
    Destroy();
}

void TMDIClient::PerformCreate()
{
    auto* area = new TMdiAreaWidget(Parent ? Parent->GetClientWidget() : nullptr);
    // With the area as context, the connection ends when the widget goes. Activation runs message
    // handlers that may throw, and Qt does not support exceptions passing through its signal
    // delivery, so they are caught here and handed to SuspendThrow.
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow* sub) {
        try {
            SubWindowActivated(sub);
        } catch (...) {
            SuspendThrow(std::current_exception());
        }
    });
    AttachWidgets(area, area->viewport());
}

QMdiArea* TMDIClient::GetMdiArea() const
{
    return qobject_cast<QMdiArea*>(GetWidget());
}

TMDIChild* TMDIClient::InitChild()
{
    return new TMDIChild(*this);
}

TMDIChild* TMDIClient::CreateChild()
{
    TMDIChild* child = InitChild();
    // Before the client has a window only the object is made. It is returned either way, so a
    // non-null answer does not prove that the child has a window.
    if (child && IsWindow())
        child->Create();
    return child;
}

TMDIChild* TMDIClient::ChildOf(QMdiSubWindow* sub) const
{
    if (!sub)
        return nullptr;
    // Children may hold windows that are not MDI children; the cast passes over them.
    for (TWindow* w : Children)
        if (auto* child = dynamic_cast<TMDIChild*>(w); child && child->GetWidget() == sub)
            return child;
    return nullptr;
}

TMDIChild* TMDIClient::GetActiveMDIChild() const
{
    return dynamic_cast<TMDIChild*>(GetWindowPtr(ActiveChild));
}

std::vector<TMDIChild*> TMDIClient::GetChildrenInWindowOrder() const
{
    std::vector<TMDIChild*> result;
    QMdiArea* area = GetMdiArea();
    if (!area)
        return result;
    // Qt lists the topmost sub-window last, hence the reverse walk. Hidden and minimized children
    // stay in the result, so callers that don't want them must filter.
    const auto subs = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (TMDIChild* child = ChildOf(*it); child && child->IsWindow())
            result.push_back(child);
    return result;
}

void TMDIClient::SubWindowActivated(QMdiSubWindow* sub)
{
    TMDIChild* child = ChildOf(sub);
    // A passing "none" (the application lost the input, a child is going)
    // changes nothing while children remain.
    if (!child && !GetChildrenInWindowOrder().empty())
        return;
    SetActive(child);
}

void TMDIClient::SetActive(TMDIChild* child)
{
    const HWND activated = child && child->IsWindow() ? child->GetHandle() : nullptr;
    // Ends the repeat when one activation arrives twice, once through Qt's signal and once from
    // MDIActivate.
    if (activated == ActiveChild)
        return;
    const HWND deactivated = ActiveChild;
    // Set before any message goes out, so a handler that asks for the active child sees the new
    // one.
    ActiveChild = activated;
    if (TWindow* old = GetWindowPtr(deactivated))
        old->HandleMessage(WM_MDIACTIVATE, WPARAM(deactivated), LPARAM(activated));
    // The old child's handler may itself have activated another child. Going from A to B, if A's
    // handler activates C, the nested call has already told B and C, and B must not now be told
    // that it is active.
    if (TWindow* now = GetWindowPtr(activated); now && ActiveChild == activated)
        now->HandleMessage(WM_MDIACTIVATE, WPARAM(deactivated), LPARAM(activated));
}

void TMDIClient::MDIActivate(TMDIChild& child)
{
    // A child without a window, or one belonging to another parent, is ignored.
    if (!child.IsWindow() || child.GetParentO() != this)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(child.GetWidget());
    if (QMdiArea* area = GetMdiArea(); area && sub) {
        // Qt does not activate a hidden sub-window, so it is shown first.
        if (sub->isHidden())
            sub->show();
        area->setActiveSubWindow(sub);
        sub->raise();
    }
    // Qt sends no signal when the sub-window is already active on its side; this call brings the
    // handle up to date in that case and otherwise finds nothing to do.
    SetActive(&child);
}

void TMDIClient::MDIActivate(HWND child)
{
    if (auto* c = dynamic_cast<TMDIChild*>(GetWindowPtr(child)))
        MDIActivate(*c);
}

void TMDIClient::MDINext(bool previous)
{
    // With A, B, C from the top, next takes B and previous takes C; with two children both take
    // the other one.
    auto children = GetChildrenInWindowOrder();
    if (children.size() < 2)
        return;
    // The topmost is active: the next is the one below it; the previous
    // one is the bottom child.
    MDIActivate(previous ? *children.back() : *children[1]);
}

void TMDIClient::ChildGoing(TMDIChild* child)
{
    if (!child || child->GetHandle() != ActiveChild)
        return;
    // The first pass looks for the topmost child that is not minimized; only if there is none does
    // the second accept a minimized one.
    TMDIChild* next = nullptr;
    for (TMDIChild* c : GetChildrenInWindowOrder())
        if (c != child && !c->IsIconic()) {
            next = c;
            break;
        }
    if (!next)
        for (TMDIChild* c : GetChildrenInWindowOrder())
            if (c != child) {
                next = c;
                break;
            }
    if (next)
        MDIActivate(*next);
    else
        SetActive(nullptr);
}

void TMDIClient::CascadeChildren()
{
    QMdiArea* area = GetMdiArea();
    if (!area)
        return;
    std::vector<TMDIChild*> children;
    for (TMDIChild* c : GetChildrenInWindowOrder())
        if (!c->IsIconic() && c->IsWindowVisible())
            children.push_back(c);
    if (children.empty())
        return;
    const RECT client = GetClientRect();
    const int width = client.right;
    const int height = client.bottom;
    QStyle* style = children.front()->GetWidget()->style();
    const int step = std::max(8, style->pixelMetric(QStyle::PM_TitleBarHeight) +
                                     style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    const int n = int(children.size());
    // In a 1000 by 700 client with step 30, four children get 910 by 610 and the last, at 90, 90,
    // just reaches the far corner. Twenty children stop at the half-size floor, 500 by 350; the
    // thirteenth would start at y = 360 and overrun, so it goes back to the corner.
    const int w = std::max(width / 2, width - step * (n - 1));
    const int h = std::max(height / 2, height - step * (n - 1));
    // The bottom child first, so the active (topmost) ends on top.
    int x = 0;
    int y = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (x + w > width || y + h > height)
            x = y = 0;
        TMDIChild* c = children[size_t(i)];
        // Restored first, so that the size set next applies to its normal state.
        if (c->IsZoomed())
            c->ShowWindow(SW_RESTORE);
        c->MoveWindow(x, y, w, h, true);
        c->GetWidget()->raise();
        x += step;
        y += step;
    }
    // The loop raises only the children it moved; an active one left out, such as a minimized one,
    // is raised here.
    if (TMDIChild* active = GetActiveMDIChild())
        active->GetWidget()->raise();
}

void TMDIClient::TileChildren(int tile)
{
    std::vector<TMDIChild*> children;
    for (TMDIChild* c : GetChildrenInWindowOrder())
        if (!c->IsIconic() && c->IsWindowVisible() && (!(tile & MDITILE_SKIPDISABLED) || c->IsWindowEnabled()))
            children.push_back(c);
    if (children.empty())
        return;
    const RECT client = GetClientRect();
    // Only this bit decides the direction; without it the tiling is vertical.
    const bool horizontal = (tile & MDITILE_HORIZONTAL) != 0;
    const int n = int(children.size());
    // Lines (columns when tiling vertically, rows when horizontally), each
    // cut into cells; the last lines take one cell more when n does not
    // divide evenly.
    const int cellsPerLine = std::max(1, int(std::floor(std::sqrt(double(n)))));
    const int lines = (n + cellsPerLine - 1) / cellsPerLine;
    const int longLines = n % lines;  // lines with one cell more
    const int baseCells = n / lines;
    const int along = horizontal ? client.bottom : client.right;
    const int across = horizontal ? client.right : client.bottom;
    int index = 0;
    for (int line = 0; line < lines; ++line) {
        const int cells = baseCells + (line >= lines - longLines ? 1 : 0);
        // Multiplying before dividing spreads the remainder and makes neighbours share an edge:
        // 1000 over 3 lines gives edges 0, 333, 666 and 1000, with no gap.
        const int lineStart = along * line / lines;
        const int lineEnd = along * (line + 1) / lines;
        for (int cell = 0; cell < cells && index < n; ++cell, ++index) {
            const int cellStart = across * cell / cells;
            const int cellEnd = across * (cell + 1) / cells;
            TMDIChild* c = children[size_t(index)];
            if (c->IsZoomed())
                c->ShowWindow(SW_RESTORE);
            if (horizontal)
                c->MoveWindow(cellStart, lineStart, cellEnd - cellStart, lineEnd - lineStart, true);
            else
                c->MoveWindow(lineStart, cellStart, lineEnd - lineStart, cellEnd - cellStart, true);
        }
    }
}

void TMDIClient::ArrangeIcons()
{
    const RECT client = GetClientRect();
    int x = 0;
    for (TMDIChild* c : GetChildrenInWindowOrder()) {
        if (!c->IsIconic())
            continue;
        QWidget* w = c->GetWidget();
        // Each icon starts where the one before it ended, so the topmost in window order stands
        // leftmost.
        w->move(x, client.bottom - w->height());
        x += w->width();
    }
}

bool TMDIClient::CloseChildren()
{
    const auto children = GetChildrenInWindowOrder();
    // All are asked before any is closed, so one refusal leaves every child open. With no children
    // the answer is true.
    for (TMDIChild* c : children)
        if (!c->CanClose())
            return false;
    for (TMDIChild* c : children)
        c->ShutDownWindow();
    return true;
}

LRESULT TMDIClient::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MDIACTIVATE:
        MDIActivate(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE:
        // The caller may pass a null lParam when it does not want the maximized state.
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = GetActiveMDIChild() && GetActiveMDIChild()->IsZoomed();
        return LRESULT(ActiveChild);
    case WM_MDINEXT:
        MDINext(lParam != 0);
        return 0;
    case WM_MDICASCADE:
        CascadeChildren();
        return 1;
    case WM_MDITILE:
        TileChildren(int(wParam));
        return 1;
    case WM_MDIICONARRANGE:
        ArrangeIcons();
        return 0;
    case WM_MDIDESTROY:
        // A handle that is not an MDI child's fails the cast and is ignored.
        if (auto* c = dynamic_cast<TMDIChild*>(GetWindowPtr(reinterpret_cast<HWND>(wParam))))
            c->ShutDownWindow();
        return 0;
    case WM_MDIMAXIMIZE:
        ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED);
        return 0;
    case WM_MDIRESTORE:
        ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
        return 0;
    case WM_MDISETMENU:
        // No frame menu bar here: the request is accepted as it stands.
        return 1;
    default:
        return TWindow::DefWindowProc(msg, wParam, lParam);
    }
}

void TMDIClient::CmCascadeChildren()
{
    CascadeChildren();
}

void TMDIClient::CmTileChildren()
{
    TileChildren(MDITILE_VERTICAL);
}

void TMDIClient::CmTileChildrenHoriz()
{
    TileChildren(MDITILE_HORIZONTAL);
}

void TMDIClient::CmArrangeIcons()
{
    ArrangeIcons();
}

void TMDIClient::CmCloseChildren()
{
    CloseChildren();
}

void TMDIClient::CmCreateChild()
{
    CreateChild();
}

void TMDIClient::CmChildActionEnable(TCommandEnabler& ce)
{
    // Minimized and hidden children count too, as long as they have windows.
    ce.Enable(!GetChildrenInWindowOrder().empty());
}
