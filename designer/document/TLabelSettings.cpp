/*
 * Turns the size pairs by a quarter and rebuilds the unit values from the lengths, which stay out
 * of step until SetupUnits runs.
 */
#include "designer/document/TLabelSettings.h"

#include "designer/document/TLabel.h"

void TLabelSettings::SwapAxes()
{
    PaperSize.Swap();
    PaperSize2.Swap();
    LabelSize.Swap();
    LabelOffset.Swap();
    Gap.Swap();
    LabelCount.Swap();
    LastSize.Swap();
}

void TLabelSettings::SetupUnits(TLabel& label)
{
    SetupUnits(label.GetUnitType());
}

void TLabelSettings::SetupUnits(int unitType)
{
    // Each axis uses its own resolution, since a printer's may differ across and down.
    const auto setup = [&](TUnitPair& units, const TSizePair& lengths) {
        units.X.Setup(unitType, lengths.X, ResolutionX);
        units.Y.Setup(unitType, lengths.Y, ResolutionY);
    };
    setup(PaperSizeUnits, PaperSize);
    setup(PaperSize2Units, PaperSize2);
    setup(LabelSizeUnits, LabelSize);
    setup(LabelOffsetUnits, LabelOffset);
    setup(GapUnits, Gap);
    setup(LastSizeUnits, LastSize);
}
