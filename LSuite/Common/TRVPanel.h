// The captioned panel that frames each section of a dialog: a title at the
// top left with an etched line after it, an optional image and a
// word-wrapped description under the title.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"

class TRVPanel : public vcl::TPanel {
public:
    explicit TRVPanel(QWidget* parent = nullptr);
    ~TRVPanel() override;

    // The panel's own Enabled property (a panel inside a disabled window
    // keeps its own state and look).
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

    bool DisableAllControls() const { return disableAllControls_; }
    void SetDisableAllControls(bool value) { disableAllControls_ = value; }
    const vcl::TImageList* DisabledImages() const { return disabledImages_; }
    void SetDisabledImages(const vcl::TImageList* images);
    QString Description() const { return description_; }
    void SetDescription(const QString& description);
    const vcl::TImageList* Images() const { return images_; }
    void SetImages(const vcl::TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    bool GetPublishedText(const QString& name, QString& value) const override;
    bool SetPublishedText(const QString& name, const QString& value) override;

    // Where the parts are painted, for a panel of the current size and font
    // (also what the painting uses).
    struct TLayout {
        int titleWidth;
        int titleHeight;
        QRect titleRect;
        QPoint lineStart;
        int lineEndX;
        bool imageDrawn;
        QPoint imagePos;
        QRect descriptionRect;
    };
    TLayout Layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The image list of the current state: Images while enabled,
    // DisabledImages while disabled.
    const vcl::TImageList* CurrentImages() const;
    void DrawText(QPainter& painter, const QRect& rect, int flags, const QString& text) const;

    bool disableAllControls_ = false;
    const vcl::TImageList* disabledImages_ = nullptr;
    QString description_;
    const vcl::TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    QString title_;
};
