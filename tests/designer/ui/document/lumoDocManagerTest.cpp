// The document manager's roads: templates by name, opening through the
// label-file library's dialog, and Save, Save As and the save prompt with
// their messages and the files they leave on disk.
#include "designer/model/document/LabelFileLibrary.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/document/lumoDocCommands.h"
#include "designer/model/document/TOnScreenEditLink.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TXOwl.h"
#include "platform/framework/TWindow.h"
#include "tests/designer/ShowingWindow.h"
#include "tests/designer/model/ShellWindowsDouble.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "components/lgood/TNumEdit.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/Spooler.h"
#include "platform/win/registry/Registry.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/support/DiskFull.h"
#include "tests/support/WidgetApplication.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>

namespace lumo_doc_manager_test {

namespace {

using neighbourtest::InstallPrinter;

// The manager with a current document chosen by the test, and documents
// made without views.
class TTestManager : public lumoDocCommands {
public:
    TTestManager() : lumoDocCommands(dmMDI | dmMenu, nullptr) {}
    TDocument* GetCurrentDoc() override
    {
        // Current is not reset when a document is closed and may then point to one that is gone.
        // It is therefore looked up in the list first, and a closed document counts as no current
        // document.
        return GetDocList().Contains(Current) ? Current : nullptr;
    }
    TDocument* CreateDoc(TDocTemplate* tpl, const char* path, TDocument* parent = nullptr, DWORD flags = 0,
                         const char* source = nullptr) override
    {
        // Thrown before the base class is called, so no document exists when the error is raised.
        // The number stays set until the test puts it back to 0.
        if (ThrowOnCreate)
            throw TXOwl("The document cannot be made.", ThrowOnCreate);
        // dtNoAutoView is added to whatever flags the caller gave, so documents opened through the
        // manager's own commands get no view either.
        TDocument* doc = lumoDocManager::CreateDoc(tpl, path, parent, flags | dtNoAutoView, source);
        // A creation that gives null leaves Current on the document before it. A test that reads
        // Current after a refused open sees that older document.
        if (doc)
            Current = doc;
        // Does what a view would do for a label once a test has set ViewWindow. Documents that are
        // not a lumoDocument are passed over by the cast.
        if (doc && ViewWindow)
            if (auto* label = dynamic_cast<lumoDocument*>(doc))
                ViewWindow->Show(*label->GetLabel());
        return doc;
    }
    TDocument* Current = nullptr;
    // A framework error that the next creation raises (its message number).
    UINT ThrowOnCreate = 0;
    // The window that new labels show in.
    TShowingWindow* ViewWindow = nullptr;
};

// What the dialog answers: rc 0 with the result strings (a folder and names,
// or one path), the filter index and the read-only box.
struct TDialogAnswer {
    // For a single file this holds one full path. For a selection of several it holds the folder
    // first and then bare names, such as {folder, "a.lbl", "b.lbl"}.
    std::vector<std::string> result;
    // Counted from 1; 0 leaves the index the manager put in. When a label is saved 1 stands for
    // label, 2 for stock and 3 for text label, while a stock has its own type at 1.
    int filterIndex = 0;
    bool readOnly = false;
    // Any other value than 0 is returned as it is, and the fields above are then not used.
    int rc = 0;
};

using testsupport::TDiskFull;

std::string Utf8(const std::u16string& s)
{
    return QString::fromStdU16String(s).toStdString();
}

// Runs the manager against scripted answers. Message boxes take theirs from answers and file
// dialogs from dialogAnswers, both from the front; what was shown is noted in boxes, dialogs,
// dialogFlags, dialogNames and recent. A test queues its answers first, calls the command, then
// looks at the notes and at the files in folder.
class DocManagerTest : public designertest::MessageRouteFixture {
protected:
    // The table gives each message number a short text, and most have a place for the file name.
    // Tests look for pieces of these texts, so changing one here means changing the checks that
    // search for it.
    DocManagerTest()
        : MessageRouteFixture("180123=The label cannot be opened.\\n%s\n"
                              "6532=The document could not be written.\\n%s\n"
                              "1281=The target cannot be written.\\n%s\n"
                              "1263=A read-only label cannot be saved under its own name.\\n%s\n"
                              "1162=Save the label before saving it as a stock.\\n%s\n"
                              "1168=The label cannot be saved as text.\\n%s\n"
                              "32512=The file is already open.\\n%s\n"
                              "32508=Save the changes?\n"
                              "9108=Copy of\n",
                              "\n", IDOK)
    {
    }
    void SetUp() override
    {
        MessageRouteFixture::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        // The box is noted before it is answered. With an empty queue the answer is OK, and after
        // a failed save OK means going on to Save As; a test that wants to stop there must queue
        // IDCANCEL.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(r);
            if (answers.empty())
                return IDOK;
            int a = answers.front();
            answers.pop_front();
            return a;
        });
        // The switch belongs to the whole program and many tests change it, so its value is kept
        // here for TearDown.
        savedLbt = DeskTop.EnableLBTFiles;
        manager = std::make_unique<TTestManager>();
        RegisterDocTemplates(*manager);
        manager->ShowTextLabelTemplate();
        manager->AddRecentFile = [this](const char* path) { recent.push_back(path); };
        // Takes the place of the file dialog. Kind, flags and proposed name are noted before an
        // answer is chosen, so cancelled dialogs are counted as well.
        lumoDocManager::SetLabelDialog([this](FileDialogBlock& block, bool save) {
            dialogs.push_back(save);
            dialogFlags.push_back(block.Flags);
            dialogNames.push_back(Utf8(std::u16string(block.FileName)));
            // No answer left means Cancel. This also ends the round in which a refused or failed
            // Save As brings the dialog back.
            if (dialogAnswers.empty())
                return int(lopen::ErrorCancelled);
            TDialogAnswer a = dialogAnswers.front();
            dialogAnswers.pop_front();
            if (a.rc != 0)
                return a.rc;
            // Builds the list as the dialog returns it: a zero after each string and one more at
            // the end. A folder and two names become "folder\0a.lbl\0b.lbl\0\0".
            std::u16string list;
            for (const std::string& s : a.result)
                list += QString::fromStdString(s).toStdU16String() + u'\0';
            list += u'\0';
            // The whole buffer is cleared first, so that a shorter answer leaves no tail of an
            // earlier text behind the list.
            std::fill(std::begin(block.Result), std::end(block.Result), u'\0');
            std::copy(list.begin(), list.end(), block.Result);
            if (a.filterIndex)
                block.FilterIndex = a.filterIndex;
            // Bit 1 is the read-only box. It is set or cleared to match the answer, whatever the
            // manager passed in.
            block.Flags = a.readOnly ? (block.Flags | 1) : (block.Flags & ~1);
            return 0;
        });
        // By default the user has full rights, so a file opens writable unless a test says
        // otherwise.
        lumoDocManager::SetRightsCheck([](const std::string&, DWORD& rights) {
            rights = 0x001F01FF;  // full control
            return true;
        });
        folder = testsupport::HomePath("labels");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The manager goes first, while the dialog, the rights check and the base fixture are
        // still in place for whatever closing its documents needs.
        manager.reset();
        lumoDocManager::SetLabelDialog(nullptr);
        lumoDocManager::SetRightsCheck(nullptr);
        DeskTop.EnableLBTFiles = savedLbt;
        HelpPending = false;
        LastErrorNumber = 0;
        // A label or stock still pending when a test ends is released here and its pointer
        // cleared, so the next test does not take it over. Deleting null does nothing.
        delete PendingLabel;
        PendingLabel = nullptr;
        delete PendingStock;
        PendingStock = nullptr;
        MessageRouteFixture::TearDown();
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // A label saved at path with a width of its own.
    std::string SavedLabel(const std::string& name, int width = 8000)
    {
        // Makes the file the way the program does, through a document and a commit. The width is
        // the mark by which tests later recognise which file they got.
        const std::string path = Path(name);
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc));
        EXPECT_NE(doc, nullptr);
        doc->GetLabel()->SetLabelSize(width, 3000);
        doc->SetDocPath(path.c_str());
        EXPECT_TRUE(doc->Commit(true)) << doc->GetLastError();
        // Closed again because a file that is still open would be refused as already open when the
        // test opens it.
        manager->CloseDoc(*doc);
        return path;
    }
    lumoDocument* OpenLabel(const std::string& path, int filterIndex = 1)
    {
        // The answer goes to the end of the queue. If an earlier one is still waiting, this open
        // would take that one instead, so the queue should be empty at the call.
        dialogAnswers.push_back({{path}, filterIndex});
        return dynamic_cast<lumoDocument*>(manager->CreateAnyDoc(nullptr, 0));
    }
    lumoDocument* NewLabel()
    {
        return dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc));
    }
    // The numbers of the messages shown (the first line's text).
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const TMessageBoxRecord& b : boxes)
            texts.push_back(Utf8(b.text));
        return texts;
    }
    // Searches the texts of all boxes since the last clear, not just the latest one. Tests with
    // several steps therefore clear boxes between them.
    bool ShownText(const std::string& part) const
    {
        for (const std::string& t : Shown())
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> LeftOvers() const
    {
        std::vector<std::string> names;
        // Looks at the top folder alone. A name counts as left over when it holds ".tmp",
        // ".XXXXXX" or more than one dot: "x.lbl.bak" does, since its first dot is not its last,
        // while "x.lbl" and a name without a dot do not.
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string n = e.path().filename().string();
            if (n.find(".tmp") != std::string::npos || n.find(".XXXXXX") != std::string::npos ||
                (n.find('.') != n.rfind('.')))
                names.push_back(n);
        }
        return names;
    }

    // Made new for each test and destroyed before the other members, in TearDown.
    std::unique_ptr<TTestManager> manager;
    std::deque<TDialogAnswer> dialogAnswers;
    std::deque<int> answers;
    // One entry for each dialog: true for saving, false for opening. An open followed by a Save As
    // reads {false, true}.
    std::vector<bool> dialogs;
    std::vector<DWORD> dialogFlags;
    std::vector<std::string> dialogNames;  // the name each dialog proposed
    // The paths handed to the recent-file callback, in order and with repeats.
    std::vector<std::string> recent;
    std::string folder;
    bool savedLbt = false;
};

// ---------------------------------------------------------------- templates by name

TEST(DocManagerNames, WildcardMatchTable)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"ABC", "a?c", true},   {"ab", "abc", false}, {"anything", "*", true}, {"", "*", true},
        {"abc", "ab", false},   {"ab", "a?", true},   {"a", "a?", false},      {"LBL", "lbl", true},
        {"lb\"x", "lb", true},  {"", "", true},       {"x", "", false},        {"abcd", "ab*", true},
    };
    // The table fixes these rules: case does not matter, "?" stands for exactly one character ("a"
    // does not match "a?"), "*" also matches nothing, and a quotation mark ends the text, so lb"x
    // matches "lb".
    for (const Case& c : cases)
        EXPECT_EQ(lumoDocManager::WildcardMatch(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(DocManagerNames, FilterPatternTable)
{
    struct Case {
        const char* path;
        const char* pattern;
        bool match;
    } cases[] = {
        {"/x/a.LBL", "*.lbl", true},
        {"/x/a", "*.lbl", false},                     // no extension
        {"/x/.lbl", "*.lbl", false},                  // no file name
        {"http://store/l/a.lbl?v=3", "*.lbl", true},  // the query is cut
        {"http://store/l/a.lbl?x.stk", "*.stk", false},
        {"C:\\labels\\price.stk", "*.stk", true},
        {"/x/a.lbl.bak", "*.lbl", false},
        {"/x/price.lbl", "p?ice.*", true},
        {"/x/a.lbl?x.stk", "*.stk", true},            // a local name keeps its "?"
        {"/x/what?/a?b.lbl", "*.lbl", true},
        {"/x/a.lbt. ", "*.lbt", true},                // dots and blanks after the extension
        {"/x/. .", "*.*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumoDocManager::MatchFilterPattern(c.path, c.pattern), c.match) << c.path << " / " << c.pattern;
}

TEST_F(DocManagerTest, TemplateByNameSkipsHiddenTemplates)
{
    EXPECT_EQ(manager->MatchTemplate("/x/a.LBL"), LabelTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a.lbt"), TextLabelTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a.stk"), StockTemplate());
    EXPECT_EQ(manager->MatchTemplate("/x/a"), nullptr);
    // While hidden, the template trades its filter for "*.999", so its old extension finds
    // nothing. Showing it again has to bring "*.lbt" back.
    manager->HideTextLabelTemplate();
    EXPECT_EQ(manager->MatchTemplate("/x/a.lbt"), nullptr);
    EXPECT_STREQ(TextLabelTemplate()->GetFileFilter(), "*.999");
    manager->ShowTextLabelTemplate();
    EXPECT_STREQ(TextLabelTemplate()->GetFileFilter(), "*.lbt");
}

// ---------------------------------------------------------------- opening

TEST_F(DocManagerTest, OpenedFileGoesToTheRecentListOnlyWhenItOpened)
{
    const std::string good = SavedLabel("good.lbl", 7000);
    lumoDocument* doc = OpenLabel(good);
    ASSERT_NE(doc, nullptr);
    // 7000 differs from the default width of SavedLabel, so the number can only have come from the
    // file.
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 7000);
    EXPECT_EQ(doc->GetSourcePath(), good);
    EXPECT_FALSE(doc->IsReadOnly());
    EXPECT_EQ(recent, (std::vector<std::string>{good}));
    // The count of selected files is back at 0 once the opening is done; a leftover would be taken
    // for a selection still being worked through.
    EXPECT_EQ(manager->GetSelectedFileCount(), 0);

    // A damaged label: refused with the name, nothing kept, not listed.
    const std::string damaged = Path("damaged.lbl");
    testsupport::WriteFile(damaged, "not a label");
    // The good label is still open, so the count is compared with its value before the attempt and
    // not with 0.
    const int before = manager->GetDocList().Count();
    EXPECT_EQ(OpenLabel(damaged), nullptr);
    EXPECT_EQ(manager->GetDocList().Count(), before);
    EXPECT_EQ(recent.size(), 1u);
    EXPECT_TRUE(ShownText("damaged.lbl"));
    EXPECT_EQ(testsupport::ReadFile(damaged), "not a label");
}

TEST_F(DocManagerTest, BadNamesAreRefusedWithTheirMessage)
{
    struct Case {
        std::string name;
    } cases[] = {{Path("missing.lbl")}, {folder + "/no/such/folder/a.lbl"}, {"/" + std::string(300, 'a') + ".lbl"}};
    // Three ways to fail: no file, no folder, and a name of 304 bytes, longer than the 255 that
    // usual file systems take. Opening must not create the missing file either.
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(OpenLabel(c.name), nullptr) << c.name;
        EXPECT_TRUE(ShownText("The label cannot be opened.")) << c.name;
        std::error_code ec;
        // The form with an error code is used because for the overlong name the plain one would
        // throw instead of answering false.
        EXPECT_FALSE(std::filesystem::exists(c.name, ec));
    }
    EXPECT_TRUE(recent.empty());
    EXPECT_EQ(manager->GetDocList().Count(), 0);
}

TEST_F(DocManagerTest, MultiSelectionReportsAnOpenFileAndStopsAtAnUnfetchableOne)
{
    SavedLabel("a.lbl", 5000);
    SavedLabel("b.lbl", 5100);
    SavedLabel("c.lbl", 5200);
    // b.lbl is opened first so that the selection below meets a file that is already open in the
    // middle of the list.
    ASSERT_NE(OpenLabel(Path("b.lbl")), nullptr);
    boxes.clear();
    recent.clear();

    // b is open already: reported and skipped; a and c open.
    dialogAnswers.push_back({{folder, "a.lbl", "b.lbl", "c.lbl"}, 1});
    TDocument* last = manager->CreateAnyDoc(nullptr, 0);
    ASSERT_NE(last, nullptr);
    // The result is the last document opened, here c, although b before it was refused.
    EXPECT_EQ(std::string(last->GetDocPath()), Path("c.lbl"));
    // Three documents: b from before, and a and c from the selection. An open file costs its own
    // place and does not stop the others.
    EXPECT_EQ(manager->GetDocList().Count(), 3);
    EXPECT_TRUE(ShownText("already open"));
    EXPECT_EQ(recent, (std::vector<std::string>{Path("a.lbl"), Path("c.lbl")}));

    // A missing second file: the first opens, the third is not tried.
    for (TDocument* d = manager->GetDocList().Next(nullptr); d; d = manager->GetDocList().Next(nullptr))
        manager->CloseDoc(*d);
    boxes.clear();
    recent.clear();
    dialogAnswers.push_back({{folder, "a.lbl", "gone.lbl", "c.lbl"}, 1});
    // The result is null although a.lbl did open and stays open. Null therefore means that the
    // selection was broken off, not that nothing was opened.
    EXPECT_EQ(manager->CreateAnyDoc(nullptr, 0), nullptr);
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    EXPECT_TRUE(ShownText("gone.lbl"));
    EXPECT_EQ(recent, (std::vector<std::string>{Path("a.lbl")}));
}

TEST_F(DocManagerTest, CancelledOpenCreatesNothing)
{
    // Nothing is queued for the dialog, so it answers Cancel.
    EXPECT_EQ(manager->CreateAnyDoc(nullptr, 0), nullptr);
    EXPECT_EQ(manager->GetSelectedFileCount(), 0);
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_EQ(dialogs, (std::vector<bool>{false}));
}

// A label opens read-only for one of three reasons: the box in the dialog, the file's attribute or
// the user's rights. Each case sets them apart from each other, so that one cannot hide another.
struct ReadOnlyCase {
    const char* name;
    bool ticked;       // the dialog's read-only box
    bool noWriteBits;  // the file carries no write permission
    DWORD rights;      // the current user's rights
    bool readOnly;
};

class ReadOnlyOpen : public DocManagerTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyOpen, FollowsDialogAttributeAndRights)
{
    const ReadOnlyCase& c = GetParam();
    const std::string path = SavedLabel("ro.lbl");
    // Taking the write bits away is how a file gets the read-only attribute here.
    if (c.noWriteBits)
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const DWORD rights = c.rights;
    lumoDocManager::SetRightsCheck([rights](const std::string&, DWORD& r) {
        r = rights;
        return true;
    });
    neighbourtest::TRunLogCapture log;
    dialogAnswers.push_back({{path}, 1, c.ticked});
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateAnyDoc(nullptr, 0));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->IsReadOnly(), c.readOnly);
    // The document is read-only, not the manager: the mode must not carry over to the next file
    // that is opened.
    EXPECT_FALSE(manager->IsReadOnlyMode());
    EXPECT_TRUE(log.Has("...CreateAnyDoc BEGIN\r\n"));
    EXPECT_TRUE(log.Has("....Trying >> CreateDoc() <<\r\n"));
    EXPECT_TRUE(log.Has("....CreateDoc() OK\r\n"));
    // The attribute is not reported when the box was ticked, as the label is then read-only
    // anyway. The log line is expected for a file without write bits and an unticked box.
    EXPECT_EQ(log.Has("FILE_ATTRIBUTE_READONLY"), c.noWriteBits && !c.ticked);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// What counts is the right to write data, 0x2, or the generic write right, 0x40000000. 0x000F0089
// contains neither and gives a read-only label; 0x00120089 with 0x2 added is writable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyOpen,
    ::testing::Values(ReadOnlyCase{"writable", false, false, 0x001F01FF, false},
                      ReadOnlyCase{"ticked", true, false, 0x001F01FF, true},
                      ReadOnlyCase{"attribute", false, true, 0x001F01FF, true},
                      // Reading and the owner's standard rights do not make a file writable.
                      ReadOnlyCase{"readRightsOnly", false, false, 0x000F0089, true},
                      ReadOnlyCase{"writeData", false, false, 0x00120089 | 0x2, false},
                      ReadOnlyCase{"genericWrite", false, false, 0x40000000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocManagerTest, SilentModeKeepsTheFirstFailure)
{
    SilentMode = true;
    LastErrorNumber = 0;
    TDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    doc->SetDocPath(Path("first.lbl").c_str());
    manager->PostDocError(*doc, IDS_DOCCHANGED, MB_YESNOCANCEL);
    // Kept after the first error to show that it was stored at all; the comparison below then
    // shows that the second did not replace it.
    const int32_t first = LastErrorNumber;
    doc->SetDocPath(Path("second.lbl").c_str());
    manager->PostDocError(*doc, IDS_DUPLICATEDOC, MB_YESNOCANCEL);
    EXPECT_EQ(first, int32_t(IDS_DOCCHANGED));
    EXPECT_EQ(LastErrorNumber, int32_t(IDS_DOCCHANGED));
    EXPECT_EQ(LastErrorDetail, Path("first.lbl"));
    EXPECT_TRUE(boxes.empty());
    // SilentMode is shared by the whole program and TearDown does not reset it. Left on, it would
    // keep the messages of later tests away.
    SilentMode = false;
}

TEST_F(DocManagerTest, CannotOpenMessageCanBeSuppressedOnce)
{
    TDocument* doc = NewLabel();
    lumoDocManager::SuppressNextCannotOpen = true;
    // The suppressed call answers 0 and uses the flag up. The second call with the same number
    // must show its message again.
    EXPECT_EQ(manager->PostDocError(*doc, IDS_UNABLEOPEN, 0), 0u);
    EXPECT_FALSE(lumoDocManager::SuppressNextCannotOpen);
    EXPECT_TRUE(boxes.empty());
    manager->PostDocError(*doc, IDS_UNABLEOPEN, 0);
    EXPECT_TRUE(ShownText("The label cannot be opened."));
}

// ---------------------------------------------------------------- enablers, new, help

TEST_F(DocManagerTest, EnablersDuringPrintJobsAndForTextLabels)
{
    TCommandEnabler ce(CM_FILESAVE);
    manager->CeFileSave(ce);
    EXPECT_FALSE(ce.GetEnabled());  // no document
    TDocument* doc = NewLabel();
    doc->SetDirty(true);
    // Each round uses new enablers, so an answer from the round before cannot be mistaken for this
    // one.
    TCommandEnabler save(CM_FILESAVE), saveAs(CM_FILESAVEAS), newDoc(CM_FILENEW);
    manager->CeFileSave(save);
    manager->CeFileSaveAs(saveAs);
    manager->CeFileNew(newDoc);
    EXPECT_TRUE(save.GetEnabled());
    EXPECT_TRUE(saveAs.GetEnabled());
    EXPECT_TRUE(newDoc.GetEnabled());

    // Stands for a running print job. The commands are also called directly while it runs: a
    // disabled menu entry is not enough, they have to refuse by themselves.
    CountPrintJobs(1);
    TCommandEnabler save2(CM_FILESAVE), saveAs2(CM_FILESAVEAS), new2(CM_FILENEW);
    manager->CeFileSave(save2);
    manager->CeFileSaveAs(saveAs2);
    manager->CeFileNew(new2);
    const int docs = manager->GetDocList().Count();
    manager->CmFileNew();
    manager->CmFileNewStock();
    // The job is counted off before the checks, which look at stored results. A failed check thus
    // cannot leave the count raised for later tests.
    CountPrintJobs(-1);
    EXPECT_FALSE(save2.GetEnabled());
    EXPECT_FALSE(saveAs2.GetEnabled());
    EXPECT_FALSE(new2.GetEnabled());
    EXPECT_EQ(manager->GetDocList().Count(), docs);

    // A text label without "EnableLBTFiles" cannot be saved under its name.
    doc->SetTemplate(TextLabelTemplate());
    DeskTop.EnableLBTFiles = false;
    TCommandEnabler save3(CM_FILESAVE);
    manager->CeFileSave(save3);
    EXPECT_FALSE(save3.GetEnabled());
}

TEST_F(DocManagerTest, NewLabelAndNewStockAndContextHelp)
{
    manager->CmFileNew();
    auto* label = dynamic_cast<lumoDocument*>(manager->Current);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetTemplate(), LabelTemplate());
    // NewLabel marks a label made by File > New; the manager's command sets it, which a mere
    // CreateDoc is not shown to do.
    EXPECT_EQ(label->GetLabel()->NewLabel, 1);
    manager->CmFileNewStock();
    auto* stock = dynamic_cast<TStockDocument*>(manager->Current);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(stock->GetLabel()->IsStock());

    // In context-help mode a command only clears the mode.
    for (UINT command : {CM_FILENEW, CM_FILENEWSTOCK, CM_FILEOPEN, CM_FILESAVE, CM_FILESAVEAS, CM_FILECLOSE}) {
        // Set anew in each round, because the command before has cleared it.
        HelpPending = true;
        const int docs = manager->GetDocList().Count();
        switch (command) {
        case CM_FILENEW: manager->CmFileNew(); break;
        case CM_FILENEWSTOCK: manager->CmFileNewStock(); break;
        case CM_FILEOPEN: manager->CmFileOpen(); break;
        case CM_FILESAVE: manager->CmFileSave(); break;
        case CM_FILESAVEAS: manager->CmFileSaveAs(); break;
        default: manager->CmFileClose(); break;
        }
        EXPECT_FALSE(HelpPending) << command;
        EXPECT_EQ(manager->GetDocList().Count(), docs) << command;
    }
    // Neither the open command nor Save As may reach its dialog in this mode, so the list of
    // dialogs is still empty.
    EXPECT_TRUE(dialogs.empty());
}

// Save As starts in the label's own folder, and for a label never saved in
// the labels folder, or the documents folder while none is set: never in
// the folder that another file dialog was last shown in (a picture's).
TEST_F(DocManagerTest, SaveAsStartsInTheFolderOfTheLabel)
{
    // This test builds real Qt dialogs, which need an application object first.
    testsupport::WidgetApplication();
    const std::string saved = SavedLabel("Etikett \xC3\x96l \xE8\xA6\x8B.lbl");
    lumoDocManager::SetLabelDialog(nullptr);   // the dialogs the user sees
    const std::string pictures = testsupport::HomePath("Bilder \xC3\x85");
    std::filesystem::create_directories(pictures);
    // The template's folder outlasts this test, so it is noted here and put back at the end.
    const std::string kept = LabelTemplate()->GetDirectory();
    std::vector<std::string> started;
    // Builds the real dialog for each request but does not run it: the start folder is read from
    // it and Cancel is returned, so nothing is saved.
    TCommonDialog::SetHook([&](TCommonDialog& d) {
        const std::unique_ptr<QFileDialog> shown = dynamic_cast<TOpenSaveDialog&>(d).MakeDialog();
        started.push_back(QFileInfo(shown->directory().absolutePath()).canonicalFilePath().toStdString());
        return IDCANCEL;
    });
    // Both sides are brought to their canonical form, so that a link in the path of the home
    // folder does not make equal folders look different.
    const auto canonical = [](const std::string& path) { return std::filesystem::canonical(path).string(); };
    const struct {
        std::string label;       // empty: a new label
        std::string labelsFolder;
        std::string expected;
    } cases[] = {
        {"", "", canonical(DocumentsFolder())},
        {"", folder, canonical(folder)},
        {saved, "", canonical(folder)},
    };
    for (const auto& c : cases) {
        // A picture chosen first: its dialog was shown in the pictures' folder.
        TOpenSaveDialog::TData data(OFN_FILEMUSTEXIST, "Pictures|*.png|", nullptr, pictures.c_str());
        // Showing and dropping the picture dialog is enough to leave its folder behind as the last
        // one used. Without this step the test would pass even if Save As started in the last
        // folder.
        TOpenSaveDialog(nullptr, data, "Open", false).MakeDialog()->show();
        LabelTemplate()->SetDirectory(c.labelsFolder.c_str());
        // The cast gives both branches the same pointer type. A label opened from its file has a
        // folder of its own; a new one has none and falls back on the template's folder.
        TDocument* doc = c.label.empty() ? static_cast<TDocument*>(NewLabel()) : manager->CreateDoc(LabelTemplate(), c.label.c_str());
        ASSERT_NE(doc, nullptr);
        started.clear();
        manager->CmFileSaveAs();
        // One dialog for each Save As. This has to hold before started[0] may be read.
        ASSERT_EQ(started.size(), 1u) << c.label;
        EXPECT_EQ(started[0], c.expected) << c.label;
        manager->CloseDoc(*doc);
    }
    TCommonDialog::SetHook(nullptr);
    // Hook and folder are undone by hand, since TearDown does not know about them.
    LabelTemplate()->SetDirectory(kept.c_str());
}

// The single-path form of the dialogs, which the framework's own roads use.
TEST_F(DocManagerTest, SelectDocPathChoosesOneFile)
{
    const std::string path = SavedLabel("single.lbl");
    std::vector<TDocTemplate*> templates;
    ASSERT_GT(manager->GetNewTemplates(templates, false), 0);
    // SelectDocPath takes a plain array with a count, and the vector has to live as long as the
    // calls that use its data.
    const int count = int(templates.size());

    // Opening: the library's local path comes back; the multi-selection and
    // the other dialog bits the caller gave are cleared.
    char buffer[300] = "";
    dialogAnswers.push_back({{path}, 1});
    EXPECT_EQ(manager->SelectDocPath(templates.data(), count, buffer, sizeof buffer, 0x2E4, false, nullptr), 1);
    EXPECT_EQ(std::string(buffer), path);
    // None of the bits passed in as 0x2E4 reached the dialog. Several files could not be returned
    // through a buffer made for one path.
    EXPECT_EQ(dialogFlags.back() & 0x2E4, 0u);

    // A file the library cannot fetch: 180123 with the name, nothing chosen.
    boxes.clear();
    // Emptied so that the path of the first call cannot pass for a result of this one.
    std::strcpy(buffer, "");
    dialogAnswers.push_back({{Path("missing.lbl")}, 1});
    EXPECT_EQ(manager->SelectDocPath(templates.data(), count, buffer, sizeof buffer, 0, false, nullptr), 0);
    EXPECT_TRUE(ShownText("The label cannot be opened."));
    EXPECT_TRUE(ShownText("missing.lbl"));

    // A path longer than the caller's buffer is refused, never cut.
    char small[8] = "";
    dialogAnswers.push_back({{path}, 1});
    // Eight bytes are far too few for a path in the test's home folder. The call answers 0 and
    // leaves the buffer empty, because a cut path could name some other file.
    EXPECT_EQ(manager->SelectDocPath(templates.data(), count, small, sizeof small, 0, false, nullptr), 0);
    EXPECT_EQ(std::string(small), "");

    // Saving: the chosen target comes back; the read-only box is hidden.
    lumoDocument* doc = NewLabel();
    std::vector<TDocTemplate*> saveTemplates;
    ASSERT_GT(manager->GetSaveTemplates(saveTemplates, *doc, false), 0);
    std::strcpy(buffer, "");
    dialogAnswers.push_back({{Path("target.lbl")}, 1});
    // For saving, the document is passed along and the templates are those it may be saved as.
    EXPECT_EQ(manager->SelectDocPath(saveTemplates.data(), int(saveTemplates.size()), buffer, sizeof buffer, 0, true,
                                     doc),
              1);
    EXPECT_EQ(std::string(buffer), Path("target.lbl"));
    // Bit 4 hides the read-only box. It was among the bits cleared for opening, where the box has
    // a use; for saving the manager sets it itself.
    EXPECT_NE(dialogFlags.back() & 4, 0u);
}

// A framework error while a new document is made closes the current one and
// shows the error's message; a new label's window becomes the active child.
TEST_F(DocManagerTest, NewDocumentFailureAndActivation)
{
    testsupport::WidgetApplication();
    TShellWindowsDouble shell;
    // A frame's child window with the label's view inside it, as in the running program.
    TWindow frameChild(nullptr, "child");
    frameChild.Create();
    TShowingWindow view(&frameChild);
    manager->ViewWindow = &view;
    manager->CmFileNew();
    ASSERT_NE(manager->Current, nullptr);
    // The window made active is the parent of the view and not the view itself, and it happens
    // exactly once.
    EXPECT_EQ(shell.Activated, (std::vector<HWND>{frameChild.GetHandle()}));
    // Taken away so that the labels made below are not shown in a window that has done its part.
    manager->ViewWindow = nullptr;

    for (const bool stock : {false, true}) {
        boxes.clear();
        // Makes the document that the failing command is going to close. It has to come before
        // ThrowOnCreate is set, or it would fail itself.
        NewLabel();
        const int docs = manager->GetDocList().Count();
        manager->ThrowOnCreate = 1162;
        if (stock)
            manager->CmFileNewStock();
        else
            manager->CmFileNew();
        manager->ThrowOnCreate = 0;
        // One document fewer: the current one is closed before the new one is tried, and the
        // failure does not bring it back.
        EXPECT_EQ(manager->GetDocList().Count(), docs - 1) << stock;
        EXPECT_TRUE(ShownText("Save the label before saving it as a stock.")) << stock;
    }
}

// ---------------------------------------------------------------- saving

TEST_F(DocManagerTest, SaveAsWritesTheTargetAndListsIt)
{
    lumoDocument* doc = NewLabel();
    // A width of its own, so that the label read back at the end can be told from a new one.
    doc->GetLabel()->SetLabelSize(4200, 3000);
    doc->SetDirty(true);
    dialogAnswers.push_back({{Path("new.lbl")}, 1});
    // Despite its name this runs Save As for every kind of document. The filter index in the
    // queued answer picks the form, and 1 is a plain label.
    manager->SaveAsStock();
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Utf8(boxes[0].text));
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(recent, (std::vector<std::string>{Path("new.lbl")}));
    EXPECT_TRUE(LeftOvers().empty());
    manager->CloseDoc(*doc);
    // Opening the file again proves that the size reached the disk; the document in memory would
    // have it in any case.
    ASSERT_NE(OpenLabel(Path("new.lbl")), nullptr);
    EXPECT_EQ(dynamic_cast<lumoDocument*>(manager->Current)->GetLabel()->GetLabelWidth(), 4200);
}

// Labels in folders and files named in every script open through the open
// dialog, save through Save As (label and text form) under a name in
// another script, open again the same, and are named as typed in the
// title, the recent list and the messages; a path far longer than 260
// bytes, one of about 4,000 bytes and a name of 255 bytes work too.
TEST_F(DocManagerTest, NamesInEveryScriptOpenAndSaveAsTyped)
{
    DeskTop.EnableLBTFiles = true;
    std::string longWord;
    // A character of three bytes taken 30 times: 90 bytes. The long names below are built from
    // pieces of this size.
    for (int i = 0; i < 30; ++i)
        longWord += "\xE3\x83\xA9";
    std::string deepFolder = "deep";
    // Each turn adds a slash and 180 bytes, 181 in all. Starting from the 4 bytes of "deep", 21
    // turns give 3805, the first length that is not below 3800.
    while (deepFolder.size() < 3800)
        deepFolder += "/" + longWord + longWord;
    const struct {
        const char* script;
        std::string folder;
        std::string file;
    } cases[] = {
        {"German", "\xC3\x96l", "Etikett-Gr\xC3\xB6\xC3\x9F" "e"},
        {"French", "\xC3\x89t\xC3\xA9", "Fa\xC3\xA7" "ade"},
        {"Greek", "\xCE\x95\xCF\x84\xCE\xB9", "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1"},
        {"Cyrillic", "\xD0\xAD\xD1\x82\xD0\xB8", "\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0"},
        {"Japanese", "\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB", "\xE8\xA6\x8B\xE6\x9C\xAC"},
        {"space and apostrophe", "It's here", "Bob's label"},
        {"long", longWord + "/" + longWord, longWord},
        // Saved as "\xCE\xB1<name>.lbl": a name of 255 bytes.
        {"name of 255 bytes", "n255", longWord + longWord + "\xC3\xA9" + std::string(67, 'a')},
        {"path of about 4,000 bytes", deepFolder, "deep"},
    };
    // Raised by one for each case, so each file has its own width: 5001 for the first, 5101 after
    // its Save As. A label opened from another case's file would show a wrong number.
    int width = 5000;
    for (const auto& c : cases) {
        std::filesystem::create_directories(Path(c.folder));
        const std::string path = SavedLabel(c.folder + "/" + c.file + ".lbl", ++width);
        ASSERT_TRUE(std::filesystem::exists(path)) << c.script;
        lumoDocument* doc = OpenLabel(path);
        ASSERT_NE(doc, nullptr) << c.script;
        EXPECT_EQ(std::string(doc->GetDocPath()), path) << c.script;
        // Tests whether the title begins with the file name; what may follow it is left open.
        EXPECT_EQ(std::string(doc->GetTitle()).rfind(c.file + ".lbl", 0), 0u) << c.script << ": " << doc->GetTitle();
        EXPECT_EQ(recent.back(), path) << c.script;

        // Save As in both forms, under a name in the Greek script.
        for (const char* form : {".lbt", ".lbl"}) {
            // The Greek letter in front takes 2 bytes. In the case of 255 bytes the name is 2 +
            // 180 + 2 + 67 and 4 for the extension, just what usual file systems allow.
            const std::string target = Path(c.folder + "/\xCE\xB1" + c.file + form);
            doc->GetLabel()->SetLabelSize(width + 100, 3000);
            doc->SetDirty(true);
            // The filter index and the extension have to name the same form: 3 for a text label, 1
            // for a label.
            dialogAnswers.push_back({{target}, std::string(form) == ".lbt" ? 3 : 1});
            manager->SaveAsStock();
            EXPECT_TRUE(boxes.empty()) << c.script << form << ": " << (boxes.empty() ? "" : Utf8(boxes[0].text));
            boxes.clear();
            ASSERT_TRUE(std::filesystem::exists(target)) << c.script << form;
            EXPECT_EQ(recent.back(), target) << c.script << form;
            // Fetched again because Save As may put a new document in place of the old one, as it
            // does on the way from a text label back to a label.
            doc = dynamic_cast<lumoDocument*>(manager->Current);
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(std::string(doc->GetDocPath()), target) << c.script << form;
        }
        manager->CloseDoc(*doc);
        // Both forms are read after the document is closed, since a file that is still open would
        // be refused.
        for (const char* form : {".lbt", ".lbl"}) {
            lumoDocument* again =
                OpenLabel(Path(c.folder + "/\xCE\xB1" + c.file + form), std::string(form) == ".lbt" ? 3 : 1);
            ASSERT_NE(again, nullptr) << c.script << form;
            EXPECT_EQ(again->GetLabel()->GetLabelWidth(), width + 100) << c.script << form;
            manager->CloseDoc(*again);
        }

        // A label that is not there: the message names it as typed.
        const std::string missing = Path(c.folder + "/" + c.file + "-missing.lbl");
        // With "-missing.lbl" the name built from the 255-byte case grows to 249 + 12 = 261 bytes,
        // so that open fails for its length. The message has to give the name in full there too.
        EXPECT_EQ(OpenLabel(missing), nullptr);
        EXPECT_TRUE(ShownText(missing)) << c.script << ": " << (boxes.empty() ? "" : Utf8(boxes[0].text));
        boxes.clear();
    }
    EXPECT_TRUE(LeftOvers().empty());
}

// The label's own texts in every script (title, comments, author, the
// variables' names, descriptions and prompts) come back whole from a text
// label opened, saved as a label file, opened, saved as a text label and
// opened again. Two names whose narrow forms are alike ("???????") stay two
// names.
TEST_F(DocManagerTest, TheLabelsOwnTextsInEveryScriptSurviveSaveAsInBothForms)
{
    DeskTop.EnableLBTFiles = true;
    // Each row names a text, says how to get it from a label and what it must be. The variables
    // are found by their ids, 10001 and 10002, because their names are among the texts under test.
    const struct {
        const char* what;
        std::function<TLumoContents(const TLabel&)> text;
        std::u16string expected;
    } texts[] = {
        {"title (Greek)", [](const TLabel& l) { return l.Settings.Title; }, u"Ετικέτα"},
        {"comments (CJK and an emoji)", [](const TLabel& l) { return l.Settings.Comments; }, u"見本 📦"},
        {"author (Cyrillic)", [](const TLabel& l) { return l.Settings.Author; }, u"Иван"},
        {"name", [](const TLabel& l) { return FindVarById(l.GetVariables(), 10001)->WholeLongName(); }, u"Счётчик"},
        {"description", [](const TLabel& l) { return FindVarById(l.GetVariables(), 10001)->WholeDescription(); },
         u"Αριθμός"},
        {"prompt",
         [](const TLabel& l) { return dynamic_cast<TPromptVar*>(FindVarById(l.GetVariables(), 10001))->WholePrompt(); },
         u"数量 📦"},
        {"second name", [](const TLabel& l) { return FindVarById(l.GetVariables(), 10002)->WholeLongName(); },
         u"Артикул"},
        {"second description",
         [](const TLabel& l) { return FindVarById(l.GetVariables(), 10002)->WholeDescription(); }, u"Артикул №"},
        {"second prompt",
         [](const TLabel& l) { return dynamic_cast<TPromptVar*>(FindVarById(l.GetVariables(), 10002))->WholePrompt(); },
         u"Κωδικός?"},
        {"second's roll-over variable",
         [](const TLabel& l) { return FindVarById(l.GetVariables(), 10002)->SelectedVarName; }, u"Счётчик"},
    };
    // The lambda checks both variables before it goes through the table, as the rows use the
    // result of FindVarById without a check. An ASSERT that fails here leaves the lambda, not the
    // test.
    const auto expectTexts = [&](lumoDocument* doc, const std::string& step) {
        ASSERT_NE(doc, nullptr) << step;
        const TLabel& label = *doc->GetLabel();
        ASSERT_NE(FindVarById(label.GetVariables(), 10001), nullptr) << step;
        ASSERT_NE(FindVarById(label.GetVariables(), 10002), nullptr) << step;
        // Compared as UTF-8 so that a failure prints readable text.
        for (const auto& t : texts)
            EXPECT_EQ(Utf8(t.text(label).wide()), Utf8(t.expected)) << step << ": " << t.what;
        EXPECT_TRUE(boxes.empty()) << step << ": " << (boxes.empty() ? "" : Utf8(boxes[0].text));
        boxes.clear();
    };

    const std::string source = Path("scripts.lbt");
    // The test works on a copy, because it opens the label and saves from it, and the data file is
    // shared.
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/scripts.lbt", source);
    lumoDocument* doc = OpenLabel(source, 3);
    expectTexts(doc, "opened");
    // The order matters: the label file is written from the text label, then a text label from
    // that label file. A text lost in either form is missing at the end.
    for (const char* form : {".lbl", ".lbt"}) {
        const std::string target = Path(std::string("saved") + form);
        const int filter = std::string(form) == ".lbt" ? 3 : 1;
        doc->SetDirty(true);
        dialogAnswers.push_back({{target}, filter});
        manager->SaveAsStock();
        ASSERT_TRUE(std::filesystem::exists(target)) << form;
        expectTexts(dynamic_cast<lumoDocument*>(manager->Current), std::string("saved as ") + form);
        // Closed before it is opened again, so that the texts are read from the file and not from
        // the label in memory.
        manager->CloseDoc(*manager->Current);
        doc = OpenLabel(target, filter);
        expectTexts(doc, std::string("opened from ") + form);
    }
    // The text form writes them as its L"..." values.
    const std::string written = testsupport::ReadFile(Path("saved.lbt"));
    // The file holds the escapes as plain characters, hence the doubled backslashes: the four
    // codes 0418 0432 0430 043d spell the author.
    EXPECT_NE(written.find("labelset3=L\"\\u0418\\u0432\\u0430\\u043d\""), std::string::npos);
    EXPECT_NE(written.find("promptvS17_7.LongName=L\"\\u0421\\u0447\\u0451\\u0442\\u0447\\u0438\\u043a\""),
              std::string::npos);
    // The same text as the first variable's LongName above: the roll-over refers to the other
    // variable by its whole name, so both must be written alike.
    EXPECT_NE(written.find("promptvS17_4.SelectedVarName=L\"\\u0421\\u0447\\u0451\\u0442\\u0447\\u0438\\u043a\""),
              std::string::npos);
    manager->CloseDoc(*doc);
}

struct FailedWriteCase {
    const char* name;
    const char* kind;  // label, text, stock
};

class FailedWrite : public DocManagerTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// A save that cannot be written leaves the previous file byte-identical,
// shows 6532, keeps the document modified and lists nothing.
TEST_P(FailedWrite, LeavesThePreviousFileAlone)
{
    // The kind decides template, extension and filter index. A stock starts from a document of its
    // own, whereas text and label both start from a new label.
    const std::string kind = GetParam().kind;
    DeskTop.EnableLBTFiles = true;
    TDocument* doc = nullptr;
    std::string path;
    int filter = 1;
    if (kind == "stock") {
        doc = manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc);
        path = Path("old.stk");
        filter = 1;
    } else {
        doc = NewLabel();
        path = Path(kind == "text" ? "old.lbt" : "old.lbl");
        filter = kind == "text" ? 3 : 1;
    }
    ASSERT_NE(doc, nullptr);
    // The forms the document may be saved as, in the order of the dialog's filters.
    std::vector<TDocTemplate*> offered;
    manager->GetSaveTemplates(offered, *doc, kind == "stock");
    // The target holds a previous file.
    const std::string previous(3000, 'p');
    // The content is no label at all, so a single byte written by the failing save would show up.
    testsupport::WriteFile(path, previous);
    doc->SetDirty(true);
    // The filter index is the place of the template in the offered list, counted from 1. For the
    // first template find gives 0, so the index is 1.
    if (kind == "text" || kind == "label")
        filter = int(std::find(offered.begin(), offered.end(), kind == "text" ? TextLabelTemplate() : LabelTemplate()) -
                     offered.begin()) + 1;
    dialogAnswers.push_back({{path}, filter});
    // The answer to the message about the failed write. With the default OK the dialog would come
    // back.
    answers = {IDCANCEL};
    {
        // The disk is full within these braces only; the second attempt below runs with room
        // again.
        TDiskFull full;
        manager->SaveAsStock();
    }
    EXPECT_EQ(testsupport::ReadFile(path), previous);
    EXPECT_TRUE(ShownText("could not be written")) << (boxes.empty() ? "" : Utf8(boxes[0].text));
    EXPECT_TRUE(ShownText(path));
    ASSERT_NE(manager->Current, nullptr);
    // The changes exist nowhere but in memory now, so the document must still count as modified,
    // or closing it would lose them without a question.
    EXPECT_TRUE(manager->Current->IsDirty());
    EXPECT_TRUE(recent.empty());
    EXPECT_TRUE(LeftOvers().empty());

    // Written when the disk has room again.
    boxes.clear();
    // The same document and the same target: the failed attempt must not have spoilt either of
    // them.
    dialogAnswers.push_back({{path}, filter});
    manager->SaveAsStock();
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(testsupport::ReadFile(path), previous);
    EXPECT_EQ(recent, (std::vector<std::string>{path}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedWrite,
                         ::testing::Values(FailedWriteCase{"label", "label"}, FailedWriteCase{"text", "text"},
                                           FailedWriteCase{"stock", "stock"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocManagerTest, SaveAsRefusals)
{
    // The path of another open document.
    const std::string other = SavedLabel("other.lbl");
    // other.lbl has to be open in the manager, since it is the open document that makes the target
    // forbidden.
    ASSERT_NE(OpenLabel(other), nullptr);
    lumoDocument* doc = NewLabel();
    // The label only gets a path here and is not saved, so a change of path or a file at mine.lbl
    // could come from Save As alone.
    doc->SetDocPath(Path("mine.lbl").c_str());
    doc->SetDirty(true);
    const std::string otherBytes = testsupport::ReadFile(other);
    dialogAnswers.push_back({{other}, 1});
    manager->SaveAsStock();
    EXPECT_TRUE(ShownText("already open"));
    // The refusal comes before the document takes the new path; otherwise the next Save would
    // write over the other label.
    EXPECT_EQ(std::string(doc->GetDocPath()), Path("mine.lbl"));
    EXPECT_EQ(testsupport::ReadFile(other), otherBytes);

    // A modified label cannot become a stock.
    boxes.clear();
    // The label is still modified from the step before, and that is the ground for the refusal.
    // The filter index 2 asks for a stock.
    dialogAnswers.push_back({{Path("mine.stk")}, 2});
    manager->SaveAsStock();
    EXPECT_TRUE(ShownText("before saving it as a stock"));
    EXPECT_EQ(std::string(doc->GetDocPath()), Path("mine.lbl"));
    EXPECT_FALSE(std::filesystem::exists(Path("mine.stk")));

    // A label with an embedded object cannot become a text label.
    boxes.clear();
    DeskTop.EnableLBTFiles = true;
    // An object of the embedded kind is all the text form objects to; it needs no content for
    // this.
    auto* ole = new TObject(doc->GetLabel(), doc->GetLabel()->NextObjectId());
    ole->Type = ObjectOle;
    doc->GetLabel()->AddObject(ole, false);
    dialogAnswers.push_back({{Path("mine.lbt")}, 3});
    manager->SaveAsStock();
    EXPECT_TRUE(ShownText("cannot be saved as text"));
    EXPECT_FALSE(std::filesystem::exists(Path("mine.lbt")));
    // The template is still that of a label, so the change of form had not begun when the save was
    // refused.
    EXPECT_EQ(doc->GetTemplate(), LabelTemplate());

    // A target in a missing folder: 1281, nothing made.
    boxes.clear();
    dialogAnswers.push_back({{folder + "/none/x.lbl"}, 1});
    manager->SaveAsStock();
    EXPECT_TRUE(ShownText("The target cannot be written."));
    // The missing folder must not be made on the way to finding out that the target cannot be
    // written.
    EXPECT_FALSE(std::filesystem::exists(folder + "/none"));
    EXPECT_TRUE(recent.size() == 1u);  // only the open of other.lbl
}

// A Save As that is refused (a folder that cannot be written) or fails
// (a full disk) leaves the window's title as it was while the message is
// up and after it, and the dialog comes back on the name refused, as the
// message says; a name that can be written is then saved in the form its
// extension names.
TEST_F(DocManagerTest, FailedSaveAsKeepsTheTitleAndBringsTheDialogBack)
{
    // Starts from a label that is already a text label with a file, so that it has a title which a
    // failed save could spoil.
    testsupport::WidgetApplication();
    DeskTop.EnableLBTFiles = true;
    lumoDocument* doc = NewLabel();
    doc->SetDirty(true);
    dialogAnswers.push_back({{Path("x.lbt")}, 3});
    manager->SaveAsStock();
    ASSERT_EQ(doc->GetTemplate(), TextLabelTemplate());
    std::vector<std::string> titles;  // the current window's title at each message
    // Replaces the fixture's hook: each box is answered with OK, the queue is not used, and the
    // title is read at the moment the message is up. Looking at it afterwards would miss a title
    // that is changed and set back.
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        boxes.push_back(r);
        titles.push_back(manager->Current && manager->Current->GetTitle() ? manager->Current->GetTitle() : "");
        return IDOK;
    });

    // Refused: the folder is missing. The text label is offered as a label
    // file while text labels may not be written.
    DeskTop.EnableLBTFiles = false;
    dialogNames.clear();
    const std::string refused = folder + "/none/x.lbl";
    // Two answers for one Save As: the first is refused, and the second is used when the dialog
    // comes back after the message.
    dialogAnswers.push_back({{refused}, 1});
    dialogAnswers.push_back({{Path("z.lbl")}, 1});
    manager->SaveAsStock();
    EXPECT_TRUE(ShownText("The target cannot be written."));
    // One entry means one message, and while it was up the title was still the old one.
    EXPECT_EQ(titles, (std::vector<std::string>{"x.lbt"}));
    // The first dialog proposes x.lbl instead of x.lbt, as text labels may not be written now. The
    // second proposes the path that was refused, so the user can correct it.
    EXPECT_EQ(dialogNames, (std::vector<std::string>{Path("x.lbl"), refused}));
    // These four bytes open a compound file, so z.lbl was written as a label and not as text. The
    // length is given because char strings would otherwise rely on there being no zero.
    EXPECT_EQ(testsupport::ReadFile(Path("z.lbl")).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
    ASSERT_NE(manager->Current, nullptr);
    EXPECT_STREQ(manager->Current->GetTitle(), "z.lbl");

    // Failed: the disk is full. The label keeps its name and kind, and the
    // message's OK brings the dialog back on the name that failed.
    DeskTop.EnableLBTFiles = true;
    // Makes the label a text label again, to give the full disk the same starting point as the
    // refusal had.
    dialogAnswers.push_back({{Path("x.lbt")}, 3});
    manager->SaveAsStock();
    TDocument* text = manager->Current;
    ASSERT_EQ(text->GetTemplate(), TextLabelTemplate());
    const std::string before = testsupport::ReadFile(Path("x.lbt"));
    titles.clear();
    dialogNames.clear();
    text->SetDirty(true);
    // Just one answer this time. When the dialog comes back the queue is empty, which cancels it
    // and ends the Save As.
    dialogAnswers.push_back({{Path("w.lbt")}, 3});
    {
        TDiskFull full;
        manager->SaveAsStock();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"x.lbt"}));
    // The second dialog opens on w.lbt, the name that failed, and not on the label's own x.lbt.
    EXPECT_EQ(dialogNames, (std::vector<std::string>{Path("x.lbt"), Path("w.lbt")}));
    ASSERT_NE(manager->Current, nullptr);
    EXPECT_STREQ(manager->Current->GetTitle(), "x.lbt");
    // The form was text before and after, and the label is still modified: the document is as it
    // was before the attempt.
    EXPECT_EQ(manager->Current->GetTemplate(), TextLabelTemplate());
    EXPECT_TRUE(manager->Current->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(Path("x.lbt")), before);
}

TEST_F(DocManagerTest, SavedLabelBecomesAStockWithTheSameLabelObject)
{
    lumoDocument* doc = OpenLabel(SavedLabel("l.lbl", 6100));
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    // A stock describes paper and layout and has no objects. One is added here so that the empty
    // list further down proves something.
    label->AddObject(new TObject(label, label->NextObjectId()), false);
    // Adding the object changed the label, and a modified label is refused as a stock.
    doc->SetDirty(false);
    dialogAnswers.push_back({{Path("l.stk")}, 2});
    manager->SaveAsStock();
    auto* stock = dynamic_cast<TStockDocument*>(manager->Current);
    ASSERT_NE(stock, nullptr);
    // The new document takes over the label object itself. Pointers to the label stay good, while
    // the old document is gone.
    EXPECT_EQ(stock->GetLabel(), label);
    EXPECT_TRUE(label->IsStock());
    EXPECT_TRUE(label->GetObjects().empty());
    EXPECT_EQ(label->GetLabelWidth(), 6100);
    EXPECT_EQ(std::string(stock->GetDocPath()), Path("l.stk"));
    // Still one document: the stock replaced the label, so doc must not be used from here on.
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("l.stk")));
    EXPECT_FALSE(stock->IsDirty());

    // A stock offers only the stock type.
    std::vector<TDocTemplate*> offered;
    // With this, a stock cannot be saved as a label or a text label; its filter index is 1 and not
    // 2.
    manager->GetSaveTemplates(offered, *stock, true);
    EXPECT_EQ(offered, (std::vector<TDocTemplate*>{StockTemplate()}));
}

// The geometry of a stock, every value that makes its paper and layout.
struct TStockGeometry {
    // The sizes are in hundredths of a millimetre, the paper of the DEVMODE below in tenths: 64 mm
    // is 6400 here and 640 there.
    TSizePair paper, printable, page, label, offset, gap, count;
    int32_t sheets = 0, paperId = 0, orientation = 0;
    short dmPaper = 0, dmWidth = 0, dmLength = 0, dmOrientation = 0;
    // Compares member by member, so a new member is included by itself; it still has to be filled
    // in by GeometryOf and printed by the operator below.
    bool operator==(const TStockGeometry&) const = default;
};

TStockGeometry GeometryOf(TLabel& label)
{
    const TLabelSettings& s = label.Settings;
    const DEVMODE& dm = label.GetPrinter().GetDevMode();
    // The values are matched to the members by their order alone, so a change in the struct has to
    // be made here in the same place.
    return TStockGeometry{s.PaperSize, s.PaperSize2, s.PhysicalSize, s.LabelSize, s.LabelOffset, s.Gap,
                          s.LabelCount, int32_t(s.Sheets), int32_t(s.PaperId), int32_t(label.Orientation), dm.dmPaperSize, dm.dmPaperWidth, dm.dmPaperLength,
                          dm.dmOrientation};
}

// Lets a failed comparison print each value with its name, which shows at once which part of the
// geometry has changed.
std::ostream& operator<<(std::ostream& out, const TStockGeometry& g)
{
    const auto pair = [&](const char* name, const TSizePair& p) { out << name << " " << p.X << "x" << p.Y << " "; };
    pair("paper", g.paper);
    pair("printable", g.printable);
    pair("page", g.page);
    pair("label", g.label);
    pair("offset", g.offset);
    pair("gap", g.gap);
    pair("count", g.count);
    return out << "sheets " << g.sheets << " paperId " << g.paperId << " orientation "
               << g.orientation << " devmode " << g.dmPaper << " " << g.dmWidth << "x" << g.dmLength << " "
               << g.dmOrientation;
}

// A label of 64 x 44 mm paper (two labels of 30 x 40 mm across, with their
// gaps and margins) saved as a stock, opened, saved again and edited,
// keeps its paper, labels, gaps and layout on every step, whichever way the
// label holds its printer; the printer's fresh paper (100 x 150 mm) never
// replaces the stock's.
TEST_F(DocManagerTest, AStockKeepsItsPaperAndLayoutThroughSaveOpenEditAndSave)
{
    InstallPrinter("Shelf");
    // The printer list of the program, made as at start-up, goes with the
    // test.
    struct TPrinterList {
        // The list is filled and emptied by this object, so it is emptied also when an ASSERT
        // leaves the test early.
        TPrinterList() { VerifyPrinters(nullptr, false); }
        ~TPrinterList() { LumoPrinters.Flush(); }
    } printers;
    struct Case {
        const char* name;
        // The two switches of a label's printer: the default one or its own, and whether settings
        // are kept. All four combinations run.
        uint8_t useDefault, keep;
    };
    for (const Case& c : {Case{"OwnPrinterKeptSettings", 0, 1}, Case{"OwnPrinterOwnSettings", 0, 0},
                          Case{"DefaultPrinterKeptSettings", 1, 1}, Case{"DefaultPrinter", 1, 0}}) {
        SCOPED_TRACE(c.name);
        lumoDocument* doc = NewLabel();
        ASSERT_NE(doc, nullptr);
        TLabel* label = doc->GetLabel();
        TLumoPrinter chosen;
        ASSERT_TRUE(chosen.Bind("Shelf"));
        // The settings are changed in a copy and given back with SetDevMode; changing the copy
        // alone has no effect on the printer.
        TDevModeBuffer mode = chosen.CopyDevMode();
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = 640;
        mode.Get()->dmPaperLength = 440;
        // These bits tell which members of a DEVMODE hold valid values. Without them the paper
        // size set above could be passed over.
        mode.Get()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
        chosen.SetDevMode(mode);
        ASSERT_EQ(TLabelPrinterBinder(*label).ChangePrinter(&chosen), 0);
        TLabelSettings& s = label->Settings;
        // The numbers fill the paper exactly. Across: 100 margin, two labels of 3000 with a gap of
        // 200, 100 margin, 6400 in all. Down: 200, 4000 and 200 make 4400.
        s.LabelSize = {3000, 4000};
        s.LabelOffset = {100, 200};
        s.Gap = {200, 300};
        s.LabelCount = {2, 1};
        s.UseDefaultPrinter = c.useDefault;
        s.KeepPrinterSettings = c.keep;
        // Called after the last field is set, as it works the layout out from them; the paper
        // checked next must still be that of the printer.
        s.SetupUnits(*label);
        ASSERT_EQ(s.PaperSize, (TSizePair{6400, 4400}));
        const std::string stockPath = Path(std::string(c.name) + ".stk");
        doc->SetDocPath(Path(std::string(c.name) + ".lbl").c_str());
        // The label is saved first, because a modified label would be refused as a stock.
        ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
        // Taken after the commit, this is what each later step is compared with.
        const TStockGeometry made = GeometryOf(*label);

        // Saved as a stock.
        dialogAnswers.push_back({{stockPath}, 2});
        manager->SaveAsStock();
        auto* stock = dynamic_cast<TStockDocument*>(manager->Current);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(GeometryOf(*stock->GetLabel()), made);
        manager->CloseDoc(*stock);
        // The bytes of the first stock file, kept for the comparison after it was opened and saved
        // again.
        const std::string written = testsupport::ReadFile(stockPath);

        // Opened as the program opens a stock: read, then bound to its
        // printer as its window binds it.
        const auto open = [&] {
            // Opening alone would leave out the step in which the printer's fresh paper could
            // replace that of the stock, so the printer is bound here as well.
            auto* opened = dynamic_cast<TStockDocument*>(
                manager->CreateDoc(StockTemplate(), stockPath.c_str(), nullptr, 0));
            if (opened)
                EXPECT_EQ(TLabelPrinterBinder(*opened->GetLabel()).ChangePrinter(nullptr), 0);
            return opened;
        };
        // Opened and saved unchanged: the same geometry, and on its own
        // printer the same bytes (a stock on the default printer names the
        // default printer it was opened on).
        stock = open();
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(GeometryOf(*stock->GetLabel()), made);
        // Marks the stock as modified although nothing changed, so that the commit does write it.
        stock->SetDirty(true);
        ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
        manager->CloseDoc(*stock);
        if (!c.useDefault)
            EXPECT_TRUE(testsupport::ReadFile(stockPath) == written) << "the stock file changed";

        // Opened, edited (the gap between the rows) and saved: the edit and
        // everything else.
        stock = open();
        ASSERT_NE(stock, nullptr);
        stock->GetLabel()->Settings.Gap.Y = 500;
        // After a changed gap the layout has to be worked out again before it is saved, as the
        // window does.
        stock->GetLabel()->Settings.SetupUnits(*stock->GetLabel());
        stock->SetDirty(true);
        ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
        manager->CloseDoc(*stock);
        stock = open();
        ASSERT_NE(stock, nullptr);
        // The expectation is the original geometry with one number changed, so a side effect on
        // anything else fails the comparison.
        TStockGeometry edited = made;
        edited.gap.Y = 500;
        EXPECT_EQ(GeometryOf(*stock->GetLabel()), edited);
        manager->CloseDoc(*stock);
    }
}

// Types a length (hundredths of a millimetre) into an edit of the label setup.
void TypeLength(TUnitEdit* edit, int hundredthsMm)
{
    // The edit may not exist, and this check returns before it is used.
    ASSERT_NE(edit, nullptr);
    // The edit's own unit is read, changed and set back, so that the length is stored in
    // hundredths of a millimetre whichever unit the edit displays.
    TUnit length = edit->GetUnit();
    length.SetIntValue(hundredthsMm);
    edit->SetUnit(length);
}

// The roads by which the user makes and changes a stock of 64 x 44 mm paper
// (two labels of 30 x 40 mm across) on the virtual label printer, whose
// fresh paper is 100 x 150 mm: File > New Stock and its label setup; a label
// given the stock in its label setup and then saved as a stock; then on the
// stock opened again: its label setup (the label width), its window binding
// the printer again, the drag of a gap in its window. After every save the
// stock read back has its paper, labels, gaps and layout.
TEST_F(DocManagerTest, AStockKeepsItsPaperOnTheUsersRoads)
{
    testsupport::WidgetApplication();
    struct TPrinterList {
        TPrinterList() { VerifyPrinters(nullptr, false); }
        ~TPrinterList() { LumoPrinters.Flush(); }
    } printers;
    // Removes the two hooks when the test is left on any road, ASSERTs included; they are shared
    // by the program and would act on later dialogs.
    struct THook {
        ~THook()
        {
            TDialog::SetExecuteHook(nullptr);
            SetDevModePromptHandler(nullptr);
        }
    } hook;
    const auto open = [&](const std::string& path) {
        auto* opened = dynamic_cast<TStockDocument*>(manager->CreateDoc(StockTemplate(), path.c_str(), nullptr, 0));
        // Bound to its printer as its window binds it.
        if (opened)
            EXPECT_EQ(TLabelPrinterBinder(*opened->GetLabel()).ChangePrinter(nullptr), 0);
        return opened;
    };
    // Paper and label count are the same on all roads, so just label size and gap are passed in.
    // The paper is checked twice, in the label and in the printer's DEVMODE, since one can change
    // without the other.
    const auto expectGeometry = [](TLabel& label, TSizePair labelSize, TSizePair gap) {
        const TLabelSettings& s = label.Settings;
        EXPECT_EQ(s.PaperSize, (TSizePair{6400, 4400}));
        EXPECT_EQ(s.LabelSize, labelSize);
        EXPECT_EQ(s.Gap, gap);
        EXPECT_EQ(s.LabelCount, (TSizePair{2, 1}));
        const DEVMODE& dm = label.GetPrinter().GetDevMode();
        EXPECT_EQ(dm.dmPaperWidth, 640);
        EXPECT_EQ(dm.dmPaperLength, 440);
    };
    // The setup of the stock's paper and labels as the user makes them:
    // the paper in the printer's properties (the driver's dialog), then the
    // labels on it.
    SetDevModePromptHandler([](HWND, const std::string&, TDevModeBuffer& mode) {
        // Answers the driver's dialog with paper of the user's own size, 64 x 44 mm in tenths of a
        // millimetre.
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = 640;
        mode.Get()->dmPaperLength = 440;
        return int(DOCPROP_OK);
    });
    const auto setUp = [&](TLabel& label) {
        TDialog::SetExecuteHook([](TDialog& dialog) {
            auto& wizard = dynamic_cast<TLabelWizard&>(dialog);
            // The paper comes first. The lengths typed afterwards are placed on it, and the
            // printer's fresh 100 x 150 mm would still apply otherwise.
            wizard.PrinterPropertiesClicked();
            wizard.AcrossEdit->SetValue(2);
            TypeLength(wizard.LabelWidthEdit, 3000);
            TypeLength(wizard.LabelHeightEdit, 4000);
            TypeLength(wizard.GapXEdit, 200);
            TypeLength(wizard.GapYEdit, 300);
            TypeLength(wizard.LeftEdit, 100);
            TypeLength(wizard.TopEdit, 200);
            // Carries the typed values over into the layout before the dialog is accepted.
            wizard.UpdateGeometry();
            return IDOK;
        });
        EXPECT_EQ(label.ShowLabelSetup(), TLabelWizard::Accepted);
    };

    // File > New Stock, its setup, saved.
    const std::string made = Path("new.stk");
    manager->CmFileNewStock();
    auto* stock = dynamic_cast<TStockDocument*>(manager->Current);
    ASSERT_NE(stock, nullptr);
    setUp(*stock->GetLabel());
    {
        SCOPED_TRACE("new stock");
        expectGeometry(*stock->GetLabel(), {3000, 4000}, {200, 300});
    }
    // Index 1 is the stock type here, because a stock offers no other.
    dialogAnswers.push_back({{made}, 1});
    manager->SaveAsStock();
    manager->CloseDoc(*stock);
    // Read back from the file, so that the check does not look at the label that was set up in
    // memory.
    stock = open(made);
    ASSERT_NE(stock, nullptr);
    {
        SCOPED_TRACE("new stock read back");
        expectGeometry(*stock->GetLabel(), {3000, 4000}, {200, 300});
    }
    manager->CloseDoc(*stock);

    // A label given the stock in its setup, saved as a stock.
    const std::string applied = Path("applied.stk");
    lumoDocument* doc = NewLabel();
    ASSERT_NE(doc, nullptr);
    {
        // The braces end the dialog before the label is saved, so nothing of it can take part in
        // the commit.
        TBaseLabelDlgXfer x;
        TBaseLabelDlg dlg(nullptr, &x, TBaseLabelDlg::WizardHost);
        dlg.Label = doc->GetLabel();
        // The dialog first takes over the label and its printer and fills its paper list; the
        // stock definition is applied on top of that.
        dlg.ReadFromLabel(doc->GetLabel(), false);
        dlg.Printer = doc->GetLabel()->GetPrinter();
        dlg.FillPaperList();
        // The definition is the same stock as text: PaperSizeX=6400 and PaperSizeY=4400 for the
        // paper, WEBX=2 and WEBY=1 for two labels across and one down.
        ASSERT_TRUE(dlg.ApplyStockDefinition(
            "StockFlags=0\r\nPaperFormat=256\r\nOrientation=1\r\nUnitType=3\r\nPaperSizeX=6400\r\n"
            "PaperSizeY=4400\r\nSheets=0\r\nLabelSizeX=3000\r\nLabelSizeY=4000\r\nLabelOffsetX=100\r\n"
            "LabelOffsetY=200\r\nGapX=200\r\nGapY=300\r\nWEBX=2\r\nWEBY=1\r\n"));
        // Closing the dialog is the step that hands the values to the label; the geometry is
        // checked on the label directly after it.
        ASSERT_TRUE(dlg.CanClose());
    }
    {
        SCOPED_TRACE("stock applied to a label");
        expectGeometry(*doc->GetLabel(), {3000, 4000}, {200, 300});
    }
    doc->SetDocPath(Path("applied.lbl").c_str());
    // Saved as a label first, since a modified one cannot become a stock.
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    dialogAnswers.push_back({{applied}, 2});
    manager->SaveAsStock();
    stock = dynamic_cast<TStockDocument*>(manager->Current);
    ASSERT_NE(stock, nullptr);
    manager->CloseDoc(*stock);
    stock = open(applied);
    ASSERT_NE(stock, nullptr);
    {
        SCOPED_TRACE("stock saved from the label read back");
        expectGeometry(*stock->GetLabel(), {3000, 4000}, {200, 300});
    }
    manager->CloseDoc(*stock);

    // The stock opened, edited one way, saved and read back.
    struct Edit {
        // One way to change an opened stock, with the label size and the gap that must come out of
        // it. Paper and count are not listed because no edit may change them.
        const char* name;
        std::function<void(TLabel&)> change;
        TSizePair labelSize, gap;
    };
    const Edit edits[] = {
        {"label width in the setup",
         [&](TLabel& label) {
             // Replaces the hook that set up the whole stock: this one types the width and nothing
             // else. Across that gives 100 + 2 x 2900 + 200 = 6100, so the paper of 6400 still has
             // room and must stay.
             TDialog::SetExecuteHook([](TDialog& dialog) {
                 TypeLength(dynamic_cast<TLabelWizard&>(dialog).LabelWidthEdit, 2900);
                 return IDOK;
             });
             EXPECT_EQ(label.ShowLabelSetup(), TLabelWizard::Accepted);
         },
         {2900, 4000},
         {200, 300}},
        {"printer bound again by the window", [](TLabel& label) { EXPECT_EQ(TLabelPrinterBinder(label).ChangePrinter(nullptr), 0); },
         {3000, 4000},
         {200, 300}},
        {"gap dragged in the window",
         [](TLabel& label) {
             // The steps of a drag in their order: begin it, change the gap, work the layout out
             // again, then bring the DEVMODE in line with the paper.
             label.BeginStockDrag();
             label.Settings.Gap.Y = 500;
             label.Settings.SetupUnits(label);
             label.ApplyPaperSizeToDevMode();
         },
         {3000, 4000},
         {200, 500}},
    };
    // Two stocks with three edits each. The stock set up by hand and the one made from a label
    // must behave alike.
    for (const std::string& path : {made, applied}) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(path + ": " + e.name);
            // Each edit starts from the stock as it was made.
            const std::string copy = Path("edited.stk");
            // The copy of the round before is still there, so it has to be overwritten; the two
            // stocks themselves stay as they were made.
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            stock = open(copy);
            ASSERT_NE(stock, nullptr);
            e.change(*stock->GetLabel());
            stock->SetDirty(true);
            ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
            manager->CloseDoc(*stock);
            // The label is checked after a second opening, which binds the printer once more.
            // Paper that came from the printer instead of the file would show here.
            stock = open(copy);
            ASSERT_NE(stock, nullptr);
            expectGeometry(*stock->GetLabel(), e.labelSize, e.gap);
            manager->CloseDoc(*stock);
        }
    }
}

TEST_F(DocManagerTest, ReadOnlyLabelSaveAsksAndProposesACopyName)
{
    const std::string path = SavedLabel("ro.lbl");
    // The third value ticks the read-only box, so the file itself stays writable and just the
    // document is read-only.
    dialogAnswers.push_back({{path}, 1, true});
    lumoDocument* doc = dynamic_cast<lumoDocument*>(manager->CreateAnyDoc(nullptr, 0));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsReadOnly());
    TLabel* label = doc->GetLabel();
    label->SetLabelSize(1234, 1000);
    doc->SetDirty(true);
    const std::string before = testsupport::ReadFile(path);

    // Save under its own name: asked, No leaves everything.
    answers = {IDNO};
    manager->CmFileSave();
    EXPECT_EQ(boxes.size(), 1u);
    // The one dialog is that of the open; after No there must be no Save As.
    EXPECT_TRUE(dialogs.size() == 1u);

    // Yes: Save As proposes "Copy of ro.lbl"; the same name is refused.
    boxes.clear();
    answers = {IDYES};
    std::string proposed;
    // This answer picks the label's own path in spite of the proposal. It also notes the proposed
    // name, and takes the place of the hook with the queue for the rest of the test.
    lumoDocManager::SetLabelDialog([&](FileDialogBlock& block, bool) {
        proposed = Utf8(std::u16string(block.FileName));
        const std::u16string chosen = QString::fromStdString(path).toStdU16String();
        std::copy(chosen.begin(), chosen.end(), block.Result);
        block.FilterIndex = 1;
        return 0;
    });
    manager->CmFileSave();
    // The proposal is a full path in the label's own folder, with the text of message 9108 put in
    // front of the file name.
    EXPECT_EQ(proposed, Path("Copy of ro.lbl"));
    EXPECT_TRUE(ShownText("cannot be saved under its own name"));
    EXPECT_EQ(testsupport::ReadFile(path), before);

    // Another name: a writable document with the same label.
    boxes.clear();
    lumoDocManager::SetLabelDialog([&](FileDialogBlock& block, bool) {
        const std::u16string chosen = QString::fromStdString(Path("copy.lbl")).toStdU16String();
        std::copy(chosen.begin(), chosen.end(), block.Result);
        block.FilterIndex = 1;
        return 0;
    });
    manager->SaveAsStock();
    auto* copy = dynamic_cast<lumoDocument*>(manager->Current);
    ASSERT_NE(copy, nullptr);
    // The new document holds the very same label object, so the change of size made above is not
    // lost by choosing another name.
    EXPECT_EQ(copy->GetLabel(), label);
    EXPECT_FALSE(copy->IsReadOnly());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_TRUE(std::filesystem::exists(Path("copy.lbl")));
    EXPECT_EQ(recent.back(), Path("copy.lbl"));
}

// What FlushDoc meets when a modified label is closed, and what it has to do: ask or not, close or
// not, write or not.
struct PromptCase {
    const char* name;
    bool embedded;
    bool silent;
    bool automation;
    bool readOnlyOpen;
    // 0 also means that no box at all may appear; any other value is queued and exactly one box is
    // expected.
    int answer;          // the prompt's answer (0: not asked)
    bool closes;
    bool written;
};

class SavePrompt : public DocManagerTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(SavePrompt, AnswersByRunAndButton)
{
    const PromptCase& c = GetParam();
    const std::string path = SavedLabel("p.lbl", 5000);
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    const std::string before = testsupport::ReadFile(path);
    // A real change of the label, so that a written file differs from the old one and the
    // comparison of bytes can tell.
    doc->GetLabel()->SetLabelSize(5500, 3000);
    doc->SetDirty(true);
    doc->SetEmbedded(c.embedded);
    SilentMode = c.silent;
    AutomationMode = c.automation;
    manager->SetReadOnlyOpen(c.readOnlyOpen);
    if (c.answer)
        answers = {c.answer};
    boxes.clear();
    const bool closes = manager->FlushDoc(*doc);
    // These switches reach beyond the document, so they are put back before the checks and not at
    // the end.
    SilentMode = false;
    AutomationMode = false;
    manager->SetReadOnlyOpen(false);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(boxes.size(), c.answer ? 1u : 0u);
    EXPECT_EQ(testsupport::ReadFile(path) != before, c.written);
    EXPECT_TRUE(LeftOvers().empty());
}

// Just two cases write: the answer Yes, and an embedded label, which is written without a
// question. Silent, automation and read-only runs close and drop the changes, as nobody is there
// to be asked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavePrompt,
    ::testing::Values(PromptCase{"yes", false, false, false, false, IDYES, true, true},
                      PromptCase{"no", false, false, false, false, IDNO, true, false},
                      PromptCase{"cancel", false, false, false, false, IDCANCEL, false, false},
                      PromptCase{"embedded", true, false, false, false, 0, true, true},
                      PromptCase{"silent", false, true, false, false, 0, true, false},
                      PromptCase{"automation", false, false, true, false, 0, true, false},
                      PromptCase{"readOnlyOpen", false, false, false, true, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocManagerTest, SavePromptForANewLabelChoosesATargetAndListsIt)
{
    lumoDocument* doc = NewLabel();
    doc->SetDirty(true);
    answers = {IDYES};
    dialogAnswers.push_back({{Path("prompt.lbl")}, 1});
    // Yes on a label without a path leads to the Save As dialog, and the prompt counts as done
    // once the label is written there.
    EXPECT_TRUE(manager->FlushDoc(*doc));
    EXPECT_TRUE(std::filesystem::exists(Path("prompt.lbl")));
    EXPECT_EQ(recent, (std::vector<std::string>{Path("prompt.lbl")}));

    // A failed write asks again; Cancel keeps the document open, the file
    // as it was.
    const std::string before = testsupport::ReadFile(Path("prompt.lbl"));
    doc->GetLabel()->SetLabelSize(3333, 2000);
    doc->SetDirty(true);
    // Yes to the prompt, OK to the message about the failed write, then Cancel when the prompt is
    // shown again.
    answers = {IDYES, IDOK, IDCANCEL};
    boxes.clear();
    bool closes = true;
    {
        TDiskFull full;
        closes = manager->FlushDoc(*doc);
    }
    // Cancel after the failure means that the document is not closed, so the changes can still be
    // saved later.
    EXPECT_FALSE(closes);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(ShownText("could not be written"));
    EXPECT_EQ(testsupport::ReadFile(Path("prompt.lbl")), before);
    EXPECT_TRUE(LeftOvers().empty());
}

// An in-place editor that notes when it is ended.
class TEndingEditor : public TOnScreenEditLink {
public:
    TObject* GetEditedObject() const override { return nullptr; }
    void HideCaret() override {}
    void ShowCaret() override {}
    void RebuildLines() override {}
    // Notes the mode it was ended with; 0 means that it was not ended at all.
    void EndEdit(int mode) override { endedWith = mode; }
    int endedWith = 0;
};

TEST_F(DocManagerTest, SavePromptEndsAnInPlaceEditBeforeWriting)
{
    const std::string path = SavedLabel("e.lbl", 5000);
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    TEndingEditor editor;
    // The label points to an editor on the test's stack. It must let go of it before the test
    // returns, because the label lives on until TearDown.
    doc->GetLabel()->OnScreenEdit = &editor;
    doc->SetDirty(true);
    answers = {IDYES};
    EXPECT_TRUE(manager->FlushDoc(*doc));
    // The edit has to be ended before the file is written, or text still in the editor would be
    // missing from it. The save prompt does so with mode 2.
    EXPECT_EQ(editor.endedWith, 2);
    EXPECT_EQ(doc->GetLabel()->OnScreenEdit, nullptr);
}

TEST_F(DocManagerTest, SavePromptOfAReadOnlyLabelWritesACopy)
{
    const std::string path = SavedLabel("r.lbl", 5000);
    dialogAnswers.push_back({{path}, 1, true});
    auto* doc = dynamic_cast<lumoDocument*>(manager->CreateAnyDoc(nullptr, 0));
    ASSERT_NE(doc, nullptr);
    const std::string before = testsupport::ReadFile(path);
    TLabel* label = doc->GetLabel();
    label->SetLabelSize(2500, 2000);
    doc->SetDirty(true);
    answers = {IDYES};
    // A read-only label cannot be written under its own name, so Yes leads on to a dialog, and
    // this is the name chosen there.
    dialogAnswers.push_back({{Path("r copy.lbl")}, 1});
    EXPECT_TRUE(manager->FlushDoc(*doc));
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(doc->GetLabel(), label);  // the label came back from the copy
    EXPECT_EQ(testsupport::ReadFile(path), before);
    manager->CloseDoc(*doc);
    // The copy holds the changed width, while the original was compared byte for byte above and
    // has not changed.
    ASSERT_NE(OpenLabel(Path("r copy.lbl")), nullptr);
    EXPECT_EQ(dynamic_cast<lumoDocument*>(manager->Current)->GetLabel()->GetLabelWidth(), 2500);
}

TEST_F(DocManagerTest, TextLabelWithoutTextFilesIsSavedAsALabelCopy)
{
    DeskTop.EnableLBTFiles = true;
    lumoDocument* doc = NewLabel();
    doc->SetDirty(true);
    dialogAnswers.push_back({{Path("t.lbt")}, 3});
    manager->SaveAsStock();
    // Becoming a text label changes the template of the same document, so doc can still be used.
    ASSERT_EQ(doc->GetTemplate(), TextLabelTemplate());
    const std::string text = testsupport::ReadFile(Path("t.lbt"));
    EXPECT_EQ(text.rfind("[GENERAL]", 0), 0u) << text;
    EXPECT_NE(text.find("Magic=\"LumoLabel\""), std::string::npos) << text;

    // With the switch off, the file the label came from may no longer be written. Yes therefore
    // goes through a dialog that saves it as a label.
    DeskTop.EnableLBTFiles = false;
    doc->SetDirty(true);
    answers = {IDYES};
    dialogAnswers.push_back({{Path("t.lbl")}, 1});
    EXPECT_TRUE(manager->FlushDoc(*doc));
    EXPECT_TRUE(std::filesystem::exists(Path("t.lbl")));
    // The text template is hidden while the dialog is offered and has to be shown again, or text
    // labels could not be opened by name any more.
    EXPECT_FALSE(TextLabelTemplate()->IsFlagSet(dtHidden));  // shown again
}

} // namespace

namespace {

TEST_F(DocManagerTest, DamagedStockAndTextLabelAreRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        int filter;  // label 1, stock 2, text label 3
        const char* bytes;
    } cases[] = {
        {"bad.stk", 2, "KavexDesigner label\r\nWidth=1\r\n"},
        {"bad.lbt", 3, "KavexDesigner label\r\nWidth=abc\r\n"},
        {"empty.stk", 2, ""},
    };
    // The filter index matches the extension, so each file reaches the reader of its own kind and
    // is refused there and not by its name. One of them is empty.
    for (const Case& c : cases) {
        boxes.clear();
        const std::string path = Path(c.name);
        testsupport::WriteFile(path, c.bytes);
        dialogAnswers.push_back({{path}, c.filter});
        EXPECT_EQ(manager->CreateAnyDoc(nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(manager->GetDocList().Count(), 0) << c.name;
        EXPECT_TRUE(ShownText(c.name)) << c.name;
        // Refusing a file must leave its bytes as they are, including the file of length 0.
        EXPECT_EQ(testsupport::ReadFile(path), c.bytes) << c.name;
    }
    EXPECT_TRUE(recent.empty());
}

TEST_F(DocManagerTest, RunLogTellsTheRightsCheckAndAnOpenFile)
{
    const std::string path = SavedLabel("log.lbl");
    // These rights contain neither 0x2 nor 0x40000000, so the label opens read-only.
    lumoDocManager::SetRightsCheck([](const std::string&, DWORD& rights) {
        rights = 0x00120089;  // reading only
        return true;
    });
    // Set up after the label was saved, so that the log holds the lines of the opening alone.
    neighbourtest::TRunLogCapture log;
    ASSERT_NE(OpenLabel(path), nullptr);
    EXPECT_TRUE(log.Has("....newDoc = 0\r\n"));
    EXPECT_TRUE(log.Has("....Checking file security information...\r\n"));
    EXPECT_TRUE(log.Has("....Security info retrieved, bReadOnly set to true, checking for rights...\r\n"));
    EXPECT_FALSE(log.Has("bReadOnly set to false"));
    EXPECT_TRUE(dynamic_cast<lumoDocument*>(manager->Current)->IsReadOnly());
    // The second open of the same path gives no document; the first stays open and is the one
    // closed next.
    EXPECT_EQ(OpenLabel(path), nullptr);
    EXPECT_TRUE(log.Has("....Document already opened\r\n"));

    // A rights query that throws is logged and opening goes on.
    manager->CloseDoc(*manager->Current);
    // The return type is written out because the lambda returns nothing that it could be taken
    // from. When the check fails in this way the label is opened as writable instead of being
    // refused.
    lumoDocManager::SetRightsCheck([](const std::string&, DWORD&) -> bool { throw std::runtime_error("no rights"); });
    ASSERT_NE(OpenLabel(path), nullptr);
    EXPECT_TRUE(log.Has("....EXCEPTION - while checking file security information\r\n"));
    EXPECT_TRUE(log.Has("....bReadOnly = false\r\n"));
}

TEST_F(DocManagerTest, SaveDialogOffersTextLabelsOnlyWithEnableLbtFiles)
{
    std::vector<std::string> filters;
    // Notes the list of types that the dialog would offer and cancels, so nothing is written and
    // the same label can be used twice.
    lumoDocManager::SetLabelDialog([&](FileDialogBlock& block, bool) {
        filters.push_back(QString::fromStdU16String(std::u16string(block.Filter)).toStdString());
        return int(lopen::ErrorCancelled);
    });
    lumoDocument* doc = NewLabel();
    doc->SetDirty(true);
    DeskTop.EnableLBTFiles = false;
    manager->SaveAsStock();
    DeskTop.EnableLBTFiles = true;
    manager->SaveAsStock();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].find("*.lbt"), std::string::npos);
    EXPECT_NE(filters[0].find("*.stk"), std::string::npos);
    EXPECT_NE(filters[1].find("*.lbt"), std::string::npos);
    // The template is left out of the first dialog but is not hidden for good.
    EXPECT_FALSE(TextLabelTemplate()->IsFlagSet(dtHidden));
    EXPECT_EQ(doc->GetDocPath(), nullptr);  // cancelled: no path given
}

TEST_F(DocManagerTest, FileSaveWritesInPlaceAndOffersSaveAsAfterAFailure)
{
    const std::string path = SavedLabel("s.lbl", 5000);
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    // Opening listed the label; this clears the entry so that the list at the end speaks of the
    // saves alone.
    recent.clear();

    // Not modified: nothing is written.
    const auto stamp = std::filesystem::last_write_time(path);
    // Without a change the file must not be touched, which its time of writing shows even if the
    // same bytes were written.
    manager->CmFileSave();
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

    doc->GetLabel()->SetLabelSize(5600, 3000);
    doc->SetDirty(true);
    manager->CmFileSave();
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_TRUE(boxes.empty());

    // A failed write: 6532; its answer OK goes on to Save As.
    const std::string before = testsupport::ReadFile(path);
    doc->GetLabel()->SetLabelSize(5700, 3000);
    doc->SetDirty(true);
    // OK is the answer that goes on to Save As. No name is queued for that dialog, so it is
    // cancelled.
    answers = {IDOK};
    {
        TDiskFull full;
        manager->CmFileSave();
    }
    EXPECT_TRUE(ShownText("could not be written"));
    EXPECT_EQ(dialogs, (std::vector<bool>{false, true}));  // the open, then Save As (cancelled)
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    // Neither the save that worked, to a path already known, nor the one that failed adds an
    // entry.
    EXPECT_TRUE(recent.empty());
    EXPECT_TRUE(LeftOvers().empty());
}

} // namespace

namespace {

TEST_F(DocManagerTest, TextLabelAndLabelTradePlacesKeepingTheLabelObject)
{
    DeskTop.EnableLBTFiles = true;
    lumoDocument* doc = NewLabel();
    TLabel* label = doc->GetLabel();
    label->SetLabelSize(4400, 2000);
    doc->SetDirty(true);

    // Label to text label: the same document, marked as text.
    dialogAnswers.push_back({{Path("k.lbt")}, 3});
    manager->SaveAsStock();
    // The step to text keeps the document itself; compare the way back below, which makes a new
    // one.
    ASSERT_EQ(manager->Current, doc);
    EXPECT_TRUE(doc->IsTextForm());
    EXPECT_EQ(doc->GetTemplate(), TextLabelTemplate());

    // Text label back to a label: a new label document with the same label.
    dialogAnswers.push_back({{Path("k.lbl")}, 1});
    manager->SaveAsStock();
    auto* back = dynamic_cast<lumoDocument*>(manager->Current);
    ASSERT_NE(back, nullptr);
    // The label object moves to the new document, so the label is the same before and after both
    // steps.
    EXPECT_EQ(back->GetLabel(), label);
    EXPECT_FALSE(back->IsTextForm());
    EXPECT_EQ(back->GetTemplate(), LabelTemplate());
    // The document before it was closed along the way, so doc must not be used any more.
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    EXPECT_EQ(recent, (std::vector<std::string>{Path("k.lbt"), Path("k.lbl")}));

    // Both files read back.
    manager->CloseDoc(*back);
    dialogAnswers.push_back({{Path("k.lbt")}, 3});
    auto* text = dynamic_cast<lumoDocument*>(manager->CreateAnyDoc(nullptr, 0));
    ASSERT_NE(text, nullptr);
    // Both files are read to show that the width survives in the text form as well as in the label
    // form.
    EXPECT_EQ(text->GetLabel()->GetLabelWidth(), 4400);
    ASSERT_NE(OpenLabel(Path("k.lbl")), nullptr);
    EXPECT_EQ(dynamic_cast<lumoDocument*>(manager->Current)->GetLabel()->GetLabelWidth(), 4400);
}

} // namespace

namespace {

TEST_F(DocManagerTest, FileCloseAsksForAModifiedLabel)
{
    const std::string path = SavedLabel("c.lbl", 5000);
    lumoDocument* doc = OpenLabel(path);
    ASSERT_NE(doc, nullptr);
    const std::string before = testsupport::ReadFile(path);
    doc->GetLabel()->SetLabelSize(4000, 2000);
    doc->SetDirty(true);

    // Cancel keeps everything: the document stays open and is still modified, so the second close
    // asks again.
    answers = {IDCANCEL};
    manager->CmFileClose();
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    EXPECT_TRUE(doc->IsDirty());

    answers = {IDNO};
    manager->CmFileClose();
    // No closes the document and drops the change; the file is compared to show that nothing was
    // written.
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(boxes.size(), 2u);
}

} // namespace

namespace {

TEST_F(DocManagerTest, AnEmbeddedLabelThatCannotBeWrittenStaysOpen)
{
    lumoDocument* doc = NewLabel();  // no path: nothing to write to
    doc->SetEmbedded(true);
    doc->SetDirty(true);
    // An embedded label is written without a question, but with no path the write fails. FlushDoc
    // then answers false, so that the changes are not closed away.
    EXPECT_FALSE(manager->FlushDoc(*doc));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(ShownText("could not be written"));
    // The message is answered with OK here, which for an ordinary label goes on to Save As. An
    // embedded one gets no such dialog.
    EXPECT_TRUE(dialogs.empty());
}

} // namespace

namespace {

TEST_F(DocManagerTest, AStoreLabelOpensFromItsVersionAndIsSavedAsTheNext)
{
    const std::string store = testsupport::HomePath("store");
    {
        // The folder that serves as the store is set in the registry. The key is closed at the end
        // of the braces, before the library is used.
        TRegistryKey key(HKEY_CURRENT_USER, lopen::StoreKey, KEY_ALL_ACCESS, true);
        ASSERT_EQ(key.SetString(lopen::StoreFolderValue, store), ERROR_SUCCESS);
    }
    const std::string label = SavedLabel("shop.lbl", 4700);
    std::filesystem::create_directories(store + "/shop/price.lbl");
    std::filesystem::copy_file(label, store + "/shop/price.lbl/1");

    auto* doc = OpenLabel("http://shop/price.lbl?v=1");
    ASSERT_NE(doc, nullptr) << (boxes.empty() ? "" : Utf8(boxes[0].text));
    // The source is kept without the version, since the next save goes to a new version of the
    // same label.
    EXPECT_EQ(doc->GetSourcePath(), "http://shop/price.lbl");
    EXPECT_EQ(doc->GetLabel()->GetLabelWidth(), 4700);
    EXPECT_EQ(recent.back(), "http://shop/price.lbl?v=1");  // as chosen, with the version

    doc->GetLabel()->SetLabelSize(4800, 3000);
    doc->SetDirty(true);
    manager->CmFileSave();
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Utf8(boxes[0].text));
    EXPECT_FALSE(doc->IsDirty());
    // Version 1 was there, so the save makes version 2 beside it instead of writing over the one
    // that was opened.
    EXPECT_TRUE(std::filesystem::exists(store + "/shop/price.lbl/2"));
    // GetDocPath gives the local file the document works on; what was put in the store has to be
    // the same bytes.
    EXPECT_EQ(testsupport::ReadFile(store + "/shop/price.lbl/2"), testsupport::ReadFile(doc->GetDocPath()));
    manager->CloseDoc(*doc);
    // The library is released after the document is closed, as the document was opened through it.
    ReleaseLabelFileLibrary();
}

} // namespace

}  // namespace lumo_doc_manager_test
