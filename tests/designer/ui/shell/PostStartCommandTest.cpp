/*
 * Tests the stage of program start that follows the reading of the command line, from small
 * helpers up to the whole command. The first groups call single functions: the list of hidden menu
 * commands, the joining of a name that arrived in several arguments, and the reopening of labels
 * from a restart list. The last group parses a command line into the shared StartupDecision, runs
 * PostStartCommand on a lumoApp, and then looks at what the replaced services and the dialog hook
 * recorded. Much of the state is process-wide (DeskTop, StartupDecision, the registry, the toolbar
 * library), so the fixtures put values back after a test, and tests that change more restore it
 * themselves.
 */
#include "designer/ui/shell/PostStartCommand.h"

#include "designer/model/services/ProgramFlags.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/shell/RestartList.h"
#include "designer/model/services/RunLog.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TFileDrop.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/wizards/TOpenWizard.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/designer/MessageRecorder.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace post_start_command_test {

using namespace fwtest;

namespace {

// ---------------------------------------------------------------- hidden commands
struct HiddenCase {
    const char* family;
    bool customExport;
    bool extraVariant;
    bool promptFields;
    // True creates the registry key before the call; false writes nothing and relies on the key
    // being absent.
    bool downloaderRegistered;
    // Compared as a whole vector, so the order of the ids counts as well as their presence.
    std::vector<UINT> hidden;
};
class HiddenCommands : public ::testing::TestWithParam<HiddenCase> {
protected:
    // DeskTop outlives the test, so the product's own values, the same as in the first row of the
    // table, go back here. Otherwise the last row's settings would reach the tests that follow.
    void TearDown() override
    {
        DeskTop.PrinterFamilyName = "KDesigner";
        DeskTop.CustomExportEnabled = false;
        DeskTop.ExtraVariantEnabled = false;
        DeskTop.PromptFieldsEnabled = true;
    }
};

TEST_P(HiddenCommands, FollowTheProductVariantAndTheDownloader)
{
    const HiddenCase& c = GetParam();
    DeskTop.PrinterFamilyName = c.family;
    DeskTop.CustomExportEnabled = c.customExport;
    DeskTop.ExtraVariantEnabled = c.extraVariant;
    DeskTop.PromptFieldsEnabled = c.promptFields;
    if (c.downloaderRegistered) {
        TRegistryKey key(HKEY_CLASSES_ROOT, "KDDownloader2.App", KEY_READ | KEY_WRITE, true);
        // Without the key the expected list would be wrong for a reason unrelated to the function,
        // so the test stops here.
        ASSERT_TRUE(key.IsOpen());
    }
    EXPECT_EQ(PostStartHiddenCommands(), c.hidden);
}
// Each row isolates its cause. With "Primera LX" the family is known and both options are on, so
// switching off the prompt fields leaves exactly CM_TOOL_TEXTVARKIND1. With "EPSON TM" the missing
// variant alone hides CM_EXTRAVARIANT. The last two rows turn everything else on, so
// CM_PRINTERFAMILYTOOLS can come from nothing but the family name.
INSTANTIATE_TEST_SUITE_P(
    Variants, HiddenCommands,
    ::testing::Values(
        // The values of this product: printer-family tools, custom export and
        // the further variant; the downloader when it is not registered.
        HiddenCase{"KDesigner", false, false, true, false,
                   {CM_PRINTERFAMILYTOOLS, CM_CUSTOMEXPORT, CM_EXTRAVARIANT, CM_DOWNLOADER}},
        HiddenCase{"KDesigner", false, false, true, true, {CM_PRINTERFAMILYTOOLS, CM_CUSTOMEXPORT, CM_EXTRAVARIANT}},
        HiddenCase{"Primera LX", true, true, false, true, {CM_TOOL_TEXTVARKIND1}},
        HiddenCase{"EPSON TM", true, false, true, true, {CM_EXTRAVARIANT}},
        // The family names compare case-sensitively over their length.
        HiddenCase{"primera", true, true, true, true, {CM_PRINTERFAMILYTOOLS}},
        HiddenCase{"EPSO", true, true, true, true, {CM_PRINTERFAMILYTOOLS}}));

// ---------------------------------------------------------------- split names
TEST(RejoinSplitName, JoinsNeighboursOfAPathWithBlanksButNeverAnOption)
{
    // The file really exists under a folder whose name has a blank, so the joined name can be
    // found on disk.
    const std::string folder = testsupport::HomePath("My Labels");
    testsupport::WriteFile(folder + "/a b.lbl", "x");
    testsupport::WriteFile(testsupport::HomePath("c.lbl"), "x");
    // The first fragment ends in the middle of the folder name, where a shell would have cut an
    // unquoted path.
    const std::string head = testsupport::Home() + "/My";

    // The path given without quotes arrives in three parts.
    std::vector<std::string> args{head, "Labels/a", "b.lbl"};
    // The index names the last fragment and the join works backwards from it: ".../My" + " " +
    // "Labels/a" + " " + "b.lbl" gives ".../My Labels/a b.lbl", the file written above.
    EXPECT_EQ(RejoinSplitName(args, 2), folder + "/a b.lbl");
    // An option stops the join; the name is then taken as given.
    args = {head, "Labels/a", "-p", "b.lbl"};
    // The fragments before "-p" are the same as in the first case, yet the name at index 3 comes
    // back unchanged.
    EXPECT_EQ(RejoinSplitName(args, 3), "b.lbl");
    args = {"-p", "b.lbl"};
    EXPECT_EQ(RejoinSplitName(args, 1), "b.lbl");
    // Nor does it reach over another file argument.
    args = {head, "Labels/x.lbl", "a", "b.lbl"};
    // "Labels/x.lbl" is a label argument in its own right, so neither it nor the loose "a" behind
    // it becomes part of the last name.
    EXPECT_EQ(RejoinSplitName(args, 3), "b.lbl");
    // A whole name, an existing one or one from the root, is never extended.
    const std::string whole = testsupport::HomePath("c.lbl");
    args = {"stray", whole};
    EXPECT_EQ(RejoinSplitName(args, 1), whole);
    args = {"stray", "/nowhere/d.lbl"};
    // This file does not exist; starting at the root is enough to leave the name alone.
    EXPECT_EQ(RejoinSplitName(args, 1), "/nowhere/d.lbl");
    // An index past the end, 5 with two arguments, gives an empty string instead of reading
    // outside the vector.
    EXPECT_EQ(RejoinSplitName(args, 5), "");
}

// ---------------------------------------------------------------- restart reopening
class TRestartDoc : public TDocument {
public:
    explicit TRestartDoc(TDocument* parent = nullptr) : TDocument(parent) {}
    // Lets a test choose the outcome through the contents of the file: "BAD" makes the document
    // refuse to open, and anything else goes on to the base class.
    bool Open(int mode, const char* path) override
    {
        // Without a path argument the document's own path decides; both may be null for an
        // untitled document, and then there is nothing to read.
        const char* file = path ? path : GetDocPath();
        if (file && testsupport::ReadFile(file) == "BAD")
            return false;
        return TDocument::Open(mode, path);
    }
};
class TRestartView : public TView {
public:
    explicit TRestartView(TRestartDoc& doc) : TView(doc) {}
};
using TRestartTemplate = TDocTemplateT<TRestartDoc, TRestartView>;

// Gives each test a document manager that knows one template, and a path for a restart list that
// does not exist until the test writes it.
class RestartReopen : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        manager = std::make_unique<TDocManager>(dmMDI);
        manager->AttachTemplate(labels);
        ini = testsupport::HomePath("RestartManager.ini");
    }
    void TearDown() override
    {
        // The manager goes first, while the template it was given and the framework set up by the
        // base class are still there.
        manager.reset();
        // Reopening sets this process-wide flag when the list says that the restart manager ended
        // the run, so it must not reach the next test.
        DeskTop.WasRestartManagerClosed = false;
        FrameworkTest::TearDown();
    }
    // Writes the copy into the temporary folder. The place matters: a listed label outside that
    // folder is neither reopened nor deleted.
    std::string Copy(const char* name, const char* contents = "label")
    {
        const std::string path = TempFolder() + "/" + name;
        testsupport::WriteFile(path, contents);
        return path;
    }
    // The assertion leaves only this helper, not the calling test, so after a failed write the
    // test still runs on and may report further failures.
    void Write(const char* section, const char* key, const std::string& value)
    {
        ASSERT_TRUE(WritePrivateProfileString(section, key, value.c_str(), ini.c_str()));
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Handles the extension lbl alone, which is why a copy named other.xyz finds no template. It
    // is declared before the manager, so it is destroyed after it.
    TRestartTemplate labels{"Labels", "*.lbl", nullptr, "lbl", 0};
    std::unique_ptr<TDocManager> manager;
    std::string ini;
};

// Entries are numbered from 1 and each has three keys: the original path, the temporary copy that
// is read, and the modified mark. The two entries differ in path and mark, so a mix-up between
// them would show.
TEST_F(RestartReopen, ReopensEachCopyWithItsPathAndModifiedMark)
{
    const std::string first = Copy("l1.lbl");
    const std::string second = Copy("l2.lbl");
    Write("GENERAL", "WasRMClosed", "1");
    Write("FILES", "nFiles", "2");
    Write("FILES", "FileOrig1", "C:\\labels\\first.lbl");
    Write("FILES", "FileTemp1", first);
    Write("FILES", "FileDirty1", "1");
    Write("FILES", "FileOrig2", "");
    Write("FILES", "FileTemp2", second);
    Write("FILES", "FileDirty2", "0");

    TRestartReopen result = ReopenRestartFiles(*manager, ini);
    EXPECT_TRUE(result.WasClosed);
    EXPECT_TRUE(DeskTop.WasRestartManagerClosed);
    EXPECT_EQ(result.Reopened, 2);
    // Both documents are dereferenced below, so a wrong count has to end the test here.
    ASSERT_EQ(manager->GetDocList().Count(), 2);
    // The list hands out the newest document first: the untitled label of entry 2, and after it
    // the label of entry 1.
    TDocument* newest = manager->GetDocList().Next(nullptr);
    TDocument* oldest = manager->GetDocList().Next(newest);
    EXPECT_EQ(newest->GetDocPath(), nullptr);  // an untitled label stays untitled
    EXPECT_FALSE(newest->IsDirty());
    ASSERT_NE(oldest->GetDocPath(), nullptr);
    // The contents came from the copy, but the document carries the original path, so a later save
    // goes to the user's label and not to the temporary file.
    EXPECT_STREQ(oldest->GetDocPath(), "C:\\labels\\first.lbl");
    EXPECT_TRUE(oldest->IsDirty());
    // Once both labels are open, the copies and the list have served their purpose and are gone.
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Exists(ini));
}

// Covers two ways to fail, a document that refuses its contents and an extension no template
// takes, together with a gap in the numbering. None of them may stop the loop before the good copy
// in entry 4.
TEST_F(RestartReopen, ACopyThatCannotBeReopenedIsKept)
{
    const std::string bad = Copy("bad.lbl", "BAD");
    const std::string unknown = Copy("other.xyz");
    const std::string good = Copy("good.lbl");
    Write("GENERAL", "WasRMClosed", "1");
    Write("FILES", "nFiles", "4");
    Write("FILES", "FileTemp1", bad);
    Write("FILES", "FileTemp2", unknown);
    Write("FILES", "FileTemp4", good);  // entry 3 has no keys at all

    TRestartReopen result = ReopenRestartFiles(*manager, ini);
    EXPECT_EQ(result.Reopened, 1);
    // The kept copies are named in list order. They may hold the user's last changes, so they are
    // left on disk, while the copy that did open is deleted.
    EXPECT_EQ(result.KeptCopies, (std::vector<std::string>{bad, unknown}));
    EXPECT_TRUE(Exists(bad));
    EXPECT_TRUE(Exists(unknown));
    EXPECT_FALSE(Exists(good));
    EXPECT_FALSE(Exists(ini));
}

// With the mark at 0 the entries are not acted on: the list goes away, but the copy it names
// stays, since nothing has taken over its contents.
TEST_F(RestartReopen, NothingIsReopenedUnlessTheRestartManagerClosedTheRun)
{
    const std::string copy = Copy("l1.lbl");
    Write("GENERAL", "WasRMClosed", "0");
    Write("FILES", "nFiles", "1");
    Write("FILES", "FileTemp1", copy);
    TRestartReopen result = ReopenRestartFiles(*manager, ini);
    EXPECT_FALSE(result.WasClosed);
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_FALSE(Exists(ini));
    EXPECT_TRUE(Exists(copy));

    // A missing file reads as defaults.
    result = ReopenRestartFiles(*manager, ini);
    EXPECT_FALSE(result.WasClosed);
    EXPECT_EQ(result.Reopened, 0);
}

// A damaged list reopens what it safely can, deletes no file it does not
// own, and is kept unchanged for the user, with its problems reported.
struct DamagedListCase {
    // Also becomes the suffix of the test's name, so it has to consist of characters GoogleTest
    // accepts there, without blanks or punctuation.
    const char* name;
    const char* files;  // section FILES; %GOOD% is a good copy, %MINE% a label outside the temporary folder
    int reopened;
    // False where the row lists the good copy and it reopens, because a reopened copy is deleted.
    // True where the count is rejected, or where the row does not list the copy at all.
    bool goodCopyStays;
};

// GoogleTest finds this overload through the namespace of the type and prints the short name in a
// failure instead of the raw members.
void PrintTo(const DamagedListCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already brings the GoogleTest base class, so just the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class DamagedRestartList : public RestartReopen, public ::testing::WithParamInterface<DamagedListCase> {};

TEST_P(DamagedRestartList, IsKeptAsItWasAndItsProblemsReported)
{
    const DamagedListCase& c = GetParam();
    const std::string good = Copy("good.lbl");
    const std::string mine = testsupport::HomePath("labels/mine.lbl");
    testsupport::WriteFile(mine, "my label");
    std::string files = c.files;
    // Puts the real paths in place of the marks, so that "FileTemp1=%GOOD%" becomes "FileTemp1="
    // and the path of the copy. The inner loop ends because the paths do not contain the marks
    // themselves.
    for (auto [mark, path] : {std::pair<std::string, std::string>{"%GOOD%", good}, {"%MINE%", mine}})
        for (size_t at; (at = files.find(mark)) != std::string::npos;)
            files.replace(at, mark.size(), path);
    // The text is written byte for byte and not through the profile functions, so the damage stays
    // as given and the kept list can be compared with it exactly.
    const std::string text = "[GENERAL]\r\nWasRMClosed=1\r\n[FILES]\r\n" + files;
    testsupport::WriteFile(ini, text);

    TRestartReopen result = ReopenRestartFiles(*manager, ini);
    EXPECT_TRUE(result.WasClosed);
    EXPECT_EQ(result.Reopened, c.reopened);
    EXPECT_EQ(manager->GetDocList().Count(), c.reopened);
    EXPECT_FALSE(result.Problems.empty());
    EXPECT_EQ(Exists(good), c.goodCopyStays);
    // The row that lists this label also marks it as modified, and even so it must be neither
    // deleted nor rewritten.
    EXPECT_EQ(testsupport::ReadFile(mine), "my label");
    // Kept unchanged under a name of its own, so the next start does not read it again.
    EXPECT_FALSE(Exists(ini));
    // The file under this name is read next, so a different path ends the test.
    ASSERT_EQ(result.KeptList, KeptRestartListPath(ini));
    EXPECT_EQ(testsupport::ReadFile(result.KeptList), text);
    const std::string message = RestartProblemsText(result);
    // The text for the user has to name at least the first problem and the place where the list
    // was kept.
    EXPECT_NE(message.find(result.Problems[0]), std::string::npos);
    EXPECT_NE(message.find(result.KeptList), std::string::npos);
}

// A count that cannot be believed (text, negative, or 2147483647) reopens nothing, so even the
// good copy stays where it is. With a usable count, a bad entry costs only itself: in GarbageEntry
// the first path is unusable, the second still opens, and the result is 1 with its copy gone.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRestartList,
    ::testing::Values(
        DamagedListCase{"CountNotANumber", "nFiles=two\r\nFileTemp1=%GOOD%\r\n", 0, true},
        DamagedListCase{"HugeCount", "nFiles=2147483647\r\nFileTemp1=%GOOD%\r\n", 0, true},
        DamagedListCase{"NegativeCount", "nFiles=-1\r\nFileTemp1=%GOOD%\r\n", 0, true},
        DamagedListCase{"MissingCopy", "nFiles=2\r\nFileTemp1=%GOOD%\r\nFileTemp2=/nowhere/gone.lbl\r\n", 1, false},
        DamagedListCase{"GarbageEntry", "nFiles=2\r\nFileTemp1=\x01\x02\xff\r\nFileTemp2=%GOOD%\r\n", 1, false},
        DamagedListCase{"ALabelOutsideTheTemporaryFolder", "nFiles=1\r\nFileTemp1=%MINE%\r\nFileDirty1=1\r\n", 0,
                        true},
        DamagedListCase{"MoreEntriesThanListed", "nFiles=3\r\nFileTemp1=%GOOD%\r\n", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestartListReader, TakesKeysInAnyCaseTheFirstOfTwoAndUnquotesPaths)
{
    using namespace std::string_literals;
    // The section is a run of key=value strings, each ended by a zero byte. The s suffix keeps the
    // zeros inside the string; built from a plain literal it would end after "NFILES=1".
    const std::string section =
        "NFILES=1\0filetemp1=\"/t/a b.lbl\"\0FileTemp1=/t/other.lbl\0FileOrig1=C:\\l\\a.lbl\0FileDirty1=yes\0"s;
    TRestartList list = ParseRestartFiles(section);
    EXPECT_TRUE(list.CountValid);
    ASSERT_EQ(list.Entries.size(), 1u);
    // Two spellings of the same key are present. The first wins over /t/other.lbl, its quotes are
    // removed and the blank inside the path is kept.
    EXPECT_EQ(list.Entries[0].Copy, "/t/a b.lbl");
    EXPECT_EQ(list.Entries[0].Original, "C:\\l\\a.lbl");
    EXPECT_TRUE(list.Entries[0].Dirty);  // not "0": the safe side
    EXPECT_TRUE(list.Problems.empty());
    // No count: nothing listed, nothing wrong.
    list = ParseRestartFiles(std::string("FileTemp1=/t/a.lbl", 18));
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.Problems.empty());
    // A path longer than any the frame writes.
    list = ParseRestartFiles("nFiles=1\0FileTemp1=" + std::string(MaxRestartPath + 1, 'x'));
    EXPECT_TRUE(list.Entries.empty());
    EXPECT_EQ(list.Problems.size(), 1u);
}

// ---------------------------------------------------------------- the command
class PostStart : public FrameworkTest {
protected:
    // Replaces the services and dialogs that would need real label files or a user by recorders,
    // so a test can run the whole command and then compare names.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The services are one shared object reached by reference; this copy is what TearDown puts
        // back.
        savedServices = DroppedFileServices();
        TDroppedFileServices& s = DroppedFileServices();
        // The files named are not labels: each is refused by its document
        // after the library handed it out.
        s.OpenLabelFile = [this](const std::string& name, std::string& local, int&, int&) {
            // Records the name exactly as it reaches the label-file library, which is the point
            // where the tests compare spelling and order.
            opened.push_back(name);
            local = name;
            return 0;
        };
        s.LastErrorText = [] { return std::string("not opened"); };
        // The refusal of each label would otherwise be shown to the user; here it is dropped.
        s.ShowMessage = [](int, const char*) {};
        // Answers dialogs in place of the user. An open wizard is noted by its category and then
        // cancelled like any other dialog, so by default no label comes from it.
        TDialog::SetExecuteHook([this](TDialog& d) {
            if (auto* wizard = dynamic_cast<TOpenWizard*>(&d))
                wizards.push_back(wizard->GetCategory());
            return IDCANCEL;
        });
        app = std::make_unique<lumoApp>();
    }
    void TearDown() override
    {
        // The application goes first, while the hook and the replaced services are still in place.
        // Both hold a pointer to this fixture and so have to be removed before it ends.
        app.reset();
        TDialog::SetExecuteHook(nullptr);
        DroppedFileServices() = savedServices;
        // These globals carry the decisions of one start, set by the parser or by a test directly.
        // Left alone, they would make the next test begin with this one's labels or options.
        StartupDecision = TStartupDecision();
        InitialCommandLine.clear();
        ArgumentList.clear();
        RegistrationRun = false;
        NoLumoFlag = false;
        DeskTop.Silent = false;
        DeskTop.WasRestartManagerClosed = false;
        FrameworkTest::TearDown();
    }
    // The command line as program entry reads it ("Design" first).
    void Start(std::vector<std::string> args)
    {
        // The parser expects the program's name in front, as at a real start. The vector is a
        // copy, so the caller's arguments are untouched.
        args.insert(args.begin(), "Design");
        AnalyseCommandLine(args);
        // A finished decision would mean that the start ended during parsing, with nothing left
        // for PostStartCommand to do. The assertion leaves only this helper.
        ASSERT_FALSE(StartupDecision.Finished);
    }
    // Opens the key for reading and without the flag that the tests pass when they need a key
    // created, so looking does not bring the icon into being. The words make a failure readable.
    static std::string Icon(const char* key)
    {
        TRegistryKey k(HKEY_CLASSES_ROOT, key, KEY_READ);
        return k.IsOpen() ? "present" : "absent";
    }

    // The open wizard as the user meets it: shown, the entry of path clicked
    // in its recent list (none selected first, so that the click is what
    // chooses) and Finish clicked; Cancel when path is not listed. listed
    // gets the wizard's recent files and shown the texts of its list.
    static int ClickRecentLabelAndFinish(TDialog& d, const std::string& path, std::vector<std::string>& listed,
                                         std::vector<std::string>& shown)
    {
        // The hook sees every dialog of the start; one that is not the open wizard is cancelled.
        auto* wizard = dynamic_cast<TOpenWizard*>(&d);
        if (!wizard)
            return IDCANCEL;
        listed = wizard->GetRecentFiles();
        QWidget* window = d.GetWidget();
        window->show();
        // The clicks below need a window that is really on screen. This is an expectation because
        // the fatal assertions of GoogleTest cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* list = qobject_cast<QListWidget*>(d.GetDlgItem(TOpenWizard::IdRecentList)->GetWidget());
        if (!list) {
            ADD_FAILURE() << "no list";
            return IDCANCEL;
        }
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text().toStdString());
        // The entry of the label: the list shows a path shortened.
        const auto at = std::find(listed.begin(), listed.end(), path);
        if (at == listed.end())
            return IDCANCEL;
        list->setCurrentRow(-1);
        // The row is found by its position in the file list, since the shown text is shortened and
        // cannot be compared. This relies on the list widget having one row for each file, in the
        // same order.
        QListWidgetItem* item = list->item(int(at - listed.begin()));
        // A row outside the visible part would put the click outside the viewport.
        list->scrollToItem(item);
        // The rectangle of an item is given in viewport coordinates, so the click goes to the
        // viewport and not to the list widget around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QTest::mouseClick(d.GetDlgItem(IDW_WIZ_FINISH)->GetWidget(), Qt::LeftButton);
        // Lets pending events run before the dialog's result is read.
        fwtest::Pump();
        return d.GetResult();
    }

    testsupport::TMessageRecorder messages;
    std::unique_ptr<lumoApp> app;
    TDroppedFileServices savedServices;
    // Names handed to the label-file library, in order. They add up over several starts, so a test
    // with more than one start clears them in between.
    std::vector<std::string> opened;
    // The category of each open wizard seen by the default hook; a test that sets its own hook
    // leaves this empty.
    std::vector<std::string> wizards;
};

TEST_F(PostStart, WithoutArgumentsTheOpenWizardGreetsTheUser)
{
    Start({});
    app->PostStartCommand();
    EXPECT_EQ(wizards, std::vector<std::string>{"IDSEC_OPENGENERAL"});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(app->CommandFileMode, 0);
}

// The ids for the product's settings are added behind those the frame already hides. The toolbar
// library and the module name are process-wide and are put back by the test itself.
TEST_F(PostStart, TheMainFramesHiddenCommandsGrowAndGoToTheToolBars)
{
    const std::string savedModule = DeskTop.CurrentModule;
    DeskTop.CurrentModule = "RESENG32.DLL";
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
    auto* frame = new TLumoFrame("KavexDesigner", 0, nullptr, true, nullptr);
    app->SetMainWindow(frame);
    // Taken before the command runs, because the command extends this very list.
    const std::vector<UINT> fixed = frame->GetHiddenCommands();
    Start({});
    app->PostStartCommand();
    std::vector<UINT> expected = fixed;
    for (UINT id : {490u, 744u, 748u, 198u})
        expected.push_back(id);
    EXPECT_EQ(frame->GetHiddenCommands(), expected);
    BarsLibrary.CloseBars();
    DeskTop.CurrentModule = savedModule;
}

TEST_F(PostStart, ADdeStartShowsNoWizard)
{
    Start({"/dde"});
    app->PostStartCommand();
    EXPECT_TRUE(wizards.empty());
}

// The option must neither swallow the label as its value nor become part of the label's name.
TEST_F(PostStart, APrintOptionBeforeALabelOpensTheLabelByItsOwnName)
{
    const std::string label = testsupport::HomePath("labels/a.lbl");
    testsupport::WriteFile(label, "x");
    Start({"-p", label});
    EXPECT_TRUE(StartupDecision.PrintRequest);
    app->PostStartCommand();
    EXPECT_EQ(opened, std::vector<std::string>{label});
}

// Names in any script reach the label-file library as typed, from the
// command line (with -p too) and from the open wizard's recent list.
TEST_F(PostStart, LabelsNamedInAnyScriptOpenFromTheCommandLineAndTheWizard)
{
    // Spelled as bytes, so the names do not depend on the encoding the source is compiled with.
    const std::string greek = testsupport::HomePath("\xCE\x95\xCF\x84\xCE\xB9/\xCE\xB1.lbl");
    const std::string japanese = testsupport::HomePath("\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB/\xE8\xA6\x8B.lbt");
    const std::string apostrophe = testsupport::HomePath("It's here/Bob's label.lbl");
    // Every character this system allows: wildcards and the characters
    // Windows reserves, dots and blanks at either end (after the extension
    // too), tab and line feed, and what formats take for their own.
    const std::string reserved = testsupport::HomePath("what? *all*/say \"cheese\" <now>|:.lbl");
    const std::string ends = testsupport::HomePath(" lead. / end. .lbt. ");
    const std::string controls = testsupport::HomePath("#1 100%/50% off\t%s%n\ntwo lines.lbl");
    // Some of these names contain blanks, but each arrives as one whole argument and has to leave
    // as one.
    Start({"-p", greek, japanese, apostrophe, reserved, ends, controls});
    app->PostStartCommand();
    EXPECT_EQ(opened, (std::vector<std::string>{greek, japanese, apostrophe, reserved, ends, controls}));

    opened.clear();
    const std::string cyrillic = testsupport::HomePath("\xD0\xAD\xD1\x82/\xD0\xB0 \xC3\x96l?.lbl");
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
    BarsLibrary.AddMRUItem(cyrillic.c_str());
    // Takes the place of the cancelling hook and chooses the newest recent file, which here is the
    // one just added.
    TDialog::SetExecuteHook([](TDialog& d) {
        auto* wizard = dynamic_cast<TOpenWizard*>(&d);
        return wizard && wizard->ChooseRecentFile(0) ? IDOK : IDCANCEL;
    });
    Start({});
    app->PostStartCommand();
    BarsLibrary.CloseBars();
    // The six labels of the first start must not appear again, so this also shows that a new
    // command line replaces the old list.
    EXPECT_EQ(opened, std::vector<std::string>{cyrillic});
}

// The option between the labels is not opened as a file and does not disturb their order.
TEST_F(PostStart, TwoLabelsAreOpenedInOrder)
{
    const std::string first = testsupport::HomePath("labels/one.lbl");
    const std::string second = testsupport::HomePath("labels/two.lbt");
    Start({first, "/nolumo", second});
    app->PostStartCommand();
    EXPECT_EQ(opened, (std::vector<std::string>{first, second}));
}

// Labels named relative to the folder the program starts in open under
// their whole names, so that their window, Save and the recent files still
// find them after the program or a later start is in another folder.
TEST_F(PostStart, RelativeNamesOpenUnderTheirWholeNames)
{
    const std::string folder = testsupport::HomePath("labels");
    // Only the folders are created. The labels do not exist, so the names have to be completed
    // without finding the files.
    std::filesystem::create_directories(folder + "/sub");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string absolute = testsupport::HomePath("other/c.lbl");
    // From the labels folder, "./sub/../sub/b.lbt" becomes labels/sub/b.lbt, the backslash in
    // "sub\d.lbl" becomes a slash, and the absolute name stays as it is.
    Start({"a.lbl", "./sub/../sub/b.lbt", "sub\\d.lbl", absolute});
    app->PostStartCommand();
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked.
    std::filesystem::current_path(before);
    EXPECT_EQ(opened, (std::vector<std::string>{folder + "/a.lbl", folder + "/sub/b.lbt", folder + "/sub/d.lbl",
                                                absolute}));
}

TEST_F(PostStart, ACommandFileRunsInPlaceOfTheLabels)
{
    // The command file is missing: its executor reports it by its path.
    const std::string job = testsupport::HomePath("jobs/run.job");
    const std::string label = testsupport::HomePath("labels/a.lbl");
    Start({"/x", job, label});
    EXPECT_EQ(StartupDecision.CommandFile, job);
    app->PostStartCommand();
    // The first message is read next, so an empty list has to end the test.
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].parameter, "Path=" + job);
    EXPECT_EQ(app->CommandFileMode, 2);
    EXPECT_TRUE(opened.empty());
    // A run without user interface shows no wizard either.
    EXPECT_TRUE(wizards.empty());
}

// The path contains "-i" twice, once in the folder and once in the file name. An option counts
// only at the start of an argument, so the mode stays 0 and no print request appears.
TEST_F(PostStart, PathsThatLookLikeOptionsSetNoMode)
{
    const std::string label = testsupport::HomePath("C-i/price-info.lbl");
    Start({label});
    app->PostStartCommand();
    EXPECT_EQ(app->CommandFileMode, 0);
    EXPECT_FALSE(StartupDecision.PrintRequest);
    EXPECT_EQ(opened, std::vector<std::string>{label});
}

TEST_F(PostStart, ARecentFileChosenInTheWizardIsOpened)
{
    const std::string label = testsupport::HomePath("labels/recent.lbl");
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
    BarsLibrary.AddMRUItem(label.c_str());
    TDialog::SetExecuteHook([](TDialog& d) {
        auto* wizard = dynamic_cast<TOpenWizard*>(&d);
        if (!wizard || !wizard->ChooseRecentFile(0))
            return IDCANCEL;
        return IDOK;
    });
    Start({});
    app->PostStartCommand();
    BarsLibrary.CloseBars();
    EXPECT_EQ(opened, std::vector<std::string>{label});
}

// The wizard lists what a choice opens: of the recent files a stock and a
// text label are left out. The user clicks the label's entry and Finish on
// the shown wizard, and the label opens.
TEST_F(PostStart, TheOpenWizardListsOnlyWhatFinishOpensAndFinishOpensTheClickedLabel)
{
    const std::string label = testsupport::HomePath("labels/recent.lbl");
    const std::string text = testsupport::HomePath("labels/recent.lbt");
    const std::string stock = testsupport::HomePath("stocks/recent.stk");
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
    for (const std::string& file : {label, text, stock})
        BarsLibrary.AddMRUItem(file.c_str());
    std::vector<std::string> listed;
    std::vector<std::string> shown;
    TDialog::SetExecuteHook([&](TDialog& d) { return ClickRecentLabelAndFinish(d, label, listed, shown); });
    Start({});
    app->PostStartCommand();
    BarsLibrary.CloseBars();
    for (const std::string& path : listed)
        EXPECT_TRUE(OpenWizardOpens(path)) << path << " is listed";
    // Exactly one entry: the filter must not drop the label, and it must not be listed twice.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), label), 1);
    // Finding the row by its position in the file list holds only while both lists have the same
    // length.
    EXPECT_EQ(shown.size(), listed.size());
    EXPECT_EQ(opened, std::vector<std::string>{label});
}

// "a.lbl" and "A.lbl" are two files: the wizard lists both recent labels, and
// the one the user clicks (and Finish) is the one that opens.
TEST_F(PostStart, TheOpenWizardListsLabelsWhoseNamesDifferInCaseAndOpensTheClickedOne)
{
    const std::string lower = testsupport::HomePath("labels/a.lbl");
    const std::string upper = testsupport::HomePath("labels/A.lbl");
    // Each label is chosen once, so code that always opened the first entry, or ignored case when
    // looking it up, would fail in one of the two passes.
    for (const std::string& chosen : {lower, upper}) {
        SCOPED_TRACE(chosen);
        ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\Test", "KavexDesigner"), 0);
        BarsLibrary.AddMRUItem(lower.c_str());
        BarsLibrary.AddMRUItem(upper.c_str());
        std::vector<std::string> listed, shown;
        TDialog::SetExecuteHook([&](TDialog& d) { return ClickRecentLabelAndFinish(d, chosen, listed, shown); });
        // Names from the first pass would otherwise stay in front of the one expected now.
        opened.clear();
        Start({});
        app->PostStartCommand();
        BarsLibrary.CloseBars();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), lower), 1);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), upper), 1);
        EXPECT_EQ(opened, std::vector<std::string>{chosen});
    }
}

TEST_F(PostStart, RestartWithoutTheRestartManagersEndDeletesTheFileAndGreets)
{
    // The command looks for the list at this path by itself, so the test has to write it to the
    // same place.
    const std::string ini = RestartManagerIniPath();
    ASSERT_TRUE(WritePrivateProfileString("GENERAL", "WasRMClosed", "0", ini.c_str()));
    Start({"/restartmanager"});
    EXPECT_TRUE(StartupDecision.RestartRequest);
    app->PostStartCommand();
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_EQ(wizards.size(), 1u);
}

// A normal start opens what a session end kept (here the restart file only
// says nothing was kept); a run without user interface leaves it for later.
TEST_F(PostStart, ANormalStartTakesTheRestartListAndASilentOneLeavesIt)
{
    const std::string ini = RestartManagerIniPath();
    ASSERT_TRUE(WritePrivateProfileString("GENERAL", "WasRMClosed", "0", ini.c_str()));
    Start({"-silent"});
    app->PostStartCommand();
    EXPECT_TRUE(std::filesystem::exists(ini));
    Start({"-x", testsupport::HomePath("jobs/run.job")});
    app->PostStartCommand();
    EXPECT_TRUE(std::filesystem::exists(ini));
    // The silent flag was set by the first start; it is cleared by hand so that the last one
    // counts as a normal start.
    DeskTop.Silent = false;
    Start({});
    app->PostStartCommand();
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(PostStart, AListWithProblemsIsReportedInABoxOrInTheRunLogOfASilentRun)
{
    std::vector<std::string> boxes;
    // The hook refers to a local vector, so it has to be removed before the test returns.
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.push_back(WideToUtf8(box.text));
        return IDOK;
    });
    const std::string ini = RestartManagerIniPath();
    // Each start takes the list away, so it is written anew for the second one. The count "lots"
    // is the problem to be reported.
    auto writeList = [&] {
        ASSERT_TRUE(WritePrivateProfileString("GENERAL", "WasRMClosed", "1", ini.c_str()));
        ASSERT_TRUE(WritePrivateProfileString("FILES", "nFiles", "lots", ini.c_str()));
    };
    writeList();
    Start({});
    app->PostStartCommand();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"lots\" is not a number"), std::string::npos) << boxes[0];
    EXPECT_TRUE(std::filesystem::exists(KeptRestartListPath(ini)));

    // Asked to restart in a silent run: the run log has it, no box.
    writeList();
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    Start({"/restartmanager", "-silent"});
    // Set again after parsing, so the path read below holds whatever the start did with it.
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    SilentMode = true;
    app->PostStartCommand();
    // The fixture does not reset this flag or the log's name, so the test does both.
    SilentMode = false;
    SetMessageBoxHook(nullptr);
    // Still the one box from the first start; the second start reported to the log instead.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find("Message not shown (silent run)"), std::string::npos);
    RunLogFileName.clear();
}

TEST_F(PostStart, UnregisteringInARegistrationRunRemovesTheIconsAndNothingElse)
{
    // The keys are created first, so that finding them absent later proves a removal.
    for (const char* key : {"lumo.Application\\DefaultIcon", "lumo6.Document.1\\DefaultIcon"}) {
        TRegistryKey icon(HKEY_CLASSES_ROOT, key, KEY_READ | KEY_WRITE, true);
        ASSERT_TRUE(icon.IsOpen());
    }
    ASSERT_EQ(Icon("lumo.Application\\DefaultIcon"), "present");
    // The globals are set directly, without Start, so the test controls exactly what the command
    // finds.
    InitialCommandLine = {"/UnRegServer"};
    RegistrationRun = true;
    // A label is waiting to be opened, so the empty list at the end shows that the run really
    // stopped after removing the icons.
    StartupDecision.LabelFiles = {testsupport::HomePath("a.lbl")};
    StartupDecision.CommandLine = StartupDecision.LabelFiles;
    app->PostStartCommand();
    EXPECT_EQ(Icon("lumo.Application\\DefaultIcon"), "absent");
    EXPECT_EQ(Icon("lumo6.Document.1\\DefaultIcon"), "absent");
    EXPECT_TRUE(wizards.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(PostStart, ARegistrationRunWritesTheIconsAndGoesOn)
{
    InitialCommandLine = {"/regserver"};
    RegistrationRun = true;
    app->PostStartCommand();
    EXPECT_EQ(Icon("lumo.Application\\DefaultIcon"), "present");
    // Unlike unregistering, this run continues like a start without arguments and shows the
    // wizard.
    EXPECT_EQ(wizards.size(), 1u);
}

} // namespace

}  // namespace post_start_command_test
