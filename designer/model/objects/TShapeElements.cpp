// The printer road of a shape: whether the driver draws it itself (a native
// element) or takes it as a picture, the element it sends, the size limits
// that the driver imposes on resizing, which passes of a print run take the
// shape, and the cut outlines for the cutting printer.
//
// Lengths are converted along their own axis on the printer scale: widths,
// side edges, pens and corners with the horizontal resolution, heights and
// the top and bottom edges with the vertical one.
#include "designer/model/objects/TRectangle.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TShapeElements.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Sends one element record to the driver; the answer is not looked at.
template <typename T>
int SendElement(TLabelContext& label, TDC& dc, int command, T element)
{
    // The byte count passed is the packed record size, which the asserts in the header hold equal
    // to the record's own Length field (16 for a box, 12 for an inverse area). The element is this
    // function's own copy, so its address stays valid for the whole call.
    return label.GetSVisor().SendCommand(dc.GetHDC(), command, int(sizeof element), &element, nullptr);
}

// Turns a converted thickness into a record field. A pen thinner than one dot converts to 0 and
// would vanish, so it becomes 1; 40000 dots would wrap to a negative 16-bit number, so it becomes
// 32767.
int16_t AtLeastOneDot(int32_t dots)
{
    return int16_t(dots > 0 ? std::min<int32_t>(dots, INT16_MAX) : 1);
}

// Treats the style code as a set of bits which must all be present in the driver's mask. With mask
// 3 the codes 0 to 3 pass and 4 fails; code 0 passes with any mask, even an empty one.
bool FitsMask(int32_t code, uint32_t mask)
{
    return (uint32_t(code) & ~mask) == 0;
}

} // namespace

// Without a label there is no printer scale and the answer is 0, which the element fields turn
// into one dot through AtLeastOneDot.
int32_t TRectangle::ToDots(int32_t value, bool horizontal) const
{
    return Label ? LogicalToDevice(Label->Output().PrinterScale, value, horizontal) : 0;
}

int32_t TRectangle::FromDots(int32_t dots, bool horizontal) const
{
    return Label ? DeviceToLogical(Label->Output().PrinterScale, dots, horizontal) : 0;
}

// Picks the driver's capability block for this kind of shape. The pointer leads into the block
// held by the visor, so callers read it and never free it. On null, which means no label or a kind
// without a block, size is left unwritten.
const BYTE* TRectangle::CapsBlock(size_t* size) const
{
    if (!Label)
        return nullptr;
    TSVisor& visor = Label->GetSVisor();
    const auto take = [size](const auto& block) {
        if (size)
            *size = block.size();
        return block.data();
    };
    switch (Type) {
    case ObjectBox: return take(visor.PrinterRectangleCaps);
    case ObjectLine: return take(visor.PrinterLineCaps);
    case ObjectEllipse: return take(visor.PrinterEllipseCaps);
    case ObjectInverseBox: return take(visor.PrinterInverseCaps);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- native or picture

bool TRectangle::BoxFitsPrinter()
{
    // No block also covers the missing label, so the FromDots calls below never work with their
    // fallback of 0.
    const BYTE* caps = CapsBlock(nullptr);
    if (!caps)
        return false;
    using namespace ShapeCaps;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    // The driver states its limits in dots; they are converted to label units and compared there,
    // each with the resolution of its own axis. Both ends of a range are allowed.
    if (w < FromDots(Word(caps, MinWidth), true) || w > FromDots(Word(caps, MaxWidth), true))
        return false;
    if (h < FromDots(Word(caps, MinHeight), false) || h > FromDots(Word(caps, MaxHeight), false))
        return false;
    if (EdgeHeight > FromDots(Word(caps, MaxThickness), false) || EdgeWidth > FromDots(Word(caps, BoxMaxSideEdge), true))
        return false;
    // The corner range counts for rounded boxes alone; a square box keeps whatever radius it has
    // stored without being refused for it.
    if (RoundCorners && (CornerRadius < FromDots(Word(caps, BoxMinCorner), true) ||
                         CornerRadius > FromDots(Word(caps, BoxMaxCorner), true)))
        return false;
    if (!FitsMask(LineStyle, Mask(caps, BoxLineStyles)) || !FitsMask(FillPattern, Mask(caps, BoxFillPatterns)))
        return false;
    if (Word(caps, BoxEqualEdges) == 1 && EdgeHeight != EdgeWidth)
        return false;
    // Support level 1 means square corners only, level 2 and above takes rounded ones too. A
    // rounded box on a level 1 driver therefore becomes a picture.
    const int16_t support = Word(caps, Support);
    return support >= 2 || (support == 1 && !RoundCorners);
}

bool TRectangle::LineFitsPrinter()
{
    const BYTE* caps = CapsBlock(nullptr);
    // A freely rotated line is a stroke at an angle: no bar of the driver.
    if (!caps || FreeRotation)
        return false;
    using namespace ShapeCaps;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    if (w < FromDots(Word(caps, MinWidth), true) || w > FromDots(Word(caps, MaxWidth), true))
        return false;
    if (h < FromDots(Word(caps, MinHeight), false) || h > FromDots(Word(caps, MaxHeight), false))
        return false;
    // The thickness is the frame's extent across the line.
    const bool even = GetQuarterTurnsRaw() % 2 == 0;
    // At an even number of quarter turns the line lies horizontally and its height is the
    // thickness; at an odd number it is the width. The limit is converted along that same axis,
    // hence the negated flag in the next test.
    const int32_t thickness = even ? h : w;
    if (thickness > FromDots(Word(caps, MaxThickness), !even))
        return false;
    if (!FitsMask(LineStyle, Mask(caps, LineStyles)))
        return false;
    return Word(caps, Support) >= 1;
}

bool TRectangle::EllipseFitsPrinter()
{
    const BYTE* caps = CapsBlock(nullptr);
    if (!caps)
        return false;
    using namespace ShapeCaps;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    if (w < FromDots(Word(caps, MinWidth), true) || w > FromDots(Word(caps, MaxWidth), true))
        return false;
    if (h < FromDots(Word(caps, MinHeight), false) || h > FromDots(Word(caps, MaxHeight), false))
        return false;
    // An ellipse has a single pen width, so one limit, taken along the horizontal axis, is enough
    // where the box tests two edges.
    if (OutlineWidth > FromDots(Word(caps, MaxThickness), true))
        return false;
    if (!FitsMask(LineStyle, Mask(caps, LineStyles)) || !FitsMask(FillPattern, Mask(caps, EllipseFillPatterns)))
        return false;
    // Support level 1 covers circles only, judged by equal width and height in label units, not in
    // dots. From level 2 on, unequal axes are accepted too.
    const int16_t support = Word(caps, Support);
    return support >= 2 || (support == 1 && w == h);
}

// Decides between the driver's own element and a picture. The print passes, the resident check and
// PrepareForPrinter all ask here, so a change of these rules moves a shape in all three at once.
int TRectangle::GetPrintType()
{
    // This test stands before ForcePicture on purpose of order: an inverse box has no picture form
    // here, so it stays native even when pictures are forced. Whether the driver has such an
    // element is answered in CannotPrintCheck.
    if (Type == ObjectInverseBox)
        return ObjectInverseBox;
    if (ForcePicture)
        return ObjectPicture;
    bool fits = false;
    switch (Type) {
    case ObjectBox: fits = BoxFitsPrinter(); break;
    case ObjectLine: fits = LineFitsPrinter(); break;
    case ObjectEllipse: fits = EllipseFitsPrinter(); break;
    default: break;
    }
    return fits ? int(Type) : int(ObjectPicture);
}

bool TRectangle::UsesPrinterResident()
{
    if (!Label || !Label->GetSVisor().IsActive() || GetPrintType() == int(ObjectPicture))
        return false;
    // For boxes, lines and ellipses a native print type already implies support. An inverse box is
    // native without a look at the driver, so its support word has to be read here.
    const BYTE* caps = CapsBlock(nullptr);
    return caps && ShapeCaps::Word(caps, ShapeCaps::Support) != 0;
}

bool TRectangle::CannotPrintCheck()
{
    if (TObject::CannotPrintCheck())
        return true;
    // Other shapes fall back to a picture when the driver lacks them; the inverse box cannot, so a
    // support word of 0 makes it unprintable.
    return Type == ObjectInverseBox && Label &&
           ShapeCaps::Word(Label->GetSVisor().PrinterInverseCaps.data(), ShapeCaps::Support) == 0;
}

// ---------------------------------------------------------------- native elements

int TRectangle::PrepareForPrinter(TDC& printerDC, const RECT&, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    if (GetPrintType() == int(ObjectPicture)) {
        // A shape the driver cannot draw goes as a picture.
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);
    }
    switch (Type) {
    case ObjectBox: {
        NativeBoxElement e;
        e.LineStyle = LineStyle;
        e.FillPattern = FillPattern;
        // A rounded box has one outline all round, so both edge fields come from OutlineWidth. It
        // is converted twice because the axes may differ: 1 mm is about 8 dots at 203 dots per
        // inch and about 12 at 300. A square box has separate edges and leaves Corner at 0.
        if (RoundCorners) {
            e.TopBottom = AtLeastOneDot(ToDots(OutlineWidth, false));
            e.LeftRight = AtLeastOneDot(ToDots(OutlineWidth, true));
            // Unlike the edges, the radius may be 0, so it is only clamped to the 16-bit range of
            // its field and not raised to one dot.
            e.Corner = int16_t(std::clamp<int32_t>(ToDots(CornerRadius, true), INT16_MIN, INT16_MAX));
        } else {
            e.TopBottom = AtLeastOneDot(ToDots(EdgeHeight, false));
            e.LeftRight = AtLeastOneDot(ToDots(EdgeWidth, true));
        }
        SendElement(*Label, printerDC, NativeBoxCommand, e);
        break;
    }
    case ObjectLine: {
        // The frame's extent across the line, along its own axis: the
        // height of a horizontal line, the width of a vertical one.
        NativeLineElement e;
        const bool even = GetQuarterTurnsRaw() % 2 == 0;
        // Must choose the axis by the same parity test as LineFitsPrinter, otherwise the thickness
        // sent would not be the one checked against the driver's maximum.
        e.Thickness = AtLeastOneDot(even ? ToDots(GetHeight(), false) : ToDots(GetWidth(), true));
        e.LineStyle = LineStyle;
        SendElement(*Label, printerDC, NativeLineCommand, e);
        break;
    }
    case ObjectEllipse: {
        NativeEllipseElement e;
        e.PenWidth = AtLeastOneDot(ToDots(OutlineWidth, true));
        e.LineStyle = LineStyle;
        e.FillPattern = FillPattern;
        SendElement(*Label, printerDC, NativeEllipseCommand, e);
        break;
    }
    case ObjectInverseBox: {
        NativeInverseElement e;
        e.White = WhiteArea ? 1 : 0;
        SendElement(*Label, printerDC, NativeInverseCommand, e);
        break;
    }
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- printer metrics

void TRectangle::UpdatePrinterMetrics()
{
    // Fills the resize limits with the driver's words as they stand, in dots, which is why the
    // unit kind is set first and also holds when one of the early returns below is taken.
    TResizeData& rd = ResizeData;
    rd.UnitKind = ResizeUnitDots;
    rd.KeepAspectCorners = 0;
    rd.TurnsWithObject = 0;
    // A line at a free angle is drawn as a stroke and not by the driver, so its smallest frame is
    // the pen itself, converted once per axis.
    if (Type == ObjectLine && FreeRotation) {
        rd.HorizontalAxis.Value1 = ToDots(EdgeWidth, true);
        rd.VerticalAxis.Value1 = ToDots(EdgeWidth, false);
        return;
    }
    const BYTE* caps = CapsBlock(nullptr);
    if (!caps)
        return;
    using namespace ShapeCaps;
    rd.HorizontalAxis.Value1 = Word(caps, MinWidth);
    rd.VerticalAxis.Value1 = Word(caps, MinHeight);
    // Only the inverse box gets a maximum, because it has nothing to fall back on. Other shapes
    // may grow past the driver's limit, and GetPrintType then turns them into pictures.
    if (Type == ObjectInverseBox) {
        rd.HorizontalAxis.Value2 = Word(caps, MaxWidth);
        rd.VerticalAxis.Value2 = Word(caps, MaxHeight);
    }
}

// ---------------------------------------------------------------- print passes

bool TRectangle::BelongsToPass(const TPassEntry* table, int count)
{
    // The tests run from state to pass table, and the marker at the end is the one with a side
    // effect. A new test belongs before it, so that a refused shape does not use up its one print.
    if (State == ObjectStateNotPrinted)
        return false;
    const int printType = GetPrintType();
    TPrinterFeatureFlags features;
    if (Label)
        Label->GetSVisor().CopyPrinterFeatureFlags(features);
    if (printType == int(ObjectPicture) && (features.PrintMode == 3 || DriverPictureRendering))
        return false;
    if (State == ObjectStateError && !DeskTop.PrintInvalidElements)
        return false;
    if ((GetWidth() <= 0 || GetHeight() <= 0) && !features.EmptyObjects)
        return false;
    if (Label) {
        if (Side != Label->GetCurrentSide())
            return false;
        const TSizePair& across = Label->GetSettings().LabelCount;
        // The pass number matters only when more than one label lies across or down; with a single
        // label a differing Pass is ignored.
        if (Pass != Label->GetCurrentPass() && (across.X > 1 || across.Y > 1))
            return false;
    }

    // A pass table with entries for lines and inverse boxes takes those two
    // kinds apart from the other shapes.
    int wanted = printType;
    // The replacement types are used only when the driver's table really has such entries. Without
    // them, looking for PassTypeLines would find nothing and lines would drop out of the run.
    if (Label && Label->GetSVisor().HasShapePassEntries()) {
        if (printType == int(ObjectLine))
            wanted = PassTypeLines;
        else if (printType == int(ObjectInverseBox))
            wanted = PassTypeInverseBoxes;
    }
    bool taken = false;
    for (int i = 0; table && i < count; ++i) {
        if (table[i].PrintType != wanted)
            continue;
        const uint8_t flags = table[i].Flags;
        // Bit 1 takes shapes with a variable of their own or showing a dependent one, bit 2 takes
        // shapes without their own variable. Flags 1 thus refuses a fixed box, flags 2 accepts it,
        // and flags 3 accepts both. The first entry of the wanted type decides; later ones are not
        // read.
        taken = (Var && (flags & 1)) || (!Var && (flags & 2)) || ((flags & 1) && ShowsDependentVariable());
        break;
    }
    // A shape with a marker line goes to the printer once per print run.
    if (taken && MarkerLine) {
        if (!MarkerPending)
            return false;
        MarkerPending = 0;
    }
    return taken;
}

// ---------------------------------------------------------------- cut outlines


namespace {

// Four Bezier arcs around r (13 points), as a closed figure of the path
// being recorded on dc.
void AddEllipseFigure(HDC dc, const RECT& r)
{
    // The factor is half of 0.5523, the usual control point distance for a quarter circle, because
    // it is applied to the full width rather than the half axis. A width of 100 gives 28, so the
    // control points lie 28 to either side of the centre.
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    const int kw = int(std::lround(0.2761423749 * w));
    const int kh = int(std::lround(0.2761423749 * h));
    const int cx = int(std::lround(r.left + w / 2));
    const int cy = int(std::lround(r.top + h / 2));
    const POINT arcs[12] = {
        {r.right, cy - kh}, {cx + kw, r.top}, {cx, r.top},       {cx - kw, r.top},
        {r.left, cy - kh},  {r.left, cy},     {r.left, cy + kh}, {cx - kw, r.bottom},
        {cx, r.bottom},     {cx + kw, r.bottom}, {r.right, cy + kh}, {r.right, cy},
    };
    // The arcs begin at the right end of the horizontal axis and return there; PolyBezierTo uses
    // the current position as its first point, so this move has to come first.
    MoveToEx(dc, r.right, cy, nullptr);
    PolyBezierTo(dc, arcs, 12);
    CloseFigure(dc);
}

RECT Shrunk(RECT r, int byX, int byY)
{
    // The amount comes off both sides: a width of 100 shrunk by 10 leaves 80.
    r.left += byX;
    r.right -= byX;
    r.top += byY;
    r.bottom -= byY;
    return r;
}

} // namespace

// Records what the callable draws as a path on a memory device and hands the points to DrawCodes.
// Recording elsewhere keeps the fills and pens of the drawing off the real output. If a step
// fails, nothing is drawn.
template <typename Record>
void TRectangle::ReplayRecordedPath(TDC& dc, Record record)
{
    TMemoryDC memory(dc);
    if (!memory.IsValid() || !BeginPath(memory))
        return;
    record(memory);
    if (!EndPath(memory))
        return;
    // A call with size 0 returns the number of points without copying, so both arrays can be sized
    // before the second call fetches them.
    const int count = GetPath(memory, nullptr, nullptr, 0);
    if (count <= 0)
        return;
    std::vector<POINT> points(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    if (GetPath(memory, points.data(), types.data(), count) != count)
        return;
    DrawCodes(dc, points.data(), types.data(), count);
}

void TRectangle::DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (!IsOutlineOutput(pass) || !Label) {
        Draw(dc, rect, pass);
        return;
    }
    // Outlines follow the scale of the current output, not the printer scale that the native
    // elements are converted with.
    const TXY& scale = *Label->Output().CurrentScale;
    const auto device = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        return Label->Output().ToOutputRect(scale, RECT{l, t, r, b});
    };
    const auto contour = [&dc](const RECT& r) {
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right, r.top);
        dc.LineTo(r.right, r.bottom);
        dc.LineTo(r.left, r.bottom);
        dc.LineTo(r.left, r.top);
    };

    HPEN pen = CreatePen(PS_SOLID, 2, Color.GetValue());
    const HGDIOBJ oldPen = dc.SelectObject(pen);
    // The hollow brush keeps closed figures unfilled, since only their edges are to be cut.
    const HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);

    const RECT frame = device(Rect.left, Rect.top, Rect.right, Rect.bottom);
    // The pen shrinks the inner contour along each axis.
    const int penX = LogicalToDevice(scale, OutlineWidth, true);
    const int penY = LogicalToDevice(scale, OutlineWidth, false);
    // Integer division makes the limit 6 label units: an edge of 5 gives 2 and counts as thin.
    // Both edges must pass, because a thinner frame would put its two contours almost on top of
    // each other.
    const bool thick = EdgeHeight / 2 >= 3 && EdgeWidth / 2 >= 3;
    if (thick && Type == ObjectBox && !RoundCorners) {
        contour(frame);
        // The hole of the frame is a second contour, moved in by the side edges horizontally and
        // by the top and bottom edges vertically, in label units before conversion.
        contour(device(Rect.left + EdgeWidth, Rect.top + EdgeHeight, Rect.right - EdgeWidth, Rect.bottom - EdgeHeight));
    } else if (thick && Type == ObjectLine && FreeRotation) {
        DrawFreeLine(dc, true);
    } else if (thick && Type == ObjectLine) {
        // A straight line is a solid bar without a hole, so one contour round its frame is enough.
        contour(frame);
    } else if (thick && Type == ObjectEllipse) {
        // Outer and inner ellipse are recorded into one path and therefore replayed together as
        // two closed figures.
        ReplayRecordedPath(dc, [&](TDC& memory) {
            AddEllipseFigure(memory, frame);
            AddEllipseFigure(memory, Shrunk(frame, penX, penY));
        });
    } else if (thick && Type == ObjectBox) {
        const int cornerX = LogicalToDevice(scale, CornerRadius, true);
        const int cornerY = LogicalToDevice(scale, CornerRadius, false);
        ReplayRecordedPath(dc, [&](TDC& memory) {
            RoundRect(memory, frame.left, frame.top, frame.right, frame.bottom, cornerX, cornerY);
            const RECT inner = Shrunk(frame, penX, penY);
            RoundRect(memory, inner.left, inner.top, inner.right, inner.bottom, cornerX, cornerY);
        });
    } else {
        // Thin edges and inverse boxes: the outline of whatever the shape
        // paints.
        ReplayRecordedPath(dc, [&](TDC& memory) { Draw(memory, rect, pass); });
    }

    // The old pen has to be back in the device before the new one is deleted, because GDI does not
    // delete a selected pen. The hollow brush is a stock object and needs no deletion.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    DeleteObject(pen);
}
