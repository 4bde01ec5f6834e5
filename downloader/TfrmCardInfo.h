// The card information dialog ("Card Setup"): the printer and the current
// memory card, with the card's description and size to edit. The main
// window fills it, shows it modally and reads it back.
#pragma once

#include "platform/vcl/Forms.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCardInfo : public vcl::TForm {
public:
    explicit TfrmCardInfo(QWidget* owner = nullptr);

    QLabel* lblName;
    QLabel* lblType;
    QLabel* lblVersion;
    QLabel* lblCapabilities;
    QLabel* lblFile;
    QLabel* lblSlotName;
    QLabel* lblOccupiedMem;
    QLineEdit* edtDescription;   // at most 8 characters
    QComboBox* cmbSize;          // in units of 1000 bytes
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;   // context help 31

    // Set by the main window before the dialog is shown.
    bool CardSizeSupported = false;
    int32_t DownloadedTotal = 0;

    // The check of OK: with a settable size, a size below 1 keeps the
    // dialog open with a message. True when the dialog may close.
    bool btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
};
