// A plain window that shows a label as the program's views do: it registers
// with the label (TLabelViewObserver), gives it its viewport and its handle
// as the owner of messages, and its scroller takes the scrolling the label
// announces. For the model's tests that need a view without the label view.
#pragma once

#include "designer/model/document/TLabel.h"
#include "designer/ui/view/TLabelViewObserver.h"
#include "platform/framework/TWindow.h"

struct TShowingWindow : TWindow, TLabelViewObserver {
    explicit TShowingWindow(TWindow* parent = nullptr)
        : TWindow(parent, "view"), TLabelViewObserver(static_cast<TWindow&>(*this))
    {
    }
    explicit TShowingWindow(TLabel& label) : TShowingWindow() { Show(label); }
    void Show(TLabel& label) { ShowLabel(label); }
    void Leave() { LeaveLabel(); }
    void LabelScrolled(TLabel&, long hRange, long vRange, long hPos, long vPos) override
    {
        FollowLabelScroll(hRange, vRange, hPos, vPos);
    }
};
