/*
 * Checks the functions that read and write INI-style profile files, using real files under a test
 * home folder. Reading is driven by a table over one shared text, writing by a table that compares
 * the whole resulting file, so spacing, comments and line ends count as much as values. The
 * remaining tests cover lists, integers, whole sections and the lookup of bare file names. The
 * last ones show that refused names, binary content and a write that breaks off leave the old file
 * byte for byte.
 */
#include "platform/win/profile/PrivateProfile.h"

#include "platform/win/folders/Folders.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace private_profile_test {

namespace fs = std::filesystem;

namespace {

// Each line stands for one parsing rule that a case below names. The section Fonts comes twice,
// the second time as "[fonts]" with Size=99; since 12 is expected, the first section wins. The
// list test counts names and entries of this text, so adding a line here changes its numbers too.
const char* const kReadFile =
    "; settings of the test\r\n"
    "[Fonts]\r\n"
    "  Size = 12  \r\n"
    "Face=\"  Arial  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Semi=value ; not a comment\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Long=0123456789\r\n"
    ";Hidden=1\r\n"
    "no equals sign\r\n"
    "\r\n"
    "  [Indented]  \r\n"
    "Key=indented section\r\n"
    "[fonts]\r\n"
    "Size=99\r\n"
    "[Other]\r\n"
    "Key=other\r\n";

// Writes the file anew on each call, so a test does not depend on what an earlier one left.
std::string ReadPath()
{
    std::string path = testsupport::HomePath("profiles/read.ini");
    testsupport::WriteFile(path, kReadFile);
    return path;
}

// A list answered by the profile functions, as its items.
std::vector<std::string> SplitList(const char* buf, DWORD length)
{
    // An item is complete at its zero, so length must include the zero of the last item but not
    // the extra zero that ends the list. For "Fonts", "Indented" and "Other" that is 6 + 9 + 6 =
    // 21.
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (buf[i] == '\0') {
            items.emplace_back(buf + start, i - start);
            start = i + 1;
        }
    }
    return items;
}

// size is what the function is told, the ending zero included, and expected is the text after any
// cut. def may be null, which must act like an empty default.
struct ReadCase {
    const char* label;
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, AnswersValueOrDefault)
{
    const ReadCase& c = GetParam();
    const std::string path = ReadPath();
    // One character more than the function is told about; the '#' in it must survive. With size 2,
    // the buffer ends up as '0', a zero and '#'.
    std::vector<char> buf(c.size + 1, '#');
    DWORD n = GetPrivateProfileString(c.section, c.key, c.def, buf.data(), c.size, path.c_str());
    EXPECT_EQ(std::string(buf.data()), c.expected);
    EXPECT_EQ(n, std::strlen(c.expected));
    EXPECT_EQ(buf[c.size], '#'); // nothing written past the buffer
}

// "0123456789" has ten characters, so size 11 holds it whole and size 10 leaves nine and the zero.
// An empty value is an answer of its own and does not bring in the default. Defaults lose trailing
// blanks but keep leading ones. The labels become test names, which must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"BlanksTrimmed", "Fonts", "Size", "", 64, "12"},
                      ReadCase{"CaseIgnored", "FONTS", "size", "", 64, "12"},
                      ReadCase{"DoubleQuotesDropped", "Fonts", "Face", "", 64, "  Arial  "},
                      ReadCase{"SingleQuotesDropped", "Fonts", "Single", "", 64, "x"},
                      ReadCase{"UnpairedQuoteKept", "Fonts", "Half", "", 64, "\"open"},
                      ReadCase{"EmptyValueIsNotMissing", "Fonts", "Empty", "dflt", 64, ""},
                      ReadCase{"SemicolonAfterValueKept", "Fonts", "Semi", "", 64, "value ; not a comment"},
                      ReadCase{"FirstKeyWins", "Fonts", "DUP", "", 64, "first"},
                      ReadCase{"CommentIsNoKey", "Fonts", "Hidden", "d", 64, "d"},
                      ReadCase{"LineWithoutEqualsIsNoKey", "Fonts", "no equals sign", "d", 64, "d"},
                      ReadCase{"ValueFitsExactly", "Fonts", "Long", "", 11, "0123456789"},
                      ReadCase{"ValueCut", "Fonts", "Long", "", 10, "012345678"},
                      ReadCase{"ValueCutShort", "Fonts", "Long", "", 2, "0"},
                      ReadCase{"MissingKey", "Fonts", "Nothing", "def", 64, "def"},
                      ReadCase{"DefaultLosesTrailingBlanks", "Fonts", "Nothing", " def  ", 64, " def"},
                      ReadCase{"DefaultCut", "Fonts", "Nothing", "abcdef", 4, "abc"},
                      ReadCase{"NullDefault", "Fonts", "Nothing", nullptr, 64, ""},
                      ReadCase{"MissingSection", "Absent", "Size", "7", 64, "7"},
                      ReadCase{"IndentedHeader", "Indented", "Key", "", 64, "indented section"},
                      ReadCase{"OtherSection", "Other", "KEY", "", 64, "other"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Profile, ListsSectionsAndKeys)
{
    const std::string path = ReadPath();
    char buf[256];
    DWORD n = GetPrivateProfileSectionNames(buf, sizeof buf, path.c_str());
    EXPECT_EQ(SplitList(buf, n), (std::vector<std::string>{"Fonts", "Indented", "Other"}));
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(n, 21u);

    // A null key asks for the key names of the section, and the default is ignored. "Dup" appears
    // once although the file has it twice, and the second Fonts section adds nothing.
    n = GetPrivateProfileString("fonts", nullptr, "ignored", buf, sizeof buf, path.c_str());
    EXPECT_EQ(SplitList(buf, n),
              (std::vector<std::string>{"Size", "Face", "Single", "Half", "Empty", "Semi", "Dup", "Long"}));
    EXPECT_EQ(buf[n], '\0');

    // Whole entries, by contrast, include both Dup lines, which makes nine. Blanks around the
    // equals sign are gone but quotes stay; the comment and the line without an equals sign are
    // left out.
    n = GetPrivateProfileSection("Fonts", buf, sizeof buf, path.c_str());
    auto entries = SplitList(buf, n);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0], "Size=12");
    EXPECT_EQ(entries[1], "Face=\"  Arial  \"");
    EXPECT_EQ(entries[7], "dup=second");

    // A list cut to fit ends with two zeros and answers size - 2.
    char small[8];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(GetPrivateProfileSectionNames(small, sizeof small, path.c_str()), 6u);
    // Six characters fit before the two ending zeros: "Fonts" with its own zero fills them
    // exactly, so nothing of "Indented" appears.
    EXPECT_EQ(std::string(small, 8), std::string("Fonts\0\0\0", 8));
    EXPECT_EQ(GetPrivateProfileSection("Fonts", small, sizeof small, path.c_str()), 6u);
    // An entry may be cut in the middle: "Size=12" loses its last digit.
    EXPECT_EQ(std::string(small, 8), std::string("Size=1\0\0", 8));

    // Missing file or section: an empty list.
    std::memset(buf, '#', 4);
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, (path + ".missing").c_str()), 0u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
    // Asking for the keys of a missing section gives an empty list, not the default "x".
    EXPECT_EQ(GetPrivateProfileString("Absent", nullptr, "x", buf, sizeof buf, path.c_str()), 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Profile, ReadsIntegersAsWindowsDoes)
{
    const std::string path = testsupport::HomePath("ints.ini");
    testsupport::WriteFile(path, "[N]\nPlain=12\nUnit=12 mm\nNegative=-7\nPlus=+5\nLetters=abc\n"
                                 "Empty=\nQuoted=\"13\"\nSignOnly=-\n");
    struct IntCase {
        const char* key;
        int expected;
    };
    // Reading stops at the first character that is no digit, so "12 mm" gives 12, and text without
    // digits gives 0. The default 99 is for a missing key or an empty value. Quotes are dropped
    // before the number is read. The function answers an unsigned number, so it is cast to int to
    // compare -7.
    for (const IntCase& c : {IntCase{"Plain", 12}, IntCase{"Unit", 12}, IntCase{"Negative", -7}, IntCase{"Plus", 5},
                             IntCase{"Letters", 0}, IntCase{"Empty", 99}, IntCase{"Missing", 99},
                             IntCase{"Quoted", 13}, IntCase{"SignOnly", 0}})
        EXPECT_EQ(int(GetPrivateProfileInt("n", c.key, 99, path.c_str())), c.expected) << c.key;
    EXPECT_EQ(int(GetPrivateProfileInt("Absent", "Plain", -3, path.c_str())), -3);
}

// ---------------------------------------------------------------- writing
const char* const kBase =
    "; settings\r\n"
    "[General]\r\n"
    "Name = old value\r\n"
    "; keep me\r\n"
    "unknown line\r\n"
    "\r\n"
    "[Other]\r\n"
    "A=1\r\n";

// A null value deletes the key, and a null key deletes the whole section. A null expected text
// means that no file may exist afterwards.
struct WriteCase {
    const char* label;
    const char* initial; // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust)
{
    const WriteCase& c = GetParam();
    const std::string path = testsupport::HomePath("profiles/write.ini");
    if (c.initial)
        testsupport::WriteFile(path, c.initial);
    // Deleting something that is not there also counts as success, so the two such cases go
    // through this check like the others.
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str())) << ProfileLastErrorText();
    if (c.expected)
        EXPECT_EQ(testsupport::ReadFile(path), c.expected);
    else
        EXPECT_FALSE(fs::exists(path));
}

// A replaced value keeps the file's own spelling and spacing: "name" is asked for, "Name = new" is
// written. A new key goes before the blank line that ends the section, so the sections stay apart.
// Deleting a section takes its comments and unknown lines along. Added lines follow the line ends
// of the file, CR LF if the file is new, and a last line without an end gets one first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    ::testing::Values(
        WriteCase{"ReplaceKeepsKeyAndSpacing", kBase, "GENERAL", "name", "new",
                  "; settings\r\n[General]\r\nName = new\r\n; keep me\r\nunknown line\r\n\r\n[Other]\r\nA=1\r\n"},
        WriteCase{"AddKeyBeforeTrailingBlankLine", kBase, "General", "  Added  ", "x",
                  "; settings\r\n[General]\r\nName = old value\r\n; keep me\r\nunknown line\r\nAdded=x\r\n\r\n"
                  "[Other]\r\nA=1\r\n"},
        WriteCase{"AddSection", kBase, "New", "K", "v", "; settings\r\n[General]\r\nName = old value\r\n; keep me\r\n"
                  "unknown line\r\n\r\n[Other]\r\nA=1\r\n[New]\r\nK=v\r\n"},
        WriteCase{"DeleteKey", kBase, "General", "NAME", nullptr,
                  "; settings\r\n[General]\r\n; keep me\r\nunknown line\r\n\r\n[Other]\r\nA=1\r\n"},
        WriteCase{"DeleteSection", kBase, "general", nullptr, nullptr, "; settings\r\n[Other]\r\nA=1\r\n"},
        WriteCase{"DeleteMissingKeyChangesNothing", kBase, "General", "Absent", nullptr, kBase},
        WriteCase{"LineFeedFileKeepsLineFeeds", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        WriteCase{"LastLineWithoutLineEnd", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"NewFileGetsCrLf", nullptr, "S", "k", "v", "[S]\r\nk=v\r\n"},
        WriteCase{"DeleteInMissingFileMakesNoFile", nullptr, "S", "k", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Profile, WritesWholeSections)
{
    const std::string path = testsupport::HomePath("sections.ini");
    testsupport::WriteFile(path, kBase);
    // The zero that the compiler puts behind the literal is the second one that ends the list. The
    // new entries replace the comment and the unknown line too, but the header keeps its spelling
    // "General" and the blank line before the next section stays.
    EXPECT_TRUE(WritePrivateProfileSection("general", "a=1\0b = 2\0", path.c_str()));
    EXPECT_EQ(testsupport::ReadFile(path), "; settings\r\n[General]\r\na=1\r\nb = 2\r\n\r\n[Other]\r\nA=1\r\n");
    EXPECT_TRUE(WritePrivateProfileSection("Third", "z=26\0", path.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("third", "Z", 0, path.c_str()), 26u);
    // Null instead of a list removes the section with its header, so the name is missing from the
    // list below.
    EXPECT_TRUE(WritePrivateProfileSection("Other", nullptr, path.c_str()));
    char buf[64];
    DWORD n = GetPrivateProfileSectionNames(buf, sizeof buf, path.c_str());
    EXPECT_EQ(SplitList(buf, n), (std::vector<std::string>{"General", "Third"}));
}

TEST(Profile, NamesWithoutAFolderLiveInTheWindowsFolder)
{
    // A bare file name is not looked up in the current folder; the next line finds the file in
    // WindowsFolder().
    EXPECT_TRUE(WritePrivateProfileString("GENERAL", "WasRMClosed", "1", "RestartManager.ini"));
    EXPECT_EQ(testsupport::ReadFile(WindowsFolder() + "/RestartManager.ini"), "[GENERAL]\r\nWasRMClosed=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("general", "wasrmclosed", 0, "RestartManager.ini"), 1u);

    // A Windows-style path with a drive and backslashes names the same file.
    std::string windowsPath = "C:" + WindowsFolder() + "/RestartManager.ini";
    // Turns the path into one with a drive letter and backslashes throughout; it must lead to the
    // file written above, whose value is one character long.
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("GENERAL", "WasRMClosed", "", buf, sizeof buf, windowsPath.c_str()), 1u);
}

TEST(Profile, RefusesNamesAndValuesItCouldNotReadBack)
{
    const std::string path = testsupport::HomePath("refuse.ini");
    testsupport::WriteFile(path, kBase);
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back as something else: "a=b" splits at its first equals sign, a
    // line feed starts a new line, "]" ends the header early, "[k" looks like a header and ";k"
    // like a comment, and blanks trim to no name at all. Without a section there is no place for
    // the key.
    for (const Bad& b : {Bad{"S", "a=b", "v"}, Bad{"S", "k", "two\nlines"}, Bad{"S]", "k", "v"},
                         Bad{"S", "[k", "v"}, Bad{"S", ";k", "v"}, Bad{"S", "  ", "v"}, Bad{nullptr, "k", "v"}}) {
        EXPECT_FALSE(WritePrivateProfileString(b.section, b.key, b.value, path.c_str()));
        EXPECT_STRNE(ProfileLastErrorText(), "");
    }
    // One bad entry refuses the whole list, so "ok=1" is not written either.
    EXPECT_FALSE(WritePrivateProfileSection("S", "ok=1\0[bad]\0", path.c_str()));
    EXPECT_EQ(testsupport::ReadFile(path), kBase);
}

// ---------------------------------------------------------------- damage and failures
TEST(Profile, FileWithZeroBytesIsNotAProfile)
{
    const std::string path = testsupport::HomePath("binary.ini");
    // The zero is added as a character of its own because the conversion from a literal to a
    // string would stop at it.
    const std::string bytes = std::string("[S]\r\nk=v\r\n") + '\0' + "\x01\x02";
    testsupport::WriteFile(path, bytes);

    char buf[16];
    // The key stands before the zero byte, yet the default is answered: a file with a zero
    // anywhere is not read in part.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", buf, sizeof buf, path.c_str()), 4u);
    EXPECT_STREQ(buf, "dflt");
    EXPECT_NE(std::string(ProfileLastErrorText()).find("not a text file"), std::string::npos);
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 5, path.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, path.c_str()), 0u);

    // Writing is refused as well, since rewriting the file as text would destroy whatever it
    // really holds. Deleting and replacing a section below are refused in the same way.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", path.c_str()));
    EXPECT_NE(std::string(ProfileLastErrorText()).find(path), std::string::npos);
    EXPECT_FALSE(WritePrivateProfileString("S", nullptr, nullptr, path.c_str()));
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\0", path.c_str()));
    EXPECT_EQ(testsupport::ReadFile(path), bytes);
}

TEST(Profile, FailedWriteLeavesTheOldFile)
{
    const std::string folder = testsupport::HomePath("atomic/x");
    // The file has a folder to itself, so the listing at the end shows whether the failed write
    // left a temporary file.
    const std::string path = fs::path(folder).parent_path().string() + "/limited.ini";
    testsupport::WriteFile(path, kBase);

    // A child process may write no file beyond 16 bytes, so writing the new
    // text fails half way.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail
        // with an error that the function can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit stays in force for the rest of the process, which is why it is set in a child:
        // the parent still has files to write.
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        BOOL ok = WritePrivateProfileString("General", "Name", "a value long enough to pass the limit", path.c_str());
        bool explained = std::string(ProfileLastErrorText()).find("cannot write") != std::string::npos;
        // _exit skips the exit handlers and output buffers copied from the parent. Status 1 means
        // the write succeeded against the limit, 2 that it failed without saying "cannot write",
        // and 0 is the expected failure.
        _exit(ok ? 1 : explained ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only if the child ended by itself; a child killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::ReadFile(path), kBase);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename(), "limited.ini");

    // A missing folder fails the same way and makes nothing.
    const std::string nowhere = testsupport::Home() + "/no/such/folder/a.ini";
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nowhere.c_str()));
    // Looks at the topmost missing folder, so a partly created path would be noticed too.
    EXPECT_FALSE(fs::exists(testsupport::Home() + "/no"));
}

} // namespace

}  // namespace private_profile_test
