// The multi-page property dialog: a list of categories on the left, the
// page of the chosen category on the right, OK, Cancel and Help below.
// Choosing a category shows its page (CategoryChanged may refuse).
#pragma once

#include "components/lgood/TPagedDialog.h"
#include "platform/framework/TListBox.h"

constexpr int IDW_MP_CATEGORIES = 0x7F20;

class TMultiPage : public TPagedDialog {
public:
    // secondInt is kept for the derived dialog (Flags).
    TMultiPage(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int secondInt, int resId,
               HINSTANCE module);

    // Shows page index as if the user chose it; false when refused.
    bool SelectCategory(int index);
    void SelectCatWithFocus() override;
    // Advanced mode shows every page; otherwise pages whose record's last
    // field is non-zero are left out of the list.
    void SetAdvancedMode(bool advanced);
    bool IsAdvancedMode() const { return Advanced; }
    int GetFlags() const { return Flags; }

protected:
    void SetupWindow() override;
    void LayoutControls() override;
    // Asked before the page changes from CurrentPage to newPage.
    virtual bool CategoryChanged(int newPage);
    // Refills the category list.
    void FillCategories();

    TListBox* Categories;
    std::vector<int> ListedPages;
    int Flags;
    bool Advanced = false;

private:
    void EvCategorySelChange();

    DECLARE_RESPONSE_TABLE(TMultiPage);
};
