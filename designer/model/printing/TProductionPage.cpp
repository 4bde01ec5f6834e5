// Pages of a production run: which position of a page gets which label,
// when the data is stepped, how many identical labels go to the printer as
// copies, where batches end and the cutter cuts, the words of the page
// record, and the values of one position put into the objects.
#include "designer/model/printing/TProduction.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/ObjectNotMade.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "drivers/DriverInterface.h"

#include <algorithm>
#include <climits>

namespace {

constexpr const char* TotalQuantityPrinted = "TotalQuantityPrinted";
constexpr const char* CurrentBatchQuantity = "CurrentBatchQuantity";

// Two step results mean that the data is over. Callers ask through this helper so that an
// exhausted record source and an ended lifetime take the same path.
bool DataEnded(int stepResult)
{
    return stepResult == ProductionDataEnded || stepResult == ProductionLifetimeEnded;
}

// Page record words are 16-bit, so a value out of range is held at the nearest limit instead of
// wrapping: 40000 becomes 32767, not a negative number.
int16_t Word(int value)
{
    return int16_t(std::clamp(value, int(INT16_MIN), int(INT16_MAX)));
}

// Reads the leading number of a text: spaces are skipped, one sign is taken, and reading stops at
// the first character that is no digit. "12 pcs" gives 12; empty text or plain words give 0.
long long NumberOf(const TLumoContents& value)
{
    const std::string text = value.narrow();
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long n = 0;
    // The value is held at INT_MAX after each digit, so a long row of digits cannot overflow the
    // 64-bit sum.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<long long>(n * 10 + (text[i] - '0'), INT_MAX);
    return negative ? -n : n;
}

// Edges count as inside, so an object that exactly touches the border of the label still passes
// the test in UpdateObjects.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

// ---------------------------------------------------------------- driver options

bool TProduction::HasOptions() const
{
    return Label->GetSVisor().GetOptionCount() > 0;
}

// Searches the driver's options in order, and the first one with this id wins. Both outputs are
// set to 0 when none matches, so CounterCopies can ignore the return value and use them directly.
bool TProduction::FindOption(int paramId, int& kind, int& value) const
{
    const TSVisor& visor = Label->GetSVisor();
    for (int i = 0; i < visor.GetOptionCount(); ++i) {
        const auto option = visor.GetOption(i);
        if (int16_t(ReadLE16(option.data() + DriverRec::OptionParamId)) != paramId)
            continue;
        kind = int16_t(ReadLE16(option.data() + DriverRec::OptionKind));
        value = int16_t(ReadLE16(option.data() + DriverRec::OptionValue2));
        return true;
    }
    kind = value = 0;
    return false;
}

// ---------------------------------------------------------------- run lengths

int TProduction::LabelsLeftOfShortestLifetime() const
{
    // The fewest labels that some used variable still has before its lifetime ends. A lifetime is
    // counted in label sets and so multiplied by the copies: lifetime 5 with 2 copies and 3 labels
    // already printed leaves 7. The answer stays -1 when no used variable has a lifetime, which
    // StartRun reads as no limit.
    int64_t best = -1;
    bool found = false;
    for (TVar* var : Label->GetVariables()) {
        if (!var->IsUsed(false))
            continue;
        // Negative lifetimes are marks, not amounts. Multiplying them by the copies would turn -1
        // into another number and the test below would miss it.
        const int64_t lifetime = var->Lifetime < 0 ? var->Lifetime : int64_t(var->Lifetime) * Params->nCopies;
        if (lifetime == -1)
            continue;
        const int64_t left = lifetime - var->LabelsInLifetime;
        if (!found || left < best)
            best = left;
        found = true;
    }
    return int(std::clamp<int64_t>(best, INT_MIN, INT_MAX));
}

// Keeps a run below what the driver accepts as copies of a page. With a limit of 9999 and 2 labels
// per page, a page run is 19998 labels; a request of 20000 is cut to 9998 pages, or 19996 labels.
// The result of a cut is a whole number of pages.
int TProduction::CapByGreatestCopies(int a) const
{
    int64_t m = int32_t(ReadLE32(Label->GetSVisor().GetLimits().Bytes + 2));
    if (m < 1)
        m = 9999; // a driver that names no limit
    const int64_t page = m * LabelsPerPage;
    const bool unlimited = Params->UnlimitedQuantity != 0;
    // A run of exactly the limit is shortened in a job of fixed quantity but allowed in an
    // unlimited one. With a limit of 1 there is no smaller page count to fall back to, so one page
    // is returned.
    if ((!unlimited && a >= page) || (unlimited && a > page))
        return int(std::min<int64_t>(m > 1 ? (m - 1) * LabelsPerPage : page, INT_MAX));
    return a;
}

// Shortens the run r so that it does not pass the next step of a cut or batch counter. Here a is
// the labels left in the run, and r is the limit found so far, or -1 for none. With a count of 10
// and 4 labels since the step, a longer run is cut to 6. CounterInterval is left for the caller as
// a side result, and some branches do not touch it.
int TProduction::CounterCopies(TVar& counter, int paramId, int a, int r)
{
    int kind = 0, value = 0;
    FindOption(paramId, kind, value);
    // A count below 1 is raised to 1, which also keeps the divisions below from dividing by zero.
    const int c = std::max(counter.Count, 1);
    const int s = counter.LabelsSinceStep;
    // A counter that steps once a page puts no limit on the run, so r goes back as it came, even
    // when it is still -1.
    if (c == LabelsPerPage) {
        CounterInterval = LabelsPerPage;
        return r;
    }
    if (r == -1) {
        if (value != 0) {
            if (a < c - s) {
                r = a;
            } else if (s == 0) {
                // A nonzero kind lets one run span several full intervals: 35 labels with a count
                // of 10 give 30. With kind 0 the run stops after the first interval, at 10.
                r = kind != 0 ? (a / c) * c : c;
                CounterInterval = c;
            } else {
                r = c - s;
                CounterInterval = r;
            }
        } else if (s == 0) {
            CounterInterval = c;
            r = a < c ? a : (kind != 0 ? (a / c) * c : c);
        } else {
            r = c - s;
            CounterInterval = r;
        }
    } else if (a < c - s || r < c - s) {
        if (value != 0) {
            if (c == s + 1) {
                r = 1;
                CounterInterval = 1;
            } else {
                r = std::min(c - s - 1, r);
            }
        } else if (s == 0) {
            CounterInterval = c;
            if (r >= c)
                r = kind != 0 ? (r / c) * c : c;
        } else {
            r = std::min(c - s, r);
            CounterInterval = r;
        }
    } else {
        // Both the run and its limit reach the counter's next step, so the run ends exactly there.
        r = c - s;
        CounterInterval = r;
    }
    return r;
}

int TProduction::CopiesInRun(int a)
{
    // A label that encodes tags prints one label at a time (each its own
    // tag); a label that merely holds an unused tag object prints runs.
    const TRFIDTag* tag = Label->GetRFIDTag();
    // These cases need each label sent on its own, so no run of identical copies is built,
    // whatever the variables would allow.
    if (Mode == 2 || Mode == 3 || Params->NumberOfLabelSets > 1 || (tag && tag->EncodesTagsInJob(Params->bUsesRFID)))
        return 1;
    // Stays -1 as long as nothing limits the run; RunCopies then takes all labels left in it.
    int r = -1;
    const int64_t copies = Params->nCopies;
    for (TVar* var : Label->GetVariables()) {
        if (var->IncrementType != IncrementUp && var->IncrementType != IncrementDown)
            continue;
        if (!var->IsUsed(false))
            continue;
        // A variable that the printer or driver counts itself does not end a run, but only if it
        // stands at the start of a step. In the middle of a step the host still has to finish the
        // count.
        if (var->LabelsSinceStep == 0 && (var->AllBoundObjectsUsePrinterVar(Label) || var->IsDriverSteppedOnly()))
            continue;
        // Labels until this variable next changes: a count of 3 with 2 copies and 4 labels since
        // the step leaves 2. At least 1 is kept so that the run always moves forward.
        const int64_t left = int64_t(var->Count) * copies - var->LabelsSinceStep;
        const int n = int(std::clamp<int64_t>(left, 1, INT_MAX));
        r = r < 0 ? n : std::min(r, n);
    }
    // The cut counter goes first and the batch counter then narrows its result, so the final run
    // respects both.
    if (HasOptions() && Settings.CutterOn)
        r = CounterCopies(*CutCounter, 306, a, r);
    if (HasOptions() && IsValidFeatureId(Settings.BatchFeatureId))
        r = CounterCopies(*BatchCounter, Settings.BatchFeatureId, a, r);
    return r;
}

// ---------------------------------------------------------------- batch and cut tests

bool TProduction::EndReached() const
{
    // The job is over when a fixed quantity is reached, when the run is used up and a function
    // reported the end, or when records set the quantity and stepping found no more. The last two
    // depend on the record after the run having been stepped already.
    return (Params->ProdKind == 0 && Produced >= Requested) ||
           (RunLeft == 0 && (LastFunctionResult == ProductionFunctionEnded || LastFunctionResult == ProductionDataEnded)) ||
           (Params->ProdKind == 2 && DataEnded(LastStepResult));
}

// Compares the variable's live value with the one stored for the label placed last. It therefore
// gives a useful answer only after the next record has been stepped. The end of the functions
// counts as a change, so the last group is closed too; a name that is not found never changes.
bool TProduction::VariableChanged(const std::string& name) const
{
    if (LastFunctionResult == ProductionFunctionEnded || LastFunctionResult == ProductionDataEnded)
        return true;
    const TVar* var = FindVarByWholeName(Label->GetVariables(), TLumoContents(name));
    if (!var)
        return false;
    TLumoContents shown;
    var->GetPageValue(CurrentPosition, shown);
    return !(var->Value == shown);
}

bool TProduction::ConditionHolds(const std::string& variable, const std::string& value) const
{
    // The label file's 8-bit name finds the variable whose name it is alone.
    const TVar* var = FindVarByWholeName(Label->GetVariables(), TLumoContents(variable));
    // A condition on a variable that does not exist counts as met, so the batch end or cut found
    // by the mode is kept.
    if (!var)
        return true;
    // The value is taken from the label placed last and not from the live variable, which may
    // already hold the next record.
    TLumoContents shown;
    var->GetPageValue(CurrentPosition, shown);
    return shown.narrow() == value;
}

// Decides whether a batch ends and, after a run, whether a cut is due. It also moves the quantity
// sums on, so it must be called once per run or record: a second call could take the same record
// into the sum twice.
TProduction::TestResult TProduction::TestBatchAndCut(bool afterRun)
{
    TestResult t;
    t.endReached = EndReached();
    // Mode 3 compares with the quantities of records, which exist only when the production kind is
    // 2. Elsewhere it falls back to mode 0, which waits for the end of the job.
    auto mode = [this](int m) { return m == 3 && Params->ProdKind != 2 ? 0 : m; };
    auto byQuantity = [this](int count) {
        return RunLeft == 0 && Params->ProdKind == 2 && RecordQuantity != 0 && RecordQuantity + EarlierRecords == count;
    };
    // A detected end first takes the record into the batch's sum; an end
    // that stands starts the sum again.
    auto records = [this](bool detected, bool stands) {
        // Example: a record of 3 labels is followed by one of 5. If the end is found at 3 but its
        // condition fails, the sum becomes 3 plus 5 and the next end is found at 8. If the
        // condition holds, the sum restarts and the next end is at 5.
        if (detected) {
            EarlierRecords += RecordQuantity;
            RecordQuantity = QuantityValue();
        }
        if (stands) {
            EarlierRecords = 0;
            RecordQuantity = QuantityValue();
        }
    };

    // One test of a batch end or a cut: the mode's own test, then its
    // condition; detected tells whether the test alone found it.
    auto test = [&](int m, int counted, int every, const std::string& variable, int sinceLast, bool conditionOn,
                    const std::string& conditionVariable, const std::string& conditionValue, bool& detected) {
        bool found = false;
        switch (mode(m)) {
        case 1:
            found = every > 0 && counted % every == 0; // no interval below 1
            break;
        case 2:
            found = VariableChanged(variable);
            break;
        case 3:
            found = byQuantity(sinceLast);
            break;
        default:
            found = t.endReached;
            break;
        }
        detected = found;
        return found && (!conditionOn || ConditionHolds(conditionVariable, conditionValue));
    };

    bool batchDetected = false;
    t.batchEnd = test(Settings.BatchMode, Produced, Settings.BatchSize, Settings.BatchVariable, BatchCount,
                      Settings.BatchConditionOn, Settings.BatchConditionVariable, Settings.BatchConditionValue,
                      batchDetected);
    records(batchDetected, t.batchEnd);
    if (!afterRun)
        return t;
    bool cutDetected = false;
    // With header or trailer labels the cut interval counts each label placed on the material.
    // Produced would miss the positions that PlaceRepeatedPosition adds.
    const int counted = Settings.HeaderLabel || Settings.TrailerLabel ? CutCount : Produced;
    t.cut = test(Settings.CutMode, counted, Settings.CutEvery, Settings.CutVariable, SinceCut, Settings.CutConditionOn,
                 Settings.CutConditionVariable, Settings.CutConditionValue, cutDetected);
    // When the batch test already took this record into the sum, the cut must not add it again.
    if (!batchDetected)
        records(cutDetected, t.cut);
    return t;
}

// The batch test for live jobs, where the next record is stepped only when its position comes up.
// The labels of the old record are already placed, so p is the first position after them. Cuts are
// not tested here.
void TProduction::TestBatchAtNewRecord(int p)
{
    const TestResult t = TestBatchAndCut(false);
    if (!t.batchEnd && !t.endReached)
        return;
    LastBatchSize = BatchCount;
    BatchCount = 0;
    // At position 0 the page is still untouched, and filling it would send out a whole empty page.
    if (LabelsPerPage > 1 && Settings.NewPageAfterBatch && p > 0 && p < LabelsPerPage)
        FillAfterBatchOrCut = true;
    // The trailer comes before the next header and still shows the old record, hence
    // UseCurrentData. SkipBatchTest keeps the following StepToNewRecord from testing the same
    // change again.
    if (Settings.TrailerLabel) {
        TrailerPending = UseCurrentData = SkipBatchTest = true;
        ++TotalPositions;
    } else if (Settings.HeaderLabel) {
        HeaderPending = true;
        ++TotalPositions;
    }
}

// Turns the results of the test after a run into flags that later positions and SetPageRecordWords
// act on. Here p is the position after the run, so p < lpp means that the page still has room.
// Nothing is placed here; only the counts and the pending flags change.
void TProduction::TestBatchAfterRun(int p, int kind)
{
    const TestResult t = TestBatchAndCut(true);
    const int lpp = LabelsPerPage;
    if (t.cut)
        SinceCut = 0;
    // The end of the job asks for a cut even if the cut's own test found none. The trailer branch
    // at the end of this method can take that request back.
    if (t.cut || t.endReached)
        CutNow = true;
    if (t.endReached)
        LastBatchSize = BatchCount;
    if (t.batchEnd) {
        LastBatchSize = BatchCount;
        BatchCount = 0;
    }
    if ((t.batchEnd || t.endReached) && lpp > 1 && Settings.NewPageAfterBatch && p < lpp && kind != 2) {
        FillAfterBatchOrCut = true;
        if (!Settings.TrailerLabel) {
            ++TotalPositions;
            if (t.endReached)
                EndPending = true;
        }
    }
    if (t.cut && lpp > 1 && Settings.NewPageAfterCut && p < lpp && kind != 2) {
        // This is an assignment, so for a mode 0 cut at the job's end with a trailer it also
        // clears a fill asked for by the batch above. The trailer can then follow the last label
        // on the same page.
        FillAfterBatchOrCut = !(Settings.CutMode == 0 && t.endReached && Settings.TrailerLabel);
        if (!Settings.TrailerLabel) {
            ++TotalPositions;
            if (t.endReached)
                EndPending = true;
        }
    }
    // With one label per page the cut would fall before labels that still belong to the job or
    // batch. It is remembered instead, and PlaceRepeatedPosition issues it once the trailer, or
    // the data label after the header, is placed.
    if (t.cut && lpp == 1) {
        if (Settings.CutMode == 0 && t.endReached && (Settings.TrailerLabel || Settings.HeaderLabel)) {
            DeferredEndCut = true;
            CutNow = false;
        }
        if (Settings.HeaderLabel && kind == LabelStateHeader && Settings.CutMode == 2) {
            DeferredHeaderCut = true;
            CutNow = false;
        }
    }
    if (t.batchEnd || t.endReached) {
        BatchFeaturePending = true;
        if (Settings.TrailerLabel) {
            TrailerPending = true;
            ++TotalPositions;
            if (t.endReached) {
                EndPending = true;
                // A cut asked for only because the job ended is dropped, since the trailer still
                // has to come out. A cut that was really found stays.
                if (!t.cut)
                    CutNow = false;
            }
        } else if (Settings.HeaderLabel && !t.endReached) {
            // Without a trailer the next batch opens with its header directly. At the end of the
            // job there is no next batch, so no header is asked for.
            HeaderPending = true;
            ++TotalPositions;
        }
    }
}

// ---------------------------------------------------------------- page record words

int TProduction::PageIntervalWord(TVar& counter, int size, bool pending, bool modeOne, bool newPage) const
{
    // An interval of 0 tells that the feature is named on the page but not triggered. Otherwise
    // the interval is at least 1.
    if (!pending)
        return 0;
    const int copies = Copies();
    if (modeOne && !newPage) {
        // In the middle of an interval the smaller of count and copies is used, so the interval
        // never exceeds what this page sends.
        if (counter.LabelsSinceStep != 0)
            return counter.Count < copies ? counter.Count : copies;
        int interval = size;
        if (counter.Count > copies)
            interval = copies / LabelsPerPage;
        return interval == 0 ? 1 : interval;
    }
    // The copies are converted from labels to pages: 12 copies at 4 labels per page give 3, and 2
    // copies give 0, which is raised to 1.
    const int interval = copies / LabelsPerPage;
    return interval == 0 ? 1 : interval;
}

// Chooses the one driver feature that this page carries, in the order header or trailer, batch,
// cutter. The pending flags are used up here, so the method must run once per page and after all
// positions are placed. A feature that loses to one of higher rank can stay pending for a later
// page.
void TProduction::SetPageRecordWords()
{
    int parameter = 0, interval = 0;
    bool decided = false;
    const bool options = HasOptions();
    const int lpp = LabelsPerPage;

    // A page with a header or trailer label carries its feature.
    int headerOrTrailer = 0;
    // The first header or trailer by position decides; a later one on the same page is not looked
    // at.
    for (int i = 0; i < lpp && size_t(i) < LabelStates.size(); ++i) {
        const int state = LabelStates[size_t(i)];
        if ((state == LabelStateHeader && IsValidFeatureId(Settings.HeaderFeatureId)) ||
            (state == LabelStateTrailer && IsValidFeatureId(Settings.TrailerFeatureId))) {
            headerOrTrailer = state;
            break;
        }
    }
    if (options && headerOrTrailer == LabelStateHeader) {
        parameter = Settings.HeaderFeatureId;
        interval = 1;
        decided = true;
    } else if (options && headerOrTrailer == LabelStateTrailer) {
        parameter = Settings.TrailerFeatureId;
        interval = 1;
        // A trailer's feature takes the place of the batch feature and the cut, so both requests
        // are dropped. A header leaves them standing.
        BatchFeaturePending = false;
        CutNow = false;
        decided = true;
    }

    // The batch feature.
    const int last = LabelStates.empty() ? 0 : LabelStates[size_t(std::max(0, lpp - 1))];
    // A page that ends in a header or trailer does not carry the batch feature. The flag is kept,
    // so a later page can still send it.
    if (!decided && BatchFeaturePending && options && IsValidFeatureId(Settings.BatchFeatureId) &&
        last != LabelStateHeader && last != LabelStateTrailer) {
        // If the condition fails, the feature is still named but its interval becomes 0. The page
        // then counts as decided and the cutter is not considered.
        if (Settings.BatchConditionOn &&
            !ConditionHolds(Settings.BatchConditionVariable, Settings.BatchConditionValue))
            BatchFeaturePending = false;
        parameter = Settings.BatchFeatureId;
        interval = PageIntervalWord(*BatchCounter, Settings.BatchSize, BatchFeaturePending, Settings.BatchMode == 1,
                                    Settings.NewPageAfterBatch);
        BatchFeaturePending = false;
        decided = true;
    }

    // The cutter; at the job's end a trailer with its own feature takes
    // the cut unless one was found.
    const bool cutAllowed = !(JobEnd && !CutNow && Settings.TrailerLabel && IsValidFeatureId(Settings.TrailerFeatureId));
    if (!decided && options && Settings.CutterOn && cutAllowed) {
        if (CutNow && Settings.CutConditionOn &&
            !ConditionHolds(Settings.CutConditionVariable, Settings.CutConditionValue))
            CutNow = false;
        // The end of the job cuts even when the condition above has just rejected the cut.
        if (JobEnd)
            CutNow = true;
        // The cutter parameter is written on each page that reaches this point. Without a pending
        // cut, its interval is 0.
        parameter = 306;
        interval = PageIntervalWord(*CutCounter, Settings.CutEvery, CutNow, Settings.CutMode == 1,
                                    Settings.NewPageAfterCut);
        CutNow = false;
        decided = true;
    }

    // A feature the driver does not list is not sent.
    int kind = 0, value = 0;
    if (!decided || !FindOption(parameter, kind, value))
        parameter = interval = 0;
    if (PageRecord) {
        PageRecord->CutterParameter = Word(parameter);
        PageRecord->CutInterval = Word(interval);
    }
}

// ---------------------------------------------------------------- pages

void TProduction::StoreStatusVariablesLessOne(int slot)
{
    // Lowers the live value itself, not just the stored one, before saving it to the slot.
    // PlaceRepeatedPosition, its caller, later reloads each variable from the slot at
    // LabelsPerPage, which holds the running values.
    for (const char* name : {TotalQuantityPrinted, CurrentBatchQuantity}) {
        TVar* var = FindVarByName(Label->GetVariables(), name, -1);
        if (!var)
            continue;
        var->Value = TLumoContents(std::to_string(NumberOf(var->Value) - 1));
        var->StorePageValue(slot);
    }
}

// Sets up the whole job before its first position: counts to zero, caches for each position,
// variables reset, functions computed once, quantity taken. The order matters, since the quantity
// is read only after the functions have run. Returns 0, or -1 for an error and -3 when the
// functions give no usable record.
int TProduction::FirstPage()
{
    const int lpp = LabelsPerPage;
    Produced = PositionsFilled = CutCount = BatchCount = LastBatchSize = SinceCut = 0;
    DeferredEndCut = DeferredHeaderCut = false;
    TotalPositions = Requested;

    // Status variables shown only on header and trailer labels.
    StatusVarsOnHeaderTrailerOnly = false;
    // The flag is true only if each object showing a status variable sits on a header or trailer
    // label. One such object elsewhere settles it as false and ends the search.
    for (TObject* object : Label->GetObjects()) {
        if (!object->Var)
            continue;
        const std::string& name = object->Var->LongName;
        if (name != TotalQuantityPrinted && name != CurrentBatchQuantity)
            continue;
        if (object->Side == LabelStateHeader || object->Side == LabelStateTrailer) {
            StatusVarsOnHeaderTrailerOnly = true;
        } else {
            StatusVarsOnHeaderTrailerOnly = false;
            break;
        }
    }

    // Besides the slots of the page, the slot numbered LabelsPerPage is used by the paging code
    // for the running values between positions and pages.
    for (TVar* var : Label->GetVariables())
        var->AllocPageCache(lpp);
    for (TObject* object : Label->GetObjects())
        object->AllocValueCache(lpp);
    AllocLabelStates(lpp);

    if (ResetVariables() != 0)
        return -1;

    RefreshClockVariables();
    if (Label->GetRecallPrinting() == 1 && Label->GetRunStoreState() == 2) {
        for (TVar* var : Label->GetVariables())
            if (var->InputType != VarClock && var->IncrementType == IncrementOffset && var->IsUsed(false)) {
                // An offset variable is stepped once as if it were an up counter with a count of
                // 1. Its real type and count are put back at once, so later steps see it
                // unchanged.
                const int32_t count = var->Count;
                var->IncrementType = IncrementUp;
                var->Count = 1;
                var->Step(1, 1);
                var->IncrementType = IncrementOffset;
                var->Count = count;
            }
    }

    ExtLumoError().Clear();
    const int r = ComputeFunctions();
    if (r == -1)
        return -1;
    if (r != 0) {
        // Running out of data is no error and shows no message. Modes 1 and 7 show other results
        // only when SilentMode is set.
        if (r != ProductionDataEnded &&
            (Mode == 0 || Mode == 2 || Mode == 3 || ((Mode == 1 || Mode == 7) && SilentMode)))
            ShowMessageById(nullptr, r);
        return -3;
    }

    for (TVar* var : Label->GetVariables()) {
        if (!var->RollOver || !var->VariableChange)
            continue;
        // Records the starting value of the watched variable, so that the first comparison has
        // something to compare with. Its default value is preferred when there is one.
        if (const TVar* w = FindVarByWholeName(Label->GetVariables(), var->SelectedVarName))
            var->OldSelectedVarName = w->DefaultValue.empty() ? w->Value : w->DefaultValue;
    }

    ApplyQuantity(true);
    RecordQuantity = QuantityValue();
    EarlierRecords = 0;
    RefreshClockVariables();
    ApplyVariableChangeResets();
    return 0;
}

// Fills one page and returns 0 when that worked. Any other answer comes unchanged from FirstPage
// or PreparePositions: an error, the end of the data, or the number of data positions on a page
// cut short. The first page starts after the skipped labels; with 4 labels per page and 2 skipped,
// the first position used is 2.
int TProduction::PreparePage(bool first)
{
    int p = 0;
    if (first) {
        const int r = FirstPage();
        if (r != 0)
            return r;
        p = std::clamp(Params->SkipLabels, 0, LabelsPerPage);
    } else {
        Params->FirstPageSkipLabels = Params->SkipLabels;
        // Skipped labels apply to the first page alone. Their number is kept in
        // FirstPageSkipLabels before it is cleared.
        Params->SkipLabels = 0;
        // UpdateObjects loads the variables with the values of single positions. This brings back
        // the running values that were saved when the last page was filled.
        for (TVar* var : Label->GetVariables())
            var->RestorePageValue(LabelsPerPage);
    }

    PlacedOnPage = 0;
    if (LabelStates.size() != size_t(LabelsPerPage) + 1)
        AllocLabelStates(LabelsPerPage);
    // The old states are kept because the first position of the page may depend on the last label
    // of the page before, and because LayoutChanged compares the two pages.
    std::vector<int32_t> previous = LabelStates;
    std::fill(LabelStates.begin(), LabelStates.begin() + LabelsPerPage, LabelStateEmpty);
    const int r = PreparePositions(first, p, previous);
    if (r != 0)
        return r;

    LayoutChanged = false;
    for (int i = 0; i < LabelsPerPage; ++i)
        if (previous[size_t(i)] != LabelStates[size_t(i)])
            LayoutChanged = true;
    SetPageRecordWords();
    return 0;
}

// Fills the page position by position. Each turn fetches a new record if the old one is used up,
// starts its run, and then does one of three things: repeats the current data, leaves the rest
// empty, or places a header or a run. Some steps only raise flags that the next turn acts on, so
// the order of the tests is part of the logic.
int TProduction::PreparePositions(bool first, int& p, std::vector<int32_t>& previous)
{
    const int lpp = LabelsPerPage;
    const bool live = Live();
    const int skip = std::clamp(Params->SkipLabels, 0, lpp);
    bool firstPosition = first;

    // After the requested quantity is reached the loop goes on as long as a trailer or a repeated
    // label is still owed.
    while (p < lpp && (Produced < Requested || Params->ProdKind != 0 || TrailerPending || UseCurrentData)) {
        int kind = LabelStateData;
        bool stepped = false;

        // New data when the current record is used up.
        if (firstPosition) {
            // FirstPage has already loaded the first record and computed its functions, so nothing
            // is stepped and nothing is computed again below.
            stepped = true;
        } else if (!KeepsCurrentData()) {
            int result = 0;
            if (StepToNewRecord(p, skip, live, result))
                return result;
            stepped = true;
        }
        firstPosition = false;

        // No run starts while the old data is to be repeated, because the repeated label takes
        // nothing from the new record's run.
        if (!UseCurrentData && RunLeft == 0 && (Produced < Requested || Params->ProdKind != 0))
            StartRun();

        if (UseCurrentData && !FillAfterHeaderOrTrailer && !FillAfterBatchOrCut) {
            PlaceRepeatedPosition(p, previous);
            continue;
        }
        // Filling goes before repeating. UseCurrentData stays set meanwhile, so the label still
        // owed appears after the empty positions.
        if (FillAfterHeaderOrTrailer || FillAfterBatchOrCut) {
            LeaveRestOfPageEmpty(p);
            continue;
        }

        // A header label.
        if (Settings.HeaderLabel &&
            (HeaderPending || (p == 0 && PositionsFilled == 0) || (p == skip && PositionsFilled == 0))) {
            // A pending header was added to TotalPositions when it was asked for. Only the header
            // at the start of the job has to be counted here.
            const bool atStart = !HeaderPending;
            kind = LabelStateHeader;
            HeaderPending = false;
            if (atStart)
                ++TotalPositions;
            if (lpp > 1 && Settings.NewPageAfterHeader && p + 1 < lpp)
                FillAfterHeaderOrTrailer = true;
            if (Settings.NewPageAfterBatch || Settings.NewPageAfterCut)
                BatchFeaturePending = false;
        }

        // The data path: a run of identical labels. A record that holds no
        // labels (a quantity of 0, or a function out of data) ends the data.
        if (kind == LabelStateData && RunLeft <= 0) {
            // Positions already placed are reported before the end of the data: with 2 skipped and
            // the data over at position 5, the answer is 3 if no header or trailer is among them.
            // With none placed it is ProductionNoData.
            const int n = DataPositions(p);
            return n == skip ? ProductionNoData : n - skip;
        }
        const int k = RunCopies(p, kind);
        SetCopies(k);

        // Later parts of the same run need their functions computed again. After a step this has
        // been done already, and a second pass is left out.
        if (!stepped) {
            const int r = ComputeFunctions();
            LastFunctionResult = r;
            if (r != 0) {
                if (r == -1)
                    return -1;
                if (r != ProductionDataEnded && (Mode == 0 || Mode == 2 || Mode == 3))
                    ShowMessageById(nullptr, r);
                return -3;
            }
        }
        PlaceRun(p, k, kind, live);
    }
    return 0;
}

// The data positions of the page so far (header and trailer labels not
// counted where they are printed).
int TProduction::DataPositions(int p) const
{
    // Example: a header followed by 3 data labels makes p 4 and the result 3. Modes 2 and 3 count
    // each position.
    const bool headerOrTrailer = Settings.HeaderLabel || Settings.TrailerLabel;
    int n = p;
    if (Mode != 2 && Mode != 3 && p > 1 && LabelsPerPage > 1 && headerOrTrailer)
        for (int i = 0; i < p; ++i)
            if (LabelStates[size_t(i)] == LabelStateHeader || LabelStates[size_t(i)] == LabelStateTrailer)
                --n;
    return n;
}

// The next position keeps the current record: it repeats it, its run goes
// on, or the run is over with no new record to come.
bool TProduction::KeepsCurrentData() const
{
    // The last two cases cover a finished quantity: with a fixed one no new record is wanted, and
    // otherwise the data must be over and a fill or trailer still be owed.
    const bool dataOver = DataEnded(LastStepResult) || LastFunctionResult == ProductionFunctionEnded;
    return UseCurrentData || (RunLeft > 0 && !EndPending) || (Produced >= Requested && Params->ProdKind == 0) ||
           (Produced >= Requested && Params->ProdKind != 0 && (FillAfterBatchOrCut || TrailerPending) && dataOver);
}

// Steps to the next record, runs its functions and tests the batch. True
// where the page ends there, with result the page's answer: the data
// positions placed, or the end of the data or an error.
bool TProduction::StepToNewRecord(int p, int skip, bool live, int& result)
{
    // Live jobs step here. In the others PlaceRun has already stepped ahead, so this method only
    // evaluates the results it left behind.
    const bool dataOver = DataEnded(LastStepResult) || LastFunctionResult == ProductionFunctionEnded;
    if (live) {
        // Data that is over is not stepped again. Nor is the record when a header follows a
        // trailer in kind 2, since it was already stepped before that trailer was placed.
        if (!dataOver && !(Params->ProdKind == 2 && HeaderPending && SkipBatchTest)) {
            LastStepResult = StepRecord(LabelsToNextChange);
            if (LastStepResult == 0)
                LastFunctionResult = ComputeFunctions();
        }
        const int reset = ApplyVariableChangeResets();
        // A result from the resets is kept only if the functions had none, so that an earlier
        // failure is not overwritten.
        if (reset != 0 && LastFunctionResult == 0)
            LastFunctionResult = reset;
        for (TVar* var : Label->GetVariables())
            var->StorePageValue(LabelsPerPage);
    }
    if (SkipBatchTest)
        SkipBatchTest = false;
    else if (live && !EndPending)
        TestBatchAtNewRecord(p);

    // While a trailer is owed, the end of the data or an error is held back. The trailer shows the
    // old record and can still be placed; the results are looked at again in a later turn.
    if (!TrailerPending) {
        const int n = DataPositions(p);
        if (DataEnded(LastStepResult)) {
            result = n == skip ? ProductionNoData : n - skip;
            return true;
        }
        if (LastStepResult != 0) {
            result = -2;
            return true;
        }
        const int f = LastFunctionResult;
        if (f != 0) {
            if (f == -1) {
                result = -1;
                return true;
            }
            if (f != ProductionDataEnded && (Mode == 0 || Mode == 2 || Mode == 3)) {
                if (f == ProductionFunctionEnded && Mode == 3) {
                    result = ProductionNoData;
                    return true;
                }
                if (f != ProductionFunctionEnded)
                    ShowMessageById(nullptr, f);
            }
            if (f != ProductionDataEnded && f != ProductionFunctionEnded && (Mode == 1 || Mode == 7) && SilentMode)
                ShowMessageById(nullptr, f);
            // A function that fails in the middle of a page reports the labels placed so far, so
            // they can still be used. Only a page without any gives -3.
            result = n == skip ? -3 : n - skip;
            return true;
        }
    }
    if (Params->ProdKind == 2)
        ApplyQuantity(false);
    return false;
}

// How long the new record lives: the labels of its run.
void TProduction::StartRun()
{
    // For a fixed quantity the run is the smaller of what is still to do and the shortest
    // lifetime: 100 requested, 40 produced and 25 left give 25. Without a lifetime the minimum is
    // negative, and the remaining 60 are taken.
    const int left = LabelsLeftOfShortestLifetime();
    int a = 0;
    switch (Params->ProdKind) {
    case 0:
        a = std::min(Requested - Produced, left);
        if (a < 0)
            a = Requested - Produced;
        break;
    case 1:
        // With neither a quantity nor a lifetime to end the run, 9999 serves as its length. A run
        // of 0 makes PreparePositions report the end of the data.
        a = LastFunctionResult == ProductionFunctionEnded ? 0 : (left < 0 ? 9999 : left);
        break;
    default: {
        bool anyUsed = false;
        for (TVar* var : Label->GetVariables())
            if (var->IsUsed(false)) {
                anyUsed = true;
                break;
            }
        // When no variable is in use, no lifetime can limit the record, so its quantity variable
        // sets the length of the run.
        if (DataEnded(LastStepResult) || LastFunctionResult == ProductionFunctionEnded)
            a = 0;
        else if (!anyUsed && QuantityVar)
            a = QuantityValue();
        else
            a = left < 0 ? 9999 : left;
        break;
    }
    }
    // LabelsToNextChange keeps the full length for the next StepRecord, while RunLeft is counted
    // down as the labels are placed.
    LabelsToNextChange = CapByGreatestCopies(a);
    RunLeft = LabelsToNextChange;
}

// A position that repeats the current data: after a header, or the trailer
// that is due. The position shows the values of the current position.
void TProduction::PlaceRepeatedPosition(int& p, const std::vector<int32_t>& previous)
{
    // Places one label without stepping anything: Produced and RunLeft stay as they are, because
    // the header or run before it has already accounted for the record. UseCurrentData is cleared
    // first and set again only if another repeated label must follow.
    const int lpp = LabelsPerPage;
    const bool headerOrTrailer = Settings.HeaderLabel || Settings.TrailerLabel;
    TVars& vars = Label->GetVariables();
    int kind = LabelStateData;
    UseCurrentData = false;
    int before = 0;
    if (lpp > 1) {
        if (p > 0) {
            before = LabelStates[size_t(p - 1)];
        } else if (Settings.NewPageAfterHeader) {
            // With a new page after the header, the previous page can end in empty positions. The
            // search goes back to the last label really placed, so that a header before the gap is
            // still recognised.
            for (int i = lpp - 1; i >= 0; --i)
                if (previous[size_t(i)] != LabelStateEmpty) {
                    before = previous[size_t(i)];
                    break;
                }
        } else {
            before = previous[size_t(lpp - 1)];
        }
    } else {
        before = previous[0];
    }
    const bool afterHeader = before == LabelStateHeader;
    if (!StatusVarsOnHeaderTrailerOnly && afterHeader)
        StoreStatusVariablesLessOne(CurrentPosition);
    // This is the label that a postponed cut was waiting for. An end cut is issued here only
    // without a trailer; otherwise it waits for the trailer itself.
    if (afterHeader && ((!Settings.TrailerLabel && DeferredEndCut) || DeferredHeaderCut)) {
        SinceCut = 0;
        CutNow = true;
    }
    if (Settings.TrailerLabel && TrailerPending) {
        if ((Produced >= Requested && Params->ProdKind == 0) || DataEnded(LastStepResult) ||
            LastFunctionResult == ProductionFunctionEnded || LastFunctionResult == ProductionDataEnded)
            EndPending = JobEnd = true;
        // The data label of the record comes first after a header. Setting UseCurrentData again
        // brings the trailer in the next turn.
        if (afterHeader) {
            UseCurrentData = true;
        } else {
            kind = LabelStateTrailer;
            TrailerPending = false;
            if (Settings.HeaderLabel) {
                HeaderPending = true;
                if (!JobEnd)
                    ++TotalPositions;
            }
            if (lpp > 1 && Settings.NewPageAfterTrailer && p + 1 < lpp) {
                FillAfterHeaderOrTrailer = true;
                // At the end of the job nothing else would keep the loop running. The flag gives
                // it one more turn, in which LeaveRestOfPageEmpty fills the page and clears it.
                if (JobEnd)
                    UseCurrentData = true;
            }
            if (DeferredEndCut) {
                SinceCut = 0;
                CutNow = true;
            }
        }
    }
    if (lpp > 1 && Settings.NewPageAfterBatch && p + 1 < lpp && BatchFeaturePending && kind != LabelStateTrailer)
        FillAfterBatchOrCut = true;
    ++CutCount;
    if (Settings.CutMode == 1 && headerOrTrailer && Settings.CutEvery > 0 && CutCount % Settings.CutEvery == 0 &&
        (!Settings.CutConditionOn || ConditionHolds(Settings.CutConditionVariable, Settings.CutConditionValue))) {
        SinceCut = 0;
        CutNow = true;
    }
    if (lpp > 1 && Settings.NewPageAfterCut && p + 1 < lpp && CutNow && kind != LabelStateTrailer)
        FillAfterBatchOrCut = true;

    const int c = CurrentPosition;
    // The status variables appear on headers and trailers alone here, so the trailer takes their
    // running values instead of those stored with the last label.
    if (kind == LabelStateTrailer && StatusVarsOnHeaderTrailerOnly)
        for (const char* name : {TotalQuantityPrinted, CurrentBatchQuantity})
            if (TVar* var = FindVarByName(vars, name, -1))
                var->StorePageValue(c);
    // Three steps in a fixed order: load the values of the last label, save them for this
    // position, then bring back the running values. Without the last step the next record would
    // continue from old data.
    for (TVar* var : vars) {
        var->RestorePageValue(c);
        var->StorePageValue(p);
        var->RestorePageValue(lpp);
    }
    LabelStates[size_t(p)] = kind;
    SetCopies(1);
    ++p;
    ++PositionsFilled;
    ++PlacedOnPage;
}

// The rest of the page stays empty.
void TProduction::LeaveRestOfPageEmpty(int& p)
{
    const int lpp = LabelsPerPage;
    const int n = lpp - p;
    std::fill(LabelStates.begin() + p, LabelStates.begin() + lpp, LabelStateEmpty);
    // Only one request is used up per call. At the end of the job UseCurrentData, set for this
    // fill alone, is cleared so that no extra label follows.
    if (FillAfterHeaderOrTrailer) {
        FillAfterHeaderOrTrailer = false;
        if (JobEnd)
            UseCurrentData = false;
    } else {
        FillAfterBatchOrCut = false;
    }
    // Empty positions count as filled and enlarge the total, but not Produced. With 6 labels per
    // page and p at 4, both position counts grow by 2.
    p += n;
    PositionsFilled += n;
    PlacedOnPage += n;
    TotalPositions += n;
}

// The copies of the run placed at p: what the page, the copies setting, the
// batch and the cut leave room for; one for a header or trailer, and at
// least one, so that the page comes to an end.
int TProduction::RunCopies(int p, int kind)
{
    const int lpp = LabelsPerPage;
    int k = CopiesInRun(RunLeft);
    if (k < 0)
        k = RunLeft;
    k = std::min(k, RunLeft);
    // From the top of a page, a long run is rounded down to whole pages that can go out as copies:
    // 10 labels at 4 per page give 8. The other 2 are left in RunLeft for the next page.
    if (lpp > 1 && p == 0 && k > lpp)
        k = (k / lpp) * lpp;
    if (!Label->Settings.EnableCopies && !Label->GetSVisor().IsAttached() && k > lpp)
        k = lpp;
    // A run that starts within a page cannot be repeated as whole pages, so it ends at the latest
    // with the page.
    if (lpp > 1 && p > 0 && lpp - p < k)
        k = lpp - p;
    // A run must not pass the end of a batch when something follows it there, be it a header, a
    // trailer or a new page: a size of 10 with 7 placed allows 3.
    if (Settings.BatchMode == 1 && Settings.BatchSize > 0 && Settings.BatchSize - BatchCount < k &&
        (Settings.HeaderLabel || Settings.TrailerLabel || Settings.NewPageAfterBatch))
        k = std::max(1, Settings.BatchSize - BatchCount);
    if (Settings.CutMode == 1 && Settings.CutEvery > 0 && Settings.CutEvery - SinceCut < k && Settings.NewPageAfterCut)
        k = std::max(1, Settings.CutEvery - SinceCut);
    if (kind == LabelStateHeader || kind == LabelStateTrailer)
        k = 1;
    return std::max(k, 1);
}

// A run of k labels of the kind placed at p: the counters step, the page
// keeps the values of each position, and the next record is stepped ahead
// where the run is over.
void TProduction::PlaceRun(int& p, int k, int kind, bool live)
{
    // The order is essential. Each position's values are saved first, then the counters advance,
    // then the next record is stepped, and only then is the batch tested against the saved values.
    // Finally the running values go to the slot at LabelsPerPage, from which the next page
    // continues.
    const int lpp = LabelsPerPage;
    TVars& vars = Label->GetVariables();
    for (TOperator* op : Label->GetOperators())
        op->StepQuantity(k);
    for (TVar* var : vars)
        var->Changed = false;
    // A run longer than the page is sent as copies of it, so only the positions that exist are
    // saved. CurrentPosition ends at the last of them, which VariableChanged and ConditionHolds
    // read.
    for (int i = 0; i < k && p + i < lpp; ++i) {
        for (TVar* var : vars)
            var->StorePageValue(p + i);
        CurrentPosition = p + i;
    }
    if (kind == LabelStateHeader && !StatusVarsOnHeaderTrailerOnly)
        for (const char* name : {TotalQuantityPrinted, CurrentBatchQuantity})
            if (TVar* var = FindVarByName(vars, name, -1)) {
                // The header shows a count one lower, but only in its stored slot. The live value
                // is put back so that counting goes on undisturbed.
                const TLumoContents value = var->Value;
                var->Value = TLumoContents(std::to_string(NumberOf(value) - 1));
                var->StorePageValue(CurrentPosition);
                var->Value = value;
            }
    AdvanceLabels(k);
    RefreshClockVariables();

    p += k;
    // A header is counted here as a label of the run. The data label that follows it is a repeated
    // position and is not counted again, so the pair uses up one label of the record.
    Produced += k;
    PositionsFilled += k;
    CutCount += k;
    PlacedOnPage += k;
    BatchCount += k;
    SinceCut += k;
    RunLeft = std::max(0, RunLeft - k);

    const bool more = Produced < Requested || Params->ProdKind != 0;
    if (RunLeft == 0 && more && !live) {
        // Steps the next record ahead, so that the batch test sees it.
        LastStepResult = StepRecord(LabelsToNextChange);
        if (LastStepResult == 0)
            LastFunctionResult = ComputeFunctions();
        const int reset = ApplyVariableChangeResets();
        if (reset != 0 && LastFunctionResult == 0)
            LastFunctionResult = reset;
    }
    // In a live job whose run is over, the next record is not known yet. The test is then left to
    // StepToNewRecord, which makes it after stepping.
    if (!(live && RunLeft == 0 && more))
        TestBatchAfterRun(p, kind);

    // A header uses the values of the first record of its batch, and that same record must now
    // appear as a data label.
    if (kind == LabelStateHeader)
        UseCurrentData = true;
    if (kind == LabelStateData && TrailerPending)
        UseCurrentData = true;
    // After a run of several pages p lies beyond the page: 8 labels at 4 per page leave p at 8,
    // and the bounds limit the marking to positions 0 to 3.
    for (int i = std::max(0, p - k); i < p && i < lpp; ++i)
        LabelStates[size_t(i)] = kind;
    for (TVar* var : vars)
        var->StorePageValue(lpp);
}

// ---------------------------------------------------------------- object values

int TProduction::UpdateObjects(int position)
{
    // Loads the values of one position into the variables and from there into the objects, then
    // checks the resulting layout. It leaves the variables at that position; PreparePage restores
    // the running values. Returns 0, the code of the first refused value, or ObjectNotMade.
    TVars& vars = Label->GetVariables();
    for (TVar* var : vars)
        var->RestorePageValue(position);

    const bool recall = Label->GetRecallPrinting() == 1;
    const int lpp = LabelsPerPage;
    for (TObject* object : Label->GetObjects()) {
        object->CounterStart = 0;
        object->CounterStep = 0;
        object->PrinterClock = 0;
        TVar* v = object->Var;
        if (!v)
            continue;
        // In recall printing the objects that do not use printer-resident data are filled on the
        // first refresh and then left as they are.
        if (recall && !object->UsesPrinterResident() && !FirstRefresh)
            continue;
        // The printer can count by itself only from the start of a step and with a text step. It
        // gets the number of labels per value, for example a count of 5 with 2 copies gives 10,
        // and a negative step for counting down.
        if (v->LabelsSinceStep == 0 && (v->IncrementType == IncrementUp || v->IncrementType == IncrementDown) &&
            object->PrinterSideVariable && v->StepInfo.StepKind == TStepInfo::TextStep && Mode != 2 && Mode != 3) {
            object->PrinterCounter = 1;
            object->CounterStart = int32_t(std::min<int64_t>(int64_t(v->Count) * Params->nCopies, INT_MAX));
            object->CounterStep = v->IncrementType == IncrementDown ? -v->StepInfo.StepInt : v->StepInfo.StepInt;
        }
        TVar* clock = nullptr;
        const bool printerClock = v->IsPrinterClockVar(clock);
        object->PrinterClock = v->InputType == VarPrinterClock || printerClock ? 1 : 0;
        if (Mode == 4) {
            // Mode 4 needs no real data: the object gets sample contents of the length that
            // prefix, value and suffix would take.
            object->SetSampleContents(v->Prefix.length() + v->Suffix.length() + v->Length);
            continue;
        }
        auto refuse = [v](int code) {
            v->AddDescriptionDetail();
            return code;
        };
        if (!object->BindVariable(v, false))
            return refuse(ProductionContentRefused);
        TLumoContents value;
        // At printer scale the value comes from the clock variable found behind v, except where v
        // is a printer clock itself.
        TVar* source = v->InputType != VarPrinterClock && clock && Label->IsAtPrinterScale() ? clock : v;
        const int e = source->GetPrintValue(value, object);
        if (e != 0)
            return refuse(e);
        if (!object->SetContents(value, Produced / lpp, position))
            return refuse(ProductionContentRefused);
    }
    // Reached only when no object refused its value. After a refusal the flag stays set, so the
    // next call fills all objects again in recall printing.
    FirstRefresh = false;
    Label->RecalculateLayout(false);

    // A label is never printed without an object that cannot be made (a
    // barcode whose data its kind does not take): the job stops, naming
    // each such object and why.
    bool notMade = false;
    for (TObject* object : Label->GetObjects()) {
        if (object->State == ObjectStateNotPrinted || !IsNotMade(*object))
            continue;
        // Older messages are cleared once, before the first object is named, so that the list
        // holds all objects that could not be made and nothing else.
        if (!notMade)
            ExtLumoError().Clear();
        notMade = true;
        ExtLumoError().AddMessage(TLumoContents(object->GetName() + ": " + object->ErrorText), TLumoContents());
        RunLog("....object %s cannot be made: %s\r\n", object->GetName().c_str(), object->ErrorText.c_str());
    }
    if (notMade)
        return ObjectNotMade;

    // Objects the printer cannot print, or that leave the label, are
    // invalid elements.
    const RECT labelRect{0, 0, Label->GetLabelWidth(), Label->GetLabelHeight()};
    for (TObject* object : Label->GetObjects()) {
        if (object->State == ObjectStateNotPrinted)
            continue;
        // Text of type ObjectText320 may reach over the edge of the label; other types may not. An
        // invalid object is only marked, and the method still returns 0.
        const bool invalid = object->CannotPrintCheck() || (object->Type != ObjectText320 && !Contains(labelRect, object->Rect));
        object->State = invalid ? ObjectStateError : ObjectStateNormal;
    }
    return 0;
}
