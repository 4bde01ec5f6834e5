/*
 * Checks how driver data is laid out at the end of a DEVMODE: a 15 byte trailer closes the private
 * area, and a block of sizes, values and names is found by counting back from the same end. The
 * tests build such buffers byte by byte, with sizes that just fit or just fail, and compare the
 * readers' answers with offsets worked out here. Readers get the number of readable bytes and must
 * refuse whatever reaches beyond it.
 */
#include "drivers/DriverInterface.h"
#include "drivers/VirtualLabelPrinter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace driver_interface_test {

namespace {

std::vector<BYTE> Bytes(const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    return std::vector<BYTE>(b, b + n);
}

TEST(DriverTrailer, IsWrittenLittleEndianWithItsSignature)
{
    LumoDriverTrailer t{};
    WriteLumoDriverTrailer(t, 3, 506, -2);
    // Three words and nine characters, 15 bytes with no padding. 506 is 0x01FA and so is stored as
    // FA 01; -2 is 0xFFFE and is stored as FE FF.
    const std::vector<BYTE> expected = {0x03, 0x00, 0xFA, 0x01, 0xFE, 0xFF, 'L', 'U', 'M', 'O', 'L', 'a', 'b', 'e', 'l'};
    EXPECT_EQ(Bytes(&t, sizeof t), expected);
    EXPECT_EQ(TrailerRequestWord(t), 3);
    EXPECT_EQ(TrailerDriverValue(t), 506);
    EXPECT_EQ(TrailerSecondValue(t), -2);
    // The last argument selects the other signature. Nine bytes are compared because no
    // terminating zero is stored.
    WriteLumoDriverTrailer(t, 0, 1, 0, true);
    EXPECT_EQ(std::memcmp(t.Signature, "LUMOLbl64", 9), 0);
}

struct TrailerCase {
    const char* what;
    WORD dmSize;
    WORD extra;
    size_t bufferSize;      // bytes that may be read
    const char* signature;  // written at the end of the private area
    bool expected;
};

class DriverDevMode : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(DriverDevMode, IsRecognisedOnlyByAWholeTrailerInsideTheBytes)
{
    const TrailerCase& c = GetParam();
    // Larger than the bufferSize of any row, so the header can claim more than the reader is told
    // it has while the memory is really there.
    std::vector<BYTE> bytes(1024, 0);
    WriteLE16(bytes.data() + offsetof(DEVMODE, dmSize), c.dmSize);
    WriteLE16(bytes.data() + offsetof(DEVMODE, dmDriverExtra), c.extra);
    // The private area ends here, with the signature in its last 9 bytes and the trailer in its
    // last 15. For 148 and 40 the end is 188, so the trailer starts at 173.
    const size_t end = size_t(c.dmSize) + c.extra;
    if (c.extra >= 9 && end <= bytes.size())
        std::memcpy(bytes.data() + end - 9, c.signature, 9);
    const DEVMODE* dm = reinterpret_cast<const DEVMODE*>(bytes.data());
    EXPECT_EQ(IsLumoDriverDevMode(dm, c.bufferSize), c.expected) << c.what;
    if (c.expected) {
        EXPECT_EQ(reinterpret_cast<const BYTE*>(GetLumoDriverTrailer(dm, c.bufferSize)), bytes.data() + end - 15);
    }
}

// The refusals sit close to the limits: 14 private bytes are one short of a trailer, and 195
// readable bytes are one short of 156 + 40. With 30 bytes even the size fields lie outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverDevMode,
    ::testing::Values(TrailerCase{"exactly a trailer", 156, 15, 171, "LUMOLabel", true},
                      TrailerCase{"64-bit driver", 156, 64, 220, "LUMOLbl64", true},
                      TrailerCase{"older, shorter public part", 148, 40, 188, "LUMOLabel", true},
                      TrailerCase{"private area too short", 156, 14, 170, "LUMOLabel", false},
                      TrailerCase{"another driver", 156, 40, 196, "OTHERDRV1", false},
                      TrailerCase{"claims more than there is", 156, 40, 195, "LUMOLabel", false},
                      TrailerCase{"no header at all", 156, 40, 30, "LUMOLabel", false}));

TEST(VirtualDevMode, PrivateAreaLiesByteByByteAfterThePublicPart)
{
    TVirtualPrinterProfile profile;
    profile.Resolution = 300;
    profile.Model = "KX-300";
    TDevModeBuffer dm = MakeVirtualDevMode("Shelf", profile);
    ASSERT_EQ(dm.Size(), 156u + 64u);
    EXPECT_EQ(dm.Get()->dmDriverExtra, 64);
    const BYTE* p = dm.Bytes() + 156;
    EXPECT_EQ(ReadLE16(p + 0), 1);        // version
    EXPECT_EQ(ReadLE16(p + 2), 300);      // dots per inch
    EXPECT_EQ(ReadLE16(p + 4), 300);
    EXPECT_EQ(ReadLE16(p + 6), 15);       // darkness
    EXPECT_EQ(ReadLE16(p + 8), 100);      // speed
    EXPECT_EQ(ReadLE16(p + 10), 0);       // rotation
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 12), "KX-300");
    // The trailer takes the last 15 of 64 private bytes, hence offset 49. The driver value is
    // expected in the low byte of its word with a zero after it.
    const std::vector<BYTE> trailer = {0, 0, VirtualDriverValue, 0, 0, 0, 'L', 'U', 'M', 'O', 'L', 'a', 'b', 'e', 'l'};
    EXPECT_EQ(Bytes(p + 49, 15), trailer);
    EXPECT_TRUE(IsLumoDriverDevMode(dm.Get(), dm.Size()));
}

} // namespace

namespace {

struct BlockCase {
    const char* what;
    WORD extra;
    int e, f, g, h;
    int version;          // block version word written where e..h put it (when inside)
    bool readable;
    long language;        // offset of the language word from the private area, -1 for none
};

class DriverPrivateBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DriverPrivateBlock, LiesInsideThePrivateAreaOrIsRefused)
{
    const BlockCase& c = GetParam();
    TDevModeBuffer dm("P", c.extra);
    WriteLumoDriverTrailer(*GetLumoDriverTrailer(dm.Get(), dm.Size()), 0, 507, 0);
    BYTE* end = dm.Bytes() + dm.Size();
    // The four words start 61 bytes before the end, so a shorter private area would have them
    // written into the public part.
    if (c.extra >= 61) {
        WriteLE16(end - 61, uint16_t(c.e));
        WriteLE16(end - 59, uint16_t(c.f));
        WriteLE16(end - 57, uint16_t(c.g));
        WriteLE16(end - 55, uint16_t(c.h));
        // Counted back from the end in signed arithmetic, as the result may fall before the
        // buffer. In the first row this is 284 - 59 - 0 - 4 - 5 = 216, offset 60 of the private
        // area; the language word follows at 62.
        const long at = long(dm.Size()) - 59 - long(c.f) * c.g - 4L * c.e - c.h;
        if (at >= 156 && at + 2 <= long(dm.Size()))
            WriteLE16(dm.Bytes() + at, uint16_t(c.version));
    }
    LumoPrivateBlock block;
    EXPECT_EQ(ReadLumoPrivateBlock(dm.Get(), dm.Size(), block), c.readable) << c.what;
    if (c.readable) {
        // For the card area the size is 571, so the values start at 571 - 61 - 160 = 350 and the
        // names at 350 - 8 * 16 = 222.
        EXPECT_EQ(block.Values, dm.Size() - 61 - 4 * size_t(c.e)) << c.what;
        EXPECT_EQ(block.Names, block.Values - size_t(c.f) * size_t(c.g)) << c.what;
    }
    const long language = LumoLanguageWordOffset(dm.Get(), dm.Size());
    EXPECT_EQ(language, c.language < 0 ? -1 : 156 + c.language) << c.what;
}

// A block may be readable and still have no language word: version 3 gives -1, and so does 66 in
// the last row, which puts the version word at 155, one byte before the private area. With 40 in
// the fifth row the values would start at 63, so the whole block is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverPrivateBlock,
    ::testing::Values(BlockCase{"the larger private area", 128, 1, 0, 0, 5, 4, true, 62},
                      BlockCase{"block version 3 takes no language", 128, 1, 0, 0, 5, 3, true, -1},
                      BlockCase{"the card area", 415, 40, 8, 16, 6, 4, true, 64},
                      BlockCase{"too short for the header", 60, 0, 0, 0, 0, 4, false, -1},
                      BlockCase{"values before the private area", 128, 40, 0, 0, 0, 4, false, -1},
                      BlockCase{"names before the private area", 415, 40, 8, 100, 0, 4, false, -1},
                      BlockCase{"a negative size", 128, -1, 0, 0, 5, 4, false, -1},
                      BlockCase{"version word before the private area", 128, 1, 0, 0, 66, 4, true, -1}));

} // namespace

}  // namespace driver_interface_test
