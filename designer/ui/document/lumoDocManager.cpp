#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/document/LabelWindowCalls.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/FileStamps.h"
#include "platform/framework/TWindowView.h"
#include "platform/framework/TWindow.h"
#include "platform/framework/TXOwl.h"
#include "platform/util/TextUtil.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/MessageBox.h"

namespace {

constexpr UINT MsgQuestionIcon = 0x20;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The folder of a path with its closing separator ("" when none); a store
// path is cut at its query first (a local name keeps its "?").
std::string FolderOf(const std::string& path)
{
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : plain.substr(0, pos + 1);
}

// The file name with its extension.
std::string FileNameOf(const std::string& path)
{
    const std::string plain = WithoutStoreQuery(path);
    size_t pos = plain.find_last_of("/\\");
    return pos == std::string::npos ? plain : plain.substr(pos + 1);
}

// folder + separator + name; the separator is '/' (the local separator of
// this system, and the one of store paths) unless the folder ends with one.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

std::string LoadText(UINT id)
{
    std::string text;
    LoadStringById(CurrentLanguageModule, id, text);
    return text;
}

void ActivateViewOf(TDocument* doc)
{
    auto* label = doc ? dynamic_cast<lumoDocument*>(doc) : nullptr;
    // The label's view is the view registered with it last.
    const TLabel* shown = label ? label->GetLabel() : nullptr;
    TWindow* view = shown && !shown->Views.Empty() ? dynamic_cast<TWindow*>(shown->Views.List().back()) : nullptr;
    if (!view)
        return;
    if (TWindow* child = view->GetParentO())
        ActivateMdiChild(child->GetHandle());
}

// Shows the text label template for the length of a save, hidden when text
// labels may not be written; shown again on every way out.
class TTextTemplateWhileSaving {
public:
    explicit TTextTemplateWhileSaving(lumoDocManager& manager) : Manager(manager)
    {
        if (DeskTop.EnableLBTFiles)
            Manager.ShowTextLabelTemplate();
        else
            Manager.HideTextLabelTemplate();
    }
    ~TTextTemplateWhileSaving() { Manager.ShowTextLabelTemplate(); }
    TTextTemplateWhileSaving(const TTextTemplateWhileSaving&) = delete;
    TTextTemplateWhileSaving& operator=(const TTextTemplateWhileSaving&) = delete;

private:
    lumoDocManager& Manager;
};

// The file was changed by another program: overwrite it, save under another
// name, or cancel (the text, then the captions of its three buttons).
constexpr int MessageChangedOnDisk = 1284;
constexpr int MessageChangedOverwrite = 1285;
constexpr int MessageChangedSaveAs = 1286;
constexpr int MessageChangedCancel = 1287;

// Before a save writes over the document's own file: a file that another
// program changed since the document read or last wrote it (its
// modification time or size differ) is not overwritten unasked. Message 1284
// offers Overwrite, Save As and Cancel; answers IDYES to write (also for a
// file as the document left it, or one that is gone), IDNO to save under
// another name, IDCANCEL to leave file and label as they are. Silent and
// automated runs have nobody to ask: they write, as they were told to, and
// say so in the run log.
int AskOverwriteChanged(TDocument& doc)
{
    if (!FileChangedOnDisk(doc))
        return IDYES;
    const std::string path = DocPathOf(doc);
    if (SilentMode || AutomationMode) {
        RunLog("....\"%s\" was changed by another program since it was read; overwritten (no question in this "
               "run)\r\n",
               path.c_str());
        return IDYES;
    }
    RunLog("....\"%s\" was changed by another program since it was read; asking\r\n", path.c_str());
    std::u16string text = AnsiToWide(LoadText(MessageChangedOnDisk));
    if (text.empty())
        text = u"%s was changed by another program.";
    const size_t place = text.find(u"%s");
    if (place != std::u16string::npos)
        text.replace(place, 2, Utf8ToWide(path));
    else
        text += u"\n" + Utf8ToWide(path);
    const std::u16string caption = u"KavexDesigner - " + Utf8ToWide(doc.GetTitle() ? doc.GetTitle() : "");
    const std::vector<std::u16string> captions{AnsiToWide(LoadText(MessageChangedOverwrite)),
                                               AnsiToWide(LoadText(MessageChangedSaveAs)),
                                               AnsiToWide(LoadText(MessageChangedCancel))};
    const int answer = MessageBoxCaptioned(nullptr, text.c_str(), caption.c_str(),
                                           MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, captions);
    RunLog("....Answer: %s\r\n", answer == IDYES ? "overwrite" : answer == IDNO ? "save as" : "cancel");
    return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

} // namespace

// Its labels reach the program's windows (wizards, dialogs, editors) through
// the manager they are documents of.
lumoDocManager::lumoDocManager(int mode, TApplication* app) : TLabelDocManager(mode, app, &ProgramLabelWindows()) {}

lumoDocManager::~lumoDocManager() = default;

bool lumoDocManager::Failed(const TLabelFileError& error)
{
    ShowFileError(error);
    return bool(error);
}

// ---------------------------------------------------------------- messages

int lumoDocManager::ShowFileMessage(int number, const std::string& parameter)
{
    int32_t answer = MSG_ANSWER_NONE;
    try {
        ShowMessageById(nullptr, number, &answer, TLumoContents(Utf8ToWide(parameter)));
    } catch (const TXAuto&) {
        ExtLumoError().Clear();
        std::u16string text;
        LoadStringById(CurrentLanguageModule, UINT(number), text);
        text += u"\n" + Utf8ToWide(parameter);
        answer = MessageBoxW(nullptr, text.c_str(), u"KavexDesigner", MB_OK) == IDOK ? MSG_ANSWER_OK : MSG_ANSWER_NONE;
    }
    return answer;
}

UINT lumoDocManager::AskDocQuestion(TDocument& doc, UINT sid, UINT choice)
{
    // A question: a box captioned with the program and the document.
    std::string text;
    if (LoadStringById(CurrentLanguageModule, sid, text) == 0 || text.empty())
        text = "Error: Message not found";
    text = text.substr(0, 256);
    if (SilentMode) {
        if (LastErrorNumber == 0) {
            LastErrorNumber = int32_t(sid);
            LastErrorText = AnsiToUtf8(text);
            LastErrorDetail = DocPathOf(doc);
        }
        return 0;
    }
    const std::u16string caption = u"KavexDesigner - " + Utf8ToWide(doc.GetTitle() ? doc.GetTitle() : "");
    return UINT(MessageBoxW(nullptr, AnsiToWide(text).c_str(), caption.c_str(), choice | MsgQuestionIcon));
}

// ---------------------------------------------------------------- choosing files

int lumoDocManager::GetInitialTemplateIndex(TDocTemplate** tplList, int tplCount, bool save, TDocument* doc) const
{
    for (int i = 0; i < tplCount; ++i) {
        if (save ? (doc && tplList[i] == doc->GetTemplate()) : tplList[i]->IsFlagSet(dtSelected))
            return i;
    }
    return 0;
}

TLabelDialogRequest lumoDocManager::DialogRequest(TDocTemplate** tplList, int tplCount, int proposed,
                                                  const std::string& initialFolder, DWORD flags,
                                                  const std::string& fileName) const
{
    TLabelDialogRequest request;
    const std::vector<TDocTemplate*> list(tplList, tplList + tplCount);
    request.Filter = GetTemplateDescription(list);
    request.InitialFolder = initialFolder;
    if (tplCount > 0)
        request.DefaultExtension = tplList[proposed]->GetDefaultExt();
    request.FileName = fileName;
    request.Flags = flags & 0x00FFFFFF;
    request.FilterIndex = proposed == 0 ? 0 : proposed + 1;
    return request;
}

int lumoDocManager::SelectDocPaths(TDocTemplate** tplList, int tplCount, std::vector<std::string>& localPaths,
                                   std::vector<std::string>& sourcePaths, DWORD flags, bool save, TDocument* doc)
{
    if (tplCount <= 0)
        return 0;
    if (save && !doc)
        doc = GetCurrentDoc();
    const int proposed = GetInitialTemplateIndex(tplList, tplCount, save, doc);
    TDocTemplate* proposedTpl = tplList[proposed];

    std::string reference;
    if (save && doc) {
        auto* label = dynamic_cast<lumoDocument*>(doc);
        reference = label && !label->GetSourcePath().empty() ? label->GetSourcePath() : DocPathOf(*doc);
        const std::string folder = FolderOf(reference);
        if (!folder.empty() && proposedTpl->IsFlagSet(dtUpdateDir) && folder != proposedTpl->GetDirectory())
            proposedTpl->SetDirectory(folder.c_str());
        flags |= dtHideReadOnly;
    }
    std::string initialFolder = FolderOf(reference);
    if (initialFolder.empty())
        initialFolder = proposedTpl->GetDirectory();
    // A label never saved, while no labels folder is set, is saved into the
    // documents folder: a save dialog without a folder would start wherever
    // a file dialog was last (the folder of the last picture chosen).
    if (initialFolder.empty() && save)
        initialFolder = DocumentsFolder();

    // A save proposes the name it is given (the document's own name, or a
    // name made for it), the document's path is left alone.
    std::string proposedName;
    if (save && doc)
        proposedName = !localPaths.empty() && !localPaths[0].empty() ? localPaths[0] : DocPathOf(*doc);
    TLabelDialogRequest request = DialogRequest(tplList, tplCount, proposed, initialFolder, flags, proposedName);
    request.Save = save;
    if (!save && !localPaths.empty())
        request.Chosen = localPaths[0];
    TLabelDialogChoice choice;
    for (;;) {
        if (!ChooseLabelFiles(request, choice))
            return 0;
        if (!save)
            break;
        const bool writing = doc && (doc->GetOpenMode() & ofWrite) != 0;
        if (!Failed(LabelFiles::CheckSaveTarget(choice.Paths[0], reference, writing)))
            break;
        // The message asks for another folder or name: the dialog comes
        // back on the name refused, with the type chosen.
        request.FileName = choice.Paths[0];
        request.InitialFolder = FolderOf(choice.Paths[0]);
        if (choice.FilterIndex >= 1 && choice.FilterIndex <= tplCount)
            request.FilterIndex = choice.FilterIndex;
        choice = TLabelDialogChoice{};
    }
    const std::vector<std::string>& chosen = choice.Paths;

    localPaths.clear();
    sourcePaths.clear();
    if (!save) {
        // One path, or a folder followed by the names chosen in it.
        SelectedFileCount = 1;
        localPaths.push_back(LabelFiles::Fetch(chosen[0], true).LocalPath);
        sourcePaths.push_back(chosen[0]);
        for (size_t i = 1; i < chosen.size(); ++i) {
            if (i == 1)
                SelectedFileCount = 0;
            LabelFiles::Fetch(JoinPath(chosen[0], chosen[i]), true);
            localPaths.push_back(chosen[i]);
            sourcePaths.push_back(chosen[i]);
            ++SelectedFileCount;
        }
    } else {
        localPaths.push_back(LabelFiles::Fetch(chosen[0], true).LocalPath);
        sourcePaths.push_back(chosen[0]);
    }

    int index = choice.FilterIndex;
    if (index < 1 || index > tplCount)
        index = proposed + 1;
    // The chosen template is proposed first next time.
    if (!save)
        for (int i = 0; i < tplCount; ++i) {
            if (i + 1 == index)
                tplList[i]->SetFlag(dtSelected);
            else
                tplList[i]->ClearFlag(dtSelected);
        }
    const std::string chosenFolder = FolderOf(chosen[0]);
    TDocTemplate* chosenTpl = tplList[index - 1];
    if (!chosenFolder.empty() && chosenTpl->IsFlagSet(dtUpdateDir) && chosenFolder != chosenTpl->GetDirectory())
        chosenTpl->SetDirectory(chosenFolder.c_str());
    if (!chosenFolder.empty()) {
        DeskTop.LabelsDirectory = chosenFolder;
        DeskTop.SavePreferences(false);
    }
    if (!save && choice.ReadOnly)
        index += 0xFF00;
    return index;
}

int lumoDocManager::SelectDocPath(TDocTemplate** tplList, int tplCount, char* path, int bufLen, DWORD flags,
                                  bool save, TDocument* doc)
{
    if (!path || bufLen <= 0 || tplCount <= 0)
        return 0;
    const int proposed = GetInitialTemplateIndex(tplList, tplCount, save, doc);
    flags = (flags | tplList[proposed]->GetFlags()) & ~DWORD(0x2E4);
    std::vector<std::string> local{path};
    std::vector<std::string> source;
    const int result = SelectDocPaths(tplList, tplCount, local, source, flags, save, doc);
    if (result == 0)
        return 0;
    const std::vector<std::string>& chosen = save ? local : source;
    const std::string chosenPath = chosen.empty() ? std::string() : chosen[0];
    if (!save) {
        int version = lopen::CurrentVersion;
        const TLabelFetch fetch = LabelFiles::Fetch(chosenPath, false, &version);
        if (Failed(fetch.Error))
            return 0;
        if (fetch.LocalPath.size() + 1 > size_t(bufLen))
            return 0;
        std::memcpy(path, fetch.LocalPath.c_str(), fetch.LocalPath.size() + 1);
        return result & 0xFF;
    }
    if (chosenPath.size() + 1 > size_t(bufLen))
        return 0;
    std::memcpy(path, chosenPath.c_str(), chosenPath.size() + 1);
    return result & 0xFF;
}

// ---------------------------------------------------------------- opening

TDocument* lumoDocManager::CreateAnyDoc(const char* path, DWORD flags)
{
    RunLog("...CreateAnyDoc BEGIN\r\n");
    SetReadOnlyOpen(false);
    const bool newDoc = (flags & dtNewDoc) != 0;
    RunLog("....newDoc = %d\r\n", newDoc ? 1 : 0);
    if (newDoc) {
        RunLog("...CreateAnyDoc END\r\n");
        return TDocManager::CreateAnyDoc(path, flags);
    }
    std::vector<TDocTemplate*> templates;
    if (GetNewTemplates(templates, false) == 0 || templates.empty()) {
        RunLog("....No usable templates found in CreateAnyDoc()\r\n");
        RunLog("...CreateAnyDoc END\r\n");
        return nullptr;
    }
    std::vector<std::string> locals;
    std::vector<std::string> sources;
    if (path)
        locals.emplace_back(path);
    const int result = SelectDocPaths(templates.data(), int(templates.size()), locals, sources,
                                      (flags & 0x00FFFFFF) | dtAllowMultiSelect, false, nullptr);
    const int tplNumber = result & 0xFF;
    const bool readOnly = (result & 0xFF00) != 0;
    if (readOnly)
        RunLog("....bReadOnlyOpen = true, index = %d\r\n", tplNumber);
    if (tplNumber == 0 || tplNumber > int(templates.size())) {
        SelectedFileCount = 0;
        return nullptr;
    }
    TDocTemplate* tpl = templates[size_t(tplNumber - 1)];
    const bool several = sources.size() > 1;
    TDocument* last = nullptr;

    for (int i = 0; i < SelectedFileCount; ++i) {
        TLabelOpenRequest request;
        request.Path = locals.empty() ? std::string() : locals[0];
        request.Source = sources.empty() ? std::string() : sources[0];
        if (several) {
            if (CascadeChildren)
                CascadeChildren();
            if (size_t(i) + 1 >= locals.size() || size_t(i) + 1 >= sources.size())
                break;
            request.Path = JoinPath(request.Path, locals[size_t(i) + 1]);
            request.Source = JoinPath(request.Source, sources[size_t(i) + 1]);
        }
        request.ReadOnly = readOnly;
        request.Template = tpl;
        request.Flags = flags;
        const TLabelOpened opened = Files().Open(request);
        if (opened.AlreadyOpen) {
            PostDocError(*opened.AlreadyOpen, IDS_DUPLICATEDOC, 0);
            RunLog("...CreateAnyDoc END\r\n");
            continue;
        }
        if (opened.Error.Message == LabelFileOpenFailedMessage && !opened.Error.Notice) {
            // The library could not hand the file out: the rest of the
            // selection is not tried.
            ShowFileError(opened.Error);
            SelectedFileCount = 0;
            RunLog("...CreateAnyDoc END\r\n");
            return nullptr;
        }
        if (opened.Document) {
            // Only a file that opened goes to the recent-file list.
            if (AddRecentFile)
                AddRecentFile(request.Source.empty() ? request.Path.c_str() : request.Source.c_str());
            last = opened.Document;
        } else {
            ShowFileError(opened.Error);
        }
        RunLog("...CreateAnyDoc END\r\n");
    }
    SelectedFileCount = 0;
    return last;
}

// ---------------------------------------------------------------- new documents and commands

TDocument* lumoDocManager::NewLabel()
{
    SetReadOnlyOpen(false);
    if (RunningPrintJobs() != 0)
        return nullptr;
    const TLabelOpened made = Files().New(LabelTemplate());
    if (made.Error) {
        CloseCurrent();
        ShowFileMessage(made.Error.Message, made.Error.Text);
        return nullptr;
    }
    ActivateViewOf(made.Document);
    return made.Document;
}

TDocument* lumoDocManager::NewStock()
{
    if (RunningPrintJobs() != 0)
        return nullptr;
    const TLabelOpened made = Files().New(StockTemplate());
    if (made.Error) {
        CloseCurrent();
        ShowFileMessage(made.Error.Message, made.Error.Text);
        return nullptr;
    }
    return made.Document;
}

void lumoDocManager::CloseCurrent()
{
    // The label's window view is asked first (it refuses while a label
    // setup runs); its refusal ends the command.
    if (auto* label = dynamic_cast<lumoDocument*>(GetCurrentDoc()))
        if (TView* view = label->GetViewList())
            if (TWindow* window = view->GetWindow(); window && !window->CanClose())
                return;
    TDocManager::CmFileClose();
}

bool lumoDocManager::CanMakeNew()
{
    return RunningPrintJobs() == 0 && !GetTemplates().empty();
}

bool lumoDocManager::CanSaveAs()
{
    return RunningPrintJobs() == 0 && GetCurrentDoc() != nullptr;
}

bool lumoDocManager::CanSave()
{
    TDocument* doc = GetCurrentDoc();
    if (RunningPrintJobs() != 0 || !doc)
        return false;
    // A text label is not written in place while text labels may not be
    // written, whichever template opened it.
    auto* label = dynamic_cast<lumoDocument*>(doc);
    const bool text = doc->GetTemplate() == TextLabelTemplate() || (label && label->IsTextForm());
    if (text && !DeskTop.EnableLBTFiles)
        return false;
    return doc->IsDirty() || IsFlagSet(dmSaveEnable);
}

// ---------------------------------------------------------------- saving

TDocTemplate* lumoDocManager::SelectAnySave(TDocument& doc, bool sameDocType)
{
    return SelectSaveTarget(doc, sameDocType, DocPathOf(doc));
}

TDocTemplate* lumoDocManager::SelectSaveTarget(TDocument& doc, bool sameDocType, const std::string& proposed)
{
    std::vector<TDocTemplate*> templates;
    if (GetSaveTemplates(templates, doc, sameDocType) == 0 || templates.empty())
        return nullptr;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    std::vector<std::string> local{proposed};
    std::vector<std::string> source{label ? label->GetSourcePath() : std::string()};
    const int n = SelectDocPaths(templates.data(), int(templates.size()), local, source, 0, true, &doc) & 0xFF;
    if (n == 0 || n > int(templates.size()) || local.empty() || local[0].empty())
        return nullptr;
    if (!doc.SetDocPath(local[0].c_str()))
        return nullptr;
    if (label)
        label->SetSourcePath(source.empty() ? "" : source[0].c_str());
    return TemplateOfTypedName(templates[size_t(n - 1)], local[0]);
}

void lumoDocManager::RememberRecent(TDocument& doc)
{
    if (!AddRecentFile)
        return;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    const std::string path = label && !label->GetSourcePath().empty() ? label->GetSourcePath() : DocPathOf(doc);
    if (!path.empty())
        AddRecentFile(path.c_str());
}

std::string lumoDocManager::ProposedSaveName(const TDocument& doc, const char* copySeparator) const
{
    // While text labels may not be written, a text label is proposed under
    // the label file's extension (what ReplaceTextLabelExtension gives it).
    std::string path = doc.GetDocPath() ? doc.GetDocPath() : "";
    if (!DeskTop.EnableLBTFiles && dynamic_cast<const lumoDocument*>(&doc) && !path.empty()) {
        const std::string name = FileNameOf(path);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot != 0 &&
            textutil::AsciiLower(name.substr(dot)).find(".lbt") != std::string::npos)
            path = FolderOf(path) + name.substr(0, dot) + ".lbl";
    }
    if (path.empty() || (doc.GetOpenMode() & ofWrite))
        return path;
    return FolderOf(path) + LoadText(MessageCopyPrefix) + copySeparator + FileNameOf(path);
}

void lumoDocManager::SaveAsStock()
{
    SaveAsProposing(std::string());
}

void lumoDocManager::SaveAsProposing(std::string proposal)
{
    SetReadOnlyOpen(false);
    TDocument* doc = GetCurrentDoc();
    if (!doc) {
        ShowTextLabelTemplate();
        return;
    }
    TTextTemplateWhileSaving textTemplate(*this);
    const std::string oldPath = DocPathOf(*doc);
    auto* label = dynamic_cast<lumoDocument*>(doc);
    const std::string oldSource = label ? label->GetSourcePath() : std::string();
    const bool ownKindOnly = doc->GetTemplate() == StockTemplate();
    auto restore = [&] {
        doc->SetDocPath(oldPath.empty() ? nullptr : oldPath.c_str());
        if (label)
            label->SetSourcePath(oldSource.c_str());
    };

    // The name proposed is only shown in the dialog: the window keeps its
    // title until the label is written under the new one.
    if (proposal.empty())
        proposal = ProposedSaveName(*doc, " ");
    TDocTemplate* const oldTemplate = doc->GetTemplate();
    const bool oldTextForm = label && label->IsTextForm();
    TDocTemplate* tpl = SelectSaveTarget(*doc, ownKindOnly, proposal);
    if (!tpl) {
        restore();
        return;
    }
    const std::string newPath = DocPathOf(*doc);
    for (TDocument* other = GetDocList().Next(nullptr); other; other = GetDocList().Next(other)) {
        if (other != doc && other->GetDocPath() && newPath == other->GetDocPath()) {
            restore();
            PostDocError(*other, IDS_DUPLICATEDOC, 0);
            return;
        }
    }
    const std::string newSource = label ? label->GetSourcePath() : std::string();
    TDocument* const document = doc;
    TDocument* target = doc;
    if (tpl == doc->GetTemplate()) {
        if (!(doc->GetOpenMode() & ofWrite) && doc->GetDocPath() && !oldPath.empty()) {
            if (newPath == oldPath) {
                restore();
                ShowFileMessage(MessageReadOnlySameName, newPath);
                return;
            }
            target = Files().ReplaceDocument(*doc, *tpl, tpl == StockTemplate(), newPath, newSource);
        } else {
            TakeFormOfTemplate(*doc, tpl);
        }
    } else if (tpl == StockTemplate()) {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        if (doc->IsDirty()) {
            restore();
            ShowFileMessage(MessageModifiedToStock, oldPath);
            return;
        }
        target = Files().ReplaceDocument(*doc, *tpl, true, newPath, std::string());
    } else if (tpl == TextLabelTemplate()) {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        if (!label->GetLabel() || !lumoDocument::CanWriteAsText(*label->GetLabel())) {
            restore();
            ShowFileMessage(MessageNoTextForm, newPath);
            return;
        }
        label->SetTextForm(true);
        doc->SetTemplate(tpl);
    } else {
        if (!label)
            throw TXOwl("Can not downcast lumoDoc");
        target = Files().ReplaceDocument(*doc, *tpl, false, newPath, newSource);
    }
    doc = nullptr;  // may be gone

    // The file at the target is never deleted first: the commit writes a
    // temporary file and renames it over the target, so a failed save
    // leaves the previous file as it was.
    auto* targetLabel = dynamic_cast<lumoDocument*>(target);
    const std::string targetSource = targetLabel ? targetLabel->GetSourcePath() : std::string();
    if (!oldSource.empty() && oldSource != targetSource)
        CloseLabelFile(oldSource);
    target->SetDirty(true);
    if (const TLabelFileError error = LabelFiles::Save(*target, true)) {
        // A document that stayed itself goes back to its name and kind
        // before the message is up: nothing was written under the new one.
        if (target == document) {
            target->SetDocPath(oldPath.empty() ? nullptr : oldPath.c_str());
            if (label)
                label->SetSourcePath(oldSource.c_str());
            if (target->GetTemplate() != oldTemplate) {
                target->SetTemplate(oldTemplate);
                if (label)
                    label->SetTextForm(oldTextForm);
            }
        }
        ActivateViewOf(target);
        // The message offers another name: its dialog comes back.
        if (ShowFileMessage(error.Message, newPath) == MSG_ANSWER_OK && GetCurrentDoc() == target)
            SaveAsProposing(newPath);
        return;
    }
    RememberRecent(*target);
    ActivateViewOf(target);
}

void lumoDocManager::Save()
{
    TDocument* doc = GetCurrentDoc();
    if (!doc) {
        ShowTextLabelTemplate();
        return;
    }
    TTextTemplateWhileSaving textTemplate(*this);
    if ((doc->GetOpenMode() & ofWrite) || !doc->GetDocPath()) {
        if (!doc->GetDocPath()) {
            SaveAsStock();
            return;
        }
        if (!doc->IsDirty() && !IsFlagSet(dmSaveEnable))
            return;
        switch (AskOverwriteChanged(*doc)) {
        case IDCANCEL:
            return;
        case IDNO:
            SaveAsStock();
            return;
        default:
            break;
        }
        if (const TLabelFileError error = LabelFiles::Save(*doc, false)) {
            if (ShowFileMessage(error.Message, error.Text) == MSG_ANSWER_OK)
                SaveAsStock();
        }
        return;
    }
    const std::string text = LoadText(MessageReadOnlyText1) + LoadText(MessageReadOnlyText2);
    const std::string caption = LoadText(MessageReadOnlyCaption);
    if (MessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO) == IDYES)
        SaveAsStock();
}

bool lumoDocManager::FlushDoc(TDocument& doc)
{
    TTextTemplateWhileSaving textTemplate(*this);
    bool result = true;
    const bool hadPath = doc.GetDocPath() != nullptr;
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    while (doc.IsDirty()) {
        UINT answer;
        if (IsReadOnlyMode())
            answer = IDNO;
        else if (doc.IsEmbedded())
            answer = IDYES;
        else if (SilentMode || AutomationMode)
            answer = IDNO;
        else
            answer = PostDocError(doc, IDS_DOCCHANGED, MB_YESNOCANCEL);
        if (answer == UINT(IDCANCEL) || answer == 0) {
            result = false;
            break;
        }
        if (answer == UINT(IDNO)) {
            result = doc.Revert(true);
            break;
        }
        const bool textWithoutLbt = label && label->IsTextForm() && !DeskTop.EnableLBTFiles;
        // Writing over the document's own file that another program changed
        // meanwhile is asked first.
        bool anotherName = false;
        if (!doc.IsEmbedded() && doc.GetDocPath() && (doc.GetOpenMode() & ofWrite) && !textWithoutLbt) {
            const int choice = AskOverwriteChanged(doc);
            if (choice == IDCANCEL) {
                result = false;
                break;
            }
            anotherName = choice == IDNO;
        }
        if (anotherName || (!doc.IsEmbedded() && !doc.GetDocPath()) || !(doc.GetOpenMode() & ofWrite) ||
            textWithoutLbt) {
            const std::string oldPath = DocPathOf(doc);
            const std::string oldSource = label ? label->GetSourcePath() : std::string();
            auto restore = [&] {
                doc.SetDocPath(oldPath.empty() ? nullptr : oldPath.c_str());
                if (label)
                    label->SetSourcePath(oldSource.c_str());
            };
            const bool writing = (doc.GetOpenMode() & ofWrite) != 0;
            TDocTemplate* tpl = SelectSaveTarget(doc, true, ProposedSaveName(doc, ""));
            if (!tpl) {
                restore();
                result = false;
                break;
            }
            const std::string newPath = DocPathOf(doc);
            if (tpl == doc.GetTemplate() && !textWithoutLbt) {
                if (!writing && !oldPath.empty()) {
                    if (newPath == oldPath) {
                        restore();
                        ShowFileMessage(MessageReadOnlySameName, newPath);
                        result = false;
                        break;
                    }
                    if (Files().WriteCopy(doc, *tpl, newPath)) {
                        result = true;
                        break;
                    }
                    restore();
                    ShowFileMessage(MessageSaveFailed, newPath);
                    continue;
                }
                TakeFormOfTemplate(doc, tpl);
            } else if (!textWithoutLbt) {
                doc.SetTemplate(tpl);
                TakeFormOfTemplate(doc, tpl);
            } else {
                if (Files().WriteCopy(doc, *tpl, newPath)) {
                    result = true;
                    break;
                }
                restore();
                ShowFileMessage(MessageSaveFailed, newPath);
                continue;
            }
        }
        LabelFiles::EndOnScreenEdit(doc);
        if (const TLabelFileError error = LabelFiles::Save(doc, false)) {
            ShowFileMessage(error.Message, error.Text);
            // An embedded document is not asked, so asking again would
            // repeat the same failure: it stays open with its changes.
            if (doc.IsEmbedded()) {
                result = false;
                break;
            }
            continue;
        }
        result = true;
        break;
    }
    if (result && !hadPath && doc.GetDocPath())
        RememberRecent(doc);
    return result;
}
