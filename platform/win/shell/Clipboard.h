// The system clipboard's picture formats: device-independent bitmaps
// (CF_DIB), bitmaps (CF_BITMAP), Windows metafiles with their mapping mode
// and extent (CF_METAFILEPICT), enhanced metafiles (CF_ENHMETAFILE) and
// palettes (CF_PALETTE), over the application's Qt clipboard.
//
// Each format is kept under a private MIME type in its Windows byte form;
// a bitmap put on the clipboard is offered as an image to other programs
// too, and an image that another program put there reads as CF_BITMAP:
// decoded by the windowing system, or in its file form (image/png,
// image/bmp, image/jpeg).
// What is read back is checked against its format: damaged data read as
// absent.
#pragma once

#include "platform/win/metafile/Metafile.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <vector>

class QImage;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;

class TClipboard {
public:
    // False without a GUI application (then nothing is read or written).
    bool IsOpen() const;
    bool IsClipboardFormatAvailable(UINT format) const;
    // Empties the clipboard.
    void EmptyClipboard();

    // A packed DIB (checked); empty when there is none or it is damaged.
    std::vector<uint8_t> GetDib() const;
    // The clipboard's image; a null image when there is none.
    QImage GetBitmap() const;
    // A new metafile (the caller deletes it) with its mapping mode and
    // extent; a null handle when there is none or it does not load.
    HMETAFILE GetMetaFilePict(LONG* mm, LONG* xExt, LONG* yExt) const;
    // A new enhanced metafile (the caller deletes it), or null.
    HENHMETAFILE GetEnhMetaFile() const;
    // The palette's entries; empty when there is none.
    std::vector<PALETTEENTRY> GetPalette() const;

    // The bytes of a registered (private) format, kept under the format's
    // registered name as MIME type; empty when the clipboard has none.
    std::vector<uint8_t> GetData(UINT format) const;
    // Puts the bytes of a registered format beside what the clipboard holds.
    void SetData(UINT format, const std::vector<uint8_t>& bytes);

    // Each adds its format to what the clipboard holds.
    void SetDib(const std::vector<uint8_t>& packedDib);
    void SetMetaFilePict(LONG mm, LONG xExt, LONG yExt, HMETAFILE metafile);
    void SetEnhMetaFile(HENHMETAFILE metafile);
    void SetPalette(const std::vector<PALETTEENTRY>& entries);
};
