// The application's side of the command language: the executor bound to
// the running frame (document manager, MDI client, active label view, main
// window), command files run from the menu (commands 112 and 119) and from
// the command line.
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/automation/CommandFile.h"
#include "designer/model/automation/TAutoLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"

#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the job file last chosen in the dialog.
std::string LastJobFolder;

constexpr const char* JobFileFilter = "Job files|*.job|XML files|*.xml|CSV (comma separated) files|*.csv|";

} // namespace

// Job-file kinds by extension: 2 XML, 3 CSV, 0 any other (a command file).
int GetJobFileKind(const std::string& name)
{
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension)
        c = char(std::tolower(uint8_t(c)));
    if (extension == ".xml")
        return 2;
    if (extension == ".csv")
        return 3;
    return 0;
}

// No converter of XML or CSV job files is installed: nothing is run.
std::string ConvertJobFile(const std::string&, int) { return std::string(); }

TCommandExecutor& lumoApp::GetCommandExecutor()
{
    if (!Commands) {
        TCommandHost host;
        host.DocManager = [this] { return GetDocManager(); };
        host.ActiveDocument = [this]() -> lumoDocument* {
            lumoClient* client = GetMainWindowClient();
            TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
            auto* view = child ? dynamic_cast<lumoView*>(child->GetClientWindow()) : nullptr;
            return view ? dynamic_cast<lumoDocument*>(&view->GetDocument()) : nullptr;
        };
        host.CloseMainWindow = [this] {
            if (TFrameWindow* main = GetMainWindow())
                main->CloseWindow(0);
        };
        host.ProcessMessages = [this] { PumpWaitingMessages(); };
        host.RunImportConverter = [this](int converter, int flags, const char* source, const char* target) {
            return RunImportConverter(converter, flags, source, target);
        };
        host.MessageBox = [this](const std::string& text, const std::string& caption) {
            ::MessageBox(GetMainWindowHandle(), text.c_str(), caption.c_str(), MB_OK);
        };
        host.SendMainCommand = [this](int command) {
            if (TFrameWindow* main = GetMainWindow())
                main->SendMessage(WM_COMMAND, WPARAM(command), 0);
        };
        host.LabelChanged = [](TDocument& doc) {
            for (TView* view = doc.GetViewList(); view; view = doc.NextView(view))
                if (auto* labelView = dynamic_cast<lumoView*>(view)) {
                    labelView->MarkModified();
                    if (labelView->IsWindow())
                        labelView->Invalidate();
                }
            doc.SetDirty(true);
        };
        // The MDI client is the windows' side of the executor's print job
        // (it lives as long as the main window, which outlives the
        // executor); before the start-up made it there is none and the job
        // prints without windows.
        Commands = std::make_unique<TCommandExecutor>(std::move(host), MdiClient);
    }
    return *Commands;
}

std::string lumoApp::GetVersionString(int part) const
{
    const char* text = nullptr;
    std::string product;
    if (ProjectRCVersion().GetProductVersion(&text) && text)
        product = text;
    else
        product = std::to_string(ProgramVersionMajor) + "." + std::to_string(ProgramVersionMinor) + "." +
                  std::to_string(ProgramVersionRelease);
    return FormatVersionString(product, ProgramVersionBuild, part);
}

TLabelHandles& lumoApp::GetLabelHandles()
{
    if (!LabelHandles)
        LabelHandles = std::make_unique<TLabelHandles>(GetCommandExecutor());
    return *LabelHandles;
}

bool lumoApp::ExecuteCommand(int mode, const std::u16string& line)
{
    return GetCommandExecutor().ExecuteCommand(mode, line);
}

int lumoApp::RunCommandFile(const char* path, int mode)
{
    LastCommandFile = std::make_unique<TCommandFileOutcome>(GetCommandExecutor().RunCommandFile(path, mode));
    return CommandRunStatus(*LastCommandFile);
}

const TCommandFileOutcome& lumoApp::GetLastCommandFileOutcome() const
{
    static const TCommandFileOutcome none;
    return LastCommandFile ? *LastCommandFile : none;
}

void lumoApp::RunChosenCommandFile(int mode)
{
    if (HelpPending) {
        HelpPending = false;
        ShowHelp(GetMainWindowHandle(), HELP_CONTEXT, mode == 3 ? CM_RUNCOMMANDFILE : CM_OPENCOMMANDFILE);
        return;
    }
    TCommandExecutor& commands = GetCommandExecutor();
    TOpenSaveDialog::TData data(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, JobFileFilter, nullptr,
                                LastJobFolder.c_str(), "job", 0, 1);  // room for the longest path
    TFileOpenDialog dialog(GetMainWindow(), data);
    if (dialog.Execute() == IDOK && data.FileName && data.FileName[0]) {
        std::string path = data.FileName;
        LastJobFolder = std::filesystem::path(path).parent_path().string();
        commands.TakeActiveLabel();
        const int kind = GetJobFileKind(path);
        if (kind == 2 || kind == 3)
            path = ConvertJobFile(path, kind);
        if (!path.empty()) {
            RunCommandFile(path.c_str(), mode);
            if (kind == 2 || kind == 3) {
                std::error_code ec;
                std::filesystem::remove(path, ec);
            }
            // The label in front is drawn again after the run: the file may
            // have bound it to another printer, and the run's windows lay
            // over it.
            lumoClient* client = GetMainWindowClient();
            TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
            if (auto* view = child ? dynamic_cast<lumoView*>(child->GetClientWindow()) : nullptr)
                if (view->IsWindow())
                    view->Invalidate();
        }
    }
    commands.ReleaseCommandLabel();
}

namespace {

// Why a command file cannot be opened, in the system's words.
std::string CommandFileProblem(const std::string& file)
{
    const std::string path = ToNativePath(file);
    struct stat st {};
    if (path.empty())
        return "no file was named";
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return "it cannot be read";
}

} // namespace

void ReportCommandLineRun(const std::string& file, const TCommandFileOutcome& outcome, int status)
{
    if (status == CommandRunComplete)
        return;
    // The error output is UTF-8, as every program's output here; the run
    // log keeps the 8-bit code page of its other lines. The file name is
    // the command line's own, already in the system's encoding.
    std::string text, utf8;
    if (!outcome.Opened) {
        text = file + ": the command file cannot be opened (message " +
               std::to_string(MessageCommandFileUnreadable) + "): " + CommandFileProblem(file);
        utf8 = text;
    } else if (!outcome.Ran) {
        text = file + ": nothing was run (no document manager and no windows)";
        utf8 = text;
    } else {
        const std::string where = file + ":" + std::to_string(outcome.StopLineNumber) + ": stopped at \"";
        text = where + TLumoContents(outcome.StopLine).narrow() + "\"";
        utf8 = where + WideToUtf8(outcome.StopLine) + "\"";
        if (outcome.Message) {
            const std::string message = " (message " + std::to_string(outcome.Message);
            text += message + (LastErrorText.empty() ? std::string() : ": " + Utf8ToAnsi(LastErrorText)) + ")";
            utf8 += message + (LastErrorText.empty() ? std::string() : ": " + LastErrorText) + ")";
        }
    }
    // One line each; a NUL character of the stopped line is shown as "\0"
    // (the output would end there).
    for (std::string* s : {&text, &utf8}) {
        std::string shown;
        for (char c : *s)
            if (c == '\0')
                shown += "\\0";
            else
                shown += c == '\n' || c == '\r' ? ' ' : c;
        *s = shown;
    }
    std::fprintf(stderr, "Design: %s; exit status %d\n", utf8.c_str(), status);
    RunLog("...Command-line run: %s; exit status %d\r\n", text.c_str(), status);
}
