// The picture record: the base record, then the file name, kind, natural
// size, mirror flags, size mode, the stored-picture entry, and in
// sub-streams the embedded flag, the found path and the embedded picture.
// docs/file-encoding.md lists it.
#include "designer/model/objects/TGraphics.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TIO.h"
#include "designer/model/services/DocumentFolders.h"
#include "designer/model/variables/TVar.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/win/gdi/Dib.h"
#include "designer/model/services/LanguageModule.h"

#include <cstring>
#include <vector>

namespace {

// Sub-stream numbers shared by Save and Load. Changing one makes records already written
// unreadable in that part, and Load then falls back to its default, for example no embedded
// picture.
constexpr int StreamFileName = 19;
constexpr int StreamFoundPath = 29;
constexpr int StreamPng = 37;
constexpr int StreamEmbedded = 39;

// Copies the block's contents and leaves the block with the caller, who still has to free it. The
// length comes from GlobalSize, which may exceed what was requested; a null block gives an empty
// vector.
std::vector<uint8_t> BlockBytes(HGLOBAL block)
{
    std::vector<uint8_t> bytes(block ? GlobalSize(block) : 0);
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
        GlobalUnlock(block);
    }
    return bytes;
}

// Answers a movable block the caller must free or hand on, or null when the allocation fails. A
// zero-byte movable request has no memory to lock, hence the emptiness test before the copy.
HGLOBAL NewBlock(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (block && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// The size word and the bytes of an embedded picture; the size must be
// the number of bytes the stream holds for it.
std::vector<uint8_t> ReadSizedBytes(TIO& io, const char* what)
{
    const uint32_t size = io.ReadULong();
    std::vector<uint8_t> bytes = io.ReadBlockBytes();
    if (bytes.size() != size)
        throw TXIO(std::string("the ") + what + " claims " + std::to_string(size) + " bytes and holds " +
                   std::to_string(bytes.size()));
    return bytes;
}

// The stored-picture entry of a picture kept in the printer; the entry is
// read only into its own 264 bytes.
void ReadStoredEntry(TIO& io, TGraphics& g)
{
    const int16_t size = io.ReadShort();
    const std::vector<uint8_t> bytes = io.ReadBlockBytes();
    // The lower bound is tested first, so a negative size never reaches the cast to size_t, where
    // it would turn into a huge number.
    if (size < 4 || size_t(size) > sizeof g.StoredEntry || bytes.size() != size_t(size))
        throw TXIO("stored-picture entry of " + std::to_string(size) + " bytes does not fit the " +
                   std::to_string(sizeof g.StoredEntry) + "-byte entry");
    // The block may be shorter than the entry, so the entry is cleared first; otherwise the tail
    // would keep values from an earlier picture.
    g.StoredEntry = TStoredPictureEntry{};
    std::memcpy(&g.StoredEntry, bytes.data(), bytes.size());
    // The name comes from the file and need not end in a zero, so the last character is forced to
    // one.
    g.StoredEntry.Name[sizeof g.StoredEntry.Name - 1] = '\0';
    g.PrinterMirror1 = io.ReadBool() ? 1 : 0;
    g.PrinterMirror2 = io.ReadBool() ? 1 : 0;
    g.RotationMode = RotationQuarterTurns;
}

// The picture embedded in the record: a bitmap (packed or PNG) or a
// metafile. A metafile whose bits do not load is the record's error.
void ReadEmbeddedPicture(TIO& io, TGraphics& g)
{
    // Relies on Kind already being read and limited by Load. PictureNone matches neither branch,
    // so nothing is taken from the stream and the object has no picture.
    if (g.Kind == PictureDib || g.Kind == PictureDib3) {
        bool png = false;
        // The flag precedes the size and the bytes, as Save writes it. When the sub-stream cannot
        // be read, the bytes are taken as a packed bitmap.
        if (!ReadInStream(io, StreamPng, [&] { png = io.ReadBool(); }))
            png = false;
        const std::vector<uint8_t> bytes = ReadSizedBytes(io, "embedded bitmap");
        if (png) {
            HGLOBAL block = NewBlock(bytes);
            HGLOBAL dib = nullptr;
            // The conversion makes a new block that goes to the TDib; the block with the PNG bytes
            // is still ours and is freed below whatever the result.
            if (block && ldibl4PNG2Dib(block, &dib) == LDIBL_OK && dib)
                g.Dib = std::make_unique<TDib>(dib, true);
            if (block)
                GlobalFree(block);
        } else if (ValidatePackedDib(bytes.data(), bytes.size(), nullptr)) {
            // Bits that do not form a bitmap leave the object without one.
            g.Dib = std::make_unique<TDib>(NewBlock(bytes), true);
        }
        // A TDib without a handle is dropped, so a test of Dib alone tells whether there is a
        // bitmap.
        if (g.Dib && !g.Dib->GetHandle())
            g.Dib.reset();
        if (g.Dib)
            g.Palette.reset(TPalette::FromDib(*g.Dib));
    } else if (g.Kind == PictureMetafile || g.Kind == PictureEnhMetafile) {
        const std::vector<uint8_t> bytes = ReadSizedBytes(io, "embedded metafile");
        std::string text;
        if (g.Kind == PictureMetafile) {
            HMETAFILE handle = bytes.empty() ? nullptr : SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
            if (!handle) {
                LoadStringById(nullptr, 7501, text);
                throw TXGraphLoad(GraphLoadEmbedded, text);
            }
            // The record holds only the metafile's bits, not its mapping mode or extent, so a
            // fixed mode and a zero extent are given here; the natural size was read separately by
            // Load.
            g.MetaFile = std::make_unique<TMetaFilePict>(handle, MM_ANISOTROPIC, 0, 0);
        } else {
            HENHMETAFILE handle = bytes.empty() ? nullptr : SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
            if (!handle) {
                LoadStringById(nullptr, 7501, text);
                throw TXGraphLoad(GraphLoadEmbedded, text);
            }
            g.EnhMetaFile = std::make_unique<TEnhMetaFilePict>(handle);
        }
    }
    g.NeedsRecalc = 1;
}

// The picture from its file; where that fails, from the path it was last
// found at, or (a picture kept in the printer) by that path alone. Else a
// command-file run discards the object, and the user is asked whether to
// ignore, discard or browse for the picture.
void LoadPictureFile(TGraphics& g)
{
    try {
        g.LoadPicture(true);
    } catch (const TXBase&) {
        // This second attempt runs inside the handler, so a failure of its own is not caught here
        // and goes up to the caller of Load.
        if (!g.FoundPath.empty() && PathExists(g.FoundPath.utf8())) {
            g.FileName = g.FoundPath;
            g.LoadPicture(true);
        } else if (g.StoredInPrinter) {
            // Only the name changes: no picture is loaded and no error raised, since the printer
            // prints this one from its own memory.
            g.FileName = g.FoundPath;
        } else if (AutomationMode) {
            throw TXGraphLoad(GraphLoadDiscard, "DISCARD");
        } else {
            ExtLumoError().AddMessage(g.FoundPath, TLumoContents());
            int32_t answer = 0;
            try {
                ShowMessageById(nullptr, MissingPictureMessage, &answer, g.FileName);
            } catch (const std::exception&) {
                // No message server: nobody answered, the object stays
                // without a picture.
                answer = 0;
            }
            // Each answer leaves as an exception whose number equals the answer. Any other answer,
            // such as 0, returns normally and Load carries on with an object that has no picture.
            if (answer == int32_t(GraphLoadIgnore))
                throw TXGraphLoad(GraphLoadIgnore, "IGNORE");
            if (answer == int32_t(GraphLoadDiscard))
                throw TXGraphLoad(GraphLoadDiscard, "DISCARD");
            if (answer == int32_t(GraphLoadBrowse))
                throw TXGraphLoad(GraphLoadBrowse, "BROWSE");
        }
    }
}

} // namespace

// The order and the version limits of these writes must match Load exactly, because the plain
// fields carry no tags. A new field needs a new version limit in both methods.
void TGraphics::Save(TIO& io, bool defaults)
{
    TObject::Save(io, defaults);
    const int version = RecordVersion();
    // An empty name is what makes the picture itself get written further down. A bound picture
    // gets a non-empty name instead, so its record ends before the picture data.
    if (DeskTop.EmbedGraphics)
        FileName = Var ? TLumoContents("??????") : TLumoContents();
    if (!defaults) {
        char buffer[512] = {};
        const std::string name = FileName.narrow();
        // At most 511 bytes are copied, so the zeroed buffer keeps its terminator: a 600-byte name
        // is cut to 511 here, while the sub-stream after it carries the name whole.
        std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), 511));
        io.WriteCString(nullptr, buffer);
        WriteInStream(io, StreamFileName, [&] { io.WriteContents(nullptr, FileName); });
        io.WriteInt(nullptr, Kind);
        io.WriteInt(nullptr, NaturalWidth);
        io.WriteInt(nullptr, NaturalHeight);
    }
    if (version > 8) {
        io.WriteBool(nullptr, Mirror2 != 0);
        io.WriteBool(nullptr, Mirror1 != 0);
    }
    if (version > 12)
        io.WriteInt(nullptr, int32_t(SizeMode));
    if (version > 24) {
        io.WriteBool(nullptr, StoredInPrinter != 0);
        if (StoredInPrinter) {
            // Limited to the entry's own size, so a wrong Size field cannot make the write run
            // past the structure; the result also fits the 16-bit size word.
            const size_t size = std::min<size_t>(StoredEntry.Size, sizeof StoredEntry);
            io.WriteShort(nullptr, int16_t(size));
            io.WriteBlock(nullptr, &StoredEntry, size);
            io.WriteBool(nullptr, PrinterMirror1 != 0);
            io.WriteBool(nullptr, PrinterMirror2 != 0);
        }
    }
    // A defaults record ends here; it has no name, kind, paths or picture, and Load skips the same
    // parts.
    if (defaults)
        return;
    WriteInStream(io, StreamEmbedded, [&] { io.WriteBool(nullptr, Var ? false : DeskTop.EmbedGraphics); });
    WriteInStream(io, StreamFoundPath, [&] { io.WriteContents(nullptr, FoundPath); });
    if (!FileName.empty())
        return;
    if (Kind == PictureDib || Kind == PictureDib3) {
        bool written = false;
        if (DeskTop.CompressGraphics && Dib) {
            HGLOBAL bmp = DibToGlobalBmp(Dib.get());
            HGLOBAL png = nullptr;
            const int result = bmp ? ldibl4Dib2PNG(bmp, &png) : LDIBL_ERR_ARGUMENT;
            if (bmp)
                GlobalFree(bmp);
            if (result == LDIBL_OK && png) {
                const std::vector<uint8_t> bytes = BlockBytes(png);
                GlobalFree(png);
                WriteInStream(io, StreamPng, [&] { io.WriteBool(nullptr, true); });
                io.WriteULong(nullptr, uint32_t(bytes.size()));
                io.WriteBlock(nullptr, bytes.data(), bytes.size());
                written = true;
            } else if (png) {
                GlobalFree(png);
            }
        }
        // Reached with compression off, without a bitmap, or when the PNG conversion failed.
        // Without a bitmap a size of 0 and an empty block are still written, because the reader
        // expects both.
        if (!written) {
            const std::vector<uint8_t> bytes = Dib ? Dib->Bytes() : std::vector<uint8_t>();
            WriteInStream(io, StreamPng, [&] { io.WriteBool(nullptr, false); });
            io.WriteULong(nullptr, uint32_t(bytes.size()));
            io.WriteBlock(nullptr, bytes.data(), bytes.size());
        }
    } else if (Kind == PictureMetafile) {
        // The first call, with a null buffer, only asks for the size; the second copies the bits.
        const UINT size = MetaFile ? GetMetaFileBitsEx(MetaFile->GetHandle(), 0, nullptr) : 0;
        std::vector<uint8_t> bits(size);
        // A short copy is dropped entirely. The record then holds 0 bytes, which
        // ReadEmbeddedPicture reports as GraphLoadEmbedded instead of loading half a metafile.
        if (size > 0 && GetMetaFileBitsEx(MetaFile->GetHandle(), size, bits.data()) != size)
            bits.clear();
        io.WriteULong(nullptr, uint32_t(bits.size()));
        io.WriteBlock(nullptr, bits.data(), bits.size());
    } else if (Kind == PictureEnhMetafile) {
        const UINT size = EnhMetaFile ? GetEnhMetaBits(EnhMetaFile->GetHandle(), 0, nullptr) : 0;
        std::vector<uint8_t> bits(size);
        if (size > 0 && GetEnhMetaBits(EnhMetaFile->GetHandle(), size, bits.data()) != size)
            bits.clear();
        io.WriteULong(nullptr, uint32_t(bits.size()));
        io.WriteBlock(nullptr, bits.data(), bits.size());
    }
}

void TGraphics::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TObject::Load(io, defaults, fromClipboard);
    const int version = RecordVersion();
    if (!defaults) {
        char buffer[512] = {};
        io.ReadCString(buffer, sizeof buffer);
        TLumoContents name(buffer);
        // The sub-stream's name, when present, replaces the one from the fixed buffer, which may
        // have been cut.
        ReadInStream(io, StreamFileName, [&] { name = io.ReadContents(); });
        FileName = name;
        Kind = io.ReadInt();
        NaturalWidth = io.ReadInt();
        NaturalHeight = io.ReadInt();
        if (Kind < PictureNone || Kind > PictureEnhMetafile)
            Kind = PictureNone;
    }
    // A bound picture shows the placeholder in the design view.
    if (Var) {
        if (FileName.empty())
            FileName = "?????";
        else if (FileName.narrow().find('?') == std::string::npos)
            FileName = FileName.narrow() + "?";
    }
    if (version > 8) {
        Mirror2 = io.ReadBool() ? 1 : 0;
        Mirror1 = io.ReadBool() ? 1 : 0;
    }
    if (version > 12)
        SizeMode = std::min<uint32_t>(uint32_t(io.ReadInt()), SizeModeStretched);
    if (version < 25) {
        StoredInPrinter = 0;
    } else {
        StoredInPrinter = io.ReadBool() ? 1 : 0;
        if (StoredInPrinter)
            ReadStoredEntry(io, *this);
    }
    // Metafiles turn by quarter turns.
    if ((Kind == PictureMetafile || Kind == PictureEnhMetafile) && Rotation > 3) {
        Rotation = GetQuarterTurns();
        RotationMode = RotationQuarterTurns;
    }

    bool comeBack = false;
    if (!defaults) {
        bool embedded = false;
        if (!ReadInStream(io, StreamEmbedded, [&] { embedded = io.ReadBool(); }) || Var)
            embedded = false;
        TLumoContents found;
        if (!ReadInStream(io, StreamFoundPath, [&] { found = io.ReadContents(); }))
            found = TLumoContents();
        FoundPath = found;
        const bool accessible = !FileName.empty() && PathExists(FileName.utf8());
        if (!accessible && embedded && !FoundPath.empty() && PathExists(FoundPath.utf8()))
            comeBack = true;

        // Pictures of the object's earlier state must go first: reading a bitmap sets only Dib and
        // Palette, so an old metafile would otherwise remain beside it.
        ClearPictures();
        if (FileName.empty() || (!accessible && embedded))
            ReadEmbeddedPicture(io, *this);
        else
            LoadPictureFile(*this);
    }
    // The embedded picture has already been read by now, so the stream is in the right place and
    // there is something to fall back on. With an empty name and a found path that still exists,
    // the file is loaded in place of the embedded copy. If that raises a TXBase, the object still
    // keeps the found path as its name.
    if (comeBack || (!FoundPath.empty() && FoundPath.utf8() != FileName.utf8() && PathExists(FoundPath.utf8()))) {
        FileName = FoundPath;
        try {
            LoadPicture(true);
        } catch (const TXBase&) {
            // The embedded picture stays.
        }
    } else if (StoredInPrinter && !FoundPath.empty()) {
        FileName = FoundPath;
    }
    // Comes last because it depends on the file name, which the steps above may have replaced.
    ApplyCutPrefix(false);
}
