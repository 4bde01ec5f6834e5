#include "downloader/TfrmImport.h"

#include "downloader/CardFileConverter.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/shell/MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int MinimumPathWidth = 360;

} // namespace

TfrmImport::TfrmImport(QWidget* owner) : vcl::TForm(owner)
{
    setWindowTitle(QStringLiteral("Import memory card file"));
    setObjectName(QStringLiteral("frmImport"));
    Label1 = new QLabel(QStringLiteral("Original memory card file:"), this);
    edtCRDFile = new QLineEdit(this);
    edtCRDFile->setReadOnly(true);
    Label2 = new QLabel(QStringLiteral("New memory card file:"), this);
    edtMCMFile = new QLineEdit(this);
    // Room for a whole path (showEvent widens it for longer ones).
    edtCRDFile->setMinimumWidth(MinimumPathWidth);
    btnSaveAs = new QPushButton(QStringLiteral("Save &As"), this);
    bntOK = new QPushButton(QStringLiteral("OK"), this);
    bntOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(edtCRDFile, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(edtMCMFile, 3, 0);
    grid->addWidget(btnSaveAs, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bntOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // A fixed dialog border.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
    connect(bntOK, &QPushButton::clicked, this, [this] { bntOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImport::showEvent(QShowEvent* event)
{
    edtCRDFile->setText(SourcePath);
    edtMCMFile->setText(TargetPath);
    FitPaths();
    vcl::TForm::showEvent(event);
}

// Both paths are shown whole: the edits grow to the longer one, up to most
// of the screen's width (a longer path scrolls in its edit).
void TfrmImport::FitPaths()
{
    const QFontMetrics metrics(edtCRDFile->font());
    int width = std::max(metrics.horizontalAdvance(edtCRDFile->text()), metrics.horizontalAdvance(edtMCMFile->text())) +
                metrics.averageCharWidth() * 3;
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    width = std::max(width, MinimumPathWidth);
    // The source's edit spans the target's and the Save As button.
    edtCRDFile->setMinimumWidth(width);
    edtMCMFile->setMinimumWidth(width);
}

void TfrmImport::btnSaveAsClick()
{
    vcl::TSaveDialog dialog(this);
    dialog.Filter = QStringLiteral("Memory card file|*.mmf");
    dialog.Options = vcl::ofOverwritePrompt | vcl::ofHideReadOnly | vcl::ofNoChangeDir;
    dialog.FileName = edtMCMFile->text();
    if (dialog.Execute()) {
        edtMCMFile->setText(dialog.FileName);
        FitPaths();
    }
}

void TfrmImport::bntOKClick()
{
    TargetPath = edtMCMFile->text();
    QString error;
    if (!ConvertCrdToMmf(SourcePath, TargetPath, &error)) {
        // The reason names files and the printer as the user typed them.
        MessageBoxW(nullptr, error.toStdU16String().c_str(), u"Error!", MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}
