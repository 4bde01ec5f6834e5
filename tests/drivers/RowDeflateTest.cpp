// Packed rows deflated in one pass: zlib reads back every byte, whatever
// the rows hold and however long the runs and repeats are.
#include "drivers/RowDeflate.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace row_deflate_test {

namespace {

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, size_t expected)
{
    std::vector<uint8_t> back(expected + 16);
    uLongf size = uLongf(back.size());
    const int r = uncompress(back.data(), &size, stream.data(), uLong(stream.size()));
    EXPECT_EQ(r, Z_OK);
    back.resize(r == Z_OK ? size : 0);
    return back;
}

TEST(DeflateRows, ZlibReadsBackEveryKindOfRows)
{
    std::mt19937 random(11);
    struct Case {
        std::string name;
        std::vector<uint8_t> data;
        size_t rowBytes;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing", {}, 10});
    cases.push_back({"one byte", {0x5A}, 1});
    cases.push_back({"white run past one match", std::vector<uint8_t>(1000, 0), 25});
    cases.push_back({"black run", std::vector<uint8_t>(777, 0xFF), 0});
    // Repeats of every length around the length codes' edges.
    for (int length : {2, 3, 4, 10, 11, 12, 18, 19, 34, 35, 66, 67, 130, 131, 257, 258, 259, 516, 517}) {
        std::vector<uint8_t> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back(uint8_t(random()));
        for (int i = 0; i < length; ++i)
            rows.push_back(rows[size_t(i % 40)]);
        rows.push_back(0xA5);
        cases.push_back({"repeat of " + std::to_string(length), rows, 40});
    }
    // A barcode: every row the same bars, a few rows of text below.
    {
        const size_t width = 75;
        std::vector<uint8_t> bars(width);
        for (uint8_t& b : bars)
            b = uint8_t(random() & 0xF0);
        std::vector<uint8_t> rows;
        for (int y = 0; y < 150; ++y)
            rows.insert(rows.end(), bars.begin(), bars.end());
        for (int y = 0; y < 20; ++y)
            for (size_t x = 0; x < width; ++x)
                rows.push_back(random() % 9 == 0 ? uint8_t(random()) : 0);
        cases.push_back({"barcode and text", rows, width});
    }
    cases.push_back({"rows too long to reach back", std::vector<uint8_t>(70000, 0x0F), 40000});
    {
        std::vector<uint8_t> noise(5000);
        for (uint8_t& b : noise)
            b = uint8_t(random());
        cases.push_back({"noise", noise, 50});
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> stream;
        DeflateRows(c.data.data(), c.data.size(), c.rowBytes, stream);
        EXPECT_EQ(Inflated(stream, c.data.size()), c.data) << c.name;
    }
}

TEST(DeflateRows, RepeatedRowsTakeLittleRoom)
{
    const size_t width = 100;
    std::vector<uint8_t> rows;
    for (int y = 0; y < 200; ++y)
        for (size_t x = 0; x < width; ++x)
            rows.push_back(uint8_t(x * 37));
    std::vector<uint8_t> stream;
    DeflateRows(rows.data(), rows.size(), width, stream);
    // The first row, then a match of the row above every 258 bytes: some
    // 110 bytes and 78 matches of 23 bits, out of 20,000.
    EXPECT_LT(stream.size(), 350u);
    EXPECT_EQ(Inflated(stream, rows.size()), rows);
}

} // namespace

}  // namespace row_deflate_test
