/*
 * Builds driver packets by hand, passes them through TVirtualDriverProtocol and checks the
 * returned code, the result word, the payload and the print-file lines. A packet is answered in
 * place, so a test reads the answer from the bytes it sent. The profile decides what is answered,
 * which is why tests configure it first and send afterwards. The decoder tests call
 * DecompressDriverBits directly, with streams in the same compressed form that the picture packets
 * of command 6116 carry.
 */
#include "drivers/VirtualDriverProtocol.h"

#include "drivers/DriverInterface.h"
#include "drivers/VirtualLabelPrinter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace virtual_driver_protocol_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A packet as the designer builds it: size word, command, result word 0
// (here preset to a junk value, which the driver must overwrite), payload.
Bytes Packet(int command, Bytes payload, int presetResult = 0x5555)
{
    // The size word leaves itself out: a 12-byte payload makes an 18-byte packet whose size word
    // is 16.
    Bytes p(6 + payload.size(), 0);
    WriteLE16(p.data(), uint16_t(p.size() - 2));
    WriteLE16(p.data() + 2, uint16_t(command));
    WriteLE16(p.data() + 4, uint16_t(presetResult));
    std::memcpy(p.data() + 6, payload.data(), payload.size());
    return p;
}

// The log gathers lines over all sends of one Driver, so a test looks for its line in it rather
// than comparing the whole text.
struct Driver {
    TVirtualPrinterProfile profile;
    TDevModeBuffer devMode;
    std::string log;

    using Values = std::map<std::string, std::string>;
    explicit Driver(const Values& values = Values())
    {
        // The profile has to be parsed before the device mode is made from it.
        EXPECT_TRUE(ParseVirtualPrinterProfile(values, profile));
        devMode = MakeVirtualDevMode("Shelf", profile);
    }
    // Sends on the plain path (answered in place); answers the code.
    int Send(Bytes& packet)
    {
        // Input and output are the same buffer with the same size, so an answer has just the room
        // that the packet itself brought. A new protocol object serves each send; only the
        // profile, device mode and log carry over.
        TVirtualDriverProtocol protocol(profile.Driver, devMode);
        return protocol.Handle(reinterpret_cast<char*>(packet.data()), int(packet.size()),
                               reinterpret_cast<char*>(packet.data()), int(packet.size()), log);
    }
};

// Read as signed, so a negative result word does not turn into a large positive number.
int Result(const Bytes& p)
{
    return int16_t(ReadLE16(p.data() + 4));
}

// The offset counts from the payload's start, after the six header bytes.
int Word(const Bytes& p, int payloadOffset)
{
    return int16_t(ReadLE16(p.data() + 6 + payloadOffset));
}

struct MalformedCase {
    const char* what;
    Bytes packet;
    const char* line;
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, GetsANegativeCodeAndAPrintFileLine)
{
    const MalformedCase& c = GetParam();
    Driver d;
    Bytes packet = c.packet;
    const Bytes before = packet;
    EXPECT_LT(d.Send(packet), 0) << c.what;
    EXPECT_NE(d.log.find(c.line), std::string::npos) << c.what << ": " << d.log;
}

// The bits follow a 14-byte header. A negative lengthField writes the true data length; another
// value lets the record claim bytes it does not hold, such as 400 for 4.
Bytes Picture(int width, int height, int stride, int format, Bytes data, int lengthField = -1)
{
    Bytes payload(14, 0);
    WriteLE16(payload.data(), 15);
    WriteLE16(payload.data() + 2, uint16_t(width));
    WriteLE16(payload.data() + 4, uint16_t(height));
    WriteLE16(payload.data() + 6, uint16_t(stride));
    WriteLE16(payload.data() + 8, uint16_t(format));
    WriteLE32(payload.data() + 10, uint32_t(lengthField < 0 ? int(data.size()) : lengthField));
    payload.insert(payload.end(), data.begin(), data.end());
    return Packet(6116, payload);
}

// The right size word would be 16. The expected line shows the packet's full 18 bytes beside the
// false 99.
Bytes WrongSizeWord()
{
    Bytes p = Packet(2, Bytes(12, 0));
    WriteLE16(p.data(), 99);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    ::testing::Values(
        MalformedCase{"shorter than the header", Bytes{4, 0, 2}, "DRIVER MALFORMED SIZE 3"},
        MalformedCase{"size word not the packet's", WrongSizeWord(), "DRIVER 2 MALFORMED SIZE 18 WORD 99"},
        MalformedCase{"picture data longer than the record", Picture(16, 2, 2, 0, Bytes(4, 0), 400),
                      "DRIVER 6116 MALFORMED"},
        // 16 x 2 dots, stride 2: 4 bytes expected, the stream gives 3.
        MalformedCase{"compressed bits short of stride x height", Picture(16, 2, 2, 1, Bytes{0, 1, 2, 3}),
                      "DRIVER 6116 BADDATA 16 2 4"},
        MalformedCase{"compressed bits reaching before the start",
                      Picture(16, 4, 2, 1, Bytes{0, 1, 2, 3, 4, 0, 4, 8}), "DRIVER 6116 BADDATA"}));

// The counter answer repeats the profile's five numbers as little-endian words after the payload's
// own size, 12; 999 becomes E7 03.
TEST(VirtualDriver, AlwaysWritesTheResultWordAndAnswersFromItsProfile)
{
    Driver d(Driver::Values{{"Counter", "1|50|999|3|12"}, {"LanguageId", "231"}, {"ModelId", "323"}});
    Bytes counter = Packet(2, Bytes(12, 0));
    WriteLE16(counter.data() + 6, 12);
    EXPECT_EQ(d.Send(counter), 18);
    EXPECT_EQ(Result(counter), 1);
    EXPECT_EQ(counter, (Bytes{16, 0, 2, 0, 1, 0, 12, 0, 1, 0, 50, 0, 0xE7, 3, 3, 0, 12, 0}));

    Bytes ident = Packet(6123, Bytes(76, 0));
    EXPECT_GT(d.Send(ident), 0);
    EXPECT_EQ(Result(ident), 1);
    EXPECT_EQ(Word(ident, 66), 231);
    EXPECT_EQ(Word(ident, 68), 323);

    // An unknown parameter: result 0 even though the designer preset junk.
    Bytes param(43, 0);
    WriteLE16(param.data(), 43);
    WriteLE16(param.data() + 2, 999);
    Bytes query = Packet(6127, param);
    // The unknown parameter shows in the result word alone; the returned code stays positive,
    // unlike that of a malformed packet.
    EXPECT_GT(d.Send(query), 0);
    EXPECT_EQ(Result(query), 0);
}

TEST(VirtualDriver, InjectedFailuresFailOnlyTheirCommands)
{
    Driver d(Driver::Values{{"Fail", "6117"}});
    Bytes limits = Packet(6117, Bytes(74, 0));
    EXPECT_EQ(d.Send(limits), -1);
    // SIZE counts the payload here, 74 bytes, without the six header bytes.
    EXPECT_NE(d.log.find("DRIVER 6117 SIZE 74 FAILED -1\n"), std::string::npos) << d.log;
    Bytes counter = Packet(2, Bytes(12, 0));
    EXPECT_EQ(d.Send(counter), 18);
}

TEST(VirtualDriver, ListsAnswerTheirCountThenTheEntriesThatFit)
{
    Driver d(Driver::Values{{"Formats", "1000|Upper;1001|Digits;1002|Hex"}});
    // Without payload there is room for the header only, so the code is 6 and the result word
    // gives the full count.
    Bytes count = Packet(5, {});
    EXPECT_EQ(d.Send(count), 6);
    EXPECT_EQ(Result(count), 3);
    Bytes two = Packet(5, Bytes(2 * 52, 0));   // room for two only
    EXPECT_GT(d.Send(two), 0);
    EXPECT_EQ(Result(two), 2);
    // Entries are 52 bytes each, so the second starts at payload offset 52, with its name 2 bytes
    // in and its number 18 bytes in.
    EXPECT_STREQ(reinterpret_cast<const char*>(two.data() + 6 + 52 + 2), "Digits");
    EXPECT_EQ(Word(two, 52 + 18), 1001);
}

TEST(VirtualDriver, ThePacketSizeWordMustMatchAndTheConfirmingSendIsAccepted)
{
    Driver d;
    // The code is the packet's full length, yet even the preset result word must survive.
    Bytes confirm = Packet(-2, Bytes(12, 0));
    const Bytes before = confirm;
    EXPECT_EQ(d.Send(confirm), 18);
    EXPECT_EQ(confirm, before);   // nothing answered
    EXPECT_TRUE(d.log.empty());
}

struct StreamCase {
    const char* what;
    Bytes stream;
    size_t expected;
    bool ok;
};

class DriverDecoder : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DriverDecoder, TakesOnlyStreamsThatGiveExactlyTheSize)
{
    const StreamCase& c = GetParam();
    // Sixteen marker bytes follow the expected output, so a write past the size shows up for
    // refused streams too.
    Bytes out(c.expected + 16, 0xEE);
    EXPECT_EQ(DecompressDriverBits(c.stream.data(), c.stream.size(), c.expected, out.data()), c.ok) << c.what;
    for (size_t i = c.expected; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE) << c.what << ": wrote past the size at " << i;
}

// The first byte of a stream names its escape byte. An escape before a 0 stands for that byte
// itself; otherwise a match length and a distance follow. In the 16-byte case four zeros come
// first, then a match of 4 from 4 back makes 8 bytes, and one of 8 from 8 back makes 16. Numbers
// take seven bits per byte, with the top bit set when another byte follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverDecoder,
    ::testing::Values(
        StreamCase{"empty for empty", {}, 0, true},
        StreamCase{"16 zero bytes", {1, 0, 0, 0, 0, 1, 4, 4, 1, 8, 8}, 16, true},
        StreamCase{"escaped escape", {7, 7, 0}, 1, true},
        StreamCase{"one byte too many", {1, 0, 0, 0, 0, 1, 4, 4, 1, 8, 8}, 15, false},
        StreamCase{"one byte short", {0, 0x61, 0x62}, 3, false},
        StreamCase{"escape at the very end", {9, 1, 9}, 2, false},
        StreamCase{"match longer than its distance", {1, 0, 0, 0, 0, 1, 5, 4}, 9, false},
        StreamCase{"match before the start", {1, 0, 0, 0, 0, 1, 4, 5}, 8, false},
        StreamCase{"distance beyond 100000", {1, 0, 0, 0, 0, 1, 4, 0x86, 0x8D, 0x21}, 8, false},
        StreamCase{"number cut off", {1, 0, 0, 0, 0, 1, 0x84}, 8, false},
        StreamCase{"number of six groups", {1, 0, 0, 0, 0, 1, 0x80, 0x80, 0x80, 0x80, 0x80, 4, 4}, 8, false}));

} // namespace

}  // namespace virtual_driver_protocol_test
