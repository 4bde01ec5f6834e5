// The text element of a printer font (driver command 6115) byte for byte:
// the records of driver levels 3-4, 5-8 and 9 and above, narrow and UTF-16
// text, every style flag, Arabic shaping and its fall-back, the code pages
// of charsets and list indexes outside their lists.
#include "designer/model/objects/TText.h"

#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/designer/TextTestSupport.h"

#include <cstring>

namespace t_text_printer_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as two bytes, low byte first. Negative values come out in two's complement, so a
// height of -20 becomes EC FF.
void Word(Bytes& b, int v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// Fills a field of exactly size bytes: the name, then zeros. "KAVEX 0" has 7 characters, so a
// 16-byte field ends in 9 zeros; a name as long as the field would have no terminator.
void Face(Bytes& b, const char* face, size_t size)
{
    const size_t n = std::strlen(face);
    for (size_t i = 0; i < size; ++i)
        b.push_back(i < n ? uint8_t(face[i]) : 0);
}

// Tests build the expected record by hand with Word and Face and compare it with the payload that
// Send collects from the recording printer. The label works at the printer scale here, so
// PrinterText lays its text out in the printer's measures.
class TextPrinter : public texttest::TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        UsePrinter(203, texttest::ResidentFonts());
        label->CurrentScale = &label->PrinterScale;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the label gets its screen scale back before the base takes down
        // what it set up.
        label->CurrentScale = &label->ScreenScale;
        TextTest::TearDown();
    }
    std::unique_ptr<TText> PrinterText(const char* face, const TLumoContents& contents)
    {
        auto t = std::make_unique<TText>(label.get(), 1, 1000, 1000);
        SetLogFontFace(&t->Font, face);
        t->UpdatePrinterMetrics();
        t->SyncFontSize(false);
        t->Contents = contents;
        t->RecalcSize();
        return t;
    }
    // The payload of the one text command that sending element n gave.
    Bytes Send(TText& t, int level, int n = 0)
    {
        // The level is set on every call, so one text can be sent at several levels in a row
        // without being built again.
        label->GetSVisor().SetDriverValue(level);
        // Drops what earlier calls recorded; the count below and Commands[0] must belong to this
        // element alone.
        printer->Commands.clear();
        TDC printerDC(dc);
        t.PrepareElement(printerDC, RECT{0, 0, 10, 10}, n, TDrawPass{TDrawTarget::Print});
        // The extended escape path confirms each command with a second one.
        EXPECT_EQ(printer->Commands.size(), level > 500 ? 2u : 1u);
        // The EXPECT above does not stop the test, so an empty list must be caught before it is
        // indexed. Callers that index the answer check its size first.
        if (printer->Commands.empty())
            return {};
        EXPECT_EQ(printer->Commands[0].Command, 6115);
        return printer->Commands[0].Payload;
    }
};

TEST_F(TextPrinter, LevelFourSendsTheShortNarrowRecord)
{
    auto t = PrinterText("KAVEX 0", "AB\r\nCDE");
    ASSERT_EQ(t->FontKind, FontKindPrinterList);
    Bytes expected;
    // One more than the 30 bytes in front of the characters: 2 + 16 for the face + 6 words. It
    // does not grow with the text, as the empty line below keeps the same 31. The longer records
    // follow the same rule with 47 (46 + 1) and 113 (112 + 1).
    Word(expected, 31);
    Face(expected, "KAVEX 0", 16);
    Word(expected, 10);  // width dots
    Word(expected, -20); // height dots
    Word(expected, 0);
    Word(expected, 0);   // rotation
    Word(expected, 0);
    Word(expected, 3);
    for (char c : std::string("CDE"))
        expected.push_back(uint8_t(c));
    EXPECT_EQ(Send(*t, 4, 1), expected);
    // A level-3 driver gets the same; a line beyond the printed ones is empty.
    Bytes empty(expected.begin(), expected.begin() + 28);
    Word(empty, 0);
    EXPECT_EQ(Send(*t, 3, 5), empty);
}

TEST_F(TextPrinter, LevelsFiveToEightAndNineUp)
{
    auto t = PrinterText("KAVEX 0", "Hi");
    t->CharSpacing = 50; // 4 dots at 203 dpi
    // Spacing and rotation are changed after the layout and still reach the record, because they
    // are read when the element is sent.
    t->Rotation = 1;
    Bytes mid;
    Word(mid, 47);
    Face(mid, "KAVEX 0", 32);
    Word(mid, 10);
    Word(mid, -20);
    Word(mid, 4);
    Word(mid, 1);
    Word(mid, 0); // no style
    Word(mid, 2);
    mid.push_back('H');
    mid.push_back('i');
    EXPECT_EQ(Send(*t, 5), mid);
    EXPECT_EQ(Send(*t, 8), mid);
    EXPECT_EQ(Send(*t, 508), mid); // the extended escape path is level 8 too

    Bytes high;
    Word(high, 113);
    Face(high, "KAVEX 0", 32);
    Word(high, 10);
    Word(high, -20);
    Word(high, 4);
    Word(high, 1);
    Word(high, 0);
    Word(high, 100); // width scale
    Word(high, 0);   // lines of a bound variable
    // The fields so far take 48 bytes; zeros fill the rest up to 110, where the count stands, and
    // the characters start at 112.
    high.resize(110, 0);
    Word(high, 2);
    high.push_back('H');
    high.push_back('i');
    EXPECT_EQ(Send(*t, 9), high);

    // A bound multi-line variable while the variable file is written.
    TVar var(label.get(), 4);
    var.MultiLine = true;
    var.nLines = 3;
    t->Var = &var;
    PrintVariableFileMode = true;
    Bytes bound = Send(*t, 9);
    // Offset 46 is the word for the lines of a bound variable: 2 + 32 for the face + 6 words. It
    // was 0 in the record above, sent with neither variable nor file mode.
    ASSERT_GE(bound.size(), 48u);
    EXPECT_EQ(bound[46], 3);
}

TEST_F(TextPrinter, StyleFlags)
{
    struct Case {
        uint16_t features;
        int ref;
        void (*set)(TText&);
        uint16_t flags;
    };
    // Inverse, mirror, the Unicode font and the reference point set their flags with no driver
    // feature. Bold needs its feature bit. The reading direction is flagged only when both bits of
    // 0xC00 are there: with 0x400 alone a right-to-left text sends 0. Reference points 1 and 4
    // give 0x4000, 5 and 8 give 0x8000.
    const Case cases[] = {
        {0, 0, [](TText&) {}, 0},
        {0, 0, [](TText& t) { t.Inverse = true; }, 0x8},
        {0, 0, [](TText& t) { t.Mirror = true; }, 0x100},
        {0xC00, 0, [](TText& t) { t.RightToLeft = true; }, 0x800},
        {0xC00, 0, [](TText&) {}, 0x400},
        {0x400, 0, [](TText& t) { t.RightToLeft = true; }, 0},
        {0x2, 0, [](TText& t) { t.Font.lfWeight = 700; }, 0x2},
        {0x0, 0, [](TText& t) { t.Font.lfWeight = 700; }, 0},
        {0x4, 0, [](TText& t) { t.Font.lfItalic = 1; }, 0x4},
        {0x40, 0, [](TText& t) { t.Font.lfUnderline = 1; }, 0x40},
        {0, 0, [](TText& t) { t.PrinterFontFlags = PrinterFontUnicode; }, 0x1000},
        {0, 4, [](TText&) {}, 0x4000},
        {0, 1, [](TText&) {}, 0x4000},
        {0, 8, [](TText&) {}, 0x8000},
        {0, 5, [](TText&) {}, 0x8000},
    };
    for (const Case& c : cases) {
        // A new text for each case, since the setters would otherwise add up. The features belong
        // to the label and outlast the text, so they are set each time, zero included.
        auto t = PrinterText("KAVEX 0", "x");
        label->GetSVisor().SetTextFeatures(c.features);
        t->RefPoint = c.ref;
        c.set(*t);
        const Bytes record = Send(*t, 6);
        ASSERT_GE(record.size(), 44u);
        // The style word lies at 42, after the length, the 32-byte face and four words, and is put
        // together low byte first.
        EXPECT_EQ(record[42] | (record[43] << 8), c.flags) << c.features << " " << c.ref;
    }
}

TEST_F(TextPrinter, UnicodeFontsTakeUtf16)
{
    auto t = PrinterText("KAVEX Swiss Unicode", TLumoContents(u"\u00e9\u0416"));
    ASSERT_TRUE(t->PrinterFont);
    ASSERT_EQ(t->PrinterFontFlags & PrinterFontUnicode, PrinterFontUnicode);
    const Bytes record = Send(*t, 9);
    ASSERT_EQ(record.size(), 112u + 4);
    // The count is in bytes, not characters: two UTF-16 units make 4.
    EXPECT_EQ(record[110], 4);
    EXPECT_EQ(Bytes(record.begin() + 112, record.end()), (Bytes{0xE9, 0x00, 0x16, 0x04}));
    // Levels 3 and 4 carry the narrow text: what code page 1252 lacks is '?'.
    const Bytes old = Send(*t, 4);
    EXPECT_EQ(Bytes(old.begin() + 30, old.end()), (Bytes{0xE9, '?'}));

    // Narrow Cyrillic contents read with code page 1251.
    auto cyrillic = PrinterText("KAVEX Swiss Unicode", TLumoContents(std::string("\xC0\xC1")));
    // The charset matters only at sending, where it picks the code page: C0 C1 in 1251 are U+0410
    // and U+0411, sent low byte first as 10 04 11 04.
    cyrillic->Font.lfCharSet = 204;
    const Bytes converted = Send(*cyrillic, 6);
    EXPECT_EQ(Bytes(converted.begin() + 46, converted.end()), (Bytes{0x10, 0x04, 0x11, 0x04}));
    // Thai (222) converts with code page 874 too.
    cyrillic->Contents = TLumoContents(std::string("\xA1"));
    cyrillic->Font.lfCharSet = 222;
    // Contents was replaced without RecalcSize, so the lines are split again before one of them is
    // sent.
    cyrillic->SplitLines();
    const Bytes thai = Send(*cyrillic, 6);
    EXPECT_EQ(Bytes(thai.begin() + 46, thai.end()), (Bytes{0x01, 0x0E}));
}

TEST_F(TextPrinter, ArabicIsShapedForThePrinter)
{
    auto t = PrinterText("KAVEX Swiss Unicode", TLumoContents(u"\u0628\u0628 \u0628"));
    const Bytes record = Send(*t, 9);
    // Initial and final beh, a space, an isolated beh.
    EXPECT_EQ(Bytes(record.begin() + 112, record.end()),
              (Bytes{0x91, 0xFE, 0x90, 0xFE, 0x20, 0x00, 0x8F, 0xFE}));
    EXPECT_EQ(record[110], 8);
    // Without the shaping library the text goes unshaped.
    ArabicShaper = nullptr;
    const Bytes plain = Send(*t, 9);
    EXPECT_EQ(Bytes(plain.begin() + 112, plain.end()), (Bytes{0x28, 0x06, 0x28, 0x06, 0x20, 0x00, 0x28, 0x06}));
    // A shaper that refuses leaves it unshaped too.
    ArabicShaper = [](const std::u16string&, int, std::u16string&) { return 0; };
    EXPECT_EQ(Send(*t, 9), plain);
}

TEST_F(TextPrinter, CodePagesOfCharsets)
{
    // Charsets 1 and 77 have no code page of their own here and take the system's, whatever that
    // is on the machine running the test.
    const std::pair<int, UINT> table[] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                          {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257},
                                          {204, 1251}, {222, 874},  {238, 1250}, {1, GetACP()}, {77, GetACP()}};
    for (const auto& [charset, codePage] : table)
        EXPECT_EQ(CharsetCodePage(charset), codePage) << charset;
    // Narrow contents pass through byte for byte; only wide contents are converted, with '?' for
    // what the code page lacks.
    EXPECT_EQ(ContentsToAnsiForCharset(TLumoContents(std::string("\xff")), 204), "\xff");
    EXPECT_EQ(ContentsToAnsiForCharset(TLumoContents(u"\u0410\u4e00"), 204), "\xc0?");
    EXPECT_EQ(ContentsToAnsiForCharset(TLumoContents(u"\u0e01"), 222), "\xa1");
    EXPECT_EQ(ContentsToAnsiForCharset(TLumoContents(u""), 0), "");
}

TEST_F(TextPrinter, ListIndexesOutsideTheirListsAreRefused)
{
    auto t = PrinterText("KAVEX 0", "x");
    label->CurrentScale = &label->ScreenScale; // measured in the design view
    t->ResizeData.VerticalSizes.Index = 8;
    // EXPECT_THROW cannot look at the error code, so the exception is caught by hand and a normal
    // return is reported as a failure.
    try {
        t->RecalcSize();
        ADD_FAILURE() << "no exception";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), 10008u);
    }
    // Made valid again so that the next exception can only come from the horizontal index.
    t->ResizeData.VerticalSizes.Index = 0;
    t->ResizeData.HorizontalSizes.Index = -1;
    EXPECT_THROW(t->RecalcSize(), TXOwl);
    label->GetSVisor().SetDriverValue(9);
    TDC printerDC(dc);
    // Sending checks the index too, not just measuring; it is still -1 here.
    EXPECT_THROW(t->PrepareElement(printerDC, RECT{}, 0, TDrawPass{TDrawTarget::Print}), TXOwl);
}

TEST_F(TextPrinter, OtherFontsAndLowLevelsAreNotSentAsText)
{
    auto t = MakeText("x");
    label->GetSVisor().SetDriverValue(9);
    EXPECT_EQ(t->GetPrintType(), int(ObjectPicture));
    TDC printerDC(dc);
    printer->Commands.clear();
    t->PrepareElement(printerDC, RECT{0, 0, 10, 10}, 0, TDrawPass{TDrawTarget::Print});
    ASSERT_FALSE(printer->Commands.empty());
    EXPECT_EQ(printer->Commands[0].Command, 6116); // as a picture
    auto p = PrinterText("KAVEX 0", "x");
    EXPECT_EQ(p->GetPrintType(), int(ObjectText));
    // One below the lowest level with a text record: the element still counts as text but sends no
    // command, not even a picture.
    label->GetSVisor().SetDriverValue(2);
    printer->Commands.clear();
    p->PrepareElement(printerDC, RECT{0, 0, 10, 10}, 0, TDrawPass{TDrawTarget::Print});
    EXPECT_TRUE(printer->Commands.empty());
}

} // namespace

}  // namespace t_text_printer_test
