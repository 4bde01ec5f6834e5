// The engine's own barcode definition dialog (TLabelBarServer::DefineBarcode):
// the kind, the module width and bar height in the label's measurement unit
// (TUnit types: centimetres, inches, printer dots, millimetres), the position of
// the human-readable text and its font, the check digit, quiet zones, a
// fixed number of characters, the printer element and the separate text,
// and the "preview barcode" setting of the caller.
//
// OK checks the numbers (a refusal names the field in the error line and
// keeps the dialog open); the record changes only when the dialog is
// accepted.
#pragma once

#include "components/barkern/TBarcodeData.h"
#include "components/barkern/TLabelBarServer.h"
#include "platform/framework/TComboBoxData.h"
#include "platform/framework/TDialog.h"

class TComboBox;
class TEdit;
class TStatic;

// Control identifiers of the dialog.
enum TBarcodeDefineIds {
    IDC_BAR_KIND = 4101,
    IDC_BAR_MODULE = 4102,
    IDC_BAR_HEIGHT = 4103,
    IDC_BAR_TEXTPOS = 4104,
    IDC_BAR_CHECKDIGIT = 4105,
    IDC_BAR_QUIETZONES = 4106,
    IDC_BAR_FIXEDLENGTH = 4107,
    IDC_BAR_LENGTH = 4108,
    IDC_BAR_PRINTERELEMENT = 4109,
    IDC_BAR_SEPARATETEXT = 4110,
    IDC_BAR_PREVIEW = 4111,
    IDC_BAR_FONT = 4112,
    IDC_BAR_ERROR = 4113,
    IDC_BAR_FONTNAME = 4114,
};

// The dialog's transfer record, in the order of its controls.
struct TBarcodeDefineXfer {
    TComboBoxData Kind;
    char ModuleWidth[16];
    char BarHeight[16];
    TComboBoxData TextPosition;
    WORD CheckDigit;
    WORD QuietZones;
    WORD FixedLength;
    char Length[8];
    WORD PrinterElement;
    WORD SeparateText;
    WORD Preview;
};

class TBarcodeDefineDialog : public TDialog {
public:
    // data is the record edited (changed only by an accepted dialog); the
    // font callback may be empty (the font button then does nothing).
    TBarcodeDefineDialog(TWindow* parent, TBarcodeData& data, const TXY& xy, int unit, bool preview,
                         const TBarFontCallback& fontCallback);

    bool CanClose() override;
    // The preview setting as the user left it (after IDOK).
    bool GetPreview() const { return Xfer.Preview == BF_CHECKED; }
    // The font the user chose with the font button (kept in the working record).
    const LOGFONT& GetWorkingFont() const { return Working.TextFont; }
    // Carries out the font button (also for tests).
    void CmFont();

    TComboBox* KindBox;
    TEdit* ModuleEdit;
    TEdit* HeightEdit;
    TComboBox* TextPosBox;
    TEdit* LengthEdit;
    TStatic* ErrorLine;
    TStatic* FontName;

private:
    void ApplyTo(TBarcodeData& data) const;
    // A length in micrometres as the dialog shows it, and back.
    std::string ToUnit(LONG microns) const;
    bool FromUnit(const char* text, double& microns) const;

    TBarcodeData& Data;
    TBarcodeData Working;
    TXY Xy;
    int Unit;
    TBarFontCallback FontCallback;
    TBarcodeDefineXfer Xfer;

    DECLARE_RESPONSE_TABLE(TBarcodeDefineDialog);
};

// Parses a decimal number written with a point or a comma; false for
// anything else.
bool ParseBarDecimal(const char* text, double& value);
