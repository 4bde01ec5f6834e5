// The picture library's work on QImage: decoding picture files, choosing the
// DIB form of a picture, turning, mirroring, brightening and encoding. The
// ldibl4... entries (LDibl.h) wrap these in global memory blocks.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ldibl {

// Files larger than this are not read.
constexpr size_t kMaxPictureFileSize = size_t(512) << 20;

// The most pixels a picture turned by a free angle may have (400 MB at 32
// bits). Turning a long thin picture makes a bounding box far larger than
// the picture itself: a few hundred bytes of JPEG can ask for gigabytes.
// Larger results are refused as too large before anything is allocated.
constexpr int64_t kMaxTurnedPixels = 100'000'000;

// Decodes the bytes of a picture file (format decided by the content, see
// LDibl.h). For a BMP, *bitCount receives the DIB's bit count and, when the
// DIB has the plain form (40-byte header, BI_RGB, bottom-up, 1, 4, 8, 24 or
// 32 bits), *plainDib its exact bytes (else it is emptied); for other
// formats *bitCount is 0. GIF pictures come back indexed (Format_Indexed8,
// transparent parts laid over white). False with the reason in *error.
// True when the bytes start with the PNG signature and every chunk up to
// IEND (or the end of the data) lies inside them: the PNG reader takes a
// chunk's length as given and allocates it before reading, so a chunk that
// claims more than the data hold is refused before decoding.
bool PngChunksFit(const void* data, size_t size);

bool DecodePicture(const void* data, size_t size, QImage* image, int* bitCount, std::vector<uint8_t>* plainDib,
                   std::string* error);

// The packed DIB of a picture: indexed pictures keep their colour table at
// the smallest of 1, 4 or 8 bits that holds it and is at least minimumBits;
// pictures without colour table but with at most 256 colours (grey levels)
// become 8 bits when minimumBits <= 8; others 24 bits, or 32 when
// minimumBits is 32. The picture's resolution is kept. Empty when the image
// is null.
std::vector<uint8_t> ImageToDib(const QImage& image, int minimumBits);

// Mirrors (mirror1 left to right, mirror2 top to bottom), then turns by angle
// degrees counter-clockwise as seen (see ldibl4Transform). Indexed pictures
// stay indexed (Format_Indexed8, white added to the table when the corners
// need it and it is missing); others become Format_RGB32 or, with alpha,
// Format_ARGB32. The resolution follows the turn. A null image when the
// result would have more than kMaxTurnedPixels pixels.
QImage TransformImage(const QImage& image, int angle, bool mirror1, bool mirror2);

// Adds level (clamped to -255..255) to red, green and blue, clamped to
// 0..255; the colour table of an indexed picture, else every pixel (alpha
// kept).
QImage AdjustBrightness(const QImage& image, int level);

// Encodes a picture as file bytes of a LDIBL_FORMAT_... (not 0); bitCount
// is the bit count of the DIB it came from, kept in PNG files. option is
// the JPEG quality (1 to 100, else 90). False with the reason in *error
// (unsupported formats included).
bool EncodePicture(const QImage& image, int bitCount, int format, int option, std::vector<uint8_t>* bytes,
                   std::string* error);

// True when EncodePicture writes the LDIBL_FORMAT_... here.
bool CanWriteFormat(int format);

// The DIB bit count that a PNG made by EncodePicture keeps, or 0.
int BitCountOfPng(const QImage& image);

// The LDIBL_FORMAT_... that a file name's extension names (case ignored), or
// 0 when none.
int FormatFromExtension(const std::string& path);

// A narrow path as a path of this system (see LDibl.h).
std::string NativePicturePath(const char* path);

// Picture files larger than this are not shown in the open dialog's preview.
constexpr size_t kMaxPreviewFileSize = size_t(64) << 20;

// The open dialog's preview of a picture file (native path): the picture
// made smaller, keeping its proportions, until it fits a box of box x box
// pixels (a smaller picture keeps its size), and its own size in *pixels.
// A null image when the file is no picture this library reads, or larger
// than kMaxPreviewFileSize.
QImage PreviewPicture(const std::string& path, int box, QSize* pixels);

} // namespace ldibl
