/*
 * Each selection change runs PreviewFile, which lets the virtual UpdatePreview fill the picture
 * and texts and then copies them into the labels built by CreateExtraWidget. The preview members
 * hold the data, so they can be filled before the labels exist.
 */
#include "components/lgood/TPreviewOpenDialog.h"

#include "platform/win/codepage/CodePage.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int PreviewSize = 160;

} // namespace

TPreviewOpenDialog::TPreviewOpenDialog(TWindow* parent, TData& data, int resId, const char* title, HINSTANCE module,
                                       bool flag)
    : TOpenSaveDialog(parent, data, title, false), Module(module), Flag(flag)
{
    ResId = resId;
}

int TPreviewOpenDialog::UpdatePreview(const char*)
{
    // Clearing everything keeps the previous file's preview from staying on screen.
    PreviewPicture = QImage();
    for (auto& t : PreviewTexts)
        t = TLumoContents();
    return 1;
}

int TPreviewOpenDialog::ExtraCommand()
{
    return 0;
}

void TPreviewOpenDialog::PreviewFile(const char* path)
{
    // The answer is not used: the labels are refreshed whatever UpdatePreview returns.
    UpdatePreview(path);
    ShowPreview();
}

QWidget* TPreviewOpenDialog::CreateExtraWidget(QWidget* parent)
{
    // The labels are children of box and die with it; the QPointer members then become null, which
    // ShowPreview checks.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    PictureLabel = new QLabel(box);
    PictureLabel->setFixedSize(PreviewSize, PreviewSize);
    PictureLabel->setAlignment(Qt::AlignCenter);
    PictureLabel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(PictureLabel);
    for (auto& label : TextLabels) {
        label = new QLabel(box);
        label->setWordWrap(true);
        label->setMaximumWidth(PreviewSize);
        layout->addWidget(label);
    }
    layout->addStretch();
    return box;
}

void TPreviewOpenDialog::FileSelectionChanged(const std::string& path)
{
    PreviewFile(path.c_str());
}

void TPreviewOpenDialog::ShowPreview()
{
    if (PictureLabel) {
        // Scaling keeps the proportions, so 320 by 200 becomes 160 by 100, and smaller pictures
        // are enlarged.
        if (PreviewPicture.isNull())
            PictureLabel->clear();
        else
            PictureLabel->setPixmap(QPixmap::fromImage(
                PreviewPicture.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    for (size_t i = 0; i < TextLabels.size(); ++i)
        if (TextLabels[i])
            TextLabels[i]->setText(QString::fromStdU16String(PreviewTexts[i].wide()));
}
