#include "designer/model/automation/CommandLanguage.h"

#include "components/lgood/TLumoContents.h"
#include "platform/win/codepage/CodePage.h"

#include <climits>
#include <vector>

int32_t QuoteChar = '"';
int32_t TextQualifierChar = '"';

namespace {

bool IsBlank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// The line's length up to its first NUL character.
int LineLength(const std::u16string& line)
{
    const size_t nul = line.find(u'\0');
    return int(nul == std::u16string::npos ? line.size() : nul);
}

// Reads one character of a word at i (an escape pair when escapes are on):
// the characters it yields go to word; answers how many characters of the
// line it took.
int ReadCharacter(const std::u16string& line, int end, int i, bool escapes, std::u16string& word)
{
    const char16_t c = line[i];
    if (!escapes || c != u'\\' || i + 1 >= end) {
        word.push_back(c);
        return 1;
    }
    const char16_t next = line[i + 1];
    if (next == u'r' || next == u'R')
        word.push_back(u'\r');
    else if (next == u'n' || next == u'N')
        word.push_back(u'\n');
    else if (next == u'\\')
        word.push_back(u'\\');
    else
        word.append({c, next});
    return 2;
}

} // namespace

int TokenizeCommand(const std::u16string& line, int position, std::u16string& word, int capacity, bool escapes)
{
    word.clear();
    const int end = LineLength(line);
    int i = position < 0 ? 0 : position;
    while (i < end && IsBlank(line[i]))
        ++i;
    if (i >= end)
        return -1;
    const int limit = capacity - 1;

    std::u16string piece;
    if (int32_t(line[i]) == QuoteChar) {
        ++i;
        while (i < end) {
            piece.clear();
            int taken;
            if (int32_t(line[i]) == QuoteChar) {
                if (i + 1 >= end || int32_t(line[i + 1]) != QuoteChar)
                    return i + 1;  // after the closing quote
                piece.push_back(line[i]);
                taken = 2;
            } else {
                taken = ReadCharacter(line, end, i, escapes, piece);
            }
            if (int(word.size() + piece.size()) > limit)
                return -2;
            word += piece;
            i += taken;
        }
        return i;  // no closing quote: the word runs to the end of the line
    }

    int consumed = 0;
    if (line[i] == u',') {
        ++i;
        ++consumed;
    }
    while (i < end) {
        const char16_t c = line[i];
        if (IsBlank(c) || c == u',' || c == u'=')
            break;
        piece.clear();
        const int taken = ReadCharacter(line, end, i, escapes, piece);
        if (int(word.size() + piece.size()) > limit || consumed + taken > limit)
            return -2;
        word += piece;
        i += taken;
        consumed += taken;
    }
    return i;
}

namespace {

// Letters a-z upper-cased, one character at a time.
std::u16string UpperWord(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return text;
}

bool EqualsNoCase(const std::u16string& word, const char* ascii)
{
    const std::u16string upper = UpperWord(word);
    size_t i = 0;
    for (; ascii[i]; ++i)
        if (i >= upper.size() || upper[i] != char16_t(ascii[i]))
            return false;
    return i == upper.size();
}

// Decimal integer from the start of the word (a sign allowed; reading stops
// at the first other character; no digits give 0). Clamped to 32 bits.
int32_t ToNumber(const std::u16string& word)
{
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == u'-' || word[i] == u'+'))
        negative = word[i++] == u'-';
    int64_t value = 0;
    for (; i < word.size() && word[i] >= u'0' && word[i] <= u'9'; ++i) {
        value = value * 10 + (word[i] - u'0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return int32_t(value);
}

// The parser's reading state over one line.
class TLineReader {
public:
    explicit TLineReader(std::u16string line) : Line(std::move(line)), End(LineLength(Line)) {}

    // Reads a word at the current position; false when it is missing or too
    // long (the position is then unchanged).
    bool Word(std::u16string& word, int capacity, bool escapes = false)
    {
        const int next = TokenizeCommand(Line, Position, word, capacity, escapes);
        Result = next;
        if (next < 0)
            return false;
        Position = next;
        return true;
    }
    // An 8-bit word that must fit its field (capacity - 1 bytes).
    bool NarrowWord(std::string& text, int capacity, bool escapes = false)
    {
        std::u16string word;
        if (!Word(word, capacity, escapes))
            return false;
        return ToNarrow(word, text, capacity);
    }
    static bool ToNarrow(const std::u16string& word, std::string& text, int capacity)
    {
        text = TLumoContents(word).narrow();
        return int(text.size()) <= capacity - 1;
    }
    // A file name: its UTF-8 form, which is what the file system takes, of
    // at most CommandNameLimit bytes (a longer one is never cut: it is
    // refused, and NameTooLong says why).
    bool NameWord(std::string& text)
    {
        std::u16string word;
        if (!Word(word, CommandNameLimit + 1, false)) {
            NameTooLong = Result == -2;
            return false;
        }
        text = WideToUtf8(word);
        NameTooLong = text.size() > size_t(CommandNameLimit);
        return !NameTooLong;
    }
    // Whether the last file name read was refused for its length.
    bool NameTooLong = false;
    // Moves after the next comma after the current position; false when
    // there is none.
    bool NextComma()
    {
        for (int i = Position; i < End; ++i)
            if (Line[i] == u',') {
                Position = i + 1;
                return true;
            }
        return false;
    }
    // Moves after the first equals sign of the line; false when there is none.
    bool FirstEquals()
    {
        for (int i = 0; i < End; ++i)
            if (Line[i] == u'=') {
                Position = i + 1;
                return true;
            }
        return false;
    }
    // An optional comma argument: a comma, then a word; false (position
    // unchanged) when either is missing or the word is too long.
    bool Optional(std::u16string& word, int capacity, bool escapes = false)
    {
        const int saved = Position;
        if (NextComma() && Word(word, capacity, escapes))
            return true;
        Position = saved;
        return false;
    }
    bool OptionalNarrow(std::string& text, int capacity, bool escapes = false)
    {
        std::u16string word;
        std::string narrow;
        if (!Optional(word, capacity, escapes) || !ToNarrow(word, narrow, capacity))
            return false;
        text = narrow;
        return true;
    }

    // What the last word read answered (-1 missing, -2 too long).
    int LastResult() const { return Result; }
    // The position the next word is read from.
    int GetPosition() const { return Position; }

private:
    std::u16string Line;
    int End;
    int Position = 0;
    int Result = 0;
};

struct TKeyword {
    const char* Name;
    CommandKind Kind;
};

constexpr TKeyword Keywords[] = {
    {"LABEL", CommandLabel},           {"FILEOPEN", CommandLabel},
    {"SET", CommandSet},               {"PRINT", CommandPrint},
    {"FILEPRINT", CommandPrint},       {"QUIT", CommandQuit},
    {"FILEEXIT", CommandQuit},         {"RETURN", CommandReturn},
    {"PORT", CommandPort},             {"FILECLOSE", CommandClose},
    {"LABELCLOSE", CommandClose},      {"MESSAGEBOX", CommandMessageBox},
    {"DELETEFILE", CommandDeleteFile}, {"CREATEFILE", CommandCreateFile},
    {"LOGIN", CommandLogin},           {"OEMTOANSI", CommandOemToAnsi},
    {"PRINTER", CommandPrinter},       {"PRINTJOBNAME", CommandPrintJobName},
    {"SESSIONSTART", CommandSessionStart}, {"SESSIONPRINT", CommandSessionPrint},
    {"SESSIONEND", CommandSessionEnd}, {"IMPORTLABEL", CommandImportLabel},
    {"SETDATABASE", CommandSetDatabase}, {"SETTABLE", CommandSetTable},
    {"SETPRINTPARAM", CommandSetPrintParam}, {"TEXTQUALIFIER", CommandTextQualifier},
    {"EXPORTLABEL", CommandExportLabel}, {"USERNAME", CommandUserName},
    {"WORKSTATION", CommandWorkstation}, {"PARENTPRINTJOBID", CommandParentPrintJobId},
    {"IGNOREERROR", CommandIgnoreError}, {"CLEARVARIABLEVALUES", CommandClearVariableValues},
};

int32_t FindKeyword(const std::u16string& word)
{
    const std::u16string upper = UpperWord(word);
    for (const TKeyword& k : Keywords)
        if (EqualsNoCase(upper, k.Name))
            return k.Kind;
    return CommandSyntaxError;
}

// PRINT's quantity word.
int32_t ToQuantity(const std::u16string& word)
{
    if (EqualsNoCase(word, "UNLIMITED"))
        return CommandQuantityUnlimited;
    if (EqualsNoCase(word, "VARIABLE"))
        return CommandQuantityVariable;
    return ToNumber(word);
}

// Sets the kind and answers the record (for the error exits).
CommandRecord Failed(CommandRecord record, int32_t kind)
{
    record.Kind = kind;
    return record;
}

// Restores the double quote after a SET value was read.
struct TQuoteScope {
    TQuoteScope() { QuoteChar = TextQualifierChar; }
    ~TQuoteScope() { QuoteChar = '"'; }
};

CommandRecord ParseArguments(TLineReader& in, CommandRecord r)
{
    std::u16string word;
    switch (r.Kind) {
    case CommandLabel:
        if (!in.NameWord(r.Text1))
            return Failed(r, CommandSyntaxError);
        in.OptionalNarrow(r.Text2, CommandWordCapacity);
        return r;
    case CommandSet: {
        if (!in.Word(r.Name, CommandWordCapacity, true) || !in.ToNarrow(r.Name, r.Text1, CommandWordCapacity) ||
            !in.FirstEquals())
            return Failed(r, CommandSyntaxError);
        {
            TQuoteScope qualifier;
            if (!in.Word(r.Value, CommandValueCapacity, true))
                return Failed(r, CommandBadValue);
        }
        r.Number1 = r.Number2 = CommandNumberNotGiven;
        if (in.Optional(word, CommandWordCapacity, true)) {
            r.Number1 = ToNumber(word);
            if (in.Optional(word, CommandWordCapacity, true))
                r.Number2 = ToNumber(word);
        }
        return r;
    }
    case CommandPrint:
    case CommandSessionPrint: {
        if (!in.Word(word, CommandWordCapacity))
            return Failed(r, CommandSyntaxError);
        r.Number1 = ToQuantity(word);
        r.Number2 = 0;
        r.Number3 = r.Number4 = 1;
        if (in.Optional(word, CommandWordCapacity)) {
            r.Number2 = ToNumber(word);
            if (in.Optional(word, CommandWordCapacity)) {
                r.Number3 = ToNumber(word);
                if (in.Optional(word, CommandWordCapacity))
                    r.Number4 = ToNumber(word);
            }
        }
        if (r.Number3 == 0)
            r.Number3 = 1;
        if (r.Number4 == 0)
            r.Number4 = 1;
        return r;
    }
    case CommandPort: {
        std::string second;
        if (!in.NameWord(r.Text1))
            return Failed(r, CommandSyntaxError);
        // The port text is the output's field list ("target,second"): a
        // target holding the list's quote is quoted there whole, its quotes
        // doubled, so that it stays the file's very name.
        if (r.Text1.find('"') != std::string::npos) {
            std::string quoted = "\"";
            for (char c : r.Text1)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            r.Text1 = quoted + "\"";
        }
        if (in.OptionalNarrow(second, CommandWordCapacity))
            r.Text1 += "," + second;
        return r;
    }
    case CommandPrinter:
    case CommandPrintJobName:
        if (!in.NarrowWord(r.Text1, CommandLongWordCapacity))
            return Failed(r, CommandSyntaxError);
        return r;
    case CommandMessageBox:
        if (!in.NarrowWord(r.Text1, CommandWordCapacity, true))
            return Failed(r, CommandSyntaxError);
        in.OptionalNarrow(r.Text2, CommandWordCapacity);
        return r;
    case CommandDeleteFile:
    case CommandCreateFile:
        if (!in.NameWord(r.Text1))
            return Failed(r, CommandSyntaxError);
        return r;
    case CommandLogin:
    case CommandUserName:
    case CommandWorkstation:
    case CommandParentPrintJobId:
        if (!in.NarrowWord(r.Text1, CommandWordCapacity))
            return Failed(r, CommandSyntaxError);
        return r;
    case CommandOemToAnsi:
    case CommandIgnoreError:
        if (!in.Word(word, CommandWordCapacity))
            return Failed(r, CommandSyntaxError);
        r.On = EqualsNoCase(word, "ON");
        return r;
    case CommandImportLabel:
        if (!in.NameWord(r.Text1) || !in.NextComma())
            return Failed(r, CommandSyntaxError);
        if (!in.NameWord(r.Text2))
            return Failed(r, CommandBadValue);
        r.Number1 = r.Number2 = 0;
        if (in.Optional(word, CommandWordCapacity, true)) {
            r.Number1 = ToNumber(word);
            if (in.Optional(word, CommandWordCapacity, true))
                r.Number2 = ToNumber(word);
        }
        return r;
    case CommandExportLabel:
        if (!in.NarrowWord(r.Text1, CommandWordCapacity))
            return Failed(r, CommandSyntaxError);
        r.Number1 = 0;
        r.On = false;
        if (in.Optional(word, CommandWordCapacity)) {
            r.Number1 = ToNumber(word);
            if (in.Optional(word, CommandWordCapacity, true))
                r.On = EqualsNoCase(word, "TRUE");
        }
        return r;
    case CommandSetDatabase:
    case CommandSetTable:
        if (!in.NarrowWord(r.Text1, CommandWordCapacity) || !in.FirstEquals())
            return Failed(r, CommandSyntaxError);
        if (!in.NarrowWord(r.Text2, CommandWordCapacity))
            return Failed(r, CommandBadDatabaseValue);
        return r;
    case CommandSetPrintParam:
        if (!in.NarrowWord(r.Text1, CommandWordCapacity, true) || !in.FirstEquals() ||
            !in.NarrowWord(r.Text2, CommandWordCapacity, true))
            return Failed(r, CommandSyntaxError);
        return r;
    case CommandTextQualifier: {
        std::u16string qualifier;
        if (in.Word(qualifier, CommandWordCapacity, true))
            TextQualifierChar = qualifier.empty() ? '"' : int32_t(int8_t(qualifier[0] & 0xFF));
        else if (in.LastResult() == -2)
            return Failed(r, CommandSyntaxError);  // too long: nothing changes
        else
            TextQualifierChar = '"';  // no argument: the double quote again
        return r;
    }
    default:
        return r;  // no arguments
    }
}

} // namespace

namespace {

CommandRecord ParseCut(const std::u16string& source)
{
    std::u16string line = source.substr(0, size_t(LineLength(source)));
    if (!line.empty() && line[0] == u'[') {
        line.erase(0, 1);
        if (!line.empty() && line.back() == u']')
            line.pop_back();
    }
    if (line.size() > size_t(CommandLineCapacity))
        line.resize(CommandLineCapacity);

    CommandRecord record;
    TLineReader in(line);
    std::u16string keyword;
    if (!in.Word(keyword, CommandLineCapacity))
        return Failed(record, CommandSyntaxError);
    record.Kind = FindKeyword(keyword);
    if (record.Kind == CommandSyntaxError)
        return record;
    CommandRecord parsed = ParseArguments(in, std::move(record));
    parsed.NameTooLong = (parsed.Kind == CommandSyntaxError || parsed.Kind == CommandBadValue) && in.NameTooLong;
    return parsed;
}

// Stands for a NUL character while a line is read a second time: a
// character of no special meaning to the word reader.
constexpr char16_t NulStandIn = u'\uE000';

// The file names of a record (UTF-8).
std::vector<const std::string*> NamesOf(const CommandRecord& r)
{
    switch (r.Kind) {
    case CommandLabel:
    case CommandPort:
    case CommandDeleteFile:
    case CommandCreateFile:
        return {&r.Text1};
    case CommandImportLabel:
        return {&r.Text1, &r.Text2};
    default:
        return {};
    }
}

} // namespace

CommandRecord ParseCommand(const std::u16string& source)
{
    CommandRecord record = ParseCut(source);
    if (source.find(u'\0') == std::u16string::npos)
        return record;
    // Read again with the NULs standing in: a file name that holds one is
    // refused rather than cut there (which would name another file).
    std::u16string whole = source;
    for (char16_t& c : whole)
        if (c == u'\0')
            c = NulStandIn;
    const std::string standIn = WideToUtf8(std::u16string(1, NulStandIn));
    const int32_t qualifier = TextQualifierChar;
    const CommandRecord probe = ParseCut(whole);
    TextQualifierChar = qualifier;  // the first reading set it
    for (const std::string* name : NamesOf(probe)) {
        if (name->find(standIn) == std::string::npos)
            continue;
        CommandRecord refused;
        refused.Kind = CommandNulInName;
        for (size_t at = 0; at < name->size();) {
            if (name->compare(at, standIn.size(), standIn) == 0) {
                refused.Text1 += "\\0";
                at += standIn.size();
            } else {
                refused.Text1 += (*name)[at++];
            }
        }
        return refused;
    }
    return record;
}

// ---------------------------------------------------------------- the length of a SET value

TSetValueLength::TSetValueLength(const std::u16string& source)
{
    std::u16string line = source.substr(0, size_t(LineLength(source)));
    if (!line.empty() && line[0] == u'[') {
        line.erase(0, 1);
        if (!line.empty() && line.back() == u']')
            line.pop_back();
    }
    TLineReader in(line);
    std::u16string keyword;
    std::string name;
    if (!in.Word(keyword, CommandLineCapacity) || FindKeyword(keyword) != CommandSet ||
        !in.NarrowWord(name, CommandWordCapacity, true) || !in.FirstEquals())
        return;
    Found_ = true;
    Add(line.substr(size_t(in.GetPosition())));
}

void TSetValueLength::Add(const std::u16string& piece)
{
    for (const char16_t c : piece) {
        // The line ends at its first NUL character.
        if (Ended || c == u'\0') {
            Ended = true;
            return;
        }
        Take(c);
    }
}

void TSetValueLength::Take(char16_t c)
{
    if (!Started) {
        // Blanks before the value, then its quote or its first character
        // (a comma there belongs to no value and is passed over).
        if (IsBlank(c))
            return;
        Started = true;
        if (int32_t(c) == TextQualifierChar) {
            Quoted = true;
            return;
        }
        if (c == u',') {
            ++Written;
            return;
        }
    }
    if (Pending == AfterBackslash) {
        // "\r", "\n" and "\\" are one character; any other pair is kept
        // whole.
        Pending = None;
        ++Written;
        const bool single = c == u'r' || c == u'R' || c == u'n' || c == u'N' || c == u'\\';
        Count += single ? 1 : 2;
        return;
    }
    if (Pending == AfterQuote) {
        // Two quote characters stand for one; one alone closes the value.
        Pending = None;
        if (int32_t(c) == TextQualifierChar) {
            ++Count;
            return;
        }
        Ended = true;
        return;
    }
    if (Quoted && int32_t(c) == TextQualifierChar) {
        Pending = AfterQuote;
        return;
    }
    if (!Quoted && (IsBlank(c) || c == u',' || c == u'=')) {
        Ended = true;
        return;
    }
    ++Written;
    if (c == u'\\') {
        Pending = AfterBackslash;
        return;
    }
    ++Count;
}
