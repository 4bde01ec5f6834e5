// The definition files that ship in resources/: each parses, its counts
// match its entries, and every entry has the keys its reader needs.
#include "components/barkern/TCodepageTable.h"
#include "platform/win/profile/PrivateProfile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace definition_files_test {

namespace {

// KAVEX_SOURCE_DIR is a compile-time string macro, so the tests read the files of the source tree.
std::string Resource(const char* name) { return std::string(KAVEX_SOURCE_DIR) + "/resources/" + name; }

// The default begins with byte 1, which the form test below refuses in the files it covers, so a
// missing key cannot be confused with a real value there. Passing "" instead makes a missing key
// and an empty value look alike, which suits checks that refuse both.
std::string Get(const std::string& file, const std::string& section, const std::string& key,
                const char* def = "\x01missing")
{
    // The size counts the terminating zero, so a value longer than 1023 characters comes back cut
    // short.
    char buf[1024];
    GetPrivateProfileString(section.c_str(), key.c_str(), def, buf, sizeof buf, file.c_str());
    return buf;
}

// Leans on the default of Get: a key that is present with an empty value still counts as present.
bool Has(const std::string& file, const std::string& section, const std::string& key)
{
    return Get(file, section, key) != "\x01missing";
}

// A whole decimal number, or nothing.
bool ToInt(const std::string& s, long* v)
{
    // strtol would stop at once on an empty string with end on the terminator, and the last test
    // would then accept it as 0.
    if (s.empty())
        return false;
    char* end = nullptr;
    *v = std::strtol(s.c_str(), &end, 10);
    // Text left over after the digits refuses the value: "12x" stops at x. The number read so far
    // has been stored by then, so *v holds 12 although the result is false.
    return *end == '\0';
}

// A missing or malformed number is reported here, so callers need no check of their own and may
// compare the result directly. The test carries on with whatever strtol could read, 0 for a
// missing key. EXPECT is used because a fatal ASSERT only compiles in functions returning void.
long Int(const std::string& file, const std::string& section, const std::string& key)
{
    long v = 0;
    std::string s = Get(file, section, key);
    EXPECT_TRUE(ToInt(s, &v)) << file << " [" << section << "] " << key << "=" << s;
    return v;
}

// ------------------------------------------------------------ the common form

const char* const kIniFiles[] = {"PICTURES.DEF", "EURO.DEF",  "FORMATS.DEF",   "APPI.DEF",
                                 "export.def",   "LUMO.INI",  "VRXConfig.cfg", "codepages.ini"};

// The parameter is a file name from kIniFiles; a new text file in that form is covered by adding
// its name there.
class IniForm : public ::testing::TestWithParam<const char*> {};

// The designer's own reader knows only bare "[name]" headers and "key=value"
// lines (the first of two equal keys wins), so the files hold nothing else.
TEST_P(IniForm, HoldsOnlyHeadersCommentsAndUniqueKeys)
{
    std::string text = testsupport::ReadFile(Resource(GetParam()));
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    std::string line, section;
    // The section names are collected over the whole file, the keys only for the section being
    // read.
    std::set<std::string> sections, keys;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the carriage return of a CRLF line in place, and as byte 13 it would fail
        // the character check that follows.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Read as unsigned, because a byte above 127 can be negative in a plain char. Tabs are
        // refused too, being below 32.
        for (unsigned char c : line)
            ASSERT_TRUE(c >= 32 && c < 127) << GetParam() << ":" << lineNo << " holds a byte outside ASCII";
        // A semicolon starts a comment only in the first column; further right it is part of the
        // value.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // A blank or a remark after the bracket fails here, before the name is cut out on the
            // assumption that the bracket is the last character.
            ASSERT_EQ(line.back(), ']') << GetParam() << ":" << lineNo;
            section = line.substr(1, line.size() - 2);
            // Profile lookups ignore case, so [Log] and [LOG] would be the same section; names are
            // compared in upper case to catch that.
            std::string upper;
            for (char c : section)
                upper += char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(sections.insert(upper).second) << GetParam() << ": section " << section << " twice";
            // Key names need only be unique within their section: ID, for one, occurs in FORMAT0
            // and again in FORMAT1.
            keys.clear();
            continue;
        }
        ASSERT_FALSE(section.empty()) << GetParam() << ":" << lineNo << " outside a section";
        size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << GetParam() << ":" << lineNo << ": " << line;
        // An equals sign in the first column would mean a key without a name.
        ASSERT_GT(eq, 0u) << GetParam() << ":" << lineNo;
        EXPECT_NE(line[0], ' ') << GetParam() << ":" << lineNo;
        std::string key = line.substr(0, eq);
        for (char& c : key)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // A second equal key would never be read, since the first one wins, so an edit made to it
        // would have no effect.
        EXPECT_TRUE(keys.insert(key).second) << GetParam() << ": [" << section << "] " << key << " twice";
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, IniForm, ::testing::ValuesIn(kIniFiles));

// ------------------------------------------------------------ each file

TEST(DefinitionFiles, PicturesMatchTheirCount)
{
    std::string f = Resource("PICTURES.DEF");
    long n = Int(f, "Default pictures", "Number of pictures");
    // Fatal, because with a count of 0 the loop would check nothing.
    ASSERT_GT(n, 0);
    std::set<long> types;
    for (long i = 1; i <= n; ++i) {
        std::string k = std::to_string(i);
        long type = Int(f, "Default pictures", "PictureType" + k);
        EXPECT_GE(type, 1);
        EXPECT_LE(type, 4);
        types.insert(type);
        // The empty default makes a missing picture and an empty one fail alike.
        EXPECT_NE(Get(f, "Default pictures", "Picture" + k, ""), "") << "Picture" << k;
        long out = Int(f, "Default pictures", "JustOutput" + k);
        EXPECT_TRUE(out == 0 || out == 1);
    }
    // Each of the four types must occur at least once, not merely stay in range.
    EXPECT_EQ(types, (std::set<long>{1, 2, 3, 4}));
    // Catches a count that is too small: if the count says 12, there must be no Picture13.
    EXPECT_FALSE(Has(f, "Default pictures", "Picture" + std::to_string(n + 1)));
}

TEST(DefinitionFiles, CurrenciesMatchTheirCount)
{
    std::string f = Resource("EURO.DEF");
    long n = Int(f, "GENERAL", "nCurrencies");
    ASSERT_GT(n, 0);
    // The euro comes first with rate 1, as the base of the other rates, which are given in units
    // per euro.
    EXPECT_EQ(Get(f, "CURRENCY1", "Name"), "Euro");
    EXPECT_EQ(Get(f, "CURRENCY1", "Rate"), "1");
    std::set<std::string> names;
    for (long i = 1; i <= n; ++i) {
        std::string s = "CURRENCY" + std::to_string(i);
        std::string name = Get(f, s, "Name", "");
        EXPECT_FALSE(name.empty()) << s;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(Get(f, s, "Symbol", "").size(), 3u) << s;
        std::string rate = Get(f, s, "Rate", "");
        // An empty rate leaves end on the terminator, so the first half of the check passes;
        // strtod then returns 0, and r > 0 is what refuses it.
        char* end = nullptr;
        double r = std::strtod(rate.c_str(), &end);
        EXPECT_TRUE(*end == '\0' && r > 0) << s << " Rate=" << rate;
    }
    EXPECT_EQ(Get(f, "CURRENCY2", "Rate"), "1.95583"); // the Deutsche Mark's fixed rate
    EXPECT_FALSE(Has(f, "CURRENCY" + std::to_string(n + 1), "Name"));
}

// The codes of a "Codes" value: numbers separated by commas, "a..b" ranges.
std::set<int> ParseCodes(const std::string& text)
{
    // "48..57,65" gives the ten codes 48 to 57 and then 65, eleven in all. An empty text gives an
    // empty set without a failure, so callers that need codes test for that themselves. Codes
    // named twice are kept once.
    std::set<int> codes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t dots = item.find("..");
        long a = 0, b = 0;
        if (dots == std::string::npos) {
            EXPECT_TRUE(ToInt(item, &a)) << item;
            b = a;
        } else {
            EXPECT_TRUE(ToInt(item.substr(0, dots), &a) && ToInt(item.substr(dots + 2), &b)) << item;
        }
        // Code 0 is refused, and so is a reversed range such as "9..5", for which the loop below
        // would add nothing.
        EXPECT_TRUE(a >= 1 && a <= b && b <= 255) << item;
        for (long c = a; c <= b; ++c)
            codes.insert(int(c));
    }
    return codes;
}

TEST(DefinitionFiles, FormatsAreNumberedWithoutGaps)
{
    std::string f = Resource("FORMATS.DEF");
    // The section number and the ID must agree, and the set is closed: FORMAT0 to FORMAT7 exist,
    // FORMAT8 must not.
    for (int i = 0; i <= 7; ++i) {
        std::string s = "FORMAT" + std::to_string(i);
        EXPECT_EQ(Int(f, s, "ID"), i) << s;
        EXPECT_FALSE(Get(f, s, "Name", "").empty()) << s;
        // No empty default is needed: the marker for a missing key is neither "true" nor "false"
        // and fails the next line.
        std::string inc = Get(f, s, "Can increment");
        EXPECT_TRUE(inc == "true" || inc == "false") << s;
        // The pad character is optional, so a missing key passes; a longer text does not.
        EXPECT_LE(Get(f, s, "Default pad character", "").size(), 1u) << s;
        EXPECT_FALSE(ParseCodes(Get(f, s, "Codes", "")).empty()) << s;
    }
    EXPECT_FALSE(Has(f, "FORMAT8", "ID"));
    std::set<int> digits;
    for (int c = '0'; c <= '9'; ++c)
        digits.insert(c);
    EXPECT_EQ(ParseCodes(Get(f, "FORMAT1", "Codes")), digits); // exactly the digits
    // ParseCodes reports codes outside 1 to 255 and the set drops repeats, so 255 entries mean
    // that every code in that range is allowed.
    EXPECT_EQ(ParseCodes(Get(f, "FORMAT0", "Codes")).size(), 255u);
}

// One section of APPI.DEF. The same shape serves a whole identifier (AI1, AI2 and so on) and the
// parts that make up its value.
struct AppId {
    long id = 0;
    // The group is the prefix of the section names of the parts, to which 1, 2 and so on are
    // added; empty if the value is not divided.
    std::string text, format, group;
    // The attributes are bits: 1 fixed length, 2 numeric, 4 variable length, 8 followed by FNC1.
    long maxLen = 0, minLen = 0, attributes = 0, checkDigit = 0, multiplier = 0;
};

// Numbers that are missing are reported through Int. Missing texts come back empty, and only the
// description is refused here; the group may be absent.
AppId ReadAppId(const std::string& f, const std::string& s)
{
    AppId a;
    a.id = Int(f, s, "ID");
    a.text = Get(f, s, "AppID", "");
    EXPECT_FALSE(Get(f, s, "Description", "").empty()) << s;
    a.format = Get(f, s, "Format", "");
    a.maxLen = Int(f, s, "MaxLen");
    a.minLen = Int(f, s, "MinLen");
    a.attributes = Int(f, s, "Attributes");
    a.checkDigit = Int(f, s, "CheckDigit");
    a.multiplier = Int(f, s, "UseMultiplier");
    a.group = Get(f, s, "Group", "");
    return a;
}

// The lengths and kinds that a GS1 format text such as n18, an..20 or
// n3+n..15 stands for.
void CheckFormatAgreesWithLengths(const std::string& where, const AppId& a)
{
    // For n3+n..15 the first part adds 3 to both sums and the second adds 15 to the maximum only,
    // giving 3 to 18, numeric and variable. So MaxLen must be 18, with bits 2 and 4 set and bit 1
    // clear.
    long minLen = 0, maxLen = 0;
    bool numeric = true, variable = false;
    std::istringstream in(a.format);
    std::string part;
    while (std::getline(in, part, '+')) {
        bool an = part.rfind("an", 0) == 0;
        // One "an" part is enough to make the whole value not numeric, as in n14+an..16.
        numeric = numeric && !an;
        std::string rest = part.substr(an ? 2 : 1);
        bool upTo = rest.rfind("..", 0) == 0;
        long n = 0;
        // Fatal only for this helper: it returns, and the calling test goes on with its next
        // check.
        ASSERT_TRUE(ToInt(upTo ? rest.substr(2) : rest, &n)) << where << " Format=" << a.format;
        maxLen += n;
        minLen += upTo ? 0 : n;
        variable = variable || upTo;
    }
    EXPECT_EQ(a.maxLen, maxLen) << where;
    // A fixed format settles the minimum exactly. A variable one only bounds it: for n3+n..15 the
    // file may give any MinLen from 3 to 18.
    if (!variable) {
        EXPECT_EQ(a.minLen, maxLen) << where;
    }
    EXPECT_LE(a.minLen, a.maxLen) << where;
    EXPECT_GE(a.minLen, minLen) << where;
    EXPECT_EQ((a.attributes & 1) != 0, !variable) << where << ": fixed-length bit";
    EXPECT_EQ((a.attributes & 4) != 0, variable) << where << ": variable-length bit";
    EXPECT_EQ((a.attributes & 2) != 0, numeric) << where << ": numeric bit";
}

TEST(DefinitionFiles, ApplicationIdentifiersHaveEveryKeyAndFollowGs1)
{
    std::string f = Resource("APPI.DEF");
    std::map<std::string, AppId> byText;
    std::set<long> ids;
    int n = 0;
    // Stops at the first missing number, so sections behind a gap are not visited; the lower limit
    // on n after the loop catches an early stop.
    while (Has(f, "AI" + std::to_string(n + 1), "ID")) {
        ++n;
        std::string s = "AI" + std::to_string(n);
        AppId a = ReadAppId(f, s);
        EXPECT_GE(a.id, 1);
        EXPECT_LE(a.id, 1999) << s;
        // Whole identifiers and parts draw their IDs from one number space, so both go into the
        // same set.
        EXPECT_TRUE(ids.insert(a.id).second) << s << " ID " << a.id << " twice";
        EXPECT_GE(a.text.size(), 2u) << s;
        EXPECT_LE(a.text.size(), 4u) << s;
        EXPECT_EQ(a.text.find_first_not_of("0123456789"), std::string::npos) << s;
        EXPECT_EQ(a.attributes & ~15L, 0) << s;
        EXPECT_TRUE(a.checkDigit == 0 || a.checkDigit == 1) << s;
        EXPECT_TRUE(a.multiplier == 0 || a.multiplier == 1) << s;
        if (a.checkDigit) {
            // Bits 1 and 2 must both be set.
            EXPECT_EQ(a.attributes & 3, 3) << s << ": a check digit needs a fixed numeric value";
        }
        EXPECT_TRUE(byText.emplace(a.text, a).second) << s << " AppID " << a.text << " twice";
        CheckFormatAgreesWithLengths(s, a);

        // GS1: fixed-length elements whose identifier does not start with a
        // prefix of the predefined-length table are followed by FNC1.
        static const std::set<std::string> predefined = {"00", "01", "02", "03", "04", "11", "12", "13", "14",
                                                         "15", "16", "17", "18", "19", "20", "31", "32", "33",
                                                         "34", "35", "36", "41"};
        // Variable-length values are left out, so their bit 8 is not checked here.
        if (a.attributes & 1) {
            // The first two digits decide: 310 gives "31", which is in the table, so bit 8 must be
            // clear; 402 gives "40", which is not, so it must be set.
            bool needsFnc1 = !predefined.count(a.text.substr(0, 2));
            EXPECT_EQ((a.attributes & 8) != 0, needsFnc1) << s << " (" << a.text << ")";
        }

        if (!a.group.empty()) {
            int parts = 0;
            std::string joined;
            long fewest = 0, most = 0;
            while (Has(f, a.group + std::to_string(parts + 1), "ID")) {
                ++parts;
                std::string ps = a.group + std::to_string(parts);
                AppId p = ReadAppId(f, ps);
                EXPECT_GE(p.id, 1000) << ps;
                EXPECT_LE(p.id, 1999) << ps;
                EXPECT_TRUE(ids.insert(p.id).second) << ps << " ID " << p.id << " twice";
                // A part carries the identifier of its whole, and the check digit is declared on
                // the whole alone.
                EXPECT_EQ(p.text, a.text) << ps;
                EXPECT_EQ(p.checkDigit, 0) << ps;
                CheckFormatAgreesWithLengths(ps, p);
                joined += (joined.empty() ? "" : "+") + p.format;
                fewest += p.minLen;
                most += p.maxLen;
            }
            EXPECT_GE(parts, 2) << s;
            // With n18 the last digit is calculated, so 17 must lie between the shortest and the
            // longest total of the parts.
            if (a.checkDigit) {
                // The parts make up the value before its calculated check digit.
                EXPECT_LE(fewest, a.maxLen - 1) << s;
                EXPECT_GE(most, a.maxLen - 1) << s;
            } else {
                // Compared as text, so the order of the parts counts: n3 followed by n..15 gives
                // n3+n..15.
                EXPECT_EQ(joined, a.format) << s << ": the parts make up the whole";
            }
        }
    }
    EXPECT_GE(n, 100);

    // The identifiers in common use, with GS1's formats and check digits.
    struct Expected {
        // Measures and amounts appear with three digits, such as 310, because in GS1 the fourth
        // digit gives the number of decimal places; these are the rows with multiplier 1.
        const char* ai;
        const char* format;
        int checkDigit;
        int multiplier;
    };
    const Expected expected[] = {
        {"00", "n18", 1, 0},        {"01", "n14", 1, 0},        {"02", "n14", 1, 0},
        {"10", "an..20", 0, 0},     {"11", "n6", 0, 0},         {"12", "n6", 0, 0},
        {"13", "n6", 0, 0},         {"15", "n6", 0, 0},         {"17", "n6", 0, 0},
        {"20", "n2", 0, 0},         {"21", "an..20", 0, 0},     {"22", "an..20", 0, 0},
        {"30", "n..8", 0, 0},       {"37", "n..8", 0, 0},       {"240", "an..30", 0, 0},
        {"241", "an..30", 0, 0},    {"250", "an..30", 0, 0},    {"251", "an..30", 0, 0},
        {"310", "n6", 0, 1},        {"320", "n6", 0, 1},        {"330", "n6", 0, 1},
        {"337", "n6", 0, 1},        {"357", "n6", 0, 1},        {"369", "n6", 0, 1},
        {"390", "n..15", 0, 1},     {"391", "n3+n..15", 0, 1},  {"392", "n..15", 0, 1},
        {"393", "n3+n..15", 0, 1},  {"400", "an..30", 0, 0},    {"401", "an..30", 0, 0},
        {"402", "n17", 1, 0},       {"403", "an..30", 0, 0},    {"410", "n13", 1, 0},
        {"411", "n13", 1, 0},       {"412", "n13", 1, 0},       {"413", "n13", 1, 0},
        {"414", "n13", 1, 0},       {"415", "n13", 1, 0},       {"416", "n13", 1, 0},
        {"417", "n13", 1, 0},       {"420", "an..20", 0, 0},    {"421", "n3+an..9", 0, 0},
        {"422", "n3", 0, 0},        {"7003", "n10", 0, 0},      {"8003", "n14+an..16", 0, 0},
        {"8004", "an..30", 0, 0},   {"8005", "n6", 0, 0},       {"8008", "n8+n..4", 0, 0},
        {"8018", "n18", 1, 0},      {"8020", "an..25", 0, 0},   {"90", "an..30", 0, 0},
        {"91", "an..90", 0, 0},     {"95", "an..90", 0, 0},     {"99", "an..90", 0, 0},
    };
    for (const Expected& e : expected) {
        auto it = byText.find(e.ai);
        // Fatal, since the lines below read through the iterator.
        ASSERT_NE(it, byText.end()) << "AI " << e.ai << " missing";
        EXPECT_EQ(it->second.format, e.format) << "AI " << e.ai;
        EXPECT_EQ(it->second.checkDigit, e.checkDigit) << "AI " << e.ai;
        EXPECT_EQ(it->second.multiplier, e.multiplier) << "AI " << e.ai;
    }
    // Every weight and measure family 310..369 that GS1 defines.
    int families = 0;
    // Among texts of three digits, alphabetical order is numerical order, so plain string
    // comparison picks out the range.
    for (const auto& [text, a] : byText)
        if (text.size() == 3 && text >= "310" && text <= "369")
            ++families;
    // 310 to 316 are 7, 320 to 337 are 18, 340 to 349 are 10, 350 to 357 are 8 and 360 to 369 are
    // 10, together 53.
    EXPECT_EQ(families, 53);
}

TEST(DefinitionFiles, ExportDefinitionHasAKnownLimitation)
{
    std::string f = Resource("export.def");
    std::string limitation = Get(f, "Export0", "Limitation");
    // A missing key fails as well, because its marker matches none of the three words.
    EXPECT_TRUE(limitation == "None" || limitation == "Printer" || limitation == "File") << limitation;
    EXPECT_TRUE(Has(f, "Export0.Unsupported", "Items"));
}

TEST(DefinitionFiles, DefaultSettingsVersionIs260)
{
    // The number is stored low byte first: 4 + 1 * 256 = 260. The explicit length is needed
    // because the text would otherwise end at the first zero byte.
    EXPECT_EQ(testsupport::ReadFile(Resource("DEFVER.DV")), std::string("\x04\x01\x00\x00", 4));
}

TEST(DefinitionFiles, LabelDefaultsHaveEveryKey)
{
    std::string f = Resource("LUMO.INI");
    for (const char* key : {"Width", "Height", "X Offset", "Y Offset", "X Gap", "Y Gap", "X Web", "Y Web"})
        EXPECT_GE(Int(f, "LABEL DEFAULTS", key), 0) << key;
    EXPECT_EQ(Int(f, "LABEL DEFAULTS", "Width"), 10000);
    EXPECT_EQ(Int(f, "LABEL DEFAULTS", "Height"), 6000);
    // Stricter than the loop above, which would let 0 pass.
    EXPECT_GE(Int(f, "LABEL DEFAULTS", "X Web"), 1);
    EXPECT_GE(Int(f, "LABEL DEFAULTS", "Y Web"), 1);
}

TEST(DefinitionFiles, EventConfigurationStartsSwitchedOff)
{
    std::string f = Resource("VRXConfig.cfg");
    // A missing key would also read as 0, but Int reports it, so the switches must really be in
    // the file.
    EXPECT_EQ(Int(f, "Log", "MSAccessMode"), 0);
    EXPECT_EQ(Int(f, "Log", "TextMode"), 0);
    EXPECT_EQ(Int(f, "Other", "SendToServer"), 0);
    EXPECT_EQ(Int(f, "Other", "DetailedPrintingControl"), 0);
}

TEST(DefinitionFiles, CodepagesRepeatTheBuiltInTableForEveryLanguage)
{
    std::string f = Resource("codepages.ini");
    TCodepageTable builtIn;
    TCodepageTable read;
    ASSERT_TRUE(read.Read(f.c_str()));
    for (int language = 1; language <= 31; ++language) {
        // Both tables start out alike, so equal answers alone would not prove that the file has
        // the entry; Has looks at the file itself.
        EXPECT_TRUE(Has(f, "Languages", std::to_string(language))) << language;
        EXPECT_EQ(read.GetCodePage(language), builtIn.GetCodePage(language)) << language;
    }
    for (UINT cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u,
                    65001u}) {
        EXPECT_TRUE(Has(f, "ECI", std::to_string(cp))) << cp;
        EXPECT_EQ(read.GetEci(cp), builtIn.GetEci(cp)) << cp;
    }
    EXPECT_EQ(read.GetDefaultCodePage(), builtIn.GetDefaultCodePage());
}

} // namespace

}  // namespace definition_files_test
