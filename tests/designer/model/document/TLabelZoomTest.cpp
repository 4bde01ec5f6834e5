// The zoom of the label's view: the steps in and out with their bounds, a
// rectangle drawn with the zoom tool, and going back through the zoom
// stack, which never holds more than its 20 states.
#include "tests/designer/model/EditingTestSupport.h"

#include "platform/framework/TScroller.h"
#include "platform/framework/TWindow.h"
#include "tests/designer/ShowingWindow.h"

namespace t_label_zoom_test {

using namespace edittest;

namespace {

// Sets a starting zoom on a label, steps it or fits a rectangle to it, and checks the zoom that
// results. The case tables read it both from GetZoom and from ScreenScale.zoom, which have to
// agree. The steps need no window, while the rectangle tests need one of known size, because the
// zoom follows from the ratio of view to rectangle. ZoomToRect also saves the state it leaves,
// zoom and scroll origin, and ZoomPrevious takes the saved states back, latest first.
struct StepCase {
    const char* name;
    int from;
    bool in;
    bool fine;
    int to;
};

class ZoomStep : public EditFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ZoomStep, StepsWithinTheBounds)
{
    const StepCase& c = GetParam();
    label->SetZoom(c.from);
    // The start has to be taken as it is, the bounds 3 and 3000 included. Otherwise the step would
    // be measured from another zoom, so the test stops here.
    ASSERT_EQ(label->GetZoom(), c.from);
    if (c.in)
        label->ZoomIn(c.fine);
    else
        label->ZoomOut(c.fine);
    EXPECT_EQ(label->GetZoom(), c.to);
    EXPECT_EQ(label->ScreenScale.zoom, c.to);
}

// Coarse steps undo each other, 100 to 125 and back to 100, but fine ones do not: 100 goes to 110
// and then to 101. From 2990 either step would pass the top and is cut to 3000. At 3 a quarter
// more is less than one whole unit, yet both steps in have to reach 4, or the zoom would be stuck
// at the bottom.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomStep,
                         ::testing::Values(StepCase{"FineIn", 100, true, true, 110},
                                           StepCase{"CoarseIn", 100, true, false, 125},
                                           StepCase{"FineOut", 100, false, true, 92},
                                           StepCase{"CoarseOut", 100, false, false, 80},
                                           StepCase{"BackFromCoarse", 125, false, false, 100},
                                           StepCase{"BackFromFine", 110, false, true, 101},
                                           StepCase{"TopCoarse", 2990, true, false, 3000},
                                           StepCase{"TopFine", 2990, true, true, 3000},
                                           StepCase{"AtTop", 3000, true, false, 3000},
                                           StepCase{"AtBottom", 3, false, false, 3},
                                           StepCase{"UpFromBottomCoarse", 3, true, false, 4},
                                           StepCase{"UpFromBottomFine", 3, true, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A view of 800 x 600 pixels on a screen of 10 pixels a millimetre, on a
// paper large enough that the scroll range never raises the zoom.
class ZoomRect : public EditFixture {
protected:
    // The base fixture comes before the first use of label, and the scale, paper and offset are
    // set before the window is built over that label. If Create fails, the fatal assertion keeps
    // the test body from running.
    void SetUp() override
    {
        EnsureApplication();
        EditFixture::SetUp();
        label->ScreenScale.SetFromResolution(254, 254);
        label->ScreenScale.zoom = 100;
        label->Settings.PaperSize = TSizePair{100000, 100000};
        label->Settings.LabelOffset = TSizePair{500, 700};
        window = std::make_unique<TShowingWindow>(*label);
        window->Attr.Style = WS_OVERLAPPED;
        window->Attr.W = 800;
        window->Attr.H = 600;
        ASSERT_TRUE(window->Create());
        window->SetScroller(new TScroller(window.get(), 1, 1, 0, 0));
    }
    void TearDown() override
    {
        // The window was built on *label, so it goes before the base fixture is torn down.
        window.reset();
        EditFixture::TearDown();
    }
    std::unique_ptr<TShowingWindow> window;
};

struct RectCase {
    const char* name;
    int from;
    RECT rect;
    int to;
};

class ZoomRectSize : public ZoomRect, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ZoomRectSize, FitsTheRectangleIntoTheView)
{
    const RectCase& c = GetParam();
    label->SetZoom(c.from);
    label->ZoomToRect(c.rect);
    EXPECT_EQ(label->GetZoom(), c.to);
    EXPECT_EQ(label->ScreenScale.zoom, c.to);
}

// For HalfDoubles the 390 x 290 rectangle gains 5 pixels on each side, and 800 / 400 = 2 turns 100
// into 200. The point grows to 10 x 10, where even the smaller ratio, 600 / 10 = 60, takes 2000
// far past the top. The reversed rectangle still has a negative width and height after the
// inflation and ends at the lower bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomRectSize,
    ::testing::Values(RectCase{"HalfDoubles", 100, RECT{100, 100, 490, 390}, 200},    // 400 x 300 inflated
                      RectCase{"TwiceHalves", 100, RECT{0, 0, 1590, 1190}, 50},       // 1600 x 1200
                      RectCase{"Reversed", 100, RECT{490, 390, 100, 100}, 3},          // never below 3
                      RectCase{"PointTop", 2000, RECT{10, 10, 10, 10}, 3000},          // never above 3000
                      RectCase{"HugeBottom", 10, RECT{0, 0, 40000, 40000}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomRect, CentresTheRectangleAndGoesBack)
{
    // An origin that ZoomToRect would not compute itself, so finding it again at the end proves
    // that it was restored.
    label->ScrollOrigin = POINT{1000000, 2000000};
    EXPECT_FALSE(label->CanZoomPrevious());
    // The rectangle's centre is pixel (295, 245). At zoom 100 and 10 pixels a millimetre one pixel
    // is 10 label units, which gives (2950, 2450).
    label->ZoomToRect(RECT{100, 100, 490, 390});
    // The centre (2950, 2450) moved by the label offset and 15 papers.
    EXPECT_EQ(label->ScrollOrigin.x, 2950 + 500 + 1500000);
    EXPECT_EQ(label->ScrollOrigin.y, 2450 + 700 + 1500000);
    EXPECT_TRUE(label->CanZoomPrevious());

    // Other zooms leave the stack alone.
    label->SetZoom(100);
    // Had one of these calls saved a state, the single ZoomPrevious below would not empty the
    // stack.
    label->ZoomIn(false);
    label->ZoomOut(true);
    label->ZoomPrevious();
    EXPECT_EQ(label->GetZoom(), 100);
    EXPECT_EQ(label->ScreenScale.zoom, 100);
    EXPECT_EQ(label->ScrollOrigin.x, 1000000);
    EXPECT_EQ(label->ScrollOrigin.y, 2000000);
    EXPECT_FALSE(label->CanZoomPrevious());
    label->ZoomPrevious(); // an empty stack changes nothing
    EXPECT_EQ(label->GetZoom(), 100);
}

TEST_F(ZoomRect, TheStackKeepsTheLatestTwentyStates)
{
    // The starting zooms run from 10 to 34, all different, so each state can be recognised. With
    // 25 saved and room for 20, the first five (10 to 14) drop out, and going back runs from
    // before[24] = 34 down to before[5] = 15.
    std::vector<int> before;
    for (int i = 0; i < 25; ++i) {
        label->SetZoom(10 + i);
        before.push_back(label->GetZoom());
        label->ZoomToRect(RECT{100, 100, 490, 390});
        EXPECT_LE(label->GetZoomStackDepth(), TLabel::ZoomStackSize);
    }
    EXPECT_EQ(label->GetZoomStackDepth(), 20);
    for (int i = 24; i >= 5; --i) {
        ASSERT_TRUE(label->CanZoomPrevious());
        label->ZoomPrevious();
        EXPECT_EQ(label->GetZoom(), before[size_t(i)]);
    }
    EXPECT_FALSE(label->CanZoomPrevious());
}

} // namespace

}  // namespace t_label_zoom_test
