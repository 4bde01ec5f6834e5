/*
 * Checks a length that carries its own unit, number and dots-per-inch resolution, and can be read
 * or set as whole hundredths of a millimetre whatever the unit. The tests fill a TUnit through
 * Setup or straight through its fields, change it by ConvertTo, ChangeRes, SetIntValue or a plain
 * write to Resolution, and read GetIntValue to see whether the physical length survived. Value is
 * a double and is compared with a tolerance, while the hundredths must match exactly. One inch is
 * 2540 hundredths, which ties the expected numbers together.
 */
#include "components/lgood/TUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace t_unit_test {

namespace {

// Writes the fields directly, past Setup, so a test can start from states that no call with whole
// hundredths yields, such as an infinite value or half a hundredth.
TUnit Make(int unitType, double value, int resolution)
{
    TUnit u;
    u.UnitType = unitType;
    u.Value = value;
    u.Resolution = resolution;
    return u;
}

// One inch in every unit at 300 and at 203 dots per inch.
double OneInchIn(int unitType, int resolution)
{
    // An inch holds as many dots as the resolution says, so only the Dots answer depends on it.
    // Millimetres take the default branch.
    switch (unitType) {
    case TUnit::Centimetres: return 2.54;
    case TUnit::Inches: return 1.0;
    case TUnit::Dots: return resolution;
    default: return 25.4;
    }
}

TEST(TUnit, StartsAsZeroCentimetresWithoutResolution)
{
    TUnit u;
    EXPECT_EQ(u.UnitType, TUnit::Centimetres);
    EXPECT_EQ(u.Value, 0.0);
    EXPECT_EQ(u.Resolution, 0);
    EXPECT_EQ(u.GetIntValue(), 0);
}

TEST(TUnit, ConvertsBetweenEveryPairOfUnits)
{
    for (int resolution : {300, 203}) {
        // Counting from 0 to UnitCount relies on the unit codes being consecutive from 0. Pairs
        // with the same unit on both sides are included, so a conversion to the present unit must
        // change nothing.
        for (int from = 0; from < TUnit::UnitCount; ++from) {
            for (int to = 0; to < TUnit::UnitCount; ++to) {
                SCOPED_TRACE(testing::Message() << resolution << " dpi, " << from << " -> " << to);
                TUnit u;
                u.Setup(from, 2540, resolution); // one inch
                EXPECT_NEAR(u.Value, OneInchIn(from, resolution), 1e-12);
                u.ConvertTo(to);
                EXPECT_EQ(u.UnitType, to);
                EXPECT_EQ(u.Resolution, resolution);
                EXPECT_NEAR(u.Value, OneInchIn(to, resolution), 1e-12);
                EXPECT_EQ(u.GetIntValue(), 2540);
            }
        }
    }
}

// Input and expected state of one Setup call. The stored resolution has its own field because it
// can differ from the one used for measuring: with 0 given, 2540 hundredths become 300 dots while
// the stored value stays 0.
struct SetupCase {
    int unit;
    int hundredths;
    int resolution;
    double value;
    int storedResolution;
};

TEST(TUnit, SetupTakesHundredthsOfAMillimetre)
{
    // Dots are hundredths times resolution divided by 2540, so 1000 at 300 dpi is about 118.11
    // dots. Negative lengths keep their sign: -635 is a quarter of an inch to the left, -0.25.
    const SetupCase cases[] = {
        {TUnit::Centimetres, 1000, 300, 1.0, 300},
        {TUnit::Millimetres, 1234, 300, 12.34, 300},
        {TUnit::Inches, -635, 300, -0.25, 300},
        {TUnit::Dots, 1000, 300, 1000 * 300 / 2540.0, 300},
        {TUnit::Dots, 2540, 600, 600.0, 600},
        // No resolution: dots are measured at 300 dpi.
        {TUnit::Dots, 2540, 0, 300.0, 0},
        // An unknown unit is kept and measured as centimetres.
        {7, 1500, 300, 1.5, 300},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.hundredths << " " << c.resolution);
        TUnit u;
        u.Setup(c.unit, c.hundredths, c.resolution);
        EXPECT_EQ(u.UnitType, c.unit);
        EXPECT_NEAR(u.Value, c.value, 1e-9);
        EXPECT_EQ(u.Resolution, c.storedResolution);
        // Reading back has to apply the same fallbacks as Setup did, the 300 dpi for a missing
        // resolution and centimetres for unit 7, or the length would not return.
        EXPECT_EQ(u.GetIntValue(), c.hundredths);
    }
}

TEST(TUnit, SetupWithoutResolutionKeepsThePresentOne)
{
    TUnit u;
    u.Setup(TUnit::Dots, 1000, 203);
    // The resolution of -1 is not stored, and the new length is measured with the 203 already
    // there. One inch therefore gives 203 dots and not the 300 of a fresh object.
    u.Setup(TUnit::Dots, 2540, -1);
    EXPECT_EQ(u.Resolution, 203);
    EXPECT_NEAR(u.Value, 203.0, 1e-12);
}

TEST(TUnit, PaperSizeInTenthsBecomesCentimetres)
{
    // A4 width from a driver, 2100 tenths of a millimetre, held as cm.
    TUnit u = Make(TUnit::Centimetres, 2100 * 0.01, 300);
    // 2100 times 0.01 is 21 cm, and a centimetre is 1000 hundredths of a millimetre. Any tiny
    // error of the multiplication disappears in the rounding.
    EXPECT_EQ(u.GetIntValue(), 21000);
    u.ConvertTo(TUnit::Inches);
    EXPECT_NEAR(u.Value, 21.0 / 2.54, 1e-12);
    EXPECT_EQ(u.GetIntValue(), 21000);
}

struct RoundCase {
    int unit;
    double value;
    int resolution;
    int hundredths;
};

TEST(TUnit, GetIntValueRoundsToTheNearestHundredth)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides rounding, the table fixes what happens outside the int range: 1e12 cm would be 1e15
    // hundredths, so the result stops at the nearest int limit, and infinities do the same. NaN
    // has no nearest integer and gives 0.
    const RoundCase cases[] = {
        {TUnit::Millimetres, 0.125, 300, 13},   // 12.5: halves away from zero
        {TUnit::Millimetres, -0.125, 300, -13},
        {TUnit::Millimetres, 0.124, 300, 12},
        {TUnit::Millimetres, 0.126, 300, 13},
        {TUnit::Inches, 0.0001, 300, 0},        // 0.254
        {TUnit::Dots, 1.0, 300, 8},             // 8.47
        {TUnit::Dots, 0.05, 254, 1},            // 0.5 at ten hundredths per dot
        {TUnit::Dots, 1.0, 0, 8},               // unset resolution: 300 dpi
        {TUnit::Centimetres, 1e12, 300, INT32_MAX},
        {TUnit::Centimetres, -1e12, 300, INT32_MIN},
        {TUnit::Centimetres, inf, 300, INT32_MAX},
        {TUnit::Centimetres, -inf, 300, INT32_MIN},
        {TUnit::Centimetres, nan, 300, 0},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.value << " " << c.resolution);
        EXPECT_EQ(Make(c.unit, c.value, c.resolution).GetIntValue(), c.hundredths);
    }
}

TEST(TUnit, SetIntValueKeepsUnitAndResolution)
{
    // The int limits are included because a length stored as a double in any unit must still round
    // back to the very same integer, without being pushed past the limit on the way.
    const int lengths[] = {0, 1, -1, 5, 999, 123456, -98765, INT32_MAX, INT32_MIN};
    for (int unit = 0; unit < TUnit::UnitCount; ++unit) {
        for (int resolution : {203, 300, 600}) {
            for (int length : lengths) {
                SCOPED_TRACE(testing::Message() << unit << " " << resolution << " " << length);
                TUnit u = Make(unit, 0.0, resolution);
                u.SetIntValue(length);
                EXPECT_EQ(u.UnitType, unit);
                EXPECT_EQ(u.Resolution, resolution);
                EXPECT_EQ(u.GetIntValue(), length);
            }
        }
    }
}

struct ResCase {
    int unit;
    double value;
    int from;
    int to;
    double expectedValue;
    int expectedResolution;
};

TEST(TUnit, ChangeResScalesDotsAndKeepsOtherUnits)
{
    // Scaling multiplies the dots by new over old resolution, so 600 dots at 600 dpi become 203 at
    // 203 dpi. Lengths in other units do not depend on dots and only take the new resolution.
    const ResCase cases[] = {
        {TUnit::Dots, 300.0, 300, 600, 600.0, 600},
        {TUnit::Dots, 600.0, 600, 203, 203.0, 203},
        {TUnit::Dots, 300.0, 0, 600, 600.0, 600}, // unset counted as 300
        {TUnit::Millimetres, 25.4, 300, 600, 25.4, 600},
        {TUnit::Centimetres, 2.54, 300, 203, 2.54, 203},
        {TUnit::Inches, 1.0, 203, 300, 1.0, 300},
        {TUnit::Dots, 300.0, 300, 0, 300.0, 300},  // no resolution: nothing
        {TUnit::Dots, 300.0, 300, -1, 300.0, 300},
    };
    for (const ResCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.from << " -> " << c.to);
        TUnit u = Make(c.unit, c.value, c.from);
        // Taken before the change, since the physical length has to be equal on both sides even
        // where the dot count differs.
        const int before = u.GetIntValue();
        u.ChangeRes(c.to);
        EXPECT_NEAR(u.Value, c.expectedValue, 1e-12);
        EXPECT_EQ(u.Resolution, c.expectedResolution);
        EXPECT_EQ(u.GetIntValue(), before);
    }
}

TEST(TUnit, AdoptingAResolutionKeepsTheDotCount)
{
    // A label laid out in dots for a 203 dpi printer and moved to 300 dpi
    // without conversion keeps its dot counts, so its length changes.
    TUnit u = Make(TUnit::Dots, 203.0, 203);
    EXPECT_EQ(u.GetIntValue(), 2540);
    // A plain write to the field skips the scaling of ChangeRes. The 203 dots now measure 203 *
    // 2540 / 300 = 1718.73 hundredths, rounded to 1719.
    u.Resolution = 300;
    EXPECT_EQ(u.GetIntValue(), 1719);
}

TEST(TUnit, RoundTripsDoNotDrift)
{
    const int resolutions[] = {203, 300, 600, 203};
    for (int length : {1, 7, 1000, 2540, 12345, -4321, 9999999}) {
        SCOPED_TRACE(length);
        TUnit u;
        u.Setup(TUnit::Centimetres, length, 300);
        const double start = u.Value;
        // Conversions work on the result of the previous one, so a small error in each step would
        // add up over the rounds and show.
        for (int round = 0; round < 1000; ++round) {
            for (int unit : {TUnit::Inches, TUnit::Dots, TUnit::Millimetres, TUnit::Centimetres}) {
                u.ConvertTo(unit);
                // ASSERT stops the test at the first wrong length instead of reporting thousands
                // of follow-up failures.
                ASSERT_EQ(u.GetIntValue(), length);
            }
            u.ConvertTo(TUnit::Dots);
            for (int resolution : resolutions) {
                u.ChangeRes(resolution);
                ASSERT_EQ(u.GetIntValue(), length);
            }
            // Restores the starting resolution and unit, so each round begins alike and the final
            // Value can be compared with the first.
            u.ChangeRes(300);
            u.ConvertTo(TUnit::Centimetres);
        }
        // The tolerance grows with the length, because the rounding error of a double is relative
        // to its size.
        EXPECT_NEAR(u.Value, start, std::abs(start) * 1e-12);
    }
}

} // namespace

}  // namespace t_unit_test
