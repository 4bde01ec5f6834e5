/*
 * Offers a sorted list of printer names with the current one preselected, and closes through
 * accept or reject. The choice is not copied anywhere: it stays in the combo box, which must be
 * read while the form still exists.
 */
#include "downloader/TfrmSelectPrinter.h"

#include "LSuite/Common/MultLang.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectPrinter::TfrmSelectPrinter(const QStringList& printers, const QString& current, QWidget* owner)
    : vcl::TForm(owner)
{
    setWindowTitle(TranslateGlobalText(QStringLiteral("Select Printer")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    cmbPrinters = new QComboBox(this);
    QStringList sorted = printers;
    sorted.sort();
    cmbPrinters->addItems(sorted);
    // The index must come from the sorted copy: for B, A, C with current B it is 1, not 0. An
    // unknown name gives -1, which clears the selection, so OK can then be pressed with no printer
    // chosen.
    cmbPrinters->setCurrentIndex(int(sorted.indexOf(current)));
    form->addRow(TranslateGlobalText(QStringLiteral("Name:")), cmbPrinters);
    Label1 = new QLabel(TranslateGlobalText(QStringLiteral("Status:")), this);
    Label2 = new QLabel(TranslateGlobalText(QStringLiteral("Type:")), this);
    Label3 = new QLabel(TranslateGlobalText(QStringLiteral("Where:")), this);
    // These labels are in no layout, so if visible they would overlap at the form's top left
    // corner.
    for (QLabel* label : {Label1, Label2, Label3})
        label->hide();
    btnOK = new QPushButton(TranslateGlobalText(QStringLiteral("OK")), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateGlobalText(QStringLiteral("Cancel")), this);
    // OK and Cancel right-aligned in a row below the form.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectPrinter::showEvent(QShowEvent* event)
{
    vcl::TForm::showEvent(event);
    // Runs on every show, so the arrow keys change the printer at once.
    cmbPrinters->setFocus();
}
