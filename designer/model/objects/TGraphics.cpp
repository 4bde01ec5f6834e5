// The picture object: construction and copies, the picture handles, drawing
// on screen and into bitmaps, the printer-ready picture, pictures kept in
// the printer's memory, colour passes, values of a bound variable and the
// clipboard.
#include "designer/model/objects/TGraphics.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/shell/Clipboard.h"
#include "platform/win/codepage/CodePage.h"
#include "designer/model/devices/TSVisor.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The driver command that prints a picture from the printer's memory.
constexpr int StoredPictureCommand = 6114;

// Copies the header out instead of casting the byte pointer, so alignment does not matter. Fewer
// bytes than a header give an all-zero header, which callers see as width 0, height 0 and 0 bits
// per pixel.
BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& bytes)
{
    BITMAPINFOHEADER header{};
    if (bytes.size() >= sizeof header)
        std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// Draws a packed DIB stretched into the destination; false when the DIB is
// damaged.
bool DrawDib(HDC dc, const TDib& dib, int x, int y, int w, int h, int sw, int sh, DWORD rop, int srcY = 0)
{
    // The bytes are checked before the header is used, because the offset of the pixels is
    // computed from header fields. The result of StretchDIBits is not passed on: true means that
    // the DIB was valid, not that pixels reached the context.
    const std::vector<uint8_t> bytes = dib.Bytes();
    if (!ValidatePackedDib(bytes.data(), bytes.size(), nullptr))
        return false;
    const BITMAPINFOHEADER header = HeaderOf(bytes);
    const size_t offset = DibHeaderSize(header);
    StretchDIBits(dc, x, y, w, h, 0, srcY, sw, sh, bytes.data() + offset,
                  reinterpret_cast<const BITMAPINFO*>(bytes.data()), DIB_RGB_COLORS, rop);
    return true;
}

// A world transform turning by code quarter turns about the centre of an
// extent of w x h; for an odd code the extent is exchanged.
XFORM TurnTransform(int code, SIZE& extent)
{
    // The angle runs against the code: code 1 gives turn 3, which is 3 * 180 * 3.14 / 360 = 4.71
    // radians, or three quarter turns. Code 0 is handled apart, since 4 - 0 would ask for a full
    // turn with the rounding of 3.14 in it.
    const int turn = code == 0 ? 0 : 4 - code;
    const double a = turn * 180 * 3.14 / 360;
    const int X = extent.cx / 2;
    const int Y = extent.cy / 2;
    XFORM x{};
    x.eM11 = float(std::cos(a));
    x.eM12 = float(std::sin(a));
    x.eM21 = float(-std::sin(a));
    x.eM22 = float(std::cos(a));
    // These offsets keep the centre (X, Y) in place while everything else turns about it.
    x.eDx = float(X - X * std::cos(a) + Y * std::sin(a));
    x.eDy = float(Y - Y * std::cos(a) - X * std::sin(a));
    // After an odd turn the centre has to move to the centre of the exchanged extent. For 200 x
    // 100 the centre is (100, 50) and shift is 50 - 100 = -50, so it lands on (50, 100), the
    // middle of 100 x 200. The caller gets the exchanged extent back through the reference.
    if (code % 2 != 0) {
        const float shift = float(extent.cy / 2 - extent.cx / 2);
        x.eDx += shift;
        x.eDy -= shift;
        extent = SIZE{extent.cy, extent.cx};
    }
    return x;
}

// The largest print picture made (a label of 50 x 50 cm at 300 dpi has
// about 35 million pixels).
constexpr int64_t MaxPrintPixels = int64_t(1) << 26;

} // namespace

// ---------------------------------------------------------------- handles

TMetaFilePict::TMetaFilePict(HMETAFILE handle, LONG mm, LONG xExt, LONG yExt)
    : MapMode(mm), Size{xExt, yExt}, Handle(handle)
{
}

// With no file name CopyMetaFileA makes a copy in memory. Each object thus owns a handle of its
// own, and both destructors can delete theirs.
TMetaFilePict::TMetaFilePict(const TMetaFilePict& other)
    : MapMode(other.MapMode), Size(other.Size), Handle(other.Handle ? CopyMetaFileA(other.Handle, nullptr) : nullptr)
{
}

TMetaFilePict::~TMetaFilePict()
{
    if (Handle)
        DeleteMetaFile(Handle);
}

// The first call, without a buffer, only asks for the size. The handle is made when the second
// call delivers exactly that many bytes, so a partly read picture is never turned into a metafile.
TEnhMetaFilePict::TEnhMetaFilePict(const TEnhMetaFilePict& other)
{
    // Enhanced metafiles are copied through their bits.
    const UINT size = GetEnhMetaBits(other.Handle, 0, nullptr);
    if (size > 0) {
        std::vector<BYTE> bits(size);
        if (GetEnhMetaBits(other.Handle, size, bits.data()) == size)
            Handle = SetEnhMetaFileBits(size, bits.data());
    }
}

TEnhMetaFilePict::~TEnhMetaFilePict()
{
    if (Handle)
        DeleteEnhMetaFile(Handle);
}

// Gives an empty rectangle when there is no handle or the header cannot be read in full, which
// GetFrameSize then turns into a size of 0 x 0.
RECT TEnhMetaFilePict::GetFrame() const
{
    ENHMETAHEADER header{};
    if (!Handle || GetEnhMetaHeader(Handle, 100, &header) < 100)
        return RECT{};
    return RECT{header.rclFrame.left, header.rclFrame.top, header.rclFrame.right, header.rclFrame.bottom};
}

SIZE TEnhMetaFilePict::GetFrameSize() const
{
    // The difference is taken in 64 bits, because two valid LONG edges can lie further apart than
    // a LONG can hold. From -2000000000 to 2000000000 is 4000000000, above 2147483647, so that
    // side becomes 0. Draw plays no metafile whose extent is 0. A reversed frame keeps its
    // negative length.
    const RECT frame = GetFrame();
    const auto side = [](LONG from, LONG to) {
        const int64_t length = int64_t(to) - int64_t(from);
        return length < INT32_MIN || length > INT32_MAX ? LONG(0) : LONG(length);
    };
    return SIZE{side(frame.left, frame.right), side(frame.top, frame.bottom)};
}

// Entries keeps the given colours even when no system palette is made, which is the case for an
// empty list or more than 256 colours. Users of the handle therefore have to test it for null, as
// Draw does.
TPalette::TPalette(const std::vector<PALETTEENTRY>& entries) : Entries(entries)
{
    if (entries.empty() || entries.size() > 256)
        return;
    // LOGPALETTE already contains one entry, so the block has room for one more than is needed.
    // palVersion must be 0x300 for CreatePalette.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(entries.size());
    std::memcpy(palette->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    Handle = CreatePalette(palette);
}

TPalette::~TPalette()
{
    if (Handle)
        DeleteObject(Handle);
}

// Builds a palette from the colour table of an 8-bit DIB and gives null for a damaged DIB, another
// bit depth or an empty table. The caller owns the object returned.
TPalette* TPalette::FromDib(const TDib& dib)
{
    const std::vector<uint8_t> bytes = dib.Bytes();
    if (!ValidatePackedDib(bytes.data(), bytes.size(), nullptr))
        return nullptr;
    const BITMAPINFOHEADER header = HeaderOf(bytes);
    if (header.biBitCount != 8)
        return nullptr;
    const size_t count = std::min<size_t>(DibColorCount(header), 256);
    std::vector<PALETTEENTRY> entries(count);
    for (size_t i = 0; i < count; ++i) {
        // The colour table follows the header, four bytes per colour, stored as blue, green, red
        // and a spare byte. A PALETTEENTRY begins with red, hence the reversed order of q[2],
        // q[1], q[0].
        const uint8_t* q = bytes.data() + header.biSize + 4 * i;
        entries[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
    }
    return entries.empty() ? nullptr : new TPalette(entries);
}

// ---------------------------------------------------------------- construction

TGraphics::TGraphics(TLabelContext* label, int32_t id) : TObject(label, id)
{
    InitPicture();
}

void TGraphics::InitPicture()
{
    Type = ObjectPicture;
    SetDefaultName(nullptr, true, nullptr);
    ApplyCutPrefix(false);
}

// Copies the plain values in the list and duplicates each loaded picture below, so that the two
// objects share no handle and either can be destroyed first.
TGraphics::TGraphics(const TGraphics& other)
    : TObject(other), FileName(other.FileName), FoundPath(other.FoundPath), UrlName(other.UrlName),
      Kind(other.Kind), NaturalWidth(other.NaturalWidth), NaturalHeight(other.NaturalHeight),
      TransformedWidth(other.TransformedWidth), TransformedHeight(other.TransformedHeight),
      DeviceWidth(other.DeviceWidth), DeviceHeight(other.DeviceHeight), Mirror1(other.Mirror1),
      Mirror2(other.Mirror2), SizeMode(other.SizeMode), StoredInPrinter(other.StoredInPrinter),
      StoredEntry(other.StoredEntry), StoredExtra(other.StoredExtra), PrinterMirror1(other.PrinterMirror1),
      PrinterMirror2(other.PrinterMirror2), UnknownPicture(other.UnknownPicture)
{
    if (other.Dib)
        Dib = std::make_unique<TDib>(*other.Dib);
    if (other.MetaFile)
        MetaFile = std::make_unique<TMetaFilePict>(*other.MetaFile);
    if (other.EnhMetaFile)
        EnhMetaFile = std::make_unique<TEnhMetaFilePict>(*other.EnhMetaFile);
    if (other.Palette)
        Palette = std::make_unique<TPalette>(*other.Palette);
    // The derived pictures are made again by the copy.
    if (other.TransformedDib || other.PrintDib)
        NeedsRecalc = 1;
}

TGraphics::~TGraphics() = default;

// Makes a picture object at x, y and loads the file into it. A failed load does not reach the
// caller: the object comes back with an empty name, no pictures and kind PictureNone. The caller
// owns it.
TGraphics* TGraphics::TGraphicsFromFile(TLabelContext* label, int32_t id, int32_t x, int32_t y, const char* fileName)
{
    auto* object = new TGraphics(label, id);
    object->Rect = RECT{x, y, x + object->GetWidth(), y + object->GetHeight()};
    object->FileName = TLumoContents::FromUtf8(fileName ? fileName : "");
    try {
        object->LoadPicture(false);
    } catch (const std::exception&) {
        object->FileName = TLumoContents();
        object->ClearPictures();
        object->Kind = PictureNone;
    }
    object->FoundPath = object->FileName;
    // The constructor made the same check before the file name was set, so it is repeated now that
    // there is a name to search.
    object->ApplyCutPrefix(false);
    return object;
}

// Builds an object from the clipboard. A wantedKind of 0 tries each format; another value admits
// just that kind. Formats are tried in the order metafile, enhanced metafile, bitmap, and the
// enhanced one is asked for only when no metafile was taken. When nothing usable is found it
// throws, and the unique_ptr frees the half-built object.
TGraphics* TGraphics::TGraphicsFromDib(TLabelContext* label, int32_t id, int32_t x, int32_t y, TClipboard& clipboard,
                                       int wantedKind)
{
    auto object = std::make_unique<TGraphics>(label, id);
    TGraphics& g = *object;
    g.Rect = RECT{x, y, x + g.GetWidth(), y + g.GetHeight()};
    g.FileName = TLumoContents();
    g.ClearPictures();
    const std::vector<PALETTEENTRY> palette = clipboard.GetPalette();
    if (!palette.empty())
        g.Palette = std::make_unique<TPalette>(palette);
    // Vector pictures first.
    if (wantedKind == 0 || wantedKind == PictureMetafile) {
        LONG mm = 0, xExt = 0, yExt = 0;
        if (HMETAFILE handle = clipboard.GetMetaFilePict(&mm, &xExt, &yExt)) {
            g.MetaFile = std::make_unique<TMetaFilePict>(handle, mm, xExt, yExt);
            g.Kind = PictureMetafile;
            // The play size for 100 x 100 on the label's printer: the extent
            // in 0.01 mm at the printer's resolution.
            const SIZE dots = label ? LogicalToDeviceSize(label->Output().PrinterScale, std::abs(xExt), std::abs(yExt))
                                    : SIZE{std::abs(xExt), std::abs(yExt)};
            g.NaturalWidth = dots.cx;
            g.NaturalHeight = dots.cy;
        }
    }
    if (!g.MetaFile && (wantedKind == 0 || wantedKind == PictureEnhMetafile)) {
        if (HENHMETAFILE handle = clipboard.GetEnhMetaFile()) {
            g.EnhMetaFile = std::make_unique<TEnhMetaFilePict>(handle);
            g.Kind = PictureEnhMetafile;
            const SIZE frame = g.EnhMetaFile->GetFrameSize();
            g.NaturalWidth = frame.cx;
            g.NaturalHeight = frame.cy;
        }
    }
    // Then bitmaps, which win over a vector picture.
    if (wantedKind == 0 || wantedKind == PictureDib) {
        std::vector<uint8_t> dib = clipboard.GetDib();
        uint8_t mode = RotationFree;
        // Without a DIB the plain bitmap is taken and packed here: 8 bits per pixel when the image
        // has a colour table and at most 8 bits, otherwise 24. The two sources end with different
        // rotation modes.
        if (dib.empty()) {
            const QImage image = clipboard.GetBitmap();
            if (!image.isNull())
                dib = QImageToPackedDib(image, image.depth() <= 8 && image.colorCount() > 0 ? 8 : 24);
            mode = 0;
        }
        if (!dib.empty()) {
            // The vector pictures are dropped only after the memory block was obtained. If the
            // allocation fails, a metafile found earlier stays the picture of the object.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
            if (block) {
                std::memcpy(GlobalLock(block), dib.data(), dib.size());
                GlobalUnlock(block);
                g.MetaFile.reset();
                g.EnhMetaFile.reset();
                g.Dib = std::make_unique<TDib>(block, true);
                g.Kind = PictureDib;
                const BITMAPINFOHEADER header = HeaderOf(dib);
                g.NaturalWidth = header.biWidth;
                // A DIB stored from the top row down has a negative height, so the sign is removed
                // to get the number of rows.
                g.NaturalHeight = std::abs(header.biHeight);
                g.RotationMode = mode;
            }
        }
    }
    if (!g.Dib && !g.MetaFile && !g.EnhMetaFile)
        throw TXOwl(NoClipboardPictureString);
    // The rectangle gets the natural size, converted from printer dots to label units. Without a
    // label there is no scale, and the rectangle keeps the size of a new object.
    if (label) {
        const SIZE size = DeviceToLogicalSize(label->Output().PrinterScale, g.NaturalWidth, g.NaturalHeight);
        g.Rect.right = g.Rect.left + size.cx;
        g.Rect.bottom = g.Rect.top + size.cy;
    }
    g.NeedsRecalc = 1;
    return object.release();
}

// Drops the loaded pictures, the ones derived from them and the palette. Kind, the natural size
// and the file name are left alone, so a caller that loads nothing afterwards has to reset Kind
// itself, as TGraphicsFromFile does.
void TGraphics::ClearPictures()
{
    Dib.reset();
    TransformedDib.reset();
    PrintDib.reset();
    MetaFile.reset();
    EnhMetaFile.reset();
    Palette.reset();
}

TObject* TGraphics::Clone() const
{
    return new TGraphics(*this);
}

HGLOBAL TGraphics::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsPicture, create);
}

void TGraphics::Describe(std::string& text)
{
    LoadStringById(nullptr, StoredInPrinter ? 7828 : 7613, text);
    if (!Var)
        text += ": " + FileName.narrow();  // the description is ANSI text
    std::string base;
    TObject::Describe(base);
    text += " " + base;
}

// The derived pictures are not rebuilt here. The flag makes the next Draw of a bitmap picture call
// RecalcSize, which builds them once for the final size and clears the flag.
void TGraphics::DragResize(POINT& delta)
{
    NeedsRecalc = 1;
    TObject::DragResize(delta);
}

void TGraphics::Rotate90(const RECT& around)
{
    TObject::Rotate90(around);
    NeedsRecalc = 1;
}

// Refuses a multi-line variable with strict checking before anything is changed. A null variable
// goes on to the base class.
bool TGraphics::BindVariable(TVar* var, bool apply)
{
    if (var && var->StrictChecking && var->MultiLine)
        return false;
    return TObject::BindVariable(var, apply);
}

// StartRect is more than an undo value: SetContentsApply fits new pictures into it, and
// StoredMagnifications chooses its steps by it. Changing it affects how later values of a variable
// are sized.
void TGraphics::SaveState()
{
    StartRect = Rect;
    SavedFileName = FileName;
}

void TGraphics::RestoreState()
{
    FileName = SavedFileName;
    // The rectangle is put back after the load, because loading can change it. A failed load ends
    // here without an error for the caller, and the restored file name is kept.
    try {
        LoadPicture(false);
        Rect = StartRect;
        NeedsRecalc = 1;
    } catch (const TXBase&) {
        // The rectangle stays as the load left it.
    }
}

// Releases the variable and shows the placeholder for an unknown picture instead. Without a
// variable nothing happens, so a second call does not lower the use count again.
void TGraphics::Unbind()
{
    if (!Var)
        return;
    if (Var->UseCount > 0)
        --Var->UseCount;
    // The link is cut before the load, so that LoadPicture already sees an object without a
    // variable.
    Var = nullptr;
    VarId = 0;
    FileName = UnknownPicturePath();
    try {
        LoadPicture(true);
    } catch (const TXBase&) {
        // Without the placeholder the object stays without a picture.
    }
    NeedsRecalc = 1;
}

// Looks for each part of a list separated by semicolons anywhere in the file name, with upper and
// lower case distinct, and gives the object a name with the CUT_ prefix at the first hit. An empty
// list or no hit leaves the name as it is.
void TGraphics::ApplyCutPrefix(bool rename)
{
    const std::string& tokens = DeskTop.GraphicsCutFolder;
    if (tokens.empty())
        return;
    const std::string name = FileName.narrow();
    size_t start = 0;
    while (start <= tokens.size()) {
        // Without a further semicolon the part runs to the end of the text. For "CUT;KNIFE" the
        // parts are 0 to 3 and 4 to 9; start then becomes 10, above the length 9, and the loop
        // ends. Empty parts are skipped, since an empty text would be found in every name.
        const size_t end = std::min(tokens.find(';', start), tokens.size());
        const std::string token = tokens.substr(start, end - start);
        if (!token.empty() && name.find(token) != std::string::npos) {
            SetDefaultName(nullptr, rename, "CUT_");
            return;
        }
        start = end + 1;
    }
}

// ---------------------------------------------------------------- sizes

SIZE TGraphics::FittedSize(const RECT& frame, uint32_t mode) const
{
    // The natural size is kept in printer dots while the frame is in label units, so it is
    // converted first. Without a label the dots are used as they are.
    const SIZE natural = Label ? DeviceToLogicalSize(Label->Output().PrinterScale, NaturalWidth, NaturalHeight)
                               : SIZE{NaturalWidth, NaturalHeight};
    // Rotation holds degrees in free mode and quarter turns otherwise; RotatedExtent gets degrees
    // in both cases. Modes above 2 are treated as 2.
    const int degrees = RotationMode == RotationFree ? Rotation : 90 * GetQuarterTurns();
    return RotatedExtent(int(std::min<uint32_t>(mode, 2)), frame, natural.cx, natural.cy, degrees);
}

// A picture without a natural size, such as one that failed to load, leaves the object's size
// unchanged.
void TGraphics::FitIntoFrame(const RECT& frame)
{
    if (NaturalWidth <= 0 || NaturalHeight <= 0)
        return;
    SetSizeAtRefPoint(FittedSize(frame, SizeMode));
    NeedsRecalc = 1;
}

// The result is at least 1, even for a width above BandPixels. MakePrintPicture advances by this
// number, and with 0 its loop would not end. A width of 0 is raised to 1 to avoid a division by
// zero.
int TGraphics::BandRows(int width)
{
    return int(std::max<int64_t>(1, BandPixels / std::max(1, width)));
}

// Sets the size and rotation rules of the object. An ordinary picture, or one bound to a variable,
// gets fixed rules; a fixed picture in the printer's memory gets those of its stored entry and of
// the printer. At the end Rotation is converted if its unit has changed.
void TGraphics::UpdatePrinterMetrics()
{
    TResizeData& rd = ResizeData;
    rd.UnitKind = ResizeUnitDots;
    // The old mode is remembered because both branches can replace it, and the conversion at the
    // end must know which unit Rotation was in.
    const uint8_t oldMode = RotationMode;
    if (!StoredInPrinter || Var) {
        if (rd.HorizontalSizes.Count > 0 && Label)
            rd.HorizontalSizes.Index = DeviceToLogical(Label->Output().PrinterScale, NaturalWidth, true);
        if (rd.VerticalSizes.Count > 0 && Label)
            rd.VerticalSizes.Index = DeviceToLogical(Label->Output().PrinterScale, NaturalHeight, false);
        rd.HorizontalAxis.Value1 = 5;
        rd.VerticalAxis.Value1 = 5;
        RotationMode = StoredInPrinter ? RotationQuarterTurns : RotationFree;
        HandleMask = 255;
        rd.KeepAspectCorners = 1;
        rd.TurnsWithObject = 1;
    } else {
        // An empty name or the download placeholder does not identify a stored picture, so the
        // path found earlier is used for the search.
        std::string name = FileName.narrow();
        if (name.empty() || name == DownloadPicturePath())
            name = FoundPath.narrow();
        TStoredPictureEntry entry{};
        WORD extra = 0;
        // A picture that the printer does not hold is reported and marked. The early return leaves
        // StoredEntry, RotationMode and Rotation at their former values.
        if (!Label || !Label->GetSVisor().FindStoredPicture(name, entry, &extra)) {
            ExtLumoError().AddCode(15022, TLumoContents("FileName=" + FileName.narrow()));
            State = PictureStateNotStored;
            return;
        }
        StoredEntry = entry;
        StoredExtra = extra;
        // The axes must have the stored picture's width and height before the printer's
        // capabilities are filled in, and the size lists are updated from the axes after that.
        rd.HorizontalAxis.Value1 = entry.Width;
        rd.VerticalAxis.Value1 = entry.Height;
        Label->GetSVisor().GetPictureMemoryCaps(rd.HorizontalAxis, rd.VerticalAxis, RotationMode, PrinterMirror1,
                                                PrinterMirror2);
        rd.TurnsWithObject = 1;
        rd.KeepAspectCorners = 0;
        rd.HorizontalSizes.Update(rd.HorizontalAxis, rd.UnitKind);
        rd.VerticalSizes.Update(rd.VerticalAxis, rd.UnitKind);
        if (rd.HorizontalSizes.Count == 0)
            rd.HorizontalSizes.Index = 0;
        if (rd.VerticalSizes.Count == 0)
            rd.VerticalSizes.Index = 0;
    }
    // Vector pictures turn in quarter turns, whatever mode was chosen above.
    if (Kind == PictureMetafile || Kind == PictureEnhMetafile) {
        RotationMode = RotationQuarterTurns;
    } else if (RotationMode != oldMode) {
        // Values 0 to 3 are taken as quarter turns and become degrees, so 2 becomes 180. Larger
        // values are left as they are.
        if (RotationMode == RotationFree) {
            if (Rotation >= 0 && Rotation <= 3)
                Rotation *= 90;
        } else if (RotationMode == RotationQuarterTurns) {
            // Rounds degrees to a quarter turn: 45 to 134 gives 1, 135 to 224 gives 2, 225 to 314
            // gives 3 and the rest 0. So 100 becomes 1 and 350 becomes 0.
            const int r = Rotation;
            Rotation = (r > 314 || r <= 44) ? 0 : r <= 134 ? 1 : r <= 224 ? 2 : 3;
        }
    }
}

// Brings all that depends on the size up to date: the chosen size steps, the turned and mirrored
// bitmap, the size in dots, the print picture and finally the surrounding group. Metafiles get no
// derived picture, as Draw turns them while playing.
void TGraphics::RecalcSize()
{
    TResizeData& rd = ResizeData;
    rd.HorizontalSizes.Update(rd.HorizontalAxis, rd.UnitKind);
    rd.VerticalSizes.Update(rd.VerticalAxis, rd.UnitKind);
    // The size lists belong to the unturned picture. After an odd quarter turn its width lies
    // along the object's height, so the extents are exchanged before they are compared.
    const bool odd = GetQuarterTurns() % 2 != 0;
    const int32_t extentX = odd ? GetHeight() : GetWidth();
    const int32_t extentY = odd ? GetWidth() : GetHeight();
    // Picks the step nearest to the extent from ascending sizes. With 10, 20, 40 and an extent of
    // 28 the search stops at 40; 20 is 8 away and 40 is 12 away, so it goes back to 20. A tie
    // keeps the larger step, and an extent beyond the last step gets the last one. Without steps,
    // Index holds the extent itself instead of a position.
    const auto choose = [](TWAxisData& sizes, const TAxisData& axis, int32_t extent) {
        if (axis.StepCount <= 0 || sizes.Sizes.empty()) {
            sizes.Index = extent;
            return;
        }
        const int last = int(sizes.Sizes.size()) - 1;
        int i = 0;
        while (i < last && sizes.Sizes[size_t(i)] < extent)
            ++i;
        if (i > 0 && std::abs(int64_t(sizes.Sizes[size_t(i - 1)]) - extent) <
                         std::abs(int64_t(sizes.Sizes[size_t(i)]) - extent))
            --i;
        sizes.Index = i;
    };
    choose(rd.HorizontalSizes, rd.HorizontalAxis, extentX);
    choose(rd.VerticalSizes, rd.VerticalAxis, extentY);
    NeedsRecalc = 0;
    if (Dib && (Kind == PictureDib || Kind == PictureDib3)) {
        // Both derived pictures are dropped first. If one cannot be made again, Draw falls back to
        // an earlier stage and does not show a picture of the old size or angle.
        TransformedDib.reset();
        PrintDib.reset();
        // The library turns and mirrors the picture.
        if (Rotation != 0 || Mirror1 || Mirror2) {
            // A picture in the printer's memory turns in quarter turns, so its angle is built from
            // them; for the others Rotation is used directly as degrees.
            const double angle = StoredInPrinter ? 90.0 * GetQuarterTurns() : double(Rotation);
            TransformedDib.reset(TransformDib(Dib.get(), angle, Mirror1, Mirror2));
            if (TransformedDib) {
                const BITMAPINFOHEADER header = HeaderOf(TransformedDib->Bytes());
                TransformedWidth = header.biWidth;
                TransformedHeight = std::abs(header.biHeight);
            }
        }
        const TXY& scale = Label ? *Label->Output().CurrentScale : TXY{};
        RECT r = LogicalToDeviceRect(scale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        // A rectangle thinner than one dot would leave nothing to draw, so it grows by one dot on
        // each side in both directions: 0 x 5 becomes 2 x 7.
        if (r.right - r.left < 1 || r.bottom - r.top < 1) {
            --r.left;
            --r.top;
            ++r.right;
            ++r.bottom;
        }
        // Draw compares this size with the current one to notice that the rectangle or the scale
        // has changed since.
        DeviceWidth = r.right - r.left;
        DeviceHeight = r.bottom - r.top;
        if (Label && Label->GetSVisor().IsActive() && Label->Output().PrinterDC)
            MakePrintPicture();
    }
    // The group is told last, when this object's own values are complete, and only while the group
    // is in its normal or error state.
    if (Group && (Group->State == ObjectStateNormal || Group->State == ObjectStateError))
        Group->RecalcSize();
}

// Scales the bitmap to its exact size in dots and keeps the result as PrintDib, in 24 bits for
// colour passes and otherwise in 1 bit. Label and Dib must be set, which RecalcSize ensures. On
// failure no PrintDib exists, as the caller has already dropped the old one, and Draw uses the
// turned or loaded picture.
void TGraphics::MakePrintPicture()
{
    HDC printer = Label->Output().PrinterDC;
    const int w = DeviceWidth;
    const int h = DeviceHeight;
    // A frame far beyond any printable label makes no print picture.
    if (w < 1 || h < 1 || int64_t(w) * h > MaxPrintPixels)
        return;
    const bool colour = UsesColorPasses();
    HDC memory = CreateCompatibleDC(colour ? printer : nullptr);
    HBITMAP big = colour ? CreateCompatibleBitmap(printer, w, h) : CreateBitmap(w, h, 1, 1, nullptr);
    // Either of the two may have been created without the other, so each is released separately.
    if (!memory || !big) {
        if (big)
            DeleteObject(big);
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ oldBig = SelectObject(memory, big);
    HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(memory, GetStockObject(WHITE_PEN));
    // The whole bitmap is made white first, outline included, because a new bitmap has no defined
    // content. Areas that no band covers thus print nothing.
    Rectangle(memory, 0, 0, w, h);
    SelectObject(memory, oldPen);
    SelectObject(memory, oldBrush);

    // The turned and mirrored picture is preferred, because the device size belongs to the
    // rectangle after turning.
    const TDib* source = TransformedDib ? TransformedDib.get() : Dib.get();
    const BITMAPINFOHEADER header = HeaderOf(source->Bytes());
    const int sw = header.biWidth;
    const int sh = std::abs(header.biHeight);
    // Horizontal bands from the bottom up, each at least one row. A
    // monochrome picture is scaled into monochrome bands, so that each
    // colour becomes black or white by its brightness (or is dithered). A
    // band of the printer's own colours would be copied into the picture by
    // the colour-to-monochrome rule, where every colour but white turns
    // black: a photograph became a black box on a printer whose context has
    // colours.
    const int rows = BandRows(w);
    HDC bandDC = CreateCompatibleDC(colour ? printer : nullptr);
    for (int done = 0; done < h && bandDC; done += rows) {
        const int bandH = std::min(rows, h - done);
        HBITMAP band = colour ? CreateCompatibleBitmap(printer, w, bandH) : CreateBitmap(w, bandH, 1, 1, nullptr);
        if (!band)
            break;
        HGDIOBJ oldBand = SelectObject(bandDC, band);
        PatBlt(bandDC, 0, 0, w, bandH, WHITENESS);
        // The band's share of the source rows, counted from the bottom row.
        const int srcFrom = int(int64_t(done) * sh / h);
        const int srcTo = int(int64_t(done + bandH) * sh / h);
        SetStretchBltMode(bandDC, Label->Output().HalftoneScaling ? HALFTONE : BLACKONWHITE);
        // In a strong enlargement a band can cover less than one source row; the minimum of 1
        // keeps it from being drawn from nothing.
        DrawDib(bandDC, *source, 0, 0, w, bandH, sw, std::max(1, srcTo - srcFrom), SRCCOPY, srcFrom);
        // Source rows count from the bottom, but the bitmap's y runs downwards. The first band of
        // 400 rows in a height of 1000 therefore goes to y = 600.
        BitBlt(memory, 0, h - done - bandH, w, bandH, bandDC, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a context, so the old one is put
        // back first. The same holds for the big bitmap below.
        SelectObject(bandDC, oldBand);
        DeleteObject(band);
    }
    if (bandDC)
        DeleteDC(bandDC);
    SelectObject(memory, oldBig);
    const QImage image = BitmapToQImage(big);
    const std::vector<uint8_t> packed = QImageToPackedDib(image, colour ? 24 : 1);
    if (!packed.empty()) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, packed.size());
        if (block) {
            std::memcpy(GlobalLock(block), packed.data(), packed.size());
            GlobalUnlock(block);
            PrintDib = std::make_unique<TDib>(block, true);
        }
    }
    DeleteObject(big);
    DeleteDC(memory);
}

// ---------------------------------------------------------------- drawing

void TGraphics::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    // Without a label there is no scale to draw with. A bound picture without a value, and a
    // stored picture in DriverPictureRendering, also end here, before the base class draws
    // anything.
    if (!Label)
        return;
    if ((FileName.empty() && Var) || (StoredInPrinter && DriverPictureRendering))
        return;
    const TXY& scale = *Label->Output().CurrentScale;
    RECT r = Label->Output().ToOutputRect(scale, Rect);

    if (Dib) {
        // A difference of up to 2 dots counts as rounding and does not rebuild the bitmaps. A size
        // change is followed only in the idle and selected states, so that other edit states do
        // not rebuild at every repaint; a set NeedsRecalc is obeyed in any state.
        const RECT plain = LogicalToDeviceRect(scale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        const bool sizeMoved = std::abs((plain.right - plain.left) - DeviceWidth) > 2 ||
                               std::abs((plain.bottom - plain.top) - DeviceHeight) > 2;
        if (NeedsRecalc || ((EditState == EditIdle || EditState == EditSelected) && sizeMoved))
            RecalcSize();
    }

    // The driver's output modes.
    const TSVisor& svisor = Label->GetSVisor();
    const TTextOutputModes modes = svisor.GetTextOutputModes();
    bool invert = modes.Mode == 1;
    bool opaque = modes.Mode == 2;
    // For this combination opaque output replaces whatever the driver's mode asked for, so invert
    // has to be switched off as well: it is tested first when the raster operation is chosen.
    if (svisor.IsDriverObjectMode() && Label->GetSettings().OpaqueOutput) {
        opaque = true;
        invert = false;
    }
    const bool preferPrint = modes.Mode == 3 || Label->GetSettings().OpaqueOutput;
    TProductionState* production = pass.Production;
    const bool quietRun = production && (production->GetMode() == 2 || production->GetMode() == 3);
    // The label printer's own picture stands in on the printer. On the
    // screen the picture keeps its colours: the print picture exists only
    // while the label happened to hold a printer context at the last size
    // change (after a cancelled label setup, say), so drawing it there made a
    // colour picture turn black and white at one repaint and back at another.
    const bool usePrint = ((svisor.IsActive() && Label->Output().IsAtPrinterScale()) || quietRun || preferPrint) &&
                          PrintDib && !svisor.IsDriverObjectMode();

    if (EditState == EditIdle || EditState == EditSelected) {
        HPALETTE oldPalette = nullptr;
        // A palette matters only on devices that work with one. It must be realized before
        // drawing, and the previous one is selected again at the end.
        if (Palette && Palette->GetHandle() && (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
            oldPalette = SelectPalette(dc, Palette->GetHandle(), TRUE);
            RealizePalette(dc);
        }
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        if (Kind == PictureDib || Kind == PictureDib3) {
            const TDib* picture = usePrint ? PrintDib.get() : TransformedDib ? TransformedDib.get() : Dib.get();
            if (picture) {
                const BITMAPINFOHEADER loaded = Dib ? HeaderOf(Dib->Bytes()) : BITMAPINFOHEADER{};
                const BITMAPINFOHEADER header = HeaderOf(picture->Bytes());
                // The choice follows the depth of the loaded picture, not of the one drawn, which
                // may be a 1-bit print picture. COLORONCOLOR drops surplus rows when shrinking;
                // BLACKONWHITE combines them, so that thin black lines in line art survive.
                const int oldMode = SetStretchBltMode(dc, loaded.biBitCount > 2 ? COLORONCOLOR : BLACKONWHITE);
                // SRCAND leaves the background visible through white pixels, while SRCCOPY covers
                // it. For invert, SRCINVERT and the DSTINVERT that follows work as a pair: under a
                // white pixel the background is inverted twice and stays, under a black pixel it
                // is inverted once. Either step alone would give the opposite picture.
                const DWORD rop = invert ? SRCINVERT : opaque ? SRCCOPY : SRCAND;
                DrawDib(dc, *picture, r.left, r.top, w, h, header.biWidth, std::abs(header.biHeight), rop);
                if (invert)
                    PatBlt(dc, r.left, r.top, w, h, DSTINVERT);
                SetStretchBltMode(dc, oldMode);
            }
        } else if ((Kind == PictureMetafile && MetaFile) || (Kind == PictureEnhMetafile && EnhMetaFile)) {
            // Brings the turn into 0 to 3; the added 4 covers negative values, since % keeps the
            // sign: -1 becomes 3.
            const int code = ((RotationMode == RotationFree ? GetQuarterTurns() : Rotation % 4) + 4) % 4;
            const int rop2 = SetROP2(dc, R2_COPYPEN);
            // The mapping mode, the origins, the extents and the world transform are changed
            // below, and RestoreDC takes them all back. Nothing drawn later may see them.
            const int saved = SaveDC(dc);
            SetMapMode(dc, MM_ANISOTROPIC);
            SetViewportOrgEx(dc, r.left, r.top, nullptr);
            SetViewportExtEx(dc, std::max(1, w), std::max(1, h), nullptr);
            HENHMETAFILE converted = nullptr;
            HENHMETAFILE play = nullptr;
            SIZE extent{};
            // A Windows metafile is converted into an enhanced one for this drawing, so that both
            // kinds share the playing code and can be turned. Only the converted handle is deleted
            // afterwards; the other one still belongs to EnhMetaFile.
            if (Kind == PictureMetafile) {
                const UINT size = GetMetaFileBitsEx(MetaFile->GetHandle(), 0, nullptr);
                std::vector<BYTE> bits(size);
                if (size > 0 && GetMetaFileBitsEx(MetaFile->GetHandle(), size, bits.data()) == size) {
                    METAFILEPICT picture{MetaFile->MapMode, MetaFile->Size.cx, MetaFile->Size.cy, nullptr};
                    converted = SetWinMetaFileBits(size, bits.data(), dc, &picture);
                }
                play = converted;
                ENHMETAHEADER header{};
                if (play && GetEnhMetaFileHeader(play, sizeof header, &header) >= 100)
                    extent = SIZE{header.szlDevice.cx, header.szlDevice.cy};
            } else {
                play = EnhMetaFile->GetHandle();
                extent = EnhMetaFile->GetFrameSize();
            }
            // The target uses the extent before the turn and the window the extent after it. Both
            // are in the same unit, which cancels out, so the turned picture fills the w x h dots
            // of the viewport. A picture without an extent is not played.
            if (play && extent.cx > 0 && extent.cy > 0) {
                const SIZE unturned = extent;
                const XFORM turn = TurnTransform(code, extent);
                SetWindowExtEx(dc, extent.cx, extent.cy, nullptr);
                const int oldGraphics = SetGraphicsMode(dc, GM_ADVANCED);
                SetWorldTransform(dc, &turn);
                const RECT target{0, 0, unturned.cx, unturned.cy};
                PlayEnhMetaFile(dc, play, &target);
                SetGraphicsMode(dc, oldGraphics);
            }
            if (converted)
                DeleteEnhMetaFile(converted);
            RestoreDC(dc, saved);
            SetROP2(dc, rop2);
        }
        if (oldPalette)
            SelectPalette(dc, oldPalette, TRUE);
    }

    // Frames of the design view.
    if (!Label->Output().OutputRendering && !Label->Output().IsAtPrinterScale()) {
        // This value means no frame. RGB leaves the top byte 0, so no real colour can equal it.
        // The first matching case wins: bound variable, then stored picture, then error or unknown
        // picture.
        COLORREF frame = COLORREF(0xFFFFFFFF);
        if (Var && !production)
            frame = RGB(128, 255, 255);
        else if (StoredInPrinter)
            frame = RGB(128, 128, 255);
        else if (State == ObjectStateError || UnknownPicture)
            frame = RGB(255, 128, 128);
        if (frame != COLORREF(0xFFFFFFFF)) {
            const RECT s = Label->Output().ToOutputRect(Label->Output().ScreenScale, Rect);
            HPEN pen = CreatePen(PS_SOLID, 1, frame);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
            // SetROP2 returns the previous mode, which is never 0 on success, so 0 can stand for a
            // mode that was not changed and needs no restoring.
            const int rop2 = invert && frame != RGB(255, 128, 128) ? SetROP2(dc, R2_COPYPEN) : 0;
            Rectangle(dc, s.left, s.top, s.right, s.bottom);
            if (rop2)
                SetROP2(dc, rop2);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    TObject::Draw(dc, rect, pass);
}

// ---------------------------------------------------------------- printing

bool TGraphics::CannotPrintCheck()
{
    if (TObject::CannotPrintCheck())
        return true;
    // The checks below concern the printer's picture memory, so other pictures pass once the base
    // class has no objection.
    if (!StoredInPrinter || !Label)
        return false;
    const TSVisor& svisor = Label->GetSVisor();
    const TPictureMemoryRecord record = svisor.GetPictureMemoryRecord();
    if (!record.Supported) {
        State = ObjectStateError;
        LoadStringById(nullptr, 15029, ErrorText);
        return true;
    }
    WORD mask = record.RotationMask;
    // Under these conditions the allowed turns are exchanged with those half a turn away. A low
    // part of 1, meaning turn 0 only, becomes 4, meaning turn 2 only; 8 becomes 2. The bits above
    // the low four stay as they were.
    if (svisor.HasSetting291() && svisor.GetSetting291() == 1 && (mask & 0x10) && (mask & 0x0F) != 0x0F) {
        const WORD low = mask & 0x0F;
        const WORD remapped = low > 3 ? WORD(low >> 2) : WORD((low << 2) & 0x0F);
        mask = WORD((mask & ~0x0F) | remapped);
    }
    const int code = ((GetQuarterTurns() % 4) + 4) % 4;
    // Bit n of the mask permits n quarter turns: with a mask of 5, the turns 0 and 2 can be
    // printed, and 1 and 3 are refused with an error text.
    if (!(mask & (1u << code))) {
        State = ObjectStateError;
        LoadStringById(nullptr, 15028, ErrorText);
        return true;
    }
    return false;
}

// Chooses the magnification steps of a stored picture for the frame in StartRect. Needs a label.
// Both results are positions in the printer's step lists, not factors.
void TGraphics::StoredMagnifications(int& xIndex, int& yIndex) const
{
    const TPictureMemoryRecord record = Label->GetSVisor().GetPictureMemoryRecord();
    const bool odd = GetQuarterTurns() % 2 != 0;
    const int32_t baseX = odd ? StoredEntry.Height : StoredEntry.Width;
    const int32_t baseY = odd ? StoredEntry.Width : StoredEntry.Height;
    // Takes the first step at which the picture reaches the wanted size, or the last one if none
    // does. If one dot were one label unit, a base of 100 with steps 1, 2, 3 and a wanted size of
    // 150 would give position 1, hence factor 2. An empty list gives 0, which the payload code
    // checks against the list size.
    const auto pick = [&](const std::vector<WORD>& steps, int32_t base, bool horizontal, int32_t wanted) {
        if (steps.empty())
            return 0;
        for (size_t i = 0; i < steps.size(); ++i)
            if (DeviceToLogical(Label->Output().PrinterScale, int32_t(steps[i]) * base, horizontal) >= wanted)
                return int(i);
        return int(steps.size()) - 1;
    };
    xIndex = pick(record.XSteps, baseX, true, StartRect.right - StartRect.left);
    yIndex = pick(record.YSteps, baseY, false, StartRect.bottom - StartRect.top);
    // The same position on both axes keeps the proportions; the smaller one is taken so that
    // neither axis goes above its own choice.
    if (SizeMode == SizeModeProportional)
        xIndex = yIndex = std::min(xIndex, yIndex);
}

// Builds the data of the print command for a stored picture. With a variable the factors are
// chosen afresh from StartRect, since each value can bring a picture of another size; otherwise
// they come from the steps already held in ResizeData.
std::vector<uint8_t> TGraphics::StoredPicturePayload() const
{
    WORD xMag = 0, yMag = 0;
    if (Var && Label) {
        const TPictureMemoryRecord record = Label->GetSVisor().GetPictureMemoryRecord();
        int xi = 0, yi = 0;
        StoredMagnifications(xi, yi);
        if (size_t(xi) < record.XSteps.size())
            xMag = record.XSteps[size_t(xi)];
        if (size_t(yi) < record.YSteps.size())
            yMag = record.YSteps[size_t(yi)];
    } else {
        const TResizeData& rd = ResizeData;
        // Without steps Index holds a size instead of a position. The range check turns that into
        // factor 0 and prevents a read beyond the list.
        const auto step = [](const TAxisData& axis, int32_t index) {
            return index >= 0 && size_t(index) < axis.Steps.size() ? WORD(axis.Steps[size_t(index)]) : WORD(0);
        };
        xMag = step(rd.HorizontalAxis, rd.HorizontalSizes.Index);
        yMag = step(rd.VerticalAxis, rd.VerticalSizes.Index);
    }
    // The first word equals the length of the whole block: 8 words of 2 bytes are 16 bytes.
    const WORD words[8] = {16, StoredEntry.Number, StoredExtra, WORD(((GetQuarterTurns() % 4) + 4) % 4),
                           Mirror1, Mirror2, xMag, yMag};
    std::vector<uint8_t> payload(16);
    for (int i = 0; i < 8; ++i) {
        // The low byte goes first whatever the machine's own order: 300 is 0x012C and is written
        // as 2C 01.
        payload[size_t(2 * i)] = uint8_t(words[i] & 0xFF);
        payload[size_t(2 * i + 1)] = uint8_t(words[i] >> 8);
    }
    return payload;
}

// Chooses one of three ways to print: a command for a picture in the printer's memory, a picture
// sent through SendAsPicture for driver levels above 2, or ordinary drawing. Only the second has a
// result to report; the others return 0.
int TGraphics::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    if (Var && FileName.empty()) {
        RunLog("***WARNING: GraphicsPrint skipped:");
        RunLog(" FileName empty\n");
        return 0;
    }
    TSVisor& svisor = Label->GetSVisor();
    if (StoredInPrinter) {
        std::vector<uint8_t> payload = StoredPicturePayload();
        svisor.SendCommand(printerDC, StoredPictureCommand, int(payload.size()), payload.data());
        return 0;
    }
    if (svisor.GetDriverLevel() > 2) {
        // This value stands for no particular colour and is kept unless the picture prints in
        // colour passes. In that case ColorIndex selects the colour of the current pass.
        TColor colour(COLORREF(0xFFFFFFFF));
        if (UsesColorPasses()) {
            const std::vector<COLORREF>& table = svisor.GetColorList(0);
            // The clamp needs at least one colour in the table. UsesColorPasses has already
            // refused a printer with a colour count of 0.
            const int index = std::clamp(ColorIndex, 0, int(table.size()) - 1);
            colour = TColor(table[size_t(index)]);
        }
        return SendAsPicture(printerDC, Rect, colour, pass);
    }
    Draw(printerDC, deviceRect, pass);
    return 0;
}

// Decides between one pass per printer colour and a single pass. MakePrintPicture,
// PrepareForPrinter and CountPrinterElements all ask here, so that the depth of the print picture,
// the colour and the number of passes agree.
bool TGraphics::UsesColorPasses() const
{
    if (!Label || !Label->Output().ColorPrinting || StoredInPrinter || Label->GetSVisor().GetColorCount(0) == 0)
        return false;
    // IsColorPicture is not declared const, but it only reads, so the cast changes nothing in the
    // object.
    return const_cast<TGraphics*>(this)->IsColorPicture();
}

int TGraphics::CountPrinterElements(TDC& printerDC, const TDrawPass& pass)
{
    if (Label && Label->GetSVisor().IsDriverObjectMode() && !StoredInPrinter)
        return TObject::CountPrinterElements(printerDC, pass);
    // With colour passes the same picture is counted once for each printer colour; otherwise it is
    // one element.
    PrinterElementCount = UsesColorPasses() ? Label->GetSVisor().GetColorCount(0) : 1;
    return PrinterElementCount;
}

// Metafiles count as coloured without a look at their records. A bitmap does when it has more than
// 1 bit per pixel, even if it shows only black and white.
bool TGraphics::IsColorPicture()
{
    if (MetaFile || EnhMetaFile)
        return true;
    return Dib && HeaderOf(Dib->Bytes()).biBitCount > 1;
}

// For a coloured picture the index selects a printer colour, so each pass gets its own. An index
// outside the table, or a picture without colour, falls back to the object's colour.
TColor TGraphics::GetColor(int index)
{
    if (Label && Label->Output().ColorPrinting && IsColorPicture()) {
        const std::vector<COLORREF>& table = Label->GetSVisor().GetColorList(0);
        if (index >= 0 && size_t(index) < table.size())
            return TColor(table[size_t(index)]);
    }
    return Color;
}

int TGraphics::GetColorIndex(int value)
{
    if (Label && Label->Output().ColorPrinting && IsColorPicture())
        return value;
    return ColorIndex;
}

bool TGraphics::CopyTextToClipboard()
{
    TClipboard clipboard;
    if (Kind == PictureDib || Kind == PictureDib3) {
        // The turned and mirrored picture is preferred, so the clipboard receives the bitmap as it
        // appears on the label.
        const TDib* picture = TransformedDib ? TransformedDib.get() : Dib.get();
        if (picture)
            clipboard.SetDib(picture->Bytes());
    } else if (Kind == PictureMetafile && MetaFile) {
        clipboard.SetMetaFilePict(MM_ANISOTROPIC, NaturalWidth, NaturalHeight, MetaFile->GetHandle());
    }
    return true;
}

// ---------------------------------------------------------------- values of a variable

bool TGraphics::SetContents(const TLumoContents& given, int labelNumber, int batchIndex)
{
    // Blanks around the value are dropped, unless nothing else is left.
    TLumoContents stripped = given;
    stripped.strip();
    // A value made only of blanks is passed on as given and does not become empty.
    const TLumoContents value = stripped.empty() ? given : stripped;

    TProductionState* production = Label ? Label->GetProduction() : nullptr;
    if (production && !ValueCache.empty() && labelNumber >= 0 && size_t(labelNumber) < ValueCache.size()) {
        const size_t slot = size_t(labelNumber);
        if (ValueCacheNumbers.size() < ValueCache.size())
            ValueCacheNumbers.resize(ValueCache.size(), -1);
        const std::string current = FileName.utf8();
        const std::string wanted = value.utf8();
        if (ValueCache[slot].utf8() == wanted) {
            ValueCacheNumbers[slot] = batchIndex;
            ContentsChanged = 0;
            // An equal cache slot is not enough, because another label may have loaded its picture
            // since. The current name must also end with the value: "C:\pics\logo.bmp" matches
            // "logo.bmp", as a loaded name can carry a folder. If it does not match, the picture
            // is loaded although the value counts as unchanged.
            const bool endsWith = current.size() >= wanted.size() &&
                                  current.compare(current.size() - wanted.size(), wanted.size(), wanted) == 0;
            if (endsWith)
                return true;
        } else {
            ValueCache[slot] = value;
            ValueCacheNumbers[slot] = batchIndex;
            ContentsChanged = 1;
        }
    } else {
        ContentsChanged = 1;
    }
    return SetContentsApply(value);
}

// Makes the value the file name and loads the picture it stands for. A false result means that an
// error was recorded and the old name is back. While values are being applied, or for a bound
// picture outside production, a placeholder is shown and the result is true.
bool TGraphics::SetContentsApply(const TLumoContents& value)
{
    const TLumoContents oldName = FileName;
    FileName = value;
    const bool applying = Label && Label->Output().ApplyingValues;
    TProductionState* production = Label ? Label->GetProduction() : nullptr;
    if (PlaceholderPictureMode && Var) {
        // The first stored picture serves as a sample if there is one. The name is read up to 256
        // characters at most, so a field without a closing zero does no harm.
        if (StoredInPrinter && Label && Label->GetSVisor().GetStoredPictureCount() > 0)
            FileName = std::string(Label->GetSVisor().GetStoredPictureEntry(0).Entry.Name,
                                   strnlen(Label->GetSVisor().GetStoredPictureEntry(0).Entry.Name, 256));
        else
            FileName = "???";
    }
    const std::string name = FileName.narrow();
    if (!name.empty()) {
        TStoredPictureEntry entry{};
        if (StoredInPrinter && Label && !Label->GetSVisor().FindStoredPicture(name, entry)) {
            if (applying) {
                FileName = "???";
                try {
                    LoadPicture(true);
                } catch (const TXBase&) {
                }
                FileName = oldName;
                return true;
            }
            ExtLumoError().AddCode(15017, TLumoContents("FileName=" + value.narrow()));
            FileName = oldName;
            return false;
        }
        // Tests whether the name starts with this text. Together with a variable it refers to a
        // picture carried by the variable; without one it is loaded like any other name.
        const bool imageRef = name.rfind("[IMAGE ext=", 0) == 0;
        if (!imageRef || !Var) {
            try {
                if (name.find('?') == std::string::npos) {
                    LoadPicture(applying);
                    if (!StoredInPrinter) {
                        // While values are being applied, the present rectangle becomes the frame
                        // and the picture is stretched into it, so the layout does not move.
                        // Otherwise the picture is fitted into the saved frame by its own size
                        // mode.
                        if (applying)
                            StartRect = Rect;
                        SetSizeAtRefPoint(FittedSize(StartRect, applying ? SizeModeStretched : SizeMode));
                    } else if (SizeMode != SizeModeNatural && !applying && Label) {
                        int xi = 0, yi = 0;
                        TResizeData& rd = ResizeData;
                        if (Var) {
                            StoredMagnifications(xi, yi);
                        } else {
                            // Takes the largest size below the wanted one, so the picture stays
                            // inside the frame unless even the first size is too large. With 10,
                            // 20, 40 and a wanted 30 it moves to 20 and stops before 40.
                            // StoredMagnifications, used for variables, picks the first size that
                            // reaches the frame instead.
                            const auto walk = [](const TWAxisData& sizes, int32_t wanted) {
                                int i = 0;
                                while (size_t(i + 1) < sizes.Sizes.size() && sizes.Sizes[size_t(i + 1)] < wanted)
                                    ++i;
                                return i;
                            };
                            xi = walk(rd.HorizontalSizes, StartRect.right - StartRect.left);
                            yi = walk(rd.VerticalSizes, StartRect.bottom - StartRect.top);
                            if (SizeMode == SizeModeProportional)
                                xi = yi = std::min(xi, yi);
                        }
                        rd.HorizontalSizes.Index = xi;
                        rd.VerticalSizes.Index = yi;
                        SetSizeAtRefPoint(SIZE{rd.HorizontalSizes.GetSize(), rd.VerticalSizes.GetSize()});
                    }
                } else if (applying) {
                    LoadPicture(true);
                }
            } catch (const TXBase&) {
                // While a label is being designed, a value without a picture is no error: the
                // placeholder is shown under the old name. In production, or without a variable,
                // the failure is recorded and returned.
                if (Var && !production) {
                    FileName = "???";
                    try {
                        LoadPicture(true);
                    } catch (const TXBase&) {
                    }
                    FileName = oldName;
                    NeedsRecalc = 1;
                    return true;
                }
                ExtLumoError().AddCode(15030, TLumoContents("FileName=" + name));
                FileName = oldName;
                return false;
            }
        } else if (Var->PictureDib) {
            // The variable carries a picture of its own.
            ClearPictures();
            // The object takes a copy, so the variable can change or drop its picture without
            // affecting this one. The natural size, rotation mode and palette are set here because
            // LoadPicture is not called; the palette becomes null unless the picture has 8 bits
            // per pixel.
            Dib = std::make_unique<TDib>(*Var->PictureDib);
            Kind = PictureDib;
            const BITMAPINFOHEADER header = HeaderOf(Dib->Bytes());
            NaturalWidth = header.biWidth;
            NaturalHeight = std::abs(header.biHeight);
            RotationMode = RotationFree;
            Palette.reset(TPalette::FromDib(*Dib));
        }
    }
    // Set even when nothing was loaded, for instance for an empty name, so that the next drawing
    // does not rely on derived pictures of the former value.
    NeedsRecalc = 1;
    return true;
}
