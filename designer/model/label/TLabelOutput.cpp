// Where a label's objects draw for the output in progress.
#include "designer/model/label/TLabelOutput.h"

#include <algorithm>

namespace {

// Device coordinates moved by the drawing origin stay within what a device
// context takes (27 bits), so that a length that saturated when converted
// (a huge label at a large zoom) is neither moved past the 32-bit range nor
// overflows the pens and shadows drawn a few dots around it.
constexpr int64_t MaxOutputCoordinate = (int64_t(1) << 27) - 1;

int32_t Moved(int32_t device, int32_t origin)
{
    return int32_t(std::clamp<int64_t>(int64_t(device) - origin, -MaxOutputCoordinate, MaxOutputCoordinate));
}

} // namespace

RECT TLabelOutput::ToOutputRect(const TXY& scale, const RECT& r) const
{
    const RECT d = LogicalToDeviceRect(scale, r.left, r.top, r.right, r.bottom);
    const POINT origin = GetDrawOrigin();
    return RECT{Moved(d.left, origin.x), Moved(d.top, origin.y), Moved(d.right, origin.x), Moved(d.bottom, origin.y)};
}

POINT TLabelOutput::ToOutputPoint(const TXY& scale, int32_t x, int32_t y) const
{
    const POINT p = LogicalToDevicePoint(scale, x, y);
    const POINT origin = GetDrawOrigin();
    return POINT{Moved(p.x, origin.x), Moved(p.y, origin.y)};
}

POINT TLabelOutput::GetDrawOrigin() const
{
    if (CurrentScale == &PrinterScale)
        return POINT{-DrawingOrigin.x - PrintOffset.x, -DrawingOrigin.y - PrintOffset.y};
    if (CurrentScale == &MemoryScale || (CurrentScale->dotsPerMmX == 1.0 && CurrentScale->dotsPerMmY == 1.0))
        return POINT{-ViewMargin.x, -ViewMargin.y};
    return POINT{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
}
