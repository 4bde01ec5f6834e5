/*
 * Imitates run-time module loading on top of dlopen, dlsym and dlclose. Loads and handle lookups
 * first compare the name with a table of modules served by the program itself, then go through a
 * list of candidate file names. Handles given out are recorded in two maps, which later decide
 * whether an export lookup or an unload accepts a handle. One lock guards the maps and the table.
 * It is not held while a library is loaded or unloaded, because the library's start-up or exit
 * code may call back into these functions.
 */
#include "platform/win/shell/Modules.h"
#include "platform/util/TextUtil.h"
#include "platform/util/ThreadText.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/Mail.h"
#include "platform/win/system/SystemInfo.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>

namespace {

struct TBuiltin {
    std::string name; // lower case, without ".dll"
    std::vector<std::pair<std::string, FARPROC>> exports;
};

// Handles answered by LoadLibrary with their reference counts, and the
// built-in modules. One lock guards both.
std::mutex g_lock;
std::map<void*, int> g_loaded;
std::map<void*, bool> g_seen; // handles answered by GetModuleHandle
std::vector<TBuiltin> g_builtins;
bool g_builtinsReady = false;
std::atomic<UINT> g_errorMode{0};
// This thread's text of the last error.
constinit TThreadText t_errorText;

// The module name without folder, lower case and without a ".dll" ending.
std::string BuiltinKey(std::string_view name)
{
    // The folder is dropped, so a built-in module matches whatever folder is written in front of
    // it: "C:\\Windows\\MAPI32.DLL" becomes "mapi32".
    std::string native = ToNativePath(name);
    size_t slash = native.rfind('/');
    std::string base = textutil::AsciiLower(slash == std::string::npos ? native : native.substr(slash + 1));
    if (textutil::EndsWithNoCase(base, ".dll"))
        base.resize(base.size() - 4);
    return base;
}

// The caller must hold g_lock, which also protects the plain ready flag.
void EnsureBuiltins()
{
    if (g_builtinsReady)
        return;
    g_builtinsReady = true;
    g_builtins.push_back({"advapi32",
                          {{"GetNamedSecurityInfoA", reinterpret_cast<FARPROC>(&GetNamedSecurityInfoA)},
                           {"GetEffectiveRightsFromAclA", reinterpret_cast<FARPROC>(&GetEffectiveRightsFromAclA)}}});
    g_builtins.push_back({"mapi32", {{"MAPISendDocuments", reinterpret_cast<FARPROC>(&MAPISendDocuments)}}});
    g_builtins.push_back({"msimg32", {{"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)}}});
}

// The caller must hold g_lock for as long as it uses the result: the pointer leads into
// g_builtins, where a registration can move or replace entries.
const TBuiltin* FindBuiltin(const std::string& key)
{
    EnsureBuiltins();
    for (const TBuiltin& b : g_builtins)
        if (b.name == key)
            return &b;
    return nullptr;
}

// The program's own handle; dlopen(null) never unloads the program, so one
// reference is kept for the whole run.
void* ProgramHandle()
{
    static void* handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

void Fail(LONG code, std::string text)
{
    t_errorText.Get() = std::move(text);
    SetLastError(DWORD(code));
}

// The file name forms of a module name, in the order they are tried.
std::vector<std::string> NameForms(const std::string& base)
{
    std::vector<std::string> forms{base};
    std::string lower = textutil::AsciiLower(base);
    size_t dot = lower.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : lower.substr(dot);
    bool windowsExt = ext == ".dll" || ext == ".ocx" || ext == ".drv" || ext == ".cpl";
    // "conv32" gives "conv32", "conv32.so" and "libconv32.so". A name with some other extension,
    // such as "conv32.so", is tried only as given.
    if (dot == std::string::npos || windowsExt) {
        std::string so = (windowsExt ? lower.substr(0, dot) : lower) + ".so";
        forms.push_back(so);
        if (so.rfind("lib", 0) != 0)
            forms.push_back(std::string("lib").append(so));
    }
    std::vector<std::string> unique;
    for (auto& f : forms)
        if (std::find(unique.begin(), unique.end(), f) == unique.end())
            unique.push_back(f);
    return unique;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Counts one reference per successful load. dlopen answers the same handle when a library is
// opened again, so the count follows dlopen's own and each FreeLibrary can be paired with one
// dlclose.
void* Track(void* handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_loaded[handle];
    return handle;
}

} // namespace

std::vector<std::string> ModuleSearchNames(const char* name)
{
    std::vector<std::string> result;
    if (!name || !*name)
        return result;
    std::string native = ToNativePath(name);
    size_t slash = native.rfind('/');
    if (slash != std::string::npos) {
        std::string folder = native.substr(0, slash + 1);
        for (const auto& form : NameForms(native.substr(slash + 1)))
            result.push_back(folder + form);
        return result;
    }
    std::vector<std::string> forms = NameForms(native);
    std::string programFolder = ProgramFolder();
    for (const auto& form : forms)
        result.push_back(programFolder + "/" + form);
    // Without a slash in the name, dlopen uses the system's search path. "conv32.dll" thus yields
    // six entries: three in the program folder, then three bare ones.
    for (const auto& form : forms)
        result.push_back(form);
    return result;
}

HMODULE LoadLibraryEx(const char* name, void* file, DWORD flags)
{
    if (!name || !*name || file) {
        Fail(ERROR_INVALID_PARAMETER, "no module name given");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Built-in modules win over files of the same name. The load is counted on the program's
        // handle, so that the matching FreeLibrary succeeds.
        if (FindBuiltin(BuiltinKey(name))) {
            ++g_loaded[ProgramHandle()];
            t_errorText.Get().clear();
            return static_cast<HMODULE>(ProgramHandle());
        }
    }
    // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded later.
    int mode = ((flags & DONT_RESOLVE_DLL_REFERENCES) ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL;
    std::string firstError; // the loader's text for a file that exists but would not load
    std::string lastError;
    std::string tried;
    for (const auto& candidate : ModuleSearchNames(name)) {
        tried += (tried.empty() ? "" : ", ") + candidate;
        bool bare = candidate.find('/') == std::string::npos;
        // Files that do not exist are passed over before dlopen, so that their absence is not
        // taken for a file that was refused.
        if (!bare && !IsFile(candidate))
            continue;
        // Discards any older loader message, so that the text read after a failure belongs to this
        // candidate.
        dlerror();
        if (void* handle = dlopen(candidate.c_str(), mode)) {
            t_errorText.Get().clear();
            return static_cast<HMODULE>(Track(handle));
        }
        const char* err = dlerror();
        lastError = err ? err : candidate + ": cannot be loaded";
        // A bare name that the search path does not hold is merely absent;
        // any other failure means a file was found and refused.
        bool absent = bare && lastError.find("No such file") != std::string::npos;
        // The search goes on after a refused file, but the first refusal is kept: it tells the
        // caller more than the later names that were merely absent.
        if (!absent && firstError.empty())
            firstError = lastError;
    }
    if (!firstError.empty())
        Fail(ERROR_BAD_EXE_FORMAT, firstError);
    else
        Fail(ERROR_MOD_NOT_FOUND, std::string(name) + ": module not found (tried " + tried + ")");
    return nullptr;
}

HMODULE LoadLibrary(const char* name)
{
    return LoadLibraryEx(name, nullptr, 0);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    void* handle = module;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // A handle counts as known when LoadLibrary or GetModuleHandle answered it, or when it is
        // the program's own. Other values are turned away before they reach dlsym.
        bool known = g_loaded.count(handle) || g_seen.count(handle) || handle == ProgramHandle();
        if (!handle || !known) {
            Fail(ERROR_INVALID_HANDLE, "not a loaded module");
            return nullptr;
        }
        // This must come before name is read as text: an ordinal such as 16 arrives as the pointer
        // value 0x10, which points to no string.
        if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {
            Fail(ERROR_PROC_NOT_FOUND, "exports are found by name only");
            return nullptr;
        }
        if (handle == ProgramHandle()) {
            // The program's handle can be had from GetModuleHandle(null), which does not touch the
            // table, so the table may still be unfilled here. Export names are compared with
            // regard to case; without a match the search continues in dlsym.
            EnsureBuiltins();
            for (const TBuiltin& b : g_builtins)
                for (const auto& [exportName, address] : b.exports)
                    if (exportName == name) {
                        t_errorText.Get().clear();
                        return address;
                    }
        }
    }
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        const char* err = dlerror();
        Fail(ERROR_PROC_NOT_FOUND, err ? err : std::string(name) + ": export not found");
        return nullptr;
    }
    t_errorText.Get().clear();
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    void* handle = module;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Only g_loaded is consulted, so a handle known merely through GetModuleHandle cannot be
        // freed. After two loads the first call lowers the count to 1 and the second removes the
        // entry; a third fails.
        auto it = g_loaded.find(handle);
        if (!handle || it == g_loaded.end()) {
            Fail(ERROR_INVALID_HANDLE, "not a loaded module");
            return FALSE;
        }
        if (--it->second == 0)
            g_loaded.erase(it);
        // The program's own handle is never closed.
        if (handle == ProgramHandle()) {
            t_errorText.Get().clear();
            return TRUE;
        }
    }
    if (dlclose(handle) != 0) {
        const char* err = dlerror();
        Fail(ERROR_INVALID_HANDLE, err ? err : "module could not be unloaded");
        return FALSE;
    }
    t_errorText.Get().clear();
    return TRUE;
}

HMODULE GetModuleHandle(const char* name)
{
    if (!name) {
        t_errorText.Get().clear();
        return static_cast<HMODULE>(ProgramHandle());
    }
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (*name && FindBuiltin(BuiltinKey(name))) {
            t_errorText.Get().clear();
            return static_cast<HMODULE>(ProgramHandle());
        }
    }
    for (const auto& candidate : ModuleSearchNames(name)) {
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            // RTLD_NOLOAD still counts a reference: give it back, the module
            // stays loaded by whoever loaded it.
            dlclose(handle);
            std::lock_guard<std::mutex> guard(g_lock);
            // Remembered so that GetProcAddress accepts the handle although LoadLibrary never
            // counted it.
            g_seen[handle] = true;
            t_errorText.Get().clear();
            return static_cast<HMODULE>(handle);
        }
    }
    dlerror();
    Fail(ERROR_MOD_NOT_FOUND, std::string(name) + ": module not loaded");
    return nullptr;
}

UINT SetErrorMode(UINT mode)
{
    // The exchange is atomic, so each caller gets the very mode that its own value replaced.
    return g_errorMode.exchange(mode);
}

std::string ModuleErrorText()
{
    return t_errorText.Get();
}

void RegisterBuiltinModule(const char* name, const std::vector<TBuiltinExport>& exports)
{
    if (!name || !*name)
        return;
    TBuiltin entry{BuiltinKey(name), {}};
    // Exports without a name or an address are dropped, so an address found in the table is never
    // null.
    for (const auto& e : exports)
        if (e.name && e.address)
            entry.exports.emplace_back(e.name, e.address);
    std::lock_guard<std::mutex> guard(g_lock);
    // The table is filled before the search, so that registering "mapi32.dll" replaces the
    // program's own entry. Filled later, it would hold two entries of that name. A replacement
    // takes over whole; the old exports are not merged in.
    EnsureBuiltins();
    for (TBuiltin& b : g_builtins)
        if (b.name == entry.name) {
            b = std::move(entry);
            return;
        }
    g_builtins.push_back(std::move(entry));
}
