// Device contexts in the manner of the Windows graphics device interface:
// handles for device contexts, pens, brushes, fonts, bitmaps, regions and
// palettes, and the drawing, blitting, text and path calls that the label
// objects, the painter, the views, the previews and the printouts make.
//
// Where a device context draws:
// - memory contexts draw into the bitmap selected in them (1, 4, 8, 24 or 32
//   bits per pixel); printer contexts into a page raster at the printer's
//   resolution; window contexts into a raster that is laid over their paint
//   device when flushed (see GdiQt.h). On all of these, edges, pen styles,
//   binary and ternary raster operations, hatches and clipping follow the
//   documented rules exactly, pixel by pixel;
// - picture contexts record into a QPicture (our metafile): there the nearest
//   QPainter drawing is recorded and raster operations become Qt composition
//   modes.
//
// Coordinates: logical units go through the world transform (advanced
// graphics mode only) and the window-to-viewport mapping to device pixels.
// Metrics of fonts follow the resolution of the context itself (a printer
// context at 300 dpi measures the same on every machine); they never depend
// on the screen.
//
// Handles are checked on every call: a handle that was never made, or that
// has been deleted, makes the call fail (FALSE, 0, null or GDI_ERROR as its
// Windows namesake does), never crash. Deleting an object that is still
// selected in a device context is deferred until it is deselected.
//
// Narrow text is in the code page of the font's character set (the ANSI code
// page for ANSI_CHARSET and DEFAULT_CHARSET); wide text is UTF-16.
//
// This header is free of Qt; GdiQt.h gives our own code the QImage and
// QPainter behind a device context. The packed DIB structures come from
// Dib.h.
#pragma once

#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>

struct BITMAPINFO;
struct BITMAPINFOHEADER;

// ---------------------------------------------------------------- handles
// Every handle points to an object of the device interface; the objects'
// bodies are private. A pen, brush, font, bitmap, region, palette or device
// context handle converts to HGDIOBJ; the reverse needs a cast, as with
// SelectObject's result.
struct HGDIOBJ__ {
    virtual ~HGDIOBJ__();
    HGDIOBJ__(const HGDIOBJ__&) = delete;
    HGDIOBJ__& operator=(const HGDIOBJ__&) = delete;

protected:
    HGDIOBJ__() = default;
};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
struct HDC__ : HGDIOBJ__ {};

using HGDIOBJ = HGDIOBJ__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HDC = HDC__*;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

// ---------------------------------------------------------------- object types
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_METADC = 4;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;
constexpr DWORD OBJ_ENHMETADC = 12;
constexpr DWORD OBJ_ENHMETAFILE = 13;

// ---------------------------------------------------------------- stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// ---------------------------------------------------------------- pens
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;
constexpr int PS_STYLE_MASK = 0x0000000F;
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_JOIN_ROUND = 0x00000000;
constexpr int PS_JOIN_BEVEL = 0x00001000;
constexpr int PS_JOIN_MITER = 0x00002000;
constexpr int PS_JOIN_MASK = 0x0000F000;
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;
constexpr int PS_TYPE_MASK = 0x000F0000;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width; y is not used
    COLORREF lopnColor;
};

struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    uintptr_t elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};

// ---------------------------------------------------------------- brushes
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;

constexpr int HS_HORIZONTAL = 0;  // -----
constexpr int HS_VERTICAL = 1;    // |||||
constexpr int HS_FDIAGONAL = 2;   // \\\\\ (down from left to right)
constexpr int HS_BDIAGONAL = 3;   // ///// (up from left to right)
constexpr int HS_CROSS = 4;       // +++++
constexpr int HS_DIAGCROSS = 5;   // xxxxx

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch;  // hatch style; for BS_PATTERN an HBITMAP; for BS_DIBPATTERNPT a packed DIB
};

// ---------------------------------------------------------------- bitmaps and palettes
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;  // bytes per row of GetBitmapBits: a multiple of 2
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;       // the bits of a DIB section, else null
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// ---------------------------------------------------------------- raster operations
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations: bits 16 to 23 hold the result for each
// combination of pattern, source and destination bits.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;

// ---------------------------------------------------------------- modes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;

constexpr DWORD MWT_IDENTITY = 1;
constexpr DWORD MWT_LEFTMULTIPLY = 2;
constexpr DWORD MWT_RIGHTMULTIPLY = 3;

constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// A world transform: x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy.
struct XFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};

// ---------------------------------------------------------------- text
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
constexpr UINT ETO_PDY = 0x2000;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE OUT_OUTLINE_PRECIS = 8;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_EXTRALIGHT = 200;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;

// tmPitchAndFamily bits. TMPF_FIXED_PITCH is set for variable-pitch fonts.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

// Font types reported by enumeration.
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// GetFontLanguageInfo and GetCharacterPlacement flags.
constexpr DWORD GCP_DBCS = 0x0001;
constexpr DWORD GCP_REORDER = 0x0002;
constexpr DWORD GCP_USEKERNING = 0x0008;
constexpr DWORD GCP_GLYPHSHAPE = 0x0010;
constexpr DWORD GCP_LIGATE = 0x0020;
constexpr DWORD GCP_DIACRITIC = 0x0100;
constexpr DWORD GCP_KASHIDA = 0x0400;
constexpr DWORD GCP_ERROR = 0x8000;
constexpr DWORD FLI_MASK = 0x103B;

// The wide LOGFONT: as LOGFONT with a face of 32 UTF-16 units (92 bytes).
#pragma pack(push, 1)
struct LOGFONTW {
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
    WCHAR lfFaceName[LF_FACESIZE];
};
#pragma pack(pop)
static_assert(sizeof(LOGFONTW) == 92);
using LOGFONTA = LOGFONT;

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Enumerated fonts: the text metrics of a TrueType font come with these extras.
struct NEWTEXTMETRICA {
    TEXTMETRICA tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXA {
    NEWTEXTMETRICA ntmTm;
    FONTSIGNATURE ntmFontSig;
};
constexpr int LF_FULLFACESIZE = 64;
struct ENUMLOGFONTEXA {
    LOGFONT elfLogFont;
    char elfFullName[LF_FULLFACESIZE];
    char elfStyle[LF_FACESIZE];
    char elfScript[LF_FACESIZE];
};

// Called once per font (per face and character set for the family
// enumeration, which passes an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA behind
// the LOGFONT and TEXTMETRIC pointers); returns 0 to stop.
using FONTENUMPROCA = int (*)(const LOGFONT* logFont, const TEXTMETRIC* metrics, DWORD fontType, LPARAM data);

// Character widths: A before the glyph, B its black box, C after it; the
// advance is A + B + C.
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

struct GCP_RESULTSA {
    DWORD lStructSize;
    char* lpOutString;
    UINT* lpOrder;
    int* lpDx;
    int* lpCaretPos;
    char* lpClass;
    WCHAR* lpGlyphs;
    UINT nGlyphs;
    int nMaxFit;
};
struct GCP_RESULTSW {
    DWORD lStructSize;
    WCHAR* lpOutString;
    UINT* lpOrder;
    int* lpDx;
    int* lpCaretPos;
    char* lpClass;
    WCHAR* lpGlyphs;
    UINT nGlyphs;
    int nMaxFit;
};

// ---------------------------------------------------------------- regions
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// ---------------------------------------------------------------- paths
constexpr BYTE PT_CLOSEFIGURE = 0x01;
constexpr BYTE PT_LINETO = 0x02;
constexpr BYTE PT_BEZIERTO = 0x04;
constexpr BYTE PT_MOVETO = 0x06;

// ---------------------------------------------------------------- gradients
using COLOR16 = USHORT;
struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;  // 8-bit value times 256
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

// ---------------------------------------------------------------- device capabilities
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;   // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int SCALINGFACTORX = 114;
constexpr int SCALINGFACTORY = 115;
constexpr int VREFRESH = 116;
constexpr int DESKTOPVERTRES = 117;
constexpr int DESKTOPHORZRES = 118;
constexpr int BLTALIGNMENT = 119;
constexpr int SHADEBLENDCAPS = 120;

constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_GDI20_OUTPUT = 0x0010;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_BIGFONT = 0x0400;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_FLOODFILL = 0x1000;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr int RC_OP_DX_OUTPUT = 0x4000;
constexpr int RC_DEVBITS = 0x8000;

// ---------------------------------------------------------------- printing
struct DOCINFOA {
    int cbSize;
    const char* lpszDocName;
    const char* lpszOutput;    // a file to print into, or null
    const char* lpszDatatype;
    DWORD fwType;
};
using DOCINFO = DOCINFOA;

constexpr int NEXTBAND = 3;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETCOPYCOUNT = 17;
constexpr int PASSTHROUGH = 19;
constexpr int SP_ERROR = -1;

// ================================================================ functions

// ---------------------------------------------------------------- device contexts
// A memory context compatible with dc (the screen when dc is null). It starts
// with a 1 x 1 monochrome bitmap selected; it reports the capabilities of the
// device of dc.
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" (or a null driver with a null device) gives a context of the
// screen: 96 dots per inch, 32 bits per pixel; its drawing goes nowhere. Any
// other name asks the printer factory that the printing stand-in registers
// (GdiQt.h); null when it is not registered or refuses the printer.
HDC CreateDCA(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
inline HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
{
    return CreateDCA(driver, device, output, devMode);
}
// An information context: the same as CreateDC here.
HDC CreateICA(const char* driver, const char* device, const char* output, const DEVMODE* devMode);
inline HDC CreateIC(const char* driver, const char* device, const char* output, const DEVMODE* devMode)
{
    return CreateICA(driver, device, output, devMode);
}
BOOL DeleteDC(HDC dc);
// Makes a printer context take a new device mode (the page size may change).
HDC ResetDCA(HDC dc, const DEVMODE* devMode);

int GetDeviceCaps(HDC dc, int index);

// SaveDC answers the new depth of the saved-state stack (0 on failure);
// RestoreDC takes a depth from SaveDC or a negative count relative to the
// newest saved state (-1 the newest).
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF GetDCBrushColor(HDC dc);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF GetDCPenColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);  // GDI_ERROR on failure
UINT GetTextAlign(HDC dc);
// extra logical units spread over count break characters of the next output
// or measurement; SetTextJustification(dc, 0, 0) clears it.
BOOL SetTextJustification(HDC dc, int extra, int count);
int SetTextCharacterExtra(HDC dc, int extra);  // 0x80000000 on failure
int GetTextCharacterExtra(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
BOOL SetMiterLimit(HDC dc, float limit, float* old);

// Mapping of logical units to device pixels.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
// The world transform applies in GM_ADVANCED only and can be set only there.
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL GetWorldTransform(HDC dc, XFORM* xform);
// result = first followed by second.
BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second);

BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

BOOL GdiFlush();

// ---------------------------------------------------------------- objects
// width is in logical units (0: one pixel). A pen wider than 1 draws solid
// (PS_NULL and PS_INSIDEFRAME stay) with the end cap and join bits of style
// (PS_ENDCAP_*, PS_JOIN_*; round when none is given).
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
// Cosmetic pens are one pixel wide; geometric pens are width logical units
// wide, drawn with the brush's colour and the style's end caps and joins.
// styleCount and styles give the dash and gap lengths of PS_USERSTYLE: in
// pixels for cosmetic pens, in logical units for geometric pens (so dashes
// scale and turn with the mapping and world transform). Mitred joins that
// would reach beyond the miter limit (SetMiterLimit) times the width are
// bevelled.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush repeating the bitmap (a copy is taken). A monochrome pattern
// paints its 0 bits in the text colour and its 1 bits in the background
// colour of the context it paints on.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A brush repeating a packed DIB (header, colour table, bits); usage DIB_RGB_COLORS.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

HFONT CreateFontIndirectA(const LOGFONT* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
inline HFONT CreateFontIndirect(const LOGFONT* font) { return CreateFontIndirectA(font); }
inline HFONT CreateFontIndirect(const LOGFONTW* font) { return CreateFontIndirectW(font); }
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                        DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face)
{
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, face);
}

// A device-dependent bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel, planes
// 1. bits (may be null: the bitmap starts black) are rows of 2-byte-aligned
// width, top row first; a monochrome bit 1 is white.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of the format of the device of dc (of the bitmap selected in dc
// for a memory context). A width or height of 0 gives a 1 x 1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A DIB section: a bitmap whose bits (in the DIB layout of info, 1, 4, 8, 24
// or 32 bits, BI_RGB) the caller reads and writes through *bits. section
// and offset must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
constexpr DWORD CBM_INIT = 4;
// A bitmap compatible with dc, filled from the DIB when init holds CBM_INIT.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Device-dependent bits as CreateBitmap takes them; GetBitmapBits answers
// the bytes copied (or needed when bits is null).
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// Reads lines of a bitmap (not selected in a context other than dc) as a
// DIB of the layout in info's header (biBitCount 1, 4, 8, 24 or 32; a
// negative height reads top-down). With bits null, biBitCount 0 fills the
// header of the bitmap's own format, otherwise the header (biSizeImage) and
// colour table are filled. Answers the number of lines (or TRUE) or 0.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// No device here is palette-based: realising maps nothing and answers 0.
UINT RealizePalette(HDC dc);

HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
// Fills LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONT, BITMAP or a WORD (palette
// entry count); answers the bytes written, or needed when buffer is null.
int GetObjectA(HGDIOBJ object, int size, void* buffer);
int GetObjectW(HGDIOBJ object, int size, void* buffer);  // LOGFONTW for fonts
inline int GetObject(HGDIOBJ object, int size, void* buffer) { return GetObjectA(object, size, buffer); }
DWORD GetObjectType(HGDIOBJ object);
BOOL UnrealizeObject(HGDIOBJ object);

// ---------------------------------------------------------------- regions and clipping
// Regions are kept in the coordinates they are given in: device units for
// clipping, logical units for FillRgn, PaintRgn, FrameRgn and InvertRgn.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);

// The clipping region of dc is in device units; null removes it.
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int x, int y);
// The bounds of the visible area in logical units.
int GetClipBox(HDC dc, RECT* rect);
// Copies the clipping region into region: 1, or 0 when dc has none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---------------------------------------------------------------- drawing
// Lines leave out their end point. Rectangle, Ellipse and RoundRect fill
// the box from left and top up to but not including right and bottom (the
// box of a null pen shrinks by one pixel on the right and bottom); an
// inside-frame pen stays inside the box; inverted corners are put in order.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyDraw(HDC dc, const POINT* points, const BYTE* types, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// FillRect, FrameRect and PatBlt paint with the brush as it is (no binary
// raster operation); FrameRect's border is one logical unit wide.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// FillRect for count rectangles in turn, the context worked out once (a
// barcode's bars are many small rectangles of one brush).
int FillRects(HDC dc, const RECT* rects, int count, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// The colour set (nearest the device can show), or CLR_INVALID.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the visible area or on a context without pixels.
COLORREF GetPixel(HDC dc, int x, int y);
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode);

// ---------------------------------------------------------------- blits
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop);
// Extents of opposite signs mirror the picture along that axis; a negative
// extent spans from the origin plus the extent up to the origin.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop);
// The source rectangle counts rows from the bottom of the DIB (as Windows
// does for bottom-up DIBs). Answers the number of lines drawn, 0 on failure.
int StretchDIBits(HDC dest, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dest, int x, int y, DWORD width, DWORD height, int xSource, int ySource,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
// Copies the source with every pixel of the colour transparent left out.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                    int widthSource, int heightSource, UINT transparent);

// ---------------------------------------------------------------- text
// Fonts need the application object of QtGui (a QGuiApplication or
// QApplication): without one, text calls fail and draw nothing.
// Fonts are matched through fontconfig; common Windows faces (Arial,
// Helvetica, MS Sans Serif, Times New Roman, Courier New...) take their
// metric-compatible Liberation faces, unknown faces Liberation Sans (Serif
// or Mono by the pitch and family bits). Negative heights are character
// heights (the em), positive ones cell heights; a width scales the
// characters so that their average width is that width; the escapement
// turns the base line by tenths of a degree, counter-clockwise.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count);
inline BOOL TextOut(HDC dc, int x, int y, const char* text, int count) { return TextOutA(dc, x, y, text, count); }
inline BOOL TextOut(HDC dc, int x, int y, const WCHAR* text, int count) { return TextOutW(dc, x, y, text, count); }
// dx gives the advance of each character (of each byte for narrow text) in
// logical units; options ETO_OPAQUE and ETO_CLIPPED use rect.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* dx);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const INT* dx);
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                       const INT* dx)
{
    return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                       const INT* dx)
{
    return ExtTextOutW(dc, x, y, options, rect, text, count, dx);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}
inline BOOL GetTextExtentPoint32(HDC dc, const WCHAR* text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(dc, text, count, size);
}
inline BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}
inline BOOL GetTextExtentPointW(HDC dc, const WCHAR* text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(dc, text, count, size);
}
inline BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}
inline BOOL GetTextExtentPoint(HDC dc, const WCHAR* text, int count, SIZE* size)
{
    return GetTextExtentPoint32W(dc, text, count, size);
}
// Partial extents: dx[i] is the extent of the first i + 1 characters; fit
// (when not null) the number of characters within maxExtent.
BOOL GetTextExtentExPointA(HDC dc, const char* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size);
BOOL GetTextExtentExPointW(HDC dc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx,
                           SIZE* size);
inline BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, INT* fit, INT* dx,
                                 SIZE* size)
{
    return GetTextExtentExPointA(dc, text, count, maxExtent, fit, dx, size);
}
inline BOOL GetTextExtentExPoint(HDC dc, const WCHAR* text, int count, int maxExtent, INT* fit, INT* dx,
                                 SIZE* size)
{
    return GetTextExtentExPointW(dc, text, count, maxExtent, fit, dx, size);
}

// Widths of the characters first to last: narrow forms take character codes
// of the font's code page (single bytes), wide forms UTF-16 units.
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);
inline BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* widths)
{
    return GetCharABCWidthsA(dc, first, last, widths);
}
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT* widths);
inline BOOL GetCharWidth32(HDC dc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32A(dc, first, last, widths);
}
inline BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32A(dc, first, last, widths);
}
inline BOOL GetCharWidthW(HDC dc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32W(dc, first, last, widths);
}
inline BOOL GetCharWidth(HDC dc, UINT first, UINT last, INT* widths)
{
    return GetCharWidth32A(dc, first, last, widths);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICA* metrics) { return GetTextMetricsA(dc, metrics); }
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics) { return GetTextMetricsW(dc, metrics); }
// The face of the selected font (the requested face when it was found or
// stands for a Liberation face; the face used otherwise). Answers the
// characters copied including the terminator, or the length needed when
// face is null.
int GetTextFaceA(HDC dc, int count, char* face);
int GetTextFaceW(HDC dc, int count, WCHAR* face);
inline int GetTextFace(HDC dc, int count, char* face) { return GetTextFaceA(dc, count, face); }
int GetTextCharset(HDC dc);
// Nothing here reorders or shapes: 0 for every font (GCP_DBCS for the
// character sets of double-byte code pages).
DWORD GetFontLanguageInfo(HDC dc);
// Logical order, advances (lpDx), caret positions and glyphs of the text;
// answers the extent (height in the high word, width in the low word), 0 on
// failure.
DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results,
                             DWORD flags);
DWORD GetCharacterPlacementW(HDC dc, const WCHAR* text, int count, int maxExtent, GCP_RESULTSW* results,
                             DWORD flags);

// Fonts of the device: one call per face (EnumFonts, face null) or per face
// and character set (EnumFontFamiliesEx with lfFaceName empty and
// lfCharSet DEFAULT_CHARSET; a face or character set limits the list).
// Every font here is an outline font (TRUETYPE_FONTTYPE). Answers the last
// value the callback returned.
int EnumFontFamiliesExA(HDC dc, const LOGFONT* font, FONTENUMPROCA proc, LPARAM data, DWORD flags);
int EnumFontsA(HDC dc, const char* face, FONTENUMPROCA proc, LPARAM data);
inline int EnumFontFamiliesEx(HDC dc, const LOGFONT* font, FONTENUMPROCA proc, LPARAM data, DWORD flags)
{
    return EnumFontFamiliesExA(dc, font, proc, data, flags);
}
inline int EnumFonts(HDC dc, const char* face, FONTENUMPROCA proc, LPARAM data)
{
    return EnumFontsA(dc, face, proc, data);
}

// ---------------------------------------------------------------- paths
// Between BeginPath and EndPath the drawing calls (lines, curves, shapes and
// text outlines) add to the path instead of drawing.
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL FlattenPath(HDC dc);
// Replaces the path by the outline a stroke with the selected pen would fill.
BOOL WidenPath(HDC dc);
HRGN PathToRegion(HDC dc);
BOOL SelectClipPath(HDC dc, int mode);
// The points of the closed path in logical units and their types; with
// count 0 the number of points. -1 when there is no closed path or count is
// too small.
int GetPath(HDC dc, POINT* points, BYTE* types, int count);

// ---------------------------------------------------------------- printing
// Printer contexts hand each page to their device (GdiQt.h) at EndPage.
int StartDocA(HDC dc, const DOCINFOA* info);
inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// Why the printer device of a printer context failed its last StartDoc,
// EndPage or EndDoc, naming the file or queue (empty when it cannot tell, and
// for other contexts).
std::string GetPrinterFailureReason(HDC dc);
// Pass-through to the printer device; 0 when the device does not know the
// escape (QUERYESCSUPPORT asks about one).
int Escape(HDC dc, int escape, int inSize, const char* in, void* out);
int ExtEscape(HDC dc, int escape, int inSize, const char* in, int outSize, char* out);
