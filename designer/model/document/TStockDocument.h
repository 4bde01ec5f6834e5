// The stock document: a document over one plain file holding the label of
// a stock (through TCommonDocData). The file is the stock label's main
// stream and nothing else. Opening reads it; a file that is missing or
// cannot be read is reported (message 1017) and gives no document, a file
// that is not a stock file is refused with the reader's reason. Commit
// writes the stream to a temporary file renamed over the old one: a failed
// write leaves the old file as it was and the document modified.
#pragma once

#include "designer/model/document/TCommonDocData.h"
#include "platform/framework/TDocument.h"

#include <string>

class TLabel;

class TStockDocument : public TDocument {
public:
    // Messages of the stock document.
    static constexpr int MessageCannotAccess = 1017;  // the file cannot be opened
    static constexpr int MessageNoPrinter = 1261;     // a new stock needs a printer

    explicit TStockDocument(TDocument* parent = nullptr);
    ~TStockDocument() override;

    TLabel* GetLabel() const { return Data.GetLabel(); }
    TCommonDocData& GetData() { return Data; }

    // Prepares the document before it is used: a new stock needs a printer;
    // the open mode becomes read-only (read, transacted) for a file with the
    // read-only attribute, a file the user may not write, or while the
    // document manager opens read-only, else read-write (transacted).
    bool InitDoc() override;
    bool Open(int mode, const char* path = nullptr) override;
    // False, without writing, for a read-only stock or when the file cannot
    // be written; the document then stays modified.
    bool Commit(bool force = false) override;
    // Drops the changes: the stock is read from its file again.
    bool Revert(bool clear = false) override;
    void SetDirty(bool dirty = true) override { TDocument::SetDirty(dirty); }
    int PropertyCount() override { return 5; }

    bool IsReadOnly() const { return (GetOpenMode() & ofWrite) == 0; }
    const std::string& GetLastError() const { return LastError; }

    // Whether the current user's effective rights (an access mask) leave a
    // file read-only.
    static bool RightsMakeReadOnly(unsigned long rights);

private:
    bool ReadStock(const char* path);
    // Shows a message of the stock without a window (a failure to show it
    // is dropped).
    static void Report(int message);

    TCommonDocData Data;
    std::string LastError;
};
