// Starting programs and documents the Windows way: CreateProcess with its
// handles, WinExec and ShellExecute.
//
// No shell is ever involved: a Windows command line is split into an
// argument vector by the rules the Windows C run-time applies
// (SplitCommandLine), and that vector is handed to the new program as it
// is, so names with blanks, quotes or ';' reach it unchanged.
//
// Finding a program (FindProgram). The name is converted like every path.
// It is tried as given, then without a Windows program extension (".exe",
// ".com"), then that stem in lower case: "KDDownloader2.exe" finds
// "KDDownloader2", "LCHECK.EXE" finds "LCHECK" or "lcheck". A name with a
// folder is looked for there; a bare name in the program folder, then in the
// folders of PATH. Only a regular file that may be executed counts.
//
// A started process is reaped by this program: a process whose handles are
// all closed while it still runs is waited for in the background, so it
// never lingers as a zombie. A process ended by a signal reports the exit
// code 128 + the signal's number; one ended by TerminateProcess the code
// given there.
#pragma once

#include "platform/win/shell/ErrorCodes.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Modules.h"
#include "platform/win/types/WinMessages.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A handle of a started process or of its main thread.
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// Creation flags; accepted, without effect here (the child gets the parent's
// priority, and no console or window is made for it).
constexpr DWORD DEBUG_PROCESS = 0x00000001;
constexpr DWORD CREATE_SUSPENDED = 0x00000004; // refused: ERROR_NOT_SUPPORTED
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// Show states (of WinExec, ShellExecute and STARTUPINFO), SW_HIDE ...
// SW_SHOWDEFAULT of the window types; the started program decides how it
// shows itself. A STARTUPINFO with STARTF_USESHOWWINDOW hands its
// wShowWindow to the program, which reads it with StartupShowState; a
// program started any other way reads SW_SHOWDEFAULT.

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    char* lpReserved = nullptr;
    char* lpDesktop = nullptr;
    char* lpTitle = nullptr;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwXSize = 0;
    DWORD dwYSize = 0;
    DWORD dwXCountChars = 0;
    DWORD dwYCountChars = 0;
    DWORD dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    BYTE* lpReserved2 = nullptr;
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

// Starts a program. applicationName, when given, is the program file (a path,
// or a name in the current folder; no search); otherwise the first item of
// commandLine is, found by FindProgram. commandLine is split into the
// program's arguments (its first item becomes argv[0]); without it the
// program gets its own name alone. inheritHandles FALSE closes every file
// descriptor above 2 in the child. environment, when given, is a Windows
// environment block ("A=1\0B=2\0\0") that replaces the child's environment.
// currentDirectory, when given, becomes the child's working folder.
// On success fills processInformation with a process and a thread handle
// (both to be closed with CloseHandle) and the child's id (also its main
// thread's id). On failure answers FALSE with the last error set:
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT (found,
// but not a program that can be run), ERROR_ACCESS_DENIED, ERROR_DIRECTORY
// (the working folder does not exist), ERROR_INVALID_PARAMETER.
BOOL CreateProcess(const char* applicationName, const char* commandLine, void* processAttributes,
                   void* threadAttributes, BOOL inheritHandles, DWORD creationFlags, const void* environment,
                   const char* currentDirectory, const STARTUPINFO* startupInfo,
                   PROCESS_INFORMATION* processInformation);

// Waits until the process of a process or thread handle has ended, at most
// milliseconds (INFINITE: without limit). WAIT_OBJECT_0 when it has ended,
// WAIT_TIMEOUT, or WAIT_FAILED for a handle that is not one (last error
// ERROR_INVALID_HANDLE).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Ends the process at once (SIGKILL) and waits for it; its exit code becomes
// exitCode. FALSE with ERROR_ACCESS_DENIED when it had already ended,
// ERROR_INVALID_HANDLE when the handle is not a process handle.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// STILL_ACTIVE while the process runs, then its exit code.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

DWORD GetProcessId(HANDLE process);

// The show state this process was started with (see STARTF_USESHOWWINDOW),
// SW_SHOWDEFAULT when its starter gave none. It travels in the environment
// variable below, which no program passes on to its own children.
constexpr const char* StartupShowStateVariable = "KAVEX_SHOW_WINDOW";
int StartupShowState();

// Closes a process or thread handle; FALSE (ERROR_INVALID_HANDLE) for
// anything else, also for a handle closed before.
BOOL CloseHandle(HANDLE handle);

// Runs a command line and answers at once: a value above 31 on success,
// otherwise 0 (out of resources), ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
UINT WinExec(const char* commandLine, UINT show);

// ShellExecute errors (results up to 32).
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

// Opens a file with a verb: "open" (or null) runs a program with the
// parameters, split as a command line, or opens any other existing file,
// folder or address ("scheme://...", "mailto:...") with the desktop's
// handler (xdg-open, with the file as its one argument; parameters are not
// passed to a document); "explore" opens a folder the same way. A relative
// file is looked for in directory first. directory, when given, is the
// working folder of a started program. Answers a value above 32 on success,
// otherwise SE_ERR_FNF (file missing), SE_ERR_PNF (folder missing),
// SE_ERR_ACCESSDENIED, SE_ERR_OOM, ERROR_BAD_FORMAT or SE_ERR_NOASSOC (another
// verb, no desktop handler, or the handler refused the file).
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, INT show);
inline intptr_t ShellExecuteResult(HINSTANCE result)
{
    return reinterpret_cast<intptr_t>(result);
}

// ---------------------------------------------------------------- helpers

// Splits a Windows command line into arguments. With firstIsProgram the
// first item follows the rules of a program name (quotes group, nothing
// escapes); the others: blanks and tabs separate items outside quotes,
// a quote toggles quoting, 2n backslashes before a quote give n backslashes,
// 2n+1 give n and a literal quote, "" inside quotes gives a literal quote,
// backslashes elsewhere are literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine, bool firstIsProgram = true);

// The full path of a program (see above), or empty.
std::string FindProgram(std::string_view name);
// The same, looking only in the folders of PATH (for the system's tools).
std::string FindProgramOnPath(std::string_view name);

// Starts program (a path) with exactly these arguments (arguments[0] is the
// program's own name) in directory (empty: the current one). The same
// results and handles as CreateProcess.
BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory, PROCESS_INFORMATION* processInformation);

// Starts program with these arguments, waits at most milliseconds for it to
// end and closes its handles. Answers its exit code; STILL_ACTIVE when it
// still runs (it is then left to run and reaped in the background); -1 when
// it could not be started (last error set).
int64_t RunProgramBriefly(const std::string& program, const std::vector<std::string>& arguments,
                          DWORD milliseconds);
