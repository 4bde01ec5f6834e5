// The tool-bar library: bars in side windows, commands sent to the frame,
// hidden commands, button states, the recent-file list in the registry, the
// window and tools menus, the text bar's lists.
#include "components/lbars/LBars.h"

#include "components/lbars/CommandIds.h"
#include "platform/framework/MessageQueue.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace l_bars_test {

namespace {

// Gives back the process's application object and makes one just when none exists. The arguments
// are static because QApplication refers to them for as long as it lives, and the object is not
// deleted at the end.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "components_tests";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Empties both event systems, Qt's first, so that what a button's handler posts to the framework
// queue arrives in the same call. Tests call it between an action and the check of what the frame
// received.
void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    TMessageQueue::Instance().DeliverAll();
    TMessageQueue::Instance().ClearQuit();
}

// The same key goes to LBarsInit and to the direct registry check of the recent files, so the two
// have to stay equal.
constexpr const char* Key = "Software\\KavexTechnologies\\KavexDesigner\\2.0";

// A frame that records the commands and messages it receives.
class TRecordingFrame : public TFrameWindow {
public:
    TRecordingFrame() : TFrameWindow(nullptr, "frame") {}
    std::vector<std::pair<UINT, WPARAM>> Seen;
    // WM_COMMAND carries a second value in the high word of wParam, so just the low word, the
    // command id, is kept. The other two messages keep their whole wParam.
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND || msg == WM_LBARS_MRUCHOSEN || msg == WM_LBARS_CHILDCHOSEN)
            Seen.emplace_back(msg, msg == WM_COMMAND ? WPARAM(LOWORD(wParam)) : wParam);
        return TFrameWindow::DefWindowProc(msg, wParam, lParam);
    }
    // Commands that reach the frame through this handler go into the same list, as a WM_COMMAND
    // entry with the id. The base class is not called, so no command is carried out.
    LRESULT EvCommand(UINT id, HWND, UINT) override
    {
        Seen.emplace_back(WM_COMMAND, WPARAM(id));
        return 0;
    }
};

// A side window that keeps the thickness its bar announces.
class TSide : public TWindow {
public:
    explicit TSide(TWindow* parent) : TWindow(parent) { Attr.W = Attr.H = 10; }
    // -1 means that no bar has announced anything yet, which keeps it apart from an announced
    // thickness of 0.
    int Thickness = -1;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_LBARS_BARSIZE)
            Thickness = int(wParam);
        return TWindow::DefWindowProc(msg, wParam, lParam);
    }
};

// Starts the library afresh for each test and gives it a frame with four side windows. Bars are
// left out of SetUp, because some tests look at the library before any exist; a test that needs
// them calls MakeBars first.
class LBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        Drain();
        ASSERT_EQ(LBarsInit(6, 1, "help.chm", 24, Key, "KavexDesigner"), 0);
        frame_ = new TRecordingFrame;
        frame_->Attr.W = 800;
        frame_->Attr.H = 600;
        frame_->Create();
        // The frame is the parent of the side windows, and TearDown deletes the frame alone.
        for (int i = 0; i < 4; ++i) {
            sides_[i] = new TSide(frame_);
            sides_[i]->Create();
        }
    }
    void TearDown() override
    {
        // The library lets go of its bars before the windows they sit in are deleted, and the
        // final Drain clears what the deletion leaves queued.
        LBarsCloseBars();
        delete frame_;
        Drain();
    }
    // Fills bars_ in the order of sides_: 0 top, 1 left, 2 right, 3 bottom. Each bar gets its side
    // window as the place to sit and the frame as the receiver of its commands.
    void MakeBars()
    {
        bars_[0] = LBarsCreateTopBar(sides_[0]->GetHandle(), frame_->GetHandle());
        bars_[1] = LBarsCreateLeftBar(sides_[1]->GetHandle(), frame_->GetHandle());
        bars_[2] = LBarsCreateRightBar(sides_[2]->GetHandle(), frame_->GetHandle());
        bars_[3] = LBarsCreateBottomBar(sides_[3]->GetHandle(), frame_->GetHandle());
    }

    TRecordingFrame* frame_ = nullptr;
    TSide* sides_[4] = {};
    HWND bars_[4] = {};
};

TEST_F(LBars, BarsAnnounceTheirThicknessToTheirSideWindows)
{
    MakeBars();
    for (HWND bar : bars_)
        EXPECT_TRUE(IsWindow(bar));
    EXPECT_GT(sides_[0]->Thickness, 20);  // menu bar and tool bar row
    EXPECT_GT(sides_[1]->Thickness, 16);  // the tool box
    EXPECT_GT(sides_[2]->Thickness, 16);  // the alignment bar
    // The bottom bar does announce itself, with 0; had it sent nothing, the value would still be
    // -1.
    EXPECT_EQ(sides_[3]->Thickness, 0);

    LBarsHideAll();
    // Hiding is reported as a thickness of 0, which lets the side window give up its space.
    EXPECT_EQ(sides_[0]->Thickness, 0);
    EXPECT_EQ(sides_[1]->Thickness, 0);
    LBarsShowAll();
    EXPECT_GT(sides_[0]->Thickness, 20);
}

// In a main window of its default width (780 pixels) the standard bar and
// the text bar do not fit side by side: the text bar goes to a row of its
// own, so that neither hides buttons behind an overflow arrow; a wide window
// has them in one row again. The bar announces its new thickness each time.
TEST_F(LBars, TheTextBarTakesARowOfItsOwnWhenTheWindowIsNarrow)
{
    MakeBars();
    QWidget* top = GetWindowPtr(bars_[0])->GetWidget();
    ASSERT_NE(top, nullptr);
    // The frame has to be shown so that Qt lays out the bars and their geometry can be compared.
    frame_->GetWidget()->show();
    std::vector<QToolBar*> rows;
    for (QToolBar* bar : top->findChildren<QToolBar*>())
        if (bar->orientation() == Qt::Horizontal)
            rows.push_back(bar);
    ASSERT_EQ(rows.size(), 2u) << "the standard and the text bar";
    // Resizes in two steps. The first sets the width with a height of at least 80, so the bar can
    // arrange its rows and announce the thickness it needs; the second gives it just that height,
    // as a side window would.
    const auto widthTo = [&](int width) {
        top->resize(width, std::max(top->height(), 80));
        Drain();
        top->resize(width, sides_[0]->Thickness);
        Drain();
    };
    widthTo(1600);
    const int oneRow = sides_[0]->Thickness;
    EXPECT_EQ(rows[0]->geometry().top(), rows[1]->geometry().top()) << "side by side";
    widthTo(780);
    for (QToolBar* bar : rows)
        EXPECT_GE(bar->width(), bar->sizeHint().width()) << "every button shown";
    EXPECT_GT(rows[1]->geometry().top(), rows[0]->geometry().top()) << "the text bar below";
    EXPECT_GT(sides_[0]->Thickness, oneRow) << "the bar is a row taller";
    widthTo(1600);
    EXPECT_EQ(rows[0]->geometry().top(), rows[1]->geometry().top());
    // Equal to the first wide measurement, so going narrow and back leaves no extra height behind.
    EXPECT_EQ(sides_[0]->Thickness, oneRow);
}

TEST_F(LBars, NothingIsMadeOrKeptBeforeTheStart)
{
    // Undoes the start made in SetUp. TearDown closes the bars once more, so a second close has to
    // do no harm.
    LBarsCloseBars();
    EXPECT_EQ(LBarsCreateTopBar(sides_[0]->GetHandle(), frame_->GetHandle()), nullptr);
    // Without a start the calls report 0, a null handle or an empty list instead of failing, and
    // the file name is not kept.
    EXPECT_EQ(LBarsAddMRUItem("C:\\a.lbl"), 0);
    EXPECT_TRUE(LBarsRecentFiles().empty());
    EXPECT_EQ(LBarsTextBarAddFont("Arial", 1), 0);
    EXPECT_EQ(LBarsTextBarGetCount(), 0);
}

TEST_F(LBars, TheBuiltInMenuHasTheUsualPullDownsAndToolsAreAdded)
{
    MakeBars();
    const std::vector<std::string> titles = LBarsMenuTitles();
    const std::vector<std::string> expected = {"&File", "&Edit", "&View", "&Object", "&Tools", "&Window", "&Help"};
    EXPECT_EQ(titles, expected);
    EXPECT_TRUE(LBarsCommandView(CM_FILENEW).present);
    EXPECT_TRUE(LBarsCommandView(CM_HELPABOUT).present);
    EXPECT_FALSE(LBarsCommandView(CM_FONTDOWNLOADER).present);

    LBarsAddToolsMenu(CM_FONTDOWNLOADER, "&Font Downloader");
    LBarsAddToolsMenu(CM_FONTDOWNLOADER, "&Font Downloader");  // once only
    // Index 4 is the Tools menu, counting from 0 in the titles above.
    const std::vector<std::string> tools = LBarsMenuItems(4);
    EXPECT_EQ(std::count(tools.begin(), tools.end(), "&Font Downloader"), 1);
    EXPECT_TRUE(LBarsCommandView(CM_FONTDOWNLOADER).present);
}

TEST_F(LBars, ACustomMenuReplacesTheBuiltInOne)
{
    MakeBars();
    // The first number of an entry is its level: 0 opens a pull-down, 1 puts an item in it. An
    // entry with command 0 and no text becomes a separator, which LBarsMenuItems gives back as a
    // hyphen.
    LBarsSetMenu({{0, 0, "&Datei", ""}, {1, CM_FILENEW, "&Neu", "Neu"}, {1, 0, "", ""}, {1, CM_EXIT, "&Beenden", ""}});
    EXPECT_EQ(LBarsMenuTitles(), std::vector<std::string>({"&Datei"}));
    EXPECT_EQ(LBarsMenuItems(0), std::vector<std::string>({"&Neu", "-", "&Beenden"}));
    // An empty list does not leave an empty menu: it brings back the built-in one with its seven
    // titles.
    LBarsSetMenu({});
    EXPECT_EQ(LBarsMenuTitles().size(), 7u);
}

TEST_F(LBars, ButtonsAndMenuItemsPostTheirCommandToTheFrame)
{
    MakeBars();
    ASSERT_TRUE(LBarsTrigger(CM_FILEOPEN));
    ASSERT_TRUE(LBarsTrigger(CM_TOOL_TEXT));  // a tool of the tool box
    // The commands are posted, not sent, so the frame has them only after the queue is delivered.
    Drain();
    ASSERT_GE(frame_->Seen.size(), 2u);
    EXPECT_EQ(frame_->Seen[0], std::make_pair(WM_COMMAND, WPARAM(CM_FILEOPEN)));
    EXPECT_EQ(frame_->Seen[1], std::make_pair(WM_COMMAND, WPARAM(CM_TOOL_TEXT)));
}

// The button pictures come from the icon files compiled into the library.
TEST_F(LBars, EveryBarButtonShowsItsPicture)
{
    MakeBars();
    for (UINT id : {24331u, 24332u, 24333u, 24337u, 24322u, 24323u, 24324u, 24321u, 24329u, 103u, 121u, 2001u,
                    201u, 204u, 202u, 203u, 206u, 207u, 214u, 205u})
        EXPECT_TRUE(LBarsButtonHasPicture(id)) << id;
    // An id without a button answers false, which shows that the checks above can fail.
    EXPECT_FALSE(LBarsButtonHasPicture(99999));
}

// The text bar's last button, the printer's justification, shows its
// picture like the others: no bare letter.
TEST_F(LBars, TheJustificationButtonShowsItsPicture)
{
    MakeBars();
    QToolButton* found = nullptr;
    // The button is looked up by its tip among all of the application's widgets, since the test
    // has no other handle on it.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QToolButton*>(w);
            b && b->defaultAction() && b->defaultAction()->toolTip() == "Printer justification")
            found = b;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const QImage picture = found->defaultAction()->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(picture.isNull());
    // Counts the pixels that are more than half opaque. At 16 x 16 there are 256, and more than 30
    // of them must be drawn, so a blank or nearly blank icon fails.
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qAlpha(picture.pixel(x, y)) > 128;
    EXPECT_GT(ink, 30);
    EXPECT_TRUE(found->isCheckable());
    // A click goes through the real button, so this also checks that its checked state and
    // LBarsJustificationOn stay in step: on after one click, off after two.
    found->click();
    EXPECT_EQ(LBarsJustificationOn(), 1);
    found->click();
    EXPECT_EQ(LBarsJustificationOn(), 0);
}

TEST_F(LBars, HiddenCommandsAreHiddenInMenusAndBars)
{
    MakeBars();
    const UINT hidden[] = {CM_FILENEW, CM_IMPORT};
    LBarsHideCommands(hidden, 2);
    // Present and visible are separate answers: a hidden command still has its entry in the menus
    // and bars, but is not shown.
    EXPECT_TRUE(LBarsCommandView(CM_FILENEW).present);
    EXPECT_FALSE(LBarsCommandView(CM_FILENEW).visible);
    EXPECT_FALSE(LBarsCommandView(CM_IMPORT).visible);
    EXPECT_TRUE(LBarsCommandView(CM_FILEOPEN).visible);
    // A hidden command cannot be started through LBarsTrigger either, which answers false.
    EXPECT_FALSE(LBarsTrigger(CM_FILENEW));
    // Hidden stays hidden when the bars are built again.
    LBarsAddMRUItem("C:\\x.lbl");
    EXPECT_FALSE(LBarsCommandView(CM_FILENEW).visible);
}

TEST_F(LBars, ButtonStatesAreAppliedAndTheirChangedMarksCleared)
{
    MakeBars();
    TBarButtonState records[3];
    records[0] = {CM_FILESAVE, 0, 0, 1};
    records[1] = {CM_TEXTBAR_BOLD, 1, 1, 1};
    records[2] = {CM_FILEOPEN, 0, 1, 0};  // not changed: left alone
    // The counter runs on across tests, so the check compares it with its value just before the
    // call.
    const int before = LBarsButtonStatesCalls();
    // The last record has its Changed mark at 0, so its values are ignored; after the call the
    // mark is 0 in all three, and the caller can use the same array for the next round.
    EXPECT_EQ(LBarsUpdateButtonStates(records, 3), 1);
    EXPECT_EQ(LBarsButtonStatesCalls(), before + 1);
    EXPECT_FALSE(LBarsCommandView(CM_FILESAVE).enabled);
    EXPECT_TRUE(LBarsCommandView(CM_TEXTBAR_BOLD).enabled);
    EXPECT_TRUE(LBarsCommandView(CM_TEXTBAR_BOLD).checked);
    for (const TBarButtonState& r : records)
        EXPECT_EQ(r.Changed, 0);
    // A state given before a bar exists is applied when it is built.
    LBarsUpdateButtonState(CM_FILECLOSE, 0, 0);
    LBarsAddWindowMenu(reinterpret_cast<HWND>(frame_->GetHandle()), "Label1");
    EXPECT_FALSE(LBarsCommandView(CM_FILECLOSE).enabled);
}

TEST_F(LBars, TheToolBoxPressesOneTool)
{
    MakeBars();
    LBarsCheckToolbox(CM_TOOL_TEXT);
    EXPECT_TRUE(LBarsCommandView(CM_TOOL_TEXT).checked);
    // Pressing the second tool must also release the first, so that a single tool is shown as
    // pressed.
    LBarsCheckToolbox(CM_TOOL_SELECT);
    EXPECT_TRUE(LBarsCommandView(CM_TOOL_SELECT).checked);
    EXPECT_FALSE(LBarsCommandView(CM_TOOL_TEXT).checked);
    EXPECT_EQ(LBarsCheckedTool(), int(CM_TOOL_SELECT));
}

// The tool box's text, barcode and picture buttons carry their variants:
// the button's arrow lists them, the button shows the variant chosen last
// (its name as the tip, its letter in the picture) and starts it.
TEST_F(LBars, AKindsButtonShowsAndStartsItsActiveVariant)
{
    MakeBars();
    // The tool box's button of a kind, in the left bar's side window.
    const auto button = [this](UINT kind) -> QToolButton* {
        for (QToolButton* b : sides_[1]->GetClientWidget()->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->property("kavexVariantButton").toBool() &&
                b->defaultAction()->data().toUInt() == kind)
                return b;
        return nullptr;
    };
    struct Case {
        UINT kind;
        // The ids in the order of the button's list. The first is the kind's own tool, which the
        // last step of the loop relies on when it triggers the front entry.
        std::vector<UINT> variants;
        UINT chosen;
        const char* tip;
    } cases[] = {
        {CM_TOOL_TEXT, {204, 822, 208, 414, 413, 415, 416}, CM_TOOL_TEXTVARKIND3, "Date text"},
        {CM_TOOL_BARCODE, {202, 209, 418, 417, 419, 420}, CM_TOOL_BARCODEVARIABLE, "Variable barcode"},
        {CM_TOOL_GRAPHICS, {203, 210}, CM_TOOL_GRAPHICSVARIABLE, "Variable picture"},
    };
    for (const Case& c : cases) {
        QToolButton* b = button(c.kind);
        ASSERT_NE(b, nullptr) << c.kind;
        ASSERT_NE(b->menu(), nullptr);
        std::vector<UINT> listed;
        for (QAction* a : b->menu()->actions())
            listed.push_back(a->data().toUInt());
        EXPECT_EQ(listed, c.variants);
        EXPECT_EQ(LBarsToolVariant(c.kind), c.kind) << "the kind's own tool at first";
        // Taken before another variant is chosen, as the picture to compare with afterwards.
        const QImage plain = b->defaultAction()->icon().pixmap(16, 16).toImage();

        EXPECT_EQ(LBarsShowToolVariant(c.chosen), 1);
        EXPECT_EQ(LBarsToolVariant(c.kind), c.chosen);
        EXPECT_EQ(b->defaultAction()->toolTip().toStdString(), c.tip);
        EXPECT_NE(b->defaultAction()->icon().pixmap(16, 16).toImage(), plain) << "the variant's letter shows";
        // The bold entry marks the active variant in the list, and the others must be plain.
        for (QAction* a : b->menu()->actions())
            EXPECT_EQ(a->font().bold(), a->data().toUInt() == c.chosen) << a->data().toUInt();
        EXPECT_FALSE(LBarsCommandView(c.chosen).checked) << "only the kind's button is pressed";
        // Cleared before each action, so that the size check of 1 counts what that action alone
        // sent.
        frame_->Seen.clear();
        b->click();
        Drain();
        ASSERT_EQ(frame_->Seen.size(), 1u);
        EXPECT_EQ(frame_->Seen[0], std::make_pair(WM_COMMAND, WPARAM(c.chosen)));

        // Choosing from the list starts that variant.
        frame_->Seen.clear();
        // The front entry is the kind's own tool, so the frame gets c.kind although another
        // variant was active until now.
        b->menu()->actions().front()->trigger();
        Drain();
        ASSERT_EQ(frame_->Seen.size(), 1u);
        EXPECT_EQ(frame_->Seen[0], std::make_pair(WM_COMMAND, WPARAM(c.kind)));
    }
    EXPECT_EQ(LBarsShowToolVariant(CM_TOOL_LINE), 0) << "a tool without variants";
}

// The printer rotation button shows the active label's setting and turns
// it on when pressed, off when released; greyed when the printer cannot.
TEST_F(LBars, TheRotationButtonShowsAndSwitchesThePrintersRotation)
{
    MakeBars();
    // The second argument is the rotation state: -1 when the printer cannot rotate, 1 for on, 0
    // for off. With -1 the button stays in the bar but is disabled.
    LBarsUpdatePrintLayout(1, -1);
    EXPECT_TRUE(LBarsCommandView(CM_ROTATE180).present);
    EXPECT_FALSE(LBarsCommandView(CM_ROTATE180).enabled);
    LBarsUpdatePrintLayout(1, 1);
    EXPECT_TRUE(LBarsCommandView(CM_ROTATE180).enabled);
    EXPECT_TRUE(LBarsCommandView(CM_ROTATE180).checked);
    frame_->Seen.clear();
    ASSERT_TRUE(LBarsTrigger(CM_ROTATE180));
    LBarsUpdatePrintLayout(1, 0);
    EXPECT_FALSE(LBarsCommandView(CM_ROTATE180).checked);
    ASSERT_TRUE(LBarsTrigger(CM_ROTATE180));
    Drain();
    ASSERT_EQ(frame_->Seen.size(), 2u);
    // The command depends on the state at the moment of the press: while rotation was on the press
    // sent CM_ROTATE180, after the change to off it sent CM_ROTATE180ON. Both were delivered
    // together at the end, so the choice is not made on delivery.
    EXPECT_EQ(frame_->Seen[0], std::make_pair(WM_COMMAND, WPARAM(CM_ROTATE180)));
    EXPECT_EQ(frame_->Seen[1], std::make_pair(WM_COMMAND, WPARAM(CM_ROTATE180ON)));
    EXPECT_TRUE(LBarsButtonHasPicture(CM_ROTATE180));
}

TEST_F(LBars, RecentFilesMoveToTheTopAndLiveInTheRegistry)
{
    MakeBars();
    // The list holds nine names. After eleven additions, files 11 down to 3 are left, and 1 and 2
    // have fallen off the end.
    for (int i = 1; i <= 11; ++i)
        LBarsAddMRUItem(("C:\\labels\\" + std::to_string(i) + ".lbl").c_str());
    std::vector<std::string> recent = LBarsRecentFiles();
    ASSERT_EQ(recent.size(), 9u);
    EXPECT_EQ(recent.front(), "C:\\labels\\11.lbl");
    EXPECT_EQ(recent.back(), "C:\\labels\\3.lbl");

    LBarsAddMRUItem("C:\\labels\\5.lbl");  // the same file: to the top, listed once
    recent = LBarsRecentFiles();
    EXPECT_EQ(recent.size(), 9u);
    EXPECT_EQ(recent.front(), "C:\\labels\\5.lbl");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "C:\\labels\\5.lbl"), 1);
    // The list was full, so the new name pushes out the last one, 3.lbl. The order is now this
    // name, C:\labels\5.lbl, 11, 10, 9, 8, 7, 6 and 4.
    LBarsAddMRUItem("c:\\LABELS\\5.lbl");  // another file: letter case tells names apart
    recent = LBarsRecentFiles();
    EXPECT_EQ(recent.size(), 9u);
    EXPECT_EQ(recent.front(), "c:\\LABELS\\5.lbl");
    EXPECT_EQ(recent[1], "C:\\labels\\5.lbl");
    // Removing a name answers 1 and an unknown name 0. Eight names are left, with 4.lbl last.
    EXPECT_EQ(LBarsRemoveMRUItem("C:\\labels\\11.lbl"), 1);
    EXPECT_EQ(LBarsRemoveMRUItem("C:\\labels\\nothere.lbl"), 0);

    char text[300];
    EXPECT_EQ(LBarsGetMRUText(0, text, sizeof text), int(std::strlen("c:\\LABELS\\5.lbl")));
    EXPECT_STREQ(text, "c:\\LABELS\\5.lbl");
    // Eight entries have the indexes 0 to 7, so 8 is just past the end and gives length 0.
    EXPECT_EQ(LBarsGetMRUText(8, text, sizeof text), 0);
    char small[4];
    // A buffer of four bytes takes three characters and the closing zero. The result is the length
    // copied, not the full length of the name.
    EXPECT_EQ(LBarsGetMRUText(0, small, sizeof small), 3);
    EXPECT_STREQ(small, "c:\\");

    // The File menu lists them before Exit; a click tells the frame.
    const std::vector<std::string> file = LBarsMenuItems(0);
    const auto exitAt = std::find(file.begin(), file.end(), "E&xit");
    ASSERT_NE(exitAt, file.end());
    // One entry, the separator, stands between the last file and Exit, so the eighth file is two
    // places before it.
    EXPECT_EQ(*(exitAt - 2), "&8 C:\\labels\\4.lbl");

    // Kept under the caller's key: a new start reads them back.
    TRegistryKey key(HKEY_CURRENT_USER, (std::string(Key) + "\\Recent File List").c_str());
    std::string first;
    ASSERT_TRUE(key.GetString("File1", first));
    EXPECT_EQ(first, "c:\\LABELS\\5.lbl");
    // The list had nine names before the removal, so the value of the ninth must be deleted and
    // not left behind, or a new start would read it back.
    EXPECT_FALSE(key.HasValue("File9"));
    LBarsCloseBars();
    ASSERT_EQ(LBarsInit(6, 1, "", 24, Key, "KavexDesigner"), 0);
    EXPECT_EQ(LBarsRecentFiles().size(), 8u);
}

TEST_F(LBars, TheWindowMenuListsTheChildrenAndReportsTheChoice)
{
    MakeBars();
    // The right and left-over bottom side windows serve as label windows here; the menu needs just
    // their handles and titles.
    TWindow* child1 = sides_[2];
    TWindow* child2 = sides_[3];
    LBarsAddWindowMenu(child1->GetHandle(), "Label1");
    LBarsAddWindowMenu(child2->GetHandle(), "Label2");
    LBarsUpdateWindowMenu(child2->GetHandle(), "Renamed");
    LBarsSetActiveMDIChild(child2->GetHandle());
    EXPECT_EQ(LBarsWindowMenu(), std::vector<std::string>({"Label1", "Renamed"}));
    // Index 5 is the Window menu. The children come at its end, numbered in the order they were
    // added, and the renamed one keeps its place.
    const std::vector<std::string> window = LBarsMenuItems(5);
    ASSERT_GE(window.size(), 2u);
    EXPECT_EQ(window[window.size() - 2], "&1 Label1");
    EXPECT_EQ(window.back(), "&2 Renamed");
    LBarsRemoveWindowMenu(child1->GetHandle());
    EXPECT_EQ(LBarsWindowMenu(), std::vector<std::string>({"Renamed"}));
}

TEST_F(LBars, TextBarListsKeepTheirEntriesAndSelection)
{
    MakeBars();
    LBarsTextBarAddFont("Arial", 4);
    // An 80-character name is cut to 65 characters, which with the closing zero fills the 66-byte
    // buffer below exactly.
    LBarsTextBarAddFont(std::string(80, 'x').c_str(), 8);
    EXPECT_EQ(LBarsTextBarGetCount(), 2);
    char name[66];
    EXPECT_EQ(LBarsTextBarGetFontName(name, 1), 65);
    EXPECT_EQ(LBarsTextBarGetFontData(0), DWORD(4));
    // There are two fonts, so index 5 is outside the list and gives 0 instead of the data of some
    // entry.
    EXPECT_EQ(LBarsTextBarGetFontData(5), DWORD(0));
    LBarsTextBarSetFontSelIndex(1);
    EXPECT_EQ(LBarsTextBarGetFontSelIndex(), 1);
    // An index outside the list clears the selection rather than keeping the old one, and is read
    // back as -1.
    LBarsTextBarSetFontSelIndex(7);
    EXPECT_EQ(LBarsTextBarGetFontSelIndex(), -1);

    for (const char* s : {"8", "10", "12"})
        LBarsTextBarAddSize(s);
    EXPECT_EQ(LBarsTextBarGetSizeIndex("10"), 1);
    EXPECT_EQ(LBarsTextBarGetSizeIndex("11"), -1);
    LBarsTextBarSetSizeSelIndex(2);
    char size[32];
    // The result is the length of the text, here the two characters of 12, and only by chance
    // equals the index.
    EXPECT_EQ(LBarsTextBarGetSizeTextByIndex(size, 2), 2);
    EXPECT_STREQ(size, "12");
    LBarsTextBarClearFontList();
    EXPECT_EQ(LBarsTextBarGetCount(), 0);
    EXPECT_EQ(LBarsJustificationOn(), 0);
}

TEST_F(LBars, TheFontAndSizeCommandsGoToTheTextTarget)
{
    MakeBars();
    // A second window, separate from the frame, so that the two receivers can be told apart by
    // what each has recorded.
    auto* target = new TRecordingFrame;
    target->Create();
    LBarsTextBarSetTarget(target->GetHandle());
    ASSERT_TRUE(LBarsTrigger(CM_TEXTBAR_BOLD));  // bold goes to the text bar's window
    ASSERT_TRUE(LBarsTrigger(CM_FILESAVE));
    Drain();
    // Exactly one command in each window shows that bold did not also go to the frame, nor the
    // save command to the text target.
    ASSERT_EQ(target->Seen.size(), 1u);
    EXPECT_EQ(target->Seen[0].second, WPARAM(CM_TEXTBAR_BOLD));
    ASSERT_EQ(frame_->Seen.size(), 1u);
    EXPECT_EQ(frame_->Seen[0].second, WPARAM(CM_FILESAVE));
    delete target;
}

TEST_F(LBars, ColoursAndBarcodeKindsAreKept)
{
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
    LBarsSetCustomColors(colors, 2, 0);
    COLORREF c = 0;
    // 0 means the colour was found. With two colours set, index 2 is past the end and answers 1.
    EXPECT_EQ(LBarsGetSelectedColor(1, &c), 0);
    EXPECT_EQ(c, RGB(0, 0, 255));
    EXPECT_EQ(LBarsGetSelectedColor(2, &c), 1);
    // The name fields hold no closing zero and the kinds are not real ones, but the call still
    // answers with the number of records handed in.
    std::vector<uint8_t> records(76 * 3, 0x11);
    EXPECT_EQ(LBarsUpdateBarcodeList(records.data(), 3), 3);
    // A null list gives 0, whatever count comes with it.
    EXPECT_EQ(LBarsUpdateBarcodeList(nullptr, 3), 0);
}

} // namespace

namespace {

// The About box names the product with the program's version.
TEST_F(LBars, TheAboutBoxShowsTheProgramsVersion)
{
    // The version belongs to the whole application, so it is put back below for the tests that
    // follow.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.0.9348"));
    std::u16string shown;
    // The hook takes the place of the real message box: it keeps the text and answers OK, so the
    // test does not wait for a user.
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        shown = box.text;
        return IDOK;
    });
    EXPECT_EQ(LBarsShowAbout("/opt/kavex"), 1);
    // The hook refers to the local variable shown, so it must be removed before the test ends.
    SetMessageBoxHook(nullptr);
    QCoreApplication::setApplicationVersion(before);
    EXPECT_NE(shown.find(u"KavexDesigner 2.5.0.9348"), std::u16string::npos);
}

} // namespace

}  // namespace l_bars_test
