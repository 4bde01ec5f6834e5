// The print dialog of the print commands: the quantity of labels to print,
// OK (print) and Cancel. Execute answers 1 to print and 0 when cancelled;
// the quantity goes into the request's parameters, and the label's prompted
// variables print with the values they hold (else their offered defaults).
//
// In a run without user interface (silent) the dialog takes its default
// button: OK with the quantity it would show (the label's default
// quantity), and the command closes after the print.
#pragma once

#include "components/lgood/THelpDialog.h"

#include <cstdint>

class TEdit;
class TLabel;
struct TProductionParams;

class APXProdDialog : public THelpDialog {
public:
    static constexpr int ResourceId = 6;
    static constexpr int IdQuantity = 101;
    // The largest quantity the dialog takes.
    static constexpr int32_t MaxQuantity = 99999999;

    APXProdDialog(TWindow* parent, TLabel* label, TProductionParams* params, bool alternate, uint8_t* rememberedSwitch,
                  int resId = ResourceId);

    // 1: print; 0: cancelled.
    int Execute() override;
    bool CanClose() override;

protected:
    void SetupWindow() override;

private:
    void AcceptPromptedValues();

    TLabel* Label;
    TProductionParams* Params;
    TEdit* Quantity;
};
