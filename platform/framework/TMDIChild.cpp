/*
 * Sets a frame window into a QMdiSubWindow of its client's QMdiArea and keeps the client informed
 * of its life. Creation builds the widgets, then has the client activate a visible child;
 * destruction tells the client first, so that another child can take over. Activation comes back
 * as WM_MDIACTIVATE, on which the child passes on the focus.
 */
#include "platform/framework/TMDIChild.h"

#include "platform/framework/TMDIClient.h"
#include "platform/framework/TXOwl.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include <algorithm>

DEFINE_RESPONSE_TABLE1(TMDIChild, TFrameWindow)
    EV_WM_MDIACTIVATE,
END_RESPONSE_TABLE;

TMDIChild::TMDIChild(TMDIClient& parent, const char* title, TWindow* clientWnd, bool shrinkToClient)
    : TFrameWindow(&parent, title, clientWnd, shrinkToClient)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    SetFlag(wfDeleteOnClose);
}

TMDIChild::~TMDIChild()
{
    // Must run while this is still a TMDIChild: from a base destructor the virtual call would no
    // longer reach the Destroy below.
    Destroy();
}

TMDIClient* TMDIChild::GetMDIClient() const
{
    return dynamic_cast<TMDIClient*>(Parent);
}

void TMDIChild::PerformCreate()
{
    TMDIClient* client = GetMDIClient();
    QMdiArea* area = client ? client->GetMdiArea() : nullptr;
    if (!area)
        throw TXWindow("(an MDI child needs an MDI client window)");
    QWidget* inner = NewPlainWidget(nullptr);
    auto* sub = new QMdiSubWindow;
    sub->setWidget(inner);
    // A close in Qt must not delete the sub-window, which this frame still refers to through
    // GetWidget.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area->addSubWindow(sub);
    AttachWidgets(sub, inner);
}

void TMDIChild::ApplyAttrGeometry()
{
    QWidget* sub = GetWidget();
    TMDIClient* client = GetMDIClient();
    if (!sub || !client)
        return;
    const RECT area = client->GetClientRect();
    // A child of default size takes two thirds of the client area; one of
    // default place goes a caption's height below the one made before it.
    const int w = Attr.W == CW_USEDEFAULT ? std::max(160, int(area.right) * 2 / 3) : Attr.W;
    const int h = Attr.H == CW_USEDEFAULT ? std::max(120, int(area.bottom) * 2 / 3) : Attr.H;
    int x = Attr.X;
    int y = Attr.Y;
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        // One defaulted coordinate replaces both. In a 900 by 600 area a default child is 600 by
        // 400, so the modulus is 200 + 24 = 224: n = 3 gives 72, n = 10 gives 240 % 224 = 16.
        const int step = 24;
        const int n = int(client->GetChildrenInWindowOrder().size());
        x = y = (n * step) % std::max(step, std::min(int(area.right) - w, int(area.bottom) - h) + step);
        if (x < 0)
            x = y = 0;
    }
    sub->setGeometry(x, y, w, h);
    if (!sub->isVisible()) {
        // Qt holds back a hidden widget's resize event until it is shown; sending one now lets the
        // layout size the inner widget at once.
        QResizeEvent resize(sub->size(), sub->size());
        QCoreApplication::sendEvent(sub, &resize);
    }
}

bool TMDIChild::Create()
{
    if (IsWindow())
        return true;
    if (!TFrameWindow::Create())
        return false;
    // A new child is the active one.
    if (TMDIClient* client = GetMDIClient(); client && (Attr.Style & WS_VISIBLE))
        client->MDIActivate(*this);
    return true;
}

void TMDIChild::Destroy(int retVal)
{
    if (!IsWindow())
        return;
    // Comes before the base teardown because ChildGoing compares this child's handle with the
    // active one.
    if (TMDIClient* client = GetMDIClient())
        client->ChildGoing(this);
    TFrameWindow::Destroy(retVal);
}

void TMDIChild::MDIActivate()
{
    if (TMDIClient* client = GetMDIClient())
        client->MDIActivate(*this);
}

bool TMDIChild::IsActive() const
{
    TMDIClient* client = GetMDIClient();
    return client && client->GetActiveMDIChild() == this;
}

void TMDIChild::EvMDIActivate(HWND hWndActivated, HWND)
{
    // The child losing activation gets the same message with another handle, or null, and must not
    // take the focus.
    if (hWndActivated != GetHandle())
        return;
    if (ClientWnd && ClientWnd->IsWindow())
        ClientWnd->SetFocus();
    else
        SetFocus();
}
