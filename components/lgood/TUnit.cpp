// Lengths in the user's measurement units.
#include "components/lgood/TUnit.h"

#include <cmath>
#include <cstdint>

namespace {

int EffectiveResolution(int resolution)
{
    return resolution >= 1 ? resolution : TUnit::DefaultResolution;
}

} // namespace

double TUnit::HundredthsPerUnit(int unitType, int resolution)
{
    switch (unitType) {
    case Inches:
        return 2540.0;
    case Dots:
        // A dot is 1/resolution of an inch, so at 300 dpi it measures 2540 / 300, about 8.47
        // hundredths. The helper's result is at least 1, which rules out a division by zero.
        return 2540.0 / EffectiveResolution(resolution);
    case Millimetres:
        return 100.0;
    default: // centimetres, and any unknown unit
        return 1000.0;
    }
}

void TUnit::Setup(int unitType, int hundredthsMm, int resolution)
{
    UnitType = unitType;
    if (resolution >= 1)
        Resolution = resolution;
    // Comes last because SetIntValue divides by the factor of the unit type and resolution stored
    // above.
    SetIntValue(hundredthsMm);
}

void TUnit::ConvertTo(int unitType)
{
    // Through hundredths of a millimetre, without rounding.
    const double hundredths = Value * HundredthsPerUnit(UnitType, Resolution);
    UnitType = unitType;
    Value = hundredths / HundredthsPerUnit(UnitType, Resolution);
}

void TUnit::ChangeRes(int resolution)
{
    if (resolution < 1)
        return;
    // Needs the old resolution, so it runs before the assignment below: 300 dots at 300 dpi become
    // 300 * 600 / 300 = 600 at 600 dpi.
    if (UnitType == Dots)
        Value = Value * resolution / EffectiveResolution(Resolution);
    Resolution = resolution;
}

int TUnit::GetIntValue() const
{
    const double hundredths = Value * HundredthsPerUnit(UnitType, Resolution);
    // Tested first, since NaN fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(hundredths))
        return 0;
    const double rounded = std::round(hundredths);
    if (rounded >= double(INT32_MAX))
        return INT32_MAX;
    if (rounded <= double(INT32_MIN))
        return INT32_MIN;
    return int(rounded);
}

void TUnit::SetIntValue(int hundredthsMm)
{
    Value = hundredthsMm / HundredthsPerUnit(UnitType, Resolution);
}
