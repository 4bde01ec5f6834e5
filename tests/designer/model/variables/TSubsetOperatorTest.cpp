// The substring function: by position or as a field of a delimited line.
#include "designer/model/variables/TSubsetOperator.h"
#include "tests/designer/model/variables/OperatorTestSupport.h"

#include <gtest/gtest.h>

namespace t_subset_operator_test {

using namespace optest;

namespace {

// Both modes share one table. Rows with delimited set to false leave the field number at 1, and
// delimited rows use offset 0 and a length long enough for their field.
struct SubsetCase {
    const char* value;
    bool delimited;
    int32_t offset, length, field;
    const char* expected;
};

class Subset : public OperatorFixture, public ::testing::WithParamInterface<SubsetCase> {};

TEST_P(Subset, TakesThePart)
{
    const auto& c = GetParam();
    auto* op = new TSubsetOperator(*label, 1, label->GetVariables(), true);
    TVar* in = Value(10, c.value, 40);
    Own(op, {in}, {});
    op->Offset = c.offset;
    op->Length = c.length;
    op->Delimited = c.delimited;
    op->Delimiter = '\'';
    op->Separator = ',';
    op->FieldNumber = c.field;
    // Room for 40 characters, far more than any expected part, so a short result comes from the
    // operator's settings and not from the output variable.
    op->OutVars[0]->Length = 40;
    EXPECT_EQ(op->Compute(), 0);
    EXPECT_EQ(op->OutVars[0]->Value.narrow(), c.expected);
}

// Offsets count from zero: 2 in ABCDEF starts at C, and a length of 10 stops at the end of the
// text. An offset just past the last character gives an empty text, and -3 starts at the first
// character with the whole length of 2, giving AB. Fields count from one; a separator between
// delimiters does not split, so field 2 is b,c without its quotes, and field 4 of three is empty.
INSTANTIATE_TEST_SUITE_P(Parts, Subset, ::testing::Values(
    SubsetCase{"ABCDE", false, 5, 3, 1, ""},
    SubsetCase{"ABCDEF", false, 2, 10, 1, "CDEF"},
    SubsetCase{"ABCDEF", false, -3, 2, 1, "AB"},
    SubsetCase{"a,'b,c',d", true, 0, 10, 2, "b,c"},
    SubsetCase{"a,'b,c',d", true, 0, 10, 4, ""}));

class SubsetBase : public OperatorFixture {};

TEST_F(SubsetBase, OutputLengthFollowsLengthUnlessDelimited)
{
    TSubsetOperator op(*label, 1, label->GetVariables(), true);
    op.Length = 7;
    op.UpdateOutputs();
    EXPECT_EQ(op.OutVars[0]->Length, 7);
    op.Delimited = true;
    // In delimited mode UpdateOutputs must leave the output at the 7 of the first call, though
    // Length is now 3.
    op.Length = 3;
    op.UpdateOutputs();
    EXPECT_EQ(op.OutVars[0]->Length, 7);
    op.OutVars.Clear();
    EXPECT_EQ(op.Compute(), OperatorMissingVariable);
}

TEST_F(SubsetBase, RecordWithoutTheDelimitedSettingsTakesDefaults)
{
    TSubsetOperator op(*label, 1);
    op.Offset = 3;
    op.Length = 4;
    op.Delimited = true;
    op.Delimiter = '\'';
    op.Separator = ';';
    op.FieldNumber = 5;
    for (bool withStream : {true, false}) {
        vartest::TStreams streams;
        TIO out;
        streams.AttachOut(out);
        op.Save(out);
        out.Close();
        TIO in;
        // The set names the streams withheld from the reader. Without stream 4 the delimited
        // settings fall back to their defaults, while Offset and Length still arrive.
        streams.AttachIn(in, withStream ? std::set<int>{} : std::set<int>{4});
        TSubsetOperator back(TOperator(*label, -1));
        back.Load(in, label->GetVariables());
        EXPECT_EQ(back.Offset, 3);
        EXPECT_EQ(back.Length, 4);
        EXPECT_EQ(back.Delimited, withStream);
        EXPECT_EQ(back.Delimiter, withStream ? '\'' : '"');
        EXPECT_EQ(back.Separator, withStream ? ';' : ',');
        EXPECT_EQ(back.FieldNumber, withStream ? 5 : 1);
    }
}

// The output variable takes the substring's length: a record whose length
// no variable can have is damaged and refused (a length of two thousand
// million once had the design view ask for 2 GB of '?').
TEST_F(SubsetBase, ARecordWithALengthBeyondAnyVariableIsRefused)
{
    // Both ends of the range, 0 and MaxVarLength, must load; their neighbours -1 and MaxVarLength
    // + 1 must not.
    for (int32_t length : {-1, MaxVarLength + 1, 2000000000, 0, MaxVarLength}) {
        TSubsetOperator op(*label, 1);
        op.Length = length;
        vartest::TStreams streams;
        TIO out;
        streams.AttachOut(out);
        // Save writes any length without complaint, which is how the test gets its damaged record;
        // the check sits in Load.
        op.Save(out);
        out.Close();
        TIO in;
        streams.AttachIn(in);
        TSubsetOperator back(TOperator(*label, -1));
        if (length >= 0 && length <= MaxVarLength) {
            back.Load(in, label->GetVariables());
            EXPECT_EQ(back.Length, length);
        } else {
            EXPECT_THROW(back.Load(in, label->GetVariables()), TXIO) << length;
        }
    }
}

} // namespace

}  // namespace t_subset_operator_test
