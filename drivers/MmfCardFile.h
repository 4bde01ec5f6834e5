// The memory-card file (.mmf) as our memory-card plug-in reads and writes
// it (docs/memory-card-files.md): an INI text (UTF-8; a value that is not
// valid UTF-8 is read in the ANSI code page) with the section CARD and one
// section per font (FONT0, FONT1, ...) and per picture (GRAPHIC0, ...),
// numbered without gaps. Besides the keys every memory-card file has, our
// plug-in keeps the font's file (FontFile), the picture's file (File),
// whether the item takes part in downloads (Selected), its sizes
// (EstimatedSize, DataSize) and the printer's number of a downloaded font
// (DownloadId).
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct TMmfFont {
    QString Name;
    int Size = 12;
    int Height = 0;
    int AveWidth = 0;
    bool Bold = false, Italic = false, StrikeOut = false, Underline = false;
    bool Downloaded = false;
    QString OrigFaceName;
    int Family = 0;
    QString FontFile;
    bool Selected = true;
    int EstimatedSize = 0;
    int DataSize = 0;
    int DownloadId = 0;
};

struct TMmfPicture {
    QString Name;
    int Width = 1;
    int Height = 1;
    bool Downloaded = false;
    int DownloadId = 0;
    QString File;
    bool Selected = true;
    int EstimatedSize = 0;
    int DataSize = 0;
};

struct TMmfCard {
    QString OrgName;
    QString Description;
    int CardSize = 0;
    std::vector<TMmfFont> Fonts;
    std::vector<TMmfPicture> Pictures;
};

// The largest card file read, and the most fonts and pictures taken.
constexpr size_t MaxMmfFileSize = 8 * 1024 * 1024;
constexpr int MaxMmfItems = 4096;

// Reads a card file's text. False, with the reason, for text that is not a
// card file (too large, a line that is neither a section, a key nor blank).
// Missing keys keep their defaults; numbers out of range count as missing.
bool ParseMmfCard(std::string_view bytes, TMmfCard& card, std::string* error = nullptr);
std::string WriteMmfCard(const TMmfCard& card);
