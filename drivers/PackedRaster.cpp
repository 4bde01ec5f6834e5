#include "drivers/PackedRaster.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The set bits of a word, by halves, nibbles and bytes (the processor may
// lack a counting instruction).
inline int SetBits(uint64_t w)
{
    w -= (w >> 1) & 0x5555555555555555ull;
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((w * 0x0101010101010101ull) >> 56);
}

// The set bits of bytes from .. to - 1, eight bytes at a time: the black
// dots of packed bytes, or the count of flags that are 0 or 1.
int SetBitsIn(const uint8_t* bytes, int from, int to)
{
    int count = 0;
    int at = from;
    for (uint64_t word; at + 8 <= to; at += 8) {
        std::memcpy(&word, bytes + at, 8);
        count += SetBits(word);
    }
    for (; at < to; ++at)
        count += DotsOfByte[bytes[at]];
    return count;
}

// The byte whose bit 7 - i is bit i of the index: pixel 0 is packed into
// the most significant bit.
const std::array<uint8_t, 256> LeftmostFirst = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int bit = 0; bit < 8; ++bit)
            if (i & (1 << bit))
                t[size_t(i)] |= uint8_t(0x80 >> bit);
    return t;
}();

// The first byte of from .. to - 1 that is not 0, or -1; white stretches
// are passed eight bytes at a time.
int FirstInk(const uint8_t* row, int from, int to)
{
    int at = from;
    for (uint64_t word; at + 8 <= to; at += 8) {
        std::memcpy(&word, row + at, 8);
        if (word)
            break;
    }
    for (; at < to; ++at)
        if (row[at])
            return at;
    return -1;
}

// The last byte of from .. to that is not 0, knowing that row[from] is not.
int LastInk(const uint8_t* row, int from, int to)
{
    int at = to;
    for (uint64_t word; at - 8 >= from; at -= 8) {
        std::memcpy(&word, row + at - 7, 8);
        if (word)
            break;
    }
    while (!row[at])
        --at;
    return at;
}

inline bool PureDot(QRgb p)
{
    const QRgb rgb = p & 0xFFFFFFu;
    return rgb == 0 || rgb == 0xFFFFFFu;
}

} // namespace

void TPackedRaster::PackRow(const QImage& page, int y, int lo, int hi)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    const size_t rowAt = size_t(y) * size_t(rowBytes_);
    uint8_t* out = bits_.data() + rowAt;
    uint8_t* impure = impure_.data() + rowAt;
    RowInfo& info = rows_[size_t(y)];
    // Each byte packed again trades its old dots and purity for the new
    // ones; the counts are kept here, where the byte stores cannot touch
    // them, and put back once the row is done.
    int dots = info.Black, impures = info.Impure;
    const auto store = [&](int at, unsigned bits, bool pure) {
        dots += DotsOfByte[bits] - DotsOfByte[out[at]];
        impures += int(!pure) - impure[at];
        out[at] = uint8_t(bits);
        impure[at] = uint8_t(!pure);
    };
    const int whole = std::min(hi, width_ / 8 - 1);
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
#endif
    int byte = lo;
    for (; byte <= whole; ++byte) {
        const QRgb* p = pixels + size_t(byte) * 8;
#if defined(__SSE2__)
        // Runs of 32 white pixels whose four bytes were white already cost
        // one test.
        if (byte + 4 <= whole + 1) {
            uint32_t was, grey;
            std::memcpy(&was, out + byte, 4);
            std::memcpy(&grey, impure + byte, 4);
            if ((was | grey) == 0) {
                const auto* v = reinterpret_cast<const __m128i*>(p);
                __m128i all = _mm_and_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
                all = _mm_and_si128(all, _mm_and_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
                all = _mm_and_si128(all, _mm_and_si128(_mm_loadu_si128(v + 4), _mm_loadu_si128(v + 5)));
                all = _mm_and_si128(all, _mm_and_si128(_mm_loadu_si128(v + 6), _mm_loadu_si128(v + 7)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, colour), colour)) == 0xFFFF) {
                    byte += 3;
                    continue;
                }
            }
        }
#endif
        // Which of the eight pixels are pure black and which pure white
        // (alpha aside), pixel i at bit i.
        unsigned black = 0, white = 0;
#if defined(__SSE2__)
        const __m128i c0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), colour);
        const __m128i c1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), colour);
        const __m128i zero = _mm_setzero_si128();
        black = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(c0, zero)))) |
                unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(c1, zero)))) << 4;
        white = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(c0, colour)))) |
                unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(c1, colour)))) << 4;
#else
        for (int i = 0; i < 8; ++i) {
            const QRgb rgb = p[i] & 0xFFFFFFu;
            black |= unsigned(rgb == 0) << i;
            white |= unsigned(rgb == 0xFFFFFFu) << i;
        }
#endif
        // Runs of eight white pixels, most of a label, cost no store.
        if (white == 0xFF) {
            if (out[byte] | impure[byte])
                store(byte, 0, true);
            continue;
        }
        if ((black | white) == 0xFF) {
            store(byte, LeftmostFirst[black], true);
            continue;
        }
        // Greys take the grey rule.
        unsigned bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 1 | DarkDot(p[i]);
        store(byte, bits, false);
    }
    if (byte <= hi) {
        // The last byte, partly past the width.
        const int x = byte * 8;
        unsigned bits = 0;
        bool pure = true;
        for (int i = 0; i < 8; ++i) {
            const bool inside = x + i < width_;
            bits = bits << 1 | (inside ? DarkDot(pixels[x + i]) : 0u);
            pure = pure && (!inside || PureDot(pixels[x + i]));
        }
        store(byte, bits, pure);
    }
    info.Black = dots;
    info.Impure = impures;
    SettleInk(info, out, lo, hi);
}

void TPackedRaster::SettleInk(RowInfo& info, const uint8_t* out, int lo, int hi)
{
    // Where the row's ink starts and ends: outside lo .. hi it is as it was.
    if (info.First < 0 || info.First >= lo)
        info.First = FirstInk(out, lo, rowBytes_);
    if (info.First < 0)
        info.Last = -1;
    else if (info.Last <= hi)
        info.Last = LastInk(out, info.First, std::max(hi, info.First));
}

void TPackedRaster::RepeatRow(int y, int lo, int hi, int& aboveDots)
{
    const size_t rowAt = size_t(y) * size_t(rowBytes_), aboveAt = rowAt - size_t(rowBytes_);
    uint8_t* out = bits_.data() + rowAt;
    uint8_t* impure = impure_.data() + rowAt;
    const uint8_t* above = bits_.data() + aboveAt;
    const uint8_t* aboveImpure = impure_.data() + aboveAt;
    RowInfo& info = rows_[size_t(y)];
    // A run of rows repeating one row has the same black dots in lo .. hi
    // in each of them: they are counted once for the run.
    if (aboveDots < 0)
        aboveDots = SetBitsIn(above, lo, hi + 1);
    const int dots = info.Black + aboveDots - SetBitsIn(out, lo, hi + 1);
    std::memcpy(out + lo, above + lo, size_t(hi - lo + 1));
    // Flags of greys are copied and counted only where either row has any
    // (a page in black and white has none).
    if (info.Impure != 0 || rows_[size_t(y) - 1].Impure != 0) {
        info.Impure += SetBitsIn(aboveImpure, lo, hi + 1) - SetBitsIn(impure, lo, hi + 1);
        std::memcpy(impure + lo, aboveImpure + lo, size_t(hi - lo + 1));
    }
    info.Black = dots;
    SettleInk(info, out, lo, hi);
}

void TPackedRaster::Update(const QImage& page, const QRect& changed, bool keep)
{
    if (page.format() != QImage::Format_RGB32 && page.format() != QImage::Format_ARGB32) {
        Update(page.convertToFormat(QImage::Format_RGB32), page.rect(), false);
        return;
    }
    int top = 0, bottom = page.height() - 1, lo = 0, hi = (page.width() + 7) / 8 - 1;
    if (keep && page.width() == width_ && page.height() == height_) {
        const QRect area = changed & page.rect();
        top = area.top();
        bottom = area.isEmpty() ? top - 1 : area.bottom();
        lo = area.left() / 8;
        hi = area.right() / 8;
    } else {
        width_ = page.width();
        height_ = page.height();
        rowBytes_ = (width_ + 7) / 8;
        bits_.assign(size_t(rowBytes_) * size_t(height_), 0);
        rows_.assign(size_t(height_), RowInfo());
        impure_.assign(bits_.size(), 0);
        hashes_.assign(size_t(height_) + 1, FnvOffset);
        hashedRows_ = 0;
        powers_.assign(size_t(rowBytes_) + 1, 1u);
        for (size_t i = 1; i < powers_.size(); ++i)
            powers_[i] = powers_[i - 1] * FnvPrime;
    }
    // A row whose pixels are those of the row above (a barcode's bars, a
    // box's sides) takes that row's packed bytes: comparing costs less than
    // packing.
    const int span = (std::min((hi + 1) * 8, width_) - lo * 8) * int(sizeof(QRgb));
    int repeatedDots = -1;   // black dots in lo .. hi of the row a run repeats; -1 not counted
    const uchar* const pixels = page.constBits();
    const qsizetype line = page.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        const uchar* row = pixels + qsizetype(y) * line + lo * 32;
        if (y > top && span > 0 && std::memcmp(row, row - line, size_t(span)) == 0) {
            RepeatRow(y, lo, hi, repeatedDots);
        } else {
            PackRow(page, y, lo, hi);
            repeatedDots = -1;
        }
    }
    if (top <= bottom)
        hashedRows_ = std::min(hashedRows_, top);
}

TPackedRaster::TInk TPackedRaster::InkOf(int top, int bottom) const
{
    TInk ink;
    ink.First = rowBytes_;
    for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
        const RowInfo& row = rows_[size_t(y)];
        ink.Pure = ink.Pure && row.Impure == 0;
        if (row.First < 0)
            continue;
        if (ink.Top < 0)
            ink.Top = y;
        ink.Bottom = y;
        ink.First = std::min(ink.First, row.First);
        ink.Last = std::max(ink.Last, row.Last);
    }
    return ink;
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
            // The run of zeros up to the next ink, which row[Last] is (the
            // frame's rows are white between their two edges).
            const int j = FirstInk(row, i + 1, info.Last + 1);
            hash *= powers_[size_t(j - i)];
            i = j;
        }
        hash *= powers_[size_t(rowBytes_ - 1 - info.Last)];
    }
    hashes_[size_t(height_)] = hash;
    hashedRows_ = height_;
    return hash;
}
