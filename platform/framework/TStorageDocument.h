// Documents kept in a compound file (structured storage).
//
// TStorageDocument holds the compound file of its path, opened with the
// document's open mode (writable when the mode has ofWrite); its streams
// are the file's named streams, the document's main stream being the one
// named DefaultStreamName. The storage is transacted: output streams write
// into the storage in memory, Commit writes the whole storage to the file
// (a new file renamed over the old one) and Revert reads the file again.
//
// A document that is to be written under a path its storage does not
// serve (a new document, or after Save As) asks AcquireStorage for one;
// when the hook supplies none, the storage it holds is carried over to the
// new path, or a new one is made there.
//
// TOleDocument adds ChooseOpenMode, called just before the storage is
// opened so that the document can settle its open mode.
#pragma once

#include "platform/framework/TDocument.h"
#include "platform/framework/TOcPart.h"
#include "platform/win/storage/CompoundFile.h"

#include <memory>
#include <string>

class TStorageDocument : public TDocument {
public:
    // The name of the document's main stream (the stream asked for
    // without a name).
    static constexpr const char* DefaultStreamName = "Contents";

    explicit TStorageDocument(TDocument* parent = nullptr);
    ~TStorageDocument() override;

    // The compound file, or null before one is opened.
    TCompoundFile* GetStorage() const { return Storage.get(); }
    // Makes storage the document's storage; the previous one is released.
    void SetStorage(std::unique_ptr<TCompoundFile> storage);
    // The text of the last storage failure.
    const std::string& GetStorageError() const { return StorageError; }

    // Named streams of the storage (name null or empty: the main stream).
    // Null without read (write) access in the mode (ofParent: the
    // document's mode), without a storage, or for a stream that is absent
    // (input) or cannot be made (output).
    TInStream* InStream(int mode, const char* strmId = nullptr) override;
    TOutStream* OutStream(int mode, const char* strmId = nullptr) override;

    // Opens the storage of the document's path with the open mode
    // (read-write when the mode is 0): an existing file is read, a missing
    // one is made in memory when the mode allows writing. False when the
    // file cannot be opened so.
    bool InitDoc() override;
    // Takes path (when given and different) and opens its storage.
    bool Open(int mode, const char* path = nullptr) override;
    // Releases the storage.
    bool Close() override;
    // Writes the storage to the document's path (acquiring a storage for a
    // new path first) and clears the modified flag.
    bool Commit(bool force = false) override;
    // Reads the file again, dropping every uncommitted change.
    bool Revert(bool clear = false) override;

protected:
    // Supplies a storage for the document's path when the one the document
    // holds does not serve it; null leaves it to the document (see above).
    virtual TCompoundFile* AcquireStorage();
    // Opens (or, when absent and writable, makes) the storage of the
    // document's path; false with GetStorageError set on failure. An open
    // mode without share bits gets them here: shNone (exclusive) with write
    // access, shRead (others may read) without.
    bool OpenStorage();

    std::unique_ptr<TCompoundFile> Storage;
    std::string StorageError;
};

class TOleDocument : public TStorageDocument {
public:
    explicit TOleDocument(TDocument* parent = nullptr);
    ~TOleDocument() override;

    // ChooseOpenMode, then the storage document's InitDoc.
    bool InitDoc() override;

    // The document's embedded objects.
    TOcPartCollection& GetParts() { return Parts; }

protected:
    TOcPartCollection Parts;

    // Settles the open mode before the storage is opened. The base keeps a
    // mode already set; else read-write and transacted, or read and
    // transacted when the file exists and is not writable.
    virtual void ChooseOpenMode();
};
