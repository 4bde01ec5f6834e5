// Small Windows and enhanced metafiles made record by record for the tests:
// a red-framed blue rectangle, a green line and a green triangle.
#pragma once

#include "platform/win/metafile/Metafile.h"

#include <uemf.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace metatest {

constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

inline void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
inline void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

// A Windows metafile written record by record.
class WmfWriter {
public:
    explicit WmfWriter(uint16_t objects) : objects_(objects) {}
    // A record of function with 16-bit parameters (in file order).
    WmfWriter& Rec(uint16_t function, std::initializer_list<int> words)
    {
        std::vector<uint16_t> w;
        for (int x : words)
            w.push_back(uint16_t(x));
        return Raw(function, w);
    }
    WmfWriter& Rec(uint16_t function, const std::vector<int>& words)
    {
        std::vector<uint16_t> w(words.begin(), words.end());
        return Raw(function, w);
    }
    WmfWriter& Raw(uint16_t function, const std::vector<uint16_t>& words)
    {
        Put32(records_, uint32_t(3 + words.size()));
        Put16(records_, function);
        for (uint16_t x : words)
            Put16(records_, x);
        maxRecord_ = std::max<uint32_t>(maxRecord_, uint32_t(3 + words.size()));
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> v;
        std::vector<uint8_t> all = records_;
        Put32(all, 3);  // the end record
        Put16(all, 0);
        Put16(v, 1);
        Put16(v, 9);
        Put16(v, 0x0300);
        Put32(v, uint32_t((18 + all.size()) / 2));
        Put16(v, objects_);
        Put32(v, maxRecord_);
        Put16(v, 0);
        v.insert(v.end(), all.begin(), all.end());
        return v;
    }

private:
    uint16_t objects_;
    uint32_t maxRecord_ = 3;
    std::vector<uint8_t> records_;
};

inline int Lo(COLORREF c) { return int(c & 0xFFFF); }
inline int Hi(COLORREF c) { return int(c >> 16); }

// Draws, in metafile units: a rectangle (10,10)-(30,20) framed with a red
// pen and filled blue; a green line from (40,5) to (80,5); a green triangle
// (40,40), (80,40), (40,80) without outline. window adds SetWindowOrg and
// SetWindowExt (0,0, 100 x 100) first.
inline std::vector<uint8_t> MakeWmf(bool window = false)
{
    WmfWriter w(5);
    if (window)
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
    w.Rec(0x02FA, {0, 1, 0, Lo(kRed), Hi(kRed)})        // pen 0
        .Rec(0x02FC, {0, Lo(kBlue), Hi(kBlue), 0})      // brush 1
        .Rec(0x012D, {0})
        .Rec(0x012D, {1})
        .Rec(0x041B, {20, 30, 10, 10})                  // Rectangle: bottom, right, top, left
        .Rec(0x02FA, {0, 1, 0, Lo(kGreen), Hi(kGreen)}) // pen 2
        .Rec(0x012D, {2})
        .Rec(0x0214, {5, 40})                           // MoveTo: y, x
        .Rec(0x0213, {5, 80})                           // LineTo
        .Rec(0x02FC, {0, Lo(kGreen), Hi(kGreen), 0})    // brush 3
        .Rec(0x02FA, {5, 0, 0, 0, 0})                   // null pen 4
        .Rec(0x012D, {3})
        .Rec(0x012D, {4})
        .Rec(0x0324, {3, 40, 40, 80, 40, 40, 80})       // Polygon
        .Rec(0x0626, {15, 4, 0x4241, 0x4443});          // an escape, ignored
    return w.Bytes();
}

// The 22-byte placeable header before bits.
inline std::vector<uint8_t> Placeable(const std::vector<uint8_t>& bits, int left, int top, int right, int bottom,
                                      int inch)
{
    std::vector<uint8_t> v;
    Put32(v, PLACEABLE_METAFILE_KEY);
    Put16(v, 0);
    Put16(v, uint16_t(left));
    Put16(v, uint16_t(top));
    Put16(v, uint16_t(right));
    Put16(v, uint16_t(bottom));
    Put16(v, uint16_t(inch));
    Put32(v, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(v[i] | (v[i + 1] << 8));
    Put16(v, sum);
    v.insert(v.end(), bits.begin(), bits.end());
    return v;
}

// An enhanced metafile written record by record: header (frame in 0.01 mm
// on a reference device of 1000 x 1000 pixels and 1000 x 1000 mm, so one
// pixel is 100 frame units), records, end record.
class EmfWriter {
public:
    EmfWriter(RECT frame, uint16_t handles) : frame_(frame), handles_(handles) {}
    EmfWriter& Rec(uint32_t type, std::initializer_list<uint32_t> dwords)
    {
        return Rec(type, std::vector<uint32_t>(dwords));
    }
    EmfWriter& Rec(uint32_t type, const std::vector<uint32_t>& dwords)
    {
        Put32(records_, type);
        Put32(records_, uint32_t(8 + 4 * dwords.size()));
        for (uint32_t x : dwords)
            Put32(records_, x);
        ++count_;
        return *this;
    }
    // A record made by one of libuemf's constructors (which it frees).
    EmfWriter& Uemf(char* record)
    {
        const auto* r = reinterpret_cast<const uint8_t*>(record);
        uint32_t size = uint32_t(r[4] | (r[5] << 8) | (r[6] << 16) | (r[7] << 24));
        records_.insert(records_.end(), r, r + size);
        free(record);
        ++count_;
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> v(108 + records_.size(), 0);
        if (!records_.empty())
            std::memcpy(v.data() + 108, records_.data(), records_.size());
        Set32(v, 0, U_EMR_HEADER);
        Set32(v, 4, 108);
        Set32(v, 24, uint32_t(frame_.left));
        Set32(v, 28, uint32_t(frame_.top));
        Set32(v, 32, uint32_t(frame_.right));
        Set32(v, 36, uint32_t(frame_.bottom));
        Set32(v, 40, ENHMETA_SIGNATURE);
        Set32(v, 44, 0x10000);
        Set32(v, 52, count_ + 2);
        Set32(v, 56, handles_);
        Set32(v, 72, 1000);
        Set32(v, 76, 1000);
        Set32(v, 80, 1000);
        Set32(v, 84, 1000);
        Put32(v, U_EMR_EOF);
        Put32(v, 20);
        Put32(v, 0);
        Put32(v, 16);
        Put32(v, 20);
        Set32(v, 48, uint32_t(v.size()));
        return v;
    }

private:
    RECT frame_;
    uint16_t handles_;
    uint32_t count_ = 0;
    std::vector<uint8_t> records_;
};

// The picture of MakeWmf as an enhanced metafile of frame 100 x 100 pixels;
// the triangle is a 16-bit polygon made by libuemf.
inline std::vector<uint8_t> MakeEmf()
{
    EmfWriter w(RECT{0, 0, 10000, 10000}, 5);
    U_POINT16 triangle[3] = {{40, 40}, {80, 40}, {40, 80}};
    U_RECTL bounds{40, 40, 80, 80};
    w.Rec(U_EMR_CREATEPEN, {1, PS_SOLID, 1, 0, kRed})
        .Rec(U_EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, kBlue, 0})
        .Rec(U_EMR_SELECTOBJECT, {1})
        .Rec(U_EMR_SELECTOBJECT, {2})
        .Rec(U_EMR_RECTANGLE, {10, 10, 30, 20})
        .Rec(U_EMR_CREATEPEN, {3, PS_SOLID, 1, 0, kGreen})
        .Rec(U_EMR_SELECTOBJECT, {3})
        .Rec(U_EMR_MOVETOEX, {40, 5})
        .Rec(U_EMR_LINETO, {80, 5})
        .Rec(U_EMR_CREATEBRUSHINDIRECT, {4, BS_SOLID, kGreen, 0})
        .Rec(U_EMR_SELECTOBJECT, {4})
        .Rec(U_EMR_SELECTOBJECT, {0x80000000u | NULL_PEN})
        .Uemf(U_EMRPOLYGON16_set(bounds, 3, triangle));
    return w.Bytes();
}

// A 2 x 2 24-bit DIB (header and bits): top row blue, black; bottom row
// red, green.
inline std::vector<uint8_t> TinyDib()
{
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, 2);
    Put32(v, 2);
    Put16(v, 1);
    Put16(v, 24);
    for (int i = 0; i < 6; ++i)
        Put32(v, 0);
    // Rows bottom first, 6 bytes of blue, green, red triples padded to 8.
    for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0})
        v.push_back(b);
    return v;
}

inline std::vector<int> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<int> w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        w.push_back(bytes[i] | (bytes[i + 1] << 8));
    return w;
}

}  // namespace metatest
