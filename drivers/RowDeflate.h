// A zlib stream (RFC 1950, one deflate block with the fixed codes of RFC
// 1951) for the rows of a one-bit picture, made in one pass: each stretch
// is taken from the row above, from the byte before it (runs of white or
// black), or as it is. Rows of a label repeat the row above (bars, the
// sides of boxes) and hold long runs, so this is about as small as zlib at
// its fastest level for a page's mask while costing a fraction of its time,
// which is mostly building code tables for a few kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces out with the stream of size bytes of data, rows of rowBytes
// bytes (0 or more than the 32 kB a match may reach back: no row matches).
void DeflateRows(const uint8_t* data, size_t size, size_t rowBytes, std::vector<uint8_t>& out);
