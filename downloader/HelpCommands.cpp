/*
 * Opens help topics and the table of contents through the application object's HTML Help library,
 * and builds a dialog's button row that leads to them. Both openers go through AskHelp, which
 * reads the library and the help file's name anew at each call and reports a missing file in a
 * message box. The Help button and F1 both end in ShowContextHelp.
 */
#include "downloader/HelpCommands.h"

#include "LSuite/Common/MultLang.h"
#include "platform/vcl/Forms.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Asks the help library for command and data of the program's help file;
// when it shows nothing because the file is not there, says so.
bool AskHelp(UINT command, DWORD_PTR data, DWORD_PTR fallback, bool withFallback)
{
    THtmlHelpDll* help = vcl::Application().HtmlHelp;
    if (!help)
        return false;
    const QString name = vcl::Application().HelpFile;
    // The calls below get a pointer into this array, so it has to stay alive until the last of
    // them returns.
    const QByteArray file = name.toLocal8Bit();
    if (help->HtmlHelpA(nullptr, file.constData(), command, data))
        return true;
    if (withFallback && help->HtmlHelpA(nullptr, file.constData(), command, fallback))
        return true;
    // Reached when the library showed nothing. If the file does exist, no message appears and the
    // caller just gets false.
    if (name.isEmpty() || !QFileInfo::exists(name))
        vcl::Application().MessageBox(MissingHelpText(name), TranslateGlobalText(QStringLiteral("Error")),
                                      MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

QString MissingHelpText(const QString& helpFile)
{
    return TranslateGlobalText(QStringLiteral("Help is not available: the help file cannot be found.")) +
           QStringLiteral("\n\n") + QDir::toNativeSeparators(helpFile);
}

bool ShowContextHelp(intptr_t context)
{
    return AskHelp(HH_HELP_CONTEXT, DWORD_PTR(context), DWORD_PTR(FormHelpFallbackContext), true);
}

bool ShowHelpContents()
{
    return AskHelp(HH_DISPLAY_TOC, 0, 0, false);
}

void AddDialogButtons(vcl::TForm& form, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel,
                      QPushButton*& help)
{
    auto* buttons = new QHBoxLayout;
    ok = new QPushButton(TranslateGlobalText(QStringLiteral("OK")), &form);
    ok->setDefault(true);
    cancel = new QPushButton(TranslateGlobalText(QStringLiteral("Cancel")), &form);
    help = new QPushButton(TranslateGlobalText(QStringLiteral("Help")), &form);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout.addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    // HelpContext is read at the click, so a value set after this call still counts. With form as
    // the connection's context object the connection ends with the form, and the captured
    // reference is not used after it.
    QObject::connect(help, &QPushButton::clicked, &form, [&form] { ShowContextHelp(form.HelpContext); });
    // F1 in the dialog asks for the same topic as its Help button.
    form.OnHelp = [](UINT command, intptr_t data) { return command == HELP_CONTEXT && ShowContextHelp(data); };
}
