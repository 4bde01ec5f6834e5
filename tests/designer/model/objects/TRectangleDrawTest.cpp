// Drawing of the shapes, pixel by pixel, into 1-bit and 24-bit bitmaps at
// printer resolutions and at screen scale; the screen mark of printer
// elements; the cut outlines and the replay of a recorded path.
#include "designer/model/objects/TRectangle.h"

#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/TDeskTop.h"
#include "tests/designer/model/objects/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace t_rectangle_draw_test {

namespace {

using namespace shapetest;

// The bitmaps are square. The largest shapes drawn here come to roughly 120 to 130 dots at 300
// dpi, so 160 leaves a blank rim where stray pixels would be noticed.
constexpr int Side = 160;

// WhiteInverse is no separate shape type: it is an inverse box whose WhiteArea flag is set before
// drawing.
enum Kind { Box, Line, Inverse, WhiteInverse };

struct DrawCase {
    const char* name;
    Kind kind;
    int dpi;       // printer resolution; 0 draws at screen scale
    int bitsPixel;
};

// The device rectangle of a label rectangle on the label's current output.
RECT Device(const TLabel& label, int32_t l, int32_t t, int32_t r, int32_t b)
{
    // CurrentScale is read at the moment of the call, so a label meant for the screen must already
    // have been switched to ScreenScale. Subtracting the draw origin turns the result into bitmap
    // coordinates.
    RECT d = LogicalToDeviceRect(*label.CurrentScale, l, t, r, b);
    const POINT o = label.GetDrawOrigin();
    return RECT{d.left - o.x, d.top - o.y, d.right - o.x, d.bottom - o.y};
}

bool Inside(const RECT& r, int x, int y)
{
    // Right and bottom are exclusive, as in GDI. An empty or inverted rectangle therefore contains
    // no pixel at all.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class ShapePixels : public ::testing::TestWithParam<DrawCase> {};

// The expected colour of every pixel is worked out from the geometry alone and compared with the
// bitmap, so a frame that is one dot too wide or shifted by one dot fails.
TEST_P(ShapePixels, AreExactlyTheShapesArea)
{
    const DrawCase& c = GetParam();
    // A resolution of 0 would give no usable printer scale, so the screen cases build a 203 dpi
    // label first and then switch its current scale.
    auto label = MakeLabel(c.dpi ? c.dpi : 203, c.dpi ? c.dpi : 203);
    AcceptEverything(label->GetSVisor());
    if (!c.dpi)
        label->CurrentScale = &label->ScreenScale;
    // The three flags mean line, inverse and ellipse, in that order. Lines get a flat frame here,
    // while the other kinds get a tall one with room for an inner area.
    TRectangle shape(label.get(), 1, 100, 100, c.kind == Line ? 1000 : 900, c.kind == Line ? 60 : 700, c.kind == Line,
                     c.kind == Inverse || c.kind == WhiteInverse, false);
    // The two thicknesses differ on purpose: 100 applies to the top and bottom edges and 60 to the
    // left and right ones, so exchanging the axes would move the inner rectangle.
    shape.EdgeHeight = 100;
    shape.EdgeWidth = 60;
    shape.WhiteArea = c.kind == WhiteInverse;

    TBitmapContext bitmap(Side, Side, c.bitsPixel);
    // The left half starts black, so that inverting and whitening show.
    const RECT half{0, 0, Side / 2, Side};
    // Boxes and lines start on the untouched bitmap, since they are expected to paint black
    // whatever lies below. The two inverse kinds depend on what was there before.
    if (c.kind == Inverse || c.kind == WhiteInverse)
        FillRect(bitmap.Handle, &half, HBRUSH(GetStockObject(BLACK_BRUSH)));
    shape.Draw(bitmap.Dc, shape.Rect, TDrawPass{});
    const QImage image = bitmap.Image();

    // The expected frame is taken from shape.Rect after construction, not from the constructor's
    // arguments.
    const RECT frame = Device(*label, 100, 100, shape.Rect.right, shape.Rect.bottom);
    // The inner corner is converted as one label position, 160 by 200 units, instead of converting
    // frame and edge apart and adding the dots, which could round differently.
    const RECT inner = Device(*label, 100 + 60, 100 + 100, shape.Rect.right - 60, shape.Rect.bottom - 100);
    // Lines and inverse areas cover their frame and one more pixel above
    // and to the left.
    const RECT grown{frame.left - 1, frame.top - 1, frame.right, frame.bottom};
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // This must match the FillRect above pixel for pixel, because both inverse rules below
            // start from it.
            const bool startedBlack = (c.kind == Inverse || c.kind == WhiteInverse) && Inside(half, x, y);
            bool black = false;
            switch (c.kind) {
            // Only the band between the outer and inner rectangles is black; the inside of a box
            // has to stay unpainted.
            case Box: black = Inside(frame, x, y) && !Inside(inner, x, y); break;
            case Line: black = Inside(grown, x, y); break;
            // The inequality of two booleans is an exclusive or. At x = 10 inside the area a black
            // start pixel must turn white, and at x = 90, right of the black half, a white one
            // must turn black.
            case Inverse: black = startedBlack != Inside(grown, x, y); break;
            // Whitening can only remove black. Inside the area everything ends white, and outside
            // it the black half stays as it was.
            case WhiteInverse: black = startedBlack && !Inside(grown, x, y); break;
            }
            // An assertion stops at the first wrong pixel and prints its position; an expectation
            // could report up to 25,600 failures for a single case.
            ASSERT_EQ(IsBlack(image, x, y), black) << x << "," << y;
        }
    }
}

// Both colour depths and both printer resolutions occur, and the cases with dpi 0 use the screen
// scale. The names become part of the test names, so each must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapePixels,
    ::testing::Values(DrawCase{"Box203Mono", Box, 203, 1}, DrawCase{"Box300Colour", Box, 300, 24},
                      DrawCase{"BoxOnScreen", Box, 0, 24}, DrawCase{"Line203Colour", Line, 203, 24},
                      DrawCase{"Line300Mono", Line, 300, 1}, DrawCase{"LineOnScreen", Line, 0, 24},
                      DrawCase{"Inverse203Mono", Inverse, 203, 1}, DrawCase{"Inverse300Colour", Inverse, 300, 24},
                      DrawCase{"InverseOnScreen", Inverse, 0, 24}, DrawCase{"White203Mono", WhiteInverse, 203, 1},
                      DrawCase{"White300Colour", WhiteInverse, 300, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// One pixel and whether it must be black.
struct Probe {
    int x, y;
    bool black;
};

// Round shapes: a few pixels that only the right outline can give.
TEST(ShapeDrawing, EllipsesAndRoundedBoxesAreOutlinesOfTheirPenWidth)
{
    // The same probes must hold in a monochrome and in a true colour bitmap.
    for (int bits : {1, 24}) {
        auto label = MakeLabel(300, 300);
        // 1000 x 600 units are 118 x 71 dots; a 100-unit pen is 12 dots.
        TRectangle ellipse(label.get(), 1, 0, 0, 1000, 600, false, false, true);
        TBitmapContext e(Side, Side, bits);
        ellipse.Draw(e.Dc, ellipse.Rect, TDrawPass{});
        const QImage ei = e.Image();
        // Row 35 is the middle of the 71 rows. The pen covers columns 0 to 11 there, so 11 is
        // black and 13 white, while 117 is the last column of the frame and 118 lies outside. The
        // corner pixels stay white because the curve cuts them off.
        for (const Probe& p : {Probe{0, 35, true}, Probe{11, 35, true}, Probe{13, 35, false}, Probe{59, 35, false},
                               Probe{59, 0, true}, Probe{59, 70, true}, Probe{117, 35, true}, Probe{118, 35, false},
                               Probe{1, 1, false}, Probe{116, 69, false}})
            EXPECT_EQ(IsBlack(ei, p.x, p.y), p.black) << bits << ": " << p.x << "," << p.y;

        TRectangle box(label.get(), 1, 0, 0, 1000, 600, false, false, false);
        // RoundCorners has to be on for the radius to count. A radius of 35 dots is about half the
        // height of 71, so the short sides are nearly half circles and the corner pixels stay
        // white.
        box.RoundCorners = true;
        box.CornerRadius = 300; // 35 dots
        TBitmapContext b(Side, Side, bits);
        box.Draw(b.Dc, box.Rect, TDrawPass{});
        const QImage bi = b.Image();
        // Column 59 runs through the straight top edge: rows 0 to 11 belong to the 12-dot pen, and
        // row 13 is already inside.
        for (const Probe& p : {Probe{0, 35, true}, Probe{59, 0, true}, Probe{59, 11, true}, Probe{59, 13, false},
                               Probe{59, 35, false}, Probe{1, 1, false}, Probe{116, 69, false}, Probe{117, 35, true}})
            EXPECT_EQ(IsBlack(bi, p.x, p.y), p.black) << bits << ": " << p.x << "," << p.y;
    }
}

TEST(ShapeDrawing, AFreeLineRunsAcrossItsFrameInItsQuadrant)
{
    auto label = MakeLabel(300, 300);
    // A 1000-unit square is 118 dots; the stroke is 50 units (6 dots).
    for (int quadrant : {0, 1}) {
        TRectangle line(label.get(), 1, 0, 0, 1000, 1000, true, false, false);
        // Free rotation is switched on before the angle is set, because switching converts the
        // present Rotation from quarter turns to degrees. Set earlier, 45 would be taken for 45
        // quarter turns.
        line.SetFreeRotation(true);
        line.Rotation = quadrant == 0 ? 45 : 135;
        // Angle and quadrant are set as a matching pair: 45 degrees belongs to quadrant 0 and 135
        // degrees to quadrant 1.
        line.TargetQuadrant = quadrant;
        line.EdgeWidth = 50;
        TBitmapContext bitmap(Side, Side, 24);
        line.Draw(bitmap.Dc, line.Rect, TDrawPass{});
        const QImage image = bitmap.Image();
        // Device y grows downwards, so (7, 110) is near the lower left corner and (110, 7) near
        // the upper right one.
        const bool rising = quadrant == 0; // from lower left to upper right
        // Both diagonals cross the centre, so this pixel is black in either quadrant; the four
        // corner probes tell the two directions apart.
        EXPECT_TRUE(IsBlack(image, 59, 59));
        EXPECT_EQ(IsBlack(image, 7, 110), rising);
        EXPECT_EQ(IsBlack(image, 110, 7), rising);
        EXPECT_EQ(IsBlack(image, 7, 7), !rising);
        EXPECT_EQ(IsBlack(image, 110, 110), !rising);
        // The middle of the top side is far from either diagonal. Black here would mean that the
        // frame was filled or outlined.
        EXPECT_FALSE(IsBlack(image, 59, 5));
    }
}

TEST(ShapeDrawing, AnAxisParallelFreeLineRunsThroughTheMiddle)
{
    auto label = MakeLabel(300, 300);
    TRectangle line(label.get(), 1, 0, 0, 1000, 200, true, false, false);
    line.SetFreeRotation(true);
    line.Rotation = 0;
    // For a free line EdgeWidth is the thickness of the stroke: 50 units at 300 dpi are 5.9, so 6
    // dots. The frame's height of 200 units, 24 dots, does not set it.
    line.EdgeWidth = 50;
    TBitmapContext bitmap(Side, Side, 1);
    line.Draw(bitmap.Dc, line.Rect, TDrawPass{});
    const QImage image = bitmap.Image();
    // Square caps reach the frame's ends; the stroke is 6 dots high around
    // the middle (12).
    EXPECT_TRUE(IsBlack(image, 0, 12));
    // Column 117 is the last one of the 118-dot frame. Together with the white pixel at column 119
    // below, it pins the cap to the frame's end.
    EXPECT_TRUE(IsBlack(image, 117, 12));
    EXPECT_TRUE(IsBlack(image, 59, 10));
    // Rows 2 and 20 lie within the frame but off the stroke, so a line that filled its whole frame
    // would fail here.
    EXPECT_FALSE(IsBlack(image, 59, 2));
    EXPECT_FALSE(IsBlack(image, 59, 20));
    EXPECT_FALSE(IsBlack(image, 119, 12));
}

TEST(ShapeDrawing, ADraggedFreeLineIsDrawnSoThatASecondDrawingRestores)
{
    auto label = MakeLabel(300, 300);
    TRectangle line(label.get(), 1, 0, 0, 1000, 1000, true, false, false);
    line.SetFreeRotation(true);
    line.Rotation = 45;
    // The resizing state selects the drag drawing, which inverts what is below it so that a second
    // pass takes it away again.
    line.EditState = EditResizing;
    TBitmapContext bitmap(Side, Side, 24);
    const RECT half{0, 0, Side / 2, Side};
    // A half black background lets the reversal be checked over both colours.
    FillRect(bitmap.Handle, &half, HBRUSH(GetStockObject(BLACK_BRUSH)));
    const QImage before = bitmap.Image();
    line.Draw(bitmap.Dc, line.Rect, TDrawPass{});
    // Without this check, a line that drew nothing at all would pass the comparison after the
    // second drawing.
    EXPECT_NE(bitmap.Image(), before);
    line.Draw(bitmap.Dc, line.Rect, TDrawPass{});
    EXPECT_EQ(bitmap.Image(), before);

    // A grouped line draws nothing while it is dragged.
    TGroup group(label.get(), 2);
    // The bitmap is back at its first state by now, so any pixel drawn for the grouped line would
    // show as a difference.
    line.Group = &group;
    line.Draw(bitmap.Dc, line.Rect, TDrawPass{});
    EXPECT_EQ(bitmap.Image(), before);
    // The group is declared after the line and destroyed before it, so the pointer is cleared
    // while the group still exists.
    line.Group = nullptr;
}

TEST(ShapeDrawing, WhileTheLabelRendersForTheDriverNativeShapesStayOut)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    TRectangle box(label.get(), 1, 0, 0, 1000, 1000, false, false, false);
    // The flag is global. While it is set, a shape the printer draws itself leaves the bitmap
    // untouched, and the same box with ForcePicture is painted.
    DriverPictureRendering = true;
    TBitmapContext native(Side, Side, 1);
    box.Draw(native.Dc, box.Rect, TDrawPass{});
    box.ForcePicture = true;
    TBitmapContext picture(Side, Side, 1);
    box.Draw(picture.Dc, box.Rect, TDrawPass{});
    // It is taken back before the checks, so that neither they nor later tests run with it set.
    DriverPictureRendering = false;
    EXPECT_FALSE(IsBlack(native.Image(), 2, 2));
    // Pixel (2, 2) lies in the corner of the box's edge, so it is black as soon as the box is
    // painted.
    EXPECT_TRUE(IsBlack(picture.Image(), 2, 2));
}

TEST(ShapeDrawing, AnInverseBoxThePrinterCannotPrintShowsInTheErrorColour)
{
    auto label = MakeLabel(203, 203);
    label->CurrentScale = &label->ScreenScale;
    TRectangle inverse(label.get(), 1, 0, 0, 1000, 1000, false, true, false);
    // The label's printer was not told to accept everything, so the recalculation finds no support
    // for inverse areas and marks the shape as faulty.
    inverse.RecalcSize(); // no inverse support: state 1
    ASSERT_EQ(inverse.State, ObjectStateError);
    TBitmapContext bitmap(Side, Side, 24);
    inverse.Draw(bitmap.Dc, inverse.Rect, TDrawPass{});
    // QImage delivers alpha in the top byte. The mask removes it and leaves red, green and blue,
    // here pure red.
    EXPECT_EQ(bitmap.Image().pixel(120, 120) & 0xFFFFFF, 0xFF0000u);
}

TEST(ShapeDrawing, EditedInPlaceTheFrameInsideTheEdgesIsDrawn)
{
    auto label = MakeLabel(203, 203);
    TRectangle box(label.get(), 1, 0, 0, 1000, 1000, false, false, false);
    // In this state the thin inner frame takes the place of the thick edges: (4, 40) lies within
    // the left edge's 8 dots and must still be white.
    box.EditState = EditInPlace;
    TBitmapContext bitmap(Side, Side, 1);
    box.Draw(bitmap.Dc, box.Rect, TDrawPass{});
    const QImage image = bitmap.Image();
    // 100 units are 8 dots: a one-pixel frame from 8 to 72.
    EXPECT_TRUE(IsBlack(image, 8, 40));
    EXPECT_TRUE(IsBlack(image, 40, 8));
    EXPECT_FALSE(IsBlack(image, 9, 40));
    EXPECT_FALSE(IsBlack(image, 4, 40));
}

TEST(ShapeDrawing, EmptyAndInvertedFramesDrawWithoutHarm)
{
    auto label = MakeLabel(203, 203);
    TProduction run(label.get(), 0, nullptr);
    // The first frame has no extent, and the second has its right and bottom before its left and
    // top.
    for (const RECT frame : {RECT{50, 50, 50, 50}, RECT{500, 500, 100, 100}}) {
        for (int kind = 0; kind < 4; ++kind) {
            TRectangle shape(label.get(), 1, 0, 0, 10, 10, kind == 1, kind == 2, kind == 3);
            // The frame is replaced after construction, so the degenerate rectangle reaches the
            // drawing code just as it is.
            shape.Rect = frame;
            shape.EdgeHeight = shape.EdgeWidth = shape.OutlineWidth = 0;
            TBitmapContext bitmap(Side, Side, 1);
            shape.Draw(bitmap.Dc, shape.Rect, TDrawPass{});
            // The print run makes this take the cut outline path, so both ways of drawing meet the
            // bad frames, and Draw meets them again with free rotation.
            shape.DrawOutline(bitmap.Dc, shape.Rect, TDrawPass{TDrawTarget::Print, &run});
            shape.SetFreeRotation(true);
            shape.Draw(bitmap.Dc, shape.Rect, TDrawPass{});
            // At 203 dpi 500 units are 40 dots, so a black pixel at (150, 150) would mean painting
            // far outside the frame.
            EXPECT_FALSE(IsBlack(bitmap.Image(), 150, 150));
        }
    }
}

// ---------------------------------------------------------------- marking

TEST(ShapeDrawing, ShapesThePrinterDrawsAreMarkedOnScreen)
{
    auto label = MakeLabel(203, 203);
    AcceptEverything(label->GetSVisor());
    label->GetSVisor().SetDriverValue(9);
    label->CurrentScale = &label->ScreenScale;
    label->ViewMargin = POINT{10, 10};
    DeskTop.ViewPrinterElements = true;
    // 2000 units are 76 pixels at 96 dpi, from 10 to 86 behind the margin.
    TRectangle box(label.get(), 1, 0, 0, 2000, 2000, false, false, false);
    // The mark depends on this answer. If the setup above no longer made the printer draw the box
    // itself, the following checks would say nothing about marking.
    ASSERT_TRUE(box.UsesPrinterResident());

    // Counts the green pixels in row 9, one pixel above the box, which begins at 10. The columns
    // run from 9 to 86, so the frame's corners are included.
    const auto greenOnTop = [](const QImage& image) {
        int green = 0;
        for (int x = 9; x < 87; ++x)
            green += (image.pixel(x, 9) & 0xFFFFFF) == 0x00FF00;
        return green;
    };
    const QImage strip = BitmapToQImage(GetMarkerBitmap(MarkerStrip));
    // Compares the lower right 16 by 16 pixels of the box, columns and rows 70 to 85, with the
    // first cell of the marker strip. Alpha is ignored on both sides.
    const auto cellShown = [&](const QImage& image) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((image.pixel(86 - 16 + x, 86 - 16 + y) & 0xFFFFFF) != (strip.pixel(x, y) & 0xFFFFFF))
                    return false;
        return true;
    };

    TBitmapContext idle(Side, Side, 24);
    box.Draw(idle.Dc, box.Rect, TDrawPass{});
    // More than 10 green pixels out of 78 are enough, so the check does not depend on the frame
    // being a solid line.
    EXPECT_GT(greenOnTop(idle.Image()), 10);
    EXPECT_TRUE(cellShown(idle.Image()));
    // Drawing the mark moves the offset on by the width of one cell. It is set back before the
    // next drawing, whose mark is looked for at the same place.
    EXPECT_EQ(box.IndicatorOffset, 16);

    box.IndicatorOffset = 0;
    // A selected box keeps its marker cell but loses the green frame.
    box.EditState = EditSelected;
    TBitmapContext selected(Side, Side, 24);
    box.Draw(selected.Dc, box.Rect, TDrawPass{});
    EXPECT_EQ(greenOnTop(selected.Image()), 0);
    EXPECT_TRUE(cellShown(selected.Image()));

    // Not while printing, nor for a shape sent as a picture.
    box.IndicatorOffset = 0;
    box.EditState = EditIdle;
    TProduction run(label.get(), 0, nullptr);
    TBitmapContext printing(Side, Side, 24);
    // The print target suppresses both parts of the mark, although the box and the view setting
    // are unchanged.
    box.Draw(printing.Dc, box.Rect, TDrawPass{TDrawTarget::Print, &run});
    EXPECT_EQ(greenOnTop(printing.Image()), 0);
    EXPECT_FALSE(cellShown(printing.Image()));
    box.ForcePicture = true;
    TBitmapContext picture(Side, Side, 24);
    box.Draw(picture.Dc, box.Rect, TDrawPass{});
    EXPECT_EQ(greenOnTop(picture.Image()), 0);
}

// ---------------------------------------------------------------- cut outlines

class CutOutlines : public ::testing::Test {
protected:
    // The run is built from the label, so the label must be declared first; members are created in
    // this order and destroyed in reverse.
    std::unique_ptr<TLabel> label = MakeLabel(203, 203);
    TProduction run{label.get(), 0, nullptr};
    // The cut outlines are drawn for a print run.
    const TDrawPass printing{TDrawTarget::Print, &run};
};

TEST_F(CutOutlines, AThickBoxYieldsItsOuterAndInnerContours)
{
    TRectangle box(label.get(), 1, 0, 0, 1000, 500, false, false, false);
    box.EdgeHeight = box.EdgeWidth = 100; // 8 dots
    TBitmapContext bitmap(Side, Side, 24);
    box.DrawOutline(bitmap.Dc, box.Rect, printing);
    const QImage image = bitmap.Image();
    // Contours along (0,0)-(80,40) and (8,8)-(72,32); the band between is
    // not filled.
    EXPECT_TRUE(IsBlack(image, 40, 0));
    EXPECT_TRUE(IsBlack(image, 0, 20));
    EXPECT_TRUE(IsBlack(image, 40, 8));
    EXPECT_TRUE(IsBlack(image, 8, 20));
    // (4, 20) and (40, 4) lie inside the 8-dot band, and (40, 20) in the hollow middle. All three
    // are white when only contours are drawn.
    EXPECT_FALSE(IsBlack(image, 4, 20));
    EXPECT_FALSE(IsBlack(image, 40, 4));
    EXPECT_FALSE(IsBlack(image, 40, 20));

    // Production kinds 2 and 3, and no print run, draw the box.
    for (int mode : {2, 3, -1}) {
        TProduction other(label.get(), mode, nullptr);
        TBitmapContext drawn(Side, Side, 24);
        // For -1 the run is left out of the pass altogether. The probe at (4, 20), white above, is
        // now black because the edge is painted solid.
        box.DrawOutline(drawn.Dc, box.Rect, TDrawPass{TDrawTarget::Print, mode < 0 ? nullptr : &other});
        EXPECT_TRUE(IsBlack(drawn.Image(), 4, 20)) << mode;
    }
}

TEST_F(CutOutlines, AThinBoxYieldsTheOutlineOfWhatItPaints)
{
    TRectangle box(label.get(), 1, 0, 0, 1000, 500, false, false, false);
    // 4 units at 203 dpi are about a third of a dot, so there is no room for separate outer and
    // inner contours as in the thick box.
    box.EdgeHeight = box.EdgeWidth = 4;
    TBitmapContext bitmap(Side, Side, 24);
    box.DrawOutline(bitmap.Dc, box.Rect, printing);
    const QImage image = bitmap.Image();
    EXPECT_TRUE(IsBlack(image, 40, 0));
    EXPECT_TRUE(IsBlack(image, 0, 20));
    EXPECT_FALSE(IsBlack(image, 40, 20));
}

TEST_F(CutOutlines, AnEllipseIsReplayedWithExactlyItsTwoFigures)
{
    // 1000 x 500 units are 80 x 40 dots; the 100-unit pen shrinks the inner
    // figure by 8 dots on every side.
    TRectangle ellipse(label.get(), 1, 0, 0, 1000, 500, false, false, true);
    TBitmapContext bitmap(Side, Side, 24);
    // Between BeginPath and EndPath GDI records the drawing instead of painting it, so the exact
    // points can be read back.
    ASSERT_TRUE(BeginPath(bitmap.Handle));
    ellipse.DrawOutline(bitmap.Dc, ellipse.Rect, printing);
    ASSERT_TRUE(EndPath(bitmap.Handle));
    // With a size of 0 GetPath only reports the number of points; the second call below fetches
    // them.
    const int n = GetPath(bitmap.Handle, nullptr, nullptr, 0);
    // Each figure: its start, four arcs of three points, and the closing
    // move to its last point with the line back to its start.
    ASSERT_EQ(n, 2 * (1 + 12 + 2));
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(bitmap.Handle, points.data(), types.data(), n), n);
    const RECT figures[2] = {{0, 0, 80, 40}, {8, 8, 72, 32}};
    for (int f = 0; f < 2; ++f) {
        const RECT& r = figures[f];
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Each figure takes 15 entries, so the second begins at index 15. The count asserted above
        // keeps this within the vectors.
        const POINT* p = points.data() + 15 * f;
        const BYTE* t = types.data() + 15 * f;
        // A figure starts at the middle of its right side: (80, 20) for the outer one and (72, 20)
        // for the inner one.
        EXPECT_EQ(t[0], PT_MOVETO);
        EXPECT_EQ(p[0].x, r.right);
        EXPECT_EQ(p[0].y, cy);
        // The close flag may be combined with a point type, so it is masked out before comparing.
        for (int i = 1; i <= 12; ++i)
            EXPECT_EQ(t[i] & ~PT_CLOSEFIGURE, PT_BEZIERTO) << f << ":" << i;
        // The arc ends: top, left, bottom, and back to the start.
        EXPECT_EQ(p[3].x, cx);
        EXPECT_EQ(p[3].y, r.top);
        EXPECT_EQ(p[6].x, r.left);
        EXPECT_EQ(p[9].y, r.bottom);
        EXPECT_EQ(p[12].x, r.right);
        // A control point lies 0.2761423749 of the width from its arc end.
        EXPECT_EQ(p[2].x - cx, f == 0 ? 22 : 18); // 80 and 64 dots wide
    }
}

TEST_F(CutOutlines, FreeLinesAndStraightLinesGiveTheirContours)
{
    TRectangle line(label.get(), 1, 0, 0, 1000, 1000, true, false, false);
    line.SetFreeRotation(true);
    line.Rotation = 45;
    line.EdgeWidth = 100;
    // At 45 degrees a stroke 1300 long and 100 thick spans (1300 + 100) / 1.414, about 990 units,
    // which nearly fills the frame of 1000.
    line.EdgeHeight = 1300;
    TBitmapContext bitmap(Side, Side, 24);
    line.DrawOutline(bitmap.Dc, line.Rect, printing);
    const QImage image = bitmap.Image();
    // The stroke's corners: (7, 80) and (0, 74) at the lower left; the
    // middle of the stroke is not filled.
    EXPECT_TRUE(IsBlack(image, 4, 77));
    EXPECT_FALSE(IsBlack(image, 40, 40));
    EXPECT_FALSE(IsBlack(image, 70, 70));

    TRectangle straight(label.get(), 1, 0, 0, 1000, 100, true, false, false);
    // A straight line takes its thicknesses from its frame during recalculation, so this comes
    // before the outline. 1000 x 100 units are 80 x 8 dots, with contours in rows 0 and 8.
    straight.RecalcSize();
    TBitmapContext s(Side, Side, 24);
    straight.DrawOutline(s.Dc, straight.Rect, printing);
    EXPECT_TRUE(IsBlack(s.Image(), 40, 0));
    EXPECT_TRUE(IsBlack(s.Image(), 40, 8));
    EXPECT_FALSE(IsBlack(s.Image(), 40, 4));
}

// ---------------------------------------------------------------- path replay

TEST(PathReplay, DrawsEveryPointOnceAndClosesFigures)
{
    // The first figure has straight sides and the second is a single curve; both end with a
    // closing flag.
    const POINT points[] = {{10, 10}, {50, 10}, {50, 50}, {60, 60}, {70, 60}, {80, 70}, {90, 60}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO,
                          PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE};
    TBitmapContext bitmap(Side, Side, 24);
    // The replay needs no label; the points are taken as device positions.
    TObject replay(nullptr, 1);
    ASSERT_TRUE(BeginPath(bitmap.Handle));
    replay.DrawCodes(bitmap.Dc, points, types, 7);
    ASSERT_TRUE(EndPath(bitmap.Handle));
    const int n = GetPath(bitmap.Handle, nullptr, nullptr, 0);
    std::vector<POINT> got(static_cast<size_t>(n));
    std::vector<BYTE> kinds(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(bitmap.Handle, got.data(), kinds.data(), n), n);
    // Closing adds two points to a figure: a move to its last point and a line to its start. The 7
    // points given become 11, with (50, 50), (10, 10) and (90, 60), (60, 60) added.
    const std::vector<POINT> expected = {{10, 10}, {50, 10}, {50, 50}, {50, 50}, {10, 10}, {60, 60},
                                         {70, 60}, {80, 70}, {90, 60}, {90, 60}, {60, 60}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
    }
}

TEST(PathReplay, BrokenPathsDrawWhatTheyHoldAndNeverCrash)
{
    TBitmapContext bitmap(Side, Side, 24);
    const POINT points[] = {{10, 10}, {50, 10}, {50, 50}};
    // A curve needs three points, but only two follow the start.
    const BYTE shortCurve[] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO};
    const BYTE unknown[] = {PT_MOVETO, 0x40, PT_LINETO};
    TObject replay(nullptr, 1);
    // Missing points, missing types and a count of 0 must each leave the bitmap alone.
    replay.DrawCodes(bitmap.Dc, nullptr, shortCurve, 3);
    replay.DrawCodes(bitmap.Dc, points, nullptr, 3);
    replay.DrawCodes(bitmap.Dc, points, shortCurve, 0);
    replay.DrawCodes(bitmap.Dc, points, shortCurve, 3);
    // (30, 10) lies between the first two points, so it would turn black if the incomplete curve
    // were drawn as lines.
    EXPECT_FALSE(IsBlack(bitmap.Image(), 30, 10));
    replay.DrawCodes(bitmap.Dc, points, unknown, 3);
    // The unknown point is passed over: the line runs from the start to
    // the third point.
    EXPECT_TRUE(IsBlack(bitmap.Image(), 30, 30));
    // Still white, so no line went to the unknown point (50, 10) either.
    EXPECT_FALSE(IsBlack(bitmap.Image(), 30, 10));
}

} // namespace

}  // namespace t_rectangle_draw_test
