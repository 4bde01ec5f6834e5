// The concatenation function: separator escapes, joining within the
// output's budget, the output's length settings, references kept by
// position and the record.
#include "designer/model/variables/TConcOperator.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace t_conc_operator_test {

using namespace optest;

namespace {

struct SeparatorCase {
    const char* text;
    int length;
    const char* decoded;
    int decodedLength;
};

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, LengthMatchesTheDecodedCharacters)
{
    const SeparatorCase& c = GetParam();
    EXPECT_EQ(SeparatorLength(c.text), c.length);
    // One byte more than the limit of 10 passed below, to leave room for a terminator.
    char out[11] = {};
    EXPECT_EQ(DecodeSeparator(c.text, out, 10), c.decodedLength);
    EXPECT_EQ(std::string(out, size_t(c.decodedLength)), std::string(c.decoded, size_t(c.decodedLength)));
}

// A '#' takes up to two hexadecimal digits: #0D#0A is two characters, #2C is the comma, and #9
// with one digit is the tab. A '#' at the end of the text stands for itself.
INSTANTIATE_TEST_SUITE_P(Escapes, Separator, ::testing::Values(
    SeparatorCase{"", 0, "", 0},
    SeparatorCase{", ", 2, ", ", 2},
    SeparatorCase{"#0D#0A", 2, "\r\n", 2},
    SeparatorCase{"#2C", 1, ",", 1},
    SeparatorCase{"#9", 1, "\t", 1},
    SeparatorCase{"##", 1, "#", 1},
    SeparatorCase{"#", 1, "#", 1},
    SeparatorCase{"a#", 2, "a#", 2},
    // A single hexadecimal digit followed by another character: both count.
    SeparatorCase{"#9-", 2, "\t-", 2},
    SeparatorCase{"##x", 2, "#x", 2},
    // '#' before a character that is no hexadecimal digit stands for it.
    SeparatorCase{"#x", 1, "x", 1}));

TEST(Separator, DecodingStopsAtTheLimit)
{
    // Filled with 'x' so that a missing terminator would show. The limit counts characters without
    // the terminator, so a limit of 3 needs these 4 bytes.
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(DecodeSeparator("abcdef", out, 3), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(SeparatorLength(nullptr), 0);
}

// Builds a concatenation whose inputs are numbered from 10 on, in the order of the values given to
// Make.
class Conc : public OperatorFixture {
protected:
    TConcOperator* Make(const char* separator, const std::vector<const char*>& values, int32_t outLength)
    {
        auto* op = new TConcOperator(*label, 1, label->GetVariables(), true);
        label->GetOperators().push_back(op);
        op->Separator = separator;
        int32_t id = 10;
        for (const char* v : values) {
            TVar* in = Value(id, v);
            // Each input is entered in three places that must agree: the operator's inputs, the
            // variable's consumers and VarIDs, through which Compute finds the values by number.
            op->InVars.Add(in);
            in->GetConsumers().push_back(op);
            op->VarIDs[size_t(op->nVariables++)] = id++;
        }
        out = op->OutVars[0];
        // This length is the budget that Compute may fill.
        out->Length = outLength;
        return op;
    }
    TVar* out = nullptr;
};

struct JoinCase {
    const char* separator;
    std::vector<const char*> values;
    int32_t budget;
    const char* expected;
};

class ConcJoin : public Conc, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(ConcJoin, JoinsWithinTheBudget)
{
    const auto& c = GetParam();
    TConcOperator* op = Make(c.separator, c.values, c.budget);
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->Value.narrow(), c.expected);
    EXPECT_TRUE(out->Changed);
}

// The separator goes in front of a value once the output holds something: an empty first value
// leaves no separator, while an empty one in the middle leaves two, AB--CD. The budget cuts
// anywhere: with 5, ABCD and the slash fill it and EFG is dropped; with 4, one character of DEF
// still fits.
INSTANTIATE_TEST_SUITE_P(Budgets, ConcJoin, ::testing::Values(
    JoinCase{"-", {"AB", "", "CD"}, 20, "AB--CD"},
    JoinCase{"-", {"", "AB"}, 20, "AB"},
    JoinCase{"/", {"ABCD", "EFG"}, 5, "ABCD/"},
    JoinCase{"#9-", {"A", "B"}, 20, "A\t-B"},
    JoinCase{"##x", {"A", "B"}, 20, "A#xB"},
    JoinCase{"", {"ABC", "DEF"}, 4, "ABCD"}));

TEST_F(Conc, AnEntryWhoseVariableIsNotAnInputFailsAndKeepsTheOutput)
{
    TConcOperator* op = Make("-", {"A", "B"}, 20);
    out->Value = TLumoContents("old");
    // The second entry now names a number that no input has. Although the first value could be
    // joined, the output must keep its old text.
    op->VarIDs[1] = 99;
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
    EXPECT_EQ(out->Value.narrow(), "old");
    op->OutVars.Clear();
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
}

TEST_F(Conc, RestoredReferencesNeverFallBackToAnotherInput)
{
    TConcOperator* op = Make("", {"A", "B", "C"}, 20);
    op->VarIDs[2] = 77; // not among the inputs
    // Stores for each entry of VarIDs the position of its input, here 0, 1 and -1 for the unknown
    // 77.
    op->SaveReferences();
    EXPECT_EQ(op->Positions[0], 0);
    EXPECT_EQ(op->Positions[1], 1);
    EXPECT_EQ(op->Positions[2], -1);
    // Renumbered inputs; the second input is gone.
    op->InVars[0]->ID = 40;
    TVar* second = op->InVars[1];
    // The third input moves up to position 1, which decides what the second entry is restored to.
    op->InVars.Detach(second);
    op->RestoreReferences();
    EXPECT_FALSE(op->ReferencesSaved);
    EXPECT_EQ(op->VarIDs[0], 40);
    EXPECT_EQ(op->VarIDs[1], 12); // position 1 now names the third input
    EXPECT_EQ(op->VarIDs[2], 0);  // left unset and reported
    EXPECT_EQ(CodeList(), "1065;");
    // The entry left at 0 matches no input, so Compute fails rather than joining the other two.
    EXPECT_EQ(op->Compute(), OperatorMissingVariable);
    op->RestoreReferences(); // nothing saved: no effect
    EXPECT_EQ(op->VarIDs[0], 40);
}

struct LengthCase {
    int32_t first, second; // total lengths of two single-line inputs
    int32_t expected;
};

class ConcLength : public Conc, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ConcLength, SingleLineOutputsTakeTheSumCutTo4095)
{
    const auto& c = GetParam();
    // The values are empty because UpdateOutputs works from the declared lengths, which are set
    // below.
    TConcOperator* op = Make(",", {"", ""}, 1);
    op->InVars[0]->Length = c.first;
    op->InVars[1]->Length = c.second;
    op->UpdateOutputs();
    EXPECT_EQ(out->Length, c.expected);
    EXPECT_FALSE(out->MultiLine);
}

// The separator counts too: 3 + 1 + 4 = 8, and 4000 + 1 + 200 = 4201 is cut to 4095.
INSTANTIATE_TEST_SUITE_P(Lengths, ConcLength,
                         ::testing::Values(LengthCase{3, 4, 8}, LengthCase{4000, 200, 4095}));

TEST_F(Conc, MultiLineOutputFromALineBreakSeparator)
{
    TConcOperator* op = Make("\r\n", {"", ""}, 1);
    op->InVars[0]->Length = 5;
    op->InVars[1]->MultiLine = true;
    op->InVars[1]->LineLength = 8;
    op->InVars[1]->nLines = 3;
    op->UpdateOutputs();
    EXPECT_TRUE(out->MultiLine);
    // The longest line of all inputs decides: 5 from the first, 8 from the second.
    EXPECT_EQ(out->LineLength, 8);
    // One line for the first input, three for the second.
    EXPECT_EQ(out->nLines, 4);
    // Four lines of 8 and three line breaks of two characters make 38.
    EXPECT_EQ(out->Length, 8 * 4 + 2 * 3);
}

TEST_F(Conc, ManyLongMultiLineInputsGiveLengthsAVariableCanHold)
{
    // The products of line lengths and line counts once overflowed 32 bits.
    TConcOperator* op = Make("\r\n", {"", ""}, 1);
    for (TVar* in : op->InVars) {
        in->MultiLine = true;
        in->Length = MaxVarLength;
        in->LineLength = MaxVarLength;
        in->nLines = MaxVarLength;
        in->Prefix = std::string(3000, 'p');
    }
    op->UpdateOutputs();
    EXPECT_TRUE(out->MultiLine);
    // The three sizes are cut to 4095 one by one, so here the total is not line length times line
    // count.
    EXPECT_EQ(out->Length, 4095);
    EXPECT_EQ(out->LineLength, 4095);
    EXPECT_EQ(out->nLines, 4095);
}

TEST_F(Conc, RecordRoundTripAndCopies)
{
    TConcOperator* op = Make("#9", {"A", "B"}, 20);
    for (int form = 0; form < 2; ++form) {
        // Starts with the number -1 and no settings from op, so what is checked below has come
        // from the record.
        TConcOperator back(TOperator(*label, -1));
        auto save = [&](TIO& io) { op->Save(io); };
        auto load = [&](TIO& io) { back.Load(io, label->GetVariables()); };
        if (form == 0)
            Binary(save, load);
        else
            Profile(save, load);
        EXPECT_EQ(back.Separator, "#9");
        EXPECT_EQ(back.nVariables, 2);
        EXPECT_EQ(back.VarIDs[1], 11);
        EXPECT_EQ(back.InVars.size(), 2u);
        // Loading looks the variables up in the label's list, so this is the same object and not a
        // copy.
        EXPECT_EQ(back.OutVars[0], out);
        for (TVar* in : back.InVars)
            in->GetConsumers().Detach(&back);
    }
    // Declared before the clone, so the cloned operator is destroyed while this list, which holds
    // its output, still exists.
    TVars clones(nullptr, true);
    std::unique_ptr<TOperator> clone(op->Clone(clones));
    auto* copy = dynamic_cast<TConcOperator*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Separator, "#9");
    EXPECT_EQ(copy->InVars.size(), 2u);
    // Just the output was added to the list, although the clone has both inputs.
    ASSERT_EQ(clones.size(), 1u);
    EXPECT_EQ(copy->OutVars[0], clones[0]);
    EXPECT_NE(copy->OutVars[0], out);

    TConcOperator target(*label, 9);
    target.CopyFrom(*op);
    // CopyFrom takes over the number as well, 9 becoming 1, together with the settings, but it
    // gives the target no output.
    EXPECT_EQ(target.ID, 1);
    EXPECT_EQ(target.nVariables, 2);
    EXPECT_EQ(target.VarIDs[0], 10);
    EXPECT_TRUE(target.OutVars.empty());
}

} // namespace

namespace {

TEST_F(Conc, ALineBreakSeparatorSetsTheLengthsUpFirstUnlessSwitchedOff)
{
    TConcOperator* op = Make("\r\n", {"AB", "CD"}, 1);
    DeskTop.DoNotUpdateConcatenateVariableLength = true;
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(out->Value.narrow(), "A"); // the old budget of 1
    // The switch is global. The checks before this line do not end the test when they fail, so it
    // is turned off again in either case.
    DeskTop.DoNotUpdateConcatenateVariableLength = false;
    EXPECT_EQ(op->Compute(), 0);
    // Compute has first set the length to two lines of 10 and one line break of two characters, so
    // the whole text fits.
    EXPECT_EQ(out->Length, 22);
    EXPECT_EQ(out->Value.narrow(), "AB\r\nCD");
}

} // namespace

}  // namespace t_conc_operator_test
