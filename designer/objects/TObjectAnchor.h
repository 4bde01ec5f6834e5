// The anchor of a label object: along each axis the object may be tied to
// the label or to another object, so that one of its edges (or its centre)
// keeps a fixed distance (the offset) from an edge (or the centre) of what
// it is tied to.
//
// Edge codes along the horizontal axis: 0 left, 1 centre, 2 right; along
// the vertical axis: 0 top, 1 centre, 2 bottom. Lengths are in hundredths
// of a millimetre, like the object's geometry.
//
// A quarter turn (see TObject::TurnQuarter) turns the label counter-clockwise:
// the old vertical axis becomes the horizontal one with top -> left and
// bottom -> right, and the old horizontal axis becomes the vertical one
// running the other way, left -> bottom and right -> top. Three quarter
// turns are one clockwise turn: the vertical axis becomes the horizontal one
// reversed (top -> right), the horizontal axis becomes the vertical one
// (left -> top).
#pragma once

#include <cstdint>
#include <string>

class TLabel;
class TObject;

// Where an axis of an anchor is tied to.
enum TAnchorKind : int32_t {
    akNone = 0,   // not anchored along this axis
    akLabel = 1,  // to the label's edges
    akObject = 2, // to another object, named by Target
};

// Edge codes of an axis.
enum TAnchorEdge : int32_t {
    aeNear = 0,   // left or top
    aeCentre = 1,
    aeFar = 2,    // right or bottom
};

// One axis of an anchor.
struct TAnchorAxis {
    int32_t Kind = akNone;
    // The name of the object tied to (Kind akObject), else empty.
    std::string Target;
    // The edge of the anchored object and the edge of the target.
    int32_t Edge = aeNear;
    int32_t TargetEdge = aeNear;
    // The object's edge minus the target's edge, along the axis.
    int32_t Offset = 0;

    bool operator==(const TAnchorAxis&) const = default;
};

class TObjectAnchor {
public:
    // A fresh anchor of object (in label) that is not anchored.
    TObjectAnchor(TLabel* label, TObject* object);

    // Copies the anchor kinds, target names, edge codes and offsets of
    // other; the label and object stay this anchor's own.
    void Assign(const TObjectAnchor& other);
    // Back to not anchored along either axis.
    void Reset();

    // True when the object is anchored horizontally or vertically, to the
    // label or to another object.
    bool IsAnchored() const;

    // Exchanges the horizontal and vertical axes and remaps their edge
    // codes for quarterTurns (1 or 3) counter-clockwise quarter turns;
    // other values change nothing.
    void SwapAxes(int quarterTurns);

    // Stores the object's current distances from its anchor edges as the
    // offsets of the anchored axes. An axis whose target cannot be found (no
    // label, no object of that name) keeps its offset.
    void UpdateOffsets();

    // The edge code that edge becomes on the axis it moves to, when the
    // axis it lies on is turned quarterTurns (1 or 3) quarter turns.
    static int32_t RemapEdge(int32_t edge, bool horizontalAxis, int quarterTurns);

    TLabel* GetLabel() const { return Label; }
    TObject* GetObject() const { return Object; }
    void SetOwner(TLabel* label, TObject* object)
    {
        Label = label;
        Object = object;
    }

    TAnchorAxis Horizontal;
    TAnchorAxis Vertical;

private:
    TLabel* Label = nullptr;
    TObject* Object = nullptr;
};
