/*
 * Builds and tears down the designer's global state against a shared folder under the test home,
 * which the fixture fills with definition files and registers as the system directory. A test
 * changes files in that folder, runs ConstructGlobals or ReadDefaultSettingsFiles, and judges the
 * outcome by the globals, the run log and the files left on disk. The globals belong to the whole
 * process, so the fixture resets them after each of its tests. Tests without the fixture cover
 * help names, language indexes, the version, the installation and combo box selection.
 */
#include "components/barkern/TBarServerBase.h"
#include "components/digalgo/TAlgo.h"
#include "designer/model/services/AppException.h"
#include "designer/model/services/Installation.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/document/ModelGlobals.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace startup_globals_test {

namespace fs = std::filesystem;

namespace {

const char* const kDobFiles[] = {"DR.DOB", "DL.DOB", "DE.DOB", "DI.DOB", "DT.DOB",
                                 "DG.DOB", "DB.DOB", "DP.DOB", "DRTF.DOB"};

// A failed ASSERT here ends only this helper, not the SetUp that calls it; the test is still
// marked as failed.
void SetSystemDirectory(const std::string& folder)
{
    TRegistryKey key(HKEY_CURRENT_USER, "Software\\KavexTechnologies\\KavexDesigner\\2.0\\DESKTOP",
                     KEY_READ | KEY_WRITE, true);
    ASSERT_EQ(key.SetString("System directory", folder), ERROR_SUCCESS);
}

// Silent is on by default here, so a test that wants the tool bars must switch it off itself
// before calling StartToolBars.
class StartupGlobals : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared_ = testsupport::Home() + "/Shared";
        testsupport::InstallDefinitionFiles(shared_);
        SetSystemDirectory(shared_);
        RunLogFileName = testsupport::Home() + "/run.log";
        DeskTop.Silent = true;
        // The definition files and the registry value have just been replaced, so profile data
        // cached by an earlier test must not carry over.
        DropProfileCache();
    }
    void TearDown() override
    {
        // Runs even when the test has already called DestructGlobals or when ConstructGlobals
        // threw, so it has to cope with globals that are gone or were never made.
        DestructGlobals();
        RunLogFileName.clear();
        DeskTop.Silent = false;
        BarsLibrary.CloseBars();
        for (int k = 0; k < TDeskTop::DefaultsKindCount; ++k)
            DeskTop.SetDefaultsBlock(TDeskTop::TDefaultsKind(k), nullptr);
        DropProfileCache();
    }
    // Reads the file anew on each call, so a test must call it after the step it checks and before
    // TearDown clears the name.
    std::string Log() { return testsupport::ReadFile(RunLogFileName); }

    std::string shared_;
};

TEST_F(StartupGlobals, ConstructAndDestructRunInTheirOrderAgainstTheShippedFiles)
{
    // Undoes the fixture's silent mode; otherwise StartToolBars would leave the library unloaded
    // and the last IsLoaded check would fail.
    DeskTop.Silent = false;
    DeskTop.StartedByOle = false;
    ConstructGlobals();
    // The model starts no window: the tool bars are the windows' to start,
    // once the global state is made.
    EXPECT_FALSE(BarsLibrary.IsLoaded());
    StartToolBars();
    std::string log = Log();
    const char* order[] = {"....ConstructGlobals BEGIN", ".LoadPreferences", ".Pictures", ".Formats.def OK", ".euro.def OK",
                           "....HelpFileName Set", ".....Algo set", ".....Creating TBarServerBase",
                           ".....Created TBarServerBase", ".....BarSserverBase Formats: ",
                           "......BarServerBase Format: 1, ", "......BarServerBase Format: 1, ", " - CREATED",
                           ".....InitAppIDList DONE"};
    // Each search starts one character past the previous match, so the steps must appear in this
    // order while other log text may lie between them. The "Format: 1, " entry is listed twice and
    // therefore needs two separate occurrences in the log.
    size_t at = 0;
    for (const char* step : order) {
        size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        at = found + 1;
    }
    // The expected count comes from the same PICTURES.DEF that was installed, so adding pictures
    // to the shipped file does not break the test.
    EXPECT_EQ(DefaultPictures.size(),
              size_t(TLumoProfile("Default pictures", (shared_ + "/PICTURES.DEF").c_str()).GetInt("Number of pictures", 0)));
    EXPECT_GT(EuroCurrencyCount, 0);
    EXPECT_EQ(EuroCurrencies[0].Name, "Euro");
    EXPECT_NE(FindFormatById(GlobalFormats, 0), nullptr);     // from FORMATS.DEF
    EXPECT_NE(FindFormatById(GlobalFormats, 2006), nullptr);  // from the barcode engine
    EXPECT_FALSE(AppIDList.empty());
    ASSERT_NE(Algo, nullptr);
    EXPECT_GE(Algo->GetID("GS1 Mod 10"), 0);
    ASSERT_NE(BarServer, nullptr);
    EXPECT_EQ(BarServer->GetApplicationNumber(), 6);
    EXPECT_TRUE(BarsLibrary.IsLoaded());

    // Called here rather than left to TearDown, so that the emptied globals can be checked.
    DestructGlobals();
    EXPECT_EQ(Algo, nullptr);
    EXPECT_EQ(BarServer, nullptr);
    EXPECT_TRUE(GlobalFormats.empty());
    EXPECT_TRUE(DefaultPictures.empty());
    EXPECT_TRUE(AppIDList.empty());
    EXPECT_EQ(EuroCurrencyCount, 0);
}

TEST_F(StartupGlobals, ADamagedFileOfUserAlgorithmsIsLoggedAndTheGoodOnesOffered)
{
    const std::string damaged = "[Mine]\r\nModulus=11\r\nWeights=2,3,4,5,6,7\r\n[Broken]\r\nModulus=x\r\n";
    testsupport::WriteFile(shared_ + "/algo.ini", damaged);
    ConstructGlobals();
    ASSERT_NE(Algo, nullptr);
    EXPECT_EQ(Algo->GetID("Mine"), TAlgo::FirstUserId);
    EXPECT_EQ(Algo->GetID("Broken"), -1);
    const std::string log = Log();
    EXPECT_NE(log.find(".....Algo file: The check-digit algorithm file " + shared_ + "/algo.ini is damaged"),
              std::string::npos) << log;
    EXPECT_NE(log.find(".....Algo file: line 5: the value of Modulus is not valid"), std::string::npos) << log;
    EXPECT_NE(log.find(".....Algo set"), std::string::npos);
    // Start-up must leave the user's file byte for byte as it was, damaged section included.
    EXPECT_EQ(testsupport::ReadFile(shared_ + "/algo.ini"), damaged);
}

// The tool-bar library starts only outside silent and OLE-started runs.
TEST_F(StartupGlobals, SilentRunsDoNotStartTheToolBars)
{
    ConstructGlobals();
    StartToolBars();
    EXPECT_FALSE(BarsLibrary.IsLoaded());
}

TEST_F(StartupGlobals, MissingPicturesDefStopsTheStartUp)
{
    fs::remove(shared_ + "/PICTURES.DEF");
    try {
        ConstructGlobals();
        // FAIL returns from the test without reaching the handler; an exception of another type is
        // not caught here and fails the test too.
        FAIL() << "start-up must stop";
    } catch (const TXApplicationError& e) {
        EXPECT_NE(std::string(e.what()).find("Vital system files can not be found (" + shared_ + ")"), std::string::npos);
    }
}

TEST_F(StartupGlobals, AnEmptyFormatsDefStopsTheStartUp)
{
    // The file exists but holds only a comment, so the start-up stops for lack of formats, not for
    // lack of a file.
    testsupport::WriteFile(shared_ + "/FORMATS.DEF", "; no formats\r\n");
    EXPECT_THROW(ConstructGlobals(), TXApplicationError);
}

TEST_F(StartupGlobals, AReadOnlySharedFolderDoesNotBlockTheStartUp)
{
    // Takes the write permission from the entries in the folder, not from the folder itself.
    for (const auto& entry : fs::directory_iterator(shared_))
        chmod(entry.path().c_str(), 0444);
    EXPECT_NO_THROW(ConstructGlobals());
    EXPECT_NE(Log().find("is read-only"), std::string::npos);
    EXPECT_NE(BarServer, nullptr);
}

void WriteDefaults(const std::string& folder, int32_t version)
{
    // The version is stored as four bytes, lowest first, with the upper two fixed at zero, so only
    // versions up to 65535 can be written. For example, 259 is 0x0103 and gives 03 01 00 00.
    unsigned char v[4] = {uint8_t(version), uint8_t(version >> 8), 0, 0};
    testsupport::WriteFile(folder + "/DEFVER.DV", std::string(reinterpret_cast<char*>(v), 4));
    for (const char* name : kDobFiles)
        testsupport::WriteFile(folder + "/" + name, std::string(2000, 'x'));  // longer than any block
}

TEST_F(StartupGlobals, OutdatedDefaultSettingsInTheUsersFolderAreReplaced)
{
    WriteDefaults(shared_, 259);
    TDeskTop desk;
    ReadDefaultSettingsFiles(shared_, desk);
    for (const char* name : kDobFiles) {
        // Version 259 makes seven of the nine files outdated; these two remain valid and must
        // survive, which is why the ellipse block below is still loaded.
        bool kept = std::string(name) == "DE.DOB" || std::string(name) == "DRTF.DOB";
        EXPECT_EQ(fs::exists(shared_ + "/" + name), kept) << name;
    }
    // The version file has moved from 259 to 260 (0x0104). The explicit length of 4 is needed
    // because the literal contains zero bytes.
    EXPECT_EQ(testsupport::ReadFile(shared_ + "/DEFVER.DV"), std::string("\x04\x01\x00\x00", 4));
    HGLOBAL ellipse = desk.GetDefaultsBlock(TDeskTop::DefaultsEllipse);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(GlobalSize(ellipse), 2000u);  // the whole file: a block only starts at 512 bytes
    EXPECT_EQ(desk.GetDefaultsBlock(TDeskTop::DefaultsBox), nullptr);
}

TEST_F(StartupGlobals, OutdatedDefaultSettingsOutsideTheUsersFolderAreLeftAlone)
{
    // mkdtemp replaces the X's inside the string itself, so tmpl holds the real folder name
    // afterwards. The folder lies outside the test home and must be removed by the test.
    std::string tmpl = (fs::temp_directory_path() / "kavex-shared-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    WriteDefaults(tmpl, 259);
    TDeskTop desk;
    ReadDefaultSettingsFiles(tmpl, desk);
    for (const char* name : kDobFiles)
        EXPECT_TRUE(fs::exists(tmpl + "/" + name)) << name;
    // Still 259: neither the files nor the version may change in a folder that is not the user's,
    // although the outdated files are ignored when loading.
    EXPECT_EQ(testsupport::ReadFile(tmpl + "/DEFVER.DV"), std::string("\x03\x01\x00\x00", 4));
    EXPECT_EQ(desk.GetDefaultsBlock(TDeskTop::DefaultsBox), nullptr);  // outdated: not used
    EXPECT_NE(desk.GetDefaultsBlock(TDeskTop::DefaultsEllipse), nullptr);
    fs::remove_all(tmpl);
}

TEST_F(StartupGlobals, CurrentDefaultSettingsLoadWholeIntoBlocksOfAtLeastTheirSize)
{
    // Version 260 counts as current, so no file is dropped for its age and only the file sizes
    // decide what follows.
    WriteDefaults(shared_, 260);
    testsupport::WriteFile(shared_ + "/DT.DOB", "short");
    testsupport::WriteFile(shared_ + "/DB.DOB", "bar");
    // A file beyond any defaults image is not read.
    testsupport::WriteFile(shared_ + "/DL.DOB", std::string(1024 * 1024 + 1, 'x'));
    TDeskTop desk;
    ReadDefaultSettingsFiles(shared_, desk);
    HGLOBAL barcode = desk.GetDefaultsBlock(TDeskTop::DefaultsBarcode);
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(GlobalSize(barcode), 1024u);  // a short barcode file: the barcode's starting size
    HGLOBAL text = desk.GetDefaultsBlock(TDeskTop::DefaultsText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GlobalSize(text), 512u);
    const char* bytes = static_cast<const char*>(GlobalLock(text));
    // Compares six bytes: the five of "short" and the first one after them, which must be zero in
    // the 512-byte block.
    EXPECT_EQ(std::string(bytes, 6), std::string("short\0", 6));  // zeros after the file's data
    GlobalUnlock(text);
    // A longer file is read whole: its block grows to it.
    HGLOBAL box = desk.GetDefaultsBlock(TDeskTop::DefaultsBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GlobalSize(box), 2000u);
    const char* image = static_cast<const char*>(GlobalLock(box));
    EXPECT_EQ(std::string(image, 2000), std::string(2000, 'x'));
    GlobalUnlock(box);
    // DL.DOB is one byte over 1 MiB, so it gives no block at all rather than a shortened one.
    EXPECT_EQ(desk.GetDefaultsBlock(TDeskTop::DefaultsLine), nullptr);
}

TEST(StartupHelpers, HelpNamesAndLanguageIndex)
{
    struct Case {
        int id;
        const char* suffix;
    };
    // Ids 1 to 31 have a suffix, while 0 and 32 lie just outside and give null. Null is turned
    // into an empty string before comparing, since std::string cannot be built from it.
    for (Case c : {Case{1, "ENG"}, Case{4, "GER"}, Case{31, "PBR"}, Case{0, nullptr}, Case{32, nullptr}}) {
        const char* s = HelpLanguageSuffix(c.id);
        EXPECT_EQ(s ? std::string(s) : "", c.suffix ? c.suffix : "") << c.id;
    }
    // German has no help of its own: the names fall back to the English
    // help, which the build installs beside the program as a folder of pages.
    SetHelpFileNames(4);
    EXPECT_EQ(fs::path(WinHelpFileName).filename(), "kdENG.hlp");
    EXPECT_EQ(fs::path(HtmlHelpFileName).filename(), "kdENG.chm");
    EXPECT_TRUE(fs::is_directory(HtmlHelpFileName)) << HtmlHelpFileName;
    SetHelpFileNames(99);
    EXPECT_EQ(fs::path(HtmlHelpFileName).filename(), "kdENG.chm");

    // Several ids may share an index: 1034 and 3082 both give 6. The id 0 gives index 0, the same
    // as 1033.
    for (auto [id, index] : {std::pair{1034, 6}, {3082, 6}, {1041, 21}, {1058, 22}, {1033, 0}, {0, 0}})
        EXPECT_EQ(SystemLanguageToIndex(id), index) << id;
    const char* version = nullptr;
    EXPECT_TRUE(ProjectRCVersion().GetProductVersion(&version));
    EXPECT_STREQ(version, "2.5.0.9348");
    // An object built with a pointer argument reports no version, unlike the default-built one
    // above.
    EXPECT_FALSE(ProjectRCVersion(&version).GetProductVersion(&version));
}

TEST(Installation, ConfiguresTheSharedFolderAndNeverOverwritesFiles)
{
    std::string shared = EnsureInstallation();
    EXPECT_EQ(shared, SharedFolder());
    EXPECT_TRUE(fs::exists(shared + "/FORMATS.DEF"));
    EXPECT_TRUE(fs::exists(WindowsFolder() + "/LUMO.INI"));
    // The changed content acts as a marker: a second EnsureInstallation that copied the shipped
    // file again would wipe it out.
    testsupport::WriteFile(shared + "/EURO.DEF", "[GENERAL]\r\nnCurrencies=0\r\n");
    EXPECT_EQ(EnsureInstallation(), shared);
    EXPECT_EQ(testsupport::ReadFile(shared + "/EURO.DEF"), "[GENERAL]\r\nnCurrencies=0\r\n");
}

} // namespace

namespace {

// Offers just the three calls SelectComboItemByText needs, which as a template accepts this type
// in place of a real combo box. A selected value of -1 means that SetSelIndex was never called.
struct FakeCombo {
    std::vector<std::string> items;
    int selected = -1;
    int GetCount() const { return int(items.size()); }
    std::string GetString(int i) const { return items[size_t(i)]; }
    void SetSelIndex(int i) { selected = i; }
};

TEST(StartupHelpers, SelectComboItemByTextKeepsTheLastExactMatch)
{
    FakeCombo c{{"Arial", "arial", "Courier", "Arial"}};
    // Items 0 and 3 match and the later one wins, so index 3 is selected. "arial" at index 1
    // differs in case and is passed over. The returned 4 is not the selected index.
    EXPECT_EQ(SelectComboItemByText(c, std::string("Arial")), 4);
    EXPECT_EQ(c.selected, 3);
    FakeCombo none{{"Arial"}};
    SelectComboItemByText(none, std::string("ARIAL"));
    EXPECT_EQ(none.selected, -1);
}

} // namespace

}  // namespace startup_globals_test
