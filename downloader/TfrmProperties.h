// The Options dialog: the default folders for pictures and memory-card
// files, and the text of font test prints.
#pragma once

#include "platform/vcl/Forms.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TRVPanel;

class TfrmProperties : public vcl::TForm {
public:
    explicit TfrmProperties(QWidget* owner = nullptr);

    TRVPanel* rvFolders;
    QLabel* lblGraphics;
    QLineEdit* edtGraphicsPath;
    QPushButton* bbtnBrowse1;
    QLabel* lblMemoryCards;
    QLineEdit* edtCardsPath;
    QPushButton* bbtnBrowse2;
    TRVPanel* rvTestString;
    QLineEdit* edtTestString;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    // The folder browser: starts on folder, answers true with the folder
    // the user confirmed. Tests answer here.
    using TBrowseFolder = std::function<bool(QWidget* owner, QString& folder)>;
    static void SetBrowseFolderHook(TBrowseFolder hook);

    // A browse button: the confirmed folder replaces the edit's text.
    void Browse(QLineEdit* edit);
};
