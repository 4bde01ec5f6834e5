// The production run of a label: the job that prints (or simulates) a
// quantity of labels page by page. For every page it decides, position by
// position, whether the position gets a data label, a batch header label, a
// batch trailer label or stays empty; it steps the label's variables and
// recomputes its functions whenever new data is needed, keeps every
// position's values in the variables' page caches, finds the runs of
// identical labels the printer can make as copies, and tells the driver
// where to cut or to mark a batch (the page record). It reports when the
// data has ended, and at its end keeps the dynamic defaults of prompted
// variables and writes the label's variable state file.
//
// Calling order: constructor; Start (then the printer's error code tells
// whether it failed); PreparePage(true); for each position of the page
// UpdateObjects and GetLabelState; PreparePage(false) for every later page
// until a result is not 0 or the caller has its labels; End; destructor.
#pragma once

#include "designer/model/label/TProductionParams.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/variables/TDateTime.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLabel;
class TLumoPrinter;
class TObject;
class TVar;
struct PrintoutPageRecord;

// Modes of recording and replaying the values of a job.
constexpr int32_t ProductionRecordValues = 1;
constexpr int32_t ProductionReplayValues = 2;
// Prompting mode that keeps the entered values between jobs.
constexpr int32_t ProductionKeepEnteredValues = 3;

// Label states of the positions of a page.
constexpr int32_t LabelStateEmpty = 0;
constexpr int32_t LabelStateData = 1;
constexpr int32_t LabelStateHeader = 2;
constexpr int32_t LabelStateTrailer = 3;

// Results of stepping and computing.
constexpr int ProductionDataEnded = 102;     // a later label set ran out of stored values
constexpr int ProductionLifetimeEnded = 1142; // a value's lifetime ended
constexpr int ProductionFunctionEnded = 5500; // a function reports the end of its data
// PreparePage: the data ended before any data position of the page.
constexpr int ProductionNoData = -10;

// Messages of the run.
constexpr int ProductionBindingRefused = 1051;
constexpr int ProductionContentRefused = 1053;
constexpr int ProductionValueMissing = 1054;
// An element that prints only with a printer-kept variable, in a production.
constexpr int ProductionElementNeedsPrinter = 1531;
// The lock of the label's kept counter values cannot be taken in a folder
// where they are written: the run does not start.
constexpr int ProductionCounterLockFailed = 1591;
// The printer's error code of a run that failed to start.
constexpr int ProductionStartFailed = -16385;

// One step of the page history of a simulation: a copy of the label
// states of a page (count positions and the running entry).
class TLabelStatusValue {
public:
    // count positions set to 1 (the running entry 0).
    explicit TLabelStatusValue(int count);
    TLabelStatusValue(const TLabelStatusValue& other) = default;
    // Entries are equal when their counts are.
    bool operator==(const TLabelStatusValue& other) const { return Count == other.Count; }

    int32_t Count = 0;
    std::vector<int32_t> States; // Count + 1 entries
};

// The settings of header and trailer labels, batches and cuts as the run
// reads them from the label settings.
struct TProductionSettings {
    bool HeaderLabel = false;
    int16_t HeaderFeatureId = 0;
    bool TrailerLabel = false;
    int16_t TrailerFeatureId = 0;
    int32_t BatchMode = 0;
    int32_t BatchSize = 0;
    std::string BatchVariable;
    bool BatchConditionOn = false;
    std::string BatchConditionVariable;
    std::string BatchConditionValue;
    int16_t BatchFeatureId = 0;
    bool NewPageAfterBatch = false;
    bool NewPageAfterCut = false;
    bool NewPageAfterHeader = false;
    bool NewPageAfterTrailer = false;
    bool CutterOn = false;
    int32_t CutMode = 0;
    int32_t CutEvery = 0;
    std::string CutVariable;
    bool CutConditionOn = false;
    std::string CutConditionVariable;
    std::string CutConditionValue;

    // Reads them from the label's settings.
    static TProductionSettings FromLabel(const TLabel& label);
};

// A driver feature id names a feature unless it is 0 or 9999.
inline bool IsValidFeatureId(int id)
{
    return id != 0 && id != 9999;
}

class TProduction final : public TProductionState {
public:
    // A run of the label in mode (the print type) for the request params
    // (not owned), writing its page words into pageRecord (may be null).
    // The label points to the run while it lives.
    TProduction(HWND owner, TLumoPrinter* printer, TLabel* label, int32_t mode, TProductionParams* params,
                PrintoutPageRecord* pageRecord);
    // A run that only tells the label's objects and variables its mode and
    // parameters (the label does not point to it unless the caller sets
    // it).
    TProduction(TLabel* label, int32_t mode, TProductionParams* params);
    ~TProduction();
    TProduction(const TProduction&) = delete;
    TProduction& operator=(const TProduction&) = delete;

    int32_t GetMode() const override { return Mode; }
    TLabel* GetLabel() const { return Label; }
    // The request's parameters (may be null).
    TProductionParams* GetParams() const override { return Params; }
    // Labels per page: columns times rows of the label.
    int32_t GetPageSize() const override { return LabelsPerPage; }
    int32_t GetProduced() const override { return Produced; }

    // Start checks and preparation; a failure shows its message and marks
    // the printer failed (error code -16385, aborted).
    void Start();
    // Prepares the next page: 0 prepared; n > 0 the data ended after n data
    // positions of this page; -10 the data ended before any; -1 stopped
    // (the message was shown); -2 a stepping error; -3 a function error.
    int PreparePage(bool first);
    // Puts the values of one position of the current page into the
    // label's objects: 0, 1053 or the variable's own error.
    int UpdateObjects(int position);
    // End of the run: values given back, dynamic defaults kept, the
    // variable state file written.
    void End();

    void GetLabelState(int position, int& state) const;
    void SetLabelState(int position, int state);
    // count + 1 entries, the first count set to 1.
    void AllocLabelStates(int count);

    // The page history of a simulation.
    void PushPageStates();
    void RestorePageStates(int n);
    void ClearPageHistory();
    void PushValueStates();
    void RestoreValueStates(int n);
    void ClearValueStacks();

    // Takes the dynamic defaults of prompted variables over (not in
    // simulations, stock printing or an aborted job) and, after the last
    // label set, writes the variable state file. Always 0.
    int KeepDynamicValues();
    void WriteDynamicValuesFile();

    // ---- members, in the order of the run's record
    bool SavedPrintInvalid = true;
    TLumoPrinter* Printer = nullptr;
    HWND Owner = nullptr; // the window that owns the job's dialogs
    TLabel* Label = nullptr;
    int32_t Mode = 0;
    TProductionParams* Params = nullptr;
    PrintoutPageRecord* PageRecord = nullptr;
    bool Modified = false;
    std::vector<int32_t> LabelStates;
    std::vector<std::unique_ptr<TLabelStatusValue>> PageHistory;
    bool Started = false;
    int32_t Requested = 0;
    int32_t Produced = 0;
    int32_t PlacedOnPage = 0;
    int32_t LabelsPerPage = 1;
    int32_t LabelsToNextChange = 0;
    int32_t RunLeft = 0;
    int32_t RecordIndex = 0;
    int32_t FunctionLevels = 0;
    std::unique_ptr<TVar> CutCounter;
    std::unique_ptr<TVar> BatchCounter;
    TVar* QuantityVar = nullptr;
    int32_t CounterInterval = 0;
    int32_t LastStepResult = 0;
    int32_t LastFunctionResult = 0;
    int32_t CurrentPosition = 0;
    bool HeaderPending = false;
    bool TrailerPending = false;
    bool UseCurrentData = false;
    bool FillAfterHeaderOrTrailer = false;
    bool FillAfterBatchOrCut = false;
    int32_t PositionsFilled = 0;
    bool LayoutChanged = false;
    bool EndPending = false;
    int32_t TotalPositions = 0;
    int32_t BatchCount = 0;
    int32_t RecordQuantity = 0;
    int32_t EarlierRecords = 0;
    bool JobEnd = false;
    bool SkipBatchTest = false;
    bool BatchFeaturePending = false;
    bool StatusVarsOnHeaderTrailerOnly = false;
    int32_t LastBatchSize = 0;
    bool CutNow = false;
    int32_t SinceCut = 0;
    int32_t CutCount = 0;
    bool DeferredEndCut = false;
    bool DeferredHeaderCut = false;
    bool FirstRefresh = false;

    // The value-list and prompting modes the variables read.
    int32_t ValueListMode = 0;
    int32_t PromptMode = 0;

    // ---- the variable and function steps of a run
    int ResetVariables();
    int StepRecord(int labels);
    void ApplyQuantity(bool search);
    int ComputeFunctions();
    int ApplyVariableChangeResets();
    void RefreshClockVariables();
    int AdvanceLabels(int labels);
    void GiveBackPromptedValues(bool restore);

    // ---- run lengths, batches and cuts
    int LabelsLeftOfShortestLifetime() const;
    int CapByGreatestCopies(int labels) const;
    int CopiesInRun(int runLeft);
    void TestBatchAtNewRecord(int p);
    void TestBatchAfterRun(int p, int kind);
    void SetPageRecordWords();

private:
    struct TestResult {
        bool batchEnd = false;
        bool cut = false;
        bool endReached = false;
    };
    TestResult TestBatchAndCut(bool afterRun);
    bool EndReached() const;
    bool VariableChanged(const std::string& name) const;
    bool ConditionHolds(const std::string& variable, const std::string& value) const;
    bool HasOptions() const;
    // Option record with that driver parameter id: its kind and second
    // value; false when the driver lists none.
    bool FindOption(int paramId, int& kind, int& value) const;
    int CounterCopies(TVar& counter, int paramId, int a, int r);
    int PageIntervalWord(TVar& counter, int size, bool pending, bool modeOne, bool newPage) const;
    int FirstPage();
    int PreparePositions(bool first, int& p, std::vector<int32_t>& previous);
    int DataPositions(int p) const;
    bool KeepsCurrentData() const;
    bool StepToNewRecord(int p, int skip, bool live, int& result);
    void StartRun();
    void PlaceRepeatedPosition(int& p, const std::vector<int32_t>& previous);
    void LeaveRestOfPageEmpty(int& p);
    int RunCopies(int p, int kind);
    void PlaceRun(int& p, int k, int kind, bool live);
    void StoreStatusVariablesLessOne(int slot);
    int QuantityValue() const;
    int32_t Copies() const;
    void SetCopies(int32_t copies);
    bool Live() const;
    bool IsPromptedLike(const TVar& var) const;

    TProductionSettings Settings;
    // Objects whose state the run saved, with their saved edit states.
    std::vector<std::pair<TObject*, int32_t>> SavedObjects;
    std::vector<int32_t> SavedLengths;
    struct TSavedRollover {
        TVar* Var;
        TDate Date;
        TTime Time;
        TTime TimeRollover;
    };
    std::vector<TSavedRollover> SavedRollovers;
    bool OwnsLabelLink = false;
};
