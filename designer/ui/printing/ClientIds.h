// Numbers of the language module that the MDI client's print-job engine
// uses: the texts of its notices (the errors a job ends with are the
// print-job engine's, TPrintJob.h).
#pragma once

#include "designer/model/printing/TPrintJob.h"
#include "platform/win/types/WinTypes.h"

// The two lines of the notice for a label name longer than the export
// target takes: the longest name, and the name used.
constexpr UINT StringLongestLabelName = 9192;
constexpr UINT StringLabelNameUsed = 9193;
