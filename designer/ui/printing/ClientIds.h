// Numbers of the language module that the MDI client's print-job engine
// uses: the errors a print job ends with and the texts of its notices.
#pragma once

#include "platform/win/types/WinTypes.h"

// The errors (TXOwl codes, shown as the module's messages) of a print job
// of types 1 and 7 and of a windowed simulation: stopped by the user, and
// not printed.
constexpr int ErrorPrintStopped = 6515;
constexpr int ErrorPrintFailed = 32742;

// The two lines of the notice for a label name longer than the export
// target takes: the longest name, and the name used.
constexpr UINT StringLongestLabelName = 9192;
constexpr UINT StringLabelNameUsed = 9193;
