/*
 * Checks the installed printers at start-up, logging what it finds, and builds the notice that
 * offers to install one. The check only reads the system's printer list, except that it sets a
 * default printer when the system names none.
 */
#include "designer/printing/VerifyPrinters.h"

#include "designer/shell/services/RunLog.h"
#include "platform/framework/TControl.h"
#include "platform/win/printing/Printers.h"

int VerifyPrinters(TSplashDialog*, bool)
{
    RunLog("....VerifyPrinters: BEGIN\r\n");
    const std::vector<TPrinterEntry> printers = EnumPrinterEntries();
    RunLog("....VerifyPrinters: %d printer(s) installed\r\n", int(printers.size()));
    for (const TPrinterEntry& printer : printers)
        RunLog("....VerifyPrinters: printer \"%s\", driver \"%s\", port \"%s\"\r\n", printer.Name.c_str(),
               printer.Driver.c_str(), printer.Port.c_str());
    if (printers.empty()) {
        RunLog("....VerifyPrinters: no printer installed\r\n");
        return 0;
    }
    std::string chosen;
    // The first printer is made the default only when the query fails. If that fails too, it is
    // merely logged, and the printer count is still returned.
    if (GetDefaultPrinter(chosen)) {
        RunLog("....VerifyPrinters: default printer \"%s\"\r\n", chosen.c_str());
    } else if (SetDefaultPrinter(printers.front().Name.c_str())) {
        RunLog("....VerifyPrinters: no default printer set, \"%s\" chosen\r\n", printers.front().Name.c_str());
    } else {
        RunLog("....VerifyPrinters: no default printer set, \"%s\" could not be chosen\r\n",
               printers.front().Name.c_str());
    }
    RunLog("....VerifyPrinters: END\r\n");
    return int(printers.size());
}

// ---------------------------------------------------------------- TAddPrnDlg

TAddPrnDlg::TAddPrnDlg(TWindow* parent, int resId, TLanguageModule* module)
    : TDialog(parent, resId, nullptr), Module(module)
{
    // The notice's text and its two buttons; the language module's dialog
    // resource gives them their texts when it has them.
    new TStatic(this, -1, "No printer is installed. Install a printer now?");
    // IDOK and IDCANCEL are 1 and 2 in Windows, so the buttons' IDs match the answers 1 and 2, the
    // first being InstallAnswer.
    new TButton(this, IDOK, "Install", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
}

TAddPrnDlg::~TAddPrnDlg() = default;
