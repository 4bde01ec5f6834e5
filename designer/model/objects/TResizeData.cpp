/*
 * Turns the size limits and steps of an object's two axes into label units and looks sizes up
 * among them. Update fills the minimum, maximum and size list of one axis, which GetSize and
 * NearestIndex then read, so it has to run again when the axis data, unit or resolution changes.
 * TResizeData pairs the two axes and copies, swaps or saves their state together.
 */
#include "designer/model/objects/TResizeData.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TObject.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// A product taken to the nearest integer by adding 0.5 and truncating,
// kept inside the range of object co-ordinates.
int32_t Nearest(double value)
{
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined. The negated comparisons also catch NaN, which ends at the lower limit.
    const double v = value + 0.5;
    if (!(v > -double(MaxObjectCoordinate)))
        return -MaxObjectCoordinate;
    if (!(v < double(MaxObjectCoordinate)))
        return MaxObjectCoordinate;
    return int32_t(v);
}

} // namespace

TWAxisData::TWAxisData(TLabelContext* label, bool horizontal) : Label(label), Horizontal(horizontal ? 1 : 0) {}

// Label units are 2540 to the inch, hence the factors. Index is not touched, so after a shorter
// list it may point past the end, which GetSize allows for.
void TWAxisData::Update(const TAxisData& a, int32_t unitKind)
{
    double factor = 1.0;
    if (unitKind == ResizeUnitDots) {
        const int dpi = Label ? (Horizontal ? Label->GetResolutionX() : Label->GetResolutionY()) : 0;
        // Without a resolution there is nothing to convert dots by: they are
        // taken as label units.
        if (dpi > 0)
            factor = 2540.0 / dpi;
    } else if (unitKind == ResizeUnitMilInch) {
        factor = 2.54;
    }
    const double a0 = a.Value1;
    const double a1 = a.Value2;
    const double extras = double(a.Value3) + double(a.Value4);
    Minimum = a.Value1 > 0 ? Nearest((a0 + extras) * factor) : 0;
    Maximum = a.Value2 > 0 ? Nearest((a1 + extras) * factor) : 0;
    const int32_t n = std::max<int32_t>(0, std::min<int32_t>(a.StepCount, int32_t(a.Steps.size())));
    if (n != Count || Sizes.size() != size_t(n))
        Sizes.assign(size_t(n), 0);
    // Steps multiply Value1 only; Value3 and Value4 are added once. With Value1 2, extras of 20
    // and step 30 at 300 dpi, 80 dots give 677 units.
    for (int32_t i = 0; i < n; ++i)
        Sizes[size_t(i)] = Nearest((extras + double(a.Steps[size_t(i)]) * a0) * factor);
    Count = n;
}

// Index has two meanings: a position when the axis has a size list, and the size itself when it
// has none. A position outside the list gives the last entry.
int32_t TWAxisData::GetSize() const
{
    if (Count > 0 && Index >= 0 && size_t(Index) < Sizes.size())
        return Sizes[size_t(Index)];
    if (Count > 0 && !Sizes.empty())
        return Sizes.back();
    return Index;
}

// Searches the whole list, so it need not be sorted, and answers -1 when it is empty. For sizes
// 100 and 200, the value 150 yields the index of 200.
int32_t TWAxisData::NearestIndex(int32_t value) const
{
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < Sizes.size(); ++i) {
        const int64_t distance = std::llabs(int64_t(Sizes[i]) - value);
        // Equal distances choose the larger entry.
        if (best < 0 || distance < bestDistance ||
            (distance == bestDistance && Sizes[i] > Sizes[size_t(best)])) {
            best = int32_t(i);
            bestDistance = distance;
        }
    }
    return best;
}

TResizeData::TResizeData(TLabelContext* label)
    : HorizontalSizes(label, true), VerticalSizes(label, false), Label(label)
{
}

TResizeData::TResizeData(const TResizeData& other)
    : UnitKind(other.UnitKind), KeepAspect(other.KeepAspect), KeepAspectCorners(other.KeepAspectCorners),
      TurnsWithObject(other.TurnsWithObject), HorizontalSizes(other.HorizontalSizes),
      VerticalSizes(other.VerticalSizes), Label(other.Label)
{
    // Horizontal is copied explicitly besides Assign, so the copy's axis direction does not depend
    // on what Assign covers.
    HorizontalAxis.Assign(other.HorizontalAxis);
    HorizontalAxis.Horizontal = other.HorizontalAxis.Horizontal;
    VerticalAxis.Assign(other.VerticalAxis);
    VerticalAxis.Horizontal = other.VerticalAxis.Horizontal;
}

TResizeData& TResizeData::operator=(const TResizeData& other)
{
    if (this != &other) {
        UnitKind = other.UnitKind;
        HorizontalAxis.Assign(other.HorizontalAxis);
        HorizontalAxis.Horizontal = other.HorizontalAxis.Horizontal;
        VerticalAxis.Assign(other.VerticalAxis);
        VerticalAxis.Horizontal = other.VerticalAxis.Horizontal;
        KeepAspect = other.KeepAspect;
        KeepAspectCorners = other.KeepAspectCorners;
        TurnsWithObject = other.TurnsWithObject;
        HorizontalSizes = other.HorizontalSizes;
        VerticalSizes = other.VerticalSizes;
        Label = other.Label;
    }
    return *this;
}

SIZE TResizeData::GetSize() const
{
    return SIZE{HorizontalSizes.GetSize(), VerticalSizes.GetSize()};
}

// Axis data and computed sizes change places together, so each list stays with the data it came
// from.
void TResizeData::SwapAxes()
{
    std::swap(HorizontalAxis, VerticalAxis);
    std::swap(HorizontalSizes, VerticalSizes);
}

// Without a size list the saved value is the size itself, not a position.
void TResizeData::BeginResize()
{
    HorizontalSizes.SavedIndex = HorizontalSizes.Index;
    VerticalSizes.SavedIndex = VerticalSizes.Index;
}
