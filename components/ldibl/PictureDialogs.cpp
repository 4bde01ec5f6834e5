// The picture and clip-art open dialogs of the picture library.
#include "components/ldibl/LDibl.h"

#include "components/ldibl/PictureOps.h"
#include "platform/util/FileDialogColumns.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"
#include "platform/win/folders/Folders.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The one chooser of the process, returned by reference so that SetPictureChooser can assign
// through it. While it is unset, RunOpenDialog shows the Qt dialog.
ldibl::PictureChooser& Chooser()
{
    static ldibl::PictureChooser chooser;
    return chooser;
}

// Qt splits the list at the double semicolon and starts with the first entry.
const char* const kPictureFilter =
    "Pictures (*.bmp *.dib *.rle *.pcx *.png *.jpg *.jpeg *.jpe *.jfif *.gif *.tif *.tiff *.ico *.cur "
    "*.ppm *.pgm *.pbm *.xbm *.xpm);;All files (*)";

// Shared by the setter, the test for its presence and the press itself. MakeOpenDialog looks at it
// while building a dialog to decide whether a button is added.
ldibl::ClipArtButton& ClipArt()
{
    static ldibl::ClipArtButton button;
    return button;
}

// The side of the preview's box, in pixels.
constexpr int kPreviewBox = 180;

// The preview beside the file list: the picture of the file under the
// cursor and its size, so that the user sees the pictures while browsing.
void AddPreview(QFileDialog& dialog, QGridLayout& grid, const std::string& initialFile)
{
    // The widgets are handed to Qt parents and go with the dialog, so nothing here is deleted by
    // hand.
    auto* pane = new QFrame(&dialog);
    pane->setObjectName(QStringLiteral("picturePreview"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(pane);
    picture->setObjectName(QStringLiteral("previewPicture"));
    // The fixed size keeps the layout still while pictures of different shapes come and go; the 4
    // extra pixels leave room for the frame.
    picture->setFixedSize(kPreviewBox + 4, kPreviewBox + 4);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::StyledPanel);
    auto* size = new QLabel(pane);
    size->setObjectName(QStringLiteral("previewSize"));
    size->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(picture);
    column->addWidget(size);
    column->addStretch(1);
    // A new column right of the existing ones, as high as all rows present at this moment. Rows
    // added later lie below the preview.
    grid.addWidget(pane, 0, grid.columnCount(), grid.rowCount(), 1);
    // Shows one file or clears both labels. Folders and files that cannot be decoded give a null
    // image and so clear the preview. The text tells the size of the picture in the file, not that
    // of the scaled preview.
    const auto show = [picture, size](const QString& file) {
        QSize pixels;
        const QImage image =
            file.isEmpty() ? QImage() : ldibl::PreviewPicture(file.toStdString(), kPreviewBox, &pixels);
        if (image.isNull()) {
            picture->setPixmap(QPixmap());
            size->clear();
            return;
        }
        picture->setPixmap(QPixmap::fromImage(image));
        size->setText(QStringLiteral("%1 x %2 pixels").arg(pixels.width()).arg(pixels.height()));
    };
    // With pane as the context the connection ends when pane is destroyed, so the captured labels
    // are not used after their parent is gone.
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane, show);
    // The picture the dialog starts on shows at once.
    show(QString::fromStdString(initialFile));
    // Room for the preview beside a file list of the usual width.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 460)));
}

bool ShowDialog(const ldibl::OpenRequest& request, std::string* chosen)
{
    // Where no dialog may appear this counts as a cancel, and *chosen stays untouched.
    if (MessageBoxesSuppressed() || !CanShowDialogs())
        return false;
    const std::unique_ptr<QFileDialog> dialog = ldibl::MakeOpenDialog(request, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    *chosen = dialog->selectedFiles().first().toStdString();
    return !chosen->empty();
}

// Runs the dialog (or the chooser standing in for it) and hands the chosen
// path back as the file system has it.
int RunOpenDialog(const ldibl::OpenRequest& request, std::string& path)
{
    // The choice goes into a local first, so the caller's path keeps its old value on a cancel. A
    // chooser that is set is asked even where ShowDialog would refuse to open anything.
    std::string chosen;
    const bool ok = Chooser() ? Chooser()(request, &chosen) : ShowDialog(request, &chosen);
    if (!ok || chosen.empty())
        return 0;
    path = chosen;
    return 1;
}

} // namespace

// Builds the dialog without showing it; the caller owns it and runs it. The current file takes
// precedence over the start folder as the starting point.
std::unique_ptr<QFileDialog> ldibl::MakeOpenDialog(const OpenRequest& request, QWidget* parent)
{
    const std::string& start = request.currentFile.empty() ? request.startFolder : request.currentFile;
    auto owned = std::make_unique<QFileDialog>(
        parent, request.clipart ? QStringLiteral("Open Clip Art") : QStringLiteral("Open Picture"),
        QString::fromStdString(start), QString::fromLatin1(kPictureFilter));
    QFileDialog& dialog = *owned;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The preview and the clip-art button need the dialog's own layout,
    // which only Qt's dialog (not a native one) has.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Must come after the option above, which makes Qt build its own widgets. Without a grid the
    // dialog still works, but has neither preview nor clip-art button.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid)
        AddPreview(dialog, *grid, request.currentFile);
    FitFileDialogColumns(dialog);
    // The clip-art dialog itself gets no such button, so the two cannot nest.
    if (!request.clipart && ClipArt() && grid) {
        auto* button = new QPushButton(QStringLiteral("Clip &Art..."), &dialog);
        grid->addWidget(button, grid->rowCount(), 0);
        // Copied because the click comes after this function has returned, when the request may no
        // longer exist.
        const HWND owner = request.owner;
        QFileDialog* target = &dialog;
        QObject::connect(button, &QPushButton::clicked, target, [target, owner] {
            std::string picture;
            // A cancelled clip-art choice leaves the picture dialog open.
            if (!ldibl::PressClipArtButton(owner, &picture))
                return;
            // Selecting the file and accepting ends the dialog as if the user had picked it there,
            // so ShowDialog finds it in selectedFiles. The cast is needed because accept is
            // protected in QFileDialog but public in QDialog; the virtual call still reaches
            // QFileDialog's version.
            target->selectFile(QString::fromStdString(picture));
            static_cast<QDialog*>(target)->accept();
        });
    }
    return owned;
}

QImage ldibl::PreviewPicture(const std::string& path, int box, QSize* pixels)
{
    // Reset first, so that every failure below returns a null image with an empty size.
    if (pixels)
        *pixels = QSize();
    std::error_code ec;
    if (path.empty() || box <= 0 || !std::filesystem::is_regular_file(path, ec))
        return QImage();
    // Large files are turned away before reading. The same limit goes to the read, as the file may
    // grow in between.
    const auto length = std::filesystem::file_size(path, ec);
    if (ec || length == 0 || length > kMaxPreviewFileSize)
        return QImage();
    std::string read;
    if (!ReadWholeFile(path, &read, nullptr, kMaxPreviewFileSize))
        return QImage();
    QImage image;
    int bitCount = 0;
    std::vector<uint8_t> plain;
    std::string error;
    if (!DecodePicture(read.data(), read.size(), &image, &bitCount, &plain, &error) || image.isNull())
        return QImage();
    // Taken before scaling. A picture of 1800 x 900 in a box of 180 reports 1800 x 900 and comes
    // back as 180 x 90; smaller pictures are not enlarged.
    if (pixels)
        *pixels = image.size();
    if (image.width() > box || image.height() > box)
        image = image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Returns 1 with the choice in path, or 0 with path unchanged. A path that is not empty on entry
// is the file the dialog starts on.
int ldibl4Open(HWND owner, std::string& path, const char* startFolder, int level, int languageId, int flags)
{
    (void)level;
    (void)flags;
    ldibl::OpenRequest request;
    request.owner = owner;
    request.languageId = languageId;
    if (!path.empty())
        request.currentFile = ldibl::NativePicturePath(path.c_str());
    if (startFolder && *startFolder)
        request.startFolder = ldibl::NativePicturePath(startFolder);
    return RunOpenDialog(request, path);
}

// Here path is output only: the dialog starts in the clip-art folder whatever path holds.
int ldibl4OpenClipart(HWND owner, std::string& path, int level, int languageId)
{
    (void)level;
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

// A dialog that is already built keeps or lacks its button whatever is set here; a press uses the
// handler set at that time.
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
    // Works on a copy, so the handler stays alive even if it is replaced while it runs.
    const ClipArtButton button = ClipArt();
    if (!button || !chosen)
        return false;
    std::string picture;
    // The click handler of the open dialog calls this, and an exception must not travel through
    // Qt's event loop. It is shown to the user and then counts as a cancel.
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
