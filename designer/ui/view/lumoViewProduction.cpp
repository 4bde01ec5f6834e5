// The production preview of the label view: while a simulation runs, the
// view shows the page the run has prepared. The sheet with its labels is
// painted first; then each label of the page, in the label order and past
// the skipped positions, is painted at its cell with the values the run
// puts into the objects for that position.
#include "designer/ui/view/lumoView.h"

#include "components/lgood/TDeviceScale.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/view/TStockView.h"
#include "platform/framework/TDC.h"

namespace {

// The preview states kept in the label while the view paints.
constexpr int32_t PreviewIdle = 0;
constexpr int32_t PreviewSheet = 1;
constexpr int32_t PreviewLabels = 2;
constexpr int32_t PreviewStopped = 3;

// Steps of the label order that never reach the end cell are taken as one
// step forward, so that a damaged order cannot loop.
int32_t StepToward(int32_t from, int32_t to, int32_t step)
{
    if (step == 0 || (to - from) * step < 0)
        return from < to ? 1 : -1;
    return step;
}

} // namespace

void lumoView::PaintProductionPreview(TDC& dc, RECT& rect)
{
    TLabel* label = ViewData.GetLabel(false);
    if (!label || !Production || label->PaintMode == PreviewStopped)
        return;
    label->PreviewLabelCount = ProductionLabelCount;
    label->PaintMode = PreviewSheet;
    PaintLabelSheet(dc, label, rect, Production);
    label->PaintMode = PreviewLabels;

    TLabelOrder order;
    label->Settings.GetLabelOrder(order);
    const TProductionParams* params = Production->GetParams();
    const int32_t skip = params ? params->SkipLabels : 0;
    const TLabelSettings& s = label->Settings;
    // The cells lie where the printout puts them: an even processing order
    // walks the columns inside each row (the inner index steps across), an
    // odd one the rows inside each column (the inner index steps down).
    const bool rowsInside = s.LabelProcessingOrder % 2 != 0;
    const POINT savedMargin = label->ViewMargin;
    const int32_t rowStep = StepToward(order.Start.Y, order.End.Y, order.Step.Y);
    const int32_t columnStep = StepToward(order.Start.X, order.End.X, order.Step.X);
    int32_t count = 0;
    bool done = order.Start.Y == order.End.Y || order.Start.X == order.End.X;
    for (int32_t outer = order.Start.Y; !done && outer != order.End.Y; outer += rowStep) {
        for (int32_t inner = order.Start.X; inner != order.End.X; inner += columnStep) {
            if (++count > ProductionLabelCount) {
                done = true;
                break;
            }
            if (count <= skip)
                continue;
            const int result = Production->UpdateObjects(count - 1);
            if (result != 0) {
                // The rest of this row stays empty; the next row goes on.
                label->PaintMode = PreviewStopped;
                ShowMessageById(GetHandle(), result);
                break;
            }
            const int64_t column = rowsInside ? outer : inner;
            const int64_t row = rowsInside ? inner : outer;
            const int32_t x = int32_t(column * (int64_t(s.LabelSize.X) + s.Gap.X));
            const int32_t y = int32_t(row * (int64_t(s.LabelSize.Y) + s.Gap.Y));
            const RECT offset = LogicalToDeviceRect(label->ScreenScale, 0, 0, x, y);
            // The label drawn further right and down: its origin moves back.
            label->ViewMargin = POINT{savedMargin.x + offset.right, savedMargin.y + offset.bottom};
            PaintLabelSheet(dc, label, rect, Production);
            label->ViewMargin = savedMargin;
        }
    }
    if (label->PaintMode != PreviewStopped)
        label->PaintMode = PreviewIdle;
}
