// The label setup logic: the record and the label, the checks of Finish,
// units, paper fitting, preview geometry, the rotation setting, stocks.
#include "designer/ui/wizards/TBaseLabelDlg.h"
#include "designer/ui/wizards/TLabelSetupSubDialogs.h"
#include "drivers/PdfPrinter.h"
#include "designer/model/devices/VerifyPrinters.h"

#include "components/lgood/TMultiPage.h"
#include "components/lgood/TNumEdit.h"

#include "components/stockman/StockManagerServer.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Utilities.h"
#include "tests/designer/BindingTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "platform/win/folders/Folders.h"
#include "tests/support/TestHome.h"
#include "tests/support/WidgetApplication.h"
#include "platform/framework/TControl.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace t_base_label_dlg_test {

namespace {

namespace fs = std::filesystem;

// Lengths are kept as whole hundredths of a millimetre. The half added towards the sign rounds to
// the nearest one, since the cast alone cuts towards zero: 15.01 * 100 may come out just below
// 1501 and would turn into 1500.
TUnit Mm(double mm, int res = 300)
{
    TUnit u;
    u.Setup(TUnit::Millimetres, int(mm * 100 + (mm < 0 ? -0.5 : 0.5)), res);
    return u;
}

// A setup without host or windows, in millimetres.
struct SetupRig {
    // Declared before dlg, which is given its address, so the record is built first and outlives
    // the dialog.
    TBaseLabelDlgXfer x;
    TBaseLabelDlg dlg{nullptr, &x, TBaseLabelDlg::WizardHost};
    SetupRig()
    {
        // Unit and resolution match what Mm() gives its lengths, so no conversion comes between a
        // laid-out value and the expected one.
        dlg.UnitType = TUnit::Millimetres;
        dlg.ResolutionX = dlg.ResolutionY = 300;
    }
    // Writes the record directly, in millimetres, without running any of the dialog's logic.
    // Vertical gap, top and bottom margins and both radii go to zero, so a test that needs one of
    // them has to set it after this call.
    void Layout(double paperW, double paperH, double labelW, double labelH, int across, int down, double gapX,
                double left, double right, bool custom)
    {
        x.PaperWidth = Mm(paperW);
        x.PaperHeight = Mm(paperH);
        x.LabelWidth = Mm(labelW);
        x.LabelHeight = Mm(labelH);
        x.Across = across;
        x.Down = down;
        x.GapX = Mm(gapX);
        x.GapY = Mm(0);
        x.Left = Mm(left);
        x.Right = Mm(right);
        x.Top = Mm(0);
        x.Bottom = Mm(0);
        x.RadiusX = Mm(0);
        x.RadiusY = Mm(0);
        // The two paper modes exclude each other, so one argument sets both flags.
        x.CustomPaper = custom;
        x.PaperFromList = !custom;
    }
};

TEST(BaseLabelDlg, FitsLabelsToAListPaperInRoundsGapFirstThenCount)
{
    SetupRig s;
    // The row needs 3 x 30 + 2 x 2 + 5 = 99 mm on 90 mm of paper. Without the gap it is 95, still
    // too wide; with two labels it is 65 and fits, so the left margin is not touched.
    s.Layout(90, 50, 30, 20, 3, 1, 2, 5, 0, false);
    s.dlg.FitLayoutToPaper();
    EXPECT_EQ(s.x.Across, 2);
    // The gap given up in the first round is not given back, although two labels with it would
    // need just 67 mm.
    EXPECT_EQ(s.x.GapX.GetIntValue(), 0);
    EXPECT_EQ(s.x.LabelWidth.GetIntValue(), 3000) << "the label keeps its size";
    EXPECT_FALSE(s.dlg.DoesNotFit);
}

// Each step by which a row of labels gives way to a paper too small for it,
// across and down alike: the gap, one label less (a single label keeps no
// gap), the margin after the labels (custom paper only), the margin before,
// and last the labels' size. Lengths in millimetres.
struct GiveWayCase {
    const char* what;
    // Decides whether the margin after the labels may shrink: on a paper from the list it stays as
    // it is and does not count towards the length needed.
    bool custom;
    double paper, size;
    int count;
    double gap, before, after;
    // The want fields hold the state after all rounds, in the same order of meaning as the inputs
    // above.
    double wantSize;
    int wantCount;
    double wantGap, wantBefore, wantAfter;
};
class GiveWay : public ::testing::TestWithParam<GiveWayCase> {};

TEST_P(GiveWay, TheSameStepsAcrossAndDown)
{
    const GiveWayCase& c = GetParam();
    // One table serves both directions: the references below pick the horizontal or the vertical
    // fields, so a step that works across but not down fails with the same case name and the
    // direction added.
    for (const bool down : {false, true}) {
        TBaseLabelDlgXfer x;
        x.CustomPaper = c.custom;
        // The other direction has room to spare.
        TUnit& size = down ? x.LabelHeight : x.LabelWidth;
        TUnit& other = down ? x.LabelWidth : x.LabelHeight;
        TUnit& gap = down ? x.GapY : x.GapX;
        TUnit& before = down ? x.Top : x.Left;
        TUnit& after = down ? x.Bottom : x.Right;
        int32_t& count = down ? x.Down : x.Across;
        // Margins and gaps of both directions are cleared first; the tested direction then gets
        // its values from the case, and the other needs no more than its label.
        for (TUnit* u : {&x.GapX, &x.GapY, &x.Left, &x.Right, &x.Top, &x.Bottom})
            *u = Mm(0);
        other = Mm(10);
        size = Mm(c.size);
        count = c.count;
        gap = Mm(c.gap);
        before = Mm(c.before);
        after = Mm(c.after);
        // The other direction gets 1000 mm for a label of 10 mm, so nothing there has a reason to
        // give way.
        const int64_t paper = Mm(c.paper).GetIntValue(), room = Mm(1000).GetIntValue();
        // The second argument is the width and the third the height, hence the exchange when the
        // tested direction is down.
        const TFitResult fit = FitLayoutRounds(x, down ? room : paper, down ? paper : room, TUnit::Millimetres, 300, 300);
        SCOPED_TRACE(std::string(c.what) + (down ? " down" : " across"));
        // Each case starts with a layout too long for its paper, so a change must be reported, and
        // each ends in one that fits.
        EXPECT_TRUE(fit.Changed);
        EXPECT_FALSE(fit.DoesNotFit);
        EXPECT_EQ(size.GetIntValue(), Mm(c.wantSize).GetIntValue());
        EXPECT_EQ(count, c.wantCount);
        EXPECT_EQ(gap.GetIntValue(), Mm(c.wantGap).GetIntValue());
        EXPECT_EQ(before.GetIntValue(), Mm(c.wantBefore).GetIntValue());
        EXPECT_EQ(after.GetIntValue(), Mm(c.wantAfter).GetIntValue());
        // The untested direction must come through unchanged: the label keeps its 10 mm, and the
        // count, which this test does not set, is one.
        EXPECT_EQ(other.GetIntValue(), Mm(10).GetIntValue());
        EXPECT_EQ(down ? x.Across : x.Down, 1);
    }
}
// Traces: "gap" needs 94 mm of 90, and 90 without the gap. "count" needs 90 of 80, and 60 with two
// labels. "gap then count" goes from 70 to 60 to 30 on 50 mm. "after" needs 55 of 40, so that
// margin drops by the missing 15, from 20 to 5, not to zero. "before" needs 35 of 32 and loses 3
// mm. With a list paper the 7 mm after the label stay and are not counted. "size" has nothing else
// left to give, so the label shrinks to the 25 mm of the paper.
INSTANTIATE_TEST_SUITE_P(
    Steps, GiveWay,
    ::testing::Values(GiveWayCase{"gap", false, 90, 30, 3, 2, 0, 0, 30, 3, 0, 0, 0},
                      GiveWayCase{"count", false, 80, 30, 3, 0, 0, 0, 30, 2, 0, 0, 0},
                      GiveWayCase{"gap then count", false, 50, 30, 2, 10, 0, 0, 30, 1, 0, 0, 0},
                      GiveWayCase{"after", true, 40, 30, 1, 0, 5, 20, 30, 1, 0, 5, 5},
                      GiveWayCase{"before", true, 32, 30, 1, 0, 5, 0, 30, 1, 0, 2, 0},
                      GiveWayCase{"before, list paper", false, 32, 30, 1, 0, 5, 7, 30, 1, 0, 2, 7},
                      GiveWayCase{"size", true, 25, 30, 1, 0, 0, 0, 25, 1, 0, 0, 0}));

TEST(BaseLabelDlg, ACustomPaperFollowsTheLabelsWithinTheExtents)
{
    SetupRig s;
    // Papers and extents are in tenths of a millimetre, the setup's lengths in hundredths: the
    // 1000 here is 100 mm, or 10000 in the record.
    s.dlg.Papers = {TSetupPaper{DMPAPER_USER, 1000, 500, "custom"}};
    s.dlg.PaperSelection = 0;
    s.dlg.MinExtent = SIZE{100, 100};
    s.dlg.MaxExtent = SIZE{14140, 14140};
    // The paper starts at 50 mm, far too narrow for the row. A custom paper grows to the labels,
    // where a list paper would make the labels give way.
    s.Layout(50, 50, 30, 20, 3, 1, 2, 5, 5, true);
    s.dlg.UpdateGeometry();
    EXPECT_EQ(s.x.PaperWidth.GetIntValue(), 10400) << "3 x 30 + 2 x 2 + 5 + 5 mm";
    EXPECT_FALSE(s.dlg.DoesNotFit);
    // The widest paper is now 100 mm while the row still needs 104, so the width stops at the
    // limit and the misfit is flagged.
    s.dlg.MaxExtent = SIZE{1000, 14140};
    s.dlg.UpdateGeometry();
    EXPECT_EQ(s.x.PaperWidth.GetIntValue(), 10000) << "clamped to the widest paper";
    EXPECT_TRUE(s.dlg.DoesNotFit);
}

TEST(BaseLabelDlg, TheUnitButtonCyclesThroughFourUnitsKeepingEveryLength)
{
    SetupRig s;
    // Uneven lengths on purpose: 104.2 mm is about 1230.7 dots at 300 dpi, so a step that rounded
    // to whole dots and kept the result would show in the checks below.
    s.Layout(104.2, 77.7, 30.3, 20.1, 3, 2, 2.5, 5.1, 4.9, true);
    // A copy taken before the first step; each unit is compared with it, not with the unit before,
    // so small losses cannot add up unseen.
    const TBaseLabelDlgXfer before = s.x;
    const char* names[] = {"cm", "in", "dots", "mm"};
    for (int i = 0; i < 4; ++i) {
        s.dlg.NextUnit();
        // The expected unit relies on the unit constants running from 0 to 3, with centimetres
        // following millimetres; the remainder brings the fourth step back to the start.
        EXPECT_EQ(s.dlg.UnitType, (TUnit::Millimetres + 1 + i) % 4) << names[i];
        // The stored hundredths must be the same in each unit, dots included.
        EXPECT_EQ(s.x.LabelWidth.GetIntValue(), before.LabelWidth.GetIntValue()) << names[i];
    }
    const std::pair<const TUnit*, const TUnit*> pairs[] = {{&s.x.PaperWidth, &before.PaperWidth},
                                                           {&s.x.LabelHeight, &before.LabelHeight},
                                                           {&s.x.GapX, &before.GapX},
                                                           {&s.x.Left, &before.Left},
                                                           {&s.x.Right, &before.Right}};
    // After the full round the shown values must be back too, within 1e-9, not just the rounded
    // hundredths.
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(a->UnitType, TUnit::Millimetres);
        EXPECT_NEAR(a->Value, b->Value, 1e-9);
    }
}

TEST(BaseLabelDlg, TurningTwiceRestoresSizesMarginsGapsCountsAndRadii)
{
    SetupRig s;
    // Width and height, across and down, left and right all differ, so a value that is not
    // exchanged, or not exchanged back, cannot pass by chance.
    s.Layout(100, 80, 30, 20, 3, 2, 2, 5, 4, true);
    s.x.RadiusX = Mm(1);
    s.dlg.SwapAxes();
    // One turn trades each horizontal value for its vertical partner: the 20 mm height becomes the
    // width, two down become two across, the left margin of 5 mm becomes the top one and the
    // horizontal radius the vertical one.
    EXPECT_EQ(s.x.LabelWidth.GetIntValue(), 2000);
    EXPECT_EQ(s.x.Across, 2);
    EXPECT_EQ(s.x.Top.GetIntValue(), 500);
    EXPECT_EQ(s.x.RadiusY.GetIntValue(), 100);
    EXPECT_EQ(s.x.PaperWidth.GetIntValue(), 10000) << "the paper is not turned";
    s.dlg.SwapAxes();
    EXPECT_EQ(s.x.LabelWidth.GetIntValue(), 3000);
    EXPECT_EQ(s.x.Across, 3);
    EXPECT_EQ(s.x.Left.GetIntValue(), 500);
    EXPECT_EQ(s.x.Right.GetIntValue(), 400);
}

struct MarginCase {
    // Both in hundredths of a millimetre: the right margin saved in the label, and the one the
    // setup should show after reading it.
    int stored;
    int expected;
};
class RightMargin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(RightMargin, IsTheSpaceLeftWhenItDiffersByMoreThanATenthMillimetre)
{
    TLabel label;
    TLabelSettings& st = label.Settings;
    // The row takes 500 + 3 x 3000 + 2 x 200 = 9900 of 10000, which leaves 100 on the right
    // whatever margin was stored.
    st.PaperSize = {10000, 5000};
    st.PaperSize2 = {10000, 5000};
    st.LabelSize = {3000, 2000};
    st.LabelCount = {3, 1};
    st.Gap = {200, 0};
    st.LabelOffset = {500, 0};
    st.ULabelOffsetR.Setup(TUnit::Millimetres, GetParam().stored, 300);
    SetupRig s;
    s.dlg.ReadFromLabel(&label, true);
    EXPECT_EQ(s.x.Right.GetIntValue(), GetParam().expected) << "space left: 100";
}
// The stored margin is kept up to a difference of 10, that is a tenth of a millimetre: 110 stays
// as it is, while 89 differs by 11 and becomes 100, as does 300.
INSTANTIATE_TEST_SUITE_P(Margins, RightMargin,
                         ::testing::Values(MarginCase{300, 100}, MarginCase{110, 110}, MarginCase{89, 100},
                                           MarginCase{100, 100}));

struct FitCase {
    int paperW, paperH, labelW, labelH;
    int across;
    // Left, top, width and height of the paper inside the button, in that order.
    int expectedArea[4];
    int zoom;
};
class PreviewFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PreviewFit, FillsTheButtonAlongTheLongerRatio)
{
    const FitCase& c = GetParam();
    // The button is square, so a paper and the same paper turned must give mirrored areas.
    const TPreviewFit fit = ComputePreviewFit(c.paperW, c.paperH, 200, 200);
    EXPECT_EQ((std::array<int, 4>{fit.Left, fit.Top, fit.Width, fit.Height}),
              (std::array<int, 4>{c.expectedArea[0], c.expectedArea[1], c.expectedArea[2], c.expectedArea[3]}));
    EXPECT_EQ(fit.Zoom, c.zoom);
}
// A paper twice as wide as high fills the 200 across, is 100 high and is centred with 50 above it;
// the high paper is the same turned. A width of zero has no usable ratio and gives an empty area
// with zoom 100.
INSTANTIATE_TEST_SUITE_P(Papers, PreviewFit,
                         ::testing::Values(FitCase{10000, 5000, 0, 0, 1, {0, 50, 200, 100}, 200},
                                           FitCase{5000, 10000, 0, 0, 1, {50, 0, 100, 200}, 200},
                                           FitCase{0, 5000, 0, 0, 1, {0, 0, 0, 0}, 100}));

// ---------------------------------------------------------------- Finish checks

struct CheckCase {
    const char* name;
    bool custom;
    // All in millimetres. The fields not listed here are fixed by the test: paper height 50, label
    // height 20, one label down.
    double paperW, labelW, gapX, left, right, radiusX;
    int across;
    int refusal; // 0: none of the checks refuses
};
// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes instead of its name.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}
class FinishChecks : public ::testing::TestWithParam<CheckCase> {
protected:
    // The proxy is shared by the whole program, so it is dropped after each case and the next one
    // starts without it.
    void TearDown() override { StockManagerProxy.reset(); }
};

TEST_P(FinishChecks, RefuseInOrderAndLeaveTheLabelUnchanged)
{
    const CheckCase& c = GetParam();
    testsupport::TMessageRecorder messages;
    TLabel label;
    // A size that no case lays out. If it is still there after a refusal, nothing was written to
    // the label.
    label.Settings.LabelSize = {1234, 567};
    SetupRig s;
    s.dlg.Label = &label;
    s.Layout(c.paperW, 50, c.labelW, 20, c.across, 1, c.gapX, c.left, c.right, c.custom);
    s.x.RadiusX = Mm(c.radiusX);
    // Runs the checks and, when they pass, writes the record into the label; the size compared at
    // the end shows the writing.
    const bool closed = s.dlg.CanClose();
    const std::vector<int> shown = messages.Numbers();
    if (c.refusal) {
        EXPECT_FALSE(closed);
        // Exactly one message: the first check that refuses ends the run, so a setup with several
        // faults reports just the first in order.
        EXPECT_EQ(shown, (std::vector<int>{c.refusal}));
        EXPECT_EQ(label.Settings.LabelSize, (TSizePair{1234, 567}));
    } else {
        // A setup that passes may still show other messages, so the list is not required to be
        // empty; it must just hold none of the refusals.
        for (int n : {1005, 1006, 1007, 1008, 1009, 1360})
            EXPECT_EQ(std::count(shown.begin(), shown.end(), n), 0) << n;
        EXPECT_EQ(label.Settings.LabelSize.X, int(c.labelW * 100 + 0.5));
    }
}
// "gapBeforeLabel" breaks two rules, gap 55 and label 60 on 50 mm, and must name the gap, which
// fixes the order. A radius may be exactly half the 30 mm label, not 15.01. A custom paper
// tolerates an excess of 0.05 mm: 10 + 30 + 10.05 passes and 10.06 is refused. A list paper
// tolerates 0.01: 20.01 + 30 passes and 20.02 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishChecks,
    ::testing::Values(CheckCase{"gapBeforeLabel", true, 50, 60, 55, 0, 0, 0, 2, 1006},
                      CheckCase{"labelLargerThanPaper", true, 50, 60, 0, 0, 0, 0, 1, 1007},
                      CheckCase{"noWidth", true, 50, 0, 0, 0, 0, 0, 1, 1360},
                      CheckCase{"radiusAboveHalf", true, 50, 30, 0, 0, 0, 15.01, 1, 1009},
                      CheckCase{"radiusExactlyHalf", true, 50, 30, 0, 0, 20, 15, 1, 0},
                      CheckCase{"customPlus5Fits", true, 50, 30, 0, 10, 10.05, 0, 1, 0},
                      CheckCase{"customPlus6Refused", true, 50, 30, 0, 10, 10.06, 0, 1, 1008},
                      CheckCase{"listPlus1Fits", false, 50, 30, 0, 20.01, 0, 0, 1, 0},
                      CheckCase{"listPlus2Refused", false, 50, 30, 0, 20.02, 0, 0, 1, 1008},
                      CheckCase{"listMarginLargerThanPaper", false, 50, 30, 0, 51, 0, 0, 1, 1005}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- printer and stocks

class SetupOnPrinter : public bindingtest::BindingTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines below already use its driver.
        BindingTest::SetUp();
        // Dropped before the server is registered, so that a proxy left from earlier work is not
        // used with this test's stock folder.
        StockManagerProxy.reset();
        folder = fs::path(testsupport::HomePath("Shared/Stocks/x")).parent_path().string();
        RegisterStockManagerServer(folder, std::string(KAVEX_SOURCE_DIR) + "/resources/stocks");
        // Tenths of a millimetre. The A4 entry is one tenth off in each direction on purpose, for
        // the test of near-standard sizes.
        driver->Papers = {{DMPAPER_USER, 1000, 1500, "custom"}, {DMPAPER_A4, 2099, 2971, "A4"}};
        driver->MinExtent = 100 | (100 << 16);
        // Both extents pack the width into the low word and the height into the high one: here at
        // most 108 mm wide and 300 mm long.
        driver->MaxExtent = 1080 | (3000 << 16);
        InstallTest({"P"}, "P");
        Bind(label, "P");
    }
    // Undoes SetUp in reverse: the proxy goes before the server it talks to, and the base fixture
    // last.
    void TearDown() override
    {
        StockManagerProxy.reset();
        UnregisterStockManagerServer();
        BindingTest::TearDown();
    }
    // Kept apart from SetUp so that a test can first change the driver, the stock file or the
    // bound printer. The printer has to be set before FillPaperList, which reads papers and
    // extents from it.
    void Open()
    {
        s.dlg.Label = &label;
        s.dlg.Printer = label.GetPrinter();
        s.dlg.FillPaperList();
    }
    // Declared before the rig, so the label still exists while the dialog that points to it is
    // destroyed.
    TLabel label;
    SetupRig s;
    std::string folder;
};

TEST_F(SetupOnPrinter, PapersNearAStandardSizeTakeItAndTheExtentsComeFromTheDriver)
{
    Open();
    ASSERT_EQ(s.dlg.Papers.size(), 2u);
    // One tenth of a millimetre off, above or below, is taken as the standard size: 2099 x 2971
    // becomes 2100 x 2970.
    EXPECT_EQ(s.dlg.Papers[1].Width, 2100) << "2099 is A4's 2100";
    EXPECT_EQ(s.dlg.Papers[1].Height, 2970);
    EXPECT_EQ(s.dlg.MaxExtent.cx, 1080);
    EXPECT_EQ(s.dlg.MaxExtent.cy, 3000);
    EXPECT_EQ(s.dlg.Papers[s.dlg.PaperSelection].Id, DMPAPER_USER) << "the device mode's paper";
}

TEST_F(SetupOnPrinter, APrinterWithoutPaperNamesHasOneCustomEntry)
{
    // Takes effect although the printer is already bound, because the list is read when the dialog
    // opens.
    driver->Papers.clear();
    Open();
    ASSERT_EQ(s.dlg.Papers.size(), 1u);
    EXPECT_EQ(s.dlg.Papers[0].Name, "Custom");
    // With the driver's list empty, this size cannot come from there, yet the entry must still
    // show the 100 x 150 mm the printer is set to.
    EXPECT_EQ(s.dlg.Papers[0].Width, 1000);
    EXPECT_EQ(s.dlg.Papers[0].Height, 1500);
}

// On the PDF printer the label setup offers the paper of the label's size as
// a label printer does: an editable custom paper (width, length, or paper
// that follows the labels), starting from the device mode's size.
TEST_F(SetupOnPrinter, ThePdfPrintersLabelSizeIsAnEditableCustomPaper)
{
    // The order matters: install the printer, let the list of printers be checked, then bind the
    // label to it. Open() takes whatever printer the label has at that moment.
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    VerifyPrinters(nullptr, false);
    Bind(label, "Paper");
    Open();
    // Found by its id, as its place in the list is not part of the rule. A missing entry leaves -1
    // and stops the test before it is used as an index.
    int custom = -1;
    for (size_t i = 0; i < s.dlg.Papers.size(); ++i)
        if (s.dlg.Papers[i].Id == DMPAPER_USER)
            custom = int(i);
    ASSERT_GE(custom, 0);
    // Chosen with the paper following the labels, it stays so (a paper
    // that cannot be edited turns the choice back to the printer's list).
    s.dlg.PaperSelection = custom;
    s.x.CustomPaper = 1;
    s.x.PaperFromList = 0;
    // May turn the choice back to the list, so the flag is read after this call.
    s.dlg.UpdatePaperModeRadios();
    EXPECT_EQ(s.x.CustomPaper, 1);
    EXPECT_EQ(s.dlg.Papers[size_t(custom)].Width, 2100);
    EXPECT_EQ(s.dlg.Papers[size_t(custom)].Height, 2970);
}

struct RotateCase {
    // Counted in bytes back from the end of the device mode, not from its start.
    int offset;
    bool written;
};
// The printer fixture is already a test class, so only the parameter part is added; TestWithParam
// would bring in a second test base.
class Rotate180 : public SetupOnPrinter, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(Rotate180, IsWrittenOnlyInsideThePrivateAreaBeforeTheTrailer)
{
    // The place for the rotation setting comes from the driver's own parameters, so each case can
    // move it in or out of the permitted area.
    driver->Params[304] = {4, 0, GetParam().offset, ""};
    Open();
    s.dlg.OwnSupervisor = std::make_unique<TSVisor>();
    // Copies from before and after are compared byte by byte, so a write to a wrong place shows as
    // well as a missing one.
    const TDevModeBuffer before = s.dlg.Printer.CopyDevMode();
    s.dlg.SetRotate180(1);
    const TDevModeBuffer after = s.dlg.Printer.CopyDevMode();
    ASSERT_EQ(before.Size(), after.Size());
    const size_t end = DevModeTotalSize(after.Get());
    size_t changed = 0;
    // The trailer is left out of the count, so changes there do not disturb the result.
    for (size_t i = 0; i < end - DEVMODE_TRAILER_SIZE; ++i)
        changed += before.Bytes()[i] != after.Bytes()[i];
    if (GetParam().written) {
        // The setting is a 16-bit number with the low byte first. Going from 0 to 1 changes just
        // that low byte, hence exactly one differing byte.
        EXPECT_EQ(ReadLE16(after.Bytes() + end - GetParam().offset), 1);
        EXPECT_EQ(changed, 1u);
    } else {
        EXPECT_EQ(changed, 0u);
    }
}
// 20 and 64 bytes back from the end are accepted; 16 is too close to the end, 200 too far back,
// and 0 names no place at all. In the refused cases not one byte may change.
INSTANTIATE_TEST_SUITE_P(Offsets, Rotate180,
                         ::testing::Values(RotateCase{20, true}, RotateCase{64, true}, RotateCase{16, false},
                                           RotateCase{200, false}, RotateCase{0, false}));

TEST_F(SetupOnPrinter, AStockWithLengthsInItsUnitOnlyIsApplied)
{
    Open();
    testsupport::TMessageRecorder messages;
    // Zero means success. The stock manager has to be acquired before a definition can be fetched
    // from it.
    ASSERT_EQ(AcquireStockManager(), 0);
    std::string text;
    ASSERT_TRUE(FetchStockDefinition("Product labels", "Tag 2 x 1 in", false, text));
    EXPECT_TRUE(s.dlg.ApplyStockDefinition(text));
    EXPECT_TRUE(messages.Shown.empty());
    // The setup started in millimetres, so applying the stock also switches the dialog's unit to
    // that of the stock.
    EXPECT_EQ(s.dlg.UnitType, TUnit::Inches);
    EXPECT_EQ(s.x.LabelWidth.UnitType, TUnit::Inches);
    EXPECT_NEAR(s.x.LabelWidth.Value, 2.0, 1e-9);
    // 2 in x 25.4 = 50.8 mm, or 5080 hundredths: the stored length follows from the value in
    // inches.
    EXPECT_EQ(s.x.LabelWidth.GetIntValue(), 5080);
    EXPECT_EQ(s.x.Across, 1);
}

struct ApplyCase {
    const char* name;
    const char* text;
    bool applied;
};
class ApplyStock : public SetupOnPrinter, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyStock, RefusesPapersThePrinterDoesNotOffer)
{
    Open();
    testsupport::TMessageRecorder messages;
    EXPECT_EQ(s.dlg.ApplyStockDefinition(GetParam().text), GetParam().applied);
    // A refusal shows message 1019 and nothing else; an accepted stock shows nothing.
    EXPECT_EQ(messages.Numbers(), GetParam().applied ? std::vector<int>{} : std::vector<int>{1019});
    // Holds after a refusal too: whatever the text says, the layout must keep at least one label
    // in each direction.
    EXPECT_GE(s.x.Across, 1);
    EXPECT_GE(s.x.Down, 1);
}
// Format 8 is not among the driver's papers. Format 256 is the custom size, measured in hundredths
// against the printer's 1080 tenths: 10800 is just allowed and 10801 refused. Counts of zero and
// values such as 1e308, nan or an unknown unit are no reason to refuse, but they must not reach
// the layout as they stand.
INSTANTIATE_TEST_SUITE_P(
    Texts, ApplyStock,
    ::testing::Values(ApplyCase{"formatNotOffered", "PaperFormat=8\r\n", false},
                      ApplyCase{"widerThanTheWidest", "PaperFormat=256\r\nPaperSizeX=10801\r\nPaperSizeY=5000\r\n", false},
                      ApplyCase{"exactlyTheWidest", "PaperFormat=256\r\nPaperSizeX=10800\r\nPaperSizeY=5000\r\n", true},
                      ApplyCase{"countsOfZero", "PaperFormat=256\r\nWEBX=0\r\nWEBY=0\r\nULabelSizeX=50\r\n", true},
                      ApplyCase{"absurdValues", "UnitType=99\r\nULabelSizeX=1e308\r\nWEBX=99999999\r\n"
                                                "Orientation=3\r\nUGapX=nan\r\n",
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stocks beyond any paper

// The stock texts that overflowed the setup (fuzz inputs: a mode byte, then
// the text): a label 1e30 dots high on a paper of 2 x 1 dots, the same
// found by the fuzzer, a corner radius of 30 km.
const char* const HugeStocks[] = {"stock-label-size-huge.txt", "stock-preview-fuzz-overflow.bin",
                                  "stock-radius-huge.txt"};

std::string HugeStockText(const char* name)
{
    // The first byte is the fuzzer's mode and not part of the stock. An empty file is returned as
    // it is, because substr(1) on an empty string would throw; the preview test then stops with
    // the file's name.
    const std::string bytes = testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/" + name);
    return bytes.empty() ? bytes : bytes.substr(1);
}

// Every length a stock gave within its bounds; the corner is the radius
// doubled, never a wrapped-around negative.
void ExpectStockBounds(const TLabelSettings& s, const std::string& what)
{
    // A length that overflowed would appear here as a negative or as one above the limit, so both
    // ends are checked.
    for (const int32_t length : {s.LabelSize.X, s.LabelSize.Y, s.LabelOffset.X, s.LabelOffset.Y, s.Gap.X, s.Gap.Y,
                                 s.PaperSize.X, s.PaperSize.Y}) {
        EXPECT_GE(length, 0) << what;
        EXPECT_LE(length, MaxStockLength) << what;
    }
    // The corner is derived from the radius, so it is compared with it and not just with the
    // bounds; a wrapped product could still lie within them.
    EXPECT_EQ(s.Corner.X, 2 * s.RadiusUnits.X.GetIntValue()) << what;
    EXPECT_EQ(s.Corner.Y, 2 * s.RadiusUnits.Y.GetIntValue()) << what;
    EXPECT_LE(s.Corner.X, 2 * MaxStockLength) << what;
    EXPECT_GE(s.Corner.X, 0) << what;
}

TEST(StockPreview, LengthsBeyondAnyPaperAreBoundedAndThePreviewIsPainted)
{
    // The preview is painted, which needs the widget application to exist first.
    testsupport::WidgetApplication();
    for (const char* name : HugeStocks) {
        const std::string text = HugeStockText(name);
        ASSERT_FALSE(text.empty()) << name;
        SetupRig s;
        TLabel label(0);
        s.dlg.Label = &label;
        // The test supplies the preview label itself, so that its settings can be read after
        // drawing.
        s.dlg.PreviewLabel = std::make_unique<TLabel>(0);
        s.dlg.DrawPreview(true, text);
        ExpectStockBounds(s.dlg.PreviewLabel->Settings, name);
        // One entry per pixel. Both sides are widened before multiplying, so the product cannot
        // overflow an int.
        EXPECT_EQ(s.dlg.PreviewPixels.size(), size_t(s.dlg.PreviewWidth) * size_t(s.dlg.PreviewHeight)) << name;
    }
    // The radius as written, bounded: 30 km becomes the longest stock length.
    SetupRig s;
    TLabel preview(0);
    // Loads the text without drawing, which tests the bounding on its own. The radius goes to the
    // limit while the ordinary label size of 100 x 50 mm in the same stock stays, so one bad
    // length does not spoil the others.
    s.dlg.LoadStockIntoLabel(&preview, HugeStockText("stock-radius-huge.txt"));
    EXPECT_EQ(preview.Settings.RadiusUnits.X.GetIntValue(), MaxStockLength);
    EXPECT_EQ(preview.Settings.Corner.X, 2 * MaxStockLength);
    EXPECT_EQ(preview.Settings.LabelSize, (TSizePair{10000, 5000})) << "lengths within the bounds stay";
}

TEST_F(SetupOnPrinter, AStockBeyondAnyPaperIsRefusedOrAppliedWithinTheBounds)
{
    Open();
    for (const char* name : HugeStocks) {
        // A new recorder for each stock, so the numbers checked below belong to this stock alone.
        testsupport::TMessageRecorder messages;
        const bool applied = s.dlg.ApplyStockDefinition(HugeStockText(name));
        // A paper of 2 x 1 dots is below the printer's extents; the paper of
        // the radius stock fits and the stock applies.
        EXPECT_EQ(applied, std::string(name) == "stock-radius-huge.txt") << name;
        EXPECT_EQ(messages.Numbers(), applied ? std::vector<int>{} : std::vector<int>{1019}) << name;
        // After a refusal there is nothing to write back, so the remaining checks are for the
        // stock that applies.
        if (!applied)
            continue;
        EXPECT_LE(s.x.RadiusX.GetIntValue(), MaxStockLength) << name;
        TLabel written(0);
        // The way back into a label is checked as well, since the corner is doubled there again
        // from the bounded radius.
        s.dlg.WriteToLabel(&written);
        ExpectStockBounds(written.Settings, name);
        // The bounds alone would also accept zero; the huge radius must be limited, not dropped.
        EXPECT_GT(written.Settings.Corner.X, 0) << name;
    }
}

TEST_F(SetupOnPrinter, AnEmbeddedPictureIsReadAndOnlyTheFileMadeForItIsDeleted)
{
    Open();
    ASSERT_EQ(AcquireStockManager(), 0);
    std::string text, devMode, picture;
    // With the third argument true, the device mode and the picture are handed over as files,
    // whose paths come back in the last two arguments.
    ASSERT_TRUE(FetchStockDefinition("Product labels", "Product 60 x 40 mm with logo", true, text, &devMode, &picture));
    // Tells the dialog which file was made for this stock. It is this path, not the one in the
    // text, that allows the deletion.
    s.dlg.CompanionPicture = picture;
    EXPECT_TRUE(s.dlg.ApplyStockDefinition(text));
    EXPECT_TRUE(s.dlg.BgHasPicture);
    EXPECT_TRUE(s.dlg.BgEmbed);
    ASSERT_NE(s.dlg.BgPicture, nullptr);
    EXPECT_FALSE(fs::exists(picture)) << "read and deleted";
    // Applying the stock does not take care of the device mode file, so the test removes it.
    DeleteStockCompanionFile(devMode);
    // A stock naming a file of the user's: the file stays.
    const std::string users = testsupport::HomePath("mine.bmp");
    fs::copy_file(std::string(KAVEX_SOURCE_DIR) + "/resources/stocks/productlogo.bmp", users);
    // Cleared so that the next stock comes without a file of its own; the picture named in its
    // text then belongs to the user.
    s.dlg.CompanionPicture.clear();
    EXPECT_TRUE(s.dlg.ApplyStockDefinition("StockFlags=8\r\nHasBgPic=1\r\nShouldEmbedd=1\r\nBgPic=" + users + "\r\n"));
    EXPECT_TRUE(fs::exists(users));
}

TEST_F(SetupOnPrinter, AMissingLinkedPictureIsReportedAndTheStockStillApplied)
{
    Open();
    testsupport::TMessageRecorder messages;
    // The picture cannot be read, yet the result is true: the message informs, and the rest of the
    // stock is kept.
    EXPECT_TRUE(s.dlg.ApplyStockDefinition("StockFlags=8\r\nHasBgPic=1\r\nShouldEmbedd=2\r\n"
                                           "BgPicPath=/no/such/picture.bmp\r\nBgPicRotation=5\r\n"));
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{1064}));
    ASSERT_EQ(messages.Shown.size(), 1u);
    // The recorder keeps the codes behind the message; they must carry the path, so that the user
    // learns which file is missing.
    EXPECT_EQ(messages.Shown[0].codes, (std::vector<std::string>{"15030 FileName=/no/such/picture.bmp"}));
    EXPECT_EQ(s.dlg.BgPicture, nullptr);
    EXPECT_TRUE(s.dlg.BgEmbed) << "ShouldEmbedd 2 sets the embedded flag, the picture is still the linked one";
}

TEST_F(SetupOnPrinter, AnEmptyStockListLeavesTheTwoFixedEntries)
{
    // Replaces the stock list with one that holds just a comment, before anything has asked for
    // it.
    testsupport::WriteFile(folder + "/Stocks.db", "; no stocks\n");
    Open();
    // With true as the last argument the categories are filled; with false, as in the tests below,
    // the names of the category given.
    s.dlg.FillStockCombo(nullptr, std::string(), true);
    EXPECT_EQ(s.x.StockCategory.Count(), 2);
    std::string noStock, all;
    LoadStringById(nullptr, 9093, noStock);
    LoadStringById(nullptr, 9094, all);
    // The order counts too: the no-stock line first, then the one for all categories.
    EXPECT_EQ(s.x.StockCategory.GetStrings(), (std::vector<std::string>{noStock, all}));
}

TEST_F(SetupOnPrinter, AllCategoriesListsEveryStockWithItsCategoryAndAsksForItsOwn)
{
    Open();
    s.dlg.FillStockCombo(nullptr, std::string(), true);
    std::string all;
    LoadStringById(nullptr, 9094, all);
    s.x.StockCategory.Select(s.x.StockCategory.Find(all));
    // Under "all categories" each line carries its category in brackets, as equal names could not
    // be told apart otherwise.
    s.dlg.FillStockCombo(nullptr, all, false);
    const auto& lines = s.x.StockName.GetStrings();
    ASSERT_EQ(lines.size(), 5u) << "the no-stock line and four stocks";
    EXPECT_EQ(lines[1], "Shipping 100 x 150 mm (Roll labels)");
    s.x.StockName.Select(3);
    std::string category, name;
    // Splits the chosen line again into category and name, so the bracketed part must not end up
    // in the name.
    s.dlg.ChosenStock(category, name);
    EXPECT_EQ(category, "Product labels");
    EXPECT_EQ(name, "Product 60 x 40 mm with logo");
    // The same line again sends no new request.
    s.dlg.StockChanged();
    EXPECT_TRUE(s.dlg.StockPending);
    // Cleared by hand, so that a second request for the same line would be seen setting it again.
    s.dlg.StockPending = false;
    s.dlg.StockChanged();
    EXPECT_FALSE(s.dlg.StockPending);
    EXPECT_NE(std::string(s.x.Description).find("Kavex Technologies"), std::string::npos) << "the summary";
}

TEST_F(SetupOnPrinter, LeavingTheStockPageWithAStockThePrinterRefusesStaysThere)
{
    // A stock on a paper format the test driver does not offer, so that applying it has to fail.
    testsupport::WriteFile(folder + "/Stocks.db",
                           "[Stock]\nCategory=Sheets\nName=A3\nKey=PaperFormat=8\nKey=Sheets=1\n");
    Open();
    s.dlg.FillStockCombo(nullptr, std::string(), true);
    s.x.StockCategory.Select(s.x.StockCategory.Find("Sheets"));
    s.dlg.FillStockCombo(nullptr, "Sheets", false);
    s.x.StockName.Select(1);
    s.dlg.StockChanged();
    // The request is still open when the page is left, so leaving has to settle it first, and that
    // is where the refusal arises.
    ASSERT_TRUE(s.dlg.StockPending);
    testsupport::TMessageRecorder messages;
    // Files in the temporary folder are counted before and after, which shows a leftover file
    // without knowing its name.
    const size_t before = std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator());
    EXPECT_FALSE(s.dlg.LeaveStockPage());
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{1019}));
    EXPECT_EQ(s.x.StockName.GetSelIndex(), 0) << "back to the no-stock line";
    EXPECT_FALSE(s.dlg.StockPending);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator())), before)
        << "no companion file left";
}

// ---------------------------------------------------------------- multi-page host

struct BandCase {
    int32_t size, n, overlap, band;
};
class BandSize : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandSize, SharesTheLabelAndTheOverlapsAmongTheBands)
{
    const BandCase& c = GetParam();
    // Neighbouring bands share an overlap, so n bands carry n - 1 overlaps on top of the label:
    // (6000 + 1 x 500) / 2 = 3250. A single band ignores the overlap and equals the label.
    EXPECT_EQ(BandSizeFor(c.size, c.n, c.overlap), c.band);
    // The way back must give the same label: 2 x 3250 - 500 = 6000.
    EXPECT_EQ(MultibandLength(c.band, c.n, c.overlap), c.size);
}
INSTANTIATE_TEST_SUITE_P(Bands, BandSize,
                         ::testing::Values(BandCase{6000, 2, 500, 3250}, BandCase{4000, 1, 500, 4000},
                                           BandCase{9000, 3, 0, 3000}));

class MultiPageHost : public SetupOnPrinter {
protected:
    // Hides the inherited Open(). Tests of this fixture work on dlg and x below, not on the rig's
    // dialog and record.
    void Open()
    {
        host = std::make_unique<TMultiPage>(nullptr, Pages, 3, 0, 0, nullptr);
        dlg = std::make_unique<TBaseLabelDlg>(host.get(), &x, TBaseLabelDlg::MultiPageHost);
        // The link to the host's own data, which the multiband and variable-size settings are read
        // from and written to.
        dlg->HostRecord = &record;
        dlg->UnitType = TUnit::Millimetres;
        dlg->Label = &label;
        dlg->Printer = label.GetPrinter();
        dlg->FillPaperList();
    }
    // Chooses a stock and takes its values into the setup.
    void TakeStock(const std::string& category, const std::string& name)
    {
        // Categories first, then the choice of one, then its names: Find() can match only what has
        // been filled in before.
        dlg->FillStockCombo(nullptr, std::string(), true);
        x.StockCategory.Select(x.StockCategory.Find(category));
        dlg->FillStockCombo(nullptr, category, false);
        x.StockName.Select(x.StockName.Find(name));
        std::string text;
        // A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(FetchStockDefinition(category, name, false, text));
        ASSERT_TRUE(dlg->ApplyStockDefinition(text));
    }
    // Static, so the page table handed to the host outlives it.
    static constexpr tagCATEGORYDEF Pages[3] = {{0, "A", 0, {}, 0}, {1, "B", 0, {}, 0}, {2, "C", 0, {}, 0}};
    // Declared before dlg, so the dialog is destroyed while its parent still exists.
    std::unique_ptr<TMultiPage> host;
    std::unique_ptr<TBaseLabelDlg> dlg;
    TBaseLabelDlgXfer x;
    TBaseLabelHostRecord record;
};

TEST_F(MultiPageHost, TheConformanceCheckComparesEverythingButTheRightAndBottomMargins)
{
    Open();
    TakeStock("Roll labels", "Address 2 across 50 x 25 mm");
    // A text left from before: a setup that conforms must clear it, not leave it standing.
    std::string text = "old";
    EXPECT_TRUE(dlg->CheckStockConformance(text)) << text;
    EXPECT_EQ(text, "");
    x.Right = Mm(7);
    EXPECT_TRUE(dlg->CheckStockConformance(text)) << "the right margin is not compared";
    // The stock has two labels across, so three is a difference in the counts and is named by its
    // own text.
    x.Across = 3;
    EXPECT_FALSE(dlg->CheckStockConformance(text));
    std::string counts;
    LoadStringById(nullptr, 9102, counts);
    EXPECT_EQ(text, counts);
    // The count is put right again first, so that the gap is the one difference left and the text
    // for sizes appears instead.
    x.Across = 2;
    x.GapX = Mm(4);
    EXPECT_FALSE(dlg->CheckStockConformance(text));
    std::string sizes;
    LoadStringById(nullptr, 9101, sizes);
    EXPECT_EQ(text, sizes);
}

TEST_F(MultiPageHost, TheStockNoticeNamesTheDifferenceOnTheStockPageOnly)
{
    Open();
    TakeStock("Roll labels", "Address 2 across 50 x 25 mm");
    auto* notice = new TStatic(host.get(), IdStockText, "");
    dlg->StockTextStatic = notice;
    x.Across = 3;
    std::string counts;
    LoadStringById(nullptr, 9102, counts);
    // The difference exists in each case; just page and busy flag vary. The notice appears on page
    // 2, the last one, and not while the dialog is busy.
    struct Case {
        int page;
        uint8_t busy;
        bool shown;
    } cases[] = {{2, 0, true}, {2, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        host->CurrentPage = c.page;
        dlg->OwnBusy = c.busy;
        // Emptied each time, so that the text of the case before is not taken for a new notice.
        notice->SetWindowText("");
        dlg->UpdateStockNotice(true);
        EXPECT_EQ(notice->GetWindowText(), c.shown ? counts : "") << c.page << " " << int(c.busy);
    }
    dlg->OwnBusy = 0;
}

TEST_F(MultiPageHost, AStockPrinterSettingsFileLongerThanTheDeviceModeDoesNotConform)
{
    Open();
    // The stock files are made from the label's real device mode, so the length is the one thing
    // wrong with the longer file.
    const TDevModeBuffer dm = label.GetPrinter().CopyDevMode();
    const std::string folder = testsupport::Home() + "/Shared/Stocks";
    std::string bytes(reinterpret_cast<const char*>(dm.Bytes()), dm.Size());
    testsupport::WriteFile(folder + "/same.dm", bytes);
    // The same bytes with 4096 more behind them. A comparison over the common length alone would
    // call it equal.
    testsupport::WriteFile(folder + "/longer.dm", bytes + std::string(4096, 'x'));
    testsupport::WriteFile(folder + "/Stocks.db",
                           "[Stock]\nCategory=C\nName=Same\nDevModeFile=same.dm\nKey=StockFlags=2\n"
                           "Key=HasPrnSettings=1\nKey=Sheets=1\nKey=WEBX=1\nKey=WEBY=1\n"
                           "[Stock]\nCategory=C\nName=Longer\nDevModeFile=longer.dm\nKey=StockFlags=2\n"
                           "Key=HasPrnSettings=1\nKey=Sheets=1\nKey=WEBX=1\nKey=WEBY=1\n");
    dlg->FillStockCombo(nullptr, std::string(), true);
    x.StockCategory.Select(x.StockCategory.Find("C"));
    dlg->FillStockCombo(nullptr, "C", false);
    x.StockName.Select(x.StockName.Find("Longer"));
    std::string text;
    EXPECT_FALSE(dlg->CheckStockConformance(text));
    std::string printer;
    LoadStringById(nullptr, 9104, printer);
    EXPECT_EQ(text, printer);
}

TEST_F(MultiPageHost, VariableSizeKeepsOneLabelAcrossAndDown)
{
    Open();
    x.Across = 3;
    x.Down = 2;
    record.VariableSize = 1;
    // The host record already says variable size when this is called; the counts of 3 and 2 must
    // then fall to one each.
    dlg->VariableSizeClicked();
    EXPECT_EQ(x.Across, 1);
    EXPECT_EQ(x.Down, 1);
    // A wizard host has none of it.
    TBaseLabelDlgXfer other;
    other.Across = 3;
    TBaseLabelDlg wizardSetup(nullptr, &other, TBaseLabelDlg::WizardHost);
    wizardSetup.HostRecord = &record;
    // The same record with the flag still set, so the kind of host is what makes the difference:
    // the count stays at 3.
    wizardSetup.VariableSizeClicked();
    EXPECT_EQ(other.Across, 3);
}

// The multiband dialog opened on the host record: the band size follows the
// label along the band direction (height in landscape), the overlaps shared.
struct MultibandCase {
    const char* name;
    bool landscape;
    int32_t bands;
    double labelW, labelH, overlap;
    int32_t shownBands;
    int32_t bandSize; // hundredths of a millimetre
};
class MultibandDialog : public ::testing::TestWithParam<MultibandCase> {
protected:
    // The hook is static and captures locals of the test by reference, so it must not outlast the
    // test.
    void TearDown() override { TDialog::SetExecuteHook(nullptr); }
};

TEST_P(MultibandDialog, SharesTheLabelAmongTheBands)
{
    testsupport::WidgetApplication();
    const MultibandCase& c = GetParam();
    TBaseLabelDlgXfer x;
    x.LabelWidth = Mm(c.labelW);
    x.LabelHeight = Mm(c.labelH);
    x.PaperWidth = Mm(c.labelW);
    x.PaperHeight = Mm(c.labelH);
    TBaseLabelHostRecord record;
    record.Setup = &x;
    record.Multiband = 1;
    record.BandCount = c.bands;
    record.BandOverlap = Mm(c.overlap);
    // Stands for the printer: the direction, and the extents in tenths of a millimetre as
    // elsewhere.
    TPrinterAreaRecord area;
    area.Landscape = c.landscape;
    area.UnitType = TUnit::Millimetres;
    area.MinWidth = area.MinLength = 100;
    area.MaxWidth = area.MaxLength = 14140;
    area.ResolutionX = area.ResolutionY = 300;
    TMultibandXfer seen;
    // Called in place of showing the dialog; its return value becomes the result of Execute(). The
    // fields are copied here, as the dialog shows them before it is confirmed.
    TDialog::SetExecuteHook([&](TDialog& d) {
        seen = static_cast<TMultibandDlg&>(d).GetFields();
        return IDOK;
    });
    TMultibandDlg dialog(nullptr, TMultibandDlg::ResourceId, &area, &record, nullptr);
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(seen.BandCount, c.shownBands);
    EXPECT_EQ(seen.BandSize.GetIntValue(), c.bandSize);
    // The same band size must be both shown and written back to the record on OK.
    EXPECT_EQ(record.BandSize.GetIntValue(), c.bandSize);
    EXPECT_EQ(record.BandCount, c.shownBands);
    // The paper along the bands is one band's share of it.
    const int32_t along = c.landscape ? x.PaperHeight.GetIntValue() : x.PaperWidth.GetIntValue();
    // With two or more bands the paper follows the band: 60 mm high in landscape gives (6000 +
    // 500) / 2 = 3250. Below two it stays at the whole label.
    EXPECT_EQ(along, c.bands >= 2 ? c.bandSize : int32_t(std::lround((c.landscape ? c.labelH : c.labelW) * 100)));
}
// Zero bands is not a valid number to show; it comes up as one, with the band as long as the
// label.
INSTANTIATE_TEST_SUITE_P(
    Bands, MultibandDialog,
    ::testing::Values(MultibandCase{"landscapeTwoBands", true, 2, 40, 60, 5, 2, 3250},
                      MultibandCase{"oneBandIsTheLabel", false, 1, 40, 60, 5, 1, 4000},
                      MultibandCase{"zeroBandsShowOne", false, 0, 40, 60, 0, 1, 4000}),
    [](const auto& info) { return std::string(info.param.name); });

class SubDialogs : public MultiPageHost {
protected:
    void SetUp() override
    {
        MultiPageHost::SetUp();
        testsupport::WidgetApplication();
        Open();
        x.LabelWidth = Mm(40);
        x.LabelHeight = Mm(30);
        x.PaperWidth = Mm(40);
        x.PaperHeight = Mm(30);
        // The gap is cleared together with the margins, so the 2 mm between the two labels have to
        // be set after this line.
        x.Left = x.Right = x.Top = x.Bottom = x.GapX = x.GapY = Mm(0);
        x.Across = 2;
        x.Down = 1;
        x.GapX = Mm(2);
        // Collects what the host is told, in order, so that tests can check the sequence and not
        // just the last state.
        dlg->HostStateChanged = [this](int state) { states.push_back(state); };
    }
    void TearDown() override
    {
        // Cleared before the fixture is taken down, as the hooks refer to locals of a test that
        // has ended.
        TDialog::SetExecuteHook(nullptr);
        MultiPageHost::TearDown();
    }
    std::vector<int> states;
};

TEST_F(SubDialogs, ACancelledMultibandDialogRestoresWhatItChangedAndAConfirmedOneKeepsIt)
{
    for (const int answer : {IDCANCEL, IDOK}) {
        // Record, setup and states are shared by both rounds, so each starts from the same values.
        states.clear();
        record.Multiband = 0;
        record.BandCount = 1;
        x.LabelWidth = Mm(40);
        x.PaperWidth = Mm(40);
        TDialog::SetExecuteHook([&](TDialog& d) {
            auto& band = static_cast<TMultibandDlg&>(d);
            // Plays the user: tick the box, enter two bands, then call the handler, since the test
            // triggers it itself.
            band.MultibandBox->SetCheck(BF_CHECKED);
            band.BandCountEdit->SetValue(2);
            band.MultibandClicked();
            // The dialog works on the host's paper as it runs.
            EXPECT_NE(x.PaperWidth.GetIntValue(), 4000);
            return answer;
        });
        dlg->MultibandClicked();
        if (answer == IDCANCEL) {
            // State 0 is reported in both rounds; state 1 follows just when the dialog is
            // confirmed.
            EXPECT_EQ(states, std::vector<int>{0});
            EXPECT_EQ(record.Multiband, 0);
            EXPECT_EQ(record.BandCount, 1);
            // The paper had been changed while the dialog ran, so getting 40 mm back means it was
            // really restored.
            EXPECT_EQ(x.PaperWidth.GetIntValue(), 4000);
            EXPECT_EQ(x.LabelWidth.GetIntValue(), 4000);
            EXPECT_EQ(x.Across, 2);
        } else {
            EXPECT_EQ(states, (std::vector<int>{0, 1}));
            EXPECT_EQ(record.Multiband, 1);
            EXPECT_EQ(record.BandCount, 2);
        }
    }
}

TEST_F(SubDialogs, VariableSizeIsTakenOnlyWhenConfirmed)
{
    // Cancel comes first: it must leave the record's flag at 0, which is also the start the
    // confirmed round needs.
    for (const int answer : {IDCANCEL, IDOK}) {
        states.clear();
        x.Across = 2;
        double range = 0;
        TDialog::SetExecuteHook([&](TDialog& d) {
            auto& variable = static_cast<TVarLabelSizeDlg&>(d);
            variable.VariableSizeBox->SetCheck(BF_CHECKED);
            variable.VariableSizeClicked();
            EXPECT_TRUE(variable.VariableLengthEdit->IsWindowEnabled());
            EXPECT_FALSE(variable.GetPreviewPicture().isNull());
            // Read while the dialog is open, as its controls are not there to ask afterwards.
            range = variable.VariableLengthEdit->GetMaxCm();
            return answer;
        });
        dlg->VariableSizeClicked();
        EXPECT_EQ(record.VariableSize, answer == IDOK ? 1 : 0);
        EXPECT_EQ(x.Across, answer == IDOK ? 1 : 2);
        EXPECT_EQ(states, answer == IDOK ? (std::vector<int>{0, 1}) : std::vector<int>{0});
        // Portrait: the longest paper the printer takes bounds the length.
        EXPECT_DOUBLE_EQ(range, dlg->MaxExtent.cy * 0.01);
    }
    record.VariableSize = 0;
}

TEST_F(SubDialogs, TheBackgroundPictureOptionsGoBackIntoTheHostRecord)
{
    // The two options start opposite and are both reversed, so a mix-up of the boxes shows on
    // reading as well as on writing back.
    record.PictureOptions[0] = 1;
    record.PictureOptions[1] = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& options = static_cast<TAdvancedBgPicDialog&>(d);
        EXPECT_EQ(options.Option1Box->GetCheck(), BF_CHECKED);
        EXPECT_EQ(options.Option2Box->GetCheck(), BF_UNCHECKED);
        options.Option1Box->SetCheck(BF_UNCHECKED);
        options.Option2Box->SetCheck(BF_CHECKED);
        return IDOK;
    });
    TAdvancedBgPicDialog dialog(nullptr, 315, &record);
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(record.PictureOptions[0], 0);
    EXPECT_EQ(record.PictureOptions[1], 1);
}

} // namespace

}  // namespace t_base_label_dlg_test
