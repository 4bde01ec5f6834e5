// PCX pictures (ZSoft Paintbrush): our own reader of the common forms and
// our writer of 24-bit PCX files, the form label-printer drivers take
// pictures in.
//
// A PCX file is a 128-byte header, the run-length encoded rows and, for
// 256-colour pictures, a palette of 769 bytes (0x0C and 256 RGB triples) at
// the end. Each row holds one line per plane (red, green, blue for 24 bits),
// each line bytesPerLine bytes long. A byte whose two high bits are set
// carries a repeat count (low six bits) for the byte after it; any other
// byte stands for itself.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ldibl {

constexpr size_t kPcxHeaderSize = 128;

// True when the bytes start like a PCX file (manufacturer byte 0x0A, a known
// version, encoding 0 or 1); says nothing about the rest.
bool LooksLikePcx(const void* data, size_t size);

// Reads a PCX file: 1 bit (black and white), 1 bit in 2 to 4 planes and
// 4 bits (16 colours of the header palette), 2 bits (4 colours of the header
// palette), 8 bits (256 colours of the palette at the end, or grey levels
// when it is missing), 8 bits in 3 planes (RGB) and 4 planes (RGB and
// alpha). Indexed pictures come back as Format_Indexed8 with their colour
// table, colour pictures as Format_RGB32 (Format_ARGB32 with an alpha
// plane); the resolution of the header is kept. A null image with the reason
// in *error when the file is damaged, cut short, too large or of a form not
// read.
QImage DecodePcx(const void* data, size_t size, std::string* error);

// A 24-bit PCX file of the picture: version 5, run-length encoding, 8 bits
// per plane, 3 planes (red, green, blue), window (0, 0)-(width - 1,
// height - 1), bytes per line the width rounded up to even (the padding byte
// is 0), palette kind 1, the resolution given (0 when unknown). Runs never
// cross a plane line. Transparent pixels are laid over white. Empty when the
// image is null or wider or higher than a PCX file can tell (65534 pixels).
std::vector<uint8_t> EncodePcx24(const QImage& image, int xDpi = 0, int yDpi = 0);

} // namespace ldibl
