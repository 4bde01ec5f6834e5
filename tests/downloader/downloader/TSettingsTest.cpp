/*
 * Checks that the downloader's settings are looked up in the right order and written back for the
 * user alone. Tests put values into the user's or the machine's INI file, call LoadSettings and
 * compare the fields. The paths and the language try the user's value, then the machine's, then a
 * fallback: the documents folder or the language of the locale. The test string and the version
 * skip the machine. Because the locale decides the last step, the fixture fixes the environment
 * before each test and restores it afterwards.
 */
#include "downloader/TSettings.h"
#include "platform/win/folders/Folders.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QSettings>

#include <cstdlib>
#include <optional>
#include <string>

namespace t_settings_test {

namespace {

// Runs with the user's language taken from LANG alone.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of the names must match the array in TearDown, since the saved values are
        // found again by position.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // The value is copied because the pointer from getenv may not outlast the setenv and
            // unsetenv calls below. An unset variable is kept as nullopt, apart from one set to an
            // empty text.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        // LC_ALL and LC_MESSAGES take precedence over LANG, so either of them would hide the
        // locale that a test chooses.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_US.UTF-8", 1);
    }
    void TearDown() override
    {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (size_t i = 0; i < 3; ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }

    // Writes a value of the user's or the machine's settings, below "1.0".
    static void Put(const QString& file, const QString& key, const QVariant& value)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // QSettings writes its changes when it is destroyed, so the value is in the file by the
        // time Put returns and LoadSettings can see it.
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("1.0/") + key, value);
    }
    static void User(const char* name, const QVariant& value)
    {
        // The full key of User("Language", ...) becomes "1.0/Desktop/Language". Tests that need a
        // key outside Desktop call Put themselves.
        Put(UserSettingsFile(), QStringLiteral("Desktop/") + QString::fromUtf8(name), value);
    }
    static void Machine(const char* name, const QVariant& value)
    {
        Put(MachineSettingsFile(), QStringLiteral("Desktop/") + QString::fromUtf8(name), value);
    }
    static QString Documents() { return QString::fromStdString(DocumentsFolder()); }

    // One entry for each variable, in the order of the names in SetUp; nullopt means that it was
    // not set and must be unset again.
    std::vector<std::optional<std::string>> saved_;
};

} // namespace

TEST_F(SettingsTest, NoValuesAnywhere)
{
    TSettings s;
    // The stale text shows that LoadSettings clears a field without a stored value instead of
    // leaving it alone.
    s.Version = QStringLiteral("stale");
    LoadSettings(s);
    EXPECT_EQ(s.GraphicsPath, Documents());
    EXPECT_EQ(s.CardsPath, Documents());
    EXPECT_TRUE(QFileInfo(Documents()).isDir());
    EXPECT_EQ(s.TestString, QStringLiteral("This is test string. ABC abc 123"));
    // The 1 comes from LANG, which SetUp set to en_US.
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.Version, QString());
    // Reading writes nothing.
    EXPECT_FALSE(QFileInfo::exists(UserSettingsFile()));
}

// The cases stay in this file: other test files of this executable have
// case types of the same names.
namespace {

struct LanguageCase {
    const char* lang;     // the user's locale
    const char* user;     // the user's value, or null
    const char* machine;  // the machine's value, or null
    int32_t expected;
};
class SettingsLanguage : public SettingsTest, public ::testing::WithParamInterface<LanguageCase> {};

} // namespace

TEST_P(SettingsLanguage, UserThenMachineThenTheWindowsLanguage)
{
    const auto& c = GetParam();
    // Replaces the en_US of SetUp for this case; TearDown restores the value from before the test.
    setenv("LANG", c.lang, 1);
    // Null writes no key at all, while an empty text writes an empty value, so the two cases reach
    // LoadSettings differently.
    if (c.user)
        User("Language", QString::fromUtf8(c.user));
    if (c.machine)
        Machine("Language", QString::fromUtf8(c.machine));
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.Language, c.expected);
}

// A value counts when the whole text is a number that fits: blanks around 12 are allowed, but 7x
// and 99999999999 count as not set. 255 is the exception among good numbers: with a German locale
// it gives 4, as if nothing were stored, whereas -3 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLanguage,
    ::testing::Values(LanguageCase{"en_US.UTF-8", "4", "7", 4}, LanguageCase{"en_US.UTF-8", nullptr, "7", 7},
                      // "abc" is not a number: as if not set.
                      LanguageCase{"en_US.UTF-8", "abc", "7", 7}, LanguageCase{"de_DE.UTF-8", "abc", nullptr, 4},
                      LanguageCase{"de_DE.UTF-8", "abc", "abc", 4}, LanguageCase{"de_DE.UTF-8", "255", nullptr, 4},
                      LanguageCase{"en_US.UTF-8", "", "9", 9}, LanguageCase{"en_US.UTF-8", " 12 ", nullptr, 12},
                      LanguageCase{"en_US.UTF-8", "7x", nullptr, 1}, LanguageCase{"en_US.UTF-8", "99999999999", nullptr, 1},
                      // Whatever number is stored is kept, even one the table lacks.
                      LanguageCase{"en_US.UTF-8", "-3", nullptr, -3},
                      // Windows languages without a dictionary give English, not the
                      // first table entry without one (Portuguese).
                      LanguageCase{"pt_BR.UTF-8", nullptr, nullptr, 1}, LanguageCase{"tr_TR.UTF-8", nullptr, nullptr, 1},
                      LanguageCase{"zh_CN.UTF-8", nullptr, nullptr, 22}));

namespace {

struct PathCase {
    const char* user;
    const char* machine;
    const char* expected; // null: the documents folder
};
class SettingsPath : public SettingsTest, public ::testing::WithParamInterface<PathCase> {};

} // namespace

TEST_P(SettingsPath, TheUsersValueWinsWhenItIsNotEmpty)
{
    const auto& c = GetParam();
    // Both paths get the same values, so one table proves that they follow the same rule.
    for (const char* name : {"Graphics path", "Cards path"}) {
        if (c.user)
            User(name, QString::fromUtf8(c.user));
        if (c.machine)
            Machine(name, QString::fromUtf8(c.machine));
    }
    TSettings s;
    LoadSettings(s);
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : Documents();
    EXPECT_EQ(s.GraphicsPath, expected);
    EXPECT_EQ(s.CardsPath, expected);
}

// An empty user value does not block the machine's: "" with D:\shared gives D:\shared. When both
// are empty the result is the documents folder, just as when neither is set.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsPath,
                         ::testing::Values(PathCase{"C:\\Users\\pics", "D:\\shared", "C:\\Users\\pics"},
                                           PathCase{"", "D:\\shared", "D:\\shared"},
                                           PathCase{nullptr, "D:\\shared", "D:\\shared"},
                                           PathCase{"C:\\Users\\pics", nullptr, "C:\\Users\\pics"},
                                           PathCase{"", "", nullptr}, PathCase{nullptr, nullptr, nullptr}));

TEST_F(SettingsTest, TestStringAndVersionNeverComeFromTheMachine)
{
    // The machine's values are in place before the first load, so a lookup that reached them would
    // show "machine text" and 9.9.9.9.
    Machine("TestString", QStringLiteral("machine text"));
    Machine("Version", QStringLiteral("9.9.9.9"));
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.TestString, QStringLiteral("This is test string. ABC abc 123"));
    EXPECT_EQ(s.Version, QString());

    User("TestString", QStringLiteral("Übung 123"));
    User("Version", QStringLiteral("2.4.0.0"));
    LoadSettings(s);
    EXPECT_EQ(s.TestString, QStringLiteral("Übung 123"));
    EXPECT_EQ(s.Version, QStringLiteral("2.4.0.0"));
}

TEST_F(SettingsTest, AMachineKeyWithoutDesktopContributesNothing)
{
    // These keys lie directly below 1.0 or below Other. If one of them were picked up, the
    // language would be 7 and the path D:\shared.
    Put(MachineSettingsFile(), QStringLiteral("Graphics path"), QStringLiteral("D:\\shared"));
    Put(MachineSettingsFile(), QStringLiteral("Language"), QStringLiteral("7"));
    Put(MachineSettingsFile(), QStringLiteral("Other/Language"), QStringLiteral("7"));
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.GraphicsPath, Documents());
    EXPECT_EQ(s.Language, 1);
}

TEST_F(SettingsTest, ValuesOfAnotherTypeReadAsMissing)
{
    // The byte array is passed over as if missing, so the machine's path below is used. Cards path
    // has no machine value and ends at the documents folder.
    User("Graphics path", QByteArray("\x01\x02"));
    User("Cards path", QRect(1, 2, 3, 4));
    // Taken as a text, the list would be "4, 5", which is not a number, so the language falls back
    // to the 1 of the locale and not to the first entry.
    User("Language", QStringList({QStringLiteral("4"), QStringLiteral("5")}));
    // A text with commas comes back from the INI file as a list: it is the text.
    User("TestString", QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    Machine("Graphics path", QStringLiteral("D:\\shared"));
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.GraphicsPath, QStringLiteral("D:\\shared"));
    EXPECT_EQ(s.CardsPath, Documents());
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.TestString, QStringLiteral("a, b"));
}

TEST_F(SettingsTest, DamagedFilesGiveTheDefaults)
{
    testsupport::WriteFile(UserSettingsFile().toStdString(), "[1.0\n\x01\xff garbage = = =\n[[[\nLanguage\n");
    // The explicit length keeps the leading NUL bytes; without it the string would end at the
    // first of them and the file would be empty.
    testsupport::WriteFile(MachineSettingsFile().toStdString(), std::string("\0\0\0[1.0/Desktop]\n", 18));
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.GraphicsPath, Documents());
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.TestString, QStringLiteral("This is test string. ABC abc 123"));
}

TEST_F(SettingsTest, SavingWritesAllFiveValuesInOrderForTheUserOnly)
{
    TSettings s;
    s.GraphicsPath = QStringLiteral("C:\\pics");
    s.CardsPath = QStringLiteral("C:\\cards");
    // The comma matters: unless it is stored so that it comes back as one text, an INI value
    // splits into a list there.
    s.TestString = QStringLiteral("Test, with a comma");
    s.Language = 4;
    s.Version = QStringLiteral("old");

    const auto values = DesktopValuesToSave(s);
    ASSERT_EQ(values.size(), 5u);
    const char* order[] = {"Graphics path", "Cards path", "TestString", "Version", "Language"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(values[i].first, QString::fromLatin1(order[i]));
    // The version saved is that of the running program, not the "old" held in the settings object.
    EXPECT_EQ(values[3].second, QStringLiteral(KAVEX_FILE_VERSION));
    EXPECT_EQ(values[4].second, QStringLiteral("4"));

    ASSERT_TRUE(SaveSettings(s));
    EXPECT_FALSE(QFileInfo::exists(MachineSettingsFile()));
    // Reads the file through QSettings itself, so that an error shared by SaveSettings and
    // LoadSettings cannot hide.
    QSettings file(UserSettingsFile(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("1.0/Desktop"));
    // Exactly five keys: nothing else may be written next to the listed values.
    EXPECT_EQ(file.childKeys().size(), 5);
    for (const auto& [name, value] : values)
        EXPECT_EQ(file.value(name).toString(), value) << name.toStdString();

    TSettings back;
    LoadSettings(back);
    EXPECT_EQ(back.GraphicsPath, s.GraphicsPath);
    EXPECT_EQ(back.CardsPath, s.CardsPath);
    EXPECT_EQ(back.TestString, s.TestString);
    EXPECT_EQ(back.Language, 4);
    // After the round trip the version is the one field that differs from s, because saving
    // replaced it.
    EXPECT_EQ(back.Version, GetExeFileVersion());
}

TEST(SettingsHelpers, TheProgramsVersionAndTheDocumentsFolder)
{
    EXPECT_EQ(GetExeFileVersion(), QStringLiteral(KAVEX_FILE_VERSION));
    // Three dots mean four parts, the form of 2.4.0.0.
    EXPECT_EQ(GetExeFileVersion().count(u'.'), 3);
    const QString documents = GetMyDocumentsFolder();
    EXPECT_EQ(documents, QString::fromStdString(testsupport::Home() + "/Documents"));
    EXPECT_TRUE(QFileInfo(documents).isDir());
    // Both settings files must lie below the test home, or the tests would read and write the real
    // settings of whoever runs them.
    EXPECT_TRUE(UserSettingsFile().startsWith(QString::fromStdString(testsupport::Home())));
    EXPECT_TRUE(MachineSettingsFile().startsWith(QString::fromStdString(testsupport::Home())));
    EXPECT_NE(UserSettingsFile(), MachineSettingsFile());
}

}  // namespace t_settings_test
