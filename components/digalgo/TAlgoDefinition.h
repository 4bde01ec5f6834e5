// User check-digit algorithms: the definition of a weighted-modulus check
// digit, its computation, and the text file the definitions are kept in.
//
// A definition gives every data character a value (a digit its own value;
// with a value table the character's place in the table), multiplies the
// values by weights that repeat from the rightmost or the leftmost
// character, adds the products (or the digit sums of the products, as Luhn
// does) and takes the sum modulo the modulus. The check value is either the
// remainder or its complement (modulus - remainder) mod modulus. It is
// written as one character (a digit, the "ten" character for 10 when only
// digits are used, or the value table's character of that value) or as two
// decimal digits.
//
// The file (INI text, one section per algorithm, the section name being the
// algorithm's name):
//
//   [Mod 11 weights 2-7]
//   Modulus=11
//   Weights=2,3,4,5,6,7
//   Direction=Right            Right | Left  (where the first weight goes)
//   Sum=Products               Products | ProductDigits
//   Result=Complement          Complement | Remainder
//   CheckLength=1              1 | 2
//   Ten=X                      the character for the check value 10
//   Characters=Digits          Digits | Table
//   Table="0123456789ABC"      the characters of the values 0, 1, 2 ...
//   Length=0                   the number of data characters required; 0: any
//
// Only Modulus and Weights are required; the other keys default as shown
// (Table to the digits and upper-case letters). Names are compared without
// regard to ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TAlgoDefinition {
    std::string Name;
    int32_t Modulus = 10;
    std::vector<int32_t> Weights{3, 1};
    bool WeightsFromLeft = false;     // the first weight goes to the leftmost character
    bool SumProductDigits = false;    // add the digit sums of the products
    bool Complement = true;           // check = (modulus - sum mod modulus) mod modulus
    int32_t CheckLength = 1;          // 1 character, or 2 decimal digits
    char TenCharacter = 'X';          // the check value 10 (digits, one check character)
    bool UseValueTable = false;       // data characters are valued by ValueTable
    std::string ValueTable = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int32_t DataLength = 0;           // required number of data characters; 0: any

    bool operator==(const TAlgoDefinition&) const = default;
};

// Limits of a definition and of the file.
constexpr size_t MaxAlgoNameLength = 64;
constexpr int32_t MinAlgoModulus = 2;
constexpr int32_t MaxAlgoModulus = 100;
constexpr size_t MaxAlgoWeights = 32;
constexpr int32_t MaxAlgoWeight = 999;
constexpr size_t MaxAlgoTableLength = 128;
constexpr int32_t MaxAlgoDataLength = 999;
constexpr size_t MaxUserAlgorithms = 1000;
constexpr size_t MaxAlgoFileSize = 1024 * 1024;

// Why name cannot name an algorithm (empty, too long, blanks at either end,
// '=', ']' or control characters), or an empty text when it can.
std::string CheckAlgoName(std::string_view name);

// Why the definition (its name included) cannot be used, or an empty text.
std::string CheckAlgoDefinition(const TAlgoDefinition& definition);

// Computes the check characters of data by a definition that passed
// CheckAlgoDefinition. Answers a TAlgo::Result (Ok, EmptyData,
// InvalidCharacter, WrongLength); check receives the characters on Ok.
int CalcAlgoDefinition(const TAlgoDefinition& definition, std::string_view data, std::string& check);

// "2,3,4" and back; false when the text is not 1 to MaxAlgoWeights numbers
// from 0 to MaxAlgoWeight separated by commas (blanks allowed around them).
std::string FormatAlgoWeights(const std::vector<int32_t>& weights);
bool ParseAlgoWeights(std::string_view text, std::vector<int32_t>& weights);

// Reads the text of an algorithm file. Every section that is complete and
// valid is appended to definitions (at most MaxUserAlgorithms, names unique
// among themselves and against reservedNames); what is damaged is skipped
// and described in errors ("line 12: ..."). Answers true when nothing was
// damaged.
bool ParseAlgoFile(std::string_view text, const std::vector<std::string>& reservedNames,
                   std::vector<TAlgoDefinition>& definitions, std::vector<std::string>& errors);

// The file text of the definitions (CR LF line ends).
std::string FormatAlgoFile(const std::vector<TAlgoDefinition>& definitions);
