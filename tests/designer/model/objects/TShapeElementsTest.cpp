// The printer road of the shapes: the element bytes each kind sends, the
// choice between native element and picture, the resizing limits from the
// driver, and the passes of a print run that take a shape.
#include "designer/model/objects/TRectangle.h"

#include "designer/model/services/TDeskTop.h"
#include "tests/designer/model/objects/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace t_shape_elements_test {

namespace {

using namespace shapetest;
using namespace ShapeCaps;

// Each kind other than Box sets exactly one of the three constructor flags in MakeShape. Box is
// what the constructor gives with the three flags false.
enum Kind { Box, Line, Inverse, Ellipse };

// Puts the shape at the origin with a frame of w by h. Stroke widths are left at the constructor's
// values, which several cases below rely on: they expect 100 units of line or edge thickness
// without setting it.
TRectangle MakeShape(TLabel* label, Kind kind, int32_t w, int32_t h)
{
    return TRectangle(label, 1, 0, 0, w, h, kind == Line, kind == Inverse, kind == Ellipse);
}

// ---------------------------------------------------------------- element bytes

struct PayloadCase {
    // Becomes part of the test's name through the generator lambda at the end of the table, so it
    // must be unique within the suite and hold only characters googletest accepts.
    const char* name;
    int dpiX, dpiY;
    Kind kind;
    // Frame size in hundredths of a millimetre: 2540 units make an inch, so dots are units * dpi /
    // 2540. For example, 1000 units at 203 dpi are 79.9, or 80 dots.
    int32_t w, h;
    // Optional; a null function leaves the shape as constructed. It runs after construction, so it
    // overrides constructor values.
    std::function<void(TRectangle&)> setup;
    int command;
    std::vector<uint8_t> bytes;
};

class ElementPayload : public ::testing::TestWithParam<PayloadCase> {};

// The shape is opened to native printing first, then sent to a recording device whose single
// packet is compared. The target rectangle is the same 100 by 100 dots for shapes of differing
// sizes, so the expected thicknesses can only come from the shape's own units and the resolution.
TEST_P(ElementPayload, IsSentByteForByte)
{
    const PayloadCase& c = GetParam();
    auto label = MakeLabel(c.dpiX, c.dpiY);
    AcceptEverything(label->GetSVisor());
    TRectangle shape = MakeShape(label.get(), c.kind, c.w, c.h);
    // Calling an empty std::function throws, so the cases that pass nullptr must be skipped here.
    if (c.setup)
        c.setup(shape);
    // Stops the case at once if the shape would go as a picture; otherwise the failure would show
    // up as a puzzling mismatch of command and bytes.
    ASSERT_NE(shape.GetPrintType(), int(ObjectPicture));

    TPrinterContext printer(c.dpiX, c.dpiY);
    EXPECT_EQ(shape.PrepareForPrinter(printer.Dc, RECT{0, 0, 100, 100}, TDrawPass{TDrawTarget::Print}), 0);
    // An ASSERT, not an EXPECT, because the next line takes element 0 and must not run on an empty
    // list.
    ASSERT_EQ(printer.Device->Packets.size(), 1u);
    const auto& packet = printer.Device->Packets[0];
    EXPECT_EQ(TRecordingPrinter::Command(packet), c.command);
    EXPECT_EQ(TRecordingPrinter::Payload(packet), c.bytes);
}

// The thickness is rounded to whole dots and never drops below one in these cases: 50 units at 300
// dpi are 5.9 dots and go out as 6, 30 units at 203 dpi are 2.4 and go out as 2, and 4 units at
// 203 dpi are 0.32 and still go out as 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ElementPayload,
    ::testing::Values(
        // 100 units are 8 dots at 203 dpi, 50 units 4.
        PayloadCase{"Box", 203, 203, Box, 1000, 600,
                    [](TRectangle& s) {
                        s.EdgeHeight = 100;
                        s.EdgeWidth = 50;
                    },
                    6096, {16, 0, 8, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Top and bottom edges go down with the vertical resolution, the
        // side edges across: 100 units are 24 dots at 600 dpi, 12 at 300.
        PayloadCase{"BoxAtUnequalResolutions", 300, 600, Box, 1000, 600,
                    [](TRectangle& s) {
                        s.EdgeHeight = 100;
                        s.EdgeWidth = 100;
                    },
                    6096, {16, 0, 24, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"RoundedBox", 203, 203, Box, 1000, 600,
                    [](TRectangle& s) {
                        // With round corners both edge thicknesses come from OutlineWidth instead
                        // of EdgeHeight and EdgeWidth, which is why the two thickness values in
                        // the expected bytes are both 2.
                        s.RoundCorners = true;
                        s.OutlineWidth = 30;  // 2.4 dots
                        s.CornerRadius = 200; // 16 dots
                    },
                    6096, {16, 0, 2, 0, 2, 0, 1, 0, 0, 0, 16, 0, 0, 0, 0, 0}},
        PayloadCase{"BoxOfNoDots", 203, 203, Box, 1000, 600,
                    [](TRectangle& s) { s.EdgeHeight = s.EdgeWidth = 4; },
                    6096, {16, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A horizontal line carries its frame height, a vertical one its
        // width, each along its own axis.
        PayloadCase{"HorizontalLine", 300, 600, Line, 2000, 100, [](TRectangle& s) { s.RecalcSize(); },
                    6129, {18, 0, 24, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"VerticalLine", 300, 600, Line, 100, 2000, [](TRectangle& s) { s.RecalcSize(); },
                    6129, {18, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"Ellipse", 300, 300, Ellipse, 1000, 800, [](TRectangle& s) { s.OutlineWidth = 50; },
                    6130, {20, 0, 6, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"WhiteArea", 203, 203, Inverse, 1000, 800, [](TRectangle& s) { s.WhiteArea = true; },
                    6131, {12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"InvertedArea", 203, 203, Inverse, 1000, 800, nullptr,
                    6131, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Same box and same driver limits as in the native cases, so ForcePicture alone changes the
// outcome: the one packet carries command 6116 and no 6096 packet joins it.
TEST(ShapeElements, AShapePrintedAsAPictureGoesAsAPictureAndNoElement)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    TRectangle box = MakeShape(label.get(), Box, 1000, 600);
    box.ForcePicture = true;
    TPrinterContext printer(203, 203);
    EXPECT_EQ(box.PrepareForPrinter(printer.Dc, RECT{0, 0, 80, 48}, TDrawPass{TDrawTarget::Print}), 0);
    ASSERT_EQ(printer.Device->Packets.size(), 1u);
    EXPECT_EQ(TRecordingPrinter::Command(printer.Device->Packets[0]), 6116);
}

// Guards the lower bound of one dot when the frame, the strokes and the target rectangle are all
// empty. Such a shape must still succeed and send its one packet instead of being dropped.
TEST(ShapeElements, EmptyFramesAndRectanglesSendAThicknessOfOneDot)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    for (Kind kind : {Box, Line, Inverse, Ellipse}) {
        TRectangle shape = MakeShape(label.get(), kind, 0, 0);
        shape.EdgeHeight = shape.EdgeWidth = shape.OutlineWidth = 0;
        // A new printer for each kind keeps the packet count at one; a shared device would pile up
        // packets over the loop.
        TPrinterContext printer(203, 203);
        EXPECT_EQ(shape.PrepareForPrinter(printer.Dc, RECT{5, 5, 5, 5}, TDrawPass{TDrawTarget::Print}), 0);
        ASSERT_EQ(printer.Device->Packets.size(), 1u);
        const auto payload = TRecordingPrinter::Payload(printer.Device->Packets[0]);
        // Inverse boxes have no stroke. In the table above the same byte tells a white area (1)
        // from an inverted one (0), so here it is rightly 0.
        if (kind != Inverse) {
            EXPECT_EQ(payload[2], 1) << kind;
        }
    }
}

// ---------------------------------------------------------------- native or picture

struct PrintTypeCase {
    const char* name;
    Kind kind;
    int32_t w, h;
    std::function<void(TRectangle&)> setup;
    // Optional change to the driver's limits, made on top of AcceptEverything, so a case names
    // only the limit it is about.
    std::function<void(TSVisor&)> caps;
    int dpiX = 203, dpiY = 203;
    int expected = 0;
};

class NativeOrPicture : public ::testing::TestWithParam<PrintTypeCase> {};

// Order matters: AcceptEverything must come before the case's own limits or it would overwrite
// them, and setup needs the finished shape. The type is then asked for without printing anything.
TEST_P(NativeOrPicture, FollowsTheCapabilityBlock)
{
    const PrintTypeCase& c = GetParam();
    auto label = MakeLabel(c.dpiX, c.dpiY);
    AcceptEverything(label->GetSVisor());
    if (c.caps)
        c.caps(label->GetSVisor());
    TRectangle shape = MakeShape(label.get(), c.kind, c.w, c.h);
    if (c.setup)
        c.setup(shape);
    EXPECT_EQ(shape.GetPrintType(), c.expected);
}

// The returned function must capture by value: it is stored in the case table and runs long after
// offset and value have gone out of scope. It writes to the visor it is handed when the test runs.
auto RectWord(size_t offset, int16_t value)
{
    return [=](TSVisor& v) { SetWord(v.PrinterRectangleCaps.data(), offset, value); };
}
// Limits are in dots, and a thickness equal to the limit still fits: a line of 100 units is 8 dots
// at 203 dpi, so a MaxThickness of 7 forces a picture while 8 keeps it native.
auto LineWord(size_t offset, int16_t value)
{
    return [=](TSVisor& v) { SetWord(v.PrinterLineCaps.data(), offset, value); };
}
// For ellipses the support word is graded: 1 takes only circles, so 1000 by 900 becomes a picture
// while 1000 by 1000 stays native; 2 takes both.
auto EllipseWord(size_t offset, int16_t value)
{
    return [=](TSVisor& v) { SetWord(v.PrinterEllipseCaps.data(), offset, value); };
}
auto Rounded = [](TRectangle& s) { s.RoundCorners = true; };

// The expected values are 302 for a native box, 305 for a line, 313 for an ellipse and 303 for a
// picture. A breached limit turns these into 303: a width of 1200 units is 96 dots against a
// maximum of 80, and a height of 600 units is 48 against a minimum of 60. Inverse boxes differ:
// without support they keep 306 and do not fall back to a picture.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NativeOrPicture,
    ::testing::Values(
        PrintTypeCase{"BoxFits", Box, 1000, 600, nullptr, nullptr, 203, 203, 302},
        PrintTypeCase{"RoundedBoxOnSquareCornerDriver", Box, 1000, 600, Rounded, RectWord(Support, 1), 203, 203, 303},
        PrintTypeCase{"SquareBoxOnSquareCornerDriver", Box, 1000, 600, nullptr, RectWord(Support, 1), 203, 203, 302},
        PrintTypeCase{"BoxWithoutSupport", Box, 1000, 600, nullptr, RectWord(Support, 0), 203, 203, 303},
        PrintTypeCase{"BoxWiderThanTheDriverTakes", Box, 1200, 600, nullptr, RectWord(MaxWidth, 80), 203, 203, 303},
        PrintTypeCase{"BoxLowerThanTheDriverTakes", Box, 1000, 600, nullptr, RectWord(MinHeight, 60), 203, 203, 303},
        PrintTypeCase{"UnequalEdgesWhereTheyMustBeEqual", Box, 1000, 600, [](TRectangle& s) { s.EdgeWidth = 50; },
                      RectWord(BoxEqualEdges, 1), 203, 203, 303},
        PrintTypeCase{"EqualEdgesWhereTheyMustBeEqual", Box, 1000, 600, nullptr, RectWord(BoxEqualEdges, 1), 203, 203,
                      302},
        PrintTypeCase{"CornerBelowTheSmallest", Box, 1000, 600,
                      [](TRectangle& s) {
                          // A radius of 50 units is 4 dots at 203 dpi, below the smallest corner
                          // of 8. RoundCorners has to be on for the radius to count.
                          s.RoundCorners = true;
                          s.CornerRadius = 50;
                      },
                      RectWord(BoxMinCorner, 8), 203, 203, 303},
        PrintTypeCase{"LineStyleOutsideTheMask", Box, 1000, 600, nullptr,
                      [](TSVisor& v) { SetMask(v.PrinterRectangleCaps.data(), BoxLineStyles, 0xFFFFFFFE); }, 203, 203,
                      303},
        // 100 units are 24 dots down at 600 dpi but 12 across at 300: the
        // top and bottom edges are measured down.
        PrintTypeCase{"TopEdgeMeasuredDown", Box, 1000, 600, nullptr, RectWord(MaxThickness, 12), 300, 600, 303},
        PrintTypeCase{"SideEdgeMeasuredAcross", Box, 1000, 600, nullptr, RectWord(BoxMaxSideEdge, 12), 300, 600, 302},
        PrintTypeCase{"LineFits", Line, 2000, 100, nullptr, nullptr, 203, 203, 305},
        PrintTypeCase{"LineThickerThanTheDriverTakes", Line, 2000, 100, nullptr, LineWord(MaxThickness, 7), 203, 203,
                      303},
        PrintTypeCase{"VerticalLineThicknessIsItsWidth", Line, 100, 2000, [](TRectangle& s) { s.Rotation = 1; },
                      LineWord(MaxThickness, 8), 203, 203, 305},
        // 100 units across a horizontal line are 24 dots down at 600 dpi.
        PrintTypeCase{"HorizontalLineThicknessMeasuredDown", Line, 2000, 100, nullptr, LineWord(MaxThickness, 12),
                      300, 600, 303},
        PrintTypeCase{"VerticalLineThicknessMeasuredAcross", Line, 100, 2000, [](TRectangle& s) { s.Rotation = 1; },
                      LineWord(MaxThickness, 12), 300, 600, 305},
        PrintTypeCase{"LineWithoutSupport", Line, 2000, 100, nullptr, LineWord(Support, 0), 203, 203, 303},
        PrintTypeCase{"FreelyRotatedLine", Line, 2000, 1000, [](TRectangle& s) { s.SetFreeRotation(true); }, nullptr,
                      203, 203, 303},
        PrintTypeCase{"CircleOnACircleDriver", Ellipse, 1000, 1000, nullptr, EllipseWord(Support, 1), 203, 203, 313},
        PrintTypeCase{"EllipseOnACircleDriver", Ellipse, 1000, 900, nullptr, EllipseWord(Support, 1), 203, 203, 303},
        PrintTypeCase{"EllipseOnAnEllipseDriver", Ellipse, 1000, 900, nullptr, EllipseWord(Support, 2), 203, 203, 313},
        PrintTypeCase{"EllipsePenTooWide", Ellipse, 1000, 900, nullptr, EllipseWord(MaxThickness, 7), 203, 203, 303},
        PrintTypeCase{"ForcedPicture", Ellipse, 1000, 900, [](TRectangle& s) { s.ForcePicture = true; }, nullptr, 203,
                      203, 303},
        PrintTypeCase{"InverseBoxWithoutSupport", Inverse, 1000, 900, nullptr,
                      [](TSVisor& v) { SetWord(v.PrinterInverseCaps.data(), Support, 0); }, 203, 203, 306}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResidentCase {
    bool active;
    Kind kind;
    // Written to both the rectangle and the inverse block, so a case need not say which one its
    // kind reads.
    int16_t support;
    bool forcePicture;
    bool expected;
};

class PrinterResident : public ::testing::TestWithParam<ResidentCase> {};

// Three conditions must hold together. Starting from the first case, which is true, the next three
// box cases each take away one: the driver value, the native type, the support.
TEST_P(PrinterResident, NeedsTheDriverANativeTypeAndSupport)
{
    const ResidentCase& c = GetParam();
    auto label = MakeLabel(203, 203);
    TSVisor& visor = label->GetSVisor();
    AcceptEverything(visor);
    // Has to be set on the visor before the question is asked; with 0 the answer is false even for
    // a box the driver supports.
    visor.SetDriverValue(c.active ? 9 : 0);
    for (BYTE* b : {visor.PrinterRectangleCaps.data(), visor.PrinterInverseCaps.data()})
        SetWord(b, Support, c.support);
    TRectangle shape = MakeShape(label.get(), c.kind, 1000, 1000);
    shape.ForcePicture = c.forcePicture;
    EXPECT_EQ(shape.UsesPrinterResident(), c.expected);
}

// These cases have no name field and no generator, so googletest numbers them by position;
// inserting a case in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Shapes, PrinterResident,
                         ::testing::Values(ResidentCase{true, Box, 2, false, true},
                                           ResidentCase{false, Box, 2, false, false},
                                           ResidentCase{true, Box, 2, true, false},
                                           ResidentCase{true, Box, 0, false, false},
                                           ResidentCase{true, Inverse, 1, false, true},
                                           ResidentCase{true, Inverse, 0, false, false}));

// An inverse box has no picture to fall back on, so a driver without inverse support makes it
// unprintable, whereas a plain box beside it is unaffected.
TEST(ShapeElements, InverseBoxesCannotPrintWithoutInverseSupport)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    TRectangle inverse = MakeShape(label.get(), Inverse, 1000, 1000);
    TRectangle box = MakeShape(label.get(), Box, 1000, 1000);
    EXPECT_FALSE(inverse.CannotPrintCheck());
    // Changed after both shapes exist, which shows that the check reads the visor when called and
    // keeps no answer from construction.
    SetWord(label->GetSVisor().PrinterInverseCaps.data(), Support, 0);
    EXPECT_TRUE(inverse.CannotPrintCheck());
    EXPECT_FALSE(box.CannotPrintCheck());
    inverse.RecalcSize();
    EXPECT_EQ(inverse.State, ObjectStateError);
    // RecalcSize marks an unprintable shape as an error but must leave a shape already set to not
    // print alone; otherwise a recalculation would lose that setting.
    inverse.State = ObjectStateNotPrinted;
    inverse.RecalcSize();
    EXPECT_EQ(inverse.State, ObjectStateNotPrinted);
}

// ---------------------------------------------------------------- printer metrics

TEST(ShapeElements, PrinterMetricsTakeTheSmallestSizesAlongTheirAxes)
{
    // 30 and 60 dots are 2.54 mm at 300 and 600 dpi.
    auto label = MakeLabel(300, 600);
    TSVisor& visor = label->GetSVisor();
    AcceptEverything(visor);
    // Both blocks get the same numbers, so any difference between the box and the inverse box
    // below comes from the kind of shape.
    for (BYTE* b : {visor.PrinterRectangleCaps.data(), visor.PrinterInverseCaps.data()}) {
        SetWord(b, MinWidth, 30);
        SetWord(b, MinHeight, 60);
        SetWord(b, MaxWidth, 300);
        SetWord(b, MaxHeight, 1200);
    }
    TRectangle box = MakeShape(label.get(), Box, 1000, 1000);
    box.UpdatePrinterMetrics();
    // UpdatePrinterMetrics only fills the axes, in dots; Update turns them into sizes in units. 30
    // dots at 300 dpi and 60 dots at 600 dpi both come to 254.
    box.ResizeData.HorizontalSizes.Update(box.ResizeData.HorizontalAxis, box.ResizeData.UnitKind);
    box.ResizeData.VerticalSizes.Update(box.ResizeData.VerticalAxis, box.ResizeData.UnitKind);
    EXPECT_EQ(box.ResizeData.UnitKind, ResizeUnitDots);
    EXPECT_EQ(box.ResizeData.KeepAspectCorners, 0);
    EXPECT_EQ(box.ResizeData.TurnsWithObject, 0);
    EXPECT_EQ(box.ResizeData.HorizontalSizes.Minimum, 254);
    EXPECT_EQ(box.ResizeData.VerticalSizes.Minimum, 254);
    // The driver's maximum of 300 dots is not taken over for a plain box: one that outgrows it can
    // still go as a picture. An inverse box cannot, so below it does get the maxima, 300 dots
    // across being 2540 units and 1200 dots down 5080.
    EXPECT_EQ(box.ResizeData.HorizontalSizes.Maximum, 0);

    TRectangle inverse = MakeShape(label.get(), Inverse, 1000, 1000);
    inverse.RecalcSize();
    EXPECT_EQ(inverse.ResizeData.HorizontalSizes.Maximum, 2540);
    EXPECT_EQ(inverse.ResizeData.VerticalSizes.Maximum, 5080);
    // Resizing stays inside the driver's limits.
    inverse.SaveRectForResize();
    inverse.ActiveHandle = 8;
    // Without limits this drag would take the 1000 by 1000 shape to 100 by 10000. The width stops
    // at the minimum and the height at the maximum, so one drag covers both ends.
    POINT delta{-900, 9000};
    inverse.DragResize(delta);
    EXPECT_EQ(inverse.GetWidth(), 254);
    EXPECT_EQ(inverse.GetHeight(), 5080);

    // A freely rotated line cannot become thinner than its stroke: 100
    // units are 12 dots across and 24 down, about 100 units both ways.
    TRectangle line = MakeShape(label.get(), Line, 2000, 1000);
    line.SetFreeRotation(true);
    line.UpdatePrinterMetrics();
    // Read in dots straight from the axes, as no Update has run on this shape.
    EXPECT_EQ(line.ResizeData.HorizontalAxis.Value1, 12);
    EXPECT_EQ(line.ResizeData.VerticalAxis.Value1, 24);
}

// ---------------------------------------------------------------- print passes

struct PassCase {
    const char* name;
    Kind kind;
    bool forcePicture;
    // Whether the visor is told that the pass table has separate entries for shapes. If so, a
    // native line looks for 314 instead of 305 and an inverse box for 315 instead of 306; plain
    // boxes and pictures keep 302 and 303.
    bool noted;
    // Searched in order, and the first entry with the shape's type settles the answer: {302, 1}
    // before {302, 2} refuses the box although the later entry would take it.
    std::vector<TPassEntry> table;
    bool expected;
};

class ShapePasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(ShapePasses, MatchLinesAndInverseBoxesApartWhenNoted)
{
    const PassCase& c = GetParam();
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    label->GetSVisor().NoteShapePassEntries(c.noted);
    // Lines get a long, thin frame so that they count as native horizontal lines; the other kinds
    // get a square one.
    TRectangle shape = MakeShape(label.get(), c.kind, c.kind == Line ? 2000 : 1000, c.kind == Line ? 100 : 1000);
    shape.ForcePicture = c.forcePicture;
    // For the empty table the count is 0 and data() may be null, so the pointer must not be read
    // in that case.
    EXPECT_EQ(shape.BelongsToPass(c.table.data(), int(c.table.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapePasses,
    ::testing::Values(PassCase{"NativeLineToItsOwnEntry", Line, false, true, {{314, 2}}, true},
                      PassCase{"NativeLineNotToTheLineType", Line, false, true, {{305, 2}, {303, 2}}, false},
                      PassCase{"NativeLineWithoutNote", Line, false, false, {{314, 2}, {305, 2}}, true},
                      PassCase{"NativeLineWithoutNoteNotTo314", Line, false, false, {{314, 2}}, false},
                      PassCase{"PictureLineToPictures", Line, true, true, {{314, 2}, {303, 2}}, true},
                      PassCase{"PictureLineNotTo314", Line, true, true, {{314, 2}}, false},
                      PassCase{"InverseBoxTo315", Inverse, false, true, {{306, 2}, {315, 2}}, true},
                      PassCase{"InverseBoxNotTo306", Inverse, false, true, {{306, 2}}, false},
                      PassCase{"BoxToItsOwnType", Box, false, true, {{314, 2}, {302, 2}}, true},
                      PassCase{"FirstEntryDecides", Box, false, false, {{302, 1}, {302, 2}}, false},
                      PassCase{"EmptyTable", Box, false, false, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Changes one condition at a time on a box that the table accepts, and mostly puts it back before
// the next, so a refusal points to the condition just changed.
TEST(ShapeElements, PassRulesOfTheBaseStillApply)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    label->Settings.LabelCount = TSizePair{1, 1};
    // Holds both the native type and the picture type, so the refusal at the end, with
    // ForcePicture on, is not due to a missing entry.
    const TPassEntry table[] = {{302, 2}, {303, 2}};
    TRectangle box = MakeShape(label.get(), Box, 1000, 1000);
    EXPECT_TRUE(box.BelongsToPass(table, 2));
    // The second pass of a label printed on one side still takes a shape.
    box.Pass = 1;
    EXPECT_TRUE(box.BelongsToPass(table, 2));
    box.Pass = 0;
    box.State = ObjectStateNotPrinted;
    EXPECT_FALSE(box.BelongsToPass(table, 2));
    box.State = ObjectStateNormal;
    box.Side = 2;
    EXPECT_FALSE(box.BelongsToPass(table, 2));
    box.Side = 1;
    // The empty width is not restored: the next step needs it to show that the EmptyObjects flag
    // lets an empty shape through.
    box.Rect.right = box.Rect.left;
    EXPECT_FALSE(box.BelongsToPass(table, 2));
    label->GetSVisor().FeatureFlags.EmptyObjects = 1;
    EXPECT_TRUE(box.BelongsToPass(table, 2));
    // Pictures stay out of driver passes in print mode 3.
    box.ForcePicture = true;
    // EmptyObjects is still on here, so the refusal comes from the print mode and not from the
    // empty width.
    label->GetSVisor().FeatureFlags.PrintMode = 3;
    EXPECT_FALSE(box.BelongsToPass(table, 2));
}

// MarkerPending works as a one-time ticket: the first pass whose table takes the shape uses it up,
// and later passes are refused even if their table fits. This makes BelongsToPass a call with a
// side effect, so asking twice gives different answers.
TEST(ShapeElements, AMarkerLineShapeGoesToTheFirstPassThatTakesItOnce)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    TRectangle box = MakeShape(label.get(), Box, 1000, 1000);
    box.MarkerLine = true;
    box.MarkerPending = 1; // set when the print run starts
    const TPassEntry other[] = {{301, 3}};
    const TPassEntry boxes[] = {{302, 2}};
    // A pass that does not take the shape must leave the ticket in place, or the shape would be
    // lost before its own pass came.
    EXPECT_FALSE(box.BelongsToPass(other, 1));
    EXPECT_EQ(box.MarkerPending, 1);
    EXPECT_TRUE(box.BelongsToPass(boxes, 1));
    EXPECT_EQ(box.MarkerPending, 0);
    EXPECT_FALSE(box.BelongsToPass(boxes, 1));
    // Without MarkerLine the used-up ticket no longer matters, and the same table takes the shape
    // again.
    box.MarkerLine = false;
    EXPECT_TRUE(box.BelongsToPass(boxes, 1));
}

} // namespace

}  // namespace t_shape_elements_test
