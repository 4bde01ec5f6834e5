// The small windows of the main frame that receive the commands of the
// tool-bar library's text and alignment bars.
//
// TExBarWindow keeps one button-state record per command of its bar and,
// at idle, routes an enabler for each through the command routing so that
// the response tables decide their states; changed states go to the library
// in one call. TLumoControlBar adds what the text and alignment bars share:
// the main frame, the active label view it follows, and the flags that
// force or swallow a refresh.
#pragma once

#include "components/lbars/LBars.h"
#include "platform/framework/TWindow.h"

#include <vector>

class TLabel;
class TLumoFrame;

class TExBarWindow : public TWindow {
public:
    // A child window of 1 x 1 pixels of parent, polling the commands ids.
    TExBarWindow(TWindow* parent, int id, const char* title, const UINT* ids, int count);

    const std::vector<UINT>& GetCommandIds() const { return CommandIds; }
    std::vector<TBarButtonState>& GetButtonStates() { return ButtonStates; }

    // On the first idle call of every second idle period (not in silent
    // runs), polls the commands and hands changed states to the library.
    bool IdleAction(long idleCount) override;
    // Routes an enabler for every command now; answers whether any record
    // is marked changed (and then hands them all to the library).
    bool UpdateButtonStates();

protected:
    std::vector<UINT> CommandIds;
    std::vector<TBarButtonState> ButtonStates;
    bool IdleToggle = false;
};

class TLumoControlBar : public TExBarWindow {
public:
    // frame: the main frame (also the parent; GetFrame answers null when it
    // is no TLumoFrame). The caption is string (id - BarTitleIdOffset) of
    // the language module.
    static constexpr int BarTitleIdOffset = 3150;
    TLumoControlBar(TWindow* frame, int id, const char* title, const UINT* ids, int count);

    // Whether the bar applies to objects of this type.
    virtual bool AcceptsObjectType(int objectType) const;
    // Shows the format of the label's selection.
    virtual void UpdateFromLabel(TLabel* label);
    // Forces a refresh on the next tracking pass.
    virtual void MarkStale();
    // Forgets the active view.
    virtual void DetachView();

    TLumoFrame* GetFrame() const { return Frame; }
    // The label view followed (a lumoView), null when none.
    TWindow* GetActiveView() const { return ActiveView; }
    bool IsStale() const { return Stale; }

    // Set while the bar redraws the view, so that a notification the redraw
    // causes is swallowed once.
    bool IgnoreNotification = false;

protected:
    void SetupWindow() override;
    void CleanupWindow() override;

    TLumoFrame* Frame;
    TWindow* ActiveView = nullptr;
    bool Stale = false;
};
