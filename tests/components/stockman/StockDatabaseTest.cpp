/*
 * Checks the stock database at three levels: its text form, the folder it is kept in, and the
 * words in which a stock is shown. The text tests parse a sample, write it and parse it again,
 * then feed in damaged texts that must be refused with a line number. The store tests work in
 * folders below the test home, where the first load copies a seed and later changes go through
 * Update. A database that cannot be parsed must survive both Load and Update unchanged. The
 * summary tests build records by hand and compare the whole text.
 */
#include "components/stockman/StockDatabase.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stock_database_test {

namespace {

namespace fs = std::filesystem;

// The first stock has a category with a comma, quotes and a slash, the characters most likely to
// upset a parser. A Key value contains an equals sign of its own, so a line may be split only at
// its first one: Key=UnitType=3 yields UnitType=3.
const char* const Sample = "; comment\n\n[Stock]\nCategory=Roll, \"quoted\" / slashed\nName=A\nPrinted=5\n"
                           "NoticeEvery=10\nDevModeFile=a.dm\nKey=UnitType=3\nKey=ULabelSizeX=50\n"
                           "[Stock]\nCategory=Sheets\nName=B\nKey=WEBX=3\n";

TEST(StockDatabase, ReadsWhatItWritesWithNamesHoldingQuotesCommasAndSlashes)
{
    TStockDatabase db;
    std::string error;
    ASSERT_TRUE(ParseStockDatabase(Sample, db, error)) << error;
    ASSERT_EQ(db.Stocks.size(), 2u);
    EXPECT_EQ(db.Stocks[0].Category, "Roll, \"quoted\" / slashed");
    EXPECT_EQ(db.Stocks[0].Printed, 5);
    EXPECT_EQ(db.Stocks[0].DevModeFile, "a.dm");
    // The definition lines keep their order.
    EXPECT_EQ(db.Stocks[0].Lines, (std::vector<std::string>{"UnitType=3", "ULabelSizeX=50"}));
    EXPECT_EQ(db.Categories(), (std::vector<std::string>{"Roll, \"quoted\" / slashed", "Sheets"}));
    TStockDatabase again;
    ASSERT_TRUE(ParseStockDatabase(WriteStockDatabase(db), again, error)) << error;
    // Comparing the two written texts covers whatever fields the writer puts out, without naming
    // them one by one.
    EXPECT_EQ(WriteStockDatabase(again), WriteStockDatabase(db));
    EXPECT_NE(again.Find("Sheets", "B"), nullptr);
    // A name alone is not enough: A exists, but in the other category.
    EXPECT_EQ(again.Find("Sheets", "A"), nullptr);
}

struct DamageCase {
    // Becomes the end of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* text;
    // Looked for anywhere in the error message, so the rest of the wording is free to change.
    const char* line;
};

class StockDatabaseDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StockDatabaseDamage, IsRefusedWithTheLineAndNothingKept)
{
    TStockDatabase db;
    std::string error;
    EXPECT_FALSE(ParseStockDatabase(GetParam().text, db, error));
    // The first stock of some of these texts is sound, yet it must not be left in the database
    // either.
    EXPECT_TRUE(db.Stocks.empty());
    EXPECT_NE(error.find(GetParam().line), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StockDatabaseDamage,
    ::testing::Values(DamageCase{"valueOutsideStock", "Name=A\n", "line 1"},
                      DamageCase{"noCategory", "[Stock]\nName=A\n[Stock]\nCategory=C\nName=B\n", "line 3"},
                      DamageCase{"duplicate", "[Stock]\nCategory=C\nName=A\n[Stock]\nCategory=C\nName=A\n", "line 7"},
                      DamageCase{"badCount", "[Stock]\nCategory=C\nName=A\nPrinted=-1\n", "line 4"},
                      DamageCase{"hugeCount", "[Stock]\nCategory=C\nName=A\nNoticeEvery=99999999999\n", "line 4"},
                      DamageCase{"fileInOtherFolder", "[Stock]\nCategory=C\nName=A\nPictureFile=../x\n", "line 4"},
                      DamageCase{"keyWithoutEquals", "[Stock]\nCategory=C\nName=A\nKey=nothing\n", "line 4"},
                      DamageCase{"unknownKey", "[Stock]\nCategory=C\nName=A\nColour=red\n", "line 4"},
                      DamageCase{"notAKey", "[Stock]\ngarbage\n", "line 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StockStore, SeedsFromTheStandardStocksOnceAndWritesChangesWhole)
{
    // The x is only a placeholder: parent_path drops it and leaves the folder.
    const std::string seed = testsupport::HomePath("seed/x");
    fs::remove(seed);
    const std::string seedFolder = fs::path(seed).parent_path().string();
    testsupport::WriteFile(seedFolder + "/Stocks.db", Sample);
    // The sample names this file as DevModeFile, so seeding has to bring it along with the
    // database.
    testsupport::WriteFile(seedFolder + "/a.dm", "DEVMODE");
    const std::string folder = testsupport::HomePath("Shared/Stocks/x");
    const std::string dbFolder = fs::path(folder).parent_path().string();
    TStockStore store(dbFolder, seedFolder);
    TStockDatabase db;
    std::string error;
    ASSERT_TRUE(store.Load(db, error)) << error;
    EXPECT_EQ(db.Stocks.size(), 2u);
    EXPECT_EQ(testsupport::ReadFile(dbFolder + "/a.dm"), "DEVMODE");
    // A change is written; the seed is not read again.
    ASSERT_TRUE(store.Update(
        [](TStockDatabase& d) {
            d.Stocks[1].Printed = 42;
            return true;
        },
        error))
        << error;
    // From here on reading the seed would fail, so the successful load proves that the folder's
    // own database is used.
    testsupport::WriteFile(seedFolder + "/Stocks.db", "garbage");
    TStockDatabase after;
    ASSERT_TRUE(store.Load(after, error)) << error;
    EXPECT_EQ(after.Stocks[1].Printed, 42);
    // Only the database, the copied file and the lock may remain; a temporary file from writing
    // would be found here.
    for (const auto& entry : fs::directory_iterator(dbFolder))
        EXPECT_TRUE(entry.path().filename() == "Stocks.db" || entry.path().filename() == "a.dm" ||
                    entry.path().filename() == "Stocks.lock")
            << "left behind: " << entry.path();
}

TEST(StockStore, ADamagedDatabaseIsReportedAndNeverOverwritten)
{
    const std::string folder = fs::path(testsupport::HomePath("Shared/Stocks/x")).parent_path().string();
    testsupport::WriteFile(folder + "/Stocks.db", "[Stock]\nName=only a name\n");
    TStockStore store(folder, std::string());
    TStockDatabase db;
    std::string error;
    EXPECT_FALSE(store.Load(db, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    // The callback agrees to the change, so the refusal must come from the damaged text and not
    // from the callback.
    EXPECT_FALSE(store.Update([](TStockDatabase&) { return true; }, error));
    EXPECT_EQ(testsupport::ReadFile(folder + "/Stocks.db"), "[Stock]\nName=only a name\n");
}

} // namespace

namespace {

// The stock manager shows a stock in words, not its definition lines: in the
// definition's unit, or in millimetres from hundredths where it gives no
// unit values.
TEST(StockSummary, ReadsAsWordsInTheDefinitionsUnit)
{
    TStockRecord roll;
    roll.Printed = 12;
    roll.NoticeEvery = 1000;
    // The values with a leading U are already in the unit of UnitType, here millimetres, and are
    // shown as they stand. Without gap keys there is no line for gaps.
    roll.Lines = {"UnitType=3",      "Sheets=0",        "UPaperSizeX=100", "UPaperSizeY=150",
                  "ULabelSizeX=100", "ULabelSizeY=150", "WEBX=1",          "WEBY=1",
                  "Description=Shipping labels", "Author=Kavex"};
    EXPECT_EQ(StockSummary(roll), "Shipping labels\nPaper: 100 x 150 mm, a roll\nLabels: 100 x 150 mm, 1 across, 1 "
                                  "down\nAuthor: Kavex\nPrinted: 12 labels, a notice every 1000\n");
    TStockRecord sheet;
    // No U values, so hundredths of a millimetre are converted: 3710 becomes 37.1 and 250 becomes
    // 2.5. The missing GapY is shown as 0 because GapX is given, and the line without an equals
    // sign is passed over.
    sheet.Lines = {"Sheets=1", "PaperSizeX=21000", "PaperSizeY=29700", "LabelSizeX=7000", "LabelSizeY=3710",
                   "GapX=250", "WEBX=3", "WEBY=8", "Key without value"};
    EXPECT_EQ(StockSummary(sheet), "Paper: 210 x 297 mm, sheets\nLabels: 70 x 37.1 mm, 3 across, 8 down\nGaps: 2.5 mm "
                                   "across, 0 down\nPrinted: 0 labels\n");
    TStockRecord inCentimetres;
    // Both forms are present and the U values win: 5 x 2.5 in centimetres, not 50 x 25 in
    // millimetres.
    inCentimetres.Lines = {"UnitType=0", "ULabelSizeX=5", "ULabelSizeY=2.5", "LabelSizeX=5000", "LabelSizeY=2500"};
    EXPECT_EQ(StockSummary(inCentimetres), "Labels: 5 x 2.5 cm\nPrinted: 0 labels\n");
}

} // namespace

}  // namespace stock_database_test
