// The variable record: round trips through the binary stream, the text
// profile form and the XML form; files of older versions that lack
// sub-streams or items; the packing of date steps; the conversions of old
// list pictures and prompting modes.
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/TestHome.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

#include <cstring>
#include <functional>

namespace t_var_record_test {

using namespace vartest;

namespace {

// Carries variable records from a source into a freshly made variable and checks what arrives
// there. Fill gives the source telling values, Binary and Profile write it out and read it back,
// and ExpectSame compares both ends. Older records are instead written item by item by WriteOld
// and read through OldVersions::Read. Reading also depends on state held by the shared label,
// namely its file version, saved program version and formats, so a test sets these before it
// loads. The parameterised fixtures run the same path for absent sub-streams and for extreme
// lengths.
class RecordTest : public VarFixture {
protected:
    // A variable whose every stored field differs from its default.
    void Fill(TVar& v)
    {
        v.ID = 5;
        v.PromptOrder = 1007;
        // The short name differs from LongName on purpose: a record read without sub-stream 17
        // falls back on this one, and only different texts show which of the two arrived.
        std::strcpy(v.Name, "PRICE~1");
        v.LongName = "Price of the article";
        v.Description = "what it costs";
        // The euro sign makes this a wide text. Its narrow copy is the single byte 0x80, which is
        // what a reader without the wide sub-stream gets.
        v.Prefix = std::u16string(u"\u20ac ");
        v.Suffix = "-";
        v.InputType = VarFunctionOutput;
        v.FormatID = 1;
        // Format is looked up from FormatID, so this has to follow the assignment above.
        // ExpectSame compares the Format pointers, and the reader must arrive at the same object
        // from the ID alone.
        v.UpdateFormat();
        v.Justification = JustifyRight;
        // MultiLine is not set along with this: reading a multi-line record clears FixedLength,
        // and the round trip would no longer compare equal.
        v.FixedLength = true;
        v.Length = 8;
        v.VarQuantity = true;
        v.StrictChecking = true;
        v.WordWrap = true;
        v.BreakLines = true;
        v.LineLength = 12;
        v.nLines = 4;
        v.HasMinValue = true;
        v.MinValue = "10";
        v.HasMaxValue = true;
        v.MaxValue = "99999";
        v.PadCharacter = '0';
        // A positive lifetime survives only in a variable that is not prompted. The test of the
        // prompted variable therefore replaces it with -1 after calling Fill.
        v.Lifetime = 6;
        v.IncrementType = IncrementDown;
        // With a time step the days and months fit in one byte each and the hour, minute and
        // second are kept. A date step would not bring these three back, because it uses the room
        // for the high bytes.
        v.StepInfo.StepKind = TStepInfo::TimeStep;
        v.StepInfo.StepInt = 3;
        v.StepInfo.StepDay = 2;
        v.StepInfo.StepMon = 4;
        v.StepInfo.StepYear = 1;
        v.StepInfo.StepHour = 5;
        v.StepInfo.StepMin = 6;
        v.StepInfo.StepSec = 7;
        // Must be at least 1 to come back unchanged, since reading raises smaller counts to 1.
        v.Count = 3;
        v.TraceOn = false;
        v.RollOver = true;
        v.MinMax = false;
        v.DataChange = true;
        v.VariableChange = true;
        v.SelectedVarName = "Other";
        v.OldSelectedVarName = "Older";
        v.sCustomSequence = "QRS";
        v.DBFunctionName = "db.field";
        v.bDisabled = true;
        v.DateRolloverType = 7;
        // The top bit is set, so a value that passed through a signed or narrower type on the way
        // would show.
        v.SpecialVar = 0xDEADBEEF;
        v.VarScript = "script";
        v.ZeroFill = true;
        v.WeekRoloverType = 4;
        v.RolloverTime = TTime(TDate(1, 1, 2020), 6, 45, 30);
        // The variable holds its pictures by plain pointer. The old ones are deleted before the
        // pointers are replaced, and release() hands the new ones over; without the deletes the
        // first pair would leak.
        delete v.InputPicture;
        delete v.OutputPicture;
        v.InputPicture = MakePicture(PictureList).release();
        v.OutputPicture = MakePicture(PictureList).release();
        // The first list item contains a comma inside quotes, so the text shows that quotes and
        // separators pass through each form untouched.
        v.InputPicture->Text = "\"a,b\",c";
        v.InputPicture->AutoFill = true;
        v.OutputPicture->Text = "out";
    }

    // Uses EXPECT throughout, so one run lists all the fields that differ and not just the first.
    // Both variables must have their two pictures, which are followed without a check for null.
    void ExpectSame(const TVar& a, const TVar& b)
    {
        EXPECT_EQ(a.ID, b.ID);
        EXPECT_EQ(a.PromptOrder, b.PromptOrder);
        EXPECT_STREQ(a.Name, b.Name);
        EXPECT_EQ(a.LongName, b.LongName);
        EXPECT_EQ(a.Description, b.Description);
        // Compared as wide text, because the narrow form could make two different characters look
        // alike.
        EXPECT_EQ(a.Prefix.wide(), b.Prefix.wide());
        EXPECT_EQ(a.Suffix.wide(), b.Suffix.wide());
        EXPECT_EQ(a.InputType, b.InputType);
        EXPECT_EQ(a.FormatID, b.FormatID);
        // Compares addresses: both variables must point to the same format object, not to equal
        // copies.
        EXPECT_EQ(a.Format, b.Format);
        EXPECT_EQ(a.Justification, b.Justification);
        EXPECT_EQ(a.FixedLength, b.FixedLength);
        EXPECT_EQ(a.Length, b.Length);
        EXPECT_EQ(a.VarQuantity, b.VarQuantity);
        EXPECT_EQ(a.StrictChecking, b.StrictChecking);
        EXPECT_EQ(a.MultiLine, b.MultiLine);
        EXPECT_EQ(a.WordWrap, b.WordWrap);
        EXPECT_EQ(a.BreakLines, b.BreakLines);
        EXPECT_EQ(a.LineLength, b.LineLength);
        EXPECT_EQ(a.nLines, b.nLines);
        EXPECT_EQ(a.HasMinValue, b.HasMinValue);
        EXPECT_EQ(a.MinValue.narrow(), b.MinValue.narrow());
        EXPECT_EQ(a.HasMaxValue, b.HasMaxValue);
        EXPECT_EQ(a.MaxValue.narrow(), b.MaxValue.narrow());
        EXPECT_EQ(a.PadCharacter, b.PadCharacter);
        EXPECT_EQ(a.Lifetime, b.Lifetime);
        EXPECT_EQ(a.LifetimeOnce, b.LifetimeOnce);
        EXPECT_EQ(a.IncrementType, b.IncrementType);
        EXPECT_EQ(a.StepInfo.StepKind, b.StepInfo.StepKind);
        EXPECT_EQ(a.StepInfo.StepInt, b.StepInfo.StepInt);
        EXPECT_EQ(a.StepInfo.StepDay, b.StepInfo.StepDay);
        EXPECT_EQ(a.StepInfo.StepMon, b.StepInfo.StepMon);
        EXPECT_EQ(a.StepInfo.StepYear, b.StepInfo.StepYear);
        EXPECT_EQ(a.StepInfo.StepHour, b.StepInfo.StepHour);
        EXPECT_EQ(a.StepInfo.StepMin, b.StepInfo.StepMin);
        EXPECT_EQ(a.StepInfo.StepSec, b.StepInfo.StepSec);
        EXPECT_EQ(a.Count, b.Count);
        EXPECT_EQ(a.TraceOn, b.TraceOn);
        EXPECT_EQ(a.InputPicture->Type, b.InputPicture->Type);
        EXPECT_EQ(a.InputPicture->Text, b.InputPicture->Text);
        EXPECT_EQ(a.InputPicture->AutoFill, b.InputPicture->AutoFill);
        EXPECT_EQ(a.OutputPicture->Type, b.OutputPicture->Type);
        EXPECT_EQ(a.OutputPicture->Text, b.OutputPicture->Text);
        EXPECT_EQ(a.RollOver, b.RollOver);
        EXPECT_EQ(a.MinMax, b.MinMax);
        EXPECT_EQ(a.DataChange, b.DataChange);
        EXPECT_EQ(a.VariableChange, b.VariableChange);
        EXPECT_EQ(a.SelectedVarName.wide(), b.SelectedVarName.wide());
        EXPECT_EQ(a.OldSelectedVarName.narrow(), b.OldSelectedVarName.narrow());
        EXPECT_EQ(a.sCustomSequence, b.sCustomSequence);
        EXPECT_EQ(a.DBFunctionName, b.DBFunctionName);
        EXPECT_EQ(a.bDisabled, b.bDisabled);
        EXPECT_EQ(a.DateRolloverType, b.DateRolloverType);
        EXPECT_EQ(a.SpecialVar, b.SpecialVar);
        EXPECT_EQ(a.VarScript.narrow(), b.VarScript.narrow());
        EXPECT_EQ(a.ZeroFill, b.ZeroFill);
        EXPECT_EQ(a.WeekRoloverType, b.WeekRoloverType);
        // Only the time of day is compared. The date inside RolloverTime is left out of the
        // comparison.
        EXPECT_EQ(a.RolloverTime.Hour(), b.RolloverTime.Hour());
        EXPECT_EQ(a.RolloverTime.Minute(), b.RolloverTime.Minute());
        EXPECT_EQ(a.RolloverTime.Second(), b.RolloverTime.Second());
    }

    // Writes src into the sub-streams and reads it into dst, leaving out the
    // sub-streams listed.
    void Binary(TVar& src, TVar& dst, const std::set<int>& missing = {})
    {
        // The same streams object serves both directions: the writer fills it and the reader is
        // attached to what was written, so it has to live until Load is done.
        TStreams streams;
        TIO out;
        streams.AttachOut(out);
        // The source is not const, because saving can change it: a supplied variable goes back to
        // its own kind, and the ID of an unknown format becomes 0.
        EXPECT_TRUE(src.Save(out));
        out.Close();
        TIO in;
        // The listed numbers are withheld only from the reader. The source still writes its
        // complete record, so a default found afterwards comes from Load and not from a value that
        // was never saved.
        streams.AttachIn(in, missing);
        EXPECT_TRUE(dst.Load(in));
    }

    // Through the text form; with tagged the record is written by the tagged
    // writer, as the label's writer does.
    void Profile(TVar& src, TVar& dst, bool tagged = false)
    {
        std::string path = testsupport::HomePath("vars.lbt");
        {
            // The writer lives in its own block, so it is closed and destroyed before the reader
            // opens the same path.
            TProfileIO out(path);
            out.SetSection("VARIABLE1", "variable");
            EXPECT_TRUE(tagged ? src.SaveTagged(out) : src.Save(out));
            out.Close();
        }
        TProfileIO in(path);
        // The section has to match the one written above, or the reader would look for the items
        // in the wrong place.
        in.SetSection("VARIABLE1", "variable");
        EXPECT_TRUE(dst.Load(in));
    }
};

TEST_F(RecordTest, RoundTripThroughTheBinaryStream)
{
    TVar src(label.get(), 1);
    Fill(src);
    // Made with ID 0 while the source has 5 after Fill, so an ID left unread cannot pass for a
    // match.
    TVar dst(label.get(), 0);
    Binary(src, dst);
    ExpectSame(src, dst);
    // ExpectSame compares the wide form of the text. This line checks in addition that the text is
    // still held as wide and was not brought back from its narrow copy.
    EXPECT_TRUE(dst.Prefix.is_wide());
}

TEST_F(RecordTest, RoundTripThroughTheTextForm)
{
    label->SetProfileForm(true);
    TVar src(label.get(), 1);
    Fill(src);
    TVar dst(label.get(), 0);
    Profile(src, dst);
    ExpectSame(src, dst);
}

TEST_F(RecordTest, RoundTripOfAPromptedVariable)
{
    TPromptVar src(label.get());
    Fill(src);
    // Replaces the function output kind set by Fill, since the items of a prompt belong to a
    // prompted variable.
    src.InputType = VarPrompted;
    // Fill left 6 here, which reading would turn into -1 for a prompted variable, and ExpectSame
    // would then report a difference.
    src.Lifetime = -1;
    src.Prompt = "How many?";
    src.PromptType = 2;
    // Accented Latin letters next to a Cyrillic one, a mix that only wide text can carry without
    // loss.
    src.DefaultValue = std::u16string(u"\u00e9t\u00e9 \u0416");
    src.DefaultType = DefaultOffered;
    src.DynamicValue = true;
    // False is the telling value, because a record that lacks this item reads as true.
    src.ValueRequired = false;
    // Pass 0 goes through the binary stream and pass 1 through the text form.
    for (int form = 0; form < 2; ++form) {
        // A fresh target for each pass, so that values left by the binary pass cannot hide an item
        // missing from the text form.
        TPromptVar dst(label.get());
        if (form == 0)
            Binary(src, dst);
        else
            Profile(src, dst);
        ExpectSame(src, dst);
        EXPECT_EQ(dst.Prompt, "How many?");
        EXPECT_EQ(dst.PromptType, 2);
        EXPECT_EQ(dst.DefaultValue.wide(), src.DefaultValue.wide());
        EXPECT_EQ(dst.DefaultType, DefaultOffered);
        EXPECT_TRUE(dst.DynamicValue);
        EXPECT_FALSE(dst.ValueRequired);
    }
}

TEST_F(RecordTest, TheXmlFormWrapsTheRecordInAVariableElement)
{
    TVar v(label.get(), 1);
    Fill(v);
    // Fill chose a time step. A date step of more than 255 days is needed here to see the value
    // split into two items.
    v.StepInfo.StepKind = TStepInfo::DateStep;
    v.StepInfo.StepDay = 400;
    TXmlIO xml(testsupport::HomePath("vars.xml"));
    EXPECT_TRUE(v.SaveTagged(xml));
    const std::string text = xml.Text();
    const size_t open = text.find("<Variable>");
    const size_t close = text.find("</Variable>");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    EXPECT_NE(text.find("<ID type=\"int\">5</ID>"), std::string::npos);
    // The stream attribute names the sub-stream that holds the item in the binary form, here 17
    // for LongName.
    EXPECT_NE(text.find("<LongName type=\"string\" stream=\"17\">Price of the article</LongName>"), std::string::npos)
        << text;
    // The date step of 400 days: its low byte, then its high byte and 255.
    const size_t low = text.find("<StepDay type=\"int\">144</StepDay>");
    // 400 is 1 * 256 + 144, so the days appear as two elements of the same name, first 144 and
    // then 1.
    const size_t high = text.find("<StepDay type=\"int\">1</StepDay>");
    ASSERT_NE(low, std::string::npos);
    ASSERT_NE(high, std::string::npos);
    // The order matters because the two elements share one name: only their position tells the low
    // byte from the high byte.
    EXPECT_LT(low, high);
    EXPECT_NE(text.find("<StepSec type=\"int\">255</StepSec>"), std::string::npos);
    // Together with the next check this places both step elements between the opening and the
    // closing tag of the record.
    EXPECT_LT(open, low);
    EXPECT_LT(high, close);

    // In the text form the record stands alone and reads back.
    TVar back(label.get(), 2);
    // The last argument selects SaveTagged for writing, while reading is done by the ordinary
    // Load.
    Profile(v, back, true);
    EXPECT_EQ(back.LongName, v.LongName);
    EXPECT_EQ(back.ID, v.ID);
}

// GS1 data holds the group separator, which XML cannot carry as it is: the
// record still parses with an XML reader and its texts read back, the
// separator as its hex token.
TEST_F(RecordTest, TheXmlFormOfGs1DataIsWellFormed)
{
    TVar v(label.get(), 1);
    Fill(v);
    // The literal is split after the separator because a hex escape takes in all hex digits that
    // follow it. Written in one piece, the digits 1 and 0 would become part of the character code.
    v.Prefix = std::u16string(u"01\x1D" u"10");
    // An XML reader turns a raw carriage return and line feed into a single line feed. The pair
    // comes back whole only if the carriage return was written as a character reference.
    v.Description = "a\r\nb";
    TXmlIO xml(testsupport::HomePath("gs1.xml"));
    EXPECT_TRUE(v.SaveTagged(xml));
    QXmlStreamReader reader(QByteArray::fromStdString(xml.Text()));
    std::map<std::string, std::pair<std::string, std::string>> texts; // name -> text, tokens
    // The loop also ends on a parse error, because atEnd() is then true as well. The error is
    // therefore asked for after the loop.
    while (!reader.atEnd()) {
        reader.readNext();
        // Only elements with a type attribute are read as text. The wrapping elements have none
        // and are passed over, so the loop goes on into their children; readElementText would
        // report an error on a child element.
        if (reader.isStartElement() && reader.attributes().hasAttribute(QStringLiteral("type"))) {
            // Name and tokens are taken before readElementText, which moves the reader on to the
            // end tag, where the attributes are gone.
            const std::string name = reader.name().toString().toStdString();
            const std::string tokens = reader.attributes().value(QStringLiteral("tokens")).toString().toStdString();
            texts[name] = {reader.readElementText().toStdString(), tokens};
        }
    }
    // An ASSERT, since after a parse error the collected texts would be incomplete and the checks
    // below would only add noise.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The separator 0x1D is written as the token <#1D>, and the tokens attribute marks the text as
    // holding hex tokens. A text without such tokens, as the description below, has no such mark.
    EXPECT_EQ(texts["Prefix"], std::make_pair(std::string("01<#1D>10"), std::string("hex")));
    EXPECT_EQ(texts["Description"], std::make_pair(std::string("a\r\nb"), std::string()));
}

TEST_F(RecordTest, DateStepsKeepSixteenBitsOfDaysAndMonths)
{
    // A date step keeps both bytes: 400 is 256 + 144 and 300 is 256 + 44, and both come back
    // whole, up to the 16-bit limit of 65535. Other kinds keep only the low byte, so a text step
    // reads 144 and 44. The price of the wider range is the hour: a date step reads back 1, while
    // the other kinds keep the 9 that was stored.
    struct Row {
        int32_t kind;
        int32_t day;
        int32_t mon;
        int32_t readDay;
        int32_t readMon;
        uint8_t hour;
    } rows[] = {
        {TStepInfo::DateStep, 400, 300, 400, 300, 1},
        {TStepInfo::DateStep, 65535, 0, 65535, 0, 1},
        {TStepInfo::TextStep, 400, 300, 144, 44, 9},
        {TStepInfo::TimeStep, 2, 0, 2, 0, 9},
    };
    for (const Row& r : rows) {
        TVar src(label.get(), 1);
        src.StepInfo.StepKind = r.kind;
        src.StepInfo.StepDay = r.day;
        src.StepInfo.StepMon = r.mon;
        src.StepInfo.StepHour = 9;
        TVar dst(label.get(), 0);
        Binary(src, dst);
        EXPECT_EQ(dst.StepInfo.StepDay, r.readDay) << r.day;
        EXPECT_EQ(dst.StepInfo.StepMon, r.readMon) << r.day;
        EXPECT_EQ(dst.StepInfo.StepHour, r.hour) << r.day;
    }
}

// ---------------------------------------------------------------- missing sub-streams

struct MissingCase {
    // Becomes part of the test's name through the function at the end of the instantiation, so it
    // has to be unique and made of letters, digits or underscores.
    const char* name;
    std::set<int> missing;
    // Receives the variable after reading and checks only what the absent sub-streams would have
    // supplied.
    std::function<void(const TVar&)> check;
};

// WithParamInterface adds just the parameter. The fixture already brings the test base class, and
// TestWithParam would bring in a second one.
class MissingSubStreams : public RecordTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSubStreams, TakeTheirDefaults)
{
    TVar src(label.get(), 1);
    Fill(src);
    // Without sub-stream 1, BreakLines is read as the opposite of WordWrap. Both are false here,
    // so a BreakLines of true can only come from that rule and not from the stored value.
    src.WordWrap = false;
    src.BreakLines = false;
    TVar dst(label.get(), 0);
    Binary(src, dst, GetParam().missing);
    GetParam().check(dst);
    // The items of the main stream are all there.
    EXPECT_EQ(dst.Length, 8);
    EXPECT_EQ(dst.InputPicture->Text, "\"a,b\",c");
}

// Each case leaves out one sub-stream by its number, and the last one leaves out all seven
// together. The expected values differ from those set by Fill, so an item read from the wrong
// place is noticed. Items that also have a narrow or short copy in the main stream fall back on
// that copy instead of becoming empty.
INSTANTIATE_TEST_SUITE_P(Streams, MissingSubStreams, ::testing::Values(
    MissingCase{"breakLines", {1}, [](const TVar& v) { EXPECT_TRUE(v.BreakLines); }},
    MissingCase{"rollOver", {5}, [](const TVar& v) { EXPECT_FALSE(v.RollOver); }},
    MissingCase{"names", {17}, [](const TVar& v) {
        EXPECT_TRUE(v.MinMax);
        EXPECT_FALSE(v.DataChange);
        EXPECT_FALSE(v.VariableChange);
        EXPECT_TRUE(v.SelectedVarName.empty());
        EXPECT_TRUE(v.OldSelectedVarName.empty());
        EXPECT_TRUE(v.sCustomSequence.empty());
        EXPECT_TRUE(v.DBFunctionName.empty());
        EXPECT_FALSE(v.bDisabled);
        // The long name is not left empty but takes the short name from the main stream.
        EXPECT_EQ(v.LongName, "PRICE~1");
    }},
    MissingCase{"wideTexts", {19}, [](const TVar& v) {
        // The main stream holds narrow copies of these texts. The euro sign of the prefix arrives
        // as the byte 0x80, its code in the Windows Western code page, and the plain ASCII texts
        // lose nothing.
        EXPECT_FALSE(v.Prefix.is_wide());
        EXPECT_EQ(v.Prefix.str(), "\x80 ");
        EXPECT_EQ(v.Suffix.narrow(), "-");
        EXPECT_EQ(v.MinValue.narrow(), "10");
        EXPECT_EQ(v.MaxValue.narrow(), "99999");
    }},
    MissingCase{"dateRollover", {24}, [](const TVar& v) { EXPECT_EQ(v.DateRolloverType, 1); }},
    MissingCase{"script", {29}, [](const TVar& v) {
        EXPECT_EQ(v.SpecialVar, 0u);
        EXPECT_TRUE(v.VarScript.empty());
        EXPECT_FALSE(v.ZeroFill);
    }},
    MissingCase{"weekRollover", {41}, [](const TVar& v) {
        EXPECT_EQ(v.WeekRoloverType, 0);
        // Fill stored 6:45:30 of a day in 2020, so this moment cannot have come from the record.
        // Unlike ExpectSame, this compares the date as well.
        EXPECT_EQ(v.RolloverTime, TTime(TDate(15, 6, 2022), 10, 30, 0));
    }},
    MissingCase{"all", {1, 5, 17, 19, 24, 29, 41}, [](const TVar& v) {
        EXPECT_TRUE(v.BreakLines);
        EXPECT_FALSE(v.RollOver);
        EXPECT_TRUE(v.MinMax);
        EXPECT_EQ(v.LongName, "PRICE~1");
        EXPECT_EQ(v.DateRolloverType, 1);
        EXPECT_EQ(v.SpecialVar, 0u);
        EXPECT_EQ(v.WeekRoloverType, 0);
    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, ReadingFixesWhatOlderFilesLeftOpen)
{
    // Lifetimes of 0 and -5 read as -1, while 7 stays. A lifetime of 9 with the once flag reads as
    // -10, that is -(9 + 1), and keeps the flag. Counts of 0 and -3 become 1. MinMax is cleared in
    // the second row only, where RollOver is on and the minimum is empty; the third row has an
    // empty minimum too, but no RollOver, and keeps it.
    struct Row {
        int32_t lifetime;
        bool once;
        int32_t count;
        bool rollOver;
        const char* min;
        int32_t readLifetime;
        bool readOnce;
        int32_t readCount;
        bool readMinMax;
    } rows[] = {
        {0, false, 0, true, "1", -1, false, 1, true},
        {-5, false, -3, true, "", -1, false, 1, false},
        {7, false, 2, false, "", 7, false, 2, true},
        {-1, false, 1, true, "1", -1, false, 1, true},
        {9, true, 1, true, "1", -10, true, 1, true},
    };
    for (const Row& r : rows) {
        TVar src(label.get(), 1);
        src.Lifetime = r.lifetime;
        src.LifetimeOnce = r.once;
        src.Count = r.count;
        src.RollOver = r.rollOver;
        // Set in every row, so a false after reading is the work of Load.
        src.MinMax = true;
        src.MinValue = r.min;
        src.MaxValue = "9";
        TVar dst(label.get(), 0);
        Binary(src, dst);
        EXPECT_EQ(dst.Lifetime, r.readLifetime) << r.lifetime;
        EXPECT_EQ(dst.LifetimeOnce, r.readOnce) << r.lifetime;
        EXPECT_EQ(dst.Count, r.readCount) << r.lifetime;
        EXPECT_EQ(dst.MinMax, r.readMinMax) << r.lifetime;
    }

    // A prompted variable does not keep a positive lifetime.
    TPromptVar prompt(label.get());
    // The same 7 that the plain variable in the third row keeps.
    prompt.Lifetime = 7;
    TPromptVar read(label.get());
    Binary(prompt, read);
    EXPECT_EQ(read.Lifetime, -1);
}

TEST_F(RecordTest, AMultiLineVariableHasNoFixedLength)
{
    TVar src(label.get(), 1);
    // The two flags contradict each other on purpose; reading settles it in favour of MultiLine.
    src.FixedLength = true;
    src.MultiLine = true;
    TVar dst(label.get(), 0);
    Binary(src, dst);
    EXPECT_TRUE(dst.MultiLine);
    EXPECT_FALSE(dst.FixedLength);
}

TEST_F(RecordTest, ASuppliedVariableIsWrittenWithItsOwnKindAndKeepsIt)
{
    TVar src(label.get(), 1);
    src.InputType = VarFromData;
    // The kind and lifetime the variable has by itself. These are what gets written, not the
    // VarFromData and -1 that are in force at the moment of saving.
    src.SavedInputType = VarDatabase;
    src.Lifetime = -1;
    src.SavedLifetime = 3;
    TVar dst(label.get(), 0);
    Binary(src, dst);
    EXPECT_EQ(dst.InputType, VarDatabase);
    EXPECT_EQ(dst.Lifetime, 3);
    // Saving also puts the source itself back to its own kind and lifetime, so a caller must not
    // count on VarFromData still being set afterwards.
    EXPECT_EQ(src.InputType, VarDatabase);
    EXPECT_EQ(src.Lifetime, 3);
}

TEST_F(RecordTest, FormatsAreFoundOrMade)
{
    // An unknown format: none, and 0 written back.
    TVar src(label.get(), 1);
    src.FormatID = 77;
    src.UpdateFormat();
    EXPECT_EQ(src.Format, nullptr);
    TVar dst(label.get(), 0);
    Binary(src, dst);
    EXPECT_EQ(dst.FormatID, 0);
    // The 0 is stored in the source as well as in the record, so the unknown ID is gone from both
    // after saving.
    EXPECT_EQ(src.FormatID, 0);

    // A custom format the label does not know is made from the sequence.
    TVar custom(label.get(), 2);
    custom.sCustomSequence = "QRS";
    custom.Format = nullptr;
    custom.FormatID = 600;
    // Done by hand and not with Binary, because Format has to be cleared between writing and
    // reading.
    TStreams streams;
    TIO out;
    streams.AttachOut(out);
    // Written with the ID although the label has no such format yet.
    auto written = std::make_unique<TFormat>(600, TLumoContents("x"));
    // With Format set, the record is written with ID 600. Left null, it would be written with 0,
    // as in the case above.
    custom.Format = written.get();
    custom.Save(out);
    // The format belongs to the local owner, which is destroyed before the variable because it was
    // declared later. Clearing the pointer keeps the variable from holding a dead address.
    custom.Format = nullptr;
    TIO in;
    streams.AttachIn(in);
    TVar loaded(label.get(), 0);
    loaded.Load(in);
    // An ASSERT, because the next lines follow the pointer.
    ASSERT_NE(loaded.Format, nullptr);
    EXPECT_EQ(loaded.Format->ID, 600);
    EXPECT_EQ(loaded.Format->CustomSequence, "QRS");
    EXPECT_TRUE(loaded.Format->CanIncrement);
    // The new format can be found in the global list as well as through the label, where the
    // lookup gives the very object the variable uses.
    EXPECT_NE(FindFormatById(GlobalFormats, 600), nullptr);
    EXPECT_EQ(FindFormatById(label->GetFormats(), 600), loaded.Format);
}

TEST_F(RecordTest, AVariableWithoutALabelLeavesOutTheLabelsItems)
{
    // Both ends are without a label. RollOver, LongName and DateRolloverType are then lost and
    // read as defaults, while the ID and SpecialVar still pass through.
    TVar src(nullptr, 3);
    src.RollOver = true;
    src.LongName = "Long name";
    src.DateRolloverType = 5;
    src.SpecialVar = 9;
    TVar dst(nullptr, 0);
    Binary(src, dst);
    EXPECT_EQ(dst.ID, 3);
    EXPECT_FALSE(dst.RollOver);
    EXPECT_TRUE(dst.LongName.empty());
    EXPECT_EQ(dst.DateRolloverType, 1);
    EXPECT_EQ(dst.SpecialVar, 9u);
}

// ---------------------------------------------------------------- older versions

// The items of a record as programs of older file versions wrote it: no
// sub-streams, "nLines" from version 11, "Used" from 15, "ValueRequired"
// from 17.
struct OldRecord {
    // First and without a default, so that OldRecord{15} names the version and leaves the rest at
    // ordinary values.
    int32_t version;
    int32_t formatId = 0;
    int32_t length = 10;
    int32_t lineLength = 30;
    int32_t nLines = 1;
    int32_t stepKind = 0;
    bool prompted = false;
    int32_t promptType = 0;
    bool valueRequired = false;
    // Used for the input and the output picture alike, as is the text below, so a test can see
    // which of the two gets converted.
    uint32_t picType = 0;
    const char* picture = "";
};

// The binary stream is read by position, so the order of these calls is the format itself. An item
// too many or too few would shift all that follow it.
void WriteOld(TIO& io, const OldRecord& r)
{
    io.WriteInt("ID", 4);
    io.WriteInt("PromptOrder", 1004);
    io.WriteCString("Name", "OLDNAME");
    io.WriteString("Description", "");
    io.WriteString("Prefix", "p", false);
    io.WriteString("Suffix", "s", false);
    io.WriteInt("InputType", r.prompted ? VarPrompted : VarPlain);
    io.WriteInt("FormatID", r.formatId);
    io.WriteInt("Justification", 0);
    io.WriteBool("FixedLength", false);
    io.WriteInt("Length", r.length);
    io.WriteBool("VarQuantity", false);
    io.WriteBool("StrictChecking", false);
    io.WriteBool("MultiLine", true);
    io.WriteBool("WordWrap", true);
    io.WriteInt("LineLength", r.lineLength);
    // The version decides here whether the item exists at all; an older reader or writer leaves no
    // gap for it.
    if (r.version >= 11)
        io.WriteInt("nLines", r.nLines);
    io.WriteBool("HasMinValue", false);
    io.WriteString("MinValue", "", false);
    io.WriteBool("HasMaxValue", false);
    io.WriteString("MaxValue", "", false);
    io.WriteChar("PadCharacter", ' ');
    io.WriteInt("Lifetime", -1);
    io.WriteInt("IncrementType", 1);
    io.WriteInt("StepKind", r.stepKind);
    io.WriteInt("StepInt", 1);
    io.WriteByte("StepDay", 1);
    io.WriteByte("StepMon", 0);
    io.WriteInt("StepYear", 0);
    io.WriteByte("StepHour", 1);
    io.WriteByte("StepMin", 0);
    io.WriteByte("StepSec", 0);
    io.WriteInt("Count", 1);
    io.WriteBool("TraceOn", true);
    if (r.version >= 15)
        io.WriteBool("Used", true);
    // Writes type, text and AutoFill of the input picture, then the same three for the output
    // picture.
    for (const char* kind : {"In", "Out"}) {
        io.WriteInt((std::string(kind) + "PicType").c_str(), int32_t(r.picType));
        io.WriteString((std::string(kind) + "Picture").c_str(), r.picture);
        io.WriteBool((std::string(kind) + "AutoFill").c_str(), false);
    }
    // The prompt items follow the complete common record, and only a prompted variable has them.
    if (r.prompted) {
        io.WriteString("Prompt", "Old prompt");
        io.WriteInt("PromptType", r.promptType);
        io.WriteString("DefaultValue", "dv", false);
        io.WriteInt("DefaultType", 1);
        io.WriteBool("DynamicValue", false);
        if (r.version >= 17)
            io.WriteBool("ValueRequired", r.valueRequired);
    }
    // The record of a following variable: it must not be read into this one.
    io.WriteInt("ID", 99);
}

class OldVersions : public RecordTest {
protected:
    // Reads an old record written only into the main stream; answers the
    // next item, which belongs to the following record.
    int32_t Read(const OldRecord& r, TVar& v)
    {
        // Load takes the version from the label and not from the stream, so it has to be set
        // before reading and has to match the one WriteOld works with.
        label->SetFileVersion(r.version);
        TStreams streams;
        TIO out;
        streams.AttachOut(out);
        WriteOld(out, r);
        std::set<int> missing;
        // Starts at 1 because stream 0 is the main one, which has to stay.
        for (int i = 1; i < TIO::MaxStreams; ++i)
            missing.insert(i);
        TIO in;
        streams.AttachIn(in, missing);
        v.Load(in);
        // Gives 99 only when Load has taken exactly the items of its own record. One item read too
        // few or too many would return something else.
        return in.ReadInt();
    }
};

TEST_F(OldVersions, LinesAreComputedBeforeVersionEleven)
{
    // Before version 11 the count is the length divided by the line length, rounded up: 61 over 30
    // gives 3 and 60 over 30 gives 2. A line length of 0 gives 1 line and must not be divided by.
    // The version 11 row stores 7, which is kept although the sum would give 3.
    struct Row {
        int32_t version;
        int32_t length;
        int32_t lineLength;
        int32_t nLines;
        int32_t expected;
    } rows[] = {{10, 61, 30, 0, 3}, {10, 60, 30, 0, 2}, {10, 5, 0, 0, 1}, {11, 61, 30, 7, 7}};
    for (const Row& r : rows) {
        OldRecord rec{r.version};
        rec.length = r.length;
        rec.lineLength = r.lineLength;
        rec.nLines = r.nLines;
        TVar v(label.get(), 0);
        EXPECT_EQ(Read(rec, v), 99) << r.version;
        EXPECT_EQ(v.nLines, r.expected) << r.version << " " << r.length;
        // Without sub-stream 1, lines break where words do not wrap.
        EXPECT_FALSE(v.BreakLines);
        EXPECT_EQ(v.LongName, "OLDNAME");
        EXPECT_EQ(v.Prefix.narrow(), "p");
    }
}

TEST_F(OldVersions, UsedIsReadFromVersionFifteen)
{
    // 14 and 15 lie on both sides of the change. If the item were expected in the wrong version,
    // the following ID would no longer read as 99.
    for (int32_t version : {14, 15, 16, 29}) {
        TVar v(label.get(), 0);
        EXPECT_EQ(Read(OldRecord{version}, v), 99) << version;
        EXPECT_EQ(v.ID, 4);
    }
}

TEST_F(OldVersions, StepKindsOfOldFilesFollowTheFormat)
{
    // Up to version 15 the stored kind is ignored and the format decides: format 7 gives a time
    // step, 6 a date step and 1 a text step, even with 2 stored. From version 16 the stored kind
    // counts, so format 7 with 0 stays a text step.
    struct Row {
        int32_t version;
        int32_t formatId;
        int32_t stored;
        int32_t expected;
    } rows[] = {{15, 7, 0, TStepInfo::TimeStep}, {15, 6, 0, TStepInfo::DateStep}, {15, 1, 2, TStepInfo::TextStep},
                {16, 7, 0, TStepInfo::TextStep}, {16, 1, 2, TStepInfo::TimeStep}};
    for (const Row& r : rows) {
        OldRecord rec{r.version};
        rec.formatId = r.formatId;
        rec.stepKind = r.stored;
        TVar v(label.get(), 0);
        Read(rec, v);
        EXPECT_EQ(v.StepInfo.StepKind, r.expected) << r.version << " " << r.formatId;
    }
}

TEST_F(OldVersions, ValueRequiredIsReadFromVersionSeventeen)
{
    for (int32_t version : {16, 17}) {
        OldRecord rec{version};
        rec.prompted = true;
        rec.valueRequired = false;
        TPromptVar v(label.get());
        EXPECT_EQ(Read(rec, v), 99) << version;
        // Version 16 has no such item and reads true; version 17 reads the false that was stored.
        EXPECT_EQ(v.ValueRequired, version < 17) << version;
        EXPECT_EQ(v.Prompt, "Old prompt");
        EXPECT_EQ(v.DefaultValue.narrow(), "dv");
    }
}

TEST_F(OldVersions, ProgramSevenCountedPromptingModesFromOne)
{
    // Under program 7 the stored mode is lowered by one, so 1 becomes 0 and 3 becomes 2, while 0
    // becomes 3. Program 8 and an empty program version keep the number as it is.
    struct Row {
        const char* program;
        int32_t stored;
        int32_t expected;
    } rows[] = {{"7.2", 0, 3}, {"7.2", 1, 0}, {"7.2", 3, 2}, {"8.0", 0, 0}, {"", 2, 2}};
    for (const Row& r : rows) {
        label->SetSavedProgramVersion(r.program);
        // The file version is the same in all rows, so only the program version can cause the
        // difference.
        OldRecord rec{29};
        rec.prompted = true;
        rec.promptType = r.stored;
        TPromptVar v(label.get());
        Read(rec, v);
        EXPECT_EQ(v.PromptType, r.expected) << r.program << " " << r.stored;
    }
}

TEST_F(OldVersions, ListPicturesOfProgramsBeforeTenAreQuoted)
{
    // For a list from before program 10, empty items are dropped, items with a space or a quote
    // are put in quotes, and quotes inside are doubled: ",a,,b," becomes "a,b". A lone comma and
    // an empty text stay. Version 10.0, an empty version and text pictures are left alone.
    // Compared as text, 10.0 would sort before 9.1, so the versions must be compared as numbers.
    struct Row {
        const char* program;
        uint32_t type;
        const char* stored;
        const char* expected;
    } rows[] = {
        {"9.1", PictureList, "red,dark blue", "red,\"dark blue\""},
        {"9.1", PictureList, ",a,,b,", "a,b"},
        {"9.1", PictureList, "say \"hi\",x", "\"say \"\"hi\"\"\",x"},
        {"9.1", PictureList, ",", ","},
        {"9.1", PictureList, "", ""},
        {"10.0", PictureList, "red,dark blue", "red,dark blue"},
        {"", PictureList, "red,dark blue", "red,dark blue"},
        {"9.1", PictureText, "red,dark blue", "red,dark blue"},
    };
    for (const Row& r : rows) {
        label->SetSavedProgramVersion(r.program);
        OldRecord rec{29};
        rec.picType = r.type;
        rec.picture = r.stored;
        TVar v(label.get(), 0);
        Read(rec, v);
        EXPECT_EQ(v.InputPicture->Text, r.expected) << r.program << " " << r.stored;
        // Only the input picture is converted.
        EXPECT_EQ(v.OutputPicture->Text, r.stored);
    }
}

// Lengths beyond what any variable holds mark a damaged record: it is
// refused before anything is made from it (a Length of two thousand million
// once asked for 2 GB of '?' on the design view, and a sample of sixteen
// million characters was stepped out one by one).
struct LengthCase {
    const char* name;
    int32_t length;
    int32_t lineLength;
    int32_t lines;
    // Names the item the error message has to mention.
    const char* refusedKey; // null: read as written
};

class RecordLengths : public RecordTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RecordLengths, BeyondTheLargestValueAreRefused)
{
    const LengthCase& c = GetParam();
    TVar src(label.get(), 1);
    src.MultiLine = true;
    src.Length = c.length;
    src.LineLength = c.lineLength;
    src.nLines = c.lines;
    for (int form = 0; form < 2; ++form) {
        // The label is told which form is in use before the record is written and read.
        label->SetProfileForm(form == 1);
        TVar dst(label.get(), 0);
        // Cases within the limits have to come back unchanged through both forms.
        if (!c.refusedKey) {
            if (form == 0)
                Binary(src, dst);
            else
                Profile(src, dst);
            EXPECT_EQ(dst.Length, c.length);
            EXPECT_EQ(dst.LineLength, c.lineLength);
            EXPECT_EQ(dst.nLines, c.lines);
            continue;
        }
        // Caught by hand because the message is examined too, not just the fact that something was
        // thrown.
        try {
            if (form == 0)
                Binary(src, dst);
            else
                Profile(src, dst);
            ADD_FAILURE() << "a damaged record was read, form " << form;
        } catch (const TXIO& e) {
            // The key is searched for together with its quotes; otherwise "Length" would also be
            // found inside "LineLength" and the wrong item could pass.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.refusedKey + "\""), std::string::npos)
                << e.what();
        }
    }
    label->SetProfileForm(false);
}

// The limit itself is still accepted, as is 0; one more than the limit, or any negative number, is
// refused. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an
// int before the minus sign is applied.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordLengths, ::testing::Values(
    LengthCase{"largest", MaxVarLength, MaxVarLength, MaxVarLength, nullptr},
    LengthCase{"zero", 0, 0, 0, nullptr},
    LengthCase{"hugeLength", 2000000000, 30, 1, "Length"},
    LengthCase{"negativeLength", -1, 30, 1, "Length"},
    LengthCase{"oneTooLong", MaxVarLength + 1, 30, 1, "Length"},
    LengthCase{"hugeLineLength", 10, 16777216, 1, "LineLength"},
    LengthCase{"negativeLineLength", 10, -2147483647 - 1, 1, "LineLength"},
    LengthCase{"hugeLines", 10, 30, 2147483647, "nLines"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, TheLargestLengthsGiveBoundedDisplaysAndSamples)
{
    TVar src(label.get(), 1);
    src.MultiLine = true;
    src.Length = MaxVarLength;
    src.LineLength = MaxVarLength;
    src.nLines = MaxVarLength;
    TVar dst(label.get(), 0);
    // The values go through a record first, so these are lengths that Load accepts.
    Binary(src, dst);
    TLumoContents out;
    dst.GetDisplayValue(out, false, false);
    EXPECT_LE(out.length(), MaxVarLength);
    dst.GetSampleValue(out, false);
    EXPECT_GT(out.length(), 0);
    EXPECT_LE(out.length(), MaxVarLength);
    // Asks again in the other view mode, which is global state and not part of the variable.
    DeskTop.VariableViewMode = 1;
    dst.GetDisplayValue(out, false, false);
    EXPECT_LE(out.length(), MaxVarLength);
    // The same length once more as a single line, where the line length and line count no longer
    // set the bounds.
    dst.MultiLine = false;
    dst.GetDisplayValue(out, false, false);
    EXPECT_LE(out.length(), MaxVarLength);
}

} // namespace

}  // namespace t_var_record_test
