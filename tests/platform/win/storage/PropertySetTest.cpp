/*
 * Exercises reading, writing and listing of OLE property sets kept as streams of a compound file.
 * Small helpers append little-endian words and nest them into typed values, sections and whole
 * streams, so the reader also meets bytes that WritePropertySet did not make. The round-trip tests
 * write a set, reopen the committed file and compare, partly with outside tools as a second
 * opinion. The damage tests change the bytes of ForeignSummary() at fixed offsets, so its layout,
 * the helpers and the offset table have to change together.
 */
#include "platform/win/storage/PropertySet.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace property_set_test {

using testsupport::HomePath;

namespace {

using Bytes = std::vector<uint8_t>;

// Lets the shell take a path as one word, spaces included. The text must hold no single quote,
// since that would end the quoting early.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// ------------------------------------------------ property-set bytes by hand

void Add16(Bytes& b, uint16_t v)
{
    // Low byte first, so 0xFFFE goes out as FE FF. Shifting, unlike copying memory, gives this
    // order on any host.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Add32(Bytes& b, uint32_t v)
{
    // Low half first, which together with Add16 gives full little-endian order: 0x00020005 becomes
    // 05 00 02 00.
    Add16(b, uint16_t(v));
    Add16(b, uint16_t(v >> 16));
}

// A typed value: type word, two bytes of padding, data padded to 4.
Bytes Value(uint16_t vt, Bytes data)
{
    Bytes b;
    Add16(b, vt);
    Add16(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    // The padding counts from the type word. A VT_I2 has 4 + 2 bytes and gets two zeros, while
    // VT_EMPTY without data stays at 4. Section() adds no padding of its own, so aligned offsets
    // depend on this loop.
    while (b.size() % 4)
        b.push_back(0);
    return b;
}
Bytes Data16(uint16_t v)
{
    Bytes b;
    Add16(b, v);
    return b;
}
Bytes Data32(uint32_t v)
{
    Bytes b;
    Add32(b, v);
    return b;
}
// A length-prefixed narrow text with its terminating zero.
Bytes NarrowData(const std::string& s)
{
    // The length counts the terminating zero: "Ann" is stored as 4 followed by four bytes. The
    // result may be unaligned, so Value() or the caller has to pad it.
    Bytes b = Data32(uint32_t(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Section() copies the value bytes unchanged, so they must already be padded to 4. That also lets
// the dictionary go in without a type word.
struct RawProp {
    uint32_t id;
    Bytes value;  // as Value() makes it
};

// Builds size, count, a table of id and offset pairs, then the values. Ids are neither sorted nor
// checked for duplicates: the caller's order is the stored order.
Bytes Section(const std::vector<RawProp>& props)
{
    Bytes values;
    Bytes s;
    Add32(s, 0);  // size, set below
    Add32(s, uint32_t(props.size()));
    // Value offsets count from the start of the section, and the first value follows the table.
    // With 14 properties it lies at 8 + 8 * 14 = 120.
    size_t offset = 8 + 8 * props.size();
    for (const auto& p : props) {
        Add32(s, p.id);
        Add32(s, uint32_t(offset + values.size()));
        values.insert(values.end(), p.value.begin(), p.value.end());
    }
    s.insert(s.end(), values.begin(), values.end());
    uint32_t size = uint32_t(s.size());
    // The size covers the whole section, these four bytes included, and is known only once the
    // values are in. The copy uses the host's byte order, so it agrees with Add32 on a
    // little-endian host.
    std::memcpy(s.data(), &size, 4);
    return s;
}

// Joins a 28-byte header, one 20-byte entry (id and offset) per section and then the section
// bodies, in the order given.
Bytes SetStream(const std::vector<std::pair<TGuid, Bytes>>& sections)
{
    Bytes b;
    Add16(b, 0xFFFE);
    Add16(b, 0);
    Add32(b, 0x00020005);
    b.insert(b.end(), 16, 0);
    Add32(b, uint32_t(sections.size()));
    // Section offsets count from the start of the stream. A single section starts at 28 + 20 = 48;
    // of two, the first starts at 68 and the second at 68 plus the size of the first.
    size_t offset = 28 + 20 * sections.size();
    for (const auto& [id, bytes] : sections) {
        b.insert(b.end(), id.bytes.begin(), id.bytes.end());
        Add32(b, uint32_t(offset));
        offset += bytes.size();
    }
    for (const auto& s : sections)
        b.insert(b.end(), s.second.begin(), s.second.end());
    return b;
}

// A set outside the well-known ids. WritePropertySet can store it only where a stream already
// holds it, which the rewriting and refusal tests check from both sides.
const TGuid kCustomSet = *TGuid::FromString("{11223344-5566-7788-99AA-BBCCDDEEFF00}");

// A summary set as another program writes it: code page 1252 and narrow
// texts, numbers, a flag, a date, a dictionary and a vector of texts.
Bytes ForeignSummary()
{
    // Each text is padded on its own: 4 bytes of count, 4 + 4 for "one" and 4 + 5 padded to 12 for
    // "two!". These 24 bytes are what the reader must later hand back as raw.
    Bytes vector = Data32(2);  // VT_VECTOR | VT_LPSTR with two texts
    for (const char* s : {"one", "two!"}) {
        Bytes t = NarrowData(s);
        vector.insert(vector.end(), t.begin(), t.end());
        while (vector.size() % 4)
            vector.push_back(0);
    }
    Bytes dictionary = Data32(1);  // one entry: id 0x100 named "x"
    Bytes entry = Data32(0x100);
    Bytes name = NarrowData("x");
    dictionary.insert(dictionary.end(), entry.begin(), entry.end());
    dictionary.insert(dictionary.end(), name.begin(), name.end());
    // The entry makes 4 + 4 + 6 = 14 bytes, padded to 16. So the dictionary fills section offsets
    // 120 to 135, the code page follows at 136 and the title at 144.
    Bytes dictValue = dictionary;  // no type word
    while (dictValue.size() % 4)
        dictValue.push_back(0);
    // The low half goes first, so the two words read back as 0x01D2A3B489ABCDEF.
    Bytes filetime = Data32(0x89ABCDEF);
    Bytes high = Data32(0x01D2A3B4);
    filetime.insert(filetime.end(), high.begin(), high.end());
    Bytes clsid(kCustomSet.bytes.begin(), kCustomSet.bytes.end());
    double r = 2.5;
    Bytes real(8);
    std::memcpy(real.data(), &r, 8);
    // Order and number of the properties matter: the damage table counts on 14 entries with the
    // title third, and the type test compares the list position by position.
    return SetStream({{FMTID_SummaryInformation,
                       Section({{PID_DICTIONARY, dictValue},
                                {PID_CODEPAGE, Value(VT_I2, Data16(1252))},
                                {PIDSI_TITLE, Value(VT_LPSTR, NarrowData("Caf\xE9 label"))},
                                {PIDSI_AUTHOR, Value(VT_LPSTR, NarrowData("Ann"))},
                                {14, Value(VT_I4, Data32(uint32_t(-5)))},
                                {15, Value(VT_I2, Data16(uint16_t(-7)))},
                                {0x100, Value(VT_BOOL, Data16(0xFFFF))},
                                {0x101, Value(VT_BOOL, Data16(0))},
                                {PIDSI_CREATE_DTM, Value(VT_FILETIME, filetime)},
                                {0x102, Value(VT_R8, real)},
                                {0x103, Value(VT_UI4, Data32(4000000000u))},
                                {0x104, Value(VT_CLSID, clsid)},
                                {0x105, Value(VT_VECTOR | VT_LPSTR, vector)},
                                {0x106, Value(VT_EMPTY, {})}})}});
}

std::unique_ptr<TCompoundFile> NewFile(const std::string& name)
{
    std::string error;
    auto file = TCompoundFile::Create(HomePath(name), &error);
    EXPECT_TRUE(file) << error;
    // NewFile checks with EXPECT_TRUE because gtest allows ASSERT_TRUE only in functions that
    // return void. The pointer is therefore returned even when the check has failed.
    return file;
}

const std::u16string kTitle = u"Price label Ünïcode";

TPropertyList SummaryTexts()
{
    // Covers characters beyond ASCII, the euro sign, an empty text and a number held as text. The
    // round-trip test finds these by position, for example the empty comments as the fifth entry,
    // so new entries belong at the end.
    return {{PIDSI_TITLE, TPropVariant::LPWSTR(kTitle)},
            {PIDSI_SUBJECT, TPropVariant::LPWSTR(u"Subject")},
            {PIDSI_AUTHOR, TPropVariant::LPWSTR(u"Zoë Author")},
            {PIDSI_KEYWORDS, TPropVariant::LPWSTR(u"price, €, label")},
            {PIDSI_COMMENTS, TPropVariant::LPWSTR(u"")},
            {PIDSI_REVNUMBER, TPropVariant::LPWSTR(u"12")}};
}

std::string RunText(const std::string& command)
{
    std::string out;
    // Only the collected output goes back to the caller, so a tool that cannot run shows up as an
    // expected text that is not found.
    testsupport::Run(command, &out);
    return out;
}

} // namespace

TEST(PropertySet, SummaryTextsRoundTripAsWideTextsWithTheirTypes)
{
    auto file = NewFile("summary.lbl");
    TStorage& root = file->Root();
    std::string error;
    TPropertyList summary = SummaryTexts();
    summary.emplace_back(PIDSI_CREATE_DTM, TPropVariant::FileTime(0x01D9A1B2C3D4E5F6ull));
    summary.emplace_back(14, TPropVariant::I4(-3));
    // In code page 1252 the byte 0x80 is the euro sign, while Latin-1 has a control character
    // there. The € expected below thus shows that the text was converted through 1252.
    summary.emplace_back(PIDSI_APPNAME, TPropVariant::LPSTR("Designer \x80"));
    ASSERT_TRUE(WritePropertySet(root, FMTID_SummaryInformation, summary, &error)) << error;
    ASSERT_TRUE(WritePropertySet(root, FMTID_DocSummaryInformation,
                                 {{PIDDSI_CATEGORY, TPropVariant::LPWSTR(u"Shelf labels")}}, &error))
        << error;
    ASSERT_TRUE(root.WriteStream("V30 Data", Bytes{1, 2, 3}));
    ASSERT_TRUE(file->Commit(&error)) << error;

    // Opened anew from the path, so the checks below see what Commit put on disk and not the state
    // of the first object.
    auto again = TCompoundFile::Open(file->Path(), false, &error);
    ASSERT_TRUE(again) << error;
    // The stream "V30 Data" holds no property set and must not appear in the list.
    EXPECT_EQ(EnumPropertySets(again->Root()),
              (std::vector<TGuid>{FMTID_SummaryInformation, FMTID_DocSummaryInformation}));
    TPropertyList read;
    ASSERT_TRUE(ReadPropertySet(again->Root(), FMTID_SummaryInformation, &read, &error)) << error;
    // One more than was given: the writer adds the code page, which the summary list does not
    // contain.
    ASSERT_EQ(read.size(), summary.size() + 1);
    // The code page comes first, then the properties in the order written.
    EXPECT_EQ(read[0].first, PID_CODEPAGE);
    EXPECT_EQ(read[0].second.vt, VT_I2);
    EXPECT_EQ(read[0].second.intValue, 1200);
    for (size_t i = 0; i < summary.size(); ++i) {
        // The shift by one skips the added code page. The author, at index 2 of the summary, is
        // therefore read[3].
        const auto& [id, v] = read[i + 1];
        EXPECT_EQ(id, summary[i].first);
        EXPECT_EQ(v.vt, summary[i].second.vt) << "property " << id;
    }
    EXPECT_EQ(read[1].second.wideText, kTitle);
    EXPECT_EQ(read[3].second.wideText, u"Zoë Author");
    EXPECT_EQ(read[5].second.wideText, u"");
    EXPECT_EQ(read[7].second.uintValue, 0x01D9A1B2C3D4E5F6ull);
    EXPECT_EQ(read[8].second.intValue, -3);
    // A narrow text in a set of code page 1200 is stored as UTF-16.
    EXPECT_EQ(read[9].second.vt, VT_LPSTR);
    EXPECT_EQ(read[9].second.codePage, CP_WINUNICODE);
    EXPECT_EQ(read[9].second.wideText, u"Designer €");

    ASSERT_TRUE(ReadPropertySet(again->Root(), FMTID_DocSummaryInformation, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].first, PIDDSI_CATEGORY);
    EXPECT_EQ(read[1].second.vt, VT_LPWSTR);
    EXPECT_EQ(read[1].second.wideText, u"Shelf labels");
}

TEST(PropertySet, IndependentReadersShowTheSummary)
{
    auto file = NewFile("oracle.lbl");
    std::string error;
    ASSERT_TRUE(WritePropertySet(file->Root(), FMTID_SummaryInformation, SummaryTexts(), &error)) << error;
    // The category lives in the second set, so the tools find it only if both streams are sound.
    ASSERT_TRUE(WritePropertySet(file->Root(), FMTID_DocSummaryInformation,
                                 {{PIDDSI_CATEGORY, TPropVariant::LPWSTR(u"Shelf labels")}}, &error));
    ASSERT_TRUE(file->Root().WriteStream("V30 Data", Bytes{1}));
    ASSERT_TRUE(file->Commit(&error)) << error;
    std::string path = file->Path();

    // libgsf's own metadata reader; it prints texts with octal escapes.
    std::string props = RunText("gsf props " + Quote(path) + " dc:title dc:creator gsf:category msole:codepage");
    // The escapes are the UTF-8 bytes of the title: \303\234 is C3 9C, the letter Ü, and \303\257
    // is C3 AF, the letter ï.
    EXPECT_NE(props.find("dc:title: \t= \"Price label \\303\\234n\\303\\257code\""), std::string::npos) << props;
    EXPECT_NE(props.find("dc:creator: \t= \"Zo\\303\\253 Author\""), std::string::npos) << props;
    EXPECT_NE(props.find("gsf:category: \t= \"Shelf labels\""), std::string::npos) << props;
    EXPECT_NE(props.find("msole:codepage: \t= 1200"), std::string::npos) << props;

    // olefile keeps the terminating zero of wide texts; it is cut here.
    std::string meta = RunText("/usr/bin/python3 -c 'import olefile,sys; m=olefile.OleFileIO(sys.argv[1]).get_metadata(); "
                               "t=lambda v: (v.decode(\"utf-8\") if isinstance(v, bytes) else str(v)).rstrip(\"\\0\"); "
                               "print(t(m.title)); print(t(m.author)); print(t(m.category)); print(t(m.revision_number))' " +
                               Quote(path));
    EXPECT_EQ(meta, "Price label Ünïcode\nZoë Author\nShelf labels\n12\n");

    // file(1) recognises the summary. It reads a wide text's character count
    // as a byte count and shows only its printable ASCII bytes, so of a wide
    // title only the start is checked.
    std::string described = RunText("file -b " + Quote(path));
    EXPECT_NE(described.find("Composite Document File V2 Document"), std::string::npos) << described;
    EXPECT_NE(described.find("Code page: 1200"), std::string::npos) << described;
    EXPECT_NE(described.find("Title: Price lab"), std::string::npos) << described;
    EXPECT_NE(described.find("Revision Number: 12"), std::string::npos) << described;
}

TEST(PropertySet, SetOfAnotherWriterReadsWithExactTypes)
{
    auto file = NewFile("foreign.lbl");
    TStorage& root = file->Root();
    // Storing the raw stream under its own name goes round WritePropertySet, so the reader is
    // tested without help from the writer.
    ASSERT_TRUE(root.WriteStream("\005SummaryInformation", ForeignSummary()));
    std::string error;
    TPropertyList read;
    ASSERT_TRUE(ReadPropertySet(root, FMTID_SummaryInformation, &read, &error)) << error;

    struct Expect {
        uint32_t id;
        VARTYPE vt;
    };
    // In stored order, with 13 rows for the 14 table entries of ForeignSummary(), as the
    // dictionary is left out. The value checks below use the same positions.
    const Expect expected[] = {{PID_CODEPAGE, VT_I2}, {PIDSI_TITLE, VT_LPSTR},     {PIDSI_AUTHOR, VT_LPSTR},
                               {14, VT_I4},           {15, VT_I2},                 {0x100, VT_BOOL},
                               {0x101, VT_BOOL},      {PIDSI_CREATE_DTM, VT_FILETIME}, {0x102, VT_R8},
                               {0x103, VT_UI4},       {0x104, VT_CLSID},           {0x105, VT_VECTOR | VT_LPSTR},
                               {0x106, VT_EMPTY}};
    ASSERT_EQ(read.size(), std::size(expected));  // the dictionary is not a value
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first, expected[i].id) << i;
        EXPECT_EQ(read[i].second.vt, expected[i].vt) << i;
    }
    EXPECT_EQ(read[0].second.intValue, 1252);
    EXPECT_EQ(read[1].second.text, "Caf\xE9 label");
    EXPECT_EQ(read[1].second.codePage, 1252);
    // In a set of code page 1252 a narrow text stays as bytes beside its code page number. The
    // wide form is filled when the set has code page 1200, as the next test shows.
    EXPECT_TRUE(read[1].second.wideText.empty());
    EXPECT_EQ(read[3].second.intValue, -5);
    EXPECT_EQ(read[4].second.intValue, -7);
    // A true VT_BOOL is the 16-bit word 0xFFFF, read with its sign, so the value is -1 and not 1.
    EXPECT_EQ(read[5].second.intValue, -1);
    EXPECT_EQ(read[6].second.intValue, 0);
    EXPECT_EQ(read[7].second.uintValue, 0x01D2A3B489ABCDEFull);
    EXPECT_EQ(read[8].second.realValue, 2.5);
    EXPECT_EQ(read[9].second.uintValue, 4000000000u);
    EXPECT_EQ(read[10].second.guid, kCustomSet);
    // The reader does not decode vectors but keeps the bytes after the type word. The raw bytes
    // are what lets the value be written back unchanged.
    EXPECT_FALSE(read[11].second.IsSupported());
    EXPECT_EQ(read[11].second.raw.size(), 4u + 8 + 12);  // count, "one", "two!"
    EXPECT_TRUE(read[12].second.IsSupported());

    // Written back as read (narrow texts in code page 1252), nothing is lost.
    ASSERT_TRUE(WritePropertySet(root, FMTID_SummaryInformation, read, &error)) << error;
    TPropertyList again;
    ASSERT_TRUE(ReadPropertySet(root, FMTID_SummaryInformation, &again, &error)) << error;
    ASSERT_EQ(again.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const TPropVariant& a = read[i].second;
        const TPropVariant& b = again[i].second;
        EXPECT_EQ(again[i].first, read[i].first);
        // Comparing raw and codePage as well matters: the vector has its content only in raw, and
        // a narrow text means something else under another code page.
        EXPECT_TRUE(a.vt == b.vt && a.intValue == b.intValue && a.uintValue == b.uintValue &&
                    a.realValue == b.realValue && a.text == b.text && a.wideText == b.wideText &&
                    a.guid == b.guid && a.raw == b.raw && a.codePage == b.codePage)
            << "property " << read[i].first;
    }
}

TEST(PropertySet, NarrowTextInAUnicodeSetReadsAsWideText)
{
    auto file = NewFile("cp1200.lbl");
    Bytes utf16 = Data32(8);  // byte count: three characters and the terminator
    // The explicit length 4 keeps the zero as a character of the string. Without it the
    // constructor would stop at the zero, and only 6 of the 8 announced bytes would be written.
    for (char16_t c : std::u16string(u"Zoë\0", 4))
        Add16(utf16, uint16_t(c));
    ASSERT_TRUE(file->Root().WriteStream(
        "\005SummaryInformation",
        SetStream({{FMTID_SummaryInformation, Section({{PID_CODEPAGE, Value(VT_I2, Data16(1200))},
                                                       {PIDSI_TITLE, Value(VT_LPSTR, utf16)}})}})));
    TPropertyList read;
    std::string error;
    ASSERT_TRUE(ReadPropertySet(file->Root(), FMTID_SummaryInformation, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].second.vt, VT_LPSTR);
    EXPECT_EQ(read[1].second.wideText, u"Zoë");
    // No document summary set: reading it fails quietly with an error text.
    EXPECT_FALSE(ReadPropertySet(file->Root(), FMTID_DocSummaryInformation, &read, &error));
    // The error names the set that was asked for by its id in braces.
    EXPECT_NE(error.find("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}"), std::string::npos) << error;
}

TEST(PropertySet, RewritingASetReplacesItAndLeavesEverythingElse)
{
    auto file = NewFile("rewrite.lbl");
    TStorage& root = file->Root();
    // A separate section with its own code page, placed second in the document summary stream. Its
    // value 77 must survive when the first section is replaced.
    Bytes user = Section({{PID_CODEPAGE, Value(VT_I2, Data16(1252))}, {2, Value(VT_I4, Data32(77))}});
    Bytes docSummary = SetStream({{FMTID_DocSummaryInformation,
                                   Section({{PID_CODEPAGE, Value(VT_I2, Data16(1252))},
                                            {PIDDSI_CATEGORY, Value(VT_LPSTR, NarrowData("Old"))},
                                            {14, Value(VT_I4, Data32(9))}})},
                                  {FMTID_UserDefinedProperties, user}});
    Bytes custom = SetStream({{kCustomSet, Section({{PID_CODEPAGE, Value(VT_I2, Data16(1200))}})}});
    ASSERT_TRUE(root.WriteStream("\005SummaryInformation", ForeignSummary()));
    // An octal escape ends after three digits. Written as \x05, the escape would also take in the
    // D, which is a hex digit.
    ASSERT_TRUE(root.WriteStream("\005DocumentSummaryInformation", docSummary));
    ASSERT_TRUE(root.WriteStream("\005CustomSet", custom));
    ASSERT_TRUE(root.WriteStream("V30 Data", Bytes{9, 8, 7}));
    // The user-defined section is not listed, although it lies in the document summary stream and
    // can be read by its id.
    EXPECT_EQ(EnumPropertySets(root),
              (std::vector<TGuid>{FMTID_SummaryInformation, FMTID_DocSummaryInformation, kCustomSet}));
    std::string error;
    TPropertyList userBefore;
    ASSERT_TRUE(ReadPropertySet(root, FMTID_UserDefinedProperties, &userBefore, &error)) << error;
    ASSERT_EQ(userBefore.size(), 2u);
    // The list is only reused here; what counts is that the set is found by its id, without the
    // caller giving a stream name.
    ASSERT_TRUE(ReadPropertySet(root, kCustomSet, &userBefore, &error)) << error;

    ASSERT_TRUE(WritePropertySet(root, FMTID_SummaryInformation, {{PIDSI_TITLE, TPropVariant::LPWSTR(u"New")}},
                                 &error))
        << error;
    ASSERT_TRUE(WritePropertySet(root, FMTID_DocSummaryInformation,
                                 {{PIDDSI_CATEGORY, TPropVariant::LPWSTR(u"New category")}}, &error))
        << error;
    ASSERT_TRUE(file->Commit(&error)) << error;
    auto again = TCompoundFile::Open(file->Path(), false, &error);
    ASSERT_TRUE(again) << error;
    TStorage& r = again->Root();

    TPropertyList read;
    ASSERT_TRUE(ReadPropertySet(r, FMTID_SummaryInformation, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);  // the other program's properties are gone
    EXPECT_EQ(read[1].second.wideText, u"New");
    ASSERT_TRUE(ReadPropertySet(r, FMTID_DocSummaryInformation, &read, &error)) << error;
    // The code page and the new category. Property 14 of the old section is gone, so writing
    // replaces a section and does not merge into it.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].second.vt, VT_LPWSTR);
    // The user-defined section beside the document summary is kept.
    ASSERT_TRUE(ReadPropertySet(r, FMTID_UserDefinedProperties, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].second.vt, VT_I4);
    EXPECT_EQ(read[1].second.intValue, 77);
    // Equality of the whole stream shows that writing the two other sets did not even re-encode
    // this one.
    EXPECT_EQ(r.ReadStream("\005CustomSet"), custom);
    EXPECT_EQ(r.ReadStream("V30 Data"), (Bytes{9, 8, 7}));

    // A set of another id is rewritten in its own stream.
    auto writable = TCompoundFile::Open(file->Path(), true, &error);
    ASSERT_TRUE(writable) << error;
    // This works because the file already has a stream with this set. In an empty storage the same
    // id is refused with "no stream name".
    ASSERT_TRUE(WritePropertySet(writable->Root(), kCustomSet, {{5, TPropVariant::Bool(true)}}, &error)) << error;
    ASSERT_TRUE(ReadPropertySet(writable->Root(), kCustomSet, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].second.vt, VT_BOOL);
    EXPECT_EQ(read[1].second.intValue, -1);
}

TEST(PropertySet, WritingRefusesWhatCannotBeStored)
{
    auto file = NewFile("refuse.lbl");
    TStorage& root = file->Root();
    std::string error;
    struct Case {
        const char* label;
        TGuid fmtid;
        TPropertyList props;
        const char* expected;
    };
    // A type the reader keeps only as raw bytes, here with raw left empty, so the writer has
    // nothing it could store.
    TPropVariant opaque;
    opaque.vt = VT_VECTOR | VT_LPSTR;
    // Ids 0 and 1 are reserved for the dictionary and the code page, so an ordinary value under
    // either one is refused.
    const Case cases[] = {
        {"id twice", FMTID_SummaryInformation,
         {{2, TPropVariant::LPWSTR(u"a")}, {2, TPropVariant::LPWSTR(u"b")}}, "given twice"},
        {"dictionary", FMTID_SummaryInformation, {{0, TPropVariant::I4(1)}}, "dictionary"},
        {"code page type", FMTID_SummaryInformation, {{1, TPropVariant::I4(1200)}}, "VT_I2"},
        {"opaque value without bytes", FMTID_SummaryInformation, {{7, opaque}}, "has no bytes"},
        {"unknown set", kCustomSet, {{2, TPropVariant::I4(1)}}, "no stream name"},
    };
    // The expected text is a piece of the writer's message, so rewording a message there means
    // changing this table too.
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePropertySet(root, c.fmtid, c.props, &error)) << c.label;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.label << ": " << error;
    }
    // A refused write must leave no trace, not even an empty stream.
    EXPECT_TRUE(root.Elements().empty());

    // A file opened read-only takes no property set.
    ASSERT_TRUE(file->Commit(&error)) << error;
    auto readOnly = TCompoundFile::Open(file->Path(), false, &error);
    ASSERT_TRUE(readOnly) << error;
    EXPECT_FALSE(WritePropertySet(readOnly->Root(), FMTID_SummaryInformation, SummaryTexts(), &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
}

namespace {

// One way to spoil ForeignSummary(). With SIZE_MAX in at, value is the new length of the stream;
// SIZE_MAX - 1 stands for the title's length word, whose place the test works out from the table;
// any other number is a plain stream offset.
struct DamagedSet {
    const char* label;
    size_t at;      // byte to overwrite with a 32-bit value (SIZE_MAX: cut the stream)
    uint32_t value;
};

// Offsets in ForeignSummary(): header 28, one section entry (20) so the
// section starts at 48; its table begins at 56 and has 14 entries.
const DamagedSet kDamagedSets[] = {
    {"cut inside the header", SIZE_MAX, 20},
    {"cut inside the section", SIZE_MAX, 100},
    {"byte order", 0, 0xFEFF},
    {"no sections", 24, 0},
    {"absurd section count", 24, 0x10000000},
    {"section offset past the end", 44, 0x7FFFFFF0},
    {"section size past the end", 48, 0x7FFFFFF0},
    {"absurd property count", 52, 0x20000000},
    {"property offset past the section", 56 + 8 * 2 + 4, 0x00FFFFFF},
    {"text length past the section", SIZE_MAX - 1, 0x7FFFFFFF},
};

} // namespace

// Adds nothing of its own; the type only ties the test below to the rows of the damage table.
class DamagedPropertySet : public ::testing::TestWithParam<DamagedSet> {};

TEST_P(DamagedPropertySet, FailsWithAnErrorInsteadOfReadingPastTheStream)
{
    const DamagedSet& c = GetParam();
    Bytes bytes = ForeignSummary();
    if (c.at == SIZE_MAX) {
        // Both lengths cut real content: 20 lies within the 28-byte header, and 100 within the
        // property table, which runs from 56 to 168.
        bytes.resize(c.value);
    } else {
        size_t at = c.at;
        if (at == SIZE_MAX - 1) {
            // The length word of the title: the value offset of property 2 (the
            // third table entry) plus the type word.
            uint32_t valueOffset;
            std::memcpy(&valueOffset, bytes.data() + 56 + 8 * 2 + 4, 4);
            // Turns the section offset into a stream offset and steps over the type word. With the
            // title at 144 this is 48 + 144 + 4 = 196.
            at = 48 + valueOffset + 4;
        }
        std::memcpy(bytes.data() + at, &c.value, 4);
    }
    auto file = NewFile("damaged.lbl");
    ASSERT_TRUE(file->Root().WriteStream("\005SummaryInformation", bytes));
    TPropertyList read;
    std::string error;
    EXPECT_FALSE(ReadPropertySet(file->Root(), FMTID_SummaryInformation, &read, &error)) << c.label;
    EXPECT_NE(error.find("SummaryInformation property set is damaged"), std::string::npos) << error;
    // A failed read leaves no properties in the list, so a caller cannot take half a set for a
    // whole one.
    EXPECT_TRUE(read.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPropertySet, ::testing::ValuesIn(kDamagedSets),
                         [](const ::testing::TestParamInfo<DamagedSet>& info) {
                             // gtest takes only letters, digits and underscores in these names,
                             // and they must differ. "byte order" becomes "byte_order", so two
                             // labels must not differ in punctuation alone.
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

TEST(PropertySet, CorruptedSetsNeverCrashTheReader)
{
    const Bytes good = ForeignSummary();
    auto file = NewFile("fuzz.lbl");
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    std::mt19937 rng(77);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = good;
        // Every fifth round also shortens the stream, to between 0 and one byte less than the full
        // size. An empty result is possible, which is why the loop below checks for it before
        // taking the remainder.
        if (round % 5 == 0)
            bytes.resize(rng() % bytes.size());
        for (int i = 0; i < 3 && !bytes.empty(); ++i)
            bytes[rng() % bytes.size()] = uint8_t(rng());
        ASSERT_TRUE(file->Root().WriteStream("\005SummaryInformation", bytes));
        TPropertyList read;
        std::string error;
        // Either outcome is accepted, since a changed byte may still leave a readable set. Only a
        // failure without a message counts as wrong; error is new in each round, so an older text
        // cannot hide that.
        if (!ReadPropertySet(file->Root(), FMTID_SummaryInformation, &read, &error)) {
            EXPECT_FALSE(error.empty());
        }
        (void)EnumPropertySets(file->Root());
    }
}

}  // namespace property_set_test
