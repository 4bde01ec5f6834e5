// The label setup wizard: the label's printer, stock, paper, layout and
// label, one page each. It hosts the label setup logic (TBaseLabelDlg,
// host kind 2): the pages hold the setup's controls, the wizard places the
// preview (beside the stocks on the stock page, in its own place on the
// label page), applies the background picture a stock gave when Finish is
// accepted, and keeps the usage preference. The label is changed only when
// Finish is accepted.
#pragma once

#include "components/lgood/TWizzard.h"
#include "designer/ui/wizards/TBaseLabelDlg.h"

#include <vector>

class TLabel;

class TLabelWizard : public TWizzard, public TBaseLabelDlg {
public:
    static constexpr int Accepted = 1;
    static constexpr int Cancelled = 2;
    static constexpr int ResourceId = 44;
    enum Page { PagePrinter, PageStock, PagePaper, PageLayout, PageLabel };
    static constexpr int IdPreview = 227, IdStockPreview = 887, IdUnitButton = 128, IdRadio1 = 893, IdRadio2 = 894;
    // The caption in front of the unit button.
    static constexpr unsigned UnitCaptionString = 9232;
    // The group boxes of the label page.
    static constexpr int IdGapsGroup = 27130, IdCountsGroup = 27131, IdSizeGroup = 27132, IdMarginsGroup = 27133,
                         IdCornersGroup = 27134;

    // parent and view are the view window (or null); pages is the caller's
    // page table (count entries, may be null); firstSetup marks the setup
    // of a new label.
    TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages = nullptr, int count = 0,
                 bool firstSetup = false);
    ~TLabelWizard() override;

    // Runs the wizard modally: Accepted when it was finished, Cancelled
    // otherwise. Without a display the framework's execute hook answers.
    int Execute() override;

    TLabel* GetLabel() const { return TBaseLabelDlg::Label; }
    TWindow* GetView() const { return View; }
    bool IsFirstSetup() const { return NewLabel; }
    void SetFirstSetup(bool first) { NewLabel = first; }
    const std::vector<int>& GetPages() const { return Pages; }
    // Where the preview button stands on the stock page and on the label page.
    const RECT& GetPreviewPlace() const { return PreviewPlace; }
    const RECT& GetStockPreviewPlace() const { return StockPreviewPlace; }
    TLabelWizardXfer& GetTransfer() { return Xfer; }

    bool CanFinish() override { return true; }
    bool CanGoNext() override { return CurrentPage != PageLabel; }
    bool CanGoBack() override { return CurrentPage != PagePrinter; }
    int GetNextPage(int page) override { return page + 1; }
    void NextClicked() override;
    void PrevClicked() override;
    void ChangeProperty() override;
    bool CanClose() override;
    void SaveUsage() override;

    // Leaving the stock page (false keeps the wizard there) and the checks
    // and write-back of Finish (false keeps it open on the page of the
    // offending control). Without a label the wizard accepts both.
    virtual bool LeaveStockPage();
    virtual bool CheckSetup();

    void SetupWindow() override;
    void LayoutControls() override;

private:
    // The setup's handlers, bound by the response table.
    void CmUnit() { NextUnit(); }
    void CmDefaultPrinter() { DefaultPrinterClicked(); }
    void CmProperties() { PrinterPropertiesClicked(); }
    void CmPrinter() { PrinterSelected(); }
    void CmPaperMode() { PaperModeChanged(); }
    void CmPaper() { PaperSelected(); }
    void CmPaperSize() { PaperSizeEdited(); }
    void CmLandscape() { LandscapeClicked(); }
    void CmPortrait() { PortraitClicked(); }
    void CmRotate() { Rotate180Clicked(); }
    void CmGeometry() { UpdateGeometry(); }
    void CmCategory() { StockCategoryChanged(); }
    void CmStock() { StockChanged(); }
    void CmStockManager() { StockManagerClicked(); }
    void CmStockApply() { ApplyStockClicked(); }
    void CmStockLink() { StockLinkClicked(); }

    TWindow* View;
    std::vector<int> Pages;
    TLabelWizardXfer Xfer;
    TLabelButton* Preview;
    TLabelButton* StockPreview;
    RECT PreviewPlace{};
    RECT StockPreviewPlace{};

    DECLARE_RESPONSE_TABLE(TLabelWizard);
};
