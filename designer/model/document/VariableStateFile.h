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

#include <map>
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

// ---- Jobs sharing a state file
//
// Print jobs of several designers (or of a command file and the designer)
// may print the same label at the same time, or two labels that share one
// state file (box.lbl and box.lbt both keep box.dvv). A job holds the state
// file's lock from the moment it takes the kept values in until it has
// written them back, so that the next job on that state file waits and then
// goes on from the values this one kept: no counter value is printed twice.

// The exclusive lock of one state file: an flock on a lock file beside it
// (box.dvv.lock), made when the lock is taken and removed when it is given
// back, so that nothing is left in the folder. Holders in one process share
// the lock of a state file.
class TVariableStateLock {
public:
    TVariableStateLock() = default;
    TVariableStateLock(const TVariableStateLock&) = delete;
    TVariableStateLock& operator=(const TVariableStateLock&) = delete;
    ~TVariableStateLock() { Release(); }

    // Waits until this holder has the lock of the state file at statePath.
    // False when no lock file can be made or opened (a folder that cannot be
    // written, where the state file cannot be written either).
    bool Acquire(const std::string& statePath);
    void Release();
    bool Held() const { return !lockPath_.empty(); }
    // Why the last Acquire failed: the lock file's name and the system's
    // reason.
    const std::string& Why() const { return why_; }

private:
    std::string lockPath_;
    std::string why_;
};

// The lock file of the state file at statePath ("box.dvv.lock"; the state
// file's name shortened from its end where the two pass 255 bytes).
std::string VariableStateLockPath(const std::string& statePath);

// What the variables keep in a state file, one entry per line that they
// would write (keyed by kind and name): the kept value with its step count,
// the roll-over date or time.
using TKeptState = std::map<std::string, std::string>;
TKeptState KeptStateOf(const TVars& vars);

// Takes the lines of a state file's text (as another job wrote it) for the
// variables whose kept state is still `known` (what this label last read or
// wrote); a variable whose kept state changed here since keeps its own.
// known is brought up to what was taken.
void MergeVariableState(const std::string& text, TKeptState& known, TVars& vars);

// The state file's text; empty when there is none (or no path).
std::string ReadVariableStateText(const std::string& labelPath);
