/*
 * Converts pictures between QImage and Windows device-independent bitmaps, held as packed blocks
 * (header, colour table and bits in one piece), as global memory or as BMP files. Reading checks
 * the header first, then uses it to size the colour table and bits against the bytes present, and
 * only then allocates and decodes. Writing reduces the image to a plane of colour indexes or to
 * opaque RGB, then stores it bottom row first behind a 40-byte header. Failures give an empty
 * result or false, and the reading side can also put a message in an optional string. The size
 * helpers at the end of the reading chain must agree with the layout the encoders write, since
 * both sides find the bits through them.
 */
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiPrivate.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace gdi;

namespace {

// Pictures larger than this are refused before anything is allocated: a
// length read from damaged data must not take the process down. A label at
// 1200 dots per inch a metre long is still well below both limits.
constexpr int64_t kMaxDimension = int64_t(1) << 18;
// The side limit alone is not enough: 262144 x 262144 pixels would pass it, yet take 2^38 bytes at
// four bytes a pixel.
constexpr uint64_t kMaxImageBytes = uint64_t(512) << 20;
// Colour tables never hold more entries than an 8-bit picture can index.
constexpr DWORD kMaxColors = 256;
// The longest header form we know is 124 bytes; anything far beyond is damage.
constexpr DWORD kMaxHeaderSize = 1024;

// Returns false in every case so that a bool function can report and leave in one statement;
// functions that return an image call it and then return an empty one. A null error drops the
// text.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The text is cut at 255 characters. The arguments go through C varargs, so their types must match
// the format exactly, which is why callers cast DWORD and LONG values first.
template <typename... Args>
std::string Format(const char* fmt, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// Needs 40 readable bytes whatever biSize says; callers that know the length of their data test
// for that before calling. Fields beyond the first 40 bytes of a longer header are left to
// GetMasks.
BITMAPINFOHEADER ReadHeader(const void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    BITMAPINFOHEADER h;
    h.biSize = ReadLE32(b + 0);
    h.biWidth = LONG(ReadLE32(b + 4));
    h.biHeight = LONG(ReadLE32(b + 8));
    h.biPlanes = ReadLE16(b + 12);
    h.biBitCount = ReadLE16(b + 14);
    h.biCompression = ReadLE32(b + 16);
    h.biSizeImage = ReadLE32(b + 20);
    h.biXPelsPerMeter = LONG(ReadLE32(b + 24));
    h.biYPelsPerMeter = LONG(ReadLE32(b + 28));
    h.biClrUsed = ReadLE32(b + 32);
    h.biClrImportant = ReadLE32(b + 36);
    return h;
}

// Mirror of ReadHeader with the same offsets; a change to one must be made in the other. Writes 40
// bytes, regardless of h.biSize.
void WriteHeader(BYTE* b, const BITMAPINFOHEADER& h)
{
    WriteLE32(b + 0, h.biSize);
    WriteLE32(b + 4, DWORD(h.biWidth));
    WriteLE32(b + 8, DWORD(h.biHeight));
    WriteLE16(b + 12, h.biPlanes);
    WriteLE16(b + 14, h.biBitCount);
    WriteLE32(b + 16, h.biCompression);
    WriteLE32(b + 20, h.biSizeImage);
    WriteLE32(b + 24, DWORD(h.biXPelsPerMeter));
    WriteLE32(b + 28, DWORD(h.biYPelsPerMeter));
    WriteLE32(b + 32, h.biClrUsed);
    WriteLE32(b + 36, h.biClrImportant);
}

bool IsRle(const BITMAPINFOHEADER& h)
{
    return h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
}

int64_t AbsHeight(const BITMAPINFOHEADER& h)
{
    // Widened before the sign is turned, because the most negative LONG has no positive
    // counterpart in 32 bits.
    return h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
}

// Bytes the decoded picture takes as a QImage (see DibToQImage for the formats).
uint64_t DecodedBytes(const BITMAPINFOHEADER& h)
{
    // The width must already be known to be positive, or the cast would turn it into a huge
    // number.
    uint64_t w = uint64_t(h.biWidth), rows = uint64_t(AbsHeight(h));
    // Lines are rounded up to four bytes: 33 pixels at 1 bit take 8 bytes. A 4-bit picture counts
    // one byte per pixel because it is decoded to Indexed8, and anything above 8 bits counts four.
    uint64_t line = h.biBitCount == 1 ? (w + 31) / 32 * 4 : h.biBitCount <= 8 ? (w + 3) / 4 * 4 : w * 4;
    return line * rows;
}

// Checks of the header alone, before any byte after it is looked at.
bool CheckHeader(const BITMAPINFOHEADER& h, std::string* error)
{
    // 12 is also below 40, so this test has to come first for the more exact message to be given.
    if (h.biSize == 12)
        return Fail(error, "DIB uses the old 12-byte core header, which is not supported");
    if (h.biSize < 40)
        return Fail(error, Format("DIB header size %u is below 40 bytes", unsigned(h.biSize)));
    if (h.biSize > kMaxHeaderSize)
        return Fail(error, Format("DIB header size %u is not a bitmap header", unsigned(h.biSize)));
    if (h.biWidth < 1)
        return Fail(error, Format("DIB width %d is not positive", int(h.biWidth)));
    if (h.biHeight == 0)
        return Fail(error, "DIB height is 0");
    // Keeps both sides at or below 2^18, so the later casts of the height to int and the products
    // of width, depth and height stay in range.
    if (h.biWidth > kMaxDimension || AbsHeight(h) > kMaxDimension)
        return Fail(error, Format("DIB of %d x %lld pixels is too large", int(h.biWidth), (long long)AbsHeight(h)));
    if (h.biPlanes != 1)
        return Fail(error, Format("DIB has %u planes; 1 is required", unsigned(h.biPlanes)));
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return Fail(error, Format("DIB with %u bits per pixel is not supported", unsigned(h.biBitCount)));
    }
    switch (h.biCompression) {
    case BI_RGB:
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (h.biBitCount != (h.biCompression == BI_RLE8 ? 8 : 4))
            return Fail(error, Format("RLE%u compression with %u bits per pixel",
                                      h.biCompression == BI_RLE8 ? 8u : 4u, unsigned(h.biBitCount)));
        // DecodeRle fills from the bottom row upward and CheckPacked hands it biHeight unchanged,
        // so a negative height must not get past here.
        if (h.biHeight < 0)
            return Fail(error, "RLE-compressed DIB cannot be top-down");
        break;
    case BI_BITFIELDS:
        if (h.biBitCount != 16 && h.biBitCount != 32)
            return Fail(error, Format("colour masks with %u bits per pixel", unsigned(h.biBitCount)));
        break;
    default:
        return Fail(error, Format("DIB compression %u is not supported", unsigned(h.biCompression)));
    }
    // Applies to true-colour pictures too, which may carry an optional table. With the header
    // limit it keeps DibHeaderSize at or below 1024 + 4 * 256 = 2048 bytes.
    if (h.biClrUsed > kMaxColors)
        return Fail(error, Format("DIB colour count %u is above 256", unsigned(h.biClrUsed)));
    if (DecodedBytes(h) > kMaxImageBytes)
        return Fail(error, Format("DIB of %d x %lld pixels is too large", int(h.biWidth), (long long)AbsHeight(h)));
    return true;
}

// One colour channel described by a mask of contiguous bits.
struct Channel {
    // Zero bits means that the channel is absent, which is a valid state and the one a fresh
    // Channel has.
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Brings the channel to 0..255 with rounding: a 5-bit value of 16 becomes (16 * 255 + 15) / 31
    // = 132, and 31 becomes 255. For a channel without bits the caller's absent value is returned,
    // 0 for colours and 255 for alpha in Decode.
    int Value(uint32_t pixel, int absent) const
    {
        if (bits == 0)
            return absent;
        uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top eight bits, so a 10-bit 1023 becomes 255. Leaving here also
        // keeps the shift below from reaching 32 and the product from overflowing.
        if (bits >= 8)
            return int(v >> (bits - 8));
        uint32_t max = (1u << bits) - 1;
        return int((v * 255 + max / 2) / max);
    }
};

// The mask 0x07E0 gives shift 5 and 6 bits, and 0x07E0 >> 5 equals 63, so it passes. 0x0F0F has 8
// bits set but is not 255 after its shift of 0, so it is refused.
bool MakeChannel(uint32_t mask, Channel* c)
{
    *c = Channel{};
    // An empty mask must leave early: countr_zero would give 32, and shifting a 32-bit value by
    // that much is undefined.
    if (mask == 0)
        return true;
    c->mask = mask;
    c->shift = std::countr_zero(mask);
    c->bits = std::popcount(mask);
    // The bits of a mask must be contiguous.
    return (mask >> c->shift) == ((c->bits == 32) ? 0xFFFFFFFFu : ((1u << c->bits) - 1));
}

// When alpha has no bits the picture is opaque, and Decode chooses RGB32 instead of ARGB32.
struct Masks {
    Channel red, green, blue, alpha;
};

// The colour masks of a 16- or 32-bit DIB: the fixed 5-5-5 and 8-8-8 layouts
// for BI_RGB, else the three masks after a 40-byte header or inside a longer
// one (which may add an alpha mask). info must hold DibHeaderSize bytes.
bool GetMasks(const BITMAPINFOHEADER& h, const BYTE* info, Masks* m, std::string* error)
{
    // The alpha mask stays 0 unless a header of at least 56 bytes brings one, so the fourth byte
    // of a plain 32-bit pixel is ignored.
    uint32_t r, g, b, a = 0;
    if (h.biCompression != BI_BITFIELDS) {
        if (h.biBitCount == 16)
            r = 0x7C00, g = 0x03E0, b = 0x001F;
        else
            r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    } else {
        // Headers of 52 bytes and more hold the masks at offset 40. For shorter ones the masks
        // follow the header, and DibColorCount counts them there as three extra entries.
        const BYTE* p = h.biSize >= 52 ? info + 40 : info + h.biSize;
        r = ReadLE32(p);
        g = ReadLE32(p + 4);
        b = ReadLE32(p + 8);
        if (h.biSize >= 56)
            a = ReadLE32(info + 52);
    }
    // Joining the masks tests all four at once: a bit above 15 in any of them lifts the result
    // over 0xFFFF.
    if (h.biBitCount == 16 && ((r | g | b | a) > 0xFFFF))
        return Fail(error, "16-bit DIB has colour masks wider than 16 bits");
    if (!MakeChannel(r, &m->red) || !MakeChannel(g, &m->green) || !MakeChannel(b, &m->blue) ||
        !MakeChannel(a, &m->alpha))
        return Fail(error, "DIB colour mask bits are not contiguous");
    return true;
}

// Walks run-length encoded bits (RLE8, or RLE4 when four is set) into an
// Indexed8 picture of width x height (bottom row first); with out null it
// only checks. Pixels right of the width are clipped, as Windows does; a run
// above the last row, a code cut short or an absolute run past the end of the
// data is damage. Data that end between two codes end the picture.
bool DecodeRle(const BYTE* src, size_t n, bool four, int width, int height, QImage* out, int* maxIndex,
               std::string* error)
{
    size_t i = 0;
    // 64 bits wide because a long stream of runs, line ends and deltas can push the position far
    // beyond the picture without being refused at once.
    int64_t x = 0, y = 0;
    auto put = [&](int v) {
        if (x < width) {
            if (out)
                out->scanLine(int(height - 1 - y))[x] = uchar(v);
            *maxIndex = std::max(*maxIndex, v);
        }
        ++x;
    };
    for (;;) {
        // Also accepts an empty stream, which leaves the picture as the caller filled it.
        if (i == n)
            return true;
        if (n - i < 2)
            return Fail(error, Format("RLE data end inside a code at byte %zu", i));
        size_t at = i;
        BYTE count = src[i], value = src[i + 1];
        i += 2;
        // An encoded run. In RLE4 the two nibbles alternate, so count 5 with value 0x12 gives the
        // pixels 1, 2, 1, 2, 1.
        if (count != 0) {
            if (y >= height)
                return Fail(error, Format("RLE run at byte %zu lies past the last row", at));
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            // y is not tested here, since a stream may close its last row with an end of line
            // before the end of the bitmap. A run that follows is refused by its own row test.
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // move right and up
            if (n - i < 2)
                return Fail(error, Format("RLE delta at byte %zu is cut short", at));
            x += src[i];
            y += src[i + 1];
            i += 2;
            // Landing exactly on height is allowed, as after the last end of line; drawing from
            // there is not.
            if (y > height)
                return Fail(error, Format("RLE delta at byte %zu moves past the last row", at));
            break;
        default: { // absolute run of value pixels, padded to a 16-bit boundary
            // Counted without the padding: 5 pixels in RLE4 take 3 bytes, and the padding later
            // makes it 4.
            size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            if (n - i < bytes)
                return Fail(error, Format("RLE absolute run at byte %zu passes the end of the data", at));
            if (y >= height)
                return Fail(error, Format("RLE run at byte %zu lies past the last row", at));
            const BYTE* p = src + i;
            for (int k = 0; k < value; ++k)
                put(four ? ((k & 1) ? (p[k / 2] & 15) : (p[k / 2] >> 4)) : p[k]);
            i += bytes + (bytes & 1);
            // The padding byte may be absent at the very end of the data. Without the clamp i
            // would pass n, the test for the end would miss, and n - i would wrap to a huge value.
            i = std::min(i, n);
            break;
        }
        }
    }
}

// Bytes of RLE data to walk: biSizeImage, or all that is there when it is 0.
bool RleLength(const BITMAPINFOHEADER& h, size_t available, size_t* length, std::string* error)
{
    // A biSizeImage smaller than the space present is accepted, and the bytes after it are not
    // walked.
    if (h.biSizeImage > available)
        return Fail(error, Format("RLE bits of %u bytes but only %zu bytes present", unsigned(h.biSizeImage), available));
    *length = h.biSizeImage ? h.biSizeImage : available;
    return true;
}

// Checks the header, colour table and bit lengths of a packed DIB; the RLE
// stream itself too when walkRle is set.
bool CheckPacked(const void* data, size_t size, bool walkRle, BITMAPINFOHEADER* header, size_t* headerSize,
                 std::string* error)
{
    // header and headerSize are written only on success, so callers must not use them after a
    // false return.
    if (!data)
        return Fail(error, "no DIB data");
    if (size < 4)
        return Fail(error, Format("DIB of %zu bytes is too short for a header", size));
    DWORD biSize = ReadLE32(data);
    // Only a plausible size is compared with the data here. An implausible one goes on to
    // CheckHeader, whose message names the real trouble.
    if (biSize >= 40 && biSize <= kMaxHeaderSize && biSize > size)
        return Fail(error, Format("DIB header of %u bytes but only %zu bytes present", unsigned(biSize), size));
    // Catches a biSize above kMaxHeaderSize, which the test before lets through; ReadHeader still
    // needs its 40 bytes.
    if (size < 40 && biSize >= 40)
        return Fail(error, Format("DIB of %zu bytes is too short for a header", size));
    BITMAPINFOHEADER h{};
    // Below 40 only biSize is filled in, which is enough because CheckHeader rejects all such
    // sizes before it looks at another field.
    if (biSize >= 40)
        h = ReadHeader(data);
    else
        h.biSize = biSize;
    if (!CheckHeader(h, error))
        return false;
    size_t hs = DibHeaderSize(h);
    if (hs > size)
        return Fail(error, Format("DIB colour table of %zu entries runs past the end (%zu bytes needed, %zu present)",
                                  DibColorCount(h), hs, size));
    const BYTE* base = static_cast<const BYTE*>(data);
    // The masks are either inside the header or counted in hs, so the size test above has made
    // them readable.
    if (h.biBitCount > 8) {
        Masks m;
        if (!GetMasks(h, base, &m, error))
            return false;
    }
    size_t available = size - hs;
    if (IsRle(h)) {
        size_t length;
        if (!RleLength(h, available, &length, error))
            return false;
        // PackedDibToQImage leaves this out because Decode walks the same stream itself and
        // reports the same damage.
        if (walkRle) {
            int maxIndex = 0;
            if (!DecodeRle(base + hs, length, h.biCompression == BI_RLE4, h.biWidth, int(h.biHeight), nullptr,
                           &maxIndex, error))
                return false;
        }
    } else {
        // More bytes than needed are fine. Blocks from GlobalAlloc can be larger than requested,
        // so trailing bytes are to be expected.
        size_t need = DibImageSize(h);
        if (need > available)
            return Fail(error, Format("DIB bits are cut short: %zu bytes needed, %zu present", need, available));
    }
    *header = h;
    *headerSize = hs;
    return true;
}

// Pads a decoded colour table so that every index used shows a colour
// (black for the missing ones); a 1-bit picture always gets two entries.
void FixColorTable(QImage* image, QList<QRgb> table, int maxIndex, int minimum)
{
    // With 10 colours and a highest index of 12 the table grows to 13 entries. A table that is
    // already long enough is kept whole.
    int needed = std::max(maxIndex + 1, minimum);
    while (table.size() < needed)
        table.append(qRgb(0, 0, 0));
    image->setColorTable(table);
}

// Common last step of both reading functions. h must have passed CheckHeader, and info must point
// at the header itself with its masks and colour table behind it, since they are read from there
// without a length. Only bits is checked against a size. Gives a null image and a message on
// failure.
QImage Decode(const BITMAPINFOHEADER& h, const BYTE* info, const BYTE* bits, size_t bitsSize, std::string* error)
{
    const int width = h.biWidth;
    const int height = int(AbsHeight(h));
    const bool bottomUp = h.biHeight > 0;
    const size_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);

    if (!bits) {
        Fail(error, "no DIB bits");
        return {};
    }

    QList<QRgb> table;
    if (h.biBitCount <= 8) {
        size_t count = DibColorCount(h);
        // Table entries are stored blue, green, red and a fourth byte that is ignored. Their
        // number comes from DibColorCount, the same count the size checks use.
        const BYTE* p = info + h.biSize;
        for (size_t i = 0; i < count; ++i, p += 4)
            table.append(qRgb(p[2], p[1], p[0]));
    }

    QImage image;
    int maxIndex = 0;
    if (IsRle(h)) {
        size_t length;
        if (!RleLength(h, bitsSize, &length, error))
            return {};
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull()) {
            Fail(error, "not enough memory for the picture");
            return {};
        }
        // A new QImage has undefined pixels, and a stream can skip some through deltas, early line
        // ends or an early end. Those show colour 0.
        image.fill(0);
        if (!DecodeRle(bits, length, h.biCompression == BI_RLE4, width, height, &image, &maxIndex, error))
            return {};
        FixColorTable(&image, table, maxIndex, 0);
    } else {
        // Cannot overflow: for each accepted depth a stored row is no longer than the decoded line
        // that CheckHeader measured against kMaxImageBytes.
        size_t need = rowBytes * size_t(height);
        if (need > bitsSize) {
            Fail(error, Format("DIB bits are cut short: %zu bytes needed, %zu present", need, bitsSize));
            return {};
        }
        QImage::Format format = h.biBitCount == 1 ? QImage::Format_Mono
                                : h.biBitCount <= 8 ? QImage::Format_Indexed8
                                                     : QImage::Format_RGB32;
        Masks masks;
        if (h.biBitCount > 8) {
            if (!GetMasks(h, info, &masks, error))
                return {};
            if (masks.alpha.bits)
                format = QImage::Format_ARGB32;
        }
        image = QImage(width, height, format);
        if (image.isNull()) {
            Fail(error, "not enough memory for the picture");
            return {};
        }
        for (int row = 0; row < height; ++row) {
            // Turns the order of rows: in a bottom-up picture of height 10, row 0 of the image is
            // stored row 9. A top-down one is read straight through.
            const BYTE* src = bits + size_t(bottomUp ? height - 1 - row : row) * rowBytes;
            uchar* dst = image.scanLine(row);
            switch (h.biBitCount) {
            case 1:
                // Both sides keep the leftmost pixel in the highest bit, so lines can be copied
                // whole. The smaller of the two line lengths bounds the copy. Indexes are not
                // tracked here, so maxIndex stays 0.
                std::memcpy(dst, src, std::min<size_t>(rowBytes, size_t(image.bytesPerLine())));
                break;
            case 4:
                for (int x = 0; x < width; ++x) {
                    // The left pixel of a pair is in the high nibble: byte 0x3A gives 3, then 10.
                    int v = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
                    dst[x] = uchar(v);
                    maxIndex = std::max(maxIndex, v);
                }
                break;
            case 8:
                for (int x = 0; x < width; ++x) {
                    dst[x] = src[x];
                    maxIndex = std::max(maxIndex, int(src[x]));
                }
                break;
            case 24: {
                QRgb* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < width; ++x, src += 3)
                    out[x] = qRgb(src[2], src[1], src[0]);
                break;
            }
            default: { // 16 and 32 bits through the masks
                QRgb* out = reinterpret_cast<QRgb*>(dst);
                const int step = h.biBitCount / 8;
                for (int x = 0; x < width; ++x, src += step) {
                    // A 16-bit pixel is widened to 32 bits so that the same masks and shifts serve
                    // both depths.
                    uint32_t p = step == 2 ? ReadLE16(src) : ReadLE32(src);
                    out[x] = qRgba(masks.red.Value(p, 0), masks.green.Value(p, 0), masks.blue.Value(p, 0),
                                   masks.alpha.Value(p, 255));
                }
                break;
            }
            }
        }
        // Because 1-bit lines are copied without looking at the indexes, the minimum of 2 stands
        // in for the missing maxIndex.
        if (h.biBitCount <= 8)
            FixColorTable(&image, table, maxIndex, h.biBitCount == 1 ? 2 : 0);
    }
    // Zero or negative means that no resolution is given, and the image then keeps its default.
    if (h.biXPelsPerMeter > 0)
        image.setDotsPerMeterX(h.biXPelsPerMeter);
    if (h.biYPelsPerMeter > 0)
        image.setDotsPerMeterY(h.biYPelsPerMeter);
    return image;
}

// ---------------------------------------------------------------- writing

LONG DpiToPelsPerMeter(int dpi)
{
    // An inch is 254 tenths of a millimetre, so 96 dpi gives 3779.5, rounded to 3780. A dpi of 0
    // or less is stored as 0, which the reading side takes as not given.
    return dpi > 0 ? LONG(std::lround(dpi * 10000.0 / 254.0)) : 0;
}

// A colour laid over white by its alpha, opaque.
QRgb OverWhite(QRgb c)
{
    int a = qAlpha(c);
    if (a == 255)
        return c;
    // Needs colours that are not premultiplied. The 127 rounds to nearest: black at alpha 128
    // gives (0 + 255 * 127 + 127) / 255 = 127.
    auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

// The image as opaque RGB32, transparent parts laid over white.
QImage FlattenOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // ARGB32 rather than its premultiplied form, as OverWhite multiplies by alpha itself.
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            d[x] = OverWhite(s[x]);
    }
    return out;
}

// Must list the same formats that IndexAt can read. Other 8-bit formats, such as greyscale, count
// as colour images and are converted through RGB.
bool IsIndexed(const QImage& image)
{
    auto f = image.format();
    return f == QImage::Format_Indexed8 || f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
}

// The colour index of pixel x in a line of an indexed image.
int IndexAt(const QImage& image, const uchar* line, int x)
{
    // The two 1-bit formats differ in bit order: pixel 10 is in byte 1 of both, at bit 5 for Mono
    // and bit 2 for MonoLSB.
    switch (image.format()) {
    case QImage::Format_Mono:
        return (line[x >> 3] >> (7 - (x & 7))) & 1;
    case QImage::Format_MonoLSB:
        return (line[x >> 3] >> (x & 7)) & 1;
    default:
        return line[x];
    }
}

// One byte per pixel holding the index into a colour table, top row first.
struct IndexPlane {
    // Rows follow each other without padding, unlike QImage lines and DIB rows, so index must hold
    // exactly width * height bytes.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;
    const uint8_t* Row(int y) const { return index.data() + size_t(y) * size_t(width); }
};

// Maps every pixel to an entry of a colour table through nearest(); for an
// indexed image each colour of its table is mapped once.
IndexPlane MapPixels(const QImage& image, const std::function<int(QRgb)>& nearest)
{
    // nearest must return 0 to 255, as its result is stored in one byte.
    IndexPlane plane;
    plane.width = image.width();
    plane.height = image.height();
    plane.index.resize(size_t(plane.width) * size_t(plane.height));
    if (IsIndexed(image)) {
        QList<QRgb> table = image.colorTable();
        // All 256 slots are filled, so a pixel whose index lies beyond the table still finds an
        // entry, the one nearest to black.
        std::vector<uint8_t> map(256, 0);
        for (int i = 0; i < 256; ++i)
            map[size_t(i)] = uint8_t(nearest(i < table.size() ? OverWhite(table[i]) : qRgb(0, 0, 0)));
        for (int y = 0; y < plane.height; ++y) {
            const uchar* line = image.constScanLine(y);
            uint8_t* out = plane.index.data() + size_t(y) * size_t(plane.width);
            for (int x = 0; x < plane.width; ++x)
                out[x] = map[size_t(IndexAt(image, line, x))];
        }
        return plane;
    }
    QImage rgb = FlattenOnWhite(image);
    // Remembers the last colour, so nearest is called once for a run of equal pixels; lastIndex of
    // -1 marks that nothing is remembered yet.
    QRgb last = 0;
    int lastIndex = -1;
    for (int y = 0; y < plane.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* out = plane.index.data() + size_t(y) * size_t(plane.width);
        for (int x = 0; x < plane.width; ++x) {
            // Sets the alpha byte so that equal colours compare equal and match the keys that
            // QImageToPackedDib collects in the same way.
            QRgb c = line[x] | 0xFF000000u;
            if (lastIndex < 0 || c != last) {
                last = c;
                lastIndex = nearest(c);
            }
            out[x] = uint8_t(lastIndex);
        }
    }
    return plane;
}

// The position in the list is the index stored in the pixels, so the order must stay the same
// between mapping and writing. The list is static, which lets callers hold the reference.
const QList<QRgb>& VgaColors()
{
    static const QList<QRgb> colors = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colors;
}

// The index is laid out as three bits of red, three of green and two of blue. Index 100 (binary
// 011 001 00) has the levels 3, 1 and 0 and becomes the colour (109, 36, 0).
QList<QRgb> ColorCube332()
{
    QList<QRgb> cube;
    for (int i = 0; i < 256; ++i) {
        int r = i >> 5, g = (i >> 2) & 7, b = i & 3;
        cube.append(qRgb((r * 255 + 3) / 7, (g * 255 + 3) / 7, b * 85));
    }
    return cube;
}

// Inverse of ColorCube332, rounding each channel to its nearest level: (109, 36, 0) gives 3, 1 and
// 0, which is index 100 again. The two must be changed together.
int CubeIndex(QRgb c)
{
    int r = (qRed(c) * 7 + 127) / 255, g = (qGreen(c) * 7 + 127) / 255, b = (qBlue(c) * 3 + 127) / 255;
    return (r << 5) | (g << 2) | b;
}

BITMAPINFOHEADER NewHeader(int width, int height, int bitCount, size_t colors, int xDpi, int yDpi)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    // The positive height declares the rows bottom-up, which is how both encoders write them.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibRowBytes(width, WORD(bitCount)) * size_t(height));
    h.biXPelsPerMeter = DpiToPelsPerMeter(xDpi);
    h.biYPelsPerMeter = DpiToPelsPerMeter(yDpi);
    // 0 stands for a full table: 256 colours at 8 bits are written as 0, but 10 colours as 10.
    // DibColorCount undoes this when it locates the bits.
    h.biClrUsed = (bitCount > 8 || colors == (size_t(1) << bitCount)) ? 0 : DWORD(colors);
    return h;
}

// The table must not hold more than 2^bitCount entries, and the indexes in plane must lie within
// it; callers see to both.
std::vector<uint8_t> EncodeIndexed(const IndexPlane& plane, const QList<QRgb>& table, int bitCount, int xDpi,
                                   int yDpi)
{
    BITMAPINFOHEADER h = NewHeader(plane.width, plane.height, bitCount, size_t(table.size()), xDpi, yDpi);
    const size_t hs = 40 + 4 * size_t(table.size());
    const size_t rowBytes = DibRowBytes(plane.width, WORD(bitCount));
    // Starts out zeroed, which the 1- and 4-bit cases rely on because they OR pixels into shared
    // bytes. It also leaves the row padding at 0.
    std::vector<uint8_t> out(hs + rowBytes * size_t(plane.height), 0);
    WriteHeader(out.data(), h);
    BYTE* p = out.data() + 40;
    for (QRgb c : table) {
        // A DIB table entry has no alpha here, so a translucent colour is blended before it is
        // stored.
        QRgb o = OverWhite(c);
        p[0] = BYTE(qBlue(o));
        p[1] = BYTE(qGreen(o));
        p[2] = BYTE(qRed(o));
        p[3] = 0;
        p += 4;
    }
    for (int y = 0; y < plane.height; ++y) {
        // Row 0 in the file is the last row of the plane.
        const uint8_t* src = plane.Row(plane.height - 1 - y);
        BYTE* dst = out.data() + hs + size_t(y) * rowBytes;
        for (int x = 0; x < plane.width; ++x) {
            switch (bitCount) {
            case 1:
                dst[x >> 3] |= BYTE((src[x] & 1) << (7 - (x & 7)));
                break;
            case 4:
                // Even pixels go to the high nibble, matching the way Decode takes them apart.
                dst[x >> 1] |= BYTE((x & 1) ? (src[x] & 15) : ((src[x] & 15) << 4));
                break;
            default:
                dst[x] = src[x];
                break;
            }
        }
    }
    return out;
}

std::vector<uint8_t> EncodeTrueColor(const QImage& image, int bitCount, int xDpi, int yDpi)
{
    QImage rgb = FlattenOnWhite(image);
    if (rgb.isNull())
        return {};
    BITMAPINFOHEADER h = NewHeader(rgb.width(), rgb.height(), bitCount, 0, xDpi, yDpi);
    const size_t rowBytes = DibRowBytes(rgb.width(), WORD(bitCount));
    // Zeroing matters at 32 bits: only three bytes of each pixel are written below, and the fourth
    // stays 0.
    std::vector<uint8_t> out(40 + rowBytes * size_t(rgb.height()), 0);
    WriteHeader(out.data(), h);
    const int step = bitCount / 8;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(rgb.height() - 1 - y));
        BYTE* dst = out.data() + 40 + size_t(y) * rowBytes;
        for (int x = 0; x < rgb.width(); ++x, dst += step) {
            dst[0] = BYTE(qBlue(src[x]));
            dst[1] = BYTE(qGreen(src[x]));
            dst[2] = BYTE(qRed(src[x]));
        }
    }
    return out;
}

} // namespace

// Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which rounds up to 16 bytes. An
// invalid width or depth gives 0.
size_t DibRowBytes(LONG width, WORD bitCount)
{
    if (width < 1 || bitCount == 0)
        return 0;
    uint64_t bits = uint64_t(width) * bitCount;
    return size_t((bits + 31) / 32 * 4);
}

// Counts the 4-byte entries between header and bits, not just colours. An 8-bit DIB with biClrUsed
// 0 has 256; above 8 bits biClrUsed is taken as it stands, and 0 means no table.
size_t DibColorCount(const BITMAPINFOHEADER& h)
{
    size_t n;
    if (h.biBitCount >= 1 && h.biBitCount <= 8)
        n = h.biClrUsed ? size_t(h.biClrUsed) : (size_t(1) << h.biBitCount);
    else
        n = h.biClrUsed;
    // The three masks after a short header are as large as table entries and are counted with
    // them. From 52 bytes on they are part of the header.
    if (h.biCompression == BI_BITFIELDS && h.biSize < 52)
        n += 3;
    return n;
}

// Offset of the bits in a packed DIB: 40 + 4 * 256 = 1064 for a plain 8-bit one with a full table.
size_t DibHeaderSize(const BITMAPINFOHEADER& h)
{
    return size_t(h.biSize) + 4 * DibColorCount(h);
}

size_t DibImageSize(const BITMAPINFOHEADER& h)
{
    // Compressed bits have no size that follows from the dimensions. The field may be 0, so
    // readers go through RleLength instead.
    if (IsRle(h))
        return h.biSizeImage;
    return DibRowBytes(h.biWidth, h.biBitCount) * size_t(AbsHeight(h));
}

// Goes through a compressed stream code by code as well, without creating an image.
bool ValidatePackedDib(const void* data, size_t size, std::string* error)
{
    BITMAPINFOHEADER h;
    size_t hs;
    return CheckPacked(data, size, true, &h, &hs, error);
}

// The length of info is not passed, so the caller must provide the header with all its masks and
// table entries.
QImage DibToQImage(const BITMAPINFO* info, const void* bits, size_t bitsSize, std::string* error)
{
    if (!info) {
        Fail(error, "no DIB header");
        return {};
    }
    BITMAPINFOHEADER h = ReadHeader(info);
    if (!CheckHeader(h, error))
        return {};
    const BYTE* base = reinterpret_cast<const BYTE*>(info);
    // With bits null the pixels are expected right behind the colour table, and bitsSize then
    // counts from there.
    const BYTE* b = bits ? static_cast<const BYTE*>(bits) : base + DibHeaderSize(h);
    return Decode(h, base, b, bitsSize, error);
}

QImage PackedDibToQImage(const void* packed, size_t size, std::string* error)
{
    BITMAPINFOHEADER h;
    size_t hs;
    if (!CheckPacked(packed, size, false, &h, &hs, error))
        return {};
    const BYTE* base = static_cast<const BYTE*>(packed);
    return Decode(h, base, base + hs, size - hs, error);
}

// Accepts 1, 4, 8, 24 and 32 bits; other depths and a null image give an empty vector. Up to 8
// bits a colour table is chosen and the pixels are mapped to it, above that the colours are
// written directly.
std::vector<uint8_t> QImageToPackedDib(const QImage& image, int bitCount, int xDpi, int yDpi)
{
    if (image.isNull())
        return {};
    switch (bitCount) {
    case 1: {
        // The nearer of black and white: white when r + g + b > 382.5.
        QList<QRgb> table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        IndexPlane plane = MapPixels(image, [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 382 ? 1 : 0; });
        return EncodeIndexed(plane, table, 1, xDpi, yDpi);
    }
    case 4: {
        const QList<QRgb>& table = VgaColors();
        IndexPlane plane = MapPixels(image, [&table](QRgb c) { return gdi::NearestPaletteIndex(table.constData(), size_t(table.size()), c); });
        return EncodeIndexed(plane, table, 4, xDpi, yDpi);
    }
    case 8: {
        // An indexed image keeps its own table and indexes instead of having a new table gathered
        // from its pixels.
        if (IsIndexed(image))
            return IndexedImageToPackedDib(image, 8, xDpi, yDpi);
        QImage rgb = FlattenOnWhite(image);
        if (rgb.isNull())
            return {};
        // Gives each colour found its position in table, in order of first appearance.
        QHash<QRgb, int> seen;
        QList<QRgb> table;
        bool fits = true;
        for (int y = 0; y < rgb.height() && fits; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                QRgb c = line[x] | 0xFF000000u;
                if (seen.contains(c))
                    continue;
                // Reached only for a colour not seen before, so exactly 256 colours still fit and
                // the 257th ends the search, the outer loop included.
                if (table.size() == 256) {
                    fits = false;
                    break;
                }
                seen.insert(c, int(table.size()));
                table.append(c);
            }
        }
        if (fits) {
            // rgb is already opaque, so MapPixels meets just the colours gathered above and the
            // lookup is exact.
            IndexPlane plane = MapPixels(rgb, [&seen](QRgb c) { return seen.value(c, 0); });
            return EncodeIndexed(plane, table, 8, xDpi, yDpi);
        }
        // Too many colours for an exact table, so each pixel is rounded to the fixed colour cube.
        IndexPlane plane = MapPixels(rgb, CubeIndex);
        return EncodeIndexed(plane, ColorCube332(), 8, xDpi, yDpi);
    }
    case 24:
    case 32:
        return EncodeTrueColor(image, bitCount, xDpi, yDpi);
    default:
        return {};
    }
}

// Keeps the image's indexes and table order. A bitCount of 0 picks the smallest depth that holds
// the table; a depth too small for it gives an empty vector instead of dropping colours.
std::vector<uint8_t> IndexedImageToPackedDib(const QImage& image, int bitCount, int xDpi, int yDpi)
{
    if (image.isNull() || !IsIndexed(image))
        return {};
    if (bitCount != 0 && bitCount != 1 && bitCount != 4 && bitCount != 8)
        return {};
    IndexPlane plane;
    plane.width = image.width();
    plane.height = image.height();
    plane.index.resize(size_t(plane.width) * size_t(plane.height));
    int maxIndex = 0;
    for (int y = 0; y < plane.height; ++y) {
        const uchar* line = image.constScanLine(y);
        uint8_t* out = plane.index.data() + size_t(y) * size_t(plane.width);
        for (int x = 0; x < plane.width; ++x) {
            out[x] = uint8_t(IndexAt(image, line, x));
            maxIndex = std::max(maxIndex, int(out[x]));
        }
    }
    QList<QRgb> table = image.colorTable();
    // Pixels may use indexes beyond the table. They get black entries, so a 2-colour table with a
    // pixel of index 4 grows to 5 entries, which may also raise the chosen depth.
    while (table.size() < maxIndex + 1)
        table.append(qRgb(0, 0, 0));
    if (table.isEmpty())
        table.append(qRgb(0, 0, 0));
    const size_t colors = size_t(table.size());
    if (bitCount == 0)
        bitCount = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    // The length of the table decides, not the indexes in use: 20 entries do not fit 4 bits even
    // if the pixels use three of them.
    if (colors > (size_t(1) << bitCount))
        return {};
    return EncodeIndexed(plane, table, bitCount, xDpi, yDpi);
}

// The caller owns the returned block; null means that nothing was encoded or no memory was left.
HGLOBAL QImageToGlobalDib(const QImage& image, int bitCount)
{
    std::vector<uint8_t> packed = QImageToPackedDib(image, bitCount);
    if (packed.empty())
        return nullptr;
    // GHND makes the block movable, so it has to be locked to get an address for the copy.
    HGLOBAL h = GlobalAlloc(GHND, packed.size());
    if (!h)
        return nullptr;
    std::memcpy(GlobalLock(h), packed.data(), packed.size());
    GlobalUnlock(h);
    return h;
}

// The block stays with the caller and is only locked while it is read. The image has its own
// pixels, so it outlives the unlock.
QImage GlobalDibToQImage(HGLOBAL dib, std::string* error)
{
    if (!dib) {
        Fail(error, "no DIB block");
        return {};
    }
    const void* p = GlobalLock(dib);
    QImage image = PackedDibToQImage(p, GlobalSize(dib), error);
    GlobalUnlock(dib);
    return image;
}

// The DIB is validated in full first, compressed stream included, but the reason for a refusal is
// not passed on: the result is just empty.
std::vector<uint8_t> PackedDibToBmpFile(const void* packed, size_t size)
{
    BITMAPINFOHEADER h;
    size_t hs;
    if (!CheckPacked(packed, size, true, &h, &hs, nullptr))
        return {};
    // The size field of the file header has 32 bits and must also count the 14 bytes of that
    // header.
    if (size > 0xFFFFFFFFu - 14)
        return {};
    std::vector<uint8_t> file(14 + size);
    WriteLE16(file.data(), BMP_SIGNATURE);
    WriteLE32(file.data() + 2, DWORD(size + 14));
    WriteLE16(file.data() + 6, 0);
    WriteLE16(file.data() + 8, 0);
    // Offset of the bits from the start of the file, 14 + 1064 = 1078 for a plain 8-bit DIB with
    // 256 colours.
    WriteLE32(file.data() + 10, DWORD(14 + hs));
    std::memcpy(file.data() + 14, packed, size);
    return file;
}

// Builds the packed DIB from two pieces, headers and bits, so a gap between them in the file and
// bytes after the bits are dropped. *packed is assigned at the very end and keeps its old content
// on failure.
bool BmpFileToPackedDib(const void* file, size_t size, std::vector<uint8_t>* packed, std::string* error)
{
    if (!file)
        return Fail(error, "no BMP data");
    if (!packed)
        return Fail(error, "no place for the DIB");
    const BYTE* b = static_cast<const BYTE*>(file);
    if (size < 14)
        return Fail(error, Format("BMP file of %zu bytes is too short for its file header", size));
    if (ReadLE16(b) != BMP_SIGNATURE)
        return Fail(error, "not a BMP file: the signature is not \"BM\"");
    const size_t rest = size - 14;
    if (rest < 4)
        return Fail(error, "BMP file ends before the bitmap header");
    DWORD biSize = ReadLE32(b + 14);
    if (biSize >= 40 && biSize <= kMaxHeaderSize && biSize > rest)
        return Fail(error, Format("BMP bitmap header of %u bytes but only %zu bytes present", unsigned(biSize), rest));
    // As in CheckPacked, this catches a biSize too large to be a header in data too short for
    // ReadHeader.
    if (biSize >= 40 && rest < 40)
        return Fail(error, "BMP file ends before the bitmap header");
    BITMAPINFOHEADER h{};
    if (biSize >= 40)
        h = ReadHeader(b + 14);
    else
        h.biSize = biSize;
    if (!CheckHeader(h, error))
        return false;
    const size_t hs = DibHeaderSize(h);
    if (hs > rest)
        return Fail(error, Format("BMP colour table of %zu entries runs past the end of the file", DibColorCount(h)));
    const DWORD offBits = ReadLE32(b + 10);
    // An offset beyond the end of the headers is accepted, one inside them is not.
    if (offBits < 14 + hs)
        return Fail(error, Format("BMP bits offset %u lies inside the headers (they end at %zu)", unsigned(offBits),
                                  14 + hs));
    // Must come before the subtraction below, which would otherwise wrap.
    if (offBits > size)
        return Fail(error, Format("BMP bits offset %u lies past the end of the file (%zu bytes)", unsigned(offBits),
                                  size));
    const size_t available = size - offBits;
    size_t length;
    if (IsRle(h)) {
        if (!RleLength(h, available, &length, error))
            return false;
    } else {
        length = DibImageSize(h);
        if (length > available)
            return Fail(error, Format("BMP bits are cut short: %zu bytes needed, %zu present", length, available));
    }
    std::vector<uint8_t> result(hs + length);
    std::memcpy(result.data(), b + 14, hs);
    std::memcpy(result.data() + hs, b + offBits, length);
    // Offset 20 is biSizeImage. The length taken from the file is recorded there, so the new DIB
    // states the extent of its compressed bits itself.
    if (IsRle(h) && h.biSizeImage == 0)
        WriteLE32(result.data() + 20, DWORD(length));
    // Covers what was not looked at above, the colour masks and the compressed stream.
    if (!ValidatePackedDib(result.data(), result.size(), error))
        return false;
    *packed = std::move(result);
    return true;
}
