// The designer's application object: start-up sequence and its trace, the
// language choice, the main window's placement, closing, the help keys and
// the setting-change notices.
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/document/lumoDocCommands.h"
#include "designer/ui/shell/lumoApp.h"

#include "designer/model/document/DocTemplates.h"
#include "components/ldibl/LDibl.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TText.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/ui/printing/TSimulateDialog.h"
#include "designer/ui/printing/lumoClient.h"
#include "platform/framework/TMDIChild.h"
#include "components/lbars/LBars.h"
#include "components/lgood/TPagedDialog.h"
#include "designer/ui/frame/TLangDialog.h"
#include "platform/win/codepage/CodePage.h"
#include "designer/ui/frame/TDimensionsDialog.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/ui/shell/ProgramIcons.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "components/lbars/CommandIds.h"
#include "components/lgood/TNumEdit.h"
#include "designer/model/services/Installation.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/shell/TRestartManager.h"
#include "platform/win/shell/SessionEnd.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/MessageQueue.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/util/TextUtil.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/MessageBoxShown.h"
#include "designer/model/services/TIApplicationProxy.h"
#include "tests/designer/ui/shell/AfterStartup.h"
#include "tests/designer/ui/shell/DocDialogTestSupport.h"
#include "tests/designer/ui/shell/HelpPages.h"
#include "tests/designer/WizardAnswers.h"
#include "tests/designer/RecordingServer.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/DiskFull.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <functional>
#include <map>

#include <filesystem>
#include <fstream>
#include <set>

#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace lumo_app_test {

namespace {

using testsupport::Home;
using testsupport::ReadFile;

constexpr const char* MainWindowKey = "Software\\KavexTechnologies\\KavexDesigner\\2.0\\MainWindow";
constexpr const char* LanguageKey = "Software\\KavexTechnologies\\KavexDesigner\\2.0\\LANGUAGE";

// The lines of the run log, line ends and the time stamps taken off.
std::vector<std::string> LogLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::string text = ReadFile(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r'))
            line.pop_back();
        // "H:MM:SS:mmmm:*elapsed* text"
        size_t star = line.find("* ");
        if (star != std::string::npos)
            line = line.substr(star + 2);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Index of the first line equal to text at or after from; -1 when absent.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i] == text)
            return i;
    return -1;
}

void WriteDword(const char* keyPath, const char* name, DWORD value)
{
    TRegistryKey key(HKEY_CURRENT_USER, keyPath, KEY_READ | KEY_WRITE, true);
    ASSERT_TRUE(key.IsOpen());
    key.SetDword(name, value);
}

DWORD ReadDword(const char* keyPath, const char* name, DWORD fallback = 0xFFFFFFFF)
{
    TRegistryKey key(HKEY_CURRENT_USER, keyPath, KEY_READ);
    DWORD value = fallback;
    if (key.IsOpen())
        key.GetDword(name, value);
    return value;
}

// A one-shot timer that dies with its scope, so that a test that ends
// before its timer fired leaves nothing behind for the next test.
class TTestTimer {
public:
    TTestTimer(int ms, std::function<void()> action)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, std::move(action));
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

void SetKeyStateForTest(int vk, bool down)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[vk] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

class DesignerStartup : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        fwtest::FrameworkTest::SetUp();
        AnalyseCommandLine({"Design"});
        EnsureInstallation();
        RegisterMessageServers();
        logFile = SwitchRunLogOn(Home());
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            boxes.emplace_back(box.text.begin(), box.text.end());
            return IDOK;
        });
        TDialog::SetExecuteHook([](TDialog&) { return IDCANCEL; });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        TDialog::SetExecuteHook(nullptr);
        RunLogFileName.clear();
        fwtest::FrameworkTest::TearDown();
    }

    // Runs the application until its main window was closed once it started.
    int RunAndClose(lumoApp& app)
    {
        TAfterStartup step([&app] {
            if (TFrameWindow* main = app.GetMainWindow())
                main->CloseWindow();
        });
        return app.Run();
    }

    // Runs a start of the designer and answers the documents it opened (path
    // and modified mark, sorted), closing them unsaved.
    std::vector<std::pair<std::string, bool>> NextStartReopens()
    {
        lumoApp app;
        std::vector<std::pair<std::string, bool>> reopened;
        TAfterStartup step([&] {
            for (TDocument* doc = nullptr; (doc = app.GetDocManager()->GetDocList().Next(doc));)
                reopened.emplace_back(doc->GetDocPath() ? doc->GetDocPath() : "", doc->IsDirty());
            while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
                doc->SetDirty(false);
                app.GetDocManager()->CloseDoc(*doc);
            }
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
        std::sort(reopened.begin(), reopened.end());
        return reopened;
    }

    // Runs a start of the designer that makes a new document with the
    // command, lets fill change it, saves it as file and closes.
    void SaveNewDocument(UINT command, const std::string& file, const std::function<void(TDocument&)>& fill)
    {
        designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
            request.Path = file;
            return true;
        });
        {
            lumoApp app;
            TAfterStartup step([&] {
                app.GetMainWindow()->HandleMessage(WM_COMMAND, command, 0);
                fwtest::Pump();
                if (TDocument* doc = app.GetDocManager()->GetCurrentDoc())
                    fill(*doc);
                app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
                fwtest::Pump();
                app.GetMainWindow()->CloseWindow();
            });
            app.Run();
        }
        designertest::SetDocFileDialogs(nullptr);
    }

    std::string logFile;
    std::vector<std::string> boxes;
};

TEST_F(DesignerStartup, LogsTheStartupStepsInOrderAndClosesCleanly)
{
    lumoApp app;
    EXPECT_EQ(RunAndClose(app), 0);
    EXPECT_FALSE(app.QuitRequested());
    const std::vector<std::string> lines = LogLines(logFile);
    const char* const order[] = {
        "..InitInstance BEGIN",      "...InitMainWindow BEGIN",    "....StartupInfo set",
        "....LabelDir & StockDir Set", "....mdiClient Created",     "....Frame Created",
        "....ResourceModule Got",    "....Goodies Initialized",   "....LPrinter Initialized",
        "....Icons Set",             "....StatusBar Created",     "....StatusBar Initialized",
        "....Docking Initialized",   "....MainWindow Set",        "....MenuDescr Set",
        "....Getting global formats", "...InitMainWindow END",    "...MainWindow Created",
        "..InitInstance END",
    };
    int at = 0;
    for (const char* step : order) {
        int found = Find(lines, step, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << step;
        if (found >= 0)
            at = found + 1;
    }
    // The form converter is not installed: logged, not shown.
    bool bindLogged = false;
    for (const std::string& l : lines)
        bindLogged |= l.rfind(".....Bind error for FormExportBridge.Application:", 0) == 0;
    EXPECT_TRUE(bindLogged);
    EXPECT_TRUE(boxes.empty());
    // Closing wrote the placement: a normal window.
    EXPECT_EQ(ReadDword(MainWindowKey, "CmdShow"), DWORD(SW_SHOW));
    EXPECT_NE(ReadDword(MainWindowKey, "Right"), 0xFFFFFFFFu);
}

TEST_F(DesignerStartup, AnInstalledFormConverterIsInitialisedAndItsTextKept)
{
    testsupport::TRecordingClass converter(FormConverterProgId);
    converter.Server->Answers[1] = TAutoValue::FromI4(0);
    converter.Server->Answers[3] = TAutoValue::FromBStr(u"Forms 2.0");
    lumoApp app;
    bool bound = false;
    std::string text;
    TAfterStartup step([&] {
        bound = FormConverterProxy != nullptr;
        text = FormConverterText;
        app.GetMainWindow()->CloseWindow();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(bound);
    const auto& calls = converter.Server->Calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].dispid, 1);
    EXPECT_EQ(calls[0].args, "I4 6|I4 " + std::to_string(CurrentLanguageId) + "|BStr ");
    EXPECT_EQ(calls[1].dispid, 3);
    EXPECT_EQ(calls[1].kind, DISPATCH_PROPERTYGET);
    EXPECT_EQ(text, "Forms 2.0");
    for (const std::string& l : LogLines(logFile))
        EXPECT_EQ(l.find("Bind error for FormExportBridge"), std::string::npos) << l;
}

TEST_F(DesignerStartup, MainFrameHasSideWindowsStatusBarAndAccelerators)
{
    lumoApp app;
    TLumoFrame* frame = nullptr;
    TAfterStartup step([&] {
        frame = dynamic_cast<TLumoFrame*>(app.GetMainWindow());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetCaption(), "KavexDesigner");
        EXPECT_NE(frame->GetAcceleratorTable(), nullptr);
        EXPECT_NE(StatusBarOf(frame), nullptr);
        EXPECT_NE(app.GetMdiClient(), nullptr);
        EXPECT_EQ(frame->GetClientWindow(), static_cast<TWindow*>(app.GetMdiClient()));
        frame->CloseWindow();
    });
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(DesignerStartup, TheStatusBarAndLanguageModuleAreForgottenWithTheMainWindow)
{
    {
        lumoApp app;
        TAfterStartup step([&] {
            EXPECT_NE(StatusBarOf(app.GetMainWindow()), nullptr);
            EXPECT_NE(LanguageResourceModule, nullptr);
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
    }
    EXPECT_EQ(CurrentLanguageModule, nullptr);
}

TEST_F(DesignerStartup, StoredPlacementIsCorrectedAndMaximizedRunsStayMaximized)
{
    // A window at the screen edge and narrower than 50 pixels.
    WriteDword(MainWindowKey, "Left", DWORD(-8));
    WriteDword(MainWindowKey, "Top", 10);
    WriteDword(MainWindowKey, "Right", 20);
    WriteDword(MainWindowKey, "Bottom", 500);
    TWindowPlacementSetting p = ReadMainWindowPlacement();
    EXPECT_EQ(p.Left, 0);
    EXPECT_EQ(p.Top, 10);
    EXPECT_EQ(p.Right, 900);
    EXPECT_EQ(p.Bottom, 500);
    EXPECT_EQ(p.CmdShow, SW_SHOW);

    // Started maximized: the choice is stored, the window opens maximized.
    lumoApp app;
    app.nCmdShow = SW_SHOWMAXIMIZED;
    bool zoomed = false;
    TAfterStartup step([&] {
        zoomed = app.GetMainWindow() && app.GetMainWindow()->IsZoomed();
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(ReadDword(MainWindowKey, "CmdShow"), DWORD(SW_SHOWMAXIMIZED));
}

TEST_F(DesignerStartup, TheStoredPlacementIsRestoredAndWrittenBackOnClosing)
{
    WriteDword(MainWindowKey, "Left", 100);
    WriteDword(MainWindowKey, "Top", 50);
    WriteDword(MainWindowKey, "Right", 700);
    WriteDword(MainWindowKey, "Bottom", 550);
    lumoApp app;
    RECT shown{};
    TAfterStartup step([&] {
        shown = app.GetMainWindow()->GetWindowRect();
        app.GetMainWindow()->MoveWindow(120, 60, 640, 480, true);
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(shown.left, 100);
    EXPECT_EQ(shown.top, 50);
    EXPECT_EQ(shown.right, 700);
    EXPECT_EQ(shown.bottom, 550);
    EXPECT_EQ(ReadDword(MainWindowKey, "Left"), 120u);
    EXPECT_EQ(ReadDword(MainWindowKey, "Top"), 60u);
    EXPECT_EQ(ReadDword(MainWindowKey, "Right"), 760u);
    EXPECT_EQ(ReadDword(MainWindowKey, "Bottom"), 540u);
    EXPECT_EQ(ReadDword(MainWindowKey, "CmdShow"), DWORD(SW_SHOW));
}

TEST_F(DesignerStartup, ClosingIsRefusedWhilePrintingAndWritesNothing)
{
    lumoApp app;
    bool refused = false;
    TAfterStartup step([&] {
        TRegistryKey(HKEY_CURRENT_USER, MainWindowKey, KEY_READ | KEY_WRITE, true).DeleteValue("CmdShow");
        CountPrintJobs(1);
        refused = !app.CanClose();
        CountPrintJobs(-1);
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_TRUE(refused);
    // The refused attempt wrote nothing; the later close did.
    EXPECT_EQ(ReadDword(MainWindowKey, "CmdShow"), DWORD(SW_SHOW));
}

TEST_F(DesignerStartup, WithoutPrintersTheNoticeEndsTheProgramWithoutMainWindow)
{
    // No installation: no printer is configured.
    TRegistryKey printers;
    if (printers.Open(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Print", KEY_READ | KEY_WRITE) == 0)
        printers.DeleteTree("Printers");
    int notices = 0;
    TDialog::SetExecuteHook([&](TDialog&) {
        ++notices;
        return IDCANCEL;
    });
    lumoApp app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(notices, 1);
    EXPECT_GE(Find(LogLines(logFile), "....No printers installed"), 0);
    EXPECT_EQ(Find(LogLines(logFile), "...InitMainWindow END"), -1);
}

TEST_F(DesignerStartup, MissingLanguageModuleEndsTheStartupWithItsError)
{
    TRegistryKey key(HKEY_CURRENT_USER, LanguageKey, KEY_READ | KEY_WRITE, true);
    key.SetString("Current Module", "RESXYZ.DLL");
    key.SetString("Module1", "RESXYZ.DLL");
    lumoApp app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.QuitRequested());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error loading language resources!");
    EXPECT_EQ(Find(LogLines(logFile), "....Frame Created"), -1);
}

// ---------------------------------------------------------------- new views
TEST_F(DesignerStartup, NewLabelsAreFramedFirstMaximizedThenAsTheActiveChildIs)
{
    lumoApp app;
    std::vector<bool> maximized;
    int openViews = -1;
    TAfterStartup step([&] {
        lumoDocManager* manager = app.GetDocManager();
        lumoClient* client = app.GetMdiClient();
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        // The first child of an empty designer opens maximized; once it is
        // restored, the next one opens in normal size.
        std::vector<TMDIChild*> children = client->GetChildrenInWindowOrder();
        ASSERT_EQ(children.size(), 1u);
        maximized.push_back(children[0]->IsZoomed());
        children[0]->ShowWindow(SW_RESTORE);
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        for (TMDIChild* child : client->GetChildrenInWindowOrder())
            if (child != children[0])
                maximized.push_back(child->IsZoomed());
        openViews = client->OpenViewCount;
        // Closing the documents lowers the count again.
        while (TDocument* doc = manager->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            manager->CloseDoc(*doc);
        }
        EXPECT_EQ(client->OpenViewCount, 0);
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(maximized, (std::vector<bool>{true, false}));
    EXPECT_EQ(openViews, 2);
    // A new label without Shift asks for the label setup once it is shown.
    const std::vector<std::string> lines = LogLines(logFile);
    int setup = Find(lines, "....Label setup asked for");
    EXPECT_GT(setup, Find(lines, "...EvNewView END"));
    for (const char* step : {"...EvNewView BEGIN", "...Label", "...child create", "...before change printer",
                             "...after change printer", "...file label setup", "...Progress hidden"})
        EXPECT_GE(Find(lines, step), 0) << step;
}

// The frame shows the program's icon, a label window the label's and a
// stock window the stock's, in their caption (not the toolkit's logo); the
// program's icon is the application's too, for its dialogs.
TEST_F(DesignerStartup, FramesAndChildrenShowTheProgramsIcons)
{
    lumoApp app;
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const auto resource = [&](int id) { return picture(IconPicture(LoadIcon(nullptr, MAKEINTRESOURCE(id)))); };
    std::vector<QImage> shown;
    TAfterStartup step([&] {
        lumoDocManager* manager = app.GetDocManager();
        lumoClient* client = app.GetMdiClient();
        shown.push_back(picture(app.GetMainWindow()->GetWidget()->windowIcon()));
        for (TDocTemplate* kind : {LabelTemplate(), StockTemplate()}) {
            manager->CreateDoc(kind, nullptr, nullptr, dtNewDoc);
            fwtest::Pump();
            // The new child is the active one.
            TMDIChild* child = client->GetActiveMDIChild();
            ASSERT_NE(child, nullptr);
            shown.push_back(picture(child->GetWidget()->windowIcon()));
        }
        shown.push_back(picture(QApplication::windowIcon()));
        while (TDocument* doc = manager->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            manager->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    ASSERT_EQ(shown.size(), 4u);
    for (const QImage& image : shown)
        ASSERT_FALSE(image.isNull());
    // The frame is decorated before the 3D look is on: its large icon.
    EXPECT_EQ(shown[0], resource(IconProgram));
    EXPECT_EQ(shown[1], resource(IconLabelSmall));
    EXPECT_EQ(shown[2], resource(IconStockSmall));
    EXPECT_EQ(shown[3], resource(IconProgramSmall));
    EXPECT_NE(shown[1], shown[0]);
    EXPECT_NE(shown[2], shown[1]);
}

TEST_F(DesignerStartup, ALabelWhosePrinterCannotBeBoundLeavesNoChild)
{
    lumoApp app;
    size_t children = 99;
    TAfterStartup step([&] {
        auto* label = new TLabel();
        label->GetPrinter().DeviceName = "Printer That Is Not Installed";
        PendingLabel = label;
        app.GetDocManager()->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        children = app.GetMdiClient()->GetChildrenInWindowOrder().size();
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(children, 0u);
    EXPECT_GE(Find(LogLines(logFile), "...change printer failed"), 0);
    EXPECT_EQ(Find(LogLines(logFile), "...after change printer"), -1);
}

TEST_F(DesignerStartup, ToolCommandsFollowTheActiveLabelWindowAndChildrenActivateOnRequest)
{
    lumoApp app;
    bool enabledWithout = true, enabledWith = false, secondActivated = false, firstActivated = false;
    TAfterStartup step([&] {
        TCommandEnabler before(CM_TOOL_TEXT);
        app.CmToolEnable(before);
        enabledWithout = before.GetEnabled();

        lumoDocManager* manager = app.GetDocManager();
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        TCommandEnabler after(CM_TOOL_TEXT);
        app.CmToolEnable(after);
        enabledWith = after.GetEnabled();

        // The tool-bar library's window menu asks for a child by its handle.
        std::vector<TMDIChild*> children = app.GetMdiClient()->GetChildrenInWindowOrder();
        ASSERT_EQ(children.size(), 2u);
        TMDIChild* other = app.GetMdiClient()->GetActiveMDIChild() == children[0] ? children[1] : children[0];
        app.EvActivateChild(WPARAM(other->GetHandle()), 0);
        fwtest::Pump();
        secondActivated = app.GetMdiClient()->GetActiveMDIChild() == other;
        TMDIChild* first = other == children[0] ? children[1] : children[0];
        app.EvActivateChild(WPARAM(first->GetHandle()), 0);
        fwtest::Pump();
        firstActivated = app.GetMdiClient()->GetActiveMDIChild() == first;

        while (TDocument* doc = manager->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            manager->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_FALSE(enabledWithout);
    EXPECT_TRUE(enabledWith);
    EXPECT_TRUE(secondActivated);
    EXPECT_TRUE(firstActivated);
}

TEST_F(DesignerStartup, KeysOfTheMainAcceleratorsReachTheirCommands)
{
    lumoApp app;
    size_t afterCtrlN = 0;
    TAfterStartup step([&] {
        QWidget* target = app.GetMdiClient()->GetWidget();
        target->setFocus();
        // Ctrl+N (the control character 14) is File New.
        fwtest::KeyClick(target, Qt::Key_N, Qt::ControlModifier, QString(QChar(14)));
        fwtest::Pump();
        afterCtrlN = app.GetDocManager()->GetDocList().Count();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(afterCtrlN, 1u);
}

TEST_F(DesignerStartup, ANewLabelIsSavedClosedAndOpenedAgainFromTheCommandLine)
{
    const std::string file = testsupport::HomePath("labels/first.lbl");
    SaveNewDocument(CM_FILENEW, file, [](TDocument&) {});
    ASSERT_TRUE(std::filesystem::exists(file));

    // The next start opens it: one child frame, titled after the file.
    AnalyseCommandLine({"Design", file});
    lumoApp app;
    std::string title;
    size_t children = 0;
    TAfterStartup step([&] {
        children = app.GetMdiClient()->GetChildrenInWindowOrder().size();
        if (TDocument* doc = app.GetDocManager()->GetCurrentDoc())
            title = doc->GetTitle();
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(children, 1u);
    EXPECT_NE(title.find("first.lbl"), std::string::npos) << title;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DesignerStartup, AChangedLabelThatRefusesToCloseKeepsTheProgramOpenButThePlacementIsWritten)
{
    lumoApp app;
    bool firstClose = true;
    DWORD placementAfterRefusal = 0;
    int questions = 0;
    TAfterStartup step([&] {
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        app.GetDocManager()->GetDocList().Next(nullptr)->SetDirty(true);
        TRegistryKey(HKEY_CURRENT_USER, MainWindowKey, KEY_READ | KEY_WRITE, true).DeleteValue("CmdShow");
        // The user cancels the question to save.
        SetMessageBoxHook([&](const TMessageBoxRecord&) {
            ++questions;
            return IDCANCEL;
        });
        firstClose = app.GetMainWindow()->CloseWindow();
        placementAfterRefusal = ReadDword(MainWindowKey, "CmdShow");
        // Then does not save it.
        SetMessageBoxHook([&](const TMessageBoxRecord&) {
            ++questions;
            return IDNO;
        });
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_FALSE(firstClose);
    EXPECT_EQ(placementAfterRefusal, DWORD(SW_SHOW));
    EXPECT_EQ(questions, 2);
}

TEST_F(DesignerStartup, TheBarsOfferTheCommandsAndAClickRunsItOnce)
{
    lumoApp app;
    bool triggered = false;
    size_t docs = 0;
    std::vector<std::string> menus;
    bool newVisible = false;
    TAfterStartup step([&] {
        menus = LBarsMenuTitles();
        newVisible = LBarsCommandView(CM_FILENEW).visible;
        triggered = LBarsTrigger(CM_FILENEW);
        fwtest::Pump();
        docs = size_t(app.GetDocManager()->GetDocList().Count());
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_FALSE(menus.empty());
    EXPECT_TRUE(newVisible);
    EXPECT_TRUE(triggered);
    EXPECT_EQ(docs, 1u);
}

// What the pull-downs and buttons offer follows the label windows: with no
// label the label commands are off, with one they are on, and they are
// off again once the last label has closed.
TEST_F(DesignerStartup, MenusAndButtonsFollowWhetherALabelIsOpen)
{
    lumoApp app;
    struct TSeen {
        bool zoomIn, fitLabel, selectTexts, lock, textTool, print, save;
    };
    std::vector<TSeen> seen;
    std::vector<std::string> edit, view;
    const auto look = [&] {
        // Two idle periods run the button poll; opening the pull-downs asks
        // for the states of their items.
        for (int i = 0; i < 4; ++i)
            app.GetMainWindow()->IdleAction(0);
        const std::vector<std::string> titles = LBarsMenuTitles();
        for (size_t i = 0; i < titles.size(); ++i)
            LBarsOpenPulldown(int(i));
        seen.push_back(TSeen{LBarsCommandView(CM_ZOOMIN).enabled, LBarsCommandView(CM_ZOOMTOLABEL).enabled,
                             LBarsCommandView(CM_SELECTALLTEXTS).enabled, LBarsCommandView(CM_LOCKOBJECTS).enabled,
                             LBarsCommandView(CM_TOOL_TEXT).enabled, LBarsCommandView(CM_PRINTACTIVE).enabled,
                             LBarsCommandView(CM_FILESAVE).enabled});
    };
    TAfterStartup step([&] {
        const std::vector<std::string> titles = LBarsMenuTitles();
        for (size_t i = 0; i < titles.size(); ++i) {
            if (titles[i] == "&Edit")
                edit = LBarsMenuItems(int(i));
            if (titles[i] == "&View")
                view = LBarsMenuItems(int(i));
        }
        look();
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        if (TDocument* doc = app.GetDocManager()->GetCurrentDoc()) {
            TLabel* label = dynamic_cast<lumoDocument*>(doc)->GetLabel();
            auto* text = new TText(label, label->NextObjectId(), 1000, 1000);
            text->SetContents(TLumoContents("Kavex"), -1, -1);
            label->AddObject(text, false);
        }
        look();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        fwtest::Pump();
        look();
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();

    const auto has = [](const std::vector<std::string>& items, const char* text) {
        return std::find(items.begin(), items.end(), text) != items.end();
    };
    EXPECT_TRUE(has(edit, "&Lock")) << "Edit";
    EXPECT_TRUE(has(edit, "Select All &Of Kind")) << "Edit";
    EXPECT_TRUE(has(view, "Zoom &Out")) << "View";
    EXPECT_TRUE(has(view, "Fit &Label")) << "View";
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_FALSE(seen[i].zoomIn) << i;
        EXPECT_FALSE(seen[i].fitLabel) << i;
        EXPECT_FALSE(seen[i].selectTexts) << i;
        EXPECT_FALSE(seen[i].lock) << i;
        EXPECT_FALSE(seen[i].textTool) << i;
        EXPECT_FALSE(seen[i].print) << i;
        EXPECT_FALSE(seen[i].save) << i;
    }
    EXPECT_TRUE(seen[1].zoomIn);
    EXPECT_TRUE(seen[1].fitLabel);
    EXPECT_TRUE(seen[1].selectTexts);
    EXPECT_TRUE(seen[1].textTool);
    EXPECT_TRUE(seen[1].print);
}

// The Window pull-down lists every open window by its document's title: a
// label saved under a new name shows that name at once, a stock's window is
// listed too, and a closed window leaves the list.
TEST_F(DesignerStartup, TheWindowMenuListsLabelsAndStocksByTheirTitles)
{
    const std::string file = testsupport::HomePath("labels/price list.lbl");
    designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
        request.Path = file;
        return true;
    });
    lumoApp app;
    std::vector<std::string> afterNew, afterSave, withStock, afterClose;
    const auto windowItems = [] {
        const std::vector<std::string> titles = LBarsMenuTitles();
        for (size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == "&Window") {
                // The list follows the pull-down's own items, after a separator.
                std::vector<std::string> items = LBarsMenuItems(int(i));
                auto last = std::find(items.rbegin(), items.rend(), "-");
                return std::vector<std::string>(last.base(), items.end());
            }
        return std::vector<std::string>{"no Window pull-down"};
    };
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        afterNew = windowItems();
        main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
        fwtest::Pump();
        afterSave = windowItems();
        main->HandleMessage(WM_COMMAND, CM_FILENEWSTOCK, 0);
        fwtest::Pump();
        withStock = windowItems();
        // File Close closes the active window, the stock's.
        if (TDocument* doc = app.GetDocManager()->GetCurrentDoc())
            doc->SetDirty(false);
        main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
        fwtest::Pump();
        afterClose = windowItems();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        main->CloseWindow();
    });
    app.Run();
    designertest::SetDocFileDialogs(nullptr);
    EXPECT_EQ(afterNew, std::vector<std::string>{"&1 Untitled1"});
    EXPECT_EQ(afterSave, std::vector<std::string>{"&1 price list.lbl"});
    ASSERT_EQ(withStock.size(), 2u);
    EXPECT_EQ(withStock[0], "&1 price list.lbl");
    EXPECT_EQ(withStock[1].rfind("&2 ", 0), 0u) << withStock[1];
    EXPECT_EQ(afterClose, std::vector<std::string>{"&1 price list.lbl"});
}

// Five windows (four labels and a stock), a label made active through the
// Window menu, then Window > Tile, all with clicks: the Window menu ticks
// the active window, and only it.
TEST_F(DesignerStartup, AfterTileTheWindowMenuTicksTheActiveWindow)
{
    lumoApp app;
    std::vector<std::string> ticked;
    std::string active;
    bool tiled = false;
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        for (UINT command : {CM_FILENEW, CM_FILENEW, CM_FILENEW, CM_FILENEW, CM_FILENEWSTOCK}) {
            main->HandleMessage(WM_COMMAND, command, 0);
            fwtest::Pump();
        }
        // The Window pull-down opened with a click on the menu bar, and a
        // click on one of its items.
        const auto windowMenu = [&]() -> QMenu* {
            auto* bar = main->GetWidget()->findChild<QMenuBar*>();
            if (!bar)
                return nullptr;
            for (QAction* pull : bar->actions())
                if (pull->text() == QStringLiteral("&Window") && pull->menu()) {
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(pull).center());
                    fwtest::Pump();
                    return pull->menu();
                }
            return nullptr;
        };
        const auto choose = [&](const QString& text) {
            QMenu* menu = windowMenu();
            if (!menu)
                return false;
            for (QAction* item : menu->actions())
                if (item->text() == text) {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                    fwtest::Pump();
                    return true;
                }
            menu->hide();
            return false;
        };
        if (choose(QStringLiteral("&2 Untitled2")) && choose(QStringLiteral("&Tile"))) {
            tiled = true;
            if (QMenu* menu = windowMenu()) {
                for (QAction* item : menu->actions())
                    if (item->isCheckable() && item->isChecked())
                        ticked.push_back(item->text().toStdString());
                menu->hide();
            }
        }
        if (TMDIChild* child = app.GetMdiClient()->GetActiveMDIChild())
            active = child->GetWindowText();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        main->CloseWindow();
    });
    app.Run();
    ASSERT_TRUE(tiled) << "the Window menu offered no Untitled2 or Tile";
    EXPECT_EQ(active, "Untitled2");
    EXPECT_EQ(ticked, std::vector<std::string>{"&2 Untitled2"});
}

// The align bar's buttons align the selection of the active label: they
// are on while objects are selected and a click moves them.
TEST_F(DesignerStartup, TheAlignBarAlignsTheSelection)
{
    lumoApp app;
    bool enabled = false, triggered = false;
    RECT first{}, second{};
    TAfterStartup step([&] {
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        auto* doc = dynamic_cast<lumoDocument*>(app.GetDocManager()->GetCurrentDoc());
        if (doc) {
            TLabel* label = doc->GetLabel();
            auto* a = new TRectangle(label, label->NextObjectId(), 500, 500, 1000, 500, false, false, false);
            auto* b = new TRectangle(label, label->NextObjectId(), 2000, 1500, 1000, 500, false, false, false);
            label->AddObject(a, false);
            label->AddObject(b, false);
            label->SetObjectSelected(a, true);
            label->SetObjectSelected(b, true);
            for (int i = 0; i < 4; ++i)
                app.GetMainWindow()->IdleAction(0);
            enabled = LBarsCommandView(CM_ALIGNBAR_LEFTS).enabled;
            triggered = LBarsTrigger(CM_ALIGNBAR_LEFTS);
            fwtest::Pump();
            first = a->Rect;
            second = b->Rect;
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(triggered);
    EXPECT_EQ(first.left, second.left) << "left edges aligned";
}

TEST_F(DesignerStartup, ADamagedLabelOnTheCommandLineIsReportedAndLeftAsItWas)
{
    const std::string file = testsupport::HomePath("labels/damaged.lbl");
    const std::string bytes = "not a label file at all\x01\x02";
    testsupport::WriteFile(file, bytes);
    AnalyseCommandLine({"Design", file});
    lumoApp app;
    size_t children = 99;
    TAfterStartup step([&] {
        children = app.GetMdiClient()->GetChildrenInWindowOrder().size();
        app.GetMainWindow()->CloseWindow();
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(children, 0u);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("The label cannot be opened."), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadFile(file), bytes);
}

TEST_F(DesignerStartup, FileExitEndsTheProgramThroughItsClosingRules)
{
    lumoApp app;
    bool refusedWhilePrinting = false;
    TAfterStartup step([&] {
        CountPrintJobs(1);
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_EXIT, 0);
        refusedWhilePrinting = app.GetMainWindow() && app.GetMainWindow()->IsWindow();
        CountPrintJobs(-1);
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_EXIT, 0);
    });
    // A safety net: the test fails rather than hangs when Exit does nothing.
    bool closedBySafetyNet = false;
    TTestTimer safetyNet(3000, [&] {
        if (app.GetMainWindow() && app.GetMainWindow()->IsWindow()) {
            closedBySafetyNet = true;
            app.GetMainWindow()->CloseWindow();
        }
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(refusedWhilePrinting);
    EXPECT_FALSE(closedBySafetyNet);
}

TEST_F(DesignerStartup, ContextHelpThenAClickInTheBarsShowsHelpInsteadOfRunningTheCommand)
{
    lumoApp app;
    int docsAfterHelpClick = -1, docsAfterPlainClick = -1;
    bool modeAfter = true;
    TAfterStartup step([&] {
        QWidget* target = app.GetMdiClient()->GetWidget();
        target->setFocus();
        fwtest::KeyClick(target, Qt::Key_F1, Qt::ShiftModifier);
        fwtest::Pump();
        LBarsTrigger(CM_FILENEW);
        fwtest::Pump();
        docsAfterHelpClick = app.GetDocManager()->GetDocList().Count();
        modeAfter = app.ContextHelpMode;
        LBarsTrigger(CM_FILENEW);
        fwtest::Pump();
        docsAfterPlainClick = app.GetDocManager()->GetDocList().Count();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(docsAfterHelpClick, 0);
    EXPECT_FALSE(modeAfter);
    EXPECT_EQ(docsAfterPlainClick, 1);
}

TEST_F(DesignerStartup, WindowAndCloseCommandsWorkOnTheLabelWindows)
{
    lumoApp app;
    bool tiledSideBySide = false;
    size_t childrenAfterClose = 0;
    int viewsAfterClose = -1;
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        main->HandleMessage(WM_COMMAND, CM_TILECHILDREN, 0);
        fwtest::Pump();
        std::vector<TMDIChild*> children = app.GetMdiClient()->GetChildrenInWindowOrder();
        if (children.size() == 2) {
            RECT a = children[0]->GetWindowRect(), b = children[1]->GetWindowRect();
            tiledSideBySide = !children[0]->IsZoomed() && !children[1]->IsZoomed() &&
                              (a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);
        }
        // File Close closes the active label; its window goes with it.
        app.GetDocManager()->GetCurrentDoc()->SetDirty(false);
        main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
        fwtest::Pump();
        childrenAfterClose = app.GetMdiClient()->GetChildrenInWindowOrder().size();
        viewsAfterClose = app.GetMdiClient()->OpenViewCount;
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        main->CloseWindow();
    });
    app.Run();
    EXPECT_TRUE(tiledSideBySide);
    EXPECT_EQ(childrenAfterClose, 1u);
    EXPECT_EQ(viewsAfterClose, 1);
}

TEST_F(DesignerStartup, LabelsSavedForTheRestartManagerOpenAgainInTheNextRun)
{
    const std::string file = testsupport::HomePath("labels/kept.lbl");
    designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
        request.Path = file;
        return true;
    });
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
            fwtest::Pump();
            main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            app.GetDocManager()->GetCurrentDoc()->SetDirty(true);
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);  // an untitled one
            fwtest::Pump();
            // The session ends for the restart manager: nothing is asked.
            EXPECT_EQ(main->HandleMessage(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 1);
            main->CloseWindow();
        });
        app.Run();
    }
    designertest::SetDocFileDialogs(nullptr);

    AnalyseCommandLine({"Design", "/restartmanager"});
    std::vector<std::pair<std::string, bool>> reopened = NextStartReopens();
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0], (std::pair<std::string, bool>{"", false}));  // untitled and unchanged
    EXPECT_EQ(reopened[1], (std::pair<std::string, bool>{file, true}));
    EXPECT_FALSE(std::filesystem::exists(RestartManagerIniPath()));
}

// The desktop's session manager, standing in: what the designer tells it and
// whether it lets the designer ask the user.
class TTestSessionManager : public TSessionManagerRequest {
public:
    explicit TTestSessionManager(bool grants) : grants_(grants) {}
    bool AllowsInteraction() override { return grants_; }
    void Release() override {}
    void Cancel() override { ++cancelled; }
    void SetRestartCommand(const std::vector<std::string>& c) override { command = c; }
    void SetRestartHint(TRestartHint h) override { hint = h; }

    int cancelled = 0;
    std::vector<std::string> command;
    TRestartHint hint = TRestartHint::IfRunning;

private:
    bool grants_;
};

// The end of a session with the restart registered: the labels are kept
// without a question, the session manager gets the restart command, and the
// next start opens them again, also a normal start that nobody restarted.
TEST_F(DesignerStartup, ASessionEndKeepsTheLabelsForTheRestartAndANormalStartOpensThemAgain)
{
    PrepareCrashHandling();
    RemoveCrashHandler();
    const std::string file = testsupport::HomePath("labels/kept.lbl");
    designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
        request.Path = file;
        return true;
    });
    TTestSessionManager manager(true);
    bool mayEnd = false;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
            fwtest::Pump();
            main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            app.GetDocManager()->GetCurrentDoc()->SetDirty(true);
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);  // an untitled one
            fwtest::Pump();
            mayEnd = CommitSessionEnd(manager);
            main->CloseWindow();  // asks nothing: the labels are kept
        });
        app.Run();
    }
    designertest::SetDocFileDialogs(nullptr);
    UnregisterApplicationRestart();
    EXPECT_TRUE(mayEnd);
    EXPECT_EQ(manager.command, (std::vector<std::string>{ProgramFilePath(), "/restartmanager"}));
    EXPECT_EQ(manager.hint, TRestartHint::IfRunning);
    EXPECT_EQ(manager.cancelled, 0);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(RestartManagerIniPath()));

    AnalyseCommandLine({"Design"});
    std::vector<std::pair<std::string, bool>> reopened = NextStartReopens();
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0], (std::pair<std::string, bool>{"", false}));
    EXPECT_EQ(reopened[1], (std::pair<std::string, bool>{file, true}));
    EXPECT_FALSE(std::filesystem::exists(RestartManagerIniPath()));
    EXPECT_TRUE(boxes.empty());
}

// Without a restart the session end asks to save, as closing does: Cancel
// keeps the session, No lets it end; nothing is kept for a restart.
TEST_F(DesignerStartup, ASessionEndWithoutARestartAsksToSaveAsClosingDoes)
{
    UnregisterApplicationRestart();
    int answer = IDCANCEL;
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.emplace_back(box.text.begin(), box.text.end());
        return answer;
    });
    lumoApp app;
    TTestSessionManager cancelled(true), ended(true);
    bool firstMayEnd = true, secondMayEnd = false;
    size_t asked = 0;
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        app.GetDocManager()->GetCurrentDoc()->SetDirty(true);
        firstMayEnd = CommitSessionEnd(cancelled);
        asked = boxes.size();
        answer = IDNO;
        secondMayEnd = CommitSessionEnd(ended);
        main->CloseWindow();
    });
    app.Run();
    EXPECT_FALSE(firstMayEnd);
    EXPECT_EQ(cancelled.cancelled, 1);
    EXPECT_EQ(asked, 1u);
    EXPECT_TRUE(secondMayEnd);
    EXPECT_EQ(ended.cancelled, 0);
    EXPECT_EQ(cancelled.hint, TRestartHint::Never);
    EXPECT_FALSE(std::filesystem::exists(RestartManagerIniPath()));
}

// The help the build installs beside the program, taken away for a run that
// must find none: the program then has no HTML help library and its help
// files name files that are not there.
void ForgetInstalledHelp()
{
    delete HtmlHelpLibrary;
    HtmlHelpLibrary = nullptr;
    const std::string missing = testsupport::HomePath("no-help") + "/kdENG";
    std::snprintf(HtmlHelpFileName, sizeof HtmlHelpFileName, "%s.chm", missing.c_str());
    std::snprintf(WinHelpFileName, sizeof WinHelpFileName, "%s.hlp", missing.c_str());
}

// F1 and the help commands without a help file say so, naming the file.
TEST_F(DesignerStartup, HelpWithoutItsFileSaysSo)
{
    lumoApp app;
    TAfterStartup step([&] {
        ForgetInstalledHelp();
        MSG f1{};
        f1.message = WM_KEYDOWN;
        f1.wParam = VK_F1;
        app.ProcessAppMsg(f1);
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_HELPCONTENTS, 0);
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_HELPINDEX, 0);
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::string& text : boxes) {
        EXPECT_NE(text.find("help file cannot be found"), std::string::npos) << text;
        EXPECT_NE(text.find(HtmlHelpFileName), std::string::npos) << text;
    }
    EXPECT_FALSE(app.HelpUsed);
}

// A silent run shows no box at all: F1 without a help file goes to the run
// log and the last-error record.
TEST_F(DesignerStartup, ASilentRunShowsNoBoxAndLogsTheMessage)
{
    AnalyseCommandLine({"Design", "-silent"});
    logFile = SwitchRunLogOn(Home());
    LastErrorNumber = 0;
    {
        lumoApp app;
        bool silentMode = false;
        TAfterStartup step([&] {
            silentMode = SilentMode;
            ForgetInstalledHelp();
            MSG f1{};
            f1.message = WM_KEYDOWN;
            f1.wParam = VK_F1;
            app.ProcessAppMsg(f1);
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
        EXPECT_TRUE(silentMode);
    }
    EXPECT_FALSE(SilentMode);  // the run switched it off again at its end
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(LastErrorNumber, SilentMessageBoxNumber);
    EXPECT_NE(LastErrorText.find("help file cannot be found"), std::string::npos);
    EXPECT_NE(ReadFile(logFile).find("Message not shown (silent run): KavexDesigner Help: Help is not available"),
              std::string::npos);
    DeskTop.Silent = false;
    LastErrorNumber = 0;
}

TEST_F(DesignerStartup, TheLanguageCommandOpensTheLanguageDialogOrItsHelp)
{
    int languageDialogs = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        languageDialogs += dynamic_cast<TLangDialog*>(&dialog) != nullptr;
        return IDCANCEL;
    });
    lumoApp app;
    int afterMenu = -1, afterHelp = -1;
    TAfterStartup step([&] {
        EXPECT_TRUE(LBarsTrigger(CM_LANGUAGE));
        fwtest::Pump();
        afterMenu = languageDialogs;
        HelpPending = true;
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_LANGUAGE, 0);
        afterHelp = languageDialogs;
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(afterMenu, 1);
    EXPECT_EQ(afterHelp, 1);
    EXPECT_FALSE(HelpPending);
}

TEST_F(DesignerStartup, SettingChangesRecheckPrintersOrReachTheViews)
{
    lumoApp app;
    uint8_t printerMark = 0;
    std::vector<std::string> seen;
    TAfterStartup step([&] {
        app.GetDocManager()->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        lumoClient* client = app.GetMdiClient();
        app.EvWinIniChange("Devices");
        printerMark = client->PrinterChanged;
        app.EvWinIniChange("intl");
        app.CmClearCaches();
        for (TWindow* view : client->GetViews())
            if (auto* label = dynamic_cast<lumoView*>(view))
                seen = label->GetSettingChanges();
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(printerMark, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"intl", "clear cache"}));
}

// ---------------------------------------------------------------- language choice
struct LanguageCase {
    const char* name;
    const char* currentModule;
    const char* code;
    int expectedIndex;
    const char* expectedModule;
    bool found;  // a module has the code (or none was asked for)
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, PicksTheModule)
{
    const LanguageCase& c = GetParam();
    DeskTop.LanguageCount = 2;
    DeskTop.LanguageModules[0] = "RESENG.DLL";
    DeskTop.LanguageModules[1] = "RESDEU.DLL";
    DeskTop.CurrentModule = c.currentModule;
    DeskTop.CurrentLanguage = 1;
    EXPECT_EQ(ChooseLanguage(c.code), c.found);
    EXPECT_EQ(DeskTop.CurrentLanguage, c.expectedIndex);
    EXPECT_EQ(DeskTop.CurrentModule, c.expectedModule);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageChoice,
    ::testing::Values(LanguageCase{"CodeWinsOverCurrentModule", "RESENG.DLL", "DEU", 2, "RESDEU.DLL", true},
                      LanguageCase{"CodeMatchingNothingKeepsCurrent", "RESDEU.DLL", "XYZ", 2, "RESDEU.DLL", false},
                      LanguageCase{"NoCodeCaseIgnored", "resdeu.dll", "", 2, "RESDEU.DLL", true},
                      LanguageCase{"UnknownCurrentTakesFirst", "RESFRA.DLL", "", 1, "RESENG.DLL", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- help keys
TEST_F(DesignerStartup, ShiftF1ThenACommandShowsItsHelpInsteadOfRunningIt)
{
    lumoApp app;
    MSG keyDown;
    keyDown.message = WM_KEYDOWN;
    keyDown.wParam = VK_F1;
    SetKeyStateForTest(VK_SHIFT, true);
    EXPECT_TRUE(app.ProcessAppMsg(keyDown));
    SetKeyStateForTest(VK_SHIFT, false);
    EXPECT_TRUE(app.ContextHelpMode);

    HelpPending = true;
    MSG command;
    command.message = WM_COMMAND;
    command.wParam = CM_TOOL_TEXT;
    EXPECT_TRUE(app.ProcessAppMsg(command));
    EXPECT_FALSE(app.ContextHelpMode);
    EXPECT_FALSE(HelpPending);

    // Shift+F1, then Esc: the mode ends and nothing more is consumed.
    SetKeyStateForTest(VK_SHIFT, true);
    app.ProcessAppMsg(keyDown);
    SetKeyStateForTest(VK_SHIFT, false);
    MSG escape;
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    EXPECT_TRUE(app.ProcessAppMsg(escape));
    EXPECT_FALSE(app.ContextHelpMode);
    EXPECT_FALSE(app.ProcessAppMsg(escape));
    EXPECT_FALSE(app.ProcessAppMsg(command));
}

// A field of a dialog that takes typed keys (the first edit or list found,
// on the pages too), else the dialog itself.
QWidget* KeyboardTarget(TWindow& dialog)
{
    std::function<TWindow*(TWindow&)> find = [&](TWindow& w) -> TWindow* {
        for (TWindow* child : w.GetChildren()) {
            if ((dynamic_cast<TEdit*>(child) || dynamic_cast<TListBox*>(child)) && child->GetWidget())
                return child;
            if (TWindow* inner = find(*child))
                return inner;
        }
        return nullptr;
    };
    TWindow* field = find(dialog);
    return field ? field->GetWidget() : dialog.GetWidget();
}

// Closes every document unasked, then the main window, which ends the run.
void CloseEverything(lumoApp& app)
{
    while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
        doc->SetDirty(false);
        app.GetDocManager()->CloseDoc(*doc);
    }
    app.GetMainWindow()->CloseWindow();
}

// The file and section a help page's URL names ("label-wizard.html#printer").
std::string HelpPageOf(const std::string& url)
{
    const QUrl page(QString::fromStdString(url));
    std::string name = page.fileName().toStdString();
    if (page.hasFragment())
        name += "#" + page.fragment().toStdString();
    return name;
}

// The keys as a user presses them: F1 over the main window, in a wizard and
// in dialogs (one with help of its own, one without), the dialog's Help
// button, Shift+F1 followed by a click on a tool-bar button, and F1 on a
// highlighted item of an open menu; each opens the help's page for where it
// was pressed, from the help beside the program.
TEST_F(DesignerStartup, F1OpensTheHelpOfTheMainWindowOfAWizardAndOfADialog)
{
    std::vector<std::string> opened;
    SetHelpOpener([&](const std::string& url) {
        opened.push_back(HelpPageOf(url));
        return true;
    });
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        fwtest::KeyClick(KeyboardTarget(dialog), Qt::Key_F1);
        if (dynamic_cast<TLangDialog*>(&dialog))
            if (auto* help = dynamic_cast<TButton*>(dialog.GetDlgItem(IDHELP)))
                help->Click();
        return IDCANCEL;
    });
    lumoApp app;
    std::vector<std::string> mainWindow, wizard, zoom, language, contextHelp, menuItem;
    bool helpBeside = false;
    int docsBeforeMenu = -1, docsAfterMenu = -1;
    bool modeAfterMenu = true;
    // A command as a menu item or a button sends it: posted to the frame.
    auto choose = [&app](UINT command) {
        ::PostMessage(app.GetMainWindow()->GetHandle(), WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
        fwtest::Pump();
    };
    TAfterStartup step([&] {
        helpBeside = HtmlHelpLibrary && std::string(HtmlHelpFileName) == ProgramFolder() + "/kdENG.chm";
        // The open wizard of the start took F1 already (its page is checked
        // with the other wizards').
        opened.clear();
        QWidget* client = app.GetMdiClient()->GetWidget();
        client->setFocus();
        fwtest::KeyClick(client, Qt::Key_F1);
        mainWindow.swap(opened);

        app.GetDocManager()->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        opened.clear();
        choose(CM_LABELSETUP);
        wizard.swap(opened);
        choose(CM_ZOOMDIALOG);
        zoom.swap(opened);
        choose(CM_LANGUAGE);
        language.swap(opened);

        client->setFocus();
        fwtest::KeyClick(client, Qt::Key_F1, Qt::ShiftModifier);
        LBarsTrigger(CM_FILENEW);
        fwtest::Pump();
        contextHelp.swap(opened);

        // The File menu open, New highlighted, F1.
        QMenu* file = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->title() == "&File")
                file = menu;
        ASSERT_NE(file, nullptr);
        file->popup(QPoint(10, 10));
        fwtest::Pump();
        for (QAction* item : file->actions())
            if (item->data().toUInt() == CM_FILENEW)
                file->setActiveAction(item);
        docsBeforeMenu = app.GetDocManager()->GetDocList().Count();
        fwtest::KeyClick(file, Qt::Key_F1);
        fwtest::Pump();
        docsAfterMenu = app.GetDocManager()->GetDocList().Count();
        modeAfterMenu = app.ContextHelpMode || HelpPending;
        menuItem.swap(opened);

        CloseEverything(app);
    });
    app.Run();
    SetHelpOpener(nullptr);
    EXPECT_TRUE(helpBeside);
    EXPECT_EQ(mainWindow, std::vector<std::string>{"index.html"});
    ASSERT_EQ(wizard.size(), 1u);
    EXPECT_EQ(wizard[0].rfind("label-wizard.html#", 0), 0u) << wizard[0];
    EXPECT_EQ(zoom, std::vector<std::string>{"zoom-dialog.html"});
    EXPECT_EQ(language, (std::vector<std::string>{"language.html", "language.html"}));
    EXPECT_EQ(contextHelp, std::vector<std::string>{"file-new.html"});
    EXPECT_EQ(menuItem, std::vector<std::string>{"file-new.html"});
    EXPECT_EQ(docsAfterMenu, docsBeforeMenu) << "the command did not run";
    EXPECT_FALSE(modeAfterMenu);
    EXPECT_TRUE(boxes.empty());
}

// The printer dialogs as a user meets them: F1 in each, then its Help
// button, open the dialog's own page: Printer Setup (and the printer's
// Properties opened from it), the driver's Printer Properties, Install and
// Uninstall Printer, and the export targets.
TEST_F(DesignerStartup, F1AndHelpInThePrinterDialogsOpenTheirOwnPages)
{
    std::vector<std::string> opened;
    SetHelpOpener([&](const std::string& url) {
        opened.push_back(HelpPageOf(url));
        return true;
    });
    std::vector<std::string> dialogs;  // their captions, in the order they ran
    std::function<int(TDialog&)> press = [&](TDialog& dialog) {
        dialogs.push_back(dialog.GetCaption());
        fwtest::KeyClick(KeyboardTarget(dialog), Qt::Key_F1);
        if (auto* help = dynamic_cast<TButton*>(dialog.GetDlgItem(IDHELP)))
            help->Click();
        // Printer Setup's Properties opens the driver's dialog over it.
        if (dynamic_cast<TPrintDialog*>(&dialog))
            if (auto* properties = dynamic_cast<TButton*>(dialog.GetDlgItem(TPrintDialog::IdProperties)))
                properties->Click();
        return IDCANCEL;
    };
    TDialog::SetExecuteHook(press);
    lumoApp app;
    std::map<std::string, std::vector<std::string>> pages;
    auto choose = [&app](UINT command) {
        ::PostMessage(app.GetMainWindow()->GetHandle(), WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
        fwtest::Pump();
    };
    TAfterStartup step([&] {
        app.GetDocManager()->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc);
        fwtest::Pump();
        for (const auto& [name, command] : std::vector<std::pair<std::string, UINT>>{
                 {"setup", CM_PRINTERSETUP},
                 {"properties", CM_PRINTERPROPERTIES},
                 {"install", CM_INSTALLPRINTER},
                 {"uninstall", CM_UNINSTALLPRINTER}}) {
            opened.clear();
            choose(command);
            pages[name].swap(opened);
        }
        TAdvancedExport targets(app.GetMdiClient());
        targets.Execute();
        pages["export"].swap(opened);

        CloseEverything(app);
    });
    app.Run();
    SetHelpOpener(nullptr);
    const std::string setup = "printer-setup.html", properties = "printer-properties.html";
    EXPECT_EQ(pages["setup"], (std::vector<std::string>{setup, setup, properties, properties}));
    EXPECT_EQ(pages["properties"], (std::vector<std::string>{properties, properties}));
    EXPECT_EQ(pages["install"], (std::vector<std::string>{"tools-install-printer.html", "tools-install-printer.html"}));
    EXPECT_EQ(pages["uninstall"],
              (std::vector<std::string>{"tools-uninstall-printer.html", "tools-uninstall-printer.html"}));
    EXPECT_EQ(pages["export"], (std::vector<std::string>{"export-variables.html", "export-variables.html"}));
    // After the start's open wizard and the new label's setup.
    const std::vector<std::string> printerDialogs{"Printer Setup", "Properties of Kavex Virtual Printer",
                                                  "Properties of Kavex Virtual Printer", "Install Printer",
                                                  "Uninstall Printer", "Export"};
    ASSERT_GE(dialogs.size(), printerDialogs.size());
    EXPECT_EQ(std::vector<std::string>(dialogs.end() - long(printerDialogs.size()), dialogs.end()), printerDialogs);
    EXPECT_TRUE(boxes.empty());
}

// Help > Index chosen in the menu (the Help menu open, Index highlighted,
// Enter): the help window shows the index of the contents page at its top,
// where Help > Contents shows the contents from their start.
TEST_F(DesignerStartup, HelpIndexShowsTheIndexAndContentsTheirStart)
{
    // The help window as a display would show it.
    SetHelpOpener([](const std::string& url) { return ShowHelpPage(url); });
    lumoApp app;
    std::map<UINT, std::string> urls, topLines;
    std::map<UINT, int> scrolled;
    TAfterStartup step([&] {
        QMenu* help = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->title() == "&Help")
                help = menu;
        ASSERT_NE(help, nullptr);
        for (UINT command : {CM_HELPINDEX, CM_HELPCONTENTS}) {
            help->popup(QPoint(10, 10));
            fwtest::Pump();
            for (QAction* item : help->actions())
                if (item->data().toUInt() == command)
                    help->setActiveAction(item);
            fwtest::KeyClick(help, Qt::Key_Return);
            fwtest::Pump();
            urls[command] = HelpPageOf(HelpViewerState().url);
            if (QWidget* window = HelpViewerWidget()) {
                auto* browser = window->findChild<QTextBrowser*>();
                fwtest::PumpUntil([&] { return browser->verticalScrollBar()->value() > 0 || command == CM_HELPCONTENTS; });
                scrolled[command] = browser->verticalScrollBar()->value();
                topLines[command] = browser->cursorForPosition(QPoint(4, 4)).block().text().toStdString();
            }
        }
        CloseHelpViewer();
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    SetHelpOpener(nullptr);
    EXPECT_EQ(urls[CM_HELPINDEX], "index.html#index");
    EXPECT_GT(scrolled[CM_HELPINDEX], 0);
    EXPECT_EQ(topLines[CM_HELPINDEX], "Index");
    EXPECT_EQ(urls[CM_HELPCONTENTS], "index.html");
    EXPECT_EQ(scrolled[CM_HELPCONTENTS], 0);
    EXPECT_TRUE(boxes.empty());
}

// Every command that the menus, the bars and the context menus show finds a
// page of its own in the help beside the program.
TEST_F(DesignerStartup, EveryCommandOfTheMenusAndBarsHasAHelpPage)
{
    lumoApp app;
    std::set<UINT> ids;
    TAfterStartup step([&] {
        for (UINT id : LBarsShownCommands())
            ids.insert(id);
        // The context menus of the label window and of the text boxes.
        std::function<void(const std::string&)> walk = [&](const std::string& section) {
            const auto* entries = CurrentLanguageModule ? CurrentLanguageModule->FindSection(section) : nullptr;
            ASSERT_NE(entries, nullptr) << section;
            for (const auto& [key, value] : *entries) {
                if (key.rfind("POPUP ", 0) == 0)
                    walk(key.substr(6));
                else if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    ids.insert(UINT(std::stoul(key)));
            }
        };
        for (const char* menu : {"MENU 650", "MENU 651", "MENU 652", "MENU 32405", "MENU 654"})
            walk(menu);
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_GT(ids.size(), 100u);
    EXPECT_TRUE(ids.count(CM_FILENEW) && ids.count(CM_TEXTBAR_BOLD) && ids.count(CM_ALIGNBAR_TOPS) &&
                ids.count(CM_OBJECTPROPERTIES));
    for (UINT id : ids)
        EXPECT_EQ(helptest::PageFault(id), "") << "command " << id;
}

}  // namespace

namespace {

// The 1-based position, in a dialog's filter text ("description|pattern|…"),
// of the pattern naming an extension.
int FilterIndexOf(const std::string& filter, const std::string& extension)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    for (size_t i = 1; i < parts.size(); i += 2)
        if (parts[i].find("*." + extension) != std::string::npos)
            return int(i / 2) + 1;
    return 0;
}

// The document file dialogs answer target (as it stands at each dialog), in
// the file form of its extension.
void AnswerFileDialogsWith(const std::string& target)
{
    designertest::SetDocFileDialogs([&target](TDocFileDialogRequest& request) {
        request.Path = target;
        request.FilterIndex = FilterIndexOf(request.Filter, std::filesystem::path(target).extension().string().substr(1));
        return request.FilterIndex > 0;
    });
}

std::vector<uint32_t> TypesOf(const TLabel& label)
{
    std::vector<uint32_t> types;
    for (const TObject* object : label.GetObjects())
        types.push_back(object->Type);
    std::sort(types.begin(), types.end());
    return types;
}

} // namespace

// A user draws a box, a text, a picture and a barcode, saves the label,
// closes it, opens it again from the recent-file list, and saves it as a
// text label and then as a stock.
TEST_F(DesignerStartup, ALabelDrawnSavedClosedAndReopenedFromTheRecentListKeepsItsObjects)
{
    const std::string folder = testsupport::HomePath("labels");
    const std::string picture = testsupport::HomePath("pictures/logo.bmp");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "BMP"));
    ldibl::SetPictureChooser([&](const ldibl::OpenRequest&, std::string* chosen) {
        *chosen = picture;
        return true;
    });
    const bool savedOse = DeskTop.DefaultOSE;
    const bool savedLbt = DeskTop.EnableLBTFiles;
    std::string target;
    AnswerFileDialogsWith(target);

    const std::vector<uint32_t> drawn = {ObjectText, ObjectBox, ObjectPicture, ObjectBarcode};
    std::vector<uint32_t> made, reopened, fromText;
    bool reopenedFromFile = false, stock = false, stockEmpty = false;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager* manager = app.GetDocManager();
            // From here on every wizard is accepted; texts are made by their
            // wizard, keeping a fixed text.
            TDialog::SetExecuteHook([](TDialog& dialog) {
                testsupport::AnswerTextWizardWithFixedText(dialog);
                testsupport::AnswerBarcodeWizardWithFixedContents(dialog);
                return IDOK;
            });
            // The preferences the start-up read: text labels may be written.
            DeskTop.DefaultOSE = false;
            DeskTop.EnableLBTFiles = true;
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
            fwtest::Pump();
            auto* doc = dynamic_cast<lumoDocument*>(manager->GetCurrentDoc());
            ASSERT_NE(doc, nullptr);
            TLabel* label = doc->GetLabel();
            // The text, picture and barcode by their tools; then a box around
            // the text, through the box wizard.
            int x = 20;
            for (uint32_t type : {ObjectText, ObjectPicture, ObjectBarcode}) {
                EXPECT_EQ(TLabelEditor(*label).CreateObject(type, POINT{x, 20}, 0, 0), 0) << type;
                x += 60;
            }
            for (TObject* object : label->GetObjects())
                label->SetObjectSelected(object, object->Type == ObjectText);
            EXPECT_EQ(TLabelEditor(*label).CreateObject(ObjectBox, POINT{20, 20}, TLabelEditor::CreateNoSizing, 0), 0);
            made = TypesOf(*label);

            target = folder + "/drawn.lbl";
            main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            fwtest::Pump();
            main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
            fwtest::Pump();
            EXPECT_EQ(manager->GetDocList().Count(), 0);

            // The most recent entry of the list is the saved label.
            app.CmRecentFile(0, 0);
            fwtest::Pump();
            if (auto* again = dynamic_cast<lumoDocument*>(manager->GetCurrentDoc())) {
                reopenedFromFile = again->GetDocPath() && std::string(again->GetDocPath()) == target;
                reopened = TypesOf(*again->GetLabel());
            }

            target = folder + "/drawn.lbt";
            main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            fwtest::Pump();
            target = folder + "/drawn.stk";
            main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            fwtest::Pump();
            if (auto* now = dynamic_cast<TStockDocument*>(manager->GetCurrentDoc())) {
                stock = true;
                stockEmpty = now->GetLabel()->GetObjects().empty();
            }
            while (TDocument* open = manager->GetDocList().Next(nullptr)) {
                open->SetDirty(false);
                manager->CloseDoc(*open);
            }
            // The text label opens with every object.
            const std::string textFile = folder + "/drawn.lbt";
            if (auto* text = dynamic_cast<lumoDocument*>(
                    manager->CreateDoc(TextLabelTemplate(), textFile.c_str(), nullptr, 0))) {
                fromText = TypesOf(*text->GetLabel());
                manager->CloseDoc(*text);
            }
            main->CloseWindow();
        });
        app.Run();
    }
    designertest::SetDocFileDialogs(nullptr);
    ldibl::SetPictureChooser(nullptr);
    DeskTop.DefaultOSE = savedOse;
    DeskTop.EnableLBTFiles = savedLbt;

    std::vector<uint32_t> expected = drawn;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(reopenedFromFile);
    EXPECT_EQ(reopened, expected);
    EXPECT_EQ(fromText, expected);
    EXPECT_TRUE(stock);
    EXPECT_TRUE(stockEmpty);
    for (const char* name : {"drawn.lbl", "drawn.lbt", "drawn.stk"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A save opens no other window: Save As of a label opened with File > Open,
// into either file form, whether the document stays or gives its label to a
// new document of the other form (a text label saved as a label file opened
// the label setup, as a new label does). Names hold any character this
// system allows, and each opens and saves under its very name.
TEST_F(DesignerStartup, SaveAsOpensNoOtherWindow)
{
    const std::string folder = testsupport::HomePath("labels");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", folder + "/example.lbt");
    const bool savedLbt = DeskTop.EnableLBTFiles;
    std::string target;
    AnswerFileDialogsWith(target);
    struct TCase {
        const char* opened;
        const char* savedAs;
    };
    const TCase cases[] = {
        {"example.lbt", "Größe aus Text.lbl"},
        {"Größe aus Text.lbl", "zweite Größe.lbl"},
        {"zweite Größe.lbl", "wieder Text.lbt"},
        // Every character this system allows in a name.
        {"wieder Text.lbt", "what? *all* a?b*c[1].lbl"},
        {"what? *all* a?b*c[1].lbl", "say \"cheese\" <now>|: #1 100%.lbt"},
        {"say \"cheese\" <now>|: #1 100%.lbt", " lead. 50% off\t%s%n\ntwo lines. .lbl"},
    };
    std::vector<std::string> shown;
    std::vector<std::string> titles;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager* manager = app.GetDocManager();
            DeskTop.EnableLBTFiles = true;
            TDialog::SetExecuteHook([&](TDialog& dialog) {
                shown.push_back(typeid(dialog).name());
                return IDCANCEL;
            });
            for (const TCase& c : cases) {
                // File > Open, the file chosen in the dialog.
                target = folder + "/" + c.opened;
                main->HandleMessage(WM_COMMAND, CM_FILEOPEN, 0);
                fwtest::Pump();
                TDocument* opened = manager->GetCurrentDoc();
                ASSERT_NE(opened, nullptr) << c.opened;
                ASSERT_NE(opened->GetDocPath(), nullptr) << c.opened;
                EXPECT_EQ(std::string(opened->GetDocPath()), target);
                TMessageQueue::Instance().DeliverAll();
                target = folder + "/" + c.savedAs;
                main->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
                for (int i = 0; i < 3; ++i) {
                    fwtest::Pump();
                    TMessageQueue::Instance().DeliverAll();
                }
                EXPECT_TRUE(std::filesystem::exists(target)) << c.savedAs;
                TDocument* current = manager->GetCurrentDoc();
                ASSERT_NE(current, nullptr) << c.savedAs;
                EXPECT_EQ(current->GetDocPath() ? std::string(current->GetDocPath()) : std::string(), target);
                while (TDocument* open = manager->GetDocList().Next(nullptr)) {
                    open->SetDirty(false);
                    manager->CloseDoc(*open);
                }
                fwtest::Pump();
            }
            TDialog::SetExecuteHook(nullptr);
            main->CloseWindow();
        });
        app.Run();
    }
    designertest::SetDocFileDialogs(nullptr);
    DeskTop.EnableLBTFiles = savedLbt;
    EXPECT_TRUE(shown.empty()) << testing::PrintToString(shown);
}

// A process that has ended: its id is free (unless taken again meanwhile).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A save removes in its folder what saves and prints of processes that no
// longer run left there, the temporaries "<file>.tmp<process>-<n>" and
// "<picture>.part-<process>-<job>", and nothing else: not a name of another
// form, not a temporary of a running process, not one in another folder.
TEST_F(DesignerStartup, SaveRemovesTheTemporariesThatEndedProcessesLeftInItsFolder)
{
    namespace fs = std::filesystem;
    const std::string folder = testsupport::HomePath("left");
    const std::string elsewhere = testsupport::HomePath("left elsewhere");
    for (const std::string& f : {folder, elsewhere}) {
        fs::remove_all(f);
        fs::create_directories(f);
    }
    fs::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", folder + "/example.lbt");
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"saved.lbl.tmp" + ended + "-0", true},
        {"older label.lbl.tmp" + ended + "-12", true},
        {"out-3.png.part-" + ended + "-1", true},
        {"saved.lbl.tmp" + running + "-0", false},
        {"saved.lbl.tmp" + ended, false},
        {"saved.lbl.tmp" + ended + "-", false},
        {"saved.lbl.tmp" + ended + "-0.bak", false},
        {"saved.lbl.tmp-" + ended + "-0", false},
        {"saved.lbl.TMP" + ended + "-0", false},
        {"saved.lbl.part" + ended + "-0", false},
        {"saved.lbl.tmp0" + ended + "-0", false},
        {"saved.lbl.tmpx" + ended + "-0", false},
        {".tmp" + ended + "-0", false},
    };
    for (const auto& c : cases)
        testsupport::WriteFile(folder + "/" + c.name, "kept");
    testsupport::WriteFile(elsewhere + "/" + cases[0].name, "kept");
    std::string target;
    AnswerFileDialogsWith(target);
    {
        lumoApp app;
        TAfterStartup step([&] {
            lumoDocManager* manager = app.GetDocManager();
            if (!manager->CreateDoc(TextLabelTemplate(), (folder + "/example.lbt").c_str(), nullptr, 0)) {
                ADD_FAILURE() << "example.lbt does not open";
                app.GetMainWindow()->CloseWindow();
                return;
            }
            fwtest::Pump();
            TMessageQueue::Instance().DeliverAll();
            target = folder + "/saved.lbl";
            app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
            for (int i = 0; i < 3; ++i) {
                fwtest::Pump();
                TMessageQueue::Instance().DeliverAll();
            }
            while (TDocument* open = manager->GetDocList().Next(nullptr)) {
                open->SetDirty(false);
                manager->CloseDoc(*open);
            }
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
    }
    designertest::SetDocFileDialogs(nullptr);
    EXPECT_TRUE(fs::exists(folder + "/saved.lbl"));
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(elsewhere + "/" + cases[0].name));
}

// The label model reaches the program's windows through its document
// manager, which the program makes with them: every label of the program's
// documents has them, from the start-up on.
TEST_F(DesignerStartup, TheStartUpSetsEveryHookOfTheLabelIntoItsWindows)
{
    TLabelWindows* managerWindows = nullptr;
    TLabelWindows* labelWindows = nullptr;
    HWND routeMain = nullptr, mainHandle = nullptr, routeChild = nullptr, activeChild = nullptr;
    std::vector<std::string> emptyHostCalls;
    TLabelDocManager* hostManager = nullptr;
    std::string goodiesText, expectedGoodiesText, dialogTitle, expectedDialogTitle;
    {
        lumoApp app;
        TAfterStartup step([&] {
            lumoDocManager* manager = app.GetDocManager();
            managerWindows = manager->Windows();
            // The command executor was made with every call of the running
            // application.
            TCommandHost& host = app.GetCommandExecutor().Host();
            const std::pair<const char*, bool> calls[] = {
                {"DocManager", bool(host.DocManager)},
                {"ActiveDocument", bool(host.ActiveDocument)},
                {"CloseMainWindow", bool(host.CloseMainWindow)},
                {"ProcessMessages", bool(host.ProcessMessages)},
                {"RunImportConverter", bool(host.RunImportConverter)},
                {"MessageBox", bool(host.MessageBox)},
                {"SendMainCommand", bool(host.SendMainCommand)},
                {"LabelChanged", bool(host.LabelChanged)}};
            for (const auto& [name, set] : calls)
                if (!set)
                    emptyHostCalls.push_back(name);
            hostManager = host.DocManager ? host.DocManager() : nullptr;
            EXPECT_EQ(hostManager, static_cast<TLabelDocManager*>(manager));
            // The dialogs of the framework and of the components read their
            // texts from the language module.
            ASSERT_NE(CurrentLanguageModule, nullptr);
            const std::string* caption = CurrentLanguageModule->FindString(TextLanguageCaption);
            ASSERT_NE(caption, nullptr);
            goodiesText = LoadGoodiesString(TextLanguageCaption);
            expectedGoodiesText = Utf8ToAnsi(*caption);
            TDialog dialog(app.GetMainWindow(), DialogLanguage);
            dialog.Create();
            dialogTitle = dialog.GetWindowText();
            expectedDialogTitle = Utf8ToAnsi(CurrentLanguageModule->FindValue("DIALOG 26", "Title"));
            dialog.Destroy();
            TDocument* doc = manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView);
            if (auto* label = doc ? dynamic_cast<lumoDocument*>(doc)->GetLabel() : nullptr)
                labelWindows = label->Windows();
            if (doc)
                manager->CloseDoc(*doc);
            // The message route stands with the application's windows: a
            // message without an owner is shown over the main window, and the
            // label window that was active is given the activation back.
            app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
            fwtest::Pump();
            if (const TMessageRoute* route = TMessageRoute::Standing()) {
                routeMain = route->Windows().MainWindow();
                routeChild = route->Windows().ActiveMdiChild();
            }
            mainHandle = app.GetMainWindowHandle();
            TMDIChild* child = app.GetMdiClient() ? app.GetMdiClient()->GetActiveMDIChild() : nullptr;
            activeChild = child ? child->GetHandle() : nullptr;
            if (auto* current = app.GetDocManager()->GetCurrentDoc()) {
                current->SetDirty(false);
                app.GetDocManager()->CloseDoc(*current);
            }
            app.GetMainWindow()->CloseWindow();
        });
        EXPECT_EQ(app.Run(), 0);
    }
    EXPECT_EQ(managerWindows, &ProgramLabelWindows());
    EXPECT_EQ(labelWindows, &ProgramLabelWindows());
    EXPECT_EQ(emptyHostCalls, std::vector<std::string>{});
    EXPECT_NE(hostManager, nullptr);
    EXPECT_FALSE(expectedGoodiesText.empty());
    EXPECT_EQ(goodiesText, expectedGoodiesText);
    EXPECT_FALSE(expectedDialogTitle.empty());
    EXPECT_EQ(dialogTitle, expectedDialogTitle);
    ASSERT_NE(mainHandle, nullptr);
    EXPECT_EQ(routeMain, mainHandle);
    ASSERT_NE(activeChild, nullptr);
    EXPECT_EQ(routeChild, activeChild);
    // The route goes with the application.
    EXPECT_EQ(TMessageRoute::Standing(), nullptr);
    for (const std::string& l : LogLines(logFile))
        EXPECT_EQ(l.find("without windows"), std::string::npos) << l;
}

// The text bar's colour button shows the colour of what the user selects in
// the label with the mouse: one box's colour, the split swatch for boxes of
// two colours. The label tells the bars through the windows its document's
// manager was made with.
TEST_F(DesignerStartup, TheColourButtonShowsTheColourOfTheSelectionClicked)
{
    struct TSeen {
        std::string tip;
        QRgb corner, lower;
    };
    std::vector<TSeen> seen;
    lumoApp app;
    TAfterStartup step([&] {
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        auto* doc = dynamic_cast<lumoDocument*>(app.GetDocManager()->GetCurrentDoc());
        auto* view = doc ? dynamic_cast<lumoView*>(doc->GetViewList()) : nullptr;
        QToolButton* button = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->menu() && b->toolTip().startsWith("Colour"))
                button = b;
        if (view && button) {
            TLabel* label = doc->GetLabel();
            const auto box = [&](RECT r, COLORREF color) {
                auto* b = new TRectangle(label, label->NextObjectId());
                b->Type = ObjectBox;
                b->Rect = r;
                b->Color = TColor(color);
                label->AddObject(b, false);
            };
            box(RECT{500, 500, 1500, 1000}, RGB(200, 0, 0));
            box(RECT{2000, 500, 3000, 1000}, RGB(0, 0, 200));
            view->Invalidate(true);
            fwtest::Pump();
            QWidget* w = view->GetClientWidget();
            const auto at = [&](int x, int y) {
                const RECT d = label->LabelToDeviceRect(RECT{x, y, x, y});
                const POINT offset = view->GetScrollOffset();
                return QPoint(d.left - offset.x, d.top - offset.y);
            };
            const auto look = [&] {
                fwtest::Pump();
                const QImage swatch = button->icon().pixmap(16, 16).toImage();
                seen.push_back({button->toolTip().toStdString(), swatch.pixel(3, 3), swatch.pixel(12, 12)});
            };
            // A box is taken at its edges.
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(520, 750));
            look();
            // A band around both boxes.
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at(300, 300));
            QTest::mouseMove(w, at(2000, 900));
            QTest::mouseMove(w, at(3300, 1300));
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at(3300, 1300));
            look();
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(1750, 750));
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(2020, 750));
            look();
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    ASSERT_EQ(seen.size(), 3u) << "a label view and the colour button";
    EXPECT_EQ(seen[0].tip, "Colour");
    EXPECT_EQ(seen[0].lower, qRgb(200, 0, 0));
    EXPECT_EQ(seen[1].tip, "Colour: mixed");
    EXPECT_EQ(seen[1].corner, qRgb(255, 255, 255)) << "the split swatch";
    EXPECT_NE(seen[1].lower, seen[1].corner) << "the split swatch";
    EXPECT_EQ(seen[2].tip, "Colour");
    EXPECT_EQ(seen[2].lower, qRgb(0, 0, 200));
}

// A label whose picture file went away: the question offers Ignore, Discard
// and Browse; Browse opens the picture dialog and the chosen file takes the
// old picture's place.
TEST_F(DesignerStartup, BrowsingForAMissingPictureTakesTheChosenFile)
{
    const std::string file = testsupport::HomePath("labels/picture.lbl");
    const std::string gone = testsupport::HomePath("pictures/gone.png");
    const std::string found = testsupport::HomePath("pictures/found.png");
    std::filesystem::create_directories(testsupport::HomePath("pictures"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(QString::fromStdString(gone)));
    ASSERT_TRUE(image.save(QString::fromStdString(found)));
    SaveNewDocument(CM_FILENEW, file, [&](TDocument& document) {
        auto* doc = dynamic_cast<lumoDocument*>(&document);
        ASSERT_TRUE(doc);
        TLabel* label = doc->GetLabel();
        label->AddObject(TGraphics::TGraphicsFromFile(label, label->NextObjectId(), 500, 700, gone.c_str()), false);
    });
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(gone);

    std::vector<std::u16string> captions;
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.emplace_back(box.text.begin(), box.text.end());
        if (box.captions.size() == 3) {
            captions = box.captions;
            return IDIGNORE; // the third button: Browse
        }
        return IDOK;
    });
    int asked = 0;
    ldibl::SetPictureChooser([&](const ldibl::OpenRequest&, std::string* chosen) {
        ++asked;
        *chosen = found;
        return true;
    });
    AnalyseCommandLine({"Design", file});
    lumoApp app;
    std::vector<std::string> pictures;
    TAfterStartup step([&] {
        if (auto* doc = dynamic_cast<lumoDocument*>(app.GetDocManager()->GetCurrentDoc()))
            for (TObject* object : doc->GetLabel()->GetObjects())
                if (auto* picture = dynamic_cast<TGraphics*>(object))
                    pictures.push_back(picture->FileName.narrow() + " at " + std::to_string(picture->Rect.left) +
                                       "," + std::to_string(picture->Rect.top));
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    ldibl::SetPictureChooser(nullptr);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"&Ignore", u"&Discard", u"&Browse..."}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("gone.png"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("Message not found"), std::string::npos) << boxes[0];
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pictures, std::vector<std::string>{found + " at 500,700"}); // in the old picture's place
}

// A stock saved by the designer, opened from the command line and saved
// again: its paper stays, in the file and in the window.
TEST_F(DesignerStartup, AStockOpenedAndSavedKeepsItsPaper)
{
    const std::string file = testsupport::HomePath("labels/sheet.stk");
    SaveNewDocument(CM_FILENEWSTOCK, file, [](TDocument& document) {
        auto* stock = dynamic_cast<TStockDocument*>(&document);
        ASSERT_TRUE(stock);
        TLabel& label = *stock->GetLabel();
        // A sheet of 90 x 60 mm with four labels, as the stock setup leaves
        // it.
        TDevModeBuffer mode = label.GetPrinter().CopyDevMode();
        ASSERT_TRUE(mode.Get());
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = 900;
        mode.Get()->dmPaperLength = 600;
        label.GetPrinter().SetDevMode(mode);
        label.Settings.Sheets = 1;
        ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(nullptr), 0);
        label.Settings.LabelSize = {4000, 2500};
        label.Settings.LabelOffset = {300, 200};
        label.Settings.Gap = {200, 400};
        label.Settings.LabelCount = {2, 2};
        label.Settings.SetupUnits(label);
        EXPECT_EQ(label.Settings.PaperSize, (TSizePair{9000, 6000}));
        stock->SetDirty(true);
    });
    ASSERT_TRUE(std::filesystem::exists(file));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AnalyseCommandLine({"Design", file});
        lumoApp app;
        TSizePair paper;
        TAfterStartup step([&] {
            if (auto* stock = dynamic_cast<TStockDocument*>(app.GetDocManager()->GetCurrentDoc())) {
                paper = stock->GetLabel()->Settings.PaperSize;
                stock->SetDirty(true);
                app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILESAVE, 0);
                fwtest::Pump();
            }
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
        EXPECT_EQ(paper, (TSizePair{9000, 6000}));
    }
}

namespace {

// A stock file written item by item as docs/file-encoding.md gives them
// ("The label stream", "Settings block", "Lists"): every item a one-byte
// kind and its little-endian payload.
class TStockBytes {
public:
    void Text(const std::string& s) { Sized(8, s); }
    void I32(int32_t v) { Item(3, &v, 4); }
    void I16(int16_t v) { Item(2, &v, 2); }
    void Bool(bool v) { Byte(6, v ? 1 : 0); }
    void Double(double v) { Item(5, &v, 8); }
    void Block(const std::string& s) { Sized(11, s); }
    void Colour(uint32_t v) { Item(10, &v, 4); }
    void NarrowContents(const std::string& s)
    {
        Byte(9, 0);
        Raw(Le32(uint32_t(s.size())) + s);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    static std::string Le32(uint32_t v)
    {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    }
    void Raw(const std::string& s) { bytes_ += s; }
    void Byte(char kind, char v) { bytes_ += std::string{kind, v}; }
    void Item(char kind, const void* v, size_t n)
    {
        bytes_ += kind;
        bytes_.append(static_cast<const char*>(v), n); // this machine is little-endian, as the files are
    }
    void Sized(char kind, const std::string& s)
    {
        bytes_ += kind;
        Raw(Le32(uint32_t(s.size())) + s);
    }
    std::string bytes_;
};

// A roll stock of one label of 60 x 40 mm with margins of 2 mm on a paper of
// 64 x 44 mm (paper id 0, in millimetres), naming the printer given and
// carrying no printer settings.
std::string HandWrittenStock(const std::string& printer)
{
    TStockBytes w;
    w.Text("LumoPower");
    w.I32(29);
    w.I32(0); // the preview: none
    w.Block("");
    for (int i = 0; i < 3; ++i)
        w.Text(""); // title, comments, author
    for (int32_t v : {6400, 4400, 6000, 4000, 200, 200, 1, 1, 0, 0, 0, 0, 0, 0, 6400, 4400})
        w.I32(v); // printable, label, offsets, counts, gaps, corners, quality, paper id, paper
    w.I32(3);
    for (double v : {60.0, 40.0, 2.0, 2.0, 0.0, 0.0, 64.0, 44.0, 0.0, 0.0})
        w.Double(v);
    w.I32(1);         // default quantity
    for (int i = 0; i < 4; ++i)
        w.Bool(false); // print pages, identical copies, default printer, sheets
    w.I32(0);         // save history
    w.I32(0);         // guide lines
    w.I32(1);         // sub-stream 54
    w.Bool(false);
    w.Bool(false);    // no printer
    w.I32(3);         // dialog unit
    for (const std::string& s : {std::string(), printer, std::string(), std::string()})
        w.Text(s);    // driver, name, port, model
    w.I32(203);
    w.I32(203);
    w.I32(0);         // no printer settings
    w.Block("");
    for (int i = 0; i < 4 + 7 + 5 + 1; ++i)
        w.I32(0);     // variable lists, function lists, object lists, groups
    for (int i = 0; i < 3; ++i)
        w.Bool(false); // background: has, embedded, printed
    w.I32(0);
    w.Text("");
    w.I32(0);
    w.I16(1);         // orientation
    w.Bool(true);     // background clipping
    w.Bool(false);    // RFID values
    w.Bool(false);
    w.Text("");
    w.NarrowContents("");
    w.Bool(false);
    w.Text("");       // pass-through texts
    w.Text("");
    w.Colour(0xffffff);
    w.I32(0);
    w.Text("");
    w.I32(-1);
    w.Bool(false);
    for (int i = 0; i < 12; ++i)
        w.I16(0);     // custom paper layout
    return w.Bytes();
}

// The paper of a stock file: the settings block's paper width and length
// (items 21 and 22, counted from 0) and the stored device mode's paper (the first block
// large enough to hold one), 0.1 mm.
struct TStockPaper {
    int32_t width = 0, length = 0, modeWidth = 0, modeLength = 0;
};

TStockPaper ReadStockPaper(const std::string& bytes)
{
    std::vector<std::string> items;
    for (size_t p = 0; p < bytes.size();) {
        const char kind = bytes[p++];
        const auto le32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        size_t n = 0;
        switch (kind) {
        case 1: case 6: case 7: n = 1; break;
        case 2: n = 2; break;
        case 3: case 10: n = 4; break;
        case 4: case 5: n = 8; break;
        case 8: case 11: n = 4 + le32(p); break;
        case 9: n = 5 + le32(p + 1) * (bytes[p] ? 2 : 1); break;
        default: ADD_FAILURE() << "item of kind " << int(kind); return {};
        }
        items.push_back(bytes.substr(p, n));
        p += n;
    }
    TStockPaper paper;
    const auto i32 = [&](size_t i) {
        int32_t v = 0;
        if (i < items.size() && items[i].size() == 4)
            std::memcpy(&v, items[i].data(), 4);
        return v;
    };
    paper.width = i32(21);
    paper.length = i32(22);
    for (size_t i = 23; i < items.size(); ++i)
        if (items[i].size() >= 4 + sizeof(DEVMODE)) {
            DEVMODE dm;
            std::memcpy(&dm, items[i].data() + 4, sizeof dm);
            paper.modeWidth = dm.dmPaperWidth;
            paper.modeLength = dm.dmPaperLength;
            break;
        }
    return paper;
}

} // namespace

// A stock written by hand from the documented encoding, naming no printer or
// the default one, opened from the command line on the default printer and
// saved with Save As: the copy has the stock's paper of 64 x 44 mm, which the
// printer takes as its custom paper, not the printer's own 100 x 150 mm.
TEST_F(DesignerStartup, AStockWrittenByHandKeepsItsPaperThroughSaveAs)
{
    std::string defaultPrinter;
    ASSERT_TRUE(GetDefaultPrinter(defaultPrinter));
    for (const std::string& printer : {std::string(), defaultPrinter}) {
        SCOPED_TRACE(printer);
        const std::string file = testsupport::HomePath("labels/hand.stk");
        const std::string copy = testsupport::HomePath("labels/copy.stk");
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::remove(copy);
        testsupport::WriteFile(file, HandWrittenStock(printer));
        designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
            request.Path = copy;
            return true;
        });
        AnalyseCommandLine({"Design", file});
        DEVMODE shown{};
        {
            lumoApp app;
            TAfterStartup step([&] {
                if (auto* stock = dynamic_cast<TStockDocument*>(app.GetDocManager()->GetCurrentDoc())) {
                    shown = stock->GetLabel()->GetPrinter().GetDevMode();
                    app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILESAVEAS, 0);
                    fwtest::Pump();
                }
                app.GetMainWindow()->CloseWindow();
            });
            app.Run();
        }
        designertest::SetDocFileDialogs(nullptr);
        EXPECT_EQ(shown.dmPaperSize, DMPAPER_USER);
        EXPECT_EQ(shown.dmPaperWidth, 640);
        EXPECT_EQ(shown.dmPaperLength, 440);
        ASSERT_TRUE(std::filesystem::exists(copy));
        const TStockPaper paper = ReadStockPaper(ReadFile(copy));
        EXPECT_EQ(paper.width, 6400);
        EXPECT_EQ(paper.length, 4400);
        EXPECT_EQ(paper.modeWidth, 640);
        EXPECT_EQ(paper.modeLength, 440);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// File > New Stock, then Object > Label Setup: Next, clicked four times,
// leads to the label page, which shows the stock's own label (10 x 6 cm,
// two down, as the stock's window shows it); Finish is accepted and the
// stock keeps its sizes.
TEST_F(DesignerStartup, ANewStocksSetupShowsTheStocksOwnLabelAndFinishesWithIt)
{
    std::vector<int> pages;
    std::string width, height, down, radius, barRadius;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto* wizard = dynamic_cast<TLabelWizard*>(&d);
        if (!wizard)
            return IDCANCEL;
        QWidget* top = d.GetWidget();
        top->show();
        fwtest::Pump();
        const auto button = [&](const QString& text) -> QAbstractButton* {
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove('&') == text)
                    return b;
            return nullptr;
        };
        for (int click = 0; click < 4; ++click) {
            QAbstractButton* next = button("Next >");
            if (!next || !next->isEnabled())
                break;
            QTest::mouseClick(next, Qt::LeftButton);
            fwtest::Pump();
            pages.push_back(wizard->CurrentPage);
        }
        width = wizard->LabelWidthEdit->GetText();
        height = wizard->LabelHeightEdit->GetText();
        down = wizard->DownEdit->GetText();
        radius = wizard->RadiusXEdit->GetText();
        if (QAbstractButton* finish = button("Finish"))
            QTest::mouseClick(finish, Qt::LeftButton);
        return wizard->GetResult() == IDOK ? IDOK : IDCANCEL;
    });
    lumoApp app;
    TSizePair before, after, countsBefore, countsAfter;
    TAfterStartup step([&] {
        app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_FILENEWSTOCK, 0);
        fwtest::Pump();
        if (auto* stock = dynamic_cast<TStockDocument*>(app.GetDocManager()->GetCurrentDoc())) {
            const TLabelSettings& s = stock->GetLabel()->Settings;
            before = s.LabelSize;
            countsBefore = s.LabelCount;
            app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_LABELSETUP, 0);
            fwtest::Pump();
            after = s.LabelSize;
            countsAfter = s.LabelCount;
            // The stock's window shows the same corners in its bar.
            for (TMDIChild* child : app.GetMdiClient()->GetChildrenInWindowOrder())
                if (auto* frame = dynamic_cast<lumoChild*>(child); frame && frame->GetDimensionsBar())
                    barRadius = frame->GetDimensionsBar()->GetUnitEdit(TDimensionsDialog::IdRadiusX)->GetText();
            stock->SetDirty(false);
        }
        app.GetMainWindow()->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(before, (TSizePair{10000, 6000}));
    EXPECT_EQ(countsBefore, (TSizePair{1, 2}));
    EXPECT_EQ(width, "10.00");
    EXPECT_EQ(height, "6.00");
    EXPECT_EQ(down, "2");
    EXPECT_EQ(radius, "0.10");
    EXPECT_EQ(barRadius, radius);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(after, before);
    EXPECT_EQ(countsAfter, countsBefore);
}

// File > Run Command File tests the file first: each PRINT shows its labels
// in the simulation window, and the window's Print, clicked, prints the job
// to the target the file named (here a PDF); Values... has no print dialog
// to go back to and is not offered.
TEST_F(DesignerStartup, RunCommandFileShowsThePrintAndItsPrintButtonPrintsTheJob)
{
    const std::string folder = testsupport::HomePath("run");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", folder + "/example.lbt");
    const std::string pdf = folder + "/labels.pdf";
    const std::string job = folder + "/print.job";
    testsupport::WriteFile(job, "LABEL \"" + folder + "/example.lbt\"\r\nPRINTER \"Kavex PDF Printer\"\r\nPORT \"" +
                                    pdf + "\"\r\nPRINT 2\r\n");
    int windows = 0;
    bool printVisible = false, valuesVisible = true, pdfBeforeClick = true;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TCommonDialog::SetHook([&](TCommonDialog& dialog) {
                auto* open = dynamic_cast<TOpenSaveDialog*>(&dialog);
                if (!open)
                    return IDCANCEL;
                open->GetData().SetFileName(job);
                return IDOK;
            });
            TDialog::SetExecuteHook([&](TDialog& dialog) {
                auto* window = dynamic_cast<TSimulateDialog*>(&dialog);
                if (!window)
                    return IDCANCEL;
                ++windows;
                dialog.GetWidget()->show();
                fwtest::Pump();
                QWidget* print = dialog.GetDlgItem(TSimulateDialog::IdPrintShown)->GetWidget();
                printVisible = print->isVisible() && print->isEnabled();
                valuesVisible = dialog.GetDlgItem(TSimulateDialog::IdBackToDialog)->GetWidget()->isVisible();
                pdfBeforeClick = std::filesystem::exists(pdf);
                QTest::mouseClick(print, Qt::LeftButton, Qt::NoModifier, print->rect().center());
                return dialog.GetResult();
            });
            app.GetMainWindow()->HandleMessage(WM_COMMAND, CM_RUNCOMMANDFILE, 0);
            fwtest::Pump();
            TCommonDialog::SetHook(nullptr);
            TDialog::SetExecuteHook(nullptr);
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
    }
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(printVisible);
    EXPECT_FALSE(valuesVisible);
    EXPECT_FALSE(pdfBeforeClick);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::string text;
    ASSERT_EQ(testsupport::Run("pdftotext '" + pdf + "' -", &text), 0);
    size_t hellos = 0;
    for (size_t at = text.find("Hello"); at != std::string::npos; at = text.find("Hello", at + 1))
        ++hellos;
    EXPECT_EQ(hellos, 2u) << text;
}

// A language asked for on the command line that has no module here: the
// start-up says so and the designer goes on in English; a silent run shows
// no box and keeps the message in its run log.
struct MissingLanguageCase {
    const char* name;
    bool silent;
};

void PrintTo(const MissingLanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MissingLanguage : public DesignerStartup, public ::testing::WithParamInterface<MissingLanguageCase> {};

TEST_P(MissingLanguage, IsSaidAndTheDesignerGoesOnInEnglish)
{
    const MissingLanguageCase& c = GetParam();
    if (c.silent)
        AnalyseCommandLine({"Design", "-silent", "-LANG=DEU"});
    else
        AnalyseCommandLine({"Design", "-LANG=DEU"});
    logFile = SwitchRunLogOn(Home());
    bool started = false;
    std::string module;
    {
        lumoApp app;
        TAfterStartup step([&] {
            started = true;
            module = DeskTop.CurrentModule;
            app.GetMainWindow()->CloseWindow();
        });
        app.Run();
    }
    DeskTop.Silent = false;
    LastErrorNumber = 0;
    EXPECT_TRUE(started);
    EXPECT_EQ(module, "RESENG.DLL");
    const std::string said = "Error loading language resources! There is no language module for \"DEU\", the "
                             "language asked for on the command line. The designer goes on in English.";
    const std::string log = ReadFile(logFile);
    if (c.silent) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_NE(log.find("Message not shown (silent run): KavexDesigner: " + said), std::string::npos) << log;
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        std::string shown = boxes[0];
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown, said);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MissingLanguage,
                         ::testing::Values(MissingLanguageCase{"WithItsWindows", false},
                                           MissingLanguageCase{"Silent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file dialogs (open and save) as a user answers them: the name the
// test holds is typed over the one proposed and Enter pressed; the name is
// then used up. Without a name, and for other dialogs, Cancel.
static TCommonDialogHook TypeIntoFileDialogs(std::string& typing)
{
    return [&typing](TCommonDialog& dialog) {
        auto* files = dynamic_cast<TOpenSaveDialog*>(&dialog);
        if (!files || typing.empty())
            return IDCANCEL;
        const std::unique_ptr<QFileDialog> shown = files->MakeDialog();
        shown->show();
        fwtest::Pump();
        auto* name = shown->findChild<QLineEdit*>("fileNameEdit");
        if (!name)
            return IDCANCEL;
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QString::fromStdString(typing));
        QTest::keyClick(name, Qt::Key_Return);
        fwtest::Pump();
        typing.clear();
        return shown->result() == QDialog::Accepted ? files->TakeChoice(*shown) : IDCANCEL;
    };
}

// The name typed in the save dialog decides the label's file form, on every
// save road: ".lbt" the text form, ".lbl" the label file (a compound file),
// whichever type the dialog's list shows. The user types the name over the
// one proposed and presses Enter; each file written opens again with the
// label's objects.
TEST_F(DesignerStartup, TheExtensionTypedDecidesTheLabelsFileForm)
{
    const std::string folder = testsupport::HomePath("forms");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", folder + "/example.lbt");
    const bool savedLbt = DeskTop.EnableLBTFiles;
    struct TStep {
        const char* opened;  // the file opened first; null: the document of the step before
        bool textTypeOffered;  // "EnableLBTFiles"
        UINT command;
        const char* typed;
        bool text;  // the form expected
        bool fileOpen = false;  // opened through File > Open, its name typed
    };
    std::filesystem::create_symlink(folder + "/example.lbt", folder + "/link.lbt");
    // File > Open reads a text label through the label template, the type
    // its dialog shows first: the form still follows each name typed.
    const TStep steps[] = {
        {"example.lbt", false, CM_FILESAVEAS, "e2.lbt", true},
        {"example.lbt", false, CM_FILESAVEAS, "e3.LBL", false},
        {"e3.LBL", false, CM_FILESAVEAS, "e4.lbt", true},
        {nullptr, false, CM_FILESAVEAS, "e5.lbl", false},
        {"example.lbt", true, CM_FILESAVEAS, "e6.lbl", false},
        {"e6.lbl", true, CM_FILESAVEAS, "e7.lbt", true},
        {nullptr, true, CM_FILESAVE, nullptr, true},
        {"example.lbt", true, CM_FILESAVEAS, "o1.lbl", false, true},
        {nullptr, true, CM_FILESAVEAS, "o2.lbt", true},
        {nullptr, true, CM_FILESAVEAS, "o3.lbl", false},
        {"link.lbt", true, CM_FILESAVEAS, "o4.lbl", false, true},
        {"e6.lbl", true, CM_FILESAVEAS, "o5.lbt", true, true},
        {"example.lbt", false, CM_FILESAVEAS, "o6.lbl", false, true},
    };
    std::string typing;
    TCommonDialog::SetHook(TypeIntoFileDialogs(typing));
    std::vector<uint32_t> original;
    std::vector<std::string> written, forms, kinds;
    std::vector<std::vector<uint32_t>> reopened;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager* manager = app.GetDocManager();
            auto open = [&](const std::string& path) {
                const bool text = textutil::AsciiLower(std::filesystem::path(path).extension().string()) == ".lbt";
                TDocument* doc = manager->CreateDoc(text ? TextLabelTemplate() : LabelTemplate(), path.c_str(),
                                                    nullptr, 0);
                fwtest::Pump();
                TMessageQueue::Instance().DeliverAll();
                return dynamic_cast<lumoDocument*>(doc);
            };
            auto closeAll = [&] {
                while (TDocument* doc = manager->GetDocList().Next(nullptr)) {
                    doc->SetDirty(false);
                    manager->CloseDoc(*doc);
                }
                fwtest::Pump();
            };
            if (lumoDocument* first = open(folder + "/example.lbt"))
                original = TypesOf(*first->GetLabel());
            closeAll();
            for (const TStep& s : steps) {
                DeskTop.EnableLBTFiles = s.textTypeOffered;
                if (s.opened && s.fileOpen) {
                    closeAll();
                    typing = folder + "/" + s.opened;
                    main->HandleMessage(WM_COMMAND, CM_FILEOPEN, 0);
                    for (int i = 0; i < 3; ++i) {
                        fwtest::Pump();
                        TMessageQueue::Instance().DeliverAll();
                    }
                    ASSERT_TRUE(typing.empty()) << "no open dialog for " << s.opened;
                    ASSERT_NE(manager->GetCurrentDoc(), nullptr) << s.opened;
                } else if (s.opened) {
                    closeAll();
                    ASSERT_NE(open(folder + "/" + s.opened), nullptr) << s.opened;
                }
                TDocument* doc = manager->GetCurrentDoc();
                ASSERT_NE(doc, nullptr);
                doc->SetDirty(true);
                const std::string path = s.typed ? folder + "/" + s.typed : std::string(doc->GetDocPath());
                typing = s.typed ? s.typed : "";
                main->HandleMessage(WM_COMMAND, s.command, 0);
                for (int i = 0; i < 3; ++i) {
                    fwtest::Pump();
                    TMessageQueue::Instance().DeliverAll();
                }
                written.push_back(path);
                const std::string bytes = ReadFile(path).substr(0, 4);
                forms.push_back(bytes == "\xD0\xCF\x11\xE0" ? "label file" : bytes == "[GEN" ? "text" : "?");
                EXPECT_EQ(forms.back(), s.text ? "text" : "label file") << path;
                TDocument* current = manager->GetCurrentDoc();
                ASSERT_NE(current, nullptr);
                EXPECT_EQ(std::string(current->GetDocPath() ? current->GetDocPath() : ""), path);
            }
            closeAll();
            for (const std::string& path : written) {
                lumoDocument* again = open(path);
                reopened.push_back(again && again->GetLabel() ? TypesOf(*again->GetLabel()) : std::vector<uint32_t>{});
                closeAll();
            }
            main->CloseWindow();
        });
        app.Run();
    }
    TCommonDialog::SetHook(nullptr);
    DeskTop.EnableLBTFiles = savedLbt;
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(reopened.size(), std::size(steps));
    for (size_t i = 0; i < reopened.size(); ++i)
        EXPECT_EQ(reopened[i], original) << written[i];
}

// File > Run Command File with the user's text label open (100 x 60 mm on
// the virtual printer's paper of 100 x 150 mm): the file's PRINTER binds
// that label to the PDF printer, whose "label size" paper is the label's
// own size, and prints. The label keeps its size, is marked as changed, and
// its window shows it drawn again; the PDF's page is the label's size.
TEST_F(DesignerStartup, ACommandFileFromTheMenuPrintsOnItsPrinterKeepingTheOpenLabelsSize)
{
    const std::string folder = testsupport::HomePath("menu-job");
    std::filesystem::create_directories(folder);
    const std::string label = folder + "/x.lbt", pdf = folder + "/x.pdf", job = folder + "/print.job";
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", label);
    {
        std::ofstream out(job);
        out << "PORT \"" << pdf << "\"\r\nPRINTER \"Kavex PDF Printer\"\r\nPRINT 1\r\n";
    }
    std::string typing;
    TCommonDialog::SetHook(TypeIntoFileDialogs(typing));
    TSizePair before{}, after{};
    bool dirtyBefore = true, dirtyAfter = false;
    std::string printerAfter;
    int whiteBefore = 0, whiteAfter = 0;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager* manager = app.GetDocManager();
            auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(TextLabelTemplate(), label.c_str(), nullptr, 0));
            fwtest::Pump();
            ASSERT_NE(doc, nullptr);
            TLabel& l = *doc->GetLabel();
            // The label's size and the virtual printer's longer paper.
            ASSERT_TRUE(l.SetLabelSize(10000, 6000));
            l.Settings.LabelCount = TSizePair{1, 1};
            l.Settings.LabelOffset = TSizePair{};
            l.Settings.Gap = TSizePair{};
            TDevModeBuffer dm = l.GetPrinter().CopyDevMode();
            ASSERT_FALSE(dm.Empty());
            dm.Get()->dmPaperSize = DMPAPER_USER;
            dm.Get()->dmPaperWidth = 1000;
            dm.Get()->dmPaperLength = 1500;
            l.GetPrinter().SetDevMode(dm);
            TLabelPrinterBinder(l).ChangePrinter(true, false, false);
            doc->SetDirty(false);
            before = l.Settings.LabelSize;
            dirtyBefore = doc->IsDirty();
            lumoView* view = nullptr;
            for (TView* v = doc->GetViewList(); v && !view; v = doc->NextView(v))
                view = dynamic_cast<lumoView*>(v);
            ASSERT_NE(view, nullptr);
            auto whites = [&] {
                fwtest::Pump();
                const QImage shot = view->GetWidget()->grab().toImage();
                int n = 0;
                for (int y = 0; y < shot.height(); y += 2)
                    for (int x = 0; x < shot.width(); x += 2)
                        n += (shot.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
                return n;
            };
            whiteBefore = whites();
            typing = job;
            main->HandleMessage(WM_COMMAND, CM_OPENCOMMANDFILE, 0);
            for (int i = 0; i < 3; ++i) {
                fwtest::Pump();
                TMessageQueue::Instance().DeliverAll();
            }
            EXPECT_TRUE(typing.empty()) << "no dialog for the command file";
            after = l.Settings.LabelSize;
            dirtyAfter = doc->IsDirty();
            printerAfter = l.GetPrinter().DeviceName;
            whiteAfter = whites();
            doc->SetDirty(false);
            main->CloseWindow();
        });
        app.Run();
    }
    TCommonDialog::SetHook(nullptr);
    EXPECT_EQ(printerAfter, "Kavex PDF Printer");
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Y, before.Y);
    EXPECT_EQ(before.X, 10000);
    EXPECT_EQ(before.Y, 6000);
    EXPECT_FALSE(dirtyBefore);
    EXPECT_TRUE(dirtyAfter) << "the printer change is the user's label's change";
    EXPECT_GT(whiteAfter, whiteBefore / 2) << "the label is drawn in its window";
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts)) << pdf;
    EXPECT_EQ(facts.Pages, 1);
    EXPECT_NEAR(facts.WidthPt, 283, 1);
    EXPECT_NEAR(facts.HeightPt, 170, 1);
}

// ---------------------------------------------------------------- saving over files

namespace {

// The document file dialogs answer path (as it stands at each dialog): an
// open in the type of its extension (the first type when none names it), a
// save with the type the dialog proposes.
void AnswerOpenAndSaveWith(const std::string& path)
{
    designertest::SetDocFileDialogs([&path](TDocFileDialogRequest& request) {
        request.Path = path;
        if (!request.Save)
            request.FilterIndex = std::max(1, FilterIndexOf(request.Filter, path.substr(path.rfind('.') + 1)));
        return true;
    });
}

// File > Open, its dialog answered with path (through answer, which
// AnswerOpenAndSaveWith watches): the document then current.
TDocument* OpenThroughFileOpen(TFrameWindow& main, lumoDocManager& manager, std::string& answer,
                               const std::string& path)
{
    answer = path;
    main.HandleMessage(WM_COMMAND, CM_FILEOPEN, 0);
    fwtest::Pump();
    TMessageQueue::Instance().DeliverAll();
    return manager.GetCurrentDoc();
}

TLabel* LabelOf(TDocument* doc)
{
    if (auto* label = dynamic_cast<lumoDocument*>(doc))
        return label->GetLabel();
    if (auto* stock = dynamic_cast<TStockDocument*>(doc))
        return stock->GetLabel();
    return nullptr;
}

// The label takes another width, and its window marks it modified as
// after any edit.
void ChangeWidth(TDocument& doc, int width)
{
    TLabel* label = LabelOf(&doc);
    label->SetLabelSize(width, label->GetLabelHeight());
    if (auto* view = dynamic_cast<lumoView*>(doc.GetViewList()))
        view->MarkModified();
    else
        doc.SetDirty(true);
}

// The label width a file holds: a text label's as written (its item
// "labelset6"), any other file's as it opens again.
int WidthWritten(const std::string& path, const std::function<TLabel*()>& reopen)
{
    if (std::filesystem::path(path).extension() != ".lbt") {
        TLabel* label = reopen();
        return label ? label->GetLabelWidth() : -1;
    }
    const std::string text = ReadFile(path);
    const size_t at = text.find("\nlabelset6=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 11);
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Ctrl+S (the control character 19) pressed on the designer's window.
void PressCtrlS(lumoApp& app)
{
    QWidget* target = app.GetMdiClient()->GetWidget();
    target->setFocus();
    fwtest::KeyClick(target, Qt::Key_S, Qt::ControlModifier, QString(QChar(19)));
    for (int i = 0; i < 3; ++i) {
        fwtest::Pump();
        TMessageQueue::Instance().DeliverAll();
    }
}

void CloseAllUnsaved(lumoDocManager& manager)
{
    while (TDocument* doc = manager.GetDocList().Next(nullptr)) {
        doc->SetDirty(false);
        manager.CloseDoc(*doc);
    }
    fwtest::Pump();
}

} // namespace

// File > Open of a symbolic link, then Save (or Save As onto a link to a
// file not made yet): the file the link leads to takes the label, through a
// relative or an absolute link or a chain of links, in each file form; the
// link stays the same link, and nothing is left beside either.
TEST_F(DesignerStartup, SavingThroughASymbolicLinkWritesTheFileItLeadsToAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    const std::string root = testsupport::HomePath("links");
    fs::create_directories(root);
    // One label of each form, as the designer writes them.
    const std::map<std::string, std::string> originals = {
        {".lbt", root + "/original.lbt"}, {".lbl", root + "/original.lbl"}, {".stk", root + "/original.stk"}};
    fs::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", originals.at(".lbt"));
    SaveNewDocument(CM_FILENEW, originals.at(".lbl"), [](TDocument&) {});
    SaveNewDocument(CM_FILENEWSTOCK, originals.at(".stk"), [](TDocument&) {});
    enum TLink { Relative, Absolute, Chain, ToNothingYet };
    struct TCase {
        const char* name;
        const char* ext;
        TLink link;
    };
    const TCase cases[] = {
        {"label file, relative link", ".lbl", Relative},
        {"label file, chain of links", ".lbl", Chain},
        {"label file, link to a file not made yet", ".lbl", ToNothingYet},
        {"text label, absolute link", ".lbt", Absolute},
        {"text label, link to a file not made yet", ".lbt", ToNothingYet},
        {"stock, relative link", ".stk", Relative},
    };
    std::vector<std::string> folders, links, targets, linkTexts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const std::string folder = root + "/" + std::to_string(i);
        fs::create_directories(folder + "/real");
        fs::create_directories(folder + "/here");
        const std::string target = folder + "/real/target" + c.ext;
        const std::string link = folder + "/here/link" + c.ext;
        if (c.link != ToNothingYet)
            fs::copy_file(originals.at(c.ext), target);
        if (c.link == Absolute) {
            fs::create_symlink(target, link);
        } else if (c.link == Chain) {
            fs::create_symlink(std::string("hop") + c.ext, link);
            fs::create_symlink(std::string("../real/target") + c.ext, folder + "/here/hop" + c.ext);
        } else {
            fs::create_symlink(std::string("../real/target") + c.ext, link);
        }
        folders.push_back(folder);
        links.push_back(link);
        targets.push_back(target);
        linkTexts.push_back(fs::read_symlink(link).string());
    }
    std::vector<int> widths;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager& manager = *app.GetDocManager();
            std::string answer;
            AnswerOpenAndSaveWith(answer);
            auto open = [&](const std::string& path) { return OpenThroughFileOpen(*main, manager, answer, path); };
            for (size_t i = 0; i < std::size(cases); ++i) {
                const TCase& c = cases[i];
                // The link is opened; a link to nothing yet is the name the
                // label is saved as.
                TDocument* doc = open(c.link == ToNothingYet ? originals.at(c.ext) : links[i]);
                TLabel* label = LabelOf(doc);
                if (!label) {
                    widths.push_back(-1);
                    continue;
                }
                ChangeWidth(*doc, 6000 + 100 * int(i));
                answer = links[i];
                main->HandleMessage(WM_COMMAND, c.link == ToNothingYet ? CM_FILESAVEAS : CM_FILESAVE, 0);
                for (int turn = 0; turn < 3; ++turn) {
                    fwtest::Pump();
                    TMessageQueue::Instance().DeliverAll();
                }
                CloseAllUnsaved(manager);
                widths.push_back(WidthWritten(targets[i], [&] { return LabelOf(open(targets[i])); }));
                CloseAllUnsaved(manager);
            }
            designertest::SetDocFileDialogs(nullptr);
            main->CloseWindow();
        });
        app.Run();
    }
    ASSERT_EQ(widths.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fs::is_symlink(links[i]));
        EXPECT_EQ(fs::read_symlink(links[i]).string(), linkTexts[i]);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(targets[i])));
        EXPECT_EQ(widths[i], 6000 + 100 * int(i));
        EXPECT_EQ(NamesIn(folders[i] + "/real"), std::vector<std::string>{std::string("target") + c.ext});
        std::vector<std::string> here{std::string("link") + c.ext};
        if (c.link == Chain)
            here.insert(here.begin(), std::string("hop") + c.ext);
        EXPECT_EQ(NamesIn(folders[i] + "/here"), here);
    }
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

// Another program changed the label's file after it was opened (as large as
// before, within the same second): Ctrl+S asks first, in a box of three
// buttons, clicked here as a user clicks them. Overwrite writes the label;
// Save As saves it under the name chosen and leaves the file as the other
// program wrote it; Cancel leaves the file so and the label modified, with
// its mark. A file deleted meanwhile is just saved, and a file nobody
// touched is saved without a question. Each road then saves once more.
TEST_F(DesignerStartup, CtrlSAsksBeforeWritingOverAFileAnotherProgramChanged)
{
    namespace fs = std::filesystem;
    const std::string root = testsupport::HomePath("changed");
    fs::create_directories(root);
    const std::map<std::string, std::string> originals = {{".lbt", root + "/original.lbt"},
                                                          {".lbl", root + "/original.lbl"}};
    fs::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", originals.at(".lbt"));
    SaveNewDocument(CM_FILENEW, originals.at(".lbl"), [](TDocument&) {});
    enum TChange { Rewritten, Deleted, Untouched };
    struct TCase {
        const char* name;
        const char* ext;
        TChange change;
        const char* button;  // clicked in the question (every time it comes)
        bool labelWritten;   // the file holds the label after the first save
        bool savedAs;        // ... the label went to another file
        int questions;       // over both saves
    };
    const TCase cases[] = {
        {"Overwrite", ".lbl", Rewritten, "&Overwrite", true, false, 1},
        {"OverwriteText", ".lbt", Rewritten, "&Overwrite", true, false, 1},
        {"SaveAs", ".lbl", Rewritten, "Save &As...", false, true, 1},
        {"Cancel", ".lbl", Rewritten, "Cancel", false, false, 2},
        {"Deleted", ".lbl", Deleted, nullptr, true, false, 0},
        {"Untouched", ".lbl", Untouched, nullptr, true, false, 0},
    };
    struct TSeenCase {
        int questions = 0;
        std::string text;
        std::vector<std::string> buttons;
        std::string fileAfter;
        int widthAfter = -1, savedAsWidth = -1;
        bool dirtyAfter = false;
        std::string mark;
        std::string pathAfter;
    };
    std::vector<TSeenCase> seen(std::size(cases));
    std::vector<std::string> files, others, otherBytes;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager& manager = *app.GetDocManager();
            std::string answer;
            AnswerOpenAndSaveWith(answer);
            auto open = [&](const std::string& path) { return OpenThroughFileOpen(*main, manager, answer, path); };
            for (size_t i = 0; i < std::size(cases); ++i) {
                const TCase& c = cases[i];
                TSeenCase& s = seen[i];
                const std::string file = root + "/" + c.name + c.ext;
                const std::string other = root + "/" + c.name + "-other" + c.ext;
                fs::copy_file(originals.at(c.ext), file);
                files.push_back(file);
                others.push_back(other);
                TDocument* doc = open(file);
                TLabel* label = LabelOf(doc);
                if (!label) {
                    otherBytes.emplace_back();
                    continue;
                }
                ChangeWidth(*doc, 7000 + 100 * int(i));
                // The other program's file: as large as the label's.
                const std::string bytes(size_t(fs::file_size(file)), 'x');
                otherBytes.push_back(bytes);
                if (c.change == Rewritten) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    testsupport::WriteFile(file, bytes);
                }
                else if (c.change == Deleted)
                    fs::remove(file);
                // The question is shown and its button clicked, as a user does.
                QTimer clicker;
                QObject::connect(&clicker, &QTimer::timeout, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    clicker.stop();
                    if (s.text.empty()) {
                        s.text = box->text().toStdString();
                        for (QAbstractButton* b : box->buttons())
                            s.buttons.push_back(b->text().toStdString());
                    }
                    for (QAbstractButton* b : box->buttons())
                        if (c.button && b->text() == c.button && b->isVisible())
                            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
                });
                SetMessageBoxHook([&](const TMessageBoxRecord& box) {
                    const std::string text = QString::fromStdU16String(box.text).toStdString();
                    if (text.find("changed by another program") == std::string::npos) {
                        boxes.push_back(text);
                        return IDCANCEL;
                    }
                    ++s.questions;
                    clicker.start(10);
                    return MessageBoxShown;
                });
                answer = other;
                PressCtrlS(app);
                s.fileAfter = fs::exists(file) ? ReadFile(file) : std::string();
                TDocument* now = manager.GetCurrentDoc();
                s.dirtyAfter = now && now->IsDirty();
                s.mark = StatusBarOf(app.GetMainWindow()) ? StatusBarOf(app.GetMainWindow())->GetGadgetText(IDG_LUMO_MODIFIED) : "?";
                s.pathAfter = now && now->GetDocPath() ? now->GetDocPath() : "";
                // Saved once more, changed again.
                if (now) {
                    ChangeWidth(*now, 7050 + 100 * int(i));
                    PressCtrlS(app);
                }
                SetMessageBoxHook([this](const TMessageBoxRecord& box) {
                    boxes.emplace_back(box.text.begin(), box.text.end());
                    return IDOK;
                });
                CloseAllUnsaved(manager);
                if (c.labelWritten)
                    s.widthAfter = WidthWritten(file, [&] { return LabelOf(open(file)); });
                CloseAllUnsaved(manager);
                if (c.savedAs)
                    if (TLabel* again = LabelOf(open(other)))
                        s.savedAsWidth = again->GetLabelWidth();
                CloseAllUnsaved(manager);
            }
            designertest::SetDocFileDialogs(nullptr);
            main->CloseWindow();
        });
        app.Run();
    }
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        const TSeenCase& s = seen[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.questions, c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(s.text, files[i] +
                                  " was changed by another program after this label was opened or last saved.\n\n"
                                  "Overwrite it with this label, save this label under another name, or cancel "
                                  "the save?");
            std::vector<std::string> buttons = s.buttons;
            std::sort(buttons.begin(), buttons.end());
            EXPECT_EQ(buttons, (std::vector<std::string>{"&Overwrite", "Cancel", "Save &As..."}));
        }
        // After the first save.
        EXPECT_EQ(s.fileAfter == otherBytes[i], c.change == Rewritten && !c.labelWritten);
        EXPECT_EQ(s.dirtyAfter, std::string(c.button ? c.button : "") == "Cancel");
        EXPECT_EQ(s.mark, s.dirtyAfter ? "*" : "");
        EXPECT_EQ(s.pathAfter, c.savedAs ? others[i] : files[i]);
        // After the second.
        if (c.labelWritten)
            EXPECT_EQ(s.widthAfter, 7050 + 100 * int(i));
        if (c.savedAs) {
            EXPECT_EQ(s.savedAsWidth, 7050 + 100 * int(i));
            EXPECT_EQ(ReadFile(files[i]), otherBytes[i]);
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Ctrl+S that cannot write the label (a full disk, a folder gone) says so,
// and Cancel there leaves the label modified: the status bar keeps its "*",
// and closing the label still asks to save it.
TEST_F(DesignerStartup, AFailedSaveKeepsTheModifiedMarkAndClosingStillAsks)
{
    namespace fs = std::filesystem;
    const std::string root = testsupport::HomePath("failing");
    fs::create_directories(root);
    const std::string original = root + "/original.lbl";
    SaveNewDocument(CM_FILENEW, original, [](TDocument&) {});
    enum TFailure { DiskFull, FolderGone };
    struct TCase {
        const char* name;
        TFailure failure;
    };
    const TCase cases[] = {{"disk full", DiskFull}, {"folder gone", FolderGone}};
    std::vector<std::string> marks, failures, closeQuestions;
    std::vector<bool> dirty, stillOpen;
    {
        lumoApp app;
        TAfterStartup step([&] {
            TFrameWindow* main = app.GetMainWindow();
            lumoDocManager& manager = *app.GetDocManager();
            std::string answer;
            designertest::SetDocFileDialogs([&](TDocFileDialogRequest& request) {
                request.Path = answer;
                return !request.Save;
            });
            for (const TCase& c : cases) {
                const std::string folder = root + "/" + c.name;
                fs::create_directories(folder);
                const std::string file = folder + "/label.lbl";
                fs::copy_file(original, file);
                answer = file;
                main->HandleMessage(WM_COMMAND, CM_FILEOPEN, 0);
                fwtest::Pump();
                TDocument* doc = manager.GetCurrentDoc();
                TLabel* label = LabelOf(doc);
                if (!label)
                    continue;
                ChangeWidth(*doc, 6500);
                std::vector<std::string> said;
                SetMessageBoxHook([&](const TMessageBoxRecord& box) {
                    said.emplace_back(QString::fromStdU16String(box.text).toStdString());
                    return IDCANCEL;
                });
                if (c.failure == FolderGone)
                    fs::remove_all(folder);
                {
                    std::unique_ptr<testsupport::TDiskFull> full;
                    if (c.failure == DiskFull)
                        full = std::make_unique<testsupport::TDiskFull>();
                    PressCtrlS(app);
                }
                failures.push_back(said.empty() ? "" : said.front());
                marks.push_back(StatusBarOf(app.GetMainWindow()) ? StatusBarOf(app.GetMainWindow())->GetGadgetText(IDG_LUMO_MODIFIED) : "?");
                dirty.push_back(doc->IsDirty());
                said.clear();
                main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
                fwtest::Pump();
                closeQuestions.push_back(said.empty() ? "" : said.front());
                stillOpen.push_back(manager.GetDocList().Contains(doc));
                SetMessageBoxHook(nullptr);
                CloseAllUnsaved(manager);
            }
            designertest::SetDocFileDialogs(nullptr);
            main->CloseWindow();
        });
        app.Run();
    }
    ASSERT_EQ(marks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NE(failures[i].find("could not be saved"), std::string::npos) << failures[i];
        EXPECT_EQ(marks[i], "*");
        EXPECT_TRUE(dirty[i]);
        EXPECT_NE(closeQuestions[i].find("Save the changes"), std::string::npos) << closeQuestions[i];
        EXPECT_TRUE(stillOpen[i]);
    }
}

// ---------------------------------------------------------------- the active label window's texts

namespace {

lumoView* ActiveLabelView(lumoApp& app)
{
    TDocument* doc = app.GetDocManager()->GetCurrentDoc();
    return doc ? dynamic_cast<lumoView*>(doc->GetViewList()) : nullptr;
}

// A box of the view's label, and where its middle shows in the window.
QPoint AddBox(lumoView& view, const RECT& frame)
{
    TLabel* label = view.GetLabel();
    auto* box = new TRectangle(label, label->NextObjectId(), frame.left, frame.top, frame.right - frame.left,
                               frame.bottom - frame.top, false, false, false);
    label->AddObject(box, false);
    const RECT shown = label->LabelToDeviceRect(box->Rect);
    const POINT scroll = view.GetScrollOffset();
    return QPoint((shown.left + shown.right) / 2 - scroll.x, (shown.top + shown.bottom) / 2 - scroll.y);
}

void PressKey(lumoView& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* w = view.GetClientWidget();
    w->setFocus();
    fwtest::KeyClick(w, key, modifiers, text);
    for (int i = 0; i < 3; ++i) {
        fwtest::Pump();
        TMessageQueue::Instance().DeliverAll();
    }
}

} // namespace

// The status bar shows what the active label window wrote: a window opened
// after another, or made active when another closed, shows its own
// selection, not the one of the window before.
TEST_F(DesignerStartup, TheStatusBarShowsTheActiveLabelsTextsOnlyAndForgetsAClosedOnes)
{
    lumoApp app;
    std::string selectedInB, positionInB, onNewC, backInB, backInA, positionInA;
    bool cSelectsNothing = false;
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        const auto message = [&app] { return StatusBarOf(app.GetMainWindow()) ? StatusBarOf(app.GetMainWindow())->GetGadgetText(IDG_MESSAGE) : std::string("no bar"); };
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        lumoView* b = ActiveLabelView(app);
        if (b) {
            AddBox(*b, RECT{500, 500, 1500, 1000});
            const QPoint over = AddBox(*b, RECT{2000, 500, 3000, 1000});
            PressKey(*b, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
            selectedInB = message();
            fwtest::Mouse(b->GetClientWidget(), QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
            fwtest::Pump();
            positionInB = StatusBarOf(app.GetMainWindow()) ? StatusBarOf(app.GetMainWindow())->GetGadgetText(IDG_LUMO_POSITION) : "";
            // A third label opened over it.
            main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
            fwtest::Pump();
            lumoView* c = ActiveLabelView(app);
            cSelectsNothing = c && c != b && c->GetLabel()->GetSelection().empty();
            onNewC = message();
            // Closed again: the second shows its selection once more.
            app.GetDocManager()->GetCurrentDoc()->SetDirty(false);
            main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
            fwtest::Pump();
            backInB = message();
            // The second closed: the first label's window has nothing selected.
            app.GetDocManager()->GetCurrentDoc()->SetDirty(false);
            main->HandleMessage(WM_COMMAND, CM_FILECLOSE, 0);
            fwtest::Pump();
            backInA = message();
            positionInA = StatusBarOf(app.GetMainWindow()) ? StatusBarOf(app.GetMainWindow())->GetGadgetText(IDG_LUMO_POSITION) : "no bar";
        }
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        main->CloseWindow();
    });
    app.Run();
    EXPECT_EQ(selectedInB, "2 objects selected");
    EXPECT_FALSE(positionInB.empty());
    EXPECT_TRUE(cSelectsNothing);
    EXPECT_EQ(onNewC, "") << "a label just opened has nothing selected";
    EXPECT_EQ(backInB, "2 objects selected");
    EXPECT_EQ(backInA, "") << "the closed label's selection";
    EXPECT_EQ(positionInA, "") << "the pointer's position over the closed label";
}

// The Edit menu's Undo and Redo name the step they would undo or redo.
TEST_F(DesignerStartup, UndoAndRedoNameTheirStepInTheEditMenu)
{
    lumoApp app;
    std::vector<std::pair<std::string, std::string>> shown;  // Undo's and Redo's text after each step
    TAfterStartup step([&] {
        TFrameWindow* main = app.GetMainWindow();
        main->HandleMessage(WM_COMMAND, CM_FILENEW, 0);
        fwtest::Pump();
        lumoView* view = ActiveLabelView(app);
        // The Edit menu as it opens: its items ask for their state and text.
        const auto editMenu = [&] {
            const std::vector<std::string> titles = LBarsMenuTitles();
            const auto at = std::find(titles.begin(), titles.end(), "&Edit");
            if (at == titles.end() || !LBarsOpenPulldown(int(at - titles.begin())))
                return std::pair<std::string, std::string>{"no Edit menu", ""};
            const std::vector<std::string> items = LBarsMenuItems(int(at - titles.begin()));
            return items.size() < 2 ? std::pair<std::string, std::string>{"no items", ""}
                                    : std::pair<std::string, std::string>{items[0], items[1]};
        };
        if (view) {
            AddBox(*view, RECT{500, 500, 1500, 1000});
            // Selected with Ctrl+A, moved with the arrow key.
            PressKey(*view, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
            PressKey(*view, Qt::Key_Right);
            shown.push_back(editMenu());
            PressKey(*view, Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
            shown.push_back(editMenu());
            PressKey(*view, Qt::Key_Y, Qt::ControlModifier, QString(QChar(25)));
            PressKey(*view, Qt::Key_Delete);
            shown.push_back(editMenu());
            PressKey(*view, Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));
            shown.push_back(editMenu());
        }
        while (TDocument* doc = app.GetDocManager()->GetDocList().Next(nullptr)) {
            doc->SetDirty(false);
            app.GetDocManager()->CloseDoc(*doc);
        }
        // No label: the items read as they were made.
        shown.push_back(editMenu());
        main->CloseWindow();
    });
    app.Run();
    using P = std::pair<std::string, std::string>;
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], P("&Undo Move\tCtrl+Z", "&Redo\tCtrl+Y")) << "moved with the arrow key";
    EXPECT_EQ(shown[1], P("&Undo\tCtrl+Z", "&Redo Move\tCtrl+Y")) << "the move undone";
    EXPECT_EQ(shown[2], P("&Undo Delete\tCtrl+Z", "&Redo\tCtrl+Y")) << "deleted with the Delete key";
    EXPECT_EQ(shown[3], P("&Undo Move\tCtrl+Z", "&Redo Delete\tCtrl+Y")) << "the deletion undone";
    EXPECT_EQ(shown[4], P("&Undo\tCtrl+Z", "&Redo\tCtrl+Y")) << "no label open";
}

}  // namespace lumo_app_test
