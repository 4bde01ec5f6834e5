// The Qt side of the device contexts, for our own code: the raster or the
// painter behind a context, contexts over paint devices (windows), picture
// contexts that record into a QPicture, and printer contexts whose pages go
// to a printer device that the printing stand-in provides.
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPaintDevice;
class QPainter;
class QPicture;

// What a printer tells about itself, in its device pixels.
struct TGdiDeviceInfo {
    int Technology = DT_RASPRINTER;
    int DpiX = 300;
    int DpiY = 300;
    int PhysicalWidth = 0;    // the whole sheet
    int PhysicalHeight = 0;
    int OffsetX = 0;          // the printable area's top-left corner on the sheet
    int OffsetY = 0;
    int PrintableWidth = 0;   // HORZRES, VERTRES: the page raster's size
    int PrintableHeight = 0;
    int BitsPixel = 1;        // 1 for black-and-white printers, 24 for colour
};

// A font the printer holds itself (a printer-resident font). Enumeration on
// the printer's context lists it as a device font; text in it is measured
// and shown with an outline face of the same pitch (the printer prints it
// natively).
struct TGdiDeviceFont {
    std::string Face;
    BYTE CharSet = ANSI_CHARSET;
    BYTE PitchAndFamily = FIXED_PITCH | FF_MODERN;
    bool Scalable = true;   // false: fixed sizes only (also a raster font)
    int Height = 0;         // cell height and average width in printer dots for
    int AveWidth = 0;       // the enumeration; 0 takes those of the outline face
};

// The installed outline face that stands for a printer-resident font: text
// in it is measured and shown with this face, so a printer that draws its
// resident fonts with it prints what the screen shows.
std::string DeviceFontOutlineFace(const TGdiDeviceFont& font);

// A printer as a printer context sees it. The context draws each page into a
// raster (Format_RGB32, printable width x height, white at StartPage; only
// black and white pixels when BitsPixel is 1) and hands it over at EndPage.
class TGdiPrinterDevice {
public:
    virtual ~TGdiPrinterDevice() = default;
    virtual TGdiDeviceInfo GetDeviceInfo() const = 0;
    // A job number above 0, or 0 or less when the job cannot start.
    virtual int StartDoc(const std::string& docName, const std::string& output) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage(const QImage& page) = 0;
    virtual bool EndDoc() = 0;
    virtual bool AbortDoc() = 0;
    // Escape pass-through (0: not supported); QUERYESCSUPPORT asks with the
    // escape number in the first 4 bytes of in.
    virtual int Escape(int escape, int inSize, const char* in, int outSize, char* out);
    // A new device mode (ResetDC); false refuses it.
    virtual bool ResetDevMode(const DEVMODE* devMode);
    // The printer's own fonts (none by default).
    virtual std::vector<TGdiDeviceFont> GetDeviceFonts() const;
    // The characters of a text output on the current page and the box of
    // their cell (device pixels), with the base line's direction (dx, dy).
    // The page raster holds the drawing; a device that keeps the text apart
    // (searchable text of a PDF, a print file's records) takes it here. The
    // default ignores it.
    virtual void PageText(const std::u32string& text, const QRectF& cell, double dx, double dy);
    // Why the last StartDoc, EndPage or EndDoc failed, naming the file or
    // queue it concerned (empty when the device cannot tell).
    virtual std::string FailureReason() const;
};

// A printer device that keeps its pages in memory: for previews and tests.
class TMemoryPrinterDevice : public TGdiPrinterDevice {
public:
    explicit TMemoryPrinterDevice(const TGdiDeviceInfo& info);
    // A page of width x height inches at dpiX x dpiY, all of it printable.
    static std::shared_ptr<TMemoryPrinterDevice> Make(int dpiX, int dpiY, double widthInches,
                                                      double heightInches, int bitsPixel);

    TGdiDeviceInfo GetDeviceInfo() const override;
    int StartDoc(const std::string& docName, const std::string& output) override;
    bool StartPage() override;
    bool EndPage(const QImage& page) override;
    bool EndDoc() override;
    bool AbortDoc() override;

    std::vector<QImage> Pages;   // the pages of the last document
    std::string DocName;
    std::string Output;
    bool InDoc = false;
    bool Finished = false;       // EndDoc came (not AbortDoc)

private:
    TGdiDeviceInfo info_;
};

// A printer context over a printer device.
HDC CreatePrinterDC(std::shared_ptr<TGdiPrinterDevice> device);

// How CreateDC finds a printer by its driver, device and output names; the
// printing stand-in registers it. Answers null for a printer it does not know.
using TGdiPrinterFactory = std::function<std::shared_ptr<TGdiPrinterDevice>(
    const char* driver, const char* device, const char* output, const DEVMODE* devMode)>;
void SetGdiPrinterFactory(TGdiPrinterFactory factory);
// The factory in place (so that a caller putting its own in place can give
// the previous one back).
TGdiPrinterFactory GetGdiPrinterFactory();

// A window context: a raster of the device's size at dpi dots per inch,
// filled with background, that FlushPaintDeviceDC (and DeleteDC, when it was
// not flushed since the last drawing) paints onto the device; call them
// inside the device's paint event. The device must outlive the context.
HDC CreatePaintDeviceDC(QPaintDevice* device, int dpi = 96, QRgb background = 0xFFFFFFFF);
bool FlushPaintDeviceDC(HDC dc);

// A context that records into a QPicture, with the capabilities of
// reference (the screen when null). width and height are the picture's
// frame in the reference's device pixels (they clip the recording).
HDC CreatePictureDC(HDC reference, int width, int height);
// Ends the recording: the picture (null for a context of another kind); the
// context is deleted.
std::shared_ptr<QPicture> ClosePictureDC(HDC dc);
// Plays a picture made by a picture context so that its frame fills rect
// (logical units of dc).
BOOL PlayPicture(HDC dc, const QPicture& picture, int frameWidth, int frameHeight, const RECT* rect);

// The raster of a raster context (the bitmap selected in a memory context,
// the page of a printer context, the window raster); null for picture
// contexts. It is Format_RGB32. The pointer stays valid until the context's
// bitmap changes or the context is deleted. For a DIB section it is a copy
// of the section's bits made for drawing: write through the bits instead.
QImage* GetDCImage(HDC dc);
// The painter of a picture context; null for other kinds.
QPainter* GetDCPainter(HDC dc);

// A copy of a bitmap's pixels: Format_RGB32 (whatever the bitmap's depth).
QImage BitmapToQImage(HBITMAP bitmap);
// A bitmap of bitsPixel (1, 4, 8, 16, 24 or 32) holding the image.
HBITMAP CreateBitmapFromQImage(const QImage& image, int bitsPixel = 32);
// The depth of a bitmap, 0 for a bad handle.
int GetBitmapBitsPixel(HBITMAP bitmap);
