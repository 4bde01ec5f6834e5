#include "components/lgood/TMultiPage.h"

#include <algorithm>

namespace {

constexpr int Margin = 8;
constexpr int ListWidth = 140;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;

} // namespace

DEFINE_RESPONSE_TABLE1(TMultiPage, TPagedDialog)
    EV_CHILD_NOTIFY(IDW_MP_CATEGORIES, LBN_SELCHANGE, EvCategorySelChange),
END_RESPONSE_TABLE;

TMultiPage::TMultiPage(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int secondInt, int resId,
                       HINSTANCE module)
    : TPagedDialog(parent, categories, pageCount, resId, module), Flags(secondInt)
{
    Categories = new TListBox(this, IDW_MP_CATEGORIES);
    Categories->DisableTransfer();
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    new TButton(this, IDHELP, "&Help");
}

void TMultiPage::SetAdvancedMode(bool advanced)
{
    Advanced = advanced;
    if (IsWindow())
        FillCategories();
}

void TMultiPage::FillCategories()
{
    ListedPages.clear();
    Categories->ClearList();
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!Advanced && Records[size_t(i)].Def.Last != 0)
            continue;
        ListedPages.push_back(i);
        Categories->AddString(GetPageTitle(i).c_str());
    }
    const auto at = std::find(ListedPages.begin(), ListedPages.end(), CurrentPage);
    Categories->SetSelIndex(at == ListedPages.end() ? -1 : int(at - ListedPages.begin()));
}

void TMultiPage::SetupWindow()
{
    TPagedDialog::SetupWindow();
    FillCategories();
}

void TMultiPage::LayoutControls()
{
    PageArea = RECT{Margin + ListWidth + Margin, Margin, Margin + ListWidth + Margin, Margin};
    TPagedDialog::LayoutControls();
    const int height = std::max(int(PageArea.bottom - PageArea.top), 5 * ButtonHeight);
    Categories->MoveWindow(Margin, Margin, ListWidth, height);
    const int right = int(PageArea.right);
    const int y = Margin + height + Margin;
    int x = right;
    for (int id : {IDHELP, IDCANCEL, IDOK}) {
        x -= ButtonWidth;
        if (TWindow* b = GetDlgItem(id))
            b->MoveWindow(x, y, ButtonWidth - 4, ButtonHeight);
    }
    if (GetWidget())
        GetWidget()->resize(right + Margin, y + ButtonHeight + Margin);
}

bool TMultiPage::CategoryChanged(int)
{
    return true;
}

bool TMultiPage::SelectCategory(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    if (index != CurrentPage && !CategoryChanged(index))
        return false;
    PreviousPage = CurrentPage;
    CurrentPage = index;
    ShowPage(index);
    const auto at = std::find(ListedPages.begin(), ListedPages.end(), index);
    if (at != ListedPages.end() && Categories->GetSelIndex() != int(at - ListedPages.begin()))
        Categories->SetSelIndex(int(at - ListedPages.begin()));
    return true;
}

void TMultiPage::SelectCatWithFocus()
{
    const int page = PageOf(GetWindowPtr(::GetFocus()));
    if (page >= 0)
        SelectCategory(page);
}

void TMultiPage::EvCategorySelChange()
{
    const int row = Categories->GetSelIndex();
    if (row < 0 || row >= int(ListedPages.size()))
        return;
    if (!SelectCategory(ListedPages[size_t(row)])) {
        // Refused: the list shows the page that stays.
        const auto at = std::find(ListedPages.begin(), ListedPages.end(), CurrentPage);
        Categories->SetSelIndex(at == ListedPages.end() ? -1 : int(at - ListedPages.begin()));
    }
}
