/*
 * Tests how TDeskTop loads and saves the designer's preferences through the registry. Most tests
 * put raw values under the user or machine key, call ReadPreferences on a new TDeskTop, then
 * compare its members and the values left in the registry. Reading ends with a save, so one read
 * both fills the object and writes the user's key, and a later object sees what an earlier one
 * saved. SavePreferences does its work only on an object whose Loaded flag is set, so tests that
 * fill an object by hand set that flag first. The fixture saves and restores the global switches
 * and the current folder, since all tests share one process.
 */
#include "designer/model/services/TDeskTop.h"

#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TLumoProfile.h"
#include "platform/win/registry/Registry.h"
#include "tests/designer/SettingsTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

namespace t_desk_top_test {

namespace {

using namespace settingstest;

// Puts each test into a known state: automation off, no log files, a dropped profile cache, and
// the test home as the current folder with the definition files installed in it. Whatever it
// changes for the whole process is put back in TearDown.
class DeskTopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are copied before they are overwritten below; the other order would make
        // TearDown restore the test's own values.
        automation_ = AutomationMode;
        machineWritable_ = MachineKeyWritable;
        runLog_ = RunLogFileName;
        driverLog_ = DriverLogFileName;
        // Saved but not reset here, so a test starts with whatever time is current and only its
        // own changes are undone.
        lastLogTime_ = LastLogTime;
        AutomationMode = false;
        MachineKeyWritable = false;
        RunLogFileName.clear();
        DriverLogFileName = "";
        // Dropped here and again in TearDown, so that no test starts with a cache filled by
        // another one.
        DropProfileCache();
        // Reading the preferences reads the definition files of the shared
        // folder, which is "system" below the current folder unless set.
        previousFolder_ = std::filesystem::current_path();
        // The folder change has to match the install below: with no "System directory" stored, the
        // shared folder is looked up relative to the current folder, and the files go to exactly
        // that place.
        std::filesystem::current_path(testsupport::Home());
        testsupport::InstallDefinitionFiles(testsupport::Home() + "/system");
    }
    void TearDown() override
    {
        AutomationMode = automation_;
        MachineKeyWritable = machineWritable_;
        RunLogFileName = runLog_;
        DriverLogFileName = driverLog_;
        LastLogTime = lastLogTime_;
        // MachineWriteAccessFollowsTheMachineHive makes the machine hive read-only and uses
        // ASSERT, which leaves the test body at once on failure. TearDown still runs then, so the
        // hive becomes writable again for the tests that follow.
        RegSetMachineHiveReadOnly(false);
        DropProfileCache();
        std::filesystem::current_path(previousFolder_);
    }

private:
    std::filesystem::path previousFolder_;
    bool automation_ = false;
    bool machineWritable_ = false;
    std::string runLog_;
    TLumoContents driverLog_;
    SYSTEMTIME lastLogTime_{};
};

using Getter = std::function<std::string(const TDeskTop&)>;

// Gives bool, int, enum and colour values one text form, so a single getter type serves them all.
// A bool becomes "0" or "1".
std::string Num(long long v)
{
    return std::to_string(v);
}

// Every preference that is written and read again, as text.
struct Field {
    // Appended to the failure message, because the loop over the fields would otherwise not show
    // which preference differed.
    const char* name;
    Getter get;
};

const std::vector<Field>& KeptFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. GridUnit and GridResolution each look at two of the four grid measures, and between
    // them they touch all four. Measures are compared through std::to_string, that is with six
    // decimals.
    static const std::vector<Field> fields = {
        {"LabelsDirectory", [](const TDeskTop& d) { return d.LabelsDirectory; }},
        {"CommandLabelsDirectory", [](const TDeskTop& d) { return d.CommandLabelsDirectory; }},
        {"PrintLabelsDirectory", [](const TDeskTop& d) { return d.PrintLabelsDirectory; }},
        {"GraphicsDirectory", [](const TDeskTop& d) { return d.GraphicsDirectory; }},
        {"CurrentGraphicsDirectory", [](const TDeskTop& d) { return d.CurrentGraphicsDirectory; }},
        {"GlobalsDirectory", [](const TDeskTop& d) { return d.GlobalsDirectory; }},
        {"DatabaseDirectory", [](const TDeskTop& d) { return d.DatabaseDirectory; }},
        {"ImportDirectory", [](const TDeskTop& d) { return d.ImportDirectory; }},
        {"ExportDirectory", [](const TDeskTop& d) { return d.ExportDirectory; }},
        {"SavePreview", [](const TDeskTop& d) { return Num(d.SavePreview); }},
        {"PreviewBarcode", [](const TDeskTop& d) { return Num(d.PreviewBarcode); }},
        {"PreviewLoad", [](const TDeskTop& d) { return Num(d.PreviewLoad); }},
        {"PreviewLoadGraphics", [](const TDeskTop& d) { return Num(d.PreviewLoadGraphics); }},
        {"CurrentUnit", [](const TDeskTop& d) { return Num(d.CurrentUnit); }},
        {"ShowPhantomElements", [](const TDeskTop& d) { return Num(d.ShowPhantomElements); }},
        {"ShowTTFonts", [](const TDeskTop& d) { return Num(d.ShowTTFonts); }},
        {"ShowPrinterFonts", [](const TDeskTop& d) { return Num(d.ShowPrinterFonts); }},
        {"AlignDirection", [](const TDeskTop& d) { return Num(d.AlignDirection); }},
        {"ExpressPrintSettings", [](const TDeskTop& d) { return Num(d.ExpressPrintSettings); }},
        {"FontConversion", [](const TDeskTop& d) { return Num(d.FontConversion); }},
        {"EmbedGraphics", [](const TDeskTop& d) { return Num(d.EmbedGraphics); }},
        {"SnapToGrid", [](const TDeskTop& d) { return Num(d.SnapToGrid); }},
        {"GridXOffset", [](const TDeskTop& d) { return std::to_string(d.GridXOffset.Value); }},
        {"GridYOffset", [](const TDeskTop& d) { return std::to_string(d.GridYOffset.Value); }},
        {"GridXSize", [](const TDeskTop& d) { return std::to_string(d.GridXSize.Value); }},
        {"GridYSize", [](const TDeskTop& d) { return std::to_string(d.GridYSize.Value); }},
        {"GridUnit", [](const TDeskTop& d) { return Num(d.GridXSize.UnitType) + "/" + Num(d.GridYOffset.UnitType); }},
        {"GridResolution", [](const TDeskTop& d) { return Num(d.GridXOffset.Resolution) + "/" + Num(d.GridYSize.Resolution); }},
        {"CustomColors",
         [](const TDeskTop& d) {
             // Joins all the colours into one string, for example "7,1007,2007,", so a changed
             // order or a lost entry shows up as well as a wrong colour.
             std::string s;
             for (const TColor& c : d.CustomColors)
                 s += Num(COLORREF(c)) + ",";
             return s;
         }},
        {"DefaultOSE", [](const TDeskTop& d) { return Num(d.DefaultOSE); }},
        {"PrintInvalidElements", [](const TDeskTop& d) { return Num(d.PrintInvalidElements); }},
        {"ShowCodepages", [](const TDeskTop& d) { return Num(d.ShowCodepages); }},
        {"RevisionHistory", [](const TDeskTop& d) { return Num(d.RevisionHistory); }},
        {"RevisionHistoryComments", [](const TDeskTop& d) { return Num(d.RevisionHistoryComments); }},
        {"StandardChecking", [](const TDeskTop& d) { return Num(d.StandardChecking); }},
        {"ViewPrinterElements", [](const TDeskTop& d) { return Num(d.ViewPrinterElements); }},
        {"ViewPrinterCounters", [](const TDeskTop& d) { return Num(d.ViewPrinterCounters); }},
        {"PrinterCheckEnabled", [](const TDeskTop& d) { return Num(d.PrinterCheckEnabled); }},
        {"VariableViewMode", [](const TDeskTop& d) { return Num(d.VariableViewMode); }},
        {"LabelViewMode", [](const TDeskTop& d) { return Num(d.LabelViewMode); }},
        {"ExpandedProgress", [](const TDeskTop& d) { return Num(d.ExpandedProgress); }},
        {"AdvancedProductionDialog", [](const TDeskTop& d) { return Num(d.AdvancedProductionDialog); }},
        {"WizardUsageFlags", [](const TDeskTop& d) { return Num(d.WizardUsageFlags); }},
        {"DialogModes", [](const TDeskTop& d) { return Num(d.DialogModes); }},
        {"NewLabelWizardSwitch", [](const TDeskTop& d) { return Num(d.NewLabelWizardSwitch); }},
    };
    return fields;
}

// Fills one object, saves it, reads a second one from the registry and compares the two field by
// field. The values are mostly the opposite of the defaults, so a value that was not stored would
// come back as its default and be noticed.
TEST_F(DeskTopTest, RoundTripThroughTheRegistry)
{
    TDeskTop a;
    a.LabelsDirectory = "C:\\Labels";
    a.CommandLabelsDirectory = a.PrintLabelsDirectory = a.LabelsDirectory;
    a.GraphicsDirectory = a.CurrentGraphicsDirectory = "C:\\Graphics";
    a.GlobalsDirectory = "C:\\Globals";
    a.DatabaseDirectory = "C:\\Db";
    a.ImportDirectory = "C:\\In";
    a.ExportDirectory = "C:\\Out";
    a.SavePreview = a.PreviewBarcode = a.PreviewLoad = a.PreviewLoadGraphics = false;
    a.CurrentUnit = TUnit::Millimetres;
    a.ShowPhantomElements = true;
    a.ShowTTFonts = a.ShowPrinterFonts = false;
    a.AlignDirection = 0x0102;
    a.ExpressPrintSettings = 1;
    a.FontConversion = a.EmbedGraphics = true;
    a.SnapToGrid = true;
    // The registry text has three decimals, so the offsets and sizes used here need no more than
    // that; a value such as 0.0004 would not survive the trip. The negative offset shows that the
    // sign is kept, while spacings must be positive.
    a.GridXOffset = {TUnit::Millimetres, 1.25, 300};
    a.GridYOffset = {TUnit::Millimetres, -2.5, 300};
    a.GridXSize = {TUnit::Millimetres, 0.5, 300};
    a.GridYSize = {TUnit::Millimetres, 0.25, 300};
    // A different colour for each slot makes swapped slots visible. Slots count from 0 but the
    // value names from 1, so CustomColors[1] = 1 * 1000 + 7 is expected below as "Color2" with
    // 1007.
    for (int i = 0; i < TDeskTop::CustomColorCount; ++i)
        a.CustomColors[i] = TColor(COLORREF(i * 1000 + 7));
    a.DefaultOSE = a.PrintInvalidElements = false;
    a.ShowCodepages = a.RevisionHistory = a.RevisionHistoryComments = a.StandardChecking = true;
    a.ViewPrinterElements = a.ViewPrinterCounters = false;
    a.PrinterCheckEnabled = true;
    a.VariableViewMode = 1;
    a.LabelViewMode = 2;
    a.ExpandedProgress = a.AdvancedProductionDialog = true;
    // The bit and NewLabelWizardSwitch below have to agree, because reading derives the switch
    // from the bits. With the bit left set, b would come back with the switch on and differ from
    // a.
    a.WizardUsageFlags = DefaultWizardUsage & ~WizardNewLabel;
    a.NewLabelWizardSwitch = false;
    a.DialogModes = DialogModeAdvancedPages;
    // Written, but never read back: every start begins with them off.
    a.GridVisible = a.CompressGraphics = a.DetailedPrintingControl = true;
    a.ViewParagraphs = a.ViewLocked = a.ViewVariableNames = a.ViewObjectNames = true;
    // Stands in for a ReadPreferences call; without it SavePreferences would write nothing. The
    // argument false leaves the language values out of the save.
    a.Loaded = true;
    a.SavePreferences(false);

    // Get returns the stored type and the value as text, so these lines fix the format too: some
    // switches are kept as the word TRUE, some as a dword and some as the text "1".
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "Visible"), "sz:TRUE");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "Compress Graphics"), "dword:1");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "DetailedPrintingControl"), "dword:1");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Production", "View Locked"), "sz:1");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "X offset"), "sz:1.250");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "Y offset"), "sz:-2.500");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "CustomColors", "Color2"), "sz:1007");

    TDeskTop b;
    b.ReadPreferences();
    // Uses the same getters on both objects, so the expected side needs no second list of
    // literals.
    for (const Field& f : KeptFields())
        EXPECT_EQ(f.get(b), f.get(a)) << f.name;
    EXPECT_FALSE(b.GridVisible);
    EXPECT_FALSE(b.CompressGraphics);
    EXPECT_FALSE(b.ViewParagraphs || b.ViewLocked || b.ViewVariableNames || b.ViewObjectNames);
}

// With nothing stored, each member must take its built-in default, and the save at the end of
// reading must then create the values in the user's key.
TEST_F(DeskTopTest, FirstStartReadsDefaultsAndWritesEverySavedValue)
{
    TDeskTop d;
    d.ReadPreferences();
    // All numbers are widened to long long so that switches, counts and colours fit one table. A
    // COLORREF holds red in its lowest byte: the media colour 8454143 is 0x80FFFF, which is red
    // 255, green 255 and blue 128.
    struct Expect {
        const char* name;
        long long actual;
        long long expected;
    } cases[] = {
        {"Loaded", d.Loaded, 1},
        {"DefaultZoom", d.DefaultZoom, 1},
        {"Background", COLORREF(d.BackgroundColor), 12632256},
        {"Media", COLORREF(d.MediaColor), 8454143},
        {"Label", COLORREF(d.LabelColor), 16777215},
        {"Inactive", COLORREF(d.InactiveColor), 12632256},
        {"CurrentUnit", d.CurrentUnit, 0},
        {"SavePreview", d.SavePreview, 1},
        {"PreviewBarcode", d.PreviewBarcode, 1},
        {"PreviewLoad", d.PreviewLoad, 1},
        {"PreviewLoadGraphics", d.PreviewLoadGraphics, 1},
        {"ShowPhantomElements", d.ShowPhantomElements, 0},
        {"ShowTTFonts", d.ShowTTFonts, 1},
        {"ShowPrinterFonts", d.ShowPrinterFonts, 1},
        {"ExpressPrintSettings", d.ExpressPrintSettings, 2},
        {"FontConversion", d.FontConversion, 0},
        {"RunLoggingEnabled", d.RunLoggingEnabled, 0},
        {"GridVisible", d.GridVisible, 0},
        {"SnapToGrid", d.SnapToGrid, 0},
        {"DefaultOSE", d.DefaultOSE, 1},
        {"PrintInvalidElements", d.PrintInvalidElements, 1},
        {"NewLabelWizardSwitch", d.NewLabelWizardSwitch, 1},
        {"StandardChecking", d.StandardChecking, 0},
        {"EmbedGraphics", d.EmbedGraphics, 0},
        {"CompressGraphics", d.CompressGraphics, 0},
        {"PrinterCheckEnabled", d.PrinterCheckEnabled, 0},
        {"EventLogEnabled", d.EventLogEnabled, 0},
        {"DetailedPrintingControl", d.DetailedPrintingControl, 0},
        {"SplitCount", d.SplitCount, 1},
        {"MergeDevMode", d.MergeDevMode, 1},
        {"LineThickness", d.LineThickness, 300},
        {"LineXOffset", d.LineXOffset, 1200},
        {"EnableQuietZonesByDefault", d.EnableQuietZonesByDefault, 1},
        {"ViewPrinterElements", d.ViewPrinterElements, 1},
        {"ViewPrinterCounters", d.ViewPrinterCounters, 1},
        {"VariableViewMode", d.VariableViewMode, 0},
        {"ImportFilterCount", d.ImportFilterCount, 0},
        {"WizardUsageFlags", d.WizardUsageFlags, 935},
        {"DialogModes", d.DialogModes, 0},
        {"CustomColor1", COLORREF(d.CustomColors[0]), 0},
    };
    for (const Expect& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // The default passes through a float, and 0.1f widened to double is about 0.100000001.
    // EXPECT_DOUBLE_EQ tolerates only a few units in the last place, so comparing with a plain 0.1
    // would fail.
    EXPECT_DOUBLE_EQ(d.GridXSize.Value, double(0.1f));
    EXPECT_DOUBLE_EQ(d.GridYOffset.Value, 0.0);
    EXPECT_TRUE(d.LabelsDirectory.empty());
    EXPECT_EQ(d.SystemDirectory, std::filesystem::current_path().string() + "\\system");

    // Every written value now exists in the user's key, in its written form.
    struct Section {
        const char* name;
        size_t values;
    } sections[] = {{"DESKTOP", 20}, {"GRID", 6}, {"CustomColors", 16}, {"Production", 18}, {"GUIProfile", 2}};
    // Counts the names in each section, so a preference added to or removed from the save shows up
    // here even if no line below names it. The counts need adjusting whenever the set of saved
    // values changes.
    for (const Section& s : sections)
        EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, s.name).size(), s.values) << s.name;
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "Save preview"), "sz:TRUE");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "ShowTTFonts"), "dword:1");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "Embed Graphics"), "sz:0");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "Snap to grid"), "sz:FALSE");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "X size"), "sz:0.100");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "CustomColors", "Color16"), "sz:0");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Production", "Default OSE"), "sz:1");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Production", "Standard checking"), "sz:0");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GUIProfile", "WizardUsage"), "dword:935");
    // The save made by ReadPreferences does not include the language; that needs
    // SavePreferences(true).
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "LANGUAGE", "Current ID"), "missing");
}

// While a batch holds the hives (the program's start-up), reading the
// preferences saves them in memory only; SavePreferences writes the user's
// hive file at once, so that other programs see the values.
TEST_F(DeskTopTest, SavingWritesTheUsersHiveFileAtOnce)
{
    const std::string file = testsupport::Home() + "/registry/HKEY_CURRENT_USER.reg";
    // Stays alive to the end of the test, so the write that follows SavePreferences cannot come
    // from the batch ending.
    TRegistryBatch batch;
    TDeskTop d;
    d.ReadPreferences();
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GUIProfile", "WizardUsage"), "dword:935");
    // Get above already finds the value while the file does not exist yet, which shows that the
    // value lives in memory only at this point.
    EXPECT_FALSE(std::filesystem::exists(file));

    d.WizardUsageFlags = 7;
    // Taken after the read, so only the explicit save is counted. The increase of exactly one
    // means that the whole save costs a single file write, not one for each value or section.
    const unsigned long long writes = RegHiveWriteCount();
    d.SavePreferences(false);
    EXPECT_EQ(RegHiveWriteCount(), writes + 1);
    // The file is read directly, past the in-memory hive. It holds dwords as eight hexadecimal
    // digits, so 7 appears as 00000007, whereas Get prints them in decimal.
    const std::string text = testsupport::ReadFile(file);
    for (const char* line : {"\"WizardUsage\"=dword:00000007", "\"Labels directory\"=\"\"", "\"Color16\"=\"0\""})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(DeskTopTest, NothingIsSavedBeforeThePreferencesWereRead)
{
    TDeskTop d;
    d.SavePreferences(true);
    // Opened without asking for creation, so IsOpen tells whether the key exists. Not even the
    // root key may appear, although the save was asked to include the language.
    TRegistryKey root(HKEY_CURRENT_USER, DesignerRegistryRoot);
    EXPECT_FALSE(root.IsOpen());
}

// A value is looked up in the user's key first and in the machine key second, but only for
// sections that allow it. The test stores machine values in both kinds of section and checks which
// of them get through.
TEST_F(DeskTopTest, MachineValuesAreTheFallbackOfTheirSectionsOnly)
{
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Default Zoom", D(0));
    // The one directory stored here. The database and export directories have no value of their
    // own and are expected to take this one over.
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Labels directory", T("M:\\Labels"));
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Current unit", D(1));
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Save preview", T("FALSE"));
    // Colours are decimal text, and 255 fills only the lowest byte of a COLORREF, which gives pure
    // red: RGB(255, 0, 0).
    Put(HKEY_LOCAL_MACHINE, "DESKTOP", "Background", T("255"));
    Put(HKEY_LOCAL_MACHINE, "Production", "Default OSE", T("0"));
    Put(HKEY_LOCAL_MACHINE, "GUIProfile", "WizardUsage", D(WizardOpen));
    Put(HKEY_LOCAL_MACHINE, "Special", "SplitCount", D(5));
    Put(HKEY_LOCAL_MACHINE, "Special", "PrintTimesFileLog", T("M:\\times.log"));
    Put(HKEY_LOCAL_MACHINE, "Import", "nFilters", D(2));
    Put(HKEY_LOCAL_MACHINE, "Import", "Filter1", T("conv1.dll"));
    Put(HKEY_LOCAL_MACHINE, "Import", "Filter2", T("conv2.dll"));
    // Sections without machine fallback, and machine-only sections in the
    // user's key, are not read.
    Put(HKEY_LOCAL_MACHINE, "GRID", "Snap to grid", T("TRUE"));
    Put(HKEY_LOCAL_MACHINE, "CustomColors", "Color1", T("255"));
    // The reverse case: "Special" is read from the machine key alone, so this 9 must be ignored
    // and the default 300 kept.
    Put(HKEY_CURRENT_USER, "Special", "LineThickness", D(9));

    TDeskTop d;
    d.ReadPreferences();
    EXPECT_EQ(d.DefaultZoom, 0);
    EXPECT_EQ(d.LabelsDirectory, "M:\\Labels");
    EXPECT_EQ(d.DatabaseDirectory, "M:\\Labels");
    EXPECT_EQ(d.ExportDirectory, "M:\\Labels");
    EXPECT_EQ(d.CurrentUnit, 1);
    // The grid measures carry no stored unit; they take the current unit, which came from the
    // machine key.
    EXPECT_EQ(d.GridXSize.UnitType, 1);
    EXPECT_FALSE(d.SavePreview);
    EXPECT_EQ(COLORREF(d.BackgroundColor), RGB(255, 0, 0));
    EXPECT_FALSE(d.DefaultOSE);
    EXPECT_EQ(d.WizardUsageFlags, WizardOpen);
    // Only the WizardOpen bit was stored, so the switch derived from the new-label bit is off
    // although its default is on.
    EXPECT_FALSE(d.NewLabelWizardSwitch);
    EXPECT_EQ(d.SplitCount, 5);
    EXPECT_EQ(d.PrintTimesFileLog, "M:\\times.log");
    EXPECT_EQ(d.ImportFilterCount, 2);
    EXPECT_EQ(d.ImportFilters, (std::vector<std::string>{"conv1.dll", "conv2.dll"}));
    EXPECT_FALSE(d.SnapToGrid);
    EXPECT_EQ(COLORREF(d.CustomColors[0]), 0u);
    EXPECT_EQ(d.LineThickness, 300);
    // The save at the end of reading puts them into the user's key.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "Labels directory"), "sz:M:\\Labels");
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "DESKTOP", "Current unit"), "dword:1");
}

// One stored value and the number it must be read as. The getter returns long long so that bool
// and integer members fit the same table.
struct IntegerCase {
    const char* section;
    const char* value;
    Stored stored;
    std::function<long long(const TDeskTop&)> get;
    long long expected;
};

class DeskTopIntegers : public DeskTopTest, public ::testing::WithParamInterface<IntegerCase> {};

// An integer preference may be stored as a dword or as decimal text, and both must give the same
// number, whichever form the program itself writes. Blanks around the digits are ignored: " 2 "
// reads as 2.
TEST_P(DeskTopIntegers, AcceptDwordOrDecimalText)
{
    const IntegerCase& c = GetParam();
    // "Special" is read from the machine key only, so its cases must be stored there to be seen.
    // Making a std::string compares the characters; two char pointers would compare addresses.
    Put(c.section == std::string("Special") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, c.section, c.value, c.stored);
    TDeskTop d;
    d.ReadPreferences();
    EXPECT_EQ(c.get(d), c.expected) << c.section << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeskTopIntegers,
    ::testing::Values(
        IntegerCase{"DESKTOP", "Express Print Settings", D(5), [](const TDeskTop& d) { return d.ExpressPrintSettings; }, 5},
        IntegerCase{"DESKTOP", "Express Print Settings", T("5"), [](const TDeskTop& d) { return d.ExpressPrintSettings; }, 5},
        IntegerCase{"DESKTOP", "ShowTTFonts", T("0"), [](const TDeskTop& d) { return d.ShowTTFonts; }, 0},
        IntegerCase{"DESKTOP", "Default Zoom", T(" 2 "), [](const TDeskTop& d) { return d.DefaultZoom; }, 2},
        IntegerCase{"Production", "Default OSE", D(0), [](const TDeskTop& d) { return d.DefaultOSE; }, 0},
        IntegerCase{"Production", "Default OSE", T("0"), [](const TDeskTop& d) { return d.DefaultOSE; }, 0},
        IntegerCase{"Production", "Variable View Mode", T("1"), [](const TDeskTop& d) { return d.VariableViewMode; }, 1},
        IntegerCase{"Special", "LineThickness", T("450"), [](const TDeskTop& d) { return d.LineThickness; }, 450},
        IntegerCase{"Special", "LineThickness", D(450), [](const TDeskTop& d) { return d.LineThickness; }, 450},
        IntegerCase{"GUIProfile", "WizardUsage", T("128"), [](const TDeskTop& d) { return d.WizardUsageFlags; }, 128}));

// A stored value and whether it counts as on for the switches kept as TRUE or FALSE.
struct SwitchCase {
    Stored stored;
    bool on;
};

class DeskTopTrueFalse : public DeskTopTest, public ::testing::WithParamInterface<SwitchCase> {};

// These switches are stricter than the integer ones: only the text TRUE, in upper or lower case,
// turns them on. The two preview switches default to on, so the off cases also show that an
// unrecognised value means off and does not fall back to the default.
TEST_P(DeskTopTrueFalse, OnlyTrueInAnyCaseIsOn)
{
    const SwitchCase& c = GetParam();
    Put(HKEY_CURRENT_USER, "GRID", "Snap to grid", c.stored);
    Put(HKEY_CURRENT_USER, "DESKTOP", "Save preview", c.stored);
    Put(HKEY_CURRENT_USER, "DESKTOP", "Preview load graphics", c.stored);
    TDeskTop d;
    d.ReadPreferences();
    EXPECT_EQ(d.SnapToGrid, c.on);
    EXPECT_EQ(d.SavePreview, c.on);
    EXPECT_EQ(d.PreviewLoadGraphics, c.on);
    // Written back in the one spelling.
    const char* written = c.on ? "sz:TRUE" : "sz:FALSE";
    // The save during reading replaces what was stored, so "tRuE" becomes TRUE, and "yes" or a
    // dword 1 becomes FALSE.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "GRID", "Snap to grid"), written);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "DESKTOP", "Save preview"), written);
}

// "TRUE " with a trailing blank is off, since blanks are not trimmed here as they are for numbers.
INSTANTIATE_TEST_SUITE_P(Cases, DeskTopTrueFalse,
                         ::testing::Values(SwitchCase{T("TRUE"), true}, SwitchCase{T("true"), true},
                                           SwitchCase{T("tRuE"), true}, SwitchCase{T("1"), false},
                                           SwitchCase{T("yes"), false}, SwitchCase{T("TRUE "), false},
                                           SwitchCase{T(""), false}, SwitchCase{D(1), false}));

// A spacing of zero, below zero or too close to zero is replaced by 0.1. The cases put the limit
// between 0.00001, which is replaced, and 0.00002, which is kept. Text is read up to the first
// character that does not fit, so "1,5" gives 1.0 and " 0.75mm" gives 0.75, while "abc" gives zero
// and so 0.1.
TEST_F(DeskTopTest, GridSpacingTooSmallBecomesOneTenth)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"0", double(0.1f)},       {"-3", double(0.1f)},     {"0.00001", double(0.1f)},
                 {"abc", double(0.1f)},     {"0.00002", double(0.00002f)}, {"2.5", 2.5},
                 {"1,5", 1.0},              {" 0.75mm", 0.75}};
    for (const Case& c : cases) {
        // Both values must be stored again in every round, because the previous read saved its
        // corrected spacings over them.
        Put(HKEY_CURRENT_USER, "GRID", "X size", T(c.text));
        Put(HKEY_CURRENT_USER, "GRID", "Y size", T(c.text));
        TDeskTop d;
        d.ReadPreferences();
        EXPECT_DOUBLE_EQ(d.GridXSize.Value, c.expected) << c.text;
        EXPECT_DOUBLE_EQ(d.GridYSize.Value, c.expected) << c.text;
    }
}

// The table may be spread over both hives: the first language is in the machine key and the second
// in the user's key. The third is counted but not described, which shows what fills a gap.
TEST_F(DeskTopTest, LanguageTableAndSavingTheLanguage)
{
    Put(HKEY_LOCAL_MACHINE, "LANGUAGE", "Number of languages", D(3));
    Put(HKEY_LOCAL_MACHINE, "LANGUAGE", "Language1", T("ENGLISH"));
    Put(HKEY_LOCAL_MACHINE, "LANGUAGE", "Module1", T("RESENG.DLL"));
    Put(HKEY_LOCAL_MACHINE, "LANGUAGE", "ID1", D(9));
    Put(HKEY_CURRENT_USER, "LANGUAGE", "Language2", T("DEUTSCH"));
    Put(HKEY_CURRENT_USER, "LANGUAGE", "Module2", T("RESGER.DLL"));
    Put(HKEY_CURRENT_USER, "LANGUAGE", "Current Module", T("RESGER.DLL"));
    TDeskTop d;
    d.ReadLanguageTable();
    EXPECT_EQ(d.LanguageCount, 3);
    EXPECT_EQ(d.LanguageNames[0], "ENGLISH");
    EXPECT_EQ(d.LanguageNames[1], "DEUTSCH");
    EXPECT_EQ(d.LanguageNames[2], "ENGLISH");
    EXPECT_EQ(d.LanguageModules[2], "RESENG.DLL");
    EXPECT_EQ(d.LanguageIds[0], 9);
    // The second language has no stored ID and gets its one-based number, 2, in contrast to the
    // stored 9 of the first.
    EXPECT_EQ(d.LanguageIds[1], 2);
    EXPECT_EQ(d.CurrentModule, "RESGER.DLL");
    // Reading the table leaves this at 1 although the current module belongs to the second
    // language; the number is worked out from the module when the language is saved.
    EXPECT_EQ(d.CurrentLanguage, 1);

    d.Loaded = true;
    struct Case {
        const char* module;
        int index;
        const char* id;
    } cases[] = {{"resger.dll", 2, "sz:2"}, {"RESENG.DLL", 1, "sz:9"}, {"RESXXX.DLL", 1, "sz:9"}};
    // Saving looks the module up without regard to case and sets CurrentLanguage, which counts
    // from 1. "resger.dll" is entry 2 with ID 2; an unknown module falls back to entry 1 with ID
    // 9. The module name itself is stored as given, even when it is unknown.
    for (const Case& c : cases) {
        d.CurrentModule = c.module;
        d.SavePreferences(true);
        EXPECT_EQ(d.CurrentLanguage, c.index) << c.module;
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "LANGUAGE", "Current Module"), std::string("sz:") + c.module);
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "LANGUAGE", "Current ID"), c.id) << c.module;
    }

    // More languages than the table holds are cut to its size.
    Put(HKEY_CURRENT_USER, "LANGUAGE", "Number of languages", D(500));
    // The 500 in the user's key is used ahead of the 3 in the machine key. The cut keeps the count
    // within the fixed size of the arrays.
    d.ReadLanguageTable();
    EXPECT_EQ(d.LanguageCount, TDeskTop::MaxLanguages);
}

// Under automation the two view modes are neither read nor written, and the printer check stays
// off even though the machine key turns it on.
TEST_F(DeskTopTest, AutomationLeavesViewModesAloneAndPrinterCheckOff)
{
    Put(HKEY_LOCAL_MACHINE, "Production", "Variable View Mode", D(1));
    Put(HKEY_LOCAL_MACHINE, "Production", "Label View Mode", D(2));
    Put(HKEY_LOCAL_MACHINE, "Production", "PrinterCheckEnabled", T("1"));
    AutomationMode = true;
    TDeskTop d;
    d.ReadPreferences();
    EXPECT_EQ(d.VariableViewMode, 0);
    EXPECT_EQ(d.LabelViewMode, 0);
    EXPECT_FALSE(d.PrinterCheckEnabled);
    // This matters for the second half: had the automation run saved its zeros, they would hide
    // the machine values from the normal run that follows.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Production", "Variable View Mode"), "missing");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Production", "Label View Mode"), "missing");

    AutomationMode = false;
    TDeskTop e;
    e.ReadPreferences();
    EXPECT_EQ(e.VariableViewMode, 1);
    EXPECT_EQ(e.LabelViewMode, 2);
}

// The contents of a configuration file and the two switches that must result from it.
struct EventCase {
    const char* file; // null: no file
    bool eventLog;
    bool detailed;
};

class DeskTopEventConfig : public DeskTopTest, public ::testing::WithParamInterface<EventCase> {};

// The event log and detailed printing switches come from VRXConfig.cfg in the shared folder, here
// a folder other than the default one to prove that the stored "System directory" is followed.
TEST_P(DeskTopEventConfig, SwitchesComeFromTheSharedFolder)
{
    const EventCase& c = GetParam();
    std::string shared = testsupport::HomePath("shared/x");
    shared = std::filesystem::path(shared).parent_path().string();
    Put(HKEY_CURRENT_USER, "DESKTOP", "System directory", T(shared));
    testsupport::InstallDefinitionFiles(shared);
    // Makes sure that a case without a file really has none; removing a file that does not exist
    // is no error.
    std::filesystem::remove(shared + "/VRXConfig.cfg");
    if (c.file)
        testsupport::WriteFile(shared + "/VRXConfig.cfg", c.file);
    TDeskTop d;
    // Set to true beforehand so that a false result proves that reading cleared them; without a
    // file they must go off, not keep their old value.
    d.EventLogEnabled = d.DetailedPrintingControl = true;
    d.ReadPreferences();
    EXPECT_EQ(d.SystemDirectory, shared);
    EXPECT_EQ(d.EventLogEnabled, c.eventLog);
    EXPECT_EQ(d.DetailedPrintingControl, c.detailed);
}

// Any one of MSAccessMode, TextMode in [Log] or SendToServer in [Other] is enough for the event
// log, as the fifth case shows with TextMode=0. Detailed printing does not need to be 1: the value
// 2 also counts as on.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeskTopEventConfig,
    ::testing::Values(EventCase{nullptr, false, false}, EventCase{"", false, false},
                      EventCase{"[Log]\r\nMSAccessMode=1\r\n", true, false},
                      EventCase{"[Log]\r\nMSAccessMode=0\r\nTextMode=1\r\n", true, false},
                      EventCase{"[Log]\r\nTextMode=0\r\n[Other]\r\nSendToServer=1\r\nDetailedPrintingControl=1\r\n",
                                true, true},
                      EventCase{"[Other]\r\nDetailedPrintingControl=2\r\n", false, true}));

TEST_F(DeskTopTest, LoggingPreferences)
{
    std::string folder = testsupport::Home();
    Put(HKEY_CURRENT_USER, "DESKTOP", "RunLoggingEnabled", D(1));
    Put(HKEY_CURRENT_USER, "DESKTOP", "RunLoggingDirectory", T(folder));
    Put(HKEY_CURRENT_USER, "DESKTOP", "DriverCommunicationLog", T(folder + "/driver.log"));
    {
        // The inner scope ends this object before the second half starts. The fixture has emptied
        // RunLogFileName, so the name is built from the stored folder and the fixed file name.
        TDeskTop d;
        d.ReadPreferences();
        EXPECT_EQ(RunLogFileName, folder + "\\LUMORUN.LOG");
        // Driver logging is off: its file is not taken.
        EXPECT_TRUE(d.DriverLogFileName.empty());
    }
    // A run log named on the command line stays; driver logging on takes its file.
    RunLogFileName = folder + "/cmdline.log";
    Put(HKEY_CURRENT_USER, "DESKTOP", "DriverCommunicationLogging", D(1));
    TDeskTop d;
    d.ReadPreferences();
    // Run logging is still switched on in the registry, so only the name already present keeps the
    // stored folder from being used.
    EXPECT_EQ(RunLogFileName, folder + "/cmdline.log");
    EXPECT_TRUE(d.DriverCommunicationLogging);
    EXPECT_EQ(std::string(DriverLogFileName.c_str()), folder + "/driver.log");
}

TEST_F(DeskTopTest, MachineWriteAccessFollowsTheMachineHive)
{
    // The name's first part selects the hive: a missing key, an unknown root and a null name all
    // give false, not an error.
    EXPECT_TRUE(HasMachineWriteAccess(MachineRegistryObject));
    EXPECT_TRUE(HasMachineWriteAccess("CURRENT_USER"));
    EXPECT_FALSE(HasMachineWriteAccess("MACHINE\\Software\\NoSuchKey"));
    EXPECT_FALSE(HasMachineWriteAccess("ELSEWHERE"));
    EXPECT_FALSE(HasMachineWriteAccess(nullptr));
    ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    EXPECT_FALSE(HasMachineWriteAccess(MachineRegistryObject));
    // Locking the machine hive must not affect the answer for the user's hive.
    EXPECT_TRUE(HasMachineWriteAccess("CURRENT_USER"));
    ASSERT_TRUE(RegSetMachineHiveReadOnly(false));
    EXPECT_TRUE(HasMachineWriteAccess(MachineRegistryObject));
}

// Windows keeps the measurement system in iMeasure, with 0 for metric and 1 for US. Only 1 selects
// unit 1, stored as text or as a dword; a missing value or any other number gives 0.
TEST_F(DeskTopTest, DefaultUnitFollowsTheLocaleMeasurement)
{
    struct Case {
        Stored stored;
        int unit;
    } cases[] = {{{}, 0}, {T("0"), 0}, {T("1"), 1}, {D(1), 1}, {T("2"), 0}};
    for (const Case& c : cases) {
        {
            TRegistryKey key(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ | KEY_WRITE, true);
            key.DeleteValue("iMeasure");
        }
        // The empty case leaves the value deleted. The deletion above comes first in each round
        // because the previous case's value would otherwise remain.
        if (c.stored.kind != Stored::None) {
            TRegistryKey key(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ | KEY_WRITE, true);
            if (c.stored.kind == Stored::Dword)
                key.SetDword("iMeasure", c.stored.dword);
            else
                key.SetString("iMeasure", c.stored.text);
        }
        EXPECT_EQ(LocaleDefaultUnit(), c.unit) << c.stored.text;
    }
    // Read as the default of "Current unit".
    TDeskTop d;
    // The last case left iMeasure at "2", hence unit 0. This read also saves that 0 as "Current
    // unit".
    d.ReadPreferences();
    EXPECT_EQ(d.CurrentUnit, 0);
    TRegistryKey(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ | KEY_WRITE, true)
        .SetString("iMeasure", "1");
    // The unit just saved has to go: a stored value comes before the locale default, and the
    // second object would read 0 again.
    TRegistryKey(HKEY_CURRENT_USER, SectionPath("DESKTOP").c_str(), KEY_READ | KEY_WRITE).DeleteValue("Current unit");
    TDeskTop us;
    us.ReadPreferences();
    EXPECT_EQ(us.CurrentUnit, TUnit::Inches);
}

TEST_F(DeskTopTest, AltInvertsSnapping)
{
    TDeskTop d;
    for (bool snap : {false, true})
        for (bool alt : {false, true}) {
            d.SnapToGrid = snap;
            // Holding Alt reverses the setting for the moment: snapping is active when exactly one
            // of the two is true.
            EXPECT_EQ(d.IsSnapToGridActive(alt), snap != alt) << snap << alt;
        }
}

TEST_F(DeskTopTest, ConstructionSetsTheFixedValues)
{
    // Checks a new object before any registry access, so these values come from the constructor
    // alone.
    TDeskTop d;
    EXPECT_FALSE(d.Loaded);
    EXPECT_EQ(d.CurrentModule, "RESENG32.DLL");
    EXPECT_EQ(d.UiFontName, "MS Sans Serif");
    EXPECT_EQ(d.TextBarFontKind, 3);
    EXPECT_EQ(d.WizardUsageFlags, 935);
    EXPECT_TRUE(d.VariantEnabled);
    EXPECT_EQ(d.PrinterFamilyName, "KDesigner");
    EXPECT_TRUE(d.PromptFieldsEnabled);
    EXPECT_FALSE(d.CustomExportEnabled || d.ExtraVariantEnabled);
    EXPECT_FALSE(d.ExportingToPrinter || d.SendingObjectAsPicture || d.Silent || d.StartedByOle || d.LoadingObjects);
    for (int k = 0; k < TDeskTop::DefaultsKindCount; ++k)
        EXPECT_EQ(d.GetDefaultsBlock(TDeskTop::TDefaultsKind(k)), nullptr);
    // Blocks handed over are owned and freed by the preferences.
    d.SetDefaultsBlock(TDeskTop::DefaultsBarcode, GlobalAlloc(GHND, 1024));
    // The test must not free the block, since the object does so; a second GlobalFree would
    // release the same handle twice.
    EXPECT_EQ(GlobalSize(d.GetDefaultsBlock(TDeskTop::DefaultsBarcode)), 1024u);
}

} // namespace

namespace {

// A value of each preference that differs from its default, made from its
// place in the table.
void SetDistinctValue(TDeskTop& d, const TPreference& p, int index)
{
    // Each table entry holds a member pointer of one of several types, and the visitor picks the
    // branch for that type. Numbers, paths, colours and measures are built from the index, so two
    // entries of one type differ: index 2 gives 9, C:\Pref2, 2003 and 2.0.
    std::visit(
        [&](auto member) {
            auto& value = d.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            // A bool has only two values, so it gets the opposite of its default. A null default,
            // "0" and "FALSE" count as off and give true; any other text gives false.
            if constexpr (std::is_same_v<T, bool>)
                value = !(p.defaultValue && std::string(p.defaultValue) != "0" && std::string(p.defaultValue) != "FALSE");
            else if constexpr (std::is_same_v<T, int32_t>)
                value = 7 + index;
            else if constexpr (std::is_same_v<T, std::string>)
                value = "C:\\Pref" + std::to_string(index);
            else if constexpr (std::is_same_v<T, TColor>)
                value = TColor(COLORREF(index * 1000 + 3));
            else
                value = {d.CurrentUnit, 1.5 + index * 0.25, TDeskTop::GridResolution};
        },
        p.member);
}

// Counterpart of SetDistinctValue for comparing. For a grid measure only the number is turned into
// text, not its unit or resolution.
std::string ValueText(const TDeskTop& d, const TPreference& p)
{
    return std::visit(
        [&](auto member) -> std::string {
            // This is a reference to const, so the type has to be stripped before it is compared
            // below. The if constexpr chain is needed because each branch compiles only for its
            // own type.
            const auto& value = d.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t>)
                return std::to_string(value);
            else if constexpr (std::is_same_v<T, std::string>)
                return value;
            else if constexpr (std::is_same_v<T, TColor>)
                return std::to_string(COLORREF(value));
            else
                return std::to_string(value.Value);
        },
        p.member);
}

// True if reading takes the entry from the registry. An entry of form StartsOff may be written but
// comes back off, so it cannot take part in a round trip.
bool ReadBack(const TPreference& p)
{
    return p.readForm != TPrefForm::None && p.readForm != TPrefForm::StartsOff;
}

} // namespace

// Reading and writing go through one table: every preference that is both
// written and read comes back as it was saved, whatever its form.
TEST_F(DeskTopTest, EveryPreferenceOfTheTableRoundTrips)
{
    TDeskTop a;
    // Has to be set before the loop, because SetDistinctValue gives this unit to the grid
    // measures. The loop leaves out "Current unit" for the same reason, yet the comparison further
    // down still covers it.
    a.CurrentUnit = TUnit::Millimetres;
    int index = 0;
    for (const TPreference& p : PreferenceTable())
        if (p.writeForm != TPrefForm::None && ReadBack(p) && std::string(p.key) != "Current unit")
            SetDistinctValue(a, p, index++);
    // The new-label wizard switch follows the wizard usage bits.
    a.NewLabelWizardSwitch = (a.WizardUsageFlags & WizardNewLabel) != 0;
    a.Loaded = true;
    a.SavePreferences(false);

    TDeskTop b;
    b.ReadPreferences();
    int checked = 0;
    for (const TPreference& p : PreferenceTable()) {
        if (p.writeForm == TPrefForm::None || !ReadBack(p))
            continue;
        EXPECT_EQ(ValueText(b, p), ValueText(a, p)) << p.section << " " << p.key;
        ++checked;
    }
    // Guards against an empty success: if the filter skipped too many entries, the loop would
    // compare little or nothing and still pass.
    EXPECT_GE(checked, 39);
}

// The table shows what is written but never read back: switches that start
// off at every start, and a value read from the event configuration file.
TEST_F(DeskTopTest, TheTableNamesTheValuesWrittenButNeverRead)
{
    std::set<std::string> writtenOnly;
    std::set<std::string> readOnly;
    for (const TPreference& p : PreferenceTable()) {
        if (p.writeForm != TPrefForm::None && !ReadBack(p))
            writtenOnly.insert(p.key);
        if (p.writeForm == TPrefForm::None)
            readOnly.insert(p.key);
    }
    // The set must match exactly, so a new preference that is written but not read has to be added
    // here on purpose.
    EXPECT_EQ(writtenOnly, (std::set<std::string>{"Visible", "Compress Graphics", "DetailedPrintingControl",
                                                  "View Paragraphs", "View Locked", "View Variable Names",
                                                  "View Object Names"}));
    // Only a sample is checked here, so further read-only entries can join the table without
    // changing this test.
    EXPECT_TRUE(readOnly.count("System directory") && readOnly.count("SplitJob") && readOnly.count("Background"));
}

}  // namespace t_desk_top_test
