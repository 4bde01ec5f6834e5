// The label setup wizard: the label's stock, size, printer and layout, page
// by page. It is built for a view and a label with the wizard's page tables;
// on the first setup of a new label it opens at its first page. Its pages
// are added with the label setup dialogs; the run and its answer are here.
#pragma once

#include "platform/framework/TDialog.h"

class TLabel;

class TLabelWizard : public TDialog {
public:
    // Run results.
    static constexpr int Accepted = 1;
    static constexpr int Cancelled = 2;
    static constexpr int ResourceId = 1450;

    // parent and view are the view window (or null); pages is the wizard's
    // page table (count entries, may be null); firstSetup marks the setup
    // of a new label.
    TLabelWizard(TWindow* parent, TWindow* view, TLabel* label, const int* pages = nullptr, int count = 0,
                 bool firstSetup = false);
    ~TLabelWizard() override;

    // Runs the wizard modally: Accepted when it was finished with OK,
    // Cancelled otherwise. Without a display the framework's execute hook
    // answers (cancel without one).
    int Execute() override;

    TLabel* GetLabel() const { return Label; }
    TWindow* GetView() const { return View; }
    bool IsFirstSetup() const { return FirstSetup; }
    void SetFirstSetup(bool first) { FirstSetup = first; }
    const std::vector<int>& GetPages() const { return Pages; }

private:
    TWindow* View;
    TLabel* Label;
    std::vector<int> Pages;
    bool FirstSetup;
};
