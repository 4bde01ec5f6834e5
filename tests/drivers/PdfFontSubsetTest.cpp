// The PDF's font: the outlines of the characters the document uses, under
// the system font's own glyph ids; the glyphs of other letters are empty,
// and a character the font lacks has glyph 0.
#include "drivers/PdfFontSubset.h"
#include "tests/support/GuiApplication.h"

#include <QByteArray>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

namespace pdf_font_subset_test {

namespace {

TEST(PdfFontSubset, HoldsTheOutlinesOfTheCharactersUsed)
{
    const char32_t missing = U'\U0010FFFD';
    const std::set<char32_t> chars = {U'K', U'g', U'1', U'(', U'€', U'Ж', U'Ω', missing};
    testsupport::GuiApplication();   // for reading the subset back
    TPdfFontSubset subset;
    if (!MakePdfFontSubset(chars, subset))
        GTEST_SKIP() << "no TrueType font on this machine";
    const QRawFont font(QByteArray::fromStdString(subset.Program), 100);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(subset.Glyphs.at(missing), 0);
    for (char32_t c : chars) {
        if (c == missing)
            continue;
        const uint16_t glyph = subset.Glyphs.at(c);
        ASSERT_NE(glyph, 0) << "U+" << std::hex << uint32_t(c);
        EXPECT_FALSE(font.pathForGlyph(glyph).isEmpty()) << "U+" << std::hex << uint32_t(c);
    }
    // Letters not used keep their glyph ids, without outlines.
    TPdfFontSubset other;
    ASSERT_TRUE(MakePdfFontSubset({U'Z', U'a'}, other));
    for (char32_t c : {U'Z', U'a'}) {
        const uint16_t glyph = other.Glyphs.at(c);
        ASSERT_NE(glyph, 0);
        EXPECT_TRUE(font.pathForGlyph(glyph).isEmpty()) << char(c);
    }
}

} // namespace

}  // namespace pdf_font_subset_test
