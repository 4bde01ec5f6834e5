/*
 * Implements the behaviour that label objects share, plus the plain defaults that individual kinds
 * override. Rect is the central state: moves, resizes and turns compute a new size and then set
 * the frame through the effective reference point, so that one chosen point stays under control. A
 * drag starts with SaveRectForResize, whose StartRect is the basis for MoveFromSaved and
 * DragResize; DragResize hands its result to ApplyResize. Objects refer to each other by name in
 * their anchors, so SetName rewrites those references and the anchor queries compare names.
 * Variable hooks are passed on to the bound variable, with a fixed answer when there is none.
 */
#include "designer/model/objects/TObject.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/types/WinMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// A clockwise quarter turn of the 3 x 3 grid of reference points, and its
// inverse.
constexpr int TurnTable[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};
// Undoes TurnTable step for step: TurnTable takes 0 to 2, and this table takes 2 back to 0.
// RotateRefPoint and GetEffectiveRefPoint depend on the two staying exact inverses.
constexpr int InverseTurnTable[9] = {6, 3, 0, 7, 4, 1, 8, 5, 2};

// Guards each table lookup and each split into row and column; callers treat an invalid index as
// unturned or as the top left point.
bool ValidIndex(int index)
{
    return index >= 0 && index <= 8;
}

int32_t Centre(int32_t low, int32_t high)
{
    // Integer division truncating toward zero, as the frame's centre is
    // defined; widened so that extreme frames do not overflow.
    return int32_t((int64_t(low) + int64_t(high)) / 2);
}

// The stem of a kind's default names.
UINT DefaultNameStringId(uint32_t type)
{
    // Kinds not listed here, such as ObjectText311 and ObjectDataSource316, get 0, and
    // SetDefaultName then starts from an empty stem.
    switch (type) {
    case ObjectText: return 7611;
    case ObjectBox: return 7612;
    // Both picture kinds share one stem, so their default names are drawn from the same series.
    case ObjectPicture:
    case ObjectStoredPicture: return 7613;
    case ObjectBarcode: return 7614;
    case ObjectLine: return 7615;
    case ObjectInverseBox: return 7616;
    case ObjectOle: return 7617;
    case ObjectParagraph: return 7619;
    case ObjectRichText: return 7622;
    case ObjectEllipse: return 7623;
    case ObjectGroup: return 9182;
    case ObjectText320: return 9247;
    default: return 0;
    }
}

bool ShiftHeld()
{
    // The high bit tells whether the key is down; the low bit is only the toggle state and has to
    // be masked out.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// A maximum of zero or less means no upper limit. The maximum is applied last, so it wins if it
// lies below the minimum: Clamp(5, 10, 8) gives 8.
int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum)
{
    if (value < minimum)
        value = minimum;
    if (maximum > 0 && value > maximum)
        value = maximum;
    return value;
}

} // namespace

// ---------------------------------------------------------------- construction

TObject::TObject(TLabelContext* label, int32_t id) : Id(id), ResizeData(label), Anchor(label, this), Label(label)
{
    // Members are initialised in the order the class declares them, so Anchor is built before
    // Label. That is why the initialiser list hands it the argument and not the field.
    InitFromLabel();
}

TObject::TObject(TLabelContext* label, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
    : Id(id), Rect{x, y, x + w, y + h}, ResizeData(label), Anchor(label, this), Label(label)
{
    InitFromLabel();
}

// Shared by both constructors and to be run after the members are set, since it reads Label.
// Without a label, Side, Pass and Format keep the defaults of their declarations.
void TObject::InitFromLabel()
{
    // The font of the variable-name tag drawn over the object on screen.
    TagFont = LOGFONT{};
    TagFont.lfHeight = 15;
    TagFont.lfWeight = 400;
    TagFont.lfCharSet = 1;
    TagFont.lfOutPrecision = 4;
    TagFont.lfClipPrecision = 0x20;
    TagFont.lfQuality = 1;
    TagFont.lfPitchAndFamily = 2;
    SetLogFontFace(&TagFont, GetSystemLanguageIndex() == 21 ? "MS UI Gothic" : "Arial");

    if (!Label)
        return;
    // A new object belongs to the side and pass being edited at the moment of its creation;
    // HitTest later compares against the same two values.
    Side = Label->GetCurrentSide();
    Pass = Label->GetCurrentPass();
    Format = Label->FindFormat(0);
}

// Fields missing from the list start at their declared defaults. UnitsStale is one of them, so a
// copy begins with its units marked stale, and Bitmap is another, so two objects never delete the
// same handle.
TObject::TObject(const TObject& other)
    : Name(other.Name), PrinterElementCount(other.PrinterElementCount), MarkerLine(other.MarkerLine),
      Id(other.Id), SpareFlag(other.SpareFlag), Type(other.Type), State(other.State),
      ErrorNumber(other.ErrorNumber), Rect(other.Rect), Color(other.Color), EditState(other.EditState),
      ResizeData(other.ResizeData), HandleMask(other.HandleMask), ActiveHandle(other.ActiveHandle),
      RotationMode(other.RotationMode), Rotation(other.Rotation), TargetQuadrant(other.TargetQuadrant),
      StartRect(other.StartRect), Locked(other.Locked), RefPoint(other.RefPoint), SpareValue(other.SpareValue),
      Var(other.Var), VarId(other.VarId), Format(other.Format), FormatId(other.FormatId),
      StateSaved(other.StateSaved), PrinterCounter(other.PrinterCounter), CounterStart(other.CounterStart),
      CounterStep(other.CounterStep), PrinterSideVariable(other.PrinterSideVariable),
      NoVariableStream(other.NoVariableStream), SavedEditState(other.SavedEditState),
      NeedsRecalc(other.NeedsRecalc), ZOrder(other.ZOrder), Side(other.Side), Pass(other.Pass),
      ColorIndex(other.ColorIndex), TagFont(other.TagFont), Anchor(other.Label, this), Label(other.Label),
      DataSource(other.DataSource), RfidField(other.RfidField), RfidFormat(other.RfidFormat),
      RfidOffset(other.RfidOffset), RfidLength(other.RfidLength), RfidSpare(other.RfidSpare),
      Justified(other.Justified)
{
    // The anchor was constructed with the copy as its object; Assign then brings over the settings
    // of the source's anchor.
    Anchor.Assign(other.Anchor);
}

TObject::~TObject()
{
    SavedAnchor.reset();
    ValueCache.clear();
    ValueCacheNumbers.clear();
    // The object owns this GDI handle, which no member destructor would release.
    if (Bitmap) {
        DeleteObject(Bitmap);
        Bitmap = nullptr;
    }
}

// ---------------------------------------------------------------- simple slots

int TObject::CanUseDataSource(int)
{
    // With no variable, or with one kept on the printer side, none of the checks below apply.
    if (!Var || PrinterSideVariable)
        return 0;
    if (const int error = Var->CheckPrinterSupport(); error != 0)
        return error;
    // The listed kinds go on to the last check; ObjectText311 is not among them and gets 1604.
    switch (Type) {
    case ObjectText:
    case ObjectBarcode:
    case ObjectParagraph:
    case ObjectRichText:
    case ObjectDataSource316:
    case ObjectText320:
        break;
    default:
        return 1604;
    }
    if (Type == ObjectParagraph && UsesPrinterResident())
        return 1616;
    return 0;
}

void TObject::SetJustification(bool on)
{
    // For other kinds, or without a variable, the call is ignored in both directions: an already
    // set flag cannot be cleared this way either.
    if ((Type == ObjectText || Type == ObjectBarcode) && Var)
        Justified = on;
}

bool TObject::GetJustification() const
{
    return Justified;
}

int TObject::GetRefPointColumn(int index) const
{
    if (!ValidIndex(index))
        return -1;
    // Index 5, the right end of the middle row, gives 5 % 3 + 1 = 3.
    return index % 3 + 1;
}

bool TObject::HasSeparateText()
{
    return false;
}

void TObject::AddSeparateText(std::vector<TObject*>&) {}

int TObject::Reserved7()
{
    return 0;
}

bool TObject::GetExtraText(std::string& text)
{
    text.clear();
    return true;
}

TObject* TObject::Clone() const
{
    // The caller owns the new object. A derived kind has to override this, because the base
    // version copies only the TObject part.
    return new TObject(*this);
}

// ---------------------------------------------------------------- names

void TObject::SetDefaultName(const char* base, bool keepReferences, const char* prefix)
{
    // The search for a free name needs the label's object list, so an object without a label keeps
    // its present name.
    if (!Label)
        return;
    std::string stem;
    // A given base takes precedence over the stem of the kind, and the flag passed to
    // FirstFreeObjectName tells which of the two was used.
    if (base) {
        stem = base;
    } else if (const UINT id = DefaultNameStringId(Type); id != 0) {
        std::string text;
        if (LoadStringById(nullptr, id, text) > 0)
            stem = text;
        else
            stem = text; // "Unknown string <id>." keeps names unique all the same
    }
    // The prefix goes in front before the search for a free name, so it is part of what has to be
    // unique.
    if (prefix)
        stem = std::string(prefix) + stem;
    // Names are kept whole, however long the stem.
    SetName(Label->FirstFreeObjectName(stem, base != nullptr), keepReferences);
}

// Without a label there is nothing to clash with and nothing to update, so the name is simply
// taken over.
bool TObject::SetName(const std::string& name, bool keepReferences)
{
    if (Label) {
        for (TObject* other : Label->GetObjects()) {
            // Objects are told apart by Id, not by address, so a clone that still has its source's
            // Id and name does not clash with it.
            if (other->Id != Id && other->Name == name) {
                try {
                    ShowMessageById(nullptr, msg::ObjectNameTaken, nullptr, name.c_str());
                } catch (const std::exception&) {
                    // No message server: the rename is refused all the same.
                }
                return false;
            }
        }
        // The references are rewritten while Name still holds the old name, since that is what
        // they are compared with. Assigning Name before this loop would leave anchors and groups
        // pointing at a name that no longer exists.
        if (!keepReferences && name != Name) {
            for (TObject* other : Label->GetObjects()) {
                TObjectAnchor& anchor = other->Anchor;
                if (anchor.HorizontalKind == akObject && anchor.HorizontalTarget == Name)
                    anchor.HorizontalTarget = name;
                if (anchor.VerticalKind == akObject && anchor.VerticalTarget == Name)
                    anchor.VerticalTarget = name;
                if (other->Type == ObjectGroup)
                    if (auto* group = dynamic_cast<TGroup*>(other))
                        group->RenameMember(Name, name);
            }
        }
    }
    Name = name;
    return true;
}

bool TObject::CompareByArea(const TObject& a, const TObject& b)
{
    // Widened before multiplying: a frame of 100000 x 100000 units has an area of 10000000000,
    // beyond the 32-bit range.
    const int64_t areaA = int64_t(a.GetWidth()) * a.GetHeight();
    const int64_t areaB = int64_t(b.GetWidth()) * b.GetHeight();
    if (areaA != areaB)
        return areaA < areaB;
    // The tie-break by Id gives frames of equal area a definite order, so sorting yields the same
    // sequence each time.
    return a.Id < b.Id;
}

bool TObject::IsBoundTo(const TVar* var) const
{
    // Compares ids and not pointers, so a different TVar instance with the same ID also counts as
    // bound. A null on either side gives false.
    return var && Var && Var->ID == var->ID;
}

// ---------------------------------------------------------------- units

void TObject::UnitsFromRect()
{
    // An object without a label falls back to centimetres and a resolution of 0.
    const int unit = Label ? Label->GetUnitType() : TUnit::Centimetres;
    const int resX = Label ? Label->GetResolutionX() : 0;
    const int resY = Label ? Label->GetResolutionY() : 0;
    // UnitX and UnitY describe the reference point, not the top left corner, so they change with
    // RefPoint even when the frame stays where it is.
    const POINT p = GetRefPointPosition();
    UnitX.Setup(unit, p.x, resX);
    UnitY.Setup(unit, p.y, resY);
    UnitWidth.Setup(unit, GetWidth(), resX);
    UnitHeight.Setup(unit, GetHeight(), resY);
    Anchor.UnitsFromRaw();
    // Units and Rect agree from here on; Rotate90 sets the mark again when it moves the reference
    // point.
    UnitsStale = 0;
}

void TObject::ConvertUnits(int unitType)
{
    UnitX.ConvertTo(unitType);
    UnitY.ConvertTo(unitType);
    UnitWidth.ConvertTo(unitType);
    UnitHeight.ConvertTo(unitType);
    Anchor.ConvertUnits(unitType);
}

void TObject::SetUnitResolution()
{
    if (!Label)
        return;
    // Stores the label's resolution in the units directly, whereas ChangeResolution goes through
    // ChangeRes. Position and size share a resolution per axis: X with width, Y with height.
    UnitX.Resolution = UnitWidth.Resolution = Label->GetResolutionX();
    UnitY.Resolution = UnitHeight.Resolution = Label->GetResolutionY();
    Anchor.SetResolution();
}

void TObject::ChangeResolution()
{
    if (!Label)
        return;
    UnitX.ChangeRes(Label->GetResolutionX());
    UnitWidth.ChangeRes(Label->GetResolutionX());
    UnitY.ChangeRes(Label->GetResolutionY());
    UnitHeight.ChangeRes(Label->GetResolutionY());
    Anchor.ChangeResolution();
}

void TObject::RestoreAdjust() {}

void TObject::Invalidate()
{
    if (!Label)
        return;
    Label->InvalidateObjectArea(*this);
    // The group's area is invalidated too, as a change to a member can alter what is shown for the
    // group as a whole.
    if (Group)
        Label->InvalidateObjectArea(*static_cast<TObject*>(Group));
}

void TObject::Describe(std::string& text)
{
    // Appends to text and does not replace it; in the normal state nothing is added. An error
    // reads as " / ", the loaded caption, ": " and ErrorText.
    std::string s;
    if (State == ObjectStateError) {
        LoadStringById(nullptr, 7576, s);
        text += " / " + s + ": " + ErrorText;
    } else if (State == ObjectStateNotPrinted) {
        LoadStringById(nullptr, 7577, s);
        text += " / " + s;
    }
}

int TObject::GetMaxLength()
{
    return -1;
}

void TObject::StepFontSize(bool) {}

// ---------------------------------------------------------------- variable hooks

// The variables' hooks take no arguments of their own: the object and the
// values are passed for the kinds that override these, and each answer is
// the variable's.
int TObject::VarHook1(int)
{
    return Var ? Var->PrinterElementHook1() : 0;
}

int TObject::VarHook2(int, std::string& text)
{
    // When the first hook answers non-zero, text is left as the caller passed it; it is cleared
    // only on the path that returns 0.
    if (Var && Var->PrinterElementHook1())
        return Var->PrinterElementHook2();
    text.clear();
    return 0;
}

int TObject::VarHook3(bool)
{
    return Var ? int(Var->PrinterElementHook3()) : 0;
}

int TObject::VarHook4(bool, int)
{
    if (Var && Var->PrinterElementHook3()) {
        // A scratch value that the variable's hook needs as its argument; its contents are dropped
        // and only the number is returned.
        TLumoContents text;
        return Var->PrinterElementHook4(text);
    }
    return 0;
}

int TObject::VarHook5(int, int)
{
    // Without a variable the answer here is 1, unlike the neighbouring hooks, which answer 0.
    return Var ? Var->PrinterElementHook5() : 1;
}

int TObject::VarHook6(int)
{
    return Var ? Var->PrinterElementHook6() : 0;
}

int TObject::VarHook7(int, int)
{
    return Var ? Var->PrinterElementHook7() : 0;
}

int TObject::VarHook8(int, int)
{
    return Var ? Var->PrinterElementHook8() : 0;
}

int TObject::VarHook9(int, int)
{
    return Var ? Var->PrinterElementHook9() : 0;
}

bool TObject::UsesPrinterResident()
{
    return false;
}

bool TObject::IsOutlineOutput(const TDrawPass& pass)
{
    if (!Label || !pass.Production)
        return false;
    const int mode = pass.Production->GetMode();
    // Any production mode other than 2 and 3 counts as outline output; without a label or a
    // production run it never does.
    return mode != 2 && mode != 3;
}

void TObject::DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    Draw(dc, rect, pass);
}

bool TObject::MeetsRect(const RECT&)
{
    // The base kind does not look at the rectangle: a free object always meets it and a group
    // member never does, leaving the answer to the group.
    return !Group;
}

void TObject::SetSelected(bool selected)
{
    // Selecting a member also selects its group. The group is called only if its state differs, so
    // one already in that state gets no second call.
    EditState = selected ? EditSelected : EditIdle;
    if (Group) {
        TObject* group = Group;
        if (group->EditState != EditState)
            group->SetSelected(selected);
    }
}

void TObject::Reserved37() {}

void TObject::RefPointChanged(int) {}

// To be called when a drag begins. Later steps compute from StartRect, so an old value there would
// make the object jump back to a former frame.
void TObject::SaveRectForResize()
{
    StartRect = Rect;
    ResizeRect = Rect;
    ResizeData.BeginResize();
}

bool TObject::HitTest(POINT p)
{
    // The left and top edges belong to the object, the right and bottom ones do not: a frame from
    // 10 to 110 is hit at 109 but not at 110.
    if (p.x < Rect.left || p.x >= Rect.right || p.y < Rect.top || p.y >= Rect.bottom)
        return false;
    // Objects on another side or pass than the current one cannot be hit.
    if (Label && (Side != Label->GetCurrentSide() || Pass != Label->GetCurrentPass()))
        return false;
    return !Group;
}

bool TObject::IsInGroup() const
{
    return Group != nullptr;
}

bool TObject::CanMoveTo(POINT)
{
    return true;
}

void TObject::MoveFromSaved(POINT offset)
{
    // The offset is the whole distance since the drag began, not a step. With StartRect.left at
    // 10, offsets of 5 and then 8 give 15 and then 18, so repeated calls do not add up.
    Rect = StartRect;
    Rect.left += offset.x;
    Rect.right += offset.x;
    Rect.top += offset.y;
    Rect.bottom += offset.y;
    // The anchor's offsets describe the old position until they are recomputed from the moved
    // frame.
    if (Anchor.IsAnchored())
        Anchor.UpdateOffsets();
}

// ---------------------------------------------------------------- geometry

int TObject::GetQuarterTurns() const
{
    // Outside free rotation the stored value is already a number of quarter turns. It is returned
    // as it stands, so callers that index tables reduce it to 0..3 first.
    if (RotationMode != RotationFree)
        return Rotation;
    // Free angles go to the nearest quarter turn: 44 degrees gives 0, 45 gives 1, and 315 and
    // above give 0 again.
    if (Rotation >= 45 && Rotation <= 134)
        return 1;
    if (Rotation >= 135 && Rotation <= 224)
        return 2;
    if (Rotation >= 225 && Rotation <= 314)
        return 3;
    return 0;
}

// Turns a point of the frame as it lies on the label into the object's own numbering;
// GetEffectiveRefPoint goes the other way. At one quarter turn, frame point 6 becomes 0 here, and
// a RefPoint of 0 is found at frame point 6.
int TObject::RotateRefPoint(int index) const
{
    if (!ValidIndex(index) || !ResizeData.TurnsWithObject)
        return index;
    const int turns = ((GetQuarterTurns() % 4) + 4) % 4;
    for (int i = 0; i < turns; ++i)
        index = TurnTable[index];
    return index;
}

// Gives the frame point at which RefPoint lies now. Objects turn counter-clockwise, so one turn
// takes the top left point 0 to the bottom left point 6. If the reference point does not turn with
// the object, RefPoint is used unchanged.
int TObject::GetEffectiveRefPoint() const
{
    int index = RefPoint;
    if (!ValidIndex(index) || !ResizeData.TurnsWithObject)
        return index;
    const int turns = ((GetQuarterTurns() % 4) + 4) % 4;
    for (int i = 0; i < turns; ++i)
        index = InverseTurnTable[index];
    return index;
}

POINT TObject::GetRefPointPosition() const
{
    // Index 7 splits into column 1 and row 2, the middle of the bottom edge. An invalid index
    // falls back to the top left corner.
    const int index = GetEffectiveRefPoint();
    const int column = ValidIndex(index) ? index % 3 : 0;
    const int row = ValidIndex(index) ? index / 3 : 0;
    POINT p;
    p.x = column == 0 ? Rect.left : column == 1 ? Centre(Rect.left, Rect.right) : Rect.right;
    p.y = row == 0 ? Rect.top : row == 1 ? Centre(Rect.top, Rect.bottom) : Rect.bottom;
    return p;
}

void TObject::PlaceAtRefPoint(POINT p, SIZE s)
{
    // The frame is first laid with its top left corner on p and then shifted back. For p = (100,
    // 100), a size of 40 x 20 and the centre as reference point, the shift is 20 and 10, giving
    // (80, 90)-(120, 110).
    Rect = RECT{p.x, p.y, p.x + s.cx, p.y + s.cy};
    const int index = GetEffectiveRefPoint();
    const int column = ValidIndex(index) ? index % 3 : 0;
    const int row = ValidIndex(index) ? index / 3 : 0;
    const int32_t dx = column == 1 ? s.cx / 2 : column == 2 ? s.cx : 0;
    const int32_t dy = row == 1 ? s.cy / 2 : row == 2 ? s.cy : 0;
    Rect.left -= dx;
    Rect.right -= dx;
    Rect.top -= dy;
    Rect.bottom -= dy;
}

void TObject::SetSizeAtRefPoint(SIZE s)
{
    // The position is read from the old frame before the new one is laid, so the reference point
    // stays put and the other edges move.
    PlaceAtRefPoint(GetRefPointPosition(), s);
}

// The offset counts from StartRect, not from the frame of the previous call. On every path delta
// is handed back as zero.
void TObject::DragResize(POINT& delta)
{
    const int h = ActiveHandle;
    int32_t dx = delta.x;
    int32_t dy = delta.y;
    // Proportions are kept here only for even handles, which include the corners, and only when
    // neither axis has a list of sizes; with lists on both axes ApplyResize does it by steps.
    // Holding Shift switches this off.
    const bool aspect = !ShiftHeld() && h % 2 == 0 &&
                        (ResizeData.KeepAspect || ResizeData.KeepAspectCorners) &&
                        ResizeData.HorizontalSizes.Count == 0 && ResizeData.VerticalSizes.Count == 0 && !Group;
    if (aspect) {
        // Corners 0 and 8 grow or shrink when both offsets have the same sign, 2 and 6 when the
        // signs differ. Any other movement would widen one side while narrowing the other, so it
        // is ignored.
        if (((h == 0 || h == 8) && ((dx > 0 && dy < 0) || (dx < 0 && dy > 0))) ||
            ((h == 2 || h == 6) && ((dx > 0 && dy > 0) || (dx < 0 && dy < 0)))) {
            delta = POINT{};
            return;
        }
        const int64_t w = int64_t(StartRect.right) - StartRect.left;
        const int64_t hh = int64_t(StartRect.bottom) - StartRect.top;
        if (w != 0 && hh != 0) {
            // The smaller change decides. From a 200 x 100 frame with offsets 40 and 10, the
            // height matching 40 is 20; as 10 is less, dx is recomputed as 200 * 10 / 100 = 20.
            int64_t dyp = std::llabs(int64_t(dx) * hh / w);
            if (dy <= 0)
                dyp = -dyp;
            if (std::llabs(dy) < std::llabs(dyp)) {
                int64_t dxp = std::llabs(w * dy / hh);
                if (dx <= 0)
                    dxp = -dxp;
                dx = int32_t(dxp);
            } else {
                dy = int32_t(dyp);
            }
        }
        // A corner drag that leaves one side unchanged would break the proportions, so the frame
        // stays as it is.
        if (dx == 0 || dy == 0) {
            delta = POINT{};
            return;
        }
    }
    ResizeRect = StartRect;
    // Handle 2 is column 2, row 0, so it moves the right and top edges; a middle column or row
    // leaves that axis alone.
    const int column = h % 3;
    const int row = h / 3;
    if (column == 0)
        ResizeRect.left += dx;
    else if (column == 2)
        ResizeRect.right += dx;
    if (row == 0)
        ResizeRect.top += dy;
    else if (row == 2)
        ResizeRect.bottom += dy;
    ApplyResize();
    delta = POINT{};
}

void TObject::ApplyResize()
{
    const int handle = ValidIndex(ActiveHandle) ? ActiveHandle : 8;
    const int32_t savedRefPoint = RefPoint;
    // For the time of the resize the reference point is the one opposite the handle, so that point
    // stays fixed: for handle 2 it is 6. RotateRefPoint cancels the turn that GetEffectiveRefPoint
    // applies on reading it back.
    RefPoint = RotateRefPoint(8 - handle);
    const POINT p = GetRefPointPosition();
    // Only the size is taken from ResizeRect; the position comes from p.
    int32_t w = ResizeRect.right - ResizeRect.left;
    int32_t h = ResizeRect.bottom - ResizeRect.top;

    const bool swapped = (Rotation == 1 || Rotation == 3) && ResizeData.TurnsWithObject;
    // The size data belongs to the object's unturned axes. Swapping lets the code below treat
    // horizontal as width on the label; the second swap at the end must match this one.
    if (swapped)
        ResizeData.SwapAxes();
    TWAxisData& hs = ResizeData.HorizontalSizes;
    TWAxisData& vs = ResizeData.VerticalSizes;
    const int32_t oldH = hs.Index;
    const int32_t oldV = vs.Index;
    // With Shift held on an edge handle, a text's own horizontal axis is not snapped to its list.
    // After the swap that axis is the vertical one, hence the two mirrored conditions below.
    const bool textEdge = ShiftHeld() && Type == ObjectText && handle % 2 == 1;

    int32_t newH = oldH;
    int32_t newV = oldV;
    if (hs.Count > 0 && !(textEdge && !swapped)) {
        newH = hs.NearestIndex(w);
        w = hs.Sizes[size_t(newH)];
    }
    if (vs.Count > 0 && !(textEdge && swapped)) {
        newV = vs.NearestIndex(h);
        h = vs.Sizes[size_t(newV)];
    }
    if (!textEdge && hs.Count > 0 && vs.Count > 0 &&
        (ResizeData.KeepAspect || (ResizeData.KeepAspectCorners && handle % 2 == 0))) {
        const int32_t dh = newH - oldH;
        const int32_t dv = newV - oldV;
        // Both axes move by the same number of list steps, the smaller of the two. From indices 2
        // and 1 with nearest sizes at 5 and 2, the step is 1, giving 3 and 2. If only one axis
        // changes, or they go opposite ways, both stay at their old index.
        if ((dh < 0 && dv < 0) || (dh > 0 && dv > 0)) {
            const int32_t step = std::min(std::abs(dh), std::abs(dv)) * (dh < 0 ? -1 : 1);
            newH = std::clamp(oldH + step, 0, hs.Count - 1);
            newV = std::clamp(oldV + step, 0, vs.Count - 1);
        } else {
            newH = std::clamp(oldH, 0, hs.Count - 1);
            newV = std::clamp(oldV, 0, vs.Count - 1);
        }
        w = hs.Sizes[size_t(newH)];
        h = vs.Sizes[size_t(newV)];
    }
    // An axis with a list records the chosen index; one without a list is held between its minimum
    // and maximum instead.
    if (hs.Count > 0)
        hs.Index = newH;
    else
        w = Clamp(w, hs.Minimum, hs.Maximum);
    if (vs.Count > 0)
        vs.Index = newV;
    else
        h = Clamp(h, vs.Minimum, vs.Maximum);

    // Has to come before RefPoint is restored, as the placement still relies on the opposite
    // point.
    PlaceAtRefPoint(p, SIZE{w, h});
    RefPoint = savedRefPoint;
    if (swapped)
        ResizeData.SwapAxes();
}

void TObject::Rotate90(const RECT& around)
{
    // The target advances on each call even if the turn is not allowed, so that an object limited
    // to 180 degrees still turns once two calls have been made.
    TargetQuadrant = (TargetQuadrant + 1) % 4;
    const uint8_t turnsWithObject = ResizeData.TurnsWithObject;
    // Forced on so that the reference point is carried round with the object; it is measured
    // before the turn and placed after it. The original setting is put back at the end.
    ResizeData.TurnsWithObject = 1;

    const POINT c{Centre(around.left, around.right), Centre(around.top, around.bottom)};
    const POINT p = GetRefPointPosition();
    const POINT d{c.x - p.x, c.y - p.y};

    // Only the size matters here, since the frame is placed afresh afterwards.
    const auto exchange = [this] {
        const int32_t w = GetWidth();
        const int32_t h = GetHeight();
        Rect.right = Rect.left + h;
        Rect.bottom = Rect.top + w;
    };
    if (RotationMode == RotationFree) {
        Rotation = (Rotation + 90) % 360;
        exchange();
    } else {
        // Steps through the quarter turns after the present one, skipping
        // those the mask forbids, until the target has been examined.
        for (int guard = 0; guard < 8; ++guard) {
            bool reached = false;
            for (int k = 1; k <= 4; ++k) {
                // A damaged record may hold any number of turns: the steps
                // go round the four quarter turns all the same.
                const int candidate = ((Rotation + k) % 4 + 4) % 4;
                // Returning to 0 is always allowed. For the others the mask is tested: candidate 2
                // looks at bit 1.
                const bool allowed = candidate == 0 || (RotationMode & (1 << (candidate - 1))) != 0;
                if (allowed) {
                    Rotation = candidate;
                    // Width and height change places only for an odd number of quarter turns.
                    if (k % 2 == 1)
                        exchange();
                    reached = candidate == TargetQuadrant;
                    break;
                }
                // The target itself is forbidden, so the object keeps its present turn. With mask
                // 2 and Rotation 0, the first call stops here at target 1; the second passes over
                // 1 and turns to 2.
                if (candidate == TargetQuadrant) {
                    reached = true;
                    break;
                }
            }
            if (reached || Rotation == TargetQuadrant)
                break;
        }
    }
    // Turns the reference point about the centre. In the square (0, 0)-(100, 100), the point (20,
    // 10) has d = (30, 40) and goes to (10, 80).
    PlaceAtRefPoint(POINT{c.x - d.y, c.y + d.x}, SIZE{GetWidth(), GetHeight()});
    ResizeData.TurnsWithObject = turnsWithObject;
    // A reference point lying on the centre does not move.
    if (d.x != 0 || d.y != 0)
        UnitsStale = 1;
}

bool TObject::IsHorizontal() const
{
    if (RotationMode != RotationFree)
        return Rotation % 2 == 0;
    // The ranges match those for which GetQuarterTurns answers 0 or 2.
    return Rotation < 45 || (Rotation >= 135 && Rotation <= 224) || Rotation > 314;
}

void TObject::UpdatePrinterMetrics() {}

void TObject::RecalcSize()
{
    // Only an error is cleared; an object kept out of printing stays so.
    if (State == ObjectStateError)
        State = ObjectStateNormal;
    TResizeData& rd = ResizeData;
    rd.HorizontalSizes.Update(rd.HorizontalAxis, rd.UnitKind);
    rd.VerticalSizes.Update(rd.VerticalAxis, rd.UnitKind);
    // The size lists follow the object's own axes, so after an odd turn its horizontal extent is
    // the frame's height. The size is swapped back below before it is applied to the frame.
    const bool turned = rd.TurnsWithObject && (Rotation % 2 != 0);
    const int32_t extentH = turned ? GetHeight() : GetWidth();
    const int32_t extentV = turned ? GetWidth() : GetHeight();
    const auto freeSize = [this](TWAxisData& axis, int32_t extent) {
        if (axis.Count > 0)
            return;
        // On an axis without a list, Index holds the size itself and not a position in a list.
        axis.Index = NoSizeLimits ? extent : Clamp(extent, axis.Minimum, axis.Maximum);
    };
    freeSize(rd.HorizontalSizes, extentH);
    freeSize(rd.VerticalSizes, extentV);
    SIZE size = rd.GetSize();
    if (turned)
        std::swap(size.cx, size.cy);
    SetSizeAtRefPoint(size);
    if (Group) {
        TObject* group = Group;
        // While the group is being moved, resized or edited in place, its own recalculation is
        // left out.
        if (group->EditState == EditIdle || group->EditState == EditSelected)
            group->RecalcSize();
    }
    NeedsRecalc = 0;
}

SIZE TObject::RotatedExtent(int mode, const RECT& frame, int w, int h, int degrees)
{
    // Reduced to 0..89, where sine and cosine are not negative, so the bounding box needs no
    // absolute values. The quarter turns left out are made up for by swapping x and y.
    const int r = ((degrees % 90) + 90) % 90;
    const double angle = r * 3.1415 / 180;
    double x = w * std::cos(angle) + h * std::sin(angle);
    double y = w * std::sin(angle) + h * std::cos(angle);
    // The full quarter turns below the angle (floor division, so that -30
    // degrees counts as 330), widened so that extreme angles do not overflow.
    const int64_t fullTurns = (int64_t(degrees) - r) / 90;
    const int quarters = int(((fullTurns % 4) + 4) % 4);
    // For a 100 x 50 box at 120 degrees, r is 30, which gives about 111.6 x 93.3; one quarter turn
    // remains, so the result is 93 x 111.
    if (quarters % 2 == 1)
        std::swap(x, y);
    const int32_t fw = frame.right - frame.left;
    const int32_t fh = frame.bottom - frame.top;
    switch (mode) {
    case 0:
        return SIZE{int32_t(x), int32_t(y)};
    case 1: {
        // An empty turned box has no proportions to keep: it fits as the
        // frame itself.
        if (x <= 0 || y <= 0)
            return SIZE{fw, fh};
        // Tries the full width first and falls back to the full height. A 100 x 100 box in a 200 x
        // 100 frame would need a height of 200, so it becomes 100 x 100.
        const double height = fw * y / x;
        if (height > fh)
            return SIZE{int32_t(fh * x / y), fh};
        return SIZE{fw, int32_t(height)};
    }
    case 2:
        return SIZE{fw, fh};
    default:
        return SIZE{};
    }
}

// ---------------------------------------------------------------- contents and printing

void TObject::SaveState() {}

void TObject::RestoreState() {}

bool TObject::IsEmpty()
{
    return false;
}

bool TObject::SetContents(const TLumoContents&, int, int)
{
    return true;
}

void TObject::SetSampleContents(int) {}

int TObject::GetPrintType()
{
    return int(Type);
}

int TObject::PrepareForPrinter(TDC&, const RECT&, const TDrawPass&)
{
    return 0;
}

bool TObject::IsColorPicture()
{
    return false;
}

TColor TObject::GetColor(int)
{
    return Color;
}

int TObject::GetColorIndex(int)
{
    return ColorIndex;
}

bool TObject::CopyTextToClipboard()
{
    return true;
}

bool TObject::CheckPrinterElement(bool)
{
    return false;
}

int TObject::Reserved77(int, int, int)
{
    return 0;
}

void TObject::AllocValueCache(int count)
{
    ValueCache.clear();
    ValueCacheNumbers.clear();
    // Without a variable both lists are left empty, so their size has to be checked before
    // indexing.
    if (!Var || count <= 0)
        return;
    ValueCache.assign(size_t(count), TLumoContents());
    // The two lists run in parallel and have to keep the same length; each entry starts with empty
    // contents and the number -1.
    ValueCacheNumbers.assign(size_t(count), -1);
}

// ---------------------------------------------------------------- anchor queries

bool TObject::IsAnchorTargetOf(const TObject& other, bool collect) const
{
    const TObjectAnchor& a = other.Anchor;
    // The link exists only through the name, and either axis is enough to make this object a
    // target.
    const bool named = (a.HorizontalKind == akObject && a.HorizontalTarget == Name) ||
                       (a.VerticalKind == akObject && a.VerticalTarget == Name);
    // With collect set the query has a side effect on the label's list of dependent names; the
    // callers below pass false to avoid it.
    if (named && collect && Label)
        Label->AddDependentName(other.Name);
    return named;
}

bool TObject::HasDependents() const
{
    if (!Label)
        return false;
    for (TObject* other : Label->GetObjects())
        if (other != this && IsAnchorTargetOf(*other, false))
            return true;
    return false;
}

void TObject::UpdateDependentAnchors()
{
    if (!Label)
        return;
    // Only objects anchored directly to this one are updated by the loop; it does not follow their
    // own dependents.
    for (TObject* other : Label->GetObjects())
        if (other != this && IsAnchorTargetOf(*other, false) && other->Anchor.IsAnchored())
            other->Anchor.UpdateOffsets();
}

bool TObject::ShowsDependentVariable() const
{
    std::vector<const TObject*> visited;
    // Starts the walk with an empty list of visited objects. The object's own variable is not
    // tested first: the question is whether something it is anchored to has one.
    return ShowsDependentVariable(visited);
}

bool TObject::ShowsDependentVariable(std::vector<const TObject*>& visited) const
{
    // A walk along the targets that stops at an object already visited, so
    // that anchors leading in a circle end.
    if (std::find(visited.begin(), visited.end(), this) != visited.end())
        return false;
    visited.push_back(this);
    for (TObject* target : {Anchor.GetHorizontalTarget(), Anchor.GetVerticalTarget()}) {
        if (!target)
            continue;
        if (target->Var)
            return true;
        if (target->ShowsDependentVariable(visited))
            return true;
    }
    // Reached when no target led to a variable; the anchor may still depend on the label's end. In
    // the recursion this answer also counts for the objects anchored to this one.
    return Anchor.DependsOnLabelEnd();
}
