/*
 * Compresses a buffer of rows in one greedy pass into a complete zlib stream. At each position the
 * bytes are compared with those one row back and those one byte back; the longer match is written
 * as a length and a distance, and a match under 3 bytes gives way to a single literal. The codes
 * come from tables built at the first call and shared by later ones, and a bit writer packs them
 * into the output. The header has to precede the bits, and the bits must be flushed before the
 * Adler-32 checksum is appended.
 */
#include "drivers/RowDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Lengths 3 .. 258 and distances 1 .. 32768 by code: the first value of
// each code and its extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// A code with n extra bits covers 2^n lengths from its base on: the code for 11 has one and covers
// 11 and 12. The last code stands for 258 alone, which is why the code for 227 ends at 257.
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxMatch = 258;
constexpr size_t kWindow = 32768;

// Bits as they are written: least significant first.
struct TCode {
    uint32_t Bits = 0;
    int Count = 0;
};

// Turns a code round so that the writer, which sends the lowest bit first, sends its highest bit
// first. Symbol 257 has the 7-bit code 0000001 and becomes 1000000, which is 64.
uint32_t Reversed(uint32_t code, int count)
{
    uint32_t r = 0;
    for (int i = 0; i < count; ++i, code >>= 1)
        r = r << 1 | (code & 1);
    return r;
}

// The fixed code of a literal or length symbol (RFC 1951, 3.2.6), written
// most significant bit first, hence reversed.
TCode FixedCode(int symbol)
{
    if (symbol < 144)
        return {Reversed(0x30u + unsigned(symbol), 8), 8};
    if (symbol < 256)
        return {Reversed(0x190u + unsigned(symbol - 144), 9), 9};
    if (symbol < 280)
        return {Reversed(unsigned(symbol - 256), 7), 7};
    return {Reversed(0xC0u + unsigned(symbol - 280), 8), 8};
}

struct TTables {
    std::array<TCode, 256> Literal;
    // Entries 0 to 2 stay empty, since no match that short is written.
    std::array<TCode, kMaxMatch + 1> Length;   // code and extra bits, by length
};

const TTables& Tables()
{
    static const TTables tables = [] {
        TTables t;
        for (int i = 0; i < 256; ++i)
            t.Literal[size_t(i)] = FixedCode(i);
        for (int code = 0; code < 29; ++code) {
            const int last = code == 28 ? 258 : kLengthBase[size_t(code) + 1] - 1;
            const TCode symbol = FixedCode(257 + code);
            // The extra bits go above the symbol's bits in normal order. Length 20 belongs to base
            // 19, symbol 269: the reversed code is 88 in 7 bits, the offset 1 adds 1 << 7, so the
            // entry is 216 in 9 bits.
            for (int length = kLengthBase[size_t(code)]; length <= last && length <= kMaxMatch; ++length)
                t.Length[size_t(length)] = {symbol.Bits | uint32_t(length - kLengthBase[size_t(code)]) << symbol.Count,
                                            symbol.Count + kLengthExtra[size_t(code)]};
        }
        return t;
    }();
    return tables;
}

// The fixed code of a distance with its extra bits.
TCode DistanceCode(size_t distance)
{
    int code = 29;
    while (kDistanceBase[size_t(code)] > int(distance))
        --code;
    return {Reversed(unsigned(code), 5) | uint32_t(int(distance) - kDistanceBase[size_t(code)]) << 5,
            5 + kDistanceExtra[size_t(code)]};
}

class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Between calls fewer than 32 bits are pending, so up to 32 more fit the 64-bit accumulator.
    // Bits above count must be zero, or they would mix with the next code.
    void Put(uint32_t bits, int count)
    {
        acc_ |= uint64_t(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const uint32_t word = uint32_t(acc_);
            const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
            out_.insert(out_.end(), bytes, bytes + 4);
            acc_ >>= 32;
            filled_ -= 32;
        }
    }
    // The last bits, the byte they end in padded with 0.
    void Flush()
    {
        // With 10 bits pending this writes two bytes and leaves the counter at -6, hence the reset
        // below.
        while (filled_ > 0) {
            out_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            filled_ -= 8;
        }
        acc_ = 0;
        filled_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int filled_ = 0;
};

// How many bytes from at on equal those distance bytes before them, at
// most limit.
size_t MatchLength(const uint8_t* data, size_t at, size_t distance, size_t limit)
{
    // The caller guarantees distance <= at. The two ranges may overlap, as in a run at distance 1;
    // a decoder copies byte by byte and so rebuilds the same bytes.
    const uint8_t* a = data + at;
    const uint8_t* b = a - distance;
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // On a little-endian machine the lowest differing bit lies in the first differing byte, so
        // its position divided by 8 counts the equal bytes before it.
        if (x != y)
            return n + size_t(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

void DeflateRows(const uint8_t* data, size_t size, size_t rowBytes, std::vector<uint8_t>& out)
{
    // Since out is emptied before data is read, data must not point into out.
    out.clear();
    out.reserve(size / 4 + 16);
    // Deflate with a 32 kB window, made at the fastest level.
    out.push_back(0x78);
    // The two header bytes read as one number must be a multiple of 31: 0x7801 is 30721 = 31 *
    // 991. Neither can be changed alone.
    out.push_back(0x01);
    const TTables& t = Tables();
    // With 0 here fromRow stays 0, so the empty rowDistance is never written.
    const size_t row = rowBytes > 0 && rowBytes <= kWindow ? rowBytes : 0;
    const TCode rowDistance = row ? DistanceCode(row) : TCode();
    const TCode runDistance = DistanceCode(1);
    TBitWriter bits(out);
    bits.Put(1, 1);   // the last block
    bits.Put(1, 2);   // with the fixed codes
    for (size_t at = 0; at < size;) {
        // Keeps the comparison inside the data and the length inside the table.
        const size_t limit = std::min<size_t>(kMaxMatch, size - at);
        const size_t fromRow = row && at >= row ? MatchLength(data, at, row, limit) : 0;
        const size_t fromRun = at >= 1 ? MatchLength(data, at, 1, limit) : 0;
        const size_t length = std::max(fromRow, fromRun);
        if (length < 3) {
            const TCode& literal = t.Literal[data[at]];
            bits.Put(literal.Bits, literal.Count);
            ++at;
            continue;
        }
        const TCode& len = t.Length[length];
        // On a tie the run wins, as distance 1 needs 5 bits and no extra ones.
        const TCode& distance = fromRun >= fromRow ? runDistance : rowDistance;
        bits.Put(len.Bits, len.Count);
        bits.Put(distance.Bits, distance.Count);
        at += length;
    }
    bits.Put(0, 7);   // the end of the block
    bits.Flush();
    uLong check = adler32(0L, Z_NULL, 0);
    for (size_t done = 0; done < size;) {
        // The checksum function takes a 32-bit length, so larger data goes through it in pieces of
        // 1 GB.
        const size_t part = std::min<size_t>(size - done, size_t(1) << 30);
        check = adler32(check, data + done, uInt(part));
        done += part;
    }
    // The checksum is stored highest byte first, unlike the bits before it. Empty data gives 2
    // header bytes, 2 bytes for the block and the checksum 1, 8 bytes in all.
    out.push_back(uint8_t(check >> 24));
    out.push_back(uint8_t(check >> 16));
    out.push_back(uint8_t(check >> 8));
    out.push_back(uint8_t(check));
}
