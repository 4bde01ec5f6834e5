#include "designer/ui/shell/lumoAppCommands.h"

#include "components/digalgo/TAlgo.h"
#include "components/digalgo/TAlgoDialog.h"
#include "components/lbars/PrinterSetup.h"
#include "drivers/Drivers.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TFileDrop.h"
#include "designer/model/services/TMailer.h"
#include "designer/model/services/TNTSecurity.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/frame/Toolbox.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/model/services/TIApplicationProxy.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TMenu.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Mail.h"
#include "platform/win/shell/Modules.h"
#include "tests/designer/ui/shell/DocDialogTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace app_commands_test {

using namespace fwtest;

namespace {

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// ---------------------------------------------------------------- small rules
struct AttachmentCase {
    // May be null, which has to give the same name as an empty title.
    const char* title;
    const char* attachment;
};
class MailAttachment : public ::testing::TestWithParam<AttachmentCase> {};

TEST_P(MailAttachment, IsTheTitleWithTheLabelExtensionOnce)
{
    EXPECT_EQ(MailAttachmentName(GetParam().title), GetParam().attachment);
}
// Null and empty titles fall back to "Document". The extension counts in capitals too, and also
// inside the title: "a.lbl copy" gets nothing added. Another extension does not count, so
// "Box.lbt" becomes "Box.lbt.lbl".
INSTANTIATE_TEST_SUITE_P(Titles, MailAttachment,
                         ::testing::Values(AttachmentCase{nullptr, "Document.lbl"}, AttachmentCase{"", "Document.lbl"},
                                           AttachmentCase{"Shipping", "Shipping.lbl"},
                                           AttachmentCase{"Shipping.lbl", "Shipping.lbl"},
                                           AttachmentCase{"PALLET.LBL", "PALLET.LBL"},
                                           AttachmentCase{"a.lbl copy", "a.lbl copy"},
                                           AttachmentCase{"Box.lbt", "Box.lbt.lbl"}));

// ---------------------------------------------------------------- with the application
class AppCommands : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        app = std::make_unique<lumoApp>();
        // These globals outlive the application object, so their values are kept here and put back
        // in TearDown.
        savedProgramPath = ProgramPath;
        savedTemplates = DeskTop.TemplatesDirectory;
        savedLabels = DeskTop.LabelsDirectory;
    }
    void TearDown() override
    {
        // The application goes first, while the globals and libraries it was used with are still
        // in place.
        app.reset();
        ProgramPath = savedProgramPath;
        designertest::SetDocFileDialogs(nullptr);
        // Only tests that called StartBars have the library loaded.
        if (BarsLibrary.IsLoaded())
            BarsLibrary.CloseBars();
        DeskTop.Silent = false;
        DeskTop.WasRestartManagerClosed = false;
        DeskTop.TemplatesDirectory = savedTemplates;
        DeskTop.LabelsDirectory = savedLabels;
        // Mail tests replace this entry or empty the module, so the real function is registered
        // again after every test.
        RegisterBuiltinModule("mapi32.dll", {{"MAPISendDocuments", reinterpret_cast<FARPROC>(&MAPISendDocuments)}});
        // The proxy is released before the class behind it is unregistered.
        StockManagerProxy.reset();
        UnregisterAutoClass(StockManagerProgId);
        FrameworkTest::TearDown();
    }

    lumoDocManager& Manager() { return *app->GetDocManager(); }

    // A new label document without a view, printing to printer.
    lumoDocument* NewLabel(const char* printer = "Printer")
    {
        TDocument* doc = Manager().CreateDoc(GetLabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView);
        auto* label = dynamic_cast<lumoDocument*>(doc);
        // A check that does not end the function, since ASSERT_NE cannot be used where a value is
        // returned. The guard below covers a null label.
        EXPECT_NE(label, nullptr);
        if (label && label->GetLabel())
            label->GetLabel()->GetPrinter().DeviceName = printer;
        return label;
    }
    // A label file on disk.
    std::string LabelFile(const char* name)
    {
        const std::string path = testsupport::HomePath(std::string("labels/") + name);
        // The file is written by a real document, which is then closed and deleted. It is
        // therefore no longer in the manager's list, and a test that counts open documents starts
        // from none.
        lumoDocument* doc = NewLabel();
        EXPECT_TRUE(doc->SetDocPath(path.c_str()));
        EXPECT_TRUE(doc->Commit(true));
        doc->Close();
        delete doc;
        return path;
    }
    // Init returns 0 on success. The tools and the recent list work on this library, and TearDown
    // closes it.
    static void StartBars() { ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0); }
    // Reads the recent list from the top until the library returns no more text. An entry has to
    // fit the 300 byte buffer, so the test with very long paths asks LBarsRecentFiles instead.
    static std::vector<std::string> Recent()
    {
        std::vector<std::string> list;
        char text[300];
        for (int i = 0; BarsLibrary.GetMRUText(i, text, sizeof text) > 0; ++i)
            list.emplace_back(text);
        return list;
    }

    std::unique_ptr<lumoApp> app;
    std::string savedProgramPath;
    std::string savedTemplates;
    std::string savedLabels;
};

TEST_F(AppCommands, TemplateAccessorsAndTheLabelFolder)
{
    EXPECT_EQ(GetLabelTemplate(), LabelTemplate());
    EXPECT_EQ(GetLabelTextTemplate(), TextLabelTemplate());
    EXPECT_EQ(GetStockTemplate(), StockTemplate());
    // The folder is set through the free function and read back from the template, which shows
    // that both work on the same object.
    SetLabelTemplateDirectory("/srv/labels");
    EXPECT_STREQ(GetLabelTemplate()->GetDirectory(), "/srv/labels");
}

TEST_F(AppCommands, ToolCommandsAreDisabledWithoutALabelWindow)
{
    for (UINT id : {201u, 220u, 107u, 422u}) {
        TCommandEnabler ce(id);
        app->CmToolEnable(ce);
        // Handled and disabled together show that the application decided on the command and did
        // not just leave it alone.
        EXPECT_TRUE(ce.GetHandled());
        EXPECT_FALSE(ce.GetEnabled()) << id;
    }
}

TEST_F(AppCommands, CommandFileAndAlgorithmsWaitForPrintJobs)
{
    for (int jobs : {0, 1}) {
        // The argument is added to the running count: the first round adds 0 and the second 1. The
        // -1 after the loop brings the count back to 0 for later tests.
        CountPrintJobs(jobs);
        TCommandEnabler file(CM_OPENCOMMANDFILE), algorithms(CM_ALGORITHMS);
        app->CeOpenCommandFile(file);
        app->CeAlgorithms(algorithms);
        EXPECT_EQ(file.GetEnabled(), jobs == 0);
        EXPECT_EQ(algorithms.GetEnabled(), jobs == 0);
    }
    CountPrintJobs(-1);
}

TEST_F(AppCommands, AlgorithmsOpenTheEditorOfTheCheckDigitLibraryWhenItIsThere)
{
    // Algo is a global pointer and is later aimed at a local object, so the old value must be back
    // before that object goes.
    TAlgo* const saved = Algo;
    std::vector<int> opened;
    // The hook takes the place of running the dialog: it notes which algorithm the editor has
    // selected and cancels.
    TDialog::SetExecuteHook([&](TDialog& d) {
        if (auto* editor = dynamic_cast<TAlgoDialog*>(&d))
            opened.push_back(editor->GetSelectedId());
        return IDCANCEL;
    });
    // Without a library the command must not open the editor at all.
    Algo = nullptr;
    app->CmAlgorithms();
    EXPECT_TRUE(opened.empty());

    TAlgo algo;
    algo.Setup(testsupport::Home().c_str(), nullptr);
    Algo = &algo;
    app->CmAlgorithms();
    EXPECT_EQ(opened, std::vector<int>{-1});  // on the whole list, nothing chosen

    Algo = saved;
    TDialog::SetExecuteHook(nullptr);
}

TEST_F(AppCommands, TheFileMenuLosesTheConverterItemsOnceAndAboutGetsTheProductName)
{
    // Builds a bar with a File menu of the given length and a Help menu. File items get the ids
    // 1000, 1001 and so on, so an id tells at which position an item started.
    auto menuWith = [](int fileItems) {
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        for (int i = 0; i < fileItems; ++i)
            AppendMenu(file, MF_STRING, UINT_PTR(1000 + i), ("item " + std::to_string(i)).c_str());
        HMENU help = CreatePopupMenu();
        AppendMenu(help, MF_STRING, CM_HELPCONTENTS, "&Contents");
        AppendMenu(help, MF_STRING, CM_ABOUTITEM, "&About");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
        return bar;
    };
    HMENU menu = menuWith(18);
    app->PreProcessMenu(menu);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 16);
    EXPECT_EQ(GetMenuItemID(file, 6), 1006u);
    // Position 6 still holds 1006 but position 7 now holds 1009, so the two items removed are 1007
    // and 1008, and 18 items became 16.
    EXPECT_EQ(GetMenuItemID(file, 7), 1009u);
    EXPECT_EQ(GetMenuString(GetSubMenu(menu, 1), CM_ABOUTITEM, MF_BYCOMMAND), "KavexDesigner &About");

    // Installed again: nothing more goes, and the name is not doubled.
    app->PreProcessMenu(menu);
    EXPECT_EQ(GetMenuItemCount(file), 16);
    EXPECT_EQ(GetMenuString(GetSubMenu(menu, 1), CM_ABOUTITEM, MF_BYCOMMAND), "KavexDesigner &About");
    DestroyMenu(menu);

    // A File menu of 17 items loses two as well; one of 16 keeps them all.
    menu = menuWith(17);
    app->PreProcessMenu(menu);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 15);
    DestroyMenu(menu);
    menu = menuWith(16);
    app->PreProcessMenu(menu);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 16);
    DestroyMenu(menu);

    // With the form converter bound every item stays.
    TIApplicationProxy converter;
    // The pointer refers to a local object and is set back to null before the checks.
    FormConverterProxy = &converter;
    menu = menuWith(18);
    app->PreProcessMenu(menu);
    FormConverterProxy = nullptr;
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 18);
    DestroyMenu(menu);
}

TEST_F(AppCommands, PrintersInUseListEveryLabelOnceInQuotes)
{
    // With no documents open the result is an empty string, without quotes.
    EXPECT_EQ(PrintersInUse(Manager()), "");
    NewLabel("Zebra ZT410");
    // A stock document stands between the two labels in the list and must add no entry, not even
    // an empty one.
    TDocument* stock = Manager().CreateDoc(GetStockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView);
    EXPECT_NE(stock, nullptr);
    NewLabel("Kavex 200, left");
    // The document list is newest first.
    EXPECT_EQ(PrintersInUse(Manager()), "\"Kavex 200, left\",\"Zebra ZT410\"");
}

TEST_F(AppCommands, RecentFilesMoveToTheTopUnlessSilentOrReopenedAfterARestart)
{
    StartBars();
    app->AddRecentFile("/l/a.lbl");
    app->AddRecentFile("/l/b.lbl");
    // Adding a path already in the list moves it up and makes no second entry: a, b, a gives a, b.
    app->AddRecentFile("/l/a.lbl");
    EXPECT_EQ(Recent(), (std::vector<std::string>{"/l/a.lbl", "/l/b.lbl"}));
    DeskTop.WasRestartManagerClosed = true;
    app->AddRecentFile("/l/c.lbl");
    // Cleared before Silent is set, so that each flag is shown to stop the change by itself. The
    // path b is already listed, so a call that got through would move it to the top.
    DeskTop.WasRestartManagerClosed = false;
    DeskTop.Silent = true;
    app->AddRecentFile("/l/b.lbl");
    EXPECT_EQ(Recent(), (std::vector<std::string>{"/l/a.lbl", "/l/b.lbl"}));
}

TEST_F(AppCommands, ToolBoxRoutinesPressTheirTools)
{
    StartBars();
    // Pairs each routine with the tool it must press, so a routine wired to the wrong tool fails
    // with its id.
    const std::vector<std::pair<void (*)(), int>> routines{
        {CheckToolboxSelect, CM_TOOL_SELECT},       {CheckToolboxBarcode, CM_TOOL_BARCODE},
        {CheckToolboxGraphics, CM_TOOL_GRAPHICS},   {CheckToolboxText, CM_TOOL_TEXT},
        {CheckToolboxInverse, CM_TOOL_INVERSE},     {CheckToolboxLine, CM_TOOL_LINE},
        {CheckToolboxRectangle, CM_TOOL_RECTANGLE}, {CheckToolboxParagraph, CM_TOOL_PARAGRAPH},
        {CheckToolboxRichText, CM_TOOL_RICHTEXT},   {CheckToolboxEllipse, CM_TOOL_ELLIPSE},
        {CheckToolboxCurvedText, CM_TOOL_CURVEDTEXT}, {CheckToolboxFreeLine, CM_TOOL_FREELINE}};
    for (const auto& [routine, id] : routines) {
        routine();
        EXPECT_EQ(BarsLibrary.GetLastToolboxId(), id);
    }
    BarsLibrary.CheckToolbox(0);  // the guard as it was found
}

TEST_F(AppCommands, ARecentFileThatIsGoneIsReportedAndLeavesTheList)
{
    testsupport::TMessageRecorder messages;
    StartBars();
    // The file is never created; only its path goes into the list.
    const std::string gone = testsupport::HomePath("labels/gone.lbl");
    app->AddRecentFile(gone.c_str());
    OpenRecentFileEntry(*app, gone.c_str());
    EXPECT_EQ(messages.Numbers(), std::vector<int>{MessageRecentFileMissing});
    EXPECT_TRUE(Recent().empty());
    EXPECT_EQ(Manager().GetDocList().Count(), 0);
}

TEST_F(AppCommands, ARecentEntryTheLibraryCannotOpenIsReportedAndStays)
{
    testsupport::TMessageRecorder messages;
    StartBars();
    // A web address is not a missing file: it gets another message, which names the address, and
    // the entry stays in the list.
    const char* address = "http://labels.example/a.lbl";
    app->AddRecentFile(address);
    OpenRecentFileEntry(*app, address);
    ASSERT_EQ(messages.Numbers(), std::vector<int>{MessageRecentFileNotOpened});
    EXPECT_EQ(messages.Shown[0].parameter, std::string("LabelName=") + address);
    EXPECT_EQ(Recent(), std::vector<std::string>{address});
}

TEST_F(AppCommands, ARecentFileOfNoDocumentKindIsReportedNotIgnored)
{
    testsupport::TMessageRecorder messages;
    const std::string path = testsupport::HomePath("labels/notes.txt");
    // The file must exist, or the missing file message would come instead of the one about the
    // document kind.
    testsupport::WriteFile(path, "not a label");
    OpenRecentFileEntry(*app, path.c_str());
    EXPECT_EQ(messages.Numbers(), std::vector<int>{MessageNoDocumentKind});
    EXPECT_EQ(Manager().GetDocList().Count(), 0);
}

TEST_F(AppCommands, ARecentFileOpensOnceAndReadOnlyWhenItCannotBeWritten)
{
    testsupport::TMessageRecorder messages;
    const std::string path = LabelFile("recent.lbl");
    // Write permission is taken away on disk, and nothing else asks for read-only. The document
    // has to find this out when it opens.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    OpenRecentFileEntry(*app, path.c_str());
    ASSERT_EQ(Manager().GetDocList().Count(), 1);
    auto* doc = dynamic_cast<lumoDocument*>(Manager().GetDocList().Next(nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_EQ(doc->GetSourcePath(), path);
    // Read-only belongs to this document alone. If the manager stayed in that mode, labels opened
    // later would be affected too.
    EXPECT_FALSE(Manager().IsReadOnlyMode());

    // Chosen again, the open label is activated and nothing more is opened.
    OpenRecentFileEntry(*app, path.c_str());
    EXPECT_EQ(Manager().GetDocList().Count(), 1);
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(AppCommands, DroppedFilesOpenThroughTheDesignersServices)
{
    // The services are shared by the whole program. The copy is put back before the first ASSERT,
    // which could otherwise leave the test with the designer's services still installed.
    const TDroppedFileServices saved = DroppedFileServices();
    InstallDroppedFileServices();
    StartBars();
    const std::string path = LabelFile("dropped.lbl");
    TFileDropList list;
    list.Add(path.c_str(), POINT{10, 10}, true);
    OpenDroppedFiles(*app, list);
    DroppedFileServices() = saved;

    ASSERT_EQ(Manager().GetDocList().Count(), 1);
    auto* doc = dynamic_cast<lumoDocument*>(Manager().GetDocList().Next(nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSourcePath(), path);
    EXPECT_FALSE(doc->IsReadOnly());
    // A dropped file is entered in the recent list like one opened by other means.
    EXPECT_EQ(Recent(), std::vector<std::string>{path});
}

// ---------------------------------------------------------------- command files
TEST_F(AppCommands, CommandFilesChosenInTheDialogRunInTheirModes)
{
    const std::string job = testsupport::HomePath("jobs/print.job");
    testsupport::WriteFile(job, "LABEL \"a.lbl\"\r\n");
    // The run log goes to a file of this test, because the log is the evidence of which runs took
    // place. The old name is back before any check can end the test.
    const std::string savedLog = RunLogFileName;
    RunLogFileName = testsupport::HomePath("run.log");
    bool choose = true;
    TCommonDialog::SetHook([&](TCommonDialog& dialog) {
        auto* open = dynamic_cast<TOpenSaveDialog*>(&dialog);
        // Any other common dialog is cancelled, and so is the open dialog once choose is false.
        if (!open || !choose)
            return IDCANCEL;
        EXPECT_NE(open->GetData().GetFilter().find("*.job"), std::string::npos);
        open->GetData().SetFileName(job);
        return IDOK;
    });
    app->CmOpenCommandFile();
    app->CmRunCommandFile();
    choose = false;
    // This time the dialog is cancelled, which must start no run. The count of two at the end
    // proves it.
    app->CmOpenCommandFile();
    TCommonDialog::SetHook(nullptr);
    const std::string log = testsupport::ReadFile(RunLogFileName);
    RunLogFileName = savedLog;

    const std::string first = "RunCommandFile BEGIN (\"" + job + "\", mode 1)";
    // The same file is chosen both times and only the mode differs: 1 from CmOpenCommandFile and 3
    // from CmRunCommandFile.
    const std::string second = "RunCommandFile BEGIN (\"" + job + "\", mode 3)";
    ASSERT_NE(log.find(first), std::string::npos) << log;
    // The search starts at the first run's entry, so the entry for mode 3 must come after it.
    EXPECT_NE(log.find(second, log.find(first)), std::string::npos);
    size_t runs = 0;
    for (size_t at = log.find("RunCommandFile BEGIN"); at != std::string::npos; at = log.find("RunCommandFile BEGIN", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u);
}

// ---------------------------------------------------------------- mail
std::vector<std::vector<std::string>> Sent;

// Takes the place of MAPISendDocuments and must keep its parameters, since it is called through a
// cast pointer. It reads the start of the file during the call, because the copy need not exist
// afterwards. Null texts are recorded as empty.
ULONG RecordSend(uintptr_t, const char*, const char* paths, const char* titles, ULONG)
{
    const std::string path = paths ? paths : "";
    Sent.push_back({path, titles ? titles : "", Exists(path) ? testsupport::ReadFile(path).substr(0, 8) : ""});
    return SUCCESS_SUCCESS;
}

TEST_F(AppCommands, MailingALabelSendsACopyAndLeavesTheLabelAsItWas)
{
    // Sent is shared by the whole file, so entries of an earlier run must not count here.
    Sent.clear();
    RegisterBuiltinModule("mapi32.dll", {{"MAPISendDocuments", reinterpret_cast<FARPROC>(&RecordSend)}});
    const std::string path = LabelFile("mailed.lbl");
    TDocument* doc = Manager().CreateDoc(GetLabelTemplate(), path.c_str(), nullptr, dtNoAutoView);
    ASSERT_NE(doc, nullptr);
    // The unsaved mark is set so that the test can see whether sending clears it, as an ordinary
    // save would.
    doc->SetDirty(true);
    const std::string before = testsupport::ReadFile(path);

    TMailer mailer;
    EXPECT_TRUE(SendDocumentByMail(mailer, *doc, nullptr));
    ASSERT_EQ(Sent.size(), 1u);
    // What is sent has to be a copy under another path, while the recipient sees the label's own
    // title.
    EXPECT_NE(Sent[0][0], path);
    EXPECT_EQ(Sent[0][0].substr(Sent[0][0].size() - 4), ".lbl");
    EXPECT_EQ(Sent[0][1], "mailed.lbl");
    EXPECT_EQ(Sent[0][2], before.substr(0, 8));  // the copy was written when it was sent
    EXPECT_STREQ(doc->GetDocPath(), path.c_str());
    EXPECT_STREQ(doc->GetTitle(), "mailed.lbl");
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), before);

    // An untitled label goes under its title with the extension.
    lumoDocument* untitled = NewLabel();
    // Kept as a string before sending, so that the title afterwards can be compared with it.
    const std::string title = untitled->GetTitle();
    EXPECT_TRUE(SendDocumentByMail(mailer, *untitled, nullptr));
    EXPECT_EQ(Sent.back()[1], MailAttachmentName(title.c_str()));
    EXPECT_EQ(untitled->GetDocPath(), nullptr);
    EXPECT_EQ(untitled->GetTitle(), title);
}

TEST_F(AppCommands, WithoutTheMailInterfaceTheCommandSaysSoOnceAndStaysOff)
{
    testsupport::TMessageRecorder messages;
    // The module is still registered but offers no functions, so the lookup of the send function
    // fails.
    RegisterBuiltinModule("mapi32.dll", {});
    app->CmSendMail();
    EXPECT_EQ(messages.Numbers(), std::vector<int>{MessageMailUnavailable});
    // The first attempt is used up and there is no mailer. From then on the command is disabled,
    // and calling it again adds no second message.
    EXPECT_FALSE(app->MailFirstUse);
    EXPECT_EQ(app->Mailer, nullptr);
    TCommandEnabler ce(CM_SENDMAIL);
    app->CeSendMail(ce);
    EXPECT_FALSE(ce.GetEnabled());
    app->CmSendMail();
    EXPECT_EQ(messages.Shown.size(), 1u);
}

TEST_F(AppCommands, SendMailIsOfferedFirstOnlyWithACurrentDocument)
{
    TCommandEnabler ce(CM_SENDMAIL);
    app->CeSendMail(ce);
    // Mail has not been tried yet here, so the command is off only because no document is open.
    EXPECT_FALSE(ce.GetEnabled());
}

// ---------------------------------------------------------------- programs
// A program that leaves a mark when it runs.
std::string MarkingProgram(const std::string& path, const std::string& mark)
{
    // The shell script creates the mark file when it runs, so the file's existence proves that the
    // program was really started.
    testsupport::WriteFile(path, "#!/bin/sh\necho ran > '" + mark + "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST_F(AppCommands, TheDownloaderStartsFromItsFolderOrIsReportedMissing)
{
    testsupport::TMessageRecorder messages;
    app->CmTools(CM_TOOLS_FIRST);  // no key: nothing
    EXPECT_TRUE(messages.Shown.empty());

    // The test writes to the machine part of the registry, so that part must accept changes first.
    if (!RegMachineHiveWritable()) {
        ASSERT_TRUE(RegSetMachineHiveReadOnly(false));
    }
    const std::string folder = testsupport::HomePath("downloader");
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the key before the path is read back.
        TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE, true);
        ASSERT_TRUE(key.IsOpen());
        // The size includes the closing zero, as a REG_SZ value requires.
        ASSERT_EQ(RegSetValueEx(key.GetHandle(), DownloaderAppDirValue, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1)),
                  ERROR_SUCCESS);
    }
    // The path is built with a backslash and ".exe", and is reported that way. The program created
    // below lies in the same folder as "KDDownloader2", without extension, and must be found all
    // the same.
    const std::string expected = folder + "\\KDDownloader2.exe";
    EXPECT_EQ(DownloaderProgramPath(), expected);
    app->CmTools(CM_TOOLS_FIRST);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].number, MessageDownloaderMissing);
    EXPECT_EQ(messages.Shown[0].parameter, "Path=" + expected);

    const std::string mark = testsupport::HomePath("downloader.ran");
    MarkingProgram(folder + "/KDDownloader2", mark);
    app->CmTools(CM_TOOLS_FIRST + 1);  // only the first tool acts
    app->CmTools(CM_TOOLS_FIRST);
    // The program runs as a separate process, so its mark may appear only after the command has
    // returned.
    EXPECT_TRUE(PumpUntil([&] { return Exists(mark); }, 5000));
    EXPECT_EQ(messages.Shown.size(), 1u);
}

// Tools > Install Printer ends by telling the user the name of the printer
// it installed; a cancelled dialog installs nothing and says nothing.
TEST_F(AppCommands, InstallPrinterTellsWhichPrinterWasInstalled)
{
    StartBars();
    RegisterKavexDrivers();
    testsupport::TMessageRecorder messages;
    // The name as typed (UTF-8) and as the printer list keeps it (ANSI).
    const std::string name = "B\xC3\xBCro Drucker 2";
    // The two spellings differ in the letter "ü", which takes two bytes in UTF-8. The printer list
    // is searched with the ANSI form, while the message has to carry the name as typed.
    const std::string kept = QStringToAnsi(QString::fromUtf8(name.c_str()));
    // The cancelled round comes first, so that both the printer list and the messages can be
    // checked while nothing has been installed.
    for (bool install : {false, true}) {
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            if (!dynamic_cast<TInstallPrinterDialog*>(&dialog))
                return IDCANCEL;
            auto* edit = dialog.ChildWithId(TInstallPrinterDialog::IdName)->GetWidget();
            edit->setFocus();
            // Selects what the field already holds, so that the typed name replaces it and is not
            // added to it.
            KeyClick(edit, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : QString::fromUtf8(name.c_str()))
                KeyClick(edit, 0, Qt::NoModifier, QString(c));
            QWidget* button = dialog.ChildWithId(install ? IDOK : IDCANCEL)->GetWidget();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            return dialog.GetResult();
        });
        app->CmInstallPrinter();
        TDialog::SetExecuteHook(nullptr);
        EXPECT_EQ(FindPrinterEntry(kept.c_str(), nullptr), install);
        if (!install) {
            EXPECT_TRUE(messages.Shown.empty());
            continue;
        }
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].number, MessagePrinterInstalled);
        EXPECT_EQ(messages.Shown[0].parameter, "PrinterName=" + name);
    }
    // Takes the new printer out of the list again, so that it does not stay for other tests.
    DeletePrinterEntry(kept.c_str());
}

TEST_F(AppCommands, TheLabelConverterIsOfferedWhenItLiesBesideTheProgram)
{
    const std::string folder = testsupport::HomePath("program");
    std::filesystem::create_directories(folder);
    // Only the folder of this path matters here: no file named "Design" is created.
    ProgramPath = folder + "/Design";
    TCommandEnabler before(CM_LABELCONVERTER);
    app->CeLabelConverter(before);
    EXPECT_FALSE(before.GetEnabled());

    const std::string mark = testsupport::HomePath("converter.ran");
    MarkingProgram(folder + "/tagconv5", mark);
    // The converter was put in place after the first check. The second must look again and not
    // rely on the earlier answer.
    TCommandEnabler after(CM_LABELCONVERTER);
    app->CeLabelConverter(after);
    EXPECT_TRUE(after.GetEnabled());
    app->CmLabelConverter();
    EXPECT_TRUE(PumpUntil([&] { return Exists(mark); }, 5000));
}

// ---------------------------------------------------------------- stock manager
struct StockServer : TAutoObject {
    // The answer to member 5. In the cases below, 1 lets the proxy stay and 7 does not.
    int initialize = 1;
    // The answer to member 2: 0 passes without a message, and -4 leads to one.
    int show = 0;
    // Points to the test's own list and must be set before the first call, because Invoke uses it
    // without a check.
    std::vector<int>* calls = nullptr;
    // Notes each call and answers by member number. Member 9 gives the error number 1161, which
    // the test expects as the message number. Member 203 returns its text through the first
    // argument, so it needs at least one. Any other number throws, as a server without that member
    // would.
    TAutoValue Invoke(int dispid, int, const std::vector<TAutoValue*>& args) override
    {
        calls->push_back(dispid);
        switch (dispid) {
        case 5: return TAutoValue::FromI4(initialize);
        case 2: return TAutoValue::FromI4(show);
        case 9: return TAutoValue::FromI4(1161);
        case 203:
            args.at(0)->bstr = u"stock server down";
            return TAutoValue();
        default: throw TXAuto(DISP_E_MEMBERNOTFOUND, "unknown member");
        }
    }
};

struct StockCase {
    int initialize;
    int show;
    // The message numbers expected, in order; empty when the command should succeed quietly.
    std::vector<int> messages;
    bool proxyKept;
};
// GoogleTest finds this function by its name and uses it to print a case in readable form when a
// test fails.
void PrintTo(const StockCase& c, std::ostream* os)
{
    *os << "initialize " << c.initialize << ", show " << c.show;
}
// The fixture already derives from the test class, so the parameter comes in through
// WithParamInterface and not through a second test base.
class StockManagement : public AppCommands, public ::testing::WithParamInterface<StockCase> {};

TEST_P(StockManagement, ReportsTheServersErrorsAndKeepsAProxyThatStarted)
{
    const StockCase& c = GetParam();
    testsupport::TMessageRecorder messages;
    std::vector<int> calls;
    // The factory makes a new server, set up for this case, whenever the class is asked for.
    RegisterAutoClass(StockManagerProgId, [&] {
        auto server = std::make_shared<StockServer>();
        server->initialize = c.initialize;
        server->show = c.show;
        server->calls = &calls;
        return server;
    });
    app->CmStockManagement();
    EXPECT_EQ(messages.Numbers(), c.messages);
    if (!c.messages.empty()) {
        // The text the server gave through member 203 must arrive as the details of the message.
        EXPECT_EQ(messages.Shown[0].details, "stock server down");
    }
    EXPECT_EQ(StockManagerProxy != nullptr, c.proxyKept);
}
// A start that answers 1 keeps the proxy, even if showing the window then fails with -4 and is
// reported. A start that answers 7 is reported and leaves no proxy.
INSTANTIATE_TEST_SUITE_P(Servers, StockManagement,
                         ::testing::Values(StockCase{1, 0, {}, true}, StockCase{1, -4, {1161}, true},
                                           StockCase{7, 0, {1161}, false}));

TEST_F(AppCommands, AMissingStockManagerShowsNothing)
{
    testsupport::TMessageRecorder messages;
    // No class is registered under the stock manager's name here, so no object can be created.
    // This is passed over silently, unlike an error from a running server.
    app->CmStockManagement();
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_EQ(StockManagerProxy, nullptr);
}

// ---------------------------------------------------------------- templates
TEST_F(AppCommands, ALabelOpenedFromTheTemplatesIsUntitledAndModified)
{
    const std::string templ = LabelFile("template.lbl");
    DeskTop.TemplatesDirectory = testsupport::HomePath("labels");
    // Kept different from the templates folder, so that the check of the label folder at the end
    // can tell the two apart.
    DeskTop.LabelsDirectory = testsupport::HomePath("mine");
    std::string offeredFolder;
    // Plays the user choosing the template, and keeps the folder offered so that it can be checked
    // after the command.
    designertest::SetDocFileDialogs([&](TDocFileDialogRequest& r) {
        offeredFolder = r.InitialDir;
        EXPECT_EQ(r.Filter.find(".lbt"), std::string::npos);
        r.Path = templ;
        return true;
    });
    app->CmOpenTemplate();
    EXPECT_EQ(offeredFolder, DeskTop.TemplatesDirectory);
    ASSERT_EQ(Manager().GetDocList().Count(), 1);
    auto* doc = dynamic_cast<lumoDocument*>(Manager().GetDocList().Next(nullptr));
    ASSERT_NE(doc, nullptr);
    // Without a path the new label cannot be saved over the template by mistake, and the modified
    // mark shows that it has not been saved yet.
    EXPECT_EQ(doc->GetDocPath(), nullptr);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_FALSE(doc->IsReadOnly());
    EXPECT_FALSE(Manager().IsReadOnlyMode());
    // Opening a template used another folder. Afterwards the label template must point to the
    // user's label folder, and the text label template must be visible.
    EXPECT_STREQ(GetLabelTemplate()->GetDirectory(), DeskTop.LabelsDirectory.c_str());
    EXPECT_TRUE(GetLabelTextTemplate()->IsVisible());
}

} // namespace

TEST_F(AppCommands, RecentLabelsNamedInAnyScriptOpenWhateverTheLengthOfTheirPath)
{
    testsupport::TMessageRecorder messages;
    StartBars();
    // Japanese takes three bytes a character: this path is over 400 bytes,
    // the next one's name 255 bytes, the last one about 4,000 bytes.
    std::string word;
    // 40 characters of three bytes make 120 bytes. Two of these words give a folder name of 240
    // bytes, below the usual limit of 255 for one name.
    for (int i = 0; i < 40; ++i)
        word += "\xE3\x83\xA9";
    std::string deep;
    // Each round adds 241 bytes, so 15 rounds reach 3615. The last name adds 204 more, and the
    // home folder comes on top.
    while (deep.size() < 3600)
        deep += word + word + "/";
    const std::string names[] = {"\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1.lbl",
                                 word + "/" + word + "/" + word + ".lbl", word + word + "abcdefghijk.lbl",
                                 deep + std::string(200, 'n') + ".lbl",
                                 // Every character this system allows in a name.
                                 "what? *all*/a?b*c[1].lbl",
                                 "<in>|out:/say \"cheese\" <now>|:.lbl",
                                 " lead. / end. .lbl",
                                 "#1 100%/50% off\t%s%n\ntwo lines.lbl"};
    for (const std::string& name : names) {
        const std::string path = LabelFile(name.c_str());
        app->AddRecentFile(path.c_str());
        // Index 0 is the path just added, since new entries go to the top.
        app->CmRecentFile(0, 0);
        EXPECT_NE(Manager().FindDocument(path.c_str()), nullptr) << path;
        EXPECT_EQ(LBarsRecentFiles().front(), path);
    }
    // The documents stay open through the loop, so the count shows that each name opened one of
    // its own and none was taken for another.
    EXPECT_EQ(Manager().GetDocList().Count(), int(std::size(names)));
    EXPECT_TRUE(messages.Shown.empty());
}

// "a.lbl" and "A.lbl" are two files: the recent list keeps both, and each
// entry opens its own label, beside the other one when that is open.
TEST_F(AppCommands, RecentLabelsWhoseNamesDifferInCaseAreTwoEntriesAndTwoDocuments)
{
    testsupport::TMessageRecorder messages;
    StartBars();
    const std::string lower = LabelFile("a.lbl");
    const std::string upper = LabelFile("A.lbl");
    app->AddRecentFile(lower.c_str());
    app->AddRecentFile(upper.c_str());
    ASSERT_EQ(Recent(), (std::vector<std::string>{upper, lower}));
    for (const std::string& path : {lower, upper}) {
        const auto recent = Recent();
        // The list is read again in each round and the entry is looked up by its exact path,
        // because opening an entry may change the order.
        app->CmRecentFile(WPARAM(std::find(recent.begin(), recent.end(), path) - recent.begin()), 0);
        TDocument* doc = Manager().FindDocument(path.c_str());
        ASSERT_NE(doc, nullptr) << path;
        EXPECT_STREQ(doc->GetDocPath(), path.c_str());
    }
    EXPECT_EQ(Manager().GetDocList().Count(), 2);
    EXPECT_EQ(Recent().size(), 2u);
    EXPECT_TRUE(messages.Shown.empty());
}

// File > Open of a label named with a backslash opens that label, alone or
// beside a folder of the name before the backslash holding another label.
TEST_F(AppCommands, FileOpenOpensALabelNamedWithABackslash)
{
    testsupport::TMessageRecorder messages;
    std::filesystem::create_directories(testsupport::HomePath("labels"));
    // The file name itself contains one backslash. This is a single file in the labels folder, not
    // "slash.lbl" in a folder "back".
    const std::string path = LabelFile("back\\slash.lbl");
    for (bool folderToo : {false, true}) {
        SCOPED_TRACE(folderToo ? "with labels/back/slash.lbl" : "alone");
        if (folderToo) {
            std::filesystem::create_directories(testsupport::HomePath("labels/back"));
            // Creates the file that would be reached if the backslash were taken for a separator.
            // Opening it would go wrong without any message, so the document is searched for by
            // its exact path.
            LabelFile("back/slash.lbl");
        }
        designertest::SetDocFileDialogs([&](TDocFileDialogRequest& r) {
            r.Path = path;
            return true;
        });
        Manager().CmFileOpen();
        designertest::SetDocFileDialogs(nullptr);
        TDocument* doc = Manager().FindDocument(path.c_str());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Manager().GetDocList().Count(), 1);
        EXPECT_TRUE(messages.Shown.empty());
        // Closed so that the second round again starts without documents and its count of 1 means
        // the same.
        Manager().CloseDoc(*doc);
    }
}

}  // namespace app_commands_test
