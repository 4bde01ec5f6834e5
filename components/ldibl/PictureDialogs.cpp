// The picture and clip-art open dialogs of the picture library.
#include "components/ldibl/LDibl.h"

#include "components/ldibl/PictureOps.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QString>

#include <cstring>

namespace {

ldibl::PictureChooser& Chooser()
{
    static ldibl::PictureChooser chooser;
    return chooser;
}

const char* const kPictureFilter =
    "Pictures (*.bmp *.dib *.rle *.pcx *.png *.jpg *.jpeg *.jpe *.jfif *.gif *.tif *.tiff *.ico *.cur "
    "*.ppm *.pgm *.pbm *.xbm *.xpm);;All files (*)";

ldibl::ClipArtButton& ClipArt()
{
    static ldibl::ClipArtButton button;
    return button;
}

bool ShowDialog(const ldibl::OpenRequest& request, std::string* chosen)
{
    if (MessageBoxesSuppressed() || !CanShowDialogs())
        return false;
    const std::string& start = request.currentFile.empty() ? request.startFolder : request.currentFile;
    QFileDialog dialog(QApplication::activeWindow(),
                       request.clipart ? QStringLiteral("Open Clip Art") : QStringLiteral("Open Picture"),
                       QString::fromStdString(start), QString::fromLatin1(kPictureFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The clip-art button needs the dialog's own layout, which only Qt's
    // dialog (not a native one) has.
    if (!request.clipart && ClipArt()) {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* button = new QPushButton(QStringLiteral("Clip &Art..."), &dialog);
            grid->addWidget(button, grid->rowCount(), 0);
            const HWND owner = request.owner;
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, owner] {
                std::string picture;
                if (!ldibl::PressClipArtButton(owner, &picture))
                    return;
                dialog.selectFile(QString::fromStdString(picture));
                static_cast<QDialog&>(dialog).accept();
            });
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *chosen = dialog.selectedFiles().first().toStdString();
    return !chosen->empty();
}

// Runs the dialog (or the chooser standing in for it) and puts the chosen
// path into the caller's buffer as narrow text.
int RunOpenDialog(const ldibl::OpenRequest& request, char* path)
{
    std::string chosen;
    const bool ok = Chooser() ? Chooser()(request, &chosen) : ShowDialog(request, &chosen);
    if (!ok || chosen.empty())
        return 0;
    bool lossy = false;
    std::string narrow = Utf8ToAnsi(chosen, CP_ACP, &lossy);
    // A path that the caller could not open again is not handed back.
    if (lossy || narrow.size() >= size_t(LDIBL_PATH_SIZE))
        return 0;
    std::memcpy(path, narrow.c_str(), narrow.size() + 1);
    return 1;
}

} // namespace

int ldibl4Open(HWND owner, char* path, const char* startFolder, int level, int languageId, int flags)
{
    (void)level;
    (void)flags;
    if (!path)
        return 0;
    ldibl::OpenRequest request;
    request.owner = owner;
    request.languageId = languageId;
    const std::string current(path, strnlen(path, LDIBL_PATH_SIZE));
    if (!current.empty())
        request.currentFile = ldibl::NativePicturePath(current.c_str());
    if (startFolder && *startFolder)
        request.startFolder = ldibl::NativePicturePath(startFolder);
    return RunOpenDialog(request, path);
}

int ldibl4OpenClipart(HWND owner, char* path, int level, int languageId)
{
    (void)level;
    if (!path)
        return 0;
    ldibl::OpenRequest request;
    request.owner = owner;
    request.clipart = true;
    request.languageId = languageId;
    request.startFolder = ldibl::ClipartFolder();
    return RunOpenDialog(request, path);
}

void ldibl::SetPictureChooser(PictureChooser chooser)
{
    Chooser() = std::move(chooser);
}

void ldibl::SetClipArtButton(ClipArtButton button)
{
    ClipArt() = std::move(button);
}

bool ldibl::HasClipArtButton()
{
    return static_cast<bool>(ClipArt());
}

bool ldibl::PressClipArtButton(HWND owner, std::string* chosen)
{
    const ClipArtButton button = ClipArt();
    if (!button || !chosen)
        return false;
    std::string picture;
    try {
        if (!button(owner, &picture) || picture.empty())
            return false;
    } catch (const std::exception& e) {
        MessageBox(owner, e.what(), "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    *chosen = NativePicturePath(picture.c_str());
    return true;
}

std::string ldibl::ClipartFolder()
{
    return SharedFolder() + "/Clipart";
}
