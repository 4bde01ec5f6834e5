// The command language's word reader and line parser, in tables of lines.
#include "designer/model/automation/CommandLanguage.h"

#include "components/lgood/TLumoContents.h"
#include "platform/win/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_language_test {

namespace {

std::u16string W(const std::string& text) { return TLumoContents(text).wide(); }
std::string N(const std::u16string& text) { return TLumoContents(text).narrow(); }

// Keeps the text qualifier of one test away from the next.
class CommandLanguage : public ::testing::Test {
protected:
    void TearDown() override { TextQualifierChar = '"'; }
};

struct WordCase {
    const char* line;
    int position;
    int capacity;
    bool escapes;
    int answer;        // position after the word, -1, -2
    const char* word;
};

TEST_F(CommandLanguage, WordReader)
{
    const WordCase cases[] = {
        {"  abc def", 0, 255, false, 5, "abc"},
        {" \t\r\n ", 0, 255, false, -1, ""},
        {"", 0, 255, false, -1, ""},
        {",abc", 0, 255, false, 4, "abc"},          // one comma is skipped
        {",,abc", 0, 255, false, 1, ""},            // only one
        {"\"a b,c=d\" x", 0, 255, false, 9, "a b,c=d"},
        {"\"say \"\"hi\"\"\"", 0, 255, false, 12, "say \"hi\""},
        {"\"open to the end", 0, 255, false, 16, "open to the end"},
        {"a=b", 0, 255, false, 1, "a"},
        {"a,b", 0, 255, false, 1, "a"},
        {"x\\ny", 0, 255, true, 4, "x\ny"},
        {"x\\Ry", 0, 255, true, 4, "x\ry"},
        {"x\\\\y", 0, 255, true, 4, "x\\y"},
        {"x\\,y", 0, 255, true, 4, "x\\,y"},       // the pair is kept whole, comma and all
        {"x\\ny", 0, 255, false, 4, "x\\ny"},      // without escapes
        {"\"a\\\"b\" c", 0, 255, true, 6, "a\\\"b"},   // an escaped quote does not close
        {"ab\\", 0, 255, true, 3, "ab\\"},         // a backslash at the end
        // capacities: capacity - 1 characters fit
        {"abcd", 0, 5, false, 4, "abcd"},
        {"abcde", 0, 5, false, -2, "abcd"},
        {",abcd", 0, 5, false, -2, "abc"},          // the comma counts in an unquoted word
        {"a\\nbc", 0, 5, true, -2, "a\nb"},         // so do both characters of an escape
        {"\"abcd\"", 0, 5, false, 6, "abcd"},
        {"\"abcde\"", 0, 5, false, -2, "abcd"},
        {"skip abc", 4, 255, false, 8, "abc"},
    };
    for (const WordCase& c : cases) {
        std::u16string word;
        EXPECT_EQ(TokenizeCommand(W(c.line), c.position, word, c.capacity, c.escapes), c.answer) << c.line;
        EXPECT_EQ(N(word), c.word) << c.line;
    }
}

struct LineCase {
    const char* line;
    int kind;
    const char* text1;
    const char* text2;
    int n1, n2, n3, n4;
};

constexpr int Any = 0x7fffffff;

TEST_F(CommandLanguage, Lines)
{
    const LineCase cases[] = {
        // keywords: case, synonyms, brackets
        {"LABEL x", CommandLabel, "x", "", Any, Any, Any, Any},
        {"label x", CommandLabel, "x", "", Any, Any, Any, Any},
        {"FileOpen \"my label.lbl\", \"Printer 1\"", CommandLabel, "my label.lbl", "Printer 1", Any, Any, Any, Any},
        {"[LABEL x]", CommandLabel, "x", "", Any, Any, Any, Any},
        {"[LABEL x", CommandLabel, "x", "", Any, Any, Any, Any},
        {" [LABEL x]", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"PRINTX 5", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"LABEL", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"", CommandSyntaxError, "", "", Any, Any, Any, Any},
        // PRINT and its optional arguments
        {"PRINT 5", CommandPrint, "", "", 5, 0, 1, 1},
        {"FILEPRINT unlimited", CommandPrint, "", "", -1, 0, 1, 1},
        {"print Variable", CommandPrint, "", "", -2, 0, 1, 1},
        {"PRINT 5,0,0,0", CommandPrint, "", "", 5, 0, 1, 1},
        {"PRINT 5,1,2,3", CommandPrint, "", "", 5, 1, 2, 3},
        {"PRINT 5,,2", CommandPrint, "", "", 5, 2, 1, 1},
        {"PRINT 5 trailing words,3", CommandPrint, "", "", 5, 3, 1, 1},
        {"PRINT -7x", CommandPrint, "", "", -7, 0, 1, 1},
        {"PRINT abc", CommandPrint, "", "", 0, 0, 1, 1},
        {"PRINT 99999999999", CommandPrint, "", "", 2147483647, 0, 1, 1},
        {"PRINT", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"SESSIONPRINT 3,1", CommandSessionPrint, "", "", 3, 1, 1, 1},
        // SET
        {"SET Name=\"a b, c=d\"", CommandSet, "Name", "", -9999, -9999, Any, Any},
        {"SET Name=5,10", CommandSet, "Name", "", 10, -9999, Any, Any},
        {"SET Name=5,10,2", CommandSet, "Name", "", 10, 2, Any, Any},
        {"SET Name", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"SET Name=", CommandBadValue, "", "", Any, Any, Any, Any},
        // PORT: joined, and the limit of the joined text
        {"PORT out.prn, APPEND", CommandPort, "out.prn,APPEND", "", Any, Any, Any, Any},
        {"PORT out.prn,", CommandPort, "out.prn", "", Any, Any, Any, Any},
        {"PORT \"/tmp/a b.prn\"", CommandPort, "/tmp/a b.prn", "", Any, Any, Any, Any},
        // a target holding a quote is quoted whole in the port text
        {"PORT \"/tmp/say \"\"hi\"\".prn\", APPEND", CommandPort, "\"/tmp/say \"\"hi\"\".prn\",APPEND", "", Any, Any, Any,
         Any},
        // the other argument forms
        {"MESSAGEBOX Line1\\nLine2,Title", CommandMessageBox, "Line1\nLine2", "Title", Any, Any, Any, Any},
        {"MESSAGEBOX Text,A\\nB", CommandMessageBox, "Text", "A\\nB", Any, Any, Any, Any},
        {"IMPORTLABEL a.txt", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"IMPORTLABEL a.txt,", CommandBadValue, "", "", Any, Any, Any, Any},
        {"IMPORTLABEL a.txt,b.lbl,3,4", CommandImportLabel, "a.txt", "b.lbl", 3, 4, Any, Any},
        {"SETDATABASE db", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"SETDATABASE db=", CommandBadDatabaseValue, "db", "", Any, Any, Any, Any},
        {"SETTABLE t=orders", CommandSetTable, "t", "orders", Any, Any, Any, Any},
        {"SETPRINTPARAM PRINTSPEED=4", CommandSetPrintParam, "PRINTSPEED", "4", Any, Any, Any, Any},
        {"SETPRINTPARAM PRINTSPEED=", CommandSyntaxError, "", "", Any, Any, Any, Any},
        {"EXPORTLABEL out.txt,2,true", CommandExportLabel, "out.txt", "", 2, Any, Any, Any},
        {"PRINTER \"Kavex Virtual Printer\"", CommandPrinter, "Kavex Virtual Printer", "", Any, Any, Any, Any},
        {"PRINTJOBNAME nightly", CommandPrintJobName, "nightly", "", Any, Any, Any, Any},
        {"DELETEFILE /tmp/x", CommandDeleteFile, "/tmp/x", "", Any, Any, Any, Any},
        {"CREATEFILE /tmp/x", CommandCreateFile, "/tmp/x", "", Any, Any, Any, Any},
        {"USERNAME anna", CommandUserName, "anna", "", Any, Any, Any, Any},
        {"WORKSTATION ws1", CommandWorkstation, "ws1", "", Any, Any, Any, Any},
        {"PARENTPRINTJOBID 77", CommandParentPrintJobId, "77", "", Any, Any, Any, Any},
        {"LOGIN me", CommandLogin, "me", "", Any, Any, Any, Any},
        {"RETURN", CommandReturn, "", "", Any, Any, Any, Any},
        {"QUIT", CommandQuit, "", "", Any, Any, Any, Any},
        {"FILEEXIT", CommandQuit, "", "", Any, Any, Any, Any},
        {"LABELCLOSE", CommandClose, "", "", Any, Any, Any, Any},
        {"SESSIONSTART", CommandSessionStart, "", "", Any, Any, Any, Any},
        {"SESSIONEND", CommandSessionEnd, "", "", Any, Any, Any, Any},
        {"CLEARVARIABLEVALUES", CommandClearVariableValues, "", "", Any, Any, Any, Any},
    };
    for (const LineCase& c : cases) {
        const CommandRecord r = ParseCommand(W(c.line));
        EXPECT_EQ(r.Kind, c.kind) << c.line;
        if (r.Kind != c.kind || r.Kind == CommandSyntaxError || r.Kind == CommandBadValue)
            continue;
        EXPECT_EQ(r.Text1, c.text1) << c.line;
        EXPECT_EQ(r.Text2, c.text2) << c.line;
        const int numbers[] = {r.Number1, r.Number2, r.Number3, r.Number4};
        const int expected[] = {c.n1, c.n2, c.n3, c.n4};
        for (int i = 0; i < 4; ++i) {
            if (expected[i] != Any) {
                EXPECT_EQ(numbers[i], expected[i]) << c.line << " number " << i + 1;
            }
        }
    }
}

TEST_F(CommandLanguage, SetValuesAndTheirEscapes)
{
    const struct {
        const char* line;
        const char16_t* value;
    } cases[] = {
        {"SET Name=\"a b, c=d\"", u"a b, c=d"},
        {"SET Name=\"say \"\"hi\"\"\"", u"say \"hi\""},
        {"SET Name=a b", u"a"},
        {"SET Name=line1\\nline2", u"line1\nline2"},
        {"SET Name=C:\\new", u"C:\new"},
        {"SET Name = spaced", u"spaced"},
    };
    for (const auto& c : cases) {
        const CommandRecord r = ParseCommand(W(c.line));
        ASSERT_EQ(r.Kind, CommandSet) << c.line;
        EXPECT_EQ(r.Value, c.value) << c.line;
    }
    // A wide value keeps characters of no code page.
    const CommandRecord wide = ParseCommand(u"SET Name=\u00e9\u4e2d\U0001F600");
    EXPECT_EQ(wide.Value, u"\u00e9\u4e2d\U0001F600");
}

struct ValueLengthCase {
    const char* name;
    std::string line;
    std::vector<std::string> more;  // further pieces of the same line
    int64_t length;                 // -1: not a SET line with a value
};

// The length of a SET value is measured whole, escapes and doubled quotes
// read as the word reader reads them, also when the value runs on over the
// pieces of a line longer than the reader's buffer: the message of a value
// too long names its size.
TEST_F(CommandLanguage, TheLengthOfASetValueIsMeasuredWhole)
{
    const std::string x(4293, 'x');
    const ValueLengthCase cases[] = {
        {"plain", "SET A=abc", {}, 3},
        {"endsAtABlank", "SET A=abc def", {}, 3},
        {"quoted", "SET A=\"a \"\"b\"\" c\",5", {}, 7},
        {"escapes", "SET A=x\\ny\\qz", {}, 6},
        {"bracketed", "[SET A=abc]", {}, 3},
        {"notASet", "PRINT 1", {}, -1},
        {"noEqualsSign", "SET A", {}, -1},
        {"runsOn", "SET A=\"" + x, {std::string(5000, 'x'), "xx\" ,1"}, 4293 + 5000 + 2},
        {"escapeAcrossPieces", "SET A=ab\\", {"n"}, 3},
        {"doubledQuoteAcrossPieces", "SET A=\"a\"", {"\"b\""}, 3},
        {"closedInTheFirstPiece", "SET A=\"ab\" ", {"more"}, 2},
    };
    for (const auto& c : cases) {
        TSetValueLength value(W(c.line));
        ASSERT_EQ(value.Found(), c.length >= 0) << c.name;
        if (c.length < 0)
            continue;
        for (const std::string& piece : c.more)
            value.Add(W(piece));
        EXPECT_EQ(value.Length(), c.length) << c.name;
        if (c.more.empty() && c.length < CommandValueCapacity) {
            EXPECT_EQ(int64_t(ParseCommand(W(c.line)).Value.size()), c.length) << c.name;
        }
    }
    // Unquoted, the field holds the value as written: escape pairs count
    // two, and a value of 2100 line feeds is too long as the parser has it.
    EXPECT_EQ(TSetValueLength(W("SET A=x\\ny")).Size(), 4);
    EXPECT_EQ(TSetValueLength(W("SET A=\"x\\ny\"")).Size(), 3);
    std::string feeds = "SET A=";
    for (int i = 0; i < 2100; ++i)
        feeds += "\\n";
    EXPECT_EQ(ParseCommand(W(feeds)).Kind, CommandBadValue);
    EXPECT_EQ(TSetValueLength(W(feeds)).Size(), 4200);
    // The text qualifier quotes the value.
    TextQualifierChar = '\'';
    EXPECT_EQ(TSetValueLength(W("SET A='it''s'")).Length(), 4);
}

TEST_F(CommandLanguage, CapacitiesAtAndPastTheirLimits)
{
    const std::string v4095(4095, 'v');
    EXPECT_EQ(ParseCommand(W("SET A=" + v4095)).Value.size(), 4095u);
    EXPECT_EQ(ParseCommand(W("SET A=" + v4095 + "v")).Kind, CommandBadValue);

    const std::string n254(254, 'n');
    // An optional word too long for its field is dropped, not cut.
    const CommandRecord dropped = ParseCommand(W("LABEL a," + n254 + "n"));
    EXPECT_EQ(dropped.Kind, CommandLabel);
    EXPECT_EQ(dropped.Text2, "");

    const std::string p259(259, 'p');
    EXPECT_EQ(ParseCommand(W("PRINTER " + p259)).Text1, p259);
    EXPECT_EQ(ParseCommand(W("PRINTER " + p259 + "p")).Kind, CommandSyntaxError);

    // File names hold the longest path the file system takes, 4,095 bytes
    // of UTF-8 (in any script); a longer one is refused whole, and the
    // record says why.
    std::string ra;
    for (int i = 0; i < 1365; ++i)
        ra += "\xE3\x83\xA9";
    for (const std::string& name : {std::string(4095, 'n'), ra}) {
        for (const char* keyword : {"LABEL ", "PORT ", "DELETEFILE ", "CREATEFILE "}) {
            SCOPED_TRACE(keyword + std::to_string(name.size()));
            const CommandRecord taken = ParseCommand(Utf8ToWide(keyword + name));
            EXPECT_NE(taken.Kind, CommandSyntaxError);
            EXPECT_EQ(taken.Text1, name);
            const CommandRecord refused = ParseCommand(Utf8ToWide(keyword + name + "n"));
            EXPECT_EQ(refused.Kind, CommandSyntaxError);
            EXPECT_TRUE(refused.NameTooLong);
        }
        EXPECT_EQ(ParseCommand(Utf8ToWide("PORT " + name + ",APPEND")).Text1, name + ",APPEND");
        EXPECT_EQ(ParseCommand(Utf8ToWide("IMPORTLABEL a.txt," + name)).Text2, name);
    }
    EXPECT_FALSE(ParseCommand(W("LABEL")).NameTooLong);

    // The parser reads at most 4300 characters of a line.
    EXPECT_EQ(ParseCommand(W("PRINT 5" + std::string(4291, ' ') + ",3")).Number2, 3);
    EXPECT_EQ(ParseCommand(W("PRINT 5" + std::string(4292, ' ') + ",3")).Number2, 0);
}

TEST_F(CommandLanguage, TheTextQualifierLastsUntilChanged)
{
    EXPECT_EQ(ParseCommand(u"TEXTQUALIFIER '").Kind, CommandTextQualifier);
    EXPECT_EQ(ParseCommand(u"SET A='x, y'").Value, u"x, y");
    // The double quote is now an ordinary character in SET values, and the
    // other commands still quote with it.
    EXPECT_EQ(ParseCommand(u"SET A=\"x, y\"").Value, u"\"x");
    EXPECT_EQ(ParseCommand(u"LABEL \"a b\"").Text1, "a b");
    EXPECT_EQ(QuoteChar, '"');
    // A later parse (another file) still uses it.
    EXPECT_EQ(ParseCommand(u"SET A='kept'").Value, u"kept");
    ParseCommand(u"TEXTQUALIFIER \"\"");
    EXPECT_EQ(ParseCommand(u"SET A=\"x, y\"").Value, u"x, y");
    // A qualifier of 128 or above quotes nothing.
    ParseCommand(u"TEXTQUALIFIER \u00e9");
    EXPECT_EQ(ParseCommand(u"SET A=\u00e9x y\u00e9").Value, u"\u00e9x");
    ParseCommand(u"TEXTQUALIFIER");
    EXPECT_EQ(TextQualifierChar, '"');
}

} // namespace

}  // namespace command_language_test
