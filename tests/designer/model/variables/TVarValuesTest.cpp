// Values of variables: setting and checking them, values supplied from
// outside (with the value queue while printing), showing them on the design
// view, printing them (fixed length, justification, pad characters,
// multi-line wrap, limits, prefix and suffix) and describing them.
#include "designer/model/printing/TProduction.h"
#include "designer/model/variables/PictureFactory.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace t_var_values_test {

using namespace vartest;

namespace {

// ---------------------------------------------------------------- printing

struct PrintCase {
    const char* name;
    int32_t justification;
    int32_t length;
    // Stored as a plain char, so the test converts it to unsigned char before it is widened.
    char pad;
    const char* value;
    const char* prefix;
    const char* suffix;
    // The whole printed text, with prefix and suffix, which are added outside the variable's
    // length.
    const char* expected;
};

// VarFixture already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second base.
class PrintValue : public VarFixture, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintValue, JustifiesPadsAndAddsPrefixAndSuffix)
{
    const PrintCase& c = GetParam();
    TVar* v = Add(1);
    v->Justification = c.justification;
    v->Length = c.length;
    // Where char is signed, a pad character above 127 would turn negative without the cast.
    v->PadCharacter = static_cast<unsigned char>(c.pad);
    v->Value = c.value;
    v->Prefix = c.prefix;
    v->Suffix = c.suffix;
    TLumoContents out;
    EXPECT_EQ(v->GetPrintValue(out, nullptr), 0);
    EXPECT_EQ(out.narrow(), c.expected);
}

// Centring 2 characters in 7 leaves 5 to fill, and the odd one goes to the right: 2 before, 3
// after. Blanks around a value are stripped before padding, so " 42 " gives "00042", but a value
// that already has the full length keeps its blank, and without justification nothing is stripped
// or padded. An empty value prints neither prefix nor suffix.
INSTANTIATE_TEST_SUITE_P(Cases, PrintValue, ::testing::Values(
    PrintCase{"centre", JustifyCentre, 7, '*', "ab", "", "", "**ab***"},
    PrintCase{"left", JustifyLeft, 5, '.', "ab", "", "", "ab..."},
    PrintCase{"right", JustifyRight, 5, '0', "42", "", "", "00042"},
    PrintCase{"blanksStripped", JustifyRight, 5, '0', " 42 ", "", "", "00042"},
    PrintCase{"fullLengthUntouched", JustifyRight, 2, '0', " 4", "", "", " 4"},
    PrintCase{"none", JustifyNone, 5, '0', " 42", "", "", " 42"},
    PrintCase{"prefixSuffix", JustifyRight, 4, ' ', "7", "No. ", " kg", "No.    7 kg"},
    PrintCase{"emptyHasNoPrefix", JustifyNone, 4, ' ', "", "No. ", " kg", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VarFixture, AMultiLineVariableJustifiesWithinItsLinesWidth)
{
    TVar* v = Add(1);
    v->MultiLine = true;
    v->BreakLines = false;
    // The two lines share these 61 characters with the CR LF between them, which leaves 59 for the
    // value: 58 pad characters and the "x".
    v->Length = 61;
    v->LineLength = 30;
    v->nLines = 2;
    v->Justification = JustifyRight;
    v->PadCharacter = '-';
    v->Value = "x";
    TLumoContents out;
    v->GetPrintValue(out, nullptr);
    EXPECT_EQ(out.narrow(), std::string(58, '-') + "x");
}

TEST_F(VarFixture, AFixedDefaultPrintsAloneWhenTheValueIsEmpty)
{
    auto* v = Add<TPromptVar>(1);
    v->InputType = VarPrompted;
    v->DefaultType = DefaultFixed;
    // The default stands in at print time while Value is empty, and it goes out without prefix and
    // suffix. A value that was entered gets both.
    v->DefaultValue = "default";
    v->Prefix = "<";
    v->Suffix = ">";
    TLumoContents out;
    v->GetPrintValue(out, nullptr);
    EXPECT_EQ(out.narrow(), "default");
    v->Value = "typed";
    v->GetPrintValue(out, nullptr);
    EXPECT_EQ(out.narrow(), "<typed>");
}

TEST_F(VarFixture, AnOffsetCounterPrintsOneStepAheadAndKeepsItsValue)
{
    TVar* v = Add(1);
    v->Value = "09";
    v->Length = 2;
    // The step is applied to the printed copy: "09" prints as "10" while Value, IncrementType and
    // Count stay as they were, so printing again would give the same number.
    v->IncrementType = IncrementOffset;
    v->Count = 5;
    TLumoContents out;
    EXPECT_EQ(v->GetPrintValue(out, nullptr), 0);
    EXPECT_EQ(out.narrow(), "10");
    EXPECT_EQ(v->Value.narrow(), "09");
    EXPECT_EQ(v->IncrementType, IncrementOffset);
    EXPECT_EQ(v->Count, 5);
}

TEST_F(VarFixture, AValueOutsideItsLimitsPrintsItsDisplayValueAndReports)
{
    TVar* v = Add(1, 1);
    v->Length = 3;
    v->HasMaxValue = true;
    v->MaxValue = "20";
    v->Value = "30";
    // Printing a value out of range starts the error list afresh, so this earlier entry must be
    // gone from the code list checked below.
    ExtLumoError().AddCode(4711, "collected before");
    TLumoContents out;
    EXPECT_EQ(v->GetPrintValue(out, nullptr), VarOutOfRange);
    // The refused value is replaced by its placeholders, one for each of the 3 characters of the
    // length, and the reason is left to the return code and the error details.
    EXPECT_EQ(out.narrow(), "???");
    EXPECT_EQ(CodeList(), "15002;");
    EXPECT_EQ(DetailText(0), "MaxValue=20\r\nCurrentValue=30");

    // With the upper limit off, 30 is now below the minimum of 40. The detail at index 0 is the
    // new one, so the entry of the first call has been replaced.
    v->HasMaxValue = false;
    v->HasMinValue = true;
    v->MinValue = "40";
    EXPECT_EQ(v->GetPrintValue(out, nullptr), VarOutOfRange);
    EXPECT_EQ(DetailText(0), "MinValue=40\r\nCurrentValue=30");
}

TEST_F(VarFixture, ThePrintValueIsTheValueNeverTheDesignValue)
{
    TVar* v = Add(1);
    v->Length = 4;
    v->Value = "real";
    v->DesignValue = "dv";
    // In this view mode GetDisplayValue shows the design value, so the test would catch printing
    // that took its text from there.
    DeskTop.VariableViewMode = 1;
    TLumoContents out;
    EXPECT_EQ(v->GetPrintValue(out, nullptr), 0);
    EXPECT_EQ(out.narrow(), "real");
}

// ---------------------------------------------------------------- line breaking

struct WrapCase {
    const char* text;
    int32_t lineLength;
    // The number of lines kept; text beyond it is cut off.
    int32_t lines;
    bool wordWrap;
    // Turns on breaking at exactly the line length when word wrap is off. With both flags off an
    // overlong line stays whole.
    bool breakLines;
    const char* expected;
};

// Calls WrapLines directly, without the justification, prefix and suffix that GetPrintValue adds.
class WrapLines : public VarFixture, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapLines, BreaksAndCutsLines)
{
    const WrapCase& c = GetParam();
    TVar* v = Add(1);
    v->MultiLine = true;
    v->LineLength = c.lineLength;
    v->nLines = c.lines;
    v->WordWrap = c.wordWrap;
    v->BreakLines = c.breakLines;
    TLumoContents text(c.text);
    v->WrapLines(text);
    EXPECT_EQ(text.narrow(), c.expected);
}

// Word wrap drops the blank it breaks at: "abc defgh" becomes "abc" and "defgh". A word longer
// than the line is broken hard after 5 characters. A typed line break restarts the count, so with
// length 4 "cdefghij" after the break becomes "cdef" and "ghij". When lines are cut off, the CR LF
// after the last kept line stays, as in "abc\r\n".
INSTANTIATE_TEST_SUITE_P(Cases, WrapLines, ::testing::Values(
    WrapCase{"abc defgh", 5, 2, true, false, "abc\r\ndefgh"},
    WrapCase{"abcdefgh", 5, 2, true, false, "abcde\r\nfgh"},
    WrapCase{"abc defgh", 5, 1, true, false, "abc\r\n"},
    WrapCase{"abc defgh", 5, 3, false, true, "abc d\r\nefgh"},
    WrapCase{"ab\r\ncdefghij", 4, 3, false, true, "ab\r\ncdef\r\nghij"},
    WrapCase{"ab cd\r\nef", 5, 1, true, false, "ab cd\r\n"},
    WrapCase{"abcdefgh", 5, 2, false, false, "abcdefgh"}));

TEST_F(VarFixture, ASingleLineVariableIsNotBroken)
{
    TVar* v = Add(1);
    // LineLength has no effect unless MultiLine is set, so 6 characters stay on one line in spite
    // of the 2.
    v->LineLength = 2;
    TLumoContents text("abcdef");
    v->WrapLines(text);
    EXPECT_EQ(text.narrow(), "abcdef");
}

// ---------------------------------------------------------------- checking

TEST_F(VarFixture, AFixedLengthAcceptsEmptyAndRefusesOtherLengths)
{
    TVar* v = Add(1);
    v->FixedLength = true;
    v->Length = 4;
    TLumoContents empty;
    // Empty passes even with a fixed length, so a variable can be cleared; a value with characters
    // must have exactly 4.
    EXPECT_EQ(v->SetValue(empty), 0);
    TLumoContents two("12");
    EXPECT_EQ(v->SetValue(two), VarWrongLength);
    // A refusal adds two entries: the general one at index 0 and the reason at index 1, which is
    // where the detail is read.
    EXPECT_EQ(CodeList(), "1095;15004;");
    EXPECT_EQ(DetailText(1), "Contents=12\r\nLength=4");
    EXPECT_EQ(v->Value.narrow(), "");
    TLumoContents four("1234");
    EXPECT_EQ(v->SetValue(four), 0);
    EXPECT_EQ(v->Value.narrow(), "1234");
}

TEST_F(VarFixture, TypedTextIsCutToTheLength)
{
    TVar* v = Add(1);
    v->Length = 10;
    TLumoContents typed("abcdefghijk");
    EXPECT_EQ(v->SetValue(typed), 0);
    EXPECT_EQ(v->Value.narrow(), "abcdefghij");
    // SetValue cuts the caller's text as well as the stored value, so after the call both have 10
    // of the 11 characters.
    EXPECT_EQ(typed.narrow(), "abcdefghij");
}

TEST_F(VarFixture, FormatAndLimitChecksReportTheirDetails)
{
    TVar* v = Add(1, 1);
    v->LongName = "Count";
    v->Length = 5;
    struct Row {
        const char* value;
        bool min;
        bool max;
        // The value SetValue returns; the codes it collects in the error list are a separate
        // result.
        int code;
        const char* codes;
        const char* detail;
    } rows[] = {
        {"12a", false, false, VarBadCharacters, "1095;15003;",
         "AIDValue='12a'\r\nFormatName='Numeric'\r\nVarName='Count'"},
        {"5", true, false, VarOutsideLimits, "1095;1130;", "MinValue=10"},
        {"30", false, true, VarOutsideLimits, "1095;1131;", "MaxValue=20"},
        {"15", true, true, 0, "", ""},
    };
    for (const Row& r : rows) {
        // The list is emptied for each row so that the last one, which is accepted, can be
        // compared with an empty list.
        ExtLumoError().Clear();
        v->HasMinValue = r.min;
        // The limit texts are set in every row; HasMinValue and HasMaxValue decide whether they
        // are compared.
        v->MinValue = "10";
        v->HasMaxValue = r.max;
        v->MaxValue = "20";
        // A known earlier value shows that a refused one leaves Value alone.
        v->Value = "old";
        TLumoContents value(r.value);
        EXPECT_EQ(v->SetValue(value), r.code) << r.value;
        EXPECT_EQ(CodeList(), r.codes) << r.value;
        if (r.code) {
            EXPECT_EQ(DetailText(1), r.detail);
            EXPECT_EQ(v->Value.narrow(), "old");
            // Entry 0 says which variable was refused, entry 1 says why.
            EXPECT_NE(DetailText(0).find("VarName=Count\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(v->Value.narrow(), r.value);
        }
    }
}

TEST_F(VarFixture, ABinaryValueMustFitTheLengthOnceDecoded)
{
    TVar* v = Add(1);
    // The variable holds its pictures as raw pointers. The default ones are deleted before they
    // are replaced, and release() gives up the new ones so that the temporary unique_ptr does not
    // destroy them.
    delete v->InputPicture;
    delete v->OutputPicture;
    v->InputPicture = MakePicture(PictureBinary).release();
    v->OutputPicture = MakePicture(PictureBinary).release();
    v->Length = 2;
    // A binary value is typed as decimal codes with commas, so the input may be longer than the
    // variable: 5 characters for each one stored, here 2 * 5 = 10.
    EXPECT_EQ(v->GetMaxInputLength(), 10);
    // The length is compared after decoding: "72,105" is 6 characters typed but 2 stored ("Hi"). A
    // third code makes 3, and the error detail shows the decoded text.
    TLumoContents ok("72,105");
    EXPECT_EQ(v->SetValue(ok), 0);
    TLumoContents tooLong("72,105,33");
    EXPECT_EQ(v->SetValue(tooLong), VarWrongLength);
    EXPECT_EQ(DetailText(1), "Value=Hi!\r\nLength=2");
    TLumoContents out;
    v->GetPrintValue(out, nullptr);
    // The output picture decodes the codes for printing. The refused value has not replaced the
    // accepted one.
    EXPECT_EQ(out.narrow(), "Hi");
}

TEST_F(VarFixture, MaxInputLengthFollowsTheInputPicture)
{
    TVar* v = Add(1);
    v->Length = 7;
    struct Row {
        uint32_t type;
        const char* text;
        int expected;
    } rows[] = {{PictureText, "", 7}, {PictureDate, "", 10}, {PictureTime, "", 8},
                {PictureNumber, "99999.99", 8}, {PictureMoney, "9.99", 4}, {PictureList, "a,b", 7},
                {PictureBinary, "", 35}};
    for (const Row& r : rows) {
        // The existing picture is changed in place, so the limit has to be worked out on each call
        // from its current type and text.
        v->InputPicture->Type = r.type;
        v->InputPicture->Text = r.text;
        EXPECT_EQ(v->GetMaxInputLength(), r.expected) << r.type;
    }
}

TEST_F(VarFixture, APictureWithAConversionStoresTheConvertedValue)
{
    TVar* v = Add(1, 6);
    UseTestDatePictures(*v);
    TLumoContents typed("1.2.2023");
    EXPECT_EQ(v->SetValue(typed), 0);
    // The converted text is stored, not the typed one: day and month are filled up to two digits.
    EXPECT_EQ(v->Value.narrow(), "01.02.2023");
}

TEST_F(VarFixture, NumbersGoThroughANumberPicture)
{
    TVar* v = Add(1);
    v->Value = "12.5";
    EXPECT_DOUBLE_EQ(v->GetNumericValue(), 12.5);
    EXPECT_EQ(v->SetNumericValue("3.25"), 0);
    EXPECT_EQ(v->Value.narrow(), "3.25");
}

// ---------------------------------------------------------------- values from outside

struct DataStepCase {
    // The step supplied with the value; -9999 means that none is given and the variable keeps its
    // own increment.
    int32_t stepInt;
    // The count supplied with the value; 0 leaves it to the step to decide.
    int32_t count;
    int32_t increment;
    int32_t step;
    int32_t countAfter;
};

class ValueFromData : public VarFixture, public ::testing::WithParamInterface<DataStepCase> {};

TEST_P(ValueFromData, TheStepRecordSetsTheIncrement)
{
    const DataStepCase& c = GetParam();
    TVar* v = Add(1);
    v->IncrementType = IncrementUp;
    // A step of 7 that appears in no supplied record, so a result of 7 proves the variable's own
    // step was kept.
    v->StepInfo.StepInt = 7;
    v->Count = 0;
    v->Lifetime = 4;
    TStepInfo step;
    step.StepInt = c.stepInt;
    int32_t count = c.count;
    EXPECT_EQ(v->SetValueFromData("abc", step, count), 0);
    EXPECT_EQ(v->Value.narrow(), "abc");
    EXPECT_EQ(v->IncrementType, c.increment);
    EXPECT_EQ(v->StepInfo.StepInt, c.step);
    EXPECT_EQ(v->Count, c.countAfter);
    EXPECT_EQ(v->InputType, VarFromData);
    // The earlier kind and lifetime are saved before they are overwritten, so what the variable
    // was before the outside value is still known.
    EXPECT_EQ(v->SavedInputType, VarPlain);
    EXPECT_EQ(v->SavedLifetime, 4);
    EXPECT_EQ(v->Lifetime, -1);
}

// The sign gives the direction and the size is stored without it: -2 becomes IncrementDown with
// step 2. A step other than 0 sets Count to 1 when no count comes with it. Step 0 switches the
// increment off but leaves the stored 7. Without a step, a supplied count of 5 is still taken
// over.
INSTANTIATE_TEST_SUITE_P(Steps, ValueFromData, ::testing::Values(
    DataStepCase{-9999, 0, IncrementUp, 7, 0},
    DataStepCase{-2, 0, IncrementDown, 2, 1},
    DataStepCase{3, 0, IncrementUp, 3, 1},
    DataStepCase{0, 0, IncrementNone, 7, 0},
    DataStepCase{-9999, 5, IncrementUp, 7, 5}));

TEST_F(VarFixture, ValuesFromOutsideAreCheckedFirst)
{
    auto* p = Add<TPromptVar>(1, 1);
    p->InputType = VarPrompted;
    p->ValueRequired = true;
    p->Length = 3;
    p->HasMaxValue = true;
    p->MaxValue = "500";
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    EXPECT_EQ(p->SetValueFromData("600", step, count), VarOutOfRange);
    // The limit is raised so that "1234" gets past it and fails on the length instead.
    p->MaxValue = "9999";
    EXPECT_EQ(p->SetValueFromData("", step, count), VarValueMissing);
    // Typed text would be cut to 3 characters by SetValue; a value from outside is refused
    // instead.
    EXPECT_EQ(p->SetValueFromData("1234", step, count), VarWrongLength);
    p->FixedLength = true;
    EXPECT_EQ(p->SetValueFromData("12", step, count), VarWrongLength);
    // None of the refusals has changed the kind. It changes when a value is accepted, and then the
    // earlier kind is saved.
    EXPECT_EQ(p->InputType, VarPrompted);
    EXPECT_EQ(p->SetValueFromData("123", step, count), 0);
    EXPECT_EQ(p->InputType, VarFromData);
    EXPECT_EQ(p->SavedInputType, VarPrompted);
}

// A value from outside longer than the variable takes is refused whole,
// with its size and the most the variable takes; a rich text's variable
// takes RTF up to a rich text's limit, far beyond its length.
TEST_F(VarFixture, ATooLongValueFromOutsideIsRefusedWithItsSize)
{
    struct Case {
        const char* name;
        int32_t inputType;
        // For a rich text this is the size of the supplied value; otherwise it is the variable's
        // length, and the value is made one character longer.
        int32_t length;
        int result;
        const char* detail;
    } cases[] = {
        {"plain", VarFixed, 3, VarWrongLength, "Size=4\r\nLength=3"},
        {"richTextOfAWordProcessor", VarRichText, 40000, 0, ""},
        {"richTextPastItsLimit", VarRichText, RichTextMaxLength + 1, VarWrongLength,
         "Size=4194305\r\nLength=4194304"},
    };
    int32_t id = 0;
    for (const Case& c : cases) {
        // A new variable for each case, so the check for an empty Value can't be met or spoiled by
        // an earlier case.
        TVar* v = Add(++id);
        v->InputType = c.inputType;
        // A rich text variable gets a length of just 10, so accepting 40000 characters shows that
        // its length is not what limits it.
        v->Length = c.inputType == VarRichText ? 10 : c.length;
        const std::string value(size_t(c.inputType == VarRichText ? c.length : c.length + 1), 'v');
        TStepInfo step;
        step.StepInt = -9999;
        int32_t count = 0;
        ExtLumoError().Clear();
        EXPECT_EQ(v->SetValueFromData(TLumoContents(value), step, count), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(v->Value.length(), c.length) << c.name;
            EXPECT_EQ(ExtLumoError().GetCodeCount(), 0) << c.name;
        } else {
            int32_t code = 0;
            TLumoContents text;
            // The entry is read right after this, so the test stops here if it is not there.
            ASSERT_EQ(ExtLumoError().GetCodeCount(), 1) << c.name;
            ExtLumoError().GetEntry(code, text, 0);
            EXPECT_EQ(code, VarDetailValueTooLong) << c.name;
            EXPECT_EQ(text.narrow(), c.detail) << c.name;
            EXPECT_TRUE(v->Value.empty()) << c.name;
        }
    }
    ExtLumoError().Clear();
}

TEST_F(VarFixture, AGs1OutputTakesTheLengthOfItsData)
{
    TVar* v = Add(1);
    v->InputType = VarFunctionOutput;
    v->Length = 3;
    auto* gs1 = new TTestOperator(*label, 1, OperatorGs1128);
    label->GetOperators().push_back(gs1);
    // No inputs, and the variable as the output: it is this link to a GS1 operator that lets the
    // length follow the data. The 10 digits would otherwise be too long for a length of 3.
    Link(gs1, {}, {v});
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    EXPECT_EQ(v->SetValueFromData("0123456789", step, count), 0);
    EXPECT_EQ(v->Length, 10);
    EXPECT_EQ(v->Value.narrow(), "0123456789");
}

// The numeric format is not applied to a fixed value, though its length still counts, hence the
// 20. After the first call the variable's kind has changed, so the exemption must hold by the
// saved kind as well.
TEST_F(VarFixture, AFixedValueIsTakenWithoutChecks)
{
    TVar* v = Add(1, 1);
    v->InputType = VarFixed;
    v->Length = 20;
    TStepInfo step;
    step.StepInt = -9999;
    int32_t count = 0;
    EXPECT_EQ(v->SetValueFromData("not a number", step, count), 0);
    EXPECT_EQ(v->Value.narrow(), "not a number");
    // Again, now that it is kind 6 with saved kind 4.
    EXPECT_EQ(v->SetValueFromData("still none", step, count), 0);
    EXPECT_EQ(v->Value.narrow(), "still none");
}

// While printing, values are queued: one per label of a page at most.
class QueueWhilePrinting : public VarFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the label used below comes from it.
        VarFixture::SetUp();
        production = std::make_unique<TProduction>(label.get(), 0, &params);
        // With a production set, this is the limit on queued values, so the third one is refused
        // even though a slot is left.
        production->LabelsPerPage = 2;
        label->SetProduction(production.get());
        label->GetPrinter().SetPrinting(true);
        v = Add(1);
        // An unused variable would refuse values before the queue is looked at.
        v->UseCount = 1;
        // Makes room for three values, one more than asked for, as the test without a production
        // shows.
        v->AllocValueQueue(2);
        step.StepInt = -9999;
    }
    void TearDown() override
    {
        // The label holds a plain pointer to the production, which the fixture owns. It is taken
        // back before the base class tears down.
        label->SetProduction(nullptr);
        VarFixture::TearDown();
    }
    int Supply(const char* value)
    {
        int32_t count = 0;
        return v->SetValueFromData(value, step, count);
    }
    std::vector<std::string> Queue() const
    {
        std::vector<std::string> q;
        // Entries from QueueCount on are slots without a queued value, so they are left out.
        for (int i = 0; i < v->QueueCount; ++i)
            q.push_back(v->QueueValues[size_t(i)].narrow());
        return q;
    }

    // Declared before the production, which gets its address: members are destroyed in reverse
    // order, so the parameters outlive it.
    TProductionParams params;
    std::unique_ptr<TProduction> production;
    TVar* v = nullptr;
    TStepInfo step;
};

TEST_F(QueueWhilePrinting, AFullQueueRefusesInsteadOfOverwriting)
{
    EXPECT_EQ(Supply("a"), 0);
    EXPECT_EQ(Supply("b"), 0);
    EXPECT_EQ(Supply("c"), VarValueQueueFull);
    EXPECT_EQ(Supply("d"), VarValueQueueFull);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(v->QueueLifetimes[0], -1);
    // While printing, an accepted value goes to the queue and Value itself stays untouched.
    EXPECT_EQ(v->Value.narrow(), "");
}

TEST_F(QueueWhilePrinting, APlaceholderIsReplacedEvenInAFullQueue)
{
    Supply("a");
    Supply("ph");
    // Marks the newest entry, "ph", as a placeholder. The next value then takes its slot instead
    // of a new one, so the full queue is no obstacle, and the mark is cleared with it.
    v->PlaceholderQueued = true;
    EXPECT_EQ(Supply("b"), 0);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(v->PlaceholderQueued);
}

TEST_F(QueueWhilePrinting, AValueForAnUnusedVariableIsReportedAndNotTaken)
{
    v->UseCount = 0;
    EXPECT_EQ(Supply("a"), VarValueNotUsed);
    EXPECT_EQ(v->QueueCount, 0);
    // The variable must not turn into one fed from outside when its value was not taken.
    EXPECT_EQ(v->InputType, VarPlain);
}

TEST_F(QueueWhilePrinting, WithoutAQueueTheValueIsRefused)
{
    // In use, so the call gets past that check, but without AllocValueQueue there is nowhere to
    // put the value.
    TVar* other = Add(2);
    other->UseCount = 1;
    TStepInfo s;
    s.StepInt = -9999;
    int32_t count = 0;
    EXPECT_EQ(other->SetValueFromData("a", s, count), VarNoValueQueue);
    EXPECT_EQ(other->InputType, VarPlain);
}

TEST_F(QueueWhilePrinting, WithoutAProductionTheQueueTakesAsManyAsItHasSlots)
{
    // Without a production there is no limit per page, and just the slots count: three values fit
    // and the fourth is refused.
    label->SetProduction(nullptr);
    EXPECT_EQ(Supply("a"), 0);
    EXPECT_EQ(Supply("b"), 0);
    EXPECT_EQ(Supply("c"), 0);
    EXPECT_EQ(Supply("d"), VarValueQueueFull);
    EXPECT_EQ(Queue(), (std::vector<std::string>{"a", "b", "c"}));
}

// ---------------------------------------------------------------- showing

TEST_F(VarFixture, PlaceholdersShowTheLengthOfTheVariable)
{
    TVar* v = Add(1);
    v->Length = 6;
    v->Prefix = "P:";
    TLumoContents out;
    v->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "P:??????");
    // With the second argument set the placeholders are left out, but the prefix is still shown.
    v->GetDisplayValue(out, true, false);
    EXPECT_EQ(out.narrow(), "P:");
}

TEST_F(VarFixture, MultiLinePlaceholdersFillEachLine)
{
    TVar* v = Add(1);
    v->MultiLine = true;
    v->BreakLines = false;
    v->Length = 20;
    v->LineLength = 8;
    v->nLines = 3;
    TLumoContents out;
    v->GetDisplayValue(out, false, false);
    // Two lines of 8 fit into 20 characters with the line break between.
    EXPECT_EQ(out.narrow(), "????????\r\n????????");
    v->Prefix = "ab";
    v->Suffix = "c";
    // The prefix takes 2 of the first line's 8 characters and leaves 6 placeholders. The later
    // lines are 6 wide too, and the last gives one of its places to the suffix.
    v->Length = 30;
    v->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "ab??????\r\n??????\r\n?????c");
}

TEST_F(VarFixture, TheSampleModeShowsTheFormatsCharactersOrTheDesignValue)
{
    TVar* v = Add(1, 1);
    v->Length = 4;
    DeskTop.VariableViewMode = 1;
    TLumoContents out;
    v->GetDisplayValue(out, false, false);
    // The loop reads four characters, so a shorter text has to end the test here.
    ASSERT_EQ(out.length(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(out.at(i) >= u'0' && out.at(i) <= u'9');
    v->Prefix = "x";

    // A design value takes the place of the sample characters and is justified like a printed one:
    // "7" is filled to "0007" within the length of 4, and the prefix comes on top.
    v->DesignValue = "7";
    v->Justification = JustifyRight;
    v->PadCharacter = '0';
    v->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "x0007");
}

TEST_F(VarFixture, AFunctionThatBuildsItsOutputGivesTheText)
{
    TVar* out1 = Add(1);
    out1->InputType = VarFunctionOutput;
    out1->Prefix = "[";
    out1->Suffix = "]";
    auto* op = new TTestOperator(*label, 1, OperatorGs1128);
    // Text the operator has built is shown in place of placeholders, with the output variable's
    // prefix and suffix around it.
    op->outputText = "(01)123";
    label->GetOperators().push_back(op);
    Link(op, {}, {out1});
    TLumoContents out;
    out1->GetDisplayValue(out, false, false);
    EXPECT_EQ(out.narrow(), "[(01)123]");
}

TEST_F(VarFixture, AConcatenationOutputShowsItsInputsWithinItsLength)
{
    TVar* a = Add(1);
    a->Length = 3;
    TVar* b = Add(2);
    b->Length = 4;
    TVar* out = Add(3);
    out->InputType = VarFunctionOutput;
    out->Length = 6;
    auto* conc = new TTestConc(*label, 1);
    // The separator is given as a hexadecimal code, 2D for "-", and counts as one character once
    // decoded.
    conc->Separator = "#2D";
    conc->nVariables = 2;
    conc->VarIDs[0] = 1;
    conc->VarIDs[1] = 2;
    label->GetOperators().push_back(conc);
    Link(conc, {a, b}, {out});
    TLumoContents text;
    out->GetDisplayValue(text, false, false);
    EXPECT_EQ(text.narrow(), "???" "-" "??");
}

TEST_F(VarFixture, TheSampleValueIsTheDefaultOrTheFormatsCharacters)
{
    TVar* v = Add(1, 1);
    v->Length = 3;
    TLumoContents out;
    v->GetSampleValue(out, true);
    ASSERT_EQ(out.length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(out.at(i) >= u'0' && out.at(i) <= u'9');
    v->MultiLine = true;
    v->LineLength = 2;
    v->nLines = 2;
    v->GetSampleValue(out, true);
    // Two lines of 2 with a CR LF between them make 6, so the size follows the lines here and not
    // the length of 3.
    EXPECT_EQ(out.length(), 6);
    EXPECT_EQ(out.substr(2, 2).narrow(), "\r\n");
    // A default value goes before the made-up characters, even for a multi-line variable.
    v->DefaultValue = "42";
    v->GetSampleValue(out, true);
    EXPECT_EQ(out.narrow(), "42");
}

// ---------------------------------------------------------------- describing

TEST_F(VarFixture, DescriptionsListTheVariablesSettings)
{
    auto* p = Add<TPromptVar>(12);
    p->Value = "v";
    p->DefaultValue = "d";
    p->LongName = "Name";
    p->Prefix = "<";
    p->Suffix = ">";
    p->Length = 5;
    p->HasMinValue = true;
    p->MinValue = "1";
    p->Prompt = "Which?";
    p->OutputPicture->Type = PictureList;
    p->OutputPicture->Text = "a,b";
    char buffer[512];
    // The description is appended to what the buffer holds, so it must be a terminated string
    // beforehand.
    std::strcpy(buffer, "Before=1\r\n");
    EXPECT_EQ(p->DescribeForError(buffer, sizeof(buffer), true), 0);
    EXPECT_STREQ(buffer,
                 "Before=1\r\nVarCurrentValue=v\r\nVarDefValue=d\r\nVarID=12\r\nVarName=Name\r\nVarPrefix=<\r\n"
                 "VarSuffix=>\r\nVarLength=5\r\nVarMinValue=1\r\nVarOutputPicture=a,b\r\nVarPrompt=Which?\r\n");

    // Too small: the needed length, and the buffer untouched.
    char small[16];
    std::strcpy(small, "untouched");
    // The qualified call runs TVar's own version, without the prompt line that TPromptVar adds.
    // That is why the full description below needs more room than this one.
    int needed = p->TVar::DescribeForError(small, sizeof(small), false);
    EXPECT_GT(needed, int(sizeof(small)));
    EXPECT_STREQ(small, "untouched");
    EXPECT_GT(p->DescribeForError(small, sizeof(small), false), needed);
    EXPECT_STREQ(small, "untouched");
}

// ---------------------------------------------------------------- printer support

TEST_F(VarFixture, PrinterSupportChecksWhatThePrinterKeeps)
{
    TVar* v = Add(1);
    v->UseCount = 1;
    label->AddObject(new TTestObject(label.get(), ObjectText, v, true), false);
    v->MultiLine = true;
    EXPECT_EQ(v->CheckPrinterSupport(), VarPrinterNoMultiLine);
    v->MultiLine = false;
    // A suffix alone is enough to be refused, with the same code as for a prefix.
    v->Suffix = " kg";
    EXPECT_EQ(v->CheckPrinterSupport(), VarPrinterNoPrefix);
    v->InputType = VarClock; // the printer clock adds its own
    EXPECT_EQ(v->CheckPrinterSupport(), 0);
    v->InputType = VarPlain;
    // The suffix is still set, but a variable that is not used is not held against the printer.
    v->UseCount = 0;
    EXPECT_EQ(v->CheckPrinterSupport(), 0);

    // A concatenation with a line break as separator, evaluated by a printer
    // that keeps variables.
    TVar* in = Add(2);
    TVar* out = Add(3);
    out->InputType = VarFunctionOutput;
    out->UseCount = 1;
    auto* conc = new TTestConc(*label, 1);
    conc->Separator = "\r\n";
    conc->printerEvaluated = true;
    label->GetOperators().push_back(conc);
    Link(conc, {in}, {out});
    // A line break as separator is no problem until the limits say that the printer keeps
    // variables.
    EXPECT_EQ(out->CheckPrinterSupport(), 0);
    TLimitsRecord limits;
    // The limits are a raw byte record, so the flag is written as a 16-bit little-endian number at
    // its offset.
    WriteLE16(limits.Bytes + TLimitsRecord::KeepsVariablesOffset, 1);
    label->GetSVisor().SetLimits(limits);
    EXPECT_EQ(out->CheckPrinterSupport(), VarPrinterLineBreakConcat);
    // The check goes by the separator as it is written: the break given as codes passes, the raw
    // characters do not.
    conc->Separator = "#0D#0A";
    EXPECT_EQ(out->CheckPrinterSupport(), 0);
}

// ---------------------------------------------------------------- pictures of files

TEST_F(VarFixture, APictureFileThatCannotBeReadLeavesNoPicture)
{
    TVar* v = Add(1);
    // A file that can't be read leaves a null picture, so code that uses PictureDib has to allow
    // for null. An empty path ends the same way.
    v->SetPictureFile(testsupport::HomePath("missing.bmp"));
    EXPECT_EQ(v->PictureDib, nullptr);
    v->SetPictureFile("");
    EXPECT_EQ(v->PictureDib, nullptr);
}

} // namespace

}  // namespace t_var_values_test
