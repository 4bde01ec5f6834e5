// Encoding a barcode: the same data with the same settings give the symbol
// already made, and anything the encoding depends on makes a new one.
#include "components/barkern/BarcodeLayout.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <string>
#include <thread>

namespace barcode_layout_test {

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

// A symbol pushed out of those kept is encoded into again: what it then
// holds is what a new symbol gives, whatever it held before (another kind,
// GS1 data, quiet zones, a check digit, a height).
TEST(EncodeBarcode, ASymbolUsedAgainGivesWhatANewOneGives)
{
    struct Made {
        std::string bars;
        float height = 0;
        int width = 0, rows = 0, outputOptions = 0, option2 = 0, inputMode = 0;
        std::string text;
    };
    const auto made = [](const TBarcodeData& data, const std::u16string& text, float height) {
        std::string message;
        TZintSymbol symbol;
        EXPECT_EQ(EncodeBarcode(nullptr, data, text, symbol, message, height), BarcodeOk) << message;
        Made m;
        if (symbol)
            m = Made{Bars(*symbol), symbol->height, symbol->width, symbol->rows, symbol->output_options,
                     symbol->option_2, symbol->input_mode, reinterpret_cast<const char*>(symbol->text)};
        return m;
    };
    TBarcodeData plain = Code128();
    TBarcodeData itf = Code128();
    itf.Kind = 10;   // ITF-14
    TBarcodeData gs1 = Code128();
    gs1.Kind = 26;   // GS1-128
    TBarcodeData quietCheck = Code128();
    quietCheck.QuietZones = 1;
    quietCheck.CheckDigit = 1;
    // What a thread that never encoded before makes: new symbols.
    Made fromNew;
    std::thread([&] { fromNew = made(plain, u"100001", 0); }).join();
    // Symbols of other settings, pushed out one by one and used again.
    const std::u16string itfData = u"1234567890123";
    for (int round = 0; round < 3; ++round) {
        made(itf, itfData, 0);
        made(gs1, u"(01)09501101530003(21)10000" + std::u16string(1, char16_t(u'0' + round)), 20);
        made(quietCheck, u"A-77", 33);
        made(plain, u"4711", 12);
        made(quietCheck, u"B" + std::u16string(size_t(round + 1), u'5'), 7);
    }
    const Made again = made(plain, u"100001", 0);
    EXPECT_EQ(again.bars, fromNew.bars);
    EXPECT_EQ(again.height, fromNew.height);
    EXPECT_EQ(again.width, fromNew.width);
    EXPECT_EQ(again.rows, fromNew.rows);
    EXPECT_EQ(again.outputOptions, fromNew.outputOptions);
    EXPECT_EQ(again.option2, fromNew.option2);
    EXPECT_EQ(again.inputMode, fromNew.inputMode);
    EXPECT_EQ(again.text, fromNew.text);
}

} // namespace

}  // namespace barcode_layout_test
