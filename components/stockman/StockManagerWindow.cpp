/*
 * Shows the stock database in a modal dialog. The tree is filled once, each category with its
 * stocks, and every stock row carries its finished summary text. Selecting a row copies that text
 * into the read-only field below, so the database is only read while the tree is built.
 */
#include "components/stockman/StockManagerWindow.h"

#include "components/stockman/StockDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

void ShowStockManagerWindow(const TStockDatabase& db)
{
    // Over the window it was called from, in front of it.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle("Stock Manager");
    // The widgets made with new have the dialog as parent, which deletes them when it leaves
    // scope.
    auto* layout = new QVBoxLayout(&dialog);
    auto* tree = new QTreeWidget(&dialog);
    tree->setHeaderLabels({"Stock", "Printed"});
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    for (const std::string& category : db.Categories()) {
        auto* item = new QTreeWidgetItem(tree, {QString::fromStdString(category)});
        for (const TStockRecord& s : db.Stocks)
            if (s.Category == category) {
                auto* child = new QTreeWidgetItem(item, {QString::fromStdString(s.Name), QString::number(s.Printed)});
                // Category rows get no such text, so choosing one empties the field.
                child->setData(0, Qt::UserRole, QString::fromStdString(StockSummary(s)));
            }
        item->setExpanded(true);
    }
    // Whole names: the name column is as wide as its longest entry.
    tree->resizeColumnToContents(0);
    tree->setColumnWidth(0, tree->columnWidth(0) + 16);
    // The item is null when nothing is current.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, text, [text](QTreeWidgetItem* item) {
        text->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(tree);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // Columns of 300 and 100 give 460, so 480 wins; 400 and 100 give 560.
    dialog.resize(std::max(480, tree->columnWidth(0) + tree->columnWidth(1) + 60), 420);
    dialog.exec();
}
