/*
 * Turns the bytes of picture files into QImages and back, and turns, mirrors and brightens
 * pictures in between. Decoding picks a reader by the first bytes: BMP and PCX have their own
 * path, everything else goes to Qt. For writing, BMP goes through ImageToDib, PCX through
 * EncodePcx24 and the rest through Qt. The bit count of a DIB travels beside the image:
 * DecodePicture reports it for BMP, EncodePicture stores it as a PNG text and BitCountOfPng reads
 * it back. Indexed pictures stay indexed through the transformations, and no state is kept between
 * calls.
 */
#include "components/ldibl/PictureOps.h"

#include "components/ldibl/LDibl.h"
#include "components/ldibl/Pcx.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Dib.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ldibl {

namespace {

// Text key under which a PNG made from a DIB keeps the DIB's bit count.
const char* const kBitCountKey = "DibBitCount";

// Always returns false, so that a caller can set the reason and leave in one statement.
bool PictureFail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Formats whose pixels are indexes into a colour table. Grayscale8 has no table and is treated
// separately in ImageToDib.
bool IsIndexed(const QImage& image)
{
    auto f = image.format();
    return f == QImage::Format_Indexed8 || f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
}

// An inch is 0.0254 m: 11811 dots per metre give 299.9994, rounded to 300. Rounding matters here,
// as cutting off would turn 300 dpi into 299. Zero or less means unknown and gives 0.
int DotsPerMeterToDpi(int dpm)
{
    return dpm > 0 ? int(std::lround(dpm * 0.0254)) : 0;
}

// Needs a colour not multiplied by alpha. A channel of 100 at alpha 51 gives (5100 + 52020 + 127)
// / 255 = 224; the 127 rounds to nearest. The result is opaque.
QRgb OverWhite(QRgb c)
{
    int a = qAlpha(c);
    auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

// Opaque RGB32, transparent parts laid over white.
QImage Opaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // ARGB32 rather than a premultiplied format, or OverWhite would apply alpha twice.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = OverWhite(line[x]);
    }
    return out.convertToFormat(QImage::Format_RGB32);
}

// Index of white in a colour table, added when missing and there is room,
// else the entry nearest to white.
int WhiteIndex(QList<QRgb>* table)
{
    // The comparison includes alpha, so a transparent white entry does not count as white.
    for (int i = 0; i < table->size(); ++i)
        if ((*table)[i] == qRgb(255, 255, 255))
            return i;
    // Indexes are stored in one byte, so the table may not pass 256 entries. The caller has to set
    // the changed table on its image.
    if (table->size() < 256) {
        table->append(qRgb(255, 255, 255));
        return int(table->size() - 1);
    }
    // Nearest means the largest sum of red, green and blue; of equal sums the first entry wins.
    // Starting at -1 makes even an all-black table give a valid index.
    int best = 0, bestSum = -1;
    for (int i = 0; i < table->size(); ++i) {
        QRgb c = (*table)[i];
        int sum = qRed(c) + qGreen(c) + qBlue(c);
        if (sum > bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

// Quarter turns move the pixels exactly: dst(x, y) takes src(sx, sy).
template <typename Pixel>
void TurnQuarters(const QImage& src, QImage* dst, int angle)
{
    // The turn is counter-clockwise. At 90 degrees a 3 x 2 source fills a 2 x 3 target, and target
    // (0, 0) takes source (2, 0), the upper right corner. The caller must give dst the right sides
    // for the angle and a Pixel type as wide as the format's pixels.
    const int w = src.width(), h = src.height();
    for (int y = 0; y < dst->height(); ++y) {
        Pixel* out = reinterpret_cast<Pixel*>(dst->scanLine(y));
        for (int x = 0; x < dst->width(); ++x) {
            int sx, sy;
            switch (angle) {
            case 90:
                sx = w - 1 - y;
                sy = x;
                break;
            case 180:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            default: // 270
                sx = y;
                sy = h - 1 - x;
                break;
            }
            out[x] = reinterpret_cast<const Pixel*>(src.constScanLine(sy))[sx];
        }
    }
}

// Any other angle: every target pixel takes the source pixel under its
// centre, turned back about the picture's centre; outside the source, fill.
template <typename Pixel>
void TurnFree(const QImage& src, QImage* dst, double c, double s, Pixel fill)
{
    // Going from target to source leaves no holes, which moving source pixels forward would. The
    // direction is the same as in TurnQuarters. c and s are the cosine and sine of the angle.
    const double w = src.width(), h = src.height();
    const double cx = dst->width() / 2.0, cy = dst->height() / 2.0;
    for (int y = 0; y < dst->height(); ++y) {
        Pixel* out = reinterpret_cast<Pixel*>(dst->scanLine(y));
        const double v = y + 0.5 - cy;
        for (int x = 0; x < dst->width(); ++x) {
            const double u = x + 0.5 - cx;
            // floor, not a plain cast: -0.3 must become -1 and so fall outside, while a cast would
            // make it 0 and repeat the edge pixels.
            const double sx = std::floor(u * c - v * s + w / 2.0);
            const double sy = std::floor(u * s + v * c + h / 2.0);
            // Compared as doubles before the casts below, so the indexes are known to lie inside
            // the source.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                out[x] = fill;
            else
                out[x] = reinterpret_cast<const Pixel*>(src.constScanLine(int(sy)))[int(sx)];
        }
    }
}

// A picture of at most 256 colours as Format_Indexed8 with exactly those
// colours (transparent parts laid over white); others unchanged. GIF files
// are palette pictures, but Qt hands them over as true colour.
QImage IndexedWhenFew(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    if (rgb.isNull())
        return image;
    QImage out(rgb.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return image;
    // Maps a colour to its place in table, which fills in the order the colours first appear, from
    // the top left.
    QHash<QRgb, int> index;
    QList<QRgb> table;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* line = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Colours are counted after blending, so pixels that differ only in how they reach the
            // same colour over white share one entry.
            const QRgb c = OverWhite(in[x]);
            auto found = index.constFind(c);
            if (found == index.constEnd()) {
                // The 257th colour ends the attempt, and the picture goes back as it came, with
                // its alpha.
                if (table.size() == 256)
                    return image;
                found = index.insert(c, int(table.size()));
                table.append(c);
            }
            line[x] = uchar(*found);
        }
    }
    out.setColorTable(table);
    // A new QImage does not carry the resolution over, so it is copied by hand.
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

} // namespace

// Walks the chunk headers without decoding. The CRC values are not checked. DecodePicture calls
// this before Qt's reader sees the data.
bool PngChunksFit(const void* data, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t* b = static_cast<const uint8_t*>(data);
    if (!b || size < 8 || std::memcmp(b, signature, 8) != 0)
        return false;
    size_t at = 8;
    while (at < size) {
        // Length, type, data and CRC.
        if (size - at < 12)
            return false;
        // PNG stores lengths with the high byte first.
        const uint64_t length = (uint64_t(b[at]) << 24) | (uint64_t(b[at + 1]) << 16) | (uint64_t(b[at + 2]) << 8) |
                                uint64_t(b[at + 3]);
        // Written as a subtraction so that a huge length cannot overflow a sum. It cannot wrap
        // either, as at least 12 bytes are known to be left.
        if (length > size - at - 12)
            return false;
        // Bytes behind the end chunk are not looked at.
        if (std::memcmp(b + at + 4, "IEND", 4) == 0)
            return true;
        // 12 is the length, type and CRC fields of 4 bytes each. A header chunk of 13 data bytes
        // at position 8 leads to position 33.
        at += size_t(length) + 12;
    }
    // Reached when the last chunk ends exactly at the end of the data without an end chunk, which
    // passes here too.
    return true;
}

bool DecodePicture(const void* data, size_t size, QImage* image, int* bitCount, std::vector<uint8_t>* plainDib,
                   std::string* error)
{
    *bitCount = 0;
    // Both outputs are reset before any test and stay 0 and empty for pictures that are not BMP.
    // image, bitCount and plainDib must not be null; error may be.
    plainDib->clear();
    if (!data || size == 0)
        return PictureFail(error, "the picture file is empty");
    const uint8_t* b = static_cast<const uint8_t*>(data);

    if (size >= 2 && b[0] == 'B' && b[1] == 'M') {
        std::vector<uint8_t> packed;
        std::string reason;
        if (BmpFileToPackedDib(b, size, &packed, &reason)) {
            QImage decoded = PackedDibToQImage(packed.data(), packed.size(), &reason);
            if (decoded.isNull())
                return PictureFail(error, "damaged BMP file: " + reason);
            // The fields are read from the header before packed may be moved away below.
            const uint32_t biSize = ReadLE32(packed.data());
            // Signed, because a negative height marks rows stored from the top down.
            const int32_t height = int32_t(ReadLE32(packed.data() + 8));
            const uint16_t bits = ReadLE16(packed.data() + 14);
            const uint32_t compression = ReadLE32(packed.data() + 16);
            *bitCount = bits;
            // The DIB bytes are handed out only for the simplest layout: a 40-byte header,
            // uncompressed, bottom row first and not 16 bits. For other BMP files the caller gets
            // just the image and the bit count.
            if (biSize == 40 && compression == BI_RGB && height > 0 && bits != 16)
                *plainDib = std::move(packed);
            *image = decoded;
            return true;
        }
        // The old 12-byte core header is left to Qt's reader; any other
        // failure is damage.
        if (size < 18 || ReadLE32(b + 14) != 12)
            return PictureFail(error, "damaged BMP file: " + reason);
    }

    if (size >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && !PngChunksFit(b, size))
        return PictureFail(error, "damaged PNG file: a chunk runs past the data");

    if (LooksLikePcx(b, size)) {
        std::string reason;
        QImage decoded = DecodePcx(b, size, &reason);
        if (decoded.isNull())
            return PictureFail(error, "damaged PCX file: " + reason);
        *image = decoded;
        return true;
    }

    // This array refers to the caller's bytes without copying them, which is enough because the
    // buffer and reader end with this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return PictureFail(error, "not a picture that can be read, or a damaged one (" +
                               reader.errorString().toStdString() + ")");
    // Qt's reader hands a GIF over as true colour; with at most 256 colours it becomes indexed
    // again, so that ImageToDib can choose a small bit count.
    const bool gif = size >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0);
    *image = gif ? IndexedWhenFew(decoded) : decoded;
    return true;
}

std::vector<uint8_t> ImageToDib(const QImage& image, int minimumBits)
{
    if (image.isNull())
        return {};
    const int xDpi = DotsPerMeterToDpi(image.dotsPerMeterX());
    const int yDpi = DotsPerMeterToDpi(image.dotsPerMeterY());
    if (minimumBits <= 8) {
        if (IsIndexed(image)) {
            // Takes the smallest depth that is at least minimumBits and works: a minimum of 4
            // skips 1, tries 4 and then 8. An empty result moves on to the next depth, and if all
            // fail the 24-bit path at the end is used.
            for (int bits : {1, 4, 8}) {
                if (bits < minimumBits)
                    continue;
                std::vector<uint8_t> dib = IndexedImageToPackedDib(image, bits, xDpi, yDpi);
                if (!dib.empty())
                    return dib;
            }
        }
        if (image.format() == QImage::Format_Grayscale8)
            return QImageToPackedDib(image, 8, xDpi, yDpi);
    }
    // True colour comes out as 24 bits unless 32 is asked for, so a minimum of 16 also gives 24.
    return QImageToPackedDib(image, minimumBits == 32 ? 32 : 24, xDpi, yDpi);
}

QImage TransformImage(const QImage& image, int angle, bool mirror1, bool mirror2)
{
    if (image.isNull())
        return {};
    const bool indexed = IsIndexed(image);
    // Brings the pixels to one byte or one QRgb each, the two sizes the turning templates are used
    // with.
    QImage work = indexed ? image.convertToFormat(QImage::Format_Indexed8)
                          : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32);
    if (work.isNull())
        return {};
    // Mirroring comes before turning; swapping the two steps would change the result for most
    // angles. mirror1 swaps left and right, mirror2 top and bottom.
    if (mirror1 || mirror2)
        work = work.mirrored(mirror1, mirror2);

    // Brings the angle into 0 to 359, as % keeps the sign in C++: -90 becomes 270 and 450 becomes
    // 90.
    const int turn = ((angle % 360) + 360) % 360;
    if (turn == 0)
        return work.copy();

    QImage out;
    if (turn % 90 == 0) {
        const bool swap = turn != 180;
        out = QImage(swap ? work.height() : work.width(), swap ? work.width() : work.height(), work.format());
        if (out.isNull())
            return {};
        if (indexed) {
            out.setColorTable(work.colorTable());
            TurnQuarters<uchar>(work, &out, turn);
        } else {
            TurnQuarters<QRgb>(work, &out, turn);
        }
        // The axes change places in a quarter turn, so the resolutions must as well, or a picture
        // with unequal ones would change its printed proportions.
        out.setDotsPerMeterX(swap ? work.dotsPerMeterY() : work.dotsPerMeterX());
        out.setDotsPerMeterY(swap ? work.dotsPerMeterX() : work.dotsPerMeterY());
        return out;
    }

    const double radians = turn * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double w = work.width(), h = work.height();
    // The box that holds the turned picture: 100 x 50 at 30 degrees needs 111.6 x 93.3, so 112 x
    // 94. The small amount taken off keeps rounding noise just above a whole number from adding an
    // empty row or column.
    const double boxWidth = std::max(1.0, std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-6));
    const double boxHeight = std::max(1.0, std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-6));
    // Tested as doubles, before the sides become ints and before memory is taken.
    if (boxWidth * boxHeight > double(kMaxTurnedPixels))
        return {};
    const int width = int(boxWidth);
    const int height = int(boxHeight);
    out = QImage(width, height, work.format());
    if (out.isNull())
        return {};
    if (indexed) {
        // The corners the picture does not cover need a white index. WhiteIndex may add an entry,
        // so the table is set on the image only afterwards.
        QList<QRgb> table = work.colorTable();
        const int white = WhiteIndex(&table);
        out.setColorTable(table);
        TurnFree<uchar>(work, &out, c, s, uchar(white));
    } else {
        // The corners are opaque white even when the picture has an alpha channel.
        TurnFree<QRgb>(work, &out, c, s, qRgb(255, 255, 255));
    }
    out.setDotsPerMeterX(work.dotsPerMeterX());
    out.setDotsPerMeterY(work.dotsPerMeterY());
    return out;
}

QImage AdjustBrightness(const QImage& image, int level)
{
    if (image.isNull())
        return {};
    // No channel can change by more than 255, and the limit keeps v + level from overflowing. At
    // level 40 a channel of 230 becomes 255 and one of 10 becomes 50.
    level = std::clamp(level, -255, 255);
    auto adjust = [level](QRgb c) {
        auto channel = [level](int v) { return std::clamp(v + level, 0, 255); };
        return qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)), qAlpha(c));
    };
    // Changing the table recolours all pixels at once; the indexes, and with them the bit depth,
    // stay as they are.
    if (IsIndexed(image)) {
        QImage out = image.copy();
        QList<QRgb> table = out.colorTable();
        for (QRgb& c : table)
            c = adjust(c);
        out.setColorTable(table);
        return out;
    }
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = adjust(line[x]);
    }
    return out;
}

// *bytes is replaced only on success. bitCount is the minimum depth for BMP and a stored note for
// PNG, and has no effect on the other formats; option is used for JPEG alone.
bool EncodePicture(const QImage& image, int bitCount, int format, int option, std::vector<uint8_t>* bytes,
                   std::string* error)
{
    if (image.isNull())
        return PictureFail(error, "no picture");
    const int xDpi = DotsPerMeterToDpi(image.dotsPerMeterX());
    const int yDpi = DotsPerMeterToDpi(image.dotsPerMeterY());

    if (format == LDIBL_FORMAT_BMP) {
        std::vector<uint8_t> dib = ImageToDib(image, bitCount);
        std::vector<uint8_t> file = PackedDibToBmpFile(dib.data(), dib.size());
        if (file.empty())
            return PictureFail(error, "the picture cannot be made a BMP file");
        *bytes = std::move(file);
        return true;
    }
    if (format == LDIBL_FORMAT_PCX) {
        std::vector<uint8_t> pcx = EncodePcx24(image, xDpi, yDpi);
        if (pcx.empty())
            return PictureFail(error, "the picture is too large for a PCX file");
        *bytes = std::move(pcx);
        return true;
    }

    const char* qtFormat = format == LDIBL_FORMAT_PNG    ? "png"
                           : format == LDIBL_FORMAT_JPEG ? "jpeg"
                           : format == LDIBL_FORMAT_TIFF ? "tiff"
                                                         : nullptr;
    // Which formats Qt can write depends on the plugins present at run time. A format without a
    // name above is refused here as well.
    if (!qtFormat || !QImageWriter::supportedImageFormats().contains(qtFormat))
        return PictureFail(error, "this picture format cannot be written here");
    // A shared copy: setting the text below detaches it, so the caller's image stays unchanged.
    QImage picture = image;
    // JPEG has no alpha, so transparent parts are laid over white first.
    if (format == LDIBL_FORMAT_JPEG)
        picture = Opaque(image);
    if (format == LDIBL_FORMAT_PNG && bitCount > 0)
        picture.setText(kBitCountKey, QString::number(bitCount));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    // A quality outside 1 to 100 falls back to 90.
    if (format == LDIBL_FORMAT_JPEG)
        writer.setQuality(option >= 1 && option <= 100 ? option : 90);
    if (!writer.write(picture))
        return PictureFail(error, "the picture cannot be encoded: " + writer.errorString().toStdString());
    bytes->assign(encoded.begin(), encoded.end());
    return true;
}

// Of the formats Qt writes, only TIFF is looked up here; EncodePicture looks up PNG and JPEG too
// when it writes.
bool CanWriteFormat(int format)
{
    switch (format) {
    case LDIBL_FORMAT_BMP:
    case LDIBL_FORMAT_PNG:
    case LDIBL_FORMAT_JPEG:
    case LDIBL_FORMAT_PCX:
        return true;
    case LDIBL_FORMAT_TIFF:
        return QImageWriter::supportedImageFormats().contains("tiff");
    default:
        return false;
    }
}

int FormatFromExtension(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder name: "pics.v2/logo" has no extension.
    // Both kinds of slash count.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return LDIBL_FORMAT_BY_EXTENSION;
    std::string ext = path.substr(dot + 1);
    // The cast is needed because tolower is undefined for negative values, which bytes above 127
    // can be as char.
    for (char& ch : ext)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "bmp" || ext == "dib" || ext == "rle")
        return LDIBL_FORMAT_BMP;
    if (ext == "png")
        return LDIBL_FORMAT_PNG;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif")
        return LDIBL_FORMAT_JPEG;
    if (ext == "pcx")
        return LDIBL_FORMAT_PCX;
    if (ext == "tif" || ext == "tiff")
        return LDIBL_FORMAT_TIFF;
    return LDIBL_FORMAT_BY_EXTENSION;
}

std::string NativePicturePath(const char* path)
{
    std::string text = path ? path : "";
    // Text that is valid UTF-8, plain ASCII included, is kept; anything else is read as ANSI. This
    // must happen before ToNativePath, which gets UTF-8 either way. A null path is treated as an
    // empty one.
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8())
        text = AnsiToUtf8(text);
    return ToNativePath(text);
}

int BitCountOfPng(const QImage& image)
{
    bool ok = false;
    // A picture without the text, or with one that is not a number, leaves ok false and gives 0.
    // So does a number that is not one of the listed depths, such as 7.
    int bits = image.text(kBitCountKey).toInt(&ok);
    return ok && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ? bits : 0;
}

} // namespace ldibl
