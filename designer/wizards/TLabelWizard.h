// The label setup wizard: the label's printer, stock, paper, layout and
// label, one page each. It is built for a view and a label; on the first
// setup of a new label it opens at its first page. The wizard offers Finish
// on every page; the label is changed only when Finish is accepted.
//
// The setup controls of the pages and the checks behind them come with the
// label setup logic, which the wizard hosts through the hooks below; the
// wizard itself gives the pages, their flow, the place of the preview and
// the usage preference.
#pragma once

#include "components/lgood/TWizzard.h"

#include <vector>

class TLabel;

class TLabelWizard : public TWizzard {
public:
    static constexpr int Accepted = 1;
    static constexpr int Cancelled = 2;
    static constexpr int ResourceId = 44;
    enum Page { PagePrinter, PageStock, PagePaper, PageLayout, PageLabel };
    static constexpr int IdPreview = 227, IdStockPreview = 887, IdUnitButton = 128, IdRadio1 = 893, IdRadio2 = 894;

    // parent and view are the view window (or null); pages is the caller's
    // page table (count entries, may be null); firstSetup marks the setup
    // of a new label.
    TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages = nullptr, int count = 0,
                 bool firstSetup = false);
    ~TLabelWizard() override;

    // Runs the wizard modally: Accepted when it was finished, Cancelled
    // otherwise. Without a display the framework's execute hook answers.
    int Execute() override;

    TLabel* GetLabel() const { return Label; }
    TWindow* GetView() const { return View; }
    bool IsFirstSetup() const { return FirstSetup; }
    void SetFirstSetup(bool first) { FirstSetup = first; }
    const std::vector<int>& GetPages() const { return Pages; }
    // Where the preview button stands on the stock page and on the label page.
    const RECT& GetPreviewPlace() const { return PreviewPlace; }
    const RECT& GetStockPreviewPlace() const { return StockPreviewPlace; }

    bool CanFinish() override { return true; }
    bool CanGoNext() override { return CurrentPage != PageLabel; }
    bool CanGoBack() override { return CurrentPage != PagePrinter; }
    int GetNextPage(int page) override { return page + 1; }
    void NextClicked() override;
    void PrevClicked() override;
    void ChangeProperty() override;
    bool CanClose() override;
    void SaveUsage() override;

    // The hooks of the setup logic: leaving the stock page (false keeps the
    // wizard there) and the checks of Finish (false keeps it open on the
    // page of the offending control). The wizard alone accepts both.
    virtual bool LeaveStockPage() { return true; }
    virtual bool CheckSetup() { return true; }

protected:
    void SetupWindow() override;

private:
    TWindow* View;
    TLabel* Label;
    std::vector<int> Pages;
    bool FirstSetup;
    TButton* Preview;
    TButton* StockPreview;
    RECT PreviewPlace{};
    RECT StockPreviewPlace{};
};
