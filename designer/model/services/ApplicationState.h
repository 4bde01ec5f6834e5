// State of the running application that the subsystems below it read or
// change without knowing the application: the help-pending and
// command-file flags, the count of running print jobs, and the status bar's
// texts of a view. The application publishes its counter and status bar
// here; without them the count is 0 and status texts go nowhere.
#pragma once

#include <functional>
#include <string>

// The help-pending flag: set by the main frame when F1 is held in an open
// menu; a command handler that finds it set shows its help topic instead of
// acting, and clears it.
extern bool HelpPending;
// Set while a command file or a command-language request runs.
extern bool CommandFileRunning;
// The printer the command language set for the labels it opens (empty:
// none); labels read while it is set are bound to it.
extern std::string CommandPrinterName;
inline bool HasCommandPrinter() { return !CommandPrinterName.empty(); }
inline std::string GetCommandPrinter() { return CommandPrinterName; }
// The kind the view's variable tools preselect for the next object they
// draw (1 prompted, 2 counter, 3 date, 4 time, 5 general; -1 none): the
// view's tool sub-commands set it, the text and barcode wizards of a drawn
// object read it to choose their start page.
extern int PreselectedVariableKind;
// The application's command-routing flag: cleared while a printer driver's
// own dialog is up, when the label views ignore commands.
extern bool CommandRoutingOn;

// The print jobs running: the application's counter, or none.
void PublishPrintJobCounter(int* counter);
int RunningPrintJobs();
// Adds delta to the count; the count never goes below 0.
void CountPrintJobs(int delta);

// The status bar's printer-name and file-name texts of a view.
using TStatusBarText = std::function<void(const void* view, const char* text)>;
void PublishStatusBarTexts(TStatusBarText printerName, TStatusBarText fileName);
void ShowPrinterNameInStatusBar(const void* view, const char* text);
void ShowFileNameInStatusBar(const void* view, const char* text);
// After an accepted label setup: the view's child window repaints its
// rulers in the label's unit, and the frame repaints its side bars.
class TWindow;
using TLabelSetupRefresh = std::function<void(TWindow* child, int unit)>;
void PublishLabelSetupRefresh(TLabelSetupRefresh refresh);
void RefreshAfterLabelSetup(TWindow* child, int unit);

// The status bar's information and message text of a view, in UTF-8 (it
// may name a file in any script); the printer and file-name texts above
// are in the code page.
void PublishStatusBarMessage(TStatusBarText message);
void ShowMessageInStatusBar(const void* view, const char* text);

// The main frame's docked panes: the frame publishes how they take a label
// for a selection update. False when no frame is published (the main
// window is not the program's frame).
class TLabel;
using TFramePanesUpdate = std::function<void(TLabel* label)>;
void PublishFramePanesUpdate(TFramePanesUpdate update);
bool UpdateFramePanes(TLabel* label);

// The dimensions bar of a view's child window: shown for a label, hidden,
// or its values shown again.
constexpr int DimensionsBarShow = 1;
constexpr int DimensionsBarHide = 2;
constexpr int DimensionsBarUpdate = 3;
using TDimensionsBarAction = std::function<void(TWindow* child, TLabel* label, int action)>;
void PublishDimensionsBar(TDimensionsBarAction action);
void ApplyDimensionsBar(TWindow* child, TLabel* label, int action);

// A label view is being destroyed: the application's bars forget it.
using TViewClosingHook = std::function<void(TWindow* view)>;
void PublishViewClosing(TViewClosingHook hook);
void NotifyViewClosing(TWindow* view);
