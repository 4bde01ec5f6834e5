/*
 * Runs the dialog that replaces a missing printer, checking which installed printer it preselects,
 * how it words the missing name and what it leaves in the caller's buffer. Each test installs its
 * printers first, because Run then rebuilds the printer list from them and executes the dialog
 * under a hook that reads its controls. The buffer goes in with the missing name and comes back
 * with the choice, while the dialog's return value is left in the fixture's result. The last test
 * needs no dialog and checks the quoting of names alone.
 */
#include "designer/ui/printing/TSelectPrinter.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "platform/framework/TListBox.h"

namespace t_select_printer_test {

namespace {

class SelectPrinter : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        fwtest::App();
        PrinterTest::SetUp();
    }
    void TearDown() override
    {
        // The hook refers to locals of Run and must not outlive the test.
        TDialog::SetExecuteHook(nullptr);
        PrinterTest::TearDown();
    }

    // Runs the dialog for a missing printer; answers the buffer and the
    // item selected when the dialog came up.
    std::string Run(const char* missing, const char* driver, int answer, std::string* preselected = nullptr,
                    std::string* shown = nullptr)
    {
        VerifyPrinters(nullptr, false);   // the list of the start-up
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", missing);
        TDialog::SetExecuteHook([&](TDialog& d) {
            // The cast may give null, in which case the caller's preselected string is left as it
            // was.
            auto* list = dynamic_cast<TListBox*>(d.ChildWithId(TSelectPrinter::IdPrinterList));
            if (preselected && list)
                *preselected = list->GetSelString();
            if (shown)
                *shown = d.ChildWithId(TSelectPrinter::IdMissingText)->GetWindowText();
            // No item is picked and no button is clicked, so the buffer that comes back holds the
            // dialog's own preselection whatever the answer is.
            return answer;
        });
        TSelectPrinter dialog(nullptr, buffer, TLumoContents(driver));
        result = dialog.Execute();
        return buffer;
    }
    int result = 0;
};

// One value serves two checks: expected is both the item selected when the dialog comes up and the
// text in the buffer afterwards.
struct PreselectCase {
    const char* what;
    const char* missing;
    const char* driver;
    const char* expected;
};

class Preselection : public SelectPrinter, public ::testing::WithParamInterface<PreselectCase> {};

TEST_P(Preselection, PrefersTheDriverThenTheFirstWordThenTheDefault)
{
    const PreselectCase& c = GetParam();
    // Three printers with different drivers and different first words, and only the second is the
    // default, so each rule leads to a different item.
    Install("Zebra Desk", VirtualDriverName);
    Install("Office Laser", PdfDriverName, true);
    Install("Kavex Shelf", "Broken Driver");
    std::string preselected;
    const std::string buffer = Run(c.missing, c.driver, IDOK, &preselected);
    EXPECT_EQ(preselected, c.expected) << c.what;
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(buffer, c.expected) << c.what;
}

// The second row differs from its printer in the case of the first word, so that comparison must
// ignore case. In the last row neither driver nor first word fits, which leaves the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, Preselection,
    ::testing::Values(PreselectCase{"the label's driver", "Anything", "Broken Driver", "Kavex Shelf"},
                      PreselectCase{"the same first word", "zebra ZT410", "", "Zebra Desk"},
                      PreselectCase{"a longer first word begins with the item's", "ZebraNet", "", "Zebra Desk"},
                      PreselectCase{"nothing alike: the default", "Brother QL", "Other Driver", "Office Laser"}));

TEST_F(SelectPrinter, ALongMissingNameIsShortenedAndCancelKeepsThePreselection)
{
    Install("Office Laser", PdfDriverName, true);
    // Only the first 32 characters are kept, here up to and including the blank after "name". That
    // is why the expected text has a space before the dots.
    const std::string missing = "A printer with a very long name indeed, longer than that";
    std::string shown, preselected;
    const std::string buffer = Run(missing.c_str(), "Drv", IDCANCEL, &preselected, &shown);
    EXPECT_NE(shown.find("\"A printer with a very long name ... (Drv)\""), std::string::npos) << shown;
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(buffer, "Office Laser");
}

TEST_F(SelectPrinter, ALongPreselectionSelectsTheFirstItem)
{
    Install("Beta", PdfDriverName);
    Install("Alpha", PdfDriverName);
    // The default printer's name is one unbroken word of 43 characters, and it is not selected
    // although it is the default. The first item takes its place: Alpha, which was installed after
    // Beta, so the list is in order of name.
    Install("Printer-of-a-very-long-first-word-name-here", PdfDriverName, true);
    std::string preselected;
    Run("Unknown", "", IDOK, &preselected);
    EXPECT_EQ(preselected, "Alpha");
}

TEST_F(SelectPrinter, AnEmptyListLeavesThePreselectionText)
{
    std::string preselected;
    // No printer was installed, so the list has no item to select, and the dialog must still run
    // through.
    const std::string buffer = Run("Zebra", "", IDOK, &preselected);
    EXPECT_EQ(preselected, "");
    EXPECT_EQ(buffer, "");
}

TEST(SelectPrinterName, QuotesAndNamesTheDriverWhenItDiffers)
{
    EXPECT_EQ(TSelectPrinter::QuotedPrinterName("Shelf", "Shelf"), "\"Shelf\"");
    EXPECT_EQ(TSelectPrinter::QuotedPrinterName("Shelf", "Drv"), "\"Shelf (Drv)\"");
    // Forty characters are cut to 32 before the dots are added. The driver follows in brackets and
    // does not count towards the limit.
    EXPECT_EQ(TSelectPrinter::QuotedPrinterName(std::string(40, 'n'), ""), "\"" + std::string(32, 'n') + "... ()\"");
}

} // namespace

}  // namespace t_select_printer_test
