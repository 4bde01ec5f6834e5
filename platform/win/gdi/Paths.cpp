// Paths: the figures that drawing calls record between BeginPath and
// EndPath (in device coordinates), flattening of curves, and filling,
// stroking, widening, reading back and clipping with a path.
#include "platform/win/gdi/GdiPrivate.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

void Subdivide(std::vector<QPointF>& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth)
{
    // Flat enough when the control points lie within a fifth of a pixel of
    // the chord.
    double dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
    double len = std::hypot(dx, dy);
    auto dist = [&](QPointF p) {
        if (len < 1e-9)
            return std::hypot(p.x() - p0.x(), p.y() - p0.y());
        return std::fabs((p.x() - p0.x()) * dy - (p.y() - p0.y()) * dx) / len;
    };
    if (depth >= 16 || (dist(p1) <= 0.2 && dist(p2) <= 0.2)) {
        out.push_back(p3);
        return;
    }
    QPointF p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
    QPointF p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
    Subdivide(out, p0, p01, p012, mid, depth + 1);
    Subdivide(out, mid, p123, p23, p3, depth + 1);
}

} // namespace

void Path::BezierTo(QPointF c1, QPointF c2, QPointF e)
{
    points.push_back({c1.x(), c1.y(), PT_BEZIERTO});
    points.push_back({c2.x(), c2.y(), PT_BEZIERTO});
    points.push_back({e.x(), e.y(), PT_BEZIERTO});
}

void Path::Close()
{
    if (!points.empty())
        points.back().type |= PT_CLOSEFIGURE;
}

std::vector<std::vector<QPointF>> Path::Flatten(std::vector<bool>* closed) const
{
    std::vector<std::vector<QPointF>> figures;
    std::vector<bool> isClosed;
    QPointF start;
    bool open = false;
    auto begin = [&](QPointF p) {
        figures.push_back({p});
        isClosed.push_back(false);
        start = p;
        open = true;
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const PathPoint& pt = points[i];
        BYTE type = pt.type & ~PT_CLOSEFIGURE;
        QPointF p(pt.x, pt.y);
        if (type == PT_MOVETO) {
            begin(p);
            continue;
        }
        if (!open)
            begin(figures.empty() ? p : start);
        if (type == PT_LINETO) {
            figures.back().push_back(p);
        } else if (type == PT_BEZIERTO && i + 2 < points.size()) {
            QPointF c2(points[i + 1].x, points[i + 1].y), e(points[i + 2].x, points[i + 2].y);
            Subdivide(figures.back(), figures.back().back(), p, c2, e, 0);
            i += 2;
        }
        if (points[i].type & PT_CLOSEFIGURE) {
            isClosed.back() = true;
            if (figures.back().front() != figures.back().back())
                figures.back().push_back(figures.back().front());
            open = false;
        }
    }
    if (closed)
        *closed = isClosed;
    return figures;
}

QPainterPath Path::ToQt() const
{
    QPainterPath qp;
    for (size_t i = 0; i < points.size(); ++i) {
        const PathPoint& pt = points[i];
        BYTE type = pt.type & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO)
            qp.moveTo(pt.x, pt.y);
        else if (type == PT_LINETO)
            qp.lineTo(pt.x, pt.y);
        else if (type == PT_BEZIERTO && i + 2 < points.size()) {
            qp.cubicTo(pt.x, pt.y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
            i += 2;
        }
        if (points[i].type & PT_CLOSEFIGURE)
            qp.closeSubpath();
    }
    return qp;
}

} // namespace gdi

using namespace gdi;

namespace {

template <class F>
BOOL WithPath(HDC dc, bool needDone, F f)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (needDone && (!d->state.pathDone || d->state.pathOpen))
        return FALSE;
    return f(*d);
}

void Discard(Dc& d)
{
    d.state.path = Path();
    d.state.pathDone = false;
    d.state.pathOpen = false;
}

// Every figure of the path closed (filling closes them).
Path Closed(const Path& path)
{
    Path out = path;
    for (size_t i = 0; i < out.points.size(); ++i) {
        bool last = i + 1 == out.points.size() || (out.points[i + 1].type & ~PT_CLOSEFIGURE) == PT_MOVETO;
        if (last)
            out.points[i].type |= PT_CLOSEFIGURE;
    }
    return out;
}

QRegion RegionOfPath(Dc& d, const Path& path)
{
    std::vector<std::vector<QPointF>> figures = Closed(path).Flatten();
    QRect bounds(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
    QRectF box;
    for (const auto& f : figures)
        for (const QPointF& p : f)
            box |= QRectF(p, QSizeF(1, 1));
    bounds &= box.toAlignedRect().adjusted(-1, -1, 1, 1);
    Spans spans = FillPolygons(figures, d.state.polyFillMode == WINDING, bounds);
    QRegion region;
    for (const Span& s : spans)
        region |= QRect(s.x0, s.y, s.x1 - s.x0, 1);
    return region;
}

} // namespace

BOOL BeginPath(HDC dc)
{
    return WithPath(dc, false, [](Dc& d) {
        d.state.path = Path();
        d.state.pathOpen = true;
        d.state.pathDone = false;
        return TRUE;
    });
}

BOOL EndPath(HDC dc)
{
    return WithPath(dc, false, [](Dc& d) {
        if (!d.state.pathOpen)
            return FALSE;
        d.state.pathOpen = false;
        d.state.pathDone = true;
        return TRUE;
    });
}

BOOL AbortPath(HDC dc)
{
    return WithPath(dc, false, [](Dc& d) {
        Discard(d);
        return TRUE;
    });
}

BOOL CloseFigure(HDC dc)
{
    return WithPath(dc, false, [](Dc& d) {
        if (!d.state.pathOpen || d.state.path.Empty())
            return FALSE;
        d.state.path.Close();
        return TRUE;
    });
}

BOOL FillPath(HDC dc)
{
    return WithPath(dc, true, [](Dc& d) {
        Path path = Closed(d.state.path);
        Discard(d);
        DrawPath(d, path, true, false);
        return TRUE;
    });
}

BOOL StrokePath(HDC dc)
{
    return WithPath(dc, true, [](Dc& d) {
        Path path = d.state.path;
        Discard(d);
        DrawPath(d, path, false, true);
        return TRUE;
    });
}

BOOL StrokeAndFillPath(HDC dc)
{
    return WithPath(dc, true, [](Dc& d) {
        Path path = Closed(d.state.path);
        Discard(d);
        DrawPath(d, path, true, true);
        return TRUE;
    });
}

BOOL FlattenPath(HDC dc)
{
    return WithPath(dc, true, [](Dc& d) {
        std::vector<bool> closed;
        std::vector<std::vector<QPointF>> figures = d.state.path.Flatten(&closed);
        Path flat;
        for (size_t i = 0; i < figures.size(); ++i) {
            const auto& f = figures[i];
            size_t n = f.size();
            if (closed[i] && n > 1 && f.front() == f.back())
                --n;
            for (size_t j = 0; j < n; ++j) {
                if (j == 0)
                    flat.MoveTo(f[j].x(), f[j].y());
                else
                    flat.LineTo(f[j].x(), f[j].y());
            }
            if (closed[i])
                flat.Close();
        }
        d.state.path = flat;
        return TRUE;
    });
}

BOOL WidenPath(HDC dc)
{
    return WithPath(dc, true, [](Dc& d) {
        const Pen* pen = d.state.pen.get();
        if (!pen || pen->Style() == PS_NULL)
            return FALSE;
        std::vector<bool> closed;
        std::vector<std::vector<QPointF>> figures = d.state.path.Flatten(&closed);
        QPainterPath outline = PenOutline(d, figures, closed);
        Path wide;
        for (const QPolygonF& poly : outline.toSubpathPolygons()) {
            for (int i = 0; i < poly.size(); ++i) {
                if (i == 0)
                    wide.MoveTo(poly[i].x(), poly[i].y());
                else
                    wide.LineTo(poly[i].x(), poly[i].y());
            }
            wide.Close();
        }
        d.state.path = wide;
        return TRUE;
    });
}

HRGN PathToRegion(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.pathDone || d->state.pathOpen)
        return nullptr;
    QRegion region = RegionOfPath(*d, d->state.path);
    Discard(*d);
    auto* r = new Region;
    r->region = region;
    Register(r);
    return r;
}

BOOL SelectClipPath(HDC dc, int mode)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.pathDone || d->state.pathOpen)
        return FALSE;
    QRegion region = RegionOfPath(*d, d->state.path);
    Discard(*d);
    auto* r = new Region;
    r->region = region;
    Register(r);
    int result = ExtSelectClipRgn(dc, r, mode);
    Destroy(r);
    return result != ERROR;
}

int GetPath(HDC dc, POINT* points, BYTE* types, int count)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->state.pathDone || d->state.pathOpen || count < 0)
        return -1;
    const std::vector<PathPoint>& pts = d->state.path.points;
    int n = int(pts.size());
    if (count == 0)
        return n;
    if (count < n || !points || !types)
        return -1;
    Affine t = d->Transform();
    if (!t.Invertible())
        return -1;
    Affine inv = t.Inverted();
    for (int i = 0; i < n; ++i) {
        QPointF p = inv.Map(pts[size_t(i)].x, pts[size_t(i)].y);
        points[i] = {RoundCoord(p.x()), RoundCoord(p.y())};
        types[i] = pts[size_t(i)].type;
    }
    return n;
}
