#include "drivers/MonoPng.h"

#include "drivers/PackedRaster.h"
#include "platform/win/files/TemporaryFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

struct TMonoPngWriter::Stream {
    z_stream z{};
    bool ready = false;
};

namespace {

// Rows deflated together: a band that holds variable data is deflated again.
constexpr int kBandRows = 16;

void Put32(std::string& out, uint32_t v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void Chunk(std::string& out, const char type[4], const uint8_t* data, size_t size)
{
    Put32(out, uint32_t(size));
    const size_t start = out.size();
    out.append(type, 4);
    if (size)
        out.append(reinterpret_cast<const char*>(data), size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start));
    Put32(out, uint32_t(crc));
}

} // namespace

TMonoPngWriter::TMonoPngWriter() : z_(std::make_unique<Stream>()) {}

TMonoPngWriter::~TMonoPngWriter()
{
    if (z_->ready)
        deflateEnd(&z_->z);
}

TMonoRows RowsOf(const TPackedRaster& raster)
{
    TMonoRows rows;
    if (raster.Width() > 0 && raster.Height() > 0) {
        rows.Bits = raster.Row(0);
        rows.Stride = size_t(raster.RowBytes());
        rows.Width = raster.Width();
        rows.Height = raster.Height();
    }
    return rows;
}

bool TMonoPngWriter::Encode(const TMonoRows& raster, std::string& png)
{
    const int width = raster.Width, height = raster.Height;
    if (width <= 0 || height <= 0 || !raster.Bits)
        return false;
    const auto Row = [&raster](int y) { return raster.Bits + raster.Stride * size_t(y); };
    // Each row: its filter type (0: none, 2: the difference from the row
    // above), then its bytes (as packed, the bits past the width 0, as PNG
    // wants them).
    const size_t rowBytes = (size_t(width) + 7) / 8, stride = rowBytes + 1;
    const size_t bandCount = (size_t(height) + kBandRows - 1) / kBandRows;
    const bool same = width == width_ && height == height_;
    if (!same) {
        rows_.assign(stride * size_t(height), 0);
        bands_.assign(bandCount, Band{});
        width_ = width;
        height_ = height;
    }
    if (!z_->ready) {
        // Raw deflate: the zlib wrapper is written here, with the check sum
        // made from those of the bands. Runs need no hash table, and a band
        // fits the symbol buffer of memory level 5: a small table keeps each
        // band's fresh start cheap.
        if (deflateInit2(&z_->z, 1, Z_DEFLATED, -15, 5, Z_RLE) != Z_OK)
            return false;
        z_->ready = true;
    }
    uLong adler = 1;
    for (size_t b = 0; b < bandCount; ++b) {
        const int top = int(b * kBandRows), bottom = std::min(height, top + kBandRows);
        uint8_t* first = rows_.data() + stride * size_t(top);
        bool changed = !same || bands_[b].Deflated.empty();
        for (int y = top; y < bottom; ++y) {
            // A row that repeats the one above it (a barcode's bars, a
            // frame's sides) goes as its difference from it: zeros, which
            // cost next to nothing to deflate. The first row of a band never
            // does, so that a band does not depend on another.
            uint8_t* row = rows_.data() + stride * size_t(y);
            const uint8_t* packedRow = Row(y);
            const bool repeats = y > top && std::memcmp(packedRow, Row(y - 1), rowBytes) == 0;
            if (!changed && (repeats ? row[0] == 2 : row[0] == 0 && std::memcmp(row + 1, packedRow, rowBytes) == 0))
                continue;
            changed = true;
            if (repeats) {
                row[0] = 2;
                std::memset(row + 1, 0, rowBytes);
            } else {
                row[0] = 0;
                std::memcpy(row + 1, packedRow, rowBytes);
            }
        }
        const size_t length = stride * size_t(bottom - top);
        Band& band = bands_[b];
        if (changed) {
            // A band starts afresh and ends on a byte boundary, so its bytes
            // can stand beside any other band's.
            if (deflateReset(&z_->z) != Z_OK)
                return false;
            deflated_.resize(deflateBound(&z_->z, uLong(length)) + 16);
            z_->z.next_in = first;
            z_->z.avail_in = uInt(length);
            z_->z.next_out = deflated_.data();
            z_->z.avail_out = uInt(deflated_.size());
            if (deflate(&z_->z, Z_SYNC_FLUSH) != Z_OK || z_->z.avail_in != 0) {
                band.Deflated.clear();
                return false;
            }
            band.Deflated.assign(reinterpret_cast<const char*>(deflated_.data()),
                                 deflated_.size() - z_->z.avail_out);
            band.Adler = adler32(1, first, uInt(length));
        }
        adler = b == 0 ? band.Adler : adler32_combine(adler, band.Adler, z_off_t(length));
    }

    png.assign("\x89PNG\r\n\x1a\n", 8);
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = 1;   // bits a dot
    header[9] = 3;   // colours from the palette
    Chunk(png, "IHDR", header, sizeof header);
    const uint8_t palette[6] = {255, 255, 255, 0, 0, 0};
    Chunk(png, "PLTE", palette, sizeof palette);
    // The zlib stream: its header (deflate, 32 KB window, fastest), the
    // bands, an empty last block, the check sum.
    size_t size = 2 + 2 + 4;
    for (const Band& band : bands_)
        size += band.Deflated.size();
    Put32(png, uint32_t(size));
    const size_t start = png.size();
    png.append("IDAT\x78\x01", 6);
    for (const Band& band : bands_)
        png += band.Deflated;
    png.append("\x03\x00", 2);
    Put32(png, uint32_t(adler));
    Put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + start), uInt(png.size() - start))));
    Chunk(png, "IEND", nullptr, 0);
    return true;
}

bool TMonoPngWriter::Write(const TMonoRows& raster, const std::string& path)
{
    error_.clear();
    if (!Encode(raster, png_)) {
        error_ = path + ": the picture cannot be encoded";
        return false;
    }
    // Made as a temporary: a page picture is written under its temporary
    // name, and none is made any more once a signal has removed them.
    const int fd = OpenTemporary(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    int failure = 0;
    while (done < png_.size()) {
        const ssize_t n = ::write(fd, png_.data() + done, png_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure || done != png_.size()) {
        error_ = path + ": " + std::strerror(failure ? failure : EIO);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

TMonoPngFiles::~TMonoPngFiles()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TMonoPngFiles::Add(const TPackedRaster& raster, const std::string& path)
{
    constexpr size_t kMostWaiting = 16;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread(&TMonoPngFiles::Run, this);
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    Picture picture;
    if (!spare_.empty()) {
        picture = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    const TMonoRows rows = RowsOf(raster);
    picture.Bits.assign(rows.Bits, rows.Bits + rows.Stride * size_t(rows.Height));
    picture.Stride = rows.Stride;
    picture.Width = rows.Width;
    picture.Height = rows.Height;
    picture.Path = path;
    lock.lock();
    waiting_.push_back(std::move(picture));
    lock.unlock();
    changed_.notify_all();
}

bool TMonoPngFiles::Failed(std::string* why)
{
    std::lock_guard lock(mutex_);
    if (failed_ && why)
        *why = why_;
    return failed_;
}

bool TMonoPngFiles::Finish(std::string* why)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    const bool ok = !failed_;
    if (!ok && why)
        *why = why_;
    failed_ = false;
    why_.clear();
    return ok;
}

void TMonoPngFiles::Run()
{
    TMonoPngWriter writer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        Picture picture = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        changed_.notify_all();
        const TMonoRows rows{picture.Bits.data(), picture.Stride, picture.Width, picture.Height};
        const bool written = writer.Write(rows, picture.Path);
        lock.lock();
        busy_ = false;
        if (!written && !failed_)
            why_ = writer.Error();
        failed_ = failed_ || !written;
        if (spare_.size() < 16)
            spare_.push_back(std::move(picture));
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}
