// The file list of Qt's own file dialog fitted to what it shows: the size,
// type and date columns as wide as their texts, the name column taking the
// room that is left; when a folder's names and types need more room than
// the list has, the dialog grows to hold them (never beyond its screen).
// Left alone, the dialog starts with column widths of its own that cut
// "67.5 KiB", "OLE2 compound document storage" or a date with its time, the
// more so beside a preview. A native dialog has no such list and is left as
// it is.
#pragma once

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

inline void FitFileDialogColumns(QFileDialog& dialog)
{
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!files)
        return;
    QHeaderView* header = files->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return;
    QFileDialog* owner = &dialog;
    // Each folder listed: the room its names, sizes, types and dates take,
    // against the room the list has.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [owner, files, header] {
        const QAbstractItemView* view = files;  // the tree view's own measure is protected
        int needed = 0;
        for (int column = 0; column < header->count(); ++column)
            if (!files->isColumnHidden(column))
                needed += std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        const int missing = needed - files->viewport()->width();
        if (missing <= 0)
            return;
        int width = owner->width() + missing;
        if (const QScreen* screen = owner->screen())
            width = std::min(width, screen->availableGeometry().width());
        if (width > owner->width())
            owner->resize(width, owner->height());
    });
}
