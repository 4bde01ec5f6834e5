#include "designer/model/document/lumoDocument.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/automation/Automation.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "platform/framework/FileStamps.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/files/TemporaryFiles.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/win/profile/PrivateProfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <QString>

#include <cstring>
#include <filesystem>
#include <fstream>


namespace {

constexpr size_t MaxTextLabelSize = 64 * 1024 * 1024;

// Reads or writes the label in its text form for the duration of a call.
struct TProfileFormScope {
    TLabel& label;
    explicit TProfileFormScope(TLabel& l) : label(l) { label.SetProfileForm(true); }
    ~TProfileFormScope()
    {
        label.SetProfileForm(false);
        label.File().SetProfilePath(std::string());
    }
};

} // namespace

lumoDocument::lumoDocument(TDocument* parent)
    : TOleDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindLabel))
{
    if (TLabel* label = GetLabel())
        label->Document = this;
}

lumoDocument::~lumoDocument()
{
    if (TLabel* label = GetLabel(); label && label->Document == this)
        label->Document = nullptr;
}

void lumoDocument::MarkReadOnly()
{
    if (!GetDocPath())
        return;
    const bool already = IsReadOnly();
    const std::string path = GetDocPath();
    ReadOnlyPath = path;
    if (!already)
        SetDocPath(path.c_str());
}

void lumoDocument::ChooseOpenMode()
{
    auto* manager = dynamic_cast<TLabelDocManager*>(GetDocManager());
    const char* path = GetDocPath();
    std::error_code error;
    if (path && (RetryReadOnly || (manager && manager->IsReadOnlyMode()) ||
                 (std::filesystem::exists(path, error) && DetectReadOnly(path)))) {
        SetOpenMode(ofRead | ofTransacted | ofNoCreate);
        MarkReadOnly();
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

// Shows a message of the document (a failure to show it is dropped).
void ShowMessage(int number)
{
    try {
        ShowMessageById(nullptr, number);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

// Whether the file starts with the signature of a compound file.
bool IsCompoundFile(const char* path)
{
    static constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    return in.read(head, sizeof head) && std::memcmp(head, Signature, sizeof head) == 0;
}

} // namespace

bool lumoDocument::CanWriteAsText(const TLabel& label)
{
    for (TObject* object : label.GetObjects()) {
        if (object->Type == ObjectOle)
            return false;
        if (object->Type == ObjectPicture)
            if (auto* picture = dynamic_cast<TGraphics*>(object); picture && picture->FileName.empty())
                return false;
    }
    return !(label.BackgroundPresent && label.BackgroundEmbedded);
}

bool lumoDocument::IsTextLabelFile(const char* path)
{
    if (!path || !*path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char head[512] = {};
    in.read(head, 511);
    in.close();
    // Five CR LF pairs among the first bytes, taken as a zero-terminated text.
    const std::string_view text(head);
    size_t from = 0;
    int pairs = 0;
    while (pairs < 5) {
        const size_t hit = text.find("\r\n", from);
        if (hit == std::string_view::npos)
            break;
        ++pairs;
        from = hit + 2;
    }
    if (pairs < 5)
        return false;
    char magic[20] = {};
    GetPrivateProfileString("GENERAL", "Magic", "", magic, sizeof magic, path);
    return std::strcmp(magic, "LumoLabel") == 0;
}

bool lumoDocument::DetectReadOnly(const char* path)
{
    if (!path || !*path)
        return false;
    struct stat st {};
    if (::stat(path, &st) != 0) {
        RunLog("....EXCEPTION - while checking file security information\r\n....bReadOnly = false\r\n");
        return false;
    }
    // A file nobody may write stands for the read-only attribute.
    if ((st.st_mode & 0222) == 0) {
        RunLog("....The file \"%s\" has FILE_ATTRIBUTE_READONLY enabled.\r\n", path);
        return true;
    }
    // The effective rights of this user decide; read access alone does not
    // make a file writable.
    RunLog("....Checking file security information...\r\n");
    if (::access(path, W_OK) == 0) {
        RunLog("....bReadOnly set to false, GENERIC_WRITE == true\r\n");
        return false;
    }
    if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY) {
        RunLog("....Security info retrieved, bReadOnly set to true, checking for rights...\r\n");
        return true;
    }
    RunLog("....EXCEPTION - while checking file security information (%s)\r\n....bReadOnly = false\r\n",
           std::strerror(errno));
    return false;
}

uint32_t lumoDocument::StorageModeOf(int openMode)
{
    uint32_t mode = 0;
    // Sharing: compatible, exclusive, deny write, deny read, deny none.
    const int share = openMode & 0x0E00;
    if (share >= 0x0600)
        mode |= uint32_t((share - 0x0600) >> 5);
    // Access: read, write, read and write.
    if ((openMode & 3) != 0)
        mode |= uint32_t((openMode & 3) - 1);
    // Transacted, preserve (convert) and priority.
    mode |= uint32_t(openMode & 0x7000) << 4;
    if (openMode & ofTemporary)
        mode |= STGM_DELETEONRELEASE;
    return mode;
}

TCompoundFile* lumoDocument::AcquireStorage()
{
    if (TCompoundFile* storage = TOleDocument::AcquireStorage())
        return storage;
    // A document that holds no storage yet gets a new one for its path when
    // its open mode may write; a storage it holds moves with it.
    const char* path = GetDocPath();
    if (Storage || !path)
        return nullptr;
    const uint32_t mode = GetOpenMode() ? StorageModeOf(GetOpenMode()) : STGM_READWRITE;
    if ((mode & 3) == STGM_READ)
        return nullptr;
    std::string error;
    auto created = TCompoundFile::Create(path, &error);
    if (!created) {
        StorageError = error;
        return nullptr;
    }
    SetStorage(std::move(created));
    return Storage.get();
}

bool lumoDocument::InitDoc()
{
    LastError.clear();
    RunLog("...InitDoc BEGIN\r\n");
    const char* path = GetDocPath();
    const bool textFile = path && IsTextLabelFile(path) && !IsCompoundFile(path);
    if (textFile)
        RunLog("....IsTextFile = true\r\n");
    // A document of the text label template is a text label, unless its
    // file turns out to be a compound file (a label under a text name); a
    // text label under another name is one too.
    if (GetTemplate() && GetTemplate() == TextLabelTemplate())
        TextForm = !(path && IsCompoundFile(path));
    else if (textFile)
        TextForm = true;
    if (IsTextForm()) {
        // A text label has no compound file: only the open mode is settled.
        auto* manager = dynamic_cast<TLabelDocManager*>(GetDocManager());
        std::error_code error;
        if (path && ((manager && manager->IsReadOnlyMode()) ||
                     (std::filesystem::exists(path, error) && DetectReadOnly(path))))
            MarkReadOnly();
        return TDocument::InitDoc();
    }
    RunLog("...InitDoc END (TOleDocument::InitDoc() called after!)\r\n");
    bool opened = TOleDocument::InitDoc();
    if (!opened && (GetOpenMode() & 3) == 3 && path && IsCompoundFile(path)) {
        // The file could not be had for writing: this document (and no
        // other) opens it read-only.
        RunLog("...InitDoc TOleDocument::InitDoc() failed! Trying ReadOnly open!\r\n");
        RetryReadOnly = true;
        opened = TOleDocument::InitDoc();
        RetryReadOnly = false;
    }
    if (!opened) {
        LastError = GetStorageError();
        RunLog("....Label document \"%s\" not opened: %s\r\n", path ? path : "", LastError.c_str());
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
    if (!Storage || !label)
        return true;
    TStorage& root = Storage->Root();
    if (!root.HasStream(LabelStreamName(0))) {
        LastError = "The file holds no label.";
        ShowMessage(LabelMessageNoMainStream);
        return false;
    }
    // Every stream the file has goes into its slot; the others stay empty
    // and their items take their defaults.
    label->SetFilePath(GetDocPath() ? GetDocPath() : "");
    label->Document = this;
    std::vector<std::unique_ptr<std::istream>> streams;
    TIO& io = label->File().GetIO();
    io.DetachAll();
    // With "135Version" on, only the main stream and "V30 Data" are read.
    const bool onlyFirst = DeskTop.Version135;
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        const char* name = LabelStreamName(slot);
        if (!name || !root.HasStream(name) || (onlyFirst && slot > 1))
            continue;
        streams.push_back(root.OpenStreamForRead(name));
        if (streams.back())
            io.AttachInStream(slot, streams.back().get());
    }
    const bool read = label->File().Read();
    io.DetachAll();
    if (!read) {
        LastError = label->LastStreamError.empty() ? "The label cannot be read." : label->LastStreamError;
        return false;
    }
    label->NewLabel = 0;
    // The embedded objects find their parts among the file's part storages;
    // an object whose part is missing goes.
    Parts.ReadParts(root);
    label->BindOleParts(this, 0);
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
        read = label->File().Read();
    }
    if (!read) {
        LastError = label->LastStreamError.empty() ? "The text label cannot be read." : label->LastStreamError;
        return false;
    }
    label->NewLabel = 0;
    return true;
}

bool lumoDocument::CommitTextLabel(bool force)
{
    TLabel* label = GetLabel();
    if (!label) {
        LastError = "The document holds no label.";
        return false;
    }
    // What the text form cannot hold is not dropped without a word: the
    // label is not written, and the file stays as it was.
    if (!CanWriteAsText(*label)) {
        LastError = "The label holds embedded objects or pictures that the text form cannot keep: save it as a "
                    "label file.";
        return false;
    }
    // The whole file is written beside the target and renamed over it;
    // through a symbolic link the target is the file the link leads to, and
    // the link stays.
    const std::string path = GetDocPath();
    int linkError = 0;
    const std::string target = WriteTargetOf(path, &linkError);
    if (target.empty()) {
        LastError = "The text label cannot be written: " + std::string(std::strerror(linkError));
        return false;
    }
    const std::string temporary = TemporaryNameBeside(target, ".saving");
    std::error_code error;
    std::filesystem::remove(temporary, error);
    label->SetFilePath(path);
    bool written = false;
    try {
        TProfileFormScope form(*label);
        label->File().SetProfilePath(temporary);
        written = label->File().Write();
    } catch (const std::exception& e) {
        LastError = e.what();
        written = false;
    }
    if (written) {
        // A text label larger than the reader opens is not kept: the file
        // stays as it was (long rich texts go into a label file).
        const auto size = std::filesystem::file_size(temporary, error);
        if (!error && size > MaxTextLabelSize) {
            LastError = "The text label would be larger than 64 MB: save it as a label file.";
            written = false;
        }
    }
    if (written) {
        std::filesystem::rename(temporary, target, error);
        written = !error;
        if (error)
            LastError = "The text label cannot be written: " + error.message();
    }
    if (!written) {
        std::filesystem::remove(temporary, error);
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

bool lumoDocument::WriteLabel()
{
    TLabel* label = GetLabel();
    if (!label) {
        LastError = "The document holds no label.";
        return false;
    }
    TStorage& root = Storage->Root();
    label->Document = this;
    // Every stream of the label file is made again, whether or not the
    // label puts anything into it.
    std::vector<std::unique_ptr<std::ostream>> streams;
    TIO& io = label->File().GetIO();
    io.DetachAll();
    for (int slot = 0; slot < TIO::MaxStreams; ++slot) {
        // Streams of older files that are only read are dropped.
        if (LabelStreamName(slot) && !LabelStreamWritten(slot) && root.HasStream(LabelStreamName(slot)))
            root.DestroyElement(LabelStreamName(slot));
        if (!LabelStreamWritten(slot))
            continue;
        streams.push_back(root.CreateStream(LabelStreamName(slot)));
        if (!streams.back()) {
            io.DetachAll();
            LastError = root.LastError();
            return false;
        }
        io.AttachOutStream(slot, streams.back().get());
    }
    bool written = false;
    try {
        written = label->File().Write();
    } catch (const std::exception& e) {
        LastError = std::string("The label cannot be written: ") + e.what();
    }
    io.DetachAll();
    for (auto& stream : streams)
        if (!stream->flush())
            written = false;
    streams.clear();
    if (!written && LastError.empty())
        LastError = "The label cannot be written.";
    if (written)
        WritePreviews();
    return written;
}

void lumoDocument::WritePreviews()
{
    // Both preview streams are in every label file; a preview that cannot
    // be made is left out without a message.
    TLabel* label = GetLabel();
    TStorage& root = Storage->Root();
    for (const bool large : {false, true}) {
        auto stream = root.CreateStream(large ? LabelPreviewBigStreamName : LabelPreviewStreamName);
        if (!stream)
            continue;
        TIO io;
        io.AttachSingleOutStream(stream.get());
        try {
            io.Open();
            if (large)
                label->WriteLargePreview(io);
            else
                label->WritePreview(io);
            io.Close();
        } catch (const std::exception&) {
            RunLog("....Preview of \"%s\" not written\r\n", GetDocPath() ? GetDocPath() : "");
        }
        io.DetachAll();
        stream->flush();
    }
}

bool lumoDocument::Commit(bool force)
{
    // A failed save leaves the document modified, so that closing asks.
    const bool committed = CommitLabel(force);
    if (!committed)
        SetDirty(true);
    else
        NoteFileOnDisk(*this);
    return committed;
}

bool lumoDocument::CommitLabel(bool force)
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
    if (SourcePath.empty() || !IsUrlPathString(SourcePath.c_str()))
        return true;
    // The local copy just written goes back to the store as its next version.
    std::string local;
    int mode = LabelFileLocalNameOnly;
    int rc = OpenLabelFile(SourcePath, local, mode, nullptr);
    if (rc == 0)
        rc = SaveLabelFile(SourcePath, local);
    if (rc == 0)
        return true;
    TLumoContents text;
    if (GetLabelFileLibraryError(text) != 0)
        ExtLumoError().AddMessage(TLumoContents(""), text);
    try {
        ShowMessageById(nullptr, LabelFileSaveFailedMessage, nullptr, TLumoContents(Utf8ToWide("File=" + SourcePath)));
    } catch (const TXAuto&) {
        ExtLumoError().Clear();
    }
    LastError = "The label could not be written back to " + SourcePath + ".";
    SetDirty(true);
    return false;
}

bool lumoDocument::CanClose()
{
    // A label opened read-only is never saved, so closing asks nothing.
    if (IsReadOnly()) {
        for (TDocument* child : GetChildren())
            if (!child->CanClose())
                return false;
        return true;
    }
    return TOleDocument::CanClose();
}

bool lumoDocument::Revert(bool clear)
{
    bool reverted = (IsTextForm() || !Storage) ? TDocument::Revert(clear) : TOleDocument::Revert(clear);
    // Unless the document is being cleared, the label becomes again what the
    // file holds.
    if (!reverted || clear || !GetDocPath())
        return reverted;
    std::error_code error;
    if (IsTextForm())
        reverted = !std::filesystem::exists(GetDocPath(), error) || ReadTextLabel();
    else if (Storage && Storage->Root().HasStream(LabelStreamName(0)))
        reverted = ReadLabel();
    if (reverted) {
        SetDirty(false);
        NoteFileOnDisk(*this);
    }
    return reverted;
}

bool lumoDocument::Close()
{
    if (!TOleDocument::Close())
        return false;
    if (!SourcePath.empty())
        CloseLabelFile(SourcePath);
    return true;
}

bool lumoDocument::IsReadOnly() const
{
    const char* path = GetDocPath();
    return !ReadOnlyPath.empty() && path && ReadOnlyPath == path;
}

bool lumoDocument::SetDocPath(const char* path)
{
    if (TLabel* label = GetLabel())
        label->SetFilePath(path ? path : "");
    if (!TOleDocument::SetDocPath(path))
        return false;
    // A read-only document says so in its title.
    auto* manager = dynamic_cast<TLabelDocManager*>(GetDocManager());
    if (IsReadOnly() || (manager && manager->IsReadOnlyMode())) {
        std::string readOnly;
        LoadStringById(nullptr, ReadOnlyTitleString, readOnly);
        SetTitle((std::string(GetTitle() ? GetTitle() : "") + " - " + AnsiToUtf8(readOnly)).c_str());
    }
    return true;
}

void lumoDocument::SetSourcePath(const char* name)
{
    std::string source = name ? name : "";
    SourcePath = WithoutStoreQuery(source);
}

// ---------------------------------------------------------------- the label's document

std::string TLabel::GetDocumentPath() const
{
    const char* path = Document ? Document->GetDocPath() : nullptr;
    return path ? path : "";
}

std::string TLabel::GetDocumentSourcePath() const
{
    const auto* doc = dynamic_cast<const lumoDocument*>(Document);
    return doc ? doc->GetSourcePath() : "";
}
