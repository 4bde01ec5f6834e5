// What a label announces, as the label view and the stock view both take
// it: the view repaints what changed, the status bar shows the texts for the
// view's child window, the child's dimensions bar and rulers follow, and the
// main frame's panes and bars show the selection and a new label setup. The
// views register with their label when they show it and leave it when they
// close.
#pragma once

#include "designer/model/document/TLabelViews.h"

class TWindow;

class TLabelViewObserver : public TLabelObserver {
public:
    explicit TLabelViewObserver(TWindow& view) : View(view) {}
    // A view that closes leaves the label it shows.
    ~TLabelViewObserver() override { LeaveLabel(); }
    TLabelViewObserver(const TLabelViewObserver&) = delete;
    TLabelViewObserver& operator=(const TLabelViewObserver&) = delete;

    void LabelChanged(TLabel& label, const RECT* area, bool erase) override;
    void LabelStatusChanged(TLabel& label, TLabelStatusText which, const char* text) override;
    bool LabelSelectionChanged(TLabel& label) override;
    void LabelDimensionsBar(TLabel& label, TDimensionsBarChange change) override;
    void LabelSetupApplied(TLabel& label, int unit) override;
    void LabelGoing(TLabel& label) override;
    HWND LabelWindowHandle(const TLabel& label) const override;
    bool LabelViewport(const TLabel& label, TLabelViewport& viewport) const override;

protected:
    // Shows label in the view: the label draws into it and tells it its
    // changes (a label shown before is left); and the reverse.
    void ShowLabel(TLabel& label);
    void LeaveLabel();
    // The view's scroller takes the range and position the label laid out
    // (the view owns its scroller; the label announces what it wants).
    void FollowLabelScroll(long hRange, long vRange, long hPos, long vPos);

private:
    TWindow& View;
    // The label the view registered with, until it leaves it or the label
    // goes.
    TLabel* Shown = nullptr;
};
