// The printer properties dialog the spooler shows for a driver (document
// properties with prompting): orientation, paper size and copies of a
// device mode. The driver then takes what it can honour of them.
#pragma once

#include "platform/framework/DialogHelp.h"
#include "platform/framework/TDialog.h"
#include "platform/win/types/WinTypes.h"

#include <string>

class TComboBox;
class TEdit;

class TPrinterPropertiesDialog : public TDialog, public TDialogHelp {
public:
    static constexpr int IdOrientation = 101;
    static constexpr int IdWidth = 102;
    static constexpr int IdLength = 103;
    static constexpr int IdCopies = 104;

    TPrinterPropertiesDialog(TWindow* parent, const std::string& device, TDevModeBuffer& devMode);
    void SetupWindow() override;
    // Takes the values into the device mode; refuses numbers out of range.
    bool CanClose() override;

private:
    void CmHelp() { ShowDialogHelp(GetHandle()); }

    TDevModeBuffer& DevMode;
    TComboBox* Orientation;
    TEdit* Width;
    TEdit* Length;
    TEdit* Copies;
    DECLARE_RESPONSE_TABLE(TPrinterPropertiesDialog);
};

// Makes the dialog the spooler's prompt (the application does this once);
// with a help topic the dialog has a Help button, which opens it, as F1 does.
void InstallPrinterPropertiesDialog(int helpContext = 0);
