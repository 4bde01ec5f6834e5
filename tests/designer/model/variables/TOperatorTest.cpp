// The function base: list helpers, quantity counter, description text, the
// function record in its three forms, the list block and the evaluation
// order.
#include "designer/model/variables/TAlgoOperator.h"
#include "designer/model/variables/TDateAddOperator.h"
#include "designer/model/variables/TLinFuncOperator.h"
#include "designer/model/variables/TSubsetOperator.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace t_operator_test {

using namespace optest;

namespace {

class Operators : public OperatorFixture {};

// The lists hold plain pointers, here to functions on the stack, so nothing in this test may
// delete their elements.
TEST_F(Operators, ListHelpers)
{
    TOperators list;
    EXPECT_EQ(FirstFreeOperatorId(list), 1);
    TOperator a(*label, 1), b(*label, 2), d(*label, 4);
    std::strcpy(a.Name, "Total");
    std::strcpy(d.Name, "Total");
    OperatorListAdd(list, &a);
    OperatorListAdd(list, &b);
    OperatorListAdd(list, &d);
    // The lowest gap is taken: 1, 2 and 4 are in use, so 3 is free. Once the second list holds 3
    // as well, the answer for both lists together is 5.
    EXPECT_EQ(FirstFreeOperatorId(list), 3);
    TOperators other;
    TOperator c(*label, 3);
    other.push_back(&c);
    EXPECT_EQ(FirstFreeOperatorIdInLists(list, other), 5);
    EXPECT_EQ(FindOperatorById(list, 4), &d);
    EXPECT_EQ(FindOperatorById(list, 9), nullptr);
    // The last argument is an ID to pass over, so the search skips a and finds d, which has the
    // same name. With -1 no function is passed over, and when a is the sole entry, skipping it
    // leaves nothing to find.
    EXPECT_EQ(FindOperatorByName(list, "Total", 1), &d);
    EXPECT_EQ(FindOperatorByName(list, "total", -1), nullptr); // names compare exactly
    TOperators single;
    single.push_back(&a);
    EXPECT_EQ(FindOperatorByName(single, "Total", 1), nullptr);

    TOperatorIter it;
    // OperatorIterNext returns the current element and then moves on, while OperatorIterCurrent
    // looks without moving. After a, the two bare calls use up b and d, so the next one answers
    // null.
    OperatorIterInit(it, list);
    EXPECT_EQ(OperatorIterNext(it), &a);
    EXPECT_EQ(OperatorIterCurrent(it), &b);
    OperatorIterNext(it);
    OperatorIterNext(it);
    EXPECT_EQ(OperatorIterNext(it), nullptr);
}

// The counter after a reset is quantity * start + 1, so 2 * 3 + 1 = 7. A step adds the number of
// labels, but at least one: 7 becomes 8 for no labels and 11 for four. With quantity 0 the reset
// gives 1 and a step of no labels adds nothing; with -1 the counter stays 0.
struct QuantityCase {
    int32_t quantity;
    int start;       // ResetCounter argument
    int32_t counter; // after the reset
    int labels;      // StepQuantity argument
    int32_t stepped; // after the step
};

class QuantityCounter : public OperatorFixture, public ::testing::WithParamInterface<QuantityCase> {};

TEST_P(QuantityCounter, ResetAndStep)
{
    const auto& c = GetParam();
    TOperator op(*label, 1);
    op.Quantity = c.quantity;
    // The second argument has no influence on the counters expected here; 99 would stand out if it
    // got into them.
    EXPECT_EQ(op.ResetCounter(c.start, 99), 0);
    EXPECT_EQ(op.Counter, c.counter);
    EXPECT_EQ(op.StepQuantity(c.labels), 0);
    EXPECT_EQ(op.Counter, c.stepped);
}

INSTANTIATE_TEST_SUITE_P(Quantity, QuantityCounter, ::testing::Values(
    QuantityCase{2, 3, 7, 0, 8},     // a step of no labels still counts one
    QuantityCase{2, 3, 7, 4, 11},
    QuantityCase{0, 3, 1, 0, 1},     // quantity 0: no extra count
    QuantityCase{-1, 3, 0, 4, 0}));  // no quantity: nothing changes

TEST_F(Operators, DescriptionTextFitsOrAnswersTheLengthNeeded)
{
    TOperator op(*label, 1);
    std::strcpy(op.Name, "F");
    char buffer[32] = "X=1\r\n";
    // The text already in the buffer counts towards the length: 5 characters plus 12 for
    // "FuncName=F\r\n" make 17, without the terminating zero. When the space is too small, the
    // buffer must stay as it was.
    EXPECT_EQ(op.GetDescriptionText(buffer, 5, true), 17); // "X=1\r\nFuncName=F\r\n"
    EXPECT_STREQ(buffer, "X=1\r\n");
    EXPECT_EQ(op.GetDescriptionText(buffer, sizeof(buffer), true), 0);
    EXPECT_STREQ(buffer, "X=1\r\nFuncName=F\r\n");
    // With false the text replaces the buffer's content instead of being added to it.
    EXPECT_EQ(op.GetDescriptionText(buffer, sizeof(buffer), false), 0);
    EXPECT_STREQ(buffer, "FuncName=F\r\n");
}

TEST_F(Operators, EvaluateComputesOncePerLabel)
{
    struct TCounting : TOperator {
        using TOperator::TOperator;
        // The first computation alone answers 7, so a repeated result from a later call would be
        // noticed.
        int Compute() override { return ++computed == 1 ? 7 : 0; }
        int computed = 0;
    } op(*label, 1);
    // Evaluate marks the function as evaluated even when Compute returns an error: the second call
    // answers 0 without computing. Clearing Evaluated allows one more computation, which makes two
    // for three calls.
    EXPECT_EQ(op.Evaluate(), 7);
    EXPECT_EQ(op.Evaluate(), 0);
    op.Evaluated = false;
    op.Evaluate();
    EXPECT_EQ(op.computed, 2);
}

// ------------------------------------------------------------ the record

class Record : public OperatorFixture {
protected:
    // Sets a distinct value for the fields that Expect compares later. Own links the variables and
    // the function, so the tests start from a complete function in the label.
    TOperator* Filled()
    {
        in1 = Value(1, "a");
        in2 = Value(2, "b");
        out = Value(3, "");
        auto* op = new TOperator(*label, 5);
        std::strcpy(op->Name, "Join");
        op->Description = "the description";
        op->OperatorKind = OperatorConcatenation;
        op->BasedOnQuantity = true;
        op->Review = true;
        return Own(op, {in1, in2}, {out});
    }
    // The size checks are ASSERTs because the lines after them index the lists; a failure leaves
    // this helper but not the test that called it. The last check covers the link back from
    // variable to function, which Load has to create as well.
    void Expect(const TOperator& r, bool quantity, bool review)
    {
        EXPECT_EQ(r.ID, 5);
        EXPECT_STREQ(r.Name, "Join");
        EXPECT_EQ(r.OperatorKind, OperatorConcatenation);
        ASSERT_EQ(r.InVars.size(), 2u);
        EXPECT_EQ(r.InVars[0], in1);
        EXPECT_EQ(r.InVars[1], in2);
        ASSERT_EQ(r.OutVars.size(), 1u);
        EXPECT_EQ(r.OutVars[0], out);
        EXPECT_EQ(r.BasedOnQuantity, quantity);
        EXPECT_EQ(r.Review, review);
        EXPECT_EQ(r.Description, "the description");
        EXPECT_TRUE(in1->GetConsumers().Contains(&r));
    }
    TVar* in1 = nullptr;
    TVar* in2 = nullptr;
    TVar* out = nullptr;
};

// The quantity flag is kept from version 18 on and the review flag from 19 on; in older files they
// read back as false. The cases lie on both sides of these two limits.
struct VersionCase {
    int32_t version;
    bool quantity;
    bool review;
};

class RecordVersions : public Record, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RecordVersions, BinaryAndTextFormsKeepWhatTheVersionHolds)
{
    const auto& c = GetParam();
    // Save and Load both work with the label's file version, so it has to be set before either
    // runs.
    label->SetFileVersion(c.version);
    TOperator* op = Filled();
    for (int form = 0; form < 2; ++form) {
        TOperator back(*label, -1);
        auto save = [&](TIO& io) { EXPECT_TRUE(op->Save(io)); };
        auto load = [&](TIO& io) { EXPECT_TRUE(back.Load(io, label->GetVariables())); };
        if (form == 0)
            Binary(save, load);
        else
            Profile(save, load);
        Expect(back, c.quantity, c.review);
        // Load registered back as a consumer of both inputs. back is destroyed at the end of the
        // pass, so these links must be cut before the next form is read.
        in1->GetConsumers().Detach(&back);
        in2->GetConsumers().Detach(&back);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, RecordVersions, ::testing::Values(
    VersionCase{17, false, false}, VersionCase{18, true, false}, VersionCase{19, true, true},
    VersionCase{CurrentLabelFileVersion, true, true}));

TEST_F(Record, DeletedAndRepeatedVariablesAreDroppedAndMissingDescriptionIsEmpty)
{
    TOperator* op = Filled();
    TVar* gone = Value(9, "x");
    // The saved inputs are 1, 2, 9 and 1 again. After variable 9 is deleted, loading has to drop
    // the unknown reference and the repeated one, which leaves in1 and in2 in their order.
    op->InVars.Add(gone);
    op->InVars.Add(in1); // named twice
    vartest::TStreams streams;
    TIO out;
    streams.AttachOut(out);
    op->Save(out);
    out.Close();
    // The variable has to leave both lists before it is deleted, or the function and the label
    // would keep a pointer to freed memory.
    op->InVars.Detach(gone);
    label->GetVariables().Detach(gone);
    delete gone;

    TIO in;
    // The description lives in a stream of its own; that stream is withheld here, and Load still
    // has to succeed with an empty description.
    streams.AttachIn(in, {OperatorDescriptionStream});
    TOperator back(*label, -1);
    EXPECT_TRUE(back.Load(in, label->GetVariables()));
    ASSERT_EQ(back.InVars.size(), 2u);
    EXPECT_EQ(back.InVars[0], in1);
    EXPECT_EQ(back.InVars[1], in2);
    EXPECT_EQ(back.Description, "");
    in1->GetConsumers().Detach(&back);
    in2->GetConsumers().Detach(&back);
}

TEST_F(Record, XmlFormWrapsRecordAndLists)
{
    TOperator* op = Filled();
    // Variables appear in the XML by their ID: in2 is the 2 inside InVars and out is the 3 inside
    // OutVars. The description stands inline, with its stream number as an attribute.
    std::string xml = Xml([&](TIO& io) { op->SaveTagged(io); });
    auto at = [&](const char* s) { return xml.find(s); };
    ASSERT_NE(at("<Operator>"), std::string::npos);
    ASSERT_NE(at("<InVars>"), std::string::npos);
    EXPECT_LT(at("<InVars>"), at("<InVar type=\"int\">2</InVar>"));
    EXPECT_LT(at("<OutVars>"), at("<OutVar type=\"int\">3</OutVar>"));
    EXPECT_NE(at("<Description type=\"string\" stream=\"34\">the description</Description>"), std::string::npos);
}

// ------------------------------------------------------------ the list block

class Block : public OperatorFixture {
protected:
    // One function of each kind this program reads without registration.
    void Fill()
    {
        x = Value(1, "12");
        TVars& vars = label->GetVariables();
        // Input list and consumer list are two halves of one link, so both are filled here.
        auto add = [&](TOperator* op) {
            OperatorListAdd(label->GetOperators(), op);
            op->InVars.Add(x);
            x->GetConsumers().push_back(op);
        };
        add(new TConcOperator(*label, 1, vars, true));
        add(new TSubsetOperator(*label, 2, vars, true));
        add(new TLinFuncOperator(*label, 3, vars, true));
        add(new TAlgoOperator(*label, 4, vars, true));
        add(new TDateAddOperator(*label, 5, vars, true));
        // A second concatenation at the end of the list shows that the block is grouped by kind:
        // the functions go in as 1, 2, 3, 6, 7, 1 and come back as 1, 1, 2, 3, 6, 7.
        add(new TConcOperator(*label, 6, vars, true));
    }
    std::vector<int32_t> Kinds(const TOperators& list)
    {
        std::vector<int32_t> kinds;
        for (TOperator* op : list)
            kinds.push_back(op->OperatorKind);
        return kinds;
    }
    // Functions read into a separate list belong to the test. Their inputs outlive them, so the
    // consumer links are removed before each delete, and the list is cleared so that no dead
    // pointer stays in it.
    static void Release(TOperators& list)
    {
        for (TOperator* op : list) {
            for (TVar* in : op->InVars)
                in->GetConsumers().Detach(op);
            delete op;
        }
        list.clear();
    }
    TVar* x = nullptr;
};

// stock is passed to both saving and loading, and the kinds read back do not depend on it. At
// version 21 the check digit function, kind 6, is lost because its group is not in the block.
struct BlockCase {
    int32_t version;
    bool stock;
    bool profile;
    std::vector<int32_t> kinds; // read back, in order
};

class BlockForms : public Block, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockForms, KindByKindWithTheCheckDigitGroupFromVersion22)
{
    const auto& c = GetParam();
    label->SetFileVersion(c.version);
    Fill();
    TOperators back;
    auto save = [&](TIO& io) {
        EXPECT_TRUE(SaveOperatorList(*label, label->GetOperators(), io, false, c.stock));
        // This marker follows the block directly. If the reader took one item too many or too few,
        // for instance by expecting the check digit group at version 21, ReadInt would not give
        // 77.
        io.WriteInt("after", 77);
    };
    auto load = [&](TIO& io) {
        EXPECT_EQ(LoadOperatorList(*label, back, label->GetVariables(), io, false, c.stock), 0);
        EXPECT_EQ(io.ReadInt(), 77); // items after the block stay in step
    };
    if (c.profile)
        Profile(save, load);
    else
        Binary(save, load);
    EXPECT_EQ(Kinds(back), c.kinds);
    for (TOperator* op : back)
        EXPECT_TRUE(x->GetConsumers().Contains(op));
    Release(back);
}

INSTANTIATE_TEST_SUITE_P(Forms, BlockForms, ::testing::Values(
    BlockCase{CurrentLabelFileVersion, false, false, {1, 1, 2, 3, 6, 7}},
    BlockCase{CurrentLabelFileVersion, true, false, {1, 1, 2, 3, 6, 7}},
    BlockCase{CurrentLabelFileVersion, false, true, {1, 1, 2, 3, 6, 7}},
    BlockCase{CurrentLabelFileVersion, true, true, {1, 1, 2, 3, 6, 7}},
    BlockCase{22, false, false, {1, 1, 2, 3, 6, 7}},
    BlockCase{21, false, false, {1, 1, 2, 3, 7}},
    BlockCase{21, false, true, {1, 1, 2, 3, 7}}));

TEST_F(Block, ReservedOrExternalFunctionsAreRefusedKeepingWhatWasRead)
{
    // 0 is the pass with a reserved function in the main stream; the other pass announces an
    // external function in its own stream.
    for (int stream : {0, OperatorExternalListStream}) {
        vartest::TStreams streams;
        TIO out;
        streams.AttachOut(out);
        // The block is written by hand: a count for each kind in fixed order, followed by that
        // kind's records. The order must match the reader's, or the later counts would be taken
        // for something else.
        out.WriteInt(nullptr, 0); // concatenations
        out.WriteInt(nullptr, 1); // one substring
        TSubsetOperator(*label, 1).Save(out);
        out.WriteInt(nullptr, 0); // linear
        out.WriteInt(nullptr, stream == 0 ? 1 : 0); // reserved
        out.WriteInt(nullptr, 0); // GS1-128
        out.WriteInt(nullptr, 0); // check digit
        out.WriteInt(nullptr, 0); // date addition
        // Currency and external functions keep their counts in separate streams, so the current
        // stream is switched for them and reset before closing.
        out.SetCurrentStream(OperatorCurrencyListStream);
        out.WriteInt(nullptr, 0);
        out.SetCurrentStream(OperatorExternalListStream);
        out.WriteInt(nullptr, stream == 0 ? 0 : 1);
        out.ResetCurrentStream();
        out.Close();
        TIO in;
        streams.AttachIn(in);
        TOperators back;
        // The error does not undo the work already done: the substring function read before the
        // refused count stays in the list, and the caller has to release it.
        EXPECT_EQ(LoadOperatorList(*label, back, label->GetVariables(), in, false), OperatorUnreadableList);
        EXPECT_EQ(Kinds(back), std::vector<int32_t>{OperatorSubset});
        Release(back);
    }
}

TEST_F(Block, MissingCurrencyAndExternalStreamsReadAsEmpty)
{
    Fill();
    vartest::TStreams streams;
    TIO out;
    streams.AttachOut(out);
    SaveOperatorList(*label, label->GetOperators(), out, false);
    out.Close();
    TIO in;
    // With these two streams withheld, their counts are taken as zero and the six functions of the
    // main stream still load without an error.
    streams.AttachIn(in, {OperatorCurrencyListStream, OperatorExternalListStream});
    TOperators back;
    EXPECT_EQ(LoadOperatorList(*label, back, label->GetVariables(), in, false), 0);
    EXPECT_EQ(back.size(), 6u);
    Release(back);
}

TEST_F(Block, XmlFormHasNoCountsAndOneElement)
{
    Fill();
    std::string xml = Xml([&](TIO& io) { SaveOperatorList(*label, label->GetOperators(), io, false); });
    ASSERT_NE(xml.find("<Operators>"), std::string::npos);
    size_t records = 0;
    // The closing bracket in the search text keeps "<Operators>" from being counted as a record.
    for (size_t at = xml.find("<Operator>"); at != std::string::npos; at = xml.find("<Operator>", at + 1))
        ++records;
    EXPECT_EQ(records, 6u);
}

TEST_F(Block, RegisteredFactoryReadsItsKind)
{
    // Constructing from a bare function copies the fields already read and then sets the plain
    // GS1-128 kind. The loader therefore has to put the stored kind back afterwards, which the
    // variant below checks.
    struct TGs1Stub : TOperator {
        explicit TGs1Stub(const TOperator& bare) : TOperator(bare) { OperatorKind = OperatorGs1128; }
    };
    // The factory is registered for the plain kind alone, yet it has to serve the variant too.
    RegisterOperatorFactory(OperatorGs1128, [](TOperator& bare) -> TOperator* { return new TGs1Stub(bare); });
    auto* variant = new TGs1Stub(TOperator(*label, 1));
    variant->OperatorKind = OperatorGs1128Variant;
    OperatorListAdd(label->GetOperators(), variant);
    TOperators back;
    Binary([&](TIO& io) { SaveOperatorList(*label, label->GetOperators(), io, false); },
           [&](TIO& io) { EXPECT_EQ(LoadOperatorList(*label, back, label->GetVariables(), io, false), 0); });
    // The registration outlives this test, so it is withdrawn before the first ASSERT, which could
    // leave the function early.
    RegisterOperatorFactory(OperatorGs1128, nullptr);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NE(dynamic_cast<TGs1Stub*>(back[0]), nullptr);
    EXPECT_EQ(back[0]->OperatorKind, OperatorGs1128Variant); // the stored kind stays
    Release(back);
}

// ------------------------------------------------------------ order

TEST_F(Operators, LevelsFollowTheInputsAndCyclesStayUnevaluated)
{
    TVar* a = Value(1, "1");
    TVar* q = Value(2, "1");
    TVar* m1 = Value(3, "");
    TVar* m2 = Value(4, "");
    TVar* m3 = Value(5, "");
    TVar* c1 = Value(6, "");
    TVar* c2 = Value(7, "");
    // Compute notes the ID in a shared log, so the log shows which functions ran and in what
    // order. The log is held by reference and has to exist before the functions are made.
    struct TRecording : TOperator {
        TRecording(TLabel& l, int32_t id, std::vector<int32_t>& log) : TOperator(l, id), log(log) {}
        int Compute() override
        {
            log.push_back(ID);
            return 0;
        }
        std::vector<int32_t>& log;
    };
    std::vector<int32_t> log;
    // Listed out of order: 3 reads 2's output, 2 reads 1's output.
    auto* third = Own(new TRecording(*label, 3, log), {m2, a}, {m3});
    auto* second = Own(new TRecording(*label, 2, log), {m1}, {m2});
    auto* first = Own(new TRecording(*label, 1, log), {a}, {m1});
    auto* quantity = Own(new TRecording(*label, 4, log), {}, {});
    // This function has no inputs of its own. The quantity variable passed below is m2, written by
    // a level 2 function, and that lifts this one to level 3.
    quantity->BasedOnQuantity = true;
    auto* loopA = Own(new TRecording(*label, 5, log), {c2}, {c1});
    auto* loopB = Own(new TRecording(*label, 6, log), {c1}, {c2});
    (void)q;

    // A function's level is one more than the highest level among the functions that write its
    // inputs, so the chain gets 1, 2 and 3 although it is listed backwards. The last two functions
    // wait for each other's output, never get a level and keep -1.
    ComputeOperatorLevels(label->GetOperators(), m2);
    EXPECT_EQ(first->Level, 1);
    EXPECT_EQ(second->Level, 2);
    EXPECT_EQ(third->Level, 3);
    EXPECT_EQ(quantity->Level, 3); // the quantity variable counts as an input
    EXPECT_EQ(loopA->Level, -1);
    EXPECT_EQ(loopB->Level, -1);
    EXPECT_EQ(EvaluateOperatorsByLevel(label->GetOperators()), 0);
    // Functions of the same level run in list order, which puts 3 before 4; 5 and 6 are missing
    // because functions without a level are passed over, and the result is still 0.
    EXPECT_EQ(log, (std::vector<int32_t>{1, 2, 3, 4}));
}

} // namespace

namespace {

TEST_F(Block, EveryKindWithAClassIsMadeFromABareFunction)
{
    // The first number is the kind asked for, the second the kind of the object made. They differ
    // for the GS1-128 variant, which shares the class of the plain kind and starts out with that
    // kind.
    const std::vector<std::pair<int32_t, int32_t>> kinds = {
        {OperatorConcatenation, OperatorConcatenation}, {OperatorSubset, OperatorSubset},
        {OperatorLinear, OperatorLinear},               {OperatorGs1128, OperatorGs1128},
        {OperatorGs1128Variant, OperatorGs1128},        {OperatorCheckDigit, OperatorCheckDigit},
        {OperatorDateAddition, OperatorDateAddition},   {OperatorCurrency, OperatorCurrency}};
    for (auto [kind, made] : kinds) {
        TOperator bare(*label, -1);
        std::strcpy(bare.Name, "n");
        // The result is a new object that the caller owns. ID and name have to be carried over
        // from the bare function, since the loader reads the common fields before it makes the
        // object of the right class.
        std::unique_ptr<TOperator> op(MakeOperatorOfKind(kind, bare));
        ASSERT_NE(op, nullptr) << kind;
        EXPECT_EQ(op->OperatorKind, made) << kind;
        EXPECT_EQ(op->ID, -1);
        EXPECT_STREQ(op->Name, "n");
    }
    TOperator bare(*label, -1);
    // These two kinds have no class, so the answer is null and a caller has to check for it before
    // using the result.
    EXPECT_EQ(MakeOperatorOfKind(OperatorReserved, bare), nullptr);
    EXPECT_EQ(MakeOperatorOfKind(OperatorExternal, bare), nullptr);
}

} // namespace

}  // namespace t_operator_test
