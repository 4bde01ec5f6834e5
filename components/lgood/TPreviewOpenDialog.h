// The open dialog with a preview: beside the file list it shows a picture
// and three texts for the file the user points at. A derived dialog fills
// PreviewPicture and PreviewTexts in UpdatePreview.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/WindowApi.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <string>

class QLabel;

class TPreviewOpenDialog : public TOpenSaveDialog {
public:
    // resId names the dialog; flag is kept for the derived dialog.
    TPreviewOpenDialog(TWindow* parent, TData& data, int resId, const char* title, HINSTANCE module, bool flag);

    // Reads what to show for path (null or empty: nothing selected) into
    // PreviewPicture and PreviewTexts; the base clears them. Answers 1 when
    // the preview was updated.
    virtual int UpdatePreview(const char* path);
    // A second command of the dialog; the base does nothing and answers 0.
    virtual int ExtraCommand();

    // Updates the preview for path and shows it (as a selection change does).
    void PreviewFile(const char* path);

    QImage PreviewPicture;
    // In any script.
    std::array<TLumoContents, 3> PreviewTexts;
    int GetResId() const { return ResId; }
    bool GetFlag() const { return Flag; }

protected:
    QWidget* CreateExtraWidget(QWidget* parent) override;
    void FileSelectionChanged(const std::string& path) override;

private:
    void ShowPreview();
    HINSTANCE Module;
    bool Flag;
    QPointer<QLabel> PictureLabel;
    std::array<QPointer<QLabel>, 3> TextLabels;
};
