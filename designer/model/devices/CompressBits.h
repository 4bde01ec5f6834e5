// The bitmap compressor: packs the raw bits of a large bitmap before they go
// to the label-printer driver (picture command 6116 with format 1); the label
// objects use it for their own picture data as well. The driver decodes the
// stream, so its form is fixed to the byte:
//
//   byte 0     the escape value E: the least frequent byte value of the
//              input (the smallest such value when several are as rare)
//   then       tokens up to the end of the stream:
//              b (b != E)     the literal byte b
//              E 00           the literal byte E
//              E L D          the L bytes that start D bytes before the
//                             current end of the output, L and D written as
//                             numbers (WriteVarNumber); 4 <= L <= D <= 100000
//
// L is at least 4, so the byte after E in a match is never 0: that is what
// tells a match from an escaped literal. The stream carries no length; the
// driver knows the size of the bits and of the stream. An empty input gives
// an empty stream (not even E).
//
// Matching is greedy: at each position the longest earlier repeat is taken
// (the nearest one among equally long ones) when its token is shorter than
// the bytes it replaces. The output is therefore never longer than
// 1 + n + n / 256 bytes: E occurs at most n / 256 times and costs one extra
// byte each time, and a match never costs more than its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Farthest distance back a match may reach.
constexpr uint32_t kCompressMaxDistance = 100000;

// Bytes of output buffer that CompressBits may need for n input bytes.
constexpr size_t CompressBitsBound(size_t n)
{
    return 1 + n + n / 256;
}

// Writes the compressed stream of the n bytes of input into output, which
// must hold CompressBitsBound(n) bytes, and answers its length: 0 when n is
// 0; -1 (nothing usable written) when n is too large for the length to be
// answered as an int or the work memory cannot be had.
int CompressBits(const uint8_t* input, uint8_t* output, unsigned n);

// The first index from start, below limit, at which current and earlier
// differ; limit when they agree up to it.
unsigned MatchLength(const uint8_t* current, const uint8_t* earlier, unsigned start, unsigned limit);

// Writes value in groups of 7 bits, most significant group first, in the
// fewest groups that hold it; every byte but the last has bit 7 set. Answers
// the bytes written (1 to 5): 127 -> 7F, 128 -> 81 00, 16384 -> 81 80 00.
int WriteVarNumber(uint32_t value, uint8_t* output);
