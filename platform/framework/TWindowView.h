// A view of the framework's document/view model that is a window (see
// TView.h). Its window usually sits as the client window of an MDI child
// frame, which deletes it when the frame closes. When the document goes
// first, such a view leaves the document at once and its frame is shut
// down, the frame deleting the view once the current message is handled;
// a window view deleted directly takes itself out of its frame.
#pragma once

#include "platform/framework/TView.h"
#include "platform/framework/TWindow.h"

// A view that is a window.
class TWindowView : public TWindow, public TView {
public:
    explicit TWindowView(TDocument& doc, TWindow* parent = nullptr);
    ~TWindowView() override;

    const char* GetViewName() override { return "Window View"; }
    TWindow* GetWindow() override { return this; }
    TEventHandler* GetEventHandler() override { return this; }
    // Puts the title (":index" added for several views) on the frame that
    // holds the view as its client window.
    bool SetDocTitle(const char* docName, int index) override;
    // The window and, when this is the document's last view, the document.
    bool CanClose() override;
    // Whether hWnd is the view's window or a window inside it.
    bool VnIsWindow(HWND hWnd);
    // A view held by a frame leaves the document and shuts the frame down.
    void LeaveGoingDocument() override;

protected:
    // Shows the document's title once the window exists.
    void SetupWindow() override;

    DECLARE_RESPONSE_TABLE(TWindowView);
};

