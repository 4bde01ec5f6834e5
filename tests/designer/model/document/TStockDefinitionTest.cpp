// The stock definition a label takes from the stock manager, and what the
// label reader makes of its keys.
#include "tests/designer/LabelStreamTestSupport.h"

#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/document/TStockDefinitionText.h"
#include "designer/model/services/Utilities.h"
#include "tests/designer/MessageRecorder.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"

#include <filesystem>

namespace t_stock_definition_test {

namespace {

using namespace streamtest;

// Stands in for the outside stock manager.
struct StockServer {
    std::string definition;
    int calls = 0;
    std::string printerFile, pictureFile;
};

class FakeStockManager : public TAutoObject {
public:
    explicit FakeStockManager(StockServer* server) : server_(server) {}
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        switch (dispid) {
        case 5:
            return TAutoValue::FromI4(1);
        case TIStockManagerProxy::GetStockSettingsMember:
            ++server_->calls;
            server_->printerFile = WideToAnsi(args[2]->bstr);
            server_->pictureFile = WideToAnsi(args[3]->bstr);
            args[4]->bstr = AnsiToWide(server_->definition);
            return TAutoValue::FromI4(0);
        case TIStockManagerProxy::GetLastErrorIdMember:
            return TAutoValue::FromI4(7700);
        case TIStockManagerProxy::GetLastErrorTextMember:
            args[0]->bstr = u"The stock database is locked.";
            return TAutoValue::FromI4(0);
        default:
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "unknown member");
        }
    }

private:
    StockServer* server_;
};

class StockDefinition : public StreamFixture {
protected:
    void SetUp() override
    {
        StreamFixture::SetUp();
        StockManagerProxy.reset();
    }
    void TearDown() override
    {
        StockManagerProxy.reset();
        UnregisterAutoClass(StockManagerProgId);
        StreamFixture::TearDown();
    }
    void InstallServer()
    {
        StockServer* server = &server_;
        RegisterAutoClass(StockManagerProgId, [server] { return std::make_shared<FakeStockManager>(server); });
    }
    // A label of 40 x 25 mm that uses the stock "Roll", saved and read
    // back into back.
    bool SaveAndRead(TLabel& back)
    {
        TLabel label;
        StockLabel(label);
        Write(label, Form::Slots, store_);
        return Read(back, Form::Slots, store_);
    }
    void StockLabel(TLabel& label)
    {
        label.Settings.StockName = "Roll";
        label.Settings.StockLocation = "Shelf";
        label.Settings.UsesStock = 1;
        label.Settings.LabelSize = {4000, 2500};
        label.Settings.SetupUnits(label);
    }
    StockServer server_;
    TStore store_;
};

// Without a stock manager the label opens as saved.
TEST_F(StockDefinition, ALabelWhoseStockCannotBeFetchedOpensAsSaved)
{
    TLabel back;
    ASSERT_TRUE(SaveAndRead(back)) << back.LastStreamError;
    EXPECT_EQ(back.Settings.LabelSize, (TSizePair{4000, 2500}));
    EXPECT_EQ(back.Settings.StockFlag10, 0);
    std::string text = "kept";
    EXPECT_FALSE(back.GetStockDefinition(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(StockManagerProxy, nullptr);
}

TEST_F(StockDefinition, TheStocksKeysOverrideTheFile)
{
    InstallServer();
    server_.definition = "UnitType=3\r\nULabelSizeX=55.5\r\nULabelSizeY=30\r\nWEBX=2\r\nWEBY=1\r\n"
                         "UGapX=2\r\nSheets=1\r\nPrnDevice=Stock Printer\r\nDefaultQuantity=12\r\nOrientation=2\r\n";
    TLabel back;
    ASSERT_TRUE(SaveAndRead(back)) << back.LastStreamError;
    EXPECT_EQ(back.Settings.LabelSize, (TSizePair{5550, 3000}));
    EXPECT_EQ(back.Settings.LabelCount, (TSizePair{2, 1}));
    EXPECT_EQ(back.Settings.Gap.X, 200);
    EXPECT_EQ(back.Settings.Sheets, 1);
    // No "StockFlags": every group applies and the stock is checked.
    EXPECT_EQ(back.Settings.StockFlag10, 1);
    EXPECT_EQ(back.GetPrinter().DeviceName, "Stock Printer");
    EXPECT_NE(back.StoredPrinterName, "Stock Printer");
    EXPECT_EQ(back.Settings.DefaultQuantity, 12);
    EXPECT_EQ(back.Orientation, 2);
    // The two temporary files are gone after reading.
    EXPECT_FALSE(server_.printerFile.empty());
    EXPECT_FALSE(std::filesystem::exists(server_.printerFile));
    EXPECT_FALSE(std::filesystem::exists(server_.pictureFile));
}

// Stocks whose lengths lie beyond any paper (fuzz inputs: a mode byte, then
// the definition text): a label linking one reads them within the bounds
// of a stock's lengths, the corner the radius doubled.
TEST_F(StockDefinition, LengthsBeyondAnyPaperAreReadWithinTheBounds)
{
    InstallServer();
    for (const char* name : {"stock-label-size-huge.txt", "stock-preview-fuzz-overflow.bin", "stock-radius-huge.txt"}) {
        const std::string bytes =
            testsupport::ReadFile(std::string(KAVEX_TEST_DATA) + "/fuzz-regressions/" + name);
        ASSERT_GT(bytes.size(), 1u) << name;
        server_.definition = bytes.substr(1);
        TLabel back;
        ASSERT_TRUE(SaveAndRead(back)) << name << ": " << back.LastStreamError;
        const TLabelSettings& s = back.Settings;
        for (const int32_t length : {s.LabelSize.X, s.LabelSize.Y, s.LabelOffset.X, s.LabelOffset.Y, s.Gap.X,
                                     s.Gap.Y, s.PaperSize.X, s.PaperSize.Y}) {
            EXPECT_GE(length, 0) << name;
            EXPECT_LE(length, MaxStockLength) << name;
        }
        EXPECT_GE(s.Corner.X, 0) << name;
        EXPECT_EQ(s.Corner.X, 2 * s.RadiusUnits.X.GetIntValue()) << name;
    }
    // The radius of 30 km becomes the longest length; the rest stays.
    TLabel back;
    ASSERT_TRUE(SaveAndRead(back));
    EXPECT_EQ(back.Settings.Corner.X, 2 * MaxStockLength);
    EXPECT_EQ(back.Settings.LabelSize, (TSizePair{10000, 5000}));
    // Counts across and down stay between 1 and 1000, as the setup keeps them.
    server_.definition = "WEBX=2147483647\r\nWEBY=-5\r\n";
    TLabel counted;
    ASSERT_TRUE(SaveAndRead(counted));
    EXPECT_EQ(counted.Settings.LabelCount, (TSizePair{1000, 1}));
}

TEST_F(StockDefinition, StockFlagsSetTheStockCheck)
{
    InstallServer();
    struct Case {
        const char* definition;
        uint8_t flag;
    } cases[] = {{"StockFlags=16\r\n", 1}, {"StockFlags=15\r\n", 0}, {"Other=1\r\n", 0}};
    for (const Case& c : cases) {
        server_.definition = c.definition;
        TLabel label;
        StockLabel(label);
        label.Settings.StockFlag10 = 1 - c.flag;
        label.ApplyStockFlags();
        EXPECT_EQ(label.Settings.StockFlag10, c.flag) << c.definition;
    }
}

TEST_F(StockDefinition, TheStockThatMeansNoneAsksNothingAndAFailureIsReported)
{
    InstallServer();
    TLabel label;
    StockLabel(label);
    label.Settings.StockName = "<none>";
    std::string text;
    EXPECT_FALSE(label.GetStockDefinition(text));
    EXPECT_EQ(server_.calls, 0);

    label.Settings.StockName = "Roll";
    server_.definition = "*ERROR*";
    testsupport::TMessageRecorder messages;
    EXPECT_FALSE(label.GetStockDefinition(text));
    EXPECT_EQ(server_.calls, 1);
    // The stock manager's own failure is shown.
    EXPECT_EQ(messages.Numbers(), std::vector<int>{7700});
    EXPECT_TRUE(label.TempDevModeFile.empty());
    EXPECT_FALSE(std::filesystem::exists(server_.printerFile));
}

// The picture file a stock names is read, not deleted: only the files the
// label made go.
TEST_F(StockDefinition, AStockPictureFileOutsideTheLabelsOwnIsKept)
{
    InstallServer();
    const std::string picture = testsupport::HomePath("keep.bmp");
    testsupport::WriteFile(picture, "not a picture");
    server_.definition = "HasBgPic=1\r\nShouldEmbedd=1\r\nBgPic=" + picture + "\r\n";
    TLabel back;
    ASSERT_TRUE(SaveAndRead(back)) << back.LastStreamError;
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_TRUE(back.BackgroundPresent);
}

// A stock without a background picture does not refuse its labels for a
// picture file it cannot name.
TEST_F(StockDefinition, AStockWithoutBackgroundPictureOpensItsLabels)
{
    InstallServer();
    server_.definition = "HasBgPic=0\r\nShouldEmbedd=0\r\nBgPicPath=/no/such/picture.bmp\r\n";
    TLabel back;
    ASSERT_TRUE(SaveAndRead(back)) << back.LastStreamError;
    EXPECT_FALSE(back.BackgroundPresent);
    EXPECT_EQ(back.GetBackgroundPicture(), nullptr);

    // With a picture the stock names one that cannot be read: refused.
    server_.definition = "HasBgPic=1\r\nShouldEmbedd=0\r\nBgPicPath=/no/such/picture.bmp\r\n";
    TLabel refused;
    EXPECT_FALSE(Read(refused, Form::Slots, store_));
    EXPECT_EQ(refused.LastStreamMessage, LabelMessageCannotOpen);
}

TEST_F(StockDefinition, ABackgroundPictureIsPlacedByItsMode)
{
    TLabel label;
    label.PrinterScale.SetFromResolution(254, 254);  // 10 dots per mm
    label.CurrentScale = &label.PrinterScale;
    label.Settings.LabelSize = {10000, 6000};
    auto picture = std::make_unique<TGraphics>(&label, 9876);
    picture->NaturalWidth = 200;   // 2000 x 1000 label units
    picture->NaturalHeight = 100;
    picture->Rect = RECT{1, 2, 3, 4};
    label.SetBackgroundPicture(std::move(picture));
    // One device pixel in label units, as the scale gives it.
    const LONG px = LONG(100 / label.PrinterScale.dotsPerMmX);
    struct Case {
        int mode;
        int rotation;
        RECT rect;
        uint32_t sizeMode;
    } cases[] = {
        {4, 0, {px, 500 + px, 10000 - px, 5500 - px}, 1},
        {1, 0, {4000, 2500, 6000, 3500}, 2},
        {1, 90, {4500, 2000, 5500, 4000}, 2},
        {3, 0, {0, 0, 10000, 6000}, 0},
        {2, 0, {0, 0, 10000, 6000}, 0},
    };
    for (const Case& c : cases) {
        label.BackgroundMode = c.mode;
        label.GetBackgroundPicture()->Rotation = c.rotation;
        label.PlaceBackgroundPicture();
        const RECT& r = label.GetBackgroundPicture()->Rect;
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
            << "mode " << c.mode;
        EXPECT_EQ(label.GetBackgroundPicture()->SizeMode, c.sizeMode);
    }
}

} // namespace

}  // namespace t_stock_definition_test
