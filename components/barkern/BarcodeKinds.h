// The barcode kinds of the engine.
//
// A kind is a symbology (or a symbology with GS1 data) that the engine can
// encode, under a number that labels store. The numbers never change; gaps
// are left free for kinds to come. Rules the designer keeps for some kinds:
// 9 (Interleaved 2 of 5) needs an even number of digits, 26 (GS1-128) takes
// only the output of a GS1-128 function, 26, 29, 72 and 76 carry GS1 data,
// and so do 24 (Code 128), 71 (Data Matrix) and 75 (QR Code) when their data
// start with FNC1 (code 188): they are then made as GS1-128, GS1 Data Matrix
// and GS1 QR Code; 49 (MaxiCode) has a fixed size, so a barcode of it
// ignores stored default sizes.
//
//    1 Code 11                   30 GS1 DataBar Omnidirectional
//    2 Standard 2 of 5           31 GS1 DataBar Limited
//    3 Industrial 2 of 5         32 GS1 DataBar Expanded
//    4 Code 39                   33 GS1 DataBar Stacked
//    5 Code 39 Full ASCII        34 GS1 DataBar Stacked Omnidirectional
//    6 LOGMARS                   35 GS1 DataBar Expanded Stacked
//    7 Code 93                   40 PDF417
//    8 Codabar                   41 Compact PDF417
//    9 Interleaved 2 of 5        42 MicroPDF417
//   10 ITF-14                    43 Codablock-F
//   11 MSI Plessey               44 Code 16K
//   12 Pharmacode                45 Code 49
//   13 PZN                       49 MaxiCode
//   14 Code 32                   70 Aztec Code
//   15 Deutsche Post Leitcode    71 Data Matrix
//   16 Deutsche Post Identcode   72 GS1 Data Matrix
//   17 EAN-8                     75 QR Code
//   18 EAN-13                    76 GS1 QR Code
//   19 UPC-A                     77 Micro QR Code
//   20 UPC-E                     90 POSTNET
//   21 ISBN                      91 PLANET
//   22 EAN-14                    92 USPS Intelligent Mail
//   24 Code 128                  93 Royal Mail 4-State
//   26 GS1-128                   94 KIX
//   29 SSCC-18
#pragma once

#include "components/barkern/BarkernRecords.h"

// What the engine tells about one kind.
struct TBarcodeKindInfo {
    int Kind;
    const char* Code;       // short code, see TBarcodeInfo
    const char* Name;       // display name
    int FormatID;           // data format (TBarcodeFormatId)
    int MinLength;          // fewest data characters
    int MaxLength;          // most data characters, 0 = only the capacity limits
    DWORD Flags;            // TBarcodeInfo::Flags, HumanReadable excepted (the engine asks its encoder)
    WORD Group;             // TBarcodeInfo::Group
    const char* SampleData; // data the kind encodes (GS1 kinds: "[AI]value" element strings)
    // For the engine itself: the symbology number of its encoding library,
    // and whether the data go to it as GS1 element strings.
    int EncoderSymbology;
    bool Gs1Input;
};

// How many kinds, and the kind at index (0-based, in kind number order).
int BarcodeKindCount();
const TBarcodeKindInfo* BarcodeKindAt(int index);
// The kind with this number, or null.
const TBarcodeKindInfo* FindBarcodeKind(int kind);
