#include "drivers/PdfPrinter.h"

#include "drivers/PackedRaster.h"
#include "drivers/PdfPageWriter.h"
#include "platform/win/files/TemporaryFiles.h"
#include "platform/win/files/SavedFile.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/PrinterPage.h"
#include "platform/win/printing/PrintedFile.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The papers offered (ids of the paper table): the standard ones, and a
// paper of any size within the extents, as a label asks for it. The last
// one's name is in lower case, as the maker's label printers name the paper
// whose size the label setup edits: there the paper can follow the labels
// (one label a page on a roll) or be given its width and length.
constexpr short kPapers[] = {1, 5, 8, 9, 11, 13, DMPAPER_USER};
constexpr const char* kPaperNames[] = {"Letter", "Legal", "A3", "A4", "A5", "B5 (JIS)", "label size"};

void PaperOf(const DEVMODE& dm, int& width, int& length)
{
    width = 2100;
    length = 2970;
    int w = 0, l = 0;
    if (StandardPaperSize(dm.dmPaperSize, w, l)) {
        width = w;
        length = l;
    } else if (dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
        width = std::clamp<int>(dm.dmPaperWidth, 100, 10000);
        length = std::clamp<int>(dm.dmPaperLength, 100, 10000);
    }
    if (dm.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(width, length);
}

// The smallest rectangle that holds every pixel of the page that is not
// white; empty for a blank page. Outside area the page is white.
QRect InkedRect(const QImage& page, const QRect& area)
{
    if (page.format() != QImage::Format_RGB32 && page.format() != QImage::Format_ARGB32)
        return page.rect();
    const QRect within = area & page.rect();
    if (within.isEmpty())
        return QRect();
    const int from = within.left(), width = within.right() + 1;
    auto blank = [&](const QRgb* row, int a, int b) {
        for (int x = a; x < b; ++x)
            if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
        return true;
    };
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        if (blank(row, from, width))
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = from;
        while (x < left && (row[x] & 0xFFFFFFu) == 0xFFFFFFu)
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (x > right && (row[x] & 0xFFFFFFu) == 0xFFFFFFu)
            --x;
        right = std::max(right, x);
    }
    if (top < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

class TPdfDevice : public TGdiPrinterDevice, public TDrawnPageDevice {
public:
    TPdfDevice(std::string printer, std::string port, const DEVMODE& dm)
        : printer_(std::move(printer)), port_(std::move(port))
    {
        PaperOf(dm, width_, length_);
    }

    TGdiDeviceInfo GetDeviceInfo() const override
    {
        TGdiDeviceInfo info;
        info.DpiX = info.DpiY = PdfPrinterDpi;
        info.PhysicalWidth = info.PrintableWidth = width_ * PdfPrinterDpi / 254;
        info.PhysicalHeight = info.PrintableHeight = length_ * PdfPrinterDpi / 254;
        info.BitsPixel = 24;
        return info;
    }

    int StartDoc(const std::string& docName, const std::string& output) override
    {
        if (out_)
            return 0;
        auto isPort = [](const std::string& s) { return s.empty() || s.back() == ':'; };
        if (!isPort(output))
            file_ = output;
        else if (!isPort(port_))
            file_ = port_;
        else
            file_ = DocumentsFolder() + "/" + (docName.empty() ? printer_ : docName) + ".pdf";
        // The document goes to a temporary file beside the target page by
        // page, so that a long job does not hold its pages in memory; the
        // file replaces the target only when the job ends well.
        failure_.clear();
        // What a job of a process that no longer runs left beside the
        // file goes first.
        RemoveLeftTemporariesBeside(file_);
        out_ = std::make_unique<TSavedFile>(file_);
        if (!out_->open(QIODevice::WriteOnly)) {
            failure_ = OutputFileFailure(file_, *out_);
            out_.reset();
            return 0;
        }
        docName_ = docName;
        pages_ = 0;
        packed_.Reset();
        formImage_ = 0;
        formKey_ = 0;
        return 1;
    }

    bool StartPage() override
    {
        texts_.clear();
        return out_ != nullptr;
    }

    void PageText(const std::u32string& text, const QRectF& cell, double dx, double dy) override
    {
        if (out_ && texts_.size() < 100000)
            texts_.push_back({text, cell, dx, dy});
    }

    bool EndPage(const QImage& page) override { return EndDrawnPage(page, TPageDrawing::Whole(page.rect())); }

    // A job whose first page is black and white only goes to our own
    // writer, a one-bit picture a page (a later page in colour there is a
    // deflated colour picture); any other job to Qt's PDF writer.
    bool EndDrawnPage(const QImage& page, const TPageDrawing& drawing) override
    {
        if (!out_)
            return false;
        const bool rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32;
        packed_.Update(page, drawing.Changed, rgb);
        const QRect drawn = rgb ? drawing.Drawn & page.rect() : page.rect();
        const TPackedRaster::TInk ink = drawn.isEmpty() ? TPackedRaster::TInk{-1, -1, packed_.RowBytes(), -1, true}
                                                        : packed_.InkOf(drawn.top(), drawn.bottom());
        const bool pure = ink.Pure;
        const int top = ink.Top, bottom = ink.Bottom, first = ink.First, last = ink.Last;
        if (!own_ && !writer_) {
            if (pure) {
                own_ = std::make_unique<TPdfPageWriter>(out_.get(), width_ / 10.0, length_ / 10.0, PdfPrinterDpi);
                own_->SetTitle(docName_);
            } else if (!StartQtWriter()) {
                return false;
            }
        }
        // A page started from a base in black and white shows the base as
        // the job's form, written once; else the base's texts are the
        // page's own.
        const int64_t form = own_ && pure && rgb && top >= 0 ? FormOf(drawing) : 0;
        if (!form && drawing.BaseTexts)
            for (const TPageTextRun& run : *drawing.BaseTexts)
                PageText(run.Text, run.Cell, run.Dx, run.Dy);
        if (own_) {
            // The writer copies what it needs of the page: it is written
            // while the next one is drawn.
            const bool ok = pure ? own_->AddMaskPage(packed_, top, bottom, first, last,
                                                     rgb ? drawing.Changed : page.rect(), std::move(texts_), form,
                                                     drawing.OverBase)
                                 : own_->AddColourPage(page, InkedRect(page, drawn), std::move(texts_));
            texts_.clear();
            ++pages_;
            if (!ok && failure_.empty())
                failure_ = OutputFileFailure(file_, *out_);
            return ok;
        }
        return QtPage(page, drawn);
    }

    bool TakesBaseTexts() const override { return true; }

    // The key of the writer's form that shows the page's base, set when
    // the base is new to it; 0 when the base is not black and white or the
    // form could not be written.
    int64_t FormOf(const TPageDrawing& drawing)
    {
        const QImage* rows = drawing.BaseRows;
        if (!rows || rows->format() != QImage::Format_RGB32 || rows->width() != packed_.Width())
            return 0;
        if (rows->cacheKey() == formImage_ && drawing.BaseTop == formTop_)
            return formKey_;
        formImage_ = rows->cacheKey();
        formTop_ = drawing.BaseTop;
        formKey_ = 0;
        // Packed once for the job.
        TPackedRaster base;
        base.Update(*rows, rows->rect(), false);
        if (!base.InkOf(0, base.Height() - 1).Pure)
            return 0;
        std::vector<TPdfPageWriter::Text> texts;
        if (drawing.BaseTexts)
            for (const TPageTextRun& run : *drawing.BaseTexts)
                texts.push_back({run.Text, run.Cell, run.Dx, run.Dy});
        if (own_->SetForm(own_->FormKey() + 1, base, drawing.BaseTop, std::move(texts)))
            formKey_ = own_->FormKey();
        return formKey_;
    }

    bool StartQtWriter()
    {
        writer_ = std::make_unique<QPdfWriter>(out_.get());
        writer_->setTitle(QString::fromUtf8(docName_.c_str()));
        writer_->setCreator(QStringLiteral("Kavex PDF Printer"));
        writer_->setResolution(PdfPrinterDpi);
        writer_->setPageSize(QPageSize(QSizeF(width_ / 10.0, length_ / 10.0), QPageSize::Millimeter));
        writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
        return true;
    }

    bool QtPage(const QImage& page, const QRect& drawn)
    {
        if (pages_ > 0 && !writer_->newPage())
            return false;
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(writer_.get()))
                return false;
        }
        // The texts go under the page's picture, which covers them: the
        // page looks as printed and its text can be searched and copied.
        for (const TPdfPageWriter::Text& run : texts_) {
            const bool across = std::abs(run.Dy) < 1e-6 && run.Dx > 0;
            const double height = across ? run.Cell.height() : std::min(run.Cell.width(), run.Cell.height());
            if (height < 1)
                continue;
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(std::max(1, int(height * 0.75)));
            painter_->save();
            painter_->setFont(font);
            painter_->setPen(Qt::black);
            painter_->translate(run.Cell.left(), run.Cell.top() + height * 0.8);
            if (!across)
                painter_->rotate(std::atan2(run.Dy, run.Dx) * 180 / M_PI);
            painter_->drawText(QPointF(0, 0), QString::fromUcs4(run.Chars.data(), qsizetype(run.Chars.size())));
            painter_->restore();
        }
        // Only the part of the page that holds drawing goes into the file:
        // the rest is the paper's white (a label on a sheet is a small part
        // of it).
        const QRect inked = InkedRect(page, drawn);
        if (!inked.isEmpty())
            painter_->drawImage(inked, inked == page.rect() ? page : Cropped(page, inked));
        texts_.clear();
        ++pages_;
        return true;
    }

    bool EndDoc() override
    {
        if (!out_)
            return false;
        bool ok = true;
        if (writer_) {
            if (!painter_) {
                painter_ = std::make_unique<QPainter>();
                painter_->begin(writer_.get());
            }
            painter_->end();
            painter_.reset();
            writer_.reset();
        } else {
            // A job without pages still makes a (blank) page.
            if (!own_)
                own_ = std::make_unique<TPdfPageWriter>(out_.get(), width_ / 10.0, length_ / 10.0, PdfPrinterDpi);
            ok = own_->Finish();
            own_.reset();
        }
        if (ok)
            ok = out_->commit();
        else
            out_->cancelWriting();
        if (!ok && failure_.empty())
            failure_ = OutputFileFailure(file_, *out_);
        out_.reset();
        if (ok)
            NotePrintedFile(file_);
        return ok;
    }

    std::string FailureReason() const override { return failure_; }

    bool AbortDoc() override
    {
        if (!out_)
            return false;
        if (painter_)
            painter_->end();
        painter_.reset();
        writer_.reset();
        own_.reset();
        out_->cancelWriting();
        out_.reset();
        return true;
    }

private:
    // The part of the page, in a raster kept from page to page.
    const QImage& Cropped(const QImage& page, const QRect& part)
    {
        if (crop_.size() != part.size() || crop_.format() != page.format() || !crop_.isDetached())
            crop_ = QImage(part.size(), page.format());
        const size_t bytes = size_t(part.width()) * 4;
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(crop_.scanLine(y), page.constScanLine(part.top() + y) + size_t(part.left()) * 4, bytes);
        return crop_;
    }

    QImage crop_;
    std::string printer_;
    std::string port_;
    int width_ = 2100;
    int length_ = 2970;
    std::string file_;
    std::unique_ptr<TSavedFile> out_;
    std::string failure_;   // why the job's file could not be written
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TPdfPageWriter> own_;
    std::string docName_;
    TPackedRaster packed_;
    int pages_ = 0;
    std::vector<TPdfPageWriter::Text> texts_;
    // The page base the writer's form shows (its raster's key and top) and
    // that form's key (0 none).
    qint64 formImage_ = 0;
    int formTop_ = 0;
    int64_t formKey_ = 0;
};

TDevModeBuffer FreshDevMode(const std::string& name)
{
    TDevModeBuffer buffer(name.c_str());
    DEVMODE* dm = buffer.Get();
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmPaperWidth = 2100;
    dm->dmPaperLength = 2970;
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmPrintQuality = PdfPrinterDpi;
    dm->dmYResolution = PdfPrinterDpi;
    return buffer;
}

} // namespace

bool TPdfPrinterDriver::GetDevMode(const TPrinterEntry& printer, TDevModeBuffer& devMode)
{
    devMode = FreshDevMode(printer.Name);
    return true;
}

bool TPdfPrinterDriver::MergeDevMode(const TPrinterEntry& printer, const TDevModeBuffer& in, TDevModeBuffer& out)
{
    TDevModeBuffer merged = FreshDevMode(printer.Name);
    DEVMODE* dm = merged.Get();
    const DEVMODE* src = in.Get();
    if (src) {
        if ((src->dmFields & DM_ORIENTATION) &&
            (src->dmOrientation == DMORIENT_PORTRAIT || src->dmOrientation == DMORIENT_LANDSCAPE))
            dm->dmOrientation = src->dmOrientation;
        int w = 0, l = 0;
        if ((src->dmFields & DM_PAPERSIZE) && (StandardPaperSize(src->dmPaperSize, w, l) ||
                                               src->dmPaperSize == DMPAPER_USER)) {
            dm->dmPaperSize = src->dmPaperSize;
            if (src->dmPaperSize != DMPAPER_USER) {
                dm->dmPaperWidth = short(w);
                dm->dmPaperLength = short(l);
            }
        }
        if ((src->dmFields & DM_PAPERWIDTH) && src->dmPaperWidth >= 100 && src->dmPaperWidth <= 10000 &&
            dm->dmPaperSize == DMPAPER_USER)
            dm->dmPaperWidth = src->dmPaperWidth;
        if ((src->dmFields & DM_PAPERLENGTH) && src->dmPaperLength >= 100 && src->dmPaperLength <= 10000 &&
            dm->dmPaperSize == DMPAPER_USER)
            dm->dmPaperLength = src->dmPaperLength;
        if ((src->dmFields & DM_COPIES) && src->dmCopies > 0)
            dm->dmCopies = short(std::min<int>(src->dmCopies, 999));
    }
    out = std::move(merged);
    return true;
}

int TPdfPrinterDriver::DeviceCapabilities(const TPrinterEntry&, WORD capability, char* output, const DEVMODE* devMode)
{
    constexpr int count = int(sizeof kPapers / sizeof kPapers[0]);
    switch (capability) {
    case DC_PAPERS:
        for (int i = 0; output && i < count; ++i)
            WriteLE16(output + 2 * i, uint16_t(kPapers[i]));
        return count;
    case DC_PAPERNAMES:
        for (int i = 0; output && i < count; ++i) {
            std::memset(output + 64 * i, 0, 64);
            std::strcpy(output + 64 * i, kPaperNames[i]);
        }
        return count;
    case DC_PAPERSIZE:
        for (int i = 0; output && i < count; ++i) {
            int w = 0, l = 0;
            if (!StandardPaperSize(kPapers[i], w, l)) {
                // The label size is the one the device mode holds (on a
                // standard paper, that paper's size to start from).
                w = devMode && devMode->dmPaperWidth > 0 ? devMode->dmPaperWidth : 2100;
                l = devMode && devMode->dmPaperLength > 0 ? devMode->dmPaperLength : 2970;
            }
            WriteLE32(output + 8 * i, uint32_t(w));
            WriteLE32(output + 8 * i + 4, uint32_t(l));
        }
        return count;
    case DC_MINEXTENT:
        return int(100u | (100u << 16));
    case DC_MAXEXTENT:
        return int(10000u | (10000u << 16));
    case DC_ENUMRESOLUTIONS:
        if (output) {
            WriteLE32(output, PdfPrinterDpi);
            WriteLE32(output + 4, PdfPrinterDpi);
        }
        return 1;
    default:
        return CommonDeviceCapability(capability);
    }
}

std::shared_ptr<TGdiPrinterDevice> TPdfPrinterDriver::CreateDevice(const TPrinterEntry& printer,
                                                                   const std::string& output, const DEVMODE* devMode)
{
    TDevModeBuffer dm = FreshDevMode(printer.Name);
    if (devMode) {
        TDevModeBuffer given;
        if (given.Assign(devMode, DevModeTotalSize(devMode)))
            MergeDevMode(printer, given, dm);
    }
    return std::make_shared<TPdfDevice>(printer.Name, output.empty() ? printer.Port : output, *dm.Get());
}

bool InstallPdfPrinter(const std::string& name, const std::string& port)
{
    return AddPrinterEntry(TPrinterEntry{name, PdfDriverName, port});
}
