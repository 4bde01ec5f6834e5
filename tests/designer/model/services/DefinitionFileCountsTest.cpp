// Counts read from damaged definition files: start-up reads the entries the
// file really holds, whatever count it announces, and neither fails nor
// stalls.
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TLumoProfile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace definition_file_counts_test {

namespace {

// Gives the tests a Shared directory below the test home and a run log, and clears the global
// lists that ReadPicturesDef and ReadEuroDef fill, so that no test sees entries read by another.
class DefinitionFileCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared_ = testsupport::Home() + "/Shared";
        RunLogFileName = testsupport::Home() + "/run.log";
        DropProfileCache();
    }
    void TearDown() override
    {
        RunLogFileName.clear();
        DefaultPictures.clear();
        EuroCurrencies.clear();
        // The count is a variable of its own beside the vector, so clearing the list does not
        // reset it.
        EuroCurrencyCount = 0;
        DropProfileCache();
    }
    // Writes the file first and drops the profile cache afterwards. Tests call this repeatedly
    // with the same name, and a profile cached from the previous content must not answer the next
    // read.
    void Put(const std::string& name, const std::string& bytes)
    {
        testsupport::WriteFile(shared_ + "/" + name, bytes);
        DropProfileCache();
    }
    std::string shared_;
};

// Inputs that once made the start-up ask for gigabytes or loop for hours.
struct DamagedFile {
    const char* input;   // in tests/data/fuzz-regressions
    const char* name;    // read as
    // An upper bound on the list size, not a count of entries: gaps are filled with defaults, so a
    // file holding entries 1 and 3 gives a list of 3. With 0 the list must stay empty.
    size_t most;         // the highest entry number it holds
};

class DamagedDefinitionFile : public DefinitionFileCounts, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedDefinitionFile, IsReadQuicklyAsFarAsItGoes)
{
    const DamagedFile& c = GetParam();
    // The sample is stored under the name the reader looks for, since the readers take just the
    // directory.
    Put(c.name, testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/" + c.input));
    // A steady clock, so that a change of the system time during the read cannot distort the
    // measured duration.
    const auto start = std::chrono::steady_clock::now();
    if (std::string(c.name) == "EURO.DEF") {
        ASSERT_NO_THROW(ReadEuroDef(shared_));
        EXPECT_LE(EuroCurrencies.size(), c.most);
        // The announced count must not survive in EuroCurrencyCount: code looping up to it would
        // run past the end of the vector.
        EXPECT_EQ(size_t(EuroCurrencyCount), EuroCurrencies.size());
    } else {
        ASSERT_NO_THROW(ReadPicturesDef(shared_));
        EXPECT_LE(DefaultPictures.size(), c.most);
    }
    // Checked after the read returns, so a slow read fails here, whereas an endless one would hang
    // the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Regressions, DamagedDefinitionFile, ::testing::Values(
    DamagedFile{"EURO-def-count-huge", "EURO.DEF", 0},
    DamagedFile{"EURO-def-count-8888888-hang", "EURO.DEF", 0},
    DamagedFile{"EURO-def-fuzz-alloc-crash", "EURO.DEF", 39},
    DamagedFile{"PICTURES-def-count-huge", "PICTURES.DEF", 0},
    DamagedFile{"PICTURES-def-fuzz-count-hang", "PICTURES.DEF", 21}));

TEST_F(DefinitionFileCounts, ACountBeyondThePicturesPresentReadsThoseAndLogsIt)
{
    // Announces 40, but the highest entry number in the section is 3, so three pictures result.
    // Picture9 sits in another section; were it counted, the list would grow to 9.
    Put("PICTURES.DEF", "[Default pictures]\r\nNumber of pictures=40\r\n"
                        "PictureType1=1\r\nPicture1=DD.MM.YYYY\r\nJustOutput1=0\r\n"
                        // entry 2 is missing: it keeps its defaults, as before
                        "PictureType3=3\r\nPicture3=999.99\r\nJustOutput3=1\r\n"
                        "[Other]\r\nPicture9=not of this section\r\n");
    ReadPicturesDef(shared_);
    ASSERT_EQ(DefaultPictures.size(), 3u);
    EXPECT_EQ(DefaultPictures[0]->Picture, "DD.MM.YYYY");
    // Entry 2 still takes its place in the list, which keeps picture 3 at index 2. The log's "3
    // present" is therefore the highest number found, although just two entries are written out.
    EXPECT_EQ(DefaultPictures[1]->PictureType, 0);
    EXPECT_EQ(DefaultPictures[1]->Picture, "");
    EXPECT_EQ(DefaultPictures[2]->Picture, "999.99");
    EXPECT_TRUE(DefaultPictures[2]->OutputOnly);
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find("PICTURES.DEF: 40 pictures announced, 3 present"),
              std::string::npos);

    // A count below the entries present still reads only that many.
    Put("PICTURES.DEF", "[Default pictures]\r\nNumber of pictures=1\r\nPicture1=A\r\nPicture2=B\r\n");
    ReadPicturesDef(shared_);
    ASSERT_EQ(DefaultPictures.size(), 1u);
    EXPECT_EQ(DefaultPictures[0]->Picture, "A");
}

TEST_F(DefinitionFileCounts, ACountBeyondTheCurrenciesPresentReadsThose)
{
    // The count is the largest 32-bit signed value, yet two currencies are read. Section names
    // match without regard to case, so [currency2] is entry 2, while [CURRENCY02] neither replaces
    // it nor adds a third.
    Put("EURO.DEF", "[GENERAL]\r\nnCurrencies=2147483647\r\n"
                    "[CURRENCY1]\r\nName=Euro\r\nRate=1\r\n"
                    "[currency2]\r\nName=Swiss franc\r\nSymbol=CHF\r\nRate=0.93\r\n"
                    "[CURRENCY02]\r\nName=not entry 2\r\n");
    ReadEuroDef(shared_);
    ASSERT_EQ(EuroCurrencyCount, 2);
    ASSERT_EQ(EuroCurrencies.size(), 2u);
    // The first currency has no Symbol key, so its name is used as the symbol.
    EXPECT_EQ(EuroCurrencies[0].Symbol, "Euro");
    EXPECT_EQ(EuroCurrencies[1].Name, "Swiss franc");
    EXPECT_DOUBLE_EQ(EuroCurrencies[1].Rate, 0.93);

    // Negative and zero counts read nothing.
    for (const char* count : {"0", "-5"}) {
        // CURRENCY1 is present both times, so the empty result comes from the count alone. The two
        // currencies read above must be gone as well, which shows that a read replaces the old
        // list even when it finds nothing to add.
        Put("EURO.DEF", std::string("[GENERAL]\r\nnCurrencies=") + count + "\r\n[CURRENCY1]\r\nName=Euro\r\n");
        ReadEuroDef(shared_);
        EXPECT_EQ(EuroCurrencyCount, 0) << count;
        EXPECT_TRUE(EuroCurrencies.empty()) << count;
    }
}

} // namespace

}  // namespace definition_file_counts_test
