// The currency conversion function: rounding of converted amounts, the
// conversion itself between currencies of the shipped currency list, its
// failures, its record and its references.
#include "designer/model/variables/TEuroOperator.h"

#include "components/lgood/TProfileIO.h"
#include "designer/model/services/StartupGlobals.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/TestHome.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace t_euro_operator_test {

using namespace vartest;

namespace {

// One row of the rounding table. The expected amount is text, so a row fails on a wrong number of
// decimals as well as on a wrong value.
struct RoundCase {
    double amount;
    // Selects the rounding step. The rows below pair 0 with 0.01, 1 with 0.05, 2 with 0.10, 3 with
    // 0.25, 4 with 0.50, 5 with 1, 6 with 5, 7 with 10, 8 with 50 and 9 with 100. From code 5 to 9
    // the text has no decimals.
    int32_t rounding;
    const char* expected;
};

class EuroRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(EuroRounding, RoundsToTheStepAndWritesItsDecimals)
{
    const auto& c = GetParam();
    EXPECT_EQ(TEuroOperator::FormatAmount(c.amount, c.rounding), c.expected)
        << c.amount << " rounding " << c.rounding;
}

// An amount goes to the nearest multiple of its step, and an exact half goes up. 12.34 with code 1
// is 246.8 steps of 0.05, which becomes 247 and gives 12.35; 12.5 with code 6 is 2.5 steps of 5,
// which becomes 3 and gives 15.
INSTANTIATE_TEST_SUITE_P(Positive, EuroRounding,
                         ::testing::Values(RoundCase{15, 0, "15.00"}, RoundCase{12.34, 0, "12.34"},
                                           RoundCase{12.34, 1, "12.35"}, RoundCase{12.32, 1, "12.30"},
                                           RoundCase{15, 2, "15.00"}, RoundCase{12.34, 2, "12.30"},
                                           RoundCase{12.34, 3, "12.25"}, RoundCase{12.34, 4, "12.50"},
                                           RoundCase{12.24, 4, "12.00"}, RoundCase{12.34, 5, "12"},
                                           RoundCase{12.5, 6, "15"}, RoundCase{12.34, 6, "10"},
                                           RoundCase{15, 7, "20"}, RoundCase{14.9, 7, "10"},
                                           RoundCase{26, 8, "50"}, RoundCase{24, 8, "0"},
                                           RoundCase{150, 9, "200"}, RoundCase{149.9, 9, "100"},
                                           // Unknown codes round to the cent.
                                           RoundCase{12.345678, 42, "12.35"}, RoundCase{12.34, -1, "12.34"}));

// Negative amounts round like positive ones, mirrored; nothing rounds to
// "-0".
INSTANTIATE_TEST_SUITE_P(Negative, EuroRounding,
                         ::testing::Values(RoundCase{-0.07, 1, "-0.05"}, RoundCase{-0.02, 1, "0.00"},
                                           RoundCase{-12.34, 0, "-12.34"}, RoundCase{-0.001, 0, "0.00"},
                                           RoundCase{-12.34, 1, "-12.35"}, RoundCase{-12.34, 2, "-12.30"},
                                           RoundCase{-12.34, 3, "-12.25"}, RoundCase{-12.34, 4, "-12.50"},
                                           RoundCase{-0.2, 4, "0.00"}, RoundCase{-12.34, 5, "-12"},
                                           RoundCase{-0.4, 5, "0"}, RoundCase{-12.5, 6, "-15"},
                                           RoundCase{-15, 7, "-20"}, RoundCase{-4, 7, "0"},
                                           RoundCase{-26, 8, "-50"}, RoundCase{-149.9, 9, "-100"}));

// An output that keeps the text the function gives it as it is (the real
// variable would convert it into its own picture's form).
class TRecordingVar : public TVar {
public:
    using TVar::TVar;
    // The return value is what Compute hands on to its caller: 0 accepts the text, and a refusal
    // leaves Value as it was.
    int SetNumericValue(const TLumoContents& text) override
    {
        if (refuse)
            return VarOutOfRange;
        Value = text;
        return 0;
    }
    // Set by a test to make this one output reject its amount.
    bool refuse = false;
};

// The currency list and its count are globals, so the fixture saves them before each test and puts
// them back afterwards. A test may therefore swap the list freely through UseCurrencies.
class EuroFixture : public VarFixture {
protected:
    void SetUp() override
    {
        VarFixture::SetUp();
        // The copies must be taken before ReadEuroDef replaces the list, or TearDown would put
        // back the wrong one.
        savedCurrencies = EuroCurrencies;
        savedCount = EuroCurrencyCount;
        ReadEuroDef(std::string(KAVEX_SOURCE_DIR) + "/resources");
        // The conversion cases look up currencies of the shipped list by name. If the file was not
        // read completely, the test stops here instead of failing later with a misleading missing
        // entry.
        ASSERT_EQ(EuroCurrencyCount, 21);
    }
    void TearDown() override
    {
        EuroCurrencies = savedCurrencies;
        EuroCurrencyCount = savedCount;
        VarFixture::TearDown();
    }
    // Replaces the whole list for one test. Each entry is a name, a symbol and a rate, where the
    // rate is the number of units that equal one unit of the common base.
    void UseCurrencies(std::vector<TEuroCurrency> list)
    {
        EuroCurrencies = std::move(list);
        // The count is a separate global and has to follow the vector's size, also when the list
        // is empty.
        EuroCurrencyCount = int32_t(EuroCurrencies.size());
    }

    // A function converting variable 1 from currency `from` into the given
    // currencies, each with an output variable of its own (IDs 11, 12 ...).
    TEuroOperator* Make(const char* from, const char* value, std::initializer_list<const char*> targets,
                        int32_t rounding = 0)
    {
        auto* op = new TEuroOperator(*label, 1);
        // The fixture owns the function from here on; callers get a plain pointer and must not
        // delete it.
        ops.emplace_back(op);
        TVar* in = Add(1);
        in->Value = value;
        Link(op, {in}, {});
        op->InCurrency = from;
        op->Rounding = rounding;
        // Starting at 11 keeps the output IDs clear of the input's ID 1, so the first target has
        // 11, the second 12 and so on.
        int32_t id = 11;
        for (const char* target : targets) {
            // Every output is a TRecordingVar, which is what lets a test cast an output to that
            // type and set refuse.
            TVar* out = Add<TRecordingVar>(id++);
            out->InputType = VarFunctionOutput;
            // The name differs for each target, so that references kept by name can be told apart.
            out->LongName = std::string("Price ") + target;
            auto entry = std::make_unique<TEuroVar>();
            entry->Name = target;
            entry->Output = out;
            // The ID has to match the output's own, and the output has to be in OutVars as well: a
            // loaded record finds its outputs again by looking up this ID there.
            entry->VariableID = out->ID;
            op->OutVars.Add(out);
            op->Currencies.push_back(std::move(entry));
        }
        return op;
    }
    // Needs an entry n that has an output; neither is checked.
    std::string OutputText(TEuroOperator* op, size_t n) { return op->Currencies[n]->Output->Value.narrow(); }

    // Keeps the functions made by Make until the fixture is destroyed, even when a test empties
    // the label's variables in between.
    std::vector<std::unique_ptr<TEuroOperator>> ops;
    std::vector<TEuroCurrency> savedCurrencies;
    int32_t savedCount = 0;
};

// One conversion with a single target. The value and the result are texts, as the variables hold
// them, and rounding takes the codes of the rounding table.
struct ConvertCase {
    const char* from;
    const char* value;
    const char* to;
    int32_t rounding;
    const char* expected;
};

class EuroConversion : public EuroFixture, public ::testing::WithParamInterface<ConvertCase> {};

// The amount is divided by the rate of the source currency and multiplied by that of the target.
// The output must also be marked as changed, not just hold the new text.
TEST_P(EuroConversion, ConvertsThroughTheBaseOfTheShippedList)
{
    const auto& c = GetParam();
    TEuroOperator* op = Make(c.from, c.value, {c.to}, c.rounding);
    ASSERT_EQ(op->Compute(), 0) << CodeList();
    EXPECT_EQ(OutputText(op, 0), c.expected);
    EXPECT_TRUE(op->Currencies[0]->Output->Changed);
}

INSTANTIATE_TEST_SUITE_P(BothWays, EuroConversion,
                         ::testing::Values(ConvertCase{"Euro", "100", "Deutsche Mark", 0, "195.58"},
                                           ConvertCase{"Deutsche Mark", "195.58", "Euro", 0, "100.00"},
                                           ConvertCase{"French franc", "1000", "Deutsche Mark", 0, "298.16"},
                                           ConvertCase{"Deutsche Mark", "1000", "French franc", 0, "3353.85"},
                                           ConvertCase{"Euro", "50", "Italian lira", 5, "96814"},
                                           ConvertCase{"Euro", "50", "Italian lira", 9, "96800"},
                                           ConvertCase{"Euro", "-10", "Deutsche Mark", 1, "-19.55"}));

TEST_F(EuroFixture, ConvertsIntoEveryTargetInOrder)
{
    // Round rates make the sums easy to follow: 10 A are 10 / 2 = 5 base units, which are 5 * 3 =
    // 15 B or 5 * 0.5 = 2.5 C.
    UseCurrencies({{"A", "A", 2}, {"B", "B", 3}, {"C", "C", 0.5}});
    TEuroOperator* op = Make("A", "10", {"B", "C"}, EuroRoundTen);
    ASSERT_EQ(op->Compute(), 0);
    EXPECT_EQ(OutputText(op, 0), "20"); // 15 rounded to tens
    EXPECT_EQ(OutputText(op, 1), "0");  // 2.5 rounded to tens
}

// A rate of 0 (or one that is not a number) cannot convert: the function
// reports a missing entry instead of writing "inf" or "nan".
TEST_F(EuroFixture, UnusableRatesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double fromRate;
        // The bad rate appears on the source side and on the target side, because one is a divisor
        // and the other a factor. A negative rate is refused like 0.
        double toRate;
    } cases[] = {{0, 3}, {2, 0}, {-1, 3}, {nan, 3}, {2, nan}};
    for (const auto& c : cases) {
        UseCurrencies({{"A", "A", c.fromRate}, {"B", "B", c.toRate}});
        TEuroOperator* op = Make("A", "10", {"B"});
        // A marker text: if it is still there after Compute, the refused conversion wrote nothing.
        op->Currencies[0]->Output->Value = "old";
        EXPECT_EQ(op->Compute(), EuroMissingEntry) << c.fromRate << " " << c.toRate;
        EXPECT_EQ(OutputText(op, 0), "old");
        // Each Make adds variables 1 and 11 again, so the label is emptied before the next round.
        label->GetVariables().Clear();
    }
}

// Each block builds a fresh function with one thing missing. The label's variables are cleared
// between the blocks because Make reuses the same IDs.
TEST_F(EuroFixture, MissingEntriesEndWith1065AndLeaveLaterOutputs)
{
    // Unknown input currency.
    TEuroOperator* op = Make("Thaler", "10", {"Euro"});
    EXPECT_EQ(op->Compute(), EuroMissingEntry);
    label->GetVariables().Clear();

    // No input variable.
    op = Make("Euro", "10", {"Euro"});
    // Make has linked an input, so the list is emptied afterwards to get a function without one.
    op->InVars.Clear();
    EXPECT_EQ(op->Compute(), EuroMissingEntry);
    label->GetVariables().Clear();

    // An unknown target stops the loop: the earlier output has its value,
    // the later one is untouched.
    op = Make("Euro", "10", {"Deutsche Mark", "Thaler", "French franc"});
    // The third target is a known currency. Its marker can only survive because the loop ended at
    // the second one.
    op->Currencies[2]->Output->Value = "old";
    EXPECT_EQ(op->Compute(), EuroMissingEntry);
    // 10 euros are 19.5583 marks, rounded to the cent.
    EXPECT_EQ(OutputText(op, 0), "19.56");
    EXPECT_EQ(OutputText(op, 2), "old");
    label->GetVariables().Clear();

    // An entry without output.
    op = Make("Euro", "10", {"Deutsche Mark"});
    // Only the entry loses its output; the variable itself is still in OutVars.
    op->Currencies[0]->Output = nullptr;
    EXPECT_EQ(op->Compute(), EuroMissingEntry);
    label->GetVariables().Clear();

    // An empty currency list.
    UseCurrencies({});
    op = Make("Euro", "10", {"Euro"});
    EXPECT_EQ(op->Compute(), EuroMissingEntry);
}

// The middle output refuses, which shows the three states side by side: the first is written and
// marked as changed, the second is not marked, and the third is not reached. Compute returns the
// output's own code, not EuroMissingEntry, and that code is reported once.
TEST_F(EuroFixture, RefusalStopsWithTheOutputsCodeAndDescription)
{
    TEuroOperator* op = Make("Euro", "10", {"Deutsche Mark", "French franc", "Euro"});
    // The cast holds because Make creates its outputs as TRecordingVar.
    static_cast<TRecordingVar*>(op->Currencies[1]->Output)->refuse = true;
    op->Currencies[2]->Output->Value = "old";
    EXPECT_EQ(op->Compute(), VarOutOfRange);
    EXPECT_EQ(CodeList(), "1095;");
    EXPECT_EQ(OutputText(op, 0), "19.56");
    EXPECT_TRUE(op->Currencies[0]->Output->Changed);
    EXPECT_FALSE(op->Currencies[1]->Output->Changed);
    EXPECT_EQ(OutputText(op, 2), "old");
}

// An entry is tied to its output by the variable's ID, looked up in the reader's OutVars. Without
// a match the entry is dropped and the following ones move up, so the third entry becomes the
// second.
TEST_F(EuroFixture, RecordRoundTripDropsEntriesWithoutOutput)
{
    TEuroOperator* src = Make("Euro", "10", {"Deutsche Mark", "French franc", "Irish pound"}, EuroRoundQuarter);
    // The second entry's output is not among the reader's outputs.
    TStreams streams;
    {
        TIO out;
        streams.AttachOut(out);
        src->SaveCurrencyData(out);
        // The writer has to be closed before the same streams are attached for reading.
        out.Close();
    }
    TEuroOperator dst(*label, 1);
    // The outputs must be in place before the record is loaded, as entries without a match do not
    // survive loading.
    dst.OutVars.Add(src->Currencies[0]->Output);
    dst.OutVars.Add(src->Currencies[2]->Output);
    TIO in;
    streams.AttachIn(in);
    dst.LoadCurrencyData(in);
    EXPECT_EQ(dst.OperatorKind, OperatorCurrency);
    EXPECT_EQ(dst.InCurrency, "Euro");
    EXPECT_EQ(dst.Rounding, EuroRoundQuarter);
    ASSERT_EQ(dst.Currencies.size(), 2u);
    EXPECT_EQ(dst.Currencies[0]->Name, "Deutsche Mark");
    // Make sets no symbol, so this one does not come from the source entry but is filled in on the
    // way through the record.
    EXPECT_EQ(dst.Currencies[0]->Symbol, "DEM");
    EXPECT_EQ(dst.Currencies[0]->Output, src->Currencies[0]->Output);
    EXPECT_EQ(dst.Currencies[1]->Name, "Irish pound");
    EXPECT_EQ(dst.Currencies[1]->VariableID, src->Currencies[2]->Output->ID);
}

// The whole record through the label's function block (the currency group
// lives in a sub-stream of its own).
TEST_F(EuroFixture, FunctionBlockRoundTrip)
{
    // The franc amounts before rounding are 298.16 marks and 152.449 euros; in steps of 0.10 they
    // become 298.20 and 152.40.
    TEuroOperator* src = Make("French franc", "1000", {"Deutsche Mark", "Euro"}, EuroRoundTenCents);
    std::strcpy(src->Name, "Prices");
    TOperators list;
    list.push_back(src);
    TStreams streams;
    {
        TIO out;
        streams.AttachOut(out);
        EXPECT_TRUE(SaveOperatorList(*label, list, out, false));
        out.Close();
    }
    TOperators read;
    TIO in;
    streams.AttachIn(in);
    // The function is read against the label's own variables, which is why its outputs are the
    // very objects that src uses.
    ASSERT_EQ(LoadOperatorList(*label, read, label->GetVariables(), in, false), 0);
    ASSERT_EQ(read.size(), 1u);
    auto* dst = dynamic_cast<TEuroOperator*>(read[0]);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->OperatorKind, OperatorCurrency);
    EXPECT_STREQ(dst->Name, "Prices");
    EXPECT_EQ(dst->InCurrency, "French franc");
    EXPECT_EQ(dst->Rounding, EuroRoundTenCents);
    ASSERT_EQ(dst->Currencies.size(), 2u);
    EXPECT_EQ(dst->Currencies[1]->Output, src->Currencies[1]->Output);
    // Computing with the loaded function shows that its input was linked again too, not only the
    // currency entries.
    ASSERT_EQ(dst->Compute(), 0);
    EXPECT_EQ(OutputText(dst, 0), "298.20");
    EXPECT_EQ(OutputText(dst, 1), "152.40");
    // The inputs belong to the label and outlive dst. They must drop it from their consumers
    // before it is deleted, or they would keep a dangling pointer.
    for (TVar* v : dst->InVars)
        v->GetConsumers().Detach(dst);
    delete dst;
}

// The same save and load methods run on a profile file instead of binary streams; both sides have
// to select the same section.
TEST_F(EuroFixture, RecordThroughTheTextForm)
{
    TEuroOperator* src = Make("Euro", "10", {"Deutsche Mark", "Euro"}, EuroRoundHalf);
    std::string path = testsupport::HomePath("euro.lbt");
    {
        TProfileIO out(path);
        out.SetSection("EURO1", "eurof");
        src->SaveCurrencyData(out);
        out.Close();
    }
    TEuroOperator dst(*label, 1);
    // Both outputs are offered to the reader, so here no entry is dropped.
    for (TVar* v : src->OutVars)
        dst.OutVars.Add(v);
    TProfileIO in(path);
    in.SetSection("EURO1", "eurof");
    dst.LoadCurrencyData(in);
    ASSERT_EQ(dst.Currencies.size(), 2u);
    EXPECT_EQ(dst.Currencies[1]->Name, "Euro");
    EXPECT_EQ(dst.Rounding, EuroRoundHalf);
}

TEST_F(EuroFixture, DamagedRecordIsRefused)
{
    TStreams streams;
    {
        TIO out;
        streams.AttachOut(out);
        out.WriteString("InCurrency", "Euro");
        // A negative count is refused with an exception and must not be taken as an empty list.
        out.WriteInt("nCurrencies", -3);
        out.Close();
    }
    TEuroOperator dst(*label, 1);
    TIO in;
    streams.AttachIn(in);
    EXPECT_THROW(dst.LoadCurrencyData(in), TXIO);
    EXPECT_TRUE(dst.Currencies.empty());

    // A count larger than the record: the stream runs out, nothing is kept.
    TStreams more;
    {
        TIO out;
        more.AttachOut(out);
        out.WriteString("InCurrency", "Euro");
        // The count promises a million entries, but only one follows.
        out.WriteInt("nCurrencies", 1000000);
        out.WriteString("OutCurrency", "Euro");
        out.WriteInt("VarID", 1);
        out.Close();
    }
    TEuroOperator dst2(*label, 1);
    // Variable 1 exists for the reader, so the single entry is complete and could be kept. The
    // empty list at the end shows that entries already read are discarded when a later one fails.
    dst2.OutVars.Add(Add(1));
    TIO in2;
    more.AttachIn(in2);
    EXPECT_THROW(dst2.LoadCurrencyData(in2), TXIO);
    EXPECT_TRUE(dst2.Currencies.empty());
}

// SaveReferences notes the long name of each output in its entry, and RestoreReferences looks for
// that name among the current OutVars. This lets the entries move to new variable objects.
TEST_F(EuroFixture, ReferencesAreFoundAgainByName)
{
    TEuroOperator* op = Make("Euro", "10", {"Deutsche Mark", "Euro"});
    op->RestoreReferences(); // nothing kept yet: no effect
    TVar* first = op->Currencies[0]->Output;
    op->SaveReferences();
    EXPECT_EQ(op->Currencies[0]->SavedName, "Price Deutsche Mark");
    // The outputs are replaced by copies (as after pasting).
    TVars copies(nullptr, true);
    // Restoring searches OutVars, so the originals must be gone from it for the copies to be
    // found.
    op->OutVars.Clear();
    for (const auto& e : op->Currencies) {
        TVar* c = e->Output->Clone();
        copies.Add(c);
        op->OutVars.Add(c);
    }
    // Without a saved name the entry ends up with no output, although a copy of its old output is
    // in OutVars.
    op->Currencies[1]->SavedName = TLumoContents();
    op->RestoreReferences();
    EXPECT_EQ(op->Currencies[0]->Output, copies[0]);
    EXPECT_NE(op->Currencies[0]->Output, first);
    EXPECT_EQ(op->Currencies[1]->Output, nullptr);
}

// The copy's output is renamed by its whole name: a label variable alike
// only in 8-bit form ("????") is no clash, the copied output's own name is.
TEST_F(EuroFixture, CopyNamesItsOutputsWhole)
{
    TEuroOperator* src = Make("Euro", "10", {"Deutsche Mark"}, EuroRoundFive);
    src->Currencies[0]->Output->SetWholeLongName(TLumoContents(u"Цена"));
    auto* other = new TVar(label.get());
    // An ID far from those that Make hands out.
    other->ID = 500;
    other->SetWholeLongName(TLumoContents(u"Курс"));
    label->GetVariables().Add(other);
    TEuroOperator dst(*label, 2);
    dst.CopyFrom(*src);
    ASSERT_EQ(dst.Currencies.size(), 1u);
    ASSERT_NE(dst.Currencies[0]->Output, nullptr);
    // The copy goes into the same label as its source, where the name is already taken, so a 1 is
    // appended. The Cyrillic letters must come through unchanged.
    EXPECT_EQ(dst.Currencies[0]->Output->WholeLongName().utf8(), "Цена1");
    dst.InVars.Clear();
}

// Compares the two ways of copying. CopyFrom works inside the same label, so the new output needs
// a free name and a free ID; Clone fills a separate list, where the old ID can stay.
TEST_F(EuroFixture, CopyMakesNewOutputsWithFreeNames)
{
    TEuroOperator* src = Make("Euro", "10", {"Deutsche Mark"}, EuroRoundFive);
    TEuroOperator dst(*label, 2);
    dst.CopyFrom(*src);
    ASSERT_EQ(dst.Currencies.size(), 1u);
    TVar* out = dst.Currencies[0]->Output;
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, src->Currencies[0]->Output);
    EXPECT_EQ(out->LongName, "Price Deutsche Mark1");
    // The label holds IDs 1 and 11 at this point.
    EXPECT_EQ(out->ID, 2); // the first ID free in the label
    EXPECT_TRUE(label->GetVariables().Contains(out));
    EXPECT_TRUE(dst.OutVars.Contains(out));
    EXPECT_EQ(dst.Rounding, EuroRoundFive);

    // The function is local to the test and lets go of the source's inputs before it is destroyed.
    dst.InVars.Clear();

    TVars list(nullptr, true);
    // Declared after the list, so the clone is destroyed before the list that received its
    // variables.
    std::unique_ptr<TOperator> made(src->Clone(list));
    auto* copy = dynamic_cast<TEuroOperator*>(made.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Currencies.size(), 1u);
    EXPECT_EQ(copy->Rounding, EuroRoundFive);
    EXPECT_EQ(list.size(), 2u); // the input and the output
    EXPECT_NE(copy->Currencies[0]->Output, src->Currencies[0]->Output);
    EXPECT_EQ(copy->Currencies[0]->Output->ID, src->Currencies[0]->Output->ID);
    EXPECT_TRUE(copy->OutVars.Contains(copy->Currencies[0]->Output));
}

} // namespace

}  // namespace t_euro_operator_test
