// The presentation stream of an embedded object's storage: read with its
// counts checked, then drawn into a small bitmap. Mode 0 takes the bytes as
// the whole stream; mode 1 puts a well-formed header (format from the next
// byte: metafile, DIB or enhanced metafile) around them, so that the
// picture's own checks and its drawing are reached.
#include "platform/framework/TOcPart.h"
#include "platform/win/gdi/Gdi.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Draw(const TOcPresentation& presentation)
{
    TOcPart part("fuzz");
    part.SetPresentation(presentation);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 48);
    HGDIOBJ old = SelectObject(dc, bitmap);
    part.Draw(dc, RECT{2, 3, 60, 40});
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> stream;
    if (data[0] % 2 == 0) {
        stream.assign(data + 1, data + size);
    } else {
        static const uint32_t formats[] = {TOcPresentation::Metafile, TOcPresentation::Dib,
                                           TOcPresentation::EnhMetafile};
        TOcPresentation p;
        p.Format = formats[data[1] % 3];
        p.Width = 1000 + data[1];
        p.Height = 800;
        p.Data.assign(data + 2, data + size);
        stream = p.Bytes();
    }
    if (auto presentation = TOcPresentation::Parse(stream, nullptr))
        Draw(*presentation);
    return 0;
}
