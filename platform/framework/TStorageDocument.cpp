/*
 * Keeps a document's streams in a compound file that is opened, committed and reverted together
 * with the document. OpenStorage settles the mode and fills Storage; InStream and OutStream then
 * wrap the root's named streams in document streams that own them. Commit first makes sure the
 * storage belongs to the document's current path and then writes it. Failures of the storage leave
 * their text in StorageError.
 */
#include "platform/framework/TStorageDocument.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Document streams over the streams of a compound file.
class TStorageInStream : public TInStream {
public:
    TStorageInStream(TDocument& doc, const char* name, int mode, std::unique_ptr<std::istream> inner)
        : TInStream(doc, name, mode), Inner(std::move(inner))
    {
        // This stream reads straight from the inner stream's buffer, so Inner has to live as long
        // as this object does.
        rdbuf(Inner->rdbuf());
    }

private:
    std::unique_ptr<std::istream> Inner;
};

class TStorageOutStream : public TOutStream {
public:
    TStorageOutStream(TDocument& doc, const char* name, int mode, std::unique_ptr<std::ostream> inner)
        : TOutStream(doc, name, mode), Inner(std::move(inner))
    {
        rdbuf(Inner->rdbuf());
    }
    ~TStorageOutStream() override
    {
        // The destructor's body runs before Inner is destroyed, so the shared buffer still exists
        // while it is flushed.
        flush();
        Inner->flush();
    }

private:
    std::unique_ptr<std::ostream> Inner;
};

const char* StreamName(const char* strmId)
{
    return (strmId && *strmId) ? strmId : TStorageDocument::DefaultStreamName;
}

} // namespace

TStorageDocument::TStorageDocument(TDocument* parent) : TDocument(parent) {}

TStorageDocument::~TStorageDocument() = default;

void TStorageDocument::SetStorage(std::unique_ptr<TCompoundFile> storage)
{
    Storage = std::move(storage);
}

TInStream* TStorageDocument::InStream(int mode, const char* strmId)
{
    // ofParent is replaced by the document's mode before the access bits are tested.
    if (mode == ofParent)
        mode = GetOpenMode();
    if (!(mode & ofRead) || !Storage)
        return nullptr;
    const char* name = StreamName(strmId);
    std::unique_ptr<std::istream> inner = Storage->Root().OpenStreamForRead(name);
    if (!inner)
        return nullptr;
    return new TStorageInStream(*this, name, mode, std::move(inner));
}

TOutStream* TStorageDocument::OutStream(int mode, const char* strmId)
{
    if (mode == ofParent)
        mode = GetOpenMode();
    if (!(mode & ofWrite) || !Storage)
        return nullptr;
    const char* name = StreamName(strmId);
    std::unique_ptr<std::ostream> inner = Storage->Root().CreateStream(name);
    if (!inner) {
        // Only output records an error text; a missing input stream just gives null.
        StorageError = Storage->LastError();
        return nullptr;
    }
    return new TStorageOutStream(*this, name, mode, std::move(inner));
}

bool TStorageDocument::OpenStorage()
{
    // The old storage goes first, so after a failed open the document holds none.
    Storage.reset();
    StorageError.clear();
    const char* path = GetDocPath();
    if (!path) {
        StorageError = "The document has no path.";
        return false;
    }
    if (GetOpenMode() == 0)
        SetOpenMode(ofReadWrite | ofTransacted);
    // Sharing is filled in when the mode names none: a writer keeps the file
    // to itself, a reader lets others read.
    if ((GetOpenMode() & shMask) == 0)
        SetOpenMode(GetOpenMode() | ((GetOpenMode() & ofWrite) ? shNone : shRead));
    const int mode = GetOpenMode();
    const bool writable = (mode & ofWrite) != 0;
    std::error_code ec;
    std::string error;
    if (fs::exists(path, ec)) {
        // ofNoReplace refuses an existing file even when it would only be read.
        if (mode & ofNoReplace) {
            StorageError = "The file exists already.";
            return false;
        }
        Storage = TCompoundFile::Open(path, writable, &error);
    } else if (writable && !(mode & ofNoCreate)) {
        Storage = TCompoundFile::Create(path, &error);
    } else {
        error = "The file does not exist.";
    }
    if (!Storage) {
        StorageError = error;
        return false;
    }
    return true;
}

bool TStorageDocument::InitDoc()
{
    if (!TDocument::InitDoc())
        return false;
    // A new document gets its storage when it is first written.
    return GetDocPath() ? OpenStorage() : true;
}

bool TStorageDocument::Open(int, const char* path)
{
    const char* current = GetDocPath();
    // The mode argument is ignored; the document's own mode counts. Asking for the path already
    // set keeps an open storage, and opens one only when none is held.
    if (path && *path && (!current || std::string(current) != path)) {
        SetDocPath(path);
        if (!OpenStorage())
            return false;
    } else if (!Storage && GetDocPath() && !OpenStorage()) {
        return false;
    }
    if (!TDocument::Open(ofParent, nullptr))
        return false;
    // Loading may have marked the document as modified, so the flag is cleared last.
    SetDirty(false);
    return true;
}

bool TStorageDocument::Close()
{
    // The base closes first and may refuse; the storage is then kept for further use.
    if (!TDocument::Close())
        return false;
    Storage.reset();
    return true;
}

TCompoundFile* TStorageDocument::AcquireStorage()
{
    return nullptr;
}

bool TStorageDocument::Commit(bool force)
{
    // Remembered before the base commits, so that a later failure in writing the file can put the
    // flag back.
    const bool wasDirty = DirtyFlag;
    if (!TDocument::Commit(force))
        return false;
    // A write that fails leaves the changes marked unsaved.
    auto fail = [&](const std::string& text) {
        StorageError = text;
        DirtyFlag = wasDirty;
        return false;
    };
    const char* path = GetDocPath();
    if (!path) {
        return fail("The document has no path.");
    }
    std::string error;
    // The paths differ after the document was given a new name; a document never stored has no
    // storage at all.
    if (!Storage || Storage->Path() != path) {
        // The result is not looked at: what counts is whether Storage is set afterwards and which
        // path it has.
        AcquireStorage();
        if (Storage && Storage->Path() != path) {
            // The storage held moves to the new path, content and all.
            if (!Storage->SetPath(path, &error)) {
                return fail(error);
            }
        } else if (!Storage) {
            Storage = TCompoundFile::Create(path, &error);
            if (!Storage) {
                return fail(error);
            }
        }
    }
    if (!Storage->IsWritable()) {
        return fail("The document is open for reading only.");
    }
    if (!Storage->Commit(&error)) {
        return fail(error);
    }
    return true;
}

bool TStorageDocument::Revert(bool clear)
{
    // The storage is reverted before the base, so a failed reading of the file stops here and the
    // base's Revert is not run.
    if (Storage) {
        std::string error;
        if (!Storage->Revert(&error)) {
            StorageError = error;
            return false;
        }
    }
    return TDocument::Revert(clear);
}

// ---------------------------------------------------------------- OLE document

TOleDocument::TOleDocument(TDocument* parent) : TStorageDocument(parent) {}

TOleDocument::~TOleDocument() = default;

bool TOleDocument::InitDoc()
{
    // This has to come before the base's InitDoc, because OpenStorage replaces a mode of 0 with
    // read-write, whatever the file's permissions are.
    ChooseOpenMode();
    return TStorageDocument::InitDoc();
}

void TOleDocument::ChooseOpenMode()
{
    if (GetOpenMode() != 0)
        return;
    const char* path = GetDocPath();
    std::error_code ec;
    // A file without any write permission bit counts as read-only, for the
    // superuser too, as the compound file itself judges it.
    struct stat st {};
    // A path that does not exist yet counts as writable, so a new document gets read-write. An
    // existing file whose state cannot be read counts as read-only.
    const bool readOnly = path && fs::exists(path, ec) &&
                          (::stat(path, &st) != 0 || (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0);
    SetOpenMode((readOnly ? ofRead : ofReadWrite) | ofTransacted);
}
