// A small PDF writer for pages that are a picture with their texts beneath
// it: each page holds its texts, invisible (they can be searched and
// copied), and over them the part of the page raster that holds drawing, as
// a one-bit mask painted black (deflated) or, for a page with colours or
// greys, as a deflated RGB picture. The pages go to the device as they come;
// the font, the page tree and the cross-reference table follow the last one.
//
// Texts use one font, a subset of a system font embedded with the glyphs
// the document uses (PdfFontSubset.h), whose codes map to the characters
// they stand for, so any character can be searched.
#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QIODevice;
class TPackedRaster;

class TPdfPageWriter {
public:
    // Pages of widthMm x lengthMm whose rasters have dpi dots per inch.
    TPdfPageWriter(QIODevice* out, double widthMm, double lengthMm, int dpi);
    ~TPdfPageWriter();
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;

    struct Text {
        std::u32string Chars;
        QRectF Cell;       // device pixels
        double Dx = 1, Dy = 0;
    };
    // The document's title, before the first page.
    void SetTitle(const std::string& utf8) { title_ = utf8; }
    // A page whose raster is black and white: the packed rows, of which the
    // bytes first .. last of rows top .. bottom hold every black dot (no
    // picture for top > bottom); outside changed (device pixels) the raster
    // is that of the page added before it. Pages that differ from an
    // earlier one in a small part share that page's picture and carry only
    // the part, painted over it.
    bool AddMaskPage(const TPackedRaster& raster, int top, int bottom, int first, int last, const QRect& changed,
                     const std::vector<Text>& texts);
    // A page in colour: the part of the raster given (device pixels).
    bool AddColourPage(const QImage& page, const QRect& part, const std::vector<Text>& texts);
    // Ends the document (a blank page when none came); false when a write
    // failed on the way.
    bool Finish();
    int Pages() const { return int(pages_.size()); }

private:
    int NewObject();
    void BeginObject(int id);
    void Write(const char* data, size_t size);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    bool Deflate(const uint8_t* data, size_t size);
    std::string TextOps(const std::vector<Text>& texts);
    // Writes the page's content and its resources beside the font.
    bool WritePage(const std::string& content, const std::string& images);
    // Writes the deflated bytes as an image object whose dictionary starts
    // as given; its number.
    int WriteImage(const std::string& dictionary);
    // Deflates bytes first .. last of rows top .. bottom and writes them as a
    // mask object; 0 when deflating failed.
    int WriteMask(const TPackedRaster& raster, int top, int bottom, int first, int last);
    // Where a picture of these device dots goes, and one of bytes first ..
    // last of rows top .. bottom.
    std::string Placement(const QRect& dots) const;
    std::string Placement(int top, int bottom, int first, int last) const;

    QIODevice* out_;
    double widthPt_, heightPt_, scale_;
    int64_t offset_ = 0;
    bool failed_ = false;
    std::vector<int64_t> offsets_;   // of object i + 1
    std::vector<int> pages_;
    std::map<char32_t, uint16_t> codes_;
    std::string title_;
    int pagesId_ = 0, fontId_ = 0;
    struct Stream;
    std::unique_ptr<Stream> z_;
    std::vector<uint8_t> packed_, deflated_;
    // The picture of an earlier page that later pages share, and what
    // changed since that page (device pixels).
    struct Shared {
        int Id = 0;          // 0: none
        int Width = 0, Height = 0;
        std::string Placement;
        int64_t Bytes = 0;   // of its rows
        QRect Since;
    } shared_;
};
