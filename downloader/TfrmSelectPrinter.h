// The printer selection dialog: the printers of the driver family, the
// current one selected. The main window reads the selected entry after OK.
#pragma once

#include "platform/vcl/Forms.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmSelectPrinter : public vcl::TForm {
public:
    TfrmSelectPrinter(const QStringList& printers, const QString& current, QWidget* owner = nullptr);

    QComboBox* cmbPrinters;   // sorted
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // The hidden labels of the printer's status, type and place.
    QLabel *Label1, *Label2, *Label3;

protected:
    void showEvent(QShowEvent* event) override;
};
