#include "designer/model/services/ApplicationState.h"

bool HelpPending = false;
bool CommandFileRunning = false;
std::string CommandPrinterName;
bool CommandRoutingOn = true;
int PreselectedVariableKind = -1;

namespace {

int* printJobCounter = nullptr;
TViewClosingHook viewClosing;

} // namespace

void PublishPrintJobCounter(int* counter)
{
    printJobCounter = counter;
}

int RunningPrintJobs()
{
    return printJobCounter ? *printJobCounter : 0;
}

void CountPrintJobs(int delta)
{
    if (!printJobCounter)
        return;
    *printJobCounter += delta;
    if (*printJobCounter < 0)
        *printJobCounter = 0;
}

void PublishViewClosing(TViewClosingHook hook)
{
    viewClosing = std::move(hook);
}

void NotifyViewClosing(TWindow* view)
{
    if (viewClosing)
        viewClosing(view);
}
