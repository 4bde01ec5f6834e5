/*
 * Checks the Windows module calls against real shared libraries, files written by the tests and
 * modules built into the program. A name is first expanded into the file forms to try, which
 * ModuleSearchNames exposes; LoadLibrary then yields a handle for GetProcAddress, and each
 * successful load is paired with one FreeLibrary. Failures are read in two ways, through
 * GetLastError for the code and ModuleErrorText for a message that names the module or export.
 */
#include "platform/win/shell/Modules.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/FileSecurity.h"
#include "platform/win/shell/Mail.h"
#include "platform/win/system/SystemInfo.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace modules_test {

namespace {

using CosFn = double (*)(double);

TEST(Modules, LoadsALibraryFindsItsExportsAndUnloadsItOnce)
{
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr) << ModuleErrorText();
    CosFn cosine = ProcAs<CosFn>(GetProcAddress(m, "cos"));
    // The pointer must be checked before the call below, since calling a null function pointer
    // would end the whole test run.
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    char path[MAX_PATH];
    // The result is the length of the path, so zero means failure.
    ASSERT_GT(GetModuleFileName(m, path, MAX_PATH), 0u);
    EXPECT_NE(std::string(path).find("libm.so.6"), std::string::npos);

    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(ModuleErrorText().find("NoSuchExport"), std::string::npos);
    // Exports are found by name only; an ordinal finds nothing.
    EXPECT_EQ(GetProcAddress(m, reinterpret_cast<const char*>(uintptr_t(1))), nullptr);

    EXPECT_TRUE(FreeLibrary(m));
    // The handle was loaded once, so the second free has nothing left to give back and reports an
    // invalid handle.
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, MissingModulesFailWithTheLoadersReason)
{
    for (const char* name : {"conv32.dll", "E_BEPSET32.DLL", "kernel32.dll", "C:\\no\\such\\folder\\x.dll"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadLibrary(name), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
        // The message repeats the name exactly as the caller wrote it, not one of the forms that
        // were tried.
        EXPECT_NE(ModuleErrorText().find(name), std::string::npos);
    }
    // The system folder's kernel32, as restart registration binds it: absent.
    EXPECT_EQ(LoadLibrary((SystemFolder() + "\\kernel32.dll").c_str()), nullptr);
    // Empty and null names are refused with a null handle.
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

TEST(Modules, AFileThatIsNoLibraryIsFoundButRefused)
{
    std::string fake = testsupport::HomePath("conv/libbroken.so");
    testsupport::WriteFile(fake, "not an ELF file");
    // BROKEN.DLL leads to libbroken.so: the stem is put in lower case, "lib" goes in front and the
    // extension becomes ".so". As the file exists, the error is a bad format and not a missing
    // module, and the message names the file that was found.
    EXPECT_EQ(LoadLibrary((testsupport::Home() + "/conv/BROKEN.DLL").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    EXPECT_NE(ModuleErrorText().find("libbroken.so"), std::string::npos);
}

struct SearchCase {
    const char* name;
    std::vector<std::string> inFolder; // forms tried (program folder, then search path)
};

class ModuleNames : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ModuleNames, BareNamesTryTheProgramFolderThenTheSearchPath)
{
    const SearchCase& c = GetParam();
    std::vector<std::string> expected;
    // Two passes keep the order: all forms in the program folder come before the first bare form.
    // "Tool" thus gives six entries, three with the folder and then the same three without it.
    for (const auto& f : c.inFolder)
        expected.push_back(ProgramFolder() + "/" + f);
    for (const auto& f : c.inFolder)
        expected.push_back(f);
    EXPECT_EQ(ModuleSearchNames(c.name), expected);
}

// The forms run from the name as given to the lower-case stem with ".so" and then the same with
// "lib" in front. A name that already starts with "lib" gets no second prefix, and "libm.so.6"
// stays the single form.
INSTANTIATE_TEST_SUITE_P(
    Forms, ModuleNames,
    ::testing::Values(SearchCase{"conv32.dll", {"conv32.dll", "conv32.so", "libconv32.so"}},
                      SearchCase{"E_BEPSET32.DLL", {"E_BEPSET32.DLL", "e_bepset32.so", "libe_bepset32.so"}},
                      SearchCase{"HHCTRL.OCX", {"HHCTRL.OCX", "hhctrl.so", "libhhctrl.so"}},
                      SearchCase{"Tool", {"Tool", "tool.so", "libtool.so"}},
                      SearchCase{"libPlug.dll", {"libPlug.dll", "libplug.so"}},
                      SearchCase{"libm.so.6", {"libm.so.6"}}));

TEST(Modules, NamesWithAFolderAreLookedForThereOnly)
{
    // The drive letter is dropped and backslashes become slashes, while the folder keeps its case.
    // Three entries and not six show that neither the program folder nor the search path is added.
    EXPECT_EQ(ModuleSearchNames("C:\\conv\\Conv32.DLL"),
              (std::vector<std::string>{"/conv/Conv32.DLL", "/conv/conv32.so", "/conv/libconv32.so"}));
    EXPECT_TRUE(ModuleSearchNames("").empty());
}

TEST(Modules, AWindowsNameFindsTheLibraryUnderItsSystemName)
{
    // "MYMATH.DLL" is found as "libmymath.so" in the folder given.
    std::string folder = testsupport::HomePath("conv/x");
    // Cutting off "/x" leaves the path of the conv folder itself.
    folder.resize(folder.size() - 2);
    // symlink does not check its target, so it is the load below that shows whether libm is at
    // this path.
    ASSERT_EQ(symlink("/lib/x86_64-linux-gnu/libm.so.6", (folder + "/libmymath.so").c_str()), 0);
    HMODULE m = LoadLibrary((folder + "/MYMATH.DLL").c_str());
    ASSERT_NE(m, nullptr) << ModuleErrorText();
    CosFn cosine = ProcAs<CosFn>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(FreeLibrary(m));
}

// Does nothing; the test needs only its address to recognise the export.
void Gradient() {}

TEST(Modules, BuiltInModulesAnswerTheProgramsOwnStandIns)
{
    HMODULE security = LoadLibrary("ADVAPI32.DLL");
    ASSERT_NE(security, nullptr);
    // Comparing addresses proves that the export is the function linked into this program and not
    // one from a loaded file.
    EXPECT_EQ(GetProcAddress(security, "GetNamedSecurityInfoA"), reinterpret_cast<FARPROC>(&GetNamedSecurityInfoA));
    EXPECT_EQ(GetProcAddress(security, "GetEffectiveRightsFromAclA"),
              reinterpret_cast<FARPROC>(&GetEffectiveRightsFromAclA));
    HMODULE mail = LoadLibrary("mapi32.dll");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(GetProcAddress(mail, "MAPISendDocuments"), reinterpret_cast<FARPROC>(&MAPISendDocuments));
    // The lookup works without the extension and in lower case, and adds no reference, so the one
    // free below is enough.
    EXPECT_EQ(GetModuleHandle("advapi32"), security);
    EXPECT_TRUE(FreeLibrary(mail));
    EXPECT_TRUE(FreeLibrary(security));
    EXPECT_FALSE(FreeLibrary(security)); // one load, one free

    // Registered in lower case and loaded in upper case: the case of a built-in module's name does
    // not matter.
    RegisterBuiltinModule("msimg32.dll", {{"GradientFill", &Gradient}});
    HMODULE img = LoadLibrary("MSIMG32.DLL");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(GetProcAddress(img, "GradientFill"), &Gradient);
    EXPECT_TRUE(FreeLibrary(img));
}

TEST(Modules, GetModuleHandleFindsLoadedModulesWithoutLoadingOrCounting)
{
    // Null stands for the program itself, as the path below confirms.
    EXPECT_NE(GetModuleHandle(nullptr), nullptr);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(GetModuleHandle(nullptr), path, MAX_PATH), 0u);
    EXPECT_EQ(std::string(path), ProgramFilePath());

    // libm is loaded with the C++ run-time; a handle found is usable...
    HMODULE m = GetModuleHandle("libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "cos"), nullptr);
    // ...but holds no reference of its own to free.
    EXPECT_FALSE(FreeLibrary(m));

    EXPECT_EQ(GetModuleHandle("conv32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, ErrorModeIsKept)
{
    UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // SetErrorMode returns the mode it replaces, so this one call both reads back the value set
    // above and restores the earlier one.
    EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

} // namespace

}  // namespace modules_test
