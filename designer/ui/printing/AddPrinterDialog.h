// The notice the designer shows at start-up when no printer is installed.
#pragma once

#include "platform/framework/TDialog.h"

class TLanguageModule;
class TWindow;

// The add-printer notice (dialog 307 of the language module): run modally
// it answers 1 when the user chose to install a printer, 2 when not. It is
// centred on the screen.
class TAddPrnDlg : public TDialog {
public:
    static constexpr int DialogId = 307;
    // Answer of the install button.
    static constexpr int InstallAnswer = 1;

    TAddPrnDlg(TWindow* parent, int resId = DialogId, TLanguageModule* module = nullptr);
    ~TAddPrnDlg() override;

    TLanguageModule* GetModule() const { return Module; }
    void SetupWindow() override;

private:
    TLanguageModule* Module;
};
