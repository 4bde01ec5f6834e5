// The label document: a framework document over a compound file holding
// one label (through TCommonDocData).
//
// Opening reads the compound file of the document's path; a file that is
// not a compound file is refused (the document manager reports it). A new
// document, and a file without label contents, keep the label the document
// was made with (the pending label, or a default label). Commit writes the
// summary information (title, program name) and the contents stream and
// commits the compound file (a new file renamed over the old one).
//
// While the document manager opens documents read-only, a document opened
// so is read-only under the path it was opened from: it never asks to save
// and cannot be committed there. Under another path (or none) it is an
// ordinary document.
#pragma once

#include "designer/document/TCommonDocData.h"
#include "platform/framework/TStorageDocument.h"

#include <string>

class TLabel;

// The label that the next label document constructed takes as its own
// (null normally); that document sets it back to null.
extern TLabel* PendingLabel;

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
    void SetSourcePath(const char* name);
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

    // Why the last open or commit failed (empty when it did not).
    const std::string& GetLastError() const { return LastError; }

protected:
    void ChooseOpenMode() override;

private:
    bool ReadLabel();
    bool WriteLabel();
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
};
