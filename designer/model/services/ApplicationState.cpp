#include "designer/model/services/ApplicationState.h"

bool HelpPending = false;
bool CommandFileRunning = false;
std::string CommandPrinterName;
bool CommandRoutingOn = true;
int PreselectedVariableKind = -1;

namespace {

int* printJobCounter = nullptr;
TStatusBarText printerNameText;
TStatusBarText fileNameText;
TStatusBarText messageText;
TLabelSetupRefresh labelSetupRefresh;
TFramePanesUpdate framePanesUpdate;
TDimensionsBarAction dimensionsBarAction;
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

void PublishLabelSetupRefresh(TLabelSetupRefresh refresh)
{
    labelSetupRefresh = std::move(refresh);
}

void RefreshAfterLabelSetup(TWindow* child, int unit)
{
    if (labelSetupRefresh)
        labelSetupRefresh(child, unit);
}

void PublishStatusBarMessage(TStatusBarText message)
{
    messageText = std::move(message);
}

void ShowMessageInStatusBar(const void* view, const char* text)
{
    if (messageText)
        messageText(view, text);
}

void ShowFileNameInStatusBar(const void* view, const char* text)
{
    if (fileNameText)
        fileNameText(view, text);
}

void PublishFramePanesUpdate(TFramePanesUpdate update)
{
    framePanesUpdate = std::move(update);
}

bool UpdateFramePanes(TLabel* label)
{
    if (!framePanesUpdate)
        return false;
    framePanesUpdate(label);
    return true;
}

void PublishDimensionsBar(TDimensionsBarAction action)
{
    dimensionsBarAction = std::move(action);
}

void ApplyDimensionsBar(TWindow* child, TLabel* label, int action)
{
    if (dimensionsBarAction)
        dimensionsBarAction(child, label, action);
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
