// DIBs as the clipboard, label streams and BMP files hold them: packed DIBs
// of every header, bit count and compression (RLE4, RLE8, bit fields), and
// BMP file images.
#include "components/ldibl/Pcx.h"
#include "platform/win/gdi/Dib.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    std::string error;
    switch (mode % 3) {
    case 0: {
        // Pictures may decode to 512 MB by design (a short RLE stream can
        // describe a large one); encoding them again is tried only on small
        // ones, which keeps the fuzzer fast.
        QImage image = PackedDibToQImage(input.data(), input.size(), &error);
        if (!image.isNull() && int64_t(image.width()) * image.height() <= 4'000'000)
            QImageToPackedDib(image, 8);
        break;
    }
    case 1: {
        std::vector<uint8_t> packed;
        if (BmpFileToPackedDib(input.data(), input.size(), &packed, &error))
            PackedDibToQImage(packed.data(), packed.size(), &error);
        break;
    }
    default:
        ldibl::DecodePcx(input.data(), input.size(), &error);
        break;
    }
    return 0;
}
