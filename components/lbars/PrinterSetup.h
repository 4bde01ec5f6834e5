// The Tools menu's printer installation and removal: a printer is added for
// one of the printer drivers installed on the system (the suite's virtual
// label printer and PDF printer), and removed from the installed printers
// unless an open label prints on it.
#pragma once

#include "platform/framework/DialogHelp.h"
#include "platform/framework/TDialog.h"

#include <string>
#include <vector>

class TComboBox;
class TEdit;
class TListBox;

// A free printer name for a driver: the driver's name, then with " 2", " 3" ...
std::string SuggestPrinterName(const std::string& driverName);
// The names of a printers-in-use text: double-quoted names joined by commas.
std::vector<std::string> ParsePrintersInUse(const char* text);

// The install dialog: a driver, a name and an output (a port such as
// "FILE:", or a file).
class TInstallPrinterDialog : public TDialog, public TDialogHelp {
public:
    static constexpr int IdDriver = 101;
    static constexpr int IdName = 102;
    static constexpr int IdOutput = 103;

    explicit TInstallPrinterDialog(TWindow* parent);
    void SetupWindow() override;
    // Refuses names a printer cannot have (empty, with ',' or '\').
    bool CanClose() override;

    std::string Driver, Name, Output;

private:
    void CmDriverChanged();
    void CmHelp() { ShowDialogHelp(GetHandle()); }
    TComboBox* DriverBox;
    TEdit* NameEdit;
    TEdit* OutputEdit;
    DECLARE_RESPONSE_TABLE(TInstallPrinterDialog);
};

// The removal dialog: the installed printers that no open label uses.
class TRemovePrinterDialog : public TDialog, public TDialogHelp {
public:
    static constexpr int IdPrinters = 101;

    TRemovePrinterDialog(TWindow* parent, std::vector<std::string> inUse);
    void SetupWindow() override;
    bool CanClose() override;

    std::string Chosen;
    const std::vector<std::string>& Offered() const { return Names; }

private:
    void CmHelp() { ShowDialogHelp(GetHandle()); }

    std::vector<std::string> InUse;
    std::vector<std::string> Names;
    TListBox* List;
    DECLARE_RESPONSE_TABLE(TRemovePrinterDialog);
};

// Runs the install dialog and installs the printer (the first printer
// becomes the default). Answers 1 when a printer was installed.
int RunInstallPrinter(TWindow* parent);
// Runs the removal dialog and removes the chosen printer. Answers 1 when a
// printer was removed.
int RunRemovePrinter(TWindow* parent, const char* printersInUse);
