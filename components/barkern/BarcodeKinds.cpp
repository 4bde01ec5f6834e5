/*
 * Holds the engine's barcode kinds in one constant table and hands out pointers into it, either by
 * position for listing or by the stored kind number. The table lives as long as the program, so
 * callers never free what they get. Kind numbers, not encoder symbologies, identify a row: 17 and
 * 18 share BARCODE_EANX and differ in length (7 to 8 against 12 to 13 digits), while 71 and 72
 * share BARCODE_DATAMATRIX and differ in Gs1Input. A symbology therefore cannot be mapped back to
 * a single kind.
 */
#include "components/barkern/BarcodeKinds.h"

#include "components/barkern/BarcodeFormats.h"

#include <zint.h>

namespace {

using F = TBarcodeInfo::Flags;
using G = TBarcodeInfo::Group;

// The length limits of a row count the data handed in, which may leave the check digit out. ITF-14
// takes exactly 13 digits for a symbol of 14. EAN-13 takes 12 or 13: its sample 400638133393 has a
// weighted sum of 89, so the check digit is 1 and the full number 4006381333931.
constexpr DWORD kCheck = F::CheckCharacter;
// Not the same as the group TwoD: the stacked DataBar kinds 33, 34 and 35 carry this flag but are
// grouped under Gs1Logistics. Every row of the group TwoD does have the flag.
constexpr DWORD k2D = F::TwoDimensional;
// Goes together with two other columns: the rows with this flag (26, 29, 32, 35, 72 and 76) are
// exactly those with BarFormatGs1 and with Gs1Input true. A new GS1 kind needs all three. Kinds
// that take a bare 13-digit number, such as 30, have none of them although their group is
// Gs1Logistics.
constexpr DWORD kGs1 = F::Gs1Data;
// Set for kinds 90 to 94. The two Deutsche Post kinds, 15 and 16, are in the group Mail without
// it, so the group alone does not tell whether a kind has this flag.
constexpr DWORD kPost = F::Postal;

// Two elements: 01 with a 14-digit article number, whose last digit 3 is the check digit of
// 0950110153000, then 10 with the batch ABC. The element of variable length stands last, so
// nothing has to end it. The square brackets only mark the identifiers; they are not in the
// character set of BarFormatGs1.
constexpr const char kGs1Sample[] = "[01]09501101530003[10]ABC";

// In kind number order.
const TBarcodeKindInfo kKinds[] = {
    {1, "CODE11", "Code 11", BarFormatCode11, 1, 0, kCheck, G::Linear, "123-45", BARCODE_CODE11, false},
    {2, "S2OF5", "Standard 2 of 5", BarFormatDigits, 1, 0, 0, G::Linear, "12345", BARCODE_C25STANDARD, false},
    {3, "IND2OF5", "Industrial 2 of 5", BarFormatDigits, 1, 0, 0, G::Linear, "12345", BARCODE_C25IND, false},
    {4, "CODE39", "Code 39", BarFormatCode39, 1, 0, 0, G::Linear, "CODE 39", BARCODE_CODE39, false},
    {5, "CODE39FA", "Code 39 Full ASCII", BarFormatAscii, 1, 0, 0, G::Linear, "Code 39", BARCODE_EXCODE39, false},
    {6, "LOGMARS", "LOGMARS", BarFormatCode39, 1, 0, 0, G::Linear, "LOGMARS", BARCODE_LOGMARS, false},
    {7, "CODE93", "Code 93", BarFormatAscii, 1, 0, kCheck, G::Linear, "CODE 93", BARCODE_CODE93, false},
    {8, "CODABAR", "Codabar", BarFormatCodabar, 3, 0, 0, G::Linear, "A123456B", BARCODE_CODABAR, false},
    {9, "I2OF5", "Interleaved 2 of 5", BarFormatDigits, 1, 0, 0, G::Linear, "123456", BARCODE_C25INTER, false},
    {10, "ITF14", "ITF-14", BarFormatDigits, 13, 13, kCheck, G::Gs1Logistics, "1234567890123", BARCODE_ITF14,
     false},
    {11, "MSI", "MSI Plessey", BarFormatDigits, 1, 0, 0, G::Linear, "123456", BARCODE_MSI_PLESSEY, false},
    {12, "PHARMA", "Pharmacode", BarFormatDigits, 1, 6, 0, G::Linear, "123456", BARCODE_PHARMA, false},
    {13, "PZN", "PZN", BarFormatDigits, 6, 7, kCheck, G::Linear, "123456", BARCODE_PZN, false},
    {14, "CODE32", "Code 32", BarFormatDigits, 8, 8, kCheck, G::Linear, "12345678", BARCODE_CODE32, false},
    {15, "DPLEIT", "Deutsche Post Leitcode", BarFormatDigits, 13, 13, kCheck, G::Mail, "2134807501640",
     BARCODE_DPLEIT, false},
    {16, "DPIDENT", "Deutsche Post Identcode", BarFormatDigits, 11, 11, kCheck, G::Mail, "21802580906",
     BARCODE_DPIDENT, false},
    {17, "EAN8", "EAN-8", BarFormatDigits, 7, 8, kCheck, G::Retail, "9638507", BARCODE_EANX, false},
    {18, "EAN13", "EAN-13", BarFormatDigits, 12, 13, kCheck, G::Retail, "400638133393", BARCODE_EANX, false},
    {19, "UPCA", "UPC-A", BarFormatDigits, 11, 12, kCheck, G::Retail, "03600029145", BARCODE_UPCA, false},
    {20, "UPCE", "UPC-E", BarFormatDigits, 6, 8, kCheck, G::Retail, "0123456", BARCODE_UPCE, false},
    {21, "ISBN", "ISBN", BarFormatDigits, 9, 13, kCheck, G::Retail, "9780306406157", BARCODE_ISBNX, false},
    {22, "EAN14", "EAN-14", BarFormatDigits, 13, 13, kCheck, G::Gs1Logistics, "0950110153000", BARCODE_EAN14,
     false},
    {24, "CODE128", "Code 128", BarFormatCode128, 1, 0, kCheck, G::Linear, "Code 128", BARCODE_CODE128, false},
    {26, "GS1128", "GS1-128", BarFormatGs1, 1, 0, kCheck | kGs1, G::Gs1Logistics, kGs1Sample, BARCODE_GS1_128,
     true},
    {29, "SSCC18", "SSCC-18", BarFormatGs1, 1, 0, kCheck | kGs1, G::Gs1Logistics, "[00]106141412345678908",
     BARCODE_GS1_128, true},
    {30, "DBOMNI", "GS1 DataBar Omnidirectional", BarFormatDigits, 13, 13, kCheck, G::Gs1Logistics,
     "0950110153000", BARCODE_DBAR_OMN, false},
    {31, "DBLTD", "GS1 DataBar Limited", BarFormatDigits, 13, 13, kCheck, G::Gs1Logistics, "0950110153000",
     BARCODE_DBAR_LTD, false},
    {32, "DBEXP", "GS1 DataBar Expanded", BarFormatGs1, 1, 0, kCheck | kGs1, G::Gs1Logistics, kGs1Sample,
     BARCODE_DBAR_EXP, true},
    {33, "DBSTK", "GS1 DataBar Stacked", BarFormatDigits, 13, 13, kCheck | k2D, G::Gs1Logistics, "0950110153000",
     BARCODE_DBAR_STK, false},
    {34, "DBOMNSTK", "GS1 DataBar Stacked Omnidirectional", BarFormatDigits, 13, 13, kCheck | k2D,
     G::Gs1Logistics, "0950110153000", BARCODE_DBAR_OMNSTK, false},
    {35, "DBEXPSTK", "GS1 DataBar Expanded Stacked", BarFormatGs1, 1, 0, kCheck | kGs1 | k2D, G::Gs1Logistics,
     kGs1Sample, BARCODE_DBAR_EXPSTK, true},
    {40, "PDF417", "PDF417", BarFormatAny, 1, 0, k2D, G::TwoD, "PDF417", BARCODE_PDF417, false},
    {41, "PDF417C", "Compact PDF417", BarFormatAny, 1, 0, k2D, G::TwoD, "Compact PDF417", BARCODE_PDF417COMP,
     false},
    {42, "MICROPDF", "MicroPDF417", BarFormatAny, 1, 0, k2D, G::TwoD, "MicroPDF417", BARCODE_MICROPDF417, false},
    {43, "CODABLOCKF", "Codablock-F", BarFormatAscii, 1, 0, k2D, G::TwoD, "Codablock-F", BARCODE_CODABLOCKF,
     false},
    {44, "CODE16K", "Code 16K", BarFormatCode128, 1, 0, k2D, G::TwoD, "Code 16K", BARCODE_CODE16K, false},
    {45, "CODE49", "Code 49", BarFormatAscii, 1, 0, k2D, G::TwoD, "CODE 49", BARCODE_CODE49, false},
    {49, "MAXICODE", "MaxiCode", BarFormatAny, 1, 0, k2D, G::TwoD, "MaxiCode", BARCODE_MAXICODE, false},
    {70, "AZTEC", "Aztec Code", BarFormatAny, 1, 0, k2D, G::TwoD, "Aztec Code", BARCODE_AZTEC, false},
    {71, "DATAMATRIX", "Data Matrix", BarFormatAny, 1, 0, k2D, G::TwoD, "Data Matrix", BARCODE_DATAMATRIX, false},
    {72, "GS1DM", "GS1 Data Matrix", BarFormatGs1, 1, 0, k2D | kGs1, G::TwoD, kGs1Sample, BARCODE_DATAMATRIX,
     true},
    {75, "QR", "QR Code", BarFormatAny, 1, 0, k2D, G::TwoD, "QR Code", BARCODE_QRCODE, false},
    {76, "GS1QR", "GS1 QR Code", BarFormatGs1, 1, 0, k2D | kGs1, G::TwoD, kGs1Sample, BARCODE_QRCODE, true},
    {77, "MICROQR", "Micro QR Code", BarFormatAny, 1, 0, k2D, G::TwoD, "12345", BARCODE_MICROQR, false},
    {90, "POSTNET", "POSTNET", BarFormatDigits, 5, 11, kCheck | kPost, G::Mail, "12345", BARCODE_POSTNET, false},
    {91, "PLANET", "PLANET", BarFormatDigits, 11, 13, kCheck | kPost, G::Mail, "12345678901", BARCODE_PLANET,
     false},
    {92, "IMAIL", "USPS Intelligent Mail", BarFormatDigits, 20, 31, kPost, G::Mail, "01234567094987654321",
     BARCODE_USPS_IMAIL, false},
    {93, "RM4SCC", "Royal Mail 4-State", BarFormatPostal, 1, 0, kCheck | kPost, G::Mail, "W1J0TR01",
     BARCODE_RM4SCC, false},
    {94, "KIX", "KIX", BarFormatPostal, 1, 0, kPost, G::Mail, "2500GG30250", BARCODE_KIX, false},
};
// Taken from the table itself, so a new row is counted without a change here.
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

} // namespace

int BarcodeKindCount() { return kKindCount; }

// The index is a position, not a kind number. The two drift apart at the gaps: index 0 is kind 1,
// index 21 is kind 22, but index 22 is kind 24.
const TBarcodeKindInfo* BarcodeKindAt(int index)
{
    return index >= 0 && index < kKindCount ? &kKinds[index] : nullptr;
}

// Searches by number because the gaps rule out using it as an index. The first match wins, so each
// number may appear in only one row; an unassigned one such as 23 gives null, which callers must
// expect.
const TBarcodeKindInfo* FindBarcodeKind(int kind)
{
    for (const TBarcodeKindInfo& k : kKinds)
        if (k.Kind == kind)
            return &k;
    return nullptr;
}
