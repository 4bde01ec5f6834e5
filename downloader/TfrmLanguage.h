// The Language dialog: the languages the program offers, the stored one
// preselected, and the warning that a change takes effect at the next start.
#pragma once

#include "platform/vcl/Forms.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class TRVPanel;

class TfrmLanguage : public vcl::TForm {
public:
    explicit TfrmLanguage(QWidget* owner = nullptr);

    QLabel* Label2;
    QComboBox* cmbLanguages;
    TRVPanel* RVPanel1;
    QLabel* Label3;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    // Fills the combo, sorted, and selects the entry equal to selected.
    void FillLanguages(const QStringList& names, const QString& selected);
};

// The translated names the dialog offers: the languages the dictionary
// has (and English), without ids 12 and 28; sorted.
QStringList OfferedLanguageNames();
