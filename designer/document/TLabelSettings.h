// The size settings of a label: the paper, the labels on it and how they
// are spaced, as X/Y pairs in hundredths of a millimetre (the numbers of
// labels across and down are plain counts), and each length once more as a
// TUnit in the label's measurement unit, the form dialogs and the
// dimensions bar show.
//
// Turning the label a quarter turn swaps X and Y of all seven pairs and
// then reloads the unit values (SetupUnits).
#pragma once

#include "components/lgood/TUnit.h"

#include <cstdint>
#include <string>

class TLabel;

// An X/Y pair: a width and a height, or a count across and a count down.
struct TSizePair {
    int32_t X = 0;
    int32_t Y = 0;

    void Swap()
    {
        const int32_t x = X;
        X = Y;
        Y = x;
    }
    bool operator==(const TSizePair&) const = default;
};

// The unit values of a length pair.
struct TUnitPair {
    TUnit X;
    TUnit Y;
};

class TLabelSettings {
public:
    TLabelSettings() = default;

    // The paper (the whole sheet or the roll's width and the page length).
    TSizePair PaperSize;
    // The paper's printable size.
    TSizePair PaperSize2;
    // One label.
    TSizePair LabelSize;
    // The first label's distance from the paper's top left corner (the
    // margins).
    TSizePair LabelOffset;
    // The gap between neighbouring labels.
    TSizePair Gap;
    // How many labels lie across and down the paper.
    TSizePair LabelCount;
    // The last label's size on a page, where a sheet leaves a short one.
    TSizePair LastSize;

    // The unit values of the six length pairs (the counts have none).
    TUnitPair PaperSizeUnits;
    TUnitPair PaperSize2Units;
    TUnitPair LabelSizeUnits;
    TUnitPair LabelOffsetUnits;
    TUnitPair GapUnits;
    TUnitPair LastSizeUnits;

    // The printer's resolution across and down, in dots per inch (0: not
    // known; dots are then measured at 300 dpi), as the printer reported it.
    int32_t ResolutionX = 0;
    int32_t ResolutionY = 0;

    // The side being edited (1 front, 2 back) and the pass (0 or 1: the
    // side of a label that the printer prints on both sides in one run).
    int32_t CurrentSide = 1;
    int32_t CurrentPass = 0;
    // The label's length follows its contents (a label of variable length).
    bool VariableLength = false;
    // The printer prints both sides of a label.
    bool PrintedOnBothSides = false;
    // Multiband printing: a label longer than the printer's band is printed
    // in BandCount bands that overlap by BandOverlap (label units).
    bool MultibandPrinting = false;
    int32_t BandCount = 1;
    int32_t BandOverlap = 0;
    // Store-and-recall printing: both 1 while the label is being stored in
    // the printer.
    int32_t StoreMode = 0;
    int32_t PrintStoreState = 0;
    // The barcode printing option handed to the label's barcode server: use
    // the driver's own barcodes where it has them.
    bool BarcodePrinting = true;
    // The opaque-output setting (first byte of settings sub-stream 24):
    // pictures are drawn opaque and prefer their printer-ready picture.
    uint8_t OpaqueOutput = 0;

    // The sides of a two-sided sheet and the faces of two-face printing:
    // while the second side (or face) is shown, the labels are laid out
    // from the other side of the page and the horizontal offset is
    // mirrored.
    int32_t SideCount = 1;
    bool LeadingSide = false;
    bool TrailingSide = false;
    bool TwoFaceMode = false;
    int32_t CurrentFace = 0;
    bool OffsetsSaved = false;
    TSizePair SavedOffset;
    bool IsColumnOrderReversed() const
    {
        return (SideCount == 2 && !LeadingSide && !TrailingSide && CurrentSide == 2) ||
               (TwoFaceMode && CurrentFace == 1);
    }
    void SaveOffsets()
    {
        OffsetsSaved = true;
        SavedOffset = LabelOffset;
    }
    // Restores the remembered offsets once.
    void RestoreOffsets()
    {
        if (!OffsetsSaved)
            return;
        OffsetsSaved = false;
        LabelOffset = SavedOffset;
    }
    void MirrorHorizontalOffset()
    {
        const int64_t columns = LabelCount.X;
        const int64_t rest = int64_t(PaperSize.X) - int64_t(LabelSize.X) * columns - (columns - 1) * Gap.X -
                             LabelOffset.X;
        LabelOffset.X = int32_t(rest > 0 ? rest : 0);
    }

    // Swaps X and Y of the seven pairs; the unit values are not touched:
    // call SetupUnits afterwards. The resolution is the printer's and is
    // read again when the label is bound to its printer.
    void SwapAxes();

    // Reloads the unit values of all length fields from the lengths, in the
    // label's measurement unit.
    void SetupUnits(TLabel& label);
    // The same in a given unit type (0 cm, 1 inch, 2 dots, 3 mm).
    void SetupUnits(int unitType);

    // Added for stock editing and the status texts:
    // The corner ellipse of labels with rounded corners (twice the radius).
    int32_t CornerX = 200;
    int32_t CornerY = 200;
    // The labels lie on sheets of a given paper size; clear for a roll,
    // whose paper follows offset plus label size.
    uint8_t Sheets = 0;
    // The paper width and length of the label's device mode, times 10.
    int32_t PaperSizeX = 0;
    int32_t PaperSizeY = 0;
    // The form the label uses.
    std::string FormName;
};
