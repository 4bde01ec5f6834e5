#include "designer/ui/frame/lumoChild.h"

#include "components/lgood/TGoodControls.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/ui/frame/TDimensionsDialog.h"
#include "designer/ui/frame/TExBarEnabler.h"
#include "designer/ui/frame/TFramedView.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/TRuler.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TWindowView.h"

#include <algorithm>

namespace {

// Style bits of the orientation button: it is a child, created disabled,
// clips its siblings and is no tab stop.
constexpr DWORD OrientationButtonStyleAdd = 0x4C000000;
constexpr DWORD OrientationButtonStyleRemove = 0x00010000;
constexpr UINT VirtualKey1 = '1';

// The label shown by a view of either kind, or null.
TLabel* LabelOfView(TWindow* view)
{
    TFramedView* framed = FramedViewOf(view);
    return framed ? framed->GetLabel() : nullptr;
}

// The label view a window or a document's view is, or null (a stock
// view, no view).
template <class Window>
TFramedView* LabelViewOf(Window* window)
{
    TFramedView* framed = FramedViewOf(window);
    return framed && framed->IsLabelView() ? framed : nullptr;
}

// Shows or hides a window, also before it exists (then only its style).
void ShowPart(TWindow* window, bool show)
{
    if (!window)
        return;
    if (window->IsWindow())
        window->ShowWindow(show ? SW_SHOW : SW_HIDE);
    else if (show)
        window->Attr.Style |= WS_VISIBLE;
    else
        window->Attr.Style &= ~WS_VISIBLE;
}

} // namespace

DEFINE_RESPONSE_TABLE1(lumoChild, TMDIChild)
    EV_COMMAND(CM_TURNLABEL, CmTurnLabel),
    EV_WM_SIZE,
    EV_WM_MDIACTIVATE,
    EV_MESSAGE(WM_LBARS_COLORPICKED, EvColorPicked),
    EV_MESSAGE(WM_LBARS_BARCODEPICKED, EvBarcodePicked),
    EV_MESSAGE(WM_LBARS_ZOOMPICKED, EvZoomPicked),
END_RESPONSE_TABLE;

lumoChild::lumoChild(TMDIClient& client, const char* title, TWindow* view, bool shrinkToClient, TModule* module)
    : TMDIChild(client, title, view, shrinkToClient), FocusWindow(view)
{
    HRuler = new TRuler(this, TRuler::Horizontal);
    VRuler = new TRuler(this, TRuler::Vertical);
    OrientationButton = new TBitmapButton(this, CM_TURNLABEL, OrientationButtonBitmap, 0, 0, ChildRulerSize - 1,
                                          ChildRulerSize - 1);
    OrientationButton->Attr.Style =
        (OrientationButton->Attr.Style | OrientationButtonStyleAdd) & ~OrientationButtonStyleRemove;
    if (!AutomationMode && !WindowsHidden)
        DimensionsBar = new TDimensionsDialog(this, TDimensionsDialog::ResourceId, module);
}

lumoChild::~lumoChild()
{
    // Destroyed here, while this class's response table is still the one
    // that answers: the last child going must still clear the bars.
    Destroy();
}

TWindow* lumoChild::SetClientWindow(TWindow* clientWnd)
{
    TWindow* old = TMDIChild::SetClientWindow(clientWnd);
    FocusWindow = clientWnd;
    return old;
}

// ---------------------------------------------------------------- layout

void lumoChild::Layout(bool showDimensions)
{
    TWindow* view = GetClientWindow();
    if (!view)
        return;
    const RECT client = GetClientRect();
    const int w = client.right;
    const int h = client.bottom;

    // The view fills all but the ruler strips; rulers and button overlap
    // its edge by one pixel and lie above it.
    view->MoveWindow(ChildRulerSize, ChildRulerSize, w - ChildRulerSize, h - ChildRulerSize, true);
    OrientationButton->MoveWindow(0, 0, ChildRulerSize - 1, ChildRulerSize - 1, true);
    HRuler->MoveWindow(ChildRulerSize - 1, 0, w - (ChildRulerSize - 1), ChildRulerSize, true);
    VRuler->MoveWindow(0, ChildRulerSize - 1, ChildRulerSize, h - (ChildRulerSize - 1), true);
    for (TWindow* part : {static_cast<TWindow*>(HRuler), static_cast<TWindow*>(VRuler),
                          static_cast<TWindow*>(OrientationButton)})
        if (part->IsWindow())
            part->BringWindowToTop();
    if (AutomationMode || !DimensionsBar)
        return;

    // The dimensions bar keeps its size, over the view's top left corner.
    RECT bar{0, 0, DimensionsBar->Attr.W, DimensionsBar->Attr.H};
    if (DimensionsBar->IsWindow())
        bar = DimensionsBar->GetClientRect();
    DimensionsBar->MoveWindow(ChildRulerSize, ChildRulerSize, bar.right - bar.left, bar.bottom - bar.top, true);
    if (DimensionsBar->IsWindow())
        DimensionsBar->BringWindowToTop();

    if (showDimensions) {
        // A label view shows the bar when the label asks for it; a stock
        // view shows it at once.
        if (LabelViewOf(view))
            return;
        DimensionsBar->EnableWindow(true);
        ShowPart(DimensionsBar, true);
        return;
    }
    if (TLabel* label = LabelOfView(view))
        label->UpdateScrollRange(0);
    view->Invalidate(true);
    DimensionsBar->EnableWindow(false);
}

void lumoChild::ShowDimensions(TLabel* label)
{
    if (AutomationMode || !DimensionsBar)
        return;
    DimensionsBar->SetLabel(label);
    DimensionsBar->ShowLabelDimensions();
    DimensionsBar->EnableWindow(true);
    ShowPart(DimensionsBar, true);
    // Laying out disables the bar again: it stays visible, showing values.
    Layout(false);
}

void lumoChild::HideDimensions()
{
    if (AutomationMode || !DimensionsBar)
        return;
    ShowPart(DimensionsBar, false);
    DimensionsBar->EnableWindow(false);
}

void lumoChild::UpdateDimensions()
{
    if (DimensionsBar)
        DimensionsBar->ShowLabelDimensions();
}

void lumoChild::EnableOrientationButton(bool enable)
{
    OrientationButton->EnableWindow(enable);
}

// ---------------------------------------------------------------- unit and label

void lumoChild::SetUnit(int unit)
{
    HRuler->SetUnit(unit);
    VRuler->SetUnit(unit);
    if (TFramedView* view = LabelViewOf(GetClientWindow()))
        view->SetUnit(unit);
    UpdateDimensions();
}

void lumoChild::SetLabel(TLabel* label)
{
    Label = label;
    HRuler->SetLabel(label);
    VRuler->SetLabel(label);
}

// ---------------------------------------------------------------- status bar

void lumoChild::StatusBarShowPosition(double x, double y, int unit, double width, double height, int which)
{
    if (TLumoStatusBar* bar = StatusBarOf(this))
        bar->ShowPosition(static_cast<TWindow*>(this), x, y, unit, width, height, which);
}

void lumoChild::StatusBarSetText(const char* text)
{
    if (TLumoStatusBar* bar = StatusBarOf(this))
        bar->SetText(static_cast<TWindow*>(this), text);
}

void lumoChild::StatusBarSetFileName(const char* name)
{
    if (TLumoStatusBar* bar = StatusBarOf(this))
        bar->SetFileName(static_cast<TWindow*>(this), name);
}

void lumoChild::StatusBarSetModified(bool modified)
{
    if (TLumoStatusBar* bar = StatusBarOf(this))
        bar->SetModified(static_cast<TWindow*>(this), modified);
}

void lumoChild::StatusBarSetMessage(const char* text)
{
    if (TLumoStatusBar* bar = StatusBarOf(this))
        bar->SetMessage(static_cast<TWindow*>(this), text);
}

// ---------------------------------------------------------------- size and activation

void lumoChild::ReportPrinterToBars()
{
    TDocManager* manager = TDocManager::ForApplication(GetApplication());
    TDocument* document = manager ? manager->GetCurrentDoc() : nullptr;
    if (!document)
        return;
    TFramedView* view = LabelViewOf(document->GetViewList());
    if (!view)
        return;
    TLabel* label = view->GetLabel(true);
    if (!label)
        return;
    BarsLibrary.SetPrinter(label->GetPrinter().DeviceName.c_str(),
                           PrinterLanguageClass(label->GetSVisor().GetPrinterLanguageId()));
}

void lumoChild::EvSize(UINT sizeType, const SIZE& size)
{
    TMDIChild::EvSize(sizeType, size);
    Layout(false);
    // The window menu ticks the active child: Tile and Cascade size every
    // child, and a child sized while another is active must not take the
    // tick (a child being made, before any is active, is the one).
    const auto* client = dynamic_cast<TMDIClient*>(GetParentO());
    const TMDIChild* active = client ? client->GetActiveMDIChild() : nullptr;
    BarsLibrary.SetActiveMDIChild(active ? active->GetHandle() : GetHandle());
    ReportPrinterToBars();
}

void lumoChild::RegisterHotKeys()
{
    if (HotKeysHeld || !IsWindow())
        return;
    const bool first = RegisterHotKey(GetHandle(), HotKeyCtrl1, MOD_CONTROL, VirtualKey1);
    const bool second = RegisterHotKey(GetHandle(), HotKeyCtrlShift1, MOD_CONTROL | MOD_SHIFT, VirtualKey1);
    HotKeysHeld = first || second;
}

void lumoChild::UnregisterHotKeys()
{
    if (IsWindow()) {
        UnregisterHotKey(GetHandle(), HotKeyCtrl1);
        UnregisterHotKey(GetHandle(), HotKeyCtrlShift1);
    }
    HotKeysHeld = false;
}

void lumoChild::EvMDIActivate(HWND hWndActivated, HWND hWndDeactivated)
{
    // Automation and command files run without the bars following the
    // windows: not even the framework's handling.
    if (AutomationMode || CommandFileRunning)
        return;
    TMDIChild::EvMDIActivate(hWndActivated, hWndDeactivated);

    const HWND self = GetHandle();
    if (hWndDeactivated == self)
        UnregisterHotKeys();
    else
        RegisterHotKeys();

    // The last child lost the activation: no active child in the bars.
    if (!hWndActivated && hWndDeactivated == self) {
        BarsLibrary.SetActiveMDIChild(nullptr);
        ReportPrinterToBars();
        if (TLumoStatusBar* bar = StatusBarOf(this)) {
            bar->SetActiveView(nullptr);
            bar->ClearFields();
        }
    }

    // While a print job runs the bars stay as they are.
    if (hWndActivated != self || RunningPrintJobs() != 0)
        return;
    BarsLibrary.SetActiveMDIChild(self);
    ReportPrinterToBars();
    if (TLumoStatusBar* bar = StatusBarOf(this)) {
        // What the window active before wrote (its selection, the cursor
        // position over it) is not this label's: a window that closed or
        // went behind leaves nothing on the bar.
        if (bar->GetActiveView() != static_cast<TWindow*>(this))
            bar->ClearFields();
        bar->SetActiveView(static_cast<TWindow*>(this));
        ReportPrinterToBars();
    }
    if (Label) {
        Label->ShowPrinterName();
        Label->ShowSideStatus();
        Label->ShowSelectionStatus(false);
        if (auto* view = dynamic_cast<TView*>(GetClientWindow()))
            StatusBarSetModified(view->GetDocument().IsDirty());
    }
}

// ---------------------------------------------------------------- picks of the tool-bar library

LRESULT lumoChild::EvColorPicked(WPARAM wParam, LPARAM lParam)
{
    if (TFramedView* view = LabelViewOf(GetClientWindow()))
        return view->EvColorSelected(wParam, lParam);
    return 0;
}

LRESULT lumoChild::EvBarcodePicked(WPARAM wParam, LPARAM lParam)
{
    if (TFramedView* view = LabelViewOf(GetClientWindow()))
        return view->EvBarcodeSelected(wParam, lParam);
    return 0;
}

LRESULT lumoChild::EvZoomPicked(WPARAM wParam, LPARAM)
{
    if (!Label)
        return 0;
    Label->SetZoom(int(wParam));
    // The rulers are drawn anew: their old marks are gone with the picture.
    HRuler->PositionMarkerDrawn = false;
    VRuler->PositionMarkerDrawn = false;
    return 0;
}

// ---------------------------------------------------------------- the quarter turn

void lumoChild::CmTurnLabel()
{
    if (!Label)
        return;
    TWindow* view = GetClientWindow();
    TLabel& label = *Label;
    TSVisor& svisor = label.GetSVisor();
    TLumoPrinter& printer = label.GetPrinter();

    // Whether the driver's flag bits say the picture is flipped, whether the
    // printer prints landscape now, and whether the two disagree on a driver
    // that keeps its own 180-degree rotation.
    const uint16_t flags = svisor.GetFlagsWord();
    const bool flip = ((flags & 4) != 0) != ((flags & 8) != 0);
    const bool landscape = printer.GetDevMode().dmOrientation == DMORIENT_LANDSCAPE;
    const bool mismatch = svisor.HasSetting291() && landscape != flip;

    // Detach the anchors: the objects move freely while they turn.
    const std::vector<TObject*> objects = label.GetObjects();
    for (TObject* object : objects) {
        if (!object->Anchor.IsAnchored())
            continue;
        object->SavedAnchor = std::make_unique<TObjectAnchor>(&label, object);
        object->SavedAnchor->Assign(object->Anchor);
        object->Anchor.Clear();
    }

    const int turns = (svisor.HasSetting291() || !landscape) ? 3 : 1;

    // The printer's device mode takes the other orientation.
    TDevModeBuffer devMode = printer.CopyDevMode();
    short orientation = landscape ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    if (DEVMODE* dm = devMode.Get()) {
        dm->dmOrientation = orientation;
        printer.SetDevMode(devMode);
    }
    orientation = printer.GetDevMode().dmOrientation;

    // The driver's 180-degree rotation makes up for the disagreement.
    if (mismatch) {
        const int rotate = svisor.GetRotate180();
        if (rotate == 0)
            svisor.SetParameter304(1);
        else if (rotate == 1)
            svisor.SetParameter304(0);
    }

    // Width and height of every size pair change places.
    label.Settings.SwapAxes();
    label.Settings.SetupUnits(label);
    label.Orientation = orientation;

    const int32_t width = label.Settings.LabelSize.X;
    const int32_t height = label.Settings.LabelSize.Y;
    const RECT squareW{0, 0, width, width};
    const RECT squareH{0, 0, height, height};
    const auto turn = [&](TObject& object) {
        if (turns == 3) {
            object.TurningMark = 1;
            object.Rotate90(squareH);
            object.Rotate90(squareW);
            object.Rotate90(squareH);
            object.TurningMark = 0;
        } else {
            object.Rotate90(squareH);
        }
    };

    // Turn the objects, after recording them for undo.
    if (!objects.empty()) {
        const std::vector<TObject*>& all = objects;
        label.PushUndo(1);
        label.SaveUndo(UndoModify, all, UndoActionTurn);
        for (TObject* object : all)
            turn(*object);
        label.RefreshObjects();
    }
    // The background picture turns with them (once, also when it is one of
    // the objects).
    if (TObject* background = label.Background) {
        const bool listed = std::find(objects.begin(), objects.end(), background) != objects.end();
        if (!listed)
            turn(*background);
    }

    // Reattach the anchors, with their axes exchanged for the turn.
    for (TObject* object : objects) {
        object->TurningMark = 0;
        if (object->SavedAnchor) {
            object->Anchor.Assign(*object->SavedAnchor);
            object->SavedAnchor.reset();
        }
        if (object->Anchor.IsAnchored()) {
            object->Anchor.SwapAxes(turns);
            object->Anchor.UpdateOffsets();
        }
    }

    // The next view update fits the zoom again; the label binds to its
    // printer with the changed device mode.
    label.SetInitialZoomDone(false);
    TLabelPrinterBinder(label).ChangePrinter(nullptr);

    // The view's 180-degree rotation button shows the new setting.
    if (auto* client = dynamic_cast<TMDIClient*>(GetParentO())) {
        TExBarEnabler enabler(CM_ROTATE180, nullptr);
        client->RouteCommandEnable(view && view->IsWindow() ? view->GetHandle() : client->GetHandle(), enabler);
    }

    if (view && view->IsWindow())
        view->SetFocus();
}

void lumoChild::InvalidateRulers(int unit)
{
    for (TRuler* ruler : {HRuler, VRuler}) {
        if (!ruler)
            continue;
        ruler->SetUnit(unit);
        if (ruler->IsWindow())
            ruler->Invalidate();
    }
    // The position in the status bar is read against the rulers: it takes
    // their unit too.
    if (TFramedView* view = LabelViewOf(GetClientWindow()); view && view->GetUnit() != unit)
        view->SetUnit(unit);
}
