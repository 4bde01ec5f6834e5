#include "designer/model/printing/FixedLayer.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPaint.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/devices/TSVisor.h"
#include "platform/framework/TDC.h"

#include <algorithm>
#include <cstring>

namespace {

// How far a variable object's drawing may reach past its frame (label
// units, 0.01 mm): overhanging glyphs, a text's value grown since the frame
// was measured.
constexpr int32_t DrawingReach = 100;

bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Grown(RECT r, int32_t by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

// What an object covers: a box without a fill only its four edges.
std::vector<RECT> Footprint(const TObject& object)
{
    const RECT r = object.Rect;
    if (object.Type == ObjectBox) {
        const auto* box = dynamic_cast<const TRectangle*>(&object);
        if (box && box->FillPattern == ShapeFillNone && !box->WhiteArea && !box->RoundCorners &&
            box->EdgeWidth >= 0 && box->EdgeHeight >= 0 && 2 * box->EdgeWidth < r.right - r.left &&
            2 * box->EdgeHeight < r.bottom - r.top) {
            const int32_t w = box->EdgeWidth, h = box->EdgeHeight;
            return {RECT{r.left, r.top, r.right, r.top + h}, RECT{r.left, r.bottom - h, r.right, r.bottom},
                    RECT{r.left, r.top, r.left + w, r.bottom}, RECT{r.right - w, r.top, r.right, r.bottom}};
        }
    }
    return {r};
}

// Restores the paint hook on every way out.
class THookScope {
public:
    explicit THookScope(std::function<bool(TObject&)> hook) { TLabelPaintHooks::OnPageAlready = std::move(hook); }
    ~THookScope() { TLabelPaintHooks::OnPageAlready = nullptr; }
    THookScope(const THookScope&) = delete;
    THookScope& operator=(const THookScope&) = delete;
};

} // namespace

bool TFixedLayer::TKey::operator==(const TKey& o) const
{
    return Origin.x == o.Origin.x && Origin.y == o.Origin.y && Band.left == o.Band.left && Band.top == o.Band.top &&
           Band.right == o.Band.right && Band.bottom == o.Band.bottom && Side == o.Side && Face == o.Face &&
           Pass == o.Pass && Width == o.Width && Height == o.Height;
}

void TFixedLayer::Reset()
{
    decided_ = usable_ = haveLayer_ = false;
    fixed_.clear();
    texts_.clear();
    baseTexts_.clear();
    raster_ = QImage();
    layerPages_ = 0;
}

bool TFixedLayer::IsFixed(const TLabel& label, const TObject& object)
{
    (void)label;
    switch (object.Type) {
    case ObjectInverseBox:   // drawn against what lies beneath
    case ObjectOle:
    case ObjectGroup:
        return false;
    default:
        break;
    }
    return !object.Var && object.VarId == 0 && object.DataSource == DataSourceOwn && !object.Group &&
           !object.MarkerLine && !object.Anchor.IsAnchoredToObject() && object.State == ObjectStateNormal &&
           !object.PrinterCounter && !object.PrinterSideVariable && !object.PrinterClock &&
           object.EditState != EditMoving && object.EditState != EditResizing && object.EditState != EditInPlace;
}

bool TFixedLayer::Decide(TLabel& label)
{
    decided_ = true;
    usable_ = false;
    fixed_.clear();
    // The background is drawn beneath everything, inverse boxes combine
    // with what lies beneath them, and the driver's first output mode
    // combines objects: the layer is for labels without these.
    const TSVisor& svisor = label.GetSVisor();
    const bool combining =
        svisor.IsActive() && svisor.FeatureFlags.PrintMode == 1 && !(svisor.IsDriverObjectMode() && label.Settings.OpaqueOutput);
    const bool background = label.BackgroundPresent && label.PrintBackground &&
                            (label.Background || label.GetBackgroundPicture());
    // A label whose length follows its contents moves the objects anchored
    // to its end.
    if (combining || background || label.OnScreenEdit || label.PaintMode != 0 || label.CopyInProgress ||
        label.Settings.VariableLength)
        return false;
    for (const TObject* object : label.GetZOrder())
        if (IsFixed(label, *object))
            fixed_.emplace(object, Footprint(*object));
    usable_ = !fixed_.empty();
    return usable_;
}

bool TFixedLayer::OrderHolds(const TLabel& label) const
{
    std::vector<RECT> variable;
    for (const TObject* object : label.GetZOrder()) {
        const auto kept = fixed_.find(object);
        if (kept == fixed_.end()) {
            variable.push_back(Grown(object->Rect, DrawingReach));
            continue;
        }
        for (const RECT& v : variable)
            for (const RECT& part : kept->second)
                if (Meets(v, part))
                    return false;
    }
    return true;
}

bool TFixedLayer::KeepInkedRows(const QImage& page)
{
    auto white = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
        return true;
    };
    int top = 0, bottom = page.height() - 1;
    while (top <= bottom && white(top))
        ++top;
    while (bottom >= top && white(bottom))
        --bottom;
    rasterTop_ = top;
    raster_ = QImage();
    if (top > bottom)
        return true;
    QImage rows = NewPageImage(page.width(), bottom - top + 1, page.format());
    if (rows.isNull())
        return false;
    const size_t bytes = size_t(std::min(rows.bytesPerLine(), page.bytesPerLine()));
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(rows.scanLine(y), page.constScanLine(top + y), bytes);
    rows.setDotsPerMeterX(page.dotsPerMeterX());
    rows.setDotsPerMeterY(page.dotsPerMeterY());
    raster_ = std::move(rows);
    return true;
}

TFixedLayer::TKey TFixedLayer::KeyOf(const TLabel& label, const RECT& band, const QSize& page) const
{
    TKey key;
    key.Origin = label.DrawingOrigin;
    key.Band = band;
    key.Side = label.Settings.CurrentSide;
    key.Face = label.Settings.CurrentFace;
    key.Pass = label.Settings.CurrentPass;
    key.Width = page.width();
    key.Height = page.height();
    return key;
}

void TFixedLayer::Paint(TLabel& label, TDC& dc, RECT& band, const TDrawPass& pass)
{
    if (!decided_)
        Decide(label);
    const HDC hdc = dc.GetHDC();
    const QSize size = usable_ ? PageRasterSize(hdc) : QSize();
    if (size.isEmpty() || !OrderHolds(label)) {
        label.Paint(dc, band, pass);
        return;
    }
    const TKey key = KeyOf(label, band, size);
    if (haveLayer_ && key == key_) {
        // The page is white: only the rows the layer inks are put back
        // (the context puts back only what the last page drew over them).
        if (!raster_.isNull() && !PutPageBase(hdc, raster_, rasterTop_, &baseTexts_)) {
            label.Paint(dc, band, pass);
            return;
        }
        ++layerPages_;
    } else {
        // The kept objects alone first, their texts kept per object.
        texts_.clear();
        {
            THookScope hook([&](TObject& object) {
                if (!fixed_.count(&object))
                    return true;
                SetPageTextCapture(hdc, &texts_[&object]);
                return false;
            });
            label.Paint(dc, band, pass);
            SetPageTextCapture(hdc, nullptr);
        }
        const QImage* page = GetPageRaster(hdc);
        if (!page) {
            haveLayer_ = false;
            return;
        }
        if (KeepInkedRows(*page)) {
            // The layer's texts in the order they were drawn.
            baseTexts_.clear();
            for (const TObject* object : label.GetZOrder()) {
                const auto texts = texts_.find(object);
                if (texts != texts_.end())
                    baseTexts_.insert(baseTexts_.end(), texts->second.begin(), texts->second.end());
            }
            // This page too starts from the layer: the page holds only the
            // layer yet.
            if (!raster_.isNull())
                MarkPageBase(hdc, raster_, rasterTop_, &baseTexts_);
            key_ = key;
            haveLayer_ = true;
        } else {
            // Without memory for the layer's rows every later page is drawn
            // in full; this one holds the layer already.
            usable_ = false;
            haveLayer_ = false;
        }
    }
    // Then the rest, the kept objects' texts going to the device where the
    // objects would have been drawn.
    THookScope hook([&](TObject& object) {
        if (!fixed_.count(&object))
            return false;
        const auto texts = texts_.find(&object);
        if (texts != texts_.end())
            ReplayPageBaseTexts(hdc, texts->second);
        return true;
    });
    label.Paint(dc, band, pass);
}
