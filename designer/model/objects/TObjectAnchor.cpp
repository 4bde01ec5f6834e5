/*
 * Computes where an anchored object belongs and measures how far it stands from its anchor edges,
 * each axis on its own. UpdateOffsets turns the owner's present place into offsets, and
 * ApplyPosition turns offsets back into a place, so the two are inverses around the same edge
 * rectangles. Targets are looked up by name through the label at each use; no pointer to a target
 * is kept. TargetsPositioned should hold before ApplyPosition runs, because the edge of a target
 * that has yet to move gives a stale place. ApplyPosition reads the TUnit offsets, while
 * UnitsFromRaw rebuilds those from the raw ones.
 */
#include "designer/model/objects/TObjectAnchor.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TVar.h"
#include "designer/model/devices/TLumoPrinter.h"

#include <algorithm>

namespace {

// The co-ordinate an edge code names on a rectangle, moved by the offset;
// any other code leaves current as it is.
int32_t EdgeValue(const RECT& r, int32_t edge, int32_t offset, int32_t current)
{
    switch (edge) {
    case aeLeft: return r.left + offset;
    case aeTop: return r.top + offset;
    case aeRight: return r.right + offset;
    case aeBottom: return r.bottom + offset;
    default: return current;
    }
}

// The edge itself (without offset), or false for an unknown code.
bool EdgeOf(const RECT& r, int32_t edge, int32_t& value)
{
    switch (edge) {
    case aeLeft: value = r.left; return true;
    case aeTop: value = r.top; return true;
    case aeRight: value = r.right; return true;
    case aeBottom: value = r.bottom; return true;
    // value is left unwritten here, so a caller must test the result before using it.
    default: return false;
    }
}

// The label's rectangle starts at (0, 0), so its left and top edges are 0 and an offset from them
// equals the co-ordinate itself. Without a label all four edges are 0.
RECT LabelRect(const TLabelContext* label)
{
    return label ? RECT{0, 0, label->GetLabelWidth(), label->GetLabelHeight()} : RECT{};
}

// While a print run is attached, a target bound to a variable whose printed
// value is empty lends its reference point instead of its edge.
bool TargetValueIsEmpty(const TLabelContext* label, TObject* target)
{
    // Outside a print run the answer is false, so in the designer an object keeps its distance
    // from the target's real edge even if the variable is empty.
    if (!label || !target || !target->Var || !label->GetProduction())
        return false;
    // Only the text decides: the return code of GetPrintValue is not looked at.
    TLumoContents value;
    target->Var->GetPrintValue(value, target);
    return value.empty();
}

} // namespace

TObjectAnchor::TObjectAnchor(TLabelContext* label, TObject* owner) : Owner(owner), Label(label)
{
    // Needs Label to be set already, since Clear takes the display unit and the resolution from
    // it; the initialiser list has done that by now.
    Clear();
}

void TObjectAnchor::Assign(const TObjectAnchor& other)
{
    HorizontalKind = other.HorizontalKind;
    VerticalKind = other.VerticalKind;
    HorizontalTarget = other.HorizontalTarget;
    VerticalTarget = other.VerticalTarget;
    HorizontalEdge = other.HorizontalEdge;
    VerticalEdge = other.VerticalEdge;
    HorizontalOffset = other.HorizontalOffset;
    VerticalOffset = other.VerticalOffset;
    HorizontalRawOffset = other.HorizontalRawOffset;
    VerticalRawOffset = other.VerticalRawOffset;
}

void TObjectAnchor::Clear()
{
    HorizontalKind = VerticalKind = akNone;
    HorizontalTarget.clear();
    VerticalTarget.clear();
    HorizontalEdge = VerticalEdge = 0;
    HorizontalRawOffset = VerticalRawOffset = 0;
    // Without a label the offsets fall back to centimetres and resolution 0.
    const int unit = Label ? Label->GetUnitType() : TUnit::Centimetres;
    HorizontalOffset = TUnit();
    VerticalOffset = TUnit();
    HorizontalOffset.Setup(unit, 0, Label ? Label->GetResolutionX() : 0);
    VerticalOffset.Setup(unit, 0, Label ? Label->GetResolutionY() : 0);
}

// ---------------------------------------------------------------- record

void TObjectAnchor::Write(TIO& io) const
{
    // The order of the fields is the format: Read takes them in exactly this order, horizontal
    // before vertical in each pair. A change here needs the same change there.
    WriteInStream(io, AnchorStream, [&] {
        io.WriteInt(nullptr, HorizontalKind);
        io.WriteInt(nullptr, VerticalKind);
        io.WriteString(nullptr, HorizontalTarget);
        io.WriteString(nullptr, VerticalTarget);
        io.WriteInt(nullptr, HorizontalEdge);
        io.WriteInt(nullptr, VerticalEdge);
        io.WriteDouble(nullptr, HorizontalOffset.Value);
        io.WriteDouble(nullptr, VerticalOffset.Value);
        io.WriteLong(nullptr, HorizontalRawOffset);
        io.WriteLong(nullptr, VerticalRawOffset);
    });
}

void TObjectAnchor::Read(TIO& io)
{
    // The record is read into locals first, so one that breaks off half way cannot leave the
    // anchor with some new fields and some old ones.
    int32_t kinds[2] = {};
    std::string targets[2];
    int32_t edges[2] = {};
    double offsets[2] = {};
    int32_t raw[2] = {};
    const bool read = ReadInStream(io, AnchorStream, [&] {
        kinds[0] = io.ReadInt();
        kinds[1] = io.ReadInt();
        targets[0] = io.ReadString();
        targets[1] = io.ReadString();
        edges[0] = io.ReadInt();
        edges[1] = io.ReadInt();
        offsets[0] = io.ReadDouble();
        offsets[1] = io.ReadDouble();
        raw[0] = io.ReadLong();
        raw[1] = io.ReadLong();
    });
    // Must come before the assignments below: it also gives the offsets the label's unit and
    // resolution, and the record supplies only their values.
    Clear();
    if (!read)
        return;
    // Kinds and edges are taken unchecked. An unknown kind counts as not anchored in the queries,
    // and an unknown edge code moves nothing.
    HorizontalKind = kinds[0];
    VerticalKind = kinds[1];
    HorizontalTarget = std::move(targets[0]);
    VerticalTarget = std::move(targets[1]);
    HorizontalEdge = edges[0];
    VerticalEdge = edges[1];
    HorizontalOffset.Value = offsets[0];
    VerticalOffset.Value = offsets[1];
    // Keeps later sums of edge and offset within range whatever the record holds. The TUnit values
    // are limited in ApplyPosition instead.
    HorizontalRawOffset = std::clamp(raw[0], -MaxObjectCoordinate, MaxObjectCoordinate);
    VerticalRawOffset = std::clamp(raw[1], -MaxObjectCoordinate, MaxObjectCoordinate);
}

// ---------------------------------------------------------------- queries

bool TObjectAnchor::IsAnchored() const
{
    return HorizontalKind == akLabel || HorizontalKind == akObject || VerticalKind == akLabel ||
           VerticalKind == akObject;
}

bool TObjectAnchor::IsAnchoredToLabel() const
{
    return HorizontalKind == akLabel || VerticalKind == akLabel;
}

bool TObjectAnchor::IsAnchoredToObject() const
{
    return HorizontalKind == akObject || VerticalKind == akObject;
}

TObject* TObjectAnchor::GetHorizontalTarget() const
{
    // The kind is tested first, so a name left over on an axis that is not tied to an object is
    // ignored.
    return HorizontalKind == akObject && Label ? Label->FindObjectByName(HorizontalTarget) : nullptr;
}

TObject* TObjectAnchor::GetVerticalTarget() const
{
    return VerticalKind == akObject && Label ? Label->FindObjectByName(VerticalTarget) : nullptr;
}

bool TObjectAnchor::DependsOnLabelEnd() const
{
    std::vector<const TObject*> visited;
    return DependsOnLabelEnd(visited);
}

bool TObjectAnchor::DependsOnLabelEnd(std::vector<const TObject*>& visited) const
{
    if (!Label || !Label->GetSettings().VariableLength)
        return false;
    if (Owner) {
        // An object met again ends this branch with false. For an object that names itself, the
        // first call records it and the second, made through its target, stops here.
        if (std::find(visited.begin(), visited.end(), Owner) != visited.end())
            return false;
        visited.push_back(Owner);
    }
    // Orientation 2 is landscape. There the label's trailing edge is its right side, otherwise its
    // bottom.
    const bool landscape = Label->GetPrinter().GetDevMode().dmOrientation == 2;
    if (!landscape && VerticalKind == akLabel && VerticalEdge == aeBottom)
        return true;
    if (landscape && HorizontalKind == akLabel && HorizontalEdge == aeRight)
        return true;
    if (IsAnchoredToObject()) {
        for (TObject* target : {GetHorizontalTarget(), GetVerticalTarget()})
            if (target && target->Anchor.DependsOnLabelEnd(visited))
                return true;
    }
    return false;
}

bool TObjectAnchor::TargetsPositioned() const
{
    if (!IsAnchored() || !IsAnchoredToObject())
        return true;
    // A name that finds no object does not hold the owner back; otherwise it would wait for a
    // target that never gets positioned.
    if (TObject* target = GetHorizontalTarget(); target && !target->Positioned)
        return false;
    if (TObject* target = GetVerticalTarget(); target && !target->Positioned)
        return false;
    return true;
}

// ---------------------------------------------------------------- moves

void TObjectAnchor::ApplyPosition()
{
    if (!Owner || !IsAnchored())
        return;
    // Starts from the present place, so an axis without a usable anchor keeps its co-ordinate
    // while the other one moves.
    POINT p = Owner->GetRefPointPosition();
    const SIZE s{Owner->GetWidth(), Owner->GetHeight()};
    const RECT labelRect = LabelRect(Label);

    const auto place = [&](int32_t kind, TObject* target, int32_t edge, int32_t offset, bool horizontal) {
        int32_t& c = horizontal ? p.x : p.y;
        if (kind == akObject && target) {
            // The offset is dropped in this case: the owner's co-ordinate becomes that of the
            // target's reference point. The edge test keeps unknown codes out, which fall through
            // to EdgeValue and change nothing.
            if (TargetValueIsEmpty(Label, target) && edge >= aeLeft && edge <= aeBottom) {
                const POINT ref = target->GetRefPointPosition();
                c = (edge == aeLeft || edge == aeRight) ? ref.x : ref.y;
            } else {
                // With a target's right edge at 300 and an offset of 20, the reference point goes
                // to x = 320.
                c = EdgeValue(target->Rect, edge, offset, c);
            }
        } else if (kind == akLabel) {
            c = EdgeValue(labelRect, edge, offset, c);
        }
    };
    const auto offset = [](const TUnit& unit) {
        return std::clamp(unit.GetIntValue(), -MaxObjectCoordinate, MaxObjectCoordinate);
    };
    place(HorizontalKind, GetHorizontalTarget(), HorizontalEdge, offset(HorizontalOffset), true);
    place(VerticalKind, GetVerticalTarget(), VerticalEdge, offset(VerticalOffset), false);
    // The size is passed on unchanged, so this is a pure move, made once for both axes.
    Owner->PlaceAtRefPoint(p, s);
    Owner->UnitsStale = 1;
}

void TObjectAnchor::UpdateOffsets()
{
    if (!Owner || !IsAnchored())
        return;
    const POINT p = Owner->GetRefPointPosition();
    const RECT labelRect = LabelRect(Label);
    const auto update = [&](int32_t kind, TObject* target, int32_t edge, TUnit& offset, int32_t& raw,
                            int32_t position, bool horizontal) {
        // Stays null for an unanchored axis or a target that is not found, and the axis then keeps
        // both of its offsets.
        const RECT* from = nullptr;
        if (kind == akObject && target)
            from = &target->Rect;
        else if (kind == akLabel)
            from = &labelRect;
        int32_t value = 0;
        if (!from || !EdgeOf(*from, edge, value))
            return;
        // The reverse of ApplyPosition: a reference point at 320 and an edge at 300 give 20. The
        // target's real edge is used here even when its printed value is empty.
        raw = position - value;
        const int unit = Label ? Label->GetUnitType() : offset.UnitType;
        const int resolution = Label ? (horizontal ? Label->GetResolutionX() : Label->GetResolutionY()) : 0;
        offset.Setup(unit, raw, resolution);
    };
    update(HorizontalKind, GetHorizontalTarget(), HorizontalEdge, HorizontalOffset, HorizontalRawOffset, p.x, true);
    update(VerticalKind, GetVerticalTarget(), VerticalEdge, VerticalOffset, VerticalRawOffset, p.y, false);
}

void TObjectAnchor::SwapAxes(int direction)
{
    std::swap(HorizontalKind, VerticalKind);
    std::swap(HorizontalTarget, VerticalTarget);
    // Both old edges are kept aside because each new edge derives from the other axis.
    const int32_t h = HorizontalEdge;
    const int32_t v = VerticalEdge;
    // On a clockwise turn the top side becomes the right one and the left side the top one. An
    // object tied to the label's top and left is then tied to its right and top.
    if (direction == 3) {
        HorizontalEdge = v == aeTop ? aeRight : aeLeft;
        VerticalEdge = h == aeLeft ? aeTop : aeBottom;
    } else {
        HorizontalEdge = v == aeTop ? aeLeft : aeRight;
        VerticalEdge = h == aeLeft ? aeBottom : aeTop;
    }
}

// ---------------------------------------------------------------- units

void TObjectAnchor::UnitsFromRaw()
{
    // The raw offsets are the source here, so a value typed in display units is lost unless the
    // raw offset was updated too.
    const int unit = Label ? Label->GetUnitType() : HorizontalOffset.UnitType;
    HorizontalOffset.Setup(unit, HorizontalRawOffset, Label ? Label->GetResolutionX() : 0);
    VerticalOffset.Setup(unit, VerticalRawOffset, Label ? Label->GetResolutionY() : 0);
}

void TObjectAnchor::ConvertUnits(int unitType)
{
    HorizontalOffset.ConvertTo(unitType);
    VerticalOffset.ConvertTo(unitType);
}

void TObjectAnchor::SetResolution()
{
    if (!Label)
        return;
    // Sets the resolution field alone, whereas ChangeResolution goes through ChangeRes.
    HorizontalOffset.Resolution = Label->GetResolutionX();
    VerticalOffset.Resolution = Label->GetResolutionY();
}

void TObjectAnchor::ChangeResolution()
{
    if (!Label)
        return;
    HorizontalOffset.ChangeRes(Label->GetResolutionX());
    VerticalOffset.ChangeRes(Label->GetResolutionY());
}
