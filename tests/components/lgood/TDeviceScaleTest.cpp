/*
 * Checks the conversion between logical units of a hundredth of a millimetre (2540 to the inch)
 * and device dots at a given resolution and zoom percentage. Both directions round halves away
 * from zero and saturate at the 32-bit limits, and a scale without a resolution gives 0. Tables
 * hold the worked cases, and two sweeps compare there-and-back results and a separate long double
 * calculation. The last tests cover TAxisData, whose step list is its own copy and whose StepCount
 * follows that list.
 */
#include "components/lgood/TDeviceScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace t_device_scale_test {

namespace {

// SetFromResolution fills in the dots per inch and per millimetre and leaves the zoom alone, so
// the zoom can be set first.
TDeviceScale Scale(int32_t dpiX, int32_t dpiY, int32_t zoom)
{
    TDeviceScale s;
    s.zoom = zoom;
    s.SetFromResolution(dpiX, dpiY);
    return s;
}

// A scale with exact dots per millimetre, for results that land exactly
// halfway between two whole numbers.
TDeviceScale ExactScale(double dotsPerMm, int32_t zoom)
{
    // The dots per inch keep their defaults here; the conversions work from the dots per
    // millimetre and the zoom.
    TDeviceScale s;
    s.zoom = zoom;
    s.dotsPerMmX = s.dotsPerMmY = dotsPerMm;
    return s;
}

// The value is in logical units for one suite and in dots for the other. horizontal chooses which
// axis's resolution applies.
struct ConversionCase {
    const char* what;
    TDeviceScale scale;
    int32_t value;
    bool horizontal;
    int32_t expected;
};

class LogicalToDeviceCases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LogicalToDeviceCases, RoundsHalfAwayFromZero)
{
    const auto& c = GetParam();
    // The result is value * dotsPerMm * zoom / 10000, where 10000 is 100 units per millimetre
    // times 100 percent. At 2 dots per millimetre and zoom 100, 25 units give exactly 0.5 and
    // round to 1, while 24 give 0.48 and round to 0.
    EXPECT_EQ(LogicalToDevice(c.scale, c.value, c.horizontal), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, LogicalToDeviceCases,
    ::testing::Values(
        ConversionCase{"one inch at 203 dpi", Scale(203, 203, 100), 2540, true, 203},
        ConversionCase{"10 mm at 300 dpi, zoom 50 (59.06)", Scale(300, 300, 50), 1000, true, 59},
        ConversionCase{"-10 mm at 300 dpi (-118.11)", Scale(300, 300, 100), -1000, true, -118},
        ConversionCase{"zero", Scale(300, 300, 100), 0, true, 0},
        ConversionCase{"exactly 0.5 goes up", ExactScale(2.0, 100), 25, true, 1},
        ConversionCase{"exactly -0.5 goes down", ExactScale(2.0, 100), -25, true, -1},
        ConversionCase{"exactly 1.5", ExactScale(2.0, 100), 75, true, 2},
        ConversionCase{"exactly -1.5", ExactScale(2.0, 100), -75, true, -2},
        ConversionCase{"just under half stays", ExactScale(2.0, 100), 24, true, 0},
        ConversionCase{"half at zoom 50", ExactScale(2.0, 50), 50, true, 1},
        ConversionCase{"vertical uses the vertical resolution", Scale(300, 600, 100), 2540, false, 600},
        ConversionCase{"horizontal of the same scale", Scale(300, 600, 100), 2540, true, 300},
        ConversionCase{"zoom 1 shrinks below a dot", Scale(300, 300, 1), 100, true, 0},
        ConversionCase{"zoom 1, one inch", Scale(300, 300, 1), 2540, true, 3},
        ConversionCase{"zoom 400", Scale(203, 203, 400), 2540, true, 812},
        ConversionCase{"no resolution", TDeviceScale{}, 2540, true, 0},
        ConversionCase{"largest value saturates", Scale(1200, 1200, 400), std::numeric_limits<int32_t>::max(), true,
                       std::numeric_limits<int32_t>::max()},
        ConversionCase{"smallest value saturates", Scale(1200, 1200, 400), std::numeric_limits<int32_t>::min(), true,
                       std::numeric_limits<int32_t>::min()}));

class DeviceToLogicalCases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(DeviceToLogicalCases, RoundsHalfAwayFromZero)
{
    const auto& c = GetParam();
    // This is the inverse, value * 10000 / (dotsPerMm * zoom). One dot at 8 dots per millimetre
    // and zoom 100 is 12.5 units and rounds to 13; at zoom 200 it takes two dots to reach the same
    // 12.5.
    EXPECT_EQ(DeviceToLogical(c.scale, c.value, c.horizontal), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DeviceToLogicalCases,
    ::testing::Values(
        ConversionCase{"203 dots at 203 dpi", Scale(203, 203, 100), 203, true, 2540},
        ConversionCase{"59 dots at 300 dpi, zoom 50 (999.07)", Scale(300, 300, 50), 59, true, 999},
        ConversionCase{"-118 dots at 300 dpi (-999.07)", Scale(300, 300, 100), -118, true, -999},
        ConversionCase{"exactly 12.5 goes up", ExactScale(8.0, 100), 1, true, 13},
        ConversionCase{"exactly -12.5 goes down", ExactScale(8.0, 100), -1, true, -13},
        ConversionCase{"zoom 200 halves", ExactScale(8.0, 200), 2, true, 13},
        ConversionCase{"vertical uses the vertical resolution", Scale(300, 600, 100), 600, false, 2540},
        ConversionCase{"no resolution", TDeviceScale{}, 100, true, 0},
        ConversionCase{"zoom 0 answers 0, not infinity", ExactScale(8.0, 0), 5, true, 0},
        ConversionCase{"huge value at 1 dpi saturates", Scale(1, 1, 1), 100000000, true,
                       std::numeric_limits<int32_t>::max()}));

TEST(TDeviceScale, WithoutHorizontalResolutionEverythingIsZero)
{
    TDeviceScale s;
    // The horizontal resolution decides whether the scale counts as set, even for a vertical
    // conversion.
    s.dotsPerMmY = 10; // only the vertical resolution: still "no resolution"
    EXPECT_EQ(LogicalToDevice(s, 1000, false), 0);
    EXPECT_EQ(DeviceToLogical(s, 1000, false), 0);
}

// Here the scale counts as set, yet the vertical factor is 0, so the vertical conversion must
// catch that itself.
TEST(TDeviceScale, MissingVerticalResolutionDoesNotDivideByZero)
{
    TDeviceScale s;
    s.dotsPerMmX = 10;
    EXPECT_EQ(LogicalToDevice(s, 1000, false), 0);
    EXPECT_EQ(DeviceToLogical(s, 1000, false), 0);
}

TEST(TDeviceScale, SetFromResolutionKeepsZoom)
{
    TDeviceScale s;
    s.zoom = 75;
    s.SetFromResolution(203, 406);
    EXPECT_EQ(s.zoom, 75);
    EXPECT_EQ(s.dotsPerInchX, 203);
    EXPECT_EQ(s.dotsPerInchY, 406);
    // The factor is 1 / 25.4, the inches in a millimetre.
    EXPECT_DOUBLE_EQ(s.dotsPerMmX, 203 * 0.0393700787401575);
    EXPECT_DOUBLE_EQ(s.dotsPerMmY, 406 * 0.0393700787401575);
}

// Where a dot is larger than a logical unit, dots converted to logical units
// and back come out unchanged; logical units converted to dots and back stay
// within half a dot.
TEST(TDeviceScale, ThereAndBackStaysWithinOneStep)
{
    for (auto [dpi, zoom] : {std::pair{203, 100}, {300, 50}, {600, 100}, {96, 75}, {300, 25}}) {
        TDeviceScale s = Scale(dpi, dpi, zoom);
        // At 203 dpi and zoom 100 one dot is about 12.5 logical units. Rounding to a whole unit
        // moves a value by at most half a unit, far less than half a dot, which is why dots
        // survive the trip.
        double logicalPerDot = 10000.0 / (s.dotsPerMmX * zoom);
        for (int32_t dots = -3000; dots <= 3000; ++dots)
            ASSERT_EQ(LogicalToDevice(s, DeviceToLogical(s, dots, true), true), dots) << dpi << " " << zoom;
        for (int32_t v = -3000; v <= 3000; ++v) {
            int32_t back = DeviceToLogical(s, LogicalToDevice(s, v, true), true);
            // Half a dot is lost in the first rounding, and the extra 1 allows for the second
            // rounding to a whole unit.
            ASSERT_LE(std::abs(back - v), logicalPerDot / 2 + 1) << dpi << " " << zoom << " " << v;
        }
    }
}

// The rounding by its definition: half added away from zero, then the
// fraction cut off, saturated to 32 bits. Checked over halves, near-halves,
// both signs and values near the limits.
TEST(TDeviceScale, RoundingAgreesWithCuttingOffAfterAddingAHalf)
{
    // The sign comes from the input value, and long double leaves room to add the half without
    // losing precision near the 32-bit limits.
    const auto reference = [](long double r, int32_t value) -> int32_t {
        r = std::trunc(value >= 0 ? r + 0.5L : r - 0.5L);
        // NaN is the one value that differs from itself. It and the out-of-range values must be
        // dealt with before the cast, which is undefined for them.
        if (!(r == r))
            return 0;
        if (r > static_cast<long double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        if (r < static_cast<long double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(r);
    };
    std::vector<int32_t> values;
    for (int32_t v = -3000; v <= 3000; ++v)
        values.push_back(v);
    // The edges are 64-bit so that edge + d cannot overflow. Of the 601 steps around a limit, the
    // 301 that fit into 32 bits are kept.
    for (int64_t edge : {int64_t(std::numeric_limits<int32_t>::max()), int64_t(std::numeric_limits<int32_t>::min())})
        for (int64_t d = -300; d <= 300; ++d)
            if (edge + d >= std::numeric_limits<int32_t>::min() && edge + d <= std::numeric_limits<int32_t>::max())
                values.push_back(int32_t(edge + d));
    for (const TDeviceScale& s : {ExactScale(2.0, 100), ExactScale(8.0, 100), ExactScale(8.0, 50), Scale(203, 203, 100),
                                  Scale(300, 600, 75), Scale(1200, 1200, 400), Scale(1, 1, 1), Scale(96, 96, 33)}) {
        for (int32_t v : values) {
            // The sweep converts along the horizontal axis, so the reference takes the horizontal
            // factor even for the scale with two resolutions.
            const long double d = s.dotsPerMmX;
            ASSERT_EQ(LogicalToDevice(s, v, true),
                      reference(static_cast<long double>(v) * d * s.zoom / 10000.0L, v))
                << s.dotsPerMmX << " " << s.zoom << " " << v;
            ASSERT_EQ(DeviceToLogical(s, v, true), reference(static_cast<long double>(v) * 10000.0L / (d * s.zoom), v))
                << s.dotsPerMmX << " " << s.zoom << " " << v;
        }
    }
}

TEST(TDeviceScale, PointSizeAndRectConvertEachAxisOnItsOwn)
{
    TDeviceScale s = Scale(300, 600, 100);
    EXPECT_EQ(LogicalToDevicePoint(s, 2540, 2540), (POINT{300, 600}));
    EXPECT_EQ(DeviceToLogicalPoint(s, 300, 600), (POINT{2540, 2540}));
    // 254 units are a tenth of an inch: 30 dots across at 300 dpi and 60 down at 600 dpi. A
    // negative extent keeps its sign.
    EXPECT_EQ(LogicalToDeviceSize(s, 254, -254), (SIZE{30, -60}));
    EXPECT_EQ(DeviceToLogicalSize(s, 30, -60), (SIZE{254, -254}));
    // The four edges are converted as positions, each on its own axis, so the bottom edge at 5080
    // units, two inches, lands on 1200.
    EXPECT_EQ(LogicalToDeviceRect(s, 254, 254, 2540, 5080), (RECT{30, 60, 300, 1200}));
    EXPECT_EQ(DeviceToLogicalRect(s, 30, 60, 300, 1200), (RECT{254, 254, 2540, 5080}));
}

TEST(TAxisData, StartsWithTheDefaults)
{
    TAxisData a(true), b(false);
    EXPECT_EQ(a.Value1, 100);
    EXPECT_EQ(a.Value2, 0);
    EXPECT_EQ(a.Value3, 0);
    EXPECT_EQ(a.Value4, 0);
    EXPECT_TRUE(a.Steps.empty());
    EXPECT_EQ(a.StepCount, 0);
    EXPECT_TRUE(a.Horizontal);
    EXPECT_FALSE(b.Horizontal);
}

TEST(TAxisData, SetValuesKeepsItsOwnCopy)
{
    int32_t sizes[] = {8, 10, 12};
    TAxisData a(true);
    a.SetValues(sizes, 3);
    // Changing the caller's array afterwards must not show in Steps.
    sizes[0] = 99;
    EXPECT_EQ(a.Steps, (std::vector<int32_t>{8, 10, 12}));
    EXPECT_EQ(a.StepCount, 3);

    a.SetValues(sizes, 0);
    EXPECT_TRUE(a.Steps.empty());
    EXPECT_EQ(a.StepCount, 0);
    // A null pointer gives an empty list whatever count comes with it, and StepCount must say 0
    // rather than 5.
    a.SetValues(nullptr, 5);
    EXPECT_TRUE(a.Steps.empty());
    EXPECT_EQ(a.StepCount, 0);
}

// Horizontal tells which axis the record belongs to, so it stays true although the source has
// false.
TEST(TAxisData, AssignCopiesValuesAndStepsButNotTheAxis)
{
    int32_t sizes[] = {6, 7};
    TAxisData from(false);
    from.Value1 = 1;
    from.Value2 = 2;
    from.Value3 = 3;
    from.Value4 = 4;
    from.SetValues(sizes, 2);

    TAxisData to(true);
    to.Assign(from);
    EXPECT_EQ(to.Value1, 1);
    EXPECT_EQ(to.Value4, 4);
    EXPECT_EQ(to.Steps, (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(to.StepCount, 2);
    EXPECT_TRUE(to.Horizontal);

    // From a record without steps the list goes away.
    TAxisData empty(false);
    // Assigning replaces rather than merges: Value1 returns to the default 100 of the empty
    // record.
    to.Assign(empty);
    EXPECT_TRUE(to.Steps.empty());
    EXPECT_EQ(to.StepCount, 0);
    EXPECT_EQ(to.Value1, 100);
}

TEST(TAxisData, AssignNeverReadsPastTheOtherList)
{
    TAxisData from(true);
    int32_t one = 5;
    from.SetValues(&one, 1);
    from.StepCount = 40; // inconsistent on purpose
    TAxisData to(true);
    to.Assign(from);
    // The copy is sized by the one step really in the list, and StepCount is set to match it
    // instead of taking over the 40.
    EXPECT_EQ(to.Steps, (std::vector<int32_t>{5}));
    EXPECT_EQ(to.StepCount, 1);
}

} // namespace

}  // namespace t_device_scale_test
