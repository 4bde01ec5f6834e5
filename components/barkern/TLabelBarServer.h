// The barcode engine as one label uses it: every call that makes, measures,
// fits, checks, paints, defines or stores a barcode of the label. It is made
// from the program's engine (TBarServerBase) and told the label's printer.
//
// Every measuring call takes the label's scale record of the output (TXY):
// barcodes are encoded and measured in the dots of that scale, so on the
// printer's scale module widths are whole printer dots.
//
// Sizes: ProcessBarcode and ResizeBarcode take and give the barcode's size
// in label units (hundredths of a millimetre); the allowed sizes written
// into the two TAxisData lists, and the standard's sizes, are in the dots of
// the scale given. The X list describes the barcode across its bars (its
// width before rotation): Value1 is the symbol's width in modules and Steps
// the allowed module widths in dots, so the allowed widths are
// Value1 x Steps[i]. The Y list for linear kinds has no steps (any bar
// height from Value1 dots, plus Value3 dots of text); for two-dimensional
// kinds it describes the height as the X list the width.
#pragma once

#include "components/barkern/TBarcodeData.h"
#include "components/barkern/TBarServerBase.h"
#include "components/lgood/TDeviceScale.h"
#include "platform/win/gdi/Gdi.h"

#include <functional>
#include <string>

class TIO;
class TWindow;

// The font of the human-readable text as the font callback offers and
// returns it: the LOGFONT, its size in tenths of a point (which wins over
// lfHeight when set) and its colour. PrinterDC comes null from the engine:
// the caller's callback gives the font dialog the label's printer context.
struct TBarFontChoice {
    HDC PrinterDC = nullptr;
    LOGFONT Font{};
    int PointSize = 0;  // tenths of a point
    COLORREF Color = 0;
};
// Shows a font dialog for the owner window; true with the choice in the
// record, false when cancelled.
using TBarFontCallback = std::function<bool(HWND owner, TBarFontChoice& choice)>;

// GetSpecificData's query of the kind's printer capabilities, and its
// answer when it knows the query.
constexpr int BarQueryPrinterData = 8;
constexpr int BarSpecificAnswered = 1000;
// Bit of the answer: the printer can keep the barcode's variable itself.
constexpr int BarCapPrinterData = 0x08;

// Most module widths (in dots) the allowed-size lists offer.
constexpr int kBarMaxModuleSteps = 20;

class TLabelBarServer {
public:
    explicit TLabelBarServer(TBarServerBase* engine);
    TLabelBarServer(const TLabelBarServer&) = delete;
    TLabelBarServer& operator=(const TLabelBarServer&) = delete;
    ~TLabelBarServer();

    TBarServerBase* GetEngine() const { return engine_; }

    // The label's printer (its device name) and whether the label lets the
    // printer's driver draw barcodes itself.
    void SetPrinter(const char* deviceName, bool useDriverFeatures);
    template <class Printer>
        requires requires(const Printer& p) { p.DeviceName.c_str(); }
    void SetPrinter(const Printer& printer, bool useDriverFeatures)
    {
        SetPrinter(printer.DeviceName.c_str(), useDriverFeatures);
    }
    const std::string& GetPrinterName() const { return printerName_; }
    bool GetUseDriverFeatures() const { return useDriverFeatures_; }

    // Fills a new barcode's record: the default kind (SetDefaultBarcode),
    // its format and name, the engine's quiet-zone setting, a text font of
    // 8 points in the dots of xy.
    void SetDefaults(const TXY& xy, TBarcodeData& data);
    // The kind (and variant) that SetDefaults gives from now on; false,
    // changing nothing, for a kind the engine does not have.
    bool SetDefaultBarcode(int kind, int variant);
    int GetDefaultKind() const { return defaultKind_; }

    // Encodes text (length UTF-16 units, or -1 up to its zero) with data and
    // measures it at xy: 0 with the barcode's size (label units, after its
    // rotation) in size and the allowed sizes in x and y; else a
    // TBarcodeError, and size and the lists are left alone. Sets the
    // record's handle mask, its printer answer and, for a printer element
    // the printer can draw, its printer-side definition.
    int ProcessBarcode(const TXY& xy, TBarcodeData& data, const WCHAR* text, int length, TAxisData& x,
                       TAxisData& y, TLSize& size);
    // The reason why text cannot be encoded with data, NUL-terminated, in at
    // most size bytes of buffer; empty when it can. selector is accepted for
    // the callers' sake. Answers the length written.
    int GetAdvancedError(TBarcodeData data, const WCHAR* text, int length, char* buffer, int size, int selector);
    // Whether the barcode's size at xy is within the standard of its kind:
    // 0 within, 1 too small, 2 too large; the standard's smallest and largest
    // sizes (dots of xy, after rotation) in standard. 0 also for data that
    // cannot be encoded. engine may be null.
    int BarcodeStandard(const TXY& xy, TBarcodeData& data, const WCHAR* text, int length,
                        TBarcodeStandard& standard, TBarServerBase* engine);
    // Fits the record's module width (and the bar height of linear kinds) so
    // that the barcode comes as near as it can to size (label units, after
    // rotation) without exceeding it; never below one dot per module.
    // reach lets the width exceed size by that factor: a barcode fitted
    // to its frame on another printer's resolution keeps its module, which
    // in whole dots of this printer may come out a little wider than the
    // frame (a floor there would halve a two-dot module).
    // Answers 0, or BarcodeInvalidOption for an unknown kind.
    int ResizeBarcode(const TXY& xy, TBarcodeData& data, const TLSize& size, double reach = 1.0);
    // Paints the barcode into rect (label units) on dc: rect is converted
    // with xy and moved by -origin (device units), the barcode as measured
    // last is scaled into it, turned by the record's rotation, in its bar
    // colour, with its human-readable text. Answers 0, or the error that
    // stopped it (nothing painted).
    int PaintBarcode(const TXY& xy, HDC dc, const RECT& rect, POINT origin, TBarcodeData& data, const WCHAR* text,
                     int length);

    bool GetBarcodeName(int kind, char* name, int size) const;
    bool GetBarcodeName(int kind, std::string& name) const;

    // Engine data about a kind: query BarQueryPrinterData answers
    // BarSpecificAnswered with the capability bits in value; 0 (value
    // untouched) for any other query or an unknown kind.
    int GetSpecificData(TBarcodeData* data, int kind, int query, void* in, int* value, int, int);

    // The engine's barcode definition dialog for the record: 0 when the user
    // accepted (the record then holds the choice), 1 when cancelled (the
    // record is unchanged). unit is the label's measurement unit; preview
    // the "preview barcode" setting the dialog shows and may change. Defined
    // with the dialog (TBarcodeDefineDialog.cpp) in the components' windows
    // library: only the windows call it.
    int DefineBarcode(const TXY& xy, TBarcodeData& data, TWindow* parent, int unit, bool& preview);
    void SetFontCallback(TBarFontCallback callback) { fontCallback_ = std::move(callback); }
    const TBarFontCallback& GetFontCallback() const { return fontCallback_; }

    // The engine's layout settings of a record, written after
    // TBarcodeData::Save and read after TBarcodeData::Load. LoadBarcode
    // throws TXIO on a damaged or truncated record, leaving data unchanged.
    int SaveBarcode(TIO& io, const TBarcodeData& data);
    int LoadBarcode(TIO& io, TBarcodeData& data);

private:
    void UpdatePrinterAnswer(TBarcodeData& data, const std::u16string& text) const;

    TBarServerBase* engine_;
    std::string printerName_;
    bool useDriverFeatures_ = false;
    int defaultKind_ = 24;
    int defaultVariant_ = 0;
    TBarFontCallback fontCallback_;
};

// The text of a wide string given with a length or -1 up to its zero.
std::u16string BarcodeText(const WCHAR* text, int length);
