// Fitting the view to the label. The view shows a canvas 31 paper widths
// wide and 31 paper heights high with the paper in the middle (15 paper
// sizes of margin on each side), so that the user can scroll well past the
// paper's edges. These operations keep the zoom, the scroll range and the
// scroll position consistent with that canvas, and run the label setup
// wizard with a refit afterwards.
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/services/ApplicationState.h"

#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDocument.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int CanvasPapers = 31;
constexpr int MarginPapers = 15;

} // namespace

void TLabel::ZoomToFit(int fitMode)
{
    FitMode = fitMode;
    TLabelViewport g;
    if (fitMode == 0 || !Views.Viewport(g))
        return;
    int64_t width = 0, height = 0;
    if (fitMode == 1 || fitMode == 2) {
        width = fitMode == 1 ? Settings.LabelSize.X : Settings.PaperSize.X;
        height = fitMode == 1 ? Settings.LabelSize.Y : Settings.PaperSize.Y;
        if (IsStock() || StockEditing) {
            width += 4000;
            height += 4000;
        }
    } else {
        const RECT all = GetObjectsRect(false);
        width = int64_t(all.right) - all.left;
        height = int64_t(all.bottom) - all.top;
    }
    const int64_t areaWidth = g.width - g.xUnit;
    const int64_t areaHeight = g.height - g.yUnit;

    TXY at100 = ScreenScale;
    at100.zoom = 100;
    const auto candidate = [](int64_t client, int64_t device) {
        const int64_t divisor = device == -15 ? 1 : device + 15;
        if (divisor <= 0)
            return int64_t(32767);
        return std::min<int64_t>(client * 100 / divisor, 32767);
    };
    const int64_t deviceWidth = LogicalToDevice(at100, int32_t(std::clamp<int64_t>(width, -MaxObjectCoordinate, MaxObjectCoordinate)), true);
    const int64_t deviceHeight =
        LogicalToDevice(at100, int32_t(std::clamp<int64_t>(height, -MaxObjectCoordinate, MaxObjectCoordinate)), false);
    const int64_t zoom = std::min(candidate(areaWidth, deviceWidth), candidate(areaHeight, deviceHeight));
    zoom_ = int(std::clamp<int64_t>(zoom, MinFitZoom, MaxFitZoom));
    ScreenScale.zoom = zoom_;
}

void TLabel::UpdateScrollRange(int centring)
{
    TLabelViewport g;
    if (!Views.Shown() || !Views.Viewport(g))
        return;
    if (OnScreenEdit)
        OnScreenEdit->HideCaret();

    // The canvas at the current zoom; while it does not cover the client
    // area (and leave at least one unit of units to scroll) the zoom grows,
    // up to its upper bound.
    int64_t canvasWidth = 0, canvasHeight = 0;
    SIZE paper{};
    const auto measure = [&] {
        TXY scale = ScreenScale;
        scale.zoom = zoom_;
        paper = LogicalToDeviceSize(scale, Settings.PaperSize.X, Settings.PaperSize.Y);
        canvasWidth = int64_t(CanvasPapers) * paper.cx;
        canvasHeight = int64_t(CanvasPapers) * paper.cy;
    };
    measure();
    while ((canvasWidth < g.width || canvasHeight < g.height) && zoom_ < MaxFitZoom) {
        ++zoom_;
        measure();
    }
    while (((canvasWidth - g.width) / g.xUnit < g.xUnit || (canvasHeight - g.height) / g.yUnit < g.yUnit) &&
           zoom_ < MaxFitZoom) {
        ++zoom_;
        measure();
    }
    ScreenScale.zoom = zoom_;

    // The label's origin on the canvas: the margin of 15 paper sizes and
    // the label offsets.
    const SIZE offset = LogicalToDeviceSize(ScreenScale, Settings.LabelOffset.X, Settings.LabelOffset.Y);
    ViewMargin = POINT{int32_t(int64_t(MarginPapers) * paper.cx + offset.cx),
                       int32_t(int64_t(MarginPapers) * paper.cy + offset.cy)};

    const int64_t marginX = int64_t(MarginPapers) * Settings.PaperSize.X;
    const int64_t marginY = int64_t(MarginPapers) * Settings.PaperSize.Y;
    switch (centring) {
    case 1:
        ScrollOrigin = POINT{int32_t(marginX + Settings.LabelOffset.X + Settings.LabelSize.X / 2),
                             int32_t(marginY + Settings.LabelOffset.Y + Settings.LabelSize.Y / 2)};
        break;
    case 2:
        ScrollOrigin = POINT{int32_t(marginX + Settings.PaperSize.X / 2), int32_t(marginY + Settings.PaperSize.Y / 2)};
        break;
    case 3: {
        const RECT all = GetObjectsRect(false);
        ScrollOrigin = POINT{int32_t(marginX + (int64_t(all.left) + all.right) / 2),
                             int32_t(marginY + (int64_t(all.top) + all.bottom) / 2)};
        break;
    }
    default:
        break;
    }

    const long rangeX = long(std::max<int64_t>(0, (canvasWidth - g.width) / g.xUnit));
    const long rangeY = long(std::max<int64_t>(0, (canvasHeight - g.height) / g.yUnit));
    const POINT origin = LogicalToDevicePoint(ScreenScale, ScrollOrigin.x, ScrollOrigin.y);
    const long positionX = long(std::max<int64_t>(0, origin.x - (g.width - g.xUnit) / 2) / g.xUnit);
    const long positionY = long(std::max<int64_t>(0, origin.y - (g.height - g.yUnit) / 2) / g.yUnit);
    if (g.scroller) {
        // The view's scroller takes the range and the position, which it
        // keeps within the range less a page.
        const long x = std::clamp(positionX, 0L, std::max(0L, rangeX - g.xPage));
        const long y = std::clamp(positionY, 0L, std::max(0L, rangeY - g.yPage));
        ViewScroll = POINT{int32_t(x * g.xUnit), int32_t(y * g.yUnit)};
        Views.Scrolled(rangeX, rangeY, x, y);
    } else {
        ViewScroll = POINT{int32_t(std::min(positionX, rangeX) * g.xUnit), int32_t(std::min(positionY, rangeY) * g.yUnit)};
    }
    Views.Changed();

    // Texts and barcodes measure themselves again at the new zoom.
    for (TObject* object : objects_)
        if (object->Type == ObjectText || object->Type == ObjectBarcode)
            object->NeedsRecalc = 1;
    if (OnScreenEdit)
        OnScreenEdit->ShowCaret();
}

void TLabel::SyncScrollOrigin()
{
    TLabelViewport g;
    if (!Views.Viewport(g))
        return;
    long xPos = 0, yPos = 0;
    if (g.scroller) {
        xPos = g.xPos;
        yPos = g.yPos;
    } else {
        xPos = ViewScroll.x / g.xUnit;
        yPos = ViewScroll.y / g.yUnit;
    }
    const int64_t x = g.width / 2 + int64_t(xPos) * g.xUnit;
    const int64_t y = g.height / 2 + int64_t(yPos) * g.yUnit;
    ScrollOrigin = DeviceToLogicalPoint(ScreenScale, int32_t(x), int32_t(y));
}

POINT TLabel::GetScrollOriginOnPaper() const
{
    return POINT{int32_t(ScrollOrigin.x - int64_t(MarginPapers) * Settings.PaperSize.X),
                 int32_t(ScrollOrigin.y - int64_t(MarginPapers) * Settings.PaperSize.Y)};
}

void TLabel::RefitAfterSetup(SIZE labelSize, SIZE printableSize, SIZE paperSize)
{
    const auto same = [](SIZE a, const TSizePair& b) { return a.cx == b.X && a.cy == b.Y; };
    int centring = 0;
    if (!same(labelSize, Settings.LabelSize) || !same(printableSize, Settings.PaperSize2) ||
        !same(paperSize, Settings.PaperSize)) {
        centring = DeskTop.GetDefaultFitMode();
        ZoomToFit(centring);
    }
    UpdateScrollRange(centring);
}

int TLabel::ShowLabelSetup()
{
    // The first setup of a new label fits the label to the printer's paper;
    // a stock has sizes of its own (its labels, gaps and counts), which its
    // setup shows and keeps.
    const bool pending = LabelSetupPending != 0 && !IsStock();
    LabelSetupPending = 0;
    std::string caption;
    if (IsStock())
        LoadStringById(nullptr, 7502, caption);
    const SIZE labelSize{Settings.LabelSize.X, Settings.LabelSize.Y};
    const SIZE printableSize{Settings.PaperSize2.X, Settings.PaperSize2.Y};
    const SIZE paperSize{Settings.PaperSize.X, Settings.PaperSize.Y};
    // The wizard may change the printer: the label's printer context goes,
    // and the unmirrored offsets come back while the wizard shows them.
    bool reversed = false;
    const auto beforeRun = [&] {
        DropPrinterContext();
        reversed = Settings.IsColumnOrderReversed();
        if (reversed)
            Settings.RestoreOffsets();
    };
    int result = TLabelWindows::WizardCancelled;
    if (TLabelWindows* windows = Windows()) {
        result = windows->RunLabelSetup(*this, pending, caption, beforeRun);
    } else {
        RunLog("....Label without windows: no label setup\r\n");
        beforeRun();
    }
    if (result == TLabelWindows::WizardCancelled && !PrinterDC)
        MakePrinterContext();
    if (result == TLabelWindows::WizardAccepted) {
        if (reversed) {
            Settings.SaveOffsets();
            Settings.MirrorHorizontalOffset();
        }
        RefitAfterSetup(labelSize, printableSize, paperSize);
        if (Document)
            Document->SetDirty(true);
        Views.SetupApplied(GetUnitType());
    }
    ShowSideStatus();
    RefreshObjects();
    return result;
}
