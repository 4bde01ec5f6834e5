// The small marker bitmaps that objects draw at the corner of their frame on
// screen: the strip of 14 cells of 16 x 16 pixels (cell 0 marks a text in a
// printer font, cell 8 a locked object), the 32 x 8 mark of a variable the
// printer keeps and the 16 x 16 mark of data from the label's RFID tag. They
// are drawn by the program itself on first use and kept for the run.
#pragma once

#include "platform/win/gdi/Gdi.h"

// Cells of the strip.
constexpr int MarkerCellPrinterElement = 0;
constexpr int MarkerCellLocked = 8;

enum TMarkerBitmap {
    MarkerStrip = 608,
    MarkerPrinterVariable = 609,
    MarkerRfid = 1594,
};

// The bitmap (owned by the program; null when it cannot be made).
HBITMAP GetMarkerBitmap(TMarkerBitmap which);
// Copies cell of the bitmap (cells are 16 pixels wide in the strip; the
// other two have one cell) to (x, y) of dc.
void DrawMarkerBitmap(HDC dc, TMarkerBitmap which, int cell, int x, int y);
void ReleaseMarkerBitmaps();
