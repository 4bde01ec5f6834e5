/*
 * Tests check-digit definitions from three sides: calculating check characters, refusing invalid
 * definitions, and storing definitions as text in an ini-like file. The first two start from a
 * default definition that needs just a name to be valid, and each case then changes the few fields
 * it is about. The file tests go both ways, from definitions to text and back, and then feed
 * damaged text that must cost no more than the algorithms it touches. Most tests are tables of
 * cases run through one parameterised body, so a new case is usually one more row.
 */
#include "components/digalgo/TAlgoDefinition.h"

#include "components/digalgo/TAlgo.h"
#include "tests/components/digalgo/AlgoDefinitionPrinting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace t_algo_definition_test {

namespace {

// Shared by the calculation cases and the file tests. The file tests also spell out its name,
// modulus and weights as text, so a change here has to be made there too.
TAlgoDefinition Mod11Weights2To7()
{
    TAlgoDefinition d;
    d.Name = "Mod 11 2-7";
    d.Modulus = 11;
    d.Weights = {2, 3, 4, 5, 6, 7};
    // A remainder modulo 11 can lead to 10, which has no single digit; this character stands for
    // it.
    d.TenCharacter = 'X';
    return d;
}

// ---------------------------------------------------------------- computation

struct CalcCase {
    const char* what;
    // Turns the named default definition into the one under test; it may change single fields or
    // replace the whole object.
    std::function<void(TAlgoDefinition&)> define;
    const char* data;
    int result;
    // The exact check characters expected, empty when the data is refused.
    const char* check;
};
// The data is printed along with the label because several cases share a label such as "mod 11".
void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.what << " " << c.data; }

class AlgoDefinitionCalc : public ::testing::TestWithParam<CalcCase> {};

TEST_P(AlgoDefinitionCalc, GivesTheCheckCharactersOrRefusesTheData)
{
    const CalcCase& c = GetParam();
    TAlgoDefinition d;
    // An empty name is refused, so one is set before the case makes its changes; otherwise the
    // check below would fail for definitions that leave the name alone.
    d.Name = "Test";
    c.define(d);
    // Stops here if the case itself defines something invalid, so that a wrong result further down
    // points at the calculation.
    ASSERT_EQ(CheckAlgoDefinition(d), "");
    // Starts with text that no case expects, which shows that the call overwrites it on success
    // and empties it on refusal.
    std::string check = "junk";
    EXPECT_EQ(CalcAlgoDefinition(d, c.data, check), c.result);
    EXPECT_EQ(check, c.check);
}

const auto kMod11 = [](TAlgoDefinition& d) { d = Mod11Weights2To7(); };
// Modulus 97 gives values up to 96, so two check characters are needed.
const auto kTwoDigits = [](TAlgoDefinition& d) {
    d.Modulus = 97;
    d.Weights = {1};
    d.CheckLength = 2;
};

// Worked example for "12345678": from the right 8*2 + 7*3 + 6*4 + 5*5 + 4*6 + 3*7, then the
// weights start over with 2*2 + 1*3, in total 138. 138 mod 11 is 6, and the complement 11 - 6
// gives "5". For "54" the sum 23 leaves 1, so the complement is 10 and is written as the ten
// character. Cases that set no modulus rely on the default of 10.
INSTANTIATE_TEST_SUITE_P(Cases, AlgoDefinitionCalc, ::testing::Values(
    // Mod 11, weights 2..7 repeating from the right; 10 is written 'X'.
    CalcCase{"mod 11", kMod11, "12345678", TAlgo::Ok, "5"},
    CalcCase{"mod 11", kMod11, "987654321", TAlgo::Ok, "1"},
    CalcCase{"mod 11", kMod11, "1234567890", TAlgo::Ok, "3"},   // the weights come round again
    CalcCase{"mod 11", kMod11, "123456", TAlgo::Ok, "0"},       // remainder 0 stays 0
    CalcCase{"mod 11", kMod11, "54", TAlgo::Ok, "X"},
    CalcCase{"mod 11 with 0 for 10", [](TAlgoDefinition& d) { d = Mod11Weights2To7(); d.TenCharacter = '0'; },
             "54", TAlgo::Ok, "0"},
    CalcCase{"remainder", [](TAlgoDefinition& d) { d = Mod11Weights2To7(); d.Complement = false; },
             "54", TAlgo::Ok, "1"},                              // 4*2 + 5*3 = 23
    CalcCase{"from the left", [](TAlgoDefinition& d) { d.Weights = {1, 2}; d.WeightsFromLeft = true; },
             "1234", TAlgo::Ok, "4"},                            // 1 + 4 + 3 + 8 = 16
    CalcCase{"from the right", [](TAlgoDefinition& d) { d.Weights = {1, 2}; },
             "1234", TAlgo::Ok, "6"},                            // 4 + 6 + 2 + 2 = 14
    CalcCase{"digit sums", [](TAlgoDefinition& d) { d.Weights = {9}; d.SumProductDigits = true; },
             "7", TAlgo::Ok, "1"},                               // 63 counts 9
    CalcCase{"two digits", kTwoDigits, "9999", TAlgo::Ok, "61"}, // 97 - 36
    CalcCase{"two digits", [](TAlgoDefinition& d) { d.Modulus = 97; d.Weights = {1}; d.CheckLength = 2;
                                                    // The remainder 9 is filled up with a leading zero,
                                                    // since the result has to be as long as CheckLength.
                                                    d.Complement = false; }, "9", TAlgo::Ok, "09"},
    CalcCase{"table", [](TAlgoDefinition& d) { d.UseValueTable = true; d.ValueTable = "ab*"; d.Modulus = 3;
                                               // A character's value is its position in the table:
                                               // b is 1 and * is 2, the sum 3 leaves 0 modulo 3,
                                               // and 0 is written back through the table as "a".
                                               d.Weights = {1}; d.Complement = false; }, "b*", TAlgo::Ok, "a"},
    CalcCase{"long data", [](TAlgoDefinition& d) { d.Weights = {999}; d.Modulus = 7; },
             "99999999999999999999999999999999999999999999999999", TAlgo::Ok, "4"},
    // Refusals leave no check characters.
    CalcCase{"mod 11", kMod11, "", TAlgo::EmptyData, ""},
    CalcCase{"mod 11", kMod11, "12A4", TAlgo::InvalidCharacter, ""},
    CalcCase{"table", [](TAlgoDefinition& d) { d.UseValueTable = true; d.ValueTable = "ABC"; d.Modulus = 3; },
             "ABa", TAlgo::InvalidCharacter, ""},
    CalcCase{"length", [](TAlgoDefinition& d) { d.DataLength = 3; }, "1234", TAlgo::WrongLength, ""},
    CalcCase{"length", [](TAlgoDefinition& d) { d.DataLength = 3; }, "12", TAlgo::WrongLength, ""}));

// ---------------------------------------------------------------- checks

struct InvalidCase {
    const char* what;
    // Breaks a definition that was valid just before.
    std::function<void(TAlgoDefinition&)> spoil;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.what; }

class AlgoDefinitionInvalid : public ::testing::TestWithParam<InvalidCase> {};

// The definition is checked before and after the change, so the refusal can come from nothing but
// what the case changed. The wording of the reason is left open; it just must not be empty.
TEST_P(AlgoDefinitionInvalid, IsRefusedWithAReason)
{
    TAlgoDefinition d;
    d.Name = "Valid";
    ASSERT_EQ(CheckAlgoDefinition(d), "");
    GetParam().spoil(d);
    EXPECT_NE(CheckAlgoDefinition(d), "");
}

// Some cases set a second field so that the intended rule is the one that bites: modulus 101 comes
// with two check characters, because a single digit is already refused at modulus 12. A value
// table is checked for repeated and control characters even where the case does not switch
// UseValueTable on.
INSTANTIATE_TEST_SUITE_P(Cases, AlgoDefinitionInvalid, ::testing::Values(
    InvalidCase{"empty name", [](TAlgoDefinition& d) { d.Name = ""; }},
    InvalidCase{"name too long", [](TAlgoDefinition& d) { d.Name = std::string(MaxAlgoNameLength + 1, 'a'); }},
    InvalidCase{"leading blank", [](TAlgoDefinition& d) { d.Name = " a"; }},
    InvalidCase{"trailing blank", [](TAlgoDefinition& d) { d.Name = "a "; }},
    InvalidCase{"equals sign", [](TAlgoDefinition& d) { d.Name = "a=b"; }},
    InvalidCase{"closing bracket", [](TAlgoDefinition& d) { d.Name = "a]b"; }},
    InvalidCase{"tab", [](TAlgoDefinition& d) { d.Name = "a\tb"; }},
    InvalidCase{"line feed", [](TAlgoDefinition& d) { d.Name = "a\nb"; }},
    InvalidCase{"delete character", [](TAlgoDefinition& d) { d.Name = "a\x7f"; }},
    InvalidCase{"modulus 1", [](TAlgoDefinition& d) { d.Modulus = 1; }},
    InvalidCase{"modulus 101", [](TAlgoDefinition& d) { d.Modulus = 101; d.CheckLength = 2; }},
    InvalidCase{"one digit mod 12", [](TAlgoDefinition& d) { d.Modulus = 12; }},
    InvalidCase{"no weights", [](TAlgoDefinition& d) { d.Weights.clear(); }},
    InvalidCase{"too many weights", [](TAlgoDefinition& d) { d.Weights.assign(MaxAlgoWeights + 1, 1); }},
    InvalidCase{"weight too big", [](TAlgoDefinition& d) { d.Weights = {1, MaxAlgoWeight + 1}; }},
    InvalidCase{"negative weight", [](TAlgoDefinition& d) { d.Weights = {-1, 3}; }},
    InvalidCase{"only zero weights", [](TAlgoDefinition& d) { d.Weights = {0, 0}; }},
    InvalidCase{"three check characters", [](TAlgoDefinition& d) { d.CheckLength = 3; }},
    InvalidCase{"blank for 10", [](TAlgoDefinition& d) { d.TenCharacter = ' '; }},
    InvalidCase{"control for 10", [](TAlgoDefinition& d) { d.TenCharacter = '\r'; }},
    InvalidCase{"table twice", [](TAlgoDefinition& d) { d.ValueTable = "ABCA"; }},
    InvalidCase{"table control", [](TAlgoDefinition& d) { d.ValueTable = "AB\nC"; }},
    InvalidCase{"table too long", [](TAlgoDefinition& d) { d.ValueTable.assign(MaxAlgoTableLength + 1, 'A'); }},
    InvalidCase{"table of one", [](TAlgoDefinition& d) { d.UseValueTable = true; d.ValueTable = "A"; d.Modulus = 2; }},
    InvalidCase{"table shorter than modulus",
                [](TAlgoDefinition& d) { d.UseValueTable = true; d.ValueTable = "ABC"; d.Modulus = 4; }},
    InvalidCase{"data length", [](TAlgoDefinition& d) { d.DataLength = MaxAlgoDataLength + 1; }}));

// Counterpart of the refusals above: values exactly at the limits must pass, which catches a
// comparison that is off by one.
TEST(AlgoDefinition, AcceptsTheLimits)
{
    TAlgoDefinition d;
    // The two characters added at the end bring the name to exactly MaxAlgoNameLength. An opening
    // bracket is allowed, unlike a closing one.
    d.Name = std::string(MaxAlgoNameLength - 2, 'n') + "[\xE9";  // any other character, accented ones too
    d.Modulus = 11;
    d.Weights.assign(MaxAlgoWeights, MaxAlgoWeight);
    d.DataLength = MaxAlgoDataLength;
    EXPECT_EQ(CheckAlgoDefinition(d), "");
    d.Modulus = MaxAlgoModulus;
    d.CheckLength = 2;
    EXPECT_EQ(CheckAlgoDefinition(d), "");
    // One check character is enough for the largest modulus once a table supplies a distinct
    // character for each possible value.
    d.CheckLength = 1;
    d.UseValueTable = true;
    d.ValueTable.clear();
    // Fills the table with exactly as many characters as the modulus, without repeats: 94 from
    // 0x21 to 0x7E, then from 0xC0 on, which steps over the delete character and the control
    // codes.
    for (int i = 0; i < int(MaxAlgoModulus); ++i)
        d.ValueTable += char(i < 94 ? 0x21 + i : 0xC0 + (i - 94));  // printable ASCII, then accented letters
    EXPECT_EQ(CheckAlgoDefinition(d), "");
}

struct WeightsCase {
    const char* text;
    bool ok;
    std::vector<int32_t> weights;
};

// Covers the text form alone: "0" is accepted here, although a definition whose weights are all
// zero is refused by CheckAlgoDefinition.
TEST(AlgoDefinition, WeightsAreNumbersSeparatedByCommas)
{
    const WeightsCase cases[] = {
        {"3,1", true, {3, 1}},
        {" 2 , 3,4 ", true, {2, 3, 4}},
        {"0", true, {0}},
        {"999", true, {999}},
        {"1000", false, {}},
        {"3,,1", false, {}},
        {"3,1,", false, {}},
        {"", false, {}},
        {"-1", false, {}},
        {"3;1", false, {}},
        {"99999999999999999999", false, {}},
    };
    for (const WeightsCase& c : cases) {
        // A marker value that none of the cases yields; a failed parse must leave it untouched.
        std::vector<int32_t> weights{7};
        EXPECT_EQ(ParseAlgoWeights(c.text, weights), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(weights, c.weights) << c.text;
            // Formatting is finished before parsing writes to the same vector, so the round trip
            // can reuse it.
            EXPECT_TRUE(ParseAlgoWeights(FormatAlgoWeights(weights), weights));
            EXPECT_EQ(weights, c.weights) << c.text;
        } else {
            EXPECT_EQ(weights, std::vector<int32_t>{7}) << c.text;
        }
    }
    std::string many = "1";
    // Starts at 1 because the text already holds one weight, which makes the list exactly
    // MaxAlgoWeights long; one more must be refused.
    for (size_t i = 1; i < MaxAlgoWeights; ++i)
        many += ",1";
    std::vector<int32_t> weights;
    EXPECT_TRUE(ParseAlgoWeights(many, weights));
    EXPECT_FALSE(ParseAlgoWeights(many + ",1", weights));
}

// ---------------------------------------------------------------- the file

TEST(AlgoFile, WritesAndReadsBackEveryField)
{
    TAlgoDefinition a = Mod11Weights2To7();
    TAlgoDefinition b;
    // The name, ten character and table of this definition are made of characters that also have a
    // meaning in the file, such as brackets, '=', ';', '#' and quotes, and the table begins with a
    // blank that trimming would lose.
    b.Name = "[Table; #1";
    b.Modulus = 5;
    b.Weights = {0, 7, 999};
    b.WeightsFromLeft = true;
    b.SumProductDigits = true;
    b.Complement = false;
    b.CheckLength = 2;
    b.TenCharacter = '=';
    b.UseValueTable = true;
    b.ValueTable = " \"A;B=[]";  // a blank at the start, a quote inside
    b.DataLength = 12;
    const std::vector<TAlgoDefinition> written{a, b};
    const std::string text = FormatAlgoFile(written);
    // Pins the CR LF line ends and the order of the first keys, which reading back would not
    // notice.
    EXPECT_NE(text.find("[Mod 11 2-7]\r\nModulus=11\r\nWeights=2,3,4,5,6,7\r\n"), std::string::npos) << text;

    std::vector<TAlgoDefinition> read;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseAlgoFile(text, {"GS1 Mod 10"}, read, errors));
    // The message is evaluated only if the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(read, written);

    // Line feeds alone, blanks and other case in keys and values do as well.
    std::vector<TAlgoDefinition> relaxed;
    // An unknown key is passed over without an error. No ten character is given in this text, so
    // equality with the first definition also requires the reader to default to 'X'.
    EXPECT_TRUE(ParseAlgoFile("# mine\n[ Mod 11 2-7 ]\n modulus = 11 \nWEIGHTS=2, 3,4,5,6,7\nresult=complement\n"
                              "Later=kept for a newer version\n",
                              {}, relaxed, errors));
    ASSERT_EQ(relaxed.size(), 1u);
    EXPECT_EQ(relaxed[0], a);
}

struct DamageCase {
    const char* what;
    std::string text;
    // Compared in full and in order, so an algorithm taken by mistake fails the case as well as a
    // missing one.
    std::vector<std::string> names;  // the algorithms taken
    const char* error;               // a part of the first error
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class AlgoFileDamage : public ::testing::TestWithParam<DamageCase> {};

// A false result means that something was damaged, not that nothing was read: the intact
// algorithms are still handed over.
TEST_P(AlgoFileDamage, SkipsWhatIsDamagedAndSaysWhere)
{
    const DamageCase& c = GetParam();
    std::vector<TAlgoDefinition> read;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseAlgoFile(c.text, {"GS1 Mod 10"}, read, errors));
    std::vector<std::string> names;
    for (const TAlgoDefinition& d : read)
        names.push_back(d.Name);
    EXPECT_EQ(names, c.names);
    // Must stop the test when there is no error, because the next line indexes the first one.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
}

const std::string kGood = "[Good]\nModulus=10\nWeights=3,1\n";

INSTANTIATE_TEST_SUITE_P(Cases, AlgoFileDamage, ::testing::Values(
    DamageCase{"garbage line", "[Bad]\nModulus=10\ngarbage\nWeights=1\n" + kGood, {"Good"}, "line 3: "},
    DamageCase{"bad number", kGood + "[Bad]\nModulus=ten\nWeights=1\n", {"Good"}, "line 5: the value of Modulus"},
    DamageCase{"huge number", "[Bad]\nModulus=99999999999999999999\nWeights=1\n" + kGood, {"Good"}, "line 2"},
    DamageCase{"bad weights", "[Bad]\nModulus=10\nWeights=3,,1\n" + kGood, {"Good"}, "line 3"},
    DamageCase{"bad choice", "[Bad]\nModulus=10\nWeights=1\nDirection=Up\n" + kGood, {"Good"}, "line 4"},
    DamageCase{"two characters for 10", "[Bad]\nModulus=10\nWeights=1\nTen=XY\n" + kGood, {"Good"}, "line 4"},
    DamageCase{"key twice", "[Bad]\nModulus=10\nWeights=1\nModulus=11\n" + kGood, {"Good"}, "given twice"},
    DamageCase{"no modulus", "[Bad]\nWeights=1\n" + kGood, {"Good"}, "line 1: the algorithm \"Bad\" has no MODULUS"},
    DamageCase{"no weights", kGood + "[Bad]\nModulus=10\n", {"Good"}, "has no WEIGHTS"},
    DamageCase{"invalid rule", "[Bad]\nModulus=12\nWeights=1\n" + kGood, {"Good"}, "is not valid"},
    DamageCase{"built-in name", "[gs1 mod 10]\nModulus=10\nWeights=1\n" + kGood, {"Good"}, "already taken"},
    DamageCase{"name twice", kGood + "[GOOD]\nModulus=11\nWeights=1\n", {"Good"}, "line 4: the name \"GOOD\""},
    DamageCase{"bad name", "[a=b]\nModulus=10\nWeights=1\n" + kGood, {"Good"}, "line 1"},
    DamageCase{"empty name", "[ ]\nModulus=10\nWeights=1\n" + kGood, {"Good"}, "line 1"},
    DamageCase{"open heading", "[Bad\nModulus=10\nWeights=1\n" + kGood, {"Good"}, "without ']'"},
    DamageCase{"entry outside", "Modulus=10\n" + kGood, {"Good"}, "line 1: an entry outside"},
    DamageCase{"binary", std::string("\0\xff[x\0]", 6) + "\n" + kGood, {"Good"}, "line 1"},
    DamageCase{"too large", kGood + std::string(MaxAlgoFileSize, ';'), {}, "larger than"}));

TEST(AlgoFile, TakesAtMostTheAllowedNumberOfAlgorithmsAndBoundsItsErrors)
{
    std::string text;
    // Five algorithms more than allowed, each valid and with its own name, so the limit is the
    // sole reason for a refusal; each surplus one yields one error.
    for (size_t i = 0; i < MaxUserAlgorithms + 5; ++i)
        text += "[A" + std::to_string(i) + "]\nModulus=10\nWeights=1\n";
    std::vector<TAlgoDefinition> read;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseAlgoFile(text, {}, read, errors));
    EXPECT_EQ(read.size(), MaxUserAlgorithms);
    EXPECT_EQ(errors.size(), 5u);

    std::string junk;
    for (int i = 0; i < 500; ++i)
        junk += "junk\n";
    // Emptied so that the counts below belong to the second text alone.
    read.clear();
    errors.clear();
    EXPECT_FALSE(ParseAlgoFile(junk, {}, read, errors));
    // At most 20 errors are listed singly, followed by one line that sums up the rest: 500 - 20 =
    // 480. A large damaged file thus cannot produce an endless list.
    ASSERT_LE(errors.size(), 21u);
    EXPECT_EQ(errors.back(), "480 more damaged lines");
}

} // namespace

}  // namespace t_algo_definition_test
