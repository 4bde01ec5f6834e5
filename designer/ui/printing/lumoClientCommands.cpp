// The window commands of the MDI client: the print commands after a
// pending printer re-check, printer setup and driver properties of the
// active label, label setup and properties, the global view switches, the
// label view modes, label insertion, the tool-bar layout hook, the
// arrangements with their zoom to fit, and the client's own messages.
#include "designer/ui/printing/lumoClient.h"

#include "designer/model/document/PaperList.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/devices/TEpson.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/shell/MessageBox.h"

namespace {

// In context help a command shows its topic instead of acting.
bool HelpInstead(HWND owner, UINT context)
{
    if (!HelpPending)
        return false;
    HelpPending = false;
    ShowHelp(owner, HELP_CONTEXT, context);
    return true;
}

std::string Text(int id, const char* fallback)
{
    std::string text;
    return LoadStringById(nullptr, UINT(id), text) > 0 ? text : std::string(fallback);
}

// What the active child holds.
struct TActive {
    TMDIChild* child = nullptr;
    lumoView* view = nullptr;
    TStockView* stock = nullptr;
    TLabel* label = nullptr;
};

TActive Active(const lumoClient& client)
{
    TActive a;
    a.child = client.GetActiveMDIChild();
    TWindow* window = a.child ? a.child->GetClientWindow() : nullptr;
    a.view = dynamic_cast<lumoView*>(window);
    a.stock = dynamic_cast<TStockView*>(window);
    if (a.view)
        a.label = a.view->GetLabel();
    else if (a.stock)
        a.label = a.stock->GetLabel();
    return a;
}

// The printer's print data report an error.
bool PrinterInError(TLabel* label)
{
    return !label || label->GetPrinter().GetSetup().Error != 0;
}

// The view as it was before a printer change: zoom, scroll origin and
// label size; put back when the size stayed.
struct TViewPlace {
    int zoom;
    POINT origin;
    TSizePair size;
    explicit TViewPlace(const TLabel& label)
        : zoom(label.GetZoom()), origin(label.ScrollOrigin), size(label.Settings.LabelSize)
    {
    }
    void Restore(TLabel& label, lumoView& view) const
    {
        label.SetInitialZoomDone(false);
        view.ChangePrinterAndRedraw();
        if (label.Settings.LabelSize.X == size.X && label.Settings.LabelSize.Y == size.Y) {
            label.SetZoom(zoom);
            label.ScrollOrigin = origin;
        }
        if (view.IsWindow())
            view.Invalidate();
    }
};

// Paper id 256 (the user-defined size) or the program's Epson custom
// layout of the device.
bool IsCustomPaper(TLumoPrinter& printer, const DEVMODE& dm, const std::string& device)
{
    return dm.dmPaperSize == DMPAPER_USER ||
           printer.GetEpsonWrapper().IsCustomLayout(dm.dmPaperSize, device.c_str(), &dm);
}

// The label takes the orientation of its printer's new device mode; a turn
// of the paper makes the binding that follows fit the view anew.
void TakeOrientation(TLabel& label, int oldOrientation, int orientation)
{
    if (orientation != oldOrientation) {
        RunLog("...The printer's orientation changed\r\n");
        label.RefitPending = 1;
    }
    label.Orientation = orientation;
}

void SetCheck(TCommandEnabler& ce, bool on)
{
    ce.SetCheck(on ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}

} // namespace

// ---------------------------------------------------------------- window

void lumoClient::SetupWindow()
{
    TMDIClient::SetupWindow();
    DragAcceptFiles(true);
}

void lumoClient::EvSize(UINT sizeType, const SIZE& size)
{
    TMDIClient::EvSize(sizeType, size);
    Invalidate();
}

void lumoClient::EvSysColorChange()
{
    DefaultProcessing();
    SetBkgndColor(GetSysColor(COLOR_APPWORKSPACE));
    for (TWindow* window : GetViews())
        if (auto* view = dynamic_cast<lumoView*>(window))
            view->SetBkgndColor(DeskTop.BackgroundColor);
}

LRESULT lumoClient::EvDropFilesForward(WPARAM wParam, LPARAM lParam)
{
    // The frame opens the files.
    if (TWindow* parent = GetParentO())
        return parent->HandleMessage(WM_DROPFILES, wParam, lParam);
    return 0;
}

TWindow* lumoClient::ChildFromPoint(POINT screenPoint) const
{
    // The topmost child whose window holds the point.
    for (TMDIChild* child : GetChildrenInWindowOrder()) {
        if (!child || !child->IsWindow())
            continue;
        const RECT r = child->GetWindowRect();
        if (screenPoint.x >= r.left && screenPoint.x < r.right && screenPoint.y >= r.top && screenPoint.y < r.bottom)
            return child;
    }
    return nullptr;
}

void lumoClient::RepaintViews(bool update)
{
    for (TMDIChild* child : GetChildrenInWindowOrder()) {
        TWindow* window = child ? child->GetClientWindow() : nullptr;
        if (!window || !window->IsWindow())
            continue;
        if (auto* view = dynamic_cast<lumoView*>(window))
            view->InvalidateRulers();
        window->Invalidate();
        if (update)
            window->UpdateWindow();
    }
}

void lumoClient::CascadeChildren()
{
    TMDIClient::CascadeChildren();
    for (TWindow* window : GetViews()) {
        if (auto* view = dynamic_cast<lumoView*>(window))
            DeskTop.DefaultZoom == 1 ? view->CmZoomToLabel() : view->CmZoomToPaper();
        else if (auto* stock = dynamic_cast<TStockView*>(window))
            DeskTop.DefaultZoom == 1 ? stock->ZoomToLabel() : stock->ZoomToPaper();
    }
}

void lumoClient::TileChildren(int tile)
{
    TMDIClient::TileChildren(tile);
    for (TWindow* window : GetViews()) {
        if (auto* view = dynamic_cast<lumoView*>(window))
            DeskTop.DefaultZoom == 1 ? view->CmZoomToLabel() : view->CmZoomToPaper();
        else if (auto* stock = dynamic_cast<TStockView*>(window))
            DeskTop.DefaultZoom == 1 ? stock->ZoomToLabel() : stock->ZoomToPaper();
    }
}

// ---------------------------------------------------------------- print commands

void lumoClient::RecheckIfPending()
{
    if (PrinterChanged)
        EvTimer(PrinterRecheckTimer);
}

void lumoClient::CmFilePrint()
{
    if (HelpInstead(GetHandle(), CM_PRINTACTIVE))
        return;
    RecheckIfPending();
    CmPrintActive();
}

void lumoClient::CmFilePrintAlternate()
{
    if (HelpInstead(GetHandle(), CM_PRINTALTERNATE))
        return;
    RecheckIfPending();
    PrintActiveLabel(2);
}

void lumoClient::CmPrintOneLabel()
{
    if (HelpInstead(GetHandle(), CM_PRINTONELABEL))
        return;
    RecheckIfPending();
    CmSamplePrint();
}

// ---------------------------------------------------------------- printer setup and properties

void lumoClient::CmPrinterSetup()
{
    if (HelpInstead(GetHandle(), CM_PRINTERSETUP))
        return;
    RecheckIfPending();
    const TActive a = Active(*this);
    if (a.stock && a.label) {
        a.label->GetPrinter().ExecPrintSetupDialog(this);
        a.label->NoPrinter = false;
        a.label->SetInitialZoomDone(false);
        a.stock->ChangePrinterAndRedraw();
        if (a.stock->IsWindow())
            a.stock->Invalidate();
        return;
    }
    if (!a.view || !a.label)
        return;
    TLabel& label = *a.label;
    const TViewPlace place(label);
    if (label.Settings.UseDefaultPrinter)
        return;
    label.DeletePrnDC();
    TLumoPrinter& printer = label.GetPrinter();
    if (printer.GetSetup().DeviceName.empty())
        return;
    const TDevModeBuffer before = printer.CopyDevMode();
    const std::string driver = printer.GetSetup().DriverName, device = printer.GetSetup().DeviceName,
                      port = printer.GetSetup().OutputName;
    const std::string boundDevice = printer.DeviceName, boundDriver = printer.DriverName,
                      boundPort = printer.PortName;
    const int oldOrientation = before.Empty() ? 0 : before.Get()->dmOrientation;
    const bool customBefore = !before.Empty() && IsCustomPaper(printer, *before.Get(), device);

    bool accepted = false;
    for (;;) {
        SetupBusy = 1;
        const int r = printer.ExecPrintSetupDialog(this);
        SetupBusy = 0;
        if (r != IDOK)
            break;  // Cancel keeps the label's printer
        std::string found;
        if (FindInstalledPrinter(printer.GetSetup().DeviceName.c_str(), found)) {
            accepted = true;
            break;
        }
        // The dialog kept the label's own printer, which is not installed:
        // asking again would never end.
        if (printer.GetSetup().DeviceName == device)
            break;
        const std::string text = Text(StringPrinterNotInstalled, "The chosen printer is not installed.");
        const std::string caption = Text(StringPrinterSetupCaption, "Printer setup");
        ::MessageBox(GetHandle(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (!accepted) {
        // The printer the label had, with its settings.
        printer.GetSetup().DriverName = driver;
        printer.GetSetup().DeviceName = device;
        printer.GetSetup().OutputName = port;
        printer.DeviceName = boundDevice;
        printer.DriverName = boundDriver;
        printer.PortName = boundPort;
        printer.SetDevMode(before);
        return;
    }
    TDevModeBuffer now = printer.CopyDevMode();
    if (!now.Empty()) {
        DEVMODE* dm = now.Get();
        TakeOrientation(label, oldOrientation, dm->dmOrientation);
        // Leaving a custom paper: the binding takes the printing offset as
        // the label offset. Coming to one with sheets kept: the sheet label
        // moves onto the custom paper.
        const bool customNow = IsCustomPaper(printer, *dm, printer.GetSetup().DeviceName);
        if (customBefore && !customNow)
            label.PaperNotApplied = 1;
        if (label.Settings.Sheets && customNow && !customBefore)
            label.SheetPaper = 1;
        // A standard paper takes its size from the device's paper list.
        if (dm->dmPaperSize > 0 && dm->dmPaperSize < 256) {
            const TPaperList papers = ReadPaperList(printer, dm);
            for (size_t i = 0; i < papers.Ids.size() && i < papers.Sizes.size(); ++i)
                if (papers.Ids[i] == dm->dmPaperSize) {
                    dm->dmPaperWidth = short(papers.Sizes[i].x);
                    dm->dmPaperLength = short(papers.Sizes[i].y);
                    break;
                }
        }
        try {
            printer.ApplyPageSetup(dm, DeskTop.DevModeDriverVersionCompatibiltyMerge);
        } catch (const TXOwl& e) {
            // The driver gave nothing to merge with: the chosen settings stay.
            RunLog("...Page setup not applied: %u\r\n", e.GetErrorCode());
            printer.SetDevMode(now);
        }
        // The paper of the label's size, on another printer or just chosen,
        // is this label's size, not what the device mode held before.
        if (printer.GetSetup().DeviceName != device || !customBefore)
            TLabelPrinterBinder(label).GiveLabelSizePaper();
        label.ReadCutterSettings(printer);
    }
    place.Restore(label, *a.view);
}

void lumoClient::CmPrinterProperties()
{
    if (HelpInstead(GetHandle(), CM_PRINTERSETUP))
        return;
    RecheckIfPending();
    const TActive a = Active(*this);
    if (!a.view || !a.label)
        return;
    TLabel& label = *a.label;
    const TViewPlace place(label);
    label.DeletePrnDC();
    TLumoPrinter& printer = label.GetPrinter();
    if (printer.GetSetup().DeviceName.empty())
        return;
    TDevModeBuffer copy = printer.CopyDevMode();
    if (copy.Empty())
        return;
    const int oldOrientation = copy.Get()->dmOrientation;
    RunLog("...Printer properties of \"%s\"\r\n", printer.GetSetup().DeviceName.c_str());
    const std::string device = printer.GetSetup().DeviceName;
    if (ShowPrinterProperties(GetHandle(), copy.Get(), copy.Size(), device.c_str())) {
        // An Epson layout printer keeps the chosen paper as the program's
        // custom layout.
        TEpsonWrapper epson;
        epson.StoreCurrentLayout(device.c_str(), copy.Get());
        epson.SetCustomLayoutSize(device.c_str(), copy.Get()->dmPaperWidth, copy.Get()->dmPaperLength);
        epson.ApplyCustomLayoutToDevMode(device.c_str(), copy.Get());
        printer.SetDevMode(copy);
        TakeOrientation(label, oldOrientation, copy.Get()->dmOrientation);
        label.ReadCutterSettings(printer);
    }
    a.view->MarkModified();
    place.Restore(label, *a.view);
}

// ---------------------------------------------------------------- label setup and properties

void lumoClient::CmLabelSetup()
{
    if (HelpInstead(GetHandle(), CM_LABELSETUP))
        return;
    const TActive a = Active(*this);
    if (a.label)
        a.label->ShowLabelSetup();
}

void lumoClient::CmLabelProperties()
{
    if (HelpInstead(GetHandle(), CM_LABELPROPERTIES))
        return;
    const TActive a = Active(*this);
    if (!a.view || !a.label)
        return;
    PropertiesDialog dialog(this, a.label);
    if (DeskTop.DialogModes & DialogModeAdvancedPages)
        dialog.SetAdvancedMode(true);
    if (dialog.Execute() == IDOK) {
        a.view->MarkModified();
        if (a.view->IsWindow())
            a.view->Invalidate();
    }
}

// ---------------------------------------------------------------- switches

void lumoClient::CmSnapToGrid()
{
    if (HelpInstead(GetHandle(), CM_SNAPTOGRID))
        return;
    DeskTop.SnapToGrid = !DeskTop.SnapToGrid;
    DeskTop.SavePreferences(false);
}

void lumoClient::CmShowGrid()
{
    if (HelpInstead(GetHandle(), CM_SHOWGRID))
        return;
    DeskTop.GridVisible = !DeskTop.GridVisible;
    DeskTop.SavePreferences(false);
    RepaintViews(false);
}

void lumoClient::CmViewPrinterElements()
{
    if (HelpInstead(GetHandle(), CM_VIEWPRINTERELEMENTS))
        return;
    DeskTop.ViewPrinterElements = !DeskTop.ViewPrinterElements;
    DeskTop.SavePreferences(false);
    RepaintViews(false);
}

void lumoClient::CmViewPrinterCounters()
{
    if (HelpInstead(GetHandle(), CM_VIEWPRINTERCOUNTERS))
        return;
    DeskTop.ViewPrinterCounters = !DeskTop.ViewPrinterCounters;
    DeskTop.SavePreferences(false);
    RepaintViews(false);
}

namespace {

void SetVariableViewMode(lumoClient& client, int mode)
{
    DeskTop.VariableViewMode = mode;
    DeskTop.SavePreferences(false);
    for (TWindow* window : client.GetViews())
        if (auto* view = dynamic_cast<lumoView*>(window))
            if (TLabel* label = view->GetLabel())
                label->ApplyVariableValues(nullptr, true, true);
}

// Shows the label kind of a label view mode: 1 header, 2 trailer, 0 data.
void ShowLabelKind(lumoClient& client, int mode, int kind)
{
    const TActive a = Active(client);
    if (!a.view || !a.label)
        return;
    if (DeskTop.LabelViewMode == mode && (mode == 0 || a.label->Settings.CurrentSide == kind))
        return;
    a.label->DeselectAll();
    DeskTop.LabelViewMode = mode;
    a.label->Settings.CurrentSide = kind;
    client.Invalidate();
    a.label->ShowSideStatus();
    DeskTop.SavePreferences(false);
    client.RepaintViews(false);
}

} // namespace

void lumoClient::CmVariableViewMode0()
{
    if (HelpInstead(GetHandle(), CM_VARIABLEVIEWMODE0))
        return;
    SetVariableViewMode(*this, 0);
}

void lumoClient::CmVariableViewMode1()
{
    if (HelpInstead(GetHandle(), CM_VARIABLEVIEWMODE1))
        return;
    SetVariableViewMode(*this, 1);
}

void lumoClient::CmShowHeaderLabel()
{
    ShowLabelKind(*this, 1, 2);
}

void lumoClient::CmShowTrailerLabel()
{
    ShowLabelKind(*this, 2, 3);
}

void lumoClient::CmShowDataLabel()
{
    ShowLabelKind(*this, 0, 1);
}

void lumoClient::CmInsertLabel()
{
    const TActive a = Active(*this);
    if (a.view && a.label)
        a.label->InsertLabel(a.label->Settings.CurrentSide);
}

// ---------------------------------------------------------------- tool-bar layout

void lumoClient::UpdateToolBarLayout()
{
    if (AutomationMode)
        return;
    const TActive a = Active(*this);
    if (!a.view || !a.label || a.label->GetPrinter().CopyDevMode().Empty()) {
        LastLayoutOrientation = -999;
        LastLayoutRotation = -999;
        return;
    }
    TLabel& label = *a.label;
    const int orientation = label.GetPrinter().GetDevMode().dmOrientation;
    const int rotation = label.GetSVisor().HasSetting291() ? label.GetSVisor().GetRotate180() : -1;
    const int zoom = label.GetZoom();
    if (orientation != LastLayoutOrientation || rotation != LastLayoutRotation) {
        LastLayoutOrientation = orientation;
        LastLayoutRotation = rotation;
        BarsLibrary.UpdatePrintLayout(orientation, rotation);
    }
    if (zoom != LastLayoutZoom) {
        LastLayoutZoom = zoom;
        BarsLibrary.UpdateZoom(zoom);
    }
}

void lumoClient::CeUpdateToolBarLayout(TCommandEnabler&)
{
    UpdateToolBarLayout();
}

// ---------------------------------------------------------------- enablers

void lumoClient::CePrint(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    ce.Enable(a.child && RunningPrintJobs() == 0 && a.view && !PrinterInError(a.label) && !a.view->IsStockEditing());
}

void lumoClient::CePrinterSetup(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    bool enable = false;
    if (a.child && RunningPrintJobs() == 0) {
        if (a.view)
            enable = !PrinterInError(a.label) &&
                     (ce.GetId() != CM_PRINTERSETUP || !a.label->Settings.UseDefaultPrinter);
        else if (a.stock)
            enable = !PrinterInError(a.label);
    }
    ce.Enable(enable);
}

void lumoClient::CeLabelSetup(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    ce.Enable(a.view || a.stock);
}

void lumoClient::CePrintOneLabel(TCommandEnabler& ce)
{
    ce.Enable(Active(*this).view != nullptr);
}

void lumoClient::CeLabelProperties(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    ce.Enable(a.view && a.label);
}

void lumoClient::CeAdvancedExport(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    bool enable = a.child && RunningPrintJobs() == 0 && a.label;
    if (enable) {
        const TLimitsRecord limits = a.label->GetSVisor().GetLimits();
        enable = (limits.Bytes[TLimitsRecord::CapabilitiesOffset] & 1) != 0;
    }
    ce.Enable(enable);
}

void lumoClient::CeSnapToGrid(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.SnapToGrid);
}

void lumoClient::CeShowGrid(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.GridVisible);
}

void lumoClient::CeViewPrinterElements(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.ViewPrinterElements);
}

void lumoClient::CeViewPrinterCounters(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.ViewPrinterCounters);
}

void lumoClient::CeVariableViewMode0(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.VariableViewMode == 0);
}

void lumoClient::CeVariableViewMode1(TCommandEnabler& ce)
{
    ce.Enable(true);
    SetCheck(ce, DeskTop.VariableViewMode == 1);
}

void lumoClient::CeShowHeaderLabel(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    const bool has = a.label && a.label->Settings.LeadingSide;
    ce.Enable(has);
    SetCheck(ce, has && DeskTop.LabelViewMode == 1 && a.label->Settings.CurrentSide == 2);
}

void lumoClient::CeShowTrailerLabel(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    const bool has = a.label && a.label->Settings.TrailingSide;
    ce.Enable(has);
    SetCheck(ce, has && DeskTop.LabelViewMode == 2 && a.label->Settings.CurrentSide == 3);
}

void lumoClient::CeShowDataLabel(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    ce.Enable(a.label && (a.label->Settings.LeadingSide || a.label->Settings.TrailingSide));
    SetCheck(ce, DeskTop.LabelViewMode == 0);
}

void lumoClient::CeInsertLabel(TCommandEnabler& ce)
{
    const TActive a = Active(*this);
    ce.Enable(a.label && !a.label->Settings.Locked);
}

void lumoClient::Ce748(TCommandEnabler& ce)
{
    ce.Enable(Active(*this).label != nullptr);
}
