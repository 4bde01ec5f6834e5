#include "designer/model/automation/CommandExecutor.h"

#include "designer/model/automation/CommandFile.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TCommonDocData.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/printing/APXPrintOut.h"
#include "designer/model/printing/TPrintJob.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/printing/Spooler.h"
#include "designer/model/variables/TExportDef.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Narrow(const std::u16string& text) { return TLumoContents(text).narrow(); }

bool FileThere(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(ToNativePath(path), ec);
}

// Sets a flag for a scope.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }

private:
    bool& Flag;
};

} // namespace

bool SameLabelPath(const std::string& a, const std::string& b)
{
    return SameFilePath(a, b);
}

// The label-file extension: ".lbl" is added unless the name holds ".lbl" or
// ".lbt" (letter case aside). The name keeps its letter case, which the
// file system here tells apart.
std::string WithLabelExtension(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(uint8_t(c)));
    if (lower.find(".lbl") == std::string::npos && lower.find(".lbt") == std::string::npos)
        return name + ".lbl";
    return name;
}


TSilentPrinterErrors::TSilentPrinterErrors(TLabel* label) : Label(label)
{
    if (Label)
        Label->GetPrinter().SetSilentErrors(true);
}

TSilentPrinterErrors::~TSilentPrinterErrors()
{
    if (Label)
        Label->GetPrinter().SetSilentErrors(false);
}

std::string TSilentPrinterErrors::TakeErrorText()
{
    return Label ? Label->GetPrinter().TakeErrorText() : std::string();
}

TCommandExecutor::TCommandExecutor(TCommandHost host, TPrintJobWindows* windows)
    : Hooks(std::move(host)), Windows(windows), Job(std::make_unique<TPrintJob>(windows))
{
}

TCommandExecutor::~TCommandExecutor() = default;

TLabelDocManager* TCommandExecutor::DocManager() const { return Hooks.DocManager ? Hooks.DocManager() : nullptr; }

lumoDocument* TCommandExecutor::Target() const
{
    return CommandDocument ? CommandDocument : HandleDocument;
}

TLabel* TCommandExecutor::TheLabel() const { return Target() ? Target()->GetLabel() : nullptr; }

bool TCommandExecutor::SinglePrint(int mode) const
{
    return mode == CommandModePrintOnly || !AutoPreviewDataFile.empty();
}

void TCommandExecutor::Show(int id, const std::string& parameter)
{
    LastMessage = id;
    RunLog("....Command message %d %s\r\n", id, parameter.c_str());
    try {
        ShowMessageById(nullptr, id, nullptr, TLumoContents(Utf8ToWide(parameter)));
    } catch (const std::exception& e) {
        RunLog("....Message %d not shown: %s\r\n", id, e.what());
    }
}

void TCommandExecutor::Record(int id, const std::string& text)
{
    LastMessage = id;
    LastErrorNumber = id;
    LastErrorText = text;
    LastErrorDetail.clear();
    RunLog("....Command error %d %s\r\n", id, text.c_str());
}

void TCommandExecutor::AddReasonToLastError()
{
    // A label that cannot be opened, a print parameter that was not set: a
    // silent run keeps the reason (the message's details: what the reader
    // found, what the printer lacks) apart from the message's text; the
    // text that the error output shows names it as well.
    const bool printParameter = LastErrorNumber >= 1356 && LastErrorNumber <= 1359;
    if ((LastErrorNumber != MessageCommandLabelNotOpened && !printParameter) || LastErrorDetail.empty() ||
        LastErrorText.find(LastErrorDetail) != std::string::npos)
        return;
    std::string text = LastErrorText;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    LastErrorText = text.empty() ? LastErrorDetail : text + ": " + LastErrorDetail;
}

bool TCommandExecutor::SessionGuard()
{
    if (!SessionActive)
        return true;
    Show(MessageCommandInSession);
    return false;
}

bool TCommandExecutor::NeedsLabel()
{
    if (Target() && TheLabel())
        return true;
    Show(MessageCommandNoLabel);
    return false;
}

void TCommandExecutor::TakeActiveLabel()
{
    if (CommandDocument || HandleLines || !Hooks.ActiveDocument)
        return;
    lumoDocument* doc = Hooks.ActiveDocument();
    if (!doc)
        return;
    CommandDocument = doc;
    OwnsCommandDocument = false;
}

bool TCommandExecutor::CloseCommandDocument()
{
    lumoDocument* doc = CommandDocument;
    if (!doc)
        return true;
    if (TLabelDocManager* manager = DocManager()) {
        if (!manager->CloseDoc(*doc))
            return false;
    } else {
        if (!doc->Close())
            return false;
        delete doc;
    }
    CommandDocument = nullptr;
    return true;
}

void TCommandExecutor::ReleaseCommandLabel()
{
    if (OwnsCommandDocument && CommandDocument)
        CloseCommandDocument();
    OwnsCommandDocument = false;
    CommandDocument = nullptr;
}

bool TCommandExecutor::ExecuteCommand(int mode, const std::u16string& line)
{
    // A line binds printers and starts print jobs with many lookups of a
    // printer: the system's queues are asked once for each thing it needs.
    TSpoolerSnapshot queues;
    CommandRecord r = ParseCommand(line);
    LastKind = r.Kind;
    LastMessage = 0;
    if (HandleLines) {
        // The lines of a label handle work on the handle's label.
        switch (r.Kind) {
        case ::CommandLabel:
            if (!HandleDocument)
                return false;
            r.Text2.clear();  // no printer with it
            break;
        case CommandQuit:
            return SessionGuard();
        case CommandSyntaxError:
        case CommandBadValue:
        case CommandNulInName:
            return false;
        case CommandOemToAnsi:
        case CommandImportLabel:
        case CommandSetDatabase:
        case CommandSetTable:
        case CommandBadDatabaseValue:
        case CommandTextQualifier:
        case CommandExportLabel:
            return true;
        default:
            break;
        }
    }
    switch (r.Kind) {
    case ::CommandLabel:
        return SessionGuard() && Label(r);
    case CommandSet:
        return Set(r);
    case CommandPrint:
        return SessionGuard() && Print(mode, r);
    case CommandQuit:
        return SessionGuard() && Quit(mode);
    case CommandReturn:
        SessionGuard();
        return false;
    case ::CommandPort:
        if (!SessionGuard())
            return false;
        if (mode != CommandModePrintOnly)
            CommandPort = r.Text1;
        else
            TestRunPort = r.Text1;
        return true;
    case CommandClose:
        return SessionGuard() && Close();
    case CommandSyntaxError:
    case CommandBadValue:
    case CommandBadDatabaseValue:
        // A SETDATABASE or SETTABLE without its value is a bad value too:
        // passing it over would run the next lines on the wrong data.
        return Error(r, line);
    case CommandMessageBox:
        MessageBox(r);
        return true;
    case CommandDeleteFile: {
        // Only a regular file goes; a link, a folder or a device stays.
        const std::string path = ToNativePath(r.Text1);
        struct stat st {};
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
        return true;
    }
    case CommandCreateFile:
        return CreateFile(r);
    case CommandNulInName:
        return Refuse(MessageCommandNulInName, "Name=" + r.Text1);
    case CommandPrinter:
        return SessionGuard() && Printer(r);
    case CommandPrintJobName:
        if (!SessionGuard())
            return false;
        if (mode != CommandModePrintOnly)
            DeskTop.CommandFileJobName = r.Text1;
        return true;
    case CommandSessionStart:
        return SessionStart(mode);
    case CommandSessionPrint:
        return SessionPrint(mode, r);
    case CommandSessionEnd:
        return SessionEnd(mode);
    case CommandImportLabel:
        return ImportLabel(r);
    case CommandSetPrintParam:
        return SetPrintParam(r);
    case CommandExportLabel:
        return ExportLabel(r);
    case CommandIgnoreError:
        IgnoreErrors = r.On;
        return true;
    case CommandClearVariableValues:
        if (!NeedsLabel())
            return false;
        TheLabel()->ResetVariableValues();
        return true;
    default:
        // LOGIN, OEMTOANSI, SETDATABASE, SETTABLE, TEXTQUALIFIER (done by the parser), USERNAME, WORKSTATION,
        // PARENTPRINTJOBID: accepted, nothing more to do.
        return true;
    }
}

bool TCommandExecutor::Error(const CommandRecord& r, const std::u16string& line)
{
    if (CommandErrorShowing || IgnoreErrors)
        return false;
    TFlagScope showing(CommandErrorShowing);
    std::string text = WideToUtf8(line);
    // A file name longer than the file system takes is refused whole: the
    // message gives the limit.
    if (r.NameTooLong)
        text += "\nA file name holds at most " + std::to_string(CommandNameLimit) +
                " bytes (UTF-8), the longest path the file system takes.";
    if (r.Kind == CommandSyntaxError) {
        ExtLumoError().AddMessage(TLumoContents(line), TLumoContents(""));
        Show(MessageCommandSyntax, text);
        return false;
    }
    // A SET value too long for its field: the message names its size and
    // the limit.
    const TSetValueLength value(line);
    const int64_t size = value.Found() ? value.Size() + ValueRunsOn : 0;
    if (size > CommandValueCapacity - 1) {
        Show(MessageCommandValueTooLong,
             "Size=" + std::to_string(size) + "\r\nLimit=" + std::to_string(CommandValueCapacity - 1));
        return false;
    }
    Show(MessageCommandBadValue, text);
    return false;
}

bool TCommandExecutor::Refuse(int id, const std::string& parameter)
{
    // Shown also under IGNOREERROR ON: the line did not do what it says.
    Show(id, parameter);
    return false;
}

bool TCommandExecutor::CreateFile(const CommandRecord& r)
{
    // A new file only: an existing one (or a link, a folder) is left alone.
    // A file that cannot be made fails the line: the program waiting for it
    // would wait in vain. One made but not written whole is taken away. The
    // file is the one of its name as written: a backslash is a character of
    // the name, never a separator.
    const std::string& path = r.Text1;
    if (path.empty())
        return true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        static const char mark[] = "LumoLabel";
        errno = 0;
        if (::write(fd, mark, sizeof mark - 1) != ssize_t(sizeof mark - 1))
            error = errno ? errno : ENOSPC;
        if (::close(fd) != 0 && !error)
            error = errno;
        if (error)
            ::unlink(path.c_str());
    }
    if (!error || (error == EEXIST && fd < 0))
        return true;
    return Refuse(MessageCommandFileNotCreated, "Path=" + r.Text1 + "\r\nReason=" + std::strerror(error));
}

void TCommandExecutor::MessageBox(const CommandRecord& r)
{
    if (SilentMode) {
        // No window in a silent run: the text goes to the run log.
        RunLog("....MESSAGEBOX %s: %s\r\n", r.Text2.c_str(), r.Text1.c_str());
        return;
    }
    if (Hooks.MessageBox)
        Hooks.MessageBox(r.Text1, r.Text2);
}

bool TCommandExecutor::Label(const CommandRecord& r)
{
    const std::string& name = r.Text1;
    // Step 1: a name with a folder (either separator) or a store path is
    // used as given; a bare name is looked up in the label folder.
    std::string path;
    if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos || IsUrlPathString(name.c_str()))
        path = name;
    else
        path = DeskTop.LabelsDirectory + "\\" + name;
    // A local path in this system's form, with the label extension the
    // file system needs to find it; a store path goes to the library as is.
    const std::string openPath = IsUrlPathString(path.c_str()) ? path : ToNativePath(WithLabelExtension(path));

    std::string file = ToNativePath(WithLabelExtension(LabelFiles::Fetch(openPath, true).LocalPath));

    if (HandleLines && HandleDocument && HandleDocument->GetDocPath() &&
        SameLabelPath(ToNativePath(HandleDocument->GetDocPath()), file))
        return true;
    if (OwnsCommandDocument) {
        if (!CommandDocument) {
            OwnsCommandDocument = false;
        } else if (CommandDocument->GetDocPath() && SameLabelPath(ToNativePath(CommandDocument->GetDocPath()), file)) {
            return true;
        } else if (CloseCommandDocument()) {
            OwnsCommandDocument = false;
        } else {
            // The old label stays (it has changes it will not give up): the
            // lines meant for the new label must not run on it.
            Record(MessageCommandLabelNotOpened, "LabelName=" + path);
            return false;
        }
    }

    TLabelDocManager* manager = DocManager();
    if (manager) {
        for (TDocument* doc = manager->GetDocList().Next(nullptr); doc; doc = manager->GetDocList().Next(doc)) {
            if (!doc->GetDocPath() || !SameLabelPath(ToNativePath(doc->GetDocPath()), file))
                continue;
            if (auto* found = dynamic_cast<lumoDocument*>(doc)) {
                CommandDocument = found;
                OwnsCommandDocument = false;
                return true;
            }
            break;
        }
    }

    TDocTemplate* tpl = manager ? manager->MatchTemplate(file.c_str()) : nullptr;
    if (!tpl) {
        Record(ErrorCommandNoTemplate, file);
        return false;
    }

    int version = -1;
    const TLabelFetch fetch = LabelFiles::Fetch(openPath, false, &version);
    if (fetch.Error) {
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(fetch.Error.Reason)), TLumoContents(""));
        Show(MessageCommandLabelNotOpened, "LabelName=" + path);
        AddReasonToLastError();
        return false;
    }
    file = ToNativePath(WithLabelExtension(fetch.LocalPath));

    if (!r.Text2.empty()) {
        if (!IsPrinterInstalled(r.Text2.c_str())) {
            Show(MessageCommandPrintFailed, AnsiToUtf8(r.Text2));
            return false;
        }
        CommandPrinterName = r.Text2;
    }

    // The label opens read-only through the file service, which shows
    // nothing: what failed comes back and is reported here once.
    TLabelOpenRequest request;
    request.Path = file;
    request.ReadOnly = true;
    request.Fetched = true;
    request.Template = tpl;
    // What the document's reading records (in a silent run) tells why it
    // failed; an error of an earlier line must not stand in for it.
    const int32_t errorBefore = LastErrorNumber;
    LastErrorNumber = 0;
    TLabelOpened opened;
    try {
        opened = manager->Files().Open(request);
        if (!opened.Document) {
            RunLog("...CM_LABEL Create doc fail.  Doc == NULL FileName = %s\r\n", file.c_str());
            if (FileThere(file)) {
                for (int attempt = 0; attempt < 5 && !opened.Document; ++attempt) {
                    RunLog("...CM_LABEL File %s exists. Attempting to open the file - attempt %i.\r\n", file.c_str(),
                           attempt);
                    opened = manager->Files().Open(request);
                    if (opened.Document)
                        RunLog("...CM_LABEL Atempt %i to open the file %s was a success.\r\n", attempt, file.c_str());
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (!opened.Document)
                    RunLog("...CM_LABEL All attempts to open file :%s ware unsuccessful.\r\n", file.c_str());
            } else {
                RunLog("...CM_LABEL File %s does not exists. \r\n", file.c_str());
            }
        }
    } catch (...) {
        CommandPrinterName.clear();
        if (!LastErrorNumber)
            LastErrorNumber = errorBefore;
        throw;
    }
    CommandPrinterName.clear();
    TDocument* doc = opened.Document;

    if (!doc) {
        manager->ShowFileError(opened.Error);
        // No message of its own, but the run must know why it stopped.
        if (LastErrorNumber) {
            LastMessage = LastErrorNumber;
            AddReasonToLastError();
        } else
            Record(FileThere(file) ? ErrorCommandLabelUnreadable : ErrorCommandLabelMissing, file);
        return false;
    }
    if (!LastErrorNumber)
        LastErrorNumber = errorBefore;
    auto* labelDoc = dynamic_cast<lumoDocument*>(doc);
    if (!labelDoc || !labelDoc->GetLabel()) {
        manager->CloseDoc(*doc);
        Record(ErrorCommandLabelUnreadable, file);
        return false;
    }
    CommandDocument = labelDoc;
    OwnsCommandDocument = true;
    labelDoc->SetSourcePath(path.c_str());
    // Reading gives the label its printer's names and setup; the program's
    // window binds it to the printer (the driver supervisor attached to the
    // printer's driver, the driver's records read) when it shows the label.
    // A label no window has bound is bound here the same way, so that it
    // prints as the label of a window does (its cutter runs, the driver's
    // own copies). Binding again to the same printer changes nothing.
    if (!labelDoc->GetLabel()->GetSVisor().IsActive()) {
        const int bound = TLabelPrinterBinder(*labelDoc->GetLabel()).ChangePrinter(nullptr);
        if (bound != 0)
            RunLog("...CM_LABEL The label was not bound to its printer (message %d)\r\n", bound);
    }
    return true;
}

bool TCommandExecutor::Set(const CommandRecord& r)
{
    if (!NeedsLabel())
        return false;
    // The variable is found by its whole name, as the line gives it in any
    // script.
    const TLumoContents name(r.Name);
    const int result = TheLabel()->SetVariableValueByName(name, TLumoContents(r.Value), r.Number1, r.Number2);
    if (result == 0)
        return true;
    if (IgnoreErrors) {
        RunLog("....SET %s passed over (error %d)\r\n", r.Text1.c_str(), result);
        if (!HandleLines)
            return true;
        Record(result, "VarName=" + name.utf8());
        return false;
    }
    ExtLumoError().AddCode(ErrorDetailVariable, TLumoContents(u"VarName=") + name);
    Show(result);
    return false;
}

bool TCommandExecutor::Print(int mode, const CommandRecord& r)
{
    TakeActiveLabel();
    if (!NeedsLabel())
        return false;
    TPrintJob* client = Job.get();
    const int printMode = mode == CommandModePrintOnly ? CommandModePrintOnly : CommandModeNormal;
    const std::string& port = mode == CommandModePrintOnly ? TestRunPort : CommandPort;
    std::string kept;
    bool jobFailed = false;
    const int32_t errorBefore = LastErrorNumber;
    LastErrorNumber = 0;
    {
        TFlagScope printing(PrintInProgress);
        TSilentPrinterErrors silent(TheLabel());
        try {
            client->Print(Target(), PrintOrderOf(r.Number1, r.Number2, r.Number3, r.Number4, port.c_str(),
                                                 printMode));
        } catch (const std::exception& e) {
            RunLog("....PRINT ended with an exception: %s\r\n", e.what());
            if (!LastMessage)
                Record(MessageCommandPrintFailed, e.what());
            return false;
        }
        kept = silent.TakeErrorText();
        // The print-out fails its job when a label cannot be made (an
        // object refuses its value, a value cannot be had); it has shown
        // (or, silent, recorded) why.
        jobFailed = TheLabel() && TheLabel()->GetPrinter().GetError() == PrintoutJobFailed;
    }
    const int32_t printError = LastErrorNumber;
    if (!printError)
        LastErrorNumber = errorBefore;
    if (DeferredClose) {
        OwnsCommandDocument = false;
        CloseCommandDocument();
        DeferredClose = false;
    }
    if (!kept.empty()) {
        // The printer kept its error instead of showing it: it is shown
        // here, and the labels of the following lines are not printed.
        // The text is UTF-8: the files it names read as they were typed.
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(kept)), TLumoContents(""));
        Show(MessageCommandPrintFailed, kept);
        return false;
    }
    if (jobFailed) {
        // A failed job stops the file, with the reason the job gave: the
        // message and what its error codes said.
        std::string reason = printError ? LastErrorText : std::string();
        if (printError && !LastErrorDetail.empty())
            reason += (reason.empty() ? "" : " ") + LastErrorDetail;
        RunLog("....PRINT failed (message %d): %s\r\n", int(printError), reason.c_str());
        Record(MessageCommandPrintFailed, reason);
        return false;
    }
    if (SilentMode && printError && printError != SilentMessageBoxNumber) {
        // The print stopped with a message of its own that no one could
        // answer (a required value, quantity times copies past the limit,
        // a refused value): nothing or not all was printed, so the file
        // stops with that message as its reason.
        RunLog("....PRINT stopped by message %d: %s\r\n", int(printError), LastErrorText.c_str());
        LastMessage = printError;
        return false;
    }
    return true;
}

bool TCommandExecutor::Quit(int mode)
{
    if (AutomationMode)
        return false;
    if (mode == CommandModeHandleFile || mode == CommandModeHandleLine)
        return false;  // a caller of the handle layer keeps its program
    if (DeskTop.StartedByOle || mode == CommandModeNormal) {
        if (Hooks.CloseMainWindow)
            Hooks.CloseMainWindow();
        return false;
    }
    Show(MessageCommandQuitPrintOnly);
    return false;
}

bool TCommandExecutor::Close()
{
    if (PrintInProgress) {
        DeferredClose = true;
        return true;
    }
    if (!CommandDocument)
        return true;
    const bool owned = OwnsCommandDocument;
    if (!owned && CommandDocument->IsDirty()) {
        // The user's label has changes of its own: they are never dropped.
        // No one can be asked in a silent run, so the label stays open and
        // the line fails; otherwise the user decides.
        if (SilentMode) {
            Record(MessageCommandLabelChanged, CommandDocument->GetDocPath() ? CommandDocument->GetDocPath() : "");
            return false;
        }
        if (!CommandDocument->CanClose())
            return true;
    }
    OwnsCommandDocument = false;
    if (!CloseCommandDocument()) {
        OwnsCommandDocument = owned;
        return true;
    }
    if (Hooks.ProcessMessages)
        Hooks.ProcessMessages();
    return true;
}

bool TCommandExecutor::Printer(const CommandRecord& r)
{
    if (!NeedsLabel())
        return false;
    if (TLabelPrinterBinder(*TheLabel()).SetPrinterByName(r.Text1)) {
        // The label the user has open (not one this run opened) now prints
        // on another printer: a change of the user's, as one made in its
        // window would be.
        if (CommandDocument && !OwnsCommandDocument && Target() == CommandDocument) {
            if (Hooks.LabelChanged)
                Hooks.LabelChanged(*CommandDocument);
            else
                CommandDocument->SetDirty(true);
        }
        return true;
    }
    if (!IgnoreErrors) {
        ExtLumoError().AddMessage(TLumoContents(r.Text1), TLumoContents(""));
        Show(MessageCommandPrinter, AnsiToUtf8(r.Text1));
    } else {
        Record(MessageCommandPrinter, AnsiToUtf8(r.Text1));
    }
    return false;
}

bool TCommandExecutor::SessionStart(int mode)
{
    if (SinglePrint(mode))
        return true;
    if (!NeedsLabel())
        return false;
    TPrintJob* client = Job.get();
    PrintInProgress = true;
    try {
        client->StartSession(CommandPort.empty() || HandleLines ? nullptr : CommandPort.c_str(),
                             PrintKindOf(CommandModeNormal), Target());
    } catch (const std::exception& e) {
        PrintInProgress = false;
        RunLog("....SESSIONSTART ended with an exception: %s\r\n", e.what());
        return false;
    }
    if (!client->HasOpenSession()) {
        // The job could not begin (its message was shown): no session.
        PrintInProgress = false;
        if (!LastMessage)
            Record(MessageCommandPrintFailed, "SESSIONSTART");
        return false;
    }
    SessionActive = true;
    return true;
}

bool TCommandExecutor::SessionPrint(int mode, const CommandRecord& r)
{
    const bool single = SinglePrint(mode);
    if (!SessionActive && !single) {
        Show(MessageCommandNoSession);
        return false;
    }
    if (!NeedsLabel())
        return false;
    TPrintJob* client = Job.get();
    try {
        if (single)
            client->Print(Target(), PrintOrderOf(r.Number1, r.Number2, 1, 1,
                                                 mode == CommandModePrintOnly ? TestRunPort.c_str() : nullptr,
                                                 mode == CommandModePrintOnly ? mode : CommandModeNormal));
        else
            client->AddToSession(TPrintQuantity::FromRequest(r.Number1), r.Number2);
    } catch (const std::exception& e) {
        RunLog("....SESSIONPRINT ended with an exception: %s\r\n", e.what());
        try {
            client->EndSession();
        } catch (const std::exception&) {
        }
        PrintInProgress = false;
        SessionActive = false;
        return false;
    }
    if (!single && !client->HasOpenSession()) {
        // The job failed on a page and was closed: the session is over.
        PrintInProgress = false;
        SessionActive = false;
        if (!LastMessage)
            Record(MessageCommandPrintFailed, "SESSIONPRINT");
        return false;
    }
    return true;
}

bool TCommandExecutor::SessionEnd(int mode)
{
    if (SinglePrint(mode))
        return true;
    if (!SessionActive) {
        Show(MessageCommandNoSession);
        return false;
    }
    if (!NeedsLabel())
        return false;
    TPrintJob* client = Job.get();
    const int before = LastErrorNumber;
    bool failed = false;
    try {
        client->EndSession();
    } catch (const std::exception& e) {
        RunLog("....SESSIONEND ended with an exception: %s\r\n", e.what());
        failed = true;
    }
    SessionActive = false;
    PrintInProgress = false;
    if (failed || (SilentMode && LastErrorNumber != before && LastErrorNumber != 0)) {
        // The last labels may be lost: the file does not go on as if they
        // were printed.
        if (!LastMessage)
            Record(LastErrorNumber ? LastErrorNumber : MessageCommandPrintFailed, "SESSIONEND");
        return false;
    }
    return true;
}

bool TCommandExecutor::SetPrintParam(const CommandRecord& r)
{
    if (!NeedsLabel())
        return false;
    const int result = TheLabel()->SetPrintParameter(r.Text1.c_str(), r.Text2.c_str());
    if (result == 0)
        return true;
    if (!IgnoreErrors) {
        Show(result, AnsiToUtf8(r.Text1 + "=" + r.Text2));
        AddReasonToLastError();
    } else
        Record(result, AnsiToUtf8(r.Text1 + "=" + r.Text2));
    return false;
}

bool TCommandExecutor::ExportLabel(const CommandRecord& r)
{
    if (!SessionGuard())
        return false;
    TakeActiveLabel();
    if (!NeedsLabel())
        return false;
    TPrintJob* client = Job.get();
    TLabel* label = TheLabel();
    int error = label->CheckObjectsSupport(3);
    if (error == 0) {
        int targets = 1;
        if (TExportDef* def = label->GetExportDef())
            targets = def->GetPrinterTargetCount(2);
        if (r.Number1 < 0 || r.Number1 >= targets) {
            error = MessageCommandExportIndex;
        } else {
            LastErrorNumber = 0;
            TSilentPrinterErrors silent(label);
            try {
                client->ExportVariables(*label, r.Number1, r.Text1, r.On);
            } catch (const std::exception& e) {
                RunLog("....EXPORTLABEL ended with an exception: %s\r\n", e.what());
                error = MessageCommandExportFailed;
            }
            if (!error && LastErrorNumber)
                error = LastErrorNumber;
        }
    }
    if (error == 0)
        return true;
    if (!IgnoreErrors)
        Show(error, AnsiToUtf8(r.Text1));
    else
        Record(error, AnsiToUtf8(r.Text1));
    return false;
}

bool TCommandExecutor::ImportLabel(const CommandRecord& r)
{
    return ImportLabelFile(r.Number1, r.Number2, r.Text1, r.Text2, TempFolder(), {});
}

bool TCommandExecutor::ImportLabelFile(int converter, int flags, const std::string& source, const std::string& target,
                                       const std::string& folder, const std::function<void(TLabel&)>& adjust)
{
    const std::string tempFile = CreateTempFileIn(folder, "limp");
    if (tempFile.empty()) {
        Record(MessageCommandExportFailed, "IMPORTLABEL: no temporary file");
        return false;
    }
    auto removeTemp = [&] {
        std::error_code ec;
        std::filesystem::remove(tempFile, ec);
    };
    const int32_t errorBefore = LastErrorNumber;
    LastErrorNumber = 0;
    if (!Hooks.RunImportConverter ||
        !Hooks.RunImportConverter(converter, flags, ToNativePath(source).c_str(), tempFile.c_str())) {
        removeTemp();
        // The converter's own error (recorded in a silent run) tells why.
        if (LastErrorNumber)
            LastMessage = LastErrorNumber;
        else
            Record(MessageCommandExportFailed, "IMPORTLABEL " + source);
        return false;
    }
    LastErrorNumber = errorBefore;
    TLabelDocManager* manager = DocManager();
    TLabel* label = nullptr;
    try {
        TDocument* doc = manager ? manager->CreateDoc(TextLabelTemplate(), tempFile.c_str(), nullptr, dtNoAutoView)
                                 : nullptr;
        if (doc) {
            doc->SetDocPath(nullptr);
            if (auto* labelDoc = dynamic_cast<lumoDocument*>(doc))
                label = labelDoc->GetData().ReleaseLabel();
            doc->SetDirty(false);
            manager->CloseDoc(*doc);
        }
        if (label) {
            label->SetProfileForm(false);
            if (adjust)
                adjust(*label);
            PendingLabel = label;
            TDocument* made = manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView);
            if (PendingLabel == label) {
                PendingLabel = nullptr;
                delete label;
            }
            label = nullptr;
            if (made) {
                made->SetDocPath(target.c_str());
                const bool saved = made->Commit(true);
                manager->CloseDoc(*made);
                if (!saved) {
                    removeTemp();
                    Record(MessageSaveFailed, target);
                    return false;
                }
            }
        }
    } catch (const std::exception& e) {
        RunLog("....IMPORTLABEL: %s\r\n", e.what());
        if (label && PendingLabel == label)
            PendingLabel = nullptr;
        delete label;
    }
    removeTemp();
    return true;
}

void TCommandExecutor::EndOpenSession()
{
    TPrintJob* client = Job.get();
    if (client->HasOpenSession()) {
        try {
            client->EndSession();
        } catch (const std::exception& e) {
            RunLog("....Open print session not ended cleanly: %s\r\n", e.what());
        }
    }
    SessionActive = false;
    PrintInProgress = false;
}

int CommandRunStatus(const TCommandFileOutcome& outcome)
{
    if (!outcome.Opened)
        return CommandRunUnreadable;
    if (!outcome.Ran)
        return CommandRunNotRun;
    return outcome.StoppedByError ? CommandRunStopped : CommandRunComplete;
}

TCommandFileOutcome TCommandExecutor::RunCommandFile(const char* path, int mode)
{
    TCommandFileOutcome outcome;
    CommandPort.clear();
    TestRunPort.clear();
    const std::string name = path ? path : "";
    RunLog("...RunCommandFile BEGIN (\"%s\", mode %d)\r\n", name.c_str(), mode);
    std::ifstream in;
    struct stat st {};
    if (!name.empty() && ::stat(ToNativePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        in.open(ToNativePath(name), std::ios::binary);
    if (!in.is_open()) {
        RunLog("....Command file \"%s\" cannot be opened\r\n", name.c_str());
        Show(MessageCommandFileUnreadable, "Path=" + name);
        outcome.Message = MessageCommandFileUnreadable;
        RunLog("...RunCommandFile END\r\n");
        return outcome;
    }
    outcome.Opened = true;
    TCommandFileReader reader(in);
    if (!DocManager() && !Windows) {
        // An executor bound to no application (neither documents nor
        // windows) has nothing to run the lines in. Windows are not
        // needed: without them the lines' print job prints headless.
        RunLog("....No document manager and no windows: the command file is not run\r\n");
        RunLog("...RunCommandFile END\r\n");
        return outcome;
    }
    outcome.Ran = true;
    struct TBusy {
        bool Previous = CommandFileRunning;
        TBusy() { CommandFileRunning = true; }
        ~TBusy() { CommandFileRunning = Previous; }
    } busy;

    std::u16string line;
    int number = 0;
    while (reader.Next(line, number)) {
        if (!IsCommandFileLineRun(line))
            continue;
        ++outcome.LinesRun;
        bool goOn = false;
        ValueRunsOn = 0;
        if (reader.LineGoesOn() && ParseCommand(line).Kind == CommandBadValue) {
            // A SET value too long for its field that runs on into the next
            // pieces of its line: they are measured for the message (and not
            // run: the value's error stops the file).
            TSetValueLength value(line);
            if (value.Found()) {
                const int64_t first = value.Size();
                std::u16string piece;
                int pieceNumber = 0;
                while (reader.LineGoesOn() && reader.Next(piece, pieceNumber))
                    value.Add(piece);
                ValueRunsOn = value.Size() - first;
            }
        }
        try {
            goOn = ExecuteCommand(mode, line);
        } catch (const std::exception& e) {
            RunLog("....Command line %d ended with an exception: %s\r\n", number, e.what());
            if (!LastMessage)
                Record(MessageCommandPrintFailed, e.what());
        }
        if (goOn)
            continue;
        outcome.Stopped = true;
        outcome.StopLineNumber = number;
        outcome.StopLine = line;
        outcome.StopKind = LastKind;
        outcome.Message = LastMessage;
        outcome.StoppedByError = !(LastKind == CommandReturn && !LastMessage) &&
                                 !(LastKind == CommandQuit && !LastMessage);
        RunLog("....Command file stopped at line %d (message %d): %s\r\n", number, LastMessage,
               Narrow(line).c_str());
        break;
    }
    if (SessionActive) {
        // A session left open would refuse the next files and keep the
        // program from closing: it ends here, and the log says so.
        RunLog("....Print session left open by the command file is ended\r\n");
        EndOpenSession();
        outcome.SessionEnded = true;
    }
    RunLog("...RunCommandFile END\r\n");
    return outcome;
}
