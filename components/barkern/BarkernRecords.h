// The fixed-size records that the barcode engine hands to its callers.
// Both are packed and little-endian, whatever the machine.
#pragma once

#include "platform/win/types/WinTypes.h"

#pragma pack(push, 1)

// One data format of the engine: the characters a group of barcode kinds
// can encode (52 bytes).
//
//   offset size
//    0      2  record size, 52 (16-bit; lets a reader check what it got)
//    2     16  name, NUL-terminated, the rest zero-filled
//   18      2  format number (signed 16-bit)
//   20     32  the allowed character codes: code c is bit 7 - (c mod 8) of
//              byte c div 8 (the most significant bit first)
struct TBarFormatRecord {
    WORD RecordSize;
    char Name[16];
    SHORT ID;
    BYTE AllowedChars[32];
};

// One barcode kind of the engine (76 bytes), as the barcode list of the tool
// bar shows it.
//
//   offset size
//    0      4  kind number (signed 32-bit): what the engine calls the kind in
//              its records, and what a pick from the list passes back
//    4      2  variant of the kind (0: the kind itself)
//    6      2  data format number (signed 16-bit): 0 any character, 1 digits
//              only, 2001.. a format of the engine (EnumFormats)
//    8     40  display name, NUL-terminated, the rest zero-filled
//   48     12  short code, NUL-terminated (letters and digits only, never
//              changes: "EAN13", "QR")
//   60      2  fewest data characters the kind takes (not counting a check
//              character the engine adds)
//   62      2  most data characters the kind takes; 0 when only the
//              symbology's capacity limits it
//   64      4  flags, TBarcodeInfo::Flags
//   68      2  group in the barcode list, TBarcodeInfo::Group
//   70      2  position of the kind in the list (0-based), also the index of
//              its picture in the list's image strip
//   72      4  reserved, 0
struct TBarcodeInfo {
    enum Flags : DWORD {
        TwoDimensional = 0x01, // a stacked or matrix symbol
        CheckCharacter = 0x02, // the engine adds check characters itself
        Gs1Data = 0x04,        // the data are GS1 element strings
        HumanReadable = 0x08,  // the engine can print the data under the bars
        Postal = 0x10,         // a postal symbology (height-modulated or 4-state)
    };
    enum Group : WORD {
        Linear = 1,      // general one-dimensional symbologies
        Retail = 2,      // EAN and UPC
        Gs1Logistics = 3, // GS1-128, SSCC, ITF-14, GS1 DataBar
        TwoD = 4,        // stacked and matrix symbologies
        Mail = 5,        // postal symbologies
    };

    LONG Kind;
    SHORT Variant;
    SHORT FormatID;
    char Name[40];
    char Code[12];
    SHORT MinLength;
    SHORT MaxLength;
    DWORD FlagBits;
    WORD GroupId;
    WORD ListIndex;
    DWORD Reserved;
};

#pragma pack(pop)

static_assert(sizeof(TBarFormatRecord) == 52);
static_assert(sizeof(TBarcodeInfo) == 76);
