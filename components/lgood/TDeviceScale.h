// Conversion between label geometry, kept in hundredths of a millimetre
// (logical units), and the dots of a device: the screen at a zoom percent or
// a printer at its resolution. Each label holds one scale for the screen and
// one for its printer; everything that draws or measures converts with them.
//
// TAxisData is a small per-axis record (sizes along one axis and the list of
// values allowed along it) that object resizing and printer-font matching use.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <vector>

// Millimetres per inch as a factor: dots per inch times this gives dots per
// millimetre.
constexpr double MillimetresPerInchFactor = 0.0393700787401575;

struct TDeviceScale {
    int32_t zoom = 100;        // zoom percent, 100 = actual size
    double dotsPerMmX = 0;     // horizontal device dots per millimetre
    double dotsPerMmY = 0;     // vertical device dots per millimetre
    int32_t dotsPerInchX = 0;  // horizontal device resolution
    int32_t dotsPerInchY = 0;  // vertical device resolution

    // Takes the resolution of a device: dotsPerInchX/Y as given and the dots
    // per millimetre derived from them. zoom is left as it is.
    //
    // A device context (the screen's or a printer's) answers the resolution
    // through its LOGPIXELSX and LOGPIXELSY capabilities; those two numbers
    // are what this takes.
    void SetFromResolution(int32_t dpiX, int32_t dpiY);
};

// The scale record of one label output as the barcode engine takes it.
using TXY = TDeviceScale;

// Hundredths of a millimetre to device dots along one axis, rounded half away
// from zero. A scale without resolution (dotsPerMmX 0) gives 0.
int32_t LogicalToDevice(const TDeviceScale& scale, int32_t value, bool horizontal);
// Device dots to hundredths of a millimetre along one axis, rounded half away
// from zero. A scale without resolution gives 0.
int32_t DeviceToLogical(const TDeviceScale& scale, int32_t value, bool horizontal);

// The scale of font sizes in tenths of a point: 720 dots per inch at zoom
// 100, where one dot is a tenth of a point.
TDeviceScale TenthsOfPointScale();
// Tenths of a point to the dots of a device scale, and dots back to tenths
// of a point (both through label units, rounded as those conversions are).
int32_t TenthsToDots(const TDeviceScale& device, int32_t tenths, bool horizontal);
int32_t DotsToTenths(const TDeviceScale& device, int32_t dots, bool horizontal);

// x (and cx, left, right) convert horizontally, y (and cy, top, bottom)
// vertically.
POINT LogicalToDevicePoint(const TDeviceScale& scale, int32_t x, int32_t y);
POINT DeviceToLogicalPoint(const TDeviceScale& scale, int32_t x, int32_t y);
SIZE LogicalToDeviceSize(const TDeviceScale& scale, int32_t cx, int32_t cy);
SIZE DeviceToLogicalSize(const TDeviceScale& scale, int32_t cx, int32_t cy);
RECT LogicalToDeviceRect(const TDeviceScale& scale, int32_t left, int32_t top, int32_t right, int32_t bottom);
RECT DeviceToLogicalRect(const TDeviceScale& scale, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Sizes along one axis. The users of the record give Value1 to Value4 their
// meaning; Steps lists the values allowed along the axis.
class TAxisData {
public:
    explicit TAxisData(bool horizontal);

    // Replaces Steps by a copy of count values (none when count <= 0 or
    // values is null) and sets StepCount.
    void SetValues(const int32_t* values, int32_t count);
    // Copies Value1 to Value4, StepCount and the Steps (none when StepCount
    // <= 0); Horizontal stays as it is.
    void Assign(const TAxisData& other);

    int32_t Value1 = 100;
    int32_t Value2 = 0;
    int32_t Value3 = 0;
    int32_t Value4 = 0;
    std::vector<int32_t> Steps;
    int32_t StepCount = 0;
    bool Horizontal;
};
