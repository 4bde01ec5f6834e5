// The post-start command (CM_POSTSTART): the last steps of the start-up, run once
// the main window exists and the message loop runs.
#include "designer/ui/shell/PostStartCommand.h"

#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/CommandLine.h"
#include "designer/ui/shell/CrashNotice.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/ui/shell/RestartList.h"
#include "designer/model/services/RunLog.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TFileDrop.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/wizards/TOpenWizard.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Most recent files offered by the open wizard.
constexpr int WizardRecentFiles = 10;

bool FileExists(const std::string& name)
{
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(ToNativePath(name), error);
}

// A name that starts at a root or a drive ("/x", "\\x", "C:...").
bool NamesRootOrDrive(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

bool IsFileArgument(const std::string& argument)
{
    return HasExtension(argument, "lbl") || HasExtension(argument, "lbt") || HasExtension(argument, "stk") ||
           HasExtension(argument, "job");
}

// The places of the given file names in the command line, in order (each
// name taken at its first place after the previous one).
std::vector<size_t> PlacesOf(const std::vector<std::string>& arguments, const std::vector<std::string>& names)
{
    std::vector<size_t> places;
    size_t from = 0;
    for (const std::string& name : names) {
        for (size_t i = from; i < arguments.size(); ++i)
            if (arguments[i] == name) {
                places.push_back(i);
                from = i + 1;
                break;
            }
    }
    return places;
}

// Opens the files named on the command line; each drop point lies 10 pixels
// further for every argument before it.
void OpenCommandLineFiles(lumoApp& app, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& names)
{
    TFileDropList list;
    for (size_t place : PlacesOf(arguments, names)) {
        const std::string name = CompleteCommandLinePath(RejoinSplitName(arguments, place));
        const LONG offset = LONG(10 * (place + 1));
        list.Add(name.c_str(), POINT{offset, offset}, true);
    }
    OpenDroppedFiles(app, list);
}

void DeleteFileQuietly(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(ToNativePath(path), error);
}

} // namespace

// ---------------------------------------------------------------- helpers
std::vector<UINT> PostStartHiddenCommands()
{
    std::vector<UINT> commands;
    const std::string& family = DeskTop.PrinterFamilyName;
    if (family.compare(0, 7, "Primera") != 0 && family.compare(0, 5, "EPSON") != 0)
        commands.push_back(CM_PRINTERFAMILYTOOLS);
    if (!DeskTop.CustomExportEnabled)
        commands.push_back(CM_CUSTOMEXPORT);
    if (!DeskTop.ExtraVariantEnabled)
        commands.push_back(CM_EXTRAVARIANT);
    if (!DeskTop.PromptFieldsEnabled)
        commands.push_back(CM_TOOL_TEXTVARKIND1);
    if (!IsDownloaderRegistered())
        commands.push_back(CM_DOWNLOADER);
    return commands;
}

std::string CompleteCommandLinePath(const std::string& name)
{
    // A relative name is read from the folder the program was started in;
    // the label keeps it whole, so that saving it and its entry in the
    // recent files find it from any folder later.
    const std::string native = ToNativePath(name);
    if (native.empty() || native[0] == '/')
        return name;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error)
        return name;
    return (here / native).lexically_normal().string();
}

std::string RejoinSplitName(const std::vector<std::string>& arguments, size_t index)
{
    if (index >= arguments.size())
        return std::string();
    const std::string& given = arguments[index];
    if (FileExists(given) || NamesRootOrDrive(given))
        return given;
    std::string joined = given;
    for (size_t k = index; k-- > 0;) {
        const std::string& before = arguments[k];
        if (IsOptionToken(before) || IsFileArgument(before))
            break;
        joined = before + " " + joined;
        if (FileExists(joined))
            return joined;
        if (NamesRootOrDrive(joined))
            break;
    }
    return given;
}

TRestartReopen ReopenRestartFiles(TDocManager& manager, const std::string& iniPath)
{
    TRestartReopen result;
    const TRestartList list = ReadRestartList(iniPath);
    result.WasClosed = list.WasClosed;
    DeskTop.WasRestartManagerClosed = list.WasClosed;
    result.Problems = list.Problems;

    if (list.WasClosed && list.CountValid) {
        for (const TRestartEntry& entry : list.Entries) {
            const char* original = entry.Original.c_str();
            const char* temporary = entry.Copy.c_str();
            const std::string number = std::to_string(entry.Number);
            const std::string copyText = "\"" + RestartListText(entry.Copy) + "\"";
            // Only the frame's own copies are opened and then deleted: a
            // damaged list must not make the designer delete other files.
            if (!IsRestartCopyPath(entry.Copy)) {
                result.Problems.push_back("Label " + number + " of the list names " + copyText +
                                          ", which is no copy of the designer's; it was left alone.");
                continue;
            }
            if (!FileExists(entry.Copy)) {
                result.Problems.push_back("The copy " + copyText + " of " +
                                          (original[0] ? "\"" + RestartListText(entry.Original) + "\""
                                                       : std::string("an untitled label")) +
                                          " is missing.");
                continue;
            }

            TDocument* doc = nullptr;
            std::string reason = "no document kind matches it";
            if (TDocTemplate* tpl = manager.MatchTemplate(temporary)) {
                try {
                    doc = manager.CreateDoc(tpl, temporary, nullptr, 0);
                    if (!doc)
                        reason = "it could not be opened";
                } catch (const std::exception& error) {
                    reason = error.what();
                    doc = nullptr;
                }
            }
            if (!doc) {
                // The copy may hold the only unsaved state of the label.
                result.KeptCopies.push_back(entry.Copy);
                RunLog("....Restart copy %s of \"%s\" kept: it could not be reopened\r\n", temporary, original);
                result.Problems.push_back("The copy " + copyText + " was not reopened (" +
                                          RestartListText(reason) + "); it is kept.");
                continue;
            }
            doc->SetDocPath(original[0] ? original : nullptr);
            doc->SetDirty(entry.Dirty);
            ++result.Reopened;
            DeleteFileQuietly(entry.Copy);
        }
    }

    for (const std::string& problem : result.Problems)
        RunLog("....Restart list: %s\r\n", problem.c_str());
    if (result.Problems.empty()) {
        DeleteFileQuietly(iniPath);
        return result;
    }
    // The list is kept as it was, under a name of its own, so that nothing
    // it names is lost and the next start does not read it again.
    std::error_code error;
    const std::string kept = KeptRestartListPath(iniPath);
    std::filesystem::rename(ToNativePath(iniPath), ToNativePath(kept), error);
    result.KeptList = error ? iniPath : kept;
    RunLog("....Restart list kept as %s\r\n", result.KeptList.c_str());
    return result;
}

std::string RestartProblemsText(const TRestartReopen& result)
{
    constexpr size_t shownProblems = 8;
    std::string text = "Not every label of the previous session could be opened again:\n";
    for (size_t i = 0; i < result.Problems.size() && i < shownProblems; ++i)
        text += "\n- " + result.Problems[i];
    if (result.Problems.size() > shownProblems)
        text += "\n- and " + std::to_string(result.Problems.size() - shownProblems) + " more (see the run log)";
    if (!result.KeptList.empty())
        text += "\n\nThe list of the labels is kept in \"" + result.KeptList + "\".";
    return text;
}

// ---------------------------------------------------------------- the command
void lumoApp::PostStartCommand()
{
    const TStartupDecision& decision = StartupDecision;

    // The tool-bar commands this installation does not offer.
    if (!DeskTop.Silent) {
        if (auto* frame = dynamic_cast<TLumoFrame*>(GetMainWindow())) {
            std::vector<UINT>& hidden = frame->GetHiddenCommands();
            for (UINT id : PostStartHiddenCommands())
                hidden.push_back(id);
            BarsLibrary.HideCommands(hidden);
            BarsLibrary.UpdateBarPositions(0);
            frame->Invalidate();
            frame->UpdateWindow();
        }
    }

    // Registration: the unregistration option removes the document icons and
    // ends the command; a registration run writes them. The options are read
    // from the whole command line, the registrar's own options included.
    if (PostStartRegistration(InitialCommandLine, RegistrationRun))
        return;

    // A crash of the previous run, whose report the crash handler left.
    NoticeCrashReports(CrashReportFile(), DeskTop.Silent);

    // Labels kept when the previous session ended: reopened when the session
    // manager restarts the designer, and also by a normal start that finds
    // them (they are the user's unsaved work). A run without user interface
    // leaves them for the next start with one, unless asked to restart.
    const std::string restartList = RestartManagerIniPath();
    const bool restartListWaiting = !DeskTop.Silent && !AutomationMode && FileExists(restartList);
    if ((decision.RestartRequest || restartListWaiting) && GetDocManager()) {
        const TRestartReopen reopened = ReopenRestartFiles(*GetDocManager(), restartList);
        // Only the reopened files stay off the recent-file list.
        DeskTop.WasRestartManagerClosed = false;
        if (!reopened.Problems.empty())
            MessageBox(GetMainWindowHandle(), RestartProblemsText(reopened).c_str(), AppName,
                       MB_OK | MB_ICONEXCLAMATION);
    }

    CommandFileMode = decision.CommandFileMode;

    // Files named on the command line: a command file, else label files,
    // else stock files; a DDE start opens nothing.
    bool dde = false;
    if (!decision.CommandFile.empty()) {
        const int status = RunCommandFile(decision.CommandFile.c_str(), 1);
        if (CommandFileMode > 0) {
            // The run ends the program: its status becomes the exit status,
            // and a stopped line is named on the error output.
            CommandFileExitStatus = status;
            ReportCommandLineRun(decision.CommandFile, GetLastCommandFileOutcome(), status);
            if (GetMainWindow())
                GetMainWindow()->CloseWindow(0);
        }
    } else if (!decision.LabelFiles.empty()) {
        OpenCommandLineFiles(*this, decision.CommandLine, decision.LabelFiles);
    } else if (!decision.StockFiles.empty()) {
        OpenCommandLineFiles(*this, decision.CommandLine, decision.StockFiles);
    } else if (decision.DdeStart) {
        dde = true;
    }

    if (decision.PrintRequest && GetMainWindow())
        GetMainWindow()->PostMessage(WM_COMMAND, CM_PRINTACTIVE, 0);

    // Nothing open: greet the user with the open wizard (not in runs
    // without user interface, such as command-file runs).
    lumoClient* client = GetMdiClient();
    const int openViews = client ? client->OpenViewCount : 0;
    if (openViews != 0 || dde || DeskTop.Silent)
        return;

    std::vector<std::string> recent;
    for (int item = 0; item < WizardRecentFiles; ++item) {
        std::vector<char> text(size_t(std::max(BarsLibrary.GetMRULength(item), 0)) + 1, '\0');
        if (BarsLibrary.GetMRUText(item, text.data(), int(text.size())) > 0 && text[0])
            recent.emplace_back(text.data());
    }
    TOpenWizard wizard(GetMainWindow(), "IDSEC_OPENGENERAL", TOpenWizard::CategoryTitleString,
                       TOpenWizard::FirstSectionString, TOpenWizard::SecondSectionString, 1, TOpenWizard::PictureNumber,
                       TOpenWizard::ResourceId, LanguageResourceModule, recent);
    if (wizard.Execute() != IDOK)
        return;
    const UINT chosen = wizard.GetChosenCommand();
    if (chosen == TOpenWizard::ChoiceNewLabel || chosen == TOpenWizard::ChoiceOpenLabel) {
        if (GetMainWindow())
            GetMainWindow()->PostMessage(WM_COMMAND, chosen, 0);
    } else if (chosen == TOpenWizard::ChoiceRecentFile) {
        TFileDropList list;
        const std::string file = wizard.GetChosenFile();
        if (OpenWizardOpens(file))
            list.Add(file.c_str(), POINT{0, 0}, true);
        OpenDroppedFiles(*this, list);
    }
}
