/*
 * Carries a label's announcements to the window that shows it, to that window's parent and to the
 * application's host. ShowLabel registers the observer with a label and LeaveLabel takes it out
 * again, while Shown remembers which label that is. The remaining methods look up their target at
 * each call and do nothing, or return false or null, when it isn't there.
 */
#include "designer/ui/view/TLabelViewObserver.h"

#include "designer/model/document/TLabel.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/TViewHost.h"
#include "designer/ui/frame/lumoChild.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TScroller.h"
#include "platform/framework/TWindow.h"

#include <algorithm>

void TLabelViewObserver::ShowLabel(TLabel& label)
{
    // A different label is left first, because Shown can name just one and the old registration
    // could no longer be undone.
    if (Shown && Shown != &label)
        LeaveLabel();
    // The view shown last owns the label's messages: it goes to the end.
    label.Views.Remove(this);
    label.Views.Add(this);
    Shown = &label;
}

void TLabelViewObserver::LeaveLabel()
{
    if (!Shown)
        return;
    Shown->Views.Remove(this);
    Shown = nullptr;
}

void TLabelViewObserver::LabelGoing(TLabel& label)
{
    // The label is ending, so the pointer is dropped without touching its Views. This also keeps
    // the destructor's LeaveLabel from reaching a label that is gone. Another label's end changes
    // nothing.
    if (Shown == &label)
        Shown = nullptr;
}

void TLabelViewObserver::LabelChanged(TLabel&, const RECT* area, bool erase)
{
    if (!View.IsWindow())
        return;
    // A null area stands for the whole view.
    if (area)
        View.InvalidateRect(*area, erase);
    else
        View.Invalidate(erase);
}

void TLabelViewObserver::LabelStatusChanged(TLabel&, TLabelStatusText which, const char* text)
{
    // The status bar shows a window's texts while that window is active:
    // they are kept for the view's child window.
    TWindow* child = View.GetParent();
    TLumoStatusBar* bar = StatusBarOf(child);
    if (!bar)
        return;
    switch (which) {
    case TLabelStatusText::PrinterName:
        bar->SetPrinterName(child, text);
        break;
    case TLabelStatusText::SideText:
        bar->SetFileName(child, text);
        break;
    case TLabelStatusText::Message:
        bar->SetMessage(child, text);
        break;
    }
}

bool TLabelViewObserver::LabelSelectionChanged(TLabel& label)
{
    // Only the program's main frame has panes and bars.
    TViewHost* host = ViewHostOf(View.GetApplication());
    // False tells the label that no host took the selection.
    if (!host)
        return false;
    host->ShowSelectionInPanes(&label);
    return true;
}

void TLabelViewObserver::LabelDimensionsBar(TLabel& label, TDimensionsBarChange change)
{
    // The dimensions bar belongs to lumoChild, so a view with any other parent ignores the
    // request.
    auto* child = dynamic_cast<lumoChild*>(View.GetParent());
    if (!child)
        return;
    switch (change) {
    case TDimensionsBarChange::Show:
        child->ShowDimensions(&label);
        break;
    case TDimensionsBarChange::Hide:
        child->HideDimensions();
        break;
    case TDimensionsBarChange::Update:
        child->UpdateDimensions();
        break;
    }
}

void TLabelViewObserver::LabelSetupApplied(TLabel&, int unit)
{
    if (auto* child = dynamic_cast<lumoChild*>(View.GetParent()))
        child->InvalidateRulers(unit);
    if (TViewHost* host = ViewHostOf(View.GetApplication()))
        host->RefreshAfterLabelSetup();
}

HWND TLabelViewObserver::LabelWindowHandle(const TLabel&) const
{
    return View.IsWindow() ? View.GetHandle() : nullptr;
}

bool TLabelViewObserver::LabelViewport(const TLabel&, TLabelViewport& viewport) const
{
    const RECT client = View.GetClientRect();
    // Widening before the subtraction keeps it from overflowing 32 bits.
    viewport.width = int64_t(client.right) - client.left;
    viewport.height = int64_t(client.bottom) - client.top;
    viewport.scroller = false;
    viewport.xUnit = viewport.yUnit = 1;
    if (const TScroller* scroller = View.GetScroller()) {
        viewport.scroller = true;
        // Units below 1 are reported as 1, the same value a view without a scroller gives. In that
        // case the page and position fields stay as the caller passed them.
        viewport.xUnit = std::max(1, scroller->GetXUnit());
        viewport.yUnit = std::max(1, scroller->GetYUnit());
        viewport.xPage = scroller->XPage;
        viewport.yPage = scroller->YPage;
        viewport.xPos = scroller->GetXPos();
        viewport.yPos = scroller->GetYPos();
    }
    return true;
}

void TLabelViewObserver::FollowLabelScroll(long hRange, long vRange, long hPos, long vPos)
{
    if (TScroller* scroller = View.GetScroller()) {
        // The range goes first, so that the position is applied within the new range and not the
        // old one.
        scroller->SetRange(hRange, vRange);
        scroller->ScrollTo(hPos, vPos);
    }
}
