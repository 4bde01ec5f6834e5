// A page raster packed one bit a dot, kept from page to page: a printer
// whose pages differ only where the variable data is drawn packs only the
// rows that changed. Rows are packed most significant bit first, 1 for a
// black dot (a dot whose grey, (11 R + 16 G + 5 B) / 32, is below 128),
// the bits past the width 0.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

class TPackedRaster {
public:
    // Packs page (Format_RGB32): only the bytes of the rows that meet
    // changed when the last page packed had the same size and keep is true
    // (the page equals that one outside changed), else every row.
    void Update(const QImage& page, const QRect& changed, bool keep);
    // Forgets the rows: the next Update packs them all.
    void Reset() { width_ = height_ = 0; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return rowBytes_; }
    const uint8_t* Row(int y) const { return bits_.data() + size_t(y) * size_t(rowBytes_); }
    // The number of black dots.
    int64_t Black() const;
    // FNV-1a (32 bits) of the rows one after the other.
    uint32_t Hash() const;
    // Whether every pixel of the row was pure black or pure white (the
    // packed row shows it exactly).
    bool RowPure(int y) const { return rows_[size_t(y)].Impure == 0; }
    // The first and last byte of the row holding a black dot; first is -1
    // for a white row.
    int RowFirstInk(int y) const { return rows_[size_t(y)].First; }
    int RowLastInk(int y) const { return rows_[size_t(y)].Last; }
    // Where rows top .. bottom hold black dots: the first and last such row
    // (Top -1 when none) and the first and last byte holding one (First
    // past Last when none), and whether every row of them is pure.
    struct TInk {
        int Top = -1, Bottom = -1, First = 0, Last = -1;
        bool Pure = true;
    };
    TInk InkOf(int top, int bottom) const;

private:
    struct RowInfo {
        int Black = 0;
        int First = -1, Last = -1;
        // Packed bytes told from greys (not pure black or white).
        int Impure = 0;
    };
    // Packs the bytes lo .. hi of row y again, keeping the row's counts.
    void PackRow(const QImage& page, int y, int lo, int hi);
    // Bytes lo .. hi of row y become those of the row above, packed from
    // the same pixels. aboveDots is the count of black dots in those bytes
    // of the row above, or -1 when not counted yet (then counted and set).
    void RepeatRow(int y, int lo, int hi, int& aboveDots);
    // Where the row's ink starts and ends, after bytes lo .. hi changed.
    void SettleInk(RowInfo& info, const uint8_t* out, int lo, int hi);

    int width_ = 0, height_ = 0, rowBytes_ = 0;
    std::vector<uint8_t> bits_;
    std::vector<RowInfo> rows_;
    // 1 for a packed byte told from greys, so that packing part of a row
    // again knows whether the rest of it is pure.
    std::vector<uint8_t> impure_;
    // FNV prime to the powers 0 .. rowBytes: a run of n zero bytes
    // multiplies the hash by the prime to the n-th power.
    std::vector<uint32_t> powers_;
    // The hash before each row and after the last: rows above the first
    // one packed again keep theirs.
    mutable std::vector<uint32_t> hashes_;
    mutable int hashedRows_ = 0;
};
