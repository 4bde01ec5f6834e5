/*
 * Keeps small pieces of shared state and the hooks that lead to the print job counter and the
 * status bar; calls through an unpublished hook do nothing.
 */
#include "designer/shell/services/ApplicationState.h"

bool HelpPending = false;
bool CommandFileRunning = false;

namespace {

int* printJobCounter = nullptr;
TStatusBarText printerNameText;
TStatusBarText fileNameText;

} // namespace

// The pointer itself is kept, so the counter must live until another one or null is published.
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
    // Held at zero: one running job and a delta of -2 leave 0.
    if (*printJobCounter < 0)
        *printJobCounter = 0;
}

void PublishStatusBarTexts(TStatusBarText printerName, TStatusBarText fileName)
{
    printerNameText = std::move(printerName);
    fileNameText = std::move(fileName);
}

void ShowPrinterNameInStatusBar(const void* view, const char* text)
{
    if (printerNameText)
        printerNameText(view, text);
}

void ShowFileNameInStatusBar(const void* view, const char* text)
{
    if (fileNameText)
        fileNameText(view, text);
}
