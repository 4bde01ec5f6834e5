#include "downloader/TfrmSelectPrinter.h"

#include "LSuite/Common/MultLang.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

TfrmSelectPrinter::TfrmSelectPrinter(const QStringList& printers, const QString& current, QWidget* owner)
    : vcl::TForm(owner)
{
    setWindowTitle(TranslateGlobalText(QStringLiteral("Select Printer")));
    auto* form = new QFormLayout(this);
    cmbPrinters = new QComboBox(this);
    QStringList sorted = printers;
    sorted.sort();
    cmbPrinters->addItems(sorted);
    cmbPrinters->setCurrentIndex(int(sorted.indexOf(current)));
    form->addRow(TranslateGlobalText(QStringLiteral("Name:")), cmbPrinters);
    Label1 = new QLabel(TranslateGlobalText(QStringLiteral("Status:")), this);
    Label2 = new QLabel(TranslateGlobalText(QStringLiteral("Type:")), this);
    Label3 = new QLabel(TranslateGlobalText(QStringLiteral("Where:")), this);
    for (QLabel* label : {Label1, Label2, Label3})
        label->hide();
    btnOK = new QPushButton(TranslateGlobalText(QStringLiteral("OK")), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateGlobalText(QStringLiteral("Cancel")), this);
    form->addRow(btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectPrinter::showEvent(QShowEvent* event)
{
    vcl::TForm::showEvent(event);
    cmbPrinters->setFocus();
}
