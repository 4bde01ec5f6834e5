#include "designer/document/TStockDocument.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/RunLog.h"

#include <filesystem>
#include <iterator>
#include <memory>

namespace {

constexpr std::streamsize MaxStockFileSize = 64 * 1024;

} // namespace

TStockDocument::TStockDocument(TDocument* parent)
    : TDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindStock))
{
}

TStockDocument::~TStockDocument() = default;

bool TStockDocument::Open(int mode, const char* path)
{
    LastError.clear();
    if (path && *path)
        SetDocPath(path);
    if (!GetDocPath())
        return TDocument::Open(mode, nullptr);
    std::unique_ptr<TInStream> in(InStream(ofRead | ofBinary));
    if (!in || !*in) {
        LastError = "The stock file cannot be read.";
        RunLog("....Stock document \"%s\" not opened: %s\r\n", GetDocPath(), LastError.c_str());
        return false;
    }
    std::string record;
    char buffer[4096];
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        record.append(buffer, size_t(in->gcount()));
        if (std::streamsize(record.size()) > MaxStockFileSize) {
            LastError = "The stock file is larger than 64 KB.";
            RunLog("....Stock document \"%s\" not opened: %s\r\n", GetDocPath(), LastError.c_str());
            return false;
        }
    }
    TLabel* label = GetLabel();
    if (label && !DecodeLabelContents(record, StockContentsKind, *label, LastError)) {
        RunLog("....Stock document \"%s\" not opened: %s\r\n", GetDocPath(), LastError.c_str());
        return false;
    }
    if (label)
        label->NewLabel = 0;
    if (!TDocument::Open(mode, nullptr))
        return false;
    SetDirty(false);
    return true;
}

bool TStockDocument::Commit(bool force)
{
    LastError.clear();
    TLabel* label = GetLabel();
    if (!GetDocPath() || !label) {
        LastError = GetDocPath() ? "The document holds no label." : "The stock has no file name.";
        return false;
    }
    std::unique_ptr<TOutStream> out(OutStream(ofWrite | ofBinary));
    if (!out) {
        LastError = "The stock file cannot be written.";
        return false;
    }
    const std::string record = EncodeLabelContents(*label, StockContentsKind);
    out->write(record.data(), std::streamsize(record.size()));
    out->flush();
    auto* file = dynamic_cast<TFileOutStream*>(out.get());
    if (!*out || (file && !file->Close())) {
        out->Discard();
        LastError = "The stock file cannot be written.";
        return false;
    }
    out.reset();
    return TDocument::Commit(force);
}
