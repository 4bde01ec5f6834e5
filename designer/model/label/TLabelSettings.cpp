/*
 * Fills a label's size settings with defaults, copies them between labels, keeps each length in
 * step with its unit value and works out the loops over a page's labels. Lengths and unit values
 * are two copies of the same data: SetupUnits carries lengths into units, ReadUnits carries edited
 * units back. Code that changes a length must therefore call SetupUnits before the next ReadUnits,
 * or the old value returns. The constructor reads the global DeskTop, so the preferences must be
 * loaded before a label is made.
 */
#include "designer/model/label/TLabelSettings.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/TDeskTop.h"

#include <algorithm>
#include <cstdint>
#include <utility>

TLabelSettings::TLabelSettings()
{
    EnableCopies = DeskTop.EnableCopies ? 1 : 0;
    VariableLength = DeskTop.VariableLabelSizingEnabled;
    // Only the name is taken over; UseForm keeps its default of 0.
    if (!DeskTop.UseFormOnLabelCreate.empty())
        FormName = DeskTop.UseFormOnLabelCreate;
    GuideLines.reserve(5);
}

TLabelSettings& TLabelSettings::operator=(const TLabelSettings& other)
{
    if (this == &other)
        return *this;
    // What stays this label's own: its owner, guide lines, remembered
    // offsets, paper extents and the counters of the print-out.
    TLabelContext* owner = Owner;
    std::vector<TGuideLine> guides = std::move(GuideLines);
    const bool offsetsSaved = OffsetsSaved;
    const TSizePair savedOffset = SavedOffset;
    const int32_t minX = MinPaperX, minY = MinPaperY, maxX = MaxPaperX, maxY = MaxPaperY;
    const int32_t printed = PrintedInJob;
    const uint8_t fitted = SizeChangedByFit;

    // The defaulted copy constructor and move assignment carry every member, so a new setting is
    // copied without a change here. A new member that must stay this label's own has to be saved
    // above and put back below.
    TLabelSettings copy(other);
    *this = std::move(copy);

    Owner = owner;
    GuideLines = std::move(guides);
    OffsetsSaved = offsetsSaved;
    SavedOffset = savedOffset;
    MinPaperX = minX;
    MinPaperY = minY;
    MaxPaperX = maxX;
    MaxPaperY = maxY;
    PrintedInJob = printed;
    SizeChangedByFit = fitted;
    return *this;
}

void TLabelSettings::SwapAxes()
{
    // The unit pairs still hold the unswapped values, so a ReadUnits before SetupUnits would undo
    // most of the turn.
    PaperSize.Swap();
    PaperSize2.Swap();
    LabelSize.Swap();
    LabelOffset.Swap();
    Gap.Swap();
    LabelCount.Swap();
    LastSize.Swap();
}

void TLabelSettings::SetupUnits(const TLabelContext& label)
{
    SetupUnits(label.GetUnitType());
}

void TLabelSettings::SetupUnits(int unitType)
{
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

    // The space right of the last column and below the last row of the
    // page (the physical page of the bound printer).
    const int64_t columns = LabelCount.X;
    const int64_t rows = LabelCount.Y;
    const TSizePair page = GetPage();
    // With a page 21000 wide, three labels of 6000, gaps of 300 and an offset of 500, 21000 -
    // 18000 - 600 - 500 leaves 1900. Labels that overrun the page give a negative rest, shown as
    // 0.
    const int64_t right = int64_t(page.X) - int64_t(LabelSize.X) * columns - (columns - 1) * Gap.X - LabelOffset.X;
    const int64_t bottom = int64_t(page.Y) - (int64_t(LabelSize.Y) * rows + (rows - 1) * Gap.Y + LabelOffset.Y);
    ULabelOffsetR.Setup(unitType, int(std::clamp<int64_t>(right, 0, INT32_MAX)), ResolutionX);
    ULabelOffsetB.Setup(unitType, int(std::clamp<int64_t>(bottom, 0, INT32_MAX)), ResolutionY);

    RadiusUnits.X.Setup(unitType, Corner.X / 2, ResolutionX);
    RadiusUnits.Y.Setup(unitType, Corner.Y / 2, ResolutionY);
    UPageOverlap.Setup(unitType, BandOverlap, ResolutionX);
    ULabelEndSpace.Setup(unitType, LabelEndSpace, ResolutionX);
    for (TGuideLine& line : GuideLines)
        line.SetupUnit(unitType, ResolutionX);
}

void TLabelSettings::ReadUnits()
{
    // PaperSize2 and LastSize are not taken back, although SetupUnits loads their units.
    LabelSize = {LabelSizeUnits.X.GetIntValue(), LabelSizeUnits.Y.GetIntValue()};
    LabelOffset = {LabelOffsetUnits.X.GetIntValue(), LabelOffsetUnits.Y.GetIntValue()};
    Gap = {GapUnits.X.GetIntValue(), GapUnits.Y.GetIntValue()};
    PaperSize = {PaperSizeUnits.X.GetIntValue(), PaperSizeUnits.Y.GetIntValue()};
    // The corner is the radius doubled: a radius beyond half the 32-bit
    // range (about 10.7 km) gives the largest corner.
    const auto corner = [](const TUnit& radius) {
        // A radius of 100 gives 200; 1500000000 would double past 32 bits and stops at 2147483647.
        return int32_t(std::clamp<int64_t>(2 * int64_t(radius.GetIntValue()), INT32_MIN, INT32_MAX));
    };
    Corner = {corner(RadiusUnits.X), corner(RadiusUnits.Y)};
    BandOverlap = UPageOverlap.GetIntValue();
    LabelEndSpace = ULabelEndSpace.GetIntValue();
    for (TGuideLine& line : GuideLines) {
        const int value = line.Unit.GetIntValue();
        line.X = line.Horizontal ? 0 : value;
        line.Y = line.Horizontal ? value : 0;
    }
}

void TLabelSettings::GetLabelOrder(TLabelOrder& order) const
{
    int kind = LabelProcessingOrder;
    if (kind < 0 || kind > 7)
        return;
    // The second side or face is laid out from the other side of the page.
    if (IsColumnOrderReversed())
        kind ^= 2;
    // Flipping bit 2 pairs 0 with 2, 1 with 3, 4 with 6 and 5 with 7, which turns the columns
    // round and leaves the row direction alone.
    const int32_t c = LabelCount.X;
    const int32_t r = LabelCount.Y;
    switch (kind) {
    case 0: order = {{0, 0}, {c, r}, {1, 1}}; break;
    case 1: order = {{0, 0}, {r, c}, {1, 1}}; break;
    // End is exclusive: with three columns the inner index runs 2, 1, 0 and stops at -1. With no
    // columns Start equals End, so nothing runs.
    case 2: order = {{c - 1, 0}, {-1, r}, {-1, 1}}; break;
    case 3: order = {{0, c - 1}, {r, -1}, {1, -1}}; break;
    case 4: order = {{0, r - 1}, {c, -1}, {1, -1}}; break;
    case 5: order = {{r - 1, 0}, {-1, c}, {-1, 1}}; break;
    case 6: order = {{c - 1, r - 1}, {-1, -1}, {-1, -1}}; break;
    default: order = {{r - 1, c - 1}, {-1, -1}, {-1, -1}}; break;
    }
}
