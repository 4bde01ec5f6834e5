// Picture files through the picture library: every format it reads (BMP in
// all DIB forms including RLE, PCX, PNG, JPEG, GIF, ICO, PBM/PGM/PPM, XBM,
// XPM, TIFF), decided by the content; a picture that reads is then turned,
// mirrored, brightened and made PNG and PCX, as the designer does.
#include "components/ldibl/LDibl.h"
#include "platform/win/gdi/Dib.h"
#include "tests/fuzz/FuzzSupport.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    const std::string path = fuzz::ScratchFile("picture.img", input.data(), input.size());
    HGLOBAL dib = nullptr;
    if (ldibl4Read(path.c_str(), &dib) != LDIBL_OK)
        return 0;
    if (HGLOBAL bmp = BmpImageOf(dib)) {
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
