/*
 * Turns PCX bytes into a QImage and a QImage into 24-bit PCX bytes. Decoding checks the header and
 * the sizes it claims first, then expands the data into one flat buffer of plane lines, and only
 * then builds pixels from that buffer, so the pixel loops need no bounds checks of their own.
 * Encoding goes the other way a row at a time: pixels are split into three plane lines, which are
 * run-length encoded one by one. No state is kept between calls; failures come back as a null
 * image with a reason, or as an empty vector.
 */
#include "components/ldibl/Pcx.h"

#include "platform/win/types/WinTypes.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ldibl {

namespace {

// Decoded pictures larger than this are refused before anything is
// allocated, whatever the header claims.
constexpr uint64_t kMaxDecodedBytes = uint64_t(512) << 20;
// The limit is even and one below 65535 because the line length is rounded up to even and stored
// in 16 bits: a width of 65535 would give 65536 bytes, which is stored as 0.
constexpr int kMaxPcxSide = 65534;
constexpr uint8_t kPaletteMark = 0x0C;
// The mark byte and 256 entries of 3 bytes: 1 + 768 = 769.
constexpr size_t kVgaPaletteSize = 769;

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Formats must use %u only, at most twice; a format with one %u leaves b unused. Text longer than
// the buffer is cut, not overrun.
std::string Text(const char* fmt, unsigned a, unsigned b = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, fmt, a, b);
    return buffer;
}

// An inch is 254 tenths of a millimetre and a metre 10000 of them, so 300 dpi gives 11811.02,
// rounded to 11811.
int DpiToDotsPerMeter(int dpi)
{
    return int(std::lround(dpi * 10000.0 / 254.0));
}

// One plane line, run-length encoded; runs stop at the end of the line.
void EncodeLine(const uint8_t* p, size_t n, std::vector<uint8_t>* out)
{
    // A lone byte of 0xC0 or more needs a count of 1 before it, or a reader would take it for a
    // count: 0xFF becomes C1 FF. The count has six bits, hence the stop at 63: 70 bytes of 0x00
    // become FF 00 C7 00.
    size_t i = 0;
    while (i < n) {
        uint8_t v = p[i];
        size_t run = 1;
        while (i + run < n && p[i + run] == v && run < 63)
            ++run;
        if (run > 1 || v >= 0xC0) {
            out->push_back(uint8_t(0xC0 | run));
            out->push_back(v);
        } else {
            out->push_back(v);
        }
        i += run;
    }
}

} // namespace

bool LooksLikePcx(const void* data, size_t size)
{
    // The size test comes first, so that callers may read any header field once this returns true.
    if (!data || size < kPcxHeaderSize)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    const uint8_t version = b[1];
    return b[0] == 0x0A && (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           b[2] <= 1;
}

QImage DecodePcx(const void* data, size_t size, std::string* error)
{
    if (!data || size < kPcxHeaderSize) {
        Fail(error, "PCX file is shorter than its 128-byte header");
        return {};
    }
    if (!LooksLikePcx(data, size)) {
        Fail(error, "not a PCX file");
        return {};
    }
    const uint8_t* b = static_cast<const uint8_t*>(data);
    const bool encoded = b[2] == 1;
    const unsigned bits = b[3];
    const unsigned xMin = ReadLE16(b + 4), yMin = ReadLE16(b + 6), xMax = ReadLE16(b + 8), yMax = ReadLE16(b + 10);
    const unsigned xDpi = ReadLE16(b + 12), yDpi = ReadLE16(b + 14);
    const unsigned planes = b[65];
    const unsigned bytesPerLine = ReadLE16(b + 66);

    // The corners are inclusive, so equal corners mean one pixel and 0 to 639 means 640. A
    // reversed window must be refused before the sides are computed, as the unsigned subtraction
    // would wrap.
    if (xMax < xMin || yMax < yMin) {
        Fail(error, Text("PCX window is empty (%u x %u)", xMax - xMin + 1, yMax - yMin + 1));
        return {};
    }
    const int width = int(xMax - xMin + 1);
    const int height = int(yMax - yMin + 1);
    const bool known = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 2 && planes == 1) ||
                       (bits == 4 && planes == 1) || (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!known) {
        Fail(error, Text("PCX with %u bits in %u planes is not supported", bits, planes));
        return {};
    }
    // Guards the pixel loops below: the last pixel of a row must lie inside its plane line. Ten
    // 1-bit pixels need (10 + 7) / 8 = 2 bytes. Longer lines are fine; the surplus is padding that
    // the loops skip.
    if (bytesPerLine < (unsigned(width) * bits + 7) / 8) {
        Fail(error, Text("PCX line of %u bytes is too short for %u pixels", bytesPerLine, unsigned(width)));
        return {};
    }
    const size_t scanline = size_t(planes) * bytesPerLine;
    const uint64_t total = uint64_t(scanline) * uint64_t(height);
    // Checked apart from the raw size because the image can be larger: 1000 x 1000 pixels of 1 bit
    // in one plane are 125000 raw bytes, but 1000000 bytes as Indexed8.
    const uint64_t imageBytes = uint64_t(width) * uint64_t(height) * (bits == 8 && planes >= 3 ? 4 : 1);
    if (total > kMaxDecodedBytes || imageBytes > kMaxDecodedBytes) {
        Fail(error, Text("PCX picture of %u x %u pixels is too large", unsigned(width), unsigned(height)));
        return {};
    }

    // The raw plane lines, all rows one after the other. Runs may go on from
    // one line into the next, as some writers make them.
    std::vector<uint8_t> raw;
    size_t i = kPcxHeaderSize;
    // The 32 in the test below is 63 / 2 rounded up, so 640000 claimed bytes need at least 20000
    // bytes of data. This is a rough early test; the loop still checks the end of the data before
    // it reads.
    if (encoded) {
        // Two bytes give at most 63 bytes: data too short for the window
        // claimed are refused before the picture's memory is taken.
        if (total > uint64_t(size - kPcxHeaderSize) * 32) {
            Fail(error, "PCX picture data end early");
            return {};
        }
        raw.reserve(size_t(total));
        // Stops once the picture is full, so a palette behind the rows is not taken for picture
        // data.
        while (raw.size() < total) {
            if (i >= size) {
                Fail(error, "PCX picture data end early");
                return {};
            }
            uint8_t c = b[i++];
            if ((c & 0xC0) == 0xC0) {
                if (i >= size) {
                    Fail(error, "PCX picture data end inside a run");
                    return {};
                }
                // A run that would go past the picture is cut to the space left, which keeps raw
                // at exactly total bytes. A count of 0 adds nothing but still consumes its value
                // byte, so the loop moves on.
                size_t run = std::min<size_t>(c & 0x3F, size_t(total - raw.size()));
                raw.insert(raw.end(), run, b[i++]);
            } else {
                raw.push_back(c);
            }
        }
    } else {
        // The subtraction cannot wrap, since data shorter than the header were refused at the top.
        if (size - kPcxHeaderSize < total) {
            Fail(error, "PCX picture data end early");
            return {};
        }
        raw.assign(b + kPcxHeaderSize, b + kPcxHeaderSize + total);
    }

    QImage image;
    if (bits == 8 && planes >= 3) {
        image = QImage(width, height, planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            Fail(error, "not enough memory for the picture");
            return {};
        }
        // The planes of a row lie one behind the other, so the colour parts of pixel x are
        // bytesPerLine apart, not side by side.
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = raw.data() + size_t(y) * scanline;
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                int a = planes == 4 ? line[3 * bytesPerLine + x] : 255;
                out[x] = qRgba(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x], a);
            }
        }
    } else {
        QList<QRgb> table;
        if (bits == 8) {
            // The mark is looked for exactly 769 bytes before the end. The size test keeps that
            // position behind the header.
            if (size >= kPcxHeaderSize + kVgaPaletteSize && b[size - kVgaPaletteSize] == kPaletteMark) {
                const uint8_t* p = b + size - kVgaPaletteSize + 1;
                for (int k = 0; k < 256; ++k, p += 3)
                    table.append(qRgb(p[0], p[1], p[2]));
            } else {
                for (int k = 0; k < 256; ++k)
                    table.append(qRgb(k, k, k));
            }
        } else if (bits == 1 && planes == 1) {
            // The header palette is not used for this form: a 0 bit is black and a 1 bit white.
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        } else {
            // 16-colour palette of the header (4 entries used for 2 bits).
            const int count = 1 << (bits * planes);
            // At most 16 entries are read, from bytes 16 to 63 of the header. The count matches
            // the largest index the pixel loop can build: three 1-bit planes give 8 entries and
            // indexes 0 to 7.
            for (int k = 0; k < count; ++k)
                table.append(qRgb(b[16 + 3 * k], b[17 + 3 * k], b[18 + 3 * k]));
        }
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull()) {
            Fail(error, "not enough memory for the picture");
            return {};
        }
        image.setColorTable(table);
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = raw.data() + size_t(y) * scanline;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                int index = 0;
                if (bits == 8) {
                    index = line[x];
                } else if (bits == 1) {
                    // Plane p supplies bit p of the index, and the leftmost pixel sits in the
                    // highest bit. Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
                    for (unsigned p = 0; p < planes; ++p)
                        index |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                } else if (bits == 2) {
                    // Four pixels to a byte, leftmost highest: pixel 5 is in byte 1, shifted down
                    // by 4.
                    index = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                } else {
                    index = (x & 1) ? (line[x >> 1] & 15) : (line[x >> 1] >> 4);
                }
                out[x] = uchar(index);
            }
        }
    }
    // A resolution of 0 means unknown and leaves the value QImage starts with.
    if (xDpi > 0)
        image.setDotsPerMeterX(DpiToDotsPerMeter(int(xDpi)));
    if (yDpi > 0)
        image.setDotsPerMeterY(DpiToDotsPerMeter(int(yDpi)));
    return image;
}

std::vector<uint8_t> EncodePcx24(const QImage& image, int xDpi, int yDpi)
{
    if (image.isNull() || image.width() > kMaxPcxSide || image.height() > kMaxPcxSide)
        return {};
    // ARGB32 holds colours not yet multiplied by alpha, which the blending below relies on.
    QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    if (rgb.isNull())
        return {};
    const int width = rgb.width(), height = rgb.height();
    const size_t bytesPerLine = size_t(width + 1) & ~size_t(1);

    std::vector<uint8_t> out(kPcxHeaderSize, 0);
    out[0] = 0x0A; // manufacturer
    out[1] = 5;    // version 3.0 with 24-bit and 256-colour pictures
    out[2] = 1;    // run-length encoding
    out[3] = 8;    // bits per pixel in each plane
    WriteLE16(&out[8], uint16_t(width - 1));
    WriteLE16(&out[10], uint16_t(height - 1));
    WriteLE16(&out[12], uint16_t(std::clamp(xDpi, 0, 0xFFFF)));
    WriteLE16(&out[14], uint16_t(std::clamp(yDpi, 0, 0xFFFF)));
    out[65] = 3; // planes
    WriteLE16(&out[66], uint16_t(bytesPerLine));
    WriteLE16(&out[68], 1); // palette kind: colour
    out.reserve(kPcxHeaderSize + size_t(height) * bytesPerLine * 3 / 2);

    // One buffer serves all rows. With an odd width the last byte of each plane line is never
    // written, so it keeps the 0 set here.
    std::vector<uint8_t> line(bytesPerLine * 3, 0);
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = src[x];
            int a = qAlpha(c);
            // Adding 127 rounds the division to nearest. Alpha 255 gives v back and alpha 0 gives
            // 255, so opaque pixels pass unchanged.
            auto over = [a](int v) { return uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
            line[size_t(x)] = over(qRed(c));
            line[bytesPerLine + size_t(x)] = over(qGreen(c));
            line[2 * bytesPerLine + size_t(x)] = over(qBlue(c));
        }
        for (int p = 0; p < 3; ++p)
            EncodeLine(line.data() + size_t(p) * bytesPerLine, bytesPerLine, &out);
    }
    return out;
}

} // namespace ldibl
