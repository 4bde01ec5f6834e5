// What a label lies on, as the screen shows it: the paper with its shadow,
// the labels across and down the paper, the RFID symbol, the printer's
// printable area and the lock mark; the designer grid; the stock lines and
// handles of stock editing and the feedback of a stock drag. Everything here
// is converted with the screen scale and moved by the drawing origin;
// nothing of it reaches a printer.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPaint.h"

#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/metafile/Metafile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// Extra length of the stock lines beyond the paper (10 mm).
constexpr int32_t StockLineExtra = 1000;

// Keeps a context's pen and brush and puts them back.
class TKeepObjects {
public:
    explicit TKeepObjects(TDC& dc)
        : dc_(dc), pen_(GetCurrentObject(dc, OBJ_PEN)), brush_(GetCurrentObject(dc, OBJ_BRUSH))
    {
    }
    ~TKeepObjects() { Restore(); }
    void Restore()
    {
        dc_.SelectObject(pen_);
        dc_.SelectObject(brush_);
    }

private:
    TDC& dc_;
    HGDIOBJ pen_;
    HGDIOBJ brush_;
};

// A square of 10 x 10 pixels: centred on p, below it (moved by (-5, 0)) or
// right of it (moved by (0, -5)).
enum class THandlePlace { Centred, Below, Right };

void HandleBox(TDC& dc, POINT p, THandlePlace place)
{
    POINT q = p;
    switch (place) {
    case THandlePlace::Centred:
        q = POINT{p.x - 5, p.y - 5};
        break;
    case THandlePlace::Below:
        q = POINT{p.x - 5, p.y};
        break;
    case THandlePlace::Right:
        q = POINT{p.x, p.y - 5};
        break;
    }
    ::Rectangle(dc, q.x, q.y, q.x + 10, q.y + 10);
}

// The window extent a metafile is played with: its placeable frame, else
// the size it was loaded with, else 101 x 101.
SIZE PlaySize(const TMetaFilePict& picture, POINT& origin)
{
    TMetaFileInfo info{};
    origin = POINT{0, 0};
    if (GetMetaFileInfo(picture.GetHandle(), &info) && info.Placeable && info.Bounds.right > info.Bounds.left &&
        info.Bounds.bottom > info.Bounds.top) {
        origin = POINT{info.Bounds.left, info.Bounds.top};
        return SIZE{info.Bounds.right - info.Bounds.left, info.Bounds.bottom - info.Bounds.top};
    }
    if (picture.Size.cx > 0 && picture.Size.cy > 0)
        return picture.Size;
    return SIZE{101, 101};
}

// How many of count labels, step apart, can lie on a page of extent: those
// beyond the page are not drawn, so that a damaged count costs nothing.
int DrawnCount(int32_t count, int64_t step, int64_t extent)
{
    const int64_t most = step > 0 ? extent / step + 2 : 1000;
    return int(std::clamp<int64_t>(std::min<int64_t>(count, most), 0, 100000));
}

// The paper with its shadow: a black copy offset in output, a ring of
// shades of the background on the screen.
void PaintPaperSheet(TDC& dc, const TLabel& label, const RECT& paper, HPEN blackPen, HBRUSH mediaBrush)
{
    const TXY& scale = label.ScreenScale;
    if (label.OutputRendering) {
        const POINT v = LogicalToDevicePoint(scale, 100, 100);
        dc.SelectObject(blackPen);
        dc.SelectStockObject(BLACK_BRUSH);
        ::Rectangle(dc, paper.left + v.x, paper.top + v.y, paper.right + v.x, paper.bottom + v.y);
    } else {
        dc.SelectStockObject(NULL_BRUSH);
        const COLORREF base = DeskTop.BackgroundColor.GetValue();
        const auto ring = [](int c, int i) {
            const int lo = int(c * 0.8);
            return lo + ((c - lo) * i) / 10;
        };
        for (const int width : {2, 1}) {
            for (int i = 1; i <= 10; ++i) {
                HPEN pen = CreatePen(PS_SOLID, width,
                                     RGB(ring(GetRValue(base), i), ring(GetGValue(base), i), ring(GetBValue(base), i)));
                HGDIOBJ previous = SelectObject(dc, pen);
                RoundRect(dc, paper.left - i, paper.top - i, paper.right + i, paper.bottom + i, 3 * i, 3 * i);
                SelectObject(dc, previous);
                DeleteObject(pen);
            }
        }
    }
    dc.SelectObject(blackPen);
    dc.SelectObject(mediaBrush);
    ::Rectangle(dc, paper.left, paper.top, paper.right, paper.bottom);
}

// The labels on the paper; only the first shows the label colour (the
// sheet pass of a production preview shows every label it counts in the
// label colour, in the processing order).
void PaintLabelShapes(TDC& dc, const TLabel& label, HBRUSH labelBrush, HBRUSH inactiveBrush)
{
    const TLabelSettings& s = label.Settings;
    const TXY& scale = label.ScreenScale;
    const TSizePair page = s.GetPage();
    dc.SelectObject(labelBrush);
    const POINT corner = LogicalToDevicePoint(scale, s.Corner.X, s.Corner.Y);
    const int64_t stepX = int64_t(s.LabelSize.X) + s.Gap.X;
    const int64_t stepY = int64_t(s.LabelSize.Y) + s.Gap.Y;
    int drawn = 0;
    const auto shape = [&](int64_t x, int64_t y) {
        if ((label.PaintMode != 0 && drawn >= label.PreviewLabelCount) || drawn >= 100000)
            return false;
        const int32_t lx = int32_t(std::clamp<int64_t>(x, -MaxObjectCoordinate, MaxObjectCoordinate));
        const int32_t ly = int32_t(std::clamp<int64_t>(y, -MaxObjectCoordinate, MaxObjectCoordinate));
        const RECT r = label.ToOutputRect(scale, RECT{lx, ly, lx + s.LabelSize.X, ly + s.LabelSize.Y});
        RoundRect(dc, r.left, r.top, r.right, r.bottom, corner.x, corner.y);
        ++drawn;
        return true;
    };
    if (label.PaintMode == 1) {
        TLabelOrder order{};
        s.GetLabelOrder(order);
        const bool even = s.LabelProcessingOrder % 2 == 0;
        // Each loop ends when its index meets its end; a step of 0 (or one
        // that walks away from the end) would never get there.
        const auto walks = [](int from, int to, int step) {
            return step != 0 && (to - from) % step == 0 && (to - from) / step >= 0;
        };
        if (walks(order.Start.Y, order.End.Y, order.Step.Y) && walks(order.Start.X, order.End.X, order.Step.X)) {
            bool more = true;
            for (int o = order.Start.Y; more && o != order.End.Y; o += order.Step.Y)
                for (int i = order.Start.X; more && i != order.End.X; i += order.Step.X)
                    more = even ? shape(i * stepX, o * stepY) : shape(o * stepX, i * stepY);
        }
    } else {
        const int rows = DrawnCount(s.LabelCount.Y, stepY, page.Y);
        const int columns = DrawnCount(s.LabelCount.X, stepX, page.X);
        bool more = true;
        for (int r = 0; more && r < rows; ++r)
            for (int c = 0; more && c < columns; ++c) {
                more = shape(c * stepX, r * stepY);
                if (r == 0 && c == 0)
                    dc.SelectObject(inactiveBrush);
            }
    }
}

// The RFID symbol: the tag type's picture over the first label, or three
// rounded rectangles around its centre. The picture is loaded once for its
// path.
void PaintRfidSymbol(TDC& dc, TLabel& label)
{
    const TLabelSettings& s = label.Settings;
    const TXY& scale = label.ScreenScale;
    std::string path;
    const bool typed = TLabelPaintHooks::RfidTagPicture && TLabelPaintHooks::RfidTagPicture(label, path);
    if (!typed)
        path.clear();
    if (path != label.RfidPicturePath && label.RfidPicture)
        label.RfidPicture.reset();
    if (!label.RfidPicture && typed) {
        HMETAFILE handle = nullptr;
        if (!path.empty() && access(path.c_str(), R_OK) == 0)
            handle = LoadMetaFile(path.c_str());
        if (handle) {
            label.RfidPicturePath = path;
            label.RfidPicture = std::make_shared<TMetaFilePict>(handle, MM_ANISOTROPIC, 0, 0);
        } else {
            // Tried again at the next paint.
            label.RfidPicturePath.clear();
        }
    }
    if (label.RfidPicture) {
        const RECT r = label.ToOutputRect(scale, RECT{0, 0, s.LabelSize.X, s.LabelSize.Y});
        const int rop = dc.SetROP2(R2_COPYPEN);
        dc.SaveDC();
        SetMapMode(dc, MM_ANISOTROPIC);
        SetViewportOrgEx(dc, r.left, r.top, nullptr);
        SetViewportExtEx(dc, r.right - r.left, r.bottom - r.top, nullptr);
        POINT windowOrigin{};
        const SIZE extent = PlaySize(*label.RfidPicture, windowOrigin);
        SetWindowOrgEx(dc, windowOrigin.x, windowOrigin.y, nullptr);
        SetWindowExtEx(dc, extent.cx, extent.cy, nullptr);
        const int mode = SetGraphicsMode(dc, GM_ADVANCED);
        PlayMetaFile(dc, label.RfidPicture->GetHandle());
        SetGraphicsMode(dc, mode);
        dc.RestoreDC(-1);
        dc.SetROP2(rop);
    } else {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(220, 220, 220));
        HGDIOBJ old = dc.SelectObject(pen);
        const int32_t cx = s.LabelSize.X / 2;
        const int32_t cy = s.LabelSize.Y / 2;
        const int32_t ex = s.LabelSize.X / 8;
        const int32_t ey = s.LabelSize.Y / 8;
        for (int32_t i = 1; i <= 3; ++i) {
            const RECT r = label.ToOutputRect(scale, RECT{cx - i * ex, cy - i * ey, cx + i * ex, cy + i * ey});
            RoundRect(dc, r.left, r.top, r.right, r.bottom, (r.right - r.left) / 5, (r.bottom - r.top) / 5);
        }
        dc.SelectObject(old);
        DeleteObject(pen);
    }
}

// The edges of the printer's printable area where it does not reach the
// page's edge.
void PaintPrintableEdges(TDC& dc, const TLabel& label)
{
    const TLabelSettings& s = label.Settings;
    const TXY& scale = label.ScreenScale;
    const TSizePair page = s.GetPage();
    const int32_t l = s.PrintingOffset.X - s.LabelOffset.X;
    const int32_t t = s.PrintingOffset.Y - s.LabelOffset.Y;
    const int32_t w = s.PaperSize2.X;
    const int32_t h = s.PaperSize2.Y;
    const auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const POINT a = label.ToOutputPoint(scale, x1, y1);
        const POINT b = label.ToOutputPoint(scale, x2, y2);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    };
    if (s.PrintingOffset.Y > 0)
        line(l, t, l + w, t);
    if (s.PrintingOffset.X > 0)
        line(l, t, l, t + h);
    if (int64_t(s.PrintingOffset.X) + w < page.X)
        line(l + w, t, l + w, t + h);
    if (int64_t(s.PrintingOffset.Y) + h < page.Y)
        line(l, t + h, l + w, t + h);
}

} // namespace

void TLabel::PaintPaper(TDC& dc, const RECT&)
{
    const TLabelSettings& s = Settings;
    const TXY& scale = ScreenScale;
    const TSizePair page = s.GetPage();
    const int32_t ox = s.LabelOffset.X;
    const int32_t oy = s.LabelOffset.Y;

    HBRUSH labelBrush = CreateSolidBrush(LabelColor.GetValue());
    HBRUSH mediaBrush = CreateSolidBrush(DeskTop.MediaColor.GetValue());
    HBRUSH inactiveBrush = CreateSolidBrush(DeskTop.InactiveColor.GetValue());
    HPEN redPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    TKeepObjects keep(dc);

    // 1. The paper and its shadow.
    const RECT paper = ToOutputRect(scale, RECT{-ox, -oy, page.X - ox, page.Y - oy});
    PaintPaperSheet(dc, *this, paper, blackPen, mediaBrush);

    // 2. The labels on the paper.
    if (!StockDragActive)
        PaintLabelShapes(dc, *this, labelBrush, inactiveBrush);

    // 3.
    dc.SelectStockObject(NULL_BRUSH);

    // 4. The RFID symbol.
    const bool usesRfid =
        RfidObjectsPresent || RfTagInLabel ||
        (TLabelPaintHooks::RfidHasLockedBlocks && TLabelPaintHooks::RfidHasLockedBlocks(*this));
    if (usesRfid && !IsAtPrinterScale())
        PaintRfidSymbol(dc, *this);
    else if (RfidPicture)
        RfidPicture.reset();

    // 5. The edges of the printer's printable area.
    dc.SelectObject(redPen);
    if (!OutputRendering)
        PaintPrintableEdges(dc, *this);

    // 6. The padlock of a locked label, inside the first label's corner.
    if (s.Locked && !OutputRendering && PaintMode != 1) {
        const SIZE c = LogicalToDeviceSize(scale, s.Corner.X / 2, s.Corner.Y / 2);
        const POINT origin = GetDrawOrigin();
        DrawMarkerBitmap(dc, MarkerStrip, MarkerCellLocked, 3 + c.cx - origin.x, 3 + c.cy - origin.y);
    }

    // 7.
    keep.Restore();
    DeleteObject(labelBrush);
    DeleteObject(mediaBrush);
    DeleteObject(inactiveBrush);
    DeleteObject(redPen);
    DeleteObject(blackPen);
}

void TLabel::PaintGrid(TDC& dc, const RECT& rect)
{
    if (StockDragActive || !DeskTop.GridVisible || PaintMode == 1 || OutputRendering)
        return;
    const int32_t baseX = DeskTop.GridXSize.GetIntValue();
    const int32_t baseY = DeskTop.GridYSize.GetIntValue();
    if (baseX < 1 || baseY < 1)
        return;
    int64_t startX = DeskTop.GridXOffset.GetIntValue();
    int64_t startY = DeskTop.GridYOffset.GetIntValue();
    if (startX > baseX)
        startX %= baseX;
    if (startY > baseY)
        startY %= baseY;
    int64_t stepX = baseX;
    int64_t stepY = baseY;
    // Never denser than one dot every 5 pixels.
    for (;;) {
        const SIZE d = LogicalToDeviceSize(ScreenScale, int32_t(std::min<int64_t>(stepX, INT32_MAX)),
                                           int32_t(std::min<int64_t>(stepY, INT32_MAX)));
        if ((d.cx >= 5 && d.cy >= 5) || stepX > INT32_MAX / 2 || stepY > INT32_MAX / 2)
            break;
        stepX += baseX;
        stepY += baseY;
    }
    if (rect.left > startX)
        startX += ((rect.left - startX) / stepX) * stepX;
    if (rect.top > startY)
        startY += ((rect.top - startY) / stepY) * stepY;

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    TKeepObjects keep(dc);
    dc.SelectObject(pen);
    const int64_t endX = std::min<int64_t>(Settings.LabelSize.X, rect.right);
    const int64_t endY = std::min<int64_t>(Settings.LabelSize.Y, rect.bottom);
    for (int64_t x = startX; x < endX; x += stepX)
        for (int64_t y = startY; y < endY; y += stepY) {
            const POINT p = ToOutputPoint(ScreenScale, int32_t(x), int32_t(y));
            dc.MoveTo(p.x, p.y);
            dc.LineTo(p.x + 1, p.y);
        }
    keep.Restore();
    DeleteObject(pen);
}

void TLabel::PaintStockEdges(TDC& dc)
{
    const TLabelSettings& s = Settings;
    const TSizePair page = s.GetPage();
    const int32_t ox = s.LabelOffset.X, oy = s.LabelOffset.Y;
    const int32_t w = page.X, h = page.Y;
    const int32_t lw = s.LabelSize.X, lh = s.LabelSize.Y;
    const int32_t gx = s.Gap.X, gy = s.Gap.Y;
    const int32_t e = StockLineExtra;
    const int32_t top = -e - oy, bottom = h - oy + e, left = -e - ox, right = w - ox + e;
    const auto at = [&](int32_t x, int32_t y) { return ToOutputPoint(ScreenScale, x, y); };
    const auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const POINT a = at(x1, y1), b = at(x2, y2);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    };

    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HBRUSH whiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    TKeepObjects keep(dc);

    dc.SelectObject(green);
    line(0, top, 0, bottom);
    line(left, 0, right, 0);
    dc.SelectObject(black);
    if (gx > 0 || (gx == 0 && !HandlePreference))
        line(lw, top, lw, bottom);
    if (gy > 0 || (gy == 0 && !HandlePreference))
        line(left, lh, right, lh);
    dc.SelectObject(blue);
    if (gx > 0 || (gx == 0 && HandlePreference))
        line(lw + gx, top, lw + gx, bottom);
    if (gy > 0 || (gy == 0 && HandlePreference))
        line(left, lh + gy, right, lh + gy);

    // The handles, drawn with XOR so that drawing them again removes them.
    dc.SelectObject(whiteBrush);
    dc.SelectObject(white);
    const int rop = dc.SetROP2(R2_XORPEN);
    const SIZE t = DeviceToLogicalSize(ScreenScale, 3, 3);
    using P = THandlePlace;
    HandleBox(dc, at(0, top), P::Centred);
    HandleBox(dc, at(0, bottom), P::Below);
    HandleBox(dc, at(left, 0), P::Centred);
    HandleBox(dc, at(right, 0), P::Right);
    HandleBox(dc, at(lw, top), P::Centred);
    HandleBox(dc, at(lw, bottom), P::Below);
    HandleBox(dc, at(left, lh), P::Centred);
    HandleBox(dc, at(right, lh), P::Right);
    if (gx > t.cx) {
        HandleBox(dc, at(lw + gx, top), P::Centred);
        HandleBox(dc, at(lw + gx, bottom), P::Below);
    }
    if (gy > t.cy) {
        HandleBox(dc, at(left, lh + gy), P::Centred);
        HandleBox(dc, at(right, lh + gy), P::Right);
    }
    HandleBox(dc, at(s.Corner.X / 2, 0), P::Centred);
    if (s.Corner.X > t.cx || s.Corner.Y > t.cy)
        HandleBox(dc, at(0, s.Corner.Y / 2), P::Centred);
    dc.SetROP2(rop);

    keep.Restore();
    DeleteObject(green);
    DeleteObject(black);
    DeleteObject(blue);
    DeleteObject(white);
    DeleteObject(whiteBrush);
    RefreshDimensionsBar();
}

void TLabel::DrawStockEdgeMarker(TDC& dc, int handle)
{
    if (handle < StockHandleOffsetX || handle > StockHandleCornerY)
        return;
    const TLabelSettings& s = Settings;
    const TSizePair page = s.GetPage();
    const int32_t yt = -s.LabelOffset.Y - StockLineExtra;
    const int32_t yb = yt + page.Y + 2 * StockLineExtra;
    const int32_t xl = -s.LabelOffset.X - StockLineExtra;
    const int32_t xr = xl + page.X + 2 * StockLineExtra;
    const int32_t start = EdgeStartValue;
    const auto at = [&](int32_t x, int32_t y) { return ToOutputPoint(ScreenScale, x, y); };
    const auto pair = [&](POINT a, POINT b, bool horizontalLine) {
        HandleBox(dc, a, THandlePlace::Centred);
        HandleBox(dc, b, horizontalLine ? THandlePlace::Below : THandlePlace::Right);
    };

    // The grid of labels starts at the first label, or, while an offset is
    // dragged, where the moved offset puts it.
    int32_t gridX = 0, gridY = 0;
    switch (handle) {
    case StockHandleOffsetX:
        gridX = s.LabelOffset.X - start;
        pair(at(gridX, yt), at(gridX, yb), true);
        break;
    case StockHandleOffsetY:
        gridY = s.LabelOffset.Y - start;
        pair(at(xl, gridY), at(xr, gridY), false);
        break;
    case StockHandleWidth:
        pair(at(s.LabelSize.X, yt), at(s.LabelSize.X, yb), true);
        break;
    case StockHandleHeight:
        pair(at(xl, s.LabelSize.Y), at(xr, s.LabelSize.Y), false);
        break;
    case StockHandleGapX:
        pair(at(s.LabelSize.X + s.Gap.X, yt), at(s.LabelSize.X + s.Gap.X, yb), true);
        break;
    case StockHandleGapY:
        pair(at(xl, s.LabelSize.Y + s.Gap.Y), at(xr, s.LabelSize.Y + s.Gap.Y), false);
        break;
    case StockHandleCornerX:
        HandleBox(dc, at(s.Corner.X / 2, 0), THandlePlace::Centred);
        break;
    case StockHandleCornerY:
        HandleBox(dc, at(0, s.Corner.Y / 2), THandlePlace::Centred);
        break;
    default:
        break;
    }

    // The outline of every label of the grid.
    const SIZE corner = LogicalToDeviceSize(ScreenScale, s.Corner.X, s.Corner.Y);
    const int64_t stepX = int64_t(s.LabelSize.X) + s.Gap.X;
    const int64_t stepY = int64_t(s.LabelSize.Y) + s.Gap.Y;
    const int columns = DrawnCount(s.LabelCount.X, stepX, page.X);
    const int rows = DrawnCount(s.LabelCount.Y, stepY, page.Y);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const int32_t x = int32_t(std::clamp<int64_t>(gridX + i * stepX, -MaxObjectCoordinate, MaxObjectCoordinate));
            const int32_t y = int32_t(std::clamp<int64_t>(gridY + j * stepY, -MaxObjectCoordinate, MaxObjectCoordinate));
            const RECT r = ToOutputRect(ScreenScale, RECT{x, y, x + s.LabelSize.X, y + s.LabelSize.Y});
            RoundRect(dc, r.left, r.top, r.right, r.bottom, corner.cx, corner.cy);
        }
    RefreshDimensionsBar();
}

bool LabelRfidTagPicture(const TLabel& label, std::string& path)
{
    const TRFIDTag* tag = label.GetRFIDTag();
    if (!tag || !tag->Info || tag->GetTagId() < 0)
        return false;
    path = tag->Info->GetPicturePath();
    return true;
}

bool LabelRfidHasLockedBlocks(const TLabel& label)
{
    const TRFIDTag* tag = label.GetRFIDTag();
    return tag && tag->HasLockedBlocks();
}

int32_t ProductionLabelCounterOf(const TProductionState& run)
{
    // The label being prepared follows those already produced.
    return run.GetProduced() + 1;
}

