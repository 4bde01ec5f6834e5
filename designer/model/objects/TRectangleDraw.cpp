// Drawing of the shape objects on screen, into pictures and on printers,
// and the screen mark of a shape that the printer draws itself.
#include "designer/model/objects/TRectangle.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// A label rectangle in device units of scale, moved by the label's draw
// origin.
RECT ToDevice(const TLabelContext& label, const TXY& scale, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return label.Output().ToOutputRect(scale, RECT{left, top, right, bottom});
}

RECT Grown(RECT r, int by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

// Handles given to Keep may be one of these two stock objects, which belong to the system and are
// left alone at cleanup.
bool IsStock(HGDIOBJ object)
{
    return object == GetStockObject(HOLLOW_BRUSH) || object == GetStockObject(NULL_PEN);
}

// Brushes and pens made for one drawing, deleted at its end.
class TDrawObjects {
public:
    // Runs when the drawing function returns. By then the DC must have its old pen and brush back,
    // because GDI does not delete an object that is still selected.
    ~TDrawObjects()
    {
        for (HGDIOBJ o : objects_) {
            if (o && !IsStock(o))
                DeleteObject(o);
        }
    }
    template <typename T>
    T Keep(T object)
    {
        objects_.push_back(object);
        return object;
    }

private:
    std::vector<HGDIOBJ> objects_;
};

} // namespace

// Picks the pen, brush and raster operation by Type and EditState, converting the frame from label
// units at the current scale. The base drawing and the printer mark come last, on top of the
// shape. Without a label there is no scale to convert by, so only the base drawing runs.
void TRectangle::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    // A shape that the driver draws itself is left out of the picture the
    // label sends it.
    if (DriverPictureRendering && GetPrintType() != int(ObjectPicture))
        return;
    if (!Label) {
        TObject::Draw(dc, rect, pass);
        return;
    }
    const TXY& scale = *Label->Output().CurrentScale;
    const auto device = [&](int32_t l, int32_t t, int32_t r, int32_t b) { return ToDevice(*Label, scale, l, t, r, b); };

    TDrawObjects made;
    const TColor drawColor = GetDrawColor();
    HBRUSH solid = made.Keep(CreateSolidBrush(drawColor.GetValue()));
    HBRUSH hollow = HBRUSH(GetStockObject(HOLLOW_BRUSH));
    HPEN nullPen = HPEN(GetStockObject(NULL_PEN));
    HPEN thin = made.Keep(CreatePen(PS_SOLID, 1, drawColor.GetValue()));
    const int rop = dc.GetROP2();
    // The test compares addresses, not values: a scale with the same numbers as MemoryScale but
    // stored elsewhere does not count. The background mode is changed, and later restored, only in
    // this case.
    const bool memory = Label->Output().CurrentScale == &Label->Output().MemoryScale;
    const int bkMode = memory ? dc.SetBkMode(TRANSPARENT) : 0;
    // With a null pen GDI's Rectangle fills one pixel less in width and height than with a visible
    // one. The filled shapes below therefore enlarge their rectangles before drawing.
    const HGDIOBJ oldPen = dc.SelectObject(nullPen);
    const HGDIOBJ oldBrush = dc.SelectObject(solid);

    const bool line = Type == ObjectLine;
    const bool dragged = EditState == EditMoving || EditState == EditResizing;
    bool ended = false;

    if (line && dragged) {
        // The dragged line is drawn inverted, so that drawing it twice
        // restores the screen; a straight line shows its frame through the
        // base drawing.
        if (Group) {
            // A grouped line draws nothing of its own while dragged, and the flag also skips the
            // base drawing and the printer mark at the end.
            ended = true;
        } else {
            dc.SetROP2(R2_NOT);
            if (FreeRotation)
                DrawFreeLine(dc, false);
        }
    } else if (EditState <= EditResizing) {
        const RECT frame = device(Rect.left, Rect.top, Rect.right, Rect.bottom);
        if (line && FreeRotation) {
            DrawFreeLine(dc, false);
        } else if (line) {
            dc.SelectObject(made.Keep(CreateFillBrush(drawColor, 2)));
            dc.Rectangle(Grown(frame, 1));
        } else if (Type == ObjectInverseBox && WhiteArea) {
            dc.SelectObject(made.Keep(CreateFillBrush(drawColor, 1)));
            dc.Rectangle(Grown(frame, 1));
        } else if (Type == ObjectInverseBox) {
            dc.SelectObject(solid);
            // R2_NOT ignores the brush and just inverts what lies below. R2_NOTXORPEN mixes the
            // brush colour in, so over white the area takes the draw colour itself, which sets the
            // error state apart. The shape therefore depends on what was drawn beneath it before.
            dc.SetROP2(State == ObjectStateError ? R2_NOTXORPEN : R2_NOT);
            dc.Rectangle(Grown(frame, 1));
        } else if ((Type == ObjectBox && RoundCorners) || Type == ObjectEllipse) {
            dc.SelectObject(made.Keep(CreateLinePen(drawColor, LogicalToDevice(scale, OutlineWidth, true), LineStyle)));
            dc.SelectObject(made.Keep(CreateFillBrush(drawColor, FillPattern)));
            RECT r = frame;
            if (r.right - r.left < 2)
                r.right += 1;
            if (r.bottom - r.top < 2)
                r.bottom += 1;
            // The corner size is converted once per axis, since the horizontal and vertical scales
            // may differ.
            if (Type == ObjectEllipse)
                dc.Ellipse(r);
            else
                RoundRect(dc, r.left, r.top, r.right, r.bottom, LogicalToDevice(scale, CornerRadius, true),
                          LogicalToDevice(scale, CornerRadius, false));
        } else {
            dc.SelectObject(made.Keep(CreateFillBrush(drawColor, 2)));
            const RECT& f = Rect;
            // The four strips meet without overlapping, as long as the edges fit into the frame.
            // For a frame 0,0,1000,600 with EdgeWidth 100 and EdgeHeight 50 they are 0,0,100,600
            // on the left, 900,50,1000,600 on the right, 100,0,1000,50 on top and 100,550,900,600
            // at the bottom.
            const RECT edges[4] = {
                {f.left, f.top, f.left + EdgeWidth, f.bottom},
                {f.right - EdgeWidth, f.top + EdgeHeight, f.right, f.bottom},
                {f.left + EdgeWidth, f.top, f.right, f.top + EdgeHeight},
                {f.left + EdgeWidth, f.bottom - EdgeHeight, f.right - EdgeWidth, f.bottom},
            };
            for (const RECT& e : edges) {
                RECT r = device(e.left, e.top, e.right, e.bottom);
                r.right += 1;
                r.bottom += 1;
                // Keeps a very thin edge visible. An edge from 10 to 10 becomes 10 to 11 above and
                // 10 to 12 here, which the null pen turns into one filled pixel.
                if (r.right - r.left < 2)
                    r.right = r.left + 2;
                if (r.bottom - r.top < 2)
                    r.bottom = r.top + 2;
                dc.Rectangle(r);
            }
        }
    } else {
        // Edited in place: the frame inside the edges, one pixel wide.
        dc.SelectObject(hollow);
        dc.SelectObject(thin);
        dc.Rectangle(device(Rect.left + EdgeWidth, Rect.top + EdgeHeight, Rect.right - EdgeWidth,
                            Rect.bottom - EdgeHeight));
    }

    // The DC is put back before the base drawing, so that neither the inverting raster operation
    // nor the shape's pen and brush reach it. The early return below also leaves a restored DC.
    dc.SetROP2(rop);
    if (memory)
        dc.SetBkMode(bkMode);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    if (ended)
        return;
    TObject::Draw(dc, rect, pass);
    MarkPrinterElement(dc, pass);
}

// Only for the screen view: output rendering, production passes, the printer scale and edit states
// beyond EditSelected are excluded. UsesPrinterResident is asked last, once the other conditions
// hold.
void TRectangle::MarkPrinterElement(TDC& dc, const TDrawPass& pass)
{
    if (!Label || !DeskTop.ViewPrinterElements || Label->Output().OutputRendering || pass.Production ||
        Label->Output().IsAtPrinterScale() || EditState > EditSelected || !UsesPrinterResident())
        return;
    const RECT d = ToDevice(*Label, Label->Output().ScreenScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
    // IndicatorOffset is the width already taken by markers, counted from the right edge. With an
    // offset of 16 the shape must measure at least 32 pixels both ways, and for a right edge at
    // 200 the cell goes to 168..184. The offset then moves on by 16, even when no bitmap was
    // available.
    if (d.right - d.left >= IndicatorOffset + 16 && d.bottom - d.top >= IndicatorOffset + 16) {
        if (HBITMAP strip = GetMarkerBitmap(MarkerStrip)) {
            TMemoryDC cells(dc);
            const HGDIOBJ old = cells.SelectObject(strip);
            const int x = d.right - 16 - IndicatorOffset;
            dc.BitBlt(RECT{x, d.bottom - 16, x + 16, d.bottom}, cells, POINT{MarkerCellPrinterElement * 16, 0});
            cells.SelectObject(old);
        }
        IndicatorOffset += 16;
    }
    if (EditState == EditIdle) {
        // A dotted pen needs width 1, as GDI draws wider pens of this kind solid. The frame lies
        // one pixel outside the shape.
        HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 255, 0));
        const HGDIOBJ oldPen = dc.SelectObject(dotted);
        const HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
        dc.Rectangle(Grown(d, 1));
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        DeleteObject(dotted);
    }
}

void TRectangle::DrawFreeLine(TDC& dc, bool outline)
{
    if (!Label)
        return;
    const TXY& scale = *Label->Output().CurrentScale;
    const auto point = [&](long double x, long double y) {
        return Label->Output().ToOutputPoint(scale, int32_t(std::llround(x)), int32_t(std::llround(y)));
    };

    const int q = GetQuarterTurnsRaw();
    const long double a = Rotation - 90 * q;
    const bool mirrored = q % 2 == 1;
    // The angle inside the quadrant is measured from the other axis once the frame is mirrored:
    // Rotation 120 in quadrant 1 gives a = 30, but the stroke rises 60 degrees from the
    // horizontal. The pen road can do without this correction, because it uses only s + c, which
    // is the same for both angles.
    const long double theta = (outline && mirrored) ? (90 - a) * kPi / 180 : a * kPi / 180;
    const long double s = std::sin(theta);
    const long double c = std::cos(theta);
    const long double t = EdgeWidth;
    const long double left = Rect.left, top = Rect.top, right = Rect.right, bottom = Rect.bottom;
    // Quadrants 1 and 3 run between the upper-left and the lower-right parts
    // of the frame: the construction is mirrored left to right.
    const auto x = [&](long double v) { return mirrored ? left + right - v : v; };

    // Each end of the stroke touches two sides of the frame, t * s along the horizontal one and t
    // * c along the vertical one. At 30 degrees and thickness 100 that is 50 and about 87 units
    // from the corner.
    if (outline) {
        // The contour of the stroke: the pen of the caller (the cut pen).
        const POINT corners[4] = {point(x(left + t * s), bottom), point(x(left), bottom - t * c),
                                  point(x(right - t * s), top), point(x(right), top + t * c)};
        dc.MoveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i)
            dc.LineTo(corners[i].x, corners[i].y);
        dc.LineTo(corners[0].x, corners[0].y);
        return;
    }

    LOGBRUSH brush{BS_SOLID, GetDrawColor().GetValue(), 0};
    // A geometric pen is needed for the square caps and for a width that follows the scale; the
    // width never falls below 1.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID,
                            DWORD(std::max(1, LogicalToDevice(scale, EdgeWidth, true))), &brush, 0, nullptr);
    const HGDIOBJ old = dc.SelectObject(pen);
    POINT from, to;
    // The diagonal formula below would tilt such a line whenever the frame is not exactly as thick
    // as the stroke, so the middle of the frame is used instead.
    if (Rotation % 90 == 0) {
        // Axis-parallel through the middle, the ends half a thickness inside
        // the frame so that the square caps reach its edges.
        if (Rotation % 180 == 0) {
            const long double y = (top + bottom) / 2;
            from = point(left + t / 2, y);
            to = point(right - t / 2, y);
        } else {
            const long double xm = (left + right) / 2;
            from = point(xm, bottom - t / 2);
            to = point(xm, top + t / 2);
        }
    } else {
        // Each square cap reaches half a thickness past its end point, so the centre line is
        // shortened to keep the stroke's corners on the frame. At 45 degrees and thickness 100, h
        // is about 71.
        const long double h = t / 2 * (s + c);
        from = point(x(left + h), bottom - h);
        to = point(x(right - h), top + h);
    }
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
    dc.SelectObject(old);
    DeleteObject(pen);
}
