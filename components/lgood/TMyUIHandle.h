// Selection handles around a rectangle in device pixels: their places, the
// handle under a point, the bit each handle has in a handle mask and the
// sizing cursor each one shows.
//
// Handle positions are numbered row by row over the rectangle:
//     0 top-left     1 top-centre     2 top-right
//     3 middle-left  4 inside         5 middle-right
//     6 bottom-left  7 bottom-centre  8 bottom-right
// and -1 means outside: no handle and not inside.
//
// Geometry. Each handle is a square of `size` pixels lying just outside the
// rectangle, touching it: the corner squares sit diagonally off the corners,
// the edge squares are centred on the middle of their edge ((low + high) / 2,
// rounded down) and lie beyond that edge. The rectangle's right and bottom
// edges are exclusive, as everywhere in GDI, so the right-hand handles start
// at `right` and the bottom ones at `bottom`. A rectangle given with its edges
// swapped is normalised first. Because the handles are outside, the inside
// stays the move area however small the rectangle is, and the four corner
// squares never overlap even for an empty rectangle; an edge square overlaps
// its neighbouring corners when the edge is shorter than the handle, and
// there the edge handle wins, so that a zero-height line can still be
// stretched sideways from its ends. Where edge squares overlap each other
// (a rectangle smaller than half a handle) the order is top, left, right,
// bottom.
//
// The mask selects the handles that exist (one bit each, see WhereToFlag;
// 255 = all eight); a handle outside the mask is never hit. A size below 1
// gives no handles at all.
//
// Drawing comes with the drawing stand-in; until then the style and the
// active handle are only kept for it.
#pragma once

#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

class TMyUIHandle {
public:
    enum Where {
        Outside = -1,
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        MidLeft = 3,
        Inside = 4,
        MidRight = 5,
        BottomLeft = 6,
        BottomCenter = 7,
        BottomRight = 8
    };

    // Mask bits, clockwise from the top-left corner: the four corners are
    // 0x55, the four edge middles 0xAA.
    enum Flag {
        FlagTopLeft = 0x01,
        FlagTopCenter = 0x02,
        FlagTopRight = 0x04,
        FlagMidRight = 0x08,
        FlagBottomRight = 0x10,
        FlagBottomCenter = 0x20,
        FlagBottomLeft = 0x40,
        FlagMidLeft = 0x80,
        FlagAll = 0xFF,
        FlagCorners = 0x55
    };

    // System cursor identifiers answered by GetCursorId.
    static constexpr int CursorArrow = 32512;    // IDC_ARROW
    static constexpr int CursorSizeNWSE = 32642; // IDC_SIZENWSE
    static constexpr int CursorSizeNESW = 32643; // IDC_SIZENESW
    static constexpr int CursorSizeWE = 32644;   // IDC_SIZEWE
    static constexpr int CursorSizeNS = 32645;   // IDC_SIZENS
    static constexpr int CursorSizeAll = 32646;  // IDC_SIZEALL

    // frame: the rectangle in device pixels; style: the look for drawing;
    // size: handle edge length in pixels; mask: the handles that exist;
    // activeHandle: the handle drawn as the one being dragged, -1 none.
    TMyUIHandle(const RECT& frame, int style, int size, int mask = FlagAll, int activeHandle = -1);

    // The handle under the point (0-8 without 4), Inside when the point lies
    // in the rectangle and on no handle, Outside otherwise.
    int HitTest(const POINT& point) const;

    // The rectangle of a handle position (exclusive right and bottom); the
    // frame itself for Inside; empty for Outside, unknown positions and
    // handles that do not exist (not in the mask, size below 1).
    RECT GetHandleRect(int where) const;

    // The mask bit of a handle position; 0 for Inside, Outside and unknown values.
    static int WhereToFlag(int where);

    // The system cursor for a handle position: the diagonal sizing cursors for
    // the corners, left-right and up-down for the edge middles, the four-way
    // move cursor for Inside and the arrow for anything else.
    static int GetCursorId(int where);

    // Draws the frame and the handles by inverting the pixels under them, so
    // that a second painting at the same place removes them again. Style 4
    // (the rubber band) is a frame of Size pixels only; the other styles
    // invert the handles of the mask, and style 2 (an object being moved)
    // also its frame. The active handle is drawn hollow. The device
    // context's drawing state is restored afterwards.
    void Paint(HDC dc) const;

    const RECT& GetFrame() const { return Frame; }
    int GetStyle() const { return Style; }
    int GetSize() const { return Size; }
    int GetMask() const { return Mask; }
    int GetActiveHandle() const { return ActiveHandle; }

private:
    RECT Frame;
    int Style;
    int Size;
    int Mask;
    int ActiveHandle;
};
