// The file list of Qt's own file dialog fitted to what it shows: the size,
// type and date columns as wide as their texts, the name column taking the
// room that is left; when a folder's names and types need more room than
// the list has, the dialog grows to hold them (never beyond its screen).
// Left alone, the dialog starts with column widths of its own that cut
// "67.5 KiB", "OLE2 compound document storage" or a date with its time, the
// more so beside a preview. A native dialog has no such list and is left as
// it is.
//
// The type column names a file of one of the dialog's own kinds as the
// dialog's filter does ("KavexDesigner Label" for a *.lbl file), as the
// system names a registered type, rather than by what the system's type
// database guesses from the file's bytes or extension (a label is an "OLE2
// compound document storage", a memory card "SMAF audio").
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Type names from name filters: a filter of one pattern "*.ext" names the
// files of that extension by its description ("Memory Card Files
// (*.mmf)"); "All files (*.*)" and filters of several patterns name
// nothing, so those files keep the system's names. The names are fixed when
// made: the file system model asks for them from its own thread.
class TFilterTypeNames : public QFileIconProvider {
public:
    explicit TFilterTypeNames(const QStringList& filters)
    {
        static const QRegularExpression one(QStringLiteral("^(.*\\S)\\s*\\(\\s*\\*\\.([^*?.\\s()]+)\\s*\\)$"));
        for (const QString& filter : filters) {
            const QRegularExpressionMatch m = one.match(filter.trimmed());
            if (m.hasMatch())
                names_.emplace_back(QLatin1Char('.') + m.captured(2), m.captured(1).trimmed());
        }
    }
    bool Names() const { return !names_.empty(); }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isDir())
            for (const auto& [suffix, name] : names_)
                if (info.fileName().endsWith(suffix, Qt::CaseInsensitive) && info.fileName().size() > suffix.size())
                    return name;
        return QFileIconProvider::type(info);
    }

private:
    std::vector<std::pair<QString, QString>> names_;
};

// Keeps the dialog's type names as long as the dialog (its file system
// model, made before, goes first).
class TFilterTypeNamesOwner : public QObject {
public:
    TFilterTypeNamesOwner(QObject* dialog, std::unique_ptr<TFilterTypeNames> names)
        : QObject(dialog), Names(std::move(names))
    {
    }
    std::unique_ptr<TFilterTypeNames> Names;
};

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
    if (auto names = std::make_unique<TFilterTypeNames>(dialog.nameFilters()); names->Names()) {
        dialog.setIconProvider(names.get());
        new TFilterTypeNamesOwner(&dialog, std::move(names));
        // The folder the dialog opened on may be listed already: its files
        // take the new names as at a change of language.
        QEvent renamed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(model, &renamed);
    }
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
