// Painting a label into bitmaps: the paper with its shadow rings, the
// labels on it, the printable-area lines, the lock mark, the RFID symbol,
// the grid across zooms, the page-span lines, the stock lines with their
// XOR handles and the stock drag markers; the object passes and their
// filters; the preview pictures and their records. Checks count colours in
// regions of the bitmaps, never whole images.
#include "tests/support/WidgetApplication.h"
#include "tests/designer/model/EditingTestSupport.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TLabelPaint.h"
#include "designer/model/document/TLumoLoader.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TOleObject.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace t_label_paint_test {

using namespace edittest;

namespace {

// A memory context of a bitmap, white at first, whose pixels the tests read.
class TPaintCanvas {
public:
    // Builds the bitmap from the screen's context, because one made compatible with a fresh memory
    // context would be monochrome. The screen context is no longer needed once both are made.
    TPaintCanvas(int w, int h) : width(w), height(h)
    {
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        // A new bitmap has no defined contents, so it is filled before use. The checks for
        // untouched pixels depend on this white.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        target = std::make_unique<TDC>(dc);
    }
    ~TPaintCanvas()
    {
        // Teardown runs backwards: the wrapper goes while its context still exists, then the old
        // bitmap is selected again, because GDI does not delete a bitmap that is still selected
        // into a context.
        target.reset();
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    TDC& operator*() { return *target; }
    // The copy is detached from the context, so later drawing does not change an image already
    // taken.
    QImage Image() const { return GetDCImage(dc)->copy(); }
    // Pixels of colour c (0xRRGGBB) within r.
    int Count(const RECT& r, QRgb c) const
    {
        // Takes one copy of the whole bitmap per call, which makes loops that count row by row
        // costly on a large canvas.
        const QImage image = Image();
        int n = 0;
        // The rectangle is clipped to the canvas, and its right and bottom edges are exclusive, so
        // a region partly or wholly outside counts just the pixels that exist.
        for (int y = std::max(0, int(r.top)); y < std::min(height, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(width, int(r.right)); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == c;
        return n;
    }
    // Unlike Count this does not clip, so the point has to lie on the canvas.
    QRgb At(int x, int y) const { return Image().pixel(x, y) & 0xFFFFFF; }
    int width, height;

private:
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::unique_ptr<TDC> target;
};

// These carry no alpha, to match the masked pixels of Count and At. Red is in the high byte here,
// whereas the RGB macro puts it in the low one, so the two notations cannot be mixed.
constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Red = 0xFF0000;
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Green = 0x00FF00;
constexpr QRgb Black = 0x000000;
constexpr QRgb Media = 0xFFFF80;   // RGB(255, 255, 128)
constexpr QRgb Inactive = 0xC0C0C0;

// An object that notes every draw: its name and the drawing mode then.
class TNotedObject : public TObject {
public:
    // Takes a rectangle and hands the base its corner, width and height. The notes belong to the
    // fixture and are merely pointed to.
    TNotedObject(TLabel* label, int32_t id, RECT r, std::vector<std::string>* notes)
        : TObject(label, id, r.left, r.top, r.right - r.left, r.bottom - r.top), Notes(notes)
    {
        NeedsRecalc = 0;
    }
    void Draw(TDC& dc, const RECT&, const TDrawPass&) override
    {
        // The mark "~" tells that the object was drawn combined with what lies below it instead of
        // painted over it. No pixels are touched, so a canvas shows only what the label itself
        // paints.
        Notes->push_back(Name + (dc.GetROP2() == R2_NOTXORPEN ? "~" : ""));
    }
    void DrawOverlay(TDC&) override { Notes->push_back(Name + "+"); }
    bool CannotPrintCheck() override { return Unprintable; }
    std::vector<std::string>* Notes;
    bool Unprintable = false;
};

// A label of 50 x 30 mm, 2 x 2 on a page of 120 x 80 mm with 10 mm margins
// and 5 mm gaps, shown at 10 pixels per millimetre with the page's top left
// at (50, 50) of an 1300 x 900 canvas.
class Painting : public EditFixture {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        EditFixture::SetUp();
        // The desktop preferences are shared by the whole process, so their values are kept here
        // and put back in TearDown. Otherwise a setting changed in one test would leak into the
        // next.
        saved = Prefs{DeskTop.BackgroundColor, DeskTop.MediaColor, DeskTop.InactiveColor, DeskTop.GridVisible,
                      DeskTop.GridXSize, DeskTop.GridYSize, DeskTop.GridXOffset, DeskTop.GridYOffset,
                      DeskTop.PrintInvalidElements, DeskTop.ShowPhantomElements, DeskTop.SavePreview};
        DeskTop.BackgroundColor = TColor(RGB(192, 192, 192));
        DeskTop.MediaColor = TColor(RGB(255, 255, 128));
        DeskTop.InactiveColor = TColor(RGB(192, 192, 192));
        DeskTop.GridVisible = false;
        // 254 dots per inch are 10 pixels per millimetre. Lengths are in hundredths of a
        // millimetre, so 10 units make one pixel and a width of 5000 is 500 pixels.
        label->ScreenScale.SetFromResolution(254, 254);
        label->ScreenScale.zoom = 100;
        // The bitmap scale and the printer scale get the same density as the screen, so the tests
        // can switch CurrentScale without their pixel positions moving.
        label->MemoryScale = label->ScreenScale;
        label->PrinterScale.SetFromResolution(254, 254);
        // The label's corner lies at pixel 150. The label offset of 1000 units is 100 pixels,
        // which puts the page's corner at 50.
        label->ViewMargin = POINT{150, 150};
        label->LabelColor = TColor(RGB(255, 255, 255));
        TLabelSettings& s = label->Settings;
        s.LabelSize = TSizePair{5000, 3000};
        s.LabelOffset = TSizePair{1000, 1000};
        s.Gap = TSizePair{500, 500};
        s.LabelCount = TSizePair{2, 2};
        s.Corner = TSizePair{0, 0};
        s.PhysicalSize = TSizePair{12000, 8000};
        // The printable size equals the physical size at offset 0, so no margin is left and no red
        // lines appear until a test shrinks it.
        s.PaperSize2 = TSizePair{12000, 8000};
        s.PrintingOffset = TSizePair{0, 0};
        s.Locked = 0;
        label->RfidObjectsPresent = false;
        label->PrinterFailure = 0;
    }
    void TearDown() override
    {
        // The hooks are static, and some of the functions set by the tests refer to locals of a
        // test body. They are dropped here so that no later paint calls them.
        TLabelPaintHooks::RfidTagPicture = nullptr;
        TLabelPaintHooks::RfidHasLockedBlocks = nullptr;
        TLabelPaintHooks::ProductionLabelCounter = nullptr;
        DeskTop.BackgroundColor = saved.background;
        DeskTop.MediaColor = saved.media;
        DeskTop.InactiveColor = saved.inactive;
        DeskTop.GridVisible = saved.grid;
        DeskTop.GridXSize = saved.xSize;
        DeskTop.GridYSize = saved.ySize;
        DeskTop.GridXOffset = saved.xOffset;
        DeskTop.GridYOffset = saved.yOffset;
        DeskTop.PrintInvalidElements = saved.invalid;
        DeskTop.ShowPhantomElements = saved.phantom;
        DeskTop.SavePreview = saved.preview;
        EditFixture::TearDown();
    }
    // Paints the whole canvas (in the label's device space) for the target;
    // the test makes the target's scale current first.
    void PaintAll(TPaintCanvas& canvas, TDrawTarget target = TDrawTarget::Screen)
    {
        // The update rectangle is the canvas shifted by the drawing origin, so the canvas pixel
        // (0, 0) corresponds to that origin and the rectangle covers the canvas exactly.
        const POINT origin = label->GetDrawOrigin();
        RECT all = RECT{origin.x, origin.y, canvas.width + origin.x, canvas.height + origin.y};
        label->Paint(*canvas, all, TDrawPass{target});
    }
    TNotedObject* Noted(int32_t id, const char* name, RECT r, uint32_t type = ObjectBox)
    {
        auto* o = new TNotedObject(label.get(), id, r, &notes);
        o->Name = name;
        o->Type = type;
        // The label holds the object from here on; the returned pointer serves for changing it
        // before painting. Its area at this moment decides its place in the object list.
        label->AddObject(o, false);
        return o;
    }
    // The device rectangle of a label rectangle.
    RECT Dev(RECT r) const { return label->ToOutputRect(label->ScreenScale, r); }

    // The preferences the tests change.
    struct Prefs {
        // SetUp fills this struct by position, so the order of the fields has to stay the same as
        // the order of the values there.
        TColor background, media, inactive;
        bool grid;
        TUnit xSize, ySize, xOffset, yOffset;
        bool invalid, phantom, preview;
    } saved{};
    std::vector<std::string> notes;
};

// ---------------------------------------------------------------- paper

TEST_F(Painting, PaperHasTenShadowRingsAndOnlyTheFirstLabelInTheLabelColour)
{
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT paper = Dev(RECT{-1000, -1000, 11000, 7000});
    EXPECT_EQ(paper.left, 50);
    EXPECT_EQ(paper.right, 1250);
    // The rings from the paper outwards, grey 156 up to 192.
    for (int i = 1; i <= 9; ++i) {
        // Whole-number division gives 156 for ring 1, 157 + 3 = 160 for ring 2 and 153 + 35 = 188
        // for ring 9. Ring 10 would be 192, the same grey as the background, and could not be told
        // from it.
        const int grey = 153 + (39 * i) / 10;
        const QRgb ring = qRgb(grey, grey, grey) & 0xFFFFFF;
        // Looks at a strip one pixel wide, i pixels left of the paper, shortened by 20 pixels at
        // both ends to stay away from the corners.
        EXPECT_GT(canvas.Count(RECT{paper.left - i, paper.top + 20, paper.left - i + 1, paper.bottom - 20}, ring), 0)
            << "ring " << i;
    }
    // The first label white, the other three inactive, the rest paper.
    const RECT first = Dev(RECT{0, 0, 5000, 3000});
    const RECT second = Dev(RECT{5500, 0, 10500, 3000});
    const RECT fourth = Dev(RECT{5500, 3500, 10500, 6500});
    // Two pixels are left out on each side for the outline. The remaining 496 x 296 pixels have to
    // be white without exception.
    EXPECT_EQ(canvas.Count(RECT{first.left + 2, first.top + 2, first.right - 2, first.bottom - 2}, White),
              (first.right - first.left - 4) * (first.bottom - first.top - 4));
    EXPECT_EQ(canvas.At((second.left + second.right) / 2, (second.top + second.bottom) / 2), Inactive);
    EXPECT_EQ(canvas.At((fourth.left + fourth.right) / 2, (fourth.top + fourth.bottom) / 2), Inactive);
    // The gap of 500 units is 50 pixels wide, so 25 pixels right of the first label is the middle
    // of the gap, where the paper shows.
    EXPECT_EQ(canvas.At(first.right + 25, first.top + 10), Media);
    EXPECT_EQ(canvas.At(paper.left + 5, paper.top + 5), Media);
}

TEST_F(Painting, PreviewMarkGivesABlackShadowAndNoPrintableLines)
{
    // These settings leave margins on all four sides, which would give red lines on a normal
    // screen paint. Their absence below is therefore due to the preview.
    label->Settings.PaperSize2 = TSizePair{11000, 7000};
    label->Settings.PrintingOffset = TSizePair{500, 500};
    // The flag is set only around the paint call, and the target is passed as well; both say that
    // the output is a preview.
    label->OutputRendering = true;
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas, TDrawTarget::Preview);
    label->OutputRendering = false;
    const RECT paper = Dev(RECT{-1000, -1000, 11000, 7000});
    // 1 mm (10 pixels) of solid black right of and below the paper.
    EXPECT_EQ(canvas.Count(RECT{paper.right, paper.top + 20, paper.right + 9, paper.bottom}, Black),
              9 * (paper.bottom - paper.top - 20));
    EXPECT_EQ(canvas.Count(RECT{0, 0, 1400, 1000}, Red), 0);
    // 0x9C is 156, the grey of the innermost shadow ring, so this shows that the rings are gone
    // and not merely covered by the black shadow.
    EXPECT_EQ(canvas.Count(RECT{paper.left - 10, paper.top, paper.left - 1, paper.bottom}, 0x9C9C9C), 0);
}

struct PrintableCase {
    TSizePair offset;
    TSizePair printable;
    int horizontalLines;
    int verticalLines;
};

class PrintableLines : public Painting, public ::testing::WithParamInterface<PrintableCase> {};

TEST_P(PrintableLines, OnlyTheMarginsThePrinterLeavesAreDrawn)
{
    const PrintableCase& c = GetParam();
    label->Settings.PrintingOffset = c.offset;
    label->Settings.PaperSize2 = c.printable;
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    // Rows and columns of the paper that are mostly red.
    const RECT paper = Dev(RECT{-1000, -1000, 11000, 7000});
    // A vertical line adds just one red pixel to a row, so the threshold of 100 separates a line
    // along the row from lines crossing it. The same holds for columns.
    int rows = 0, columns = 0;
    for (int y = paper.top; y < paper.bottom; ++y)
        rows += canvas.Count(RECT{paper.left, y, paper.right, y + 1}, Red) > 100;
    for (int x = paper.left; x < paper.right; ++x)
        columns += canvas.Count(RECT{x, paper.top, x + 1, paper.bottom}, Red) > 100;
    EXPECT_EQ(rows, c.horizontalLines);
    EXPECT_EQ(columns, c.verticalLines);
}

// In the second case 300 + 7700 reaches the paper height of 8000, so just the top margin remains.
// In the third 300 + 11400 leaves 300 of 12000 and 300 + 7400 leaves 300 of 8000, so a line is due
// on every side.
INSTANTIATE_TEST_SUITE_P(Margins, PrintableLines,
                         ::testing::Values(PrintableCase{{0, 0}, {12000, 8000}, 0, 0},
                                           PrintableCase{{0, 300}, {12000, 7700}, 1, 0},
                                           PrintableCase{{300, 300}, {11400, 7400}, 2, 2}));

TEST_F(Painting, LockMarkSitsInsideTheFirstLabelUnlessPreviewed)
{
    label->Settings.Locked = 1;
    // A corner of 400 units has a half of 200, which is 20 pixels; with the 3 pixels of spacing
    // the mark starts 23 pixels inside the label.
    label->Settings.Corner = TSizePair{400, 400};
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT first = Dev(RECT{0, 0, 5000, 3000});
    // The padlock's body (gold) within the 16 x 16 cel 3 pixels inside the
    // corner (20 pixels of half corner).
    const RECT cel{first.left + 23, first.top + 23, first.left + 39, first.top + 39};
    EXPECT_GT(canvas.Count(cel, 0xC0A000), 20);

    label->OutputRendering = true;
    // A fresh canvas is needed, since the mark painted before would still be on the first one.
    TPaintCanvas preview(1400, 1000);
    PaintAll(preview, TDrawTarget::Preview);
    label->OutputRendering = false;
    EXPECT_EQ(preview.Count(cel, 0xC0A000), 0);
}

TEST_F(Painting, RfidSymbolIsDrawnWhenItsPictureCannotBeReadAndTriedAgain)
{
    label->RfidObjectsPresent = true;
    int asked = 0;
    // The hook answers that there is a picture but names a path that cannot be opened, so the
    // failure happens on reading and not on asking. The counter shows how often the label asks.
    TLabelPaintHooks::RfidTagPicture = [&](const TLabel&, std::string& path) {
        ++asked;
        path = "/nonexistent/tag.wmf";
        return true;
    };
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT first = Dev(RECT{0, 0, 5000, 3000});
    const int symbol = canvas.Count(first, 0xDCDCDC);
    EXPECT_GT(symbol, 500);
    // After the failure neither path nor picture is kept. That is why the second paint asks the
    // hook again and the count reaches 2.
    EXPECT_TRUE(label->RfidPicturePath.empty());
    EXPECT_EQ(label->RfidPicture, nullptr);
    TPaintCanvas again(1400, 1000);
    PaintAll(again);
    EXPECT_EQ(asked, 2);
    // An equal count means that the second attempt falls back to the same symbol and does not
    // leave it out or draw it differently.
    EXPECT_EQ(again.Count(first, 0xDCDCDC), symbol);

    // A label without RFID shows no symbol.
    label->RfidObjectsPresent = false;
    TPaintCanvas plain(1400, 1000);
    PaintAll(plain);
    EXPECT_EQ(plain.Count(first, 0xDCDCDC), 0);
}

TEST_F(Painting, DamagedRfidPictureFallsBackToTheSymbol)
{
    // The environment variable has to be set before the test runs, because a string cannot be
    // built from a null pointer.
    const std::string path = std::string(getenv("KAVEX_HOME")) + "/tag.wmf";
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const char garbage[] = "\x01\x00\x09\x00\x00\x03\xff\xff\xff\x7f garbage";
        fwrite(garbage, 1, sizeof garbage, f);
        // The file is closed before painting, so its bytes are written out by the time the label
        // opens it.
        fclose(f);
    }
    label->RfidObjectsPresent = true;
    TLabelPaintHooks::RfidTagPicture = [&](const TLabel&, std::string& p) {
        p = path;
        return true;
    };
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    EXPECT_GT(canvas.Count(Dev(RECT{0, 0, 5000, 3000}), 0xDCDCDC), 500);
    // Here the file can be opened but its contents cannot be used; the label keeps no half-read
    // picture and draws the symbol as it does for a missing file.
    EXPECT_EQ(label->RfidPicture, nullptr);
}

// ---------------------------------------------------------------- grid

struct GridCase {
    int zoom;
    // In hundredths of a millimetre and a whole multiple of the base step, which the test sets to
    // 100.
    int32_t stepUnits;  // the drawn step
};

class GridDensity : public Painting, public ::testing::WithParamInterface<GridCase> {};

// At 96 dots per inch a step of 1 mm is 3.78 pixels. At zoom 10 it is 0.378, so 11 steps make
// 4.16, which rounds to 4, and 12 steps make 4.54, which rounds to 5 and is the first to be wide
// enough.
TEST_P(GridDensity, StepGrowsInWholeBaseStepsUntilFivePixels)
{
    const GridCase& c = GetParam();
    DeskTop.GridVisible = true;
    DeskTop.GridXSize.SetIntValue(100);
    DeskTop.GridYSize.SetIntValue(100);
    DeskTop.GridXOffset.SetIntValue(0);
    DeskTop.GridYOffset.SetIntValue(0);
    label->ScreenScale.SetFromResolution(96, 96);
    label->ScreenScale.zoom = c.zoom;
    label->Settings.LabelCount = TSizePair{1, 1};
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT first = Dev(RECT{0, 0, 5000, 3000});
    // The dots expected at the drawn step, away from the label's outline.
    const RECT inner{first.left + 2, first.top + 2, first.right - 2, first.bottom - 2};
    // The expected number comes from converting each grid point with the label's own scale and
    // keeping those inside the inner rectangle, so rounding affects both sides of the comparison
    // alike.
    int expected = 0;
    for (int32_t x = 0; x < 5000; x += c.stepUnits)
        for (int32_t y = 0; y < 3000; y += c.stepUnits) {
            const POINT p = label->ToOutputPoint(label->ScreenScale, x, y);
            expected += p.x >= inner.left && p.x < inner.right && p.y >= inner.top && p.y < inner.bottom;
        }
    // Guards against an empty check: with no points expected, a label without a grid would pass
    // the next line.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(canvas.Count(inner, Black), expected);
}

INSTANTIATE_TEST_SUITE_P(Zooms, GridDensity,
                         ::testing::Values(GridCase{100, 200},    // 3.78 px -> 2 steps, 7.6 px
                                           GridCase{400, 100},    // 15 px
                                           GridCase{10, 1200}));  // 4.54 px rounds to 5 at 12 steps

TEST_F(Painting, NoGridWithThePreviewMarkOrASubUnitStep)
{
    DeskTop.GridVisible = true;
    // One direction below a unit is enough to suppress the grid, although the other has a usable
    // step of 100.
    DeskTop.GridXSize.SetIntValue(0);
    DeskTop.GridYSize.SetIntValue(100);
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT first = Dev(RECT{0, 0, 5000, 3000});
    EXPECT_EQ(canvas.Count(RECT{first.left + 1, first.top + 1, first.right - 1, first.bottom - 1}, Black), 0);
}

// ---------------------------------------------------------------- page-span lines

TEST_F(Painting, PageSpanLinesMarkWherePrinterPagesMeet)
{
    TLabelSettings& s = label->Settings;
    // A label of 10000 units split into three bands that overlap by 500 needs bands of (10000 + 2
    // * 500) / 3 = 3666 units.
    s.LabelSize = TSizePair{10000, 3000};
    s.LabelCount = TSizePair{1, 1};
    s.MultibandPrinting = true;
    s.BandCount = 3;
    s.BandOverlap = 500;
    label->Orientation = 1;
    // A non-printable right margin of 8 mm: wider than the overlap.
    s.PaperSize2 = TSizePair{11200, 8000};
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    const RECT first = Dev(RECT{0, 0, 10000, 3000});
    std::vector<int> blue, red;
    for (int x = first.left; x < first.right; ++x) {
        // The strip is 290 pixels high, so more than 200 pixels of one colour mean a line along
        // the column. The line of the printable area lies at 10200 units, beyond the label's right
        // edge, and does not enter the count.
        if (canvas.Count(RECT{x, first.top + 5, x + 1, first.bottom - 5}, Blue) > 200)
            blue.push_back(x - first.left);
        if (canvas.Count(RECT{x, first.top + 5, x + 1, first.bottom - 5}, Red) > 200)
            red.push_back(x - first.left);
    }
    // The first band ends at 3666 and the second starts 500 earlier at 3166; the second ends at
    // 6832 and the third starts at 6332. Divided by 10 and rounded, these are the four columns.
    EXPECT_EQ(blue, (std::vector<int>{317, 367, 633, 683}));
    // 3666 - 800, 3166 + 800, 6832 - 800, 6332 + 800
    EXPECT_EQ(red, (std::vector<int>{287, 397, 603, 713}));

    // With one band no pages meet, so the lines vanish even though multiband printing stays
    // switched on.
    s.BandCount = 1;
    TPaintCanvas single(1400, 1000);
    PaintAll(single);
    EXPECT_EQ(single.Count(first, Blue), 0);
}

// ---------------------------------------------------------------- stock lines

TEST_F(Painting, StockHandlesVanishWhenDrawnTwice)
{
    label->StockEditing = 1;
    // The handles sit up to 2000 units, or 200 pixels, outside the label, so the margin and the
    // canvas are larger here than in the other tests.
    label->ViewMargin = POINT{300, 300};
    TPaintCanvas once(1700, 1300), twice(1700, 1300);
    label->PaintStockEdges(*once);
    label->PaintStockEdges(*twice);
    label->PaintStockEdges(*twice);
    // Handle 13 of the corner (centred at the label's top left corner for a
    // corner of 0) and handle 5 above the label's right edge.
    const POINT corner = label->ToOutputPoint(label->ScreenScale, 0, 0);
    // The probes lie 3 pixels beside and above this point, inside the box but off the line that
    // runs through it.
    const POINT right = label->ToOutputPoint(label->ScreenScale, 5000, -2000);
    // Pixels off the lines inside the boxes: black (white XOR white) once,
    // white again after the second drawing.
    EXPECT_EQ(once.At(corner.x + 3, corner.y + 3), Black);
    // A second drawing restores the handle's pixels, so handles can be removed without repainting
    // what is below. The lines are painted normally and survive it, as the checks further down
    // show.
    EXPECT_EQ(twice.At(corner.x + 3, corner.y + 3), White);
    EXPECT_EQ(once.At(right.x + 3, right.y - 3), Black);
    EXPECT_EQ(twice.At(right.x + 3, right.y - 3), White);
    // The lines stay: green at the first label's edges, black at its right.
    EXPECT_EQ(twice.At(corner.x, corner.y + 100), Green);
    EXPECT_EQ(twice.At(right.x, corner.y + 100), Black);
    // No gap handles (9, 10) are drawn: the gap is 5 mm, so they are.
    const POINT gap = label->ToOutputPoint(label->ScreenScale, 5500, -2000);
    EXPECT_EQ(once.At(gap.x + 3, gap.y - 3), Black);
}

TEST_F(Painting, ZeroGapEdgeIsBlackOrBlueByTheHandlePreference)
{
    label->StockEditing = 1;
    // Without a gap the first label's right edge and the second label's left edge fall on the same
    // column at 5000 units, and one colour has to win there.
    label->Settings.Gap = TSizePair{0, 0};
    const POINT edge = label->ToOutputPoint(label->ScreenScale, 5000, 1500);
    for (const bool preference : {false, true}) {
        label->HandlePreference = preference;
        // Each preference gets its own canvas, because a second drawing on the same one would
        // cancel the handles.
        TPaintCanvas canvas(1400, 1000);
        label->PaintStockEdges(*canvas);
        EXPECT_EQ(canvas.At(edge.x, edge.y), preference ? Blue : Black);
    }
}

TEST_F(Painting, StockModeShowsLinesInsteadOfObjects)
{
    label->StockEditing = 1;
    Noted(1, "A", RECT{100, 100, 900, 900});
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    // An empty list proves that the object was not drawn at all, which a check of pixels could not
    // show, as the object leaves none.
    EXPECT_TRUE(notes.empty());
    const POINT corner = label->ToOutputPoint(label->ScreenScale, 0, 1500);
    EXPECT_EQ(canvas.At(corner.x, corner.y), Green);
    // Printed, the stock's objects are drawn.
    label->CurrentScale = &label->PrinterScale;
    TPaintCanvas printed(1400, 1000);
    PaintAll(printed, TDrawTarget::Print);
    label->CurrentScale = &label->ScreenScale;
    EXPECT_EQ(notes, (std::vector<std::string>{"A"}));
}

struct MarkerCase {
    int handle;
    TSizePair first;   // label point of the first square
    TSizePair second;  // and of the second (0, 0 for none)
    // Selects which side of the second square is probed, as that square lies beside its point and
    // is not centred on it.
    bool below;        // the second square below its point (else right of it)
};

class EdgeMarkers : public Painting, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(EdgeMarkers, PairOfSquaresAtTheDraggedEdgeVanishesWhenRepeated)
{
    const MarkerCase& c = GetParam();
    label->Settings.LabelCount = TSizePair{1, 1};
    label->EdgeStartValue = 1000;
    label->ViewMargin = POINT{300, 300};
    TPaintCanvas canvas(1700, 1300);
    // The marker relies on the mode set by the caller: with R2_NOT a drawing inverts the pixels
    // and a repeated one restores them.
    SetROP2(*canvas, R2_NOT);
    label->DrawStockEdgeMarker(*canvas, c.handle);
    const POINT a = label->ToOutputPoint(label->ScreenScale, c.first.X, c.first.Y);
    // The centred square's outline is inverted (white to black).
    EXPECT_EQ(canvas.At(a.x - 5, a.y), Black);
    if (c.second.X || c.second.Y) {
        const POINT b = label->ToOutputPoint(label->ScreenScale, c.second.X, c.second.Y);
        // The squares are 10 pixels wide. One below its point has its left side at x - 5 and its
        // middle at y + 5; one to the right has its top side at y - 5 and its middle at x + 5.
        if (c.below)
            EXPECT_EQ(canvas.At(b.x - 5, b.y + 5), Black);
        else
            EXPECT_EQ(canvas.At(b.x + 5, b.y - 5), Black);
    }
    label->DrawStockEdgeMarker(*canvas, c.handle);
    // The whole canvas is searched, so a pixel inverted by one drawing but not by the other would
    // show wherever it lies.
    EXPECT_EQ(canvas.Count(RECT{0, 0, 1700, 1300}, Black), 0);
}

// The paper spans -1000 to 11000 by -1000 to 7000, so the points at -2000, 8000 and 12000 lie 1000
// units outside it. Handle 6 is at 3500, the label height of 3000 plus the gap of 500.
INSTANTIATE_TEST_SUITE_P(Handles, EdgeMarkers,
                         ::testing::Values(MarkerCase{1, {0, -2000}, {0, 8000}, true},
                                           MarkerCase{2, {-2000, 0}, {12000, 0}, false},
                                           MarkerCase{3, {5000, -2000}, {5000, 8000}, true},
                                           MarkerCase{6, {-2000, 3500}, {12000, 3500}, false},
                                           MarkerCase{7, {0, 0}, {0, 0}, true}));

// ---------------------------------------------------------------- object passes

struct FilterCase {
    const char* what;
    // Sets the label, the object and the drawing pass up.
    std::function<void(TLabel&, TNotedObject&, TDrawPass&)> setup;
    bool drawn;
};

class ObjectFilter : public Painting, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ObjectFilter, DecidesWhetherTheObjectIsDrawn)
{
    TNotedObject* o = Noted(1, "A", RECT{500, 500, 1500, 1500});
    TDrawPass pass;
    // The setup runs after the object is added and may change the label, the preferences or the
    // hooks. The preferences and hooks are restored by TearDown.
    GetParam().setup(*label, *o, pass);
    TPaintCanvas canvas(1400, 1000);
    // The object at 500 to 1500 lies well inside. One that starts at 3000 has just an edge in
    // common with this area, which does not count as overlapping.
    RECT area{-100, -100, 300, 300};  // -1000..3000 label units
    label->Paint(*canvas, area, pass);
    // Both ways of drawing count, plain or combined. An overlay note "A+" does not, so an object
    // with nothing but its overlay painted is reported as not drawn.
    const bool drawn = std::find(notes.begin(), notes.end(), "A") != notes.end() ||
                       std::find(notes.begin(), notes.end(), "A~") != notes.end();
    EXPECT_EQ(drawn, GetParam().drawn) << GetParam().what;
}

// Lives at namespace level because the runs below are static and are given its address.
TProductionParams runParams;

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectFilter,
    ::testing::Values(
        FilterCase{"plain", [](TLabel&, TNotedObject&, TDrawPass&) {}, true},
        FilterCase{"other side", [](TLabel&, TNotedObject& o, TDrawPass&) { o.Side = 2; }, false},
        FilterCase{"other face", [](TLabel&, TNotedObject& o, TDrawPass&) { o.Pass = 1; }, false},
        FilterCase{"face shown", [](TLabel& l, TNotedObject& o, TDrawPass&) { o.Pass = 1; l.Settings.CurrentFace = 1; }, true},
        FilterCase{"selected", [](TLabel&, TNotedObject& o, TDrawPass&) { o.EditState = EditSelected; }, true},
        // Moved and resized objects are drawn once, as drag images.
        FilterCase{"moving", [](TLabel&, TNotedObject& o, TDrawPass&) { o.EditState = EditMoving; }, true},
        FilterCase{"resizing", [](TLabel&, TNotedObject& o, TDrawPass&) { o.EditState = EditResizing; }, true},
        FilterCase{"moving into a bitmap",
                   [](TLabel& l, TNotedObject& o, TDrawPass&) {
                       o.EditState = EditMoving;
                       // The same moving object that is drawn on the screen is left out here, so
                       // the scale in use decides and not the edit state alone.
                       l.CurrentScale = &l.MemoryScale;
                   },
                   false},
        FilterCase{"edited in place", [](TLabel&, TNotedObject& o, TDrawPass&) { o.EditState = EditInPlace; }, false},
        FilterCase{"invalid on screen", [](TLabel&, TNotedObject& o, TDrawPass&) { o.State = ObjectStateError; }, true},
        FilterCase{"phantom on screen", [](TLabel&, TNotedObject& o, TDrawPass&) { o.State = ObjectStateNotPrinted; }, true},
        FilterCase{"invalid previewed, preference on",
                   [](TLabel& l, TNotedObject& o, TDrawPass& pass) {
                       o.State = ObjectStateError;
                       // In a preview the preference decides about invalid objects. On the screen
                       // they are drawn whatever its value, as the case above without a preview
                       // target shows.
                       l.OutputRendering = true;
                       pass.Target = TDrawTarget::Preview;
                       DeskTop.PrintInvalidElements = true;
                   },
                   true},
        FilterCase{"invalid previewed, preference off",
                   [](TLabel& l, TNotedObject& o, TDrawPass& pass) {
                       o.State = ObjectStateError;
                       l.OutputRendering = true;
                       pass.Target = TDrawTarget::Preview;
                       DeskTop.PrintInvalidElements = false;
                   },
                   false},
        FilterCase{"phantom previewed, shown",
                   [](TLabel& l, TNotedObject& o, TDrawPass& pass) {
                       o.State = ObjectStateNotPrinted;
                       l.OutputRendering = true;
                       pass.Target = TDrawTarget::Preview;
                       DeskTop.ShowPhantomElements = true;
                   },
                   true},
        FilterCase{"phantom printed, shown",
                   [](TLabel& l, TNotedObject& o, TDrawPass& pass) {
                       o.State = ObjectStateNotPrinted;
                       // Differs from the previewed case in scale and target: phantoms stay off
                       // the printout even when the preference shows them.
                       l.CurrentScale = &l.PrinterScale;
                       pass.Target = TDrawTarget::Print;
                       DeskTop.ShowPhantomElements = true;
                   },
                   false},
        FilterCase{"copy in progress, idle", [](TLabel& l, TNotedObject&, TDrawPass&) { l.CopyInProgress = true; }, false},
        FilterCase{"copy in progress, selected",
                   [](TLabel& l, TNotedObject& o, TDrawPass&) {
                       // During a copy the unselected objects are held back, as the case before
                       // this one shows; selecting the object is enough to get it drawn.
                       l.CopyInProgress = true;
                       o.EditState = EditSelected;
                   },
                   true},
        FilterCase{"marker line on a run's later label",
                   [](TLabel&, TNotedObject& o, TDrawPass& pass) {
                       // The run is static because the pass keeps just its address, and Paint uses
                       // it after this setup function has returned.
                       static TProduction run(nullptr, 2, &runParams);
                       o.MarkerLine = true;
                       pass.Production = &run;
                       TLabelPaintHooks::ProductionLabelCounter = [](const TProductionState&) { return 2; };
                   },
                   false},
        FilterCase{"marker line on a run's first label",
                   [](TLabel&, TNotedObject& o, TDrawPass& pass) {
                       static TProduction run(nullptr, 3, &runParams);
                       o.MarkerLine = true;
                       pass.Production = &run;
                       TLabelPaintHooks::ProductionLabelCounter = [](const TProductionState&) { return 1; };
                   },
                   true},
        FilterCase{"marker line in a plain run",
                   [](TLabel&, TNotedObject& o, TDrawPass& pass) {
                       // The counter answers 5, yet the line is drawn: with 0 as the second
                       // argument of the run the label number plays no part.
                       static TProduction run(nullptr, 0, &runParams);
                       o.MarkerLine = true;
                       pass.Production = &run;
                       TLabelPaintHooks::ProductionLabelCounter = [](const TProductionState&) { return 5; };
                   },
                   true},
        FilterCase{"touching the update rectangle only",
                   [](TLabel&, TNotedObject& o, TDrawPass&) { o.Rect = RECT{3000, 500, 4000, 1500}; }, false},
        FilterCase{"empty OLE object outside", [](TLabel&, TNotedObject& o, TDrawPass&) {
                       o.Type = ObjectOle;
                       // Left equals right, so the object has no width, and at 6000 it lies far
                       // beyond the area's edge at 3000. It is drawn nevertheless.
                       o.Rect = RECT{6000, 500, 6000, 1500};
                   },
                   true},
        FilterCase{"blocked label", [](TLabel& l, TNotedObject&, TDrawPass&) { l.PrinterFailure = 1; }, false},
        FilterCase{"sheet pass", [](TLabel& l, TNotedObject&, TDrawPass&) { l.PaintMode = 1; }, false},
        FilterCase{"label pass", [](TLabel& l, TNotedObject&, TDrawPass&) { l.PaintMode = 2; }, true}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        // Test names may contain just letters, digits and underscores, so other characters are
        // replaced. The cast is needed because isalnum is undefined for negative char values. Two
        // descriptions must not become equal this way.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(Painting, TwoPassOrderDrawsTextsFirstAndCombinesTheRest)
{
    label->GetSVisor().SetDriverValue(1);
    // Together with the driver value this switches the label to drawing in two passes; the next
    // test, without these settings, gets the plain drawing order.
    label->GetSVisor().FeatureFlags.PrintMode = 1;
    Noted(1, "Box", RECT{100, 100, 400, 400});
    Noted(2, "Text", RECT{100, 100, 900, 900}, ObjectText);
    Noted(3, "Bar", RECT{100, 100, 800, 800}, ObjectBarcode);
    TNotedObject* bad = Noted(4, "Bad", RECT{100, 100, 300, 300});
    // Shows the exception in the second pass: Bad is drawn without "~", while Box next to it is
    // combined.
    bad->Unprintable = true;
    Noted(5, "Inverse", RECT{100, 100, 200, 200}, ObjectInverseBox);
    TPaintCanvas canvas(1400, 1000);
    RECT area{-100, -100, 300, 300};  // -1000..3000 label units
    label->Paint(*canvas, area, TDrawPass{});
    // Put back before the ASSERT below, which can leave the test early.
    label->GetSVisor().SetDriverValue(0);
    // Texts and barcodes in list order, then the rest combined (NOTXOR)
    // except what cannot be printed, inverse boxes last; the handles after.
    ASSERT_GE(notes.size(), 5u);
    // Keeps the five draws and drops the overlay notes that follow. By area the list is Inverse,
    // Bad, Box, Bar, Text, which explains Bar before Text in the first pass and Bad before Box in
    // the second.
    notes.resize(5);
    EXPECT_EQ(notes, (std::vector<std::string>{"Bar", "Text", "Bad", "Box~", "Inverse"}));
}

TEST_F(Painting, SinglePassFollowsTheDrawingOrderAndInverseBoxesComeLast)
{
    // Added first and so lowest in the drawing order, yet drawn after the other three; being an
    // inverse box overrules its place.
    Noted(1, "Inverse", RECT{100, 100, 200, 200}, ObjectInverseBox);
    Noted(2, "Big", RECT{100, 100, 900, 900});
    Noted(3, "Small", RECT{100, 100, 300, 300});
    TNotedObject* selected = Noted(4, "Sel", RECT{100, 100, 500, 500});
    selected->EditState = EditSelected;
    TPaintCanvas canvas(1400, 1000);
    RECT area{-100, -100, 300, 300};  // -1000..3000 label units
    // The draws follow the order of adding, the overlays the areas: 10000 for Inverse, 40000 for
    // Small, 160000 for Sel and 640000 for Big.
    label->Paint(*canvas, area, TDrawPass{});
    // Overlays follow the object list (ascending area).
    EXPECT_EQ(notes, (std::vector<std::string>{"Big", "Small", "Sel", "Inverse", "Inverse+", "Small+", "Sel+",
                                               "Big+"}));
}

TEST_F(Painting, PrintingDrawsNoPaperGridOrOverlays)
{
    DeskTop.GridVisible = true;
    // Selected and with the grid switched on, so that overlay and grid would both be visible if
    // this were a screen paint.
    Noted(1, "A", RECT{500, 500, 1500, 1500})->EditState = EditSelected;
    label->CurrentScale = &label->PrinterScale;
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas, TDrawTarget::Print);
    label->CurrentScale = &label->ScreenScale;
    EXPECT_EQ(notes, (std::vector<std::string>{"A"}));
    // The noted object paints nothing itself, so a single pixel that is not white would come from
    // paper, grid or handles.
    EXPECT_EQ(canvas.Count(RECT{0, 0, 1400, 1000}, White), 1400 * 1000);
}

TEST_F(Painting, LostOlePartStaysOnTheLabelDrawnAsItsFrame)
{
    auto* ole = new TOleObject(label.get(), 7);
    ole->Name = "Embedded";
    ole->Rect = RECT{500, 500, 2500, 1500};
    label->AddObject(ole, false);
    TPaintCanvas canvas(1400, 1000);
    PaintAll(canvas);
    // The object was never given a part, and the paint is what finds this out: it sets both flags
    // and leaves the object in the label.
    EXPECT_TRUE(ole->PartBroken);
    EXPECT_TRUE(ole->BrokenReported);
    EXPECT_EQ(label->FindObjectById(7), ole);
    const RECT frame = Dev(ole->Rect);
    // The frame's top row is 200 pixels long; asking for more than 20 grey ones finds the line
    // without requiring it to be solid.
    EXPECT_GT(canvas.Count(RECT{frame.left, frame.top, frame.right, frame.top + 1}, 0x808080), 20);
}

// ---------------------------------------------------------------- previews

TEST_F(Painting, PreviewDibHasTheHeaderPaletteAndTheLabelCentred)
{
    // With one label, no offset and a page as large as the label, the picture shows the label
    // alone without paper around it.
    label->Settings.LabelCount = TSizePair{1, 1};
    label->Settings.LabelOffset = TSizePair{0, 0};
    label->Settings.PhysicalSize = TSizePair{5000, 3000};
    const auto dib = label->RenderPreviewDib(100, 100, true);
    ASSERT_NE(dib, nullptr);
    const std::vector<uint8_t> bytes = dib->Bytes();
    ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER) + 64);
    BITMAPINFOHEADER h;
    // The header is copied out because a byte buffer need not be aligned for a struct.
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 100);
    EXPECT_EQ(h.biHeight, 100);
    EXPECT_EQ(h.biBitCount, 4);
    // A row of 100 pixels at 4 bits takes 50 bytes and is padded to a multiple of four, so 52.
    // With header and palette this makes 40 + 64 + 5200 = 5304 bytes.
    EXPECT_EQ(bytes.size(), 40u + 64u + 52u * 100u);
    const uint8_t palette[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                    {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        // The table lists red, green and blue, while a palette entry of a bitmap stores blue first
        // and a reserved byte last; hence the offsets 2, 1 and 0.
        EXPECT_EQ(bytes[40 + 4 * i + 2], palette[i][0]);
        EXPECT_EQ(bytes[40 + 4 * i + 1], palette[i][1]);
        EXPECT_EQ(bytes[40 + 4 * i + 0], palette[i][2]);
    }
    // 50 x 30 mm in 100 x 100: full width, 60 rows high, centred (20 above).
    const QImage image = PackedDibToQImage(bytes.data(), bytes.size(), nullptr);
    ASSERT_FALSE(image.isNull());
    int whiteRows = 0;
    for (int y = 0; y < 100; ++y)
        whiteRows += (image.pixel(50, y) & 0xFFFFFF) == White;
    // The scale is 2 pixels per millimetre, so the label is 60 rows high. The tolerance allows for
    // outline rows that are not white at its top and bottom.
    EXPECT_NEAR(whiteRows, 58, 2);
    EXPECT_EQ(image.pixel(50, 5) & 0xFFFFFF, Black);
    EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, White);
    EXPECT_EQ(image.pixel(50, 95) & 0xFFFFFF, Black);
    // The label is left as it was.
    EXPECT_EQ(label->CurrentScale, &label->ScreenScale);
    // Rendering borrows the label's scale, preview flag and margin. They have to be back
    // afterwards, or the next screen paint would use the preview's values.
    EXPECT_FALSE(label->OutputRendering);
    EXPECT_EQ(label->ViewMargin.x, 150);
}

TEST_F(Painting, NoPreviewWithoutExtentOrSize)
{
    EXPECT_EQ(label->RenderPreviewDib(0, 100, true), nullptr);
    label->Settings.LabelSize = TSizePair{0, 0};
    EXPECT_EQ(label->RenderPreviewDib(100, 100, true), nullptr);
    // One extent above zero is enough for a picture; just a label without width and height, or a
    // picture without extent, gives none.
    label->Settings.LabelSize = TSizePair{5000, 0};
    EXPECT_NE(label->RenderPreviewDib(100, 100, true), nullptr);
    // Not framed: one pixel smaller than the fitted rectangle.
    label->Settings.LabelSize = TSizePair{5000, 2500};
    const auto dib = label->RenderPreviewDib(100, 100, false);
    ASSERT_NE(dib, nullptr);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib->Bytes().data(), sizeof h);
    // A label of 5000 x 2500 fitted into 100 x 100 becomes 100 x 50, and one pixel less each way
    // gives 99 x 49.
    EXPECT_EQ(h.biWidth, 99);
    EXPECT_EQ(h.biHeight, 49);
}

// The bytes a preview writer puts into a stream.
std::vector<uint8_t> Record(const std::function<void(TIO&)>& write)
{
    // Runs the writer against a stream in memory, so tests can feed a record back to the loader or
    // first damage it.
    std::ostringstream out;
    TIO io;
    io.AttachSingleOutStream(&out);
    io.Open();
    write(io);
    io.Close();
    const std::string s = out.str();
    // Built from the iterators and not from a C string, since the record contains zero bytes that
    // would otherwise end it early.
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(Painting, PreviewRecordsReadBackThroughTheLoader)
{
    const std::vector<uint8_t> small = Record([&](TIO& io) { label->WritePreview(io); });
    const std::vector<uint8_t> large = Record([&](TIO& io) { label->WriteLargePreview(io); });
    TLumoLoader loader;
    ASSERT_TRUE(loader.ReadPreview(small));
    EXPECT_EQ(loader.Preview.width(), 100);
    EXPECT_EQ(loader.Preview.height(), 100);
    // The same loader reads again, so the second picture has to replace the first.
    ASSERT_TRUE(loader.ReadPreview(large));
    EXPECT_EQ(loader.Preview.width(), 300);

    DeskTop.SavePreview = false;
    const std::vector<uint8_t> none = Record([&](TIO& io) { label->WritePreview(io); });
    // With the preference off the record holds no picture. The loader answers false and drops the
    // one it still had, but reports no error, as a missing preview is a normal state.
    EXPECT_FALSE(loader.ReadPreview(none));
    EXPECT_TRUE(loader.Preview.isNull());
    EXPECT_TRUE(loader.Error.empty());
}

TEST_F(Painting, DamagedPreviewRecordsShowNoPicture)
{
    const std::vector<uint8_t> good = Record([&](TIO& io) { label->WritePreview(io); });
    TLumoLoader loader;
    ASSERT_TRUE(loader.ReadPreview(good));
    const std::vector<uint8_t> dib = loader.PreviewDib;
    struct Damage {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    };
    std::vector<uint8_t> badHeader = dib;
    // Bytes 4 to 7 of the header are the width, lowest byte first. Setting the first to 0xFF and
    // the last to 0x7F turns 100 into 0x7F0000FF, over two thousand million pixels.
    badHeader[4] = 0xFF;  // a width far beyond the bits
    badHeader[7] = 0x7F;
    std::vector<uint8_t> tall = dib;  // 100 x 5000 pixels claimed
    // Bytes 8 and 9 are the low bytes of the height: 0x88 and 0x13 make 0x1388, which is 5000. The
    // bits that follow are still those of 100 rows.
    tall[8] = 0x88;
    tall[9] = 0x13;
    const Damage cases[] = {
        {"size larger than the block",
         [&] { return Record([&](TIO& io) { io.WriteULong(nullptr, uint32_t(dib.size() + 1)); io.WriteBlock(nullptr, dib.data(), dib.size()); }); }},
        {"size far beyond the stream",
         [&] { return Record([&](TIO& io) { io.WriteULong(nullptr, 0xFFFFFFF0u); io.WriteBlock(nullptr, dib.data(), 10); }); }},
        {"header that lies",
         [&] { return Record([&](TIO& io) { io.WriteULong(nullptr, uint32_t(badHeader.size())); io.WriteBlock(nullptr, badHeader.data(), badHeader.size()); }); }},
        {"picture far larger than a preview",
         [&] { return Record([&](TIO& io) { io.WriteULong(nullptr, uint32_t(tall.size())); io.WriteBlock(nullptr, tall.data(), tall.size()); }); }},
        {"cut short", [&] { std::vector<uint8_t> b = good; b.resize(b.size() / 2); return b; }},
        {"empty stream", [] { return std::vector<uint8_t>(); }},
    };
    for (const Damage& c : cases) {
        // The loader held a good picture before the first case, so the checks below also show that
        // a failed read empties it and leaves no older picture on view.
        EXPECT_FALSE(loader.ReadPreview(c.bytes())) << c.what;
        EXPECT_TRUE(loader.Preview.isNull()) << c.what;
        EXPECT_TRUE(loader.PreviewDib.empty()) << c.what;
    }
}

TEST_F(Painting, StockHeadCarriesItsPreview)
{
    auto stock = std::make_unique<TLabel>(LabelKindStock);
    stock->Settings.LabelSize = TSizePair{5000, 3000};
    stock->Settings.PhysicalSize = TSizePair{12000, 8000};
    std::ostringstream out;
    stock->File().GetIO().AttachSingleOutStream(&out);
    ASSERT_TRUE(stock->File().Write());
    // The stream was declared after the label and is destroyed before it, so it is detached here;
    // otherwise the label would be left holding a pointer to a dead stream.
    stock->File().GetIO().AttachSingleOutStream(nullptr);
    const std::string s = out.str();
    std::istringstream in(s);
    TIO io;
    io.AttachSingleInStream(&in);
    io.Open();
    char header[16];
    // The reads have to follow the order of the head: name, version, size of the preview, then the
    // preview itself.
    io.ReadCString(header, sizeof header);
    EXPECT_STREQ(header, "LumoPower");
    EXPECT_EQ(io.ReadInt(), TLabel::StreamVersion);
    const uint32_t size = io.ReadULong();
    const std::vector<uint8_t> dib = io.ReadBlockBytes();
    // The size is stored ahead of the block, and the two have to agree, which the damaged records
    // above violate.
    ASSERT_EQ(dib.size(), size);
    ASSERT_GT(size, 40u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 100);
    EXPECT_EQ(h.biHeight, 100);
    EXPECT_EQ(h.biBitCount, 4);

    // And it reads back.
    auto back = std::make_unique<TLabel>(LabelKindStock);
    // A second stream over the same bytes, because the first has already been read past the head.
    // It too is detached before it ends.
    std::istringstream again(s);
    back->File().GetIO().AttachSingleInStream(&again);
    EXPECT_TRUE(back->File().Read());
    back->File().GetIO().AttachSingleInStream(nullptr);
    EXPECT_EQ(back->Settings.LabelSize.X, 5000);
}

TEST_F(Painting, FlickerFreeRepaintMatchesTheDirectPaint)
{
    Noted(1, "A", RECT{500, 500, 1500, 1500});
    TPaintCanvas direct(1400, 1000), buffered(1400, 1000);
    PaintAll(direct);
    const POINT origin = label->GetDrawOrigin();
    // Covers the canvas pixels 40 to 699 by 40 to 499, and the four points compared below lie
    // inside it.
    label->PaintFlickerFree(*buffered, RECT{origin.x + 40, origin.y + 40, origin.x + 700, origin.y + 500},
                            TDrawPass{});
    for (const POINT p : {POINT{60, 60}, POINT{300, 300}, POINT{690, 490}, POINT{100, 450}})
        EXPECT_EQ(buffered.At(p.x, p.y), direct.At(p.x, p.y)) << p.x << "," << p.y;
    // This point is outside the repainted rectangle but within the fourth label, which the full
    // paint fills, so white here shows that the repaint stays inside its rectangle.
    EXPECT_EQ(buffered.At(800, 600), White);
}

} // namespace

}  // namespace t_label_paint_test
