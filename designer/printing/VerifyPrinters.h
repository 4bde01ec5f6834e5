// The printer check of the start-up, and the notice shown when no printer
// is installed.
#pragma once

#include "platform/framework/TDialog.h"

class TLanguageModule;
class TSplashDialog;

// Lists the installed printers, logging each step to the run log, and makes
// sure a default printer is chosen (the first installed one when none is set
// or the one set is gone). Answers the number of printers, 0 when there is
// none. splash and helperStarted are those of the start-up (splash may be
// null).
int VerifyPrinters(TSplashDialog* splash, bool helperStarted);

// The add-printer notice (dialog 307 of the language module): run modally
// it answers 1 when the user chose to install a printer, 2 when not.
class TAddPrnDlg : public TDialog {
public:
    static constexpr int DialogId = 307;
    // Answer of the install button.
    static constexpr int InstallAnswer = 1;

    TAddPrnDlg(TWindow* parent, int resId = DialogId, TLanguageModule* module = nullptr);
    ~TAddPrnDlg() override;

    TLanguageModule* GetModule() const { return Module; }

private:
    TLanguageModule* Module;
};
