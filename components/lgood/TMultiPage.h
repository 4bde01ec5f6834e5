// The multi-page property dialog: a tree of categories on the left, the
// page of the chosen category on the right, OK, Cancel and Help below.
// Choosing a category shows its page (CategoryChanged may refuse).
//
// Every category record is a page. A record shows under another category
// when its first reserved field holds that category's Index plus one
// (SetCategoryParent); records that leave it 0, as most callers do, are
// top-level categories. Sub-categories follow their parent in record order.
// A parent that names no record, the record itself or one of the records
// below it is ignored: the category shows at the top level.
#pragma once

#include "components/lgood/TCategoryTree.h"
#include "components/lgood/TPagedDialog.h"

constexpr int IDW_MP_CATEGORIES = 0x7F20;

// The category a record shows under: the Index of its parent, or -1 for a
// top-level category.
inline int GetCategoryParent(const tagCATEGORYDEF& category)
{
    return category.Reserved[0] - 1;
}
inline void SetCategoryParent(tagCATEGORYDEF& category, int parentIndex)
{
    category.Reserved[0] = parentIndex < 0 ? 0 : parentIndex + 1;
}

class TMultiPage : public TPagedDialog {
public:
    // secondInt is kept for the derived dialog (Flags).
    TMultiPage(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int secondInt, int resId,
               HINSTANCE module);

    // Shows page index as if the user chose it; false when refused.
    bool SelectCategory(int index);
    void SelectCatWithFocus() override;
    // Advanced mode shows every page; otherwise pages whose record's last
    // field is non-zero are left out of the tree, with their sub-categories.
    void SetAdvancedMode(bool advanced);
    // The page a page's category shows under, or -1 at the top level.
    int GetParentPage(int page) const;
    bool IsAdvancedMode() const { return Advanced; }
    int GetFlags() const { return Flags; }

protected:
    void SetupWindow() override;
    void LayoutControls() override;
    // Asked before the page changes from CurrentPage to newPage.
    virtual bool CategoryChanged(int newPage);
    // Refills the category tree.
    void FillCategories();

    TCategoryTree* Categories;
    // The page of each row of the tree.
    std::vector<int> ListedPages;
    int Flags;
    bool Advanced = false;

private:
    void EvCategorySelChange();

    DECLARE_RESPONSE_TABLE(TMultiPage);
};
