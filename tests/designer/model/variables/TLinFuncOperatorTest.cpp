// The linear function: constants or variables for A and B, the inverse
// form, the two ways the result reaches the output, and the record.
#include "designer/model/variables/TLinFuncOperator.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

namespace t_lin_func_operator_test {

using namespace optest;

namespace {

// An output that records how it was given its value.
class TRecordingVar : public TVar {
public:
    using TVar::TVar;
    // Both overrides note the text before they answer, so a refused value still shows in given,
    // and the prefix tells which of the two calls delivered it.
    int SetValue(TLumoContents& value) override
    {
        given = "value:" + value.narrow();
        return refuse;
    }
    int SetNumericValue(const TLumoContents& text) override
    {
        given = "numeric:" + text.narrow();
        return refuse;
    }
    std::string given;
    // A nonzero code goes back to the function under test as the output's refusal; 0 accepts the
    // value.
    int refuse = 0;
};

struct LinearCase {
    const char* a;
    const char* b;
    bool inverse;
    const char* x;
    int32_t outputFormat;
    int result;
    // An empty string means that the output received no call, as expected when the division is
    // refused.
    const char* given;
};

class LinearBase : public OperatorFixture {
protected:
    // Own gets empty lists because the output has to be a TRecordingVar; the input and the output
    // are then linked by hand. The constants, Inverse and the variables for A and B are left for
    // the test to set before Compute.
    TLinFuncOperator* Make(const char* x, int32_t outputFormat)
    {
        auto* op = Own(new TLinFuncOperator(*label, 1), {}, {});
        TVar* in = Value(10, x);
        op->InVars.Add(in);
        in->GetConsumers().push_back(op);
        op->InVar = in;
        out = Add<TRecordingVar>(20, outputFormat);
        op->OutVars.Add(out);
        return op;
    }
    TRecordingVar* out = nullptr;
};

class Linear : public LinearBase, public ::testing::WithParamInterface<LinearCase> {};

// Forward gives A * x + B, so 2 * 3 + 1 = 7. Inverse gives x / A + B, so 10 / 4 + 0.5 = 3, and not
// (x - B) / A, which would be 2.375. Output format 0 receives numeric text with eight decimals
// through SetNumericValue, format 1 the short text through SetValue.
TEST_P(Linear, ComputesAndGivesTheResult)
{
    const auto& c = GetParam();
    TLinFuncOperator* op = Make(c.x, c.outputFormat);
    op->AConst = c.a;
    op->BConst = c.b;
    op->Inverse = c.inverse;
    EXPECT_EQ(op->Compute(), c.result);
    EXPECT_EQ(out->given, c.given);
}

INSTANTIATE_TEST_SUITE_P(Constants, Linear, ::testing::Values(
    LinearCase{"2", "1", false, "3", 0, 0, "numeric:7.00000000"},
    LinearCase{"2", "1", false, "3", 1, 0, "value:7"},
    LinearCase{"4", "0.5", true, "10", 0, 0, "numeric:3.00000000"},
    LinearCase{"0", "1", true, "3", 0, OperatorDivideByZero, ""},
    LinearCase{"abc", "1", true, "3", 0, OperatorDivideByZero, ""}, // no number counts as 0
    LinearCase{"abc", "5", false, "3", 1, 0, "value:5"}));

TEST_F(LinearBase, VariablesForAAndBAndMissingReferences)
{
    TLinFuncOperator* op = Make("3", 1);
    TVar* a = Value(11, "10");
    TVar* b = Value(12, "-4");
    op->InVars.Add(a);
    op->InVars.Add(b);
    op->AVar = a;
    op->BVar = b;
    op->bVarA = op->bVarB = true;
    // The constant must lose against the variable while bVarA is set: 10 * 3 - 4 = 26, whereas the
    // constant would give 2 * 3 - 4 = 2.
    op->AConst = "2";
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->given, "value:26");
    // A refused value: the output's own code with the description detail.
    out->refuse = VarWrongLength;
    EXPECT_EQ(op->Compute(), VarWrongLength);
    EXPECT_EQ(CodeList(), "1095;");
    op->OutVars.Clear();
    out->refuse = 0;
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
    op->InVar = nullptr;
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
}

struct LinearRecordCase {
    int32_t version;
    bool aVar, bVar, inverse;
    bool dropA; // A's variable is not among the inputs when read
};

class LinearRecordForms : public LinearBase, public ::testing::WithParamInterface<LinearRecordCase> {};

// From version 24 on the record brings back the input reference, the flags and the references for
// A and B; at version 23 the reader ends up with the two constants alone.
TEST_P(LinearRecordForms, FlagsAndReferencesFromVersion24)
{
    const auto& c = GetParam();
    label->SetFileVersion(c.version);
    TLinFuncOperator* op = Make("3", 0);
    TVar* a = Value(11, "10");
    TVar* b = Value(12, "-4");
    op->InVars.Add(a);
    op->InVars.Add(b);
    op->AConst = "1.5";
    op->BConst = "2";
    op->bVarA = c.aVar;
    op->AVar = a;
    op->bVarB = c.bVar;
    op->BVar = b;
    op->Inverse = c.inverse;
    const bool modern = c.version >= 24;
    for (int form = 0; form < 2; ++form) {
        TLinFuncOperator back(TOperator(*label, -1));
        auto save = [&](TIO& io) { op->Save(io); };
        auto load = [&](TIO& io) {
            // Load resolves references against the list it is given, so leaving a out makes its
            // stored reference unresolvable; bVarA must then come back false along with the null
            // AVar.
            TVars vars(nullptr, false);
            for (TVar* v : label->GetVariables())
                if (!(c.dropA && v == a))
                    vars.Add(v);
            back.Load(io, vars);
        };
        if (form == 0)
            Binary(save, load);
        else
            Profile(save, load);
        EXPECT_EQ(back.AConst, "1.5");
        EXPECT_EQ(back.BConst, "2");
        EXPECT_EQ(back.InVar, modern ? op->InVar : nullptr);
        EXPECT_EQ(back.bVarA, modern && c.aVar && !c.dropA);
        EXPECT_EQ(back.AVar, modern && c.aVar && !c.dropA ? a : nullptr);
        EXPECT_EQ(back.bVarB, modern && c.bVar);
        EXPECT_EQ(back.Inverse, modern && c.inverse);
        // back dies at the end of this pass while the variables live on, so their consumer links
        // to it have to go first.
        for (TVar* in : back.InVars)
            in->GetConsumers().Detach(&back);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, LinearRecordForms, ::testing::Values(
    LinearRecordCase{CurrentLabelFileVersion, true, true, true, false},
    LinearRecordCase{CurrentLabelFileVersion, false, true, false, false},
    LinearRecordCase{CurrentLabelFileVersion, true, false, true, true},
    LinearRecordCase{23, true, true, true, false}));

TEST_F(LinearBase, ReferencesByNameAndReplacement)
{
    TLinFuncOperator* op = Make("3", 0);
    TVar* a = Value(11, "10");
    op->InVars.Add(a);
    op->AVar = a;
    op->SaveReferences();
    EXPECT_EQ(op->SavedInName, "v10");
    EXPECT_EQ(op->SavedAName, "v11");
    EXPECT_EQ(op->SavedBName, "");
    // With both pointers cleared, the saved names are what RestoreReferences has to find the
    // variables by.
    op->AVar = op->InVar = nullptr;
    op->RestoreReferences();
    EXPECT_EQ(op->AVar, a);
    EXPECT_EQ(op->InVar->ID, 10);
    TVar* other = Value(13, "1");
    op->ReplaceVariable(a, other);
    EXPECT_EQ(op->AVar, other);
}

} // namespace

}  // namespace t_lin_func_operator_test
