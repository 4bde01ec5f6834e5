#include "designer/view/lumoView.h"

#include "designer/document/TLabel.h"
#include "designer/document/lumoDocument.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/ShowHelp.h"
#include "designer/shell/lumoApp.h"
#include "designer/view/TStockView.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>

namespace {

// Margin of desk around the sheet, and the screen resolution the sheet is
// drawn at (pixels per inch).
constexpr int SheetMargin = 38;
constexpr int ScreenDpi = 96;

// Hundredths of a millimetre at zoom percent, in screen pixels.
int ToPixels(int32_t hundredthsMm, int zoom)
{
    const int64_t pixels = int64_t(hundredthsMm) * ScreenDpi * zoom / (2540 * 100);
    return int(std::clamp<int64_t>(pixels, 1, 1 << 20));
}

// The tool command pressed in the tool box for each drawing tool.
void PressTool(UINT id)
{
    switch (id) {
    case 201: CheckToolboxSelect(); break;
    case 202: CheckToolboxBarcode(); break;
    case 203: CheckToolboxGraphics(); break;
    case 204: CheckToolboxText(); break;
    case 205: CheckToolboxInverse(); break;
    case 206: CheckToolboxLine(); break;
    case 207: CheckToolboxRectangle(); break;
    case 213: CheckToolboxRichText(); break;
    case 214: CheckToolboxEllipse(); break;
    case 220: CheckToolboxFreeLine(); break;
    default: break;
    }
}

} // namespace

RECT LabelSheetRect(const TLabel* label)
{
    if (!label)
        return RECT{0, 0, 0, 0};
    const int zoom = label->GetZoom();
    return RECT{SheetMargin, SheetMargin, SheetMargin + ToPixels(label->GetLabelWidth(), zoom),
                SheetMargin + ToPixels(label->GetLabelHeight(), zoom)};
}

RECT PaintLabelSheet(TDC& dc, const TLabel* label)
{
    const RECT sheet = LabelSheetRect(label);
    if (!label)
        return sheet;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    dc.FillRect(sheet, white);
    DeleteObject(white);
    dc.FrameRect(sheet, HBRUSH(GetStockObject(BLACK_BRUSH)));
    return sheet;
}

// ---------------------------------------------------------------- lumoView

#define TOOL_COMMAND(id) EV_COMMAND_AND_ID(id, CmToolCommand), EV_COMMAND_ENABLE(id, CeToolCommand)

DEFINE_RESPONSE_TABLE1(lumoView, TWindowView)
    EV_COMMAND(CM_LABELSETUP, CmLabelSetup),
    EV_MESSAGE(lumoView::ColorSelectedMessage, EvColorSelected),
    EV_MESSAGE(lumoView::BarcodeSelectedMessage, EvBarcodeSelected),
    TOOL_COMMAND(107), TOOL_COMMAND(108), TOOL_COMMAND(120), TOOL_COMMAND(121),
    TOOL_COMMAND(201), TOOL_COMMAND(202), TOOL_COMMAND(203), TOOL_COMMAND(204), TOOL_COMMAND(205),
    TOOL_COMMAND(206), TOOL_COMMAND(207), TOOL_COMMAND(208), TOOL_COMMAND(209), TOOL_COMMAND(210),
    TOOL_COMMAND(213), TOOL_COMMAND(214), TOOL_COMMAND(220),
    TOOL_COMMAND(413), TOOL_COMMAND(414), TOOL_COMMAND(415), TOOL_COMMAND(416), TOOL_COMMAND(417),
    TOOL_COMMAND(418), TOOL_COMMAND(419), TOOL_COMMAND(420), TOOL_COMMAND(421), TOOL_COMMAND(422),
    TOOL_COMMAND(822),
END_RESPONSE_TABLE;

#undef TOOL_COMMAND

lumoView::lumoView(lumoDocument& doc, TWindow* parent)
    : TWindowView(doc, parent), Doc(doc), ViewData(&doc.GetData())
{
    if (TLabel* label = GetLabel()) {
        label->Window = this;
        Unit = label->GetUnitType();
    }
}

lumoView::~lumoView()
{
    if (IsOK())
        if (TLabel* label = GetLabel(); label && label->Window == this)
            label->Window = nullptr;
}

void lumoView::SetUnit(int unit)
{
    TLabel* label = GetLabel();
    if (unit == -2)
        unit = label ? label->GetUnitType() : 0;
    else if (unit == -1)
        unit = (Unit + 1) % 4;
    if (unit < 0 || unit > 3)
        unit = 0;
    Unit = unit;
    if (label) {
        label->SetUnitType(unit);
        label->ShowPrinterName();
    }
}

int lumoView::ChangePrinterAndRedraw()
{
    const int result = ViewData.ChangePrinter();
    if (result == 0 && IsWindow())
        Invalidate();
    return result;
}

bool lumoView::CanEditLabel(bool force, bool)
{
    if (!GetLabel())
        return false;
    return force || !Doc.IsReadOnly();
}

LRESULT lumoView::EvColorSelected(WPARAM, LPARAM)
{
    // Objects take colours once they can be selected; the label itself has
    // no colour to change.
    return 0;
}

LRESULT lumoView::EvBarcodeSelected(WPARAM kind, LPARAM)
{
    RunLog("....Barcode kind %d picked\r\n", int(kind));
    return 0;
}

void lumoView::SetBkgndColor(TColor color)
{
    TWindow::SetBkgndColor(color.GetValue());
}

void lumoView::SettingChanged(const char* section)
{
    ViewData.NoteSettingChange(section);
    if (IsWindow())
        Invalidate();
}

bool lumoView::CanClose()
{
    if (SetupMark)
        return false;
    return TWindowView::CanClose();
}

RECT lumoView::GetLabelRect() const
{
    return LabelSheetRect(ViewData.GetLabel(false));
}

void lumoView::Paint(TDC& dc, bool, RECT&)
{
    PaintLabelSheet(dc, ViewData.GetLabel(false));
}

void lumoView::CmLabelSetup()
{
    if (HelpPending) {
        HelpPending = false;
        ShowHelp(GetHandle(), HELP_CONTEXT, CM_LABELSETUP);
        return;
    }
    RunLog("....Label setup asked for\r\n");
}

void lumoView::CeToolCommand(TCommandEnabler& ce)
{
    ce.Enable(GetLabel() != nullptr);
}

void lumoView::CmToolCommand(UINT id)
{
    if (GetLabel())
        PressTool(id);
}
