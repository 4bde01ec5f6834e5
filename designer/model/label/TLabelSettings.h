// The size settings of a label: the paper, the labels on it and how they
// are spaced, as X/Y pairs in hundredths of a millimetre (the numbers of
// labels across and down are plain counts), and each length once more as a
// TUnit in the label's measurement unit, the form dialogs and the
// dimensions bar show.
//
// Turning the label a quarter turn swaps X and Y of all seven pairs and
// then reloads the unit values (SetupUnits).
#pragma once

#include "components/lgood/TLumoContents.h"
#include "components/lgood/TUnit.h"

#include <cstdint>
#include <string>
#include <vector>

class TLabelContext;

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

// One guide line: a horizontal line lies at height Y (X is 0), a vertical
// one at X (Y is 0); Unit carries the position in the label's unit.
struct TGuideLine {
    int32_t X = 0;
    int32_t Y = 0;
    TUnit Unit;
    uint8_t Horizontal = 1;

    int GetPosition() const { return Horizontal ? Y : X; }
    void SetupUnit(int unitType, int resolution) { Unit.Setup(unitType, GetPosition(), resolution); }
};

// Which program and version saved a label, and when (seconds since 1970,
// UTC); 78 bytes, texts terminated within their fields.
#pragma pack(push, 1)
struct TSaveHistoryEntry {
    int32_t ProductCode = -1;
    char ProductName[50] = {};
    char Version[20] = {};
    uint32_t Time = 0;
};
#pragma pack(pop)
static_assert(sizeof(TSaveHistoryEntry) == 78);

// The history entry this program adds when it saves a label.
constexpr int32_t SaveHistoryProductCode = 6;
constexpr const char* SaveHistoryProductName = "KavexDesigner";
// The version text written into label files.
constexpr const char* LabelSavedVersion = "2.5.0";
// The label format level kept in settings sub-stream 5.
constexpr int32_t LabelFormatLevel = 20;

// The two nested loops over the labels of one page: the outer index runs
// from Start.Y while it differs from End.Y, adding Step.Y; the inner from
// Start.X while it differs from End.X, adding Step.X. Even orders run the
// columns inside, odd orders the rows.
struct TLabelOrder {
    TSizePair Start;
    TSizePair End;
    TSizePair Step;
};

class TLabelSettings {
public:
    // Every member at its default; three take the program preferences
    // (copies, variable label size, the form of new labels).
    TLabelSettings();
    // Copies every member of other except the owner, the guide lines, the
    // remembered offsets, the paper extents, PrintedInJob and
    // SizeChangedByFit, which stay this label's own.
    TLabelSettings& operator=(const TLabelSettings& other);
    TLabelSettings(const TLabelSettings&) = default;
    TLabelSettings(TLabelSettings&&) = default;
    // Member by member, everything (used inside operator=).
    TLabelSettings& operator=(TLabelSettings&&) = default;

    // The label that embeds the settings.
    TLabelContext* Owner = nullptr;

    // The paper (the whole sheet or the roll's width and the page length).
    TSizePair PaperSize;
    // The paper's printable size (the stream's printable width and height).
    TSizePair PaperSize2;
    // One label.
    TSizePair LabelSize;
    // The first label's distance from the paper's top left corner (the
    // margins).
    TSizePair LabelOffset;
    // The gap between neighbouring labels.
    TSizePair Gap;
    // How many labels lie across and down the paper (columns and rows).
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
    // A new label takes the preference "VariableLabelSizingEnabled".
    bool VariableLength = false;
    // The printer prints both sides of a label.
    bool PrintedOnBothSides = false;
    // Multiband printing: a label longer than the printer's band is printed
    // in BandCount bands that overlap by BandOverlap (label units): the
    // multi-page span of one page of labels over BandCount printer pages.
    bool MultibandPrinting = false;
    int32_t BandCount = 1;
    int32_t BandOverlap = 0;
    // Store-and-recall printing: both 1 while the label is being stored in
    // the printer.
    int32_t StoreMode = 0;
    int32_t PrintStoreState = 0;
    // The barcode printing option handed to the label's barcode server: use
    // the driver's own barcodes where it has them. The driver supervisor
    // attaches to the program's own driver only while it is set (the second
    // flag of settings sub-stream 24).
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
    // The physical page of the bound printer; the paper size stands in
    // while the label has not been bound to a printer yet.
    TSizePair GetPage() const { return PhysicalSize.X > 0 && PhysicalSize.Y > 0 ? PhysicalSize : PaperSize; }
    void MirrorHorizontalOffset()
    {
        const int64_t columns = LabelCount.X;
        const int64_t rest = int64_t(GetPage().X) - int64_t(LabelSize.X) * columns - (columns - 1) * Gap.X -
                             LabelOffset.X;
        LabelOffset.X = int32_t(rest > 0 ? rest : 0);
    }

    // Swaps X and Y of the seven pairs; the unit values are not touched:
    // call SetupUnits afterwards. The resolution is the printer's and is
    // read again when the label is bound to its printer.
    void SwapAxes();

    // Reloads the unit values of all length fields from the lengths, in the
    // label's measurement unit: the sizes, offsets (with the space right of
    // the last column and below the last row), gaps, paper, corner radii,
    // page overlap, end space and guide lines.
    void SetupUnits(const TLabelContext& label);
    // The same in a given unit type (0 cm, 1 inch, 2 dots, 3 mm).
    void SetupUnits(int unitType);
    // Takes the unit values back into the lengths (the right and bottom
    // space follow from the rest and are not read back).
    void ReadUnits();

    // The loops over the labels of a page in LabelProcessingOrder (0..7),
    // with the column direction reversed while the second side or face is
    // shown. Another order leaves order untouched.
    void GetLabelOrder(TLabelOrder& order) const;

    // What reads and writes the settings, or fills them from the label's
    // printer, needs the whole label: designer/model/document/
    // TLabelSettingsBlock.h.

    // ---- document and history
    std::string LegacyTitle;
    std::string LegacyComments;
    std::string LegacyAuthor;
    TLumoContents Title;
    TLumoContents Subject;
    TLumoContents Author;
    TLumoContents Keywords;
    TLumoContents Comments;
    TLumoContents RevisionNumber;
    TLumoContents Category;
    // Version text of the program that saved the label (inferred from the
    // streams present for older files), the label format level as text,
    // and the change notes of newer programs found in a read label.
    std::string SavedVersion = LabelSavedVersion;
    std::string FormatLevel = "20";
    std::string ChangeNotes;
    std::vector<std::string> RevisionList;
    std::vector<TSaveHistoryEntry> SaveHistory;

    // ---- printing options that travel with the label
    int32_t DefaultQuantity = 1;
    int32_t Stream54Count = 1;
    uint8_t Stream54Flag = 0;
    uint8_t PrintPages = 0;
    uint8_t EnableCopies = 0;
    uint8_t Locked = 0;
    uint8_t PasswordSet = 0;
    // Kept in clear in memory; stored scrambled.
    std::string Password;
    uint8_t UseDefaultPrinter = 0;
    uint8_t Sheets = 0;
    uint8_t KeepPrinterSettings = 1;
    uint8_t UseForm = 0;
    std::string FormName;

    // ---- page geometry of the bound printer (not stored)
    TSizePair PhysicalSize;
    TSizePair PrintingOffset;
    // The printer's DEVMODE values the label keeps: print quality and paper
    // id (PaperSize holds the paper width and length).
    int32_t PrintQuality = 0;
    int32_t PaperId = 0;
    // Width and height of the corner ellipse of rounded labels (twice the
    // radius), and the radius in the label's unit.
    TSizePair Corner{200, 200};
    TUnitPair RadiusUnits;
    // Space right of the last column and below the last row.
    TUnit ULabelOffsetR;
    TUnit ULabelOffsetB;
    TUnit UPageOverlap;
    int32_t MinPaperX = 0;
    int32_t MinPaperY = 0;
    int32_t MaxPaperX = 0;
    int32_t MaxPaperY = 0;

    std::vector<TGuideLine> GuideLines;

    // ---- production and sides
    int32_t ProductionMode = 0;
    int32_t ProductionCount = 1;
    std::string Aux17Text;
    uint8_t ProductionVarOn = 0;
    TLumoContents Aux17Contents;
    std::string ProductionVarName;
    int16_t MainSideItem = 0;
    uint8_t Aux17Flag2 = 0;
    uint8_t Aux17Flag3 = 0;
    uint8_t Aux17Flag4 = 0;
    uint8_t Aux17Flag5 = 0;
    int16_t LeadingSideItem = 0;
    int16_t TrailingSideItem = 0;
    int32_t LabelProcessingOrder = 0;
    int32_t PrintedInJob = 0;

    // ---- cutter
    uint8_t DriverCutterDefaults = 1;
    uint8_t CutterOn = 0;
    int32_t CutMode = 0;
    int32_t CutInterval = 1;
    uint8_t CutterMultiLabel = 0;
    std::string Aux24Text;
    uint8_t Aux24Flag = 0;
    TLumoContents Aux24Contents;
    std::string Aux24Text2;

    // ---- stock
    std::string StockLocation;
    std::string StockName;
    uint8_t UsesStock = 0;
    uint8_t StockFlag10 = 0;

    // ---- variable label size
    uint8_t SizeChangedByFit = 0;
    int32_t LabelEndSpace = 0;
    TUnit ULabelEndSpace;

    // ---- driver output
    // The label-printer driver gets the whole label as one picture when it
    // asks for it, also from a driver that draws objects itself.
    bool WholeLabelPicture = false;

    // ---- label sets
    // Several sets of the page's labels, each printed as a page of its own
    // and shifted one step further along the paper: across by
    // LabelSetDistance - LabelSetWidth, or down by LabelSetDistance -
    // LabelSetHeight in landscape. Working state: the label stream carries
    // none of these, so a label read from a file has no label sets.
    bool LabelSetsOn = false;
    int32_t LabelSetCount = 1;
    int32_t LabelSetDistance = 0;
    int32_t LabelSetWidth = 0;
    int32_t LabelSetHeight = 0;
};
