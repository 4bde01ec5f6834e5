// The dimensions bar of a label window: a small panel over the top left
// corner of the view that shows the label's size, its margins, the gaps
// between labels and how many labels lie across and down, in the label's
// measurement unit. Its captions come from dialog resource 12 of the
// language module when that has them; the controls are made here.
#pragma once

#include "platform/framework/TDialog.h"

#include <string>

class TLabel;
class TModule;

class TDimensionsDialog : public TDialog {
public:
    static constexpr int ResourceId = 12;
    // Controls: a caption and a value for each line.
    enum : int {
        IdSizeCaption = 101,
        IdMarginsCaption = 102,
        IdGapsCaption = 103,
        IdCountsCaption = 104,
        IdSize = 111,
        IdMargins = 112,
        IdGaps = 113,
        IdCounts = 114,
    };

    // A child panel of parent (made with the parent's window, hidden and
    // disabled until shown).
    TDimensionsDialog(TWindow* parent, int resId = ResourceId, TModule* module = nullptr);

    void SetLabel(TLabel* label);
    TLabel* GetLabel() const { return Label; }

    // Shows the label's current dimensions in its measurement unit; without
    // a label the values are empty.
    void ShowLabelDimensions();

    // The text of a pair of lengths (hundredths of a millimetre) in a unit:
    // "100.0 x 50.0 mm".
    static std::string FormatPair(int x, int y, int unitType, int resolutionX = 0, int resolutionY = 0);
    // The unit's short name: "cm", "in", "dots", "mm".
    static const char* UnitName(int unitType);

    // The panel lives as long as its child frame: Enter and Escape do not
    // end it as they end a dialog.
    void CmOk() override {}
    void CmCancel() override {}

protected:
    void SetupWindow() override;

private:
    TLabel* Label = nullptr;
};
