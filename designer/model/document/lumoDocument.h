// The label document: a framework document over a compound file holding
// one label (through TCommonDocData), or over a text label file.
//
// Opening reads the compound file of the document's path: the main stream
// and the named streams of the label stream's slots; a file without the main
// stream is refused with message 10001. Commit creates every stream the
// label writes, the two preview streams and (through the settings block) the
// summary property sets, and commits the compound file once: a new file is
// renamed over the old one, so OLE parts, label streams and previews reach
// the disk together or not at all. A failed commit leaves the document
// modified.
//
// A document is read-only under the path it was opened from when the
// document manager opens documents read-only, when the file may not be
// written by the user, or when it could be opened for reading only: it never
// asks to save and cannot be committed there. Under another path (or none)
// it is an ordinary document.
#pragma once

#include "designer/model/document/TCommonDocData.h"
#include "platform/framework/TStorageDocument.h"

#include <cstdint>
#include <string>

class TLabel;

// The streams beside the label streams that hold the label's small and
// large preview pictures.
constexpr const char* LabelPreviewStreamName = "LUMO Preview";
constexpr const char* LabelPreviewBigStreamName = "LUMO Preview Big";
// Message of a label file without its main stream; text added to the
// title of a read-only document.
constexpr int LabelMessageNoMainStream = 10001;
constexpr int ReadOnlyTitleString = 9095;


class lumoDocument : public TOleDocument {
public:
    explicit lumoDocument(TDocument* parent = nullptr);
    ~lumoDocument() override;

    // The label (never null while the document exists, unless released
    // through GetData).
    TLabel* GetLabel() const { return Data.GetLabel(); }
    TCommonDocData& GetData() { return Data; }

    bool InitDoc() override;
    bool Open(int mode, const char* path = nullptr) override;
    bool Commit(bool force = false) override;
    bool CanClose() override;
    bool Revert(bool clear = false) override;
    // The framework's close, then the label-file library lets go of the
    // file the label was opened from.
    bool Close() override;
    void SetDirty(bool dirty = true) override { TOleDocument::SetDirty(dirty); }
    bool SetDocPath(const char* path) override;

    // The path or address the label was opened from, without a "?" query.
    // The document manager gives it before the label is read, so that the
    // pictures beside the source are found.
    void SetSourcePath(const char* name) override;
    const std::string& GetSourcePath() const { return SourcePath; }

    // A text label: read and written as a plain file (a document of the
    // text label template whose file is no compound file, or one marked so
    // for Save As). It is written to a temporary file renamed over the
    // target.
    void SetTextForm(bool textForm) { TextForm = textForm; }
    bool IsTextForm() const;

    // Opened while the document manager opened documents read-only, and
    // still under the path it was opened from.
    bool IsReadOnly() const;

    // Whether the file at path holds a text label: its first 511 bytes hold
    // at least five CR LF pairs and its section "GENERAL" has "Magic" set to
    // "LumoLabel" (letter case included).
    static bool IsTextLabelFile(const char* path);
    // Whether the label can be written as text: it holds no embedded
    // object, no picture without a file and no embedded background, which
    // the text form has no room for.
    static bool CanWriteAsText(const TLabel& label);
    // Whether the user may not write the file at path (no write permission
    // for anyone, or none for this user); writes trace lines to the run log.
    // A file whose rights cannot be had is logged and counts as writable.
    static bool DetectReadOnly(const char* path);
    // The structured-storage mode of a document open mode (share, access,
    // transacted/preserve/priority and temporary bits, field by field).
    static uint32_t StorageModeOf(int openMode);

    // Why the last open or commit failed (empty when it did not).
    const std::string& GetLastError() const { return LastError; }

protected:
    void ChooseOpenMode() override;
    TCompoundFile* AcquireStorage() override;

private:
    bool ReadLabel();
    bool CommitLabel(bool force);
    bool WriteLabel();
    void WritePreviews();
    // Marks the document read-only under its present path.
    void MarkReadOnly();
    bool ReadTextLabel();
    bool CommitTextLabel(bool force);
    // After a commit: a label opened from a store path is written back there
    // (message 180012 with the path when the store refuses it).
    bool WriteBackToStore();

    TCommonDocData Data;
    std::string SourcePath;
    std::string LastError;
    // The path a read-only document was opened from (empty: none).
    std::string ReadOnlyPath;
    bool TextForm = false;
    // Set while InitDoc opens the file again for reading only.
    bool RetryReadOnly = false;
};
