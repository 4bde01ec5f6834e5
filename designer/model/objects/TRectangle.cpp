// The shape objects: construction, units, free rotation of lines,
// recalculation, resizing, the rectangle test and the record.
#include "designer/model/objects/TRectangle.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TShapeElements.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Save writes and Load reads the later parts of the record under these stream numbers, so both
// sides must use the same ones.
constexpr int StreamShapeDetails = 11;
constexpr int StreamFreeRotation = 43;
constexpr int ShapeUnitsVersion = 11; // the thickness units are stored above it

constexpr long double Pi = std::numbers::pi_v<long double>;

bool ShiftHeld()
{
    // The high bit tells that the key is down now. The low bit is its toggle state and must stay
    // masked out.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// A frame without width or height counts as empty, and so does an inverted one. DragResize uses
// this to see that LastSolvedRect still holds the zeros from InitShape.
bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}


} // namespace

// ---------------------------------------------------------------- construction

TRectangle::TRectangle(TLabelContext* label, int32_t id) : TObject(label, id)
{
    Type = ObjectBox;
    RotationMode = RotationQuarterTurns;
    InitShape();
    SetDefaultName(nullptr, false, nullptr);
}

TRectangle::TRectangle(TLabelContext* label, int32_t id, int32_t left, int32_t top, int32_t width, int32_t height,
                       bool line, bool inverse, bool ellipse)
    : TObject(label, id, left, top, width, height)
{
    // When more than one flag is set, line wins over inverse and inverse over ellipse. With none
    // set the shape is a box.
    Type = line ? ObjectLine : inverse ? ObjectInverseBox : ellipse ? ObjectEllipse : ObjectBox;
    InitShape();
    SetDefaultName(nullptr, false, nullptr);
    SetFreeRotation(false);
}

TRectangle::TRectangle(const TRectangle& other)
    : TObject(other), EdgeHeight(other.EdgeHeight), EdgeWidth(other.EdgeWidth), OutlineWidth(other.OutlineWidth),
      CornerRadius(other.CornerRadius), EdgeHeightUnit(other.EdgeHeightUnit), EdgeWidthUnit(other.EdgeWidthUnit),
      OutlineWidthUnit(other.OutlineWidthUnit), CornerRadiusUnit(other.CornerRadiusUnit), LineStyle(other.LineStyle),
      FillPattern(other.FillPattern), RoundCorners(other.RoundCorners), FillColor(other.FillColor),
      WhiteArea(other.WhiteArea), ForcePicture(other.ForcePicture)
{
    // The flag goes through SetFreeRotation so that RotationMode is set with it. When the mode
    // already agrees, Rotation stays as it is.
    SetFreeRotation(other.FreeRotation);
}

TRectangle::~TRectangle() = default;

// Sets the shape's own fields and leaves Type, Rect and RotationMode to the constructors. The zero
// LastSolvedRect means that no free line has been solved yet.
void TRectangle::InitShape()
{
    FreeRotation = false;
    EdgeHeight = EdgeWidth = OutlineWidth = 100;
    CornerRadius = 0;
    EdgeHeightUnit = EdgeWidthUnit = OutlineWidthUnit = CornerRadiusUnit = TUnit();
    TurnStartRect = LastSolvedRect = RECT{};
    TurnedInDrag = false;
    LineStyle = ShapeLineSolid;
    FillPattern = ShapeFillNone;
    RoundCorners = false;
    FillColor = TColor(COLORREF(0));
    WhiteArea = false;
    ForcePicture = false;
}

TObject* TRectangle::Clone() const
{
    return new TRectangle(*this);
}

// ---------------------------------------------------------------- units

// Each thickness keeps the resolution of its own axis: the top and bottom
// edges the vertical one, the side edges, the pen and the corner the
// horizontal one.
void TRectangle::UnitsFromRect()
{
    TObject::UnitsFromRect();
    const int unit = Label ? Label->GetUnitType() : TUnit::Centimetres;
    const int resX = Label ? Label->GetResolutionX() : 0;
    const int resY = Label ? Label->GetResolutionY() : 0;
    EdgeHeightUnit.Setup(unit, EdgeHeight, resY);
    EdgeWidthUnit.Setup(unit, EdgeWidth, resX);
    OutlineWidthUnit.Setup(unit, OutlineWidth, resX);
    CornerRadiusUnit.Setup(unit, CornerRadius, resX);
}

void TRectangle::ConvertUnits(int unitType)
{
    TObject::ConvertUnits(unitType);
    EdgeHeightUnit.ConvertTo(unitType);
    EdgeWidthUnit.ConvertTo(unitType);
    OutlineWidthUnit.ConvertTo(unitType);
    CornerRadiusUnit.ConvertTo(unitType);
}

// This assigns the resolutions directly and leaves the unit values alone, whereas ChangeResolution
// hands the new resolution to each unit's ChangeRes. Without a label there is no printer scale to
// take them from.
void TRectangle::SetUnitResolution()
{
    TObject::SetUnitResolution();
    if (!Label)
        return;
    EdgeHeightUnit.Resolution = Label->Output().PrinterScale.dotsPerInchY;
    EdgeWidthUnit.Resolution = Label->Output().PrinterScale.dotsPerInchX;
    OutlineWidthUnit.Resolution = Label->Output().PrinterScale.dotsPerInchX;
    CornerRadiusUnit.Resolution = Label->Output().PrinterScale.dotsPerInchX;
}

void TRectangle::ChangeResolution()
{
    TObject::ChangeResolution();
    if (!Label)
        return;
    EdgeHeightUnit.ChangeRes(Label->Output().PrinterScale.dotsPerInchY);
    EdgeWidthUnit.ChangeRes(Label->Output().PrinterScale.dotsPerInchX);
    OutlineWidthUnit.ChangeRes(Label->Output().PrinterScale.dotsPerInchX);
    CornerRadiusUnit.ChangeRes(Label->Output().PrinterScale.dotsPerInchX);
}

void TRectangle::RestoreAdjust()
{
    TObject::RestoreAdjust();
}

void TRectangle::Describe(std::string& text)
{
    UINT id = 0;
    switch (Type) {
    case ObjectBox: id = 7612; break;
    case ObjectLine: id = 7615; break;
    case ObjectEllipse: id = 7623; break;
    case ObjectInverseBox: id = 7616; break;
    default: break;
    }
    std::string name;
    // A Type outside the four shapes keeps id 0, so no string is loaded and the base class gets
    // the text unchanged.
    if (id && LoadStringById(nullptr, id, name) > 0)
        text += name;
    TObject::Describe(text);
}

int TRectangle::Reserved77(int a, int b, int c)
{
    return TObject::Reserved77(a, b, c);
}

// ---------------------------------------------------------------- class defaults

std::string TRectangle::GetDefaultsName() const
{
    // One class serves four kinds of shape, so the defaults are chosen by Type. A kind added here
    // also needs its case in GetDefaultsBlock.
    switch (Type) {
    case ObjectBox: return "DR.DOB";
    case ObjectLine: return "DL.DOB";
    case ObjectInverseBox: return "DI.DOB";
    case ObjectEllipse: return "DE.DOB";
    default: return std::string();
    }
}

HGLOBAL TRectangle::GetDefaultsBlock(bool create)
{
    switch (Type) {
    case ObjectBox: return ClassDefaultsBlock(TDeskTop::DefaultsBox, create);
    case ObjectLine: return ClassDefaultsBlock(TDeskTop::DefaultsLine, create);
    case ObjectInverseBox: return ClassDefaultsBlock(TDeskTop::DefaultsInverseBox, create);
    case ObjectEllipse: return ClassDefaultsBlock(TDeskTop::DefaultsEllipse, create);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- free rotation

void TRectangle::SetFreeRotation(bool on)
{
    // Rotation holds quarter turns 0 to 3 in one mode and degrees in the other, so the mode and
    // the number must change together. Setting RotationMode elsewhere without converting Rotation
    // would make an angle of 90 read as 90 quarter turns.
    FreeRotation = on;
    const uint8_t before = RotationMode;
    RotationMode = on ? RotationFree : RotationQuarterTurns;
    // Without a change of mode the number is already in the right measure. Converting again would
    // turn a free line at 2 degrees to 180.
    if (before == RotationMode)
        return;
    if (RotationMode == RotationQuarterTurns) {
        const int32_t degrees = Rotation;
        // Rounds to the nearest quarter turn: 100 degrees becomes 1, 224 becomes 2, 314 becomes 3,
        // and 315 goes back to 0.
        if (degrees <= 44 || degrees > 314)
            Rotation = 0;
        else if (degrees <= 134)
            Rotation = 1;
        else if (degrees <= 224)
            Rotation = 2;
        else
            Rotation = 3;
    } else if (Rotation <= 3) {
        // Quarter turn 3 becomes 270 degrees. A number above 3 is taken to be in degrees already.
        Rotation *= 90;
    }
}

int TRectangle::GetQuarterTurnsRaw() const
{
    // In free mode Rotation is in degrees, so the quadrant comes from TargetQuadrant, which Load
    // derives from the angle.
    return RotationMode == RotationFree ? TargetQuadrant : Rotation;
}

// Finds the angle, in radians from 0 to a quarter turn, at which a stroke of thickness EdgeWidth
// just fills the frame. It counts from the start of the current quadrant; SolveLineGeometry adds
// the quadrant's 90 degrees. The answer -1 means that no angle was found, and callers must test
// for it before using the result.
long double TRectangle::SolveLineAngle(const RECT& frame) const
{
    const long double t = EdgeWidth;
    const long double W = (long double)frame.right - frame.left;
    const long double H = (long double)frame.bottom - frame.top;
    if (t < 1 || W < 1 || H < 1)
        return -1;
    // The equation is solved for the longer side c and the shorter side d, which keeps the angle x
    // small enough for a short series. The last line of the method maps x back to the real frame.
    const long double c = std::max(W, H);
    const long double d = std::min(W, H);
    const bool swapped = W < H;
    const long double c2 = c * c, c4 = c2 * c2, c6 = c4 * c2;
    // This is the discriminant of the cubic solved below, up to a constant factor. Its square root
    // is taken there, so a negative value has to end the search here.
    const long double D = 16 * c6 + 117 * c4 * t * t - 180 * c4 * t * d + 36 * c4 * d * d +
                          162 * c2 * t * t * t * d - 162 * c2 * t * t * t * t;
    if (D < 0)
        return -1;
    const int q = GetQuarterTurnsRaw();
    const bool even = q % 2 == 0;
    // A stroke as thick as one side of the frame can only lie along the other side. In an even
    // quadrant a frame 10 wide and 80 high with thickness 10 gives a quarter turn; in an odd
    // quadrant the two answers change places. The width is tested first, so it decides when the
    // thickness reaches both sides.
    if (t >= W && even)
        return Pi / 2;
    if (t >= H && even)
        return 0;
    if (t >= W && !even)
        return 0;
    if (t >= H && !even)
        return Pi / 2;
    // In a square frame the stroke lies on the diagonal by symmetry, which is exact where the
    // series would be slightly off.
    if (W == H)
        return Pi / 4;
    // The stroke of length L fills the frame when L cos x + t sin x = c and L sin x + t cos x = d.
    // Eliminating L and keeping powers up to the third leaves x^3 - 4.5(t/c)x^2 + 3x - 3(d - t)/c
    // = 0, whose real root is taken with one cube root. A frame of 200 x 100 with thickness 10
    // gives x of about 0.437, or 25 degrees.
    const long double B = 2 * std::sqrt(D) - 27 * t * t * t - 12 * c2 * d + 30 * c2 * t;
    const long double r = std::cbrt(B);
    // A vanishing cube root leaves no angle to divide out.
    if (r == 0)
        return -1;
    const long double x = -(9 * t * t - 4 * c2 - 3 * t * r + r * r) / (2 * c * r);
    if (!std::isfinite(x))
        return -1;
    // The angle x is measured from the longer side, the result from the direction in which the
    // quadrant starts. In the 200 x 100 frame an even quadrant keeps 25 degrees, while an odd one
    // takes the remaining 65.
    return (swapped == even) ? Pi / 2 - x : x;
}

// Returns the length of the stroke that fills the frame and sets rotation to its angle in whole
// degrees. An empty frame gives back the present length, which a free line keeps in EdgeHeight,
// and an unsolvable one gives -1; both leave rotation untouched.
int32_t TRectangle::SolveLineGeometry(const RECT& frame, int32_t& rotation) const
{
    const int32_t W = frame.right - frame.left;
    const int32_t H = frame.bottom - frame.top;
    if (W < 1 || H < 1)
        return EdgeHeight;
    const long double theta = SolveLineAngle(frame);
    if (theta < 0)
        return -1;
    const int q = GetQuarterTurnsRaw();
    // For the 200 x 100 frame with thickness 10 this gives 25 in quadrant 0 and 65 + 90 = 155 in
    // quadrant 1.
    rotation = int32_t(std::floor(theta * 180 / Pi + 0.5L)) + 90 * q;
    const int32_t d = (q % 2 == 1) ? H : W;
    // At a right angle the length is simply a side of the frame. Taking it here also keeps the
    // division below away from a cosine of zero, or close to zero when the angle was rounded to
    // 90.
    switch (rotation) {
    case 0:
    case 180:
    case 360: return W;
    case 90:
    case 270: return H;
    default: break;
    }
    // Solves L cos(theta) + t sin(theta) = d for L. With d = 200, t = 10 and 25 degrees the length
    // is 216.
    return int32_t((d - std::sin(theta) * EdgeWidth) / std::cos(theta));
}

// ---------------------------------------------------------------- recalculation

void TRectangle::TurnLineToItsFrame()
{
    // A line that is not freely turned runs along the longer side of its frame. With Rotation 0, a
    // frame 50 wide and 200 high changes it to 1; with Rotation 3, a frame wider than high wraps
    // it to 0. A square frame keeps the direction it has.
    if (Type != ObjectLine || FreeRotation)
        return;
    const bool even = Rotation % 2 == 0;
    if ((even && GetHeight() > GetWidth()) || (!even && GetWidth() > GetHeight()))
        Rotation = (Rotation + 1) % 4;
    TargetQuadrant = Rotation;
}

void TRectangle::RecalcSize()
{
    TurnLineToItsFrame();
    UpdatePrinterMetrics();
    TObject::RecalcSize();

    // A line and an inverse box keep the half extents of their frame: the
    // vertical half in EdgeHeight and the horizontal half in EdgeWidth, the
    // axes every other user of the two fields reads them along (drawing, the
    // record's defaults rule, the edit frame, a quarter turn that exchanges
    // them). A native line element takes its thickness from the frame itself
    // (its extent across the line, see GetPrintType and PrepareForPrinter),
    // so that the picture, the printer test and the element agree.
    if ((Type == ObjectLine && !FreeRotation) || Type == ObjectInverseBox) {
        // A free line must stay out of this, because its EdgeHeight is the stroke's length and its
        // EdgeWidth the thickness. The halves are cut to whole units, so a height of 25 gives 12.
        EdgeHeight = GetHeight() / 2;
        EdgeWidth = GetWidth() / 2;
    }
    // An inverse box needs support from the printer, so a zero support word makes it an error. An
    // object marked as not printed keeps that state.
    if (Type == ObjectInverseBox && Label && State != ObjectStateNotPrinted &&
        ShapeCaps::Word(Label->GetSVisor().PrinterInverseCaps.data(), ShapeCaps::Support) == 0) {
        State = ObjectStateError;
        ErrorText.clear();
        LoadStringById(nullptr, 15027, ErrorText);
    }
    // The length and angle follow the frame just while the line, or the group it is in, is being
    // resized. Other recalculations keep the stored values, so rounding to whole degrees does not
    // alter a line that nobody is dragging.
    if (Type == ObjectLine && FreeRotation &&
        (EditState == EditResizing || (Group && Group->EditState == EditResizing))) {
        int32_t rotation = Rotation;
        const int32_t length = SolveLineGeometry(Rect, rotation);
        // With no solution both the length and the angle stay as they were.
        if (length > 0) {
            EdgeHeight = length;
            Rotation = rotation;
        }
    }
}

void TRectangle::Rotate90(const RECT& around)
{
    TObject::Rotate90(around);
    // The thicknesses belong to the axes, so a box with 10 at top and bottom and 30 at the sides
    // has 30 and 10 after the turn, and the units must move with them. A free line keeps its
    // length and thickness when it turns.
    if (!FreeRotation) {
        std::swap(EdgeHeight, EdgeWidth);
        std::swap(EdgeHeightUnit, EdgeWidthUnit);
    }
    RecalcSize();
}

// ---------------------------------------------------------------- resizing

void TRectangle::SaveRectForResize()
{
    TObject::SaveRectForResize();
    // A line turned in the previous drag starts this one unturned, so that
    // its offsets are not corrected by a frame of that drag.
    TurnedInDrag = false;
}

// Handles one step of a drag. The offset counts from StartRect, not from the previous step, and
// delta returns to the caller as the offset that was really applied. The order matters: a quarter
// turn may replace StartRect and the handle, then Shift adjusts the offset, then the base class
// resizes, and last the new frame is accepted or taken back.
void TRectangle::DragResize(POINT& delta)
{
    // Kept so that a step with an impossible frame can be undone.
    const RECT before = Rect;
    const bool line = Type == ObjectLine;

    // A line dragged by its end handle across its own direction turns by a
    // quarter, so that the handle under the pointer stays an end handle.
    if (line && !FreeRotation && ActiveHandle % 2 == 1) {
        RECT moved = StartRect;
        moved.right += delta.x;
        moved.bottom += delta.y;
        const int32_t w = moved.right - moved.left;
        const int32_t h = moved.bottom - moved.top;
        const bool even = GetQuarterTurnsRaw() % 2 == 0;
        // The line must have become longer across its direction than along it, and also have grown
        // across. A line of 100 x 10 dragged at handle 5 by (-60, 50) becomes 40 x 60 and turns.
        // Dragged by (-95, 0) it becomes 5 x 10, which is higher than wide but no higher than
        // before, so it does not turn.
        const bool turn = (even && ActiveHandle == 5 && h > w && h > StartRect.bottom - StartRect.top) ||
                          (!even && ActiveHandle == 7 && w > h && w > StartRect.right - StartRect.left);
        if (turn) {
            // The flag flips because a second turn in the same drag brings the line back to its
            // first direction. The frame from before the first turn has to be noted before
            // StartRect is replaced.
            TurnedInDrag = !TurnedInDrag;
            if (TurnedInDrag)
                TurnStartRect = StartRect;
            // The turn is applied to the starting frame, not to one already partly resized.
            // StartRect, ResizeRect and the handle must all follow it, or the base class would
            // resize from the old direction.
            Rect = StartRect;
            Rotate90(Rect);
            StartRect = Rect;
            ResizeRect = Rect;
            ActiveHandle = ActiveHandle == 5 ? 7 : 5;
        }
    }

    // Shift keeps a box, an ellipse or an inverse box square from a corner.
    const bool areaShape = Type == ObjectBox || Type == ObjectEllipse || Type == ObjectInverseBox;
    if (areaShape && ShiftHeld() && ActiveHandle % 2 == 0) {
        const int32_t W = StartRect.right - StartRect.left;
        const int32_t H = StartRect.bottom - StartRect.top;
        const int32_t dx = delta.x;
        // The vertical offset is derived so that the height comes out equal to the new width. For
        // a frame of 100 x 60, handle 8 with dx = 20 gives dy = 60 and a square of 120; handle 0
        // with dx = 20 gives dy = -20 and a square of 80. The signs differ because each corner
        // moves different edges.
        switch (ActiveHandle) {
        case 0: delta.y = dx + H - W; break;
        case 2: delta.y = H - dx - W; break;
        case 6: delta.y = W - dx - H; break;
        case 8: delta.y = dx + W - H; break;
        case 4:
            delta.x = 0;
            delta.y = W - H;
            break;
        default: break;
        }
    }

    // After a turn the pointer's offset still counts from the handle of the
    // frame the drag started with.
    POINT shift{};
    // Suppose a 100 x 10 frame turned to 10 x 100 at the same top-left corner. The shift is then
    // (90, -90), so a pointer offset of (-60, 50) becomes (30, -40) and the lower right corner
    // lands at (40, 60), under the pointer.
    if (TurnedInDrag)
        shift = POINT{TurnStartRect.right - StartRect.right, TurnStartRect.bottom - StartRect.bottom};
    POINT offset{delta.x + shift.x, delta.y + shift.y};
    TObject::DragResize(offset);
    // The base class can change the offset, so the shift is taken off its result and the caller
    // gets it in the pointer's own terms.
    delta = POINT{offset.x - shift.x, offset.y - shift.y};

    if (line && FreeRotation) {
        if (SolveLineAngle(Rect) < 0) {
            // No stroke of this thickness fits the frame: the line keeps the
            // last frame it could be solved for (the frame it had before
            // this step when none was solved yet).
            Rect = IsEmptyRect(LastSolvedRect) ? before : LastSolvedRect;
        } else {
            LastSolvedRect = Rect;
            RecalcSize();
        }
    } else if ((Type == ObjectEllipse && (GetWidth() < 2 * OutlineWidth || GetHeight() < 2 * OutlineWidth)) ||
               (Type == ObjectBox && (GetWidth() < 2 * EdgeWidth || GetHeight() < 2 * EdgeHeight))) {
        // Two opposite edges must fit side by side: a box with side edges of 100 is refused at a
        // width of 199 and accepted at 200. The zero delta tells the caller that the step moved
        // nothing.
        Rect = before;
        delta = POINT{};
    } else {
        RecalcSize();
    }

    // Whether the printer can draw the shape itself depends on the frame, so this is decided after
    // the resize. A box or an inverse box keeps its setting.
    if (line)
        ForcePicture = FreeRotation || !LineFitsPrinter();
    else if (Type == ObjectEllipse)
        ForcePicture = !EllipseFitsPrinter();
}

// ---------------------------------------------------------------- rectangle test

bool TRectangle::MeetsRect(const RECT& r)
{
    if (Group)
        return false;
    // For a box the empty middle does not count, so its edges are tested one by one. Other kinds
    // answer true without looking at r.
    if (Type != ObjectBox)
        return true;
    // Three screen pixels toward the inside of every edge band, each along
    // its own axis.
    const int32_t tx = Label ? DeviceToLogical(Label->Output().ScreenScale, 3, true) : 0;
    const int32_t ty = Label ? DeviceToLogical(Label->Output().ScreenScale, 3, false) : 0;
    const RECT& f = Rect;
    // The bands are the left, right, top and bottom edges. In a box from 0 to 1000 with edges of
    // 100 and a margin of 20, a rectangle from 110 to 200 across meets the left band, while one
    // from 300 to 400 both ways lies in the hollow and meets none.
    const RECT bands[4] = {
        {f.left, f.top, f.left + EdgeWidth + tx, f.bottom},
        {f.right - EdgeWidth - tx, f.top + EdgeHeight, f.right, f.bottom},
        {f.left + EdgeWidth, f.top, f.right, f.top + EdgeHeight + ty},
        {f.left + EdgeWidth, f.bottom - EdgeHeight - ty, f.right - EdgeWidth, f.bottom},
    };
    for (const RECT& b : bands) {
        // The comparisons are strict, so a rectangle that merely touches a band does not meet it.
        if (r.left < b.right && r.right > b.left && r.top < b.bottom && r.bottom > b.top)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- record

void TRectangle::Save(TIO& io, bool defaults)
{
    // Load reads the values back in this same order and under the same conditions. A value added
    // or moved on one side alone would shift those after it.
    TObject::Save(io, defaults);
    io.WriteLong(nullptr, EdgeHeight);
    io.WriteLong(nullptr, EdgeWidth);
    if (RecordVersion() > ShapeUnitsVersion) {
        io.WriteDouble(nullptr, EdgeHeightUnit.Value);
        io.WriteDouble(nullptr, EdgeWidthUnit.Value);
    }
    WriteInStream(io, StreamShapeDetails, [&] {
        io.WriteLong(nullptr, OutlineWidth);
        io.WriteDouble(nullptr, OutlineWidthUnit.Value);
        io.WriteLong(nullptr, CornerRadius);
        io.WriteDouble(nullptr, CornerRadiusUnit.Value);
        // A defaults image carries no line style or fill pattern, and Load skips them under the
        // same condition.
        if (!defaults) {
            io.WriteInt(nullptr, LineStyle);
            io.WriteInt(nullptr, FillPattern);
        }
        io.WriteBool(nullptr, RoundCorners);
        WriteColorBytes(io, FillColor);
        io.WriteBool(nullptr, WhiteArea);
        io.WriteBool(nullptr, ForcePicture);
    });
    WriteInStream(io, StreamFreeRotation, [&] { io.WriteBool(nullptr, FreeRotation); });
}

void TRectangle::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TObject::Load(io, defaults, fromClipboard);
    const int unit = Label ? Label->GetUnitType() : TUnit::Centimetres;

    // Thicknesses read from a file stay within the range of co-ordinates, so
    // that sums of them never leave the 32-bit range.
    const auto length = [&io] { return std::clamp(io.ReadLong(), -MaxObjectCoordinate, MaxObjectCoordinate); };
    EdgeHeight = length();
    EdgeWidth = length();
    if (RecordVersion() > ShapeUnitsVersion) {
        // The record holds the bare number; its unit is that of the label being loaded into.
        EdgeHeightUnit.Value = io.ReadDouble();
        EdgeHeightUnit.UnitType = unit;
        EdgeWidthUnit.Value = io.ReadDouble();
        EdgeWidthUnit.UnitType = unit;
    }

    // The values are read into locals first, so the shape takes them over only when the stream was
    // read successfully.
    int32_t outlineWidth = 0, cornerRadius = 0;
    double outlineUnit = 0, cornerUnit = 0;
    int32_t lineStyle = LineStyle, fillPattern = FillPattern;
    bool roundCorners = false, whiteArea = false, forcePicture = false;
    TColor fillColor = TColor(COLORREF(0));
    if (ReadInStream(io, StreamShapeDetails, [&] {
            outlineWidth = length();
            outlineUnit = io.ReadDouble();
            cornerRadius = length();
            cornerUnit = io.ReadDouble();
            if (!defaults) {
                lineStyle = io.ReadInt();
                fillPattern = io.ReadInt();
            }
            roundCorners = io.ReadBool();
            fillColor = ReadColorBytes(io);
            whiteArea = io.ReadBool();
            forcePicture = io.ReadBool();
        })) {
        OutlineWidth = outlineWidth;
        OutlineWidthUnit.Value = outlineUnit;
        OutlineWidthUnit.UnitType = unit;
        CornerRadius = cornerRadius;
        CornerRadiusUnit.Value = cornerUnit;
        CornerRadiusUnit.UnitType = unit;
        RoundCorners = roundCorners;
        FillColor = fillColor;
        WhiteArea = whiteArea;
        ForcePicture = forcePicture;
        if (!defaults && (lineStyle != ShapeLineSolid || fillPattern != ShapeFillNone) && Label) {
            // Only solid edges and unfilled interiors are drawn: the shape is
            // repaired and named once in the label's report of adjusted
            // objects.
            auto& adjusted = Label->GetAdjustedObjects();
            if (std::find(adjusted.begin(), adjusted.end(), Name) == adjusted.end())
                adjusted.push_back(Name);
        }
    } else {
        // A record from before these values existed.
        OutlineWidth = 0;
        CornerRadius = 0;
        RoundCorners = false;
        FillColor = TColor(COLORREF(0));
        WhiteArea = false;
        ForcePicture = false;
    }
    // Reset on both paths, so that the next save writes the repaired style and pattern.
    LineStyle = ShapeLineSolid;
    FillPattern = ShapeFillNone;

    bool freeRotation = false;
    if (!ReadInStream(io, StreamFreeRotation, [&] { freeRotation = io.ReadBool(); }))
        freeRotation = false;
    // The flag is set through SetFreeRotation so that RotationMode and the measure of Rotation
    // agree with it. A record without this stream counts as not freely turned.
    SetFreeRotation(freeRotation);

    // A line's defaults image gives a new line its thickness.
    if (defaults && Type == ObjectLine && !FreeRotation) {
        if (Rotation % 2 == 1)
            Rect.right = Rect.left + EdgeWidth;
        else
            Rect.bottom = Rect.top + EdgeHeight;
    }

    if (Type == ObjectLine && FreeRotation) {
        // Recovers the quadrant that SolveLineGeometry had added to the angle: 155 degrees gives
        // quadrant 1. Exactly 90 still belongs to quadrant 0, as the end of its range, and values
        // outside 1 to 360 fall there too.
        if (Rotation >= 91 && Rotation <= 180)
            TargetQuadrant = 1;
        else if (Rotation >= 181 && Rotation <= 270)
            TargetQuadrant = 2;
        else if (Rotation >= 271 && Rotation <= 360)
            TargetQuadrant = 3;
        else
            TargetQuadrant = 0;
    } else {
        // Lines from the record are brought into agreement with their frame; for the other kinds
        // the call does nothing.
        TurnLineToItsFrame();
    }
}
