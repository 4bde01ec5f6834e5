// The list of labels kept for a restart ("RestartManager.ini"): written by
// the main frame when the session ends (TLumoFrame::SaveForRestart), read by
// the post-start command of the next start (ReopenRestartFiles).
//
//   [GENERAL]
//   WasRMClosed=1            the labels were kept when the session ended
//   [FILES]
//   nFiles=n                 number of entries (decimal)
//   FileOrig<i>=path         the label's own path; empty for an untitled one
//   FileTemp<i>=path         its copy in the temporary folder
//   FileDirty<i>=0|1         1 when it had unsaved changes
//
// The reader trusts nothing in the file: a count that is not a plain
// number of at most MaxRestartFiles makes the whole list unusable; an entry
// without a copy, or with a path longer than MaxRestartPath, is a problem
// of that entry; a modified mark that is not "0" counts as modified (the
// safe side: closing the label then asks).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Most entries a list may hold, and the longest path taken from it.
constexpr int MaxRestartFiles = 1000;
constexpr size_t MaxRestartPath = 4096;

struct TRestartEntry {
    int Number = 0;         // i of its keys
    std::string Original;   // FileOrig<i>
    std::string Copy;       // FileTemp<i>
    bool Dirty = false;     // FileDirty<i>
};

struct TRestartList {
    bool WasClosed = false;  // GENERAL WasRMClosed is not 0
    bool CountValid = true;  // nFiles is usable (missing reads as 0)
    int Count = 0;
    std::vector<TRestartEntry> Entries;    // usable entries, in order
    std::vector<std::string> Problems;     // one line per fault found
};

// Reads section FILES given as GetPrivateProfileSection answers it: "key=value"
// strings, each ended by a zero (a missing last zero is tolerated). Keys
// compare without regard to case; of two equal keys the first counts; a
// value in a pair of double quotes loses them.
TRestartList ParseRestartFiles(std::string_view section);

// Reads the list file (WasRMClosed and section FILES). A file that cannot be
// read, or whose section FILES is too long to be a list of ours, is a
// problem with an unusable count.
TRestartList ReadRestartList(const std::string& iniPath);

// Where a list with problems is kept for the user: the list's name with
// ".kept" before its extension ("RestartManager.kept.ini").
std::string KeptRestartListPath(const std::string& iniPath);

// A value of the list as a message shows it: control characters as "?",
// cut after limit characters (marked by "...").
std::string RestartListText(std::string_view text, size_t limit = 200);

// A copy the list may name: a file directly in the temporary folder, where
// the main frame writes its copies. Only such copies are deleted once their
// label is open again.
bool IsRestartCopyPath(const std::string& path);
