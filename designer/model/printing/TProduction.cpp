/*
 * Carries the variables, functions and label positions of one label through a print, simulation or
 * export run. Start checks the label, saves what the run will change and sets the counters.
 * ResetVariables and ApplyQuantity then prepare values and lifetimes, StepRecord takes the values
 * of a record, ComputeFunctions derives the function outputs, and AdvanceLabels moves the counters
 * past the labels made. End gives back what Start saved, and does so for objects and lengths only
 * if Start got as far as setting Started. The label and the run's parameters are shared with the
 * caller and must outlive the object.
 */
#include "designer/model/printing/TProduction.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "designer/model/document/PrinterElementChecks.h"

#include <algorithm>
#include <new>

namespace {

// Variables whose values are supplied from outside the variable itself. ResetVariables and
// StepRecord pass over them, so they are neither reset nor aged there.
bool IsFunctionOutput(const TVar& var)
{
    return var.InputType == VarFunctionOutput || var.InputType == VarDatabase || var.InputType == VarRichText;
}

void Show(int id)
{
    ShowMessageById(nullptr, id);
}

// A label-state array of count + 1 entries; the out-of-memory exception of
// the framework when it cannot be made.
std::vector<int32_t> MakeStates(int count, int32_t fill)
{
    // A negative count is taken as 0, so the array has at least one entry and the callers may
    // write to its last one.
    if (count < 0)
        count = 0;
    try {
        return std::vector<int32_t>(size_t(count) + 1, fill);
    } catch (const std::bad_alloc&) {
        throw TXOutOfMemory();
    }
}

} // namespace

// ---------------------------------------------------------------- page history entries

TLabelStatusValue::TLabelStatusValue(int count) : Count(count < 0 ? 0 : count)
{
    // All positions start as 1 and the extra last entry is 0. With a count of 4 the states are 1,
    // 1, 1, 1, 0.
    States = MakeStates(Count, 1);
    States[size_t(Count)] = 0;
}

// ---------------------------------------------------------------- settings

// The label settings keep the header, trailer, batch and cut choices under
// the names of their stored fields: the leading side is the header label,
// the trailing side the trailer label, the main side's item the batch
// feature, and the production counter settings the batch.
TProductionSettings TProductionSettings::FromLabel(const TLabel& label)
{
    const TLabelSettings& s = label.Settings;
    TProductionSettings p;
    p.HeaderLabel = s.LeadingSide;
    p.HeaderFeatureId = s.LeadingSideItem;
    p.TrailerLabel = s.TrailingSide;
    p.TrailerFeatureId = s.TrailingSideItem;
    p.BatchMode = s.ProductionMode;
    p.BatchSize = s.ProductionCount;
    p.BatchVariable = s.Aux17Text;
    p.BatchConditionOn = s.ProductionVarOn != 0;
    p.BatchConditionVariable = s.ProductionVarName;
    p.BatchConditionValue = s.Aux17Contents.narrow();
    p.BatchFeatureId = s.MainSideItem;
    p.NewPageAfterBatch = s.Aux17Flag2 != 0;
    p.NewPageAfterHeader = s.Aux17Flag3 != 0;
    p.NewPageAfterTrailer = s.Aux17Flag4 != 0;
    p.NewPageAfterCut = s.CutterMultiLabel != 0;
    p.CutterOn = s.CutterOn != 0;
    p.CutMode = s.CutMode;
    p.CutEvery = s.CutInterval;
    p.CutVariable = s.Aux24Text;
    p.CutConditionOn = s.Aux24Flag != 0;
    p.CutConditionVariable = s.Aux24Text2;
    p.CutConditionValue = s.Aux24Contents.narrow();
    return p;
}

// ---------------------------------------------------------------- construction

TProduction::TProduction(HWND owner, TLumoPrinter* printer, TLabel* label, int32_t mode,
                         TProductionParams* params, PrintoutPageRecord* pageRecord)
    : Printer(printer), Owner(owner), Label(label), Mode(mode), Params(params), PageRecord(pageRecord)
{
    PageHistory.reserve(10);
    CutCounter = std::make_unique<TVar>(label);
    BatchCounter = std::make_unique<TVar>(label);
    if (label) {
        // The product is formed in 64 bits and then held between 1 and 1048576. A layout of 3 by 8
        // gives 24 labels, and one with 0 columns still gives 1, so a page is never without a
        // position.
        const int64_t lpp = int64_t(label->Settings.LabelCount.X) * label->Settings.LabelCount.Y;
        LabelsPerPage = int32_t(std::clamp<int64_t>(lpp, 1, 1 << 20));
        Settings = TProductionSettings::FromLabel(*label);
        // The label now points back at this production. OwnsLabelLink records that, so the
        // destructor takes back only a link this object made.
        label->SetProduction(this);
        OwnsLabelLink = true;
    }
}

// A production without printer, owner window or page record. It does not enter itself in the
// label, so a production already linked there stays in place.
TProduction::TProduction(TLabel* label, int32_t mode, TProductionParams* params)
    : Label(label), Mode(mode), Params(params)
{
    CutCounter = std::make_unique<TVar>(label);
    BatchCounter = std::make_unique<TVar>(label);
    if (label)
        Settings = TProductionSettings::FromLabel(*label);
}

TProduction::~TProduction()
{
    // Kept values that Start holds are released here too, for a run that is dropped before End.
    // Other jobs on the same state file would wait otherwise.
    if (Label)
        Label->File().ReleaseKeptState(this);
    // The link is cleared only while it still points here. If a later production has entered
    // itself in the label, its link must survive this destructor.
    if (OwnsLabelLink && Label && Label->GetProduction() == this)
        Label->SetProduction(nullptr);
}

// A prompted variable that is fed from data for the moment still counts as prompted, which its
// saved input type tells.
bool TProduction::IsPromptedLike(const TVar& var) const
{
    return var.InputType == VarPrompted || (var.InputType == VarFromData && var.SavedInputType == VarPrompted);
}

bool TProduction::Live() const
{
    return Mode == 2 || Mode == 3 || (Printer && Printer->IsPrinting());
}

// The copies live in the page record. Without one the answer is 1, and SetCopies has no effect.
int32_t TProduction::Copies() const
{
    return PageRecord ? PageRecord->Copies : 1;
}

void TProduction::SetCopies(int32_t copies)
{
    if (PageRecord)
        PageRecord->Copies = copies;
}

// ---------------------------------------------------------------- label states

void TProduction::AllocLabelStates(int count)
{
    LabelStates = MakeStates(count, 1);
    LabelStates.back() = 0;
}

// A position outside the array reads as 0, the same as the closing entry, so a caller walking past
// the last label sees the end there too. SetLabelState ignores such positions.
void TProduction::GetLabelState(int position, int& state) const
{
    state = position >= 0 && size_t(position) < LabelStates.size() ? LabelStates[size_t(position)] : 0;
}

void TProduction::SetLabelState(int position, int state)
{
    if (position >= 0 && size_t(position) < LabelStates.size())
        LabelStates[size_t(position)] = state;
}

// Only entries present in both arrays are copied. If LabelStates is shorter than a page, the
// remaining positions keep the constructor's values: 1, and 0 for the last.
void TProduction::PushPageStates()
{
    auto entry = std::make_unique<TLabelStatusValue>(LabelsPerPage);
    for (size_t i = 0; i < entry->States.size() && i < LabelStates.size(); ++i)
        entry->States[i] = LabelStates[i];
    PageHistory.push_back(std::move(entry));
}

// Here n counts from the oldest pushed page, starting at 0. An n outside the history leaves the
// current states as they are, and a restored page stays in the history.
void TProduction::RestorePageStates(int n)
{
    if (n < 0 || size_t(n) >= PageHistory.size())
        return;
    AllocLabelStates(LabelsPerPage);
    const TLabelStatusValue& entry = *PageHistory[size_t(n)];
    for (size_t i = 0; i < entry.States.size() && i < LabelStates.size(); ++i)
        LabelStates[i] = entry.States[i];
}

void TProduction::ClearPageHistory()
{
    PageHistory.clear();
}

// No variable is left out, used or not, so that one index in RestoreValueStates means the same
// push for all of them.
void TProduction::PushValueStates()
{
    for (TVar* var : Label->GetVariables())
        var->PushValueState();
}

void TProduction::RestoreValueStates(int n)
{
    for (TVar* var : Label->GetVariables())
        var->RestoreValueState(n);
}

void TProduction::ClearValueStacks()
{
    for (TVar* var : Label->GetVariables())
        var->ClearValueStack();
}

// ---------------------------------------------------------------- start

void TProduction::Start()
{
    // Start returns nothing, so a failure reaches the caller through the printer: its error is set
    // and the job aborted. Without a printer only the message is shown.
    auto fail = [this](int id) {
        Show(id);
        if (Printer) {
            Printer->SetError(ProductionStartFailed);
            Printer->SetAbort();
        }
    };

    // A run that prints takes the kept values in and writes them back at its
    // end: another job on the same state file waits meanwhile, and this one
    // goes on from what the last one kept.
    if (Label && Mode != 2 && Mode != 3 && Label->GetRunStoreState() != 1) {
        std::string why;
        if (!Label->File().HoldKeptState(this, &why)) {
            // Unlocked, another job would print the same values: nothing
            // is printed, and the lock file and the reason are named.
            ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(why)), TLumoContents(""));
            fail(ProductionCounterLockFailed);
            return;
        }
    }

    // A request for no copies or a negative number of them prints each
    // label once.
    if (Params->nCopies < 1)
        Params->nCopies = 1;

    // The "Print invalid elements" option is read again for the run.
    if (DeskTop.ReloadPrintInvalidElementsOption) {
        // End puts the option back under the same condition, so ReloadPrintInvalidElementsOption
        // must keep its value for the whole run.
        SavedPrintInvalid = DeskTop.PrintInvalidElements;
        TRegProfile production("Production", true, true);
        DeskTop.PrintInvalidElements = production.GetInt("Print invalid elements", 1) != 0;
    }

    // Date inputs of concatenations take the computer's clock while the
    // printer can receive variables.
    if (!DeskTop.VariableExportMode && Label->GetSVisor().CanExportVariables()) {
        for (TVar* var : Label->GetVariables())
            if (var->IsDateInConcat()) {
                // As clock variables they are served by RefreshClockVariables as well. The mark 3
                // is how End finds them again to turn them into printer clocks.
                var->InputType = VarClock;
                var->ProductionMark = 3;
            }
    }

    // Every bound object must accept its variable.
    Started = false;
    // Started stays false until the states are saved, so a refusal here leaves End nothing to
    // restore. Mode 4 binds nothing; StepRecord and AdvanceLabels do nothing in that mode either.
    if (Mode != 4) {
        for (TObject* object : Label->GetObjects())
            if (object->Var && !object->BindVariable(object->Var, false)) {
                fail(ProductionBindingRefused);
                return;
            }
    }

    // How many objects and functions use each variable.
    const bool productionFlag = !DeskTop.VariableExportMode && Mode != 2 && Mode != 3;
    // The check switches off what the printer cannot keep (the run then
    // counts those variables itself); only an element that must not print
    // without its printer-kept variable in a production (1531) stops the run.
    ExtLumoError().Clear();
    const bool elementsKept = CheckPrinterElements(Label->GetSVisor(), 0, productionFlag ? 1 : 0);
    // The code stays -1 when the check left no entry, so it cannot match the one that stops the
    // run. Only the first entry counts, and the list is emptied before and after so that it holds
    // no messages of other work.
    int32_t elementCode = -1;
    if (ExtLumoError().GetCodeCount() > 0) {
        TLumoContents text;
        ExtLumoError().GetEntry(elementCode, text, 0);
    }
    ExtLumoError().Clear();
    if (!elementsKept && elementCode == ProductionElementNeedsPrinter) {
        fail(elementCode);
        return;
    }

    // States the run changes and gives back at its end.
    SavedObjects.clear();
    // Each object becomes idle for the run and its edit state is kept beside it. Only objects with
    // a variable save their own state; StateSaved tells End which ones to restore.
    for (TObject* object : Label->GetObjects()) {
        SavedObjects.emplace_back(object, object->EditState);
        object->EditState = EditIdle;
        if (object->Var) {
            object->SaveState();
            object->StateSaved = 1;
        }
    }
    // Lengths are kept by position, not by variable. End assigns them in the same order, so the
    // variable list must not be reordered during the run.
    SavedLengths.clear();
    for (TVar* var : Label->GetVariables())
        SavedLengths.push_back(var->Length);
    // From here on End has states to give back, even if a function below refuses to start.
    Started = true;

    // The functions start their run.
    const bool moreSets = Params->CurrentLabelSet < Params->NumberOfLabelSets;
    // Functions are told whether another label set follows. With 3 sets they get 1 while
    // CurrentLabelSet is below 3, and 0 once it is 3.
    for (TOperator* op : Label->GetOperators())
        if (op->IsOutputUsed(false)) {
            const int r = op->ResetCounter(0, moreSets ? 1 : 0);
            if (r != 0) {
                fail(r);
                return;
            }
        }

    FunctionLevels = ComputeOperatorLevels(Label->GetSVisor());

    // The counters of cuts and batch features.
    if (HasOptions() && Settings.CutterOn) {
        // Only mode 1 has a fixed interval; other modes get 9999 as a stand-by interval. A
        // CutEvery of 5 makes the counter wrap after every 5 labels.
        CutCounter->Count = Settings.CutMode == 1 ? Settings.CutEvery : 9999;
        CutCounter->LabelsSinceStep = 0;
    }
    if (HasOptions() && IsValidFeatureId(Settings.BatchFeatureId)) {
        BatchCounter->Count = Settings.BatchMode == 1 ? Settings.BatchSize : 9999;
        BatchCounter->LabelsSinceStep = 0;
    }
    // An interval of 0 or less is no interval at all.
    if (CutCounter->Count <= 0)
        CutCounter->Count = 9999;
    if (BatchCounter->Count <= 0)
        BatchCounter->Count = 9999;
    CounterInterval = 0;

    for (TVar* var : Label->GetVariables())
        var->Changed = false;

    Requested = Params->Quantity;
    FirstRefresh = true;
    // A run in mode 2 or 3 prints nothing, so the rollover dates and times it moves are noted here
    // and put back by End. A real print afterwards then finds them as they were.
    if (Mode == 2 || Mode == 3) {
        SavedRollovers.clear();
        for (TVar* var : Label->GetVariables())
            SavedRollovers.push_back({var, var->LastRolloverDate, var->LastRolloverTime, var->LastTimeRollover});
    }
}

// ---------------------------------------------------------------- end

void TProduction::End()
{
    if (DeskTop.ReloadPrintInvalidElementsOption)
        DeskTop.PrintInvalidElements = SavedPrintInvalid;

    if (Started) {
        // Simulated runs restore the prompted values as well, so trying out a label does not use
        // any of them up.
        GiveBackPromptedValues(Params->ClearValuesAfterPrint || Mode == 2 || Mode == 3);
        for (const auto& [object, editState] : SavedObjects) {
            object->EditState = editState;
            if (object->StateSaved) {
                object->RestoreState();
                object->StateSaved = 0;
            }
        }
        const TVars& vars = Label->GetVariables();
        for (size_t i = 0; i < vars.size() && i < SavedLengths.size(); ++i)
            vars[i]->Length = SavedLengths[i];
    }

    // The order matters: the prompted values have been given back or stepped above, the values to
    // keep are taken from that result, and only then may another job have the state file.
    KeepDynamicValues();
    Label->File().ReleaseKeptState(this);

    for (TVar* var : Label->GetVariables())
        if (var->ProductionMark == 3) {
            // The input type is turned back only if it is still a clock, so a type changed in the
            // meantime is left alone. The mark is cleared either way.
            if (var->InputType == VarClock)
                var->InputType = VarPrinterClock;
            var->ProductionMark = 0;
        }
    if (Mode == 2 || Mode == 3) {
        for (const TSavedRollover& saved : SavedRollovers) {
            saved.Var->LastRolloverDate = saved.Date;
            saved.Var->LastRolloverTime = saved.Time;
            saved.Var->LastTimeRollover = saved.TimeRollover;
        }
        SavedRollovers.clear();
    }
}

// ---------------------------------------------------------------- variable and function steps

int TProduction::ResetVariables()
{
    for (TVar* var : Label->GetVariables()) {
        if (IsFunctionOutput(*var) || !var->IsUsed(false))
            continue;
        // A positive code is shown, a negative one is passed on silently. Both end the reset at
        // this variable, leaving the later ones untouched.
        const int e = var->Reset(Mode);
        if (e > 0)
            Show(e);
        if (e != 0)
            return e;
        if (var->InputType != VarPrompted)
            continue;
        auto* prompt = dynamic_cast<TPromptVar*>(var);
        // In print state 3 a prompted variable without a settled value takes the one noted at the
        // last reset, and so passes the check below.
        if (Params->PrintState == 3 && !var->ValueSettled && prompt) {
            var->Value = prompt->LastValue;
            var->ValueSettled = true;
        }
        const bool fixed = prompt && prompt->DefaultType == DefaultFixed;
        // A value counts as missing only where one has to be known now. A fixed default, a
        // variable export and label set phase 2, which replays listed values in StepRecord, do
        // without; so does recall printing, unless the printer itself prints the variable.
        if (!fixed && !var->ValueSettled && !DeskTop.VariableExportMode && Params->LabelSetPhase != 2 &&
            (Label->GetRecallPrinting() != 1 || var->IsPrintedByPrinter(Label))) {
            Show(ProductionValueMissing);
            return ProductionValueMissing;
        }
    }
    // A single label is filled with sample values and LastValue is not touched, so these samples
    // are not noted as entered values.
    if (DeskTop.SingleLabelPrinting) {
        for (TVar* var : Label->GetVariables())
            if (var->InputType == VarPrompted && var->IsUsed(false)) {
                TLumoContents sample;
                var->GetSampleValue(sample, false);
                var->SetValue(sample);
            }
    } else {
        // The starting value is noted for GiveBackPromptedValues. If values are to be cleared
        // after the print, an empty one is noted instead, and giving it back at the end is what
        // clears the variable.
        for (TVar* var : Label->GetVariables())
            if (IsPromptedLike(*var))
                if (auto* prompt = dynamic_cast<TPromptVar*>(var))
                    prompt->LastValue = Params->ClearValuesAfterPrint ? TLumoContents() : var->Value;
    }
    return 0;
}

int TProduction::StepRecord(int labels)
{
    if (Mode == 4)
        return 0;
    // The marks of the last record are removed; ComputeFunctions sets them again for the functions
    // it computes for this one.
    for (TOperator* op : Label->GetOperators())
        if (op->IsOutputUsed(false))
            op->Evaluated = false;
    for (TVar* var : Label->GetVariables()) {
        if (IsFunctionOutput(*var) || !var->IsUsed(false))
            continue;
        const int r = var->StepLifetime(labels, 1);
        if (r != 0) {
            // Where the data decide the quantity, a value whose lifetime
            // ended is the end of the data, not an error. An unlimited job
            // that the printout capped at the printer's greatest batch stays
            // one whose data decide.
            const bool dataDecide = Params->ProdKind != 0 || Params->UnlimitedQuantity != 0;
            if (r > 0 && !(r == ProductionLifetimeEnded && dataDecide))
                Show(r);
            return r;
        }
    }
    auto listed = [](const TVar& v) {
        return !v.bDisabled && (v.InputType == VarPrompted || v.InputType == VarClock || v.InputType == VarFromData);
    };
    // Phase 1 lists the values of each record and phase 2 replays them by RecordIndex. If the
    // first pass listed 3 records, indexes 0 to 2 are replayed and index 3 finds no value, which
    // ends the data.
    if (Params->LabelSetPhase == 1) {
        for (TVar* var : Label->GetVariables())
            if (listed(*var))
                var->AddValueToList();
    } else if (Params->LabelSetPhase == 2) {
        bool missing = false;
        for (TVar* var : Label->GetVariables()) {
            if (!listed(*var))
                continue;
            if (RecordIndex < 0 || size_t(RecordIndex) >= var->ValueList.size())
                missing = true;
            else
                var->SelectListValue(RecordIndex);
        }
        if (missing)
            return ProductionDataEnded;
    }
    // The index moves on only after a record was taken in full, so a step that ended early leaves
    // it on the same record.
    ++RecordIndex;
    return 0;
}

// Reads a whole number from the printed text: leading spaces and a sign are accepted, and reading
// stops at the first other character. "12 pcs" gives 12, "-5" and "abc" give 0. The cap of
// 99999999 is applied after each digit, so a long number cannot overflow.
int TProduction::QuantityValue() const
{
    if (!QuantityVar)
        return 0;
    TLumoContents value;
    QuantityVar->GetPrintValue(value, nullptr);
    const std::string text = value.narrow();
    long long n = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<long long>(n * 10 + (text[i] - '0'), 99999999);
    if (negative)
        n = 0;
    return int(n);
}

void TProduction::ApplyQuantity(bool search)
{
    // The first variable marked as quantity variable wins. Without search the one found earlier
    // stays in use, so a changed variable list needs a call with search.
    if (search) {
        QuantityVar = nullptr;
        for (TVar* var : Label->GetVariables())
            if (var->VarQuantity) {
                QuantityVar = var;
                break;
            }
    }
    int q = 0;
    switch (Params->ProdKind) {
    case 0:
        q = Params->Quantity;
        if (QuantityVar)
            QuantityVar->SetLifetime(q);
        break;
    case 1:
        if (QuantityVar)
            QuantityVar->SetLifetime(-1);
        q = -1;
        break;
    default: {
        // The quantity comes from the variable's value, or is 0 when there is no such variable. A
        // prompted variable with a fixed default prints at least one label.
        q = QuantityValue();
        auto* prompt = dynamic_cast<TPromptVar*>(QuantityVar);
        if (prompt && prompt->InputType == VarPrompted && prompt->DefaultType == DefaultFixed)
            q = std::max(q, 1);
        if (!QuantityVar)
            break;
        // Start has made nCopies at least 1, so the product is negative just when the lifetime is,
        // for example -1 times 2 copies. Such an unlimited lifetime is replaced by the quantity
        // only if no prompted variable or function depends on the quantity; otherwise it stays.
        if (int64_t(QuantityVar->Lifetime) * Params->nCopies < 0) {
            bool quantityBound = false;
            for (TVar* var : Label->GetVariables()) {
                auto* p = dynamic_cast<TPromptVar*>(var);
                if (p && p->InputType == VarPrompted && p->LifetimeOnce && p->DefaultType != DefaultFixed)
                    quantityBound = true;
            }
            for (TOperator* op : Label->GetOperators())
                if (op->BasedOnQuantity)
                    quantityBound = true;
            if (!quantityBound) {
                QuantityVar->SetLifetime(q);
                if (prompt && prompt->InputType == VarPrompted && prompt->DefaultType == DefaultFixed &&
                    Label->UsedVariablesAllowBatch())
                    prompt->DefaultType = DefaultOffered;
            }
        } else {
            QuantityVar->SetLifetime(q);
        }
        break;
    }
    }
    // Variables and functions bound to the quantity follow it. In an unlimited run they get -1,
    // except functions of the reserved kind, which get 1.
    for (TVar* var : Label->GetVariables())
        if (var->LifetimeOnce && var->IsUsed(false))
            var->SetLifetime(Params->ProdKind == 1 ? -1 : q);
    for (TOperator* op : Label->GetOperators())
        if (op->BasedOnQuantity && op->IsOutputUsed(false))
            op->Quantity = Params->ProdKind == 1 ? (op->OperatorKind == OperatorReserved ? 1 : -1) : q;
}

// Levels are worked upwards, so a function comes after those that feed it. One whose inputs are
// all unchanged is skipped and keeps its outputs; one without inputs is therefore never computed
// here. Start must have set FunctionLevels first.
int TProduction::ComputeFunctions()
{
    TOperators& ops = Label->GetOperators();
    for (int level = 1; level <= FunctionLevels; ++level)
        for (TOperator* op : ops) {
            if (op->Level != level || !op->IsOutputUsed(false))
                continue;
            bool changed = false;
            for (const TVar* in : op->InVars)
                if (in && in->Changed) {
                    changed = true;
                    break;
                }
            if (!changed)
                continue;
            op->Evaluated = true;
            const int r = op->Compute();
            if (r != 0)
                return r;
        }
    return 0;
}

namespace {

// Computes the functions fed by var again, and those fed by their outputs;
// functions that write var and functions of the reserved kind are left
// alone. depth bounds a chain that leads in a circle.
int RecomputeFedBy(TLabel& label, TVar* var, int depth)
{
    // Reaching the bound is not an error: a circle simply stops being followed and 0 is returned.
    if (depth > 64)
        return 0;
    for (TOperator* op : label.GetOperators()) {
        if (op->OperatorKind == OperatorReserved || op->OutVars.Contains(var) || !op->InVars.Contains(var))
            continue;
        const int r = op->Compute();
        if (r != 0)
            return r;
        for (TVar* out : op->OutVars)
            if (out != var) {
                const int n = RecomputeFedBy(label, out, depth + 1);
                if (n != 0)
                    return n;
            }
    }
    return 0;
}

} // namespace

// Sets a counter back to its start when the variable it watches has a new value. A counter going
// up from 1 that stands at 7 returns to 1 when the watched value goes from "A" to "B". Functions
// fed by the counter are computed again at once.
int TProduction::ApplyVariableChangeResets()
{
    int result = 0;
    std::vector<std::pair<TVar*, TVar*>> watched;
    for (TVar* var : Label->GetVariables()) {
        if (!var->RollOver || !var->VariableChange)
            continue;
        // The whole name; an 8-bit one (an older file's) finds the variable
        // whose name it is alone.
        TVar* w = FindVarByWholeName(Label->GetVariables(), var->SelectedVarName);
        if (!w)
            continue;
        watched.emplace_back(var, w);
        // Despite its name, OldSelectedVarName holds the watched variable's last seen value, not a
        // variable name.
        if (w->Value == var->OldSelectedVarName)
            continue;
        TLumoContents start = var->IncrementType == IncrementUp ? var->MinValue : var->MaxValue;
        if (start.empty() && var->Format) {
            const char c = var->Format->GetStartChar(true, false);
            if (c)
                start = TLumoContents(std::string(1, c));
        }
        var->Value = start;
        var->Changed = true;
        // After the first error no more functions are computed, but the remaining counters are
        // still set back.
        if (result == 0)
            result = RecomputeFedBy(*Label, var, 0);
    }
    // The seen values are noted only after all resets. If a watched variable is itself a counter
    // set back later in the loop, its new value is noted here and does not cause a second reset at
    // the next call.
    for (const auto& [var, w] : watched)
        var->OldSelectedVarName = w->Value;
    return result;
}

// Only clocks that do not count up or down are set to the present time; a counting clock keeps its
// own value.
void TProduction::RefreshClockVariables()
{
    for (TVar* var : Label->GetVariables()) {
        if (var->InputType != VarClock || (var->IncrementType != IncrementNone && var->IncrementType != IncrementOffset))
            continue;
        if (!var->IsUsed(false))
            continue;
        if (auto* clock = dynamic_cast<TClockVar*>(var))
            clock->SetNow();
        if (var->IncrementType == IncrementOffset) {
            // Printed one step ahead of the clock: one step of one label.
            const int32_t count = var->Count;
            // Step is made to count up by one step for a single label, whatever the variable's own
            // Count is. Both fields are put back afterwards, since the offset kind and the count
            // must hold for the next refresh.
            var->IncrementType = IncrementUp;
            var->Count = 1;
            var->Step(1, 1);
            var->IncrementType = IncrementOffset;
            var->Count = count;
        }
    }
}

int TProduction::AdvanceLabels(int k)
{
    if (Mode == 4 || DeskTop.SingleLabelPrinting)
        return 0;
    // Keeps the labels since the last step within 0 to c - 1. With an interval of 5, 4 labels
    // already counted and k = 7, it adds 7 % 5 = 2 and stores 6 % 5 = 1.
    auto advance = [k](TVar& counter) {
        const int c = counter.Count;
        if (c <= 0)
            return;
        const int64_t s = int64_t(counter.LabelsSinceStep) + (k <= c ? k : k % c);
        counter.LabelsSinceStep = int32_t(s % c);
    };
    if (HasOptions() && Settings.CutterOn)
        advance(*CutCounter);
    if (HasOptions() && IsValidFeatureId(Settings.BatchFeatureId))
        advance(*BatchCounter);

    const int copies = Params->nCopies;
    for (TVar* var : Label->GetVariables()) {
        if (!var->IsUsed(false))
            continue;
        int r = 0;
        const int64_t portion = int64_t(var->Count) * copies;
        // A variable that the printer counts in all its objects is stepped in whole portions,
        // starting from a fresh one. With Count 2 and 3 copies a portion is 6 labels, so k = 14 is
        // stepped as 6, 6 and 2. Other variables take all k labels in one call.
        if (portion > 0 && portion < k && var->LabelsSinceStep == 0 && var->AllBoundObjectsUsePrinterVar(Label)) {
            int64_t left = k;
            while (r == 0 && left >= portion) {
                r = var->Step(int(portion), copies);
                left -= portion;
            }
            if (r == 0 && left > 0)
                r = var->Step(int(left), copies);
        } else {
            r = var->Step(k, copies);
        }
        // The first failing variable ends the advance, so those after it have not moved. Negative
        // codes are returned without a message.
        if (r != 0) {
            if (r > 0)
                Show(r);
            return r;
        }
    }
    return 0;
}

// With restore the prompted variables return to the value noted by ResetVariables. Otherwise
// counting ones take one more step, so the next print goes on from there. Either way the value
// counts as settled, and the next reset does not report it as missing.
void TProduction::GiveBackPromptedValues(bool restore)
{
    for (TVar* var : Label->GetVariables()) {
        if (!IsPromptedLike(*var))
            continue;
        if (restore) {
            if (auto* prompt = dynamic_cast<TPromptVar*>(var))
                var->Value = prompt->LastValue;
        } else if (var->IncrementType == IncrementUp || var->IncrementType == IncrementDown) {
            var->Step(1, 1);
        }
        var->ValueSettled = true;
    }
}
