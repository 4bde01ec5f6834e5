// Shared pieces of the shape tests: a label at a printer resolution with
// the driver's shape capability blocks, a printer device that keeps every
// pass-through packet it is sent, and bitmaps to draw into.
#pragma once

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TShapeElements.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/GdiQt.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace shapetest {

inline void SetWord(BYTE* block, size_t offset, int16_t value)
{
    block[offset] = BYTE(uint16_t(value) & 0xFF);
    block[offset + 1] = BYTE(uint16_t(value) >> 8);
}

inline void SetMask(BYTE* block, size_t offset, uint32_t mask)
{
    for (int i = 0; i < 4; ++i)
        block[offset + size_t(i)] = BYTE(mask >> (8 * i));
}

// Capability blocks that take every shape: full support, sizes from 0 to
// 32767 dots, every style and pattern.
inline void AcceptEverything(TSVisor& visor)
{
    using namespace ShapeCaps;
    for (BYTE* b : {visor.PrinterRectangleCaps.data(), visor.PrinterLineCaps.data(),
                    visor.PrinterEllipseCaps.data(), visor.PrinterInverseCaps.data()}) {
        SetWord(b, Support, 2);
        SetWord(b, MinWidth, 0);
        SetWord(b, MaxWidth, 32767);
        SetWord(b, MinHeight, 0);
        SetWord(b, MaxHeight, 32767);
    }
    BYTE* r = visor.PrinterRectangleCaps.data();
    SetWord(r, MaxThickness, 32767);
    SetWord(r, BoxMaxSideEdge, 32767);
    SetMask(r, BoxLineStyles, 0xFFFFFFFF);
    SetWord(r, BoxMinCorner, 0);
    SetWord(r, BoxMaxCorner, 32767);
    SetMask(r, BoxFillPatterns, 0xFFFFFFFF);
    BYTE* l = visor.PrinterLineCaps.data();
    SetWord(l, MaxThickness, 32767);
    SetMask(l, LineStyles, 0xFFFFFFFF);
    BYTE* e = visor.PrinterEllipseCaps.data();
    SetWord(e, MaxThickness, 32767);
    SetMask(e, LineStyles, 0xFFFFFFFF);
    SetMask(e, EllipseFillPatterns, 0xFFFFFFFF);
}

// A label whose printer has the given resolution; the printer scale is the
// current one.
inline std::unique_ptr<TLabel> MakeLabel(int dpiX, int dpiY)
{
    auto label = std::make_unique<TLabel>();
    label->PrinterScale.SetFromResolution(dpiX, dpiY);
    label->PrinterScale.zoom = 100;
    label->ScreenScale.SetFromResolution(96, 96);
    label->ScreenScale.zoom = 100;
    label->CurrentScale = &label->PrinterScale;
    label->DrawingOrigin = POINT{};
    label->PrintOffset = POINT{};
    return label;
}

// A printer that keeps the packets of every pass-through escape.
class TRecordingPrinter : public TMemoryPrinterDevice {
public:
    explicit TRecordingPrinter(int dpiX, int dpiY)
        : TMemoryPrinterDevice([&] {
              TGdiDeviceInfo info;
              info.DpiX = dpiX;
              info.DpiY = dpiY;
              info.PhysicalWidth = info.PrintableWidth = 400;
              info.PhysicalHeight = info.PrintableHeight = 400;
              return info;
          }())
    {
    }
    int Escape(int escape, int inSize, const char* in, int outSize, char* out) override
    {
        if (escape == PASSTHROUGH && in && inSize >= 0) {
            Packets.emplace_back(reinterpret_cast<const uint8_t*>(in), reinterpret_cast<const uint8_t*>(in) + inSize);
            return 1;
        }
        return TMemoryPrinterDevice::Escape(escape, inSize, in, outSize, out);
    }
    // The command word of a packet and its payload.
    static int Command(const std::vector<uint8_t>& packet) { return packet[2] | (packet[3] << 8); }
    static std::vector<uint8_t> Payload(const std::vector<uint8_t>& packet)
    {
        return std::vector<uint8_t>(packet.begin() + 6, packet.end());
    }

    std::vector<std::vector<uint8_t>> Packets;
};

// A printer context over a recording printer; deleted with the holder.
struct TPrinterContext {
    TPrinterContext(int dpiX, int dpiY)
        : Device(std::make_shared<TRecordingPrinter>(dpiX, dpiY)), Handle(CreatePrinterDC(Device)), Dc(Handle)
    {
    }
    ~TPrinterContext() { DeleteDC(Handle); }
    std::shared_ptr<TRecordingPrinter> Device;
    HDC Handle;
    TDC Dc;
};

// A memory context with a white bitmap of bitsPixel.
struct TBitmapContext {
    TBitmapContext(int width, int height, int bitsPixel)
        : Handle(CreateCompatibleDC(nullptr)), Bitmap(CreateBitmap(width, height, 1, UINT(bitsPixel), nullptr)),
          Dc(Handle)
    {
        Old = SelectObject(Handle, Bitmap);
        const RECT all{0, 0, width, height};
        FillRect(Handle, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~TBitmapContext()
    {
        SelectObject(Handle, Old);
        DeleteObject(Bitmap);
        DeleteDC(Handle);
    }
    // The pixels as they stand (the bitmap is taken out for the copy).
    QImage Image()
    {
        SelectObject(Handle, Old);
        QImage image = BitmapToQImage(Bitmap);
        SelectObject(Handle, Bitmap);
        return image;
    }
    HDC Handle;
    HBITMAP Bitmap;
    HGDIOBJ Old = nullptr;
    TDC Dc;
};

inline bool IsBlack(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & 0xFFFFFF) == 0;
}

} // namespace shapetest
