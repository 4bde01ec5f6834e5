// The splash window shown while the designer starts: a picture with three
// texts over it (a free text, the application name and the version). Its
// look comes from section "Splash" of setup.ini in the program's folder,
// read once by program entry before anything else.
//
// The settings reader and the layout arithmetic are plain functions so that
// they can be checked without a screen; the window itself is a QtWidgets
// popup without caption bar that stays until the start-up sequence
// destroys it.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <memory>
#include <string>

// The look of the splash window. Flags are on only when their key is
// exactly 1; sizes below 1 mean 11 points.
struct TSplashSettings {
    std::string TextContent;
    int TextTop = 0;
    int TextLeft = 0;
    int TextWidth = 0;
    std::string BitmapFileName = "oemsplash.bmp";
    bool TextBold = false;
    bool TextItalic = false;
    bool TextUnderline = false;  // key "TextUderline", spelled so in setup.ini
    int TextSize = 0;
    COLORREF TextColor = 0x00FFFFFF;
    std::string TextFont = "Arial";
    int AdditionalSpaceBottom = 0;
    int AdditionalSpaceLeft = 0;
    int AdditionalSpaceTop = 0;
    int AdditionalSpaceRight = 0;
    COLORREF AdditionalSpaceColor = 0x00FFFFFF;
    std::string ApplicationNameContent = "KavexDesigner";
    int ApplicationNameTop = 0;
    int ApplicationNameLeft = 0;
    bool ApplicationNameBold = false;
    bool ApplicationNameItalic = false;
    bool ApplicationNameUnderline = false;
    int ApplicationNameSize = 0;
    int ApplicationNameWidth = 0;
    COLORREF ApplicationNameColor = 0x00FFFFFF;
    std::string ApplicationNameFont = "Arial";
    std::string VersionContent;
    std::string VersionFont = "Arial";
    COLORREF VersionColor = 0x00FFFFFF;
    int VersionTop = 0;
    int VersionLeft = 0;
    int VersionSize = 0;
    bool VersionBold = false;
    bool VersionItalic = false;
    bool VersionUnderline = false;
};

// The process-wide splash settings, filled once by ReadSplashSettings.
extern TSplashSettings SplashSettings;

// Reads section "Splash" of setup.ini in the program's folder into
// SplashSettings. A missing file or section leaves every default.
void ReadSplashSettings();
// The same reading from a given INI file; answers the settings read.
TSplashSettings ReadSplashSettingsFrom(const std::string& iniFile);

// A colour text such as "$BBGGRR": the first character is skipped and the
// hexadecimal digits that follow, up to the first other character, are the
// colour value 0x00BBGGRR. No digits give 0 (black); more than eight digits
// keep the low 32 bits.
COLORREF SplashColorFromText(const std::string& text);

// The font height of a splash text: -(size * pixels per inch / 72), cut
// toward zero, where a size below 1 counts as 11 points.
int SplashFontHeight(int size, int pixelsPerInch);

// Where the elements of the splash window go.
struct TSplashRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TSplashRect&) const = default;
};

struct TSplashLayout {
    TSplashRect Window;       // in screen coordinates
    TSplashRect Picture;      // the picture control, in the window
    TSplashRect FreeText;     // text 103
    TSplashRect NameText;     // text 104
    TSplashRect VersionText;  // text 105
    TSplashRect Button;       // button 101
    bool TextsVisible = false;
    bool ButtonVisible = false;
    bool operator==(const TSplashLayout&) const = default;
};

// The layout for a picture of pictureWidth x pictureHeight (0 or less: no
// picture) on a screen of the given size, with the version text measured
// as versionWidth x versionHeight. The window is centred, integer division
// rounding toward zero.
TSplashLayout ComputeSplashLayout(const TSplashSettings& settings, int pictureWidth, int pictureHeight,
                                  int screenWidth, int screenHeight, int versionWidth, int versionHeight);

// The version text shown: VersionContent, or the product version of the
// running program when it is empty.
std::string SplashVersionText(const TSplashSettings& settings);

class QImage;
class QWidget;

// The splash window. Creating it builds the picture (the file named by
// "BitmapFileName" in the system folder, else the built-in picture) and
// the texts; Create places and shows them. When dialogs cannot be shown
// (silent or headless runs) no window is made at all.
class TSplashDialog {
public:
    explicit TSplashDialog(const TSplashSettings& settings = SplashSettings);
    ~TSplashDialog();
    TSplashDialog(const TSplashDialog&) = delete;
    TSplashDialog& operator=(const TSplashDialog&) = delete;

    // Places the window and its elements and shows it; false when no window
    // may be shown.
    bool Create();
    void Destroy();

    // Makes the fonts and the layout for a screen of the given size and
    // vertical resolution (Create does this with the real screen's values).
    void Prepare(int screenWidth, int screenHeight, int pixelsPerInch);
    // The window's content as Prepare laid it out; a null image before.
    QImage Render() const;

    // The picture's path ("" when the built-in picture is used) and the
    // layout computed by Create.
    const std::string& PicturePath() const { return picturePath_; }
    const TSplashLayout& Layout() const { return layout_; }
    const std::string& VersionText() const { return versionText_; }
    QWidget* Widget() const;

    // The window's drawing state (shared with the window's painter).
    struct TImpl;

private:
    TSplashSettings settings_;
    std::string picturePath_;
    std::string versionText_;
    TSplashLayout layout_;
    std::unique_ptr<TImpl> impl_;
};
