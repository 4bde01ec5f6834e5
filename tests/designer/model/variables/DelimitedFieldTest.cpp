/*
 * Runs one table of lines through the narrow and the wide field reader and expects the same text
 * from both. The narrow reader also reports where the field lies, and both positions start at -1
 * so that a call which leaves them alone can be recognised.
 */
#include "designer/model/variables/DelimitedField.h"

#include <gtest/gtest.h>

namespace delimited_field_test {

namespace {

struct FieldCase {
    std::string line;
    int n;
    std::string field;
    int start; // -1: left alone
    int end;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << "field " << c.n << " of " << ::testing::PrintToString(c.line);
}

class DelimitedFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DelimitedFields, NarrowAndWideAgree)
{
    const FieldCase& c = GetParam();
    int start = -1;
    int end = -1;
    EXPECT_EQ(GetDelimitedField(c.line, c.n, '\'', ',', &start, &end), c.field) << c.line << " #" << c.n;
    EXPECT_EQ(start, c.start) << c.line << " #" << c.n;
    EXPECT_EQ(end, c.end) << c.line << " #" << c.n;
    TLumoContents wide = GetDelimitedFieldW(TLumoContents(c.line), c.n, u'\'', u',');
    EXPECT_TRUE(wide.is_wide());
    EXPECT_EQ(wide.narrow(), c.field);
}

// Fields count from 1. In "a,'b,c',d" field 2 spans 3 to 6: the quotes are left out and end is one
// past the last character. A doubled quote yields text that is no plain slice of the line, so both
// positions are 0. Outside quotes a carriage return separates fields, and a zero ends the line.
INSTANTIATE_TEST_SUITE_P(
    GetDelimitedField, DelimitedFields,
    ::testing::Values(FieldCase{"a,'b,c',d", 1, "a", 0, 1}, FieldCase{"a,'b,c',d", 2, "b,c", 3, 6},
                      FieldCase{"a,'b,c',d", 3, "d", 8, 9}, FieldCase{"a,'b,c',d", 4, "", -1, -1},
                      FieldCase{"a,'b,c',d", 0, "", -1, -1}, FieldCase{"x,it''s", 2, "it's", 0, 0},
                      FieldCase{"a,,b", 2, "", 2, 2}, FieldCase{"a\rb,c", 2, "b", 2, 3},
                      FieldCase{std::string("a,b\0,c", 6), 3, "", -1, -1}, FieldCase{"'a\rb',c", 1, "a\rb", 1, 4},
                      FieldCase{"", 1, "", 0, 0}));

} // namespace

}  // namespace delimited_field_test
