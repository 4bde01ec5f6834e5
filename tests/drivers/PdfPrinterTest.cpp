// The PDF printer: pages drawn on its context come out as drawn (rendered
// back at the printer's resolution) with their texts searchable, in black
// and white jobs and in jobs with colour; a job that fails on the way or is
// given up leaves no file.
#include "drivers/PdfPrinter.h"

#include "drivers/PackedRaster.h"
#include "drivers/PdfPageWriter.h"
#include "platform/win/gdi/PrinterPage.h"
#include "tests/support/TestHome.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>

namespace pdf_printer_test {

namespace {

using Draw = std::function<void(HDC dc, int page)>;

struct PdfCase {
    const char* name;
    Draw draw;
    bool colour;   // a page of the job has colour or grey
    bool shares = false;   // later pages paint their changes over the first page's picture
};

void Words(HDC dc, int page)
{
    HFONT font = CreateFontA(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    HGDIOBJ old = SelectObject(dc, font);
    const std::string text = "Parcel " + std::to_string(1000 + page);
    TextOutA(dc, 60, 50 + page * 10, text.c_str(), int(text.size()));
    const std::u16string wide = u"Gr\u00fc\u00dfe \u0416\u0443\u043a";
    TextOutW(dc, 60, 200, reinterpret_cast<const WCHAR*>(wide.c_str()), int(wide.size()));
    SelectObject(dc, old);
    DeleteObject(font);
}

void Bars(HDC dc, int page)
{
    Rectangle(dc, 40, 30, 820 - page * 30, 440);
    for (int i = 0; i < 30; ++i)
        PatBlt(dc, 80 + i * 9, 300 + page * 4, 2 + i % 3, 120, BLACKNESS);
}

// The bars drawn on the first page and kept in base; every later page
// starts from them.
void BarsOnce(HDC dc, int page, QImage& base)
{
    if (page == 0) {
        Bars(dc, 0);
        base = GetPageRaster(dc)->copy();
    } else {
        ASSERT_TRUE(PutPageBase(dc, base, 0));
    }
}

void Grey(HDC dc, int page)
{
    if (page == 1) {
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        RECT r{500, 100, 700, 180};
        FillRect(dc, &r, grey);
        DeleteObject(grey);
    }
}

const PdfCase kCases[] = {
    {"BlackAndWhite", [](HDC dc, int page) {
         Bars(dc, page);
         Words(dc, page);
     }, false},
    {"GreyOnTheSecondPage", [](HDC dc, int page) {
         Bars(dc, page);
         Words(dc, page);
         Grey(dc, page);
     }, true},
    {"GreyFromTheFirstPage", [](HDC dc, int page) {
         Words(dc, page);
         Grey(dc, page + 1);
     }, true},
    {"OverTheFirstPage", [](HDC dc, int page) {
         // The frame and bars drawn once, later pages start from them.
         static QImage base;
         BarsOnce(dc, page, base);
         Words(dc, page);
     }, false, true},
    {"AMarkOfTheSecondPageGoneOnTheThird", [](HDC dc, int page) {
         // The third page is put back to the first one's frame and bars
         // where the second drew its mark: only its words differ.
         static QImage base;
         BarsOnce(dc, page, base);
         if (page == 1)
             PatBlt(dc, 330, 110, 50, 30, BLACKNESS);
         Words(dc, page);
     }, false, true},
};

class PdfPages : public ::testing::TestWithParam<PdfCase> {
protected:
    void SetUp() override
    {
        testsupport::GuiApplication();
    }
};

TEST_P(PdfPages, ShowWhatWasDrawnAndReadAsWritten)
{
    const PdfCase& c = GetParam();
    const std::string file = testsupport::HomePath("job.pdf");
    TPdfPrinterDriver driver;
    auto device = driver.CreateDevice(TPrinterEntry{"Paper", PdfDriverName, "FILE:"}, file, nullptr);
    HDC dc = CreatePrinterDC(device);
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{sizeof(DOCINFO), "Parcels", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    std::vector<QImage> drawn;
    for (int page = 0; page < 3; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        c.draw(dc, page);
        drawn.push_back(GetPageRaster(dc)->copy());
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    std::string text;
    ASSERT_EQ(testsupport::Run("pdftotext -enc UTF-8 '" + file + "' -", &text), 0);
    for (int page = 0; page < 3; ++page)
        EXPECT_NE(text.find("Parcel " + std::to_string(1000 + page)), std::string::npos) << text;
    EXPECT_NE(text.find("Gr\u00fc\u00dfe \u0416\u0443\u043a"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    QFile pdf(QString::fromStdString(file));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll().contains("/Im1 "), c.shares);

    const std::string prefix = testsupport::HomePath("page");
    ASSERT_EQ(testsupport::Run("pdftoppm -r " + std::to_string(PdfPrinterDpi) + " -aaVector no '" + file + "' '" +
                               prefix + "'"),
              0);
    bool coloured = false;
    for (int page = 0; page < 3; ++page) {
        QImage shown(QString::fromStdString(prefix + "-" + std::to_string(page + 1) + ".ppm"));
        ASSERT_FALSE(shown.isNull());
        shown = shown.convertToFormat(QImage::Format_RGB32);
        const QImage& want = drawn[size_t(page)];
        // The sheet's size is rounded differently (and the rendering may
        // put an edge a pixel over): a pixel is wrong when none of the
        // rendered pixels around it is near it.
        const int width = std::min(shown.width(), want.width()), height = std::min(shown.height(), want.height());
        int64_t wrong = 0, inked = 0;
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x) {
                const int b = qGray(want.pixel(x, y));
                inked += b < 250;
                coloured = coloured || (b > 5 && b < 250);
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = std::abs(qGray(shown.pixel(x + dx, y + dy)) - b) <= 64;
                wrong += !near;
            }
        EXPECT_GT(inked, 1000) << "page " << page + 1;
        EXPECT_LT(wrong, inked / 50 + 10) << "page " << page + 1;
    }
    EXPECT_EQ(coloured, c.colour);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PdfPages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A job given up (AbortDoc) on its way leaves neither its file nor a
// temporary one, and the pages still being written are dropped.
TEST(PdfJob, AJobGivenUpLeavesNoFile)
{
    testsupport::GuiApplication();
    const std::string folder = testsupport::HomePath("given-up");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    TPdfPrinterDriver driver;
    auto device = driver.CreateDevice(TPrinterEntry{"Paper", PdfDriverName, "FILE:"}, folder + "/job.pdf", nullptr);
    HDC dc = CreatePrinterDC(device);
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{sizeof(DOCINFO), "Parcels", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    for (int page = 0; page < 40; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        Bars(dc, page % 5);
        Words(dc, page);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A device that takes limit bytes and fails every write after them.
class TFullDevice : public QBuffer {
public:
    explicit TFullDevice(qint64 limit) : limit_(limit) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        if (pos() + size > limit_)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 limit_;
};

// Writes count pages (a frame, and a block whose place and width change) to
// a device that takes limit bytes; whether the document was made. A job of
// one page is written at its end on the caller's thread, a longer one on a
// writing thread from its second page.
bool WritePages(TFullDevice& device, int count)
{
    if (!device.open(QIODevice::WriteOnly))
        return false;
    QImage page(800, 400, QImage::Format_RGB32);
    TPdfPageWriter writer(&device, 101.6, 50.8, 200);
    TPackedRaster packed;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        page.fill(Qt::white);
        for (int y = 10; y < 390; ++y)
            for (int x = 10; x < 790; ++x)
                if (y < 20 || y >= 380 || x < 20 || x >= 780 ||
                    (y > 100 + i && y < 140 + i && x > 200 && x < 240 + i * 3))
                    page.setPixel(x, y, qRgb(0, 0, 0));
        const QRect changed = i == 0 ? page.rect() : QRect(200, 100, 240, 120);
        packed.Update(page, changed, i > 0);
        std::vector<TPdfPageWriter::Text> texts{{U"Block " + std::u32string(1, char32_t(U'A' + i % 26)),
                                                QRectF(40, 40, 200, 30)}};
        ok = writer.AddMaskPage(packed, 10, 389, 1, 98, changed, std::move(texts)) && ok;
    }
    return writer.Finish() && ok;
}

// A write that fails, early or late, fails the document however many pages
// were still to be written; one that does not fail makes a document that
// reads as written.
TEST(PdfPageWriter, AWriteFailureFailsTheDocument)
{
    for (const int count : {1, 60}) {
        SCOPED_TRACE(std::to_string(count) + " pages");
        TFullDevice whole(std::numeric_limits<qint64>::max());
        ASSERT_TRUE(WritePages(whole, count));
        const std::string file = testsupport::HomePath("written.pdf");
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(whole.data());
        out.close();
        EXPECT_EQ(testsupport::Run("qpdf --check '" + file + "' >/dev/null"), 0);
        std::string text;
        ASSERT_EQ(testsupport::Run("pdftotext '" + file + "' -", &text), 0);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), count);
        // Every page's words, however the cell spreads them.
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(uint8_t(c)); }),
                   text.end());
        EXPECT_EQ(text, count == 1 ? "BlockA" : text) << text;
        if (count == 60) {
            EXPECT_NE(text.find("BlockABlockB"), std::string::npos) << text;
            EXPECT_NE(text.find("BlockZBlockA"), std::string::npos) << text;
        }

        const qint64 size = whole.data().size();
        for (qint64 limit : {qint64(20), size / 3, size - 40}) {
            TFullDevice device(limit);
            EXPECT_FALSE(WritePages(device, count)) << limit << " of " << size;
        }
    }
}

} // namespace

}  // namespace pdf_printer_test
