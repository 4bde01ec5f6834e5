// Picture files through the picture library: every format it reads (BMP in
// all DIB forms including RLE, PCX, PNG, JPEG, GIF, ICO, PBM/PGM/PPM, XBM,
// XPM, TIFF), decided by the content; a picture that reads is then turned,
// mirrored, brightened and made PNG and PCX, as the designer does.
#include "components/ldibl/LDibl.h"
#include "platform/win/gdi/Dib.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QImageReader>

#include <cstdlib>
#include <cstring>

namespace {

HGLOBAL BmpImageOf(HGLOBAL dib)
{
    const void* p = GlobalLock(dib);
    std::vector<uint8_t> file = PackedDibToBmpFile(p, GlobalSize(dib));
    GlobalUnlock(dib);
    if (file.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, file.size());
    std::memcpy(GlobalLock(block), file.data(), file.size());
    GlobalUnlock(block);
    return block;
}

// Pictures of more than 4 million pixels are left out: the library reads
// up to 512 MB by design (a few hundred bytes of RLE or PCX runs can describe
// that much), and each would cost the fuzzer seconds. Our own BMP and PCX
// readers are judged by their headers, Qt's readers by their allocation
// limit.
bool TooLargeForFuzzing(const uint8_t* b, size_t size)
{
    auto le16 = [&](size_t at) { return int64_t(b[at] | (b[at + 1] << 8)); };
    auto le32 = [&](size_t at) { return int64_t(int32_t(uint32_t(le16(at)) | (uint32_t(le16(at + 2)) << 16))); };
    constexpr int64_t limit = 4'000'000;
    if (size >= 26 && b[0] == 'B' && b[1] == 'M') {
        const int64_t header = le32(14);
        const int64_t w = header == 12 ? le16(18) : le32(18);
        const int64_t h = header == 12 ? le16(20) : le32(22);
        return std::abs(w) * std::abs(h) > limit;
    }
    if (size >= 12 && b[0] == 0x0A) {
        const int64_t w = le16(8) - le16(4) + 1, h = le16(10) - le16(6) + 1;
        return std::abs(w) * std::abs(h) > limit;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    static const bool limited = [] {
        QImageReader::setAllocationLimit(16);
        return true;
    }();
    (void)limited;
    if (TooLargeForFuzzing(input.data(), input.size()))
        return 0;
    const std::string path = fuzz::ScratchFile("picture.img", input.data(), input.size());
    HGLOBAL dib = nullptr;
    if (ldibl4Read(path.c_str(), &dib) != LDIBL_OK)
        return 0;
    // Turning and re-encoding are tried on pictures whose turned box stays
    // small (width + height up to 2048): the size limits of larger ones are
    // tested by the unit tests, and each large picture here would cost the
    // fuzzer seconds.
    const uint8_t* header = static_cast<const uint8_t*>(GlobalLock(dib));
    int32_t width = 0, height = 0;
    if (GlobalSize(dib) >= 12) {
        std::memcpy(&width, header + 4, 4);
        std::memcpy(&height, header + 8, 4);
    }
    GlobalUnlock(dib);
    const int64_t sides = std::abs(int64_t(width)) + std::abs(int64_t(height));
    HGLOBAL bmp = sides <= 2048 ? BmpImageOf(dib) : nullptr;
    if (bmp) {
        static const int angles[] = {0, 90, 180, 270, 33, 45, 300, -17};
        HGLOBAL out = nullptr;
        if (ldibl4Transform(bmp, &out, angles[mode & 7], mode & 8, mode & 16) == LDIBL_OK)
            GlobalFree(out);
        out = nullptr;
        if (ldibl4AdjustBrightness(bmp, &out, 100) == LDIBL_OK)
            GlobalFree(out);
        out = nullptr;
        if (ldibl4Dib2PNG(bmp, &out) == LDIBL_OK) {
            HGLOBAL back = nullptr;
            if (ldibl4PNG2Dib(out, &back) == LDIBL_OK)
                GlobalFree(back);
            GlobalFree(out);
        }
        out = nullptr;
        ldibl4BmpTo24BitPCX(bmp, &out);
        if (out)
            GlobalFree(out);
        GlobalFree(bmp);
    }
    GlobalFree(dib);
    return 0;
}
