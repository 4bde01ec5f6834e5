// Forms of the downloader's component library on QtWidgets: the form base
// class, the application object (help file, HTML Help, message boxes) and
// the assertion failure of the library.
//
// Everything lives in namespace vcl: the designer's framework
// (platform/framework) has classes of the same names (TListBox, TControl).
#pragma once

#include "platform/win/types/WinTypes.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

class THtmlHelpDll;

namespace vcl {

// The failure of an assertion (a programming error, not a run-time
// condition): raised with the assertion's text.
class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raises EAssertionFailed with text unless condition holds.
void Assert(bool condition, const char* text);

// Font styles of the component library.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// The application object: the program's help file, the HTML Help library
// (null: HTML Help is not available) and its message box.
class TVclApplication {
public:
    // Installs the platform's message-box dialogs and help window.
    TVclApplication();

    QString HelpFile;
    THtmlHelpDll* HtmlHelp = nullptr;
    QString Title;

    // The platform's message box with Windows flags (MB_...), owned by the
    // active window; answers the button chosen (IDOK ...).
    int MessageBox(const QString& text, const QString& caption, UINT flags) const;
};
TVclApplication& Application();

// The form: a top-level window that is shown modelessly (show) or modally
// (ShowModal). F1 asks for help of the form's HelpContext through OnHelp,
// or through the application's help when OnHelp is not set.
class TForm : public QDialog {
public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    int HelpContext = 0;
    // Answers whether the request was handled.
    using THelpEvent = std::function<bool(UINT command, intptr_t data)>;
    THelpEvent OnHelp;

    // A help request for the form: OnHelp when set; otherwise nothing.
    bool Help(UINT command, intptr_t data);
    int ShowModal() { return exec(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vcl
