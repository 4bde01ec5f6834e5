// Barcodes drawn for reading back: a barcode at the printer scale in a
// 1-bit bitmap with a quiet margin, as an image that zbarimg can read.
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/Gdi.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// A barcode drawn at the printer scale into a 1-bit bitmap with a quiet
// margin, as an image.
inline QImage RenderBarcode(TLabel& label, TBarcode& barcode)
{
    label.CurrentScale = &label.PrinterScale;
    const RECT frame =
        LogicalToDeviceRect(label.PrinterScale, barcode.Rect.left, barcode.Rect.top, barcode.Rect.right, barcode.Rect.bottom);
    const int margin = 40;
    const int width = int(frame.right - frame.left) + 2 * margin;
    const int height = int(frame.bottom - frame.top) + 2 * margin;
    label.DrawingOrigin = POINT{margin - frame.left, margin - frame.top};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    {
        TDC target(dc);
        barcode.Draw(target, barcode.Rect, TDrawPass{TDrawTarget::Print});
    }
    SelectObject(dc, old);
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<uint8_t> bits(size_t(width) * size_t(height) * 4);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits.data() + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    DeleteObject(bitmap);
    DeleteDC(dc);
    label.CurrentScale = &label.ScreenScale;
    label.DrawingOrigin = POINT{};
    return image;
}

} // namespace testsupport
