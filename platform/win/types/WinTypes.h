// Basic Windows-style data types used throughout the designer and the
// downloader. Widths follow the Windows ABI: int and long are 32 bits on
// every platform we build for. Structures whose bytes reach files, the
// clipboard or a printer driver are packed and checked byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using CHAR = char;
using WCHAR = char16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr int MAX_PATH = 260;

// A window handle. Handles are numbers handed out by the window table of the
// framework; they fit in 32 bits because automation passes them as I4.
struct HWND__;
using HWND = HWND__*;
inline int32_t HandleToLong(HWND h)
{
    return int32_t(reinterpret_cast<intptr_t>(h));
}
inline HWND LongToHwnd(int32_t v)
{
    return reinterpret_cast<HWND>(intptr_t(v));
}

// ---------------------------------------------------------------- geometry
struct POINT {
    LONG x = 0;
    LONG y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    bool operator==(const SIZE&) const = default;
};

// A rectangle with exclusive right and bottom edges, as GDI uses them.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    bool operator==(const RECT&) const = default;
};

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

void SetRect(RECT* r, LONG left, LONG top, LONG right, LONG bottom);
void SetRectEmpty(RECT* r);
bool IsRectEmpty(const RECT* r);
bool PtInRect(const RECT* r, POINT p);
void OffsetRect(RECT* r, LONG dx, LONG dy);
void InflateRect(RECT* r, LONG dx, LONG dy);
// Intersection and union; both answer false (and an empty result) when the
// result is empty, like their Windows namesakes.
bool IntersectRect(RECT* dst, const RECT* a, const RECT* b);
bool UnionRect(RECT* dst, const RECT* a, const RECT* b);
bool EqualRect(const RECT* a, const RECT* b);
// Swaps edges so that left <= right and top <= bottom.
RECT NormalizeRect(const RECT& r);

// ---------------------------------------------------------------- colours
// COLORREF holds 0x00BBGGRR.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// 0xAARRGGBB as Qt and most image code use it, alpha set to opaque.
constexpr uint32_t ColorRefToArgb(COLORREF c)
{
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ArgbToColorRef(uint32_t argb)
{
    return RGB(BYTE((argb >> 16) & 0xFF), BYTE((argb >> 8) & 0xFF), BYTE(argb & 0xFF));
}

// A colour value as the framework passes it: a COLORREF with names. It is a
// type of its own so that streams and overloads can tell a colour from a
// plain number.
class TColor {
public:
    constexpr TColor() = default;
    constexpr TColor(COLORREF value) : value_(value) {}
    constexpr TColor(BYTE r, BYTE g, BYTE b) : value_(RGB(r, g, b)) {}
    constexpr COLORREF GetValue() const { return value_; }
    constexpr operator COLORREF() const { return value_; }
    constexpr BYTE Red() const { return GetRValue(value_); }
    constexpr BYTE Green() const { return GetGValue(value_); }
    constexpr BYTE Blue() const { return GetBValue(value_); }
    constexpr bool operator==(const TColor& o) const { return value_ == o.value_; }

private:
    COLORREF value_ = 0;
};

// ---------------------------------------------------------------- fonts
constexpr int LF_FACESIZE = 32;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE MAC_CHARSET = 77;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE JOHAB_CHARSET = 130;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE VIETNAMESE_CHARSET = 163;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE BALTIC_CHARSET = 186;

#pragma pack(push, 1)
// The narrow LOGFONT: five 32-bit integers, eight bytes, a 32-byte face name.
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT) == 60);
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28);

// A zero-filled LOGFONT with the given face (cut to 31 characters) and height.
LOGFONT MakeLogFont(const char* face, LONG height, LONG weight = FW_NORMAL);
// Stores a face name, cut to 31 characters and terminated.
void SetLogFontFace(LOGFONT* lf, const char* face);

// ---------------------------------------------------------------- device mode
constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// dmFields bits
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD DM_MEDIATYPE = 0x00400000;
constexpr DWORD DM_DITHERTYPE = 0x00800000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_USER = 256;
constexpr WORD DM_SPECVERSION = 0x0401;

#pragma pack(push, 1)
// The public part of the narrow DEVMODE (156 bytes). A driver's private area
// of dmDriverExtra bytes follows it directly in memory and in files.
struct DEVMODE {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;   // tenths of a millimetre
    short dmPaperWidth;    // tenths of a millimetre
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODE) == 156);
static_assert(offsetof(DEVMODE, dmSize) == 36 && offsetof(DEVMODE, dmFields) == 40);
static_assert(offsetof(DEVMODE, dmOrientation) == 44 && offsetof(DEVMODE, dmFormName) == 70);
static_assert(offsetof(DEVMODE, dmLogPixels) == 102 && offsetof(DEVMODE, dmICMMethod) == 124);

// Length of the driver's trailer at the end of its private area.
constexpr int DEVMODE_TRAILER_SIZE = 15;

// A device mode with its private area, kept as one block of bytes exactly as
// drivers, label files and the downloader exchange it.
class TDevModeBuffer {
public:
    TDevModeBuffer();
    // A fresh public part (dmSize 156, dmSpecVersion 0x401) followed by a
    // zero-filled private area of driverExtra bytes.
    explicit TDevModeBuffer(const char* deviceName, WORD driverExtra = 0);

    // Takes a copy of size bytes; false when the bytes do not hold a
    // consistent device mode (too short, or dmSize + dmDriverExtra larger than size).
    bool Assign(const void* bytes, size_t size);

    DEVMODE* Get() { return data_.empty() ? nullptr : reinterpret_cast<DEVMODE*>(data_.data()); }
    const DEVMODE* Get() const { return data_.empty() ? nullptr : reinterpret_cast<const DEVMODE*>(data_.data()); }
    const BYTE* Bytes() const { return data_.data(); }
    BYTE* Bytes() { return data_.data(); }
    size_t Size() const { return data_.size(); }
    bool Empty() const { return data_.empty(); }

    // The private area after the public part, and its length.
    BYTE* DriverExtra();
    size_t DriverExtraSize() const;

private:
    std::vector<BYTE> data_;
};

// Total bytes of a device mode: dmSize + dmDriverExtra.
size_t DevModeTotalSize(const DEVMODE* dm);
// Offset of the driver trailer from the start of the device mode
// (dmSize + dmDriverExtra - 15), or -1 when the private area is shorter than
// the trailer.
int DevModeTrailerOffset(const DEVMODE* dm);
// Pointer to the trailer's first byte inside a device mode of totalSize
// bytes, or null when there is none or it would lie outside the bytes given.
const BYTE* FindDevModeTrailer(const DEVMODE* dm, size_t totalSize);
BYTE* FindDevModeTrailer(DEVMODE* dm, size_t totalSize);

// Little-endian reads and writes of raw bytes (files, driver records).
inline uint16_t ReadLE16(const void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t ReadLE32(const void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void WriteLE16(void* p, uint16_t v)
{
    BYTE* b = static_cast<BYTE*>(p);
    b[0] = BYTE(v);
    b[1] = BYTE(v >> 8);
}
inline void WriteLE32(void* p, uint32_t v)
{
    BYTE* b = static_cast<BYTE*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(v >> (8 * i));
}
