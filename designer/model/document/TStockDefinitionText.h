// The stock definition text: what the stock manager answers for one stock,
// "key=value" lines with no section header, read as the body of a profile
// section. Every reader of a stock (the label setup, its preview, the label
// file reader and the print job) reads it through this class, so the rules
// for keys, defaults, integers, decimals and texts are kept in one place.
//
// The stock manager also lists the stock categories and the stocks of one
// category, each as one text of quoted names followed by commas; the list
// reader is here as well.
#pragma once

#include "components/lgood/TUnit.h"
#include "designer/model/services/TLumoProfile.h"

#include <cstdint>
#include <string>
#include <vector>

// The answer of the stock manager when it could not produce a definition.
constexpr const char* StockErrorText = "*ERROR*";

// Bits of "StockFlags".
constexpr int StockFlagPrinter = 0x1;         // PrnDevice selects the printer
constexpr int StockFlagPrinterSettings = 0x2; // DevMode carries printer settings
constexpr int StockFlagPrintSettings = 0x4;   // PrintPages, DefaultQuantity, LabelProcessingOrder
constexpr int StockFlagBackground = 0x8;      // the background picture keys
constexpr int StockFlagCounted = 0x10;        // printed labels are reported to the stock manager

// The longest length a stock gives (hundredths of a millimetre): the largest
// paper a printer's device mode can describe (32767 tenths of a millimetre).
// Every length of a stock (paper, label, offsets, gaps, corner radius) is
// kept within 0..MaxStockLength where it is read, so that sizes the
// stock manager cannot mean do not overflow the geometry built from them.
constexpr int32_t MaxStockLength = 327670;

// Prefixes of the two companion files a caller makes for a stock's printer
// settings and background picture.
constexpr const char* StockDevModePrefix = "devmode";
constexpr const char* StockPicturePrefix = "bgpic";

class TStockDefinitionText {
public:
    explicit TStockDefinitionText(const std::string& text);

    // True for an empty text (every key then takes its default).
    bool IsEmpty() const { return Empty; }
    // An integer key: leading blanks, an optional minus, then digits up to
    // the first other character; the default when missing or empty.
    int Int(const char* key, int def) const;
    // A text key (at most 4095 characters); the default when missing.
    std::string Text(const char* key, const std::string& def) const;
    // A decimal key (the U keys): a C-library decimal number with "." as
    // the separator; 0 when it does not start with a number, def when the
    // key is missing. Values that are not finite read as 0.
    double Decimal(const char* key, double def = 0.0) const;
    // A U key as a length of the given unit and resolution, as written.
    TUnit Unit(const char* key, int unitType, int resolution) const;
    // The same length kept within 0..MaxStockLength.
    TUnit Length(const char* key, int unitType, int resolution) const;

    // "StockFlags" with the caller's default (the label file reader takes -1).
    int Flags(int def = 0) const { return Int("StockFlags", def); }
    // The unit of the U keys, def when missing; 4 and above taken modulo 4,
    // negative values as 0.
    int UnitType(int def) const;

private:
    mutable TLumoProfile Profile;
    bool Empty;
};

// Keeps a stock's length within 0..MaxStockLength, in its own unit.
void BoundStockLength(TUnit& length);

// The decimal conversion of the U keys, on a value as written.
double ReadStockDecimal(const std::string& value);

// The names of a stock manager list: field 1, 2, 3 ... (quote '"',
// separator ','), up to the first empty field.
std::vector<std::string> ReadStockNameList(const std::string& list);
// One entry of such a list as the program writes its own: "\"%s\",", with
// a double quote inside the name doubled.
std::string StockNameListEntry(const std::string& name);
