/*
 * Shows a stock's label in a scrolling window and turns mouse drags on its edges into changes of
 * the stock's settings. A press picks a handle and opens the feedback layer, each move shifts the
 * edge by its distance from the press point, and the release applies the result, marks the
 * document dirty and ends the drag. Scrolling moves the scroller first and then copies its
 * position to the label and a ruler. Client points pass through ToLabelDevice before the label
 * sees them, while drag distances stay in client pixels.
 */
#include "designer/ui/view/TStockView.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/DragOverlay.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TScroller.h"

#include <algorithm>

namespace {

// A label 2.54 cm wide gives 2.54 * 0.3937... = 1 inch.
constexpr double InchesPerCentimetre = 0.3937007874015748;
// Scroll codes of a line step.
constexpr UINT LineUp = 0;
constexpr UINT LineDown = 1;

} // namespace

DEFINE_RESPONSE_TABLE1(TStockView, TWindowView)
    EV_WM_LBUTTONDOWN,
    EV_COMMAND(CM_ZOOMTOPAPER, CmZoomToPaper),
    EV_COMMAND(CM_ZOOMTOLABEL, CmZoomToLabel),
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
    EV_WM_SETFOCUS,
    EV_COMMAND(CM_ZOOMIN, CmZoomIn),
    EV_COMMAND(CM_ZOOMOUT, CmZoomOut),
    EV_COMMAND(CM_LABELSETUP, CmLabelSetup),
END_RESPONSE_TABLE;

TStockView::TStockView(TStockDocument& doc, TWindow* parent)
    : TWindowView(doc, parent), TLabelViewObserver(static_cast<TWindow&>(*this)), Doc(doc), ViewData(&doc.GetData())
{
    Attr.Style |= WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // A scroller of 10 pixels per unit and 100 units each way, which the
    // label sets again; the view scrolls by itself only through its bars.
    auto* scroller = new TScroller(this, 10, 10, 100, 100);
    // A line step is 5 units of 10 pixels, so 50 pixels.
    scroller->XLine = 5;
    scroller->YLine = 5;
    scroller->AutoMode = false;
    scroller->TrackMode = false;
    // The scroller leaves the DC's origin alone, because PaintLabelSheet adds the label's draw
    // origin itself; shifting both would count the scrolling twice.
    scroller->AutoOrg = false;
    SetScroller(scroller);
    Unit = DeskTop.CurrentUnit;
    if (TLabel* label = GetLabel())
        ShowLabel(*label);
}

TStockView::~TStockView()
{
    // The window may be gone before this object, so the overlay is cleared only while a window
    // exists.
    if (FeedbackDC) {
        FeedbackDC = nullptr;
        if (IsWindow())
            ClearOverlay(*this);
    }
    // ViewData is a member and dies with this view, so the label must not keep pointing to it. The
    // comparison leaves the pointer alone when another view has since put its own data there.
    if (IsOK())
        if (TLabel* label = GetLabel(); label && label->ViewData == &ViewData)
            label->ViewData = nullptr;
    LeaveLabel();
    RemoveWindowMenuEntry();
}

bool TStockView::SetDocTitle(const char* docName, int index)
{
    RenameWindowMenuEntry(docName);
    return TWindowView::SetDocTitle(docName, index);
}

void TStockView::SetupWindow()
{
    TWindowView::SetupWindow();
    // The label draws into this view from now on.
    if (TLabel* label = GetLabel()) {
        ShowLabel(*label);
        label->ViewData = &ViewData;
    }
}

void TStockView::SetEditMode(int mode)
{
    EditMode = mode == -2 ? 0 : mode;
}

void TStockView::SetUnit(int unit)
{
    // The -2 case comes before the clamp, which would otherwise turn it into 0. Without a label it
    // keeps the present unit. Other values are forced into range: 7 becomes 3, -1 becomes 0.
    if (unit == -2) {
        const TLabel* label = GetLabel();
        unit = label ? label->GetUnitType() : Unit;
    }
    Unit = std::clamp(unit, 0, 3);
    ShowPosition();
}

void TStockView::ZoomToPaper()
{
    if (TLabel* label = GetLabel()) {
        // The 2 stands for the whole paper, the 1 in ZoomToLabel for one label; both calls take
        // the same number. The zoom is set before the scroll range is updated.
        label->ZoomToFit(2);
        label->UpdateScrollRange(2);
    }
    if (IsWindow())
        Invalidate(true);
}

void TStockView::ZoomToLabel()
{
    if (TLabel* label = GetLabel()) {
        label->ZoomToFit(1);
        label->UpdateScrollRange(1);
    }
    if (IsWindow())
        Invalidate(true);
}

// Positions arrive in scroller units: 12 units of 10 pixels put the origin at -120, so the ruler's
// zero moves left or up as the view scrolls on. Without a lumoChild frame there are no rulers to
// move.
void TStockView::UpdateRulers(long hPos, long vPos)
{
    auto* child = dynamic_cast<lumoChild*>(GetChild());
    const TScroller* scroller = GetScroller();
    if (!child || !scroller)
        return;
    if (TRuler* ruler = child->GetHorizontalRuler())
        ruler->SetOrigin(-int(hPos * scroller->GetXUnit()));
    if (TRuler* ruler = child->GetVerticalRuler())
        ruler->SetOrigin(-int(vPos * scroller->GetYUnit()));
}

int TStockView::ChangePrinterAndRedraw()
{
    // On failure the window is not redrawn and the message number goes back to the caller.
    const int result = ViewData.ChangePrinter();
    if (result == 0 && IsWindow())
        Invalidate();
    return result;
}

void TStockView::SetBkgndColor(TColor color)
{
    TWindow::SetBkgndColor(color.GetValue());
}

void TStockView::SettingChanged(const char* section)
{
    ViewData.NoteSettingChange(section);
    if (IsWindow())
        Invalidate();
}

void TStockView::Paint(TDC& dc, bool, RECT& rect)
{
    // A command file draws nothing on the way.
    if (CommandFileRunning)
        return;
    // A stock has no view of its own that runs its simulation: the label
    // knows the run it is in.
    TLabel* label = ViewData.GetLabel(false);
    PaintLabelSheet(dc, label, rect, label ? label->GetProduction() : nullptr);
}

// ---------------------------------------------------------------- coordinates

POINT TStockView::GetScrollOffset() const
{
    const TLabel* label = ViewData.GetLabel(false);
    const TScroller* scroller = GetScroller();
    if (!label || !scroller)
        return POINT{0, 0};
    // With the scroller at 12 units of 10 pixels and a view scroll of 100, the offset is 20. It is
    // zero while both hold the same position.
    return POINT{int32_t(scroller->GetXPos() * scroller->GetXUnit() - label->ViewScroll.x),
                 int32_t(scroller->GetYPos() * scroller->GetYUnit() - label->ViewScroll.y)};
}

POINT TStockView::ToLabelDevice(POINT clientPoint) const
{
    const POINT offset = GetScrollOffset();
    return POINT{clientPoint.x + offset.x, clientPoint.y + offset.y};
}

std::pair<double, double> TStockView::PositionInUnit() const
{
    const TLabel* label = ViewData.GetLabel(false);
    if (!label)
        return {0.0, 0.0};
    const POINT p = label->DeviceToLabelPoint(LastPosition);
    // Label points are in thousandths of a centimetre: 2540 gives 2.54 cm, which becomes 1 inch,
    // 25.4 mm, or 300 dots at 300 dots per inch. The two axes use their own resolution, as a
    // printer's may differ.
    double x = p.x * 0.001;
    double y = p.y * 0.001;
    switch (Unit) {
    case 1:
        x *= InchesPerCentimetre;
        y *= InchesPerCentimetre;
        break;
    case 2:
        x *= InchesPerCentimetre * label->GetResolutionX();
        y *= InchesPerCentimetre * label->GetResolutionY();
        break;
    case 3:
        x *= 10;
        y *= 10;
        break;
    default:
        break;
    }
    return {x, y};
}

void TStockView::ShowPosition()
{
    auto* child = dynamic_cast<lumoChild*>(GetChild());
    if (!child || !GetLabel())
        return;
    const auto [x, y] = PositionInUnit();
    // The two -1.0 values mean that there is no width and height to show.
    child->StatusBarShowPosition(x, y, Unit, -1.0, -1.0, 0);
}

void TStockView::ShowModifiedMark()
{
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
}

// ---------------------------------------------------------------- edge drags

void TStockView::DrawFeedback()
{
    TLabel* label = GetLabel();
    if (!FeedbackDC || !label)
        return;
    // Drawn with inverted pixels on the feedback layer: drawing it again
    // at the same place removes it.
    TDC dc(FeedbackDC);
    // The null brush keeps the inside of shapes from being inverted. Mode and brush are put back
    // because the same DC serves the whole drag.
    const int oldRop = SetROP2(FeedbackDC, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(FeedbackDC, GetStockObject(NULL_BRUSH));
    label->DrawStockEdgeMarker(dc, DraggedHandle);
    SelectObject(FeedbackDC, oldBrush);
    SetROP2(FeedbackDC, oldRop);
    UpdateOverlay(*this);
}

void TStockView::EndFeedback()
{
    if (!FeedbackDC)
        return;
    // Cleared first, so that later calls of DrawFeedback and EndFeedback return at once.
    FeedbackDC = nullptr;
    ClearOverlay(*this);
}

void TStockView::EvLButtonDown(UINT, const POINT& point)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    DraggedHandle = label->HitTestStockHandle(ToLabelDevice(point));
    if (!DraggedHandle)
        return;
    if (!FeedbackDC && IsWindow())
        FeedbackDC = GetOverlayDC(*this);
    // Kept in client coordinates, since moves are measured as the difference of two client points.
    DragStart = point;
    // The edge's starting value is noted before anything moves, because MoveStockEdge is given the
    // whole distance from DragStart: a press at 100 followed by moves to 110 and 130 passes 10,
    // then 30.
    label->NoteStockEdgeValue(DraggedHandle);
    label->BeginStockDrag();
    if (IsWindow()) {
        Invalidate(true);
        // Paints now instead of at the next paint message, so the sheet is up to date before the
        // first marker is drawn.
        UpdateWindow();
    }
    DrawFeedback();
    // Keeps mouse messages coming when the pointer leaves the window; the release that ends the
    // drag would otherwise be lost.
    if (IsWindow())
        SetCapture();
}

void TStockView::EvMouseMove(UINT, const POINT& point)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    if (DraggedHandle) {
        // The first call removes the marker at the old place, so it must run before the edge
        // moves; the second draws it at the new one.
        DrawFeedback();
        label->MoveStockEdge(DraggedHandle, POINT{point.x - DragStart.x, point.y - DragStart.y});
        DrawFeedback();
    }
    LastPosition = ToLabelDevice(point);
    ShowPosition();
}

void TStockView::EvLButtonUp(UINT, const POINT& point)
{
    TLabel* label = GetLabel();
    if (!label || !DraggedHandle)
        return;
    // Removes the last marker while the edge is still where it was drawn.
    DrawFeedback();
    // The release point can differ from the last mouse move, so the edge is moved once more.
    label->MoveStockEdge(DraggedHandle, POINT{point.x - DragStart.x, point.y - DragStart.y});
    label->ApplyPaperSizeToDevMode();
    EndFeedback();
    // Only the end points are compared: a drag that returns to its start counts as a click and
    // does not mark the document dirty.
    if (point.x == DragStart.x && point.y == DragStart.y) {
        // A click in place: the other of two handles at one place next time.
        label->HandlePreference = !label->HandlePreference;
    } else {
        label->UpdateScrollRange(0);
        Doc.SetDirty(true);
        ShowModifiedMark();
    }
    if (IsWindow())
        Invalidate(true);
    DraggedHandle = 0;
    if (IsWindow() && ::GetCapture() == GetHandle())
        ReleaseCapture();
}

void TStockView::EvLButtonDblClk(UINT, const POINT& point)
{
    if (TLabel* label = GetLabel())
        TLabelEditor(*label).EditObjectAt(ToLabelDevice(point), false, 0, nullptr);
    ShowModifiedMark();
}

// ---------------------------------------------------------------- scrolling, focus, commands

void TStockView::AfterScroll(bool horizontal, UINT scrollCode)
{
    TLabel* label = GetLabel();
    TScroller* scroller = GetScroller();
    if (!label || !scroller)
        return;
    // Both axes are copied, though only the ruler of the scrolled axis is moved below.
    label->ViewScroll = POINT{int32_t(scroller->GetXPos() * scroller->GetXUnit()),
                              int32_t(scroller->GetYPos() * scroller->GetYUnit())};
    label->SyncScrollOrigin();
    if (auto* child = dynamic_cast<lumoChild*>(GetChild())) {
        TRuler* ruler = horizontal ? child->GetHorizontalRuler() : child->GetVerticalRuler();
        if (ruler)
            ruler->SetOrigin(-int(horizontal ? label->ViewScroll.x : label->ViewScroll.y));
    }
    if (!IsWindow())
        return;
    RECT client = GetClientRect();
    // A line step repaints a strip on the left whose width depends on the height: 400 pixels high
    // gives 12 * (400 / 20) + 10 = 250 pixels. Other scroll codes repaint the whole client area.
    if (scrollCode == LineUp || scrollCode == LineDown)
        client.right = client.left + 12 * ((client.bottom - client.top) / 20) + scroller->GetXUnit();
    InvalidateRect(client, true);
}

void TStockView::EvHScroll(UINT scrollCode, UINT thumbPos, HWND)
{
    // The scroller must move first, as AfterScroll reads the new position from it.
    if (TScroller* scroller = GetScroller())
        scroller->HScroll(scrollCode, int(thumbPos));
    AfterScroll(true, scrollCode);
}

void TStockView::EvVScroll(UINT scrollCode, UINT thumbPos, HWND)
{
    if (TScroller* scroller = GetScroller())
        scroller->VScroll(scrollCode, int(thumbPos));
    AfterScroll(false, scrollCode);
}

void TStockView::EvSetFocus(HWND)
{
    // The status bar shows this view's child from now on.
    if (TLumoStatusBar* bar = StatusBarOf(GetChild()))
        bar->SetActiveView(static_cast<TWindow*>(GetChild()));
    if (TLabel* label = GetLabel()) {
        label->ShowSideStatus();
        label->ShowPrinterName();
    }
}

bool TStockView::HelpInstead(UINT command)
{
    if (!HelpPending)
        return false;
    // Pending help is used up by one command. True tells the calling command handler to stop
    // without doing its work.
    HelpPending = false;
    ShowHelp(IsWindow() ? GetHandle() : nullptr, HELP_CONTEXT, command);
    return true;
}

void TStockView::CmZoomIn()
{
    if (HelpInstead(CM_ZOOMIN))
        return;
    if (TLabel* label = GetLabel())
        label->ZoomIn(false);
}

void TStockView::CmZoomOut()
{
    if (HelpInstead(CM_ZOOMOUT))
        return;
    if (TLabel* label = GetLabel())
        label->ZoomOut(false);
}

void TStockView::CmLabelSetup()
{
    if (HelpInstead(CM_LABELSETUP))
        return;
    if (TLabel* label = GetLabel())
        label->ShowLabelSetup();
}
