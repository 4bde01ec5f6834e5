// The engine's inner work for one barcode: its data turned into what the
// encoder takes, the symbol encoded (every warning of the encoder counts as
// a refusal, so invalid GS1 data are never silently drawn), and its layout
// measured in the dots of a device.
#pragma once

#include "components/barkern/TBarcodeData.h"
#include "components/barkern/TBarServerBase.h"

#include <memory>
#include <string>
#include <string_view>

struct zint_symbol;

struct TZintDeleter {
    void operator()(zint_symbol* s) const;
};
// An encoded symbol is only read once made, and may be shared: the same
// data with the same settings give the same symbol (see EncodeBarcode).
using TZintSymbol = std::shared_ptr<const zint_symbol>;

// A barcode laid out in device dots, before its rotation.
struct TBarLayout {
    TZintSymbol Symbol;   // encoded, with its vector output
    int ModuleX = 1;      // dots per module across
    int ModuleY = 1;      // dots per module along the bars
    double UnitsWide = 0; // the symbol's size in modules (quiet zones included)
    double UnitsHigh = 0;
    double DotsPerUnitX = 1; // dots per unit of the encoder's drawing: the module, or for a
    double DotsPerUnitY = 1; // kind of fixed size what gives it that size
    int BarsWidth = 0;    // the symbol in dots
    int BarsHeight = 0;
    int TextHeight = 0;   // the human-readable line with its gap, 0 when none
    int Width = 0;        // everything, in dots
    int Height = 0;
    bool TextAbove = false;
    std::string Text;     // human-readable text (UTF-8), empty when none shown
    int FontHeight = 0;   // character height of the text in dots
    std::string Encoded;  // the data as the encoder took them (its input mode)
};

// The most dots a barcode may measure along either side.
constexpr int kBarMaxDots = 32000;
// The size of a MaxiCode symbol (quiet zones apart), fixed by its standard.
constexpr LONG kMaxiCodeWidthUm = 28140;
constexpr LONG kMaxiCodeHeightUm = 26910;

// Dots per module of a module width in micrometres at dotsPerInch and
// zoom percent; at least 1.
int ModuleDots(LONG moduleWidthUm, int dotsPerInch, int zoom);
// A length in micrometres in dots; rounded, never negative.
int MicronsToDots(LONG microns, int dotsPerInch, int zoom);

// Encodes text (UTF-16) with the settings of data and lays it out at the
// given resolution. 0, or a TBarcodeError with the reason in message
// (BarcodeTooLarge for a barcode beyond kBarMaxDots). With
// data.DesignTolerance set, data that cannot be encoded are replaced by a
// sample of the kind, so a barcode is still shown.
int LayoutBarcode(const TBarServerBase* engine, const TBarcodeData& data, std::u16string_view text, int dpiX,
                  int dpiY, int zoom, TBarLayout& layout, std::string& message);

// Only the encoding (no layout): 0 or the error, with the reason. The last
// few symbols a thread encoded are kept and given again for the same data
// and settings: a label's barcode is encoded to measure it when its value is
// set, then again to draw it.
int EncodeBarcode(const TBarServerBase* engine, const TBarcodeData& data, std::u16string_view text,
                  TZintSymbol& symbol, std::string& message, float heightModules = 0,
                  std::string* encoded = nullptr);

// Whether a kind's symbols are matrices or stacks whose height follows from
// their rows (two-dimensional), and whether they have a fixed size.
bool KindIsTwoDimensional(const TBarcodeKindInfo& kind);
bool KindHasFixedSize(const TBarcodeKindInfo& kind);
// Whether the printers of the maker's family can draw the kind themselves
// and fill it from a variable they keep.
bool KindPrintableByPrinter(int kind);
