// State of the running application that the subsystems below it read or
// change without knowing the application: the help-pending and
// command-file flags and the count of running print jobs, which the print
// jobs keep here and the windows read. (What a label tells the windows that
// show it goes through its views: TLabelViews.)
#pragma once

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

// The print jobs running in the program.
int RunningPrintJobs();
// Adds delta to the count; the count never goes below 0.
void CountPrintJobs(int delta);
