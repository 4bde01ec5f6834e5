// A view of a label for the model's tests: it registers with the label as
// the program's views do and records what the label announces.
#pragma once

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelViews.h"

#include <functional>
#include <string>
#include <vector>

// Adds itself to the label's Views on construction, turns the label's announcements into counters
// and list entries, and takes itself off again on destruction. The lists keep the order of
// arrival, so a test can check the sequence as well as the contents. Gone ties the two ends
// together: LabelGoing sets it, and the destructor then leaves the label alone.
// LabelSelectionChanged is the one callback that answers the label, with HasPanes, after it has
// run the optional OnSelection hook.
struct TLabelViewRecorder : TLabelObserver {
    explicit TLabelViewRecorder(TLabel& label) : Label(label) { Label.Views.Add(this); }
    ~TLabelViewRecorder() override
    {
        // Once LabelGoing has come, the label may be destroyed before this view, and reaching for
        // its Views would then be undefined behaviour.
        if (!Gone)
            Label.Views.Remove(this);
    }
    TLabelViewRecorder(const TLabelViewRecorder&) = delete;
    TLabelViewRecorder& operator=(const TLabelViewRecorder&) = delete;

    void LabelChanged(TLabel&, const RECT* area, bool) override
    {
        ++Changes;
        // A null area is counted in Changes but adds nothing to Areas, so the two can differ in
        // number.
        if (area)
            Areas.push_back(*area);
    }
    void LabelScrolled(TLabel&, long hRange, long vRange, long hPos, long vPos) override
    {
        Scrolls.push_back({hRange, vRange, hPos, vPos});
    }
    void LabelEditorOpened(TLabel&, int mode) override { EditorModes.push_back(mode); }
    void LabelStatusChanged(TLabel&, TLabelStatusText which, const char* text) override
    {
        (which == TLabelStatusText::PrinterName ? PrinterNames
         : which == TLabelStatusText::SideText  ? SideTexts
                                                : Messages)
            .push_back(text);
    }
    bool LabelSelectionChanged(TLabel& label) override
    {
        ++Selections;
        if (OnSelection)
            OnSelection(label);
        return HasPanes;
    }
    void LabelDimensionsBar(TLabel&, TDimensionsBarChange change) override { DimensionsBar.push_back(change); }
    void LabelSetupApplied(TLabel&, int unit) override { SetupUnits.push_back(unit); }
    void LabelGoing(TLabel&) override { Gone = true; }

    TLabel& Label;
    bool Gone = false;
    int Changes = 0;
    std::vector<RECT> Areas;
    std::vector<std::vector<long>> Scrolls;
    std::vector<int> EditorModes;
    std::vector<std::string> PrinterNames, SideTexts, Messages;
    int Selections = 0;
    // Whether the view has panes that show the selection (the main frame's).
    bool HasPanes = false;
    std::function<void(TLabel&)> OnSelection;
    std::vector<TDimensionsBarChange> DimensionsBar;
    std::vector<int> SetupUnits;
};
