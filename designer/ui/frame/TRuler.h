// A ruler beside a label view: a strip along the top (horizontal) or the
// left edge (vertical) of the view that shows the label's extent on the
// paper and a scale in the chosen unit, following the view's zoom and
// scrolling, with a tracking marker: a line for the pointer position or a
// band for the extent of what is dragged. A click on a ruler is a click on
// the view.
//
// Units, in the order SetUnit(-1) cycles them: 0 centimetres, 1 inches,
// 2 dots of the label's printer, 3 millimetres.
//
// Markers are drawn by inverting (R2_NOT), so that drawing one again
// restores the picture under it.
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "platform/framework/TWindow.h"

#include <string>
#include <vector>

class TLabel;
class TModule;

// One stroke of a ruler's scale: a major tick, a number or a minor tick at
// a pixel along the ruler.
struct TRulerMark {
    enum Kind { Major, Number, Minor };
    Kind Type = Major;
    int Pixel = 0;
    std::string Text;

    bool operator==(const TRulerMark&) const = default;
};

// What the scale is drawn from.
struct TRulerScaleInput {
    int Unit = 0;
    bool Horizontal = true;
    TDeviceScale Scale;
    // The label's draw origin on screen along the axis, and the ruler's
    // scroll offset, in pixels.
    int Origin = 0;
    int Scroll = 0;
    // The inner band's first and last pixel along the axis.
    int BandStart = 4;
    int BandEnd = 100;
    // Dots per inch of the label's printer along the axis.
    int Resolution = 0;
};

class TRuler : public TWindow {
public:
    static constexpr int Vertical = 0;
    static constexpr int Horizontal = 1;
    // The strip's thickness in pixels; markers lie from 4 to 16 across it.
    static constexpr int Thickness = 20;
    static constexpr int MarkerFrom = 4;
    static constexpr int MarkerTo = 16;

    // orientation: 1 horizontal, 0 vertical.
    TRuler(TWindow* parent, int orientation, const char* title = nullptr, TModule* module = nullptr);

    int GetOrientation() const { return Orientation; }
    bool IsHorizontal() const { return Orientation == Horizontal; }

    // Unit 0 to 3, or -1 for the one after the present unit; the ruler is
    // painted again. Other values are ignored.
    void SetUnit(int unit);
    int GetUnit() const { return Unit; }

    // The label shown (null: the ruler paints nothing).
    void SetLabel(TLabel* label);
    TLabel* GetLabel() const { return Label; }

    // Where the view's scrolled origin lies: -(scroll offset in pixels).
    void SetOrigin(int pixels);
    int GetOrigin() const { return -ScrollOffset; }
    int GetScrollOffset() const { return ScrollOffset; }

    // Moves the tracking marker to p (pixels in the ruler's window): a line
    // for extent 1 or less, a band from p to p + extent otherwise; a
    // negative p leaves it invisible. Without redraw the marker is only
    // noted and drawn by the next paint.
    void ShowPosition(int p, int extent, bool redraw = true);
    // Set while the marker is visible. The child frame clears it after a
    // zoom change: the ruler is painted anew and the old marker must not be
    // inverted again over the new picture.
    bool PositionMarkerDrawn = false;
    int GetMarkedPosition() const { return MarkerPosition; }
    int GetMarkedExtent() const { return MarkerExtent; }

    // The strokes of the scale.
    static std::vector<TRulerMark> ComputeScale(const TRulerScaleInput& in);
    // The subdivisions between two major marks P pixels apart.
    static int Subdivisions(int unit, double majorPixels);

    void Paint(TDC& dc, bool erase, RECT& rect) override;

protected:
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND control);
    void EvLButtonDown(UINT modKeys, const POINT& point);

private:
    TRulerScaleInput ScaleInput(const RECT& client) const;
    void InvertLine(HDC dc, int p) const;
    void InvertBand(HDC dc, int p, int extent) const;

    int Orientation;
    int Unit = 0;
    TLabel* Label = nullptr;
    int ScrollOffset = 0;
    int MarkerPosition = -1;
    int MarkerExtent = 1;
    int MarkerAbsolute = -1;

    DECLARE_RESPONSE_TABLE(TRuler);
};
