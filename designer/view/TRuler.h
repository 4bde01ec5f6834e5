// A ruler beside a label view: a strip along the top (horizontal) or the
// left edge (vertical) of the view with ticks and numbers in the user's
// measurement unit, scaled by the label's zoom. It can mark the cursor's
// position with a line across the strip.
//
// Units, in the order the unit button cycles them: 0 centimetres, 1 inches,
// 2 printer dots, 3 millimetres.
#pragma once

#include "platform/framework/TWindow.h"

#include <string>
#include <vector>

class TLabel;

// One tick of a ruler: its place along the strip in pixels, its length
// class (0 short, 1 middle, 2 long with a number) and the number's text.
struct TRulerTick {
    int Pixel = 0;
    int Level = 0;
    std::string Text;

    bool operator==(const TRulerTick&) const = default;
};

class TRuler : public TWindow {
public:
    static constexpr int Vertical = 0;
    static constexpr int Horizontal = 1;
    // The strip's thickness in pixels.
    static constexpr int Thickness = 20;
    // Pixels per inch on the screen.
    static constexpr int ScreenDpi = 96;

    // orientation: 1 horizontal, 0 vertical.
    TRuler(TWindow* parent, int orientation);

    int GetOrientation() const { return Orientation; }
    bool IsHorizontal() const { return Orientation == Horizontal; }

    // Takes unit 0 to 3, or -1 for the one after the present unit, and
    // repaints. Other values are ignored.
    void SetUnit(int unit);
    int GetUnit() const { return Unit; }

    // The label whose zoom and printer resolution the ruler follows (null:
    // none; the ruler then measures at 100 %).
    void SetLabel(TLabel* label);
    TLabel* GetLabel() const { return Label; }

    // Where length 0 lies on the strip, in pixels (the view's scrolled
    // origin), and repaints.
    void SetOrigin(int pixels);
    int GetOrigin() const { return Origin; }

    // Marks the position (pixels along the strip) with a line, erasing the
    // mark drawn before; a negative position only erases it.
    void ShowPosition(int pixels);
    // Marks a stretch: its start (pixels) and, when extent is above 0, its
    // end (pixels + extent), erasing the marks drawn before. A negative
    // start only erases. Without redraw the marks are only noted (the next
    // paint of the ruler draws them).
    void ShowPosition(int pixels, int extent, bool redraw = true);
    int GetMarkedExtent() const { return MarkedExtent; }
    // Set while a position mark is drawn. The child frame clears it after a
    // zoom change: the ruler is repainted then and the old mark must not be
    // erased again over the new picture.
    bool PositionMarkerDrawn = false;
    int GetMarkedPosition() const { return MarkedPosition; }

    // The ticks of a strip length pixels long, for unit at pixelsPerMm
    // screen pixels per millimetre (zoom included), with length 0 at origin;
    // dots are measured at dpi. Ticks lie from 0 to length - 1; numbers stand
    // at 1, 2 or 5 times a power of ten units, at least 30 pixels apart, with
    // ten ticks (eight for inches) from one to the next.
    static std::vector<TRulerTick> ComputeTicks(int unit, double pixelsPerMm, int origin, int length, int dpi = 300);

    // Screen pixels per millimetre at the label's present zoom.
    double PixelsPerMm() const;

    void Paint(TDC& dc, bool erase, RECT& rect) override;

private:
    void DrawMark(TDC& dc, int pixels);

    int Orientation;
    int Unit = 0;
    TLabel* Label = nullptr;
    int Origin = 0;
    int MarkedPosition = -1;
    int MarkedExtent = 0;
};
