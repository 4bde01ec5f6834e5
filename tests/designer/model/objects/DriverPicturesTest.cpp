// The picture records of the driver dialogue: the compression rule, the
// bands of whole-label pictures and the turn of PCX pictures.
#include "designer/model/objects/DriverPictures.h"

#include "drivers/DriverInterface.h"

#include <gtest/gtest.h>

#include <random>

namespace driver_pictures_test {

using namespace driverpicture;

namespace {

// Checks the pure calculations behind driver pictures and object records: when bits are
// compressed, how a large picture is split into bands, how far a PCX picture turns, and how large
// a record is. The compression cases run from a table, and compressed output is expanded again to
// prove that nothing is lost. The other tests compare results with fixed numbers.
struct CompressCase {
    const char* what;
    std::vector<uint8_t> bits;
    int format;
};

std::vector<uint8_t> Noise(size_t n)
{
    // The fixed seed gives the same bytes on every run, so the raw result expected for noise
    // cannot vary.
    std::mt19937 random(7);
    std::vector<uint8_t> bits(n);
    for (uint8_t& b : bits)
        b = uint8_t(random());
    return bits;
}

class Compression : public ::testing::TestWithParam<CompressCase> {};

TEST_P(Compression, IsUsedOnlyWhenItMakesTheBitsSmaller)
{
    const CompressCase& c = GetParam();
    // A row of 128 one-bit pixels takes 16 bytes, so 4096 bytes make 256 rows and the empty case
    // has height 0.
    const int stride = 16, height = int(c.bits.size() / 16);
    const std::vector<uint8_t> payload = CompressedPicture(128, height, stride, c.bits);
    ASSERT_GE(payload.size(), 14u);
    EXPECT_EQ(ReadLE16(payload.data()), 15) << c.what;
    EXPECT_EQ(ReadLE16(payload.data() + 6), stride) << c.what;
    EXPECT_EQ(ReadLE16(payload.data() + 8), c.format) << c.what;
    const uint32_t length = ReadLE32(payload.data() + 10);
    // The bits start after a 14-byte header, and the length at offset 10 must count exactly what
    // follows it.
    ASSERT_EQ(length, payload.size() - 14) << c.what;
    if (c.format == PictureRaw) {
        EXPECT_EQ(std::vector<uint8_t>(payload.begin() + 14, payload.end()), c.bits) << c.what;
        return;
    }
    EXPECT_LT(length, c.bits.size()) << c.what;
    std::vector<uint8_t> back(c.bits.size());
    ASSERT_TRUE(DecompressDriverBits(payload.data() + 14, length, back.size(), back.data())) << c.what;
    EXPECT_EQ(back, c.bits) << c.what;
}

// Empty input stays raw, as compression cannot make zero bytes smaller.
INSTANTIATE_TEST_SUITE_P(
    Rule, Compression,
    ::testing::Values(CompressCase{"white rows", std::vector<uint8_t>(4096, 0xFF), PictureCompressed},
                      CompressCase{"noise grows when compressed", Noise(4096), PictureRaw},
                      CompressCase{"nothing", {}, PictureRaw}));

TEST(PictureBands, FollowTheSizeOfThePicture)
{
    // Going past 262144 does not by itself add a band: 300000 bytes still give one, while 540672
    // give two.
    const std::pair<size_t, int> cases[] = {{100000, 1}, {262143, 1}, {262144, 1}, {300000, 1},
                                            {540672, 2}, {600000, 2}, {2703360, 10}};
    for (const auto& [bytes, bands] : cases)
        EXPECT_EQ(PictureBandCount(bytes), bands) << bytes;
    const RECT whole{10, 20, 110, 121};
    EXPECT_EQ(PictureBand(whole, 1, 0, false).bottom, 121);
    // The height of 101 split in three gives 33 rows a band, and the last takes the remainder: 20
    // to 53, 53 to 86, 86 to 121. Each band starts where the one before ends.
    const RECT down[] = {PictureBand(whole, 3, 0, false), PictureBand(whole, 3, 1, false),
                         PictureBand(whole, 3, 2, false)};
    EXPECT_EQ(down[0].top, 20);
    EXPECT_EQ(down[0].bottom, 53);
    EXPECT_EQ(down[1].top, 53);
    EXPECT_EQ(down[2].bottom, 121);
    EXPECT_EQ(down[2].left, 10);
    // Split across, the width of 100 gives 33 a band, so the third starts at 10 + 66 = 76 and runs
    // to 110.
    const RECT across = PictureBand(whole, 3, 2, true);
    EXPECT_EQ(across.left, 76);
    EXPECT_EQ(across.right, 110);
    EXPECT_EQ(across.top, 20);
}

TEST(PcxPictures, TurnAsThePrinterFeedsTheLabel)
{
    // The flag adds a half turn: 90 becomes 270 here, and 0 becomes 180 below.
    EXPECT_EQ(PcxTurn(2, true), 270);
    EXPECT_EQ(PcxTurn(2, false), 90);
    EXPECT_EQ(PcxTurn(1, true), 180);
    EXPECT_EQ(PcxTurn(1, false), 0);
    EXPECT_EQ(PcxTurn(0, false), 0);
}

TEST(ObjectRecordSize, FollowsTheInterfaceVersion)
{
    EXPECT_EQ(ObjectRecordSizeWord(0), 18);
    EXPECT_EQ(ObjectRecordSizeWord(1), 18);
    EXPECT_EQ(ObjectRecordSizeWord(2), 28);
    EXPECT_EQ(ObjectRecordSizeWord(3), 110);
    // Version 7 shows that the size stays at 110 after version 3.
    EXPECT_EQ(ObjectRecordSizeWord(7), 110);
}

} // namespace

}  // namespace driver_pictures_test
