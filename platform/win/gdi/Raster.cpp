// The raster engine behind bitmap, printer and window contexts: spans of
// pixels painted with a colour, a hatch or a pattern through a binary
// raster operation, limited to the visible rectangles; the pixel rows of
// rectangles, ellipses and rounded rectangles; polygon filling; the pixel
// steps of one-pixel lines; the ternary raster operations of blits.
//
// Pixel rules: a shape whose box is [left, right) x [top, bottom) covers
// the pixels whose centres lie inside it; polygons cover the pixels whose
// whole coordinates lie inside them, left and top edges in, right and bottom
// edges out; lines leave out their end point.
#include "platform/win/gdi/GdiPrivate.h"

#include <algorithm>
#include <cmath>

using namespace gdi;

namespace gdi {

namespace {

// Ordered dither thresholds (8 x 8 Bayer matrix).
constexpr int kBayer[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                            12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                            3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                            15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

int Mod(int a, int m)
{
    int r = a % m;
    return r < 0 ? r + m : r;
}

bool HatchBit(int hatch, int x, int y)
{
    switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

int Luminance(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000;
}

} // namespace

QRgb Surface::Quantize(QRgb c, int x, int y, bool dither) const
{
    c |= 0xFF000000u;
    switch (bits) {
    case 1:
        if (dither) {
            int threshold = (2 * kBayer[(y & 7) * 8 + (x & 7)] + 1) * 2;
            return Luminance(c) >= threshold ? 0xFFFFFFFFu : 0xFF000000u;
        }
        return qRed(c) + qGreen(c) + qBlue(c) > 382 ? 0xFFFFFFFFu : 0xFF000000u;
    case 4:
    case 8:
        if (palette && !palette->empty())
            return (*palette)[size_t(NearestPaletteIndex(*palette, c))] | 0xFF000000u;
        return c;
    case 16:
        return ReduceTo16(c) | 0xFF000000u;
    default:
        return c;
    }
}

uint32_t Rop2(int rop2, uint32_t p, uint32_t d)
{
    int t = rop2 - 1;
    uint32_t r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r & 0xFFFFFFu;
}

uint32_t Rop3(int code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFFu;
}

bool Rop3UsesSource(int code)
{
    // The result differs between S = 0 and S = 1 for some P, D.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

bool Rop3UsesPattern(int code)
{
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

bool Rop3UsesDest(int code)
{
    return ((code >> 1) & 0x55) != (code & 0x55);
}

bool PaintColor(const Paint& paint, int x, int y, QRgb* c)
{
    switch (paint.kind) {
    case Paint::Solid:
        *c = paint.color;
        return true;
    case Paint::Hatch:
        if (HatchBit(paint.hatch, Mod(x - paint.origin.x, 8), Mod(y - paint.origin.y, 8))) {
            *c = paint.color;
            return true;
        }
        if (paint.backTransparent)
            return false;
        *c = paint.back;
        return true;
    case Paint::Pattern: {
        const QImage* p = paint.pattern.get();
        if (!p || p->isNull())
            return false;
        int px = Mod(x - paint.origin.x, p->width()), py = Mod(y - paint.origin.y, p->height());
        *c = reinterpret_cast<const QRgb*>(p->constScanLine(py))[px];
        return true;
    }
    default:
        return false;
    }
}

namespace {

inline void PutPixel(const Surface& s, QRgb* row, int x, int y, QRgb c, const Paint& paint)
{
    c = s.Quantize(c, x, y, paint.dither && paint.kind == Paint::Solid);
    if (paint.rop2 == R2_COPYPEN) {
        row[x] = c;
        return;
    }
    QRgb r = Rop2(paint.rop2, c, row[x]) | 0xFF000000u;
    if (s.bits != 1 && s.bits < 24)
        r = s.Quantize(r, x, y, false);
    row[x] = r;
}

// Fills runs of one paint: the image's rows are found once per call, and a
// solid colour copied as it is (dithering leaves black and white as they
// are) is worked out once.
class RunFiller {
public:
    RunFiller(Surface& s, const Paint& paint)
        : s_(s), paint_(paint), line_(s.image->bytesPerLine())
    {
        const QRgb rgb = paint.color & 0xFFFFFFu;
        flat_ = paint.kind == Paint::Solid && paint.rop2 == R2_COPYPEN &&
                (!(paint.dither && s.bits == 1) || rgb == 0 || rgb == 0xFFFFFFu);
        if (flat_)
            colour_ = s.Quantize(paint.color, 0, 0, false);
    }

    void Run(int y, int x0, int x1)
    {
        // The image is detached (made its own) when first written, as
        // scanLine would.
        if (!bits_)
            bits_ = s_.image->bits();
        QRgb* row = reinterpret_cast<QRgb*>(bits_ + qsizetype(y) * line_);
        if (flat_) {
            std::fill(row + x0, row + x1, colour_);
            return;
        }
        for (int x = x0; x < x1; ++x) {
            QRgb c;
            if (PaintColor(paint_, x, y, &c))
                PutPixel(s_, row, x, y, c, paint_);
        }
    }

    // Every row of a box (inside the image): one colour copied straight in
    // where the paint allows, the narrow bars of a barcode most of all.
    void Box(const QRect& r)
    {
        if (!flat_) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                Run(y, r.left(), r.right() + 1);
            return;
        }
        if (!bits_)
            bits_ = s_.image->bits();
        uchar* at = bits_ + qsizetype(r.top()) * line_ + qsizetype(r.left()) * qsizetype(sizeof(QRgb));
        const int n = r.width();
        for (int y = r.top(); y <= r.bottom(); ++y, at += line_) {
            QRgb* row = reinterpret_cast<QRgb*>(at);
            for (int i = 0; i < n; ++i)
                row[i] = colour_;
        }
    }

private:
    Surface& s_;
    const Paint& paint_;
    uchar* bits_ = nullptr;
    qsizetype line_;
    bool flat_ = false;
    QRgb colour_ = 0;
};

} // namespace

void FillSpans(Surface& s, const Spans& spans, const Paint& paint)
{
    if (!s.image || paint.kind == Paint::None)
        return;
    RunFiller fill(s, paint);
    for (const Span& sp : spans) {
        if (sp.x0 >= sp.x1 || sp.y < s.clipBounds.top() || sp.y > s.clipBounds.bottom())
            continue;
        for (const QRect& r : s.clip) {
            if (sp.y < r.top() || sp.y > r.bottom())
                continue;
            int x0 = std::max(sp.x0, r.left()), x1 = std::min(sp.x1, r.right() + 1);
            if (x0 < x1) {
                s.Touch(sp.y, x0, x1);
                fill.Run(sp.y, x0, x1);
            }
        }
    }
}

QRect SpansBox(const Spans& spans)
{
    DamageBox box;
    for (const Span& sp : spans)
        if (sp.x0 < sp.x1)
            box.AddRun(sp.y, sp.x0, sp.x1);
    return box.Rect();
}

bool FillSpansMoved(Surface& s, const Spans& spans, const QRect& box, QPoint offset, const Paint& paint)
{
    // Nothing to fill, or spans without pixels (their box is empty).
    if (!s.image || paint.kind == Paint::None || box.isEmpty())
        return true;
    if (s.clip.size() != 1)
        return false;
    // The bounds of the moved box, in 64 bits: a far offset must not wrap.
    const QRect& visible = s.clip.front();
    const int64_t left = int64_t(box.left()) + offset.x(), right = int64_t(box.right()) + offset.x();
    const int64_t top = int64_t(box.top()) + offset.y(), bottom = int64_t(box.bottom()) + offset.y();
    if (left < visible.left() || right > visible.right() || top < visible.top() || bottom > visible.bottom())
        return false;
    s.Touch(box.translated(offset));
    RunFiller fill(s, paint);
    const int dx = offset.x(), dy = offset.y();
    for (const Span& sp : spans)
        if (sp.x0 < sp.x1)
            fill.Run(sp.y + dy, sp.x0 + dx, sp.x1 + dx);
    return true;
}

void FillBox(Surface& s, const QRect& box, const Paint& paint)
{
    if (!s.image || paint.kind == Paint::None)
        return;
    const QRect inside = box & s.clipBounds;
    if (inside.isEmpty())
        return;
    RunFiller fill(s, paint);
    for (const QRect& r : s.clip) {
        const QRect part = inside & r;
        if (part.isEmpty())
            continue;
        s.Touch(part);
        fill.Box(part);
    }
}

void FillSpansWith(Surface& s, const Spans& spans, const std::function<QRgb(int x, int y)>& color, bool dither)
{
    if (!s.image)
        return;
    for (const Span& sp : spans) {
        if (sp.x0 >= sp.x1 || sp.y < s.clipBounds.top() || sp.y > s.clipBounds.bottom())
            continue;
        QRgb* row = reinterpret_cast<QRgb*>(s.image->scanLine(sp.y));
        for (const QRect& r : s.clip) {
            if (sp.y < r.top() || sp.y > r.bottom())
                continue;
            int x0 = std::max(sp.x0, r.left()), x1 = std::min(sp.x1, r.right() + 1);
            if (x0 < x1)
                s.Touch(sp.y, x0, x1);
            for (int x = x0; x < x1; ++x)
                row[x] = s.Quantize(color(x, sp.y), x, sp.y, dither);
        }
    }
}

void PlotPixel(Surface& s, int x, int y, const Paint& paint)
{
    if (!s.image || paint.kind == Paint::None || !s.clipBounds.contains(x, y))
        return;
    for (const QRect& r : s.clip) {
        if (r.contains(x, y)) {
            QRgb c;
            if (PaintColor(paint, x, y, &c)) {
                s.Touch(y, x, x + 1);
                PutPixel(s, reinterpret_cast<QRgb*>(s.image->scanLine(y)), x, y, c, paint);
            }
            return;
        }
    }
}

// ---------------------------------------------------------------- shape rows
Rows RectRows(int l, int t, int r, int b, int ylo, int yhi)
{
    Rows rows;
    int top = std::max(t, ylo), bottom = std::min(b, yhi);
    rows.top = top;
    if (r <= l || bottom <= top)
        return rows;
    rows.rows.assign(size_t(int64_t(bottom) - top), {l, r});
    return rows;
}

namespace {

// Half-width of an ellipse of semi-axes a and b at the centre of row i
// (rows counted from the top of its box of height 2b).
double HalfWidth(double a, double b, int64_t i)
{
    double dy = (double(i) + 0.5 - b) / b;
    double q = 1.0 - dy * dy;
    return q <= 0 ? 0 : a * std::sqrt(q) + 1e-9;
}

} // namespace

Rows EllipseRows(int l, int t, int r, int b, int ylo, int yhi)
{
    Rows rows;
    int top = std::max(t, ylo), bottom = std::min(b, yhi);
    rows.top = top;
    if (r <= l || bottom <= top)
        return rows;
    int64_t w = int64_t(r) - l, h = int64_t(b) - t;
    double a = w / 2.0, bb = h / 2.0;
    rows.rows.resize(size_t(int64_t(bottom) - top));
    for (int64_t y = top; y < bottom; ++y) {
        int64_t i = y - t;
        // Rows at the same distance from the middle are alike.
        double hw = HalfWidth(a, bb, std::min(i, h - 1 - i));
        // Pixel x is inside when its centre lies within hw of the middle.
        int64_t right = int64_t(std::floor(l + a + hw - 0.5));
        int64_t left = int64_t(l) + r - 1 - right;
        if (right < left)
            right = left = l + (w - 1) / 2;
        rows.rows[size_t(y - top)] = {int(left), int(right + 1)};
    }
    return rows;
}

Rows RoundRectRows(int l, int t, int r, int b, int cw, int ch, int ylo, int yhi)
{
    int64_t w = int64_t(r) - l, h = int64_t(b) - t;
    if (r <= l || b <= t)
        return RectRows(l, t, r, b, ylo, yhi);
    cw = int(std::min<int64_t>(std::llabs(int64_t(cw)), w));
    ch = int(std::min<int64_t>(std::llabs(int64_t(ch)), h));
    if (cw < 2 || ch < 2)
        return RectRows(l, t, r, b, ylo, yhi);
    if (cw == w && ch == h)
        return EllipseRows(l, t, r, b, ylo, yhi);
    Rows rows = RectRows(l, t, r, b, ylo, yhi);
    double a = cw / 2.0, bb = ch / 2.0;
    for (size_t k = 0; k < rows.rows.size(); ++k) {
        int64_t i = rows.top + int64_t(k) - t;
        int64_t e = std::min(i, h - 1 - i);
        if (e + 0.5 >= bb)
            continue;
        double hw = HalfWidth(a, bb, e);
        int64_t inset = std::max<int64_t>(0, int64_t(std::ceil(a - hw - 0.5)));
        int64_t left = l + inset, right = int64_t(r) - inset;
        if (right <= left)
            left = l + (w - 1) / 2, right = left + 1;
        rows.rows[k] = {int(left), int(right)};
    }
    return rows;
}

Spans RowsToSpans(const Rows& rows)
{
    Spans spans;
    spans.reserve(rows.rows.size());
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const auto& row = rows.rows[i];
        if (row.first < row.second)
            spans.push_back({rows.top + int(i), row.first, row.second});
    }
    return spans;
}

namespace {

using Interval = std::pair<int, int>;

// Parts of [a) not covered by [b).
void Subtract(const Interval& a, const Interval& b, std::vector<Interval>* out)
{
    if (b.first >= b.second || b.second <= a.first || b.first >= a.second) {
        if (a.first < a.second)
            out->push_back(a);
        return;
    }
    if (b.first > a.first)
        out->push_back({a.first, b.first});
    if (b.second < a.second)
        out->push_back({b.second, a.second});
}

std::vector<Interval> Merge(std::vector<Interval> v)
{
    std::sort(v.begin(), v.end());
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (i.first >= i.second)
            continue;
        if (!out.empty() && i.first <= out.back().second)
            out.back().second = std::max(out.back().second, i.second);
        else
            out.push_back(i);
    }
    return out;
}

} // namespace

void SplitBoundary(const Rows& rows, Spans* boundary, Spans* interior)
{
    size_t n = rows.rows.size();
    const Interval empty{0, 0};
    for (size_t i = 0; i < n; ++i) {
        const Interval& row = rows.rows[i];
        if (row.first >= row.second)
            continue;
        int y = rows.top + int(i);
        const Interval& prev = i > 0 ? rows.rows[i - 1] : empty;
        const Interval& next = i + 1 < n ? rows.rows[i + 1] : empty;
        std::vector<Interval> b;
        b.push_back({row.first, row.first + 1});
        b.push_back({row.second - 1, row.second});
        Subtract(row, prev, &b);
        Subtract(row, next, &b);
        b = Merge(b);
        if (boundary)
            for (const Interval& iv : b)
                boundary->push_back({y, iv.first, iv.second});
        if (interior) {
            int x = row.first;
            for (const Interval& iv : b) {
                if (iv.first > x)
                    interior->push_back({y, x, iv.first});
                x = std::max(x, iv.second);
            }
            if (x < row.second)
                interior->push_back({y, x, row.second});
        }
    }
}

Spans RowsMinus(const Rows& outer, const Rows& inner)
{
    Spans spans;
    for (size_t i = 0; i < outer.rows.size(); ++i) {
        int y = outer.top + int(i);
        Interval in{0, 0};
        int64_t j = int64_t(y) - inner.top;
        if (j >= 0 && j < int64_t(inner.rows.size()))
            in = inner.rows[size_t(j)];
        std::vector<Interval> parts;
        Subtract(outer.rows[i], in, &parts);
        for (const Interval& p : parts)
            spans.push_back({y, p.first, p.second});
    }
    return spans;
}

std::vector<QPoint> OrderedBoundary(const Rows& rows)
{
    Spans boundary;
    SplitBoundary(rows, &boundary, nullptr);
    std::vector<QPoint> points;
    int64_t minX = INT32_MAX, maxX = INT32_MIN;
    for (const Span& s : boundary) {
        minX = std::min<int64_t>(minX, s.x0);
        maxX = std::max<int64_t>(maxX, s.x1);
        for (int x = s.x0; x < s.x1; ++x)
            points.push_back({x, s.y});
    }
    if (points.empty())
        return points;
    double cx = (minX + maxX - 1) / 2.0;
    double cy = rows.top + (rows.rows.size() - 1) / 2.0;
    std::stable_sort(points.begin(), points.end(), [&](const QPoint& a, const QPoint& b) {
        double aa = std::atan2(a.y() - cy, a.x() - cx), ab = std::atan2(b.y() - cy, b.x() - cx);
        if (aa != ab)
            return aa < ab;
        return std::hypot(a.x() - cx, a.y() - cy) < std::hypot(b.x() - cx, b.y() - cy);
    });
    return points;
}

// ---------------------------------------------------------------- polygons
Spans FillPolygons(const std::vector<std::vector<QPointF>>& polygons, bool winding, const QRect& bounds)
{
    struct Edge {
        double x0, y0, x1, y1;
        double ymin, ymax;
        int dir;
    };
    std::vector<Edge> edges;
    constexpr double kLimit = 1e8;
    for (const auto& poly : polygons) {
        size_t n = poly.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            QPointF a = poly[i], b = poly[(i + 1) % n];
            double ax = std::clamp(a.x(), -kLimit, kLimit), ay = std::clamp(a.y(), -kLimit, kLimit);
            double bx = std::clamp(b.x(), -kLimit, kLimit), by = std::clamp(b.y(), -kLimit, kLimit);
            if (ay == by || !(ay == ay) || !(by == by))
                continue;
            Edge e{ax, ay, bx, by, std::min(ay, by), std::max(ay, by), by > ay ? 1 : -1};
            edges.push_back(e);
        }
    }
    Spans spans;
    if (edges.empty() || bounds.isEmpty())
        return spans;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ymin < b.ymin; });
    double ymin = edges.front().ymin, ymax = ymin;
    for (const Edge& e : edges)
        ymax = std::max(ymax, e.ymax);
    int64_t yStart = std::max<int64_t>(int64_t(std::ceil(ymin)), bounds.top());
    int64_t yEnd = std::min<int64_t>(int64_t(std::ceil(ymax)) - 1, bounds.bottom());
    size_t next = 0;
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    for (int64_t y = yStart; y <= yEnd; ++y) {
        double fy = double(y);
        while (next < edges.size() && edges[next].ymin <= fy) {
            active.push_back(&edges[next]);
            ++next;
        }
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->ymax <= fy; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active) {
            if (fy < e->ymin || fy >= e->ymax)
                continue;
            double x = e->x0 + (fy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
            xs.push_back({x, e->dir});
        }
        if (xs.size() < 2)
            continue;
        std::sort(xs.begin(), xs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto emitSpan = [&](double xa, double xb) {
            int64_t x0 = int64_t(std::ceil(xa)), x1 = int64_t(std::ceil(xb));
            x0 = std::max<int64_t>(x0, bounds.left());
            x1 = std::min<int64_t>(x1, int64_t(bounds.right()) + 1);
            if (x0 < x1) {
                if (!spans.empty() && spans.back().y == int(y) && spans.back().x1 >= x0)
                    spans.back().x1 = std::max(spans.back().x1, int(x1));
                else
                    spans.push_back({int(y), int(x0), int(x1)});
            }
        };
        if (!winding) {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                emitSpan(xs[i].first, xs[i + 1].first);
        } else {
            int w = 0;
            double start = 0;
            for (const auto& [x, dir] : xs) {
                int before = w;
                w += dir;
                if (before == 0 && w != 0)
                    start = x;
                else if (before != 0 && w == 0)
                    emitSpan(start, x);
            }
        }
    }
    return spans;
}

int LineLength(int x0, int y0, int x1, int y1)
{
    int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
    return int(std::min<int64_t>(std::max(dx, dy), INT32_MAX));
}

std::vector<int> StylePattern(const Pen& pen)
{
    switch (pen.Style()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
        std::vector<int> p;
        for (DWORD v : pen.userStyle)
            p.push_back(int(std::min<DWORD>(std::max<DWORD>(v, 1), 1 << 20)));
        if (p.size() % 2)
            p.insert(p.end(), p.begin(), p.end());
        return p;
    }
    default: return {};
    }
}

Spans RegionSpans(const QRegion& region)
{
    Spans spans;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            spans.push_back({y, r.left(), r.right() + 1});
    return spans;
}

} // namespace gdi
