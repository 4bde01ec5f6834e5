// The settings of one barcode, as the barcode engine keeps them: the kind,
// the human-readable text, the colour, the printer element flags the label
// objects read and write directly, and the engine's own layout settings
// (module width, bar height, check digit, quiet zones).
//
// A value type: copying a record copies its memory blocks too, so every
// record owns its own (the engine frees them in the destructor and in
// FreeInternalStructure).
//
// Several fields have a second name under which the barcode wizard knows
// them (BarcodeType for Kind, FixedLengthFlag for FixedLength,
// FixedLengthValue for Length, LineBreaksAllowed for MultiLineAllowed,
// VariableContents for DesignTolerance, CharsetFormat for FormatId): both
// names are the same storage.
//
// Storage (Save/Load here, the engine's layout settings through
// TLabelBarServer::SaveBarcode/LoadBarcode) is described in
// docs/file-encoding.md. A reader that meets a damaged or truncated record
// throws TXIO and leaves the record it was reading into as it was.
#pragma once

#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <string>

class TIO;

// A size in device dots or label units, as the engine's calls name it.
struct TLSize {
    LONG cx = 0;
    LONG cy = 0;
};

// The sizes the standard of a symbology allows for a barcode, in the dots of
// the printer it was measured for.
struct TBarcodeStandard {
    TLSize Minimum;
    TLSize Maximum;
};

// Positions of the human-readable text (TextPosition).
enum TBarTextPosition {
    BarTextNone = 0,
    BarTextBelow = 1,
    BarTextAbove = 4,  // the other side: over the bars
};

// The value of OptionBits that marks that the printer keeps the barcode's
// variable.
constexpr DWORD BarOptionPrinterVariable = 2;

class TBarcodeData {
public:
    TBarcodeData();
    TBarcodeData(const TBarcodeData& other);
    TBarcodeData& operator=(const TBarcodeData& other);
    ~TBarcodeData();

    // Writes the record; current selects the form of label files of version
    // 10 and later (an older form leaves the printer-side fields out).
    void Save(TIO& io, bool current) const;
    // Reads a record written by Save (in either form). Throws TXIO on a
    // damaged or truncated record; the record is then unchanged.
    void Load(TIO& io, bool current);
    // Frees the memory blocks (RawBlock, DriverDefinition).
    void FreeInternalStructure();

    // ---- the fields, in the order of the record
    DWORD FirstWord;                 // record mark of the engine (kBarcodeFirstWord)
    union {
        LONG Kind;                   // barcode kind (BarcodeKinds.h)
        LONG BarcodeType;
    };
    std::string KindName;            // display name of the kind
    BYTE Rotation;                   // quarter turns 0-3, counter-clockwise
    BYTE HandleMask;                 // selection handles the barcode offers
    BYTE RotationMode;               // allowed quarter turns (as the object's)
    union {
        BYTE MultiLineAllowed;       // multi-line variables allowed
        BYTE LineBreaksAllowed;
    };
    union {
        BYTE FixedLength;            // the data have exactly Length characters
        BYTE FixedLengthFlag;
    };
    union {
        BYTE DesignTolerance;        // the contents stand for a variable's design-time value
        BYTE VariableContents;
    };
    union {
        LONG Length;                 // fixed length, or most characters (0 or less: no limit)
        LONG FixedLengthValue;
    };
    LONG TextPosition;               // TBarTextPosition
    LOGFONT TextFont;                // human-readable text; lfHeight in printer dots at FontResolution
    TColor BarColor;                 // colour of the bars and text
    union {
        LONG FormatId;               // data format (character set)
        LONG CharsetFormat;
    };
    HGLOBAL RawBlock;                // raw barcode block of old label files (owned)
    HGLOBAL DriverDefinition;        // printer-side definition for the driver (owned)
    BYTE PrinterElement;             // the printer draws this barcode itself
    BYTE PrinterElementRefused;      // ... but the current printer cannot
    BYTE SideMarginFlag;             // SideMargins narrow the element's rectangle
    LONG SideMargins[2];             // in device dots; the first is used
    BYTE EngineAnswer;               // the current printer can draw this barcode itself
    BYTE SeparateText;               // the text goes to the printer as a text object
    DWORD OptionBits;                // BarOptionPrinterVariable

    // ---- the engine's own settings
    LONG Variant;                    // variant of the kind (0: the kind itself)
    LONG ModuleWidth;                // X dimension in micrometres
    LONG BarHeight;                  // height of the bars of linear kinds in micrometres
    BYTE CheckDigit;                 // add the optional check digit of the kind
    BYTE QuietZones;                 // include the quiet zones of the standard
    LONG FontResolution;             // dots per inch that TextFont.lfHeight is given in
    BYTE PrinterClockAllowed;        // printer-kept dates and times may be used
    BYTE PrinterClockRefused;        // ... but the current printer cannot
    // The resolution the barcode was last measured at (not stored): painting
    // scales that layout into the rectangle it is given.
    LONG LayoutDpiX;
    LONG LayoutDpiY;
    // The symbol's size in modules at the last measuring (not stored):
    // fitting works out module widths from it.
    double LayoutModulesWide;
    double LayoutModulesHigh;

private:
    void CopyFrom(const TBarcodeData& other);
};

// The record mark the engine writes as FirstWord.
constexpr DWORD kBarcodeFirstWord = 0x4B424344; // "DCBK"

// Limits the readers hold records to.
constexpr LONG kBarMaxModuleWidth = 20000;  // 20 mm
constexpr LONG kBarMaxBarHeight = 1000000;  // 1 m
constexpr size_t kBarMaxKindName = 64;
