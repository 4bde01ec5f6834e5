// The label's file (TLabelFile): reading and writing the whole label. One
// pair serves the compound label file (slot 0 the main stream, slot n its
// named stream n), the stock file (one plain stream for every slot) and the
// text form (the same items through a TProfileIO over the label's text
// file). Callers attach their streams to label.File().GetIO() and call
// Read or Write.
//
// The printer items bind the label's printer to a printer of this machine
// as they are read (TLabelPrinterLoad.cpp): the names, resolutions and the
// stored DEVMODE fitted to the printer found.
#include "components/barkern/TLabelBarServer.h"
#include "components/ldibl/LDibl.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/LabelTexts.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/types/GlobalMemory.h"
#include "platform/win/codepage/CodePage.h"
#include "designer/model/document/PrinterElementChecks.h"
#include "designer/model/document/TLabelSettingsBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>


namespace {

// Nine characters and a terminator make the 10 that ReadHead asks for. A stream that does not
// begin with this text is rewound and read as version 0.
constexpr const char* StreamHeader = "LumoPower";
constexpr const char* TextMagic = "LumoLabel";
// A DEVMODE or picture larger than this is damaged.
constexpr int32_t MaxDevModeSize = 64 * 1024;
// The ids tell the three sources of a background picture apart: one read from the label's own
// items, one a stock's definition embeds, and one it names by path.
constexpr int BackgroundPictureId = 9876;
constexpr int StockPictureId = 8990;
constexpr int StockPathPictureId = 9877;
// The device mode file a stock names (read whole; nothing when it is
// missing, empty or larger than any device mode).
std::vector<uint8_t> ReadStockDevMode(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (path.empty())
        return bytes;
    // The error_code form reports a file that cannot be found as an error instead of throwing, so
    // a stock with a wrong path simply yields no device mode.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > uintmax_t(MaxDevModeSize))
        return bytes;
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size_t(size));
    // A short read empties the buffer, so the caller gets the whole file or nothing, not a device
    // mode with a zeroed tail.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        bytes.clear();
    return bytes;
}

void Show(TLabel& label, int number, const std::string& detail = std::string())
{
    // The number is recorded before the message is tried, so callers can still see which message
    // belonged to the read when showing it throws. Such an exception ends here and the extended
    // error is cleared, leaving the read's own result unchanged.
    label.LastStreamMessage = number;
    try {
        ShowMessageById(nullptr, number, nullptr, detail.empty() ? nullptr : detail.c_str());
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

std::string ReadSizedText(TIO& io, int size)
{
    // The size is that of the whole buffer, and the text returned ends at the first zero byte. The
    // readers below pass one more than the limit the writers give WriteCut, for instance 255 here
    // against 254 there.
    std::vector<char> buffer(size_t(size), '\0');
    io.ReadCString(buffer.data(), size);
    return buffer.data();
}

void WriteCut(TIO& io, const std::string& text, size_t limit)
{
    // The limit counts bytes without the terminator and must stay one below the size the reader
    // passes to ReadSizedText for the same item.
    io.WriteCString(nullptr, text.substr(0, limit).c_str(), true);
}

// Items a label keeps in sub-stream n; a stock keeps them in its one stream.
template <typename Body>
void InLabelStream(TLabel& label, TIO& io, int n, Body body)
{
    if (label.IsStock()) {
        body();
        return;
    }
    WriteInStream(io, n, body);
}

// Runs the body on sub-stream n of a label or in place on a stock, and answers false when the
// items could not be read. A body that fails halfway has already set some of its targets and, in a
// stock, consumed part of the stream, so callers put their defaults in place after a false.
template <typename Body>
bool ReadLabelStream(TLabel& label, TIO& io, int n, Body body)
{
    if (label.IsStock()) {
        try {
            body();
        } catch (const TXIO&) {
            return false;
        }
        return true;
    }
    return ReadInStream(io, n, body);
}

void SkipTopics(TProfileIO* profile, int count)
{
    // A null profile makes this do nothing, so the binary forms can share the call. In the text
    // form reader and writer must skip the same count, or the items after it are taken from the
    // wrong place.
    for (int i = 0; profile && i < count; ++i)
        profile->GetNextTopic();
}

} // namespace

// The keys of a stock's definition, which override what the label's file
// holds.
struct TLabelFile::TStockKeys {
    bool named = false;     // a definition was fetched: its keys apply
    bool usesStock = false; // and the label applies its geometry keys
    // The value -1 has each bit set, but Bit also asks for usesStock, so no key group applies
    // before ReadStockKeys has set both.
    long flags = -1;
    std::optional<TStockDefinitionText> definition;

    // Bit 0 guards the printer names, bit 2 the print options and bit 3 the background with its
    // clipping. Flags of 9 (binary 1001) thus replace the printer names and the background but
    // leave the quantity and processing order as the file had them. Masks 0x2 and 0x10 are tested
    // directly where they are needed.
    bool Bit(int bit) const { return usesStock && (flags & (1L << bit)) != 0; }
    // Callers mostly pass the value read from the file as the default, so a key the definition
    // lacks leaves that value in place.
    int Int(const char* key, int def) const { return definition ? definition->Int(key, def) : def; }
    std::string Text(const char* key, const std::string& def) const
    {
        return definition ? definition->Text(key, def) : def;
    }
    // Unlike Int and Text this takes no default from the caller: a length the definition lacks
    // becomes 0, not the length the file held.
    double Decimal(const char* key) const { return definition ? definition->Decimal(key, 0.0) : 0.0; }
};

// ---------------------------------------------------------------- reading

namespace {

// The background picture block; a failure anywhere in it leaves the label
// without a background picture.
void ReadBackground(TLabel& label, TIO& io, TProfileIO* profile)
{
    // The items are gathered in locals and handed to the label together at the end, so a block
    // that breaks off midway cannot leave a path from one picture with the flags of another.
    bool has = false, embedded = false, print = false;
    int32_t mode = 0;
    std::string path;
    std::unique_ptr<TGraphics> picture;
    // The flag of sub-stream 37, then the sized picture data back in the
    // picture's stream.
    const auto readData = [&](bool& compressed) {
        // Reading stream 37 moves a label away from stream 15, where the size and data follow, so
        // it has to be selected again. A stock has one stream and stays where it is. If stream 37
        // cannot be read, the caller's false stands and the data counts as uncompressed.
        ReadInStream(io, 37, [&] { compressed = io.ReadBool(); });
        if (!label.IsStock())
            io.SetCurrentStream(15);
        // The size is stored twice, as an item of its own and with the block. A disagreement means
        // the data is damaged, and the exception drops the whole background.
        const uint32_t size = io.ReadULong();
        std::vector<uint8_t> bytes = io.ReadBlockBytes();
        if (bytes.size() != size)
            throw TXIO("background picture data of another size");
        return bytes;
    };
    const bool ok = ReadLabelStream(label, io, 15, [&] {
        has = io.ReadBool();
        embedded = io.ReadBool();
        print = io.ReadBool();
        mode = io.ReadInt();
        path = ReadSizedText(io, 255);
        if (embedded) {
            picture = std::make_unique<TGraphics>(&label, BackgroundPictureId);
            const int32_t kind = io.ReadInt();
            picture->Kind = kind;
            picture->NaturalWidth = io.ReadLong();
            picture->NaturalHeight = io.ReadLong();
            if (profile) {
                // The text form keeps no picture data.
                SkipTopics(profile, 3);
                // Kind and size without data would leave a picture with nothing to draw, so it is
                // dropped. The rotation below is still read to keep the position in the text form.
                picture.reset();
            } else if (kind == 1 || kind == 3) {
                bool compressed = false;
                const std::vector<uint8_t> bytes = readData(compressed);
                // Kinds 1 and 3 both end as a device-independent bitmap in global memory, which is
                // the form TDib takes over.
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
                if (block && !bytes.empty()) {
                    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                    GlobalUnlock(block);
                }
                // Ownership differs by branch. Compressed data is decoded into a new bitmap that
                // the TDib keeps, and the source block is freed here. Uncompressed data that
                // passes the check goes to the TDib as it is, so it must not be freed here, while
                // a rejected block must be.
                if (compressed) {
                    HGLOBAL dib = nullptr;
                    if (block && ldibl4PNG2Dib(block, &dib) == 0 && dib)
                        picture->Dib = std::make_unique<TDib>(dib, true);
                    GlobalFree(block);
                } else if (block && ValidatePackedDib(bytes.data(), bytes.size(), nullptr)) {
                    picture->Dib = std::make_unique<TDib>(block, true);
                } else if (block) {
                    // Bits that do not form a bitmap leave the picture without one.
                    GlobalFree(block);
                }
            } else if (kind == 2) {
                bool compressed = false;
                const std::vector<uint8_t> bits = readData(compressed);
                HMETAFILE metafile = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
                if (!metafile) {
                    label.DeleteTempFiles();
                    throw TXGraphLoad(LabelMessagePictureFailed, "The background metafile cannot be read.");
                }
                // Windows metafile bits carry no extents of their own. Zeros are passed for them,
                // and the size stays in the natural width and height read above.
                picture->MetaFile = std::make_unique<TMetaFilePict>(metafile, MM_ANISOTROPIC, 0, 0);
            }
        } else {
            // Six topics equal the three items and three skipped topics of the embedded branch, so
            // the rotation stands at the same place in the text form whichever branch is taken.
            SkipTopics(profile, 6);
            if (has) {
                // A linked picture counts as loaded only if it holds a bitmap, a metafile or an
                // enhanced metafile. A failure is reported, but reading goes on with the present
                // flag and path unchanged, so the label keeps its link to the file.
                picture.reset(TGraphics::TGraphicsFromFile(&label, BackgroundPictureId, 0, 0, AnsiToUtf8(path).c_str()));
                if (!picture || (!picture->Dib && !picture->MetaFile && !picture->EnhMetaFile)) {
                    picture.reset();
                    ExtLumoError().AddCode(LabelDetailPictureFile, TLumoContents("FileName=" + path));
                    Show(label, LabelMessagePictureFailed);
                }
            }
        }
        // The rotation is stored for both branches and with no picture too, so it is read before
        // asking whether there is a picture to turn.
        const int32_t rotation = io.ReadInt();
        if (picture)
            picture->Rotation = rotation;
    });
    if (!ok) {
        has = embedded = print = false;
        mode = 0;
        path.clear();
        picture.reset();
    }
    label.BackgroundPresent = has;
    label.BackgroundEmbedded = embedded;
    label.PrintBackground = print;
    label.BackgroundMode = mode;
    label.BackgroundPath = path;
    // A null picture is passed on as well, which removes the one a label had from an earlier read.
    label.SetBackgroundPicture(std::move(picture));
}

// Variables of the rich-text kind that nothing uses go, and a function
// whose outputs are all unused goes with them (once).
void DropUnusedRichTextVariables(TLabel& label)
{
    CheckPrinterElements(label.GetSVisor(), 1, 0);
    // The variables are collected first and removed later, since removing them inside this loop
    // would change the list it runs over.
    std::vector<TVar*> unused;
    for (TVar* var : label.GetVariables())
        if (var->InputType == VarRichText && var->UseCount == 0)
            unused.push_back(var);
    if (unused.empty())
        return;
    // A function can be reached through several of its unused outputs, so this list keeps it from
    // being handled twice. Inputs that lose their last consumer here are not looked at again,
    // because the set of unused variables is already fixed.
    std::vector<TOperator*> dropped;
    for (TVar* var : unused) {
        TOperator* source = var->GetSourceOperator();
        if (!source || std::find(dropped.begin(), dropped.end(), source) != dropped.end())
            continue;
        // One used output keeps the function. With outputs A (no uses) and B (2 uses) the function
        // stays, while A, if it is in the unused list, still goes and is taken out of OutVars
        // below. Entries of the lists may be null.
        bool anyUsed = false;
        for (TVar* out : source->OutVars)
            anyUsed = anyUsed || (out && out->UseCount > 0);
        if (anyUsed)
            continue;
        // The inputs may outlive the function, so their consumer lists must let go of it before it
        // is deleted.
        for (TVar* in : source->InVars)
            if (in)
                in->GetConsumers().Detach(source);
        label.GetOperators().Detach(source);
        dropped.push_back(source);
    }
    for (TVar* var : unused) {
        // Dropped functions have already left the label's list, so this loop reaches those that
        // stay and clears their pointers to the variable about to be deleted.
        for (TOperator* op : label.GetOperators()) {
            op->InVars.Detach(var);
            op->OutVars.Detach(var);
        }
        label.GetVariables().Detach(var);
    }
    // Deleting waits until the detaching is done. The dropped functions still point to their
    // variables, so they go first, while those variables exist.
    for (TOperator* op : dropped)
        delete op;
    for (TVar* var : unused)
        delete var;
}

} // namespace

// The background keys of a stock definition.
void TLabelFile::ApplyStockBackground(const TStockKeys& stock)
{
    label_.BackgroundPresent = stock.Int("HasBgPic", label_.BackgroundPresent) != 0;
    label_.BackgroundEmbedded = stock.Int("ShouldEmbedd", label_.BackgroundEmbedded) != 0;
    // When the definition embeds a picture but names no file, or the file cannot be read, the
    // picture that came with the label's own items stays.
    if (label_.BackgroundEmbedded) {
        const std::string file = stock.Text("BgPic", "");
        if (!file.empty()) {
            std::unique_ptr<TDib> dib(ReadPictureFile(file));
            if (dib) {
                auto picture = std::make_unique<TGraphics>(&label_, StockPictureId);
                // Kind 1 is one of the two kinds WriteBackground stores as bitmap data, so the
                // stock's picture is saved with the label afterwards.
                picture->Kind = 1;
                const std::vector<uint8_t> bytes = dib->Bytes();
                // A bitmap header holds the width at byte 4 and the height at byte 8, four bytes
                // each, hence at least 12 bytes. A top-down bitmap has a negative height, so -600
                // becomes 600.
                if (bytes.size() >= 12) {
                    picture->NaturalWidth = int32_t(ReadLE32(bytes.data() + 4));
                    picture->NaturalHeight = std::abs(int32_t(ReadLE32(bytes.data() + 8)));
                }
                picture->Dib = std::move(dib);
                label_.SetBackgroundPicture(std::move(picture));
            }
        }
    } else {
        label_.BackgroundPath = stock.Text("BgPicPath", label_.BackgroundPath);
        // The picture read from the file goes before the stock's is loaded, so it cannot remain
        // beside a path that is not its own.
        label_.SetBackgroundPicture(nullptr);
        std::unique_ptr<TGraphics> picture(
            TGraphics::TGraphicsFromFile(&label_, StockPathPictureId, 0, 0, AnsiToUtf8(label_.BackgroundPath).c_str()));
        if (!picture || (!picture->Dib && !picture->MetaFile && !picture->EnhMetaFile)) {
            picture.reset();
            // Only a stock that has a background picture is refused for it.
            if (label_.BackgroundPresent) {
                ExtLumoError().AddCode(LabelDetailPictureFile, TLumoContents("FileName=" + label_.BackgroundPath));
                // The detail about the picture file is shown here, then the exception carries the
                // general message to Read, which ends with false.
                Show(label_, LabelMessagePictureFailed);
                label_.DeleteTempFiles();
                throw TXOwl(LabelMessageCannotOpen);
            }
        }
        label_.SetBackgroundPicture(std::move(picture));
    }
    label_.PrintBackground = stock.Int("ShouldPrintBgPic", label_.PrintBackground) != 0;
    label_.BackgroundMode = stock.Int("BgPicMode", label_.BackgroundMode);
    if (TGraphics* picture = label_.GetBackgroundPicture()) {
        // The definition counts quarter turns: 1 gives 90 degrees, 2 gives 180, 3 gives 270, and
        // any other number except -1 gives 0. The default of -1 leaves the rotation that came with
        // the picture.
        const int rotation = stock.Int("BgPicRotation", -1);
        if (rotation != -1)
            picture->Rotation = rotation == 1 ? 90 : rotation == 2 ? 180 : rotation == 3 ? 270 : 0;
    }
}

// Reads the head, settings, printer, lists and records in the order Write puts them, with the
// stock's keys laid over the file's values on the way. Items have no names in the streams, so a
// step added or moved here needs the same change in Write. After a failure the label may be partly
// filled, and callers should not use it as a whole label.
bool TLabelFile::Read()
{
    label_.LastStreamError.clear();
    label_.LastStreamMessage = 0;
    label_.NewLabel = 0;
    const bool textForm = label_.UsesProfileForm();
    std::unique_ptr<TProfileIO> profile;
    // Clears the running flag on each way out, the early returns and exceptions included.
    struct FileScope {
        bool& flag;
        ~FileScope() { flag = false; }
    } scope{running_};
    running_ = true;
    try {
        if (!ReadHead(profile))
            return false;
        TIO& io = profile ? *profile : io_;
        // The steps below take the version the file was written in from this copy, because the
        // label's own version is raised once the lists are read.
        const int32_t version = label_.GetFileVersion();
        // One plain stream keeps the records' whole texts at its end: found
        // first, each record takes its own as it is read.
        std::optional<TRecordTexts> recordTexts;
        if (!profile && io_.IsSingleStream()) {
            recordTexts.emplace(io_);
            recordTexts->Find();
        }

        // The stock keys come after the settings because they depend on the stock name and the
        // use-stock setting there, and then replace sizes the block has just filled.
        ReadLabelSettings(io, label_.Settings, label_);
        const TStockKeys stock = ReadStockKeys();
        if (!ReadPrinter(io, stock, version, textForm))
            return false;
        if (!ReadLists(io, version))
            return false;

        // From here the label counts as being of the current version. Write takes its layout from
        // this number, so a label from an old file is saved with the current items.
        label_.SetFileVersion(TLabel::StreamVersion);
        DropUnusedRichTextVariables(label_);
        label_.LabelSetupPending = 0;
        // The next binding mirrors the offsets read when the back side shows.
        label_.OffsetsLoaded = 1;

        ReadLabelRecords(io, profile.get(), stock, textForm);
        // The reference io points into this object in the text form, so nothing may read through
        // it after this line.
        profile.reset();
    } catch (const TXOwl& e) {
        // Failures that carry a message are shown here; the callers only
        // learn that the label was not read.
        label_.DeleteTempFiles();
        label_.LastStreamError = e.what();
        // An exception with code 0 carries text alone, such as the one for an empty profile path.
        // It shows nothing here and is left in LastStreamError for the caller.
        if (e.GetErrorCode() != 0)
            Show(label_, int(e.GetErrorCode()));
        return false;
    } catch (const TXIO& e) {
        label_.DeleteTempFiles();
        // Damage shows no message at this point. The caller finds the reason in LastStreamError.
        label_.LastStreamError = std::string("The label file is damaged: ") + e.what();
        return false;
    }
    ReportAdjustedObjects();
    return true;
}

// Finds the version that decides which later items exist, and in the text form creates the reader
// that the caller must keep alive. A refused version is reported here and answered with false, so
// the caller adds no second message.
bool TLabelFile::ReadHead(std::unique_ptr<TProfileIO>& profile)
{
    if (label_.UsesProfileForm()) {
        // A path set on the file object takes precedence over the label's own path, here as in
        // WriteHead.
        const std::string path = profilePath_.empty() ? label_.GetFilePath() : profilePath_;
        if (path.empty()) {
            label_.DeleteTempFiles();
            throw TXOwl("Error creating profile IO. Please report error to Ostrel");
        }
        profile = std::make_unique<TProfileIO>(path);
        profile->SetSection("GENERAL", "label");
        profile->Open();
        // The opening text is read to step past it to the version.
        ReadSizedText(*profile, 20);
        // A version of 0 is taken as 24, which also makes ReadPrinter expect the extra number that
        // versions 6 to 24 hold after the printer items.
        int32_t version = profile->ReadInt();
        if (version == 0)
            version = 24;
        if (version < 0) {
            label_.LastStreamError = "The label holds an unknown version.";
            Show(label_, LabelMessageNewerVersion);
            return false;
        }
        profile->SetVersion(version);
        label_.SetFileVersion(version);
        return true;
    }
    io_.Open();
    io_.Rewind();
    int32_t version = 0;
    bool headed = false;
    // A stream too short for the header may throw here. That counts as having no header and is no
    // failure yet.
    try {
        headed = ReadSizedText(io_, 10) == StreamHeader;
    } catch (const TXIO&) {
        headed = false;
    }
    if (headed) {
        version = io_.ReadInt();
    } else {
        // Without a header the bytes just read already belong to the settings, so the stream goes
        // back to its start. Version 0 then leaves out the later additions, such as the no-printer
        // flag, the device mode, the variables and the functions.
        io_.Rewind();
    }
    if (version < 0 || version > TLabel::StreamVersion) {
        label_.LastStreamError = "The label was written by a newer program.";
        Show(label_, LabelMessageNewerVersion);
        return false;
    }
    label_.SetFileVersion(version);
    // The condition must match the one in WriteHead, since the preview stands directly before the
    // settings in the same stream.
    if (label_.IsStock() && version > 20) {
        // The stock's preview picture is read and dropped.
        label_.SkipStockPreview(io_);
    }
    if (!label_.IsStock()) {
        // The level stays 0 when stream 5 cannot be read. A higher level than this program's only
        // brings a message and the label is still read, whereas a higher version is refused above.
        int32_t level = 0;
        ReadInStream(io_, 5, [&] { level = io_.ReadInt(); });
        if (level > LabelFormatLevel)
            Show(label_, LabelMessageNewerFormat);
        label_.Settings.FormatLevel = std::to_string(level);
    }
    return true;
}

// The stock's definition overrides what the file holds; a stock whose
// definition cannot be fetched applies none of its keys.
TLabelFile::TStockKeys TLabelFile::ReadStockKeys()
{
    // There are three outcomes. With no definition fetched nothing applies. With a definition but
    // a label that does not use the stock, only StockFlag10 is set. Otherwise units, sizes and
    // counts are replaced here, and the returned keys serve the later reading steps.
    TLabelSettings& settings = label_.Settings;
    TStockKeys stock;
    if (!settings.StockName.empty()) {
        std::string text;
        if (label_.GetStockDefinition(text)) {
            stock.named = true;
            stock.definition.emplace(text);
            stock.flags = stock.definition->Flags(-1);
        }
    }
    if (!stock.named)
        return stock;
    settings.StockFlag10 = (stock.flags & 0x10) ? 1 : 0;
    stock.usesStock = settings.UsesStock != 0;
    if (!stock.usesStock)
        return stock;
    // The unit is settled before the lengths, because each of them is marked with it before being
    // bounded.
    label_.SetUnitType(stock.Int("UnitType", label_.GetUnitType()));
    settings.Sheets = stock.Int("Sheets", settings.Sheets) != 0 ? 1 : 0;
    const int unit = label_.GetUnitType();
    // Lengths beyond any paper are kept within a stock's bounds.
    const auto size = [&](const char* key, TUnit& target) {
        target.UnitType = unit;
        target.Value = stock.Decimal(key);
        BoundStockLength(target);
    };
    size("UPaperSizeX", settings.PaperSizeUnits.X);
    size("UPaperSizeY", settings.PaperSizeUnits.Y);
    // Labels across and down as the setup takes them from a stock.
    settings.LabelCount.X = std::clamp(stock.Int("WEBX", 1), 1, 1000);
    // A count of 0 becomes 1 and one of 5000 becomes 1000. A definition without the key gives 1,
    // whatever the file held.
    settings.LabelCount.Y = std::clamp(stock.Int("WEBY", 1), 1, 1000);
    size("ULabelSizeX", settings.LabelSizeUnits.X);
    size("ULabelSizeY", settings.LabelSizeUnits.Y);
    size("ULabelOffsetX", settings.LabelOffsetUnits.X);
    size("ULabelOffsetY", settings.LabelOffsetUnits.Y);
    size("ULabelOffsetB", settings.ULabelOffsetB);
    size("ULabelOffsetR", settings.ULabelOffsetR);
    size("UGapX", settings.GapUnits.X);
    size("UGapY", settings.GapUnits.Y);
    size("URadiusX", settings.RadiusUnits.X);
    size("URadiusY", settings.RadiusUnits.Y);
    // Comes after the last length, so that it works on the stock's complete geometry.
    settings.ReadUnits();
    if (stock.Bit(2)) {
        // The defaults here are fixed, so with bit 2 set a key the definition lacks resets the
        // setting to 0, 1 or 0 and does not keep the file's value.
        settings.PrintPages = stock.Int("PrintPages", 0) != 0 ? 1 : 0;
        settings.DefaultQuantity = stock.Int("DefaultQuantity", 1);
        settings.LabelProcessingOrder = stock.Int("LabelProcessingOrder", 0);
    }
    return stock;
}

// The printer items, with the label's printer bound to them; false when the
// binding refused the label.
bool TLabelFile::ReadPrinter(TIO& io, const TStockKeys& stock, int32_t version, bool textForm)
{
    // The version limits here must equal those in WritePrinter. An item an old file does not have
    // must not be read, or the ones after it shift.
    label_.NoPrinter = version >= 2 ? io.ReadBool() : false;
    if (version >= 8)
        label_.DialogUnitType = io.ReadInt();
    std::string driver = ReadSizedText(io, 9);
    std::string device = ReadSizedText(io, 255);
    std::string port = ReadSizedText(io, 64);
    // Cleared first, so a label without stream 34 does not keep the model name of an earlier read.
    label_.StoredModelName.clear();
    if (!textForm)
        ReadInStream(io, 34, [&] { label_.StoredModelName = ReadSizedText(io, 255); });
    // Keeps the device name as the file had it, before the stock's names replace it and the label
    // is bound to a printer of this machine.
    label_.StoredPrinterName = device;
    if (stock.Bit(0)) {
        // The stock's names are cut to the lengths the file allows: 8, 254 and 63 characters, one
        // less than the sizes read above.
        driver = stock.Text("PrnDriver", driver).substr(0, 8);
        device = stock.Text("PrnDevice", device).substr(0, 254);
        port = stock.Text("PrnOutput", port).substr(0, 63);
    }
    // The names must be in place before the binding below, which receives the label and the device
    // modes but no names of its own.
    label_.GetPrinter().DriverName = driver;
    label_.GetPrinter().DeviceName = device;
    label_.GetPrinter().PortName = port;
    label_.Settings.ResolutionX = io.ReadInt();
    label_.Settings.ResolutionY = io.ReadInt();
    const bool storedDevMode = !textForm && version >= 3;
    std::vector<uint8_t> devModeBytes;
    if (storedDevMode) {
        // The stored size is checked against 65536 before the block is read, and the block must
        // then have exactly that size.
        const int32_t size = io.ReadInt();
        if (size < 0 || size > MaxDevModeSize)
            throw TXIO("damaged printer settings");
        devModeBytes = io.ReadBlockBytes();
        if (devModeBytes.size() != size_t(size))
            throw TXIO("printer settings of another size");
    }
    // The stock's own printer settings, when the stock carries them.
    std::vector<uint8_t> stockDevMode;
    // A device mode file that cannot be read gives an empty buffer, which the binder receives the
    // same way as when the stock has no printer settings.
    if (stock.named && stock.usesStock && stock.Int("HasPrnSettings", 0) != 0 && (stock.flags & 0x2) != 0)
        stockDevMode = ReadStockDevMode(stock.Text("DevMode", ""));
    if (!TLabelPrinterBinder(label_).BindPrinterOnLoad(label_.StoredModelName, storedDevMode, devModeBytes, stockDevMode))
        return false;
    RunLog("...labelbarserver set printer from Load\r\n");
    // The bar code server is told after the binding, so it gets the printer found on this machine.
    // A label without a server skips this.
    if (label_.GetBarServer())
        label_.GetBarServer()->SetPrinter(label_.GetPrinter(), label_.Settings.BarcodePrinting);
    // The order of the tests matters: the number is consumed only in versions 6 to 24, where it
    // exists. WritePrinter stores 0 there, and a count above 0 refuses the label.
    if (version >= 6 && version <= 24 && io.ReadInt() > 0) {
        label_.DeleteTempFiles();
        OpenErrorReported = true;
        throw TXOwl(LabelMessageUnreadableList);
    }
    return true;
}

// The lists, into an empty label; false after a reported failure.
bool TLabelFile::ReadLists(TIO& io, int32_t version)
{
    // Variables come first, then functions, which point to variables, then objects, the same order
    // WriteLists uses. Before version 3 a file has neither of the first two.
    if (version >= 3) {
        label_.GetVariables().Clear();
        if (!label_.LoadVariables(label_.GetVariables(), io, false)) {
            label_.DeleteTempFiles();
            return false;
        }
    }
    for (TOperator* op : label_.GetOperators())
        delete op;
    label_.GetOperators().clear();
    if (version >= 4) {
        if (!label_.LoadOperators(label_.GetOperators(), io, false)) {
            label_.DeleteTempFiles();
            return false;
        }
    } else if (version == 3) {
        // Version 3 has a single number where later versions keep the functions. It is read to get
        // past it.
        io.ReadInt();
    }
    // The selection holds pointers to objects, so it is emptied before the objects are removed.
    label_.DeselectAll();
    // Objects read before (a label read again) go; no member keeps a
    // link to a group deleted before it.
    for (TObject* object : label_.GetObjects())
        object->Group = nullptr;
    while (!label_.GetObjects().empty())
        label_.RemoveObject(label_.GetObjects().back(), true);
    std::vector<TObject*> none;
    if (!label_.LoadObjects(none, io, false)) {
        label_.DeleteTempFiles();
        return false;
    }
    return true;
}

// The records after the lists: the RFID settings, the background picture,
// the orientation, the background clipping, the RFID texts, the
// pass-through texts, the label colour and store location, the printer's
// custom layout.
void TLabelFile::ReadLabelRecords(TIO& io, TProfileIO* profile, const TStockKeys& stock, bool textForm)
{
    // The flag says whether the tag's settings follow. It stays false when stream 10 cannot be
    // read. A stock has no such flag, and its text form steps over one topic instead, as the
    // writer does.
    if (!label_.IsStock()) {
        bool hasRfid = false;
        ReadInStream(io, 10, [&] { hasRfid = io.ReadBool(); });
        if (hasRfid && label_.GetRFIDTag())
            label_.GetRFIDTag()->ReadProfile(io);
    } else if (profile)
        profile->GetNextTopic();

    // The file's background is read even if the stock replaces it: the items have to be consumed,
    // and their values are the defaults for keys the definition lacks.
    ReadBackground(label_, io, profile);
    if (stock.Bit(3))
        ApplyStockBackground(stock);

    // The stock's key wins when the label uses the stock, then the file's value, then the bound
    // printer's. With no stock, no stream 17 and a printer set to landscape (2 in a device mode),
    // the label becomes landscape.
    const int printerOrientation = label_.GetPrinter().GetDevMode().dmOrientation;
    if (!ReadLabelStream(label_, io, 17, [&] { label_.Orientation = io.ReadShort(); }))
        label_.Orientation = stock.usesStock ? stock.Int("Orientation", printerOrientation) : printerOrientation;
    else if (stock.usesStock)
        label_.Orientation = stock.Int("Orientation", label_.Orientation);
    if (!ReadLabelStream(label_, io, 19, [&] { label_.BackgroundClip = io.ReadBool(); }))
        label_.BackgroundClip = true;

    // The narrow copy is read to step past it. The whole text that follows is the one the label
    // keeps.
    std::string rfidNarrow;
    if (!ReadLabelStream(label_, io, 20, [&] {
            label_.RfidObjectsPresent = io.ReadBool();
            label_.RfTagInLabel = io.ReadBool();
            rfidNarrow = ReadSizedText(io, 256);
            label_.RfidText = io.ReadContents();
            label_.RfidSpare = io.ReadBool();
        })) {
        label_.RfidObjectsPresent = false;
        // Without the record the flag is derived from the tag itself: an id other than -1 means a
        // tag type is selected.
        label_.RfTagInLabel = label_.GetRFIDTag() && label_.GetRFIDTag()->GetTagId() != -1;
        label_.RfidSpare = false;
    }
    if (!ReadInStream(io, 29, [&] {
            label_.PassThrough1 = io.ReadString();
            label_.PassThrough2 = io.ReadString();
        })) {
        // Both texts are cleared together, so a failure after the first does not leave one of a
        // pair.
        label_.PassThrough1.clear();
        label_.PassThrough2.clear();
    }
    // The stock's clipping is applied here and not with its other background keys, because stream
    // 19 is read after those and would overwrite it.
    if (stock.Bit(3))
        label_.BackgroundClip = stock.Int("BgPicClipping", label_.BackgroundClip) != 0;
    label_.DeleteTempFiles();

    int32_t recall = 0;
    if (!ReadInStream(io, 41, [&] {
            label_.LabelColor = io.ReadColor();
            recall = io.ReadInt();
            label_.SetStoreLocationName(ReadSizedText(io, 260));
            label_.SetStoreLocation(io.ReadInt());
            label_.RecallStoreOption = io.ReadBool();
        })) {
        // These defaults replace the whole record, since a failure partway may already have set
        // the colour or the location name. A location of -1 goes with having no saved name.
        label_.LabelColor = DeskTop.LabelColor;
        recall = 0;
        label_.SetStoreLocation(-1);
        label_.ClearSavedStoreLocationName();
        label_.RecallStoreOption = false;
    }
    // The label's store-and-recall mode, and with it the run's.
    label_.SetStoreRecallMode(unsigned(recall));
    // The printer's custom layout is read and dropped.
    ReadInStream(io, 52, [&] {
        // Ten signed and two unsigned numbers must be taken, as many as WriteLabelRecords stores.
        // In a stock's one stream its title, comments and author follow directly.
        for (int i = 0; i < 10; ++i)
            io.ReadShort();
        io.ReadUShort();
        io.ReadUShort();
    });
    if (label_.IsStock() && !textForm)
        ReadStockTexts(io, label_.Settings);
    // The text form's colour value 0 is taken as no colour set, so black does not survive there.
    // The other forms keep it.
    if (textForm && label_.LabelColor.GetValue() == 0)
        label_.LabelColor = DeskTop.LabelColor;
}

// The names of the objects whose stored values the readers had to change.
void TLabelFile::ReportAdjustedObjects()
{
    // This refers to the label's own list, so clearing it keeps the next read from reporting the
    // same names again. Two changed objects A and B give the detail "Objects=A, B".
    std::vector<std::string>& changed = label_.GetAdjustedObjects();
    if (!changed.empty()) {
        std::string names;
        for (const std::string& name : changed)
            names += (names.empty() ? "" : ", ") + name;
        changed.clear();
        Show(label_, LabelMessageObjectsChanged, "Objects=" + names);
    }
}

// ---------------------------------------------------------------- writing

namespace {

// Writes the items in the order ReadBackground takes them. An embedded background without a
// picture is stored as kind 0 with no size, and the reader then expects no data.
void WriteBackground(TLabel& label, TIO& io, TProfileIO* profile)
{
    InLabelStream(label, io, 15, [&] {
        TGraphics* picture = label.GetBackgroundPicture();
        const bool embedded = label.BackgroundEmbedded;
        io.WriteBool(nullptr, label.BackgroundPresent);
        io.WriteBool(nullptr, embedded);
        io.WriteBool(nullptr, label.PrintBackground);
        io.WriteInt(nullptr, label.BackgroundMode);
        // The path goes through a buffer of its own.
        const std::string path = label.BackgroundPath;
        WriteCut(io, path, 254);
        if (embedded) {
            const int32_t kind = picture ? picture->Kind : 0;
            io.WriteInt(nullptr, kind);
            io.WriteLong(nullptr, picture ? picture->NaturalWidth : 0);
            io.WriteLong(nullptr, picture ? picture->NaturalHeight : 0);
            if (profile) {
                SkipTopics(profile, 3);
            } else if (kind == 1 || kind == 3) {
                // The data below is stored uncompressed, so the flag is false, though the reader
                // also takes compressed data. Writing it leaves stream 15, which a label must
                // select again before the size.
                WriteInStream(io, 37, [&] { io.WriteBool(nullptr, false); });
                if (!label.IsStock())
                    io.SetCurrentStream(15);
                const std::vector<uint8_t> bytes = picture && picture->Dib ? picture->Dib->Bytes() : std::vector<uint8_t>();
                // The size goes out on its own and again with the block, and the reader compares
                // the two. A picture without a bitmap gives 0 and an empty block, which still
                // agree.
                io.WriteULong(nullptr, uint32_t(bytes.size()));
                io.WriteBlock(nullptr, bytes.data(), bytes.size());
            } else if (kind == 2) {
                WriteInStream(io, 37, [&] { io.WriteBool(nullptr, false); });
                if (!label.IsStock())
                    io.SetCurrentStream(15);
                std::vector<uint8_t> bits;
                if (picture && picture->MetaFile) {
                    // The first call has no buffer and only answers the size needed. The second
                    // copies the bits.
                    const UINT size = GetMetaFileBitsEx(picture->MetaFile->GetHandle(), 0, nullptr);
                    bits.resize(size);
                    if (size)
                        GetMetaFileBitsEx(picture->MetaFile->GetHandle(), size, bits.data());
                }
                io.WriteULong(nullptr, uint32_t(bits.size()));
                io.WriteBlock(nullptr, bits.data(), bits.size());
            }
        } else {
            // Matches the six topics the embedded branch covers: three written and three skipped.
            SkipTopics(profile, 6);
        }
        io.WriteInt(nullptr, picture ? picture->Rotation : 0);
    });
}

} // namespace

// Writes the label in the version it currently has, in the order Read expects. Exceptions are not
// caught here, unlike in Read, so a caller must handle them. The running flag is cleared on the
// way out.
bool TLabelFile::Write()
{
    label_.LastStreamError.clear();
    const bool textForm = label_.UsesProfileForm();
    struct FileScope {
        bool& flag;
        ~FileScope() { flag = false; }
    } scope{running_};
    running_ = true;

    // The settings are stamped before their block is written, so the file names this program's
    // version. The label itself changes too, even if the writing fails later.
    label_.Settings.SavedVersion = LabelSavedVersion;
    label_.Settings.FormatLevel = std::to_string(LabelFormatLevel);
    label_.Settings.ChangeNotes.clear();

    const int32_t version = label_.GetFileVersion();
    std::unique_ptr<TProfileIO> profile = WriteHead(version);
    TIO& io = profile ? *profile : io_;
    // In one plain stream the records' whole texts go to its end.
    std::optional<TRecordTexts> recordTexts;
    // The object is looked up again through the stream in WriteLabelRecords, so it has to live
    // until that call is done.
    if (!profile && io_.IsSingleStream())
        recordTexts.emplace(io_);

    WriteLabelSettings(io, label_.Settings, label_);
    WritePrinter(io, version, textForm);
    WriteLists(io, version);
    WriteLabelRecords(io, profile.get());
    // Only the output that was used is closed, and only after the last record. An exception before
    // this point passes it by.
    if (profile)
        profile->Close();
    else
        io_.Close();
    return true;
}

// The text form's section and version, or the stream's header, version,
// stock preview and format level; the text form's writer when the label is
// written in the text form.
std::unique_ptr<TProfileIO> TLabelFile::WriteHead(int32_t version)
{
    // Stays null for the stream forms, and the caller takes that as the sign to write through its
    // own stream.
    std::unique_ptr<TProfileIO> profile;
    if (label_.UsesProfileForm()) {
        const std::string path = profilePath_.empty() ? label_.GetFilePath() : profilePath_;
        if (path.empty())
            throw TXOwl("Error creating profile IO. Please report error to Ostrel");
        profile = std::make_unique<TProfileIO>(path);
        profile->SetSection("GENERAL", "label");
        profile->SetVersion(version);
        profile->WriteCString(nullptr, TextMagic);
        profile->WriteInt(nullptr, version);
        return profile;
    }
    io_.Open();
    // ReadHead compares this text before anything else and reads the version straight after it, so
    // nothing may come in between.
    io_.WriteCString(nullptr, StreamHeader);
    io_.WriteInt(nullptr, version);
    if (label_.IsStock() && version > 20) {
        // The stock's preview picture (size 0 with "Save preview" off).
        label_.WriteStockPreview(io_);
    }
    if (!label_.IsStock())
        WriteInStream(io_, 5, [&] { io_.WriteInt(nullptr, LabelFormatLevel); });
    return profile;
}

void TLabelFile::WritePrinter(TIO& io, int32_t version, bool textForm)
{
    if (version >= 2)
        io.WriteBool(nullptr, label_.NoPrinter);
    if (version >= 8)
        io.WriteInt(nullptr, label_.DialogUnitType);
    // Each limit is one below the size ReadPrinter uses: 8 for 9, 254 for 255 and 63 for 64.
    WriteCut(io, label_.GetPrinter().DriverName, 8);
    WriteCut(io, label_.GetPrinter().DeviceName, 254);
    WriteCut(io, label_.GetPrinter().PortName, 63);
    if (!textForm)
        WriteInStream(io, 34, [&] { WriteCut(io, label_.StoredModelName, 254); });
    io.WriteInt(nullptr, label_.Settings.ResolutionX);
    io.WriteInt(nullptr, label_.Settings.ResolutionY);
    if (!textForm && version >= 3) {
        const TDevModeBuffer devMode = label_.GetPrinter().CopyDevMode();
        // The smaller of the buffer and the size the device mode claims is written. With a buffer
        // of 220 bytes and a claim of 300, 220 are stored, so nothing beyond the buffer is read.
        const size_t size = std::min(devMode.Size(), DevModeTotalSize(devMode.Get()));
        io.WriteInt(nullptr, int32_t(size));
        io.WriteBlock(nullptr, devMode.Bytes(), size);
    }
    // Versions 6 to 24 expect a count here, and ReadPrinter refuses a label where it is above 0.
    if (version >= 6 && version <= 24)
        io.WriteInt(nullptr, 0);
}

void TLabelFile::WriteLists(TIO& io, int32_t version)
{
    // The version limits and the order mirror ReadLists. In version 3 a 0 takes the place of the
    // functions.
    if (version >= 3)
        label_.SaveVariables(label_.GetVariables(), io, false);
    if (version >= 4)
        label_.SaveOperators(label_.GetOperators(), io, false);
    else if (version == 3)
        io.WriteInt(nullptr, 0);
    label_.SaveObjects(label_.GetObjects(), io, false);
}

void TLabelFile::WriteLabelRecords(TIO& io, TProfileIO* profile)
{
    if (!label_.IsStock()) {
        // The RFID settings follow when a tag type is selected.
        const bool hasRfid = label_.GetRFIDTag() && label_.GetRFIDTag()->GetTagId() != -1;
        // The flag is written even when false, so the reader knows whether the tag's settings
        // follow.
        WriteInStream(io, 10, [&] { io.WriteBool(nullptr, hasRfid); });
        if (hasRfid)
            label_.GetRFIDTag()->WriteProfile(io);
    } else if (profile)
        profile->GetNextTopic();
    WriteBackground(label_, io, profile);
    InLabelStream(label_, io, 17, [&] { io.WriteShort(nullptr, int16_t(label_.Orientation)); });
    InLabelStream(label_, io, 19, [&] { io.WriteBool(nullptr, label_.BackgroundClip); });
    // The RFID text is stored twice, narrow and cut to 255 characters, then whole.
    // ReadLabelRecords takes both and keeps the second.
    InLabelStream(label_, io, 20, [&] {
        io.WriteBool(nullptr, label_.RfidObjectsPresent);
        io.WriteBool(nullptr, label_.RfTagInLabel);
        WriteCut(io, label_.RfidText.narrow(), 255);
        io.WriteContents(nullptr, label_.RfidText);
        io.WriteBool(nullptr, label_.RfidSpare);
    });
    WriteInStream(io, 29, [&] {
        io.WriteString(nullptr, label_.PassThrough1);
        io.WriteString(nullptr, label_.PassThrough2);
    });
    // The five items must keep this order. The reader takes the name with a size of 260, one more
    // than the cut here.
    WriteInStream(io, 41, [&] {
        io.WriteColor(nullptr, label_.LabelColor);
        io.WriteInt(nullptr, label_.GetStoreRecallMode());
        WriteCut(io, label_.GetStoreLocationName(), 259);
        io.WriteInt(nullptr, label_.GetStoreLocation());
        io.WriteBool(nullptr, label_.RecallStoreOption);
    });
    // The printer's custom layout: this machine has none, a zeroed record.
    WriteInStream(io, 52, [&] {
        // The count must equal that in ReadLabelRecords, which steps over the same twelve numbers.
        for (int i = 0; i < 10; ++i)
            io.WriteShort(nullptr, 0);
        io.WriteUShort(nullptr, 0);
        io.WriteUShort(nullptr, 0);
    });
    // A stock's whole title, comments and author, then the records' whole
    // texts come last, where readers that know no more have stopped reading
    // (and readers that know the stock's texts read them).
    if (label_.IsStock() && !profile)
        WriteStockTexts(io, label_.Settings);
    // The lookup finds nothing when Write made no such object, as in the text form and in files
    // with separate streams, where no texts go to the end.
    if (TRecordTexts* recordTexts = TRecordTexts::Of(io))
        recordTexts->Write();
}

// ---------------------------------------------------------------- the label's file and background picture

void TLabel::TFileDeleter::operator()(TLabelFile* file) const
{
    // The deletion stands here, where TLabelFile is a complete type and its destructor can run.
    delete file;
}

TLabelFile& TLabel::File()
{
    // Created on first use and kept with the label. Later calls return the same object, so streams
    // a caller attached are still there when it calls Read or Write.
    if (!file_)
        file_.reset(new TLabelFile(*this));
    return *file_;
}

void TLabel::SetBackgroundPicture(std::unique_ptr<TGraphics> picture)
{
    // The assignment deletes the previous picture, so pointers taken from the label earlier no
    // longer hold. Background is a plain pointer to the owned picture and must be set again with
    // it, null included.
    backgroundPicture_ = std::move(picture);
    Background = backgroundPicture_.get();
}
