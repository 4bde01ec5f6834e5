#include "designer/model/objects/MarkerBitmaps.h"

namespace {

HBITMAP strip = nullptr;
HBITMAP printerVariable = nullptr;
HBITMAP rfid = nullptr;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Draws one bitmap of width x height with paint(dc).
template <typename Paint>
HBITMAP Make(int width, int height, Paint paint)
{
    // Colour bitmaps: compatible with the screen, not with a fresh memory
    // context (whose surface is monochrome).
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    if (bitmap && memory) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        Fill(memory, 0, 0, width, height, RGB(255, 255, 255));
        paint(memory);
        SelectObject(memory, old);
    }
    if (memory)
        DeleteDC(memory);
    if (screen)
        DeleteDC(screen);
    return bitmap;
}

void PaintStrip(HDC dc)
{
    for (int cell = 0; cell < 14; ++cell) {
        const int x = cell * 16;
        switch (cell) {
        case 0: // a printer: body, paper and feed slot
            Fill(dc, x + 2, x == 0 ? 6 : 6, x + 14, 12, RGB(64, 64, 64));
            Fill(dc, x + 4, 2, x + 12, 6, RGB(255, 255, 255));
            Frame(dc, x + 4, 2, x + 12, 7, RGB(0, 0, 0));
            Fill(dc, x + 4, 12, x + 12, 15, RGB(255, 255, 255));
            Frame(dc, x + 4, 11, x + 12, 15, RGB(0, 0, 0));
            break;
        case 8: // a padlock: shackle and body
            Frame(dc, x + 5, 2, x + 11, 8, RGB(0, 0, 0));
            Fill(dc, x + 3, 7, x + 13, 15, RGB(192, 160, 0));
            Frame(dc, x + 3, 7, x + 13, 15, RGB(0, 0, 0));
            Fill(dc, x + 7, 9, x + 9, 13, RGB(0, 0, 0));
            break;
        default: // a plain frame for the marks objects do not draw here
            Frame(dc, x + 2, 2, x + 14, 14, RGB(128, 128, 128));
            break;
        }
    }
}

void PaintPrinterVariable(HDC dc)
{
    // A counter on the printer: a dark field with three digit bars.
    Fill(dc, 0, 0, 32, 8, RGB(0, 0, 128));
    for (int digit = 0; digit < 3; ++digit)
        Fill(dc, 6 + digit * 8, 2, 10 + digit * 8, 6, RGB(255, 255, 0));
}

void PaintRfid(HDC dc)
{
    // A tag: a chip with its antenna loop.
    Frame(dc, 1, 1, 15, 15, RGB(0, 96, 0));
    Frame(dc, 3, 3, 13, 13, RGB(0, 96, 0));
    Fill(dc, 6, 6, 10, 10, RGB(0, 0, 0));
}

} // namespace

HBITMAP GetMarkerBitmap(TMarkerBitmap which)
{
    switch (which) {
    case MarkerStrip:
        if (!strip)
            strip = Make(14 * 16, 16, PaintStrip);
        return strip;
    case MarkerPrinterVariable:
        if (!printerVariable)
            printerVariable = Make(32, 8, PaintPrinterVariable);
        return printerVariable;
    case MarkerRfid:
        if (!rfid)
            rfid = Make(16, 16, PaintRfid);
        return rfid;
    }
    return nullptr;
}

void DrawMarkerBitmap(HDC dc, TMarkerBitmap which, int cell, int x, int y)
{
    HBITMAP bitmap = GetMarkerBitmap(which);
    if (!bitmap || !dc)
        return;
    const int width = which == MarkerPrinterVariable ? 32 : 16;
    const int height = which == MarkerPrinterVariable ? 8 : 16;
    const int source = which == MarkerStrip ? cell * 16 : 0;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, width, height, memory, source, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void ReleaseMarkerBitmaps()
{
    for (HBITMAP* bitmap : {&strip, &printerVariable, &rfid}) {
        if (*bitmap)
            DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}
