// The small marker bitmaps that object drawing makes on first use (the
// marks of locked, fixed and RFID objects and of shapes that the printer
// draws itself); released at shut-down.
#pragma once

#include "platform/win/gdi/Gdi.h"

// The marker strip: 14 cells of 16 x 16 pixels side by side (224 x 16),
// made on first use and kept until ReleaseMarkerBitmaps. Null when it
// cannot be made.
HBITMAP GetMarkerStrip();
constexpr int MarkerStripCells = 14;
constexpr int MarkerCellPrinterElement = 0; // a shape the printer draws itself
constexpr int MarkerCellLocked = 8;         // a locked object

void ReleaseMarkerBitmaps();
