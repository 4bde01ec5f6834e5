#include "designer/ui/shell/ProgramMain.h"
#include "platform/util/TextUtil.h"

#include "designer/ui/shell/CommandLine.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/shell/OleRegistration.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/ui/shell/TRestartManager.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

TStartupDecision StartupDecision;
std::vector<std::string> InitialCommandLine;

namespace {

// Longest program path kept, as the fixed buffer of the start-up state.
constexpr size_t kMaxPath = 260;

// The start-up globals back to their initial values, so that the analysis
// starts from the same state however often it runs in one process.
void ResetStartupState()
{
    ProgramPath.clear();
    ArgumentList.clear();
    ArgumentList.reserve(20);
    RegistrationRun = false;
    AutomationMode = false;
    NoLumoFlag = false;
    MachineKeyWritable = false;
    DeskTop.StartedByOle = false;
    DeskTop.Silent = false;
    DeskTop.SingleUse = false;
    DeskTop.CommandLineLanguage.clear();
    RunLogFileName.clear();
    InitialCommandLine.clear();
    Registrar.reset();
}

// The folder of the program path as given (Windows-style paths accepted);
// the running executable's folder when the path names none.
std::string ProgramFolderOf(const std::string& programPath)
{
    std::filesystem::path path(ToNativePath(programPath));
    if (path.has_parent_path())
        return path.parent_path().string();
    return ProgramFolder();
}

// The language code of an option "LANG=xyz": its three characters after
// "=" in upper case; empty when fewer follow.
std::string LanguageOf(const std::string& optionText)
{
    const std::string value = optionText.substr(5);
    return value.size() >= 3 ? textutil::AsciiUpper(value.substr(0, 3)) : std::string();
}

// What the command line asks of the post-start command, read from whole
// arguments only.
void ReadPostStartRequests(const std::vector<std::string>& arguments, TStartupDecision& decision)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (IsOptionToken(argument)) {
            const std::string text = OptionText(argument);
            if (OptionBeginsWith(text, "restartmanager"))
                decision.RestartRequest = true;
            else if (OptionEquals(text, "dde"))
                decision.DdeStart = true;
            else if (OptionEquals(text, "p") && i + 1 < arguments.size())
                decision.PrintRequest = true;
            else if (OptionEquals(text, "i") && decision.CommandFileMode == 0)
                decision.CommandFileMode = 1;
            else if (OptionEquals(text, "x"))
                decision.CommandFileMode = 2;
            continue;
        }
        if (HasExtension(argument, "job")) {
            if (decision.CommandFile.empty())
                decision.CommandFile = argument;
        } else if (HasExtension(argument, "lbl") || HasExtension(argument, "lbt")) {
            decision.LabelFiles.push_back(argument);
        } else if (HasExtension(argument, "stk")) {
            decision.StockFiles.push_back(argument);
        }
    }
}

} // namespace

TStartupDecision AnalyseCommandLine(const std::vector<std::string>& arguments)
{
    ResetStartupState();
    TStartupDecision decision;

    if (!arguments.empty())
        ProgramPath = arguments[0].substr(0, kMaxPath);
    if (arguments.size() > 1)
        InitialCommandLine.assign(arguments.begin() + 1, arguments.end());
    const std::vector<std::string> options = OptionTexts(InitialCommandLine);

    // First pass: is this a registration run?
    for (const std::string& text : options)
        if (OptionBeginsWith(text, "unregserver") || OptionBeginsWith(text, "regserver"))
            RegistrationRun = true;

    // Second pass: started by OLE, unregistration, run log.
    bool unregistration = false;
    for (const std::string& text : options) {
        if (OptionBeginsWith(text, "automation") || OptionBeginsWith(text, "embedding")) {
            DeskTop.StartedByOle = true;
            DeskTop.Silent = true;
            AutomationMode = true;
        } else if (OptionBeginsWith(text, "unregserver")) {
            unregistration = true;
        } else if (OptionEquals(text, "log")) {
            decision.RunLogFile = SwitchRunLogOn(ProgramFolderOf(ProgramPath));
            RunLog("LOG FILE BEGIN\r\n");
            RunLog("Program version: %d.%d.%d Build: %d\r\n", ProgramVersionMajor, ProgramVersionMinor,
                   ProgramVersionRelease, ProgramVersionBuild);
        }
    }

    // A designer started by OLE reads its language table here: the start-up
    // sequence skips it then.
    if (AutomationMode)
        DeskTop.ReadLanguageTable();

    MachineKeyWritable = HasMachineWriteAccess(MachineRegistryObject);

    // Single use: every automation client gets a server process of its own.
    // A registration run keeps the value in the machine's section, which is
    // opened for writing when this user may write the machine's settings.
    if (!unregistration) {
        TRegProfile special(SectionSpecial, false, false);
        DeskTop.SingleUse = special.GetInt("SingleUse", 0) != 0;
        if (RegistrationRun) {
            special.WriteInt("SingleUse", DeskTop.SingleUse ? 1 : 0);
            RunLog(".SingleUse Registered\r\n");
        }
    }
    TRegList appRegistration = MakeAppRegistration();
    if (DeskTop.SingleUse) {
        SetRegListValue(appRegistration, "usage", "1");
        RunLog(".SingleUse Written\r\n");
    }

    // The registrar takes its own options out of the command line.
    Registrar = std::make_unique<TOleRegistrar>(std::move(appRegistration), InitialCommandLine,
                                                MakeDocTemplateRegistrations());
    decision.RegisterOption = Registrar->IsOptionSet(OleRegServer);
    decision.UnregisterOption = Registrar->IsOptionSet(OleUnregServer);
    decision.EmbeddingOption = Registrar->IsOptionSet(OleEmbedding);

    // Registration runs. The server's tables go to the classes root only
    // for a user who may write the machine's settings; the option is
    // recognised in any letter case.
    if (decision.UnregisterOption) {
        if (MachineKeyWritable) {
            decision.RegistrationDone = Registrar->UnregisterServer();
            std::string why;
            if (!UnregisterDesktopTypes(&why)) {
                std::fprintf(stderr, "Design: the desktop's file types could not be removed: %s\n", why.c_str());
                decision.RegistrationDone = false;
            }
        }
        if (RegistrationRun)
            RemoveDefaultIcons();
        RunLog(".UnRegisterInfo called\r\n");
    }
    if (decision.RegisterOption) {
        if (MachineKeyWritable) {
            decision.RegistrationDone = Registrar->RegisterServer(ProgramFilePath());
            std::string why;
            if (decision.RegistrationDone && !RegisterDesktopTypes(ProgramFilePath(), &why)) {
                std::fprintf(stderr, "Design: the desktop's file types could not be registered: %s\n", why.c_str());
                decision.RegistrationDone = false;
            }
        }
        if (RegistrationRun)
            WriteDefaultIcons();
        RunLog(".RegisterInfo called\r\n");
    }
    if (Registrar->IsRegistrationOption()) {
        // A registration that could not be written or removed is not
        // reported as success: installers see it in the exit code.
        const bool failed = (decision.RegisterOption || decision.UnregisterOption) && !decision.RegistrationDone;
        if (failed)
            RunLog(".Registration failed\r\n");
        decision.Finished = true;
        decision.ExitCode = failed ? 1 : 0;
    } else {
        if (decision.EmbeddingOption)
            DeskTop.Silent = true;

        ArgumentList.assign(arguments.begin(), arguments.end());
        RunLog(".Arguments added\r\n");

        // Third pass, over what the registrar left.
        const std::vector<std::string>& rest = Registrar->GetCommandLine();
        for (const std::string& text : OptionTexts(rest)) {
            if (OptionBeginsWith(text, "silent"))
                DeskTop.Silent = true;
            else if (text == "nolumo")
                NoLumoFlag = true;
        }

        // A command file run with "i" or "x" runs without user interface.
        ReadPostStartRequests(rest, decision);
        if (!decision.CommandFile.empty() && decision.CommandFileMode > 0)
            DeskTop.Silent = true;

        // The language of this run: the first language option whose code
        // lies within the first 260 characters of the command line.
        size_t offset = 0;
        for (const std::string& argument : rest) {
            if (IsOptionToken(argument) && OptionBeginsWith(OptionText(argument), "LANG=")) {
                if (offset + 9 <= kMaxPath)
                    DeskTop.CommandLineLanguage = LanguageOf(OptionText(argument));
                break;
            }
            offset += argument.size() + 1;
        }
        RunLog(".CommandLine pre-processed\r\n");
    }

    decision.CommandLine = Registrar->GetCommandLine();
    decision.RegistrationRun = RegistrationRun;
    decision.AutomationMode = AutomationMode;
    decision.StartedByOle = DeskTop.StartedByOle;
    decision.Silent = DeskTop.Silent;
    decision.NoLumoFlag = NoLumoFlag;
    decision.MachineKeyWritable = MachineKeyWritable;
    decision.SingleUse = DeskTop.SingleUse;
    decision.CommandLineLanguage = DeskTop.CommandLineLanguage;
    StartupDecision = decision;
    return decision;
}

namespace {

// The registry batch of the start-up, while it is active.
std::optional<TRegistryBatch> StartupRegistryBatch;

} // namespace

void EndStartupRegistryBatch()
{
    StartupRegistryBatch.reset();
}

int ProgramMain(const std::vector<std::string>& arguments, const TProgramHooks& hooks)
{
    // The start-up's registry changes (installation, settings read and
    // saved, window keys) are written together when it ends.
    StartupRegistryBatch.emplace();
    struct BatchEnd {
        ~BatchEnd() { EndStartupRegistryBatch(); }
    } batchEnd;
    PrepareCrashHandling();
    ProgramPath = arguments.empty() ? std::string() : arguments[0].substr(0, kMaxPath);
    if (hooks.ReadSplashSettings)
        hooks.ReadSplashSettings();

    // A silent run shows no message box from here to its end: each goes to
    // the run log and the last-error record instead.
    bool silentRun = false;
    int result = -1;
    try {
        TStartupDecision decision = AnalyseCommandLine(arguments);
        if (decision.Finished)
            return decision.ExitCode;
        if (decision.Silent && !SilentMode) {
            SilentMode = true;
            silentRun = true;
        }
        result = hooks.RunApplication ? hooks.RunApplication(decision) : 0;
    } catch (const std::exception& error) {
        MessageBox(nullptr, error.what(), "Exception", MB_OK);
        result = -1;
    }
    if (silentRun)
        SilentMode = false;
    return result;
}

int ProgramMain(int argc, char* argv[], const TProgramHooks& hooks)
{
    std::vector<std::string> arguments;
    for (int i = 0; argv && i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return ProgramMain(arguments, hooks);
}
