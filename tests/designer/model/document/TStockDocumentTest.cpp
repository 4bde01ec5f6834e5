/*
 * Exercises stock documents from creation through saving, opening, reverting and refusal, using a
 * real document manager, files under the test home folder and a double for the windows. The
 * fixture installs a printer before it builds the manager, and its helpers create, open and save
 * stocks through that manager. Most tests first save a stock, then open it again under changed
 * conditions such as rights, file mode or damaged bytes. Message boxes are collected in boxes,
 * which the tests read to see what the user would have been told.
 */
#include "designer/model/document/TStockDocument.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"

#include <sys/stat.h>

#include <filesystem>

namespace t_stock_document_test {

namespace {

using neighbourtest::InstallPrinter;

class StockDocument : public designertest::MessageRouteFixture {
protected:
    StockDocument()
        : MessageRouteFixture("1017=The file cannot be opened.\n1261=A new stock needs a printer.\n"
                              "180123=The label cannot be opened.\\n%s\n",
                              "\n", IDOK)
    {
    }
    void SetUp() override
    {
        MessageRouteFixture::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        manager.reset();
        // The rights check and the suppress flag are static, so without this reset they would
        // carry over into the next test.
        TLabelDocManager::SetRightsCheck(nullptr);
        TLabelDocManager::SuppressNextCannotOpen = false;
        MessageRouteFixture::TearDown();
    }

    TStockDocument* NewStock()
    {
        // The null path together with dtNewDoc asks for an untitled document, and dtNoAutoView
        // keeps a view from being made for it. The result is null both when creation fails and
        // when the document has another type.
        return dynamic_cast<TStockDocument*>(
            manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    }
    TStockDocument* OpenStock(const std::string& path)
    {
        return dynamic_cast<TStockDocument*>(manager->CreateDoc(StockTemplate(), path.c_str(), nullptr, dtNoAutoView));
    }
    // A stock of 42 x 21 mm labels saved at path.
    std::string SavedStock(const std::string& name = "s.stk")
    {
        const std::string path = testsupport::HomePath(name);
        TStockDocument* stock = NewStock();
        // ASSERT_NE cannot be used here because it returns without a value, so the failure is
        // recorded and the path is returned by hand. No file exists at that path then.
        EXPECT_NE(stock, nullptr);
        if (!stock)
            return path;
        stock->GetLabel()->SetLabelSize(4200, 2100);
        stock->SetDocPath(path.c_str());
        EXPECT_TRUE(stock->Commit(true)) << stock->GetLastError();
        // Closing the document makes a later OpenStock work from the file and not from a stock
        // that is still open.
        manager->CloseDoc(*stock);
        return path;
    }

    // Declared before manager, which receives its address: members are destroyed in reverse order,
    // so the double outlives the manager.
    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
};

TEST_F(StockDocument, OpensCommitsAndRevertsThePlainMainStream)
{
    const std::string path = SavedStock();
    // Only the main stream: a plain file starting with the stream header.
    const std::string bytes = testsupport::ReadFile(path);
    // The name checked next fills bytes 5 to 13, so the file needs at least 14 bytes. Stopping
    // here also keeps substr from throwing on a shorter file.
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(5, 9), "LumoPower");
    // These four bytes begin the signature of a compound file; their absence shows that the stock
    // is stored without that container.
    EXPECT_NE(bytes.substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));

    TStockDocument* stock = OpenStock(path);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetOpenMode(), ofTransacted | ofReadWrite);
    EXPECT_EQ(stock->PropertyCount(), 5);
    EXPECT_EQ(std::string(stock->GetTitle()), "s.stk");
    EXPECT_FALSE(stock->IsDirty());

    // Revert drops a change and the modified mark.
    stock->GetLabel()->SetLabelSize(5000, 3000);
    stock->SetDirty(true);
    ASSERT_TRUE(stock->Revert(false));
    EXPECT_EQ(stock->GetLabel()->GetLabelWidth(), 4200);
    EXPECT_FALSE(stock->IsDirty());

    // A commit writes the change and clears the mark.
    stock->GetLabel()->SetLabelSize(5000, 3000);
    stock->SetDirty(true);
    ASSERT_TRUE(stock->Commit(false)) << stock->GetLastError();
    EXPECT_FALSE(stock->IsDirty());
    manager->CloseDoc(*stock);
    // The stock is opened afresh so that the width of 5000 is known to come from the file and not
    // from memory.
    stock = OpenStock(path);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetLabel()->GetLabelWidth(), 5000);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StockDocument, UntitledStocksAreNumberedInMultipleDocumentMode)
{
    TStockDocument* first = NewStock();
    TStockDocument* second = NewStock();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string untitled = LoadDocString(IDS_UNTITLED);
    EXPECT_EQ(std::string(first->GetTitle()), untitled + "1");
    EXPECT_EQ(std::string(second->GetTitle()), untitled + "2");
    second->SetDocPath(testsupport::HomePath("named.stk").c_str());
    EXPECT_EQ(std::string(second->GetTitle()), "named.stk");
    second->SetDocPath(nullptr);
    // Taking the path away makes the stock untitled again. The search at position 0 is a test for
    // the prefix alone, so the number that follows is left open.
    EXPECT_EQ(std::string(second->GetTitle()).rfind(untitled, 0), 0u);
}

TEST_F(StockDocument, AFailedWriteIsReportedAndKeepsTheDocumentModified)
{
    TStockDocument* stock = NewStock();
    ASSERT_NE(stock, nullptr);
    // The target is a folder with a file in it: the written file cannot
    // take its place.
    const std::string path = testsupport::HomePath("busy.stk");
    testsupport::WriteFile(path + "/keep.txt", "keep");
    stock->SetDocPath(path.c_str());
    stock->SetDirty(true);
    EXPECT_FALSE(stock->Commit(true));
    EXPECT_FALSE(stock->GetLastError().empty());
    EXPECT_TRUE(stock->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path + "/keep.txt"), "keep");
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(testsupport::HomePath("")))
        if (e.path().filename().string().find("busy") != std::string::npos)
            ++entries;
    // The one match is the folder busy.stk itself; a temporary file left by the failed write would
    // make it two.
    EXPECT_EQ(entries, 1);
}

struct RightsCase {
    const char* name;
    // Returned by the rights check: false means that the rights could not be found out, and mask
    // then has no effect.
    bool queryAnswers;
    DWORD mask;
    bool readOnly;
};

class StockRights : public StockDocument, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(StockRights, EffectiveRightsDecideTheOpenMode)
{
    const RightsCase& c = GetParam();
    const std::string path = SavedStock();
    const std::string before = testsupport::ReadFile(path);
    // Installed after SavedStock, so the stock is written without the check and the mask acts on
    // the opening alone.
    TLabelDocManager::SetRightsCheck([&](const std::string&, DWORD& rights) {
        rights = c.mask;
        return c.queryAnswers;
    });
    TStockDocument* stock = OpenStock(path);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetOpenMode(), c.readOnly ? (ofTransacted | ofRead) : (ofTransacted | ofReadWrite));
    EXPECT_EQ(stock->IsReadOnly(), c.readOnly);
    if (c.readOnly) {
        // A read-only stock is never written.
        stock->GetLabel()->SetLabelSize(5000, 3000);
        stock->SetDirty(true);
        EXPECT_FALSE(stock->Commit(true));
        EXPECT_TRUE(stock->IsDirty());
        EXPECT_EQ(testsupport::ReadFile(path), before);
    }
}

// A stock opens for writing when the mask holds a right to write or append data, or a generic
// right that includes it. The standard rights 0xF0000 contain none of these and give read-only. A
// failed query counts as writable: mask 0 opens read-only when the query answers, but read-write
// when it fails.
INSTANTIATE_TEST_SUITE_P(
    Masks, StockRights,
    ::testing::Values(RightsCase{"NoRights", true, 0, true},
                      RightsCase{"ReadControlOnly", true, 0x20000, true},
                      RightsCase{"StandardRightsOnly", true, 0xF0000, true},
                      RightsCase{"WriteOwnerOnly", true, 0x80000, true},
                      RightsCase{"GenericWrite", true, 0x40000000, false},
                      RightsCase{"GenericAll", true, 0x10000000, false},
                      RightsCase{"WriteData", true, 0x2, false},
                      RightsCase{"AppendData", true, 0x4, false},
                      RightsCase{"QueryFails", false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockDocument, ReadOnlyAttributeAndReadOnlyManagerModeOpenReadOnly)
{
    const std::string path = SavedStock();
    manager->SetReadOnlyOpen(true);
    TStockDocument* stock = OpenStock(path);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(stock->IsReadOnly());
    manager->CloseDoc(*stock);
    // Switched off again so that the second opening can become read-only through the file's mode
    // alone.
    manager->SetReadOnlyOpen(false);

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    stock = OpenStock(path);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(stock->IsReadOnly());
    ::chmod(path.c_str(), 0644);
}

TEST_F(StockDocument, BadFilesGiveAMessageAndNoDocument)
{
    // A valid stock supplies the bytes, so the two shortened cases are true beginnings of a good
    // file and fail for their length.
    const std::string good = testsupport::ReadFile(SavedStock());
    struct Bad {
        const char* name;
        std::string bytes;
        bool exists;
    };
    // The compound case is 512 bytes long, 8 of signature and 504 zeros, so it looks like a
    // container but holds no usable structure.
    const Bad cases[] = {
        {"missing.stk", "", false},
        {"empty.stk", "", true},
        {"foreign.stk", "KavexDesigner label\r\n", true},
        {"truncated.stk", good.substr(0, good.size() / 2), true},
        {"head-only.stk", good.substr(0, 20), true},
        {"compound.stk", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testsupport::HomePath(c.name);
        if (c.exists)
            testsupport::WriteFile(path, c.bytes);
        // Emptied for each case, so the count below means one message per file and not a running
        // total.
        boxes.clear();
        EXPECT_EQ(OpenStock(path), nullptr);
        EXPECT_EQ(boxes.size(), 1u);
        if (!c.exists && !boxes.empty()) {
            EXPECT_NE(boxes.front().text.find(u"cannot be opened"), std::u16string::npos);
        }
        if (c.exists) {
            EXPECT_EQ(testsupport::ReadFile(path), c.bytes);
        }
    }
}

TEST_F(StockDocument, ANewStockWithoutAPrinterIsRefused)
{
    TStockDocument stock;
    // The stock is built without the manager so that InitDoc can be called directly. An error on
    // the label's printer makes it refuse with a message; once the error is cleared, the same
    // object initialises.
    stock.GetLabel()->GetPrinter().SetError(4104);
    EXPECT_FALSE(stock.InitDoc());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().text.find(u"needs a printer"), std::u16string::npos);
    stock.GetLabel()->GetPrinter().SetError(0);
    EXPECT_TRUE(stock.InitDoc());
}

} // namespace

}  // namespace t_stock_document_test
