// The zoom of the label's view: steps in and out, a given percent, a
// rectangle drawn with the zoom tool, and back to the state before the last
// rectangle zoom. Each change ends with the zoom in the screen scale and a
// new scroll range. Only a rectangle zoom pushes on the zoom stack and only
// going back pops it, so going back returns to the state before the last
// rectangle zoom whatever happened since.
#include "designer/model/document/TLabel.h"


#include <algorithm>
#include <cstdint>

void TLabel::ZoomIn(bool fine)
{
    const int step = std::max(1, fine ? zoom_ / 10 : zoom_ / 4);
    zoom_ = std::min(zoom_ + step, MaxFitZoom);
    ScreenScale.zoom = zoom_;
    UpdateScrollRange(0);
}

void TLabel::ZoomOut(bool fine)
{
    const int step = std::max(1, fine ? zoom_ / 12 : zoom_ / 5);
    zoom_ = std::max(zoom_ - step, MinFitZoom);
    ScreenScale.zoom = zoom_;
    UpdateScrollRange(0);
}

void TLabel::SetZoom(int percent)
{
    // The callers pass 100, a fit, a remembered zoom or the zoom picker's
    // value; a value out of the range the zoom steps keep is brought into
    // it.
    zoom_ = std::clamp(percent, MinFitZoom, MaxFitZoom);
    ScreenScale.zoom = zoom_;
    UpdateScrollRange(0);
}

void TLabel::ZoomToRect(const RECT& deviceRect)
{
    // The state before goes on the stack; a full stack gives up its oldest
    // entry.
    if (zoomDepth_ == ZoomStackSize) {
        std::move(zoomStack_.begin() + 1, zoomStack_.end(), zoomStack_.begin());
        --zoomDepth_;
    }
    zoomStack_[size_t(zoomDepth_++)] = TZoomState(zoom_, ScrollOrigin);

    // The rectangle's centre in label units.
    const RECT inLabel =
        DeviceToLogicalRect(ScreenScale, deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom);
    const int64_t centreX = (int64_t(inLabel.left) + inLabel.right) / 2;
    const int64_t centreY = (int64_t(inLabel.top) + inLabel.bottom) / 2;

    // The zoom at which the rectangle, with a margin of 5 pixels, fills the
    // view.
    const int64_t w = int64_t(deviceRect.right) - deviceRect.left + 10;
    const int64_t h = int64_t(deviceRect.bottom) - deviceRect.top + 10;
    int64_t clientWidth = 0, clientHeight = 0;
    if (TLabelViewport viewport; Views.Viewport(viewport)) {
        clientWidth = viewport.width;
        clientHeight = viewport.height;
    }
    int64_t zx = 100, zy = 100;
    if (w != 0 && h != 0) {
        zx = int64_t(double(clientWidth) * 100.0 / double(w));
        zy = int64_t(double(clientHeight) * 100.0 / double(h));
    }
    const int64_t zoom = std::min(zx, zy) * zoom_ / 100;
    zoom_ = int(std::clamp<int64_t>(zoom, MinFitZoom, MaxFitZoom));
    ScreenScale.zoom = zoom_;

    // The rectangle's centre becomes the centre of the view.
    const int64_t x = centreX + Settings.LabelOffset.X + 15 * int64_t(Settings.PaperSize.X);
    const int64_t y = centreY + Settings.LabelOffset.Y + 15 * int64_t(Settings.PaperSize.Y);
    ScrollOrigin = POINT{int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                         int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
    UpdateScrollRange(0);
}

void TLabel::ZoomPrevious()
{
    if (zoomDepth_ <= 0)
        return;
    const TZoomState state = zoomStack_[size_t(--zoomDepth_)];
    zoom_ = state.zoom;
    ScrollOrigin = POINT{state.x, state.y};
    ScreenScale.zoom = zoom_;
    UpdateScrollRange(0);
}
