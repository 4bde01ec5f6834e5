// Command files: their three encodings, line ends, splitting of long lines,
// skipped lines, and the runner's stops.
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/automation/CommandFile.h"

#include "components/lgood/TLumoContents.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/model/services/ApplicationState.h"
#include "tests/designer/document/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include <filesystem>
#include <sstream>

namespace {

using neighbourtest::TRunLogCapture;

// The runnable lines of a file's bytes, each with its physical line number.
std::vector<std::pair<int, std::u16string>> Lines(const std::string& bytes)
{
    // The filter is applied after Next has counted the line, so skipped lines still use up a
    // number and the results can have gaps.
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

// Writes each UTF-16 unit low byte first, so U+00E9 becomes E9 00. A surrogate pair is simply two
// units and comes out as four bytes.
std::string Utf16(const std::u16string& text, bool bom = true)
{
    std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// The three leading bytes are the UTF-8 byte order mark, by which the reader tells this text from
// ANSI.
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
    // The narrow text has no mark in front and is therefore read as ANSI; its accented letters
    // must come back as the same characters.
    EXPECT_EQ(Lines(TLumoContents(text).narrow()), expected);

    std::istringstream a(Utf16(u"x")), b(Utf8(u"x")), c(std::string("x"));
    EXPECT_EQ(TCommandFileReader(a).GetEncoding(), TCommandFileReader::Utf16);
    EXPECT_EQ(TCommandFileReader(b).GetEncoding(), TCommandFileReader::Utf8);
    EXPECT_EQ(TCommandFileReader(c).GetEncoding(), TCommandFileReader::Ansi);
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
    EXPECT_EQ(ansi[1].first, 1);
    EXPECT_EQ(ansi[2], (std::pair<int, std::u16string>{2, u"next"}));

    // UTF-8: a two-byte character across the 4299-byte mark starts the next
    // line whole.
    const std::u16string utf8Line = std::u16string(4298, u'a') + u"\u00e9\u00e9";
    // The 4298 letters take 4298 bytes, so the first accented character would fill bytes 4299 and
    // 4300. The split falls before it, and the leading mark is not counted in the length.
    auto utf8 = Lines(Utf8(utf8Line));
    ASSERT_EQ(utf8.size(), 2u);
    EXPECT_EQ(utf8[0].second, std::u16string(4298, u'a'));
    EXPECT_EQ(utf8[1].second, u"\u00e9\u00e9");

    // UTF-16: split, not cut, and a surrogate pair stays whole.
    const std::u16string wide = std::u16string(4298, u'w') + u"\U0001F600" + u"tail";
    auto utf16 = Lines(Utf16(wide));
    // Here the count is in UTF-16 units: after 4298 letters the pair would take units 4299 and
    // 4300, so the first piece ends one unit short of the limit.
    ASSERT_EQ(utf16.size(), 2u);
    EXPECT_EQ(utf16[0].second, std::u16string(4298, u'w'));
    EXPECT_EQ(utf16[1].second, u"\U0001F600tail");
}

TEST(CommandFileReader, DamagedFilesReadCleanly)
{
    // A file that is empty or holds nothing but its mark gives no runnable line.
    EXPECT_TRUE(Lines("").empty());
    EXPECT_TRUE(Lines("\xFF\xFE").empty());
    EXPECT_TRUE(Lines("\xEF\xBB\xBF").empty());
    // An odd byte at the end of a UTF-16 file is dropped.
    EXPECT_EQ(Lines(Utf16(u"AB") + "C"), (std::vector<std::pair<int, std::u16string>>{{1, u"AB"}}));
    // Invalid UTF-8 becomes replacement characters, nothing more.
    auto bad = Lines("\xEF\xBB\xBFSET A=\xC3\x28\xFF");
    ASSERT_EQ(bad.size(), 1u);
    // Only the intact start is compared, so the test does not depend on how many replacement
    // characters the damaged bytes become.
    EXPECT_EQ(bad[0].second.substr(0, 6), u"SET A=");
    std::string junk;
    // Since 7919 is odd, each run of 256 bytes holds every byte value once, zero and line ends
    // included. The data starts 00 EF, which is neither mark.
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
        // The executor asks for the client through this function at each call, so it sees whatever
        // the fixture holds at that moment rather than a stored pointer.
        host.Client = [this] { return client.get(); };
        commands = std::make_unique<TCommandExecutor>(host);
        SilentMode = true;
        LastErrorNumber = 0;
    }
    void TearDown() override
    {
        // The executor goes first because its host function reaches into the client member.
        commands.reset();
        client.reset();
        IgnoreErrors = false;
        MessageRouteTest::TearDown();
    }
    // Every call overwrites the same run.job in the test's home. The returned string lives until
    // the end of the calling expression, so c_str() on it stays valid for the whole run.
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
    const std::string made = testsupport::HomePath("made.txt");
    const TCommandFileOutcome outcome =
        commands->RunCommandFile(Job("CREATEFILE " + made + "\nRETURN\nDELETEFILE " + made + "\n").c_str(), 1);
    // RETURN sets Stopped but not StoppedByError, and the status is still complete. It counts as a
    // line itself, so CREATEFILE and RETURN make 2.
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_FALSE(outcome.StoppedByError);
    EXPECT_EQ(outcome.LinesRun, 2);
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunComplete);
    EXPECT_TRUE(std::filesystem::exists(made));  // the line after RETURN did not run
    EXPECT_FALSE(CommandFileRunning);
}

TEST_F(CommandFileRun, AFailingLineStopsTheRunAndIsNamed)
{
    // The capture has to exist before the run starts so that it can catch the stop message.
    TRunLogCapture log;
    const TCommandFileOutcome outcome = commands->RunCommandFile(Job("PORT out.prn\n\tgarbage here\nPORT b\n").c_str(), 1);
    EXPECT_TRUE(outcome.StoppedByError);
    EXPECT_EQ(outcome.StopLineNumber, 2);
    // The stopping line is kept as written, with its leading tab. The first PORT has taken effect
    // and the third line has not, so the port stays out.prn.
    EXPECT_EQ(outcome.StopLine, u"\tgarbage here");
    EXPECT_EQ(outcome.Message, MessageCommandSyntax);
    EXPECT_EQ(LastErrorNumber, MessageCommandSyntax);
    EXPECT_EQ(commands->CommandPort, "out.prn");
    EXPECT_EQ(CommandRunStatus(outcome), CommandRunStopped);
    EXPECT_TRUE(log.Has("stopped at line 2"));
}

TEST_F(CommandFileRun, AFileThatCannotBeOpenedGivesItsMessage)
{
    // The second path is the home directory: it exists but cannot be read as a command file, and
    // it must give the same message as a missing one. The error number is zeroed for each path so
    // that the first result cannot pass for the second.
    for (const std::string& path : {testsupport::HomePath("missing.job"), testsupport::Home()}) {
        LastErrorNumber = 0;
        const TCommandFileOutcome outcome = commands->RunCommandFile(path.c_str(), 1);
        EXPECT_FALSE(outcome.Opened) << path;
        EXPECT_EQ(LastErrorNumber, MessageCommandFileUnreadable) << path;
        EXPECT_EQ(CommandRunStatus(outcome), CommandRunUnreadable);
    }
}

TEST_F(CommandFileRun, WithoutAClientNothingRuns)
{
    TCommandExecutor lone;
    const TCommandFileOutcome outcome = lone.RunCommandFile(Job("PORT x\n").c_str(), 1);
    // The file is opened before the client is found to be absent, so Opened is true while Ran is
    // false, and the PORT line leaves no trace.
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
        app.reset();
        MessageRouteTest::TearDown();
    }
    std::unique_ptr<lumoApp> app;
};

TEST_F(CommandFileApp, MissingFileIsReportedAndAnswersNonZero)
{
    TRunLogCapture log;
    const std::string path = testsupport::HomePath("missing.job");
    // The failure shows in four places: the returned status, one message box, the run log and the
    // outcome the application keeps after the call.
    EXPECT_EQ(app->RunCommandFile(path.c_str(), 1), CommandRunUnreadable);
    EXPECT_FALSE(CommandFileRunning);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(log.Has("cannot be opened"));
    EXPECT_EQ(app->GetLastCommandFileOutcome().Opened, false);
}

} // namespace
