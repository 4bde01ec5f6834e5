// The anchor of a label object: along x and along y separately the object
// may be tied to an edge of the label or to an edge of another object of the
// same label, at a fixed offset. When what it is tied to moves or changes
// size, the label's reposition pass puts the object's reference point back at
// that offset from the edge.
//
// Kinds: 0 not anchored, 1 to the label, 2 to an object named by the target.
// Edge codes: 1 left, 2 top, 3 right, 4 bottom (x normally uses 1 or 3, y 2
// or 4); any other code leaves the co-ordinate where it is. Offsets are kept
// twice: in label units (hundredths of a millimetre, the raw offset) and as a
// TUnit in the label's display unit.
//
// Targets are found by name. A file may hold anchors that lead in a circle
// (an object may even name itself): every walk along the targets here stops
// at an object it has already visited, and the reposition pass ends when a
// pass positions nothing new.
#pragma once

#include "components/lgood/TUnit.h"

#include <cstdint>
#include <string>
#include <vector>

class TIO;
class TLabelContext;
class TObject;

enum TAnchorKind : int32_t {
    akNone = 0,
    akLabel = 1,
    akObject = 2,
};

enum TAnchorEdge : int32_t {
    aeLeft = 1,
    aeTop = 2,
    aeRight = 3,
    aeBottom = 4,
};

// The sub-stream of the object record that holds the anchor.
constexpr int AnchorStream = 34;

class TObjectAnchor {
public:
    // The empty anchor; with a label, the offsets are 0 in the label's
    // display unit at its resolution.
    TObjectAnchor(TLabelContext* label, TObject* owner);
    ~TObjectAnchor() = default;
    TObjectAnchor(const TObjectAnchor&) = delete;
    TObjectAnchor& operator=(const TObjectAnchor&) = delete;

    // Copies kinds, targets, edges and both offsets; owner and label stay.
    void Assign(const TObjectAnchor& other);
    // Back to the empty anchor.
    void Clear();

    // The anchor record, inside sub-stream 34. Reading: a record that is
    // missing or ends early leaves the empty anchor (never throws).
    void Read(TIO& io);
    void Write(TIO& io) const;

    bool IsAnchored() const;
    bool IsAnchoredToLabel() const;
    bool IsAnchoredToObject() const;

    // The object an axis of kind 2 names, else null.
    TObject* GetHorizontalTarget() const;
    TObject* GetVerticalTarget() const;

    // True on a label of variable length when the anchor leads, directly or
    // through its targets, to the label's trailing edge in the feed
    // direction.
    bool DependsOnLabelEnd() const;
    // True unless an axis of kind 2 names an object not yet positioned in
    // the current pass.
    bool TargetsPositioned() const;
    // Moves the owner so that its reference point sits at the offsets from
    // its anchor edges.
    void ApplyPosition();
    // Stores the owner's present distances from its anchor edges as the
    // offsets. An axis whose target is missing keeps its offset.
    void UpdateOffsets();
    // Exchanges the axes for a quarter turn of the whole label: direction 3
    // (a clockwise turn) or any other (counter-clockwise). Offsets are left
    // for UpdateOffsets once the objects are turned.
    void SwapAxes(int direction);

    // Unit upkeep of the two offsets (called from the owner's unit slots).
    void UnitsFromRaw();
    void ConvertUnits(int unitType);
    void SetResolution();
    void ChangeResolution();

    TObject* GetOwner() const { return Owner; }
    TLabelContext* GetLabel() const { return Label; }

    int32_t HorizontalKind = akNone;
    int32_t VerticalKind = akNone;
    std::string HorizontalTarget;
    std::string VerticalTarget;
    int32_t HorizontalEdge = 0;
    int32_t VerticalEdge = 0;
    TUnit HorizontalOffset;
    TUnit VerticalOffset;
    int32_t HorizontalRawOffset = 0;
    int32_t VerticalRawOffset = 0;

private:
    bool DependsOnLabelEnd(std::vector<const TObject*>& visited) const;

    TObject* Owner = nullptr;
    TLabelContext* Label = nullptr;
};
