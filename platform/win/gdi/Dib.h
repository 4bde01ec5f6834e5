// Device-independent bitmaps (DIBs) as Windows lays them out in memory, in
// BMP files, on the clipboard and in label files, and their conversion to and
// from QImage.
//
// A packed DIB is one block of bytes: a BITMAPINFOHEADER, the colour table
// (or the three colour masks of BI_BITFIELDS), then the pixel bits. Rows of
// bits are padded to 4 bytes; a positive height stores the bottom row first,
// a negative height the top row first. A BMP file is a 14-byte
// BITMAPFILEHEADER followed by a packed DIB (possibly with a gap before the
// bits, which bfOffBits tells).
//
// Every size, count and offset read from DIB bytes is checked against the
// bytes really there before it is used: a damaged DIB gives a clear error,
// never a crash and never a huge allocation.
#pragma once

#include "platform/win/types/GlobalMemory.h"
#include "platform/win/types/WinTypes.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;        // "BM" (0x4D42)
    DWORD bfSize;       // size of the whole file
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;    // offset of the bits from the start of the file
};
struct BITMAPINFOHEADER {
    DWORD biSize;       // size of this header (40, or more for the later forms)
    LONG biWidth;
    LONG biHeight;      // positive: bottom-up rows; negative: top-down rows
    WORD biPlanes;      // always 1
    WORD biBitCount;    // 1, 4, 8, 16, 24 or 32
    DWORD biCompression;
    DWORD biSizeImage;  // bytes of bits; may be 0 for BI_RGB
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;    // entries of the colour table; 0 = all (1 << bits) for <= 8 bits
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

constexpr WORD BMP_SIGNATURE = 0x4D42; // "BM"

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;

// Bytes of one row of bits: width * bitCount bits rounded up to a multiple of
// 4 bytes. 0 for a width below 1.
size_t DibRowBytes(LONG width, WORD bitCount);

// Number of 4-byte entries that follow the header: for <= 8 bits biClrUsed,
// or 1 << bitCount when it is 0; for more bits biClrUsed (an optional table);
// plus the three colour masks of BI_BITFIELDS when the header is the plain
// 40-byte one (the later, longer headers hold the masks themselves).
size_t DibColorCount(const BITMAPINFOHEADER& h);

// Bytes from the start of the header to the bits: biSize + 4 * DibColorCount.
size_t DibHeaderSize(const BITMAPINFOHEADER& h);

// Bytes of bits: row bytes * |height| for uncompressed bits; biSizeImage for
// RLE-compressed bits (whose size only the header tells).
size_t DibImageSize(const BITMAPINFOHEADER& h);

// Checks a packed DIB of size bytes: the header size, width, height, planes,
// bit count, compression, colour masks and colour count, the length of the
// colour table and of the bits against the bytes there, and for RLE bits the
// whole run-length stream. True when it can be converted; otherwise false
// with the reason in *error (when error is not null).
bool ValidatePackedDib(const void* data, size_t size, std::string* error);

// Converts a DIB to a QImage: 1 bit to Format_Mono with the colour table,
// 4 and 8 bits (also RLE4/RLE8) to Format_Indexed8 with the colour table,
// 16, 24 and 32 bits to Format_RGB32 (Format_ARGB32 when a later header
// names an alpha mask). Both row orders are read; the resolution is taken
// from biX/YPelsPerMeter when they are positive.
//
// info points to the header followed by its colour table (or masks); the
// caller vouches that these DibHeaderSize bytes are readable. bits points to
// the pixel bits and bitsSize tells how many bytes are readable there; when
// bits is null the bits follow the colour table directly (a packed DIB) and
// bitsSize counts the bytes readable after the colour table. Colour indexes
// beyond a short colour table show black. A null image, with the reason in
// *error, when the data are damaged or the picture is too large.
QImage DibToQImage(const BITMAPINFO* info, const void* bits, size_t bitsSize, std::string* error);

// A packed DIB of size bytes as a QImage (ValidatePackedDib, then
// DibToQImage); a null image with the reason in *error when it is damaged.
QImage PackedDibToQImage(const void* packed, size_t size, std::string* error);

// A packed DIB of the image: 40-byte header, BI_RGB, bottom-up rows,
// biSizeImage filled in, no gap. bitCount is 1, 4, 8, 24 or 32; the colour
// table is built for <= 8 bits: 1 bit black (index 0) and white (index 1),
// every pixel taking the nearer of the two; 4 bits the 16 standard VGA
// colours (black, dark red, dark green, dark yellow, dark blue, dark magenta,
// dark cyan, grey, silver, red, green, yellow, blue, magenta, cyan, white),
// every pixel taking the nearest; 8 bits the image's own colour table when it
// is indexed, else the image's colours when there are at most 256 (in the
// order they first appear, from the top row), else a fixed 3-3-2 colour cube
// (index = r3 << 5 | g3 << 2 | b2) with every pixel taking the nearest level.
// biClrUsed is 0 when the table has all 1 << bitCount entries, else its
// length. Transparent pixels are laid over white (DIBs carry no alpha; the
// reserved byte of 32-bit pixels is 0). xDpi and yDpi become biX/YPelsPerMeter
// (0 leaves them 0). Empty for a null image or another bit count.
std::vector<uint8_t> QImageToPackedDib(const QImage& image, int bitCount, int xDpi = 0, int yDpi = 0);

// A packed DIB of an indexed image (Format_Indexed8, Format_Mono or
// Format_MonoLSB) that keeps the image's own colour table and indexes:
// bitCount 1, 4 or 8, or 0 for the smallest of them that holds the table.
// Empty when the image is not indexed or its table does not fit bitCount.
std::vector<uint8_t> IndexedImageToPackedDib(const QImage& image, int bitCount, int xDpi = 0, int yDpi = 0);

// QImageToPackedDib in a new movable global block (the caller frees it);
// null when the image cannot be converted or the block not allocated.
HGLOBAL QImageToGlobalDib(const QImage& image, int bitCount);

// The packed DIB held by a global block (its GlobalSize bytes) as a QImage;
// a null image with the reason in *error for a null block or damaged data.
QImage GlobalDibToQImage(HGLOBAL dib, std::string* error);

// A BMP file image of a packed DIB: the 14-byte file header ("BM",
// bfSize = size + 14, reserved words 0, bfOffBits = 14 + DibHeaderSize)
// followed by the size bytes of the packed DIB. Empty when the packed DIB
// does not pass ValidatePackedDib.
std::vector<uint8_t> PackedDibToBmpFile(const void* packed, size_t size);

// The packed DIB of a BMP file image: header and colour table followed
// directly by the bits found at bfOffBits (any gap dropped; for RLE bits
// without biSizeImage, everything up to the end, and biSizeImage is filled
// in). bfSize is not trusted: many writers get it wrong. False with the
// reason in *error when the file is not a BMP or is damaged; *packed is then
// left alone.
bool BmpFileToPackedDib(const void* file, size_t size, std::vector<uint8_t>* packed, std::string* error);
