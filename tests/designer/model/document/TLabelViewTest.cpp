// Fitting the view to the label: zoom to fit in each mode with the stock
// allowance and the zoom bounds, the scroll range and position of the
// canvas (never negative, always ending), the scroll origin, and the label
// setup wizard with the refit after it.
#include "tests/designer/model/LabelViewRecorder.h"
#include "tests/support/WidgetApplication.h"
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/services/ApplicationState.h"

#include "designer/model/services/TDeskTop.h"
#include "components/lgood/TNumEdit.h"
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TScroller.h"
#include "platform/framework/TWindow.h"
#include "tests/designer/ShowingWindow.h"

namespace t_label_view_test {

using namespace edittest;

namespace {

// A view of 1001 x 501 client pixels with a scroller of 1-pixel units, on a
// screen of 10 pixels a millimetre (a label unit is a tenth of a pixel).
class ViewFit : public EditFixture {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        EditFixture::SetUp();
        // The program's label setup wizard, answered through the dialogs' hook.
        windows.Behind = &ProgramLabelWindows();
        label->ScreenScale.SetFromResolution(254, 254);
        label->ScreenScale.zoom = 100;
        label->Settings.PaperSize = TSizePair{10000, 5000};
        label->Settings.PaperSize2 = TSizePair{10000, 5000};
        label->Settings.LabelSize = TSizePair{10000, 5000};
        label->Settings.LabelOffset = TSizePair{0, 0};
        window = std::make_unique<TShowingWindow>(*label);
        window->Attr.Style = WS_OVERLAPPED;
        window->Attr.W = 1001;
        window->Attr.H = 501;
        ASSERT_TRUE(window->Create());
        window->SetScroller(new TScroller(window.get(), 1, 1, 0, 0));
        const RECT client = window->GetClientRect();
        ASSERT_EQ(client.right, 1001);
        ASSERT_EQ(client.bottom, 501);
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        window.reset();
        EditFixture::TearDown();
    }
    std::unique_ptr<TShowingWindow> window;
};

// ---------------------------------------------------------------- zoom to fit

struct FitCase {
    const char* name;
    int mode;
    bool stock;
    RECT objects; // for mode 3
    TSizePair label;
    int zoom;
};

class ZoomFit : public ViewFit, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ZoomFit, FillsTheViewWithTheAllowance)
{
    const FitCase& c = GetParam();
    label->Settings.LabelSize = c.label;
    label->Settings.PaperSize = TSizePair{20000, 10000};
    label->StockEditing = c.stock ? 1 : 0;
    if (c.mode == 3)
        Add(1, "A", c.objects);
    label->ZoomToFit(c.mode);
    EXPECT_EQ(label->FitMode, c.mode);
    EXPECT_EQ(label->GetZoom(), c.zoom);
    EXPECT_EQ(label->ScreenScale.zoom, c.zoom);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ZoomFit,
    ::testing::Values(FitCase{"label", 1, false, {}, {10000, 5000}, 97},
                      FitCase{"paper", 2, false, {}, {10000, 5000}, 49},
                      FitCase{"stockLabel", 1, true, {}, {10000, 5000}, 54},
                      FitCase{"objects", 3, false, {1000, 1000, 6000, 3500}, {10000, 5000}, 188},
                      FitCase{"none", 0, false, {}, {10000, 5000}, 100},
                      FitCase{"tinyObjects", 3, false, {10, 10, 10, 10}, {10000, 5000}, 3000},
                      FitCase{"hugeLabel", 1, false, {}, {1000000, 1000000}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- scroll range

TEST_F(ViewFit, ThePaperSitsInTheMiddleOfTheCanvas)
{
    label->UpdateScrollRange(2);
    EXPECT_EQ(label->GetZoom(), 100);
    EXPECT_EQ(label->ViewMargin.x, 15000);
    EXPECT_EQ(label->ViewMargin.y, 7500);
    EXPECT_EQ(label->ScrollOrigin.x, 155000);
    EXPECT_EQ(label->ScrollOrigin.y, 77500);
    const TScroller* scroller = window->GetScroller();
    EXPECT_EQ(scroller->GetXRange(), 31000 - 1001);
    EXPECT_EQ(scroller->GetYRange(), 15500 - 501);
    EXPECT_EQ(scroller->GetXPos(), 15000);
    EXPECT_EQ(scroller->GetYPos(), 7500);
    EXPECT_EQ(label->ViewScroll.x, 15000);
    EXPECT_EQ(label->ViewScroll.y, 7500);
    EXPECT_EQ(label->GetScrollOriginOnPaper().x, 5000);
    EXPECT_EQ(label->GetScrollOriginOnPaper().y, 2500);
    // The paper fills the view exactly: its top-left corner is drawn at
    // the view's top-left corner.
    const POINT origin = label->GetDrawOrigin();
    EXPECT_EQ(0 - origin.x, 0);
    EXPECT_EQ(0 - origin.y, 0);

    // The origin read back from the scroll position is the same point.
    label->ScrollOrigin = POINT{};
    label->SyncScrollOrigin();
    EXPECT_EQ(label->ScrollOrigin.x, 155000);
    EXPECT_EQ(label->ScrollOrigin.y, 77500);
}

TEST_F(ViewFit, TheLabelsOffsetsMoveItsOriginAndCentre)
{
    label->Settings.LabelOffset = TSizePair{1000, 500};
    label->Settings.LabelSize = TSizePair{4000, 2000};
    label->UpdateScrollRange(1);
    EXPECT_EQ(label->ViewMargin.x, 15100);
    EXPECT_EQ(label->ViewMargin.y, 7550);
    EXPECT_EQ(label->ScrollOrigin.x, 150000 + 1000 + 2000);
    EXPECT_EQ(label->ScrollOrigin.y, 75000 + 500 + 1000);
    // Kind 0 keeps the origin.
    label->ScrollOrigin = POINT{160000, 80000};
    label->UpdateScrollRange(0);
    EXPECT_EQ(label->ScrollOrigin.x, 160000);
}

struct RangeCase {
    const char* name;
    TSizePair paper;
    int unit;
    int zoom; // the zoom the range ends at
};

class ScrollRange : public ViewFit, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ScrollRange, AlwaysEndsAndNeverGoesNegative)
{
    const RangeCase& c = GetParam();
    label->Settings.PaperSize = c.paper;
    window->SetScroller(new TScroller(window.get(), c.unit, c.unit, 0, 0));
    Add(1, "FarAway", RECT{-900000, -900000, -899000, -899000});
    for (int kind = 0; kind <= 3; ++kind) {
        label->UpdateScrollRange(kind);
        EXPECT_EQ(label->GetZoom(), c.zoom) << kind;
        EXPECT_GE(label->ViewScroll.x, 0) << kind;
        EXPECT_GE(label->ViewScroll.y, 0) << kind;
        EXPECT_GE(window->GetScroller()->GetXRange(), 0) << kind;
        EXPECT_GE(window->GetScroller()->GetYRange(), 0) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRange,
                         ::testing::Values(RangeCase{"ordinary", {10000, 5000}, 1, 100},
                                           RangeCase{"noPaper", {0, 0}, 1, TLabel::MaxFitZoom},
                                           RangeCase{"noUnit", {10000, 5000}, 0, 100},
                                           RangeCase{"tinyPaper", {1, 1}, 1, TLabel::MaxFitZoom},
                                           RangeCase{"bigUnits", {10000, 5000}, 200, 262}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewFit, WithoutAViewNothingIsComputed)
{
    window->Leave();
    label->ZoomToFit(1);
    label->UpdateScrollRange(2);
    EXPECT_EQ(label->GetZoom(), 100);
    EXPECT_EQ(label->ViewMargin.x, 0);
    EXPECT_EQ(label->FitMode, 1);
}

// ---------------------------------------------------------------- setup

TEST_F(ViewFit, RefittingFollowsAChangedSetupOnly)
{
    DeskTop.DefaultZoom = 1;
    label->ZoomToFit(2);
    const int zoom = label->GetZoom();
    label->RefitAfterSetup(SIZE{10000, 5000}, SIZE{10000, 5000}, SIZE{10000, 5000});
    EXPECT_EQ(label->GetZoom(), zoom);
    EXPECT_EQ(label->FitMode, 2);
    label->Settings.LabelSize = TSizePair{5000, 2500};
    label->RefitAfterSetup(SIZE{10000, 5000}, SIZE{10000, 5000}, SIZE{10000, 5000});
    EXPECT_EQ(label->FitMode, 1);
    EXPECT_EQ(label->GetZoom(), 188);
    // Centred on the label.
    EXPECT_EQ(label->ScrollOrigin.x, 150000 + 2500);
}

// Types a length (hundredths of a millimetre) into an edit of the setup.
void SetLength(TUnitEdit* edit, int hundredthsMm)
{
    ASSERT_NE(edit, nullptr);
    TUnit length = edit->GetUnit();
    length.SetIntValue(hundredthsMm);
    edit->SetUnit(length);
}

struct SetupCase {
    const char* name;
    int answer;
    int result;
    bool refit;
};

class LabelSetup : public ViewFit, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(LabelSetup, RunsTheWizardAndRefitsWhenAccepted)
{
    const SetupCase& c = GetParam();
    DeskTop.DefaultZoom = 1;
    TDocument document;
    label->Document = &document;
    document.SetDirty(false);
    bool firstSetup = false;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        auto& wizard = dynamic_cast<TLabelWizard&>(dialog);
        EXPECT_EQ(wizard.GetLabel(), label.get());
        firstSetup = wizard.IsFirstSetup();
        // The user makes the label smaller.
        SetLength(wizard.LabelWidthEdit, 5000);
        SetLength(wizard.LabelHeightEdit, 2500);
        return c.answer;
    });
    ASSERT_EQ(label->LabelSetupPending, 1);
    EXPECT_EQ(label->ShowLabelSetup(), c.result);
    EXPECT_TRUE(firstSetup);
    EXPECT_EQ(label->LabelSetupPending, 0);
    EXPECT_EQ(label->GetZoom(), c.refit ? 188 : 100);
    EXPECT_EQ(document.IsDirty(), c.refit);
    // The second setup is not the first.
    label->ShowLabelSetup();
    EXPECT_FALSE(firstSetup);
    label->Document = nullptr;
}

TEST_F(ViewFit, TheSetupOfASecondSideWorksOnUnmirroredOffsetsAndRefreshesTheFrame)
{
    // A two-sided sheet showing its second side: offsets mirrored.
    TLabelSettings& s = label->Settings;
    s.PaperSize = TSizePair{20000, 10000};
    s.LabelSize = TSizePair{5000, 3000};
    s.LabelCount = TSizePair{3, 2};
    s.Gap = TSizePair{500, 0};
    s.LabelOffset = TSizePair{1000, 700};
    s.SideCount = 2;
    s.CurrentSide = 2;
    ASSERT_TRUE(s.IsColumnOrderReversed());
    s.SaveOffsets();
    s.MirrorHorizontalOffset();
    ASSERT_EQ(s.LabelOffset, (TSizePair{20000 - 15000 - 1000 - 1000, 700}));
    TLabelViewRecorder shown(*label);
    TSizePair seen;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        seen = label->Settings.LabelOffset;
        SetLength(dynamic_cast<TLabelWizard&>(dialog).LeftEdit, 1200); // the user moves the labels
        return IDOK;
    });
    EXPECT_EQ(label->ShowLabelSetup(), TLabelWizard::Accepted);
    EXPECT_EQ(seen, (TSizePair{1000, 700}));
    EXPECT_EQ(s.LabelOffset, (TSizePair{20000 - 15000 - 1000 - 1200, 700}));
    EXPECT_EQ(shown.SetupUnits, std::vector<int>{label->GetUnitType()});
    // Back to the first side: the offsets the user set.
    s.CurrentSide = 1;
    s.RestoreOffsets();
    EXPECT_EQ(s.LabelOffset, (TSizePair{1200, 700}));
    s.RestoreOffsets(); // only once
    EXPECT_EQ(s.LabelOffset, (TSizePair{1200, 700}));
}

TEST_F(ViewFit, ACancelledSetupLeavesThePrinterContextMade)
{
    ASSERT_EQ(label->MakePrinterContext() != nullptr, !label->GetPrinter().DeviceName.empty());
    TDialog::SetExecuteHook([&](TDialog&) {
        // The wizard runs without the label's printer context.
        EXPECT_EQ(label->PrinterDC, nullptr);
        return IDCANCEL;
    });
    EXPECT_EQ(label->ShowLabelSetup(), TLabelWizard::Cancelled);
    EXPECT_EQ(label->PrinterDC != nullptr, !label->GetPrinter().DeviceName.empty());
}

TEST_F(ViewFit, AStocksSetupHasTheStockCaptionAndIsNoNewLabelsFirstSetup)
{
    TLabel stock(LabelKindStock, &ProgramLabelWindows());
    window->Show(stock);
    std::string caption;
    bool firstSetup = true;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        caption = dialog.GetWindowText();
        firstSetup = dynamic_cast<TLabelWizard&>(dialog).IsFirstSetup();
        return IDCANCEL;
    });
    EXPECT_EQ(stock.ShowLabelSetup(), TLabelWizard::Cancelled);
    EXPECT_EQ(caption, "Stock");
    // A new stock's setup keeps the stock's own sizes: it is no new label's
    // first setup, which fits the label to the paper.
    EXPECT_FALSE(firstSetup);
    window->Show(*label);
}

INSTANTIATE_TEST_SUITE_P(Answers, LabelSetup,
                         ::testing::Values(SetupCase{"accepted", IDOK, TLabelWizard::Accepted, true},
                                           SetupCase{"cancelled", IDCANCEL, TLabelWizard::Cancelled, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace t_label_view_test
