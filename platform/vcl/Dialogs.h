// The component library's file save dialog.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vcl {

// Save dialog options.
enum TSaveOption : unsigned {
    ofOverwritePrompt = 1,   // asks before an existing file is replaced
    ofHideReadOnly = 2,      // no read-only box
    ofNoChangeDir = 4,       // the process's current folder stays as it was
};

class TSaveDialog {
public:
    explicit TSaveDialog(QWidget* owner = nullptr) : owner_(owner) {}

    QString FileName;          // the name shown first; the name chosen afterwards
    QString Filter;            // "name|mask|name|mask"
    unsigned Options = 0;
    QString Title;             // empty: the platform's title
    QString InitialDir;        // the folder it starts in; empty: FileName's
    QString DefaultExt;        // added to a chosen name without extension

    // Shows the dialog; true when the user chose a name (in FileName).
    // Without a usable display it answers false, unless a test hook stands
    // in for the user.
    bool Execute();

private:
    QWidget* owner_;
};

// The file open dialog: the same fields; InitialDir is the folder it
// starts in.
class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner = nullptr) : owner_(owner) {}

    QString FileName;
    QString Filter;
    QString InitialDir;
    QString Title;

    bool Execute();

private:
    QWidget* owner_;
};

// For tests: answers every save dialog (true with the name chosen, false
// for a cancel). Null removes the hook.
using TSaveDialogHook = std::function<bool(const TSaveDialog&, QString& chosen)>;
void SetSaveDialogHook(TSaveDialogHook hook);
// The same for open dialogs.
using TOpenDialogHook = std::function<bool(const TOpenDialog&, QString& chosen)>;
void SetOpenDialogHook(TOpenDialogHook hook);

} // namespace vcl
