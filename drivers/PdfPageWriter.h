// A small PDF writer for pages that are a picture with their texts beneath
// it: each page holds its texts, invisible (they can be searched and
// copied), and over them the part of the page raster that holds drawing, as
// a one-bit mask painted black (deflated) or, for a page with colours or
// greys, as a deflated RGB picture. The pages go to the device as they come;
// the font, the page tree and the cross-reference table follow the last one.
//
// Pages are deflated and written on a thread of the writer's own while the
// caller draws the next one (on a single processor, as they are added):
// adding a page copies the bytes its pictures need (the caller's raster is
// free again once it returns), and at most a few dozen pages wait, so memory does
// not grow with the job. Finish waits for them; a writer dropped before
// Finish drops the pages still waiting and stops its thread, and what it
// wrote is for the caller to discard.
//
// What a job's pages have in common - the part of the label no variable
// data touches, with its texts - can be written once as a form (SetForm)
// that every page shows first; such a page adds only what was drawn over
// the form (AddMaskPage's over).
//
// Texts use one font, a subset of a system font embedded with the glyphs
// the document uses (PdfFontSubset.h), whose codes map to the characters
// they stand for, so any character can be searched.
#pragma once

#include <QImage>
#include <QRectF>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QIODevice;
class TPackedRaster;

class TPdfPageWriter {
public:
    // Pages of widthMm x lengthMm whose rasters have dpi dots per inch.
    TPdfPageWriter(QIODevice* out, double widthMm, double lengthMm, int dpi);
    ~TPdfPageWriter();
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;

    struct Text {
        std::u32string Chars;
        QRectF Cell;       // device pixels
        double Dx = 1, Dy = 0;
    };
    // The document's title, before the first page.
    void SetTitle(const std::string& utf8) { title_ = utf8; }
    // A page whose raster is black and white: the packed rows, of which the
    // bytes first .. last of rows top .. bottom hold every black dot (no
    // picture for top > bottom); outside changed (device pixels) the raster
    // is that of the page added before it. Pages that differ from an
    // earlier one in a small part share that page's picture and carry only
    // the part that differs from it, painted over it. False when writing
    // has failed (a page's failure may show only when a later page is
    // added, or at Finish).
    //
    // With form not 0 the page shows the form given by SetForm with that
    // key first, and over is where it differs from the form (device pixels):
    // the page's picture covers only that part. A page without black dots
    // shows no form.
    bool AddMaskPage(const TPackedRaster& raster, int top, int bottom, int first, int last, const QRect& changed,
                     std::vector<Text> texts, int64_t form = 0, const QRect& over = QRect());
    // The form the pages given its key (not 0) show: the black dots of the
    // packed rows (one-bit rows as wide as the page), put on the page from
    // row top, and texts. It is written once, before the next page; a
    // later form replaces it for the pages after it. False when writing has
    // failed.
    bool SetForm(int64_t key, const TPackedRaster& rows, int top, std::vector<Text> texts);
    // The key of the last form set; 0 before one.
    int64_t FormKey() const { return formKey_; }
    // A page in colour: the part of the raster given (device pixels).
    bool AddColourPage(const QImage& page, const QRect& part, std::vector<Text> texts);
    // Ends the document (a blank page when none came) once every page is
    // written; false when a write failed on the way.
    bool Finish();
    int Pages() const { return added_; }

private:
    // A page as it waits to be written: what it shows and the bytes of its
    // pictures.
    struct Page {
        enum Kind {
            TextsOnly,   // no picture
            Picture,     // its own mask, shared by the pages after it
            Shared,      // the shared mask, and Part painted over it unless empty
            Colour,      // an RGB picture
            Form,        // not a page: the form the pages after it show
        } What = TextsOnly;
        bool OnForm = false;         // the form first, the picture over it
        std::vector<uint8_t> Bits;   // the mask's rows (whole bytes) or the RGB pixels of Part
        QRect Part;                  // where Bits go (device pixels)
        std::vector<Text> Texts;
    };
    // A page to fill, with the buffers of one written before.
    Page Take();
    // Hands the page to the writing thread; false when writing has failed.
    bool Queue(Page page);
    void Run();
    // Writes the pages waiting, in order, on the calling thread (no
    // writing thread runs).
    void WriteWaitingHere();
    // Writes a page; false when that failed.
    bool WriteQueued(const Page& page);

    int NewObject();
    void BeginObject(int id);
    void Write(const char* data, size_t size);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    bool Deflate(const uint8_t* data, size_t size);
    std::string TextOps(const std::vector<Text>& texts);
    // Writes the page's content and its resources beside the font.
    bool WritePage(const std::string& content, const std::string& images);
    // Writes the deflated bytes as an image object whose dictionary starts
    // as given; its number.
    int WriteImage(const std::string& dictionary);
    // Packs a mask of these dots (whole bytes a row, DeflateRows) and
    // writes it as a mask object; its number.
    int WriteMask(const std::vector<uint8_t>& rows, const QRect& dots);
    // Where a picture of these device dots goes.
    std::string Placement(const QRect& dots) const;
    // The dots of the bytes first .. last of rows top .. bottom where the
    // raster differs from the shared page (empty where it does not).
    QRect Differing(const TPackedRaster& raster, int top, int bottom, int first, int last);

    // The document: written by the writing thread while it runs, then by
    // Finish.
    QIODevice* out_;
    double widthPt_, heightPt_, scale_;
    int64_t offset_ = 0;
    bool writeFailed_ = false;
    std::vector<int64_t> offsets_;   // of object i + 1
    std::vector<int> pages_;
    std::map<char32_t, uint16_t> codes_;
    std::string title_;
    int pagesId_ = 0, fontId_ = 0;
    struct Stream;
    std::unique_ptr<Stream> z_;
    std::vector<uint8_t> deflated_;
    int sharedId_ = 0;   // the shared mask's object (0 none)
    std::string sharedPlacement_;
    std::string sharedWhite_;   // what the shared mask first makes white
    int formId_ = 0;            // the form's object

    // The caller's: the picture of an earlier page that later pages share,
    // and what changed since that page (device pixels).
    struct SharedPicture {
        bool Queued = false;   // none when false
        int Width = 0, Height = 0;   // of the page
        QRect Dots;                  // the picture's, white around it
        std::vector<uint8_t> Rows;   // its mask
        QRect Since;
        int64_t Form = 0;            // the form it lies over (0 none)
    } shared_;
    int64_t formKey_ = 0;
    std::vector<uint8_t> was_;   // a row of the shared page
    int added_ = 0;

    // Between the caller and the writing thread; without one (a single
    // processor) the caller writes each page as it comes.
    bool threaded_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Page> waiting_;
    std::vector<Page> spare_;   // pages written, for their buffers
    bool failed_ = false;       // a page could not be written
    bool stop_ = false;         // no page comes after those waiting
    bool writerWaits_ = false;  // the writing thread sleeps until a page comes
    bool callerWaits_ = false;  // the caller sleeps until a page is taken
    std::thread thread_;
};
