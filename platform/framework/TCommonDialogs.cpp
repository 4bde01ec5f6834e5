/*
 * Runs the colour and font dialogs modally and converts between their Windows-style data and Qt's
 * types. Execute picks who answers: an installed hook first, then a plain cancel when nothing may
 * be shown, otherwise the subclass's DoExecute. The data is held by reference, so a confirmed
 * choice lands directly in the caller's object, which must outlive the dialog.
 */
#include "platform/framework/TCommonDialogs.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"

#include <QColorDialog>
#include <QFontDialog>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

TCommonDialogHook& Hook()
{
    // Built on first use, so a hook can be set even while other statics are still being
    // initialised.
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
    // Whatever else a hook or dialog returns counts as a cancel, so callers see just two answers.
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
    // Without CC_RGBINIT the dialog opens on black and Data.Color is ignored.
    const COLORREF c = (Data.Flags & CC_RGBINIT) ? Data.Color : 0;
    const QColor chosen = QColorDialog::getColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), OwnerWidget(),
                                                 AnsiToQString(Title));
    // Copied back ahead of the validity test, so the custom colours are updated whichever way the
    // dialog was closed.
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
        // strnlen bounds the read, since a name that fills the whole array has no terminator.
        initial.setFamily(AnsiToQString(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE))));
        // Pixels at 96 dpi become points, sign dropped: -16 gives 16 * 72 / 96 = 12. A zero height
        // keeps Qt's default size.
        if (lf.lfHeight != 0)
            initial.setPointSizeF(std::abs(lf.lfHeight) * 72.0 / ScreenDpi);
        // Weight 0 means "don't care" in a LOGFONT and becomes 400, normal.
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
    // Negative because LOGFONT then means character height, not cell height: 12 points give -16,
    // 10 points give -13 after rounding.
    lf.lfHeight = -LONG(std::lround(font.pointSizeF() * ScreenDpi / 72.0));
    lf.lfWeight = LONG(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    Data.PointSize = int(std::lround(font.pointSizeF() * 10));
    return IDOK;
}
