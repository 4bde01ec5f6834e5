// Anchors: placing at every edge code, the empty-value rule while printing,
// the label's reposition pass over chains and circles, turning the axes,
// storing offsets and the anchor record.
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/TVar.h"

#include <sstream>

namespace t_object_anchor_test {

namespace {

using objecttest::ObjectFixture;
using objecttest::SameRect;
using objecttest::Show;

// The helpers fill every anchor field of one axis and leave the other axis alone, so a test can
// re-anchor an object along x with a second AnchorX call while its y anchor stays in force.
// Several tests below depend on that.
class Anchors : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The right and bottom label edges expected below come from this size. A test that
        // replaces the label loses it and has to set it again if it anchors to those edges.
        label->SetLabelSize(10000, 6000);
    }
    // Writes the same number into the unit value and the raw field, which the anchor keeps as
    // separate members. Setting only one of them would leave the anchor with two different
    // offsets.
    void SetOffset(TUnit& unit, int32_t raw, int32_t& rawField)
    {
        unit.Setup(label->GetUnitType(), raw, 0);
        rawField = raw;
    }
    // Anchors o along x to the edge of a target (or of the label when
    // target is null) and along y likewise.
    void AnchorX(TObject& o, TObject* target, int32_t edge, int32_t offset)
    {
        o.Anchor.HorizontalKind = target ? akObject : akLabel;
        // The target is held by name, not by pointer, so it is looked up when the anchor is used.
        // That is why a test can simulate a missing target just by storing another name.
        o.Anchor.HorizontalTarget = target ? target->GetName() : "";
        o.Anchor.HorizontalEdge = edge;
        SetOffset(o.Anchor.HorizontalOffset, offset, o.Anchor.HorizontalRawOffset);
    }
    void AnchorY(TObject& o, TObject* target, int32_t edge, int32_t offset)
    {
        o.Anchor.VerticalKind = target ? akObject : akLabel;
        o.Anchor.VerticalTarget = target ? target->GetName() : "";
        o.Anchor.VerticalEdge = edge;
        SetOffset(o.Anchor.VerticalOffset, offset, o.Anchor.VerticalRawOffset);
    }
};

TEST_F(Anchors, ApplyPositionTakesEachEdgeCode)
{
    struct Case {
        int32_t edge;
        int32_t x; // reference point after placing, x anchored to the target
        int32_t y; // and y anchored to the label
    };
    // Target (1000, 2000, 3000, 2500); label 10000 x 6000; offsets -20 / 30.
    const Case cases[] = {
        {aeLeft, 980, 30}, {aeTop, 1980, 30}, {aeRight, 2980, 10030}, {aeBottom, 2480, 6030}, {9, 555, 777}, {0, 555, 777},
    };
    for (const Case& c : cases) {
        // A fresh label lets each case reuse the ids 1 and 2 and the names. SetUp sized only the
        // first label, so the size is set again here.
        label = std::make_unique<TLabel>();
        label->SetLabelSize(10000, 6000);
        TObject* target = Add(1, "T", RECT{1000, 2000, 3000, 2500});
        TObject* o = Add(2, "O", RECT{555, 777, 655, 827});
        AnchorX(*o, target, c.edge, -20);
        AnchorY(*o, nullptr, c.edge, 30);
        // Cleared so that the 1 checked below can only come from ApplyPosition. It is expected for
        // the unknown edge codes too, where nothing moved.
        o->UnitsStale = 0;
        o->Anchor.ApplyPosition();
        EXPECT_EQ(o->Rect.left, c.x) << "edge " << c.edge;
        EXPECT_EQ(o->Rect.top, c.y) << "edge " << c.edge;
        EXPECT_EQ(o->GetWidth(), 100) << "edge " << c.edge;
        EXPECT_EQ(o->GetHeight(), 50) << "edge " << c.edge;
        EXPECT_EQ(o->UnitsStale, 1) << "edge " << c.edge;
    }
}

TEST_F(Anchors, TheReferencePointIsWhatKeepsTheOffset)
{
    TObject* target = Add(1, "T", RECT{1000, 2000, 3000, 2500});
    TObject* o = Add(2, "O", RECT{0, 0, 100, 50});
    // Reference point 8 is the bottom right corner, so the right side lands on 3000 - 20 = 2980
    // and the left side on 2980 - 100 = 2880. There is no vertical anchor, so y stays at 0.
    o->RefPoint = 8;
    AnchorX(*o, target, aeRight, -20);
    o->Anchor.ApplyPosition();
    EXPECT_TRUE(SameRect(o->Rect, RECT{2880, 0, 2980, 50})) << Show(o->Rect);
    // A name that matches no object leaves that axis alone; not anchored
    // at all, nothing moves.
    o->Anchor.HorizontalTarget = "Gone";
    // Moved away from the anchored place first; otherwise an anchor still being applied would give
    // the same rectangle and go unnoticed.
    o->Rect = RECT{5, 5, 105, 55};
    o->Anchor.ApplyPosition();
    EXPECT_TRUE(SameRect(o->Rect, RECT{5, 5, 105, 55})) << Show(o->Rect);
    o->Anchor.Clear();
    o->UnitsStale = 0;
    o->Anchor.ApplyPosition();
    EXPECT_EQ(o->UnitsStale, 0);
}

TEST_F(Anchors, ATargetWithAnEmptyPrintedValueLendsItsReferencePoint)
{
    auto* var = new TVar(label.get(), 10001);
    label->GetVariables().Add(var);
    TObject* target = Add(1, "T", RECT{1000, 2000, 3000, 2500});
    target->Var = var;
    target->RefPoint = 4; // (2000, 2250)
    TObject* o = Add(2, "O", RECT{0, 0, 100, 50});
    AnchorX(*o, target, aeRight, 40);
    AnchorY(*o, target, aeBottom, 60);

    // Designing: the edges rule, whatever the value.
    o->Anchor.ApplyPosition();
    EXPECT_EQ(o->Rect.left, 3040);
    EXPECT_EQ(o->Rect.top, 2560);

    // Giving the label a production is what switches the anchor to the printing rule; the
    // variable's value has not changed since the designing check above.
    TProduction production(label.get(), 0, nullptr);
    label->SetProduction(&production);
    o->Anchor.ApplyPosition();
    // The offsets are dropped along with the edges: x is 2000 and not 2040, y is 2250 and not
    // 2310.
    EXPECT_EQ(o->Rect.left, 2000);
    EXPECT_EQ(o->Rect.top, 2250);

    // A printed value puts the edges back in charge.
    var->Value = TLumoContents("12345");
    o->Anchor.ApplyPosition();
    EXPECT_EQ(o->Rect.left, 3040);
    EXPECT_EQ(o->Rect.top, 2560);

    // The label edge never takes the rule.
    var->Value = TLumoContents("");
    AnchorX(*o, nullptr, aeLeft, 70);
    o->Anchor.ApplyPosition();
    EXPECT_EQ(o->Rect.left, 70);
    // The label belongs to the fixture and outlives this local production, so the pointer has to
    // be taken back before the test returns.
    label->SetProduction(nullptr);
    target->Var = nullptr;
}

// A chain A -> B -> C (A anchored to B's right edge, B to C's right edge):
// moving C and repositioning places B and then A, whatever the list order.
TEST_F(Anchors, ChainsArePlacedInTheOrderOfTheirDependencies)
{
    struct Order {
        const char* what;
        RECT a, b, c; // the list runs by ascending area
    };
    // The sizes steer the list order: the 10 x 10 object comes first and the 30 x 30 one last. In
    // the first case A is reached before B and C have their final places, so a plain walk through
    // the list would put it beside B's old position.
    const Order orders[] = {
        {"list A, B, C", {0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 30, 30}},
        {"list C, B, A", {0, 0, 30, 30}, {0, 0, 20, 20}, {0, 0, 10, 10}},
        {"list B, C, A", {0, 0, 30, 30}, {0, 0, 10, 10}, {0, 0, 20, 20}},
    };
    for (const Order& order : orders) {
        label = std::make_unique<TLabel>();
        TObject* a = Add(1, "A", order.a);
        TObject* b = Add(2, "B", order.b);
        TObject* c = Add(3, "C", order.c);
        AnchorX(*a, b, aeRight, 5);
        AnchorX(*b, c, aeRight, 7);
        // C moves but keeps its width. In the first case its right edge becomes 1030, so B starts
        // at 1037 and ends at 1057, and A starts at 1062.
        c->Rect = RECT{1000, 0, 1000 + (order.c.right - order.c.left), order.c.bottom};
        label->RepositionAnchoredObjects(false);
        EXPECT_EQ(b->Rect.left, c->Rect.right + 7) << order.what;
        EXPECT_EQ(a->Rect.left, b->Rect.right + 5) << order.what;
        EXPECT_EQ(a->Positioned, 1) << order.what;
        EXPECT_EQ(b->Positioned, 1) << order.what;
        // C has no anchor and still counts as positioned; the objects waiting on it depend on
        // that. Members of a circle end with 0 instead, as the next test shows.
        EXPECT_EQ(c->Positioned, 1) << order.what;
    }
}

TEST_F(Anchors, CirclesEndAndLeaveTheirObjectsInPlace)
{
    // Without variable length DependsOnLabelEnd would be false for any anchor, and the checks
    // below would say nothing about how the walk ends.
    label->Settings.VariableLength = true;
    TObject* a = Add(1, "A", RECT{0, 0, 10, 10});
    TObject* b = Add(2, "B", RECT{100, 0, 120, 20});
    TObject* self = Add(3, "S", RECT{200, 0, 230, 30});
    TObject* free = Add(4, "F", RECT{300, 0, 340, 40});
    // The circle runs across the axes: A waits on B for x and B waits on A for y. Dependencies
    // count per object, not per axis, so this is a circle although neither coordinate depends on
    // itself.
    AnchorX(*a, b, aeRight, 5);
    AnchorY(*b, a, aeBottom, 5);
    AnchorX(*self, self, aeRight, 5);
    // An object that waits on the circle stays where it is too.
    AnchorX(*free, a, aeLeft, 0);
    label->RepositionAnchoredObjects(true);
    EXPECT_TRUE(SameRect(a->Rect, RECT{0, 0, 10, 10})) << Show(a->Rect);
    EXPECT_TRUE(SameRect(b->Rect, RECT{100, 0, 120, 20})) << Show(b->Rect);
    EXPECT_TRUE(SameRect(self->Rect, RECT{200, 0, 230, 30})) << Show(self->Rect);
    EXPECT_TRUE(SameRect(free->Rect, RECT{300, 0, 340, 40})) << Show(free->Rect);
    EXPECT_EQ(a->Positioned, 0);
    EXPECT_EQ(self->Positioned, 0);
    // The walks along the targets end as well.
    EXPECT_FALSE(a->Anchor.DependsOnLabelEnd());
    EXPECT_FALSE(self->ShowsDependentVariable());
    EXPECT_FALSE(free->ShowsDependentVariable());
    // ... and still find the end of the label behind the circle.
    AnchorY(*self, nullptr, aeBottom, -10);
    AnchorY(*a, self, aeTop, 0);
    EXPECT_TRUE(a->Anchor.DependsOnLabelEnd());
    EXPECT_TRUE(b->ShowsDependentVariable());
}

TEST_F(Anchors, DependsOnLabelEndOnlyOnLabelsOfVariableLength)
{
    TObject* o = Add(1, "O");
    AnchorY(*o, nullptr, aeBottom, -10);
    EXPECT_FALSE(o->Anchor.DependsOnLabelEnd());
    label->Settings.VariableLength = true;
    EXPECT_TRUE(o->Anchor.DependsOnLabelEnd());
    AnchorY(*o, nullptr, aeTop, 10);
    EXPECT_FALSE(o->Anchor.DependsOnLabelEnd());
    // In landscape the feed runs along x: the right edge is the end.
    TDevModeBuffer mode("Landscape");
    // The value 2 is DMORIENT_LANDSCAPE.
    mode.Get()->dmOrientation = 2;
    label->GetPrinter().SetDevMode(mode);
    AnchorY(*o, nullptr, aeBottom, -10);
    EXPECT_FALSE(o->Anchor.DependsOnLabelEnd());
    // The y anchor still points at the bottom edge, which was just shown not to count, so the true
    // result comes from the x anchor alone.
    AnchorX(*o, nullptr, aeRight, -10);
    EXPECT_TRUE(o->Anchor.DependsOnLabelEnd());
    // Through a target as well.
    TObject* follower = Add(2, "F", RECT{0, 0, 10, 10});
    // The follower is tied to O only along y, while O meets the label end only along x. The answer
    // still carries over, because the walk looks at both axes of the target.
    AnchorY(*follower, o, aeTop, 0);
    EXPECT_TRUE(follower->Anchor.DependsOnLabelEnd());
    EXPECT_TRUE(follower->ShowsDependentVariable());
}

// The axes are exchanged and each edge turns with them, so the new horizontal edge comes from the
// old vertical one. Direction 3 maps left to top, top to right, right to bottom and bottom to
// left; direction 1 is the inverse. For {3, left, bottom}, bottom gives the new horizontal edge
// left, and left gives the new vertical edge top.
TEST(TObjectAnchorSwap, SwapAxesForBothDirections)
{
    struct Case {
        int direction;
        int32_t h, v;           // edges before
        int32_t newH, newV;     // and after
    };
    const Case cases[] = {
        {3, aeLeft, aeBottom, aeLeft, aeTop},   {3, aeRight, aeTop, aeRight, aeBottom},
        {3, aeLeft, aeTop, aeRight, aeTop},     {3, aeRight, aeBottom, aeLeft, aeBottom},
        {1, aeLeft, aeBottom, aeRight, aeBottom}, {1, aeRight, aeTop, aeLeft, aeTop},
        {1, aeLeft, aeTop, aeLeft, aeBottom},   {1, aeRight, aeBottom, aeRight, aeTop},
    };
    const std::string target = "X";
    for (const Case& c : cases) {
        // Built without an owner or a label, so SwapAxes must work on the anchor's own fields
        // alone.
        TObjectAnchor a(nullptr, nullptr);
        a.HorizontalKind = akObject;
        a.HorizontalTarget = target;
        a.VerticalKind = akLabel;
        a.HorizontalEdge = c.h;
        a.VerticalEdge = c.v;
        a.HorizontalRawOffset = 11;
        a.VerticalRawOffset = 22;
        a.SwapAxes(c.direction);
        EXPECT_EQ(a.HorizontalEdge, c.newH) << c.direction << ": " << c.h << ", " << c.v;
        EXPECT_EQ(a.VerticalEdge, c.newV) << c.direction << ": " << c.h << ", " << c.v;
        // Kind and target name travel together to the other axis. If only one of them moved, a
        // label anchor would carry an object's name, or an object anchor would have none.
        EXPECT_EQ(a.HorizontalKind, akLabel);
        EXPECT_EQ(a.VerticalKind, akObject);
        EXPECT_EQ(a.HorizontalTarget, "");
        EXPECT_EQ(a.VerticalTarget, "X");
        // The offsets wait for UpdateOffsets.
        EXPECT_EQ(a.HorizontalRawOffset, 11);
        EXPECT_EQ(a.VerticalRawOffset, 22);
    }
}

TEST_F(Anchors, UpdateOffsetsStoresThePresentDistances)
{
    TObject* target = Add(1, "T", RECT{1000, 2000, 3000, 2500});
    TObject* o = Add(2, "O", RECT{3100, 5000, 3200, 5050});
    // Both offsets start at 0, so the distances checked below have to come from UpdateOffsets:
    // 3100 - 3000 = 100 along x and 5000 - 6000 = -1000 along y.
    AnchorX(*o, target, aeRight, 0);
    AnchorY(*o, nullptr, aeBottom, 0);
    o->Anchor.UpdateOffsets();
    EXPECT_EQ(o->Anchor.HorizontalRawOffset, 100);
    EXPECT_EQ(o->Anchor.HorizontalOffset.GetIntValue(), 100);
    EXPECT_EQ(o->Anchor.VerticalRawOffset, -1000);
    EXPECT_EQ(o->Anchor.VerticalOffset.GetIntValue(), -1000);

    // An unknown edge code and a missing target keep their offsets.
    o->Anchor.HorizontalEdge = 7;
    o->Anchor.VerticalKind = akObject;
    o->Anchor.VerticalTarget = "Gone";
    // The object is moved so that measuring again would give other numbers than the stored 100 and
    // -1000.
    o->Rect = RECT{0, 0, 100, 50};
    o->Anchor.UpdateOffsets();
    EXPECT_EQ(o->Anchor.HorizontalRawOffset, 100);
    EXPECT_EQ(o->Anchor.VerticalRawOffset, -1000);
}

TEST_F(Anchors, AMovedObjectStaysWhereItWasMovedTo)
{
    TObject* target = Add(1, "T", RECT{1000, 2000, 3000, 2500});
    TObject* o = Add(2, "O", RECT{3100, 5000, 3200, 5050});
    // These offsets match where O already stands: 3000 + 100 = 3100 and 2500 + 2500 = 5000. Any
    // shift seen later therefore comes from the move and not from the anchoring.
    AnchorX(*o, target, aeRight, 100);
    AnchorY(*o, target, aeBottom, 2500);
    // The move is applied to the saved rectangle, so saving has to come first.
    o->SaveRectForResize();
    o->MoveFromSaved(POINT{-300, 40});
    // With the old offsets this pass would pull O back to (3100, 5000). It stays at (2800, 5040)
    // because the move has stored new distances, -200 and 2540.
    label->RepositionAnchoredObjects(false);
    EXPECT_TRUE(SameRect(o->Rect, RECT{2800, 5040, 2900, 5090})) << Show(o->Rect);
    // Moving the target carries the object along (its dependents follow).
    EXPECT_TRUE(target->HasDependents());
    EXPECT_FALSE(o->HasDependents());
    // The stored distances now act from the new edges: 2000 - 200 = 1800 and 500 + 2540 = 3040.
    target->Rect = RECT{0, 0, 2000, 500};
    label->RepositionAnchoredObjects(false);
    EXPECT_TRUE(SameRect(o->Rect, RECT{1800, 3040, 1900, 3090})) << Show(o->Rect);
    // Emptied so that the list holds only what the next two calls add. Asking twice must still
    // enter the name once.
    label->GetDependentNames().clear();
    EXPECT_TRUE(target->IsAnchorTargetOf(*o, true));
    EXPECT_TRUE(target->IsAnchorTargetOf(*o, true));
    EXPECT_EQ(label->GetDependentNames(), std::vector<std::string>{"O"});
}

// ---------------------------------------------------------------- the record

TEST_F(Anchors, TheRecordRoundTripsAndAShortOneGivesTheEmptyAnchor)
{
    TObject* o = Add(1, "O");
    AnchorX(*o, o, aeRight, -20);
    AnchorY(*o, nullptr, aeBottom, 35);
    // Set apart from the raw offset of 35 to show that the record stores both numbers and does not
    // derive one from the other on reading.
    o->Anchor.VerticalOffset.Value = 0.35;
    std::stringstream slot34;
    {
        TIO io;
        io.AttachOutStream(AnchorStream, &slot34);
        io.Open();
        o->Anchor.Write(io);
        io.Close();
    }
    TObject copy(label.get(), 2);
    {
        TIO io;
        io.AttachInStream(AnchorStream, &slot34);
        io.Open();
        copy.Anchor.Read(io);
    }
    EXPECT_EQ(copy.Anchor.HorizontalKind, akObject);
    EXPECT_EQ(copy.Anchor.VerticalKind, akLabel);
    EXPECT_EQ(copy.Anchor.HorizontalTarget, "O");
    EXPECT_EQ(copy.Anchor.VerticalTarget, "");
    EXPECT_EQ(copy.Anchor.HorizontalEdge, aeRight);
    EXPECT_EQ(copy.Anchor.VerticalEdge, aeBottom);
    EXPECT_EQ(copy.Anchor.HorizontalRawOffset, -20);
    EXPECT_EQ(copy.Anchor.VerticalRawOffset, 35);
    EXPECT_DOUBLE_EQ(copy.Anchor.VerticalOffset.Value, 0.35);
    EXPECT_EQ(copy.Anchor.VerticalOffset.UnitType, label->GetUnitType());

    // Kinds and targets only: the record ends early.
    std::stringstream shortSlot;
    {
        TIO io;
        io.AttachOutStream(AnchorStream, &shortSlot);
        io.Open();
        // Written by hand to stop after the first target name, so the second name, the edges and
        // the offsets are missing.
        WriteInStream(io, AnchorStream, [&] {
            io.WriteInt(nullptr, akObject);
            io.WriteInt(nullptr, akObject);
            io.WriteString(nullptr, "T");
        });
        io.Close();
    }
    // The cast gives both list elements the same type, which the loop needs to deduce it. The null
    // entry stands for a slot with no stream attached.
    for (std::stringstream* slot : {&shortSlot, static_cast<std::stringstream*>(nullptr)}) {
        TIO io;
        io.AttachInStream(AnchorStream, slot);
        io.Open();
        // In the first round the copy still holds the anchor read above, so Read has to clear old
        // values and also discard the kinds and the name "T" it may already have taken from the
        // short record.
        copy.Anchor.Read(io);
        EXPECT_FALSE(copy.Anchor.IsAnchored());
        EXPECT_EQ(copy.Anchor.HorizontalTarget, "");
        EXPECT_EQ(copy.Anchor.HorizontalEdge, 0);
        EXPECT_EQ(copy.Anchor.HorizontalRawOffset, 0);
        EXPECT_EQ(copy.Anchor.VerticalOffset.Value, 0.0);
    }
}

TEST_F(Anchors, ACopyCarriesItsOwnAnchor)
{
    TObject* o = Add(1, "O");
    AnchorX(*o, nullptr, aeRight, -20);
    // The caller owns the clone, and it is not added to the label here, so it can share the
    // original's id and name without a clash.
    std::unique_ptr<TObject> copy(o->Clone());
    // ApplyPosition takes no object and moves the one its anchor belongs to. An owner copied
    // unchanged would make the clone's anchor move the original.
    EXPECT_EQ(copy->Anchor.GetOwner(), copy.get());
    EXPECT_EQ(copy->Anchor.HorizontalRawOffset, -20);
    EXPECT_EQ(copy->Anchor.HorizontalEdge, aeRight);
    EXPECT_EQ(copy->Id, o->Id);
    EXPECT_EQ(copy->GetName(), "O");
    EXPECT_EQ(copy->UnitsStale, 1);
}

} // namespace

}  // namespace t_object_anchor_test
