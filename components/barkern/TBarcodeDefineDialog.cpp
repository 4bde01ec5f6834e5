/*
 * Lets the user edit one barcode's settings in a modal dialog. The constructor fills the transfer
 * buffer Xfer from the record; on OK, CanClose checks the edit texts, transfers the controls back
 * into Xfer, has ApplyTo put them into Working, and only then overwrites the caller's record. Font
 * changes go straight into Working, so they are lost on Cancel like everything else. The record
 * keeps sizes in micrometres, while the dialog shows and reads them in the caller's unit through
 * ToUnit and FromUnit.
 */
#include "components/barkern/TBarcodeDefineDialog.h"

#include "components/barkern/BarcodeKinds.h"
#include "components/lgood/TUnit.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

DEFINE_RESPONSE_TABLE1(TBarcodeDefineDialog, TDialog)
    EV_COMMAND(IDC_BAR_FONT, CmFont),
END_RESPONSE_TABLE;

namespace {

// Cuts the text to size - 1 characters; the zero fill guarantees the closing NUL.
void PutText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text.c_str(), size - 1);
}

const char* UnitName(int unit)
{
    switch (unit) {
    case TUnit::Inches: return "in";
    case TUnit::Dots: return "dots";
    case TUnit::Millimetres: return "mm";
    default: return "cm";
    }
}

// Needs at least one decimal: the point is what stops the loop from removing zeros of the whole
// number. "10.000" shrinks to "10." and then loses its point, whereas a plain "10" would become
// "1".
std::string Decimal(double value, int decimals)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // "0.250" reads better as "0.25", "10.000" as "10".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// The sign of lfHeight is dropped, so a height of -25 at 300 dots per inch gives 25 * 72 / 300 =
// 6.0 pt. A resolution of zero or less shows 0.0 pt rather than dividing by it. The name is
// limited to 31 characters, so a face field without a NUL is not read past its end.
std::string FontDescription(const LOGFONT& f, LONG resolution)
{
    char buf[96];
    double points = resolution > 0 ? std::labs(long(f.lfHeight)) * 72.0 / resolution : 0;
    std::snprintf(buf, sizeof buf, "%.31s, %.1f pt", f.lfFaceName, points);
    return buf;
}

} // namespace

// Accepts a comma or a point as the decimal sign and spaces on either side, so " 0,25 " gives
// 0.25. The number must use up the whole text: "1,000.5" turns into "1.000.5", where strtod stops
// at the second point, and is refused. Empty or blank text and infinite values are refused as
// well. After a refusal, value may still have been changed.
bool ParseBarDecimal(const char* text, double& value)
{
    if (!text)
        return false;
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t start = s.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    s = s.substr(start);
    for (char& c : s)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Micrometres divided by 10 are hundredths of a millimetre, the measure in which TUnit gives the
// size of a unit. In millimetres 250 gives 0.25. Inches get four decimals because the same step is
// a larger length there.
std::string TBarcodeDefineDialog::ToUnit(LONG microns) const
{
    const double perUnit = TUnit::HundredthsPerUnit(Unit, Xy.dotsPerInchX);
    return Decimal(microns / 10.0 / perUnit, Unit == TUnit::Dots ? 1 : Unit == TUnit::Inches ? 4 : 3);
}

// The reverse of ToUnit: one inch gives 25400. When the text is no number, microns keeps its
// value, and ApplyTo relies on this for its defaults.
bool TBarcodeDefineDialog::FromUnit(const char* text, double& microns) const
{
    double value = 0;
    if (!ParseBarDecimal(text, value))
        return false;
    microns = value * TUnit::HundredthsPerUnit(Unit, Xy.dotsPerInchX) * 10.0;
    return std::isfinite(microns);
}

// The record is copied into Working, and the caller's own stays untouched until CanClose accepts
// the input. A unit number outside the known range falls back to millimetres.
TBarcodeDefineDialog::TBarcodeDefineDialog(TWindow* parent, TBarcodeData& data, const TXY& xy, int unit,
                                           bool preview, const TBarFontCallback& fontCallback)
    : TDialog(parent, 0, "Barcode definition"), Data(data), Working(data), Xy(xy),
      Unit(unit >= 0 && unit < TUnit::UnitCount ? unit : TUnit::Millimetres), FontCallback(fontCallback), Xfer{}
{
    const std::string unitName = UnitName(Unit);
    new TStatic(this, -1, "Barcode kind:");
    KindBox = new TComboBox(this, IDC_BAR_KIND);
    new TStatic(this, -1, ("Module width (" + unitName + "):").c_str());
    ModuleEdit = new TEdit(this, IDC_BAR_MODULE, sizeof(Xfer.ModuleWidth));
    new TStatic(this, -1, ("Bar height (" + unitName + "):").c_str());
    HeightEdit = new TEdit(this, IDC_BAR_HEIGHT, sizeof(Xfer.BarHeight));
    new TStatic(this, -1, "Human-readable text:");
    TextPosBox = new TComboBox(this, IDC_BAR_TEXTPOS);
    new TCheckBox(this, IDC_BAR_CHECKDIGIT, "Add check digit");
    new TCheckBox(this, IDC_BAR_QUIETZONES, "Quiet zones");
    new TCheckBox(this, IDC_BAR_FIXEDLENGTH, "Fixed number of characters");
    new TStatic(this, -1, "Characters:");
    LengthEdit = new TEdit(this, IDC_BAR_LENGTH, sizeof(Xfer.Length));
    new TCheckBox(this, IDC_BAR_PRINTERELEMENT, "Printed by the printer");
    new TCheckBox(this, IDC_BAR_SEPARATETEXT, "Text as a separate text");
    new TCheckBox(this, IDC_BAR_PREVIEW, "Preview barcode");
    FontName = new TStatic(this, IDC_BAR_FONTNAME, FontDescription(Working.TextFont, Working.FontResolution).c_str());
    new TButton(this, IDC_BAR_FONT, "Font...");
    ErrorLine = new TStatic(this, IDC_BAR_ERROR, "");
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");

    for (int i = 0; i < BarcodeKindCount(); ++i) {
        const TBarcodeKindInfo* k = BarcodeKindAt(i);
        // Each entry carries its kind number as item data, so ApplyTo can read the choice back
        // without depending on the order of the list. The entry for the record's present kind is
        // selected.
        Xfer.Kind.AddStringItem(k->Name, uint64_t(k->Kind), k->Kind == data.Kind);
    }
    PutText(Xfer.ModuleWidth, sizeof Xfer.ModuleWidth, ToUnit(data.ModuleWidth));
    PutText(Xfer.BarHeight, sizeof Xfer.BarHeight, ToUnit(data.BarHeight));
    Xfer.TextPosition.AddStringItem("None", BarTextNone, data.TextPosition == BarTextNone);
    // Also selected for any position that is neither none nor above, so accepting the dialog turns
    // such a value into BarTextBelow.
    Xfer.TextPosition.AddStringItem("Below the bars", BarTextBelow,
                                    data.TextPosition != BarTextNone && data.TextPosition != BarTextAbove);
    Xfer.TextPosition.AddStringItem("Above the bars", BarTextAbove, data.TextPosition == BarTextAbove);
    Xfer.CheckDigit = data.CheckDigit ? BF_CHECKED : BF_UNCHECKED;
    Xfer.QuietZones = data.QuietZones ? BF_CHECKED : BF_UNCHECKED;
    Xfer.FixedLength = data.FixedLength ? BF_CHECKED : BF_UNCHECKED;
    // Zero and negative lengths both mean no limit and appear as 0, so a negative one is stored as
    // 0 after OK.
    PutText(Xfer.Length, sizeof Xfer.Length, std::to_string(data.Length > 0 ? data.Length : 0));
    Xfer.PrinterElement = data.PrinterElement ? BF_CHECKED : BF_UNCHECKED;
    Xfer.SeparateText = data.SeparateText ? BF_CHECKED : BF_UNCHECKED;
    Xfer.Preview = preview ? BF_CHECKED : BF_UNCHECKED;
    SetTransferBuffer(&Xfer);
}

// Does nothing without a callback, and leaves Working alone when the callback answers false.
void TBarcodeDefineDialog::CmFont()
{
    if (!FontCallback)
        return;
    TBarFontChoice choice;
    choice.Font = Working.TextFont;
    const LONG res = Working.FontResolution > 0 ? Working.FontResolution : 300;
    // The size is passed in tenths of a point, hence 720 instead of 72: 25 dots at 300 per inch
    // become 60, that is 6 points.
    choice.PointSize = int(std::lround(std::labs(long(Working.TextFont.lfHeight)) * 720.0 / res));
    choice.Color = COLORREF(Working.BarColor);
    if (!FontCallback(GetHandle(), choice))
        return;
    // The way back from points is 60 / 720 * 300 = 25, stored as -25, since Windows reads a
    // negative height as character height rather than cell height. If the callback gives no
    // positive size, the font's own height stands.
    LOGFONT font = choice.Font;
    // The size in points wins: the engine keeps the height in its own dots.
    if (choice.PointSize > 0)
        font.lfHeight = -LONG(std::lround(choice.PointSize / 720.0 * res));
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    Working.TextFont = font;
    // Stored together with the font because the height only has meaning at this resolution, which
    // may be the fallback of 300.
    Working.FontResolution = res;
    if (FontName)
        FontName->SetText(FontDescription(font, res).c_str());
}

bool TBarcodeDefineDialog::CanClose()
{
    if (!TDialog::CanClose())
        return false;
    // The controls as they stand, checked before anything is taken over.
    double module = 0, height = 0;
    std::string error;
    // The limits are compared in micrometres, whatever unit is shown: 50 to 20000, or 0.05 to 20
    // mm. The checks form one chain, so only the first failure is reported.
    if (!FromUnit(ModuleEdit->GetText().c_str(), module) || module < 50 || module > kBarMaxModuleWidth)
        error = "The module width must be from " + ToUnit(50) + " to " + ToUnit(kBarMaxModuleWidth) + " " +
                UnitName(Unit) + ".";
    else if (!FromUnit(HeightEdit->GetText().c_str(), height) || height < 1000 || height > kBarMaxBarHeight)
        error = "The bar height must be from " + ToUnit(1000) + " to " + ToUnit(kBarMaxBarHeight) + " " +
                UnitName(Unit) + ".";
    else {
        double length = 0;
        // Comparing with floor refuses fractions: 12.5 differs from 12.
        if (!ParseBarDecimal(LengthEdit->GetText().c_str(), length) || length < 0 || length > 9999 ||
            length != std::floor(length))
            error = "The number of characters must be a whole number from 0 to 9999.";
        else if (KindBox->GetSelIndex() < 0)
            error = "Choose a barcode kind.";
    }
    // Answering false keeps the dialog open with the message showing and the caller's record
    // unchanged.
    if (!error.empty()) {
        ErrorLine->SetText(error.c_str());
        return false;
    }
    ErrorLine->SetText("");
    // The order matters: ApplyTo reads Xfer, which holds the old values until this transfer.
    // Assigning Working afterwards also hands over the font set by CmFont.
    TransferData(tdGetData);
    ApplyTo(Working);
    Data = Working;
    return true;
}

// Expects a selected kind and a valid length, which CanClose has checked. Settings without a
// control here keep the values they had in data.
void TBarcodeDefineDialog::ApplyTo(TBarcodeData& data) const
{
    double module = 250, height = 10000, length = 0;
    FromUnit(Xfer.ModuleWidth, module);
    FromUnit(Xfer.BarHeight, height);
    ParseBarDecimal(Xfer.Length, length);
    const TBarcodeKindInfo* k = FindBarcodeKind(int(Xfer.Kind.GetItemData(Xfer.Kind.GetSelIndex())));
    // Variant, name and format belong to the kind, so they are replaced only when it really
    // changes; confirming the same kind keeps a variant or format set elsewhere.
    if (k && k->Kind != data.Kind) {
        data.Kind = k->Kind;
        data.Variant = 0;
        data.KindName = k->Name;
        data.FormatId = k->FormatID;
    }
    // Rounded, not cut off, because converting from the shown unit can land just under a whole
    // number: 249.9999 must become 250, not 249.
    data.ModuleWidth = LONG(std::lround(module));
    data.BarHeight = LONG(std::lround(height));
    data.TextPosition = LONG(Xfer.TextPosition.GetItemData(Xfer.TextPosition.GetSelIndex()));
    data.CheckDigit = Xfer.CheckDigit == BF_CHECKED;
    data.QuietZones = Xfer.QuietZones == BF_CHECKED;
    data.FixedLength = Xfer.FixedLength == BF_CHECKED;
    data.Length = LONG(length);
    data.PrinterElement = Xfer.PrinterElement == BF_CHECKED;
    data.SeparateText = Xfer.SeparateText == BF_CHECKED;
}

// The define dialog belongs to the windows: the barcode server
// (TLabelBarServer.cpp) shows none.
int TLabelBarServer::DefineBarcode(const TXY& xy, TBarcodeData& data, TWindow* parent, int unit, bool& preview)
{
    // The dialog works on the caller's record by reference, and CanClose has already updated it
    // when Execute answers IDOK. The result is 0 for OK and 1 otherwise, and preview changes only
    // with OK.
    TBarcodeDefineDialog dialog(parent, data, xy, unit, preview, fontCallback_);
    if (dialog.Execute() != IDOK)
        return 1;
    preview = dialog.GetPreview();
    return 0;
}
