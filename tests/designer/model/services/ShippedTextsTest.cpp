// The English language module we ship against the program's sources: every
// string and message identifier the code asks for has its text, and every
// text reads as a sentence once its places are filled.
//
// The identifiers are collected from the sources (designer/, components/,
// platform/) by a small scan of their tokens:
// - look-ups: LoadStringById, ShowMessageById, TXOwl, the error codes of
//   TExtLumoError::AddCode, the framework's document messages (PostDocError,
//   PostError) and the general library's LoadGoodiesString;
// - each file's own helpers that hand an int parameter on to a look-up (a
//   "Text(int id)" or "auto fail = [](int32_t code, ...)"), called in that file;
// - the page tables of the wizards (tagCATEGORYDEF titles, tagV3WIZSECTION
//   headings, TitleId and TextId of a page's heading);
// - constants named as texts or messages ("...Message", "Message...",
//   "...String", "...Detail...", "Text...", "...Caption").
// An identifier given as a literal, a named constant or either branch of a
// "?:" is seen; one computed at run time, or passed through a variable, is
// not: those are listed by hand below.
//
// The downloader does not use this module: it translates its forms through
// its dictionary, keyed by the English texts themselves.
#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace shipped_texts_test {

namespace {

namespace fs = std::filesystem;

// A module from LoadLanguageModuleFile goes back through FreeLanguageModule. A unique_ptr does not
// call its deleter for null, so a failed load can be held too, and the tests check for it first.
struct ModuleDeleter {
    void operator()(TLanguageModule* m) const { FreeLanguageModule(m); }
};
using ModulePtr = std::unique_ptr<TLanguageModule, ModuleDeleter>;

std::string SourceDir()
{
    return KAVEX_SOURCE_DIR;
}

ModulePtr ShippedModule()
{
    return ModulePtr(LoadLanguageModuleFile(SourceDir() + "/resources/lang/RESENG.lng"));
}

// ---------------------------------------------------------------- tokens

struct Token {
    // Text covers strings, raw strings and character literals, and keeps their quotes. A literal
    // "(" in a source therefore never compares equal to the bracket the scan looks for.
    enum Kind { Ident, Number, Text, Punct } kind;
    std::string text;
};

bool IsIdentStart(char c)
{
    // The cast is needed because isalpha is undefined for negative values, which bytes of UTF-8
    // text have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The tokens of a C++ source without its comments; texts and characters are
// single tokens, "::" and "->" too.
std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            // The newline itself is left for the next turn, which skips it as space. A comment on
            // a last line without a newline ends at the end of the text.
            i = s.find('\n', i);
            i = i == std::string::npos ? n : i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i = s.find("*/", i + 2);
            i = i == std::string::npos ? n : i + 2;
        } else if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
            // R"delimiter( ... )delimiter"
            const size_t open = s.find('(', i);
            // A raw text that is never closed runs to the end of the source.
            size_t stop = n;
            if (open != std::string::npos) {
                std::string close(1, ')');
                // The delimiter stands between the quote and the bracket: for R"x(a)x" it is x, so
                // the text ends at )x" and not at the first quote inside.
                close.append(s, i + 2, open - i - 2);
                close.push_back('"');
                const size_t end = s.find(close, open);
                if (end != std::string::npos)
                    stop = end + close.size();
            }
            out.push_back({Token::Text, s.substr(i, stop - i)});
            i = stop;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // text.
            while (j < n && s[j] != c) {
                if (s[j] == '\\')
                    ++j;
                ++j;
            }
            // j can stand at or past the end when the closing quote is missing, hence the min. i
            // then lies past n as well, and the loop ends.
            out.push_back({Token::Text, s.substr(i, std::min(j + 1, n) - i)});
            i = j + 1;
        } else if (IsIdentStart(c)) {
            size_t j = i;
            while (j < n && IsIdentChar(s[j]))
                ++j;
            out.push_back({Token::Ident, s.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            // Letters, dots and digit separators stay with the number, so 9048u, 0x1F and 1'000
            // are one token each. Left out, the separator would start a character literal and
            // swallow the code behind it.
            while (j < n && (IsIdentChar(s[j]) || s[j] == '.' || s[j] == '\''))
                ++j;
            out.push_back({Token::Number, s.substr(i, j - i)});
            i = j;
        } else if ((c == ':' && i + 1 < n && s[i + 1] == ':') || (c == '-' && i + 1 < n && s[i + 1] == '>')) {
            // Kept whole, "::" cannot be taken for the colon of a "?:", nor the end of "->" for
            // the bracket that closes a cast's type.
            out.push_back({Token::Punct, s.substr(i, 2)});
            i += 2;
        } else {
            out.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

bool Is(const std::vector<Token>& t, size_t i, const char* text)
{
    // An index past the end answers false, so the scans can look ahead without checking the length
    // each time.
    return i < t.size() && t[i].text == text;
}

// The index just past the bracket that closes the one at open.
size_t Closing(const std::vector<Token>& t, size_t open)
{
    // The three kinds of bracket share one depth, which is enough for sources that compile. Angle
    // brackets are not counted. If nothing closes the bracket, the answer is the number of tokens.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        const std::string& x = t[i].text;
        if (t[i].kind != Token::Punct)
            continue;
        if (x == "(" || x == "{" || x == "[")
            ++depth;
        else if (x == ")" || x == "}" || x == "]") {
            if (--depth == 0)
                return i + 1;
        }
    }
    return t.size();
}

using Range = std::pair<size_t, size_t>;  // [first, last)

// The top-level arguments between the brackets opening at open.
std::vector<Range> Arguments(const std::vector<Token>& t, size_t open)
{
    std::vector<Range> args;
    // Closing answers the index behind the bracket, so end is the closing bracket itself.
    const size_t end = Closing(t, open) - 1;
    size_t start = open + 1;
    for (size_t i = open + 1; i < end; ++i) {
        const std::string& x = t[i].text;
        if (t[i].kind == Token::Punct && (x == "(" || x == "{" || x == "[")) {
            // Jumping to the closing bracket hides the commas inside it: f(a, g(b, c), d) has
            // three arguments.
            i = Closing(t, i) - 1;
        } else if (t[i].kind == Token::Punct && x == ",") {
            args.push_back({start, i});
            start = i + 1;
        }
    }
    // Empty brackets give no argument at all, while a trailing comma gives an empty last one.
    if (end > start || !args.empty())
        args.push_back({start, end});
    return args;
}

bool IsIntType(const std::string& x)
{
    // The types a constant or a helper's parameter may have to count as an identifier.
    static const std::set<std::string> types = {"int", "UINT", "int32_t", "uint32_t", "long", "unsigned", "DWORD"};
    return types.count(x) > 0;
}

// ---------------------------------------------------------------- the scan

struct Found {
    // The places are kept as a set so that a missing text can be reported with a place that asks
    // for it.
    std::map<UINT, std::set<std::string>> ids;  // identifier -> where it was seen
};

// Gathers the identifiers in two steps. AddFile splits a source into tokens and reads its
// constants, and Run then searches the tokens. Run must come after the last AddFile, because a
// name is also looked up among the constants of all the other files.
class SourceScan {
public:
    void AddFile(const std::string& relative, const std::string& text)
    {
        // Files and FileConstants grow together, since the same index f is used for both.
        Files.push_back({relative, Tokenize(text)});
        FileConstants.emplace_back();
        ReadConstants(Files.size() - 1);
    }

    Found Run()
    {
        Found found;
        for (size_t f = 0; f < Files.size(); ++f) {
            ScanCalls(f, found);
            ScanTables(f, found);
        }
        // This runs once for all files, because ConstantFile is not kept by file.
        ScanNamedConstants(found);
        return found;
    }

private:
    struct File {
        std::string name;
        std::vector<Token> tokens;
    };

    // "constexpr|const [static] [unsigned] <int type> Name = <number>;"
    void ReadConstants(size_t f)
    {
        const std::vector<Token>& t = Files[f].tokens;
        for (size_t i = 0; i + 4 < t.size(); ++i) {
            if (t[i].text != "constexpr" && t[i].text != "const")
                continue;
            size_t k = i + 1;
            // These words may stand in any order and number before the type.
            while (Is(t, k, "static") || Is(t, k, "inline") || Is(t, k, "unsigned"))
                ++k;
            if (k >= t.size() || !IsIntType(t[k].text))
                continue;
            ++k;
            // Only a single name set to a plain number counts. Sums, lists of several names and
            // constants built from others are passed over.
            if (k + 3 < t.size() && t[k].kind == Token::Ident && Is(t, k + 1, "=") && t[k + 2].kind == Token::Number &&
                Is(t, k + 3, ";")) {
                const std::string& digits = t[k + 2].text;
                // Nine digits are at most 999999999, which fits a UINT, so the conversion below
                // cannot overflow. Hexadecimal and suffixed numbers are left out here.
                if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
                    continue;
                const UINT value = UINT(std::stoul(digits));
                FileConstants[f][t[k].text] = value;
                AllConstants[t[k].text].insert(value);
                // The value is part of the key, so a name that has different values in different
                // files keeps an entry for each. With the same value in two files, the file added
                // last is the one reported.
                ConstantFile[t[k].text + "=" + digits] = Files[f].name;
            }
        }
    }

    // The values an expression can have: a literal, a named constant (this
    // file's own first), a cast of one, or either branch of "?:". Empty
    // when it is computed at run time.
    std::vector<UINT> Resolve(size_t f, const std::vector<Token>& t, Range r) const
    {
        // a and b close in on the value, one cast or pair of brackets for each turn of the loop:
        // static_cast<int>((5)) becomes (5) and then 5.
        auto [a, b] = r;
        while (b > a) {
            // Casts and brackets around the value.
            if (Is(t, a, "static_cast") && Is(t, a + 1, "<")) {
                size_t k = a + 2;
                while (k < b && !Is(t, k, ">"))
                    ++k;
                // The bracket must close exactly at the end of the range. Otherwise it belongs to
                // only a part of the expression, and peeling it would change the meaning.
                if (Is(t, k + 1, "(") && Closing(t, k + 1) == b) {
                    a = k + 2;
                    --b;
                    continue;
                }
            }
            if (t[a].kind == Token::Ident && IsIntType(t[a].text) && Is(t, a + 1, "(") && Closing(t, a + 1) == b) {
                a += 2;
                --b;
                continue;
            }
            // In (x) + (y) the first bracket closes before b, so the expression is left as it is.
            if (Is(t, a, "(") && Closing(t, a) == b) {
                ++a;
                --b;
                continue;
            }
            break;
        }
        if (b <= a)
            return {};
        // cond ? x : y
        for (size_t i = a; i < b; ++i) {
            // Brackets are jumped over, so a "?:" inside the arguments of a call is not taken for
            // the expression's own.
            if (t[i].kind == Token::Punct && (t[i].text == "(" || t[i].text == "[" || t[i].text == "{")) {
                i = Closing(t, i) - 1;
                continue;
            }
            if (Is(t, i, "?")) {
                // Counts the inner "?" still waiting for their colon. In c ? d ? 1 : 2 : 3 the
                // second "?" raises it to 1, the first colon lowers it to 0, and the second colon
                // finds 0 and parts the outer branches.
                int depth = 0;
                for (size_t j = i + 1; j < b; ++j) {
                    if (t[j].kind == Token::Punct && (t[j].text == "(" || t[j].text == "[" || t[j].text == "{")) {
                        j = Closing(t, j) - 1;
                        continue;
                    }
                    if (Is(t, j, "?"))
                        ++depth;
                    else if (Is(t, j, ":") && depth-- == 0) {
                        std::vector<UINT> x = Resolve(f, t, {i + 1, j});
                        std::vector<UINT> y = Resolve(f, t, {j + 1, b});
                        // If one branch is unknown the whole choice counts as unknown, and the
                        // known branch is not reported alone.
                        if (x.empty() || y.empty())
                            return {};
                        x.insert(x.end(), y.begin(), y.end());
                        return x;
                    }
                }
                return {};
            }
        }
        if (b - a == 1 && t[a].kind == Token::Number) {
            const std::string& digits = t[a].text;
            std::string plain = digits;
            // Takes off the suffix, so 9048u is read as 9048. What is left must be decimal digits,
            // which turns away hexadecimal numbers and fractions.
            while (!plain.empty() && (plain.back() == 'u' || plain.back() == 'U' || plain.back() == 'l' ||
                                      plain.back() == 'L'))
                plain.pop_back();
            if (plain.empty() || plain.find_first_not_of("0123456789") != std::string::npos || plain.size() > 9)
                return {};
            return {UINT(std::stoul(plain))};
        }
        // A (qualified) name.
        for (size_t i = a; i < b; ++i)
            if (!(t[i].kind == Token::Ident || Is(t, i, "::")))
                return {};
        // Only the last part of a qualified name counts, so a::b::Name is looked up as Name,
        // whatever namespace it stands in.
        const std::string& name = t[b - 1].text;
        auto own = FileConstants[f].find(name);
        if (own != FileConstants[f].end())
            return {own->second};
        // Another file's constant may have several values under one name. All of them are
        // answered, and each that is not 0 then needs its text.
        auto any = AllConstants.find(name);
        if (any != AllConstants.end())
            return std::vector<UINT>(any->second.begin(), any->second.end());
        // Variables, parameters and members end here, as the scan does not follow values.
        return {};
    }

    void Note(Found& found, UINT id, const std::string& where) const
    {
        // A 0 asks for no text.
        if (id != 0)
            found.ids[id].insert(where);
    }

    // The look-ups of a file: the shared ones and the file's own helpers.
    void ScanCalls(size_t f, Found& found)
    {
        const std::vector<Token>& t = Files[f].tokens;
        // The number is the place of the identifier among the arguments, counted from 0. The map
        // is made anew for each file, so a helper found in one file is not looked for in another.
        std::map<std::string, size_t> calls = {{"LoadStringById", 1}, {"ShowMessageById", 1}, {"TXOwl", 0},
                                               {"AddCode", 0},        {"PostDocError", 1},    {"PostError", 0},
                                               {"LoadGoodiesString", 0}};
        // Helpers that hand an int parameter on to a look-up; a helper may
        // call another, so the search runs until nothing new turns up.
        for (bool grown = true; grown;) {
            // A helper that stands before the one it calls is found only on a later turn. With
            // Show(int id) calling Text(id), and Text defined below it, the first turn finds Text
            // and the second finds Show. The loop ends because each further turn needs a new name,
            // and a name already known is skipped.
            grown = false;
            for (size_t i = 0; i + 1 < t.size(); ++i) {
                if (!Is(t, i, "("))
                    continue;
                std::string name;
                if (i > 0 && t[i - 1].kind == Token::Ident) {
                    name = t[i - 1].text;
                } else if (i > 0 && Is(t, i - 1, "]")) {
                    // auto name = [captures](parameters) { ... }
                    size_t open = i - 1;
                    // Goes back from the "]" to the "[" that opens the captures, counting inner
                    // pairs on the way.
                    int depth = 0;
                    for (size_t k = i - 1; k > 0; --k) {
                        if (Is(t, k, "]"))
                            ++depth;
                        else if (Is(t, k, "[") && --depth == 0) {
                            open = k;
                            break;
                        }
                    }
                    // Only a lambda stored under a name can be called again, so one handed over
                    // directly as an argument gets no name.
                    if (open >= 2 && Is(t, open - 1, "=") && t[open - 2].kind == Token::Ident)
                        name = t[open - 2].text;
                }
                if (name.empty() || calls.count(name))
                    continue;
                const size_t close = Closing(t, i);
                // The words and the return type that may stand between the parameters and the body
                // are stepped over.
                size_t body = close;
                while (Is(t, body, "const") || Is(t, body, "override") || Is(t, body, "noexcept"))
                    ++body;
                if (Is(t, body, "->")) {
                    while (body < t.size() && !Is(t, body, "{") && !Is(t, body, ";"))
                        ++body;
                }
                // Without a body this is a call or a declaration, not a helper's definition.
                if (!Is(t, body, "{"))
                    continue;
                const std::vector<Range> params = Arguments(t, i);
                const size_t bodyEnd = Closing(t, body);
                // The first parameter that reaches a look-up is the one kept. Recording the helper
                // ends this loop through its condition.
                for (size_t p = 0; p < params.size() && !calls.count(name); ++p) {
                    // "[const] <int type> name [= default]"
                    size_t k = params[p].first;
                    if (Is(t, k, "const"))
                        ++k;
                    if (k >= params[p].second || !IsIntType(t[k].text))
                        continue;
                    ++k;
                    // A pointer or reference parameter drops out here, because * or & follows its
                    // type.
                    if (k >= params[p].second || t[k].kind != Token::Ident)
                        continue;
                    const std::string param = t[k].text;
                    if (k + 1 != params[p].second && !Is(t, k + 1, "="))
                        continue;
                    for (size_t j = body + 1; j + 1 < bodyEnd; ++j) {
                        auto call = calls.find(t[j].text);
                        if (call == calls.end() || t[j].kind != Token::Ident || !Is(t, j + 1, "("))
                            continue;
                        const std::vector<Range> args = Arguments(t, j + 1);
                        // The call has too few arguments to hold an identifier, so it proves
                        // nothing about the parameter.
                        if (call->second >= args.size())
                            continue;
                        const Range arg = args[call->second];
                        bool passes = false;
                        // Two things must hold: the parameter's name occurs in the argument, and
                        // the argument is at most four tokens long, which is the length of
                        // UINT(id).
                        for (size_t x = arg.first; x < arg.second; ++x)
                            passes = passes || (t[x].kind == Token::Ident && t[x].text == param);
                        // The parameter alone, or cast.
                        if (passes && arg.second - arg.first <= 4) {
                            calls[name] = p;
                            grown = true;
                            break;
                        }
                    }
                }
            }
        }
        // With the helpers known, every call is read. A helper's own definition passes through
        // here too, but its parameter resolves to nothing unless a constant has the same name.
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Ident || !Is(t, i + 1, "("))
                continue;
            auto call = calls.find(t[i].text);
            if (call == calls.end())
                continue;
            const std::vector<Range> args = Arguments(t, i + 1);
            size_t index = call->second;
            // TXOwl(text, id): the identifier that the text stands for.
            if (call->first == "TXOwl" && args.size() == 2)
                index = 1;
            // A form of the look-up with fewer arguments has no identifier at this place.
            if (index >= args.size())
                continue;
            for (UINT id : Resolve(f, t, args[index]))
                Note(found, id, Files[f].name + " (" + call->first + ")");
        }
    }

    void ScanTables(size_t f, Found& found)
    {
        const std::vector<Token>& t = Files[f].tokens;
        // For a heading set by hand, only the one token after the "=" is looked at, so a literal
        // or a plain name is seen.
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            // Page headings set by hand.
            if (Is(t, i, ".") && (Is(t, i + 1, "TitleId") || Is(t, i + 1, "TextId")) && Is(t, i + 2, "="))
                for (UINT id : Resolve(f, t, {i + 3, i + 4}))
                    Note(found, id, Files[f].name + " (" + t[i + 1].text + ")");
            const bool categories = Is(t, i, "tagCATEGORYDEF");
            const bool sections = Is(t, i, "tagV3WIZSECTION");
            if (!categories && !sections)
                continue;
            // Looks for the table's "=". A ";" or "(" before it means that the type is only
            // mentioned here, as in a declaration or a parameter list.
            size_t k = i + 1;
            while (k < t.size() && !Is(t, k, "=") && !Is(t, k, ";") && !Is(t, k, "("))
                ++k;
            if (!Is(t, k, "=") || !Is(t, k + 1, "{"))
                continue;
            for (const Range& entry : Arguments(t, k + 1)) {
                // A row without braces of its own has no fields to read.
                if (!Is(t, entry.first, "{"))
                    continue;
                const std::vector<Range> fields = Arguments(t, entry.first);
                // The title is the third field of a tagCATEGORYDEF row; the headings are the first
                // two of a tagV3WIZSECTION row.
                std::vector<size_t> wanted = categories ? std::vector<size_t>{2} : std::vector<size_t>{0, 1};
                for (size_t w : wanted)
                    if (w < fields.size())
                        for (UINT id : Resolve(f, t, fields[w]))
                            Note(found, id, Files[f].name + (categories ? " (page title)" : " (page heading)"));
            }
        }
    }

    // Constants whose names say they are texts or messages.
    void ScanNamedConstants(Found& found) const
    {
        // Judges by the name alone. AbortMessage counts, while MessageSize has a textual part but
        // is ruled out by Size. Matching minds upper and lower case, so Context does not end in
        // "Text".
        auto named = [](const std::string& n) {
            auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
            auto ends = [&](const std::string& tail) {
                return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
            };
            // After a leading "Text" a capital must follow, so TextColumn would count and Texture
            // would not.
            const bool textual = has("Message") || has("String") || has("Detail") || has("Caption") || ends("Text") ||
                                 ends("TextId") || (n.rfind("Text", 0) == 0 && n.size() > 4 && std::isupper(n[4]));
            // Names of sizes, limits, controls, dialogs and commands are numbers of another sort,
            // even if they also mention a text or message.
            const bool other = has("Size") || has("Limit") || has("Max") || has("Length") || has("Lines") ||
                               has("Member") || has("Control") || has("Dialog") || has("First") ||
                               ends("Command") || n.rfind("CM_", 0) == 0 ||
                               (n.rfind("Id", 0) == 0 && n.size() > 2 && std::isupper(n[2])) ||
                               n.rfind("Object", 0) == 0;
            return textual && !other;
        };
        for (const auto& [key, file] : ConstantFile) {
            const std::string name = key.substr(0, key.find('='));
            // The key is cut at its first "=", which no C++ name can contain.
            const UINT value = UINT(std::stoul(key.substr(key.find('=') + 1)));
            // Smaller numbers are not taken for identifiers on the strength of a name. The scans
            // of calls and tables have no such lower limit.
            if (value >= 1000 && named(name))
                Note(found, value, file + " (" + name + ")");
        }
    }

    // The index f that the scans hand around is a position in this list and in FileConstants
    // alike.
    std::vector<File> Files;
    // For each file, the value of its constants by name. Resolve asks here first, so a file's own
    // constant wins over one of the same name elsewhere.
    mutable std::vector<std::map<std::string, UINT>> FileConstants;
    // Every value a name has in any of the files.
    std::map<std::string, std::set<UINT>> AllConstants;
    // "Name=digits" to the file that defines it.
    std::map<std::string, std::string> ConstantFile;
};

Found ScanSources()
{
    SourceScan scan;
    // The tests are not among these folders, so identifiers used only by tests need no text.
    for (const char* folder : {"designer", "components", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(SourceDir()) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // The path is kept relative to the source folder, since it appears in the failure
            // messages.
            scan.AddFile(fs::relative(entry.path(), SourceDir()).string(), text.str());
        }
    }
    // A constant in one file may be used in any other, so the search has to wait until all of them
    // are read.
    return scan.Run();
}

// Identifiers the scan cannot see: computed at run time, or handed on
// through variables, result codes and tables of another shape.
const struct {
    // Both ends belong to the range. Ranges may overlap, as 1097 to 1100 and 1100 do, because they
    // are merged into a map.
    UINT first, last;
    // Stands in for the place of use when a text is missing.
    const char* why;
} ByHand[] = {
    {7598, 7605, "names of the global formats 0 to 7 (7598 + format)"},
    {7900, 7900, "display name of the language (7899 + language number): English at least"},
    {7579, 7582, "unit names (7579 + unit)"},
    {9079, 9081, "kinds of revision entries of the file properties (9078 + kind)"},
    {1470, 1471, "the open wizard's heading, passed by the post-start command"},
    {7521, 7521, "the open wizard's page title, passed by the post-start command"},
    {9002, 9007, "limits a box breaks, listed under the box wizard's question"},
    {9010, 9010, "limits a box breaks: rounded corners"},
    {9012, 9012, "limits an ellipse breaks: circles only"},
    {9020, 9020, "limits a box breaks: no boxes at all"},
    {1021, 1025, "value checks of a variable, answered as result codes and shown by the callers"},
    {1356, 1359, "print parameters refused by the label, shown by the command-file executor"},
    {1335, 1348, "printer-kept counters: messages and the codes listed under them"},
    {15040, 15042, "printer-kept counters and clocks: codes listed under the messages"},
    {1525, 1528, "printer-kept clocks: the message and the codes listed under it"},
    {1554, 1554, "printer-kept clocks: the text is not in a printer font"},
    {15004, 15004, "a barcode refusing a variable of the wrong length"},
    {15010, 15011, "an object's format refusing a variable or its value"},
    {15021, 15021, "a printer-kept date in a text without a printer font"},
    {15038, 15039, "a printer-kept date in an object that cannot show it"},
    {5511, 5513, "notes of the RFID tag match, listed under message 5510"},
    {1367, 1367, "notes of the RFID tag match: objects changed"},
    {6530, 6530, "the question about locked RFID blocks"},
    {1513, 1513, "a picture file without a picture (the picture's error number)"},
    {1065, 1065, "result codes of the functions, shown by the production run"},
    {1164, 1164, "result codes of the functions: unknown check-digit algorithm"},
    {1262, 1262, "result codes of the functions: inverse linear function"},
    {1580, 1580, "result codes of the GS1-128 function"},
    {1100, 1100, "result codes of the GS1-128 function: wrong check digit"},
    {5500, 5500, "result codes of the functions: a function has no more data"},
    {1097, 1100, "barcode engine results turned into messages"},
    {1110, 1110, "barcode engine results turned into messages"},
    {1600, 1600, "barcode engine results turned into messages"},
    {1670, 1670, "barcode engine results turned into messages"},
    {1604, 1604, "an object refusing the data of a variable"},
    {1616, 1616, "a paragraph in a printer font refusing the data of a variable"},
    {9110, 9113, "result codes of the stock manager"},
    {1140, 1142, "result codes of variable look-ups by name"},
    {1144, 1145, "result codes of values handed to the label"},
    {1355, 1355, "result codes of values handed to the label: locked value"},
    {1010, 1010, "the wizards' checks: empty fixed contents"},
    {1049, 1049, "the wizards' checks: the barcode refuses the variable"},
    {1150, 1150, "the wizards' checks: the barcode refuses the contents"},
    {1200, 1202, "the wizards' checks: prompt, start value and picture"},
    {1258, 1258, "the wizards' checks: roll-over limit"},
    {1208, 1210, "the GS1-128 wizard's information text and its check"},
    {1327, 1330, "the GS1-128 wizard's checks of the parts of a group"},
    {1374, 1375, "the GS1-128 wizard's question at the finish"},
    {7834, 7836, "the GS1-128 wizard's kinds of characters"},
    {1053, 1053, "production: an object refuses its value"},
    {15006, 15006, "production: a value is required but cannot be asked"},
    {32508, 32508, "the framework's save question, asked by the document manager"},
    {32512, 32512, "the framework's message about a document already open"},
    {9192, 9193, "the detail of message 5508"},
    {9231, 9231, "the page shown in the abort window of a print job"},
    {6533, 6535, "captions of the ignore, discard and browse buttons of the error handler"},
};

TEST(ShippedEnglishModule, HoldsATextForEveryIdentifierTheSourcesUse)
{
    ModulePtr m = ShippedModule();
    ASSERT_NE(m, nullptr);
    // front() is reached only when the assertion fails, and then the list is not empty.
    ASSERT_TRUE(m->Problems().empty()) << m->Problems().front();
    Found found = ScanSources();
    // The scan sees the identifiers of each kind of look-up (a scan that
    // stopped seeing would pass for the wrong reason).
    for (UINT id : {9048u, 1213u, 7572u, 7575u, 9037u, 9044u, 1011u, 1051u, 1197u, 1282u, 1664u, 1665u, 1666u, 5508u,
                    5509u, 32730u, 32731u, 32732u, 1400u, 7520u, 1482u, 7614u, 15015u, 1596u, 180012u, 9188u})
        EXPECT_TRUE(found.ids.count(id)) << id << " is not seen by the scan";
    // This count and the samples above are checked before ByHand is merged in, so the list by hand
    // cannot cover for identifiers the scan has stopped seeing.
    EXPECT_GT(found.ids.size(), 300u);
    for (const auto& range : ByHand)
        for (UINT id = range.first; id <= range.last; ++id)
            found.ids[id].insert(range.why);
    for (const auto& [id, where] : found.ids) {
        const std::string* text = m->FindString(id);
        // One place is enough to find the use, so only the first is named.
        EXPECT_TRUE(text && !text->empty()) << "no text for " << id << ", used in " << *where.begin();
    }
}

// ---------------------------------------------------------------- places

// Every "{Key}" and printf place of a text, given sample values.
std::vector<TLLogValue> SampleValues(const std::u16string& text)
{
    // The values stand in the order of their places. "{Name}: %s" gives the key Name with <Name>,
    // then a value without a key, <1>, numbered by the one value before it. The marks make each
    // sample easy to find in the filled text.
    std::vector<TLLogValue> values;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'{') {
            const size_t end = text.find(u'}', i);
            // A bracket that is never closed gives no sample. It stays in the text, where the
            // caller's check for leftover brackets reports it.
            if (end == std::u16string::npos)
                break;
            TLLogValue sample;
            sample.key.assign(text, i + 1, end - i - 1);
            sample.value = u"<";
            sample.value.append(sample.key);
            sample.value.push_back(u'>');
            values.push_back(sample);
            i = end;
        } else if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] != u'%') {
            // A value without a key belongs to a printf place. What kind of place follows the
            // percent sign is not looked at.
            values.push_back({std::u16string(), u"<" + Utf8ToWide(std::to_string(values.size())) + u">"});
        } else if (text[i] == u'%') {
            // Steps over the second sign of "%%", so that in "%%d" the d is not taken for a place.
            ++i;
        }
    }
    return values;
}

TEST(ShippedEnglishModule, EveryTextReadsWithItsPlacesFilled)
{
    const std::string path = SourceDir() + "/resources/lang/RESENG.lng";
    ModulePtr m(LoadLanguageModuleFile(path));
    ASSERT_NE(m, nullptr);
    // The file is read a second time only to learn which identifiers it holds; the texts
    // themselves come from the module, as the program gets them.
    std::ifstream in(path);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[' && line.rfind("[STRINGS]", 0) != 0)
            break;  // the string table ends at the first other section
        const size_t eq = line.find('=');
        // Only lines that begin with a digit and hold a "=" are entries of the table.
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || eq == std::string::npos)
            continue;
        const UINT id = UINT(std::stoul(line.substr(0, eq)));
        const std::string* utf8 = m->FindString(id);
        ASSERT_NE(utf8, nullptr) << id;
        EXPECT_FALSE(utf8->empty()) << id;
        std::u16string text = Utf8ToWide(*utf8);
        const std::vector<TLLogValue> values = SampleValues(text);
        bool allUsed = false;
        // The text is filled in place, so the checks below look at the result, while utf8 still
        // holds the original for the messages.
        const int places = FillLLogPlaceholders(text, values, &allUsed);
        const std::string filled = WideToUtf8(text);
        // The count must match exactly: fewer means that a place kept its sample out, more that
        // SampleValues missed a place.
        EXPECT_EQ(size_t(places), values.size()) << id << ": " << *utf8;
        EXPECT_TRUE(allUsed) << id << ": " << *utf8;
        for (const TLLogValue& v : values)
            EXPECT_NE(text.find(v.value), std::u16string::npos) << id << ": " << filled;
        // Nothing that looks like a place is left over.
        for (size_t i = 0; i + 1 < filled.size(); ++i) {
            // A percent sign followed by a blank or a full stop is ordinary text, as in "50% of".
            // A letter, a digit or a minus after it would look like a place.
            if (filled[i] != '%')
                continue;
            const unsigned char next = static_cast<unsigned char>(filled[i + 1]);
            EXPECT_FALSE(std::isalnum(next) || next == '-') << id << ": " << filled;
        }
        EXPECT_EQ(filled.find_first_of("{}"), std::string::npos) << id << ": " << filled;
        ++checked;
    }
    // A file that could not be opened, or a table that ended early, would pass the loop without a
    // complaint; this lower limit catches it.
    EXPECT_GT(checked, 400);
}

// Messages as their callers fill them: the values stand in the sentence and
// no "Key=" of a detail is left in sight.
struct ShownCase {
    int32_t number;
    const char16_t* parameter;
    const char16_t* details;
    // 0 means that no code is listed under the message, and codeText is then not used.
    int32_t code;
    // Lines of the form "Key=value". The rows use both kinds of line end and different orders of
    // the keys, and 1022 has to read the same in each.
    const char16_t* codeText;
    const char16_t* expected;  // a part of the shown text and details
};

class ShownMessage : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownMessage, ReadsWithTheCallersValues)
{
    const ShownCase& c = GetParam();
    // Loaded once and shared by all rows, since each row runs as a test of its own.
    static ModulePtr m = ShippedModule();
    ASSERT_NE(m, nullptr);
    TLLogSettings settings;
    // Hands out the shipped text for a number. The answer false tells the composer that the module
    // has none.
    settings.text = [&](int32_t number, std::string* utf8) {
        const std::string* s = m->FindString(UINT(number));
        if (s)
            *utf8 = *s;
        return s != nullptr;
    };
    std::vector<std::pair<int32_t, std::u16string>> codes;
    if (c.code)
        codes.push_back({c.code, c.codeText});
    const TLLogMessage shown = ComposeLLogMessage(settings, c.number, c.parameter, c.details, codes);
    // Text and details are searched as one, so a row need not say which of them holds its part.
    // The newline between them also lets a row ask that its part begins a line, as
    // "\nSESSIONSTART" does.
    const std::u16string all = shown.text + u"\n" + shown.details;
    EXPECT_NE(all.find(c.expected), std::u16string::npos) << WideToUtf8(all);
    // This holds for all rows, so a new row whose sentence rightly contains "Message " or "Error "
    // would fail here and on the next line.
    EXPECT_EQ(all.find(u"Message "), std::u16string::npos) << WideToUtf8(all);
    EXPECT_EQ(all.find(u"Error "), std::u16string::npos) << WideToUtf8(all);
    // The "=" catches a raw "Key=value", and the double blank catches the gap that an empty value
    // can leave, as MaxLen does in the second row. A row whose own values contain one of these
    // cannot be used here.
    for (const char16_t* leftover : {u"%s", u"%d", u"{", u"=", u"  "})
        EXPECT_EQ(all.find(leftover), std::u16string::npos) << WideToUtf8(all);
}

// Each row gives the number, parameter, details, code and code text as a caller would. In the
// first, "MaxLen=up to " and "Length=18" must join to "up to 18 characters"; in the second the
// empty MaxLen must leave just "18 characters".
INSTANTIATE_TEST_SUITE_P(
    Callers, ShownMessage,
    ::testing::Values(
        // The GS1-128 wizard refusing a value, with the detail the wizard adds.
        ShownCase{1210, u"", u"", 1208, u"MaxLen=up to \r\nLength=18\r\nCharacters=digits only",
                  u"up to 18 characters, digits only"},
        ShownCase{1210, u"", u"", 1208, u"MaxLen=\r\nLength=18\r\nCharacters=any characters",
                  u"18 characters, any characters"},
        ShownCase{180123, u"LabelName=/labels/a.lbl", u"", 0, u"", u"/labels/a.lbl"},
        ShownCase{1596, u"Name=Text1", u"", 1597, u"Objects=Line2, Box3", u"Line2, Box3"},
        ShownCase{1596, u"Name=Text1", u"", 1597, u"Objects=Line2, Box3", u"object Text1 cannot"},
        ShownCase{1664, u"", u"CustomLayoutName=Big\r\nPrinterName=Shelf", 0, u"", u"Big cannot be added to the "
                                                                                    u"printer Shelf"},
        ShownCase{9183, u"", u"LockedObject=Logo", 0, u"", u"grouped: Logo."},
        ShownCase{9037, u"", u"", 9044, u"ProductName=KavexDesigner", u"KavexDesigner"},
        ShownCase{1604, u"", u"", 15015, u"Length=12\r\nFullLength=11", u"takes 12 characters"},
        ShownCase{5503, u"", u"", 15033, u"MinXValue=1.20\r\nUnit=cm\r\nMinYValue=0.50", u"1.20 x 0.50 cm"},
        ShownCase{1023, u"", u"", 15003, u"AIDValue='1A'\r\nFormatName='Numeric'\r\nVarName='V'",
                  u"'1A' does not suit its format 'Numeric'."},
        // A date check gives the value alone: the sentence closes without it.
        ShownCase{1580, u"", u"", 15003, u"AIDValue='201399'", u"'201399' does not suit its format."},
        ShownCase{1022, u"", u"", 15004, u"Length=8\nContents=123", u"123 does not have its fixed length of 8"},
        ShownCase{1022, u"", u"", 15004, u"Contents=123\r\nLength=8", u"123 does not have its fixed length of 8"},
        ShownCase{1612, u"PrinterName=Shelf", u"", 0, u"", u"the name Shelf."},
        ShownCase{32742, u"SESSIONSTART", u"", 0, u"", u"\nSESSIONSTART"},
        ShownCase{32731, u"5000 x 100", u"", 0, u"", u"(5000 x 100)"},
        ShownCase{1327, u"", u"", 1330, u"Length1=4\r\nLength2=6", u"4 and 6"},
        ShownCase{1064, u"", u"", 15030, u"FileName=/pictures/logo.bmp", u"/pictures/logo.bmp cannot be loaded"}));

} // namespace

}  // namespace shipped_texts_test
