/*
 * Checks that typed items written through a TIO read back unchanged, and that a reader gets a TXIO
 * error instead of garbage when data is absent, cut short or of another kind. One writer and one
 * reader function, which must list the same items in the same order, run over four kinds of
 * storage. The remaining tests attach string streams or global memory blocks directly to look at
 * single rules. Data goes to the slot chosen by SetCurrentStream, and ResetCurrentStream returns
 * to the main stream. Attached streams and memory belong to the test and must outlive their use by
 * the TIO.
 */
#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

namespace tio_test {

namespace {

// Every item kind once, in the main stream and in two sub-streams, with
// values at the edges of their ranges.
void WriteEveryKind(TIO& io)
{
    // The bytes include 0 and values above 0x7F, so treating the block as text or as signed
    // characters would show.
    const uint8_t block[5] = {0, 1, 0xFE, 0xFF, 0x80};
    io.WriteChar("c", 'x');
    io.WriteSChar("sc", -128);
    io.WriteByte("b", 255);
    io.WriteShort("s", -32768);
    io.WriteUShort("us", 65535);
    io.WriteInt("i", std::numeric_limits<int32_t>::min());
    io.WriteUInt("ui", 0xFFFFFFFFu);
    io.WriteLong("l", -7);
    io.WriteULong("ul", 4000000000u);
    io.WriteInt64("i64", std::numeric_limits<int64_t>::min());
    io.WriteUInt64("u64", std::numeric_limits<uint64_t>::max());
    io.WriteDouble("d", -1234.5678e-9);
    io.WriteBool("t", true);
    io.WriteBool("f", false);
    io.WriteCString("cs", "  blanks kept \"quoted\" \\ \r\n\t\x01\xE9");
    // A null string is stored as an empty one; the reader gets length 0 back for it.
    io.WriteCString("null", nullptr);
    // The length 8 is given because the text has a zero byte inside, at which a plain literal
    // would end.
    io.WriteString("str", std::string("with\0nul", 8));
    io.WriteContents("narrow", TLumoContents("Pr\xE9is"));
    io.WriteContents("wide", TLumoContents(u"\u00C5ngstr\u00F6m \u4E2D\u6587 \U0001F600"));
    io.WriteContents("empty", TLumoContents());
    io.WriteColor("col", TColor(RGB(1, 2, 3)));
    io.WriteBlock("blk", block, sizeof block);
    io.WriteBlock("empty block", nullptr, 0);
    // The switch to a sub-stream happens between two main-stream items, so "after" proves that the
    // main stream carries on where it stopped.
    io.SetCurrentStream(19);
    io.WriteContents("Prefix", TLumoContents(u"sub 19"));
    io.ResetCurrentStream();
    io.WriteInt("after", 42);
    io.SetCurrentStream(56);
    io.WriteInt("last slot", 56);
    io.ResetCurrentStream();
}

// Reads take no item name, so they must follow the order of WriteEveryKind exactly, including the
// changes of stream.
void ReadEveryKind(TIO& io)
{
    EXPECT_EQ(io.ReadChar(), 'x');
    EXPECT_EQ(io.ReadSChar(), -128);
    EXPECT_EQ(io.ReadByte(), 255);
    EXPECT_EQ(io.ReadShort(), -32768);
    EXPECT_EQ(io.ReadUShort(), 65535);
    EXPECT_EQ(io.ReadInt(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(io.ReadUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(io.ReadLong(), -7);
    EXPECT_EQ(io.ReadULong(), 4000000000u);
    EXPECT_EQ(io.ReadInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(io.ReadUInt64(), std::numeric_limits<uint64_t>::max());
    EXPECT_DOUBLE_EQ(io.ReadDouble(), -1234.5678e-9);
    EXPECT_TRUE(io.ReadBool());
    EXPECT_FALSE(io.ReadBool());
    char buf[64];
    io.ReadCString(buf, sizeof buf);
    EXPECT_STREQ(buf, "  blanks kept \"quoted\" \\ \r\n\t\x01\xE9");
    // The return value is the length of the text, 0 for the string written as null.
    EXPECT_EQ(io.ReadCString(buf, sizeof buf), 0);
    EXPECT_EQ(io.ReadString(), std::string("with\0nul", 8));
    TLumoContents narrow = io.ReadContents();
    // Narrow and wide texts keep their form: the stored item tells them apart and nothing is
    // converted on the way.
    EXPECT_FALSE(narrow.is_wide());
    EXPECT_EQ(narrow.str(), "Pr\xE9is");
    TLumoContents wide = io.ReadContents();
    EXPECT_TRUE(wide.is_wide());
    EXPECT_EQ(wide.wstr(), u"\u00C5ngstr\u00F6m \u4E2D\u6587 \U0001F600");
    EXPECT_TRUE(io.ReadContents().empty());
    EXPECT_EQ(io.ReadColor(), TColor(RGB(1, 2, 3)));
    uint8_t block[5];
    io.ReadBlock(block, sizeof block);
    EXPECT_EQ(std::memcmp(block, "\x00\x01\xFE\xFF\x80", 5), 0);
    EXPECT_TRUE(io.ReadBlockBytes().empty());
    io.SetCurrentStream(19);
    EXPECT_EQ(io.ReadContents().wstr(), u"sub 19");
    io.ResetCurrentStream();
    EXPECT_EQ(io.ReadInt(), 42);
    io.SetCurrentStream(56);
    EXPECT_EQ(io.ReadInt(), 56);
    io.ResetCurrentStream();
}

// The four ways a TIO is backed: separate streams per slot (a compound
// file's streams), one plain file, one memory block, and the text profile.
struct Backing {
    const char* name;
    // The function receives the writer and the reader, so the same pair can be run over any
    // storage.
    std::function<void(std::function<void(TIO&)>, std::function<void(TIO&)>)> roundTrip;
};

void SlotsRoundTrip(std::function<void(TIO&)> write, std::function<void(TIO&)> read)
{
    // The streams are declared outside the writer's block because they must last until the reader
    // has finished.
    std::array<std::stringstream, TIO::MaxStreams> streams;
    {
        TIO out;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            out.AttachOutStream(i, &streams[size_t(i)]);
        out.Open();
        write(out);
        out.Close();
    }
    TIO in;
    for (int i = 0; i < TIO::MaxStreams; ++i)
        in.AttachInStream(i, &streams[size_t(i)]);
    in.Open();
    read(in);
    in.Close();
}

void PlainFileRoundTrip(std::function<void(TIO&)> write, std::function<void(TIO&)> read)
{
    std::string path = testsupport::HomePath("stock.stk");
    {
        // The stream is declared before the TIO, so it is destroyed after it. The end of the block
        // closes the file and flushes it before the reader opens it.
        std::ofstream f(path, std::ios::binary);
        TIO out;
        out.AttachSingleOutStream(&f);
        out.Open();
        write(out);
        out.Close();
    }
    std::ifstream f(path, std::ios::binary);
    TIO in;
    in.AttachSingleInStream(&f);
    in.Open();
    read(in);
}

void MemoryRoundTrip(std::function<void(TIO&)> write, std::function<void(TIO&)> read)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
    {
        TIO out;
        out.AttachBuffer2(block);
        out.Open();
        write(out);
        out.Close();
        // Close comes first; Strip then trims the block to the data written, so the reader finds
        // no padding.
        out.Strip();
    }
    TIO in;
    in.AttachBuffer2(block);
    in.Open();
    read(in);
    // The TIO must let go of the block before it is freed.
    in.DetachAll();
    GlobalFree(block);
}

void ProfileRoundTrip(std::function<void(TIO&)> write, std::function<void(TIO&)> read)
{
    std::string path = testsupport::HomePath("label.lbt");
    {
        TProfileIO out(path);
        // Writer and reader must select the same section, or the reader would look for the items
        // in another place.
        out.SetSection("GENERAL", "label");
        write(out);
        // The file is closed, and the writer gone, before a second TProfileIO opens the same path.
        out.Close();
    }
    TProfileIO in(path);
    in.SetSection("GENERAL", "label");
    read(in);
}

class TIOBacking : public ::testing::TestWithParam<Backing> {};

TEST_P(TIOBacking, EveryItemKindRoundTrips)
{
    GetParam().roundTrip(WriteEveryKind, ReadEveryKind);
}

TEST_P(TIOBacking, ReadingPastTheDataThrowsACleanError)
{
    GetParam().roundTrip([](TIO& io) { io.WriteInt("only", 1); },
                         [](TIO& io) {
                             EXPECT_EQ(io.ReadInt(), 1);
                             EXPECT_THROW(io.ReadInt(), TXIO);
                             // A sub-stream that was never written reads as missing too.
                             io.SetCurrentStream(17);
                             // Selecting the unwritten slot is allowed; the error comes when
                             // something is read from it.
                             EXPECT_THROW(io.ReadBool(), TXIO);
                         });
}

// The last argument turns the storage name into the test name, which GoogleTest limits to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, TIOBacking,
                         ::testing::Values(Backing{"slots", SlotsRoundTrip}, Backing{"plainfile", PlainFileRoundTrip},
                                           Backing{"memory", MemoryRoundTrip}, Backing{"profile", ProfileRoundTrip}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TIO, AbsentSlotThrowsAndTheReaderKeepsItsDefault)
{
    std::stringstream main;
    {
        TIO out;
        out.AttachOutStream(0, &main);
        out.WriteInt(nullptr, 7);
        out.WriteInt(nullptr, 8);
    }
    TIO in;
    in.AttachInStream(0, &main);  // an older file: no stream 19
    EXPECT_FALSE(in.HasInStream(19));
    EXPECT_EQ(in.ReadInt(), 7);
    TLumoContents prefix("narrow fallback");
    try {
        in.SetCurrentStream(19);
        // The read throws before the assignment takes place, so prefix keeps the value it had.
        prefix = in.ReadContents();
        FAIL() << "reading an absent slot must throw";
    } catch (const TXIO& e) {
        EXPECT_NE(std::string(e.what()).find("sub-stream 19"), std::string::npos);
    }
    // The exception leaves slot 19 selected, so the reader has to go back to the main stream
    // itself. The position there is unchanged, and the next item is 8.
    in.ResetCurrentStream();
    EXPECT_EQ(prefix.str(), "narrow fallback");
    EXPECT_EQ(in.ReadInt(), 8);
}

TEST(TIO, WritingToASlotWithoutAStreamThrows)
{
    std::stringstream main;
    TIO out;
    out.AttachOutStream(0, &main);
    // Choosing a slot without a stream is accepted and the write fails, while slot 57 lies past
    // the last one and is refused at once.
    out.SetCurrentStream(3);
    EXPECT_THROW(out.WriteInt(nullptr, 1), TXIO);
    EXPECT_THROW(out.SetCurrentStream(57), TXIO);
}

TEST(TIO, AShortSlotThrowsInsteadOfReadingGarbage)
{
    std::stringstream full;
    {
        TIO out;
        out.AttachOutStream(0, &full);
        out.WriteString(nullptr, "a text long enough to be cut");
        out.WriteBlock(nullptr, "0123456789", 10);
    }
    std::string bytes = full.str();
    // A text item is one leading byte, four length bytes and the text. The cuts fall after the
    // leading byte, inside the length, inside the text, and one byte before the end of the block;
    // in the last case the text still reads and the block throws.
    for (size_t cut : {size_t(1), size_t(3), size_t(10), bytes.size() - 1}) {
        std::stringstream shortStream(bytes.substr(0, cut));
        TIO in;
        in.AttachInStream(0, &shortStream);
        EXPECT_THROW(
            {
                in.ReadString();
                std::vector<uint8_t> b = in.ReadBlockBytes();
            },
            TXIO)
            << "cut at " << cut;
    }
}

TEST(TIO, ADamagedLengthDoesNotAllocateBeyondTheData)
{
    // A text item whose length claims 4 GB but whose data ends at once.
    std::stringstream s(std::string("\x08\xF0\xFF\xFF\xFF" "abc", 8));
    // The eight bytes are one leading byte, four of length and "abc". The literal is split before
    // "abc" because those letters are hex digits and would otherwise extend the last escape.
    TIO in;
    in.AttachInStream(0, &s);
    EXPECT_THROW(in.ReadString(), TXIO);
}

TEST(TIO, AReaderOutOfStepWithItsWriterGetsAnError)
{
    // In these pairs the reader asks for another kind than was written. Bool against byte, colour
    // against unsigned int and double against 64-bit integer also fail, although the values could
    // share a width. A block must match in size too: 2 bytes do not read as 3.
    struct Case {
        std::function<void(TIO&)> write;
        std::function<void(TIO&)> read;
    };
    const Case cases[] = {
        {[](TIO& io) { io.WriteInt(nullptr, 1); }, [](TIO& io) { io.ReadString(); }},
        {[](TIO& io) { io.WriteString(nullptr, "x"); }, [](TIO& io) { io.ReadInt(); }},
        {[](TIO& io) { io.WriteShort(nullptr, 1); }, [](TIO& io) { io.ReadInt(); }},
        {[](TIO& io) { io.WriteBool(nullptr, true); }, [](TIO& io) { io.ReadByte(); }},
        {[](TIO& io) { io.WriteDouble(nullptr, 1); }, [](TIO& io) { io.ReadInt64(); }},
        {[](TIO& io) { io.WriteBlock(nullptr, "ab", 2); }, [](TIO& io) {
             char b[3];
             io.ReadBlock(b, 3);
         }},
        {[](TIO& io) { io.WriteColor(nullptr, TColor(5)); }, [](TIO& io) { io.ReadUInt(); }},
    };
    for (const Case& c : cases) {
        std::stringstream s;
        TIO out;
        out.AttachOutStream(0, &s);
        c.write(out);
        TIO in;
        in.AttachInStream(0, &s);
        EXPECT_THROW(c.read(in), TXIO);
    }
    // Same-width items of other signedness read back: int and long, char and byte.
    std::stringstream s;
    TIO out;
    out.AttachOutStream(0, &s);
    out.WriteLong(nullptr, -2);
    out.WriteChar(nullptr, 'A');
    TIO in;
    in.AttachInStream(0, &s);
    // These pairs agree in width, so a value written as long reads as int and a char as a byte.
    EXPECT_EQ(in.ReadInt(), -2);
    EXPECT_EQ(in.ReadByte(), 'A');
}

TEST(TIO, ReadCStringCutsToTheBufferAndConsumesTheWholeItem)
{
    std::stringstream s;
    TIO out;
    out.AttachOutStream(0, &s);
    out.WriteCString(nullptr, "LumoPower and more");
    out.WriteInt(nullptr, 29);
    TIO in;
    in.AttachInStream(0, &s);
    char buf[10];
    // Nine characters and the terminating zero fill the buffer. The rest of the text is skipped,
    // or the following int would be read from the middle of it.
    EXPECT_EQ(in.ReadCString(buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "LumoPower");
    EXPECT_EQ(in.ReadInt(), 29);
}

TEST(TIO, RewindLetsAReaderStartAgain)
{
    std::stringstream s;
    TIO out;
    out.AttachOutStream(0, &s);
    out.WriteInt(nullptr, 5);
    TIO in;
    in.AttachInStream(0, &s);
    char header[10];
    EXPECT_THROW(in.ReadCString(header, sizeof header), TXIO);  // no header: an old file
    // The item was tried as the wrong kind, so the reader goes back to the start to read it as an
    // int.
    in.Rewind();
    EXPECT_EQ(in.ReadInt(), 5);
}

TEST(TIO, SingleStreamFormPutsEverySlotIntoOneStreamInOrder)
{
    std::stringstream s;
    TIO out;
    out.AttachSingleOutStream(&s);
    out.WriteInt(nullptr, 1);
    // With a single stream the slot number does not separate the data; the 2 lands between the 1
    // and the 3.
    out.SetCurrentStream(20);
    out.WriteInt(nullptr, 2);
    out.ResetCurrentStream();
    out.WriteInt(nullptr, 3);
    TIO in;
    in.AttachSingleInStream(&s);
    // The one stream stands for the slots, so slot 34 counts as present though nothing was written
    // under it.
    EXPECT_TRUE(in.HasInStream(34));
    EXPECT_EQ(in.ReadInt(), 1);
    EXPECT_EQ(in.ReadInt(), 2);  // read without selecting the slot: one stream
    EXPECT_EQ(in.ReadInt(), 3);
}

TEST(TIO, MemoryBlockHoldsExactlyTheStreamAfterCloseAndStrip)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
    TIO out;
    out.AttachBuffer2(block);
    out.Open();
    std::string big(5000, 'z');
    out.WriteString(nullptr, big);  // grows the block past its first 1024 bytes
    out.Close();
    out.Strip();
    // The block grew, yet the handle is the one passed in, so the caller's copy stays valid.
    EXPECT_EQ(out.GetBuffer(), block);
    // The size is one leading byte, four length bytes and 5,000 characters, 5,005 in all, with
    // nothing left of the spare room.
    EXPECT_EQ(GlobalSize(block), 1u + 4u + 5000u);

    // A block with zero padding after the data (as first allocated) ends cleanly.
    HGLOBAL padded = GlobalAlloc(GHND, 1024);
    TIO w;
    w.AttachBuffer2(padded);
    w.Open();
    w.WriteInt(nullptr, 9);
    w.Close();
    TIO r;
    r.AttachBuffer2(padded);
    r.Open();
    EXPECT_EQ(r.ReadInt(), 9);
    // The block was closed but not stripped, so zero bytes follow the item; they must read as the
    // end of the data, not as another item.
    EXPECT_THROW(r.ReadInt(), TXIO);
    // All three objects let go of their blocks before the handles are freed.
    r.DetachAll();
    w.DetachAll();
    out.DetachAll();
    GlobalFree(padded);
    GlobalFree(block);
}

TEST(TIO, MemBlockItemsRoundTrip)
{
    HGLOBAL pic = GlobalAlloc(GHND, 3);
    // The memory is movable, so it must be locked to get a pointer and unlocked again afterwards.
    std::memcpy(GlobalLock(pic), "DIB", 3);
    GlobalUnlock(pic);
    std::stringstream s;
    TIO out;
    out.AttachOutStream(0, &s);
    out.WriteMemBlock(nullptr, pic);
    // A null handle is written as an item of no bytes, which keeps the reader in step; it comes
    // back as a block of size 0.
    out.WriteMemBlock(nullptr, nullptr);
    TIO in;
    in.AttachInStream(0, &s);
    // ReadMemBlock returns a newly made block that belongs to the caller, so both results are
    // freed below along with the original.
    HGLOBAL back = in.ReadMemBlock();
    ASSERT_EQ(GlobalSize(back), 3u);
    EXPECT_EQ(std::memcmp(GlobalLock(back), "DIB", 3), 0);
    GlobalUnlock(back);
    HGLOBAL empty = in.ReadMemBlock();
    EXPECT_EQ(GlobalSize(empty), 0u);
    GlobalFree(back);
    GlobalFree(empty);
    GlobalFree(pic);
}

} // namespace

}  // namespace tio_test
