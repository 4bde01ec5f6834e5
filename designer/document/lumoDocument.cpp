/*
 * Carries one label between memory and disk in two forms, as streams in a compound file or as a
 * single plain text file. InitDoc settles the form first, because Open, Commit and Revert branch
 * on it. Reading and writing hand the work to the label's own Load and Save: the compound form
 * attaches streams to the label's TIO for the call, the text form sets a profile path or file path
 * instead. Commit makes the local file first and then, for a label that came from a store address,
 * sends it back there. Failures return false, usually with the reason in LastError.
 */
#include "designer/document/lumoDocument.h"

#include "components/lgood/TIO.h"
#include "designer/document/LabelStream.h"
#include "designer/document/TLabel.h"
#include "designer/document/lumoDocManager.h"
#include "designer/shell/services/Messages.h"
#include "designer/shell/services/RunLog.h"
#include "platform/win/automation/Automation.h"
#include "designer/document/DocTemplates.h"
#include "designer/document/LabelFileLibrary.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/storage/PropertySet.h"

#include <QString>

#include <cstring>
#include <filesystem>
#include <fstream>


namespace {

constexpr const char* ProgramName = "KavexDesigner";
// The limit is 67,108,864 bytes; a file of exactly that size still passes, since ReadTextLabel
// refuses only what is larger.
constexpr size_t MaxTextLabelSize = 64 * 1024 * 1024;

// Reads or writes the label in its text form for the duration of a call.
struct TProfileFormScope {
    TLabel& label;
    explicit TProfileFormScope(TLabel& l) : label(l) { label.SetProfileForm(true); }
    // Runs also when Load or Save throws, so a later compound save does not find the label still
    // in text form or pointing at the temporary file.
    ~TProfileFormScope()
    {
        label.SetProfileForm(false);
        label.SetProfilePath(std::string());
    }
};

} // namespace

lumoDocument::lumoDocument(TDocument* parent)
    : TOleDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindLabel))
{
}

lumoDocument::~lumoDocument() = default;

// Read-only mode replaces the framework's choice altogether, so the base class is not asked. The
// path is kept rather than a flag, because IsReadOnly compares it with the current path.
void lumoDocument::ChooseOpenMode()
{
    auto* manager = dynamic_cast<lumoDocManager*>(GetDocManager());
    if (GetDocPath() && manager && manager->IsReadOnlyMode()) {
        SetOpenMode(ofRead | ofTransacted | ofNoCreate);
        ReadOnlyPath = GetDocPath();
        return;
    }
    TOleDocument::ChooseOpenMode();
    // A label is opened from a file that exists; files are made by Commit.
    if (GetDocPath())
        SetOpenMode(GetOpenMode() | ofNoCreate);
}

bool lumoDocument::IsTextForm() const
{
    return TextForm;
}

namespace {

// Whether the file starts with the signature of a compound file.
bool IsCompoundFile(const char* path)
{
    static constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    // A file that cannot be opened, or is shorter than eight bytes, fails the read and counts as
    // no compound file.
    return in.read(head, sizeof head) && std::memcmp(head, Signature, sizeof head) == 0;
}

} // namespace

bool lumoDocument::InitDoc()
{
    LastError.clear();
    // A document of the text label template is a text label, unless its
    // file turns out to be a compound file (a label under a text name).
    if (GetTemplate() && GetTemplate() == TextLabelTemplate())
        TextForm = !(GetDocPath() && IsCompoundFile(GetDocPath()));
    // The form must be settled before this test: a text file sent on to TOleDocument::InitDoc
    // would be opened as a compound file.
    if (IsTextForm()) {
        // A text label has no compound file: only the open mode is settled.
        auto* manager = dynamic_cast<lumoDocManager*>(GetDocManager());
        if (GetDocPath() && manager && manager->IsReadOnlyMode())
            ReadOnlyPath = GetDocPath();
        return TDocument::InitDoc();
    }
    if (!TOleDocument::InitDoc()) {
        LastError = GetStorageError();
        RunLog("....Label document \"%s\" not opened: %s\r\n", GetDocPath() ? GetDocPath() : "",
               LastError.c_str());
        return false;
    }
    return true;
}

bool lumoDocument::Open(int mode, const char* path)
{
    LastError.clear();
    if (IsTextForm()) {
        if (path && *path)
            SetDocPath(path);
        // Without a path there is nothing to read, and the document keeps the label it was
        // constructed with.
        if (GetDocPath() && !ReadTextLabel()) {
            RunLog("....Text label \"%s\" not read: %s\r\n", GetDocPath(), LastError.c_str());
            return false;
        }
        return TDocument::Open(mode, nullptr);
    }
    if (!TOleDocument::Open(mode, path)) {
        LastError = GetStorageError();
        return false;
    }
    if (!ReadLabel()) {
        RunLog("....Label document \"%s\" not read: %s\r\n", GetDocPath() ? GetDocPath() : "", LastError.c_str());
        return false;
    }
    return true;
}

bool lumoDocument::ReadLabel()
{
    TLabel* label = GetLabel();
    // No storage means a new document: this is success, and the label from the constructor stays
    // as it is.
    if (!Storage || !label)
        return true;
    TStorage& root = Storage->Root();
    // The stream of slot 0 is the one a label file must have; the loop below skips other streams
    // that are missing.
    if (!root.HasStream(LabelStreamName(0))) {
        LastError = "The file holds no label.";
        return false;
    }
    // Every stream the file has goes into its slot; the others stay empty
    // and their items take their defaults.
    label->SetFilePath(GetDocPath() ? GetDocPath() : "");
    // Owns the streams while the TIO holds plain pointers to them, so this list must outlive the
    // attachment.
    std::vector<std::unique_ptr<std::istream>> streams;
    TIO& io = label->GetIO();
    io.DetachAll();
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        const char* name = LabelStreamName(slot);
        if (!name || !root.HasStream(name))
            continue;
        streams.push_back(root.OpenStreamForRead(name));
        if (streams.back())
            io.AttachInStream(slot, streams.back().get());
    }
    const bool read = label->Load();
    io.DetachAll();
    if (!read) {
        LastError = label->LastStreamError.empty() ? "The label cannot be read." : label->LastStreamError;
        return false;
    }
    // Cleared only after a successful load; a failed read leaves the mark as it was.
    label->NewLabel = 0;
    return true;
}

bool lumoDocument::ReadTextLabel()
{
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(GetDocPath(), sizeError);
    if (sizeError) {
        LastError = "The text label cannot be read.";
        return false;
    }
    // Checked before Load, so an oversized file is refused without being read.
    if (size > MaxTextLabelSize) {
        LastError = "The text label is larger than 64 MB.";
        return false;
    }
    TLabel* label = GetLabel();
    if (!label)
        return true;
    label->SetFilePath(GetDocPath());
    bool read = false;
    {
        TProfileFormScope form(*label);
        read = label->Load();
    }
    if (!read) {
        LastError = label->LastStreamError.empty() ? "The text label cannot be read." : label->LastStreamError;
        return false;
    }
    label->NewLabel = 0;
    return true;
}

// Saves to "name.saving" in the target's own folder, so the rename stays within one file system.
// Until that rename the old file is untouched, and a failed save removes only the temporary one.
bool lumoDocument::CommitTextLabel(bool force)
{
    TLabel* label = GetLabel();
    if (!label) {
        LastError = "The document holds no label.";
        return false;
    }
    // The whole file is written beside the target and renamed over it.
    const std::string path = GetDocPath();
    const std::string temporary = path + ".saving";
    std::error_code error;
    // Clears what an interrupted save may have left. The error is ignored, as the file is normally
    // not there.
    std::filesystem::remove(temporary, error);
    label->SetFilePath(path);
    bool written = false;
    try {
        TProfileFormScope form(*label);
        // The label's file path names the target while the profile path names the temporary file
        // that Save writes. The scope clears the profile path before the rename.
        label->SetProfilePath(temporary);
        written = label->Save();
    } catch (const std::exception& e) {
        LastError = e.what();
        written = false;
    }
    if (written) {
        std::filesystem::rename(temporary, path, error);
        written = !error;
        if (error)
            LastError = "The text label cannot be written: " + error.message();
    }
    if (!written) {
        std::filesystem::remove(temporary, error);
        // A reason already set by the exception or the rename is more exact and is kept.
        if (LastError.empty())
            LastError = "The text label cannot be written.";
        return false;
    }
    // The compound file the label may have come from is no longer its file.
    Storage.reset();
    if (!TDocument::Commit(force)) {
        LastError = "The views refused the save.";
        return false;
    }
    label->SetFilePath(GetDocPath());
    return true;
}

// Needs an open, writable Storage, which Commit checks first. It only fills the storage; the
// TOleDocument::Commit that follows makes the changes final.
bool lumoDocument::WriteLabel()
{
    TLabel* label = GetLabel();
    if (!label) {
        LastError = "The document holds no label.";
        return false;
    }
    TStorage& root = Storage->Root();
    TPropertyList summary = {
        {PIDSI_TITLE, TPropVariant::LPSTR(GetTitle())},
        {PIDSI_APPNAME, TPropVariant::LPSTR(ProgramName)},
    };
    std::string error;
    if (!WritePropertySet(root, FMTID_SummaryInformation, summary, &error)) {
        LastError = error;
        return false;
    }
    // Every stream of the label file is made again, whether or not the
    // label puts anything into it.
    std::vector<std::unique_ptr<std::ostream>> streams;
    TIO& io = label->GetIO();
    io.DetachAll();
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        if (!LabelStreamWritten(slot))
            continue;
        streams.push_back(root.CreateStream(LabelStreamName(slot)));
        if (!streams.back()) {
            // The streams made so far are destroyed on return, so the TIO must let go of them
            // first.
            io.DetachAll();
            LastError = root.LastError();
            return false;
        }
        io.AttachOutStream(slot, streams.back().get());
    }
    bool written = false;
    // Caught here so that the detaching and flushing below happen after a failed Save too.
    try {
        written = label->Save();
    } catch (const std::exception& e) {
        LastError = std::string("The label cannot be written: ") + e.what();
    }
    io.DetachAll();
    // Buffered data may fail only now, so a failed flush turns a successful Save into a failure.
    for (auto& stream : streams)
        if (!stream->flush())
            written = false;
    // Closes the streams before the caller commits the storage they belong to.
    streams.clear();
    if (!written && LastError.empty())
        LastError = "The label cannot be written.";
    return written;
}

bool lumoDocument::Commit(bool force)
{
    LastError.clear();
    const char* path = GetDocPath();
    if (!path) {
        LastError = "The label has no file name.";
        return false;
    }
    if (IsReadOnly()) {
        LastError = "The label was opened read-only.";
        return false;
    }
    if (IsTextForm())
        return CommitTextLabel(force) && WriteBackToStore();
    // The storage of the path to write: made for a new label, moved along
    // (content and all) when the label took another path.
    std::string error;
    // For example, a storage opened from "a.lbl" with the document now at "b.lbl" goes through
    // SetPath, while a document without storage gets a new file. Equal paths change nothing.
    if (!Storage) {
        Storage = TCompoundFile::Create(path, &error);
    } else if (Storage->Path() != path && !Storage->SetPath(path, &error)) {
        LastError = error;
        return false;
    }
    if (!Storage) {
        LastError = error;
        return false;
    }
    if (!Storage->IsWritable()) {
        LastError = "The label file is open for reading only.";
        return false;
    }
    if (!WriteLabel())
        return false;
    if (!TOleDocument::Commit(force)) {
        LastError = GetStorageError();
        return false;
    }
    if (TLabel* label = GetLabel())
        label->SetFilePath(path);
    return WriteBackToStore();
}

bool lumoDocument::WriteBackToStore()
{
    // A label from a local path, or with no source, has no store to go to, and that counts as
    // success.
    if (SourcePath.empty() || !IsUrlPathString(SourcePath.c_str()))
        return true;
    // The local copy just written goes back to the store as its next version.
    const std::u16string source = QString::fromStdString(SourcePath).toStdU16String();
    std::u16string local;
    int mode = LabelFileLocalNameOnly;
    int rc = OpenLabelFile(source, local, mode, nullptr);
    if (rc == 0)
        rc = SaveLabelFile(source, local);
    if (rc == 0)
        return true;
    TLumoContents text;
    // The library's reason joins the error details before the message is shown, so that the
    // message can carry it.
    if (GetLabelFileLibraryError(text) != 0)
        ExtLumoError().AddMessage(TLumoContents(""), text);
    try {
        ShowMessageById(nullptr, LabelFileSaveFailedMessage, nullptr, ("File=" + SourcePath).c_str());
    } catch (const TXAuto&) {
        // The message was not shown, so its details are dropped rather than left for the next one.
        ExtLumoError().Clear();
    }
    LastError = "The label could not be written back to " + SourcePath + ".";
    // The local file is written but the store has not taken it, so the label counts as changed
    // again.
    SetDirty(true);
    return false;
}

bool lumoDocument::CanClose()
{
    // A label opened read-only is never saved, so closing asks nothing.
    if (IsReadOnly()) {
        // Child documents keep their say, even though this label has nothing to save.
        for (TDocument* child : GetChildren())
            if (!child->CanClose())
                return false;
        return true;
    }
    return TOleDocument::CanClose();
}

bool lumoDocument::Revert(bool clear)
{
    // A text label, or a document not yet saved, has no compound file to roll back.
    if (IsTextForm() || !Storage)
        return TDocument::Revert(clear);
    return TOleDocument::Revert(clear);
}

bool lumoDocument::Close()
{
    if (!TOleDocument::Close())
        return false;
    // Reached only once the framework has closed the document, so a refused close keeps the
    // library's hold. Unlike the write-back, this runs for local source paths too.
    if (!SourcePath.empty())
        CloseLabelFile(QString::fromStdString(SourcePath).toStdU16String());
    return true;
}

bool lumoDocument::IsReadOnly() const
{
    const char* path = GetDocPath();
    // The texts must match exactly. A label opened read-only as "a.lbl" becomes writable at
    // "b.lbl", and read-only again if it returns to "a.lbl".
    return !ReadOnlyPath.empty() && path && ReadOnlyPath == path;
}

bool lumoDocument::SetDocPath(const char* path)
{
    // Keeps the label's own file path in step with the document's; a null path becomes an empty
    // one.
    if (TLabel* label = GetLabel())
        label->SetFilePath(path ? path : "");
    return TOleDocument::SetDocPath(path);
}

void lumoDocument::SetSourcePath(const char* name)
{
    std::string source = name ? name : "";
    // "x.lbl?v=2" is kept as "x.lbl". Without a "?" find returns npos and substr keeps the whole
    // name. A null name leaves the source empty, which turns off both the write-back and the
    // library's close.
    SourcePath = source.substr(0, source.find('?'));
}
