// The executor of the command language: runs one parsed line against the
// running designer (opens and closes the command label, sets its
// variables, prints it directly or through a print session, selects its
// printer, exports it, imports a foreign file as a label, and a few file and
// user-interface actions), and runs whole command files. It keeps the
// command state between lines and files. It owns the print job of its
// lines, given the windows' side of printing (simulation window, print-file
// dialog; none: the job prints headless) when it is made. What else it needs
// of the running application (document manager, active view, main window)
// comes through TCommandHost, so the executor knows nothing of the frame.
// Docs: docs/command-files.md.
#pragma once

#include "designer/model/automation/CommandLanguage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDocument;
class TLabel;
class TPrintJob;
class TPrintJobWindows;
class TLabelDocManager;
class lumoDocument;

// Messages of the executor.
constexpr int MessageCommandSyntax = 1137;
constexpr int MessageCommandBadValue = 1138;
// A SET value longer than its field: its size and the limit.
constexpr int MessageCommandValueTooLong = 1139;
constexpr int MessageCommandNoLabel = 1141;
// A file name of a line holds a NUL character ({Name}).
constexpr int MessageCommandNulInName = 1147;
// CREATEFILE cannot make its file ({Path}, {Reason}).
constexpr int MessageCommandFileNotCreated = 1148;
constexpr int MessageCommandInSession = 1275;
constexpr int MessageCommandNoSession = 1276;
constexpr int MessageCommandPrinter = 1289;
constexpr int MessageCommandExportIndex = 1574;
constexpr int MessageCommandQuitPrintOnly = 5506;
constexpr int MessageCommandPrintFailed = 32742;
constexpr int MessageCommandExportFailed = 40001;
constexpr int MessageCommandLabelNotOpened = 180123;
// Errors recorded for stops that show no message.
constexpr int ErrorCommandLabelMissing = 1583;
constexpr int ErrorCommandLabelUnreadable = 1584;
constexpr int ErrorCommandNoTemplate = 1617;
// A user's label with unsaved changes that a silent FILECLOSE cannot close.
constexpr int MessageCommandLabelChanged = 1589;
// Detail code of a variable that refused its value.
constexpr int ErrorDetailVariable = 15019;

// Run modes: the normal run (command 112, the command line), the print-only
// run (command 119), and the label-handle layer's runs (count as normal,
// but never close the program).
constexpr int CommandModeNormal = 1;
constexpr int CommandModePrintOnly = 3;
constexpr int CommandModeHandleFile = 5;
constexpr int CommandModeHandleLine = 6;


// What the executor needs of the running application; every hook may be
// empty (then: none).
struct TCommandHost {
    std::function<TLabelDocManager*()> DocManager;
    // The label document shown in the MDI client's active child, or null.
    std::function<lumoDocument*()> ActiveDocument;
    // Closes the main window, which ends the program.
    std::function<void()> CloseMainWindow;
    // Processes the window messages waiting in the queue.
    std::function<void()> ProcessMessages;
    // Runs an import converter into target; false when it failed.
    std::function<bool(int converter, int flags, const char* source, const char* target)> RunImportConverter;
    // Shows a plain message box (owner: the main window).
    std::function<void(const std::string& text, const std::string& caption)> MessageBox;
    // Sends a command to the main window.
    std::function<void(int command)> SendMainCommand;
    // A label the user has open was changed by a command: its window marks
    // it as changed and shows it again.
    std::function<void(TDocument&)> LabelChanged;
};

// Paths of one label file: their absolute forms are the same bytes.
bool SameLabelPath(const std::string& a, const std::string& b);
// The name with ".lbl" added unless it holds ".lbl" or ".lbt" (letter case
// aside); the name keeps its letter case, which this file system tells apart.
std::string WithLabelExtension(const std::string& name);

// Raises the silent-error flag of a label's printer for a print call and
// lowers it again on every way out.
class TSilentPrinterErrors {
public:
    explicit TSilentPrinterErrors(TLabel* label);
    ~TSilentPrinterErrors();
    TSilentPrinterErrors(const TSilentPrinterErrors&) = delete;
    TSilentPrinterErrors& operator=(const TSilentPrinterErrors&) = delete;
    // The error text the printer kept during the call.
    std::string TakeErrorText();

private:
    TLabel* Label;
};

// How a command file's run ended.
struct TCommandFileOutcome {
    bool Opened = false;       // false: the file could not be opened (1136)
    bool Ran = false;          // the lines were run (the executor had a document manager or windows)
    int LinesRun = 0;
    bool Stopped = false;      // a line answered "stop"
    bool StoppedByError = false;  // ... and it was no RETURN or QUIT
    int StopLineNumber = 0;    // physical line of the stopping line (from 1)
    std::u16string StopLine;
    int32_t StopKind = 0;
    int32_t Message = 0;       // the message (or recorded error) of the stop
    bool SessionEnded = false; // a print session left open was ended
};

// Statuses of a command file's run (also the exit status of "Design -x").
constexpr int CommandRunComplete = 0;    // every line ran (or RETURN / QUIT ended the file)
constexpr int CommandRunUnreadable = 2;  // the file could not be opened (message 1136)
constexpr int CommandRunStopped = 3;     // a line failed and stopped the file
constexpr int CommandRunNotRun = 4;      // neither document manager nor windows: nothing ran
int CommandRunStatus(const TCommandFileOutcome& outcome);

class TCommandExecutor {
public:
    // windows: the windows' side of the print job (not owned; it outlives
    // the executor), or null for a job without windows.
    explicit TCommandExecutor(TCommandHost host = {}, TPrintJobWindows* windows = nullptr);
    ~TCommandExecutor();
    TCommandExecutor(const TCommandExecutor&) = delete;
    TCommandExecutor& operator=(const TCommandExecutor&) = delete;

    // Runs one line; true to go on with the next line, false to stop.
    bool ExecuteCommand(int mode, const std::u16string& line);
    // Runs a command file (mode handed to every line).
    TCommandFileOutcome RunCommandFile(const char* path, int mode);

    // Makes the active label view the command label (not owned), when no
    // command label is set.
    void TakeActiveLabel();
    // Closes an owned command label and forgets the command label (the end
    // of a run chosen from the menu).
    void ReleaseCommandLabel();
    // Runs an import converter on source into a temporary file made in
    // folder and saves the label it made as the label file target; adjust
    // (may be empty) changes the imported label before a new document adopts
    // it. False when the converter or the save failed; a converted file
    // that holds no label is passed over (true).
    bool ImportLabelFile(int converter, int flags, const std::string& source, const std::string& target,
                         const std::string& folder, const std::function<void(TLabel&)>& adjust);

    // The command state, kept between lines and files.
    lumoDocument* CommandDocument = nullptr;
    bool OwnsCommandDocument = false;
    std::string CommandPort;
    // The target a PORT line names in the test run: the output of the prints
    // that the user lets go from the simulation window (CommandPort stays as
    // it was).
    std::string TestRunPort;
    std::string AutoPreviewDataFile;
    bool SessionActive = false;
    bool PrintInProgress = false;  // a PRINT's print call or a print session runs
    bool DeferredClose = false;    // a FILECLOSE came while PrintInProgress was set
    bool IgnoreErrors = false;     // IGNOREERROR ON: listed messages suppressed (kept for the run)

    // Lines run through a label handle: they work on HandleDocument when
    // no LABEL line chose another label, never take the active label, stop
    // on every SET failure, leave the program open on QUIT, stop silently on
    // syntax errors and pass over the commands a handle has no use for.
    bool HandleLines = false;
    lumoDocument* HandleDocument = nullptr;

    // The message the last line showed or recorded (0: none) and its kind.
    int32_t LastMessage = 0;
    int32_t LastKind = 0;
    // The characters of a SET value that ran on beyond the line handed to
    // ExecuteCommand (the next pieces of a line longer than the command
    // file's buffer), for the message of a value too long; 0 otherwise.
    int64_t ValueRunsOn = 0;

    TCommandHost& Host() { return Hooks; }
    // The print job of the lines (their prints, sessions and exports) and
    // the windows it was given.
    TPrintJob& PrintJob() { return *Job; }
    TPrintJobWindows* PrintJobWindows() const { return Windows; }

private:
    bool Label(const CommandRecord& r);
    bool Set(const CommandRecord& r);
    bool Print(int mode, const CommandRecord& r);
    bool Quit(int mode);
    bool Close();
    bool Error(const CommandRecord& r, const std::u16string& line);
    bool Printer(const CommandRecord& r);
    bool SessionStart(int mode);
    bool SessionPrint(int mode, const CommandRecord& r);
    bool SessionEnd(int mode);
    bool ImportLabel(const CommandRecord& r);
    bool SetPrintParam(const CommandRecord& r);
    bool ExportLabel(const CommandRecord& r);
    void MessageBox(const CommandRecord& r);
    bool CreateFile(const CommandRecord& r);
    // Shows the message (IGNOREERROR aside) and stops.
    bool Refuse(int id, const std::string& parameter);

    bool SessionGuard();
    bool NeedsLabel();
    TLabel* TheLabel() const;
    lumoDocument* Target() const;
    TLabelDocManager* DocManager() const;
    bool SinglePrint(int mode) const;
    // Shows message id with the parameter, UTF-8 text (also in silent runs,
    // where it is recorded); remembers it as the line's message.
    void Show(int id, const std::string& parameter = std::string());
    // Records an error (UTF-8 text) without showing a message.
    void Record(int id, const std::string& text);
    // After a label that could not be opened: the last error's text names
    // the reason of its details ("The label cannot be opened. <path>:
    // <reason>").
    void AddReasonToLastError();
    // Asks the command label to close; deletes it when it closed.
    bool CloseCommandDocument();
    // Ends a print session left open by a stopped file.
    void EndOpenSession();

    TCommandHost Hooks;
    TPrintJobWindows* Windows;
    std::unique_ptr<TPrintJob> Job;
    // The syntax-error message is being shown.
    bool CommandErrorShowing = false;
};
