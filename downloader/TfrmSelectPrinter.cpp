#include "downloader/TfrmSelectPrinter.h"

#include "LSuite/Common/MultLang.h"

#include <QComboBox>
#include <QFormLayout>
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
    btnOK = new QPushButton(TranslateGlobalText(QStringLiteral("OK")), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateGlobalText(QStringLiteral("Cancel")), this);
    form->addRow(btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
