#include "platform/framework/TView.h"

#include "platform/framework/TDocManager.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/win/codepage/CodePage.h"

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

LRESULT TView::Notify(UINT event, LPARAM item, bool* handled)
{
    if (handled)
        *handled = false;
    TEventHandler* handler = GetEventHandler();
    if (!handler)
        return 0;
    const TResponseTableEntry* entry = handler->Find(WM_OWLVIEW, event, 0);
    if (!entry)
        return 0;
    if (handled)
        *handled = true;
    return handler->Dispatch(*entry, WPARAM(event), item);
}

// ---------------------------------------------------------------- window view

DEFINE_RESPONSE_TABLE1(TWindowView, TWindow)
    EV_VN_ISWINDOW,
END_RESPONSE_TABLE;

TWindowView::TWindowView(TDocument& doc, TWindow* parent) : TWindow(parent), TView(doc) {}

TWindowView::~TWindowView()
{
    // A frame that holds the view as its client window lets it go.
    if (auto* frame = dynamic_cast<TFrameWindow*>(GetParentO()); frame && frame->GetClientWindow() == this)
        frame->SetClientWindow(nullptr);
    DetachFromDocument();
}

void TWindowView::SetupWindow()
{
    TWindow::SetupWindow();
    TDocument& doc = GetDocument();
    int index = 0;
    if (doc.GetViewCount() > 1) {
        for (TView* v = doc.GetViewList(); v; v = doc.NextView(v)) {
            ++index;
            if (v == this)
                break;
        }
    }
    SetDocTitle(doc.GetTitle(), index);
}

bool TWindowView::SetDocTitle(const char* docName, int index)
{
    auto* frame = dynamic_cast<TFrameWindow*>(GetParentO());
    if (!frame || frame->GetClientWindow() != this || frame->IsFlagSet(wfMainWindow))
        return false;
    std::string title = docName ? docName : "";
    if (index > 0)
        title.append(1, ':').append(std::to_string(index));
    frame->SetWindowTextW(Utf8ToWide(title));
    return true;
}

bool TWindowView::CanClose()
{
    if (!TWindow::CanClose())
        return false;
    TDocument& doc = GetDocument();
    // The last view of a document closes the document with it.
    if (doc.GetViewCount() > 1)
        return true;
    return doc.CanClose();
}

bool TWindowView::VnIsWindow(HWND hWnd)
{
    if (!hWnd)
        return false;
    if (hWnd == GetHandle())
        return true;
    TWindow* w = GetWindowPtr(hWnd);
    return w && w->IsDescendantOf(this);
}
