// What the maker's label-printer drivers and the programs that use them
// share: the trailer at the end of the driver's private device-mode area, by
// which a device mode is recognised as one of these drivers', and the
// private area of the virtual label printer.
//
// All layouts are packed and little-endian, exactly as they lie in a device
// mode (in memory, in label files and in the downloader's settings).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr const char* LumoDriverSignature = "LUMOLabel";
constexpr const char* LumoDriverSignature64 = "LUMOLbl64";
constexpr int LumoDriverSignatureSize = 9;

#pragma pack(push, 1)
// The last 15 bytes of the driver's private area.
struct LumoDriverTrailer {
    uint8_t RequestWord[2];      // i16 the designer writes when it binds: 0 off, 1 below version 3, 3 from 3
    uint8_t DriverValue[2];      // i16 the driver's interface value
    uint8_t SecondValue[2];      // i16 kept with the supervisor
    char Signature[LumoDriverSignatureSize];   // no terminator
};
#pragma pack(pop)
static_assert(sizeof(LumoDriverTrailer) == DEVMODE_TRAILER_SIZE);
static_assert(offsetof(LumoDriverTrailer, Signature) == 6);

// The 9 bytes at offset 6 of a trailer are one of the two signatures.
bool IsLumoDriverSignature(const void* trailer);
// dmDriverExtra is 15 or more and the trailer that ends at dmSize +
// dmDriverExtra carries a signature. size is the number of bytes at dm that
// may be read; a device mode that claims more than that has no trailer.
bool IsLumoDriverDevMode(const DEVMODE* dm, size_t size);
// The trailer of a device mode of size bytes, or null (see above).
LumoDriverTrailer* GetLumoDriverTrailer(DEVMODE* dm, size_t size);
const LumoDriverTrailer* GetLumoDriverTrailer(const DEVMODE* dm, size_t size);

// Field access (little-endian i16).
int16_t TrailerRequestWord(const LumoDriverTrailer& t);
int16_t TrailerDriverValue(const LumoDriverTrailer& t);
int16_t TrailerSecondValue(const LumoDriverTrailer& t);
void SetTrailerRequestWord(LumoDriverTrailer& t, int16_t value);
// Writes a whole trailer: request word, the two driver values and the
// signature ("LUMOLabel", or "LUMOLbl64" for a 64-bit driver).
void WriteLumoDriverTrailer(LumoDriverTrailer& t, int16_t request, int16_t driverValue, int16_t secondValue,
                            bool wide = false);

// ---------------------------------------------------------------- private-area block
// The block that drivers of the family keep in front of the trailer. Its
// header lies at dmSize + dmDriverExtra - 61: four i16 size words e, f, g,
// h. In front of the header lie, from the header backwards: the value array
// (e words of 32 bits), the name table (f entries of g bytes) and h bytes of
// the driver's own, whose third and fourth bytes hold the block's version
// word (the user-interface language word follows it from version 4 on).
// The designer writes the language word; the downloader writes the slot
// table (states, sizes and card file names) into the value array and the
// name table.
constexpr int PrivateBlockHeaderBack = 61;   // header start, counted back from the end
constexpr int PrivateBlockLanguageVersion = 4;

struct LumoPrivateBlock {
    size_t End = 0;          // dmSize + dmDriverExtra
    int ValueCount = 0;      // e
    int NameCount = 0;       // f
    int NameWidth = 0;       // g
    int DriverBytes = 0;     // h
    size_t Values = 0;       // offset of value word 0 from the device mode's start
    size_t Names = 0;        // offset of name entry 0
    long VersionAt = 0;      // offset of the version word (may lie outside: see below)
};

// Reads the block's header of a device mode of size bytes with a trailer.
// False when the private area is too short for the header, a size word is
// negative, or the value array or the name table would reach in front of
// the private area: then none of the block may be written.
bool ReadLumoPrivateBlock(const DEVMODE* dm, size_t size, LumoPrivateBlock& block);
// The offset of the language word, when the version word lies inside the
// private area (in front of the trailer) and is 4 or more; -1 otherwise.
long LumoLanguageWordOffset(const DEVMODE* dm, size_t size);

// ---------------------------------------------------------------- virtual label printer
// The private area of the virtual label printer's device mode
// (dmDriverExtra = 64): its settings, then the trailer.
constexpr uint16_t VirtualPrivateVersion = 1;
constexpr int16_t VirtualDriverValue = 6;     // the interface version it reports

#pragma pack(push, 1)
struct TVirtualDevModePrivate {
    uint8_t Version[2];          // u16, VirtualPrivateVersion
    uint8_t DpiX[2];             // u16 dots per inch
    uint8_t DpiY[2];
    uint8_t Darkness[2];         // i16, 0..30
    uint8_t Speed[2];            // i16, millimetres per second, 25..300
    uint8_t Rotate180[2];        // i16, 0 or 1
    char Model[32];              // zero-terminated
    uint8_t Reserved[5];         // 0
    LumoDriverTrailer Trailer;
};
#pragma pack(pop)
static_assert(sizeof(TVirtualDevModePrivate) == 64);
static_assert(offsetof(TVirtualDevModePrivate, Model) == 12 && offsetof(TVirtualDevModePrivate, Trailer) == 49);

// The larger private area of the virtual label printer, used when it answers
// as interface version 7 or later (dmDriverExtra = 128): the same settings,
// then the slots of the driver parameters the designer may write, the
// language block and the trailer. The device-mode offset of a parameter is
// counted back from the end of the device mode (dmSize + dmDriverExtra).
constexpr uint16_t VirtualPrivateVersionWide = 2;

#pragma pack(push, 1)
struct TVirtualDevModePrivateWide {
    uint8_t Version[2];          // u16, VirtualPrivateVersionWide
    uint8_t DpiX[2];
    uint8_t DpiY[2];
    uint8_t Darkness[2];
    uint8_t Speed[2];
    uint8_t Rotate180[2];        // parameter 304 (i16)
    char Model[32];
    uint8_t Cutter[4];           // parameter 306 (i32)
    uint8_t CutInterval[4];      // parameter 307 (i32)
    uint8_t Param219[4];         // parameter 219 (i32)
    uint8_t Param382[4];         // parameter 382 (i32)
    uint8_t BlockVersion[2];     // i16 version of the language block (4)
    uint8_t Language[2];         // i16 the designer's user-interface language
    uint8_t BlockRest[3];        // the rest of the driver's block (e = 1, f = g = 0, h = 5)
    uint8_t SizeE[2];            // i16 at end - 61: e (4 * e bytes)
    uint8_t SizeF[2];            // i16 at end - 59: f
    uint8_t SizeG[2];            // i16 at end - 57: g (f * g bytes)
    uint8_t SizeH[2];            // i16 at end - 55: h bytes
    uint8_t Reserved[38];
    LumoDriverTrailer Trailer;
};
#pragma pack(pop)
static_assert(sizeof(TVirtualDevModePrivateWide) == 128);
static_assert(offsetof(TVirtualDevModePrivateWide, Cutter) == 44 && offsetof(TVirtualDevModePrivateWide, SizeE) == 67);
static_assert(offsetof(TVirtualDevModePrivateWide, BlockVersion) == 128 - 59 - 4 * 1 - 5);

// The private area of a virtual label printer with memory-card slots
// (dmDriverExtra = 415): the settings and parameter places of the larger
// area, then the block of the family's drivers with room for the slot
// table: 6 bytes of the driver's own (the block version word at 62, the
// language word at 64), a name table of 8 entries of 16 bytes, a value array
// of 40 words, the header (e = 40, f = 8, g = 16, h = 6) and the trailer.
constexpr uint16_t VirtualPrivateVersionCard = 3;
constexpr int VirtualCardValues = 40, VirtualCardNames = 8, VirtualCardNameWidth = 16;

#pragma pack(push, 1)
struct TVirtualDevModePrivateCard {
    uint8_t Version[2];          // u16, VirtualPrivateVersionCard
    uint8_t DpiX[2];
    uint8_t DpiY[2];
    uint8_t Darkness[2];
    uint8_t Speed[2];
    uint8_t Rotate180[2];
    char Model[32];
    uint8_t Cutter[4];
    uint8_t CutInterval[4];
    uint8_t Param219[4];
    uint8_t Param382[4];
    uint8_t BlockRest[2];        // the driver's own bytes
    uint8_t BlockVersion[2];     // i16 version of the block (4)
    uint8_t Language[2];         // i16 the designer's user-interface language
    char Names[VirtualCardNames][VirtualCardNameWidth];   // the card file names of the slots
    uint8_t Values[VirtualCardValues][4];                 // slot states (25 + slot), sizes (29 + slot)
    uint8_t SizeE[2];            // i16 at end - 61: value words
    uint8_t SizeF[2];            // i16 at end - 59: name entries
    uint8_t SizeG[2];            // i16 at end - 57: bytes per name entry
    uint8_t SizeH[2];            // i16 at end - 55: the driver's own bytes
    uint8_t Reserved[38];
    LumoDriverTrailer Trailer;
};
#pragma pack(pop)
static_assert(sizeof(TVirtualDevModePrivateCard) == 415);
static_assert(offsetof(TVirtualDevModePrivateCard, SizeE) == 415 - PrivateBlockHeaderBack);
static_assert(offsetof(TVirtualDevModePrivateCard, Cutter) == offsetof(TVirtualDevModePrivateWide, Cutter));
static_assert(offsetof(TVirtualDevModePrivateCard, BlockVersion) ==
              offsetof(TVirtualDevModePrivateCard, Names) - 6 + 2);

// ---------------------------------------------------------------- driver commands
// The pass-through packet (escape 19): i16 size word (payload + 4), i16
// command word (negated in the confirming send of the extended path), i16
// result word (written by the driver), then the payload.
constexpr int DriverPacketHeader = 6;

// Command numbers and payload sizes of the records the designer asks for
// when it binds a printer, and the offsets it reads.
namespace DriverCmd {
constexpr int Counter = 2, OptionDefault = 3, Drawing = 4, Formats = 5, FontAttributes = 6, Font = 7, Barcode = 8,
              Box = 10, Line = 11, InverseBox = 12, ObjectMode = 13, Clock = 14, ClockList1 = 15, ClockList2 = 16,
              Ellipse = 17, Query6094 = 6094, Band = 6095, MemoryCard = 6100, PictureMemory = 6112,
              StoredPictures = 6113, Picture = 6116, Limits = 6117, Identification = 6123, TagType = 6125,
              CardInfo = 6099, CardDetails = 6122,
              Parameter = 6127, Options = 6132, Status = 6133, ExportTargets = 6134, Colors = 6135,
              DataField = 6141;
} // namespace DriverCmd

namespace DriverRec {
constexpr int CounterSize = 12, OptionDefaultSize = 8, OptionSize = 26, StatusSize = 28, IdentSize = 76,
              BoxSize = 32, LineSize = 20, EllipseSize = 24, InverseSize = 12, ObjectModeSize = 6,
              FontAttrSize = 6, BarcodeSize = 8, ClockSize = 16, ClockEntrySize = 16, DrawingSize = 6,
              LimitsSize = 74, PictureMemorySize = 62, StoredPictureSize = 266, MemoryCardSize = 2322,
              ExportSize = 644, ColorRequestSize = 10, TagTypeSize = 166, DataFieldSize = 314, FormatSize = 52,
              ParameterSize = 43;
// Font query (command 7), by interface version: 26 (below 3), 68 (3 and 4), 128.
constexpr int FontSizeOld = 26, FontSizeMid = 68, FontSizeNew = 128;
int FontQuerySize(int interfaceVersion);
// Identification record: printer language id and model id.
constexpr int IdentLanguage = 66, IdentModel = 68;
// Parameter record (command 6127).
constexpr int ParamId = 2, ParamKind = 4, ParamListLength = 10, ParamValue = 12, ParamOffset = 16, ParamList = 42;
// Memory-card record (6100): eight slot names of 33 bytes from offset 2,
// eight slot file paths of 256 bytes from offset 266, 8 bytes zero.
constexpr int CardSlotNames = 2, CardSlotNameSize = 33, CardSlots = 8;
constexpr int CardSlotFiles = 266, CardSlotFileSize = 256;
// Card information record (6099): two capability words, the slot count,
// the details flag and the 1-based first slot (low byte).
constexpr int CardInfoSize = 30, CardInfoCapsA = 2, CardInfoCapsB = 4, CardInfoSlotCount = 20,
              CardInfoDetails = 22, CardInfoFirstSlot = 24;
// Slot details record (6122): slot names (not read) as in 6100, one flag
// word per slot at 266, plug-in names at 282 and plug-in texts at 546 (33
// bytes each), 8 bytes zero.
constexpr int CardDetailsSize = 818, CardDetailsFlags = 266, CardDetailsPlugins = 282, CardDetailsTexts = 546,
              CardDetailsTextSize = 33;
// Export-target record.
constexpr int ExportCount = 66, ExportNames = 68, ExportNameSize = 64, ExportFlags = 582, ExportMaxTargets = 8;
// Picture-memory record.
constexpr int PicMemSupported = 2, PicMemList1Count = 4, PicMemList1 = 6, PicMemList2Count = 30, PicMemList2 = 32,
              PicMemFlags = 56, PicMemFlagA = 58, PicMemFlagB = 60, PicMemListMax = 12;
// Stored picture: the name from offset 4, zero-terminated.
constexpr int StoredPictureName = 4;
// Format record: name (16 bytes) at 2, id at 18, 256-bit character set at 20.
constexpr int FormatName = 2, FormatNameSize = 16, FormatId = 18, FormatCharset = 20;
// Option record: name (16 bytes) at 2, kind 18, parameter id 20, values 22 and 24.
constexpr int OptionName = 2, OptionKind = 18, OptionParamId = 20, OptionValue1 = 22, OptionValue2 = 24;
// Tag-type and data-field enumeration: index and end word.
constexpr int TagTypeIndex = 2, TagTypeEnd = 4, DataFieldIndex = 4, DataFieldEnd = 10;
// Font query, 128-byte form (the smaller forms are listed in FontLayout).
struct FontLayout {
    int FaceSize, PrinterName, FontId, Scalable, Flags, OneSize, WidthCount, Widths, HeightCount, Heights, Further,
        BaseWidth, BaseHeight, Leading;
};
// The offsets of the form for an interface version; -1 where it has no field.
FontLayout FontQueryLayout(int interfaceVersion);
// Bounds the designer puts on the counts a driver answers (a larger count
// is taken as a broken answer: the list stays empty).
constexpr int MaxOptions = 256, MaxFormats = 1000, MaxClockEntries = 1024, MaxStoredPictures = 4096,
              MaxColors = 4096, MaxTagTypes = 256, MaxDataFields = 256;
} // namespace DriverRec

// Decodes the compressed bitmap stream of CompressBits (the driver's side):
// the stream of size bytes must give exactly expected bytes. False for a
// stream that is damaged, too short or too long, or that reaches before the
// start of its output.
bool DecompressDriverBits(const uint8_t* stream, size_t size, size_t expected, uint8_t* output);

// ---------------------------------------------------------------- page record
#pragma pack(push, 1)
// The page record of a label job (command 6098, 22 bytes): what the driver
// is told about the page it is given next.
struct PrintoutPageRecord {
    int16_t Size = 22;
    int32_t Copies = 1;           // copies of the page's labels
    int16_t CutterParameter = 0;  // driver parameter id of the option applied to the page; 0 none
    int16_t CutInterval = 1;      // labels between cuts or features; 0 no cut
    int16_t MoreLabels = 0;       // the page is not a plain repetition of the one before
    int16_t RfidEncode = 0;
    int16_t DriverMode = 0;       // 3 in driver object mode, else 0
    uint8_t Reserved[6] = {};
};
#pragma pack(pop)
static_assert(sizeof(PrintoutPageRecord) == 22);
static_assert(offsetof(PrintoutPageRecord, Copies) == 2 && offsetof(PrintoutPageRecord, CutterParameter) == 6 &&
              offsetof(PrintoutPageRecord, CutInterval) == 8 && offsetof(PrintoutPageRecord, MoreLabels) == 10 &&
              offsetof(PrintoutPageRecord, RfidEncode) == 12 && offsetof(PrintoutPageRecord, DriverMode) == 14);
