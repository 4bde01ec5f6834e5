// A label bound to the PDF printer prints on pages of its own paper
// whichever road bound it: the label file naming the printer, a command
// file's LABEL with the printer, its PRINTER line, the label setup (printer
// and paper chosen in its dialog) and a stock applied in the label setup. A
// roll label comes out one label a page of its size, a sheet label on its
// sheet; every label's barcode on the page reads back. The label setup and
// the stock take a label to CUPS queues too (a private scheduler's queue
// without a driver and a 600-dpi label queue): what the queue received is
// read the same way.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/wizards/TBaseLabelDlg.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "platform/framework/SystemPrinters.h"
#include "platform/framework/TListBox.h"
#include "tests/support/PrivateCups.h"

#include <QApplication>
#include <QWidget>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace print_roads_test {

using namespace printjobtest;

namespace {

constexpr const char* LabelPrinterName = "Shelf";
constexpr const char* PdfName = "Paper";

enum class Road { LabelFile, LabelLine, PrinterLine, Setup, Stock };

struct RoadCase {
    const char* name;
    Road road;
    bool sheet;
    // The label keeps its printer's settings (the setup's "own settings"
    // off: only its paper goes to another printer).
    bool keepSettings = true;
    // The printer the setup or the stock moves the label to: the PDF
    // printer (null), else a CUPS queue of the private scheduler.
    const char* queue = nullptr;
};

// The queues of the private scheduler: without a driver (it tells no
// resolution: 300 dpi) and a label printer's at 600 dpi.
constexpr const char* RawQueue = "raw";
constexpr const char* LabelQueue = "label600";

int QueueDpi(const char* queue)
{
    return std::string(queue) == LabelQueue ? 600 : 300;
}

// The paper of a case in 0.01 mm: a roll of 70 x 40 mm labels, or a sheet
// of 90 x 60 mm holding 2 x 2 labels of 40 x 25 mm.
TSizePair PaperOf(bool sheet)
{
    return sheet ? TSizePair{9000, 6000} : TSizePair{7000, 4000};
}

// The private scheduler with both queues, started for the first case that
// prints to a queue and kept for the rest of the suite.
struct TScheduler {
    testsupport::PrivateCups cups;
    std::string skip;
};

class PrintRoads : public PrintJobTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    static void TearDownTestSuite()
    {
        delete scheduler;
        scheduler = nullptr;
        // The next connection goes to the server CUPS_SERVER names again.
        cupsSetServer(nullptr);
    }

    static TScheduler& Scheduler()
    {
        if (!scheduler) {
            scheduler = new TScheduler;
            if (!scheduler->cups.Start())
                scheduler->skip = scheduler->cups.SkipReason();
            else if (!scheduler->cups.AddQueue(RawQueue) || !scheduler->cups.AddLabelQueue(LabelQueue, 600))
                scheduler->skip = "the queues cannot be added: " + scheduler->cups.ErrorLog();
            // libcups keeps the server it first reached.
            cupsSetServer(nullptr);
        }
        return *scheduler;
    }

    void SetUp() override
    {
        PrintJobTest::SetUp();
        InstallLabelPrinter(LabelPrinterName);
        ASSERT_TRUE(InstallPdfPrinter(PdfName));
        if (GetParam().queue) {
            if (!Scheduler().skip.empty())
                GTEST_SKIP() << "no CUPS scheduler: " << Scheduler().skip;
            InstallSystemPrinters();
            systemPrinters = true;
        }
        VerifyPrinters(nullptr, false);
        folder = testsupport::HomePath("labels/");
        std::filesystem::create_directories(folder);
        TCommandHost host;
        host.DocManager = [this] { return manager.get(); };
        commands = std::make_unique<TCommandExecutor>(host, client.get());
        SilentMode = true;
        LastErrorNumber = 0;
    }
    void TearDown() override
    {
        if (commands)
            commands->ReleaseCommandLabel();
        commands.reset();
        if (systemPrinters)
            RemoveSystemPrinters();
        SilentMode = false;
        PrintJobTest::TearDown();
    }

    // The case's label with a Code 128 barcode, bound to printer with the
    // paper of the case, saved as a label file; answers its path.
    std::string SaveLabel(const char* printer, bool sheet, bool keepSettings = true)
    {
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return {};
        TLabel& label = *doc->GetLabel();
        const TSizePair paper = PaperOf(sheet);
        TLumoPrinter chosen;
        EXPECT_TRUE(chosen.Bind(printer));
        TDevModeBuffer mode = chosen.CopyDevMode();
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = short(paper.X / 10);
        mode.Get()->dmPaperLength = short(paper.Y / 10);
        mode.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        chosen.SetDevMode(mode);
        EXPECT_EQ(TLabelPrinterBinder(label).ChangePrinter(&chosen), 0);
        TLabelSettings& s = label.Settings;
        s.Sheets = sheet ? 1 : 0;
        s.LabelSize = sheet ? TSizePair{4000, 2500} : TSizePair{7000, 4000};
        s.LabelOffset = sheet ? TSizePair{300, 200} : TSizePair{};
        s.Gap = sheet ? TSizePair{200, 400} : TSizePair{0, 300};
        s.LabelCount = sheet ? TSizePair{2, 2} : TSizePair{1, 1};
        s.KeepPrinterSettings = keepSettings ? 1 : 0;
        s.SetupUnits(label);
        EXPECT_EQ(s.PaperSize, paper);
        auto* code128 = new TBarcode(&label, label.NextObjectId());
        code128->Name = "Code128";
        code128->Data.Kind = 24;
        code128->Rect = RECT{300, 300, 3700, 1900};
        code128->SetContents(TLumoContents("KX-4711"), -1, 0);
        code128->RecalcSize();
        label.AddObject(code128, false);
        const std::string path = folder + (sheet ? "sheet-" : "roll-") + printer + ".lbl";
        doc->SetDocPath(path.c_str());
        EXPECT_TRUE(doc->Commit(true));
        manager->CloseDoc(*doc);
        return path;
    }

    bool Run(const std::string& text)
    {
        const std::string path = testsupport::HomePath("roads.job");
        testsupport::WriteFile(path, text);
        LastErrorNumber = 0;
        const TCommandFileOutcome outcome = commands->RunCommandFile(path.c_str(), CommandModeNormal);
        EXPECT_FALSE(outcome.Stopped) << outcome.Message << " " << LastErrorText;
        return !outcome.Stopped;
    }

    // The label setup as the user goes through it: the printer chosen on
    // the printer page; on the PDF printer then its "label size" paper with
    // the paper following the labels on the paper page (a queue is left with
    // the paper the label brought), then Finish.
    void BindInTheSetup(TLabel& label, const char* printer)
    {
        TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, false);
        ASSERT_TRUE(wizard.Create());
        const auto choose = [](TComboBox* combo, const std::string& text) {
            ASSERT_NE(combo, nullptr);
            const int index = combo->FindExactString(text.c_str());
            ASSERT_GE(index, 0) << text;
            combo->SetSelIndex(index);
        };
        choose(wizard.PrinterCombo, printer);
        wizard.PrinterSelected();
        while (wizard.CurrentPage != TLabelWizard::PagePaper) {
            const int page = wizard.CurrentPage;
            wizard.NextClicked();
            ASSERT_NE(wizard.CurrentPage, page);
        }
        if (std::string(printer) == PdfName) {
            choose(wizard.PaperCombo, "label size");
            wizard.PaperSelected();
            ASSERT_NE(wizard.CustomPaperRadio, nullptr);
            wizard.CustomPaperRadio->Check();
            wizard.PaperFromListRadio->SetCheck(BF_UNCHECKED);
            wizard.PaperModeChanged();
        }
        // KAVEX_SETUP_SHOTS names a folder for a picture of the paper page.
        if (const char* shots = std::getenv("KAVEX_SETUP_SHOTS"); shots && *shots && wizard.GetWidget()) {
            wizard.GetWidget()->show();
            QApplication::processEvents();
            wizard.GetWidget()->grab().save(QString::fromStdString(std::string(shots) + "/" + GetParam().name + ".png"));
        }
        ASSERT_TRUE(wizard.CanClose());
    }

    // The label setup on the printer applies a stock of the case's paper
    // and labels (paper of the label size), then OK.
    void BindByStock(TLabel& label, bool sheet, const char* printer)
    {
        TBaseLabelDlgXfer x;
        TBaseLabelDlg dlg(nullptr, &x, TBaseLabelDlg::WizardHost);
        dlg.Label = &label;
        dlg.ReadFromLabel(&label, false);
        dlg.Printer = label.GetPrinter();
        dlg.Printer.SelectPrinterByName(printer);
        dlg.FillPaperList();
        const TSizePair paper = PaperOf(sheet);
        const std::string text =
            "StockFlags=0\r\nPaperFormat=256\r\nOrientation=1\r\nUnitType=3\r\n"
            "PaperSizeX=" + std::to_string(paper.X) + "\r\nPaperSizeY=" + std::to_string(paper.Y) +
            (sheet ? "\r\nSheets=1\r\nLabelSizeX=4000\r\nLabelSizeY=2500\r\nLabelOffsetX=300\r\n"
                     "LabelOffsetY=200\r\nGapX=200\r\nGapY=400\r\nWEBX=2\r\nWEBY=2\r\n"
                   : "\r\nSheets=0\r\nLabelSizeX=7000\r\nLabelSizeY=4000\r\nWEBX=1\r\nWEBY=1\r\n");
        ASSERT_TRUE(dlg.ApplyStockDefinition(text));
        ASSERT_TRUE(dlg.CanClose());
    }

    std::string folder;
    std::unique_ptr<TCommandExecutor> commands;
    bool systemPrinters = false;
    static TScheduler* scheduler;
};

TScheduler* PrintRoads::scheduler = nullptr;

TEST_P(PrintRoads, ThePagesAreTheLabelsPaper)
{
    const RoadCase& c = GetParam();
    std::string pdf = out + c.name + ".pdf";
    const char* printer = c.queue ? c.queue : PdfName;
    size_t jobsBefore = 0;
    const std::string port = "PORT \"" + pdf + "\"\nPRINT 4\n";
    switch (c.road) {
    case Road::LabelFile:
        ASSERT_TRUE(Run("LABEL \"" + SaveLabel(PdfName, c.sheet) + "\"\n" + port));
        break;
    case Road::LabelLine:
        ASSERT_TRUE(Run("LABEL \"" + SaveLabel(LabelPrinterName, c.sheet, c.keepSettings) + "\",\"" + PdfName +
                        "\"\n" + port));
        break;
    case Road::PrinterLine:
        ASSERT_TRUE(Run("LABEL \"" + SaveLabel(LabelPrinterName, c.sheet, c.keepSettings) + "\"\nPRINTER \"" +
                        PdfName + "\"\n" + port));
        break;
    case Road::Setup:
    case Road::Stock: {
        const std::string path = SaveLabel(LabelPrinterName, c.sheet);
        auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr,
                                                                   dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        if (c.road == Road::Setup)
            BindInTheSetup(*doc->GetLabel(), printer);
        else
            BindByStock(*doc->GetLabel(), c.sheet, printer);
        EXPECT_EQ(doc->GetLabel()->GetPrinter().DeviceName, printer);
        // The view's paper is the label's.
        EXPECT_EQ(doc->GetLabel()->Settings.PaperSize, PaperOf(c.sheet));
        if (c.queue)
            jobsBefore = Scheduler().cups.JobFiles(c.queue, 0, 0).size();
        // A queue's own output: the job goes to the queue.
        client->GetPrintJob().Print(doc, PrintOrderOf(4, 0, 1, 1, c.queue ? "" : pdf.c_str(), 1));
        break;
    }
    }
    if (c.queue) {
        const auto jobs = Scheduler().cups.JobFiles(c.queue, jobsBefore + 1);
        ASSERT_EQ(jobs.size(), jobsBefore + 1) << Scheduler().cups.ErrorLog();
        pdf = jobs.back();
    }
    const std::vector<QSizeF> pages = PdfPages(pdf);
    // A roll: four labels, four pages; a sheet holds all four.
    ASSERT_EQ(pages.size(), c.sheet ? 1u : 4u);
    const TSizePair paper = PaperOf(c.sheet);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), paper.X / 2540.0 * 72, 1);
        EXPECT_NEAR(page.height(), paper.Y / 2540.0 * 72, 1);
    }
    // Each label's barcode reads back (each label of the sheet on its own:
    // zbarimg names a symbol found twice in one picture once). The page is
    // cut into its quarters, which hold one label each, at twice the PDF
    // printer's resolution, so that every printer dot is two whole pixels.
    const int across = c.sheet ? 2 : 1, dpi = 2 * (c.queue ? QueueDpi(c.queue) : PdfPrinterDpi);
    const int width = int(paper.X / 2540.0 * dpi) / across, height = int(paper.Y / 2540.0 * dpi) / across;
    std::string read;
    for (int i = 0; i < across * across; ++i) {
        const std::string picture = out + c.name + "-" + std::to_string(i);
        const std::string crop = " -x " + std::to_string(i % across * width) + " -y " +
                                 std::to_string(i / across * height) + " -W " + std::to_string(width) + " -H " +
                                 std::to_string(height);
        RunCommand("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f 1 -l 1" + crop + " '" + pdf + "' '" +
                   picture + "'");
        read += RunCommand("zbarimg -q --raw '" + picture + ".pgm' 2>/dev/null");
    }
    EXPECT_EQ(read, c.sheet ? "KX-4711\nKX-4711\nKX-4711\nKX-4711\n" : "KX-4711\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRoads,
    ::testing::Values(RoadCase{"RollInTheLabelFile", Road::LabelFile, false},
                      RoadCase{"SheetInTheLabelFile", Road::LabelFile, true},
                      RoadCase{"RollByLabelLine", Road::LabelLine, false},
                      RoadCase{"SheetByLabelLine", Road::LabelLine, true},
                      RoadCase{"RollByLabelLineOwnSettings", Road::LabelLine, false, false},
                      RoadCase{"SheetByLabelLineOwnSettings", Road::LabelLine, true, false},
                      RoadCase{"RollByPrinterLine", Road::PrinterLine, false},
                      RoadCase{"SheetByPrinterLine", Road::PrinterLine, true},
                      RoadCase{"RollByPrinterLineOwnSettings", Road::PrinterLine, false, false},
                      RoadCase{"SheetByPrinterLineOwnSettings", Road::PrinterLine, true, false},
                      RoadCase{"RollInTheSetup", Road::Setup, false},
                      RoadCase{"SheetInTheSetup", Road::Setup, true},
                      RoadCase{"RollByStock", Road::Stock, false},
                      RoadCase{"SheetByStock", Road::Stock, true},
                      RoadCase{"RollInTheSetupOnARawQueue", Road::Setup, false, true, RawQueue},
                      RoadCase{"SheetInTheSetupOnARawQueue", Road::Setup, true, true, RawQueue},
                      RoadCase{"RollInTheSetupOnALabelQueue", Road::Setup, false, true, LabelQueue},
                      RoadCase{"SheetInTheSetupOnALabelQueue", Road::Setup, true, true, LabelQueue},
                      RoadCase{"RollByStockOnARawQueue", Road::Stock, false, true, RawQueue},
                      RoadCase{"SheetByStockOnARawQueue", Road::Stock, true, true, RawQueue},
                      RoadCase{"RollByStockOnALabelQueue", Road::Stock, false, true, LabelQueue},
                      RoadCase{"SheetByStockOnALabelQueue", Road::Stock, true, true, LabelQueue}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace print_roads_test
