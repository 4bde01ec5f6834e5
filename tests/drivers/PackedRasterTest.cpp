// Packed page rasters: the black dots, the hash of the rows and the inked
// bytes are those of packing every row afresh, also when only the rows that
// changed are packed again.
#include "drivers/PackedRaster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <random>
#include <vector>

namespace packed_raster_test {

namespace {

// What packing every row one pixel at a time gives.
struct Naive {
    int64_t black = 0;
    uint32_t hash = 2166136261u;
    bool pure = true;
    std::vector<bool> rowPure;
};

// A slow reference that keeps nothing between calls, so it cannot share a mistake about which rows
// are stale.
Naive PackNaively(const QImage& page)
{
    Naive n;
    for (int y = 0; y < page.height(); ++y) {
        n.rowPure.push_back(true);
        for (int x0 = 0; x0 < page.width(); x0 += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i) {
                const int x = x0 + i;
                unsigned dot = 0;
                // Places beyond the right edge stay 0 but still fill up the byte. At width 203 the
                // 26th byte holds 3 dots and 5 zero bits, and it enters the hash like the others.
                if (x < page.width()) {
                    const QRgb p = page.pixel(x, y);
                    // The weights add up to 32, so this asks whether the weighted mean is below
                    // 128. The grey used below gives 1100 + 2240 + 450 = 3790, less than 4096: a
                    // black dot, though not a pure one.
                    dot = (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) < 128 * 32 ? 1u : 0u;
                    const bool pureDot = (p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF;
                    n.pure = n.pure && pureDot;
                    n.rowPure.back() = n.rowPure.back() && pureDot;
                }
                byte = byte << 1 | dot;
            }
            n.black += __builtin_popcount(byte);
            // The byte is mixed in before the multiplication, which wraps at 32 bits. The order of
            // the bytes matters, so rows must be taken from top to bottom.
            n.hash = (n.hash ^ byte) * 16777619u;
        }
    }
    return n;
}

struct RasterCase {
    const char* name;
    int width, height;
    bool greys;
};

class PackedRasters : public ::testing::TestWithParam<RasterCase> {};

TEST_P(PackedRasters, MatchPackingEveryRowAfresh)
{
    const RasterCase& c = GetParam();
    std::mt19937 random(7);
    QImage page(c.width, c.height, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    // Lives through all rounds, so a row that an update wrongly leaves out keeps its old bytes and
    // shows up in the comparison.
    TPackedRaster packed;
    QRect last;
    for (int round = 0; round < 8; ++round) {
        // Some boxes of black (and grey) dots, in a band that moves. Every
        // other round first wipes the last band white, as the next label
        // wipes the variable data of the last one.
        const QRect band(int(random() % unsigned(c.width)), int(random() % unsigned(c.height)), 1 + c.width / 3,
                         1 + c.height / 4);
        QRect changed = band & page.rect();
        if (round % 2 == 1 && !last.isEmpty()) {
            for (int yy = last.top(); yy <= last.bottom(); ++yy)
                for (int xx = last.left(); xx <= last.right(); ++xx)
                    page.setPixel(xx, yy, qRgb(255, 255, 255));
            // The wiped rows have changed too. The union is the rectangle around both bands and
            // may take in rows that did not change.
            changed = changed | last;
        }
        // The band starts inside the page, so the clipped part is never empty and the remainders
        // below never divide by zero.
        last = band & page.rect();
        for (int i = 0; i < 12; ++i) {
            const QRgb colour = c.greys && i % 3 == 0 ? qRgb(100, 140, 90) : i % 2 ? qRgb(0, 0, 0)
                                                                                     : qRgb(255, 255, 255);
            const int x = last.left() + int(random() % unsigned(last.width()));
            const int y = last.top() + int(random() % unsigned(last.height()));
            // Boxes are cut off at the band's edge, which keeps every painted pixel inside
            // changed.
            for (int yy = y; yy <= std::min(last.bottom(), y + 5); ++yy)
                for (int xx = x; xx <= std::min(last.right(), x + 17); ++xx)
                    page.setPixel(xx, yy, colour);
        }
        // Round 0 passes false: changed covers just the band, yet all rows are compared. Later
        // rounds pass true and rely on the rows kept from before.
        packed.Update(page, changed, round > 0);
        const Naive naive = PackNaively(page);
        SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
        EXPECT_EQ(packed.Black(), naive.black);
        EXPECT_EQ(packed.Hash(), naive.hash);
        bool pure = true;
        for (int y = 0; y < c.height; ++y) {
            pure = pure && packed.RowPure(y);
            ASSERT_EQ(packed.RowPure(y), naive.rowPure[size_t(y)]) << y;
            // Byte indexes, not dots, and -1 for a row without ink. This last hides the rectangle
            // of the same name.
            int first = -1, last = -1;
            for (int b = 0; b < packed.RowBytes(); ++b)
                if (packed.Row(y)[b]) {
                    first = first < 0 ? b : first;
                    last = b;
                }
            ASSERT_EQ(packed.RowFirstInk(y), first) << y;
            ASSERT_EQ(packed.RowLastInk(y), last) << y;
        }
        EXPECT_EQ(pure, naive.pure);
    }
}

// No width is a multiple of 8, so each size has a partly filled last byte; Narrow has nothing
// else.
INSTANTIATE_TEST_SUITE_P(Sizes, PackedRasters,
                         ::testing::Values(RasterCase{"Label", 812, 406, false}, RasterCase{"OddWidth", 203, 101, false},
                                           RasterCase{"Greys", 97, 64, true}, RasterCase{"Narrow", 5, 9, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace packed_raster_test
