/*
 * Draws a horizontal or vertical ruler along a label's view, with a scale, the label's extent and
 * a marker that is a line or a band. Places on the label are in hundredths of a millimetre and
 * become window pixels through the screen scale, the view margin and ScrollOffset. Paint collects
 * these with ScaleInput, and ComputeScale turns them into marks without touching a window.
 * ShowPosition draws the marker by inverting pixels and erases it by inverting them again, so the
 * marker fields must match what is on the screen.
 */
#include "designer/ui/frame/TRuler.h"
#include "designer/ui/frame/LabelWindow.h"

#include "designer/model/document/TLabel.h"
#include "designer/ui/frame/TFramedView.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

DEFINE_RESPONSE_TABLE1(TRuler, TWindow)
    EV_WM_HSCROLL,
    EV_WM_LBUTTONDOWN,
END_RESPONSE_TABLE;

namespace {

bool IsMetric(int unit)
{
    return unit == 0 || unit == 3;
}

// A scale never draws more major marks than this, whatever the zoom.
constexpr int MaxMajorMarks = 20000;

// The label scale's conversions along one axis, rounded half away from
// zero as the label's own, in 64 bits: far scrolls and extreme zooms
// neither overflow nor divide by zero.
long double DotsPerLabelUnit(const TDeviceScale& scale, bool along)
{
    // At 8 dots a millimetre and a zoom of 100 the factor is 0.08, so 1000 units, one centimetre,
    // take 80 pixels.
    const long double d = along ? scale.dotsPerMmX : scale.dotsPerMmY;
    return d * scale.zoom / 10000.0L;
}

int64_t ToDevice(const TDeviceScale& scale, int64_t value, bool along)
{
    const long double r = value * DotsPerLabelUnit(scale, along);
    return int64_t(r < 0 ? r - 0.5L : r + 0.5L);
}

int64_t ToLogical(const TDeviceScale& scale, int64_t pixels, bool along)
{
    const long double f = DotsPerLabelUnit(scale, along);
    // Written this way round, the test also catches a NaN; the caller then gets 0 instead of a
    // division by zero.
    if (!(f > 0))
        return 0;
    const long double r = pixels / f;
    return int64_t(r < 0 ? r - 0.5L : r + 0.5L);
}

int ClampPixel(int64_t v)
{
    return int(std::clamp<int64_t>(v, -1000000000, 1000000000));
}

} // namespace

TRuler::TRuler(TWindow* parent, int orientation, const char* title, TModule*)
    : TWindow(parent, title), Orientation(orientation == Horizontal ? Horizontal : Vertical)
{
    Attr.Style = (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS) & ~WS_TABSTOP;
    if (IsHorizontal())
        Attr.H = Thickness;
    else
        Attr.W = Thickness;
    SetBkgndColor(GetSysColor(COLOR_3DFACE));
}

void TRuler::SetUnit(int unit)
{
    // -1 steps through the units, from 3 back to 0; other values outside 0 to 3 change nothing.
    if (unit == -1)
        unit = (Unit + 1) % 4;
    if (unit < 0 || unit > 3)
        return;
    Unit = unit;
    if (IsWindow())
        Invalidate(true);
}

void TRuler::SetLabel(TLabel* label)
{
    Label = label;
    PositionMarkerDrawn = false;
    // The ruler starts where the label's view is scrolled to.
    ScrollOffset = label ? (IsHorizontal() ? label->ViewScroll.x : label->ViewScroll.y) : 0;
    if (IsWindow())
        Invalidate(true);
}

void TRuler::SetOrigin(int pixels)
{
    if (-pixels == ScrollOffset)
        return;
    ScrollOffset = -pixels;
    if (IsWindow())
        Invalidate(true);
}

// ---------------------------------------------------------------- the scale

int TRuler::Subdivisions(int unit, double majorPixels)
{
    int d = unit == 1 ? 8 : 10;
    const double least = unit == 2 ? 10.0 : 6.0;
    // The count is halved in whole numbers until the parts are wide enough: 10, 5, 2, 1 or 8, 4,
    // 2, 1. A centimetre of 40 pixels gets 5 parts of 8 pixels, since 10 parts would be only 4
    // wide.
    while (d > 1 && majorPixels / d < least)
        d /= 2;
    return d;
}

std::vector<TRulerMark> TRuler::ComputeScale(const TRulerScaleInput& in)
{
    std::vector<TRulerMark> marks;
    const bool along = in.Horizontal;
    const bool metric = IsMetric(in.Unit);
    // P is the pixel width of one major step, a centimetre or an inch. It is measured over ten
    // centimetres and divided in whole pixels: 800 / 10 = 80, which makes 203.2 for an inch.
    double P = double(ToDevice(in.Scale, 10000, along) / 10);
    if (!metric)
        P *= 2.54;
    const int64_t step = metric ? 1000 : 2540;
    // Adding the scroll and taking off the margin turns a window pixel into a distance from the
    // label's edge, here for both ends of the band.
    const int64_t a = ToLogical(in.Scale, int64_t(in.BandStart) + in.Scroll - in.Origin, along);
    const int64_t b = ToLogical(in.Scale, int64_t(in.BandEnd) + in.Scroll - in.Origin, along);

    // Room for a number: 10 pixels a digit of the largest one.
    double largest = 0;
    switch (in.Unit) {
    case 1: largest = std::trunc(double(b) * 0.000393700787); break;
    case 2: largest = std::trunc(double(b) * 0.0393700787); break;
    default: largest = double(b / 1000); break;
    }
    char digits[64];
    const int width = std::snprintf(digits, sizeof digits, "%.0f", largest);
    const double T = 10.0 * std::max(1, width);

    int64_t k = a / step;
    // Division cuts towards zero, so a negative start needs one step more to begin at or before
    // the band: -500 gives 0, then -1.
    if (a < 0)
        --k;
    const int D = Subdivisions(in.Unit, P);
    // A is the distance since the last number. It returns to 0 once it passes T, so with P = 8 and
    // T = 20 every third mark can carry a number.
    double A = 0;
    int count = 0;
    for (double at = double(k) * double(step); count < MaxMajorMarks; at += double(step), ++count) {
        const int64_t p = int64_t(at);
        if (p > b)
            break;
        const int64_t device = ToDevice(in.Scale, p, along);
        const int d = ClampPixel(device - in.Scroll + in.Origin);
        // Device plus origin is the place before scrolling; marks in the first 4 pixels there are
        // left out, and the minor marks keep the same limit.
        if (device + in.Origin > 4) {
            if (A != 0 || p == 0) {
                marks.push_back({TRulerMark::Major, d, {}});
            } else {
                // The half rounds to the nearest number, with 1 taken off below zero: -2 - 1 + 0.5
                // = -2.5 is cut to -2. The third step reads 3, in millimetres 30, and in dots at a
                // resolution of 203 it reads 609.
                int64_t n = int64_t(double(p) / double(step) - (p < 0 ? 1 : 0) + 0.5);
                if (in.Unit == 3)
                    n *= 10;
                else if (in.Unit == 2)
                    n *= in.Resolution;
                marks.push_back({TRulerMark::Number, d, std::to_string(n)});
            }
            if (D > 1)
                for (int j = 1; j < D; ++j) {
                    const int m = ClampPixel(int64_t(d) + std::lround(j * P / D));
                    if (int64_t(m) + in.Scroll > 4)
                        marks.push_back({TRulerMark::Minor, m, {}});
                }
        }
        A += P;
        if (A > T)
            A = 0;
    }
    return marks;
}

TRulerScaleInput TRuler::ScaleInput(const RECT& client) const
{
    TRulerScaleInput in;
    in.Unit = Unit;
    in.Horizontal = IsHorizontal();
    if (Label) {
        in.Scale = Label->ScreenScale;
        in.Origin = IsHorizontal() ? Label->ViewMargin.x : Label->ViewMargin.y;
        in.Resolution = IsHorizontal() ? Label->Settings.ResolutionX : Label->Settings.ResolutionY;
    }
    in.Scroll = ScrollOffset;
    in.BandStart = (IsHorizontal() ? client.left : client.top) + 4;
    in.BandEnd = (IsHorizontal() ? client.right : client.bottom) - 4;
    return in;
}

void TRuler::Paint(TDC& dc, bool, RECT&)
{
    if (!Label)
        return;
    const RECT client = GetClientRect();
    const bool h = IsHorizontal();
    const int s = ScrollOffset;
    const int o = h ? Label->ViewMargin.x : Label->ViewMargin.y;
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The mask leaves the plain RGB value. If it equals the shadow colour, the frames are drawn in
    // the face colour instead, so that they still stand out from the paper.
    const COLORREF paper = Label->LabelColor.GetValue() & 0xFFFFFF;

    HPEN facePen = CreatePen(PS_SOLID, 1, face);
    HPEN shadowPen = CreatePen(PS_SOLID, 1, shadow);
    HPEN blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN paperPen = CreatePen(PS_SOLID, 1, paper);
    HBRUSH faceBrush = CreateSolidBrush(face);
    HBRUSH paperBrush = CreateSolidBrush(paper);
    HFONT font = CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "");
    // With the null pen Rectangle has no border and fills one pixel less each way, hence the + 1
    // in the background's size.
    const HGDIOBJ oldPen = dc.SelectObject(GetStockObject(NULL_PEN));
    const HGDIOBJ oldBrush = dc.SelectObject(faceBrush);
    const HGDIOBJ oldFont = dc.SelectObject(font);

    // Background.
    Rectangle(dc, client.left, client.top, client.right + 1, client.bottom + 1);
    RECT inner = client;
    InflateRect(&inner, -4, -4);

    // The label's extent on the paper.
    const int32_t length = h ? Label->GetLabelWidth() : Label->GetLabelHeight();
    const int extent = LogicalToDevice(Label->ScreenScale, length, h);
    const int from = o - s, to = o + extent - s;
    dc.SelectObject(paperPen);
    dc.SelectObject(paperBrush);
    if (h)
        Rectangle(dc, from, MarkerFrom, to, MarkerTo);
    else
        Rectangle(dc, MarkerFrom, from, MarkerTo, to);

    // Its frame and the parts before and after it.
    dc.SelectObject(GetRValue(paper) == GetRValue(shadow) && GetGValue(paper) == GetGValue(shadow) &&
                            GetBValue(paper) == GetBValue(shadow)
                        ? facePen
                        : shadowPen);
    dc.SelectObject(GetStockObject(NULL_BRUSH));
    const int innerEnd = (h ? inner.right : inner.bottom) + s;
    const auto frame = [&](int a0, int a1) {
        if (h)
            Rectangle(dc, a0, MarkerFrom - 1, a1, MarkerTo + 1);
        else
            Rectangle(dc, MarkerFrom - 1, a0, MarkerTo + 1, a1);
    };
    frame(from - 1, to + 1);
    // The part before the label starts 12 pixels into the unscrolled ruler; 3 pixels stay free on
    // either side of the label's frame.
    frame(12 - s, from - 1 - 3);
    frame(to + 1 + 3, innerEnd - s);

    // The scale.
    dc.SetBkMode(TRANSPARENT);
    SetTextAlign(dc, TA_CENTER);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SelectObject(blackPen);
    for (const TRulerMark& m : ComputeScale(ScaleInput(client))) {
        switch (m.Type) {
        case TRulerMark::Number:
            // A number is centred on its pixel: by the text alignment when horizontal, by half the
            // font height of 12 when vertical.
            if (h)
                dc.TextOut(m.Pixel, 5, m.Text.c_str());
            else
                dc.TextOut(10, m.Pixel - 6, m.Text.c_str());
            break;
        case TRulerMark::Major:
        case TRulerMark::Minor: {
            // LineTo leaves out its end point, so major strokes are 8 pixels long and minor ones
            // 4, both around the middle at 10.
            const int a0 = m.Type == TRulerMark::Major ? 14 : 12;
            const int a1 = m.Type == TRulerMark::Major ? 6 : 8;
            if (h) {
                dc.MoveTo(m.Pixel, a0);
                dc.LineTo(m.Pixel, a1);
            } else {
                dc.MoveTo(a0, m.Pixel);
                dc.LineTo(a1, m.Pixel);
            }
            break;
        }
        }
    }

    // GDI objects must not be selected when they are deleted, so the old ones go back first.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    for (HGDIOBJ object : {HGDIOBJ(facePen), HGDIOBJ(shadowPen), HGDIOBJ(blackPen), HGDIOBJ(paperPen),
                           HGDIOBJ(faceBrush), HGDIOBJ(paperBrush), HGDIOBJ(font)})
        DeleteObject(object);

    // The marker: a line is drawn again across the inner band where its
    // place on the label now lies, and is taken away from there by the next
    // move; a band is forgotten (the picture under it is new).
    if (PositionMarkerDrawn) {
        if (MarkerExtent <= 1) {
            const int p = MarkerAbsolute - s;
            MarkerPosition = p;
            const int oldRop = dc.SetROP2(R2_NOT);
            if (h) {
                dc.MoveTo(p, inner.top);
                dc.LineTo(p, inner.bottom);
            } else {
                dc.MoveTo(inner.left, p);
                dc.LineTo(inner.right, p);
            }
            dc.SetROP2(oldRop);
        } else {
            PositionMarkerDrawn = false;
        }
    }
}

// ---------------------------------------------------------------- the marker

void TRuler::InvertLine(HDC dc, int p) const
{
    const int oldRop = SetROP2(dc, R2_NOT);
    if (IsHorizontal()) {
        MoveToEx(dc, p, MarkerFrom, nullptr);
        LineTo(dc, p, MarkerTo);
    } else {
        MoveToEx(dc, MarkerFrom, p, nullptr);
        LineTo(dc, MarkerTo, p);
    }
    SetROP2(dc, oldRop);
}

void TRuler::InvertBand(HDC dc, int p, int extent) const
{
    // ShowPosition relies on this for the empty pieces of its band arithmetic.
    if (extent <= 0)
        return;
    const RECT r = IsHorizontal() ? RECT{p, MarkerFrom, p + extent, MarkerTo}
                                  : RECT{MarkerFrom, p, MarkerTo, p + extent};
    HRGN region = CreateRectRgnIndirect(&r);
    InvertRgn(dc, region);
    DeleteObject(region);
}

void TRuler::ShowPosition(int p, int extent, bool redraw)
{
    // A negative position only takes the old marker away.
    const bool show = p >= 0;
    if (redraw && IsWindow()) {
        TClientDC dc(*this);
        const bool visible = PositionMarkerDrawn;
        if (MarkerExtent <= 1) {
            if (visible)
                InvertLine(dc, MarkerPosition);
            if (show && extent > 1)
                InvertBand(dc, p, extent);
            else if (show)
                InvertLine(dc, p);
        } else if (extent > 1) {
            // Band to band: only what changes is inverted, so nothing flickers.
            const int oldFrom = visible ? MarkerPosition : -100, oldTo = visible ? MarkerPosition + MarkerExtent : -100;
            // -100 to -100 stands for no band; being empty, it never counts as an overlap.
            const int newFrom = show ? p : -100, newTo = show ? p + extent : -100;
            const int overlapFrom = std::max(oldFrom, newFrom), overlapTo = std::min(oldTo, newTo);
            if (overlapFrom >= overlapTo) {
                InvertBand(dc, oldFrom, oldTo - oldFrom);
                InvertBand(dc, newFrom, newTo - newFrom);
            } else {
                // Old 20 to 50 and new 30 to 60 share 30 to 50, so only 20 to 30 is erased and 50
                // to 60 drawn.
                InvertBand(dc, std::min(oldFrom, newFrom), overlapFrom - std::min(oldFrom, newFrom));
                InvertBand(dc, overlapTo, std::max(oldTo, newTo) - overlapTo);
            }
        } else {
            if (visible)
                InvertBand(dc, MarkerPosition, MarkerExtent);
            if (show)
                InvertLine(dc, p);
        }
    } else if (!redraw && IsWindow()) {
        Invalidate(true);
    }
    // The fields change last, since the drawing above still needs the old marker. MarkerAbsolute
    // includes the scroll, so that Paint can find the place again after the view has scrolled.
    PositionMarkerDrawn = show;
    MarkerPosition = p;
    MarkerExtent = extent;
    MarkerAbsolute = p + ScrollOffset;
}

// ---------------------------------------------------------------- messages

void TRuler::EvHScroll(UINT, UINT, HWND)
{
    if (PositionMarkerDrawn && IsWindow()) {
        TClientDC dc(*this);
        InvertLine(dc, MarkerPosition);
    }
    // A repaint now draws no marker until ShowPosition is called again.
    PositionMarkerDrawn = false;
    DefaultProcessing();
}

void TRuler::EvLButtonDown(UINT modKeys, const POINT&)
{
    if (!Label)
        return;
    TWindow* window = LabelWindow(Label);
    // A null window gives a null view, so nothing is sent. The click is passed on with the
    // modifier keys but with 0 as its position.
    TFramedView* view = FramedViewOf(window);
    if (view && view->IsLabelView() && view->CanEditLabel(false, false))
        window->HandleMessage(WM_LBUTTONDOWN, modKeys, 0);
}
