/*
 * Checks the crash handler on two levels: tables that call its code and name lookups directly, and
 * child processes that install it and really crash. A child shares only the file system with its
 * parent, so the parent learns the outcome from the wait status and from UAELog.txt in the temp
 * folder. CrashInChild therefore has to run first, then ReportLines splits the log, and
 * CheckReport matches one report at a given line offset. Line counts are compared exactly, so a
 * test needs a log with no earlier reports in it. The last test installs the handler in the test
 * process itself and removes it again.
 */
#include "platform/win/shell/CrashHandler.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/ErrorCodes.h"
#include "platform/win/shell/Modules.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace crash_handler_test {

namespace {

// ---------------------------------------------------------------- codes and names

struct NameCase {
    DWORD code;
    const char* name;
};

class ExceptionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExceptionNames, AreTheShortWindowsNames)
{
    // EXPECT_STREQ tells a null pointer from an empty string, so a code without a name has to give
    // "", as the rows for 0xC0000135 and 0 demand.
    EXPECT_STREQ(ExceptionCodeName(GetParam().code), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExceptionNames,
    ::testing::Values(NameCase{0x80000001, "GUARD_PAGE"}, NameCase{0x80000002, "DATATYPE_MISALIGNMENT"},
                      NameCase{0x80000003, "BREAKPOINT"}, NameCase{0x80000004, "SINGLE_STEP"},
                      NameCase{0xC0000005, "ACCESS_VIOLATION"}, NameCase{0xC0000006, "IN_PAGE_ERROR"},
                      NameCase{0xC0000008, "INVALID_HANDLE"}, NameCase{0xC000001D, "ILLEGAL_INSTRUCTION"},
                      NameCase{0xC0000025, "NONCONTINUABLE_EXCEPTION"}, NameCase{0xC0000026, "INVALID_DISPOSITION"},
                      NameCase{0xC000008C, "ARRAY_BOUNDS_EXCEEDED"}, NameCase{0xC000008D, "FLT_DENORMAL_OPERAND"},
                      NameCase{0xC000008E, "FLT_DIVIDE_BY_ZERO"}, NameCase{0xC000008F, "FLT_INEXACT_RESULT"},
                      NameCase{0xC0000090, "FLT_INVALID_OPERATION"}, NameCase{0xC0000091, "FLT_OVERFLOW"},
                      NameCase{0xC0000092, "FLT_STACK_CHECK"}, NameCase{0xC0000093, "FLT_UNDERFLOW"},
                      NameCase{0xC0000094, "INT_DIVIDE_BY_ZERO"}, NameCase{0xC0000095, "INT_OVERFLOW"},
                      NameCase{0xC0000096, "PRIV_INSTRUCTION"}, NameCase{0xC00000FD, "STACK_OVERFLOW"},
                      NameCase{0x40000015, "FATAL_APP_EXIT"}, NameCase{0xC0000135, ""}, NameCase{0, ""}));

struct SignalCase {
    int signal;
    int signalCode;
    // Passed on as the fault address; in this table it only matters for SIGSEGV, where its
    // distance from the stack pointer decides the code.
    uintptr_t data;
    DWORD code;
};

class SignalCodes : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalCodes, MapToWindowsExceptionCodes)
{
    // The stack overflow row faults at 0x7FFD0000FFF8, 8 bytes below this stack pointer. Address 0
    // carries the same SEGV_MAPERR but is far away, so it stays an access violation.
    const uintptr_t sp = 0x7FFD00010000;
    EXPECT_EQ(CrashExceptionCode(GetParam().signal, GetParam().signalCode, GetParam().data, sp), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalCodes,
    ::testing::Values(SignalCase{SIGSEGV, SEGV_MAPERR, 0, EXCEPTION_ACCESS_VIOLATION},
                      SignalCase{SIGSEGV, SEGV_ACCERR, 0x401000, EXCEPTION_ACCESS_VIOLATION},
                      SignalCase{SIGSEGV, SEGV_MAPERR, 0x7FFD0000FFF8, EXCEPTION_STACK_OVERFLOW},
                      SignalCase{SIGBUS, BUS_ADRALN, 0, EXCEPTION_DATATYPE_MISALIGNMENT},
                      SignalCase{SIGBUS, BUS_ADRERR, 0, EXCEPTION_IN_PAGE_ERROR},
                      SignalCase{SIGFPE, FPE_INTDIV, 0, EXCEPTION_INT_DIVIDE_BY_ZERO},
                      SignalCase{SIGFPE, FPE_INTOVF, 0, EXCEPTION_INT_OVERFLOW},
                      SignalCase{SIGFPE, FPE_FLTDIV, 0, EXCEPTION_FLT_DIVIDE_BY_ZERO},
                      SignalCase{SIGFPE, FPE_FLTOVF, 0, EXCEPTION_FLT_OVERFLOW},
                      SignalCase{SIGFPE, FPE_FLTUND, 0, EXCEPTION_FLT_UNDERFLOW},
                      SignalCase{SIGFPE, FPE_FLTRES, 0, EXCEPTION_FLT_INEXACT_RESULT},
                      SignalCase{SIGFPE, FPE_FLTINV, 0, EXCEPTION_FLT_INVALID_OPERATION},
                      SignalCase{SIGFPE, FPE_FLTSUB, 0, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
                      SignalCase{SIGILL, ILL_ILLOPN, 0, EXCEPTION_ILLEGAL_INSTRUCTION},
                      SignalCase{SIGILL, ILL_PRVOPC, 0, EXCEPTION_PRIV_INSTRUCTION},
                      SignalCase{SIGABRT, SI_TKILL, 0, STATUS_FATAL_APP_EXIT}));

// ---------------------------------------------------------------- reports of real crashes

enum class Crash { NullWrite, DivideByZero, Trap, Abort, TruncatedMapping, StackOverflow };

volatile int g_zero = 0;
volatile int g_one = 1;
std::string g_marker; // the file the handler installed before ours writes to
// At INT_MAX the depth test in Recurse holds until the stack runs out; volatile keeps the compiler
// from seeing that the recursion has no practical end.
volatile int g_depth = INT_MAX;

[[gnu::noinline]] int Recurse(int depth)
{
    volatile char frame[4096];
    // Each frame takes a little over 4 KiB and is written to, so the stack is touched step by step
    // and the fault comes close to the stack pointer instead of far beyond it.
    frame[0] = char(depth);
    // The addition after the call leaves work for this frame, so the recursion can't be turned
    // into a loop that uses no stack.
    if (depth < g_depth)
        return Recurse(depth + 1) + frame[0];
    return frame[0];
}

void CrashNow(Crash kind)
{
    switch (kind) {
    case Crash::NullWrite:
        *static_cast<volatile int*>(nullptr) = 1;
        break;
    case Crash::DivideByZero: {
        // Both operands unknown to the compiler, so a real division runs.
        volatile int r = g_one / g_zero;
        (void)r;
        break;
    }
    case Crash::Trap:
        // Doesn't return, and neither does abort below, so these two cases need no break.
        __builtin_trap();
    case Crash::Abort:
        std::abort();
    case Crash::TruncatedMapping: {
        // The file is cut to zero length, yet mapping a page of it succeeds. Reading that page,
        // which lies wholly past the end of the file, raises SIGBUS rather than SIGSEGV. If the
        // mapping fails, nothing crashes and the child ends with 91.
        int fd = open((TempFolder() + "/empty.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        auto* p = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (p != MAP_FAILED)
            (void)p[0];
        break;
    }
    case Crash::StackOverflow:
        Recurse(0);
        break;
    }
}

// Runs a child that installs the handler (after a handler of its own when
// chained is set) and crashes; answers how it ended.
int CrashInChild(Crash kind, bool chained = false)
{
    // The crash and the changed signal handlers stay in the child, so the test process goes on
    // unharmed.
    pid_t child = fork();
    if (child == 0) {
        // No core files are left behind; the child still counts as ended by a signal.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        if (chained) {
            struct sigaction own {};
            // A global, because a lambda used as a plain signal handler can't capture. Only the
            // child's copy is set, so the parent builds the path again.
            g_marker = testsupport::Home() + "/chained.txt";
            own.sa_handler = [](int) {
                // Appending makes a second call visible: the file would then hold two lines and
                // the exact comparison would fail.
                int fd = open(g_marker.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                if (fd >= 0 && write(fd, "called\n", 7) == 7)
                    close(fd);
            };
            // Has to come before InstallCrashHandler, which can only pass the signal on to a
            // handler that is already in place.
            sigaction(SIGSEGV, &own, nullptr);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the test process. Exit
        // code 90 means the install failed, 91 that the crash didn't happen; the raw status shows
        // them as 23040 and 23296.
        if (!InstallCrashHandler())
            _exit(90);
        CrashNow(kind);
        _exit(91);
    }
    int status = 0;
    // Waiting for the end also ensures the report is complete before the log is read.
    waitpid(child, &status, 0);
    return status;
}

std::vector<std::string> ReportLines()
{
    std::string text = testsupport::ReadFile(TempFolder() + "/UAELog.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\r\nb" this yields "a" and leaves start at 3 of 4, so the unfinished "b" is dropped
    // and the size check below fails.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// Must equal the number of patterns in CheckReport; it is also the offset of a second report in
// the log.
constexpr size_t kReportLines = 17;

// Checks one report's layout; answers its exception code line and module.
void CheckReport(const std::vector<std::string>& lines, size_t first, const std::string& codeLine,
                 std::string* module)
{
    // A failed ASSERT leaves only this function, with module still empty. ASSERT also requires a
    // void function, hence the out parameter.
    ASSERT_GE(lines.size(), first + kReportLines);
    const std::string hex16 = "[0-9A-F]{16}";
    // Each pattern must match its whole line. codeLine is used as a regular expression too, so it
    // may hold no special characters.
    const std::vector<std::string> patterns = {
        "// =====================================================",
        "// Exception Report ",
        codeLine,
        "Fault address:  (" + hex16 + ") ([0-9A-F]{2}):([0-9A-F]{8,}) (.+)",
        "",
        "Registers:",
        "RAX:" + hex16,
        "RBX:" + hex16,
        "RCX:" + hex16,
        "RDX:" + hex16,
        "RSI:" + hex16,
        "RDI:" + hex16,
        "CS:RIP:0033:(" + hex16 + ")",
        "SS:RSP:[0-9A-F]{4}:" + hex16 + "  RBP:" + hex16,
        "DS:[0-9A-F]{4}  ES:[0-9A-F]{4}  FS:[0-9A-F]{4}  GS:[0-9A-F]{4}",
        "Flags:[0-9A-F]{8}",
        "",
    };
    std::smatch fault, rip;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::string& line = lines[first + i];
        EXPECT_TRUE(std::regex_match(line, std::regex(patterns[i]))) << "line " << i + 1 << ": " << line;
    }
    // The loop above keeps no captures, so the fault line (index 3) and the RIP line (index 12)
    // are matched again; ASSERT stops before empty captures are read.
    ASSERT_TRUE(std::regex_match(lines[first + 3], fault, std::regex(patterns[3])));
    ASSERT_TRUE(std::regex_match(lines[first + 12], rip, std::regex(patterns[12])));
    // The fault address is the faulting instruction, inside a segment of its module.
    EXPECT_EQ(fault[1].str(), rip[1].str());
    EXPECT_NE(fault[2].str(), "00");
    *module = fault[4].str();
}

struct CrashCase {
    Crash kind;
    int signal;
    const char* codeLine;
    bool inProgram; // the faulting instruction is in the test program itself
};

class CrashReports : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReports, AreAppendedInTheReportLayoutAndTheSignalStillEndsTheProgram)
{
    const CrashCase& c = GetParam();
    int status = CrashInChild(c.kind);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    // The handler must not swallow the signal or end the program with another one.
    EXPECT_EQ(WTERMSIG(status), c.signal);
    std::vector<std::string> lines = ReportLines();
    EXPECT_EQ(lines.size(), kReportLines);
    std::string module;
    CheckReport(lines, 0, c.codeLine, &module);
    // abort raises its signal from inside the C library, so for that case only an absolute module
    // path is required.
    if (c.inProgram)
        EXPECT_EQ(module, ProgramFilePath());
    else
        EXPECT_EQ(module[0], '/');
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashReports,
    ::testing::Values(CrashCase{Crash::NullWrite, SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION", true},
                      CrashCase{Crash::DivideByZero, SIGFPE, "Exception code: C0000094 INT_DIVIDE_BY_ZERO", true},
                      CrashCase{Crash::Trap, SIGILL, "Exception code: C000001D ILLEGAL_INSTRUCTION", true},
                      CrashCase{Crash::Abort, SIGABRT, "Exception code: 40000015 FATAL_APP_EXIT", false},
                      CrashCase{Crash::TruncatedMapping, SIGBUS, "Exception code: C0000006 IN_PAGE_ERROR", true},
                      CrashCase{Crash::StackOverflow, SIGSEGV, "Exception code: C00000FD STACK_OVERFLOW", true}));

TEST(CrashReport, TwoCrashesInTwoRunsGiveTwoReportsOldestFirst)
{
    CrashInChild(Crash::DivideByZero);
    CrashInChild(Crash::NullWrite);
    std::vector<std::string> lines = ReportLines();
    // Two reports make 34 lines, the second starting at index 17; a handler that overwrote the log
    // would leave 17.
    ASSERT_EQ(lines.size(), 2 * kReportLines) << testsupport::ReadFile(TempFolder() + "/UAELog.txt");
    std::string module;
    CheckReport(lines, 0, "Exception code: C0000094 INT_DIVIDE_BY_ZERO", &module);
    CheckReport(lines, kReportLines, "Exception code: C0000005 ACCESS_VIOLATION", &module);
}

TEST(CrashReport, TheHandlerInstalledBeforeIsCalledToo)
{
    int status = CrashInChild(Crash::NullWrite, true);
    // The earlier handler simply returns, and the signal must still end the child.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/chained.txt"), "called\n");
    EXPECT_EQ(ReportLines().size(), kReportLines);
}

TEST(CrashReport, InstallingAndRemovingInThisProcess)
{
    struct sigaction before {};
    // With a null new action, sigaction only reads the current one.
    sigaction(SIGSEGV, nullptr, &before);
    ASSERT_TRUE(InstallCrashHandler());
    EXPECT_EQ(CrashReportPath(), TempFolder() + "/UAELog.txt");
    // A second install must succeed without taking the crash handler itself for the earlier one,
    // or the removal below wouldn't bring back the original SIGSEGV handler.
    EXPECT_TRUE(InstallCrashHandler());
    RemoveCrashHandler();
    EXPECT_EQ(CrashReportPath(), "");
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace

}  // namespace crash_handler_test
