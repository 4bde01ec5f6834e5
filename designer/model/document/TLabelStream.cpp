// The main label stream: TLabel::Load and TLabel::Save. One pair serves the
// compound label file (slot 0 the main stream, slot n its named stream n),
// the stock file (one plain stream for every slot) and the text form (the
// same items through a TProfileIO over the label's text file).
//
// The printer items bind the label's printer to a printer of this machine
// as they are read (TLabelPrinterLoad.cpp): the names, resolutions and the
// stored DEVMODE fitted to the printer found.
#include "components/barkern/TLabelBarServer.h"
#include "components/ldibl/LDibl.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/LabelStream.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/document/TLabelStreamState.h"
#include "designer/model/objects/ReadPictureFile.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/printing/TRFIDTag.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/types/GlobalMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>

namespace {

constexpr const char* StreamHeader = "LumoPower";
constexpr const char* TextMagic = "LumoLabel";
// A DEVMODE or picture larger than this is damaged.
constexpr int32_t MaxDevModeSize = 64 * 1024;
constexpr int BackgroundPictureId = 9876;
constexpr int StockPictureId = 8990;
constexpr int StockPathPictureId = 9877;

struct TStockKeys {
    bool named = false;     // a definition was fetched: its keys apply
    bool usesStock = false; // and the label applies its geometry keys
    long flags = -1;
    std::optional<TStockDefinitionText> definition;

    bool Bit(int bit) const { return usesStock && (flags & (1L << bit)) != 0; }
    int Int(const char* key, int def) const { return definition ? definition->Int(key, def) : def; }
    std::string Text(const char* key, const std::string& def) const
    {
        return definition ? definition->Text(key, def) : def;
    }
    double Decimal(const char* key) const { return definition ? definition->Decimal(key, 0.0) : 0.0; }
};

// The device mode file a stock names (read whole; nothing when it is
// missing, empty or larger than any device mode).
std::vector<uint8_t> ReadStockDevMode(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (path.empty())
        return bytes;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > uintmax_t(MaxDevModeSize))
        return bytes;
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size_t(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        bytes.clear();
    return bytes;
}

void Show(TLabel& label, int number, const std::string& detail = std::string())
{
    label.LastStreamMessage = number;
    try {
        ShowMessageById(nullptr, number, nullptr, detail.empty() ? nullptr : detail.c_str());
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
}

std::string ReadText(TIO& io, int size)
{
    std::vector<char> buffer(size_t(size), '\0');
    io.ReadCString(buffer.data(), size);
    return buffer.data();
}

void WriteCut(TIO& io, const std::string& text, size_t limit)
{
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
    for (int i = 0; profile && i < count; ++i)
        profile->GetNextTopic();
}

} // namespace

// ---------------------------------------------------------------- state and slots

void TLabel::TStreamStateDeleter::operator()(TStreamState* state) const
{
    delete state;
}

TLabel::TStreamState& TLabel::StreamState()
{
    if (!stream_)
        stream_.reset(new TStreamState);
    return *stream_;
}

TIO& TLabel::GetIO()
{
    return StreamState().io;
}

void TLabel::AttachInStream(std::istream* stream, int slot)
{
    GetIO().AttachInStream(slot, stream);
}

void TLabel::AttachOutStream(std::ostream* stream, int slot)
{
    GetIO().AttachOutStream(slot, stream);
}

void TLabel::AttachSingleInStream(std::istream* stream)
{
    GetIO().AttachSingleInStream(stream);
}

void TLabel::AttachSingleOutStream(std::ostream* stream)
{
    GetIO().AttachSingleOutStream(stream);
}

void TLabel::SetProfilePath(const std::string& path)
{
    StreamState().profilePath = path;
}

TGraphics* TLabel::GetBackgroundPicture() const
{
    return stream_ ? stream_->background.get() : nullptr;
}

void TLabel::SetBackgroundPicture(std::unique_ptr<TGraphics> picture)
{
    TStreamState& state = StreamState();
    state.background = std::move(picture);
    Background = state.background.get();
}

// ---------------------------------------------------------------- reading

namespace {

// The background picture block; a failure anywhere in it leaves the label
// without a background picture.
void ReadBackground(TLabel& label, TIO& io, TProfileIO* profile)
{
    bool has = false, embedded = false, print = false;
    int32_t mode = 0;
    std::string path;
    std::unique_ptr<TGraphics> picture;
    // The flag of sub-stream 37, then the sized picture data back in the
    // picture's stream.
    const auto readData = [&](bool& compressed) {
        ReadInStream(io, 37, [&] { compressed = io.ReadBool(); });
        if (!label.IsStock())
            io.SetCurrentStream(15);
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
        path = ReadText(io, 255);
        if (embedded) {
            picture = std::make_unique<TGraphics>(&label, BackgroundPictureId);
            const int32_t kind = io.ReadInt();
            picture->Kind = kind;
            picture->NaturalWidth = io.ReadLong();
            picture->NaturalHeight = io.ReadLong();
            if (profile) {
                // The text form keeps no picture data.
                SkipTopics(profile, 3);
                picture.reset();
            } else if (kind == 1 || kind == 3) {
                bool compressed = false;
                const std::vector<uint8_t> bytes = readData(compressed);
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
                if (block && !bytes.empty()) {
                    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                    GlobalUnlock(block);
                }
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
                picture->MetaFile = std::make_unique<TMetaFilePict>(metafile, MM_ANISOTROPIC, 0, 0);
            }
        } else {
            SkipTopics(profile, 6);
            if (has) {
                picture.reset(TGraphics::TGraphicsFromFile(&label, BackgroundPictureId, 0, 0, path.c_str()));
                if (!picture || (!picture->Dib && !picture->MetaFile && !picture->EnhMetaFile)) {
                    picture.reset();
                    ExtLumoError().AddCode(LabelDetailPictureFile, TLumoContents("FileName=" + path));
                    Show(label, LabelMessagePictureFailed);
                }
            }
        }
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
    label.SetBackgroundPicture(std::move(picture));
}

// The background keys of a stock definition.
void ApplyStockBackground(TLabel& label, const TStockKeys& stock)
{
    label.BackgroundPresent = stock.Int("HasBgPic", label.BackgroundPresent) != 0;
    label.BackgroundEmbedded = stock.Int("ShouldEmbedd", label.BackgroundEmbedded) != 0;
    if (label.BackgroundEmbedded) {
        const std::string file = stock.Text("BgPic", "");
        if (!file.empty()) {
            std::unique_ptr<TDib> dib(ReadPictureFile(file));
            if (dib) {
                auto picture = std::make_unique<TGraphics>(&label, StockPictureId);
                picture->Kind = 1;
                const std::vector<uint8_t> bytes = dib->Bytes();
                if (bytes.size() >= 12) {
                    picture->NaturalWidth = int32_t(ReadLE32(bytes.data() + 4));
                    picture->NaturalHeight = std::abs(int32_t(ReadLE32(bytes.data() + 8)));
                }
                picture->Dib = std::move(dib);
                label.SetBackgroundPicture(std::move(picture));
            }
        }
    } else {
        label.BackgroundPath = stock.Text("BgPicPath", label.BackgroundPath);
        label.SetBackgroundPicture(nullptr);
        std::unique_ptr<TGraphics> picture(
            TGraphics::TGraphicsFromFile(&label, StockPathPictureId, 0, 0, label.BackgroundPath.c_str()));
        if (!picture || (!picture->Dib && !picture->MetaFile && !picture->EnhMetaFile)) {
            picture.reset();
            // Only a stock that has a background picture is refused for it.
            if (label.BackgroundPresent) {
                ExtLumoError().AddCode(LabelDetailPictureFile, TLumoContents("FileName=" + label.BackgroundPath));
                Show(label, LabelMessagePictureFailed);
                label.DeleteTempFiles();
                throw TXOwl(LabelMessageCannotOpen);
            }
        }
        label.SetBackgroundPicture(std::move(picture));
    }
    label.PrintBackground = stock.Int("ShouldPrintBgPic", label.PrintBackground) != 0;
    label.BackgroundMode = stock.Int("BgPicMode", label.BackgroundMode);
    if (TGraphics* picture = label.GetBackgroundPicture()) {
        const int rotation = stock.Int("BgPicRotation", -1);
        if (rotation != -1)
            picture->Rotation = rotation == 1 ? 90 : rotation == 2 ? 180 : rotation == 3 ? 270 : 0;
    }
}

// Variables of the rich-text kind that nothing uses go, and a function
// whose outputs are all unused goes with them (once).
void DropUnusedRichTextVariables(TLabel& label)
{
    label.GetSVisor().CheckPrinterElements(1, 0);
    std::vector<TVar*> unused;
    for (TVar* var : label.GetVariables())
        if (var->InputType == VarRichText && var->UseCount == 0)
            unused.push_back(var);
    if (unused.empty())
        return;
    std::vector<TOperator*> dropped;
    for (TVar* var : unused) {
        TOperator* source = var->GetSourceOperator();
        if (!source || std::find(dropped.begin(), dropped.end(), source) != dropped.end())
            continue;
        bool anyUsed = false;
        for (TVar* out : source->OutVars)
            anyUsed = anyUsed || (out && out->UseCount > 0);
        if (anyUsed)
            continue;
        for (TVar* in : source->InVars)
            if (in)
                in->GetConsumers().Detach(source);
        label.GetOperators().Detach(source);
        dropped.push_back(source);
    }
    for (TVar* var : unused) {
        for (TOperator* op : label.GetOperators()) {
            op->InVars.Detach(var);
            op->OutVars.Detach(var);
        }
        label.GetVariables().Detach(var);
    }
    for (TOperator* op : dropped)
        delete op;
    for (TVar* var : unused)
        delete var;
}

} // namespace

bool TLabel::Load()
{
    TStreamState& state = StreamState();
    LastStreamError.clear();
    LastStreamMessage = 0;
    NewLabel = 0;
    const bool textForm = UsesProfileForm();
    std::unique_ptr<TProfileIO> profile;
    struct FileScope {
        bool& flag;
        ~FileScope() { flag = false; }
    } scope{state.labelFile};
    state.labelFile = true;
    try {
        TIO* in = &state.io;
        if (textForm) {
            const std::string path = state.profilePath.empty() ? GetFilePath() : state.profilePath;
            if (path.empty()) {
                DeleteTempFiles();
                throw TXOwl("Error creating profile IO. Please report error to Ostrel");
            }
            profile = std::make_unique<TProfileIO>(path);
            profile->SetSection("GENERAL", "label");
            profile->Open();
            ReadText(*profile, 20);
            int32_t version = profile->ReadInt();
            if (version == 0)
                version = 24;
            if (version < 0) {
                LastStreamError = "The label holds an unknown version.";
                Show(*this, LabelMessageNewerVersion);
                return false;
            }
            profile->SetVersion(version);
            SetFileVersion(version);
            in = profile.get();
        } else {
            state.io.Open();
            state.io.Rewind();
            int32_t version = 0;
            bool headed = false;
            try {
                headed = ReadText(state.io, 10) == StreamHeader;
            } catch (const TXIO&) {
                headed = false;
            }
            if (headed) {
                version = state.io.ReadInt();
            } else {
                state.io.Rewind();
            }
            if (version < 0 || version > StreamVersion) {
                LastStreamError = "The label was written by a newer program.";
                Show(*this, LabelMessageNewerVersion);
                return false;
            }
            SetFileVersion(version);
            if (IsStock() && version > 20) {
                // The stock's preview picture is read and dropped.
                SkipStockPreview(state.io);
            }
            if (!IsStock()) {
                int32_t level = 0;
                ReadInStream(state.io, 5, [&] { level = state.io.ReadInt(); });
                if (level > LabelFormatLevel)
                    Show(*this, LabelMessageNewerFormat);
                Settings.FormatLevel = std::to_string(level);
            }
        }
        TIO& io = *in;
        const int32_t version = GetFileVersion();

        Settings.Read(io, *this);

        // The stock's definition overrides what the file holds; a stock
        // whose definition cannot be fetched applies none of its keys.
        TStockKeys stock;
        if (!Settings.StockName.empty()) {
            std::string text;
            if (GetStockDefinition(text)) {
                stock.named = true;
                stock.definition.emplace(text);
                stock.flags = stock.definition->Flags(-1);
            }
        }
        if (stock.named) {
            Settings.StockFlag10 = (stock.flags & 0x10) ? 1 : 0;
            stock.usesStock = Settings.UsesStock != 0;
            if (stock.usesStock) {
                SetUnitType(stock.Int("UnitType", GetUnitType()));
                Settings.Sheets = stock.Int("Sheets", Settings.Sheets) != 0 ? 1 : 0;
                const int unit = GetUnitType();
                // Lengths beyond any paper are kept within a stock's bounds.
                const auto size = [&](const char* key, TUnit& target) {
                    target.UnitType = unit;
                    target.Value = stock.Decimal(key);
                    BoundStockLength(target);
                };
                size("UPaperSizeX", Settings.PaperSizeUnits.X);
                size("UPaperSizeY", Settings.PaperSizeUnits.Y);
                // Labels across and down as the setup takes them from a stock.
                Settings.LabelCount.X = std::clamp(stock.Int("WEBX", 1), 1, 1000);
                Settings.LabelCount.Y = std::clamp(stock.Int("WEBY", 1), 1, 1000);
                size("ULabelSizeX", Settings.LabelSizeUnits.X);
                size("ULabelSizeY", Settings.LabelSizeUnits.Y);
                size("ULabelOffsetX", Settings.LabelOffsetUnits.X);
                size("ULabelOffsetY", Settings.LabelOffsetUnits.Y);
                size("ULabelOffsetB", Settings.ULabelOffsetB);
                size("ULabelOffsetR", Settings.ULabelOffsetR);
                size("UGapX", Settings.GapUnits.X);
                size("UGapY", Settings.GapUnits.Y);
                size("URadiusX", Settings.RadiusUnits.X);
                size("URadiusY", Settings.RadiusUnits.Y);
                Settings.ReadUnits();
                if (stock.Bit(2)) {
                    Settings.PrintPages = stock.Int("PrintPages", 0) != 0 ? 1 : 0;
                    Settings.DefaultQuantity = stock.Int("DefaultQuantity", 1);
                    Settings.LabelProcessingOrder = stock.Int("LabelProcessingOrder", 0);
                }
            }
        }

        // The printer items.
        NoPrinter = version >= 2 ? io.ReadBool() : false;
        if (version >= 8)
            DialogUnitType = io.ReadInt();
        std::string driver = ReadText(io, 9);
        std::string device = ReadText(io, 255);
        std::string port = ReadText(io, 64);
        StoredModelName.clear();
        if (!textForm)
            ReadInStream(io, 34, [&] { StoredModelName = ReadText(io, 255); });
        StoredPrinterName = device;
        if (stock.Bit(0)) {
            driver = stock.Text("PrnDriver", driver).substr(0, 8);
            device = stock.Text("PrnDevice", device).substr(0, 254);
            port = stock.Text("PrnOutput", port).substr(0, 63);
        }
        GetPrinter().DriverName = driver;
        GetPrinter().DeviceName = device;
        GetPrinter().PortName = port;
        Settings.ResolutionX = io.ReadInt();
        Settings.ResolutionY = io.ReadInt();
        const bool storedDevMode = !textForm && version >= 3;
        std::vector<uint8_t> devModeBytes;
        if (storedDevMode) {
            const int32_t size = io.ReadInt();
            if (size < 0 || size > MaxDevModeSize)
                throw TXIO("damaged printer settings");
            devModeBytes = io.ReadBlockBytes();
            if (devModeBytes.size() != size_t(size))
                throw TXIO("printer settings of another size");
        }
        // The stock's own printer settings, when the stock carries them.
        std::vector<uint8_t> stockDevMode;
        if (stock.named && stock.usesStock && stock.Int("HasPrnSettings", 0) != 0 && (stock.flags & 0x2) != 0)
            stockDevMode = ReadStockDevMode(stock.Text("DevMode", ""));
        if (!BindPrinterOnLoad(StoredModelName, storedDevMode, devModeBytes, stockDevMode))
            return false;
        RunLog("...labelbarserver set printer from Load\r\n");
        if (GetBarServer())
            GetBarServer()->SetPrinter(GetPrinter(), Settings.BarcodePrinting);
        if (version >= 6 && version <= 24 && io.ReadInt() > 0) {
            DeleteTempFiles();
            OpenErrorReported = true;
            throw TXOwl(LabelMessageUnreadableList);
        }

        // The lists, into an empty label.
        if (version >= 3) {
            GetVariables().Clear();
            if (!LoadVariables(GetVariables(), io, false)) {
                DeleteTempFiles();
                return false;
            }
        }
        for (TOperator* op : GetOperators())
            delete op;
        GetOperators().clear();
        if (version >= 4) {
            if (!LoadOperators(GetOperators(), io, false)) {
                DeleteTempFiles();
                return false;
            }
        } else if (version == 3) {
            io.ReadInt();
        }
        DeselectAll();
        // Objects read before (a label read again) go; no member keeps a
        // link to a group deleted before it.
        for (TObject* object : GetObjects())
            object->Group = nullptr;
        while (!GetObjects().empty())
            RemoveObject(GetObjects().back(), true);
        std::vector<TObject*> none;
        if (!LoadObjects(none, io, false)) {
            DeleteTempFiles();
            return false;
        }

        SetFileVersion(StreamVersion);
        DropUnusedRichTextVariables(*this);
        LabelSetupPending = 0;
        // The next binding mirrors the offsets read when the back side shows.
        OffsetsLoaded = 1;

        if (!IsStock()) {
            bool hasRfid = false;
            ReadInStream(io, 10, [&] { hasRfid = io.ReadBool(); });
            if (hasRfid && rfidTag_)
                rfidTag_->ReadProfile(io);
        } else if (profile)
            profile->GetNextTopic();

        ReadBackground(*this, io, profile.get());
        if (stock.Bit(3))
            ApplyStockBackground(*this, stock);

        const int printerOrientation = GetPrinter().GetDevMode().dmOrientation;
        if (!ReadLabelStream(*this, io, 17, [&] { Orientation = io.ReadShort(); }))
            Orientation = stock.usesStock ? stock.Int("Orientation", printerOrientation) : printerOrientation;
        else if (stock.usesStock)
            Orientation = stock.Int("Orientation", Orientation);
        if (!ReadLabelStream(*this, io, 19, [&] { BackgroundClip = io.ReadBool(); }))
            BackgroundClip = true;

        std::string rfidNarrow;
        if (!ReadLabelStream(*this, io, 20, [&] {
                RfidObjectsPresent = io.ReadBool();
                RfTagInLabel = io.ReadBool();
                rfidNarrow = ReadText(io, 256);
                RfidText = io.ReadContents();
                RfidSpare = io.ReadBool();
            })) {
            RfidObjectsPresent = false;
            RfTagInLabel = rfidTag_ && rfidTag_->GetTagId() != -1;
            RfidSpare = false;
        }
        if (!ReadInStream(io, 29, [&] {
                PassThrough1 = io.ReadString();
                PassThrough2 = io.ReadString();
            })) {
            PassThrough1.clear();
            PassThrough2.clear();
        }
        if (stock.Bit(3))
            BackgroundClip = stock.Int("BgPicClipping", BackgroundClip) != 0;
        DeleteTempFiles();

        int32_t recall = 0;
        if (!ReadInStream(io, 41, [&] {
                LabelColor = io.ReadColor();
                recall = io.ReadInt();
                SetStoreLocationName(ReadText(io, 260));
                SetStoreLocation(io.ReadInt());
                RecallStoreOption = io.ReadBool();
            })) {
            LabelColor = DeskTop.LabelColor;
            recall = 0;
            SetStoreLocation(-1);
            ClearSavedStoreLocationName();
            RecallStoreOption = false;
        }
        // The label's store-and-recall mode, and with it the run's.
        SetStoreRecallMode(unsigned(recall));
        // The printer's custom layout is read and dropped.
        ReadInStream(io, 52, [&] {
            for (int i = 0; i < 10; ++i)
                io.ReadShort();
            io.ReadUShort();
            io.ReadUShort();
        });
        if (textForm && LabelColor.GetValue() == 0)
            LabelColor = DeskTop.LabelColor;
        profile.reset();
    } catch (const TXOwl& e) {
        // Failures that carry a message are shown here; the callers only
        // learn that the label was not read.
        DeleteTempFiles();
        LastStreamError = e.what();
        if (e.GetErrorCode() != 0)
            Show(*this, int(e.GetErrorCode()));
        return false;
    } catch (const TXIO& e) {
        DeleteTempFiles();
        LastStreamError = std::string("The label file is damaged: ") + e.what();
        return false;
    }

    std::vector<std::string>& changed = GetAdjustedObjects();
    if (!changed.empty()) {
        std::string names;
        for (const std::string& name : changed)
            names += (names.empty() ? "" : ", ") + name;
        changed.clear();
        Show(*this, LabelMessageObjectsChanged, "Objects=" + names);
    }
    return true;
}

// ---------------------------------------------------------------- writing

namespace {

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
                WriteInStream(io, 37, [&] { io.WriteBool(nullptr, false); });
                if (!label.IsStock())
                    io.SetCurrentStream(15);
                const std::vector<uint8_t> bytes = picture && picture->Dib ? picture->Dib->Bytes() : std::vector<uint8_t>();
                io.WriteULong(nullptr, uint32_t(bytes.size()));
                io.WriteBlock(nullptr, bytes.data(), bytes.size());
            } else if (kind == 2) {
                WriteInStream(io, 37, [&] { io.WriteBool(nullptr, false); });
                if (!label.IsStock())
                    io.SetCurrentStream(15);
                std::vector<uint8_t> bits;
                if (picture && picture->MetaFile) {
                    const UINT size = GetMetaFileBitsEx(picture->MetaFile->GetHandle(), 0, nullptr);
                    bits.resize(size);
                    if (size)
                        GetMetaFileBitsEx(picture->MetaFile->GetHandle(), size, bits.data());
                }
                io.WriteULong(nullptr, uint32_t(bits.size()));
                io.WriteBlock(nullptr, bits.data(), bits.size());
            }
        } else {
            SkipTopics(profile, 6);
        }
        io.WriteInt(nullptr, picture ? picture->Rotation : 0);
    });
}

} // namespace

bool TLabel::Save()
{
    TStreamState& state = StreamState();
    LastStreamError.clear();
    const bool textForm = UsesProfileForm();
    struct FileScope {
        bool& flag;
        ~FileScope() { flag = false; }
    } scope{state.labelFile};
    state.labelFile = true;

    Settings.SavedVersion = LabelSavedVersion;
    Settings.FormatLevel = std::to_string(LabelFormatLevel);
    Settings.ChangeNotes.clear();

    std::unique_ptr<TProfileIO> profile;
    TIO* out = &state.io;
    const int32_t version = GetFileVersion();
    if (textForm) {
        const std::string path = state.profilePath.empty() ? GetFilePath() : state.profilePath;
        if (path.empty())
            throw TXOwl("Error creating profile IO. Please report error to Ostrel");
        profile = std::make_unique<TProfileIO>(path);
        profile->SetSection("GENERAL", "label");
        profile->SetVersion(version);
        profile->WriteCString(nullptr, TextMagic);
        profile->WriteInt(nullptr, version);
        out = profile.get();
    } else {
        state.io.Open();
        state.io.WriteCString(nullptr, StreamHeader);
        state.io.WriteInt(nullptr, version);
        if (IsStock() && version > 20) {
            // The stock's preview picture (size 0 with "Save preview" off).
            WriteStockPreview(state.io);
        }
        if (!IsStock())
            WriteInStream(state.io, 5, [&] { state.io.WriteInt(nullptr, LabelFormatLevel); });
    }
    TIO& io = *out;

    Settings.Write(io, *this);

    if (version >= 2)
        io.WriteBool(nullptr, NoPrinter);
    if (version >= 8)
        io.WriteInt(nullptr, DialogUnitType);
    WriteCut(io, GetPrinter().DriverName, 8);
    WriteCut(io, GetPrinter().DeviceName, 254);
    WriteCut(io, GetPrinter().PortName, 63);
    if (!textForm)
        WriteInStream(io, 34, [&] { WriteCut(io, StoredModelName, 254); });
    io.WriteInt(nullptr, Settings.ResolutionX);
    io.WriteInt(nullptr, Settings.ResolutionY);
    if (!textForm && version >= 3) {
        const TDevModeBuffer devMode = GetPrinter().CopyDevMode();
        const size_t size = std::min(devMode.Size(), DevModeTotalSize(devMode.Get()));
        io.WriteInt(nullptr, int32_t(size));
        io.WriteBlock(nullptr, devMode.Bytes(), size);
    }
    if (version >= 6 && version <= 24)
        io.WriteInt(nullptr, 0);

    if (version >= 3)
        SaveVariables(GetVariables(), io, false);
    if (version >= 4)
        SaveOperators(GetOperators(), io, false);
    else if (version == 3)
        io.WriteInt(nullptr, 0);
    SaveObjects(GetObjects(), io, false);

    if (!IsStock()) {
        // The RFID settings follow when a tag type is selected.
        const bool hasRfid = rfidTag_ && rfidTag_->GetTagId() != -1;
        WriteInStream(io, 10, [&] { io.WriteBool(nullptr, hasRfid); });
        if (hasRfid)
            rfidTag_->WriteProfile(io);
    } else if (profile)
        profile->GetNextTopic();
    WriteBackground(*this, io, profile.get());
    InLabelStream(*this, io, 17, [&] { io.WriteShort(nullptr, int16_t(Orientation)); });
    InLabelStream(*this, io, 19, [&] { io.WriteBool(nullptr, BackgroundClip); });
    InLabelStream(*this, io, 20, [&] {
        io.WriteBool(nullptr, RfidObjectsPresent);
        io.WriteBool(nullptr, RfTagInLabel);
        WriteCut(io, RfidText.narrow(), 255);
        io.WriteContents(nullptr, RfidText);
        io.WriteBool(nullptr, RfidSpare);
    });
    WriteInStream(io, 29, [&] {
        io.WriteString(nullptr, PassThrough1);
        io.WriteString(nullptr, PassThrough2);
    });
    WriteInStream(io, 41, [&] {
        io.WriteColor(nullptr, LabelColor);
        io.WriteInt(nullptr, GetStoreRecallMode());
        WriteCut(io, GetStoreLocationName(), 259);
        io.WriteInt(nullptr, GetStoreLocation());
        io.WriteBool(nullptr, RecallStoreOption);
    });
    // The printer's custom layout: this machine has none, a zeroed record.
    WriteInStream(io, 52, [&] {
        for (int i = 0; i < 10; ++i)
            io.WriteShort(nullptr, 0);
        io.WriteUShort(nullptr, 0);
        io.WriteUShort(nullptr, 0);
    });
    if (profile)
        profile->Close();
    else
        state.io.Close();
    return true;
}
