// The label's preview pictures: the whole label drawn, scaled to fit, into
// a 4-bit DIB of the 16 standard colours, and the preview records of label
// and stock files (an unsigned long byte count, then the packed DIB as one
// block; a count of 0 when there is no picture).
#include "designer/model/document/TLabel.h"

#include "components/lgood/TIO.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <algorithm>
#include <cstring>

namespace {

// The preview pictures of label files: 100 x 100 and 300 x 300 pixels.
constexpr int PreviewSize = 100;
constexpr int LargePreviewSize = 300;

// Writes a preview record of the label at size x size pixels; with
// alwaysBlock the block follows the count even when it is 0 (the stock
// head's record).
void WritePreviewRecord(TLabel& label, TIO& io, int size, bool alwaysBlock)
{
    std::unique_ptr<TDib> dib;
    if (DeskTop.SavePreview)
        dib = label.RenderPreviewDib(size, size, true);
    const std::vector<uint8_t> bytes = dib ? dib->Bytes() : std::vector<uint8_t>();
    io.WriteULong(nullptr, uint32_t(bytes.size()));
    if (!bytes.empty() || alwaysBlock)
        io.WriteBlock(nullptr, bytes.data(), bytes.size());
}

} // namespace

std::unique_ptr<TDib> TLabel::RenderPreviewDib(int width, int height, bool framed)
{
    const TSizePair extent = IsStock() ? Settings.GetPage() : Settings.LabelSize;
    const int64_t lw = std::max(extent.X, 0);
    const int64_t lh = std::max(extent.Y, 0);
    if (width <= 0 || height <= 0 || (lw == 0 && lh == 0) || width > 10000 || height > 10000)
        return nullptr;

    // The label fitted into width x height, centred along the other axis.
    const double factor = std::max(lw > 0 ? double(lw) / width : 0.0, lh > 0 ? double(lh) / height : 0.0);
    const int fittedW = std::clamp(int(double(lw) / factor), 0, width);
    const int fittedH = std::clamp(int(double(lh) / factor), 0, height);
    const RECT fitted{(width - fittedW) / 2, (height - fittedH) / 2, (width - fittedW) / 2 + fittedW,
                      (height - fittedH) / 2 + fittedH};
    const int bitmapW = framed ? width : std::max(fittedW - 1, 1);
    const int bitmapH = framed ? height : std::max(fittedH - 1, 1);

    // The scale in 1/10000 device dots per label unit: the smaller of the two
    // axes that have an extent. As a device scale it is 100 % at scale / 100
    // dots per millimetre, which converts each value to value x scale / 10000.
    const int targetW = framed ? width : fittedW;
    const int targetH = framed ? height : fittedH;
    int64_t scale = INT64_MAX;
    if (lw > 0)
        scale = std::min<int64_t>(scale, int64_t(targetW) * 10000 / lw);
    if (lh > 0)
        scale = std::min<int64_t>(scale, int64_t(targetH) * 10000 / lh);

    std::unique_ptr<TDib> result;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, bitmapW, bitmapH) : nullptr;
    if (bitmap && scale > 0) {
        TMemoryDC memory;
        HGDIOBJ oldBitmap = memory.SelectObject(bitmap);
        HGDIOBJ oldBrush = memory.SelectStockObject(BLACK_BRUSH);
        ::Rectangle(memory, 0, 0, bitmapW + 1, bitmapH + 1);

        const TXY savedScreen = ScreenScale;
        const TXY savedMemory = MemoryScale;
        TXY* savedCurrent = CurrentScale;
        const POINT savedMargin = ViewMargin;
        const bool savedMark = OutputRendering;
        TXY previewScale;
        previewScale.zoom = 100;
        previewScale.dotsPerMmX = previewScale.dotsPerMmY = double(scale) / 100.0;
        previewScale.dotsPerInchX = previewScale.dotsPerInchY = int32_t(double(scale) / 100.0 / MillimetresPerInchFactor);
        // Everything the painters convert, the paper as well as the objects,
        // takes the preview's scale.
        ScreenScale = previewScale;
        MemoryScale = previewScale;
        CurrentScale = &MemoryScale;
        ViewMargin = framed ? POINT{fitted.left, fitted.top} : POINT{0, 0};
        OutputRendering = true;
        RECT area = framed ? RECT{0, 0, width, height} : RECT{0, 0, fittedW, fittedH};
        Paint(memory, area, TDrawPass{TDrawTarget::Preview, GetProduction()});
        OutputRendering = savedMark;
        ViewMargin = savedMargin;
        CurrentScale = savedCurrent;
        MemoryScale = savedMemory;
        ScreenScale = savedScreen;
        memory.SelectObject(oldBrush);
        memory.SelectObject(oldBitmap);

        if (HGLOBAL block = QImageToGlobalDib(BitmapToQImage(bitmap), 4))
            result = std::make_unique<TDib>(block, true);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (screen)
        DeleteDC(screen);
    return result;
}

void TLabel::WritePreview(TIO& io)
{
    WritePreviewRecord(*this, io, PreviewSize, false);
}

void TLabel::WriteLargePreview(TIO& io)
{
    WritePreviewRecord(*this, io, LargePreviewSize, false);
}

void TLabel::WriteStockPreview(TIO& io)
{
    WritePreviewRecord(*this, io, PreviewSize, true);
}

void TLabel::SkipStockPreview(TIO& io)
{
    const uint32_t size = io.ReadULong();
    if (io.ReadBlockBytes().size() != size)
        throw TXIO("stock preview of another size");
}
