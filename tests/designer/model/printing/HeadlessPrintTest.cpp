// The print-job engine without windows: this executable links the label
// model alone (no window library), opens a label file into a document of
// its own (no document manager, no view) and prints it through TPrintJob as
// a command file would: a request, a session, a print to file without a
// chosen file, and a simulation, which needs a window and is refused.
#include "tests/designer/PrinterTestSupport.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TestHome.h"

#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/printing/TPrintJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace headless_print_test {

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How often what occurs in text (every label printed is a "PICTURE" line of
// the virtual printer's print file).
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class HeadlessPrint : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
        PrinterTest::SetUp();
        printFile = testsupport::HomePath("print/job.prn");
        std::filesystem::create_directories(std::filesystem::path(printFile).parent_path());
        // The label file names the virtual printer.
        ASSERT_TRUE(InstallVirtualLabelPrinter("Kavex Virtual Printer"));
        ASSERT_TRUE(SetVirtualPrinterProfileValue("Kavex Virtual Printer", "PrintFile", printFile));
        // The document alone: no document manager, no template, no view.
        const std::string label = std::string(KAVEX_TEST_DATA) + "/labels/example.lbt";
        document = std::make_unique<lumoDocument>();
        document->SetDocPath(label.c_str());
        ASSERT_TRUE(document->InitDoc());
        ASSERT_TRUE(document->Open(0, label.c_str())) << document->GetLastError();
        doc = document.get();
        // Bound to the printer its file names, as the program binds it.
        TLumoPrinter printer;
        ASSERT_TRUE(printer.Bind("Kavex Virtual Printer"));
        ASSERT_EQ(TLabelPrinterBinder(*doc->GetLabel()).ChangePrinter(&printer), 0);
    }
    void TearDown() override
    {
        document.reset();
        PrinterTest::TearDown();
    }

    std::string printFile;
    std::unique_ptr<lumoDocument> document;
    lumoDocument* doc = nullptr;
};

TEST_F(HeadlessPrint, ARequestASessionAndAPrintToFilePrintWithoutWindows)
{
    TPrintJob job;
    job.Print(doc, PrintOrderOf(3, 0, 1, 1, nullptr, 1));
    std::string printed = ReadText(printFile);
    EXPECT_EQ(Count(printed, "\nPICTURE "), 3u) << printed;
    EXPECT_NE(printed.find("\"Hello\""), std::string::npos) << printed;

    // A session: labels added in steps, the open page at its end.
    std::filesystem::remove(printFile);
    job.StartSession(nullptr, TPrintKind::Print, doc);
    ASSERT_TRUE(job.HasOpenSession());
    job.AddToSession(TPrintQuantity::Labels(2), 0);
    job.AddToSession(TPrintQuantity::None(), 0);
    job.AddToSession(TPrintQuantity::Labels(1), 0);
    job.EndSession();
    EXPECT_FALSE(job.HasOpenSession());
    EXPECT_EQ(Count(ReadText(printFile), "\nPICTURE "), 3u) << ReadText(printFile);

    // The print dialog's print to file without a window to choose the file
    // in prints to the printer's own output.
    std::filesystem::remove(printFile);
    TProductionParams params;
    InitProductionParams(params);
    params.Quantity = 1;
    params.PrintToFile = 1;
    params.PrintFlags |= 1;
    job.PrintAccepted(*doc->GetLabel(), params);
    EXPECT_EQ(Count(ReadText(printFile), "\nPICTURE "), 1u);
}

TEST_F(HeadlessPrint, QuantitiesAndKindsAreRead)
{
    struct TCase {
        int32_t number;
        TPrintQuantity::TKind kind;
        int32_t count;
    } cases[] = {{5, TPrintQuantity::TKind::Labels, 5},
                 {-1, TPrintQuantity::TKind::Unlimited, 0},
                 {-2, TPrintQuantity::TKind::ByVariable, 0},
                 {0, TPrintQuantity::TKind::None, 0},
                 {-3, TPrintQuantity::TKind::None, 0}};
    for (const TCase& c : cases) {
        const TPrintQuantity q = TPrintQuantity::FromRequest(c.number);
        EXPECT_EQ(q.Kind, c.kind) << c.number;
        EXPECT_EQ(q.Count, c.count) << c.number;
    }
    // Nothing to print prints nothing; a simulation needs a window and is
    // refused with its message.
    TPrintJob job;
    job.Print(doc, PrintOrderOf(0, 0, 1, 1, nullptr, 1));
    EXPECT_FALSE(std::filesystem::exists(printFile));
    job.Print(doc, PrintOrderOf(2, 0, 1, 1, nullptr, int32_t(TPrintKind::Simulation)));
    EXPECT_FALSE(std::filesystem::exists(printFile));
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace

}  // namespace headless_print_test
