/*
 * Checks the label file format, an INI-like text whose keys are numbered by position. SetSection
 * picks the section and the key prefix, and each write, read or skipped topic then takes the next
 * number, so a reader must make the same sequence of calls as the writer. Streams and counters
 * open a numbering of their own within a section. The tests write files under the test home,
 * compare the text or read it back, and then cover broken input and a save that fails.
 */
#include "components/lgood/TProfileIO.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace t_profile_io_test {

namespace {

TEST(TProfileIO, FirstItemOfGeneralIsTheMagicKeyAndOthersArePositional)
{
    std::string path = testsupport::HomePath("a.lbt");
    {
        TProfileIO io(path);
        io.SetSection("GENERAL", "label");
        io.SetVersion(29);
        io.WriteCString(nullptr, "LumoLabel");
        io.WriteInt(nullptr, 29);
        // Values written while stream 5 is current are numbered apart, from 1 again, under the
        // prefix labelS5_.
        io.SetCurrentStream(5);
        io.WriteInt("FormatLevel", 20);
        io.ResetCurrentStream();
        io.Close();
    }
    std::string text = testsupport::ReadFile(path);
    // The magic key counts as position 1 although it carries no number, so the value after it is
    // label2.
    EXPECT_EQ(text, "[GENERAL]\r\nMagic=\"LumoLabel\"\r\nlabel2=29\r\nlabelS5_1.FormatLevel=20\r\n\r\n");
}

TEST(TProfileIO, SkippedTopicsKeepLaterKeysAligned)
{
    // A writer skips two topics where an optional pair is absent; the keys
    // after it are the same as when the pair is present.
    std::string withPair = testsupport::HomePath("with.lbt");
    std::string withoutPair = testsupport::HomePath("without.lbt");
    {
        TProfileIO a(withPair);
        a.SetSection("VARIABLE1", "var");
        a.WriteInt("InPicType", 4);
        a.WriteCString("InSymbol", "EUR");
        a.WriteInt("InPlacement", 1);
        a.WriteInt("Next", 7);
        a.Close();
        TProfileIO b(withoutPair);
        b.SetSection("VARIABLE1", "var");
        b.WriteInt("InPicType", 1);
        // InPicType took number 1 and the two skipped topics take 2 and 3, so Next becomes var4 as
        // in the full file.
        b.GetNextTopic();
        b.GetNextTopic();
        b.WriteInt("Next", 7);
        b.Close();
    }
    EXPECT_NE(testsupport::ReadFile(withPair).find("var4.Next=7"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(withoutPair).find("var4.Next=7"), std::string::npos);
    // Reads pass no key name, only the position decides; without the two skips the second read
    // would look for var2.
    TProfileIO r(withoutPair);
    r.SetSection("VARIABLE1", "var");
    EXPECT_EQ(r.ReadInt(), 1);
    r.GetNextTopic();
    r.GetNextTopic();
    EXPECT_EQ(r.ReadInt(), 7);
}

TEST(TProfileIO, CountersNumberRepeatedKeysAndSectionCopiesShareTheFile)
{
    std::string path = testsupport::HomePath("c.lbt");
    {
        TProfileIO io(path);
        io.SetSection("SETTINGS", "set");
        io.WriteUInt("nGuideLines", 2);
        // The whole counter takes one position of the section, here 2. Inside it the keys run on
        // across the loop: two rounds of two values give set2C3_1 to set2C3_4, and the next plain
        // key is set3.
        io.StartCounter(3);
        for (int i = 0; i < 2; ++i) {
            io.WriteBool("GuideLineHor", i == 0);
            io.WriteLong("GuideLinePos", 1000 * (i + 1));
        }
        io.StopCounter();
        io.WriteInt("after", 1);
        {
            // The copy has its own section and numbering but adds to the same file, and the Close
            // of the first object below writes out both.
            TProfileIO section(io);  // a section stream of the same file
            section.SetSection("RECTANGLE1", "rect");
            section.WriteInt("ID", 12);
        }
        io.Close();
    }
    std::string text = testsupport::ReadFile(path);
    EXPECT_NE(text.find("set2C3_1.GuideLineHor=1"), std::string::npos);
    EXPECT_NE(text.find("set2C3_4.GuideLinePos=2000"), std::string::npos);
    EXPECT_NE(text.find("set3.after=1"), std::string::npos);
    EXPECT_NE(text.find("[RECTANGLE1]\r\nrect1.ID=12"), std::string::npos);

    TProfileIO in(path);
    in.SetSection("SETTINGS", "set");
    EXPECT_EQ(in.ReadUInt(), 2u);
    // The reader has to start and stop the counter at the same places as the writer, or it would
    // look for set2 instead of set2C3_1.
    in.StartCounter(3);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadLong(), 1000);
    EXPECT_FALSE(in.ReadBool());
    EXPECT_EQ(in.ReadLong(), 2000);
    in.StopCounter();
    EXPECT_EQ(in.ReadInt(), 1);
    TProfileIO section(in);
    section.SetSection("rectangle1", "rect");  // sections ignore letter case
    EXPECT_EQ(section.ReadInt(), 12);
}

TEST(TProfileIO, TwoListsUnderOneCounterNumberKeepTheirOwnKeys)
{
    std::string path = testsupport::HomePath("lists.lbt");
    {
        TProfileIO io(path);
        io.SetSection("CONC1", "concf");
        // Both lists use counter number 1, but the section position in the key tells them apart:
        // Count is at 1 and 3, so the IDs fall under concf2C1_ and concf4C1_. The values 1, 2 and
        // 11, 12 would show a mix-up.
        for (int list = 0; list < 2; ++list) {
            io.WriteInt("Count", 2);
            io.StartCounter(1);
            io.WriteInt("ID", 10 * list + 1);
            io.WriteInt("ID", 10 * list + 2);
            io.StopCounter();
        }
        io.Close();
    }
    TProfileIO in(path);
    in.SetSection("CONC1", "concf");
    for (int list = 0; list < 2; ++list) {
        EXPECT_EQ(in.ReadInt(), 2);
        in.StartCounter(1);
        EXPECT_EQ(in.ReadInt(), 10 * list + 1);
        EXPECT_EQ(in.ReadInt(), 10 * list + 2);
        in.StopCounter();
    }
}

TEST(TProfileIO, MissingKeysAndMalformedValuesThrowClearErrors)
{
    std::string path = testsupport::HomePath("m.lbt");
    testsupport::WriteFile(path, "[GENERAL]\r\nMagic=\"LumoLabel\"\r\nlabel2=twelve\r\nlabel3=\"unterminated\r\n");
    TProfileIO io(path);
    io.SetSection("GENERAL", "label");
    char magic[20];
    io.ReadCString(magic, sizeof magic);
    EXPECT_STREQ(magic, "LumoLabel");
    // A failed read still uses up its position: this one fails on label2, the next on label3, and
    // the third asks for label4, which does not exist.
    EXPECT_THROW(io.ReadInt(), TXIO);
    EXPECT_THROW(io.ReadString(), TXIO);
    // EXPECT_THROW cannot look at the message, which has to name the missing key.
    try {
        io.ReadInt();
        FAIL();
    } catch (const TXIO& e) {
        EXPECT_NE(std::string(e.what()).find("label4"), std::string::npos);
    }
}

TEST(TProfileIO, ABinaryFileIsRefusedAndLeftAlone)
{
    std::string path = testsupport::HomePath("bin.lbt");
    // The explicit length carries the text past the zero byte; a bare literal would end there and
    // leave nothing binary in the file.
    std::string garbage("[GENERAL]\r\nMagic=\0\x01\x02", 19);
    testsupport::WriteFile(path, garbage);
    {
        TProfileIO io(path);
        io.SetSection("GENERAL", "label");
        EXPECT_THROW(io.ReadInt(), TXIO);
    }
    // Read after the object is gone, so a write on destruction would show up as well.
    EXPECT_EQ(testsupport::ReadFile(path), garbage);
}

TEST(TProfileIO, AFailedSaveKeepsTheOldFile)
{
    // The target's folder is a plain file, so no temporary file can be made.
    std::string blocker = testsupport::HomePath("notafolder");
    testsupport::WriteFile(blocker, "x");
    TProfileIO io(blocker + "/label.lbt");
    io.SetSection("GENERAL", "label");
    // Writing succeeds even with an impossible path; the error comes only from Close, so a caller
    // has to close explicitly to learn of it.
    io.WriteInt(nullptr, 1);
    EXPECT_THROW(io.Close(), TXIO);
    EXPECT_EQ(testsupport::ReadFile(blocker), "x");
}

} // namespace

}  // namespace t_profile_io_test
