/*
 * Drives the dialogs that install and remove printers without a user, then checks the resulting
 * printer list and a real print job. A hook set with TDialog::SetExecuteHook receives each dialog,
 * fills in or reads its controls and returns IDOK, after which the Run function acts on the
 * answers. The hook has to be set before the Run function is called. It is state shared by all
 * dialogs, so the fixture clears it after each test.
 */
#include "components/lbars/PrinterSetup.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/folders/Folders.h"

#include <QImage>

#include <filesystem>

namespace devices_printer_setup_test {

namespace {

class ToolsPrinters : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        fwtest::App();
        PrinterTest::SetUp();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now.
        // Clearing the hook first keeps a dialog opened during the base teardown from reaching
        // them.
        TDialog::SetExecuteHook(nullptr);
        PrinterTest::TearDown();
    }
};

// Draws a filled square on its one page.
class TSquarePrintout : public TPrintout {
public:
    TSquarePrintout() : TPrintout("Square") {}
    void PrintPage(int, RECT& rect, unsigned) override
    {
        // A call with this left edge draws nothing; any other call paints the square.
        if (rect.left == -2)
            return;
        // FillRect leaves out the right and bottom edges, so pixels 10 to 49 turn black and (50,
        // 50) stays white, as the picture is checked below.
        RECT square{10, 10, 50, 50};
        GetPrintDC()->FillRect(square, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
};

TEST_F(ToolsPrinters, AnInstalledVirtualPrinterIsListedBindsALabelAndPrints)
{
    RegisterPrinterDriver(printertest::BrokenDriverName, nullptr);   // the suite's drivers alone
    TDialog::SetExecuteHook([](TDialog& d) {
        // The suite's label printer is offered first, with a free name.
        EXPECT_EQ(dynamic_cast<TComboBox*>(d.ChildWithId(TInstallPrinterDialog::IdDriver))->GetString(0),
                  VirtualDriverName);
        EXPECT_EQ(dynamic_cast<TEdit*>(d.ChildWithId(TInstallPrinterDialog::IdName))->GetText(), VirtualDriverName);
        return IDOK;
    });
    EXPECT_EQ(RunInstallPrinter(nullptr), 1);
    EXPECT_EQ(VerifyPrinters(nullptr, false), 1);
    EXPECT_EQ(GetDefaultPrinterName(), VirtualDriverName);

    // Created after the installation and given no printer name: it has to pick up the new default
    // printer by itself.
    TLabel label;
    EXPECT_EQ(label.GetPrinter().DeviceName, VirtualDriverName);
    EXPECT_TRUE(label.GetPrinter().IsBound());
    EXPECT_TRUE(IsLumoDriverDevMode(&label.GetPrinter().GetDevMode(), label.GetPrinter().CopyDevMode().Size()));

    TLumoPrinter printer;
    printer.SelectPrinterByName(VirtualDriverName);
    TSquarePrintout printout;
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    EXPECT_TRUE(printer.PrintPages());
    EXPECT_TRUE(printer.EndPrint());
    const std::string file = DocumentsFolder() + "/" + VirtualDriverName + ".prn";
    const std::string text = testsupport::ReadFile(file);
    EXPECT_NE(text.find("JOB "), std::string::npos);
    EXPECT_NE(text.find("BLACK 1600 "), std::string::npos) << text;
    QImage page(QString::fromStdString(VirtualPagePicture(file, 1)));
    ASSERT_FALSE(page.isNull());
    // Integer division rounds down: 203000 / 254 gives 799 and 304500 / 254 gives 1198.
    EXPECT_EQ(page.size(), QSize(1000 * 203 / 254, 1500 * 203 / 254));
    EXPECT_EQ(qGray(page.pixel(10, 10)), 0);
    EXPECT_EQ(qGray(page.pixel(50, 50)), 255);
}

TEST_F(ToolsPrinters, APdfPrinterAndRefusedNames)
{
    // Installed beforehand so that the second answer below meets a name already in use.
    Install("Taken");
    int answered = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto* name = dynamic_cast<TEdit*>(d.ChildWithId(TInstallPrinterDialog::IdName));
        auto* driver = dynamic_cast<TComboBox*>(d.ChildWithId(TInstallPrinterDialog::IdDriver));
        driver->SetSelString(PdfDriverName);
        // A refused name keeps the dialog open; the next answer is taken.
        const char* names[] = {"a,b", "Taken", "Paper"};
        // Calls 0, 1 and 2 answer "a,b", "Taken" and "Paper". Further calls would repeat "Paper"
        // instead of reading past the array, and the count of 3 below would then fail.
        name->SetText(names[std::min(answered++, 2)]);
        return IDOK;
    });
    EXPECT_EQ(RunInstallPrinter(nullptr), 1);
    EXPECT_EQ(answered, 3);
    EXPECT_TRUE(HasBox("must not be empty nor hold a comma"));
    EXPECT_TRUE(HasBox("installed already"));
    TPrinterEntry entry;
    ASSERT_TRUE(FindPrinterEntry("Paper", &entry));
    EXPECT_EQ(entry.Driver, PdfDriverName);
}

TEST_F(ToolsPrinters, RemovalSparesThePrintersOfOpenLabels)
{
    Install("Shelf");
    Install("Desk");
    Install("Paper", PdfDriverName);
    std::vector<std::string> offered;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& dialog = dynamic_cast<TRemovePrinterDialog&>(d);
        offered = dialog.Offered();
        dynamic_cast<TListBox*>(d.ChildWithId(TRemovePrinterDialog::IdPrinters))->SetSelString("Paper");
        return IDOK;
    });
    // The second argument names the printers in use, quoted and separated by commas. "desk" still
    // protects "Desk", so case is ignored and only "Paper" is left to offer.
    EXPECT_EQ(RunRemovePrinter(nullptr, "\"Shelf\",\"desk\""), 1);
    EXPECT_EQ(offered, std::vector<std::string>{"Paper"});
    EXPECT_FALSE(FindPrinterEntry("Paper", nullptr));
    EXPECT_TRUE(FindPrinterEntry("Shelf", nullptr));
    // A comma inside quotes belongs to the name: the text gives two printers, not three.
    EXPECT_EQ(ParsePrintersInUse("\"A, B\",\"C\""), (std::vector<std::string>{"A, B", "C"}));
}

} // namespace

}  // namespace devices_printer_setup_test
