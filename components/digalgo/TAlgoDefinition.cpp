/*
 * Checks, computes, reads and writes check-digit rules built from weights and a modulus.
 * CheckAlgoDefinition decides whether a rule can be used, and CalcAlgoDefinition builds on that,
 * repeating just the guards that keep it from dividing by zero or reading outside the table.
 * ParseAlgoFile hands the text to a line reader that gathers one section at a time and judges it
 * when the next heading or the end of the text arrives. FormatAlgoFile writes the keys which that
 * reader understands. Nothing is kept between calls: the reader and its state live for one parse.
 */
#include "components/digalgo/TAlgoDefinition.h"

#include "components/digalgo/TAlgo.h"
#include "platform/util/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes an unsigned char because plain char may be signed: the byte 0xC3 would then be -61, fall
// below 0x20 and make letters outside ASCII count as control characters.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A decimal number of at most 9 digits without sign.
bool ParseNumber(std::string_view text, int32_t& value)
{
    // Nine digits give at most 999999999, so v * 10 + digit below cannot overflow an int32_t. On
    // failure value keeps what it held.
    if (text.empty() || text.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Adds the decimal digits once and does not repeat until one digit is left: 18 gives 1 + 8 = 9,
// but 99 gives 18.
int DigitSum(int64_t v)
{
    int sum = 0;
    for (; v > 0; v /= 10)
        sum += int(v % 10);
    return sum;
}

std::string QuotedName(std::string_view name)
{
    std::string quoted(1, '"');
    quoted.append(name);
    quoted += '"';
    return quoted;
}

} // namespace

// ---------------------------------------------------------------- checks

std::string CheckAlgoName(std::string_view name)
{
    // Must come first: front() and back() below need at least one character.
    if (name.empty())
        return "The name is empty.";
    if (name.size() > MaxAlgoNameLength)
        return "The name is longer than " + std::to_string(MaxAlgoNameLength) + " characters.";
    // The file reader trims the text between the brackets, so a name with outer blanks would come
    // back from the file changed.
    if (name.front() == ' ' || name.back() == ' ')
        return "The name must not begin or end with a blank.";
    for (char c : name) {
        // This covers CR and LF, which would break the section heading in the file into two lines.
        if (IsControl(static_cast<unsigned char>(c)))
            return "The name must not hold control characters.";
        if (c == '=' || c == ']')
            return "The name must not hold the characters '=' and ']'.";
    }
    return std::string();
}

// Reports the first rule that is broken, in the order tested here. The file reader and the dialog
// both pass their definitions through it, so a limit added here holds for both.
std::string CheckAlgoDefinition(const TAlgoDefinition& d)
{
    if (std::string why = CheckAlgoName(d.Name); !why.empty())
        return why;
    // The upper limit of 100 keeps the check value at 99 or less, which is what two decimal digits
    // can show.
    if (d.Modulus < MinAlgoModulus || d.Modulus > MaxAlgoModulus)
        return "The modulus must be between " + std::to_string(MinAlgoModulus) + " and " +
               std::to_string(MaxAlgoModulus) + ".";
    if (d.Weights.empty() || d.Weights.size() > MaxAlgoWeights)
        return "Give 1 to " + std::to_string(MaxAlgoWeights) + " weights.";
    for (int32_t w : d.Weights)
        if (w < 0 || w > MaxAlgoWeight)
            return "Each weight must be between 0 and " + std::to_string(MaxAlgoWeight) + ".";
    // With zero weights only, the sum would be 0 for whatever data, and every number would get the
    // same check character.
    if (std::all_of(d.Weights.begin(), d.Weights.end(), [](int32_t w) { return w == 0; }))
        return "At least one weight must be above 0.";
    if (d.CheckLength != 1 && d.CheckLength != 2)
        return "An algorithm adds one check character or two check digits.";
    const auto ten = static_cast<unsigned char>(d.TenCharacter);
    // A blank could not be read back either: the reader trims it away and then finds no character
    // after "Ten=". The test applies even when the rule has no use for this character, because it
    // is written to the file all the same.
    if (IsControl(ten) || ten == ' ')
        return "The character for the check value 10 must be a visible character.";
    if (d.ValueTable.size() > MaxAlgoTableLength)
        return "The value table is longer than " + std::to_string(MaxAlgoTableLength) + " characters.";
    // The table is checked even when UseValueTable is off, since it is stored anyway. The length
    // test above bounds this pairwise search.
    for (size_t i = 0; i < d.ValueTable.size(); ++i) {
        if (IsControl(static_cast<unsigned char>(d.ValueTable[i])))
            return "The value table must not hold control characters.";
        // Searches behind position i only. In "ABA" the first A finds the one at place 2; a lookup
        // stops at the first match, so the second A could never stand for the value 2.
        if (d.ValueTable.find(d.ValueTable[i], i + 1) != std::string::npos)
            return std::string("The value table holds the character '") + d.ValueTable[i] + "' twice.";
    }
    if (d.UseValueTable && d.ValueTable.size() < 2)
        return "The value table must hold at least 2 characters.";
    // The check value runs from 0 to Modulus - 1, and one character must exist for each. A table
    // therefore needs at least Modulus characters, while digits cover 0 to 9 and TenCharacter adds
    // 10, which makes 11 values. Two check digits need no such limit.
    if (d.CheckLength == 1) {
        if (d.UseValueTable && size_t(d.Modulus) > d.ValueTable.size())
            return "The value table has no character for every check value: give it at least as many characters "
                   "as the modulus.";
        if (!d.UseValueTable && d.Modulus > 11)
            return "With digits and one check character the modulus can be at most 11.";
    }
    if (d.DataLength < 0 || d.DataLength > MaxAlgoDataLength)
        return "The data length must be between 0 (any) and " + std::to_string(MaxAlgoDataLength) + ".";
    return std::string();
}

// ---------------------------------------------------------------- computation

int CalcAlgoDefinition(const TAlgoDefinition& d, std::string_view data, std::string& check)
{
    // Cleared before the first return, so a failed call leaves an empty text and not an earlier
    // result.
    check.clear();
    if (data.empty())
        return TAlgo::EmptyData;
    // Both values are divisors below: the modulus for the sum, the number of weights for the
    // place.
    if (d.Modulus < MinAlgoModulus || d.Weights.empty())
        return TAlgo::BadArguments;
    const int64_t m = d.Modulus;
    const size_t n = data.size();
    int64_t sum = 0;
    // Example with the defaults (modulus 10, weights 3,1 from the right) and "12345": the terms
    // are 1*3, 2*1, 3*3, 4*1 and 5*3, together 33, so sum ends as 3 and the complement gives the
    // check digit 7.
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        int64_t value;
        if (d.UseValueTable) {
            // The place in the table is the value. The search is exact, so a lower-case letter is
            // refused by a table that has only the upper-case one.
            const size_t at = d.ValueTable.find(c);
            if (at == std::string::npos)
                return TAlgo::InvalidCharacter;
            value = int64_t(at);
        } else {
            if (c < '0' || c > '9')
                return TAlgo::InvalidCharacter;
            value = c - '0';
        }
        // Weights repeat from the end they start at.
        const size_t place = d.WeightsFromLeft ? i : n - 1 - i;
        int64_t term = value * d.Weights[place % d.Weights.size()];
        // With weight 2 the digit 6 gives 12, which then counts as 1 + 2 = 3.
        if (d.SumProductDigits)
            term = DigitSum(term);
        // Reducing at every step keeps sum below the modulus, so long data cannot overflow it, and
        // the final remainder is the same.
        sum = (sum + term) % m;
    }
    // Tested after the characters, so data with both faults is answered with InvalidCharacter.
    if (d.DataLength > 0 && n != size_t(d.DataLength))
        return TAlgo::WrongLength;
    // The outer modulo matters when sum is 0: with modulus 10, 10 - 0 would give 10, which has to
    // become 0.
    const int64_t r = d.Complement ? (m - sum) % m : sum;
    if (d.CheckLength == 2) {
        // Reached only with a modulus above 100, which CheckAlgoDefinition refuses; this function
        // itself tests the lower limit alone.
        if (r > 99)
            return TAlgo::BadArguments;
        // Both digits are written even for small values: 7 becomes "07".
        check += char('0' + r / 10);
        check += char('0' + r % 10);
    } else if (d.UseValueTable) {
        if (size_t(r) >= d.ValueTable.size())
            return TAlgo::BadArguments;
        check += d.ValueTable[size_t(r)];
    } else if (r < 10) {
        check += char('0' + r);
    } else if (r == 10) {
        check += d.TenCharacter;
    } else {
        return TAlgo::BadArguments;
    }
    return TAlgo::Ok;
}

// ---------------------------------------------------------------- weights

std::string FormatAlgoWeights(const std::vector<int32_t>& weights)
{
    std::string text;
    for (int32_t w : weights) {
        if (!text.empty())
            text += ',';
        text += std::to_string(w);
    }
    return text;
}

bool ParseAlgoWeights(std::string_view text, std::vector<int32_t>& weights)
{
    // Collected apart from the caller's vector, which stays untouched when the text turns out to
    // be bad.
    std::vector<int32_t> parsed;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view item =
            textutil::TrimBlanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                  : comma - start));
        int32_t w = 0;
        // An empty item is no number, so an empty text, "3,,1" and "3,1," all fail. The count is
        // tested before the push, so one weight too many is refused.
        if (!ParseNumber(item, w) || w > MaxAlgoWeight || parsed.size() >= MaxAlgoWeights)
            return false;
        parsed.push_back(w);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    weights = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------- the file

namespace {

// Error lines kept of one file; the rest are counted.
constexpr size_t MaxErrorLines = 20;

// Reads the text line by line into one current section, which is closed, open or damaged. Line
// fills it, Damage marks it, and EndSection either appends its definition to Out or drops it. A
// damaged section does not stop the reading of the ones after it.
class TAlgoFileReader {
public:
    TAlgoFileReader(const std::vector<std::string>& reserved, std::vector<TAlgoDefinition>& out,
                    std::vector<std::string>& errors)
        : Reserved(reserved), Out(out), Errors(errors)
    {
    }

    bool Read(std::string_view text)
    {
        // Line number 0 tells Error to leave out the "line n:" prefix, as this fault belongs to no
        // line.
        if (text.size() > MaxAlgoFileSize) {
            Error(0, "the file is larger than " + std::to_string(MaxAlgoFileSize) + " bytes and is not read");
            return Finish();
        }
        size_t lineNo = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            // For a last line without a line feed, end is the text size, so start moves past it
            // and ends the loop. Lines are counted before blank ones and comments are skipped, so
            // the numbers match an editor's.
            start = end + 1;
            ++lineNo;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            Line(lineNo, textutil::TrimBlanks(line));
        }
        // No heading follows the last section, so it has to be closed here or it would be lost.
        EndSection();
        return Finish();
    }

private:
    // Definition starts with the defaults, so keys that are absent keep them. Keys holds the
    // upper-case names seen so far and serves both the duplicate test and the test for required
    // entries. Line is the heading's line, used for faults that show only when the section is
    // complete.
    struct TSection {
        bool Open = false;
        bool Damaged = false;
        size_t Line = 0;
        TAlgoDefinition Definition;
        std::vector<std::string> Keys;
    };

    void Line(size_t lineNo, std::string_view line)
    {
        // A comment is recognized only at the start of a line; a ';' after a value belongs to the
        // value.
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return;
        if (line.front() == '[') {
            // Judge the previous section before its state is overwritten.
            EndSection();
            Section = TSection();
            Section.Open = true;
            Section.Line = lineNo;
            // The ']' must be the last character, so "[Name] ; note" is refused as well.
            if (line.back() != ']' || line.size() < 2) {
                Damage(lineNo, "a section heading without ']'");
                return;
            }
            Section.Definition.Name = std::string(textutil::TrimBlanks(line.substr(1, line.size() - 2)));
            // The section stays open though damaged. Its entries are then skipped quietly and not
            // each reported as lying outside a section.
            if (std::string why = CheckAlgoName(Section.Definition.Name); !why.empty())
                Damage(lineNo, "the algorithm name " + QuotedName(Section.Definition.Name) + " cannot be used: " + why);
            return;
        }
        if (!Section.Open) {
            Error(lineNo, "an entry outside an algorithm section");
            return;
        }
        if (Section.Damaged)
            return;  // the damage of this section is already reported
        // Splits at the first '=', so a value such as a table may hold that character itself.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            Damage(lineNo, "a line that is neither a section heading nor an entry");
            return;
        }
        const std::string key = textutil::AsciiUpper(textutil::TrimBlanks(line.substr(0, eq)));
        const std::string_view value = textutil::TrimBlanks(line.substr(eq + 1));
        if (std::find(Section.Keys.begin(), Section.Keys.end(), key) != Section.Keys.end()) {
            Damage(lineNo, "the entry " + key + " is given twice");
            return;
        }
        // Recorded before the name is looked up, so an unknown key given twice damages the section
        // too.
        Section.Keys.push_back(key);
        if (!Entry(key, value))
            Damage(lineNo, "the value of " + std::string(textutil::TrimBlanks(line.substr(0, eq))) + " is not valid");
    }

    // Takes one entry of the open section; false when its value is bad.
    // Entries of other names are left alone (a later version may add some).
    bool Entry(const std::string& key, std::string_view value)
    {
        TAlgoDefinition& d = Section.Definition;
        // Compares without regard to ASCII case and leaves the target as it was when neither word
        // matches.
        auto choice = [&](const char* first, const char* second, bool& isSecond) {
            if (textutil::AsciiIEquals(value, first))
                isSecond = false;
            else if (textutil::AsciiIEquals(value, second))
                isSecond = true;
            else
                return false;
            return true;
        };
        // Only the form of the number is tested here. Modulus=500 passes and is refused by
        // CheckAlgoDefinition when the section ends, under the heading's line number.
        if (key == "MODULUS")
            return ParseNumber(value, d.Modulus);
        if (key == "WEIGHTS")
            return ParseAlgoWeights(value, d.Weights);
        if (key == "DIRECTION")
            return choice("Right", "Left", d.WeightsFromLeft);
        if (key == "SUM")
            return choice("Products", "ProductDigits", d.SumProductDigits);
        if (key == "RESULT") {
            bool remainder = false;
            if (!choice("Complement", "Remainder", remainder))
                return false;
            // choice answers true for its second word, Remainder, while the definition stores the
            // opposite.
            d.Complement = !remainder;
            return true;
        }
        if (key == "CHECKLENGTH")
            return ParseNumber(value, d.CheckLength);
        if (key == "TEN") {
            if (value.size() != 1)
                return false;
            d.TenCharacter = value.front();
            return true;
        }
        if (key == "CHARACTERS")
            return choice("Digits", "Table", d.UseValueTable);
        if (key == "TABLE") {
            // The quotes protect blanks at the ends of the table from trimming. Just the outer
            // pair is removed, so a quote inside is a table character, and a table without quotes
            // is accepted too.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.size() > MaxAlgoTableLength)
                return false;
            d.ValueTable = std::string(value);
            return true;
        }
        if (key == "LENGTH")
            return ParseNumber(value, d.DataLength);
        return true;
    }

    // Closes the current section. Sections that were never opened or are already damaged are
    // dropped without a further message; otherwise the required keys, the definition, the name and
    // the number of algorithms are tested, and the first failure is reported.
    void EndSection()
    {
        if (!Section.Open || Section.Damaged) {
            Section = TSection();
            return;
        }
        const TAlgoDefinition& d = Section.Definition;
        const std::string name = QuotedName(d.Name);
        // Spelled in upper case because Keys holds upper-case names. Without this test the
        // defaults would silently stand in for a forgotten modulus or weights.
        for (const char* required : {"MODULUS", "WEIGHTS"})
            if (std::find(Section.Keys.begin(), Section.Keys.end(), required) == Section.Keys.end())
                return Damage(Section.Line, "the algorithm " + name + " has no " + required + " entry");
        if (std::string why = CheckAlgoDefinition(d); !why.empty())
            return Damage(Section.Line, "the algorithm " + name + " is not valid: " + why);
        // Of two sections with the same name the first accepted one wins. A damaged section is not
        // in Out and so does not occupy its name.
        auto same = [&](const std::string& other) { return textutil::AsciiIEquals(other, d.Name); };
        if (std::any_of(Reserved.begin(), Reserved.end(), same) ||
            std::any_of(Out.begin(), Out.end(), [&](const TAlgoDefinition& o) { return same(o.Name); }))
            return Damage(Section.Line, "the name " + name + " is already taken");
        if (Out.size() >= MaxUserAlgorithms)
            return Damage(Section.Line, "more than " + std::to_string(MaxUserAlgorithms) + " algorithms");
        // d refers into Section, so the copy must be made before the reset.
        Out.push_back(d);
        Section = TSection();
    }

    void Damage(size_t lineNo, const std::string& what)
    {
        Section.Damaged = true;
        Error(lineNo, what);
    }

    void Error(size_t lineNo, const std::string& what)
    {
        // Counts every error, also those no longer kept, because Finish derives both the closing
        // line and the result from this number.
        ++ErrorCount;
        if (Errors.size() < MaxErrorLines)
            Errors.push_back(lineNo > 0 ? "line " + std::to_string(lineNo) + ": " + what : what);
    }

    bool Finish()
    {
        // With 23 errors, 20 are listed and this line adds "3 more damaged lines".
        if (ErrorCount > MaxErrorLines)
            Errors.push_back(std::to_string(ErrorCount - MaxErrorLines) + " more damaged lines");
        return ErrorCount == 0;
    }

    // These refer to the caller's objects, which must outlive the reader; ParseAlgoFile keeps it
    // as a local for that reason.
    const std::vector<std::string>& Reserved;
    std::vector<TAlgoDefinition>& Out;
    std::vector<std::string>& Errors;
    TSection Section;
    size_t ErrorCount = 0;
};

} // namespace

bool ParseAlgoFile(std::string_view text, const std::vector<std::string>& reservedNames,
                   std::vector<TAlgoDefinition>& definitions, std::vector<std::string>& errors)
{
    TAlgoFileReader reader(reservedNames, definitions, errors);
    return reader.Read(text);
}

// Writes every key, defaults included, and checks nothing. The definitions should have passed
// CheckAlgoDefinition, or the reader will refuse their sections.
std::string FormatAlgoFile(const std::vector<TAlgoDefinition>& definitions)
{
    std::string text = "; Check-digit algorithms defined by the users (written by the algorithm editor).\r\n";
    for (const TAlgoDefinition& d : definitions) {
        text += "\r\n[" + d.Name + "]\r\n";
        text += "Modulus=" + std::to_string(d.Modulus) + "\r\n";
        text += "Weights=" + FormatAlgoWeights(d.Weights) + "\r\n";
        text += std::string("Direction=") + (d.WeightsFromLeft ? "Left" : "Right") + "\r\n";
        text += std::string("Sum=") + (d.SumProductDigits ? "ProductDigits" : "Products") + "\r\n";
        text += std::string("Result=") + (d.Complement ? "Complement" : "Remainder") + "\r\n";
        text += "CheckLength=" + std::to_string(d.CheckLength) + "\r\n";
        text += std::string("Ten=") + d.TenCharacter + "\r\n";
        text += std::string("Characters=") + (d.UseValueTable ? "Table" : "Digits") + "\r\n";
        // Quoted so that blanks at either end survive the reader's trimming.
        text += "Table=\"" + d.ValueTable + "\"\r\n";
        text += "Length=" + std::to_string(d.DataLength) + "\r\n";
    }
    return text;
}
