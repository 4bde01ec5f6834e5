// TIO over the streams of a compound file, as label files use it.
#include "components/lgood/TIO.h"
#include "platform/win/storage/CompoundFile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <istream>
#include <map>
#include <ostream>

namespace tio_compound_file_test {

namespace {

// A few of the label file's named streams by slot.
const std::map<int, const char*> kSlots = {
    {0, "Contents"}, {1, "V30 Data"}, {17, "V33 Data"}, {19, "V36 Data"}, {46, "GS1 128 CheckDigit Stream Data"}};

void WriteLabelLike(const std::string& path)
{
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    std::map<int, std::unique_ptr<std::ostream>> streams;
    TIO io;
    for (const auto& [slot, name] : kSlots) {
        streams[slot] = file->Root().CreateStream(name);
        ASSERT_TRUE(streams[slot]);
        io.AttachOutStream(slot, streams[slot].get());
    }
    io.Open();
    io.WriteCString(nullptr, "LumoPower");
    io.WriteInt(nullptr, 29);
    io.SetCurrentStream(19);
    io.WriteContents("Prefix", TLumoContents(u"\u20AC "));
    io.ResetCurrentStream();
    io.SetCurrentStream(46);
    io.WriteBool(nullptr, true);
    io.ResetCurrentStream();
    io.WriteString(nullptr, "after the sub-streams");
    io.Close();
    io.DetachAll();
    streams.clear();
    ASSERT_TRUE(file->Commit(&error)) << error;
}

TEST(TIOCompoundFile, ItemsRoundTripThroughNamedStreamsAndAbsentStreamsKeepDefaults)
{
    std::string path = testsupport::HomePath("label.lbl");
    WriteLabelLike(path);

    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_TRUE(file) << error;
    // Attach what the file has, leaving out stream 46 as an older file would lack it.
    std::map<int, std::unique_ptr<std::istream>> streams;
    TIO io;
    for (const auto& [slot, name] : kSlots) {
        if (slot == 46)
            continue;
        streams[slot] = file->Root().OpenStreamForRead(name);
        ASSERT_TRUE(streams[slot]) << name;
        io.AttachInStream(slot, streams[slot].get());
    }
    io.Open();
    char header[10];
    io.ReadCString(header, sizeof header);
    EXPECT_STREQ(header, "LumoPower");
    EXPECT_EQ(io.ReadInt(), 29);
    io.SetCurrentStream(19);
    EXPECT_EQ(io.ReadContents().wstr(), u"\u20AC ");
    io.ResetCurrentStream();
    bool checkDigit = false;  // the default when the stream is missing
    io.SetCurrentStream(46);
    EXPECT_THROW(checkDigit = io.ReadBool(), TXIO);
    io.ResetCurrentStream();
    EXPECT_FALSE(checkDigit);
    EXPECT_EQ(io.ReadString(), "after the sub-streams");
    // Stream 17 was created but never written: it is present and empty.
    io.SetCurrentStream(17);
    EXPECT_THROW(io.ReadInt(), TXIO);

    // An independent reader lists the streams we wrote.
    std::string listing;
    ASSERT_EQ(testsupport::Run("gsf list '" + path + "'", &listing), 0) << listing;
    for (const auto& [slot, name] : kSlots)
        EXPECT_NE(listing.find(name), std::string::npos) << name;
}

} // namespace

}  // namespace tio_compound_file_test
