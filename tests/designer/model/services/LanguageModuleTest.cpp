/*
 * Checks the reading of language modules, text files of numbered strings and named sections, and
 * the ways their texts are handed out. Some tests build a TLanguageModule straight from a literal
 * to examine parsing, code pages and LoadStringById. Others load files, which goes from the module
 * name in the settings to a base name, then to a .lng file in a lang folder, and ends in an object
 * that must be freed. The last tests read the shipped English module and the copies beside the
 * programs.
 */
#include "designer/model/services/LanguageModule.h"

#include "platform/win/folders/Folders.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace language_module_test {

namespace {

// Loaded modules are given back through FreeLanguageModule and not by a plain delete. unique_ptr
// does not call this for null, so a failed load needs no special care.
struct ModuleDeleter {
    void operator()(TLanguageModule* m) const { FreeLanguageModule(m); }
};
using ModulePtr = std::unique_ptr<TLanguageModule, ModuleDeleter>;

TEST(LanguageModuleText, ReadsStringsSectionsCommentsAndEscapes)
{
    // The text starts with a UTF-8 byte order mark, mixes both kinds of line end and has no line
    // end after its last entry; none of this may count as a problem.
    TLanguageModule m("\xEF\xBB\xBF"
                      "; comment\r\n"
                      "1=before any section\r\n"
                      "# another comment\n"
                      "[Strings]\n"
                      "  2  =  Two words  \n"
                      "3=Line\\nbreak\\tand\\\\slash \\s\n"
                      "4=C:\\labels\\%s\n"
                      "5=a=b\n"
                      "[menu 654]\n"
                      "0=&Insert\n"
                      "1=-\n"
                      "[DIALOG 307]\n"
                      "Title=No printer\n"
                      "[MENU 654]\n"
                      "2=&Delete",
                      "RESTST");
    EXPECT_TRUE(m.Problems().empty());
    // Entries 1 to 5 only: a line before any section counts as a string, while the entries of the
    // menu and dialog sections do not.
    EXPECT_EQ(m.StringCount(), 5u);
    EXPECT_EQ(*m.FindString(1), "before any section");
    EXPECT_EQ(*m.FindString(2), "Two words");
    // Blanks at the end of a line are trimmed, so a text that must end in one writes it as \s. The
    // two blanks here are the plain one before the escape and the escape itself.
    EXPECT_EQ(*m.FindString(3), "Line\nbreak\tand\\slash  ");
    // A backslash that starts no escape stays.
    EXPECT_EQ(*m.FindString(4), "C:\\labels\\%s");
    // The line is split at its first equals sign; later ones belong to the text.
    EXPECT_EQ(*m.FindString(5), "a=b");
    EXPECT_EQ(m.FindString(6), nullptr);

    // Section names and keys are found regardless of letter case, and "[menu 654]" and "[MENU
    // 654]" are one section.
    const TLanguageModule::TEntries* menu = m.FindSection("Menu 654");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->size(), 3u);  // the section continues where it stopped
    EXPECT_EQ((*menu)[2], (std::pair<std::string, std::string>("2", "&Delete")));
    EXPECT_EQ(m.FindValue("dialog 307", "title"), "No printer");
    EXPECT_EQ(m.FindValue("DIALOG 12", "Title"), "");
}

TEST(LanguageModuleText, FaultyLinesAreSkippedAndReported)
{
    TLanguageModule m("1=one\n"
                      "no equals sign\n"
                      "=no key\n"
                      "x2=not a number\n"
                      "4294967296=too large\n"
                      "2=bad \xC3\x28 UTF-8\n"
                      "[unclosed\n"
                      "1=one again\n"
                      "4294967295=largest\n",
                      "RESTST");
    EXPECT_EQ(m.Problems().size(), 7u);
    EXPECT_EQ(*m.FindString(1), "one again");
    EXPECT_EQ(m.FindString(2), nullptr);
    // 4294967295 is the largest 32-bit number, so it is accepted, while the value one higher is
    // refused. It also shows that the unclosed heading did not end the strings.
    EXPECT_EQ(*m.FindString(4294967295u), "largest");
    EXPECT_EQ(m.Problems()[0].rfind("line 2:", 0), 0u);
}

TEST(LanguageModuleText, HandsOutAnsiAndWideText)
{
    // The literal is broken before the "e" because a hex escape takes in every hex digit that
    // follows it.
    TLanguageModule m("7=Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\n8=\xE4\xB8\xAD\n", "RESTST");
    EXPECT_EQ(m.GetString(7), "Gr\xF6\xDF" "e \x80");  // Windows-1252
    EXPECT_EQ(m.GetStringW(7), u"Größe €");
    EXPECT_EQ(m.GetString(8), "?");                     // not in the code page
    EXPECT_EQ(m.GetStringW(8), u"中");
    EXPECT_EQ(m.GetString(9), "");
}

struct BaseNameCase {
    const char* given;
    const char* base;
};

class LanguageModuleBaseNameTest : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(LanguageModuleBaseNameTest, StripsFolderExtensionAndTrailing32)
{
    EXPECT_EQ(LanguageModuleBaseName(GetParam().given), GetParam().base);
}

// The base name comes out in capitals. In "32.DLL" the 32 stays, since removing it would leave no
// name.
INSTANTIATE_TEST_SUITE_P(Names, LanguageModuleBaseNameTest,
                         ::testing::Values(BaseNameCase{"RESENG.DLL", "RESENG"}, BaseNameCase{"RESENG32.DLL", "RESENG"},
                                           BaseNameCase{"c:\\Program Files\\Kavex\\resdeu.dll", "RESDEU"},
                                           BaseNameCase{"/opt/kavex/RESFRA32.dll", "RESFRA"},
                                           BaseNameCase{"RESENG", "RESENG"}, BaseNameCase{"32.DLL", "32"},
                                           BaseNameCase{".dll", ""}, BaseNameCase{"", ""}));

// Modules that the program's folder lacks are looked for in KAVEX_HOME/lang;
// the test modules have names that no installation uses.
class LanguageModuleFiles : public ::testing::Test {
protected:
    void SetUp() override { folder = testsupport::Home(); }
    std::string folder;
};

TEST_F(LanguageModuleFiles, LoadsByTheModuleNameOfTheSettings)
{
    testsupport::WriteFile(folder + "/lang/RESTST.lng", "1=Test\n");
    // The three spellings must all lead to the one file RESTST.lng, including the lower-case one
    // where file names are case-sensitive.
    for (const char* name : {"RESTST.DLL", "RESTST32.DLL", "C:\\Kavex\\restst.dll"}) {
        ModulePtr m(LoadLanguageModule(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->Name(), "RESTST");
        EXPECT_EQ(m->Path(), folder + "/lang/RESTST.lng");
        EXPECT_EQ(*m->FindString(1), "Test");
    }
}

TEST_F(LanguageModuleFiles, AnswersNullWhenThereIsNoReadableModule)
{
    // A directory under a module's name: it exists but cannot be read as a file, so loading must
    // still answer null.
    std::filesystem::create_directories(folder + "/lang/RESDIR.lng");
    EXPECT_EQ(LoadLanguageModule("RESXXX.DLL"), nullptr);
    EXPECT_EQ(LoadLanguageModule("RESDIR.DLL"), nullptr);
    EXPECT_EQ(LoadLanguageModule(""), nullptr);
    EXPECT_EQ(LoadLanguageModuleFile(folder + "/missing.lng"), nullptr);
    EXPECT_EQ(FindLanguageFile("RESXXX.lng"), "");
}

// With both flags false the module is passed directly; otherwise null is passed and the current
// module, if there is one, decides.
struct LoadStringCase {
    bool useCurrent;  // null module, current module set
    bool noModule;    // null module, no current module
    UINT id;
    int result;
    const char* text;
};

class LoadStringByIdTest : public ::testing::TestWithParam<LoadStringCase> {
protected:
    // The current module points at a local object of the test body, so the pointer must be cleared
    // before the next test could use it.
    void TearDown() override { CurrentLanguageModule = nullptr; }
};

TEST_P(LoadStringByIdTest, GivesTheTextOrUnknownString)
{
    const LoadStringCase& c = GetParam();
    TLanguageModule m("5=Hello\n6=\n7=Gr\xC3\xB6\xC3\x9F" "e\n", "RESTST");
    const TLanguageModule* given = &m;
    if (c.useCurrent || c.noModule) {
        given = nullptr;
        CurrentLanguageModule = c.noModule ? nullptr : &m;
    }
    std::string text = "old";
    EXPECT_EQ(LoadStringById(given, c.id, text), c.result);
    // The old text is replaced in the failing cases too: the result is then 0, but the caller
    // still gets something to show.
    EXPECT_EQ(text, c.text);
    std::u16string wide;
    // The lengths agree because each character in these texts takes one ANSI byte and one UTF-16
    // unit.
    EXPECT_EQ(LoadStringById(given, c.id, wide), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStringByIdTest,
    ::testing::Values(LoadStringCase{false, false, 5, 5, "Hello"},
                      LoadStringCase{false, false, 7, 5, "Gr\xF6\xDF" "e"},
                      // An empty text counts as missing.
                      LoadStringCase{false, false, 6, 0, "Unknown string 6."},
                      LoadStringCase{false, false, 8, 0, "Unknown string 8."},
                      LoadStringCase{false, false, 4294967295u, 0, "Unknown string 4294967295."},
                      LoadStringCase{true, false, 5, 5, "Hello"},
                      LoadStringCase{false, true, 5, 0, "Unknown string 5."}));

TEST(LoadStringByIdWide, CountsUtf16Units)
{
    TLanguageModule m("1=\xF0\x9F\x98\x80x\n", "RESTST");
    std::u16string text;
    // The emoji lies outside the basic plane and takes two units; with the x that makes 3,
    // although there are only two characters.
    EXPECT_EQ(LoadStringById(&m, 1, text), 3);
    EXPECT_EQ(text, u"\U0001F600x");
}

// The English module we ship holds a text for every identifier the designer
// asks for, and nothing in it is malformed.
TEST(ShippedEnglishModule, HoldsEveryIdentifierTheDesignerUses)
{
    ModulePtr m(LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng"));
    ASSERT_NE(m, nullptr);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m->Problems().empty()) << m->Problems().front();
    const UINT ids[] = {11000, 7578, 7852, 9061, 9158, 7827, 7951, 7954, 1170, 1002, 8000, 8001, 8002, 8003, 8004,
                        8005, 8014, 32503, 32761, 91083, 180123, 32504, 32540, 1269, 1169, 1160, 1514, 9034, 1097, 1098,
                        1099, 1100, 1110, 1600, 1670, 1021, 1022, 1023, 1024, 1025, 1140, 1142, 1355, 1607, 1608, 1621,
                        1065, 1164, 1262, 1580, 1151, 1366, 32521, 1095, 1130, 1131, 15001, 15002, 15003, 15004, 15005,
                        15006, 15030, 9035, 7609, 1159, 1579, 1331, 1332, 15036, 15037, 15050, 15051, 15052};
    // Presence is not enough, because LoadStringById treats an empty text as missing.
    for (UINT id : ids)
        EXPECT_TRUE(m->FindString(id) && !m->FindString(id)->empty()) << id;
    // Covers 7598 to 7605, eight consecutive numbers; here the entry only has to exist.
    for (UINT format = 0; format <= 7; ++format)
        EXPECT_NE(m->FindString(7598 + format), nullptr) << format;
    EXPECT_EQ(*m->FindString(7899 + 1), "English");
    // The file name has its place in the text.
    EXPECT_NE(m->FindString(180123)->find("{LabelName}"), std::string::npos);
}

} // namespace

namespace {

// The build puts the modules beside the programs; the test programs find them
// there like the designer does.
TEST(InstalledModules, EnglishModuleAndCatalogueSitBesideThePrograms)
{
    // Skipped only when the module is found nowhere; a copy found outside the program's folder
    // still fails the path check below.
    if (FindLanguageFile("RESENG.lng").empty())
        GTEST_SKIP() << "run-time resources not copied into this build";
    ModulePtr m(LoadLanguageModule("RESENG32.DLL"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Path(), ProgramFolder() + "/lang/RESENG.lng");
    EXPECT_EQ(FindLanguageFile("MSGCAT.txt"), ProgramFolder() + "/lang/MSGCAT.txt");
}

} // namespace

}  // namespace language_module_test
