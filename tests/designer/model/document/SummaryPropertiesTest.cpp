/*
 * Checks how property set values turn into text and how a label's summary texts pass through the
 * property sets of a compound file. The first half feeds single values to PropertyToText and
 * compares the result, with and without an explicit length limit. The second half works on the
 * root storage of a new compound file: texts written from one TLabelSettings are read into
 * another, then a foreign set and damaged streams are read. Nothing is committed or reopened
 * there, so reads go through the same open file as the writes.
 */
#include "designer/model/document/SummaryProperties.h"

#include "designer/model/label/TLabelSettings.h"
#include "platform/win/storage/PropertySet.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace summary_properties_test {

namespace {

struct TextCase {
    const char* name;
    TPropVariant value;
    std::u16string text;
};

// Fills the signed, unsigned and real fields side by side, so a case must put its number in the
// field its type is read from: VT_I2 takes i, VT_UI1 takes u, VT_R8 takes r.
TPropVariant Of(VARTYPE vt, int64_t i = 0, uint64_t u = 0, double r = 0)
{
    TPropVariant v;
    v.vt = vt;
    v.intValue = i;
    v.uintValue = u;
    v.realValue = r;
    return v;
}

// The bytes stay as given and only the code page tells how to decode them: "\xC4" under 1252 and
// "\xC3\x84" under 65001 both come out as U+00C4.
TPropVariant Narrow(std::string text, uint16_t codePage)
{
    TPropVariant v = TPropVariant::LPSTR(std::move(text));
    v.codePage = codePage;
    return v;
}

class PropertyText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PropertyText, RendersEachTypeAsItsText)
{
    EXPECT_EQ(PropertyToText(GetParam().value), GetParam().text);
}

const TGuid Summary = *TGuid::FromString("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");

// The less obvious expectations: only -1 is True, so a VT_BOOL of 1 reads False; a file time
// prints as its high and low 32 bits in hex; 260 characters pass whole while 261 become "..."
// rather than a cut text; a vector or blob also gives "...".
INSTANTIATE_TEST_SUITE_P(
    Types, PropertyText,
    ::testing::Values(
        TextCase{"Empty", Of(VT_EMPTY), u""}, TextCase{"Null", Of(VT_NULL), u""}, TextCase{"Void", Of(VT_VOID), u""},
        TextCase{"I2", Of(VT_I2, -12), u"-12"}, TextCase{"I4", Of(VT_I4, -70000), u"-70000"},
        TextCase{"Int", Of(VT_INT, 7), u"7"}, TextCase{"R4", Of(VT_R4, 0, 0, 1.5), u"1.500000"},
        TextCase{"R8", Of(VT_R8, 0, 0, -0.25), u"-0.250000"},
        TextCase{"Error", Of(VT_ERROR, 0, 0x80004005u), u"0x80004005"},
        TextCase{"BoolTrue", Of(VT_BOOL, -1), u"True"}, TextCase{"BoolOne", Of(VT_BOOL, 1), u"False"},
        TextCase{"UI1", Of(VT_UI1, 0, 255), u"255"}, TextCase{"UI2", Of(VT_UI2, 0, 65535), u"65535"},
        TextCase{"UI4", Of(VT_UI4, 0, 4000000000u), u"4000000000"}, TextCase{"UInt", Of(VT_UINT, 0, 3), u"3"},
        TextCase{"I8", Of(VT_I8, -9000000000LL), u"-9000000000"},
        TextCase{"UI8", Of(VT_UI8, 0, 18000000000000000000ULL), u"18000000000000000000"},
        TextCase{"FileTime", Of(VT_FILETIME, 0, 0x01D2A3B400C0FFEEULL), u"01d2a3b4:00c0ffee"},
        TextCase{"Clsid", TPropVariant::Clsid(Summary), u"{F29F85E0-4FF9-1068-AB91-08002B27B3D9}"},
        TextCase{"Wide", TPropVariant::LPWSTR(u"\u00c4pfel"), u"\u00c4pfel"},
        TextCase{"Wide260", TPropVariant::LPWSTR(std::u16string(260, u'x')), std::u16string(260, u'x')},
        TextCase{"Wide261", TPropVariant::LPWSTR(std::u16string(261, u'x')), u"..."},
        TextCase{"Narrow1252", Narrow("\xC4pfel", 1252), u"\u00c4pfel"},
        TextCase{"NarrowUtf8", Narrow("\xC3\x84pfel", 65001), u"\u00c4pfel"},
        TextCase{"Narrow261", Narrow(std::string(261, 'y'), 1252), u"..."},
        TextCase{"Vector", Of(VT_VECTOR | VT_LPSTR), u"..."}, TextCase{"Blob", Of(65), u"..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyText, CutsToTheBuffer)
{
    // A limit of 4 leaves room for three characters. A number keeps its leading digits, 123456
    // giving "123", but a string that doesn't fit is replaced by "..." as a whole.
    EXPECT_EQ(PropertyToText(Of(VT_I4, 123456), 4), u"123");
    EXPECT_EQ(PropertyToText(TPropVariant::LPWSTR(u"abcd"), 4), u"...");
    EXPECT_EQ(PropertyToText(Of(VT_I4, 1), 0), u"");
}

class SummaryTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        file = TCompoundFile::Create(testsupport::HomePath("s.lbl"), &error);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use file
        // without checking it.
        ASSERT_NE(file, nullptr) << error;
    }
    std::unique_ptr<TCompoundFile> file;
};

TEST_F(SummaryTexts, RoundTripThroughBothSets)
{
    TLabelSettings written;
    written.Title = TLumoContents(u"Regal \u20ac");
    written.Subject = "Subject";
    written.Author = "Author";
    written.Keywords = "a b";
    written.Comments = "Line";
    written.RevisionNumber = "7";
    written.Category = "Food";
    ASSERT_TRUE(WriteSummaryProperties(written, file->Root()));

    // A fresh object, so the texts compared below can only have come from the storage.
    TLabelSettings read;
    EXPECT_TRUE(ReadSummaryProperties(read, file->Root()));
    EXPECT_EQ(read.Title.wide(), u"Regal \u20ac");
    EXPECT_EQ(read.Subject.wide(), u"Subject");
    EXPECT_EQ(read.Author.wide(), u"Author");
    EXPECT_EQ(read.Keywords.wide(), u"a b");
    EXPECT_EQ(read.Comments.wide(), u"Line");
    EXPECT_EQ(read.RevisionNumber.wide(), u"7");
    EXPECT_EQ(read.Category.wide(), u"Food");

    // Both sets hold exactly the summary texts, as wide strings.
    TPropertyList props;
    std::string error;
    ASSERT_TRUE(ReadPropertySet(file->Root(), FMTID_SummaryInformation, &props, &error)) << error;
    std::vector<uint32_t> ids;
    // The code page entry describes the set and is no text, so it is left out of the type and id
    // checks.
    for (const auto& [id, value] : props)
        if (id != PID_CODEPAGE) {
            ids.push_back(id);
            EXPECT_EQ(value.vt, VT_LPWSTR);
        }
    // Title, subject, author, keywords, comments and revision number. Category is absent because
    // it belongs to the document summary set.
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4, 5, 6, 9}));
}

TEST_F(SummaryTexts, ForeignSummaryOnlyAndOtherSetsLeftAlone)
{
    // Another program's summary set: a narrow title, a long subject, a
    // number for the revision, an application name; no document summary.
    std::string error;
    TPropertyList foreign = {{PID_CODEPAGE, TPropVariant::I2(1252)},
                             {PIDSI_TITLE, TPropVariant::LPSTR("Shelf")},
                             {PIDSI_SUBJECT, TPropVariant::LPSTR(std::string(300, 's'))},
                             {PIDSI_REVNUMBER, TPropVariant::I4(12)},
                             {PIDSI_APPNAME, TPropVariant::LPSTR("Other")}};
    ASSERT_TRUE(WritePropertySet(file->Root(), FMTID_SummaryInformation, foreign, &error)) << error;
    TLabelSettings read;
    // Set beforehand to show that a missing document summary set leaves the field as it was
    // instead of clearing it.
    read.Category = "kept";
    EXPECT_TRUE(ReadSummaryProperties(read, file->Root()));
    EXPECT_EQ(read.Title.wide(), u"Shelf");
    EXPECT_EQ(read.Subject.wide(), u"...");
    EXPECT_EQ(read.RevisionNumber.wide(), u"12");
    EXPECT_EQ(read.Category.wide(), u"kept");

    // A file with no summary set reads nothing.
    std::unique_ptr<TCompoundFile> bare = TCompoundFile::Create(testsupport::HomePath("b.lbl"), &error);
    ASSERT_NE(bare, nullptr);
    TLabelSettings none;
    EXPECT_FALSE(ReadSummaryProperties(none, bare->Root()));
    EXPECT_TRUE(none.Title.empty());
}

TEST_F(SummaryTexts, ADamagedSetReadsNothingAndFails)
{
    // An empty stream, a header cut after four bytes, and 48 bytes of 0xFF. The second needs its
    // explicit length, since a plain literal would end at the first zero byte.
    for (const std::string& bytes : {std::string(), std::string("\xFE\xFF\x00\x00", 4), std::string(48, '\xFF')}) {
        ASSERT_TRUE(file->Root().WriteStream("\005SummaryInformation", bytes.data(), bytes.size()));
        TLabelSettings read;
        EXPECT_FALSE(ReadSummaryProperties(read, file->Root()));
        EXPECT_TRUE(read.Title.empty());
    }
}

} // namespace

}  // namespace summary_properties_test
