// The label and stock setup logic: which printer a label uses, its paper,
// how many labels lie across and down, their size, margins, gaps and
// corners, the orientation, the measurement unit and the label's stock.
// It is no window of its own: a host dialog (the label wizard, kind 2, or a
// multi-page dialog, kind 1) creates the setup controls, hands them over
// and calls SetupWindow, ChangeProperty and CanClose at its own moments.
// Every operation works on the setup's own copy of the printer and on the
// transfer record; the label changes only when CanClose accepts.
//
// Control pointers may be null: an operation then works on the transfer
// record alone (the tests drive it that way).
#pragma once

#include "components/lgood/TGoodControls.h"
#include "components/lgood/TUnit.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "platform/framework/TComboBoxData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLabel;
class TSVisor;
class TPagedDialog;
class TWindow;
class TCheckBox;
class TRadioButton;
class TButton;
class TStatic;
class TEdit;
class TComboBox;
class TUnitEdit;
class TExNumEdit;
class TPrinterLayout;
class TLabelPreview;
class TLabelButton;
class TGraphics;
class TStockDefinitionText;
class TLabelSettings;
struct TPrinterAreaRecord;

// The transfer record, in the creation order of the controls.
struct TBaseLabelDlgXfer {
    uint16_t DefaultPrinter = 0; // 204
    uint16_t CustomPaper = 0;    // 989
    uint16_t PaperFromList = 1;  // 1486
    TUnit PaperHeight;           // 121
    TUnit PaperWidth;            // 120
    uint16_t TwoSides = 0;       // 205
    TUnit GapX, GapY;            // 213, 214
    int32_t Across = 1, Down = 1; // 215, 216
    TUnit LabelWidth, LabelHeight; // 218, 219
    TUnit Left, Right, Top, Bottom; // 872 to 875
    TUnit RadiusX, RadiusY;         // 231, 232
    uint16_t Portrait = 1, Landscape = 0; // 150, 151
    TComboBoxData StockCategory, StockName; // 883, 884
    uint16_t StockLink = 0;                 // 885
    char Description[8192] = {};            // 886
    uint16_t OwnSettings = 1, NotOwnSettings = 0; // 893, 894
    TComboBoxData Printers;                       // 117
    uint16_t Rotate = 0;                          // 1378
};
using TLabelWizardXfer = TBaseLabelDlgXfer;

// What a multi-page host (kind 1) keeps besides the transfer record: the
// multiband and variable-size values its sub-dialogs edit, two side flags
// (either set: the setup does not turn a label into a two-sided one) and
// two background picture options.
struct TBaseLabelHostRecord {
    int16_t Multiband = 0;
    int32_t BandCount = 1;
    TUnit BandSize;
    TUnit BandOverlap;
    int16_t VariableSize = 0;
    TUnit VariableLength;
    uint8_t SideFlags[2] = {};
    int16_t PictureOptions[2] = {};
    // The host's transfer record (the sub-dialogs read the layout from it
    // and write the label and paper size into it).
    TBaseLabelDlgXfer* Setup = nullptr;
};

// The setup's sizes, margins, gaps, counts and radii (and, with a host
// record, its multiband and variable-size values) into a label's settings.
void StoreSetupValues(TLabel& label, const TBaseLabelDlgXfer& x, const TBaseLabelHostRecord* record);
// The number of sides: two designed sides, or one printed on both sides by
// the driver; keepSides leaves a label printed on both sides as one side.
void StoreSetupSides(TLabel& label, bool twoSides, bool driverPrintsBothSides, bool keepSides);

// The length of one band of a label of size (along the bands) split into n
// bands that overlap by overlap, all in hundredths of a millimetre; n below
// 1 counts as 1.
int32_t BandSizeFor(int32_t size, int32_t n, int32_t overlap);
// The paper length along the bands that n bands of length each, overlapping
// by overlap, cover.
int32_t MultibandLength(int32_t length, int32_t n, int32_t overlap);

// The fitting rounds of a layout on a paper of W x H (hundredths of a
// millimetre): gaps first, then counts, margins and label size give way
// until the labels fit within 0.05 mm or nothing changes any more. Changed
// values are set up in unitType with the resolution of their axis.
struct TFitResult {
    bool Changed = false;
    bool DoesNotFit = false;
};
TFitResult FitLayoutRounds(TBaseLabelDlgXfer& x, int64_t paperWidth, int64_t paperHeight, int unitType,
                           int resolutionX, int resolutionY);

// One entry of the stock combo: its category and stock name.
struct TStockListData {
    std::string Category;
    std::string Name;
};

// One paper of the printer's list: id, portrait size in 0.1 mm, name.
struct TSetupPaper {
    uint16_t Id = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::string Name;
};

// Where the preview picture of a paper goes in a button of w x h pixels:
// the drawing area (left, top, width, height) and the zoom of a label
// drawn at one dot per millimetre.
struct TPreviewFit {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Zoom = 100;
};
TPreviewFit ComputePreviewFit(int32_t paperWidth, int32_t paperHeight, int w, int h);

// A button that shows a picture of the label setup stretched over it.
class TLabelButton : public TBitmapButton {
public:
    TLabelButton(TWindow* parent, int id, const char* text = "", int x = 0, int y = 0, int w = 0, int h = 0);
    void SetPicture(const QImage& picture);
    const QImage& GetPicture() const { return Picture; }

private:
    QImage Picture;
};

// Control ids of the setup.
enum : int {
    IdDefaultPrinter = 204, IdCustomPaper = 989, IdPaperFromList = 1486, IdPaperHeight = 121, IdPaperWidth = 120,
    IdTwoSides = 205, IdGapX = 213, IdGapY = 214, IdAcross = 215, IdDown = 216, IdLabelWidth = 218,
    IdLabelHeight = 219, IdLeft = 872, IdRight = 873, IdTop = 874, IdBottom = 875, IdRadiusX = 231,
    IdRadiusY = 232, IdPortrait = 150, IdLandscape = 151, IdStockCategory = 883, IdStockName = 884,
    IdStockLink = 885, IdStockDescription = 886, IdStockText = 888, IdStockManager = 889, IdStockApply = 890,
    IdOwnSettings = 893, IdNotOwnSettings = 894, IdPrinter = 117, IdRotate = 1378, IdPrinterProperties = 118,
    IdPaper = 126, IdUnit = 128, IdSetupPreview = 227, IdPaperPreview = 1379, IdPrinterLayout = 1380,
    IdStockPreviewPlace = 887, IdRotateNote = 1478,
    // The notes beside the gaps, the counts and the paper height and width.
    IdGapsNote = 1487, IdCountsNote = 1488, IdPaperHeightNote = 27120, IdPaperWidthNote = 27121,
    // The note under the paper list that the printer has no paper of the
    // label's size.
    IdPaperFitNote = 1489
};

class TBaseLabelDlg {
public:
    // Host kinds.
    static constexpr int MultiPageHost = 1;
    static constexpr int WizardHost = 2;
    // Pages of the wizard host.
    enum { PagePrinter = 0, PageStock = 1, PagePaper = 2, PageLayout = 3, PageLabel = 4 };

    TBaseLabelDlg(TPagedDialog* host, TBaseLabelDlgXfer* transfer, int hostKind);
    virtual ~TBaseLabelDlg();
    TBaseLabelDlg(const TBaseLabelDlg&) = delete;
    TBaseLabelDlg& operator=(const TBaseLabelDlg&) = delete;

    virtual void SetupWindow();
    virtual bool CanClose();
    virtual void ChangeProperty();
    virtual void EnableLayoutControls(bool enable);
    virtual void ApplyStockLink(const std::string& text);

    int GetCurrentPage() const;
    void ReadFromLabel(TLabel* label, bool keepPrinterData);
    void WriteToLabel(TLabel* label);
    void TransferGeometry(int direction);
    void NextUnit();
    // Shows the sizes in unit (as NextUnit does, to a given unit).
    void SetUnit(int unit);

    // Printer, paper and geometry.
    void DefaultPrinterClicked();
    void PrinterSelected();
    // Starts the printer copy on the paper the label had on its previous
    // printer (device mode previous) when that is a paper of its own and the
    // printer offers one.
    void KeepLabelPaper(const DEVMODE& previous);
    void PrinterPropertiesClicked();
    void FillPaperList();
    void UpdatePaperModeRadios();
    void PaperModeChanged();
    void PaperSelected();
    void TakePaperSize();
    void PaperSizeEdited();
    void PortraitClicked() { OrientationClicked(false); }
    void LandscapeClicked() { OrientationClicked(true); }
    void OrientationClicked(bool landscape);
    void SetOrientation(int orientation);
    void SwapAxes();
    void Rotate180Clicked();
    void UpdateGeometry();
    void FitLayoutToPaper();
    // The paper extents of the printer copy (0.1 mm, turned for landscape).
    void ReadExtents(bool replaceZero);
    // The paper edits take sizes within the extents.
    void LimitPaperEdits();

    // Stocks.
    void FillStockCombo(TComboBox* combo, const std::string& category, bool listMode);
    void StockCategoryChanged();
    void StockChanged();
    void StockManagerClicked();
    void ApplyStockClicked();
    void StockLinkClicked();
    bool ApplyStockDefinition(const std::string& text);
    void ShowStockSummary(const std::string& text);
    bool LeaveStockPage();
    // The chosen stock (category, name) as the combos show it.
    void ChosenStock(std::string& category, std::string& name) const;
    // Applies the stock chosen on the stock page, which is then no longer
    // pending: none chosen, the stock manager or the stock's definition not
    // to be had, the definition refused, or applied.
    enum class TChosenStock { None, Unavailable, Refused, Applied };
    TChosenStock ApplyChosenStock();

    // Features of a multi-page host (kind 1); a wizard host has none.
    void MultibandClicked();
    void VariableSizeClicked();
    void UpdateMultibandState();
    void UpdateVariableSizeState();
    // True when the setup matches its stock, or there is nothing to compare;
    // otherwise false with the text of message 9101, 9102 or 9104.
    bool CheckStockConformance(std::string& text);
    void SetStockNotice(const std::string& text);
    // The stock notice of a multi-page host: shown with its text and the
    // apply button on the stock page when the setup differs from its stock
    // (a busy host counts as matching when busyConforms), hidden otherwise.
    void UpdateStockNotice(bool busyConforms);
    // The printer's area for the sub-dialogs.
    TPrinterAreaRecord MakePrinterArea() const;
    // Told 0 before a sub-dialog runs and 1 after it was confirmed (the
    // multi-page host's state operation).
    std::function<void(int)> HostStateChanged;

    // Preview and printer helpers.
    void DrawPreview(bool fromStock, const std::string& text);
    void LoadStockIntoLabel(TLabel* label, const std::string& text);
    void RefreshPrinterCapabilities();
    void ReadPrintableArea();
    void SetRotate180(int value);

    // Members, in the order of the setup's data.
    TLabel* Label = nullptr;
    std::vector<TSetupPaper> Papers;
    // The selected paper (the paper combo follows it), -1 for none.
    int PaperSelection = -1;
    TLumoPrinter Printer;
    SIZE MinExtent{100, 100}, MaxExtent{14140, 14140};
    int UnitType = 0;
    bool Landscape = false;
    int32_t HardwareLeft = 0, HardwareTop = 0, HardwareRight = 0, HardwareBottom = 0;
    int32_t ResolutionX = 0, ResolutionY = 0;
    std::unique_ptr<TLabel> PreviewLabel;
    bool DoesNotFit = false;
    std::vector<TStockListData> StockList;
    bool StockPending = false;
    bool NewLabel = false;
    bool Filling = false;
    int Rotated = 0;
    int FeedMode = -1;
    bool DriverPrintsBothSides = false;
    bool DriverHasParameter306 = false;
    std::unique_ptr<TSVisor> OwnSupervisor;
    std::string LastCategoryText, LastStockText, LastStockCategory, LinkedStockText;
    TPagedDialog* Host;
    int HostKind;
    TBaseLabelDlgXfer* Transfer;
    bool RotationSupported = false;
    // The host record of a kind-1 host (null for the wizard).
    TBaseLabelHostRecord* HostRecord = nullptr;
    // The busy byte of a host that has none of its own (kind 1).
    uint8_t OwnBusy = 0;

    // The background picture a stock gave (the wizard host applies it).
    bool BgClip = false, BgHasPicture = false, BgEmbed = false, BgPrint = false;
    int BgMode = 0;
    std::string BgPath;
    std::unique_ptr<TGraphics> BgPicture;
    // The picture file made for the stock being applied (only it is deleted
    // once its picture is read).
    std::string CompanionPicture;

    // Controls (set by the host; any may be null).
    TCheckBox *DefaultPrinterBox = nullptr, *TwoSidesBox = nullptr, *StockLinkBox = nullptr, *RotateBox = nullptr;
    TRadioButton *CustomPaperRadio = nullptr, *PaperFromListRadio = nullptr, *PortraitRadio = nullptr,
                 *LandscapeRadio = nullptr, *OwnSettingsRadio = nullptr, *NotOwnSettingsRadio = nullptr;
    TUnitEdit *PaperHeightEdit = nullptr, *PaperWidthEdit = nullptr, *GapXEdit = nullptr, *GapYEdit = nullptr,
              *LabelWidthEdit = nullptr, *LabelHeightEdit = nullptr, *LeftEdit = nullptr, *RightEdit = nullptr,
              *TopEdit = nullptr, *BottomEdit = nullptr, *RadiusXEdit = nullptr, *RadiusYEdit = nullptr;
    TExNumEdit *AcrossEdit = nullptr, *DownEdit = nullptr;
    TComboBox *StockCategoryCombo = nullptr, *StockNameCombo = nullptr, *PrinterCombo = nullptr, *PaperCombo = nullptr;
    TEdit* DescriptionEdit = nullptr;
    TStatic *StockTextStatic = nullptr, *RotateNote = nullptr, *PaperFitNote = nullptr;
    TButton *StockManagerButton = nullptr, *StockApplyButton = nullptr, *PropertiesButton = nullptr,
            *UnitButton = nullptr;
    TLabelButton* PreviewButton = nullptr;
    TLabelPreview* PaperPreview = nullptr;
    TPrinterLayout* Layout = nullptr;

    // The preview picture (w x h pixels, RGB) and its last fit.
    int PreviewWidth = 160, PreviewHeight = 120;
    TPreviewFit LastPreviewFit;
    std::vector<uint32_t> PreviewPixels;

protected:
    uint8_t& Busy();
    uint8_t Skip() const;
    void SelectHostPage(TWindow* focus);
    void ShowMessage(int id);
    int SelectedPaper() const;
    bool IsCustomEntry(int index) const;
    bool IsEditableCustom(int index) const;
    TUnit PaperValue(int32_t tenthsMm, int resolution) const;
    void ShowGeometry();
    void SetLabelSizeBounds(bool fromProperties);
    void UpdateUnitCaption();

private:
    // The steps of FillPaperList: without a printer the list is empty and
    // the lengths keep the usual extents; the printer copy's settings and
    // orientation; its resolution, printable area and extents; the driver's
    // papers; the selection of the copy's paper and the paper size; the
    // rotation and feed mode.
    void ClearPaperList();
    void ReadPrinterSettings();
    void ReadPrinterMetrics();
    void ReadDriverPapers(const DEVMODE* current);
    // Selects the list's entry of the device mode's paper; printed (when
    // given) is the paper the printer prints instead (it has no paper of
    // the device mode's size): its entry is selected, and the paper page's
    // note says that the label is fitted to it.
    void SelectCurrentPaper(const DEVMODE* current, const POINT* printed = nullptr);
    void ReadRotationAndFeed();

    // The steps of ApplyStockDefinition: the printer the stock names or its
    // paper format on this printer (false when the format is unknown); the
    // stock's printer settings; the sheet mode, the paper and the paper
    // size (true for a custom paper); the orientation and the geometry; the
    // background picture.
    bool ApplyStockPrinter(const TStockDefinitionText& d, int flags, int32_t paperX, int32_t paperY);
    void ApplyStockPrinterSettings(const TStockDefinitionText& d, int flags);
    bool ApplyStockPaper(const TStockDefinitionText& d, TLabelSettings& s, int32_t paperX, int32_t paperY);
    void ApplyStockLayout(const TStockDefinitionText& d, TLabel& scratch, bool custom);
    void ApplyStockBackground(const TStockDefinitionText& d);
    // The place of a paper id in the list (-1 when absent); selects an entry.
    int FindPaper(int id) const;
    void SelectPaperEntry(int index);
};
