/*
 * Ties the forms and the application object to the platform: making the application installs the
 * message-box dialogs and the help window, and F1 in a form goes through Help to its OnHelp.
 */
#include "platform/vcl/Forms.h"

#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>

namespace vcl {

void Assert(bool condition, const char* text)
{
    if (!condition)
        throw EAssertionFailed(text);
}

TVclApplication::TVclApplication()
{
    // Message boxes show as dialogs and help pages in the help window.
    InstallMessageBoxDialogs();
    InstallHelpWindow();
}

TVclApplication& Application()
{
    // The first call makes the object and so runs the two installs above.
    static TVclApplication application;
    return application;
}

int TVclApplication::MessageBox(const QString& text, const QString& caption, UINT flags) const
{
    // These copies must live until the call returns, as it is given pointers into them.
    const std::u16string t = text.toStdU16String();
    const std::u16string c = caption.toStdU16String();
    return ::MessageBoxW(nullptr, t.c_str(), c.c_str(), flags);
}

TForm::TForm(QWidget* owner) : QDialog(owner) {}

TForm::~TForm() = default;

bool TForm::Help(UINT command, intptr_t data)
{
    return OnHelp ? OnHelp(command, data) : false;
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // F1 with a modifier goes on to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Help(HELP_CONTEXT, HelpContext);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vcl
