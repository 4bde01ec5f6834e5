/*
 * Checks how command lines are split and how programs are started, waited for and ended through
 * the Windows process and shell calls. ProcessTest writes small shell scripts into the test's home
 * folder; these record what they receive in files there, and the tests read the files back.
 * CreateProcess gives handles to wait on, while WinExec and ShellExecute give none, so their tests
 * poll for the file unless the call itself waited for the handler. Several tests change PATH,
 * which the fixture puts back, and the failure tables build on the same fixture.
 */
#include "platform/win/shell/Process.h"

#include "platform/win/system/SystemInfo.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace process_test {

namespace {

// ---------------------------------------------------------------- command lines

struct SplitCase {
    const char* line;
    std::vector<std::string> items;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, FollowsTheWindowsRunTimeRules)
{
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().items);
}

// Backslashes before a quote count in pairs: in a\\\"b the first two give one backslash and the
// third makes the quote literal, so the item is a\"b. In "a\\" the pair gives one backslash and
// the quote then closes the item. Inside quotes, two quotes in a row give one.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplit,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"  prog\t a   b  ", {"prog", "a", "b"}},
        SplitCase{R"("C:\Program Files\Kavex\lcheck.exe" "C:\a b\Design.exe" x)",
                  {R"(C:\Program Files\Kavex\lcheck.exe)", R"(C:\a b\Design.exe)", "x"}},
        // The program name has no escapes: quotes only group.
        SplitCase{R"("C:\dir\"x y)", {R"(C:\dir\x)", "y"}},
        // Backslashes are literal unless they precede a quote.
        SplitCase{R"(p a\b\\c)", {"p", R"(a\b\\c)"}},
        SplitCase{R"(p a\"b)", {"p", R"(a"b)"}},
        SplitCase{R"(p a\\\"b)", {"p", R"(a\"b)"}},
        SplitCase{R"(p "a\\" b)", {"p", R"(a\)", "b"}},
        SplitCase{R"(p "a ""quoted"" word")", {"p", R"(a "quoted" word)"}},
        SplitCase{R"(p "" x)", {"p", "", "x"}},
        SplitCase{R"(p ab"c d"e)", {"p", "abc de"}},
        // Shell characters mean nothing.
        SplitCase{R"(p a;rm -rf $HOME `x` |y)", {"p", "a;rm", "-rf", "$HOME", "`x`", "|y"}}));

TEST(CommandLineSplit, ParametersHaveNoProgramName)
{
    // Passing false says that the line holds parameters alone, so the escape rules hold from the
    // first item on: \" gives a quote here, where in a program name it would end the quoted part.
    EXPECT_EQ(SplitCommandLine(R"("a\"b" c)", false), (std::vector<std::string>{R"(a"b)", "c"}));
}

// ---------------------------------------------------------------- processes

// Scripts that stand in for programs, and PATH restored after every test.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setenv may change the storage that getenv points to, so the value is copied into a
        // string.
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // Writes a shell script below the test's home folder and returns its full path. The mode is
    // set with chmod, so the umask does not alter it; 0644 gives a file that exists but may not be
    // run. Scripts that write to $KAVEX_HOME need that variable to name the same folder as
    // testsupport::Home(), where the tests look for the result.
    static std::string Script(const std::string& relative, const std::string& body, mode_t mode = 0755)
    {
        std::string path = testsupport::HomePath(relative);
        testsupport::WriteFile(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), mode);
        return path;
    }
    // A program that writes each argument in brackets, one per line, to
    // $KAVEX_HOME/<file> and ends with exit code 3.
    static std::string Recorder(const std::string& relative, const std::string& file = "args.txt")
    {
        // The arguments go to a ".part" file that is renamed at the end. WaitForFile looks only
        // for existence, so writing under the final name would let it read a half-written file.
        return Script(relative, "out=\"$KAVEX_HOME/" + file + ".part\"\n: > \"$out\"\n"
                                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                                "mv \"$out\" \"$KAVEX_HOME/" + file + "\"\nexit 3\n");
    }
    // Waits for a file that a started program writes.
    static std::string WaitForFile(const std::string& path)
    {
        // 500 rounds of 10 ms bound the wait to about five seconds.
        for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The text "(missing)" makes the caller's comparison fail with a readable message when the
        // file never came.
        return access(path.c_str(), F_OK) == 0 ? testsupport::ReadFile(path) : std::string("(missing)");
    }
    // Builds on the saved PATH and not the current one, so a second call replaces the first
    // folder. The rest of PATH stays reachable.
    void PrependPath(const std::string& folder) { setenv("PATH", (folder + ":" + savedPath).c_str(), 1); }

    std::string savedPath;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramUnchangedAndTheExitCodeComesBack)
{
    // "rec.exe" in a folder with a blank finds the program "rec".
    std::string rec = Recorder("my tools/rec");
    // The items c;d and $HOME stand outside double quotes and would be changed by a shell; that
    // they arrive as written shows that none is involved. The single quotes around x likewise stay
    // part of the argument.
    std::string line = "\"" + testsupport::Home() + "/my tools/rec.exe\" \"a b\" c;d \"say \\\"hi\\\"\" 'x' $HOME";
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcess(nullptr, line.c_str(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                              nullptr, &si, &pi))
        << GetLastError();
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    // The limit of ten seconds keeps a program that hangs from blocking the run; the exit code is
    // final only after this wait.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/args.txt"), "[a b]\n[c;d]\n[say \"hi\"]\n['x']\n[$HOME]\n");
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // A closed handle is no longer known, so closing it again fails.
    EXPECT_FALSE(CloseHandle(pi.hProcess));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessTest, WaitTimesOutAndTerminateSetsTheExitCode)
{
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcess(nullptr, "sleep 30", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The program sleeps for 30 seconds, so a wait of 50 ms has to run out. The thread handle
    // behaves alike, and its timeout of zero only asks for the state.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // A running process still answers the call with success; STILL_ACTIVE in the code is what
    // tells that it has not ended.
    EXPECT_EQ(code, STILL_ACTIVE);

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 7));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    // Far below the 30 seconds of the sleep, so the end came from TerminateProcess. Had that
    // failed, the endless wait would still return when the sleep was over, and this check would
    // report it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    // It has ended: it cannot be terminated again.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // A thread handle is no process handle.
    EXPECT_FALSE(TerminateProcess(pi.hThread, 0));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // Waiting on a closed handle fails at once and does not count as a timeout.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
}

TEST_F(ProcessTest, ClosingTheHandlesOfARunningProcessLeavesNoZombie)
{
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcess(nullptr, "sleep 0.2", nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Noted before the handles go, as the number is then the only way left to observe the process.
    pid_t pid = pid_t(pi.dwProcessId);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // Once it has ended it is reaped in the background: its entry disappears.
    std::string entry = "/proc/" + std::to_string(pid);
    // A process that has ended but was not reaped keeps its entry in /proc, so the entry's
    // disappearance proves the reaping. The wait is bounded to about five seconds.
    for (int i = 0; i < 500 && access(entry.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(access(entry.c_str(), F_OK), 0);
}

TEST_F(ProcessTest, WorkingFolderAndEnvironmentBlockAreTheChildsOwn)
{
    // The output path comes from $OUT and not $KAVEX_HOME, because the block below defines just
    // FOO and OUT.
    std::string where = Script("bin/where", "pwd > \"$OUT\"\nprintf '%s\\n' \"$FOO\" >> \"$OUT\"\n");
    std::string folder = testsupport::HomePath("work dir/x");
    // Takes "/x" off again, which leaves the folder with the blank in its name.
    folder = folder.substr(0, folder.size() - 2);
    std::string out = testsupport::Home() + "/where.txt";
    std::string block = "FOO=bar baz";
    // The terminators are appended as single characters, since appending a literal stops at its
    // first zero. The block is "FOO=bar baz", zero, "OUT=...", zero, and one more zero that ends
    // the list.
    block += '\0';
    block += "OUT=" + out;
    block += '\0';
    block += '\0';
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    // The program is given by its path alone, with a null command line.
    ASSERT_TRUE(CreateProcess(where.c_str(), nullptr, nullptr, nullptr, FALSE, 0, block.data(), folder.c_str(), &si,
                              &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The first line is the script's working folder, the second its FOO with the blank kept.
    EXPECT_EQ(testsupport::ReadFile(out), folder + "\nbar baz\n");
}

// The show state a starter gives reaches the program, and only that
// program: one started without a show state reads the default even when
// its starter had one.
TEST_F(ProcessTest, ShowStateReachesOnlyTheStartedProgram)
{
    // Each run is told by its first argument which file to write, and renames it when complete, so
    // that runs do not mix.
    std::string show = Script("bin/show", "printf '[%s]' \"$KAVEX_SHOW_WINDOW\" > \"$KAVEX_HOME/part.$1\"\n"
                                          "mv \"$KAVEX_HOME/part.$1\" \"$KAVEX_HOME/show.$1\"\n");
    // Gives this process a show state of its own. A child that merely inherited the environment
    // would print [7], which none of the cases below expects.
    setenv(StartupShowStateVariable, "7", 1);
    EXPECT_EQ(StartupShowState(), 7);
    struct Case {
        const char* name;
        DWORD flags;
        WORD show;
        const char* seen;
    };
    // Both cases set wShowWindow to 4, but it counts only together with STARTF_USESHOWWINDOW: the
    // first child sees 4, the second an empty variable.
    const Case cases[] = {{"given", STARTF_USESHOWWINDOW, 4, "[4]"}, {"flagless", 0, 4, "[]"}};
    for (const Case& c : cases) {
        STARTUPINFO si;
        si.dwFlags = c.flags;
        si.wShowWindow = c.show;
        PROCESS_INFORMATION pi;
        const std::string line = "\"" + show + "\" " + c.name;
        ASSERT_TRUE(CreateProcess(nullptr, line.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(testsupport::ReadFile(testsupport::HomePath(std::string("show.") + c.name)), c.seen) << c.name;
    }
    // WinExec reports success with a value above 31. SW_SHOWMINIMIZED is 2, which is what the
    // script writes.
    EXPECT_GT(WinExec(("\"" + show + "\" exec").c_str(), SW_SHOWMINIMIZED), 31u);
    EXPECT_EQ(WaitForFile(testsupport::HomePath("show.exec")), "[2]");
    // Empty, non-numeric and negative texts all read as the default.
    for (const char* value : {"", "x4", "-1"}) {
        setenv(StartupShowStateVariable, value, 1);
        EXPECT_EQ(StartupShowState(), SW_SHOWDEFAULT) << value;
    }
    // The fixture restores PATH alone, so this variable has to be removed here.
    unsetenv(StartupShowStateVariable);
    EXPECT_EQ(StartupShowState(), SW_SHOWDEFAULT);
}

struct StartFailure {
    const char* name;      // command line; {home} stands for the test's home folder
    LONG createError;      // last error of CreateProcess
    // WinExec reports failure in its return value, with numbers below 32.
    UINT winExecResult;
};

// Taking ProcessTest as base gives the parameterised cases its PATH handling and script helpers.
class StartFailures : public ProcessTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailures, AnswerTheWindowsErrors)
{
    testsupport::WriteFile(testsupport::HomePath("doc.txt"), "not a program");
    std::string line = GetParam().name;
    size_t at = line.find("{home}");
    if (at != std::string::npos)
        line.replace(at, 6, testsupport::Home());
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    EXPECT_FALSE(CreateProcess(nullptr, line.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Read before WinExec runs, because that call may set the last error anew.
    EXPECT_EQ(GetLastError(), DWORD(GetParam().createError));
    EXPECT_EQ(WinExec(line.c_str(), SW_SHOW), GetParam().winExecResult);
}

// A bare unknown name is a missing file, while an unknown folder is a missing path; for these two
// WinExec's result equals the error number. The text file and the blank line differ in their last
// error, yet WinExec answers 11 for both.
INSTANTIATE_TEST_SUITE_P(Cases, StartFailures,
                         ::testing::Values(StartFailure{"no-such-program-4711.exe /x", ERROR_FILE_NOT_FOUND, 2},
                                           StartFailure{"C:\\no\\such\\folder\\prog.exe", ERROR_PATH_NOT_FOUND, 3},
                                           StartFailure{"\"{home}/doc.txt\" a", ERROR_BAD_EXE_FORMAT, 11},
                                           StartFailure{"   ", ERROR_INVALID_PARAMETER, 11}));

TEST_F(ProcessTest, AMissingWorkingFolderIsRefused)
{
    STARTUPINFO si;
    PROCESS_INFORMATION pi;
    // sleep itself can be started, as other tests do, so the refusal is due to the folder.
    EXPECT_FALSE(CreateProcess(nullptr, "sleep 0", nullptr, nullptr, FALSE, 0, nullptr, "/no/such/folder", &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST_F(ProcessTest, WinExecFindsProgramsOnThePathWithoutTheirExtension)
{
    Recorder("bin/KDTool", "winexec.txt");
    PrependPath(testsupport::Home() + "/bin");
    // The ".exe" is dropped to find KDTool, but the case of the name has to match: "kdtool.exe"
    // finds nothing.
    EXPECT_EQ(FindProgram("KDTool.exe"), testsupport::Home() + "/bin/KDTool");
    EXPECT_EQ(FindProgram("kdtool.exe"), "");
    EXPECT_GT(WinExec("KDTool.exe one \"two three\"", SW_SHOW), 31u);
    // WinExec hands out no process to wait for, so the file tells when the program is done.
    EXPECT_EQ(WaitForFile(testsupport::Home() + "/winexec.txt"), "[one]\n[two three]\n");
}

TEST_F(ProcessTest, ProgramsThatMayNotBeRunAreNotFound)
{
    // Without execute permission the file is passed over although its folder comes first on PATH.
    // The lookup of sleep below shows that the search itself still works.
    Script("bin/plain", "exit 0\n", 0644);
    PrependPath(testsupport::Home() + "/bin");
    EXPECT_EQ(FindProgram("plain"), "");
    EXPECT_EQ(FindProgramOnPath("plain.exe"), "");
    EXPECT_NE(FindProgramOnPath("sleep"), "");
}

// ---------------------------------------------------------------- shell execute

TEST_F(ProcessTest, ShellExecuteRunsAProgramWithItsParameters)
{
    std::string rec = Recorder("my tools/rec", "shell.txt");
    std::string folder = testsupport::HomePath("work/x");
    folder = folder.substr(0, folder.size() - 2);
    // The program's path contains a blank and is passed without quotes, as it is a parameter of
    // its own. Quotes in the parameter text group as usual: the last item arrives as one argument
    // without them.
    HINSTANCE r = ShellExecute(nullptr, "open", rec.c_str(), "/LANG=ENG /RUN \"C:\\my labels\\a.lbl\"", folder.c_str(),
                               SW_SHOWNORMAL);
    EXPECT_GT(ShellExecuteResult(r), 32);
    EXPECT_EQ(WaitForFile(testsupport::Home() + "/shell.txt"), "[/LANG=ENG]\n[/RUN]\n[C:\\my labels\\a.lbl]\n");
}

TEST_F(ProcessTest, ShellExecuteOpensDocumentsAndAddressesWithTheDesktopHandler)
{
    // Placed first on PATH, the script takes the place of an installed xdg-open.
    Recorder("bin/xdg-open", "opened.txt");
    PrependPath(testsupport::Home() + "/bin");
    std::string doc = testsupport::HomePath("docs/it's a \"label\"; really.lbl");
    testsupport::WriteFile(doc, "x");
    // The handler exits with 3 (no handler tool): the call reports it.
    EXPECT_EQ(ShellExecuteResult(ShellExecute(nullptr, nullptr, doc.c_str(), "ignored", nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
    // Read without polling: the call has reported the handler's exit code, so the handler is done.
    // The parameters "ignored" do not reach it.
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/opened.txt"), "[" + doc + "]\n");

    // The same recording, but ending with exit code 0, so from here on the calls succeed.
    Script("bin/xdg-open", "printf '[%s]\\n' \"$@\" > \"$KAVEX_HOME/opened.txt\"\n");
    // A bare document name is looked up in the folder given, and the handler receives the full
    // path. Quotes, the blank and the semicolon pass through unchanged.
    EXPECT_GT(ShellExecuteResult(ShellExecute(nullptr, "open", "it's a \"label\"; really.lbl", nullptr,
                                              (testsupport::Home() + "/docs").c_str(), SW_SHOW)),
              32);
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/opened.txt"), "[" + doc + "]\n");
    // An address goes to the handler as one argument, with its blank and semicolon as written.
    EXPECT_GT(ShellExecuteResult(ShellExecute(nullptr, "open", "https://example.com/a b?c;d", nullptr, nullptr, 1)),
              32);
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/opened.txt"), "[https://example.com/a b?c;d]\n");
    EXPECT_GT(ShellExecuteResult(ShellExecute(nullptr, "explore", testsupport::Home().c_str(), nullptr, nullptr, 1)),
              32);
}

struct ShellFailure {
    const char* verb;
    const char* file; // {home} stands for the test's home folder
    bool withHandler;
    intptr_t result;
};

class ShellFailures : public ProcessTest, public ::testing::WithParamInterface<ShellFailure> {};

TEST_P(ShellFailures, AnswerTheShellErrors)
{
    Script("handler/xdg-open", "exit 0\n");
    testsupport::WriteFile(testsupport::HomePath("doc.txt"), "x");
    std::string empty = testsupport::HomePath("nothing/x");
    // PATH is replaced, not extended, so an xdg-open installed on the machine cannot be found. The
    // script still runs, because it names /bin/sh by its full path and exit is built into the
    // shell.
    setenv("PATH", GetParam().withHandler ? (testsupport::Home() + "/handler").c_str() : empty.c_str(), 1);
    std::string file = GetParam().file;
    size_t at = file.find("{home}");
    if (at != std::string::npos)
        file.replace(at, 6, testsupport::Home());
    EXPECT_EQ(ShellExecuteResult(ShellExecute(nullptr, GetParam().verb, file.c_str(), nullptr, nullptr, SW_SHOW)),
              GetParam().result);
}

// The folder decides between a missing file and a missing path, and an empty name counts as a
// missing file. "print", and "explore" on something that is no folder, have no association even
// with a handler. The last two rows differ only in the handler; the final one is the success case,
// with 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFailures,
    ::testing::Values(ShellFailure{"open", "{home}/missing.txt", true, SE_ERR_FNF},
                      ShellFailure{"open", "{home}/no/such/folder/x.txt", true, SE_ERR_PNF},
                      ShellFailure{"open", "", true, SE_ERR_FNF},
                      ShellFailure{"print", "{home}/doc.txt", true, SE_ERR_NOASSOC},
                      ShellFailure{"explore", "{home}/doc.txt", true, SE_ERR_NOASSOC},
                      ShellFailure{"open", "{home}/doc.txt", false, SE_ERR_NOASSOC},
                      ShellFailure{"open", "{home}/doc.txt", true, 42}));

} // namespace

}  // namespace process_test
