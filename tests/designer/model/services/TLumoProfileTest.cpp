#include "designer/model/services/TLumoProfile.h"

#include "platform/win/folders/Folders.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace t_lumo_profile_test {

namespace {

// One file with every rule of the reader in it.
const char* const kIni =
    "; a comment line before the first section\r\n"
    "[Fonts]\r\n"
    "  Size = 12  \r\n"
    "SizeX=99\r\n"
    "Face=\"  Arial  \"\r\n"
    "Cut=\"ab  \"  \r\n"
    "Semi=value ; not a comment\r\n"
    "   ; Hidden=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "\r\n"
    "Blank=   \r\n"
    "Lone=\"\r\n"
    "[fonts]\r\n"
    "Other=2\r\n"
    " [Units] \r\n"
    "[Units]\r\n"
    "Unit=12 mm\r\n"
    "Neg= -7\r\n"
    "Letters=abc\r\n"
    "Plus=+5\r\n"
    "Empty=\r\n"
    "  [Next]\r\n"
    "After=1\n"
    "[Last]\r"
    "NoEnd=tail";

class LumoProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DropProfileCache();
        path_ = testsupport::HomePath("settings/test.ini");
        testsupport::WriteFile(path_, kIni);
    }
    void TearDown() override { DropProfileCache(); }
    std::string path_;
};

struct StringCase {
    const char* section;
    const char* key;
    int size;
    const char* expected;
};

class ProfileStringLookup : public LumoProfileTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(ProfileStringLookup, FollowsTheReaderRules)
{
    const StringCase& c = GetParam();
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    int n = ReadProfileString(c.section, c.key, "<default>", buffer, c.size, path_.c_str());
    EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, int(std::strlen(c.expected)));
    // Nothing is written beyond the buffer size given.
    EXPECT_EQ(buffer[c.size], 'Z');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileStringLookup,
    ::testing::Values(
        // Section and key ignore case; blanks around "=" and after the value go.
        StringCase{"fonts", "size", 32, "12"},
        // A key that only starts like another is not that key.
        StringCase{"Fonts", "SizeX", 32, "99"},
        // Quotes keep the blanks inside them.
        StringCase{"Fonts", "Face", 32, "  Arial  "},
        // Cut at size - 1: trailing blank and closing quote stay.
        StringCase{"Fonts", "Cut", 7, "ab  \" "},
        StringCase{"Fonts", "Cut", 32, "ab  "},
        StringCase{"Fonts", "Face", 4, "  A"},
        // A semicolon after a value belongs to it; a comment line is gone.
        StringCase{"Fonts", "Semi", 32, "value ; not a comment"},
        StringCase{"Fonts", "Hidden", 32, "<default>"},
        // The first of two keys wins.
        StringCase{"Fonts", "Dup", 32, "first"},
        // A value of blanks only is empty; a lone quote gives an empty value.
        StringCase{"Fonts", "Blank", 32, ""},
        StringCase{"Fonts", "Lone", 32, ""},
        // Only the first section of a name is searched.
        StringCase{"FONTS", "Other", 32, "<default>"},
        // A header with blanks around it is no header; the real one follows.
        StringCase{"Units", "Unit", 32, "12 mm"},
        // An indented header ends the section above and is no header itself.
        StringCase{"Units", "After", 32, "<default>"},
        StringCase{"Next", "After", 32, "<default>"},
        // Lines end at CR or LF; the last line ends with the file.
        StringCase{"Last", "NoEnd", 32, "tail"},
        StringCase{"Missing", "Size", 32, "<default>"},
        // The default is cut to the buffer as well.
        StringCase{"Missing", "Size", 4, "<de"}));

TEST_F(LumoProfileTest, IntegersReadTheLeadingNumber)
{
    struct Case {
        const char* section;
        const char* key;
        int expected;
    } cases[] = {
        {"Fonts", "Size", 12}, {"Units", "Unit", 12},   {"Units", "Neg", -7},     {"Units", "Letters", 0},
        {"Units", "Plus", 0},  {"Units", "Empty", 55}, {"Units", "Missing", 55}, {"Fonts", "Blank", 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadProfileInt(c.section, c.key, 55, path_.c_str()), c.expected) << c.key;
}

TEST_F(LumoProfileTest, ProfileAnswersFromItsSection)
{
    TLumoProfile fonts("fonts", path_.c_str());
    EXPECT_EQ(fonts.GetInt("size", 0), 12);
    EXPECT_EQ(fonts.GetStringValue("Face", ""), "  Arial  ");
    char buffer[8];
    EXPECT_TRUE(fonts.GetString("Nope", buffer, sizeof buffer, "dflt"));
    EXPECT_STREQ(buffer, "dflt");
}

TEST_F(LumoProfileTest, MissingSectionTwiceGivesTheDefaultTwice)
{
    char buffer[16];
    for (int round = 0; round < 2; ++round) {
        ReadProfileString("Absent", "Size", "d", buffer, sizeof buffer, path_.c_str());
        EXPECT_STREQ(buffer, "d") << round;
    }
    // Same section again after a hit elsewhere.
    ReadProfileString("Fonts", "Size", "d", buffer, sizeof buffer, path_.c_str());
    EXPECT_STREQ(buffer, "12");
    ReadProfileString("Absent", "Size", "d", buffer, sizeof buffer, path_.c_str());
    EXPECT_STREQ(buffer, "d");
}

TEST_F(LumoProfileTest, BadArgumentsCopyNothing)
{
    char buffer[8] = "keep";
    EXPECT_EQ(ReadProfileString("Fonts", "Size", "d", buffer, 0, path_.c_str()), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(ReadProfileString("Fonts", "Size", "d", buffer, -3, path_.c_str()), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(ReadProfileString("Fonts", nullptr, "d", buffer, sizeof buffer, path_.c_str()), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(ReadProfileString("Fonts", "Size", "d", buffer, sizeof buffer, ""), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(ReadProfileString("Fonts", "Size", "d", buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(LumoProfileTest, MissingOrEmptyFilesGiveDefaults)
{
    std::string empty = testsupport::HomePath("settings/empty.ini");
    testsupport::WriteFile(empty, "");
    for (const std::string& file : {empty, testsupport::HomePath("settings/none.ini"), testsupport::Home()}) {
        TLumoProfile p("Fonts", file.c_str());
        EXPECT_EQ(p.GetInt("Size", 5), 5) << file;
        EXPECT_EQ(p.GetStringValue("Size", "x"), "x") << file;
    }
}

TEST_F(LumoProfileTest, SwitchingFilesReloadsEach)
{
    std::string second = testsupport::HomePath("settings/second.ini");
    testsupport::WriteFile(second, "[Fonts]\nSize=30\n");
    TLumoProfile a("Fonts", path_.c_str());
    TLumoProfile b("Fonts", second.c_str());
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.GetInt("Size", 0), 12);
        EXPECT_EQ(b.GetInt("Size", 0), 30);
    }
}

TEST_F(LumoProfileTest, TextProfileLeavesNoFileBehind)
{
    std::string file;
    {
        TLumoProfile p = TLumoProfile::TLumoProfileFromText("A=1\r\nB=2");
        EXPECT_EQ(p.GetSection(), "Buffer");
        EXPECT_TRUE(p.IsTemporary());
        file = p.GetFileName();
        ASSERT_FALSE(file.empty());
        std::filesystem::path f(file);
        EXPECT_EQ(f.parent_path(), std::filesystem::path(TempFolder()));
        EXPECT_EQ(f.filename().string().substr(0, 3), "lpr");
        EXPECT_EQ(testsupport::ReadFile(file), "[Buffer]\r\nA=1\r\nB=2");
        EXPECT_EQ(p.GetInt("B", 0), 2);
        EXPECT_EQ(p.GetInt("A", 0), 1);
        // Moving hands the file on; only the last owner deletes it.
        TLumoProfile moved = std::move(p);
        EXPECT_EQ(moved.GetInt("B", 0), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
}

TEST_F(LumoProfileTest, EmptyTextProfileReadsDefaults)
{
    TLumoProfile p = TLumoProfile::TLumoProfileFromText("");
    EXPECT_TRUE(p.GetFileName().empty());
    EXPECT_EQ(p.GetInt("A", 9), 9);
    // Strings read empty, not as their default, when there is no file.
    EXPECT_EQ(p.GetStringValue("A", "d"), "");
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
}

} // namespace

}  // namespace t_lumo_profile_test
