// libFuzzer harness for playing metafiles: the bytes are loaded as a
// Windows metafile (with or without the placeable header) and as an
// enhanced metafile, and whatever loads is played into a small 1-bit memory
// context and a small 24-bit one under a scaling mapping; a
// Windows metafile is also played through its conversion to an enhanced
// one. Loading may refuse the bytes; it must never read outside them.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/metafile/Metafile.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Target {
    explicit Target(int bits)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(48, 40, 1, UINT(bits), nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Target()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Plays into a 1-bit target as it is and into a 24-bit one scaled up.
template <class Play>
void IntoTargets(Play play)
{
    for (int bits : {1, 24}) {
        Target t(bits);
        PatBlt(t.dc, 0, 0, 48, 40, WHITENESS);
        if (bits == 24) {
            SetMapMode(t.dc, MM_ANISOTROPIC);
            SetWindowExtEx(t.dc, 10, 10, nullptr);
            SetViewportExtEx(t.dc, 37, 41, nullptr);
        }
        play(t.dc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Fonts need an application object for the metafiles' text.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (HMETAFILE wmf = LoadMetaFileBytes(data, size)) {
        IntoTargets([&](HDC dc) { PlayMetaFile(dc, wmf); });
        UINT bytes = GetMetaFileBitsEx(wmf, 0, nullptr);
        std::vector<BYTE> bits(bytes);
        GetMetaFileBitsEx(wmf, bytes, bits.data());
        METAFILEPICT picture{MM_ANISOTROPIC, 1000, 800, nullptr};
        if (HENHMETAFILE converted = SetWinMetaFileBits(bytes, bits.data(), nullptr, &picture)) {
            RECT rect{2, 3, 45, 38};
            IntoTargets([&](HDC dc) { PlayEnhMetaFile(dc, converted, &rect); });
            DeleteEnhMetaFile(converted);
        }
        DeleteMetaFile(wmf);
    }
    if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data)) {
        RECT rect{2, 3, 45, 38};
        IntoTargets([&](HDC dc) { PlayEnhMetaFile(dc, emf, &rect); });
        WCHAR description[64];
        GetEnhMetaFileDescriptionW(emf, 64, description);
        ENHMETAHEADER header;
        GetEnhMetaFileHeader(emf, sizeof header, &header);
        DeleteEnhMetaFile(emf);
    }
    return 0;
}
