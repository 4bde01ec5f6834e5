/*
 * Gives the barcode record its value semantics and its stored form. Construction and assignment go
 * through CopyFrom, which duplicates the two global memory blocks and overwrites the old handles
 * without freeing them, so these must be null or already freed. Save and Load work through the
 * same sequence of fields, and a change to one needs the same change in the other. Load fills a
 * temporary record and assigns it at the very end, so an exception on the way leaves the target
 * alone. The memory blocks and the settings from Variant on are copied but not written by Save.
 */
#include "components/barkern/TBarcodeData.h"

#include "components/lgood/TIO.h"

#include <cstring>
#include <string>

namespace {

// Versions of the record Save writes: 1 for label files before version 10
// (without the printer-side fields), 2 after.
constexpr uint32_t kRecordOld = 1;
constexpr uint32_t kRecordCurrent = 2;

// Answers null both for a null block and when the allocation fails; in the second case the copied
// record simply has no block. The result belongs to the caller.
HGLOBAL CopyBlock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    size_t size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    // GlobalLock gives no usable pointer for a block of size zero, so there is nothing to lock or
    // copy then.
    if (size) {
        std::memcpy(GlobalLock(copy), GlobalLock(block), size);
        GlobalUnlock(copy);
        GlobalUnlock(block);
    }
    return copy;
}

// Never returns, so the checks that call it need no exit of their own.
[[noreturn]] void Damaged(const std::string& what)
{
    throw TXIO("damaged barcode record: " + what);
}

// A byte that stands for a flag: 0 or 1 only.
BYTE ReadFlag(TIO& io, const char* what)
{
    uint8_t v = io.ReadByte();
    // Save reduces its flags to 0 or 1, so a larger value means that the data is damaged or that
    // reading is out of step.
    if (v > 1)
        Damaged(std::string(what) + " is " + std::to_string(v));
    return v;
}

// Both limits are allowed values: with 0 and 4, the text position may be 0 or 4, but -1 and 5 are
// refused.
int32_t ReadIntIn(TIO& io, const char* what, int64_t low, int64_t high)
{
    int32_t v = io.ReadInt();
    if (v < low || v > high)
        Damaged(std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
}

} // namespace

// The defaults belong together: the kind number goes with the name set in the body, and a font
// height of 25 dots at a resolution of 300 is 25 * 72 / 300 = 6 points. The module width of 250
// and bar height of 10000 are micrometres, so 0.25 mm and 10 mm. The zero layout fields mean that
// nothing has been measured yet.
TBarcodeData::TBarcodeData()
    : FirstWord(kBarcodeFirstWord), Kind(24), Rotation(0), HandleMask(0xFF), RotationMode(7),
      MultiLineAllowed(0), FixedLength(0), DesignTolerance(0), Length(0), TextPosition(BarTextBelow),
      TextFont(MakeLogFont("Arial", -25)), BarColor(RGB(0, 0, 0)), FormatId(2003), RawBlock(nullptr),
      DriverDefinition(nullptr), PrinterElement(0), PrinterElementRefused(0), SideMarginFlag(0),
      SideMargins{0, 0}, EngineAnswer(0), SeparateText(0), OptionBits(0), Variant(0), ModuleWidth(250),
      BarHeight(10000), CheckDigit(0), QuietZones(0), FontResolution(300), PrinterClockAllowed(0),
      PrinterClockRefused(0), LayoutDpiX(0), LayoutDpiY(0), LayoutModulesWide(0), LayoutModulesHigh(0)
{
    KindName = "Code 128";
}

TBarcodeData::TBarcodeData(const TBarcodeData& other) : RawBlock(nullptr), DriverDefinition(nullptr)
{
    CopyFrom(other);
}

TBarcodeData& TBarcodeData::operator=(const TBarcodeData& other)
{
    // Without this test, assigning a record to itself would free the blocks before CopyFrom could
    // duplicate them.
    if (this != &other) {
        FreeInternalStructure();
        CopyFrom(other);
    }
    return *this;
}

TBarcodeData::~TBarcodeData() { FreeInternalStructure(); }

void TBarcodeData::FreeInternalStructure()
{
    if (RawBlock)
        GlobalFree(RawBlock);
    if (DriverDefinition)
        GlobalFree(DriverDefinition);
    // Clearing the handles makes a repeated call harmless, which matters because the destructor
    // calls this again after any earlier call.
    RawBlock = nullptr;
    DriverDefinition = nullptr;
}

// Copies every field; the memory blocks are copied, never shared.
void TBarcodeData::CopyFrom(const TBarcodeData& o)
{
    FirstWord = o.FirstWord;
    Kind = o.Kind;
    KindName = o.KindName;
    Rotation = o.Rotation;
    HandleMask = o.HandleMask;
    RotationMode = o.RotationMode;
    MultiLineAllowed = o.MultiLineAllowed;
    FixedLength = o.FixedLength;
    DesignTolerance = o.DesignTolerance;
    Length = o.Length;
    TextPosition = o.TextPosition;
    TextFont = o.TextFont;
    BarColor = o.BarColor;
    FormatId = o.FormatId;
    // A new field that owns memory needs a duplicate here and a release in FreeInternalStructure;
    // a plain assignment would lead to a double free.
    RawBlock = CopyBlock(o.RawBlock);
    DriverDefinition = CopyBlock(o.DriverDefinition);
    PrinterElement = o.PrinterElement;
    PrinterElementRefused = o.PrinterElementRefused;
    SideMarginFlag = o.SideMarginFlag;
    SideMargins[0] = o.SideMargins[0];
    SideMargins[1] = o.SideMargins[1];
    EngineAnswer = o.EngineAnswer;
    SeparateText = o.SeparateText;
    OptionBits = o.OptionBits;
    Variant = o.Variant;
    ModuleWidth = o.ModuleWidth;
    BarHeight = o.BarHeight;
    CheckDigit = o.CheckDigit;
    QuietZones = o.QuietZones;
    FontResolution = o.FontResolution;
    PrinterClockAllowed = o.PrinterClockAllowed;
    PrinterClockRefused = o.PrinterClockRefused;
    LayoutDpiX = o.LayoutDpiX;
    LayoutDpiY = o.LayoutDpiY;
    LayoutModulesWide = o.LayoutModulesWide;
    LayoutModulesHigh = o.LayoutModulesHigh;
}

// The order of the writes is the format. Flags are reduced to 0 or 1 because ReadFlag accepts
// nothing else.
void TBarcodeData::Save(TIO& io, bool current) const
{
    io.WriteULong("BarcodeRecord", current ? kRecordCurrent : kRecordOld);
    io.WriteULong("FirstWord", FirstWord);
    io.WriteInt("Kind", Kind);
    io.WriteString("KindName", KindName);
    io.WriteByte("Rotation", Rotation);
    io.WriteByte("HandleMask", HandleMask);
    io.WriteByte("RotationMode", RotationMode);
    io.WriteByte("MultiLineAllowed", MultiLineAllowed ? 1 : 0);
    io.WriteByte("FixedLength", FixedLength ? 1 : 0);
    io.WriteByte("DesignTolerance", DesignTolerance ? 1 : 0);
    io.WriteInt("Length", Length);
    io.WriteInt("TextPosition", TextPosition);
    io.WriteInt("FontHeight", TextFont.lfHeight);
    io.WriteInt("FontWidth", TextFont.lfWidth);
    io.WriteInt("FontEscapement", TextFont.lfEscapement);
    io.WriteInt("FontOrientation", TextFont.lfOrientation);
    io.WriteInt("FontWeight", TextFont.lfWeight);
    io.WriteByte("FontItalic", TextFont.lfItalic);
    io.WriteByte("FontUnderline", TextFont.lfUnderline);
    io.WriteByte("FontStrikeOut", TextFont.lfStrikeOut);
    io.WriteByte("FontCharSet", TextFont.lfCharSet);
    io.WriteByte("FontOutPrecision", TextFont.lfOutPrecision);
    io.WriteByte("FontClipPrecision", TextFont.lfClipPrecision);
    io.WriteByte("FontQuality", TextFont.lfQuality);
    io.WriteByte("FontPitchAndFamily", TextFont.lfPitchAndFamily);
    // One byte longer than the font's own field and zeroed, so a face name that fills all
    // LF_FACESIZE bytes still ends in a NUL.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, TextFont.lfFaceName, LF_FACESIZE);
    io.WriteCString("FontFace", face);
    io.WriteColor("BarColor", BarColor);
    io.WriteInt("FormatId", FormatId);
    // The older form ends here. The current one appends eight more values, which Load expects only
    // under the newer version number.
    if (!current)
        return;
    io.WriteByte("PrinterElement", PrinterElement ? 1 : 0);
    io.WriteByte("PrinterElementRefused", PrinterElementRefused ? 1 : 0);
    io.WriteByte("SideMarginFlag", SideMarginFlag ? 1 : 0);
    io.WriteInt("SideMargin1", SideMargins[0]);
    io.WriteInt("SideMargin2", SideMargins[1]);
    io.WriteByte("EngineAnswer", EngineAnswer ? 1 : 0);
    io.WriteByte("SeparateText", SeparateText ? 1 : 0);
    io.WriteULong("OptionBits", OptionBits);
}

// The second parameter is ignored, since the version number at the head of the record decides
// which form is read. Settings that are not stored, such as ModuleWidth and RawBlock, keep the
// values the target had before, because the temporary starts as a copy of it.
void TBarcodeData::Load(TIO& io, bool)
{
    // Read into a copy, so that a damaged record changes nothing.
    TBarcodeData r(*this);
    uint32_t version = io.ReadULong();
    if (version != kRecordOld && version != kRecordCurrent)
        Damaged("unknown record version " + std::to_string(version));
    r.FirstWord = io.ReadULong();
    r.Kind = io.ReadInt();
    r.KindName = io.ReadString();
    // A name of 64 characters passes and one of 65 is refused; so is a NUL inside the name, which
    // would cut it short wherever it is used as a C string.
    if (r.KindName.size() > kBarMaxKindName || r.KindName.find('\0') != std::string::npos)
        Damaged("kind name of " + std::to_string(r.KindName.size()) + " characters");
    r.Rotation = io.ReadByte();
    if (r.Rotation > 3)
        Damaged("rotation " + std::to_string(r.Rotation));
    r.HandleMask = io.ReadByte();
    r.RotationMode = io.ReadByte();
    r.MultiLineAllowed = ReadFlag(io, "multi-line flag");
    r.FixedLength = ReadFlag(io, "fixed-length flag");
    r.DesignTolerance = ReadFlag(io, "design tolerance");
    r.Length = ReadIntIn(io, "length", -100000, 100000);
    // The range also admits 2 and 3, which TBarTextPosition does not name; the define dialog shows
    // them as text below the bars.
    r.TextPosition = ReadIntIn(io, "text position", 0, 4);
    // Zeroed first and handed over whole once all of its parts have been read.
    LOGFONT font{};
    font.lfHeight = ReadIntIn(io, "font height", -10000, 10000);
    font.lfWidth = ReadIntIn(io, "font width", -10000, 10000);
    font.lfEscapement = io.ReadInt();
    font.lfOrientation = io.ReadInt();
    font.lfWeight = ReadIntIn(io, "font weight", 0, 1000);
    font.lfItalic = io.ReadByte();
    font.lfUnderline = io.ReadByte();
    font.lfStrikeOut = io.ReadByte();
    font.lfCharSet = io.ReadByte();
    font.lfOutPrecision = io.ReadByte();
    font.lfClipPrecision = io.ReadByte();
    font.lfQuality = io.ReadByte();
    font.lfPitchAndFamily = io.ReadByte();
    io.ReadCString(font.lfFaceName, LF_FACESIZE);
    r.TextFont = font;
    r.BarColor = io.ReadColor();
    r.FormatId = io.ReadInt();
    if (version == kRecordCurrent) {
        r.PrinterElement = ReadFlag(io, "printer element flag");
        r.PrinterElementRefused = ReadFlag(io, "printer element refusal");
        r.SideMarginFlag = ReadFlag(io, "side-margin flag");
        r.SideMargins[0] = ReadIntIn(io, "side margin", -100000, 100000);
        r.SideMargins[1] = ReadIntIn(io, "side margin", -100000, 100000);
        r.EngineAnswer = ReadFlag(io, "engine answer");
        r.SeparateText = ReadFlag(io, "separate-text flag");
        r.OptionBits = io.ReadULong();
    } else {
        // An older record says nothing about these fields. Without the reset they would keep the
        // target's previous values, as the temporary was copied from it.
        r.PrinterElement = r.PrinterElementRefused = r.SideMarginFlag = 0;
        r.SideMargins[0] = r.SideMargins[1] = 0;
        r.EngineAnswer = r.SeparateText = 0;
        r.OptionBits = 0;
    }
    // The printer-side definition belongs to the printer the record was
    // made for; the next processing makes it again.
    if (r.DriverDefinition)
        GlobalFree(r.DriverDefinition);
    // The assignment below duplicates this handle and the temporary's destructor frees it, so it
    // must not go on pointing to the released block.
    r.DriverDefinition = nullptr;
    *this = r;
}
