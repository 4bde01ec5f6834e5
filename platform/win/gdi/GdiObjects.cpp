// The objects of the device interface: the table of live handles, stock
// objects, pens, brushes, fonts, bitmaps (with DIB sections) and palettes.
#include "platform/win/gdi/GdiPrivate.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/Dib.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

// Keeps the drawing objects alive behind their handles and turns pixels between device rows, DIB
// memory and Qt images. Creation functions check their input, fill a new object and register it
// last; lookups then go through Find, and deletion through DeleteObject to Destroy. A selected
// object is only marked for deletion, and Release destroys it when the last Hold is undone.
// Bitmaps hold their pixels in a 32-bit image, with bitsPixel and palette saying how to round and
// pack them. DIB sections also own memory that the caller can write, so LoadSection must run
// before their image is read and StoreSection after it is changed.
HGDIOBJ__::~HGDIOBJ__() = default;

namespace gdi {

namespace {

// Live handles with their objects: found once when the handle is
// registered, after the object is whole, so that finding the object behind
// a handle, done by every drawing call, costs no cast.
std::unordered_map<const HGDIOBJ__*, Object*>& Live()
{
    // A function static is built on first use, so registering works even while other globals are
    // still being initialised.
    static std::unordered_map<const HGDIOBJ__*, Object*> live;
    return live;
}

// Bitmaps larger than this are refused (a width and height from a caller or
// a file must not take the process down).
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// The side limit alone would still allow 2^36 pixels, so NewBitmap checks the product against
// kMaxPixels too. At four bytes a pixel, 2^26 pixels take 256 MB.
constexpr int kMaxSide = 1 << 18;

} // namespace

// Recursive because locked functions call one another: DeleteObject holds the lock while Find and
// Destroy take it again. A plain mutex would deadlock there.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Call this only once the object is fully built, since the cast needs its final type. A handle
// that is no Object is stored with a null pointer, which Find reports as unknown and Destroy
// refuses to delete.
void Register(HGDIOBJ handle)
{
    Register(handle, dynamic_cast<Object*>(handle));
}

void Register(HGDIOBJ handle, Object* object)
{
    std::lock_guard lock(Lock());
    // emplace leaves an existing entry alone, so registering the same handle twice keeps the first
    // object pointer.
    Live().emplace(handle, object);
}

// Returns null for a null or unknown handle without ever dereferencing it, so a stale handle value
// can be looked up. The lock is dropped on return; a caller that goes on using the object holds
// Lock() around both steps, as DeleteObject does.
Object* Find(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard lock(Lock());
    const auto it = Live().find(handle);
    return it == Live().end() ? nullptr : it->second;
}

// Deletes at once, without looking at selectCount; DeleteObject and Release make that decision
// first. Unknown handles and stock objects are left alone.
void Destroy(HGDIOBJ handle)
{
    std::lock_guard lock(Lock());
    const auto it = Live().find(handle);
    if (it == Live().end() || !it->second || it->second->stock)
        return;
    // The entry goes before the object, so the table holds no pointer to freed memory while the
    // destructor runs.
    Live().erase(it);
    delete handle;
}

// Counts selections rather than contexts. Each Hold needs one matching Release, or a pending
// delete will never happen.
void Hold(Object* object, Dc*)
{
    std::lock_guard lock(Lock());
    ++object->selectCount;
}

// Undoes one Hold. Object and handle must name the same thing, and the caller must not touch
// either afterwards, because a pending delete is carried out here.
void Release(Object* object, HGDIOBJ handle, Dc*)
{
    std::lock_guard lock(Lock());
    if (--object->selectCount > 0)
        return;
    // Brings the count back to zero if a release had no matching hold; a negative count would make
    // the next Hold look like no selection at all.
    object->selectCount = 0;
    if (auto* bitmap = As<Bitmap>(object))
        bitmap->selectedIn = nullptr;
    if (object->deletePending)
        Destroy(handle);
}

// ---------------------------------------------------------------- bitmaps
namespace {

const std::vector<QRgb>& MonoColors()
{
    // The order matters: index 0 is black and 1 is white, and these indexes are the bit values
    // written and read for 1-bit rows.
    static const std::vector<QRgb> colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    return colors;
}

const std::vector<QRgb>& Vga16()
{
    static const std::vector<QRgb> colors = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colors;
}

// Builds a fixed 256-colour table whose index holds red in the top 3 bits, green in the next 3 and
// blue in the low 2. Index 73 is binary 010 010 01, so r = 2, g = 2, b = 1, which gives the colour
// (73, 73, 85).
const std::vector<QRgb>& Cube332()
{
    static const std::vector<QRgb> colors = [] {
        std::vector<QRgb> cube;
        for (int i = 0; i < 256; ++i) {
            int r = i >> 5, g = (i >> 2) & 7, b = i & 3;
            cube.push_back(qRgb((r * 255 + 3) / 7, (g * 255 + 3) / 7, b * 85));
        }
        return cube;
    }();
    return colors;
}

QRgb Reduce16(QRgb c)
{
    // Keeps the top five bits and repeats the highest three below them, so 255 stays 255 and 0
    // stays 0. For 200: 200 >> 3 << 3 is 200, 200 >> 5 is 6, the result 206. DecodeDeviceBits
    // expands the same five bits (25) to 206 as well, so a round trip changes nothing more.
    auto five = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
    return qRgb(five(qRed(c)), five(qGreen(c)), five(qBlue(c)));
}

// Bytes in a device-dependent row, rounded up to whole 16-bit words. A 17-pixel row at 1 bit gives
// (17 + 15) / 16 * 2 = 4 bytes.
int RowBytes2(int width, int bits)
{
    return int((int64_t(width) * bits + 15) / 16 * 2);
}

// The one place where bitmaps are made: it checks size and depth, starts them black, gives indexed
// depths a default palette and registers them. Returns null, with nothing registered, when a check
// or the image allocation fails.
Bitmap* NewBitmap(int width, int height, int bits)
{
    // The product is taken in 64 bits because two sides of 2^18 would overflow an int before the
    // comparison.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    auto* b = new Bitmap;
    // The image is 32-bit whatever depth was asked for; bitsPixel only governs rounding and the
    // packed form.
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.fill(qRgb(0, 0, 0));
    b->bitsPixel = bits;
    if (bits == 1)
        b->palette = MonoColors();
    else if (bits == 4)
        b->palette = Vga16();
    else if (bits == 8)
        b->palette = Cube332();
    Register(b);
    return b;
}

// Device-dependent bits: rows of 2-byte-aligned width, top row first.
void DecodeDeviceBits(Bitmap& b, const uint8_t* bits, size_t size)
{
    int w = b.image.width(), h = b.image.height(), stride = RowBytes2(w, b.bitsPixel);
    for (int y = 0; y < h; ++y) {
        // Stops at the first row the buffer does not hold in full; that row and those below keep
        // their old pixels.
        if (size_t(y + 1) * stride > size)
            break;
        const uint8_t* row = bits + size_t(y) * stride;
        QRgb* out = reinterpret_cast<QRgb*>(b.image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (b.bitsPixel) {
            case 1:
                // The leftmost pixel is the highest bit. For x = 10 this reads byte 1 and shifts
                // by 7 - 2 = 5.
                out[x] = b.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // Two pixels share a byte, the even x in the high half and the odd x in the low
                // half.
                out[x] = b.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                out[x] = b.palette[row[x]];
                break;
            case 16: {
                // Low byte first, five bits per channel with red highest; the top bit is ignored.
                // The expansion below takes 31 to 248 | 7 = 255, so full intensity stays full.
                int v = row[2 * x] | (row[2 * x + 1] << 8);
                auto ex = [](int f) { return (f << 3) | (f >> 2); };
                out[x] = qRgb(ex((v >> 10) & 31), ex((v >> 5) & 31), ex(v & 31));
                break;
            }
            case 24:
                // Bytes lie in the order blue, green, red, so they are picked in reverse for qRgb.
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default:
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            }
        }
    }
}

// The reverse of DecodeDeviceBits, with the same row layout. Rows that do not fit the buffer in
// full are not written.
void EncodeDeviceBits(const Bitmap& b, uint8_t* bits, size_t size)
{
    int w = b.image.width(), h = b.image.height(), stride = RowBytes2(w, b.bitsPixel);
    for (int y = 0; y < h; ++y) {
        if (size_t(y + 1) * stride > size)
            break;
        uint8_t* row = bits + size_t(y) * stride;
        // PackDibRow only sets bits at depths 1 and 4, so old contents would show through without
        // this. It also zeroes the padding at the row's end.
        std::memset(row, 0, stride);
        PackDibRow(reinterpret_cast<const QRgb*>(b.image.constScanLine(y)), w, b.bitsPixel, b.palette, row);
    }
}

} // namespace

// Gives the colour this bitmap can really hold: the closest palette entry if it has a palette,
// five bits a channel at depth 16, otherwise the colour itself. The result is opaque in each case.
QRgb Bitmap::Nearest(QRgb c) const
{
    if (!palette.empty())
        return palette[NearestPaletteIndex(palette, c)] | 0xFF000000u;
    if (bitsPixel == 16)
        return Reduce16(c);
    return c | 0xFF000000u;
}

// Public helpers of the raster engine for other files.
int NearestPaletteIndex(const QRgb* table, size_t count, QRgb c)
{
    int best = 0;
    // A negative distance means nothing has been compared yet, so the first entry is taken
    // whatever its distance. An empty table returns index 0, which the caller must not use to read
    // it.
    long bestDistance = -1;
    for (size_t i = 0; i < count; ++i) {
        long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win among equal distances, so repeated
        // colours in a table map to the first one.
        if (bestDistance < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Packs one row of 32-bit pixels to the given depth, the inverse of the cases in DecodeDeviceBits.
// The caller must clear the row first at depths 1 and 4, where pixels are ORed in, and padding
// bytes are never written.
void PackDibRow(const QRgb* in, int width, int bits, const std::vector<QRgb>& palette, uint8_t* row)
{
    for (int x = 0; x < width; ++x) {
        const QRgb c = in[x];
        switch (bits) {
        case 1:
            if (NearestPaletteIndex(palette, c) & 1)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        case 4:
            row[x >> 1] |= uint8_t((NearestPaletteIndex(palette, c) & 15) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            row[x] = uint8_t(NearestPaletteIndex(palette, c));
            break;
        case 16: {
            // Drops the low three bits of each channel. White becomes 31 in all three fields,
            // 0x7FFF, stored as FF 7F.
            const int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
            break;
        }
        case 24:
            row[3 * x] = uint8_t(qBlue(c));
            row[3 * x + 1] = uint8_t(qGreen(c));
            row[3 * x + 2] = uint8_t(qRed(c));
            break;
        default:
            row[4 * x] = uint8_t(qBlue(c));
            row[4 * x + 1] = uint8_t(qGreen(c));
            row[4 * x + 2] = uint8_t(qRed(c));
            row[4 * x + 3] = 0;
            break;
        }
    }
}
const std::vector<QRgb>& DefaultPalette(int bits)
{
    // Static so that the reference returned for depths without a palette stays valid after the
    // call.
    static const std::vector<QRgb> none;
    return bits == 1 ? MonoColors() : bits == 4 ? Vga16() : bits == 8 ? Cube332() : none;
}
QRgb ReduceTo16(QRgb c)
{
    return Reduce16(c);
}
// Lets code outside this unnamed namespace create bitmaps under the same limits; the result is
// already registered, or null.
Bitmap* MakeBitmap(int width, int height, int bits)
{
    return NewBitmap(width, height, bits);
}

// Refreshes the image from the section's memory, which the program can change through its pointer
// without any call. Does nothing for ordinary bitmaps, and keeps the old image if the memory
// cannot be decoded.
void Bitmap::LoadSection()
{
    if (!section || sectionInfo.size() < sizeof(BITMAPINFOHEADER))
        return;
    std::string error;
    QImage loaded = DibToQImage(reinterpret_cast<const BITMAPINFO*>(sectionInfo.data()), sectionBits.get(),
                                sectionSize, &error);
    if (loaded.isNull())
        return;
    loaded = loaded.convertToFormat(QImage::Format_RGB32);
    // The image never changes size here, so code that relies on the bitmap's dimensions is not
    // upset by a header that decodes differently.
    if (loaded.size() == image.size())
        image = loaded;
}

// Writes the image back to the section's memory after drawing, so the program sees the result
// through its pointer. Run LoadSection before changing the image, or this overwrites what the
// program wrote in the meantime.
void Bitmap::StoreSection()
{
    if (!section || sectionInfo.size() < sizeof(BITMAPINFOHEADER))
        return;
    BITMAPINFOHEADER h;
    std::memcpy(&h, sectionInfo.data(), sizeof h);
    int w = image.width(), hgt = image.height();
    size_t stride = DibRowBytes(h.biWidth, h.biBitCount);
    bool topDown = h.biHeight < 0;
    for (int y = 0; y < hgt; ++y) {
        // A positive biHeight means the bottom row comes first in memory. With 10 rows, image row
        // 0 then goes to memory row 9.
        int row = topDown ? y : hgt - 1 - y;
        // Skips rather than stops, because in bottom-up order the rows furthest into memory come
        // first and later ones may still fit.
        if ((size_t(row) + 1) * stride > sectionSize)
            continue;
        uint8_t* out = sectionBits.get() + size_t(row) * stride;
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Needed because PackDibRow ORs pixels in at 1 and 4 bits. At higher depths the pixel
        // bytes are overwritten anyway.
        if (h.biBitCount <= 8)
            std::memset(out, 0, stride);
        PackDibRow(in, w, h.biBitCount, palette, out);
    }
}

// ---------------------------------------------------------------- stock objects
namespace {

LOGFONTW StockLogFont(int height, int weight, BYTE pitchAndFamily, const char16_t* face)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Stops one short of the array, and the structure started zeroed, so the name always ends in a
    // zero.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

// Builds one stock object and registers it, or returns null for an index without one. The object
// is tracked through two pointers, one as Object to set its flags and one as the handle to hand
// out.
HGDIOBJ MakeStock(int index)
{
    Object* made = nullptr;
    HGDIOBJ handle = nullptr;
    auto brush = [&](UINT style, COLORREF c) {
        auto* b = new Brush;
        b->style = style;
        b->color = c;
        made = b;
        handle = b;
    };
    auto pen = [&](int style, COLORREF c) {
        auto* p = new Pen;
        p->style = DWORD(style);
        p->color = c;
        made = p;
        handle = p;
    };
    auto font = [&](const LOGFONTW& lf) {
        auto* f = new Font;
        f->lf = lf;
        made = f;
        handle = f;
    };
    switch (index) {
    case WHITE_BRUSH: brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: brush(BS_NULL, 0); break;
    case WHITE_PEN: pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT: font(StockLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Terminal")); break;
    case ANSI_FIXED_FONT: font(StockLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier")); break;
    case ANSI_VAR_FONT: font(StockLogFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif")); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: font(StockLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System")); break;
    case SYSTEM_FIXED_FONT: font(StockLogFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Fixedsys")); break;
    case DEFAULT_GUI_FONT: font(StockLogFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg")); break;
    case DEFAULT_PALETTE: {
        auto* p = new Palette;
        for (QRgb c : Vga16())
            p->entries.push_back({BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)), 0});
        made = p;
        handle = p;
        break;
    }
    case DC_BRUSH: {
        brush(BS_SOLID, RGB(255, 255, 255));
        // The flag marks the brush as the one tied to a context's own colour; white is just the
        // colour stored in the object itself.
        static_cast<Brush*>(made)->dcBrush = true;
        break;
    }
    case DC_PEN: {
        pen(PS_SOLID, 0);
        static_cast<Pen*>(made)->dcPen = true;
        break;
    }
    default: return nullptr;
    }
    // Set before registering, so from the moment the handle can be found, Destroy refuses to
    // delete it.
    made->stock = true;
    Register(handle);
    return handle;
}

} // namespace

// One shared 1x1 monochrome bitmap, made on first call and marked as stock so it can never be
// deleted.
Bitmap* DefaultBitmap()
{
    std::lock_guard lock(Lock());
    static Bitmap* bitmap = [] {
        Bitmap* b = NewBitmap(1, 1, 1);
        b->stock = true;
        return b;
    }();
    return bitmap;
}

} // namespace gdi

using namespace gdi;

// Stock objects are made on first request and then shared, so repeated calls return the same
// handle. An index within the array but without an object returns null, and is simply tried again
// next time.
HGDIOBJ GetStockObject(int index)
{
    std::lock_guard lock(Lock());
    static std::array<HGDIOBJ, 20> stock{};
    if (index < 0 || index >= int(stock.size()))
        return nullptr;
    if (!stock[size_t(index)])
        stock[size_t(index)] = MakeStock(index);
    return stock[size_t(index)];
}

// Returns FALSE for unknown handles and for device contexts, which are not deleted here. TRUE does
// not mean the object is gone: a stock object stays, and a selected one waits for Release.
BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(Lock());
    Object* o = Find(object);
    if (!o || As<Dc>(o))
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->selectCount > 0) {
        // Still selected: it goes when the last context lets it go.
        o->deletePending = true;
        return TRUE;
    }
    Destroy(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    Object* o = Find(object);
    return o ? o->Type() : 0;
}

BOOL UnrealizeObject(HGDIOBJ object)
{
    // There is nothing to reset, so the answer only tells whether the handle is live.
    return Find(object) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- pens
HPEN CreatePen(int style, int width, COLORREF color)
{
    int s = style & PS_STYLE_MASK;
    // User-defined dashes need a length array, which only ExtCreatePen receives, and the alternate
    // style is likewise left to it.
    if (s > PS_ALTERNATE || s == PS_USERSTYLE || s == PS_ALTERNATE)
        return nullptr;
    auto* p = new Pen;
    p->style = DWORD(s);
    p->width = std::max(0, width);
    // Keeps only the three colour bytes and drops the flag byte on top.
    p->color = color & 0xFFFFFF;
    if (p->width > 1) {
        // A wide pen draws solid lines, with the end caps and joins its
        // style asks for (round when it names none).
        if (s != PS_NULL && s != PS_INSIDEFRAME)
            p->style = PS_SOLID;
        // Cap and join bits are kept only for wide pens. A dashed pen of width 3 therefore ends up
        // as PS_SOLID plus its cap and join, while one of width 1 keeps its dashes and loses those
        // bits.
        p->style |= DWORD(style) & DWORD(PS_ENDCAP_MASK | PS_JOIN_MASK);
    }
    Register(p);
    return p;
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

// Unlike CreatePen, this keeps the whole style word, including type, caps and joins, and marks the
// pen as extended so that GetObject describes it with an EXTLOGPEN. Arguments are checked before
// anything is allocated.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush)
        return nullptr;
    int s = int(style & PS_STYLE_MASK);
    bool geometric = (style & PS_TYPE_MASK) == DWORD(PS_GEOMETRIC);
    if (s > PS_ALTERNATE)
        return nullptr;
    // A cosmetic pen must be one unit wide with a solid brush; widths and patterns belong to
    // geometric pens.
    if (!geometric && (width != 1 || brush->lbStyle != BS_SOLID))
        return nullptr;
    if (s == PS_ALTERNATE && geometric)
        return nullptr;
    if (s == PS_USERSTYLE) {
        // Dash lengths are required for the user style, 1 to 16 of them; with other styles a
        // nonzero count is refused.
        if (styleCount == 0 || styleCount > 16 || !styles)
            return nullptr;
    } else if (styleCount != 0) {
        return nullptr;
    }
    // The width is stored as an int, so values that would turn negative are kept out.
    if (width > 0x7FFFFFF)
        return nullptr;
    auto* p = new Pen;
    p->style = style;
    p->width = int(width);
    p->color = brush->lbColor & 0xFFFFFF;
    p->brushStyle = brush->lbStyle;
    p->hatch = brush->lbHatch;
    p->extended = true;
    if (s == PS_USERSTYLE)
        p->userStyle.assign(styles, styles + styleCount);
    // A pen with a null brush draws nothing, so only its line style is replaced; type, cap and
    // join bits remain.
    if (brush->lbStyle == BS_NULL)
        p->style = (p->style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
    Register(p);
    return p;
}

// ---------------------------------------------------------------- brushes
HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->style = BS_SOLID;
    b->color = color & 0xFFFFFF;
    Register(b);
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto* b = new Brush;
    b->style = BS_HATCHED;
    b->color = color & 0xFFFFFF;
    b->hatch = hatch;
    Register(b);
    return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    std::lock_guard lock(Lock());
    Bitmap* bm = Get<Bitmap>(bitmap);
    if (!bm)
        return nullptr;
    // A section may have been written through its pointer since the last drawing, so its image is
    // refreshed before it is copied.
    bm->LoadSection();
    auto* b = new Brush;
    b->style = BS_PATTERN;
    // The brush gets its own copy of the pixels, so the bitmap can be redrawn or deleted
    // afterwards.
    b->pattern = bm->image.copy();
    b->monoPattern = bm->bitsPixel == 1;
    Register(b);
    return b;
}

// Takes a DIB in one block, with the pixel data directly after the header and colour table. No
// length is passed, so the caller must supply as many bytes as the header calls for. The pixels
// are converted on the spot.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    if (!packedDib || usage != DIB_RGB_COLORS)
        return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024)
        return nullptr;
    size_t headerSize = DibHeaderSize(h);
    size_t imageSize = DibImageSize(h);
    std::string error;
    QImage image = DibToQImage(info, static_cast<const uint8_t*>(packedDib) + headerSize, imageSize, &error);
    if (image.isNull())
        return nullptr;
    auto* b = new Brush;
    b->style = BS_DIBPATTERNPT;
    b->pattern = image.convertToFormat(QImage::Format_RGB32);
    Register(b);
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // This one is the shared stock brush, not a new object; passing it to DeleteObject is harmless
    // and returns TRUE.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    // For the two pattern styles lbHatch does not hold a number: here it carries a bitmap handle,
    // in the next case a pointer to a packed DIB.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), DIB_RGB_COLORS);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- fonts
HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font)
        return nullptr;
    auto* f = new Font;
    f->lf = *font;
    // The caller's name may fill the array without a terminator, and later readers rely on one.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    Register(f);
    return f;
}

// Copies the fields across, widens the face name and lets the wide version create the font, so
// there is one place where fonts are made.
HFONT CreateFontIndirectA(const LOGFONT* font)
{
    if (!font)
        return nullptr;
    LOGFONTW w{};
    w.lfHeight = font->lfHeight;
    w.lfWidth = font->lfWidth;
    w.lfEscapement = font->lfEscapement;
    w.lfOrientation = font->lfOrientation;
    w.lfWeight = font->lfWeight;
    w.lfItalic = font->lfItalic;
    w.lfUnderline = font->lfUnderline;
    w.lfStrikeOut = font->lfStrikeOut;
    w.lfCharSet = font->lfCharSet;
    w.lfOutPrecision = font->lfOutPrecision;
    w.lfClipPrecision = font->lfClipPrecision;
    w.lfQuality = font->lfQuality;
    w.lfPitchAndFamily = font->lfPitchAndFamily;
    // Bounded, since a name that fills the array has no terminator. The loop below cuts the
    // widened name to leave room for one.
    size_t n = strnlen(font->lfFaceName, LF_FACESIZE);
    std::u16string face = AnsiToWide(std::string_view(font->lfFaceName, n));
    for (size_t i = 0; i < face.size() && i < size_t(LF_FACESIZE - 1); ++i)
        w.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&w);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face)
        SetLogFontFace(&lf, face);
    // From here the values pass through CreateFontIndirectA and then CreateFontIndirectW. Flags
    // and enumerations were cut to their low byte on the way in.
    return CreateFontIndirectA(&lf);
}

// ---------------------------------------------------------------- bitmaps
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // A zero side yields a 1x1 monochrome bitmap instead of a failure, whatever depth was
    // requested.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(CreateBitmap(1, 1, 1, 1, nullptr));
    if (width < 0 || height < 0 || planes != 1)
        return nullptr;
    Bitmap* b = NewBitmap(width, height, int(bitsPerPixel));
    if (!b)
        return nullptr;
    // No buffer size is passed in, so the caller must supply height rows padded to 16 bits. A 10x2
    // bitmap at 24 bits needs (240 + 15) / 16 * 2 = 30 bytes a row, 60 in all.
    if (bits)
        DecodeDeviceBits(*b, static_cast<const uint8_t*>(bits),
                         size_t(RowBytes2(width, int(bitsPerPixel))) * size_t(height));
    return b;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap)
{
    if (!bitmap)
        return nullptr;
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || width < 0 || height < 0)
        return nullptr;
    if (width == 0 || height == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    // A memory context takes the depth of its current surface, others that of the device. With a
    // DIB section selected, the next check goes back to the device's depth.
    int bits = d->kind == DcKind::Memory ? d->SurfaceBits() : d->caps.bitsPixel;
    if (d->kind == DcKind::Memory && d->state.bitmap && d->state.bitmap->section)
        bits = d->caps.bitsPixel;
    Bitmap* b = NewBitmap(width, height, bits);
    // At an indexed depth the new bitmap also takes over the selected bitmap's colours; with the
    // default table, copying between the two could shift colours.
    if (b && d->kind == DcKind::Memory && bits <= 8 && d->state.bitmap && !d->state.bitmap->palette.empty() &&
        d->state.bitmap->bitsPixel == bits)
        b->palette = d->state.bitmap->palette;
    return b;
}

// Creates a bitmap whose packed pixels live in memory shared with the caller. Only uncompressed
// DIBs with direct RGB tables at 1, 4, 8, 24 or 32 bits are taken, and memory from a file mapping
// is refused.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset)
{
    // Cleared first, so the caller holds no stale pointer after any of the failures below.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biCompression != BI_RGB || h.biPlanes != 1)
        return nullptr;
    int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32)
        return nullptr;
    int width = h.biWidth;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biHeight == INT32_MIN)
        return nullptr;
    Bitmap* b = NewBitmap(width, height, bc);
    if (!b)
        return nullptr;
    b->section = true;
    size_t headerSize = DibHeaderSize(h);
    // The header and colour table are copied, because LoadSection and StoreSection read them long
    // after the caller's structure may be gone.
    b->sectionInfo.assign(reinterpret_cast<const uint8_t*>(info), reinterpret_cast<const uint8_t*>(info) + headerSize);
    auto* stored = reinterpret_cast<BITMAPINFOHEADER*>(b->sectionInfo.data());
    stored->biSizeImage = DWORD(DibImageSize(h));
    b->sectionSize = DibImageSize(h);
    b->sectionBits.reset(new (std::nothrow) uint8_t[b->sectionSize]);
    // The non-throwing allocation reports failure as null. The bitmap is already registered by
    // then, so it has to go through Destroy, not a plain delete.
    if (!b->sectionBits) {
        Destroy(b);
        return nullptr;
    }
    std::memset(b->sectionBits.get(), 0, b->sectionSize);
    if (bc <= 8) {
        size_t n = DibColorCount(h);
        // The DIB's own colours replace the default table NewBitmap gave, so packing and unpacking
        // use the same indexes as the caller.
        b->palette.clear();
        for (size_t i = 0; i < n; ++i) {
            const RGBQUAD& q = info->bmiColors[i];
            b->palette.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
        // An empty palette would make Nearest treat the bitmap as true colour.
        if (b->palette.empty())
            b->palette.push_back(qRgb(0, 0, 0));
    }
    // The zeroed memory means colour 0, which need not be black, so the image is brought into line
    // with it.
    b->LoadSection();
    if (bits)
        *bits = b->sectionBits.get();
    return b;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header)
        return nullptr;
    int width = header->biWidth;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // With a context the depth follows that context, not the header; without one it is 32 bits.
    HBITMAP b = dc ? CreateCompatibleBitmap(dc, width, height) : CreateBitmap(width, height, 1, 32, nullptr);
    if (!b)
        return nullptr;
    if ((init & CBM_INIT) && bits && info) {
        // If the pixels cannot be set, the new bitmap is deleted again so that no half-made handle
        // leaks.
        if (!SetDIBits(dc, b, 0, UINT(height), bits, info, usage)) {
            DeleteObject(b);
            return nullptr;
        }
    }
    return b;
}

// Copies out rows in the device layout, top row first, and returns the byte count. With no buffer
// it returns the size needed: a 10x2 monochrome bitmap needs 2 bytes a row, so 4.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits)
{
    std::lock_guard lock(Lock());
    Bitmap* b = Get<Bitmap>(bitmap);
    if (!b || size < 0)
        return 0;
    b->LoadSection();
    LONG needed = LONG(RowBytes2(b->image.width(), b->bitsPixel) * b->image.height());
    if (!bits)
        return needed;
    LONG n = std::min(size, needed);
    // The whole bitmap is packed first and then cut, so a size ending in the middle of a row still
    // gets its partial row.
    std::vector<uint8_t> all(size_t(needed), 0);
    EncodeDeviceBits(*b, all.data(), all.size());
    std::memcpy(bits, all.data(), size_t(n));
    return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    std::lock_guard lock(Lock());
    Bitmap* b = Get<Bitmap>(bitmap);
    if (!b || !bits)
        return 0;
    b->LoadSection();
    size_t needed = size_t(RowBytes2(b->image.width(), b->bitsPixel)) * size_t(b->image.height());
    size_t n = std::min<size_t>(size, needed);
    std::vector<uint8_t> all(needed, 0);
    // The present pixels are packed first and the caller's bytes laid over them. A short buffer
    // thus changes only the part it covers, even when it ends inside a row.
    EncodeDeviceBits(*b, all.data(), all.size());
    std::memcpy(all.data(), bits, n);
    DecodeDeviceBits(*b, all.data(), all.size());
    // Carries the change into a section's memory; otherwise the next LoadSection would undo it.
    b->StoreSection();
    return LONG(n);
}

// ---------------------------------------------------------------- palettes
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return nullptr;
    auto* p = new Palette;
    // Entries are copied, so the caller may free its structure after the call.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    Register(p);
    return p;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    std::lock_guard lock(Lock());
    Palette* p = Get<Palette>(palette);
    if (!p)
        return 0;
    // Without a buffer the call reports the palette's total size, ignoring start and count.
    if (!entries)
        return UINT(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    // The check above keeps this subtraction from wrapping. With 256 entries, start 250 and count
    // 20, it yields 6.
    UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

// ---------------------------------------------------------------- object descriptions
namespace {

// Shared ending of the GetObject calls: a null buffer asks for the full size, a short one receives
// the leading bytes, and a zero or negative size gives 0.
int CopyOut(const void* data, int size, int bufferSize, void* buffer)
{
    if (!buffer)
        return size;
    int n = std::min(size, bufferSize);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data, size_t(n));
    return n;
}

// Describes the objects whose form is the same for the ANSI and wide calls; fonts are dealt with
// by the callers because their face name differs. Types without a description, contexts among
// them, give 0.
int DescribeCommon(Object* o, int size, void* buffer)
{
    if (auto* p = As<Pen>(o)) {
        if (p->extended) {
            // The structure ends in an array of dash lengths, so its size depends on the pen. At
            // least one slot is counted even without dashes; three dashes add 3 * 4 = 12 bytes
            // after the fixed part.
            size_t bytes = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * std::max<size_t>(1, p->userStyle.size());
            std::vector<uint8_t> block(bytes, 0);
            auto* e = reinterpret_cast<EXTLOGPEN*>(block.data());
            e->elpPenStyle = p->style;
            e->elpWidth = DWORD(p->width);
            e->elpBrushStyle = p->brushStyle;
            e->elpColor = p->color;
            e->elpHatch = p->hatch;
            e->elpNumEntries = DWORD(p->userStyle.size());
            for (size_t i = 0; i < p->userStyle.size(); ++i)
                e->elpStyleEntry[i] = p->userStyle[i];
            return CopyOut(block.data(), int(bytes), size, buffer);
        }
        LOGPEN lp{};
        lp.lopnStyle = p->style;
        lp.lopnWidth = {p->width, 0};
        lp.lopnColor = p->color;
        return CopyOut(&lp, sizeof lp, size, buffer);
    }
    if (auto* b = As<Brush>(o)) {
        LOGBRUSH lb{};
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        lb.lbHatch = uintptr_t(b->hatch);
        return CopyOut(&lb, sizeof lb, size, buffer);
    }
    if (auto* bm = As<Bitmap>(o)) {
        BITMAP info{};
        info.bmType = 0;
        info.bmWidth = bm->image.width();
        info.bmHeight = bm->image.height();
        info.bmWidthBytes = RowBytes2(bm->image.width(), bm->bitsPixel);
        info.bmPlanes = 1;
        info.bmBitsPixel = WORD(bm->bitsPixel);
        info.bmBits = bm->section ? bm->sectionBits.get() : nullptr;
        // A section reports its memory pointer, so the row size must be that of the DIB layout
        // rather than the 16-bit aligned one set above.
        if (bm->section) {
            const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(bm->sectionInfo.data());
            info.bmWidthBytes = LONG(DibRowBytes(h->biWidth, h->biBitCount));
        }
        return CopyOut(&info, sizeof info, size, buffer);
    }
    if (auto* p = As<Palette>(o)) {
        // A palette is described by its entry count alone; the colours come from
        // GetPaletteEntries.
        WORD n = WORD(p->entries.size());
        return CopyOut(&n, sizeof n, size, buffer);
    }
    return 0;
}

} // namespace

// Fonts are stored wide, so the fields are copied into the narrow structure and the name converted
// back. Other objects share DescribeCommon with GetObjectW.
int GetObjectA(HGDIOBJ object, int size, void* buffer)
{
    std::lock_guard lock(Lock());
    Object* o = Find(object);
    if (!o)
        return 0;
    if (auto* f = As<Font>(o)) {
        LOGFONT lf{};
        lf.lfHeight = f->lf.lfHeight;
        lf.lfWidth = f->lf.lfWidth;
        lf.lfEscapement = f->lf.lfEscapement;
        lf.lfOrientation = f->lf.lfOrientation;
        lf.lfWeight = f->lf.lfWeight;
        lf.lfItalic = f->lf.lfItalic;
        lf.lfUnderline = f->lf.lfUnderline;
        lf.lfStrikeOut = f->lf.lfStrikeOut;
        lf.lfCharSet = f->lf.lfCharSet;
        lf.lfOutPrecision = f->lf.lfOutPrecision;
        lf.lfClipPrecision = f->lf.lfClipPrecision;
        lf.lfQuality = f->lf.lfQuality;
        lf.lfPitchAndFamily = f->lf.lfPitchAndFamily;
        std::u16string face;
        // Bounded by the array as well as by the terminator.
        for (int i = 0; i < LF_FACESIZE && f->lf.lfFaceName[i]; ++i)
            face.push_back(f->lf.lfFaceName[i]);
        SetLogFontFace(&lf, WideToAnsi(face).c_str());
        return CopyOut(&lf, sizeof lf, size, buffer);
    }
    return DescribeCommon(o, size, buffer);
}

int GetObjectW(HGDIOBJ object, int size, void* buffer)
{
    std::lock_guard lock(Lock());
    Object* o = Find(object);
    if (!o)
        return 0;
    if (auto* f = As<Font>(o))
        return CopyOut(&f->lf, sizeof f->lf, size, buffer);
    return DescribeCommon(o, size, buffer);
}

// ---------------------------------------------------------------- Qt side
QImage BitmapToQImage(HBITMAP bitmap)
{
    std::lock_guard lock(Lock());
    Bitmap* b = Get<Bitmap>(bitmap);
    if (!b)
        return {};
    b->LoadSection();
    // A deep copy, so later drawing into the bitmap does not alter the image handed out.
    return b->image.copy();
}

// Makes a bitmap of the given depth from a Qt image, first laying it over white and then rounding
// the colours. Returns null for a null image or when NewBitmap refuses the size or depth.
HBITMAP CreateBitmapFromQImage(const QImage& image, int bitsPixel)
{
    if (image.isNull())
        return nullptr;
    Bitmap* b = NewBitmap(image.width(), image.height(), bitsPixel);
    if (!b)
        return nullptr;
    QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    // Transparent pixels lie over white, as DIBs carry no alpha.
    QImage flat(rgb.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the rows are edited directly below; a painter
        // must not be active on an image changed that way.
        QPainter p(&flat);
        p.drawImage(0, 0, rgb);
    }
    // Rounding now keeps the 32-bit image to colours the depth can hold, so packing it later loses
    // nothing more.
    for (int y = 0; y < flat.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x)
            row[x] = b->Nearest(row[x]);
    }
    b->image = flat;
    return b;
}

int GetBitmapBitsPixel(HBITMAP bitmap)
{
    Bitmap* b = Get<Bitmap>(bitmap);
    // An unknown handle, or one that is no bitmap, gives 0, which is not a depth NewBitmap
    // accepts.
    return b ? b->bitsPixel : 0;
}
