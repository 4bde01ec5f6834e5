/*
 * Exercises the engine object that lists barcode formats and kinds as fixed-size binary records,
 * checks data for a kind and maps languages to code pages. The listing tests call an Enum method
 * without a buffer to learn the count, size a buffer from it and call again with that capacity.
 * Some compare raw bytes at fixed offsets, so a change of layout shows; others read the records
 * through their struct types and hold them against the lookup functions of the kind and format
 * tables. The code page tests write ini files into the test home and read them through the engine.
 */
#include "components/barkern/TBarServerBase.h"

#include "components/digalgo/TAlgo.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace t_bar_server_base_test {

namespace {

// Only the language varies, because it picks the code page. The null fourth argument means an
// engine without a TAlgo, which listing, checking and code pages do not need.
TBarServerBase MakeEngine(int languageId = 1)
{
    return TBarServerBase(languageId, "C:\\shared", true, nullptr, false, 12);
}

// ------------------------------------------------------------ construction

TEST(TBarServerBase, KeepsWhatItWasMadeWith)
{
    // Declared before the engine, which keeps its address, so it is destroyed after the engine.
    TAlgo algo;
    TBarServerBase engine(4, "C:\\kavex\\system", true, &algo, true, 12);
    EXPECT_EQ(engine.GetLanguageId(), 4);
    EXPECT_EQ(engine.GetSharedFolder(), "C:\\kavex\\system");
    EXPECT_TRUE(engine.IsInteractive());
    EXPECT_EQ(engine.GetAlgo(), &algo);
    EXPECT_TRUE(engine.IsNoLumo());
    EXPECT_EQ(engine.GetInterfaceVersion(), 12);
    // The application number is no constructor argument; it is 0 until it is set.
    EXPECT_EQ(engine.GetApplicationNumber(), 0);
    engine.SetApplicationNumber(6);
    EXPECT_EQ(engine.GetApplicationNumber(), 6);
    EXPECT_EQ(engine.GetCodePage(), 1252u);
}

TEST(TBarServerBase, QuietZonesPropertyTakesTrueAndFalseOnly)
{
    // A null folder has to come back as an empty string.
    TBarServerBase engine(1, nullptr, true, nullptr, false, 12);
    EXPECT_EQ(engine.GetSharedFolder(), "");
    EXPECT_FALSE(engine.GetQuietZones());

    // The steps run in order on one engine, so "after" is the state built up by all steps so far
    // and not the effect of one row alone. Moving a row can change what the rows after it must
    // expect.
    struct Step {
        const char* name;
        const char* value;
        bool accepted;
        bool after;
    };
    // Name and value are compared without regard to case, but a blank inside the name makes it
    // another name. The refused rows follow an accepted "TRUE", so a bad value wrongly taken as
    // false would switch the property off and show.
    const Step steps[] = {
        {"QuietZones", "true", true, true},
        {"QuietZones", "false", true, false},
        {"quietzones", "TRUE", true, true},
        {"QuietZones", "yes", false, true},   // unknown value: unchanged
        {"QuietZones", "", false, true},
        {"QuietZones", nullptr, false, true},
        {"Quiet Zones", "false", false, true}, // unknown name
        {nullptr, "false", false, true},
        {"QuietZones", "False", true, false},
    };
    for (const Step& s : steps) {
        // Streaming a null char pointer is undefined, so null names and values are replaced by a
        // text in the message.
        EXPECT_EQ(engine.SetProperty(s.name, s.value), s.accepted)
            << (s.name ? s.name : "(null)") << "=" << (s.value ? s.value : "(null)");
        EXPECT_EQ(engine.GetQuietZones(), s.after);
    }
}

// ------------------------------------------------------------ formats

TEST(TBarServerBase, EnumFormatsCountsWithoutABuffer)
{
    TBarServerBase engine = MakeEngine();
    int n = engine.EnumFormats(nullptr, 0);
    EXPECT_EQ(n, 7);
    // Without a buffer the capacity does not matter: 0 and 100 both give the full count.
    EXPECT_EQ(engine.EnumFormats(nullptr, 100), n);
}

TEST(TBarServerBase, Gs1FormatRecordByteByByte)
{
    TBarServerBase engine = MakeEngine();
    int n = engine.EnumFormats(nullptr, 0);
    // The 0xEE filling makes a byte that the engine leaves unwritten differ from the expected
    // zero.
    std::vector<unsigned char> buf(size_t(n) * 52, 0xEE);
    ASSERT_EQ(engine.EnumFormats(buf.data(), n), n);

    const unsigned char* r = nullptr;
    // The identifier lies at offset 18 with its low byte first: D6 07 is 0x07D6, which is 2006.
    // Searching for it keeps the test independent of the order in which formats are listed.
    for (int i = 0; i < n; ++i)
        if (buf[i * 52 + 18] == 0xD6 && buf[i * 52 + 19] == 0x07) // 2006
            r = &buf[i * 52];
    ASSERT_NE(r, nullptr) << "no format 2006";

    // The record is two bytes of size, the name from offset 2, the identifier at 18 and 32 bytes
    // of character set from 20, 52 in all. Bytes not set here must be zero, so the padding behind
    // "GS1" is checked as well.
    unsigned char expected[52] = {};
    expected[0] = 52; // record size
    std::memcpy(expected + 2, "GS1", 3);
    expected[18] = 0xD6;
    expected[19] = 0x07;
    // Codes 32..39: ! " % & ' ; 40..47 all; 48..63 digits and : ; < = > ?
    const unsigned char set[32] = {
        0x00, 0x00, 0x00, 0x00, 0x67, 0xFF, 0xFF, 0xFF, // 0..63
        0x7F, 0xFF, 0xFF, 0xE1,                         // 64..95: A-Z and _
        0x7F, 0xFF, 0xFF, 0xE0,                         // 96..127: a-z
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, // 188: FNC1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // Each code has one bit, the highest bit of a byte standing for the lowest code. FNC1 as code
    // 188 falls into byte 188 / 8 = 23 with remainder 4, and 0x80 >> 4 is the 0x08 that ends the
    // third row.
    std::memcpy(expected + 20, set, 32);
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(r[i], expected[i]) << "byte " << i;
}

TEST(TBarServerBase, EveryFormatRecordIsWellFormed)
{
    TBarServerBase engine = MakeEngine();
    int n = engine.EnumFormats(nullptr, 0);
    // Read through the struct this time: its size has to be exactly the 52 bytes of a record, or
    // the elements after the first would be misread.
    std::vector<TBarFormatRecord> records(static_cast<size_t>(n));
    ASSERT_EQ(engine.EnumFormats(records.data(), n), n);
    std::set<int> ids;
    for (const TBarFormatRecord& r : records) {
        EXPECT_EQ(r.RecordSize, 52);
        EXPECT_TRUE(std::memchr(r.Name, 0, sizeof r.Name)) << "name not terminated";
        EXPECT_GT(std::strlen(r.Name), 0u);
        EXPECT_GE(r.ID, 2001);
        EXPECT_LE(r.ID, 2999);
        // insert answers false in its second member when the identifier is already in the set.
        EXPECT_TRUE(ids.insert(r.ID).second) << "format " << r.ID << " twice";
        // Code 0 is the highest bit of the first byte.
        EXPECT_EQ(r.AllowedChars[0] & 0x80, 0) << "code 0 is never allowed";
        for (int c = 0; c < 256; ++c) {
            // The bitmap and BarcodeFormatAllows must agree for all 256 codes. For "A", code 65,
            // this tests byte 8 with mask 0x40.
            bool bit = (r.AllowedChars[c / 8] & (0x80 >> (c % 8))) != 0;
            EXPECT_EQ(bit, BarcodeFormatAllows(r.ID, static_cast<unsigned char>(c))) << r.ID << " code " << c;
        }
    }
    EXPECT_TRUE(ids.count(2006));
}

TEST(TBarServerBase, EnumFormatsStopsAtTheCapacity)
{
    TBarServerBase engine = MakeEngine();
    // There is room for three records but only two are allowed, so the bytes from 2 * 52 = 104 on
    // must keep their filling.
    std::vector<unsigned char> buf(3 * 52, 0xEE);
    EXPECT_EQ(engine.EnumFormats(buf.data(), 2), 2);
    for (size_t i = 104; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xEE) << "byte " << i << " written past the capacity";
    // With a buffer, a capacity of zero or less writes nothing and answers 0; only a null buffer
    // asks for the count.
    EXPECT_EQ(engine.EnumFormats(buf.data(), 0), 0);
    EXPECT_EQ(engine.EnumFormats(buf.data(), -3), 0);
}

// ------------------------------------------------------------ kinds

TEST(TBarServerBase, EnumBarcodeInfosCountsWithoutABuffer)
{
    TBarServerBase engine = MakeEngine();
    EXPECT_EQ(engine.EnumBarcodeInfos(nullptr, 0), BarcodeKindCount());
    // A lower bound, so adding kinds does not break the test.
    EXPECT_GE(BarcodeKindCount(), 40);
}

TEST(TBarServerBase, Ean13InfoRecordByteByByte)
{
    TBarServerBase engine = MakeEngine();
    int n = engine.EnumBarcodeInfos(nullptr, 0);
    std::vector<unsigned char> buf(size_t(n) * 76, 0xEE);
    ASSERT_EQ(engine.EnumBarcodeInfos(buf.data(), n), n);

    // Position and number differ by one only up to here or a little further: number 23 is not
    // used, so from 24 on a kind sits at least two places before its number.
    const unsigned char* r = &buf[17 * 76]; // EAN-13 is the 18th kind
    // The bytes left at zero count too: the padding of name and code and the high bytes of the
    // numbers, which are stored low byte first.
    unsigned char expected[76] = {};
    expected[0] = 18;                          // kind
    expected[6] = 1;                           // digits only
    std::memcpy(expected + 8, "EAN-13", 6);    // name
    std::memcpy(expected + 48, "EAN13", 5);    // code
    expected[60] = 12;                         // fewest characters
    expected[62] = 13;                         // most characters
    expected[64] = 0x0A;                       // check character, human-readable text
    expected[68] = 2;                          // retail group
    expected[70] = 17;                         // list position
    for (int i = 0; i < 76; ++i)
        EXPECT_EQ(r[i], expected[i]) << "byte " << i;
}

TEST(TBarServerBase, EnumBarcodeInfosStopsAtTheCapacity)
{
    TBarServerBase engine = MakeEngine();
    std::vector<unsigned char> buf(2 * 76, 0xEE);
    EXPECT_EQ(engine.EnumBarcodeInfos(buf.data(), 1), 1);
    EXPECT_EQ(buf[0], 1); // the first kind
    for (size_t i = 76; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xEE) << "byte " << i << " written past the capacity";
}

TEST(TBarServerBase, KindsHaveUniqueNumbersNamesAndCodes)
{
    TBarServerBase engine = MakeEngine();
    int n = engine.EnumBarcodeInfos(nullptr, 0);
    std::vector<TBarcodeInfo> infos(static_cast<size_t>(n));
    ASSERT_EQ(engine.EnumBarcodeInfos(infos.data(), n), n);
    std::set<std::string> names, codes;
    // Starting from 0 and asking for a strictly greater number each time proves the kinds
    // positive, ascending and unique in one go.
    int last = 0;
    for (int i = 0; i < n; ++i) {
        const TBarcodeInfo& k = infos[size_t(i)];
        EXPECT_GT(k.Kind, last) << "kinds out of order";
        last = k.Kind;
        EXPECT_EQ(k.ListIndex, i);
        // Asserted, not just expected, because both fields are read as C strings right below.
        ASSERT_TRUE(std::memchr(k.Name, 0, sizeof k.Name));
        ASSERT_TRUE(std::memchr(k.Code, 0, sizeof k.Code));
        EXPECT_TRUE(names.insert(k.Name).second) << k.Name;
        EXPECT_TRUE(codes.insert(k.Code).second) << k.Code;
        // A kind refers to format 0, 1 or one of 2001 to 2007.
        EXPECT_TRUE(k.FormatID == 0 || k.FormatID == 1 || (k.FormatID > 2000 && k.FormatID < 2008)) << k.Name;
        EXPECT_GE(k.MinLength, 1);
        // A MaxLength of 0 is allowed beside any MinLength and so must not be read as a real
        // limit.
        EXPECT_TRUE(k.MaxLength == 0 || k.MaxLength >= k.MinLength) << k.Name;
        EXPECT_GE(k.GroupId, 1);
        EXPECT_LE(k.GroupId, 5);
        EXPECT_EQ(engine.GetBarcodeName(k.Kind), k.Name);
    }
}

TEST(TBarServerBase, KindsTheDesignerReliesOnHaveTheirNumbers)
{
    // Number, name and GS1 flag are pinned together. The flag is compared both ways, so a plain
    // kind that gains it fails just as a GS1 kind that loses it.
    struct Known {
        int kind;
        const char* name;
        bool gs1;
    };
    const Known known[] = {
        {9, "Interleaved 2 of 5", false}, {18, "EAN-13", false},   {24, "Code 128", false},
        {26, "GS1-128", true},            {29, "SSCC-18", true},    {49, "MaxiCode", false},
        {71, "Data Matrix", false},       {72, "GS1 Data Matrix", true}, {76, "GS1 QR Code", true},
    };
    for (const Known& k : known) {
        const TBarcodeKindInfo* info = FindBarcodeKind(k.kind);
        ASSERT_NE(info, nullptr) << k.kind;
        EXPECT_STREQ(info->Name, k.name);
        EXPECT_EQ((info->Flags & TBarcodeInfo::Gs1Data) != 0, k.gs1) << k.name;
        if (k.gs1) {
            EXPECT_EQ(info->FormatID, BarFormatGs1) << k.name;
        }
    }
    // One lookup goes by kind number, the other by position in the table. Both answer null for
    // what is not there: an unused number such as 23, and the positions just before the first and
    // just after the last kind.
    EXPECT_EQ(FindBarcodeKind(0), nullptr);
    EXPECT_EQ(FindBarcodeKind(23), nullptr);
    EXPECT_EQ(BarcodeKindAt(-1), nullptr);
    EXPECT_EQ(BarcodeKindAt(BarcodeKindCount()), nullptr);
}

// Every kind's sample encodes: the kind table points at the right symbology
// of the encoder and its sample fits the kind's own character set.
class KindSample : public ::testing::TestWithParam<int> {};

TEST_P(KindSample, Encodes)
{
    // The parameter is a position in the table, not a kind number, so gaps in the numbering do no
    // harm.
    const TBarcodeKindInfo* k = BarcodeKindAt(GetParam());
    ASSERT_NE(k, nullptr);
    TBarServerBase engine = MakeEngine();
    // A length of -1 means that the data end at their terminating zero.
    EXPECT_EQ(engine.CheckData(k->Kind, k->SampleData, -1), BarcodeOk) << k->Name << ": " << k->SampleData;
}

// Range leaves out its end, so the positions run from 0 to the count minus 1, and a kind added to
// the table gets a test without a change here.
INSTANTIATE_TEST_SUITE_P(AllKinds, KindSample, ::testing::Range(0, BarcodeKindCount()));

TEST(TBarServerBase, GetBarcodeNameFillsAndCutsItsBuffer)
{
    TBarServerBase engine = MakeEngine();
    char name[40];
    EXPECT_TRUE(engine.GetBarcodeName(26, name, sizeof name));
    EXPECT_STREQ(name, "GS1-128");
    // Five bytes hold four characters and the terminator, so "GS1-128" is cut to "GS1-". A cut
    // name still counts as found, and the 'x' filling shows that the terminator is really written.
    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_TRUE(engine.GetBarcodeName(26, small, sizeof small));
    EXPECT_STREQ(small, "GS1-");
    // Old text in the buffer shows that an unknown kind clears it instead of leaving the previous
    // name behind.
    std::strcpy(name, "old");
    EXPECT_FALSE(engine.GetBarcodeName(23, name, sizeof name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(engine.GetBarcodeName(26, nullptr, 10));
    EXPECT_FALSE(engine.GetBarcodeName(26, name, 0));
    EXPECT_EQ(engine.GetBarcodeName(999), "");
}

TEST(TBarServerBase, CheckDataNamesWhatIsWrong)
{
    struct Case {
        int kind;
        const char* data;
        int result;
    };
    // Each refused row has one thing wrong. "40063813339X" has 12 characters, a length EAN-13
    // takes, so the answer is about the X; 17 digits are all valid characters, so the answer is
    // about the length. The literal for kind 75 is split after \xDF because the "e" would
    // otherwise be read as a further hex digit.
    const Case cases[] = {
        {18, "4006381333931", BarcodeOk},          // EAN-13 with its check digit
        {18, "40063813339X", BarcodeInvalidData},
        {18, "12345678901234567", BarcodeWrongLength},
        {18, "", BarcodeEmptyData},
        {4, "code 39", BarcodeInvalidData},   // Code 39 has no lower case
        {24, "Code 128 \x7F", BarcodeOk},
        {26, "[01]09501101530004", BarcodeNotCompliant}, // wrong check digit in a GS1 element
        {26, "[01]0950110153000", BarcodeInvalidData},   // element too short
        {75, "Gr\xF6\xDF" "e 42 \x80", BarcodeOk}, // Windows-1252 text beyond ASCII, euro sign included
        {90, "123456", BarcodeNotCompliant},       // POSTNET takes 5, 9 or 11 digits
        {23, "1", BarcodeInvalidOption},           // no such kind
    };
    TBarServerBase engine = MakeEngine();
    for (const Case& c : cases)
        EXPECT_EQ(engine.CheckData(c.kind, c.data, -1), c.result) << c.kind << ": " << c.data;
    // Null data count as empty even when a length is given.
    EXPECT_EQ(engine.CheckData(18, nullptr, 5), BarcodeEmptyData);
    EXPECT_EQ(engine.CheckData(18, "4006381333931xyz", 13), BarcodeOk); // length counts
}

// ------------------------------------------------------------ code pages

TEST(TBarServerBase, BuiltInCodePagesFollowTheLanguage)
{
    // The last two rows are languages the table does not know; they get the default code page.
    const std::pair<int, UINT> table[] = {
        {1, 1252}, {2, 1250}, {4, 1252}, {15, 1251}, {16, 1253}, {17, 1254}, {19, 1255},
        {21, 1257}, {22, 950}, {23, 936}, {24, 874}, {25, 949}, {26, 932}, {27, 1251}, {31, 1252},
        {0, 1252}, {99, 1252},
    };
    // The language is given at construction, so each row needs an engine of its own.
    for (const auto& [language, cp] : table)
        EXPECT_EQ(MakeEngine(language).GetCodePage(), cp) << "language " << language;
    TCodepageTable t;
    EXPECT_EQ(t.GetEci(1252), 23);
    EXPECT_EQ(t.GetEci(65001), 26);
    // A code page without an ECI number answers 0.
    EXPECT_EQ(t.GetEci(437), 0);
}

TEST(TBarServerBase, ReadCodepagesTakesValidEntriesAndIgnoresTheRest)
{
    std::string file = testsupport::HomePath("Shared/codepages.ini");
    testsupport::WriteFile(file,
                           "[General]\r\n"
                           "DefaultCodepage=1250\r\n"
                           "[Languages]\r\n"
                           "1=1257\r\n"
                           "1=1250\r\n"       // named again: the first value counts
                           "16=\"1253\"\r\n"  // in quotes
                           "  17 =  1254 \r\n" // with blanks
                           "4=12x\r\n"        // not a number: built-in value stays
                           "15=4711\r\n"      // no such code page
                           "x=1252\r\n"
                           "99999=1252\r\n"   // identifier out of range
                           "[ECI]\r\n"
                           "1257=4\r\n"
                           "1251=-3\r\n");
    // The designer names the file the Windows way: folder, backslash, name.
    std::string windowsPath = file;
    // The path from the test home has forward slashes; turning them round checks that the engine
    // opens a path written with backslashes.
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    TBarServerBase engine = MakeEngine(1);
    // Bad entries do not make the call fail. Each is skipped by itself and the valid ones around
    // it are still taken.
    ASSERT_TRUE(engine.ReadCodepages(windowsPath.c_str()));
    const TCodepageTable& t = engine.GetCodepages();
    EXPECT_EQ(engine.GetCodePage(), 1257u);
    EXPECT_EQ(t.GetCodePage(4), 1250u); // not built in, so the new default
    EXPECT_EQ(t.GetCodePage(15), 1251u);
    EXPECT_EQ(t.GetCodePage(16), 1253u);
    EXPECT_EQ(t.GetCodePage(17), 1254u);
    // The entry for 99999 was ignored, so the query falls back to the default, which the file has
    // changed to 1250.
    EXPECT_EQ(t.GetCodePage(99999), 1250u);
    EXPECT_EQ(t.GetDefaultCodePage(), 1250u);
    EXPECT_EQ(t.GetEci(1257), 4);
    // A negative number is refused and the built-in 22 stays.
    EXPECT_EQ(t.GetEci(1251), 22);
}

TEST(TBarServerBase, ReadCodepagesWithoutAFileKeepsTheTable)
{
    // Language 15 has 1251, which differs from the default 1252, so losing its entry would show at
    // the end.
    TBarServerBase engine = MakeEngine(15);
    EXPECT_FALSE(engine.ReadCodepages(testsupport::HomePath("missing/codepages.ini").c_str()));
    EXPECT_FALSE(engine.ReadCodepages(""));
    EXPECT_FALSE(engine.ReadCodepages(nullptr));
    // A file that exists but holds nothing answers false, just like a missing one.
    std::string empty = testsupport::HomePath("empty.ini");
    testsupport::WriteFile(empty, "");
    EXPECT_FALSE(engine.ReadCodepages(empty.c_str()));
    EXPECT_EQ(engine.GetCodePage(), 1251u);
}

} // namespace

}  // namespace t_bar_server_base_test
