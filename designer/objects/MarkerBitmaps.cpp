#include "designer/objects/MarkerBitmaps.h"

namespace {

HBITMAP& Strip()
{
    static HBITMAP strip = nullptr;
    return strip;
}

// Draws the cells: white, with a black printer in the printer-element cell
// and a black padlock in the lock cell.
void PaintCells(HDC dc)
{
    const RECT all{0, 0, 16 * MarkerStripCells, 16};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    const int p = 16 * MarkerCellPrinterElement;
    Rectangle(dc, p + 4, 1, p + 12, 6);   // paper going in
    Rectangle(dc, p + 1, 5, p + 15, 12);  // body
    Rectangle(dc, p + 4, 10, p + 12, 15); // paper coming out
    const int l = 16 * MarkerCellLocked;
    Rectangle(dc, l + 5, 2, l + 11, 9);   // shackle
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, l + 3, 7, l + 13, 15);  // lock body
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

} // namespace

HBITMAP GetMarkerStrip()
{
    if (Strip())
        return Strip();
    HBITMAP bitmap = CreateBitmap(16 * MarkerStripCells, 16, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    PaintCells(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    Strip() = bitmap;
    return bitmap;
}

void ReleaseMarkerBitmaps()
{
    if (Strip()) {
        DeleteObject(Strip());
        Strip() = nullptr;
    }
}
