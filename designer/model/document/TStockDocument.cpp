/*
 * Loads and saves the label of one stock as a single plain stream. InitDoc settles the open mode
 * before the base class starts, Open and Revert both fill the label through ReadStock, and Commit
 * turns the label back into bytes. Reading and writing each lend the label's IO a string stream
 * that lives only in that function, so it has to be detached again before the function returns.
 * LastError is cleared at the start of these public steps and holds the reason for a failure found
 * here.
 */
#include "designer/model/document/TStockDocument.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TNTSecurity.h"
#include "platform/framework/FileStamps.h"

#include "components/lgood/TIO.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// The limit itself is still accepted: 67108864 bytes pass, one more is refused.
constexpr std::streamsize MaxStockFileSize = 64 * 1024 * 1024;
// The common-dialog error of a printer object bound to no printer.
constexpr int NoDefaultPrinter = 4104;

bool HasReadOnlyAttribute(const char* path)
{
    struct stat st {};
    // Any one write bit, of owner, group or others, makes the file count as writable: mode 0444 is
    // read-only, 0464 is not. A failed stat gives false, so a missing file is not taken for
    // read-only.
    return ::stat(path, &st) == 0 && (st.st_mode & 0222) == 0;
}

// The effective rights of the current user on the file; false when they
// cannot be had (the file then counts as writable).
bool QueryRights(const std::string& path, unsigned long& rights)
{
    try {
        // A check set in the manager replaces the security query entirely; when it returns false
        // there is no second try through TNTSecurity.
        if (const auto& check = TLabelDocManager::GetRightsCheck()) {
            DWORD mask = 0;
            if (!check(path, mask))
                return false;
            rights = mask;
            return true;
        }
        TNTSecurity security;
        ACCESS_MASK mask = 0;
        if (security.GetCurrentUserFileRights(path.c_str(), mask) != DWORD(ERROR_SUCCESS))
            return false;
        rights = mask;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TStockDocument::TStockDocument(TDocument* parent)
    : TDocument(parent), Data(TCommonDocData::TakePendingOrNewLabel(LabelKindStock))
{
}

TStockDocument::~TStockDocument() = default;

void TStockDocument::Report(int message)
{
    try {
        ShowMessageById(nullptr, message);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

bool TStockDocument::RightsMakeReadOnly(unsigned long rights)
{
    // Only a right that lets the user change the file's contents makes it
    // writable; reading the security descriptor, ownership and the other
    // standard rights do not.
    return !RightsAllowWriting(ACCESS_MASK(rights));
}

bool TStockDocument::InitDoc()
{
    LastError.clear();
    const char* path = GetDocPath();
    TLabel* label = GetLabel();
    // The stock's label belongs to no label document: the stock hands it the
    // windows of its manager (its setup wizard, the printer dialog of its
    // file, the bars), once the manager is known.
    auto* labels = dynamic_cast<TLabelDocManager*>(GetDocManager());
    // Windows the label already has are kept.
    if (label && labels && labels->Windows() && !label->Windows())
        label->HandWindows(labels->Windows());
    // Only a stock without a path is refused here; one with a path goes on despite the same
    // printer error.
    if (!path && label && label->GetPrinter().GetError() == NoDefaultPrinter) {
        LastError = "A new stock needs a printer.";
        Report(MessageNoPrinter);
        TLabelDocManager::SuppressNextCannotOpen = true;
        return false;
    }
    bool readOnly = false;
    if (path) {
        if (HasReadOnlyAttribute(path)) {
            readOnly = true;
        } else {
            unsigned long rights = 0;
            std::error_code error;
            // The rights are asked only for a file that exists and has a write bit, so a path with
            // no file behind it stays read-write. The error code keeps exists from throwing.
            if (std::filesystem::exists(path, error) && QueryRights(path, rights))
                readOnly = RightsMakeReadOnly(rights);
        }
    }
    if (labels && labels->IsReadOnlyMode())
        readOnly = true;
    SetOpenMode(readOnly ? (ofTransacted | ofRead) : (ofTransacted | ofReadWrite));
    return TDocument::InitDoc();
}

bool TStockDocument::ReadStock(const char* path)
{
    std::unique_ptr<TInStream> in(TDocument::InStream(ofRead | ofBinary, path));
    // This failure shows a message itself; the size and format failures further down only set
    // LastError and write to the log.
    if (!in || !*in) {
        LastError = "The stock file cannot be read.";
        RunLog("....Stock document \"%s\" not opened: %s\r\n", path ? path : "", LastError.c_str());
        Report(MessageCannotAccess);
        TLabelDocManager::SuppressNextCannotOpen = true;
        return false;
    }
    std::string record;
    char buffer[4096];
    // The last, short block makes read fail but still leaves a count, which gcount picks up: 5000
    // bytes arrive as 4096, then 904, and a count of 0 ends the loop.
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        record.append(buffer, size_t(in->gcount()));
        if (std::streamsize(record.size()) > MaxStockFileSize) {
            LastError = "The stock file is larger than 64 MB.";
            RunLog("....Stock document \"%s\" not opened: %s\r\n", path ? path : "", LastError.c_str());
            return false;
        }
    }
    TLabel* label = GetLabel();
    if (!label)
        return true;
    // The stock is the main stream of a stock label, in one plain stream.
    std::istringstream stream(record);
    label->File().GetIO().DetachAll();
    label->File().GetIO().AttachSingleInStream(&stream);
    bool read = false;
    try {
        read = label->File().Read();
    } catch (const std::exception& e) {
        label->LastStreamError = e.what();
    }
    // Reached after a caught exception too, since the IO must not keep a pointer to the local
    // stream.
    label->File().GetIO().DetachAll();
    if (!read) {
        LastError = label->LastStreamError.empty() ? "The file is not a stock file." : label->LastStreamError;
        RunLog("....Stock document \"%s\" not opened: %s\r\n", path ? path : "", LastError.c_str());
        return false;
    }
    label->NewLabel = 0;
    return true;
}

bool TStockDocument::Open(int mode, const char* path)
{
    LastError.clear();
    // A null or empty path keeps the one set earlier.
    if (path && *path)
        SetDocPath(path);
    if (!GetDocPath())
        return TDocument::Open(mode, nullptr);
    // The file is read before the base class opens, so a refused file never gets that far.
    if (!ReadStock(GetDocPath()))
        return false;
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
    // A stock opened read-only is never written.
    if (GetOpenMode() != 0 && IsReadOnly()) {
        // Mode 0 also lacks ofWrite, but the condition lets it through, so a document whose mode
        // was never set can still be committed.
        LastError = "The stock is opened read-only.";
        return false;
    }
    std::unique_ptr<TOutStream> out(TDocument::OutStream(ofWrite | ofBinary));
    if (!out) {
        LastError = "The stock file cannot be written.";
        return false;
    }
    // The label is written to memory first, so a writer that fails halfway has put nothing into
    // the file stream.
    std::ostringstream stream;
    label->File().GetIO().DetachAll();
    label->File().GetIO().AttachSingleOutStream(&stream);
    bool written = false;
    try {
        written = label->File().Write();
    } catch (const std::exception& e) {
        LastError = std::string("The stock cannot be written: ") + e.what();
    }
    label->File().GetIO().DetachAll();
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
    // Closing here rather than in the destructor lets a late failure still be returned. For
    // another stream type the cast gives null and the stream's state alone decides.
    if (!*out || (file && !file->Close())) {
        out->Discard();
        LastError = "The stock file cannot be written.";
        return false;
    }
    // The stream must be gone before the base Commit runs and the file on disk is noted.
    out.reset();
    if (!TDocument::Commit(force))
        return false;
    NoteFileOnDisk(*this);
    return true;
}

bool TStockDocument::Revert(bool clear)
{
    LastError.clear();
    // With clear set the file is not read. A failed read returns before the base Revert and leaves
    // the modified flag alone.
    if (GetDocPath() && !clear && !ReadStock(GetDocPath()))
        return false;
    const bool reverted = TDocument::Revert(clear);
    SetDirty(false);
    if (reverted && !clear)
        NoteFileOnDisk(*this);
    return reverted;
}
