#include "platform/win/shell/CrashHandler.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/ErrorCodes.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The signals of a program fault, and what was installed for them before.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
struct sigaction g_previous[kSignalCount];

// Everything the handler needs is prepared when it is installed: it may
// neither allocate nor ask the folders in a signal handler.
constexpr size_t kPathSize = 4096;
char g_reportPath[kPathSize];
char g_programPath[kPathSize];
std::atomic<bool> g_installed{false};
std::atomic<bool> g_reported{false};

// The handler's own stack, for faults caused by an exhausted stack.
alignas(16) char g_altStack[64 * 1024];

const char kNotice[] = "Unexpected Program Error: The program has encountered an error and needs to close. "
                       "Any changes to the document since last save may have been lost.\n";

// A line of the report, formatted without the C library's formatting.
class TLine {
public:
    TLine& Text(const char* s)
    {
        while (s && *s && length_ < sizeof buffer_ - 1)
            buffer_[length_++] = *s++;
        return *this;
    }
    // Upper-case hex with at least width digits (more when the value needs them).
    TLine& Hex(uint64_t value, int width)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value && n < 16);
        for (int i = n; i < width; ++i)
            Text("0");
        while (n > 0 && length_ < sizeof buffer_ - 1)
            buffer_[length_++] = digits[--n];
        return *this;
    }
    void WriteTo(int fd)
    {
        size_t done = 0;
        while (done < length_) {
            ssize_t w = ::write(fd, buffer_ + done, length_ - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += size_t(w);
        }
        length_ = 0;
    }

private:
    char buffer_[1024];
    size_t length_ = 0;
};

struct TCodeName {
    DWORD code;
    const char* name;
};
constexpr TCodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
    {0x40000015, "FATAL_APP_EXIT"},
};

// Where an address lies: the module's file, the 1-based number of its
// loadable segment and the offset in it.
struct TLocation {
    const char* module = nullptr;
    unsigned section = 0;
    uint64_t offset = 0;
};

TLocation Locate(uintptr_t address)
{
    TLocation where;
    Dl_info info {};
    link_map* map = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
        !map)
        return where;
    where.module = (map->l_name && *map->l_name) ? map->l_name : g_programPath;
    // The module's program headers follow its ELF header, which the first
    // loadable segment maps at the module's base address.
    const auto* header = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_phentsize != sizeof(ElfW(Phdr)) || header->e_phnum == 0 || header->e_phnum > 256 ||
        header->e_phoff > 4096)
        return where;
    const auto* segments =
        reinterpret_cast<const ElfW(Phdr)*>(static_cast<const char*>(info.dli_fbase) + header->e_phoff);
    unsigned number = 0;
    for (unsigned i = 0; i < header->e_phnum; ++i) {
        const ElfW(Phdr)& s = segments[i];
        if (s.p_type != PT_LOAD)
            continue;
        ++number;
        uintptr_t start = map->l_addr + s.p_vaddr;
        uintptr_t size = s.p_memsz > s.p_filesz ? s.p_memsz : s.p_filesz;
        if (address >= start && address <= start + size) {
            where.section = number;
            where.offset = address - start;
            break;
        }
    }
    return where;
}

void WriteReport(int fd, int signal, const siginfo_t* info, const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rip = 0, rsp = 0, rbp = 0, flags = 0;
    uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
#if defined(__x86_64__)
    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        rax = uint64_t(r[REG_RAX]);
        rbx = uint64_t(r[REG_RBX]);
        rcx = uint64_t(r[REG_RCX]);
        rdx = uint64_t(r[REG_RDX]);
        rsi = uint64_t(r[REG_RSI]);
        rdi = uint64_t(r[REG_RDI]);
        rip = uint64_t(r[REG_RIP]);
        rsp = uint64_t(r[REG_RSP]);
        rbp = uint64_t(r[REG_RBP]);
        flags = uint64_t(r[REG_EFL]);
        // cs, gs, fs and ss share one 64-bit slot, 16 bits each.
        uint64_t segs = uint64_t(r[REG_CSGSFS]);
        cs = uint16_t(segs);
        gs = uint16_t(segs >> 16);
        fs = uint16_t(segs >> 32);
        ss = uint16_t(segs >> 48);
    }
    // DS and ES are not part of the saved context; they are the same for
    // every thread of the process.
    __asm__ volatile("mov %%ds, %0" : "=r"(ds));
    __asm__ volatile("mov %%es, %0" : "=r"(es));
    if (ss == 0)
        __asm__ volatile("mov %%ss, %0" : "=r"(ss));
#else
    (void)uc;
#endif
    uintptr_t dataAddress = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    DWORD code = CrashExceptionCode(signal, info ? info->si_code : 0, dataAddress, uintptr_t(rsp));
    uintptr_t faultAddress = rip ? uintptr_t(rip) : dataAddress;
    TLocation where = Locate(faultAddress);

    TLine line;
    line.Text("// =====================================================\r\n").WriteTo(fd);
    line.Text("// Exception Report \r\n").WriteTo(fd);
    line.Text("Exception code: ").Hex(code, 8).Text(" ").Text(ExceptionCodeName(code)).Text("\r\n").WriteTo(fd);
    line.Text("Fault address:  ").Hex(faultAddress, 16).Text(" ").Hex(where.section, 2).Text(":");
    line.Hex(where.offset, 8).Text(" ").Text(where.module ? where.module : "(unknown module)").Text("\r\n");
    line.WriteTo(fd);
    line.Text("\r\nRegisters:\r\n").WriteTo(fd);
    line.Text("RAX:").Hex(rax, 16).Text("\r\nRBX:").Hex(rbx, 16).Text("\r\nRCX:").Hex(rcx, 16);
    line.Text("\r\nRDX:").Hex(rdx, 16).Text("\r\nRSI:").Hex(rsi, 16).Text("\r\nRDI:").Hex(rdi, 16).Text("\r\n");
    line.WriteTo(fd);
    line.Text("CS:RIP:").Hex(cs, 4).Text(":").Hex(rip, 16).Text("\r\n").WriteTo(fd);
    line.Text("SS:RSP:").Hex(ss, 4).Text(":").Hex(rsp, 16).Text("  RBP:").Hex(rbp, 16).Text("\r\n").WriteTo(fd);
    line.Text("DS:").Hex(ds, 4).Text("  ES:").Hex(es, 4).Text("  FS:").Hex(fs, 4).Text("  GS:").Hex(gs, 4);
    line.Text("\r\n").WriteTo(fd);
    line.Text("Flags:").Hex(flags, 8).Text("\r\n").WriteTo(fd);
    line.Text("\r\n").WriteTo(fd);
}

int SignalIndex(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            return i;
    return -1;
}

void CrashSignalHandler(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    if (!g_reported.exchange(true)) {
        int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteReport(fd, signal, info, context);
            ::close(fd);
        }
        TLine notice;
        notice.Text(kNotice).WriteTo(STDERR_FILENO);
    }
    // The handler installed before ours has its turn.
    int index = SignalIndex(signal);
    if (index >= 0) {
        const struct sigaction& previous = g_previous[index];
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction)
                previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    // Then the signal ends the program the default way: it is raised again
    // and delivered as soon as this handler returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

bool CopyText(char* target, const std::string& text)
{
    if (text.size() >= kPathSize)
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

const char* ExceptionCodeName(DWORD code)
{
    for (const auto& entry : kCodeNames)
        if (entry.code == code)
            return entry.name;
    return "";
}

DWORD CrashExceptionCode(int signal, int signalCode, uintptr_t dataAddress, uintptr_t stackPointer)
{
    switch (signal) {
    case SIGSEGV: {
        uintptr_t distance = dataAddress > stackPointer ? dataAddress - stackPointer : stackPointer - dataAddress;
        return stackPointer && distance <= 64 * 1024 ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
            return EXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                    : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGABRT:
        return STATUS_FATAL_APP_EXIT;
    case SIGTRAP:
        return EXCEPTION_BREAKPOINT;
    default:
        return EXCEPTION_ACCESS_VIOLATION;
    }
}

bool InstallCrashHandler()
{
    if (g_installed.load())
        return true;
    if (!CopyText(g_reportPath, TempFolder() + "/UAELog.txt") || !CopyText(g_programPath, ProgramFilePath()))
        return false;

    // A stack of its own for this thread, unless one is set already.
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own {};
        own.ss_sp = g_altStack;
        own.ss_size = sizeof g_altStack;
        ::sigaltstack(&own, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = &CrashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_installed = true;
    return true;
}

void RemoveCrashHandler()
{
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_reportPath[0] = '\0';
}

std::string CrashReportPath()
{
    return g_installed.load() ? std::string(g_reportPath) : std::string();
}
