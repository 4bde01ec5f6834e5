// Inside the device contexts: the bodies of the handles, the state of a
// context, the logical-to-device transform, the raster engine and the
// geometry that drawing, blits, text and paths share. Not for callers.
#pragma once

#include "platform/win/gdi/PrinterPage.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

class QPainter;
class QPicture;
class QPaintDevice;

namespace gdi {

// ---------------------------------------------------------------- objects
// Bookkeeping shared by all objects: how many context states hold the
// object (it may not go while they do) and whether it was deleted meanwhile.
struct Object {
    virtual ~Object() = default;
    virtual DWORD Type() const = 0;
    int selectCount = 0;
    bool deletePending = false;
    bool stock = false;
};

// Records a new object as a live handle.
void Register(HGDIOBJ handle);
void Register(HGDIOBJ handle, Object* object);
// The same for an object of a known kind, whose handle and object are one
// allocation seen through its two bases (no cast through the hierarchy).
template <class T>
void Register(T* object)
{
    Register(static_cast<HGDIOBJ>(object), static_cast<Object*>(object));
}
// The object behind a live handle, or null.
Object* Find(HGDIOBJ handle);
// The object as the kind T, or null when it is another kind.
template <class T>
T* As(Object* object)
{
    if constexpr (std::is_final_v<T>) {
        // The kinds of object are final: the exact type tells them apart,
        // which costs far less than a cast through the hierarchy.
        return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
    } else {
        return dynamic_cast<T*>(object);
    }
}
template <class T>
T* Get(HGDIOBJ handle)
{
    return As<T>(Find(handle));
}
// Forgets and destroys an object (stock objects stay).
void Destroy(HGDIOBJ handle);
std::recursive_mutex& Lock();

struct Pen final : HPEN__, Object {
    DWORD Type() const override { return extended ? OBJ_EXTPEN : OBJ_PEN; }
    DWORD style = PS_SOLID;  // style, end cap, join and type bits
    int width = 0;           // logical units; 0 and 1 cosmetic: one pixel
    COLORREF color = 0;
    UINT brushStyle = BS_SOLID;
    uintptr_t hatch = 0;
    std::vector<DWORD> userStyle;
    bool extended = false;
    bool dcPen = false;      // DC_PEN: takes the context's pen colour

    int Style() const { return int(style & PS_STYLE_MASK); }
    bool Geometric() const { return (style & PS_TYPE_MASK) == DWORD(PS_GEOMETRIC); }
};

struct Brush final : HBRUSH__, Object {
    DWORD Type() const override { return OBJ_BRUSH; }
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;          // BS_PATTERN, BS_DIBPATTERNPT: Format_RGB32
    bool monoPattern = false; // a 1-bit pattern takes the context's text and background colours
    bool dcBrush = false;    // DC_BRUSH: takes the context's brush colour
};

struct Font final : HFONT__, Object {
    DWORD Type() const override { return OBJ_FONT; }
    LOGFONTW lf{};
};

struct Dc;

struct Bitmap final : HBITMAP__, Object {
    DWORD Type() const override { return OBJ_BITMAP; }
    QImage image;               // Format_RGB32 always; pixels limited to what bitsPixel can show
    int bitsPixel = 32;
    std::vector<QRgb> palette;  // colours of 1, 4 and 8-bit bitmaps
    Dc* selectedIn = nullptr;

    // A DIB section: the caller's bits are the truth; the image is reloaded
    // from them before every use and written back after every change.
    bool section = false;
    std::vector<uint8_t> sectionInfo;  // header and colour table
    std::unique_ptr<uint8_t[]> sectionBits;
    size_t sectionSize = 0;

    void LoadSection();
    void StoreSection();
    // Nearest colour this bitmap can hold (no dithering).
    QRgb Nearest(QRgb c) const;
};

struct Region final : HRGN__, Object {
    DWORD Type() const override { return OBJ_REGION; }
    QRegion region;
};

struct Palette final : HPALETTE__, Object {
    DWORD Type() const override { return OBJ_PAL; }
    std::vector<PALETTEENTRY> entries;
};

// A counted reference from a context state to an object.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) { Reset(p); }
    Ref(const Ref& o) { Reset(o.p_); }
    Ref& operator=(const Ref& o)
    {
        if (this != &o)
            Reset(o.p_);
        return *this;
    }
    ~Ref() { Reset(nullptr); }
    void Reset(T* p);
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Counts a hold of a context state on an object; Release drops it and
// destroys the object when it was deleted while held.
void Hold(Object* object, Dc* owner);
void Release(Object* object, HGDIOBJ handle, Dc* owner);

// Bitmap helpers (GdiObjects.cpp).
// The index of the table entry nearest to c (squared RGB distance; the first
// of equals).
int NearestPaletteIndex(const QRgb* table, size_t count, QRgb c);
inline int NearestPaletteIndex(const std::vector<QRgb>& table, QRgb c)
{
    return NearestPaletteIndex(table.data(), table.size(), c);
}
// Writes one row of pixels as DIB bits of the given depth: indices of the
// nearest palette entry for 1, 4 and 8 bits (the row zeroed first), 5-5-5
// for 16, blue-green-red for 24 and blue-green-red-0 for 32.
void PackDibRow(const QRgb* in, int width, int bits, const std::vector<QRgb>& palette, uint8_t* row);
const std::vector<QRgb>& DefaultPalette(int bits);
QRgb ReduceTo16(QRgb c);
// A new black bitmap registered as a handle; null for a bad size or depth.
Bitmap* MakeBitmap(int width, int height, int bits);
// The 1 x 1 monochrome bitmap of fresh memory contexts.
Bitmap* DefaultBitmap();

template <class T>
void Ref<T>::Reset(T* p)
{
    if (p)
        Hold(p, nullptr);
    T* old = p_;
    p_ = p;
    if (old)
        Release(old, old, nullptr);
}

// ---------------------------------------------------------------- transforms
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    QPointF Map(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
    // this followed by next
    Affine Then(const Affine& next) const;
    bool Invertible() const;
    Affine Inverted() const;
    bool AxisAligned() const { return m12 == 0 && m21 == 0; }
    // The length of the image of a unit vector along x, along y.
    double ScaleX() const;
    double ScaleY() const;
};

// Rounds to the nearest integer, halves upward, clamped into 32 bits.
int RoundCoord(double v);

// ---------------------------------------------------------------- paths
struct PathPoint {
    double x;
    double y;
    BYTE type;
};
// A path in device coordinates (a device coordinate names a pixel; filling
// samples pixels at whole coordinates).
struct Path {
    std::vector<PathPoint> points;
    void MoveTo(double x, double y) { points.push_back({x, y, PT_MOVETO}); }
    void LineTo(double x, double y) { points.push_back({x, y, PT_LINETO}); }
    void BezierTo(QPointF c1, QPointF c2, QPointF e);
    void Close();
    bool Empty() const { return points.empty(); }
    void Append(const Path& other) { points.insert(points.end(), other.points.begin(), other.points.end()); }
    // Figures as polygons with curves flattened (closed figures repeat their
    // first point at the end); closed tells which were closed.
    std::vector<std::vector<QPointF>> Flatten(std::vector<bool>* closed = nullptr) const;
    QPainterPath ToQt() const;
};

// ---------------------------------------------------------------- context
// The box of pixels written, kept as bounds so that adding a run costs a few
// comparisons (right and bottom inclusive).
struct DamageBox {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool Empty() const { return right < left || bottom < top; }
    // Pixels [x0, x1) of row y.
    void AddRun(int y, int x0, int x1)
    {
        left = std::min(left, x0);
        right = std::max(right, x1 - 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void Add(const QRect& r)
    {
        if (r.isEmpty())
            return;
        left = std::min(left, r.left());
        right = std::max(right, r.right());
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
    }
    QRect Rect() const { return Empty() ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)); }
    void Clear() { *this = DamageBox(); }
};

enum class DcKind { Memory, Screen, Window, Printer, Picture };

struct DeviceCaps {
    int technology = DT_RASDISPLAY;
    int dpiX = 96, dpiY = 96;
    int horzRes = 1920, vertRes = 1080;
    int physWidth = 0, physHeight = 0, physOffsetX = 0, physOffsetY = 0;
    int bitsPixel = 32;
    int rasterCaps = 0;
};

struct DcState {
    Ref<Pen> pen;
    Ref<Brush> brush;
    Ref<Font> font;
    Ref<Bitmap> bitmap;
    Ref<Palette> palette;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    UINT textAlign = 0;
    int charExtra = 0;
    int breakExtra = 0;
    int breakCount = 0;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    POINT brushOrg{};
    float miterLimit = 10.0f;
    int mapMode = MM_TEXT;
    POINT windowOrg{};
    SIZE windowExt{1, 1};
    POINT viewportOrg{};
    SIZE viewportExt{1, 1};
    int graphicsMode = GM_COMPATIBLE;
    XFORM world{1, 0, 0, 1, 0, 0};
    POINT position{};                 // current position, logical units
    std::optional<QRegion> clip;      // device units
    Path path;
    bool pathOpen = false;
    bool pathDone = false;            // EndPath came; the path can be used
};

struct Dc final : HDC__, Object {
    DWORD Type() const override;
    ~Dc() override;

    DcKind kind = DcKind::Memory;
    DeviceCaps caps;
    DcState state;
    std::vector<DcState> saved;

    QImage own;                       // raster of screen, window and printer contexts
    QImage spare;                     // a printer's last page raster, reused for the next page
    // What is known of a printer's page raster, so that a page costs what
    // is drawn on it rather than its whole size: the raster of the last
    // page is taken again and only what was drawn on it is made white (or
    // put back from the page base, see PutPageBase).
    DamageBox touched;                // written by drawing calls, not yet folded in below
    QRect pageDrawn;                  // outside it the page is white
    QRect pageChanged;                // outside it the page equals the last page handed to the device
    bool pageCleanPending = false;    // `own` still holds the last page
    struct PageBase {
        qint64 key = 0;               // cache key of the base's raster; 0 none
        int top = 0;
        QRect rect;                   // the rows it covers
        QRect since;                  // drawn after it was put
        bool first = false;           // put on a white page before anything else
        QImage rows;                  // the base's raster (shares the caller's)
        const std::vector<TPageTextRun>* texts = nullptr;   // the caller's, while the page lasts
    };
    PageBase base;                    // of the current page
    PageBase lastBase;                // of the page that `own` or `spare` still holds
    std::shared_ptr<TGdiPrinterDevice> printer;
    // While set, page texts go here instead of to the printer device.
    std::vector<TPageTextRun>* textCapture = nullptr;
    bool inDoc = false;
    bool inPage = false;
    QPaintDevice* paintDevice = nullptr;
    bool dirty = false;               // window raster changed since the last flush
    std::unique_ptr<QPicture> picture;
    std::unique_ptr<QPainter> painter;
    QRect pictureFrame;
    std::vector<TPageTextRun> pictureTexts;  // texts drawn on a picture context

    // The raster drawn into, or null (picture contexts, a printer page not
    // yet made).
    QImage* Image();
    // Bits per pixel of the raster drawn into.
    int SurfaceBits() const;
    const std::vector<QRgb>* SurfacePalette() const;
    Bitmap* SurfaceBitmap() const;
    bool IsRaster() const { return kind != DcKind::Picture; }
    QRect Bounds();                   // the drawing surface in device pixels

    Affine PageTransform() const;     // window to viewport
    Affine Transform() const;         // logical to device
    QPointF ToDevice(double x, double y) const { return Transform().Map(x, y); }
    QPoint ToDevicePoint(int x, int y) const;
    // The rectangle's corners mapped to device pixels and put in order.
    QRect ToDeviceRect(int left, int top, int right, int bottom) const;
    // The visible area in device pixels: surface bounds and clipping region.
    QRegion VisibleRegion();
    // Lets drawing go to a printer page raster (made on first use).
    void EnsurePage();
    // A new page: the last page's raster when it can serve again (made
    // white on first use), else a white one.
    void BeginPageRaster();
    // Makes white what the last page drew, when that is still to be done.
    void CleanPage();
    // Adds the drawing calls' pixels to the page's bookkeeping.
    void FoldTouched();
};

Dc* GetDc(HDC dc);

// Effective colours of the selected pen and brush.
COLORREF PenColor(const Dc& dc);
COLORREF BrushColor(const Dc& dc, const Brush& brush);

// ---------------------------------------------------------------- raster engine
struct Span {
    int y;
    int x0;
    int x1;  // exclusive
};
using Spans = std::vector<Span>;

// What fills spans: one colour, a hatch or a pattern, with the binary
// raster operation applied against the destination.
struct Paint {
    enum Kind { None, Solid, Hatch, Pattern } kind = None;
    QRgb color = 0;          // solid colour, hatch lines
    QRgb back = 0;           // hatch background
    bool backTransparent = false;
    int hatch = 0;
    std::shared_ptr<const QImage> pattern;  // Format_RGB32
    POINT origin{};
    bool dither = false;     // solid colours on 1-bit surfaces are dithered (brushes)
    int rop2 = R2_COPYPEN;
};

// A raster target with its visible rectangles.
struct Surface {
    QImage* image = nullptr;
    int bits = 32;
    const std::vector<QRgb>* palette = nullptr;
    std::vector<QRect> clip;  // inside the image, in order of rows
    QRect clipBounds;
    // Where the pixels written go on record (printer pages), else null.
    DamageBox* damage = nullptr;
    void Touch(int y, int x0, int x1)
    {
        if (damage)
            damage->AddRun(y, x0, x1);
    }
    void Touch(const QRect& r)
    {
        if (damage)
            damage->Add(r);
    }

    // The colour a surface of this depth shows for c at (x, y).
    QRgb Quantize(QRgb c, int x, int y, bool dither) const;
};

// Makes the surface of a raster context for one drawing call (null image
// when nothing is visible). The bitmap of a DIB section is reloaded first.
// On a printer page the whole visible part counts as written, unless the
// caller writes only through FillSpans, FillSpansWith and PlotPixel or
// touches what it writes itself (precise).
Surface MakeSurface(Dc& dc, bool precise = false);
// Writes back a DIB section after a drawing call; marks window rasters dirty.
void FinishSurface(Dc& dc);

// Applies a binary raster operation to 24-bit colours.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dest);
// Applies a ternary raster operation (its 8-bit code) to 24-bit colours.
uint32_t Rop3(int code, uint32_t pattern, uint32_t source, uint32_t dest);
// Whether a ternary raster operation (its 8-bit code) uses the source or the pattern.
bool Rop3UsesSource(int code);
bool Rop3UsesPattern(int code);
bool Rop3UsesDest(int code);

void FillSpans(Surface& s, const Spans& spans, const Paint& paint);
// Spans with the bounding box of their pixels (empty for none).
struct GlyphSpans {
    Spans spans;
    QRect box;
};
QRect SpansBox(const Spans& spans);
// FillSpans for the spans moved by offset, when box (their bounding box)
// moved by offset lies inside the surface's only visible rectangle, so
// that no span needs clipping; false, with nothing filled, otherwise.
bool FillSpansMoved(Surface& s, const Spans& spans, const QRect& box, QPoint offset, const Paint& paint);
// Fills the device box as FillSpans fills its rows, without making them
// (a barcode's bars are many small boxes).
void FillBox(Surface& s, const QRect& box, const Paint& paint);
// Fills spans with a colour per pixel (copied, no raster operation).
void FillSpansWith(Surface& s, const Spans& spans, const std::function<QRgb(int x, int y)>& color, bool dither);
// The colour of the paint at (x, y); false where a transparent hatch
// background leaves the pixel alone.
bool PaintColor(const Paint& paint, int x, int y, QRgb* c);
void PlotPixel(Surface& s, int x, int y, const Paint& paint);

// Rows of a shape: for row top + i the pixels [first, second).
struct Rows {
    int top = 0;
    std::vector<std::pair<int, int>> rows;
};
// Only the rows from ylo up to (not including) yhi are made.
Rows RectRows(int l, int t, int r, int b, int ylo = INT32_MIN, int yhi = INT32_MAX);
Rows EllipseRows(int l, int t, int r, int b, int ylo = INT32_MIN, int yhi = INT32_MAX);
Rows RoundRectRows(int l, int t, int r, int b, int cw, int ch, int ylo = INT32_MIN, int yhi = INT32_MAX);
Spans RowsToSpans(const Rows& rows);
// The one-pixel boundary of a shape (pixels with a neighbour outside it
// along a row or column) and what lies inside it.
void SplitBoundary(const Rows& rows, Spans* boundary, Spans* interior);
// Pixels of outer that are not in inner.
Spans RowsMinus(const Rows& outer, const Rows& inner);
// Boundary pixels in order around the shape (for styled pens).
std::vector<QPoint> OrderedBoundary(const Rows& rows);

// Pixels of polygons (device coordinates; pixels sampled at whole
// coordinates, left and top edges in, right and bottom edges out).
Spans FillPolygons(const std::vector<std::vector<QPointF>>& polygons, bool winding, const QRect& bounds);

// Steps of a one-pixel line from (x0, y0) towards (x1, y1), the end point
// left out; calls plot(x, y, step) for the steps inside bounds (step counts
// from the start point, for the pen style).
template <class F>
void LineSteps(int x0, int y0, int x1, int y1, const QRect& bounds, F plot);
int LineLength(int x0, int y0, int x1, int y1);

// The on/off pattern of a cosmetic pen style (pixels), empty for solid.
std::vector<int> StylePattern(const Pen& pen);

// Pixels of a region's rectangles.
Spans RegionSpans(const QRegion& region);

// ---------------------------------------------------------------- drawing helpers
// Draws a device path with the selected pen (stroke) and brush (fill).
void DrawPath(Dc& dc, const Path& path, bool fill, bool stroke);
// Pen geometry: the device width of the selected pen (1 for cosmetic pens).
int PenDeviceWidth(const Dc& dc, const Pen& pen);
// Strokes device polygons with the selected pen onto a raster or picture.
void StrokeFigures(Dc& dc, const std::vector<std::vector<QPointF>>& figures, const std::vector<bool>& closed);
// The outline (device units) that the selected pen fills along the figures:
// its width, caps, joins under the miter limit, and dashes.
QPainterPath PenOutline(const Dc& dc, const std::vector<std::vector<QPointF>>& figures, const std::vector<bool>& closed);
// The paint of the selected brush (kind None for a null brush).
Paint BrushPaint(Dc& dc, const Brush* brush, int rop2, int bits);
// The paint of a solid colour for the pen.
Paint PenPaint(Dc& dc, COLORREF color, bool dither);
// Adds a rectangle, ellipse or rounded rectangle in logical units to the
// open path (device coordinates).
void AddShapeToPath(Dc& dc, Path& path, int kind, int l, int t, int r, int b, int cw, int ch);

// QPainter set-up for picture contexts.
void SetupPainter(Dc& dc, bool pen, bool brush);

// Text outlines for paths (Text.cpp): adds the outline of the text at the
// logical reference point to path.
bool AddTextToPath(Dc& dc, Path& path, int x, int y, const std::u16string& text, const INT* dx,
                   const std::vector<int>& unitsPerChar);

// Colours
inline QRgb ToRgb(COLORREF c) { return ColorRefToArgb(c); }
inline COLORREF ToColorRef(QRgb c) { return ArgbToColorRef(c); }

// ---------------------------------------------------------------- implementation of LineSteps
template <class F>
void LineSteps(int x0, int y0, int x1, int y1, const QRect& bounds, F plot)
{
    int64_t dx = int64_t(x1) - x0;
    int64_t dy = int64_t(y1) - y0;
    if (dx == 0 && dy == 0)
        return;
    bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t major0 = xMajor ? x0 : y0;
    int64_t dMajor = xMajor ? dx : dy;
    int64_t dMinor = xMajor ? dy : dx;
    int64_t minor0 = xMajor ? y0 : x0;
    int sign = dMajor > 0 ? 1 : -1;
    int64_t steps = dMajor > 0 ? dMajor : -dMajor;
    // Only the steps whose major coordinate lies inside the bounds.
    int64_t lo = xMajor ? bounds.left() : bounds.top();
    int64_t hi = xMajor ? bounds.right() : bounds.bottom();
    int64_t first = 0;
    int64_t last = steps - 1;
    if (sign > 0) {
        first = std::max<int64_t>(first, lo - major0);
        last = std::min<int64_t>(last, hi - major0);
    } else {
        first = std::max<int64_t>(first, major0 - hi);
        last = std::min<int64_t>(last, major0 - lo);
    }
    if (first > last)
        return;
    // The minor offset at step i is floor(i * slope + 1/2), slope being
    // rise / steps: floor((2 i rise + steps) / (2 steps)). The ends may lie
    // 2^32 apart, so the first step's numerator (up to 2^66) is worked out
    // in 128 bits; after that quotient and remainder move by whole steps,
    // each of which changes the quotient by at most one.
    const int64_t rise = dMinor;
    const int64_t den = 2 * steps;
    const __int128 n = __int128(2) * first * rise + steps;
    __int128 q = n / den;
    __int128 r = n % den;
    if (r < 0) {
        r += den;
        --q;
    }
    int64_t offset = int64_t(q);
    int64_t rest = int64_t(r);
    for (int64_t i = first; i <= last; ++i) {
        int64_t major = major0 + sign * i;
        int64_t minor = minor0 + offset;
        int64_t x = xMajor ? major : minor;
        int64_t y = xMajor ? minor : major;
        if (x >= bounds.left() && x <= bounds.right() && y >= bounds.top() && y <= bounds.bottom())
            plot(int(x), int(y), i);
        rest += 2 * rise;
        if (rest >= den) {
            rest -= den;
            ++offset;
        } else if (rest < 0) {
            rest += den;
            --offset;
        }
    }
}

} // namespace gdi
