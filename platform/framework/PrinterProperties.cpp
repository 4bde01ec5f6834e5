#include "platform/framework/PrinterProperties.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <QWidget>

#include <cstdlib>

namespace {

bool ReadNumber(const std::string& text, int lo, int hi, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi)
        return false;
    value = int(v);
    return true;
}

} // namespace

TPrinterPropertiesDialog::TPrinterPropertiesDialog(TWindow* parent, const std::string& device,
                                                   TDevModeBuffer& devMode)
    : TDialog(parent, 0, ("Properties of " + device).c_str()), DevMode(devMode)
{
    new TStatic(this, -1, "Orientation:");
    Orientation = new TComboBox(this, IdOrientation);
    new TStatic(this, -1, "Paper width (0.1 mm):");
    Width = new TEdit(this, IdWidth, 6);
    new TStatic(this, -1, "Paper length (0.1 mm):");
    Length = new TEdit(this, IdLength, 6);
    new TStatic(this, -1, "Copies:");
    Copies = new TEdit(this, IdCopies, 5);
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
}

void TPrinterPropertiesDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // The caption names the printer: the window is wide enough to show it
    // beside the title bar's buttons.
    if (QWidget* w = GetWidget())
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QString::fromUtf8(GetCaption().c_str())) + 140);
    const DEVMODE* dm = DevMode.Get();
    Orientation->AddString("Portrait");
    Orientation->AddString("Landscape");
    Orientation->SetSelIndex(dm && dm->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0);
    Width->SetText(std::to_string(dm ? dm->dmPaperWidth : 0));
    Length->SetText(std::to_string(dm ? dm->dmPaperLength : 0));
    Copies->SetText(std::to_string(dm && dm->dmCopies > 0 ? dm->dmCopies : 1));
}

bool TPrinterPropertiesDialog::CanClose()
{
    DEVMODE* dm = DevMode.Get();
    int width = 0, length = 0, copies = 0;
    if (!dm || !ReadNumber(Width->GetText(), 1, 32767, width) || !ReadNumber(Length->GetText(), 1, 32767, length) ||
        !ReadNumber(Copies->GetText(), 1, 9999, copies)) {
        ::MessageBox(GetHandle(), "Enter whole numbers: sizes from 1 to 32767, copies from 1 to 9999.",
                     GetCaption().c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    dm->dmOrientation = Orientation->GetSelIndex() == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (width != dm->dmPaperWidth || length != dm->dmPaperLength)
        dm->dmPaperSize = DMPAPER_USER;
    dm->dmPaperWidth = short(width);
    dm->dmPaperLength = short(length);
    dm->dmCopies = short(copies);
    dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES;
    return TDialog::CanClose();
}

void InstallPrinterPropertiesDialog()
{
    SetDevModePromptHandler([](HWND, const std::string& device, TDevModeBuffer& devMode) {
        TPrinterPropertiesDialog dialog(nullptr, device, devMode);
        return dialog.Execute() == IDOK ? int(DOCPROP_OK) : int(DOCPROP_CANCEL);
    });
}
