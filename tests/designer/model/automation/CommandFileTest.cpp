// Command files: their three encodings, line ends, splitting of long lines,
// skipped lines, and the runner's stops.
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/automation/CommandFile.h"

#include "components/lgood/TLumoContents.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/model/services/ApplicationState.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include <filesystem>
#include <sstream>

namespace command_file_test {

namespace {

using neighbourtest::TRunLogCapture;

// The runnable lines of a file's bytes, each with its physical line number.
std::vector<std::pair<int, std::u16string>> Lines(const std::string& bytes)
{
    // Reading and filtering are separate steps: Next hands over every line, and
    // IsCommandFileLineRun drops comments and blanks afterwards. The skipped lines therefore still
    // advance the number, and what is returned keeps its place in the file.
    std::istringstream in(bytes);
    TCommandFileReader reader(in);
    std::vector<std::pair<int, std::u16string>> lines;
    std::u16string line;
    int number = 0;
    while (reader.Next(line, number))
        if (IsCommandFileLineRun(line))
            lines.emplace_back(number, line);
    return lines;
}

// Writes each code unit low byte first, behind the mark FF FE unless bom is false. For example,
// U+00E9 becomes E9 00. A character beyond U+FFFF is already two units in the text and needs no
// special handling.
std::string Utf16(const std::u16string& text, bool bom = true)
{
    std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

std::string Utf8(const std::u16string& text)
{
    return "\xEF\xBB\xBF" + TLumoContents(text).utf8();
}

TEST(CommandFileReader, TheThreeEncodingsGiveTheSameLines)
{
    const std::u16string text = u"; a comment\r\nLABEL \"caf\u00e9.lbl\"\r\n\r\n   \nSET Name=\u00e9t\u00e9\n"
                                u"  ; not a comment\nPRINT 1";
    const std::vector<std::pair<int, std::u16string>> expected = {
        {2, u"LABEL \"caf\u00e9.lbl\""}, {5, u"SET Name=\u00e9t\u00e9"}, {6, u"  ; not a comment"}, {7, u"PRINT 1"}};
    EXPECT_EQ(Lines(Utf16(text)), expected);
    EXPECT_EQ(Lines(Utf8(text)), expected);
    // The narrow form has no mark, so the bytes decide. In a code page such as Windows-1252 the
    // accented letter is the single byte E9, and E9 followed by a full stop is not valid UTF-8.
    EXPECT_EQ(Lines(TLumoContents(text).narrow()), expected);

    // The encoding is known as soon as the reader is constructed, before the first call of Next.
    std::istringstream a(Utf16(u"x")), b(Utf8(u"x")), c(std::string("x"));
    EXPECT_EQ(TCommandFileReader(a).GetEncoding(), TCommandFileReader::Utf16);
    EXPECT_EQ(TCommandFileReader(b).GetEncoding(), TCommandFileReader::Utf8);
    EXPECT_EQ(TCommandFileReader(c).GetEncoding(), TCommandFileReader::Ansi);
}

TEST(CommandFileReader, WithoutAMarkUtf8BytesAreUtf8AndOtherBytesTheCodePage)
{
    // The overlong pair C0 AF and the encoded surrogate ED A0 80 have the shape of UTF-8 but are
    // invalid, so they count as ANSI. Plain ASCII is reported as ANSI too. Some literals are
    // broken before an "e" because that letter is a hex digit and would otherwise extend the \x
    // escape.
    const struct {
        const char* what;
        std::string bytes;
        TCommandFileReader::TEncoding encoding;
        std::u16string firstLine;
    } cases[] = {
        {"German", "LABEL \"/\xC3\x96l/Gr\xC3\xB6\xC3\x9F" "e.lbl\"\r\n", TCommandFileReader::Utf8, u"LABEL \"/\u00d6l/Gr\u00f6\u00dfe.lbl\""},
        {"Greek", "LABEL /\xCE\x95\xCF\x84\xCE\xB9\n", TCommandFileReader::Utf8, u"LABEL /\u0395\u03c4\u03b9"},
        {"Japanese", "LABEL /\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB\n", TCommandFileReader::Utf8, u"LABEL /\u30e9\u30d9\u30eb"},
        {"four bytes", "SET A=\xF0\x9F\x98\x80\n", TCommandFileReader::Utf8, u"SET A=\U0001F600"},
        {"Windows-1252", "LABEL /\xD6l/Gr\xF6\xDF" "e.lbl\n", TCommandFileReader::Ansi, u"LABEL /\u00d6l/Gr\u00f6\u00dfe.lbl"},
        {"ASCII only", "LABEL /a.lbl\n", TCommandFileReader::Ansi, u"LABEL /a.lbl"},
        // One byte that is not UTF-8 anywhere in the file makes it all ANSI.
        {"mixed", "LABEL /\xC3\x96l\nSET A=\xE9\n", TCommandFileReader::Ansi, u"LABEL /\u00c3\u2013l"},
        {"overlong", "SET A=\xC0\xAF\n", TCommandFileReader::Ansi, u"SET A=\u00c0\u00af"},
        {"surrogate", "SET A=\xED\xA0\x80\n", TCommandFileReader::Ansi, u"SET A=\u00ed\u00a0\u20ac"},
        {"cut at the end", "SET A=\xC3", TCommandFileReader::Ansi, u"SET A=\u00c3"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        TCommandFileReader reader(in);
        // Checked before any line is read: in the "mixed" case the deciding byte E9 stands on the
        // second line, yet the first line must already decode as ANSI.
        EXPECT_EQ(reader.GetEncoding(), c.encoding) << c.what;
        std::u16string line;
        int number = 0;
        ASSERT_TRUE(reader.Next(line, number)) << c.what;
        EXPECT_EQ(line, c.firstLine) << c.what;
    }
}

TEST(CommandFileReader, LineEndsAndSkippedLines)
{
    // A line of tabs is not blank here: it reaches the parser.
    EXPECT_EQ(Lines("a\r\nb\nc"), (std::vector<std::pair<int, std::u16string>>{{1, u"a"}, {2, u"b"}, {3, u"c"}}));
    EXPECT_EQ(Lines("\t\t\n"), (std::vector<std::pair<int, std::u16string>>{{1, u"\t\t"}}));
    // In UTF-16 a carriage return is dropped anywhere, and a character
    // holding the byte FF is an ordinary one.
    EXPECT_EQ(Lines(Utf16(u"A\rB\u00ff\u0aff\n")), (std::vector<std::pair<int, std::u16string>>{{1, u"AB\u00ff\u0aff"}}));
}

TEST(CommandFileReader, LongLinesAreSplitBetweenCharacters)
{
    // ANSI: 5000 characters run as 4299 and 701.
    auto ansi = Lines(std::string(5000, 'a') + "\nnext");
    ASSERT_EQ(ansi.size(), 3u);
    EXPECT_EQ(ansi[0].second.size(), 4299u);
    EXPECT_EQ(ansi[1].second.size(), 701u);
    // Both pieces carry the number of the physical line they came from, so the line after them is
    // 2 and not 3.
    EXPECT_EQ(ansi[1].first, 1);
    EXPECT_EQ(ansi[2], (std::pair<int, std::u16string>{2, u"next"}));

    // UTF-8: a two-byte character across the 4299-byte mark starts the next
    // line whole.
    const std::u16string utf8Line = std::u16string(4298, u'a') + u"\u00e9\u00e9";
    // The first accented letter would take bytes 4299 and 4300. It does not fit below the mark, so
    // the first piece ends one byte short, at 4298.
    auto utf8 = Lines(Utf8(utf8Line));
    ASSERT_EQ(utf8.size(), 2u);
    EXPECT_EQ(utf8[0].second, std::u16string(4298, u'a'));
    EXPECT_EQ(utf8[1].second, u"\u00e9\u00e9");

    // UTF-16: split, not cut, and a surrogate pair stays whole.
    const std::u16string wide = std::u16string(4298, u'w') + u"\U0001F600" + u"tail";
    // Here the limit counts UTF-16 units: 4298 plus the two of the surrogate pair makes 4300, one
    // too many, so the whole pair moves on.
    auto utf16 = Lines(Utf16(wide));
    ASSERT_EQ(utf16.size(), 2u);
    EXPECT_EQ(utf16[0].second, std::u16string(4298, u'w'));
    EXPECT_EQ(utf16[1].second, u"\U0001F600tail");
}

TEST(CommandFileReader, DamagedFilesReadCleanly)
{
    // A file with no text gives no line at all, not one empty line, and a mark alone is not text.
    EXPECT_TRUE(Lines("").empty());
    EXPECT_TRUE(Lines("\xFF\xFE").empty());
    EXPECT_TRUE(Lines("\xEF\xBB\xBF").empty());
    // An odd byte at the end of a UTF-16 file is dropped.
    EXPECT_EQ(Lines(Utf16(u"AB") + "C"), (std::vector<std::pair<int, std::u16string>>{{1, u"AB"}}));
    // Invalid UTF-8 becomes replacement characters, nothing more.
    auto bad = Lines("\xEF\xBB\xBFSET A=\xC3\x28\xFF");
    ASSERT_EQ(bad.size(), 1u);
    // With a mark the file stays UTF-8 even though C3 28 and FF are invalid; without one, such
    // bytes would make it ANSI. Only the intact start is compared, so the number of replacement
    // characters is left open.
    EXPECT_EQ(bad[0].second.substr(0, 6), u"SET A=");
    std::string junk;
    // The factor is odd, so each run of 256 steps yields every byte value once, zero bytes and
    // line feeds included, and the junk is the same on every run.
    for (int i = 0; i < 20000; ++i)
        junk.push_back(char((i * 7919) & 0xFF));
    for (const auto& [n, line] : Lines(junk))
        EXPECT_LE(line.size(), size_t(CommandFileLineLimit));
}

// The runner over a client of its own (no document needed for these lines).
class CommandFileRun : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        testsupport::WidgetApplication();
        MessageRouteTest::SetUp();
        client = std::make_unique<lumoClient>();
        TCommandHost host;
        commands = std::make_unique<TCommandExecutor>(host, client.get());
        SilentMode = true;
        // A global that outlives a test; it is cleared so that a number left by an earlier run
        // cannot satisfy a check.
        LastErrorNumber = 0;
    }
    void TearDown() override
    {
        // The executor was given a raw pointer to the client, so it has to go first.
        commands.reset();
        client.reset();
        MessageRouteTest::TearDown();
    }
    // Each call overwrites the same run.job, so only the latest job exists. The callers' c_str()
    // stays valid during the run because the returned temporary lives to the end of the full
    // expression.
    std::string Job(const std::string& text)
    {
        const std::string path = testsupport::HomePath("run.job");
        testsupport::WriteFile(path, text);
        return path;
    }
    std::unique_ptr<lumoClient> client;
    std::unique_ptr<TCommandExecutor> commands;
};

TEST_F(CommandFileRun, ReturnEndsTheRunWithoutAnError)
{
    // The path goes into the job unquoted, so it must hold no blank or comma, which would end the
    // word.
    const std::string made = testsupport::HomePath("made.txt");
    const TCommandFileOutcome outcome =
        commands->RunCommandFile(Job("CREATEFILE " + made + "\nRETURN\nDELETEFILE " + made + "\n").c_str(), 1);
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_FALSE(outcome.StoppedByError);
    // CREATEFILE and RETURN: the line that ends the run is counted as well.
    EXPECT_EQ(outcome.LinesRun, 2);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete);
    EXPECT_TRUE(std::filesystem::exists(made));  // the line after RETURN did not run
    EXPECT_FALSE(CommandFileRunning);
}

TEST_F(CommandFileRun, AFailingLineStopsTheRunAndIsNamed)
{
    TRunLogCapture log;
    // The tab line is not skipped as blank; it reaches the parser and fails there. The first PORT
    // has taken effect by then and the third line is never reached, so CommandPort still reads
    // out.prn below.
    const TCommandFileOutcome outcome = commands->RunCommandFile(Job("PORT out.prn\n\tgarbage here\nPORT b\n").c_str(), 1);
    EXPECT_TRUE(outcome.StoppedByError);
    EXPECT_EQ(outcome.StopLineNumber, 2);
    // The line is reported as it was read, with its leading tab.
    EXPECT_EQ(outcome.StopLine, u"\tgarbage here");
    EXPECT_EQ(outcome.Message, MessageCommandSyntax);
    EXPECT_EQ(LastErrorNumber, MessageCommandSyntax);
    EXPECT_EQ(commands->CommandPort, "out.prn");
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunStopped);
    EXPECT_TRUE(log.Has("stopped at line 2"));
}

TEST_F(CommandFileRun, AFileThatCannotBeOpenedGivesItsMessage)
{
    for (const std::string& path : {testsupport::HomePath("missing.job"), testsupport::Home()}) {
        // Cleared on each pass, so the second path has to set the number itself.
        LastErrorNumber = 0;
        const TCommandFileOutcome outcome = commands->RunCommandFile(path.c_str(), 1);
        EXPECT_FALSE(outcome.Opened) << path;
        EXPECT_EQ(LastErrorNumber, MessageCommandFileUnreadable) << path;
        EXPECT_EQ(CommandRunStatus(outcome), CommandRunUnreadable);
    }
}

TEST_F(CommandFileRun, WithoutAClientNothingRuns)
{
    // Built without a client. The file is still opened, but its PORT line has no effect, which is
    // why Opened and Ran are separate answers.
    TCommandExecutor lone;
    const TCommandFileOutcome outcome = lone.RunCommandFile(Job("PORT x\n").c_str(), 1);
    EXPECT_TRUE(outcome.Opened);
    EXPECT_FALSE(outcome.Ran);
    EXPECT_EQ(lone.CommandPort, "");
}

// The application's entry: the commands 112 and 119 and the command line
// go through lumoApp::RunCommandFile.
class CommandFileApp : public neighbourtest::MessageRouteTest {
protected:
    void SetUp() override
    {
        fwtest::App();
        MessageRouteTest::SetUp();
        app = std::make_unique<lumoApp>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the application goes while the base fixture is still in place.
        app.reset();
        MessageRouteTest::TearDown();
    }
    std::unique_ptr<lumoApp> app;
};

TEST_F(CommandFileApp, MissingFileIsReportedAndAnswersNonZero)
{
    TRunLogCapture log;
    const std::string path = testsupport::HomePath("missing.job");
    EXPECT_EQ(app->RunCommandFile(path.c_str(), 1), CommandRunUnreadable);
    EXPECT_FALSE(CommandFileRunning);
    // The failure is shown in exactly one message box and is also written to the run log.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(log.Has("cannot be opened"));
    // The application keeps the outcome after the call, so a caller that got only the status can
    // still ask for the details.
    EXPECT_EQ(app->GetLastCommandFileOutcome().Opened, false);
}

} // namespace

}  // namespace command_file_test
