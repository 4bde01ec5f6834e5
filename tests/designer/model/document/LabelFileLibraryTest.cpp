/*
 * Checks how a label file name becomes a local path, with the mode and version handed back by
 * reference and the last error fetched by a separate call. The cases cover files that open, names
 * that are refused, and the test for web addresses.
 */
#include "designer/model/document/LabelFileLibrary.h"

#include "platform/win/codepage/CodePage.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace label_file_library_test {

namespace {

// The version starts at 7 and the text at "old" so that the checks prove both are overwritten: a
// plain local file reports version -1, and success clears the error text.
TEST(LabelFileLibrary, LocalFileOpensAsItself)
{
    const std::string path = testsupport::HomePath("labels/a.lbl");
    testsupport::WriteFile(path, "x");
    std::u16string local;
    int mode = LabelFileOpen;
    int version = 7;
    ASSERT_EQ(OpenLabelFile(Utf8ToWide(path), local, mode, &version), 0);
    EXPECT_EQ(WideToUtf8(local), path);
    EXPECT_EQ(mode, LabelFileOpen);
    EXPECT_EQ(version, -1);
    std::string text = "old";
    EXPECT_EQ(GetLabelFileLibraryError(text), 0);
    EXPECT_EQ(text, "");

    if (geteuid() != 0) {  // the superuser may write any file
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        mode = LabelFileOpen;
        ASSERT_EQ(OpenLabelFile(Utf8ToWide(path), local, mode, nullptr), 0);
        EXPECT_EQ(mode, LabelFileReadOnly);
    }
}

struct FailCase {
    const char* name;
    std::string path;
    int mode;
    int code;
    int result;  // what OpenLabelFile answers: the code, or -1 for an empty name
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}


class LabelFileFailure : public ::testing::TestWithParam<FailCase> {};

// A failure must empty the output path, hence the stale start value. The error call comes after
// the open because it reports on that last attempt.
TEST_P(LabelFileFailure, GivesItsErrorText)
{
    const FailCase& c = GetParam();
    std::u16string local = u"stale";
    int mode = c.mode;
    EXPECT_EQ(OpenLabelFile(Utf8ToWide(c.path), local, mode, nullptr), c.result);
    EXPECT_TRUE(local.empty());
    std::string text;
    EXPECT_EQ(GetLabelFileLibraryError(text), c.code);
    EXPECT_FALSE(text.empty());
}

// Only "Missing" needs the opening mode, as name-only mode does not look at the disk. "TooLong"
// has MaxName + 5 characters: the slash, MaxName letters and ".lbl".
INSTANTIATE_TEST_SUITE_P(
    Names, LabelFileFailure,
    ::testing::Values(FailCase{"Missing", "/no/such/folder/a.lbl", LabelFileOpen, LabelFileErrorNotFound,
                               LabelFileErrorNotFound},
                      FailCase{"Empty", "", LabelFileOpen, LabelFileErrorEmptyName, -1},
                      FailCase{"Address", "HTTP://store/a.lbl", LabelFileLocalNameOnly, LabelFileErrorAddress,
                               LabelFileErrorAddress},
                      FailCase{"TooLong", "/" + std::string(lopen::MaxName, 'a') + ".lbl", LabelFileLocalNameOnly,
                               LabelFileErrorNameTooLong, LabelFileErrorNameTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelFileLibrary, LocalNameOnlyNeedsNoFile)
{
    std::u16string local;
    int mode = LabelFileLocalNameOnly;
    EXPECT_EQ(OpenLabelFile(u"/no/such/a.lbl", local, mode, nullptr), 0);
    EXPECT_EQ(local, u"/no/such/a.lbl");
}

TEST(LabelFileLibrary, UrlPathStringsContainHttp)
{
    EXPECT_TRUE(IsUrlPathString("http://x/a.lbl"));
    EXPECT_TRUE(IsUrlPathString("see HTTP://x"));
    EXPECT_FALSE(IsUrlPathString("https://x/a.lbl"));
    EXPECT_FALSE(IsUrlPathString("C:\\http\\a.lbl"));
    EXPECT_FALSE(IsUrlPathString(""));
    EXPECT_FALSE(IsUrlPathString(nullptr));
}

} // namespace

}  // namespace label_file_library_test
