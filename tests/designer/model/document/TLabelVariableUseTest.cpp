// The label's variables in use: their count, whether they let the printer
// repeat one label, and the exchange of the printer's formats after a
// printer change.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"

namespace t_label_variable_use_test {

using namespace edittest;

namespace {

// ---------------------------------------------------------------- batches

struct BatchCase {
    // Also becomes the name of the generated test, so it must be unique and free of blanks and
    // punctuation.
    const char* name;
    bool used;
    int promptType;
    int defaultType;
    int printerMode;
    // An empty list means that no object is bound to the variable, which is a case of its own when
    // the printer does the counting.
    std::vector<bool> boundKeptByPrinter; // one object each
    // The expected answer: may the printer repeat one label for the whole batch?
    bool batch;
};

class BatchUse : public EditFixture, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchUse, PromptedOrPartlyPrinterKeptVariablesForbidIt)
{
    // A variable in use forbids the batch with prompt type 1 or 2, unless its default is fixed;
    // types 0 and 3 do not. With a printer counter mode other than 0, the objects bound to it must
    // all be kept by the printer: {true, true} allows the batch, {true, false} does not, and
    // neither does an empty list. An unused variable is not asked.
    const BatchCase& c = GetParam();
    auto* counter = new TPromptVar(label.get(), 10001);
    counter->InputType = VarPrompted;
    counter->PromptType = c.promptType;
    counter->DefaultType = c.defaultType;
    counter->PrinterCounterMode = c.printerMode;
    label->GetVariables().Add(counter);
    int32_t id = 1;
    for (bool kept : c.boundKeptByPrinter) {
        TObject* o = Add(id, "O", RECT{0, 0, 10 * id, 10});
        ++id;
        // Binding comes before the use count is set below, so that the count the test wants is the
        // one that remains.
        Bind(o, counter);
        o->PrinterSideVariable = kept;
    }
    // In use through something other than an object, or not at all.
    counter->UseCount = c.used ? std::max(counter->UseCount, 1) : 0;
    // A plain variable in use beside it changes nothing.
    TVar* plain = AddVar(10002, VarPlain);
    // Makes the expected count 2 when the counter is in use and 1 when it is not.
    plain->UseCount = 1;
    EXPECT_EQ(label->UsedVariablesAllowBatch(), c.batch);
    EXPECT_EQ(label->CountUsedVariables(), c.used ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchUse,
    ::testing::Values(BatchCase{"ProgramCounter", true, 0, DefaultNone, 0, {false}, true},
                      BatchCase{"PromptedEachJob", true, 1, DefaultNone, 0, {false}, false},
                      BatchCase{"PromptedType2", true, 2, DefaultOffered, 0, {false}, false},
                      BatchCase{"PromptedButFixed", true, 1, DefaultFixed, 0, {false}, true},
                      BatchCase{"PromptType3", true, 3, DefaultNone, 0, {false}, true},
                      BatchCase{"PromptedUnused", false, 1, DefaultNone, 0, {}, true},
                      BatchCase{"PrinterKeepsAll", true, 0, DefaultNone, 1, {true, true}, true},
                      BatchCase{"PrinterKeepsSome", true, 0, DefaultNone, 1, {true, false}, false},
                      BatchCase{"PrinterModeNoObject", true, 3, DefaultNone, 3, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class NoVariables : public EditFixture {};

TEST_F(NoVariables, AllowABatch)
{
    EXPECT_TRUE(label->UsedVariablesAllowBatch());
    EXPECT_EQ(label->CountUsedVariables(), 0);
    // Setting a status variable the label does not have must not create it, so the list is still
    // empty afterwards.
    label->SetStatusVariable("LabelFileName", TLumoContents("box.lbl"));
    EXPECT_EQ(label->GetVariables().size(), 0u);
}

// ---------------------------------------------------------------- printer formats

// An object that notes the refresh of a clock variable's object.
class TNotedObject : public TObject {
public:
    TNotedObject(TLabel* label, int32_t id) : TObject(label, id, 0, 0, 10, 10) {}
    // Counts the calls, so a test can demand exactly one refresh and not just some refresh.
    void UpdatePrinterMetrics() override { ++metrics; }
    // Keeps the latest value without drawing or measuring anything; the two numbers are ignored.
    bool SetContents(const TLumoContents& value, int, int) override
    {
        contents = value;
        return true;
    }
    int metrics = 0;
    TLumoContents contents;
};

class PrinterFormats : public EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        // The program's formats are one global list. It is emptied before loading so that formats
        // from an earlier test are not doubled, and the load must yield at least one format or the
        // tests below would compare nothing.
        GlobalFormats.clear();
        ASSERT_GT(LoadFormatsDef(KAVEX_SOURCE_DIR "/resources/FORMATS.DEF", GlobalFormats), 0);
    }
    void TearDown() override
    {
        // The fixture goes first and the global formats after it, the reverse of the set-up.
        EditFixture::TearDown();
        GlobalFormats.clear();
    }
    // Builds the list a printer would offer. The formats are held by unique pointers, which an
    // initializer list cannot give away, so they are made one by one from the ids.
    static TFormatList Printer(std::initializer_list<int32_t> ids)
    {
        TFormatList list;
        for (int32_t id : ids)
            list.push_back(std::make_unique<TFormat>(id, TLumoContents("Printer " + std::to_string(id))));
        return list;
    }
    std::vector<int32_t> LabelIds() const
    {
        // Keeps the order of the list, since the tests check where formats are put as well as
        // which ones exist.
        std::vector<int32_t> ids;
        for (const auto& f : label->GetFormats())
            ids.push_back(f->ID);
        return ids;
    }
};

TEST_F(PrinterFormats, AnEmptyListStartsFromTheProgramsFormats)
{
    // The label has no formats yet, so the program's formats are copied in first and the printer's
    // 1005 follows at the end.
    label->RemoveExtendedFormats(Printer({1005}));
    std::vector<int32_t> expected;
    for (const auto& f : GlobalFormats)
        expected.push_back(f->ID);
    expected.push_back(1005);
    EXPECT_EQ(LabelIds(), expected);
    // Copies: the program's own list is untouched.
    EXPECT_NE(FindFormatById(label->GetFormats(), 0), FindFormatById(GlobalFormats, 0));
}

TEST_F(PrinterFormats, VariablesAndObjectsFollowTheNewPrinter)
{
    // Two formats of its own keep the label's list from being empty, so the program's formats are
    // not copied in and the list is exactly 0, 7, 1005, 1006, 2000 after the next call.
    label->GetFormats().push_back(std::make_unique<TFormat>(0, TLumoContents("General")));
    label->GetFormats().push_back(std::make_unique<TFormat>(7, TLumoContents("Own")));
    label->RemoveExtendedFormats(Printer({1005, 1006, 2000}));

    // Gives a variable a format id with or without the matching pointer, so that the exchange has
    // to handle both a link to renew and one to make.
    const auto linked = [&](int32_t id, bool withFormat) {
        TVar* v = AddVar(10000 + id, VarPlain);
        v->FormatID = id;
        v->Format = withFormat ? FindFormatById(label->GetFormats(), id) : nullptr;
        return v;
    };
    TVar* gone = linked(1005, true);     // the next printer lacks it
    TVar* kept = linked(1006, true);     // the next printer has it again
    TVar* own = linked(7, true);         // a program format stays
    TVar* high = linked(2000, true);     // beyond the printer's range
    TVar* unlinked = linked(1006, false); // takes the format of its id
    TObject* object = Add(1, "O", RECT{0, 0, 10, 10});
    object->FormatId = 1005;
    object->Format = FindFormatById(label->GetFormats(), 1005);

    label->RemoveExtendedFormats(Printer({1006}));
    // 1005 and 1006 are taken out, 2000 stays because it lies outside the range of printer
    // formats, and the new printer's 1006 is appended. That is why 1006 now stands behind 2000.
    EXPECT_EQ(LabelIds(), (std::vector<int32_t>{0, 7, 2000, 1006}));
    // Pointers are looked up again after the exchange, because one taken before it may belong to a
    // format that was removed.
    const TFormat* general = FindFormatById(label->GetFormats(), 0);
    // A format with no successor falls back to the general one: both the id and the pointer must
    // change, for variables and for objects alike.
    EXPECT_EQ(gone->FormatID, 0);
    EXPECT_EQ(gone->Format, general);
    EXPECT_EQ(kept->FormatID, 1006);
    EXPECT_EQ(kept->Format, FindFormatById(label->GetFormats(), 1006));
    EXPECT_EQ(own->Format, FindFormatById(label->GetFormats(), 7));
    EXPECT_EQ(high->Format, FindFormatById(label->GetFormats(), 2000));
    EXPECT_EQ(unlinked->Format, FindFormatById(label->GetFormats(), 1006));
    EXPECT_EQ(object->FormatId, 0);
    EXPECT_EQ(object->Format, general);
}

TEST_F(PrinterFormats, NoVariableKeepsARemovedFormat)
{
    label->RemoveExtendedFormats(Printer({1005}));
    // A variable whose id and format disagree still lets go of the format
    // that leaves.
    TVar* odd = AddVar(10001, VarPlain);
    // The id says 3 while the pointer leads to 1005. Checking the id alone would miss this
    // variable and leave it pointing to a format that is gone.
    odd->FormatID = 3;
    odd->Format = FindFormatById(label->GetFormats(), 1005);
    // An empty printer list takes 1005 out and adds nothing, and the variable then follows its id.
    label->RemoveExtendedFormats(Printer({}));
    EXPECT_EQ(odd->Format, FindFormatById(label->GetFormats(), 3));
}

TEST_F(PrinterFormats, ClockObjectsShowTheirValueAgain)
{
    TVar* clock = AddVar(10001, VarClock);
    // The value is set before the exchange, so the object can receive it without any new clock
    // reading.
    clock->Value = TLumoContents("12:00");
    TVar* plain = AddVar(10002, VarPlain);
    auto* onClock = new TNotedObject(label.get(), 1);
    auto* onPlain = new TNotedObject(label.get(), 2);
    label->AddObject(onClock, false);
    label->AddObject(onPlain, false);
    Bind(onClock, clock);
    Bind(onPlain, plain);
    label->RemoveExtendedFormats(Printer({1005}));
    EXPECT_EQ(onClock->metrics, 1);
    TLumoContents shown;
    // The expected text is asked from the variable rather than written as "12:00", because the
    // object gets the display text and not the raw value.
    clock->GetDisplayValue(shown, false, false);
    EXPECT_EQ(onClock->contents.str(), shown.str());
    // The object on the plain variable is the counter-check: an exchange that refreshed every
    // object would fail here.
    EXPECT_EQ(onPlain->metrics, 0);
}

} // namespace

}  // namespace t_label_variable_use_test
