// The variable state file: the part of a label's variable state that
// changes with every print run without the label being saved (the last
// value of prompted variables whose default is the last value used, and
// the moments counters last rolled over). It is a small text file beside the
// label file, with the label file's name and the extension ".dvv", one line
// per value or roll-over, fields separated by TAB, lines ended by CR LF:
//
//   name TAB value TAB count [TAB utf8value]
//   name TAB day TAB month TAB year TAB ROLLOVERDATE [SPACE moment]
//   name TAB hour TAB minute TAB second TAB ROLLOVERTIME
//
// The file belongs to a saved label file: a label without a path has none.
// The label writes it when it saves its variables into its file; a print
// run that changes the state calls WriteVariableStateFile itself.
#pragma once

#include <string>

class TVars;

// The state file of a label file ("box.lbl" gives "box.dvv" in the same
// folder); empty for an empty label path.
std::string VariableStateFilePath(const std::string& labelPath);

// The file's text for the variables (in list order); empty when no
// variable has state to keep.
std::string FormatVariableState(const TVars& vars);
// Takes the state of the text into the variables the lines name. A last
// line without a line end is not used; damaged lines change nothing.
void ApplyVariableState(const std::string& text, TVars& vars);

// Writes the state file of the label file at labelPath (atomically), or
// removes it when no variable has state to keep. Nothing for an empty
// path. False when the file could not be written or removed.
bool WriteVariableStateFile(const std::string& labelPath, const TVars& vars);
// Reads the state file of the label file at labelPath into the variables;
// nothing when there is no such file (or no path).
void ReadVariableStateFile(const std::string& labelPath, TVars& vars);
