/*
 * Takes the program from start-up to shut-down and gives each opened document view its window.
 * InitInstance makes the main window through InitMainWindow, whose steps choose the language,
 * build the global state, build the frame and check the printers, each relying on the ones before
 * it; a failed step ends the start-up through QuitStartup. While the program runs, ProcessAppMsg
 * looks at messages first to serve the help keys, and EvNewView and EvCloseView keep the count of
 * open views. CanClose stores the window's place in the registry, where the next start reads it,
 * and the destructor releases the shared globals in an order that lets documents close first.
 */
#include "designer/ui/shell/lumoApp.h"

#include "designer/ui/frame/DialogTexts.h"

#include "components/lgood/LGood.h"
#include "components/lgood/THelpDialog.h"
#include "components/lprint/LPrint.h"
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/automation/TAutoLabel.h"
#include "designer/model/services/TIApplicationProxy.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/document/lumoDocCommands.h"
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/printing/AddPrinterDialog.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/services/AppException.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/ui/shell/ProgramIcons.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/document/ModelGlobals.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/shell/TAlignControlBar.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TFileDrop.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/model/services/TMailer.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/ui/shell/TSplashDialog.h"
#include "designer/ui/shell/TTextControlBar.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/shell/lumoAppCommands.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/UnshownRun.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/DialogHelp.h"
#include "platform/framework/PrinterProperties.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/SystemPrinters.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/WindowApi.h"
#include "platform/util/TextUtil.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Process.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// A reference, not a second pointer: what BuildFrame assigns here is at once the value of
// CurrentLanguageModule, and the other way round.
TLanguageModule*& LanguageResourceModule = CurrentLanguageModule;
// Stays null until BindFormConverter has succeeded in all its steps. The object belongs to this
// pointer and is deleted by the application's destructor.
TIApplicationProxy* FormConverterProxy = nullptr;
std::string FormConverterText;

namespace {

// The reading of the placement, the storing of a maximized start and the saving in CanClose all
// use this one key. They have to agree, or a start would not find what the last closing wrote.
constexpr const char* MainWindowKey = "Software\\KavexTechnologies\\KavexDesigner\\2.0\\MainWindow";
constexpr UINT HelpCursorId = 24000;
constexpr UINT TextUiFontName = 11000;
// The first of eight consecutive text identifiers, one for each format ID from 0 to 7.
constexpr UINT TextFirstFormatName = 7598;
constexpr UINT DialogAddPrinter = 307;

// An error of the start-up: its message identifier (0 when it has none) and
// its text.
struct TStartupError {
    int MessageId = 0;
    std::string Text;
};

// Turns the exception at hand into an identifier and a text. Only a TXOwl supplies an identifier;
// the other kinds leave it 0, which makes ReportStartupError show the text instead. The pointer
// must not be null, as rethrowing a null one is undefined, so the callers pass
// std::current_exception() from inside a catch block.
TStartupError StartupErrorOf(std::exception_ptr error)
{
    TStartupError result;
    try {
        std::rethrow_exception(error);
    } catch (const TXOwl& e) {
        result.MessageId = int(e.GetErrorCode());
        result.Text = e.what();
    } catch (const std::exception& e) {
        result.Text = e.what();
    } catch (...) {
        result.Text = "Unknown error";
    }
    return result;
}

// Reports an error of the start-up: a designer message by its identifier,
// otherwise the text (with the start-up wording for the global state).
void ReportStartupError(const TStartupError& error, bool globalState)
{
    // The identifier wins over the text: with one present, the text of the exception is not shown.
    if (error.MessageId != 0) {
        ShowMessageById(nullptr, error.MessageId);
        return;
    }
    if (error.Text.empty())
        return;
    if (globalState) {
        std::string text = "The error occured during startup procedure!\nThe error description: " + error.Text;
        ::MessageBox(nullptr, text.c_str(), AppName, MB_OK);
    } else {
        ::MessageBox(nullptr, error.Text.c_str(), "", MB_OK);
    }
}

// Null both when there is no main window yet and when it is of another class, so callers test the
// result once for the two cases.
TLumoFrame* LumoFrameOf(TApplication* app)
{
    return app ? dynamic_cast<TLumoFrame*>(app->GetMainWindow()) : nullptr;
}

// The outside form converter, when it is installed: initialised, and its
// text read and kept.
void BindFormConverter()
{
    // The proxy stays in the unique_ptr until binding, initialising and reading the text have all
    // worked; an exception from one of them deletes it and leaves the global pointer null. The
    // failure is only logged, since the start-up goes on without a converter.
    auto proxy = std::make_unique<TIApplicationProxy>();
    try {
        proxy->Bind(FormConverterProgId);
        proxy->Initialize(6, CurrentLanguageId, "");
        FormConverterText = proxy->GetText();
        FormConverterProxy = proxy.release();
    } catch (const std::exception& e) {
        RunLog(".....Bind error for %s: %s\n", FormConverterProgId, e.what());
    }
}

// The help engines, the face of the user interface's font and the libraries
// that take the language module (the frame's module is current by now).
void StartHelpAndLibraries(lumoApp* app)
{
    // HTML help, when its file is there; otherwise the older help engine.
    if (HtmlHelpFileName[0] && std::filesystem::exists(HtmlHelpFileName)) {
        try {
            // If the constructor throws, the pointer stays null, and InitGoodiesLibrary below then
            // gets the older help file's name, just as when the HTML help file is absent. The
            // destructor of the application deletes the object.
            HtmlHelpLibrary = new THtmlHelpDll();
        } catch (...) {
            HtmlHelpLibrary = nullptr;
        }
    }

    {
        std::string face;
        // This has to be set before DecorateFrame runs, because the status bar is made with this
        // face. An empty or absent text in the language module gives the fixed fallback.
        DeskTop.UiFontName = LoadStringById(LanguageResourceModule, TextUiFontName, face) > 0 ? face : "MS Sans Serif";
    }

    // The library's dialogs open their topics through HTML help: they get
    // its file when it is there.
    InitGoodiesLibrary(HtmlHelpLibrary ? HtmlHelpFileName : WinHelpFileName, app, LanguageResourceModule);
    RunLog("....Goodies Initialized\r\n");
    InitLPrinter(LanguageResourceModule);
    RunLog("....LPrinter Initialized\r\n");
}

// The global formats 0 to 7 take their names from the language module.
void NameGlobalFormats()
{
    RunLog("....Getting global formats\r\n");
    for (auto& format : GlobalFormats) {
        // The text follows from the format's ID, not from its place in the list: ID 3 reads text
        // 7598 + 3 = 7601. Empty slots and formats with an ID outside 0 to 7 are passed over and
        // keep their names.
        if (format && format->ID >= 0 && format->ID <= 7) {
            std::string name;
            LoadStringById(LanguageResourceModule, TextFirstFormatName + UINT(format->ID), name);
            format->Name = TLumoContents(name);
        }
    }
}


}  // namespace

// Null before BuildFrame has set the main window. Callers hand the result on as the owner of help
// and message windows.
HWND lumoApp::GetMainWindowHandle() const
{
    return MainWindow ? MainWindow->GetHandle() : nullptr;
}

// Null when there is no main window or its client is of another class. The view and settings
// handlers test for this before they touch the client.
lumoClient* lumoApp::GetMainWindowClient() const
{
    return MainWindow ? dynamic_cast<lumoClient*>(MainWindow->GetClientWindow()) : nullptr;
}

lumoApp* GetLumoApp()
{
    return dynamic_cast<lumoApp*>(GetApplicationObject());
}

// Settles CurrentLanguage, which counts from 1, and CurrentModule so that they name the same table
// entry. A command-line code is looked for anywhere in the module names, ignoring case, and the
// first match wins: "ge" finds "lger.dll" in the second place, giving language 2 and module
// LanguageModules[1]. The answer is false only when a code was given and nothing matched.
bool ChooseLanguage(const std::string& commandLineCode)
{
    bool found = true;
    // Bounds the loops below to the table's capacity, whatever count was read. With a count of 0
    // no entry matches, and CurrentModule keeps its value.
    const int count = std::clamp<int>(DeskTop.LanguageCount, 0, TDeskTop::MaxLanguages);
    // Answers a position counted from 1, so that 0 can mean "not in the table" and the callers can
    // test the result directly.
    auto indexOfCurrentModule = [&]() -> int {
        for (int i = 0; i < count; ++i)
            if (textutil::AsciiIEquals(DeskTop.LanguageModules[i], DeskTop.CurrentModule))
                return i + 1;
        return 0;
    };

    if (!commandLineCode.empty()) {
        const std::string code = textutil::AsciiUpper(commandLineCode);
        int chosen = 0;
        for (int i = 0; i < count && !chosen; ++i)
            if (textutil::AsciiUpper(DeskTop.LanguageModules[i]).find(code) != std::string::npos)
                chosen = i + 1;
        if (chosen) {
            DeskTop.CurrentLanguage = chosen;
            DeskTop.CurrentModule = DeskTop.LanguageModules[chosen - 1];
        } else {
            // The code has no module: the language of the present module is kept if the table
            // lists it, otherwise the first entry is taken. The false answer makes
            // ReadLanguageChoice tell the user.
            found = false;
            DeskTop.CurrentLanguage = 1;
            if (int i = indexOfCurrentModule())
                DeskTop.CurrentLanguage = i;
        }
    } else if (int i = indexOfCurrentModule()) {
        DeskTop.CurrentLanguage = i;
    }
    // The index has the last word: whichever path set it, the module name is taken from its entry.
    // An index outside the table leaves the name as it was.
    if (DeskTop.CurrentLanguage >= 1 && DeskTop.CurrentLanguage <= count)
        DeskTop.CurrentModule = DeskTop.LanguageModules[DeskTop.CurrentLanguage - 1];
    return found;
}

std::string MissingLanguageText(const std::string& code, const std::string& language)
{
    return "Error loading language resources!\nThere is no language module for \"" + code +
           "\", the language asked for on the command line. The designer goes on in " + language + ".";
}

// Reads the stored edges and repairs them, so that the window starts at no negative position and
// is at least 50 wide and high. The corner is corrected before the size is measured: stored edges
// Left -20 and Right 20 become Left 0, then 20 - 0 is below 50, so Right becomes 0 + 900 = 900.
TWindowPlacementSetting ReadMainWindowPlacement()
{
    TWindowPlacementSetting p;
    TRegistryKey key(HKEY_CURRENT_USER, MainWindowKey, KEY_READ | KEY_WRITE, true);
    auto read = [&](const char* name, int fallback) {
        DWORD value = 0;
        // The registry holds unsigned values, and the cast brings back the sign of an edge that
        // CanClose stored: -8 was written as 4294967288 and is read as -8 again. A missing value,
        // or a key that did not open, gives the fallback.
        return key.IsOpen() && key.GetDword(name, value) ? int32_t(value) : fallback;
    };
    p.Left = read("Left", 0);
    p.Top = read("Top", 0);
    p.Right = read("Right", 900);
    p.Bottom = read("Bottom", 720);
    if (p.Left < 0)
        p.Left = 0;
    if (p.Top < 0)
        p.Top = 0;
    if (p.Right - p.Left < 50)
        p.Right = p.Left + 900;
    if (p.Bottom - p.Top < 50)
        p.Bottom = p.Top + 720;
    p.CmdShow = read("CmdShow", SW_SHOW);
    return p;
}

// ---------------------------------------------------------------- response table
DEFINE_RESPONSE_TABLE1(lumoApp, TApplication)
    EV_OWLVIEW(dnCreate, EvNewView),
    EV_OWLVIEW(dnClose, EvCloseView),
    EV_WM_WININICHANGE,
    EV_COMMAND(CM_HELPABOUT, CmAbout),
    EV_COMMAND(CM_HELPCONTENTS, CmHelpContents),
    EV_COMMAND(CM_HELPINDEX, CmHelpIndex),
    EV_COMMAND(CM_NOACTION, CmNoAction),
    EV_WM_DROPFILES,
    EV_COMMAND_ENABLE(CM_TOOL_SELECT, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_BARCODE, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_GRAPHICS, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_TEXT, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_INVERSE, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_LINE, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_RECTANGLE, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_TEXTVARIABLE, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARIABLE, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_GRAPHICSVARIABLE, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_RICHTEXT, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_ELLIPSE, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_FREELINE, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_TEXT3, CmToolEnable),
    EV_COMMAND_ENABLE(CM_ROTATESELECTION, CmToolEnable), EV_COMMAND_ENABLE(CM_ALIGNDIALOG, CmToolEnable),
    EV_COMMAND_ENABLE(CM_ZOOMTOOL, CmToolEnable), EV_COMMAND_ENABLE(CM_ZOOMBACK, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND2, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND1, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND3, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND4, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND2, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND1, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND3, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND4, CmToolEnable),
    EV_COMMAND_ENABLE(CM_TOOL_TEXTVARKIND5, CmToolEnable), EV_COMMAND_ENABLE(CM_TOOL_BARCODEVARKIND5, CmToolEnable),
    EV_COMMAND(CM_OPENCOMMANDFILE, CmOpenCommandFile),
    EV_COMMAND_ENABLE(CM_OPENCOMMANDFILE, CeOpenCommandFile),
    EV_COMMAND(CM_RUNCOMMANDFILE, CmRunCommandFile),
    EV_COMMAND(CM_ALGORITHMS, CmAlgorithms),
    EV_COMMAND_ENABLE(CM_ALGORITHMS, CeAlgorithms),
    EV_COMMAND(CM_IMPORT, CmImport),
    EV_COMMAND_ENABLE(CM_IMPORT, CeAlwaysEnabled),
    EV_COMMAND(CM_LABELCONVERTER, CmLabelConverter),
    EV_COMMAND_ENABLE(CM_LABELCONVERTER, CeLabelConverter),
    EV_COMMAND(CM_SENDMAIL, CmSendMail),
    EV_COMMAND_ENABLE(CM_SENDMAIL, CeSendMail),
    EV_MESSAGE(WM_LBARS_RECENTFILE, CmRecentFile),
    EV_COMMAND(CM_POSTSTART, PostStartCommand),
    EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 0, CmTools), EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 1, CmTools),
    EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 2, CmTools), EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 3, CmTools),
    EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 4, CmTools), EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 5, CmTools),
    EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 6, CmTools), EV_COMMAND_AND_ID(CM_TOOLS_FIRST + 7, CmTools),
    EV_COMMAND_AND_ID(CM_TOOLS_LAST, CmTools),
    EV_COMMAND(CM_RESERVED_FIRST + 0, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 1, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 2, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 3, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 4, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 5, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 6, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 7, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 8, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 9, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 10, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 11, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 12, CmNoAction), EV_COMMAND(CM_RESERVED_FIRST + 13, CmNoAction),
    EV_COMMAND(CM_RESERVED_FIRST + 14, CmNoAction), EV_COMMAND(CM_RESERVED_LAST, CmNoAction),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 0, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 1, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 2, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 3, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 4, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 5, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 6, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 7, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 8, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 9, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 10, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 11, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 12, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 13, CeNoChange),
    EV_COMMAND_ENABLE(CM_RESERVED_FIRST + 14, CeNoChange), EV_COMMAND_ENABLE(CM_RESERVED_LAST, CeNoChange),
    EV_COMMAND(CM_CLEARCACHES, CmClearCaches),
    EV_COMMAND(CM_STOCKMANAGEMENT, CmStockManagement),
    EV_MESSAGE(WM_LBARS_ACTIVATECHILD, EvActivateChild),
    EV_COMMAND(CM_INSTALLPRINTER, CmInstallPrinter),
    EV_COMMAND_ENABLE(CM_INSTALLPRINTER, CeAlwaysEnabled),
    EV_COMMAND(CM_UNINSTALLPRINTER, CmUninstallPrinter),
    EV_COMMAND_ENABLE(CM_UNINSTALLPRINTER, CeAlwaysEnabled),
    EV_COMMAND(CM_OPENTEMPLATE, CmOpenTemplate),
END_RESPONSE_TABLE;

// ---------------------------------------------------------------- construction
// The main window and the MDI client of the application, as the message
// route asks for them.
class lumoApp::TAppShellWindows : public TShellWindows {
public:
    // Only the reference is kept, because this runs in the application's initialiser list, before
    // the constructor body. The methods fetch the windows at the moment they are asked, so they
    // see the windows made later.
    explicit TAppShellWindows(lumoApp& app) : App(app) {}
    HWND MainWindow() const override { return App.GetMainWindowHandle(); }
    HWND ActiveMdiChild() const override
    {
        // There is no client before BuildFrame, or after it failed to make the frame; the answer
        // is then null, as it is with no active child.
        TMDIChild* child = App.MdiClient ? App.MdiClient->GetActiveMDIChild() : nullptr;
        return child ? child->GetHandle() : nullptr;
    }
    void ActivateMdiChild(HWND child) override
    {
        if (App.MdiClient)
            App.MdiClient->MDIActivate(child);
    }

private:
    lumoApp& App;
};

// The message route is given the object that ShellWindows points to, so ShellWindows must be
// declared ahead of MessageRoute in the class: members are initialised in the order of their
// declaration, not in the order of this list.
lumoApp::lumoApp()
    : TApplication(AppName), ShellWindows(std::make_unique<TAppShellWindows>(*this)),
      MessageRoute(std::make_unique<TMessageRoute>(*ShellWindows))
{
    DocManager = std::make_unique<lumoDocCommands>(dmMDI | dmMenu, this);
    // The windows' document manager is the label model's manager made with
    // the program's windows, which make the document templates.
    RegisterDocTemplates(*DocManager);
    // Files the document manager opened or saved go to the recent-file list.
    DocManager->AddRecentFile = [this](const char* path) { AddRecentFile(path); };
    // Each file of a multi-selection opens after the MDI children were
    // cascaded.
    DocManager->CascadeChildren = [this] {
        if (lumoClient* client = GetMainWindowClient())
            client->CascadeChildren();
    };
    PendingDde.reserve(10);
    // A dialog's Help button and F1 open its topic in the program's help.
    TDialogHelp::SetHelpRequest(
        [](HWND owner, int topic) { return ShowHelp(owner, HELP_CONTEXT, DWORD_PTR(topic)); });
    // This setting and the help request above belong to the dialog classes, not to this object, so
    // the destructor takes both back.
    TPrintDialog::SetSetupHelpContext(CM_PRINTERSETUP);
}

lumoApp::~lumoApp()
{
    // The settings that reach beyond this object are withdrawn before anything is taken apart: the
    // help request set by the constructor captures nothing, but it leads into the program's help,
    // which is closed further down.
    TDialogHelp::SetHelpRequest(nullptr);
    TPrintDialog::SetSetupHelpContext(0);
    WindowsHidden = false;
    TWindow::SetTitlesWhenShown(false);
    RunLog("..Application shut-down BEGIN\r\n");
    // The MDI client goes with the main window when there is one; one that
    // never got a frame is ours to delete.
    if (MdiClient && !GetMainWindow())
        delete MdiClient;
    MdiClient = nullptr;

    // The label handles go first: they close the labels they opened.
    LabelHandles.reset();
    // The documents close before the global state they use is freed.
    DocManager.reset();

    DestructGlobals();
    Mailer.reset();
    delete HtmlHelpLibrary;
    HtmlHelpLibrary = nullptr;
    // The help window does not outlive the program's windows.
    CloseHelpViewer();
    delete FormConverterProxy;
    FormConverterProxy = nullptr;
    FormConverterText.clear();
    ReleaseLabelFileLibrary();
    // The splash is normally gone by now. This call covers a start-up that was left by an
    // exception.
    DestroySplash();
    if (SilentModeSetByRun)
        SilentMode = false;
    RunLog("..Application shut-down END\r\n");
}

// When the flag is already set on entry, the framework's Run is not called and the command file's
// status is the whole result. Otherwise a status of the command file other than 0 takes
// precedence: with 3 from the file and 0 from the loop the program ends with 3, and with 0 from
// the file the loop's own status is returned.
int lumoApp::Run()
{
    if (BreakMessageLoop)
        return CommandFileExitStatus;
    const int status = TApplication::Run();
    return CommandFileExitStatus ? CommandFileExitStatus : status;
}

// May be called any number of times, as the pointer is cleared after the first. The end of the
// start-up, a failed start-up and the destructor all rely on that.
void lumoApp::DestroySplash()
{
    if (Splash) {
        Splash->Destroy();
        delete Splash;
        Splash = nullptr;
    }
}

// ---------------------------------------------------------------- start-up
void lumoApp::InitInstance()
{
    // Files named on the command line or dropped on the window open through
    // the label-file library and the designer's document manager.
    InstallDroppedFileServices();
    RunLog("..InitInstance BEGIN\r\n");
    InitMainWindow();
    // Three outcomes follow InitMainWindow: a window and no break flag goes on to be created, no
    // window and no break flag is an error, and with the break flag set no window is created and
    // nothing is thrown.
    if (GetMainWindow() && !BreakMessageLoop)
        ReadMainWindowPlacementAndCreate();
    else if (!GetMainWindow() && !BreakMessageLoop)
        throw TXInvalidMainWindow();
    RunLog("...MainWindow Created\r\n");
    // Needs the window created above, and is left out under the same flag that left out the
    // creation.
    if (!BreakMessageLoop)
        GetMainWindow()->DragAcceptFiles(true);
    // The start-up is done: what it changed in the registry is written.
    EndStartupRegistryBatch();
    RunLog("..InitInstance END\r\n");
}

// Combines three sources for the first appearance of the window: the show state the program was
// started with, the state stored in the registry, and the silent or OLE start, which overrules the
// registry.
void lumoApp::ReadMainWindowPlacementAndCreate()
{
    TFrameWindow* main = GetMainWindow();
    TWindowPlacementSetting p = ReadMainWindowPlacement();
    // In a quiet start nCmdShow keeps what ShowSplash put there, hidden for OLE and minimized for
    // a silent run. The stored state is then not used, though the stored position still is.
    const bool quiet = DeskTop.Silent || DeskTop.StartedByOle;
    if (!quiet) {
        // A start that asks for a maximized window is remembered for later starts. Any other
        // request gives way to the stored state.
        if (nCmdShow == SW_SHOWMAXIMIZED) {
            TRegistryKey key(HKEY_CURRENT_USER, MainWindowKey, KEY_READ | KEY_WRITE, true);
            if (key.IsOpen())
                key.SetDword("CmdShow", SW_SHOWMAXIMIZED);
        } else {
            nCmdShow = p.CmdShow;
        }
    }

    main->SetFlag(wfMainWindow);
    if (nCmdShow == SW_SHOWMAXIMIZED) {
        // The window is created without being visible and shown in one step as maximized, so that
        // it does not first appear at another size. The stored position is not applied on this
        // path.
        main->Attr.Style |= WS_MAXIMIZE;
        main->Attr.Style &= ~WS_VISIBLE;
        main->Create();
        main->ShowWindow(SW_SHOWMAXIMIZED);
        return;
    }
    main->Attr.X = p.Left;
    main->Attr.Y = p.Top;
    // The registry keeps edges, while the window attributes want a size: Left 100 and Right 1000
    // give a width of 900.
    main->Attr.W = p.Right - p.Left;
    main->Attr.H = p.Bottom - p.Top;
    if (quiet)
        main->Attr.Style &= ~WS_VISIBLE;
    main->Create();
    // A silent command-file run ends with its file: its main window, which
    // no one would see, is not shown (not even minimized).
    if (!HiddenRun())
        main->ShowWindow(nCmdShow);
}

// The answer is settled by ShowSplash, the first step of InitMainWindow. Code that runs before it
// does not yet get the final answer.
bool lumoApp::HiddenRun()
{
    return WindowsHidden;
}

// Starts the helper program that runs beside the printer check. It is optional: a missing file or
// a failed start answers false with pid 0, and the check is made without it. On success the caller
// has to end the process and close both handles, as CheckPrinters does.
bool lumoApp::StartPrinterCheckHelper(int& pid)
{
    pid = 0;
    const std::string helper = ProgramFolder() + "/lcheck.exe";
    if (!std::filesystem::is_regular_file(helper))
        return false;
    // The first argument is the helper's own path, by the usual convention for program arguments;
    // the designer's path, the system directory and the designer's own command line follow in that
    // order.
    std::vector<std::string> arguments{helper, ProgramPath, DeskTop.SystemDirectory};
    for (const std::string& a : InitialCommandLine)
        arguments.push_back(a);
    PROCESS_INFORMATION info;
    if (!StartProgram(helper, arguments, std::string(), &info))
        return false;
    HelperProcess = info.hProcess;
    HelperThread = info.hThread;
    pid = int(info.dwProcessId);
    return true;
}

// The order of the steps matters. The silent and hidden states come first because later steps ask
// for them, the language comes before the global state, and the frame comes before the printer
// check, which may open a dialog from the frame's language module. A failure leaves through
// QuitStartup without undoing the finished steps; the destructor does that.
void lumoApp::InitMainWindow()
{
    // Text comparisons of the program ignore case from here on.
    SetStringCaseSensitive(false);
    RunLog("...InitMainWindow BEGIN\r\n");

    ShowSplash();
    ReadLanguageChoice();
    if (!InstallGlobalState()) {
        QuitStartup();
        return;
    }
    BindFormConverter();

    SetLabelTemplateDirectory(DeskTop.LabelsDirectory.c_str());
    RunLog("....LabelDir & StockDir Set\r\n");

    // The printers are checked only if the frame was built, since the second call is skipped once
    // the first answers false.
    if (!BuildFrame() || !CheckPrinters()) {
        QuitStartup();
        return;
    }
    // Possible only after BuildFrame, which takes the language module from the frame.
    NameGlobalFormats();

    // The splash is kept until here because the printer check is handed it.
    if (Splash) {
        DestroySplash();
        RunLog("....Splash destroyed\r\n");
    }
    RunLog("...InitMainWindow END\r\n");
}

// Asks the application to quit and takes the splash away. It does not itself leave InitMainWindow,
// so its callers return right after it.
void lumoApp::QuitStartup()
{
    SetQuitFlag();
    DestroySplash();
}

// Settles how visible the run is before another step can open a window: the silent mode, the
// splash, whether windows are hidden and the main window's show state.
void lumoApp::ShowSplash()
{
    // A run without user interface shows no message box either (also the
    // preferences' and the definition files' boxes of the global state).
    if (DeskTop.Silent && !SilentMode) {
        // The second flag records that silent mode was switched on here. The destructor switches
        // it off only in that case and leaves a mode that was already on as it was.
        SilentMode = true;
        SilentModeSetByRun = true;
    }

    // Splash: only when started without arguments and not silent.
    if (!DeskTop.Silent && ArgumentList.size() <= 1) {
        // The argument list counts the program's own name, so a size of 1 means that it was
        // started without arguments.
        Splash = new TSplashDialog(SplashSettings);
        if (Splash->Create()) {
            RunLog("....Splash Created\r\n");
        } else {
            // No window may be shown (a run without a display).
            delete Splash;
            Splash = nullptr;
        }
    }

    // All four conditions must hold for a run without windows. A silent run that names no command
    // file fails the third one and still gets a main window, shown minimized; one started by OLE
    // gets a window that is made but hidden.
    WindowsHidden = DeskTop.Silent && !DeskTop.StartedByOle && !StartupDecision.CommandFile.empty() &&
                    StartupDecision.CommandFileMode > 0;
    if (WindowsHidden)
        LeaveOutStandardPictures();
    // Nor does it lay out the title bars of its windows.
    TWindow::SetTitlesWhenShown(WindowsHidden);
    // Show state of the main window.
    if (DeskTop.StartedByOle)
        nCmdShow = SW_HIDE;
    else if (DeskTop.Silent)
        nCmdShow = SW_SHOWMINIMIZED;
    RunLog("....StartupInfo set\r\n");
}

// Reads the table where that is still to be done, lets ChooseLanguage decide, and reports a
// command-line language that is not there. That is no error of the start-up, which goes on in the
// language chosen instead.
void lumoApp::ReadLanguageChoice()
{
    // Language table and choice (program entry has read the table for OLE).
    if (!AutomationMode)
        DeskTop.ReadLanguageTable();
    if (!ChooseLanguage(DeskTop.CommandLineLanguage)) {
        // The language asked for is not installed: the program says so and
        // goes on in the language it has (a silent run keeps the message in
        // its run log, as it keeps every message box).
        const int index = DeskTop.CurrentLanguage;
        // The index counts from 1, and outside the table the name stays empty; the module's name
        // then stands in for it. A name found is given one capital letter: "GERMAN" is shown as
        // "German".
        std::string language = index >= 1 && index <= TDeskTop::MaxLanguages ? DeskTop.LanguageNames[index - 1] : "";
        if (language.empty())
            language = DeskTop.CurrentModule;
        else
            language = textutil::AsciiUpper(language.substr(0, 1)) + textutil::AsciiLower(language.substr(1));
        const std::string text = MissingLanguageText(DeskTop.CommandLineLanguage, language);
        RunLog("....No language module for %s: %s is used\r\n", DeskTop.CommandLineLanguage.c_str(),
               DeskTop.CurrentModule.c_str());
        ::MessageBox(nullptr, text.c_str(), AppName, MB_OK | MB_ICONEXCLAMATION);
    }

    // The wait cursor while the splash is painted again.
    if (!AutomationMode) {
        HCURSOR previous = ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // repaint() draws at once, where update() would only queue the drawing, so the splash is
        // painted before the earlier cursor comes back.
        if (Splash && Splash->Widget())
            Splash->Widget()->repaint();
        ::SetCursor(previous);
    }
}

bool lumoApp::InstallGlobalState()
{
    // The global state.
    try {
        // The global state comes first, then the tool bars and the dialog texts. An exception from
        // any of the three is reported here and turned into a false answer, so it does not leave
        // InitMainWindow.
        ConstructGlobals();
        StartToolBars();
        // The dialogs' texts.
        InstallDialogTextLoaders();
    } catch (...) {
        ReportStartupError(StartupErrorOf(std::current_exception()), true);
        return false;
    }
    return true;
}

// Makes the MDI client and the frame around it, starts what needs the frame's language module, and
// only then makes the frame the main window. False means that the frame could not be made and that
// the reason was already shown.
bool lumoApp::BuildFrame()
{
    MdiClient = new lumoClient();
    RunLog("....mdiClient Created\r\n");

    TLumoFrame* frame = nullptr;
    try {
        frame = new TLumoFrame(GetName().c_str(), 0, MdiClient, true, nullptr);
    } catch (...) {
        ReportStartupError(StartupErrorOf(std::current_exception()), false);
        // The frame did not come to be, so the client still belongs to this object. Clearing the
        // pointer keeps the destructor, which deletes a client left without a main window, from
        // deleting it a second time.
        delete MdiClient;
        MdiClient = nullptr;
        return false;
    }
    RunLog("....Frame Created\r\n");

    // Everything below that loads texts uses this module, so it has to be taken before the help
    // engines and libraries start.
    LanguageResourceModule = frame->GetLanguageModule();
    RunLog("....ResourceModule Got\r\n");
    StartHelpAndLibraries(this);
    DecorateFrame(*frame);

    // From here on the client goes with the main window, and the destructor no longer deletes it.
    SetMainWindow(frame);
    RunLog("....MainWindow Set\r\n");
    RunLog("....MenuDescr Set\r\n");
    EnableCtl3d(true);
    return true;
}

// Gives the frame its icons, accelerators, status bar and two control bars. It runs before the
// frame becomes the main window and after the interface font's face was read.
void lumoApp::DecorateFrame(TLumoFrame& frame)
{
    // The main frame, the label and stock children: large icons, and
    // small ones with the 3D look (drawn only for windows that are shown).
    if (!HiddenRun())
        RegisterProgramIcons();
    frame.SetIconId(IconProgram, Ctl3dEnabled ? IconProgramSmall : 0);
    RunLog("....Icons Set\r\n");
    frame.SetAcceleratorTable(MainAccelerators());

    // A run that shows no window does not measure the bars' font (the first
    // measure starts the font configuration, most of an empty run's time).
    TGadgetWindow::SetMeasureWhenPainted(HiddenRun());
    auto* statusBar = new TLumoStatusBar(&frame, DeskTop.UiFontName.c_str());
    RunLog("....StatusBar Created\r\n");
    frame.Insert(*statusBar, TDecoratedFrame::alBottom);
    RunLog("....StatusBar Initialized\r\n");

    frame.SetControlBar(0, new TTextControlBar(&frame, TTextControlBar::BarId, "Text"));
    frame.SetControlBar(3, new TAlignControlBar(&frame, TAlignControlBar::BarId, "Align"));
    RunLog("....Docking Initialized\r\n");
}

// Gathers the printers, checks them and answers whether at least one can be used. With none, the
// user may start the driver installer, but the answer is false all the same and this start of the
// program ends.
bool lumoApp::CheckPrinters()
{
    // The system's print queues join the printers of the registry; the
    // check below asks their scheduler once for what it tells of each.
    int printers = 0;
    bool helperStarted = false;
    {
        // The snapshot lives to the end of this block, so the installing of the queues and
        // VerifyPrinters both run while it exists. Moving the check out of the block would take
        // that from it.
        TSpoolerSnapshot queues;
        InstallSystemPrinters();
        InstallPrinterPropertiesDialog(CM_PRINTERPROPERTIES);
        // The printer check, with its helper program running meanwhile.
        int helperPid = 0;
        helperStarted = StartPrinterCheckHelper(helperPid);
        printers = VerifyPrinters(Splash, helperStarted);
    }
    // The helper is only needed while the check runs, so it is ended rather than waited for. The
    // process and its first thread each have a handle of their own, and both have to be closed.
    if (helperStarted) {
        ::TerminateProcess(HelperProcess, 0);
        ::CloseHandle(HelperProcess);
        ::CloseHandle(HelperThread);
        HelperProcess = HelperThread = nullptr;
    }
    if (printers > 0)
        return true;

    RunLog("....No printers installed\r\n");
    TAddPrnDlg notice(nullptr, DialogAddPrinter, LanguageResourceModule);
    if (notice.Execute() == 1) {
        TRegProfile desktop(SectionDesktop, true, true);
        // Without an entry in the registry the default is a folder, which the shell simply opens.
        std::string installer = desktop.GetStringValue("PRINTER DRIVERS", "c:\\", 511);
        const char* code = HelpLanguageSuffix(CurrentLanguageId);
        // With the suffix "GER" the parameters become /LANG=GER /RUN and the program's path. The
        // quotation marks keep a path with spaces together as one parameter; a language without a
        // suffix is passed as ENG.
        std::string parameters =
            std::string(" /LANG=") + (code ? code : "ENG") + " /RUN \"" + ProgramPath + "\"";
        ::ShellExecute(nullptr, "open", installer.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    }
    return false;
}

// ---------------------------------------------------------------- closing
bool lumoApp::CanClose()
{
    // A running print job refuses the closing before anyone is asked to save anything.
    if (RunningPrintJobs() != 0)
        return false;

    // The main window asks its children, down to the views, whose documents
    // ask the user to save their changes.
    const bool answer = TApplication::CanClose();

    if (answer && HelpUsed)
        HelpUsed = ShowHelp(GetMainWindowHandle(), HELP_QUIT, 0);

    TFrameWindow* main = GetMainWindow();
    // The placement is stored whether or not the closing was agreed to, but not for a silent run,
    // whose show state was not the user's choice.
    if (!DeskTop.Silent && main && main->GetHandle()) {
        TRegistryKey key(HKEY_CURRENT_USER, MainWindowKey, KEY_READ | KEY_WRITE, true);
        if (key.IsOpen()) {
            // A minimized window has no useful rectangle, so the edges stored earlier remain. Its
            // show state is stored as SW_SHOW, so the next start does not come up minimized.
            if (!main->IsIconic()) {
                RECT r = main->GetWindowRect();
                key.SetDword("Left", DWORD(r.left));
                key.SetDword("Top", DWORD(r.top));
                key.SetDword("Right", DWORD(r.right));
                key.SetDword("Bottom", DWORD(r.bottom));
            }
            key.SetDword("CmdShow", main->IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOW);
        }
    }

    if (answer)
        RunLog("..Closing: documents and tool bars\r\n");
    if (answer && DocManager) {
        // Takes the first document each time instead of stepping on, since the current one is
        // deleted in the body. The loop ends because a deleted document leaves the list; were it
        // to stay there, the same pointer would come back.
        while (TDocument* doc = DocManager->GetDocList().Next(nullptr)) {
            if (doc->IsOpen())
                doc->Close();
            delete doc;
        }
    }
    if (answer && !DeskTop.Silent)
        BarsLibrary.CloseBars();
    return answer;
}

// ---------------------------------------------------------------- help keys
namespace {

// The dialog window (a dialog that is not a child window) holding a window,
// or null.
TDialog* DialogHolding(HWND hwnd)
{
    // Climbs from the window to its parents. A dialog used as a child, such as a page inside
    // another dialog, is passed over in favour of the one around it, so the help shown is that of
    // the whole dialog. The answer is null for a handle that belongs to no window of the
    // framework.
    for (TWindow* w = GetWindowPtr(hwnd); w; w = w->GetParentO())
        if (auto* dialog = dynamic_cast<TDialog*>(w); dialog && !(dialog->GetStyle() & WS_CHILD))
            return dialog;
    return nullptr;
}

} // namespace

// Sees messages before they are dispatched; true means that the message is used up. Context help
// works in two steps: Shift+F1, or F1 over an open menu, sets ContextHelpMode, and the next
// command then shows its help topic instead of being carried out. Escape leaves the mode. Whatever
// is not used here goes on to the framework's filter.
bool lumoApp::ProcessAppMsg(MSG& msg)
{
    // The high bit of the key state means that the key is held down, which makes the value
    // negative.
    const bool f1Down = GetKeyState(VK_F1) < 0;
    switch (msg.message) {
    case WM_COMMAND:
        if (ContextHelpMode || f1Down) {
            if (TLumoFrame* frame = LumoFrameOf(this))
                frame->MarkButtonStatesChanged();
            ContextHelpMode = false;
            // The low word carries the command's identifier, which is at the same time the number
            // of its help topic. The contents command has the contents opened instead of a topic.
            const UINT id = LOWORD(msg.wParam);
            HWND owner = GetMainWindowHandle();
            if (id == CM_HELPCONTENTS)
                ShowHelp(owner, HELP_FINDER, 0);
            else
                ShowHelp(owner, HELP_CONTEXT, id);
            HelpPending = false;
            return true;
        }
        break;
    case WM_KEYDOWN:
        if (msg.wParam == VK_F1) {
            // F1 in a dialog asks for the dialog's help: a help dialog
            // shows its own topic (the filter passes the key on to it),
            // another dialog the topic of its resource, or the contents.
            if (TDialog* dialog = DialogHolding(msg.hwnd)) {
                if (dynamic_cast<THelpDialog*>(dialog))
                    return TApplication::ProcessAppMsg(msg);
                // A dialog with a topic of its own (the printer dialogs)
                // opens that, another the topic of its resource.
                int topic = dialog->GetResId();
                // A help context of 0 or less does not replace the resource's identifier: resource
                // 307 with context 0 opens topic 307. If neither is above 0, the contents are
                // shown.
                if (auto* own = dynamic_cast<TDialogHelp*>(dialog); own && own->GetHelpContext() > 0)
                    topic = own->GetHelpContext();
                ShowHelp(dialog->GetHandle(), topic > 0 ? HELP_CONTEXT : HELP_FINDER, topic > 0 ? DWORD_PTR(topic) : 0);
                return true;
            }
            if (GetKeyState(VK_SHIFT) < 0) {
                ContextHelpMode = true;
                HelpCursor = LoadCursor(nullptr, MAKEINTRESOURCE(HelpCursorId));
                ::SetCursor(HelpCursor);
            } else {
                HelpUsed = ShowHelp(GetMainWindowHandle(), HELP_FINDER, 0);
                HelpPending = false;
            }
            return true;
        }
        // Escape is used up only while the mode is on; at other times it goes on to the window
        // that has the focus.
        if (msg.wParam == VK_ESCAPE && ContextHelpMode) {
            if (HelpCursor)
                DestroyCursor(HelpCursor);
            HelpCursor = nullptr;
            ContextHelpMode = false;
            HelpPending = false;
            if (GetMainWindow())
                GetMainWindow()->SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return true;
        }
        break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_INITMENU:
        // The movement is used up so that the window under the mouse does not put its own cursor
        // back while the help mode lasts.
        if (ContextHelpMode) {
            ::SetCursor(HelpCursor);
            return true;
        }
        break;
    case WM_ENTERIDLE:
        // An open menu runs its own message loop, which reports that it is idle. With F1 held
        // down, the mode is set and a Return key is posted, which picks the highlighted item; its
        // command then arrives in the first case above and opens the item's topic.
        if (msg.wParam == MSGF_MENU && f1Down) {
            ContextHelpMode = true;
            if (GetMainWindow())
                GetMainWindow()->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
            return true;
        }
        break;
    case WM_COMMAND_ENABLE:
        return true;
    default:
        break;
    }
    return TApplication::ProcessAppMsg(msg);
}

void lumoApp::CmHelpContents()
{
    HelpUsed = ShowHelp(GetMainWindowHandle(), HELP_FINDER, 0);
}

void lumoApp::CmHelpIndex()
{
    HelpUsed = ShowHelp(GetMainWindowHandle(), HELP_PARTIALKEY, DWORD_PTR(""));
}

void lumoApp::CmAbout()
{
    // The flag serves one call: it is cleared here, so the next call of the command shows the
    // About box again.
    if (HelpPending) {
        HelpPending = false;
        ShowHelp(GetMainWindowHandle(), HELP_CONTEXT, CM_HELPABOUT);
        return;
    }
    BarsLibrary.ShowAbout(DeskTop.SystemDirectory.c_str());
}

// Sorts a change of the system settings by its section. One that may touch printers starts a timer
// for a later check instead of checking at once; a named section of another kind, such as "intl",
// is handed to the views.
void lumoApp::EvWinIniChange(const char* section)
{
    lumoClient* client = GetMainWindowClient();
    if (!client)
        return;
    const std::string name = section ? section : "";
    // A notice without a section name may concern the printers too.
    if (name.empty() || textutil::AsciiIEquals(name, "windows") || textutil::AsciiIEquals(name, "devices")) {
        client->StartPrinterRecheckTimer();
        client->PrinterChanged = 1;
    } else {
        client->NotifyViews(name.c_str());
    }
}

// ---------------------------------------------------------------- views
void lumoApp::EvNewView(TView& view)
{
    RunLog("...EvNewView BEGIN\r\n");
    ProgressSetPercent(80);

    lumoClient* client = GetMainWindowClient();
    if (client) {
        RunLog("...mdiClient created\r\n");
        TMDIChild* active = client->GetActiveMDIChild();
        // Worked out before the count rises and before the new child exists. The first view opens
        // maximized; a later one does so only if the active child is maximized, so the new window
        // follows the state the user sees.
        const bool maximize = client->OpenViewCount == 0 || (active && active->IsZoomed());
        ++client->OpenViewCount;

        HWND mainHandle = GetMainWindowHandle();
        if (auto* labelView = dynamic_cast<lumoView*>(&view)) {
            // Marks the view as being set up. Both the failure branch and the normal end of this
            // branch set it back to 0.
            labelView->SetupMark = 1;
            RunLog("...Label\r\n");
            RunLog("...new child\r\n");
            auto* child = new lumoChild(*client, nullptr, nullptr, false, nullptr);
            RunLog("...set icon\r\n");
            child->SetIconId(IconLabel, 0);
            RunLog("...has 3D ui\r\n");
            if (Ctl3dEnabled)
                child->SetIconId(IconLabel, IconLabelSmall);
            RunLog("...child create\r\n");
            // The window must exist before the view is put into it, because the tool bars and the
            // window menu are given its handle first.
            child->Create();
            RunLog("...child show max\r\n");
            if (maximize && !HiddenRun())
                child->ShowWindow(SW_SHOWMAXIMIZED);
            BarsLibrary.SetActiveMDIChild(child->GetHandle());
            labelView->AddWindowMenuEntry(child->GetHandle(), view.GetDocument().GetTitle());
            RunLog("...child set client window\r\n");
            child->SetClientWindow(labelView);
            child->EnableOrientationButton(true);
            RunLog("...view set child\r\n");
            labelView->SetChild(child);
            TLabel* label = labelView->GetLabel();
            RunLog("...child set label\r\n");
            child->SetLabel(label);
            RunLog("...child update children\r\n");
            child->Layout(true);
            RunLog("...mdiactivate\r\n");
            // Posted rather than sent, so the activation is handled after this method has gone on
            // to finish the setting up.
            client->PostMessage(WM_MDIACTIVATE, WPARAM(child->GetHandle()), 0);
            RunLog("...before change printer\r\n");
            // The result is 0 on success and otherwise the identifier of the message that tells
            // the user why.
            const int failure = labelView->ChangePrinterAndRedraw();
            if (failure != 0) {
                labelView->SetupMark = 0;
                RunLog("...change printer failed\r\n");
                if (label)
                    label->PrinterFailure = 1;
                ShowMessageById(mainHandle, failure);
                TDocument& doc = view.GetDocument();
                // The view is taken out of the child before its document closes, so that the child
                // no longer holds it when it is destroyed and deleted. The document is fetched
                // beforehand, as the view is not used again after the closing.
                child->SetClientWindow(nullptr);
                doc.Close();
                child->Destroy();
                delete child;
                ProgressClose();
                return;
            }
            RunLog("...after change printer\r\n");
            ProgressSetPercent(90);
            RunLog("...view set bkgnd color\r\n");
            labelView->SetBkgndColor(DeskTop.BackgroundColor);
            if (!HiddenRun())
                labelView->Invalidate();
            RunLog("...recheck elements\r\n");
            if (label)
                label->RefreshObjects();
            RunLog("...set unit\r\n");
            labelView->SetUnit(-2);
            RunLog("...child setup unit\r\n");
            if (label) {
                // The unit is read from the label after the view's own unit was set, so the child
                // shows the one now in force.
                child->SetUnit(label->GetUnitType());
                label->ShowPrinterName();
                label->ShowSideStatus();
            }
            RunLog("...file label setup\r\n");
            if (label)
                BarsLibrary.SetPrinter(label->GetPrinter().DeviceName.c_str(),
                                       PrinterLanguageClass(label->GetSVisor().GetPrinterLanguageId()));
            // A document without a path is a new label, and its setup is opened by a posted
            // command once this method is done. Holding Shift skips that and clears the label's
            // mark as new.
            const char* path = view.GetDocument().GetDocPath();
            if (!path || !*path) {
                if (GetKeyState(VK_SHIFT) < 0) {
                    if (label)
                        label->NewLabel = 0;
                } else {
                    labelView->PostMessage(WM_COMMAND, CM_LABELSETUP, 0);
                }
            }
            labelView->SetupMark = 0;
        } else if (auto* stockView = dynamic_cast<TStockView*>(&view)) {
            RunLog("...Stock\r\n");
            auto* child = new lumoChild(*client, nullptr, nullptr, false, nullptr);
            child->SetIconId(IconStock, Ctl3dEnabled ? IconStockSmall : 0);
            child->Create();
            if (maximize && !HiddenRun())
                child->ShowWindow(SW_SHOWMAXIMIZED);
            // A stock's window is listed in the window menu as a label's is.
            stockView->AddWindowMenuEntry(child->GetHandle(), view.GetDocument().GetTitle());
            child->SetClientWindow(stockView);
            child->EnableOrientationButton(true);
            stockView->SetChild(child);
            TLabel* label = stockView->GetLabel();
            child->SetLabel(label);
            client->PostMessage(WM_MDIACTIVATE, WPARAM(child->GetHandle()), 0);
            // The same convention as for a label view: 0 is success, any other value is a message
            // identifier. The child is already made and tied to the view at this point.
            const int failure = stockView->ChangePrinterAndRedraw();
            if (failure != 0) {
                if (label)
                    label->PrinterFailure = 1;
                ShowMessageById(mainHandle, failure);
                view.GetDocument().Close();
                ProgressClose();
                return;
            }
            ProgressSetPercent(90);
            stockView->SetBkgndColor(DeskTop.BackgroundColor);
            if (!HiddenRun())
                stockView->Invalidate();
            stockView->SetEditMode(-2);
            if (label) {
                child->ShowDimensions(label);
                child->SetUnit(label->GetUnitType());
                label->ShowPrinterName();
            }
        }
    }

    // Also reached when there is no client or the view is of neither kind, so the progress display
    // is closed in those cases too.
    ProgressClose();
    RunLog("...Progress hidden\r\n");
    EmbeddingMode = false;
    RunLog("...EvNewView END\r\n");
}

void lumoApp::EvCloseView(TView& view)
{
    // The counterpart of the count in EvNewView, kept from falling below 0. Once it is back to 0,
    // the next view opens maximized again.
    if (lumoClient* client = GetMainWindowClient())
        if (client->OpenViewCount > 0)
            --client->OpenViewCount;
    if (CommandDocument) {
        const char* closing = view.GetDocument().GetDocPath();
        const char* command = CommandDocument->GetDocPath();
        // The documents are compared by path, with case counting, and not by pointer. A document
        // without a path therefore does not match. On a match the pointers are cleared, so that
        // later code does not use the command document after it has closed.
        if (closing && command && std::strcmp(closing, command) == 0) {
            CommandDocument = nullptr;
            CommandCompanion = nullptr;
            CommandDocumentFlag = 0;
        }
    }
}
