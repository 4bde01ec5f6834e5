// Label handles: a small C++ interface for printing without dialogs. A
// caller opens a label file and gets a handle (0 to 99), then sets
// variables, selects the printer, prints, runs print sessions and command
// lines through it, and reads the last error; everything runs silently.
//
//     TLabelHandles& handles = ...;            // the application's tables
//     int h = handles.LabelOpen("/labels/shelf.lbl");
//     handles.LabelSetVariable(h, "Serial", u"200001", -9999, -9999);
//     handles.ExecuteHandleCommand(h, u"PORT /tmp/out.prn");
//     if (!handles.LabelPrint(h, "10,,,,PUREPRINT"))
//         report(handles.GetLastErrorId(), handles.GetLastErrorMessage());
//     handles.LabelClose(h);
//
// Names and texts pass in bytes: a text is in the ANSI code page when that
// holds every character of it, in UTF-8 otherwise (ByteForm, LabelTexts.h);
// a name given is read as UTF-8 when it is UTF-8, else in the code page.
//
// Each handle is a TAutoLabel; TLabelHandles holds the two tables of the
// application (handles by number, and the documents opened by LabelOpenEx).
// Docs: docs/command-files.md.
#pragma once

#include "designer/model/automation/CommandExecutor.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TLabelDocManager;
class lumoDocument;

// Errors set by the handle layer.
constexpr int ErrorHandleTableFull = 1582;
constexpr int ErrorHandleNoDocManager = 1585;
constexpr int ErrorHandleNotALabel = 1586;
constexpr int MessageHandleFixedPrinter = 1663;
constexpr int HandleSlots = 100;
// LabelOpen's answer when no printer is installed.
constexpr int HandleNoPrinters = -10;

// One label handle.
class TAutoLabel {
public:
    // windows: the windows' side of the handle's print job (see
    // TCommandExecutor).
    TAutoLabel(const TCommandHost& host, TPrintJobWindows* windows);
    virtual ~TAutoLabel();
    TAutoLabel(const TAutoLabel&) = delete;
    TAutoLabel& operator=(const TAutoLabel&) = delete;

    // Opens the label (a handle already open only counts the open).
    bool Open(const std::string& fileName);
    // Counts a close; at 0 an owned label is closed.
    bool Close();
    // Prints: "quantity,skip,copies,repeats,options..." (options SIMULATE:
    // the quiet run; DISABLERFID and PUREPRINT: request keys; STOPUPDATES:
    // the label's objects keep the values of the print afterwards, until a
    // print without it; others are passed over).
    bool Print(const std::string& request);
    bool SetPrinter(const std::string& printer);
    bool SetVariable(const std::string& name, const std::u16string& value, int step, int count);
    // The names of the variables a caller may fill (input types 1 and 7,
    // no prompts that are only offered), each whole, cut to 255 bytes at a
    // character's end.
    std::vector<std::string> GetVariableNames() const;
    // The text of a property of the variable of that name (exactly that
    // whole name, or the 8-bit form of one variable's name alone, as SET
    // finds them); see VariableProperties.h for the properties and their
    // texts.
    // False without such a variable or property.
    bool GetVariableProperty(const std::string& name, const std::string& property, std::string& text) const;
    // A line of the command language on this handle's label.
    bool ExecuteCommand(const std::u16string& line);
    bool SessionStart();
    bool SessionPrint(const std::string& request);
    bool SessionEnd();

    std::string FileName;
    int OpenCount = 0;
    lumoDocument* Document = nullptr;
    bool OwnsDocument = false;
    bool SessionActive = false;
    std::string Port;

    // The lines run on the handle (their LABEL, PORT and sessions).
    TCommandExecutor Lines;

    // The label the handle's operations work on: the one a LABEL line chose,
    // else the handle's own; null without a label.
    TLabel* Label() const;

private:
    // The job that prints the handle's label (that of its lines); none
    // (after the message that no label is open) without a label.
    TPrintJob* PrintingClient();
    // Answers false after an exception of a print call: the printer's kept
    // error is reported (32742) unless an error was recorded already.
    bool PrintFailed(const char* what);
};

// The application's handle tables and their operations.
class TLabelHandles {
public:
    explicit TLabelHandles(TCommandExecutor& commands);
    ~TLabelHandles();

    int LabelOpen(const std::string& fileName);
    bool LabelClose(int handle);
    bool LabelPathContains(int handle, const std::string& text);
    bool LabelPrint(int handle, const std::string& request);
    bool LabelSetPrinter(int handle, const std::string& printer);
    bool LabelSetVariable(int handle, const std::string& name, const std::u16string& value, int step, int count);
    int LabelGetVariableCount(int handle);
    std::string LabelGetVariableName(int handle, int number);
    // The property text (at most 8191 bytes); empty on failure.
    std::string LabelGetVariableProperty(int handle, const std::string& name, const std::string& property);
    // The name of the next print job (taken by that job).
    static bool SetPrintJobName(const std::string& name);
    bool LabelSessionStart(int handle);
    bool LabelSessionPrint(int handle, const std::string& request);
    bool LabelSessionEnd(int handle);
    // A negative handle runs the line through the application's executor.
    bool ExecuteHandleCommand(int handle, const std::u16string& line);
    // Runs a command file silently; true when no error was recorded.
    bool RunCommandFileSilent(const std::string& path);
    // With an installed printer: the label is bound to it as it opens.
    int LabelOpenWithPrinter(const std::string& fileName, const std::string& printer);
    // Opens (or finds) a label document, counted in the second table; null
    // on failure (the run log tells each step).
    lumoDocument* LabelOpenEx(const std::string& fileName);
    // LabelOpenEx with the label bound to an installed printer as it opens;
    // null (message 32742) for a printer that is not installed.
    lumoDocument* LabelOpenExWithPrinter(const std::string& fileName, const std::string& printer);
    bool IsAutomationDocument(const char* path) const;
    void ForgetLabelHandle(const std::string& path);
    // The same for the second table only; silent mode then follows it.
    void ForgetExHandle(const std::string& path);
    // silent: the run's silent mode while it works. An installed printer
    // becomes the default of the printer list: 0, or -1 when it is not
    // listed or not installed (message 32742).
    int SelectDefaultPrinter(const std::string& printer, bool silent);
    // The same, silent; a result of 0 is remembered.
    int SelectDefaultPrinterSilent(const std::string& printer);
    bool DefaultPrinterSelected() const { return DefaultSelected; }
    // The open documents' paths (their titles, or "Untitled", without a
    // path), each followed by "\r\n", in the document manager's order.
    std::string GetOpenDocumentList() const;
    static int GetProcessId();
    bool GetOpenForEditing() const { return OpenLabelsForEditing; }
    void SetOpenForEditing(bool on) { OpenLabelsForEditing = on; }
    // Operations callers of the outside interface may still send: they do
    // nothing and give their fixed answers.
    int LabelUnsupportedCommand(int, const std::string&) const { return 0; }
    int LabelUnsupportedQuery(int, const std::string&) const { return 0; }
    int LabelUnsupportedQuery2(int) const { return 0; }
    static int UnsupportedTextOperation(const std::string&) { return 0; }
    static bool AcceptedTextOperation(const std::string&) { return true; }
    static bool TrueQuery() { return true; }
    static bool TrueQuery2() { return true; }
    static bool CountRequest() { return true; }
    bool HasOpenExHandles() const;
    int SetProperty(const std::string& name, const std::string& value);

    // Writes the stock file as a text label file target. A background
    // picture goes to a file beside the target (".wmf" for metafiles,
    // ".emf" for enhanced metafiles, ".bmp" for bitmaps), which the label
    // then names. The target is replaced only by a complete file. 0; -1 when
    // the label could not be written; -2 when the stock could not be read or
    // the conversion ended with an exception.
    int ConvertStockToText(const std::string& stockFile, const std::string& targetFile);
    // Imports source with the import converter into the label file target
    // (the converter writes into the target's folder); with
    // resetPictureLinks the imported label's pictures that name a file
    // (not bound to a variable) forget it and keep their picture inside the
    // label. False when the converter or the save failed.
    bool ImportLabelFile(int converter, int flags, const std::string& source, const std::string& target,
                         bool resetPictureLinks);
    // A new label document (its views made), made without the label wizard;
    // null when none was made.
    lumoDocument* NewLabelDocument();
    // Opens the label (through its handle when it has one), asks its objects
    // whether the printer serves their data (mode 0) and closes it again:
    // true when one does not. False also when the label cannot be opened.
    bool LabelHasUnsupportedObjects(const std::string& fileName);
    // Records the id of outside-server proxies to release and sends the
    // release command to the main window (which binds no handler for it:
    // ReleaseServerProxies is called directly). True.
    bool RequestProxyRelease(int id);
    // Releases the proxies of that id which open labels keep, and forgets
    // the id (-1). Labels keep no outside-server proxies of their own: the
    // outside servers are bound for one call each and released after it, so
    // nothing stays to release.
    void ReleaseServerProxies();
    int GetRecordedProxyId() const { return RecordedProxyId; }
    // The command that asks the main window to release the proxies.
    static constexpr int CommandReleaseProxies = 31981;

    static int GetLastErrorId();
    static std::string GetLastErrorMessage();
    static std::string GetLastDetailedErrorMessage();

    TAutoLabel* Get(int handle) const;
    bool ShowDialogsDuringAutomation = false;
    bool OpenLabelsForEditing = false;

private:
    // Sets the silent route for one operation and puts it back afterwards
    // (on every way out) as the open documents of the second table need.
    class TSilentScope;
    // Runs work on the handle's label in the silent scope; none without
    // such a handle.
    template <typename Result, typename Work>
    Result OnHandle(int handle, Result none, Work work);
    // Runs open with the command printer set to an installed printer (and
    // emptied afterwards); failure, after message 32742, for another name.
    template <typename Result, typename Open>
    Result OpenWithPrinter(const std::string& printer, Result failure, Open open);

    TLabelDocManager* DocManager() const;

    TCommandExecutor& Commands;
    bool DefaultSelected = false;
    int RecordedProxyId = -1;
    std::array<std::unique_ptr<TAutoLabel>, HandleSlots> Handles;
    std::array<std::unique_ptr<TAutoLabel>, HandleSlots> ExHandles;
};

// The version text of the program from its product version ("5.0.2" or
// "5.0.2 beta") and build number: part 1 to 3 one of its numbers, 4 the
// build, any other the whole ("5.0.2.9348 beta").
std::string FormatVersionString(const std::string& productVersion, int build, int part);
