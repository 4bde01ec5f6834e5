// Help of the downloader's windows: the program's help file through the
// HTML Help library of the application object (nothing happens without it).
// When the help file is not there, the user is told so, with its name.
#pragma once

#include <QString>

#include <cstdint>

class QBoxLayout;
class QPushButton;
namespace vcl {
class TForm;
}

// Opens the topic of context; a context the file has no window for opens
// the fallback topic. False when nothing was shown.
bool ShowContextHelp(intptr_t context);
// Opens the help file's table of contents. False when nothing was shown.
bool ShowHelpContents();
// The text that tells that help is missing: its translated first line, a
// blank line and the help file looked for.
QString MissingHelpText(const QString& helpFile);

// The buttons of a dialog with help: OK (default, closes with OK), Cancel
// and Help (the form's help context), right-aligned in a row added to layout.
// F1 in the dialog opens the same help as its Help button.
void AddDialogButtons(vcl::TForm& form, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel,
                      QPushButton*& help);
