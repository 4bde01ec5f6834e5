/*
 * Asks for a zoom, as a typed percentage or one of four presets. The percentage travels through
 * the caller's transfer record, while a code passed to CloseWith becomes the dialog's result.
 */
#include "designer/view/TZoomDialog.h"

#include "components/lgood/TNumEdit.h"

DEFINE_RESPONSE_TABLE1(TZoomDialog, TDialog)
    EV_COMMAND(TZoomDialog::Id100, Cm100),
    EV_COMMAND(TZoomDialog::IdFitLabel, CmFitLabel),
    EV_COMMAND(TZoomDialog::IdFitPaper, CmFitPaper),
    EV_COMMAND(TZoomDialog::IdFitObjects, CmFitObjects),
END_RESPONSE_TABLE;

TZoomDialog::TZoomDialog(TWindow* parent, bool fitObjects, TZoomXfer& xfer, int resId, TModule*)
    : TDialog(parent, resId), FitObjects(fitObjects)
{
    Percent = new TExNumEdit(this, IdPercent, 0, MinPercent, MaxPercent, 1, 0, 6, 0);
    Buttons[0] = new TButton(this, Id100, "100 %");
    Buttons[1] = new TButton(this, IdFitLabel, "Label");
    Buttons[2] = new TButton(this, IdFitPaper, "Paper");
    Buttons[3] = new TButton(this, IdFitObjects, "Objects");
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    SetTransferBuffer(&xfer);
}

TButton* TZoomDialog::GetButton(int id) const
{
    // The index relies on the preset ids being consecutive in the order of Buttons: Id100 + 2
    // answers Buttons[2].
    return id >= Id100 && id <= IdFitObjects ? Buttons[id - Id100] : nullptr;
}

void TZoomDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // This follows the base setup because a button can be disabled only once its window exists.
    Buttons[3]->EnableWindow(FitObjects);
}

void TZoomDialog::CloseWith(int code)
{
    // The framework's close with transfer: the record takes the typed
    // percent, but the preset decides.
    TransferData(tdGetData);
    EndDialog(code);
}
