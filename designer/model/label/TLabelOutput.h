// The output a label is drawn for: the three scales (the screen view, the
// bound printer, memory bitmaps) with the one in use, the drawing origins,
// and the flags of the output in progress. A label is one (TLabel derives
// from it); its objects reach it through the label's context
// (TLabelContext::Output()).
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>

struct TLabelOutput {
    TLabelOutput() = default;
    // The current scale points into the output itself.
    TLabelOutput(const TLabelOutput&) = delete;
    TLabelOutput& operator=(const TLabelOutput&) = delete;

    // The screen view, the bound printer and memory bitmaps; the current
    // scale is one of the three.
    TXY ScreenScale;
    TXY PrinterScale;
    TXY MemoryScale;
    TXY* CurrentScale = &ScreenScale;
    bool IsAtPrinterScale() const { return CurrentScale == &PrinterScale; }
    // The point subtracted from converted label co-ordinates for the
    // current output: on the printer scale minus the drawing origin minus
    // the print offset; on the memory scale, or a scale of one dot per
    // millimetre, minus the view margin; on the screen the view's scroll
    // position (in pixels) minus the view margin.
    POINT GetDrawOrigin() const;
    // A label rectangle (or point) in device units of scale, moved by the
    // drawing origin of the current output: where the objects draw it.
    RECT ToOutputRect(const TXY& scale, const RECT& r) const;
    POINT ToOutputPoint(const TXY& scale, int32_t x, int32_t y) const;
    POINT ViewMargin{100, 100};
    POINT DrawingOrigin{};
    POINT PrintOffset{};
    POINT PrinterDrawingOrigin{};
    // The view's scroll position times its scroll unit, in pixels.
    POINT ViewScroll{};
    POINT ScrollOrigin{};

    // Objects are drawn for output (printer, preview), not for the design
    // view: no grid, no design marks.
    bool OutputRendering = false;
    // Flags the picture objects read: the label prints in colour passes,
    // bitmaps are scaled with halftoning, variable values are being put into
    // the objects; and the label's printer device context while one is open
    // (not owned).
    bool ColorPrinting = false;
    bool HalftoneScaling = false;
    bool ApplyingValues = false;
    HDC PrinterDC = nullptr;
};
