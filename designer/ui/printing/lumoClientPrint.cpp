// The print commands of the MDI client: the print dialog's loop
// (PrintActiveLabel), the single-label print and the variable export's
// target choice; and what the print-job engine asks of the windows (the
// simulation window, the print-to-file dialog, the view after a print).
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/frame/LabelWindow.h"

#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/MessageIds.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/printing/ClientIds.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/folders/Folders.h"
#include "designer/model/document/PrinterElementChecks.h"
#include "platform/win/printing/Spooler.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Where the print-to-file dialog opens: the folder of the last file chosen
// there, at first the labels folder; Documents while neither is known.
std::string PrintToFileFolder()
{
    return DeskTop.PrintLabelsDirectory.empty() ? DocumentsFolder() : DeskTop.PrintLabelsDirectory;
}

lumoView* ViewOf(TLabel* label)
{
    return label ? dynamic_cast<lumoView*>(LabelWindow(label)) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- what the job asks of the windows

void lumoClient::Simulate(TLabel& label, TProductionParams& params, TPrintKind kind, bool window, bool quiet)
{
    RunSimulation(ViewOf(&label), &label, params, int32_t(kind), window ? 1 : 0, quiet ? 1 : 0);
}

bool lumoClient::ChoosePrintFile(const std::string& proposal, std::string& file)
{
    const std::string folder = PrintToFileFolder();
    TOpenSaveDialog::TData data(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Print file (*.prn)|*.prn|", nullptr,
                                folder.empty() ? nullptr : folder.c_str(), "prn");
    if (!proposal.empty())
        data.SetFileName(proposal);
    if (TFileSaveDialog(this, data, "Print to file").Execute() != IDOK)
        return false;
    file = data.FileName;
    DeskTop.PrintLabelsDirectory = std::filesystem::path(file).parent_path().string();
    return true;
}

void lumoClient::JobEnded(TLabel& label)
{
    lumoView* view = ViewOf(&label);
    if (!view)
        return;
    if (TWindow* frame = view->GetParentO())
        PostMessage(WM_MDIACTIVATE, WPARAM(frame->GetHandle()), 0);
    view->TakeModeAfterPrint();
}

HWND lumoClient::NoticeOwner() const
{
    return IsWindow() ? GetHandle() : nullptr;
}

// The simulation run is in lumoSimulation.cpp.

// ---------------------------------------------------------------- the print commands

void lumoClient::CmPrintAlternate()
{
    PrintActiveLabel(2);
}

void lumoClient::PrintActiveLabel(int mode)
{
    lumoView* view = ActiveLabelView();
    TLabel* label = view ? view->GetLabel() : nullptr;
    if (!label)
        return;
    TProductionParams params;
    InitProductionParams(params);
    ComputeOperatorLevels(label->GetSVisor());
    params.PrintFlags |= 1;
    int current = mode;
    for (int round = 0;; ++round) {
        ExtLumoError().Clear();
        TPrintJob::ClearValueLists(*label);
        APXProdDialog dialog(this, label, &params, current == 2, &DialogSwitch);
        const int r = dialog.Execute();
        if (r <= 0)
            break;
        params.UseCurrProdInfo = 1;
        // The label keeps the accepted parameters.
        ProductionParamsFromText(label->GetKeptPrintParams(), ProductionParamsToText(params));
        if (r == 2) {
            current = 2;
            const TPrintSetFields before(params);
            params.PrintState = 0;
            try {
                RunSimulation(view, label, params, 2, 1, 0);
            } catch (const TXOwl&) {
            }
            // The run changes the quantity; the request gets it back.
            const int32_t state = params.PrintState;
            before.Restore(params);
            params.PrintState = state;
            // The simulation window's way back to the print dialog.
            if (state == 2)
                continue;
        }
        // A print, or the simulation window asked to print the values shown.
        if (r == 1 || params.PrintState == 3) {
            current = 1;
            // The job's many lookups of its printer ask the system's print
            // queues once for each thing.
            TSpoolerSnapshot queues;
            Job.PrintAccepted(*label, params);
        }
        params.PrintedSoFar = 0;
        params.LastPageNumber = -1;
        params.PrintedAtPageStart = 0;
        label->RefreshObjects();
        view->Invalidate();
        if (params.CloseAfterPrint)
            break;
    }
    TPrintJob::RestoreOutsideVariables(*label);
    TPrintJob::BackToEditing(*label);
    RepaintViews();
}

void lumoClient::RepaintViews()
{
    for (TWindow* window : GetViews())
        window->Invalidate();
}

// ---------------------------------------------------------------- single label

void lumoClient::PrintOneLabel()
{
    lumoView* view = ActiveLabelView();
    if (TLabel* label = view ? view->GetLabel() : nullptr)
        Job.PrintOneLabel(*label);
}

// ---------------------------------------------------------------- variable export

void lumoClient::CmAdvancedExport()
{
    lumoView* view = ActiveLabelView();
    TLabel* label = view ? view->GetLabel() : nullptr;
    if (!label)
        return;
    if (const int error = label->CheckObjectsSupport(3)) {
        TellPrintMessage(error);
        return;
    }
    const TFunctionCapsRecord caps = label->GetSVisor().GetFunctionCaps();
    const int longest = int16_t(ReadLE16(caps.Bytes + ExportNameLengthOffset));
    if (longest > 0 && label->Document && label->Document->GetDocPath()) {
        const std::string name = std::filesystem::path(label->Document->GetDocPath()).stem().string();
        if (int(name.size()) > longest) {
            const int n = std::min(longest, 16);
            std::string first, second;
            LoadStringById(nullptr, StringLongestLabelName, first);
            LoadStringById(nullptr, StringLabelNameUsed, second);
            char detail[512];
            std::snprintf(detail, sizeof detail, "%s %d\r\n%s %s", first.c_str(), n, second.c_str(),
                          name.substr(0, size_t(n)).c_str());
            ExtLumoError().AddMessage(TLumoContents(detail), TLumoContents(""));
            int32_t answer = 2;
            try {
                ShowMessageById(nullptr, msg::LabelNameShortened, &answer);
            } catch (const std::exception&) {
                answer = 2;
            }
            if (answer != 1)
                return;
        }
    }
    int target = 0;
    const int count = int16_t(ReadLE16(caps.Bytes + TFunctionCapsRecord::TargetCountOffset));
    if (label->Settings.PrintStoreState == 1) {
        const int32_t current = label->GetCurrentStoreLocation();
        target = current != -1 ? current : label->GetStoreLocation();
        if (target == -1)
            target = 1;
    } else if (count > 1) {
        const int targets = std::min(count, int(TFunctionCapsRecord::MaxTargets));
        TAdvancedExport dialog(this);
        dialog.SetItems(reinterpret_cast<const char*>(caps.Bytes + TFunctionCapsRecord::TargetNamesOffset), targets);
        if (dialog.Execute() != IDOK)
            return;
        target = dialog.GetSelection() < 0 ? 1 : dialog.GetSelection();
    }
    // A target the driver does not list is refused.
    if (target < 0 || target >= int(TFunctionCapsRecord::MaxTargets) || (count > 1 && target >= count)) {
        TellPrintMessage(MessageExportTargetRefused, std::to_string(target));
        return;
    }
    Job.ExportVariables(*label, target, std::string(), false);
}
