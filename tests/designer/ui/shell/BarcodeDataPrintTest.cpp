// Barcodes printed as a user prints them, through the Design executable and
// a command file, and read back by a scanner: data that a barcode's kind
// does not take stop the command file (status 3, message 32742 naming the
// barcode, its kind, its data and what the kind takes) and nothing is
// printed; data it takes print as given, with the check digits its standard
// adds; MaxiCode prints at its standard's size whatever its module width.
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace barcode_data_print_test {

namespace {

namespace fs = std::filesystem;
using testsupport::Home;
using testsupport::HomePath;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::WriteFile;

const char* const kVirtualPrinter = "Kavex Virtual Printer";
const char* const kPdfPrinter = "Kavex PDF Printer";

std::string BinFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().string();
}

bool HaveScanner()
{
    return Run("command -v zbarimg >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") == 0;
}

// The label of tests/data/labels/records/barcode.lbt (50 x 30 mm) with its
// one barcode ("Article code") of kind at 1 mm from the corner holding data.
std::string MakeLabel(const std::string& name, int kind, const std::string& kindName, int format,
                      const std::string& data, int moduleWidth = 330)
{
    std::string text = ReadFile(std::string(KAVEX_TEST_DATA) + "/labels/records/barcode.lbt");
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"barcode3", "100"},
        {"barcode4", "100"},
        {"barcode16", "\"" + data + "\""},
        {"barcodeS19_1", "\"" + data + "\""},
        {"barcode19.Kind", std::to_string(kind)},
        {"barcode20.KindName", "\"" + kindName + "\""},
        {"barcode44.FormatId", std::to_string(format)},
        {"barcode55.ModuleWidth", std::to_string(moduleWidth)},
    };
    testsupport::SetLabelTextKeys(text, keys);
    const std::string path = HomePath("labels/" + name + ".lbt");
    WriteFile(path, text);
    return path;
}

struct TRun {
    int Status = -1;
    std::string Output;
};

// Prints one label of labelFile on printer into port.
TRun PrintLabel(const std::string& labelFile, const std::string& printer, const std::string& port)
{
    const std::string job = HomePath("work/print.job");
    WriteFile(job, "LABEL \"" + labelFile + "\",\"" + printer + "\"\r\nPORT \"" + port + "\"\r\nPRINT 1\r\n");
    TRun run;
    run.Status = Run("cd '" + Home() + "' && KAVEX_HOME='" + Home() + "' QT_QPA_PLATFORM=offscreen timeout 60 '" +
                         BinFolder() + "/Design' -x '" + job + "' 2>&1",
                     &run.Output);
    return run;
}

// The page picture of a print: the virtual printer's "<file>-1.png", the
// PDF's first page at 300 dpi.
std::string PagePicture(const std::string& port)
{
    const std::string stem = port.substr(0, port.rfind('.'));
    if (port.size() > 4 && port.compare(port.size() - 4, 4, ".pdf") == 0) {
        Run("pdftoppm -r 300 -gray -png -singlefile -f 1 -l 1 '" + port + "' '" + stem + "'");
        return stem + ".png";
    }
    return stem + "-1.png";
}

std::string Scanned(const std::string& picture)
{
    std::string out;
    Run("zbarimg -q --nodbus --raw '" + picture + "' 2>/dev/null", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// ---------------------------------------------------------------- refused data

TEST(BarcodeDataPrint, DataTheKindDoesNotTakeStopTheRunAndNothingIsPrinted)
{
    struct Case {
        const char* what;
        int kind;
        const char* kindName;
        int format;
        std::string data;
        const char* said;   // what the reason says of the data
    };
    const Case cases[] = {
        {"EAN-13 with letters", 18, "EAN-13", 1, "59012341234AB", "EAN-13 takes 12 digits"},
        {"EAN-13 with a wrong check digit", 18, "EAN-13", 1, "5901234123458", "check digit"},
        {"UPC-A of 14 digits", 19, "UPC-A", 1, "01234567890128", "UPC-A takes 11 digits"},
        {"QR Code of 3,000 bytes", 75, "QR Code", 0, std::string(3000, 'q'), "QR Code takes"},
        {"Interleaved 2 of 5 of an odd number of digits", 9, "Interleaved 2 of 5", 1, "12345", "an even number"},
        {"EAN-8 of 5 digits", 17, "EAN-8", 1, "12345", "EAN-8 takes 7 digits"},
        {"ISBN of 11 digits", 21, "ISBN", 1, "97831614841", "ISBN takes 9 digits"},
        {"ISBN-10 with a wrong check digit", 21, "ISBN", 1, "3161484100", "is X, not 0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string label = MakeLabel("refused-" + std::to_string(++index), c.kind, c.kindName, c.format, c.data);
        for (const char* printer : {kVirtualPrinter, kPdfPrinter}) {
            SCOPED_TRACE(printer);
            const std::string folder = HomePath("out/refused-" + std::to_string(index) + "/");
            fs::create_directories(folder);
            const std::string port = folder + (printer == kPdfPrinter ? "out.pdf" : "out.prn");
            const TRun run = PrintLabel(label, printer, port);
            EXPECT_EQ(run.Status, 3) << run.Output;
            EXPECT_NE(run.Output.find("(message 32742"), std::string::npos) << run.Output;
            // The barcode by its name, its kind and data, and what the kind takes.
            EXPECT_NE(run.Output.find("Article code"), std::string::npos) << run.Output;
            EXPECT_NE(run.Output.find(std::string(c.kindName) + " cannot encode \"" + c.data.substr(0, 13)),
                      std::string::npos)
                << run.Output;
            EXPECT_NE(run.Output.find(c.said), std::string::npos) << run.Output;
            EXPECT_TRUE(fs::is_empty(folder)) << "nothing is printed";
        }
    }
}

// ---------------------------------------------------------------- data as given

TEST(BarcodeDataPrint, EveryLengthTheKindTakesPrintsAndScansAsItsStandardSays)
{
    ASSERT_TRUE(HaveScanner()) << "zbarimg and pdftoppm are needed";
    struct Case {
        int kind;
        const char* kindName;
        const char* data;
        const char* scanned;
    };
    const Case cases[] = {
        {21, "ISBN", "978316148410", "9783161484100"},   // ISBN-13 without its check digit
        {21, "ISBN", "9783161484100", "9783161484100"},
        {21, "ISBN", "316148410", "9783161484100"},      // ISBN-10 without its check digit
        {21, "ISBN", "0306406152", "9780306406157"},     // ISBN-10 with its check digit
        {17, "EAN-8", "9638507", "96385074"},
        {17, "EAN-8", "96385074", "96385074"},           // an EAN-8, never an EAN-13 of zeros
        {9, "Interleaved 2 of 5", "123456", "123456"},
        {18, "EAN-13", "590123412345", "5901234123457"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kindName) + " " + c.data);
        const std::string label = MakeLabel("taken-" + std::to_string(++index), c.kind, c.kindName, 1, c.data);
        for (const char* printer : {kVirtualPrinter, kPdfPrinter}) {
            SCOPED_TRACE(printer);
            const std::string port =
                HomePath("out/taken-" + std::to_string(index) + (printer == kPdfPrinter ? ".pdf" : ".prn"));
            const TRun run = PrintLabel(label, printer, port);
            ASSERT_EQ(run.Status, 0) << run.Output;
            EXPECT_EQ(Scanned(PagePicture(port)), c.scanned);
        }
    }
}

// ---------------------------------------------------------------- MaxiCode

// What zxing-cpp (Debian's python3-zxing-cpp; zbar reads no MaxiCode) reads
// from a picture: "format:text" of each symbol found, one a line. The picture
// goes to the scanner as raw grey bytes, so no image library is needed there.
std::string ScannedByZxing(const QImage& picture, const std::string& stem)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::string bytes;
    for (int y = 0; y < grey.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(grey.constScanLine(y)), size_t(grey.width()));
    WriteFile(stem + ".grey", bytes);
    const std::string script = "import sys, numpy, zxingcpp\n"
                               "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                               "a = numpy.fromfile(sys.argv[1], dtype=numpy.uint8).reshape(h, w)\n"
                               "for r in zxingcpp.read_barcodes(a): print(f'{r.format.name}:{r.text}')\n";
    WriteFile(stem + ".py", script);
    std::string out;
    Run("/usr/bin/python3 '" + stem + ".py' '" + stem + ".grey' " + std::to_string(grey.width()) + " " +
            std::to_string(grey.height()) + " 2>&1",
        &out);
    return out;
}

// The box round the dark pixels of a picture, in pixels.
QRect InkBox(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(BarcodeDataPrint, MaxiCodeIsPrintedAtItsStandardSizeWhateverItsModuleWidth)
{
    for (int module : {250, 1000}) {
        const std::string label =
            MakeLabel("maxicode-" + std::to_string(module), 49, "MaxiCode", 0, "MaxiCode", module);
        for (const char* printer : {kVirtualPrinter, kPdfPrinter}) {
            SCOPED_TRACE(std::string(printer) + ", module " + std::to_string(module));
            const std::string port = HomePath("out/maxicode-" + std::to_string(module) +
                                              (printer == kPdfPrinter ? ".pdf" : ".prn"));
            const TRun run = PrintLabel(label, printer, port);
            ASSERT_EQ(run.Status, 0) << run.Output;
            const QImage page(QString::fromStdString(PagePicture(port)));
            ASSERT_FALSE(page.isNull());
            // The page is the label's paper, 50 mm wide.
            const double dpi = page.width() * 25.4 / 50.0;
            ASSERT_GT(dpi, 150.0);
            // The symbol's hexagons and rings fill 28.14 x 26.91 mm, less
            // about half a hexagon at the edges.
            const QRect ink = InkBox(page);
            EXPECT_NEAR(ink.width() * 25.4 / dpi, 28.14, 0.6) << ink.width() << " dots at " << dpi;
            EXPECT_NEAR(ink.height() * 25.4 / dpi, 26.91, 0.9) << ink.height() << " dots at " << dpi;
            // And a scanner reads it, with a quiet zone round the label.
            QImage framed(page.width() + 80, page.height() + 80, QImage::Format_Grayscale8);
            framed.fill(255);
            QPainter(&framed).drawImage(40, 40, page);
            EXPECT_EQ(ScannedByZxing(framed, port + "-scan"), "MaxiCode:MaxiCode\n");
        }
    }
}

} // namespace

}  // namespace barcode_data_print_test
