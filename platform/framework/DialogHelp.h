// A help topic of a dialog's own, for the dialogs of the platform and of the
// libraries that are no help dialogs (the printer dialogs): F1 in the dialog
// and its Help button (IDHELP) open the topic through the application's
// help, which the application names once (SetHelpRequest). A dialog class
// takes it as a second base beside TDialog.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <functional>

class TDialogHelp {
public:
    // Shows a help topic over the owner window; false when no help could
    // be shown.
    using TRequest = std::function<bool(HWND owner, int topic)>;

    virtual ~TDialogHelp() = default;

    // 0: the dialog has no topic of its own.
    void SetHelpContext(int topic) { HelpContext = topic; }
    int GetHelpContext() const { return HelpContext; }
    // Opens the topic over owner; false without a topic, without the
    // application's help or when it could not be shown.
    bool ShowDialogHelp(HWND owner) const;

    static void SetHelpRequest(TRequest request);

private:
    int HelpContext = 0;
};
