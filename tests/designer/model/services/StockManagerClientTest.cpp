// The stock manager client against the stand-in stock manager: every member
// the designer calls, acquiring and dropping the proxy, error reports, the
// Stock Management command and a label's stock flags.
#include "designer/model/services/TIStockManagerProxy.h"

#include "components/stockman/StockManagerServer.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/services/Utilities.h"
#include "tests/designer/MessageRecorder.h"
#include "platform/win/folders/Folders.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stock_manager_client_test {

namespace {

namespace fs = std::filesystem;

// Gives each test a registered server working on a Stocks folder under the test home. Tests that
// need no direct calls leave out Server() and go through the global StockManagerProxy.
class StockManagerClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy left bound by an earlier test would otherwise be reused, because
        // AcquireStockManager makes no second binding.
        StockManagerProxy.reset();
        // The trailing "x" is a placeholder for parent_path to strip, which leaves the Stocks
        // folder itself.
        folder = fs::path(testsupport::HomePath("Shared/Stocks/x")).parent_path().string();
        RegisterStockManagerServer(folder, std::string(KAVEX_SOURCE_DIR) + "/resources/stocks");
    }
    void TearDown() override
    {
        // The proxy is dropped before the server is unregistered, so no binding outlives the
        // registration.
        StockManagerProxy.reset();
        UnregisterStockManagerServer();
    }
    // Binds the global proxy on first use and returns a proxy built from it, so the acquisition
    // has to succeed before the dereference.
    TIStockManagerProxy Server()
    {
        EXPECT_EQ(AcquireStockManager(), 0);
        return TIStockManagerProxy(*StockManagerProxy);
    }
    std::string folder;
};

TEST_F(StockManagerClient, ListsTheStandardStocksByCategory)
{
    TIStockManagerProxy server = Server();
    std::string list;
    ASSERT_EQ(server.GetStockList(list), 0);
    EXPECT_EQ(ReadStockNameList(list), (std::vector<std::string>{"Roll labels", "Product labels"}));
    ASSERT_EQ(server.GetStockInfo("Product labels", list), 0);
    EXPECT_EQ(ReadStockNameList(list), (std::vector<std::string>{"Product 60 x 40 mm with logo", "Tag 2 x 1 in"}));
    std::string untouched = "kept";
    // A failing call returns a nonzero result and leaves the output string alone; the error id and
    // text are then asked for separately.
    EXPECT_NE(server.GetStockInfo("No such", untouched), 0);
    EXPECT_EQ(untouched, "kept") << "a failed list is not read";
    EXPECT_EQ(server.GetLastErrorId(), StockMessageUnknownStock);
    EXPECT_NE(server.GetLastErrorText().find("No such"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/Stocks.db")) << "seeded into the shared folder";
}

TEST_F(StockManagerClient, WritesCompanionFilesOnlyWhenNamed)
{
    TIStockManagerProxy server = Server();
    // Without file names the definition still says that the stock has a background picture, but
    // carries no BgPic path, so the lookup falls back to "none".
    const std::string plain = server.GetStockSettings("Product labels", "Product 60 x 40 mm with logo", "", "");
    EXPECT_EQ(TStockDefinitionText(plain).Int("HasBgPic", 0), 1);
    EXPECT_EQ(TStockDefinitionText(plain).Text("BgPic", "none"), "none");
    std::string text, devMode, picture;
    // Both paths are filled in by the call, and the caller has to delete the files afterwards. The
    // definition's BgPic entry must name the same file as the picture path.
    ASSERT_TRUE(FetchStockDefinition("Product labels", "Product 60 x 40 mm with logo", true, text, &devMode, &picture));
    EXPECT_EQ(TStockDefinitionText(text).Text("BgPic", ""), picture);
    EXPECT_GT(fs::file_size(picture), 100u) << "the picture was copied";
    // file_size throws for a missing file, so this also shows that an empty settings file was
    // created.
    EXPECT_EQ(fs::file_size(devMode), 0u) << "the stock has no printer settings";
    DeleteStockCompanionFile(devMode);
    DeleteStockCompanionFile(picture);
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(StockManagerClient, AnUnknownStockIsReportedWithOneDetailPairAndNoFileLeft)
{
    testsupport::TMessageRecorder messages;
    ASSERT_EQ(AcquireStockManager(), 0);
    // Counts the entries of the temporary folder; the same count after the failed fetch shows that
    // no companion file stayed behind. A directory iterator can be walked only once, so each count
    // makes a new one.
    const size_t before = std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator());
    std::string text = "old", devMode, picture;
    EXPECT_FALSE(FetchStockDefinition("Roll labels", "Nothing", true, text, &devMode, &picture));
    // Unlike GetStockInfo, which keeps the caller's string on failure, this call clears the old
    // text.
    EXPECT_EQ(text, "");
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{StockMessageUnknownStock}));
    EXPECT_NE(messages.Shown[0].details.find("Nothing"), std::string::npos);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator())), before);
}

TEST_F(StockManagerClient, CountsPrintedLabelsAndSaysWhenTheNoticeIsDue)
{
    TIStockManagerProxy server = Server();
    const char* c = "Roll labels";
    const char* n = "Shipping 100 x 150 mm";
    // The counts add up over the calls: 600 + 399 = 999 gives no notice, one more reaches 1000 and
    // returns 1, and the next five make 1005 and return 0 again.
    EXPECT_EQ(server.CheckStock(c, n, 600), 0);
    EXPECT_EQ(server.CheckStock(c, n, 399), 0);
    EXPECT_EQ(server.CheckStock(c, n, 1), 1) << "the 1000th label";
    EXPECT_EQ(server.CheckStock(c, n, 5), 0);
    EXPECT_EQ(server.ShowStockNotice(0, c, n), 0) << "no window without a display";
    EXPECT_EQ(server.ShowManager(0), 0);
    // The total is written to the database and is not reset when the notice falls due.
    EXPECT_NE(testsupport::ReadFile(folder + "/Stocks.db").find("Printed=1005"), std::string::npos);
}

TEST_F(StockManagerClient, ADamagedDatabaseRefusesToStartAndTheNextUseBindsAgain)
{
    testsupport::WriteFile(folder + "/Stocks.db", "[Stock]\nName=lost\n");
    testsupport::TMessageRecorder messages;
    EXPECT_NE(AcquireStockManager(), 0);
    EXPECT_EQ(StockManagerProxy, nullptr);
    EXPECT_EQ(messages.Numbers(), (std::vector<int>{StockMessageDatabaseDamaged}));
    // The damaged file must stay exactly as it was; only after it is removed does the next
    // acquisition seed a new one.
    EXPECT_EQ(testsupport::ReadFile(folder + "/Stocks.db"), "[Stock]\nName=lost\n");
    fs::remove(folder + "/Stocks.db");
    EXPECT_EQ(AcquireStockManager(), 0) << "seeded anew";
    EXPECT_EQ(AcquireStockManager(), 0) << "no second binding";
}

TEST_F(StockManagerClient, AMissingServerShowsNothing)
{
    // Undoes the registration made in SetUp; TearDown unregisters once more, so a repeated call
    // has to be harmless.
    UnregisterStockManagerServer();
    testsupport::TMessageRecorder messages;
    // A server that is not registered gives this result without a message, whereas a damaged
    // database is reported to the user.
    EXPECT_EQ(AcquireStockManager(), -666);
    EXPECT_FALSE(RunStockManagement(0));
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(StockManagerClient, TheLabelTakesTheCountedFlagOfItsStock)
{
    TLabel label;
    label.Settings.StockLocation = "Roll labels";
    label.Settings.StockName = "Shipping 100 x 150 mm";
    // The test never acquires the proxy itself; setting the location and name is all the label
    // needs for the lookup.
    label.ApplyStockFlags();
    EXPECT_EQ(label.Settings.StockFlag10, 1);
    label.Settings.StockName = "Address 2 across 50 x 25 mm";
    // The flag was 1 from the first stock, so the 0 shows that it is written for uncounted stocks
    // too, not merely set for counted ones.
    label.ApplyStockFlags();
    EXPECT_EQ(label.Settings.StockFlag10, 0);
}

} // namespace

}  // namespace stock_manager_client_test
