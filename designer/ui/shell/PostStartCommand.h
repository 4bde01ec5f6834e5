// Helpers of the post-start command (lumoApp::PostStartCommand) that do
// not need a running application: the commands this installation hides, the
// rejoining of file names that arrived split at blanks, and the reopening of
// the labels that the restart manager's end of the previous run saved.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class TDocManager;

// Commands the post-start command hides beyond the frame's fixed list, in
// order: CM_PRINTERFAMILYTOOLS unless the printer family is "Primera" or
// "EPSON"; CM_CUSTOMEXPORT without custom export; CM_EXTRAVARIANT without the
// further variant switch; CM_TOOL_TEXTVARKIND1 without prompt fields;
// CM_DOWNLOADER when the downloader's automation class is not registered.
std::vector<UINT> PostStartHiddenCommands();

// A label or stock named on the command line as the program opens it: a
// relative name completed with the folder the program runs in (Windows
// names read as this system's first), "." and ".." parts resolved by name;
// an absolute name as given.
std::string CompleteCommandLinePath(const std::string& name);

// The file name of the file argument at index of arguments (the command line
// without the program path). A path with blanks given without quotes arrives
// split into several arguments: when the argument is not an existing file
// and names no root or drive, the arguments before it are joined to it with
// blanks, one by one, until the joined name is an existing file. The join
// never reaches over an option or over another file argument (".lbl",
// ".lbt", ".stk", ".job"); when no joined name exists the argument is taken
// as given.
std::string RejoinSplitName(const std::vector<std::string>& arguments, size_t index);

// The registration step: at the first option beginning with "unregserver"
// the document icons are removed (in a registration run) and the answer is
// true: the post-start command ends there. Otherwise a registration run
// writes the document icons, and the answer is false.
bool PostStartRegistration(const std::vector<std::string>& commandLine, bool registrationRun);

// What reopening the labels kept for a restart did.
struct TRestartReopen {
    bool WasClosed = false;              // "WasRMClosed" of section GENERAL
    int Reopened = 0;                    // documents made again
    std::vector<std::string> KeptCopies; // copies whose document could not be made
    std::vector<std::string> Problems;   // what went wrong, one line each
    std::string KeptList;                // where the list was kept (problems only)
};

// Reads the restart file at iniPath (RestartList.h): sets
// DeskTop.WasRestartManagerClosed from "WasRMClosed" and, when it is set,
// makes a document again from each temporary copy listed, with the template
// that matches the copy; the document gets its original path and modified
// mark, and the copy is deleted. Nothing is lost on bad input: a copy whose
// document could not be made is kept; an entry that names a missing file, or
// a file outside the temporary folder, is left alone; a list whose count is
// unusable reopens nothing. Each problem is logged and listed in Problems.
// Without problems the restart file is deleted (also when "WasRMClosed" is
// 0); with problems it is kept, unchanged, as KeptRestartListPath.
TRestartReopen ReopenRestartFiles(TDocManager& manager, const std::string& iniPath);
// The message that tells the user of the problems of a reopening.
std::string RestartProblemsText(const TRestartReopen& result);
