/*
 * Installs and removes printers through two modal dialogs that the Run functions start and read
 * back. Installing fills the driver box, derives a free name from the selected driver, checks the
 * input in CanClose and then adds the entry, choosing a default printer where needed. Removing
 * turns the quoted printers-in-use text into names, lists the other installed entries and deletes
 * the selected one. CanClose copies the controls into the dialog's public fields, which the Run
 * functions read after Execute has answered IDOK.
 */
#include "components/lbars/PrinterSetup.h"

#include "components/lbars/CommandIds.h"
#include "platform/framework/ResponseTable.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>
#include <strings.h>

namespace {

// A name counts as taken when either the spooler or the printer entries know it, so both the
// suggestion and the check on OK avoid clashes with either source.
bool Taken(const std::string& name)
{
    return FindSpoolerPrinter(name.c_str(), nullptr, nullptr) || FindPrinterEntry(name.c_str(), nullptr);
}

// Names are compared without regard to ASCII case, so "Label" in the text also holds back an entry
// "LABEL".
bool IsInUse(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
}

} // namespace

std::string SuggestPrinterName(const std::string& driverName)
{
    std::string name = driverName;
    // The unnumbered name is tried first: with "PDF" and "PDF 2" taken, the loop builds "PDF 2",
    // then "PDF 3", and stops there. The search ends at 9999, where the last name is returned
    // untested; CanClose tests the name again.
    for (int n = 2; Taken(name) && n < 10000; ++n)
        name = driverName + " " + std::to_string(n);
    return name;
}

// Only what stands between a pair of quotes is taken, so commas inside a name survive: "A","B, C"
// gives A and B, C. A null text gives an empty list.
std::vector<std::string> ParsePrintersInUse(const char* text)
{
    std::vector<std::string> names;
    if (!text)
        return names;
    const std::string s = text;
    size_t pos = 0;
    while ((pos = s.find('"', pos)) != std::string::npos) {
        const size_t end = s.find('"', pos + 1);
        // A quote without a partner ends the parse; the names found before it are kept.
        if (end == std::string::npos)
            break;
        names.push_back(s.substr(pos + 1, end - pos - 1));
        // Continuing behind the closing quote keeps it from being read as the opening quote of the
        // next name.
        pos = end + 1;
    }
    return names;
}

// ---------------------------------------------------------------- install
DEFINE_RESPONSE_TABLE1(TInstallPrinterDialog, TDialog)
    EV_CHILD_NOTIFY(TInstallPrinterDialog::IdDriver, CBN_SELCHANGE, CmDriverChanged),
    EV_COMMAND(IDHELP, CmHelp),
END_RESPONSE_TABLE;

TInstallPrinterDialog::TInstallPrinterDialog(TWindow* parent) : TDialog(parent, 0, "Install Printer")
{
    new TStatic(this, -1, "Printer driver:");
    DriverBox = new TComboBox(this, IdDriver);
    new TStatic(this, -1, "Printer name:");
    NameEdit = new TEdit(this, IdName, 255);
    new TStatic(this, -1, "Output (a port such as FILE:, or a file):");
    OutputEdit = new TEdit(this, IdOutput, 259);
    new TButton(this, IDOK, "Install", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    SetHelpContext(CM_INSTALLPRINTER);
    new TButton(this, IDHELP, "Help");
}

void TInstallPrinterDialog::SetupWindow()
{
    TDialog::SetupWindow();
    std::vector<std::string> names;
    for (const std::string& driver : EnumPrinterDriverNames()) {
        DriverBox->AddString(driver.c_str());
        // The suggestion for each driver is collected only for measuring; the name field gets a
        // fresh one in CmDriverChanged.
        names.push_back(SuggestPrinterName(driver));
    }
    if (DriverBox->GetCount() > 0)
        DriverBox->SetSelIndex(0);
    // Called directly to fill in the name for the preselected driver. Without drivers nothing is
    // selected, the name stays as it is, and CanClose asks for a driver.
    CmDriverChanged();
    OutputEdit->SetText("FILE:");
    // The drivers' names and the names suggested for them are shown whole:
    // the combo box and the name field are made as wide as the longest of
    // them (the fields share their column).
    const auto widest = [](const QWidget* w, const std::vector<std::string>& texts) {
        int most = 0;
        for (const std::string& text : texts)
            most = std::max(most, w->fontMetrics().horizontalAdvance(AnsiToQString(text)));
        return most;
    };
    // The cast gives null for a widget of another kind, and the width is then left alone.
    if (auto* combo = qobject_cast<QComboBox*>(DriverBox->GetWidget())) {
        std::vector<std::string> drivers;
        for (int i = 0; i < DriverBox->GetCount(); ++i)
            drivers.push_back(DriverBox->GetString(i));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // This is the bare text size; the style adds the frame and the arrow button for the
        // current look in sizeFromContents.
        const QSize text(widest(combo, drivers), combo->fontMetrics().height());
        combo->setMinimumWidth(combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(NameEdit->GetWidget())) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The edit's own margins beside the text (two pixels each side),
        // and room for the cursor.
        const QMargins margins = edit->textMargins();
        // With a widest name of 200 pixels and no text margins this asks for 200 + 4 + 2 = 206
        // pixels, to which the style adds the frame.
        const QSize text(widest(edit, names) + 4 + margins.left() + margins.right() + 2, edit->fontMetrics().height());
        edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
    }
}

// Each change of driver replaces the name field's text, including a name the user has typed.
void TInstallPrinterDialog::CmDriverChanged()
{
    const int i = DriverBox->GetSelIndex();
    if (i < 0)
        return;
    NameEdit->SetText(SuggestPrinterName(DriverBox->GetString(i)).c_str());
    // A name wider than the field still shows its start.
    if (auto* edit = qobject_cast<QLineEdit*>(NameEdit->GetWidget()))
        edit->setCursorPosition(0);
}

// The fields are stored before the checks, so they hold the last attempt even when the dialog
// stays open. The first failing check supplies the message. An empty output passes here, since
// RunInstallPrinter puts "FILE:" in its place.
bool TInstallPrinterDialog::CanClose()
{
    const int i = DriverBox->GetSelIndex();
    Driver = i >= 0 ? DriverBox->GetString(i) : "";
    Name = NameEdit->GetText();
    Output = OutputEdit->GetText();
    std::string why;
    if (Driver.empty())
        why = "Choose a printer driver.";
    else if (Name.empty() || Name.find_first_of(",\\") != std::string::npos)
        why = "A printer name must not be empty nor hold a comma or a backslash.";
    else if (Taken(Name))
        why = "A printer of this name is installed already.";
    // The base class is asked only when there is no complaint of our own.
    if (why.empty())
        return TDialog::CanClose();
    ::MessageBox(GetHandle(), why.c_str(), "Install Printer", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// ---------------------------------------------------------------- removal
DEFINE_RESPONSE_TABLE1(TRemovePrinterDialog, TDialog)
    EV_COMMAND(IDHELP, CmHelp),
END_RESPONSE_TABLE;

TRemovePrinterDialog::TRemovePrinterDialog(TWindow* parent, std::vector<std::string> inUse)
    : TDialog(parent, 0, "Uninstall Printer"), InUse(std::move(inUse))
{
    new TStatic(this, -1, "Printers that no open label uses:");
    List = new TListBox(this, IdPrinters);
    new TButton(this, IDOK, "Uninstall", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    SetHelpContext(CM_UNINSTALLPRINTER);
    new TButton(this, IDHELP, "Help");
}

void TRemovePrinterDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // Names holds the same printers in the same order as the list box, for Offered(); clearing it
    // first keeps a repeated setup from doubling them.
    Names.clear();
    for (const TPrinterEntry& p : EnumPrinterEntries())
        if (!IsInUse(InUse, p.Name)) {
            Names.push_back(p.Name);
            List->AddString(p.Name.c_str());
        }
}

bool TRemovePrinterDialog::CanClose()
{
    const int i = List->GetSelIndex();
    // Without a selection Chosen becomes empty, and the dialog then refuses to close without
    // showing a message.
    Chosen = i >= 0 ? List->GetString(i) : "";
    return !Chosen.empty() && TDialog::CanClose();
}

int RunInstallPrinter(TWindow* parent)
{
    TInstallPrinterDialog dialog(parent);
    if (dialog.Execute() != IDOK)
        return 0;
    // This must be asked before the entry is added, because afterwards the list would no longer
    // show that this was the first printer.
    const bool first = EnumPrinterEntries().empty();
    if (!AddPrinterEntry(TPrinterEntry{dialog.Name, dialog.Driver, dialog.Output.empty() ? "FILE:" : dialog.Output})) {
        const std::string why = "The printer " + dialog.Name + " could not be installed.";
        ::MessageBox(parent ? parent->GetHandle() : nullptr, why.c_str(), "Install Printer", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    std::string current;
    // An existing default is kept when other printers were already there; the new one takes its
    // place only as the first entry or when no default can be read.
    if (first || !GetDefaultPrinter(current))
        SetDefaultPrinter(dialog.Name.c_str());
    return 1;
}

int RunRemovePrinter(TWindow* parent, const char* printersInUse)
{
    const std::vector<std::string> inUse = ParsePrintersInUse(printersInUse);
    TRemovePrinterDialog dialog(parent, inUse);
    // The choice is checked against the in-use names once more before anything is deleted.
    // Cancelling, a printer in use and a failed deletion all answer 0.
    if (dialog.Execute() != IDOK || IsInUse(inUse, dialog.Chosen))
        return 0;
    return DeletePrinterEntry(dialog.Chosen.c_str()) ? 1 : 0;
}
