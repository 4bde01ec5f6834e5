/*
 * Edits the line widths, corner radius and print-as-picture flag of a box or an ellipse on one
 * page, with lengths held in hundredths of a millimetre. SetupWindow copies the shape into the
 * Xfer record and on to the controls; the edit handlers read the controls back, clamp one value
 * and refresh the picture box. UpdatePictureBox and CanClose both go through Validate, which
 * re-reads the controls and has BrokenLimits compare Xfer and the shape's size with the driver
 * limits. CanClose writes to the shape after these checks, so a refused Finish leaves it
 * unchanged. PictureChoice keeps the wish for a picture apart from the state of the box, which
 * broken limits can force.
 */
#include "designer/ui/wizards/TShapeWizards.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TShapeElements.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/shell/MessageBox.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>

namespace {

const tagCATEGORYDEF RectPage[1] = {{0, "IDSEC_RECTGENERAL", 7541, {}, 0}};
const tagCATEGORYDEF EllipsePage[1] = {{0, "IDSEC_ELLIPSEGENERAL", 7541, {}, 0}};
const tagV3WIZSECTION RectSection[1] = {{1494, 1495, 0}};
const tagV3WIZSECTION EllipseSection[1] = {{1498, 1499, 0}};
// The constructor passes a page count of 1 with these tables, so a second page needs a new count
// and an entry in the page, section and picture tables alike.
const int ShapePictures[1] = {1581};

std::string ShapeText(int id)
{
    std::string text;
    LoadStringById(nullptr, UINT(id), text);
    return text;
}

// One dot can have a different length along the two axes, so the caller names the axis. At 300
// dots per inch a limit of 300 dots is 25.4 mm, or 2540 in the units used here.
int Dots(const TLabelContext& label, const BYTE* caps, size_t offset, bool horizontal)
{
    return DeviceToLogical(label.Output().PrinterScale, ShapeCaps::Word(caps, offset), horizontal);
}

// The side line and corner limits are read for a box alone. For an ellipse they stay 0, and
// TEllipseWizard::BrokenLimits does not look at them.
TShapeLimits ReadLimits(const TLabelContext& label, const BYTE* caps, bool box)
{
    TShapeLimits l;
    l.Support = ShapeCaps::Word(caps, ShapeCaps::Support);
    l.MinWidth = Dots(label, caps, ShapeCaps::MinWidth, true);
    l.MaxWidth = Dots(label, caps, ShapeCaps::MaxWidth, true);
    l.MinHeight = Dots(label, caps, ShapeCaps::MinHeight, false);
    l.MaxHeight = Dots(label, caps, ShapeCaps::MaxHeight, false);
    l.MaxLine = Dots(label, caps, ShapeCaps::MaxThickness, true);
    if (box) {
        l.MaxVerticalLine = Dots(label, caps, ShapeCaps::BoxMaxSideEdge, false);
        l.MinRadius = Dots(label, caps, ShapeCaps::BoxMinCorner, true);
        l.MaxRadius = Dots(label, caps, ShapeCaps::BoxMaxCorner, true);
    }
    return l;
}

} // namespace

TShapeLimits ReadBoxLimits(const TLabelContext& label)
{
    return ReadLimits(label, label.GetSVisor().PrinterRectangleCaps.data(), true);
}

TShapeLimits ReadEllipseLimits(const TLabelContext& label)
{
    return ReadLimits(label, label.GetSVisor().PrinterEllipseCaps.data(), false);
}

// ---------------------------------------------------------------- TShapeWizard

TShapeWizard::TShapeWizard(TWindow* parent, TRectangle* shape, const tagCATEGORYDEF* category,
                           const tagV3WIZSECTION* section, int helpTopic, int caption, int32_t usageBit, bool notNew)
    : TObjectWizard(parent, category, section, 1, ShapePictures, shape ? shape->Label : nullptr, shape, notNew),
      Shape(shape), Caption(caption), UsageBit(usageBit)
{
    SetHelpTopic(helpTopic);
}

void TShapeWizard::StartPictureChoice()
{
    // Without a label or an active driver the choice starts as true, and Validate(true) then
    // passes without asking. The shape is read behind the label test because the constructor hands
    // on a null label together with a null shape.
    const TLabelContext* label = GetLabel();
    PictureChoice = label && label->GetSVisor().IsActive() ? Shape->ForcePicture : true;
}

// The axis selects the resolution the unit works with: a length measured across the label takes
// the horizontal one, a length measured down takes the vertical one.
TUnit TShapeWizard::MakeUnit(int hundredthsMm, bool horizontal) const
{
    TUnit unit;
    const TLabelContext* label = GetLabel();
    const int resolution = label ? (horizontal ? label->GetResolutionX() : label->GetResolutionY()) : 0;
    // Without a printer resolution yet, lengths in dots take the usual one.
    unit.Setup(label ? label->GetUnitType() : TUnit::Centimetres, hundredthsMm,
               resolution >= 1 ? resolution : TUnit::DefaultResolution);
    return unit;
}

// Serves as the lower bound of the line widths. Without a label the result is 1, so the bound
// stays above zero.
int TShapeWizard::OneDot(bool horizontal) const
{
    const TLabelContext* label = GetLabel();
    return label ? DeviceToLogical(label->Output().PrinterScale, 1, horizontal) : 1;
}

// The controls are read first because BrokenLimits judges the Xfer record, not the edits. With ask
// true, a No in the message box gives false, and CanClose then keeps the wizard open.
bool TShapeWizard::Validate(bool ask)
{
    ReadControls();
    const std::vector<int> broken = BrokenLimits();
    if (!ask)
        return broken.empty();
    if ((broken.empty() && !PictureBox->IsChecked()) || PictureChoice)
        return true;
    std::string report = ShapeText(StringReportHead) + "\n";
    for (int id : broken)
        report += " - " + ShapeText(id) + "\n";
    return ::MessageBox(GetHandle(), report.c_str(), ShapeText(StringReportCaption).c_str(), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

// Changes the box but not PictureChoice. If a width grows past the limit the box is set and
// locked; once the width is back in range it is enabled again and keeps its mark only if
// PictureChoice is true. Xfer.Picture is older than the box after this call, until the next
// ReadControls.
void TShapeWizard::UpdatePictureBox()
{
    if (Validate(false)) {
        PictureBox->EnableWindow(true);
        if (!PictureChoice)
            PictureBox->Uncheck();
    } else {
        PictureBox->Check();
        PictureBox->EnableWindow(false);
    }
}

void TShapeWizard::PictureBoxClicked()
{
    PictureChoice = PictureBox->IsChecked();
}

void TShapeWizard::SaveUsage()
{
    StoreUsageBit(UsageBit);
}

bool TShapeWizard::StoreDefaults()
{
    return StoreClassDefaults(*Shape, DeskTop.GlobalsDirectory);
}

// ---------------------------------------------------------------- TRectWizard

DEFINE_RESPONSE_TABLE1(TRectWizard, TShapeWizard)
    EV_CHILD_NOTIFY(TRectWizard::IdHorizontal, EN_KILLFOCUS, HorizontalWidthChanged),
    EV_CHILD_NOTIFY(TRectWizard::IdHorizontal, TExNumEdit::ValueChangedNotification, HorizontalWidthChanged),
    EV_CHILD_NOTIFY(TRectWizard::IdVertical, EN_KILLFOCUS, VerticalWidthChanged),
    EV_CHILD_NOTIFY(TRectWizard::IdVertical, TExNumEdit::ValueChangedNotification, VerticalWidthChanged),
    EV_CHILD_NOTIFY(TRectWizard::IdRoundWidth, EN_KILLFOCUS, RoundWidthChanged),
    EV_CHILD_NOTIFY(TRectWizard::IdRadius, EN_KILLFOCUS, RadiusChanged),
    EV_COMMAND(TRectWizard::IdRounded, CmRounded),
    EV_COMMAND(TShapeWizard::IdPicture, PictureBoxClicked),
END_RESPONSE_TABLE;

TRectWizard::TRectWizard(TWindow* parent, TLabelContext*, TObject* object, bool notNew)
    : TShapeWizard(parent, dynamic_cast<TRectangle*>(object), RectPage, RectSection, 66, 7612, WizardRectangle,
                   notNew)
{
    TWindow* page = GetParent("IDSEC_RECTGENERAL");
    // The edits take their bounds in centimetres, and 1 cm is 1000 hundredths of a millimetre: a
    // dot of 8 becomes 0.008. Without a label both bounds are -1.
    const double dotCm = GetLabel() ? OneDot(true) / 1000.0 : -1.0;
    // The group box holds the line fields (it takes no part in the
    // transfer record, so it may come first).
    Group = new TGroupBox(page, IdLinesGroup, "");
    // These six controls are made in the order of the fields in TRectWizardXfer, and the transfer
    // depends on that order. A new field needs its control at the matching place.
    Horizontal = new TUnitEdit(page, IdHorizontal, 0, dotCm, dotCm < 0 ? -1.0 : 1000.0, 0);
    Vertical = new TUnitEdit(page, IdVertical, 0, dotCm, dotCm < 0 ? -1.0 : 1000.0, 0);
    RoundWidth = new TUnitEdit(page, IdRoundWidth, 0, -1.0, -1.0, 0);
    Radius = new TUnitEdit(page, IdRadius, 0, -1.0, -1.0, 0);
    Rounded = new TCheckBox(page, IdRounded, "Rounded corners");
    PictureBox = new TCheckBox(page, IdPicture, "Print as a picture");
    FirstCaption = new TStatic(page, IdFirstCaption, "");
    SecondCaption = new TStatic(page, IdSecondCaption, "");
    // The straight and the rounded fields take turns under one pair of
    // captions.
    Horizontal->SetCaptionStatic(FirstCaption);
    RoundWidth->SetCaptionStatic(FirstCaption);
    Vertical->SetCaptionStatic(SecondCaption);
    Radius->SetCaptionStatic(SecondCaption);
    SetTransferBuffer(&Xfer);
}

void TRectWizard::SetupWindow()
{
    TShapeWizard::SetupWindow();
    if (Shape) {
        Xfer.Rounded = Shape->RoundCorners ? BF_CHECKED : BF_UNCHECKED;
        // The pair of fields that is hidden is filled too, so that a click on the rounded box
        // shows usable values. The thickness of the top and bottom lines runs down the label,
        // hence the vertical axis for HorizontalWidth.
        if (Shape->RoundCorners) {
            Xfer.RoundWidth = MakeUnit(Shape->OutlineWidth, true);
            // The shape keeps twice the radius: a CornerRadius of 500 shows as 250, and CanClose
            // doubles it again to 500.
            Xfer.Radius = MakeUnit(Shape->CornerRadius / 2, true);
            Xfer.HorizontalWidth = MakeUnit(Shape->OutlineWidth, false);
            Xfer.VerticalWidth = MakeUnit(Shape->OutlineWidth, true);
        } else {
            Xfer.HorizontalWidth = MakeUnit(Shape->EdgeHeight, false);
            Xfer.RoundWidth = MakeUnit(Shape->EdgeHeight, true);
            Xfer.VerticalWidth = MakeUnit(Shape->EdgeWidth, true);
            Xfer.Radius = MakeUnit(Shape->EdgeWidth, true);
        }
        Xfer.Picture = Shape->ForcePicture ? BF_CHECKED : BF_UNCHECKED;
        // A shape just drawn may have no lines yet: they start at one dot.
        for (TUnit* u : {&Xfer.HorizontalWidth, &Xfer.VerticalWidth, &Xfer.RoundWidth})
            if (u->GetIntValue() < OneDot(u != &Xfer.HorizontalWidth))
                *u = MakeUnit(OneDot(u != &Xfer.HorizontalWidth), u != &Xfer.HorizontalWidth);
    }
    SetCaption(ShapeText(Caption).c_str());
    // Must come before RoundedChanged and UpdatePictureBox, since both lead to Validate, which
    // reads the controls back into Xfer and would otherwise replace the shape's values with those
    // of the fresh controls.
    WriteControls();
    RoundedChanged();
    ChangeProperty();
    UpdatePictureBox();
    // PictureChoice is still false up to here, so UpdatePictureBox has cleared the box when no
    // limit is broken. A shape that already prints as a picture gets its mark back before the
    // choice itself is set.
    if (Shape && Shape->ForcePicture)
        PictureBox->Check();
    StartPictureChoice();
}

// Hides the four edits and then shows the pair that applies. The picture box is refreshed at the
// end because rounded and straight boxes are held to different limits, so the click alone can
// break or mend one.
void TRectWizard::RoundedChanged()
{
    const bool rounded = Rounded->IsChecked();
    for (TUnitEdit* e : {Horizontal, Vertical, RoundWidth, Radius})
        e->ShowWindow(SW_HIDE);
    Group->SetWindowText(ShapeText(rounded ? 7521 : 9048).c_str());
    FirstCaption->SetText(ShapeText(rounded ? 9190 : 9188).c_str());
    SecondCaption->SetText(ShapeText(rounded ? 9191 : 9189).c_str());
    (rounded ? RoundWidth : Horizontal)->ShowWindow(SW_SHOW);
    (rounded ? Radius : Vertical)->ShowWindow(SW_SHOW);
    UpdatePictureBox();
}

// The field must be a member of Xfer, because ReadControls refreshes it through the record before
// its value is taken. The upper bound is applied last and wins if the two cross. With a box 1000
// high the bound for the top and bottom lines is 500, so an entry of 900 becomes 500. The controls
// are rewritten only after a change, which leaves an accepted entry as typed.
void TRectWizard::Clamp(TUnit& field, int low, int high, bool horizontal)
{
    ReadControls();
    const int value = field.GetIntValue();
    int clamped = std::max(value, low);
    if (high >= 0)
        clamped = std::min(clamped, high);
    if (clamped != value) {
        field = MakeUnit(clamped, horizontal);
        WriteControls();
    }
    UpdatePictureBox();
}

void TRectWizard::HorizontalWidthChanged()
{
    Clamp(Xfer.HorizontalWidth, OneDot(true), Shape ? Shape->GetHeight() / 2 : -1, false);
}

void TRectWizard::VerticalWidthChanged()
{
    Clamp(Xfer.VerticalWidth, OneDot(false), Shape ? Shape->GetWidth() / 2 : -1, true);
}

void TRectWizard::RoundWidthChanged()
{
    Clamp(Xfer.RoundWidth, OneDot(false), Shape ? std::min(Shape->GetWidth(), Shape->GetHeight()) / 2 : -1, true);
}

void TRectWizard::RadiusChanged()
{
    Clamp(Xfer.Radius, 0, Shape ? std::min(Shape->GetWidth(), Shape->GetHeight()) / 2 : -1, true);
}

// Works on the Xfer record, so the caller must have read the controls; Validate does so. Without a
// shape or a label there is nothing to compare with and the list is empty, which counts as no
// limit broken. The order of the tests is the order of the lines in the report.
std::vector<int> TRectWizard::BrokenLimits()
{
    std::vector<int> broken;
    if (!Shape || !GetLabel())
        return broken;
    const TShapeLimits l = ReadBoxLimits(*GetLabel());
    const bool rounded = Xfer.Rounded == BF_CHECKED;
    const int w = Shape->GetWidth(), h = Shape->GetHeight();
    if (w < l.MinWidth || w > l.MaxWidth)
        broken.push_back(9002);
    if (h < l.MinHeight || h > l.MaxHeight)
        broken.push_back(9003);
    // A support value of 0 rules out the box altogether and a value of 1 rules out rounded
    // corners, so a rounded box at 0 gets both lines in the report.
    if (l.Support < 1)
        broken.push_back(9020);
    if (l.Support <= 1 && rounded)
        broken.push_back(9010);
    if (rounded) {
        if (Xfer.RoundWidth.GetIntValue() > l.MaxLine)
            broken.push_back(9004);
        const int radius = Xfer.Radius.GetIntValue();
        if (radius < l.MinRadius || radius > l.MaxRadius)
            broken.push_back(9007);
    } else {
        if (Xfer.HorizontalWidth.GetIntValue() > l.MaxLine)
            broken.push_back(9005);
        if (Xfer.VerticalWidth.GetIntValue() > l.MaxVerticalLine)
            broken.push_back(9006);
    }
    return broken;
}

// The checks run before the first write to the shape. After that Xfer is the source of the values,
// including the changes made to it below for rounded corners.
bool TRectWizard::CanClose()
{
    ReadControls();
    if (!TShapeWizard::CanClose() || !Validate(true))
        return false;
    if (!Shape)
        return true;
    Shape->RoundCorners = Xfer.Rounded == BF_CHECKED;
    if (Shape->RoundCorners) {
        Shape->OutlineWidth = Xfer.RoundWidth.GetIntValue();
        Shape->OutlineWidthUnit = Xfer.RoundWidth;
        Shape->CornerRadius = 2 * Xfer.Radius.GetIntValue();
        // Built anew from the doubled value, since the unit in Xfer.Radius holds the plain radius.
        Shape->CornerRadiusUnit = MakeUnit(Shape->CornerRadius, true);
        // A rounded box has one line width, so both straight widths follow it, and the edge fields
        // written below agree with OutlineWidth.
        Xfer.HorizontalWidth = Xfer.RoundWidth;
        Xfer.VerticalWidth = Xfer.RoundWidth;
    } else {
        Shape->CornerRadius = 0;
        Shape->CornerRadiusUnit = MakeUnit(0, true);
    }
    Shape->EdgeHeight = Xfer.HorizontalWidth.GetIntValue();
    Shape->EdgeHeightUnit = Xfer.HorizontalWidth;
    Shape->EdgeWidth = Xfer.VerticalWidth.GetIntValue();
    Shape->EdgeWidthUnit = Xfer.VerticalWidth;
    Shape->ForcePicture = Xfer.Picture == BF_CHECKED;
    // Comes last because it stores the shape as it now stands. The result is not used, so a
    // defaults file that cannot be written does not hold the wizard open.
    StoreDefaults();
    return true;
}

// ---------------------------------------------------------------- TEllipseWizard

DEFINE_RESPONSE_TABLE1(TEllipseWizard, TShapeWizard)
    EV_CHILD_NOTIFY(TEllipseWizard::IdWidth, EN_KILLFOCUS, WidthChanged),
    EV_COMMAND(TShapeWizard::IdPicture, PictureBoxClicked),
END_RESPONSE_TABLE;

TEllipseWizard::TEllipseWizard(TWindow* parent, TLabelContext*, TObject* object, bool notNew)
    : TShapeWizard(parent, dynamic_cast<TRectangle*>(object), EllipsePage, EllipseSection, 87, 7623, WizardEllipse,
                   notNew)
{
    TWindow* page = GetParent("IDSEC_ELLIPSEGENERAL");
    const double dotCm = GetLabel() ? OneDot(false) / 1000.0 : -1.0;
    // Up to half the shorter side, or the shape's own pen when that is wider
    // (a shape made elsewhere still finishes unchanged).
    const double halfCm =
        Shape ? std::max(std::min(Shape->GetWidth(), Shape->GetHeight()) / 2, Shape->OutlineWidth) / 1000.0 : -1.0;
    // The upper bound is raised to one dot if half the shape is smaller than that, which keeps it
    // from falling below the lower bound. For a shape of 1000 by 600 with a pen of 400, half the
    // shorter side is 300 and the pen sets the bound at 0.4 cm.
    Width = new TUnitEdit(page, IdWidth, 0, dotCm, dotCm < 0 ? -1.0 : std::max(dotCm, halfCm), 0);
    PictureBox = new TCheckBox(page, IdPicture, "Print as a picture");
    SetTransferBuffer(&Xfer);
}

void TEllipseWizard::SetupWindow()
{
    TShapeWizard::SetupWindow();
    if (Shape) {
        Xfer.Width = MakeUnit(std::max(Shape->OutlineWidth, OneDot(false)), true);
        Xfer.Picture = Shape->ForcePicture ? BF_CHECKED : BF_UNCHECKED;
    }
    SetCaption(ShapeText(Caption).c_str());
    WriteControls();
    ChangeProperty();
    UpdatePictureBox();
    if (Shape && Shape->ForcePicture)
        PictureBox->Check();
    StartPictureChoice();
}

void TEllipseWizard::WidthChanged()
{
    ReadControls();
    const int value = Xfer.Width.GetIntValue();
    const int high = Shape ? std::min(Shape->GetWidth(), Shape->GetHeight()) / 2 : value;
    // Here one dot wins over the upper bound, unlike in TRectWizard::Clamp. With a shape 10 wide
    // and a dot of 8, half the side is 5, and the width becomes 8.
    const int clamped = std::min(std::max(value, OneDot(false)), std::max(high, OneDot(false)));
    if (clamped != value) {
        Xfer.Width = MakeUnit(clamped, true);
        WriteControls();
    }
    UpdatePictureBox();
}

std::vector<int> TEllipseWizard::BrokenLimits()
{
    std::vector<int> broken;
    if (!Shape || !GetLabel())
        return broken;
    const TShapeLimits l = ReadEllipseLimits(*GetLabel());
    const int w = Shape->GetWidth(), h = Shape->GetHeight();
    if (w < l.MinWidth || w > l.MaxWidth)
        broken.push_back(9002);
    if (h < l.MinHeight || h > l.MaxHeight)
        broken.push_back(9003);
    // A support value of 1 covers circles alone: 300 by 300 passes this test, while 300 by 200 is
    // reported. Below 1 neither passes.
    if ((l.Support == 1 && w != h) || l.Support < 1)
        broken.push_back(9012);
    if (Xfer.Width.GetIntValue() > l.MaxLine)
        broken.push_back(9004);
    return broken;
}

// Same order as for the box: read, check, then write. The defaults are stored after the three
// fields are set, so new shapes start with the values just accepted.
bool TEllipseWizard::CanClose()
{
    ReadControls();
    if (!TShapeWizard::CanClose() || !Validate(true))
        return false;
    if (!Shape)
        return true;
    Shape->OutlineWidth = Xfer.Width.GetIntValue();
    Shape->OutlineWidthUnit = Xfer.Width;
    Shape->ForcePicture = Xfer.Picture == BF_CHECKED;
    StoreDefaults();
    return true;
}
