/*
 * Builds the options form in its constructor: one panel with two folder rows and one with the test
 * text, then the dialog buttons. Both browse buttons lead to one routine, which takes the edit to
 * change, asks the installed hook or else Qt's directory dialog, and writes back a confirmed
 * folder. The constructor leaves the edits empty and nothing here stores them, so values go in and
 * out through the public edit fields.
 */
#include "downloader/TfrmProperties.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/TRVPanel.h"
#include "downloader/HelpCommands.h"
#include "downloader/TdmData.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The function-local static is created on first use, so a hook can be installed before any form
// exists. All forms share it, and while it is empty Browse uses Qt's dialog.
TfrmProperties::TBrowseFolder& BrowseHook()
{
    static TfrmProperties::TBrowseFolder hook;
    return hook;
}

TRVPanel* Section(QWidget* owner, const char* title, const char* description, int image)
{
    auto* panel = new TRVPanel(owner);
    panel->SetTitle(TranslateGlobalText(QString::fromLatin1(title)));
    panel->SetDescription(TranslateGlobalText(QString::fromLatin1(description)));
    // Without the data module the panel still gets its title and description, just no image.
    if (dmData) {
        panel->SetImages(&dmData->ilDialogs);
        panel->SetImageIndex(image);
    }
    return panel;
}

} // namespace

void TfrmProperties::SetBrowseFolderHook(TBrowseFolder hook)
{
    BrowseHook() = std::move(hook);
}

TfrmProperties::TfrmProperties(QWidget* owner) : vcl::TForm(owner)
{
    setWindowTitle(TranslateGlobalText(QStringLiteral("Options")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    HelpContext = 37;
    // Wide enough for the sections' descriptions on one line each (they are
    // painted above the controls) and for the folder paths.
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);

    rvFolders = Section(this, "Folders", "Define default folders for file storage.", 0);
    auto* folders = new QGridLayout(rvFolders);
    folders->setContentsMargins(40, 48, 8, 8);
    // The pointer parameters are references to the form's members, so each call fills in the three
    // fields of its row.
    auto folderRow = [&](int row, const char* caption, QLabel*& label, QLineEdit*& edit, QPushButton*& browse) {
        label = new QLabel(TranslateGlobalText(QString::fromLatin1(caption)), rvFolders);
        edit = new QLineEdit(rvFolders);
        label->setBuddy(edit);
        browse = new QPushButton(QStringLiteral("..."), rvFolders);
        folders->addWidget(label, row, 0);
        folders->addWidget(edit, row, 1);
        folders->addWidget(browse, row, 2);
        QLineEdit* target = edit;
        // The handler outlives this call, so it holds the edit's pointer by value; that ties each
        // button to its own row.
        connect(browse, &QPushButton::clicked, this, [this, target] { Browse(target); });
    };
    folderRow(0, "&Pictures:", lblGraphics, edtGraphicsPath, bbtnBrowse1);
    folderRow(1, "&Memory cards:", lblMemoryCards, edtCardsPath, bbtnBrowse2);
    layout->addWidget(rvFolders);

    rvTestString = Section(this, "Test String", "Define the string that is used for test print of the downloaded fonts.", 1);
    auto* test = new QHBoxLayout(rvTestString);
    test->setContentsMargins(40, 48, 8, 8);
    edtTestString = new QLineEdit(rvTestString);
    auto* testCaption = new QLabel(TranslateGlobalText(QStringLiteral("&Text:")), rvTestString);
    testCaption->setBuddy(edtTestString);
    test->addWidget(testCaption);
    test->addWidget(edtTestString, 1);
    layout->addWidget(rvTestString);

    AddDialogButtons(*this, *layout, btnOK, btnCancel, btnHelp);
}

void TfrmProperties::Browse(QLineEdit* edit)
{
    // Serves as both the starting folder and the result.
    QString folder = edit->text();
    bool chosen = false;
    if (BrowseHook()) {
        chosen = BrowseHook()(this, folder);
    } else {
        folder = QFileDialog::getExistingDirectory(this, QString(), folder);
        // Qt returns an empty string on cancel, so the edit then keeps its old text.
        chosen = !folder.isEmpty();
    }
    if (chosen)
        edit->setText(folder);
}
