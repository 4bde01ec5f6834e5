/*
 * Checks the check-digit calculations against published examples, the refusal of bad input, and
 * the algorithms users add, which are kept in algo.ini in a shared folder. One table of examples
 * serves twice: it tests the built-in rules directly, then the same rules entered as user
 * definitions. The later tests put several TAlgo objects on one folder to play a restart or two
 * programs at work, so the order of Setup and change calls decides what each object knows. Numbers
 * 1 to 12 are built in and user algorithms start at 13.
 */
#include "components/digalgo/TAlgo.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace t_algo_test {

namespace {

// One example: data is the number without its check characters, check is what Calc must write. The
// length of check is also the length GetCDLen must report, so "+6" stands for two characters.
struct Vector {
    const char* algorithm;
    const char* data;
    const char* check;
};

// Published examples: product and book numbers printed on real items, the
// standards' own worked examples, and IBANs from the banking registers.
const Vector kVectors[] = {
    {"GS1 Mod 10", "400638133393", "1"},          // EAN-13 4006381333931
    {"GS1 Mod 10", "9638507", "4"},               // EAN-8 96385074
    {"GS1 Mod 10", "03600029145", "2"},           // UPC-A 036000291452
    {"GS1 Mod 10", "0950110153000", "3"},         // GTIN 09501101530003 (GS1's example item)
    {"GS1 Mod 10", "10614141234567890", "8"},     // SSCC 106141412345678908
    {"Luhn Mod 10", "7992739871", "3"},           // 79927398713
    {"Luhn Mod 10", "411111111111111", "1"},      // 4111 1111 1111 1111 (test card)
    {"ISBN-10", "030640615", "2"},                // 0-306-40615-2
    {"ISBN-10", "080442957", "X"},                // 0-8044-2957-X
    {"ISBN-13", "978030640615", "7"},             // 978-0-306-40615-7
    {"ISSN", "0378595", "5"},                     // 0378-5955
    {"ISSN", "2434561", "X"},                     // 2434-561X
    {"Mod 43", "CODE39", "W"},
    {"Mod 43", "CODE 39", "R"},
    {"Mod 47", "TEST93", "+6"},                   // Code 93 TEST93+6
    {"Mod 47", "CODE 93", "E0"},
    {"Mod 47", "A29", "aD"},                      // C is the shift character ($)
    {"Mod 7", "1234567", "5"},                    // 1234567 = 7 * 176366 + 5
    {"Mod 7", "98765432109876543210", "3"},       // longer than any machine integer
    {"Mod 9", "1234567", "1"},                    // digit sum 28
    {"Mod 97", "WEST12345698765432GB", "82"},     // IBAN GB82 WEST 1234 5698 7654 32
    {"Mod 97", "370400440532013000DE", "89"},     // IBAN DE89 3704 0044 0532 0130 00
    {"UPU S10", "47312482", "9"},                 // AA 47312482 9 GB
    {"UPU S10", "AA47312482", "9"},               // the same with its service letters
    {"UPU S10", "00000000", "5"},                 // 11 - 0 gives 11, written 5
    {"Deutsche Post Mod 10", "21802580906", "6"}, // Identcode 21.802 580.906 6
    {"Deutsche Post Mod 10", "2134807501640", "1"}, // Leitcode 21348075016401
};

// Adds nothing to the base; it gives the parameterised tests a suite name and Vector as the
// parameter type.
class TAlgoVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(TAlgoVectors, GivesThePublishedCheckCharacters)
{
    const Vector& v = GetParam();
    TAlgo algo;
    int id = algo.GetID(v.algorithm);
    ASSERT_GT(id, 0) << v.algorithm;
    EXPECT_EQ(algo.GetCDLen(id), int(std::strlen(v.check)));

    // As the check-digit function calls it: data with room behind, out zeroed.
    std::vector<char> data(std::strlen(v.data) + 10, '\0');
    // Copies without the terminating NUL; the zero-filled vector supplies it.
    std::memcpy(data.data(), v.data, std::strlen(v.data));
    unsigned char out[10] = {};
    ASSERT_EQ(algo.Calc(id, data.data(), out, 10), TAlgo::Ok) << v.algorithm << " " << v.data;
    EXPECT_STREQ(reinterpret_cast<char*>(out), v.check) << v.algorithm << " " << v.data;
    EXPECT_STREQ(data.data(), v.data); // the data is not changed
}

// Makes a separate test of each table row, so one wrong example does not hide the others.
INSTANTIATE_TEST_SUITE_P(Published, TAlgoVectors, ::testing::ValuesIn(kVectors));

TEST(TAlgo, NamesAndNumbersAreStable)
{
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "GS1 Mod 10"}, {2, "Luhn Mod 10"}, {3, "ISBN-10"}, {4, "ISBN-13"},
        {5, "ISSN"}, {6, "Mod 43"}, {7, "Mod 47"}, {8, "Mod 7"},
        {9, "Mod 9"}, {10, "Mod 97"}, {11, "UPU S10"}, {12, "Deutsche Post Mod 10"},
    };
    TAlgo algo;
    ASSERT_EQ(algo.GetCount(), int(expected.size()));
    // Positions count from 0 and numbers from 1: position 0 holds number 1, position 11 number 12.
    for (int i = 0; i < algo.GetCount(); ++i) {
        EXPECT_EQ(algo.GetIDAt(i), expected[i].first);
        EXPECT_EQ(algo.GetNameAt(i), expected[i].second);
        EXPECT_EQ(algo.GetName(expected[i].first), expected[i].second);
        EXPECT_EQ(algo.GetID(expected[i].second.c_str()), expected[i].first);
    }
    // Outside the list a name is a null pointer and a number is -1, so callers must check before
    // they use either.
    EXPECT_EQ(algo.GetNameAt(-1), nullptr);
    EXPECT_EQ(algo.GetNameAt(algo.GetCount()), nullptr);
    EXPECT_EQ(algo.GetIDAt(algo.GetCount()), -1);
    EXPECT_EQ(algo.GetName(0), nullptr);
}

TEST(TAlgo, NameLookupIgnoresCaseAndRefusesUnknownNames)
{
    TAlgo algo;
    EXPECT_EQ(algo.GetID("gs1 mod 10"), TAlgo::Gs1Mod10);
    EXPECT_EQ(algo.GetID("MOD 97"), TAlgo::Mod97);
    EXPECT_EQ(algo.GetID(""), -1);
    EXPECT_EQ(algo.GetID(static_cast<const char*>(nullptr)), -1);
    // The lookup does not trim: a trailing blank makes it another name.
    EXPECT_EQ(algo.GetID("GS1 Mod 10 "), -1);
    EXPECT_EQ(algo.GetID("Mod 11"), -1);
    EXPECT_EQ(algo.GetCDLen(-1), 0);
    // 13 would be the first user algorithm, but without Setup none is loaded, and an unknown
    // number has length 0.
    EXPECT_EQ(algo.GetCDLen(13), 0);
}

// One refused call. outSize is the size told to Calc, which may be smaller than the 16 bytes the
// test really provides; result is the expected error code.
struct BadCase {
    int id;
    const char* data;
    int outSize;
    int result;
};

// Separate from TAlgoVectors because a suite has one parameter type.
class TAlgoBadData : public ::testing::TestWithParam<BadCase> {};

TEST_P(TAlgoBadData, LeavesTheOutAreaEmptyAndWritesNothingBeyondIt)
{
    const BadCase& c = GetParam();
    TAlgo algo;
    std::string data = c.data;
    unsigned char out[16];
    // A non-zero pattern makes any stray write visible, including a written 0.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(algo.Calc(c.id, data.data(), out, c.outSize), c.result);
    // On failure Calc ends the text at byte 0, but only if it was given at least one byte. With
    // size 0 even that byte must keep its pattern.
    if (c.outSize > 0) {
        EXPECT_EQ(out[0], 0);
    }
    // Runs over the whole buffer, not just past outSize, so bytes 1 to 9 also show that no
    // half-finished result was left behind.
    for (int i = c.outSize > 0 ? 1 : 0; i < int(sizeof out); ++i)
        EXPECT_EQ(out[i], 0x55) << "byte " << i;
    EXPECT_EQ(data, c.data);
}

// Length and character errors are kept apart by the data: ISBN-10 takes nine digits, so "03064061"
// with eight has the wrong length, while "03064061X" has nine characters and fails on the X. The
// size cases count the NUL: "TEST93" gives two characters and needs 3 bytes, not 2.
INSTANTIATE_TEST_SUITE_P(Cases, TAlgoBadData, ::testing::Values(
    BadCase{TAlgo::Gs1Mod10, "", 10, TAlgo::EmptyData},
    BadCase{TAlgo::Gs1Mod10, "12A4", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Gs1Mod10, "12 4", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::LuhnMod10, "-1", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Isbn10, "03064061", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Isbn10, "03064061X", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Isbn13, "97803064061", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Issn, "03785955", 10, TAlgo::WrongLength},
    BadCase{TAlgo::Mod43, "code39", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Mod47, "A*B", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::Mod97, "de89", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::UpuS10, "4731248", 10, TAlgo::WrongLength},
    BadCase{TAlgo::UpuS10, "a147312482", 10, TAlgo::InvalidCharacter},
    BadCase{TAlgo::DeutschePostMod10, "2180.2580", 10, TAlgo::InvalidCharacter},
    BadCase{0, "123", 10, TAlgo::UnknownAlgorithm},
    BadCase{99, "123", 10, TAlgo::UnknownAlgorithm},
    // Out areas too small for the check characters and their NUL.
    BadCase{TAlgo::Gs1Mod10, "123", 1, TAlgo::BadArguments},
    BadCase{TAlgo::Mod47, "TEST93", 2, TAlgo::BadArguments},
    BadCase{TAlgo::Mod97, "123", 0, TAlgo::BadArguments}));

TEST(TAlgo, NullBuffersAreRefused)
{
    TAlgo algo;
    // Starts with a non-zero byte so that the check below can see the area being emptied although
    // there is no data.
    unsigned char out[10] = {1};
    EXPECT_EQ(algo.Calc(TAlgo::Gs1Mod10, nullptr, out, 10), TAlgo::BadArguments);
    EXPECT_EQ(out[0], 0);
    char data[] = "123";
    EXPECT_EQ(algo.Calc(TAlgo::Gs1Mod10, data, nullptr, 10), TAlgo::BadArguments);
}

TEST(TAlgo, ExactOutSizeIsEnough)
{
    TAlgo algo;
    char data[] = "TEST93";
    // Room for '+', '6' and the NUL, nothing more. The nines ensure that the final 0 comes from
    // Calc.
    unsigned char out[3] = {9, 9, 9};
    ASSERT_EQ(algo.Calc(TAlgo::Mod47, data, out, 3), TAlgo::Ok);
    EXPECT_EQ(out[0], '+');
    EXPECT_EQ(out[1], '6');
    EXPECT_EQ(out[2], 0);
}

TEST(TAlgo, SetupKeepsItsArgumentsAndTheEditorDoesNothing)
{
    TAlgo algo;
    int module = 0;
    // A shared folder without an algo.ini is no error: Setup succeeds and the list stays at the
    // built-in algorithms.
    EXPECT_TRUE(algo.Setup("C:\\shared", &module));
    EXPECT_EQ(algo.GetSharedFolder(), "C:\\shared");
    EXPECT_EQ(algo.GetResourceModule(), &module);
    // No execute hook is set in this test, so the editor gets no answer and must report no change.
    EXPECT_EQ(algo.Manipulate(nullptr, -1), 0);
    EXPECT_EQ(algo.GetCount(), 12);
}

// ---------------------------------------------------------------- user algorithms

// The check characters as the check-digit function asks for them.
std::string CheckOf(const TAlgo& algo, int id, const std::string& text, int* result = nullptr)
{
    // The extra zero bytes end the text and give the room behind the data.
    std::vector<char> data(text.size() + 10, '\0');
    std::memcpy(data.data(), text.data(), text.size());
    unsigned char out[10] = {};
    const int r = algo.Calc(id, data.data(), out, 10);
    if (result)
        *result = r;
    // Reads up to the first NUL, so a refused calculation comes back as an empty string. Callers
    // who need the reason pass result.
    return reinterpret_cast<char*>(out);
}

TEST(TAlgo, DefinitionsOfBuiltInAlgorithmsAgreeWithThemAsUserAlgorithms)
{
    std::filesystem::create_directories(testsupport::Home() + "/Shared");
    TAlgo algo;
    ASSERT_TRUE(algo.Setup((testsupport::Home() + "/Shared").c_str(), nullptr));
    int compared = 0;
    for (const Vector& v : kVectors) {
        const int builtIn = algo.GetID(v.algorithm);
        TAlgoDefinition d;
        // Rules that a definition cannot hold are skipped here and checked by number after the
        // loop.
        if (!algo.GetDefinition(builtIn, d))
            continue;
        EXPECT_EQ(d.Name, v.algorithm);
        // The same rule defined by a user under a name of its own.
        d.Name = std::string("User ") + v.algorithm;
        int id = algo.GetID(d.Name);
        // The table has several rows for some algorithms. The user copy is added at the first row
        // and found again by name at the next ones, as adding it twice would be refused.
        if (id < 0) {
            std::string why;
            id = algo.AddAlgorithm(d, &why);
            ASSERT_GE(id, TAlgo::FirstUserId) << why;
        }
        EXPECT_EQ(algo.GetCDLen(id), algo.GetCDLen(builtIn));
        EXPECT_EQ(CheckOf(algo, id, v.data), v.check) << d.Name << " " << v.data;
        ++compared;
    }
    // Guards against a loop that skips too much. Of the 27 rows, 8 belong to Mod 47, Mod 97 and
    // UPU S10, which leaves 19; new rows in the table change this number.
    EXPECT_EQ(compared, 19);
    // Rules that a definition cannot express.
    TAlgoDefinition d;
    // The casts give the list a single type, int, which the loop needs because 0 and 99 are not
    // enumerators.
    for (int id : {int(TAlgo::Mod47), int(TAlgo::Mod97), int(TAlgo::UpuS10), 0, 99})
        EXPECT_FALSE(algo.GetDefinition(id, d)) << id;
}

// Supplies the folder, the file path and two valid definitions, but no TAlgo. Each test creates
// its own objects, since when they call Setup is part of what is tested.
class UserAlgorithms : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared = testsupport::Home() + "/Shared";
        std::filesystem::create_directories(shared);
        file = shared + "/algo.ini";
        // Fields not set here keep their defaults; the tests rely on these subtracting the
        // remainder from the modulus and writing the value 10 as X.
        mod11.Name = "Mod 11 2-7";
        mod11.Modulus = 11;
        mod11.Weights = {2, 3, 4, 5, 6, 7};
        twoDigits.Name = "Two digits";
        twoDigits.Modulus = 97;
        twoDigits.Weights = {1};
        // Check values for modulus 97 go up to 96, so two digits are needed.
        twoDigits.CheckLength = 2;
    }
    std::string shared;
    std::string file;
    TAlgoDefinition mod11;
    TAlgoDefinition twoDigits;
};

TEST_F(UserAlgorithms, WorkAsBuiltInOnesAndAreReadBackAtTheNextStart)
{
    {
        // This object is gone at the end of the block, so the next one can learn the algorithms
        // from the file only.
        TAlgo algo;
        ASSERT_TRUE(algo.Setup(shared.c_str(), nullptr));
        // Setup only reads; the file first appears with the first change.
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(algo.AddAlgorithm(mod11), 13);
        EXPECT_EQ(algo.AddAlgorithm(twoDigits), 14);
        EXPECT_EQ(algo.GetCount(), 14);
        EXPECT_STREQ(algo.GetNameAt(13), "Two digits");
        EXPECT_EQ(algo.GetIDAt(12), 13);
        EXPECT_EQ(algo.GetNameAt(14), nullptr);
    }
    // Named as the program names the shared folder.
    std::string windowsForm = shared;
    // Backslashes in the folder name must lead to the same file, as the path compared below has
    // forward slashes only.
    std::replace(windowsForm.begin(), windowsForm.end(), '/', '\\');
    TAlgo algo;
    ASSERT_TRUE(algo.Setup(windowsForm.c_str(), nullptr));
    EXPECT_EQ(algo.GetUserFilePath(), file);
    EXPECT_EQ(algo.GetID("mod 11 2-7"), 13);
    EXPECT_EQ(algo.GetID("Two digits"), 14);
    EXPECT_EQ(algo.GetCDLen(13), 1);
    EXPECT_EQ(algo.GetCDLen(14), 2);
    EXPECT_EQ(CheckOf(algo, 13, "54"), "X");
    // The six weights start again after the sixth digit from the right: 16+21+24+25+24+21+4+3 =
    // 138, remainder 6, and 11 - 6 = 5.
    EXPECT_EQ(CheckOf(algo, 13, "12345678"), "5");
    // With the single weight 1 this is the digit sum 36, and 97 - 36 = 61.
    EXPECT_EQ(CheckOf(algo, 14, "9999"), "61");
    int result = 0;
    EXPECT_EQ(CheckOf(algo, 13, "5A", &result), "");
    EXPECT_EQ(result, TAlgo::InvalidCharacter);
    // The out area must hold both digits and the NUL.
    char data[] = "9999";
    unsigned char out[3] = {7, 7, 7};
    EXPECT_EQ(algo.Calc(14, data, out, 2), TAlgo::BadArguments);
    EXPECT_EQ(out[0], 0);
    // The third byte lies beyond the size given and must not be touched.
    EXPECT_EQ(out[2], 7);
    TAlgoDefinition read;
    ASSERT_TRUE(algo.GetDefinition(13, read));
    // Compares the whole definition, so values left at their defaults must survive the file as
    // well.
    EXPECT_EQ(read, mod11);
}

TEST_F(UserAlgorithms, KeepTheirNumbersAndTheBuiltInOnesCannotBeTouched)
{
    TAlgo algo;
    ASSERT_TRUE(algo.Setup(shared.c_str(), nullptr));
    ASSERT_EQ(algo.AddAlgorithm(mod11), 13);
    ASSERT_EQ(algo.AddAlgorithm(twoDigits), 14);
    // Taken before the refused calls and compared after them, so any write among them that altered
    // the file would show.
    const std::string stored = testsupport::ReadFile(file);

    // Refusals change neither the list nor the file.
    std::string why;
    TAlgoDefinition clash = mod11;
    clash.Name = "GS1 MOD 10";
    EXPECT_EQ(algo.AddAlgorithm(clash, &why), -1);
    EXPECT_NE(why.find("exists already"), std::string::npos) << why;
    clash.Name = "two DIGITS";
    EXPECT_EQ(algo.AddAlgorithm(clash, &why), -1);
    // The name belongs to number 14, so giving it to 13 is refused just like a new algorithm of
    // that name.
    EXPECT_FALSE(algo.ChangeAlgorithm(13, clash, &why));
    clash.Name = "a=b";
    EXPECT_EQ(algo.AddAlgorithm(clash, &why), -1);
    EXPECT_FALSE(algo.ChangeAlgorithm(TAlgo::Gs1Mod10, mod11, &why));
    EXPECT_FALSE(algo.DeleteAlgorithm(TAlgo::Gs1Mod10, &why));
    EXPECT_NE(why.find("built-in"), std::string::npos) << why;
    // 15 is the next free number and not given yet, so there is nothing to delete or change.
    EXPECT_FALSE(algo.DeleteAlgorithm(15, &why));
    EXPECT_FALSE(algo.ChangeAlgorithm(15, mod11, &why));
    EXPECT_EQ(testsupport::ReadFile(file), stored);
    EXPECT_EQ(algo.GetCount(), 14);

    // A deleted number is not given again; the others keep theirs.
    EXPECT_TRUE(algo.DeleteAlgorithm(13));
    EXPECT_EQ(algo.GetID("Mod 11 2-7"), -1);
    EXPECT_EQ(algo.GetName(13), nullptr);
    // The freed number is unknown to Calc from now on, which leaves the result empty.
    EXPECT_EQ(CheckOf(algo, 13, "54"), "");
    EXPECT_EQ(algo.GetID("Two digits"), 14);
    EXPECT_EQ(algo.AddAlgorithm(mod11), 15);

    // A change may keep the name in another case, or rename.
    TAlgoDefinition changed = twoDigits;
    // An algorithm does not clash with its own name, so a change of case is allowed here although
    // AddAlgorithm refuses it.
    changed.Name = "TWO DIGITS";
    changed.Complement = false;
    EXPECT_TRUE(algo.ChangeAlgorithm(14, changed));
    // Without the complement the remainder itself is written: 36 instead of 97 - 36 = 61.
    EXPECT_EQ(CheckOf(algo, 14, "9999"), "36");
    changed.Name = "Renamed";
    EXPECT_TRUE(algo.ChangeAlgorithm(14, changed));
    EXPECT_EQ(algo.GetID("Two digits"), -1);
    EXPECT_EQ(algo.GetID("Renamed"), 14);

    TAlgo again;
    ASSERT_TRUE(again.Setup(shared.c_str(), nullptr));
    // Numbers hold within one object only. Here 14 and 15 become 13 and 14, because the gap left
    // by the deleted 13 is not stored.
    EXPECT_EQ(again.GetID("Renamed"), 13);  // numbered anew in the file's order
    EXPECT_EQ(again.GetID("Mod 11 2-7"), 14);
    EXPECT_EQ(again.GetCount(), 14);
}

TEST_F(UserAlgorithms, ADamagedFileKeepsItsGoodEntriesAndIsReplacedOnlyByAChange)
{
    const std::string damaged = "[Good]\r\nModulus=10\r\nWeights=3,1\r\n"
                                "[Bad]\r\nModulus=10\r\nWeights=3,,1\r\n";
    testsupport::WriteFile(file, damaged);
    TAlgo algo;
    // False reports the damage, yet the object stays usable: the good entry is loaded and only the
    // bad one is left out.
    EXPECT_FALSE(algo.Setup(shared.c_str(), nullptr));
    EXPECT_NE(algo.GetLoadError().find(file), std::string::npos) << algo.GetLoadError();
    // The empty weight between the two commas is on the sixth line, counted from 1 and over both
    // sections.
    EXPECT_NE(algo.GetLoadError().find("line 6"), std::string::npos) << algo.GetLoadError();
    EXPECT_EQ(algo.GetID("Good"), 13);
    EXPECT_EQ(algo.GetID("Bad"), -1);
    EXPECT_EQ(CheckOf(algo, 13, "400638133393"), "1");
    // Reading alone neither repairs the file nor makes a copy. A user may still mend it by hand.
    EXPECT_EQ(testsupport::ReadFile(file), damaged);
    EXPECT_FALSE(std::filesystem::exists(shared + "/algo.bak"));

    // The first change writes the list anew, which would lose the bad entry for good; hence the
    // damaged text goes to algo.bak and the load error is cleared.
    ASSERT_EQ(algo.AddAlgorithm(mod11), 14);
    EXPECT_EQ(algo.GetLoadError(), "");
    EXPECT_EQ(testsupport::ReadFile(shared + "/algo.bak"), damaged);
    TAlgo again;
    EXPECT_TRUE(again.Setup(shared.c_str(), nullptr)) << again.GetLoadError();
    EXPECT_EQ(again.GetCount(), 14);
    EXPECT_EQ(again.GetID("Good"), 13);
    EXPECT_EQ(again.GetID("Mod 11 2-7"), 14);

    // Once replaced, the next change leaves the kept copy alone.
    ASSERT_TRUE(algo.DeleteAlgorithm(14));
    // A second copy made now would overwrite the damaged text with the already replaced file.
    EXPECT_EQ(testsupport::ReadFile(shared + "/algo.bak"), damaged);
}

TEST_F(UserAlgorithms, FilesThatCannotBeReadAreLeftAlone)
{
    std::string huge = "[Good]\nModulus=10\nWeights=3,1\n";
    // Pads with semicolons to one byte above the limit. The start is a valid entry, so the size
    // alone causes the refusal, and even that entry is not loaded.
    huge.resize(MaxAlgoFileSize + 1, ';');
    testsupport::WriteFile(file, huge);
    TAlgo algo;
    EXPECT_FALSE(algo.Setup(shared.c_str(), nullptr));
    EXPECT_NE(algo.GetLoadError().find("larger than"), std::string::npos);
    EXPECT_EQ(algo.GetCount(), 12);
    EXPECT_EQ(testsupport::ReadFile(file).size(), huge.size());

    std::filesystem::remove(file);
    // A directory of the file's name stands for something that exists but cannot be read as a
    // file.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(algo.Setup(shared.c_str(), nullptr));
    EXPECT_NE(algo.GetLoadError().find("not a file"), std::string::npos);
    // What could not be read is not replaced.
    std::string why;
    // Unlike a damaged file, whose text can be copied first, unread content cannot be kept, so the
    // change is refused and the algorithm is not added in memory either.
    EXPECT_EQ(algo.AddAlgorithm(mod11, &why), -1);
    EXPECT_NE(why.find("would be lost"), std::string::npos) << why;
    EXPECT_EQ(algo.GetID("Mod 11 2-7"), -1);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(UserAlgorithms, AChangeStoredMeanwhileByAnotherProgramIsNotLost)
{
    // Two designers on one shared folder.
    TAlgo first;
    TAlgo second;
    ASSERT_TRUE(first.Setup(shared.c_str(), nullptr));
    // Both objects must load before either one stores; this makes the second one's list outdated
    // by the next line.
    ASSERT_TRUE(second.Setup(shared.c_str(), nullptr));
    ASSERT_EQ(first.AddAlgorithm(mod11), 13);

    std::string why;
    // The refusal also reads the file again, so repeating the same call succeeds. The new
    // algorithm then gets 14, behind the 13 it has just learned.
    EXPECT_EQ(second.AddAlgorithm(twoDigits, &why), -1);
    EXPECT_NE(why.find("changed by another user"), std::string::npos) << why;
    EXPECT_EQ(second.GetID("Mod 11 2-7"), 13);  // read again
    EXPECT_EQ(second.AddAlgorithm(twoDigits, &why), 14) << why;

    // The first one keeps its numbers and learns the new algorithm.
    TAlgoDefinition changed = mod11;
    changed.TenCharacter = '0';
    // The first object is now the outdated one. It is refused once, keeps 13 for its own
    // algorithm, adds the other as 14 and may then repeat the change.
    EXPECT_FALSE(first.ChangeAlgorithm(13, changed, &why));
    EXPECT_EQ(first.GetID("Two digits"), 14);
    EXPECT_TRUE(first.ChangeAlgorithm(13, changed, &why)) << why;

    // A deletion is seen too.
    ASSERT_TRUE(second.Setup(shared.c_str(), nullptr));
    ASSERT_TRUE(second.DeleteAlgorithm(13));
    // Refused because the file has changed, and the reading that follows removes 13 from this
    // object.
    EXPECT_FALSE(first.ChangeAlgorithm(13, mod11, &why));
    EXPECT_EQ(first.GetID("Mod 11 2-7"), -1);
    // The list is up to date now, so this attempt fails for another reason: the number no longer
    // exists.
    EXPECT_FALSE(first.ChangeAlgorithm(13, mod11, &why));
    EXPECT_NE(why.find("no such algorithm"), std::string::npos) << why;
    EXPECT_EQ(first.GetID("Two digits"), 14);

    TAlgo third;
    ASSERT_TRUE(third.Setup(shared.c_str(), nullptr));
    EXPECT_EQ(third.GetCount(), 13);
    TAlgoDefinition stored;
    // A new object numbers the one remaining algorithm 13, while the first object still knows it
    // as 14.
    ASSERT_TRUE(third.GetDefinition(13, stored));
    EXPECT_EQ(stored, twoDigits);
}

TEST_F(UserAlgorithms, AChangeThatCannotBeStoredIsNotMade)
{
    std::string why;
    // Without Setup there is no folder to store in, so even a valid definition is refused.
    TAlgo unset;
    EXPECT_EQ(unset.AddAlgorithm(mod11, &why), -1);
    EXPECT_NE(why.find("no shared folder"), std::string::npos) << why;

    TAlgo algo;
    // A missing folder looks like one without a file, so Setup succeeds. The problem shows only
    // when a change is to be stored, as the folder is not created.
    ASSERT_TRUE(algo.Setup((shared + "/missing").c_str(), nullptr));
    EXPECT_EQ(algo.AddAlgorithm(mod11, &why), -1);
    EXPECT_NE(why.find("could not be stored"), std::string::npos) << why;
    // The list in memory must not run ahead of the file, so the algorithm that could not be stored
    // is not there and the count stays at 12.
    EXPECT_EQ(algo.GetID("Mod 11 2-7"), -1);
    EXPECT_EQ(algo.GetCount(), 12);
}

} // namespace

}  // namespace t_algo_test
