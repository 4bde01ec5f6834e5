// Values set from outside by a variable's name, the reset of a label's
// variables to their defaults, values put into objects, the value view,
// object states after a refresh and the fit of a label of variable length.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/objects/TGraphics.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"

namespace t_label_values_test {

using namespace edittest;

namespace {

// Checks how a value travels from a caller into a label's variables and on into its objects, and
// how the label then judges its objects and its own length. The fixtures build on one another: the
// first makes named variables, the next adds recording objects and a label of known size, the last
// adds paper limits. Tests set fields directly, call one label method and compare the fields
// afterwards. The error list and the desktop's view mode outlive a single test, so the code that
// touches them clears or restores them.
class LabelValues : public EditFixture {
protected:
    // The long name is stored as given, blanks included, while the short name is cut to the size
    // of its buffer. Length 20 leaves room for the test values; tests of refused or empty values
    // lower it afterwards.
    TVar* Named(int32_t id, const char* longName, const char* shortName)
    {
        TVar* v = AddVar(id, VarPlain);
        v->LongName = longName;
        std::snprintf(v->Name, sizeof v->Name, "%s", shortName);
        v->Length = 20;
        return v;
    }
};

struct NameCase {
    const char* asked;
    int code;
    const char* articleValue;
};

class ValueByName : public LabelValues, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ValueByName, MatchesTheLongNameWithoutCaseOrBlanks)
{
    // The stored name has blanks around it as well, so the match has to ignore them on both sides.
    // The short name ARTNO, the partial name "Article" and an empty name give 1140 and leave the
    // value empty.
    TVar* article = Named(10001, " Article Number ", "ARTNO");
    EXPECT_EQ(label->SetVariableValueByName(GetParam().asked, TLumoContents("4711"), -9999, -9999), GetParam().code);
    EXPECT_EQ(article->Value.narrow(), GetParam().articleValue);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ValueByName,
    ::testing::Values(NameCase{"Article Number", 0, "4711"}, NameCase{"  article number  ", 0, "4711"},
                      NameCase{"ARTICLE NUMBER", 0, "4711"}, NameCase{"ARTNO", 1140, ""},
                      NameCase{"Article", 1140, ""}, NameCase{"", 1140, ""}));

TEST_F(LabelValues, TheNewestOfTwoEqualNamesIsSet)
{
    // Both names equal "price" once case is ignored. The variable added last takes the value and
    // the search must not go on to the older one, so a change of search order shows here.
    TVar* older = Named(10001, "Price", "P1");
    TVar* newer = Named(10002, "PRICE", "P2");
    EXPECT_EQ(label->SetVariableValueByName("price", TLumoContents("9"), -9999, -9999), 0);
    EXPECT_EQ(newer->Value.narrow(), "9");
    EXPECT_TRUE(older->Value.empty());
}

struct StepCase {
    // The first two fields are passed to the label; the other three are what the variable must
    // hold afterwards. -9999 in either place means "leave as it is", which is why 0 can be a real
    // instruction.
    int step;
    int count;
    int32_t incrementType;
    int32_t stepSize;
    int32_t labels;
};

class ValueStep : public LabelValues, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ValueStep, SetsOrKeepsTheIncrementAndLabelsPerValue)
{
    // The counter starts with direction up, step 3 and 0 labels, so a kept setting can be told
    // from a written one. Step -5 with count 0 gives direction down, size 5 and 1 label: the sign
    // becomes the direction and the count is raised to 1. Step 0 with count 0 turns the increment
    // off but leaves the size 3 and the count 0.
    TVar* counter = Named(10001, "Counter", "C");
    counter->IncrementType = IncrementUp;
    counter->StepInfo.StepInt = 3;
    counter->Count = 0;
    ASSERT_EQ(label->SetVariableValueByName("Counter", TLumoContents("10"), GetParam().step, GetParam().count), 0);
    EXPECT_EQ(counter->IncrementType, GetParam().incrementType);
    EXPECT_EQ(counter->StepInfo.StepInt, GetParam().stepSize);
    EXPECT_EQ(counter->Count, GetParam().labels);
    // Holds in each case, also when step and count are both -9999: setting the value alone makes
    // the variable one that is filled from data.
    EXPECT_EQ(counter->InputType, VarFromData);
}

INSTANTIATE_TEST_SUITE_P(Steps, ValueStep,
                         ::testing::Values(StepCase{-9999, -9999, IncrementUp, 3, 0},
                                           StepCase{0, 0, IncrementNone, 3, 0},
                                           StepCase{-5, 0, IncrementDown, 5, 1},
                                           StepCase{2, 4, IncrementUp, 2, 4}));

TEST_F(LabelValues, ARefusedValueIsReportedWithTheVariable)
{
    // Five characters for a fixed length of 3 must be refused. The value has to stay empty, not be
    // cut to "123".
    TVar* fixed = Named(10001, "Code", "CODE");
    fixed->Length = 3;
    fixed->FixedLength = true;
    // The error list is shared by the whole program, so entries left by earlier code would
    // otherwise be counted here.
    ExtLumoError().Clear();
    EXPECT_NE(label->SetVariableValueByName("Code", TLumoContents("12345"), -9999, -9999), 0);
    const int entries = ExtLumoError().GetCodeCount();
    ASSERT_GT(entries, 0);
    int32_t code = 0;
    TLumoContents text;
    // Entries are numbered from 0 and the latest is the last, hence entries - 1. Reading it before
    // the count was known to be above 0 would ask for entry -1.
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
    // The inputs that are typed, prompted or delivered from outside go back to their default.
    // Those worked out elsewhere, such as clocks, function results and database fields, keep
    // "NOW".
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
    // The 1 is no count of variables: three of these eight are reset.
    EXPECT_EQ(label->ResetVariableValues(), 1);
    for (size_t i = 0; i < vars.size(); ++i) {
        EXPECT_EQ(vars[i]->Value.narrow(), kinds[i].reset ? "DEF" : "NOW") << i;
        // The placeholder mark goes with the reset, so a variable that keeps its value must not be
        // marked either.
        EXPECT_EQ(vars[i]->PlaceholderQueued, kinds[i].reset) << i;
    }
}

// ---------------------------------------------------------------- values into objects

// An object that keeps the texts it was given and answers the print check
// as told.
class TRecordingObject : public TObject {
public:
    // The base class takes a position and a size, so the rectangle's right and bottom are turned
    // into width and height. NeedsRecalc is cleared so that the object starts with no
    // recalculation pending.
    TRecordingObject(TLabel* label, int32_t id, RECT r, uint32_t type = ObjectText)
        : TObject(label, id, r.left, r.top, r.right - r.left, r.bottom - r.top)
    {
        Type = type;
        NeedsRecalc = 0;
    }
    // Given grows by one with each call, which lets a test tell "not called" from "called with an
    // empty text". Text holds the latest value and decides IsEmpty; a test may also set it
    // directly, and then Given stays empty.
    bool SetContents(const TLumoContents& value, int, int) override
    {
        Given.push_back(value.narrow());
        Text = value;
        return true;
    }
    bool IsEmpty() override { return Text.empty(); }
    bool CannotPrintCheck() override { return CannotPrint; }
    std::vector<std::string> Given;
    TLumoContents Text;
    bool CannotPrint = false;
};

class ObjectValues : public LabelValues {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the label's settings are written right after
        // it. The view mode is a program-wide setting, so it is saved here and put back in
        // TearDown.
        LabelValues::SetUp();
        savedViewMode = DeskTop.VariableViewMode;
        label->Settings.LabelSize = TSizePair{10000, 5000};
    }
    void TearDown() override
    {
        DeskTop.VariableViewMode = savedViewMode;
        LabelValues::TearDown();
    }
    // Makes an object, adds it to the label and, if a variable is given, binds it and records the
    // variable's id. The units are then derived from the rectangle, so they agree with it until a
    // test moves them apart on purpose.
    TRecordingObject* Object(int32_t id, RECT r, TVar* var = nullptr, uint32_t type = ObjectText)
    {
        auto* o = new TRecordingObject(label.get(), id, r, type);
        label->AddObject(o, false);
        if (var) {
            Bind(o, var);
            o->VarId = var->ID;
        }
        o->UnitsFromRect();
        return o;
    }
    int32_t savedViewMode = 0;
};

TEST_F(ObjectValues, BoundObjectsReceiveTheDisplayTextRichTextsOnlyInTheValueView)
{
    for (int mode : {0, 1}) {
        DeskTop.VariableViewMode = mode;
        // (already in that view: entering the value view would refill the
        // design values)
        label->DataMode = mode;
        // Both passes use the same label, so the ids are shifted by the mode: variables 10001 and
        // 10002, objects 1 to 3 and 11 to 13. The checks look at the objects of the current pass,
        // whose Given lists start empty.
        TVar* var = Named(10001 + mode, "Article", "ART");
        var->DesignValue = "A-17";
        TVar* silent = Named(10101 + mode, "Empty", "EMP");
        silent->Length = 0;
        silent->DesignValue = "never shown";
        auto* text = Object(1 + 10 * mode, RECT{100, 100, 900, 400}, var);
        auto* rich = Object(2 + 10 * mode, RECT{100, 500, 900, 900}, var, ObjectRichText);
        auto* zero = Object(3 + 10 * mode, RECT{100, 1000, 900, 1400}, silent);
        label->ApplyVariableValues(nullptr, true, false);
        ASSERT_EQ(text->Given.size(), 1u) << mode;
        EXPECT_EQ(text->Given[0] == "A-17", mode == 1) << "the design value shows only in the value view";
        EXPECT_EQ(rich->Given.size(), mode == 1 ? 1u : 0u) << mode;
        ASSERT_EQ(zero->Given.size(), 1u) << mode;
        EXPECT_EQ(zero->Given[0], "") << "a variable of length 0 gives an empty text";
        EXPECT_EQ(label->DataMode, mode);
    }
}

TEST_F(ObjectValues, SuppressedApplicationChangesNothing)
{
    TVar* var = Named(10001, "Article", "ART");
    auto* text = Object(1, RECT{100, 100, 900, 400}, var);
    // With the switch set, the call must return before it records a view: DataMode is still -1
    // afterwards.
    label->SuppressValueApplication = true;
    label->ApplyVariableValues();
    EXPECT_TRUE(text->Given.empty());
    EXPECT_EQ(label->DataMode, -1);
}

TEST_F(ObjectValues, TheValueViewIsFilledOnceWhenItIsEntered)
{
    // DataMode is left alone here, unlike in the test above, so the first application really
    // enters the value view and fills the design values.
    DeskTop.VariableViewMode = 1;
    auto* asked = new TPromptVar(label.get(), 10001);
    asked->InputType = VarPrompted;
    // The prompt type makes the difference between the two prompted variables: this one shows its
    // default, while the one without a prompt type set gets an empty text although it has a
    // default too.
    asked->PromptType = 1;
    asked->DefaultValue = "default";
    asked->Length = 20;
    label->GetVariables().Add(asked);
    auto* quiet = new TPromptVar(label.get(), 10002);
    quiet->InputType = VarPrompted;
    quiet->DefaultValue = "hidden";
    quiet->Length = 20;
    label->GetVariables().Add(quiet);
    TVar* outside = Named(10003, "Outside", "OUT");
    outside->InputType = VarFromData;
    outside->Value = "from outside";
    TVar* plain = Named(10004, "Plain", "PL");
    plain->DesignValue = "stale";

    label->ApplyVariableValues(nullptr, true, false);
    EXPECT_EQ(asked->DesignValue.narrow(), "default");
    EXPECT_EQ(quiet->DesignValue.narrow(), "");
    EXPECT_EQ(outside->DesignValue.narrow(), "from outside");
    EXPECT_EQ(plain->DesignValue.narrow(), "");

    // The view is already the value view now, so a second fill would wipe what was typed, just as
    // the first one wiped "stale".
    plain->DesignValue = "typed since";
    label->ApplyVariableValues(nullptr, true, false);
    EXPECT_EQ(plain->DesignValue.narrow(), "typed since") << "applying again does not refill";
}

// ---------------------------------------------------------------- refresh

TEST_F(ObjectValues, RefreshSetsStatesAndFlagTexts)
{
    // The message text must be loaded before the refresh, because the object outside the label
    // takes its error text from here.
    module = std::make_unique<TLanguageModule>("7575=Outside the label\n9205=Picture file missing\n", "RESTST");
    CurrentLanguageModule = module.get();
    struct Case {
        const char* name;
        RECT rect;
        uint32_t type;
        int32_t stateBefore;
        bool cannotPrint;
        int32_t state;
        const char* text;
    };
    // The label is 10000 by 5000 and its edges belong to it: a right side of 10000 is inside,
    // 10001 is out. Type 320 is not held to these bounds. A normal result clears the old text
    // "kept", a failed print check leaves it, and an object marked as not printed keeps both state
    // and text although it is outside and would fail the check.
    const Case cases[] = {
        {"inside", {100, 100, 900, 900}, ObjectText, ObjectStateError, false, ObjectStateNormal, ""},
        {"touchesTheEdges", {0, 10, 10000, 5000}, ObjectText, ObjectStateNormal, false, ObjectStateNormal, ""},
        {"oneUnitOut", {9000, 100, 10001, 900}, ObjectText, ObjectStateNormal, false, ObjectStateError,
         "Outside the label"},
        {"unboundedType", {9000, 100, 10001, 900}, 320, ObjectStateNormal, false, ObjectStateNormal, ""},
        {"cannotPrint", {100, 100, 900, 900}, ObjectText, ObjectStateNormal, true, ObjectStateError, "kept"},
        {"notChecked", {9000, 100, 20000, 900}, ObjectText, ObjectStateNotPrinted, true, ObjectStateNotPrinted,
         "kept"},
    };
    std::vector<TRecordingObject*> objects;
    int32_t id = 1;
    for (const Case& c : cases) {
        auto* o = Object(id++, c.rect, nullptr, c.type);
        o->State = c.stateBefore;
        o->CannotPrint = c.cannotPrint;
        o->ErrorText = "kept";
        objects.push_back(o);
    }
    label->RefreshObjects();
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->State, cases[i].state) << cases[i].name;
        EXPECT_EQ(objects[i]->ErrorText, cases[i].text) << cases[i].name;
    }
}

TEST_F(ObjectValues, UnitsAreDerivedAgainOnlyWhenTheyDriftMoreThanFivePercent)
{
    struct Case {
        const char* name;
        RECT rect;
        int unitX;
        bool recomputed;
    };
    // The unit is compared with the left edge: 1040 against 1000 is off by 4 percent and stays,
    // 1060 is off by 6 percent and is derived again. At a left edge of 0 even 3000 is left alone.
    const Case cases[] = {
        {"atLeftZero", {0, 1000, 500, 1500}, 3000, false},
        {"fourPercent", {1000, 1000, 1500, 1500}, 1040, false},
        {"sixPercent", {1000, 1000, 1500, 1500}, 1060, true},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array gives the index, so the ids run from 1. This
        // needs the loop variable to be a reference.
        auto* o = Object(int32_t(&c - cases) + 1, c.rect);
        o->UnitX.SetIntValue(c.unitX);
        label->RefreshObjects();
        EXPECT_EQ(o->UnitX.GetIntValue() != c.unitX, c.recomputed) << c.name;
    }
}

// ---------------------------------------------------------------- variable length

class VariableLength : public ObjectValues {
protected:
    void SetUp() override
    {
        // The base set-up gives the label 10000 by 5000, so the smaller sizes have to be written
        // after it.
        ObjectValues::SetUp();
        TLabelSettings& s = label->Settings;
        s.VariableLength = true;
        s.LabelSize = TSizePair{5000, 3000};
        s.PaperSize = TSizePair{5000, 3000};
        s.PaperSize2 = TSizePair{5000, 3000};
        s.PhysicalSize = TSizePair{5000, 3000};
        s.LabelOffset = TSizePair{0, 0};
        s.MinPaperY = 500;
        s.MaxPaperY = 20000;
        s.LabelEndSpace = 200;
    }
};

TEST_F(VariableLength, TheLengthFollowsTheLastObjectWithinThePaperLimits)
{
    struct Case {
        const char* name;
        int32_t bottom;
        int32_t maxPaper;
        bool interactive;
        bool changed;
        int32_t length;
    };
    // The length is the bottom of the last object plus the end space of 200: 6000 gives 6200, and
    // 2800 gives the present 3000, which counts as no change. 100 gives 300 and is raised to the
    // smallest paper, 500. 30000 gives 30200, above the limit of 20000, and the fit is given up
    // with the old length kept.
    const Case cases[] = {
        {"grows", 6000, 20000, true, true, 6200},
        {"shrinks", 1000, 20000, true, true, 1200},
        {"sameLength", 2800, 20000, true, false, 3000},
        {"belowTheSmallestPaper", 100, 20000, true, true, 500},
        {"tooLongInTheDesignView", 30000, 20000, true, false, 3000},
    };
    for (const Case& c : cases) {
        // Each case needs the starting length of 3000 again; the 6200 left by the first case would
        // make the later expectations meaningless.
        SetUp();
        label->Settings.MaxPaperY = c.maxPaper;
        // The text is set directly because an empty object would be passed over in the search for
        // the last one.
        Object(1, RECT{100, 0, 900, c.bottom})->Text = "x";
        EXPECT_EQ(label->FitVariableLength(c.interactive), c.changed) << c.name;
        EXPECT_EQ(label->Settings.LabelSize.Y, c.length) << c.name;
        if (c.changed) {
            EXPECT_EQ(label->Settings.PaperSize.Y, c.length) << c.name;
            EXPECT_EQ(label->Settings.PhysicalSize.Y, label->Settings.PaperSize.Y) << c.name;
            // The printer's device mode counts the paper length in tenths of a millimetre and the
            // label in hundredths: 6200 becomes 620.
            EXPECT_EQ(label->GetPrinter().GetDevMode().dmPaperLength, label->Settings.PaperSize.Y / 10) << c.name;
            EXPECT_EQ(label->Settings.SizeChangedByFit, 1) << c.name;
        }
        TearDown();
    }
}

TEST_F(VariableLength, EmptyObjectsAndFixedLabelsKeepTheirSize)
{
    Object(1, RECT{100, 0, 900, 6000}); // empty: does not count
    EXPECT_EQ(label->FindLastContentObject(), nullptr);
    EXPECT_FALSE(label->FitVariableLength(true));
    EXPECT_EQ(label->Settings.LabelSize.Y, 3000);
    // This object has text and would stretch the label to 6200, so the size stays at 3000 solely
    // because the variable length is switched off.
    Object(2, RECT{100, 0, 900, 6000})->Text = "x";
    label->Settings.VariableLength = false;
    EXPECT_FALSE(label->FitVariableLength(true));
    EXPECT_EQ(label->Settings.LabelSize.Y, 3000);
}

} // namespace

}  // namespace t_label_values_test
