// Windows metafiles (with or without the placeable header) and enhanced
// metafiles: loaded from their bytes and played into a memory picture.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/metafile/Metafile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    QImage target(64, 64, QImage::Format_RGB32);
    target.fill(Qt::white);
    // The context paints into target, which is declared first and so still exists when DeleteDC
    // runs at the end.
    HDC dc = CreatePaintDeviceDC(&target);
    // Bit 0 of the mode byte picks the reader: set for enhanced metafiles, clear for Windows
    // metafiles.
    if (mode & 1) {
        HENHMETAFILE emf = SetEnhMetaFileBits(UINT(input.size()), input.data());
        if (emf) {
            RECT rect{0, 0, 64, 64};
            PlayEnhMetaFile(dc, emf, &rect);
            ENHMETAHEADER header;
            GetEnhMetaFileHeader(emf, sizeof header, &header);
            // A zero length with a null buffer asks only for the description's size, so nothing is
            // copied out.
            GetEnhMetaFileDescriptionW(emf, 0, nullptr);
            DeleteEnhMetaFile(emf);
        }
    } else {
        HMETAFILE wmf = LoadMetaFileBytes(input.data(), input.size());
        if (wmf) {
            PlayMetaFile(dc, wmf);
            TMetaFileInfo info;
            // The info is read while the handle is still valid, before DeleteMetaFile.
            GetMetaFileInfo(wmf, &info);
            DeleteMetaFile(wmf);
        }
    }
    DeleteDC(dc);
    return 0;
}
