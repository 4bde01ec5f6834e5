// The label model reaches only the windows it was handed: this executable
// links the model alone (no window library, no window header), makes the
// model's document manager with a stand-in of the program's windows and
// checks that the labels of its documents ask those windows, and that a
// label without windows opens nothing.
#include "tests/designer/PrinterTestSupport.h"
#include "tests/designer/model/LabelWindowsDouble.h"
#include "tests/designer/model/PlainDocTemplates.h"
#include "tests/support/GuiApplication.h"

#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace label_windows_test {

namespace {

class LabelWindows : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
        PrinterTest::SetUp();
        windows.DocTemplates = modeltest::MakePlainDocTemplates;
        manager = std::make_unique<TLabelDocManager>(dmMDI | dmMenu, nullptr, &windows);
        RegisterDocTemplates(*manager);
    }
    void TearDown() override
    {
        manager.reset();
        PrinterTest::TearDown();
    }
    // A new label document of the manager.
    lumoDocument* NewLabel()
    {
        return dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    }

    TLabelWindowsDouble windows;
    std::unique_ptr<TLabelDocManager> manager;
};

TEST_F(LabelWindows, TheLabelsOfAManagersDocumentsAskTheWindowsItWasMadeWith)
{
    ASSERT_NE(LabelTemplate(), nullptr);
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Windows(), &windows);

    // The label setup of a new label is the windows' wizard; what it
    // accepted changes the document.
    std::vector<bool> pending;
    windows.LabelSetup = [&](TLabel& asked, bool isPending, const std::string&) {
        EXPECT_EQ(&asked, label);
        pending.push_back(isPending);
        return TLabelWindows::WizardAccepted;
    };
    doc->SetDirty(false);
    EXPECT_EQ(label->ShowLabelSetup(), TLabelWindows::WizardAccepted);
    EXPECT_EQ(pending, std::vector<bool>{true});
    EXPECT_TRUE(doc->IsDirty());

    // Bound to a printer, the label shows it in the windows' bars.
    std::vector<std::string> shown;
    ASSERT_TRUE(InstallVirtualLabelPrinter("Kavex Virtual Printer"));
    TLumoPrinter printer;
    ASSERT_TRUE(printer.Bind("Kavex Virtual Printer"));
    const int before = windows.Calls;
    windows.PrinterShown = [&](const std::string& device, uint16_t) { shown.push_back(device); };
    ASSERT_EQ(TLabelPrinterBinder(*label).ChangePrinter(&printer), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"Kavex Virtual Printer"});
    EXPECT_GT(windows.Calls, before);
    doc->SetDirty(false);
    ASSERT_TRUE(manager->CloseDoc(*doc));
}

// A stock's label belongs to no label document: the stock document hands it
// the windows of its manager when it starts, and the label asks them.
TEST_F(LabelWindows, AStocksLabelAsksTheWindowsOfItsManager)
{
    Install("Kavex Virtual Printer", VirtualDriverName, true);
    auto* doc = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Windows(), &windows);
    int asked = 0;
    windows.LabelSetup = [&](TLabel& shown, bool, const std::string&) {
        EXPECT_EQ(&shown, label);
        ++asked;
        return TLabelWindows::WizardCancelled;
    };
    EXPECT_EQ(label->ShowLabelSetup(), TLabelWindows::WizardCancelled);
    EXPECT_EQ(asked, 1);
    doc->SetDirty(false);
    ASSERT_TRUE(manager->CloseDoc(*doc));
}

TEST_F(LabelWindows, ALabelWithoutWindowsOpensNothing)
{
    // A label made alone, and a label of a manager made without windows.
    TLabel alone;
    TLabelDocManager bare(dmMDI | dmMenu, nullptr);
    RegisterDocTemplates(bare);
    auto* doc = dynamic_cast<lumoDocument*>(
        bare.CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    for (TLabel* label : {&alone, doc->GetLabel()}) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Windows(), nullptr);
        EXPECT_EQ(label->ShowLabelSetup(), TLabelWindows::WizardCancelled);
    }
    EXPECT_EQ(windows.Calls, 0);
    ASSERT_TRUE(bare.CloseDoc(*doc));
    RegisterDocTemplates(*manager);
}

} // namespace

}  // namespace label_windows_test
