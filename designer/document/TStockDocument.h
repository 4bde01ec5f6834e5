// The stock document: a document over one plain file holding the label of
// a stock (through TCommonDocData). Opening reads the file's contents
// record; a file that is not a stock file is refused. Commit writes the
// record to a temporary file renamed over the old one.
#pragma once

#include "designer/document/TCommonDocData.h"
#include "platform/framework/TDocument.h"

#include <string>

class TLabel;

class TStockDocument : public TDocument {
public:
    explicit TStockDocument(TDocument* parent = nullptr);
    ~TStockDocument() override;

    TLabel* GetLabel() const { return Data.GetLabel(); }
    TCommonDocData& GetData() { return Data; }

    bool Open(int mode, const char* path = nullptr) override;
    bool Commit(bool force = false) override;
    void SetDirty(bool dirty = true) override { TDocument::SetDirty(dirty); }

    const std::string& GetLastError() const { return LastError; }

private:
    TCommonDocData Data;
    std::string LastError;
};
