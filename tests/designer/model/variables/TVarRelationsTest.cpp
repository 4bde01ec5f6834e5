// Relations of variables to objects and functions, and the printer-side
// questions asked about them.
#include "designer/model/printing/TProduction.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/variables/TPromptVar.h"
#include "tests/designer/VarTestSupport.h"

#include <gtest/gtest.h>

namespace t_var_relations_test {

using namespace vartest;

namespace {

// Builds small networks of variables, functions and objects on a label and asks the variables how
// they are used and whether the printer can produce them. Bind attaches an object to a variable,
// Output adds a variable that a function fills, Function links inputs to outputs, and SetLimits
// describes the printer. The answers depend on this network together with use counts, variable
// kinds, the label's production and a few global flags. The tests therefore change one condition
// at a time and ask the same question again.
class Relations : public VarFixture {
protected:
    TTestObject* Bind(TVar* v, uint32_t type = ObjectText, bool byPrinter = false)
    {
        // The label receives the object through release(). The plain pointer is kept only so that
        // a test can change the object later.
        auto object = std::make_unique<TTestObject>(label.get(), type, v, byPrinter);
        TTestObject* raw = object.get();
        label->AddObject(object.release(), false);
        return raw;
    }
    template <typename Op = TTestOperator>
    Op* Function(int32_t id, int32_t kind, std::initializer_list<TVar*> in, std::initializer_list<TVar*> out)
    {
        Op* op;
        // The concatenation class is constructed without a kind, so the choice has to be made at
        // compile time: the other branch would not compile for it. The kind argument is ignored in
        // that case.
        if constexpr (std::is_same_v<Op, TTestConc>)
            op = new TTestConc(*label, id);
        else
            op = new Op(*label, id, kind);
        label->GetOperators().push_back(op);
        Link(op, in, out);
        return op;
    }
    TVar* Output(int32_t id)
    {
        TVar* v = Add(id);
        // Without this kind GetSourceOperator answers null, even when a function is linked to the
        // variable.
        v->InputType = VarFunctionOutput;
        return v;
    }
    void SetLimits(WORD capabilities, WORD keepsVariables = 0)
    {
        // Starts from a new record on each call, so a later call replaces both words. A test that
        // still needs the second one has to pass it again.
        TLimitsRecord limits;
        WriteLE16(limits.Bytes + TLimitsRecord::CapabilitiesOffset, capabilities);
        WriteLE16(limits.Bytes + TLimitsRecord::KeepsVariablesOffset, keepsVariables);
        label->GetSVisor().SetLimits(limits);
    }
};

TEST_F(Relations, UseThroughObjectsQuantityAndConsumers)
{
    TVar* v = Add(1);
    EXPECT_FALSE(v->IsUsed(false));
    v->UseCount = 1;
    EXPECT_TRUE(v->IsUsed(false));
    v->UseCount = 0;

    // A quantity variable counts as used in these states of the label.
    v->VarQuantity = true;
    // The quantity flag alone is not enough; it takes silent mode or a running production such as
    // the one below.
    EXPECT_FALSE(v->IsUsed(false));
    SilentMode = true;
    EXPECT_TRUE(v->IsUsed(false));
    // Switched off again so that the next answer can only come from the production.
    SilentMode = false;
    TProductionParams params;
    params.ProdKind = 2;
    TProduction production(label.get(), 0, &params);
    label->SetProduction(&production);
    EXPECT_TRUE(v->IsUsed(false));
    // The production is a local object, so the label must let go of it before the test ends.
    label->SetProduction(nullptr);
    v->VarQuantity = false;

    // Read by a function: any consumer counts with anyConsumer; otherwise
    // the function's output must be used.
    TVar* out = Output(2);
    Function(1, OperatorLinear, {v}, {out});
    EXPECT_TRUE(v->IsUsed(true));
    EXPECT_FALSE(v->IsUsed(false));
    TVar* out2 = Output(3);
    Function(2, OperatorConcatenation, {out}, {out2});
    // The chain now runs from the first variable through both functions to an output in use. That
    // makes the first variable used too, although its own count is still 0.
    out2->UseCount = 1;
    EXPECT_TRUE(v->IsUsed(false));
    EXPECT_TRUE(label->GetOperators()[0]->IsOutputUsed(false));
}

TEST_F(Relations, ALoopOfFunctionsEndsTheSearch)
{
    TVar* a = Output(1);
    TVar* b = Output(2);
    // With the next line this closes a ring: a feeds b and b feeds a. Each of the questions below
    // follows the links and would never return if it did not notice where it had already been.
    Function(1, OperatorLinear, {a}, {b});
    Function(2, OperatorLinear, {b}, {a});
    EXPECT_FALSE(a->IsUsed(false));
    EXPECT_FALSE(a->IsFixedForJob());
    // True although a is an input of this function, because the ring leads from its output back to
    // a.
    EXPECT_TRUE(a->IsDownstreamOf(label->GetOperators()[0]));
    EXPECT_EQ(a->GetCounterSourceId(), -1);
}

TEST_F(Relations, SourceFunctionsAndDownstreamVariables)
{
    TVar* in = Add(1);
    TVar* mid = Output(2);
    TVar* last = Output(3);
    TOperator* first = Function(1, OperatorLinear, {in}, {mid});
    TOperator* second = Function(2, OperatorSubset, {mid}, {last});
    EXPECT_EQ(mid->GetSourceOperator(), first);
    EXPECT_EQ(last->GetSourceOperator(), second);
    EXPECT_EQ(in->GetSourceOperator(), nullptr);
    // Only the output kinds have a source.
    mid->InputType = VarPlain;
    EXPECT_EQ(mid->GetSourceOperator(), nullptr);
    // Put back so that mid counts as a function output again for the questions below.
    mid->InputType = VarFunctionOutput;

    EXPECT_TRUE(mid->IsDownstreamOf(first));
    EXPECT_TRUE(last->IsDownstreamOf(first));
    EXPECT_FALSE(in->IsDownstreamOf(first));
    // Being an input of a function does not make a variable downstream of it.
    EXPECT_FALSE(mid->IsDownstreamOf(second));
}

TEST_F(Relations, CounterSourceOfAConcatenation)
{
    // Prompted and with an ID of its own, so the answer 4 can be traced back to this variable.
    auto* counter = Add<TPromptVar>(4);
    counter->InputType = VarPrompted;
    TVar* other = Add(5);
    TVar* single = Output(6);
    TVar* twice = Output(7);
    Function(1, OperatorConcatenation, {counter}, {single});
    Function(2, OperatorConcatenation, {counter, other}, {twice});
    // A concatenation with one input passes on the ID of that input. With two inputs there is no
    // single source and the answer is -1, even though one of them is the counter.
    EXPECT_EQ(single->GetCounterSourceId(), 4);
    EXPECT_EQ(twice->GetCounterSourceId(), -1);
    EXPECT_EQ(counter->GetCounterSourceId(), 4);
    EXPECT_EQ(other->GetCounterSourceId(), -1);
}

TEST_F(Relations, BoundAlignmentFollowsTheFirstTextOrBarcode)
{
    TVar* v = Add(1);
    // 3 is the answer when no bound object settles the alignment.
    EXPECT_EQ(v->GetBoundAlignment(), 3);
    // Bound first but neither text nor barcode, so it is passed over.
    Bind(v, ObjectBox);
    TTestObject* text = Bind(v, ObjectText);
    TTestObject* barcode = Bind(v, ObjectBarcode);
    // The barcode alone would give 1. It is never asked, because the text bound before it decides.
    barcode->SetJustification(true);
    barcode->RefPoint = 1;
    // The first text has printer justification off.
    EXPECT_EQ(v->GetBoundAlignment(), 3);
    text->SetJustification(true);
    // The answer is the column of the reference point in a grid of three by three: point 5 gives 5
    // % 3 = 2.
    const int expected[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    for (int point = 0; point < 9; ++point) {
        text->RefPoint = point;
        EXPECT_EQ(v->GetBoundAlignment(), expected[point]) << point;
    }
}

TEST_F(Relations, DriverSteppedOnly)
{
    TVar* v = Add(1);
    // With nothing bound there is no object that speaks against it, so the answer is true.
    EXPECT_TRUE(v->IsDriverSteppedOnly());
    TTestObject* object = Bind(v);
    EXPECT_FALSE(v->IsDriverSteppedOnly());
    object->State = ObjectStateDriverStepped;
    EXPECT_TRUE(v->IsDriverSteppedOnly());
    TVar* out = Output(2);
    // A function reading the variable matters only once its output is used, as the count set below
    // shows.
    Function(1, OperatorLinear, {v}, {out});
    EXPECT_TRUE(v->IsDriverSteppedOnly());
    out->UseCount = 1;
    EXPECT_FALSE(v->IsDriverSteppedOnly());
}

// One row of settings and the expected answer. The fields from kind to lifetime go to the
// variable, while copies goes to the production.
struct FixedCase {
    const char* name;
    int32_t kind;
    int32_t increment;
    int32_t defaultType;
    int32_t promptType;
    int32_t lifetime;
    int32_t copies;
    bool expected;
};

class FixedForJob : public Relations, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedForJob, DecidesWhetherEveryLabelHasTheSameValue)
{
    const FixedCase& c = GetParam();
    // A prompted class is used for all kinds, since the default type and prompt type are set in
    // every row.
    auto* v = Add<TPromptVar>(1);
    v->InputType = c.kind;
    v->IncrementType = c.increment;
    v->DefaultType = c.defaultType;
    v->PromptType = c.promptType;
    v->Lifetime = c.lifetime;
    TProductionParams params;
    params.nCopies = c.copies;
    TProduction production(label.get(), 0, &params);
    label->SetProduction(&production);
    EXPECT_EQ(v->IsFixedForJob(), c.expected);
    // The production dies with this function while the label lives on in the fixture, so the
    // pointer is cleared first.
    label->SetProduction(nullptr);
}

// A fixed or supplied value stays fixed even with an increment. Prompt type 1 varies from label to
// label when a default is offered, but not without one. A lifetime of 2 varies with one copy and
// counts as fixed with a copy count of 0.
INSTANTIATE_TEST_SUITE_P(Cases, FixedForJob, ::testing::Values(
    FixedCase{"fixedValue", VarFixed, IncrementUp, 0, 3, 5, 1, true},
    FixedCase{"promptedOnce", VarPrompted, IncrementNone, DefaultNone, 0, -1, 1, true},
    FixedCase{"fixedDefault", VarPrompted, IncrementNone, DefaultFixed, 3, -1, 1, true},
    FixedCase{"askedEachLabel", VarPrompted, IncrementNone, DefaultOffered, 1, -1, 1, false},
    FixedCase{"typeOneNoDefault", VarPrompted, IncrementNone, DefaultNone, 1, -1, 1, true},
    FixedCase{"counter", VarPrompted, IncrementUp, DefaultNone, 0, -1, 1, false},
    FixedCase{"lifetime", VarPrompted, IncrementNone, DefaultNone, 0, 2, 1, false},
    FixedCase{"lifetimeNoCopies", VarPrompted, IncrementNone, DefaultNone, 0, 2, 0, true},
    FixedCase{"supplied", VarFromData, IncrementUp, 0, 0, -1, 1, true},
    FixedCase{"plain", VarPlain, IncrementNone, 0, 0, -1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Relations, AFunctionOutputIsFixedWhenItsInputsAre)
{
    auto* fixedInput = Add<TPromptVar>(1);
    fixedInput->InputType = VarPrompted;
    TVar* counter = Add(2);
    counter->InputType = VarPrompted;
    // The increment makes this input change from label to label. One such input is enough to make
    // the whole output vary.
    counter->IncrementType = IncrementUp;
    TVar* out = Output(3);
    TVar* out2 = Output(4);
    Function(1, OperatorConcatenation, {fixedInput}, {out});
    Function(2, OperatorConcatenation, {fixedInput, counter}, {out2});
    EXPECT_TRUE(out->IsFixedForJob());
    EXPECT_FALSE(out2->IsFixedForJob());
}

TEST_F(Relations, Gs1OutputsAreTheFirstOutputsOfGs1Functions)
{
    TVar* ean = Output(1);
    TVar* text = Output(2);
    TVar* other = Output(3);
    // Only the position among the outputs tells the first two variables apart, as both come from
    // the same function.
    Function(1, OperatorGs1128Variant, {}, {ean, text});
    Function(2, OperatorConcatenation, {}, {other});
    EXPECT_TRUE(ean->IsGs1Output());
    EXPECT_FALSE(text->IsGs1Output());
    EXPECT_FALSE(other->IsGs1Output());
}

TEST_F(Relations, PrintedByThePrinterDirectlyOrThroughFunctions)
{
    TVar* v = Add(1);
    TVar* db = Add(2);
    db->InputType = VarDatabase;
    Function(1, OperatorLinear, {v}, {db});
    EXPECT_FALSE(v->IsPrintedByPrinter(label.get()));
    EXPECT_FALSE(v->IsPrintedByPrinter(nullptr));

    // The last argument marks the object as printed by the printer, which is what the answers
    // below depend on.
    TTestObject* object = Bind(db, ObjectText, true);
    // v feeds db, which a printer object shows.
    EXPECT_TRUE(v->IsPrintedByPrinter(label.get()));
    EXPECT_TRUE(db->IsPrintedByPrinter(label.get()));
    EXPECT_TRUE(db->IsPrinterBound(label.get()));
    // IsPrinterBound looks at the variable's own objects only and does not follow functions as
    // IsPrintedByPrinter does.
    EXPECT_FALSE(v->IsPrinterBound(label.get()));
    // Objects that show a function output are drawn from the output itself.
    db->InputType = VarFunctionOutput;
    EXPECT_FALSE(v->IsPrintedByPrinter(label.get()));
    // Rich-text contents never are.
    db->InputType = VarRichText;
    EXPECT_FALSE(db->IsPrintedByPrinter(label.get()));
    db->InputType = VarDatabase;
    object->printedByPrinter = false;
    EXPECT_FALSE(v->IsPrintedByPrinter(label.get()));

    // While exporting, the variables of the RFID tag count too.
    auto tag = std::make_unique<TRFIDTag>(label.get());
    TRFIDBlockData block;
    // Refers to the first variable by its ID. The tag alone changes nothing until the export flag
    // is set further down.
    block.VarID = 1;
    tag->DataFields.emplace_back();
    tag->DataFields[0].AddBlock(block);
    label->SetRFIDTag(std::move(tag));
    EXPECT_FALSE(v->IsPrintedByPrinter(label.get()));
    DeskTop.ExportingToPrinter = true;
    EXPECT_TRUE(v->IsPrintedByPrinter(label.get()));
    EXPECT_TRUE(v->IsPrinterBound(label.get()));
}

TEST_F(Relations, PlainBoundObjectsAndPrinterVariables)
{
    TVar* v = Add(1);
    EXPECT_FALSE(v->HasPlainBoundObject(label.get()));
    // False without any object: the question is not taken as true for an empty set.
    EXPECT_FALSE(v->AllBoundObjectsUsePrinterVar(label.get()));
    TTestObject* first = Bind(v, ObjectText, true);
    EXPECT_FALSE(v->HasPlainBoundObject(label.get()));
    // The object is still one the printer prints, but rich text makes it count as plain all the
    // same.
    v->InputType = VarRichText;
    EXPECT_TRUE(v->HasPlainBoundObject(label.get()));
    v->InputType = VarPlain;
    TTestObject* second = Bind(v, ObjectBarcode, false);
    EXPECT_TRUE(v->HasPlainBoundObject(label.get()));
    // One object of two is not enough; the answer turns true only after the second follows.
    first->PrinterSideVariable = true;
    EXPECT_FALSE(v->AllBoundObjectsUsePrinterVar(label.get()));
    second->PrinterSideVariable = true;
    EXPECT_TRUE(v->AllBoundObjectsUsePrinterVar(label.get()));
    EXPECT_TRUE(v->IsBoundToObject(label.get()));
    EXPECT_FALSE(Add(2)->IsBoundToObject(label.get()));
}

TEST_F(Relations, ConcatenationsAndThePrinter)
{
    TVar* date = Add(1);
    date->InputType = VarPrinterClock;
    auto* counter = Add<TPromptVar>(2);
    counter->InputType = VarPrompted;
    TVar* out = Output(3);
    // The concrete type is kept because the test switches printerEvaluated on it below.
    auto* conc = Function<TTestConc>(1, OperatorConcatenation, {date, counter}, {out});
    EXPECT_TRUE(date->IsDateInConcat());
    EXPECT_TRUE(counter->IsCounterInConcat());
    EXPECT_FALSE(counter->IsDateInConcat());
    EXPECT_FALSE(out->IsCounterInConcat());

    out->UseCount = 1;
    EXPECT_TRUE(out->NeedsDesignerValue());
    EXPECT_FALSE(out->IsPrinterConcatOutput());
    conc->printerEvaluated = true;
    // Needed together with the flag above: the output passes to the printer here only after both
    // have been set.
    SetLimits(0, 1);
    EXPECT_FALSE(out->NeedsDesignerValue());
    EXPECT_TRUE(out->IsPrinterConcatOutput());
    out->UseCount = 0;
    EXPECT_FALSE(out->IsPrinterConcatOutput());
    EXPECT_FALSE(out->NeedsDesignerValue());
    out->UseCount = 1;

    // The inputs feed a printer concatenation when variables can be exported.
    EXPECT_FALSE(counter->FeedsPrinterConcat(label.get()));
    // The second word is given again because each call replaces the whole limits record.
    SetLimits(TLimitsRecord::PrinterClockExport, 1);
    EXPECT_TRUE(counter->FeedsPrinterConcat(label.get()));
    EXPECT_TRUE(counter->FeedsPrinterFunction(label.get()));
    conc->printerEvaluated = false;
    EXPECT_FALSE(counter->FeedsPrinterConcat(label.get()));
    // Two inputs are enough for a printer function.
    EXPECT_TRUE(counter->FeedsPrinterFunction(label.get()));
}

TEST_F(Relations, FeedingAFunctionThroughOtherFunctions)
{
    TVar* v = Add(1);
    TVar* mid = Output(2);
    TVar* out = Output(3);
    Function(1, OperatorLinear, {v}, {mid});
    TOperator* second = Function(2, OperatorSubset, {mid}, {out});
    EXPECT_FALSE(v->FeedsFunction(label.get(), second)); // not used
    // The use count of the last output is what makes the variables before it count, so the same
    // question now gets the opposite answer.
    out->UseCount = 1;
    EXPECT_TRUE(v->FeedsFunction(label.get(), second));
    EXPECT_TRUE(mid->FeedsFunction(label.get(), second));
    EXPECT_FALSE(out->FeedsFunction(label.get(), second));
    EXPECT_FALSE(v->FeedsFunction(nullptr, second));
    // One input each, nothing evaluated by the printer.
    EXPECT_FALSE(v->FeedsPrinterFunction(label.get()));
}

TEST_F(Relations, PrinterClockVariables)
{
    TVar* date = Add(1);
    date->InputType = VarPrinterClock;
    date->UseCount = 1;
    // Starts out pointing at a variable, so the null found after the failed question must have
    // been written by the call.
    TVar* found = date;
    EXPECT_FALSE(date->IsPrinterClockVar(found));
    EXPECT_EQ(found, nullptr);
    label->GetSVisor().SetClockCaps(0x1, {}, {});
    EXPECT_TRUE(date->IsPrinterClockVar(found));
    date->UseCount = 0;
    EXPECT_FALSE(date->IsPrinterClockVar(found));

    TVar* out = Output(2);
    out->UseCount = 1;
    EXPECT_FALSE(out->IsPrinterClockVar(found));
    label->GetSVisor().SetClockCaps(0x1 | 0x20, {}, {});
    EXPECT_FALSE(out->IsPrinterClockVar(found)); // no printer clock of its own

    TVar* computer = Add(3);
    computer->InputType = VarClock;
    computer->UseCount = 1;
    computer->ProductionMark = 3;
    SetLimits(TLimitsRecord::PrinterClockExport);
    EXPECT_TRUE(computer->IsPrinterClockVar(found));
    TVar* fixed = Add(4);
    fixed->InputType = VarFixed;
    EXPECT_FALSE(fixed->IsPrinterClockVar(found));
}

// Counts the hooks a function receives.
class THookOperator : public TTestOperator {
public:
    using TTestOperator::TTestOperator;
    // Notes the argument and the variable's ID, with -1 standing for a null variable, and returns
    // 0.
    int VariableHook(TLabelContext*, int32_t arg, TVar* variable) override
    {
        calls.push_back({arg, variable ? variable->ID : -1});
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

TEST_F(Relations, TheConsumerHookReachesEveryFunctionOfTheLabel)
{
    TVar* v = Add(1);
    // Neither function is linked to the variable. Both must still be called, so the hook goes by
    // the label's list of functions and not by the links.
    auto* a = new THookOperator(*label, 1, OperatorLinear);
    auto* b = new THookOperator(*label, 2, OperatorSubset);
    label->GetOperators().push_back(a);
    label->GetOperators().push_back(b);
    // Values other than 0, so that the zeros checked below are seen to be written by the call.
    int32_t out1 = 5, out2 = 6;
    EXPECT_EQ(v->NotifyConsumerHook(label.get(), 42, out1, out2), 0);
    EXPECT_EQ(out1, 0);
    EXPECT_EQ(out2, 0);
    // An ASSERT, because the next line takes the first element.
    ASSERT_EQ(a->calls.size(), 1u);
    EXPECT_EQ(a->calls[0], (std::pair<int32_t, int32_t>{42, 1}));
    EXPECT_EQ(b->calls.size(), 1u);

    // A variable outside the label's list calls no hook.
    TVar loose(label.get(), 9);
    loose.NotifyConsumerHook(label.get(), 1, out1, out2);
    EXPECT_EQ(a->calls.size(), 1u);
}

TEST_F(Relations, PrinterElementHooksGiveFixedAnswers)
{
    TVar* v = Add(1);
    // Not empty, so the check below shows that the fourth hook clears the text it is given.
    TLumoContents text("something");
    EXPECT_EQ(v->PrinterElementHook1(), 0);
    EXPECT_EQ(v->PrinterElementHook2(), 0);
    EXPECT_FALSE(v->PrinterElementHook3());
    EXPECT_EQ(v->PrinterElementHook4(text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(v->PrinterElementHook5() + v->PrinterElementHook6() + v->PrinterElementHook7() +
                  v->PrinterElementHook8() + v->PrinterElementHook9(),
              0);
    EXPECT_FALSE(v->IsExternallyStepped());
}

} // namespace

}  // namespace t_var_relations_test
