// The drawing and output operations that the object base gives every kind.
//
// Colours, brushes and pens are complete here. The design marks and
// selection handles, the printer-element split, the print checks, the print
// passes, variable binding checks and the rendering into bitmaps come with
// the object output of the shape objects; until then the base draws nothing
// of its own, sends every object as one element and lets every object
// through the checks.
#include "designer/objects/TObject.h"

#include "designer/document/TLabel.h"
#include "platform/framework/TDC.h"

#include <algorithm>

namespace {

TColor Shade(TColor c, int add)
{
    const COLORREF v = c.GetValue();
    const auto up = [add](int component) { return BYTE(std::min(255, component + add)); };
    return TColor(up(GetRValue(v)), up(GetGValue(v)), up(GetBValue(v)));
}

bool AtPrinterScale(const TLabel* label)
{
    return label && label->IsAtPrinterScale();
}

} // namespace

void TObject::Draw(TDC&, const RECT&) {}

void TObject::DrawOverlay(TDC&) {}

void TObject::DrawCodes(TDC&, const POINT*, const BYTE*, int) {}

int TObject::CountPrinterElements(TDC&)
{
    PrinterElementCount = 1;
    return 1;
}

RECT TObject::GetElementRect(int)
{
    return Rect;
}

TColor TObject::GetShadeColor(TColor color, int level)
{
    switch (level) {
    case 0: return TColor(BYTE(255), BYTE(255), BYTE(255));
    case 1: return Shade(color, 191);
    case 2: return Shade(color, 127);
    case 3: return Shade(color, 63);
    default: return color;
    }
}

// The colour a brush or pen of the object uses: errors show red, objects
// kept out of printing washed out, an object edited in place that leaves the
// label red. The printer gets the colour as it is.
static TColor AdjustColorForState(const TObject& object, TColor c, bool moving)
{
    const TLabel* label = object.Label;
    if (AtPrinterScale(label) && object.EditState != EditInPlace)
        return c;
    const COLORREF v = c.GetValue();
    if (object.State == ObjectStateError)
        return TColor(BYTE(255), BYTE(0), BYTE(0));
    if (object.State == ObjectStateNotPrinted)
        return TColor(BYTE(GetRValue(v) / 2 + 64), BYTE(GetGValue(v) / 2 + 64), BYTE(GetBValue(v) / 2 + 64));
    if (moving && (object.EditState == EditMoving || object.EditState == EditResizing))
        return TColor(BYTE(GetRValue(v) / 3 + 92), BYTE(GetGValue(v) / 3 + 92), BYTE(GetBValue(v) / 3 + 92));
    if (object.EditState == EditInPlace && label) {
        const RECT& r = object.Rect;
        if (r.left < 0 || r.top < 0 || r.right > label->GetLabelWidth() || r.bottom > label->GetLabelHeight())
            return TColor(BYTE(255), BYTE(0), BYTE(0));
    }
    return c;
}

HBRUSH TObject::CreateFillBrush(TColor color, int pattern)
{
    switch (pattern) {
    case 1: return CreateSolidBrush(AdjustColorForState(*this, TColor(BYTE(255), BYTE(255), BYTE(255)), false).GetValue());
    case 2: return CreateSolidBrush(color.GetValue());
    case 4: return CreateHatchBrush(3, color.GetValue());
    case 8: return CreateHatchBrush(2, color.GetValue());
    case 16: return CreateHatchBrush(1, color.GetValue());
    case 32: return CreateHatchBrush(0, color.GetValue());
    case 64: return CreateHatchBrush(4, color.GetValue());
    case 128: return CreateHatchBrush(5, color.GetValue());
    case 256: return CreateSolidBrush(GetShadeColor(color, 1).GetValue());
    case 512: return CreateSolidBrush(GetShadeColor(color, 2).GetValue());
    case 1024: return CreateSolidBrush(GetShadeColor(color, 3).GetValue());
    default: return HBRUSH(GetStockObject(HOLLOW_BRUSH));
    }
}

HPEN TObject::CreateLinePen(TColor color, int width, int style)
{
    if (style == 0)
        return HPEN(GetStockObject(NULL_PEN));
    const TColor base = style == 32 ? TColor(BYTE(255), BYTE(255), BYTE(255)) : color;
    return CreatePen(PS_INSIDEFRAME, width, AdjustColorForState(*this, base, false).GetValue());
}

TColor TObject::GetDrawColor()
{
    return AdjustColorForState(*this, Color, true);
}

bool TObject::CannotPrintCheck()
{
    return false;
}

bool TObject::BindVariable(TVar*, bool)
{
    return true;
}

bool TObject::BelongsToPass(const TPassEntry* table, int count)
{
    if (State == ObjectStateNotPrinted)
        return false;
    if (Label && Side != Label->GetCurrentSide())
        return false;
    const int type = GetPrintType();
    for (int i = 0; table && i < count; ++i) {
        if (table[i].PrintType != type)
            continue;
        return (Var && (table[i].Flags & 1)) || (!Var && (table[i].Flags & 2)) ||
               ((table[i].Flags & 1) && ShowsDependentVariable());
    }
    return false;
}

void TObject::RenderToBitmap(TDC*, const RECT&, bool, bool, TColor)
{
    if (Bitmap) {
        DeleteObject(Bitmap);
        Bitmap = nullptr;
    }
}
