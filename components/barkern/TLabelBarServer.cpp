/*
 * Measures, resizes, paints, describes and stores barcodes for a label, working on a TBarcodeData
 * record and its text. The measuring and drawing methods get their geometry from LayoutBarcode and
 * apply the record's quarter turns afterwards. ProcessBarcode leaves the resolution and the module
 * counts of its layout in the record; PaintBarcode, GetAdvancedError and ResizeBarcode pick them
 * up and have fallbacks for a record not measured yet. The printer set with SetPrinter decides
 * whether ProcessBarcode also attaches a definition for the driver.
 */
#include "components/barkern/TLabelBarServer.h"

#include "components/barkern/BarcodeLayout.h"
#include "components/lgood/TIO.h"
#include "platform/win/codepage/CodePage.h"

#include <zint.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

// Version of the engine's layout record (SaveBarcode).
constexpr uint32_t kLayoutRecordVersion = 1;

// Module widths (micrometres) the standards of the kind groups allow.
struct TModuleRange {
    LONG Min;
    LONG Max;
    LONG MinBarHeight; // linear kinds; 0 for the others
};

// A zero bar height makes BarcodeStandard keep the record's own bar height, skip the height check
// and report a finite largest height.
TModuleRange StandardRange(const TBarcodeKindInfo& k)
{
    switch (k.Group) {
    case TBarcodeInfo::Retail: return {264, 660, 0};
    case TBarcodeInfo::Gs1Logistics: return {250, 1016, 5000};
    case TBarcodeInfo::TwoD: return {250, 1500, 0};
    case TBarcodeInfo::Mail: return {300, 1000, 0};
    default: return {190, 1500, 5000};
    }
}

// Dots per inch win when given; otherwise 8 dots per millimetre, for example, give 203.2, rounded
// to 203. The result is 0 when neither is set, and callers have to allow for that.
int ResolutionX(const TXY& xy) { return xy.dotsPerInchX > 0 ? xy.dotsPerInchX : int(std::lround(xy.dotsPerMmX * 25.4)); }
int ResolutionY(const TXY& xy) { return xy.dotsPerInchY > 0 ? xy.dotsPerInchY : int(std::lround(xy.dotsPerMmY * 25.4)); }

// The layout's size after the record's rotation.
TLSize Rotated(const TBarLayout& l, int rotation)
{
    // Only an odd number of quarter turns swaps the sides; a half turn keeps them.
    return rotation & 1 ? TLSize{l.Height, l.Width} : TLSize{l.Width, l.Height};
}

// Maps points of the unrotated layout (dots at the layout's resolution) to
// device coordinates inside a rectangle, turning them counter-clockwise by
// the quarter turns of the record.
struct TPlacement {
    double Left, Top, ScaleX, ScaleY;
    double W, H; // unrotated layout size
    int Rotation;

    // Works with y growing downwards. With Rotation 1 the top right corner (W, 0) lands on (0, 0)
    // and the top left corner on (0, W), which is a counter-clockwise turn. The scales apply after
    // the turn, so ScaleX belongs to the device's horizontal axis whatever the rotation.
    void Map(double x, double y, double& dx, double& dy) const
    {
        double rx, ry;
        switch (Rotation & 3) {
        case 1: rx = y; ry = W - x; break;
        case 2: rx = W - x; ry = H - y; break;
        case 3: rx = H - y; ry = x; break;
        default: rx = x; ry = y; break;
        }
        dx = Left + rx * ScaleX;
        dy = Top + ry * ScaleY;
    }
    // A turn can make either corner the upper left one, hence the minimum and maximum. Edges are
    // rounded rather than widths, so that bars sharing an edge meet on the same dot without a gap
    // or overlap.
    RECT MapRect(double x, double y, double w, double h) const
    {
        double ax, ay, bx, by;
        Map(x, y, ax, ay);
        Map(x + w, y + h, bx, by);
        RECT r{LONG(std::lround(std::min(ax, bx))), LONG(std::lround(std::min(ay, by))),
               LONG(std::lround(std::max(ax, bx))), LONG(std::lround(std::max(ay, by)))};
        return r;
    }
    POINT MapPoint(double x, double y) const
    {
        double dx, dy;
        Map(x, y, dx, dy);
        return POINT{LONG(std::lround(dx)), LONG(std::lround(dy))};
    }
};

std::string DriverDefinitionText(const TBarcodeData& data, const std::u16string& text, const TBarLayout& l)
{
    // Besides the kind, the symbol as the printer encodes it: symbology,
    // input mode, ECI, size option and quiet zones of the encoder, and its
    // data in hexadecimal.
    std::string symbol;
    if (const zint_symbol* s = l.Symbol.get()) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // The bytes are taken as unsigned: a negative char would give a negative index into
        // digits. A byte 0x4A becomes "4a".
        for (unsigned char c : l.Encoded) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        symbol = " SYMBOLOGY=" + std::to_string(s->symbology) + " INPUT=" + std::to_string(s->input_mode) +
                 " ECI=" + std::to_string(s->eci) + " OPTION2=" + std::to_string(s->option_2) +
                 " QUIET=" + std::to_string((s->output_options & BARCODE_QUIET_ZONES) ? 1 : 0) + " ENCODED=" + hex;
    }
    // TEXT is 0 when the layout has no text line, whatever position the record asks for. DATA
    // stands last because its text goes in unescaped and may itself hold blanks or equal signs.
    return "BARCODE KIND=" + std::to_string(data.Kind) + " MODULE=" + std::to_string(l.ModuleX) +
           " HEIGHT=" + std::to_string(l.BarsHeight) + " ROTATION=" + std::to_string(data.Rotation & 3) +
           " TEXT=" + std::to_string(l.Text.empty() ? 0 : data.TextPosition) + symbol + " DATA=" + WideToUtf8(text);
}

} // namespace

std::u16string BarcodeText(const WCHAR* text, int length)
{
    if (!text)
        return {};
    // A negative length means zero-terminated text. Any other length is taken as it is, zero
    // characters included, so the caller must supply that many.
    if (length < 0) {
        size_t n = 0;
        while (text[n])
            ++n;
        return std::u16string(text, n);
    }
    return std::u16string(text, size_t(length));
}

TLabelBarServer::TLabelBarServer(TBarServerBase* engine) : engine_(engine) {}

TLabelBarServer::~TLabelBarServer() = default;

// Records already measured keep their old printer answer until ProcessBarcode runs on them again.
// A null name means no printer.
void TLabelBarServer::SetPrinter(const char* deviceName, bool useDriverFeatures)
{
    printerName_ = deviceName ? deviceName : "";
    useDriverFeatures_ = useDriverFeatures;
}

// An unknown kind leaves both defaults as they were. The variant is stored without a check.
bool TLabelBarServer::SetDefaultBarcode(int kind, int variant)
{
    if (!FindBarcodeKind(kind))
        return false;
    defaultKind_ = kind;
    defaultVariant_ = variant;
    return true;
}

void TLabelBarServer::SetDefaults(const TXY& xy, TBarcodeData& data)
{
    TBarcodeData fresh;
    const TBarcodeKindInfo* k = FindBarcodeKind(defaultKind_);
    // Kind 24 has to stay in the kind table, because k is dereferenced from here on.
    if (!k)
        k = FindBarcodeKind(24);
    fresh.Kind = k->Kind;
    fresh.Variant = defaultVariant_;
    fresh.KindName = k->Name;
    fresh.FormatId = k->FormatID;
    fresh.QuietZones = engine_ && engine_->GetQuietZones() ? 1 : 0;
    // ProcessBarcode sets the same mask by the same expression; the two must change together.
    fresh.HandleMask = KindHasFixedSize(*k) ? 0 : KindIsTwoDimensional(*k) ? 0x55 : 0xFF;
    int dpi = ResolutionY(xy) > 0 ? ResolutionY(xy) : 300;
    fresh.FontResolution = dpi;
    // 8 points.
    fresh.TextFont = MakeLogFont("Arial", -LONG(std::lround(8.0 * dpi / 72.0)));
    data = fresh;
}

void TLabelBarServer::UpdatePrinterAnswer(TBarcodeData& data, const std::u16string&) const
{
    // All three must hold: a printer is named, its features are wanted and it can print the kind.
    // The refused flags are set only if the record asks for the printer element, so a plain
    // graphic barcode is never marked as refused.
    bool canPrint = !printerName_.empty() && useDriverFeatures_ && KindPrintableByPrinter(data.Kind);
    data.EngineAnswer = canPrint ? 1 : 0;
    data.PrinterElementRefused = data.PrinterElement && !canPrint ? 1 : 0;
    data.PrinterClockAllowed = canPrint ? 1 : 0;
    data.PrinterClockRefused = data.PrinterElementRefused;
}

// Lays the text out at the device resolution, then fills in the record, the size in logical units
// and the allowed sizes of both axes. If the layout fails, its code is returned before any of
// these are set.
int TLabelBarServer::ProcessBarcode(const TXY& xy, TBarcodeData& data, const WCHAR* text, int length,
                                    TAxisData& x, TAxisData& y, TLSize& size)
{
    std::u16string t = BarcodeText(text, length);
    TBarLayout layout;
    std::string message;
    const int dpiX = ResolutionX(xy), dpiY = ResolutionY(xy);
    int r = LayoutBarcode(engine_, data, t, dpiX, dpiY, xy.zoom, layout, message);
    if (r != BarcodeOk)
        return r;

    const TBarcodeKindInfo* k = FindBarcodeKind(data.Kind);
    data.KindName = k->Name;
    data.HandleMask = KindHasFixedSize(*k) ? 0 : KindIsTwoDimensional(*k) ? 0x55 : 0xFF;
    // The zoom is folded into the stored resolution: 300 dpi at zoom 200 is kept as 600. Whoever
    // lays out with these values must therefore pass a zoom of 100.
    data.LayoutDpiX = dpiX * xy.zoom / 100;
    data.LayoutDpiY = dpiY * xy.zoom / 100;
    data.LayoutModulesWide = layout.UnitsWide;
    data.LayoutModulesHigh = layout.UnitsHigh;

    TLSize dots = Rotated(layout, data.Rotation);
    // The conversion comes after the rotation, since the horizontal and vertical scales of the
    // device may differ.
    size.cx = DeviceToLogical(xy, dots.cx, true);
    size.cy = DeviceToLogical(xy, dots.cy, false);

    // Allowed sizes before rotation: whole module widths in dots.
    int32_t steps[kBarMaxModuleSteps];
    for (int i = 0; i < kBarMaxModuleSteps; ++i)
        steps[i] = i + 1;
    x.Value1 = std::max(1, int(std::lround(layout.UnitsWide)));
    x.Value2 = 0;
    x.Value3 = 0;
    x.Value4 = 0;
    // A kind of fixed size offers just its present module width, so there is no other size to
    // choose.
    if (KindHasFixedSize(*k)) {
        const int32_t only = layout.ModuleX;
        x.SetValues(&only, 1);
    } else {
        x.SetValues(steps, kBarMaxModuleSteps);
    }
    y.Value2 = 0;
    y.Value4 = 0;
    // Both axes of these kinds depend on the same module, so y takes over the steps of x; x has to
    // be filled first. Linear kinds get no steps for y, as their bar height is free above one
    // module.
    if (KindIsTwoDimensional(*k) || KindHasFixedSize(*k)) {
        y.Value1 = std::max(1, int(std::lround(layout.UnitsHigh)));
        y.Value3 = 0;
        y.SetValues(x.Steps.data(), x.StepCount);
    } else {
        y.Value1 = layout.ModuleY;  // the bars are at least one module high
        y.Value3 = layout.TextHeight;
        y.SetValues(nullptr, 0);
    }

    // What the printer makes of it, and its definition for the driver.
    UpdatePrinterAnswer(data, t);
    // The record owns this block. It is freed and cleared even when no new one follows, so a
    // record whose printer element was switched off does not keep an outdated definition.
    if (data.DriverDefinition)
        GlobalFree(data.DriverDefinition);
    data.DriverDefinition = nullptr;
    if (data.PrinterElement && data.EngineAnswer) {
        std::string def = DriverDefinitionText(data, t, layout);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, def.size() + 1);
        // If the allocation fails, the definition stays null and measuring still succeeds.
        if (block) {
            std::memcpy(GlobalLock(block), def.c_str(), def.size() + 1);
            GlobalUnlock(block);
            data.DriverDefinition = block;
        }
    }
    return BarcodeOk;
}

// Lays the barcode out again just to get the error message. The record comes by value, so the
// changed tolerance does not reach the caller. Returns the number of bytes written without the
// final zero; 0 also means that the layout succeeded or that there is no buffer.
int TLabelBarServer::GetAdvancedError(TBarcodeData data, const WCHAR* text, int length, char* buffer, int size,
                                      int)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    std::u16string t = BarcodeText(text, length);
    TBarLayout layout;
    std::string message;
    const int dpi = data.LayoutDpiX > 0 ? data.LayoutDpiX : 300;
    data.DesignTolerance = 0; // the reason for the real data
    if (LayoutBarcode(engine_, data, t, dpi, data.LayoutDpiY > 0 ? data.LayoutDpiY : dpi, 100, layout, message) ==
        BarcodeOk)
        return 0;
    // One byte is kept for the final zero: a buffer of 10 takes at most 9 bytes of the message.
    size_t n = std::min(message.size(), size_t(size - 1));
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
    return int(n);
}

// Lays the barcode out three times: as it is, with the narrowest and with the widest module of its
// group. Returns 1 for too small, 2 for too large and otherwise 0. An unknown kind or a failed
// layout gives 0 as well, and standard is then not filled. The sizes are in dots, not in logical
// units.
int TLabelBarServer::BarcodeStandard(const TXY& xy, TBarcodeData& data, const WCHAR* text, int length,
                                     TBarcodeStandard& standard, TBarServerBase*)
{
    const TBarcodeKindInfo* k = FindBarcodeKind(data.Kind);
    if (!k)
        return 0;
    std::u16string t = BarcodeText(text, length);
    const int dpiX = ResolutionX(xy), dpiY = ResolutionY(xy);
    TModuleRange range = StandardRange(*k);

    TBarLayout now, small, large;
    std::string message;
    if (LayoutBarcode(engine_, data, t, dpiX, dpiY, xy.zoom, now, message) != BarcodeOk)
        return 0;
    TBarcodeData d(data);
    d.ModuleWidth = range.Min;
    if (range.MinBarHeight)
        d.BarHeight = range.MinBarHeight;
    if (LayoutBarcode(engine_, d, t, dpiX, dpiY, xy.zoom, small, message) != BarcodeOk)
        return 0;
    d.ModuleWidth = range.Max;
    if (LayoutBarcode(engine_, d, t, dpiX, dpiY, xy.zoom, large, message) != BarcodeOk)
        return 0;
    standard.Minimum = Rotated(small, data.Rotation);
    standard.Maximum = Rotated(large, data.Rotation);
    // After an odd number of quarter turns the bars' height lies along cx, so the open limit goes
    // there.
    if (range.MinBarHeight) // linear kinds have no largest height
        (data.Rotation & 1 ? standard.Maximum.cx : standard.Maximum.cy) = INT32_MAX;

    const int minDots = MicronsToDots(range.Min, dpiX, xy.zoom);
    // At a coarse resolution the limit could round to 0, and then even a module of one dot would
    // count as too wide.
    const int maxDots = std::max(1, MicronsToDots(range.Max, dpiX, xy.zoom));
    if (now.ModuleX < minDots)
        return 1;
    if (now.ModuleX > maxDots)
        return 2;
    if (range.MinBarHeight && now.BarsHeight < MicronsToDots(range.MinBarHeight, dpiY, xy.zoom))
        return 1;
    return 0;
}

// Turns a wanted frame into a module width and, for kinds with a free height, a bar height. The
// stored layout values are not updated here, so the barcode has to be measured again afterwards.
int TLabelBarServer::ResizeBarcode(const TXY& xy, TBarcodeData& data, const TLSize& size, double reach)
{
    const TBarcodeKindInfo* k = FindBarcodeKind(data.Kind);
    if (!k)
        return BarcodeInvalidOption;
    const int dpiX = ResolutionX(xy), dpiY = ResolutionY(xy);
    if (dpiX <= 0 || dpiY <= 0 || xy.zoom <= 0)
        return BarcodeInvalidOption;
    // The wanted size before rotation, in dots.
    LONG wantW = LogicalToDevice(xy, (data.Rotation & 1) ? size.cy : size.cx, !(data.Rotation & 1));
    // With an odd rotation the unrotated height runs along the device's x axis, so size.cx is used
    // with the horizontal scale; for the width it is the other way round.
    LONG wantH = LogicalToDevice(xy, (data.Rotation & 1) ? size.cx : size.cy, data.Rotation & 1);

    // The symbol's width in modules does not depend on the module width:
    // it is the one of the last measuring, or of the kind's sample before
    // any. The sample also gives the height of the text line.
    TBarLayout layout;
    std::string message;
    TBarcodeData probe(data);
    probe.DesignTolerance = 1;
    // The sample has its own number of characters, so the record's fixed length must not apply to
    // it.
    probe.FixedLength = 0;
    probe.Length = 0;
    std::u16string sample(k->SampleData, k->SampleData + std::strlen(k->SampleData));
    // If even the sample cannot be laid out, the record stays unchanged and the call still reports
    // success.
    if (LayoutBarcode(engine_, probe, sample, dpiX, dpiY, xy.zoom, layout, message) != BarcodeOk)
        return BarcodeOk;
    const double units = std::max(1.0, data.LayoutModulesWide > 0 ? data.LayoutModulesWide : layout.UnitsWide);
    // Rounding down keeps the symbol inside the frame: 400 dots for 95 modules give 4.2, so 4. A
    // reach of 1.25 stretches this to 5.3 and so to 5; a reach below 1 counts as 1.
    int module = int(std::floor(double(wantW) * std::max(1.0, reach) / units));
    module = std::clamp(module, 1, kBarMaxModuleSteps);
    // At 300 dpi and zoom 100 this is 11.81, so a module of 4 dots is stored as 339 micrometres.
    const double dotsPerMm = double(dpiX) * xy.zoom / 100.0 / 25.4;
    // A module width that already gives these dots stays as it was set:
    // micrometres go through whole dots only when the size changes.
    if (ModuleDots(data.ModuleWidth, dpiX, xy.zoom) != module)
        data.ModuleWidth = std::clamp(LONG(std::lround(module * 1000.0 / dotsPerMm)), LONG(1), kBarMaxModuleWidth);

    // For the kinds left out here the module width alone is adjusted, and BarHeight stays as it
    // is.
    if (!KindIsTwoDimensional(*k) && !KindHasFixedSize(*k) && !(k->Flags & TBarcodeInfo::Postal)) {
        const int moduleY = ModuleDots(data.ModuleWidth, dpiY, xy.zoom);
        // The symbol is taller than its bars by its text line and by what
        // the kind adds below the bars (the guard bars of EAN and UPC reach
        // into the text): both are taken off the wanted height, in the new
        // module, so that the same frame gives the same bars again.
        const int probeBars =
            std::max(layout.ModuleY, MicronsToDots(std::min(probe.BarHeight, kBarMaxBarHeight), dpiY, xy.zoom));
        // Worked out in modules so that it carries over to the new width: 55 units high with bars
        // of 200 dots at 4 dots per module leave 5 modules, which become 15 dots at 3 dots per
        // module.
        const double addedModules =
            layout.ModuleY > 0 ? std::max(0.0, double(layout.UnitsHigh) - double(probeBars) / layout.ModuleY) : 0.0;
        // The text height includes a gap of one module below the bars. The sample's gap is
        // exchanged for one in the new module: 30 dots with a module of 4 become 29 with a module
        // of 3.
        const LONG text = layout.TextHeight > 0 ? layout.TextHeight - layout.ModuleY + moduleY : 0;
        const LONG added = LONG(std::lround(addedModules * moduleY));
        // A frame too low for text and additions still leaves bars of one module.
        LONG bars = std::max<LONG>(moduleY, wantH - text - added);
        const double dotsPerMmY = double(dpiY) * xy.zoom / 100.0 / 25.4;
        const int barsNow = std::max(moduleY, MicronsToDots(std::min(data.BarHeight, kBarMaxBarHeight), dpiY, xy.zoom));
        // As with the module width, the height is rewritten only when its dots change; otherwise
        // repeated resizing to the same frame would shift it by rounding.
        if (barsNow != bars)
            data.BarHeight = std::clamp(LONG(std::lround(bars * 1000.0 / dotsPerMmY)), LONG(1), kBarMaxBarHeight);
    }
    return BarcodeOk;
}

// Lays the barcode out at the resolution it was measured in and stretches the result into rect, so
// the drawing keeps the measured proportions even on a device of another resolution.
int TLabelBarServer::PaintBarcode(const TXY& xy, HDC dc, const RECT& rect, POINT origin, TBarcodeData& data,
                                  const WCHAR* text, int length)
{
    std::u16string t = BarcodeText(text, length);
    if (!dc)
        return BarcodeInvalidOption;
    // The barcode as it was measured, or at the output's own resolution.
    const int dpiX = data.LayoutDpiX > 0 ? data.LayoutDpiX : ResolutionX(xy) * xy.zoom / 100;
    const int dpiY = data.LayoutDpiY > 0 ? data.LayoutDpiY : ResolutionY(xy) * xy.zoom / 100;
    TBarLayout l;
    std::string message;
    // The zoom is 100 because both sources of the resolution already contain it.
    int r = LayoutBarcode(engine_, data, t, dpiX, dpiY, 100, l, message);
    if (r != BarcodeOk)
        return r;

    RECT dev = LogicalToDeviceRect(xy, rect.left, rect.top, rect.right, rect.bottom);
    OffsetRect(&dev, -origin.x, -origin.y);
    const TLSize turned = Rotated(l, data.Rotation);
    // An empty target is no error; nothing is drawn. The test also keeps the divisions below from
    // meeting a zero size.
    if (turned.cx <= 0 || turned.cy <= 0 || dev.right <= dev.left || dev.bottom <= dev.top)
        return BarcodeOk;
    // The scales compare the turned layout with the rectangle, while W and H stay unturned because
    // Map does the turning: 200 dots in a rectangle 300 wide give a ScaleX of 1.5.
    TPlacement place{double(dev.left), double(dev.top), double(dev.right - dev.left) / turned.cx,
                     double(dev.bottom - dev.top) / turned.cy, double(l.Width), double(l.Height), data.Rotation};

    const COLORREF color = COLORREF(data.BarColor) & 0x00FFFFFF;
    // Text above the bars pushes the whole symbol down by the height of the text line.
    const double barsTop = l.TextAbove ? l.TextHeight : 0;
    const zint_vector* v = l.Symbol->vector;
    const double mx = l.DotsPerUnitX, my = l.DotsPerUnitY;

    int saved = SaveDC(dc);
    HBRUSH bar = CreateSolidBrush(color);
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 255));
    // Bars of one colour in a row are filled together, in the symbol's order.
    std::vector<RECT> run;
    HBRUSH runBrush = bar;
    for (const zint_vector_rect* q = v->rectangles; q; q = q->next) {
        HBRUSH brush = q->colour == 8 ? back : bar;
        // The batch must go out before the brush changes, since white rectangles may cover bars
        // drawn earlier. The sequence bar, bar, white, bar takes three fills.
        if (brush != runBrush && !run.empty()) {
            FillRects(dc, run.data(), int(run.size()), runBrush);
            run.clear();
        }
        runBrush = brush;
        run.push_back(place.MapRect(q->x * mx, barsTop + q->y * my, q->width * mx, q->height * my));
    }
    if (!run.empty())
        FillRects(dc, run.data(), int(run.size()), runBrush);
    // Without a pen, Polygon draws no outline that would add to the filled shape.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, bar);
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next) {
        POINT pts[6];
        const double radius = h->diameter / 2.0;
        for (int i = 0; i < 6; ++i) {
            // The corners lie 60 degrees apart. With no rotation of its own, the first one is
            // straight below the centre, as y grows downwards. Each corner goes through MapPoint,
            // which adds the record's rotation.
            const double a = (90.0 + h->rotation + 60.0 * i) * 3.14159265358979 / 180.0;
            pts[i] = place.MapPoint((h->x + radius * std::cos(a)) * mx, barsTop + (h->y + radius * std::sin(a)) * my);
        }
        Polygon(dc, pts, 6);
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        const double rad = c->diameter / 2.0 + c->width / 2.0;
        RECT box = place.MapRect((c->x - rad) * mx, barsTop + (c->y - rad) * my, 2 * rad * mx, 2 * rad * my);
        if (c->width > 0) {
            HPEN pen = CreatePen(PS_SOLID, std::max(1, int(std::lround(c->width * mx * place.ScaleX))),
                                 c->colour ? RGB(255, 255, 255) : color);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            // The pen is centred on the outline, half its width falling on each side. The ring is
            // therefore drawn with its plain diameter and not with box, which already includes the
            // line width.
            RECT inner = place.MapRect((c->x - c->diameter / 2) * mx, barsTop + (c->y - c->diameter / 2) * my,
                                       c->diameter * mx, c->diameter * my);
            Ellipse(dc, inner.left, inner.top, inner.right, inner.bottom);
            // The pen has to be out of the device context before it is deleted.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        } else {
            SelectObject(dc, c->colour ? back : bar);
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
        }
    }

    if (!l.Text.empty()) {
        LOGFONT font = data.TextFont;
        // On an odd rotation the text's height runs along the device's x axis, so ScaleX applies.
        // A font height of 33 at a scale of 1.5 becomes 50.
        const double scale = (data.Rotation & 1) ? place.ScaleX : place.ScaleY;
        font.lfHeight = -std::max(1, int(std::lround(l.FontHeight * scale)));
        font.lfWidth = 0;
        // GDI counts in tenths of a degree, counter-clockwise, the same direction in which
        // TPlacement turns: Rotation 1 gives 900.
        font.lfEscapement = font.lfOrientation = LONG((data.Rotation & 3) * 900);
        HFONT hf = CreateFontIndirect(&font);
        HGDIOBJ oldFont = SelectObject(dc, hf);
        SetTextColor(dc, color);
        SetBkMode(dc, TRANSPARENT);
        // With the top centre as reference, a single mapped point places the text; the font's
        // escapement turns it around that point.
        SetTextAlign(dc, TA_CENTER | TA_TOP);
        // The top centre of the text line, before the rotation.
        double ty = l.TextAbove ? 0 : l.BarsHeight + l.ModuleY;
        POINT at = place.MapPoint(l.Width / 2.0, ty);
        std::u16string wide = Utf8ToWide(l.Text);
        TextOutW(dc, at.x, at.y, wide.c_str(), int(wide.size()));
        SelectObject(dc, oldFont);
        DeleteObject(hf);
    }
    // Restoring first takes the brushes out of the device context, so that they can be deleted.
    RestoreDC(dc, saved);
    DeleteObject(bar);
    DeleteObject(back);
    return BarcodeOk;
}

// With an engine, its answer is returned as it is; the kind table is used only without one. An
// unknown kind then gives an empty name and false.
bool TLabelBarServer::GetBarcodeName(int kind, char* name, int size) const
{
    if (engine_)
        return engine_->GetBarcodeName(kind, name, size);
    if (!name || size <= 0)
        return false;
    const TBarcodeKindInfo* k = FindBarcodeKind(kind);
    std::strncpy(name, k ? k->Name : "", size_t(size) - 1);
    // strncpy writes no final zero when the name fills the space, so it is set here.
    name[size - 1] = '\0';
    return k != nullptr;
}

// Reads the kind table even when there is an engine, so the name can differ from that of the other
// overload.
bool TLabelBarServer::GetBarcodeName(int kind, std::string& name) const
{
    const TBarcodeKindInfo* k = FindBarcodeKind(kind);
    name = k ? k->Name : "";
    return k != nullptr;
}

// Answers a single query and returns 0 for any other or for an unknown kind. A kind the printer
// cannot print still counts as answered, with a value of 0.
int TLabelBarServer::GetSpecificData(TBarcodeData*, int kind, int query, void*, int* value, int, int)
{
    if (query != BarQueryPrinterData || !FindBarcodeKind(kind))
        return 0;
    if (value)
        *value = KindPrintableByPrinter(kind) ? BarCapPrinterData : 0;
    return BarSpecificAnswered;
}

// LoadBarcode reads these fields back by order and type, so both methods must change together and
// a new layout needs a new version. The flags are reduced to 0 or 1 because loading rejects any
// other value.
int TLabelBarServer::SaveBarcode(TIO& io, const TBarcodeData& data)
{
    io.WriteULong("BarcodeLayout", kLayoutRecordVersion);
    io.WriteInt("Variant", data.Variant);
    io.WriteInt("ModuleWidth", data.ModuleWidth);
    io.WriteInt("BarHeight", data.BarHeight);
    io.WriteByte("CheckDigit", data.CheckDigit ? 1 : 0);
    io.WriteByte("QuietZones", data.QuietZones ? 1 : 0);
    io.WriteInt("FontResolution", data.FontResolution);
    io.WriteByte("PrinterClockAllowed", data.PrinterClockAllowed ? 1 : 0);
    io.WriteByte("PrinterClockRefused", data.PrinterClockRefused ? 1 : 0);
    return 0;
}

int TLabelBarServer::LoadBarcode(TIO& io, TBarcodeData& data)
{
    // Throws, so no check below runs on past a bad value.
    auto damaged = [](const std::string& what) { throw TXIO("damaged barcode layout: " + what); };
    auto flag = [&](const char* what) {
        uint8_t v = io.ReadByte();
        if (v > 1)
            damaged(std::string(what) + " is " + std::to_string(v));
        return BYTE(v);
    };
    uint32_t version = io.ReadULong();
    if (version != kLayoutRecordVersion)
        damaged("unknown version " + std::to_string(version));
    LONG variant = io.ReadInt();
    LONG module = io.ReadInt();
    // The module width must be at least 1, while a bar height of 0 is accepted below.
    if (module < 1 || module > kBarMaxModuleWidth)
        damaged("module width " + std::to_string(module));
    LONG height = io.ReadInt();
    if (height < 0 || height > kBarMaxBarHeight)
        damaged("bar height " + std::to_string(height));
    BYTE check = flag("check-digit flag");
    BYTE quiet = flag("quiet-zone flag");
    LONG fontRes = io.ReadInt();
    if (fontRes < 0 || fontRes > 10000)
        damaged("font resolution " + std::to_string(fontRes));
    BYTE clockAllowed = flag("printer clock flag");
    BYTE clockRefused = flag("printer clock refusal");
    // All read: only now the record changes.
    data.Variant = variant;
    data.ModuleWidth = module;
    data.BarHeight = height;
    data.CheckDigit = check;
    data.QuietZones = quiet;
    data.FontResolution = fontRes;
    data.PrinterClockAllowed = clockAllowed;
    data.PrinterClockRefused = clockRefused;
    return 0;
}
