// The multi-page dialog's category tree: categories given a parent show below
// it, choosing an item (mouse, keyboard or program) shows its page, refused
// changes keep the tree on the page shown.
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "components/lgood/TCategoryTree.h"
#include "components/lgood/TMultiPage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace t_multi_page_test {

using namespace fwtest;

namespace {

// A, with A1 (and its A1x) and A2 below it; B with the advanced H (and Hx).
// A2 comes after B in the records and still shows below A.
std::vector<tagCATEGORYDEF> NestedPages()
{
    std::vector<tagCATEGORYDEF> pages = {
        {0, "A", 0, {}, 0},  {1, "A1", 0, {}, 0}, {2, "B", 0, {}, 0}, {3, "A2", 0, {}, 0},
        {4, "A1x", 0, {}, 0}, {5, "H", 0, {}, 1}, {6, "Hx", 0, {}, 0},
    };
    SetCategoryParent(pages[1], 0);
    SetCategoryParent(pages[3], 0);
    SetCategoryParent(pages[4], 1);
    SetCategoryParent(pages[5], 2);
    SetCategoryParent(pages[6], 5);
    return pages;
}

// Refuses to show page 2.
class TGuardedDialog : public TMultiPage {
public:
    explicit TGuardedDialog(const std::vector<tagCATEGORYDEF>& pages)
        : TMultiPage(nullptr, pages.data(), int(pages.size()), 0, 600, nullptr)
    {
    }
    TCategoryTree* Tree() const { return Categories; }
    const std::vector<int>& Rows() const { return ListedPages; }

protected:
    bool CategoryChanged(int newPage) override { return newPage != 2; }
};

class MultiPageTree : public FrameworkTest {
protected:
    static QTreeWidget* Widget(TCategoryTree* tree) { return qobject_cast<QTreeWidget*>(tree->GetWidget()); }
    // The tree as text: one line per item, indented by level.
    static std::string Shape(QTreeWidget* w)
    {
        std::string out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
            out += std::string(size_t(2 * level), ' ') + item->text(0).toStdString() + "\n";
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), level + 1);
        };
        for (int i = 0; i < w->topLevelItemCount(); ++i)
            walk(w->topLevelItem(i), 0);
        return out;
    }
    static void ShownOnly(TMultiPage& dialog, int page)
    {
        for (int i = 0; i < dialog.GetPageCount(); ++i)
            EXPECT_EQ(dialog.GetPage(i)->GetWidget()->isHidden(), i != page) << "page " << i;
    }
};

TEST_F(MultiPageTree, CategoriesWithAParentShowBelowIt)
{
    const auto pages = NestedPages();
    TGuardedDialog dialog(pages);
    ASSERT_TRUE(dialog.Create());
    QTreeWidget* w = Widget(dialog.Tree());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Shape(w), "A\n  A1\n    A1x\n  A2\nB\n") << "H and the Hx below it only in advanced mode";
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{0, 1, 4, 3, 2}));
    EXPECT_EQ(dialog.Tree()->GetLevel(2), 2);
    EXPECT_EQ(dialog.Tree()->GetParentRow(3), 0);
    EXPECT_EQ(dialog.GetParentPage(4), 1);
    EXPECT_TRUE(w->topLevelItem(0)->isExpanded());

    dialog.SetAdvancedMode(true);
    EXPECT_EQ(Shape(w), "A\n  A1\n    A1x\n  A2\nB\n  H\n    Hx\n");
    EXPECT_EQ(dialog.Tree()->GetCount(), 7);
}

TEST_F(MultiPageTree, ChoosingAnItemShowsItsPage)
{
    const auto pages = NestedPages();
    TGuardedDialog dialog(pages);
    ASSERT_TRUE(dialog.Create());
    QTreeWidget* w = Widget(dialog.Tree());
    ShownOnly(dialog, 0);

    // With the mouse: a nested item.
    w->setCurrentItem(w->topLevelItem(0)->child(0)->child(0));
    EXPECT_EQ(dialog.CurrentPage, 4);
    EXPECT_EQ(dialog.PreviousPage, 0);
    ShownOnly(dialog, 4);

    // With the keyboard: down to the next item in the tree, A2.
    w->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    EXPECT_EQ(dialog.CurrentPage, 3);
    EXPECT_EQ(dialog.Tree()->GetSelIndex(), 3);

    // A refused change leaves page and tree where they were.
    w->setCurrentItem(w->topLevelItem(1));
    EXPECT_EQ(dialog.CurrentPage, 3);
    EXPECT_EQ(dialog.Tree()->GetSelIndex(), 3);
    EXPECT_TRUE(w->topLevelItem(0)->child(1)->isSelected());
    EXPECT_FALSE(w->topLevelItem(1)->isSelected());
    ShownOnly(dialog, 3);
}

TEST_F(MultiPageTree, SelectingAPageUnfoldsTheCategoriesAboveIt)
{
    const auto pages = NestedPages();
    TGuardedDialog dialog(pages);
    ASSERT_TRUE(dialog.Create());
    QTreeWidget* w = Widget(dialog.Tree());
    dialog.Tree()->Expand(0, false);
    dialog.Tree()->Expand(1, false);
    EXPECT_FALSE(w->topLevelItem(0)->isExpanded());
    ASSERT_TRUE(dialog.SelectCategory(4));
    EXPECT_TRUE(w->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(w->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_EQ(w->currentItem(), w->topLevelItem(0)->child(0)->child(0));
    EXPECT_TRUE(w->currentItem()->isSelected());
    // A page left out of the tree can still be shown; the tree keeps its row.
    EXPECT_TRUE(dialog.SelectCategory(6));
    ShownOnly(dialog, 6);
    EXPECT_FALSE(dialog.SelectCategory(2)) << "refused";
}

TEST_F(MultiPageTree, ParentsThatCannotHoldTheCategoryAreIgnored)
{
    std::vector<tagCATEGORYDEF> pages = {
        {0, "Self", 0, {}, 0}, {1, "Nowhere", 0, {}, 0}, {2, "Ring1", 0, {}, 0},
        {3, "Ring2", 0, {}, 0}, {4, "UnderRing", 0, {}, 0},
    };
    SetCategoryParent(pages[0], 0);
    SetCategoryParent(pages[1], 42);
    SetCategoryParent(pages[2], 3);
    SetCategoryParent(pages[3], 2);
    SetCategoryParent(pages[4], 3);
    pages[1].Reserved[0] = -7; // garbage in the field
    TGuardedDialog dialog(pages);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Shape(Widget(dialog.Tree())), "Self\nNowhere\nRing1\nRing2\n  UnderRing\n");
}

TEST(CategoryTree, RowsStayInTheOrderTheTreeShows)
{
    App();
    TWindow parent(nullptr);
    auto* tree = new TCategoryTree(&parent, 1);
    ASSERT_TRUE(parent.Create());
    EXPECT_EQ(tree->AddCategory("A"), 0);
    EXPECT_EQ(tree->AddCategory("B"), 1);
    EXPECT_EQ(tree->AddCategory("A1", 0), 1) << "below A, before B";
    EXPECT_EQ(tree->AddCategory("A2", 0), 2);
    EXPECT_EQ(tree->AddCategory("A1x", 1), 2);
    EXPECT_EQ(tree->AddCategory("bad", 9), LB_ERR);
    std::vector<std::string> rows;
    for (int i = 0; i < tree->GetCount(); ++i)
        rows.push_back(tree->GetString(i));
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "A1", "A1x", "A2", "B"}));
    EXPECT_EQ(tree->GetParentRow(3), 0);
    EXPECT_EQ(tree->GetParentRow(4), -1);
    tree->SetSelIndex(2);
    auto* w = qobject_cast<QTreeWidget*>(tree->GetWidget());
    EXPECT_EQ(w->currentItem()->text(0), "A1x");
    tree->ClearList();
    EXPECT_EQ(w->topLevelItemCount(), 0);
    EXPECT_EQ(tree->AddString("plain"), 0);
    EXPECT_EQ(tree->GetLevel(0), 0);
}

} // namespace

}  // namespace t_multi_page_test
