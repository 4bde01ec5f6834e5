// The command-line analysis of program entry: flags from option tokens,
// what is left for the post-start command, the run log option, SingleUse,
// and the hand-over to the application.
#include "designer/ui/shell/ProgramMain.h"

#include "designer/model/services/AppException.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/shell/OleRegistration.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/win/shell/CrashHandler.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/SettingsTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace program_main_test {

namespace {

using Args = std::vector<std::string>;

// ---------------------------------------------------------------- flags
struct FlagCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Args arguments; // after the program path
    bool silent;
    bool automation;
    bool noLumo;
    // The expected code in capitals, or an empty string when no language is taken from the
    // arguments.
    const char* language;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FlagCase; without it a failing row is printed as raw bytes.
void PrintTo(const FlagCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture itself resets nothing, so the globals are checked in rows that expect false as well:
// noLumoOtherCase follows noLumo, and NoLumoFlag has to read false again there.
class CommandLineFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CommandLineFlags, SetTheStartupFlags)
{
    const FlagCase& c = GetParam();
    // The rows leave out the program path, which AnalyseCommandLine expects as element zero, so it
    // is put in front here.
    Args arguments{"Design"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TStartupDecision d = AnalyseCommandLine(arguments);

    EXPECT_EQ(d.Silent, c.silent);
    EXPECT_EQ(d.AutomationMode, c.automation);
    // Shares the automation column: no row tells a start by OLE apart from automation mode.
    EXPECT_EQ(d.StartedByOle, c.automation);
    EXPECT_EQ(d.NoLumoFlag, c.noLumo);
    EXPECT_EQ(d.CommandLineLanguage, c.language);
    EXPECT_FALSE(d.Finished);
    EXPECT_FALSE(d.RegistrationRun);
    // The globals carry the same decision.
    EXPECT_EQ(DeskTop.Silent, c.silent);
    EXPECT_EQ(AutomationMode, c.automation);
    EXPECT_EQ(NoLumoFlag, c.noLumo);
    EXPECT_EQ(DeskTop.CommandLineLanguage, c.language);
    // ArgumentList keeps the program path in front, unlike the decision's CommandLine, which
    // starts with the first real argument.
    EXPECT_EQ(ArgumentList, arguments);
}

// The rows pin the matching rules. "/SILENT" counts in capitals, but "-nolumo" only in exactly
// this spelling. A language is cut to three letters and put in capitals, so "Danish" gives "DAN",
// while "de" is too short and gives nothing; of two languages the first wins. The limit rows
// differ by one character: after a file argument of 250 characters (246 + 4) the language is still
// found, after one of 251 it is not.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineFlags,
    ::testing::Values(
        FlagCase{"none", {}, false, false, false, ""},
        FlagCase{"automation", {"/Automation"}, true, true, false, ""},
        FlagCase{"automationPrefix", {"-automationServer"}, true, true, false, ""},
        FlagCase{"embeddingThenOption", {"-Embedding", "/silent"}, true, true, false, ""},
        FlagCase{"silent", {"/SILENT"}, true, false, false, ""},
        FlagCase{"noLumo", {"-nolumo"}, false, false, true, ""},
        FlagCase{"noLumoOtherCase", {"-NoLumo"}, false, false, false, ""},
        FlagCase{"noLumoLonger", {"-nolumox"}, false, false, false, ""},
        FlagCase{"language", {"/LANG=deu"}, false, false, false, "DEU"},
        FlagCase{"languageLowerWithFile", {"-lang=fra", "a.lbl"}, false, false, false, "FRA"},
        FlagCase{"languageLonger", {"/LANG=Danish"}, false, false, false, "DAN"},
        FlagCase{"languageTwoLetters", {"/lang=de", "a.lbl"}, false, false, false, ""},
        FlagCase{"languageFirstOnly", {"/LANG=ita", "-LANG=esp"}, false, false, false, "ITA"},
        FlagCase{"languageWithinLimit", {std::string(246, 'a') + ".lbl", "/LANG=nld"}, false, false, false, "NLD"},
        FlagCase{"languageBeyondLimit", {std::string(247, 'a') + ".lbl", "/LANG=nld"}, false, false, false, ""},
        // Command-file runs: a ".job" file together with option i or x.
        FlagCase{"jobWithI", {"orders.job", "-i"}, true, false, false, ""},
        FlagCase{"jobWithX", {"/X", "C:\\Jobs\\ORDERS.JOB"}, true, false, false, ""},
        FlagCase{"jobAlone", {"orders.job"}, false, false, false, ""},
        // Paths are never read as options.
        FlagCase{"pathWithJobAndDashI", {"C:\\jobs\\price-info.lbl"}, false, false, false, ""},
        FlagCase{"unixPathWithJobAndDashI", {"/srv/jobs/-i/a.lbl"}, false, false, false, ""},
        FlagCase{"unixPathLooksLikeOption", {"/silent/a.lbl"}, false, false, false, ""},
        FlagCase{"pathWithLangText", {"C:\\x-LANG=deu\\a.lbl"}, false, false, false, ""},
        FlagCase{"jobFolderWithOptionI", {"C:\\my.job.d\\a.lbl", "-i"}, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- post-start requests
struct RequestCase {
    const char* name;
    Args arguments;
    // Depends on the order: "-p" before the label asks for printing, "-p" after it does not.
    bool print;
    bool restart;
    bool dde;
    // 0 without a command-file run, 1 for a job file with option i, 2 for one with option x.
    int commandFileMode;
    const char* commandFile;
    // Arguments ending in .lbl or .lbt in any case, in the order given and with their spelling
    // kept.
    Args labels;
    Args stocks;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostStartRequests : public ::testing::TestWithParam<RequestCase> {};

// Works on whole arguments, so an option's text inside a path must not count: "C:\x -p y\a.lbl" is
// one label file and no print request.
TEST_P(PostStartRequests, AreReadFromWholeArguments)
{
    const RequestCase& c = GetParam();
    Args arguments{"Design"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    TStartupDecision d = AnalyseCommandLine(arguments);
    EXPECT_EQ(d.PrintRequest, c.print);
    EXPECT_EQ(d.RestartRequest, c.restart);
    EXPECT_EQ(d.DdeStart, c.dde);
    EXPECT_EQ(d.CommandFileMode, c.commandFileMode);
    EXPECT_EQ(d.CommandFile, c.commandFile);
    EXPECT_EQ(d.LabelFiles, c.labels);
    EXPECT_EQ(d.StockFiles, c.stocks);
}

// Each file goes to one list by its extension, wherever it stands among the options: "run.job",
// "a.lbl", "/x" gives mode 2, the command file and one label. A second job file is dropped and
// does not turn up among the labels. A folder named "my.job" does not make its label a command
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, PostStartRequests,
    ::testing::Values(
        RequestCase{"printLabel", {"-p", "a.lbl"}, true, false, false, 0, "", {"a.lbl"}, {}},
        RequestCase{"printLast", {"a.lbl", "-p"}, false, false, false, 0, "", {"a.lbl"}, {}},
        RequestCase{"pathWithDashP", {"C:\\x -p y\\a.lbl"}, false, false, false, 0, "", {"C:\\x -p y\\a.lbl"}, {}},
        RequestCase{"pathWithJob", {"C:\\my.job\\a.lbl"}, false, false, false, 0, "", {"C:\\my.job\\a.lbl"}, {}},
        RequestCase{"twoLabels", {"a.LBL", "My Labels/b.lbt"}, false, false, false, 0, "", {"a.LBL", "My Labels/b.lbt"}, {}},
        RequestCase{"jobAndLabel", {"run.job", "a.lbl", "/x"}, false, false, false, 2, "run.job", {"a.lbl"}, {}},
        RequestCase{"firstJobOnly", {"-i", "one.job", "two.job"}, false, false, false, 1, "one.job", {}, {}},
        RequestCase{"restart", {"/restartmanager"}, false, true, false, 0, "", {}, {}},
        RequestCase{"stockAndDde", {"b.stk", "/dde"}, false, false, true, 0, "", {}, {"b.stk"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- run log
TEST(ProgramEntryLog, OptionLogSwitchesTheRunLogOnInTheProgramFolder)
{
    // The program lies in a subfolder, so the expected log path shows that the folder is taken
    // from argument zero and not from the home folder.
    const std::string program = testsupport::HomePath("bin/Design");
    testsupport::WriteFile(program, "");
    TStartupDecision d = AnalyseCommandLine({program, "/log", "a.lbl"});

    const std::string expected = testsupport::HomePath("bin/LUMORUN.LOG");
    EXPECT_EQ(d.RunLogFile, expected);
    EXPECT_EQ(RunLogFileName, expected);
    const std::string log = testsupport::ReadFile(expected);
    EXPECT_NE(log.find("LOG FILE BEGIN\r\n"), std::string::npos);
    // The version and build are written out here, so this line has to change together with the
    // program's version.
    EXPECT_NE(log.find("Program version: 2.5.0 Build: 9348\r\n"), std::string::npos);
    EXPECT_NE(log.find(".Arguments added\r\n"), std::string::npos);
    EXPECT_NE(log.find(".CommandLine pre-processed\r\n"), std::string::npos);
    // The file argument is left for the post-start command.
    EXPECT_EQ(d.LabelFiles, Args{"a.lbl"});
    // The option stays in CommandLine although it has already been acted on; only the program path
    // is removed.
    EXPECT_EQ(d.CommandLine, (Args{"/log", "a.lbl"}));
}

TEST(ProgramEntryLog, OnlyTheWholeOptionLogCounts)
{
    // Covers text after "log" and text before it, with both option signs, so neither a prefix nor
    // a suffix match would pass.
    for (const char* option : {"/logfile", "-LOGS", "/relog"}) {
        TStartupDecision d = AnalyseCommandLine({testsupport::HomePath("Design"), option});
        EXPECT_TRUE(d.RunLogFile.empty()) << option;
        EXPECT_TRUE(RunLogFileName.empty()) << option;
    }
    // The counterpart to the loop: case is ignored as long as the whole word matches.
    TStartupDecision d = AnalyseCommandLine({testsupport::HomePath("Design"), "-LoG"});
    EXPECT_FALSE(d.RunLogFile.empty());
}

// ---------------------------------------------------------------- language table
TEST(ProgramEntryLanguage, AutomationReadsTheLanguageTable)
{
    settingstest::Put(HKEY_CURRENT_USER, SectionLanguage, "Number of languages", settingstest::D(2));
    // Names are numbered from 1 in the registry but from 0 in LanguageNames, so "Language2" is
    // expected at index 1.
    settingstest::Put(HKEY_CURRENT_USER, SectionLanguage, "Language2", settingstest::T("DEUTSCH"));
    // Starts from zero so that the plain start below can show that it leaves the table unread,
    // although the registry holds a count of 2.
    DeskTop.LanguageCount = 0;
    AnalyseCommandLine({"Design"});
    EXPECT_EQ(DeskTop.LanguageCount, 0); // left for the start-up sequence
    AnalyseCommandLine({"Design", "/Automation"});
    EXPECT_EQ(DeskTop.LanguageCount, 2);
    EXPECT_EQ(DeskTop.LanguageNames[1], "DEUTSCH");
}

// ---------------------------------------------------------------- SingleUse
TEST(ProgramEntrySingleUse, IsReadFromTheMachinesSpecialSection)
{
    settingstest::Put(HKEY_LOCAL_MACHINE, SectionSpecial, "SingleUse", settingstest::D(1));
    TStartupDecision d = AnalyseCommandLine({"Design"});
    EXPECT_TRUE(d.SingleUse);
    EXPECT_TRUE(DeskTop.SingleUse);
    // An assertion that stops the test, because the next line dereferences Registrar.
    ASSERT_TRUE(Registrar);
    EXPECT_EQ(RegListValue(Registrar->GetAppRegistration(), "usage"), "1");
}

TEST(ProgramEntrySingleUse, RegistrationRunWritesItIntoTheMachineSection)
{
    // The machine's settings key exists (an installation made it) but holds
    // no "SingleUse" yet: a registration run stores the value read.
    settingstest::Put(HKEY_LOCAL_MACHINE, SectionSpecial, "Other", settingstest::D(5));
    TStartupDecision d = AnalyseCommandLine({"Design", "/RegServer"});
    EXPECT_TRUE(d.MachineKeyWritable);
    // The missing value is read as 0, and that 0 is what the run stores.
    EXPECT_EQ(settingstest::Get(HKEY_LOCAL_MACHINE, SectionSpecial, "SingleUse"), "dword:0");
}

TEST(ProgramEntrySingleUse, UnregistrationRunNeitherReadsNorWritesIt)
{
    // The stored 1 would turn SingleUse on if it were read, so false in the decision shows that
    // the run passed it by.
    settingstest::Put(HKEY_LOCAL_MACHINE, SectionSpecial, "SingleUse", settingstest::D(1));
    TStartupDecision d = AnalyseCommandLine({"Design", "/UnregServer"});
    EXPECT_FALSE(d.SingleUse);
}

// ---------------------------------------------------------------- ProgramMain
class ProgramMainRun : public ::testing::Test {
protected:
    // Undoes the process-wide state that a run of ProgramMain or a test body sets. The message box
    // hooks capture locals of the test by reference, so they must not outlive it.
    void TearDown() override
    {
        RemoveCrashHandler();
        UnregisterApplicationRestart();
        SetMessageBoxHook(nullptr);
        RunLogFileName.clear();
        DeskTop.Silent = false;
        LastErrorNumber = 0;
    }
};

TEST_F(ProgramMainRun, HandsTheDecisionToTheApplicationAndReturnsItsResult)
{
    bool splashRead = false;
    Args seen;
    TProgramHooks hooks;
    hooks.ReadSplashSettings = [&] { splashRead = true; };
    hooks.RunApplication = [&](const TStartupDecision& d) {
        // Copied out, because the check comes after the run has ended.
        seen = d.CommandLine;
        return 7;
    };
    // ProgramMain takes writable char pointers, so the arguments live in std::string objects that
    // last until the call returns.
    std::string program = "Design";
    std::string silent = "/silent";
    std::string file = "a.lbl";
    char* argv[] = {program.data(), silent.data(), file.data()};
    // 7 is neither the 0 of a registration run nor the -1 of an escaped exception, so it can only
    // come from the hook.
    EXPECT_EQ(ProgramMain(3, argv, hooks), 7);
    EXPECT_TRUE(splashRead);
    EXPECT_EQ(seen, (Args{"/silent", "a.lbl"}));
    EXPECT_EQ(ProgramPath, "Design");
    EXPECT_TRUE(DeskTop.Silent);
    // The restart is registered with the session manager, and the crash
    // handler writes its report all the same.
    EXPECT_FALSE(RestartCommand().empty());
    EXPECT_EQ(CrashReportPath(), (std::filesystem::path(TempFolder()) / "UAELog.txt").string());
}

TEST_F(ProgramMainRun, RegistrationRunEndsWithZeroWithoutTheApplication)
{
    bool ran = false;
    TProgramHooks hooks;
    hooks.RunApplication = [&](const TStartupDecision&) {
        ran = true;
        // Never expected as a result: a 5 from ProgramMain would mean that the application was
        // started.
        return 5;
    };
    EXPECT_EQ(ProgramMain({"Design", "/RegServer"}, hooks), 0);
    EXPECT_EQ(ProgramMain({"Design", "-unregserver"}, hooks), 0);
    EXPECT_FALSE(ran);
}

TEST_F(ProgramMainRun, AnEscapingExceptionIsShownAndGivesMinusOne)
{
    std::vector<TMessageBoxRecord> boxes;
    // Stands in for the real box: it records the call and answers IDOK at once, so the test does
    // not wait for a user.
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    TProgramHooks hooks;
    // The return type must be spelled out: a lambda that only throws would be deduced as void and
    // would not convert to a hook returning int.
    hooks.RunApplication = [](const TStartupDecision&) -> int { throw TXApplicationError("no printer"); };
    EXPECT_EQ(ProgramMain({"Design"}, hooks), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Exception");
    EXPECT_EQ(boxes[0].text, u"no printer");
    // The mask leaves only the button set, so an icon flag in the type does not matter here.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
}

// ---------------------------------------------------------------- silent runs

struct SilentRunCase {
    const char* name;
    Args arguments;
    bool silent;
};

void PrintTo(const SilentRunCase& c, std::ostream* os)
{
    *os << c.name;
}

// ProgramMainRun already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. The clean-up in TearDown is inherited.
class SilentRun : public ProgramMainRun, public ::testing::WithParamInterface<SilentRunCase> {};

// Every run without user interface shows no message box from its start to
// its end: the box goes to the run log and the last-error record.
TEST_P(SilentRun, ShowsNoMessageBox)
{
    const SilentRunCase& c = GetParam();
    std::vector<TMessageBoxRecord> boxes;
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });
    const std::string logFile = testsupport::HomePath("LUMORUN.LOG");
    bool silentDuringRun = false;
    TProgramHooks hooks;
    hooks.RunApplication = [&](const TStartupDecision&) {
        // No row has the log option, so the hook names the log itself before raising the box;
        // otherwise there would be no file to look in.
        RunLogFileName = logFile;
        // Has to be read inside the run, because SilentMode is expected to be off again once
        // ProgramMain returns.
        silentDuringRun = SilentMode;
        MessageBox(nullptr, "Section: Export0\r\nLimitation: Paper\r\n", "Unknown Limitation", MB_OK);
        return 0;
    };
    Args arguments{"Design"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(ProgramMain(arguments, hooks), 0);
    EXPECT_EQ(silentDuringRun, c.silent);
    EXPECT_FALSE(SilentMode);
    EXPECT_EQ(boxes.size(), c.silent ? 0u : 1u);
    // In rows that show the box the log may not exist at all, which counts as an empty log.
    const std::string log = std::filesystem::exists(logFile) ? testsupport::ReadFile(logFile) : std::string();
    if (c.silent) {
        // The log entry is one line: the carriage return and the line feed each become a space,
        // hence the two spaces after "Export0". LastErrorText below keeps the line breaks, and the
        // caption goes to LastErrorDetail.
        EXPECT_NE(log.find("Message not shown (silent run): Unknown Limitation: Section: Export0  Limitation: Paper"),
                  std::string::npos)
            << log;
        EXPECT_EQ(LastErrorNumber, SilentMessageBoxNumber);
        EXPECT_EQ(LastErrorText, "Section: Export0\r\nLimitation: Paper\r\n");
        EXPECT_EQ(LastErrorDetail, "Unknown Limitation");
    } else {
        EXPECT_EQ(log.find("Message not shown"), std::string::npos);
    }
}

// A job file alone is an ordinary start that shows its boxes; it takes option x or i to make the
// run silent.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentRun,
    ::testing::Values(SilentRunCase{"SilentOption", {"-silent"}, true},
                      SilentRunCase{"CommandFileWithX", {"-x", "run.job"}, true},
                      SilentRunCase{"CommandFileWithI", {"/i", "run.job"}, true},
                      SilentRunCase{"Automation", {"-Automation"}, true},
                      SilentRunCase{"Embedding", {"/embedding"}, true},
                      SilentRunCase{"CommandFileAlone", {"run.job"}, false},
                      SilentRunCase{"PlainStart", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace program_main_test
