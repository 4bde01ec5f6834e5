/*
 * Keeps a tree as flat, parallel records, one per row: the list box's Items, the parent row and
 * the folded state. Changes go into these records first, and SyncWidget then carries them to a
 * QTreeWidget, whose items it rebuilds only when texts or parents differ from what was last shown.
 * The widget's signals bring the user's selection and folding back into the records. Syncing is
 * set while rows are filled, selected or folded from here, so that the resulting signals are not
 * taken for the user's.
 */
#include "components/lgood/TCategoryTree.h"

#include "platform/win/codepage/CodePage.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

constexpr int RowRole = Qt::UserRole;

} // namespace

TCategoryTree::TCategoryTree(TWindow* parent, int id, int x, int y, int w, int h) : TListBox(parent, id, x, y, w, h)
{
}

TCategoryTree::~TCategoryTree()
{
    Destroy();
}

// Entries without a record become expanded top-level rows, and surplus records are dropped from
// the end. Afterwards a parent lies above its row, so walks up the parents end and SyncWidget can
// create the items in row order.
void TCategoryTree::Normalise()
{
    const size_t count = Items.size();
    ParentRows.resize(count, -1);
    Collapsed.resize(count, false);
    // A category is shown under an earlier row only; anything else (left by
    // changes made by index) goes to the top level.
    for (size_t row = 0; row < count; ++row)
        if (ParentRows[row] < -1 || ParentRows[row] >= int(row))
            ParentRows[row] = -1;
}

// With parents -1, 0, 1, 0, -1, row 0 ends at 4 and row 1 at 3, because the chain of row 3 goes
// straight to row 0.
int TCategoryTree::EndOfSubtree(int row) const
{
    int end = row + 1;
    while (end < int(ParentRows.size())) {
        // Rows below row follow it directly; the first row whose chain of
        // parents does not pass through row ends them.
        int p = ParentRows[size_t(end)];
        while (p > row)
            p = ParentRows[size_t(p)];
        if (p != row)
            break;
        ++end;
    }
    return end;
}

int TCategoryTree::AddCategory(const char* text, int parentRow)
{
    Normalise();
    if (parentRow < -1 || parentRow >= GetCount())
        return LB_ERR;
    // With parents -1, 0, -1, a category added under row 0 becomes row 2, and the old row 2 moves
    // to 3.
    const int row = parentRow < 0 ? GetCount() : EndOfSubtree(parentRow);
    // Rows from row on move down by one, and so do the parents among them.
    for (int& p : ParentRows)
        if (p >= row)
            ++p;
    // The records get the new row before the entry exists, so that both have the same length when
    // SyncWidget calls Normalise. The other way round, Normalise would first append a top-level
    // record at the end.
    ParentRows.insert(ParentRows.begin() + row, parentRow);
    Collapsed.insert(Collapsed.begin() + row, false);
    // The list box inserts the entry and fills the widget.
    return InsertString(text, row);
}

int TCategoryTree::GetParentRow(int row) const
{
    // Both lengths are checked because the records can lag behind the entries until the next
    // Normalise.
    return row >= 0 && row < int(ParentRows.size()) && row < GetCount() ? ParentRows[size_t(row)] : -1;
}

int TCategoryTree::GetLevel(int row) const
{
    if (row < 0 || row >= GetCount() || row >= int(ParentRows.size()))
        return -1;
    int level = 0;
    for (int p = ParentRows[size_t(row)]; p >= 0 && p < row; p = ParentRows[size_t(p)])
        ++level;
    return level;
}

bool TCategoryTree::IsExpanded(int row) const
{
    return row >= 0 && row < GetCount() && row < int(Collapsed.size()) && !Collapsed[size_t(row)];
}

void TCategoryTree::Expand(int row, bool expand)
{
    Normalise();
    if (row < 0 || row >= GetCount())
        return;
    Collapsed[size_t(row)] = !expand;
    // While there are no items, only the record changes; SyncWidget applies it when it builds
    // them.
    if (row < int(RowItems.size())) {
        Syncing = true;
        RowItems[size_t(row)]->setExpanded(expand);
        Syncing = false;
    }
}

int TCategoryTree::RowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    const int row = item->data(0, RowRole).toInt();
    // Missing data reads as row 0, so the item must also be the one recorded for that row.
    return row >= 0 && row < int(RowItems.size()) && RowItems[size_t(row)] == item ? row : -1;
}

void TCategoryTree::PerformCreate()
{
    auto* tree = new QTreeWidget(ControlParentWidget());
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setRootIsDecorated(true);
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] {
        if (Syncing)
            return;
        // The signal does not name the changed rows, so all are copied, and before Notify, so that
        // its receiver finds the new selection.
        for (size_t row = 0; row < Items.size() && row < RowItems.size(); ++row)
            Items[row].Selected = RowItems[row]->isSelected();
        Notify(LBN_SELCHANGE);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] { Notify(LBN_DBLCLK); });
    auto folded = [this](QTreeWidgetItem* item, bool collapsed) {
        const int row = RowOf(item);
        if (!Syncing && row >= 0 && row < int(Collapsed.size()))
            Collapsed[size_t(row)] = collapsed;
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [folded](QTreeWidgetItem* item) { folded(item, false); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [folded](QTreeWidgetItem* item) { folded(item, true); });
    AttachControl(tree);
    // The new widget is empty: forgetting what the previous one showed makes SyncWidget fill it.
    ShownParents.clear();
    ShownTexts.clear();
    RowItems.clear();
    SyncWidget();
}

void TCategoryTree::SyncWidget()
{
    Normalise();
    auto* tree = qobject_cast<QTreeWidget*>(GetWidget());
    if (!tree)
        return;
    Syncing = true;
    std::vector<std::string> texts;
    texts.reserve(Items.size());
    for (const TItem& item : Items)
        texts.push_back(item.Text);
    if (texts != ShownTexts || ParentRows != ShownParents || RowItems.size() != Items.size()) {
        // Clearing deletes the items, so the pointers to them must go too.
        tree->clear();
        RowItems.clear();
        for (size_t row = 0; row < Items.size(); ++row) {
            const int parent = ParentRows[row];
            auto* item = parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(RowItems[size_t(parent)]);
            item->setText(0, AnsiToQString(Items[row].Text));
            item->setData(0, RowRole, int(row));
            RowItems.push_back(item);
        }
        for (size_t row = 0; row < RowItems.size(); ++row)
            RowItems[row]->setExpanded(!Collapsed[row]);
        ShownTexts = std::move(texts);
        ShownParents = ParentRows;
    }
    // The selection, with the categories above a selected row unfolded.
    QTreeWidgetItem* selected = nullptr;
    for (size_t row = 0; row < Items.size(); ++row) {
        RowItems[row]->setSelected(Items[row].Selected);
        if (Items[row].Selected && !selected)
            selected = RowItems[row];
    }
    if (selected) {
        for (int p = ParentRows[size_t(RowOf(selected))]; p >= 0; p = ParentRows[size_t(p)]) {
            // Set by hand, since the fold handler ignores signals while Syncing is set.
            Collapsed[size_t(p)] = false;
            RowItems[size_t(p)]->setExpanded(true);
        }
        // NoUpdate moves the current item without touching the selection just set.
        tree->setCurrentItem(selected, 0, QItemSelectionModel::NoUpdate);
        tree->scrollToItem(selected);
    }
    Syncing = false;
}
