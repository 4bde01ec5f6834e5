// Values set from outside by a variable's name, and the reset of a label's
// variables to their defaults.
#include "tests/designer/document/EditingTestSupport.h"

#include "designer/shell/services/TExtLumoError.h"
#include "designer/variables/TVar.h"

using namespace edittest;

namespace {

class LabelValues : public EditFixture {
protected:
    // The short name is cut to fit its fixed array, always with an ending zero. A length of 20
    // leaves room for the values these tests set, unless a test lowers it.
    TVar* Named(int32_t id, const char* longName, const char* shortName)
    {
        TVar* v = AddVar(id, VarPlain);
        v->LongName = longName;
        std::snprintf(v->Name, sizeof v->Name, "%s", shortName);
        v->Length = 20;
        return v;
    }
};

// One asked name, the answer expected for it, and the value the article variable must hold
// afterwards.
struct NameCase {
    const char* asked;
    int code;
    const char* articleValue;
};

class ValueByName : public LabelValues, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ValueByName, MatchesTheLongNameWithoutCaseOrBlanks)
{
    TVar* article = Named(10001, " Article Number ", "ARTNO");
    // Passing -9999 for step and count leaves the variable's increment and labels per value as
    // they are.
    EXPECT_EQ(label->SetVariableValueByName(GetParam().asked, TLumoContents("4711"), -9999, -9999), GetParam().code);
    EXPECT_EQ(article->Value.narrow(), GetParam().articleValue);
}

// The stored name has blanks around it and still matches. The short name ARTNO, the partial name
// Article and an empty name all give 1140 and leave the value empty.
INSTANTIATE_TEST_SUITE_P(
    Names, ValueByName,
    ::testing::Values(NameCase{"Article Number", 0, "4711"}, NameCase{"  article number  ", 0, "4711"},
                      NameCase{"ARTICLE NUMBER", 0, "4711"}, NameCase{"ARTNO", 1140, ""},
                      NameCase{"Article", 1140, ""}, NameCase{"", 1140, ""}));

// The names differ only in case, so both match; the variable added last takes the value and the
// older one stays empty.
TEST_F(LabelValues, TheNewestOfTwoEqualNamesIsSet)
{
    TVar* older = Named(10001, "Price", "P1");
    TVar* newer = Named(10002, "PRICE", "P2");
    EXPECT_EQ(label->SetVariableValueByName("price", TLumoContents("9"), -9999, -9999), 0);
    EXPECT_EQ(newer->Value.narrow(), "9");
    EXPECT_TRUE(older->Value.empty());
}

// The first two fields are the arguments passed in, the other three the state expected afterwards.
struct StepCase {
    int step;
    int count;
    int32_t incrementType;
    int32_t stepSize;
    int32_t labels;
};

class ValueStep : public LabelValues, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ValueStep, SetsOrKeepsTheIncrementAndLabelsPerValue)
{
    TVar* counter = Named(10001, "Counter", "C");
    // The starting state of up, 3 and 0 is what a case must show again wherever an argument leaves
    // a setting alone.
    counter->IncrementType = IncrementUp;
    counter->StepInfo.StepInt = 3;
    counter->Count = 0;
    ASSERT_EQ(label->SetVariableValueByName("Counter", TLumoContents("10"), GetParam().step, GetParam().count), 0);
    EXPECT_EQ(counter->IncrementType, GetParam().incrementType);
    EXPECT_EQ(counter->StepInfo.StepInt, GetParam().stepSize);
    EXPECT_EQ(counter->Count, GetParam().labels);
    EXPECT_EQ(counter->InputType, VarFromData);
}

// A step of 0 turns the increment off but keeps the size 3. A step of -5 is split into the
// direction down and the size 5, and its count of 0 becomes 1 label per value.
INSTANTIATE_TEST_SUITE_P(Steps, ValueStep,
                         ::testing::Values(StepCase{-9999, -9999, IncrementUp, 3, 0},
                                           StepCase{0, 0, IncrementNone, 3, 0},
                                           StepCase{-5, 0, IncrementDown, 5, 1},
                                           StepCase{2, 4, IncrementUp, 2, 4}));

TEST_F(LabelValues, ARefusedValueIsReportedWithTheVariable)
{
    TVar* fixed = Named(10001, "Code", "CODE");
    // Five characters cannot fit a fixed length of 3, so the value is refused and the variable
    // keeps its empty one.
    fixed->Length = 3;
    fixed->FixedLength = true;
    ExtLumoError().Clear();
    EXPECT_NE(label->SetVariableValueByName("Code", TLumoContents("12345"), -9999, -9999), 0);
    const int entries = ExtLumoError().GetCodeCount();
    ASSERT_GT(entries, 0);
    int32_t code = 0;
    TLumoContents text;
    // The refusal is looked up as the last entry, so earlier entries of the same call do not
    // matter.
    ExtLumoError().GetEntry(code, text, entries - 1);
    EXPECT_EQ(code, 1095);
    EXPECT_TRUE(fixed->Value.empty());
    ExtLumoError().Clear();
}

TEST_F(LabelValues, ResetGivesDefaultsBackExceptToComputedVariables)
{
    struct Kind {
        int32_t inputType;
        bool reset;
    };
    const Kind kinds[] = {{VarPlain, true},         {VarPrompted, true},     {VarFromData, true},
                          {VarClock, false},        {VarPrinterClock, false}, {VarFunctionOutput, false},
                          {VarDatabase, false},     {VarRichText, false}};
    std::vector<TVar*> vars;
    int32_t id = 10001;
    for (const Kind& kind : kinds) {
        TVar* v = Named(id, ("V" + std::to_string(id)).c_str(), "V");
        ++id;
        v->InputType = kind.inputType;
        v->DefaultValue = "DEF";
        v->Value = "NOW";
        vars.push_back(v);
    }
    // The answer is 1 although three variables are reset, so it is not their number.
    EXPECT_EQ(label->ResetVariableValues(), 1);
    for (size_t i = 0; i < vars.size(); ++i) {
        EXPECT_EQ(vars[i]->Value.narrow(), kinds[i].reset ? "DEF" : "NOW") << i;
        // The placeholder is queued for exactly the variables that got their default back.
        EXPECT_EQ(vars[i]->PlaceholderQueued, kinds[i].reset) << i;
    }
}

} // namespace
