// The print-job engine (see TPrintJob.h).
#include "designer/model/printing/TPrintJob.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/printing/APXPrintOut.h"
#include "designer/model/printing/PrintRequest.h"
#include "designer/model/printing/TProduction.h"
#include "platform/framework/PrintTarget.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/services/Utilities.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/WindowApi.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/printing/PrintedFile.h"
#include "designer/model/document/PrinterElementChecks.h"

#include <algorithm>
#include <optional>
#include <filesystem>

void TellPrintMessage(int id, const std::string& parameter)
{
    RunLog("....Print message %d %s\r\n", id, parameter.c_str());
    try {
        ShowMessageById(nullptr, id, nullptr, parameter.empty() ? nullptr : parameter.c_str());
    } catch (const std::exception& e) {
        RunLog("....Message %d not shown: %s\r\n", id, e.what());
    }
}

namespace {

void Tell(int id, const std::string& parameter = std::string())
{
    TellPrintMessage(id, parameter);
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
    if (label)
        label->Views.StatusChanged(TLabelStatusText::Message, text.c_str());
}

// The status bar and the run log after a print the user cancelled.
constexpr UINT StringPrintCancelled = 9471;

void TellPrintCancelled(TLabel& label)
{
    std::string text;
    if (LoadStringById(nullptr, StringPrintCancelled, text) == 0)
        text = "The print was cancelled.";
    text = AnsiToUtf8(text);
    RunLog("....%s\r\n", text.c_str());
    label.Views.StatusChanged(TLabelStatusText::Message, text.c_str());
}

// The temporary file an APPEND print goes to before it is added to its
// target (empty outside such a print).
std::string& AppendTemporary()
{
    static std::string name;
    return name;
}

// The file an APPEND print adds its pages to (while AppendTemporary is set).
std::string& AppendTarget()
{
    static std::string name;
    return name;
}

bool IsAppendTemporary(const char* output)
{
    return output && !AppendTemporary().empty() && AppendTemporary() == output;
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

void TPrintJob::ClearValueLists(TLabel& label)
{
    for (TVar* var : label.GetVariables())
        var->ClearValueList();
}

// Every variable whose value was set from outside gets its own kind back.
void TPrintJob::RestoreOutsideVariables(TLabel& label)
{
    for (TVar* var : label.GetVariables())
        if (var->InputType == VarFromData) {
            var->InputType = var->SavedInputType;
            var->SetLifetime(var->SavedLifetime);
        }
}

void TPrintJob::BackToEditing(TLabel& label)
{
    label.DataMode = 0;
    label.ApplyVariableValues(nullptr, true, true);
}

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

// ---------------------------------------------------------------- the job

TPrintQuantity TPrintQuantity::FromRequest(int32_t number)
{
    if (number == -1)
        return Unlimited();
    if (number == -2)
        return ByVariable();
    return Labels(number);
}

TPrintOrder PrintOrderOf(int32_t quantity, int32_t skip, int32_t copies, int32_t labelSets, const char* output,
                         int32_t type, std::string keys)
{
    TPrintOrder order;
    order.Quantity = TPrintQuantity::FromRequest(quantity);
    order.Skip = skip;
    order.Copies = copies;
    order.LabelSets = labelSets;
    order.Output = output ? output : "";
    order.Kind = PrintKindOf(type);
    order.RequestKeys = std::move(keys);
    return order;
}

TPrintJob::TPrintJob(TPrintJobWindows* windows) : Windows(windows)
{
    InitProductionParams(SessionParams);
}

TPrintJob::~TPrintJob()
{
    // A session still open ends with the job (its windows may be gone).
    Windows = nullptr;
    if (HasOpenSession()) {
        try {
            EndSession();
        } catch (const std::exception&) {
        }
    }
}

void TPrintJob::RepaintViews()
{
    if (Windows)
        Windows->RepaintViews();
}

namespace {

// The quantity of a request into the production's parameters; false for
// none.
bool SetQuantity(TProductionParams& params, const TPrintQuantity& quantity)
{
    params.UnlimitedQuantity = 0;
    switch (quantity.Kind) {
    case TPrintQuantity::TKind::Unlimited:
        params.ProdKind = 1;
        params.UnlimitedQuantity = 1;
        return true;
    case TPrintQuantity::TKind::ByVariable:
        params.ProdKind = 2;
        return true;
    case TPrintQuantity::TKind::Labels:
        params.ProdKind = 0;
        params.Quantity = quantity.Count;
        return true;
    case TPrintQuantity::TKind::None:
        break;
    }
    return false;
}

bool IsPrintOrQuietRun(TPrintKind kind)
{
    return kind == TPrintKind::Print || kind == TPrintKind::QuietRun;
}

} // namespace

// ---------------------------------------------------------------- Print

void TPrintJob::Print(lumoDocument* document, const TPrintOrder& order)
{
    TLabel* label = document ? document->GetLabel() : nullptr;
    if (!label)
        return;
    label->SuppressValueApplication = label->StopUpdates;

    TOutputSpec spec;
    std::string reason;
    const char* output = order.Output.empty() ? nullptr : order.Output.c_str();
    if (!ReadOutputSpec(output, spec, &reason) || (spec.Append && !CanAppendTo(spec.Target, &reason))) {
        Tell(MessageOutputRefused, reason);
        return;
    }
    const TPrintRequestKeys keys = ReadPrintRequestKeys(order.RequestKeys);
    TProductionParams params;
    InitProductionParams(params);
    if (!SetQuantity(params, order.Quantity))
        return;
    const int64_t positions = int64_t(label->Settings.LabelCount.X) * label->Settings.LabelCount.Y;
    params.SkipLabels = order.Skip >= 0 && order.Skip <= positions - 1 ? order.Skip : 0;

    const int32_t savedStockState = label->Settings.PrintStoreState;
    if (keys.RecallPrinting || label->GetRecallPrinting() == 1) {
        if (!label->PrepareRecallPrint()) {
            label->CancelRecallPrint();
            return;
        }
        params.PrintStoreState = 2;
    }
    // A normal print is one for this request only: its recall mode and store
    // state travel with its parameters, so that no store location is looked
    // at while it runs, and the label keeps its own mode, state, store
    // location and name for its next print and its file.
    if (keys.NormalPrinting) {
        params.RecallPrinting = 0;
        params.PrintStoreState = 0;
    }
    params.bUsesRFID = keys.WriteRFID ? 1 : 0;
    params.PurePrint = keys.PurePrint ? 1 : 0;

    params.nCopies = order.Copies;
    params.NumberOfLabelSets = std::max(order.LabelSets, 1);
    if (order.Copies >= 2 && params.Quantity >= 1 && params.ProdKind == 0 &&
        !MultiplyQuantity(params.Quantity, order.Copies, params.Quantity)) {
        Tell(MessageQuantityTooLarge, std::to_string(order.Quantity.Count) + " x " + std::to_string(order.Copies));
        return;
    }

    TPrintKind kind = order.Kind;
    // A run without printing: the simulation of the kind.
    auto simulate = [&](bool window, bool quiet) {
        if (!Windows) {
            Tell(MessageSimulationUnavailable);
            return;
        }
        Windows->Simulate(*label, params, kind, window, quiet);
    };
    if (!IsPrintOrQuietRun(kind)) {
        // The request is shown in the simulation window first (a command
        // file's test run). The window's Print prints the request as a
        // print request would, from its first label and to its target;
        // Stop prints nothing.
        params.PrintState = 0;
        const TPrintSetFields before(params);
        try {
            simulate(false, false);
        } catch (const TXOwl&) {
        }
        if (params.PrintState == PrintStatePrintShown) {
            before.Restore(params);
            kind = TPrintKind::Print;
            RunLog("....Print request printed from its simulation\r\n");
        }
    }
    if (IsPrintOrQuietRun(kind)) {
        // The label sets of one request are one job on the kept values.
        std::optional<TKeptStateHold> hold;
        if ((params.PrintStoreState >= 0 ? params.PrintStoreState : label->Settings.PrintStoreState) != 1)
            hold.emplace(label->File());
        ClearValueLists(*label);
        const bool wasDirty = document->IsDirty();
        label->Settings.PrintedInJob = 0;
        const TPrintSetFields copy(params);
        try {
            for (int set = 1; set <= params.NumberOfLabelSets; ++set) {
                params.CurrentLabelSet = set;
                copy.Restore(params);
                params.LabelSetPhase = SetPhase(set, params.NumberOfLabelSets);
                if (!spec.Append) {
                    if (kind == TPrintKind::Print)
                        PrintLabel(*label, params, kind, output ? spec.Target.c_str() : nullptr);
                    else
                        simulate(false, true);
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
                        ForgetTemporary(name);
                    }
                } tempFile{temp};
                AppendTemporary() = temp;
                AppendTarget() = spec.Target;
                if (kind == TPrintKind::Print)
                    PrintLabel(*label, params, kind, temp.c_str());
                else
                    simulate(false, true);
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
        TellStockManager(*label, label->Views.Owner(), false);
        if (!wasDirty && document->IsDirty())
            document->SetDirty(false);
    }
    label->DataMode = 0;
    // Whatever the run did to the label's store state, it keeps its own.
    if (label->Settings.PrintStoreState != savedStockState)
        label->Settings.PrintStoreState = savedStockState;
    label->ApplyVariableValues(nullptr, true, true);
}

// ---------------------------------------------------------------- one job

void TPrintJob::PrintLabel(TLabel& label, TProductionParams& params, TPrintKind kind, const char* output)
{
    TLumoPrinter& printer = label.GetPrinter();
    const std::string driver = printer.GetSetup().DriverName, device = printer.GetSetup().DeviceName,
                      port = printer.GetSetup().OutputName;
    TDevModeBuffer devMode = printer.CopyDevMode();

    std::string printFile;
    if (params.PrintToFile && (params.PrintFlags & 1) && Windows) {
        // The interactive print to file asks for the file.
        std::string proposal;
        if (label.Document && label.Document->GetDocPath())
            proposal = std::filesystem::path(label.Document->GetDocPath()).stem().string() + ".prn";
        if (!Windows->ChoosePrintFile(proposal, printFile))
            return;
    }

    const std::string title = JobName(label);
    const int savedSide = label.Settings.CurrentSide;
    bool result = false;
    bool aborted = false;
    {
        APXPrintOut printout(&printer, title.c_str(), label.Views.Owner(), &label, int(kind), &params);
        printout.SetBanding(label.GetSVisor().IsAttached());
        printout.SetDevMode(devMode.Empty() ? nullptr : devMode.Get());
        CountPrintJobs(1);
        if (DeskTop.SplitJob && !label.GetSVisor().IsAttached())
            printer.SetStoredByteAndInt(1, DeskTop.SplitCount);
        printer.SetOutputFile(!printFile.empty() ? printFile.c_str() : output);
        // The job's window names the file the pages end in.
        SetPrintTarget(printer, !printFile.empty()           ? printFile
                                : IsAppendTemporary(output) ? AppendTarget()
                                                            : std::string(output ? output : ""));
        TakePrintedFile();
        try {
            if (printer.StartPrint(label.Views.Owner(), &printout, !SilentMode && !DeskTop.Silent)) {
                result = printer.PrintPages();
                result = printer.EndPrint() && result;
            }
        } catch (const TXOwl&) {
            result = false;
            // A page that failed with an exception still ends the job: its
            // progress window goes, the label's window is enabled again.
            // The failed job is dropped, not ended as printed.
            if (printer.IsPrinting()) {
                printer.SetError(0);
                printer.EndPrint();
            }
        }
        // A print into a file says where it went (an APPEND print's
        // temporary file is told by its caller under the target's name).
        if (result && !IsAppendTemporary(output))
            TellPrintedFile(&label, TakePrintedFile());
        aborted = printer.IsAborted();
        if (aborted)
            TellPrintCancelled(label);
        printer.SetOutputFile(nullptr);
        SetPrintTarget(printer, "");
        CountPrintJobs(-1);
        label.Settings.CurrentSide = savedSide;
    }
    if (Windows)
        Windows->JobEnded(label);
    // A print to file leaves the printer's names as they were.
    if (!printFile.empty()) {
        printer.GetSetup().DriverName = driver;
        printer.GetSetup().DeviceName = device;
        printer.GetSetup().OutputName = port;
    }
    if (IsPrintOrQuietRun(kind)) {
        if (aborted)
            throw TXOwl(ErrorPrintStopped);
        if (!result)
            throw TXOwl(ErrorPrintFailed);
    }
}

// ---------------------------------------------------------------- the print dialog's print

void TPrintJob::PrintAccepted(TLabel& label, TProductionParams& params)
{
    AppendPrintTimesLine("Begin Print");
    CheckPrinterElements(label.GetSVisor(), 0, 0);
    label.Settings.PrintedInJob = 0;
    const TPrintSetFields copy(params);
    // The label sets of one request are one job on the kept values.
    std::optional<TKeptStateHold> hold;
    if (label.Settings.PrintStoreState != 1)
        hold.emplace(label.File());
    try {
        for (int set = 1; set <= std::max(1, params.NumberOfLabelSets); ++set) {
            copy.Restore(params);
            params.CurrentLabelSet = set;
            params.LabelSetPhase = SetPhase(set, params.NumberOfLabelSets);
            PrintLabel(label, params, TPrintKind::Dialog, nullptr);
        }
    } catch (const TXOwl&) {
    }
    label.Settings.PrintStoreState = 0;
    params.LabelSetPhase = 0;
    TellStockManager(label, Windows ? Windows->NoticeOwner() : nullptr, true);
}

// ---------------------------------------------------------------- single label

void TPrintJob::PrintOneLabel(TLabel& label)
{
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = 1;
    const int32_t display = label.DataMode;
    ClearValueLists(label);
    DeskTop.SingleLabelPrinting = true;
    const TPrintSetFields copy(params);
    params.PrintState = 3;
    try {
        PrintLabel(label, params, TPrintKind::Dialog, nullptr);
    } catch (const TXOwl&) {
    }
    copy.Restore(params);
    DeskTop.SingleLabelPrinting = false;
    RestoreOutsideVariables(label);
    label.ApplyVariableValues(nullptr, true, true);
    label.DataMode = display;
    if (display == 0)
        RepaintViews();
}

// ---------------------------------------------------------------- print sessions

void TPrintJob::StartSession(const char* output, TPrintKind kind, lumoDocument* document)
{
    TLabel* label = document ? document->GetLabel() : nullptr;
    if (!label || SessionPrintout)
        return;
    TOutputSpec spec;
    std::string reason;
    if (!ReadOutputSpec(output, spec, &reason) || (spec.Append && !CanAppendTo(spec.Target, &reason))) {
        Tell(MessageOutputRefused, reason);
        return;
    }
    SessionLabel = label;
    FirstAddPending = 1;
    LabelsOnOpenPage = 0;
    FirstPageSkip = 0;
    SessionParams.ProdKind = 0;
    SessionParams.Quantity = 1;
    SessionParams.PrintedSoFar = 0;
    SessionParams.LastPageNumber = -1;
    SessionParams.PrintedAtPageStart = 0;
    SessionParams.SkipLabels = 0;
    SessionParams.PrintToFile = 0;
    SessionParams.PrintState = 0;
    SessionParams.PrintFlags = 0;

    TLumoPrinter& printer = label->GetPrinter();
    SessionDevMode = printer.CopyDevMode();
    const std::string title = JobName(*label);
    SavedLabelKind = label->Settings.CurrentSide;
    SessionPrintout =
        std::make_unique<APXPrintOut>(&printer, title.c_str(), label->Views.Owner(), label, int(kind), &SessionParams);
    SessionPrintout->SetBanding(label->GetSVisor().IsAttached());
    SessionPrintout->SetDevMode(SessionDevMode.Empty() ? nullptr : SessionDevMode.Get());
    CountPrintJobs(1);

    TargetFileName = spec.Target;
    Append = spec.Append;
    if (Append) {
        TempFileName = MakePrintTempFile();
        printer.SetOutputFile(TempFileName.c_str());
    } else {
        printer.SetOutputFile(spec.Target.empty() ? nullptr : spec.Target.c_str());
    }
    SetPrintTarget(printer, spec.Target);
    bool started = false;
    TakePrintedFile();   // what an earlier job left is not this job's
    try {
        started = printer.StartPrint(label->Views.Owner(), SessionPrintout.get(), !SilentMode && !DeskTop.Silent);
    } catch (const TXOwl& e) {
        RunLog("....Print session not started: %u\r\n", e.GetErrorCode());
    }
    if (!started) {
        SetPrintTarget(printer, "");
        CloseSession(true);
        return;
    }
    const int lpp = SessionPrintout->GetProduction().GetPageSize();
    for (TVar* var : label->GetVariables())
        var->AllocValueQueue(lpp);
}

void TPrintJob::AddToSession(TPrintQuantity quantity, int32_t skip)
{
    if (!SessionPrintout || !SessionLabel)
        return;
    TLabel& label = *SessionLabel;
    TProduction& run = SessionPrintout->GetProduction();
    const int lpp = std::max(1, run.GetPageSize());
    if (FirstAddPending) {
        FirstPageSkip = std::clamp(skip, 0, lpp - 1);
        SessionParams.Quantity = 0;
        LabelsOnOpenPage = FirstPageSkip;
        FirstAddPending = 0;
    }
    // Every variable's value queue records the call: a fixed count, or -1
    // for as long as the data last.
    const int32_t count = quantity.Kind == TPrintQuantity::TKind::Labels ? quantity.Count : -1;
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
    const int32_t requested = SessionParams.Quantity;
    if (!SetQuantity(SessionParams, quantity))
        return;
    // The quantity of a session counts the labels of its full pages.
    SessionParams.Quantity = requested;
    if (count > 0 && int64_t(LabelsOnOpenPage) + count < lpp) {
        LabelsOnOpenPage += count;
        return;
    }
    if (count > 0) {
        const int64_t t = int64_t(LabelsOnOpenPage) + count;
        const int64_t r = t % lpp;
        const int64_t total = int64_t(SessionParams.Quantity) + t - FirstPageSkip - r;
        if (total > INT32_MAX) {
            Tell(MessageQuantityTooLarge, std::to_string(count));
            throw TXOwl(ErrorPrintFailed);
        }
        SessionParams.Quantity = int32_t(total);
        LabelsOnOpenPage = int32_t(r);
        SessionParams.SkipLabels = FirstPageSkip;
        FirstPageSkip = 0;
    }
    PrintOpenPages();
}

void TPrintJob::PrintOpenPages()
{
    TLabel& label = *SessionLabel;
    TLumoPrinter& printer = label.GetPrinter();
    SessionPrintout->GetProduction().Requested = SessionParams.Quantity;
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

void TPrintJob::EndSession()
{
    if (!SessionPrintout || !SessionLabel)
        return;
    // The last page may fail; the job is closed all the same and the
    // failure reported afterwards.
    std::unique_ptr<TXOwl> failure;
    if (LabelsOnOpenPage > 0 && !FirstAddPending) {
        SessionParams.Quantity = int32_t(
            std::min<int64_t>(int64_t(SessionParams.Quantity) + LabelsOnOpenPage - FirstPageSkip, INT32_MAX));
        SessionParams.SkipLabels = FirstPageSkip;
        LabelsOnOpenPage = 0;
        try {
            PrintOpenPages();
        } catch (const TXOwl& e) {
            failure.reset(e.Clone());
        }
    }
    // A job whose printer cannot finish it (the file not written, the queue
    // refusing it) fails at its close.
    const bool closed = CloseSession(failure != nullptr);
    if (failure)
        throw *failure;
    if (!closed)
        throw TXOwl(ErrorPrintFailed);
}

bool TPrintJob::CloseSession(bool failed)
{
    TLabel& label = *SessionLabel;
    TLumoPrinter& printer = label.GetPrinter();
    if (!printer.EndPrint())
        failed = true;
    if (printer.IsAborted())
        TellPrintCancelled(label);
    printer.SetOutputFile(nullptr);
    SetPrintTarget(printer, "");
    std::string printedFile = failed ? std::string() : TakePrintedFile();
    // A failed job's output is not appended.
    if (Append) {
        Append = false;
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
        ForgetTemporary(TempFileName);
    }
    TempFileName.clear();
    TargetFileName.clear();
    CountPrintJobs(-1);
    SessionDevMode = TDevModeBuffer();
    label.Settings.CurrentSide = SavedLabelKind;
    if (Windows)
        Windows->JobEnded(label);
    SessionPrintout.reset();
    BackToEditing(label);
    SessionLabel = nullptr;
    return !failed;
}

// ---------------------------------------------------------------- variable export

void TPrintJob::ExportVariables(TLabel& label, int32_t target, const std::string& file, bool writeProfile)
{
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = 1;
    struct TExportMode {
        TExportMode() { DeskTop.VariableExportMode = true; }
        ~TExportMode() { DeskTop.VariableExportMode = false; }
    } mode;
    DeskTop.CurrentExportTarget = target;
    if (writeProfile) {
        if (!label.Document || !label.Document->GetDocPath()) {
            Tell(MessageExportNeedsLabelFile);
            return;
        }
        std::filesystem::path profile(file);
        profile.replace_extension(".lvr");
        std::string reason;
        if (!WriteVariableProfile(label, profile.string(), &reason)) {
            Tell(MessageOutputRefused, reason);
            return;
        }
    }
    CheckPrinterElements(label.GetSVisor(), 0, 0);
    try {
        PrintLabel(label, params, TPrintKind::Dialog, file.empty() ? nullptr : file.c_str());
    } catch (const TXOwl&) {
    }
    label.DataMode = 0;
    label.ApplyVariableValues(nullptr, true, true);
    RepaintViews();
}
