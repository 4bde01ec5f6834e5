#include "designer/ui/view/lumoView.h"
#include "designer/model/services/MessageIds.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TObject.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/ui/frame/TViewHost.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/Toolbox.h"
#include "platform/framework/TApplication.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/view/TStockView.h"
#include "platform/framework/TScroller.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/printing/Spooler.h"

#include <strings.h>
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>

RECT LabelSheetRect(const TLabel* label)
{
    if (!label)
        return RECT{0, 0, 0, 0};
    // The first label as the screen shows it.
    TXY screen = label->ScreenScale;
    screen.zoom = label->GetZoom();
    RECT r = LogicalToDeviceRect(screen, 0, 0, label->Settings.LabelSize.X, label->Settings.LabelSize.Y);
    const POINT origin{label->ViewScroll.x - label->ViewMargin.x, label->ViewScroll.y - label->ViewMargin.y};
    r.left -= origin.x;
    r.right -= origin.x;
    r.top -= origin.y;
    r.bottom -= origin.y;
    return r;
}

RECT PaintLabelSheet(TDC& dc, TLabel* label, const RECT& update, TProductionState* run)
{
    const RECT sheet = LabelSheetRect(label);
    // Nothing is drawn while a print job runs: the label's objects are then
    // the printer's.
    if (!label || RunningPrintJobs() != 0)
        return sheet;
    TXY* saved = label->CurrentScale;
    label->CurrentScale = &label->ScreenScale;
    const POINT origin = label->GetDrawOrigin();
    RECT area{update.left + origin.x, update.top + origin.y, update.right + origin.x, update.bottom + origin.y};
    label->Paint(dc, area, TDrawPass{TDrawTarget::Screen, run});
    label->CurrentScale = saved;
    return sheet;
}

// ---------------------------------------------------------------- lumoView

lumoView::lumoView(lumoDocument& doc, TWindow* parent)
    : TWindowView(doc, parent), TLabelViewObserver(static_cast<TWindow&>(*this)), Doc(doc), ViewData(&doc.GetData())
{
    LoadViewCursors(Cursors);
    // Scroll bars, the tab stop, and a scroller of 10 pixels per unit with
    // a range of 100 units each way that the label sets again.
    Attr.Style |= WS_HSCROLL | WS_VSCROLL | WS_TABSTOP;
    auto* scroller = new TScroller(this, 10, 10, 100, 100);
    scroller->XPage = 5;
    scroller->YPage = 5;
    scroller->AutoMode = true;
    scroller->TrackMode = true;
    scroller->AutoOrg = false;
    SetScroller(scroller);
    if (TLabel* label = GetLabel()) {
        ShowLabel(*label);
        label->ViewData = &ViewData;
        Unit = label->GetUnitType();
    }
}

lumoView::~lumoView()
{
    // Late focus messages of the closing window do nothing.
    StickyMode = -999;
    if (Mode != ViewModePointer && Mode != ViewModeSelected)
        CheckToolboxSelect();
    NotifyViewClosing(this);
    if (TLabel* label = GetLabel(); label && label->Views.IsLast(this)) {
        if (TOnScreenEdit* editor = GetOnScreenEdit()) {
            label->OnScreenEdit = nullptr;
            delete editor;
        }
        if (label->ViewData == &ViewData)
            label->ViewData = nullptr;
    }
    LeaveLabel();
    FreeViewCursors(Cursors);
    // The entry goes with the window, not when the window agrees to close:
    // closing all may still be refused by another window, and this one
    // stays open then.
    RemoveWindowMenuEntry();
}

TMDIChild* lumoView::GetChild() const
{
    if (TMDIChild* child = ViewData.GetChild())
        return child;
    return dynamic_cast<TMDIChild*>(GetParent());
}

void lumoView::SetupWindow()
{
    TWindowView::SetupWindow();
    if (TLabel* label = GetLabel()) {
        ShowLabel(*label);
        label->ViewData = &ViewData;
    }
}

void lumoView::CleanupWindow()
{
    EndFeedback();
    EndCapture();
    TWindowView::CleanupWindow();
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
    ShowPositionStatus();
}

int lumoView::ChangePrinterAndRedraw()
{
    const int result = ViewData.ChangePrinter();
    // The objects may have taken other fonts for the new printer: the
    // selection's description ("Text: <font> <size>Pt") is told again.
    if (TLabel* label = GetLabel(); result == 0 && label)
        label->ShowSelectionStatus(true);
    if (result == 0 && IsWindow())
        Invalidate();
    InvalidateRulers();
    return result;
}

void lumoView::InvalidateRulers()
{
    for (bool horizontal : {true, false})
        if (TRuler* ruler = Ruler(horizontal); ruler && ruler->IsWindow())
            ruler->Invalidate(true);
}

void lumoView::UpdateRulers(long hRange, long vRange, long hPos, long vPos)
{
    // The rulers scroll with the view: their origin is the view's scrolled
    // distance.
    const int xUnit = GetScroller() ? GetScroller()->GetXUnit() : 1;
    const int yUnit = GetScroller() ? GetScroller()->GetYUnit() : 1;
    (void)hRange;
    (void)vRange;
    if (TRuler* ruler = Ruler(true))
        ruler->SetOrigin(-int(hPos * xUnit));
    if (TRuler* ruler = Ruler(false))
        ruler->SetOrigin(-int(vPos * yUnit));
}

TRuler* lumoView::Ruler(bool horizontal) const
{
    auto* child = dynamic_cast<lumoChild*>(GetChild());
    if (!child)
        return nullptr;
    return horizontal ? child->GetHorizontalRuler() : child->GetVerticalRuler();
}

bool lumoView::CanEditLabel(bool force, bool ignoreLock)
{
    TLabel* label = GetLabel();
    if (!label)
        return false;
    // An on-screen edit holds the label.
    if (!force && (Mode == ViewModeTextEdit || label->OnScreenEdit))
        return false;
    // Stock editing, the label's edit lock and a read-only document.
    if (!ignoreLock && (StockEditingFlag || label->Settings.Locked || Doc.IsReadOnly()))
        return false;
    // Nothing changes while a print job runs.
    return RunningPrintJobs() == 0;
}

void lumoView::SetBkgndColor(TColor color)
{
    TWindow::SetBkgndColor(color.GetValue());
}

bool lumoView::CanClose()
{
    // Not while a print job runs or the application frames the view.
    if (SetupMark || RunningPrintJobs() != 0)
        return false;
    // A run without a user interface never asks: unsaved changes keep the
    // label open, and the run log says so.
    const bool noUserInterface = SilentMode || DeskTop.Silent || AutomationMode || CommandFileRunning;
    if (noUserInterface && Doc.IsDirty()) {
        RunLog("....Label \"%s\" has unsaved changes and stays open\r\n", Doc.GetTitle());
        return false;
    }
    // The save question is asked with the silent route switched off.
    const bool silent = SilentMode;
    SilentMode = false;
    bool result = false;
    try {
        result = TWindowView::CanClose();
    } catch (...) {
        SilentMode = silent;
        throw;
    }
    SilentMode = silent;
    return result;
}

bool lumoView::SetDocTitle(const char* docName, int index)
{
    RenameWindowMenuEntry(docName);
    return TWindowView::SetDocTitle(docName, index);
}

POINT lumoView::GetScrollOffset() const
{
    // The label keeps the scrolled distance itself (its view scroll): the
    // offset is what the scroller has moved beyond it.
    const TLabel* label = ViewData.GetLabel(false);
    const TScroller* scroller = GetScroller();
    if (!label || !scroller)
        return POINT{0, 0};
    return POINT{int32_t(scroller->GetXPos() * scroller->GetXUnit() - label->ViewScroll.x),
                 int32_t(scroller->GetYPos() * scroller->GetYUnit() - label->ViewScroll.y)};
}

void lumoView::ShowPositionStatus()
{
    auto* child = dynamic_cast<lumoChild*>(GetChild());
    TLabel* label = GetLabel();
    if (!child || !label)
        return;
    double width = -1.0, height = -1.0, x = 0, y = 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (Mode == ViewModeMoving || Mode == ViewModeResizing || ctrl || shift) {
        const RECT r = label->GetSelectionRect(false);
        x = r.left * 0.001;
        y = r.top * 0.001;
        if (Mode == ViewModeResizing || shift) {
            width = (r.right - r.left) * 0.001;
            height = (r.bottom - r.top) * 0.001;
        }
    } else {
        const POINT p = label->DeviceToLabelPoint(LastPosition);
        x = p.x * 0.001;
        y = p.y * 0.001;
    }
    // Centimetres into the view's unit.
    constexpr double PerInch = 0.39370078740157477;
    const bool sized = width != -1.0 && height != -1.0;
    const auto convert = [&](double& value, bool horizontal) {
        switch (Unit) {
        case 1: value *= PerInch; break;
        case 2: value *= PerInch * (horizontal ? label->GetResolutionX() : label->GetResolutionY()); break;
        case 3: value *= 10; break;
        default: break;
        }
    };
    convert(x, true);
    convert(y, false);
    if (sized) {
        convert(width, true);
        convert(height, false);
    }
    child->StatusBarShowPosition(x, y, Unit, width, height, 0);
}

void lumoView::UpdatePrinterColors(bool force)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    const TSVisor& svisor = label->GetSVisor();
    const uint8_t hasColors = svisor.GetColorCount(0) > 0 || svisor.GetColorCount(1) > 0 ? 1 : 0;
    if (!force && !ColorsShown && hasColors == ColorsShown)
        return;
    ColorsShown = hasColors;
    if (hasColors) {
        const int table = label->GetCurrentPass() == 1 ? 1 : 0;
        const std::vector<COLORREF>& list = svisor.GetColorList(table);
        if (!list.empty()) {
            const int count = std::min<int>(16, int(list.size()));
            BarsLibrary.SetCustomColors(list.data(), count, 0);
        }
    } else {
        BarsLibrary.SetCustomColors(nullptr, 0, 0);
    }
}

void lumoView::InvalidateObject(TObject* object)
{
    TLabel* label = GetLabel();
    if (!object || !label || !IsWindow())
        return;
    RECT r = label->LabelToDeviceRect(object->Rect);
    InflateRect(&r, ObjectScreenReach, ObjectScreenReach);
    const POINT offset = GetScrollOffset();
    OffsetRect(&r, -offset.x, -offset.y);
    InvalidateRect(r, true);
}

void lumoView::SettingChanged(const char* section)
{
    ViewData.NoteSettingChange(section);
    TLabel* label = GetLabel();
    const std::string name = section ? section : "";
    const auto is = [&](const char* text) { return strcasecmp(name.c_str(), text) == 0; };
    if (label && (is("devices") || is("windows"))) {
        try {
            TLabelPrinterBinder(*label).CheckPrinterChange();
        } catch (const TXOwl& error) {
            if (!EnumPrinters().empty()) {
                ShowMessageById(GetHandle(), error.GetErrorCode() ? int32_t(error.GetErrorCode()) : msg::PrinterNotFound);
            } else {
                ShowMessageById(GetHandle(), msg::DefaultPrinterMissing);
                if (TWindow* main = GetApplication() ? GetApplication()->GetMainWindow() : nullptr)
                    main->PostMessage(WM_CLOSE);
            }
        }
    } else if (label && is("clear cache")) {
        TLabelPrinterBinder(*label).ChangePrinter(nullptr);
    }
    if (IsWindow())
        Invalidate();
}

RECT lumoView::GetLabelRect() const
{
    return LabelSheetRect(ViewData.GetLabel(false));
}

void lumoView::Paint(TDC& dc, bool, RECT& rect)
{
    if (Production && Mode == ViewModePreview) {
        PaintProductionPreview(dc, rect);
        return;
    }
    TLabel* label = ViewData.GetLabel(false);
    if (label && Mode == ViewModeResizing && RunningPrintJobs() == 0) {
        // While objects are resized (or a new one is drawn to its size) the
        // areas the label's steps announce are drawn in one piece through
        // a memory bitmap, the drag images on top.
        TXY* saved = label->CurrentScale;
        label->CurrentScale = &label->ScreenScale;
        const POINT origin = label->GetDrawOrigin();
        label->PaintFlickerFree(dc,
                                RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                                     rect.bottom + origin.y},
                                TDrawPass{TDrawTarget::Screen, Production});
        label->CurrentScale = saved;
    } else {
        PaintLabelSheet(dc, label, rect, Production);
    }
    // An object that changed its size was painted anew: bands on the
    // rulers that mark the selection follow it.
    RulersFollowSelection();
}

