// The zoom dialog of the label view: the user types a zoom percent or picks
// one of four preset buttons. The end code says which zoom the view applies:
// IDOK the typed percent (read back from the transfer record), 102 100 %,
// 103 fit the label, 104 fit the paper, 105 fit the objects (enabled only
// when the label has objects); anything else (Cancel) nothing.
#pragma once

#include "platform/framework/TDialog.h"

#include <cstdint>

class TExNumEdit;
class TButton;
class TModule;

// The transfer record: the zoom percent.
struct TZoomXfer {
    int32_t Percent = 100;
};

class TZoomDialog : public TDialog {
public:
    static constexpr int ResourceId = 27;
    enum : int { IdPercent = 101, Id100 = 102, IdFitLabel = 103, IdFitPaper = 104, IdFitObjects = 105 };
    static constexpr int MinPercent = 5;
    static constexpr int MaxPercent = 3000;

    // fitObjects: the label's objects cover a non-empty rectangle. The
    // caller fills the transfer record with the current zoom.
    TZoomDialog(TWindow* parent, bool fitObjects, TZoomXfer& xfer, int resId = ResourceId, TModule* module = nullptr);

    TExNumEdit* GetPercentEdit() const { return Percent; }
    TButton* GetButton(int id) const;

protected:
    void SetupWindow() override;
    // The preset buttons end the dialog with their own identifier.
    void Cm100() { CloseWith(Id100); }
    void CmFitLabel() { CloseWith(IdFitLabel); }
    void CmFitPaper() { CloseWith(IdFitPaper); }
    void CmFitObjects() { CloseWith(IdFitObjects); }

private:
    void CloseWith(int code);

    bool FitObjects;
    TExNumEdit* Percent = nullptr;
    TButton* Buttons[4] = {};

    DECLARE_RESPONSE_TABLE(TZoomDialog);
};
