// The print-job engine of the MDI client: print requests of command files
// and documents (Print), the print commands (PrintActiveLabel), the print of
// one label job (PrintLabel), the quiet run, print sessions, the
// single-label print and the variable export.
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/services/MessageIds.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/printing/APXPrintOut.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/printing/ClientIds.h"
#include "designer/model/printing/PrintRequest.h"
#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/document/TSVisor.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/variables/TVar.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/printing/PrintedFile.h"
#include "platform/win/types/GlobalMemory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Shows a message; a message server that cannot be reached leaves the
// message in the run log.
void Tell(int id, const std::string& parameter = std::string())
{
    RunLog("....Print message %d %s\r\n", id, parameter.c_str());
    try {
        ShowMessageById(nullptr, id, nullptr, parameter.empty() ? nullptr : parameter.c_str());
    } catch (const std::exception& e) {
        RunLog("....Message %d not shown: %s\r\n", id, e.what());
    }
}

// The text of the status bar and the run log after a print into a file.
constexpr UINT StringPrintedToFile = 9470;

// Tells the user where a print into a file went: the status bar of the
// label's window and the run log name the file as it was given (UTF-8, any
// script). Nothing for a print that went to a printer or failed.
void TellPrintedFile(TLabel* label, const std::string& file)
{
    if (file.empty())
        return;
    std::string text;
    if (LoadStringById(nullptr, StringPrintedToFile, text) == 0)
        text = "Printed to %s";
    text = AnsiToUtf8(text);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, file);
    RunLog("....Printed to the file %s\r\n", file.c_str());
    if (label && label->Window)
        ShowMessageInStatusBar(label->Window->GetParent(), text.c_str());
}

// The temporary file an APPEND print goes to before it is added to its
// target (empty outside such a print).
std::string& AppendTemporary()
{
    static std::string name;
    return name;
}

bool IsAppendTemporary(const char* output)
{
    return output && !AppendTemporary().empty() && AppendTemporary() == output;
}

// The folder of the last file chosen in the print-to-file dialog.
std::string& LastPrintToFileFolder()
{
    static std::string folder;
    return folder;
}

lumoView* ViewOf(TLabel* label)
{
    return label ? dynamic_cast<lumoView*>(label->Window) : nullptr;
}

// The job name: the command file's (used once), else the document's file
// name, else its title.
std::string JobName(const TLabel& label)
{
    if (!DeskTop.CommandFileJobName.empty()) {
        std::string name = DeskTop.CommandFileJobName;
        DeskTop.CommandFileJobName.clear();
        return name;
    }
    if (label.Document && label.Document->GetDocPath())
        return std::filesystem::path(label.Document->GetDocPath()).filename().string();
    return label.Document ? label.Document->GetTitle() : "";
}

void ClearValueLists(TLabel& label)
{
    for (TVar* var : label.GetVariables())
        var->ClearValueList();
}

// Every variable whose value was set from outside gets its own kind back.
void RestoreOutsideVariables(TLabel& label)
{
    for (TVar* var : label.GetVariables())
        if (var->InputType == VarFromData) {
            var->InputType = var->SavedInputType;
            var->SetLifetime(var->SavedLifetime);
        }
}

void BackToEditing(TLabel& label)
{
    label.DataMode = 0;
    label.ApplyVariableValues(nullptr, true, true);
}

// The fields a label set takes back from the request.
struct TSetCopy {
    int32_t ProdKind, Quantity, PrintedSoFar, LastPageNumber, PrintedAtPageStart, SkipLabels;
    uint8_t PrintToFile, PurePrint;
    int32_t PrintState, PrintFlags;
    explicit TSetCopy(const TProductionParams& p)
        : ProdKind(p.ProdKind), Quantity(p.Quantity), PrintedSoFar(p.PrintedSoFar), LastPageNumber(p.LastPageNumber),
          PrintedAtPageStart(p.PrintedAtPageStart), SkipLabels(p.SkipLabels), PrintToFile(p.PrintToFile),
          PurePrint(p.PurePrint), PrintState(p.PrintState), PrintFlags(p.PrintFlags)
    {
    }
    void Restore(TProductionParams& p, bool withState = true) const
    {
        p.ProdKind = ProdKind;
        p.Quantity = Quantity;
        p.PrintedSoFar = PrintedSoFar;
        p.LastPageNumber = LastPageNumber;
        p.PrintedAtPageStart = PrintedAtPageStart;
        p.SkipLabels = SkipLabels;
        p.PrintToFile = PrintToFile;
        p.PurePrint = PurePrint;
        if (withState)
            p.PrintState = PrintState;
        p.PrintFlags = PrintFlags;
    }
};

int SetPhase(int set, int sets)
{
    return sets <= 1 ? 0 : set == 1 ? 1 : 2;
}

// The outside stock manager hears how many labels a job printed. On the
// print road (after all sets) a stock whose "StockFlags" has bit 0x10 is
// checked and its notice shown unless the run is silent; on the dialog road
// every chosen stock is checked. A manager that cannot be bound has been
// reported and dropped (AcquireStockManager), and is tried again next time.
constexpr int StockNoticeFlag = 0x10;
constexpr int32_t NoStockTextId = 9093;

void TellStockManager(TLabel& label, HWND owner, bool dialogRoad)
{
    if (!label.Settings.UsesStock)
        return;
    const std::string& name = label.Settings.StockName;
    const std::string& location = label.Settings.StockLocation;
    if (dialogRoad) {
        static const std::string noStock = [] {
            std::string text;
            LoadStringById(nullptr, NoStockTextId, text);
            return text;
        }();
        if (location.empty() || location == noStock)
            return;
    }
    if (AcquireStockManager() != 0 || !StockManagerProxy)
        return;
    try {
        TIStockManagerProxy stock(*StockManagerProxy);
        if (!dialogRoad) {
            const std::string settings = stock.GetStockSettings(location, name, "", "");
            TLumoProfile profile = TLumoProfile::TLumoProfileFromText(settings);
            if (!(profile.GetInt("StockFlags", 0) & StockNoticeFlag))
                return;
        }
        const int32_t printed = label.Settings.PrintedInJob;
        RunLog("...Stock \"%s\" told of %d labels\r\n", name.c_str(), printed);
        if (stock.CheckStock(location, name, printed) == 1 && (dialogRoad || !SilentMode))
            stock.ShowStockNotice(int32_t(reinterpret_cast<intptr_t>(owner)), location, name);
    } catch (const std::exception& e) {
        RunLog("....Stock manager failed: %s\r\n", e.what());
        ReportStockManagerError();
        StockManagerProxy.reset();
    }
}

} // namespace

bool WriteVariableProfile(TLabel& label, const std::string& path, std::string* error)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    const bool form = label.UsesProfileForm();
    label.SetProfileForm(true);
    try {
        TProfileIO io(path);
        io.Open();
        io.SetSection("GENERAL", "varonly");
        label.SaveVariables(label.GetVariables(), io, false);
        io.Close();
    } catch (const std::exception& e) {
        label.SetProfileForm(form);
        if (error)
            *error = std::string("\"") + path + "\" cannot be written: " + e.what();
        return false;
    }
    label.SetProfileForm(form);
    return true;
}

// ---------------------------------------------------------------- Print

void lumoClient::Print(int32_t quantity, int32_t skip, int32_t copies, int32_t labelSets, const char* output,
                       int32_t type, lumoDocument* document, std::string request)
{
    TLabel* label = document ? document->GetLabel() : nullptr;
    if (!label)
        return;
    lumoView* view = ViewOf(label);
    label->SuppressValueApplication = label->StopUpdates;

    TOutputSpec spec;
    std::string reason;
    if (!ReadOutputSpec(output, spec, &reason) || (spec.Append && !CanAppendTo(spec.Target, &reason))) {
        Tell(MessageOutputRefused, reason);
        return;
    }
    const TPrintRequestKeys keys = ReadPrintRequestKeys(request);
    TProductionParams params;
    InitProductionParams(params);
    if (quantity == -1) {
        params.ProdKind = 1;
        params.UnlimitedQuantity = 1;
    } else if (quantity == -2) {
        params.ProdKind = 2;
    } else if (quantity > 0) {
        params.Quantity = quantity;
    } else {
        return;
    }
    const int64_t positions = int64_t(label->Settings.LabelCount.X) * label->Settings.LabelCount.Y;
    params.SkipLabels = skip >= 0 && skip <= positions - 1 ? skip : 0;

    const int32_t savedRecall = label->GetRecallPrinting();
    const int32_t savedStockState = label->Settings.PrintStoreState;
    if (keys.RecallPrinting || label->GetRecallPrinting() == 1) {
        if (!label->PrepareRecallPrint()) {
            label->CancelRecallPrint();
            return;
        }
        label->Settings.PrintStoreState = 2;
    }
    if (keys.NormalPrinting) {
        label->SetRecallPrinting(0);
        label->Settings.PrintStoreState = 0;
        label->SetCurrentStoreLocation(-1);
        label->ClearStoreLocationName();
    }
    params.bUsesRFID = keys.WriteRFID ? 1 : 0;
    params.PurePrint = keys.PurePrint ? 1 : 0;

    params.nCopies = copies;
    params.NumberOfLabelSets = std::max(labelSets, 1);
    if (copies >= 2 && params.Quantity >= 1 && params.ProdKind == 0 &&
        !MultiplyQuantity(params.Quantity, copies, params.Quantity)) {
        Tell(MessageQuantityTooLarge, std::to_string(quantity) + " x " + std::to_string(copies));
        label->SetRecallPrinting(savedRecall);
        label->Settings.PrintStoreState = savedStockState;
        return;
    }

    if (type != 1 && type != 7) {
        try {
            RunSimulation(view, label, params, type, 0, 0);
        } catch (const TXOwl&) {
        }
    } else {
        ClearValueLists(*label);
        const bool wasDirty = document->IsDirty();
        label->Settings.PrintedInJob = 0;
        const TSetCopy copy(params);
        try {
            for (int set = 1; set <= params.NumberOfLabelSets; ++set) {
                params.CurrentLabelSet = set;
                copy.Restore(params);
                params.LabelSetPhase = SetPhase(set, params.NumberOfLabelSets);
                if (!spec.Append) {
                    if (type == 1)
                        PrintLabel(view, label, params, type, output && *output ? spec.Target.c_str() : nullptr);
                    else
                        RunSimulation(view, label, params, type, 0, 1);
                    continue;
                }
                const std::string temp = MakePrintTempFile();
                if (temp.empty()) {
                    Tell(MessageOutputRefused, "no temporary file can be made");
                    break;
                }
                struct TTempFile {
                    std::string name;
                    ~TTempFile()
                    {
                        AppendTemporary().clear();
                        std::error_code ec;
                        std::filesystem::remove(name, ec);
                    }
                } tempFile{temp};
                AppendTemporary() = temp;
                if (type == 1)
                    PrintLabel(view, label, params, type, temp.c_str());
                else
                    RunSimulation(view, label, params, type, 0, 1);
                // The temporary file is no place of the user's: the target
                // the print is added to is the one named.
                const bool printed = !TakePrintedFile().empty();
                if (!AppendPrintFile(temp, spec.Target, &reason))
                    Tell(MessageOutputRefused, reason);
                else if (printed)
                    TellPrintedFile(label, spec.Target);
            }
        } catch (const TXOwl& e) {
            RunLog("....Print request ended: %u\r\n", e.GetErrorCode());
        }
        TellStockManager(*label, view && view->IsWindow() ? view->GetHandle() : nullptr, false);
        if (!wasDirty && document->IsDirty())
            document->SetDirty(false);
    }
    label->DataMode = 0;
    if (label->GetRecallPrinting() != savedRecall)
        label->SetRecallPrinting(savedRecall);
    if (label->Settings.PrintStoreState != savedStockState)
        label->Settings.PrintStoreState = savedStockState;
    label->ApplyVariableValues(nullptr, true, true);
}

// ---------------------------------------------------------------- PrintLabel

void lumoClient::PrintLabel(lumoView* view, TLabel* label, TProductionParams& params, int32_t type,
                            const char* output)
{
    if (!label)
        return;
    TLumoPrinter& printer = label->GetPrinter();
    const std::string driver = printer.GetSetup().DriverName, device = printer.GetSetup().DeviceName,
                      port = printer.GetSetup().OutputName;
    TDevModeBuffer devMode = printer.CopyDevMode();

    std::string printFile;
    if (params.PrintToFile && (params.PrintFlags & 1)) {
        // The interactive print to file asks for the file.
        std::string proposal;
        if (label->Document && label->Document->GetDocPath())
            proposal = std::filesystem::path(label->Document->GetDocPath()).stem().string() + ".prn";
        TOpenSaveDialog::TData data(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Print file (*.prn)|*.prn|", nullptr,
                                    LastPrintToFileFolder().empty() ? nullptr : LastPrintToFileFolder().c_str(),
                                    "prn");
        if (!proposal.empty())
            data.SetFileName(proposal);
        if (TFileSaveDialog(this, data, "Print to file").Execute() != IDOK)
            return;
        printFile = data.FileName;
        LastPrintToFileFolder() = std::filesystem::path(printFile).parent_path().string();
    }

    const std::string title = JobName(*label);
    const int savedSide = label->Settings.CurrentSide;
    bool result = false;
    bool aborted = false;
    {
        APXPrintOut printout(&printer, title.c_str(), view, label, type, &params);
        printout.SetBanding(label->GetSVisor().IsAttached());
        printout.SetDevMode(devMode.Empty() ? nullptr : devMode.Get());
        StartPrintJob();
        if (DeskTop.SplitJob && !label->GetSVisor().IsAttached())
            printer.SetStoredByteAndInt(1, DeskTop.SplitCount);
        printer.SetOutputFile(!printFile.empty() ? printFile.c_str() : output);
        TakePrintedFile();
        try {
            if (printer.StartPrint(view, &printout, !SilentMode && !DeskTop.Silent)) {
                result = printer.PrintPages();
                result = printer.EndPrint() && result;
            }
        } catch (const TXOwl&) {
            result = false;
        }
        // A print into a file says where it went (an APPEND print's
        // temporary file is told by its caller under the target's name).
        if (result && !IsAppendTemporary(output))
            TellPrintedFile(label, TakePrintedFile());
        aborted = printer.IsAborted();
        printer.SetOutputFile(nullptr);
        EndPrintJob();
        label->Settings.CurrentSide = savedSide;
    }
    if (view) {
        if (TWindow* frame = view->GetParentO())
            PostMessage(WM_MDIACTIVATE, WPARAM(frame->GetHandle()), 0);
        view->TakeModeAfterPrint();
    }
    // A print to file leaves the printer's names as they were.
    if (!printFile.empty()) {
        printer.GetSetup().DriverName = driver;
        printer.GetSetup().DeviceName = device;
        printer.GetSetup().OutputName = port;
    }
    if (type == 1 || type == 7) {
        if (aborted)
            throw TXOwl(ErrorPrintStopped);
        if (!result)
            throw TXOwl(ErrorPrintFailed);
    }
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
    label->GetSVisor().ComputeOperatorLevels();
    params.PrintFlags |= 1;
    int current = mode;
    for (int round = 0;; ++round) {
        ExtLumoError().Clear();
        ClearValueLists(*label);
        APXProdDialog dialog(this, label, &params, current == 2, &DialogSwitch);
        const int r = dialog.Execute();
        if (r <= 0)
            break;
        params.UseCurrProdInfo = 1;
        // The label keeps the accepted parameters.
        ProductionParamsFromText(label->GetKeptPrintParams(), ProductionParamsToText(params));
        if (r == 2) {
            current = 2;
            const TSetCopy before(params);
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
            AppendPrintTimesLine("Begin Print");
            current = 1;
            label->GetSVisor().CheckPrinterElements(0, 0);
            label->Settings.PrintedInJob = 0;
            const TSetCopy copy(params);
            try {
                for (int set = 1; set <= std::max(1, params.NumberOfLabelSets); ++set) {
                    copy.Restore(params);
                    params.CurrentLabelSet = set;
                    params.LabelSetPhase = SetPhase(set, params.NumberOfLabelSets);
                    PrintLabel(view, label, params, 0, nullptr);
                }
            } catch (const TXOwl&) {
            }
            label->Settings.PrintStoreState = 0;
            params.LabelSetPhase = 0;
            TellStockManager(*label, GetHandle(), true);
        }
        params.PrintedSoFar = 0;
        params.LastPageNumber = -1;
        params.PrintedAtPageStart = 0;
        label->RefreshObjects();
        view->Invalidate();
        if (params.CloseAfterPrint)
            break;
    }
    RestoreOutsideVariables(*label);
    BackToEditing(*label);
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
    TLabel* label = view ? view->GetLabel() : nullptr;
    if (!label)
        return;
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = 1;
    const int32_t display = label->DataMode;
    ClearValueLists(*label);
    DeskTop.SingleLabelPrinting = true;
    const TSetCopy copy(params);
    params.PrintState = 3;
    try {
        PrintLabel(view, label, params, 0, nullptr);
    } catch (const TXOwl&) {
    }
    copy.Restore(params);
    DeskTop.SingleLabelPrinting = false;
    params.PrintedSoFar = 0;
    params.LastPageNumber = -1;
    params.PrintedAtPageStart = 0;
    RestoreOutsideVariables(*label);
    label->ApplyVariableValues(nullptr, true, true);
    label->DataMode = display;
    if (display == 0)
        RepaintViews();
}

// ---------------------------------------------------------------- print sessions

void lumoClient::StartPrintJob(const char* output, int32_t type, lumoDocument* document)
{
    TLabel* label = document ? document->GetLabel() : nullptr;
    if (!label || JobPrintout)
        return;
    TOutputSpec spec;
    std::string reason;
    if (!ReadOutputSpec(output, spec, &reason) || (spec.Append && !CanAppendTo(spec.Target, &reason))) {
        Tell(MessageOutputRefused, reason);
        return;
    }
    lumoView* view = ViewOf(label);
    JobLabel = label;
    FirstAddPending = 1;
    LabelsOnOpenPage = 0;
    FirstPageSkip = 0;
    JobParams.ProdKind = 0;
    JobParams.Quantity = 1;
    JobParams.PrintedSoFar = 0;
    JobParams.LastPageNumber = -1;
    JobParams.PrintedAtPageStart = 0;
    JobParams.SkipLabels = 0;
    JobParams.PrintToFile = 0;
    JobParams.PrintState = 0;
    JobParams.PrintFlags = 0;

    TLumoPrinter& printer = label->GetPrinter();
    JobDevMode = printer.CopyDevMode();
    const std::string title = JobName(*label);
    SavedLabelKind = label->Settings.CurrentSide;
    JobPrintout = std::make_unique<APXPrintOut>(&printer, title.c_str(), view, label, type, &JobParams);
    JobPrintout->SetBanding(label->GetSVisor().IsAttached());
    JobPrintout->SetDevMode(JobDevMode.Empty() ? nullptr : JobDevMode.Get());
    StartPrintJob();

    TargetFileName = spec.Target;
    Append = spec.Append ? 1 : 0;
    if (Append) {
        TempFileName = MakePrintTempFile();
        printer.SetOutputFile(TempFileName.c_str());
    } else {
        printer.SetOutputFile(spec.Target.empty() ? nullptr : spec.Target.c_str());
    }
    bool started = false;
    TakePrintedFile();   // what an earlier job left is not this job's
    try {
        started = printer.StartPrint(view, JobPrintout.get(), !SilentMode && !DeskTop.Silent);
    } catch (const TXOwl& e) {
        RunLog("....Print session not started: %u\r\n", e.GetErrorCode());
    }
    if (!started) {
        CloseJob(true);
        return;
    }
    const int lpp = JobPrintout->GetProduction().GetPageSize();
    for (TVar* var : label->GetVariables())
        var->AllocValueQueue(lpp);
}

void lumoClient::AddToPrintJob(int32_t count, int32_t skip)
{
    if (!JobPrintout || !JobLabel)
        return;
    TLabel& label = *JobLabel;
    TProduction& run = JobPrintout->GetProduction();
    const int lpp = std::max(1, run.GetPageSize());
    if (FirstAddPending) {
        FirstPageSkip = std::clamp(skip, 0, lpp - 1);
        JobParams.Quantity = 0;
        LabelsOnOpenPage = FirstPageSkip;
        FirstAddPending = 0;
    }
    // Every variable's value queue records the call.
    for (TVar* var : label.GetVariables()) {
        if (!var->HasValueQueue())
            continue;
        const int32_t capacity = label.GetProduction() ? lpp : 9999;
        if (!CommandFileRunning && var->QueueCount < capacity && size_t(var->QueueCount) < var->QueueValues.size()) {
            var->QueueValues[size_t(var->QueueCount)] = var->Value;
            var->QueueLifetimes[size_t(var->QueueCount)] = -1;
            ++var->QueueCount;
        }
        if (var->QueueCount > 0) {
            int32_t& last = var->QueueLifetimes[size_t(var->QueueCount - 1)];
            if (last < 0 || count < 1)
                last = count < 1 ? -1 : count;
            else
                last = int32_t(std::min<int64_t>(int64_t(last) + count, INT32_MAX));
        }
        var->Changed = false;
    }
    JobParams.UnlimitedQuantity = 0;
    if (count == -1) {
        JobParams.ProdKind = 1;
        JobParams.UnlimitedQuantity = 1;
    } else if (count == -2) {
        JobParams.ProdKind = 2;
    } else if (count > 0) {
        JobParams.ProdKind = 0;
    } else {
        return;
    }
    if (count > 0 && int64_t(LabelsOnOpenPage) + count < lpp) {
        LabelsOnOpenPage += count;
        return;
    }
    if (count > 0) {
        const int64_t t = int64_t(LabelsOnOpenPage) + count;
        const int64_t r = t % lpp;
        const int64_t quantity = int64_t(JobParams.Quantity) + t - FirstPageSkip - r;
        if (quantity > INT32_MAX) {
            Tell(MessageQuantityTooLarge, std::to_string(count));
            throw TXOwl(ErrorPrintFailed);
        }
        JobParams.Quantity = int32_t(quantity);
        LabelsOnOpenPage = int32_t(r);
        JobParams.SkipLabels = FirstPageSkip;
        FirstPageSkip = 0;
    }
    PrintOpenPages();
}

void lumoClient::PrintOpenPages()
{
    TLabel& label = *JobLabel;
    TLumoPrinter& printer = label.GetPrinter();
    JobPrintout->GetProduction().Requested = JobParams.Quantity;
    const int32_t savedState = label.Settings.PrintStoreState;
    if (label.GetRecallPrinting() == 1) {
        if (!label.PrepareRecallPrint()) {
            label.CancelRecallPrint();
            return;
        }
        label.Settings.PrintStoreState = 2;
    }
    const bool result = printer.PrintPages();
    if (label.Settings.PrintStoreState != savedState)
        label.Settings.PrintStoreState = savedState;
    if (printer.IsAborted())
        throw TXOwl(ErrorPrintStopped);
    if (!result)
        throw TXOwl(ErrorPrintFailed);
}

void lumoClient::EndPrintJob(int)
{
    if (!JobPrintout || !JobLabel)
        return;
    // The last page may fail; the job is closed all the same and the
    // failure reported afterwards.
    std::unique_ptr<TXOwl> failure;
    if (LabelsOnOpenPage > 0 && !FirstAddPending) {
        JobParams.Quantity = int32_t(
            std::min<int64_t>(int64_t(JobParams.Quantity) + LabelsOnOpenPage - FirstPageSkip, INT32_MAX));
        JobParams.SkipLabels = FirstPageSkip;
        LabelsOnOpenPage = 0;
        try {
            PrintOpenPages();
        } catch (const TXOwl& e) {
            failure.reset(e.Clone());
        }
    }
    // A job whose printer cannot finish it (the file not written, the queue
    // refusing it) fails at its close.
    const bool closed = CloseJob(failure != nullptr);
    if (failure)
        throw *failure;
    if (!closed)
        throw TXOwl(ErrorPrintFailed);
}

bool lumoClient::CloseJob(bool failed)
{
    TLabel& label = *JobLabel;
    TLumoPrinter& printer = label.GetPrinter();
    if (!printer.EndPrint())
        failed = true;
    printer.SetOutputFile(nullptr);
    std::string printedFile = failed ? std::string() : TakePrintedFile();
    // A failed job's output is not appended.
    if (Append) {
        Append = 0;
        std::string reason;
        if (!failed && !TempFileName.empty() && !AppendPrintFile(TempFileName, TargetFileName, &reason)) {
            Tell(MessageOutputRefused, reason);
            printedFile.clear();
        } else if (!printedFile.empty()) {
            printedFile = TargetFileName;
        }
    }
    TellPrintedFile(&label, printedFile);
    if (!TempFileName.empty()) {
        std::error_code ec;
        std::filesystem::remove(TempFileName, ec);
    }
    TempFileName.clear();
    TargetFileName.clear();
    EndPrintJob();
    JobDevMode = TDevModeBuffer();
    label.Settings.CurrentSide = SavedLabelKind;
    if (lumoView* view = ViewOf(&label)) {
        if (TWindow* frame = view->GetParentO())
            PostMessage(WM_MDIACTIVATE, WPARAM(frame->GetHandle()), 0);
    }
    JobPrintout.reset();
    BackToEditing(label);
    JobLabel = nullptr;
    return !failed;
}

// ---------------------------------------------------------------- variable export

void lumoClient::ExportVariables(lumoView* view, int32_t target, std::string file, uint8_t writeProfile)
{
    TLabel* label = view ? view->GetLabel() : nullptr;
    if (!label)
        return;
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = 1;
    struct TExportMode {
        TExportMode() { DeskTop.VariableExportMode = true; }
        ~TExportMode() { DeskTop.VariableExportMode = false; }
    } mode;
    DeskTop.CurrentExportTarget = target;
    if (writeProfile) {
        if (!label->Document || !label->Document->GetDocPath()) {
            Tell(MessageExportNeedsLabelFile);
            return;
        }
        std::filesystem::path profile(file);
        profile.replace_extension(".lvr");
        std::string reason;
        if (!WriteVariableProfile(*label, profile.string(), &reason)) {
            Tell(MessageOutputRefused, reason);
            return;
        }
    }
    label->GetSVisor().CheckPrinterElements(0, 0);
    try {
        PrintLabel(view, label, params, 0, file.empty() ? nullptr : file.c_str());
    } catch (const TXOwl&) {
    }
    label->DataMode = 0;
    label->ApplyVariableValues(nullptr, true, true);
    RepaintViews();
}

void lumoClient::CmAdvancedExport()
{
    lumoView* view = ActiveLabelView();
    TLabel* label = view ? view->GetLabel() : nullptr;
    if (!label)
        return;
    if (const int error = label->CheckObjectsSupport(3)) {
        Tell(error);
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
        Tell(MessageExportTargetRefused, std::to_string(target));
        return;
    }
    ExportVariables(view, target, std::string(), 0);
}
