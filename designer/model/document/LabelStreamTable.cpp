// The label file's streams by slot of the label stream.
#include "designer/model/document/LabelStream.h"

namespace {

// Slot 0 is the file's main stream; slots without a name carry nothing.
constexpr const char* StreamNames[57] = {
    "Contents",                       // 0
    "V30 Data",                       // 1
    "V2R3 Data",                      // 2
    "Tolmo",                          // 3  read, never written
    "V2R4 Data",                      // 4
    "V2R5 Data",                      // 5
    "V21R2 Data",                     // 6
    "V21R6 Data",                     // 7
    "Tolmo2",                         // 8  read, never written
    "V26 Data",                       // 9
    "V3 Data",                        // 10
    "V31 Data",                       // 11
    nullptr,                          // 12
    "V32 Data",                       // 13
    "V32 CP Storages",                // 14
    "V32 Background Picture",         // 15
    "V322 Data",                      // 16
    "V33 Data",                       // 17
    "V33 Revision History Data",      // 18
    "V36 Data",                       // 19
    "V364 Data",                      // 20
    nullptr,                          // 21
    "V365 Data",                      // 22
    "V365+ Data",                     // 23
    "V40 Data",                       // 24
    "V401 Data",                      // 25
    "OEM Data",                       // 26
    "V402 Data",                      // 27
    "V403 Data",                      // 28
    "V404 Data",                      // 29
    "RFIDTag Data",                   // 30
    "V41 Data",                       // 31
    nullptr,                          // 32
    "V5 Data",                        // 33
    "V501 Data",                      // 34
    "V502 Data",                      // 35
    nullptr,                          // 36
    "V503 Data",                      // 37
    "Barcodes Data",                  // 38
    "Embedded Graphics Data",         // 39
    nullptr,                          // 40
    "V503 Enh Data",                  // 41
    "RFID Plugin Data",               // 42
    "V52 Data",                       // 43
    nullptr,                          // 44
    "Justification Stream Data",      // 45
    "GS1 128 CheckDigit Stream Data", // 46
    "RTF Variable Height",            // 47
    "GS1 Expanded Stacked",           // 48
    "Marker Line",                    // 49
    "Barcode Mils",                   // 50
    "Barcode Codepage",               // 51
    "V54 Data",                       // 52
    "Barcode Prefered Print",         // 53
    "V6 Data",                        // 54
    "Unicode Texts Data",             // 55
    "V61 Data",                       // 56
};

} // namespace

// The range test comes before the table is indexed, so a negative slot or one from 57 up answers
// null just like an unnamed slot inside the table: 16 gives "V322 Data", while 12, 57 and -1 give
// null. The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* LabelStreamName(int slot)
{
    // The bound repeats the length of StreamNames. A table that grows must raise both, or the
    // names of the added slots are never found.
    return slot >= 0 && slot < 57 ? StreamNames[slot] : nullptr;
}

// The name look-up also does the range check here, so any int may be passed.
bool LabelStreamWritten(int slot)
{
    // Slots 3 and 8 have names so that a reader can find their streams, but they are left out of a
    // save. Slot 8 answers false although it is named, 9 answers true, and 12 answers false for
    // want of a name.
    return LabelStreamName(slot) && slot != 3 && slot != 8;
}
