/*
 * Prints hand-made element records on a virtual label printer and judges the outcome by the print
 * file and the page images. The fixture opens a job on a printer context, Send wraps each record
 * in a packet for Escape, and Finish closes page and document before the print file is read. An
 * object record (6095) must go ahead of the element it places, and a counter record ahead of the
 * objects that use its variable. The kept-counter tests need no printer and give their records
 * straight to TVirtualPageRenderer.
 */
#include "drivers/VirtualDriverRender.h"

#include "drivers/DriverInterface.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualDriverProtocol.h"
#include "drivers/VirtualLabelPrinter.h"
#include "tests/support/TestHome.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace virtual_driver_render_test {

namespace {

using Bytes = std::vector<BYTE>;

// Grows the record with zeros when the word lies past its end. Negative values are stored in two's
// complement: -30 becomes 0xFFE2.
void Put16(Bytes& b, size_t at, int v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, 0);
    WriteLE16(b.data() + at, uint16_t(v));
}

// Adds no terminating zero; a field inside a record ends at the zeros the record was filled with.
void PutText(Bytes& b, size_t at, const std::string& text)
{
    if (b.size() < at + text.size())
        b.resize(at + text.size(), 0);
    std::copy(text.begin(), text.end(), b.begin() + long(at));
}

// The object record (6095) that places what follows.
Bytes ObjectRecord(int left, int top, int right, int bottom, int variableId, int kind)
{
    // The tests pair kind 301 with a text record (6115), 302 with a box (6096), 303 with a picture
    // (6116) and 304 with a barcode (6097). The variable id ties the object to a counter sent
    // earlier; objects without one pass 0.
    Bytes b(110, 0);
    Put16(b, 0, 110);
    Put16(b, 4, 1);
    Put16(b, 6, variableId);
    Put16(b, 8, left);
    Put16(b, 10, top);
    Put16(b, 12, right);
    Put16(b, 14, bottom);
    Put16(b, 16, kind);
    return b;
}

// A kept counter (6121, kind 316).
Bytes CounterRecord(int id, const std::string& value, int step, int count, int flags = 0x20, int min = 0,
                    int max = 0, const std::string& prefix = "")
{
    // Fields are packed without alignment, so several words lie at odd offsets. The value has 64
    // bytes, from 43 up to the prefix at 107.
    Bytes b(363, 0);
    Put16(b, 0, 363);
    Put16(b, 2, int(value.size()));
    Put16(b, 4, 316);
    Put16(b, 9, id);
    PutText(b, 43, value);
    PutText(b, 107, prefix);
    Put16(b, 171, 1);
    Put16(b, 173, step);
    Put16(b, 175, count);
    Put16(b, 305, flags);
    Put16(b, 315, min);
    Put16(b, 317, max);
    return b;
}

// A text element of the level 5 form.
Bytes TextRecord(const std::string& face, int height, const std::string& text)
{
    // The size word stays 47 whatever the text length. The record itself grows with the text, so
    // "0041" makes 50 bytes, the SIZE its print-file line gives. The character count at offset 44
    // tells how much text follows.
    Bytes b(46, 0);
    Put16(b, 0, 47);
    PutText(b, 2, face);
    Put16(b, 36, -height);
    Put16(b, 44, int(text.size()));
    PutText(b, 46, text);
    return b;
}

// The definition is plain text ending in a zero, with the data given twice, first as hex: "0041"
// becomes 30303431.
Bytes BarcodeRecord(const std::string& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : data) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    const std::string text = "BARCODE KIND=24 MODULE=2 HEIGHT=80 ROTATION=0 TEXT=0 SYMBOLOGY=20 INPUT=0 ECI=0 "
                             "OPTION2=0 QUIET=1 ENCODED=" + hex + " DATA=" + data;
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// The size is a parameter so that a test can state a wrong one; the record is 16 bytes either way.
Bytes BoxRecord(int size, int edges)
{
    Bytes b(16, 0);
    Put16(b, 0, size);
    Put16(b, 2, edges);
    Put16(b, 4, edges);
    Put16(b, 6, 1);
    return b;
}

// Sends a record through the printer context as the designer does.
int Send(HDC dc, int command, const Bytes& payload)
{
    // The size word covers the command word, the result word and the payload, hence the 4; the
    // packet has two bytes more for the size word itself. No output buffer is passed, so the tests
    // see only the returned code and what gets printed.
    std::vector<char> packet(payload.size() + 6, 0);
    WriteLE16(reinterpret_cast<BYTE*>(packet.data()), uint16_t(payload.size() + 4));
    WriteLE16(reinterpret_cast<BYTE*>(packet.data()) + 2, uint16_t(command));
    std::copy(payload.begin(), payload.end(), packet.begin() + 6);
    return Escape(dc, PASSTHROUGH, int(packet.size()), packet.data(), nullptr);
}

// Answers an empty string when the command cannot be started or finds no barcode. Line ends are
// cut so the text compares with the bare value.
std::string ReadBarcode(const std::string& png)
{
    std::string out;
    FILE* p = popen(("zbarimg --raw -q '" + png + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool HaveZbar()
{
    return std::system("command -v zbarimg >/dev/null 2>&1") == 0;
}

class Rendering : public ::testing::Test {
protected:
    // The printer must be installed before a context can be opened on it by name. A failed ASSERT
    // here keeps the test body from running, but TearDown still runs, so dc may be null there.
    void SetUp() override
    {
        testsupport::GuiApplication();
        RegisterKavexDrivers();
        TVirtualPrinterProfile profile;
        // 50 mm / 25.4 x 203 gives 399.6 dots and 30 mm gives 239.8; both are cut to whole dots.
        profile.PaperWidth = 500;   // 50 x 30 mm at 203 dpi: 399 x 239 dots
        profile.PaperLength = 300;
        ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf", profile, testsupport::HomePath("jobs/shelf.prn")));
        dc = CreateDC("winspool", "Shelf", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA info{20, "Elements", nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &info), 0);
        ASSERT_GT(StartPage(dc), 0);
    }
    void TearDown() override
    {
        if (dc)
            DeleteDC(dc);
    }
    std::string Finish()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        return testsupport::ReadFile(testsupport::HomePath("jobs/shelf.prn"));
    }
    // Counts dots darker than middle grey over the whole page. An image that cannot be loaded has
    // no size and counts 0.
    static int BlackDots(const std::string& png)
    {
        QImage image(QString::fromStdString(png));
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += qGray(image.pixel(x, y)) < 128;
        return black;
    }
    HDC dc = nullptr;
};

TEST_F(Rendering, CopiesAreLabelsOfTheirOwnWithTheKeptCounterStepped)
{
    Bytes page(22, 0);
    Put16(page, 0, 22);
    // The copy count is a 32-bit number at offset 2.
    WriteLE32(page.data() + 2, 3);
    EXPECT_GT(Send(dc, 6098, page), 0);
    // Both the text and the barcode below name variable 7, so their "0041" is only the first
    // label's value; the copies carry 0042 and 0043.
    EXPECT_GT(Send(dc, 6121, CounterRecord(7, "0041", 1, 1)), 0);
    EXPECT_GT(Send(dc, 6095, ObjectRecord(10, 5, 200, 45, 7, 301)), 0);
    EXPECT_GT(Send(dc, 6115, TextRecord("Kavex 4", 30, "0041")), 0);
    EXPECT_GT(Send(dc, 6095, ObjectRecord(20, 60, 380, 170, 7, 304)), 0);
    EXPECT_GT(Send(dc, 6097, BarcodeRecord("0041")), 0);
    EXPECT_GT(Send(dc, 6095, ObjectRecord(0, 190, 399, 239, 0, 302)), 0);
    EXPECT_GT(Send(dc, 6096, BoxRecord(16, 4)), 0);
    const std::string text = Finish();
    EXPECT_NE(text.find("DRIVER 6098 SIZE 22 PAGE COPIES 3 CUTTER 0 INTERVAL 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DRIVER 6121 SIZE 363 VARIABLE 7 KIND 316 \"0041\" STEP 1 COUNT 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("DRIVER 6115 SIZE 50 TEXT 10 5 200 45 FONT \"Kavex 4\" HEIGHT 30 ROTATION 0 \"0041\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("DRIVER 6096 SIZE 16 BOX 0 190 399 239 EDGES 4 4 RADIUS 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("COPY 3\n"), std::string::npos) << text;
    // Each copy counts as a page of the job and has an image of its own.
    EXPECT_NE(text.find("ENDJOB 1 PAGES 3\n"), std::string::npos) << text;
    const std::string first = testsupport::HomePath("jobs/shelf-1.png");
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(std::filesystem::exists(testsupport::HomePath("jobs/shelf-" + std::to_string(n) + ".png"))) << n;
    // The box is 399 x 49 dots with edges of 4: 2 x 399 x 4 for top and bottom plus 2 x 41 x 4 for
    // the sides, 3192 + 328.
    EXPECT_GT(BlackDots(first), 3000);   // the box alone has 3520
    // Skipping comes last, so the print file and images are checked even without the reader.
    if (!HaveZbar()) {
        GTEST_SKIP() << "zbarimg is not installed: the barcodes are not read back";
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadBarcode(testsupport::HomePath("jobs/shelf-" + std::to_string(n) + ".png")),
                  "004" + std::to_string(n))
            << n;
}

struct BadRecord {
    const char* what;
    int command;
    Bytes payload;
};

// Rendering is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class MalformedElement : public Rendering, public ::testing::WithParamInterface<BadRecord> {};

// The print file names the RFID-encode word of a page and what a tag-fed
// object reads of the tag.
TEST_F(Rendering, RfidEncodeWordAndTagFieldsAreLined)
{
    Bytes page(22, 0);
    Put16(page, 0, 22);
    WriteLE32(page.data() + 2, 1);
    // This word appears as RFID 1 at the end of the PAGE line. When it is 0, as in the copies
    // test, the line ends after INTERVAL.
    Put16(page, 12, 1);
    EXPECT_GT(Send(dc, 6098, page), 0);
    Bytes tagged = ObjectRecord(10, 5, 200, 45, 7, 301);
    // The words at 18, 46, 48 and 50 and the 32-bit number at 52 come out in that order as RFID 4
    // 2 8 12 FIELD 2. The second object leaves them 0, and its line must end after WORD 110.
    Put16(tagged, 18, 4);
    Put16(tagged, 46, 2);
    Put16(tagged, 48, 8);
    Put16(tagged, 50, 12);
    WriteLE32(tagged.data() + 52, 2);
    EXPECT_GT(Send(dc, 6095, tagged), 0);
    EXPECT_GT(Send(dc, 6095, ObjectRecord(20, 60, 380, 170, 0, 304)), 0);
    const std::string text = Finish();
    EXPECT_NE(text.find("PAGE COPIES 1 CUTTER 0 INTERVAL 0 RFID 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VARIABLE 7 RECT 10 5 200 45 WORD 110 RFID 4 2 8 12 FIELD 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VARIABLE 0 RECT 20 60 380 170 WORD 110\n"), std::string::npos) << text;
}

// A refused record does not end the job: Finish still expects the page and document to close
// properly. The line gives the payload's real length, so the box cut short reads SIZE 3.
TEST_P(MalformedElement, RecordsAreRefusedWithALine)
{
    const BadRecord& c = GetParam();
    EXPECT_LT(Send(dc, c.command, c.payload), 0) << c.what;
    const std::string text = Finish();
    EXPECT_NE(text.find("DRIVER " + std::to_string(c.command) + " SIZE " + std::to_string(c.payload.size()) +
                        " MALFORMED"),
              std::string::npos)
        << c.what << "\n"
        << text;
}

// The record is 48 bytes long, but 40 characters from offset 46 would need 86.
Bytes LongText()
{
    Bytes b = TextRecord("Kavex 4", 20, "AB");
    Put16(b, 44, 40);   // more characters than the record holds
    return b;
}

// The two records cut short carry the right size word, 16 for the box and 0x016B = 363 for the
// variable, so only the missing bytes give them away.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedElement,
    ::testing::Values(BadRecord{"a box of the wrong size word", 6096, BoxRecord(15, 2)},
                      BadRecord{"a box cut short", 6096, Bytes{16, 0, 2}},
                      BadRecord{"a text longer than its record", 6115, LongText()},
                      BadRecord{"a text of an unknown form", 6115, Bytes(40, 0)},
                      BadRecord{"a variable record cut short", 6121, Bytes{0x6B, 0x01, 0}},
                      BadRecord{"a barcode that is no definition", 6097, Bytes{'Q', 'R', 0}},
                      BadRecord{"a page record of another size", 6098, Bytes{20, 0, 1, 0}}));

// A picture of 16 x 8 black dots in the object's corner.
struct PictureCase {
    // The stride is in bytes per line: 16 dots take 2 bytes at one bit each and 48 at 24 bits.
    const char* what;
    int format;
    Bytes data;
    int stride;
};

class Pictures : public Rendering, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Pictures, AreDrawnWhereTheirObjectLies)
{
    const PictureCase& c = GetParam();
    // The rectangle is exactly 16 x 8 dots, the picture's own size, so a black picture gives 128
    // dots and nothing else on the page may be black.
    EXPECT_GT(Send(dc, 6095, ObjectRecord(100, 100, 116, 108, 0, 303)), 0);
    Bytes record(14, 0);
    Put16(record, 0, 15);
    Put16(record, 2, 16);
    Put16(record, 4, 8);
    Put16(record, 6, c.stride);
    Put16(record, 8, c.format);
    WriteLE32(record.data() + 10, uint32_t(c.data.size()));
    record.insert(record.end(), c.data.begin(), c.data.end());
    EXPECT_GT(Send(dc, 6116, record), 0) << c.what;
    Finish();
    EXPECT_EQ(BlackDots(testsupport::HomePath("jobs/shelf-1.png")), 128) << c.what;
}

// A PCX header takes 128 bytes. Its maximum coordinates are inclusive, so 15 and 7 with minimums
// of 0 mean 16 x 8 dots; byte 65 holds the number of planes and the word at 66 the bytes per line
// of one plane.
Bytes Pcx()
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Put16(b, 8, 15);   // xmax
    Put16(b, 10, 7);   // ymax
    b[65] = 3;
    Put16(b, 66, 16);
    // Every line: three planes of 16 zero bytes, run-length coded.
    for (int i = 0; i < 8 * 3; ++i) {
        // The two top bits mark a run and the low six hold its length, so one pair of bytes covers
        // a plane's whole line.
        b.push_back(0xC0 | 16);
        b.push_back(0);
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(Cases, Pictures,
                         ::testing::Values(PictureCase{"raw 1-bit bits (0 is black)", 0, Bytes(16, 0), 2},
                                           PictureCase{"raw 24-bit bits", 4, Bytes(48 * 8, 0), 48},
                                           PictureCase{"a 24-bit PCX picture", 2, Pcx(), 48}));

struct CounterCase {
    const char* what;
    Bytes record;
    std::vector<std::string> values;   // labels 0, 1, 2, 3
};

class KeptCounters : public ::testing::TestWithParam<CounterCase> {};

// The record goes in once, and KeptValue then works out each label's value from its index, counted
// from 0. The 5 is the id that all the case records carry.
TEST_P(KeptCounters, StepPerPrintedLabel)
{
    const CounterCase& c = GetParam();
    std::vector<TVirtualFont> fonts;
    TVirtualPageRenderer renderer(fonts);
    renderer.BeginJob();
    std::string log;
    ASSERT_EQ(renderer.Take(6121, c.record.data(), int(c.record.size()), log), 1) << c.what;
    for (size_t label = 0; label < c.values.size(); ++label)
        EXPECT_EQ(renderer.KeptValue(5, int(label)), c.values[label]) << c.what << " label " << label;
}

// A count of 2 holds each value for two labels, so labels 0 and 1 show 10 and labels 2 and 3 show
// 8, not 08. Leading zeros stay, as in 0098 to 0100, while LOT9 grows to LOT10. With the range 1
// to 3, the step after 3 returns to 1. The prefix "#" is put before the value and is not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptCounters,
    ::testing::Values(
        CounterCase{"up by one, zeros kept", CounterRecord(5, "0098", 1, 1), {"0098", "0099", "0100", "0101"}},
        CounterCase{"down by two every second label", CounterRecord(5, "10", -2, 2), {"10", "10", "8", "8"}},
        CounterCase{"rolls over within its range", CounterRecord(5, "3", 1, 1, 0x40, 1, 3), {"3", "1", "2", "3"}},
        CounterCase{"letters before the number stay", CounterRecord(5, "LOT9", 1, 1, 0x20, 0, 0, "#"),
                    {"#LOT9", "#LOT10", "#LOT11", "#LOT12"}},
        CounterCase{"a value without digits stays", CounterRecord(5, "ABC", 1, 1), {"ABC", "ABC", "ABC", "ABC"}}));

} // namespace

}  // namespace virtual_driver_render_test
