#include "designer/model/variables/TPicture.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/devices/SamplePrint.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TBinaryPicture.h"
#include "designer/model/variables/TListPicture.h"
#include "platform/framework/TComboBoxData.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace t_picture_test {

namespace {

// ---------------------------------------------------------------- the base kind

TEST(TPicture, BaseKindAnswersNotSupportedAndKeepsValues)
{
    // A fresh base picture is the plain text kind. Its value operations answer PictureNotSupported
    // and must leave their arguments alone, which is why out starts as "untouched" and is compared
    // after those calls.
    TPicture p;
    EXPECT_EQ(p.Type, PictureText);
    EXPECT_EQ(p.Text, "");
    EXPECT_EQ(p.PageCount, 0);
    EXPECT_FALSE(p.Parsed);
    EXPECT_FALSE(p.AutoFill);

    TLumoContents value("abc");
    TLumoContents out("untouched");
    TStepInfo step;
    EXPECT_EQ(p.GetDefaultValue(out, true), PictureNotSupported);
    EXPECT_EQ(p.Compare(TLumoContents("a"), TLumoContents("b")), PictureNotSupported);
    EXPECT_EQ(p.Step(value, step, 1), PictureNotSupported);
    EXPECT_EQ(p.FormatValue(out, TNativeValue::Value(1.5)), PictureNotSupported);
    EXPECT_EQ(p.Normalize(value, out), PictureNotSupported);
    EXPECT_EQ(out.str(), "untouched");
    EXPECT_EQ(value.str(), "abc");
    // Validation and conversion are the exceptions among the value operations: the base accepts
    // the text given here, and Convert copies it through as it is, wide characters included, with
    // 0 for success.
    EXPECT_TRUE(p.IsValid(TLumoContents("anything")));
    EXPECT_EQ(p.Convert(TLumoContents(u"wide \u4E2D"), out, &p), 0);
    EXPECT_EQ(out.wstr(), u"wide \u4E2D");

    // The page calls must not disturb Parsed in the base kind. Only ResetParsed clears it, and it
    // hands back the picture so that the call can be chained.
    p.Parsed = true;
    p.AllocPageCache(4);
    p.StorePageValue(1);
    p.RestorePageValue(1);
    EXPECT_TRUE(p.Parsed);
    EXPECT_FALSE(p.ResetParsed().Parsed);
}

TEST(TPicture, CopiesKeepTextKindAndFlags)
{
    // Each value set here differs from that of a new picture, so a member left out of the copy
    // shows up. The last check also proves that the copy can still search its own items.
    TListPicture list;
    list.Text = "a,b";
    list.AutoFill = true;
    list.Parsed = true;
    list.PageCount = 3;
    TListPicture copy(list);
    EXPECT_EQ(copy.Text, "a,b");
    EXPECT_EQ(copy.Type, PictureList);
    EXPECT_TRUE(copy.AutoFill);
    EXPECT_TRUE(copy.Parsed);
    EXPECT_EQ(copy.PageCount, 3);
    EXPECT_TRUE(copy.IsValid(TLumoContents("b")));
}

TEST(TPicture, StepDirectionFollowsTheIncrementType)
{
    // Each pair is an increment type and the direction expected for it: 1 is up, -1 is down and 0
    // is no movement. The types 4 and -1 give 0 as well, so a caller can pass them without a check
    // of its own.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, -1}, {3, 1}, {4, 0}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(TPicture::StepDirection(e[0]), e[1]) << e[0];
}

TEST(TPicture, SampleValuesWhenAskedInSampleViewOrDuringTheSamplePrint)
{
    // The view mode is global, so it is kept here and put back at the end. The checks in between
    // are EXPECT and not ASSERT, because a fatal failure would leave the test before the mode is
    // restored.
    int32_t mode = DeskTop.VariableViewMode;
    DeskTop.VariableViewMode = 0;
    SamplePrintActive = false;
    EXPECT_FALSE(TPicture::UseSampleValue(false));
    EXPECT_TRUE(TPicture::UseSampleValue(true));
    DeskTop.VariableViewMode = 1;
    EXPECT_TRUE(TPicture::UseSampleValue(false));
    // Mode 2 is not the sample view, so the answer is false again. That makes the next check
    // depend on SamplePrintActive alone.
    DeskTop.VariableViewMode = 2;
    EXPECT_FALSE(TPicture::UseSampleValue(false));
    SamplePrintActive = true;
    EXPECT_TRUE(TPicture::UseSampleValue(false));
    SamplePrintActive = false;
    DeskTop.VariableViewMode = mode;
}

TEST(PictureFactory, MakesEveryKindById)
{
    // Kinds 0 to 6 exist. The ids 7, 99 and 0xFFFFFFFF have no kind and must still give a usable
    // base picture, never null, so a record with an odd id can be read.
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 99u, 0xFFFFFFFFu}) {
        std::unique_ptr<TPicture> p = MakePicture(type);
        ASSERT_NE(p, nullptr);
        uint32_t expected = type <= 6 ? type : 0u;
        EXPECT_EQ(p->Type, expected) << type;
        // The dynamic type is compared as well as the Type member, because a base picture that
        // merely carries the id 5 would not look up list items.
        EXPECT_EQ(dynamic_cast<TListPicture*>(p.get()) != nullptr, type == 5) << type;
        EXPECT_EQ(dynamic_cast<TBinaryPicture*>(p.get()) != nullptr, type == 6) << type;
        // Date, time, number and money pictures start with the user's default picture.
        if (expected < 1 || expected > 4) {
            EXPECT_EQ(p->Text, "");
        }
    }
}

// ---------------------------------------------------------------- list and binary kinds

struct ListCase {
    const char* list;
    const char* value;
    bool valid;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ListCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << "[" << c.list << "] " << c.value;
}

class ListPictureValues : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListPictureValues, AcceptOnlyWholeItems)
{
    const ListCase& c = GetParam();
    TListPicture p;
    p.Text = c.list;
    EXPECT_EQ(p.IsValid(TLumoContents(c.value)), c.valid) << "[" << c.list << "] " << c.value;
}

// Quotes keep a comma inside an item, so "a,b",c holds the items a,b and c, and a alone is
// refused. A doubled quote within quotes stands for one quote. The comparison is case-sensitive
// and needs the whole item, so neither Green nor gre matches green. An empty value is refused,
// even when the list itself is empty.
INSTANTIATE_TEST_SUITE_P(TListPicture, ListPictureValues,
                         ::testing::Values(ListCase{"red,green,blue", "green", true},
                                           ListCase{"red,green,blue", "Green", false},
                                           ListCase{"red,green,blue", "gre", false},
                                           ListCase{"red,green,blue", "blue", true},
                                           ListCase{"\"a,b\",c", "a,b", true}, ListCase{"\"a,b\",c", "c", true},
                                           ListCase{"\"a,b\",c", "a", false},
                                           ListCase{"a,,b", "b", false}, // the empty item ends the search
                                           ListCase{"a,,b", "a", true}, ListCase{"", "", false},
                                           ListCase{"", "x", false}, ListCase{"x", "", false},
                                           ListCase{"\"say \"\"hi\"\"\",b", "say \"hi\"", true},
                                           ListCase{"one\rtwo", "two", true}, // a CR ends an item too
                                           ListCase{"dark blue,red", "dark blue", true}));

TEST(TListPicture, ComparesWideValuesWithItsItems)
{
    TListPicture p;
    // The comma ends the hex escape. A letter from a to f directly after \xE9 would be taken as a
    // further digit of it.
    p.Text = "caf\xE9,tea"; // Windows-1252 e acute
    // The item is stored in the narrow code page and the value is wide, so the two must be brought
    // to one form before they are compared. The accent counts: plain cafe is another word.
    EXPECT_TRUE(p.IsValid(TLumoContents(u"caf\u00E9")));
    EXPECT_FALSE(p.IsValid(TLumoContents(u"cafe")));
    EXPECT_EQ(p.Compare(TLumoContents("a"), TLumoContents("b")), PictureNotSupported);
}

struct BinaryCase {
    const char* codes;
    // This is a std::string because decoded text can contain NUL characters, where a C string
    // would end early.
    std::string text;
};

void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << "codes " << c.codes;
}

class BinaryDecoding : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryDecoding, GivesOneCharacterPerPart)
{
    const BinaryCase& c = GetParam();
    TBinaryPicture p;
    TLumoContents out;
    EXPECT_EQ(p.Convert(TLumoContents(c.codes), out, &p), 0);
    EXPECT_EQ(out.str(), c.text) << c.codes;
}

// An empty part decodes to NUL, so "72,,105" gives three characters and a lone comma gives two,
// while an empty text gives none. Each number is cut to 8 bits: 300 - 256 = 44 is the comma, and
// -1 becomes 255. Parsing is lenient, with leading blanks, a plus sign and trailing letters
// accepted. Expected texts with a NUL need the explicit length, or the constructor would stop at
// it.
INSTANTIATE_TEST_SUITE_P(TBinaryPicture, BinaryDecoding,
                         ::testing::Values(BinaryCase{"72,105", "Hi"}, BinaryCase{"72,,105", std::string("H\0i", 3)},
                                           BinaryCase{"300", ","}, BinaryCase{"65,66,13", "AB\r"},
                                           BinaryCase{"233", "\xE9"}, BinaryCase{"-1", "\xFF"},
                                           BinaryCase{" 65x,+66", "AB"}, BinaryCase{",", std::string("\0\0", 2)},
                                           BinaryCase{"4294967361", "A"}, // only the low 8 bits count
                                           BinaryCase{"", ""}));

TEST(TBinaryPicture, AcceptsDigitsAndCommasAndComparesCharacters)
{
    TBinaryPicture p;
    // Validation is stricter than decoding. It takes digits and commas only, so "-1" is refused
    // here although Convert can decode it.
    EXPECT_TRUE(p.IsValid(TLumoContents("65,66,,13")));
    EXPECT_TRUE(p.IsValid(TLumoContents("")));
    EXPECT_FALSE(p.IsValid(TLumoContents("65 66")));
    EXPECT_FALSE(p.IsValid(TLumoContents("-1")));
    EXPECT_FALSE(p.IsValid(TLumoContents("0x41")));
    // Codes are decoded before they are compared, so the order is that of the characters and not
    // of the digits. B (66) is greater than A followed by Z (65,90), and a leading zero makes no
    // difference.
    EXPECT_EQ(p.Compare(TLumoContents("66"), TLumoContents("65,90")), 1);
    // A text that is the start of the other is the smaller one, even when the extra character is a
    // NUL. A comparison that stopped at NUL would call these two equal.
    EXPECT_EQ(p.Compare(TLumoContents("65"), TLumoContents("65,0")), -1);
    EXPECT_EQ(p.Compare(TLumoContents("200"), TLumoContents("100")), 1) << "characters above 127 are greater";
    EXPECT_EQ(p.Compare(TLumoContents("065"), TLumoContents("65")), 0);
    TLumoContents value("65,66");
    TStepInfo step;
    // Stepping succeeds without changing the value, unlike the base kind, which answers
    // PictureNotSupported.
    EXPECT_EQ(p.Step(value, step, 1), 0);
    EXPECT_EQ(value.str(), "65,66");
}

// ---------------------------------------------------------------- combo lists

// Stands in for the date kind: its sample of a value not given yet is a
// fixed date written with the picture text's letters.
class SampleDatePicture : public TPicture {
public:
    SampleDatePicture() { Type = PictureDate; }
    // Ignores the value and builds the sample from Text alone, so the result for each picture can
    // be worked out by hand. "YYMMDD" gives 241231 and "DD.MM.YYYY" gives 31.12.2024.
    int Convert(const TLumoContents&, TLumoContents& out, TPicture*) override
    {
        // Longer tokens come before the shorter ones they contain. If MM were replaced first, "DD
        // MMM YYYY" would turn into "31 12M 2024" instead of "31 Dec 2024".
        static const char* const tokens[][2] = {{"MMMM", "December"}, {"MMM", "Dec"}, {"YYYY", "2024"},
                                                 {"MM", "12"},         {"DD", "31"},   {"YY", "24"}};
        std::string s = Text;
        // Repeats each token until none is left. This ends because no replacement contains the
        // token it replaces.
        for (const auto& t : tokens)
            for (size_t pos; (pos = s.find(t[0])) != std::string::npos;)
                s.replace(pos, std::strlen(t[0]), t[1]);
        out = TLumoContents(s);
        return 0;
    }
};

class PictureCombos : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moves the real default pictures aside and leaves the global list empty, since saved_ is
        // still empty at this point. TearDown swaps them back, and the test pictures are then
        // destroyed together with the fixture.
        saved_.swap(DefaultPictures);
        Add(PictureDate, "DD.MM.YYYY", false);
        Add(PictureDate, "DD/MM/YY", false);
        Add(PictureTime, "HH:MM", false);
        Add(PictureDate, "YYMMDD", false);
        // The only output-only picture of the set. It tells an input list from an output list in
        // the tests below.
        Add(PictureDate, "DD MMM YYYY", true);
        Add(PictureNumber, "###.##", false);
        Add(PictureDate, "DDMMYYYY", false);
        // Format 1 allows digits only, and format 9 allows digits and the dot. The filter tests
        // choose between them by these ids.
        label_.GetFormats().push_back(std::make_unique<TFormat>(Digits(1)));
        TFormat digitsAndDots = Digits(9);
        digitsAndDots.Allow('.');
        label_.GetFormats().push_back(std::make_unique<TFormat>(digitsAndDots));
    }
    void TearDown() override { DefaultPictures.swap(saved_); }

    static void Add(uint32_t type, const char* text, bool outputOnly)
    {
        auto p = std::make_unique<TDefPicture>();
        p->PictureType = int32_t(type);
        p->Picture = text;
        p->OutputOnly = outputOnly;
        DefaultPictures.push_back(std::move(p));
    }
    static TFormat Digits(int32_t id)
    {
        TFormat f(id, TLumoContents("digits"));
        // The set of allowed characters has to be emptied before the digits are added, or
        // characters allowed beforehand would remain in the format.
        f.AllowNone();
        for (char c = '0'; c <= '9'; ++c)
            f.Allow(uint8_t(c));
        return f;
    }
    void GivePrinterClock()
    {
        // The time pictures come first and the date pictures second. The last date picture is
        // longer than a printer entry keeps, so that the cut to 15 characters can be seen.
        label_.GetSVisor().SetClockCaps(0x3, {"hh:mm", "HH:MM:SS"}, {"DD.MM.YY", "YYYY-MM-DD", "A-SIXTEEN-CHARS-LONG"});
    }

    std::vector<std::unique_ptr<TDefPicture>> saved_;
    TLabel label_;
};

TEST_F(PictureCombos, DefaultPicturesOfTheKind)
{
    SampleDatePicture date;
    TComboBoxData combo;
    combo.AddString("old");
    // The combo is refilled and not appended to, so "old" disappears. Of the five date pictures
    // the output-only one is left out for input, and the remaining four are counted in the result.
    EXPECT_EQ(date.FillPictureCombo(combo, false, &label_, false), 4);
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"DD.MM.YYYY", "DD/MM/YY", "YYMMDD", "DDMMYYYY"}));
    date.FillPictureCombo(combo, false, &label_, true);
    EXPECT_EQ(combo.GetStrings(),
              (std::vector<std::string>{"DD.MM.YYYY", "DD/MM/YY", "YYMMDD", "DD MMM YYYY", "DDMMYYYY"}));
    TPicture number;
    number.Type = PictureNumber;
    // Printer pictures are asked for, but number pictures are not a clock kind, so the default
    // list is used all the same.
    number.FillPictureCombo(combo, true, &label_, false);
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"###.##"}));
    TListPicture list;
    EXPECT_EQ(list.FillPictureCombo(combo, false, nullptr, true), 0);
}

TEST_F(PictureCombos, PrinterPicturesReplaceTheDefaultsForClockKinds)
{
    GivePrinterClock();
    SampleDatePicture date;
    TComboBoxData combo;
    date.FillPictureCombo(combo, true, &label_, true);
    // The third picture comes back as its first 15 characters, "A-SIXTEEN-CHARS".
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"DD.MM.YY", "YYYY-MM-DD", "A-SIXTEEN-CHARS"}));
    TPicture time;
    time.Type = PictureTime;
    time.FillPictureCombo(combo, true, &label_, false);
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"hh:mm", "HH:MM:SS"}));
    date.FillPictureCombo(combo, true, nullptr, false);
    EXPECT_EQ(combo.Count(), 4) << "without a label: the default pictures";

    TLabel noClock;
    // This differs from the case without a label. Here the printer is known and has no clock
    // pictures, so the list is emptied instead of being filled with the defaults.
    date.FillPictureCombo(combo, true, &noClock, false);
    EXPECT_EQ(combo.Count(), 0) << "a printer without clock pictures offers none";
}

TEST_F(PictureCombos, FormatFilterKeepsPicturesWhoseSampleFits)
{
    SampleDatePicture date;
    date.Text = "kept";
    TComboBoxData combo;
    // The last two arguments are the format id and the longest sample allowed, where 0 sets no
    // limit. Of the five samples only 241231 and 31122024 consist of digits alone.
    EXPECT_TRUE(date.FillPictureComboForFormat(combo, false, &label_, true, 1, 0));
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"YYMMDD", "DDMMYYYY"}))
        << "separators and month names are not digits";
    // The filter judges pictures by their samples, but the picture it is called on must end up
    // with the text it had before.
    EXPECT_EQ(date.Text, "kept");

    EXPECT_TRUE(date.FillPictureComboForFormat(combo, false, &label_, true, 9, 0));
    // Format 9 also admits the dot, so 31.12.2024 passes now. The slashes of "DD/MM/YY" and the
    // letters and blanks of "DD MMM YYYY" still fail.
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"DD.MM.YYYY", "YYMMDD", "DDMMYYYY"}));
    // With a limit of 6 characters 241231 just fits, while 31122024 has 8 and 31.12.2024 has 10.
    EXPECT_TRUE(date.FillPictureComboForFormat(combo, false, &label_, true, 9, 6));
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"YYMMDD"}));
    // When nothing fits, the result is false and the combo is left empty, without the entries of
    // the previous call.
    EXPECT_FALSE(date.FillPictureComboForFormat(combo, false, &label_, true, 9, 3));
    EXPECT_EQ(combo.Count(), 0);
    EXPECT_EQ(date.Text, "kept");
}

TEST_F(PictureCombos, FormatFilterNeedsALabelAndItsFormat)
{
    SampleDatePicture date;
    TComboBoxData combo;
    // Without a label or with an unknown format id the call gives up before it clears the combo,
    // so this entry has to survive both attempts.
    combo.AddString("untouched");
    EXPECT_FALSE(date.FillPictureComboForFormat(combo, false, nullptr, true, 1, 0));
    EXPECT_FALSE(date.FillPictureComboForFormat(combo, false, &label_, true, 1234, 0));
    EXPECT_EQ(combo.GetStrings(), (std::vector<std::string>{"untouched"}));

    GivePrinterClock();
    // Neither the digits-only format nor the limit of 2 characters could admit these pictures, so
    // a count of 3 shows that both are passed over for printer pictures.
    EXPECT_TRUE(date.FillPictureComboForFormat(combo, true, &label_, false, 1, 2));
    EXPECT_EQ(combo.Count(), 3) << "printer pictures are taken without further checks";
    TLabel noClock;
    // The label does have format 1, so the false result can only come from the missing printer
    // pictures.
    noClock.GetFormats().push_back(std::make_unique<TFormat>(Digits(1)));
    EXPECT_FALSE(date.FillPictureComboForFormat(combo, true, &noClock, false, 1, 0));
}

TEST_F(PictureCombos, PrinterPictureQueries)
{
    GivePrinterClock();
    SampleDatePicture date;
    TPicture time;
    time.Type = PictureTime;
    TListPicture list;
    EXPECT_TRUE(date.IsPrinterPicture("YYYY-MM-DD", &label_));
    EXPECT_FALSE(date.IsPrinterPicture("YYYY-MM", &label_)) << "whole text only";
    EXPECT_FALSE(date.IsPrinterPicture("hh:mm", &label_)) << "pictures of the other kind";
    EXPECT_TRUE(time.IsPrinterPicture("hh:mm", &label_));
    // Without a label there is no printer to compare with, and a text for a date picture is
    // accepted. The list kind below is refused even though the printer knows that text as a date
    // picture.
    EXPECT_TRUE(date.IsPrinterPicture("anything", nullptr));
    EXPECT_FALSE(list.IsPrinterPicture("DD.MM.YY", &label_));

    const TPrinterPicture* entries = nullptr;
    EXPECT_EQ(date.GetPrinterPictures(entries, &label_), 3);
    ASSERT_NE(entries, nullptr);
    EXPECT_STREQ(entries[1].Text, "YYYY-MM-DD");
    EXPECT_EQ(time.GetPrinterPictures(entries, &label_), 2);
    // A kind without printer pictures returns 0 and also sets the pointer to null, so that the
    // time entries from the call before cannot be used by mistake.
    EXPECT_EQ(list.GetPrinterPictures(entries, &label_), 0);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(date.GetPrinterPictures(entries, nullptr), 0);
}

// ---------------------------------------------------------------- the picture items of the record

// Stands in for the money kind: two items more, under the input names for
// both pictures.
class MoneyLikePicture : public TPicture {
public:
    MoneyLikePicture() { Type = PictureMoney; }
    bool Load(TIO& io) override
    {
        // The base items come first here and in Save. Both methods must keep the same order, since
        // the read calls name no items.
        TPicture::Load(io);
        // Room for four characters and the terminating NUL, and the size passed to ReadCString
        // covers both.
        char symbol[5];
        io.ReadCString(symbol, sizeof(symbol));
        Symbol = symbol;
        Placement = io.ReadInt();
        return true;
    }
    bool Save(TIO& io, bool inputPicture) override
    {
        TPicture::Save(io, inputPicture);
        io.WriteCString("InSymbol", Symbol.c_str(), true);
        io.WriteInt("InPlacement", Placement);
        return true;
    }
    std::string Symbol;
    int32_t Placement = 0;
};

std::unique_ptr<TPicture> MakeWithMoney(uint32_t type)
{
    if (type == PictureMoney)
        return std::make_unique<MoneyLikePicture>();
    return MakePicture(type);
}

using TWrite = std::function<void(TIO&)>;

void BinaryRoundTrip(const TWrite& write, const TWrite& read)
{
    // One stream serves both directions. Its read position is still at the start after writing, so
    // the reader begins with the first item.
    std::stringstream bytes;
    {
        TIO out;
        out.AttachSingleOutStream(&bytes);
        out.Open();
        write(out);
        out.Close();
    }
    TIO in;
    in.AttachSingleInStream(&bytes);
    in.Open();
    read(in);
}

std::string ProfileRoundTrip(const TWrite& write, const TWrite& read)
{
    // The writer is closed and destroyed in its own block before the file is opened for reading.
    // Both sides must set the same section and prefix, and the text is returned so that the caller
    // can check the topic names.
    std::string path = testsupport::HomePath("pictures.lbt");
    {
        TProfileIO out(path);
        out.SetSection("VARIABLE1", "var");
        write(out);
        out.Close();
    }
    TProfileIO in(path);
    in.SetSection("VARIABLE1", "var");
    read(in);
    return testsupport::ReadFile(path);
}

struct RecordCase {
    const char* what;
    bool profile;
    uint32_t inType;
    uint32_t outType;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.what;
}

class PictureRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PictureRecord, RoundTripsAndKeepsTheFollowingItemsInStep)
{
    const RecordCase& c = GetParam();
    std::unique_ptr<TPicture> in = MakeWithMoney(c.inType);
    in->Text = "red,\"dark blue\"";
    in->AutoFill = true;
    std::unique_ptr<TPicture> out = MakeWithMoney(c.outType);
    out->Text = "###,###.##";
    if (auto* money = dynamic_cast<MoneyLikePicture*>(out.get())) {
        money->Symbol = "EUR";
        money->Placement = 3;
    }

    // Both pointers start with a picture whose kind often differs from the stored one, so loading
    // has to replace it. They are passed by reference and may point to another object afterwards,
    // so the test deletes whatever they hold at the end.
    TPicture* readIn = new TPicture;
    TPicture* readOut = new TListPicture;
    int32_t next = 0;
    TWrite write = [&](TIO& io) {
        EXPECT_TRUE(SavePictureItems(io, *in, true));
        EXPECT_TRUE(SavePictureItems(io, *out, false));
        // A marker behind the two pictures. If either load takes more or fewer items than its save
        // wrote, 77 is not what comes back.
        io.WriteInt("Next", 77);
    };
    TWrite read = [&](TIO& io) {
        EXPECT_TRUE(LoadPictureItems(io, readIn, MakeWithMoney));
        EXPECT_TRUE(LoadPictureItems(io, readOut, MakeWithMoney));
        next = io.ReadInt();
    };
    std::string text;
    if (c.profile)
        text = ProfileRoundTrip(write, read);
    else
        BinaryRoundTrip(write, read);

    EXPECT_EQ(next, 77) << c.what;
    EXPECT_EQ(readIn->Type, c.inType);
    EXPECT_EQ(readIn->Text, in->Text);
    EXPECT_TRUE(readIn->AutoFill);
    EXPECT_EQ(readOut->Type, c.outType);
    EXPECT_EQ(readOut->Text, out->Text);
    EXPECT_FALSE(readOut->AutoFill);
    if (auto* money = dynamic_cast<MoneyLikePicture*>(readOut)) {
        EXPECT_EQ(money->Symbol, "EUR");
        EXPECT_EQ(money->Placement, 3);
    }
    if (c.profile) {
        // Five topics per picture, money picture or not.
        EXPECT_NE(text.find("var11.Next=77"), std::string::npos) << text;
        // Input takes topics 1 to 5 and output 6 to 10, which puts the marker at 11. The names
        // follow the role of the picture, In or Out, for the three items that each kind has.
        EXPECT_NE(text.find("var1.InPicType="), std::string::npos) << text;
        EXPECT_NE(text.find("var2.InPicture="), std::string::npos) << text;
        EXPECT_NE(text.find("var3.InAutoFill="), std::string::npos) << text;
        EXPECT_NE(text.find("var6.OutPicType="), std::string::npos) << text;
        EXPECT_NE(text.find("var7.OutPicture="), std::string::npos) << text;
        EXPECT_NE(text.find("var8.OutAutoFill="), std::string::npos) << text;
        if (c.outType == PictureMoney) {
            // The output picture starts at topic 6 and its three common items end at 8, so the
            // symbol and the placement follow at 9 and 10.
            EXPECT_NE(text.find("var9.InSymbol="), std::string::npos) << text;
            EXPECT_NE(text.find("var10.InPlacement=3"), std::string::npos) << text;
        }
    }
    delete readIn;
    delete readOut;
}

INSTANTIATE_TEST_SUITE_P(PictureFactory, PictureRecord,
                         ::testing::Values(RecordCase{"binary list", false, PictureList, PictureList},
                                           RecordCase{"binary money", false, PictureMoney, PictureMoney},
                                           RecordCase{"binary base and binary", false, PictureText, PictureBinary},
                                           RecordCase{"text list", true, PictureList, PictureList},
                                           RecordCase{"text money output", true, PictureList, PictureMoney},
                                           RecordCase{"text money both", true, PictureMoney, PictureMoney},
                                           RecordCase{"text base", true, PictureText, PictureText}));

TEST(PictureFactory, ReadingKeepsAPictureOfTheStoredKindAndReplacesOthers)
{
    TListPicture written;
    written.Text = "a,b";
    TPicture* same = new TListPicture;
    TPicture* unknownKind = new TListPicture;
    BinaryRoundTrip(
        [&](TIO& io) {
            SavePictureItems(io, written, true);
            // The second record is written by hand, because a picture object cannot be made with
            // the kind 99. Its three items follow the order in which a picture is saved.
            io.WriteInt("InPicType", 99);
            io.WriteString("InPicture", "x");
            io.WriteBool("InAutoFill", false);
        },
        [&](TIO& io) {
            TPicture* before = same;
            LoadPictureItems(io, same);
            // The pointer itself is compared, because other code may still hold the address of the
            // picture.
            EXPECT_EQ(same, before) << "a picture of the stored kind is kept";
            EXPECT_EQ(same->Text, "a,b");
            LoadPictureItems(io, unknownKind);
            EXPECT_EQ(unknownKind->Type, PictureText) << "an unknown kind gives a base picture";
            EXPECT_EQ(unknownKind->Text, "x");
        });
    delete same;
    delete unknownKind;
}

TEST(PictureFactory, AMissingItemRaisesAndLeavesAPicture)
{
    // Starting from null shows that the picture is made as soon as the kind has been read. The
    // stream ends before the text, so the load throws, yet the caller is left with a valid binary
    // picture that it has to delete.
    TPicture* picture = nullptr;
    BinaryRoundTrip([](TIO& io) { io.WriteInt("InPicType", int32_t(PictureBinary)); },
                    [&](TIO& io) { EXPECT_THROW(LoadPictureItems(io, picture), TXIO); });
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Type, PictureBinary);
    delete picture;

    // A reader out of step with its writer gets an error, not garbage.
    TPicture* other = new TPicture;
    // The stream begins with a string where the kind is expected as a number, and this mismatch is
    // reported as TXIO too. The pointer still holds a picture that can be deleted.
    BinaryRoundTrip([](TIO& io) { io.WriteString("InPicture", "text"); },
                    [&](TIO& io) { EXPECT_THROW(LoadPictureItems(io, other), TXIO); });
    delete other;
}

} // namespace

}  // namespace t_picture_test
