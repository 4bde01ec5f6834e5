// Blits: pattern blits, bitmap-to-device copies with stretching and
// mirroring, DIBs to devices and bitmaps and back, and the playing of
// pictures recorded by picture contexts.
//
// On raster destinations every ternary raster operation is computed per
// pixel from the pattern (the selected brush), the source and the
// destination. Colours cross depths as on Windows: a monochrome source
// paints its black in the destination's text colour and its white in the
// destination's background colour; a colour source copied to a monochrome
// bitmap is white where it has the source context's background colour and
// black elsewhere; DIBs reaching a monochrome surface take the nearer of
// black and white (dithered in HALFTONE mode).
#include "platform/win/gdi/GdiPrivate.h"

#include "platform/win/gdi/Dib.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace gdi {

namespace {

// How a source pixel's colour is changed on its way to the destination. It is chosen once per blit
// by StretchCore or StretchDIBits and applied to each pixel read.
enum class Conversion { None, MonoToColor, ColorToMono, DibToMono };

// What the drawing functions read from. The image is borrowed and must outlive the drawing: it is
// a bitmap's own image, a local copy or a decoded DIB. The rectangle is kept ordered, with its
// direction held apart in the mirror flags.
struct Source {
    const QImage* image = nullptr;  // Format_RGB32
    QRect rect;                     // source pixels, in order
    bool mirrorX = false;
    bool mirrorY = false;
    Conversion conversion = Conversion::None;
    QRgb fore = 0;                  // MonoToColor: black becomes this
    QRgb back = 0;                  // MonoToColor: white becomes this
    QRgb key = 0;                   // ColorToMono: this becomes white
    bool transparent = false;       // TransparentBlt: pixels of this colour are left out
    QRgb transparentColor = 0;
};

// Bits 16 to 23 are the truth table over pattern, source and destination: SRCCOPY, 0x00CC0020,
// gives 0xCC. The low word plays no part in the drawing.
int RopCode(DWORD rop)
{
    return int((rop >> 16) & 0xFF);
}

// The destination rectangle of logical (x, y, w, h) in device pixels:
// ordered, with whether the device turned it over.
QRect DeviceBlitRect(const Dc& d, int x, int y, int w, int h, bool* flipX, bool* flipY)
{
    QPointF a = d.ToDevice(x, y), b = d.ToDevice(double(x) + w, double(y) + h);
    // Coordinates are held within 2^29 either way, so that the width and height computed below, at
    // most 2^30, cannot overflow an int.
    constexpr int kFar = 1 << 29;
    int x0 = std::clamp(RoundCoord(a.x()), -kFar, kFar), y0 = std::clamp(RoundCoord(a.y()), -kFar, kFar);
    int x1 = std::clamp(RoundCoord(b.x()), -kFar, kFar), y1 = std::clamp(RoundCoord(b.y()), -kFar, kFar);
    *flipX = x1 < x0;
    *flipY = y1 < y0;
    // With no transform, x 10 and w -4 map to 10 and 6: flipX is set and the rectangle starts at 6
    // with width 4. The flag is all that remains of the direction.
    if (*flipX)
        std::swap(x0, x1);
    if (*flipY)
        std::swap(y0, y1);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Merges the source block that falls on one destination pixel. The right and bottom bounds are
// exclusive, and the mode decides whether dark pixels, light pixels or the mean win.
QRgb Average(const QImage& img, int x0, int y0, int x1, int y1, int mode)
{
    // Samples at most 16 x 16 source pixels of the block.
    int stepX = std::max(1, (x1 - x0) / 16), stepY = std::max(1, (y1 - y0) / 16);
    // All ones and zero are the neutral starts for AND and OR, so the first pixel sampled goes in
    // unchanged.
    uint32_t andAll = 0xFFFFFFFFu, orAll = 0;
    int64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; y += stepY) {
        if (y < 0 || y >= img.height())
            continue;
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = x0; x < x1; x += stepX) {
            // Positions outside the image are passed over and not counted, so they do not darken
            // the mean at the edges.
            if (x < 0 || x >= img.width())
                continue;
            QRgb c = row[x];
            andAll &= c;
            orAll |= c;
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    }
    if (n == 0)
        return 0xFF000000u;
    // AND keeps a bit only where every sample has it, so one black pixel among white ones turns
    // the block black; the OR below does the reverse for white.
    if (mode == BLACKONWHITE)
        return andAll | 0xFF000000u;
    if (mode == WHITEONBLACK)
        return orAll | 0xFF000000u;
    // Adding half the count rounds to the nearest value: a sum of 5 over 2 samples gives (5 + 1) /
    // 2 = 3.
    return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

// Copies the source into the destination's device rectangle through the
// raster operation. dest rect is ordered; the source is mirrored when asked.
void BlitToRaster(Dc& d, const QRect& destRect, const Source& src, DWORD rop, bool useSource, int stretchMode,
                  bool halftoneToMono)
{
    Surface s = MakeSurface(d, true);
    if (!s.image || destRect.isEmpty())
        return;
    int code = RopCode(rop);
    // Only the operands the operation depends on are fetched; the others stay 0, which cannot
    // change its result.
    bool needP = Rop3UsesPattern(code), needS = useSource && Rop3UsesSource(code), needD = Rop3UsesDest(code);
    Paint pattern;
    if (needP) {
        const Brush* brush = d.state.brush.get();
        pattern = BrushPaint(d, brush && brush->style != BS_NULL ? brush : nullptr, R2_COPYPEN, s.bits);
        // A blit's pattern has no see-through parts. Where PaintColor gives no colour, the pixel
        // loop puts the context's background colour.
        pattern.backTransparent = false;
    }
    int dw = destRect.width(), dh = destRect.height();
    // Without a source the size 1 stands in, so that neither shrink test can hold.
    int sw = needS ? src.rect.width() : 1, sh = needS ? src.rect.height() : 1;
    bool shrinkX = needS && sw > dw, shrinkY = needS && sh > dh;
    // Blocks are merged only when at least one direction shrinks. An enlarged or equal-sized
    // source, or COLORONCOLOR, takes the single pixel nearest the centre.
    bool combine = (shrinkX || shrinkY) && stretchMode != COLORONCOLOR;
    for (const QRect& clip : s.clip) {
        QRect area = clip & destRect;
        if (area.isEmpty())
            continue;
        s.Touch(area);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(s.image->scanLine(y));
            int ry = y - destRect.top();
            // Mirroring counts within the whole destination rectangle, not the clipped area, so a
            // partly hidden blit shows the same pixels as a full one.
            if (src.mirrorY)
                ry = dh - 1 - ry;
            int sy0 = 0, sy1 = 0;
            const QRgb* srcRow = nullptr;
            if (needS) {
                // The source rows that destination row ry covers: with 10 rows onto 4, row 1
                // covers 10/4 = 2 up to 20/4 = 5, so rows 2 to 4. The 64-bit product keeps large
                // sizes from overflowing.
                sy0 = src.rect.top() + int(int64_t(ry) * sh / dh);
                sy1 = src.rect.top() + int(int64_t(ry + 1) * sh / dh);
                // When only the width shrinks, the rows may be enlarged and the span come out
                // empty: 2 rows onto 4 give 0 to 0 for row 0. One row is the least Average can
                // work on.
                if (sy1 <= sy0)
                    sy1 = sy0 + 1;
                // The row under the centre of the destination row, used when nothing is merged: 10
                // rows onto 4 give 3 * 10 / 8 = 3 for row 1.
                int sy = src.rect.top() + int((int64_t(2 * ry + 1) * sh) / (2 * int64_t(dh)));
                // Outside the source image a plain copy leaves the destination row as it is. A
                // merging one goes on, since Average checks the bounds itself.
                if (sy >= 0 && sy < src.image->height())
                    srcRow = reinterpret_cast<const QRgb*>(src.image->constScanLine(sy));
                else if (!combine)
                    continue;
            }
            for (int x = area.left(); x <= area.right(); ++x) {
                QRgb S = 0, P = 0;
                if (needS) {
                    int rx = x - destRect.left();
                    if (src.mirrorX)
                        rx = dw - 1 - rx;
                    if (combine) {
                        int sx0 = src.rect.left() + int(int64_t(rx) * sw / dw);
                        int sx1 = src.rect.left() + int(int64_t(rx + 1) * sw / dw);
                        if (sx1 <= sx0)
                            sx1 = sx0 + 1;
                        S = Average(*src.image, sx0, sy0, sx1, sy1, stretchMode);
                    } else {
                        // The same centre rule as for rows; a column outside the image leaves the
                        // destination pixel untouched.
                        int sx = src.rect.left() + int((int64_t(2 * rx + 1) * sw) / (2 * int64_t(dw)));
                        if (!srcRow || sx < 0 || sx >= src.image->width())
                            continue;
                        S = srcRow[sx];
                    }
                    // The test comes before the conversion, so the transparent colour is compared
                    // with the source's own colour. The top byte is masked off because a COLORREF
                    // has no alpha to match.
                    if (src.transparent && (S & 0xFFFFFF) == (src.transparentColor & 0xFFFFFF))
                        continue;
                    switch (src.conversion) {
                    case Conversion::MonoToColor: S = (S & 0xFFFFFF) ? src.back : src.fore; break;
                    case Conversion::ColorToMono: S = (S & 0xFFFFFF) == (src.key & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u; break;
                    case Conversion::DibToMono: S = s.Quantize(S, x, y, halftoneToMono); break;
                    default: break;
                    }
                    // The source is brought to colours the surface can hold before the raster
                    // operation, so its bits are combined with a destination of the same kind.
                    S = s.Quantize(S, x, y, false);
                }
                if (needP) {
                    if (!PaintColor(pattern, x, y, &P))
                        P = ToRgb(d.state.bkColor);
                    P = s.Quantize(P, x, y, pattern.dither && pattern.kind == Paint::Solid);
                }
                QRgb result;
                // Plain source and pattern copies skip the bitwise evaluation; their result is the
                // operand itself.
                if (code == 0xCC)
                    result = S;
                else if (code == 0xF0)
                    result = P;
                else
                    result = Rop3(code, P, S, needD ? row[x] : 0) | 0xFF000000u;
                // Combining the bits of two colours of a low depth may give a third one the
                // surface lacks, so the result is matched again. At 1 bit black and white only
                // give black or white, and at 24 bits or more no matching is needed.
                if (s.bits != 1 && s.bits < 24)
                    result = s.Quantize(result, x, y, false);
                row[x] = result | 0xFF000000u;
            }
        }
    }
    FinishSurface(d);
}

// The codes with a direct counterpart among the painter's source operations. The others, SRCCOPY's
// 0xCC among them, are drawn as a plain copy.
QPainter::CompositionMode BlitComposition(int code)
{
    switch (code) {
    case 0x88: return QPainter::RasterOp_SourceAndDestination;
    case 0xEE: return QPainter::RasterOp_SourceOrDestination;
    case 0x66: return QPainter::RasterOp_SourceXorDestination;
    case 0x33: return QPainter::RasterOp_NotSource;
    case 0x44: return QPainter::RasterOp_SourceAndNotDestination;
    case 0x11: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 0xBB: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// The nearest a picture can record of a blit.
void BlitToPicture(Dc& d, const QRect& destRect, const Source& src, DWORD rop, bool useSource)
{
    QPainter& p = *d.painter;
    p.save();
    // destRect is already in device pixels, so the context's transform must not be applied a
    // second time.
    p.setWorldTransform(QTransform());
    if (d.state.clip)
        p.setClipRegion(*d.state.clip);
    int code = RopCode(rop);
    // Operations without a source come down to a filled rectangle: black, white, the destination
    // inverted, or the context's brush.
    if (!useSource || !Rop3UsesSource(code)) {
        switch (code) {
        case 0x00: p.fillRect(destRect, Qt::black); break;
        case 0xFF: p.fillRect(destRect, Qt::white); break;
        case 0x55:
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.fillRect(destRect, Qt::black);
            break;
        default: {
            // SetupPainter runs outside the saved state, and a second save follows, so that the
            // changes made after it are undone and the restore at the end has its pair.
            p.restore();
            SetupPainter(d, false, true);
            p.save();
            p.setWorldTransform(QTransform());
            // PATINVERT: the brush, as the painter's source, is combined with the destination by
            // XOR.
            if (code == 0x5A)
                p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            else
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(destRect, p.brush());
            break;
        }
        }
        p.restore();
        return;
    }
    // A copy of the used part is recoloured and mirrored, which leaves the source bitmap
    // unchanged.
    QImage part = src.image->copy(src.rect);
    if (src.conversion == Conversion::MonoToColor) {
        for (int y = 0; y < part.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                row[x] = (row[x] & 0xFFFFFF) ? src.back : src.fore;
        }
    }
    // The part has to be turned over beforehand, because drawImage is given an ordered rectangle
    // that carries no direction.
    if (src.mirrorX || src.mirrorY)
        part = part.mirrored(src.mirrorX, src.mirrorY);
    p.setCompositionMode(BlitComposition(code));
    p.drawImage(destRect, part);
    p.restore();
}

// Rotated destinations: each device pixel is mapped back into the logical
// rectangle and from there to the source (copy only).
void BlitTurned(Dc& d, int x, int y, int w, int h, const Source& src)
{
    Surface s = MakeSurface(d, true);
    if (!s.image)
        return;
    Affine t = d.Transform();
    // A transform that flattens the plane offers no way back from a device pixel to the source, so
    // nothing is drawn.
    if (!t.Invertible())
        return;
    Affine inv = t.Inverted();
    // The corners go round the rectangle in order; taken crosswise they would form a bow tie
    // instead of a parallelogram.
    QPointF corners[4] = {t.Map(x, y), t.Map(double(x) + w, y), t.Map(double(x) + w, double(y) + h),
                          t.Map(x, double(y) + h)};
    std::vector<QPointF> poly;
    for (QPointF c : corners)
        poly.push_back(c - QPointF(0.5, 0.5));
    // The corners were moved by half a pixel to go with the lookup below, which reads each pixel
    // at its centre, px + 0.5 and py + 0.5.
    Spans spans = FillPolygons({poly}, false, s.clipBounds);
    FillSpansWith(
        s, spans,
        [&](int px, int py) {
            QPointF l = inv.Map(px + 0.5, py + 0.5);
            // Position within the logical rectangle as a fraction. It also holds for negative
            // sizes: x 10, w -4 and a point at 8 give -2 / -4 = 0.5.
            double u = (l.x() - x) / w, v = (l.y() - y) / h;
            // Staying below 1 keeps the product on the last column: 0.999999 of 100 columns gives
            // 99, where 1 would give 100.
            u = std::clamp(u, 0.0, 0.999999);
            v = std::clamp(v, 0.0, 0.999999);
            // The small subtraction keeps a mirrored 0 below 1 for the same reason.
            if (src.mirrorX)
                u = 1 - u - 1e-9;
            if (src.mirrorY)
                v = 1 - v - 1e-9;
            int sx = src.rect.left() + int(u * src.rect.width()), sy = src.rect.top() + int(v * src.rect.height());
            // A source rectangle that reaches past the image repeats the edge pixels here, whereas
            // BlitToRaster leaves such places untouched.
            sx = std::clamp(sx, 0, src.image->width() - 1);
            sy = std::clamp(sy, 0, src.image->height() - 1);
            QRgb c = reinterpret_cast<const QRgb*>(src.image->constScanLine(sy))[sx];
            if (src.conversion == Conversion::MonoToColor)
                c = (c & 0xFFFFFF) ? src.back : src.fore;
            return c;
        },
        false);
    FinishSurface(d);
}

// The common path of PatBlt, BitBlt, StretchBlt and TransparentBlt. It sets up the source with its
// mirroring and colour conversion, then hands over to the picture, turned or raster drawing. The
// lock is held to the end, because contexts and images are used by pointer.
BOOL StretchCore(HDC destDc, int x, int y, int w, int h, HDC sourceDc, int xs, int ys, int ws, int hs, DWORD rop,
                 bool transparent, UINT transparentColor)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(destDc);
    if (!d)
        return FALSE;
    int code = RopCode(rop);
    bool useSource = Rop3UsesSource(code) || transparent;
    Dc* sd = nullptr;
    Source src;
    if (useSource) {
        sd = GetDc(sourceDc);
        // Pixels can be read only from a raster context; a picture or a context without pixels
        // cannot be a source.
        if (!sd || !sd->IsRaster())
            return FALSE;
        if (Bitmap* b = sd->SurfaceBitmap())
            b->LoadSection();
        src.image = sd->Image();
        if (!src.image || src.image->isNull())
            return FALSE;
        bool fx, fy;
        // The source rectangle goes through the source context's own transform, which may differ
        // in scale and direction from the destination's.
        QRect sr = DeviceBlitRect(*sd, xs, ys, ws, hs, &fx, &fy);
        src.rect = sr;
        bool dfx, dfy;
        DeviceBlitRect(*d, x, y, w, h, &dfx, &dfy);
        // Only a difference in direction mirrors. A negative width on both sides turns the picture
        // twice and leaves it as it was.
        src.mirrorX = fx != dfx;
        src.mirrorY = fy != dfy;
        bool sourceMono = sd->SurfaceBits() == 1;
        bool destMono = d->IsRaster() && d->SurfaceBits() == 1;
        // Between two monochrome surfaces no conversion is set: black stays black and white stays
        // white, whatever the text and background colours are.
        if (sourceMono && !destMono) {
            src.conversion = Conversion::MonoToColor;
            src.fore = ToRgb(d->state.textColor);
            src.back = ToRgb(d->state.bkColor);
        } else if (!sourceMono && destMono) {
            src.conversion = Conversion::ColorToMono;
            src.key = ToRgb(sd->state.bkColor);
        }
        src.transparent = transparent;
        src.transparentColor = ToRgb(transparentColor);
        // An empty source rectangle leaves nothing to draw and counts as success.
        if (sr.isEmpty())
            return TRUE;
    }
    bool fx, fy;
    QRect dr = DeviceBlitRect(*d, x, y, w, h, &fx, &fy);
    if (!d->IsRaster()) {
        BlitToPicture(*d, dr, src, rop, useSource);
        return TRUE;
    }
    // A blit within one bitmap reads from a copy of it.
    QImage copy;
    // Rows are written from top to bottom, so a copy moved downwards within one image would read
    // rows it has just overwritten. The copy is declared outside this block because src points to
    // it until the drawing is done.
    if (useSource && src.image == d->Image()) {
        copy = src.image->copy();
        src.image = &copy;
    }
    // Axis-aligned covers the cases a rectangle can describe. Any other transform is drawn pixel
    // by pixel as a plain copy, without the raster operation.
    if (useSource && !d->Transform().AxisAligned()) {
        BlitTurned(*d, x, y, w, h, src);
        return TRUE;
    }
    // A 1:1 copy needs no stretching rules.
    int mode = (useSource && (src.rect.width() != dr.width() || src.rect.height() != dr.height()))
                   ? d->state.stretchMode
                   : COLORONCOLOR;
    BlitToRaster(*d, dr, src, rop, useSource, mode, false);
    return TRUE;
}

// Decodes a DIB into 32-bit rows, which the drawing code reads as QRgb. No length comes with the
// bits: they must hold as many bytes as DibImageSize derives from the header. A failure gives a
// null image.
QImage DecodeDib(const BITMAPINFO* info, const void* bits, std::string* error)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) {
        *error = "bad header";
        return {};
    }
    QImage image = DibToQImage(info, bits, DibImageSize(h), error);
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

} // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    int code = int((rop >> 16) & 0xFF);
    // There is no source context here, so an operation that depends on one is refused before the
    // null handle could be looked up.
    if (Rop3UsesSource(code))
        return FALSE;
    return StretchCore(dc, x, y, width, height, nullptr, 0, 0, width, height, rop, false, 0);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop)
{
    // Equal logical sizes can still differ in device pixels when the two contexts scale
    // differently; StretchCore then applies the stretch mode.
    return StretchCore(dest, x, y, width, height, source, xSource, ySource, width, height, rop, false, 0);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop)
{
    return StretchCore(dest, x, y, width, height, source, xSource, ySource, widthSource, heightSource, rop, false,
                       0);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                    int widthSource, int heightSource, UINT transparent)
{
    // Negative sizes, which StretchBlt takes as mirroring, are refused here.
    if (width < 0 || height < 0 || widthSource < 0 || heightSource < 0)
        return FALSE;
    return StretchCore(dest, x, y, width, height, source, xSource, ySource, widthSource, heightSource, SRCCOPY,
                       true, transparent);
}

int StretchDIBits(HDC dest, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return 0;
    std::string error;
    // Decoding uses no context, so it is done before the lock is taken.
    QImage image = DecodeDib(info, bits, &error);
    if (image.isNull())
        return 0;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dest);
    if (!d)
        return 0;
    Source src;
    src.image = &image;
    // Rows of a bottom-up DIB are counted from its bottom.
    bool bottomUp = info->bmiHeader.biHeight > 0;
    int sx0 = xSource, sx1 = xSource + widthSource;
    // An image of 100 rows with ySource 10 and height 20 gives 90 and 70, which the swap below
    // orders into rows 70 to 89.
    int sy0 = bottomUp ? image.height() - ySource : ySource;
    int sy1 = bottomUp ? image.height() - (ySource + heightSource) : ySource + heightSource;
    // For bottom-up rows the first edge normally lies below the second, so the test for a turned
    // rectangle is the reverse of the top-down one.
    bool sfx = sx1 < sx0, sfy = bottomUp ? sy1 > sy0 : sy1 < sy0;
    // For bottom-up rows a positive source height runs upwards in the image;
    // the rectangle is the same rows either way.
    if (sx1 < sx0)
        std::swap(sx0, sx1);
    if (sy1 < sy0)
        std::swap(sy0, sy1);
    src.rect = QRect(sx0, sy0, sx1 - sx0, sy1 - sy0);
    if (src.rect.isEmpty())
        return 0;
    bool dfx, dfy;
    QRect dr = DeviceBlitRect(*d, x, y, width, height, &dfx, &dfy);
    src.mirrorX = sfx != dfx;
    src.mirrorY = sfy != dfy;
    bool destMono = d->IsRaster() && d->SurfaceBits() == 1;
    if (destMono)
        src.conversion = Conversion::DibToMono;
    if (!d->IsRaster()) {
        BlitToPicture(*d, dr, src, rop, true);
    } else if (!d->Transform().AxisAligned()) {
        BlitTurned(*d, x, y, width, height, src);
    } else {
        int mode = (src.rect.width() != dr.width() || src.rect.height() != dr.height()) ? d->state.stretchMode
                                                                                          : COLORONCOLOR;
        // The last argument lets the conversion to monochrome dither in HALFTONE mode even at 1:1,
        // where mode itself is COLORONCOLOR.
        BlitToRaster(*d, dr, src, rop, true, mode, d->state.stretchMode == HALFTONE);
    }
    // The answer is the number of source rows asked for, whatever clipping left visible.
    return std::abs(heightSource);
}

int SetDIBitsToDevice(HDC dest, int x, int y, DWORD width, DWORD height, int xSource, int ySource,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    // The limits keep width and height positive once they are turned into int.
    if (!info || !bits || usage != DIB_RGB_COLORS || width > 0x7FFFFFF || height > 0x7FFFFFF)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Widening before the sign change matters for the lowest 32-bit height, whose positive value
    // does not fit 32 bits.
    int64_t fullHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (scanLines == 0 || int64_t(startScan) + scanLines > fullHeight)
        return 0;
    // The bits hold scanLines rows starting at startScan (from the bottom
    // for bottom-up DIBs): decode them as a DIB of their own.
    std::vector<uint8_t> header(DibHeaderSize(h));
    // The caller's header is const and describes the full height, so a copy is changed to describe
    // just the rows supplied.
    std::memcpy(header.data(), info, header.size());
    auto* part = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    part->biHeight = h.biHeight < 0 ? -LONG(scanLines) : LONG(scanLines);
    // The stored size belonged to the full picture; 0 lets it follow from the new height.
    part->biSizeImage = 0;
    std::string error;
    QImage band = DecodeDib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, &error);
    if (band.isNull())
        return 0;
    // The rows are set into a black picture of full height, so that xSource and ySource keep their
    // meaning for StretchDIBits. Rows not supplied are drawn black where the rectangle takes them
    // in.
    QImage full(band.width(), int(fullHeight), QImage::Format_RGB32);
    full.fill(Qt::black);
    // With 100 rows, startScan 10 and scanLines 20, a bottom-up band begins at image row 70 and
    // ends at 89.
    int topRow = h.biHeight < 0 ? int(startScan) : int(fullHeight - startScan - scanLines);
    for (int r = 0; r < band.height(); ++r)
        std::memcpy(full.scanLine(topRow + r), band.constScanLine(r), size_t(band.width()) * 4);
    std::vector<uint8_t> packed = QImageToPackedDib(full, 32);
    if (packed.empty())
        return 0;
    const auto* fullInfo = reinterpret_cast<const BITMAPINFO*>(packed.data());
    // The lock is not held here; StretchDIBits takes it itself.
    int drawn = StretchDIBits(dest, x, y, int(width), int(height), xSource, ySource, int(width), int(height),
                              packed.data() + DibHeaderSize(fullInfo->bmiHeader), fullInfo, DIB_RGB_COLORS, SRCCOPY);
    return drawn ? int(scanLines) : 0;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    if (!info || usage != DIB_RGB_COLORS)
        return 0;
    std::lock_guard lock(Lock());
    Bitmap* b = Get<Bitmap>(bitmap);
    // The context is optional, but a handle that is given must be valid. Its colours are not used.
    if (!b || (dc && !GetDc(dc)))
        return 0;
    b->LoadSection();
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    int w = b->image.width(), ht = b->image.height();
    // A bit count of 0 without a buffer is the query for the format; the caller can allocate from
    // the size filled in here.
    if (!bits && h.biBitCount == 0) {
        // Only the bitmap's own format is asked for.
        h.biWidth = w;
        h.biHeight = ht;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->bitsPixel == 16 ? 16 : b->bitsPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(DibRowBytes(w, h.biBitCount) * size_t(ht));
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32)
        return 0;
    // The caller's sign of biHeight picks the row order and is kept, while width and height are
    // replaced by the bitmap's own.
    bool topDown = h.biHeight < 0;
    h.biWidth = w;
    h.biHeight = topDown ? -ht : ht;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibRowBytes(w, WORD(bc)) * size_t(ht));
    std::vector<QRgb> table;
    if (bc <= 8) {
        // The bitmap's own palette is given only at its own depth; another depth gets the default
        // one, and the rows are packed against the same table.
        if (b->bitsPixel == bc && !b->palette.empty())
            table = b->palette;
        else
            table = DefaultPalette(bc);
        // The table is filled to the full count, 16 entries for 4 bits, so info must have room for
        // that many behind its header.
        table.resize(size_t(1) << bc, qRgb(0, 0, 0));
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        for (size_t i = 0; i < table.size(); ++i)
            info->bmiColors[i] = RGBQUAD{BYTE(qBlue(table[i])), BYTE(qGreen(table[i])), BYTE(qRed(table[i])), 0};
    }
    if (!bits)
        return 1;
    if (start >= UINT(ht))
        return 0;
    UINT count = std::min<UINT>(lines, UINT(ht) - start);
    size_t stride = DibRowBytes(w, WORD(bc));
    auto* out = static_cast<uint8_t*>(bits);
    for (UINT i = 0; i < count; ++i) {
        // Line start + i counts from the bottom of a bottom-up DIB.
        int y = topDown ? int(start + i) : ht - 1 - int(start + i);
        // The first row asked for goes to the beginning of the buffer whatever start is, so the
        // buffer need hold only the rows requested.
        uint8_t* row = out + size_t(i) * stride;
        // Clearing the row also sets the padding bytes at its end, which would otherwise keep
        // whatever the buffer held.
        std::memset(row, 0, stride);
        PackDibRow(reinterpret_cast<const QRgb*>(b->image.constScanLine(y)), w, bc, table, row);
    }
    return int(count);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024)
        return 0;
    int64_t fullHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (lines == 0 || int64_t(start) + lines > fullHeight)
        return 0;
    std::vector<uint8_t> header(DibHeaderSize(h));
    std::memcpy(header.data(), info, header.size());
    auto* part = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    bool rle = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
    // Run-length data cannot be cut by rows without decoding it, so the header keeps its full
    // height and the whole picture is decoded.
    if (!rle) {
        part->biHeight = h.biHeight < 0 ? -LONG(lines) : LONG(lines);
        part->biSizeImage = 0;
    }
    std::string error;
    QImage band = DecodeDib(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, &error);
    if (band.isNull())
        return 0;
    std::lock_guard lock(Lock());
    Bitmap* b = Get<Bitmap>(bitmap);
    if (!b || (dc && !GetDc(dc)))
        return 0;
    b->LoadSection();
    // Only the columns both have are written; the rest of a wider bitmap stays.
    int w = std::min(b->image.width(), band.width());
    int copied = 0;
    for (int r = 0; r < band.height(); ++r) {
        // Band row r is line (start + lines - 1 - r) from the bottom for
        // bottom-up bits.
        int64_t line = h.biHeight < 0 ? int64_t(start) + r : int64_t(start) + band.height() - 1 - r;
        int64_t y = h.biHeight < 0 ? line : int64_t(b->image.height()) - 1 - line;
        // A run-length picture was decoded whole, so its rows are placed from the top and start
        // does not shift them.
        if (rle)
            y = r;
        // Rows that fall outside a bitmap of another height are skipped and not counted in the
        // answer.
        if (y < 0 || y >= b->image.height())
            continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(band.constScanLine(r));
        QRgb* out = reinterpret_cast<QRgb*>(b->image.scanLine(int(y)));
        // Each colour is brought to one the bitmap can hold, since its image keeps 32-bit pixels
        // whatever the depth.
        for (int x = 0; x < w; ++x)
            out[x] = b->Nearest(in[x]);
        ++copied;
    }
    b->StoreSection();
    return copied;
}

std::vector<TPageTextRun> TakePictureTexts(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Picture)
        return {};
    // Hands the collected texts to the caller and leaves the context an empty list, so a second
    // call does not give them again.
    return std::exchange(d->pictureTexts, {});
}

BOOL PlayPictureWithTexts(HDC dc, const QPicture& picture, int frameWidth, int frameHeight, const RECT* rect,
                          const std::vector<TPageTextRun>& texts)
{
    // PlayPicture also checks rect and the frame size, which the divisions below depend on. It
    // takes and releases the lock itself, so the context is looked up again afterwards.
    if (!PlayPicture(dc, picture, frameWidth, frameHeight, rect))
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    // The texts matter only on an open printer page outside a path; elsewhere the picture is drawn
    // and the call succeeds without them.
    if (!d || d->kind != DcKind::Printer || !d->printer || !d->inPage || d->state.pathOpen || texts.empty())
        return TRUE;
    // The same placing as the picture's: frame pixels onto the rectangle,
    // then the context's transform.
    const double sx = double(rect->right - rect->left) / frameWidth;
    const double sy = double(rect->bottom - rect->top) / frameHeight;
    const Affine all = Affine{sx, 0, 0, sy, double(rect->left), double(rect->top)}.Then(d->Transform());
    const QRectF visible = QRectF(d->VisibleRegion().boundingRect());
    for (const TPageTextRun& run : texts) {
        const QRectF& c = run.Cell;
        // All four corners are mapped, because under a rotation two opposite ones would not bound
        // the cell.
        const QPointF corners[4] = {all.Map(c.left(), c.top()), all.Map(c.right(), c.top()),
                                    all.Map(c.right(), c.bottom()), all.Map(c.left(), c.bottom())};
        double left = corners[0].x(), top = corners[0].y(), right = left, bottom = top;
        for (const QPointF& p : corners) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        const QRectF cell(QPointF(left, top), QPointF(right, bottom));
        if (!cell.intersects(visible))
            continue;  // clipped away, as its drawing is
        // Subtracting the mapped origin takes the shift out and leaves only the turning and
        // scaling of the text direction.
        const QPointF origin = all.Map(0, 0), along = all.Map(run.Dx, run.Dy) - origin;
        const double length = std::hypot(along.x(), along.y());
        // The direction is passed on with length 1: (3, 4) has length 5 and becomes (0.6, 0.8). A
        // run without a direction is taken as running to the right.
        const double dx = length > 0 ? along.x() / length : 1, dy = length > 0 ? along.y() / length : 0;
        // While a capture list is set, the run goes there instead of to the printer, already in
        // device coordinates.
        if (d->textCapture)
            d->textCapture->push_back(TPageTextRun{run.Text, cell, dx, dy});
        else
            d->printer->PageText(run.Text, cell, dx, dy);
    }
    return TRUE;
}

BOOL PlayPicture(HDC dc, const QPicture& picture, int frameWidth, int frameHeight, const RECT* rect)
{
    if (!rect || frameWidth < 1 || frameHeight < 1)
        return FALSE;
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    Affine t = d->Transform();
    // Frame pixel (0, 0) to (w, h) onto the logical rectangle.
    double sx = double(rect->right - rect->left) / frameWidth, sy = double(rect->bottom - rect->top) / frameHeight;
    Affine frame{sx, 0, 0, sy, double(rect->left), double(rect->top)};
    // The frame is scaled first and the context's transform follows. A frame 200 wide on a
    // rectangle from 10 to 110 has scale 0.5, so pixel 40 lands at 10 + 20 = 30 before that
    // transform.
    Affine all = frame.Then(t);
    QTransform qt(all.m11, all.m12, all.m21, all.m22, all.dx, all.dy);
    auto play = [&](QPainter& p) {
        p.save();
        // The clip region is in device pixels, so it is set under the identity transform, before
        // the picture's own is put in place.
        p.setWorldTransform(QTransform());
        if (d->state.clip)
            p.setClipRegion(*d->state.clip);
        p.setWorldTransform(qt);
        p.drawPicture(0, 0, picture);
        p.restore();
    };
    if (!d->IsRaster()) {
        play(*d->painter);
        return TRUE;
    }
    QImage* image = d->Image();
    if (!image)
        return FALSE;
    if (Bitmap* b = d->SurfaceBitmap())
        b->LoadSection();
    // The picture must not be rescaled for a difference in resolution.
    int dpmX = image->dotsPerMeterX(), dpmY = image->dotsPerMeterY();
    // The image takes the picture's resolution for the time of the drawing: 96 dots per inch are
    // 96 / 0.0254, rounded to 3780 per metre.
    image->setDotsPerMeterX(int(std::lround(picture.logicalDpiX() / 0.0254)));
    image->setDotsPerMeterY(int(std::lround(picture.logicalDpiY() / 0.0254)));
    {
        // The painter lives only in this block, so it has finished with the image before the
        // resolution is put back and the pixels are read.
        QPainter p(image);
        QRegion visible = d->VisibleRegion();
        // Only a printer context records the area drawn on, cut to the image's bounds.
        if (d->kind == DcKind::Printer)
            d->touched.Add(visible.boundingRect() & image->rect());
        p.setClipRegion(visible);
        p.setWorldTransform(qt);
        p.drawPicture(0, 0, picture);
    }
    image->setDotsPerMeterX(dpmX);
    image->setDotsPerMeterY(dpmY);
    // What was drawn is brought to the colours the surface can hold.
    if (d->SurfaceBits() != 32 && d->SurfaceBits() != 24) {
        // Smoothed edges and blended colours may lie outside a low depth's colours. The whole
        // image is gone through, not just the part the picture covered.
        Surface s = MakeSurface(*d);
        if (s.image)
            for (int y = 0; y < s.image->height(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(s.image->scanLine(y));
                for (int x = 0; x < s.image->width(); ++x)
                    row[x] = s.Quantize(row[x], x, y, false);
            }
    }
    FinishSurface(*d);
    return TRUE;
}
