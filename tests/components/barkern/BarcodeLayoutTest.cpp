// Encoding a barcode: the same data with the same settings give the symbol
// already made, and anything the encoding depends on makes a new one.
#include "components/barkern/BarcodeLayout.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <string>

namespace {

TBarcodeData Code128()
{
    TBarcodeData d;
    d.Kind = 24;   // Code 128
    d.ModuleWidth = 254;
    return d;
}

// The symbol's bars as the encoder drew them, row by row.
std::string Bars(const zint_symbol& s)
{
    std::string bars;
    for (const zint_vector_rect* r = s.vector ? s.vector->rectangles : nullptr; r; r = r->next)
        bars += std::to_string(r->x) + "," + std::to_string(r->width) + ";";
    return bars;
}

TEST(EncodeBarcode, TheSameDataAndSettingsGiveTheSymbolAlreadyMade)
{
    const TBarcodeData data = Code128();
    std::string message, encoded;
    TZintSymbol first, again;
    ASSERT_EQ(EncodeBarcode(nullptr, data, u"100001", first, message, 20, &encoded), BarcodeOk) << message;
    ASSERT_EQ(EncodeBarcode(nullptr, data, u"100001", again, message, 20), BarcodeOk) << message;
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(encoded, "100001");

    // Each of these changes what the encoder makes.
    TBarcodeData quiet = data;
    quiet.QuietZones = 1;
    TBarcodeData check = data;
    check.CheckDigit = 1;
    const struct {
        const char* name;
        const TBarcodeData& data;
        std::u16string text;
        float height;
    } changed[] = {
        {"data", data, u"100002", 20},
        {"height", data, u"100001", 21},
        {"quiet zones", quiet, u"100001", 20},
        {"check digit", check, u"100001", 20},
    };
    for (const auto& c : changed) {
        TZintSymbol other;
        ASSERT_EQ(EncodeBarcode(nullptr, c.data, c.text, other, message, c.height), BarcodeOk) << c.name;
        EXPECT_NE(other.get(), first.get()) << c.name;
        // What a fresh encoding makes, symbol for symbol.
        TZintSymbol fresh;
        for (int k = 0; k < 4; ++k) {   // pushes the kept symbol out
            std::u16string filler = u"9" + std::u16string(size_t(k + 1), u'0');
            ASSERT_EQ(EncodeBarcode(nullptr, data, filler, fresh, message, 20), BarcodeOk);
        }
        ASSERT_EQ(EncodeBarcode(nullptr, c.data, c.text, fresh, message, c.height), BarcodeOk) << c.name;
        EXPECT_NE(fresh.get(), other.get()) << c.name;
        EXPECT_EQ(Bars(*fresh), Bars(*other)) << c.name;
        EXPECT_EQ(fresh->height, other->height) << c.name;
        EXPECT_EQ(fresh->width, other->width) << c.name;
    }
    // Refused data are refused each time, with the reason.
    TZintSymbol refused;
    EXPECT_NE(EncodeBarcode(nullptr, data, u"\u00e9\u4e2d", refused, message), BarcodeOk);
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(refused);
}

} // namespace
