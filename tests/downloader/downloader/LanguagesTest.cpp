/*
 * Checks the lookups between a language's id, its index in the dictionary, its name and its code,
 * and then the path from the user's locale to a default language. Parameterised suites feed small
 * case tables to one body each, so a new case is a new row. Dictionary index 0 carries the
 * fallback: a failed lookup gives 0, and 0 turned back into an id gives English. The locale suite
 * joins both halves by passing the user's index through the same conversion. The lookup by
 * translated name depends on shared state, because it gives other results once a data module has
 * opened its dictionary.
 */
#include "downloader/Languages.h"
#include "downloader/TdmData.h"
#include "tests/downloader/DownloaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace languages_test {

// ---------------------------------------------------------------- the language table

struct LanguageCase {
    int id;
    // Not unique: several languages share 0, so the way back from an index cannot always return
    // the language it came from.
    int dictionaryIndex;
    const char* name;
    const char* code;
};
class LanguageLookups : public ::testing::TestWithParam<LanguageCase> {};

// The three lookups are checked separately because each has its own fallback for an unknown id.
TEST_P(LanguageLookups, ByIdAndBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(DictionaryIndexOfLanguage(c.id), c.dictionaryIndex);
    EXPECT_EQ(LanguageName(c.id), QString::fromLatin1(c.name));
    EXPECT_EQ(LanguageCode(c.id), QString::fromLatin1(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageLookups,
    ::testing::Values(LanguageCase{1, 25, "English", "ENG"}, LanguageCase{4, 3, "German", "GER"},
                      LanguageCase{11, 0, "Portuguese", "POR"}, LanguageCase{16, 0, "Greek", "GRE"},
                      LanguageCase{22, 14, "Traditional Chinese", "CHI"}, LanguageCase{23, 15, "Simplified Chinese", "SCH"},
                      LanguageCase{28, 0, "Finnish", "FST"}, LanguageCase{30, 29, "Portuguese (Brazil)", "PBR"},
                      // No entry: index 0, the name "English", and "English" as the code too.
                      LanguageCase{0, 0, "English", "English"}, LanguageCase{31, 0, "English", "English"},
                      LanguageCase{255, 0, "English", "English"}, LanguageCase{-1, 0, "English", "English"}));

TEST(LanguageTable, ThirtyEntriesInOrderWithShortCodes)
{
    std::set<int> ids;
    for (int i = 0; i < LanguageCount; ++i) {
        // Ids run from 1 without gaps, so the entry for an id sits at position id - 1: German, id
        // 4, is LanguageTable[3].
        EXPECT_EQ(LanguageTable[i].Id, i + 1);
        EXPECT_LE(std::string(LanguageTable[i].Code).size(), 3u);
        ids.insert(LanguageTable[i].Id);
    }
    // The set drops duplicates, so the size is 30 only when there are thirty different ids.
    EXPECT_EQ(ids.size(), 30u);
}

struct IndexCase {
    int index;
    int id;
};
class IdOfIndex : public ::testing::TestWithParam<IndexCase> {};

// The search runs from index to id. For example 14 gives 22, while 23 belongs to no entry and so
// gives 1.
TEST_P(IdOfIndex, FirstEntryWithTheIndexElseEnglish)
{
    EXPECT_EQ(LanguageIdOfDictionaryIndex(GetParam().index), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Table, IdOfIndex,
                         ::testing::Values(IndexCase{3, 4}, IndexCase{25, 1}, IndexCase{14, 22}, IndexCase{15, 23},
                                           IndexCase{10, 9}, IndexCase{29, 30},
                                           // Index 0 is no dictionary language (English included):
                                           // English, not Portuguese, the first entry without one.
                                           IndexCase{0, 1},
                                           // No entry has these.
                                           IndexCase{23, 1}, IndexCase{24, 1}, IndexCase{255, 1}, IndexCase{-3, 1}));

TEST(LanguageIdByName, TranslatedNamesThroughTheDictionary)
{
    // These four lookups have to run before the data module below exists, since it changes which
    // names match.
    dltest::App();
    // Without a data module the names are the table's own.
    EXPECT_EQ(LanguageIdByName(QStringLiteral("German")), 4);
    // Ids 9 and 28 both carry this name, and the earlier entry wins.
    EXPECT_EQ(LanguageIdByName(QStringLiteral("Finnish")), 9);
    EXPECT_EQ(LanguageIdByName(QStringLiteral("Klingon")), 1);
    EXPECT_EQ(LanguageIdByName(QString()), 1);

    TdmData data(dltest::ShippedFolder());
    ASSERT_TRUE(data.OpenDictionary());
    // Until a language is selected the dictionary has no target to translate into; 4 is a language
    // id, not a dictionary index.
    data.SelectLanguage(4);
    EXPECT_EQ(LanguageIdByName(QStringLiteral("Deutsch")), 4);
    EXPECT_EQ(LanguageIdByName(QStringLiteral("Portugiesisch (Brasilien)")), 30);
    // Untranslated names no longer match.
    EXPECT_EQ(LanguageIdByName(QStringLiteral("Italian")), 1);
}

// ---------------------------------------------------------------- the user language table

struct UserCase {
    LANGID langId;
    int index;
};
class UserIndex : public ::testing::TestWithParam<UserCase> {};

// The whole id is compared, not just its primary language: 0x040A gives 6, while 0x0C0A, which
// shares its low ten bits, gives 0.
TEST_P(UserIndex, FirstMatchingLangIdElseZero)
{
    EXPECT_EQ(UserLanguageIndexOf(GetParam().langId), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, UserIndex,
                         ::testing::Values(UserCase{0x0409, 0}, UserCase{0x0407, 3}, UserCase{0x0416, 0},
                                           UserCase{0x0804, 14}, UserCase{0x0404, 15}, UserCase{0x0422, 22},
                                           UserCase{0x040A, 6}, UserCase{0x041F, 0},
                                           // Not in the table.
                                           UserCase{0x0809, 0}, UserCase{0x0C0A, 0}, UserCase{0x0000, 0},
                                           UserCase{0xFFFF, 0}));

// The user's language comes from the locale of the environment.
struct LocaleCase {
    const char* lang;
    int index;
    int languageId; // what the settings make of it
};
class UserLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(UserLocale, GivesTheIndexAndTheDefaultLanguage)
{
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    // Copies are needed because the pointers from getenv may go stale once the environment
    // changes. Afterwards the pointers serve only to tell whether a variable was set.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    // LC_ALL and LC_MESSAGES take precedence over LANG, so either one left set would hide the
    // case's value.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", GetParam().lang, 1);
    EXPECT_EQ(UserLanguageIndex(), GetParam().index);
    EXPECT_EQ(LanguageIdOfDictionaryIndex(UserLanguageIndex()), GetParam().languageId);
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // A variable that was set but empty is put back as empty, and one that was absent is
        // removed again, so later tests see the environment unchanged.
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UserLocale,
                         ::testing::Values(LocaleCase{"en_US.UTF-8", 0, 1}, LocaleCase{"de_DE.UTF-8", 3, 4},
                                           LocaleCase{"zh_CN.UTF-8", 14, 22}, LocaleCase{"zh_TW.UTF-8", 15, 23},
                                           // Languages without a dictionary stay English.
                                           LocaleCase{"pt_BR.UTF-8", 0, 1}, LocaleCase{"tr_TR.UTF-8", 0, 1},
                                           LocaleCase{"en_GB.UTF-8", 0, 1}, LocaleCase{"C", 0, 1}));

}  // namespace languages_test
