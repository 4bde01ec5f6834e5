#include "platform/win/gdi/PrinterPage.h"

#include "platform/win/gdi/GdiPrivate.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

using namespace gdi;

namespace {

struct TMappedPixels {
    void* Data;
    size_t Bytes;
};

void UnmapPixels(void* info)
{
    auto* mapped = static_cast<TMappedPixels*>(info);
    munmap(mapped->Data, mapped->Bytes);
    delete mapped;
}

} // namespace

QImage NewPageImage(int width, int height, QImage::Format format)
{
    // Below this the heap serves: its pages are mostly present already.
    constexpr int64_t kMappedFrom = 256 * 1024;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width < 1 || height < 1 || depth < 1)
        return QImage(width, height, format);
    // Rows as QImage makes them: whole 32-bit words.
    const int64_t bytesPerLine = (int64_t(width) * depth + 31) / 32 * 4;
    const int64_t bytes = bytesPerLine * height;
    if (bytes < kMappedFrom || bytesPerLine > INT_MAX || bytes > (int64_t(1) << 40))
        return QImage(width, height, format);
    void* data = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data == MAP_FAILED)
        return QImage(width, height, format);
    auto* info = new (std::nothrow) TMappedPixels{data, size_t(bytes)};
    if (!info) {
        munmap(data, size_t(bytes));
        return QImage(width, height, format);
    }
    QImage image(static_cast<uchar*>(data), width, height, qsizetype(bytesPerLine), format, UnmapPixels, info);
    if (image.isNull()) {
        UnmapPixels(info);
        return QImage(width, height, format);
    }
    return image;
}

bool SetPageTextCapture(HDC dc, std::vector<TPageTextRun>* capture)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer)
        return false;
    d->textCapture = capture;
    return true;
}

namespace {

bool Replay(HDC dc, const std::vector<TPageTextRun>& runs, bool ofBase)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->printer || !d->inPage)
        return false;
    if (ofBase && !d->textCapture && d->base.key && d->base.texts) {
        const auto* taker = dynamic_cast<const TDrawnPageDevice*>(d->printer.get());
        if (taker && taker->TakesBaseTexts())
            return true;   // they go with the base
    }
    for (const TPageTextRun& run : runs) {
        if (d->textCapture)
            d->textCapture->push_back(run);
        else
            d->printer->PageText(run.Text, run.Cell, run.Dx, run.Dy);
    }
    return true;
}

} // namespace

bool ReplayPageTexts(HDC dc, const std::vector<TPageTextRun>& runs)
{
    return Replay(dc, runs, false);
}

bool ReplayPageBaseTexts(HDC dc, const std::vector<TPageTextRun>& runs)
{
    return Replay(dc, runs, true);
}

QSize PageRasterSize(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->inPage)
        return QSize();
    if (d->own.isNull())
        d->BeginPageRaster();
    return d->own.size();
}

const QImage* GetPageRaster(HDC dc)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->inPage)
        return nullptr;
    const QImage* image = d->Image();
    return image && !image->isNull() ? image : nullptr;
}

bool PutPageBase(HDC dc, const QImage& rows, int top, const std::vector<TPageTextRun>* texts)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->inPage || rows.isNull())
        return false;
    if (d->own.isNull())
        d->BeginPageRaster();
    QImage& page = d->own;
    if (page.isNull() || rows.format() != page.format() || rows.width() != page.width() ||
        rows.bytesPerLine() != page.bytesPerLine() || top < 0 || top > page.height() - rows.height())
        return false;
    d->FoldTouched();
    const QRect rowsRect(0, top, rows.width(), rows.height());
    const Dc::PageBase& last = d->lastBase;
    if (d->pageCleanPending && last.first && last.key == rows.cacheKey() && last.top == top) {
        // The page still holds the last one: the same rows with some drawing
        // over them. Only that drawing's box is put back (white outside the
        // rows).
        d->pageCleanPending = false;
        const QRect area = last.since & page.rect();
        const QRgb white = qRgb(255, 255, 255);
        // The rows are found from the first one: both images have the same
        // row length.
        uchar* const pageBits = page.bits();
        const uchar* const rowBits = rows.constBits();
        const qsizetype line = page.bytesPerLine();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(pageBits + qsizetype(y) * line) + area.left();
            if (y >= top && y < top + rows.height())
                std::memcpy(out, reinterpret_cast<const QRgb*>(rowBits + qsizetype(y - top) * line) + area.left(),
                            size_t(area.width()) * sizeof(QRgb));
            else
                std::fill(out, out + area.width(), white);
        }
        d->pageChanged |= area;
        d->pageDrawn |= rowsRect;
        d->base = Dc::PageBase{rows.cacheKey(), top, rowsRect, QRect(), true, rows, texts};
        return true;
    }
    d->CleanPage();
    const bool first = d->pageDrawn.isEmpty();
    std::memcpy(page.scanLine(top), rows.constBits(), size_t(rows.bytesPerLine()) * size_t(rows.height()));
    d->pageDrawn |= rowsRect;
    d->pageChanged |= rowsRect;
    d->base = Dc::PageBase{rows.cacheKey(), top, rowsRect, QRect(), first, rows, texts};
    return true;
}

bool MarkPageBase(HDC dc, const QImage& rows, int top, const std::vector<TPageTextRun>* texts)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->inPage || rows.isNull() || d->own.isNull() || d->pageCleanPending)
        return false;
    const QImage& page = d->own;
    if (rows.format() != page.format() || rows.width() != page.width() ||
        rows.bytesPerLine() != page.bytesPerLine() || top < 0 || top > page.height() - rows.height())
        return false;
    d->FoldTouched();
    // White outside the rows: the page shows what putting them on a white
    // page would have shown.
    const QRect rowsRect(0, top, rows.width(), rows.height());
    d->pageDrawn = rowsRect;
    d->base = Dc::PageBase{rows.cacheKey(), top, rowsRect, QRect(), true, rows, texts};
    return true;
}
