// The shape objects: construction, free rotation of lines and their
// solved geometry, recalculation, resizing, the rectangle test and the
// record in its three forms.
#include "designer/model/objects/TRectangle.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/objects/TGroup.h"
#include "platform/framework/KeyboardInput.h"
#include "tests/designer/model/objects/ShapeTestSupport.h"
#include "tests/support/TestHome.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace t_rectangle_test {

namespace {

using namespace shapetest;

constexpr double Pi = std::numbers::pi;

// Holds the Shift key down for its lifetime.
class ShiftDown {
public:
    // Passing false is useful too: it makes sure that Shift is up, whatever state the keyboard was
    // in before.
    explicit ShiftDown(bool down)
    {
        BYTE keys[256] = {};
        // The high bit of an entry means that the key is down. All other keys are set as released,
        // since the whole table is replaced.
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    ~ShiftDown()
    {
        // Every key is released instead of restoring the earlier state, so a test cannot leave
        // Shift down for the next one.
        const BYTE keys[256] = {};
        SetKeyboardState(keys);
    }
};

class ShapeTest : public ::testing::Test {
protected:
    std::unique_ptr<TLabel> label = MakeLabel(203, 203);
    // The last three arguments are the flags for line, inverse and ellipse. Shapes start at 0,0,
    // so Rect.right and Rect.bottom equal width and height until a test moves them.
    TRectangle Line(int32_t w, int32_t h) { return TRectangle(label.get(), 1, 0, 0, w, h, true, false, false); }
    TRectangle Box(int32_t w, int32_t h) { return TRectangle(label.get(), 1, 0, 0, w, h, false, false, false); }
    TRectangle Ellipse(int32_t w, int32_t h) { return TRectangle(label.get(), 1, 0, 0, w, h, false, false, true); }
};

// ---------------------------------------------------------------- construction

TEST_F(ShapeTest, TheFlagsChooseTheKindInOrder)
{
    EXPECT_EQ(TRectangle(label.get(), 1).Type, ObjectBox);
    // The line flag wins over the other two, inverse wins over ellipse, and with no flag set the
    // shape is a box.
    EXPECT_EQ(TRectangle(label.get(), 1, 0, 0, 10, 10, true, true, true).Type, ObjectLine);
    EXPECT_EQ(TRectangle(label.get(), 1, 0, 0, 10, 10, false, true, true).Type, ObjectInverseBox);
    EXPECT_EQ(TRectangle(label.get(), 1, 0, 0, 10, 10, false, false, true).Type, ObjectEllipse);
    TRectangle box = Box(10, 10);
    EXPECT_EQ(box.RotationMode, RotationQuarterTurns);
    EXPECT_EQ(box.LineStyle, 1);
    EXPECT_EQ(box.FillPattern, 0);
    EXPECT_EQ(box.GetDefaultsName(), "DR.DOB");
    EXPECT_EQ(Line(10, 1).GetDefaultsName(), "DL.DOB");
}

TEST_F(ShapeTest, EachKindHasItsOwnDefaultsBlock)
{
    TRectangle kinds[] = {Box(10, 10), Line(10, 1), Ellipse(10, 10),
                          TRectangle(label.get(), 1, 0, 0, 10, 10, false, true, false)};
    std::vector<HGLOBAL> blocks;
    for (TRectangle& k : kinds) {
        HGLOBAL block = k.GetDefaultsBlock(true);
        ASSERT_NE(block, nullptr);
        // Asking again with false returns the handle obtained before, so the block is kept between
        // calls.
        EXPECT_EQ(k.GetDefaultsBlock(false), block);
        // Each kind is compared with the blocks collected so far, which shows that no two of the
        // four kinds share one.
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), block), 0);
        blocks.push_back(block);
    }
    TRectangle other = Box(10, 10);
    // A type outside the four shape kinds has neither a defaults block nor a file name.
    other.Type = ObjectPicture;
    EXPECT_EQ(other.GetDefaultsBlock(true), nullptr);
    EXPECT_EQ(other.GetDefaultsName(), "");
}

TEST_F(ShapeTest, ThicknessUnitsKeepTheResolutionOfTheirAxis)
{
    // The label is replaced before the box is made, because a shape keeps a pointer to its label
    // and the old label is destroyed here. The resolutions differ by axis so that a mix-up shows.
    label = MakeLabel(300, 600);
    TRectangle box = Box(1000, 1000);
    box.UnitsFromRect();
    // EdgeHeight is measured vertically and takes 600. The edge width, the pen and the corner
    // radius take the horizontal 300.
    EXPECT_EQ(box.EdgeHeightUnit.Resolution, 600);
    EXPECT_EQ(box.EdgeWidthUnit.Resolution, 300);
    EXPECT_EQ(box.OutlineWidthUnit.Resolution, 300);
    // The resolutions are wiped so that the values checked next must come from SetUnitResolution
    // and not from UnitsFromRect.
    box.EdgeHeightUnit.Resolution = box.EdgeWidthUnit.Resolution = 0;
    box.SetUnitResolution();
    EXPECT_EQ(box.EdgeHeightUnit.Resolution, 600);
    EXPECT_EQ(box.EdgeWidthUnit.Resolution, 300);
    EXPECT_EQ(box.CornerRadiusUnit.Resolution, 300);
}

TEST_F(ShapeTest, ACloneKeepsTheShapeButNotTheDrag)
{
    TRectangle line = Line(1000, 600);
    line.SetFreeRotation(true);
    line.Rotation = 30;
    line.EdgeWidth = 70;
    line.FillColor = TColor(COLORREF(0x123456));
    // These two fields belong to a drag in progress. A copy carrying them over would start its own
    // first drag with a turn or a frame it never had.
    line.TurnedInDrag = true;
    line.LastSolvedRect = RECT{1, 2, 3, 4};
    std::unique_ptr<TObject> copy(line.Clone());
    auto& c = static_cast<TRectangle&>(*copy);
    EXPECT_TRUE(c.GetFreeRotation());
    EXPECT_EQ(c.RotationMode, RotationFree);
    EXPECT_EQ(c.Rotation, 30);
    EXPECT_EQ(c.EdgeWidth, 70);
    EXPECT_EQ(c.FillColor.GetValue(), COLORREF(0x123456));
    EXPECT_FALSE(c.TurnedInDrag);
    EXPECT_EQ(c.LastSolvedRect.right, 0);
}

// ---------------------------------------------------------------- free rotation

struct FreeRotationCase {
    int32_t rotation;
    bool on;
    int32_t expected;
};

class FreeRotation : public ShapeTest, public ::testing::WithParamInterface<FreeRotationCase> {};

TEST_P(FreeRotation, ConvertsQuarterTurnsAndDegrees)
{
    const FreeRotationCase& c = GetParam();
    TRectangle line = Line(1000, 100);
    // The line is first put into the opposite mode and given its rotation afterwards, so that the
    // second call is a real change and converts exactly the case's value.
    line.SetFreeRotation(!c.on);
    line.Rotation = c.rotation;
    line.SetFreeRotation(c.on);
    EXPECT_EQ(line.Rotation, c.expected);
    EXPECT_EQ(line.RotationMode, c.on ? RotationFree : RotationQuarterTurns);
    EXPECT_EQ(line.GetFreeRotation(), c.on);
}

// Switching on multiplies by 90, so 3 becomes 270. Switching off goes to the nearest quarter, with
// halves going up: (314 + 45) / 90 is 3, while (315 + 45) / 90 is 4, a full turn, and gives 0.
INSTANTIATE_TEST_SUITE_P(Shapes, FreeRotation,
                         ::testing::Values(FreeRotationCase{3, true, 270}, FreeRotationCase{1, true, 90},
                                           FreeRotationCase{300, false, 3}, FreeRotationCase{315, false, 0},
                                           FreeRotationCase{314, false, 3}, FreeRotationCase{44, false, 0},
                                           FreeRotationCase{45, false, 1}, FreeRotationCase{135, false, 2}));

TEST_F(ShapeTest, SettingTheSameModeAgainKeepsTheRotation)
{
    TRectangle line = Line(1000, 100);
    line.SetFreeRotation(true);
    line.Rotation = 2; // two degrees
    // Converted a second time, 2 would be taken for two quarter turns and become 180.
    line.SetFreeRotation(true);
    EXPECT_EQ(line.Rotation, 2);
}

// The frame's width and height, the stroke's thickness t and the quadrant, with the angle expected
// in radians.
struct AngleCase {
    int32_t w, h, t, quadrant;
    double expected; // -1: none
};

class LineAngle : public ShapeTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(LineAngle, IsTheStrokeThatFitsTheFrame)
{
    const AngleCase& c = GetParam();
    TRectangle line = Line(c.w, c.h);
    line.SetFreeRotation(true);
    line.TargetQuadrant = c.quadrant;
    line.EdgeWidth = c.t;
    EXPECT_NEAR(double(line.SolveLineAngle(RECT{0, 0, c.w, c.h})), c.expected, 1e-4);
}

// A frame side thinner than the stroke forces an axis-parallel angle. In quadrant 1 the sides
// change roles, so 500 x 1000 gives the same 0.43656 as 1000 x 500 in quadrant 0; in quadrant 0 it
// gives the complement to a right angle, 1.13424. A zero extent or zero thickness gives -1.
INSTANTIATE_TEST_SUITE_P(Shapes, LineAngle,
                         ::testing::Values(AngleCase{800, 800, 50, 0, Pi / 4}, AngleCase{40, 800, 50, 0, Pi / 2},
                                           AngleCase{40, 800, 50, 1, 0}, AngleCase{800, 40, 50, 0, 0},
                                           AngleCase{1000, 500, 50, 0, 0.43656}, AngleCase{500, 1000, 50, 0, 1.13424},
                                           AngleCase{500, 1000, 50, 1, 0.43656}, AngleCase{0, 500, 50, 0, -1},
                                           AngleCase{500, 500, 0, 0, -1},
                                           // a stroke this thick fits no such frame
                                           AngleCase{1000, 989, 680, 0, -1}));

TEST_F(ShapeTest, SolvedGeometryGivesDegreesAndTheStrokeLength)
{
    TRectangle line = Line(1000, 500);
    line.SetFreeRotation(true);
    line.EdgeWidth = 50;
    line.EdgeHeight = 777;
    // The odd start value shows whether a call wrote the rotation or left it alone.
    int32_t rotation = -5;
    // The angle 0.43656 is 25 degrees. A stroke 1080 long and 50 thick then spans 1080 x 0.906 +
    // 50 x 0.423, about 1000, which is the frame's width.
    EXPECT_EQ(line.SolveLineGeometry(RECT{0, 0, 1000, 500}, rotation), 1080);
    EXPECT_EQ(rotation, 25);
    line.TargetQuadrant = 1;
    EXPECT_EQ(line.SolveLineGeometry(RECT{0, 0, 500, 1000}, rotation), 1080);
    // The angle within the quadrant is again 25 degrees, and quadrant 1 adds 90.
    EXPECT_EQ(rotation, 115);
    line.TargetQuadrant = 0;
    // Axis-parallel strokes are as long as the frame.
    EXPECT_EQ(line.SolveLineGeometry(RECT{0, 0, 1000, 40}, rotation), 1000);
    EXPECT_EQ(rotation, 0);
    // No extent keeps the stored length; no angle answers -1.
    rotation = -5;
    // With a width of 0 there is nothing to solve: the stored EdgeHeight of 777 comes back and the
    // rotation is not written.
    EXPECT_EQ(line.SolveLineGeometry(RECT{0, 0, 0, 500}, rotation), 777);
    line.EdgeWidth = 680;
    // Here the frame has an extent but no angle fits, so the caller must test for -1 before using
    // the length. The last check covers both calls that leave the rotation alone.
    EXPECT_EQ(line.SolveLineGeometry(RECT{0, 0, 1000, 989}, rotation), -1);
    EXPECT_EQ(rotation, -5);
}

// ---------------------------------------------------------------- recalculation

TEST_F(ShapeTest, RecalculationTurnsALineThatLiesAcrossItsQuadrant)
{
    TRectangle line = Line(100, 2000);
    // The frame is taller than wide while the line still has the rotation of a lying one, so the
    // recalculation turns it by a quarter.
    line.RecalcSize();
    EXPECT_EQ(line.Rotation, 1);
    EXPECT_EQ(line.TargetQuadrant, 1);
    // The half extents, each along its own axis.
    EXPECT_EQ(line.EdgeHeight, 1000);
    EXPECT_EQ(line.EdgeWidth, 50);
    // Recalculating an unchanged frame must not turn the line again.
    line.RecalcSize();
    EXPECT_EQ(line.Rotation, 1);
    line.Rect.right = line.Rect.left + 3000;
    line.RecalcSize();
    // Now the width of 3000 exceeds the height of 2000. The line takes the next quarter, 2,
    // instead of going back to 0.
    EXPECT_EQ(line.Rotation, 2);
}

TEST_F(ShapeTest, AQuarterTurnExchangesTheEdgesOfABox)
{
    AcceptEverything(label->GetSVisor());
    TRectangle box = Box(1000, 600);
    box.EdgeHeight = 100;
    box.EdgeWidth = 40;
    // The thicknesses must turn with the frame; otherwise the 100-unit edges would end up on the
    // wrong pair of sides.
    box.Rotate90(box.Rect);
    EXPECT_EQ(box.EdgeHeight, 40);
    EXPECT_EQ(box.EdgeWidth, 100);
    EXPECT_EQ(box.GetWidth(), 600);
    EXPECT_EQ(box.GetHeight(), 1000);
}

TEST_F(ShapeTest, AResizedFreeLineTakesTheSolvedLengthAndAngle)
{
    AcceptEverything(label->GetSVisor());
    TRectangle line = Line(1000, 500);
    line.SetFreeRotation(true);
    line.EdgeWidth = 50;
    // Only in this state does the recalculation solve the stroke again. The frame and thickness
    // are those of the solved geometry above, so 1080 and 25 are expected again.
    line.EditState = EditResizing;
    line.RecalcSize();
    EXPECT_EQ(line.EdgeHeight, 1080);
    EXPECT_EQ(line.Rotation, 25);
    // Not being resized: the length stays.
    line.EdgeHeight = 5;
    line.EditState = EditSelected;
    line.RecalcSize();
    EXPECT_EQ(line.EdgeHeight, 5);
}

// ---------------------------------------------------------------- resizing

struct SquareCase {
    int handle;
    POINT delta;
    int32_t w, h;
};

class ShiftSquare : public ShapeTest, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(ShiftSquare, KeepsTheFrameSquare)
{
    const SquareCase& c = GetParam();
    AcceptEverything(label->GetSVisor());
    ShiftDown shift(true);
    for (TRectangle shape : {Box(1000, 600), Ellipse(1000, 600)}) {
        shape.EdgeHeight = shape.EdgeWidth = shape.OutlineWidth = 100;
        // The frame at the start of the drag is saved here; the deltas given to DragResize are
        // measured from it.
        shape.SaveRectForResize();
        shape.ActiveHandle = c.handle;
        // DragResize takes the delta by reference and may change it, so each shape gets a fresh
        // copy.
        POINT delta = c.delta;
        shape.DragResize(delta);
        EXPECT_EQ(shape.GetWidth(), c.w) << shape.Type;
        EXPECT_EQ(shape.GetHeight(), c.h) << shape.Type;
    }
}

// The height follows the new width: pulling handle 8 by 100 makes 1100 of 1000, and the height
// goes from 600 to 1100. At the left handles 0 and 6 the same movement narrows the frame to 900.
INSTANTIATE_TEST_SUITE_P(Shapes, ShiftSquare,
                         ::testing::Values(SquareCase{8, {100, 0}, 1100, 1100}, SquareCase{0, {100, 0}, 900, 900},
                                           SquareCase{2, {100, 0}, 1100, 1100}, SquareCase{6, {100, 0}, 900, 900},
                                           // the centre handle moves nothing
                                           SquareCase{4, {300, 0}, 1000, 600}));

TEST_F(ShapeTest, WithoutShiftACornerDragDoesNotSquare)
{
    AcceptEverything(label->GetSVisor());
    // The Shift key is released explicitly, so a state left over from elsewhere cannot square the
    // box.
    ShiftDown shift(false);
    TRectangle box = Box(1000, 600);
    box.RecalcSize(); // no aspect lock for shapes
    box.SaveRectForResize();
    box.ActiveHandle = 8;
    POINT delta{100, 0};
    box.DragResize(delta);
    EXPECT_EQ(box.GetWidth(), 1100);
    EXPECT_EQ(box.GetHeight(), 600);
}

TEST_F(ShapeTest, ABoxCannotBecomeNarrowerThanItsEdges)
{
    AcceptEverything(label->GetSVisor());
    TRectangle box = Box(1000, 1000);
    // Two edges of 200 need a width and a height of at least 400.
    box.EdgeHeight = box.EdgeWidth = 200;
    box.RecalcSize();
    box.SaveRectForResize();
    box.ActiveHandle = 8;
    // The width would become 350, below the limit of 400, while the height of 700 would be
    // allowed. The whole step is still refused, and the delta comes back as 0,0.
    POINT delta{-650, -300};
    box.DragResize(delta);
    EXPECT_EQ(box.GetWidth(), 1000);
    EXPECT_EQ(box.GetHeight(), 1000);
    EXPECT_EQ(delta.x, 0);
    EXPECT_EQ(delta.y, 0);
    // Exactly 400 is accepted. The delta counts from the saved frame, so the refused step before
    // it has no influence.
    delta = POINT{-600, -600};
    box.DragResize(delta);
    EXPECT_EQ(box.GetWidth(), 400);
    EXPECT_EQ(box.GetHeight(), 400);
}

TEST_F(ShapeTest, DraggingTheEndOfALineAcrossTurnsItAndBack)
{
    AcceptEverything(label->GetSVisor());
    TRectangle line = Line(1000, 100);
    line.RecalcSize();
    line.SaveRectForResize();
    // Handle 5 is the middle of the right side, here the right end of the line.
    line.ActiveHandle = 5;
    // Down past the line's length: the line stands up.
    POINT delta{0, 1500};
    line.DragResize(delta);
    EXPECT_TRUE(line.TurnedInDrag);
    EXPECT_EQ(line.Rotation, 1);
    // The end being dragged is now the lower one, so the active handle changes to the middle of
    // the bottom side.
    EXPECT_EQ(line.ActiveHandle, 7);
    // The frame from before the turn is kept, because further steps of the same drag are still
    // measured from it.
    EXPECT_EQ(line.TurnStartRect.right, 1000);
    EXPECT_EQ(line.TurnStartRect.bottom, 100);
    EXPECT_LT(line.GetWidth(), line.GetHeight());
    // Its lower end follows the pointer from where the drag began.
    EXPECT_EQ(line.Rect.bottom, 100 + 1500);
    // Back out to the right past the height: it lies down again.
    delta = POINT{2500, -1000};
    line.DragResize(delta);
    EXPECT_FALSE(line.TurnedInDrag);
    EXPECT_EQ(line.ActiveHandle, 5);
    // Both 0 and 2 quarter turns are a lying line, so only the parity is checked.
    EXPECT_EQ(line.Rotation % 2, 0);
    EXPECT_GT(line.GetWidth(), line.GetHeight());
}

TEST_F(ShapeTest, ALineTurnedInOneDragStartsTheNextUnturned)
{
    AcceptEverything(label->GetSVisor());
    TRectangle line = Line(1000, 100);
    line.RecalcSize();
    line.SaveRectForResize();
    line.ActiveHandle = 5;
    POINT delta{0, 1500};
    line.DragResize(delta);
    ASSERT_TRUE(line.TurnedInDrag);
    // The next drag pulls the lower end down by 100 from where it is.
    const RECT start = line.Rect;
    // Saving the frame begins a new drag: the turned state is cleared and the turned frame becomes
    // the new base. Otherwise the delta would be added to the frame of the lying line.
    line.SaveRectForResize();
    EXPECT_FALSE(line.TurnedInDrag);
    line.ActiveHandle = 7;
    delta = POINT{0, 100};
    line.DragResize(delta);
    EXPECT_EQ(line.Rect.bottom, start.bottom + 100);
    EXPECT_EQ(line.Rect.top, start.top);
}

TEST_F(ShapeTest, AFreeLineWithoutAnAngleKeepsItsLastSolvedFrame)
{
    AcceptEverything(label->GetSVisor());
    TRectangle line = Line(1000, 800);
    line.SetFreeRotation(true);
    // With such a thick stroke many frames have no solution, which makes the failing case easy to
    // reach.
    line.EdgeWidth = 680;
    line.RecalcSize();
    line.SaveRectForResize();
    line.ActiveHandle = 8;
    // No stroke 680 thick spans 1000 x 989, and none was solved yet: the
    // frame before the step stays.
    POINT delta{0, 189};
    // 800 + 189 gives the frame of 1000 x 989 for which SolveLineGeometry answers -1.
    line.DragResize(delta);
    EXPECT_EQ(line.Rect.right, 1000);
    EXPECT_EQ(line.Rect.bottom, 800);
    EXPECT_TRUE(line.ForcePicture);
    // A solvable frame is kept, and an unsolvable one returns to it.
    delta = POINT{600, 189};
    line.DragResize(delta);
    EXPECT_EQ(line.Rect.right, 1600);
    EXPECT_EQ(line.Rect.bottom, 989);
    // A solved frame is remembered, so there is now something to return to.
    EXPECT_EQ(line.LastSolvedRect.right, 1600);
    // Measured from the saved 1000 x 800, this asks for 1000 x 989 again. The line stays at 1600 x
    // 989 and does not fall back to the frame of the drag's start.
    delta = POINT{0, 189};
    line.DragResize(delta);
    EXPECT_EQ(line.Rect.right, 1600);
    EXPECT_EQ(line.Rect.bottom, 989);
}

TEST_F(ShapeTest, ResizingDecidesWhetherLinesAndEllipsesArePictures)
{
    AcceptEverything(label->GetSVisor());
    // The printer reports support for ellipses here, so it is the frame that decides whether a
    // picture is needed.
    SetWord(label->GetSVisor().PrinterEllipseCaps.data(), ShapeCaps::Support, 1);
    TRectangle ellipse = Ellipse(1000, 1000);
    ellipse.RecalcSize();
    ellipse.SaveRectForResize();
    ellipse.ActiveHandle = 5;
    // The frame becomes 900 x 1000 and is no longer round, so the ellipse has to be sent as a
    // picture.
    POINT delta{-100, 0};
    ellipse.DragResize(delta);
    EXPECT_TRUE(ellipse.ForcePicture);
    // Back at the starting frame the flag must be cleared again; it is decided anew at each step.
    delta = POINT{0, 0};
    ellipse.DragResize(delta);
    EXPECT_FALSE(ellipse.ForcePicture);
}

// ---------------------------------------------------------------- rectangle test

struct MeetsCase {
    const char* name;
    RECT band;
    bool expected;
};

class BoxMeets : public ShapeTest, public ::testing::WithParamInterface<MeetsCase> {};

TEST_P(BoxMeets, OnlyAlongItsEdgesWithATolerance)
{
    // At 96 dpi three pixels are 79 units.
    TRectangle box = Box(2000, 2000);
    // The edge of 100 and the tolerance of 79 together reach 179 units inwards, so a band starting
    // at 178 still meets the box and one starting at 179 does not.
    box.EdgeHeight = box.EdgeWidth = 100;
    EXPECT_EQ(box.MeetsRect(GetParam().band), GetParam().expected);
}

// On the far sides the limit is 2000 - 179 = 1821. A right or bottom of 1700 stays clear of it,
// while 1950 and 1999 cross it.
INSTANTIATE_TEST_SUITE_P(Shapes, BoxMeets,
                         ::testing::Values(MeetsCase{"WhollyInside", {300, 300, 1700, 1700}, false},
                                           MeetsCase{"InsideTheLeftTolerance", {178, 300, 1700, 1700}, true},
                                           MeetsCase{"JustClearOfTheLeftTolerance", {179, 300, 1700, 1700}, false},
                                           MeetsCase{"InsideTheTopTolerance", {300, 178, 1700, 1700}, true},
                                           MeetsCase{"AcrossTheRightEdge", {300, 300, 1950, 1700}, true},
                                           MeetsCase{"AcrossTheBottomEdge", {300, 300, 1700, 1999}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeTest, OtherShapesAlwaysMeetAndGroupedOnesNever)
{
    TRectangle ellipse = Ellipse(2000, 2000);
    // The band lies near the centre, away from the pen. A box would not be met there, but an
    // ellipse is.
    EXPECT_TRUE(ellipse.MeetsRect(RECT{900, 900, 1000, 1000}));
    TGroup group(label.get(), 9);
    ellipse.Group = &group;
    EXPECT_FALSE(ellipse.MeetsRect(RECT{900, 900, 1000, 1000}));
    // The ellipse outlives the group, which is declared after it, so the pointer is cleared first.
    ellipse.Group = nullptr;
}

// ---------------------------------------------------------------- record

HGLOBAL SaveBinary(TRectangle& shape, bool defaults)
{
    TIO io;
    io.AttachBuffer2(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
    io.Open();
    shape.Save(io, defaults);
    // Cuts the block to the length written, so that its GlobalSize can be compared between file
    // versions.
    io.Strip();
    io.Close();
    HGLOBAL block = io.GetBuffer();
    // The buffer is let go after its handle has been taken, so the block outlives the stream.
    io.DetachAll();
    return block;
}

// Uses up the block: it is freed at the end, so the caller must not use the handle again.
void LoadBinary(TRectangle& shape, HGLOBAL block, bool defaults)
{
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    io.Rewind();
    shape.Load(io, defaults, false);
    // The stream has to give up the buffer before it is freed below.
    io.DetachAll();
    GlobalFree(block);
}

// The four lengths are all different, and so are their units, so two fields exchanged between
// saving and loading would be noticed.
void Fill(TRectangle& s)
{
    s.EdgeHeight = 120;
    s.EdgeWidth = 80;
    s.OutlineWidth = 40;
    s.CornerRadius = 300;
    s.EdgeHeightUnit.Value = 1.2;
    s.EdgeWidthUnit.Value = 0.8;
    s.OutlineWidthUnit.Value = 0.4;
    s.CornerRadiusUnit.Value = 3.0;
    s.RoundCorners = true;
    s.FillColor = TColor(COLORREF(0x00A0B0C0));
    s.WhiteArea = true;
    s.ForcePicture = true;
}

// With units false the two thickness units are not compared, for records whose version does not
// hold them. The other two units are compared in any case.
void ExpectSame(const TRectangle& a, const TRectangle& b, bool units)
{
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.EdgeHeight, b.EdgeHeight);
    EXPECT_EQ(a.EdgeWidth, b.EdgeWidth);
    EXPECT_EQ(a.OutlineWidth, b.OutlineWidth);
    EXPECT_EQ(a.CornerRadius, b.CornerRadius);
    if (units) {
        EXPECT_DOUBLE_EQ(a.EdgeHeightUnit.Value, b.EdgeHeightUnit.Value);
        EXPECT_DOUBLE_EQ(a.EdgeWidthUnit.Value, b.EdgeWidthUnit.Value);
    }
    EXPECT_DOUBLE_EQ(a.OutlineWidthUnit.Value, b.OutlineWidthUnit.Value);
    EXPECT_DOUBLE_EQ(a.CornerRadiusUnit.Value, b.CornerRadiusUnit.Value);
    EXPECT_EQ(a.RoundCorners, b.RoundCorners);
    EXPECT_EQ(a.FillColor.GetValue(), b.FillColor.GetValue());
    EXPECT_EQ(a.WhiteArea, b.WhiteArea);
    EXPECT_EQ(a.ForcePicture, b.ForcePicture);
    EXPECT_EQ(a.GetFreeRotation(), b.GetFreeRotation());
    EXPECT_EQ(a.Rotation, b.Rotation);
    EXPECT_EQ(a.Rect.right, b.Rect.right);
}

TEST_F(ShapeTest, RecordRoundTripThroughTheBinaryStream)
{
    TRectangle src = Ellipse(1000, 700);
    Fill(src);
    // The target starts as a plain box, so its type and all values must come from the record.
    TRectangle dst(label.get(), 2);
    LoadBinary(dst, SaveBinary(src, false), false);
    ExpectSame(src, dst, true);
    EXPECT_TRUE(label->GetAdjustedObjects().empty());

    TRectangle line = Line(1000, 1000);
    line.SetFreeRotation(true);
    line.Rotation = 200;
    TRectangle read(label.get(), 3);
    LoadBinary(read, SaveBinary(line, false), false);
    EXPECT_TRUE(read.GetFreeRotation());
    EXPECT_EQ(read.Rotation, 200);
    // The source line was not given this quadrant; it follows from the angle, 200 / 90 = 2.
    EXPECT_EQ(read.TargetQuadrant, 2);
}

TEST_F(ShapeTest, OlderVersionsStoreNoThicknessUnits)
{
    // The label's file version governs what Save writes and what Load expects, so it is switched
    // around each step.
    label->SetFileVersion(11);
    TRectangle src = Box(1000, 700);
    Fill(src);
    HGLOBAL old = SaveBinary(src, false);
    label->SetFileVersion(12);
    HGLOBAL newer = SaveBinary(src, false);
    // Two doubles more: a tag byte and eight bytes each.
    EXPECT_EQ(GlobalSize(newer) - GlobalSize(old), 18u);
    // This block was needed only for its size and goes to no LoadBinary, so it is freed here.
    GlobalFree(newer);
    // The older block must be read under the version it was written with; under 12 the reader
    // would expect the two doubles as well.
    label->SetFileVersion(11);
    TRectangle dst(label.get(), 2);
    LoadBinary(dst, old, false);
    ExpectSame(src, dst, false);
    EXPECT_EQ(dst.EdgeHeightUnit.Value, 0);
}

TEST_F(ShapeTest, MissingSubStreamsLeaveTheOldDefaults)
{
    TRectangle src = Ellipse(1000, 700);
    Fill(src);
    src.SetFreeRotation(true);
    // A record written before the pen, the corners and the free rotation
    // existed: the base part and the two thicknesses with their units.
    TIO io;
    io.AttachBuffer2(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16));
    io.Open();
    // The qualified call writes the base part alone, skipping what TRectangle would add.
    src.TObject::Save(io, false);
    io.WriteLong(nullptr, src.EdgeHeight);
    io.WriteLong(nullptr, src.EdgeWidth);
    io.WriteDouble(nullptr, 1.2);
    io.WriteDouble(nullptr, 0.8);
    io.Strip();
    io.Close();
    HGLOBAL block = io.GetBuffer();
    io.DetachAll();

    TRectangle dst(label.get(), 2);
    // The flag is set beforehand to show that a record without free rotation switches it off and
    // does not just leave it.
    dst.FreeRotation = true;
    LoadBinary(dst, block, false);
    EXPECT_EQ(dst.Type, ObjectEllipse);
    EXPECT_EQ(dst.EdgeHeight, 120);
    // The source held 40 here and 300 for the radius. The record contains neither, so the values
    // fall back to 0.
    EXPECT_EQ(dst.OutlineWidth, 0);
    EXPECT_EQ(dst.CornerRadius, 0);
    EXPECT_FALSE(dst.RoundCorners);
    EXPECT_EQ(dst.FillColor.GetValue(), COLORREF(0));
    EXPECT_FALSE(dst.WhiteArea);
    EXPECT_FALSE(dst.ForcePicture);
    EXPECT_FALSE(dst.GetFreeRotation());
    EXPECT_EQ(dst.RotationMode, RotationQuarterTurns);
}

TEST_F(ShapeTest, UnsupportedStylesAreRepairedAndReportedOnce)
{
    TRectangle src = Box(1000, 700);
    src.Name = "Frame";
    // Style 1 is the one that survives loading; 2 is replaced by it.
    src.LineStyle = 2;
    TRectangle dst(label.get(), 2);
    LoadBinary(dst, SaveBinary(src, false), false);
    EXPECT_EQ(dst.LineStyle, 1);
    EXPECT_EQ(dst.FillPattern, 0);
    src.LineStyle = 1;
    src.FillPattern = 4;
    // The same target is loaded a second time with another unsupported value, so there are two
    // repairs under the same name.
    LoadBinary(dst, SaveBinary(src, false), false);
    EXPECT_EQ(dst.FillPattern, 0);
    // The name is listed once although both loads had something to repair.
    EXPECT_EQ(label->GetAdjustedObjects(), std::vector<std::string>{"Frame"});
}

TEST_F(ShapeTest, ADefaultsImageGivesANewLineItsThickness)
{
    TRectangle model = Line(2000, 100);
    // The thickness is set directly and without a recalculation, which would overwrite it with
    // half of the frame's height.
    model.EdgeHeight = 60;
    model.EdgeWidth = 1000;
    HGLOBAL image = SaveBinary(model, true);
    TRectangle line = Line(3000, 400);
    line.Name = "Kept";
    LoadBinary(line, image, true);
    EXPECT_EQ(line.GetHeight(), 60);
    EXPECT_EQ(line.GetWidth(), 3000);
    // Loading defaults must not overwrite what identifies the object.
    EXPECT_EQ(line.Name, "Kept");
    // A box keeps the frame it was drawn with.
    TRectangle boxModel = Box(500, 500);
    boxModel.EdgeHeight = 30;
    TRectangle box = Box(3000, 2000);
    LoadBinary(box, SaveBinary(boxModel, true), true);
    // For a box the same field is the thickness of its edges, so it is taken over without changing
    // the height.
    EXPECT_EQ(box.EdgeHeight, 30);
    EXPECT_EQ(box.GetHeight(), 2000);
}

TEST_F(ShapeTest, RecordRoundTripThroughTheProfileForm)
{
    const std::string path = testsupport::HomePath("shape.lbt");
    TRectangle src = Ellipse(1000, 700);
    Fill(src);
    // The label has to be in the profile form before the shape is saved or loaded through a
    // profile.
    label->SetProfileForm(true);
    {
        TProfileIO out(path);
        out.SetSection("OBJECT1", "object");
        src.Save(out, false);
        // The file is closed, and the writer's scope ends, before the reader opens the same path.
        out.Close();
    }
    TProfileIO in(path);
    // The reader has to choose the same section the shape was written to.
    in.SetSection("OBJECT1", "object");
    TRectangle dst(label.get(), 2);
    dst.Load(in, false, false);
    ExpectSame(src, dst, true);
}

TEST_F(ShapeTest, TheXmlFormHoldsTheShapeValuesInTheirSubStreams)
{
    TRectangle src = Ellipse(1000, 700);
    Fill(src);
    // A value that occurs nowhere else shows beyond doubt which entry holds the pen width.
    src.OutlineWidth = 4321;
    TXmlIO xml(testsupport::HomePath("shape.xml"));
    src.Save(xml, false);
    QXmlStreamReader reader(QByteArray::fromStdString(xml.Text()));
    std::vector<std::string> stream11, stream43;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // Each value carries the number of its sub-stream as an attribute. Elements of other
        // streams, or without the attribute, are passed over.
        const QString stream = reader.attributes().value(QStringLiteral("stream")).toString();
        if (stream == QStringLiteral("11"))
            stream11.push_back(reader.readElementText().toStdString());
        else if (stream == QStringLiteral("43"))
            stream43.push_back(reader.readElementText().toStdString());
    }
    // The loop also ends on malformed XML, so this separates a complete read from one broken off
    // early.
    EXPECT_FALSE(reader.hasError());
    // The count is asserted before the entries are read by index. Their order in the stream is
    // part of the format, so a value inserted in the middle fails here.
    ASSERT_EQ(stream11.size(), 10u);
    EXPECT_EQ(stream11[0], "4321");
    EXPECT_EQ(stream11[2], "300");
    EXPECT_EQ(stream11[4], "1");
    EXPECT_EQ(stream11[5], "0");
    ASSERT_EQ(stream43.size(), 1u);
}

} // namespace

}  // namespace t_rectangle_test
