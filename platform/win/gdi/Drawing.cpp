// Lines, curves, shapes, rectangles, pixels and gradients.
//
// On raster contexts shapes whose box stays upright on the device are drawn
// with the exact pixel rules of the raster engine: the box [left, right) x
// [top, bottom), a one-pixel pen on its boundary pixels, a wider pen as a
// band centred on that boundary (inside it for PS_INSIDEFRAME), the brush on
// what lies inside, and with a null pen the box one pixel smaller on the
// right and bottom. Turned shapes (world transforms) and picture contexts
// draw the outline through the pixel centres of the box as a path: its
// inside is filled and its line stroked.
#include "platform/win/gdi/GdiPrivate.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// The distance of a Bezier control point from its end point, as a fraction of the radius, that
// makes one cubic follow a quarter circle: 4/3 * (sqrt(2) - 1). AddEllipse and AddRoundRect scale
// it by each radius.
constexpr double kKappa = 0.5522847498307936;
constexpr double kPi = 3.14159265358979323846;

// Tells whether position pos of a repeating pattern falls on a dash: entries with an even index
// are dashes, the others gaps. With {3, 1} and pos 7 the total is 4 and m is 3; taking off the
// first 3 leaves 0, which is inside entry 1, a gap. An empty pattern, or one whose entries add up
// to zero, counts as solid.
bool PatternOn(const std::vector<int>& pattern, int64_t pos)
{
    int64_t total = 0;
    for (int v : pattern)
        total += v;
    if (total <= 0)
        return true;
    // pos has to count up from zero: % keeps the sign in C++, so a negative position would give a
    // negative m and be taken for the first dash wherever it lay.
    int64_t m = pos % total;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (m < pattern[i])
            return i % 2 == 0;
        m -= pattern[i];
    }
    return true;
}

// Translates a binary raster operation for a QPainter, with the pen or brush as source. Operations
// named as the inverse of a whole term are spelt out by De Morgan: R2_NOTMERGEPEN, not (pen or
// destination), becomes not source and not destination. R2_COPYPEN has no case and takes the
// default, plain painting over. Raster contexts don't come here; they carry the rop2 in their
// Paint.
QPainter::CompositionMode Composition(int rop2)
{
    switch (rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOP: return QPainter::CompositionMode_Destination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// Round is the default because PS_ENDCAP_ROUND is zero: a pen created without end cap flags has
// round caps.
Qt::PenCapStyle CapOf(const Pen& pen)
{
    switch (pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: return Qt::SquareCap;
    case PS_ENDCAP_FLAT: return Qt::FlatCap;
    default: return Qt::RoundCap;
    }
}

// PS_JOIN_ROUND is zero as well, so a style without join flags lands in the default.
Qt::PenJoinStyle JoinOf(const Pen& pen)
{
    switch (pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: return Qt::BevelJoin;
    // A mitre longer than the miter limit allows (times the width) becomes
    // a bevel, as the SVG join does; Qt's plain mitre would be cut short.
    case PS_JOIN_MITER: return Qt::SvgMiterJoin;
    default: return Qt::RoundJoin;
    }
}

// A context without a pen counts as having a null pen. DrawShape relies on this test before it
// reads anything through its pen pointer.
bool NullPen(const Dc& d)
{
    return !d.state.pen || d.state.pen->Style() == PS_NULL;
}

// Turns point lists into one Qt path, a subpath for each figure. closed is matched by index and
// may be shorter than figures: a figure without an entry stays open. Empty figures are passed over
// inside the loop, not removed beforehand, so the two lists stay in step.
QPainterPath FiguresToQt(const std::vector<std::vector<QPointF>>& figures, const std::vector<bool>& closed)
{
    QPainterPath qp;
    for (size_t i = 0; i < figures.size(); ++i) {
        const auto& f = figures[i];
        if (f.empty())
            continue;
        qp.moveTo(f[0]);
        for (size_t j = 1; j < f.size(); ++j)
            qp.lineTo(f[j]);
        if (i < closed.size() && closed[i])
            qp.closeSubpath();
    }
    return qp;
}

// The dash and gap lengths (logical units) of a geometric pen drawn
// deviceWidth pixels wide: its user style, or for a wide pen its predefined
// style in multiples of its width. Empty for other pens: solid ones, and
// the styles a one-pixel line repeats in pixels.
std::vector<double> LogicalPattern(const Pen& pen, int deviceWidth)
{
    // The dashes of other pens are counted in device pixels by StylePattern, so there is nothing
    // to measure in logical units here.
    if (!pen.Geometric())
        return {};
    if (pen.Style() == PS_USERSTYLE)
        return std::vector<double>(pen.userStyle.begin(), pen.userStyle.end());
    // A predefined style on a one-pixel line is left to StylePattern. The user style above is
    // returned whatever the width, since its lengths are given by the pen itself.
    if (deviceWidth <= 1)
        return {};
    std::vector<double> units;
    switch (pen.Style()) {
    case PS_DASH: units = {4, 2}; break;
    case PS_DOT: units = {1, 2}; break;
    case PS_DASHDOT: units = {4, 2, 1, 2}; break;
    case PS_DASHDOTDOT: units = {4, 2, 1, 2, 1, 2}; break;
    default: return {};
    }
    // Scaled by the logical width, not by deviceWidth, because DashFigures measures in logical
    // units and the mapping must count once. A PS_DASHDOT pen 3 units wide gives 12, 6, 3, 6.
    for (double& v : units)
        v *= pen.width;
    return units;
}

// Walks figures along a dash pattern (logical units), collecting the dashes
// as device polylines.
class Dasher {
public:
    // Keeps a reference to the pattern, which must outlive the Dasher. The pattern needs an even,
    // non-zero number of entries and a positive period: Start reads the first entry, Next pairs
    // entries with on_ by turns, and Skip divides by the period. DashFigures sees to all three
    // before it makes one.
    Dasher(const std::vector<double>& pattern, double period, int maxPieces, std::vector<std::vector<QPointF>>* out)
        : pattern_(pattern), period_(period), maxPieces_(maxPieces), out_(out)
    {
    }

    // A new figure: the pattern starts afresh at p.
    void Start(QPointF p)
    {
        // The last dash of the previous figure is still being collected, so it is handed out
        // before the state that describes it is reset.
        Close();
        entry_ = 0;
        left_ = pattern_[0];
        on_ = true;
        dash_ = {p};
    }
    // Walks from a to b, length logical units apart, cutting dashes. False
    // when the dashes grow beyond what a drawing can sensibly take.
    bool Walk(QPointF a, QPointF b, double length)
    {
        double at = 0;  // logical units done from a
        // Each pass finishes the current dash or gap. With {4, 2} and a length of 10 the cuts fall
        // at 4, 6 and 10, giving dashes 0-4 and 6-10. Because of >= an entry that ends exactly at
        // b is finished here, and the next segment begins with a fresh one. A segment of zero
        // length has no cuts.
        while (length > 0 && length - at >= left_) {
            // The count runs on over all figures, as Start does not reset it, so the limit holds
            // for the whole drawing. It also ends a walk over a pattern that is tiny compared with
            // the segment.
            if (++pieces_ > maxPieces_)
                return false;
            at += left_;
            // Ends of dashes on a sixteenth of a pixel, so that rounding in
            // the inverse transform does not move them across a pixel's
            // sampling point.
            QPointF p = a + (b - a) * (at / length);
            p = QPointF(std::round(p.x() * 16) / 16, std::round(p.y() * 16) / 16);
            if (on_) {
                dash_.push_back(p);
                Close();
            } else {
                dash_ = {p};
            }
            Next();
        }
        // What is left of the entry carries over to the next segment, which makes the pattern run
        // round corners. Adding b to a dash in progress keeps the corner as a point inside it, so
        // the stroker puts a join there and not two caps.
        left_ -= length - at;
        if (on_)
            dash_.push_back(b);
        return true;
    }
    // Moves the pattern on by length logical units to b without drawing:
    // the stretch lies outside what can be seen, so a dash across it is
    // ended where it leaves and begun again where it comes back.
    void Skip(QPointF b, double length)
    {
        Close();
        if (length >= left_) {
            length -= left_;
            Next();
            // Once the current entry is finished, whole periods lead back to the same entry and
            // can be dropped, so a huge hidden stretch costs at most about one round of the
            // pattern. With {4, 2}, 3 left of the dash and a length of 100: 97 remain, fmod leaves
            // 1, and the walk stops in the gap with 1 of its 2 units to go.
            length = std::fmod(length, period_);
            while (length >= left_) {
                length -= left_;
                Next();
            }
        }
        left_ -= length;
        if (on_)
            dash_ = {b};
    }
    void Close()
    {
        // A dash needs two points to have a direction; a lone start point is dropped. The clear
        // below is needed in both cases, because a vector that has been moved from is not certain
        // to be empty.
        if (on_ && dash_.size() > 1)
            out_->push_back(std::move(dash_));
        dash_.clear();
    }

private:
    void Next()
    {
        // on_ and entry_ move together: even entries are dashes. That holds across the wrap to
        // entry 0 because the number of entries is even.
        on_ = !on_;
        entry_ = (entry_ + 1) % pattern_.size();
        left_ = pattern_[entry_];
    }

    const std::vector<double>& pattern_;
    double period_;
    int maxPieces_;  // dashes and gaps together
    std::vector<std::vector<QPointF>>* out_;
    size_t entry_ = 0;
    double left_ = 0;  // of the current dash or gap
    bool on_ = true;
    std::vector<QPointF> dash_;
    int pieces_ = 0;
};

// The part [u0, u1] of the segment a-b inside box (u0 > u1: none).
void ClipSegment(QPointF a, QPointF b, const QRectF& box, double* u0, double* u1)
{
    *u0 = 0;
    *u1 = 1;
    // Liang-Barsky clipping: each side of the box limits the parameter u along a-b. A side the
    // segment enters through raises u0, one it leaves through lowers u1. For (-10, 5) to (30, 5)
    // and a box from (0, 0) to (20, 10), the left side gives -10 / -40 = 0.25 and the right side
    // 30 / 40 = 0.75, so the middle half is visible.
    double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, or is a single point, so there is no crossing to
        // work out and the division below must be avoided. Setting u0 to 2 puts it above any u1,
        // which the caller reads as wholly outside.
        if (p[i] == 0) {
            if (q[i] < 0)
                *u0 = 2;  // parallel and outside
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            *u0 = std::max(*u0, r);
        else
            *u1 = std::min(*u1, r);
    }
}

// Splits figures (device points) into the dashes of a pattern whose
// lengths are logical units: each segment is measured through the inverse
// of the logical-to-device transform t, so dashes stretch and turn with the
// mapping and the world transform. The pattern starts afresh with each
// figure and runs on across its corners; a closed figure repeats its first
// point at its end. With visible (device units), only dashes that reach
// into it are made. False when the figures are to be drawn solid instead: a
// transform that cannot be inverted, a pattern of zero length, or more
// dashes than a drawing can sensibly take (a pattern far finer than a
// pixel, or so many dashes of a pen so wide that their outlines would
// not fit in memory); width is the pen's in pixels.
bool DashFigures(const Affine& t, std::vector<double> pattern, const std::vector<std::vector<QPointF>>& figures,
                 const QRectF* visible, int width, std::vector<std::vector<QPointF>>* dashes)
{
    // The outline of a dash takes a few points, and its round ends about
    // ten times the root of its width more.
    constexpr double kMaxOutlinePoints = 1 << 22;
    // The wider the pen, the fewer dashes are allowed. At width 100 an outline is taken as 8 + 10
    // * 10 = 108 points, and 4194304 / 108 allows 38836 pieces; at width 1 the quotient is over
    // 200000 and the upper clamp of 65536 applies.
    int maxPieces = int(std::clamp(kMaxOutlinePoints / (8 + 10 * std::sqrt(std::max(1, width))), 64.0, 65536.0));
    if (!t.Invertible() || pattern.empty())
        return false;
    // An odd pattern is written out twice, so that dashes and gaps change places on the second
    // round: {3, 1, 2} becomes dash 3, gap 1, dash 2, gap 3, dash 1, gap 2. This also gives Dasher
    // the even count it needs.
    if (pattern.size() % 2)
        pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    double period = 0;
    for (double v : pattern)
        period += v;
    // Written as a negated comparison so that a period that is not a number is refused together
    // with zero and negative ones.
    if (!(period > 0))
        return false;
    Affine inv = t.Inverted();
    dashes->clear();
    Dasher dasher(pattern, period, maxPieces, dashes);
    for (const auto& f : figures) {
        // A single point has no length to lay a pattern along, so such a figure yields no dashes.
        if (f.size() < 2)
            continue;
        dasher.Start(f[0]);
        for (size_t i = 1; i < f.size(); ++i) {
            QPointF a = f[i - 1], b = f[i];
            // Lengths are logical but cutting is done on the device points. An affine map keeps
            // proportions along a line, so the same fraction fits both: under a scale of 2, a
            // segment 20 pixels long measures 10 units, and a dash of 4 units ends at 0.4 of it, 8
            // pixels on.
            QPointF la = inv.Map(a.x(), a.y()), lb = inv.Map(b.x(), b.y());
            double length = std::hypot(lb.x() - la.x(), lb.y() - la.y());
            if (!std::isfinite(length))
                return false;
            double u0 = 0, u1 = 1;
            if (visible)
                ClipSegment(a, b, *visible, &u0, &u1);
            // Nothing of the segment can be seen, or it just touches the box. Its length must
            // still be skipped, or the dashes further along would shift with the position of the
            // clip.
            if (u0 >= u1) {
                dasher.Skip(b, length);
                continue;
            }
            QPointF p0 = a + (b - a) * u0, p1 = a + (b - a) * u1;
            // The skip before, the walk and the skip after add up to the full length, so the
            // pattern arrives at b in the same phase as without clipping.
            if (u0 > 0)
                dasher.Skip(p0, length * u0);
            // On this return dashes may hold part of the work. StrokeFigures and PenOutline both
            // take the undashed figures after a false and leave that part unused.
            if (!dasher.Walk(p0, p1, length * (u1 - u0)))
                return false;
            if (u1 < 1)
                dasher.Skip(b, length * (1 - u1));
        }
    }
    // Start hands out the dash of the figure before it, so the last figure needs this extra call.
    dasher.Close();
    return true;
}

// The outline a wide pen fills along the figures (device units; width in
// pixels), solid: the dashes of geometric pens are split off beforehand
// (DashFigures), and other wide pens draw solid.
QPainterPath WidePenOutline(const Dc& d, const Pen& pen, int width, const std::vector<std::vector<QPointF>>& figures,
                            const std::vector<bool>& closed)
{
    // The result is an area to be filled, no longer a line. The stroker gives a closed figure a
    // join where it meets its start, and an open one two caps. Parts of the outline may overlap at
    // joins, so it has to be filled by the winding rule, as StrokeFigures does.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(CapOf(pen));
    stroker.setJoinStyle(JoinOf(pen));
    stroker.setMiterLimit(d.state.miterLimit);
    return stroker.createStroke(FiguresToQt(figures, closed));
}

// Flattens the curves of round caps and joins to straight edges and keeps each subpath as a
// polygon of its own, the form FillPolygons takes.
std::vector<std::vector<QPointF>> Polygons(const QPainterPath& path)
{
    std::vector<std::vector<QPointF>> polys;
    for (const QPolygonF& poly : path.toSubpathPolygons())
        polys.emplace_back(poly.begin(), poly.end());
    return polys;
}

// One-pixel lines along integer device points.
// solid: the pen's style is left out (its dashes were split off already).
void StrokeThin(Dc& d, Surface& s, const std::vector<QPoint>& pts, bool closed, const Pen& pen, bool solid = false)
{
    if (pts.size() < 2 || !s.image)
        return;
    // With solid set the pattern is empty and each pixel counts as on. Otherwise the pen's style
    // would be laid a second time over figures that are dashes already.
    std::vector<int> pattern = solid ? std::vector<int>() : StylePattern(pen);
    Paint on = PenPaint(d, PenColor(d), false);
    // The gaps of a styled line show the background colour in OPAQUE mode and leave the surface
    // alone in the other. Copying the paint gives them the pen's rop2 too.
    Paint gap = on;
    gap.color = ToRgb(d.state.bkColor);
    bool drawGaps = d.state.bkMode == OPAQUE;
    int64_t offset = 0;
    size_t n = pts.size();
    size_t segments = closed ? n : n - 1;
    QRect bounds = s.clipBounds;
    for (size_t i = 0; i < segments; ++i) {
        // For a closed figure the index wraps, so the last segment runs back to the first point.
        // The caller must therefore not repeat that point at the end of pts.
        QPoint a = pts[i], b = pts[(i + 1) % n];
        LineSteps(a.x(), a.y(), b.x(), b.y(), bounds, [&](int x, int y, int64_t step) {
            if (pattern.empty() || PatternOn(pattern, offset + step))
                PlotPixel(s, x, y, on);
            else if (drawGaps)
                PlotPixel(s, x, y, gap);
        });
        // Adds up the lengths of the segments done so far, so that the style carries on round a
        // corner and does not begin again at each point.
        offset += LineLength(a.x(), a.y(), b.x(), b.y());
    }
}

// Styled one-pixel outline of a curved shape: its boundary pixels in order.
void StrokeThinBoundary(Dc& d, Surface& s, const Rows& rows, const Pen& pen)
{
    // Here the pattern position is the index in the ordered boundary, so a dash of n covers n
    // pixels whatever the slope. The order of the points is what makes the pattern run along the
    // curve; spans taken row by row would scatter it.
    std::vector<int> pattern = StylePattern(pen);
    Paint on = PenPaint(d, PenColor(d), false);
    Paint gap = on;
    gap.color = ToRgb(d.state.bkColor);
    std::vector<QPoint> points = OrderedBoundary(rows);
    for (size_t i = 0; i < points.size(); ++i) {
        if (PatternOn(pattern, int64_t(i)))
            PlotPixel(s, points[i].x(), points[i].y(), on);
        else if (d.state.bkMode == OPAQUE)
            PlotPixel(s, points[i].x(), points[i].y(), gap);
    }
}

// Gives the open path a figure to continue. A new one is begun at the current position when the
// path is empty or its last figure was closed; otherwise the next segment joins the last point. It
// reads the current position, so callers run it before they move that position.
bool StartPathFigure(Dc& d)
{
    Path& p = d.state.path;
    if (p.Empty() || (p.points.back().type & PT_CLOSEFIGURE)) {
        QPointF cp = d.ToDevice(d.state.position.x, d.state.position.y);
        p.MoveTo(cp.x(), cp.y());
    }
    return true;
}

// Keeps the fractions of a device position. Points recorded in a path go through here, while
// shapes drawn at once use DevInt below and land on whole pixels.
QPointF Dev(const Dc& d, const POINT& p)
{
    return d.ToDevice(p.x, p.y);
}

QPoint DevInt(const Dc& d, const POINT& p)
{
    return d.ToDevicePoint(p.x, p.y);
}

// Four cubic curves that start at the right end and go over the top, the left end and the bottom
// (in t's source space with y down). Mapping the control points is enough, since an affine map of
// a Bezier curve is the curve of the mapped points. With an identity t the box is taken to be in
// device pixels already.
void AddEllipse(Path& path, const Affine& t, double l, double tp, double r, double b)
{
    double cx = (l + r) / 2, cy = (tp + b) / 2, rx = (r - l) / 2, ry = (b - tp) / 2;
    double kx = rx * kKappa, ky = ry * kKappa;
    auto m = [&](double x, double y) { return t.Map(x, y); };
    QPointF start = m(cx + rx, cy);
    path.MoveTo(start.x(), start.y());
    path.BezierTo(m(cx + rx, cy - ky), m(cx + kx, cy - ry), m(cx, cy - ry));
    path.BezierTo(m(cx - kx, cy - ry), m(cx - rx, cy - ky), m(cx - rx, cy));
    path.BezierTo(m(cx - rx, cy + ky), m(cx - kx, cy + ry), m(cx, cy + ry));
    path.BezierTo(m(cx + kx, cy + ry), m(cx + rx, cy + ky), m(cx + rx, cy));
    path.Close();
}

void AddRoundRect(Path& path, const Affine& t, double l, double tp, double r, double b, double cw, double ch)
{
    // cw and ch are the full width and height of the corner ellipse, hence the halving. They are
    // cut to the box: a corner width of 50 on a box 20 wide gives rx = 10, so the two top curves
    // meet in the middle. The box must be ordered, l <= r and tp <= b.
    double rx = std::min(std::fabs(cw), r - l) / 2, ry = std::min(std::fabs(ch), b - tp) / 2;
    auto m = [&](double x, double y) { return t.Map(x, y); };
    // Without a radius in both directions there is no curve to draw. AddShapeToPath makes its
    // plain rectangles this way, by passing corners of zero.
    if (rx <= 0 || ry <= 0) {
        QPointF a = m(l, tp), bb = m(r, tp), c = m(r, b), e = m(l, b);
        path.MoveTo(a.x(), a.y());
        path.LineTo(bb.x(), bb.y());
        path.LineTo(c.x(), c.y());
        path.LineTo(e.x(), e.y());
        path.Close();
        return;
    }
    // Starts at the right end of the top edge and goes clockwise on an upright, y-down box: a
    // curve for each corner with a straight edge between them. The last curve ends where the first
    // began.
    double kx = rx * kKappa, ky = ry * kKappa;
    QPointF p = m(r - rx, tp);
    path.MoveTo(p.x(), p.y());
    path.BezierTo(m(r - rx + kx, tp), m(r, tp + ry - ky), m(r, tp + ry));
    p = m(r, b - ry);
    path.LineTo(p.x(), p.y());
    path.BezierTo(m(r, b - ry + ky), m(r - rx + kx, b), m(r - rx, b));
    p = m(l + rx, b);
    path.LineTo(p.x(), p.y());
    path.BezierTo(m(l + rx - kx, b), m(l, b - ry + ky), m(l, b - ry));
    p = m(l, tp + ry);
    path.LineTo(p.x(), p.y());
    path.BezierTo(m(l, tp + ry - ky), m(l + rx - kx, tp), m(l + rx, tp));
    path.Close();
}

enum ShapeKind { kRect = 0, kEllipse = 1, kRoundRect = 2 };

} // namespace

int PenDeviceWidth(const Dc& d, const Pen& pen)
{
    // A geometric pen is as wide as its logical width maps to, even when
    // that is one unit; other pens of width 0 and 1 draw one pixel.
    if (pen.Geometric() ? pen.width < 1 : pen.width <= 1)
        return 1;
    // One scale serves both directions, so the pen keeps the same width whichever way a line runs.
    // With ScaleX() at 3, a geometric pen of width 1 becomes 3 pixels wide, while a cosmetic one
    // of width 1 has already returned 1 above. The result is at least 1.
    double w = pen.width * d.Transform().ScaleX();
    return std::max(1, RoundCoord(w));
}

// A pen's colour together with the context's rop2. In this code one-pixel lines ask for no
// dithering and wide pens ask for it, as they fill an area.
Paint PenPaint(Dc& d, COLORREF color, bool dither)
{
    Paint p;
    p.kind = Paint::Solid;
    p.color = ToRgb(color);
    p.dither = dither;
    p.rop2 = d.state.rop2;
    return p;
}

// Describes how a brush fills spans, using the colours and brush origin the context has at this
// moment; build it anew after any of them changes. With no brush, or a pattern brush without an
// image, the Paint keeps the kind it was constructed with. DrawShape passes null for a BS_NULL
// brush to get just that.
Paint BrushPaint(Dc& d, const Brush* brush, int rop2, int bits)
{
    Paint p;
    p.rop2 = rop2;
    p.origin = d.state.brushOrg;
    if (!brush)
        return p;
    switch (brush->style) {
    case BS_SOLID:
        p.kind = Paint::Solid;
        p.color = ToRgb(BrushColor(d, *brush));
        // Solid colours are dithered on surfaces of one bit per pixel, where most colours have no
        // match of their own.
        p.dither = bits == 1;
        break;
    case BS_HATCHED:
        p.kind = Paint::Hatch;
        p.hatch = brush->hatch;
        // The lines take the brush colour. The space between them takes the context's background
        // colour, or is marked as transparent when the background mode is TRANSPARENT.
        p.color = ToRgb(brush->color);
        p.back = ToRgb(d.state.bkColor);
        p.backTransparent = d.state.bkMode == TRANSPARENT;
        break;
    case BS_PATTERN:
    case BS_DIBPATTERNPT:
        if (brush->pattern.isNull())
            break;
        p.kind = Paint::Pattern;
        if (brush->monoPattern) {
            // A monochrome pattern paints in the text and background colours.
            QImage coloured = brush->pattern.copy();
            // Black pixels of the pattern become the text colour and all others the background
            // colour. This is done on a copy each time a paint is built, because the two colours
            // belong to the context while the brush may be used again with others.
            QRgb fore = ToRgb(d.state.textColor), back = ToRgb(d.state.bkColor);
            for (int y = 0; y < coloured.height(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(coloured.scanLine(y));
                for (int x = 0; x < coloured.width(); ++x)
                    row[x] = (row[x] & 0xFFFFFF) ? back : fore;
            }
            p.pattern = std::make_shared<const QImage>(coloured);
        } else {
            // Copying a QImage shares its pixels, so a coloured pattern costs no duplicate here.
            p.pattern = std::make_shared<const QImage>(brush->pattern);
        }
        break;
    default:
        break;
    }
    return p;
}

// Prepares the painter of a picture context from the drawing state. The world transform is reset
// because the callers pass coordinates that are mapped to the device already; leaving one set
// would map them twice. The pen or brush that is not asked for is switched off, so nothing stays
// behind from an earlier call.
void SetupPainter(Dc& d, bool usePen, bool useBrush)
{
    QPainter& p = *d.painter;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setWorldTransform(QTransform());
    if (d.state.clip)
        p.setClipRegion(*d.state.clip);
    else
        p.setClipping(false);
    p.setCompositionMode(Composition(d.state.rop2));
    p.setBackgroundMode(d.state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBackground(QColor(ToRgb(d.state.bkColor)));
    const Pen* pen = d.state.pen.get();
    if (usePen && pen && pen->Style() != PS_NULL) {
        int width = PenDeviceWidth(d, *pen);
        QPen qp(QColor(ToRgb(PenColor(d))));
        // Width 0 is Qt's cosmetic pen, which stays one pixel wide when the picture is scaled.
        qp.setWidth(width == 1 ? 0 : width);
        qp.setCapStyle(CapOf(*pen));
        qp.setJoinStyle(JoinOf(*pen));
        qp.setMiterLimit(d.state.miterLimit);
        // These are Qt's own dash lengths. StrokeFigures sets the style back to solid when
        // LogicalPattern has supplied a pattern, so they take effect for the remaining pens.
        switch (pen->Style()) {
        case PS_DASH: qp.setStyle(Qt::DashLine); break;
        case PS_DOT: qp.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: qp.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: qp.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        p.setPen(qp);
    } else {
        p.setPen(Qt::NoPen);
    }
    const Brush* brush = d.state.brush.get();
    if (useBrush && brush) {
        QColor color(ToRgb(BrushColor(d, *brush)));
        switch (brush->style) {
        case BS_SOLID: p.setBrush(color); break;
        case BS_HATCHED: {
            static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern,   Qt::BDiagPattern,
                                                    Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // The table is indexed by the hatch number, and a number outside 0 to 5 is clamped to
            // the nearest end so that it can't read past the table.
            p.setBrush(QBrush(color, styles[std::clamp(brush->hatch, 0, 5)]));
            break;
        }
        case BS_PATTERN:
        case BS_DIBPATTERNPT: p.setBrush(QBrush(brush->pattern)); break;
        default: p.setBrush(Qt::NoBrush); break;
        }
    } else {
        p.setBrush(Qt::NoBrush);
    }
}

// Strokes figures given in device units with the current pen; lines, polygons, arcs and paths end
// up here. The pen's dashes are split off first where they are measured in logical units. Then a
// picture context strokes a Qt path, a one-pixel pen plots pixels, and a wide pen fills its
// outline. It changes the surface but neither the current position nor the path.
void StrokeFigures(Dc& d, const std::vector<std::vector<QPointF>>& allFigures, const std::vector<bool>& allClosed)
{
    const Pen* pen = d.state.pen.get();
    if (!pen || pen->Style() == PS_NULL || allFigures.empty())
        return;
    Surface s;
    if (d.IsRaster()) {
        s = MakeSurface(d, true);
        if (!s.image)
            return;
    }
    int width = PenDeviceWidth(d, *pen);
    // A geometric pen's user style measures its dashes in logical units:
    // the figures become its dashes, each drawn solid with the pen's caps.
    // On a raster only the dashes that can reach its visible part are made
    // (the margin covers caps and mitres).
    std::vector<std::vector<QPointF>> dashes;
    bool dashed = false;
    std::vector<double> pattern = LogicalPattern(*pen, width);
    if (!pattern.empty()) {
        // A dash just outside the clip can still reach in with a cap or a mitre. For a pen 4
        // pixels wide and a miter limit of 10 the box grows by 2 + 4 * 10 = 42 pixels on each
        // side.
        double margin = 2.0 + double(width) * std::max(2.0, double(d.state.miterLimit));
        QRectF visible = QRectF(s.clipBounds).adjusted(-margin, -margin, margin, margin);
        dashed = DashFigures(d.Transform(), pattern, allFigures, d.IsRaster() ? &visible : nullptr, width, &dashes);
    }
    const auto& figures = dashed ? dashes : allFigures;
    // Dashes are pieces of line with two ends, also those cut from a closed figure, so each is
    // marked as open.
    std::vector<bool> open(dashed ? dashes.size() : 0, false);
    const auto& closed = dashed ? open : allClosed;
    if (!d.IsRaster()) {
        SetupPainter(d, true, false);
        QPen qp = d.painter->pen();
        // Also right when DashFigures gave up: the figures are then drawn solid, and Qt's style
        // must not bring dashes back.
        if (!pattern.empty())
            qp.setStyle(Qt::SolidLine);  // the dashes are made already
        d.painter->strokePath(FiguresToQt(figures, closed), qp);
        return;
    }
    if (width <= 1) {
        for (size_t i = 0; i < figures.size(); ++i) {
            std::vector<QPoint> pts;
            for (const QPointF& p : figures[i])
                pts.push_back({RoundCoord(p.x()), RoundCoord(p.y())});
            // The repeated point is dropped for the one-pixel case because StrokeThin wraps round
            // to the first point itself; left in, it would add a segment of no length.
            bool isClosed = i < closed.size() && closed[i];
            // A closed figure repeats its first point at the end.
            if (isClosed && pts.size() > 1 && pts.front() == pts.back())
                pts.pop_back();
            StrokeThin(d, s, pts, isClosed, *pen, !pattern.empty());
        }
    } else {
        // Filled by the winding rule: where the outline overlaps itself, at joins or crossing
        // lines, the even-odd rule would leave holes.
        Spans spans = FillPolygons(Polygons(WidePenOutline(d, *pen, width, figures, closed)), true, s.clipBounds);
        FillSpans(s, spans, PenPaint(d, PenColor(d), true));
    }
    FinishSurface(d);
}

// The area the current pen would cover, as a path, without drawing it. There is no clip to limit
// the work, so all dashes are made. When the pen has no logical pattern, or DashFigures refuses
// it, the outline of the whole figures is returned. A null pen gives an empty path.
QPainterPath PenOutline(const Dc& d, const std::vector<std::vector<QPointF>>& allFigures,
                        const std::vector<bool>& allClosed)
{
    const Pen* pen = d.state.pen.get();
    if (!pen || pen->Style() == PS_NULL)
        return {};
    std::vector<std::vector<QPointF>> dashes;
    int width = PenDeviceWidth(d, *pen);
    if (DashFigures(d.Transform(), LogicalPattern(*pen, width), allFigures, nullptr, width, &dashes))
        return WidePenOutline(d, *pen, width, dashes, std::vector<bool>(dashes.size(), false));
    return WidePenOutline(d, *pen, width, allFigures, allClosed);
}

// Fills and strokes a path in device units. The brush goes first so that the pen lies over the
// edge of the filled area. The path is flattened once for both steps, and closed tells the stroke
// which figures join up.
void DrawPath(Dc& d, const Path& path, bool fill, bool stroke)
{
    std::vector<bool> closed;
    std::vector<std::vector<QPointF>> figures = path.Flatten(&closed);
    if (fill && d.state.brush && d.state.brush->style != BS_NULL) {
        bool winding = d.state.polyFillMode == WINDING;
        if (d.IsRaster()) {
            Surface s = MakeSurface(d, true);
            if (s.image) {
                Spans spans = FillPolygons(figures, winding, s.clipBounds);
                FillSpans(s, spans, BrushPaint(d, d.state.brush.get(), d.state.rop2, s.bits));
                FinishSurface(d);
            }
        } else {
            // A picture gets the path with its curves, not the flattened figures, so the edge of
            // the fill stays smooth when the picture is enlarged.
            SetupPainter(d, false, true);
            QPainterPath qp = path.ToQt();
            qp.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
            d.painter->fillPath(qp, d.painter->brush());
        }
    }
    if (stroke)
        StrokeFigures(d, figures, closed);
}

void AddShapeToPath(Dc& d, Path& path, int kind, int l, int t, int r, int b, int cw, int ch)
{
    Affine tr = d.Transform();
    bool advanced = d.state.graphicsMode == GM_ADVANCED;
    // A quarter turn: x and y change places but the box stays upright, so it can follow the same
    // pixel rules as an unturned one.
    bool swapped = tr.m11 == 0 && tr.m22 == 0;
    if (tr.AxisAligned() || swapped) {
        // Upright on the device: the line through the pixel centres of the
        // box in device pixels.
        QPoint a = d.ToDevicePoint(l, t), c = d.ToDevicePoint(r, b);
        double L = std::min(a.x(), c.x()), R = std::max(a.x(), c.x());
        double T = std::min(a.y(), c.y()), B = std::max(a.y(), c.y());
        // Outside advanced mode the right and bottom edges are not part of the shape. A box from 0
        // to 10 has its last pixel at 9, so the line runs from 0 to 9; in advanced mode it runs
        // from 0 to 10.
        if (!advanced) {
            R -= 1;
            B -= 1;
        }
        // On a quarter turn the device width comes from the logical height, through m21, so the
        // corner sizes change places together with the axes.
        double dcw = std::fabs(swapped ? ch * tr.m21 : cw * tr.m11);
        double dch = std::fabs(swapped ? cw * tr.m12 : ch * tr.m22);
        Affine id;
        if (kind == kEllipse)
            AddEllipse(path, id, L, T, R, B);
        else if (kind == kRoundRect)
            AddRoundRect(path, id, L, T, R, B, dcw, dch);
        else
            AddRoundRect(path, id, L, T, R, B, 0, 0);
        return;
    }
    // A truly turned box has no upright form on the device. The shape is built in logical units,
    // put in order first as AddRoundRect needs, and each point is mapped by the transform.
    double L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    if (kind == kEllipse)
        AddEllipse(path, tr, L, T, R, B);
    else if (kind == kRoundRect)
        AddRoundRect(path, tr, L, T, R, B, cw, ch);
    else
        AddRoundRect(path, tr, L, T, R, B, 0, 0);
}

namespace {

// Rectangle, Ellipse and RoundRect.
BOOL DrawShape(HDC dc, int kind, int l, int t, int r, int b, int cw, int ch)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Between the begin and end of a path, shapes are recorded and not drawn. Pen and brush are
    // not looked at, since they matter when the path is used.
    if (d->state.pathOpen) {
        AddShapeToPath(*d, d->state.path, kind, l, t, r, b, cw, ch);
        return TRUE;
    }
    const Pen* pen = d->state.pen.get();
    bool nullPen = NullPen(*d);
    int width = nullPen ? 0 : PenDeviceWidth(*d, *pen);
    bool insideFrame = !nullPen && pen->Style() == PS_INSIDEFRAME;
    Affine tr = d->Transform();
    // Quarter turns keep boxes upright on the device too.
    bool swapped = tr.m11 == 0 && tr.m22 == 0;
    // The pixel rules below know solid wide pens and cosmetic styles; the
    // dashes of a geometric pen follow its outline as a path.
    bool geometricStyle = !nullPen && pen->Geometric() && pen->Style() != PS_SOLID && !insideFrame;
    if (!d->IsRaster() || !(tr.AxisAligned() || swapped) || geometricStyle) {
        // Inside-frame pens keep their stroke inside the box.
        int inset = insideFrame && width > 1 ? pen->width / 2 : 0;
        int il = std::min(l, r) + inset, ir = std::max(l, r) - inset;
        int it = std::min(t, b) + inset, ib = std::max(t, b) - inset;
        Path path;
        // The corners shrink by twice the inset so that the curve stays parallel to the edge of
        // the box. A pen 6 units wide gives an inset of 3: a box from 0 to 100 becomes 3 to 97,
        // and a corner of 20 becomes 14.
        AddShapeToPath(*d, path, kind, il, it, ir, ib, cw - 2 * inset, ch - 2 * inset);
        DrawPath(*d, path, true, true);
        return TRUE;
    }
    QPoint a = d->ToDevicePoint(l, t), c = d->ToDevicePoint(r, b);
    // Far beyond any surface; kept small enough for the pen arithmetic.
    constexpr int kFar = 1 << 29;
    int L = std::clamp(std::min(a.x(), c.x()), -kFar, kFar), R = std::clamp(std::max(a.x(), c.x()), -kFar, kFar);
    int T = std::clamp(std::min(a.y(), c.y()), -kFar, kFar), B = std::clamp(std::max(a.y(), c.y()), -kFar, kFar);
    // Advanced mode includes the right and bottom edges. Widening the box by a pixel here lets
    // everything below work with the same half-open box in both modes.
    if (d->state.graphicsMode == GM_ADVANCED) {
        ++R;
        ++B;
    }
    if (R <= L || B <= T)
        return TRUE;
    int dcw = std::min(RoundCoord(std::fabs(swapped ? ch * tr.m21 : cw * tr.m11)), 1 << 29);
    int dch = std::min(RoundCoord(std::fabs(swapped ? cw * tr.m12 : ch * tr.m22)), 1 << 29);
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return TRUE;
    // Rows are asked for around the height of the clip, with a small margin above and below. A
    // shape may be up to a billion pixels tall after the clamp above, and the work must follow
    // what can be seen.
    int ylo = s.clipBounds.top() - 1, yhi = s.clipBounds.bottom() + 2;
    // Builds the rows of the shape for a grown or shrunken box. inset is how far the box was moved
    // inwards, negative for outwards; the corners follow by twice as much, and not below zero, so
    // the band of a wide pen keeps its width round them.
    auto rows = [&](int l2, int t2, int r2, int b2, int inset) {
        if (kind == kEllipse)
            return EllipseRows(l2, t2, r2, b2, ylo, yhi);
        if (kind == kRoundRect)
            return RoundRectRows(l2, t2, r2, b2, std::max(0, dcw - 2 * inset), std::max(0, dch - 2 * inset), ylo,
                                 yhi);
        return RectRows(l2, t2, r2, b2, ylo, yhi);
    };
    const Brush* brush = d->state.brush.get();
    Paint brushPaint = BrushPaint(*d, brush && brush->style != BS_NULL ? brush : nullptr, d->state.rop2, s.bits);
    if (nullPen) {
        FillSpans(s, RowsToSpans(rows(L, T, R - 1, B - 1, 0)), brushPaint);
    } else if (width <= 1) {
        Rows outer = rows(L, T, R, B, 0);
        Spans boundary, interior;
        SplitBoundary(outer, &boundary, &interior);
        // The brush gets the interior and the pen the boundary, with no pixel in both. With a rop2
        // such as R2_XORPEN, a pixel painted by both would show a mix of the two.
        FillSpans(s, interior, brushPaint);
        // A styled line needs its pixels in order. Straight sides, including round corners too
        // small to curve, go through StrokeThin; curves of moderate size go through their ordered
        // boundary. The size is summed in 64 bits because width and height can each reach about
        // 2^30.
        if (StylePattern(*pen).empty()) {
            FillSpans(s, boundary, PenPaint(*d, PenColor(*d), false));
        } else if (kind == kRect || (kind == kRoundRect && (dcw < 2 || dch < 2))) {
            StrokeThin(*d, s, {{L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}}, true, *pen);
        } else if (int64_t(R) - L + (int64_t(B) - T) <= (1 << 20)) {
            StrokeThinBoundary(*d, s, outer, *pen);
        } else {
            // A curve this large would be millions of boundary pixels in
            // order: its styled line goes along its outline instead, only
            // where it can be seen.
            FinishSurface(*d);
            // The surface is finished before this point because StrokeFigures makes and finishes
            // one of its own.
            Path path;
            AddShapeToPath(*d, path, kind, l, t, r, b, cw, ch);
            std::vector<bool> closed;
            std::vector<std::vector<QPointF>> figures = path.Flatten(&closed);
            StrokeFigures(*d, figures, closed);
            return TRUE;
        }
    } else {
        // With a width of 5, out is 2 and in is 3: a box from 10 to 30 gives an outer box from 8
        // to 32 and an inner one from 13 to 27, so the band is 5 pixels wide on each side. An
        // inside-frame pen has out = 0 and takes all 5 from within the box.
        int out = insideFrame ? 0 : width / 2;
        int in = width - out;
        Rows outer = rows(L - out, T - out, R + out, B + out, -out);
        Rows inner = rows(L + in, T + in, R - in, B - in, in);
        FillSpans(s, RowsToSpans(inner), brushPaint);
        // Taking the inner rows out of the outer ones leaves the band alone, so the pen does not
        // touch the pixels the brush has just filled.
        FillSpans(s, RowsMinus(outer, inner), PenPaint(*d, PenColor(*d), true));
    }
    FinishSurface(*d);
    return TRUE;
}

// Polylines and polygons from logical points.
BOOL DrawPoly(HDC dc, const POINT* points, int count, bool closed, bool fill)
{
    if (!points || count < 2)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // In an open path the points keep their fractions and nothing is drawn. The current position
    // stays as it was in either case; PolylineTo, which has to move it, does so itself.
    if (d->state.pathOpen) {
        Path& path = d->state.path;
        QPointF p = Dev(*d, points[0]);
        path.MoveTo(p.x(), p.y());
        for (int i = 1; i < count; ++i) {
            p = Dev(*d, points[i]);
            path.LineTo(p.x(), p.y());
        }
        if (closed)
            path.Close();
        return TRUE;
    }
    // Rounded to whole pixels once, so the fill and the line drawn after it share the same
    // corners.
    std::vector<QPointF> figure;
    for (int i = 0; i < count; ++i) {
        QPoint p = DevInt(*d, points[i]);
        figure.push_back(p);
    }
    if (fill && d->state.brush && d->state.brush->style != BS_NULL) {
        Path path;
        path.MoveTo(figure[0].x(), figure[0].y());
        for (size_t i = 1; i < figure.size(); ++i)
            path.LineTo(figure[i].x(), figure[i].y());
        path.Close();
        DrawPath(*d, path, true, false);
    }
    StrokeFigures(*d, {figure}, {closed});
    return TRUE;
}

// Dividing by the radii first turns the ellipse into a circle, where the angle of the ray is the
// parametric one. With radii 20 and 10 and a ray from the centre through (20, -10), dx is 1 and dy
// is -1, giving 45 degrees, although the ray itself is flatter. A radius of zero is replaced by 1,
// and a point at the centre gives 0.
double ArcAngle(double cx, double cy, double rx, double ry, double x, double y)
{
    // The parametric angle (degrees, counter-clockwise on the screen) of the
    // point where the ray from the centre through (x, y) meets the ellipse.
    double dx = (x - cx) / (rx > 0 ? rx : 1), dy = (y - cy) / (ry > 0 ? ry : 1);
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(-dy, dx) * 180.0 / kPi;
}

// kPie and kChord are closed and filled, kArc and kArcTo are lines. kArcTo also draws a line from
// the current position to the start of the arc and leaves the position at its end.
enum ArcKind { kArc, kArcTo, kPie, kChord };

BOOL DrawArc(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    Affine tr = d->Transform();
    // Built in logical units through the pixel centres and mapped.
    double L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    // Leaves out the right and bottom edge as the other shapes do, but in logical units: one pixel
    // is 1 / |m11| of them, so at a scale of 2 the box loses 0.5. The lower bound keeps the
    // division finite.
    if (d->state.graphicsMode != GM_ADVANCED && tr.AxisAligned()) {
        R -= 1.0 / std::max(1e-9, std::fabs(tr.m11));
        B -= 1.0 / std::max(1e-9, std::fabs(tr.m22));
    }
    double cx = (L + R) / 2, cy = (T + B) / 2, rx = (R - L) / 2, ry = (B - T) / 2;
    double a0 = ArcAngle(cx, cy, rx, ry, xs, ys), a1 = ArcAngle(cx, cy, rx, ry, xe, ye);
    // Logical y down is screen y down unless the mapping turns it over.
    bool flipped = (tr.m11 * tr.m22 - tr.m12 * tr.m21) < 0;
    bool counter = (d->state.arcDirection == AD_COUNTERCLOCKWISE) != flipped;
    double sweep = counter ? a1 - a0 : a0 - a1;
    // Brings the sweep into the range above 0 up to 360. Going counter-clockwise from 90 to 0
    // gives -90, which becomes 270. Equal start and end angles give 0, which becomes 360: a full
    // ellipse, not an empty arc. Below, the sign is turned for clockwise arcs, as Qt counts
    // counter-clockwise as positive.
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    if (!counter)
        sweep = -sweep;
    QPainterPath arc;
    QRectF box(L, T, R - L, B - T);
    // The start is worked out here because arcTo draws a line from the path's last point to the
    // start of the arc. Being there already, that line has no length; for a pie the line from the
    // centre is its first side.
    QPointF start = box.center() + QPointF(rx * std::cos(a0 * kPi / 180), -ry * std::sin(a0 * kPi / 180));
    if (kind == kPie) {
        arc.moveTo(box.center());
        arc.lineTo(start);
    } else {
        arc.moveTo(start);
    }
    arc.arcTo(box, a0, sweep);
    if (kind == kPie || kind == kChord)
        arc.closeSubpath();
    Path path;
    if (kind == kArcTo) {
        QPointF cp = d->ToDevice(d->state.position.x, d->state.position.y);
        path.MoveTo(cp.x(), cp.y());
    }
    // Qt's path opens with a move to the start of the arc. For kArcTo the path has already begun
    // at the current position, so that move is turned into a line and the two are connected.
    bool first = kind != kArcTo;
    for (int i = 0; i < arc.elementCount(); ++i) {
        QPainterPath::Element e = arc.elementAt(i);
        QPointF p = tr.Map(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            if (first)
                path.MoveTo(p.x(), p.y());
            else
                path.LineTo(p.x(), p.y());
            first = false;
        } else if (e.type == QPainterPath::LineToElement) {
            path.LineTo(p.x(), p.y());
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < arc.elementCount()) {
            // Qt stores a cubic curve as three elements in a row, the two control points and the
            // end, so two more are read here and then skipped.
            QPainterPath::Element e2 = arc.elementAt(i + 1), e3 = arc.elementAt(i + 2);
            path.BezierTo(p, tr.Map(e2.x, e2.y), tr.Map(e3.x, e3.y));
            i += 2;
        }
    }
    if (kind == kPie || kind == kChord)
        path.Close();
    // The arc's end point is known in device units, while the current position is kept in logical
    // ones, hence the way back through the inverse. This comes before the path is recorded or
    // drawn, so the position moves in both cases.
    if (kind == kArcTo && !path.Empty()) {
        QPointF end = QPointF(path.points.back().x, path.points.back().y);
        QPointF logical = tr.Inverted().Map(end.x(), end.y());
        d->state.position = {RoundCoord(logical.x()), RoundCoord(logical.y())};
    }
    if (d->state.pathOpen) {
        d->state.path.Append(path);
        return TRUE;
    }
    bool fill = kind == kPie || kind == kChord;
    DrawPath(*d, path, fill, true);
    return TRUE;
}

QRect DeviceBox(Dc& d, const RECT& r)
{
    return d.ToDeviceRect(r.left, r.top, r.right, r.bottom);
}

Spans BoxSpans(const QRect& box, const QRect& bounds)
{
    Spans spans;
    if (box.isEmpty())
        return spans;
    // QRect::right() is the last column inside, whereas a span ends before x1, hence the 1 added
    // below. A box that misses the bounds gives an empty rectangle whose bottom lies above its
    // top, and the loop does not run.
    QRect c = box & bounds;
    for (int y = c.top(); y <= c.bottom(); ++y)
        spans.push_back({y, c.left(), c.right() + 1});
    return spans;
}

bool Turned(const Dc& d)
{
    // Asks for axis alignment alone and makes no exception for quarter turns as DrawShape does;
    // what is not aligned is filled as a polygon.
    return !d.Transform().AxisAligned();
}

// A rectangle in logical units as a device path (for turned mappings).
Path RectPath(const Dc& d, const RECT& r)
{
    // For a box from 0 to 10 under an identity mapping, the shifted edges lie at -0.5 and 9.5,
    // which take in the whole coordinates 0 to 9 and leave out 10, with no sampling point right on
    // an edge.
    Affine t = d.Transform();
    Path path;
    QPointF a = t.Map(r.left, r.top), b = t.Map(r.right, r.top), c = t.Map(r.right, r.bottom),
            e = t.Map(r.left, r.bottom);
    // Shifted by half a pixel so that whole-coordinate sampling matches the
    // upright rule [left, right).
    path.MoveTo(a.x() - 0.5, a.y() - 0.5);
    path.LineTo(b.x() - 0.5, b.y() - 0.5);
    path.LineTo(c.x() - 0.5, c.y() - 0.5);
    path.LineTo(e.x() - 0.5, e.y() - 0.5);
    path.Close();
    return path;
}

Spans RectSpans(Dc& d, const RECT& r, const QRect& bounds)
{
    if (Turned(d)) {
        std::vector<std::vector<QPointF>> polys = RectPath(d, r).Flatten();
        return FillPolygons(polys, false, bounds);
    }
    return BoxSpans(DeviceBox(d, r), bounds);
}

} // namespace

} // namespace gdi

using namespace gdi;

BOOL LineTo(HDC dc, int x, int y)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Kept before the position is changed below, since the line starts there.
    POINT from = d->state.position;
    if (d->state.pathOpen) {
        // Has to come before the position moves: a new figure begins at the old current position.
        // Further calls add to the same figure until it is closed.
        StartPathFigure(*d);
        QPointF p = d->ToDevice(x, y);
        d->state.path.LineTo(p.x(), p.y());
        d->state.position = {x, y};
        return TRUE;
    }
    d->state.position = {x, y};
    StrokeFigures(*d, {{DevInt(*d, from), DevInt(*d, POINT{x, y})}}, {false});
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    return DrawPoly(dc, points, count, false, false);
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count)
{
    // The upper limit keeps the count, with the one point added in front, within an int when it is
    // passed to DrawPoly.
    if (!points || count == 0 || count > 0x7FFFFFF)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    std::vector<POINT> all;
    // The current position becomes the first point of the line, copied before it is overwritten
    // further down.
    all.push_back(d->state.position);
    all.insert(all.end(), points, points + count);
    if (d->state.pathOpen) {
        StartPathFigure(*d);
        for (DWORD i = 0; i < count; ++i) {
            QPointF p = Dev(*d, points[i]);
            d->state.path.LineTo(p.x(), p.y());
        }
        d->state.position = points[count - 1];
        return TRUE;
    }
    d->state.position = points[count - 1];
    // DrawPoly takes Lock() again on the same thread, so the mutex behind it has to be a recursive
    // one. FrameRect depends on this too when it calls PaintRect.
    return DrawPoly(dc, all.data(), int(all.size()), false, false);
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts)
        return FALSE;
    size_t at = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        // Counts are checked as the lines are drawn: after a bad count the result is FALSE, but
        // the lines before it are already on the surface.
        if (counts[i] < 2 || counts[i] > 0x7FFFFFF)
            return FALSE;
        if (!DrawPoly(dc, points + at, int(counts[i]), false, false))
            return FALSE;
        at += counts[i];
    }
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    return DrawPoly(dc, points, count, true, true);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons)
{
    if (!points || !counts || polygons < 1)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // All polygons go into one path and are filled together, so the fill mode works across them.
    // With ALTERNATE the part shared by two overlapping polygons stays empty; drawn one by one, it
    // would be filled. Bad counts are found while building, before anything is drawn.
    Path path;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2)
            return FALSE;
        for (int j = 0; j < counts[i]; ++j) {
            QPointF p = d->state.pathOpen ? Dev(*d, points[at + size_t(j)]) : QPointF(DevInt(*d, points[at + size_t(j)]));
            if (j == 0)
                path.MoveTo(p.x(), p.y());
            else
                path.LineTo(p.x(), p.y());
        }
        path.Close();
        at += size_t(counts[i]);
    }
    if (d->state.pathOpen) {
        d->state.path.Append(path);
        return TRUE;
    }
    DrawPath(*d, path, true, true);
    return TRUE;
}

namespace {

BOOL DrawBezier(HDC dc, const POINT* points, DWORD count, bool fromCurrent)
{
    if (!points || count > 0x7FFFFFF)
        return FALSE;
    // From the current position each curve takes three points, so 0, 3, 6 and so on are accepted.
    // Otherwise the first point is the start, which makes it 4, 7, 10 and so on.
    if (fromCurrent ? count % 3 != 0 : (count < 4 || (count - 1) % 3 != 0))
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    Path path;
    QPointF start = fromCurrent ? Dev(*d, d->state.position) : Dev(*d, points[0]);
    DWORD i = fromCurrent ? 0 : 1;
    // When curves continue an open path, the local path gets no starting move of its own: its
    // segments are to join the figure that StartPathFigure has made ready. In the other cases it
    // must begin with its start point.
    if (d->state.pathOpen && fromCurrent)
        StartPathFigure(*d);
    else
        path.MoveTo(start.x(), start.y());
    for (; i + 2 < count; i += 3)
        path.BezierTo(Dev(*d, points[i]), Dev(*d, points[i + 1]), Dev(*d, points[i + 2]));
    if (fromCurrent && count > 0)
        d->state.position = points[count - 1];
    if (d->state.pathOpen) {
        d->state.path.Append(path);
        return TRUE;
    }
    DrawPath(*d, path, false, true);
    return TRUE;
}

} // namespace

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count)
{
    return DrawBezier(dc, points, count, false);
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count)
{
    return DrawBezier(dc, points, count, true);
}

BOOL PolyDraw(HDC dc, const POINT* points, const BYTE* types, int count)
{
    if (!points || !types || count < 0)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Checked first: a bad type or a short curve draws nothing.
    for (int i = 0; i < count; ++i) {
        // The close flag can be combined with a line or curve type, so it is masked off before
        // types are compared.
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_BEZIERTO) {
            if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return FALSE;
            i += 2;
        } else if (t != PT_MOVETO && t != PT_LINETO) {
            return FALSE;
        }
    }
    Path path;
    QPointF cp = Dev(*d, d->state.position);
    // Begins at the current position, so a list that opens with a line or a curve has a point to
    // start from.
    path.MoveTo(cp.x(), cp.y());
    for (int i = 0; i < count; ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        QPointF p = Dev(*d, points[i]);
        if (t == PT_MOVETO) {
            path.MoveTo(p.x(), p.y());
        } else if (t == PT_LINETO) {
            path.LineTo(p.x(), p.y());
        } else {
            // A curve uses three points, and the step below leaves i at the last of them. The
            // close flag is therefore read from the curve's end point, and the current position
            // becomes that point as well. The check above has made sure that the two further
            // points exist.
            path.BezierTo(p, Dev(*d, points[i + 1]), Dev(*d, points[i + 2]));
            i += 2;
        }
        if (types[i] & PT_CLOSEFIGURE)
            path.Close();
        d->state.position = points[i];
    }
    if (d->state.pathOpen) {
        d->state.path.Append(path);
        return TRUE;
    }
    DrawPath(*d, path, false, true);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    return DrawShape(dc, kRect, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    return DrawShape(dc, kRoundRect, left, top, right, bottom, cornerWidth, cornerHeight);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    return DrawShape(dc, kEllipse, left, top, right, bottom, 0, 0);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(dc, kArc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(dc, kArcTo, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(dc, kPie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(dc, kChord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

namespace {

// Fills logical rectangles, one after the other, with a paint (raster) or a
// brush (picture). The context, its surface and the paint are worked out
// once for them all.
BOOL PaintRects(HDC dc, const RECT* rects, int count, HBRUSH brushHandle, int rop2, bool invert)
{
    if (!rects || count < 0)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    // Inverting needs no brush, so the handle is not looked up and may be null. For a fill, a
    // handle that gives no brush makes the call fail.
    Brush* brush = invert ? nullptr : Get<Brush>(brushHandle);
    if (!d || (!invert && !brush))
        return FALSE;
    if (!d->IsRaster()) {
        QPainter& p = *d->painter;
        p.save();
        p.setWorldTransform(QTransform());
        if (d->state.clip)
            p.setClipRegion(*d->state.clip);
        // SetupPainter reads the brush from the drawing state, so the given one is put there for a
        // moment. keep holds on to the selected brush until it is put back after the loop; leaving
        // early in between would leave the wrong brush selected.
        Ref<Brush> keep(d->state.brush);
        if (invert) {
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
        } else {
            d->state.brush.Reset(brush);
            SetupPainter(*d, false, true);
            // SetupPainter has just applied the context's own rop2. A rectangle fill ignores that
            // and paints plainly over what is there, so the mode is set again.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        for (int i = 0; i < count; ++i) {
            const QRect box = DeviceBox(*d, rects[i]);
            if (invert)
                p.fillRect(box, Qt::black);
            else
                p.fillRect(box, p.brush());
        }
        d->state.brush = keep;
        p.restore();
        return TRUE;
    }
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return TRUE;
    Paint paint;
    if (invert) {
        paint.kind = Paint::Solid;
        // R2_NOT turns over what is on the surface and takes nothing from the paint, so the colour
        // does not matter.
        paint.color = 0;
        paint.rop2 = R2_NOT;
    } else {
        paint = BrushPaint(*d, brush, rop2, s.bits);
    }
    const bool turned = Turned(*d);
    for (int i = 0; i < count; ++i) {
        if (turned)
            FillSpans(s, RectSpans(*d, rects[i], s.clipBounds), paint);
        else
            FillBox(s, DeviceBox(*d, rects[i]), paint);
    }
    FinishSurface(*d);
    return TRUE;
}

BOOL PaintRect(HDC dc, const RECT* rect, HBRUSH brushHandle, int rop2, bool invert)
{
    return rect ? PaintRects(dc, rect, 1, brushHandle, rop2, invert) : FALSE;
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    // R2_COPYPEN is passed outright: the raster operation set in the context has no effect on
    // rectangle fills.
    return PaintRect(dc, rect, brush, R2_COPYPEN, false);
}

int FillRects(HDC dc, const RECT* rects, int count, HBRUSH brush)
{
    return PaintRects(dc, rects, count, brush, R2_COPYPEN, false);
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !Get<Brush>(brush))
        return 0;
    // An empty or inverted rectangle counts as success and draws nothing.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    // One logical unit wide on each side.
    RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                     {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                     {rect->left, rect->top + 1, rect->left + 1, rect->bottom - 1},
                     {rect->right - 1, rect->top + 1, rect->right, rect->bottom - 1}};
    // Top and bottom take the full width, and the left and right strips lie between them so that
    // corners are not painted twice. In a frame one unit high those two strips would have a
    // negative height, and this test leaves them out.
    for (const RECT& side : sides)
        if (side.right > side.left && side.bottom > side.top)
            PaintRect(dc, &side, brush, R2_COPYPEN, false);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    // R2_NOT undoes itself, so a second call with the same rectangle brings the old pixels back.
    return PaintRect(dc, rect, nullptr, R2_NOT, true);
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (!d->IsRaster())
        return TRUE;
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return TRUE;
    QRect box = DeviceBox(*d, *rect);
    if (box.isEmpty())
        return TRUE;
    Rows rows = RectRows(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    Spans boundary;
    SplitBoundary(rows, &boundary, nullptr);
    // Every other pixel of the frame is inverted.
    Paint invert;
    invert.kind = Paint::Solid;
    // Exclusive or with white turns over each colour bit. Drawing the same focus rectangle a
    // second time therefore removes it.
    invert.color = 0xFFFFFFFF;
    invert.rop2 = R2_XORPEN;
    // The choice depends on the device position, x + y being even, and not on where the frame
    // starts. The dots so continue round the corners, and frames at different places share one
    // grid: on row 4 columns 0, 2, 4 are inverted, on row 5 columns 1, 3, 5.
    for (const Span& sp : boundary)
        for (int x = sp.x0; x < sp.x1; ++x)
            if (((x + sp.y) & 1) == 0)
                PlotPixel(s, x, sp.y, invert);
    FinishSurface(*d);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return CLR_INVALID;
    QPoint p = d->ToDevicePoint(x, y);
    if (!d->IsRaster()) {
        QPainter& painter = *d->painter;
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.fillRect(QRect(p, QSize(1, 1)), QColor(ToRgb(color)));
        painter.restore();
        // The mask clears the top byte, so the result can't be mistaken for CLR_INVALID, which has
        // all bits set.
        return color & 0xFFFFFF;
    }
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return CLR_INVALID;
    // The pixel must lie in one of the clip rectangles. This also guards the direct write below,
    // which does no checking of its own.
    bool visible = false;
    for (const QRect& r : s.clip)
        visible = visible || r.contains(p);
    if (!visible)
        return CLR_INVALID;
    // The colour is first brought to what the surface can hold, and that colour is returned, so
    // the caller may get back something other than it asked for. It is written straight into the
    // image, without the context's rop2.
    QRgb c = s.Quantize(ToRgb(color), p.x(), p.y(), false);
    s.Touch(p.y(), p.x(), p.x() + 1);
    reinterpret_cast<QRgb*>(s.image->scanLine(p.y()))[p.x()] = c;
    FinishSurface(*d);
    return ToColorRef(c);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    return SetPixel(dc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->IsRaster())
        return CLR_INVALID;
    QPoint p = d->ToDevicePoint(x, y);
    Surface s = MakeSurface(*d, true);
    if (!s.image)
        return CLR_INVALID;
    // A pixel outside the clip can't be read, just as SetPixel can't write it. As nothing is
    // changed, the surface is not marked or finished afterwards.
    for (const QRect& r : s.clip)
        if (r.contains(p))
            return ToColorRef(reinterpret_cast<const QRgb*>(s.image->constScanLine(p.y()))[p.x()]);
    return CLR_INVALID;
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode)
{
    if (!vertices || !mesh || vertexCount == 0 || vertexCount > (1u << 24) || meshCount > (1u << 24))
        return FALSE;
    if (mode > GRADIENT_FILL_TRIANGLE)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Brings a 16-bit channel to the 0 to 255 scale: 0xFF00 gives exactly 255. 0xFFFF gives a
    // little more, which rgbOf would round to 256, so its clamp is needed.
    auto channel = [](COLOR16 v) { return double(v) / 256.0; };
    auto rgbOf = [&](double r, double g, double b) {
        auto c = [](double v) { return std::clamp(int(std::floor(v + 0.5)), 0, 255); };
        return qRgb(c(r), c(g), c(b));
    };
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        // The whole mesh is checked before the first triangle is drawn, so a bad index leaves the
        // surface untouched. The rectangles further down are treated alike.
        for (ULONG i = 0; i < meshCount; ++i) {
            const GRADIENT_TRIANGLE& g = tris[i];
            if (g.Vertex1 >= vertexCount || g.Vertex2 >= vertexCount || g.Vertex3 >= vertexCount)
                return FALSE;
        }
        if (!d->IsRaster())
            return TRUE;
        Surface s = MakeSurface(*d, true);
        if (!s.image)
            return TRUE;
        for (ULONG i = 0; i < meshCount; ++i) {
            const TRIVERTEX* v[3] = {&vertices[tris[i].Vertex1], &vertices[tris[i].Vertex2], &vertices[tris[i].Vertex3]};
            QPointF p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = QPointF(d->ToDevicePoint(v[k]->x, v[k]->y));
            // Twice the signed area of the triangle. At zero its corners lie on one line: there is
            // nothing to fill, and the weights below would divide by it.
            double det = (p[1].y() - p[2].y()) * (p[0].x() - p[2].x()) + (p[2].x() - p[1].x()) * (p[0].y() - p[2].y());
            if (det == 0)
                continue;
            Spans spans = FillPolygons({{p[0], p[1], p[2]}}, false, s.clipBounds);
            FillSpansWith(
                s, spans,
                [&](int x, int y) {
                    // Barycentric weights: w0 is 1 at the first corner and 0 along the side
                    // opposite it, w1 does the same for the second, and w2 makes up the sum of 1.
                    // At p[2] both products vanish, so the pixel has exactly the third vertex's
                    // colour.
                    double w0 = ((p[1].y() - p[2].y()) * (x - p[2].x()) + (p[2].x() - p[1].x()) * (y - p[2].y())) / det;
                    double w1 = ((p[2].y() - p[0].y()) * (x - p[2].x()) + (p[0].x() - p[2].x()) * (y - p[2].y())) / det;
                    double w2 = 1 - w0 - w1;
                    return rgbOf(w0 * channel(v[0]->Red) + w1 * channel(v[1]->Red) + w2 * channel(v[2]->Red),
                                 w0 * channel(v[0]->Green) + w1 * channel(v[1]->Green) + w2 * channel(v[2]->Green),
                                 w0 * channel(v[0]->Blue) + w1 * channel(v[1]->Blue) + w2 * channel(v[2]->Blue));
                },
                s.bits == 1);
        }
        FinishSurface(*d);
        return TRUE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i)
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
    for (ULONG i = 0; i < meshCount; ++i) {
        const TRIVERTEX* a = &vertices[rects[i].UpperLeft];
        const TRIVERTEX* b = &vertices[rects[i].LowerRight];
        QPoint pa = d->ToDevicePoint(a->x, a->y), pb = d->ToDevicePoint(b->x, b->y);
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // The colours follow the vertices wherever they lie.
        if (horizontal ? pa.x() > pb.x() : pa.y() > pb.y()) {
            // Makes a the vertex at the left or top end, where f is 0. With red at x = 100 and
            // blue at x = 0 in a horizontal fill, the two change places and blue stays on the
            // left. The colours go with their vertices because pointers and points are swapped
            // together.
            std::swap(a, b);
            std::swap(pa, pb);
        }
        int l = std::min(pa.x(), pb.x()), r = std::max(pa.x(), pb.x());
        int t = std::min(pa.y(), pb.y()), btm = std::max(pa.y(), pb.y());
        if (r <= l || btm <= t)
            continue;
        int from = horizontal ? l : t, length = horizontal ? r - l : btm - t;
        auto color = [&](int x, int y) {
            // length is above zero thanks to the test before it. f is 0 on the first pixel and
            // stops one step short of 1 on the last: from 0 to 255 over 4 pixels, the values are
            // 0, 64, 128 and 191.
            double f = double((horizontal ? x : y) - from) / length;
            return rgbOf(channel(a->Red) + (channel(b->Red) - channel(a->Red)) * f,
                         channel(a->Green) + (channel(b->Green) - channel(a->Green)) * f,
                         channel(a->Blue) + (channel(b->Blue) - channel(a->Blue)) * f);
        };
        if (!d->IsRaster()) {
            QPainter& p = *d->painter;
            p.save();
            p.setWorldTransform(QTransform());
            if (d->state.clip)
                p.setClipRegion(*d->state.clip);
            // A picture keeps the gradient itself and not its pixels. color gives its two ends: at
            // r or btm f is exactly 1, which is b's full colour.
            QLinearGradient g(horizontal ? QPointF(l, t) : QPointF(l, t), horizontal ? QPointF(r, t) : QPointF(l, btm));
            g.setColorAt(0, QColor(color(l, t)));
            g.setColorAt(1, QColor(color(horizontal ? r : l, horizontal ? t : btm)));
            p.fillRect(QRect(l, t, r - l, btm - t), g);
            p.restore();
            continue;
        }
        Surface s = MakeSurface(*d, true);
        if (!s.image)
            continue;
        FillSpansWith(s, BoxSpans(QRect(l, t, r - l, btm - t), s.clipBounds), color, s.bits == 1);
        FinishSurface(*d);
    }
    return TRUE;
}
