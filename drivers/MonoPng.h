// PNG pictures of 1-bit page rasters, as the virtual label printer writes one
// per printed label: rows packed most significant bit first with 1 for black
// go into a two-colour PNG (index 0 white, 1 black) as they are, deflated
// fast for long white runs. One writer serves a whole job: the rows are
// deflated in bands of their own (no band refers back to another), and a
// band whose rows are those of the last picture keeps its deflated bytes and
// check sum, so a label that differs from the last one in its variable data
// costs only the bands that data lies in.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPackedRaster;

// Packed rows: row y starts at Bits + y * Stride and holds (Width + 7) / 8
// bytes.
struct TMonoRows {
    const uint8_t* Bits = nullptr;
    size_t Stride = 0;
    int Width = 0, Height = 0;
};
TMonoRows RowsOf(const TPackedRaster& raster);

class TMonoPngWriter {
public:
    TMonoPngWriter();
    ~TMonoPngWriter();
    TMonoPngWriter(const TMonoPngWriter&) = delete;
    TMonoPngWriter& operator=(const TMonoPngWriter&) = delete;

    // The PNG of the rows; false when they are empty or cannot be encoded.
    bool Encode(const TMonoRows& raster, std::string& png);
    bool Encode(const TPackedRaster& raster, std::string& png) { return Encode(RowsOf(raster), png); }
    // Writes the PNG of the rows to path (created or replaced, not flushed
    // to disk); false when it cannot be written, leaving no file.
    bool Write(const TMonoRows& raster, const std::string& path);
    // Why the last Write failed: the file and the system's words.
    const std::string& Error() const { return error_; }

private:
    struct Stream;
    std::unique_ptr<Stream> z_;
    struct Band {
        std::string Deflated;
        unsigned long Adler = 1;
    };
    std::vector<uint8_t> rows_;      // of the last picture, each with its filter byte
    int width_ = 0, height_ = 0;
    std::vector<Band> bands_;
    std::vector<uint8_t> deflated_;
    std::string png_;
    std::string error_;
};

// The pictures of a job, encoded and written on a thread of their own while
// the next pages are drawn, in the order they come. At most a few pictures
// wait (the one adding waits for room), so memory does not grow with the
// job.
class TMonoPngFiles {
public:
    TMonoPngFiles() = default;
    ~TMonoPngFiles();
    TMonoPngFiles(const TMonoPngFiles&) = delete;
    TMonoPngFiles& operator=(const TMonoPngFiles&) = delete;

    // Copies the raster's rows and has them written to path.
    void Add(const TPackedRaster& raster, const std::string& path);
    // Waits until every picture added is written; false when one could not
    // be (that one left no file). The next Add starts afresh.
    // The first failure's reason (the file and the system's words) goes to
    // *why.
    bool Finish(std::string* why = nullptr);
    // Whether a picture added since the last Finish could not be written
    // (so far), with the reason in *why.
    bool Failed(std::string* why = nullptr);

private:
    struct Picture {
        std::vector<uint8_t> Bits;
        size_t Stride = 0;
        int Width = 0, Height = 0;
        std::string Path;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> waiting_;
    std::vector<Picture> spare_;   // buffers of written pictures, for reuse
    bool busy_ = false;            // the thread is writing one
    bool failed_ = false;
    std::string why_;   // of the first failure
    bool stop_ = false;
    std::thread thread_;
};
