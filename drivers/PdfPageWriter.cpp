#include "drivers/PdfPageWriter.h"

#include "drivers/PackedRaster.h"
#include "drivers/RowDeflate.h"
#include "drivers/PdfFontSubset.h"
#include "platform/win/printing/PdfCrossReference.h"

#include <QIODevice>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

struct TPdfPageWriter::Stream {
    z_stream z{};
    bool ready = false;
};

namespace {

// A number for the page description: up to three decimals, no exponent
// (rounded as printf's "%.3f" rounds, without its cost).
std::string Num(double v)
{
    if (!std::isfinite(v))
        v = 0;
    char buffer[400];   // any double in full
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    size_t n = error == std::errc() ? size_t(end - buffer) : 0;
    while (n > 0 && buffer[n - 1] == '0')
        --n;
    if (n > 0 && buffer[n - 1] == '.')
        --n;
    if (n == 0 || (n == 2 && buffer[0] == '-' && buffer[1] == '0'))
        return "0";
    return std::string(buffer, n);
}

void AppendHex16(std::string& out, unsigned v)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", v & 0xFFFFu);
    out += buffer;
}

// The character as UTF-16 code units in hexadecimal.
std::string Utf16Hex(char32_t c)
{
    std::string out;
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        AppendHex16(out, 0xD800 + (c >> 10));
        AppendHex16(out, 0xDC00 + (c & 0x3FF));
    } else {
        AppendHex16(out, (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? 0xFFFD : unsigned(c));
    }
    return out;
}

// At most this many pages wait to be written (a few kilobytes each).
constexpr size_t kMostWaiting = 128;
// The writing thread, asleep, is woken once this many pages wait: waking
// it costs the drawing thread a system call, and the writer is quicker.
constexpr size_t kWakeWriterAt = 16;

// Whether the process may run on more than one processor: on one, a
// writing thread only adds the cost of switching to it.
bool SeveralProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set) > 1;
#endif
    return std::thread::hardware_concurrency() > 1;
}

} // namespace

TPdfPageWriter::TPdfPageWriter(QIODevice* out, double widthMm, double lengthMm, int dpi)
    : out_(out), widthPt_(widthMm * 72.0 / 25.4), heightPt_(lengthMm * 72.0 / 25.4), scale_(72.0 / dpi),
      z_(std::make_unique<Stream>()), threaded_(SeveralProcessors())
{
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    NewObject();   // 1: the catalogue
    pagesId_ = NewObject();
    fontId_ = NewObject();
}

TPdfPageWriter::~TPdfPageWriter()
{
    // Pages still waiting are dropped: the document is given up.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (z_->ready)
        deflateEnd(&z_->z);
}

TPdfPageWriter::Page TPdfPageWriter::Take()
{
    Page page;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            page = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    page.What = Page::TextsOnly;
    page.OnForm = false;
    page.Part = QRect();
    page.Texts.clear();
    return page;
}

void TPdfPageWriter::WriteWaitingHere()
{
    while (!waiting_.empty()) {
        Page page = std::move(waiting_.front());
        waiting_.pop_front();
        failed_ = failed_ || !WriteQueued(page);
    }
}

bool TPdfPageWriter::Queue(Page page)
{
    // The writing thread starts with the second page (or a third piece
    // waiting: layers come before their pages): a job of one page, with its
    // layer, is written by Finish() here, without a thread to start, hand
    // the page to and wait for. Until then nothing is written.
    const bool secondPage = added_ >= 1 && page.What != Page::Form;
    if (threaded_ && !thread_.joinable() && (secondPage || waiting_.size() >= 2)) {
        try {
            thread_ = std::thread(&TPdfPageWriter::Run, this);
        } catch (const std::system_error&) {
            threaded_ = false;   // no thread to be had: the pages are written here
            WriteWaitingHere();
        }
    }
    if (!threaded_) {
        // Written here and now.
        const bool written = !failed_ && WriteQueued(page);
        failed_ = failed_ || !written;
        added_ += page.What != Page::Form;
        if (spare_.empty())
            spare_.push_back(std::move(page));
        return written;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (waiting_.size() >= kMostWaiting && !failed_) {
        callerWaits_ = true;
        changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || failed_; });
        callerWaits_ = false;
    }
    if (failed_)
        return false;
    added_ += page.What != Page::Form;
    waiting_.push_back(std::move(page));
    // Waking the writing thread costs a system call: it is woken when it
    // sleeps and a few pages wait (or when the document ends).
    const bool wake = writerWaits_ && waiting_.size() >= kWakeWriterAt;
    lock.unlock();
    if (wake)
        changed_.notify_all();
    return true;
}

void TPdfPageWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stop_ && waiting_.empty()) {
            writerWaits_ = true;
            changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            writerWaits_ = false;
        }
        if (waiting_.empty())
            return;
        Page page = std::move(waiting_.front());
        waiting_.pop_front();
        // After a failure the pages are only taken off: the job fails.
        const bool write = !failed_;
        const bool wake = callerWaits_;
        lock.unlock();
        if (wake)
            changed_.notify_all();
        const bool written = !write || WriteQueued(page);
        lock.lock();
        if (!written) {
            failed_ = true;
            changed_.notify_all();
        }
        if (spare_.size() < kMostWaiting)
            spare_.push_back(std::move(page));
    }
}

int TPdfPageWriter::NewObject()
{
    offsets_.push_back(-1);
    return int(offsets_.size());
}

void TPdfPageWriter::BeginObject(int id)
{
    offsets_[size_t(id) - 1] = offset_;
    Write(std::to_string(id) + " 0 obj\n");
}

void TPdfPageWriter::Write(const char* data, size_t size)
{
    if (writeFailed_ || size == 0)
        return;
    if (out_->write(data, qint64(size)) != qint64(size))
        writeFailed_ = true;
    offset_ += int64_t(size);
}

bool TPdfPageWriter::Deflate(const uint8_t* data, size_t size)
{
    // One stream for the whole document, reset for every picture: making
    // one costs more than deflating a label. Its table of matches is small
    // (2 KB instead of 64 KB), since a reset clears it: a label's part is
    // a few kilobytes.
    if (!z_->ready) {
        if (deflateInit2(&z_->z, 1, Z_DEFLATED, 15, 3, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        z_->ready = true;
    } else if (deflateReset(&z_->z) != Z_OK) {
        return false;
    }
    deflated_.resize(deflateBound(&z_->z, uLong(size)));
    z_->z.next_in = const_cast<Bytef*>(data);
    z_->z.avail_in = uInt(size);
    z_->z.next_out = deflated_.data();
    z_->z.avail_out = uInt(deflated_.size());
    if (deflate(&z_->z, Z_FINISH) != Z_STREAM_END)
        return false;
    deflated_.resize(deflated_.size() - z_->z.avail_out);
    return true;
}

std::string TPdfPageWriter::TextOps(const std::vector<Text>& texts)
{
    // Render mode 3: the texts are there to be found, the picture shows them.
    std::string ops;
    for (const Text& t : texts) {
        const bool across = std::abs(t.Dy) < 1e-6 && t.Dx > 0;
        const double height = across ? t.Cell.height() : std::min(t.Cell.width(), t.Cell.height());
        if (height < 1 || t.Chars.empty())
            continue;
        const double size = std::max(1.0, std::floor(height * 0.75)) * scale_;
        const double angle = across ? 0.0 : std::atan2(-t.Dy, t.Dx);
        const double c = std::cos(angle), s = std::sin(angle);
        const double x = t.Cell.left() * scale_, y = heightPt_ - (t.Cell.top() + height * 0.8) * scale_;
        // Every code is half an em wide: the run is stretched to its cell.
        const double length = (across ? t.Cell.width() : std::max(t.Cell.width(), t.Cell.height())) * scale_;
        const double natural = double(t.Chars.size()) * 0.5 * size;
        const double stretch = std::clamp(natural > 0 ? 100.0 * length / natural : 100.0, 1.0, 1000.0);
        std::string codes;
        for (char32_t ch : t.Chars) {
            auto it = codes_.find(ch);
            if (it == codes_.end() && codes_.size() < 65534)
                it = codes_.emplace(ch, uint16_t(codes_.size() + 1)).first;
            AppendHex16(codes, it == codes_.end() ? 0u : it->second);
        }
        ops += "BT 3 Tr /F0 " + Num(size) + " Tf " + Num(stretch) + " Tz " + Num(c) + " " + Num(s) + " " + Num(-s) +
               " " + Num(c) + " " + Num(x) + " " + Num(y) + " Tm <" + codes + "> Tj ET\n";
    }
    return ops;
}

bool TPdfPageWriter::WritePage(const std::string& content, const std::string& images)
{
    const int contentId = NewObject();
    BeginObject(contentId);
    Write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n");
    const int pageId = NewObject();
    BeginObject(pageId);
    Write("<< /Type /Page /Parent " + std::to_string(pagesId_) + " 0 R /MediaBox [0 0 " + Num(widthPt_) + " " +
          Num(heightPt_) + "] /Resources << /Font << /F0 " + std::to_string(fontId_) + " 0 R >>" + images +
          " >> /Contents " + std::to_string(contentId) + " 0 R >>\nendobj\n");
    pages_.push_back(pageId);
    return !writeFailed_;
}

int TPdfPageWriter::WriteImage(const std::string& dictionary)
{
    const int id = NewObject();
    BeginObject(id);
    Write(dictionary + " /Filter /FlateDecode /Length " + std::to_string(deflated_.size()) + " >>\nstream\n");
    Write(reinterpret_cast<const char*>(deflated_.data()), deflated_.size());
    Write("\nendstream\nendobj\n");
    return id;
}

int TPdfPageWriter::WriteMask(const std::vector<uint8_t>& rows, const QRect& dots)
{
    // Rows of a mask repeat the row above and hold long runs: they are
    // packed in one pass (zlib's fastest level spends most of its time
    // building code tables for a label's few kilobytes).
    DeflateRows(rows.data(), rows.size(), size_t(dots.width() / 8), deflated_);
    // A mask paints its 1 bits (the black dots) in the fill colour.
    return WriteImage("<< /Type /XObject /Subtype /Image /Width " + std::to_string(dots.width()) + " /Height " +
                      std::to_string(dots.height()) + " /ImageMask true /BitsPerComponent 1 /Decode [1 0]");
}

std::string TPdfPageWriter::Placement(const QRect& dots) const
{
    return Num(dots.width() * scale_) + " 0 0 " + Num(dots.height() * scale_) + " " + Num(dots.left() * scale_) +
           " " + Num(heightPt_ - (dots.bottom() + 1) * scale_) + " cm";
}

bool TPdfPageWriter::WriteQueued(const Page& page)
{
    if (page.What == Page::Form) {
        // The form's mask, then the form: its texts beneath the mask.
        std::string content = TextOps(page.Texts), images;
        if (!page.Part.isEmpty()) {
            const int id = WriteMask(page.Bits, page.Part);
            if (!id)
                return false;
            content += "q 0 g " + Placement(page.Part) + " /Im0 Do Q\n";
            images = " /XObject << /Im0 " + std::to_string(id) + " 0 R >>";
        }
        formId_ = NewObject();
        BeginObject(formId_);
        Write("<< /Type /XObject /Subtype /Form /BBox [0 0 " + Num(widthPt_) + " " + Num(heightPt_) +
              "] /Resources << /Font << /F0 " + std::to_string(fontId_) + " 0 R >>" + images + " >> /Length " +
              std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n");
        return !writeFailed_;
    }
    std::string content = TextOps(page.Texts), images;
    if (page.OnForm) {
        content += "q /Fm0 Do Q\n";
        images = " /Fm0 " + std::to_string(formId_) + " 0 R";
    }
    switch (page.What) {
    case Page::TextsOnly:
    case Page::Form:
        break;
    case Page::Picture:
    case Page::Shared:
        if (page.What == Page::Picture) {
            sharedId_ = 0;
            sharedPlacement_.clear();
            sharedWhite_.clear();
            if (!page.Part.isEmpty()) {
                const int id = WriteMask(page.Bits, page.Part);
                if (!id)
                    return false;
                sharedId_ = id;
                sharedPlacement_ = Placement(page.Part);
                // Over the form the picture's part is first made white.
                if (page.OnForm)
                    sharedWhite_ = "q 1 g " + sharedPlacement_ + " 0 0 1 1 re f Q\n";
            }
        }
        if (sharedId_) {
            content += sharedWhite_ + "q 0 g " + sharedPlacement_ + " /Im0 Do Q\n";
            images += " /Im0 " + std::to_string(sharedId_) + " 0 R";
        }
        if (page.What == Page::Shared && !page.Part.isEmpty()) {
            // Outside the part the page is the shared one: the part made
            // white, and its black dots painted over it.
            const int id = WriteMask(page.Bits, page.Part);
            if (!id)
                return false;
            const std::string at = Placement(page.Part);
            content += "q 1 g " + at + " 0 0 1 1 re f Q\nq 0 g " + at + " /Im1 Do Q\n";
            images += " /Im1 " + std::to_string(id) + " 0 R";
        }
        break;
    case Page::Colour: {
        if (!Deflate(page.Bits.data(), page.Bits.size()))
            return false;
        const int id = WriteImage("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.Part.width()) +
                                  " /Height " + std::to_string(page.Part.height()) +
                                  " /ColorSpace /DeviceRGB /BitsPerComponent 8");
        content += "q " + Placement(page.Part) + " /Im0 Do Q\n";
        images += " /Im0 " + std::to_string(id) + " 0 R";
        break;
    }
    }
    return WritePage(content, images.empty() ? images : " /XObject <<" + images + " >>");
}

namespace {

// The mask of these dots (whole bytes: left and width multiples of 8) of
// the packed rows.
void CopyRows(const TPackedRaster& raster, const QRect& dots, std::vector<uint8_t>& bits)
{
    const int first = dots.left() / 8, bytes = dots.width() / 8;
    bits.resize(size_t(bytes) * size_t(dots.height()));
    for (int y = dots.top(); y <= dots.bottom(); ++y)
        std::copy_n(raster.Row(y) + first, bytes, bits.begin() + ptrdiff_t(y - dots.top()) * bytes);
}

// The dots of bytes first .. last of rows top .. bottom.
QRect Dots(int top, int bottom, int first, int last)
{
    return QRect(first * 8, top, (last - first + 1) * 8, bottom - top + 1);
}

} // namespace

bool TPdfPageWriter::SetForm(int64_t key, const TPackedRaster& rows, int top, std::vector<Text> texts)
{
    Page form = Take();
    form.What = Page::Form;
    form.Texts = std::move(texts);
    const TPackedRaster::TInk ink = rows.InkOf(0, rows.Height() - 1);
    if (ink.Top >= 0) {
        const QRect dots = Dots(ink.Top, ink.Bottom, ink.First, ink.Last);
        CopyRows(rows, dots, form.Bits);
        form.Part = dots.translated(0, top);
    }
    formKey_ = key;
    // The pages after it no longer show what a shared picture shows.
    shared_.Queued = false;
    return Queue(std::move(form));
}

bool TPdfPageWriter::AddMaskPage(const TPackedRaster& raster, int top, int bottom, int first, int last,
                                 const QRect& changed, std::vector<Text> texts, int64_t form, const QRect& over)
{
    SharedPicture& shared = shared_;
    if (shared.Queued && (shared.Width != raster.Width() || shared.Height != raster.Height() || shared.Form != form))
        shared.Queued = false;
    shared.Since |= changed & QRect(0, 0, raster.Width(), raster.Height());
    Page page = Take();
    page.Texts = std::move(texts);
    page.OnForm = form != 0 && form == formKey_;
    if (top > bottom || first > last || top < 0 || bottom >= raster.Height() || first < 0 ||
        last >= raster.RowBytes()) {
        // A blank page shows no form.
        page.OnForm = false;
        return Queue(std::move(page));
    }
    if (shared.Queued) {
        // Outside the bytes that differ from the shared page this page is
        // that page: its picture, the part made white and the part's black
        // dots painted over it. Only what changed since that page can
        // differ.
        const QRect& since = shared.Since;
        const QRect part = since.isEmpty() ? QRect() : Differing(raster, since.top(), since.bottom(), since.left() / 8,
                                                                   since.right() / 8);
        if (int64_t(part.width() / 8) * part.height() * 2 <= int64_t(shared.Rows.size())) {
            // The next page differs from the shared one only in this part
            // and in what changes on it.
            shared.Since = part;
            page.What = Page::Shared;
            if (!part.isEmpty()) {
                page.Part = part;
                CopyRows(raster, page.Part, page.Bits);
            }
            return Queue(std::move(page));
        }
    }
    // This page's picture, for it and for the pages after it: over the
    // form the part drawn over it (whole bytes), else all its ink.
    page.What = Page::Picture;
    shared.Dots = Dots(top, bottom, first, last);
    CopyRows(raster, shared.Dots, shared.Rows);
    page.Part = shared.Dots;
    if (page.OnForm) {
        const QRect on = over & QRect(0, 0, raster.RowBytes() * 8, raster.Height());
        page.Part = on.isEmpty() ? QRect() : Dots(on.top(), on.bottom(), on.left() / 8, on.right() / 8);
    }
    if (page.Part == shared.Dots)
        page.Bits = shared.Rows;
    else if (!page.Part.isEmpty())
        CopyRows(raster, page.Part, page.Bits);
    shared.Queued = true;
    shared.Width = raster.Width();
    shared.Height = raster.Height();
    shared.Since = QRect();
    shared.Form = page.OnForm ? form : 0;
    return Queue(std::move(page));
}

QRect TPdfPageWriter::Differing(const TPackedRaster& raster, int top, int bottom, int first, int last)
{
    const SharedPicture& shared = shared_;
    const int bytes = last - first + 1, maskFirst = shared.Dots.left() / 8, maskBytes = shared.Dots.width() / 8;
    // The bytes of the mask's rows that lie in first .. last.
    const int from = std::max(first, maskFirst), to = std::min(last, maskFirst + maskBytes - 1);
    was_.assign(size_t(bytes), 0);
    int partTop = -1, partBottom = -1, partFirst = last + 1, partLast = first - 1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* was = was_.data();
        if (y >= shared.Dots.top() && y <= shared.Dots.bottom() && from <= to) {
            const uint8_t* mask =
                shared.Rows.data() + size_t(y - shared.Dots.top()) * size_t(maskBytes) + (from - maskFirst);
            // Bytes that all lie in the mask are compared where they are.
            if (from == first && to == last)
                was = mask;
            else
                std::copy_n(mask, to - from + 1, was_.begin() + (from - first));
        } else {
            std::fill(was_.begin(), was_.end(), uint8_t(0));
        }
        const uint8_t* row = raster.Row(y) + first;
        if (std::memcmp(row, was, size_t(bytes)) == 0)
            continue;
        int a = 0, b = bytes - 1;
        while (row[a] == was[a])
            ++a;
        while (row[b] == was[b])
            --b;
        if (partTop < 0)
            partTop = y;
        partBottom = y;
        partFirst = std::min(partFirst, first + a);
        partLast = std::max(partLast, first + b);
    }
    return partTop < 0 ? QRect() : Dots(partTop, partBottom, partFirst, partLast);
}

bool TPdfPageWriter::AddColourPage(const QImage& page, const QRect& part, std::vector<Text> texts)
{
    // The pages after it no longer know how they differ from a shared one.
    shared_.Queued = false;
    Page queued = Take();
    queued.Texts = std::move(texts);
    const QRect r = part & page.rect();
    if (!r.isEmpty()) {
        const QImage rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
                               ? page
                               : page.convertToFormat(QImage::Format_RGB32);
        queued.What = Page::Colour;
        queued.Part = r;
        queued.Bits.resize(size_t(r.width()) * size_t(r.height()) * 3);
        auto out = queued.Bits.begin();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                *out++ = uint8_t(qRed(row[x]));
                *out++ = uint8_t(qGreen(row[x]));
                *out++ = uint8_t(qBlue(row[x]));
            }
        }
    }
    return Queue(std::move(queued));
}

bool TPdfPageWriter::Finish()
{
    // Every page waiting is written before the document's end.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    else
        WriteWaitingHere();
    if (failed_)
        return false;
    if (pages_.empty())
        WritePage(TextOps({}), {});
    // The font: codes of two bytes, each the number given to a character
    // in order of first use. Its glyphs are a subset of a system font,
    // embedded; the codes map to the glyphs through a table. Every code is
    // half an em wide (the runs are stretched to their cells), whatever the
    // glyph's own width. Without a font to embed the font has no glyphs,
    // which leaves the (invisible) texts searchable all the same.
    const int cidFontId = NewObject(), descriptorId = NewObject(), mapId = NewObject(), infoId = NewObject();
    std::set<char32_t> used;
    for (const auto& [ch, code] : codes_)
        used.insert(ch);
    TPdfFontSubset subset;
    const bool embedded = MakePdfFontSubset(used, subset) &&
                          Deflate(reinterpret_cast<const uint8_t*>(subset.Program.data()), subset.Program.size());
    const std::string name = embedded ? "KAVEXA+" + subset.Name : std::string("KavexText");
    std::string glyphMap;
    int programId = 0, glyphMapId = 0;
    if (embedded) {
        programId = NewObject();
        BeginObject(programId);
        Write("<< /Length " + std::to_string(deflated_.size()) + " /Length1 " + std::to_string(subset.Program.size()) +
              " /Filter /FlateDecode >>\nstream\n");
        Write(reinterpret_cast<const char*>(deflated_.data()), deflated_.size());
        Write("\nendstream\nendobj\n");
        // Code c's glyph is at bytes 2c and 2c + 1 of the table.
        glyphMap.assign(2 * (codes_.size() + 1), '\0');
        for (const auto& [ch, code] : codes_) {
            const uint16_t glyph = subset.Glyphs.count(ch) ? subset.Glyphs.at(ch) : 0;
            glyphMap[2 * size_t(code)] = char(glyph >> 8);
            glyphMap[2 * size_t(code) + 1] = char(glyph & 0xFF);
        }
        glyphMapId = NewObject();
        BeginObject(glyphMapId);
        if (Deflate(reinterpret_cast<const uint8_t*>(glyphMap.data()), glyphMap.size())) {
            Write("<< /Length " + std::to_string(deflated_.size()) + " /Filter /FlateDecode >>\nstream\n");
            Write(reinterpret_cast<const char*>(deflated_.data()), deflated_.size());
        } else {
            Write("<< /Length " + std::to_string(glyphMap.size()) + " >>\nstream\n" + glyphMap);
        }
        Write("\nendstream\nendobj\n");
    }
    BeginObject(fontId_);
    Write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
          std::to_string(cidFontId) + " 0 R] /ToUnicode " + std::to_string(mapId) + " 0 R >>\nendobj\n");
    BeginObject(cidFontId);
    Write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
          std::to_string(descriptorId) + " 0 R /DW 500 /CIDToGIDMap " +
          (embedded ? std::to_string(glyphMapId) + " 0 R" : std::string("/Identity")) + " >>\nendobj\n");
    BeginObject(descriptorId);
    const int* box = subset.BoundingBox;
    Write("<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" + std::to_string(box[0]) + " " +
          std::to_string(box[1]) + " " + std::to_string(box[2]) + " " + std::to_string(box[3]) +
          "] /ItalicAngle 0 /Ascent " + std::to_string(subset.Ascent) + " /Descent " +
          std::to_string(subset.Descent) + " /CapHeight " + std::to_string(subset.CapHeight) + " /StemV 80" +
          (embedded ? " /FontFile2 " + std::to_string(programId) + " 0 R" : std::string()) + " >>\nendobj\n");
    std::vector<std::pair<uint16_t, char32_t>> byCode;
    for (const auto& [ch, code] : codes_)
        byCode.emplace_back(code, ch);
    std::sort(byCode.begin(), byCode.end());
    std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry "
                      "(Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 "
                      "def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t i = 0; i < byCode.size(); i += 100) {
        const size_t n = std::min<size_t>(100, byCode.size() - i);
        map += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            map += "<";
            AppendHex16(map, byCode[k].first);
            map += "> <" + Utf16Hex(byCode[k].second) + ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    BeginObject(mapId);
    Write("<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream\nendobj\n");
    BeginObject(pagesId_);
    Write("<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [");
    // In pieces: a long job's list is megabytes.
    std::string kids;
    for (int id : pages_) {
        kids += std::to_string(id) + " 0 R ";
        if (kids.size() >= 65536) {
            Write(kids);
            kids.clear();
        }
    }
    Write(kids + "] >>\nendobj\n");
    BeginObject(1);
    Write("<< /Type /Catalog /Pages " + std::to_string(pagesId_) + " 0 R >>\nendobj\n");
    // The title as UTF-16 with its byte-order mark.
    std::string title = "FEFF";
    const QString text = QString::fromUtf8(title_.c_str());
    for (QChar c : text)
        AppendHex16(title, c.unicode());
    BeginObject(infoId);
    Write("<< /Title <" + title + "> /Creator (Kavex PDF Printer) /Producer (Kavex PDF Printer) >>\nendobj\n");
    const int64_t xref = offset_;
    WritePdfCrossReference(offsets_, [this](const std::string& piece) { Write(piece); });
    Write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R /Info " + std::to_string(infoId) +
          " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return !writeFailed_;
}
