/*
 * Drops files on an MDI application and checks which documents open, what the file services were
 * asked, and what was reported. The fixture swaps the shared service table for lambdas that log
 * each call and take their answers from the sets failing and readOnly, so a test fills those sets
 * before it drops. Most tests write small files, pass their paths to OpenDroppedFiles as a list,
 * pump the messages and then compare the open documents with the logs. TearDown puts the shared
 * table back, so nothing leaks into later tests.
 */
#include "designer/ui/shell/TFileDrop.h"

#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "platform/framework/DropFiles.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TDocTemplate.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace t_file_drop_test {

using namespace fwtest;

namespace {

// Keeps a copy of Source at the moment Open runs. If the source were set after opening,
// OpeningPath would stay empty while Source still looked right, so comparing OpeningPath proves
// the order of the two calls.
class TDropDoc : public TDocument {
public:
    explicit TDropDoc(TDocument* parent = nullptr) : TDocument(parent) {}
    // The source the document knew of while it read its file.
    std::string Source;
    std::string OpeningPath;
    void SetSourcePath(const char* source) override { Source = source ? source : ""; }
    bool Open(int mode, const char* path) override
    {
        OpeningPath = Source;
        return TDocument::Open(mode, path);
    }
};

class TDropView : public TWindowView {
public:
    explicit TDropView(TDropDoc& doc) : TWindowView(doc) {}
    const char* GetViewName() override { return "Drop View"; }
};

using TDropTemplate = TDocTemplateT<TDropDoc, TDropView>;

// Puts every new view into an MDI child of the main frame.
class TDropApp : public TApplication {
public:
    // Reached through the response table below when a view is created. The view's window becomes
    // the content of a new MDI child, so the parent of that window is the child that a test
    // compares with the active one. A view without a window is left alone.
    void EvNewView(TView& view)
    {
        auto* main = dynamic_cast<TDecoratedMDIFrame*>(GetMainWindow());
        if (!main || !view.GetWindow())
            return;
        auto* child = new TMDIChild(*main->GetMDIClient(), nullptr, view.GetWindow());
        child->Create();
    }
    DECLARE_RESPONSE_TABLE(TDropApp);
};
DEFINE_RESPONSE_TABLE1(TDropApp, TApplication)
    EV_OWLVIEW(dnCreate, EvNewView),
END_RESPONSE_TABLE;

class FileDrop : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        app = std::make_unique<TDropApp>();
        frame = new TDecoratedMDIFrame("drops");
        app->SetMainWindow(frame);
        frame->Create();
        Pump();
        manager = std::make_unique<TDocManager>(dmMDI, app.get());
        manager->AttachTemplate(labels);
        manager->AttachTemplate(stocks);
        // The error list is shared by the whole process; the failure test expects exactly one
        // entry in it.
        ExtLumoError().Clear();

        // A reference to the shared table, so the assignments below change what OpenDroppedFiles
        // sees. The copy in saved has to be taken before the first of them.
        TDroppedFileServices& s = DroppedFileServices();
        saved = s;
        s.OpenLabelFile = [this](const std::string& name, std::string& local, int& mode, int& version) {
            const std::string& n = name;
            libraryCalls.push_back(n);
            // Checked on every call: each file starts with mode 0 and version -1, even when the
            // file before it was answered with mode 1.
            EXPECT_EQ(mode, 0);
            EXPECT_EQ(version, -1);
            // The name is logged before this test, so a failing file still shows up in
            // libraryCalls.
            if (failing.count(n))
                return 5;
            local = name;
            if (readOnly.count(n))
                mode = 1;
            return 0;
        };
        s.LastErrorText = [] { return std::string("store not reachable"); };
        s.GetReadOnlyOpen = [this] { return readOnlyOpen; };
        s.SetReadOnlyOpen = [this](bool on) {
            readOnlyOpen = on;
            readOnlySwitches.push_back(on);
        };
        s.AddRecentFile = [this](const char* path) { recent.push_back(path); };
        s.ShowMessage = [this](int number, const char* parameter) {
            messages.push_back(std::to_string(number) + " " + parameter);
        };
    }
    void TearDown() override
    {
        // The lambdas capture this fixture, so they must leave the shared table before the fixture
        // is gone. The manager is then released ahead of the application it was built with.
        DroppedFileServices() = saved;
        manager.reset();
        delete app->SetMainWindow(nullptr);
        app.reset();
        ExtLumoError().Clear();
        FrameworkTest::TearDown();
    }
    std::string File(const char* name)
    {
        std::string path = testsupport::HomePath(name);
        testsupport::WriteFile(path, "x");
        return path;
    }
    // Each entry gets its own point, 10 further in both directions: the third file lies at 20, 20.
    TFileDropList List(const std::vector<std::string>& names)
    {
        TFileDropList list;
        int i = 0;
        for (const std::string& n : names) {
            list.Add(n.c_str(), POINT{10 * i, 10 * i}, true);
            ++i;
        }
        return list;
    }
    // Sorted by path, so the result shows which documents are open, not when they were opened.
    std::vector<std::string> OpenPaths()
    {
        std::vector<std::string> paths;
        for (TDocument* d = manager->GetDocList().Next(nullptr); d; d = manager->GetDocList().Next(d))
            paths.push_back(d->GetDocPath() ? d->GetDocPath() : "");
        // The manager lists the newest first; the order of opening shows in
        // the library's calls.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    TMDIClient* Client() const { return frame->GetMDIClient(); }

    TDropTemplate labels{"Labels", "*.lbl;*.lbt", "", "lbl", dtAutoDelete};
    TDropTemplate stocks{"Stocks", "*.stk", "", "stk", dtAutoDelete};
    std::unique_ptr<TDropApp> app;
    TDecoratedMDIFrame* frame = nullptr;
    std::unique_ptr<TDocManager> manager;
    TDroppedFileServices saved;

    std::set<std::string> failing;
    std::set<std::string> readOnly;
    bool readOnlyOpen = false;
    // Logs every switch, since the final value of readOnlyOpen alone could not tell on-then-off
    // from never touched.
    std::vector<bool> readOnlySwitches;
    std::vector<std::string> libraryCalls;
    std::vector<std::string> recent;
    std::vector<std::string> messages;
};

} // namespace

TEST(FileDropEntry, CopiesNameAndKeepsPointAndFlag)
{
    std::string name = "a.lbl";
    TFileDrop drop(name.c_str(), POINT{3, 4}, true);
    // Changing the caller's string afterwards shows that the entry holds its own copy.
    name[0] = 'b';
    EXPECT_STREQ(drop.Name(), "a.lbl");
    EXPECT_EQ(drop.Point(), (POINT{3, 4}));
    EXPECT_EQ(drop.InClient(), 1);
    TFileDrop none(nullptr, POINT{0, 0}, false);
    EXPECT_STREQ(none.Name(), "");
    EXPECT_EQ(none.InClient(), 0);
}

TEST_F(FileDrop, OpensEachFileThroughItsTemplateInOrder)
{
    std::string a = File("a.lbl"), b = File("b.stk");
    OpenDroppedFiles(*app, List({a, b}));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(libraryCalls, (std::vector<std::string>{a, b}));
    std::vector<std::string> sources;
    for (const std::string& path : OpenPaths())
        if (auto* opened = dynamic_cast<TDropDoc*>(manager->FindDocument(path.c_str())))
            sources.push_back(opened->Source);
    EXPECT_EQ(sources, (std::vector<std::string>{a, b}));
    EXPECT_EQ(recent, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(messages.empty());
    // The document knows the name it was opened by before it reads.
    auto* doc = dynamic_cast<TDropDoc*>(manager->FindDocument(a.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->OpeningPath, a);
    EXPECT_EQ(doc->GetTemplate(), &labels);
}

TEST_F(FileDrop, AnOpenLabelIsBroughtToTheFrontNotOpenedAgain)
{
    std::string a = File("a.lbl"), b = File("b.lbl");
    OpenDroppedFiles(*app, List({a, b}));
    Pump();
    TDocument* first = manager->FindDocument(a.c_str());
    ASSERT_NE(first, nullptr);
    TWindow* firstFrame = first->GetViewList()->GetWindow()->GetParent();
    // The second label must be in front here, or the last check would pass without anything being
    // activated.
    ASSERT_NE(Client()->GetActiveMDIChild(), firstFrame);

    // Emptied so that any entry after the second drop would mean the open label had gone through
    // the service again.
    libraryCalls.clear();
    OpenDroppedFiles(*app, List({a}));
    Pump();
    TMessageQueue::Instance().DeliverAll();
    Pump();
    EXPECT_TRUE(libraryCalls.empty());
    EXPECT_EQ(OpenPaths().size(), 2u);
    EXPECT_EQ(Client()->GetActiveMDIChild(), firstFrame);
}

TEST_F(FileDrop, FirstFailureIsReportedAndEndsTheRun)
{
    std::string a = File("a.lbl"), b = File("b.lbl"), c = File("c.lbl");
    failing.insert(b);
    OpenDroppedFiles(*app, List({a, b, c}));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{a}));
    EXPECT_EQ(libraryCalls, (std::vector<std::string>{a, b}));
    // The message carries the name of the failing file, while the service's own error text goes to
    // the error list as the source of an entry with empty text. File c is never asked for.
    EXPECT_EQ(messages, (std::vector<std::string>{"180123 LabelName=" + b}));
    ASSERT_EQ(ExtLumoError().GetCount(), 1);
    TLumoContents text, source;
    ExtLumoError().GetTextEntry(0, text, source);
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(source.c_str(), "store not reachable");
}

TEST_F(FileDrop, UnknownKindsAreSkippedQuietly)
{
    std::string a = File("a.txt"), b = File("b.lbl");
    OpenDroppedFiles(*app, List({a, b}));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{b}));
    // The .txt file matches neither template's pattern and is passed over before the service is
    // called; the run still goes on to b.
    EXPECT_EQ(libraryCalls, (std::vector<std::string>{b}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileDrop, ReadOnlyAnswerSwitchesTheSettingForThatFileOnly)
{
    std::string a = File("a.lbl"), b = File("b.lbl");
    readOnly.insert(a);
    OpenDroppedFiles(*app, List({a, b}));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{a, b}));
    // On for a, off again before the run ends. A switch made for b, whose mode stays 0, would add
    // further entries.
    EXPECT_EQ(readOnlySwitches, (std::vector<bool>{true, false}));
    EXPECT_FALSE(readOnlyOpen);
}

TEST_F(FileDrop, DroppedBlockIsReadOpenedAndReleased)
{
    std::string a = File("a.lbl"), b = File("b.stk");
    HDROP handle = CreateDropHandle({a, b}, POINT{7, 8}, true);
    EvDropFiles(*app, TDropInfo(handle));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{a, b}));
    // The handle is no longer valid after EvDropFiles, so a caller must not use or release it
    // again.
    EXPECT_FALSE(IsDropHandle(handle));
}

TEST_F(FileDrop, WithoutTheLibraryFilesOpenWhereTheyAre)
{
    // An empty table replaces the fixture's lambdas, so the file has to open by its own path with
    // no service set.
    DroppedFileServices() = TDroppedFileServices();
    std::string a = File("a.lbl");
    OpenDroppedFiles(*app, List({a}));
    Pump();
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{a}));
}

}  // namespace t_file_drop_test
