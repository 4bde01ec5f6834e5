// Registration and unregistration runs: what they leave below the classes
// root, and how the registrar reads its options.
#include "designer/shell/OleRegistration.h"

#include "designer/shell/ProgramMain.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// A value below the classes root ("" = the default value); "missing" when
// the key or the value is not there.
std::string ClassValue(const std::string& path, const char* name = nullptr)
{
    // Opened without the create argument that other tests pass, so that looking up a key does not
    // make it.
    TRegistryKey key(HKEY_CLASSES_ROOT, path.c_str());
    std::string value;
    // An absent key and an absent value give the same answer. A stored text "missing" could not be
    // told apart from them.
    if (!key.IsOpen() || !key.GetString(name, value))
        return "missing";
    return value;
}

// Looks at the key alone: a key without a default value exists here, while ClassValue answers
// "missing" for it.
bool ClassKeyExists(const std::string& path)
{
    TRegistryKey key(HKEY_CLASSES_ROOT, path.c_str());
    return key.IsOpen();
}

// One value to be found below the classes root. As the comparison goes through ClassValue, the
// value "missing" demands absence: the Stock key must have no format0, and .stk no default value.
struct Expected {
    const char* key;
    const char* name; // null: the default value
    const char* value;
};

// Everything a registration writes, apart from the program file.
const Expected kRegistered[] = {
    {"KavexDesignerStart2.Application", nullptr, "KavexDesigner"},
    {"KavexDesignerStart2.Application", "clsid", "{8A3BB050-78AD-42E2-BD20-018EB65C094F}"},
    {"KavexDesignerStart2.Application", "appname", "KavexDesigner"},
    {"KavexDesignerStart2.Application", "cmdline", "/Automation"},
    {"KavexDesignerStart2.Application", "usage", "2"},
    {"KavexDesignerStart2.Application\\CLSID", nullptr, "{8A3BB050-78AD-42E2-BD20-018EB65C094F}"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}", nullptr, "KavexDesigner"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}\\ProgID", nullptr, "KavexDesignerStart2.Application"},
    {"lumose6.Document.1", nullptr, "KavexDesigner Label"},
    {"lumose6.Document.1", "extension", "lbl"},
    {"lumose6.Document.1", "docfilter", "*.lbl"},
    {"lumose6.Document.1", "menuname", "lumoView"},
    {"lumose6.Document.1", "docflags", "1277165570"},
    {"lumose6.Document.1", "format0", "LUMOLabel,1,1,3"},
    {"lumose6.Document.1", "format1", "Embed Source,1,8,1"},
    {"lumose6.Document.1", "format2", "3,1,1056,3"},
    {"lumose6.Document.1", "format3", "2,1,1040,3"},
    {"lumose6.Document.1", "format4", "8,1,1025,3"},
    {"lumose6.Document.1", "format5", "Link Source,1,4,1"},
    {"lumose6.Document.1", "format6", "14,1,1088,3"},
    {"lumose6.Stock.1", nullptr, "KavexDesigner Stock"},
    {"lumose6.Stock.1", "docflags", "1308622850"},
    {"lumose6.Stock.1", "menuname", "stockView"},
    {"lumose6.Stock.1", "format0", "missing"},
    {"lumose6.Document.2", nullptr, "KavexDesigner Label (text)"},
    {"lumose6.Document.2", "docflags", "1310720002"},
    {"lumose6.Document.2", "format6", "14,1,1088,3"},
    {".lbl", nullptr, "lumose6.Document.1"},
    {".lbt", nullptr, "lumose6.Document.2"},
    {".stk", nullptr, "missing"}, // the stock template does not register its extension
};

// Compares the whole table, then the values that contain the path of the running program and so
// cannot stand in a constant table. The number after the comma in a DefaultIcon value is the
// icon's index in that program.
void ExpectRegistered()
{
    for (const Expected& e : kRegistered)
        EXPECT_EQ(ClassValue(e.key, e.name), e.value) << e.key << " " << (e.name ? e.name : "(default)");
    const std::string program = ProgramFilePath();
    EXPECT_EQ(ClassValue("CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}\\LocalServer32"), program + " /Automation");
    EXPECT_EQ(ClassValue("lumo.Application\\DefaultIcon"), program);
    EXPECT_EQ(ClassValue("lumo6.Document.1\\DefaultIcon"), program + ",1");
}

// Looks at the topmost keys only. A registry key cannot exist without its parent, so an absent
// CLSID entry also rules out its ProgID and LocalServer32 keys.
void ExpectNothingRegistered()
{
    for (const char* key : {"KavexDesignerStart2.Application", "CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}",
                            "lumose6.Document.1", "lumose6.Stock.1", "lumose6.Document.2", ".lbl", ".lbt",
                            "lumo.Application", "lumo6.Document.1"})
        EXPECT_FALSE(ClassKeyExists(key)) << key;
}

// The register option in any letter case registers everything.
class RegistrationRun : public ::testing::TestWithParam<const char*> {};

// Runs once for each spelling below. They differ in slash or hyphen and in letter case, and
// "/RegServerQuiet" shows that further letters after the option's name do not stop it from being
// recognised.
TEST_P(RegistrationRun, WritesTheWholeRegistrationAndEndsWithZero)
{
    TStartupDecision d = AnalyseCommandLine({"Design", GetParam()});
    EXPECT_TRUE(d.RegistrationRun);
    EXPECT_TRUE(d.RegisterOption);
    EXPECT_TRUE(d.RegistrationDone);
    EXPECT_TRUE(d.Finished);
    EXPECT_EQ(d.ExitCode, 0);
    ExpectRegistered();
    EXPECT_FALSE(ClassKeyExists("OcErr_RegServer"));
    // Nothing of the run is left for the application.
    EXPECT_TRUE(ArgumentList.empty());
}

INSTANTIATE_TEST_SUITE_P(AnyCase, RegistrationRun,
                         ::testing::Values("/regserver", "/RegServer", "-REGSERVER", "/RegServerQuiet"));

TEST(UnregistrationRun, RemovesEverythingTheRegistrationWrote)
{
    AnalyseCommandLine({"Design", "/RegServer"});
    // Without this check, a registration that wrote nothing would let the removal below pass.
    ExpectRegistered();
    TStartupDecision d = AnalyseCommandLine({"Design", "/UnregServer"});
    EXPECT_TRUE(d.UnregisterOption);
    EXPECT_TRUE(d.RegistrationDone);
    EXPECT_TRUE(d.Finished);
    EXPECT_EQ(d.ExitCode, 0);
    ExpectNothingRegistered();
    // The parent keys of other classes stay.
    EXPECT_TRUE(ClassKeyExists("CLSID"));
}

// Unregistration removes an extension only while it still names the designer's own class. Here
// .lbl still names lumose6.Document.1 and goes, while .lbt names Other.Document by then and stays.
TEST(UnregistrationRun, LeavesAnExtensionThatAnotherProgramTookOver)
{
    AnalyseCommandLine({"Design", "/RegServer"});
    TRegistryKey other(HKEY_CLASSES_ROOT, ".lbt", KEY_ALL_ACCESS, true);
    ASSERT_EQ(other.SetString(nullptr, "Other.Document"), ERROR_SUCCESS);
    other.Close();
    AnalyseCommandLine({"Design", "-unregserver"});
    EXPECT_EQ(ClassValue(".lbt"), "Other.Document");
    EXPECT_EQ(ClassValue(".lbl"), "missing");
}

// With SingleUse set to 1 in the machine hive the usage value becomes "1"; the table above expects
// "2" without that setting.
TEST(RegistrationRunSingleUse, RegistersUsageOne)
{
    TRegistryKey special(HKEY_LOCAL_MACHINE, "Software\\KavexTechnologies\\KavexDesigner\\2.0\\Special",
                         KEY_ALL_ACCESS, true);
    ASSERT_EQ(special.SetDword("SingleUse", 1), ERROR_SUCCESS);
    special.Close();
    AnalyseCommandLine({"Design", "/RegServer"});
    EXPECT_EQ(ClassValue("KavexDesignerStart2.Application", "usage"), "1");
}

// Only the machine hive refuses writing. The classes root still takes the icon entries, but the
// run counts as not done and ends with 1.
TEST(RegistrationRunReadOnlyMachine, WritesOnlyTheIconsAndEndsWithOne)
{
    ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    TStartupDecision d = AnalyseCommandLine({"Design", "/RegServer"});
    // Made writable again before the first check, so that no failing check can leave the hive
    // read-only for what follows.
    RegSetMachineHiveReadOnly(false);
    EXPECT_FALSE(d.MachineKeyWritable);
    EXPECT_FALSE(d.RegistrationDone);
    EXPECT_TRUE(d.Finished);
    EXPECT_EQ(d.ExitCode, 1);
    EXPECT_FALSE(ClassKeyExists("KavexDesignerStart2.Application"));
    EXPECT_EQ(ClassValue("lumo.Application\\DefaultIcon"), ProgramFilePath());
}

// Neither option may replace a hive file that cannot be read: saving new keys over it would
// destroy its contents. The file is written once, so the second option also relies on the first
// having left it alone.
TEST(RegistrationRunDamagedHive, EndsWithOneAndLeavesTheHiveFileAlone)
{
    const std::string hive = RegistryFolder() + "/HKEY_CLASSES_ROOT.reg";
    const std::string garbage = "this is not a registry file\n[[[\n";
    testsupport::WriteFile(hive, garbage);
    for (const char* option : {"/RegServer", "/UnregServer"}) {
        TStartupDecision d = AnalyseCommandLine({"Design", option});
        EXPECT_FALSE(d.RegistrationDone) << option;
        EXPECT_EQ(d.ExitCode, 1) << option;
        EXPECT_EQ(testsupport::ReadFile(hive), garbage) << option;
    }
}

// Even the icon entries, which a refused registration still writes, must be absent here.
// "/Automation" is among the cases because it is an option of the registrar, yet does not ask for
// a registration.
TEST(NormalStart, LeavesTheClassesRootAlone)
{
    for (const Args& arguments : {Args{"Design"}, Args{"Design", "/Automation"}, Args{"Design", "a.lbl"}}) {
        TStartupDecision d = AnalyseCommandLine(arguments);
        EXPECT_FALSE(d.Finished);
        ExpectNothingRegistered();
    }
}

// ---------------------------------------------------------------- registrar
struct OptionCase {
    // Without the program's name in front, unlike the lists given to AnalyseCommandLine. It must
    // not be empty, as its first entry labels the failure messages.
    Args commandLine;
    // Options not listed here are expected to be unset.
    std::vector<TOleOption> set;
    // What the registrar must leave for the application, in the original order.
    Args rest;
};

TEST(OleRegistrar, TakesItsOptionsOutOfTheCommandLine)
{
    // An option matches by its whole name up to "=", and its value goes with it: "/TypeLib=x.tlb"
    // is taken, but "/LANG=deu" is not Language and stays. The last case has an option's name
    // inside paths, one of them starting with a slash like an option; both must stay.
    const OptionCase cases[] = {
        {{"/Automation", "a.lbl"}, {OleAutomation}, {"a.lbl"}},
        {{"-Embedding", "/silent"}, {OleEmbedding}, {"/silent"}},
        {{"/TypeLib=x.tlb", "/LANG=deu"}, {OleTypeLib}, {"/LANG=deu"}},
        {{"/Language=409", "-NoRegValidate", "/log"}, {OleLanguage, OleNoRegValidate}, {"/log"}},
        {{"/UnRegServer"}, {OleUnregServer}, {}},
        {{"C:\\regserver\\a.lbl", "/srv/regserver"}, {}, {"C:\\regserver\\a.lbl", "/srv/regserver"}},
    };
    for (const OptionCase& c : cases) {
        TOleRegistrar registrar(MakeAppRegistration(), c.commandLine, MakeDocTemplateRegistrations());
        // Goes through all options and not just the expected ones, so that one set by mistake
        // fails as well.
        for (int option = 0; option < OleOptionCount; ++option) {
            bool expected = false;
            for (TOleOption s : c.set)
                expected = expected || s == option;
            EXPECT_EQ(registrar.IsOptionSet(TOleOption(option)), expected) << c.commandLine[0] << " " << option;
        }
        EXPECT_EQ(registrar.GetCommandLine(), c.rest) << c.commandLine[0];
    }
}

TEST(OleRegistrar, TemplateFlagsCombineTheTemplateProperties)
{
    const auto templates = MakeDocTemplateRegistrations();
    // Stops the test on a wrong count, since the lines below index three templates.
    ASSERT_EQ(templates.size(), 3u);
    const unsigned long common = docflagAutoDelete | docflagAutoOpen | docflagUpdateDir | docflagOverwritePrompt;
    // The flags are registered as decimal text, the same numbers as in the table above. Between
    // the two hidden templates, 1310720002 less 1308622850 leaves 2097152, the single bit of
    // docflagRegisterExt.
    EXPECT_EQ(RegListValue(templates[0], "docflags"), std::to_string(common | docflagRegisterExt));
    // Has no docflagRegisterExt, which is why the table expects .stk to be missing.
    EXPECT_EQ(RegListValue(templates[1], "docflags"), std::to_string(common | docflagHidden));
    EXPECT_EQ(RegListValue(templates[2], "docflags"), std::to_string(common | docflagHidden | docflagRegisterExt));
}

} // namespace
