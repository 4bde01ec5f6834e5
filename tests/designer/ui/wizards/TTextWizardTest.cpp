// The text wizard: where it opens and how Back walks home, the page flow,
// the counter sample, font sizes snapped to a printer font's heights, the
// Finish checks in their order, what keeps the printer from keeping a
// counter or a clock, and the variable a finished wizard leaves.
#include "designer/ui/wizards/TTextWizard.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/SpecialCharacters.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TEuroOperator.h"
#include "designer/model/variables/TFPPicture.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/ui/variables/TLumoEdit.h"
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TObjectWizards.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/TMenu.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <typeinfo>

namespace t_text_wizard_test {

namespace {

using R = TVariablePagesRecord;

// Shared fixture: a label with two formats and one text, numbered 7, which each test hands to a
// wizard. Tests either call LoadRecords and set the records directly, or create the dialog and
// drive its controls through the execute hook.
class TextWizard : public fwtest::FrameworkTest {
protected:
    // The base fixture is set up first, before any label or text object is made.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(2540, 2540);
        // Format 0 takes every character and may count; format 1 takes digits alone. The ids
        // matter later: a counter starting at "A1" is expected to end up with format 0.
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        any->CanIncrement = true;
        auto digits = std::make_unique<TFormat>(1, TLumoContents("Numeric"));
        digits->AllowNone();
        // The cast to uint8_t gives Allow an unsigned character code; the loop adds the ten digits
        // to a format that AllowNone has just emptied.
        for (char c = '0'; c <= '9'; ++c)
            digits->Allow(uint8_t(c));
        label->GetFormats().push_back(std::move(any));
        label->GetFormats().push_back(std::move(digits));
        // The fixture keeps a plain pointer and does not delete the text itself; the label holds
        // it once AddObject has run.
        text = new TText(label.get(), 7, 10, 10);
        text->Name = "Price";
        // The contents "old" are a marker: a refused Finish must leave them as they are.
        text->Contents = "old";
        label->AddObject(text, false);
    }
    // The execute hook is cleared first because the lambdas put there capture locals of the test
    // that has just ended. The label goes before the base fixture is torn down.
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        label.reset();
        FrameworkTest::TearDown();
    }
    // Adds a prompted variable to the label without binding it to anything, so its UseCount is
    // left as constructed. With an increment other than IncrementNone the same class serves as a
    // counter.
    TPromptVar* AddPrompted(int id, int increment)
    {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->IncrementType = increment;
        v->DefaultValue = "5";
        v->Prompt = "How many?";
        label->GetVariables().Add(v);
        return v;
    }
    // Pointer, id and use count are set together. The count decides what Finish does with a
    // replaced variable: one used by this text alone is removed, one with a further user stays.
    void BindText(TVar* v)
    {
        text->Var = v;
        text->VarId = v->ID;
        ++v->UseCount;
    }
    std::unique_ptr<TLabel> label;
    TText* text = nullptr;
    testsupport::TMessageRecorder messages;
};

// ---------------------------------------------------------------- start page

struct StartCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    int variable; // 0 none, 1 prompted, 2 counter, 3 date
    bool isNew;
    // Passed to SetToolSubKind. In the table 0 leads to the kind page, 1 to the prompted page, 2
    // to the counter page, and 3 and 4 to the date and time page.
    int subKind;
    int page;
    // The pages Back returns to, oldest first. {0, 1} means the first Back shows page 1 and the
    // second page 0.
    std::vector<int> history;
};

// Adds the table row to the fixture, so each case starts with a fresh label and text.
class TextWizardStart : public TextWizard, public ::testing::WithParamInterface<StartCase> {};

// The start page is asked for once before Create and compared again with CurrentPage afterwards,
// so the computed page and the page really opened must agree.
TEST_P(TextWizardStart, OpensOnThePageOfItsVariableAndBackWalksHome)
{
    const StartCase& c = GetParam();
    // Prompted text and counter differ here by IncrementType alone; both are TPromptVar objects
    // with id 3.
    if (c.variable == 1 || c.variable == 2)
        BindText(AddPrompted(3, c.variable == 2 ? IncrementUp : IncrementNone));
    if (c.variable == 3) {
        auto* clock = new TClockVar(label.get());
        clock->ID = 4;
        clock->InputType = VarClock;
        // Format 6 marks a date. The tests below expect the same 6 on a finished date and 7 on a
        // finished time.
        clock->FormatID = 6;
        label->GetVariables().Add(clock);
        BindText(clock);
    }
    TTextWizard wizard(nullptr, label.get(), text, c.isNew);
    // The tool's kind has to be set before the start page is computed and the dialog is created,
    // since both depend on it.
    wizard.SetToolSubKind(c.subKind);
    EXPECT_EQ(wizard.GetStartPage(), c.page);
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.CurrentPage, c.page);
    EXPECT_EQ(wizard.GetHistory(), c.history);
    // The current page number alone would not show that the page is on display, so its widget is
    // checked too.
    EXPECT_EQ(wizard.GetPage(c.page)->GetWidget()->isHidden(), false);
}

// An existing text opens on its variable's page with just page 0 behind it. A new text with a kind
// from the tool has passed the kind page too: newDate opens on 5 with {0, 1}. A new plain text
// opens on page 1 itself, so its history is {0}.
INSTANTIATE_TEST_SUITE_P(
    Variables, TextWizardStart,
    ::testing::Values(StartCase{"fixedText", 0, false, 0, 0, {}},
                      StartCase{"counterWithoutIncrementIsPrompted", 1, false, 0, 2, {0}},
                      StartCase{"counter", 2, false, 0, 3, {0}}, StartCase{"date", 3, false, 0, 5, {0}},
                      StartCase{"newPlainText", 0, true, 0, 1, {0}},
                      StartCase{"newPrompted", 0, true, 1, 2, {0, 1}},
                      StartCase{"newCounter", 0, true, 2, 3, {0, 1}},
                      StartCase{"newDate", 0, true, 3, 5, {0, 1}}, StartCase{"newTime", 0, true, 4, 5, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks the {0, 1} history for real: from page 5 Back gives page 1, and Back again gives page 0.
TEST_F(TextWizard, NewDateTextBacksUpThroughTheKindPage)
{
    TTextWizard wizard(nullptr, label.get(), text, true);
    wizard.SetToolSubKind(3);
    ASSERT_TRUE(wizard.Create());
    // Creating the wizard turns tool kind 3 into the record's kind and also fills the picture list
    // for it; the two fields are tracked apart and must match.
    EXPECT_EQ(wizard.Var.VarKind, R::Date);
    EXPECT_EQ(wizard.Var.ListKind, R::Date) << "the list holds date pictures";
    wizard.PrevClicked();
    EXPECT_EQ(wizard.CurrentPage, 1);
    wizard.PrevClicked();
    EXPECT_EQ(wizard.CurrentPage, 0);
}

// The dialog is not created here: the next page follows from the General and Var records, so
// setting the fields is enough.
TEST_F(TextWizard, PageFlowFollowsTheChosenKind)
{
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.General.Variable = false;
    // Returning 0 stands for "no next page"; page 0 is the first page and is not a target of Next.
    EXPECT_EQ(wizard.GetNextPage(0), 0) << "a fixed text has no next page";
    EXPECT_FALSE(wizard.CanGoNext());
    wizard.General.Variable = true;
    EXPECT_EQ(wizard.GetNextPage(0), 1);
    // The kind page branches: a counter goes to 3, a prompted text to 2, and date and time share
    // page 5.
    const std::pair<R::Kind, int> kinds[] = {{R::Counter, 3}, {R::Prompted, 2}, {R::Date, 5}, {R::Time, 5}};
    for (auto [kind, page] : kinds) {
        wizard.Var.VarKind = kind;
        EXPECT_EQ(wizard.GetNextPage(1), page) << kind;
    }
    // A counter takes one page more than the others: 3, then 4, then 6.
    EXPECT_EQ(wizard.GetNextPage(3), 4);
    // The branches meet again: pages 2, 4 and 5 each lead to page 6.
    for (int page : {2, 4, 5})
        EXPECT_EQ(wizard.GetNextPage(page), 6) << page;
}

// ---------------------------------------------------------------- samples and helpers

TEST_F(TextWizard, CounterSampleShowsTenValues)
{
    // The sample is made from the record and the label, so no wizard is needed.
    R r;
    r.VarKind = R::Counter;
    r.StartValue = "8";
    r.Step = 2;
    // Ten values from start 8 with step 2: the last is 8 + 9 * 2 = 26.
    EXPECT_EQ(MakeCounterSample(label.get(), r, false), "8, 10, 12, 14, 16, 18, 20, 22, 24, 26");
    // RollOverLimit is still empty, so there is no range to count in and the sample is blank.
    r.RollOver = true;
    EXPECT_EQ(MakeCounterSample(label.get(), r, false), "") << "roll-over without a limit";
    r.RollOver = false;
    EXPECT_EQ(MakeCounterSample(label.get(), r, true), "") << "fixed text";
    // The record still holds a start value and step, but they count for nothing once the kind is
    // not a counter.
    r.VarKind = R::Prompted;
    EXPECT_EQ(MakeCounterSample(label.get(), r, false), "");
}

// SnapPointSize takes the requested size and the heights a printer font has. Requests outside the
// list go to its nearer end: 10 gives 60 and 120 gives 100.
TEST(TextWizardHelpers, FontSizeSnapsToThePrinterFontsHeights)
{
    const std::vector<int> heights = {60, 80, 100};
    // Between two heights the result depends on the request: 73 moves up to 80, while 84 is kept
    // although it is not in the list. An exact height such as 80 stays.
    const std::pair<int, int> cases[] = {{73, 80}, {84, 84}, {10, 60}, {120, 100}, {80, 80}};
    for (auto [request, expected] : cases)
        EXPECT_EQ(SnapPointSize(request, heights), expected) << request;
    // With no heights to choose from the request comes back unchanged.
    EXPECT_EQ(SnapPointSize(73, {}), 73);
}

// The length is the width of the whole picture, separators included, not the number of digits.
TEST(TextWizardHelpers, CurrencyPictureGroupsFromTheRight)
{
    struct Case {
        int length;
        char decimal, thousands;
        const char* picture;
    };
    // Length 10 leaves seven places before ".99", filled as "999,999". Length 7 leaves four, where
    // a separator would come first, so the place takes a digit: "9999.99". Length 8 leaves five
    // and has room for "9.999". Length 3 holds just the decimals.
    const Case cases[] = {{10, '.', ',', "999,999.99"}, {7, '.', ',', "9999.99"}, {6, '.', ',', "999.99"},
                          {8, ',', '.', "9.999,99"},     {14, ',', '.', "999.999.999,99"}, {3, '.', ',', ".99"}};
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyNumberPicture(c.length, c.decimal, c.thousands), c.picture) << c.length;
}

// FilterTextForFormat changes the text in place and returns whether a character was dropped.
TEST(TextWizardHelpers, FilteringKeepsLineBreaksUntilSomethingIsDropped)
{
    TFormat digits(1, TLumoContents("Numeric"));
    digits.AllowNone();
    for (char c = '0'; c <= '9'; ++c)
        digits.Allow(uint8_t(c));
    struct Case {
        const char* in;
        const char* out;
        bool dropped;
    };
    // "1a2\r\n3" loses its letter but keeps the break, as both lines still hold something. In
    // "ab\r\n12" the first line is emptied and its break goes with it, leaving "12". With both
    // lines emptied nothing remains, not even the break.
    const Case cases[] = {{"12\r\n34", "12\r\n34", false},
                          {"1a2\r\n3", "12\r\n3", true},
                          {"ab\r\n12", "12", true},
                          {"ab\r\ncd", "", true}};
    for (const Case& c : cases) {
        TLumoContents text(c.in);
        // The filter must run before the text is compared, because this call is what changes it.
        EXPECT_EQ(FilterTextForFormat(text, digits), c.dropped) << c.in;
        EXPECT_EQ(text.narrow(), c.out) << c.in;
    }
}

// ---------------------------------------------------------------- finish

struct MissingCase {
    // Test name suffix, as in the start page table.
    const char* name;
    bool variable;
    R::Kind kind;
    const char* start;
    bool rollOver;
    bool counterPrompt;
    // The number of the message Finish is expected to show.
    int message;
    // The dialog item FindMissingEntry reports as the place of the missing entry.
    int control;
};

// Runs the one test body below for each row of missing entries.
class TextWizardMissing : public TextWizard, public ::testing::WithParamInterface<MissingCase> {};

// Checks the finding twice: FindMissingEntry returns message and control without showing anything,
// then CanClose shows that one message and refuses.
TEST_P(TextWizardMissing, FinishNamesTheFirstMissingEntry)
{
    const MissingCase& c = GetParam();
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.General.Variable = c.variable;
    // A variable text gets "x" here so that an empty fixed text cannot be what is reported.
    wizard.General.FixedText = c.variable ? "x" : "";
    wizard.Var.VarKind = c.kind;
    // The prompt is empty in every case. It counts as missing just where a prompt is asked for and
    // no earlier check has failed.
    wizard.Var.PromptText = u"";
    wizard.Var.StartValue = c.start;
    wizard.Var.RollOver = c.rollOver;
    wizard.Var.CounterPrompt = c.counterPrompt;
    // Starts at -1, so a control that was not filled in shows up as a mismatch.
    int control = -1;
    EXPECT_EQ(wizard.FindMissingEntry(control), c.message);
    EXPECT_EQ(control, c.control);
    // A refused Finish must not touch the text: neither its variable nor its contents may change.
    TVar* before = text->Var;
    EXPECT_FALSE(wizard.CanClose());
    EXPECT_EQ(messages.Numbers(), std::vector<int>{c.message});
    EXPECT_EQ(text->Var, before);
    EXPECT_EQ(text->Contents.narrow(), "old");
}

// The rows show the order for a counter. Without start value, limit and prompt, 1201 for the start
// value wins. With a start value the missing limit gives 1258, and without roll-over the missing
// prompt gives 1200. That prompt is reported at control 303, while a prompted text's is at 315.
INSTANTIATE_TEST_SUITE_P(
    Entries, TextWizardMissing,
    ::testing::Values(MissingCase{"emptyFixedText", false, R::None, "1", false, false, 1010, 115},
                      MissingCase{"promptWithoutText", true, R::Prompted, "1", false, false, 1200, 315},
                      MissingCase{"counterWithoutStart", true, R::Counter, "", true, true, 1201, 314},
                      MissingCase{"rollOverWithoutLimit", true, R::Counter, "1", true, true, 1258, 336},
                      MissingCase{"counterPromptWithoutText", true, R::Counter, "1", false, true, 1200, 303},
                      MissingCase{"dateWithoutPicture", true, R::Date, "1", false, false, 1202, 316}),
    [](const auto& info) { return std::string(info.param.name); });

// A printer counter asks for more than the driver offers in several ways at once; Finish must
// gather every reason into one message instead of stopping at the first.
TEST_F(TextWizard, PrinterCounterDetailsAreAllCollected)
{
    label->Settings.LabelCount.X = 2;
    label->GetSVisor().SetCounterRecord(2, 5, 9999, 1, 6); // kind, step, count, slots, longest
    text->PrinterElementFlags = 1; // the font prints printer counters, no prefix
    text->PrinterFont = true;
    text->PrinterSideVariable = true;
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Counter;
    wizard.Var.Format = R::Numeric;
    wizard.Var.FormatChosen = true;
    // Length 8 exceeds the record's longest of 6 and step 9 differs from its 5. Roll-over and a
    // prefix are asked for as well.
    wizard.Var.CounterLength = 8;
    wizard.Var.Step = 9;
    wizard.Var.RollOver = true;
    wizard.Var.RollOverLimit = "99";
    wizard.Var.Prefix = "No ";
    wizard.Var.PrinterElement = true;
    ASSERT_TRUE(wizard.CanUsePrinterVariable() == false); // longer than the driver's counters
    // The vectors are compared element by element, so the order of the reasons is fixed as well as
    // their set.
    EXPECT_EQ(wizard.PrinterCounterProblems(), (std::vector<int>{1342, 1338, 1340, 1346, 15041, 1341}));
    EXPECT_FALSE(wizard.CanClose());
    // One message, 1335, carries the six reasons as its codes; they are not shown one after
    // another.
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].number, 1335);
    EXPECT_EQ(messages.Shown[0].codes.size(), 6u);
    EXPECT_FALSE(wizard.Var.PrinterElement) << "a second Finish makes an ordinary counter";
    EXPECT_TRUE(text->PrinterSideVariable) << "a refused Finish leaves the text as it was";
    // The refusal has switched PrinterElement off, so the same entries now pass as a counter run
    // by the program, and the text's printer flag is cleared with it.
    EXPECT_TRUE(wizard.CanClose());
    EXPECT_FALSE(text->PrinterSideVariable);
    ASSERT_NE(text->Var, nullptr);
    EXPECT_EQ(text->Var->IncrementType, IncrementUp);
}

// Tests both sides of the limit with the prefix alone: 32 characters are refused with message
// 1528, and 31 are accepted.
TEST_F(TextWizard, PrinterClockTakesAtMost31CharactersAroundIt)
{
    std::vector<std::string> none;
    label->GetSVisor().SetClockCaps(0x1 | 0x2 | 0x4, none, {"DD.MM.YY"});
    text->PrinterFont = true;
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Date;
    wizard.Var.PrinterElement = true;
    // The picture must be one the driver listed in SetClockCaps above; index 0 selects it.
    wizard.Var.PrinterPictures.Fill({"DD.MM.YY"}, 0);
    wizard.Var.Prefix = std::string(32, 'p');
    EXPECT_FALSE(wizard.CanClose());
    EXPECT_EQ(messages.Numbers(), std::vector<int>{1528});
    // Set again because a refused Finish can switch the printer element off, as the counter test
    // shows. Otherwise the second try could pass as an ordinary clock.
    wizard.Var.PrinterElement = true;
    wizard.Var.Prefix = std::string(31, 'p');
    EXPECT_TRUE(wizard.CanClose());
    ASSERT_NE(text->Var, nullptr);
    // Proves that the accepted Finish made a printer clock and not a program one.
    EXPECT_EQ(text->Var->InputType, VarPrinterClock);
    EXPECT_EQ(text->Var->OutputPicture->Text, "DD.MM.YY");
}

struct ClockCase {
    const char* name;
    // The capability word given to SetClockCaps. The table uses 0, 1 and 3.
    int clockWord;
    bool printerElement;
    int days;
    // The IncrementType the finished variable must have; 0 here would also mean that the day step
    // is not examined.
    int increment;
};

// Runs the test below once for each mix of clock capabilities, printer element and day offset.
class TextWizardClock : public TextWizard, public ::testing::WithParamInterface<ClockCase> {};

// Finishes a date with a given day offset and reads from the new variable whether the offset was
// kept.
TEST_P(TextWizardClock, OffsetsCountOnlyWhereThePrinterTakesThem)
{
    const ClockCase& c = GetParam();
    label->GetSVisor().SetClockCaps(WORD(c.clockWord), {}, {"DD.MM.YYYY"});
    text->PrinterFont = true;
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Date;
    wizard.Var.PrinterElement = c.printerElement;
    // The picture goes into whichever list is active, so one body serves program and printer
    // clocks. PrinterElement is set beforehand for that reason.
    wizard.Var.ActiveList().Fill({"DD.MM.YYYY"}, 0);
    wizard.Var.Days = c.days;
    ASSERT_TRUE(wizard.CanClose()) << ::testing::PrintToString(messages.Numbers());
    ASSERT_NE(text->Var, nullptr);
    EXPECT_EQ(text->Var->IncrementType, c.increment);
    EXPECT_EQ(text->Var->FormatID, 6);
    // With an expected increment the step must equal the days entered. Without one the value is
    // compared with itself, so the increment check above carries those cases.
    EXPECT_EQ(text->Var->StepInfo.StepDay, c.increment ? c.days : text->Var->StepInfo.StepDay);
}

// The same one-day offset counts for a program clock with word 0 and for a printer clock with word
// 3, but is left out for a printer clock with word 1.
INSTANTIATE_TEST_SUITE_P(Offsets, TextWizardClock,
                         ::testing::Values(ClockCase{"noOffsets", 0, false, 0, IncrementNone},
                                           ClockCase{"oneDay", 0, false, 1, IncrementOffset},
                                           ClockCase{"printerClockWithoutOffsets", 1, true, 1, IncrementNone},
                                           ClockCase{"printerClockWithOffsets", 3, true, 1, IncrementOffset}),
                         [](const auto& info) { return std::string(info.param.name); });

// The old variable has id 1 and this text as its one user. Finish replaces it, so id 1 is free
// again and the new counter takes it.
TEST_F(TextWizard, NewVariableTakesTheLowestFreeIdAndTheTextsName)
{
    TPromptVar* old = AddPrompted(1, IncrementNone);
    BindText(old);
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.Var.VarKind = R::Counter;
    // "A1" has a letter, so it does not fit the digits of format 1. The finished variable gets
    // format 0 although the record says Numeric.
    wizard.Var.StartValue = "A1";
    wizard.Var.Format = R::Numeric; // a counter's format follows its start value
    wizard.Var.CounterPrompt = false;
    ASSERT_TRUE(wizard.CanClose());
    ASSERT_NE(text->Var, nullptr);
    EXPECT_EQ(label->GetVariables().size(), 1u) << "the unused old variable is gone";
    EXPECT_EQ(text->Var->ID, 1);
    EXPECT_EQ(text->Var->FormatID, 0);
    // The variable's long name comes from the text's name, set to "Price" in the fixture.
    EXPECT_EQ(text->Var->LongName, "Price");
    auto* counter = dynamic_cast<TPromptVar*>(text->Var);
    ASSERT_NE(counter, nullptr);
    // Without a counter prompt the start value is stored as a fixed default and the user is not
    // asked for it.
    EXPECT_EQ(counter->DefaultType, DefaultFixed);
    EXPECT_EQ(counter->DefaultValue.narrow(), "A1");
}

// Counterpart of the test above: a second text raises the use count to 2, so after Finish the old
// variable still has a user and must remain.
TEST_F(TextWizard, AVariableAnotherObjectShowsStays)
{
    TPromptVar* shared = AddPrompted(1, IncrementNone);
    BindText(shared);
    auto* other = new TText(label.get(), 8, 50, 50);
    other->Var = shared;
    other->VarId = 1;
    // The second binding is counted by hand, as BindText does for the fixture's text. Without it
    // Finish would see this text as the sole user.
    ++shared->UseCount;
    label->AddObject(other, false);
    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    wizard.Var.VarKind = R::Time;
    wizard.Var.ProgramPictures.Fill({"HH:MM"}, 0);
    ASSERT_TRUE(wizard.CanClose());
    EXPECT_TRUE(label->GetVariables().Contains(shared));
    EXPECT_EQ(other->Var, shared);
    ASSERT_NE(text->Var, nullptr);
    // Id 1 is still taken by the shared variable, so the lowest free id is 2.
    EXPECT_EQ(text->Var->ID, 2);
    // A time gets format 7 where a date gets 6.
    EXPECT_EQ(text->Var->FormatID, 7);
}

// Cancelling must leave both the chosen flag and the font text on the page as they were.
TEST_F(TextWizard, CancelledFontDialogChangesNothing)
{
    TTextWizard wizard(nullptr, label.get(), text, false);
    ASSERT_TRUE(wizard.Create());
    const std::string before = wizard.General.FontText;
    wizard.ChooseFont(); // the tool-bar library's picker answers cancelled here
    EXPECT_FALSE(wizard.IsFontChosen());
    EXPECT_EQ(wizard.General.FontText, before);
}

TEST_F(TextWizard, TheFontDialogOffersThePrintersResidentFonts)
{
    // The virtual label printer's driver, for this test only.
    const auto saved = FindPrinterDriver(VirtualDriverName);
    // The order matters from here: drivers are registered, a printer is installed on one of them,
    // the label is bound to it, and the bars library is set up before the wizard asks it for
    // fonts.
    RegisterKavexDrivers();
    // Puts the earlier driver back in its destructor, so this happens even when a failed ASSERT
    // leaves the test early.
    struct TRestore {
        std::shared_ptr<TPrinterDriver> driver;
        ~TRestore() { RegisterPrinterDriver(VirtualDriverName, driver); }
    } restore{saved};
    ASSERT_TRUE(InstallVirtualLabelPrinter("Shelf"));
    ASSERT_TRUE(label->GetPrinter().Bind("Shelf"));
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
    TTextWizard wizard(nullptr, label.get(), text, false);
    ASSERT_TRUE(wizard.Create());
    QStringList offered;
    // ChooseFont blocks in a modal dialog, so the code that answers it must be queued beforehand.
    // The zero timer fires once the dialog's event loop runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>("fonts");
        // The names are gathered first and checked after the dialog has closed. A missing list
        // leaves them empty, and the checks then fail.
        for (int i = 0; list && i < list->count(); ++i)
            offered << list->item(i)->text();
        const auto resident = list ? list->findItems("Kavex 4", Qt::MatchExactly) : QList<QListWidgetItem*>();
        // Without the wanted font the dialog is rejected, so ChooseFont returns and the test can
        // fail instead of waiting for input.
        if (resident.isEmpty()) {
            dialog->reject();
            return;
        }
        list->setCurrentItem(resident.front());
        dialog->accept();
    });
    wizard.ChooseFont();
    // Closes what Init opened, ahead of the checks.
    BarsLibrary.CloseBars();
    EXPECT_TRUE(offered.contains("Kavex 4")) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains("Liberation Sans")) << "the system's fonts beside the printer's";
    EXPECT_TRUE(wizard.IsFontChosen());
    // rfind with position 0 matches at the start of the string alone, so this reads "begins with".
    // What follows the font name is left open.
    EXPECT_EQ(wizard.General.FontText.rfind("Kavex 4 ", 0), 0u) << wizard.General.FontText;
}

// Goes the whole way through the controls. The hook takes the place of the modal run: it works the
// dialog and returns the result Execute is to report.
TEST_F(TextWizard, DrivenLikeAUserItMakesAPromptedVariable)
{
    text->Contents = "";
    TTextWizard wizard(nullptr, label.get(), text, true);
    TDialog::SetExecuteHook([&](TDialog&) {
        EXPECT_EQ(wizard.CurrentPage, 1) << "a new text drawn with the variable tool opens on the kind page";
        EXPECT_TRUE(static_cast<TRadioButton*>(wizard.GetDlgItem(TTextWizard::IdVariable))->IsChecked());
        // Control 311 chooses the prompted kind. The click must come before Next, which picks page
        // 2 by that kind.
        static_cast<TRadioButton*>(wizard.GetDlgItem(311))->Click();
        wizard.NextClicked();
        EXPECT_EQ(wizard.CurrentPage, 2);
        static_cast<TEdit*>(wizard.GetDlgItem(315))->SetText("Batch?");
        wizard.FinishClicked();
        // FinishClicked has set the result by now; handing it back is what makes Execute return
        // Accepted.
        return wizard.GetResult();
    });
    EXPECT_EQ(wizard.Execute(), TObjectWizard::Accepted);
    auto* v = dynamic_cast<TPromptVar*>(text->Var);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Prompt, "Batch?");
    EXPECT_EQ(v->IncrementType, IncrementNone);
    // No length was entered, so 10 is what the wizard gives a prompt by default.
    EXPECT_EQ(v->Length, 10);
    EXPECT_TRUE(label->GetVariables().Contains(v));
}

// A prompt typed in any script is kept whole and shown whole when the text
// is edited again.
TEST_F(TextWizard, APromptInAnotherScriptIsKeptAndShownWhole)
{
    // Cyrillic, Greek and Chinese characters in one prompt: no single 8-bit code page holds them
    // all, so a narrowing step on the way would lose some.
    const std::u16string prompt = u"Партия Ψ 批次?";
    text->Contents = "";
    TTextWizard wizard(nullptr, label.get(), text, true);
    TDialog::SetExecuteHook([&](TDialog&) {
        static_cast<TRadioButton*>(wizard.GetDlgItem(311))->Click();
        wizard.NextClicked();
        // The wide setter is needed here; the prompt is typed as UTF-16 and later read back with
        // GetTextW.
        static_cast<TEdit*>(wizard.GetDlgItem(315))->SetTextW(prompt);
        wizard.FinishClicked();
        return wizard.GetResult();
    });
    ASSERT_EQ(wizard.Execute(), TObjectWizard::Accepted);
    auto* v = dynamic_cast<TPromptVar*>(text->Var);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->WholePrompt().wide(), prompt);

    // A second wizard opens the finished text as an existing one. A new hook goes with it, as the
    // first one captured the first wizard.
    TTextWizard again(nullptr, label.get(), text, false);
    std::u16string shown;
    TDialog::SetExecuteHook([&](TDialog&) {
        shown = static_cast<TEdit*>(again.GetDlgItem(315))->GetTextW();
        again.FinishClicked();
        return again.GetResult();
    });
    ASSERT_EQ(again.Execute(), TObjectWizard::Accepted);
    EXPECT_EQ(TLumoContents(shown).utf8(), TLumoContents(prompt).utf8());
    // Looked up again because Finish can replace the text's variable, and the pointer from the
    // first round may then be stale.
    v = dynamic_cast<TPromptVar*>(text->Var);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(TLumoContents(v->WholePrompt()).utf8(), TLumoContents(prompt).utf8());
}

// A text showing a currency conversion: the function's output variable
// (a number picture) is the text's; input is its prompted input or none.
struct CurrencyLabel {
    // Both pointers are borrowed: the objects are also entered in the label's operator and
    // variable lists.
    TEuroOperator* function;
    TVar* output;
};

// Builds by hand what a finished conversion leaves: operator 1, output variable 5 and the text
// showing it. A null input gives an operator that has lost its input.
CurrencyLabel AddCurrency(TLabel& label, TText& text, TPromptVar* input)
{
    auto* function = new TEuroOperator(label, 1);
    auto* output = new TVar(&label, 5);
    output->InputType = VarFunctionOutput;
    // The picture made with the variable is deleted before its raw pointer is overwritten; a
    // number picture takes its place.
    delete output->InputPicture;
    output->InputPicture = new TFPPicture();
    label.GetVariables().Add(output);
    function->OutVars.Add(output);
    if (input) {
        // The link is kept on both sides: the operator lists its input, and the input lists the
        // operator as a consumer.
        function->InVars.Add(input);
        input->GetConsumers().push_back(function);
    }
    label.GetOperators().push_back(function);
    text.Var = output;
    text.VarId = 5;
    // The text counts as a user of the output, as in BindText.
    ++output->UseCount;
    return {function, output};
}

// The operator's InVars is empty. The wizard must still recognise a currency text by its output
// variable, open on the prompt page and, when cancelled, leave operator, output and binding alone.
TEST_F(TextWizard, ACurrencyTextWhoseFunctionLostItsInputOpensAndCancelsSafely)
{
    CurrencyLabel c = AddCurrency(*label, *text, nullptr);
    TTextWizard wizard(nullptr, label.get(), text, false);
    EXPECT_TRUE(wizard.IsCurrencyText());
    EXPECT_EQ(wizard.GetStartPage(), TTextWizard::PagePrompt);
    TDialog::SetExecuteHook([](TDialog&) { return IDCANCEL; });
    EXPECT_EQ(wizard.Execute(), TObjectWizard::Cancelled);
    EXPECT_EQ(text->Var, c.output);
    EXPECT_TRUE(label->GetVariables().Contains(c.output));
    EXPECT_EQ(label->GetOperators().size(), 1u);
}

// A currency conversion kept from before: the hidden lists show its
// currencies and rounding, and Finish makes the conversion anew from them
// with the new length's number picture.
TEST_F(TextWizard, AKeptCurrencyConversionIsMadeAnewFromTheHiddenLists)
{
    // The currency table is global, so it is copied here and put back at the end. The list
    // selections below are positions in this table.
    const std::vector<TEuroCurrency> saved = EuroCurrencies;
    EuroCurrencies = {TEuroCurrency{"Euro", "EUR", 1.0}, TEuroCurrency{"Franc", "F", 6.55957},
                      TEuroCurrency{"Mark", "DM", 1.95583}};
    TPromptVar* input = AddPrompted(2, IncrementNone);
    CurrencyLabel c = AddCurrency(*label, *text, input);
    c.function->InCurrency = "Franc";
    c.function->Rounding = EuroRoundHalf;
    // The target currency is tied to the output twice, by pointer and by id; the remade conversion
    // is checked for the id as well.
    auto target = std::make_unique<TEuroVar>();
    target->Name = "Mark";
    target->Output = c.output;
    target->VariableID = c.output->ID;
    c.function->Currencies.push_back(std::move(target));

    TTextWizard wizard(nullptr, label.get(), text, false);
    wizard.LoadRecords();
    EXPECT_EQ(wizard.Var.Format, R::CurrencyConversion);
    EXPECT_EQ(wizard.Var.PromptText, u"How many?");
    // Positions in the table set above: Franc is entry 1 and Mark is entry 2.
    EXPECT_EQ(wizard.Var.CurrencyFrom, 1);
    EXPECT_EQ(wizard.Var.CurrencyTo, 2);
    EXPECT_EQ(wizard.Var.Rounding, EuroRoundHalf);
    // The new length sets the width of the number picture checked below.
    wizard.Var.PromptLength = 10;
    ASSERT_TRUE(wizard.CanClose());

    // Still one operator: the old conversion was replaced, not joined by a second.
    ASSERT_EQ(label->GetOperators().size(), 1u);
    auto* fn = dynamic_cast<TEuroOperator*>(label->GetOperators()[0]);
    ASSERT_NE(fn, nullptr);
    // The operator's name is made of "Euro " and its own id, whichever id it was given.
    EXPECT_EQ(std::string(fn->Name), "Euro " + std::to_string(fn->ID));
    EXPECT_EQ(fn->InCurrency, "Franc");
    EXPECT_EQ(fn->Rounding, EuroRoundHalf);
    ASSERT_EQ(fn->Currencies.size(), 1u);
    EXPECT_EQ(fn->Currencies[0]->Name, "Mark");
    ASSERT_EQ(fn->InVars.size(), 1u);
    ASSERT_EQ(fn->OutVars.size(), 1u);
    TVar* in = fn->InVars[0];
    TVar* out = fn->OutVars[0];
    // The text must show the new output, and the operator's currency entry must carry that
    // variable's id.
    EXPECT_EQ(text->Var, out);
    EXPECT_EQ(out->InputType, VarFunctionOutput);
    EXPECT_EQ(fn->Currencies[0]->VariableID, out->ID);
    EXPECT_EQ(in->Length, 10);
    ASSERT_NE(dynamic_cast<TPromptVar*>(in), nullptr);
    EXPECT_EQ(static_cast<TPromptVar*>(in)->Prompt, "How many?");
    ASSERT_NE(out->OutputPicture, nullptr);
    const std::string picture = out->OutputPicture->Text;
    // Length 10 gives a picture ten characters wide that ends in two decimal digits. The
    // separators are not fixed here.
    EXPECT_EQ(picture.size(), 10u) << picture;
    EXPECT_EQ(picture.substr(picture.size() - 2), "99");
    // Input and output share one picture, so an amount is typed in the form in which it is shown.
    EXPECT_EQ(in->InputPicture->Text, picture);
    // The old output went with its function: the input and the new output.
    EXPECT_EQ(label->GetVariables().size(), 2u);
    // Restores the global table for the tests that follow.
    EuroCurrencies = saved;
}

// Menu 654 of the language module: the popup of the contents edit's button.
const char* const SpecialMenuSections =
    "[MENU 654]\nPOPUP MENU 654 EDIT=&Edit\n[MENU 654 EDIT]\n24322=Cu&t\n24323=&Copy\n24324=&Paste\n"
    "24325=&Delete\n-=\n28346=Select &All\n-=\nPOPUP MENU 654 SPECIAL=&Special\n-=\n28347=&Insert Variable...\n"
    "28348=Character &Map...\n[MENU 654 SPECIAL]\n28349=(none)\n";

// The button beside the contents edit of the text and barcode wizards
// opens the special-character menu; a chosen character lands in the edit
// as its token.
TEST_F(TextWizard, TheContentsButtonInsertsAChosenSpecialCharacter)
{
    // The module is a local, so the global pointer set to it below must be put back before this
    // function ends.
    TLanguageModule menus(SpecialMenuSections, "RESTST");
    TLanguageModule* savedModule = CurrentLanguageModule;
    CurrentLanguageModule = &menus;
    // Answers the popup at once with the first special character, without showing a menu.
    SetPopupMenuHook([](const TPopupMenuRecord&) { return UINT(CM_SPECIALCHAR_FIRST); });
    // The token is the character's table name in angle brackets; that is what the edit must
    // contain, not the character itself.
    const std::string token = std::string("<") + SpecialCharacterTable[0].name + ">";
    auto* barcode = new TBarcode(label.get(), 8);
    label->AddObject(barcode, false);
    // The same controls, 115, 325 and 28115, are driven in both wizards. Each wizard is made with
    // new and deleted at the end of its turn.
    for (TObjectWizard* wizard : std::initializer_list<TObjectWizard*>{
             new TTextWizard(nullptr, label.get(), text, false), new TBarcodeWizard(nullptr, label.get(), barcode, true)}) {
        std::string shown;
        TDialog::SetExecuteHook([&](TDialog& d) {
            auto* edit = static_cast<TEdit*>(d.GetDlgItem(115));
            static_cast<TRadioButton*>(d.GetDlgItem(325))->Click();
            edit->SetText("");
            auto* button = dynamic_cast<TButton*>(d.GetDlgItem(28115));
            EXPECT_NE(button, nullptr);
            if (button)
                button->Click();
            // Lets queued events run before the edit is read.
            fwtest::Pump();
            shown = edit->GetText();
            return IDCANCEL;
        });
        wizard->Execute();
        EXPECT_EQ(shown, token);
        delete wizard;
    }
    SetPopupMenuHook(nullptr);
    CurrentLanguageModule = savedModule;
}

// On the shown page of the text and of the barcode wizard the contents
// edit's button stands right beside the edit, as high as it; a mouse click
// on it opens the special menu at the button, and the character chosen
// there goes in at the caret, in front of the selection. Hidden and
// disabled with its edit, it comes back with it.
TEST_F(TextWizard, TheContentsButtonIsShownBesideItsEditAndAClickOnItInsertsTheChosenCharacter)
{
    // As above, a local module stands in for the global one until the end of the test.
    TLanguageModule menus(SpecialMenuSections, "RESTST");
    TLanguageModule* savedModule = CurrentLanguageModule;
    CurrentLanguageModule = &menus;
    UINT picked = 0;
    POINT shownAt{};
    // Unlike the fixed answer in the test above, this hook reads the real menu. It notes where the
    // menu opens and picks the first entry of the special submenu, or 0 when that is missing or
    // empty.
    SetPopupMenuHook([&](const TPopupMenuRecord& r) {
        shownAt = r.Point;
        HMENU special = GetSubMenu(r.Menu, LumoEditSpecialSubMenu);
        picked = special && GetMenuItemCount(special) > 0 ? GetMenuItemID(special, 0) : 0;
        return picked;
    });
    auto* barcode = new TBarcode(label.get(), 8);
    label->AddObject(barcode, false);
    for (TObjectWizard* wizard : std::initializer_list<TObjectWizard*>{
             new TTextWizard(nullptr, label.get(), text, false), new TBarcodeWizard(nullptr, label.get(), barcode, true)}) {
        // Names the wizard's class in any failure, since both run through the same checks.
        SCOPED_TRACE(wizard == nullptr ? "" : typeid(*wizard).name());
        std::string after;
        TDialog::SetExecuteHook([&](TDialog& d) {
            QWidget* window = d.GetWidget();
            // The hook replaces the normal run, so the window is shown here. Visibility, positions
            // and mouse clicks need it on screen.
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            static_cast<TRadioButton*>(d.GetDlgItem(325))->Click();
            fwtest::Pump();
            auto* edit = static_cast<TEdit*>(d.GetDlgItem(115));
            TWindow* button = d.GetDlgItem(28115);
            // A null control would be used right below, so the hook records a failure and cancels.
            if (!edit || !button) {
                ADD_FAILURE() << "no edit or no button";
                return IDCANCEL;
            }
            QWidget* e = edit->GetWidget();
            QWidget* b = button->GetWidget();
            EXPECT_TRUE(e->isVisible());
            EXPECT_TRUE(b->isVisible());
            // Both rectangles are mapped to the window, so they can be compared whatever the
            // parents of the two widgets are.
            const QRect er(e->mapTo(window, QPoint(0, 0)), e->size());
            const QRect br(b->mapTo(window, QPoint(0, 0)), b->size());
            // QRect::right() is left + width - 1. An edit at 10 with width 100 ends at 109, so a
            // button at 111 leaves pixel 110 free between them.
            EXPECT_EQ(br.left(), er.right() + 2) << "one pixel right of the edit";
            EXPECT_EQ(br.top(), er.top());
            EXPECT_EQ(br.height(), er.height());
            EXPECT_EQ(br.width(), LumoEditButtonWidth);
            EXPECT_TRUE(window->rect().contains(br)) << "not cut";

            edit->SetText("ABCDEF");
            // Selects "DE". The token must go in before it, at position 3, and the selected
            // letters must survive.
            edit->SetSelection(3, 5);
            QTest::mouseClick(b, Qt::LeftButton);
            fwtest::Pump();
            after = edit->GetText();
            const QPoint corner = b->mapToGlobal(QPoint(0, 0));
            // The menu point lies 5 pixels left of and above the button's top left corner, in
            // screen coordinates.
            EXPECT_EQ(QPoint(shownAt.x, shownAt.y), corner - QPoint(5, 5)) << "the menu opens at the button";

            // From here each change is made to the edit alone, and the button must follow it:
            // hidden and shown, disabled and enabled.
            edit->ShowWindow(SW_HIDE);
            EXPECT_FALSE(b->isVisible());
            edit->ShowWindow(SW_SHOW);
            EXPECT_TRUE(b->isVisible());
            edit->EnableWindow(false);
            EXPECT_FALSE(b->isEnabled());
            edit->EnableWindow(true);
            EXPECT_TRUE(b->isEnabled());
            return IDCANCEL;
        });
        // Reset for each wizard, so a pick left from the first cannot satisfy the check for the
        // second.
        picked = 0;
        wizard->Execute();
        ASSERT_GE(picked, CM_SPECIALCHAR_FIRST) << "the menu listed a character";
        // Command ids run on from CM_SPECIALCHAR_FIRST, so the difference is the index into the
        // character table.
        const std::string token = std::string("<") + SpecialCharacterTable[picked - CM_SPECIALCHAR_FIRST].name + ">";
        EXPECT_EQ(after, "ABC" + token + "DEF");
        delete wizard;
    }
    SetPopupMenuHook(nullptr);
    CurrentLanguageModule = savedModule;
}

// The text has no conversion, yet the lists are filled while hidden: two currencies from the
// table, the first selected, and eight roundings.
TEST_F(TextWizard, TheHiddenCurrencyListsHoldTheCurrencyTableAndTheRoundings)
{
    const std::vector<TEuroCurrency> saved = EuroCurrencies;
    EuroCurrencies = {TEuroCurrency{"Euro", "EUR", 1.0}, TEuroCurrency{"Franc", "F", 6.55957}};
    TTextWizard wizard(nullptr, label.get(), text, false);
    TDialog::SetExecuteHook([](TDialog& d) {
        auto* from = static_cast<TComboBox*>(d.GetDlgItem(338));
        auto* rounding = static_cast<TComboBox*>(d.GetDlgItem(340));
        EXPECT_EQ(from->GetCount(), 2);
        EXPECT_EQ(from->GetSelIndex(), 0);
        EXPECT_EQ(rounding->GetCount(), 8);
        // Filled but not shown: the user does not see the list.
        EXPECT_FALSE(from->IsWindowVisible());
        return IDCANCEL;
    });
    wizard.Execute();
    EuroCurrencies = saved;
}

// Runs the whole RunTextWizard path, not just the dialog. Turning a database text into a fixed one
// deletes the text and its field, and both go into a single undo step.
TEST_F(TextWizard, ATextThatLosesItsDatabaseFieldIsDeletedWithOneUndoEntry)
{
    auto* field = new TVar(label.get(), 9);
    field->InputType = VarDatabase;
    label->GetVariables().Add(field);
    BindText(field);
    // A clone taken before the edit, passed to RunTextWizard beside the live text and owned by
    // this test.
    std::unique_ptr<TObject> copy(text->Clone());
    TDialog::SetExecuteHook([](TDialog& d) {
        // The cast to a reference throws if the hook is given some other dialog.
        auto& wizard = dynamic_cast<TTextWizard&>(d);
        EXPECT_EQ(wizard.CurrentPage, 0);
        static_cast<TRadioButton*>(d.GetDlgItem(TTextWizard::IdFixed))->Click();
        static_cast<TEdit*>(d.GetDlgItem(TTextWizard::IdFixedText))->SetText("plain");
        return IDOK;
    });
    // Taken before the run, so the check below counts just the entries this run adds.
    const int undo = label->GetUndoCount();
    RECT repaint{};
    bool deleted = false;
    EXPECT_EQ(RunTextWizard(label.get(), text, copy.get(), repaint, deleted), TObjectWizard::Accepted);
    // With deleted set, the text pointer must not be used any more; the checks go through the
    // label by id.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(label->FindObjectById(7), nullptr);
    EXPECT_EQ(FindVarById(label->GetVariables(), 9), nullptr);
    EXPECT_EQ(label->GetUndoCount(), undo + 1);
}

} // namespace

namespace {

// Uses a bare label with no printer clock set up, which decides the third sample.
TEST(TextWizardSamples, TheClockSampleTakesTheOffsets)
{
    TLabel label;
    TVariablePagesRecord r;
    r.VarKind = TVariablePagesRecord::Date;
    r.ProgramPictures.Fill({"YYYY"}, 0);
    // The base year is read from the sample itself, so the test does not depend on the current
    // date.
    const int year = std::stoi(MakeClockSample(&label, r, false));
    r.Years = 2;
    EXPECT_EQ(MakeClockSample(&label, r, false), std::to_string(year + 2));
    // Years is still 2, but the offset is ignored and the plain year returns.
    r.PrinterElement = true; // a printer clock without offsets
    r.PrinterPictures.Fill({"YYYY"}, 0);
    EXPECT_EQ(MakeClockSample(&label, r, false), std::to_string(year));
    EXPECT_EQ(MakeClockSample(&label, r, true), "") << "fixed text";
}

// Title and help topic follow from the page number and the kind in the record, so the dialog need
// not be created.
TEST_F(TextWizard, TheDateAndTimePageIsTitledAndHelpedByItsKind)
{
    TTextWizard wizard(nullptr, label.get(), text, false);
    struct Case {
        R::Kind kind;
        int page, title, topic;
    };
    // Date and time share page 5 but differ in title and in topic: 63 + 5 + 4 = 72 against 63 + 5
    // + 3 = 71. The counter page adds its page number alone, giving 66.
    const Case cases[] = {{R::Date, 5, 1426, 63 + 5 + 4}, {R::Time, 5, 1428, 63 + 5 + 3},
                          {R::Counter, 3, 1488, 63 + 3}, {R::Prompted, 6, 1500, 63 + 6 + 4}};
    for (const Case& c : cases) {
        wizard.Var.VarKind = c.kind;
        wizard.CurrentPage = c.page;
        EXPECT_EQ(wizard.GetV3Controls(c.page).TitleId, c.title) << c.kind;
        EXPECT_EQ(wizard.GetHelpTopic(), c.topic) << c.kind;
    }
}

} // namespace

namespace {

// Typing into the wizard's text box: one key, one character, whether a
// format checks the text or not; Ctrl+A selects everything and Delete and
// Backspace take it away.
TEST_F(TextWizard, TypingGivesOneCharacterAKeyAndTheEditingKeysWork)
{
    TTextWizard wizard(nullptr, label.get(), text, false);
    TDialog::SetExecuteHook([&](TDialog&) {
        auto* edit = static_cast<TEdit*>(wizard.GetDlgItem(TTextWizard::IdFixedText));
        auto* font = static_cast<TEdit*>(wizard.GetDlgItem(TTextWizard::IdFontText));
        // The fixed text box and the font text box go through the same keys, so a difference in
        // how either handles input shows up.
        for (TEdit* box : {edit, font}) {
            if (!box || !box->GetWidget())
                continue;
            QWidget* w = box->GetWidget();
            box->SetText("");
            // Keys go to the widget as events. A character entered both by the edit and by the
            // framework would appear twice and fail the comparison.
            QTest::keyClicks(w, "Hello");
            EXPECT_EQ(box->GetText(), "Hello") << box->GetId();
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Delete);
            EXPECT_EQ(box->GetText(), "") << box->GetId();
            QTest::keyClicks(w, "ab");
            QTest::keyClick(w, Qt::Key_Backspace);
            EXPECT_EQ(box->GetText(), "a") << box->GetId();
        }
        // The loop skips a box that is missing, so the text box is checked here to make sure its
        // part has run.
        EXPECT_NE(edit, nullptr);
        return IDCANCEL;
    });
    wizard.Execute();
}

} // namespace

}  // namespace t_text_wizard_test
