#include "designer/view/TRuler.h"

#include <algorithm>

#include "designer/document/TLabel.h"
#include "platform/framework/TDC.h"

#include <cmath>
#include <cstdio>

namespace {

// Millimetres in one unit of each type; dots at dpi.
double MmPerUnit(int unit, int dpi)
{
    switch (unit) {
    case 1:
        return 25.4;
    case 2:
        return 25.4 / (dpi > 0 ? dpi : 300);
    case 3:
        return 1.0;
    default:
        return 10.0;
    }
}

std::string NumberText(double value)
{
    char text[32];
    if (std::fabs(value - std::round(value)) < 1e-9)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Numbers stand at least this far apart.
constexpr double MinNumberSpacing = 30.0;
// Tick lengths of the three levels.
constexpr int TickLength[3] = {4, 7, 12};

} // namespace

TRuler::TRuler(TWindow* parent, int orientation)
    : TWindow(parent), Orientation(orientation == Horizontal ? Horizontal : Vertical)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (IsHorizontal())
        Attr.H = Thickness;
    else
        Attr.W = Thickness;
    SetBkgndColor(GetSysColor(COLOR_BTNFACE));
}

void TRuler::SetUnit(int unit)
{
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
    MarkedPosition = -1;
    if (IsWindow())
        Invalidate(true);
}

void TRuler::SetOrigin(int pixels)
{
    if (pixels == Origin)
        return;
    Origin = pixels;
    PositionMarkerDrawn = false;
    MarkedPosition = -1;
    if (IsWindow())
        Invalidate(true);
}

double TRuler::PixelsPerMm() const
{
    const int zoom = Label && Label->GetZoom() > 0 ? Label->GetZoom() : 100;
    return ScreenDpi / 25.4 * zoom / 100.0;
}

std::vector<TRulerTick> TRuler::ComputeTicks(int unit, double pixelsPerMm, int origin, int length, int dpi)
{
    std::vector<TRulerTick> ticks;
    const double pixelsPerUnit = MmPerUnit(unit, dpi) * pixelsPerMm;
    if (!(pixelsPerUnit > 0) || length <= 0 || !std::isfinite(pixelsPerUnit))
        return ticks;

    // The step between numbers: 1, 2 or 5 times a power of ten units, the
    // smallest that keeps the numbers apart.
    double step = 1.0;
    for (int i = 0; step * pixelsPerUnit < MinNumberSpacing && i < 30; ++i) {
        static const double factors[] = {2.0, 2.5, 2.0}; // 1 -> 2 -> 5 -> 10 -> ...
        step *= factors[i % 3];
    }
    if (step * pixelsPerUnit < MinNumberSpacing)
        return ticks; // a scale too small to draw
    // Tenths between numbers (eighths for inches); numbers at least 30
    // pixels apart leave at least 3 pixels between ticks.
    const int subdivisions = unit == 1 ? 8 : 10;
    const double tickPixels = step * pixelsPerUnit / subdivisions;
    const long first = long(std::ceil((0 - origin) / tickPixels));
    const long last = long(std::floor((length - 1 - origin) / tickPixels));
    for (long i = first; i <= last; ++i) {
        TRulerTick tick;
        tick.Pixel = origin + int(std::lround(i * tickPixels));
        if (tick.Pixel < 0 || tick.Pixel >= length)
            continue;
        const long within = ((i % subdivisions) + subdivisions) % subdivisions;
        if (within == 0) {
            tick.Level = 2;
            tick.Text = NumberText(double(i / subdivisions) * step);
        } else if (within == subdivisions / 2) {
            tick.Level = 1;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

void TRuler::Paint(TDC& dc, bool, RECT&)
{
    const RECT client = GetClientRect();
    const int length = IsHorizontal() ? client.right : client.bottom;
    const int depth = IsHorizontal() ? client.bottom : client.right;
    int dpi = 300;
    if (Label) {
        const int32_t resolution = IsHorizontal() ? Label->Settings.ResolutionX : Label->Settings.ResolutionY;
        if (resolution > 0)
            dpi = resolution;
    }

    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HFONT font = CreateFont(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    const HGDIOBJ oldPen = dc.SelectObject(pen);
    const HGDIOBJ oldFont = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));

    // The edge towards the view.
    if (IsHorizontal()) {
        dc.MoveTo(0, depth - 1);
        dc.LineTo(length, depth - 1);
    } else {
        dc.MoveTo(depth - 1, 0);
        dc.LineTo(depth - 1, length);
    }
    for (const TRulerTick& tick : ComputeTicks(Unit, PixelsPerMm(), Origin, length, dpi)) {
        const int size = TickLength[tick.Level];
        if (IsHorizontal()) {
            dc.MoveTo(tick.Pixel, depth - 1);
            dc.LineTo(tick.Pixel, depth - 1 - size);
            if (!tick.Text.empty())
                dc.TextOut(tick.Pixel + 2, 0, tick.Text.c_str());
        } else {
            dc.MoveTo(depth - 1, tick.Pixel);
            dc.LineTo(depth - 1 - size, tick.Pixel);
            if (!tick.Text.empty())
                dc.TextOut(1, tick.Pixel + 1, tick.Text.c_str());
        }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    DeleteObject(font);
    DeleteObject(pen);
    // The mark belongs to the picture while it is drawn: the repainted part
    // gets it again, so that erasing it later inverts it away everywhere.
    if (PositionMarkerDrawn && MarkedPosition >= 0) {
        DrawMark(dc, MarkedPosition);
        if (MarkedExtent > 0)
            DrawMark(dc, MarkedPosition + MarkedExtent);
    }
}

void TRuler::DrawMark(TDC& dc, int pixels)
{
    const RECT client = GetClientRect();
    const int oldRop = dc.SetROP2(R2_NOT);
    if (IsHorizontal()) {
        dc.MoveTo(pixels, 0);
        dc.LineTo(pixels, client.bottom);
    } else {
        dc.MoveTo(0, pixels);
        dc.LineTo(client.right, pixels);
    }
    dc.SetROP2(oldRop);
}

void TRuler::ShowPosition(int pixels)
{
    // Inverting twice restores the picture: the old mark is drawn again to
    // erase it (the ruler repaints it with its picture while the flag is set).
    if (!IsWindow())
        return;
    ShowPosition(pixels, 0, true);
}

void TRuler::ShowPosition(int pixels, int extent, bool redraw)
{
    if (!IsWindow())
        return;
    if (!redraw) {
        // Only noted: the whole ruler is painted again with the marks.
        MarkedPosition = pixels < 0 ? -1 : pixels;
        MarkedExtent = pixels < 0 ? 0 : std::max(0, extent);
        PositionMarkerDrawn = pixels >= 0;
        Invalidate();
        return;
    }
    TClientDC dc(*this);
    if (PositionMarkerDrawn && MarkedPosition >= 0) {
        DrawMark(dc, MarkedPosition);
        if (MarkedExtent > 0)
            DrawMark(dc, MarkedPosition + MarkedExtent);
    }
    PositionMarkerDrawn = false;
    MarkedPosition = -1;
    MarkedExtent = 0;
    if (pixels < 0)
        return;
    DrawMark(dc, pixels);
    if (extent > 0)
        DrawMark(dc, pixels + extent);
    MarkedPosition = pixels;
    MarkedExtent = std::max(0, extent);
    PositionMarkerDrawn = true;
}
