/*
 * Builds a dialog that takes a typed zoom percent or a preset and reports the choice through its
 * end code. Each preset handler passes its button's identifier to CloseWith, which transfers the
 * data and then ends the dialog.
 */
#include "designer/ui/view/TZoomDialog.h"

#include "components/lgood/TNumEdit.h"
#include "designer/ui/frame/DialogTexts.h"

DEFINE_RESPONSE_TABLE1(TZoomDialog, TDialog)
    EV_COMMAND(TZoomDialog::Id100, Cm100),
    EV_COMMAND(TZoomDialog::IdFitLabel, CmFitLabel),
    EV_COMMAND(TZoomDialog::IdFitPaper, CmFitPaper),
    EV_COMMAND(TZoomDialog::IdFitObjects, CmFitObjects),
END_RESPONSE_TABLE;

TZoomDialog::TZoomDialog(TWindow* parent, bool fitObjects, TZoomXfer& xfer, int resId, TModule*)
    : TDialog(parent, resId), FitObjects(fitObjects)
{
    SetWindowText(DialogText(resId, "Title", "Zoom").c_str());
    Percent = new TExNumEdit(this, IdPercent, 0, MinPercent, MaxPercent, 1, 0, 6, 0);
    Buttons[0] = new TButton(this, Id100, DialogText(resId, Id100, "100 %").c_str());
    Buttons[1] = new TButton(this, IdFitLabel, DialogText(resId, IdFitLabel, "Label").c_str());
    Buttons[2] = new TButton(this, IdFitPaper, DialogText(resId, IdFitPaper, "Paper").c_str());
    Buttons[3] = new TButton(this, IdFitObjects, DialogText(resId, IdFitObjects, "Objects").c_str());
    new TButton(this, IDOK, DialogText(resId, IDOK, "OK").c_str(), 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, DialogText(resId, IDCANCEL, "Cancel").c_str());
    // The dialog works on the caller's record, which must outlive it.
    SetTransferBuffer(&xfer);
}

TButton* TZoomDialog::GetButton(int id) const
{
    // Identifiers 102 to 105 map to indexes 0 to 3, so 104 gives Buttons[2]; others give null.
    return id >= Id100 && id <= IdFitObjects ? Buttons[id - Id100] : nullptr;
}

void TZoomDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // Follows the base call, which creates the control windows.
    Buttons[3]->EnableWindow(FitObjects);
}

void TZoomDialog::CloseWith(int code)
{
    // The framework's close with transfer: the record takes the typed
    // percent, but the preset decides.
    TransferData(tdGetData);
    EndDialog(code);
}
