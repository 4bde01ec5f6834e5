// A stream buffer working directly on a block of bytes, without a buffer of
// its own: what is written is in the block at once, and a reader always sees
// the bytes as they are. The block is reached through a storage adapter:
//
//   char* Data();            the bytes (may move when the block grows)
//   size_t Size() const;     how many bytes a reader may read
//   bool Grow(size_t need);  make Size() at least need; false when it cannot
//
// Reads stop at Size(); writes grow the block, a gap left by a seek past the
// end reading as zeros where the adapter fills it so. The get and put
// positions are kept apart, and the highest position written is kept too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ios>
#include <streambuf>

template <class Storage>
class TByteStreamBuf : public std::streambuf {
public:
    enum TMode { ReadOnly = 1, WriteOnly = 2, ReadWrite = 3 };

    // maxSize bounds writes and seeks (a write that would pass it writes
    // nothing).
    TByteStreamBuf(Storage storage, TMode mode, uint64_t maxSize = UINT64_MAX)
        : storage_(std::move(storage)), mode_(mode), maxSize_(maxSize)
    {
    }

    Storage& GetStorage() { return storage_; }
    // The highest position written to.
    size_t Written() const { return high_; }
    // Both positions and the written mark back to the start.
    void Rewind()
    {
        gpos_ = ppos_ = high_ = 0;
    }

protected:
    int_type underflow() override
    {
        if (!CanRead() || gpos_ >= storage_.Size())
            return traits_type::eof();
        return traits_type::to_int_type(storage_.Data()[gpos_]);
    }
    int_type uflow() override
    {
        int_type c = underflow();
        if (c != traits_type::eof())
            ++gpos_;
        return c;
    }
    int_type pbackfail(int_type c) override
    {
        if (!CanRead() || gpos_ == 0)
            return traits_type::eof();
        --gpos_;
        if (c != traits_type::eof() && traits_type::to_char_type(c) != storage_.Data()[gpos_]) {
            ++gpos_;
            return traits_type::eof();
        }
        return traits_type::to_int_type(storage_.Data()[gpos_]);
    }
    std::streamsize showmanyc() override
    {
        if (!CanRead() || gpos_ >= storage_.Size())
            return -1;
        return std::streamsize(storage_.Size() - gpos_);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        const size_t size = storage_.Size();
        if (!CanRead() || n <= 0 || gpos_ >= size)
            return 0;
        const size_t count = std::min(size_t(n), size - gpos_);
        std::memcpy(s, storage_.Data() + gpos_, count);
        gpos_ += count;
        return std::streamsize(count);
    }
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (!CanWrite() || n <= 0 || ppos_ + uint64_t(n) > maxSize_)
            return 0;
        const size_t end = ppos_ + size_t(n);
        if (end > storage_.Size() && !storage_.Grow(end))
            return 0;
        std::memcpy(storage_.Data() + ppos_, s, size_t(n));
        ppos_ = end;
        high_ = std::max(high_, ppos_);
        return n;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        const bool put = (which & std::ios_base::out) != 0;
        const size_t pos = put ? ppos_ : gpos_;
        const int64_t base = dir == std::ios_base::beg   ? 0
                             : dir == std::ios_base::cur ? int64_t(pos)
                                                         : int64_t(storage_.Size());
        return SeekTo(base + int64_t(off), which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return SeekTo(int64_t(off_type(pos)), which);
    }

private:
    bool CanRead() const { return (mode_ & ReadOnly) != 0; }
    bool CanWrite() const { return (mode_ & WriteOnly) != 0; }

    pos_type SeekTo(int64_t target, std::ios_base::openmode which)
    {
        // A reader stays inside the block; a writer may move past its end.
        const bool readerOnly = !CanWrite();
        if (target < 0 || uint64_t(target) > maxSize_ || (readerOnly && uint64_t(target) > storage_.Size()))
            return pos_type(off_type(-1));
        if (which & std::ios_base::out)
            ppos_ = size_t(target);
        if (which & std::ios_base::in)
            gpos_ = size_t(target);
        return pos_type(off_type(target));
    }

    Storage storage_;
    TMode mode_;
    uint64_t maxSize_;
    size_t gpos_ = 0;
    size_t ppos_ = 0;
    size_t high_ = 0;
};
