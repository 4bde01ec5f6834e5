/*
 * Fills the open dialog's preview from the file at the given path. The path's text picks the
 * loader, and the picture and texts are copied only after a successful load.
 */
#include "designer/ui/document/TLabelOpenDialog.h"

#include "designer/model/document/TLumoLoader.h"

#include <QString>

#include <filesystem>

namespace {

// Shows what a loader read: the picture when there is one, and the three
// texts with the last one first.
void ShowLoaded(const TLumoLoader& loader, QImage& picture, std::array<TLumoContents, 3>& texts)
{
    picture = loader.Preview;
    texts[0] = loader.Author;
    texts[1] = loader.Comments;
    texts[2] = loader.Title;
}

} // namespace

TLabelOpenDialog::TLabelOpenDialog(TWindow* parent, TData& data, const char* title, int resId, HINSTANCE module,
                                   bool flag)
    : TPreviewOpenDialog(parent, data, resId, title, module, flag)
{
}

int TLabelOpenDialog::UpdatePreview(const char* path)
{
    TPreviewOpenDialog::UpdatePreview(path);
    if (!path || !*path)
        return 1;
    // With the error code, a failed query does not throw but counts as a missing file.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return 1;
    // Upper-casing makes the match ignore case. The label test comes first and looks at the whole
    // path, so "C:/a.lbl/b.stk" goes to the label loader.
    const QString upper = QString::fromLocal8Bit(path).toUpper();
    if (upper.contains(QLatin1String(".LBL"))) {
        TLumoLoader loader;
        if (loader.Load(path))
            ShowLoaded(loader, PreviewPicture, PreviewTexts);
    } else if (upper.contains(QLatin1String(".STK"))) {
        TStockLoader loader;
        if (loader.Load(path))
            ShowLoaded(loader, PreviewPicture, PreviewTexts);
    }
    return 1;
}

int TLabelOpenDialog::ExtraCommand()
{
    return 0;
}
