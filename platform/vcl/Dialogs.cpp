/*
 * Runs the save and open dialogs. Each Execute asks the test hook if one is set; otherwise it
 * shows a Qt file dialog through RunFileDialog, with the filter rewritten by QtFilter, and takes
 * an empty path as a cancel. FileName changes only when the answer is true. The hooks are shared
 * by the whole process.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/util/FileDialogColumns.h"
#include "platform/win/shell/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace vcl {

namespace {

TSaveDialogHook& Hook()
{
    // Made on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static TSaveDialogHook hook;
    return hook;
}

TOpenDialogHook& OpenHook()
{
    static TOpenDialogHook hook;
    return hook;
}

// "name|mask|name|mask" as Qt's name filters ("name (mask)").
QString QtFilter(const QString& filter)
{
    // The semicolons of a mask become blanks: "Labels|*.lbl;*.lbx" gives "Labels (*.lbl *.lbx)". A
    // last name without a mask is dropped.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(u';', u' ') + ")";
    return filters.join(QStringLiteral(";;"));
}

// Shows a file dialog for one file (an existing one to open) and answers
// the path chosen, or an empty text when the user cancelled.
QString RunFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                      QFileDialog::AcceptMode mode, QFileDialog::Options options)
{
    QFileDialog dialog(owner, title);
    dialog.setOptions(options);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    const QFileInfo file(start);
    if (file.isDir()) {
        dialog.setDirectory(start);
    } else if (!start.isEmpty()) {
        if (!file.path().isEmpty())
            dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    // Has to follow setNameFilter, as the type names are made from the dialog's filters.
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetSaveDialogHook(TSaveDialogHook hook)
{
    Hook() = std::move(hook);
}

bool TSaveDialog::Execute()
{
    QString chosen;
    if (Hook()) {
        if (!Hook()(*this, chosen))
            return false;
    } else {
        if (!CanShowDialogs())
            return false;
        const QString folder = QDir::currentPath();
        QFileDialog::Options options;
        if (!(Options & ofOverwritePrompt))
            options |= QFileDialog::DontConfirmOverwrite;
        // QDir::filePath answers an absolute FileName unchanged, so that one wins over InitialDir;
        // an empty FileName leaves just the folder.
        const QString start = InitialDir.isEmpty() ? FileName : QDir(InitialDir).filePath(FileName);
        chosen = RunFileDialog(owner_, Title, start, QtFilter(Filter), QFileDialog::AcceptSave, options);
        // Done before the test for a cancel, so the folder is put back in that case too.
        if (Options & ofNoChangeDir)
            QDir::setCurrent(folder);
        if (chosen.isEmpty())
            return false;
    }
    // With DefaultExt "lbl", "box" becomes "box.lbl", while "box.v2" stays because "v2" counts as
    // its extension. A hook's answer is completed in the same way.
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + DefaultExt;
    FileName = chosen;
    return true;
}

void SetOpenDialogHook(TOpenDialogHook hook)
{
    OpenHook() = std::move(hook);
}

bool TOpenDialog::Execute()
{
    QString chosen;
    if (OpenHook()) {
        if (!OpenHook()(*this, chosen))
            return false;
    } else {
        if (!CanShowDialogs())
            return false;
        const QString start = InitialDir.isEmpty() ? FileName : QDir(InitialDir).filePath(FileName);
        chosen = RunFileDialog(owner_, Title, start, QtFilter(Filter), QFileDialog::AcceptOpen, {});
        if (chosen.isEmpty())
            return false;
    }
    FileName = chosen;
    return true;
}

} // namespace vcl
