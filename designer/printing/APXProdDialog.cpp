/*
 * Settles how many labels to print and writes the answer into the production parameters. With a
 * window, SetupWindow fills the quantity field and CanClose checks and stores it; in a silent run
 * Execute works out the same quantity without a window. Both ways go through AcceptPromptedValues,
 * which fixes the values of the prompted variables.
 */
#include "designer/printing/APXProdDialog.h"

#include "designer/document/TLabel.h"
#include "designer/printing/TProductionParams.h"
#include "designer/shell/services/TDeskTop.h"
#include "designer/variables/TPromptVar.h"
#include "designer/variables/TVar.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

APXProdDialog::APXProdDialog(TWindow* parent, TLabel* label, TProductionParams* params, bool, uint8_t*, int resId)
    : THelpDialog(parent, resId, nullptr, "Print"), Label(label), Params(params)
{
    new TStatic(this, -1, "Quantity:");
    Quantity = new TEdit(this, IdQuantity, 10);
    // The field's text is set in SetupWindow and read in CanClose by hand, so it takes no part in
    // the framework's data transfer.
    Quantity->DisableTransfer();
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
}

void APXProdDialog::SetupWindow()
{
    THelpDialog::SetupWindow();
    // The label's default quantity goes before the request's: a request for 5 on a label with
    // default 20 shows 20. With neither above 0, it shows 1.
    int32_t quantity = Params && Params->Quantity > 0 ? Params->Quantity : 1;
    if (Label && Label->Settings.DefaultQuantity > 0)
        quantity = Label->Settings.DefaultQuantity;
    Quantity->SetText(std::to_string(quantity));
}

bool APXProdDialog::CanClose()
{
    if (!THelpDialog::CanClose())
        return false;
    const std::string text = Quantity->GetText();
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text after the digits, as in "12a", leaves end short of the terminator and is refused. A
    // number too long for strtoll comes back as its largest value and fails the upper limit, which
    // also keeps the cast to 32 bits below exact.
    if (text.empty() || !end || *end || value < 1 || value > MaxQuantity) {
        Quantity->SetFocus();
        return false;
    }
    if (Params) {
        Params->ProdKind = 0;
        Params->UnlimitedQuantity = 0;
        Params->Quantity = int32_t(value);
    }
    AcceptPromptedValues();
    return true;
}

void APXProdDialog::AcceptPromptedValues()
{
    if (!Label)
        return;
    // The prompted variables print with the values the dialog shows: their
    // current values, else their offered defaults (the run takes the
    // values shown).
    for (TVar* var : Label->GetVariables()) {
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        if (!prompt || var->InputType != VarPrompted)
            continue;
        prompt->LastValue = var->Value.empty() ? var->DefaultValue : var->Value;
    }
    if (Params)
        Params->PrintState = 3;
}

int APXProdDialog::Execute()
{
    if (DeskTop.Silent) {
        // No one to ask: the default button with the quantity the dialog
        // would show, and the command ends after this print.
        int32_t quantity = Params && Params->Quantity > 0 ? Params->Quantity : 1;
        if (Label && Label->Settings.DefaultQuantity > 0)
            quantity = Label->Settings.DefaultQuantity;
        if (Params) {
            Params->ProdKind = 0;
            Params->UnlimitedQuantity = 0;
            // CanClose does not run on this path, so a quantity above the limit is cut down to it
            // instead of being refused.
            Params->Quantity = std::min(quantity, MaxQuantity);
            Params->CloseAfterPrint = 1;
        }
        AcceptPromptedValues();
        return 1;
    }
    return THelpDialog::Execute() == IDOK ? 1 : 0;
}
