// Print jobs end to end: labels printed through the print-job engine to the
// virtual label printer (its print file and page pictures) and to the PDF
// printer, with copies, skipped positions, output files, driver records and
// print sessions.
#include "tests/designer/model/LabelViewRecorder.h"
#include "tests/designer/PrintJobTestSupport.h"

#include "components/stockman/StockManagerServer.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/printing/APXPrintOut.h"
#include "designer/model/printing/PrintRequest.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/TIStockManagerProxy.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "drivers/RfidRecords.h"
#include "drivers/VirtualCardPrinter.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/win/folders/Folders.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>

#include <cstring>

namespace print_job_test {

using namespace printjobtest;

namespace {

class PrintJob : public PrintJobTest {
protected:
    // Prints the document to file on the label printer and answers the
    // print file.
    std::string PrintTo(lumoDocument* doc, int quantity, int skip = 0, int copies = 1, const std::string& spec = "",
                        const std::string& request = "")
    {
        const std::string target = spec.empty() ? out + "job.prn" : spec;
        client->GetPrintJob().Print(doc, PrintOrderOf(quantity, skip, copies, 1, target.c_str(), 1, request));
        return ReadText(out + "job.prn");
    }
    bool Shown(int id) const { return HasBox(std::to_string(id)); }
};

TEST_F(PrintJob, SampleLabelsReachTheLabelPrinterAsPicturesWhoseBarcodesDecode)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    const std::string printed = PrintTo(doc, 3);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 3u);
    EXPECT_EQ(Serials(printed), (std::vector<std::string>{"100001", "100002", "100003"}));
    for (int page = 1; page <= 3; ++page) {
        const std::string png = out + "job-" + std::to_string(page) + ".png";
        EXPECT_EQ(RunCommand("zbarimg -q --raw " + png + " 2>/dev/null"), "2110000" + std::to_string(page) + "\n");
    }
    // Printing leaves a saved document as it was, and the job counter at rest.
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(RunningPrintJobs(), 0);
}

// Through the driver dialogue the virtual printer's driver asks, by default,
// for every object: each goes with its object record, those it cannot draw
// itself as pictures, each picture drawn from its object's corner. The frame
// around the whole label is a picture larger than 32 KB, more than the
// packet's 16-bit size word counts.
TEST_F(PrintJob, TheDriverAsksForEveryObjectAndTakesLargePictures)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    const std::string printed = PrintTo(doc, 2);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 2u) << printed;
    EXPECT_EQ(Lines(printed, "DRIVER 6095 SIZE 110 OBJECT").size(), 8u) << printed;
    EXPECT_TRUE(Lines(printed, "DRIVER 6116 MALFORMED").empty());
    bool large = false;
    for (const std::string& line : Lines(printed, "DRIVER 6116 PICTURE ")) {
        std::istringstream in(line.substr(std::string("DRIVER 6116 PICTURE ").size()));
        int width = 0, height = 0;
        in >> width >> height;
        large = large || (width + 7) / 8 * height > 32767;
    }
    EXPECT_TRUE(large) << printed;
    for (int page = 1; page <= 2; ++page)
        EXPECT_EQ(RunCommand("zbarimg -q --raw " + out + "job-" + std::to_string(page) + ".png 2>/dev/null"),
                  "2110000" + std::to_string(page) + "\n");
}

TEST_F(PrintJob, SampleLabelsToThePdfPrinterShowTheirTexts)
{
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    lumoDocument* doc = NewDocument("Paper", false);
    ASSERT_NE(doc, nullptr);
    const std::string pdf = out + "labels.pdf";
    client->GetPrintJob().Print(doc, PrintOrderOf(2, 0, 1, 1, pdf.c_str(), 1));
    const std::string text = RunCommand("pdftotext " + pdf + " - 2>/dev/null");
    EXPECT_NE(text.find("KAVEX SAMPLE"), std::string::npos) << text;
    EXPECT_NE(text.find("100001"), std::string::npos);
    EXPECT_NE(text.find("100002"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
    // The text font is embedded as a subset, and the file is sound.
    const std::string fonts = RunCommand("pdffonts " + pdf + " 2>&1");
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts;
    EXPECT_NE(RunCommand("qpdf --check " + pdf + " >/dev/null 2>&1 && echo sound"), "") << RunCommand("qpdf --check " + pdf);
}

// The label on its sheet: a page of the PDF shows the drawing where the
// label lies (top left, 4 x 2 inches) and nothing elsewhere.
TEST_F(PrintJob, ThePdfPageShowsTheLabelWhereItLies)
{
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    lumoDocument* doc = NewDocument("Paper", false);
    ASSERT_NE(doc, nullptr);
    const std::string pdf = out + "sheet.pdf";
    client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, pdf.c_str(), 1));
    RunCommand("pdftoppm -r 50 -gray -f 1 -l 1 " + pdf + " " + out + "sheet");
    QImage page(QString::fromStdString(out + "sheet-1.pgm"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_Grayscale8);
    QRect dark;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.constScanLine(y)[x] < 128)
                dark |= QRect(x, y, 1, 1);
    EXPECT_GT(dark.width(), 150) << dark.x() << "," << dark.y() << " " << dark.width() << "x" << dark.height();
    EXPECT_GT(dark.height(), 70);
    EXPECT_TRUE(QRect(0, 0, 205, 105).contains(dark));
}

// A label on the PDF printer comes out on pages of its paper: the sample
// label (a roll of 4 x 2 inches, made on the virtual printer) one label a
// page of its size, with its barcode as wide as the label printer prints
// it; a sheet of 2 x 2 labels on a paper of 90 x 60 mm, the sheet.
TEST_F(PrintJob, ALabelOnThePdfPrinterComesOutOnPagesOfItsPaper)
{
    InstallLabelPrinter("Kavex Virtual Printer");
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    VerifyPrinters(nullptr, false);
    const std::string sample = std::string(KAVEX_SOURCE_DIR) + "/resources/samples/Sample.lbl";
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), sample.c_str(), nullptr,
                                                               dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    TLumoPrinter virtualPrinter;
    ASSERT_TRUE(virtualPrinter.Bind("Kavex Virtual Printer"));
    ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(&virtualPrinter), 0);
    TBarcode* barcode = nullptr;
    for (TObject* object : label.GetObjects())
        if (auto* b = dynamic_cast<TBarcode*>(object))
            barcode = b;
    ASSERT_NE(barcode, nullptr);
    const LONG module = barcode->Data.ModuleWidth;

    // As a command file's PRINTER binds it.
    ASSERT_TRUE(TLabelPrinterBinder(label).SetPrinterByName("Paper"));
    EXPECT_FALSE(label.Settings.Sheets);
    EXPECT_EQ(barcode->Data.ModuleWidth, module) << "the barcode keeps its module on 200 dpi";
    const std::string roll = out + "roll.pdf";
    client->GetPrintJob().Print(doc, PrintOrderOf(3, 0, 1, 1, roll.c_str(), 1));
    const std::vector<QSizeF> pages = PdfPages(roll);
    ASSERT_EQ(pages.size(), 3u);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), 288, 1);
        EXPECT_NEAR(page.height(), 144, 1);
    }
    // The barcode's 90 modules (quiet zones aside) at two dots each, and a
    // reader finds it with its text.
    RunCommand("pdftoppm -r 200 -gray -f 1 -l 1 " + roll + " " + out + "roll");
    QImage page(QString::fromStdString(out + "roll-1.pgm"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_Grayscale8);
    const int row = 170;   // through the bars, below the serial's text
    int first = -1, last = -1;
    for (int x = 20; x < page.width() / 2; ++x)
        if (page.constScanLine(row)[x] < 128) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_NEAR(last - first + 1, 180, 4) << first << ".." << last;
    EXPECT_EQ(RunCommand("zbarimg -q --raw " + out + "roll-1.pgm 2>/dev/null"), "21100001\n");

    // A sheet of labels of a paper of its own: the sheet is the page.
    label.Settings.Sheets = 1;
    {
        TLumoPrinter chosen;
        ASSERT_TRUE(chosen.Bind("Paper"));
        TDevModeBuffer mode = chosen.CopyDevMode();
        ASSERT_TRUE(mode.Get());
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = 900;
        mode.Get()->dmPaperLength = 600;
        chosen.SetDevMode(mode);
        ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(&chosen), 0);
    }
    TLabelSettings& s = label.Settings;
    s.Sheets = 1;
    s.LabelSize = {4000, 2500};
    s.LabelOffset = {300, 200};
    s.Gap = {200, 400};
    s.LabelCount = {2, 2};
    s.SetupUnits(label);
    const std::string sheet = out + "sheet.pdf";
    client->GetPrintJob().Print(doc, PrintOrderOf(6, 0, 1, 1, sheet.c_str(), 1));
    const std::vector<QSizeF> sheets = PdfPages(sheet);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_NEAR(sheets[0].width(), 90 / 25.4 * 72, 1);
    EXPECT_NEAR(sheets[0].height(), 60 / 25.4 * 72, 1);
}

struct PageCase {
    const char* what;
    int columns, rows;
    int quantity, skip, copies;
    int pages;            // sheets printed
    const char* serials;  // serials drawn, joined by blanks
};

class Pages : public PrintJob, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Pages, SheetsAndLabels)
{
    const PageCase& c = GetParam();
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    label.Settings.LabelCount = {c.columns, c.rows};
    label.Settings.LabelSize = {10160 / c.columns, 5080 / c.rows};
    const std::string printed = PrintTo(doc, c.quantity, c.skip, c.copies);
    EXPECT_EQ(int(Lines(printed, "PAGE").size()), c.pages) << c.what;
    std::string serials;
    for (const std::string& s : Serials(printed))
        serials += (serials.empty() ? "" : " ") + s;
    EXPECT_EQ(serials, c.serials) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pages,
    ::testing::Values(
        PageCase{"one a page", 1, 1, 2, 0, 1, 2, "100001 100002"},
        // Every sheet reaches the printer once, whatever its labels.
        PageCase{"three a sheet, five labels", 3, 1, 5, 0, 1, 2, "100001 100002 100003 100004 100005"},
        PageCase{"four a sheet, two skipped", 2, 2, 2, 2, 1, 1, "100001 100002"},
        PageCase{"a skip of a whole sheet is no skip", 2, 1, 2, 2, 1, 1, "100001 100002"},
        // Copies of a label are pages of their own on a printer that does
        // not copy.
        PageCase{"two labels, two copies each", 1, 1, 2, 0, 2, 4, "100001 100001 100002 100002"},
        PageCase{"nothing asked", 1, 1, 0, 0, 1, 0, ""},
        PageCase{"a quantity that means nothing", 1, 1, -3, 0, 1, 0, ""}));

// Label sets: every sheet is printed once per set, each set as a page of its
// own with the same labels, moved one set step on (across, or down in
// landscape).
struct SetCase {
    const char* what;
    int columns;
    bool on;
    int sets;
    bool landscape;
    int quantity;
    int pages;
    const char* serials;
    POINT step;  // where the second page's serial lies from the first's, in dots
};

class LabelSets : public PrintJob, public ::testing::WithParamInterface<SetCase> {};

// Left and top of the first serial drawn on each page.
std::vector<POINT> SerialCorners(const std::string& printed)
{
    std::vector<POINT> corners;
    bool found = true;
    for (const std::string& line : Lines(printed, "")) {
        if (line.rfind("PAGE", 0) == 0)
            found = false;
        if (found || line.rfind("TEXT", 0) != 0 || line.find("\"1000") == std::string::npos)
            continue;
        std::istringstream in(line.substr(4));
        POINT p{};
        in >> p.x >> p.y;
        corners.push_back(p);
        found = true;
    }
    return corners;
}

TEST_P(LabelSets, RepeatEachSheetOneSetStepOn)
{
    const SetCase& c = GetParam();
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    label.Settings.LabelCount = {c.columns, 1};
    label.Settings.LabelSize = {10160 / c.columns, 5080};
    label.Settings.LabelSetsOn = c.on;
    label.Settings.LabelSetCount = c.sets;
    // One inch (203 dots) a set step either way.
    label.Settings.LabelSetDistance = 4000;
    label.Settings.LabelSetWidth = 1460;
    label.Settings.LabelSetHeight = 1460;
    if (c.landscape)
        label.Orientation = 2;
    const std::string printed = PrintTo(doc, c.quantity);
    EXPECT_EQ(int(Lines(printed, "PAGE").size()), c.pages) << c.what;
    std::string serials;
    for (const std::string& s : Serials(printed))
        serials += (serials.empty() ? "" : " ") + s;
    EXPECT_EQ(serials, c.serials) << c.what;
    const std::vector<POINT> corners = SerialCorners(printed);
    ASSERT_GE(corners.size(), 2u) << c.what;
    EXPECT_NEAR(corners[1].x - corners[0].x, c.step.x, 1) << c.what;
    EXPECT_NEAR(corners[1].y - corners[0].y, c.step.y, 1) << c.what;
    EXPECT_FALSE(doc->IsDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelSets,
    ::testing::Values(
        SetCase{"two sets across", 1, true, 2, false, 2, 4, "100001 100001 100002 100002", {203, 0}},
        SetCase{"two sets down in landscape", 1, true, 2, true, 1, 2, "100001 100001", {0, 203}},
        SetCase{"three sets, the last sheet", 1, true, 3, false, 1, 3, "100001 100001 100001", {203, 0}},
        SetCase{"three a sheet, five labels, two sets", 3, true, 2, false, 5, 4,
                "100001 100002 100003 100001 100002 100003 100004 100005 100004 100005", {203, 0}},
        SetCase{"one set is no set", 1, true, 1, false, 2, 2, "100001 100002", {0, 0}},
        SetCase{"sets switched off", 1, false, 2, false, 2, 2, "100001 100002", {0, 0}}));

// A barcode that prints its human-readable line as a text of its own gets
// that text for the job: one more text a label, bound to the barcode's
// data, and gone from the label afterwards.
TEST_F(PrintJob, ABarcodesSeparateTextIsPartOfTheLabelForTheJobOnly)
{
    InstallLabelPrinter("Shelf");
    std::vector<size_t> texts;
    std::vector<int32_t> uses;
    for (const bool separate : {false, true}) {
        lumoDocument* doc = NewDocument("Shelf", false);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        auto* barcode = dynamic_cast<TBarcode*>(label.FindObjectByName("Barcode"));
        ASSERT_NE(barcode, nullptr);
        barcode->Data.PrinterElement = 1;
        barcode->Data.SeparateText = separate;
        const size_t objects = label.GetObjects().size();
        const std::string printed = PrintTo(doc, 2);
        EXPECT_EQ(Lines(printed, "PAGE").size(), 2u);
        texts.push_back(Lines(printed, "TEXT").size());
        uses.push_back(barcode->Var->UseCount);
        EXPECT_EQ(label.GetObjects().size(), objects) << separate;
        if (separate) {
            // Both labels' lines carry their own serial.
            EXPECT_NE(printed.find("(21)100002"), std::string::npos) << printed;
            // A printout that never reaches its end leaves the label as
            // it was all the same.
            TProductionParams params;
            barcode->Data.PrinterElementRefused = 0;
            auto printout = std::make_unique<APXPrintOut>(&label.GetPrinter(), "unfinished", nullptr, &label, 1,
                                                           &params);
            printout->BeginPrinting();
            EXPECT_EQ(printout->GetAuxiliaryObjects().size(), 1u);
            EXPECT_EQ(label.GetObjects().size(), objects + 1);
            printout.reset();
            EXPECT_EQ(label.GetObjects().size(), objects);
            EXPECT_EQ(barcode->Var->UseCount, uses[1]);
        }
    }
    EXPECT_EQ(texts[1], texts[0] + 2);
    EXPECT_EQ(uses[1], uses[0]);
}

TEST_F(PrintJob, TheQuietRunAndTheSimulationPrintNothing)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    client->GetPrintJob().Print(doc, PrintOrderOf(3, 0, 1, 1, (out + "quiet.prn").c_str(), 7));
    EXPECT_FALSE(std::filesystem::exists(out + "quiet.prn"));
    EXPECT_TRUE(boxes.empty());
    // A command file in test mode: the simulation window comes up, and its
    // Stop ends the request without a print.
    int windows = 0;
    TDialog::SetExecuteHook([&](TDialog&) {
        ++windows;
        return IDCANCEL;
    });
    client->GetPrintJob().Print(doc, PrintOrderOf(3, 0, 1, 1, (out + "quiet.prn").c_str(), 3));
    TDialog::SetExecuteHook(nullptr);
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(Shown(MessageSimulationUnavailable));
    EXPECT_FALSE(std::filesystem::exists(out + "quiet.prn"));
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(PrintJob, AQuantityTimesCopiesBeyondOneJobIsRefused)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    const std::string printed = PrintTo(doc, 99999999, 0, 100);
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(Shown(MessageQuantityTooLarge));
    EXPECT_EQ(RunningPrintJobs(), 0);
}

TEST_F(PrintJob, AppendedJobsFollowEachOtherInTheTargetFile)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    const std::string target = out + "all.prn";
    client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, (target + ",APPEND").c_str(), 1));
    client->GetPrintJob().Print(doc, PrintOrderOf(2, 0, 1, 1, (target + ", append").c_str(), 1));
    const std::string both = ReadText(target);
    EXPECT_EQ(Lines(both, "JOB").size(), 2u);
    EXPECT_EQ(Lines(both, "ENDJOB").size(), 2u);
    EXPECT_EQ(Lines(both, "PAGE").size(), 3u);
    EXPECT_LT(both.find("ENDJOB"), both.rfind("JOB "));
}

struct BadOutputCase {
    const char* what;
    const char* spec;  // "%s" stands for the test's folder
};

class BadOutputs : public PrintJob, public ::testing::WithParamInterface<BadOutputCase> {};

TEST_P(BadOutputs, AreRefusedAndLeaveTheTargetAlone)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    const std::string target = out + "kept.prn";
    {
        std::ofstream keep(target);
        keep << "earlier job\n";
    }
    char spec[1024];
    std::snprintf(spec, sizeof spec, GetParam().spec, out.c_str());
    client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, spec, 1));
    EXPECT_TRUE(Shown(MessageOutputRefused)) << GetParam().what;
    EXPECT_EQ(ReadText(target), "earlier job\n");
    EXPECT_FALSE(std::filesystem::exists(out + "kept.prn.part"));
    EXPECT_EQ(RunningPrintJobs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOutputs,
                         ::testing::Values(BadOutputCase{"an open quotation mark", "\"%skept.prn,APPEND"},
                                           BadOutputCase{"APPEND without a file", ",APPEND"},
                                           BadOutputCase{"a folder that is not there", "%smissing/x.prn,APPEND"},
                                           BadOutputCase{"a folder as the file", "%s,APPEND"}));

TEST(PrintRequest, OutputTargets)
{
    struct Case {
        const char* spec;
        bool ok;
        const char* target;
        bool append;
    } cases[] = {
        {nullptr, true, "", false},
        {"", true, "", false},
        {"out.prn", true, "out.prn", false},
        {"out.prn,APPEND", true, "out.prn", true},
        {"out.prn,append", true, "out.prn", true},
        {"\"a,b.prn\",APPEND", true, "a,b.prn", true},
        {"out.prn,,APPEND", true, "out.prn", false},  // the fields end at the first empty one
        {"out.prn,OTHER", true, "out.prn", false},
        {"\"out.prn,APPEND", false, "", false},
        {",APPEND", false, "", false},
        {"out.prn\r\nAPPEND", false, "", false},
    };
    for (const Case& c : cases) {
        TOutputSpec spec;
        EXPECT_EQ(ReadOutputSpec(c.spec, spec), c.ok) << (c.spec ? c.spec : "(null)");
        if (c.ok) {
            EXPECT_EQ(spec.Target, c.target) << c.spec;
            EXPECT_EQ(spec.Append, c.append) << c.spec;
        }
    }
}

TEST(PrintRequest, RequestKeysAndQuantities)
{
    const TPrintRequestKeys none = ReadPrintRequestKeys("");
    EXPECT_FALSE(none.RecallPrinting || none.NormalPrinting || none.PurePrint);
    EXPECT_TRUE(none.WriteRFID);
    const TPrintRequestKeys keys =
        ReadPrintRequestKeys("purePrint=yes\r\nWriteRFID=no\r\nNormalPrinting = YES\nStoreLocation=Shelf 2\n"
                             "PurePrint=NO\ngarbage line\nRecallPrinting=maybe");
    EXPECT_TRUE(keys.PurePrint);  // the first line of a key holds
    EXPECT_FALSE(keys.WriteRFID);
    EXPECT_TRUE(keys.NormalPrinting);
    EXPECT_FALSE(keys.RecallPrinting);
    EXPECT_EQ(keys.StoreLocation, "Shelf 2");
    EXPECT_TRUE(ReadPrintRequestKeys("WriteRFID=anything").WriteRFID);

    int32_t q = 0;
    EXPECT_TRUE(MultiplyQuantity(5, 3, q));
    EXPECT_EQ(q, 15);
    EXPECT_TRUE(MultiplyQuantity(5, 1, q));
    EXPECT_EQ(q, 5);
    EXPECT_FALSE(MultiplyQuantity(99999999, 100, q));
    EXPECT_TRUE(MultiplyQuantity(-1, 100, q));
    EXPECT_EQ(q, -1);
}

// With label sets, the page loop steps over the copies only after a
// sheet's last set, so that no set of a copied sheet is skipped.
TEST(PrintRequest, PageCopiesWithLabelSets)
{
    struct Case {
        int copies, set, sets, step;
    };
    for (const Case& c : {Case{3, 1, 1, 3}, Case{1, 1, 2, 1}, Case{1, 2, 2, 1}, Case{3, 1, 2, 1}, Case{3, 2, 2, 5},
                          Case{2, 2, 3, 1}, Case{2, 3, 3, 4}, Case{0, 2, 2, 1}})
        EXPECT_EQ(APXPrintOut::PageCopiesFor(c.copies, c.set, c.sets), c.step)
            << c.copies << " copies, set " << c.set << " of " << c.sets;
    EXPECT_EQ(APXPrintOut::PageCopiesFor(INT32_MAX, 2, 2), INT32_MAX);
}

TEST(PrintRequest, CopiesPerPage)
{
    EXPECT_EQ(APXPrintOut::CopiesPerPageFor(6, 3), 2);
    EXPECT_EQ(APXPrintOut::CopiesPerPageFor(2, 3), 1);
    EXPECT_EQ(APXPrintOut::CopiesPerPageFor(6, 1), 6);
    EXPECT_EQ(APXPrintOut::CopiesPerPageFor(0, 1), 1);
}

TEST_F(PrintJob, ThePrintTimesLogGetsOneFirstPageAndOneEndLine)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    DeskTop.PrintTimesFileLog = out + "times.log";
    PrintTo(doc, 3);
    const std::string log = ReadText(DeskTop.PrintTimesFileLog);
    EXPECT_EQ(Lines(log, "After First Print: ").size(), 1u) << log;
    EXPECT_EQ(Lines(log, "End Print: ").size(), 1u);
    EXPECT_NE(log.find("\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- the driver's dialogue

TEST_F(PrintJob, TheDriverGetsAPageRecordAndItsRequestRoundsPerPage)
{
    const std::string driverLog = out + "driver.log";
    InstallLabelPrinter("Shelf", {{"Answer6094", "2"}, {"Requests6094", "303|1;26|2"}, {"DriverLog", driverLog}});
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    const std::string printed = PrintTo(doc, 2, 0, 1, "", "PurePrint=YES");
    // The job starts with its record (pure print: flags bit 0 at offset
    // 266), each page has its page record and one round of requests, ended
    // by a count of 0.
    const auto starts = Lines(ReadText(driverLog), "DRIVER 6143 SIZE 522 RAW ");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].substr(std::string("DRIVER 6143 SIZE 522 RAW ").size(), 8), "0a020000");
    EXPECT_EQ(starts[0].substr(std::string("DRIVER 6143 SIZE 522 RAW ").size() + 266 * 2, 4), "0100");
    EXPECT_EQ(Lines(printed, "DRIVER 6098 SIZE 22 PAGE COPIES 1").size(), 2u);
    EXPECT_EQ(Lines(printed, "DRIVER 6094 SIZE 6 RESULT 2").size(), 2u);
    EXPECT_EQ(Lines(printed, "DRIVER 6094 SIZE 0 RESULT 0").size(), 2u);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 2u);
    EXPECT_EQ(RunningPrintJobs(), 0);
}

// A job that encodes tags gives the driver the tag settings once, before
// its first page record; a driver that refuses them stops the job.
TEST_F(PrintJob, AJobThatEncodesTagsSendsTheTagSettingsOnceBeforeItsFirstPage)
{
    for (const bool refused : {false, true}) {
        InstallLabelPrinter("Shelf", refused ? std::map<std::string, std::string>{{"Fail", "6136"}}
                                             : std::map<std::string, std::string>{});
        lumoDocument* doc = NewDocument("Shelf", true);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        RFIDTagTypeRecord gen2;
        gen2.TagSize = 166;
        gen2.TagID = 12;
        std::strncpy(gen2.TagName, "Gen2 EPC", sizeof gen2.TagName - 1);
        gen2.NumberOfBlocks = 16;
        gen2.BlockSize = 2;
        gen2.Version = 1;
        label.GetSVisor().SetRfidTables({gen2}, {});
        label.GetRFIDTag()->SelectTag(12, false);
        label.RfTagInLabel = true;
        std::filesystem::remove(out + "job.prn");
        const std::string printed = PrintTo(doc, 2);
        if (refused) {
            EXPECT_TRUE(printed.empty()) << "the job stops";
            EXPECT_EQ(RunningPrintJobs(), 0);
            continue;
        }
        const auto settings = Lines(printed, "DRIVER 6136 RFID TAG 12");
        ASSERT_EQ(settings.size(), 1u) << printed;
        EXPECT_LT(printed.find("DRIVER 6136 RFID TAG"), printed.find("DRIVER 6098"));
        // Each page record carries the RFID-encode word.
        const auto pages = Lines(printed, "DRIVER 6098");
        ASSERT_EQ(pages.size(), 2u);
        for (const std::string& page : pages)
            EXPECT_NE(page.find(" RFID 1"), std::string::npos) << page;
    }
}

struct DriverFaultCase {
    const char* what;
    std::map<std::string, std::string> profile;
};

class DriverFaults : public PrintJob, public ::testing::WithParamInterface<DriverFaultCase> {};

TEST_P(DriverFaults, FailTheJobInsteadOfCountingItPrinted)
{
    InstallLabelPrinter("Shelf", GetParam().profile);
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    const std::string printed = PrintTo(doc, 2);
    // An aborted job leaves no print file, and the job counter rests.
    EXPECT_TRUE(printed.empty()) << GetParam().what;
    EXPECT_EQ(RunningPrintJobs(), 0);
    EXPECT_FALSE(doc->IsDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverFaults,
    ::testing::Values(DriverFaultCase{"a refused page record", {{"Fail", "6098"}}},
                      DriverFaultCase{"a refused request query", {{"Fail", "6094"}}},
                      DriverFaultCase{"a negative request count", {{"Answer6094", "-1"}}},
                      DriverFaultCase{"a request count out of range", {{"Answer6094", "5000"}}}));

TEST_F(PrintJob, AnExportPrintSendsTheExportRecordWithItsTarget)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    DeskTop.VariableExportMode = true;
    DeskTop.CurrentExportTarget = 3;
    const std::string printed = PrintTo(doc, 1);
    DeskTop.VariableExportMode = false;
    const auto records = Lines(printed, "DRIVER 6120 SIZE 170 RAW ");
    ASSERT_EQ(records.size(), 1u) << printed;
    const std::string hex = records[0].substr(std::string("DRIVER 6120 SIZE 170 RAW ").size());
    EXPECT_EQ(hex.substr(0, 8), "aa000100");        // size 170, mode 1
    EXPECT_EQ(hex.substr(84 * 2, 4), "0300");      // the target
}

// ---------------------------------------------------------------- sessions

TEST_F(PrintJob, ASessionPrintsWholeSheetsAndTheRestAtItsEnd)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->Settings.LabelCount = {2, 2};
    doc->GetLabel()->Settings.LabelSize = {5080, 2540};
    const std::string file = out + "job.prn";
    client->GetPrintJob().StartSession(file.c_str(), TPrintKind::Print, doc);
    ASSERT_TRUE(client->GetPrintJob().HasOpenSession());
    client->GetPrintJob().AddToSession(TPrintQuantity::FromRequest(3), 0);
    client->GetPrintJob().AddToSession(TPrintQuantity::FromRequest(0), 0);  // nothing
    client->GetPrintJob().AddToSession(TPrintQuantity::FromRequest(3), 0);
    client->GetPrintJob().EndSession();
    EXPECT_FALSE(client->GetPrintJob().HasOpenSession());
    EXPECT_EQ(RunningPrintJobs(), 0);
    const std::string printed = ReadText(file);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 2u) << printed;
    EXPECT_EQ(Serials(printed).size(), 6u);
}

TEST_F(PrintJob, ASessionStartsWithItsSkippedPositions)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false);
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->Settings.LabelCount = {2, 2};
    doc->GetLabel()->Settings.LabelSize = {5080, 2540};
    const std::string file = out + "job.prn";
    client->GetPrintJob().StartSession(file.c_str(), TPrintKind::Print, doc);
    client->GetPrintJob().AddToSession(TPrintQuantity::FromRequest(2), 2);
    client->GetPrintJob().EndSession();
    const std::string printed = ReadText(file);
    EXPECT_EQ(Lines(printed, "PAGE").size(), 1u);
    EXPECT_EQ(Serials(printed), (std::vector<std::string>{"100001", "100002"}));
}

TEST_F(PrintJob, AFailureOnTheLastPageStillClosesTheSession)
{
    InstallLabelPrinter("Shelf", {{"Fail", "6098"}});
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    doc->GetLabel()->Settings.LabelCount = {2, 1};
    doc->GetLabel()->Settings.LabelSize = {5080, 5080};
    const std::string target = out + "all.prn";
    client->GetPrintJob().StartSession((target + ",APPEND").c_str(), TPrintKind::Print, doc);
    ASSERT_TRUE(client->GetPrintJob().HasOpenSession());
    client->GetPrintJob().AddToSession(TPrintQuantity::FromRequest(1), 0);  // stays on the open sheet
    EXPECT_THROW(client->GetPrintJob().EndSession(), TXOwl);
    EXPECT_FALSE(client->GetPrintJob().HasOpenSession());
    EXPECT_EQ(RunningPrintJobs(), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The next session starts afresh.
    client->GetPrintJob().StartSession(nullptr, TPrintKind::Print, doc);
    EXPECT_TRUE(client->GetPrintJob().HasOpenSession());
    client->GetPrintJob().EndSession();
    EXPECT_EQ(RunningPrintJobs(), 0);
}

} // namespace

namespace {

// The sample label of resources/samples, as a user opens it: printed through
// the print-job engine it gives counted labels. With KAVEX_WRITE_SAMPLE set
// the test writes the sample anew from DecorateSample first. The sample is
// drawn by the designer (its driver-features switch is off), so the labels
// show whatever the printer's driver asks for.
TEST_F(PrintJob, TheShippedSampleLabelPrints)
{
    InstallLabelPrinter("Kavex Virtual Printer");
    const std::string sample = std::string(KAVEX_SOURCE_DIR) + "/resources/samples/Sample.lbl";
    if (std::getenv("KAVEX_WRITE_SAMPLE")) {
        lumoDocument* made = NewDocument("Kavex Virtual Printer", false);
        ASSERT_NE(made, nullptr);
        made->GetLabel()->Settings.Title = TLumoContents("Kavex sample label");
        made->SetDocPath(sample.c_str());
        ASSERT_TRUE(made->Commit(true)) << made->GetLastError();
    }
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), sample.c_str(), nullptr,
                                                               dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->GetLabel()->Settings.BarcodePrinting);
    TLumoPrinter chosen;
    ASSERT_TRUE(chosen.Bind("Kavex Virtual Printer"));
    ASSERT_EQ(TLabelPrinterBinder(*doc->GetLabel()).ChangePrinter(&chosen), 0);
    const std::string printed = PrintTo(doc, 2);
    EXPECT_EQ(Serials(printed), (std::vector<std::string>{"100001", "100002"})) << printed;
    EXPECT_EQ(RunCommand("zbarimg -q --raw " + out + "job-2.png 2>/dev/null"), "21100002\n");
    EXPECT_FALSE(doc->IsDirty());
}

// A request for a normal print prints normally, and only that print: the
// label keeps its store state, its store location and its name, in memory
// and in the file it is saved to afterwards.
TEST_F(PrintJob, ANormalPrintRequestLeavesTheLabelItsStoreLocation)
{
    InstallLabelPrinter("Shelf", FreshVirtualPrinterValues());
    lumoDocument* doc = NewDocument("Shelf", true);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    label.SetStoreLocationName("Memory card");
    label.SetStoreLocation(1);
    label.SetCurrentStoreLocation(1);
    label.Settings.PrintStoreState = 1;
    const std::string printed = PrintTo(doc, 2, 0, 1, "", "NormalPrinting=YES");
    EXPECT_EQ(Lines(printed, "PAGE").size(), 2u);
    EXPECT_EQ(label.GetRecallPrinting(), 0);
    EXPECT_EQ(label.GetStoreLocation(), 1);
    EXPECT_EQ(label.GetCurrentStoreLocation(), 1);
    EXPECT_EQ(label.GetEffectiveStoreLocationName(), "Memory card");
    EXPECT_EQ(label.Settings.PrintStoreState, 1);

    const std::string path = out + "kept store.lbl";
    doc->SetDocPath(path.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    auto* again = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr,
                                                                 dtNoAutoView));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLabel()->GetStoreLocationName(), "Memory card");
    EXPECT_EQ(again->GetLabel()->GetStoreLocation(), 1);
}

} // namespace

namespace {

// The print command of a label view in its frame, as the File menu gives it.
class PrintCommand : public PrintCommandTest {
protected:
    void TearDown() override
    {
        DeskTop.Silent = false;
        PrintCommandTest::TearDown();
    }
};

TEST_F(PrintCommand, TheFileMenuPrintsTheQuantityTheUserEnters)
{
    int dialogs = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        auto* print = dynamic_cast<APXProdDialog*>(&dialog);
        if (!print || ++dialogs > 1)
            return IDCANCEL;
        dynamic_cast<TEdit*>(print->GetDlgItem(APXProdDialog::IdQuantity))->SetText("4");
        return IDOK;
    });
    view->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    const std::string printed = ReadText(out + "job.prn");
    EXPECT_EQ(Lines(printed, "PAGE").size(), 4u) << printed;
    EXPECT_EQ(Serials(printed).size(), 4u);
    EXPECT_EQ(dialogs, 1);  // the print closes the dialog loop (close after print)
    EXPECT_FALSE(doc->IsDirty());
    // The label keeps the accepted parameters.
    const TProductionParams* kept = doc->GetLabel()->FindKeptPrintParams();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Quantity, 4);
    EXPECT_EQ(kept->UseCurrProdInfo, 1);
}

TEST_F(PrintCommand, ACancelledPrintDialogKeepsNoParameters)
{
    TDialog::SetExecuteHook([](TDialog&) { return IDCANCEL; });
    view->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    EXPECT_EQ(doc->GetLabel()->FindKeptPrintParams(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(out + "job.prn"));
}

TEST_F(PrintCommand, ARunWithoutUserInterfacePrintsTheDefaultQuantityOnce)
{
    // "-silent -p label": no one answers the print dialog.
    DeskTop.Silent = true;
    doc->GetLabel()->Settings.DefaultQuantity = 2;
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    EXPECT_EQ(Lines(ReadText(out + "job.prn"), "PAGE").size(), 2u);
}

// After a print into a file the label's status bar and the run log say
// where it went: the job's file, the printer's own print file, the target
// an APPEND print was added to (never its temporary file), a PDF file.
TEST_F(PrintCommand, APrintIntoAFileSaysWhereItWent)
{
    neighbourtest::TRunLogCapture log;
    // What the label tells its views (its status bar among them).
    TLabelViewRecorder told(*doc->GetLabel());
    std::vector<std::string>& shown = told.Messages;
    ASSERT_TRUE(InstallPdfPrinter("Paper", out + "paper.pdf"));
    lumoDocument* paper = NewDocument("Paper", false);
    ASSERT_NE(paper, nullptr);
    const struct {
        lumoDocument* doc;
        std::string output;   // the job's output
        std::string file;     // where the print went
    } cases[] = {
        {doc, out + "given.prn", out + "given.prn"},
        {doc, "", out + "job.prn"},
        {doc, out + "all.prn,APPEND", out + "all.prn"},
        {paper, "", out + "paper.pdf"},
    };
    for (const auto& c : cases) {
        shown.clear();
        const std::string before = log.Text();
        frameClient->GetPrintJob().Print(c.doc, PrintOrderOf(1, 0, 1, 1, c.output.c_str(), 1));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << c.file;
        const std::string added = log.Text().substr(before.size());
        EXPECT_NE(added.find("Printed to the file " + c.file + "\r\n"), std::string::npos) << added;
        // One line only: an APPEND print's temporary file is not told.
        size_t told = 0;
        for (size_t at = added.find("Printed to the file"); at != std::string::npos;
             at = added.find("Printed to the file", at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << added;
        if (c.doc == doc) {
            ASSERT_EQ(shown.size(), 1u) << c.file;
            EXPECT_NE(shown[0].find(c.file), std::string::npos) << shown[0];
        }
    }
    // A print that fails tells of no file.
    shown.clear();
    const std::string before = log.Text();
    frameClient->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, (out + "missing/folder/x.prn").c_str(), 1));
    EXPECT_EQ(log.Text().substr(before.size()).find("Printed to the file"), std::string::npos);
    EXPECT_TRUE(shown.empty());
    manager->CloseDoc(*paper);
}

// Print to file through the print dialog with names in any script: the save
// dialog offers the label's own name, the print file is written under the
// UTF-8 bytes of the chosen name, and the status bar and the run log name it
// as it was typed.
TEST_F(PrintCommand, PrintToFileTakesNamesInAnyScript)
{
    struct TCase {
        const char* label;    // the label's file
        const char* chosen;   // the print file the user chooses
    } cases[] = {
        {"\xC3\x96l/Etikett-Gr\xC3\xB6\xC3\x9F" "e.lbl", "Ausgabe \xC3\x96l/Gr\xC3\xB6\xC3\x9F" "e.prn"},
        {"\xCE\x95\xCF\x84\xCE\xB9/\xCE\xB1.lbl", "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1.prn"},
        {"\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB/\xE8\xA6\x8B.lbl", "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB/\xE8\xA6\x8B.prn"},
        {"It's here/Bob's label.lbl", "It's here/Bob's print.prn"},
        {"what? *all*/a?b*c[1].lbl", "<in>|out:/say \"cheese\" <now>|: #1 100%.prn"},
        {" lead. / end. .lbl", " lead. /50% off\t%s%n\ntwo lines.prn. "},
        {"long.lbl", nullptr},   // a print file whose page pictures' names take 255 bytes
        {"deep.lbl", nullptr},   // a print file about 4,000 bytes down
    };
    std::string japanese;
    for (int i = 0; i < 40; ++i)
        japanese += "\xE3\x83\xA9";
    const std::string longName = japanese + japanese + std::string(5, 'n') + ".prn";
    std::string deep;
    while (deep.size() < 3800)
        deep += japanese + "/";
    const std::string longChosen[] = {longName, deep + "deep.prn"};
    neighbourtest::TRunLogCapture log;
    TLabelViewRecorder told(*doc->GetLabel());
    std::vector<std::string>& shown = told.Messages;
    // The dialog keeps "Print to file" for later prints: put back after.
    const auto savedSettings = DeskTop.ExpressPrintSettings;
    for (const TCase& c : cases) {
        const std::string chosen = out + (c.chosen ? std::string(c.chosen) : longChosen[&c - cases - 6]);
        SCOPED_TRACE(chosen);
        const std::string label = out + c.label;
        std::filesystem::create_directories(std::filesystem::path(chosen).parent_path());
        doc->SetDocPath(label.c_str());
        std::string offered;
        int prints = 0;
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto* print = dynamic_cast<APXProdDialog*>(&dialog);
            if (!print || ++prints > 1)
                return IDCANCEL;
            dynamic_cast<TEdit*>(print->GetDlgItem(APXProdDialog::IdQuantity))->SetText("2");
            dynamic_cast<TCheckBox*>(print->GetDlgItem(APXProdDialog::IdPrintToFile))->Check();
            return IDOK;
        });
        TCommonDialog::SetHook([&](TCommonDialog& dialog) {
            auto& data = dynamic_cast<TOpenSaveDialog&>(dialog).GetData();
            offered = data.FileName;
            data.SetFileName(chosen);
            return IDOK;
        });
        shown.clear();
        const std::string before = std::filesystem::exists(testsupport::HomePath("logs/LUMORUN.LOG")) ? log.Text() : "";
        view->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
        TCommonDialog::SetHook(nullptr);
        EXPECT_EQ(std::filesystem::path(offered).filename().string(),
                  std::filesystem::path(label).stem().string() + ".prn");
        ASSERT_TRUE(std::filesystem::exists(chosen));
        EXPECT_EQ(Lines(ReadText(chosen), "PAGE").size(), 2u);
        EXPECT_NE(log.Text().substr(before.size()).find("Printed to the file " + chosen), std::string::npos)
            << log.Text().substr(before.size());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(chosen), std::string::npos) << shown[0];
    }
    DeskTop.ExpressPrintSettings = savedSettings;
    // The printer's own print file was not written.
    EXPECT_FALSE(std::filesystem::exists(out + "job.prn"));
}

// The print-to-file dialog offers print files under their name as it is
// written, the pattern shown once ("Print file (*.prn)"), and opens in the
// labels folder (Documents while there is none), later in the folder of the
// file chosen last; cancelling it prints nothing.
TEST_F(PrintCommand, ThePrintToFileDialogShowsItsPatternOnceInTheLabelsFolder)
{
    const auto savedSettings = DeskTop.ExpressPrintSettings;
    const std::string savedFolder = DeskTop.PrintLabelsDirectory;
    const std::string labels = out + "Etiketten Größe";
    std::filesystem::create_directories(labels);
    const std::string chosen = out + "Ausgabe";
    std::filesystem::create_directories(chosen);
    bool answer = false;
    int prints = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        auto* print = dynamic_cast<APXProdDialog*>(&dialog);
        if (!print || ++prints > 1)
            return IDCANCEL;
        dynamic_cast<TCheckBox*>(print->GetDlgItem(APXProdDialog::IdPrintToFile))->Check();
        return IDOK;
    });
    QStringList types;
    QString opened;
    TCommonDialog::SetHook([&](TCommonDialog& dialog) {
        auto& save = dynamic_cast<TOpenSaveDialog&>(dialog);
        const std::unique_ptr<QFileDialog> shown = save.MakeDialog();
        shown->show();
        types.clear();
        if (auto* combo = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
        opened = shown->directory().absolutePath();
        if (!answer)
            return IDCANCEL;
        save.GetData().SetFileName(chosen + "/job.prn");
        return IDOK;
    });
    struct Case {
        std::string startFolder;
        bool answer;
        QString expected;
    };
    const Case cases[] = {
        {labels, true, QString::fromStdString(labels)},
        {"", false, QString::fromStdString(chosen)},
        {"", false, QString::fromStdString(DocumentsFolder())},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The program starts with the labels folder; the second case follows
        // the first one's choice.
        if (i != 1)
            DeskTop.PrintLabelsDirectory = c.startFolder;
        answer = c.answer;
        prints = 0;
        opened.clear();
        view->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
        EXPECT_EQ(types, QStringList{QStringLiteral("Print file (*.prn)")}) << i;
        EXPECT_EQ(QDir(opened).canonicalPath(), QDir(c.expected).canonicalPath()) << i;
        EXPECT_EQ(std::filesystem::exists(chosen + "/job.prn"), c.answer) << i;
        std::filesystem::remove(chosen + "/job.prn");
    }
    TCommonDialog::SetHook(nullptr);
    DeskTop.ExpressPrintSettings = savedSettings;
    DeskTop.PrintLabelsDirectory = savedFolder;
    EXPECT_FALSE(std::filesystem::exists(out + "job.prn"));
}

TEST_F(PrintCommand, AfterAPrintTheViewPointsAtItsSelection)
{
    DeskTop.Silent = true;
    doc->GetLabel()->Settings.DefaultQuantity = 1;
    for (const bool selected : {false, true}) {
        if (selected)
            doc->GetLabel()->AddToSelectionList(doc->GetLabel()->FindObjectByName("Heading"));
        view->EnterProductionPreview();
        frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
        EXPECT_EQ(view->GetMode(), selected ? ViewModeSelected : ViewModePointer) << selected;
    }
}

TEST_F(PrintCommand, TheVariableExportWritesTheProfileBesideItsOutput)
{
    const std::string label = out + "shelf.lbl";
    doc->SetDocPath(label.c_str());
    const std::string output = out + "export.prn";
    {
        std::ofstream old(out + "export.lvr");
        old << "[OLD]\n";
    }
    frameClient->GetPrintJob().ExportVariables(*view->GetLabel(), 0, output, true);
    const std::string profile = ReadText(out + "export.lvr");
    EXPECT_NE(profile.find("[GENERAL]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("varonly"), std::string::npos);
    EXPECT_EQ(profile.find("[OLD]"), std::string::npos);
    EXPECT_EQ(Lines(ReadText(output), "PAGE").size(), 1u);
    EXPECT_FALSE(DeskTop.VariableExportMode);
}

// A label printer set up as a fresh installation sets up the virtual one
// offers the export: the command is enabled, its dialog lists the
// printer's two targets, and the export prints to the target chosen.
TEST_F(PrintCommand, TheExportCommandOffersThePrintersTargetsAndExportsToTheChosenOne)
{
    for (const auto& [value, text] : FreshVirtualPrinterValues())
        ASSERT_TRUE(SetVirtualPrinterProfileValue("Shelf", value, text));
    // A label bound to it through the maker's driver, in its own window.
    lumoDocument* exported = NewDocument("Shelf", true);
    ASSERT_NE(exported, nullptr);
    auto* exportView = new lumoView(*exported);
    (new TMDIChild(*frameClient, "export", exportView))->Create();
    fwtest::Pump();
    ASSERT_EQ(frameClient->ActiveLabelView(), exportView);
    TCommandEnabler enabler(CM_ADVANCEDEXPORT);
    frameClient->EvCommandEnable(enabler);
    EXPECT_TRUE(enabler.GetEnabled());

    std::vector<std::string> offered;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        auto* targets = dynamic_cast<TAdvancedExport*>(&dialog);
        if (!targets)
            return IDCANCEL;
        for (int i = 0; i < TAdvancedExport::MaxEntries && *targets->GetEntry(i); ++i)
            offered.emplace_back(targets->GetEntry(i));
        auto* list = dynamic_cast<TListBox*>(targets->GetDlgItem(TAdvancedExport::IdList));
        if (!list)
            return IDCANCEL;
        list->SetSelIndex(1);
        return targets->CanClose() ? IDOK : IDCANCEL;
    });
    frameClient->HandleMessage(WM_COMMAND, CM_ADVANCEDEXPORT, 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"Printer memory", "Memory card"}));
    const std::string printed = ReadText(out + "job.prn");
    EXPECT_EQ(Lines(printed, "PAGE").size(), 1u) << printed;
    EXPECT_EQ(DeskTop.CurrentExportTarget, 1);
    EXPECT_FALSE(DeskTop.VariableExportMode);
}

TEST_F(PrintCommand, AnExportTargetBeyondTheDriversRecordIsRefused)
{
    // A stored stock location names the target: one past the record's
    // eight targets prints nothing.
    doc->GetLabel()->Settings.PrintStoreState = 1;
    doc->GetLabel()->SetStoreLocation(12);
    frameClient->HandleMessage(WM_COMMAND, CM_ADVANCEDEXPORT, 0);
    EXPECT_TRUE(HasBox("1574")) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    EXPECT_FALSE(std::filesystem::exists(out + "job.prn"));
    EXPECT_FALSE(DeskTop.VariableExportMode);
}

} // namespace

namespace {

// The stock manager hears of a print job when the label's stock asks for
// notices (StockFlags bit 0x10): the stand-in counts the printed labels.
TEST_F(PrintJob, AStockThatAsksForNoticesIsToldOfThePrintedLabels)
{
    const std::string folder =
        std::filesystem::path(testsupport::HomePath("Shared/Stocks/x")).parent_path().string();
    RegisterStockManagerServer(folder, std::string(KAVEX_SOURCE_DIR) + "/resources/stocks");
    struct Case {
        const char* name;
        const char* printed;
    };
    InstallLabelPrinter("Shelf");
    for (const Case& c : {Case{"Shipping 100 x 150 mm", "Printed=3"}, Case{"Address 2 across 50 x 25 mm", "Printed=0"}}) {
        lumoDocument* doc = NewDocument("Shelf", false);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        label.Settings.UsesStock = true;
        label.Settings.StockLocation = "Roll labels";
        label.Settings.StockName = c.name;
        PrintTo(doc, 3);
        const std::string db = ReadText(folder + "/Stocks.db");
        const size_t at = db.find(std::string("Name=") + c.name);
        ASSERT_NE(at, std::string::npos) << c.name;
        EXPECT_EQ(db.compare(db.find("Printed=", at), std::strlen(c.printed), c.printed), 0) << c.name;
    }
    StockManagerProxy.reset();
    UnregisterStockManagerServer();
}

} // namespace

}  // namespace print_job_test
