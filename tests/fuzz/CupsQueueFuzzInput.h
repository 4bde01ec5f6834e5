// The bytes of a print queue's description for fuzz_cups_queue, read and
// written alike (the seeds write what the harness reads):
//   a paper count byte (at most 64 papers), then each paper, then the
//   default, smallest and largest paper, then the resolution (a little-endian
//   word, taken modulo 1201 as the scheduler's answers are); a paper is a
//   name length byte, the name, and its width and length in millimetres as
//   the 8 bytes of a double each (any: NaN, infinite, negative, huge).
// What follows is the stored device mode merged into the queue's.
#pragma once

#include "platform/framework/SystemPrinters.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace cupsfuzz {

struct TReader {
    const uint8_t* data;
    size_t left;

    uint8_t Byte()
    {
        if (!left)
            return 0;
        --left;
        return *data++;
    }
    void Bytes(void* out, size_t n)
    {
        std::memset(out, 0, n);
        const size_t take = n < left ? n : left;
        std::memcpy(out, data, take);
        data += take;
        left -= take;
    }
    double Double()
    {
        double value = 0;
        Bytes(&value, sizeof value);
        return value;
    }
};

inline TQueuePaper ReadPaper(TReader& in)
{
    TQueuePaper paper;
    paper.Name.resize(in.Byte());
    in.Bytes(paper.Name.data(), paper.Name.size());
    paper.WidthMm = in.Double();
    paper.LengthMm = in.Double();
    return paper;
}

inline TQueueDescription ReadDescription(TReader& in)
{
    TQueueDescription queue;
    const int count = in.Byte() % 65;
    for (int i = 0; i < count; ++i)
        queue.Papers.push_back(ReadPaper(in));
    queue.DefaultPaper = ReadPaper(in);
    queue.Smallest = ReadPaper(in);
    queue.Largest = ReadPaper(in);
    uint16_t dpi = 0;
    in.Bytes(&dpi, sizeof dpi);
    queue.Dpi = dpi % 1201;
    return queue;
}

inline void WritePaper(std::string& out, const TQueuePaper& paper)
{
    out += char(paper.Name.size() > 255 ? 255 : paper.Name.size());
    out.append(paper.Name, 0, 255);
    out.append(reinterpret_cast<const char*>(&paper.WidthMm), sizeof(double));
    out.append(reinterpret_cast<const char*>(&paper.LengthMm), sizeof(double));
}

inline std::string WriteDescription(const TQueueDescription& queue)
{
    std::string out(1, char(queue.Papers.size() > 64 ? 64 : queue.Papers.size()));
    for (size_t i = 0; i < queue.Papers.size() && i < 64; ++i)
        WritePaper(out, queue.Papers[i]);
    WritePaper(out, queue.DefaultPaper);
    WritePaper(out, queue.Smallest);
    WritePaper(out, queue.Largest);
    const uint16_t dpi = uint16_t(queue.Dpi);
    out.append(reinterpret_cast<const char*>(&dpi), sizeof dpi);
    return out;
}

} // namespace cupsfuzz
