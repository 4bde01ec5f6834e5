// Modules loaded at run time by name, with the Windows calls: LoadLibrary,
// GetProcAddress, FreeLibrary, GetModuleHandle.
//
// A module handle is the handle dlopen returned, so GetModuleFileName
// (folders) answers its path.
//
// Finding a module. The name is written the Windows way ("conv32.dll",
// "E_BEPSET32.DLL", "C:\\conv\\conv32.dll"); backslashes and a drive prefix
// are converted as for every path. The file name part is tried in these
// forms, in this order:
//   1. as given                                   "E_BEPSET32.DLL"
//   2. lower case, ".so" in place of a Windows     "e_bepset32.so"
//      module extension (".dll", ".ocx", ".drv",
//      ".cpl") or appended when there is none
//   3. "lib" in front of form 2 (unless it         "libe_bepset32.so"
//      already starts with "lib")
// A name with a folder is looked for in that folder only. A bare name is
// looked for in the program folder (all forms), then through the system's
// library search path (all forms). The current folder is not searched.
//
// Built-in modules. Some system libraries the callers bind by name are
// provided by this program itself (for instance "advapi32.dll",
// "mapi32.dll" and "msimg32.dll"). Loading one answers the program's own handle, and
// GetProcAddress on that handle finds the exports of every built-in module
// before the program's own dynamic symbols. Other stand-ins may register
// further built-in modules.
//
// Failures set the last error (ERROR_MOD_NOT_FOUND, ERROR_BAD_EXE_FORMAT when
// a file was found but could not be loaded, ERROR_PROC_NOT_FOUND,
// ERROR_INVALID_HANDLE) and keep the loader's text for ModuleErrorText.
#pragma once

#include "platform/win/shell/ErrorCodes.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// An export's address; cast it to its real function type (ProcAs).
using FARPROC = void (*)();

// Flags of LoadLibraryEx.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Error modes of SetErrorMode.
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Loads a module and answers its handle, or null. Every successful load
// must be matched by one FreeLibrary.
HMODULE LoadLibrary(const char* name);
// The same; DONT_RESOLVE_DLL_REFERENCES binds symbols lazily, the other
// flags are accepted without effect. file is reserved and must be null.
HMODULE LoadLibraryEx(const char* name, void* file, DWORD flags);

// The address of an export, or null. Exports are found by name only (an
// ordinal, a "name" below 0x10000, finds nothing).
FARPROC GetProcAddress(HMODULE module, const char* name);

// Unloads a module loaded by LoadLibrary. FALSE (ERROR_INVALID_HANDLE) for a
// handle that LoadLibrary did not answer or that was already freed.
BOOL FreeLibrary(HMODULE module);

// The handle of a module that is already loaded, without loading it or
// counting a reference; null = the program itself. Null when not loaded.
HMODULE GetModuleHandle(const char* name);

// Sets the process's error mode and answers the previous one. Modules never
// show error dialogs here; the mode is only kept.
UINT SetErrorMode(UINT mode);

// The loader's text for the last failed module call of this thread (empty
// when the last call succeeded).
std::string ModuleErrorText();

// The file names tried for a module name, in order (for diagnostics and
// tests); each is a full path, or a bare name for the system search path.
std::vector<std::string> ModuleSearchNames(const char* name);

// Registers a built-in module: its name (compared without regard to case,
// with or without ".dll") and its exports. A second registration of the same
// name replaces the first.
struct TBuiltinExport {
    const char* name;
    FARPROC address;
};
void RegisterBuiltinModule(const char* name, const std::vector<TBuiltinExport>& exports);

// Casts an export to the function type the caller expects.
template <typename F>
F ProcAs(FARPROC proc)
{
    return reinterpret_cast<F>(proc);
}
