/*
 * Loads pictures into global memory blocks and converts, saves and draws them. TDib wraps a packed
 * DIB, while the library's conversions work on a BMP file image, so TransformDib and
 * AdjustDibBrightness go through ConvertDib, which builds that image with DibToGlobalBmp and wraps
 * the answer in a new TDib. BrightenBitmap joins the pieces for a GDI bitmap: pixels out,
 * brightness changed, pixels drawn back. Bitmaps and blocks returned by pointer or handle belong
 * to the caller, and null stands for failure.
 */
#include "designer/model/services/ReadPictureFile.h"

#include "components/ldibl/LDibl.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"

#include <cmath>
#include <cstring>
#include <memory>

// With autoDelete false the block stays the caller's to free.
TDib::TDib(HGLOBAL block, bool autoDelete) : Block(block), AutoDelete(autoDelete)
{
}

// The copy gets a block of its own and frees it, even when the source does not own its block. An
// empty source copies no bytes.
TDib::TDib(const TDib& other)
{
    size_t size = other.Size();
    Block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (Block && size > 0) {
        void* to = GlobalLock(Block);
        const void* from = GlobalLock(other.Block);
        std::memcpy(to, from, size);
        GlobalUnlock(other.Block);
        GlobalUnlock(Block);
    }
    AutoDelete = true;
}

TDib::~TDib()
{
    if (AutoDelete && Block)
        GlobalFree(Block);
}

size_t TDib::Size() const
{
    // GlobalSize can answer more than was asked for at allocation, so this is the size of the
    // block and not exactly that of the picture.
    return Block ? GlobalSize(Block) : 0;
}

std::vector<uint8_t> TDib::Bytes() const
{
    // A copy is handed out so that the block need not stay locked after the call.
    std::vector<uint8_t> bytes(Size());
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), GlobalLock(Block), bytes.size());
        GlobalUnlock(Block);
    }
    return bytes;
}

TDib* ReadPictureFile(const std::string& path)
{
    HGLOBAL dib = nullptr;
    // A success code without a block counts as a failure too.
    if (ldibl4Read(path.c_str(), &dib) != LDIBL_OK || !dib)
        return nullptr;
    return new TDib(dib, true);
}

HGLOBAL DibToGlobalBmp(const TDib* dib)
{
    if (!dib || !dib->GetHandle())
        return nullptr;
    // The file header is made from the checked DIB: its colour table and
    // bits must lie inside the block before bfOffBits can tell where the
    // bits start.
    const std::vector<uint8_t> packed = dib->Bytes();
    const std::vector<uint8_t> file = PackedDibToBmpFile(packed.data(), packed.size());
    if (file.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, file.size());
    if (!block)
        return nullptr;
    std::memcpy(GlobalLock(block), file.data(), file.size());
    GlobalUnlock(block);
    return block;
}

namespace {

// Runs one library conversion on the bitmap's file image and takes what it
// answers into a new bitmap. The image is freed before the result is looked
// at; a result block that came with an error is freed too.
template <typename Conversion>
TDib* ConvertDib(const TDib* dib, Conversion conversion)
{
    HGLOBAL image = DibToGlobalBmp(dib);
    if (!image)
        return nullptr;
    HGLOBAL result = nullptr;
    const int code = conversion(image, &result);
    GlobalFree(image);
    if (code != LDIBL_OK) {
        if (result)
            GlobalFree(result);
        return nullptr;
    }
    if (!result)
        return nullptr;
    return new TDib(result, true);
}

} // namespace

TDib* TransformDib(const TDib* dib, double angle, int mirror1, int mirror2)
{
    // Whole degrees, cut towards zero; angles outside the int range (or not
    // a number) are no turn the library could make.
    if (!std::isfinite(angle) || std::fabs(angle) >= 2147483647.0)
        return nullptr;
    // The range check above keeps this cast defined; 89.9 becomes 89 and -89.9 becomes -89.
    const int degrees = static_cast<int>(angle);
    return ConvertDib(dib, [&](HGLOBAL image, HGLOBAL* out) {
        return ldibl4Transform(image, out, degrees, mirror1, mirror2);
    });
}

TDib* MirrorDib(const TDib* dib, int flags)
{
    // Bit 0 gives mirror1 and bit 1 gives mirror2: flags 2 passes 0 and 1, flags 3 passes 1 and 1.
    // Higher bits are ignored.
    return TransformDib(dib, 0.0, flags & 1, (flags >> 1) & 1);
}

TDib* AdjustDibBrightness(const TDib* dib, int level)
{
    return ConvertDib(dib, [&](HGLOBAL image, HGLOBAL* out) { return ldibl4AdjustBrightness(image, out, level); });
}

TMemoryBitmap::TMemoryBitmap(bool screen, HDC reference, int width, int height)
{
    if (screen)
        screen_ = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // If the display context cannot be made, the caller's reference is used instead.
    if (screen_)
        reference = screen_;
    memory_ = CreateCompatibleDC(reference);
    // Made from the reference and not from memory_: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would be monochrome as well.
    bitmap_ = CreateCompatibleBitmap(reference, width, height);
}

TMemoryBitmap::~TMemoryBitmap()
{
    // GDI does not delete a bitmap that is selected into a context, so users of memory_ must put
    // the old bitmap back first, as the two drawing functions below do.
    if (bitmap_)
        DeleteObject(bitmap_);
    if (memory_)
        DeleteDC(memory_);
    if (screen_)
        DeleteDC(screen_);
}

void DrawOnWhiteBitmap(HDC memory, HBITMAP bitmap, int width, int height, const std::function<void(TDC&)>& draw)
{
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
    // Rectangle draws its outline with the current pen, so the pen must be white too or a border
    // would remain.
    HGDIOBJ oldPen = SelectObject(memory, GetStockObject(WHITE_PEN));
    ::Rectangle(memory, 0, 0, width, height);
    SelectObject(memory, oldPen);
    SelectObject(memory, oldBrush);
    {
        // The inner block ends target while the bitmap is still selected, before the old one goes
        // back.
        TDC target(memory);
        draw(target);
    }
    SelectObject(memory, oldBitmap);
}

void BrightenBitmap(HDC memory, HBITMAP bitmap, int width, int height, int level)
{
    // Taken before the bitmap is selected below, since GetDIBits requires a bitmap that is not
    // selected into a context.
    HGLOBAL block = BitmapToPackedDib(bitmap, width, height);
    if (!block)
        return;
    TDib dib(block, true);
    std::unique_ptr<TDib> bright(AdjustDibBrightness(&dib, level));
    // Nothing has been drawn yet, so a failed conversion leaves the bitmap as it was.
    if (!bright)
        return;
    const std::vector<uint8_t> bytes = bright->Bytes();
    if (bytes.size() < sizeof(BITMAPINFOHEADER))
        return;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The result is stretched to width by height whatever its own size. A negative biHeight marks
    // rows stored from the top down, so the source height is its absolute value.
    StretchDIBits(memory, 0, 0, width, height, 0, 0, header->biWidth,
                  header->biHeight < 0 ? -header->biHeight : header->biHeight,
                  bytes.data() + header->biSize + 4 * size_t(header->biClrUsed),
                  reinterpret_cast<const BITMAPINFO*>(bytes.data()), DIB_RGB_COLORS, SRCCOPY);
    SelectObject(memory, old);
}

bool SaveDibToFile(const TDib* dib, const std::string& path, bool explicitFormat, int format, int option)
{
    HGLOBAL image = DibToGlobalBmp(dib);
    if (!image)
        return false;
    // format and option count only when explicitFormat is set; otherwise the library gets just the
    // image and the path.
    const int code = explicitFormat ? ldibl4SaveEx(image, format, path.c_str(), option)
                                    : ldibl4Save(image, path.c_str());
    GlobalFree(image);
    return code == LDIBL_OK;
}

UINT GetEnhMetaHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    if (!metafile)
        return 0;
    return GetEnhMetaFileHeader(metafile, size, header);
}

// With size 0 and null data, GDI answers the number of bytes needed; a null metafile answers 0
// without asking GDI.
UINT GetEnhMetaBits(HENHMETAFILE metafile, UINT size, BYTE* data)
{
    if (!metafile)
        return 0;
    return GetEnhMetaFileBits(metafile, size, data);
}

HGLOBAL BitmapToPackedDib(HBITMAP bitmap, int width, int height)
{
    if (!bitmap || width <= 0 || height <= 0)
        return nullptr;
    // Rows of a DIB are padded to four bytes: width 5 needs 15 bytes and takes 16, width 4 needs
    // 12 and takes 12.
    const size_t stride = size_t((width * 3 + 3) & ~3);
    const size_t size = sizeof(BITMAPINFOHEADER) + stride * size_t(height);
    // GHND clears the block, so header fields not set below, biClrUsed among them, are 0.
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(stride * size_t(height));
    HDC dc = CreateCompatibleDC(nullptr);
    // At 24 bits there is no colour table, so the pixels start right behind the header.
    const int lines = GetDIBits(dc, bitmap, 0, UINT(height), reinterpret_cast<uint8_t*>(header + 1),
                                reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
    DeleteDC(dc);
    GlobalUnlock(block);
    // GetDIBits answers the number of rows copied; with none, the block is freed here because no
    // caller will receive it.
    if (lines <= 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}
