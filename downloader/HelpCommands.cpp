#include "downloader/HelpCommands.h"

#include "LSuite/Common/MultLang.h"
#include "platform/vcl/Forms.h"
#include "platform/win/shell/HtmlHelp.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QPushButton>

bool ShowContextHelp(intptr_t context)
{
    THtmlHelpDll* help = vcl::Application().HtmlHelp;
    if (!help)
        return false;
    const QByteArray file = vcl::Application().HelpFile.toLocal8Bit();
    if (help->HtmlHelpA(nullptr, file.constData(), HH_HELP_CONTEXT, DWORD_PTR(context)))
        return true;
    return help->HtmlHelpA(nullptr, file.constData(), HH_HELP_CONTEXT, DWORD_PTR(FormHelpFallbackContext)) != nullptr;
}

bool ShowHelpContents()
{
    THtmlHelpDll* help = vcl::Application().HtmlHelp;
    if (!help)
        return false;
    const QByteArray file = vcl::Application().HelpFile.toLocal8Bit();
    return help->HtmlHelpA(nullptr, file.constData(), HH_DISPLAY_TOC, 0) != nullptr;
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
    QObject::connect(help, &QPushButton::clicked, &form, [&form] { ShowContextHelp(form.HelpContext); });
}
