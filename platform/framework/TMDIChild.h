// An MDI child frame: a frame window inside the MDI client (a sub-window of
// the client's QMdiArea), with a caption and its own client window (a
// view). Its object is deleted after its window closes (wfDeleteOnClose).
// On activation it gives the keyboard focus to its client window.
#pragma once

#include "platform/framework/TFrameWindow.h"

class TMDIClient;

class TMDIChild : public TFrameWindow {
public:
    TMDIChild(TMDIClient& parent, const char* title = nullptr, TWindow* clientWnd = nullptr,
              bool shrinkToClient = false);
    ~TMDIChild() override;

    bool Create() override;
    void Destroy(int retVal = 0) override;

    TMDIClient* GetMDIClient() const;
    // Makes this child the active one.
    void MDIActivate();
    bool IsActive() const;

protected:
    void PerformCreate() override;
    void ApplyAttrGeometry() override;

    void EvMDIActivate(HWND hWndActivated, HWND hWndDeactivated);

    DECLARE_RESPONSE_TABLE(TMDIChild);
};
