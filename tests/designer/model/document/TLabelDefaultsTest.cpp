// The geometry of a new label from LUMO.INI, and stock editing: the handle
// under a point, the drag of each handle with its limits, and the paper
// put into the device mode at the release.
#include "tests/designer/model/LabelViewRecorder.h"
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/document/TLabelSettingsBlock.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/ui/view/TCommonViewData.h"
#include "platform/win/folders/Folders.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "drivers/VirtualLabelPrinter.h"

namespace t_label_defaults_test {

using namespace edittest;

namespace {

// ---------------------------------------------------------------- LUMO.INI

struct DefaultsCase {
    const char* name;
    const char* section; // null: no LUMO.INI
    TSizePair size, offset, gap, count;
};

class LabelDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(LabelDefaults, NewLabelsTakeThemWithFallbacks)
{
    const DefaultsCase& c = GetParam();
    if (c.section)
        testsupport::WriteFile(WindowsFolder() + "/LUMO.INI", std::string("[LABEL DEFAULTS]\r\n") + c.section);
    DropProfileCache();
    TLabel label;
    EXPECT_EQ(label.Settings.LabelSize, c.size);
    EXPECT_EQ(label.Settings.LabelOffset, c.offset);
    EXPECT_EQ(label.Settings.Gap, c.gap);
    EXPECT_EQ(label.Settings.LabelCount, c.count);
    DropProfileCache();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelDefaults,
    ::testing::Values(
        DefaultsCase{"NoFile", nullptr, {10000, 6000}, {0, 0}, {0, 0}, {1, 1}},
        DefaultsCase{"EmptySection", "", {10000, 6000}, {0, 0}, {0, 0}, {1, 1}},
        DefaultsCase{"Given",
                     "Width=5000\r\nHeight=2500\r\nX Offset=300\r\nY Offset=200\r\nX Gap=250\r\nY Gap=100\r\n"
                     "X Web=3\r\nY Web=2\r\n",
                     {5000, 2500}, {300, 200}, {250, 100}, {3, 2}},
        DefaultsCase{"ZeroSize", "Width=0\r\nHeight=0\r\n", {10000, 6000}, {0, 0}, {0, 0}, {1, 1}},
        DefaultsCase{"NotNumbers", "Width=wide\r\nHeight=high\r\nX Gap=none\r\n", {10000, 6000}, {0, 0}, {0, 0}, {1, 1}},
        DefaultsCase{"LeadingDigits", "Width=4200mm\r\nX Offset=12abc\r\n", {4200, 6000}, {12, 0}, {0, 0}, {1, 1}},
        DefaultsCase{"OutOfRange", "Width=-5\r\nHeight=99999999999\r\nX Offset=-40\r\nX Web=0\r\nY Web=-3\r\n",
                     {10000, 1000000}, {0, 0}, {0, 0}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stock editing

long& Answer()
{
    static long value = -1;
    return value;
}

// One pixel is one label unit, so stock handles are 10 units square. The
// paper is 12000 x 8000 with two labels of 5000 x 3000 across and down.
class StockEdit : public EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        TLabelSettings& s = label->Settings;
        s.PaperSize = TSizePair{12000, 8000};
        s.PaperSize2 = TSizePair{11000, 7500};
        s.PaperSize.X = 12000;
        s.PaperSize.Y = 8000;
        s.LabelOffset = TSizePair{500, 400};
        s.LabelSize = TSizePair{5000, 3000};
        s.Gap = TSizePair{200, 100};
        s.LabelCount = TSizePair{2, 2};
        s.Corner.X = 400;
        s.Corner.Y = 600;
        s.Sheets = 1;
        label->StockEditing = 1;
    }
};

struct HitCase {
    const char* name;
    POINT at;
    bool sheets;
    int handle;
};

class StockHit : public StockEdit, public ::testing::WithParamInterface<HitCase> {};

TEST_P(StockHit, FindsTheHandleOnTheDimensionLines)
{
    const HitCase& c = GetParam();
    label->Settings.Sheets = c.sheets ? 1 : 0;
    EXPECT_EQ(label->HitTestStockHandle(c.at), c.handle);
}

// Top line at y -1400, bottom line at 8600, left line at x -1500, right
// line at 12500.
INSTANTIATE_TEST_SUITE_P(
    Cases, StockHit,
    ::testing::Values(HitCase{"CornerX", {200, 0}, true, 7}, HitCase{"CornerY", {0, 300}, true, 8},
                      HitCase{"OffsetXTop", {0, -1400}, true, 1}, HitCase{"OffsetXBottom", {0, 8600}, true, 1},
                      HitCase{"BoxLeftEdgeIn", {-5, -1400}, true, 1}, HitCase{"BoxRightEdgeOut", {5, -1400}, true, 0},
                      HitCase{"WidthTop", {5000, -1400}, true, 3}, HitCase{"WidthBottom", {5000, 8600}, true, 3},
                      HitCase{"GapXTop", {5200, -1405}, true, 5}, HitCase{"OffsetYLeft", {-1500, 0}, true, 2},
                      HitCase{"OffsetYRight", {12500, 0}, true, 2}, HitCase{"HeightLeft", {-1500, 3000}, true, 4},
                      HitCase{"GapYRight", {12500, 3100}, true, 6}, HitCase{"OnThePaper", {2000, 2000}, true, 0},
                      HitCase{"FarOutside", {0, -3000}, true, 0},
                      // A roll has no gap handles and its width handle only on the top line.
                      HitCase{"RollWidthTop", {5000, -1400}, false, 3},
                      HitCase{"RollWidthBottom", {5000, 8600}, false, 0},
                      HitCase{"RollGapX", {5200, -1400}, false, 0}, HitCase{"RollGapY", {-1500, 3100}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockEdit, ThePreferenceChoosesTheGapWhereBothLie)
{
    label->Settings.Gap = TSizePair{0, 0};
    label->HandlePreference = true;
    EXPECT_EQ(label->HitTestStockHandle(POINT{5000, -1400}), 5);
    EXPECT_EQ(label->HitTestStockHandle(POINT{-1500, 3000}), 6);
    label->HandlePreference = false; // the view inverts it at the release
    EXPECT_EQ(label->HitTestStockHandle(POINT{5000, -1400}), 3);
    EXPECT_EQ(label->HitTestStockHandle(POINT{-1500, 3000}), 4);
    // A gap wider than a third of a handle keeps the width handle.
    label->Settings.Gap = TSizePair{4, 0};
    label->HandlePreference = true;
    EXPECT_EQ(label->HitTestStockHandle(POINT{5000, -1400}), 3);
}

TEST_F(StockEdit, OutsideStockModeTheObjectHandlesHit)
{
    label->StockEditing = 0;
    TObject* o = Add(1, "A", RECT{100, 100, 200, 150});
    TObject* locked = Add(2, "L", RECT{300, 100, 400, 150});
    locked->Locked = true;
    EXPECT_EQ(label->HitTestStockHandle(POINT{150, 120}), 0); // nothing selected
    label->SetObjectSelected(o, true);
    label->SetObjectSelected(locked, true);
    EXPECT_EQ(label->HitTestStockHandle(POINT{150, 120}), 1);  // inside
    EXPECT_EQ(label->HitTestStockHandle(POINT{97, 97}), 3);    // top-left handle 0
    EXPECT_EQ(label->HitTestStockHandle(POINT{202, 152}), 11); // bottom-right handle 8
    EXPECT_EQ(label->HitTestStockHandle(POINT{350, 120}), 0);  // locked
    EXPECT_EQ(label->HitTestStockHandle(POINT{500, 500}), 0);
    o->HandleMask = 0x55; // corners only: an edge handle moves
    EXPECT_EQ(label->HitTestStockHandle(POINT{150, 97}), 1);
    EXPECT_EQ(label->HitTestStockHandle(POINT{202, 152}), 11);
}

struct DragCase {
    const char* name;
    bool sheets;
    int handle;
    POINT delta;
    int32_t cornerX;
    // Expected X members afterwards.
    int32_t offset, size, gap, columns, corner, physical, printable, paper;
};

class StockDrag : public StockEdit, public ::testing::WithParamInterface<DragCase> {};

TEST_P(StockDrag, MovesTheValueWithinItsLimits)
{
    const DragCase& c = GetParam();
    TLabelSettings& s = label->Settings;
    s.Sheets = c.sheets ? 1 : 0;
    s.Corner.X = c.cornerX;
    label->NoteStockEdgeValue(c.handle);
    label->BeginStockDrag();
    // A few moves on the way count nothing: each is measured from the press.
    label->MoveStockEdge(c.handle, POINT{c.delta.x / 2, c.delta.y / 2});
    label->MoveStockEdge(c.handle, c.delta);
    EXPECT_EQ(s.LabelOffset.X, c.offset);
    EXPECT_EQ(s.LabelSize.X, c.size);
    EXPECT_EQ(s.Gap.X, c.gap);
    EXPECT_EQ(s.LabelCount.X, c.columns);
    EXPECT_EQ(s.Corner.X, c.corner);
    EXPECT_EQ(s.PaperSize.X, c.physical);
    EXPECT_EQ(s.PaperSize2.X, c.printable);
    EXPECT_EQ(s.PaperSize.X, c.paper);
    // The unit values follow.
    EXPECT_EQ(s.LabelSizeUnits.X.GetIntValue(), s.LabelSize.X);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StockDrag,
    ::testing::Values(
        // Sheets: the second column no longer fits.
        DragCase{"Wider", true, 3, {2000, 0}, 400, 500, 7000, 200, 1, 400, 12000, 11000, 12000},
        DragCase{"WiderThanPaper", true, 3, {8000, 0}, 400, 500, 11500, 0, 1, 400, 12000, 11000, 12000},
        DragCase{"Narrowest", true, 3, {-4500, 0}, 4000, 500, 1000, 200, 9, 1000, 12000, 11000, 12000},
        DragCase{"OffsetNotNegative", true, 1, {-1000, 0}, 400, 0, 5000, 200, 2, 400, 12000, 11000, 12000},
        DragCase{"OffsetToPaperEnd", true, 1, {9000, 0}, 400, 7000, 5000, 0, 1, 400, 12000, 11000, 12000},
        DragCase{"GapGrows", true, 5, {2000, 0}, 400, 500, 5000, 2200, 1, 400, 12000, 11000, 12000},
        DragCase{"CornerDoubles", true, 7, {100, 0}, 400, 500, 5000, 200, 2, 600, 12000, 11000, 12000},
        DragCase{"CornerNotNegative", true, 7, {-1000, 0}, 400, 500, 5000, 200, 2, 0, 12000, 11000, 12000},
        DragCase{"CornerAtMostLabel", true, 7, {9000, 0}, 400, 500, 5000, 200, 2, 5000, 12000, 11000, 12000},
        // A roll's paper follows offset plus label; it has no gap handle.
        DragCase{"RollWider", false, 3, {2000, 0}, 400, 500, 7000, 200, 2, 400, 7500, 7500, 7500},
        DragCase{"RollOffsetToMaxPaper", false, 1, {200000, 0}, 400, 136400, 5000, 200, 2, 400, 141400, 141400,
                 141400},
        DragCase{"RollGapStays", false, 5, {1000, 0}, 400, 500, 5000, 200, 2, 400, 12000, 11000, 12000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockEdit, RowsFollowTheHeight)
{
    label->NoteStockEdgeValue(4);
    label->BeginStockDrag();
    label->MoveStockEdge(4, POINT{0, -1500}); // 1500 high: (8000 - 1500 - 400) / 1600 + 1
    EXPECT_EQ(label->Settings.LabelSize.Y, 1500);
    EXPECT_EQ(label->Settings.LabelCount.Y, 4);
    EXPECT_EQ(label->Settings.Corner.Y, 600);
    label->MoveStockEdge(4, POINT{0, -2800}); // never below 1000; the corner shrinks with it
    EXPECT_EQ(label->Settings.LabelSize.Y, 1000);
    label->Settings.Corner.Y = 1500;
    label->MoveStockEdge(4, POINT{0, -2500});
    EXPECT_EQ(label->Settings.Corner.Y, 1000);
}

struct ReleaseCase {
    const char* name;
    bool sheets;
    short orientation;
    int widthDelta;
    short paperWidth, paperLength; // 0: the device mode is not touched
};

class StockRelease : public StockEdit, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(StockRelease, PutsARollsPaperIntoTheDeviceMode)
{
    const ReleaseCase& c = GetParam();
    label->Settings.Sheets = c.sheets ? 1 : 0;
    TDevModeBuffer mode("Roll printer");
    mode.Get()->dmOrientation = c.orientation;
    mode.Get()->dmPaperWidth = 1;
    mode.Get()->dmPaperLength = 2;
    label->GetPrinter().SetDevMode(mode);
    label->NoteStockEdgeValue(3);
    label->BeginStockDrag();
    EXPECT_TRUE(label->StockDragActive);
    if (c.widthDelta != 0)
        label->MoveStockEdge(3, POINT{c.widthDelta, 0});
    label->ApplyPaperSizeToDevMode();
    EXPECT_FALSE(label->StockDragActive);
    const DEVMODE& dm = label->GetPrinter().GetDevMode();
    EXPECT_EQ(dm.dmPaperWidth, c.paperWidth ? c.paperWidth : 1);
    EXPECT_EQ(dm.dmPaperLength, c.paperLength ? c.paperLength : 2);
}

// The roll becomes 500 + 7000 wide; its length is the printable 7500.
INSTANTIATE_TEST_SUITE_P(Cases, StockRelease,
                         ::testing::Values(ReleaseCase{"Portrait", false, 1, 2000, 750, 750},
                                           ReleaseCase{"Landscape", false, 2, 2500, 750, 800},
                                           ReleaseCase{"Unchanged", false, 1, 0, 0, 0},
                                           ReleaseCase{"Sheets", true, 1, 2000, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockEdit, TheLargestPaperIsThePrintersAndTurnsWithTheDeviceMode)
{
    // The printer's own answer (tenths of a millimetre, width low, length
    // high), asked the way the label settings ask it; without an answer
    // the fallback is 14140 tenths each way.
    const TPaperExtentQuery saved = PaperExtentQuery;
    long answer = 1040 | (30000L << 16);
    PaperExtentQuery = [](const TLabel&, bool maximum) -> long { return maximum ? Answer() : -1; };
    Answer() = answer;
    TDevModeBuffer mode("Roll printer");
    label->GetPrinter().SetDevMode(mode);
    label->Settings.Sheets = 0;
    label->BeginStockDrag();
    EXPECT_EQ(label->MaxPaperExtent.cx, 10400);
    EXPECT_EQ(label->MaxPaperExtent.cy, 300000);
    // A roll's label cannot be widened beyond the printer's paper.
    label->NoteStockEdgeValue(3);
    label->MoveStockEdge(3, POINT{20000, 0});
    EXPECT_EQ(label->Settings.LabelOffset.X + label->Settings.LabelSize.X, 10400);
    label->ApplyPaperSizeToDevMode();

    mode.Get()->dmOrientation = 2;
    label->GetPrinter().SetDevMode(mode);
    label->HandlePreference = true;
    label->BeginStockDrag();
    EXPECT_EQ(label->MaxPaperExtent.cx, 300000);
    EXPECT_EQ(label->MaxPaperExtent.cy, 10400);
    EXPECT_FALSE(label->HandlePreference); // a roll has no gap handles to prefer
    label->ApplyPaperSizeToDevMode();

    Answer() = -1;
    label->BeginStockDrag();
    EXPECT_EQ(label->MaxPaperExtent.cx, 141400);
    EXPECT_EQ(label->MaxPaperExtent.cy, 141400);
    PaperExtentQuery = saved;
}

TEST_F(StockEdit, TheVirtualPrinterReportsItsLargestPaperToTheDrag)
{
    // The virtual label printer answers its model's extents.
    TDetailRecorder recorder;
    TVirtualPrinterProfile profile;
    profile.MaxWidth = 1040;
    profile.MaxLength = 30000;
    ASSERT_TRUE(InstallVirtualLabelPrinter("Roll", profile));
    VerifyPrinters(nullptr, false);
    ASSERT_TRUE(TLabelPrinterBinder(*label).SetPrinterByName("Roll"));
    label->Settings.Sheets = 0;
    label->BeginStockDrag();
    EXPECT_EQ(label->MaxPaperExtent.cx, 10400);
    EXPECT_EQ(label->MaxPaperExtent.cy, 300000);
    label->ApplyPaperSizeToDevMode();
    for (const auto& shown : recorder.Shown)
        ADD_FAILURE() << "message " << shown.number << " " << shown.parameter;
    // The printer lists of the pass name a printer of this test's home only.
    LumoPrinters.Flush();
    BadPrinterList.Clear();
}

TEST_F(StockEdit, StockModeShowsAndHidesTheDimensionsBar)
{
    TLabelViewRecorder shown(*label);
    const std::vector<TDimensionsBarChange>& actions = shown.DimensionsBar;
    // Without a view only the mode changes.
    label->SetStockMode(false);
    EXPECT_EQ(label->StockEditing, 0);
    label->RefreshDimensionsBar();
    EXPECT_TRUE(actions.empty());
    TCommonViewData view;
    label->ViewData = &view;
    label->SetStockMode(true);
    EXPECT_EQ(label->StockEditing, 1);
    label->RefreshDimensionsBar();
    label->SetStockMode(false);
    EXPECT_EQ(actions, (std::vector<TDimensionsBarChange>{TDimensionsBarChange::Show, TDimensionsBarChange::Update,
                                                          TDimensionsBarChange::Hide}));
    label->ViewData = nullptr;
}

} // namespace

}  // namespace t_label_defaults_test
