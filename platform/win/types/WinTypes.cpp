/*
 * Does rectangle arithmetic, fills in font records, and builds, checks and searches device modes
 * whose driver bytes follow the public part. The rectangle functions share one test of emptiness,
 * IsRectEmpty, on which intersection and union base their answers. A TDevModeBuffer gets its bytes
 * from its constructor or from Assign, and the trailer search relies on the two sizes stored in
 * the record.
 */
#include "platform/win/types/WinTypes.h"

#include <algorithm>

void SetRect(RECT* r, LONG left, LONG top, LONG right, LONG bottom)
{
    *r = RECT{left, top, right, bottom};
}

void SetRectEmpty(RECT* r)
{
    *r = RECT{};
}

bool IsRectEmpty(const RECT* r)
{
    return r->right <= r->left || r->bottom <= r->top;
}

bool PtInRect(const RECT* r, POINT p)
{
    return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

void OffsetRect(RECT* r, LONG dx, LONG dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

void InflateRect(RECT* r, LONG dx, LONG dy)
{
    // Negative amounts shrink the rectangle and can cross its edges: {0, 0, 10, 10} with -6 gives
    // {6, 6, 4, 4}, which IsRectEmpty reports as empty.
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    // Built in a local first, so dst may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return false;
    }
    *dst = r;
    return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return false;
    }
    // An empty operand is left out, since its position would otherwise stretch the result: {50,
    // 50, 50, 50} joined with {0, 0, 10, 10} gives {0, 0, 10, 10}.
    if (ea) {
        *dst = *b;
        return true;
    }
    if (eb) {
        *dst = *a;
        return true;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return true;
}

bool EqualRect(const RECT* a, const RECT* b)
{
    return *a == *b;
}

RECT NormalizeRect(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

void SetLogFontFace(LOGFONT* lf, const char* face)
{
    // strncpy writes no terminator when the name fills its limit of 31, so the last byte must
    // already be zero.
    std::memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
    if (face)
        std::strncpy(lf->lfFaceName, face, LF_FACESIZE - 1);
}

LOGFONT MakeLogFont(const char* face, LONG height, LONG weight)
{
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    SetLogFontFace(&lf, face);
    return lf;
}

TDevModeBuffer::TDevModeBuffer() = default;

TDevModeBuffer::TDevModeBuffer(const char* deviceName, WORD driverExtra)
    : data_(sizeof(DEVMODE) + driverExtra, 0)
{
    DEVMODE* dm = Get();
    if (deviceName)
        std::strncpy(reinterpret_cast<char*>(dm->dmDeviceName), deviceName, CCHDEVICENAME - 1);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODE);
    dm->dmDriverExtra = driverExtra;
}

bool TDevModeBuffer::Assign(const void* bytes, size_t size)
{
    // The public part must at least reach dmDriverExtra; the rest of a
    // shorter (older) public part is accepted as its dmSize says.
    if (!bytes || size < offsetof(DEVMODE, dmFields))
        return false;
    const BYTE* b = static_cast<const BYTE*>(bytes);
    size_t dmSize = ReadLE16(b + offsetof(DEVMODE, dmSize));
    size_t extra = ReadLE16(b + offsetof(DEVMODE, dmDriverExtra));
    // Both refusals come before data_ is touched, so a refused block leaves the earlier contents
    // in place.
    if (dmSize < offsetof(DEVMODE, dmFields) || dmSize + extra > size)
        return false;
    // Keep the full public structure addressable even when the stored one is
    // shorter: the missing fields read as zero.
    data_.assign(std::max(dmSize + extra, sizeof(DEVMODE)), 0);
    std::memcpy(data_.data(), b, dmSize + extra);
    return true;
}

BYTE* TDevModeBuffer::DriverExtra()
{
    const DEVMODE* dm = Get();
    // Steps by the stored dmSize, not sizeof(DEVMODE), because Assign keeps the private bytes at
    // the offset they had in the source.
    return dm ? data_.data() + dm->dmSize : nullptr;
}

size_t TDevModeBuffer::DriverExtraSize() const
{
    const DEVMODE* dm = Get();
    return dm ? dm->dmDriverExtra : 0;
}

size_t DevModeTotalSize(const DEVMODE* dm)
{
    return dm ? size_t(dm->dmSize) + dm->dmDriverExtra : 0;
}

int DevModeTrailerOffset(const DEVMODE* dm)
{
    if (!dm || dm->dmDriverExtra < DEVMODE_TRAILER_SIZE)
        return -1;
    return int(dm->dmSize) + int(dm->dmDriverExtra) - DEVMODE_TRAILER_SIZE;
}

const BYTE* FindDevModeTrailer(const DEVMODE* dm, size_t totalSize)
{
    int off = DevModeTrailerOffset(dm);
    // The sign is tested first, as -1 converted to size_t plus 15 wraps round to 14 and could
    // pass. With dmSize 156 and 20 private bytes the trailer starts at 161 and needs a totalSize
    // of at least 176.
    if (off < 0 || size_t(off) + DEVMODE_TRAILER_SIZE > totalSize)
        return nullptr;
    return reinterpret_cast<const BYTE*>(dm) + off;
}

BYTE* FindDevModeTrailer(DEVMODE* dm, size_t totalSize)
{
    return const_cast<BYTE*>(FindDevModeTrailer(static_cast<const DEVMODE*>(dm), totalSize));
}
