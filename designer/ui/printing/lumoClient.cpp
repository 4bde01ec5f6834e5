#include "designer/ui/printing/lumoClient.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/printing/APXPrintOut.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/TLangDialog.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TMDIChild.h"

DEFINE_RESPONSE_TABLE1(lumoClient, TMDIClient)
    EV_WM_TIMER,
    EV_WM_ERASEBKGND,
    EV_WM_SIZE,
    EV_WM_SYSCOLORCHANGE,
    EV_MESSAGE(WM_DROPFILES, EvDropFilesForward),
    EV_COMMAND(CM_PRINTACTIVE, CmFilePrint),
    EV_COMMAND_ENABLE(CM_PRINTACTIVE, CePrint),
    EV_COMMAND(CM_PRINTERSETUP, CmPrinterSetup),
    EV_COMMAND_ENABLE(CM_PRINTERSETUP, CePrinterSetup),
    EV_COMMAND(CM_PRINTALTERNATE, CmFilePrintAlternate),
    EV_COMMAND_ENABLE(CM_PRINTALTERNATE, CePrint),
    EV_COMMAND(CM_PRINTERPROPERTIES, CmPrinterProperties),
    EV_COMMAND_ENABLE(CM_PRINTERPROPERTIES, CePrinterSetup),
    EV_COMMAND(CM_LABELSETUP, CmLabelSetup),
    EV_COMMAND_ENABLE(CM_LABELSETUP, CeLabelSetup),
    EV_COMMAND(CM_LANGUAGE, CmLanguage),
    EV_COMMAND(CM_SNAPTOGRID, CmSnapToGrid),
    EV_COMMAND_ENABLE(CM_SNAPTOGRID, CeSnapToGrid),
    EV_COMMAND(CM_SHOWGRID, CmShowGrid),
    EV_COMMAND_ENABLE(CM_SHOWGRID, CeShowGrid),
    EV_COMMAND(CM_PRINTONELABEL, CmPrintOneLabel),
    EV_COMMAND_ENABLE(CM_PRINTONELABEL, CePrintOneLabel),
    EV_COMMAND(CM_LABELPROPERTIES, CmLabelProperties),
    EV_COMMAND_ENABLE(CM_LABELPROPERTIES, CeLabelProperties),
    EV_COMMAND(CM_ADVANCEDEXPORT, CmAdvancedExport),
    EV_COMMAND_ENABLE(CM_ADVANCEDEXPORT, CeAdvancedExport),
    EV_COMMAND(CM_VIEWPRINTERELEMENTS, CmViewPrinterElements),
    EV_COMMAND_ENABLE(CM_VIEWPRINTERELEMENTS, CeViewPrinterElements),
    EV_COMMAND(CM_VIEWPRINTERCOUNTERS, CmViewPrinterCounters),
    EV_COMMAND_ENABLE(CM_VIEWPRINTERCOUNTERS, CeViewPrinterCounters),
    EV_COMMAND(CM_EXTRAVARIANT, Cm748),
    EV_COMMAND_ENABLE(CM_EXTRAVARIANT, Ce748),
    EV_COMMAND(CM_VARIABLEVIEWMODE0, CmVariableViewMode0),
    EV_COMMAND_ENABLE(CM_VARIABLEVIEWMODE0, CeVariableViewMode0),
    EV_COMMAND(CM_VARIABLEVIEWMODE1, CmVariableViewMode1),
    EV_COMMAND_ENABLE(CM_VARIABLEVIEWMODE1, CeVariableViewMode1),
    EV_COMMAND(CM_SHOWHEADERLABEL, CmShowHeaderLabel),
    EV_COMMAND_ENABLE(CM_SHOWHEADERLABEL, CeShowHeaderLabel),
    EV_COMMAND(CM_SHOWTRAILERLABEL, CmShowTrailerLabel),
    EV_COMMAND_ENABLE(CM_SHOWTRAILERLABEL, CeShowTrailerLabel),
    EV_COMMAND(CM_SHOWDATALABEL, CmShowDataLabel),
    EV_COMMAND_ENABLE(CM_SHOWDATALABEL, CeShowDataLabel),
    EV_COMMAND(CM_INSERTLABEL, CmInsertLabel),
    EV_COMMAND_ENABLE(CM_INSERTLABEL, CeInsertLabel),
    EV_COMMAND_ENABLE(CM_ROTATE180, CeUpdateToolBarLayout),
END_RESPONSE_TABLE;

lumoClient::lumoClient(std::function<int()> printerCheck) : PrinterCheck(std::move(printerCheck)) {}

bool lumoClient::EvEraseBkgnd(HDC dc)
{
    FillGradientRect(dc, GetClientRect(), COLORREF(-1), GetSysColor(COLOR_3DFACE));
    if (IsGradientAvailable())
        return true;
    // Nothing was drawn: the framework's plain background instead.
    return TMDIClient::EvEraseBkgnd(dc);
}

void lumoClient::CmLanguage()
{
    // In context help the command shows its topic instead.
    if (HelpPending) {
        HelpPending = false;
        ShowHelp(GetHandle(), HELP_CONTEXT, CM_LANGUAGE);
        return;
    }
    TLangDialog dialog(this, DialogLanguage);
    dialog.Execute();
}

lumoClient::~lumoClient()
{
    // A session still open is closed with the client, while the windows
    // it tells are still there.
    if (Job.HasOpenSession()) {
        try {
            Job.EndSession();
        } catch (const std::exception&) {
        }
    }
}

std::vector<TWindow*> lumoClient::GetViews() const
{
    std::vector<TWindow*> views;
    for (TMDIChild* child : GetChildrenInWindowOrder())
        if (TWindow* client = child ? child->GetClientWindow() : nullptr)
            views.push_back(client);
    return views;
}

void lumoClient::NotifyViews(const char* section)
{
    for (TWindow* window : GetViews()) {
        if (auto* label = dynamic_cast<lumoView*>(window))
            label->SettingChanged(section);
        else if (auto* stock = dynamic_cast<TStockView*>(window))
            stock->SettingChanged(section);
    }
}

void lumoClient::ReloadStockFlags()
{
    // The stock manager may have changed a stock: every label re-reads the
    // flags of the stock it names.
    for (TWindow* window : GetViews())
        if (auto* view = dynamic_cast<lumoView*>(window))
            if (TLabel* label = view->GetLabel())
                label->ApplyStockFlags();
}

void lumoClient::StartPrinterRecheckTimer()
{
    // Setting the timer again restarts its period: notices that follow each
    // other within the period lead to one re-check.
    if (IsWindow())
        SetTimer(PrinterRecheckTimer, PrinterRecheckDelay);
}

bool lumoClient::IsBusy() const
{
    return CommandFileRunning || RunningPrintJobs() > 0;
}

void lumoClient::EvTimer(UINT timerId)
{
    if (timerId != PrinterRecheckTimer)
        return;
    // While busy (or the printer setup dialog is open), the check waits
    // for the next tick.
    if (IsBusy() || SetupBusy)
        return;
    KillTimer(PrinterRecheckTimer);
    RecheckPrinters();
}

void lumoClient::RecheckPrinters()
{
    ++RecheckCount;
    RunLog("...Printer settings changed, checking the printers again\r\n");
    if (PrinterCheck)
        PrinterCheck();
    else
        VerifyPrinters(nullptr, false);
    NotifyViews("devices");
    PrinterChanged = 0;
}

void lumoClient::StartPrintJob()
{
    CountPrintJobs(1);
}

void lumoClient::EndPrintJob()
{
    CountPrintJobs(-1);
}

lumoView* lumoClient::ActiveLabelView() const
{
    TMDIChild* child = GetActiveMDIChild();
    return child ? dynamic_cast<lumoView*>(child->GetClientWindow()) : nullptr;
}

void lumoClient::CmPrintActive()
{
    lumoView* view = ActiveLabelView();
    RunLog("...Print of the active label asked for (%s)\r\n",
           view ? view->GetLumoDocument().GetTitle() : "no label open");
    PrintActiveLabel(1);
}

void lumoClient::CmSamplePrint()
{
    lumoView* view = ActiveLabelView();
    if (!view)
        return;
    RunLog("...Sample print of \"%s\" asked for\r\n", view->GetLumoDocument().GetTitle());
    PrintOneLabel();
}
