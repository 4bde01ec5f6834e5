// The MDI client: the window inside an MDI frame that holds the MDI child
// frames (over a QMdiArea). It keeps one child active, tells the children
// of each change with WM_MDIACTIVATE (wParam the child deactivated, lParam
// the child activated; sent to the one deactivated first, then to the one
// activated), arranges them, and closes them all on request.
//
// Window order is the stacking order, topmost first; activating a child
// brings it to the top. When the active child goes, the next child in
// window order becomes active; when the last one goes, it is told that no
// child is active.
//
// It answers the window commands CM_CASCADECHILDREN, CM_TILECHILDREN,
// CM_TILECHILDRENHORIZ, CM_ARRANGEICONS, CM_CLOSECHILDREN (enabled while
// there are children) and CM_CREATECHILD, and the WM_MDI... messages sent
// to it.
#pragma once

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TWindow.h"

#include <vector>

class QMdiArea;
class QMdiSubWindow;
class TMDIChild;

class TMDIClient : public TWindow {
public:
    TMDIClient();
    ~TMDIClient() override;

    // Makes a default child object (not its window).
    virtual TMDIChild* InitChild();
    // InitChild, then creates its window (which activates it).
    virtual TMDIChild* CreateChild();

    TMDIChild* GetActiveMDIChild() const;
    // Activates child (and brings it to the top).
    void MDIActivate(TMDIChild& child);
    void MDIActivate(HWND child);
    // The next (or previous) child in window order after the active one.
    void MDINext(bool previous = false);
    // The children that have windows, topmost first.
    std::vector<TMDIChild*> GetChildrenInWindowOrder() const;

    // Overlaps the children from the top-left corner, each a caption's
    // height further down and right, the active one on top.
    virtual void CascadeChildren();
    // MDITILE_VERTICAL: side by side in columns; MDITILE_HORIZONTAL: one
    // above the other in rows.
    virtual void TileChildren(int tile = MDITILE_VERTICAL);
    // Lines the minimized children up along the bottom edge.
    virtual void ArrangeIcons();
    // Closes every child when all agree; answers whether they closed.
    virtual bool CloseChildren();

    QMdiArea* GetMdiArea() const;

    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void PerformCreate() override;

    void CmCascadeChildren();
    void CmTileChildren();
    void CmTileChildrenHoriz();
    void CmArrangeIcons();
    void CmCloseChildren();
    void CmCreateChild();
    void CmChildActionEnable(TCommandEnabler& ce);

private:
    friend class TMDIChild;
    void SubWindowActivated(QMdiSubWindow* sub);
    void SetActive(TMDIChild* child);
    // The child going away: another one becomes active first.
    void ChildGoing(TMDIChild* child);
    TMDIChild* ChildOf(QMdiSubWindow* sub) const;

    HWND ActiveChild = nullptr;

    DECLARE_RESPONSE_TABLE(TMDIClient);
};
