// The check-digit function through every algorithm of the check-digit
// library, on published numbers.
#include "components/digalgo/TAlgo.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TAlgoOperator.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

namespace t_algo_operator_test {

using namespace optest;

namespace {

// Points the global Algo at a library object held by the fixture, so the test can ask that same
// object for the check lengths it expects. Fixtures derived from this one inherit both the swap
// and the restore.
class AlgoBase : public OperatorFixture {
protected:
    void SetUp() override
    {
        OperatorFixture::SetUp();
        saved = Algo;
        Algo = &algo;
    }
    void TearDown() override
    {
        // The member algo dies with the fixture, so the global must get its old pointer back
        // before that happens.
        Algo = saved;
        OperatorFixture::TearDown();
    }
    TAlgoOperator* Make(const char* algorithm, const char* value)
    {
        auto* op = new TAlgoOperator(*label, 1, label->GetVariables(), true);
        // The input is declared 30 long whatever the length of its value, and the output lengths
        // expected below build on that 30.
        TVar* in = Value(10, value, 30);
        Own(op, {in}, {});
        op->AlgoName = algorithm;
        return op;
    }
    TAlgo algo;
    TAlgo* saved = nullptr;
};

struct AlgoCase {
    const char* algorithm;
    const char* data;
    const char* expected;
};

class AlgoNumbers : public AlgoBase, public ::testing::WithParamInterface<AlgoCase> {};

TEST_P(AlgoNumbers, AppendsTheCheckCharacters)
{
    const auto& c = GetParam();
    TAlgoOperator* op = Make(c.algorithm, c.data);
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(op->OutVars[0]->Value.narrow(), c.expected);
    EXPECT_EQ(op->OutVars[0]->Length, 30 + algo.GetCDLen(algo.GetID(c.algorithm)));
}

// In the first case the digits of 400638133393, weighted 3, 1, 3, ... from the right, sum to 89,
// so 1 is missing to 90. For 080442957 the weights 10 down to 2 give 199, which needs 10 more to
// reach 209 = 19 * 11, and 10 is written as X.
INSTANTIATE_TEST_SUITE_P(Published, AlgoNumbers, ::testing::Values(
    AlgoCase{"GS1 Mod 10", "400638133393", "4006381333931"},          // GTIN-13
    AlgoCase{"GS1 Mod 10", "37610425002123456", "376104250021234569"}, // SSCC
    AlgoCase{"Luhn Mod 10", "7992739871", "79927398713"},
    AlgoCase{"ISBN-10", "030640615", "0306406152"},
    AlgoCase{"ISBN-10", "080442957", "080442957X"},
    AlgoCase{"ISBN-13", "978030640615", "9780306406157"},
    AlgoCase{"ISSN", "0317847", "03178471"},
    AlgoCase{"Mod 43", "CODE39", "CODE39W"},
    AlgoCase{"Mod 47", "TEST93", "TEST93+6"},
    AlgoCase{"Mod 7", "12345678", "123456782"},
    AlgoCase{"Mod 9", "12345678", "123456780"},
    AlgoCase{"Mod 97", "WEST12345698765432GB", "WEST12345698765432GB82"}, // IBAN GB82 WEST ...
    AlgoCase{"UPU S10", "AA47312482", "AA473124829"},
    AlgoCase{"Deutsche Post Mod 10", "12345", "123450"}));

TEST_F(AlgoBase, UnknownNameFailsAndCountsOneCheckCharacter)
{
    TAlgoOperator* op = Make("", "123");
    // The old text shows that a failing Compute leaves the value alone, while the length still
    // comes out as 30 + 1.
    op->OutVars[0]->Value = TLumoContents("old");
    EXPECT_EQ(op->Compute(), OperatorUnknownAlgorithm);
    EXPECT_EQ(op->OutVars[0]->Value.narrow(), "old");
    EXPECT_EQ(op->OutVars[0]->Length, 31);
    op->InVars[0]->Length = 12;
    op->AlgoName = "gs1 mod 10";
    // The length follows the input's new length without a Compute: 12 + 1 = 13.
    op->UpdateOutputs();
    EXPECT_EQ(op->OutVars[0]->Length, 13);
    op->OutVars.Clear();
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
}

TEST_F(AlgoBase, DescriptionRecordAndCopy)
{
    TAlgoOperator* op = Make("ISBN-13", "1");
    std::strcpy(op->Name, "Check");
    char buffer[64] = {};
    EXPECT_EQ(op->GetDescriptionText(buffer, sizeof(buffer), false), 0);
    EXPECT_STREQ(buffer, "FuncName=Check\r\nFuncAlgoName=ISBN-13\r\n");
    // When the buffer is too small the result is the size of the whole text, 16 + 22 = 38
    // characters with the line ends but without the terminator.
    EXPECT_EQ(op->GetDescriptionText(buffer, 10, false), 38);

    for (int form = 0; form < 2; ++form) {
        TAlgoOperator back(TOperator(*label, -1));
        auto save = [&](TIO& io) { op->Save(io); };
        auto load = [&](TIO& io) { back.Load(io, label->GetVariables()); };
        if (form == 0)
            Binary(save, load);
        else
            Profile(save, load);
        EXPECT_EQ(back.AlgoName, "ISBN-13");
        EXPECT_STREQ(back.Name, "Check");
        // Loading made back a consumer of the label's variables. It is destroyed at the end of
        // this pass, so it is detached first, or the variables would keep a dangling pointer.
        for (TVar* in : back.InVars)
            in->GetConsumers().Detach(&back);
    }
    TAlgoOperator copy(*label, 3);
    copy.CopyFrom(*op);
    EXPECT_EQ(copy.AlgoName, "ISBN-13");
}

} // namespace

}  // namespace t_algo_operator_test
