// The category tree of the multi-page dialog: a list box whose entries are
// shown as a tree, each category above its sub-categories.
//
// Rows count the categories in the order the tree shows them (a category,
// then its sub-categories and theirs, then its next sibling), so everything
// the list box answers by index (count, texts, item data, the selection and
// LBN_SELCHANGE when the user picks an item with the mouse or the keyboard)
// holds for the tree as well. Sub-categories are shown expanded; the user
// may fold them, and selecting a row unfolds the categories above it.
//
// Rows are added with AddCategory; the list box's own AddString adds a
// category at the top level. ClearList empties the tree.
#pragma once

#include "platform/framework/TListBox.h"

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TCategoryTree : public TListBox {
public:
    TCategoryTree(TWindow* parent, int id, int x = 0, int y = 0, int w = 0, int h = 0);
    ~TCategoryTree() override;

    // Adds a category under the one in parentRow (-1: at the top level),
    // after the sub-categories that row has so far; rows from there on move
    // down by one. Answers the new row, or LB_ERR for a parentRow that is no
    // row.
    int AddCategory(const char* text, int parentRow = -1);
    // The row of the category a row is shown under; -1 at the top level and
    // for a bad row.
    int GetParentRow(int row) const;
    // 0 at the top level, 1 below a top-level category, and so on; -1 for a
    // bad row.
    int GetLevel(int row) const;
    // Whether a row's sub-categories are shown (false for a bad row).
    bool IsExpanded(int row) const;
    void Expand(int row, bool expand);

protected:
    void PerformCreate() override;
    void SyncWidget() override;

private:
    // Brings the tree's own records in line with the entries after the list
    // box changed them by index.
    void Normalise();
    int RowOf(const QTreeWidgetItem* item) const;
    // The first row after row's category and all rows below it.
    int EndOfSubtree(int row) const;

    std::vector<int> ParentRows;
    std::vector<bool> Collapsed;
    // What the widget shows, to rebuild it only when the tree changed.
    std::vector<int> ShownParents;
    std::vector<std::string> ShownTexts;
    std::vector<QTreeWidgetItem*> RowItems;
};
