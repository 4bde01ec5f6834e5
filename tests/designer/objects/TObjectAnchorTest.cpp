// Anchors of label objects: the axis exchange of a quarter turn, copying,
// the anchored test, offsets measured from the label or another object, and
// the plain object's quarter turn they go with.
#include "designer/objects/TObjectAnchor.h"

#include "designer/document/TLabel.h"
#include "designer/objects/TObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TAnchorAxis Axis(int32_t kind, int32_t edge, int32_t targetEdge, int32_t offset = 0, const char* target = "")
{
    TAnchorAxis a;
    a.Kind = kind;
    a.Edge = edge;
    a.TargetEdge = targetEdge;
    a.Offset = offset;
    a.Target = target;
    return a;
}

// ---------------------------------------------------------------- SwapAxes table

struct SwapCase {
    int turns;
    TAnchorAxis horizontal;
    TAnchorAxis vertical;
    TAnchorAxis expectHorizontal;
    TAnchorAxis expectVertical;
};

class AnchorSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(AnchorSwap, ExchangesAxesAndRemapsEdges)
{
    const SwapCase& c = GetParam();
    TObjectAnchor anchor(nullptr, nullptr);
    anchor.Horizontal = c.horizontal;
    anchor.Vertical = c.vertical;
    anchor.SwapAxes(c.turns);
    EXPECT_EQ(anchor.Horizontal, c.expectHorizontal);
    EXPECT_EQ(anchor.Vertical, c.expectVertical);
}

// A counter-clockwise turn: top -> left, bottom -> right; left -> bottom,
// right -> top. Clockwise (three turns): top -> right, bottom -> left;
// left -> top, right -> bottom. Centres stay centres; kinds, targets and
// offsets travel with their axis.
INSTANTIATE_TEST_SUITE_P(
    Turns, AnchorSwap,
    ::testing::Values(
        SwapCase{1, Axis(akLabel, aeNear, aeNear, 5), Axis(akLabel, aeNear, aeNear, 7),
                 Axis(akLabel, aeNear, aeNear, 7), Axis(akLabel, aeFar, aeFar, 5)},
        SwapCase{1, Axis(akLabel, aeFar, aeFar), Axis(akLabel, aeFar, aeFar),
                 Axis(akLabel, aeFar, aeFar), Axis(akLabel, aeNear, aeNear)},
        SwapCase{3, Axis(akLabel, aeNear, aeNear, 5), Axis(akLabel, aeNear, aeNear, 7),
                 Axis(akLabel, aeFar, aeFar, 7), Axis(akLabel, aeNear, aeNear, 5)},
        SwapCase{3, Axis(akLabel, aeFar, aeNear), Axis(akNone, aeNear, aeNear),
                 Axis(akNone, aeFar, aeFar), Axis(akLabel, aeFar, aeNear)},
        SwapCase{1, Axis(akObject, aeCentre, aeCentre, 0, "logo"), Axis(akNone, aeNear, aeNear),
                 Axis(akNone, aeNear, aeNear), Axis(akObject, aeCentre, aeCentre, 0, "logo")},
        // Anything but one or three quarter turns leaves the anchor alone.
        SwapCase{2, Axis(akLabel, aeNear, aeFar), Axis(akNone, aeNear, aeNear),
                 Axis(akLabel, aeNear, aeFar), Axis(akNone, aeNear, aeNear)},
        SwapCase{0, Axis(akLabel, aeNear, aeFar), Axis(akNone, aeNear, aeNear),
                 Axis(akLabel, aeNear, aeFar), Axis(akNone, aeNear, aeNear)}));

TEST(AnchorSwap, OneTurnThenThreeTurnsRestoresTheAnchor)
{
    TObjectAnchor anchor(nullptr, nullptr);
    anchor.Horizontal = Axis(akLabel, aeFar, aeNear, 12);
    anchor.Vertical = Axis(akObject, aeNear, aeCentre, -3, "box");
    const TObjectAnchor before = anchor;
    anchor.SwapAxes(1);
    anchor.SwapAxes(3);
    EXPECT_EQ(anchor.Horizontal, before.Horizontal);
    EXPECT_EQ(anchor.Vertical, before.Vertical);
}

// ---------------------------------------------------------------- Assign, IsAnchored

TEST(ObjectAnchor, FreshAnchorIsNotAnchoredAndEitherAxisMakesItSo)
{
    TLabel label;
    TObject object(&label, ObjectBox);
    EXPECT_FALSE(object.Anchor.IsAnchored());
    EXPECT_EQ(object.Anchor.GetObject(), &object);
    object.Anchor.Vertical.Kind = akObject;
    EXPECT_TRUE(object.Anchor.IsAnchored());
    object.Anchor.Reset();
    object.Anchor.Horizontal.Kind = akLabel;
    EXPECT_TRUE(object.Anchor.IsAnchored());
}

TEST(ObjectAnchor, AssignCopiesTheSettingsButKeepsItsOwner)
{
    TLabel label;
    TObject a(&label, ObjectBox);
    TObject b(&label, ObjectText);
    a.Anchor.Horizontal = Axis(akObject, aeFar, aeNear, 40, "title");
    a.Anchor.Vertical = Axis(akLabel, aeCentre, aeCentre, -2);
    b.Anchor.Assign(a.Anchor);
    EXPECT_EQ(b.Anchor.Horizontal, a.Anchor.Horizontal);
    EXPECT_EQ(b.Anchor.Vertical, a.Anchor.Vertical);
    EXPECT_EQ(b.Anchor.GetObject(), &b);
}

// ---------------------------------------------------------------- UpdateOffsets

TEST(ObjectAnchor, OffsetsAreMeasuredFromTheLabelOrTheTargetObject)
{
    TLabel label;
    label.Settings.LabelSize = {10000, 5000};
    auto& objects = label.GetObjects();
    objects.push_back(std::make_unique<TObject>(&label, ObjectBox));
    objects.push_back(std::make_unique<TObject>(&label, ObjectText));
    TObject& target = *objects[0];
    TObject& object = *objects[1];
    target.Name = "frame";
    target.X = 1000;
    target.Y = 500;
    target.Width = 2000;
    target.Height = 1000;
    object.X = 4000;
    object.Y = 3000;
    object.Width = 1000;
    object.Height = 400;

    // Right edge to the label's right edge; centre to the frame's bottom.
    object.Anchor.Horizontal = Axis(akLabel, aeFar, aeFar, 99);
    object.Anchor.Vertical = Axis(akObject, aeCentre, aeFar, 99, "frame");
    object.Anchor.UpdateOffsets();
    EXPECT_EQ(object.Anchor.Horizontal.Offset, 5000 - 10000);
    EXPECT_EQ(object.Anchor.Vertical.Offset, 3200 - 1500);

    // A target that is not there keeps the offset.
    object.Anchor.Vertical.Target = "gone";
    object.Anchor.Vertical.Offset = 7;
    object.Anchor.UpdateOffsets();
    EXPECT_EQ(object.Anchor.Vertical.Offset, 7);
}

// ---------------------------------------------------------------- TObject::TurnQuarter

// A box at (10, 5), 20 x 8.
void PlaceBox(TObject& box)
{
    box.X = 10;
    box.Y = 5;
    box.Width = 20;
    box.Height = 8;
}

TEST(ObjectTurn, QuarterTurnMovesTheRectangleCounterClockwise)
{
    // A 100 x 50 label: the box at (10, 5), 20 x 8, turns into a label 50 x
    // 100 with its left edge at the old top and its top at 100 - 30.
    TObject box(nullptr, ObjectBox);
    PlaceBox(box);
    box.TurnQuarter(RECT{0, 0, 100, 100});
    EXPECT_EQ(box.X, 5);
    EXPECT_EQ(box.Y, 70);
    EXPECT_EQ(box.Width, 8);
    EXPECT_EQ(box.Height, 20);
}

TEST(ObjectTurn, FourQuarterTurnsThroughBothSquaresRestoreTheObject)
{
    TObject box(nullptr, ObjectBox);
    PlaceBox(box);
    // Label 100 wide, 50 high: the square alternates with the width before
    // each turn.
    box.TurnQuarter(RECT{0, 0, 100, 100});
    box.TurnQuarter(RECT{0, 0, 50, 50});
    box.TurnQuarter(RECT{0, 0, 100, 100});
    box.TurnQuarter(RECT{0, 0, 50, 50});
    EXPECT_EQ(box.X, 10);
    EXPECT_EQ(box.Y, 5);
    EXPECT_EQ(box.Width, 20);
    EXPECT_EQ(box.Height, 8);
}

} // namespace
