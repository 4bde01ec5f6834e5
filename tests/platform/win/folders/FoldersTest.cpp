#include "platform/win/folders/Folders.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace folders_test {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (const char* v = std::getenv(name)) {
            had_ = true;
            old_ = v;
        }
    }
    ~EnvGuard()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(Folders, AreDistinctAndCreatedBelowKavexHome)
{
    const std::string home = testsupport::Home();
    EXPECT_EQ(KavexHome(), home);
    const std::vector<std::pair<std::string, std::string>> folders = {
        {WindowsFolder(), home + "/Windows"},     {SystemFolder(), home + "/Windows/System"},
        {DocumentsFolder(), home + "/Documents"}, {TempFolder(), home + "/Temp"},
        {SharedFolder(), home + "/Shared"},       {RegistryFolder(), home + "/registry"},
    };
    std::set<std::string> seen;
    for (const auto& [got, expected] : folders) {
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(IsFolder(got)) << got;
        seen.insert(got);
    }
    EXPECT_EQ(seen.size(), folders.size());
}

TEST(Folders, FollowKavexHomeAndFallBackToTheUsersDataFolder)
{
    EnvGuard keepHome("HOME");
    EnvGuard keepKavex("KAVEX_HOME");
    const std::string base = testsupport::Home();

    // A changed KAVEX_HOME takes effect at once; a trailing slash is dropped.
    setenv("KAVEX_HOME", (base + "/other/").c_str(), 1);
    EXPECT_EQ(KavexHome(), base + "/other");
    EXPECT_EQ(TempFolder(), base + "/other/Temp");
    EXPECT_TRUE(IsFolder(base + "/other/Temp"));

    // Unset or empty: the user's data folder below HOME (a scratch HOME here).
    setenv("HOME", (base + "/user").c_str(), 1);
    for (bool empty : {false, true}) {
        if (empty)
            setenv("KAVEX_HOME", "", 1);
        else
            unsetenv("KAVEX_HOME");
        EXPECT_EQ(KavexHome(), base + "/user/.local/share/KavexTechnologies");
        EXPECT_TRUE(IsFolder(base + "/user/.local/share/KavexTechnologies"));
    }
}

TEST(Folders, ProgramFolderHoldsTheRunningExecutable)
{
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(ProgramFilePath(), exe);
    EXPECT_EQ(ProgramFolder(), fs::path(exe).parent_path().string());

    char buf[4096];
    EXPECT_EQ(GetModuleFileName(nullptr, buf, sizeof buf), exe.size());
    EXPECT_EQ(std::string(buf), exe);
    // Too small: cut, terminated, and the answer is the buffer size.
    char small[8];
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 8u);
    EXPECT_EQ(std::string(small), exe.substr(0, 7));
}

// The Windows-style getters answer the length copied, or the size needed
// (with the zero) leaving the buffer alone when it is too small.
TEST(Folders, WindowsStyleGettersFollowTheBufferConventions)
{
    struct Getter {
        const char* name;
        std::string expected;
        std::function<UINT(char*, UINT)> call;
    };
    const std::vector<Getter> getters = {
        {"GetWindowsDirectory", WindowsFolder(), [](char* b, UINT n) { return GetWindowsDirectory(b, n); }},
        {"GetSystemDirectory", SystemFolder(), [](char* b, UINT n) { return GetSystemDirectory(b, n); }},
        {"GetTempPath", TempFolder() + "/", [](char* b, UINT n) { return GetTempPath(n, b); }},
    };
    for (const auto& g : getters) {
        SCOPED_TRACE(g.name);
        const UINT len = UINT(g.expected.size());
        std::vector<char> buf(len + 1, 'x');
        EXPECT_EQ(g.call(buf.data(), len + 1), len);
        EXPECT_EQ(std::string(buf.data()), g.expected);

        std::vector<char> tight(len, 'x');
        EXPECT_EQ(g.call(tight.data(), len), len + 1);
        EXPECT_EQ(std::string(tight.begin(), tight.end()), std::string(len, 'x'));
        EXPECT_EQ(g.call(nullptr, 0), len + 1);
    }
}

TEST(Folders, TempFileNamesAreUniqueFilesMadeExclusively)
{
    const std::string temp = TempFolder();
    std::set<std::string> names;
    std::set<UINT> numbers;
    for (int i = 0; i < 40; ++i) {
        char out[MAX_PATH];
        UINT n = GetTempFileName(temp.c_str(), "lprofile", 0, out);
        ASSERT_NE(n, 0u);
        std::string name(out);
        names.insert(name);
        numbers.insert(n);
        char expected[16];
        std::snprintf(expected, sizeof expected, "lpr%04X.tmp", n);
        EXPECT_EQ(name, temp + "/" + expected);
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_EQ(fs::file_size(name), 0u);
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(numbers.size(), 40u);
}

TEST(Folders, TempFileNameWithANumberOnlyFormsTheName)
{
    const std::string temp = TempFolder();
    char out[MAX_PATH];
    EXPECT_EQ(GetTempFileName((temp + "/").c_str(), "ab", 0x12345, out), 0x2345u);
    EXPECT_EQ(std::string(out), temp + "/ab2345.tmp");
    EXPECT_FALSE(fs::exists(out));

    // A missing folder, or a name longer than MAX_PATH - 1, fails.
    EXPECT_EQ(GetTempFileName((temp + "/missing").c_str(), "x", 0, out), 0u);
    const std::string deep = temp + "/" + std::string(MAX_PATH, 'd');
    EXPECT_EQ(GetTempFileName(deep.c_str(), "x", 7, out), 0u);
}

// The program's own temporary files (imports, print requests, profiles)
// are made in a folder of any depth; a missing folder gives none.
TEST(Folders, TempFilesAreMadeInFoldersOfAnyLength)
{
    std::string deep = TempFolder();
    while (deep.size() < 3900)
        deep += "/\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB" + std::string(100, 'd');
    fs::create_directories(deep);
    const std::string made = CreateTempFileIn(deep, "limport");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.substr(0, deep.size() + 4), deep + "/lim");
    EXPECT_EQ(made.size(), deep.size() + 1 + 3 + 4 + 4);
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_NE(CreateTempFileIn(deep, "limport"), made);
    EXPECT_EQ(CreateTempFileIn(deep + "/missing", "x"), "");
    fs::remove_all(TempFolder() + "/" + fs::path(deep.substr(TempFolder().size() + 1)).begin()->string());
}

struct PathCase {
    const char* windows;
    const char* native;
};

class NativePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(NativePath, ConvertsSeparatorsAndDrives)
{
    EXPECT_EQ(ToNativePath(GetParam().windows), GetParam().native);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NativePath,
    ::testing::Values(PathCase{"C:\\labels\\a.lbl", "/labels/a.lbl"}, PathCase{"d:/x/y", "/x/y"},
                      PathCase{"C:\\", "/"}, PathCase{"C:a.lbl", "C:a.lbl"}, PathCase{"C:", "C:"},
                      PathCase{"/home/u\\Shared\\DR.DOB", "/home/u/Shared/DR.DOB"},
                      PathCase{"/tmp/shared\\\\DR.DOB", "/tmp/shared/DR.DOB"},
                      PathCase{"a//b\\/c", "a/b/c"}, PathCase{"\\\\server\\share", "/server/share"},
                      PathCase{"rel\\dir\\", "rel/dir/"}, PathCase{"..\\up", "../up"},
                      PathCase{"12:\\x", "12:/x"}, PathCase{"", ""}));

// A name that exists as written is that file, backslash and all; only a name
// that does not exist is read the Windows way. A file about to be made keeps
// its backslash where the folder its name gives as written exists.
TEST(Folders, ANameThatExistsWithItsBackslashIsThatFile)
{
    const std::string base = testsupport::HomePath("two-ways");
    fs::remove_all(base);
    fs::create_directories(base + "/back");
    fs::create_directories(base + "/w/in");
    for (const char* name : {"/back\\slash.lbl", "/back/slash.lbl", "/back/only.lbl"})
        testsupport::WriteFile(base + name, name);
    const struct {
        const char* name;
        const char* read;   // ToNativePath
    } cases[] = {
        {"/back\\slash.lbl", "/back\\slash.lbl"},  // both readings exist
        {"/back\\only.lbl", "/back/only.lbl"},      // only the Windows reading exists
        {"/back\\new.prn", "/back/new.prn"},        // neither exists, both folders do
        {"/w\\in/x.prn", "/w/in/x.prn"},            // only the Windows reading's folder exists
        {"/no\\pe/x.prn", "/no/pe/x.prn"},          // neither folder exists
        {"/back/plain.lbl", "/back/plain.lbl"},     // no backslash
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToNativePath(base + c.name), base + c.read) << c.name;
}

// Two paths name one file when their absolute forms are the same bytes:
// letter case makes two files.
TEST(Folders, PathsAreTheSameFileOnlyByteForByte)
{
    const std::string here = fs::current_path().string();
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"/l/a.lbl", "/l/a.lbl", true},
        {"/l/a.lbl", "/l/A.lbl", false},
        {"/l/\xC3\xB6.lbl", "/l/\xC3\x96.lbl", false},
        {"/l/./x/../a.lbl", "/l/a.lbl", true},
        {"a.lbl", here + "/a.lbl", true},
        {"a.lbl", here + "/A.lbl", false},
        {"", "", true},
        {"", "a.lbl", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameFilePath(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace folders_test
