#include "platform/framework/SystemPrinters.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Spooler.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PrinterListWatch, AnnouncesChangesOfTheListOrTheDefaultOnly)
{
    std::vector<std::string> names{"Laser", "Inkjet"};
    std::string def = "Laser";
    int notices = 0;
    SetPrinterChangeHandler([&] { ++notices; });
    TPrinterListWatch watch([&] { return std::make_pair(names, def); });
    EXPECT_FALSE(watch.Check());   // the first check takes the state
    names = {"Inkjet", "Laser"};   // another order is no change
    EXPECT_FALSE(watch.Check());
    names.push_back("Plotter");
    EXPECT_TRUE(watch.Check());
    def = "Plotter";
    EXPECT_TRUE(watch.Check());
    EXPECT_FALSE(watch.Check());
    EXPECT_EQ(notices, 2);
    SetPrinterChangeHandler(nullptr);
}

} // namespace

// ---------------------------------------------------------------- jobs on a CUPS queue

namespace {

using testsupport::PrivateCups;

// A private scheduler with the system's queues listed as printers.
class CupsQueueJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.Start())
            GTEST_SKIP() << cups.SkipReason();
        cupsSetServer(nullptr);   // this process asks the private scheduler from now on
        InstallSystemPrinters();
    }
    void TearDown() override
    {
        RemoveSystemPrinters();
        cupsSetServer(nullptr);
    }

    // A device for the queue on paper of width x length (0.1 mm).
    std::shared_ptr<TGdiPrinterDevice> Device(const std::string& queue, int width, int length)
    {
        TPrinterEntry entry;
        std::shared_ptr<TPrinterDriver> driver;
        if (!FindSpoolerPrinter(queue.c_str(), &entry, &driver) || !driver)
            return nullptr;
        TDevModeBuffer dm;
        if (!driver->GetDevMode(entry, dm))
            return nullptr;
        dm.Get()->dmFields |= DM_PAPERSIZE;
        dm.Get()->dmPaperSize = DMPAPER_USER;
        dm.Get()->dmPaperWidth = short(width);
        dm.Get()->dmPaperLength = short(length);
        return driver->CreateDevice(entry, "", dm.Get());
    }

    // A page of the device's raster: white, with 1-dot black and white
    // columns along its left edge and a black block on the right.
    static QImage Page(const TGdiDeviceInfo& info)
    {
        QImage page(info.PrintableWidth, info.PrintableHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (int x = 0; x < 40; x += 2)
            for (int y = 0; y < page.height() / 2; ++y)
                page.setPixel(x, y, qRgb(0, 0, 0));
        for (int y = 0; y < page.height() / 4; ++y)
            for (int x = page.width() - 20; x < page.width(); ++x)
                page.setPixel(x, y, qRgb(0, 0, 0));
        return page;
    }

    static std::vector<std::string> SpoolLeftovers()
    {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(TempFolder(), ec))
            if (e.path().filename().string().rfind("queue-", 0) == 0)
                left.push_back(e.path().string());
        return left;
    }

    PrivateCups cups;
};

// The job reaches the queue as pages of the paper, drawn at the resolution
// the queue reports (300 dots per inch where it reports none), every dot a
// whole dot: rendered at that resolution the 1-dot columns alternate
// exactly. The job asks for its paper as media.
TEST_F(CupsQueueJobs, PagesOfThePaperAtTheQueuesResolutionWithWholeDots)
{
    const struct {
        const char* queue;
        int dpi;          // the queue's resolution (0: raw queue)
        int expected;
    } cases[] = {{"label300", 300, 300}, {"label600", 600, 600}, {"raw", 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        ASSERT_TRUE(c.dpi ? cups.AddLabelQueue(c.queue, c.dpi) : cups.AddQueue(c.queue));
        auto device = Device(c.queue, 700, 400);
        ASSERT_TRUE(device);
        const TGdiDeviceInfo info = device->GetDeviceInfo();
        EXPECT_EQ(info.DpiX, c.expected);
        EXPECT_EQ(info.PrintableWidth, 700 * c.expected / 254);
        ASSERT_GT(device->StartDoc("Roll", ""), 0) << device->FailureReason();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(device->StartPage());
            ASSERT_TRUE(device->EndPage(Page(info)));
        }
        ASSERT_TRUE(device->EndDoc()) << device->FailureReason();
        const auto jobs = cups.JobFiles(c.queue);
        ASSERT_EQ(jobs.size(), 1u) << cups.ErrorLog();
        testsupport::PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(jobs[0], facts));
        EXPECT_EQ(facts.Pages, 2);
        EXPECT_EQ(facts.WidthPt, 198);   // 70 x 40 mm
        EXPECT_EQ(facts.HeightPt, 113);
        EXPECT_NE(cups.JobOptions(jobs[0]).find("media=custom_70x40mm"), std::string::npos)
            << cups.JobOptions(jobs[0]);
        std::string out;
        ASSERT_EQ(testsupport::Run("pdftoppm -r " + std::to_string(c.expected) + " -gray -f 1 -l 1 -singlefile '" +
                                       jobs[0] + "' '" + jobs[0] + "-page'",
                                   &out),
                  0)
            << out;
        const QImage seen(QString::fromStdString(jobs[0] + "-page.pgm"));
        ASSERT_FALSE(seen.isNull());
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(qGray(seen.pixel(x, 10)) < 128, x % 2 == 0) << "dot " << x;
    }
    EXPECT_TRUE(SpoolLeftovers().empty());
}

// A queue that refuses jobs, or is gone when the job is handed over, fails
// the job with the queue's name and reason; nothing is left in the spool.
TEST_F(CupsQueueJobs, RefusedOrVanishedQueuesFailTheJobWithTheirReason)
{
    ASSERT_TRUE(cups.AddQueue("rejecting"));
    ASSERT_TRUE(cups.RejectJobs("rejecting"));
    auto refused = Device("rejecting", 700, 400);
    ASSERT_TRUE(refused);
    EXPECT_LE(refused->StartDoc("Roll", ""), 0);
    EXPECT_NE(refused->FailureReason().find("\"rejecting\" is not accepting jobs"), std::string::npos)
        << refused->FailureReason();

    // Deleted after its pages were drawn, before the hand-off.
    ASSERT_TRUE(cups.AddQueue("vanishing"));
    auto vanishing = Device("vanishing", 700, 400);
    ASSERT_TRUE(vanishing);
    ASSERT_GT(vanishing->StartDoc("Roll", ""), 0);
    const TGdiDeviceInfo info = vanishing->GetDeviceInfo();
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(vanishing->StartPage());
        ASSERT_TRUE(vanishing->EndPage(Page(info)));
    }
    ASSERT_TRUE(cups.DeleteQueue("vanishing"));
    EXPECT_FALSE(vanishing->EndDoc());
    EXPECT_NE(vanishing->FailureReason().find("The print queue \"vanishing\""), std::string::npos)
        << vanishing->FailureReason();
    EXPECT_TRUE(cups.JobFiles("vanishing", 1, 500).empty());
    EXPECT_TRUE(SpoolLeftovers().empty());
}

// A job whose output names a file goes into that PDF file; a file that
// cannot be written fails the job with its name, and leaves nothing.
TEST_F(CupsQueueJobs, AJobIntoAFileWritesItWholeOrNotAtAll)
{
    ASSERT_TRUE(cups.AddQueue("raw"));
    auto device = Device("raw", 1016, 508);
    ASSERT_TRUE(device);
    const std::string good = testsupport::HomePath("out/job.pdf");
    ASSERT_GT(device->StartDoc("Roll", good), 0);
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->EndPage(Page(device->GetDeviceInfo())));
    ASSERT_TRUE(device->EndDoc());
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(good, facts));
    EXPECT_EQ(facts.WidthPt, 288);
    EXPECT_EQ(facts.HeightPt, 144);
    EXPECT_TRUE(cups.JobFiles("raw", 1, 300).empty());

    testsupport::WriteFile(testsupport::HomePath("out/plain"), "a file, not a folder");
    const std::string bad = testsupport::Home() + "/out/plain/job.pdf";
    EXPECT_LE(device->StartDoc("Roll", bad), 0);
    EXPECT_NE(device->FailureReason().find(bad), std::string::npos) << device->FailureReason();
}

} // namespace
