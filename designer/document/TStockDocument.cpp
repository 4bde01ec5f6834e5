/*
 * Moves a stock label between one plain file and memory. Both directions pass through a string
 * stream attached to the label's TIO: Open reads the whole file before the label parses it, and
 * Commit lets the label save completely before the file stream gets a byte. Failures leave their
 * reason in LastError, which each call clears first.
 */
#include "designer/document/TStockDocument.h"

#include "designer/document/TLabel.h"
#include "designer/shell/services/RunLog.h"

#include "components/lgood/TIO.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

constexpr std::streamsize MaxStockFileSize = 64 * 1024 * 1024;

} // namespace

TStockDocument::TStockDocument(TDocument* parent)
    : TDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindStock))
{
}

TStockDocument::~TStockDocument() = default;

bool TStockDocument::Open(int mode, const char* path)
{
    LastError.clear();
    // Without a path the document keeps the one it has; if it has none either, only the base class
    // opens and no file is read.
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
    // The last block is usually short and makes read fail, so gcount keeps it: 10000 bytes arrive
    // as 4096, 4096 and 1808, then a count of 0 ends the loop.
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        record.append(buffer, size_t(in->gcount()));
        if (std::streamsize(record.size()) > MaxStockFileSize) {
            LastError = "The stock file is larger than 64 MB.";
            RunLog("....Stock document \"%s\" not opened: %s\r\n", GetDocPath(), LastError.c_str());
            return false;
        }
    }
    TLabel* label = GetLabel();
    if (label) {
        // The stock is the main stream of a stock label, in one plain stream.
        std::istringstream stream(record);
        label->GetIO().DetachAll();
        label->AttachSingleInStream(&stream);
        const bool read = label->Load();
        // The stream is a local variable, so it must be detached before any return, whether or not
        // the load succeeded.
        label->GetIO().DetachAll();
        if (!read) {
            LastError = label->LastStreamError.empty() ? "The file is not a stock file." : label->LastStreamError;
            RunLog("....Stock document \"%s\" not opened: %s\r\n", GetDocPath(), LastError.c_str());
            return false;
        }
    }
    if (label)
        label->NewLabel = 0;
    if (!TDocument::Open(mode, nullptr))
        return false;
    // Must stay after the load and the base Open, so that a freshly opened stock starts
    // unmodified.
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
    std::ostringstream stream;
    label->GetIO().DetachAll();
    label->AttachSingleOutStream(&stream);
    bool written = false;
    try {
        written = label->Save();
    } catch (const std::exception& e) {
        // Catching here lets DetachAll and Discard below still run; the text set here survives
        // because the general message only fills an empty LastError.
        LastError = std::string("The stock cannot be written: ") + e.what();
    }
    label->GetIO().DetachAll();
    if (!written) {
        out->Discard();
        if (LastError.empty())
            LastError = "The stock cannot be written.";
        return false;
    }
    const std::string record = stream.str();
    out->write(record.data(), std::streamsize(record.size()));
    out->flush();
    auto* file = dynamic_cast<TFileOutStream*>(out.get());
    // A file stream must also close without error before the commit counts as written; other
    // streams are judged by their state alone.
    if (!*out || (file && !file->Close())) {
        out->Discard();
        LastError = "The stock file cannot be written.";
        return false;
    }
    // Destroys the output stream before the base class commits.
    out.reset();
    return TDocument::Commit(force);
}
