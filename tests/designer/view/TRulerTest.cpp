// Rulers: the ticks and numbers of each unit at a zoom, units cycled by
// SetUnit, and the position mark that erases itself.
#include "designer/view/TRuler.h"

#include "designer/document/TLabel.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace fwtest;

namespace {

// Level 2 marks a tick that carries a number; the texts keep the order of the ticks, so they can
// be compared with a list from left to right.
std::vector<std::string> Numbers(const std::vector<TRulerTick>& ticks)
{
    std::vector<std::string> texts;
    for (const TRulerTick& t : ticks)
        if (t.Level == 2)
            texts.push_back(t.Text);
    return texts;
}

std::vector<int> NumberPixels(const std::vector<TRulerTick>& ticks)
{
    std::vector<int> pixels;
    for (const TRulerTick& t : ticks)
        if (t.Level == 2)
            pixels.push_back(t.Pixel);
    return pixels;
}

// ---------------------------------------------------------------- ticks

struct TickCase {
    const char* name;
    int unit;
    double pixelsPerMm;
    int length;
    std::vector<std::string> numbers;
    // Each position is rounded from its exact value, so errors do not add up: the second inch lies
    // at 203.2 and gives 203, not twice the 102 of the first.
    std::vector<int> numberPixels;
    int ticksBetweenNumbers;  // ticks from one number to the next, the first included
};

class RulerTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(RulerTicks, NumbersAndSubdivisionsFollowUnitAndScale)
{
    const TickCase& c = GetParam();
    // The origin is 0, so the first tick is the number 0 at pixel 0. The last argument, 300 dpi,
    // gives the dots unit its size.
    const auto ticks = TRuler::ComputeTicks(c.unit, c.pixelsPerMm, 0, c.length, 300);
    EXPECT_EQ(Numbers(ticks), c.numbers);
    EXPECT_EQ(NumberPixels(ticks), c.numberPixels);
    // The search starts behind the first number, which has index 0, so the index of the next
    // number is itself the count of ticks between them. In centimetres that is 10 ticks, 4 pixels
    // apart.
    const auto second = std::find_if(ticks.begin() + 1, ticks.end(), [](const TRulerTick& t) { return t.Level == 2; });
    ASSERT_NE(second, ticks.end());
    EXPECT_EQ(int(second - ticks.begin()), c.ticksBetweenNumbers);
    for (const TRulerTick& t : ticks) {
        EXPECT_GE(t.Pixel, 0);
        // The strip's length is exclusive: a strip of 125 pixels has its last pixel at 124.
        EXPECT_LT(t.Pixel, c.length);
    }
}

// At 4 pixels per millimetre: a centimetre is 40 pixels, an inch 101.6,
// 100 dots at 300 dpi 33.9.
INSTANTIATE_TEST_SUITE_P(
    Units, RulerTicks,
    ::testing::Values(TickCase{"cm", 0, 4.0, 125, {"0", "1", "2", "3"}, {0, 40, 80, 120}, 10},
                      TickCase{"inch", 1, 4.0, 210, {"0", "1", "2"}, {0, 102, 203}, 8},
                      TickCase{"dots", 2, 4.0, 80, {"0", "100", "200"}, {0, 34, 68}, 10},
                      TickCase{"mm", 3, 4.0, 90, {"0", "10", "20"}, {0, 40, 80}, 10},
                      // Zoomed out: numbers every 5 cm.
                      TickCase{"cm small", 0, 1.0, 105, {"0", "5", "10"}, {0, 50, 100}, 10}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "cm
        // small" has to become "cm_small".
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// With the origin at pixel 50 and 40 pixels to a centimetre, -1 falls on 50 - 40 = 10 and 2 on 50
// + 80 = 130, still inside the 140 pixels.
TEST(RulerTicks, OriginShiftsTheScaleAndShowsNegativeNumbers)
{
    const auto ticks = TRuler::ComputeTicks(0, 4.0, 50, 140, 300);
    EXPECT_EQ(Numbers(ticks), (std::vector<std::string>{"-1", "0", "1", "2"}));
    EXPECT_EQ(NumberPixels(ticks), (std::vector<int>{10, 50, 90, 130}));
    // The middle tick of each centimetre is the fifth.
    const auto middle = std::find_if(ticks.begin(), ticks.end(), [](const TRulerTick& t) { return t.Level == 1; });
    ASSERT_NE(middle, ticks.end());
    // Five ticks of 4 pixels after the -1 at pixel 10; the middle tick before that one would lie
    // at -10, off the strip.
    EXPECT_EQ(middle->Pixel, 30);
}

TEST(RulerTicks, NothingForAnEmptyStripOrNoScale)
{
    EXPECT_TRUE(TRuler::ComputeTicks(0, 4.0, 0, 0, 300).empty());
    EXPECT_TRUE(TRuler::ComputeTicks(0, 0.0, 0, 100, 300).empty());
    EXPECT_TRUE(TRuler::ComputeTicks(0, -1.0, 0, 100, 300).empty());
}

// ---------------------------------------------------------------- the window

class Ruler : public FrameworkTest {};

// SetUnit(-1) means the next unit, wrapping from 3 to 0; five calls from 0 go past the wrap.
// Values outside -1 to 3, such as 4 and -2, leave the unit as it was.
TEST_F(Ruler, UnitCyclesWithMinusOneAndIgnoresOthers)
{
    TRuler ruler(nullptr, TRuler::Horizontal);
    EXPECT_EQ(ruler.GetUnit(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        ruler.SetUnit(-1);
        seen.push_back(ruler.GetUnit());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    ruler.SetUnit(3);
    ruler.SetUnit(4);
    ruler.SetUnit(-2);
    EXPECT_EQ(ruler.GetUnit(), 3);
}

// Without a label the ruler uses 96 dpi at 100 percent, about 3.78 pixels per millimetre. A label
// at 200 percent doubles that, and taking the label away brings the default back.
TEST_F(Ruler, ScaleFollowsTheLabelsZoom)
{
    TRuler ruler(nullptr, TRuler::Vertical);
    const double atHundred = ruler.PixelsPerMm();
    EXPECT_NEAR(atHundred, 96 / 25.4, 1e-9);
    TLabel label;
    label.SetZoom(200);
    ruler.SetLabel(&label);
    EXPECT_NEAR(ruler.PixelsPerMm(), 2 * atHundred, 1e-9);
    ruler.SetLabel(nullptr);
    EXPECT_NEAR(ruler.PixelsPerMm(), atHundred, 1e-9);
}

TEST_F(Ruler, PositionMarkInvertsAndErasesItself)
{
    auto ruler = std::make_unique<TRuler>(nullptr, TRuler::Horizontal);
    ruler->Attr.Style = WS_OVERLAPPED;
    ruler->Attr.W = 200;
    ruler->Attr.H = TRuler::Thickness;
    ASSERT_TRUE(ruler->Create());
    ruler->ShowWindow(SW_SHOW);
    // The window has to be painted before the first pixel is read, or a late paint could change
    // the colour the test compares against.
    ruler->UpdateWindow();
    Pump();

    const auto pixelAt = [&](int x, int y) {
        HDC dc = ruler->GetDC();
        const COLORREF c = GetPixel(dc, x, y);
        ruler->ReleaseDC(dc);
        return c;
    };
    const COLORREF before = pixelAt(157, 2);
    ruler->ShowPosition(157);
    EXPECT_TRUE(ruler->PositionMarkerDrawn);
    EXPECT_EQ(ruler->GetMarkedPosition(), 157);
    EXPECT_NE(pixelAt(157, 2), before);
    // -1 takes the mark away. The pixel must then have exactly its earlier colour, so the ruler is
    // left as if no mark had been drawn.
    ruler->ShowPosition(-1);
    EXPECT_FALSE(ruler->PositionMarkerDrawn);
    EXPECT_EQ(pixelAt(157, 2), before);
}

} // namespace
