/*
 * Defines the process-wide flags and keeps the print job count private to these functions, so
 * callers change it through CountPrintJobs.
 */
#include "designer/model/services/ApplicationState.h"

bool HelpPending = false;
bool CommandFileRunning = false;
std::string CommandPrinterName;
bool CommandRoutingOn = true;
int PreselectedVariableKind = -1;

namespace {

int printJobCount = 0;

} // namespace

int RunningPrintJobs()
{
    return printJobCount;
}

void CountPrintJobs(int delta)
{
    printJobCount += delta;
    // With a count of 1, a delta of -3 gives -2, which is stored as 0.
    if (printJobCount < 0)
        printJobCount = 0;
}
