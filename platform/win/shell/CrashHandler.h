// The crash report written when the program ends abnormally. (The
// registration for a restart by the session manager is in SessionEnd.h,
// which this header brings in.)
//
// InstallCrashHandler catches the signals of a program fault (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT). On the first of them it appends one
// report to "UAELog.txt" in the temporary folder (the folder as it was when
// the handler was installed) and writes a notice to stderr; then it passes
// the signal on to the handler that was installed before, and finally lets
// the signal end the program the system's default way (a core dump where
// the system keeps them). A further fault while or after a report was
// written adds no report. The handler runs on its own stack, so a stack
// overflow is reported too; it writes with plain system calls only.
//
// The report, one block of lines ending in "\r\n":
//
//   // =====================================================
//   // Exception Report 
//   Exception code: C0000005 ACCESS_VIOLATION
//   Fault address:  000055D0C2A1B2C4 02:0000A2C4 /path/of/the/module
//
//   Registers:
//   RAX:0000000000000000
//   RBX:...  RCX:...  RDX:...  RSI:...  RDI:... (one per line, in this order)
//   CS:RIP:0033:000055D0C2A1B2C4
//   SS:RSP:002B:00007FFD1C2E3F40  RBP:00007FFD1C2E3F70
//   DS:0000  ES:0000  FS:0000  GS:0000
//   Flags:00010246
//   (empty line)
//
// The exception code is the Windows code for the signal and its cause
// (CrashExceptionCode). The fault address is the address of the faulting
// instruction; it is followed by the 1-based number of the module's loadable
// segment that holds it, the offset within that segment, and the module's
// full file name. An address in no known module gives "00:00000000" and
// "(unknown module)". Registers are those of the faulting thread (x86-64:
// the 64-bit counterparts of the x86 registers, DS and ES as this thread
// has them). Addresses and 64-bit registers have 16 hex digits.
#pragma once

#include "platform/win/types/WinTypes.h"
// The restart registration (RegisterApplicationRestart) lives with the end
// of the session, whose session manager restarts the program.
#include "platform/win/shell/SessionEnd.h"

#include <cstdint>
#include <string>

// Installs the handler; the report goes to TempFolder()/UAELog.txt. Answers
// false when a signal handler could not be installed. Installing again while
// installed changes nothing.
bool InstallCrashHandler();
// Puts back the handlers that were installed before.
void RemoveCrashHandler();
// The file the installed handler writes to (empty when not installed).
std::string CrashReportPath();

// Windows exception codes used for the signals.
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// An abort (SIGABRT): the program ended itself after a fatal error.
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

// The name written after an exception code: the short names of the Windows
// exception codes ("ACCESS_VIOLATION", ...), "FATAL_APP_EXIT" for an abort,
// and an empty text for any other code.
const char* ExceptionCodeName(DWORD code);

// The Windows exception code for a fault signal and its si_code. A SIGSEGV
// whose data address lies within 64 KiB of the stack pointer is a stack
// overflow.
//   SIGSEGV  ACCESS_VIOLATION, or STACK_OVERFLOW
//   SIGBUS   DATATYPE_MISALIGNMENT (BUS_ADRALN), else IN_PAGE_ERROR
//   SIGFPE   INT_DIVIDE_BY_ZERO, INT_OVERFLOW, FLT_DIVIDE_BY_ZERO,
//            FLT_OVERFLOW, FLT_UNDERFLOW, FLT_INEXACT_RESULT,
//            FLT_INVALID_OPERATION, ARRAY_BOUNDS_EXCEEDED (FPE_FLTSUB)
//   SIGILL   PRIV_INSTRUCTION (ILL_PRVOPC, ILL_PRVREG), else ILLEGAL_INSTRUCTION
//   SIGABRT  STATUS_FATAL_APP_EXIT
//   SIGTRAP  BREAKPOINT
DWORD CrashExceptionCode(int signal, int signalCode, uintptr_t dataAddress, uintptr_t stackPointer);
