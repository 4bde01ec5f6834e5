// Registration and unregistration runs: what they leave below the classes
// root, and how the registrar reads its options.
#include "designer/ui/shell/OleRegistration.h"

#include "designer/ui/shell/ProgramMain.h"
#include "designer/model/services/RunLog.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Process.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ole_registration_test {

namespace {

using Args = std::vector<std::string>;

// A value below the classes root ("" = the default value); "missing" when
// the key or the value is not there.
std::string ClassValue(const std::string& path, const char* name = nullptr)
{
    TRegistryKey key(HKEY_CLASSES_ROOT, path.c_str());
    std::string value;
    // The key is tested first, so no value is read from a key that did not open. Both failures
    // give the same text, which lets a table row expect absence like any other value.
    if (!key.IsOpen() || !key.GetString(name, value))
        return "missing";
    return value;
}

// Asking must not create the key, or ExpectNothingRegistered would find what it had just made
// itself.
bool ClassKeyExists(const std::string& path)
{
    TRegistryKey key(HKEY_CLASSES_ROOT, path.c_str());
    return key.IsOpen();
}

struct Expected {
    const char* key;
    const char* name; // null: the default value
    const char* value;
};

// Everything a registration writes, apart from the program file.
const Expected kRegistered[] = {
    {"KavexDesignerStart2.Application", nullptr, "KavexDesigner"},
    {"KavexDesignerStart2.Application\\CLSID", nullptr, "{8A3BB050-78AD-42E2-BD20-018EB65C094F}"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}", nullptr, "KavexDesigner"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}\\ProgID", nullptr, "KavexDesignerStart2.Application"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}\\AuxUserType\\3", nullptr, "KavexDesigner"},
    {"CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}\\InprocHandler32", nullptr, "ole32.dll"},
    {"lumose6.Document.1", nullptr, "KavexDesigner Label"},
    {"lumose6.Document.1\\Shell\\Open\\ddeexec", nullptr, "%1"},
    {"lumose6.Document.1\\Shell\\Open\\ddeexec\\application", nullptr, "KavexDesigner"},
    {"lumose6.Document.1\\Shell\\Open\\ddeexec\\topic", nullptr, "Open"},
    {"lumose6.Stock.1", nullptr, "KavexDesigner Stock"},
    {"lumose6.Document.2", nullptr, "KavexDesigner Label (text)"},
    {"lumose6.Document.2\\Shell\\Open\\ddeexec\\topic", nullptr, "Open"},
    {".lbl", nullptr, "lumose6.Document.1"},
    {".lbt", nullptr, "lumose6.Document.2"},
    // The stock template does not register its extension, nor the shell's
    // commands with it.
    {".stk", nullptr, "missing"},
    {"lumose6.Stock.1\\Shell\\Open\\Command", nullptr, "missing"},
};

// Checks the fixed values from the table first, then those that contain the path of the running
// program and so cannot stand in a constant table.
void ExpectRegistered()
{
    for (const Expected& e : kRegistered)
        EXPECT_EQ(ClassValue(e.key, e.name), e.value) << e.key << " " << (e.name ? e.name : "(default)");
    const std::string program = ProgramFilePath();
    const std::string clsid = "CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}";
    EXPECT_EQ(ClassValue(clsid + "\\LocalServer32"), program + " /Automation");
    EXPECT_EQ(ClassValue(clsid + "\\DefaultIcon"), program + ",0");
    // The stock class is left out because it has no shell commands, as the last table row expects.
    for (const char* document : {"lumose6.Document.1", "lumose6.Document.2"}) {
        // Program and file are quoted separately, so blanks in either do not split the command. A
        // program /opt/x/Design gives "/opt/x/Design" "%1", and the print command has -p between
        // the two.
        EXPECT_EQ(ClassValue(std::string(document) + "\\Shell\\Open\\Command"), "\"" + program + "\" \"%1\"");
        EXPECT_EQ(ClassValue(std::string(document) + "\\Shell\\Print\\Command"), "\"" + program + "\" -p \"%1\"");
    }
    // These icon entries belong to class names other than those in the table. The first of them is
    // written even when the registration itself is refused, see RegistrationRunReadOnlyMachine.
    EXPECT_EQ(ClassValue("lumo.Application\\DefaultIcon"), program);
    EXPECT_EQ(ClassValue("lumo6.Document.1\\DefaultIcon"), program + ",1");
}

// Looks for the keys and not their values, so an empty key left behind counts as a failure too.
void ExpectNothingRegistered()
{
    for (const char* key : {"KavexDesignerStart2.Application", "CLSID\\{8A3BB050-78AD-42E2-BD20-018EB65C094F}",
                            "lumose6.Document.1", "lumose6.Stock.1", "lumose6.Document.2", ".lbl", ".lbt",
                            "lumo.Application", "lumo6.Document.1"})
        EXPECT_FALSE(ClassKeyExists(key)) << key;
}

// The register option in any letter case registers everything.
class RegistrationRun : public ::testing::TestWithParam<const char*> {};

TEST_P(RegistrationRun, WritesTheWholeRegistrationAndEndsWithZero)
{
    // The first argument stands for the program's name, as in a real command line; the option
    // follows it.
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

// Covers slash and dash, different letter cases, and a longer option that merely begins with the
// register option.
INSTANTIATE_TEST_SUITE_P(AnyCase, RegistrationRun,
                         ::testing::Values("/regserver", "/RegServer", "-REGSERVER", "/RegServerQuiet"));

TEST(UnregistrationRun, RemovesEverythingTheRegistrationWrote)
{
    AnalyseCommandLine({"Design", "/RegServer"});
    // Makes sure there is something to remove; without it the check after unregistering could pass
    // on an empty registry.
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

// Unregistering has to look at what an extension points to before removing it. Here .lbt names
// another class and stays, while .lbl still names ours and goes.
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

TEST(RegistrationRunSingleUse, RegistersUsageOne)
{
    // Has to be in the registry before the run, since the registrar's table is built while the
    // command line is analysed.
    TRegistryKey special(HKEY_LOCAL_MACHINE, "Software\\KavexTechnologies\\KavexDesigner\\2.0\\Special",
                         KEY_ALL_ACCESS, true);
    ASSERT_EQ(special.SetDword("SingleUse", 1), ERROR_SUCCESS);
    special.Close();
    AnalyseCommandLine({"Design", "/RegServer"});
    // The usage is no registry template of its own: the registrar's table
    // carries it to the class registration of the running server.
    ASSERT_TRUE(Registrar);
    EXPECT_EQ(RegListValue(Registrar->GetAppRegistration(), "usage"), "1");
    // The usage must not change the rest: the same keys and values are written as without it.
    ExpectRegistered();
}

TEST(RegistrationRunReadOnlyMachine, WritesOnlyTheIconsAndEndsWithOne)
{
    ASSERT_TRUE(RegSetMachineHiveReadOnly(true));
    TStartupDecision d = AnalyseCommandLine({"Design", "/RegServer"});
    // The switch reaches beyond this test, so it is turned back right after the run and before the
    // first check.
    RegSetMachineHiveReadOnly(false);
    EXPECT_FALSE(d.MachineKeyWritable);
    EXPECT_FALSE(d.RegistrationDone);
    // The run is finished although it failed: the program ends with code 1 instead of going on to
    // its window.
    EXPECT_TRUE(d.Finished);
    EXPECT_EQ(d.ExitCode, 1);
    EXPECT_FALSE(ClassKeyExists("KavexDesignerStart2.Application"));
    EXPECT_EQ(ClassValue("lumo.Application\\DefaultIcon"), ProgramFilePath());
}

// A hive that cannot be read must be refused and not taken for an empty one, because saving it
// again would destroy the user's file. That holds for unregistering as well, so both options run
// against the same garbage.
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

// Runs without a registration option must go on to the application and write nothing. The check
// stands inside the loop so that a failure belongs to the start just made.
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
    // A command line without the program's name, the options the registrar must recognise in it,
    // and the arguments it must leave, in their old order.
    Args commandLine;
    std::vector<TOleOption> set;
    Args rest;
};

TEST(OleRegistrar, TakesItsOptionsOutOfTheCommandLine)
{
    // An option is taken together with its value, so /TypeLib=x.tlb disappears as a whole.
    // /LANG=deu stays because it is not the Language option. In the last row the option's name is
    // only part of a path, which must not set it.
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
        // Goes through every option and not just the expected ones, so an option set by mistake is
        // noticed too.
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
    // Stops the test here if a template is lacking, as the lines below index the list directly.
    ASSERT_EQ(templates.size(), 3u);
    const unsigned long common = docflagAutoDelete | docflagAutoOpen | docflagUpdateDir | docflagOverwritePrompt;
    EXPECT_EQ(RegListValue(templates[0], "docflags"), std::to_string(common | docflagRegisterExt));
    // The only template without docflagRegisterExt, which is why the registration table expects
    // .stk to be missing.
    EXPECT_EQ(RegListValue(templates[1], "docflags"), std::to_string(common | docflagHidden));
    EXPECT_EQ(RegListValue(templates[2], "docflags"), std::to_string(common | docflagHidden | docflagRegisterExt));
}

// ---------------------------------------------------------------- desktop
namespace fs = std::filesystem;

// Reads the variable on every call because some tests point it elsewhere. It must be set: a
// std::string cannot be made from the null that getenv returns otherwise.
std::string DataHome()
{
    return std::getenv("XDG_DATA_HOME");
}

// Our files in the desktop's data folder.
std::vector<std::string> OurFiles()
{
    // The desktop entry has to stay first, since the registration test reads it as element 0.
    const std::string home = DataHome();
    return {home + "/applications/kavex-designer.desktop", home + "/mime/packages/kavex-designer.xml",
            home + "/icons/hicolor/48x48/mimetypes/application-x-kavex-label.png",
            home + "/icons/hicolor/48x48/mimetypes/application-x-kavex-label-text.png",
            home + "/icons/hicolor/48x48/mimetypes/application-x-kavex-stock.png",
            home + "/icons/hicolor/48x48/mimetypes/application-x-kavex-job.png"};
}

// Asks the shell whether the tool is on the current PATH. Tests use this to leave out checks that
// depend on a tool being installed.
bool HaveTool(const char* tool)
{
    return testsupport::Run(std::string("command -v ") + tool + " >/dev/null") == 0;
}

// An Exec value read as the desktop does: the value's escapes first, then
// the arguments (double quotes group, and inside them a backslash escapes
// the next character), then "%%" as "%" and "%f" as the file.
std::vector<std::string> ExecArguments(const std::string& exec, const std::string& file)
{
    // First pass: \s, \n and \t become blank, line break and tab, and another escaped character
    // stands for itself, so two backslashes give one. A single backslash at the very end is kept.
    std::string value;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[++i];
            value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            value += exec[i];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    // The second flag records that an argument has begun. It makes a pair of empty quotes count as
    // an empty argument, while several blanks in a row add none.
    bool quoted = false, any = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    // The last argument has no blank behind it to end it.
    if (any)
        arguments.push_back(current);
    // The codes are replaced only after splitting, so a file such as "/tmp/a b.lbl" remains one
    // argument despite its blank.
    for (std::string& argument : arguments) {
        std::string out;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%' && i + 1 < argument.size()) {
                const char code = argument[++i];
                // For example /opt/100%%/Design becomes /opt/100%/Design. An unknown code is kept
                // with its percent sign so that it shows up in a comparison.
                out += code == 'f' ? file : code == '%' ? "%" : std::string("%") + code;
            } else {
                out += argument[i];
            }
        }
        argument = out;
    }
    return arguments;
}

// The Exec values of the entry's main group and of its Print action.
std::map<std::string, std::string> ExecLines(const std::string& entry)
{
    // Maps each group heading, brackets included, to its command. If a group had two Exec lines,
    // the later one would win.
    std::map<std::string, std::string> lines;
    std::string group;
    size_t at = 0;
    while (at < entry.size()) {
        // A last line without a line break runs to the end of the text; the step past it then ends
        // the loop.
        size_t end = entry.find('\n', at);
        if (end == std::string::npos)
            end = entry.size();
        const std::string line = entry.substr(at, end - at);
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (line.rfind("Exec=", 0) == 0)
            lines[group] = line.substr(5);
        at = end + 1;
    }
    return lines;
}

TEST(DesktopTypes, ExecLinesStartTheDesignerWithTheFileForAnyProgramPath)
{
    // Each path carries characters that mean something in one of the layers: blanks and quotes for
    // splitting, percent for the codes, backslash, dollar and backtick for escaping, and letters
    // outside ASCII.
    for (const std::string program : {"/opt/kavex/Design", "/opt/Kavex Designer/Design", "/opt/it's \"q\"/Design",
                                      "/opt/100%/Design", "/opt/Kävex/Désign", "/opt/a\\b$c`d/Design"}) {
        // Goes there and back: the line that DesktopExecLine writes must give exactly the original
        // path and file when read by the rules above.
        EXPECT_EQ(ExecArguments(DesktopExecLine(program, ""), "/tmp/a b.lbl"),
                  (std::vector<std::string>{program, "/tmp/a b.lbl"}))
            << program;
        EXPECT_EQ(ExecArguments(DesktopExecLine(program, "-p"), "x.lbl"),
                  (std::vector<std::string>{program, "-p", "x.lbl"}))
            << program;
        // Where the desktop's own checking tool is installed, it judges the written entry as well.
        // Each program path overwrites the entry of the one before.
        if (HaveTool("desktop-file-validate")) {
            ASSERT_TRUE(RegisterDesktopTypes(program)) << program;
            const std::string entry = DataHome() + "/applications/kavex-designer.desktop";
            std::string out;
            EXPECT_EQ(testsupport::Run("desktop-file-validate '" + entry + "'", &out), 0) << program << "\n" << out;
            // The tool may succeed and still print remarks; those fail the test too.
            EXPECT_EQ(out, "") << program;
        }
    }
}

TEST(DesktopTypes, ARegistrationRunWritesTheEntryTypesAndIconsOnce)
{
    AnalyseCommandLine({"Design", "/RegServer"});
    for (const std::string& file : OurFiles())
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    const std::string entry = testsupport::ReadFile(OurFiles()[0]);
    // The lookups with at() below throw when a group has no command, so a missing Print action
    // fails the test instead of comparing an empty text.
    const auto exec = ExecLines(entry);
    const auto open = ExecArguments(exec.at("[Desktop Entry]"), "/l/a b.lbl");
    const auto print = ExecArguments(exec.at("[Desktop Action Print]"), "/l/a b.lbl");
    EXPECT_EQ(open, (std::vector<std::string>{ProgramFilePath(), "/l/a b.lbl"}));
    EXPECT_EQ(print, (std::vector<std::string>{ProgramFilePath(), "-p", "/l/a b.lbl"}));
    // The designer started so opens the label, and prints it.
    TStartupDecision opened = AnalyseCommandLine(open);
    EXPECT_EQ(opened.LabelFiles, std::vector<std::string>{"/l/a b.lbl"});
    EXPECT_FALSE(opened.PrintRequest);
    TStartupDecision printed = AnalyseCommandLine(print);
    EXPECT_EQ(printed.LabelFiles, std::vector<std::string>{"/l/a b.lbl"});
    EXPECT_TRUE(printed.PrintRequest);
    // So does the registry's shell command of a label.
    const std::string command = ClassValue("lumose6.Document.1\\Shell\\Print\\Command");
    // The command splits into program, -p and the placeholder %1. The third part is then replaced
    // by the file, as the shell would do on printing.
    std::vector<std::string> fromRegistry = SplitCommandLine(command, false);
    ASSERT_EQ(fromRegistry.size(), 3u) << command;
    fromRegistry[2] = "/l/a b.lbl";
    EXPECT_TRUE(AnalyseCommandLine(fromRegistry).PrintRequest);
    EXPECT_NE(entry.find("MimeType=application/x-kavex-label;application/x-kavex-label-text;"
                         "application/x-kavex-stock;application/x-kavex-job;"),
              std::string::npos);
    // The cache is the work of an outside tool, so it can be expected only where that tool is
    // installed.
    if (HaveTool("update-mime-database")) {
        EXPECT_TRUE(fs::exists(DataHome() + "/mime/mime.cache"));
    }

    // A second run changes nothing: same files, same times, same caches.
    std::map<std::string, fs::file_time_type> times;
    // Records every file below the data folder with its time, caches included. Writing a file
    // again with the same contents would change its time, and an added or removed file would
    // change the keys.
    for (const auto& item : fs::recursive_directory_iterator(DataHome()))
        if (item.is_regular_file())
            times[item.path().string()] = item.last_write_time();
    TStartupDecision again = AnalyseCommandLine({"Design", "/RegServer"});
    EXPECT_EQ(again.ExitCode, 0);
    std::map<std::string, fs::file_time_type> after;
    for (const auto& item : fs::recursive_directory_iterator(DataHome()))
        if (item.is_regular_file())
            after[item.path().string()] = item.last_write_time();
    EXPECT_EQ(after, times);
}

TEST(DesktopTypes, UnregistrationRemovesOnlyOurFiles)
{
    AnalyseCommandLine({"Design", "/RegServer"});
    // Files of other programs in the same two folders as ours; the run must remove by name and not
    // clear the folders.
    const std::string other = DataHome() + "/applications/other.desktop";
    const std::string otherTypes = DataHome() + "/mime/packages/other.xml";
    testsupport::WriteFile(other, "[Desktop Entry]\n");
    // A complete though empty type file, because the cache tool reads all packages in this folder
    // and not just ours.
    testsupport::WriteFile(otherTypes,
                           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>\n");
    TStartupDecision d = AnalyseCommandLine({"Design", "/UnregServer"});
    EXPECT_EQ(d.ExitCode, 0);
    for (const std::string& file : OurFiles())
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(otherTypes));
    // Unregistering again finds nothing to remove and still succeeds.
    EXPECT_EQ(AnalyseCommandLine({"Design", "/UnregServer"}).ExitCode, 0);
}

TEST(DesktopTypes, AnUnwritableDataFolderFailsTheRunAndLeavesNoFile)
{
    // A plain file stands where a folder would be needed, so nothing can be created below it.
    // Unlike missing write permission, this also stops a run as root.
    const std::string blocker = testsupport::HomePath("not-a-folder");
    testsupport::WriteFile(blocker, "file");
    setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
    TStartupDecision d = AnalyseCommandLine({"Design", "/RegServer"});
    EXPECT_EQ(d.ExitCode, 1);
    EXPECT_FALSE(d.RegistrationDone);
    // The obstacle itself must not be replaced by a folder.
    EXPECT_EQ(testsupport::ReadFile(blocker), "file");
    // Refused program names write nothing either.
    setenv("XDG_DATA_HOME", testsupport::HomePath("data").c_str(), 1);
    // The refused names are one of 513 characters, one with a line break, which would start a new
    // line in the entry, and one with the byte FF, which cannot occur in UTF-8.
    for (const std::string& program : {"/" + std::string(512, 'a'), std::string("/opt/a\nb"), std::string("/opt/\xff")})
        EXPECT_FALSE(RegisterDesktopTypes(program));
    // Not even the folder is there, so the name is checked before anything is created.
    EXPECT_FALSE(fs::exists(testsupport::HomePath("data") + "/applications"));
}

TEST(DesktopTypes, WithoutTheCacheToolsTheFilesStillGoInPlace)
{
    // Sends the run log to a file of the test, where the note about the missing tool is looked up
    // below.
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    // Kept as a copy, since the text getenv points to may change once setenv replaces the
    // variable.
    const std::string path = std::getenv("PATH");
    fs::create_directories(testsupport::HomePath("no-tools"));
    // An empty folder as the whole search path hides the cache tools even on a machine that has
    // them.
    setenv("PATH", testsupport::HomePath("no-tools").c_str(), 1);
    const bool registered = RegisterDesktopTypes("/opt/kavex/Design");
    // Restored before the checks, so the rest of the process finds its programs again whatever
    // their outcome.
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(registered);
    for (const std::string& file : OurFiles())
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_FALSE(fs::exists(DataHome() + "/mime/mime.cache"));
    const std::string log = testsupport::ReadFile(RunLogFileName);
    // Cleared only after the log has been read, as the line above still needs the name.
    RunLogFileName.clear();
    EXPECT_NE(log.find("update-mime-database is not installed"), std::string::npos) << log;
}

// Run in a process of its own (the MIME database reads its folders once),
// disabled in ordinary runs:
// the types of the registration as Qt's MIME database sees them.
TEST(DesktopTypesChild, DISABLED_MimeDatabaseKnowsTheFourKinds)
{
    const char* home = std::getenv("KAVEX_TEST_MIME_HOME");
    if (!home)
        GTEST_SKIP() << "run by DesktopTypes.MimeDatabaseKnowsTheFourKinds";
    // Has to come before the database is first used, because folders set later would not be read.
    setenv("XDG_DATA_HOME", home, 1);
    QMimeDatabase db;
    // The files need not exist, as only their names are matched. The upper-case LBT shows that
    // letter case does not matter.
    const std::pair<const char*, const char*> byName[] = {
        {"a.lbl", "application/x-kavex-label"}, {"a.LBT", "application/x-kavex-label-text"},
        {"a.stk", "application/x-kavex-stock"}, {"a.job", "application/x-kavex-job"}};
    for (const auto& [name, type] : byName)
        EXPECT_EQ(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toStdString(), type) << name;
    // A label text is known by its content alone.
    EXPECT_EQ(db.mimeTypeForData(QByteArray("[GENERAL]\r\nMagic=1\r\nS1_1=x\r\n")).name().toStdString(),
              "application/x-kavex-label-text");
    // The counterpart: the Magic line under another section name is not enough to make a label
    // text.
    EXPECT_NE(db.mimeTypeForData(QByteArray("[OTHER]\r\nMagic=1\r\n")).name().toStdString(),
              "application/x-kavex-label-text");
    // Lets programs that open plain text accept a job file as well.
    EXPECT_TRUE(db.mimeTypeForName("application/x-kavex-job").inherits("text/plain"));
}

TEST(DesktopTypes, MimeDatabaseKnowsTheFourKinds)
{
    // The registration happens in this process; the child only reads the result and is told the
    // data folder through its environment.
    AnalyseCommandLine({"Design", "/RegServer"});
    std::string out;
    EXPECT_TRUE(testsupport::RunSelfInChild("DesktopTypesChild.DISABLED_MimeDatabaseKnowsTheFourKinds",
                                            "KAVEX_TEST_MIME_HOME='" + DataHome() + "'", "", &out))
        << out;
}

} // namespace

}  // namespace ole_registration_test
