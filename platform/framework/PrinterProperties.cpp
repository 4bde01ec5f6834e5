#include "platform/framework/PrinterProperties.h"

#include "platform/framework/ResponseTable.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/shell/MessageBox.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// The width a window manager's title bar takes to show caption whole.
// Window managers draw titles in a bold face beside the window's icon and
// its buttons, each about as wide as the title bar is high. They size the
// title in points at the X server's resolution, which may be finer than
// the 96 dots an inch of the program's own texts (a screen of 192 dots an
// inch draws the title twice as large): once the window is framed, the
// height of its title bar (frameTop, 0 before) tells how large, the title's
// letters taking about four fifths of it. Never wider than the screen: a
// longer title is then shortened by the window manager.
int TitleBarWidth(const QWidget& window, const QString& caption, int frameTop = 0)
{
    QFont font = window.font();
    font.setBold(true);
    if (frameTop > 0)
        font.setPixelSize(std::max(QFontInfo(font).pixelSize(), int(frameTop * 0.8 + 0.5)));
    const QFontMetrics metrics(font);
    const int bar = std::max({window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                              metrics.height() + 6, frameTop});
    const int width = metrics.horizontalAdvance(caption) + 5 * bar;
    const QScreen* screen = window.screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

// Widens a window to its title's width once the window manager has framed
// it (the frame is known at a move or a show after the framing).
class TTitleFit : public QObject {
public:
    TTitleFit(QWidget* window, QString caption) : QObject(window), Caption(std::move(caption)) {}

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(object);
        if (window && (event->type() == QEvent::Show || event->type() == QEvent::Move) && window->windowHandle()) {
            const int top = window->windowHandle()->frameMargins().top();
            if (top > 0) {
                const int width = TitleBarWidth(*window, Caption, top);
                if (width > window->minimumWidth())
                    window->setMinimumWidth(width);
            }
        }
        return false;
    }

private:
    QString Caption;
};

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

DEFINE_RESPONSE_TABLE1(TPrinterPropertiesDialog, TDialog)
    EV_COMMAND(IDHELP, CmHelp),
END_RESPONSE_TABLE;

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
    // The caption names the printer: the window is wide enough for the
    // title bar to show it whole.
    if (QWidget* w = GetWidget()) {
        const QString caption = QString::fromUtf8(GetCaption().c_str());
        w->setMinimumWidth(std::max(w->minimumWidth(), TitleBarWidth(*w, caption)));
        w->installEventFilter(new TTitleFit(w, caption));
    }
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

void InstallPrinterPropertiesDialog(int helpContext)
{
    SetDevModePromptHandler([helpContext](HWND, const std::string& device, TDevModeBuffer& devMode) {
        TPrinterPropertiesDialog dialog(nullptr, device, devMode);
        if (helpContext > 0) {
            dialog.SetHelpContext(helpContext);
            new TButton(&dialog, IDHELP, "Help");
        }
        return dialog.Execute() == IDOK ? int(DOCPROP_OK) : int(DOCPROP_CANCEL);
    });
}
