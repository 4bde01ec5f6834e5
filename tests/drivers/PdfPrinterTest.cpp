// The PDF printer: pages drawn on its context come out as drawn (rendered
// back at the printer's resolution) with their texts searchable, in black
// and white jobs and in jobs with colour.
#include "drivers/PdfPrinter.h"

#include "platform/win/gdi/PrinterPage.h"
#include "tests/support/TestHome.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <functional>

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
         if (page == 0) {
             Bars(dc, 0);
             base = GetPageRaster(dc)->copy();
         } else {
             ASSERT_TRUE(PutPageBase(dc, base, 0));
         }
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

} // namespace
