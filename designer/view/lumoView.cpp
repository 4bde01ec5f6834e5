/*
 * Draws a label as a sheet in a window and turns tool commands and picker messages into changes to
 * the tool box or the label. The label is fetched through ViewData at each use, and code that
 * needs it does nothing when there is none. LabelSheetRect places the sheet and PaintLabelSheet
 * draws it, for this view and for TStockView alike. A colour change runs through CanEditLabel,
 * then the undo records, then the objects, and last the document's dirty flag.
 */
#include "designer/view/lumoView.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/document/TLabel.h"
#include "designer/document/TLabelUndo.h"
#include "designer/objects/TObject.h"
#include "designer/shell/services/TBarsLibrary.h"
#include "designer/document/lumoDocument.h"
#include "designer/shell/services/ApplicationState.h"
#include "designer/shell/services/RunLog.h"
#include "designer/shell/services/ShowHelp.h"
#include "designer/shell/lumoApp.h"
#include "designer/view/TStockView.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>

namespace {

// The tool command pressed in the tool box for each drawing tool.
void PressTool(UINT id)
{
    // Commands without a case, such as rotating, zooming and the variable tools, leave the tool
    // box as it is.
    switch (id) {
    case CM_TOOL_SELECT: CheckToolboxSelect(); break;
    case CM_TOOL_BARCODE: CheckToolboxBarcode(); break;
    case CM_TOOL_GRAPHICS: CheckToolboxGraphics(); break;
    case CM_TOOL_TEXT: CheckToolboxText(); break;
    case CM_TOOL_INVERSE: CheckToolboxInverse(); break;
    case CM_TOOL_LINE: CheckToolboxLine(); break;
    case CM_TOOL_RECTANGLE: CheckToolboxRectangle(); break;
    case CM_TOOL_RICHTEXT: CheckToolboxRichText(); break;
    case CM_TOOL_ELLIPSE: CheckToolboxEllipse(); break;
    case CM_TOOL_FREELINE: CheckToolboxFreeLine(); break;
    default: break;
    }
}

} // namespace

RECT LabelSheetRect(const TLabel* label)
{
    // PaintLabelSheet asks for this rectangle before its own null test, so a missing label has to
    // be handled here.
    if (!label)
        return RECT{0, 0, 0, 0};
    // The first label as the screen shows it.
    TXY screen = label->ScreenScale;
    // The zoom is set on a copy, which leaves the label's own ScreenScale unchanged.
    screen.zoom = label->GetZoom();
    RECT r = LogicalToDeviceRect(screen, 0, 0, label->Settings.LabelSize.X, label->Settings.LabelSize.Y);
    // The margin counts against the scroll position. With a margin of 38 and no scrolling the
    // origin is -38, so the sheet starts 38 pixels in; scrolled by 100 the origin is 62 and the
    // sheet starts at -62.
    const POINT origin{label->ViewScroll.x - label->ViewMargin.x, label->ViewScroll.y - label->ViewMargin.y};
    r.left -= origin.x;
    r.right -= origin.x;
    r.top -= origin.y;
    r.bottom -= origin.y;
    return r;
}

RECT PaintLabelSheet(TDC& dc, TLabel* label, const RECT& update)
{
    const RECT sheet = LabelSheetRect(label);
    // Nothing is drawn while a print job runs: the label's objects are then
    // the printer's.
    if (!label || RunningPrintJobs() != 0)
        return sheet;
    // The label has one current scale, so it is switched to the screen's for this painting only
    // and put back afterwards for whatever used it before.
    TXY* saved = label->CurrentScale;
    label->CurrentScale = &label->ScreenScale;
    const POINT origin = label->GetDrawOrigin();
    // The update rectangle moves from client to drawing coordinates by adding the origin: with an
    // origin of 62, client columns 0 to 200 become 62 to 262.
    RECT area{update.left + origin.x, update.top + origin.y, update.right + origin.x, update.bottom + origin.y};
    label->Paint(dc, area);
    label->CurrentScale = saved;
    return sheet;
}

// ---------------------------------------------------------------- lumoView

#define TOOL_COMMAND(id) EV_COMMAND_AND_ID(id, CmToolCommand), EV_COMMAND_ENABLE(id, CeToolCommand)

// Each tool command gets the same handler and enabler. A new one needs an entry here, and also a
// case in PressTool if the tool box is to show it.
DEFINE_RESPONSE_TABLE1(lumoView, TWindowView)
    EV_COMMAND(CM_LABELSETUP, CmLabelSetup),
    EV_MESSAGE(lumoView::ColorSelectedMessage, EvColorSelected),
    EV_MESSAGE(lumoView::BarcodeSelectedMessage, EvBarcodeSelected),
    TOOL_COMMAND(CM_ROTATESELECTION), TOOL_COMMAND(CM_ALIGNDIALOG), TOOL_COMMAND(CM_ZOOMTOOL),
    TOOL_COMMAND(CM_ZOOMBACK), TOOL_COMMAND(CM_TOOL_SELECT), TOOL_COMMAND(CM_TOOL_BARCODE),
    TOOL_COMMAND(CM_TOOL_GRAPHICS), TOOL_COMMAND(CM_TOOL_TEXT), TOOL_COMMAND(CM_TOOL_INVERSE),
    TOOL_COMMAND(CM_TOOL_LINE), TOOL_COMMAND(CM_TOOL_RECTANGLE), TOOL_COMMAND(CM_TOOL_TEXTVARIABLE),
    TOOL_COMMAND(CM_TOOL_BARCODEVARIABLE), TOOL_COMMAND(CM_TOOL_GRAPHICSVARIABLE), TOOL_COMMAND(CM_TOOL_RICHTEXT),
    TOOL_COMMAND(CM_TOOL_ELLIPSE), TOOL_COMMAND(CM_TOOL_FREELINE), TOOL_COMMAND(CM_TOOL_TEXTVARKIND2),
    TOOL_COMMAND(CM_TOOL_TEXTVARKIND1), TOOL_COMMAND(CM_TOOL_TEXTVARKIND3), TOOL_COMMAND(CM_TOOL_TEXTVARKIND4),
    TOOL_COMMAND(CM_TOOL_BARCODEVARKIND2), TOOL_COMMAND(CM_TOOL_BARCODEVARKIND1),
    TOOL_COMMAND(CM_TOOL_BARCODEVARKIND3), TOOL_COMMAND(CM_TOOL_BARCODEVARKIND4), TOOL_COMMAND(CM_TOOL_TEXTVARKIND5),
    TOOL_COMMAND(CM_TOOL_BARCODEVARKIND5), TOOL_COMMAND(CM_TOOL_TEXT3),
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
    NotifyViewClosing(this);
    // A view that has since replaced this one as the label's window must not be unregistered.
    if (IsOK())
        if (TLabel* label = GetLabel(); label && label->Window == this)
            label->Window = nullptr;
}

void lumoView::SetUnit(int unit)
{
    TLabel* label = GetLabel();
    // The special values are resolved before the range test. The next unit counts from the view's
    // unit, not the label's: from 3, (3 + 1) % 4 gives 0.
    if (unit == -2)
        unit = label ? label->GetUnitType() : 0;
    else if (unit == -1)
        unit = (Unit + 1) % 4;
    // Other values fall back to 0, whereas TRuler::SetUnit ignores them and keeps its unit.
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
    // Force overrides the read-only state but not a missing label; the second argument has no
    // influence.
    return force || !Doc.IsReadOnly();
}

LRESULT lumoView::EvColorSelected(WPARAM colorIndex, LPARAM)
{
    // The colour of the picked index goes to the selected objects, as one
    // undo step; an index the picker does not know changes nothing.
    TLabel* label = GetLabel();
    COLORREF color = 0;
    // The order matters: the label is tested before its selection is read, and the colour is
    // looked up last, with 0 meaning that it was found.
    if (!label || label->GetSelection().empty() || !CanEditLabel(false, false) ||
        BarsLibrary.GetSelectedColor(int(colorIndex), &color) != 0)
        return 0;
    // Both undo calls come before the loop, while the objects still have their old colours.
    label->PushUndo(UndoIdSnapshot);
    label->SaveUndo(UndoModify, label->GetSelection());
    for (TObject* object : label->GetSelection()) {
        object->Color = TColor(color);
        object->Invalidate();
    }
    if (IsWindow())
        Invalidate();
    Doc.SetDirty(true);
    label->ShowSelectionStatus(true);
    return 0;
}

LRESULT lumoView::EvBarcodeSelected(WPARAM kind, LPARAM)
{
    RunLog("....Barcode kind %d picked\r\n", int(kind));
    TLabel* label = GetLabel();
    // WPARAM is unsigned, so a kind sent as -1 shows as negative only after the cast.
    if (!label || int(kind) < 0)
        return 0;
    // The picked kind becomes the default of new barcodes, and the barcode
    // tool is taken.
    if (TLabelBarServer* server = label->GetBarServer())
        server->SetDefaultBarcode(int(kind), 0);
    PressTool(CM_TOOL_BARCODE);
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
    // A set mark refuses at once, without running the base class's own closing checks.
    if (SetupMark)
        return false;
    return TWindowView::CanClose();
}

RECT lumoView::GetLabelRect() const
{
    return LabelSheetRect(ViewData.GetLabel(false));
}

void lumoView::Paint(TDC& dc, bool, RECT& rect)
{
    PaintLabelSheet(dc, ViewData.GetLabel(false), rect);
}

void lumoView::CmLabelSetup()
{
    if (HelpPending) {
        // Cleared before the help opens, so the request serves one command and the next label
        // setup runs normally.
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
    // Repeats the enabler's condition, for a command that arrives without the enabler having run.
    if (GetLabel())
        PressTool(id);
}
