// The drag feedback layer of a window: a picture of the client area's size,
// black where nothing is drawn, shown over the window's content combined by
// exclusive-or. Inverting drawing on it (R2_NOT, R2_XORPEN) therefore
// inverts the window's picture where it lies, and the same figure drawn
// twice is gone again; nothing of it enters the window's own content or its
// painting, so the window never has to be repainted to remove feedback.
//
// Also here: the logical pointer. GetCursorPos answers the position of the
// last mouse event or SetCursorPos, so that a pointer the program moves
// stays where it was put even where the system cannot move the real one (a
// display without a pointer).
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

class QPainter;
class QRegion;
class TWindow;

// The layer's context (made on first use, and made again when the client
// area changed size); null for a window without a client area. It stays
// valid until the layer is cleared.
HDC GetOverlayDC(TWindow& window);
// Shows what was drawn on the layer.
void UpdateOverlay(TWindow& window);
// Drops the layer and everything drawn on it.
void ClearOverlay(TWindow& window);
bool HasOverlay(const TWindow& window);
// Called by the window's painting: puts the layer over the painted region.
void CompositeOverlay(const TWindow& window, QPainter& painter, const QRegion& region);

// Called by the framework with the screen position of every mouse event.
void NoteCursorPos(int x, int y);
