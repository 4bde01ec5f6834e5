// Painting a label: the one drawing entry of the views, the stock view, the
// flicker-free repaint, the preview pictures and the print paths. The paper,
// grid and stock lines are drawn in TLabelPaper.cpp; here are the order of
// the passes, the filters that decide which object each pass draws, the
// editing aids and the page-span lines of a label wider than one printer
// page.
#include "designer/model/document/TLabelPaint.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TOleObject.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Gdi.h"

namespace labelpaint {

bool RectTouches(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace labelpaint

namespace {

using labelpaint::RectTouches;

RECT Moved(RECT r, POINT by)
{
    r.left += by.x;
    r.right += by.x;
    r.top += by.y;
    r.bottom += by.y;
    return r;
}

// The print origin in label units while printing; nothing on other outputs.
POINT PrintShift(const TLabel& label)
{
    if (!label.IsAtPrinterScale())
        return POINT{0, 0};
    return DeviceToLogicalPoint(label.PrinterScale, label.DrawingOrigin.x, label.DrawingOrigin.y);
}

// The object lies on the side (and, with two faces, on the face) shown.
bool OnCurrentSide(const TLabel& label, const TObject& object, bool faceAlways)
{
    const TLabelSettings& s = label.Settings;
    if (object.Side != s.CurrentSide)
        return false;
    if (faceAlways || s.TwoFaceMode)
        return object.Pass == s.CurrentFace;
    return true;
}

// Invalid elements are shown while editing; on the printer, in a run and in
// previews the preferences decide, and phantom elements only ever reach a
// preview.
bool PassesElementState(const TDrawPass& pass, const TObject& object)
{
    if (object.State == ObjectStateNormal)
        return true;
    if (pass.ForDesign())
        return true;
    if (object.State == ObjectStateError)
        return DeskTop.PrintInvalidElements;
    if (object.State == ObjectStateNotPrinted)
        return DeskTop.ShowPhantomElements && pass.AsPicture();
    return true;
}

// The marker line of a run that records or replays values shows on the
// run's first label only.
bool PassesMarkerLine(const TDrawPass& pass, const TObject& object)
{
    const TProductionState* run = pass.Production;
    if (!object.MarkerLine || !run || (run->GetMode() != 2 && run->GetMode() != 3))
        return true;
    const int32_t counter = TLabelPaintHooks::ProductionLabelCounter ? TLabelPaintHooks::ProductionLabelCounter(*run) : 1;
    return counter == 1;
}

// The print-out's answer whether the object is on the page already.
bool OnPageAlready(TObject& object)
{
    return TLabelPaintHooks::OnPageAlready && TLabelPaintHooks::OnPageAlready(object);
}

void DrawObject(TLabel& label, TObject& object, TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (object.NeedsRecalc) {
        object.RecalcSize();
        if (!label.IsAtPrinterScale())
            object.NeedsRecalc = 0;
    }
    object.Draw(dc, rect, pass);
}

// The object-output mode of the label's driver: the mode word of its
// drawing record, 2 when no driver answered; the driver's object mode with
// the label's alternative output takes mode 2.
int ObjectOutputMode(const TLabel& label)
{
    const TSVisor& svisor = label.GetSVisor();
    int mode = svisor.IsActive() ? svisor.FeatureFlags.PrintMode : 2;
    if (svisor.IsDriverObjectMode() && label.Settings.OpaqueOutput)
        mode = 2;
    return mode;
}

} // namespace

void TLabel::Paint(TDC& target, RECT& rect, const TDrawPass& pass)
{
    if (PrinterFailure)
        return;
    TDC dc(target.GetHDC());
    const bool printing = pass.OnPrinter();
    const RECT r = DeviceToLogicalRect(*CurrentScale, rect.left, rect.top, rect.right, rect.bottom);

    if (!printing && PaintMode != 2)
        PaintPaper(dc, r);

    TObject* picture = Background ? Background : static_cast<TObject*>(GetBackgroundPicture());
    if (PaintMode != 1 && BackgroundPresent && picture &&
        (printing ? PrintBackground : (!pass.Production || PrintBackground))) {
        HRGN clip = nullptr;
        if (BackgroundClip) {
            const SIZE size = LogicalToDeviceSize(*CurrentScale, Settings.LabelSize.X, Settings.LabelSize.Y);
            const POINT origin = GetDrawOrigin();
            clip = CreateRectRgn(-origin.x, -origin.y, size.cx - origin.x, size.cy - origin.y);
            SelectClipRgn(dc, clip);
        }
        const TLabelSettings& s = Settings;
        if (s.CurrentFace == 0 && !(s.LeadingSide && s.CurrentSide == 2) && !(s.TrailingSide && s.CurrentSide == 3))
            picture->Draw(dc, r, pass);
        if (clip) {
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
        }
    }

    if (!printing && PaintMode != 2)
        PaintGrid(dc, r);
    if (PaintMode == 1)
        return;

    if (!((GetKind() == LabelKindLabel && !StockEditing) || printing)) {
        if (StockDragActive)
            RefreshDimensionsBar();
        else if (!pass.AsPicture())
            PaintStockEdges(dc);
        return;
    }

    // Texts measure themselves on the printer: a context for this paint
    // when one needs it and none is open.
    bool madeContext = false;
    if (!printing && !PrinterDC) {
        for (const TObject* object : GetObjects())
            if (object->Type == ObjectText && object->NeedsRecalc) {
                madeContext = MakePrinterContext() != nullptr;
                break;
            }
    }

    PaintObjects(dc, r, pass);
    if (OnScreenEdit)
        PaintEditedObject(dc, r, pass);
    PaintInverseObjects(dc, r, pass);
    if (CurrentScale != &MemoryScale)
        PaintDragImages(dc, r, pass);
    const int rop = dc.GetROP2();
    PaintOverlays(dc, r, pass);
    dc.SetROP2(rop);

    // An embedded object whose part is lost stays on the label (drawn as its
    // frame), so that saving does not drop its record; the user may delete
    // it. The loss is noted once in the run log.
    for (TObject* object : GetObjects()) {
        auto* ole = object->Type == ObjectOle ? dynamic_cast<TOleObject*>(object) : nullptr;
        if (ole && ole->PartBroken && !ole->BrokenReported) {
            ole->BrokenReported = true;
            RunLog("....Embedded object \"%s\" has lost its part\r\n", ole->GetName().c_str());
        }
    }

    if (Settings.MultibandPrinting && !printing)
        PaintPageSpanLines(dc);
    if (madeContext)
        DropPrinterContext();
}

void TLabel::PaintObjects(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    const POINT shift = PrintShift(*this);
    const auto passes = [&](const TObject& object) {
        return OnCurrentSide(*this, object, true) && object.Type != ObjectInverseBox &&
               object.EditState != EditMoving && object.EditState != EditResizing &&
               object.EditState != EditInPlace && PassesElementState(pass, object) && PassesMarkerLine(pass, object) &&
               (!CopyInProgress || object.EditState == EditSelected);
    };
    const auto visible = [&](const TObject& object) { return RectTouches(Moved(object.Rect, shift), rect); };

    if (ObjectOutputMode(*this) != 1) {
        for (TObject* object : GetZOrder()) {
            if (!passes(*object))
                continue;
            const bool emptyOle = object->Type == ObjectOle && (object->GetWidth() == 0 || object->GetHeight() == 0);
            if ((emptyOle || visible(*object)) && !OnPageAlready(*object))
                DrawObject(*this, *object, dc, rect, pass);
        }
        return;
    }

    // Two passes: texts and barcodes first, then everything else combined
    // with what lies beneath, except what cannot be printed or is invalid.
    for (TObject* object : GetObjects())
        if ((object->Type == ObjectText || object->Type == ObjectBarcode) && passes(*object) && visible(*object) &&
            !OnPageAlready(*object))
            DrawObject(*this, *object, dc, rect, pass);
    const int saved = dc.SetROP2(R2_NOTXORPEN);
    for (TObject* object : GetObjects()) {
        if (object->Type == ObjectText || object->Type == ObjectBarcode || !passes(*object) || !visible(*object) ||
            OnPageAlready(*object))
            continue;
        if (object->CannotPrintCheck() || object->State == ObjectStateError) {
            const int previous = dc.SetROP2(R2_COPYPEN);
            DrawObject(*this, *object, dc, rect, pass);
            dc.SetROP2(previous);
        } else {
            DrawObject(*this, *object, dc, rect, pass);
        }
    }
    dc.SetROP2(saved);
}

void TLabel::PaintEditedObject(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    TObject* object = OnScreenEdit ? OnScreenEdit->GetEditedObject() : nullptr;
    if (object && RectTouches(object->Rect, rect))
        object->Draw(dc, rect, pass);
}

void TLabel::PaintInverseObjects(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    const POINT shift = PrintShift(*this);
    for (TObject* object : GetObjects()) {
        if (object->Type != ObjectInverseBox || !OnCurrentSide(*this, *object, false) ||
            object->EditState == EditMoving || object->EditState == EditResizing ||
            !PassesElementState(pass, *object) || (CopyInProgress && object->EditState != EditSelected))
            continue;
        RECT grown = object->Rect;
        grown.left -= 10;
        grown.top -= 10;
        grown.right += 10;
        grown.bottom += 10;
        if (RectTouches(Moved(grown, shift), rect) && !OnPageAlready(*object))
            DrawObject(*this, *object, dc, rect, pass);
    }
}

void TLabel::PaintDragImages(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    const bool printing = pass.OnPrinter();
    for (TObject* object : GetObjects()) {
        if (!OnCurrentSide(*this, *object, false) ||
            (object->EditState != EditMoving && object->EditState != EditResizing) ||
            !(object->State == ObjectStateNormal || !printing) || !RectTouches(object->Rect, rect))
            continue;
        TMemoryDC memory;
        BITMAP info{};
        if (object->Bitmap && GetObject(object->Bitmap, sizeof info, &info) == int(sizeof info) && info.bmWidth > 0 &&
            info.bmHeight > 0) {
            HGDIOBJ old = memory.SelectObject(object->Bitmap);
            const RECT d = ToOutputRect(ScreenScale, object->Rect);
            StretchBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, memory, 0, 0, info.bmWidth,
                       info.bmHeight, SRCAND);
            memory.SelectObject(old);
        }
        object->Draw(dc, rect, pass);
    }
}

void TLabel::PaintOverlays(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (pass.Target != TDrawTarget::Screen)
        return;
    for (TObject* object : GetObjects())
        if (OnCurrentSide(*this, *object, false) && RectTouches(object->Rect, rect))
            object->DrawOverlay(dc);
}

void TLabel::PaintPageSpanLines(TDC& dc)
{
    const TLabelSettings& s = Settings;
    const int32_t n = s.BandCount;
    if (n < 2)
        return;
    const bool across = Orientation == 2;  // the lines run horizontally
    const int64_t o = s.BandOverlap;
    const int64_t length = across ? s.LabelSize.Y : s.LabelSize.X;
    const int64_t page = ((n - 1) * o + length) / n;
    const int64_t margin = across ? int64_t(s.PhysicalSize.Y) - s.PaperSize2.Y - s.PrintingOffset.Y
                                  : int64_t(s.PhysicalSize.X) - s.PaperSize2.X - s.PrintingOffset.X;
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = dc.SelectObject(blue);
    const auto line = [&](HPEN pen, int64_t p) {
        dc.SelectObject(pen);
        const int32_t at = int32_t(p);
        const POINT a = across ? ToOutputPoint(ScreenScale, 0, at) : ToOutputPoint(ScreenScale, at, 0);
        const POINT b = across ? ToOutputPoint(ScreenScale, s.LabelSize.X, at)
                               : ToOutputPoint(ScreenScale, at, s.LabelSize.Y);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    };
    int64_t p = 0;
    for (int32_t i = 1; i < n; ++i) {
        p += page;
        line(blue, p);
        if (o < margin)
            line(red, p - margin);
        p -= o;
        line(blue, p);
        if (o < margin)
            line(red, p + margin);
    }
    dc.SelectObject(old);
    DeleteObject(blue);
    DeleteObject(red);
}

void TLabel::PaintFlickerFree(TDC& dc, const RECT& viewRect, const TDrawPass& pass)
{
    const int width = viewRect.right - viewRect.left;
    const int height = viewRect.bottom - viewRect.top;
    if (width <= 0 || height <= 0)
        return;
    TMemoryDC memory(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!bitmap)
        return;
    HGDIOBJ oldBitmap = memory.SelectObject(bitmap);
    HBRUSH background = CreateSolidBrush(DeskTop.BackgroundColor.GetValue());
    HGDIOBJ oldBrush = memory.SelectObject(background);
    HGDIOBJ oldPen = memory.SelectStockObject(NULL_PEN);
    ::Rectangle(memory, 0, 0, width + 1, height + 1);

    // Drawn in the bitmap with the screen's zoom, the rectangle's top left
    // at the bitmap's origin.
    const TXY savedMemory = MemoryScale;
    TXY* savedCurrent = CurrentScale;
    const POINT savedMargin = ViewMargin;
    const POINT onScreen = GetDrawOrigin();
    MemoryScale = ScreenScale;
    CurrentScale = &MemoryScale;
    ViewMargin = POINT{-viewRect.left, -viewRect.top};
    RECT area = viewRect;
    Paint(memory, area, pass);
    PaintDragImages(memory, DeviceToLogicalRect(ScreenScale, area.left, area.top, area.right, area.bottom), pass);
    CurrentScale = savedCurrent;
    MemoryScale = savedMemory;
    ViewMargin = savedMargin;

    BitBlt(dc, viewRect.left - onScreen.x, viewRect.top - onScreen.y, width, height, memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldPen);
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldBitmap);
    DeleteObject(background);
    DeleteObject(bitmap);
}
