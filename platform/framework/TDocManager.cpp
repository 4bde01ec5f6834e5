/*
 * Keeps a list of templates and a list of open documents, and carries out the File commands on
 * them. A command finds its document through GetCurrentDoc; opening goes through CreateAnyDoc,
 * SelectDocPath and CreateDoc to CreateView, and saving under a new name through SelectAnySave to
 * the document's Commit. Dialogs, owner windows and notifications come from function objects
 * shared by all managers, and each use tests first whether the function is set. Documents are
 * deleted here, so a reference to one is dead once CloseDoc answers true or ViewGone has deleted
 * it.
 */
#include "platform/framework/TDocManager.h"

#include "platform/framework/TView.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// Size of the path buffers the manager hands to SelectDocPath.
constexpr int PathBufferSize = 4096;

TDocFileDialog& FileDialog()
{
    static TDocFileDialog dialog;
    return dialog;
}

// Holds one set of functions for all managers. Until SetDocManagerWindows fills it every member is
// empty, which is why callers test a member before calling it.
TDocManagerWindows& Windows()
{
    static TDocManagerWindows windows;
    return windows;
}

// The manager's constructor calls this, so the map is complete before a manager with static
// storage is, and is destroyed after it; the destructor can still look itself up.
std::map<const TApplication*, TDocManager*>& Managers()
{
    static std::map<const TApplication*, TDocManager*> managers;
    return managers;
}

// Copies the whole text with its terminating zero or nothing at all. With size 4096 a text of 4095
// characters fits and one of 4096 is refused, leaving the buffer as it was.
bool CopyPath(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0 || int(text.size()) >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// Every command here has an enabler entry with the same identifier, so a command added to one half
// needs its counterpart in the other.
DEFINE_RESPONSE_TABLE(TDocManager)
    EV_COMMAND(CM_FILENEW, CmFileNew),
    EV_COMMAND(CM_FILEOPEN, CmFileOpen),
    EV_COMMAND(CM_FILESAVE, CmFileSave),
    EV_COMMAND(CM_FILESAVEAS, CmFileSaveAs),
    EV_COMMAND(CM_FILEREVERT, CmFileRevert),
    EV_COMMAND(CM_FILECLOSE, CmFileClose),
    EV_COMMAND(CM_VIEWCREATE, CmViewCreate),
    EV_COMMAND_ENABLE(CM_FILENEW, CeFileNew),
    EV_COMMAND_ENABLE(CM_FILEOPEN, CeFileOpen),
    EV_COMMAND_ENABLE(CM_FILESAVE, CeFileSave),
    EV_COMMAND_ENABLE(CM_FILESAVEAS, CeFileSaveAs),
    EV_COMMAND_ENABLE(CM_FILEREVERT, CeFileRevert),
    EV_COMMAND_ENABLE(CM_FILECLOSE, CeFileClose),
    EV_COMMAND_ENABLE(CM_VIEWCREATE, CeViewCreate),
END_RESPONSE_TABLE;

// Replaces the whole set rather than merging it: a function left empty in windows is empty
// afterwards, even if it was set before.
void SetDocManagerWindows(TDocManagerWindows windows)
{
    Windows() = std::move(windows);
}

// App is settled here and not looked up again by the other methods. A manager made with a null app
// before the Application function is in place therefore keeps a null App, and its PostEvent calls
// answer false. emplace leaves an existing entry alone, so a second manager for the same
// application does not displace the first.
TDocManager::TDocManager(int mode, TApplication* app)
    : Mode(mode), App(app ? app : Windows().Application ? Windows().Application() : nullptr)
{
    // The first manager of an application takes its commands.
    Managers().emplace(App, this);
}

TDocManager::~TDocManager()
{
    // Next(nullptr) fetches the head of the list afresh each time, because deleting a document
    // changes the list. The loop ends only because a deleted document leaves DocList, which is the
    // work of DocumentGone.
    while (TDocument* doc = DocList.Next(nullptr)) {
        doc->Close();
        delete doc;
    }
    // Templates are not owned and may outlive the manager, so their pointers back to it are
    // cleared.
    for (TDocTemplate* tpl : Templates)
        tpl->SetDocManager(nullptr);
    // The entry may belong to another manager of the same application; only the registered one may
    // take it out.
    auto it = Managers().find(App);
    if (it != Managers().end() && it->second == this)
        Managers().erase(it);
}

TDocManager* TDocManager::ForApplication(const TApplication* app)
{
    auto it = Managers().find(app);
    return it == Managers().end() ? nullptr : it->second;
}

void TDocManager::SetFileDialog(TDocFileDialog dialog)
{
    FileDialog() = std::move(dialog);
}

HWND TDocManager::DialogOwner() const
{
    return Windows().DialogOwner ? Windows().DialogOwner(App) : nullptr;
}

// ---------------------------------------------------------------- templates

void TDocManager::AttachTemplate(TDocTemplate& tpl)
{
    if (std::find(Templates.begin(), Templates.end(), &tpl) != Templates.end())
        return;
    // A template has a single manager pointer. The other manager must let go before SetDocManager
    // below, as its DetachTemplate clears that pointer and would otherwise not recognise the
    // template as its own. Detaching also takes the template away from the other manager's
    // documents.
    if (TDocManager* other = tpl.GetDocManager(); other && other != this)
        other->DetachTemplate(tpl);
    Templates.push_back(&tpl);
    tpl.SetDocManager(this);
}

void TDocManager::DetachTemplate(TDocTemplate& tpl)
{
    Templates.erase(std::remove(Templates.begin(), Templates.end(), &tpl), Templates.end());
    if (tpl.GetDocManager() == this)
        tpl.SetDocManager(nullptr);
    // Documents of a template that goes keep no pointer to it.
    for (TDocument* doc : DocList)
        if (doc->GetTemplate() == &tpl)
            doc->SetTemplate(nullptr);
}

// Walks the templates in attached order: with A and B attached, null gives A, A gives B, and B
// gives null. A template that is not attached also gives null, so it ends a walk.
TDocTemplate* TDocManager::GetNextTemplate(const TDocTemplate* tpl) const
{
    if (!tpl)
        return Templates.empty() ? nullptr : Templates.front();
    auto it = std::find(Templates.begin(), Templates.end(), tpl);
    if (it == Templates.end() || ++it == Templates.end())
        return nullptr;
    return *it;
}

int TDocManager::GetNewTemplates(std::vector<TDocTemplate*>& list, bool) const
{
    list.clear();
    for (TDocTemplate* tpl : Templates)
        if (tpl->IsVisible())
            list.push_back(tpl);
    return int(list.size());
}

// Rebuilds list from scratch and answers its length, so zero means there is nothing to offer and
// callers stop there.
int TDocManager::GetSaveTemplates(std::vector<TDocTemplate*>& list, TDocument& doc, bool sameDocType) const
{
    list.clear();
    for (TDocTemplate* tpl : Templates) {
        if (!tpl->IsVisible())
            continue;
        if (sameDocType && !tpl->IsMyKindOfDoc(doc))
            continue;
        list.push_back(tpl);
    }
    return int(list.size());
}

// The order of the pairs must follow list, since the dialog's filter number is used as a position
// in it. Two templates give "Text|*.txt|Data|*.dat|", where filter 2 is the second template.
std::string TDocManager::GetTemplateDescription(const std::vector<TDocTemplate*>& list)
{
    std::string text;
    for (const TDocTemplate* tpl : list) {
        text += tpl->GetDescription();
        text += '|';
        text += tpl->GetFileFilter();
        text += '|';
    }
    return text;
}

// Attached order decides when several filters fit the same name.
TDocTemplate* TDocManager::MatchTemplate(const char* path)
{
    for (TDocTemplate* tpl : Templates)
        if (tpl->IsVisible() && tpl->MatchesFilter(path))
            return tpl;
    return nullptr;
}

// ---------------------------------------------------------------- documents

TDocument* TDocManager::GetCurrentDoc()
{
    return Windows().CurrentDoc ? Windows().CurrentDoc(*this) : nullptr;
}

// Compares the path texts byte for byte, without normalising them. Documents without a path are
// passed over, and so are child documents, which CreateDoc does not list.
TDocument* TDocManager::FindDocument(const char* path)
{
    if (!path || !*path)
        return nullptr;
    for (TDocument* doc : DocList)
        if (const char* docPath = doc->GetDocPath(); docPath && std::strcmp(docPath, path) == 0)
            return doc;
    return nullptr;
}

TDocument* TDocManager::CreateAnyDoc(const char* path, DWORD flags)
{
    std::vector<TDocTemplate*> list;
    if (!GetNewTemplates(list, (flags & dtNewDoc) != 0))
        return nullptr;
    if (flags & dtNewDoc) {
        // The first visible template is the fallback; the first one marked dtSelected takes
        // precedence over it.
        TDocTemplate* tpl = list.front();
        for (TDocTemplate* t : list)
            if (t->IsFlagSet(dtSelected)) {
                tpl = t;
                break;
            }
        return CreateDoc(tpl, nullptr, nullptr, flags);
    }
    std::vector<char> buffer(PathBufferSize, '\0');
    // A path too long for the buffer is not copied, so the dialog then opens with no file
    // proposed.
    if (path)
        CopyPath(path, buffer.data(), PathBufferSize);
    // The answer counts from 1, with 0 for cancelled: answer 2 means list[1] below.
    const int index = SelectDocPath(list.data(), int(list.size()), buffer.data(), PathBufferSize, 0, false);
    if (index <= 0 || index > int(list.size()))
        return nullptr;
    // Checked before anything is created, so choosing a file that is already open reports it under
    // the open document's title and leaves that document untouched.
    if (TDocument* open = FindDocument(buffer.data())) {
        PostDocError(*open, IDS_DUPLICATEDOC);
        return nullptr;
    }
    return CreateDoc(list[index - 1], buffer.data(), nullptr, flags);
}

TDocument* TDocManager::CreateDoc(TDocTemplate* tpl, const char* path, TDocument* parent, DWORD flags,
                                  const char* source)
{
    if (!tpl)
        return nullptr;
    const bool newDoc = (flags & dtNewDoc) != 0;

    // An existing file: the one given, or the one chosen in the dialog.
    std::string file;
    // The file is settled before the document is constructed, so cancelling the dialog leaves
    // nothing to undo.
    if (!newDoc) {
        if (path && *path) {
            file = path;
        } else {
            std::vector<char> buffer(PathBufferSize, '\0');
            TDocTemplate* list[1] = {tpl};
            if (SelectDocPath(list, 1, buffer.data(), PathBufferSize, 0, false) <= 0)
                return nullptr;
            file = buffer.data();
        }
    }

    TDocument* doc = tpl->ConstructDoc(parent);
    if (!doc)
        return nullptr;
    doc->SetDocManager(this);
    doc->SetTemplate(tpl);
    // Only top-level documents are listed. A document with a parent is therefore not reached by
    // FindDocument, DetachTemplate or the destructor's loop.
    if (!parent)
        DocList.Insert(doc);

    bool ok = false;
    try {
        if (newDoc) {
            ++UntitledIndex;
            doc->SetDocPath(nullptr);
        } else {
            // Path and source are set before InitDoc and Open, so both can already rely on them.
            doc->SetDocPath(file.c_str());
            if (source && *source)
                doc->SetSourcePath(source);
        }
        ok = doc->InitDoc();
        // A mode that InitDoc has chosen is kept; read and write is only the default for a
        // document that has none.
        if (ok && doc->GetOpenMode() == 0)
            doc->SetOpenMode(ofReadWrite);
        if (ok && (!newDoc || tpl->IsFlagSet(dtAutoOpen)))
            ok = doc->Open(ofParent, nullptr);
    } catch (...) {
        // An exception must not leave a half-made document behind. It is passed on without a
        // message, unlike a plain refusal below.
        delete doc;
        throw;
    }
    if (!ok) {
        // The message reads the document's title, so it has to come before the delete.
        PostDocError(*doc, IDS_UNABLEOPEN);
        delete doc;
        return nullptr;
    }

    // The document is announced before its view, so the application hears of the two in that
    // order. A view that cannot be made does not undo the document, which is returned all the
    // same.
    PostEvent(dnCreate, *doc);
    if (!(flags & dtNoAutoView) && !tpl->IsFlagSet(dtNoAutoView))
        CreateView(*doc, tpl);
    return doc;
}

TView* TDocManager::CreateView(TDocument& doc, TDocTemplate* tpl)
{
    if (!tpl)
        tpl = doc.GetTemplate();
    if (!tpl)
        return nullptr;
    // Refuses only a further view; the first view of a dtSingleView template is made as usual.
    if (tpl->IsFlagSet(dtSingleView) && doc.GetViewCount() > 0)
        return nullptr;
    TView* view = tpl->ConstructView(doc);
    if (!view)
        return nullptr;
    doc.NotifyViews(vnViewOpened, LPARAM(view), view);
    // The titles number the views when there are several.
    doc.SetTitle(doc.GetTitle());
    PostEvent(dnCreate, *view);
    return view;
}

TView* TDocManager::CreateAnyView(TDocument& doc, DWORD)
{
    return CreateView(doc, doc.GetTemplate());
}

bool TDocManager::CloseDoc(TDocument& doc)
{
    if (!doc.Close())
        return false;
    // The handler is given the document's address, so the event must go out while the document
    // still exists.
    PostEvent(dnClose, doc);
    // The document's window views go with their frames (see ~TDocument).
    delete &doc;
    return true;
}

// Expects the view to be out of doc's count already, as the tests for zero below depend on it. The
// application hears of the view even while the document is being deleted, but the rest is skipped
// then, since a dtAutoDelete document would otherwise be deleted a second time from here. The
// caller must not touch doc afterwards, as it may be gone.
void TDocManager::ViewGone(TView& view, TDocument& doc)
{
    PostEvent(dnClose, view);
    if (doc.Deleting)
        return;
    doc.NotifyViews(vnViewClosed, LPARAM(&view));
    // The views left are numbered again.
    if (doc.GetViewCount() > 0)
        doc.SetTitle(doc.GetTitle());
    if (doc.GetViewCount() == 0 && doc.GetTemplate() && doc.GetTemplate()->IsFlagSet(dtAutoDelete)) {
        doc.Close();
        PostEvent(dnClose, doc);
        delete &doc;
    }
}

void TDocManager::DocumentGone(TDocument& doc)
{
    DocList.Remove(&doc);
}

// ---------------------------------------------------------------- choosing files

int TDocManager::SelectDocPath(TDocTemplate** tplList, int tplCount, char* path, int bufLen, DWORD flags,
                               bool save, TDocument* doc)
{
    if (!tplList || tplCount <= 0)
        return 0;
    if (save && !doc)
        doc = GetCurrentDoc();

    // The template proposed first: the document's own when saving, else the
    // one marked selected.
    int proposed = 0;
    // Finds the position to propose, staying at 0 when no template qualifies. If the second of
    // three qualifies, proposed is 1 and the dialog is given FilterIndex 2.
    for (int i = 0; i < tplCount; ++i)
        if ((save && doc && tplList[i] == doc->GetTemplate()) || (!save && tplList[i]->IsFlagSet(dtSelected))) {
            proposed = i;
            break;
        }
    TDocTemplate* first = tplList[proposed];

    std::vector<TDocTemplate*> list(tplList, tplList + tplCount);
    TDocFileDialogRequest request;
    request.Save = save;
    request.Owner = DialogOwner();
    request.Filter = GetTemplateDescription(list);
    request.FilterIndex = proposed + 1;
    request.InitialDir = first->GetDirectory();
    request.DefaultExt = first->GetDefaultExt();
    // The mask drops the top eight bits of the combined flags. dtHideReadOnly is added after it,
    // so saving sets that flag whatever the caller and template ask for.
    request.Flags = (flags | first->GetFlags()) & 0x00FFFFFF;
    if (save)
        request.Flags |= dtHideReadOnly;
    request.Path = path ? path : "";
    if (save && request.Path.empty() && doc && doc->GetDocPath())
        request.Path = doc->GetDocPath();
    // The folder of a proposed file takes precedence over the template's directory; a bare file
    // name has no folder and leaves that directory in place.
    if (!request.Path.empty()) {
        const std::string folder = std::filesystem::path(request.Path).parent_path().string();
        if (!folder.empty())
            request.InitialDir = folder;
    }

    // A function installed with SetFileDialog comes before the platform's dialog. With neither,
    // the answer is the same as a cancelled dialog.
    const bool confirmed = FileDialog()            ? FileDialog()(request)
                           : Windows().FileDialog ? Windows().FileDialog(request, App)
                                                  : false;
    if (!confirmed || request.Path.empty())
        return 0;
    if (!CopyPath(request.Path, path, bufLen))
        return 0;
    // The dialog may hand back a number outside the list. With three templates, 0 or 4 falls back
    // to the proposed one, so the position used below is in range.
    int index = request.FilterIndex;
    if (index < 1 || index > tplCount)
        index = proposed + 1;
    TDocTemplate* chosen = tplList[index - 1];
    // Remembers the chosen folder in the template, so its next dialog without a proposed path
    // starts there.
    if (chosen->IsFlagSet(dtUpdateDir)) {
        const std::string folder = std::filesystem::path(request.Path).parent_path().string();
        if (!folder.empty())
            chosen->SetDirectory(folder.c_str());
    }
    return index;
}

TDocTemplate* TDocManager::SelectAnySave(TDocument& doc, bool sameDocType)
{
    std::vector<TDocTemplate*> list;
    if (!GetSaveTemplates(list, doc, sameDocType))
        return nullptr;
    std::vector<char> buffer(PathBufferSize, '\0');
    if (doc.GetDocPath())
        CopyPath(doc.GetDocPath(), buffer.data(), PathBufferSize);
    const int index = SelectDocPath(list.data(), int(list.size()), buffer.data(), PathBufferSize, 0, true, &doc);
    if (index <= 0 || index > int(list.size()))
        return nullptr;
    // The document itself is left out of the test, so it can be saved again under its own path.
    if (TDocument* other = FindDocument(buffer.data()); other && other != &doc) {
        PostDocError(doc, IDS_DUPLICATEDOC);
        return nullptr;
    }
    if (!doc.SetDocPath(buffer.data()))
        return nullptr;
    PostEvent(dnRename, doc);
    // The path is already changed here, but the template is not: both callers compare the answer
    // with the document's template and set it before Commit.
    return list[index - 1];
}

// Each round asks again, because a failed save leaves the loop running. OK after a failure goes
// back to the first question if the document is still dirty; Cancel at any of the questions, or no
// choice in Save As, answers false and keeps the document open.
bool TDocManager::FlushDoc(TDocument& doc)
{
    while (doc.IsDirty()) {
        const UINT answer = PostDocError(doc, IDS_DOCCHANGED, MB_YESNOCANCEL);
        if (answer == UINT(IDCANCEL))
            return false;
        if (answer == UINT(IDNO)) {
            doc.Revert(true);
            return true;
        }
        // Yes: a document without a path, or opened without write access,
        // is saved under a name chosen first.
        bool written;
        if (!doc.GetDocPath() || !(doc.GetOpenMode() & ofWrite)) {
            TDocTemplate* tpl = SelectAnySave(doc, true);
            if (!tpl)
                return false;
            if (tpl != doc.GetTemplate())
                doc.SetTemplate(tpl);
            written = doc.Commit(true);
        } else {
            written = doc.Commit(false);
        }
        if (written)
            return true;
        if (PostDocError(doc, IDS_UNABLESAVE, MB_OKCANCEL) == UINT(IDCANCEL))
            return false;
    }
    return true;
}

UINT TDocManager::PostDocError(TDocument& doc, UINT sid, UINT choice)
{
    const std::string text = LoadDocString(sid);
    std::string caption = App && Windows().ApplicationName ? Windows().ApplicationName(App) : std::string();
    // An application "Editor" and a title "a.txt" give "Editor - a.txt"; without an application
    // name the title stands alone.
    if (*doc.GetTitle())
        caption += (caption.empty() ? "" : " - ") + std::string(doc.GetTitle());
    // A choice of 0 is a plain OK box with the exclamation icon; other button sets count as
    // questions and get the question icon.
    const UINT style = choice | (choice ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
    return UINT(::MessageBox(DialogOwner(), text.c_str(), caption.c_str(), style));
}

// ---------------------------------------------------------------- notifications

bool TDocManager::PostEvent(UINT id, TView& view)
{
    return App && Windows().PostEvent && Windows().PostEvent(App, WM_OWLVIEW, id, LPARAM(&view));
}

bool TDocManager::PostEvent(UINT id, TDocument& doc)
{
    // The address travels as a number, so a handler may use it only as long as the document lives.
    // False means that no handler took the event or that there was nobody to ask.
    return App && Windows().PostEvent && Windows().PostEvent(App, WM_OWLDOCUMENT, id, LPARAM(&doc));
}

// ---------------------------------------------------------------- commands

void TDocManager::CmFileNew()
{
    CreateAnyDoc(nullptr, dtNewDoc);
}

void TDocManager::CmFileOpen()
{
    CreateAnyDoc(nullptr, 0);
}

void TDocManager::CmFileSave()
{
    TDocument* doc = GetCurrentDoc();
    if (!doc)
        return;
    // Tested before the dirty flag, so an unchanged document without a path still goes to Save As.
    if (!doc->GetDocPath()) {
        CmFileSaveAs();
        return;
    }
    if (!doc->IsDirty() && !IsFlagSet(dmSaveEnable))
        return;
    if (!doc->Commit(false))
        PostDocError(*doc, IDS_UNABLESAVE);
}

void TDocManager::CmFileSaveAs()
{
    TDocument* doc = GetCurrentDoc();
    if (!doc)
        return;
    // Passing false offers every visible template, not just those for this kind of document, so
    // the document may change its template here.
    TDocTemplate* tpl = SelectAnySave(*doc, false);
    if (!tpl)
        return;
    if (tpl != doc->GetTemplate())
        doc->SetTemplate(tpl);
    if (!doc->Commit(true))
        PostDocError(*doc, IDS_UNABLESAVE);
}

void TDocManager::CmFileRevert()
{
    TDocument* doc = GetCurrentDoc();
    if (doc && doc->IsDirty())
        doc->Revert(false);
}

void TDocManager::CmFileClose()
{
    TDocument* doc = GetCurrentDoc();
    // CanClose has its say first, because CloseDoc asks no question before closing and deleting.
    if (!doc || !doc->CanClose())
        return;
    if (!CloseDoc(*doc))
        PostDocError(*doc, IDS_UNABLECLOSE);
}

void TDocManager::CmViewCreate()
{
    if (TDocument* doc = GetCurrentDoc())
        CreateAnyView(*doc);
}

void TDocManager::CeFileNew(TCommandEnabler& ce)
{
    ce.Enable(!Templates.empty());
}

void TDocManager::CeFileOpen(TCommandEnabler& ce)
{
    ce.Enable(!Templates.empty());
}

void TDocManager::CeFileSave(TCommandEnabler& ce)
{
    TDocument* doc = GetCurrentDoc();
    // The same condition as in CmFileSave, so that an enabled Save is not silently ignored.
    ce.Enable(doc && (doc->IsDirty() || IsFlagSet(dmSaveEnable)));
}

void TDocManager::CeFileSaveAs(TCommandEnabler& ce)
{
    ce.Enable(GetCurrentDoc() != nullptr);
}

void TDocManager::CeFileRevert(TCommandEnabler& ce)
{
    TDocument* doc = GetCurrentDoc();
    ce.Enable(doc && doc->IsDirty() && doc->GetDocPath() && !IsFlagSet(dmNoRevert));
}

void TDocManager::CeFileClose(TCommandEnabler& ce)
{
    ce.Enable(GetCurrentDoc() != nullptr);
}

void TDocManager::CeViewCreate(TCommandEnabler& ce)
{
    TDocument* doc = GetCurrentDoc();
    // Stays disabled for a dtSingleView template even while the document has no view, whereas
    // CreateView would still allow the first one.
    ce.Enable(doc && doc->GetTemplate() && !doc->GetTemplate()->IsFlagSet(dtSingleView));
}
