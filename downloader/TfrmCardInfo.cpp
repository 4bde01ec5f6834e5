/*
 * Builds the card setup dialog and guards its OK button. The constructor makes the widgets, and
 * showEvent fits them to CardSizeSupported and DownloadedTotal, so both must be set before the
 * window is shown. OK passes through btnOKClick, which can keep the dialog open.
 */
#include "downloader/TfrmCardInfo.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "downloader/HelpCommands.h"
#include "platform/win/shell/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCardInfo::TfrmCardInfo(QWidget* owner) : vcl::TForm(owner)
{
    setWindowTitle(TranslateGlobalText(QStringLiteral("Card Setup")));
    HelpContext = 31;
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The label pointer is taken by reference, so each call fills the member named in it.
    auto row = [&](const char* caption, QLabel*& label) {
        label = new QLabel(this);
        form->addRow(TranslateGlobalText(QString::fromLatin1(caption)), label);
    };
    row("Name", lblName);
    row("Type", lblType);
    row("Version", lblVersion);
    row("Capabilities", lblCapabilities);
    row("File", lblFile);
    row("Slot name", lblSlotName);
    row("Occupied memory", lblOccupiedMem);
    edtDescription = new QLineEdit(this);
    edtDescription->setMaxLength(8);
    form->addRow(TranslateGlobalText(QStringLiteral("Description")), edtDescription);
    cmbSize = new QComboBox(this);
    // Sizes outside the list can be typed, which is why OK has to check the text.
    cmbSize->setEditable(true);
    for (const char* size : {"256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536", "131072"})
        cmbSize->addItem(QString::fromLatin1(size));
    auto* sizeCaption = new QLabel(TranslateGlobalText(QStringLiteral("Card size")), this);
    // The row's field is a layout, not a single widget, so the caption is tied to the size box by
    // hand.
    sizeCaption->setBuddy(cmbSize);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(cmbSize);
    sizeRow->addWidget(new QLabel(TranslateGlobalText(QStringLiteral("K bytes")), this));
    sizeRow->addStretch();
    form->addRow(sizeCaption, sizeRow);
    AddDialogButtons(*this, *layout, btnOK, btnCancel, btnHelp);
    // OK closes only after its check.
    disconnect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick())
            accept();
    });
}

void TfrmCardInfo::showEvent(QShowEvent* event)
{
    cmbSize->setEnabled(CardSizeSupported);
    // A size of "0" would be refused by OK, so the first entry of the list, "256", takes its
    // place.
    if (CardSizeSupported && cmbSize->currentText() == QStringLiteral("0"))
        cmbSize->setCurrentIndex(0);
    lblOccupiedMem->setText(FormatByteSize(DownloadedTotal));
    vcl::TForm::showEvent(event);
}

bool TfrmCardInfo::btnOKClick()
{
    // Without size support the box is disabled, so its text must not hold the dialog open.
    if (!CardSizeSupported)
        return true;
    // A size that is not a number is the main window's to ignore.
    bool number = false;
    const int size = cmbSize->currentText().trimmed().toInt(&number);
    // "0" and "-5" are refused, while "abc", an empty text or a number too large for an int leaves
    // the flag false and lets the dialog close.
    if (number && size < 1) {
        GlobalTranslatedMessageBox(QStringLiteral("Memory card size must be greater than zero!"),
                                   QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}
