#include "platform/framework/TWindowView.h"

#include "platform/framework/TFrameWindow.h"
#include "platform/win/codepage/CodePage.h"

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

void TWindowView::LeaveGoingDocument()
{
    // A window view held by a frame (an MDI child) goes with its frame,
    // which is shut down now and deletes it once the message being handled
    // is done: the view may be the very window whose handler is running.
    auto* frame = dynamic_cast<TFrameWindow*>(GetParentO());
    if (frame && frame->GetClientWindow() == this && !frame->IsFlagSet(wfMainWindow) &&
        frame->IsFlagSet(wfDeleteOnClose)) {
        DetachFromDocument();
        frame->ShutDownWindow();
    } else {
        delete this;
    }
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
