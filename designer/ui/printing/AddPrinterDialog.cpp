#include "designer/ui/printing/AddPrinterDialog.h"

#include "platform/framework/TControl.h"

#include <QGuiApplication>
#include <QScreen>

TAddPrnDlg::TAddPrnDlg(TWindow* parent, int resId, TLanguageModule* module)
    : TDialog(parent, resId, nullptr), Module(module)
{
    // The notice's text and its two buttons; the language module's dialog
    // resource gives them their texts when it has them.
    new TStatic(this, -1, "No printer is installed. Install a printer now?");
    new TButton(this, IDOK, "Install", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
}

TAddPrnDlg::~TAddPrnDlg() = default;

void TAddPrnDlg::SetupWindow()
{
    TDialog::SetupWindow();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const RECT r = GetWindowRect();
    const int x = (area.width() - (r.right - r.left)) / 2;
    const int y = (area.height() - (r.bottom - r.top)) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}
