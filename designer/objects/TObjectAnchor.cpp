/*
 * Measures and keeps, for each axis of an object, the signed distance from an edge of what it is
 * tied to. UpdateOffsets gets the target's span from TargetSpan, turns both edge codes into
 * positions with EdgePosition and stores the difference. SwapAxes carries the two axes through a
 * quarter turn, with RemapEdge choosing which axis is reversed. The object's geometry is only read
 * here; what changes is the anchor's own state.
 */
#include "designer/objects/TObjectAnchor.h"

#include "designer/document/TLabel.h"
#include "designer/objects/TObject.h"

#include <utility>

namespace {

// The place of an edge code along one axis of a span starting at start.
int32_t EdgePosition(int32_t edge, int32_t start, int32_t extent)
{
    switch (edge) {
    case aeCentre:
        // Integer division drops the odd unit: start 10 with extent 5 gives 12.
        return start + extent / 2;
    case aeFar:
        return start + extent;
    default:
        return start;
    }
}

int32_t Mirror(int32_t edge)
{
    if (edge == aeNear)
        return aeFar;
    if (edge == aeFar)
        return aeNear;
    return edge;
}

// The span of what an axis is tied to, along that axis; false when it
// cannot be found.
bool TargetSpan(const TAnchorAxis& axis, bool horizontal, TLabel* label, const TObject* self, int32_t& start,
                int32_t& extent)
{
    if (!label)
        return false;
    if (axis.Kind == akLabel) {
        // The label's span starts at 0 because object positions count from the label's own corner.
        start = 0;
        extent = horizontal ? label->Settings.LabelSize.X : label->Settings.LabelSize.Y;
        return true;
    }
    if (axis.Kind != akObject || axis.Target.empty())
        return false;
    for (const auto& object : label->GetObjects()) {
        // The object itself is passed over, so it cannot be measured against itself even when
        // Target holds its own name. Among several objects of one name, the first in the label's
        // list wins.
        if (!object || object.get() == self || object->Name != axis.Target)
            continue;
        start = horizontal ? object->X : object->Y;
        extent = horizontal ? object->Width : object->Height;
        return true;
    }
    return false;
}

} // namespace

TObjectAnchor::TObjectAnchor(TLabel* label, TObject* object) : Label(label), Object(object)
{
}

void TObjectAnchor::Assign(const TObjectAnchor& other)
{
    Horizontal = other.Horizontal;
    Vertical = other.Vertical;
}

void TObjectAnchor::Reset()
{
    Horizontal = TAnchorAxis();
    Vertical = TAnchorAxis();
}

bool TObjectAnchor::IsAnchored() const
{
    return Horizontal.Kind != akNone || Vertical.Kind != akNone;
}

int32_t TObjectAnchor::RemapEdge(int32_t edge, bool horizontalAxis, int quarterTurns)
{
    // A counter-clockwise quarter turn reverses the horizontal axis as it
    // becomes the vertical one; a clockwise turn (three counter-clockwise)
    // reverses the vertical axis as it becomes the horizontal one.
    if (quarterTurns == 1)
        return horizontalAxis ? Mirror(edge) : edge;
    if (quarterTurns == 3)
        return horizontalAxis ? edge : Mirror(edge);
    return edge;
}

void TObjectAnchor::SwapAxes(int quarterTurns)
{
    if (quarterTurns != 1 && quarterTurns != 3)
        return;
    // Both new axes are built from copies before either member is written, since each needs the
    // other's old values. Kind and Target travel with the copies; the edge codes are remapped
    // below.
    TAnchorAxis newHorizontal = Vertical;
    TAnchorAxis newVertical = Horizontal;
    // With one quarter turn a vertical aeFar stays aeFar, while a horizontal aeNear becomes aeFar;
    // with three it is the vertical code that is mirrored.
    newHorizontal.Edge = RemapEdge(Vertical.Edge, false, quarterTurns);
    newHorizontal.TargetEdge = RemapEdge(Vertical.TargetEdge, false, quarterTurns);
    newVertical.Edge = RemapEdge(Horizontal.Edge, true, quarterTurns);
    newVertical.TargetEdge = RemapEdge(Horizontal.TargetEdge, true, quarterTurns);
    Horizontal = std::move(newHorizontal);
    Vertical = std::move(newVertical);
}

void TObjectAnchor::UpdateOffsets()
{
    if (!Object)
        return;
    const auto update = [&](TAnchorAxis& axis, bool horizontal) {
        if (axis.Kind == akNone)
            return;
        int32_t start = 0;
        int32_t extent = 0;
        if (!TargetSpan(axis, horizontal, Label, Object, start, extent))
            return;
        const int32_t own = horizontal ? EdgePosition(axis.Edge, Object->X, Object->Width)
                                       : EdgePosition(axis.Edge, Object->Y, Object->Height);
        // An object at X 300 with width 200, tied by its far edge to the far edge of a label 1000
        // wide, gets 500 - 1000 = -500.
        axis.Offset = own - EdgePosition(axis.TargetEdge, start, extent);
    };
    update(Horizontal, true);
    update(Vertical, false);
}
