// The window that is both the start-up splash and the About box; its whole
// look comes from the program folder's "setup.ini" (TCustomizableAboutData).
#pragma once

#include "downloader/TCustomizableAboutData.h"
#include "platform/vcl/Forms.h"

#include <memory>

class QLabel;
class TURLLabelEx;
namespace vcl {
class TIvBinaryDictionary;
class TIvTranslator;
}

class TCustomizableAboutBox : public vcl::TForm {
public:
    // dictionary may be null: the texts then stay as they are.
    TCustomizableAboutBox(QWidget* owner, bool splash, const QString& folderPath,
                          vcl::TIvBinaryDictionary* dictionary);
    ~TCustomizableAboutBox() override;

    bool SplashMode;
    QString FolderPath;
    std::unique_ptr<TCustomizableAboutData> Data;

    QLabel* imgAbout;
    QLabel* lblName;    // the Text group
    QLabel* lblVersion; // the Version group
    QLabel* lblText;    // the ApplicationName group
    TURLLabelEx* lblWebLink;
    // Translates the "Caption" and "Hint" of the window and of every
    // control through the dictionary the box was given.
    std::unique_ptr<vcl::TIvTranslator> Translator;

    // Lays the window out from setup.ini (shown, and on F5).
    void UpdateControls();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Translate(const QString& text) const;
};
