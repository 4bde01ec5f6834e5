/*
 * Opens, creates and saves documents through the document manager and hands most failures back as
 * TLabelFileError values. Open finds the template, turns down a file that is already open, fetches
 * it, settles read-only and then has the manager create the document, passing the read-only state
 * and a notice address through manager members. ReplaceDocument and WriteCopy move one TLabel
 * between documents: it is released from its document, parked in PendingStock or PendingLabel for
 * CreateDoc to pick up, and given back if that fails. These two report failure by throwing TXOwl.
 */
#include "designer/model/document/LabelFiles.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TCommonDocData.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TNTSecurity.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// One check shared by all LabelFiles objects and built on first use. While it is empty,
// ReadOnlyOnDisk asks TNTSecurity instead.
LabelFiles::TRightsCheck& RightsCheck()
{
    static LabelFiles::TRightsCheck check;
    return check;
}

// The library's error text of its last call ("" when it gave none).
std::string LibraryReason()
{
    std::string text;
    GetLabelFileLibraryError(text);
    return text;
}

// Reaches the data of the two document classes that hold a label; another kind of document gives
// null, which ReplaceDocument treats as a failure.
TCommonDocData* DataOf(TDocument& doc)
{
    if (auto* label = dynamic_cast<lumoDocument*>(&doc))
        return &label->GetData();
    if (auto* stock = dynamic_cast<TStockDocument*>(&doc))
        return &stock->GetData();
    return nullptr;
}

} // namespace

void LabelFiles::EndOnScreenEdit(TDocument& doc)
{
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    TLabel* model = label ? label->GetLabel() : nullptr;
    if (model && model->OnScreenEdit) {
        TOnScreenEditLink* editor = model->OnScreenEdit;
        // Cleared before EndEdit runs, so code reached from there finds no edit in progress and
        // cannot end it a second time.
        model->OnScreenEdit = nullptr;
        editor->EndEdit(2);
    }
}

LabelFiles::LabelFiles(TLabelDocManager& documents) : Documents(documents) {}

// Passing an empty function brings the TNTSecurity query back.
void LabelFiles::SetRightsCheck(TRightsCheck check)
{
    RightsCheck() = std::move(check);
}

const LabelFiles::TRightsCheck& LabelFiles::GetRightsCheck()
{
    return RightsCheck();
}

bool WritableByRights(DWORD rights)
{
    // Only a right that lets the user change the file's contents makes it
    // writable; reading, ownership and the standard rights every reader
    // holds do not.
    bool writable = false;
    const std::pair<ACCESS_MASK, const char*> grants[] = {
        {FILE_WRITE_DATA, "FILE_WRITE_DATA"},
        {FILE_APPEND_DATA, "FILE_APPEND_DATA"},
        {GENERIC_WRITE, "GENERIC_WRITE"},
        {GENERIC_ALL, "GENERIC_ALL"},
    };
    // The loop goes on after the first match so that the run log names each right that grants
    // writing. A mask of FILE_GENERIC_READ matches none of the four and gives false.
    for (const auto& [right, name] : grants)
        if (rights & right) {
            writable = true;
            RunLog("....bReadOnly set to false, %s == true\r\n", name);
        }
    return writable;
}

// ---------------------------------------------------------------- opening

TLabelFetch LabelFiles::Fetch(const std::string& path, bool localNameOnly, int* version)
{
    TLabelFetch fetch;
    // mode carries the request in and the library's answer out.
    int mode = localNameOnly ? LabelFileLocalNameOnly : LabelFileOpen;
    fetch.Library = OpenLabelFile(path, fetch.LocalPath, mode, version);
    if (fetch.Library != 0) {
        // The reason is read at once, before another library call can replace the last error.
        fetch.Error = TLabelFileError{LabelFileOpenFailedMessage, "LabelName=" + path, path, LibraryReason()};
        return fetch;
    }
    // A request for the local name says nothing about access, so ReadOnly stays false for it.
    fetch.ReadOnly = !localNameOnly && mode == LabelFileReadOnly;
    return fetch;
}

bool LabelFiles::ReadOnlyOnDisk(const std::string& localPath)
{
    // Read-only here means that neither owner, group nor others may write: mode 0444 ends the
    // check at once, 0644 goes on to the user's rights. A file that stat cannot read goes on as
    // well.
    struct stat info {};
    if (::stat(localPath.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        RunLog("....The file \"%s\" has FILE_ATTRIBUTE_READONLY enabled.\r\n", localPath.c_str());
        return true;
    }
    RunLog("....Checking file security information...\r\n");
    // Stays false unless a successful query shows that no writing right is held. A failed query or
    // an exception therefore leaves the file counted as writable.
    bool readOnly = false;
    try {
        ACCESS_MASK rights = 0;
        DWORD status = DWORD(ERROR_SUCCESS);
        if (RightsCheck()) {
            DWORD mask = 0;
            status = RightsCheck()(localPath, mask) ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_ACCESS_DENIED);
            rights = ACCESS_MASK(mask);
        } else {
            TNTSecurity security;
            status = security.GetCurrentUserFileRights(localPath.c_str(), rights);
        }
        if (status == DWORD(ERROR_SUCCESS)) {
            RunLog("....Security info retrieved, bReadOnly set to true, checking for rights...\r\n");
            readOnly = !WritableByRights(rights);
        }
    } catch (...) {
        RunLog("....EXCEPTION - while checking file security information\r\n");
        RunLog(readOnly ? "....bReadOnly = true\r\n" : "....bReadOnly = false\r\n");
    }
    return readOnly;
}

TLabelOpened LabelFiles::Open(const TLabelOpenRequest& request)
{
    TLabelOpened opened;
    const std::string source = request.Source.empty() ? request.Path : request.Source;
    std::string local = request.Path;
    TDocTemplate* tpl = request.Template;
    // The local name decides the kind when there is one; otherwise the source's name has to do,
    // since nothing is fetched yet.
    if (!tpl)
        tpl = Documents.MatchTemplate((local.empty() ? source : local).c_str());
    if (!tpl) {
        opened.Error = TLabelFileError{MessageNoDocumentKind, source, source, ""};
        return opened;
    }
    // Done before the fetch, so that a file already open under this path is not requested from the
    // library again. The open document is returned for the caller to use.
    if (!local.empty())
        if (TDocument* open = Documents.FindDocument(local.c_str())) {
            RunLog("....Document already opened\r\n");
            opened.AlreadyOpen = open;
            opened.Error = TLabelFileError{int(IDS_DUPLICATEDOC), local, local, ""};
            return opened;
        }

    // The library hands the file out (a store file is fetched to its local copy).
    TLabelFetch fetch;
    if (!request.Fetched) {
        // Asks for the current version unless the source's query names another.
        int version = lopen::CurrentVersion;
        fetch = Fetch(source, false, &version);
        if (fetch.Error) {
            opened.Error = fetch.Error;
            return opened;
        }
        // A path given by the caller stays the file to read, even when the library answers with
        // another local name.
        if (local.empty())
            local = fetch.LocalPath;
    }
    // The request and the library's answer come first; the disk is examined when neither of them
    // has settled the matter.
    opened.ReadOnly = request.ReadOnly || fetch.ReadOnly || ReadOnlyOnDisk(local);

    RunLog("....Trying >> CreateDoc() <<\r\n");
    TLabelFileError notice;
    // The manager's members are set for this one creation. notice lives on the stack, so
    // OpenNotice must be reset on both the normal and the exception path, or the manager would
    // keep a dangling pointer.
    const bool readOnlyBefore = Documents.ReadOnlyOpen;
    Documents.ReadOnlyOpen = opened.ReadOnly;
    Documents.OpenNotice = &notice;
    // dtNewDoc is masked out of the caller's flags because an existing file is to be read.
    try {
        // The document reads its file knowing where it came from.
        opened.Document = Documents.CreateDoc(tpl, local.c_str(), nullptr, request.Flags & ~DWORD(dtNewDoc),
                                              request.Source.empty() ? nullptr : request.Source.c_str());
    } catch (...) {
        Documents.OpenNotice = nullptr;
        Documents.ReadOnlyOpen = readOnlyBefore;
        throw;
    }
    Documents.OpenNotice = nullptr;
    Documents.ReadOnlyOpen = readOnlyBefore;
    if (opened.Document) {
        RunLog("....CreateDoc() OK\r\n");
        return opened;
    }
    RunLog("....CreateDoc() failed\r\n");
    // Lets go of the file when it was fetched here; a caller that fetched it itself keeps that
    // duty.
    if (!request.Fetched)
        CloseLabelFile(source);
    // A document that could not even be made has posted no notice: there is
    // nothing to show beyond what it said itself.
    opened.Error = notice ? notice
                          : TLabelFileError{MessageCannotOpenLabel, "LabelName=" + local, local, "", IDS_UNABLEOPEN, true};
    return opened;
}

TLabelOpened LabelFiles::New(TDocTemplate* tpl, DWORD flags)
{
    TLabelOpened made;
    try {
        made.Document = Documents.CreateDoc(tpl, nullptr, nullptr, flags | dtNewDoc);
    } catch (const TXOwl& error) {
        // Message 0 means that nothing failed, so an error without a code gets
        // SilentMessageBoxNumber to still count as a failure.
        made.Error.Message = int(error.GetErrorCode() ? error.GetErrorCode() : SilentMessageBoxNumber);
        made.Error.Text = AnsiToUtf8(error.what());
    }
    return made;
}

// ---------------------------------------------------------------- saving

TLabelFileError LabelFiles::CheckSaveTarget(const std::string& chosen, const std::string& reference,
                                            bool writingOwnFile)
{
    const TLabelFileError refused{MessageTargetNotWritable, chosen, chosen, ""};
    // Both names are resolved to local names, so that a store path and its local copy can be
    // compared. An empty reference leaves own.LocalPath empty.
    TLabelFetch target = Fetch(chosen, true);
    TLabelFetch own = reference.empty() ? TLabelFetch{} : Fetch(reference, true);
    if (!(writingOwnFile && target.LocalPath == own.LocalPath)) {
        // The target must be creatable or writable; a probe file is removed
        // again and an existing file is only opened. Under a symbolic link
        // the file it leads to is probed (and the link stays).
        const std::string probed = target.LocalPath.empty() ? std::string() : WriteTargetOf(target.LocalPath);
        bool ok = !target.Error && !probed.empty();
        if (ok) {
            std::error_code ec;
            // "w+" would empty an existing file, so it is used where nothing exists yet; otherwise
            // "r+" tests write access and leaves the contents alone.
            if (!std::filesystem::exists(probed, ec)) {
                FILE* probe = std::fopen(probed.c_str(), "w+");
                ok = probe != nullptr;
                if (probe) {
                    std::fclose(probe);
                    std::remove(probed.c_str());
                }
            } else {
                FILE* probe = std::fopen(probed.c_str(), "r+");
                ok = probe != nullptr;
                if (probe)
                    std::fclose(probe);
            }
        }
        if (!ok) {
            TLabelFileError error = refused;
            // A failed fetch brings the library's reason along; a failed probe has none.
            error.Reason = target.Error ? target.Error.Reason : std::string();
            return error;
        }
    }
    // Asked even when the probe was skipped: a document writing its own store file still needs the
    // store's permission.
    if (IsUrlPathString(chosen.c_str()) && GetLabelFileAccess(1, chosen) != 0) {
        TLabelFileError error = refused;
        error.Reason = LibraryReason();
        return error;
    }
    return {};
}

TLabelFileError LabelFiles::Save(TDocument& doc, bool force)
{
    if (doc.Commit(force))
        return {};
    // Keeps the document marked as modified after a failed write, so the changes are not taken for
    // saved.
    doc.SetDirty(true);
    const std::string path = DocPathOf(doc);
    return TLabelFileError{MessageSaveFailed, path, path, ""};
}

TDocument* LabelFiles::ReplaceDocument(TDocument& doc, TDocTemplate& tpl, bool forStock, const std::string& newPath,
                                       const std::string& sourcePath)
{
    TCommonDocData* data = DataOf(doc);
    if (!data)
        throw TXOwl("Can not downcast lumoDoc");
    // From here until a document takes it, the label is held by this raw pointer alone, so each
    // way out must hand it to an owner.
    TLabel* label = data->ReleaseLabel();
    if (!label)
        throw TXOwl("Can not SaveAsStock");
    // A reference, so that the code below fills, compares and clears whichever of the two slots
    // was chosen.
    TLabel*& slot = forStock ? PendingStock : PendingLabel;
    if (forStock) {
        label->ClearForStock();
    } else {
        label->SetProfileForm(false);
        label->DeselectAll();
    }
    label->SetInitialZoomDone(false);
    // The new document is made before the old one goes, so that a failed
    // creation gives the label back to the document it came from. Its window
    // opens once it has its name: a window opened on an untitled label
    // offers the label setup, as for a new label.
    slot = label;
    TDocument* replacement = nullptr;
    try {
        replacement = Documents.CreateDoc(&tpl, nullptr, nullptr, dtNewDoc | dtNoAutoView);
    } catch (...) {
        // An exception is turned into a null result so that it takes the same recovery path as a
        // refused creation.
        replacement = nullptr;
    }
    // A slot still holding the label was not picked up; clearing it keeps a later document from
    // taking a label that goes back to doc.
    if (slot == label)
        slot = nullptr;
    // Success needs more than a document: it must hold this very label. Otherwise the new document
    // is closed and doc gets its label back before the throw.
    if (!replacement || DataOf(*replacement) == nullptr || DataOf(*replacement)->GetLabel() != label) {
        if (replacement) {
            // Released before the close, so that the label does not go down with the document
            // being closed.
            if (TCommonDocData* taken = DataOf(*replacement); taken && taken->GetLabel() == label)
                taken->ReleaseLabel();
            Documents.CloseDoc(*replacement);
        }
        data->SetLabel(std::unique_ptr<TLabel>(label));
        throw TXOwl("Can not SaveAsStock");
    }
    // The label has moved on, so the old document is closed as unmodified. Callers must continue
    // with the returned document, not with doc.
    doc.SetDirty(false);
    Documents.CloseDoc(doc);
    replacement->SetDocPath(newPath.c_str());
    // A stock document fails this cast and gets no source path.
    if (auto* replacementLabel = dynamic_cast<lumoDocument*>(replacement); replacementLabel && !sourcePath.empty())
        replacementLabel->SetSourcePath(sourcePath.c_str());
    Documents.CreateView(*replacement);
    return replacement;
}

bool LabelFiles::WriteCopy(TDocument& doc, TDocTemplate& tpl, const std::string& newPath)
{
    // Must come first, while doc still holds the label: afterwards GetLabel would give nothing to
    // end the edit on.
    EndOnScreenEdit(doc);
    auto* label = dynamic_cast<lumoDocument*>(&doc);
    if (!label || !label->GetLabel())
        throw TXOwl("Can not downcast lumoDoc");
    TLabel* kept = label->GetData().ReleaseLabel();
    kept->SetProfileForm(false);
    kept->SetInitialZoomDone(false);
    PendingLabel = kept;
    TDocument* temporary = nullptr;
    try {
        temporary = Documents.CreateDoc(&tpl, nullptr, nullptr, NewTemporaryDoc);
    } catch (...) {
        temporary = nullptr;
    }
    // As in ReplaceDocument, a label that was not picked up must not stay in the slot.
    if (PendingLabel == kept)
        PendingLabel = nullptr;
    auto* copy = dynamic_cast<lumoDocument*>(temporary);
    if (!copy || copy->GetLabel() != kept) {
        if (copy && copy->GetLabel() == kept)
            copy->GetData().ReleaseLabel();
        if (temporary)
            Documents.CloseDoc(*temporary);
        // doc gets its label back before the throw, so a failed copy leaves it with its contents.
        label->GetData().SetLabel(std::unique_ptr<TLabel>(kept));
        throw TXOwl(temporary ? "Can not downcast lumoDoc" : "Can not create doc");
    }
    copy->SetDocPath(newPath.c_str());
    // A new document has no changes of its own; marking it modified makes the commit treat the
    // label as something to write.
    copy->SetDirty(true);
    const bool written = copy->Commit(true);
    // The label goes back to the document it belongs to.
    label->GetData().SetLabel(std::unique_ptr<TLabel>(copy->GetData().ReleaseLabel()));
    // The temporary document has given the label back by now and is closed as unmodified, whether
    // or not the write succeeded.
    copy->SetDirty(false);
    Documents.CloseDoc(*copy);
    // A failed write leaves doc's modified state as it was.
    if (written)
        doc.SetDirty(false);
    return written;
}
