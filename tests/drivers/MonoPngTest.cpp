#include "drivers/MonoPng.h"
#include "drivers/PackedRaster.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace mono_png_test {

namespace {

QImage Page(int width, int height, const QString& text, int bar)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(2, 2, width - 4, 3, Qt::black);
    p.fillRect(10 + bar, 20, 3 + bar % 5, height - 30, Qt::black);
    // The text as marks of their own widths, one a character.
    for (int i = 0; i < text.size(); ++i)
        p.fillRect(40 + 9 * i, 10, 1 + text[i].unicode() % 7, 12, Qt::black);
    return page;
}

// Every dot of the PNG, read back by Qt's reader, is the packed raster's.
void ExpectSameDots(const std::string& png, const QImage& page)
{
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    ASSERT_EQ(read.size(), page.size());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ASSERT_EQ(qGray(read.pixel(x, y)) < 128, qGray(page.pixel(x, y)) < 128) << x << "," << y;
}

// Pictures of a job: each one decodes to its page's dots, whether its bands
// are deflated afresh or kept from the picture before (a page that differs
// in a few rows, one that differs nowhere, one of another size, a width
// that is not a whole number of bytes).
TEST(MonoPng, EveryPictureOfAJobDecodesToItsPage)
{
    TMonoPngWriter writer;
    TPackedRaster packed;
    const struct {
        int width, height;
        const char* text;
        int bar;
    } pages[] = {{203, 101, "100001", 0}, {203, 101, "100002", 0}, {203, 101, "100002", 0},
                 {203, 101, "100003", 7}, {96, 40, "small", 1},    {203, 101, "100004", 3}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.text);
        const QImage page = Page(p.width, p.height, QString::fromLatin1(p.text), p.bar);
        packed.Update(page, page.rect(), false);
        std::string png;
        ASSERT_TRUE(writer.Encode(packed, png));
        ExpectSameDots(png, page);
    }
    TPackedRaster empty;
    std::string png;
    EXPECT_FALSE(writer.Encode(empty, png));
}

} // namespace

}  // namespace mono_png_test
