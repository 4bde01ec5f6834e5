// The designer's program entry: crash and restart preparation, the passes
// over the command line that set the start-up flags, the OLE registrar,
// registration runs that end before any window exists, and the hand-over
// to the application object.
//
// Options (see CommandLine.h for what an option token is; keywords match
// the beginning of the option text, case ignored, unless said otherwise):
//   regserver, unregserver   a registration run: the registrar writes or
//                            removes the server's registration and the
//                            DefaultIcon keys, and the program ends (0 when
//                            the registration was written or removed)
//   automation, embedding    started by OLE: automation mode, silent
//   log                      (the whole option text) run log on
//   silent                   no user interface
//   nolumo                   (the whole option text, case kept) the maker's
//                            label-printer drivers count as ordinary drivers
//   LANG=xyz                 language of the run: the 3 characters after
//                            "=" in upper case (fewer than 3: none); only
//                            the first such option counts, and only when
//                            its code ends within the first 260 characters
//                            of the command line (arguments joined by blanks)
//   i, x                     (whole option texts) with a command file
//                            (a file argument ending in ".job"): silent
// File arguments, and the options the post-start command acts on (print,
// restart reopening, dde), are left for it; StartupDecision says what the
// command line asks for, read from whole arguments.
#pragma once

#include "designer/model/services/ProgramFlags.h"

#include <functional>
#include <string>
#include <vector>

// Version written to the run log when the option "log" switches it on.
constexpr int ProgramVersionMajor = 2;
constexpr int ProgramVersionMinor = 5;
constexpr int ProgramVersionRelease = 0;
constexpr int ProgramVersionBuild = 9348;

// What program entry decided from the command line. The same values are
// set in the start-up globals (ProgramFlags.h, DeskTop).
struct TStartupDecision {
    // Start-up flags.
    bool RegistrationRun = false;
    bool AutomationMode = false;
    bool StartedByOle = false;
    bool Silent = false;
    bool NoLumoFlag = false;
    bool MachineKeyWritable = false;
    bool SingleUse = false;
    std::string CommandLineLanguage;
    // The run log's file, when the option "log" switched it on.
    std::string RunLogFile;

    // Options the registrar recognised.
    bool RegisterOption = false;
    bool UnregisterOption = false;
    bool EmbeddingOption = false;
    // The server's tables were written (register option) or removed
    // (unregister option).
    bool RegistrationDone = false;
    // The command line without the registrar's options (program path not
    // included): the application's initial command line.
    std::vector<std::string> CommandLine;

    // What the command line asks of the post-start command, from whole
    // arguments: restart reopening (option "restartmanager"), a print
    // request (option "p" followed by a further argument), the command-file
    // mode (0; 1 with option "i"; 2 with option "x"), a DDE start (option
    // "dde"), the command file (the first file argument ending in ".job"),
    // and the label (".lbl", ".lbt") and stock (".stk") files, each exactly
    // as given.
    bool RestartRequest = false;
    bool PrintRequest = false;
    int CommandFileMode = 0;
    bool DdeStart = false;
    std::string CommandFile;
    std::vector<std::string> LabelFiles;
    std::vector<std::string> StockFiles;

    // The program ends here (a registration run) with ExitCode: 0, or 1
    // when the server's tables could not be written or removed (the user
    // may not write the machine's settings, or the registry failed).
    bool Finished = false;
    int ExitCode = 0;
};

// The last decision of program entry (the application object reads it).
extern TStartupDecision StartupDecision;

// The arguments after the program path, in the order given.
extern std::vector<std::string> InitialCommandLine;

// Runs the command-line analysis of program entry on an argument vector
// (element 0 the program's path): sets the start-up globals, switches the
// run log on, reads the language table in automation mode, reads and on a
// registration run writes "SingleUse" of the machine's section "Special",
// creates the registrar (Registrar) and performs a registration run. The
// globals are first reset to their initial values. Exceptions pass to the
// caller.
TStartupDecision AnalyseCommandLine(const std::vector<std::string>& arguments);

// What program entry hands over to: reading the look of the splash screen,
// and creating and running the application object (its result is the exit
// code). An empty hook is skipped; without RunApplication the exit code is 0.
struct TProgramHooks {
    std::function<void()> ReadSplashSettings;
    std::function<int(const TStartupDecision&)> RunApplication;
};

// The program entry: prepares crash handling, copies argument 0 into
// ProgramPath, reads the splash settings, analyses the command line and,
// unless it was a registration run (which gives its own exit code), runs
// the application.
// An exception that escapes the analysis or the application is shown in a
// message box captioned "Exception" and gives -1.
// The registry changes of the start-up wait in memory and each hive file is
// written once, when the start-up ends (EndStartupRegistryBatch) or at the
// latest when ProgramMain returns.
int ProgramMain(int argc, char* argv[], const TProgramHooks& hooks);
int ProgramMain(const std::vector<std::string>& arguments, const TProgramHooks& hooks);

// Ends the start-up's registry batch begun by ProgramMain: the waiting
// changes are written. Called when the application's start-up is done;
// nothing happens when no batch is active.
void EndStartupRegistryBatch();
