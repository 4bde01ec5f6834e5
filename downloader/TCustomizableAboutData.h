// The look of the about box and the splash window, read from the optional
// "setup.ini" in the downloader's program folder (sections "About" and
// "Splash"), so that a reseller can brand the window without rebuilding it:
// a picture with margins and a colour around it, and four text elements
// (application name, version, free text, web link), each with its place,
// font, size, style and colour.
//
// Colours are written "$RRGGBB" (see ParseAboutColor). The designer's own
// "Splash" section writes them the other way round, so the two programs
// never share one setup.ini: each reads the one in its own program folder.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <QString>

#include <cstdint>

// A colour text: an optional leading "$", then two hexadecimal digits each
// for red, green and blue (characters after the sixth are ignored). The
// Windows colour red + 256 x green + 65536 x blue; black (0) when a part is
// empty or not hexadecimal.
COLORREF ParseAboutColor(const QString& text);

class TCustomizableAboutData {
public:
    // Limits of the numbers read; a number outside them, or a text that is
    // not a number, gives the field's default.
    static constexpr int32_t MaxPlace = 32767;     // positions, widths, margins
    static constexpr int32_t MaxFontSize = 500;    // points
    static constexpr int MaxValueLength = 1 << 20; // characters of one value

    explicit TCustomizableAboutData(const QString& folderPath);

    QString FolderPath;
    QString IniFileName;
    QString WindowTitle;
    QString BitmapFileName;
    int32_t AdditionalSpaceBottom;
    int32_t AdditionalSpaceLeft;
    int32_t AdditionalSpaceTop;
    int32_t AdditionalSpaceRight;
    QString AdditionalSpaceColor;
    int32_t WWWLinkTop;
    int32_t WWWLinkLeft;
    bool WWWLinkBold;
    bool WWWLinkItalic;
    bool WWWLinkUnderline;
    int32_t WWWLinkSize;
    QString WWWLinkColor;
    QString WWWLinkContent;
    QString WWWLinkFont;
    QString WWWLink;
    int32_t ApplicationNameTop;
    int32_t ApplicationNameLeft;
    bool ApplicationNameBold;
    bool ApplicationNameItalic;
    bool ApplicationNameUnderline;
    int32_t ApplicationNameSize;
    QString ApplicationNameColor;
    QString ApplicationNameContent;
    QString ApplicationNameFont;
    int32_t ApplicationNameWidth;
    int32_t VersionTop;
    int32_t VersionLeft;
    bool VersionBold;
    bool VersionItalic;
    bool VersionUnderline;
    int32_t VersionSize;
    QString VersionColor;
    QString VersionContent;
    QString VersionFont;
    int32_t VersionWidth;
    int32_t TextTop;
    int32_t TextLeft;
    bool TextBold;
    bool TextItalic;
    bool TextUnderline;
    int32_t TextSize;
    QString TextColor;
    QString TextContent;
    QString TextFont;
    int32_t TextWidth;

    // The placeholder address of the web link.
    static constexpr const char* DefaultWWWLink = "www.example.com";

    // Every field to its default.
    void SetDefaults();
    // Reads every key of the section (missing keys give their defaults).
    // Answers true, with all defaults, when the file does not exist, and
    // false after reading it.
    bool Load(const QString& section);
    void LoadAbout();
    void LoadSplash();

    // The file read: FolderPath with a delimiter, then IniFileName.
    QString IniFilePath() const;
};
