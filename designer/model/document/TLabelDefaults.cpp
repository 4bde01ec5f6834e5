// The geometry a new label starts with ("LABEL DEFAULTS" of LUMO.INI), and
// the stock editing of the view: in stock-edit mode the view shows
// dimension lines around the paper with numbered handles, and dragging a
// handle changes one stock value live, within the paper and the printer's
// largest paper; the release puts a roll's new paper into the printer's
// device mode.
//
// Lengths are label units (hundredths of a millimetre); device-mode paper
// fields are tenths of a millimetre; points and deltas are view pixels,
// converted with the screen scale.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelSettingsBlock.h"

#include "components/lgood/TMyUIHandle.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The largest length a default or a drag gives (10 m).
constexpr int64_t LargestLength = 1000000;
// The smallest label a drag leaves.
constexpr int64_t SmallestLabel = 1000;
// The dimension lines lie this far outside the paper's edges.
constexpr int32_t DimensionLineDistance = 1000;
// Handles are squares of 10 pixels.
constexpr int32_t StockHandlePixels = 10;
// The largest paper (tenths of a millimetre) of a printer that does not
// report one.
constexpr int32_t FallbackMaxExtent = 14140;

// A LUMO.INI length: the text's leading decimal number (0 for none),
// within 0..10 m.
int32_t ReadLength(TLumoProfile& profile, const char* key)
{
    char text[256] = {};
    profile.GetString(key, text, sizeof text, "0");
    const long long value = std::strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(value, 0, LargestLength));
}

int32_t Clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A square of hw x hh label units centred on (x, y); right and bottom
// edges are outside.
bool BoxHits(int32_t x, int32_t y, int32_t hw, int32_t hh, POINT p)
{
    const int64_t left = int64_t(x) - hw / 2;
    const int64_t top = int64_t(y) - hh / 2;
    return p.x >= left && p.x < left + hw && p.y >= top && p.y < top + hh;
}

// The paper rectangle grown by dx and dy on every side contains p.
bool PaperContains(const TLabelSettings& s, int64_t dx, int64_t dy, POINT p)
{
    const int64_t left = -int64_t(s.LabelOffset.X) - dx;
    const int64_t top = -int64_t(s.LabelOffset.Y) - dy;
    const int64_t right = -int64_t(s.LabelOffset.X) + s.PaperSize.X + dx;
    const int64_t bottom = -int64_t(s.LabelOffset.Y) + s.PaperSize.Y + dy;
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

} // namespace

// ---------------------------------------------------------------- defaults of a new label

void TLabel::ReadLabelDefaults()
{
    const std::string file = WindowsFolder() + "/LUMO.INI";
    TLumoProfile profile("LABEL DEFAULTS", file.c_str());
    // A missing, empty, zero or unreadable size is 100 x 60 mm.
    const int32_t width = ReadLength(profile, "Width");
    const int32_t height = ReadLength(profile, "Height");
    Settings.LabelSize = TSizePair{width > 0 ? width : 10000, height > 0 ? height : 6000};
    Settings.LabelOffset = TSizePair{ReadLength(profile, "X Offset"), ReadLength(profile, "Y Offset")};
    Settings.Gap = TSizePair{ReadLength(profile, "X Gap"), ReadLength(profile, "Y Gap")};
    Settings.LabelCount = TSizePair{std::clamp(profile.GetInt("X Web", 1), 1, 1000),
                                    std::clamp(profile.GetInt("Y Web", 1), 1, 1000)};
    // The paper follows from the labels until the first printer binding
    // takes the printer's paper.
    const TSizePair paper{
        Clamp32(int64_t(Settings.LabelOffset.X) + int64_t(Settings.LabelCount.X) * Settings.LabelSize.X +
                int64_t(Settings.LabelCount.X - 1) * Settings.Gap.X),
        Clamp32(int64_t(Settings.LabelOffset.Y) + int64_t(Settings.LabelCount.Y) * Settings.LabelSize.Y +
                int64_t(Settings.LabelCount.Y - 1) * Settings.Gap.Y)};
    Settings.PaperSize = paper;
    Settings.PaperSize2 = paper;
    Settings.LastSize = Settings.LabelSize;
    Settings.SetupUnits(GetUnitType());
}

// ---------------------------------------------------------------- hit test

int TLabel::HitTestStockHandle(POINT devicePoint) const
{
    if (!IsStockEditMode()) {
        // The handles of the selected objects. A press inside a selected
        // object moves the selection even where a neighbour's handle reaches
        // over it (handles lie outside their frames, ten pixels wide).
        int result = 0;
        bool inside = false;
        for (const TObject* object : selection_) {
            if (object->Locked)
                continue;
            const int where = ObjectHandleAt(*object, devicePoint);
            if (where == TMyUIHandle::Outside)
                continue;
            if (where == TMyUIHandle::Inside) {
                inside = true;
                continue;
            }
            result = (object->HandleMask & TMyUIHandle::WhereToFlag(where)) != 0 ? where + 3 : 1;
        }
        return inside ? 1 : result;
    }

    const TLabelSettings& s = Settings;
    const POINT p = DeviceToLabelPoint(devicePoint);
    const int32_t hw = DeviceToLogical(ScreenScale, StockHandlePixels, true);
    const int32_t hh = DeviceToLogical(ScreenScale, StockHandlePixels, false);

    // The corner handles lie on the first label's top and left edges.
    if (BoxHits(s.Corner.X / 2, 0, hw, hh, p))
        return StockHandleCornerX;
    if (BoxHits(0, s.Corner.Y / 2, hw, hh, p))
        return StockHandleCornerY;

    // Only the band around the dimension lines can hit.
    if (PaperContains(s, DimensionLineDistance - hw / 2, DimensionLineDistance - hh / 2, p) ||
        !PaperContains(s, DimensionLineDistance + hw / 2, DimensionLineDistance + hh / 2, p))
        return StockHandleNone;

    const bool sheets = s.Sheets != 0;
    const int32_t yTop = Clamp32(-int64_t(s.LabelOffset.Y) - DimensionLineDistance);
    const int32_t yBottom = Clamp32(int64_t(yTop) + s.PaperSize.Y + 2 * DimensionLineDistance);
    if (BoxHits(0, yTop, hw, hh, p) || BoxHits(0, yBottom, hw, hh, p))
        return StockHandleOffsetX;
    // Where the gap is too small to tell the handles apart, the preference
    // chooses the gap handle over the width handle.
    if (hw / 3 < s.Gap.X || !HandlePreference) {
        if (sheets && BoxHits(s.LabelSize.X, yBottom, hw, hh, p))
            return StockHandleWidth;
        if (BoxHits(s.LabelSize.X, yTop, hw, hh, p))
            return StockHandleWidth;
    }
    const int32_t gapEndX = Clamp32(int64_t(s.LabelSize.X) + s.Gap.X);
    if (sheets && (BoxHits(gapEndX, yTop, hw, hh, p) || BoxHits(gapEndX, yBottom, hw, hh, p)))
        return StockHandleGapX;

    const int32_t xLeft = Clamp32(-int64_t(s.LabelOffset.X) - DimensionLineDistance);
    const int32_t xRight = Clamp32(int64_t(xLeft) + s.PaperSize.X + 2 * DimensionLineDistance);
    if (BoxHits(xLeft, 0, hw, hh, p) || BoxHits(xRight, 0, hw, hh, p))
        return StockHandleOffsetY;
    if (hh / 3 < s.Gap.Y || !HandlePreference) {
        if (BoxHits(xRight, s.LabelSize.Y, hw, hh, p) || BoxHits(xLeft, s.LabelSize.Y, hw, hh, p))
            return StockHandleHeight;
    }
    const int32_t gapEndY = Clamp32(int64_t(s.LabelSize.Y) + s.Gap.Y);
    if (sheets && (BoxHits(xLeft, gapEndY, hw, hh, p) || BoxHits(xRight, gapEndY, hw, hh, p)))
        return StockHandleGapY;
    return StockHandleNone;
}

// ---------------------------------------------------------------- the drag

void TLabel::NoteStockEdgeValue(int handle)
{
    const TLabelSettings& s = Settings;
    switch (handle) {
    case StockHandleOffsetX: EdgeStartValue = s.LabelOffset.X; break;
    case StockHandleOffsetY: EdgeStartValue = s.LabelOffset.Y; break;
    case StockHandleWidth: EdgeStartValue = s.LabelSize.X; break;
    case StockHandleHeight: EdgeStartValue = s.LabelSize.Y; break;
    case StockHandleGapX: EdgeStartValue = s.Gap.X; break;
    case StockHandleGapY: EdgeStartValue = s.Gap.Y; break;
    case StockHandleCornerX: EdgeStartValue = s.Corner.X; break;
    case StockHandleCornerY: EdgeStartValue = s.Corner.Y; break;
    default: break;
    }
}

void TLabel::BeginStockDrag()
{
    StockDragActive = true;
    int32_t width = FallbackMaxExtent, length = FallbackMaxExtent;
    // The largest paper the printer takes, as the label settings ask it
    // (width in the low, length in the high word, tenths of a millimetre);
    // negative when the printer does not say.
    const long extent = PaperExtentQuery ? PaperExtentQuery(*this, true) : -1;
    if (extent >= 0) {
        width = int32_t(uint32_t(extent) & 0xFFFF);
        length = int32_t(uint32_t(extent) >> 16);
    }
    if (printer_.GetDevMode().dmOrientation == 2)
        std::swap(width, length);
    MaxPaperExtent = SIZE{width * 10, length * 10};
    DragStartPaper = SIZE{Settings.PaperSize.X, Settings.PaperSize.Y};
    if (!Settings.Sheets)
        HandlePreference = false;
}

namespace {

// One axis of the stock: the members a drag along it changes.
struct TStockAxis {
    int32_t& offset;
    int32_t& size;
    int32_t& gap;
    int32_t& count;
    int32_t& corner;
    int32_t& physical;
    int32_t& printable;
    int32_t& paper;
    int32_t maxPaper;
};

// The gap leaves no label beyond the paper.
void FitGap(TStockAxis& a)
{
    if (int64_t(a.offset) + a.size + a.gap > a.physical)
        a.gap = Clamp32(std::max<int64_t>(0, int64_t(a.physical) - a.size - a.offset));
}

// A roll's paper is offset plus label.
void FollowRoll(TStockAxis& a)
{
    const int32_t w = Clamp32(int64_t(a.offset) + a.size);
    a.paper = w;
    a.printable = w;
    a.physical = w;
}

void MoveOffset(TStockAxis& a, bool sheets, int64_t value)
{
    a.offset = Clamp32(std::clamp<int64_t>(value, 0, LargestLength));
    const int64_t limit = sheets ? a.physical : a.maxPaper;
    if (int64_t(a.offset) + a.size > limit)
        a.offset = Clamp32(std::max<int64_t>(0, limit - a.size));
    if (sheets)
        FitGap(a);
    else
        FollowRoll(a);
}

void MoveSize(TStockAxis& a, bool sheets, int64_t value)
{
    a.size = Clamp32(std::clamp<int64_t>(value, SmallestLabel, LargestLength));
    const int64_t limit = sheets ? a.physical : a.maxPaper;
    if (int64_t(a.offset) + a.size > limit)
        a.size = Clamp32(std::max<int64_t>(SmallestLabel, limit - a.offset));
    if (sheets)
        FitGap(a);
    else
        FollowRoll(a);
    if (a.corner > a.size)
        a.corner = a.size;
}

// The labels that fit across (or down) the paper.
int32_t FittingCount(const TStockAxis& a)
{
    const int64_t pitch = int64_t(a.size) + a.gap;
    if (pitch <= 0)
        return 1;
    const int64_t count = (int64_t(a.physical) - a.size - a.offset) / pitch + 1;
    return int32_t(std::clamp<int64_t>(count, 1, 1000));
}

} // namespace

void TLabel::MoveStockEdge(int handle, POINT delta)
{
    TLabelSettings& s = Settings;
    const SIZE d = DeviceToLogicalSize(ScreenScale, delta.x, delta.y);
    const int64_t start = EdgeStartValue;
    const bool sheets = s.Sheets != 0;
    TStockAxis x{s.LabelOffset.X, s.LabelSize.X, s.Gap.X,      s.LabelCount.X,  s.Corner.X,
                 s.PaperSize.X,   s.PaperSize2.X, s.PaperSize.X, MaxPaperExtent.cx};
    TStockAxis y{s.LabelOffset.Y, s.LabelSize.Y, s.Gap.Y,      s.LabelCount.Y,  s.Corner.Y,
                 s.PaperSize.Y,   s.PaperSize2.Y, s.PaperSize.Y, MaxPaperExtent.cy};
    switch (handle) {
    case StockHandleOffsetX: MoveOffset(x, sheets, start + d.cx); break;
    case StockHandleOffsetY: MoveOffset(y, sheets, start + d.cy); break;
    case StockHandleWidth: MoveSize(x, sheets, start + d.cx); break;
    case StockHandleHeight: MoveSize(y, sheets, start + d.cy); break;
    case StockHandleGapX:
        if (sheets) {
            x.gap = Clamp32(std::clamp<int64_t>(start + d.cx, 0, LargestLength));
            FitGap(x);
        }
        break;
    case StockHandleGapY:
        if (sheets) {
            y.gap = Clamp32(std::clamp<int64_t>(start + d.cy, 0, LargestLength));
            FitGap(y);
        }
        break;
    case StockHandleCornerX: x.corner = Clamp32(std::clamp<int64_t>(start + 2 * int64_t(d.cx), 0, x.size)); break;
    case StockHandleCornerY: y.corner = Clamp32(std::clamp<int64_t>(start + 2 * int64_t(d.cy), 0, y.size)); break;
    default: return;
    }
    if (sheets) {
        x.count = FittingCount(x);
        y.count = FittingCount(y);
    }
    s.SetupUnits(GetUnitType());
}

void TLabel::ApplyPaperSizeToDevMode()
{
    StockDragActive = false;
    if (Settings.PaperSize.X == DragStartPaper.cx && Settings.PaperSize.Y == DragStartPaper.cy)
        return;
    if (!Settings.Sheets) {
        // The device mode takes the printable size in tenths of a
        // millimetre, width and length swapped in landscape.
        TDevModeBuffer mode = printer_.CopyDevMode();
        if (DEVMODE* dm = mode.Get()) {
            const bool landscape = dm->dmOrientation == 2;
            const auto tenths = [](int32_t length) { return short(std::clamp(length / 10, 0, 32767)); };
            dm->dmPaperWidth = tenths(landscape ? Settings.PaperSize2.Y : Settings.PaperSize2.X);
            dm->dmPaperLength = tenths(landscape ? Settings.PaperSize2.X : Settings.PaperSize2.Y);
            printer_.SetDevMode(mode);
        }
    }
    UpdateScrollRange(2);
}

// ---------------------------------------------------------------- stock-edit mode and its bar

void TLabel::SetStockMode(bool on)
{
    StockEditing = on ? 1 : 0;
    if (!ViewData)
        return;
    if (on) {
        ZoomToFit(2);
        UpdateScrollRange(2);
        Views.DimensionsBar(TDimensionsBarChange::Show);
    } else {
        Views.DimensionsBar(TDimensionsBarChange::Hide);
    }
}

void TLabel::RefreshDimensionsBar()
{
    if (ViewData)
        Views.DimensionsBar(TDimensionsBarChange::Update);
}
