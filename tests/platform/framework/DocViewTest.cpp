// Document/view: documents opened through templates into MDI children,
// modified, committed and closed; templates matched by file name; the
// creation flags; untitled numbering; the File commands routed from the
// application to the manager; storage documents over compound files.
#include "FrameworkTestSupport.h"

#include "../../support/TestHome.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TStorageDocument.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/shell/MessageBox.h"

#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace doc_view_test {

using namespace fwtest;

namespace {

// A document of one text, read and written through the document's file
// streams.
class TTextDoc : public TDocument {
public:
    explicit TTextDoc(TDocument* parent = nullptr) : TDocument(parent) {}
    std::string Text;
    int Opens = 0;

    // The attempt is counted before the stream is asked for, so Opens includes failed ones. A
    // missing stream returns false with Text untouched; TDocument::Open runs last, once the text
    // is in.
    bool Open(int mode, const char* path) override
    {
        ++Opens;
        std::unique_ptr<TInStream> in(InStream(ofRead | ofBinary));
        if (!in)
            return false;
        Text.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
        return TDocument::Open(mode, path);
    }
    // An unforced commit of a clean document succeeds without touching the file, so a caller that
    // must have the file written has to pass force or mark the document dirty first.
    bool Commit(bool force) override
    {
        if (!force && !IsDirty())
            return true;
        std::unique_ptr<TOutStream> out(OutStream(ofWrite | ofBinary));
        if (!out)
            return false;
        *out << Text;
        // A failed write stops here, before TDocument::Commit, so the document does not count as
        // saved. This class leaves the dirty flag to the base.
        return out->good() && TDocument::Commit(force);
    }
};

// Shared by all the text views, because the template makes them and a test has no object of its
// own to ask. SetUp empties it, or events of an earlier test would show up in the comparisons.
std::vector<std::string> ViewEvents;

class TTextView : public TWindowView {
public:
    explicit TTextView(TTextDoc& doc) : TWindowView(doc) {}
    const char* GetViewName() override { return "Text View"; }
    // Records which kind of commit reached the view and agrees to it. The two texts let a test
    // tell an ordinary Save from a forced one.
    bool VnCommit(bool force)
    {
        ViewEvents.push_back(force ? "commit force" : "commit");
        return true;
    }
    bool VnRevert(bool) { ViewEvents.push_back("revert"); return true; }
    DECLARE_RESPONSE_TABLE(TTextView);
};
// VnCommit and VnRevert override nothing, so these entries are what connects them to the
// document's notifications.
DEFINE_RESPONSE_TABLE1(TTextView, TWindowView)
    EV_VN_COMMIT,
    EV_VN_REVERT,
END_RESPONSE_TABLE;

using TTextTemplate = TDocTemplateT<TTextDoc, TTextView>;

// The application: frames every new view in an MDI child.
class TFramingApp : public TApplication {
public:
    std::vector<std::string> Events;
    // Tests that look at documents alone set this to false. The views are then still made and
    // recorded, but get no MDI child and so no frame title.
    bool FrameViews = true;

    // The event is recorded before the checks, so Events also counts views that get no frame.
    // Otherwise the view's window becomes the client of a new MDI child, which is handed to the
    // MDI client as its parent and not kept here.
    void EvNewView(TView& view)
    {
        Events.push_back(std::string("new ") + view.GetViewName());
        auto* main = dynamic_cast<TDecoratedMDIFrame*>(GetMainWindow());
        if (!FrameViews || !main || !view.GetWindow())
            return;
        auto* child = new TMDIChild(*main->GetMDIClient(), nullptr, view.GetWindow());
        child->Create();
    }
    void EvCloseView(TView& view) { Events.push_back("close " + std::string(view.GetDocument().GetTitle())); }
    DECLARE_RESPONSE_TABLE(TFramingApp);
};
DEFINE_RESPONSE_TABLE1(TFramingApp, TApplication)
    EV_OWLVIEW(dnCreate, EvNewView),
    EV_OWLVIEW(dnClose, EvCloseView),
END_RESPONSE_TABLE;

// ... and passes the commands its table does not answer to its manager.
class TDocApp : public TFramingApp {
public:
    // The application's own table goes first, so a handler there wins over the manager's for the
    // same command. What it leaves unanswered is looked up in the manager that belongs to this
    // application, which is how CM_FILESAVE sent to the frame ends up there.
    const TResponseTableEntry* Find(UINT msg, UINT id, UINT notifyCode) const override
    {
        if (const TResponseTableEntry* e = TFramingApp::Find(msg, id, notifyCode))
            return e;
        return TDocManager::FindForApplication(this, msg, id, notifyCode);
    }
};

// Gives each test a framed main window, an MDI-mode manager with three templates, and hooks in
// place of message boxes and the file dialog. The hooks record what was asked and answer from
// answer, chosenPath and chosenIndex, which a test may change between two commands because they
// are read at the time of the call.
class DocView : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ViewEvents.clear();
        app = std::make_unique<TDocApp>();
        frame = new TDecoratedMDIFrame("docs");
        frame->Attr.W = 600;
        frame->Attr.H = 400;
        app->SetMainWindow(frame);
        frame->Create();
        Pump();
        manager = std::make_unique<TDocManager>(dmMDI, app.get());
        // The attach order is the order of the filters in the file dialog, counted from 1: Text
        // files is 1 and Labels is 2. The hidden template gets no filter.
        manager->AttachTemplate(text);
        manager->AttachTemplate(label);
        manager->AttachTemplate(hidden);
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            // Every wide character is cut down to one char, so comparing with LoadDocString works
            // for ASCII texts.
            boxes.push_back(std::string(r.text.begin(), r.text.end()));
            return answer;
        });
        TDocManager::SetFileDialog([this](TDocFileDialogRequest& r) {
            // The request is copied before it is answered, so a cancelled dialog is counted too
            // and the stored copy shows what the manager asked, not the path chosen.
            dialogs.push_back(r);
            // An empty chosenPath stands for Cancel, which is the state each test starts in.
            if (chosenPath.empty())
                return false;
            r.Path = chosenPath;
            r.FilterIndex = chosenIndex;
            return true;
        });
    }
    void TearDown() override
    {
        // The manager was given the application's pointer, so it goes first, then the main window,
        // then the application. The hooks capture the fixture and are removed after that, so a
        // message raised while things close still finds it alive.
        manager.reset();
        // SetMainWindow hands back the window it replaces. Deleting that frees the frame made in
        // SetUp and leaves the application without a pointer to it.
        delete app->SetMainWindow(nullptr);
        app.reset();
        SetMessageBoxHook(nullptr);
        TDocManager::SetFileDialog(nullptr);
        // SetUp does not install this hook, but a test may, with captures of its own local
        // variables. It must not outlive that test.
        TCommonDialog::SetHook(nullptr);
        FrameworkTest::TearDown();
    }
    std::string File(const char* name, const char* content)
    {
        std::string path = testsupport::HomePath(name);
        testsupport::WriteFile(path, content);
        return path;
    }
    // Sends the command as a menu would, with notify code 0 and no control. It enters at the frame
    // and travels the normal route, so the tests also cover TDocApp::Find.
    LRESULT Command(UINT id) { return frame->HandleMessage(WM_COMMAND, id, 0); }
    // Runs the same enabling request a menu item would make, from the current command target, and
    // returns the state the handlers left in the enabler.
    bool Enabled(UINT id)
    {
        TCommandEnabler ce(id);
        frame->RouteCommandEnable(frame->GetCommandTarget(), ce);
        return ce.GetEnabled();
    }
    TMDIClient* Client() const { return frame->GetMDIClient(); }

    // With dtAutoDelete a document goes when its last view is closed, which the tests that close
    // an MDI child rely on.
    TTextTemplate text{"Text files", "*.txt;*.text", "", "txt", dtAutoDelete};
    TTextTemplate label{"Labels", "*.lbl", "", "lbl", dtAutoDelete};
    TTextTemplate hidden{"Hidden", "*.hid", "", "hid", dtHidden};
    std::unique_ptr<TDocApp> app;
    TDecoratedMDIFrame* frame = nullptr;
    std::unique_ptr<TDocManager> manager;
    std::vector<std::string> boxes;
    int answer = IDOK;
    std::vector<TDocFileDialogRequest> dialogs;
    std::string chosenPath;
    int chosenIndex = 1;
};

TEST_F(DocView, OpenedDocumentIsModifiedCommittedAndClosed)
{
    const std::string path = File("a.txt", "hello");
    auto* doc = dynamic_cast<TTextDoc*>(manager->CreateDoc(&text, path.c_str(), nullptr, 0));
    ASSERT_NE(doc, nullptr);
    Pump();
    EXPECT_EQ(doc->Text, "hello");
    EXPECT_STREQ(doc->GetTitle(), "a.txt");
    EXPECT_EQ(doc->GetTemplate(), &text);
    EXPECT_EQ(doc->GetDocManager(), manager.get());
    // One event for one view: opening the file must not announce the view a second time.
    EXPECT_EQ(app->Events, (std::vector<std::string>{"new Text View"}));
    ASSERT_EQ(doc->GetViewCount(), 1);
    TView* view = doc->GetViewList();
    TMDIChild* child = Client()->GetActiveMDIChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetClientWindow(), view->GetWindow());
    EXPECT_EQ(child->GetWindowText(), "a.txt");
    EXPECT_EQ(manager->GetCurrentDoc(), doc);

    // Save is offered only while there are changes.
    EXPECT_FALSE(Enabled(CM_FILESAVE));
    doc->Text = "changed";
    doc->SetDirty();
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(Enabled(CM_FILESAVE));
    Command(CM_FILESAVE);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(testsupport::ReadFile(path), "changed");
    // Save commits without force, and the view hears of it once. That is why the document had to
    // be marked dirty before the command.
    EXPECT_EQ(ViewEvents, (std::vector<std::string>{"commit"}));

    Command(CM_FILECLOSE);
    Pump();
    // Closing has to take the document, its view and the MDI child with it. The document was saved
    // just before, so no question may appear either.
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_EQ(Client()->GetChildrenInWindowOrder().size(), 0u);
    EXPECT_EQ(app->Events.back(), "close a.txt");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DocView, ClosingTheChildAsksToSaveAChangedDocument)
{
    const std::string path = File("b.txt", "kept");
    auto* doc = dynamic_cast<TTextDoc*>(manager->CreateDoc(&text, path.c_str(), nullptr, 0));
    ASSERT_NE(doc, nullptr);
    Pump();
    doc->Text = "lost";
    doc->SetDirty();
    TMDIChild* child = Client()->GetActiveMDIChild();
    ASSERT_NE(child, nullptr);

    // Cancel vetoes the close: the document stays in the list with its changes, and the same child
    // can be closed again below with another answer.
    answer = IDCANCEL;
    EXPECT_FALSE(child->CloseWindow());
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadDocString(IDS_DOCCHANGED));

    // No: the changes are dropped, the window and (auto-delete) the document go.
    answer = IDNO;
    EXPECT_TRUE(child->CloseWindow());
    Pump();
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    // The view is told to revert and gets no commit, which matches the file still holding its old
    // text.
    EXPECT_EQ(ViewEvents, (std::vector<std::string>{"revert"}));
    EXPECT_EQ(testsupport::ReadFile(path), "kept");
    EXPECT_EQ(app->Events.back(), "close b.txt");
}

TEST_F(DocView, SecondViewNumbersTheFrameTitles)
{
    const std::string path = File("m.txt", "two views");
    TDocument* doc = manager->CreateDoc(&text, path.c_str(), nullptr, 0);
    ASSERT_NE(doc, nullptr);
    Pump();
    Command(CM_VIEWCREATE);
    Pump();
    ASSERT_EQ(doc->GetViewCount(), 2);
    std::vector<std::string> titles;
    // The number belongs to the frame, so the title is read from the parent of each view's window.
    // The list runs in the order the views were made, giving m.txt:1 before m.txt:2.
    for (TView* v = doc->GetViewList(); v; v = doc->NextView(v))
        titles.push_back(v->GetWindow()->GetParentO()->GetWindowText());
    EXPECT_EQ(titles, (std::vector<std::string>{"m.txt:1", "m.txt:2"}));
    EXPECT_NE(doc->GetViewList()->GetViewId(), doc->NextView(doc->GetViewList())->GetViewId());

    // Closing one view's frame leaves the document open with the other.
    Client()->GetActiveMDIChild()->CloseWindow();
    Pump();
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    EXPECT_EQ(doc->GetViewCount(), 1);
    // With one view left the number is dropped again, so the remaining frame has to be retitled
    // when the other closes.
    EXPECT_EQ(doc->GetViewList()->GetWindow()->GetParentO()->GetWindowText(), "m.txt");
    EXPECT_TRUE(boxes.empty());

    // A template of single views makes no second one.
    text.SetFlag(dtSingleView);
    EXPECT_FALSE(Enabled(CM_VIEWCREATE));
    // The flag must hold for a direct call as well, not just disable the menu command.
    EXPECT_EQ(manager->CreateView(*doc), nullptr);
    text.ClearFlag(dtSingleView);
}

TEST_F(DocView, TemplatesMatchByExtension)
{
    struct TCase {
        const char* path;
        TDocTemplate* expected;
    };
    // A pattern has to cover the whole name: c.lbl.bak contains .lbl but does not end with it, and
    // e.lb is too short. Case does not matter, one template may list several patterns, and d.hid
    // finds nothing because its template is hidden.
    const TCase cases[] = {
        {"/data/a.txt", &text},   {"/data/A.TXT", &text}, {"/data/b.text", &text},
        {"/data/c.lbl", &label},  {"/data/c.lbl.bak", nullptr}, {"/data/noext", nullptr},
        {"/data/d.hid", nullptr}, {"/data/e.lb", nullptr},       {"", nullptr},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(manager->MatchTemplate(c.path), c.expected) << c.path;
    // The question mark stands for exactly one character and the star for a run of them; a name
    // shorter than its pattern fails.
    EXPECT_TRUE(DocFilterMatch("ABC", "a?c"));
    EXPECT_FALSE(DocFilterMatch("ab", "abc"));
    EXPECT_TRUE(DocFilterMatch("anything at all", "*"));
}

TEST_F(DocView, FindDocumentByExactPath)
{
    app->FrameViews = false;
    const std::string a = File("one.txt", "1");
    const std::string b = File("two.lbl", "2");
    TDocument* docA = manager->CreateDoc(&text, a.c_str(), nullptr, 0);
    TDocument* docB = manager->CreateDoc(&label, b.c_str(), nullptr, 0);
    ASSERT_TRUE(docA && docB);
    EXPECT_EQ(manager->FindDocument(a.c_str()), docA);
    EXPECT_EQ(manager->FindDocument(b.c_str()), docB);
    // One extra character is enough to miss, and a null path finds nothing instead of matching a
    // document without a path.
    EXPECT_EQ(manager->FindDocument((a + "x").c_str()), nullptr);
    EXPECT_EQ(manager->FindDocument(nullptr), nullptr);
    // Newest first.
    EXPECT_EQ(manager->GetDocList().Next(nullptr), docB);
    EXPECT_EQ(manager->GetDocList().Next(docB), docA);
    EXPECT_EQ(manager->GetDocList().Next(docA), nullptr);
}

TEST_F(DocView, CreationFlags)
{
    app->FrameViews = false;
    const std::string path = File("flags.txt", "content");
    struct TCase {
        DWORD flags;
        bool opened;
        bool view;
        const char* title;
    };
    // The path is passed in all four cases, yet with dtNewDoc it is neither read nor kept: Opens
    // stays 0 and GetDocPath is null. The untitled number moves on although the earlier document
    // was closed, hence Untitled2 in the last row.
    const TCase cases[] = {
        {0, true, true, "flags.txt"},
        {dtNoAutoView, true, false, "flags.txt"},
        {dtNewDoc, false, true, "Untitled1"},
        {dtNewDoc | dtNoAutoView, false, false, "Untitled2"},
    };
    for (const TCase& c : cases) {
        // Closing the previous case's view recorded a close event, which would spoil the count of
        // this case.
        app->Events.clear();
        auto* doc = dynamic_cast<TTextDoc*>(manager->CreateDoc(&text, path.c_str(), nullptr, c.flags));
        ASSERT_NE(doc, nullptr) << c.flags;
        EXPECT_EQ(doc->Opens, c.opened ? 1 : 0) << c.flags;
        EXPECT_EQ(doc->Text, c.opened ? "content" : "") << c.flags;
        EXPECT_EQ(doc->GetViewCount(), c.view ? 1 : 0) << c.flags;
        EXPECT_EQ(app->Events.size(), c.view ? 1u : 0u) << c.flags;
        EXPECT_STREQ(doc->GetTitle(), c.title) << c.flags;
        EXPECT_EQ(doc->GetDocPath() != nullptr, c.opened) << c.flags;
        EXPECT_FALSE(doc->IsDirty());
        // The next case may ask for the same path, so the document must be gone before it starts.
        manager->CloseDoc(*doc);
    }
}

TEST_F(DocView, UntitledCounterNumbersNewDocumentsInMdiMode)
{
    app->FrameViews = false;
    for (int i = 0; i < 3; ++i)
        Command(CM_FILENEW);
    std::vector<std::string> titles;
    // The list runs from the newest document to the oldest, so the numbers come out falling.
    for (TDocument* doc : manager->GetDocList())
        titles.push_back(doc->GetTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"Untitled3", "Untitled2", "Untitled1"}));
    EXPECT_EQ(manager->GetUntitledIndex(), 3);

    // One document at a time: the untitled text alone.
    TDocManager single(dmSDI, nullptr);
    single.AttachTemplate(label);
    // This manager has no application to tell about a view, so the document is made without one.
    TDocument* doc = single.CreateDoc(&label, nullptr, nullptr, dtNewDoc | dtNoAutoView);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetTitle(), "Untitled");
    // The application's commands still reach its first manager.
    EXPECT_EQ(TDocManager::ForApplication(app.get()), manager.get());
}

TEST_F(DocView, FileThatCannotBeOpenedLeavesNothing)
{
    const std::string missing = testsupport::HomePath("missing.txt");
    // TTextDoc::Open gets no stream and returns false. The manager then drops the document and
    // reports it once; no view has been made by that time, so the application hears nothing.
    EXPECT_EQ(manager->CreateDoc(&text, missing.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(manager->GetDocList().Count(), 0);
    EXPECT_TRUE(app->Events.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadDocString(IDS_UNABLEOPEN));
}

TEST_F(DocView, FileOpenAndSaveAsGoThroughTheFileDialog)
{
    const std::string path = File("c.lbl", "label");
    // Cancelled: nothing.
    Command(CM_FILEOPEN);
    ASSERT_EQ(dialogs.size(), 1u);
    // Name and patterns alternate, each closed by a bar, the last one too.
    EXPECT_EQ(dialogs[0].Filter, "Text files|*.txt;*.text|Labels|*.lbl|");
    EXPECT_FALSE(dialogs[0].Save);
    EXPECT_EQ(manager->GetDocList().Count(), 0);

    chosenPath = path;
    chosenIndex = 2;
    Command(CM_FILEOPEN);
    Pump();
    ASSERT_EQ(manager->GetDocList().Count(), 1);
    TDocument* doc = manager->GetDocList().Next(nullptr);
    // The template comes from the choice made in the dialog, here the second filter, and decides
    // which document class is made.
    EXPECT_EQ(doc->GetTemplate(), &label);
    EXPECT_EQ(static_cast<TTextDoc*>(doc)->Text, "label");

    // The same file again: reported, not opened twice.
    Command(CM_FILEOPEN);
    // The hook still returns the same path, so the manager has to notice the open document by it.
    EXPECT_EQ(manager->GetDocList().Count(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LoadDocString(IDS_DUPLICATEDOC));

    // Save As under another name writes there and renames the document.
    chosenPath = testsupport::HomePath("d.lbl");
    Command(CM_FILESAVEAS);
    Pump();
    EXPECT_TRUE(dialogs.back().Save);
    EXPECT_STREQ(doc->GetDocPath(), chosenPath.c_str());
    EXPECT_STREQ(doc->GetTitle(), "d.lbl");
    // The document was not changed after opening, and an unforced commit of a clean document
    // writes nothing. The content shows that Save As writes an unchanged document as well.
    EXPECT_EQ(testsupport::ReadFile(chosenPath), "label");
    EXPECT_EQ(Client()->GetActiveMDIChild()->GetWindowText(), "d.lbl");
}

TEST_F(DocView, WithoutAnInstalledDialogTheCommonFileDialogChooses)
{
    const std::string path = File("k.lbl", "common");
    // Takes out the fixture's hook, so the manager falls back to the common dialog, which is
    // caught one level lower.
    TDocManager::SetFileDialog(nullptr);
    std::vector<std::pair<std::string, std::string>> offered;
    TCommonDialog::SetHook([&](TCommonDialog& dialog) {
        // The cast to a reference throws if some other common dialog is shown, so the test cannot
        // pass by answering the wrong one.
        auto& data = dynamic_cast<TOpenSaveDialog&>(dialog).GetData();
        offered = data.GetFilters();
        data.SetFileName(path);
        data.FilterIndex = 2;
        return IDOK;
    });
    Command(CM_FILEOPEN);
    EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{{"Text files", "*.txt;*.text"},
                                                                          {"Labels", "*.lbl"}}));
    ASSERT_EQ(manager->GetDocList().Count(), 1);
    TDocument* doc = manager->GetDocList().Next(nullptr);
    EXPECT_EQ(doc->GetTemplate(), &label);
    EXPECT_STREQ(doc->GetDocPath(), path.c_str());

    // Cancelled: nothing more.
    TCommonDialog::SetHook([](TCommonDialog&) { return IDCANCEL; });
    Command(CM_FILEOPEN);
    EXPECT_EQ(manager->GetDocList().Count(), 1);
}

TEST_F(DocView, FileOutputStreamReplacesTheTargetOnlyWhenGood)
{
    const std::string path = File("e.txt", "old");
    TTextDoc doc;
    // No template or manager takes part here, so the path and the open mode are set by hand before
    // a stream can be asked for.
    doc.SetDocPath(path.c_str());
    doc.SetOpenMode(ofReadWrite);
    {
        std::unique_ptr<TOutStream> out(doc.OutStream(ofParent));
        ASSERT_NE(out, nullptr);
        *out << "half";
        // Discard gives up what was written. The block matters as well: the target is settled when
        // the stream is destroyed, so the file is read after the brace.
        out->Discard();
    }
    EXPECT_EQ(testsupport::ReadFile(path), "old");
    // An unusual mode is set so that the check below shows replacing the file keeps its
    // permissions instead of giving it those of a newly made file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        std::unique_ptr<TOutStream> out(doc.OutStream(ofWrite));
        *out << "new";
    }
    EXPECT_EQ(testsupport::ReadFile(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A folder that does not exist gives no stream.
    doc.SetDocPath(testsupport::HomePath("e.txt").append("/nowhere/x.txt").c_str());
    EXPECT_EQ(doc.OutStream(ofWrite), nullptr);
    EXPECT_EQ(doc.InStream(ofWrite), nullptr);  // no read access asked for
    EXPECT_EQ(doc.OutStream(ofRead), nullptr);  // no write access asked for
}

// ---------------------------------------------------------------- storage documents

class TStoreDoc : public TOleDocument {
public:
    explicit TStoreDoc(TDocument* parent = nullptr) : TOleDocument(parent) {}
    // Main is kept in the default stream, reached by a null name, and Extra in the stream "V30
    // Data".
    std::string Main, Extra;
    // Counts how often the base asks for a storage: 1 after the first commit of a new document, 2
    // once a commit under a changed path needs another file.
    int Acquired = 0;

    TCompoundFile* AcquireStorage() override
    {
        ++Acquired;
        return TOleDocument::AcquireStorage();
    }

    // The base goes first, unlike in TTextDoc, because the streams live in the storage it opens.
    bool Open(int mode, const char* path) override
    {
        if (!TOleDocument::Open(mode, path))
            return false;
        Main = Read(nullptr);
        Extra = Read("V30 Data");
        return true;
    }
    // The base commit comes first, since it provides the storage for the current path. The two
    // streams are then written into it, and the storage's own commit at the end puts them into the
    // file; without that last step they would remain pending, as the writes made directly in the
    // tests do.
    bool Commit(bool force) override
    {
        if (!TOleDocument::Commit(force))
            return false;
        if (!Write(nullptr, Main) || !Write("V30 Data", Extra))
            return false;
        std::string error;
        return GetStorage()->Commit(&error);
    }
    std::string Read(const char* name)
    {
        std::unique_ptr<TInStream> in(InStream(ofRead | ofBinary, name));
        // The question mark tells a stream that does not exist from one that is empty, which gives
        // an empty string.
        return in ? std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()) : "?";
    }
    // Changes the open storage but does not commit it, so the tests can use it to leave a change
    // pending. Returns false when the document gives no output stream.
    bool Write(const char* name, const std::string& bytes)
    {
        std::unique_ptr<TOutStream> out(OutStream(ofWrite | ofBinary, name));
        if (!out)
            return false;
        *out << bytes;
        return out->good();
    }
};

// The template needs a view class, but the storage tests pass dtNoAutoView, so none is made.
class TStoreView : public TWindowView {
public:
    explicit TStoreView(TStoreDoc& doc) : TWindowView(doc) {}
};

TEST_F(DocView, StorageDocumentCommitsStreamsAndReverts)
{
    app->FrameViews = false;
    TDocTemplateT<TStoreDoc, TStoreView> store{"Stores", "*.sto", "", "sto", 0};
    manager->AttachTemplate(store);

    // A new document gets its file at its first commit.
    auto* doc = dynamic_cast<TStoreDoc*>(manager->CreateDoc(&store, nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetStorage(), nullptr);
    const std::string path = testsupport::HomePath("f.sto");
    doc->SetDocPath(path.c_str());
    doc->Main = "main bytes";
    doc->Extra = "extra bytes";
    ASSERT_TRUE(doc->Commit(true)) << doc->GetStorageError();
    EXPECT_EQ(doc->Acquired, 1);
    // Closed first, so that what is read next comes from the file and not from the open document.
    manager->CloseDoc(*doc);

    std::string error;
    auto file = TCompoundFile::Open(path, false, &error);
    ASSERT_NE(file, nullptr) << error;
    // Main was written with a null name and must be found in the file under the default stream
    // name.
    auto stored = file->Root().ReadStream(TStorageDocument::DefaultStreamName);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "main bytes");
    EXPECT_TRUE(file->Root().HasStream("V30 Data"));
    // An independent reader sees the same streams.
    std::string listing;
    // The outside check runs where the gsf tool is installed and is skipped elsewhere without
    // failing.
    if (testsupport::Run("command -v gsf >/dev/null") == 0) {
        ASSERT_EQ(testsupport::Run("gsf list '" + path + "'", &listing), 0);
        EXPECT_NE(listing.find(TStorageDocument::DefaultStreamName), std::string::npos) << listing;
        EXPECT_NE(listing.find("V30 Data"), std::string::npos) << listing;
    }

    // Opened again: read-write and transacted; a change dropped by Revert.
    doc = dynamic_cast<TStoreDoc*>(manager->CreateDoc(&store, path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetOpenMode(), ofReadWrite | ofTransacted | shNone);
    EXPECT_EQ(doc->Main, "main bytes");
    EXPECT_EQ(doc->Extra, "extra bytes");
    EXPECT_EQ(doc->Read("absent"), "?");
    // This goes around Commit, so the bytes are pending in the transacted storage: the document
    // reads them back, but Revert can still drop them.
    ASSERT_TRUE(doc->Write("V30 Data", "uncommitted"));
    EXPECT_EQ(doc->Read("V30 Data"), "uncommitted");
    doc->SetDirty();
    ASSERT_TRUE(doc->Revert(true));
    EXPECT_FALSE(doc->IsDirty());
    // Asks the storage itself, not the Extra member, so it shows that the pending write is gone.
    EXPECT_EQ(doc->Read("V30 Data"), "extra bytes");
    manager->CloseDoc(*doc);

    // A file without write access opens read-only and is never written.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = testsupport::ReadFile(path);
    doc = dynamic_cast<TStoreDoc*>(manager->CreateDoc(&store, path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetOpenMode(), ofRead | ofTransacted | shRead);
    doc->Main = "refused";
    doc->SetDirty();
    EXPECT_FALSE(doc->Commit(true));
    // Force does not get past a read-only file, and the document stays dirty, so the refused
    // change does not pass for a saved one.
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(doc->OutStream(ofWrite), nullptr);
    EXPECT_EQ(testsupport::ReadFile(path), before);
    manager->CloseDoc(*doc);
    ::chmod(path.c_str(), 0644);
}

TEST_F(DocView, StorageDocumentSavedUnderANewPathKeepsItsStreams)
{
    app->FrameViews = false;
    TDocTemplateT<TStoreDoc, TStoreView> store{"Stores", "*.sto", "", "sto", 0};
    manager->AttachTemplate(store);
    const std::string first = testsupport::HomePath("g.sto");
    auto* doc = dynamic_cast<TStoreDoc*>(manager->CreateDoc(&store, nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    doc->SetDocPath(first.c_str());
    doc->Main = "one";
    ASSERT_TRUE(doc->Commit(true));
    // Written after the commit and under a name TStoreDoc::Commit does not know, so it is pending
    // in the first file and can reach the second one just by the storage's contents being carried
    // over.
    ASSERT_TRUE(doc->Write("Other", "carried"));

    const std::string second = testsupport::HomePath("h.sto");
    doc->SetDocPath(second.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetStorageError();
    EXPECT_EQ(doc->Acquired, 2);  // the new document, then the new path
    std::string error;
    auto file = TCompoundFile::Open(second, false, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(file->Root().HasStream("Other"));
    // The first file keeps what it had.
    auto old = TCompoundFile::Open(first, false, &error);
    ASSERT_NE(old, nullptr);
    // Saving under the new path must not commit the pending stream into the file the document came
    // from.
    EXPECT_FALSE(old->Root().HasStream("Other"));
}

} // namespace

}  // namespace doc_view_test
