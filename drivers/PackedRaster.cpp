#include "drivers/PackedRaster.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t FnvPrime = 16777619u;
constexpr uint32_t FnvOffset = 2166136261u;

// 1 where the pixel's grey is below 128: a black dot.
inline unsigned DarkDot(QRgb p)
{
    return (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) < 128 * 32 ? 1u : 0u;
}

// Black dots of a byte, by table (the processor may lack a counting
// instruction).
const std::array<uint8_t, 256> DotsOfByte = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 1; i < 256; ++i)
        t[size_t(i)] = uint8_t((i & 1) + t[size_t(i >> 1)]);
    return t;
}();

inline bool PureDot(QRgb p)
{
    const QRgb rgb = p & 0xFFFFFFu;
    return rgb == 0 || rgb == 0xFFFFFFu;
}

} // namespace

void TPackedRaster::PackRow(const QImage& page, int y)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    uint8_t* out = bits_.data() + size_t(y) * size_t(rowBytes_);
    RowInfo info;
    // A packed byte, and where the row's ink starts and ends.
    const auto store = [&](int at, unsigned bits) {
        out[at] = uint8_t(bits);
        if (bits) {
            if (info.First < 0)
                info.First = at;
            info.Last = at;
            info.Black += DotsOfByte[bits];
        }
    };
    int x = 0, byte = 0;
    // Runs of eight white pixels, most of a label, and of eight black ones
    // are told by one test.
    for (; x + 8 <= width_; x += 8, ++byte) {
        const QRgb* p = pixels + x;
        uint64_t a, b, c, d;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 2, 8);
        std::memcpy(&c, p + 4, 8);
        std::memcpy(&d, p + 6, 8);
        unsigned bits;
        if ((a & b & c & d) == ~uint64_t(0)) {
            out[byte] = 0;
            continue;
        }
        if (((a | b | c | d) & 0x00FFFFFF00FFFFFFULL) == 0) {
            bits = 0xFF;
        } else {
            // Mostly pure black and white (barcodes, texts on a printer):
            // told without branches; greys take the grey rule.
            bits = 0;
            unsigned pure = 1;
            for (int i = 0; i < 8; ++i) {
                const QRgb rgb = p[i] & 0xFFFFFFu;
                bits = bits << 1 | unsigned(rgb == 0);
                pure &= unsigned(rgb == 0) | unsigned(rgb == 0xFFFFFFu);
            }
            if (!pure) {
                bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = bits << 1 | DarkDot(p[i]);
                info.Pure = false;
            }
        }
        store(byte, bits);
    }
    if (x < width_) {
        unsigned bits = 0;
        for (int i = 0; i < 8; ++i) {
            const bool inside = x + i < width_;
            bits = bits << 1 | (inside ? DarkDot(pixels[x + i]) : 0u);
            info.Pure = info.Pure && (!inside || PureDot(pixels[x + i]));
        }
        store(byte, bits);
    }
    rows_[size_t(y)] = info;
}

void TPackedRaster::Update(const QImage& page, const QRect& changed, bool keep)
{
    if (page.format() != QImage::Format_RGB32 && page.format() != QImage::Format_ARGB32) {
        Update(page.convertToFormat(QImage::Format_RGB32), page.rect(), false);
        return;
    }
    int top = 0, bottom = page.height() - 1;
    if (keep && page.width() == width_ && page.height() == height_) {
        const QRect rows = changed & page.rect();
        top = rows.top();
        bottom = rows.isEmpty() ? top - 1 : rows.bottom();
    } else {
        width_ = page.width();
        height_ = page.height();
        rowBytes_ = (width_ + 7) / 8;
        bits_.assign(size_t(rowBytes_) * size_t(height_), 0);
        rows_.assign(size_t(height_), RowInfo());
        hashes_.assign(size_t(height_) + 1, FnvOffset);
        hashedRows_ = 0;
        powers_.assign(size_t(rowBytes_) + 1, 1u);
        for (size_t i = 1; i < powers_.size(); ++i)
            powers_[i] = powers_[i - 1] * FnvPrime;
    }
    for (int y = top; y <= bottom; ++y)
        PackRow(page, y);
    if (top <= bottom)
        hashedRows_ = std::min(hashedRows_, top);
}

int64_t TPackedRaster::Black() const
{
    int64_t black = 0;
    for (const RowInfo& row : rows_)
        black += row.Black;
    return black;
}

uint32_t TPackedRaster::Hash() const
{
    if (height_ <= 0)
        return FnvOffset;
    uint32_t hash = hashes_[size_t(hashedRows_)];
    for (int y = hashedRows_; y < height_; ++y) {
        hashes_[size_t(y)] = hash;
        const RowInfo& info = rows_[size_t(y)];
        if (info.First < 0) {
            hash *= powers_[size_t(rowBytes_)];
            continue;
        }
        const uint8_t* row = Row(y);
        // XOR with a zero byte leaves the hash alone: a run of zeros only
        // multiplies it by a power of the prime.
        hash *= powers_[size_t(info.First)];
        for (int i = info.First; i <= info.Last;) {
            if (row[i]) {
                hash = (hash ^ row[i]) * FnvPrime;
                ++i;
                continue;
            }
            int j = i + 1;
            while (j <= info.Last && !row[j])
                ++j;
            hash *= powers_[size_t(j - i)];
            i = j;
        }
        hash *= powers_[size_t(rowBytes_ - 1 - info.Last)];
    }
    hashes_[size_t(height_)] = hash;
    hashedRows_ = height_;
    return hash;
}
