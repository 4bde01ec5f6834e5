#include "platform/framework/TCommonDialogs.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

TCommonDialogHook& Hook()
{
    static TCommonDialogHook hook;
    return hook;
}

// Screen resolution that LOGFONT heights of the font dialog refer to.
constexpr int ScreenDpi = 96;

} // namespace

// ---------------------------------------------------------------- TCommonDialog

TCommonDialog::TCommonDialog(TWindow* parent, const char* title) : TDialog(parent, 0, title) {}

void TCommonDialog::SetHook(TCommonDialogHook hook)
{
    Hook() = std::move(hook);
}

bool TCommonDialog::HasHook()
{
    return bool(Hook());
}

int TCommonDialog::Execute()
{
    Modal = true;
    if (Hook())
        Result = Hook()(*this);
    else if (!CanShowDialogs() || MessageBoxesSuppressed())
        Result = IDCANCEL;
    else
        Result = DoExecute();
    if (Result != IDOK)
        Result = IDCANCEL;
    Modal = false;
    return Result;
}

QWidget* TCommonDialog::OwnerWidget() const
{
    return Parent ? Parent->GetWidget() : nullptr;
}

// ---------------------------------------------------------------- colour

TChooseColorDialog::TChooseColorDialog(TWindow* parent, TData& data, const char* title)
    : TCommonDialog(parent, title), Data(data)
{
}

int TChooseColorDialog::DoExecute()
{
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        const COLORREF c = Data.CustColors[i];
        QColorDialog::setCustomColor(i, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    const COLORREF c = (Data.Flags & CC_RGBINIT) ? Data.Color : 0;
    const QColor chosen = QColorDialog::getColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), OwnerWidget(),
                                                 AnsiToQString(Title));
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        const QColor k = QColorDialog::customColor(i);
        Data.CustColors[i] = RGB(k.red(), k.green(), k.blue());
    }
    if (!chosen.isValid())
        return IDCANCEL;
    Data.Color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return IDOK;
}

// ---------------------------------------------------------------- font

TChooseFontDialog::TChooseFontDialog(TWindow* parent, TData& data, const char* title)
    : TCommonDialog(parent, title), Data(data)
{
}

int TChooseFontDialog::DoExecute()
{
    QFont initial;
    if (Data.Flags & CF_INITTOLOGFONTSTRUCT) {
        const LOGFONT& lf = Data.LogFont;
        initial.setFamily(AnsiToQString(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE))));
        if (lf.lfHeight != 0)
            initial.setPointSizeF(std::abs(lf.lfHeight) * 72.0 / ScreenDpi);
        initial.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight ? lf.lfWeight : 400, 1, 1000)));
        initial.setItalic(lf.lfItalic != 0);
        initial.setUnderline(lf.lfUnderline != 0);
        initial.setStrikeOut(lf.lfStrikeOut != 0);
    }
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, OwnerWidget(), AnsiToQString(Title));
    if (!ok)
        return IDCANCEL;
    LOGFONT& lf = Data.LogFont;
    SetLogFontFace(&lf, QStringToAnsi(font.family()).c_str());
    lf.lfHeight = -LONG(std::lround(font.pointSizeF() * ScreenDpi / 72.0));
    lf.lfWeight = LONG(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    Data.PointSize = int(std::lround(font.pointSizeF() * 10));
    return IDOK;
}

// ---------------------------------------------------------------- print set-up

void TPrintDialog::TData::SetDevNames(const char* driver, const char* device, const char* output)
{
    Driver = driver ? driver : "";
    Device = device ? device : "";
    Output = output ? output : "";
}

void TPrintDialog::TData::SetDevMode(const DEVMODE* devMode)
{
    DevMode.clear();
    if (!devMode || devMode->dmSize < offsetof(DEVMODE, dmFields))
        return;
    const size_t size = size_t(devMode->dmSize) + devMode->dmDriverExtra;
    const auto* bytes = reinterpret_cast<const unsigned char*>(devMode);
    DevMode.assign(bytes, bytes + size);
    // Room for a whole structure even when the given one was shorter.
    if (DevMode.size() < sizeof(DEVMODE))
        DevMode.resize(sizeof(DEVMODE), 0);
}

const DEVMODE* TPrintDialog::TData::GetDevMode() const
{
    return DevMode.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(DevMode.data());
}

DEVMODE* TPrintDialog::TData::GetDevMode()
{
    return DevMode.empty() ? nullptr : reinterpret_cast<DEVMODE*>(DevMode.data());
}

TPrintDialog::TPrintDialog(TWindow* parent, TData& data, const char* title)
    : TCommonDialog(parent, title), Data(data)
{
}

int TPrintDialog::DoExecute()
{
    // The printer names and the number of copies; the printer's own
    // settings are made in its properties dialog.
    QDialog dialog(OwnerWidget());
    dialog.setWindowTitle(Title.empty() ? QStringLiteral("Print") : AnsiToQString(Title));
    auto* layout = new QFormLayout(&dialog);
    auto* device = new QLineEdit(AnsiToQString(Data.GetDeviceName()), &dialog);
    auto* output = new QLineEdit(AnsiToQString(Data.GetOutputName()), &dialog);
    auto* copies = new QSpinBox(&dialog);
    copies->setRange(1, 9999);
    copies->setValue(std::max(1, Data.Copies));
    layout->addRow(QStringLiteral("Printer:"), device);
    layout->addRow(QStringLiteral("Port:"), output);
    if (!(Data.Flags & PD_PRINTSETUP))
        layout->addRow(QStringLiteral("Copies:"), copies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    Data.SetDevNames(Data.GetDriverName(), QStringToAnsi(device->text()).c_str(),
                     QStringToAnsi(output->text()).c_str());
    Data.Copies = copies->value();
    return IDOK;
}
