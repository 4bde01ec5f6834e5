/*
 * Lets automation callers open, change and print labels, by a slot number or by the document
 * itself. TLabelHandles keeps two tables of TAutoLabel, one for numbered handles and one for
 * LabelOpenEx, and passes numbered calls through OnHandle to the TAutoLabel in that slot while
 * SilentMode is on. A TAutoLabel counts its opens, remembers whether it must close its document
 * and prints through the job of its own command executor. Printing and opening calls clear the
 * shared LastErrorNumber first and judge their result by it or leave it to the caller.
 * SessionStart must succeed before SessionPrint.
 */
#include "designer/model/automation/TAutoLabel.h"

#include "designer/model/automation/VariableProperties.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/printing/TPrintJob.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>

namespace {

// Takes blanks and tabs off the end, and off the front too unless front is false. A text of
// nothing but blanks becomes empty in both cases.
std::string Trim(std::string text, bool front = true)
{
    const size_t end = text.find_last_not_of(" \t");
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (front)
        text.erase(0, std::min(text.find_first_not_of(" \t"), text.size()));
    return text;
}

std::string Upper(std::string text)
{
    // The cast matters for bytes above 127: toupper is undefined for negative values, which a
    // signed char would give.
    for (char& c : text)
        c = char(std::toupper(uint8_t(c)));
    return text;
}

// The two words are matched in either case and stand for special quantities. Anything else is read
// as a number up to its first other character: "12x" gives 12 and "abc" gives 0.
int32_t Quantity(const std::string& word)
{
    const std::string upper = Upper(word);
    if (upper == "UNLIMITED")
        return CommandQuantityUnlimited;
    if (upper == "VARIABLE")
        return CommandQuantityVariable;
    return int32_t(std::strtol(word.c_str(), nullptr, 10));
}

// Empty fields are kept, since the caller goes by position. getline gives nothing after a last
// comma, so that field is added by hand: "5,,2," gives "5", "", "2" and "". An empty text gives no
// parts at all.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// An exception from showing a message ends here with a log line. Callers report failures from
// inside their own error handling, where a second exception would hide the first and skip the rest
// of their work.
void ShowQuietly(int id, const TLumoContents& parameter)
{
    try {
        ShowMessageById(nullptr, id, nullptr, parameter);
    } catch (const std::exception& e) {
        RunLog("....Message %d not shown: %s\r\n", id, e.what());
    }
}

// parameter: ANSI text.
void ShowQuietly(int id, const std::string& parameter = std::string())
{
    ShowQuietly(id, parameter.empty() ? TLumoContents() : TLumoContents(parameter));
}

// A message naming a file (UTF-8, as the file system has it).
void ShowNaming(int id, const std::string& parameter)
{
    ShowQuietly(id, TLumoContents(Utf8ToWide(parameter)));
}

// Records an error without showing a message. The detail is cleared because it would otherwise
// still describe an earlier error.
void SetError(int id, const std::string& text)
{
    LastErrorNumber = id;
    LastErrorText = text;
    LastErrorDetail.clear();
}

// The label's file as a handle keeps it: a name with a folder as given, a
// bare name in the label folder, with the label extension.
std::string HandlePath(const std::string& name)
{
    // The file service's local path is used when it gives one, otherwise the name as it came. Two
    // spellings of the same label must end as the same path here, because slots and open documents
    // are found by comparing it.
    std::string path = LabelFiles::Fetch(name, true).LocalPath;
    if (path.empty())
        path = name;
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
        path = DeskTop.LabelsDirectory + "/" + path;
    return ToNativePath(WithLabelExtension(path));
}

// Documents without a path, such as new ones, are passed over. A document at that path which is
// not a label gives null, as does a missing manager.
lumoDocument* FindOpenLabel(TLabelDocManager* manager, const std::string& path)
{
    if (!manager)
        return nullptr;
    for (TDocument* doc = manager->GetDocList().Next(nullptr); doc; doc = manager->GetDocList().Next(doc))
        if (doc->GetDocPath() && SameLabelPath(ToNativePath(doc->GetDocPath()), path))
            return dynamic_cast<lumoDocument*>(doc);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TAutoLabel

TAutoLabel::TAutoLabel(const TCommandHost& host, TPrintJobWindows* windows) : Lines(host, windows)
{
    Lines.HandleLines = true;
}

TAutoLabel::~TAutoLabel()
{
    // The command label goes first, while the document of this handle is still open. After that a
    // document is closed only if this handle opened it; one it found open belongs to somebody
    // else.
    Lines.ReleaseCommandLabel();
    if (OwnsDocument && Document) {
        TLabelDocManager* manager = Lines.Host().DocManager ? Lines.Host().DocManager() : nullptr;
        if (manager)
            manager->CloseDoc(*Document);
    }
}

// A document held by the command executor goes before the one the handle was opened with, so
// printing and variable calls act on the label that the last command lines put in place.
TLabel* TAutoLabel::Label() const
{
    lumoDocument* doc = Lines.CommandDocument ? Lines.CommandDocument : Document;
    return doc ? doc->GetLabel() : nullptr;
}

bool TAutoLabel::Open(const std::string& fileName)
{
    // A further open of the same handle is just counted and the file name is not looked at. As
    // many calls of Close are then needed before the document goes.
    if (OpenCount > 0) {
        ++OpenCount;
        return true;
    }
    TLabelDocManager* manager = Lines.Host().DocManager ? Lines.Host().DocManager() : nullptr;
    FileName = HandlePath(fileName);
    // A label that is already open is borrowed. OwnsDocument stays false, so Close and the
    // destructor leave it to whoever opened it.
    if (lumoDocument* found = FindOpenLabel(manager, FileName)) {
        Document = found;
        OwnsDocument = false;
        Lines.HandleDocument = Document;
        ++OpenCount;
        return true;
    }
    TDocTemplate* tpl = manager ? manager->MatchTemplate(FileName.c_str()) : nullptr;
    if (!tpl)
        return false;
    // Fetched before it is opened, so the reason for a failure can be added to the error report.
    // OpenCount is still 0 on this path, which tells LabelOpen to free the slot.
    if (const TLabelFetch fetch = LabelFiles::Fetch(FileName); fetch.Error) {
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(fetch.Error.Reason)), TLumoContents(""));
        ShowNaming(MessageCommandLabelNotOpened, "LabelName=" + fileName);
        return false;
    }
    // Read-only through the file service, which shows nothing: a failure
    // is reported here.
    TLabelOpenRequest request;
    request.Path = FileName;
    request.ReadOnly = true;
    // The fetch above has been done, and the request says so.
    request.Fetched = true;
    request.Template = tpl;
    const TLabelOpened opened = manager->Files().Open(request);
    manager->ShowFileError(opened.Error);
    TDocument* doc = opened.Document;
    auto* labelDoc = dynamic_cast<lumoDocument*>(doc);
    // The template can produce a document of another kind. It is closed again here, since no
    // handle would keep it and nobody else would close it.
    if (!labelDoc) {
        if (doc)
            manager->CloseDoc(*doc);
        return false;
    }
    Document = labelDoc;
    OwnsDocument = true;
    // The document remembers the name the caller gave, not the path worked out from it.
    labelDoc->SetSourcePath(fileName.c_str());
    Lines.HandleDocument = Document;
    ++OpenCount;
    return true;
}

bool TAutoLabel::Close()
{
    // With two opens the count goes from 2 to 1 and the document stays. A call on a handle that is
    // not open gives -1, which the next line sets back to 0.
    if (--OpenCount > 0)
        return true;
    OpenCount = 0;
    // Same order as in the destructor: the command label first, then the document if it is owned.
    // A borrowed document is merely forgotten.
    Lines.ReleaseCommandLabel();
    if (OwnsDocument && Document) {
        TLabelDocManager* manager = Lines.Host().DocManager ? Lines.Host().DocManager() : nullptr;
        if (manager)
            manager->CloseDoc(*Document);
    }
    OwnsDocument = false;
    Document = nullptr;
    Lines.HandleDocument = nullptr;
    return true;
}

// Shows a message and answers null when the handle has no document, so callers need no message of
// their own. The job belongs to the command executor and must not be deleted.
TPrintJob* TAutoLabel::PrintingClient()
{
    if (!Document) {
        ShowQuietly(MessageCommandNoLabel);
        return nullptr;
    }
    return &Lines.PrintJob();
}

// Called from the handlers of the print calls. An error number that is already set is kept, as it
// came from nearer the cause; otherwise the text the printer kept back is reported. The answer is
// false in both cases, so a handler can return it directly.
bool TAutoLabel::PrintFailed(const char* what)
{
    RunLog("....%s ended with an exception\r\n", what);
    if (LastErrorNumber == 0) {
        const std::string kept = Label() ? Label()->GetPrinter().TakeErrorText() : std::string();
        if (!kept.empty())
            ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(kept)), TLumoContents(""));
        ShowQuietly(MessageCommandPrintFailed, kept.empty() ? TLumoContents() : TLumoContents(Utf8ToWide(kept)));
    }
    return false;
}

// The request is "quantity,skip,copies,repeats" followed by option words. For example
// "5,2,,3,simulate" prints quantity 5 with skip 2, copies 1 and repeats 3 as a quiet run.
bool TAutoLabel::Print(const std::string& request)
{
    std::vector<std::string> parts = SplitAtCommas(request);
    // A short request is filled up to four fields, so the fixed positions below can be read
    // without a test. More fields than that are kept as options.
    parts.resize(std::max<size_t>(parts.size(), 4));
    for (std::string& part : parts)
        part = Trim(part, false);
    const int32_t quantity = Quantity(parts[0]);
    const int32_t skip = int32_t(std::strtol(parts[1].c_str(), nullptr, 10));
    int32_t copies = parts[2].empty() ? 1 : int32_t(std::strtol(parts[2].c_str(), nullptr, 10));
    int32_t repeats = parts[3].empty() ? 1 : int32_t(std::strtol(parts[3].c_str(), nullptr, 10));
    // Zero and negative numbers are raised to 1, as is a text that strtol reads as 0.
    copies = std::max(copies, 1);
    repeats = std::max(repeats, 1);
    TPrintKind kind = TPrintKind::Print;
    std::string keys;
    bool stopUpdates = false;
    // Options may come in any order and either case, and a word that is not known is passed over.
    // The print keys add up line by line, while SIMULATE changes the kind of print.
    for (size_t i = 4; i < parts.size(); ++i) {
        const std::string option = Upper(Trim(parts[i]));
        if (option == "SIMULATE")
            kind = TPrintKind::QuietRun;
        else if (option == "DISABLERFID")
            keys += "WriteRFID=NO\r\n";
        else if (option == "PUREPRINT")
            keys += "PurePrint=YES\r\n";
        else if (option == "STOPUPDATES")
            stopUpdates = true;
    }
    TPrintJob* client = PrintingClient();
    if (!client)
        return false;
    TLabel* label = Label();
    // Set for each request, also to false, so STOPUPDATES does not last into the next print of the
    // same label.
    if (label)
        label->StopUpdates = stopUpdates;
    // Must be cleared before the print, because the result below is read from it and an old error
    // would count as this one's.
    LastErrorNumber = 0;
    try {
        TSilentPrinterErrors silent(label);
        client->Print(Lines.CommandDocument ? Lines.CommandDocument : Document,
                      PrintOrderOf(quantity, skip, copies, repeats, Port.c_str(), int32_t(kind), keys));
        // Printer errors are collected while the scope lives, so their text is taken out before it
        // ends. It is reported only when no error number was set, which avoids a second message
        // about one failure.
        const std::string kept = silent.TakeErrorText();
        if (!kept.empty() && LastErrorNumber == 0) {
            ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(kept)), TLumoContents(""));
            ShowNaming(MessageCommandPrintFailed, kept);
        }
    } catch (const std::exception&) {
        return PrintFailed("Print");
    }
    return LastErrorNumber == 0;
}

bool TAutoLabel::SetPrinter(const std::string& printer)
{
    // Tested first because the label is dereferenced below without a test of its own.
    if (!Document) {
        ShowQuietly(MessageCommandNoLabel);
        return false;
    }
    return TLabelPrinterBinder(*Label()).SetPrinterByName(printer);
}

bool TAutoLabel::SetVariable(const std::string& name, const std::u16string& value, int step, int count)
{
    if (!Document) {
        ShowQuietly(MessageCommandNoLabel);
        return false;
    }
    const TLumoContents wholeName = FromByteForm(name);
    // The answer is 0 for success and otherwise the number of the message to show. The variable's
    // name is added as a detail before that message, so the report says which variable failed.
    const int result = Label()->SetVariableValueByName(wholeName, TLumoContents(value), step, count);
    if (result == 0)
        return true;
    ExtLumoError().AddCode(ErrorDetailVariable, TLumoContents("VarName=") + wholeName);
    ShowQuietly(result);
    return false;
}

// Lists the variables a caller may fill. LabelGetVariableCount and LabelGetVariableName both go
// through this list, so a change in its order or selection changes the numbers callers use.
std::vector<std::string> TAutoLabel::GetVariableNames() const
{
    std::vector<std::string> names;
    TLabel* label = Label();
    if (!label) {
        ShowQuietly(MessageCommandNoLabel);
        return names;
    }
    for (TVar* var : label->GetVariables()) {
        // A variable that is being fed from data at the moment is judged by the kind it had
        // before, so it does not drop out of the list.
        const int kind = var->InputType == VarFromData ? var->SavedInputType : var->InputType;
        if (kind != VarPrompted && kind != VarDatabase)
            continue;
        if (auto* prompt = dynamic_cast<TPromptVar*>(var); prompt && prompt->DefaultType == 2)
            continue;
        std::string name = ByteForm(var->WholeLongName());
        // At most 255 bytes are given. If byte 255 of a longer UTF-8 name is the second half of a
        // character, the cut moves back to 254 and the whole character is left out. Bytes of the
        // form 10xxxxxx mark such inner positions.
        size_t cut = std::min<size_t>(name.size(), 255);
        // UTF-8 is cut at the end of a character.
        if (name != var->LongName)
            while (cut > 0 && cut < name.size() && (uint8_t(name[cut]) & 0xC0) == 0x80)
                --cut;
        names.push_back(name.substr(0, cut));
    }
    return names;
}

// The text is emptied first, so a failure never leaves an old value in it. The name must match in
// case. An unknown variable and a property that cannot be read both answer false, without a
// message.
bool TAutoLabel::GetVariableProperty(const std::string& name, const std::string& property, std::string& text) const
{
    text.clear();
    TLabel* label = Label();
    if (!label) {
        ShowQuietly(MessageCommandNoLabel);
        return false;
    }
    const TVar* var = FindVarByWholeName(label->GetVariables(), FromByteForm(name), -1, {.exactCase = true});
    return var && GetVariablePropertyText(*var, property, text);
}

bool TAutoLabel::ExecuteCommand(const std::u16string& line)
{
    // Port and session state live in this object and in the executor. They are copied in before
    // the line and back after it, so a command line can continue a session begun by SessionStart,
    // and a port it sets holds for later prints.
    Lines.CommandPort = Port;
    Lines.SessionActive = SessionActive;
    const bool goOn = Lines.ExecuteCommand(CommandModeHandleLine, line);
    Port = Lines.CommandPort;
    SessionActive = Lines.SessionActive;
    return goOn;
}

bool TAutoLabel::SessionStart()
{
    // A second start is refused and the running session goes on.
    if (SessionActive)
        return false;
    TPrintJob* client = PrintingClient();
    if (!client)
        return false;
    LastErrorNumber = 0;
    try {
        TSilentPrinterErrors silent(Label());
        client->StartSession(nullptr, TPrintKind::Print, Lines.CommandDocument ? Lines.CommandDocument : Document);
    } catch (const std::exception&) {
        return PrintFailed("SessionStart");
    }
    // The absence of an error is not enough: the job must really hold an open session, or
    // SessionPrint would have nothing to add to.
    SessionActive = LastErrorNumber == 0 && client->HasOpenSession();
    return SessionActive;
}

// The request is "quantity,skip", and the skip may be left out: "3,1" gives 3 and 1, "3" gives 3
// and 0. Any failure ends the whole session, so the caller has to start a new one.
bool TAutoLabel::SessionPrint(const std::string& request)
{
    if (!SessionActive)
        return false;
    TPrintJob* client = PrintingClient();
    if (!client)
        return false;
    const size_t comma = request.find(',');
    // Without a comma the position is npos and substr takes the whole request.
    const int32_t quantity = Quantity(Trim(request.substr(0, comma), false));
    const int32_t skip = comma == std::string::npos ? 0 : int32_t(std::strtol(request.c_str() + comma + 1, nullptr, 10));
    LastErrorNumber = 0;
    bool failed = false;
    try {
        TSilentPrinterErrors silent(Label());
        client->AddToSession(TPrintQuantity::FromRequest(quantity), skip);
    } catch (const std::exception&) {
        // PrintFailed answers false, so failed becomes true here.
        failed = !PrintFailed("SessionPrint");
    }
    if (failed || LastErrorNumber != 0 || !client->HasOpenSession()) {
        // The session is closed as far as it can be. An exception now is dropped, because the
        // failure that led here is what the caller should learn about.
        try {
            client->EndSession();
        } catch (const std::exception&) {
        }
        SessionActive = false;
        return false;
    }
    return true;
}

bool TAutoLabel::SessionEnd()
{
    if (!SessionActive)
        return false;
    // Cleared before the job is asked to end, so a failing end does not leave the handle stuck in
    // a session and a new start is possible.
    SessionActive = false;
    TPrintJob* client = PrintingClient();
    if (!client)
        return false;
    LastErrorNumber = 0;
    try {
        TSilentPrinterErrors silent(Label());
        client->EndSession();
    } catch (const std::exception&) {
        return PrintFailed("SessionEnd");
    }
    return LastErrorNumber == 0;
}

// ---------------------------------------------------------------- TLabelHandles

class TLabelHandles::TSilentScope {
public:
    // Before takes the old mode in the initializer list, ahead of the body that switches silence
    // on.
    explicit TSilentScope(const TLabelHandles& handles) : Handles(handles), Before(SilentMode) { SilentMode = true; }
    // The mode goes back to what it was, unless a LabelOpenEx handle is open: silence then lasts
    // beyond the call. Scopes may be nested, since an inner one finds the mode on and leaves it
    // on.
    ~TSilentScope() { SilentMode = Before || Handles.HasOpenExHandles(); }

private:
    const TLabelHandles& Handles;
    bool Before;
};

TLabelHandles::TLabelHandles(TCommandExecutor& commands) : Commands(commands) {}

TLabelHandles::~TLabelHandles() = default;

// Answers null for a number out of range and for an empty slot. Only the numbered table is
// searched; LabelOpenEx handles have no number for the caller.
TAutoLabel* TLabelHandles::Get(int handle) const
{
    return handle >= 0 && handle < HandleSlots ? Handles[size_t(handle)].get() : nullptr;
}

bool TLabelHandles::HasOpenExHandles() const
{
    // A slot can be filled without being open, when its LabelOpenEx failed, so the count is asked
    // as well.
    for (const auto& h : ExHandles)
        if (h && h->OpenCount > 0)
            return true;
    return false;
}

// Answers the slot number. Opening the same label twice gives the same number and raises its count
// to 2, so it has to be closed twice.
int TLabelHandles::LabelOpen(const std::string& fileName)
{
    LastErrorNumber = 0;
    if (LumoPrinters.Count() == 0)
        return HandleNoPrinters;
    TSilentScope silent(*this);
    const std::string path = HandlePath(fileName);
    int slot = -1;
    // The whole table is searched for the label before a free slot is taken. Stopping at the first
    // gap instead could give one label two handles.
    for (int i = 0; i < HandleSlots && slot < 0; ++i)
        if (Handles[size_t(i)] && SameLabelPath(Handles[size_t(i)]->FileName, path))
            slot = i;
    for (int i = 0; i < HandleSlots && slot < 0; ++i)
        if (!Handles[size_t(i)]) {
            Handles[size_t(i)] = std::make_unique<TAutoLabel>(Commands.Host(), Commands.PrintJobWindows());
            slot = i;
        }
    if (slot < 0) {
        std::string text;
        LoadStringById(nullptr, ErrorHandleTableFull, text);
        SetError(ErrorHandleTableFull, text);
        return -1;
    }
    TAutoLabel& handle = *Handles[size_t(slot)];
    // A failed first open empties the slot again; otherwise the table would fill up with handles
    // that hold no document.
    if (!handle.Open(fileName) && handle.OpenCount == 0) {
        Handles[size_t(slot)].reset();
        return -1;
    }
    return slot;
}

template <typename Result, typename Open>
Result TLabelHandles::OpenWithPrinter(const std::string& printer, Result failure, Open open)
{
    // Tested before the label is touched. The caller passes its own failure value, since one open
    // answers a number and the other a pointer.
    if (!IsPrinterInstalled(printer.c_str())) {
        TSilentScope silent(*this);
        ShowQuietly(MessageCommandPrintFailed, printer);
        return failure;
    }
    // The label reader binds the label to this printer as it reads it.
    struct TCommandPrinter {
        // The name is set only while open runs. The destructor clears it on an exception too, so a
        // later open is not bound to this printer by accident.
        explicit TCommandPrinter(const std::string& name) { CommandPrinterName = name; }
        ~TCommandPrinter() { CommandPrinterName.clear(); }
    } bound(printer);
    return open();
}

int TLabelHandles::LabelOpenWithPrinter(const std::string& fileName, const std::string& printer)
{
    return OpenWithPrinter(printer, -1, [&] { return LabelOpen(fileName); });
}

lumoDocument* TLabelHandles::LabelOpenExWithPrinter(const std::string& fileName, const std::string& printer)
{
    return OpenWithPrinter(printer, static_cast<lumoDocument*>(nullptr), [&] { return LabelOpenEx(fileName); });
}

bool TLabelHandles::LabelClose(int handle)
{
    TAutoLabel* h = Get(handle);
    if (!h)
        return false;
    TSilentScope silent(*this);
    h->Close();
    // The slot is freed with the last close, and a later LabelOpen may then give the same number
    // to another label. True is also the answer while opens remain.
    if (h->OpenCount == 0)
        Handles[size_t(handle)].reset();
    return true;
}

bool TLabelHandles::LabelPathContains(int handle, const std::string& text)
{
    TAutoLabel* h = Get(handle);
    if (!h)
        return false;
    // Both texts are lowered byte by byte and compared anywhere in the path, folder names
    // included. An empty text is found in any path.
    std::string lower = text, file = h->FileName;
    for (char& c : lower)
        c = char(std::tolower(uint8_t(c)));
    for (char& c : file)
        c = char(std::tolower(uint8_t(c)));
    return file.find(lower) != std::string::npos;
}

template <typename Result, typename Work>
Result TLabelHandles::OnHandle(int handle, Result none, Work work)
{
    // The common way into a numbered handle: an unused number gives the caller's "none" value
    // without running the work, and the work runs in silent mode.
    TAutoLabel* h = Get(handle);
    if (!h)
        return none;
    TSilentScope silent(*this);
    return work(*h);
}

bool TLabelHandles::LabelPrint(int handle, const std::string& request)
{
    return OnHandle(handle, false, [&](TAutoLabel& h) { return h.Print(request); });
}

bool TLabelHandles::LabelSetPrinter(int handle, const std::string& printer)
{
    return OnHandle(handle, false, [&](TAutoLabel& h) {
        // A fixed printer stays: only its own name is accepted.
        const TLabel* label = h.Label();
        if (label && label->GetPrinter().Locked) {
            if (printer == label->GetPrinter().DeviceName)
                return true;
            ShowQuietly(MessageHandleFixedPrinter, "PrinterName=" + printer);
            return false;
        }
        return h.SetPrinter(printer);
    });
}

bool TLabelHandles::LabelSetVariable(int handle, const std::string& name, const std::u16string& value, int step,
                                     int count)
{
    return OnHandle(handle, false, [&](TAutoLabel& h) { return h.SetVariable(name, value, step, count); });
}

int TLabelHandles::LabelGetVariableCount(int handle)
{
    return OnHandle(handle, 0, [](TAutoLabel& h) { return int(h.GetVariableNames().size()); });
}

std::string TLabelHandles::LabelGetVariableName(int handle, int number)
{
    return OnHandle(handle, std::string(), [&](TAutoLabel& h) {
        const std::vector<std::string> names = h.GetVariableNames();
        // Numbers count from 1, so number 1 is names[0]. Zero, a number past the list and one
        // above 256 give an empty text.
        return number >= 1 && number <= int(names.size()) && number <= 256 ? names[size_t(number - 1)]
                                                                            : std::string();
    });
}

std::string TLabelHandles::LabelGetVariableProperty(int handle, const std::string& name, const std::string& property)
{
    return OnHandle(handle, std::string(), [&](TAutoLabel& h) {
        std::string text;
        if (!h.GetVariableProperty(name, property, text))
            return std::string();
        // The answer's buffer holds 8192 bytes with the terminator.
        text.resize(std::min<size_t>(text.size(), 8191));
        return text;
    });
}

bool TLabelHandles::SetPrintJobName(const std::string& name)
{
    // Kept in the desktop settings and not in a handle, so the name is not tied to one label.
    DeskTop.CommandFileJobName = name;
    return true;
}

bool TLabelHandles::LabelSessionStart(int handle)
{
    return OnHandle(handle, false, [](TAutoLabel& h) { return h.SessionStart(); });
}

bool TLabelHandles::LabelSessionPrint(int handle, const std::string& request)
{
    return OnHandle(handle, false, [&](TAutoLabel& h) {
        // The print counts as a command file's while it runs.
        struct TRunning {
            // Initialised before the constructor's body runs, so it holds the old state and a
            // print inside a command file leaves the flag on.
            bool Before = CommandFileRunning;
            TRunning() { CommandFileRunning = true; }
            ~TRunning() { CommandFileRunning = Before; }
        } running;
        return h.SessionPrint(request);
    });
}

bool TLabelHandles::LabelSessionEnd(int handle)
{
    return OnHandle(handle, false, [](TAutoLabel& h) { return h.SessionEnd(); });
}

bool TLabelHandles::ExecuteHandleCommand(int handle, const std::u16string& line)
{
    TSilentScope silent(*this);
    // A negative number means no handle at all: the line goes to the shared executor. Any other
    // number needs an open slot, or the answer is false.
    if (handle < 0)
        return Commands.ExecuteCommand(CommandModeHandleLine, line);
    TAutoLabel* h = Get(handle);
    return h && h->ExecuteCommand(line);
}

bool TLabelHandles::RunCommandFileSilent(const std::string& path)
{
    // The run gives no result that is used here, so success is read from the error number, which
    // must start at 0.
    LastErrorNumber = 0;
    TSilentScope silent(*this);
    Commands.RunCommandFile(path.c_str(), CommandModeHandleFile);
    return LastErrorNumber == 0;
}

// Opens a label for callers that work with the document itself. It follows its own path and does
// not go through TAutoLabel::Open, so the slot's name, document and count are set here by hand.
lumoDocument* TLabelHandles::LabelOpenEx(const std::string& fileName)
{
    LastErrorNumber = 0;
    const std::string name = Trim(fileName);
    RunLog("...LabelOpenEx BEGIN\r\n");
    const std::string path = HandlePath(name);
    RunLog("....LabelName: %s \r\n", path.c_str());
    int slot = -1;
    for (int i = 0; i < HandleSlots && slot < 0; ++i)
        if (ExHandles[size_t(i)] && SameLabelPath(ExHandles[size_t(i)]->FileName, path))
            slot = i;
    for (int i = 0; i < HandleSlots && slot < 0; ++i)
        if (!ExHandles[size_t(i)]) {
            ExHandles[size_t(i)] = std::make_unique<TAutoLabel>(Commands.Host(), Commands.PrintJobWindows());
            // Later calls find the slot by this name, as do the Forget calls and
            // IsAutomationDocument.
            ExHandles[size_t(i)]->FileName = path;
            slot = i;
        }
    // The common way out for recorded errors: an empty text is replaced by the string resource of
    // that number. No message is shown, and the closing log line is written so the log stays
    // paired.
    auto fail = [&](int code, const std::string& text, const char* line) -> lumoDocument* {
        std::string message = text;
        if (message.empty())
            LoadStringById(nullptr, UINT(code), message);
        SetError(code, message);
        RunLog("%s", line);
        RunLog("...LabelOpenEx END\r\n");
        return nullptr;
    };
    if (slot < 0)
        return fail(ErrorHandleTableFull, "", "....Too many opened labels!\r\n");
    TLabelDocManager* manager = Commands.Host().DocManager ? Commands.Host().DocManager() : nullptr;
    if (!manager)
        return fail(ErrorHandleNoDocManager, "", "....TLabelDocManager = NULL\r\n");
    // From here on the mode is silent. After a successful open the slot's count is above 0, so the
    // scope leaves silence on until the handle is forgotten.
    TSilentScope silent(*this);
    TAutoLabel& handle = *ExHandles[size_t(slot)];
    // A label open anywhere in the designer is handed out as it is and just counted; the read-only
    // choice below does not touch it.
    if (lumoDocument* found = FindOpenLabel(manager, path)) {
        RunLog("....TDocument is not NULL\r\n");
        ++handle.OpenCount;
        handle.Document = found;
        RunLog("...LabelOpenEx END\r\n");
        return found;
    }
    RunLog("....AutoDoc is NULL\r\n");
    TDocTemplate* tpl = manager->MatchTemplate(path.c_str());
    if (!tpl) {
        ShowNaming(ErrorCommandNoTemplate, path);
        RunLog("....Template is NULL\r\n");
        RunLog("...LabelOpenEx END\r\n");
        return nullptr;
    }
    RunLog("....Calling CreateDoc for %s \r\n", path.c_str());
    int version = -1;
    if (const TLabelFetch fetch = LabelFiles::Fetch(path, false, &version); fetch.Error) {
        ExtLumoError().AddMessage(TLumoContents(Utf8ToWide(fetch.Error.Reason)), TLumoContents(""));
        ShowNaming(MessageCommandLabelNotOpened, "LabelName=" + name);
        RunLog("...LabelOpenEx END\r\n");
        return nullptr;
    }
    TLabelOpenRequest request;
    request.Path = path;
    // Numbered handles open read-only in every case; here a global switch can allow editing.
    request.ReadOnly = !OpenLabelsForEditing;
    request.Fetched = true;
    request.Template = tpl;
    const TLabelOpened opened = manager->Files().Open(request);
    TDocument* doc = opened.Document;
    if (!doc) {
        manager->ShowFileError(opened.Error);
        std::error_code ec;
        // Tells an unreadable file from a missing one for the error number. The form with an error
        // code does not throw if the folder cannot be reached.
        const bool exists = std::filesystem::exists(path, ec);
        return fail(exists ? ErrorCommandLabelUnreadable : ErrorCommandLabelMissing, path,
                    "....CreateDoc returned NULL!\r\n");
    }
    auto* labelDoc = dynamic_cast<lumoDocument*>(doc);
    if (!labelDoc) {
        manager->CloseDoc(*doc);
        return fail(ErrorHandleNotALabel, "", "....AutoDoc is NULL, Cast from TDocument returns NULL\r\n");
    }
    labelDoc->SetSourcePath(name.c_str());
    ++handle.OpenCount;
    handle.Document = labelDoc;
    RunLog("...LabelOpenEx END\r\n");
    return labelDoc;
}

bool TLabelHandles::IsAutomationDocument(const char* path) const
{
    if (!path || !*path)
        return false;
    // Both tables are searched, since a label counts as automated whichever way it was opened. A
    // null or empty path, as of a document never saved, answers false.
    for (const auto* table : {&Handles, &ExHandles})
        for (const auto& h : *table)
            if (h && SameLabelPath(h->FileName, ToNativePath(path)))
                return true;
    return false;
}

void TLabelHandles::ForgetLabelHandle(const std::string& path)
{
    for (auto* table : {&Handles, &ExHandles})
        for (auto& h : *table)
            if (h && SameLabelPath(h->FileName, ToNativePath(path))) {
                // Both ownership flags are dropped before the handle is deleted. Its destructor
                // would otherwise ask the manager to close a document that the caller of this
                // function is dealing with. The numbered table is searched first, and one match
                // ends the search.
                h->OwnsDocument = false;
                h->Lines.OwnsCommandDocument = false;
                h.reset();
                return;
            }
}

void TLabelHandles::ForgetExHandle(const std::string& path)
{
    for (auto& h : ExHandles)
        if (h && SameLabelPath(h->FileName, ToNativePath(path))) {
            h->OwnsDocument = false;
            h->Lines.OwnsCommandDocument = false;
            h.reset();
            break;
        }
    // Silence lasts as long as a LabelOpenEx handle is open, so it is worked out anew once this
    // one is gone.
    SilentMode = HasOpenExHandles();
}

int TLabelHandles::SelectDefaultPrinter(const std::string& printer, bool silent)
{
    SilentMode = silent;
    if (!IsPrinterInstalled(printer.c_str())) {
        ShowQuietly(MessageCommandPrintFailed, "PrinterName=" + printer);
        return -1;
    }
    // Set back before the printer is chosen, so the requested silence covers the check and its
    // message alone.
    SilentMode = HasOpenExHandles();
    return SetDefaultListPrinter(printer.c_str()) ? 0 : -1;
}

int TLabelHandles::SelectDefaultPrinterSilent(const std::string& printer)
{
    const int result = SelectDefaultPrinter(printer, true);
    // Noted on success only; a printer that could not be chosen leaves the mark as it was.
    if (result == 0)
        DefaultSelected = true;
    return result;
}

std::string TLabelHandles::GetOpenDocumentList() const
{
    std::string list;
    TLabelDocManager* manager = Commands.Host().DocManager ? Commands.Host().DocManager() : nullptr;
    if (!manager)
        return list;
    for (TDocument* doc : manager->GetDocList()) {
        if (!doc)
            continue;
        const char* path = doc->GetDocPath();
        const char* title = doc->GetTitle();
        // A document without a path is listed by its title, and without that as "Untitled". Each
        // entry ends with a line break, the last one too.
        list += path ? path : (title && *title ? title : "Untitled");
        list += "\r\n";
    }
    return list;
}

int TLabelHandles::GetProcessId()
{
    return int(::getpid());
}

// Names are matched in exact case. For the dialogs "1" switches on and any other value switches
// off; an unknown name answers -1 and changes nothing.
int TLabelHandles::SetProperty(const std::string& name, const std::string& value)
{
    if (name == "ShowDialogsDuringAutomation") {
        ShowDialogsDuringAutomation = value == "1";
        return 0;
    }
    if (name == "AutoPreviewDataFile") {
        Commands.AutoPreviewDataFile = value;
        return 0;
    }
    return -1;
}

TLabelDocManager* TLabelHandles::DocManager() const
{
    return Commands.Host().DocManager ? Commands.Host().DocManager() : nullptr;
}

namespace {

// Writes bytes as the file path, whole or not at all.
bool WriteWholeFile(const std::string& named, const void* data, size_t size)
{
    // Through a symbolic link its target is replaced and the link stays.
    const std::string path = WriteTargetOf(named);
    if (path.empty())
        return false;
    // Lies in the target's own folder, so the rename stays within one file system and readers do
    // not meet a half-written target.
    const std::string temporary = path + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        // Closed before the test, because buffered bytes may reach the disk only now and a full
        // disk would show up here.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        std::filesystem::remove(temporary, ec);
    return !ec;
}

// Saves the picture's own data in a file of its kind beside target; the
// file's path, or empty when there is nothing to save or it cannot be
// written.
std::string SavePictureBeside(const TGraphics& picture, const std::string& target)
{
    std::filesystem::path path(target);
    std::vector<uint8_t> bytes;
    if (picture.Kind == PictureMetafile && picture.MetaFile) {
        path.replace_extension(".wmf");
        // The first call, without a buffer, answers the size needed; the second fills the buffer.
        bytes.resize(GetMetaFileBitsEx(picture.MetaFile->GetHandle(), 0, nullptr));
        if (!bytes.empty())
            GetMetaFileBitsEx(picture.MetaFile->GetHandle(), UINT(bytes.size()), bytes.data());
    } else if (picture.Kind == PictureEnhMetafile && picture.EnhMetaFile) {
        // An enhanced metafile keeps its own form: under ".wmf" the picture
        // reader would take it for a Windows metafile and fail.
        path.replace_extension(".emf");
        bytes.resize(GetEnhMetaFileBits(picture.EnhMetaFile->GetHandle(), 0, nullptr));
        if (!bytes.empty())
            GetEnhMetaFileBits(picture.EnhMetaFile->GetHandle(), UINT(bytes.size()), bytes.data());
    } else if (picture.Dib) {
        // The new ending replaces the old one: beside "card.txt" the picture becomes "card.bmp".
        path.replace_extension(".bmp");
        if (HGLOBAL block = DibToGlobalBmp(picture.Dib.get())) {
            const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
            // The bytes are copied while the block is locked, since it is freed right after. If
            // the lock fails they stay empty and nothing is saved.
            if (data)
                bytes.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    if (bytes.empty() || !WriteWholeFile(path.string(), bytes.data(), bytes.size()))
        return std::string();
    return path.string();
}

// Writes the label in the text form as path (through a temporary file
// renamed over it); false, and path as it was, when it cannot be written.
bool WriteTextLabel(TLabel& label, const std::string& path)
{
    // Through a symbolic link its target is replaced and the link stays.
    const std::string target = WriteTargetOf(path);
    if (target.empty())
        return false;
    const std::string temporary = target + ".saving";
    // Puts the label's file back to its normal form on every way out, so a failure does not leave
    // it pointing at the temporary file.
    struct TForm {
        TLabel& L;
        ~TForm()
        {
            L.SetProfileForm(false);
            L.File().SetProfilePath(std::string());
        }
    } form{label};
    // The label is given its final path, while the file layer writes to the temporary one. The two
    // differ on purpose until the rename.
    label.SetFilePath(path);
    label.SetProfileForm(true);
    label.File().SetProfilePath(temporary);
    std::error_code ec;
    // A file left from an earlier attempt is removed, so the new one starts empty.
    std::filesystem::remove(temporary, ec);
    bool written = false;
    try {
        written = label.File().Write();
    } catch (const std::exception& e) {
        RunLog("....The text label %s was not written: %s\r\n", path.c_str(), e.what());
    }
    if (written)
        std::filesystem::rename(temporary, target, ec);
    // Either failure removes the temporary file, and the old target is left untouched because the
    // rename is the step that replaces it.
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

// Answers 0 when the text label was written, -1 when it could not be written, and -2 when there is
// no document manager, the file gives no stock label or an exception was raised.
int TLabelHandles::ConvertStockToText(const std::string& stockFile, const std::string& targetFile)
{
    TSilentScope silent(*this);
    TLabelDocManager* manager = DocManager();
    if (!manager)
        return -2;
    const std::string target = ToNativePath(targetFile);
    // Kept outside the try block, so the document is closed at the end after an exception as well.
    TDocument* doc = nullptr;
    int result = 0;
    try {
        doc = manager->CreateDoc(StockTemplate(), ToNativePath(stockFile).c_str(), nullptr, dtNoAutoView);
        auto* stock = dynamic_cast<TStockDocument*>(doc);
        TLabel* label = stock ? stock->GetLabel() : nullptr;
        if (!label) {
            result = -2;
        } else {
            // The background picture is moved to a file of its own and the label then refers to
            // it. If it cannot be saved, the label is not changed and the picture stays embedded.
            if (TGraphics* picture = label->GetBackgroundPicture()) {
                const std::string file = SavePictureBeside(*picture, target);
                if (!file.empty()) {
                    picture->FileName = TLumoContents(file);
                    label->BackgroundPath = file;
                    label->BackgroundEmbedded = false;
                }
            }
            // The label is bound to its printer again as it stands (a
            // printer that is not installed leaves the names it has).
            TLabelPrinterBinder(*label).ChangePrinter();
            result = WriteTextLabel(*label, target) ? 0 : -1;
        }
    } catch (const std::exception& e) {
        RunLog("....ConvertStockToText: %s\r\n", e.what());
        result = -2;
    }
    if (doc) {
        // The steps above altered the document in memory. It is marked unchanged so that closing
        // does not treat it as work to be saved.
        doc->SetDirty(false);
        manager->CloseDoc(*doc);
    }
    return result;
}

bool TLabelHandles::ImportLabelFile(int converter, int flags, const std::string& source, const std::string& target,
                                    bool resetPictureLinks)
{
    TSilentScope silent(*this);
    // A bare target name has no folder part, and the current folder is meant then.
    std::string folder = std::filesystem::path(ToNativePath(target)).parent_path().string();
    if (folder.empty())
        folder = ".";
    // Stays empty when the links are to be kept, so the import has nothing to adjust.
    std::function<void(TLabel&)> adjust;
    if (resetPictureLinks)
        adjust = [](TLabel& label) {
            // Only pictures with a fixed file lose their name and found path. One fed by a
            // variable is skipped, since its file comes from the variable.
            for (TObject* object : label.GetObjects())
                if (auto* picture = dynamic_cast<TGraphics*>(object);
                    picture && picture->Type == ObjectPicture && !picture->Var) {
                    picture->FileName = TLumoContents();
                    picture->FoundPath = TLumoContents();
                }
        };
    return Commands.ImportLabelFile(converter, flags, source, target, folder, adjust);
}

lumoDocument* TLabelHandles::NewLabelDocument()
{
    TLabelDocManager* manager = DocManager();
    if (!manager)
        return nullptr;
    struct TNoWizard {
        // The wizard is switched off while the document is created, because an automation call
        // cannot answer it. The old setting comes back even after an exception.
        bool Before = DeskTop.NewLabelWizardSwitch;
        TNoWizard() { DeskTop.NewLabelWizardSwitch = false; }
        ~TNoWizard() { DeskTop.NewLabelWizardSwitch = Before; }
    } noWizard;
    TDocument* doc = manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
    auto* labelDoc = dynamic_cast<lumoDocument*>(doc);
    if (doc && !labelDoc)
        manager->CloseDoc(*doc);
    return labelDoc;
}

bool TLabelHandles::LabelHasUnsupportedObjects(const std::string& fileName)
{
    TSilentScope silent(*this);
    const std::string path = HandlePath(fileName);
    TAutoLabel* handle = nullptr;
    // A handle that already has this label is used for the question: Open and Close then raise and
    // lower its count and leave it as it was. Otherwise a temporary handle is used and takes no
    // slot.
    for (const auto& h : Handles)
        if (h && SameLabelPath(h->FileName, path)) {
            handle = h.get();
            break;
        }
    std::unique_ptr<TAutoLabel> temporary;
    if (!handle) {
        temporary = std::make_unique<TAutoLabel>(Commands.Host(), Commands.PrintJobWindows());
        handle = temporary.get();
    }
    // A label that cannot be opened also answers false, so false does not prove that its objects
    // are supported.
    if (!handle->Open(fileName))
        return false;
    TLabel* label = handle->Label();
    const bool unsupported = label && label->CheckObjectsSupport(0) != 0;
    handle->Close();
    return unsupported;
}

bool TLabelHandles::RequestProxyRelease(int id)
{
    // Recorded before the command is sent, so whoever handles the command can already read the
    // number. ReleaseServerProxies sets it back to -1.
    RecordedProxyId = id;
    if (Commands.Host().SendMainCommand)
        Commands.Host().SendMainCommand(CommandReleaseProxies);
    return true;
}

void TLabelHandles::ReleaseServerProxies()
{
    RecordedProxyId = -1;
}

int TLabelHandles::GetLastErrorId() { return LastErrorNumber; }

// The other calls reset just the number at their start, so an old text can still be there. The
// number decides whether it is given out, here and for the detail.
std::string TLabelHandles::GetLastErrorMessage() { return LastErrorNumber ? LastErrorText : std::string(); }

std::string TLabelHandles::GetLastDetailedErrorMessage() { return LastErrorNumber ? LastErrorDetail : std::string(); }

std::string FormatVersionString(const std::string& productVersion, int build, int part)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : productVersion) {
        if (c == '.' || c == ' ') {
            // Separators in a row make no empty word, so "10. 2" gives "10" and "2".
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (words.size() == 4)
                break;
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty() && words.size() < 4)
        words.push_back(word);
    // Missing words become empty, so the fixed positions below can be read even for a short
    // version such as "10.2".
    words.resize(4);
    switch (part) {
    case 1:
    case 2:
    case 3:
        return words[size_t(part - 1)];
    case 4:
        return std::to_string(build);
    default: {
        std::string text = words[0] + "." + words[1] + "." + words[2] + "." + std::to_string(build);
        if (!words[3].empty())
            text += " " + words[3];
        return text;
    }
    }
}
