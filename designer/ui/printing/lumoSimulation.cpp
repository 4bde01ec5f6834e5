// The simulation run of the print-job engine: a production driven page by
// page without a printout. The windowed run shows every page side in the
// view's production preview with the simulation window over it and lets the
// user step back and forth through the sides already simulated; the quiet
// run only puts the values into the label's objects and stops at the end of
// the job.
#include "designer/ui/printing/lumoClient.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/printing/TProduction.h"
#include "designer/ui/printing/ClientIds.h"
#include "designer/ui/printing/TSimulateDialog.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/ui/view/lumoView.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TPrinter.h"
#include "platform/framework/TXOwl.h"

#include <memory>
#include <string>
#include <vector>

namespace {

void ShowQuietMessage(HWND owner, int id, const std::string& parameter = std::string())
{
    RunLog("....Simulation message %d %s\r\n", id, parameter.c_str());
    try {
        ShowMessageById(owner, id, nullptr, parameter.empty() ? nullptr : parameter.c_str());
    } catch (const std::exception& e) {
        RunLog("....Message %d not shown: %s\r\n", id, e.what());
    }
}

// One simulated page side as the window loop returns to it.
struct TSimulationStep {
    int32_t counted;       // data labels counted up to the end of the page
    int32_t countBefore;   // the running count before this kind of the page
    int32_t kind;
    int32_t side;
    int32_t labelsOnPage;
    int32_t positionsFilled;
    int32_t totalPositions;
};

int PrepareGuarded(TProduction& run, bool first)
{
    try {
        return run.PreparePage(first);
    } catch (const TXOwl&) {
        return -2;
    }
}

// The counts of label kind 1 of a page, which kind 2 of a two-kind page
// repeats.
struct TKindOneCount {
    int32_t counted = 0;
    int32_t running = 0;
};

// One simulation run of a label: the production stepped page by page, page
// side by page side, and (in the windowed run) the sides already shown that
// the user can step back to.
class TSimulationRun {
public:
    TSimulationRun(lumoView* view, TLabel& label, TProductionParams& params, int32_t type, uint8_t window,
                   uint8_t quiet, HWND owner);

    // Starts the production and prepares its first page. A start that
    // failed puts everything back, quietly, and answers false.
    bool Start();
    // The pages, until the job ends or is stopped.
    void RunPages();
    // Ends the production and puts the label and the view back. Answers
    // whether a windowed run was stopped before the end of its data.
    bool End();

private:
    void Invalidate(bool update);
    void ApplyMirroring();
    bool CheckPreviewStop();
    void UpdateQuiet(int n);
    void ReportFailure();
    // The labels of the next page (the quantity's end cut off); the view
    // shows the production preview.
    int32_t StartPage();
    // Every label kind and side of a page of n labels.
    void SimulatePage(int32_t n);
    int32_t CountDataLabels(int32_t kind, int32_t kindCount, bool headerOrTrailer, int32_t n,
                            TKindOneCount& kindOne);
    void SimulateSides(int32_t kind, int32_t kindCount, bool headerOrTrailer, int32_t n, int32_t counted,
                       int32_t countBefore);
    // The quiet run ends at this side (Stopped is set).
    bool QuietRunEnds(int32_t counted, bool lastSideOfPage);
    // The simulation window for the new side, stepping back and forth
    // through the sides shown until the user goes on or stops.
    void ShowSide(const TSimulationStep& step);
    void ReturnToStep(size_t index);
    // The next page is prepared; false when the job is complete.
    bool NextPage();

    lumoView* View;
    TLabel& Label;
    TProductionParams& Params;
    int32_t Type;
    uint8_t Window;
    uint8_t Quiet;
    HWND Owner;
    TLumoPrinter& Printer;
    TLabelSettings& S;
    PrintoutPageRecord Page;
    std::unique_ptr<TProduction> Run;
    int32_t SavedKind;
    bool Stopped = false;
    int LastPrepare = 0;
    int32_t Simulated = 0;
    int32_t DataCount = 0;
    std::vector<TSimulationStep> History;
    TSimulatePosition Position;
    uint8_t Automatic = 0;
    // One simulation window for the whole run: made at the first step
    // shown, run again at every step, gone when the run ends.
    std::unique_ptr<TSimulateDialog> Dialog;
};

TSimulationRun::TSimulationRun(lumoView* view, TLabel& label, TProductionParams& params, int32_t type,
                               uint8_t window, uint8_t quiet, HWND owner)
    : View(view), Label(label), Params(params), Type(type), Window(window), Quiet(quiet), Owner(owner),
      Printer(label.GetPrinter()), S(label.Settings),
      Run(std::make_unique<TProduction>(owner, &Printer, &label, type, &params, &Page)), SavedKind(S.CurrentSide)
{
}

void TSimulationRun::Invalidate(bool update)
{
    if (!View || !View->IsWindow())
        return;
    View->Invalidate();
    if (update)
        View->UpdateWindow();
}

void TSimulationRun::ApplyMirroring()
{
    S.RestoreOffsets();
    if (S.IsColumnOrderReversed()) {
        S.SaveOffsets();
        S.MirrorHorizontalOffset();
    }
}

bool TSimulationRun::CheckPreviewStop()
{
    if (Label.PaintMode != 3)
        return false;
    Stopped = true;
    if (View)
        View->LeaveProductionPreview();
    Label.PaintMode = 0;
    return true;
}

void TSimulationRun::UpdateQuiet(int n)
{
    for (int i = 0; i < n; ++i) {
        const int r = Run->UpdateObjects(i);
        if (r != 0) {
            ShowQuietMessage(Owner, r);
            break;
        }
    }
}

void TSimulationRun::ReportFailure()
{
    // The general error, not yet reported: the printer reports it and
    // keeps the reported value.
    TPrintout printout(Label.Document ? Label.Document->GetTitle() : "");
    Printer.SetError(ProductionStartFailed | 0x4000);
    Printer.ReportError(View, printout);
    Printer.SetError(ProductionStartFailed);
    Stopped = true;
}

bool TSimulationRun::Start()
{
    if (View)
        View->SetProduction(Run.get());
    Printer.SetError(0);
    Run->Start();

    // A start that failed: everything back, quietly.
    if (Printer.GetError() < 0) {
        if (View)
            View->SetProduction(nullptr);
        Printer.SetError(0);
        Label.SetProduction(nullptr);
        Label.DataMode = 0;
        Label.ApplyVariableValues(nullptr, true, true);
        if (!Quiet)
            Invalidate(false);
        return false;
    }

    const int p = PrepareGuarded(*Run, true);
    LastPrepare = p;
    if (p < 0) {
        ReportFailure();
    } else if (p > 0) {
        Params.ProdKind = 0;
        Params.Quantity = p;
        Run->TotalPositions = p;
    }
    if (View && View->IsWindow()) {
        const RECT r = View->GetWindowRect();
        Position.x = r.right;
        Position.y = r.bottom;
    }
    return true;
}

void TSimulationRun::RunPages()
{
    while (!Stopped && Printer.GetError() >= 0) {
        SimulatePage(StartPage());
        if (Stopped || !NextPage())
            break;
    }
}

int32_t TSimulationRun::StartPage()
{
    int32_t n = Run->GetPageSize();
    Simulated += n - Params.SkipLabels;
    if (Params.ProdKind == 0 && Params.Quantity < Simulated && Simulated > Run->TotalPositions) {
        n -= Simulated - Run->TotalPositions;
        Simulated = Run->TotalPositions;
    }
    if (n < 0)
        n = 0;
    if (View) {
        View->SetProductionLabelCount(n);
        if (View->GetMode() != ViewModePreview)
            View->EnterProductionPreview();
    }
    return n;
}

void TSimulationRun::SimulatePage(int32_t n)
{
    const bool headerOrTrailer = S.LeadingSide || S.TrailingSide;
    const int32_t savedKindCount = S.SideCount;
    if (headerOrTrailer)
        S.SideCount = 1;
    const int32_t savedFace = S.CurrentFace;
    if (S.IsColumnOrderReversed())
        S.RestoreOffsets();
    const int32_t kindCount = S.SideCount;
    TKindOneCount kindOne;
    for (int32_t kind = 1; kind <= kindCount && !Stopped; ++kind) {
        S.CurrentSide = kind;
        S.CurrentFace = 0;
        ApplyMirroring();
        if (Quiet)
            UpdateQuiet(n);
        else
            Invalidate(true);
        if (CheckPreviewStop())
            break;

        const int32_t countBefore = DataCount;
        const int32_t counted = CountDataLabels(kind, kindCount, headerOrTrailer, n, kindOne);
        SimulateSides(kind, kindCount, headerOrTrailer, n, counted, countBefore);
        S.CurrentFace = savedFace;
    }
    S.CurrentFace = savedFace;
    if (S.IsColumnOrderReversed())
        S.RestoreOffsets();
    S.SideCount = savedKindCount;
}

int32_t TSimulationRun::CountDataLabels(int32_t kind, int32_t kindCount, bool headerOrTrailer, int32_t n,
                                        TKindOneCount& kindOne)
{
    // Counting the data labels of the page.
    if (kind == 2 && kindCount == 2 && !headerOrTrailer) {
        DataCount = kindOne.running;
        return kindOne.counted;
    }
    for (int i = 0; i < n; ++i) {
        int state = 0;
        Run->GetLabelState(i, state);
        if (state == LabelStateData)
            ++DataCount;
    }
    int32_t counted = DataCount;
    if (n == 1) {
        int state = 0;
        Run->GetLabelState(0, state);
        if (state == LabelStateHeader)
            ++counted;
    }
    kindOne.running = DataCount;
    kindOne.counted = counted;
    return counted;
}

void TSimulationRun::SimulateSides(int32_t kind, int32_t kindCount, bool headerOrTrailer, int32_t n,
                                   int32_t counted, int32_t countBefore)
{
    const int32_t sides = S.TwoFaceMode ? 2 : 1;
    for (int32_t side = 0; side < sides && !Stopped; ++side) {
        S.CurrentFace = side;
        if (Quiet) {
            const bool lastKind = headerOrTrailer || kind == kindCount;
            if (QuietRunEnds(counted, lastKind && (sides == 1 || side == 1)))
                break;
        } else {
            ShowSide(TSimulationStep{counted, countBefore, kind, side, n, Run->PositionsFilled,
                                     Run->TotalPositions});
            if (Stopped)
                break;
        }
        if (S.IsColumnOrderReversed() && S.TwoFaceMode) {
            S.SaveOffsets();
            S.MirrorHorizontalOffset();
        }
        if (Quiet)
            UpdateQuiet(n);
        else
            Invalidate(true);
    }
}

bool TSimulationRun::QuietRunEnds(int32_t counted, bool lastSideOfPage)
{
    if (Params.ProdKind == 0 && lastSideOfPage) {
        if ((counted == Params.Quantity && Run->PositionsFilled >= Run->TotalPositions) ||
            Run->PositionsFilled == Run->TotalPositions)
            Stopped = true;
    } else if (Params.ProdKind == 2 && Run->EndPending) {
        Stopped = true;
    }
    // A run whose data never end stops after a bound.
    if (!Stopped && Params.ProdKind != 0 && Simulated >= lumoClient::QuietSimulationLimit) {
        ShowQuietMessage(Owner, MessageSimulationLimit, std::to_string(Simulated));
        Stopped = true;
    }
    return Stopped;
}

void TSimulationRun::ShowSide(const TSimulationStep& newStep)
{
    History.push_back(newStep);
    Run->PushPageStates();
    Run->PushValueStates();
    size_t cursor = 0;
    for (;;) {
        const TSimulationStep& step = History[History.size() - 1 - cursor];
        if (!Dialog)
            Dialog = std::make_unique<TSimulateDialog>(View, &Label.Settings, Window, step.counted, step.countBefore,
                                                       step.labelsOnPage, &Params, Run.get(), &Automatic,
                                                       &Position, Type);
        const int result = Dialog->ShowStep(step.counted, step.countBefore, step.labelsOnPage);
        if (result == TSimulateDialog::IdPrevious && cursor + 1 < History.size()) {
            ++cursor;
        } else if (result == TSimulateDialog::IdNext) {
            if (cursor == 0)
                break;
            --cursor;
        } else if (result != TSimulateDialog::IdPrevious) {
            Stopped = true;
            break;
        }
        ReturnToStep(History.size() - 1 - cursor);
        if (CheckPreviewStop())
            break;
    }
}

void TSimulationRun::ReturnToStep(size_t index)
{
    // Back to the step at the cursor.
    const TSimulationStep& shown = History[index];
    S.CurrentSide = shown.kind;
    S.CurrentFace = shown.side;
    Run->PositionsFilled = shown.positionsFilled;
    Run->TotalPositions = shown.totalPositions;
    if (View)
        View->SetProductionLabelCount(shown.labelsOnPage);
    Run->RestorePageStates(int(index));
    Run->RestoreValueStates(int(index));
    ApplyMirroring();
    Invalidate(true);
}

bool TSimulationRun::NextPage()
{
    if (View && View->GetMode() == ViewModePreview)
        View->LeaveProductionPreview();
    if (Params.ProdKind == 0 && Simulated >= Params.Quantity && Simulated >= Run->TotalPositions &&
        Run->Produced >= Params.Quantity)
        return false;
    const int p = PrepareGuarded(*Run, false);
    LastPrepare = p;
    if (p < 0) {
        Stopped = true;
    } else if (p > 0) {
        Params.ProdKind = 0;
        Params.Quantity = Simulated + p;
        Run->TotalPositions = Simulated + p;
    }
    return true;
}

bool TSimulationRun::End()
{
    Dialog.reset();
    Run->ClearPageHistory();
    Run->ClearValueStacks();
    Run->End();
    S.CurrentSide = SavedKind;
    if (S.IsColumnOrderReversed())
        S.RestoreOffsets();
    if (!Quiet)
        Label.RefreshObjects();
    if (View) {
        View->SetProduction(nullptr);
        if (View->GetMode() == ViewModePreview)
            View->LeaveProductionPreview();
    }
    Printer.SetError(0);
    if (View)
        View->LeaveProductionRun();
    if (!Quiet)
        Invalidate(false);
    Label.ShowSideStatus();
    Run.reset();
    return !Quiet && Stopped && LastPrepare != -10;
}

} // namespace

void lumoClient::RunSimulation(lumoView* view, TLabel* label, TProductionParams& params, int32_t type,
                               uint8_t window, uint8_t quiet)
{
    if (!label)
        return;
    TSimulationRun run(view, *label, params, type, window, quiet, IsWindow() ? GetHandle() : nullptr);
    if (!run.Start())
        return;
    run.RunPages();
    if (run.End())
        throw TXOwl(ErrorPrintStopped);
}
