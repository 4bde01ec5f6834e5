// The native element records that the shapes send to a label printer's
// driver (commands 6096 box, 6129 line, 6130 ellipse, 6131 inverse area),
// and the word offsets of the driver's shape capability blocks. Records are
// packed and little-endian; every byte a record does not name is zero, so
// the same shape always sends the same bytes.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr int NativeBoxCommand = 6096;
constexpr int NativeLineCommand = 6129;
constexpr int NativeEllipseCommand = 6130;
constexpr int NativeInverseCommand = 6131;

#pragma pack(push, 1)
struct NativeBoxElement {
    int16_t Length = 16;
    int16_t TopBottom = 0;   // top/bottom edge thickness, dots
    int16_t LeftRight = 0;   // left/right edge thickness, dots
    int32_t LineStyle = 0;
    int16_t Corner = 0;      // corner radius, dots
    int32_t FillPattern = 0;
};
struct NativeLineElement {
    int16_t Length = 18;
    int16_t Thickness = 0;   // dots
    int32_t LineStyle = 0;
    int16_t Reserved = 0;
    uint8_t Unused[8] = {};
};
struct NativeEllipseElement {
    int16_t Length = 20;
    int16_t PenWidth = 0;    // dots
    int32_t LineStyle = 0;
    int32_t FillPattern = 0;
    uint8_t Unused[8] = {};
};
struct NativeInverseElement {
    int16_t Length = 12;
    int16_t White = 0;       // 1: the area is painted white
    uint8_t Unused[8] = {};
};
#pragma pack(pop)
static_assert(sizeof(NativeBoxElement) == 16);
static_assert(sizeof(NativeLineElement) == 18);
static_assert(sizeof(NativeEllipseElement) == 20);
static_assert(sizeof(NativeInverseElement) == 12);

// Byte offsets of the words the shapes read in the capability blocks
// (signed 16-bit words, 32-bit masks).
namespace ShapeCaps {
constexpr size_t Support = 2;
constexpr size_t MinWidth = 4;
constexpr size_t MaxWidth = 6;
constexpr size_t MinHeight = 8;
constexpr size_t MaxHeight = 10;
constexpr size_t MaxThickness = 12;      // box: top/bottom edges; line; ellipse pen
constexpr size_t BoxMaxSideEdge = 14;    // box: left/right edges
constexpr size_t BoxLineStyles = 16;
constexpr size_t BoxEqualEdges = 22;
constexpr size_t BoxMinCorner = 24;
constexpr size_t BoxMaxCorner = 26;
constexpr size_t BoxFillPatterns = 28;
constexpr size_t LineStyles = 14;        // line and ellipse
constexpr size_t EllipseFillPatterns = 20;

inline int16_t Word(const BYTE* block, size_t offset)
{
    return int16_t(uint16_t(block[offset] | (block[offset + 1] << 8)));
}
inline uint32_t Mask(const BYTE* block, size_t offset)
{
    return uint32_t(block[offset]) | (uint32_t(block[offset + 1]) << 8) | (uint32_t(block[offset + 2]) << 16) |
           (uint32_t(block[offset + 3]) << 24);
}
} // namespace ShapeCaps
