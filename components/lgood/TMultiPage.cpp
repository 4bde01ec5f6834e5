/*
 * Runs a paged dialog whose pages are chosen from a tree. The category records give each page its
 * parent, FillCategories turns them into tree rows, and ListedPages maps each row back to its
 * page. A click in the tree and a change of focus both end in SelectCategory, which may be refused
 * by CategoryChanged and otherwise updates the current page, the visible page and the tree
 * selection. ListedPages is valid only for the last fill, so a change of mode has to refill the
 * tree.
 */
#include "components/lgood/TMultiPage.h"

#include "platform/framework/DialogLayout.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int Margin = 8;
constexpr int ListWidth = 140;
constexpr int ButtonHeight = 26;

} // namespace

DEFINE_RESPONSE_TABLE1(TMultiPage, TPagedDialog)
    EV_CHILD_NOTIFY(IDW_MP_CATEGORIES, LBN_SELCHANGE, EvCategorySelChange),
END_RESPONSE_TABLE;

TMultiPage::TMultiPage(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int secondInt, int resId,
                       HINSTANCE module)
    : TPagedDialog(parent, categories, pageCount, resId, module), Flags(secondInt)
{
    // The controls are created with this dialog as parent, which owns them. The tree is left out
    // of the transfer buffer because its selection is navigation, not dialog data.
    Categories = new TCategoryTree(this, IDW_MP_CATEGORIES);
    Categories->DisableTransfer();
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    new TButton(this, IDHELP, "&Help");
}

void TMultiPage::SetAdvancedMode(bool advanced)
{
    Advanced = advanced;
    // Before the window exists only the flag is stored; SetupWindow fills the tree from it later.
    if (IsWindow())
        FillCategories();
}

int TMultiPage::GetParentPage(int page) const
{
    const int count = GetPageCount();
    if (page < 0 || page >= count)
        return -1;
    // The record named as parent (the first with that Index).
    auto recordOf = [this, count](int p) {
        const int index = GetCategoryParent(Records[size_t(p)].Def);
        if (index < 0)
            return -1;
        for (int i = 0; i < count; ++i)
            if (Records[size_t(i)].Def.Index == index)
                return i;
        return -1;
    };
    const int parent = recordOf(page);
    if (parent < 0 || parent == page)
        return -1;
    // A chain of parents that comes back to this page would hang it below
    // itself: such a page shows at the top level.
    int p = parent;
    // The step limit ends walks that enter a loop not containing this page. If A names B, B names
    // C and C names B, the walk from A never meets A and stops after count steps, so A stays under
    // B. B and C each meet themselves and go to the top level, which keeps every page reachable
    // from a root.
    for (int steps = 0; p >= 0 && steps < count; ++steps) {
        if (p == page)
            return -1;
        p = recordOf(p);
    }
    return parent;
}

void TMultiPage::FillCategories()
{
    ListedPages.clear();
    Categories->ClearList();
    const int count = GetPageCount();
    std::vector<int> parents(size_t(count), -1);
    for (int i = 0; i < count; ++i)
        parents[size_t(i)] = GetParentPage(i);
    // Each category, then its sub-categories in record order; a category
    // left out takes its sub-categories with it.
    std::vector<std::pair<int, int>> pending; // page and the row it goes under
    // pending is a stack, so pages are pushed in reverse to come off in record order. With
    // top-level pages 0 and 1, and page 2 under 0, the rows become 0, 2, 1.
    for (int i = count - 1; i >= 0; --i)
        if (parents[size_t(i)] < 0)
            pending.emplace_back(i, -1);
    while (!pending.empty()) {
        const auto [page, parentRow] = pending.back();
        pending.pop_back();
        // Skipping here happens before the children are pushed, which is what drops the whole
        // branch.
        if (!Advanced && Records[size_t(page)].Def.Last != 0)
            continue;
        const int row = Categories->AddCategory(GetPageTitle(page).c_str(), parentRow);
        // This has to go together with AddCategory, since the position in ListedPages serves as
        // the row number.
        ListedPages.push_back(page);
        for (int i = count - 1; i >= 0; --i)
            if (parents[size_t(i)] == page)
                pending.emplace_back(i, row);
    }
    const auto at = std::find(ListedPages.begin(), ListedPages.end(), CurrentPage);
    // A current page that is not listed leaves the tree without a selection; the page itself is
    // not changed.
    Categories->SetSelIndex(at == ListedPages.end() ? -1 : int(at - ListedPages.begin()));
}

void TMultiPage::SetupWindow()
{
    TPagedDialog::SetupWindow();
    FillCategories();
}

void TMultiPage::LayoutControls()
{
    // The area is a place without size: left and right are both 8 + 140 + 8 = 156, top and bottom
    // both 8. It is set before the base class lays out the controls.
    PageArea = RECT{Margin + ListWidth + Margin, Margin, Margin + ListWidth + Margin, Margin};
    TPagedDialog::LayoutControls();
    QWidget* client = GetClientWidget();
    if (!client)
        return;
    // The category tree beside the pages; the dialog's other controls and
    // its buttons below.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    auto* middle = new QHBoxLayout;
    QWidget* tree = Categories->GetWidget();
    tree->setMinimumHeight(5 * ButtonHeight);
    tree->setFixedWidth(ListWidth);
    middle->addWidget(tree);
    middle->addLayout(MakePageStack(), 1);
    column->addLayout(middle, 1);
    if (QBoxLayout* rest = BuildControlLayout(this, true, false, {Categories}))
        column->addLayout(rest);
    // Qt does not install a layout on a widget that already has one, so the old one goes first.
    // Deleting a layout does not delete the widgets it manages.
    delete client->layout();
    client->setLayout(column);
    if (GetWidget())
        GetWidget()->resize(column->totalSizeHint());
    column->activate();
}

bool TMultiPage::CategoryChanged(int)
{
    return true;
}

bool TMultiPage::SelectCategory(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Only a real change asks for permission; choosing the current page again just shows it once
    // more.
    if (index != CurrentPage && !CategoryChanged(index))
        return false;
    PreviousPage = CurrentPage;
    CurrentPage = index;
    ShowPage(index);
    const auto at = std::find(ListedPages.begin(), ListedPages.end(), index);
    // After a click the tree already has this row selected, so it is set only when the call came
    // from elsewhere. A page left out of the tree leaves the selection alone.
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
        // SelectCategory returns before touching CurrentPage when it refuses, so CurrentPage still
        // names the page to go back to.
        Categories->SetSelIndex(at == ListedPages.end() ? -1 : int(at - ListedPages.begin()));
    }
}
