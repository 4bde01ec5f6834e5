// Device contexts: their kinds (memory, screen, window, printer, picture),
// capabilities, state and its saving, selection of objects, the mapping of
// logical units to device pixels, world transforms, and printing.
#include "platform/win/gdi/GdiPrivate.h"

#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/PrinterPage.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace gdi {

// ---------------------------------------------------------------- transforms
Affine Affine::Then(const Affine& n) const
{
    Affine r;
    r.m11 = m11 * n.m11 + m12 * n.m21;
    r.m12 = m11 * n.m12 + m12 * n.m22;
    r.m21 = m21 * n.m11 + m22 * n.m21;
    r.m22 = m21 * n.m12 + m22 * n.m22;
    r.dx = dx * n.m11 + dy * n.m21 + n.dx;
    r.dy = dx * n.m12 + dy * n.m22 + n.dy;
    return r;
}

bool Affine::Invertible() const
{
    double det = m11 * m22 - m12 * m21;
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

Affine Affine::Inverted() const
{
    double det = m11 * m22 - m12 * m21;
    Affine r;
    if (std::fabs(det) < 1e-300)
        return r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    r.dx = -(dx * r.m11 + dy * r.m21);
    r.dy = -(dx * r.m12 + dy * r.m22);
    return r;
}

double Affine::ScaleX() const
{
    return std::hypot(m11, m12);
}

double Affine::ScaleY() const
{
    return std::hypot(m21, m22);
}

int RoundCoord(double v)
{
    if (!(v == v))
        return 0;
    double r = std::floor(v + 0.5);
    if (r > 2147483647.0)
        return INT32_MAX;
    if (r < -2147483648.0)
        return INT32_MIN;
    return int(r);
}

// ---------------------------------------------------------------- the context
DWORD Dc::Type() const
{
    switch (kind) {
    case DcKind::Memory: return OBJ_MEMDC;
    case DcKind::Picture: return OBJ_ENHMETADC;
    default: return OBJ_DC;
    }
}

Dc::~Dc()
{
    if (painter && painter->isActive())
        painter->end();
}

Dc* GetDc(HDC dc)
{
    return Get<Dc>(dc);
}

QImage* Dc::Image()
{
    switch (kind) {
    case DcKind::Memory:
        return state.bitmap ? &state.bitmap->image : nullptr;
    case DcKind::Printer:
        EnsurePage();
        return own.isNull() ? nullptr : &own;
    case DcKind::Screen:
    case DcKind::Window:
        return own.isNull() ? nullptr : &own;
    case DcKind::Picture:
        return nullptr;
    }
    return nullptr;
}

int Dc::SurfaceBits() const
{
    if (kind == DcKind::Memory)
        return state.bitmap ? state.bitmap->bitsPixel : 1;
    return caps.bitsPixel;
}

const std::vector<QRgb>* Dc::SurfacePalette() const
{
    if (kind == DcKind::Memory && state.bitmap && !state.bitmap->palette.empty())
        return &state.bitmap->palette;
    const std::vector<QRgb>& p = DefaultPalette(SurfaceBits());
    return p.empty() ? nullptr : &p;
}

Bitmap* Dc::SurfaceBitmap() const
{
    return kind == DcKind::Memory ? state.bitmap.get() : nullptr;
}

QRect Dc::Bounds()
{
    switch (kind) {
    case DcKind::Memory:
        return state.bitmap ? state.bitmap->image.rect() : QRect();
    case DcKind::Printer:
        return QRect(0, 0, caps.horzRes, caps.vertRes);
    case DcKind::Picture:
        return pictureFrame;
    default:
        return own.rect();
    }
}

void Dc::EnsurePage()
{
    if (kind != DcKind::Printer)
        return;
    if (own.isNull())
        BeginPageRaster();
    CleanPage();
}

void Dc::BeginPageRaster()
{
    touched.Clear();
    base = PageBase();
    pageCleanPending = false;
    if (caps.horzRes < 1 || caps.vertRes < 1 || int64_t(caps.horzRes) * caps.vertRes > (int64_t(1) << 28)) {
        own = QImage();
        return;
    }
    // The last page's raster serves again when the device did not keep it:
    // what it drew is made white (or put back from the page base) when the
    // page is first used, instead of the whole raster.
    if (spare.width() == caps.horzRes && spare.height() == caps.vertRes && spare.isDetached() &&
        spare.format() == QImage::Format_RGB32) {
        own = std::move(spare);
        pageCleanPending = true;
        pageChanged = QRect();
    } else {
        spare = QImage();
        own = NewPageImage(caps.horzRes, caps.vertRes, QImage::Format_RGB32);
        if (!own.isNull())
            own.fill(qRgb(255, 255, 255));
        pageDrawn = QRect();
        pageChanged = own.rect();
        lastBase = PageBase();
    }
    spare = QImage();
}

void Dc::CleanPage()
{
    if (!pageCleanPending || own.isNull())
        return;
    pageCleanPending = false;
    lastBase = PageBase();
    const QRect area = pageDrawn & own.rect();
    pageDrawn = QRect();
    if (area.isEmpty())
        return;
    const QRgb white = qRgb(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(own.scanLine(y));
        std::fill(row + area.left(), row + area.right() + 1, white);
    }
    pageChanged |= area;
}

void Dc::FoldTouched()
{
    if (touched.Empty())
        return;
    const QRect r = touched.Rect() & QRect(0, 0, std::max(own.width(), 0), std::max(own.height(), 0));
    touched.Clear();
    pageDrawn |= r;
    pageChanged |= r;
    if (base.key)
        base.since |= r;
}

Affine Dc::PageTransform() const
{
    const DcState& s = state;
    Affine a;
    double sx = 1, sy = 1;
    if (s.mapMode != MM_TEXT && s.windowExt.cx != 0 && s.windowExt.cy != 0) {
        sx = double(s.viewportExt.cx) / s.windowExt.cx;
        sy = double(s.viewportExt.cy) / s.windowExt.cy;
    }
    a.m11 = sx;
    a.m22 = sy;
    a.dx = s.viewportOrg.x - s.windowOrg.x * sx;
    a.dy = s.viewportOrg.y - s.windowOrg.y * sy;
    return a;
}

Affine Dc::Transform() const
{
    Affine page = PageTransform();
    if (state.graphicsMode != GM_ADVANCED)
        return page;
    const XFORM& w = state.world;
    Affine world{w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy};
    return world.Then(page);
}

QPoint Dc::ToDevicePoint(int x, int y) const
{
    QPointF p = ToDevice(x, y);
    return {RoundCoord(p.x()), RoundCoord(p.y())};
}

QRect Dc::ToDeviceRect(int left, int top, int right, int bottom) const
{
    Affine t = Transform();
    QPointF a = t.Map(left, top), b = t.Map(right, bottom);
    if (!t.AxisAligned()) {
        QPointF c = t.Map(right, top), d = t.Map(left, bottom);
        double x0 = std::min({a.x(), b.x(), c.x(), d.x()}), x1 = std::max({a.x(), b.x(), c.x(), d.x()});
        double y0 = std::min({a.y(), b.y(), c.y(), d.y()}), y1 = std::max({a.y(), b.y(), c.y(), d.y()});
        a = {x0, y0};
        b = {x1, y1};
    }
    constexpr int kFar = 1 << 29;
    int l = std::clamp(RoundCoord(a.x()), -kFar, kFar), t2 = std::clamp(RoundCoord(a.y()), -kFar, kFar);
    int r = std::clamp(RoundCoord(b.x()), -kFar, kFar), bt = std::clamp(RoundCoord(b.y()), -kFar, kFar);
    if (l > r)
        std::swap(l, r);
    if (t2 > bt)
        std::swap(t2, bt);
    // QRect from edges: right and bottom exclusive here.
    return QRect(QPoint(l, t2), QPoint(r - 1, bt - 1));
}

QRegion Dc::VisibleRegion()
{
    QRegion r(Bounds());
    if (state.clip)
        r &= *state.clip;
    return r;
}

COLORREF PenColor(const Dc& dc)
{
    const Pen* p = dc.state.pen.get();
    if (!p)
        return 0;
    return p->dcPen ? dc.state.dcPenColor : p->color;
}

COLORREF BrushColor(const Dc& dc, const Brush& brush)
{
    return brush.dcBrush ? dc.state.dcBrushColor : brush.color;
}

Surface MakeSurface(Dc& dc, bool precise)
{
    Surface s;
    if (!dc.IsRaster())
        return s;
    if (Bitmap* b = dc.SurfaceBitmap())
        b->LoadSection();
    QImage* image = dc.Image();
    if (!image || image->isNull())
        return s;
    s.image = image;
    s.bits = dc.SurfaceBits();
    s.palette = dc.SurfacePalette();
    if (!dc.state.clip) {
        // No clipping region: one rectangle, without a region made for it
        // (every drawing call comes here).
        const QRect visible = dc.Bounds() & image->rect();
        if (!visible.isEmpty())
            s.clip.push_back(visible);
        s.clipBounds = visible;
    } else {
        QRegion visible = dc.VisibleRegion() & QRegion(image->rect());
        for (const QRect& r : visible)
            s.clip.push_back(r);
        s.clipBounds = visible.boundingRect();
    }
    if (s.clip.empty())
        s.image = nullptr;
    if (dc.kind == DcKind::Printer && s.image) {
        s.damage = &dc.touched;
        if (!precise)
            s.Touch(s.clipBounds);
    }
    return s;
}

void FinishSurface(Dc& dc)
{
    if (Bitmap* b = dc.SurfaceBitmap())
        b->StoreSection();
    if (dc.kind == DcKind::Window)
        dc.dirty = true;
}

} // namespace gdi

using namespace gdi;

namespace {

DeviceCaps ScreenCaps()
{
    DeviceCaps c;
    c.technology = DT_RASDISPLAY;
    c.dpiX = c.dpiY = 96;
    c.bitsPixel = 32;
    c.horzRes = 1920;
    c.vertRes = 1080;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QSize size = screen->size();
            if (size.width() > 0 && size.height() > 0) {
                c.horzRes = size.width();
                c.vertRes = size.height();
            }
        }
    }
    c.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    return c;
}

Dc* NewDc(DcKind kind, const DeviceCaps& caps)
{
    auto* d = new Dc;
    d->kind = kind;
    d->caps = caps;
    d->state.pen.Reset(Get<Pen>(GetStockObject(BLACK_PEN)));
    d->state.brush.Reset(Get<Brush>(GetStockObject(WHITE_BRUSH)));
    d->state.font.Reset(Get<Font>(GetStockObject(SYSTEM_FONT)));
    d->state.palette.Reset(Get<Palette>(GetStockObject(DEFAULT_PALETTE)));
    if (kind == DcKind::Memory)
        d->state.bitmap.Reset(DefaultBitmap());
    Register(d);
    return d;
}

TGdiPrinterFactory& PrinterFactory()
{
    static TGdiPrinterFactory factory;
    return factory;
}

DeviceCaps PrinterCaps(const TGdiDeviceInfo& info)
{
    DeviceCaps c;
    c.technology = info.Technology;
    c.dpiX = info.DpiX > 0 ? info.DpiX : 300;
    c.dpiY = info.DpiY > 0 ? info.DpiY : 300;
    c.horzRes = std::max(0, info.PrintableWidth);
    c.vertRes = std::max(0, info.PrintableHeight);
    c.physWidth = std::max(0, info.PhysicalWidth);
    c.physHeight = std::max(0, info.PhysicalHeight);
    c.physOffsetX = std::max(0, info.OffsetX);
    c.physOffsetY = std::max(0, info.OffsetY);
    c.bitsPixel = info.BitsPixel > 0 ? info.BitsPixel : 1;
    c.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    return c;
}

void FixIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    double sx = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
    double sy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
    if (sx < sy) {
        LONG v = LONG(std::lround(std::fabs(double(s.windowExt.cy)) * sx));
        s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
        if (s.viewportExt.cy == 0)
            s.viewportExt.cy = s.viewportExt.cy < 0 ? -1 : 1;
    } else if (sy < sx) {
        LONG v = LONG(std::lround(std::fabs(double(s.windowExt.cx)) * sy));
        s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
        if (s.viewportExt.cx == 0)
            s.viewportExt.cx = 1;
    }
}

XFORM ToXform(const Affine& a)
{
    return XFORM{float(a.m11), float(a.m12), float(a.m21), float(a.m22), float(a.dx), float(a.dy)};
}

Affine FromXform(const XFORM& x)
{
    return Affine{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}

} // namespace

// ---------------------------------------------------------------- creation
HDC CreateCompatibleDC(HDC dc)
{
    std::lock_guard lock(Lock());
    DeviceCaps caps = ScreenCaps();
    if (dc) {
        Dc* ref = GetDc(dc);
        if (!ref)
            return nullptr;
        caps = ref->caps;
        if (caps.technology == DT_METAFILE)
            caps.technology = DT_RASDISPLAY;
    }
    return NewDc(DcKind::Memory, caps);
}

HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
{
    bool display = (!driver && !device) || (driver && strcasecmp(driver, "DISPLAY") == 0) ||
                   (!driver && device && strcasecmp(device, "DISPLAY") == 0);
    if (display) {
        std::lock_guard lock(Lock());
        Dc* d = NewDc(DcKind::Screen, ScreenCaps());
        d->own = QImage(1, 1, QImage::Format_RGB32);
        d->own.fill(qRgb(255, 255, 255));
        return d;
    }
    TGdiPrinterFactory factory = PrinterFactory();
    if (!factory)
        return nullptr;
    std::shared_ptr<TGdiPrinterDevice> printer = factory(driver, device, output, devMode);
    if (!printer)
        return nullptr;
    return CreatePrinterDC(printer);
}

HDC CreateICA(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
{
    return CreateDCA(driver, device, output, devMode);
}

HDC CreatePrinterDC(std::shared_ptr<TGdiPrinterDevice> device)
{
    if (!device)
        return nullptr;
    std::lock_guard lock(Lock());
    Dc* d = NewDc(DcKind::Printer, PrinterCaps(device->GetDeviceInfo()));
    d->printer = std::move(device);
    return d;
}

void SetGdiPrinterFactory(TGdiPrinterFactory factory)
{
    std::lock_guard lock(Lock());
    PrinterFactory() = std::move(factory);
}

TGdiPrinterFactory GetGdiPrinterFactory()
{
    std::lock_guard lock(Lock());
    return PrinterFactory();
}

HDC CreatePaintDeviceDC(QPaintDevice* device, int dpi, QRgb background)
{
    if (!device || device->width() < 1 || device->height() < 1 || dpi < 1)
        return nullptr;
    std::lock_guard lock(Lock());
    DeviceCaps caps = ScreenCaps();
    caps.dpiX = caps.dpiY = dpi;
    Dc* d = NewDc(DcKind::Window, caps);
    d->own = QImage(device->width(), device->height(), QImage::Format_RGB32);
    if (d->own.isNull()) {
        Destroy(d);
        return nullptr;
    }
    d->own.fill(background | 0xFF000000u);
    d->paintDevice = device;
    d->dirty = true;
    return d;
}

bool FlushPaintDeviceDC(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Window || !d->paintDevice)
        return false;
    QPainter p(d->paintDevice);
    if (!p.isActive())
        return false;
    p.drawImage(0, 0, d->own);
    d->dirty = false;
    return true;
}

HDC CreatePictureDC(HDC reference, int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    std::lock_guard lock(Lock());
    DeviceCaps caps = ScreenCaps();
    if (reference) {
        Dc* ref = GetDc(reference);
        if (!ref)
            return nullptr;
        caps = ref->caps;
    }
    caps.technology = DT_METAFILE;
    Dc* d = NewDc(DcKind::Picture, caps);
    d->picture = std::make_unique<QPicture>();
    d->pictureFrame = QRect(0, 0, width, height);
    d->picture->setBoundingRect(d->pictureFrame);
    d->painter = std::make_unique<QPainter>();
    if (!d->painter->begin(d->picture.get())) {
        Destroy(d);
        return nullptr;
    }
    return d;
}

std::shared_ptr<QPicture> ClosePictureDC(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Picture)
        return nullptr;
    if (d->painter && d->painter->isActive())
        d->painter->end();
    std::shared_ptr<QPicture> picture(d->picture.release());
    picture->setBoundingRect(d->pictureFrame);
    DeleteDC(dc);
    return picture;
}

QImage* GetDCImage(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || !d->IsRaster())
        return nullptr;
    if (Bitmap* b = d->SurfaceBitmap())
        b->LoadSection();
    QImage* image = d->Image();
    // The caller may write anywhere on a printer page.
    if (image && d->kind == DcKind::Printer)
        d->touched.Add(image->rect());
    return image;
}

QPainter* GetDCPainter(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    return d && d->kind == DcKind::Picture ? d->painter.get() : nullptr;
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->kind == DcKind::Window && d->dirty && d->paintDevice)
        FlushPaintDeviceDC(dc);
    if (d->kind == DcKind::Printer && d->inDoc && d->printer)
        d->printer->AbortDoc();
    d->saved.clear();
    d->state = DcState();
    Destroy(dc);
    return TRUE;
}

HDC ResetDCA(HDC dc, const DEVMODE* devMode)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->printer || d->inPage)
        return nullptr;
    if (!d->printer->ResetDevMode(devMode))
        return nullptr;
    d->caps = PrinterCaps(d->printer->GetDeviceInfo());
    d->own = QImage();
    return dc;
}

// ---------------------------------------------------------------- capabilities
int GetDeviceCaps(HDC dc, int index)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    const DeviceCaps& c = d->caps;
    bool printer = c.technology == DT_RASPRINTER;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return c.technology;
    case HORZSIZE: return int(std::lround(c.horzRes * 25.4 / c.dpiX));
    case VERTSIZE: return int(std::lround(c.vertRes * 25.4 / c.dpiY));
    case HORZRES: return c.horzRes;
    case VERTRES: return c.vertRes;
    case BITSPIXEL: return c.bitsPixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMCOLORS: return c.bitsPixel <= 8 ? (1 << c.bitsPixel) : -1;
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7E1F;
    case CLIPCAPS: return 1;
    case RASTERCAPS: return c.rasterCaps;
    case ASPECTX: return c.dpiY;
    case ASPECTY: return c.dpiX;
    case ASPECTXY: return int(std::lround(std::hypot(double(c.dpiX), double(c.dpiY))));
    case LOGPIXELSX: return c.dpiX;
    case LOGPIXELSY: return c.dpiY;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return printer ? c.physWidth : 0;
    case PHYSICALHEIGHT: return printer ? c.physHeight : 0;
    case PHYSICALOFFSETX: return printer ? c.physOffsetX : 0;
    case PHYSICALOFFSETY: return printer ? c.physOffsetY : 0;
    case VREFRESH: return c.technology == DT_RASDISPLAY ? 60 : 0;
    case DESKTOPHORZRES: return c.technology == DT_RASDISPLAY ? c.horzRes : 0;
    case DESKTOPVERTRES: return c.technology == DT_RASDISPLAY ? c.vertRes : 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------- state
int SaveDC(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    d->saved.push_back(d->state);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || savedDC == 0)
        return FALSE;
    int depth = int(d->saved.size());
    int level = savedDC > 0 ? savedDC : depth + 1 + savedDC;
    if (level < 1 || level > depth)
        return FALSE;
    d->state = d->saved[size_t(level - 1)];
    d->saved.resize(size_t(level - 1));
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    Object* o = Find(object);
    if (!d || !o)
        return nullptr;
    if (auto* pen = As<Pen>(o)) {
        HGDIOBJ old = d->state.pen.get();
        d->state.pen.Reset(pen);
        return old;
    }
    if (auto* brush = As<Brush>(o)) {
        HGDIOBJ old = d->state.brush.get();
        d->state.brush.Reset(brush);
        return old;
    }
    if (auto* font = As<Font>(o)) {
        HGDIOBJ old = d->state.font.get();
        d->state.font.Reset(font);
        return old;
    }
    if (auto* bitmap = As<Bitmap>(o)) {
        if (d->kind != DcKind::Memory)
            return nullptr;
        if (!bitmap->stock && bitmap->selectCount > 0 && bitmap->selectedIn != d)
            return nullptr;
        HGDIOBJ old = d->state.bitmap.get();
        d->state.bitmap.Reset(bitmap);
        if (!bitmap->stock)
            bitmap->selectedIn = d;
        return old;
    }
    if (auto* region = As<Region>(o)) {
        int result = SelectClipRgn(dc, region);
        return reinterpret_cast<HGDIOBJ>(intptr_t(result));
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return d->state.pen.get();
    case OBJ_BRUSH: return d->state.brush.get();
    case OBJ_FONT: return d->state.font.get();
    case OBJ_BITMAP: return d->state.bitmap.get();
    case OBJ_PAL: return d->state.palette.get();
    default: return nullptr;
    }
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    Palette* p = Get<Palette>(palette);
    if (!d || !p)
        return nullptr;
    HPALETTE old = d->state.palette.get();
    d->state.palette.Reset(p);
    return old;
}

UINT RealizePalette(HDC dc)
{
    return GetDc(dc) ? 0 : GDI_ERROR;
}

namespace {

template <class T, class F>
T WithDc(HDC dc, T failure, F f)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d)
        return failure;
    return f(*d);
}

} // namespace

int SetROP2(HDC dc, int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.state.rop2, rop2); });
}
int GetROP2(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.rop2; });
}
int SetBkMode(HDC dc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.state.bkMode, mode); });
}
int GetBkMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.bkMode; });
}
COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.state.bkColor, color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.state.bkColor; });
}
COLORREF SetTextColor(HDC dc, COLORREF color)
{
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.state.textColor, color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.state.textColor; });
}
COLORREF SetDCBrushColor(HDC dc, COLORREF color)
{
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.state.dcBrushColor, color & 0xFFFFFF); });
}
COLORREF GetDCBrushColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.state.dcBrushColor; });
}
COLORREF SetDCPenColor(HDC dc, COLORREF color)
{
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.state.dcPenColor, color & 0xFFFFFF); });
}
COLORREF GetDCPenColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.state.dcPenColor; });
}
UINT SetTextAlign(HDC dc, UINT align)
{
    return WithDc(dc, GDI_ERROR, [&](Dc& d) { return std::exchange(d.state.textAlign, align & TA_MASK); });
}
UINT GetTextAlign(HDC dc)
{
    return WithDc(dc, GDI_ERROR, [](Dc& d) { return d.state.textAlign; });
}
BOOL SetTextJustification(HDC dc, int extra, int count)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (count <= 0 || extra == 0) {
            d.state.breakExtra = 0;
            d.state.breakCount = 0;
        } else {
            d.state.breakExtra = extra;
            d.state.breakCount = count;
        }
        return TRUE;
    });
}
int SetTextCharacterExtra(HDC dc, int extra)
{
    return WithDc(dc, int(0x80000000), [&](Dc& d) { return std::exchange(d.state.charExtra, extra); });
}
int GetTextCharacterExtra(HDC dc)
{
    return WithDc(dc, int(0x80000000), [](Dc& d) { return d.state.charExtra; });
}
int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.state.stretchMode, mode); });
}
int GetStretchBltMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.stretchMode; });
}
int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.state.polyFillMode, mode); });
}
int GetPolyFillMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.polyFillMode; });
}
int SetArcDirection(HDC dc, int direction)
{
    if (direction != AD_CLOCKWISE && direction != AD_COUNTERCLOCKWISE)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.state.arcDirection, direction); });
}
int GetArcDirection(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.arcDirection; });
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.brushOrg;
        d.state.brushOrg = {x, y};
        return TRUE;
    });
}
BOOL GetBrushOrgEx(HDC dc, POINT* origin)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (!origin)
            return FALSE;
        *origin = d.state.brushOrg;
        return TRUE;
    });
}
BOOL SetMiterLimit(HDC dc, float limit, float* old)
{
    if (!(limit >= 1.0f))
        return FALSE;
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.miterLimit;
        d.state.miterLimit = limit;
        return TRUE;
    });
}

// ---------------------------------------------------------------- mapping
int SetMapMode(HDC dc, int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) {
        DcState& s = d.state;
        int old = s.mapMode;
        s.mapMode = mode;
        // Fixed modes: window units per inch against device pixels per inch;
        // y grows upwards.
        auto fixed = [&](int unitsPerInch) {
            s.windowExt = {unitsPerInch, unitsPerInch};
            s.viewportExt = {d.caps.dpiX, -d.caps.dpiY};
        };
        switch (mode) {
        case MM_TEXT:
            s.windowExt = {1, 1};
            s.viewportExt = {1, 1};
            break;
        case MM_LOMETRIC: fixed(254); break;
        case MM_HIMETRIC: fixed(2540); break;
        case MM_LOENGLISH: fixed(100); break;
        case MM_HIENGLISH: fixed(1000); break;
        case MM_TWIPS: fixed(1440); break;
        case MM_ISOTROPIC:
            if (old != MM_ANISOTROPIC && old != MM_ISOTROPIC && old != MM_TEXT)
                break;
            FixIsotropic(s);
            break;
        default: break;
        }
        return old;
    });
}
int GetMapMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.mapMode; });
}
namespace {

// The window and viewport origins and extents are set, read and moved
// alike; these take the state member they work on.
BOOL SetOrigin(HDC dc, POINT DcState::*origin, int x, int y, POINT* old)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.*origin;
        d.state.*origin = {x, y};
        return TRUE;
    });
}
BOOL OffsetOrigin(HDC dc, POINT DcState::*origin, int x, int y, POINT* old)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.*origin;
        (d.state.*origin).x += x;
        (d.state.*origin).y += y;
        return TRUE;
    });
}
template <class Value>
BOOL GetStateValue(HDC dc, Value DcState::*member, Value* out)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (!out)
            return FALSE;
        *out = d.state.*member;
        return TRUE;
    });
}
// Extents change only in the two scalable mapping modes (elsewhere the call
// succeeds and changes nothing); a zero extent is refused.
BOOL SetExtent(HDC dc, SIZE DcState::*extent, int x, int y, SIZE* old)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.*extent;
        if (d.state.mapMode != MM_ISOTROPIC && d.state.mapMode != MM_ANISOTROPIC)
            return TRUE;
        if (x == 0 || y == 0)
            return FALSE;
        d.state.*extent = {x, y};
        FixIsotropic(d.state);
        return TRUE;
    });
}

} // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old)
{
    return SetOrigin(dc, &DcState::windowOrg, x, y, old);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin)
{
    return GetStateValue(dc, &DcState::windowOrg, origin);
}
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, POINT* old)
{
    return OffsetOrigin(dc, &DcState::windowOrg, x, y, old);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old)
{
    return SetOrigin(dc, &DcState::viewportOrg, x, y, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    return GetStateValue(dc, &DcState::viewportOrg, origin);
}
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, POINT* old)
{
    return OffsetOrigin(dc, &DcState::viewportOrg, x, y, old);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old)
{
    return SetExtent(dc, &DcState::windowExt, x, y, old);
}
BOOL GetWindowExtEx(HDC dc, SIZE* extent)
{
    return GetStateValue(dc, &DcState::windowExt, extent);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old)
{
    return SetExtent(dc, &DcState::viewportExt, x, y, old);
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent)
{
    return GetStateValue(dc, &DcState::viewportExt, extent);
}
BOOL LPtoDP(HDC dc, POINT* points, int count)
{
    if (count < 0 || (count > 0 && !points))
        return FALSE;
    return WithDc(dc, FALSE, [&](Dc& d) {
        Affine t = d.Transform();
        for (int i = 0; i < count; ++i) {
            QPointF p = t.Map(points[i].x, points[i].y);
            points[i] = {RoundCoord(p.x()), RoundCoord(p.y())};
        }
        return TRUE;
    });
}
BOOL DPtoLP(HDC dc, POINT* points, int count)
{
    if (count < 0 || (count > 0 && !points))
        return FALSE;
    return WithDc(dc, FALSE, [&](Dc& d) {
        Affine t = d.Transform();
        if (!t.Invertible())
            return FALSE;
        Affine inv = t.Inverted();
        for (int i = 0; i < count; ++i) {
            QPointF p = inv.Map(points[i].x, points[i].y);
            points[i] = {RoundCoord(p.x()), RoundCoord(p.y())};
        }
        return TRUE;
    });
}

int SetGraphicsMode(HDC dc, int mode)
{
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return 0;
    return WithDc(dc, 0, [&](Dc& d) {
        int old = d.state.graphicsMode;
        // Going back to compatible mode needs an identity world transform.
        if (mode == GM_COMPATIBLE) {
            const XFORM& w = d.state.world;
            if (!(w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0))
                return 0;
        }
        d.state.graphicsMode = mode;
        return old;
    });
}
int GetGraphicsMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.state.graphicsMode; });
}
BOOL SetWorldTransform(HDC dc, const XFORM* xform)
{
    if (!xform)
        return FALSE;
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (d.state.graphicsMode != GM_ADVANCED || !FromXform(*xform).Invertible())
            return FALSE;
        d.state.world = *xform;
        return TRUE;
    });
}
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (d.state.graphicsMode != GM_ADVANCED)
            return FALSE;
        Affine current = FromXform(d.state.world);
        Affine result;
        switch (mode) {
        case MWT_IDENTITY: break;
        case MWT_LEFTMULTIPLY:
            if (!xform)
                return FALSE;
            result = FromXform(*xform).Then(current);
            break;
        case MWT_RIGHTMULTIPLY:
            if (!xform)
                return FALSE;
            result = current.Then(FromXform(*xform));
            break;
        default: return FALSE;
        }
        if (!result.Invertible())
            return FALSE;
        d.state.world = ToXform(result);
        return TRUE;
    });
}
BOOL GetWorldTransform(HDC dc, XFORM* xform)
{
    if (!xform)
        return FALSE;
    return WithDc(dc, FALSE, [&](Dc& d) {
        *xform = d.state.world;
        return TRUE;
    });
}
BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second)
{
    if (!result || !first || !second)
        return FALSE;
    *result = ToXform(FromXform(*first).Then(FromXform(*second)));
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (old)
            *old = d.state.position;
        d.state.position = {x, y};
        if (d.state.pathOpen)
            d.state.path.MoveTo(d.ToDevice(x, y).x(), d.ToDevice(x, y).y());
        return TRUE;
    });
}
BOOL GetCurrentPositionEx(HDC dc, POINT* position)
{
    return WithDc(dc, FALSE, [&](Dc& d) {
        if (!position)
            return FALSE;
        *position = d.state.position;
        return TRUE;
    });
}

BOOL GdiFlush()
{
    return TRUE;
}

// ---------------------------------------------------------------- printing
namespace {

// Gives the device the finished page with what is known of it; the page
// base it was drawn from is remembered for the next page.
bool HandPage(Dc& d)
{
    d.FoldTouched();
    TPageDrawing drawing;
    drawing.Drawn = d.pageDrawn;
    drawing.Changed = d.pageChanged;
    if (d.base.key && !d.base.rows.isNull()) {
        drawing.BaseRows = &d.base.rows;
        drawing.BaseTop = d.base.top;
        drawing.OverBase = d.base.since;
        drawing.BaseTexts = d.base.texts;
    }
    auto* taker = dynamic_cast<TDrawnPageDevice*>(d.printer.get());
    const bool ok = taker ? taker->EndDrawnPage(d.own, drawing) : d.printer->EndPage(d.own);
    d.pageChanged = QRect();
    d.lastBase = d.base;
    d.lastBase.texts = nullptr;
    d.base = Dc::PageBase();
    return ok;
}

} // namespace

int StartDocA(HDC dc, const DOCINFOA* info)
{
    return WithDc(dc, SP_ERROR, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.printer || d.inDoc)
            return SP_ERROR;
        std::string name = info && info->lpszDocName ? info->lpszDocName : "";
        std::string output = info && info->lpszOutput ? info->lpszOutput : "";
        int job = d.printer->StartDoc(name, output);
        if (job <= 0)
            return SP_ERROR;
        d.inDoc = true;
        return job;
    });
}

int StartPage(HDC dc)
{
    return WithDc(dc, SP_ERROR, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.inDoc || d.inPage)
            return SP_ERROR;
        if (!d.printer->StartPage())
            return SP_ERROR;
        d.own = QImage();
        d.BeginPageRaster();
        d.inPage = true;
        return 1;
    });
}

int EndPage(HDC dc)
{
    return WithDc(dc, SP_ERROR, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.inPage)
            return SP_ERROR;
        d.EnsurePage();
        d.inPage = false;
        bool ok = HandPage(d);
        d.spare = std::move(d.own);
        d.own = QImage();
        return ok ? 1 : SP_ERROR;
    });
}

int EndDoc(HDC dc)
{
    return WithDc(dc, SP_ERROR, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.inDoc)
            return SP_ERROR;
        if (d.inPage) {
            d.inPage = false;
            d.EnsurePage();
            HandPage(d);
            d.own = QImage();
        }
        d.inDoc = false;
        return d.printer->EndDoc() ? 1 : SP_ERROR;
    });
}

int AbortDoc(HDC dc)
{
    return WithDc(dc, SP_ERROR, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.inDoc)
            return SP_ERROR;
        d.inDoc = false;
        d.inPage = false;
        d.own = QImage();
        return d.printer->AbortDoc() ? 1 : SP_ERROR;
    });
}

int Escape(HDC dc, int escape, int inSize, const char* in, void* out)
{
    return ExtEscape(dc, escape, inSize, in, 0, static_cast<char*>(out));
}

int ExtEscape(HDC dc, int escape, int inSize, const char* in, int outSize, char* out)
{
    if (inSize < 0 || (inSize > 0 && !in))
        return -1;
    return WithDc(dc, 0, [&](Dc& d) {
        if (d.kind != DcKind::Printer || !d.printer)
            return 0;
        return d.printer->Escape(escape, inSize, in, outSize, out);
    });
}

// ---------------------------------------------------------------- printer devices
int TGdiPrinterDevice::Escape(int, int, const char*, int, char*)
{
    return 0;
}

bool TGdiPrinterDevice::ResetDevMode(const DEVMODE*)
{
    return true;
}

void TGdiPrinterDevice::PageText(const std::u32string&, const QRectF&, double, double) {}

std::string TGdiPrinterDevice::FailureReason() const
{
    return {};
}

std::string GetPrinterFailureReason(HDC dc)
{
    return WithDc(dc, std::string(), [&](Dc& d) {
        return d.kind == DcKind::Printer && d.printer ? d.printer->FailureReason() : std::string();
    });
}

std::vector<TGdiDeviceFont> TGdiPrinterDevice::GetDeviceFonts() const
{
    return {};
}

TMemoryPrinterDevice::TMemoryPrinterDevice(const TGdiDeviceInfo& info) : info_(info) {}

std::shared_ptr<TMemoryPrinterDevice> TMemoryPrinterDevice::Make(int dpiX, int dpiY, double widthInches,
                                                                 double heightInches, int bitsPixel)
{
    TGdiDeviceInfo info;
    info.DpiX = dpiX;
    info.DpiY = dpiY;
    info.PhysicalWidth = int(std::lround(widthInches * dpiX));
    info.PhysicalHeight = int(std::lround(heightInches * dpiY));
    info.PrintableWidth = info.PhysicalWidth;
    info.PrintableHeight = info.PhysicalHeight;
    info.BitsPixel = bitsPixel;
    return std::make_shared<TMemoryPrinterDevice>(info);
}

TGdiDeviceInfo TMemoryPrinterDevice::GetDeviceInfo() const
{
    return info_;
}

int TMemoryPrinterDevice::StartDoc(const std::string& docName, const std::string& output)
{
    Pages.clear();
    DocName = docName;
    Output = output;
    InDoc = true;
    Finished = false;
    return 1;
}

bool TMemoryPrinterDevice::StartPage()
{
    return InDoc;
}

bool TMemoryPrinterDevice::EndPage(const QImage& page)
{
    if (!InDoc)
        return false;
    Pages.push_back(page.copy());
    return true;
}

bool TMemoryPrinterDevice::EndDoc()
{
    bool was = InDoc;
    InDoc = false;
    Finished = was;
    return was;
}

bool TMemoryPrinterDevice::AbortDoc()
{
    InDoc = false;
    Pages.clear();
    return true;
}
