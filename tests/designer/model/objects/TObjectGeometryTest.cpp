// Geometry of the object base: reference points and their turns, placing
// at a reference point, handle resizing with aspect lock and allowed sizes,
// quarter turns under every rotation mask, the turned extent, the allowed
// sizes of an axis, default names and renames.
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include "designer/model/objects/TResizeData.h"

#include <vector>

namespace t_object_geometry_test {

namespace {

using objecttest::ObjectFixture;
using objecttest::SameRect;
using objecttest::SetShift;
using objecttest::Show;

// ---------------------------------------------------------------- reference points

TEST(TObjectRefPoint, TurnsMapTheGridAndTheInverseUndoesIt)
{
    // One clockwise quarter turn of the grid, applied once per turn.
    const int turn[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};
    TObject o(nullptr, 1);
    for (int turns = 0; turns < 4; ++turns) {
        o.Rotation = turns;
        for (int i = 0; i < 9; ++i) {
            int expected = i;
            for (int t = 0; t < turns; ++t)
                expected = turn[expected];
            EXPECT_EQ(o.RotateRefPoint(i), expected) << "turns " << turns << " index " << i;
            o.RefPoint = expected;
            EXPECT_EQ(o.GetEffectiveRefPoint(), i) << "turns " << turns << " index " << i;
        }
    }
    // Free rotation counts quarter turns from the degrees.
    o.RotationMode = RotationFree;
    o.Rotation = 100;
    EXPECT_EQ(o.RotateRefPoint(0), 2);
    o.Rotation = 300;
    EXPECT_EQ(o.RotateRefPoint(0), 6);
    // Groups do not turn their axes; indexes off the grid stay as given.
    o.Rotation = 90;
    o.ResizeData.TurnsWithObject = 0;
    EXPECT_EQ(o.RotateRefPoint(0), 0);
    o.RefPoint = 2;
    EXPECT_EQ(o.GetEffectiveRefPoint(), 2);
    o.ResizeData.TurnsWithObject = 1;
    EXPECT_EQ(o.RotateRefPoint(9), 9);
    EXPECT_EQ(o.RotateRefPoint(-1), -1);
    o.RefPoint = 12;
    EXPECT_EQ(o.GetEffectiveRefPoint(), 12);
    EXPECT_EQ(o.GetRefPointPosition().x, o.Rect.left); // off the grid: top left
}

TEST(TObjectRefPoint, PlacesTheFrameAtEachReferencePoint)
{
    struct Case {
        int refPoint;
        int rotation;
        SIZE size;
        RECT expected;
    };
    const POINT p{1000, 2000};
    const Case cases[] = {
        {0, 0, {101, 51}, {1000, 2000, 1101, 2051}}, {1, 0, {101, 51}, {950, 2000, 1051, 2051}},
        {2, 0, {101, 51}, {899, 2000, 1000, 2051}},  {3, 0, {101, 51}, {1000, 1975, 1101, 2026}},
        {4, 0, {101, 51}, {950, 1975, 1051, 2026}},  {5, 0, {101, 51}, {899, 1975, 1000, 2026}},
        {6, 0, {101, 51}, {1000, 1949, 1101, 2000}}, {7, 0, {101, 51}, {950, 1949, 1051, 2000}},
        {8, 0, {101, 51}, {899, 1949, 1000, 2000}},
        // Halves truncate toward zero, also for a negative extent.
        {4, 0, {-101, -51}, {1050, 2025, 949, 1974}},
        // Turned once, reference point 0 is the bottom left of the frame.
        {0, 1, {50, 200}, {1000, 1800, 1050, 2000}},
        // Turned twice, reference point 0 is the bottom right.
        {0, 2, {200, 50}, {800, 1950, 1000, 2000}},
    };
    for (const Case& c : cases) {
        TObject o(nullptr, 1);
        o.RefPoint = c.refPoint;
        o.Rotation = c.rotation;
        o.PlaceAtRefPoint(p, c.size);
        EXPECT_TRUE(SameRect(o.Rect, c.expected)) << "ref " << c.refPoint << " rot " << c.rotation << ": " << Show(o.Rect);
        if (c.size.cx > 0) {
            const POINT at = o.GetRefPointPosition();
            EXPECT_EQ(at.x, p.x) << c.refPoint;
            EXPECT_EQ(at.y, p.y) << c.refPoint;
        }
    }
}

TEST(TObjectRefPoint, CentreTruncatesTowardZeroAndSizeChangesKeepThePoint)
{
    TObject o(nullptr, 1, -5, -7, 5, 4); // (-5, -7, 0, -3)
    o.RefPoint = 4;
    EXPECT_EQ(o.GetRefPointPosition().x, -2);
    EXPECT_EQ(o.GetRefPointPosition().y, -5);

    TObject s(nullptr, 1, 100, 100, 200, 100);
    s.RefPoint = 8;
    s.SetSizeAtRefPoint(SIZE{50, 30});
    EXPECT_TRUE(SameRect(s.Rect, RECT{250, 170, 300, 200})) << Show(s.Rect);
}

// ---------------------------------------------------------------- quarter turns

TEST(TObjectTurns, QuarterTurnsOfFreeRotation)
{
    const std::pair<int, int> cases[] = {{0, 0},    {44, 0},  {45, 1},  {134, 1}, {135, 2}, {224, 2},
                                         {225, 3},  {314, 3}, {315, 0}, {359, 0}};
    TObject o(nullptr, 1);
    o.RotationMode = RotationFree;
    for (auto [degrees, turns] : cases) {
        o.Rotation = degrees;
        EXPECT_EQ(o.GetQuarterTurns(), turns) << degrees;
    }
    o.RotationMode = RotationQuarterTurns;
    o.Rotation = 3;
    EXPECT_EQ(o.GetQuarterTurns(), 3);
}

// Four calls of Rotate90 from no turn under each mask: the rotation after
// each call and whether the frame stands exchanged.
TEST(TObjectTurns, Rotate90StepsThroughTheAllowedTurns)
{
    struct Case {
        uint8_t mode;
        int rotations[4];
        bool exchanged[4];
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}, {false, false, false, false}},
        {1, {1, 1, 1, 0}, {true, true, true, false}}, // refused targets leave the turn
        {2, {0, 2, 2, 0}, {false, false, false, false}},
        {3, {1, 2, 2, 0}, {true, false, false, false}},
        {4, {0, 0, 3, 0}, {false, false, true, false}},
        {5, {1, 1, 3, 0}, {true, true, true, false}},
        {6, {0, 2, 3, 0}, {false, false, true, false}},
        {7, {1, 2, 3, 0}, {true, false, true, false}},
        {RotationFree, {90, 180, 270, 0}, {true, false, true, false}},
    };
    const RECT around{0, 0, 1000, 1000};
    for (const Case& c : cases) {
        TObject o(nullptr, 1, 100, 200, 200, 50);
        o.RotationMode = c.mode;
        for (int call = 0; call < 4; ++call) {
            o.Rotate90(around);
            EXPECT_EQ(o.Rotation, c.rotations[call]) << "mode " << int(c.mode) << " call " << call;
            EXPECT_EQ(o.TargetQuadrant, (call + 1) % 4) << "mode " << int(c.mode) << " call " << call;
            EXPECT_EQ(o.GetWidth(), c.exchanged[call] ? 50 : 200) << "mode " << int(c.mode) << " call " << call;
            EXPECT_EQ(o.GetHeight(), c.exchanged[call] ? 200 : 50) << "mode " << int(c.mode) << " call " << call;
        }
        // Every mask ends where it started after a full turn.
        EXPECT_TRUE(SameRect(o.Rect, RECT{100, 200, 300, 250})) << "mode " << int(c.mode) << ": " << Show(o.Rect);
    }
}

TEST(TObjectTurns, Rotate90TurnsTheReferencePointAboutTheCentre)
{
    TObject o(nullptr, 1, 100, 200, 200, 50);
    o.UnitsStale = 0;
    o.ResizeData.TurnsWithObject = 0; // kept as it was after the turn
    o.Rotate90(RECT{0, 0, 1000, 1000});
    // (x, y) of the square goes to (y, 1000 - x): the corner (100, 200) to
    // (200, 900), which is now the bottom left of a 50 x 200 frame.
    EXPECT_TRUE(SameRect(o.Rect, RECT{200, 700, 250, 900})) << Show(o.Rect);
    EXPECT_EQ(o.ResizeData.TurnsWithObject, 0);
    EXPECT_EQ(o.UnitsStale, 1);
    EXPECT_FALSE(o.IsHorizontal());

    // Turning about its own reference point leaves the units as they are.
    TObject still(nullptr, 1, 400, 400, 200, 200);
    still.RefPoint = 4;
    still.UnitsStale = 0;
    still.Rotate90(RECT{400, 400, 600, 600});
    EXPECT_EQ(still.UnitsStale, 0);
}

TEST(TObjectTurns, RotatedExtentModes)
{
    struct Case {
        int mode;
        int w, h, degrees;
        SIZE expected;
    };
    const RECT frame{10, 10, 210, 110}; // 200 x 100
    const Case cases[] = {
        {0, 100, 50, 0, {100, 50}},
        {0, 100, 50, 90, {50, 100}},
        {0, 100, 50, 270, {50, 100}},
        {0, 100, 50, 30, {111, 93}},   // 86.6 + 25, 50 + 43.3
        {0, 100, 50, 330, {111, 93}},  // three quarters and 60 degrees
        {0, 100, 50, -30, {111, 93}},  // the same box as 330 degrees
        {0, 100, 50, -90, {50, 100}},
        {1, 100, 50, 30, {119, 100}},  // 200 x 93/111 is too high: fitted by height
        {1, 100, 10, 0, {200, 20}},    // fitted by width
        {1, 0, 0, 45, {200, 100}},     // an empty box fits as the frame
        {2, 100, 50, 30, {200, 100}},
        {3, 100, 50, 30, {0, 0}},
    };
    for (const Case& c : cases) {
        const SIZE s = TObject::RotatedExtent(c.mode, frame, c.w, c.h, c.degrees);
        EXPECT_EQ(s.cx, c.expected.cx) << "mode " << c.mode << " degrees " << c.degrees;
        EXPECT_EQ(s.cy, c.expected.cy) << "mode " << c.mode << " degrees " << c.degrees;
    }
}

// ---------------------------------------------------------------- allowed sizes

TEST(TWAxisData, UpdateConvertsEachUnitKind)
{
    struct Case {
        int32_t unitKind;
        int dpi; // the label's resolution on both axes (0: none)
        bool horizontal;
        int32_t minimum, maximum;
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {
        {ResizeUnitLabel, 0, true, 112, 312, {112, 212, 312}},
        {7, 0, true, 112, 312, {112, 212, 312}},
        {ResizeUnitMilInch, 0, true, 284, 792, {284, 538, 792}},
        {ResizeUnitDots, 254, true, 1120, 3120, {1120, 2120, 3120}},
        {ResizeUnitDots, 508, true, 560, 1560, {560, 1060, 1560}},
        // Without a resolution dots count as label units.
        {ResizeUnitDots, 0, true, 112, 312, {112, 212, 312}},
        {ResizeUnitDots, 0, false, 112, 312, {112, 212, 312}},
    };
    for (const Case& c : cases) {
        TLabel label;
        label.PrinterScale.dotsPerInchX = 0;
        label.PrinterScale.dotsPerInchY = 0;
        label.Settings.ResolutionX = c.dpi;
        label.Settings.ResolutionY = c.dpi / 2; // the other axis differs
        if (!c.horizontal)
            label.Settings.ResolutionY = c.dpi;
        TAxisData a(c.horizontal);
        a.Value1 = 100;
        a.Value2 = 300;
        a.Value3 = 5;
        a.Value4 = 7;
        const int32_t steps[] = {1, 2, 3};
        a.SetValues(steps, 3);
        TWAxisData axis(&label, c.horizontal);
        axis.Update(a, c.unitKind);
        EXPECT_EQ(axis.Minimum, c.minimum) << "kind " << c.unitKind << " dpi " << c.dpi;
        EXPECT_EQ(axis.Maximum, c.maximum) << "kind " << c.unitKind << " dpi " << c.dpi;
        EXPECT_EQ(axis.Sizes, c.sizes) << "kind " << c.unitKind << " dpi " << c.dpi;
        EXPECT_EQ(axis.Count, 3);
    }
    // The vertical axis takes the y resolution; no values, no limits.
    TLabel label;
    label.PrinterScale.dotsPerInchY = 127;
    label.Settings.ResolutionX = 254;
    TAxisData a(false);
    a.Value1 = 10;
    a.Value2 = 0;
    TWAxisData axis(&label, false);
    axis.Update(a, ResizeUnitDots);
    EXPECT_EQ(axis.Minimum, 200);
    EXPECT_EQ(axis.Maximum, 0);
    EXPECT_TRUE(axis.Sizes.empty());
    EXPECT_EQ(axis.Count, 0);
    // No label at all: dots are label units too.
    TWAxisData loose(nullptr, true);
    TAxisData b(true);
    loose.Update(b, ResizeUnitDots);
    EXPECT_EQ(loose.Minimum, 100);
}

TEST_F(ObjectFixture, RecalcSizeGivesAnEmptyFrameTheMinimumAndNoUpperLimit)
{
    TObject o(label.get(), 1, 500, 500, 0, 40);
    o.RefPoint = 4;
    o.State = ObjectStateError;
    o.RecalcSize();
    EXPECT_EQ(o.ResizeData.HorizontalSizes.Minimum, 100);
    EXPECT_EQ(o.ResizeData.HorizontalSizes.Maximum, 0);
    EXPECT_EQ(o.GetWidth(), 100);
    EXPECT_EQ(o.GetHeight(), 100);
    EXPECT_EQ(o.GetRefPointPosition().x, 500);
    EXPECT_EQ(o.GetRefPointPosition().y, 520);
    EXPECT_EQ(o.State, ObjectStateNormal);
    EXPECT_EQ(o.NeedsRecalc, 0);

    TObject large(label.get(), 2, 0, 0, 900000, 500);
    large.RecalcSize();
    EXPECT_EQ(large.GetWidth(), 900000);
}

TEST_F(ObjectFixture, RecalcSizeOfATurnedObjectWorksOnItsOwnAxes)
{
    // Turned once: the object's own width (allowed 100 or 300) runs down
    // the frame, its own height (at least 100) across it.
    TObject o(label.get(), 1, 1000, 1000, 50, 200);
    o.Rotation = 1;
    const int32_t steps[] = {1, 3};
    o.ResizeData.HorizontalAxis.SetValues(steps, 2);
    o.ResizeData.HorizontalSizes.Index = 1;
    o.RecalcSize();
    EXPECT_EQ(o.ResizeData.HorizontalSizes.Sizes, (std::vector<int32_t>{100, 300}));
    EXPECT_EQ(o.ResizeData.VerticalSizes.Index, 100); // 50 across, raised to the minimum
    // Reference point 0 turned once is the bottom left, which stays.
    EXPECT_TRUE(SameRect(o.Rect, RECT{1000, 900, 1100, 1200})) << Show(o.Rect);
    // Without limits the free axis keeps the extent.
    o.NoSizeLimits = 1;
    o.Rect = RECT{1000, 1000, 1050, 1200};
    o.RecalcSize();
    EXPECT_EQ(o.ResizeData.VerticalSizes.Index, 50);
    EXPECT_TRUE(SameRect(o.Rect, RECT{1000, 900, 1050, 1200})) << Show(o.Rect);
}

// ---------------------------------------------------------------- handle resizing

struct DragCase {
    const char* what;
    int handle;
    POINT delta;
    bool shift;
    uint8_t keepAspect, keepAspectCorners;
    int32_t maximum; // horizontal maximum, 0 none
    RECT expected;
};

class DragResize : public ObjectFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragResize, MovesTheDraggedEdgesUnderTheLock)
{
    const DragCase& c = GetParam();
    TObject o(label.get(), 1, 1000, 1000, 200, 100); // W 200, H 100
    o.ResizeData.KeepAspect = c.keepAspect;
    o.ResizeData.KeepAspectCorners = c.keepAspectCorners;
    o.ResizeData.HorizontalSizes.Maximum = c.maximum;
    o.RefPoint = 3;
    o.ActiveHandle = c.handle;
    o.SaveRectForResize();
    SetShift(c.shift);
    POINT delta = c.delta;
    o.DragResize(delta);
    EXPECT_TRUE(SameRect(o.Rect, c.expected)) << c.what << ": " << Show(o.Rect);
    EXPECT_EQ(delta.x, 0) << c.what;
    EXPECT_EQ(delta.y, 0) << c.what;
    EXPECT_EQ(o.RefPoint, 3) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragResize,
    ::testing::Values(
        // dy' = 50 is larger than dy: dx follows dy.
        DragCase{"corner 8 led by y", 8, {100, 10}, false, 0, 1, 0, {1000, 1000, 1220, 1110}},
        // dy' = 20: dy follows dx.
        DragCase{"corner 8 led by x", 8, {40, 100}, false, 0, 1, 0, {1000, 1000, 1240, 1120}},
        DragCase{"corner 8 shrinking", 8, {-40, -100}, false, 0, 1, 0, {1000, 1000, 1160, 1080}},
        DragCase{"corner 0 right and up", 0, {10, -10}, false, 0, 1, 0, {1000, 1000, 1200, 1100}},
        DragCase{"corner 0 with Shift", 0, {10, -10}, true, 0, 1, 0, {1010, 990, 1200, 1100}},
        DragCase{"corner 2 same signs", 2, {20, 20}, false, 0, 1, 0, {1000, 1000, 1200, 1100}},
        DragCase{"corner 6 same signs", 6, {-20, -20}, false, 0, 1, 0, {1000, 1000, 1200, 1100}},
        DragCase{"corner 2 up and right", 2, {40, -100}, false, 0, 1, 0, {1000, 980, 1240, 1100}},
        // dy' of 1 x 100 / 200 truncates to 0: nothing moves.
        DragCase{"too small a step", 8, {1, 5}, false, 0, 1, 0, {1000, 1000, 1200, 1100}},
        DragCase{"no lock", 8, {100, 10}, false, 0, 0, 0, {1000, 1000, 1300, 1110}},
        DragCase{"lock from every handle", 8, {100, 10}, false, 1, 0, 0, {1000, 1000, 1220, 1110}},
        DragCase{"edge ignores the other axis", 5, {50, 30}, false, 0, 1, 0, {1000, 1000, 1250, 1100}},
        DragCase{"top edge", 1, {50, -30}, false, 0, 1, 0, {1000, 970, 1200, 1100}},
        DragCase{"minimum", 5, {-195, 0}, false, 0, 1, 0, {1000, 1000, 1010, 1100}},
        DragCase{"minimum from the left", 3, {195, 0}, false, 0, 1, 0, {1190, 1000, 1200, 1100}},
        DragCase{"maximum", 5, {100, 0}, false, 0, 1, 150, {1000, 1000, 1150, 1100}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ObjectFixture, GroupedObjectsResizeWithoutTheLock)
{
    TGroup* group = new TGroup(label.get(), 9);
    label->AddObject(group, false);
    TObject o(label.get(), 1, 1000, 1000, 200, 100);
    o.Group = group;
    o.ActiveHandle = 8;
    o.SaveRectForResize();
    POINT delta{100, 10};
    o.DragResize(delta);
    EXPECT_TRUE(SameRect(o.Rect, RECT{1000, 1000, 1300, 1110})) << Show(o.Rect);
    o.Group = nullptr;
}

// An object whose axes have allowed sizes: horizontal 100, 200, 300, 400,
// vertical 50, 100, 150, 200, standing at entries 1 and 1 (200 x 100).
class AllowedSizes : public ObjectFixture {
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        o = std::make_unique<TObject>(label.get(), 1, 1000, 1000, 200, 100);
        Fill(o->ResizeData.HorizontalSizes, {100, 200, 300, 400});
        Fill(o->ResizeData.VerticalSizes, {50, 100, 150, 200});
    }
    static void Fill(TWAxisData& axis, std::vector<int32_t> sizes)
    {
        axis.Sizes = std::move(sizes);
        axis.Count = int32_t(axis.Sizes.size());
        axis.Index = 1;
    }
    // Resizes from handle to a ResizeRect of w x h grown from the frame's
    // top left.
    void Resize(int handle, int32_t w, int32_t h)
    {
        o->ActiveHandle = handle;
        o->SaveRectForResize();
        o->ResizeRect = RECT{1000, 1000, 1000 + w, 1000 + h};
        o->ApplyResize();
    }
    std::unique_ptr<TObject> o;
};

TEST_F(AllowedSizes, TiesChooseTheLargerEntry)
{
    o->ResizeData.KeepAspectCorners = 0;
    const struct {
        int32_t w;
        int32_t width;
        int32_t index;
    } cases[] = {{150, 200, 1}, {149, 100, 0}, {250, 300, 2}, {10, 100, 0}, {5000, 400, 3}};
    for (const auto& c : cases) {
        Resize(5, c.w, 100);
        EXPECT_EQ(o->GetWidth(), c.width) << c.w;
        EXPECT_EQ(o->ResizeData.HorizontalSizes.Index, c.index) << c.w;
        EXPECT_EQ(o->Rect.left, 1000) << c.w; // the left edge stays
        o->Rect = RECT{1000, 1000, 1200, 1100};
        o->ResizeData.HorizontalSizes.Index = 1;
    }
}

TEST_F(AllowedSizes, LockStepMovesBothAxesByTheSmallerStep)
{
    struct Case {
        const char* what;
        int handle;
        uint8_t keepAspect, keepAspectCorners;
        int32_t w, h;
        SIZE expected;
    };
    const Case cases[] = {
        {"both grow", 8, 0, 1, 400, 150, {300, 150}},
        {"both shrink", 8, 0, 1, 100, 50, {100, 50}},
        {"opposite ways", 8, 0, 1, 400, 50, {200, 100}},
        {"one axis still", 8, 0, 1, 400, 100, {200, 100}},
        {"edge without the corner lock", 5, 0, 1, 400, 100, {400, 100}},
        {"edge with the full lock", 5, 1, 0, 400, 100, {200, 100}},
        {"no lock", 8, 0, 0, 400, 50, {400, 50}},
    };
    for (const Case& c : cases) {
        o->Rect = RECT{1000, 1000, 1200, 1100};
        o->ResizeData.HorizontalSizes.Index = 1;
        o->ResizeData.VerticalSizes.Index = 1;
        o->ResizeData.KeepAspect = c.keepAspect;
        o->ResizeData.KeepAspectCorners = c.keepAspectCorners;
        Resize(c.handle, c.w, c.h);
        EXPECT_EQ(o->GetWidth(), c.expected.cx) << c.what;
        EXPECT_EQ(o->GetHeight(), c.expected.cy) << c.what;
    }
}

TEST_F(AllowedSizes, ShiftOnATextEdgeKeepsTheFreeWidth)
{
    o->Type = ObjectText;
    o->ResizeData.KeepAspectCorners = 0;
    SetShift(true);
    Resize(5, 150, 100);
    EXPECT_EQ(o->GetWidth(), 150);
    EXPECT_EQ(o->ResizeData.HorizontalSizes.Index, 1);
    // Not a text: the entries rule all the same.
    o->Type = ObjectBox;
    o->Rect = RECT{1000, 1000, 1200, 1100};
    Resize(5, 150, 100);
    EXPECT_EQ(o->GetWidth(), 200);
}

TEST_F(AllowedSizes, ATurnedObjectResizesAlongItsOwnAxes)
{
    // Turned once the frame's height is the object's own width.
    o->Rotation = 1;
    o->Rect = RECT{1000, 1000, 1100, 1200}; // 100 wide, 200 high
    o->ResizeData.VerticalSizes.Count = 0;
    o->ResizeData.VerticalSizes.Sizes.clear();
    o->ResizeData.VerticalSizes.Index = 100;
    o->ActiveHandle = 7; // bottom edge
    o->SaveRectForResize();
    o->ResizeRect = RECT{1000, 1000, 1100, 1260};
    o->ApplyResize();
    EXPECT_TRUE(SameRect(o->Rect, RECT{1000, 1000, 1100, 1300})) << Show(o->Rect);
    EXPECT_EQ(o->ResizeData.HorizontalSizes.Index, 2);
    EXPECT_EQ(o->ResizeData.HorizontalSizes.Horizontal, 1);
    EXPECT_EQ(o->RefPoint, 0);
}

// ---------------------------------------------------------------- names

TEST_F(ObjectFixture, DefaultNamesTakeTheFirstFreeNumberOfTheStem)
{
    auto make = [&](int32_t id, uint32_t type, const char* base = nullptr, const char* prefix = nullptr) {
        auto* o = new TObject(label.get(), id);
        o->Type = type;
        o->SetDefaultName(base, false, prefix);
        label->AddObject(o, false);
        return o->GetName();
    };
    EXPECT_EQ(make(1, ObjectText), "Text1");
    EXPECT_EQ(make(2, ObjectText), "Text2");
    EXPECT_EQ(make(3, ObjectBase), "1");
    EXPECT_EQ(make(4, ObjectBase), "2");
    EXPECT_EQ(make(5, ObjectBox), "Box1");
    // A free base stays as it is; a taken one gets 1, 2, ...
    EXPECT_EQ(make(6, ObjectText, "Logo"), "Logo");
    EXPECT_EQ(make(7, ObjectText, "Logo"), "Logo1");
    EXPECT_EQ(make(8, ObjectText, "Logo"), "Logo2");
    EXPECT_EQ(make(9, ObjectText, "Logo", "CUT_"), "CUT_Logo");
    EXPECT_EQ(make(10, ObjectText, nullptr, "CUT_"), "CUT_Text1");
    // Numbers follow the whole stem, however long.
    const std::string longStem(40, 'n');
    EXPECT_EQ(make(11, ObjectText, longStem.c_str()), longStem);
    EXPECT_EQ(make(12, ObjectText, longStem.c_str()), longStem + "1");
    // Without a label nothing is named.
    TObject loose(nullptr, 1);
    loose.SetDefaultName("X", false, nullptr);
    EXPECT_EQ(loose.GetName(), "");
}

// The first free number is found among names of any case, gaps, numbers with
// leading zeros (another name) and stems that end in digits themselves; a
// name beyond ASCII is compared letter case aside as well.
TEST_F(ObjectFixture, DefaultNamesSkipTakenNumbersWhateverTheirOrderAndCase)
{
    const struct {
        std::vector<std::string> names;
        const char* base;
        std::string expected;
    } cases[] = {
        {{"TEXT2", "text1", "Text4"}, nullptr, "Text3"},
        {{"Text01", "Text1x", "Text"}, nullptr, "Text1"},
        {{"Item2", "item21", "Item22"}, "Item2", "Item23"},
        {{"Item21"}, "Item2", "Item2"},
        {{"Größe", "GRÖSSE1"}, "Größe", "Größe1"},
        {{"Größe", "Größe1", "größe2"}, "Größe", "Größe3"},
    };
    for (const auto& c : cases) {
        label = std::make_unique<TLabel>();
        int32_t id = 1;
        for (const std::string& name : c.names) {
            auto* o = new TObject(label.get(), id++);
            o->Type = ObjectText;
            o->SetName(name, false);
            label->AddObject(o, false);
        }
        auto* o = new TObject(label.get(), id);
        o->Type = ObjectText;
        o->SetDefaultName(c.base, false, nullptr);
        EXPECT_EQ(o->GetName(), c.expected) << c.names.front();
        delete o;
    }
}

TEST_F(ObjectFixture, RenamesCarryAnchorTargetsAndGroupMembersAlong)
{
    for (bool keepReferences : {false, true}) {
        label = std::make_unique<TLabel>();
        TObject* a = Add(1, "A");
        TObject* byX = Add(2, "B", RECT{0, 0, 10, 10});
        byX->Anchor.HorizontalKind = akObject;
        byX->Anchor.HorizontalTarget = "A";
        byX->Anchor.VerticalKind = akObject;
        byX->Anchor.VerticalTarget = "Other";
        TObject* byY = Add(3, "C", RECT{0, 0, 20, 20});
        byY->Anchor.VerticalKind = akObject;
        byY->Anchor.VerticalTarget = "A";
        // A label anchor that happens to carry the name is no reference.
        TObject* toLabel = Add(4, "D", RECT{0, 0, 30, 30});
        toLabel->Anchor.HorizontalKind = akLabel;
        toLabel->Anchor.HorizontalTarget = "A";
        auto* group = new TGroup(label.get(), 5);
        group->MemberNames = {"A", "Z", "A"};
        label->AddObject(group, false);

        ASSERT_TRUE(a->SetName("A2", keepReferences));
        EXPECT_EQ(a->GetName(), "A2");
        const std::string expected = keepReferences ? "A" : "A2";
        EXPECT_EQ(byX->Anchor.HorizontalTarget, expected) << keepReferences;
        EXPECT_EQ(byX->Anchor.VerticalTarget, "Other") << keepReferences;
        EXPECT_EQ(byY->Anchor.VerticalTarget, expected) << keepReferences;
        EXPECT_EQ(toLabel->Anchor.HorizontalTarget, "A") << keepReferences;
        EXPECT_EQ(group->MemberNames, (std::vector<std::string>{expected, "Z", expected})) << keepReferences;
    }
}

TEST_F(ObjectFixture, ARenameToATakenNameIsRefusedWithAMessage)
{
    testsupport::TMessageRecorder messages;
    TObject* a = Add(1, "A");
    TObject* b = Add(2, "B", RECT{0, 0, 10, 10});
    b->Anchor.HorizontalKind = akObject;
    b->Anchor.HorizontalTarget = "B";
    EXPECT_FALSE(b->SetName("A", false));
    EXPECT_EQ(b->GetName(), "B");
    EXPECT_EQ(b->Anchor.HorizontalTarget, "B");
    ASSERT_EQ(messages.Numbers(), std::vector<int>{155101});
    EXPECT_NE(messages.Shown[0].parameter.find("A"), std::string::npos) << messages.Shown[0].parameter;
    // Its own name again is no clash; another free name is taken.
    EXPECT_TRUE(a->SetName("A", false));
    EXPECT_TRUE(b->SetName("Self", false));
    EXPECT_EQ(b->Anchor.HorizontalTarget, "Self");
    EXPECT_EQ(messages.Shown.size(), 1u);
}

} // namespace

}  // namespace t_object_geometry_test
