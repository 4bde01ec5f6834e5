// The sub-dialogs a multi-page label setup host opens from its layout page:
// multiband printing (a label split into up to five bands across the
// printing direction), variable label size, and the background picture
// options. They edit the host record of the setup (TBaseLabelHostRecord)
// and, for the multiband dialog, the label size and the paper size of the
// host's transfer record; the setup restores both when the multiband dialog
// is cancelled.
#pragma once

#include "components/lgood/THelpDialog.h"
#include "components/lgood/TUnit.h"
#include "designer/ui/wizards/TBaseLabelDlg.h"

#include <cstdint>
#include <memory>

class TCheckBox;
class TUnitEdit;
class TExNumEdit;
class TStatic;
class TSeparator;
class TLabel;
class TLumoPrinter;

// The printer's area as the sub-dialogs need it, made by the setup for one
// button press.
struct TPrinterAreaRecord {
    uint8_t Landscape = 0;
    // Printable offsets and hardware margins, hundredths of a millimetre.
    int32_t OffsetX = 0, OffsetY = 0, MarginRight = 0, MarginBottom = 0;
    // Paper extents, tenths of a millimetre.
    int32_t MinWidth = 0, MinLength = 0, MaxWidth = 0, MaxLength = 0;
    int32_t UnitType = 0;
    // Dots per inch.
    int32_t ResolutionX = 0, ResolutionY = 0;
};

// The multiband dialog's own fields, in the creation order of its controls.
struct TMultibandXfer {
    uint16_t Multiband = 0;    // 867
    TUnit LabelWidth;          // 218
    TUnit LabelHeight;         // 219
    int32_t BandCount = 1;     // 870
    TUnit BandSize;            // 250
    TUnit BandOverlap;         // 871
};

class TMultibandDlg : public THelpDialog {
public:
    static constexpr int ResourceId = 300;
    enum : int {
        IdMultiband = 867, IdBandCount = 870, IdBandSize = 250, IdBandOverlap = 871, IdPreview = 228,
        // The separator lines of the dialog.
        IdUpperSeparator = 985, IdLowerSeparator = 1004
    };

    // record's Setup must point at the host's transfer record.
    TMultibandDlg(TWindow* parent, int resId, const TPrinterAreaRecord* area, TBaseLabelHostRecord* record,
                  const TLumoPrinter* printer, HINSTANCE module = nullptr);
    ~TMultibandDlg() override;

    void SetupWindow() override;
    bool CanClose() override;

    void MultibandClicked();
    void BandSizeChanged();
    void Recalculate();
    void FitLayout();
    void UpdatePreview();
    // The dialog's values and the host's layout into the scratch label.
    void WriteToLabel(TLabel* label);

    TMultibandXfer& GetFields() { return Fields; }
    bool GetDoesNotFit() const { return DoesNotFit; }
    TLabel* GetScratchLabel() const { return Scratch.get(); }
    const QImage& GetPreviewPicture() const;

    TCheckBox* MultibandBox;
    TUnitEdit *LabelWidthEdit, *LabelHeightEdit;
    TExNumEdit* BandCountEdit;
    TUnitEdit *BandSizeEdit, *BandOverlapEdit;
    TLabelButton* Preview;

private:
    void TransferFields(TTransferDirection direction);
    void CmMultiband() { MultibandClicked(); }
    void CmRecalculate() { Recalculate(); }
    void CmBandSize() { BandSizeChanged(); }
    bool AlongHeight() const { return Area.Landscape != 0; }

    TPrinterAreaRecord Area;
    TBaseLabelHostRecord* Record;
    const TLumoPrinter* Printer;
    TMultibandXfer Fields;
    std::unique_ptr<TLabel> Scratch;
    bool DoesNotFit = false;

    DECLARE_RESPONSE_TABLE(TMultibandDlg);
};

// The variable size dialog's fields.
struct TVarLabelSizeXfer {
    uint16_t VariableSize = 0; // 1555
    TUnit VariableLength;      // 1556
};

class TVarLabelSizeDlg : public THelpDialog {
public:
    static constexpr int ResourceId = 314;
    enum : int { IdVariableSize = 1555, IdVariableLength = 1556, IdPreview = 228, IdNote = 1560, IdSeparator = 1557 };
    static constexpr int LandscapeBitmap = 1596, PortraitBitmap = 1597;

    TVarLabelSizeDlg(TWindow* parent, int resId, const TPrinterAreaRecord* area, TBaseLabelHostRecord* record,
                     const TLumoPrinter* printer, HINSTANCE module = nullptr);

    void SetupWindow() override;
    bool CanClose() override;
    void VariableSizeClicked();
    void DrawPreview();

    TVarLabelSizeXfer& GetFields() { return Fields; }
    const QImage& GetPreviewPicture() const;

    TCheckBox* VariableSizeBox;
    TUnitEdit* VariableLengthEdit;
    TLabelButton* Preview;
    TStatic* Note;

private:
    void TransferFields(TTransferDirection direction);
    void CmVariableSize() { VariableSizeClicked(); }

    TPrinterAreaRecord Area;
    TBaseLabelHostRecord* Record;
    TVarLabelSizeXfer Fields;
    QImage Pictures[2]; // landscape, portrait

    DECLARE_RESPONSE_TABLE(TVarLabelSizeDlg);
};

class TAdvancedBgPicDialog : public THelpDialog {
public:
    enum : int { IdOption1 = 831, IdOption2 = 823 };

    TAdvancedBgPicDialog(TWindow* parent, int resId, TBaseLabelHostRecord* record, HINSTANCE module = nullptr);

    void SetupWindow() override;
    bool CanClose() override;

    TCheckBox *Option1Box, *Option2Box;

private:
    TBaseLabelHostRecord* Record;
};
