// The size constraints of a label object: per axis the size description the
// object's kind hands in (barcodes and printer fonts fill it: a minimum, a
// maximum, fixed extras and a list of allowed steps, in printer dots,
// thousandths of an inch or label units) and the sizes in label units that
// follow from it, among which resizing chooses.
#pragma once

#include "components/lgood/TDeviceScale.h"

#include <cstdint>
#include <vector>

class TLabelContext;

// Unit kinds of a size description.
constexpr int32_t ResizeUnitDots = 2;        // printer dots at the label's resolution
constexpr int32_t ResizeUnitMilInch = 5;     // thousandths of an inch
constexpr int32_t ResizeUnitLabel = 6;       // label units (and every other value)

// One axis of allowed sizes, in label units (hundredths of a millimetre).
class TWAxisData {
public:
    TWAxisData(TLabelContext* label, bool horizontal);

    // Recomputes Minimum, Maximum and Sizes from a size description:
    // Minimum = (a0 + a2 + a3) x factor when a0 > 0, else 0; Maximum =
    // (a1 + a2 + a3) x factor when a1 > 0, else 0; Sizes[i] = (a2 + a3 +
    // s[i] x a0) x factor, each taken to the nearest integer. The factor
    // turns the unit kind into label units: 2540 / the label's dots per
    // inch for dots, 2.54 for thousandths of an inch, else 1. Dots on a
    // label without a resolution (unbound, or no label) count as label
    // units rather than dividing by zero.
    void Update(const TAxisData& a, int32_t unitKind);
    // The size the axis stands at: Sizes[Index] when it has entries, else
    // Index itself.
    int32_t GetSize() const;
    // The entry nearest to value; equal distances choose the larger entry.
    // -1 without entries.
    int32_t NearestIndex(int32_t value) const;

    int32_t Minimum = 10;
    int32_t Maximum = 0; // 0: no maximum
    std::vector<int32_t> Sizes;
    int32_t Count = 0;   // 0: free size
    int32_t Index = 0;   // the chosen entry, or the free size itself
    int32_t SavedIndex = 0;
    TLabelContext* Label = nullptr;
    uint8_t Horizontal = 1;
};

class TResizeData {
public:
    explicit TResizeData(TLabelContext* label);
    TResizeData(const TResizeData& other);
    TResizeData& operator=(const TResizeData& other);

    // (horizontal size, vertical size) as the axes stand.
    SIZE GetSize() const;
    // Exchanges both size descriptions and both axes of allowed sizes.
    void SwapAxes();
    // Keeps each axis's Index in its SavedIndex.
    void BeginResize();

    int32_t UnitKind = ResizeUnitLabel;
    TAxisData HorizontalAxis{true};
    TAxisData VerticalAxis{false};
    uint8_t KeepAspect = 0;
    uint8_t KeepAspectCorners = 1;
    uint8_t TurnsWithObject = 1;
    TWAxisData HorizontalSizes;
    TWAxisData VerticalSizes;
    TLabelContext* Label = nullptr;
};
