// The dialog that converts an old card file (.crd) into a memory-card file
// (.mmf). Unlike the other dialogs of the downloader it is not translated.
// The caller sets the source and the proposed target, shows it modally and,
// when it ends with OK, reads the target back: the conversion has then
// been made. A conversion that fails is reported and keeps the dialog open
// (the old target file stays as it was).
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmImport : public vcl::TForm {
public:
    explicit TfrmImport(QWidget* owner = nullptr);

    QString SourcePath;   // the .crd file
    QString TargetPath;   // the .mmf file

    QLabel* Label1;
    QLineEdit* edtCRDFile;
    QLabel* Label2;
    QLineEdit* edtMCMFile;
    QPushButton* btnSaveAs;
    QPushButton* bntOK;
    QPushButton* btnCancel;

    void btnSaveAsClick();
    void bntOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitPaths();
};
