/*
 * Exercises TLumoPrinter from paper sizes and printer selection through page setup to complete
 * print jobs. Most tests run on two virtual printers made by the fixture: Shelf, whose job file is
 * text that can be searched, and Paper, which writes a PDF. A job goes through StartPrint, one or
 * more PrintPages calls and EndPrint, and the printer calls back into TTestPrintout, which draws
 * simple bars and records what it was asked. Further drivers and devices defined here restrict the
 * papers or fail on purpose.
 */
#include "designer/model/devices/TLumoPrinter.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include "designer/model/devices/TLumoPrintDC.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/files/AtomicFile.h"

#include <QImage>

#include <filesystem>
#include <map>

namespace t_lumo_printer_test {

namespace {

using printertest::PrinterTest;

// ---------------------------------------------------------------- paper
struct PaperCase {
    // The first three fields go into the printer, the last two are the expected size in tenths of
    // a millimetre.
    short id;
    short orientation;
    bool ignoreOrientation;
    int width, height;
};

class PaperSize : public ::testing::TestWithParam<PaperCase> {};

TEST_P(PaperSize, ComesFromTheTableOrTheDeviceMode)
{
    const PaperCase& c = GetParam();
    TLumoPrinter printer;
    TDevModeBuffer dm("Any");
    dm.Get()->dmPaperSize = c.id;
    dm.Get()->dmOrientation = c.orientation;
    // This size matches no table entry used below, so the result shows whether it came from the
    // table or from the device mode.
    dm.Get()->dmPaperWidth = 1000;
    dm.Get()->dmPaperLength = 1500;
    printer.SetDevMode(dm);
    printer.SetIgnoreOrientation(c.ignoreOrientation);
    const SIZE size = printer.GetPaperSize();
    EXPECT_EQ(size.cx, c.width) << c.id;
    EXPECT_EQ(size.cy, c.height) << c.id;
}

// Id 9 gives 2100 by 2970, swapped to 2970 by 2100 in landscape unless the orientation is ignored.
// Id 41 still comes from the table, while 42 and 256 take the 1000 by 1500 of the device mode; the
// landscape swap applies to that size as well.
INSTANTIATE_TEST_SUITE_P(
    Table, PaperSize,
    ::testing::Values(PaperCase{9, DMORIENT_PORTRAIT, false, 2100, 2970},
                      PaperCase{9, DMORIENT_LANDSCAPE, false, 2970, 2100},
                      PaperCase{9, DMORIENT_LANDSCAPE, true, 2100, 2970},
                      PaperCase{0, DMORIENT_PORTRAIT, false, 2159, 2794},     // as id 1
                      PaperCase{4, DMORIENT_PORTRAIT, false, 4318, 2794},
                      PaperCase{19, DMORIENT_PORTRAIT, false, 984, 2254},
                      PaperCase{35, DMORIENT_PORTRAIT, false, 1760, 1250},
                      PaperCase{41, DMORIENT_PORTRAIT, false, 2159, 3302},
                      PaperCase{42, DMORIENT_PORTRAIT, false, 1000, 1500},
                      PaperCase{256, DMORIENT_LANDSCAPE, false, 1500, 1000}));

// Shelf is a label printer with paper of 50 by 30 mm, given as 500 by 300 tenths. VerifyPrinters
// runs after both are installed so that the tests can select them by name.
class PrinterObject : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        TVirtualPrinterProfile profile;
        profile.PrintFile = testsupport::HomePath("out/shelf.prn");
        profile.PaperWidth = 500;
        profile.PaperLength = 300;
        ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile));
        ASSERT_TRUE(InstallPdfPrinter("Paper", testsupport::HomePath("out/paper.pdf")));
        VerifyPrinters(nullptr, false);
    }
};

// The search ignores case but DeviceName takes the installed spelling. After the failed selection
// the same object must still be able to select another printer.
TEST_F(PrinterObject, SelectsByNameOrRaises1012)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("shelf");
    EXPECT_EQ(printer.DeviceName, "Shelf");
    EXPECT_EQ(printer.GetSetup().DriverName, "winspool");
    EXPECT_EQ(printer.GetDevMode().dmDriverExtra, 64);
    EXPECT_TRUE(printer.IsLumoDriver());
    try {
        printer.SelectPrinterByName("Nobody");
        FAIL() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), 1012u);
    }
    printer.SelectPrinterByName("Paper");
    EXPECT_FALSE(printer.IsLumoDriver());
    EXPECT_TRUE(printer.IsPrinterGood("winspool", "Paper", "FILE:"));
    EXPECT_FALSE(printer.IsPrinterGood("winspool", "Nobody", "FILE:"));
}

// The requested values come first, the merged ones last. An empty size of 0 by 0 is allowed where
// the paper id alone decides.
struct SetupCase {
    const char* what;
    const char* printer;
    short orientation, paperId, width, length;
    short expectWidth, expectLength;   // of the merged device mode
};

class PageSetup : public PrinterObject, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(PageSetup, MergesTheRequestThroughTheDriver)
{
    const SetupCase& c = GetParam();
    TLumoPrinter printer;
    printer.SelectPrinterByName(c.printer);
    // Starting from a copy of the printer's own device mode keeps the driver's private data in the
    // request.
    TDevModeBuffer request = printer.CopyDevMode();
    DEVMODE* dm = request.Get();
    // The field bits tell the driver which members are meant; a member without its bit may be
    // ignored in the merge.
    dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm->dmOrientation = c.orientation;
    dm->dmPaperSize = c.paperId;
    dm->dmPaperWidth = c.width;
    dm->dmPaperLength = c.length;
    dm->dmDriverVersion = 0x100;
    printer.ApplyPageSetup(dm, false);
    const DEVMODE& got = printer.GetDevMode();
    EXPECT_EQ(got.dmOrientation, c.orientation) << c.what;
    EXPECT_EQ(got.dmPaperWidth, c.expectWidth) << c.what;
    EXPECT_EQ(got.dmPaperLength, c.expectLength) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.dmDeviceName)), c.printer);
}

// A request of 5000 is cut to the 1080 that Shelf can take, while its length of 400 passes
// unchanged. Paper id 9 fills in 2100 by 2970 itself. The landscape rows show that width and
// length are kept as requested and not swapped by the merge.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetup,
    ::testing::Values(SetupCase{"label size", "Shelf", DMORIENT_PORTRAIT, 256, 800, 400, 800, 400},
                      SetupCase{"landscape", "Shelf", DMORIENT_LANDSCAPE, 256, 600, 300, 600, 300},
                      SetupCase{"wider than the printer", "Shelf", DMORIENT_PORTRAIT, 256, 5000, 400, 1080, 400},
                      SetupCase{"standard paper", "Paper", DMORIENT_PORTRAIT, 9, 0, 0, 2100, 2970},
                      SetupCase{"user paper", "Paper", DMORIENT_LANDSCAPE, 256, 1000, 1200, 1000, 1200}));

TEST_F(PrinterObject, PageSetupOfAPrinterThatIsGoneRaises1012)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    // The entry is deleted after the selection, so the object still holds a valid device mode and
    // the error comes from the page setup, not from the selection.
    ASSERT_TRUE(DeletePrinterEntry("Shelf"));
    TDevModeBuffer request = printer.CopyDevMode();
    try {
        printer.ApplyPageSetup(request.Get(), true);
        FAIL() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), 1012u);
    }
}

// A driver that offers the standard papers A4 and Letter only.
class TStandardPapersDriver : public printertest::TBrokenDriver {
public:
    // Follows the usual convention of this call: a null output asks for the count, a buffer
    // receives the data. Ids are 16-bit values and names take 64 bytes apiece, both in the same
    // order, so 9 goes with A4 and 1 with Letter. Other capabilities answer -1.
    int DeviceCapabilities(const TPrinterEntry&, WORD capability, char* output, const DEVMODE*) override
    {
        if (capability == DC_PAPERS) {
            if (output) {
                WriteLE16(output, 9);
                WriteLE16(output + 2, 1);
            }
            return 2;
        }
        if (capability == DC_PAPERNAMES) {
            if (output) {
                std::memset(output, 0, 128);
                std::strcpy(output, "A4");
                std::strcpy(output + 64, "Letter");
            }
            return 2;
        }
        return -1;
    }
};

TEST_F(PrinterObject, LargePaperIds)
{
    RegisterPrinterDriver("Standard Papers", std::make_shared<TStandardPapersDriver>());
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Office", "Standard Papers", "FILE:"}));
    VerifyPrinters(nullptr, false);
    TLumoPrinter printer;
    printer.SelectPrinterByName("Office");   // standard papers only
    EXPECT_FALSE(printer.HasLargePaperIds());
    printer.SelectPrinterByName("Paper");    // the PDF printer takes a paper of any size
    EXPECT_TRUE(printer.HasLargePaperIds());
    printer.SelectPrinterByName("Shelf");   // its one paper is the user size
    EXPECT_TRUE(printer.HasLargePaperIds());
    TDevModeBuffer dm = printer.CopyDevMode();
    // Checks that a device mode which itself carries an id above the standard papers keeps the
    // answer true.
    dm.Get()->dmPaperSize = 300;
    printer.SetDevMode(dm);
    EXPECT_TRUE(printer.HasLargePaperIds());
    // Registration is made outside the fixture's SetUp, so the test takes its driver out again.
    RegisterPrinterDriver("Standard Papers", nullptr);
}

// ---------------------------------------------------------------- print loop
// A printout of a number of pages that draws a black bar of width page *
// 10 dots, sets the copies the test asks for while announcing a page, and
// records what it was asked.
class TTestPrintout : public TPrintout {
public:
    // The printer is kept by reference because the copies are set on it from inside the print
    // loop, so it must outlive the printout.
    TTestPrintout(TLumoPrinter& printer, int pages) : TPrintout("Test printout"), Printer(printer), Pages(pages) {}

    // Reads Pages at the time of the call, so raising Pages in the middle of a job adds pages to
    // it.
    bool HasPage(int page) override { return page <= Pages; }
    void BeginPrinting() override { ++Begins; }
    void BeginDocument(int, int, unsigned) override { ++Documents; }
    void PrintPage(int page, RECT& rect, unsigned) override
    {
        // A rectangle with -2 in it announces a page before it is printed. Nothing may be drawn
        // then; it is the moment to choose the copies, since the loop needs them to work out the
        // next page number.
        if (rect.left == -2 && rect.right == -2) {
            Announced.push_back(page);
            if (auto it = Copies.find(page); it != Copies.end())
                Printer.SetPageCopies(it->second);
            return;
        }
        Printed.push_back(page);
        CopiesWhilePrinting.push_back(Printer.GetPageCopies());
        // The right and bottom edges are not painted, so page 2 blackens columns 0 to 19 and rows
        // 0 to 19, which is 400 dots.
        RECT bar{0, 0, page * 10, 20};
        GetPrintDC()->FillRect(bar, HBRUSH(GetStockObject(BLACK_BRUSH)));
        if (WithText) {
            const std::string text = "Page " + std::to_string(page);
            GetPrintDC()->TextOut(100, 100, text.c_str());
        }
        // Aborts after the page has been drawn, so this page still appears in Printed. The default
        // of 0 matches no page, as numbering starts at 1.
        if (page == AbortOn)
            SetLPrinterUserAbortDC(GetPrintDC()->GetHDC());
    }
    void EndDocument() override { ++EndDocuments; }
    void EndPrinting() override { ++Ends; }

    TLumoPrinter& Printer;
    int Pages;
    std::map<int, int> Copies;
    int AbortOn = 0;
    bool WithText = false;
    int Begins = 0, Documents = 0, EndDocuments = 0, Ends = 0;
    std::vector<int> Announced, Printed, CopiesWhilePrinting;
};

// Must name the same file as the profile in the fixture's SetUp.
std::string PrintFile()
{
    return testsupport::HomePath("out/shelf.prn");
}

// A field of pdfinfo's answer.
std::string Field(const std::string& info, const std::string& name)
{
    // For a line such as "Pages:   2" the search lands on the name, skips the colon and the spaces
    // and returns "2". A missing field gives an empty string, which then fails the comparison in
    // the test.
    const size_t at = info.find(name + ":");
    if (at == std::string::npos)
        return "";
    const size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // Moves on by one character after a hit, so overlapping matches count as well: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(PrinterObject, PagesAddedInTwoBatchesMakeOneJob)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    TTestPrintout printout(printer, 2);
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_TRUE(printer.PrintPages());
    printout.Pages = 3;   // the job engine adds a page
    // The second call has to continue at page 3 and not start over, which the recorded list 1, 2,
    // 3 and the single BeginDocument prove.
    EXPECT_TRUE(printer.PrintPages());
    EXPECT_TRUE(printer.EndPrint());
    EXPECT_FALSE(printer.IsPrinting());
    EXPECT_EQ(printout.Begins, 1);
    EXPECT_EQ(printout.Documents, 1);
    EXPECT_EQ(printout.Ends, 1);
    EXPECT_EQ(printout.Printed, (std::vector<int>{1, 2, 3}));
    const std::string text = testsupport::ReadFile(PrintFile());
    // The leading line break keeps ENDJOB from being counted as a second JOB line.
    EXPECT_EQ(Count(text, "\nJOB "), 1);
    EXPECT_NE(text.find("\"Test printout\""), std::string::npos);
    EXPECT_EQ(Count(text, "ENDPAGE "), 3);
    EXPECT_NE(text.find("ENDJOB"), std::string::npos);
    // 50 x 30 mm at 203 dots per inch; bars of 10, 20 and 30 dots by 20.
    EXPECT_NE(text.find("DEVICE 203 203 399 239"), std::string::npos);
    // The number after BLACK counts black dots: 10 by 20 gives 200 for page 1, 30 by 20 gives 600
    // for page 3. The page size is rounded down, as 50 mm at 203 dots per inch is 399.6 and 30 mm
    // is 239.8. The trailing space stops 200 from matching a longer number.
    EXPECT_NE(text.find("RASTER 399 239 BLACK 200 "), std::string::npos);
    EXPECT_NE(text.find("RASTER 399 239 BLACK 600 "), std::string::npos);
    QImage page(QString::fromStdString(VirtualPagePicture(PrintFile(), 2)));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(399, 239));
    // On page 2 the bar is 20 dots wide, so column 19 is its last black one and column 20 the
    // first white one.
    EXPECT_EQ(qGray(page.pixel(19, 19)), 0);
    EXPECT_EQ(qGray(page.pixel(20, 19)), 255);
}

// With 3 copies announced, page 1 also uses up the numbers 2 and 3, so the loop goes on with 1 + 3
// = 4. The count is 3 while page 1 is drawn and back at 1 by page 4, although the printout does
// not reset it.
TEST_F(PrinterObject, CopiesAnnouncedForAPageSkipItsNumbersAndStayInForce)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    TTestPrintout printout(printer, 6);
    printout.Copies = {{1, 3}};
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    EXPECT_TRUE(printer.PrintPages());
    EXPECT_TRUE(printer.EndPrint());
    EXPECT_EQ(printout.Printed, (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(printout.CopiesWhilePrinting, (std::vector<int>{3, 1, 1, 1}));
}

// The abort window names the page being printed with the language's text,
// which is never used as a printf format, whatever the module holds.
class TAbortWatchingPrinter : public TLumoPrinter {
public:
    // Exposes the text of the inherited abort window; without a window the result is empty.
    std::string PageText() const
    {
        return AbortWindow ? AbortWindow->GetPageText() : std::string();
    }
};

class TPageTextPrintout : public TTestPrintout {
public:
    TPageTextPrintout(TAbortWatchingPrinter& printer, int pages) : TTestPrintout(printer, pages), Watched(printer) {}
    void PrintPage(int page, RECT& rect, unsigned flags) override
    {
        // Announcements are skipped, so Texts gets one entry per printed page. The text is read
        // before drawing, when the window should already name this page.
        if (rect.left != -2)
            Texts.push_back(Watched.PageText());
        TTestPrintout::PrintPage(page, rect, flags);
    }
    // The same object as Printer in the base class, kept under its own type because PageText
    // exists only there.
    TAbortWatchingPrinter& Watched;
    std::vector<std::string> Texts;
};

TEST_F(PrinterObject, TheAbortWindowNamesThePageWithTheLanguagesText)
{
    // The first %d is replaced by the page number and other percent signs are shown as they are. A
    // text without %d gets the number added after a space, and a module without the entry falls
    // back to "Page 2".
    const struct {
        const char* module;
        const char* shown;
    } cases[] = {{"9231=Page %d\n", "Page 2"},
                 {"9231=%d. page %s%n%s\n", "2. page %s%n%s"},
                 {"9231=Printing\n", "Printing 2"},
                 {"", "Page 2"}};
    for (const auto& c : cases) {
        TLanguageModule module(c.module, "RESTST");
        // The current module is a global pointer and the module here is local to one pass of the
        // loop, so the old pointer is saved and put back.
        TLanguageModule* before = CurrentLanguageModule;
        CurrentLanguageModule = &module;
        TAbortWatchingPrinter printer;
        printer.SelectPrinterByName("Shelf");
        TPageTextPrintout printout(printer, 2);
        // The result is kept and asserted later: a failing ASSERT returns at once and would leave
        // the global pointer on a destroyed module.
        const bool started = printer.StartPrint(nullptr, &printout, true);
        if (started) {
            printer.PrintPages();
            printer.EndPrint();
        }
        CurrentLanguageModule = before;
        ASSERT_TRUE(started) << c.module;
        ASSERT_EQ(printout.Texts.size(), 2u) << c.module;
        EXPECT_EQ(printout.Texts[1], c.shown) << c.module;
    }
}

// Zero copies announced for page 2 stop the loop before that page is drawn, and page 3 is not
// reached. This counts as a normal end, so EndPrint succeeds and the file keeps page 1.
TEST_F(PrinterObject, NoCopiesEndTheLoop)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    TTestPrintout printout(printer, 3);
    printout.Copies = {{2, 0}};
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    printer.PrintPages();
    EXPECT_TRUE(printer.EndPrint());
    EXPECT_EQ(printout.Printed, (std::vector<int>{1}));
    EXPECT_EQ(Count(testsupport::ReadFile(PrintFile()), "ENDPAGE "), 1);
}

// The abort is raised while page 2 is drawn, so pages 3 and 4 are not requested. EndPrint is still
// called; after it the global abort context must be clear, or it could affect a later job, and no
// job file may remain.
TEST_F(PrinterObject, AUserAbortStopsTheLoopAndDropsTheJob)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    TTestPrintout printout(printer, 4);
    printout.AbortOn = 2;
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, true));
    EXPECT_FALSE(printer.PrintPages());
    EXPECT_TRUE(printer.IsAborted());
    printer.EndPrint();
    EXPECT_EQ(printout.Printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(GetLPrinterUserAbortDC(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PrintFile()));
}

// A device whose pages fail from the second on.
class TFailingDevice : public TMemoryPrinterDevice {
public:
    // Borrows the device information of a small temporary device to construct its base. The
    // counter belongs to the driver, so it can still be read after the device is gone.
    explicit TFailingDevice(int* aborts) : TMemoryPrinterDevice(Make(100, 100, 1, 1, 1)->GetDeviceInfo()), Aborts(aborts) {}
    bool EndPage(const QImage& page) override
    {
        // Pages is the list kept by the base class. It is empty for the first page, which is
        // accepted, and filled afterwards, so later pages are refused without reaching the base.
        return Pages.empty() && TMemoryPrinterDevice::EndPage(page);
    }
    bool AbortDoc() override
    {
        ++*Aborts;
        return TMemoryPrinterDevice::AbortDoc();
    }
    int* Aborts;
};

class TFailingDriver : public printertest::TBrokenDriver {
public:
    int Aborts = 0;
    // Devices get the address of this driver's counter, so the driver must outlive them; the test
    // holds its own shared pointer to it.
    std::shared_ptr<TGdiPrinterDevice> CreateDevice(const TPrinterEntry&, const std::string&, const DEVMODE*) override
    {
        return std::make_shared<TFailingDevice>(&Aborts);
    }
};

TEST_F(PrinterObject, AJobThatEndsInAnErrorIsAbortedNotLeftOpen)
{
    auto driver = std::make_shared<TFailingDriver>();
    RegisterPrinterDriver("Failing Driver", driver);
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Flaky", "Failing Driver", "FILE:"}));
    VerifyPrinters(nullptr, false);
    TLumoPrinter printer;
    printer.SelectPrinterByName("Flaky");
    TTestPrintout printout(printer, 3);
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    EXPECT_FALSE(printer.PrintPages());
    EXPECT_FALSE(printer.EndPrint());
    // Page 2 is drawn before its EndPage fails, so it is listed, while page 3 is not tried.
    // Although both PrintPages and EndPrint report failure, the device is told to abort exactly
    // once.
    EXPECT_EQ(printout.Printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(driver->Aborts, 1);
    EXPECT_TRUE(HasBox("could not be printed"));
    RegisterPrinterDriver("Failing Driver", nullptr);
}

TEST_F(PrinterObject, NoDeviceContextRaises32742)
{
    TLumoPrinter printer;
    printer.SelectPrinterByName("Shelf");
    // Deleting the entry after the selection makes the creation of the device context fail inside
    // StartPrint. The object must then be back in its idle state, with no printing flag and no
    // context left.
    ASSERT_TRUE(DeletePrinterEntry("Shelf"));
    TTestPrintout printout(printer, 1);
    try {
        printer.StartPrint(nullptr, &printout, false);
        FAIL() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), 32742u);
    }
    EXPECT_FALSE(printer.IsPrinting());
    EXPECT_EQ(printer.GetPrintDC(), nullptr);
}

TEST_F(PrinterObject, ThePdfPrinterWritesAPdfThatPdftotextReads)
{
    // Text is drawn with the fonts of a GUI application, which every run
    // of the designer has.
    testsupport::WidgetApplication();
    TLumoPrinter printer;
    printer.SelectPrinterByName("Paper");
    TTestPrintout printout(printer, 2);
    printout.WithText = true;
    ASSERT_TRUE(printer.StartPrint(nullptr, &printout, false));
    EXPECT_TRUE(printer.PrintPages());
    EXPECT_TRUE(printer.EndPrint());
    const std::string pdf = testsupport::HomePath("out/paper.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::string info;
    // The external tools pdfinfo and pdftotext must be installed, since a nonzero exit ends the
    // test. The path is quoted for the shell.
    ASSERT_EQ(testsupport::Run("pdfinfo '" + pdf + "'", &info), 0);
    EXPECT_EQ(Field(info, "Pages"), "2");
    // The document title is the name handed to the TPrintout constructor.
    EXPECT_EQ(Field(info, "Title"), "Test printout");
    std::string text;
    // The final dash sends the extracted text to standard output, where Run can collect it.
    ASSERT_EQ(testsupport::Run("pdftotext '" + pdf + "' -", &text), 0);
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
}

// An empty text counts as having no upper case letter, and the inequality check is case-sensitive,
// so "a" and "A" differ.
TEST(PrinterTexts, UpperCaseAndInequality)
{
    EXPECT_TRUE(HasNoUpperCaseLetter("label 12"));
    EXPECT_FALSE(HasNoUpperCaseLetter("laBel"));
    EXPECT_TRUE(HasNoUpperCaseLetter(""));
    EXPECT_TRUE(StringNotEqual("a", "A"));
    EXPECT_FALSE(StringNotEqual("abc", "abc"));
}

} // namespace

}  // namespace t_lumo_printer_test
