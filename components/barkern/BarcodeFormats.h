// The data formats of the barcode engine: the character sets that groups of
// barcode kinds can encode. The designer turns each into a character-set
// format of its variables; digits-only kinds use the designer's own format 1
// and kinds that take any character its format 0, so neither is listed here.
//
//   2001 "Code 39"        0-9 A-Z - . blank $ / + %
//   2002 "ASCII"          codes 1 to 127 (Code 39 Full ASCII, Code 93,
//                         Codablock-F, Code 49)
//   2003 "Code 128"       codes 1 to 127 and the function characters FNC1 to
//                         FNC4, written as the codes 188 to 191
//   2004 "Codabar"        0-9 - $ : / . + and the start and stop characters
//                         A B C D
//   2005 "Code 11"        0-9 -
//   2006 "GS1"            the GS1 character set 82 (0-9 A-Z a-z and
//                         ! " % & ' ( ) * + , - . / : ; < = > ? _) and FNC1
//                         (code 188), which ends an element of variable length
//   2007 "Postal A-Z 0-9" 0-9 A-Z (Royal Mail 4-State, KIX)
#pragma once

#include "components/barkern/BarkernRecords.h"


enum TBarcodeFormatId {
    BarFormatAny = 0,      // the designer's format of every character
    BarFormatDigits = 1,   // the designer's digits-only format
    BarFormatCode39 = 2001,
    BarFormatAscii = 2002,
    BarFormatCode128 = 2003,
    BarFormatCodabar = 2004,
    BarFormatCode11 = 2005,
    BarFormatGs1 = 2006,
    BarFormatPostal = 2007,
};

// The code that stands for FNC1 in barcode data (FNC2..FNC4 follow it).
constexpr unsigned char kBarcodeFnc1 = 0xBC;

// How many formats the engine has.
int BarcodeFormatCount();

// Writes format index (0-based) as a 52-byte record into out; false (and
// nothing written) for an index outside the list.
bool MakeBarcodeFormatRecord(int index, unsigned char* out);

// Whether the engine format id allows the character code c; false for an
// id that is not one of the engine's.
bool BarcodeFormatAllows(int id, unsigned char c);
