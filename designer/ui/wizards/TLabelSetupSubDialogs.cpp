/*
 * Runs three setup sub-dialogs: dividing a label into bands, a variable label length, and two
 * options for the background picture. Each fills its controls from a host record in SetupWindow
 * and writes them back in CanClose; a null record is tolerated and leaves the defaults. The band
 * dialog keeps its values in Fields: an edit is read into Fields, recalculated against the
 * printer's extents, put back into the controls, fitted to the paper and drawn from a scratch
 * label. Lengths are counted in hundredths of a millimetre but printer extents in tenths, hence
 * the factors of 10 between them.
 */
#include "designer/ui/wizards/TLabelSetupSubDialogs.h"

#include "components/lgood/TGoodControls.h"
#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TControl.h"
#include "platform/framework/DialogLayout.h"
#include "platform/framework/TEdit.h"

#include <QPainter>

#include <algorithm>

namespace {


// Returned by value, and callers hand on c_str() of the temporary, which lives only until the end
// of the full expression. Do not keep that pointer in a variable.
std::string SetupText(UINT id)
{
    std::string text;
    LoadStringById(nullptr, id, text);
    return text;
}

// The field is untyped, so its type must be exactly the one the control's Transfer reads and
// writes; the compiler cannot notice a mismatch.
void Pass(TControl* control, void* field, TTransferDirection direction)
{
    if (control)
        control->Transfer(field, direction);
}

// The first label counts alone and each further one adds its size plus a gap. Margins 200 and 200,
// size 5000, gap 300 and count 3 give 400 + 5000 + 2 * 5300 = 16000. A count of zero or less is
// treated as one.
int64_t NeededExtent(int64_t margin1, int64_t margin2, int64_t size, int64_t gap, int64_t count)
{
    return margin1 + margin2 + size + (size + gap) * (std::max<int64_t>(count, 1) - 1);
}

// The callers calculate in 64 bits so that products of size and count cannot overflow; the clamp
// brings the result into int range before the narrowing cast.
TUnit UnitOf(int unitType, int64_t hundredthsMm, int resolution)
{
    TUnit u;
    u.Setup(unitType, int(std::clamp<int64_t>(hundredthsMm, INT32_MIN, INT32_MAX)), resolution);
    return u;
}

// A picture of the variable size dialog the program draws itself when its
// bitmap is missing: a label strip with an arrow along the feed.
QImage DrawnVariableSizePicture(bool landscape)
{
    // The landscape picture stands upright, 40 by 64 with the arrow pointing down; the other lies
    // flat, 64 by 40 with the arrow pointing right. This matches the direction of the white strip
    // in TVarLabelSizeDlg::DrawPreview.
    const int w = landscape ? 40 : 64, h = landscape ? 64 : 40;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.fillRect(QRect(2, 2, w - 4, h - 4), Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(2, 2, w - 5, h - 5));
    if (landscape) {
        p.drawLine(w / 2, 8, w / 2, h - 8);
        p.drawLine(w / 2, h - 8, w / 2 - 5, h - 14);
        p.drawLine(w / 2, h - 8, w / 2 + 5, h - 14);
    } else {
        p.drawLine(8, h / 2, w - 8, h / 2);
        p.drawLine(w - 8, h / 2, w - 14, h / 2 - 5);
        p.drawLine(w - 8, h / 2, w - 14, h / 2 + 5);
    }
    return image;
}

} // namespace

// ---------------------------------------------------------------- multiband

DEFINE_RESPONSE_TABLE1(TMultibandDlg, THelpDialog)
    EV_COMMAND(IdMultiband, CmMultiband),
    EV_CHILD_NOTIFY(IdLabelWidth, EN_KILLFOCUS, CmRecalculate),
    EV_CHILD_NOTIFY(IdLabelHeight, EN_KILLFOCUS, CmRecalculate),
    EV_CHILD_NOTIFY(IdBandCount, EN_KILLFOCUS, CmRecalculate),
    EV_CHILD_NOTIFY(IdBandOverlap, EN_KILLFOCUS, CmRecalculate),
    EV_CHILD_NOTIFY(IdBandCount, TExNumEdit::ValueChangedNotification, CmRecalculate),
    EV_CHILD_NOTIFY(IdBandSize, EN_KILLFOCUS, CmBandSize),
END_RESPONSE_TABLE;

// The area is copied, with defaults when none is given, but the record and the printer are kept as
// pointers and must outlive the dialog.
TMultibandDlg::TMultibandDlg(TWindow* parent, int resId, const TPrinterAreaRecord* area, TBaseLabelHostRecord* record,
                             const TLumoPrinter* printer, HINSTANCE module)
    : THelpDialog(parent, resId, module, SetupText(9220).c_str()), Area(area ? *area : TPrinterAreaRecord()),
      Record(record), Printer(printer)
{
    MultibandBox = new TCheckBox(this, IdMultiband, SetupText(9230).c_str());
    LabelWidthEdit = new TUnitEdit(this, IdLabelWidth, 1, -1.0, -1.0, 0);
    LabelHeightEdit = new TUnitEdit(this, IdLabelHeight, 1, -1.0, -1.0, 0);
    BandCountEdit = new TExNumEdit(this, IdBandCount, 0, 1.0, 5.0, 1.0, 0, 2, 0);
    BandSizeEdit = new TUnitEdit(this, IdBandSize, 1, -1.0, -1.0, 0);
    BandOverlapEdit = new TUnitEdit(this, IdBandOverlap, 1, -1.0, -1.0, 0);
    Preview = new TLabelButton(this, IdPreview, "", 0, 0, 160, 120);
    new TSeparator(this, IdUpperSeparator);
    new TSeparator(this, IdLowerSeparator);
    AddDialogButtons(this);
}

// Defined here, where TLabel is a complete type, because destroying the unique_ptr Scratch needs
// its full definition.
TMultibandDlg::~TMultibandDlg() = default;

const QImage& TMultibandDlg::GetPreviewPicture() const
{
    return Preview->GetPicture();
}

// tdSetData moves Fields to the controls and tdGetData the other way. Code that changes Fields
// must send them to the controls before anything reads the controls again, or the change is lost.
void TMultibandDlg::TransferFields(TTransferDirection direction)
{
    Pass(MultibandBox, &Fields.Multiband, direction);
    Pass(LabelWidthEdit, &Fields.LabelWidth, direction);
    Pass(LabelHeightEdit, &Fields.LabelHeight, direction);
    Pass(BandCountEdit, &Fields.BandCount, direction);
    Pass(BandSizeEdit, &Fields.BandSize, direction);
    Pass(BandOverlapEdit, &Fields.BandOverlap, direction);
}

void TMultibandDlg::SetupWindow()
{
    // The base call comes first because it sets up the child windows that the transfer and the
    // enabling below work on.
    THelpDialog::SetupWindow();
    if (Record) {
        Fields.Multiband = Record->Multiband ? 1 : 0;
        if (Record->Setup) {
            Fields.LabelWidth = Record->Setup->LabelWidth;
            Fields.LabelHeight = Record->Setup->LabelHeight;
        }
        Fields.BandCount = Record->BandCount;
        Fields.BandSize = Record->BandSize;
        Fields.BandOverlap = Record->BandOverlap;
    }
    TransferFields(tdSetData);
    // The scratch label the preview is drawn from: the setup's printer,
    // its driver supervisor and the orientation of its settings.
    Scratch = std::make_unique<TLabel>();
    if (Printer) {
        Scratch->GetPrinter() = *Printer;
        const TDevModeBuffer dm = Printer->CopyDevMode();
        // The driver flag and the orientation come from a copy of the printer's settings. If that
        // copy is empty, the flag is false and the orientation is 1, as for portrait.
        Scratch->GetPrinter().SetLumoDriver(!dm.Empty() && IsLumoDriverDevMode(dm.Get(), dm.Size()));
        Scratch->Orientation = !dm.Empty() && dm.Get()->dmOrientation == DMORIENT_LANDSCAPE ? 2 : 1;
        TSVisor& sv = Scratch->GetSVisor();
        sv.AttachPrinter(&Scratch->GetPrinter());
        sv.ReadPrinterInfo(&Scratch->GetPrinter(), nullptr, true);
    }
    // Comes last because it leads through Recalculate to the first preview, which needs both the
    // loaded controls and the scratch label.
    MultibandClicked();
}

void TMultibandDlg::MultibandClicked()
{
    // The band fields and both label sizes can be edited only while the box is checked.
    // Recalculate then reads the box again through the transfer, so Fields.Multiband follows the
    // click.
    const bool on = MultibandBox->GetCheck() == BF_CHECKED;
    for (TWindow* w : std::initializer_list<TWindow*>{BandCountEdit, BandOverlapEdit, LabelWidthEdit,
                                                     LabelHeightEdit, BandSizeEdit})
        w->EnableWindow(on);
    Recalculate();
}

// The inverse of the band formula in Recalculate: here the user sets the band and the label size
// follows. Band 3300, count 3 and overlap 100 give 3 * 3300 - 2 * 100 = 9700 along the bands.
void TMultibandDlg::BandSizeChanged()
{
    TransferFields(tdGetData);
    const int64_t n = std::max<int32_t>(Fields.BandCount, 1);
    const int64_t band = Fields.BandSize.GetIntValue();
    int64_t overlap = Fields.BandOverlap.GetIntValue();
    // Bands cannot overlap by more than their own size. With the cap, the label size calculated
    // below never falls under one band.
    if (overlap > band) {
        overlap = band;
        Fields.BandOverlap.SetIntValue(int(overlap));
    }
    TUnit& along = AlongHeight() ? Fields.LabelHeight : Fields.LabelWidth;
    along.SetIntValue(int(std::clamp<int64_t>(band * n - overlap * (n - 1), INT32_MIN, INT32_MAX)));
    // Must precede Recalculate, which starts by reading the controls and would otherwise bring
    // back the old label size.
    TransferFields(tdSetData);
    Recalculate();
}

// Derives the band size, the edit ranges and the paper size from the label size, then refreshes
// the preview. It changes the host's setup directly, not only Fields. Without a record or its
// setup it does nothing, and no preview is drawn.
void TMultibandDlg::Recalculate()
{
    if (!Record || !Record->Setup)
        return;
    TransferFields(tdGetData);
    TBaseLabelDlgXfer& h = *Record->Setup;
    const int unit = Area.UnitType;
    const bool alongHeight = AlongHeight();
    const int alongRes = alongHeight ? Area.ResolutionY : Area.ResolutionX;
    int64_t lw = Fields.LabelWidth.GetIntValue(), lh = Fields.LabelHeight.GetIntValue();
    int64_t needW = NeededExtent(h.Left.GetIntValue(), h.Right.GetIntValue(), lw, h.GapX.GetIntValue(), h.Across);
    int64_t needL = NeededExtent(h.Top.GetIntValue(), h.Bottom.GetIntValue(), lh, h.GapY.GetIntValue(), h.Down);
    DoesNotFit = false;
    // Extents, tenths of a millimetre.
    int64_t minW = Area.MinWidth, maxW = Area.MaxWidth, minL = Area.MinLength, maxL = Area.MaxLength;
    const bool multiband = Fields.Multiband != 0;
    int64_t n = 1, overlap = 0;
    if (multiband) {
        if (Fields.BandCount < 1)
            Fields.BandCount = 1;
        n = Fields.BandCount;
        overlap = Fields.BandOverlap.GetIntValue();
        // References, so that the same formulas serve both orientations: whichever extent lies
        // along the bands is changed in place.
        int64_t& needAlong = alongHeight ? needL : needW;
        const int64_t labelAlong = alongHeight ? lh : lw;
        int64_t band = labelAlong;
        if (n >= 2) {
            // From here on the extent along the bands is the paper for one band, not for the whole
            // label.
            needAlong = (overlap * (n - 1) + needAlong) / n;
            // n bands share n - 1 overlaps, so a label of 9700 with 3 bands and overlap 100 has
            // bands of (200 + 9700) / 3 = 3300. The division rounds down.
            band = (overlap * (n - 1) + labelAlong) / n;
        }
        // The extents along the bands hold n bands less their overlaps.
        int64_t& minAlong = alongHeight ? minL : minW;
        int64_t& maxAlong = alongHeight ? maxL : maxW;
        minAlong = minAlong * n;
        // The overlap is divided by 10 to turn it into tenths. A maximum of 1000 with 3 bands and
        // overlap 100 becomes 3000 - 10 * 2 = 2980.
        maxAlong = maxAlong * n - (overlap / 10) * (n - 1);
        // The factor 0.01 turns tenths of a millimetre into centimetres, so 2980 becomes 29.8. The
        // ranges must be set after the extents above have been scaled to n bands.
        LabelWidthEdit->SetRange(double(minW) * 0.01, double(maxW) * 0.01);
        LabelHeightEdit->SetRange(double(minL) * 0.01, double(maxL) * 0.01);
        const int64_t perMin = minAlong / n, perMax = maxAlong / n;
        BandSizeEdit->SetRange(double(perMin) * 0.01, double(perMax) * 0.01);
        // A maximum of zero or less means there is no usable limit, so the band stays as
        // calculated.
        if (perMax > 0)
            band = std::min(band, perMax * 10);
        Fields.BandSize = UnitOf(unit, band, alongRes);
        BandOverlapEdit->SetRange(0.0, double(band) / 1000.0);
        // The overlap is limited to the band that may just have been reduced, so it is checked
        // after the band is final.
        if (overlap > band)
            overlap = band;
        Fields.BandOverlap = UnitOf(unit, overlap, alongRes);
    }
    // The needed paper within the printer's extents.
    const auto clamp = [&](int64_t& v, int64_t lo, int64_t hi) {
        // An upper limit of zero or less leaves the value unchecked. Otherwise the lower limit is
        // held at or below the upper one, because std::clamp requires that order.
        if (hi <= 0)
            return;
        const int64_t c = std::clamp(v, std::min(lo, hi), hi);
        if (c != v) {
            v = c;
            DoesNotFit = true;
        }
    };
    clamp(needW, minW * 10, maxW * 10);
    clamp(needL, minL * 10, maxL * 10);
    if (DoesNotFit) {
        lw = needW;
        lh = needL;
        if (multiband) {
            int64_t& along = alongHeight ? lh : lw;
            // The clamped extent stands for one band, so it is expanded to the whole label again:
            // 5000 with 2 bands and overlap 100 gives 9900.
            along = along * n - overlap * (n - 1);
        }
        Fields.LabelWidth = UnitOf(unit, lw, Area.ResolutionX);
        Fields.LabelHeight = UnitOf(unit, lh, Area.ResolutionY);
    }
    TransferFields(tdSetData);
    // With several bands, the paper size along them is stored for a single band. FitLayout and
    // UpdatePreview expand it again with MultibandLength.
    h.PaperWidth = UnitOf(unit, needW, Area.ResolutionX);
    h.PaperHeight = UnitOf(unit, needL, Area.ResolutionY);
    UpdatePreview();
}

// Fits gaps, counts, margins and label size to the paper Recalculate has just stored, so it must
// run after the paper size is set.
void TMultibandDlg::FitLayout()
{
    if (!Record || !Record->Setup)
        return;
    TBaseLabelDlgXfer& h = *Record->Setup;
    int64_t paperW = h.PaperWidth.GetIntValue(), paperL = h.PaperHeight.GetIntValue();
    if (Fields.Multiband) {
        int64_t& along = AlongHeight() ? paperL : paperW;
        along = MultibandLength(int32_t(std::clamp<int64_t>(along, INT32_MIN, INT32_MAX)), Fields.BandCount,
                                Fields.BandOverlap.GetIntValue());
    }
    // The fitting works on the host's layout with this dialog's label size.
    TBaseLabelDlgXfer layout = h;
    // The fitting gets a copy carrying the label size from Fields, since the host's setup takes
    // over that size only in CanClose.
    layout.LabelWidth = Fields.LabelWidth;
    layout.LabelHeight = Fields.LabelHeight;
    const TFitResult fit = FitLayoutRounds(layout, paperW, paperL, Area.UnitType, Area.ResolutionX,
                                           Area.ResolutionY);
    // Only ever sets the flag, so a misfit already found by Recalculate is kept.
    if (fit.DoesNotFit)
        DoesNotFit = true;
    if (!fit.Changed)
        return;
    const TBaseLabelDlgXfer fitted = layout;
    // Gaps, counts and margins go straight into the host's setup, while the label size goes to
    // Fields and on to the controls.
    h.GapX = fitted.GapX;
    h.GapY = fitted.GapY;
    h.Across = fitted.Across;
    h.Down = fitted.Down;
    h.Left = fitted.Left;
    h.Top = fitted.Top;
    h.Right = fitted.Right;
    h.Bottom = fitted.Bottom;
    Fields.LabelWidth = fitted.LabelWidth;
    Fields.LabelHeight = fitted.LabelHeight;
    TransferFields(tdSetData);
}

// Works on copies of the setup and the host record with the current Fields laid over them, so a
// label can be filled without changing either.
void TMultibandDlg::WriteToLabel(TLabel* label)
{
    if (!label || !Record || !Record->Setup)
        return;
    TBaseLabelDlgXfer values = *Record->Setup;
    values.LabelWidth = Fields.LabelWidth;
    values.LabelHeight = Fields.LabelHeight;
    TBaseLabelHostRecord record = *Record;
    record.Multiband = Fields.Multiband ? 1 : 0;
    record.BandCount = Fields.BandCount;
    record.BandOverlap = Fields.BandOverlap;
    StoreSetupValues(*label, values, &record);
    const bool bothSides = label->GetSVisor().GetLimits().Bytes[12] != 0;
    StoreSetupSides(*label, values.TwoSides != 0, bothSides, record.SideFlags[0] || record.SideFlags[1]);
    label->SetUnitType(Area.UnitType);
    label->Settings.ReadUnits();
}

void TMultibandDlg::UpdatePreview()
{
    // Runs even without a scratch label, because the fitting also corrects the setup and the
    // fields.
    FitLayout();
    if (!Scratch)
        return;
    Scratch->Settings.PrintingOffset = TSizePair{Area.OffsetX, Area.OffsetY};
    WriteToLabel(Scratch.get());
    TLabelSettings& s = Scratch->Settings;
    // The label has just received the paper of one band; the preview shows all bands, so the
    // length is expanded after WriteToLabel, which would otherwise overwrite it.
    if (Fields.Multiband) {
        int32_t& along = AlongHeight() ? s.PaperSize.Y : s.PaperSize.X;
        along = MultibandLength(along, Fields.BandCount, Fields.BandOverlap.GetIntValue());
    }
    s.PaperSize2 = s.PaperSize;
    s.PhysicalSize = s.PaperSize;
    // Falls back to the size the constructor gave the button when its attributes hold no positive
    // size.
    const int w = Preview->Attr.W > 0 ? Preview->Attr.W : 160, h = Preview->Attr.H > 0 ? Preview->Attr.H : 120;
    Preview->SetPicture(RenderSetupPreview(*Scratch, w, h, DoesNotFit));
    Preview->Invalidate();
}

bool TMultibandDlg::CanClose()
{
    // The base result is only passed on: the record is updated whether or not it allows closing.
    const bool result = THelpDialog::CanClose();
    TransferFields(tdGetData);
    if (Record) {
        Record->Multiband = Fields.Multiband ? 1 : 0;
        // Keeps the stored count within the 1 to 5 range given to the edit.
        Record->BandCount = std::clamp<int32_t>(Fields.BandCount, 1, 5);
        Record->BandSize = Fields.BandSize;
        Record->BandOverlap = Fields.BandOverlap;
        if (Record->Setup) {
            Record->Setup->LabelWidth = Fields.LabelWidth;
            Record->Setup->LabelHeight = Fields.LabelHeight;
        }
    }
    return result;
}

// ---------------------------------------------------------------- variable size

DEFINE_RESPONSE_TABLE1(TVarLabelSizeDlg, THelpDialog)
    EV_COMMAND(IdVariableSize, CmVariableSize),
END_RESPONSE_TABLE;

TVarLabelSizeDlg::TVarLabelSizeDlg(TWindow* parent, int resId, const TPrinterAreaRecord* area,
                                   TBaseLabelHostRecord* record, const TLumoPrinter*, HINSTANCE module)
    : THelpDialog(parent, resId, module, SetupText(9224).c_str()), Area(area ? *area : TPrinterAreaRecord()),
      Record(record)
{
    VariableSizeBox = new TCheckBox(this, IdVariableSize, SetupText(9225).c_str());
    VariableLengthEdit = new TUnitEdit(this, IdVariableLength, 1, -1.0, -1.0, 0);
    Preview = new TLabelButton(this, IdPreview, "", 0, 0, 160, 120);
    Note = new TStatic(this, IdNote, "");
    Note->DisableTransfer();
    new TSeparator(this, IdSeparator);
    AddDialogButtons(this);
    // The two pictures from the module given, else the parent's.
    const HINSTANCE from = module ? module : nullptr;
    for (int i = 0; i < 2; ++i) {
        // A button without a parent serves only to load the bitmap. Index 0 is the landscape
        // picture and 1 the portrait one, and DrawPreview relies on this order.
        TBitmapButton probe(nullptr, 0, i == 0 ? LandscapeBitmap : PortraitBitmap, 0, 0, 0, 0, from);
        Pictures[i] = probe.GetImage().isNull() ? DrawnVariableSizePicture(i == 0) : probe.GetImage();
    }
}

const QImage& TVarLabelSizeDlg::GetPreviewPicture() const
{
    return Preview->GetPicture();
}

void TVarLabelSizeDlg::TransferFields(TTransferDirection direction)
{
    Pass(VariableSizeBox, &Fields.VariableSize, direction);
    Pass(VariableLengthEdit, &Fields.VariableLength, direction);
}

void TVarLabelSizeDlg::SetupWindow()
{
    THelpDialog::SetupWindow();
    if (Record) {
        Fields.VariableSize = Record->VariableSize ? 1 : 0;
        Fields.VariableLength = Record->VariableLength;
    }
    TransferFields(tdSetData);
    const bool landscape = Area.Landscape != 0;
    // The feed runs along the width in landscape and along the length otherwise. A maximum of 3000
    // tenths of a millimetre gives a range up to 30.0 centimetres.
    VariableLengthEdit->SetRange(0.0, double(landscape ? Area.MaxWidth : Area.MaxLength) * 0.01);
    Note->SetWindowText(SetupText(landscape ? 9222 : 9221).c_str());
    VariableSizeClicked();
}

// SetupWindow calls this as well, so the edit's enabled state and the first picture match the
// loaded record.
void TVarLabelSizeDlg::VariableSizeClicked()
{
    VariableLengthEdit->EnableWindow(VariableSizeBox->GetCheck() == BF_CHECKED);
    DrawPreview();
}

void TVarLabelSizeDlg::DrawPreview()
{
    const bool landscape = Area.Landscape != 0;
    const QImage& picture = Pictures[landscape ? 0 : 1];
    const int w = Preview->Attr.W > 0 ? Preview->Attr.W : 160, h = Preview->Attr.H > 0 ? Preview->Attr.H : 120;
    // Black ground, a white strip along the feed, the picture in the middle.
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        if (landscape)
            p.fillRect(QRect((w - picture.width()) / 2, 0, picture.width(), h), Qt::white);
        else
            p.fillRect(QRect(0, (h - picture.height()) / 2, w, picture.height()), Qt::white);
    }
    Preview->SetPicture(DrawCentredTransparent(canvas, picture));
    Preview->Invalidate();
}

bool TVarLabelSizeDlg::CanClose()
{
    // As in the band dialog, the values are stored whatever the base class answers.
    const bool result = THelpDialog::CanClose();
    TransferFields(tdGetData);
    if (Record) {
        Record->VariableSize = Fields.VariableSize ? 1 : 0;
        Record->VariableLength = Fields.VariableLength;
    }
    return result;
}

// ---------------------------------------------------------------- background picture options

TAdvancedBgPicDialog::TAdvancedBgPicDialog(TWindow* parent, int resId, TBaseLabelHostRecord* record,
                                           HINSTANCE module)
    : THelpDialog(parent, resId, module, SetupText(9226).c_str()), Record(record)
{
    Option1Box = new TCheckBox(this, IdOption1, SetupText(9227).c_str());
    Option2Box = new TCheckBox(this, IdOption2, SetupText(9228).c_str());
    AddDialogButtons(this);
}

void TAdvancedBgPicDialog::SetupWindow()
{
    THelpDialog::SetupWindow();
    if (!Record)
        return;
    // There is no transfer step here: the boxes are set from the record directly and read back in
    // CanClose as 0 or 1.
    Option1Box->SetCheck(Record->PictureOptions[0] ? BF_CHECKED : BF_UNCHECKED);
    Option2Box->SetCheck(Record->PictureOptions[1] ? BF_CHECKED : BF_UNCHECKED);
}

bool TAdvancedBgPicDialog::CanClose()
{
    const bool result = THelpDialog::CanClose();
    if (Record) {
        Record->PictureOptions[0] = Option1Box->GetCheck() == BF_CHECKED ? 1 : 0;
        Record->PictureOptions[1] = Option2Box->GetCheck() == BF_CHECKED ? 1 : 0;
    }
    return result;
}
