// The designer's application object: its start-up sequence (splash,
// language, global state, MDI client, main frame and bars, printer check,
// main window at its stored placement), its closing rules and shut-down,
// the message filter of the help keys, the framing of new views in MDI
// child frames, and the application's own commands (the last stop of the
// command routing view -> child frame -> main frame -> application).
//
// The member functions are spread over several files by topic:
//   lumoApp.cpp              construction, start-up, closing, destruction,
//                            help keys and setting changes, new and closed views
//   PostStartCommand.cpp     the post-start command and command-line files
//   lumoAppCommands.cpp      the application's commands and enablers
//   ImportConverters.cpp     the import command and its converter modules
#pragma once

#include "components/lbars/CommandIds.h"
#include "designer/model/services/ApplicationState.h"
#include "platform/framework/TApplication.h"
#include "platform/framework/DropFiles.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/win/types/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDocTemplate;
class TDocument;
class TView;
class TFrameWindow;
class TLanguageModule;
class TLumoFrame;
class TMailer;
class TSplashDialog;
class lumoClient;
class lumoDocManager;
class TIApplicationProxy;
class THtmlHelpDll;
class TCommandExecutor;
class TLabelHandles;
class TMessageRoute;
struct TCommandFileOutcome;

// Application name, given to the framework and used as the main frame's
// title.
constexpr const char* AppName = "KavexDesigner";

// Messages of the tool-bar library to the application window.
constexpr UINT WM_LBARS_RECENTFILE = 31990;
constexpr UINT WM_LBARS_ACTIVATECHILD = 1530;


// The designer's application object (one per process, reached through
// GetApplicationObject()).
class lumoApp : public TApplication {
public:
    lumoApp();
    ~lumoApp() override;

    // ---- start-up and closing ------------------------------------------
    int Run() override;
    bool CanClose() override;
    bool ProcessAppMsg(MSG& msg) override;
    void PreProcessMenu(HMENU menu) override;
    void InitInstance() override;
    void InitMainWindow() override;

    // The document manager (MDI mode over the designer's three templates).
    lumoDocManager* GetDocManager() const { return DocManager.get(); }
    // The MDI client that InitMainWindow created, or null.
    lumoClient* GetMdiClient() const { return MdiClient; }
    // The main window's handle, or null while there is none.
    HWND GetMainWindowHandle() const;
    // The main window's client when it is the designer's MDI client, else null.
    lumoClient* GetMainWindowClient() const;

    // The help contents were opened (the help engine is asked to quit at
    // closing).
    bool HelpUsed = false;
    // Context-help mode (Shift+F1) and the help cursor shown while it is on.
    bool ContextHelpMode = false;
    HCURSOR HelpCursor = nullptr;
    // The document the command executor works on (its path is compared when
    // a view closes), a companion pointer and a byte kept with it.
    TDocument* CommandDocument = nullptr;
    void* CommandCompanion = nullptr;
    uint8_t CommandDocumentFlag = 0;
    // The mailer, made on the first use of the send-mail command.
    std::unique_ptr<TMailer> Mailer;
    bool MailFirstUse = true;
    // 0; 1 with the option "i"; 2 with the option "x" (post-start command).
    int CommandFileMode = 0;
    // DDE requests waiting (capacity 10).
    std::vector<std::string> PendingDde;
    // The OLE application's embedding mode: while on, closing the last
    // embedded object would end the designer.
    bool EmbeddingMode = false;

    // ---- help keys and setting changes ---------------------------------
    void CmHelpContents();
    void CmHelpIndex();
    void CmAbout();
    void EvWinIniChange(const char* section);

    // ---- views --------------------------------------------------------
    void EvNewView(TView& view);
    void EvCloseView(TView& view);

    // ---- post-start command --------------------------------------------
    void PostStartCommand();

    // ---- application commands -------------------------------------------
    void CmNoAction() {}
    void CeNoChange(TCommandEnabler&) {}
    void CeAlwaysEnabled(TCommandEnabler& ce) { ce.Enable(true); }
    void CmToolEnable(TCommandEnabler& ce);
    void CmOpenCommandFile();   // CM_OPENCOMMANDFILE
    void CeOpenCommandFile(TCommandEnabler& ce);
    void CmRunCommandFile();    // CM_RUNCOMMANDFILE
    void CmAlgorithms();        // CM_ALGORITHMS
    void CeAlgorithms(TCommandEnabler& ce);
    void CeLabelConverter(TCommandEnabler& ce);
    void CmLabelConverter();    // CM_LABELCONVERTER
    void CeSendMail(TCommandEnabler& ce);
    void CmSendMail();          // CM_SENDMAIL
    LRESULT CmRecentFile(WPARAM item, LPARAM);  // message 31990
    void CmTools(UINT id);      // CM_TOOLS_FIRST..CM_TOOLS_LAST
    void CmClearCaches();       // CM_CLEARCACHES
    void CmStockManagement();   // CM_STOCKMANAGEMENT
    LRESULT EvActivateChild(WPARAM child, LPARAM);  // message 1530
    void CmInstallPrinter();    // CM_INSTALLPRINTER
    void CmUninstallPrinter();  // CM_UNINSTALLPRINTER
    void CmOpenTemplate();      // CM_OPENTEMPLATE
    void EvDropFiles(TDropInfo drop);

    // Moves path to the top of the recent-file list (not in silent runs nor
    // while files reopened after a restart are opened).
    void AddRecentFile(const char* path);

    // ---- import ---------------------------------------------------------
    void CmImport();
    bool RunImportConverter(int converter, int format, const char* source, const char* target);

    // ---- command files (the command-language executor) -----------------
    // Reads and runs a command file; mode 1 from the command line and
    // CM_OPENCOMMANDFILE, 3 from CM_RUNCOMMANDFILE. Answers its run status:
    // CommandRunComplete, CommandRunUnreadable or CommandRunStopped.
    int RunCommandFile(const char* path, int mode);
    // Runs one line of the command language; false: stop the file.
    bool ExecuteCommand(int mode, const std::u16string& line);
    // The executor and its command state (created on first use).
    TCommandExecutor& GetCommandExecutor();
    // The commands 112 and 119: a command file chosen in the file dialog,
    // run with the active label as command label (mode 1 or 3).
    void RunChosenCommandFile(int mode);
    // The program's version text: part 1 to 3 a number of the product
    // version, 4 the build number, any other the whole text.
    std::string GetVersionString(int part) const;
    // The label handles (created on first use).
    TLabelHandles& GetLabelHandles();
    // How the last command file ended.
    const TCommandFileOutcome& GetLastCommandFileOutcome() const;
    // The exit status a command-line run leaves for Run (0 none).
    int CommandFileExitStatus = 0;

    // The quit flag of the start-up (an alias of the message loop's break
    // flag): set when the start-up must end; Run then returns at once.
    bool QuitRequested() const { return BreakMessageLoop; }

    // The splash shown during start-up (null when none).
    TSplashDialog* Splash = nullptr;

protected:
    void SetQuitFlag() { BreakMessageLoop = true; }

private:
    // The steps of InitMainWindow. A step that answers false has told why
    // the program cannot start, and the start-up quits.
    // The silent route of a run without user interface, the splash and the
    // main window's show state.
    void ShowSplash();
    // The language table and choice; the splash painted again.
    void ReadLanguageChoice();
    // The global state, the hooks of the text editors, views and dialog
    // texts, and the label's calls into the windows (all of them set).
    bool InstallGlobalState();
    // The MDI client and the main frame with its language module, help,
    // libraries, bars and icons; the frame becomes the main window.
    bool BuildFrame();
    void DecorateFrame(TLumoFrame& frame);
    // The printer check; with no printer the user may start the printer
    // installer, and the start-up ends.
    bool CheckPrinters();
    // Ends the start-up: the quit flag is set and the splash goes.
    void QuitStartup();
    void ReadMainWindowPlacementAndCreate();
    // A silent command-file run (-i or -x with a command file): it closes
    // when the file ends and shows no window, so its windows are made but
    // never shown or painted (WindowsHidden).
    static bool HiddenRun();
    void DestroySplash();
    bool StartPrinterCheckHelper(int& pid);

    std::unique_ptr<lumoDocManager> DocManager;
    lumoClient* MdiClient = nullptr;
    // The start-up of a silent run switched the silent route on; the end of
    // the run switches it off again.
    bool SilentModeSetByRun = false;
    // The command-language executor and the outcome of its last file.
    std::unique_ptr<TCommandExecutor> Commands;
    std::unique_ptr<TCommandFileOutcome> LastCommandFile;
    std::unique_ptr<TLabelHandles> LabelHandles;
    // The printer-check helper while it runs.
    void* HelperProcess = nullptr;
    void* HelperThread = nullptr;
    // The program's messages are shown over this application's main window
    // and give the activation back to its active MDI child: the application
    // makes their route with its windows, and it stands while the
    // application does.
    class TAppShellWindows;
    std::unique_ptr<TAppShellWindows> ShellWindows;
    std::unique_ptr<TMessageRoute> MessageRoute;

    DECLARE_RESPONSE_TABLE(lumoApp);
};

// The application object when it is a lumoApp, else null.
lumoApp* GetLumoApp();

// Tells the error output and the run log how a command-line run of a
// command file ended when it did not complete (the stopped line, its
// number and its message).
void ReportCommandLineRun(const std::string& file, const TCommandFileOutcome& outcome, int status);

// Globals published by the start-up: the language resource module (menus,
// dialogs, texts; the same as CurrentLanguageModule) and the proxy of the
// outside form converter (null when it could not be bound).
extern TLanguageModule*& LanguageResourceModule;
extern TIApplicationProxy* FormConverterProxy;
// The text the form converter gave at start-up (its property 3); kept for
// the run, used by nothing yet.
extern std::string FormConverterText;

// The language choice of the start-up: with a language code from the command
// line, the first module whose upper-case name contains the code becomes
// current; otherwise (or when none contains it) the module equal to the
// current module name (case ignored) gives the index. The current module
// name is then the module at the current index. False when a code was given
// that no module's name contains.
bool ChooseLanguage(const std::string& commandLineCode);
// What the start-up says when no language module has the code asked for on
// the command line: the error of a missing language module, and the
// language the program goes on in.
std::string MissingLanguageText(const std::string& code, const std::string& language);

// The main window's placement as stored ("MainWindow" of the user's
// settings), after the corrections of the start-up: no negative left or
// top; a width or height below 50 becomes 900 or 720.
struct TWindowPlacementSetting {
    int Left = 0, Top = 0, Right = 900, Bottom = 720;
    int CmdShow = SW_SHOWNORMAL;
};
TWindowPlacementSetting ReadMainWindowPlacement();

// Template accessors (the templates are registered at program start).
TDocTemplate* GetLabelTemplate();
TDocTemplate* GetLabelTextTemplate();
TDocTemplate* GetStockTemplate();
// Sets the starting folder of the label file template.
void SetLabelTemplateDirectory(const char* directory);

