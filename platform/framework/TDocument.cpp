/*
 * Keeps a document's state, its child documents and its views in step, and hands out file streams
 * for its content. The base Open, Close, Commit and Revert leave moving the content to derived
 * classes: they update the state and tell the views, and the last three go through the children
 * first and stop at the first refusal. Output collects in a temporary file until the stream's
 * Close renames it over the target. Save prompts, messages and untitled numbers come from the
 * document manager, when there is one.
 */
#include "platform/framework/TDocument.h"

#include "platform/framework/FileStamps.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TView.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::ios_base::openmode IosMode(int mode, bool output)
{
    std::ios_base::openmode m = output ? std::ios_base::out : std::ios_base::in;
    if (mode & ofBinary)
        m |= std::ios_base::binary;
    return m;
}

std::string TempNameBeside(const std::string& target)
{
    static std::mt19937 rng{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", unsigned(rng()));
    return target + suffix;
}

} // namespace

std::string LoadDocString(UINT id)
{
    std::string text = LoadFrameworkString(id);
    // The loader's answer "Error 32503" for id 32503 counts as a missing text and leads to the
    // built-in one; an id without a built-in text returns that error text.
    if (text != "Error " + std::to_string(id))
        return text;
    switch (id) {
    case IDS_UNTITLED: return "Untitled";
    case IDS_UNABLEOPEN: return "Unable to open document.";
    case IDS_UNABLECLOSE: return "Unable to close document.";
    case IDS_UNABLESAVE: return "Unable to write document.";
    case IDS_DOCCHANGED: return "The document has changed. Save the changes?";
    case IDS_DUPLICATEDOC: return "The document is already open.";
    default: return text;
    }
}

// ---------------------------------------------------------------- streams

TInStream::TInStream(TDocument& doc, const char* name, int mode, std::streambuf* buffer)
    : std::istream(buffer), Doc(doc), Name(name ? name : ""), Mode(mode)
{
}

TInStream::~TInStream() = default;

TOutStream::TOutStream(TDocument& doc, const char* name, int mode, std::streambuf* buffer)
    : std::ostream(buffer), Doc(doc), Name(name ? name : ""), Mode(mode)
{
}

TOutStream::~TOutStream() = default;

TFileInStream::TFileInStream(TDocument& doc, const std::string& fileName, int mode)
    : TInStream(doc, fileName.c_str(), mode)
{
    // Buffer is a member, built after the base class, so the stream starts with no buffer and in a
    // bad state. Installing it with rdbuf also clears that state.
    if (Buffer.open(fileName, IosMode(mode, false)))
        rdbuf(&Buffer);
    else
        setstate(std::ios_base::badbit);
}

TFileInStream::~TFileInStream() = default;

TFileOutStream::TFileOutStream(TDocument& doc, const std::string& fileName, int mode)
    : TOutStream(doc, fileName.c_str(), mode), Target(WriteTargetOf(fileName))
{
    // Through a symbolic link its target is written and the link stays: the
    // temporary goes beside the target and is renamed over it.
    std::error_code ec;
    const bool exists = fs::exists(Target, ec);
    if ((exists && (mode & ofNoReplace)) || (!exists && (mode & ofNoCreate)) || Target.empty()) {
        setstate(std::ios_base::badbit);
        // Marked finished with no temporary made, so the destructor's Close leaves the disk alone.
        Finished = true;
        return;
    }
    TempPath = TempNameBeside(Target);
    if (exists && (mode & (ofAppend | ofAtEnd))) {
        fs::copy_file(Target, TempPath, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            setstate(std::ios_base::badbit);
            Finished = true;
            return;
        }
    }
    auto m = IosMode(mode, true);
    // Opening for plain output would truncate the copy just made; app keeps its bytes and writes
    // after them.
    if (exists && (mode & (ofAppend | ofAtEnd)))
        m |= std::ios_base::app;
    if (Buffer.open(TempPath, m)) {
        rdbuf(&Buffer);
    } else {
        setstate(std::ios_base::badbit);
        fs::remove(TempPath, ec);
        Finished = true;
    }
}

TFileOutStream::~TFileOutStream()
{
    // The result is lost here, so a writer that must know whether the file was replaced calls
    // Close before deleting the stream.
    Close();
}

bool TFileOutStream::Close()
{
    if (Finished)
        return false;
    // Set before the work, so Close and Discard act once between them; a later Close answers false
    // even when the first succeeded.
    Finished = true;
    flush();
    // Closing writes out the last buffered bytes and can fail, for example on a full disk, so its
    // result counts before the rename.
    const bool written = good() && Buffer.close() != nullptr;
    std::error_code ec;
    if (written) {
        // The new file keeps the permissions of the one it replaces.
        const fs::file_status old = fs::status(Target, ec);
        if (!ec && fs::exists(old))
            fs::permissions(TempPath, old.permissions(), ec);
        // A failure to set the permissions does not stop the replacement: rename sets ec anew and
        // alone decides the result.
        fs::rename(TempPath, Target, ec);
        if (!ec)
            return true;
    } else {
        Buffer.close();
    }
    fs::remove(TempPath, ec);
    setstate(std::ios_base::badbit);
    return false;
}

void TFileOutStream::Discard()
{
    if (Finished)
        return;
    Finished = true;
    Buffer.close();
    std::error_code ec;
    fs::remove(TempPath, ec);
    setstate(std::ios_base::badbit);
}

// ---------------------------------------------------------------- document list

TDocument* TDocument::TList::Next(const TDocument* doc) const
{
    if (!doc)
        return Docs.empty() ? nullptr : Docs.front();
    // A document that is not in the list answers null, just as the last one does, so a walk must
    // fetch the next document before removing the current one.
    auto it = std::find(Docs.begin(), Docs.end(), doc);
    if (it == Docs.end() || ++it == Docs.end())
        return nullptr;
    return *it;
}

bool TDocument::TList::Contains(const TDocument* doc) const
{
    return std::find(Docs.begin(), Docs.end(), doc) != Docs.end();
}

void TDocument::TList::Insert(TDocument* doc)
{
    if (doc && !Contains(doc))
        Docs.insert(Docs.begin(), doc);
}

bool TDocument::TList::Remove(TDocument* doc)
{
    auto it = std::find(Docs.begin(), Docs.end(), doc);
    if (it == Docs.end())
        return false;
    Docs.erase(it);
    return true;
}

// ---------------------------------------------------------------- document

TDocument::TDocument(TDocument* parent) : ParentDoc(parent)
{
    if (parent) {
        parent->ChildDocs.Insert(this);
        DocManager = parent->DocManager;
    }
}

TDocument::~TDocument()
{
    Deleting = true;
    ForgetFilesOnDisk(*this);
    // Views first: each leaves the document at once (a window view held by
    // a frame is deleted later by its frame, see TWindowView).
    while (!Views.empty())
        Views.back()->LeaveGoingDocument();
    // Each child's destructor takes it out of ChildDocs, so the first entry is fetched anew
    // instead of iterating over a list that shrinks.
    while (TDocument* child = ChildDocs.Next(nullptr))
        delete child;
    if (ParentDoc)
        ParentDoc->ChildDocs.Remove(this);
    if (DocManager)
        DocManager->DocumentGone(*this);
}

TInStream* TDocument::InStream(int mode, const char* strmId)
{
    // With a document opened as ofReadWrite (3), ofParent (0) becomes 3 and passes the read test;
    // ofWrite (2) alone gives null.
    if (mode == ofParent)
        mode = OpenMode;
    if (!(mode & ofRead))
        return nullptr;
    const std::string path = StreamPath(strmId);
    if (path.empty())
        return nullptr;
    auto* stream = new TFileInStream(*this, path, mode);
    if (!stream->good()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

TOutStream* TDocument::OutStream(int mode, const char* strmId)
{
    if (mode == ofParent)
        mode = OpenMode;
    if (!(mode & ofWrite))
        return nullptr;
    const std::string path = StreamPath(strmId);
    if (path.empty())
        return nullptr;
    // Until this stream is closed or deleted, an existing file keeps its old content, and an
    // InStream opened meanwhile reads that.
    auto* stream = new TFileOutStream(*this, path, mode);
    if (!stream->good()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

std::string TDocument::StreamPath(const char* strmId) const
{
    if (!strmId || !*strmId)
        return DocPath;
    const fs::path name(strmId);
    // For a document in folder data, "b.txt" becomes b.txt in data, while "sub/b.txt" is left as
    // given, relative to the current directory. Without a document path a bare name is left as
    // given too.
    if (name.has_parent_path() || DocPath.empty())
        return name.string();
    return (fs::path(DocPath).parent_path() / name).string();
}

bool TDocument::InitDoc()
{
    return true;
}

bool TDocument::Open(int mode, const char* path)
{
    // An unchanged path is not set again, so a title given by SetTitle survives the opening.
    if (path && *path && DocPath != path)
        SetDocPath(path);
    if (mode != ofParent)
        OpenMode = mode;
    OpenFlag = true;
    // The file as it was read, to tell later whether another program
    // changed it before a save writes over it.
    NoteFileOnDisk(*this);
    NotifyViews(vnDocOpened, LPARAM(OpenMode));
    return true;
}

bool TDocument::Close()
{
    for (TDocument* child : ChildDocs)
        if (!child->Close())
            return false;
    if (OpenFlag)
        NotifyViews(vnDocClosed, LPARAM(OpenMode));
    OpenFlag = false;
    return true;
}

bool TDocument::Commit(bool force)
{
    for (TDocument* child : ChildDocs)
        if (!child->Commit(force))
            return false;
    // Reached only after the children are committed. When a view answers false, DirtyFlag stays as
    // it was, so a modified document still counts as unsaved.
    if (!NotifyViews(vnCommit, LPARAM(force)))
        return false;
    DirtyFlag = false;
    return true;
}

bool TDocument::Revert(bool clear)
{
    for (TDocument* child : ChildDocs)
        if (!child->Revert(clear))
            return false;
    if (!NotifyViews(vnRevert, LPARAM(clear)))
        return false;
    DirtyFlag = false;
    return true;
}

bool TDocument::CanClose()
{
    for (TDocument* child : ChildDocs)
        if (!child->CanClose())
            return false;
    return DocManager ? DocManager->FlushDoc(*this) : true;
}

bool TDocument::IsDirty()
{
    if (DirtyFlag)
        return true;
    for (TDocument* child : ChildDocs)
        if (child->IsDirty())
            return true;
    return QueryViews(vnIsDirty) != nullptr;
}

bool TDocument::SetDocPath(const char* path)
{
    DocPath = path ? path : "";
    std::string title;
    if (!DocPath.empty()) {
        title = fs::path(DocPath).filename().string();
    }
    if (title.empty()) {
        // Titles are UTF-8, while the loaded text is in the ANSI code page. In MDI mode an index
        // of 3 gives "Untitled3" with the built-in text.
        title = AnsiToUtf8(LoadDocString(IDS_UNTITLED));
        if (DocManager && DocManager->IsFlagSet(dmMDI))
            title += std::to_string(DocManager->GetUntitledIndex());
    }
    SetTitle(title.c_str());
    return true;
}

void TDocument::SetTitle(const char* title)
{
    Title = title ? title : "";
    const int count = int(Views.size());
    // A single view gets number 0; three views get 1, 2 and 3 in the order they were added.
    // AttachView and DetachView do not renew these numbers themselves.
    for (int i = 0; i < count; ++i)
        Views[i]->SetDocTitle(Title.c_str(), count > 1 ? i + 1 : 0);
}

bool TDocument::SetTemplate(TDocTemplate* tpl)
{
    Template = tpl;
    return true;
}

TView* TDocument::NextView(const TView* view) const
{
    if (!view)
        return Views.empty() ? nullptr : Views.front();
    auto it = std::find(Views.begin(), Views.end(), view);
    if (it == Views.end() || ++it == Views.end())
        return nullptr;
    return *it;
}

bool TDocument::NotifyViews(UINT event, LPARAM item, TView* exclude)
{
    bool all = true;
    // A handler may add or remove views: walk a copy, skipping views gone.
    const std::vector<TView*> views = Views;
    for (TView* view : views) {
        if (view == exclude || std::find(Views.begin(), Views.end(), view) == Views.end())
            continue;
        bool handled = false;
        LRESULT r = view->Notify(event, item, &handled);
        // A view without a handler counts as agreement. After a refusal the remaining views are
        // still told.
        if (handled && !r)
            all = false;
    }
    return all;
}

TView* TDocument::QueryViews(UINT event, LPARAM item, TView* exclude)
{
    const std::vector<TView*> views = Views;
    for (TView* view : views) {
        if (view == exclude || std::find(Views.begin(), Views.end(), view) == Views.end())
            continue;
        bool handled = false;
        if (view->Notify(event, item, &handled) && handled)
            return view;
    }
    return nullptr;
}

UINT TDocument::PostError(UINT sid, UINT choice)
{
    return DocManager ? DocManager->PostDocError(*this, sid, choice) : 0;
}

void TDocument::AttachView(TView* view)
{
    Views.push_back(view);
}

void TDocument::DetachView(TView* view)
{
    // NotifyViews and QueryViews look each view up in this list before calling it, so a view
    // detached by a handler is not called again.
    Views.erase(std::remove(Views.begin(), Views.end(), view), Views.end());
}
