/*
 * Ties a view's lifetime to its document's list and carries notifications to the response table of
 * the view's handler.
 */
#include "platform/framework/TView.h"

#include "platform/framework/TDocManager.h"

namespace {
unsigned NextViewId = 0;
}

// ---------------------------------------------------------------- view

TView::TView(TDocument& doc) : Doc(&doc), ViewId(++NextViewId)
{
    Doc->AttachView(this);
    Attached = true;
}

TView::~TView()
{
    DetachFromDocument();
}

void TView::DetachFromDocument()
{
    if (!Attached)
        return;
    // Cleared first, so a second call, such as the base destructor's after a derived one's, does
    // nothing.
    Attached = false;
    // The manager hears of the view while it is still in the document.
    TDocument& doc = *Doc;
    doc.DetachView(this);
    if (TDocManager* manager = doc.GetDocManager())
        manager->ViewGone(*this, doc);
}

bool TView::SetDocTitle(const char*, int)
{
    return false;
}

TView* TView::GetNextView() const
{
    return Doc->NextView(this);
}

void TView::LeaveGoingDocument()
{
    // The destructor takes the view out of the document's list; the caller must not use the view
    // afterwards.
    delete this;
}

LRESULT TView::Notify(UINT event, LPARAM item, bool* handled)
{
    if (handled)
        *handled = false;
    TEventHandler* handler = GetEventHandler();
    if (!handler)
        return 0;
    // The event code serves as the table's identifier.
    const TResponseTableEntry* entry = handler->Find(WM_OWLVIEW, event, 0);
    if (!entry)
        return 0;
    if (handled)
        *handled = true;
    return handler->Dispatch(*entry, WPARAM(event), item);
}
