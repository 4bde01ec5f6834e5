// A label bound to the PDF printer prints on pages of its own paper
// whichever road bound it: the label file naming the printer, a command
// file's LABEL with the printer, its PRINTER line, the label setup (printer
// and paper chosen in its dialog) and a stock applied in the label setup. A
// roll label comes out one label a page of its size, a sheet label on its
// sheet; every label's barcode on the page reads back.
#include "tests/designer/printing/PrintJobTestSupport.h"

#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/wizards/TBaseLabelDlg.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "platform/framework/TListBox.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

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
};

// The paper of a case in 0.01 mm: a roll of 70 x 40 mm labels, or a sheet
// of 90 x 60 mm holding 2 x 2 labels of 40 x 25 mm.
TSizePair PaperOf(bool sheet)
{
    return sheet ? TSizePair{9000, 6000} : TSizePair{7000, 4000};
}

class PrintRoads : public PrintJobTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        InstallLabelPrinter(LabelPrinterName);
        ASSERT_TRUE(InstallPdfPrinter(PdfName));
        VerifyPrinters(nullptr, false);
        folder = testsupport::HomePath("labels/");
        std::filesystem::create_directories(folder);
        TCommandHost host;
        host.DocManager = [this] { return manager.get(); };
        host.Client = [this] { return &client->GetPrintJob(); };
        commands = std::make_unique<TCommandExecutor>(host);
        SilentMode = true;
        LastErrorNumber = 0;
    }
    void TearDown() override
    {
        commands->ReleaseCommandLabel();
        commands.reset();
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
        EXPECT_EQ(label.ChangePrinter(&chosen), 0);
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

    // The label setup as the user goes through it: the PDF printer chosen on
    // the printer page, then on the paper page its "label size" paper with
    // the paper following the labels, then Finish.
    void BindInTheSetup(TLabel& label)
    {
        TLabelWizard wizard(nullptr, nullptr, &label, nullptr, 0, false);
        ASSERT_TRUE(wizard.Create());
        const auto choose = [](TComboBox* combo, const std::string& text) {
            ASSERT_NE(combo, nullptr);
            const int index = combo->FindExactString(text.c_str());
            ASSERT_GE(index, 0) << text;
            combo->SetSelIndex(index);
        };
        choose(wizard.PrinterCombo, PdfName);
        wizard.PrinterSelected();
        while (wizard.CurrentPage != TLabelWizard::PagePaper) {
            const int page = wizard.CurrentPage;
            wizard.NextClicked();
            ASSERT_NE(wizard.CurrentPage, page);
        }
        choose(wizard.PaperCombo, "label size");
        wizard.PaperSelected();
        ASSERT_NE(wizard.CustomPaperRadio, nullptr);
        wizard.CustomPaperRadio->Check();
        wizard.PaperFromListRadio->SetCheck(BF_UNCHECKED);
        wizard.PaperModeChanged();
        // KAVEX_SETUP_SHOTS names a folder for a picture of the paper page.
        if (const char* shots = std::getenv("KAVEX_SETUP_SHOTS"); shots && *shots && wizard.GetWidget()) {
            wizard.GetWidget()->show();
            QApplication::processEvents();
            wizard.GetWidget()->grab().save(QString::fromStdString(std::string(shots) + "/" + GetParam().name + ".png"));
        }
        ASSERT_TRUE(wizard.CanClose());
    }

    // The label setup on the PDF printer applies a stock of the case's
    // paper and labels (paper of the label size), then OK.
    void BindByStock(TLabel& label, bool sheet)
    {
        TBaseLabelDlgXfer x;
        TBaseLabelDlg dlg(nullptr, &x, TBaseLabelDlg::WizardHost);
        dlg.Label = &label;
        dlg.ReadFromLabel(&label, false);
        dlg.Printer = label.GetPrinter();
        dlg.Printer.SelectPrinterByName(PdfName);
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
};

TEST_P(PrintRoads, ThePagesAreTheLabelsPaper)
{
    const RoadCase& c = GetParam();
    const std::string pdf = out + c.name + ".pdf";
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
            BindInTheSetup(*doc->GetLabel());
        else
            BindByStock(*doc->GetLabel(), c.sheet);
        EXPECT_EQ(doc->GetLabel()->GetPrinter().DeviceName, PdfName);
        // The view's paper is the label's.
        EXPECT_EQ(doc->GetLabel()->Settings.PaperSize, PaperOf(c.sheet));
        client->GetPrintJob().Print(doc, PrintOrderOf(4, 0, 1, 1, pdf.c_str(), 1));
        break;
    }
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
    const int across = c.sheet ? 2 : 1, dpi = 2 * PdfPrinterDpi;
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
                      RoadCase{"SheetByStock", Road::Stock, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
