// Regions (sets of pixels built from rectangles, ellipses and polygons) and
// the clipping region of a device context.
#include "platform/win/gdi/GdiPrivate.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// Turns a region into the result code that the region and clip functions answer. A single
// rectangle counts as simple, so an ellipse one row high is SIMPLEREGION just as a box is.
int Complexity(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Rows of pixels as a region: runs of equal rows become one rectangle.
QRegion RowsRegion(const Rows& rows)
{
    std::vector<QRect> rects;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const auto& row = rows.rows[i];
        // Rows are half-open, [first, second), so first >= second covers no pixel. Skipping such a
        // row also ends the current run: the next row's y - 1 no longer equals the last
        // rectangle's bottom.
        if (row.first >= row.second)
            continue;
        int y = rows.top + int(i);
        // QRect::right() is inclusive, hence second - 1. With top 10, the rows (2,6), (2,6), (3,6)
        // give one rectangle for x 2..5, y 10..11 and another for x 3..5, y 12.
        if (!rects.empty() && rects.back().left() == row.first && rects.back().right() == row.second - 1 &&
            rects.back().bottom() == y - 1)
            rects.back().setBottom(y);
        else
            rects.push_back(QRect(row.first, y, row.second - row.first, 1));
    }
    QRegion region;
    // setRects takes the list as it stands and expects sorted rectangles that do not overlap. The
    // loop provides that, with at most one rectangle per row and y rising.
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

// Gathers the spans of one y into a band and merges each finished band into the region. Within a
// row the spans must come in rising x0, because each is compared only with the last rectangle of
// the band.
QRegion SpansRegion(const Spans& spans)
{
    QRegion region;
    std::vector<QRect> band;
    int y = INT32_MIN;
    auto flush = [&] {
        if (band.empty())
            return;
        QRegion r;
        r.setRects(band.data(), int(band.size()));
        region |= r;
        band.clear();
    };
    for (const Span& s : spans) {
        if (s.y != y) {
            flush();
            y = s.y;
        }
        // Touching or overlapping spans become one rectangle, which setRects needs. Spans [0,4)
        // and [4,9) have right() + 1 = 4 >= 4, so the first grows to cover 0..8; max keeps a
        // longer earlier span from shrinking.
        if (!band.empty() && band.back().right() + 1 >= s.x0)
            band.back().setRight(std::max(band.back().right(), s.x1 - 1));
        else
            band.push_back(QRect(s.x0, s.y, s.x1 - s.x0, 1));
    }
    flush();
    return region;
}

// Wraps a region in a registered object whose pointer serves as the handle. It lives until it is
// destroyed, so a temporary one has to be passed to Destroy, as FrameRgn does.
Region* NewRegion(const QRegion& r)
{
    auto* region = new Region;
    region->region = r;
    Register(region);
    return region;
}

// Region rectangles reach at most 2^29 units from the origin: a box given
// from one end of the integer range to the other has a width that an int
// cannot hold, and nothing is ever drawn that far out.
constexpr int RegionReach = 1 << 29;

// Accepts corners in either order and leaves out the right and bottom edges. Ordered(10, 0, 5, 20)
// is x 5, y 0, width 5, height 20. After clamping, the widest box is 2^30, which an int holds.
QRect Ordered(int l, int t, int r, int b)
{
    l = std::clamp(l, -RegionReach, RegionReach);
    t = std::clamp(t, -RegionReach, RegionReach);
    r = std::clamp(r, -RegionReach, RegionReach);
    b = std::clamp(b, -RegionReach, RegionReach);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // A box without width or height becomes the null rectangle, which makes an empty QRegion and
    // which callers detect with isEmpty().
    if (r == l || b == t)
        return QRect();
    return QRect(l, t, r - l, b - t);
}

// A region given in logical units as device pixels of dc.
QRegion ToDevice(Dc& d, const QRegion& logical)
{
    Affine t = d.Transform();
    // With unit scale and a whole offset the rectangles map exactly, so the region moves in one
    // step instead of being rebuilt rectangle by rectangle.
    if (t.m11 == 1 && t.m22 == 1 && t.AxisAligned() && t.dx == std::floor(t.dx) && t.dy == std::floor(t.dy))
        return logical.translated(int(t.dx), int(t.dy));
    QRegion out;
    for (const QRect& r : logical) {
        if (t.AxisAligned()) {
            out |= d.ToDeviceRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        } else {
            std::vector<QPointF> poly;
            for (QPointF p : {QPointF(r.left(), r.top()), QPointF(r.right() + 1, r.top()),
                              QPointF(r.right() + 1, r.bottom() + 1), QPointF(r.left(), r.bottom() + 1)}) {
                QPointF q = t.Map(p.x(), p.y());
                // Half a pixel less turns device edge coordinates into pixel-index coordinates,
                // where pixel centres lie on whole numbers, as FillPolygons samples them.
                poly.push_back(q - QPointF(0.5, 0.5));
            }
            QRect bounds = QPolygonF(QVector<QPointF>(poly.begin(), poly.end())).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
            out |= SpansRegion(FillPolygons({poly}, false, bounds));
        }
    }
    return out;
}

// The clipping region, or the whole surface when there is none.
QRegion ClipOrBounds(Dc& d)
{
    // A clip that is set but empty differs from no clip: the first hides everything, the second
    // gives the surface's full bounds.
    return d.state.clip ? *d.state.clip : QRegion(d.Bounds());
}

// A logical rectangle as a device region.
QRegion DeviceRectRegion(Dc& d, int l, int t, int r, int b)
{
    return ToDevice(d, QRegion(Ordered(l, t, r, b)));
}

} // namespace

} // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return NewRegion(QRegion(Ordered(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    QRect box = Ordered(left, top, right, bottom);
    if (box.isEmpty())
        return NewRegion(QRegion());
    // The ellipse is built row by row, so a box taller than 2^20 rows is refused before any row is
    // made. The +1 below turns QRect's inclusive right and bottom back into exclusive edges.
    if (int64_t(box.height()) > (int64_t(1) << 20))
        return nullptr;
    return NewRegion(RowsRegion(EllipseRows(box.left(), box.top(), box.right() + 1, box.bottom() + 1)));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    QRect box = Ordered(left, top, right, bottom);
    if (box.isEmpty())
        return NewRegion(QRegion());
    if (int64_t(box.height()) > (int64_t(1) << 20))
        return nullptr;
    return NewRegion(RowsRegion(
        RoundRectRows(box.left(), box.top(), box.right() + 1, box.bottom() + 1, cornerWidth, cornerHeight)));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    // Fewer than three points enclose no area; that is a valid empty region and not a failure,
    // unlike a null array or an unknown fill mode.
    if (count < 3)
        return NewRegion(QRegion());
    std::vector<QPointF> poly;
    QRectF box;
    for (int i = 0; i < count; ++i) {
        poly.push_back(QPointF(points[i].x, points[i].y));
        // Each point adds a box of one unit, so the bounds reach one past the largest coordinates
        // and have an area even when all points lie on one line.
        box |= QRectF(points[i].x, points[i].y, 1, 1);
    }
    if (box.height() > double(1 << 20) || box.width() > double(1 << 28))
        return nullptr;
    return NewRegion(SpansRegion(FillPolygons({poly}, fillMode == WINDING, box.toAlignedRect())));
}

// Stores the combined region in an existing destination; source2 is not looked at for RGN_COPY.
// The result is built apart from the operands, so the destination may also be a source, and an
// unknown mode leaves it unchanged.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    std::lock_guard lock(Lock());
    Region* dst = Get<Region>(destination);
    Region* a = Get<Region>(source1);
    Region* b = Get<Region>(source2);
    if (!dst || !a || (mode != RGN_COPY && !b))
        return ERROR;
    QRegion result;
    switch (mode) {
    case RGN_AND: result = a->region & b->region; break;
    case RGN_OR: result = a->region | b->region; break;
    case RGN_XOR: result = a->region ^ b->region; break;
    case RGN_DIFF: result = a->region - b->region; break;
    case RGN_COPY: result = a->region; break;
    default: return ERROR;
    }
    dst->region = result;
    return Complexity(result);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    if (!r)
        return FALSE;
    r->region = QRegion(Ordered(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN region, int x, int y)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    if (!r)
        return ERROR;
    r->region.translate(x, y);
    return Complexity(r->region);
}

int GetRgnBox(HRGN region, RECT* box)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    if (!r || !box)
        return ERROR;
    QRect b = r->region.boundingRect();
    // An empty region answers a zero box together with NULLREGION, so the return value and not the
    // box tells a caller that it is empty.
    if (b.isEmpty())
        *box = RECT{0, 0, 0, 0};
    else
        *box = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return Complexity(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    return r && r->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    if (!r || !rect)
        return FALSE;
    QRect q = Ordered(rect->left, rect->top, rect->right, rect->bottom);
    return !q.isEmpty() && r->region.intersects(q);
}

// An invalid handle answers ERROR, which has the value 0, so callers cannot tell it from two
// regions that differ.
BOOL EqualRgn(HRGN a, HRGN b)
{
    std::lock_guard lock(Lock());
    Region* ra = Get<Region>(a);
    Region* rb = Get<Region>(b);
    if (!ra || !rb)
        return ERROR;
    return ra->region == rb->region;
}

namespace {

// Shared by FillRgn, PaintRgn and InvertRgn. The brush is the context's own when useSelected is
// set, else the handle's; inverting needs none. The region is in logical units and is mapped to
// device pixels before painting.
BOOL PaintRegion(HDC dc, HRGN region, HBRUSH brushHandle, bool useSelected, bool invert)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    Region* r = Get<Region>(region);
    if (!d || !r)
        return FALSE;
    Brush* brush = useSelected ? d->state.brush.get() : Get<Brush>(brushHandle);
    if (!invert && !brush)
        return FALSE;
    QRegion device = ToDevice(*d, r->region);
    if (!d->IsRaster()) {
        QPainter& p = *d->painter;
        p.save();
        // The region is already in device pixels, so the painter's own transform must not be
        // applied a second time.
        p.setWorldTransform(QTransform());
        QRegion clip = d->state.clip ? (*d->state.clip & device) : device;
        p.setClipRegion(clip);
        if (invert) {
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.fillRect(device.boundingRect(), Qt::black);
        } else {
            // SetupPainter works from the context's state, so the given brush is selected for the
            // length of the call. keep holds a reference to the previous brush until it is put
            // back.
            Ref<Brush> keep(d->state.brush);
            d->state.brush.Reset(brush);
            SetupPainter(*d, false, true);
            // The clip is set again after SetupPainter, so that the fill of the bounding rectangle
            // stays within the region whatever the setup did to the painter.
            p.setClipRegion(clip);
            if (!useSelected)
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(device.boundingRect(), p.brush());
            d->state.brush = keep;
        }
        p.restore();
        return TRUE;
    }
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return TRUE;
    Paint paint;
    if (invert) {
        paint.kind = Paint::Solid;
        paint.rop2 = R2_NOT;
    } else {
        // PaintRgn follows the context's raster operation, while FillRgn copies the brush whatever
        // operation is selected. A BS_NULL brush is handed on as no brush.
        paint = BrushPaint(*d, brush->style == BS_NULL ? nullptr : brush, useSelected ? d->state.rop2 : R2_COPYPEN,
                           s.bits);
    }
    FillSpans(s, RegionSpans(device & QRegion(s.clipBounds)), paint);
    FinishSurface(*d);
    return TRUE;
}

} // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
    return PaintRegion(dc, region, brush, false, false);
}

BOOL PaintRgn(HDC dc, HRGN region)
{
    return PaintRegion(dc, region, nullptr, true, false);
}

BOOL InvertRgn(HDC dc, HRGN region)
{
    return PaintRegion(dc, region, nullptr, false, true);
}

// Paints the band of the region that lies within width and height of its edge. FillRgn takes the
// lock again on the same thread, so the lock has to be recursive.
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height)
{
    std::lock_guard lock(Lock());
    Region* r = Get<Region>(region);
    if (!r || width < 1 || height < 1 || !GetDc(dc) || !Get<Brush>(brush))
        return FALSE;
    const QRegion& all = r->region;
    // A pixel is inside when its neighbours width to the left and right and height above and below
    // also belong to the region. For a 10 by 10 box with width 2 and height 1, the inner part is 6
    // by 8.
    QRegion inner = all & all.translated(width, 0) & all.translated(-width, 0) & all.translated(0, height) &
                    all.translated(0, -height);
    Region* frame = NewRegion(all - inner);
    BOOL ok = FillRgn(dc, frame, brush);
    Destroy(frame);
    return ok;
}

// ---------------------------------------------------------------- clipping
int SelectClipRgn(HDC dc, HRGN region)
{
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

// The region is taken in device pixels and copied, so the caller keeps its handle and later
// changes to it do not reach the clip. The answer describes the visible region, not the clip
// alone.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return ERROR;
    Region* r = region ? Get<Region>(region) : nullptr;
    if (region && !r)
        return ERROR;
    if (!r) {
        if (mode != RGN_COPY)
            return ERROR;
        // A null region with RGN_COPY removes the clip; the other modes have nothing to combine
        // with and fail above.
        d->state.clip.reset();
        return Complexity(d->VisibleRegion());
    }
    QRegion base = ClipOrBounds(*d);
    QRegion result;
    switch (mode) {
    case RGN_COPY: result = r->region; break;
    case RGN_AND: result = base & r->region; break;
    case RGN_OR: result = base | r->region; break;
    case RGN_XOR: result = base ^ r->region; break;
    case RGN_DIFF: result = base - r->region; break;
    default: return ERROR;
    }
    d->state.clip = result;
    return Complexity(d->VisibleRegion());
}

// Unlike ExtSelectClipRgn, the rectangle is in logical units and passes through the context's
// transform. The narrowed clip is stored even when it is empty, and then nothing is visible.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return ERROR;
    d->state.clip = ClipOrBounds(*d) & DeviceRectRegion(*d, left, top, right, bottom);
    return Complexity(d->VisibleRegion());
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return ERROR;
    d->state.clip = ClipOrBounds(*d) - DeviceRectRegion(*d, left, top, right, bottom);
    return Complexity(d->VisibleRegion());
}

int OffsetClipRgn(HDC dc, int x, int y)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return ERROR;
    if (d->state.clip) {
        // An offset is a distance, so only the scaling and turning parts of the transform apply,
        // not dx and dy. At a scale of 2, an offset of 5 moves the clip 10 pixels. Without a clip
        // there is nothing to move.
        Affine t = d->Transform();
        d->state.clip->translate(RoundCoord(x * t.m11 + y * t.m21), RoundCoord(x * t.m12 + y * t.m22));
    }
    return Complexity(d->VisibleRegion());
}

int GetClipBox(HDC dc, RECT* rect)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !rect)
        return ERROR;
    QRegion visible = d->VisibleRegion();
    QRect b = visible.boundingRect();
    if (b.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    Affine t = d->Transform();
    if (!t.Invertible())
        return ERROR;
    Affine inv = t.Inverted();
    QPointF a = inv.Map(b.left(), b.top()), c = inv.Map(b.right() + 1, b.bottom() + 1);
    // The transform may mirror an axis, which swaps the mapped corners; min and max put them back
    // in order.
    int l = RoundCoord(a.x()), tp = RoundCoord(a.y()), r = RoundCoord(c.x()), bt = RoundCoord(c.y());
    *rect = RECT{std::min(l, r), std::min(tp, bt), std::max(l, r), std::max(tp, bt)};
    return Complexity(visible);
}

// Answers 1 with a copy of the clip, 0 when no clip is set, in which case the given region is left
// alone, and -1 for an invalid handle.
int GetClipRgn(HDC dc, HRGN region)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    Region* r = Get<Region>(region);
    if (!d || !r)
        return -1;
    if (!d->state.clip)
        return 0;
    r->region = *d->state.clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return -1;
    return d->VisibleRegion().contains(d->ToDevicePoint(x, y));
}

BOOL RectVisible(HDC dc, const RECT* rect)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !rect)
        return FALSE;
    return d->VisibleRegion().intersects(DeviceRectRegion(*d, rect->left, rect->top, rect->right, rect->bottom));
}
