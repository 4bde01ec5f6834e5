// The print-job engine: what a print request of a command file, of the
// automation or of the print dialog does with a label. A job reads the
// request (output target, quantity, copies, label sets, keys), runs the
// label's production through a printout on the label's printer (or through
// a simulation), appends to a target file when asked, tells where a print
// into a file went and tells the outside stock manager how many labels were
// printed. It also runs print sessions, to which labels are added in steps,
// and the variable export.
//
// The job needs no window: what is a window's (the simulation window, the
// print-to-file dialog, the view's mode after a print, the repaint of the
// views) it asks of a TPrintJobWindows, which the program's MDI client
// gives. Without one the job prints headless: a print to file without a
// chosen file prints to the printer's own output and simulations are
// refused with MessageSimulationUnavailable.
#pragma once

#include "designer/model/label/TProductionParams.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class APXPrintOut;
class TLabel;
class lumoDocument;

// The errors (TXOwl codes, shown as the module's messages) of a print job
// of the kinds Print and QuietRun and of a windowed simulation: stopped by
// the user, and not printed.
constexpr int ErrorPrintStopped = 6515;
constexpr int ErrorPrintFailed = 32742;
// Message: no simulation can run (no window to run it in).
constexpr int MessageSimulationUnavailable = 32732;
constexpr int MessageExportNeedsLabelFile = 1197;

// How a job of a label runs. The values are the production's print types;
// values not named here are further simulation types of the production.
enum class TPrintKind : int32_t {
    Dialog = 0,       // printed from the print dialog or a menu: failures are told, not thrown
    Print = 1,        // a print request: failures end the request (ErrorPrintFailed, ErrorPrintStopped)
    Simulation = 2,   // the simulation window
    PrintOnly = 3,    // a command file's print-only run: simulated, nothing printed
    QuietRun = 7,     // the quiet run: the data stepped through without printing
};

// The print type of a request (1 print, 7 quiet run, others a simulation).
inline TPrintKind PrintKindOf(int32_t type)
{
    return static_cast<TPrintKind>(type);
}

// How many labels a request prints.
struct TPrintQuantity {
    enum class TKind {
        None,         // nothing is printed
        Labels,       // Count labels
        Unlimited,    // until the label's data end
        ByVariable,   // as many as the label's quantity variable says
    };
    TKind Kind = TKind::None;
    int32_t Count = 0;

    static TPrintQuantity Labels(int32_t count) { return count > 0 ? TPrintQuantity{TKind::Labels, count} : None(); }
    static TPrintQuantity Unlimited() { return {TKind::Unlimited, 0}; }
    static TPrintQuantity ByVariable() { return {TKind::ByVariable, 0}; }
    static TPrintQuantity None() { return {TKind::None, 0}; }
    // The quantity of the command language and the automation: -1
    // unlimited, -2 by the quantity variable, above 0 that many labels,
    // anything else none.
    static TPrintQuantity FromRequest(int32_t number);
};

// One print request.
struct TPrintOrder {
    TPrintQuantity Quantity = TPrintQuantity::Labels(1);
    int32_t Skip = 0;        // positions of the first sheet left empty
    int32_t Copies = 1;      // each label this many times
    int32_t LabelSets = 1;   // the whole quantity this many times
    std::string Output;      // "file[,APPEND]"; empty: the printer's own output
    TPrintKind Kind = TPrintKind::Print;
    std::string RequestKeys; // "key=value" lines (see ReadPrintRequestKeys)
};

// The fields of a request that every label set (and a simulation before a
// print) starts from again.
struct TPrintSetFields {
    int32_t ProdKind, Quantity, PrintedSoFar, LastPageNumber, PrintedAtPageStart, SkipLabels;
    uint8_t PrintToFile, PurePrint;
    int32_t PrintState, PrintFlags;
    explicit TPrintSetFields(const TProductionParams& p)
        : ProdKind(p.ProdKind), Quantity(p.Quantity), PrintedSoFar(p.PrintedSoFar), LastPageNumber(p.LastPageNumber),
          PrintedAtPageStart(p.PrintedAtPageStart), SkipLabels(p.SkipLabels), PrintToFile(p.PrintToFile),
          PurePrint(p.PurePrint), PrintState(p.PrintState), PrintFlags(p.PrintFlags)
    {
    }
    void Restore(TProductionParams& p, bool withState = true) const
    {
        p.ProdKind = ProdKind;
        p.Quantity = Quantity;
        p.PrintedSoFar = PrintedSoFar;
        p.LastPageNumber = LastPageNumber;
        p.PrintedAtPageStart = PrintedAtPageStart;
        p.SkipLabels = SkipLabels;
        p.PrintToFile = PrintToFile;
        p.PurePrint = PurePrint;
        if (withState)
            p.PrintState = PrintState;
        p.PrintFlags = PrintFlags;
    }
};


// A request in the numbers of the command language and the automation:
// quantity (see TPrintQuantity::FromRequest), skipped positions, copies,
// label sets, output target (null: the printer's own), print type (1
// print, 7 quiet run, others a simulation) and key lines.
TPrintOrder PrintOrderOf(int32_t quantity, int32_t skip, int32_t copies, int32_t labelSets, const char* output,
                         int32_t type, std::string keys = std::string());

// What a print job asks of the program's windows.
class TPrintJobWindows {
public:
    virtual ~TPrintJobWindows() = default;
    // Runs the label's production without printing: in the simulation
    // window when window is set, quietly when quiet is set. Throws TXOwl
    // ErrorPrintStopped when a windowed run was stopped before its end.
    virtual void Simulate(TLabel& label, TProductionParams& params, TPrintKind kind, bool window, bool quiet) = 0;
    // The print-to-file dialog offering proposal; false when cancelled.
    virtual bool ChoosePrintFile(const std::string& proposal, std::string& file) = 0;
    // A job of the label ended: its window comes to the front and its view
    // takes its mode back.
    virtual void JobEnded(TLabel& label) = 0;
    // The owner of the stock manager's notices.
    virtual HWND NoticeOwner() const = 0;
    // Every view of the program repaints.
    virtual void RepaintViews() = 0;
};

// Shows a message of printing; a message server that cannot be reached
// leaves the message in the run log.
void TellPrintMessage(int id, const std::string& parameter = std::string());

// Writes the label's variables into the variable profile file path
// (section "GENERAL", keys "varonly..."), replacing an older one.
bool WriteVariableProfile(TLabel& label, const std::string& path, std::string* error = nullptr);

class TPrintJob {
public:
    explicit TPrintJob(TPrintJobWindows* windows = nullptr);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // A print request of a command file or of the automation for the
    // document's label. A target that cannot be used and a quantity times
    // copies beyond one job are told (MessageOutputRefused,
    // MessageQuantityTooLarge) and print nothing; printing errors are
    // reported by the printer and end the request.
    void Print(lumoDocument* document, const TPrintOrder& order);
    // The print the print dialog accepted: every label set, then the stock
    // manager is told.
    void PrintAccepted(TLabel& label, TProductionParams& params);
    // One label with the label's values (the single-label print).
    void PrintOneLabel(TLabel& label);
    // One job of the label through a printout into output (the printer's
    // own output when null). For the kinds Print and QuietRun a stopped or
    // failed job throws TXOwl ErrorPrintStopped or ErrorPrintFailed.
    void PrintLabel(TLabel& label, TProductionParams& params, TPrintKind kind, const char* output);

    // Print sessions: one open job to which labels are added in steps.
    void StartSession(const char* output, TPrintKind kind, lumoDocument* document);
    void AddToSession(TPrintQuantity quantity, int32_t skip);
    // Ends the open session; throws TXOwl when its last page or its end
    // failed.
    void EndSession();
    bool HasOpenSession() const { return SessionPrintout != nullptr; }

    // The variable export of the label into file (the printer's own output
    // when empty) for the printer's export target; with writeProfile the
    // variable profile is written beside it first.
    void ExportVariables(TLabel& label, int32_t target, const std::string& file, bool writeProfile);

    // The labels' variables after a print: their value lists cleared, those
    // set from outside back to their own kind, and the label back to
    // editing.
    static void ClearValueLists(TLabel& label);
    static void RestoreOutsideVariables(TLabel& label);
    static void BackToEditing(TLabel& label);

private:
    void RepaintViews();
    void PrintOpenPages();
    bool CloseSession(bool failed);

    TPrintJobWindows* Windows;
    // The open print session.
    TProductionParams SessionParams;
    uint8_t FirstAddPending = 0;
    int32_t SavedLabelKind = 1;
    std::unique_ptr<APXPrintOut> SessionPrintout;
    TLabel* SessionLabel = nullptr;
    TDevModeBuffer SessionDevMode;
    int32_t LabelsOnOpenPage = 0;
    int32_t FirstPageSkip = 0;
    std::string TempFileName;
    std::string TargetFileName;
    bool Append = false;
};
