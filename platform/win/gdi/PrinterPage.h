// What a print-out may do with the page of a printer context beyond the
// drawing calls: keep the page's texts instead of handing them to the
// device, and hand kept texts to the device later. A print-out that draws
// the unchanging part of its pages once keeps that part's raster (the page
// raster is GetPageRaster) and its texts, and puts both on every later page
// (PutPageBase, ReplayPageTexts).
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <string>
#include <vector>

// One text output on a printer page, as the device's PageText takes it.
struct TPageTextRun {
    std::u32string Text;
    QRectF Cell;
    double Dx = 1;
    double Dy = 0;
};

// What the context knows of a finished page raster: outside Drawn it is
// white; outside Changed it is the same as the page handed over before it
// (the whole page for the first page, or when that cannot be told).
struct TPageDrawing {
    QRect Drawn;
    QRect Changed;
    // A page started from a page base (PutPageBase, MarkPageBase): its rows,
    // put from row BaseTop; outside OverBase the page is those rows, white
    // outside them. BaseTexts are the texts the base shows (null when it
    // was given none). Null when the page has no base.
    const QImage* BaseRows = nullptr;
    int BaseTop = 0;
    QRect OverBase;
    const std::vector<TPageTextRun>* BaseTexts = nullptr;

    // A page of which nothing is known: drawn and changed everywhere.
    static TPageDrawing Whole(const QRect& page)
    {
        TPageDrawing drawing;
        drawing.Drawn = drawing.Changed = page;
        return drawing;
    }
};

// A printer device that can use what is known of a page: the context ends
// its pages through EndDrawnPage instead of EndPage.
class TDrawnPageDevice {
public:
    virtual ~TDrawnPageDevice() = default;
    virtual bool EndDrawnPage(const QImage& page, const TPageDrawing& drawing) = 0;
    // Whether the device takes a page base's texts with the base (from
    // TPageDrawing::BaseTexts) rather than as texts of each page: a device
    // that writes the base once writes its texts with it.
    virtual bool TakesBaseTexts() const { return false; }
};

// The texts drawn so far on a picture context (CreatePictureDC), in its
// pixels, taken from it: a recording keeps them beside its picture so that
// playing it on a printer page gives the page its texts as drawing them
// there would (PlayPictureWithTexts). Empty for another kind of context.
std::vector<TPageTextRun> TakePictureTexts(HDC dc);
// Plays a picture as PlayPicture does; on the page of a printer context the
// texts it was recorded with (in the picture's pixels) go to the device as
// texts of the page, where the frame puts them.
BOOL PlayPictureWithTexts(HDC dc, const QPicture& picture, int frameWidth, int frameHeight, const RECT* rect,
                          const std::vector<TPageTextRun>& texts);

// While capture is not null, the texts drawn on the printer context's page
// are added to it instead of going to the device; null ends that. False
// for a context that is not a printer context.
bool SetPageTextCapture(HDC dc, std::vector<TPageTextRun>* capture);
// Hands the runs to the printer context's device as texts of the current
// page, in order. False outside a page or for another kind of context.
bool ReplayPageTexts(HDC dc, const std::vector<TPageTextRun>& runs);
// The same for runs that are texts of the page's base (given to PutPageBase
// or MarkPageBase): a device that takes the base's texts with the base does
// not get them again.
bool ReplayPageBaseTexts(HDC dc, const std::vector<TPageTextRun>& runs);

// A new image of a page's size: its memory is mapped and made present in
// one step instead of a page fault for every 4 KB first written, which a
// raster that is filled or copied at once writes all of (on a virtual
// machine a fault costs about 10 µs: 3 ms for a label's page). A small
// image, or one the system cannot map, comes from the heap as usual. The
// pixels are not set.
QImage NewPageImage(int width, int height, QImage::Format format);

// The size of the printer context's page raster (Format_RGB32); empty
// outside a page or for another kind of context. Unlike GetPageRaster it
// leaves the page alone (a page that starts from the last one is made white
// only when first used).
QSize PageRasterSize(HDC dc);
// The raster of the printer context's current page, for reading; null
// outside a page or for another kind of context.
const QImage* GetPageRaster(HDC dc);
// Puts rows of a page raster (as wide as the page, in its format) on the
// current page from row top; the page holds nothing else yet. When the last
// page was started from the same rows (the same image, not changed since)
// only what was drawn over them there is put back. False (the page left as
// it was) outside a page, for another kind of context, or rows that do not
// fit the page. texts, when not null, are the texts the rows show, kept by
// the caller until the page ends.
bool PutPageBase(HDC dc, const QImage& rows, int top, const std::vector<TPageTextRun>* texts = nullptr);
// Makes rows the base of the current page, as if PutPageBase had put them on
// a white page: they are a copy of the page's rows from top, which has been
// drawn on only there. False as PutPageBase.
bool MarkPageBase(HDC dc, const QImage& rows, int top, const std::vector<TPageTextRun>* texts = nullptr);
