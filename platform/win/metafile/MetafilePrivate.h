// What the metafile players share: bounds-checked little-endian reading
// and the mapping that an enhanced metafile keeps for itself while it plays.
#pragma once

#include "platform/win/metafile/Metafile.h"

#include <QTransform>

#include <cstring>
#include <string>
#include <vector>

namespace metafile {

// Little-endian reads that never leave [data, data + size): out-of-range
// fields read as 0, and Has tells beforehand whether a field is there.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t o) const { return Has(o, 1) ? data[o] : 0; }
    uint16_t U16(size_t o) const { return Has(o, 2) ? uint16_t(data[o] | (data[o + 1] << 8)) : 0; }
    int16_t S16(size_t o) const { return int16_t(U16(o)); }
    uint32_t U32(size_t o) const
    {
        return Has(o, 4) ? uint32_t(data[o]) | (uint32_t(data[o + 1]) << 8) | (uint32_t(data[o + 2]) << 16) |
                               (uint32_t(data[o + 3]) << 24)
                         : 0;
    }
    int32_t S32(size_t o) const { return int32_t(U32(o)); }
    float F32(size_t o) const
    {
        uint32_t v = U32(o);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    Bytes Sub(size_t offset, size_t count) const
    {
        if (!Has(offset, count))
            return {};
        return {data + offset, count};
    }
};

// Records the reason of a failed load for GetMetafileError.
void SetError(const std::string& reason);
// Reads a metafile's file whole; false, with the reason as the last error,
// when it cannot be read.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* out);

// The logical-to-device transform of dc (world transform in advanced mode,
// then the window-to-viewport mapping).
QTransform DcTransform(HDC dc);
XFORM ToXform(const QTransform& t);

// Draws a packed DIB (header, colour table, bits) of size bytes with
// StretchDIBits after checking it; false when it is damaged.
bool StretchPackedDib(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const uint8_t* dib,
                      size_t size, UINT usage, DWORD rop);

// Plays the records of a Windows metafile (bits checked at load). Without
// base the records change dc's mapping as they come. With base (a Windows
// metafile inside an enhanced one) the metafile's mapping starts as mapMode
// with viewportExt and its mapping calls are kept in a Mapping drawn through
// base instead of touching dc's own.
bool PlayWmfRecords(HDC dc, const std::vector<uint8_t>& bits, const QTransform* base, int mapMode,
                    SIZE viewportExt);

}  // namespace metafile

namespace metafile {

// The mapping mode, window, viewport and world transform of a metafile that
// plays through dc's world transform instead of dc's own mapping.
struct Mapping {
    int mode = MM_TEXT;
    double wOrgX = 0, wOrgY = 0, wExtX = 1, wExtY = 1;
    double vOrgX = 0, vOrgY = 0, vExtX = 1, vExtY = 1;
    QTransform world;
    double pxPerMmX = 96 / 25.4;  // of the reference device, for the metric modes
    double pxPerMmY = 96 / 25.4;

    QTransform Page() const;
    // Makes dc draw through world * page * base: with its own mapping in the
    // compatible mode when that is a scaling and a move, else through its
    // world transform in the advanced mode.
    void Apply(HDC dc, const QTransform& base) const;
};

}  // namespace metafile
