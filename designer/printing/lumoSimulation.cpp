// The simulation run of the print-job engine: a production driven page by
// page without a printout. The windowed run shows every page side in the
// view's production preview with the simulation window over it and lets the
// user step back and forth through the sides already simulated; the quiet
// run only puts the values into the label's objects and stops at the end of
// the job.
#include "designer/printing/lumoClient.h"

#include "designer/document/TLabel.h"
#include "designer/document/lumoDocument.h"
#include "designer/printing/TLumoPrinter.h"
#include "designer/printing/TProduction.h"
#include "designer/printing/TSimulateDialog.h"
#include "designer/shell/services/Messages.h"
#include "designer/shell/services/RunLog.h"
#include "designer/view/lumoView.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TPrinter.h"
#include "platform/framework/TXOwl.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The message is logged before it is shown, so the log has it even if showing fails. Standard
// exceptions are swallowed here, as one message must not abort a run that still has label settings
// to restore.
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
    // The two counters are copies taken when the step was first shown; stepping back writes them
    // into the run again.
    int32_t positionsFilled;
    int32_t totalPositions;
};

// Turns a framework exception into -2, so the caller has one rule: negative is a failure, 0
// changes nothing, and a positive number is the count of labels that ends the job.
int PrepareGuarded(TProduction& run, bool first)
{
    try {
        return run.PreparePage(first);
    } catch (const TXOwl&) {
        return -2;
    }
}

} // namespace

void lumoClient::RunSimulation(lumoView* view, TLabel* label, TProductionParams& params, int32_t type,
                               uint8_t window, uint8_t quiet)
{
    // A label is required, while view may be null; each use of view below is therefore guarded.
    if (!label)
        return;
    TLumoPrinter& printer = label->GetPrinter();
    TLabelSettings& s = label->Settings;
    const HWND owner = IsWindow() ? GetHandle() : nullptr;
    auto invalidate = [&](bool update) {
        if (!view || !view->IsWindow())
            return;
        view->Invalidate();
        if (update)
            view->UpdateWindow();
    };

    // The run is given the address of page, so page is declared first and outlives it.
    PrintoutPageRecord page;
    auto run = std::make_unique<TProduction>(view, &printer, label, type, &params, &page);
    const int32_t savedKind = s.CurrentSide;
    // The view holds a plain pointer to the run, so it must be set back to null before the run is
    // destroyed, on each way out.
    if (view)
        view->SetProduction(run.get());
    // The error is cleared first so that the test after Start sees only what Start reported.
    printer.SetError(0);
    run->Start();

    // 2. A start that failed: everything back, quietly.
    if (printer.GetError() < 0) {
        if (view)
            view->SetProduction(nullptr);
        printer.SetError(0);
        label->SetProduction(nullptr);
        label->DataMode = 0;
        label->ApplyVariableValues(nullptr, true, true);
        if (!quiet)
            invalidate(false);
        return;
    }

    bool stopped = false;
    int p = PrepareGuarded(*run, true);
    int lastPrepare = p;
    auto reportFailure = [&] {
        // The general error, not yet reported: the printer reports it and
        // keeps the reported value.
        TPrintout printout(label->Document ? label->Document->GetTitle() : "");
        printer.SetError(ProductionStartFailed | 0x4000);
        printer.ReportError(view, printout);
        printer.SetError(ProductionStartFailed);
        stopped = true;
    };
    if (p < 0) {
        reportFailure();
    } else if (p > 0) {
        // A positive answer fixes the end of the job: 12 turns the run into one of a set quantity
        // with 12 labels and 12 positions.
        params.ProdKind = 0;
        params.Quantity = p;
        run->TotalPositions = p;
    }

    // simulated counts label positions gone through, while dataCount counts only those holding
    // data.
    int32_t simulated = 0;
    int32_t dataCount = 0;
    std::vector<TSimulationStep> history;
    TSimulatePosition position;
    if (view && view->IsWindow()) {
        const RECT r = view->GetWindowRect();
        position.x = r.right;
        position.y = r.bottom;
    }
    uint8_t automatic = 0;
    // One simulation window for the whole run: made at the first step shown,
    // run again at every step, gone when the run ends.
    std::unique_ptr<TSimulateDialog> dialog;

    // Restoring first lets this be called again for the same page without mirroring offsets that
    // are already mirrored. They are saved before mirroring so that the next restore can undo it.
    auto applyMirroring = [&] {
        s.RestoreOffsets();
        if (s.IsColumnOrderReversed()) {
            s.SaveOffsets();
            s.MirrorHorizontalOffset();
        }
    };
    // Paint mode 3 is the signal to end the run. It is reset to 0 here, and the true answer tells
    // the calling loop to break off.
    auto checkPreviewStop = [&] {
        if (label->PaintMode != 3)
            return false;
        stopped = true;
        if (view)
            view->LeaveProductionPreview();
        label->PaintMode = 0;
        return true;
    };
    // The first label whose update gives a nonzero number has that number shown as a message, and
    // the rest of this pass is skipped. The run itself goes on.
    auto updateQuiet = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int r = run->UpdateObjects(i);
            if (r != 0) {
                ShowQuietMessage(owner, r);
                break;
            }
        }
    };

    // 5. The pages.
    while (!stopped && printer.GetError() >= 0) {
        int32_t n = run->GetPageSize();
        simulated += n - params.SkipLabels;
        // Cuts the last page to the labels still due. With quantity and total positions 10, a page
        // size of 4 and nothing skipped, the third page brings simulated to 12, so n becomes 2 and
        // simulated 10.
        if (params.ProdKind == 0 && params.Quantity < simulated && simulated > run->TotalPositions) {
            n -= simulated - run->TotalPositions;
            simulated = run->TotalPositions;
        }
        if (n < 0)
            n = 0;
        if (view) {
            view->SetProductionLabelCount(n);
            if (view->GetMode() != ViewModePreview)
                view->EnterProductionPreview();
        }

        const bool headerOrTrailer = s.LeadingSide || s.TrailingSide;
        const int32_t savedKindCount = s.SideCount;
        // With a leading or trailing side the loop below runs once per page; the real side count
        // is put back after it.
        if (headerOrTrailer)
            s.SideCount = 1;
        const int32_t savedFace = s.CurrentFace;
        if (s.IsColumnOrderReversed())
            s.RestoreOffsets();
        const int32_t kindCount = s.SideCount;
        int32_t countedKind1 = 0, runningKind1 = 0;
        for (int32_t kind = 1; kind <= kindCount && !stopped; ++kind) {
            s.CurrentSide = kind;
            s.CurrentFace = 0;
            applyMirroring();
            if (quiet)
                updateQuiet(n);
            else
                invalidate(true);
            if (checkPreviewStop())
                break;

            // Counting the data labels of the page.
            const int32_t countBefore = dataCount;
            int32_t counted = 0;
            // The second side carries the same labels as the first, so the first side's totals are
            // reused. If 4 data labels raised dataCount from 8 to 12, it stays 12 here and does
            // not become 16.
            if (kind == 2 && kindCount == 2 && !headerOrTrailer) {
                dataCount = runningKind1;
                counted = countedKind1;
            } else {
                for (int i = 0; i < n; ++i) {
                    int state = 0;
                    run->GetLabelState(i, state);
                    if (state == LabelStateData)
                        ++dataCount;
                }
                counted = dataCount;
                // A page of a single header label counts as one more in the figure shown, without
                // raising the running dataCount.
                if (n == 1) {
                    int state = 0;
                    run->GetLabelState(0, state);
                    if (state == LabelStateHeader)
                        ++counted;
                }
                runningKind1 = dataCount;
                countedKind1 = counted;
            }

            const int32_t sides = s.TwoFaceMode ? 2 : 1;
            for (int32_t side = 0; side < sides && !stopped; ++side) {
                s.CurrentFace = side;
                if (quiet) {
                    const bool lastKind = headerOrTrailer || kind == kindCount;
                    // A set quantity is tested only on the last face of the last side, so the
                    // earlier sides of the final page still get their values.
                    if (params.ProdKind == 0 && lastKind && (sides == 1 || side == 1)) {
                        if ((counted == params.Quantity && run->PositionsFilled >= run->TotalPositions) ||
                            run->PositionsFilled == run->TotalPositions)
                            stopped = true;
                    } else if (params.ProdKind == 2 && run->EndPending) {
                        stopped = true;
                    }
                    // A run whose data never end stops after a bound.
                    if (!stopped && params.ProdKind != 0 && simulated >= QuietSimulationLimit) {
                        ShowQuietMessage(owner, MessageSimulationLimit, std::to_string(simulated));
                        stopped = true;
                    }
                    // Leaving here skips the next PreparePage, so the objects keep the values of
                    // the last page.
                    if (stopped)
                        break;
                } else {
                    // One history entry, one page state and one value state are added together for
                    // each face shown. This keeps their indexes equal, which the restore calls
                    // below rely on.
                    history.push_back(TSimulationStep{counted, countBefore, kind, side, n, run->PositionsFilled,
                                                      run->TotalPositions});
                    run->PushPageStates();
                    run->PushValueStates();
                    // The cursor counts back from the newest step: with 5 entries, cursor 0 is
                    // index 4 and cursor 2 is index 2.
                    size_t cursor = 0;
                    for (;;) {
                        const TSimulationStep& step = history[history.size() - 1 - cursor];
                        if (!dialog)
                            dialog = std::make_unique<TSimulateDialog>(view, label, window, step.counted,
                                                                       step.countBefore, step.labelsOnPage, &params,
                                                                       run.get(), &automatic, &position, type);
                        const int result = dialog->ShowStep(step.counted, step.countBefore, step.labelsOnPage);
                        // At the oldest step "previous" moves nothing and the same step is shown
                        // again. "Next" at the newest step leaves the loop to simulate further,
                        // and an answer that is neither stops the run.
                        if (result == TSimulateDialog::IdPrevious && cursor + 1 < history.size()) {
                            ++cursor;
                        } else if (result == TSimulateDialog::IdNext) {
                            if (cursor == 0)
                                break;
                            --cursor;
                        } else if (result != TSimulateDialog::IdPrevious) {
                            stopped = true;
                            break;
                        }
                        // Back to the step at the cursor.
                        const size_t index = history.size() - 1 - cursor;
                        const TSimulationStep& shown = history[index];
                        // Side, face, counters and saved states all go back before the repaint,
                        // which would otherwise mix two steps. Returning to cursor 0 restores the
                        // newest state this way, so the run can continue from it.
                        s.CurrentSide = shown.kind;
                        s.CurrentFace = shown.side;
                        run->PositionsFilled = shown.positionsFilled;
                        run->TotalPositions = shown.totalPositions;
                        if (view)
                            view->SetProductionLabelCount(shown.labelsOnPage);
                        run->RestorePageStates(int(index));
                        run->RestoreValueStates(int(index));
                        applyMirroring();
                        invalidate(true);
                        if (checkPreviewStop())
                            break;
                    }
                    if (stopped)
                        break;
                }
                if (s.IsColumnOrderReversed() && s.TwoFaceMode) {
                    s.SaveOffsets();
                    s.MirrorHorizontalOffset();
                }
                if (quiet)
                    updateQuiet(n);
                else
                    invalidate(true);
            }
            s.CurrentFace = savedFace;
        }
        s.CurrentFace = savedFace;
        if (s.IsColumnOrderReversed())
            s.RestoreOffsets();
        s.SideCount = savedKindCount;
        if (stopped)
            break;

        if (view && view->GetMode() == ViewModePreview)
            view->LeaveProductionPreview();
        // A set quantity ends the run only when the simulated positions and the produced labels
        // have both reached it.
        if (params.ProdKind == 0 && simulated >= params.Quantity && simulated >= run->TotalPositions &&
            run->Produced >= params.Quantity)
            break;
        p = PrepareGuarded(*run, false);
            lastPrepare = p;
        // A later failure is not reported here; it only stops the run, and lastPrepare carries it
        // to the end.
        if (p < 0) {
            stopped = true;
        } else if (p > 0) {
            params.ProdKind = 0;
            // The answer counts labels still to come, so those already simulated are added: 20
            // done and an answer of 5 give 25.
            params.Quantity = simulated + p;
            run->TotalPositions = simulated + p;
        }
    }

    // 6. The end.
    dialog.reset();
    run->ClearPageHistory();
    run->ClearValueStacks();
    run->End();
    s.CurrentSide = savedKind;
    if (s.IsColumnOrderReversed())
        s.RestoreOffsets();
    // The quiet run skips the refresh, so the values it put into the objects are not replaced.
    if (!quiet)
        label->RefreshObjects();
    if (view) {
        // The view must let go of the run before the reset below destroys it.
        view->SetProduction(nullptr);
        if (view->GetMode() == ViewModePreview)
            view->LeaveProductionPreview();
    }
    printer.SetError(0);
    if (view)
        view->LeaveProductionRun();
    if (!quiet)
        invalidate(false);
    label->ShowSideStatus();
    run.reset();
    // Thrown last, when settings, view and run are already cleaned up. It also reports a stop by
    // the user; a quiet run or a last prepare result of -10 ends without it.
    if (!quiet && stopped && lastPrepare != -10)
        throw TXOwl(6515);
}
