// Bitmaps of label objects and variables, and the designer's use of the
// picture library (components/ldibl): reading picture files, and the helpers
// through which the label objects turn, mirror, brighten and save bitmaps.
//
// The library takes a packed BMP file image (14-byte BITMAPFILEHEADER and the
// packed DIB) and answers new packed DIBs. Every helper makes the image,
// calls the library, frees the image and only then looks at the result; the
// library never keeps the caller's image, and what it answers becomes a new
// TDib that owns it. A null TDib, a damaged DIB, a failed allocation and a
// library error all give null (or false): the callers then keep the picture
// as it was.
#pragma once

#include "platform/win/metafile/Metafile.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/GlobalMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDC;

// A device-independent bitmap: a packed DIB (header, colour table, bits) in
// a movable memory block that the bitmap owns.
class TDib {
public:
    // Takes a block holding a packed DIB; with autoDelete the bitmap frees it.
    TDib(HGLOBAL block, bool autoDelete);
    // A copy owns a copy of the block.
    TDib(const TDib& other);
    TDib& operator=(const TDib&) = delete;
    ~TDib();

    HGLOBAL GetHandle() const { return Block; }
    // Size of the packed DIB in bytes.
    size_t Size() const;
    // The packed DIB's bytes.
    std::vector<uint8_t> Bytes() const;

private:
    HGLOBAL Block = nullptr;
    bool AutoDelete = true;
};

// A packed 24-bit DIB (bottom-up rows) of a bitmap of width x height, in a
// new block the caller owns; null for an empty size or when the bits
// cannot be read.
HGLOBAL BitmapToPackedDib(HBITMAP bitmap, int width, int height);

// A new bitmap holding the picture of the file, or null when the file cannot
// be read (through the picture library).
TDib* ReadPictureFile(const std::string& path);

// A new movable block holding the bitmap as a packed BMP file image:
// "BM", bfSize = the bitmap's block size + 14, reserved words 0, bfOffBits =
// 14 + the bytes from the start of the info header to the bits (colour table
// or masks included), then the bitmap's block unchanged. The caller frees it.
// Null for a null or damaged bitmap (one the library could not read either)
// and when the block cannot be allocated.
HGLOBAL DibToGlobalBmp(const TDib* dib);

// The bitmap mirrored (mirror1 left to right, mirror2 top to bottom) and
// then turned counter-clockwise by angle degrees, as a new bitmap. The
// library turns by whole degrees: the angle is truncated towards zero
// (45.7 turns by 45, -45.7 by -45). Null on failure; the caller then draws
// the picture untransformed.
TDib* TransformDib(const TDib* dib, double angle, int mirror1, int mirror2);

// TransformDib without turning: flags bit 0 mirrors left to right, bit 1 top
// to bottom. With no bit set it still answers a new, equal bitmap, so the
// callers can always own and free what they get.
TDib* MirrorDib(const TDib* dib, int flags);

// The bitmap brightened by level (the library adds it to every colour;
// the designer passes 100), as a new bitmap; null on failure.
TDib* AdjustDibBrightness(const TDib* dib, int level);

// A memory context and a bitmap of width x height compatible with the
// screen (a display context made here) or, with screen false, with the
// reference context; both, and the display context, are freed when it goes,
// except the bitmap once it is taken.
class TMemoryBitmap {
public:
    TMemoryBitmap(bool screen, HDC reference, int width, int height);
    ~TMemoryBitmap();
    TMemoryBitmap(const TMemoryBitmap&) = delete;
    TMemoryBitmap& operator=(const TMemoryBitmap&) = delete;

    // Both were made.
    bool IsValid() const { return memory_ && bitmap_; }
    HDC Memory() const { return memory_; }
    HBITMAP Bitmap() const { return bitmap_; }
    // The bitmap is the caller's from now on.
    HBITMAP Take()
    {
        HBITMAP taken = bitmap_;
        bitmap_ = nullptr;
        return taken;
    }

private:
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

// Draws into a memory bitmap of width x height through the memory context:
// the bitmap is first filled white, then draw paints on the context; the
// bitmap is selected only for the drawing.
void DrawOnWhiteBitmap(HDC memory, HBITMAP bitmap, int width, int height, const std::function<void(TDC&)>& draw);

// Brightens a memory bitmap of width x height in place by level, drawing
// the brightened picture back through the memory context (the bitmap must
// not be selected into it); on any failure the bitmap stays as it was.
void BrightenBitmap(HDC memory, HBITMAP bitmap, int width, int height, int level);

// Writes the bitmap to a picture file: with explicitFormat through the
// library's numbered formats (format, option), else in the format the path's
// extension names. True when the file was written; the library writes a
// temporary file and renames it, so a failure leaves an old file as it was.
bool SaveDibToFile(const TDib* dib, const std::string& path, bool explicitFormat = false, int format = 0,
                   int option = 0);

// The header record of an enhanced metafile: up to size bytes of it into
// header, answering the bytes copied; with header null the size of the
// record. 0 for a null or unknown metafile. (The picture object reads the
// first 100 bytes for the frame rectangle.)
UINT GetEnhMetaHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);

// The bytes of an enhanced metafile: with data null the size needed, else
// the whole metafile into data when size holds it, answering its size; 0 for
// a null or unknown metafile or a buffer that is too small. (Enhanced
// metafiles are copied through their bits.)
UINT GetEnhMetaBits(HENHMETAFILE metafile, UINT size, BYTE* data);
