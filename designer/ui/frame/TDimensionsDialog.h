// The dimensions panel of a label window: the label stock's measures (label
// size, offsets, gaps, corner radii, labels across and down) shown in the
// unit the window shows. Nothing typed into it is applied: the panel only
// shows. Its captions come from dialog resource 12 of the language module.
#pragma once

#include "components/lgood/TUnit.h"
#include "platform/framework/TDialog.h"

#include <cstdint>

class TLabelContext;
class TModule;
class TNumEdit;
class TUnitEdit;

// The transfer record, in control order.
struct TDimensionsXfer {
    TUnit LabelHeight;
    TUnit LabelWidth;
    TUnit GapX;
    TUnit OffsetX;
    TUnit RadiusX;
    int32_t Across = 0;
    TUnit GapY;
    TUnit OffsetY;
    TUnit RadiusY;
    int32_t Down = 0;
};

class TDimensionsDialog : public TDialog {
public:
    static constexpr int ResourceId = 12;
    // Controls in creation order (the order of the transfer record).
    static constexpr int ControlIds[10] = {107, 108, 111, 109, 123, 114, 112, 110, 124, 115};
    enum : int { IdHeight = 107, IdWidth = 108, IdOffsetX = 109, IdOffsetY = 110, IdGapX = 111, IdGapY = 112,
                 IdAcross = 114, IdDown = 115, IdRadiusX = 123, IdRadiusY = 124 };

    // A child panel of parent (made with the parent's window, hidden and
    // disabled until shown); label may be set later.
    TDimensionsDialog(TWindow* parent, TLabelContext* label = nullptr, int resId = ResourceId, TModule* module = nullptr);
    TDimensionsDialog(TWindow* parent, int resId, TModule* module = nullptr)
        : TDimensionsDialog(parent, nullptr, resId, module)
    {
    }

    void SetLabel(TLabelContext* label) { Label = label; }
    TLabelContext* GetLabel() const { return Label; }
    int GetUnitType() const { return UnitType; }
    const TDimensionsXfer& GetXfer() const { return Xfer; }
    TUnitEdit* GetUnitEdit(int id) const;
    TNumEdit* GetCountEdit(int id) const;

    // Shows the label's measures in the label's display unit; nothing
    // without a label.
    void ShowLabelDimensions();

    // The panel lives as long as its child frame: Enter and Escape do not
    // end it as they end a dialog.
    void CmOk() override {}
    void CmCancel() override {}

protected:
    void SetupWindow() override;
    void LayoutControls() override;

private:
    TLabelContext* Label;
    int UnitType = 0;
    TDimensionsXfer Xfer;
    TUnitEdit* Units[8] = {};
    TNumEdit* Counts[2] = {};
};
