#include "components/lgood/TDeviceScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds half away from zero, the direction taken from the sign of the value
// that was converted, and keeps the result inside the 32-bit range. Every
// drawing converts several times, so the truncation is done from the
// nearest integer, which needs no change of the processor's rounding mode.
int32_t RoundAwayFromZero(long double r, int32_t value)
{
    const long double x = value >= 0 ? r + 0.5L : r - 0.5L;
    if (!(x == x)) // not a number
        return 0;
    if (x >= 2147483648.0L)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483649.0L)
        return std::numeric_limits<int32_t>::min();
    long long t = std::llrint(x);
    // The nearest integer, moved one step toward zero where it lies beyond x.
    if (x >= 0 && static_cast<long double>(t) > x)
        --t;
    else if (x < 0 && static_cast<long double>(t) < x)
        ++t;
    return static_cast<int32_t>(t);
}

} // namespace

void TDeviceScale::SetFromResolution(int32_t dpiX, int32_t dpiY)
{
    dotsPerInchX = dpiX;
    dotsPerInchY = dpiY;
    dotsPerMmX = dpiX * MillimetresPerInchFactor;
    dotsPerMmY = dpiY * MillimetresPerInchFactor;
}

int32_t LogicalToDevice(const TDeviceScale& scale, int32_t value, bool horizontal)
{
    if (scale.dotsPerMmX == 0)
        return 0;
    long double d = horizontal ? scale.dotsPerMmX : scale.dotsPerMmY;
    // value x d x 0.01 x zoom x 0.01, with one division at the end so that a
    // result exactly halfway between two dots is seen as exactly halfway.
    long double r = static_cast<long double>(value) * d * scale.zoom / 10000.0L;
    return RoundAwayFromZero(r, value);
}

int32_t DeviceToLogical(const TDeviceScale& scale, int32_t value, bool horizontal)
{
    if (scale.dotsPerMmX == 0)
        return 0;
    long double d = horizontal ? scale.dotsPerMmX : scale.dotsPerMmY;
    // value x 100 / d x 100 / zoom. A scale without a vertical resolution or
    // without a zoom cannot convert; it answers 0 rather than infinity.
    long double divisor = d * scale.zoom;
    if (divisor == 0)
        return 0;
    long double r = static_cast<long double>(value) * 10000.0L / divisor;
    return RoundAwayFromZero(r, value);
}

POINT LogicalToDevicePoint(const TDeviceScale& scale, int32_t x, int32_t y)
{
    return POINT{LogicalToDevice(scale, x, true), LogicalToDevice(scale, y, false)};
}

POINT DeviceToLogicalPoint(const TDeviceScale& scale, int32_t x, int32_t y)
{
    return POINT{DeviceToLogical(scale, x, true), DeviceToLogical(scale, y, false)};
}

SIZE LogicalToDeviceSize(const TDeviceScale& scale, int32_t cx, int32_t cy)
{
    return SIZE{LogicalToDevice(scale, cx, true), LogicalToDevice(scale, cy, false)};
}

SIZE DeviceToLogicalSize(const TDeviceScale& scale, int32_t cx, int32_t cy)
{
    return SIZE{DeviceToLogical(scale, cx, true), DeviceToLogical(scale, cy, false)};
}

RECT LogicalToDeviceRect(const TDeviceScale& scale, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return RECT{LogicalToDevice(scale, left, true), LogicalToDevice(scale, top, false),
                LogicalToDevice(scale, right, true), LogicalToDevice(scale, bottom, false)};
}

RECT DeviceToLogicalRect(const TDeviceScale& scale, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return RECT{DeviceToLogical(scale, left, true), DeviceToLogical(scale, top, false),
                DeviceToLogical(scale, right, true), DeviceToLogical(scale, bottom, false)};
}

TAxisData::TAxisData(bool horizontal) : Horizontal(horizontal) {}

void TAxisData::SetValues(const int32_t* values, int32_t count)
{
    Steps.clear();
    if (values && count > 0)
        Steps.assign(values, values + count);
    StepCount = int32_t(Steps.size());
}

void TAxisData::Assign(const TAxisData& other)
{
    if (&other == this)
        return;
    Value1 = other.Value1;
    Value2 = other.Value2;
    Value3 = other.Value3;
    Value4 = other.Value4;
    StepCount = other.StepCount;
    Steps.clear();
    if (StepCount > 0) {
        // Never read past the list the other record really holds.
        size_t n = std::min<size_t>(size_t(StepCount), other.Steps.size());
        Steps.assign(other.Steps.begin(), other.Steps.begin() + n);
        StepCount = int32_t(n);
    }
}

TDeviceScale TenthsOfPointScale()
{
    TDeviceScale s;
    s.SetFromResolution(720, 720);
    return s;
}

int32_t TenthsToDots(const TDeviceScale& device, int32_t tenths, bool horizontal)
{
    return LogicalToDevice(device, DeviceToLogical(TenthsOfPointScale(), tenths, horizontal), horizontal);
}

int32_t DotsToTenths(const TDeviceScale& device, int32_t dots, bool horizontal)
{
    return LogicalToDevice(TenthsOfPointScale(), DeviceToLogical(device, dots, horizontal), horizontal);
}
