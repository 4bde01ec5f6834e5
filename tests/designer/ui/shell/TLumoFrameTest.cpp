// The main frame: its command lists, the idle poll of the button states,
// hints, side-bar layout, the language module, the restart list written at
// the end of a session, the clipboard format, the post-start command and
// the downloader probe.
#include "designer/ui/shell/TLumoFrame.h"

#include "designer/model/document/lumoDocument.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/ProbeDownloader.h"
#include "designer/ui/shell/TAlignControlBar.h"
#include "designer/ui/frame/TExBarEnabler.h"
#include "designer/ui/shell/TSideBarWindow.h"
#include "designer/ui/shell/TTextControlBar.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TWindowView.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/ClipboardFormats.h"
#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <filesystem>

namespace t_lumo_frame_test {

namespace fs = std::filesystem;
using frametest::FrameTest;

namespace {

std::string Profile(const std::string& ini, const char* section, const char* key)
{
    // A value is cut to 511 characters plus the terminator, so a longer path would come back
    // shortened and fail its comparison.
    char buffer[512];
    GetPrivateProfileString(section, key, "<none>", buffer, sizeof buffer, ini.c_str());
    return buffer;
}

// A frame that notes the post-start command posted to it.
class TPostStartFrame : public TLumoFrame {
public:
    // Made without MakeFrame, which creates a plain TLumoFrame; a test using this class must store
    // it in frame_ itself so that TearDown deletes it.
    TPostStartFrame() : TLumoFrame("KavexDesigner", 0, nullptr, false, nullptr) {}
    int PostStarts = 0;
    void CmPostStart() { ++PostStarts; }
    DECLARE_RESPONSE_TABLE(TPostStartFrame);
};
// Routes the command to the counter. Without this entry PostStarts would stay at 0 however often
// the command was dispatched.
DEFINE_RESPONSE_TABLE1(TPostStartFrame, TLumoFrame)
    EV_COMMAND(CM_POSTSTART, CmPostStart),
END_RESPONSE_TABLE;

} // namespace

// ---------------------------------------------------------------- lists

TEST_F(FrameTest, PolledAndHiddenCommandListsHaveTheirCountsAndOrder)
{
    // The positions are pinned because the button-state records are built in this order: record i
    // belongs to polled[i], as the loop at the end of this test checks.
    const UINT* polled = TLumoFrame::PolledCommands;
    EXPECT_EQ(polled[0], CM_FILENEW);
    EXPECT_EQ(polled[10], CM_HELPCONTENTS);
    EXPECT_EQ(polled[58], CM_TEXTBAR_BOLD);
    EXPECT_EQ(polled[78], CM_ALIGNBAR_TOPS);
    EXPECT_EQ(polled[84], CM_ALIGNBAR_DISTRIBUTEVERT);  // distribute vertically before horizontally
    EXPECT_EQ(polled[85], CM_ALIGNBAR_DISTRIBUTEHORZ);
    EXPECT_EQ(polled[107], CM_UNINSTALLPRINTER);
    // An array initialised with fewer values than its declared size is filled up with zeros, so a
    // command dropped from the list would show up here as a 0.
    EXPECT_EQ(std::count(polled, polled + PolledCommandCount, 0u), 0);

    // The list is ordered and may hold duplicates: CM_PASSTOFRAME506 has to occur exactly twice,
    // so it must not be treated as a set.
    const UINT* hidden = TLumoFrame::FixedHiddenCommands;
    EXPECT_EQ(hidden[0], CM_HIDDEN_816);
    EXPECT_EQ(hidden[81], CM_SENDMAIL);
    EXPECT_EQ(hidden[119], CM_HIDDEN_823);
    EXPECT_EQ(std::count(hidden, hidden + FixedHiddenCommandCount, CM_PASSTOFRAME506), 2);

    // The frame is not created as a window here, which shows that the hidden list and the records
    // are already filled by the constructor.
    TLumoFrame* frame = MakeFrame(false, false);
    std::vector<UINT>& list = frame->GetHiddenCommands();
    ASSERT_EQ(list.size(), 120u);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), hidden));
    // The capacity exceeds the 120 fixed entries, so at least seven more commands can be appended
    // without the storage moving.
    EXPECT_GE(list.capacity(), 127u);

    // The records start unchecked and disabled but marked as changed, so that the first poll hands
    // over the whole list even where the answers equal these starting values.
    const auto& records = frame->GetButtonStates();
    ASSERT_EQ(records.size(), 108u);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].CommandId, int32_t(polled[i]));
        EXPECT_EQ(records[i].CheckState, 0);
        EXPECT_EQ(records[i].Enabled, 0);
        EXPECT_EQ(records[i].Changed, 1);
    }
}

TEST_F(FrameTest, MainAcceleratorsTurnKeysIntoCommands)
{
    const std::vector<ACCEL> entries = MainAcceleratorEntries();
    ASSERT_EQ(entries.size(), 39u);
    // Compares the modifier flags as a whole, so Delete and Shift+Delete are different entries. An
    // fVirt of 0 means that the key is a character code: Ctrl+N arrives as 14 because N is the
    // 14th letter. A missing combination gives -1, which fails the comparison with its command.
    auto find = [&](BYTE virt, WORD key) {
        for (const ACCEL& a : entries)
            if (a.fVirt == virt && a.key == key)
                return int(a.cmd);
        return -1;
    };
    EXPECT_EQ(find(FVIRTKEY, WORD(VK_DELETE)), CM_EDITDELETE);
    EXPECT_EQ(find(FVIRTKEY | FSHIFT, WORD(VK_DELETE)), CM_EDITCUT);
    EXPECT_EQ(find(0, 14), CM_FILENEW);  // Ctrl+N as typed
    EXPECT_EQ(find(0, 20), CM_ROTATESELECTION);    // Ctrl+T
    EXPECT_EQ(find(FVIRTKEY | FALT, WORD('7')), CM_TOOL_INVERSE);
    EXPECT_EQ(find(FVIRTKEY | FCONTROL | FALT, WORD('T')), CM_PRINTONELABEL);
    EXPECT_EQ(find(FVIRTKEY | FCONTROL | FSHIFT, WORD('0')), CM_TOGGLEFIT);
    ASSERT_NE(MainAccelerators(), nullptr);
    // Two calls must give the same handle: the table is built once and shared, not made anew for
    // each caller.
    EXPECT_EQ(MainAccelerators(), MainAccelerators());
    // With a null destination CopyAcceleratorTable copies nothing and returns the number of
    // entries, here the same 39 as in the source list.
    EXPECT_EQ(CopyAcceleratorTable(MainAccelerators(), nullptr, 0), 39);
}

// ---------------------------------------------------------------- button states

TEST_F(FrameTest, ExBarEnablerMarksOnlyRealChanges)
{
    // The fields are command, check state, enabled and changed: this button is unchecked, enabled
    // and has no change waiting.
    TBarButtonState record{CM_TEXTBAR_BOLD, 0, 1, 0};
    TExBarEnabler same(CM_TEXTBAR_BOLD, nullptr, &record);
    same.Enable(true);
    same.SetCheck(0);
    EXPECT_EQ(record.Changed, 0);
    // Repeating the known state still counts as an answer. Handled and Changed are separate: the
    // first says that somebody replied, the second that the reply differs from the record.
    EXPECT_TRUE(same.GetHandled());

    TExBarEnabler other(CM_TEXTBAR_BOLD, nullptr, &record);
    other.SetCheck(1);
    EXPECT_EQ(record.Changed, 1);
    EXPECT_EQ(record.CheckState, 1);
    // Cleared by hand so that the next expectation proves that Enable sets the mark by itself, not
    // that it is left over from SetCheck.
    record.Changed = 0;
    other.Enable(false);
    EXPECT_EQ(record.Changed, 1);
    EXPECT_EQ(record.Enabled, 0);
}

// Follows the alternation call by call. IdleAction(0) opens an idle period and every second such
// period polls, so the sequence 0, 1, 0, 0 gives poll, nothing, skip, poll. The library is called
// only when a poll finds a changed record.
TEST_F(FrameTest, IdlePollRunsEverySecondIdlePeriodAndHandsOverOnlyChanges)
{
    TLumoFrame* frame = MakeFrame(true);
    // Taken as a reference to the frame's own records, because the test falsifies one of them
    // further down.
    auto& records = frame->GetButtonStates();
    // The counter may already have moved while the frame was being made, so the expectations are
    // counted from this value.
    const int start = LBarsButtonStatesCalls();

    frame->IdleAction(0);  // polls: every record starts changed
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 1);
    // Handing the records over also clears their marks; otherwise the next poll would send them
    // again.
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](auto& r) { return r.Changed != 0; }));
    frame->IdleAction(1);  // not the first idle call of its period
    frame->IdleAction(0);  // the other idle period: no poll
    frame->IdleAction(0);  // polls, nothing changed: the library is not called
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 1);

    // A record out of step with what the routing answers is handed over.
    records[0].Enabled = !records[0].Enabled;
    frame->IdleAction(0);
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 1);  // skipped period
    frame->IdleAction(0);
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 2);

    // With the records marked, a poll would certainly have something to hand over. The two calls
    // that follow cover both halves of the alternation, so one of them would have polled if Silent
    // were not set.
    frame->MarkButtonStatesChanged();
    DeskTop.Silent = true;  // silent runs never poll
    frame->IdleAction(0);
    frame->IdleAction(0);
    EXPECT_EQ(LBarsButtonStatesCalls(), start + 2);
}

TEST_F(FrameTest, TextAndAlignmentEnablersAnswerDisabledWithoutASelection)
{
    // Creation is put off until the two control bars are in their slots, so that Create finds them
    // there.
    TLumoFrame* frame = MakeFrame(true, false);
    auto* text = new TTextControlBar(frame, 11101, "Text");
    auto* align = new TAlignControlBar(frame, 11104, "Align");
    frame->SetControlBar(0, text);
    frame->SetControlBar(3, align);
    frame->Create();
    EXPECT_EQ(text->GetWindowText(), "Text");  // caption string 7951
    EXPECT_EQ(text->GetButtonStates().size(), 10u);
    EXPECT_EQ(align->GetButtonStates().size(), 8u);
    EXPECT_EQ(text->GetCommandIds().front(), CM_TEXTBAR_PRINTERFILTER);
    EXPECT_EQ(text->GetCommandIds().back(), CM_TEXTBAR_RIGHT);

    for (auto& r : frame->GetButtonStates())
        r.Enabled = 1;  // so that every answer is a change
    // Sets the state the bar reports for bold. The record must then be checked although it is
    // disabled: the two answers are independent of each other.
    text->Bold = 1;
    frame->UpdateButtonStates();
    // A command that had no record would pass this loop unnoticed. The list test guards against
    // that by pinning the positions of the bold and alignment commands.
    for (const auto& r : frame->GetButtonStates()) {
        if (r.CommandId == CM_TEXTBAR_BOLD) {
            EXPECT_EQ(r.Enabled, 0);
            EXPECT_EQ(r.CheckState, 1);
        }
        if (r.CommandId >= int(CM_ALIGNBAR_FIRST) && r.CommandId <= int(CM_ALIGNBAR_LAST)) {
            EXPECT_EQ(r.Enabled, 0) << r.CommandId;
        }
    }
    // The bars poll their own commands too.
    text->UpdateButtonStates();
    // Each bar keeps records of its own, 10 for text and 8 for alignment, apart from the frame's
    // 108. Updating the frame does not stand in for updating the bars.
    align->UpdateButtonStates();
    for (const auto& r : text->GetButtonStates())
        EXPECT_EQ(r.Enabled, 0) << r.CommandId;
    for (const auto& r : align->GetButtonStates())
        EXPECT_EQ(r.Enabled, 0) << r.CommandId;
    EXPECT_EQ(TAlignControlBar::AlignmentCode(CM_ALIGNBAR_LEFTS), 16);
    EXPECT_EQ(TAlignControlBar::AlignmentCode(CM_ALIGNBAR_DISTRIBUTEVERT), 8);
    EXPECT_TRUE(text->AcceptsObjectType(320));
    EXPECT_FALSE(text->AcceptsObjectType(304));
}

// ---------------------------------------------------------------- hints

TEST_F(FrameTest, UserHintIsTheTextAfterTheLineFeed)
{
    TLumoFrame* frame = MakeFrame(false, false);
    char hint[256];
    // The result is the number of characters copied without the terminator: "New label" has 9.
    EXPECT_EQ(frame->GetHintText(CM_FILENEW, hint, sizeof hint, htUserDefined), 9);
    EXPECT_STREQ(hint, "New label");
    char small[4];
    // A buffer of 4 holds three characters and the terminator, so the hint is cut to "New". The
    // result is the shortened length 3, not the full 9.
    EXPECT_EQ(frame->GetHintText(CM_FILENEW, small, sizeof small, htUserDefined), 3);
    EXPECT_STREQ(small, "New");
    // A text without a line feed, a missing text, another kind: the
    // framework's own hint (none here).
    EXPECT_EQ(frame->GetHintText(7951, hint, sizeof hint, htUserDefined), 0);
    EXPECT_EQ(frame->GetHintText(65000, hint, sizeof hint, htUserDefined), 0);
    EXPECT_EQ(frame->GetHintText(CM_FILENEW, hint, sizeof hint, htStatus), 0);
}

TEST_F(FrameTest, F1HeldInAMenuMakesTheHighlightedCommandAHelpRequest)
{
    TLumoFrame* frame = MakeFrame(false);
    BYTE keys[256] = {};
    // The high bit of a key's byte marks it as held down, which is what the frame has to find when
    // the menu goes idle.
    keys[VK_F1] = 0x80;
    SetKeyboardState(keys);
    // A global that an earlier test may have left set; cleared so that the next expectation shows
    // the effect of this message alone.
    HelpPending = false;
    frame->HandleMessage(WM_ENTERIDLE, MSGF_MENU, LPARAM(frame->GetHandle()));
    EXPECT_TRUE(HelpPending);
    // The count includes the command posted while the frame was created, so the queue must not be
    // drained before this point.
    EXPECT_EQ(TMessageQueue::Instance().Pending(), 2u);  // the post-start command and Enter

    keys[VK_F1] = 0;
    SetKeyboardState(keys);
    // The same message with the key up must take the request back; otherwise a later menu choice
    // would still be treated as a call for help.
    frame->HandleMessage(WM_ENTERIDLE, MSGF_MENU, LPARAM(frame->GetHandle()));
    EXPECT_FALSE(HelpPending);
}

// ---------------------------------------------------------------- language module

TEST_F(FrameTest, MissingLanguageModuleRaisesTheFrameworkErrorAndLeavesTheClient)
{
    // No module of this name is provided, and the name must be set before the frame is made
    // because the constructor is what loads the module. TearDown puts the former name back.
    DeskTop.CurrentModule = "RESXXX.DLL";
    // Ownership passes to the frame only when its constructor succeeds. Since it throws here, the
    // test has to delete the client itself.
    auto* client = new lumoClient;
    try {
        TLumoFrame frame("KavexDesigner", 0, client, true, nullptr);
        FAIL() << "the frame was made without its language module";
    } catch (const TXOwl& e) {
        EXPECT_STREQ(e.what(), "Error loading language resources!");
    }
    delete client;  // still the caller's
}

TEST_F(FrameTest, LanguageModuleIsLoadedUnderItsFullName)
{
    // "RESCUST.DLL" would be looked for as "RESCU.dll" if the name were cut.
    testsupport::WriteFile(testsupport::HomePath("lang/RESCUST.lng"),
                           "[STRINGS]\n24331=Neues Etikett.\\nNeu\n"
                           "[MAINMENU]\nPOPUP=&Datei\n24331=&Neu\nSEPARATOR=\n24310=&Beenden\nEND=\n"
                           "POPUP=&Hilfe\n2009=&Info\nEND=\n");
    // The setting names a .DLL, but the module is read from lang/RESCUST.lng. The name loses only
    // its extension, so a seven-letter name has to come through whole.
    DeskTop.CurrentModule = "RESCUST.DLL";
    TLumoFrame* frame = MakeFrame(true);
    ASSERT_NE(frame->GetLanguageModule(), nullptr);
    EXPECT_EQ(frame->GetLanguageModule()->Name(), "RESCUST");
    // The bars show the module's menu.
    EXPECT_EQ(LBarsMenuTitles(), std::vector<std::string>({"&Datei", "&Hilfe"}));
    // The SEPARATOR entry appears as "-" between the two commands, so it takes up an index among
    // the menu items.
    EXPECT_EQ(LBarsMenuItems(0), std::vector<std::string>({"&Neu", "-", "&Beenden"}));
}

// ---------------------------------------------------------------- set-up

TEST_F(FrameTest, SetupMakesSideWindowsPadsClipboardFormatAndPostsThePostStartCommand)
{
    // This global outlives a frame; resetting it shows that creating this frame registers the
    // format, not an earlier one.
    DeskTop.LabelClipboardFormat = 0;
    auto* frame = new TPostStartFrame;
    // Handed to the fixture so that TearDown deletes the frame even when an ASSERT leaves the test
    // early.
    frame_ = frame;
    frame->Create();
    for (int side = 0; side < 4; ++side) {
        ASSERT_NE(frame->GetSideWindow(side), nullptr);
        // Identifiers run in step with the side: 9001 to 9004 for the side windows and 32042 to
        // 32045 for the pads.
        EXPECT_EQ(frame->GetSideWindow(side)->GetId(), 9001 + side);
        EXPECT_NE(frame->LocationOf(*frame->GetSideWindow(side)), TDecoratedFrame::alNone);
        ASSERT_NE(frame->GetPad(side), nullptr);
        EXPECT_EQ(frame->GetPad(side)->GetId(), 32042 + side);
    }
    // Side windows and pads number the edges differently: index 1 is the left side window but the
    // top pad. An index must not be carried over from one to the other.
    EXPECT_EQ(frame->LocationOf(*frame->GetSideWindow(1)), TDecoratedFrame::alLeft);
    EXPECT_EQ(frame->LocationOf(*frame->GetPad(1)), TDecoratedFrame::alTop);
    // Registering the same name again returns the identifier already given, so this compares the
    // name without storing a number.
    EXPECT_EQ(DeskTop.LabelClipboardFormat, RegisterClipboardFormat("KAVEXDESIGNER6"));
    // Without a menu the frame has no menu bar: the bars draw it.
    EXPECT_TRUE(frame->SetMenu(nullptr));
    EXPECT_EQ(frame->GetMenu(), nullptr);
    // The command is posted, not sent: it has not run when Create returns, and it arrives once the
    // queue is drained.
    EXPECT_EQ(frame->PostStarts, 0);
    Drain();
    EXPECT_EQ(frame->PostStarts, 1);
}

TEST_F(FrameTest, AutomationModeMakesNoSideWindowsButStillRegistersAndPosts)
{
    // Must be set before the frame is created, since that is when the side windows would be made.
    AutomationMode = true;
    DeskTop.LabelClipboardFormat = 0;
    auto* frame = new TPostStartFrame;
    frame_ = frame;
    frame->Create();
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(frame->GetSideWindow(side), nullptr);
    EXPECT_NE(DeskTop.LabelClipboardFormat, 0);
    Drain();
    EXPECT_EQ(frame->PostStarts, 1);
    EXPECT_EQ(RunLogText().find("Bind error"), std::string::npos);  // no downloader probe
}

// ---------------------------------------------------------------- side bars

TEST_F(FrameTest, SideBarSizeLaysTheFrameOutAroundTheClient)
{
    TLumoFrame* frame = MakeFrame(true);
    // MakeFrame passes no client, so a non-null result here means that the frame has supplied its
    // own.
    TWindow* client = frame->GetClientWindow();
    ASSERT_NE(client, nullptr);

    frame->SetSideBarSize(1, 40);
    frame->SetSideBarSize(0, 30);
    // The right and bottom sides are closed so that the client must reach exactly to the frame's
    // far edges in the checks below.
    frame->SetSideBarSize(3, 0);
    frame->SetSideBarSize(2, 0);
    EXPECT_EQ(frame->GetSideWindow(1)->GetWidget()->width(), 40);
    EXPECT_EQ(frame->GetSideWindow(0)->GetWidget()->height(), 30);
    QRect r = client->GetWidget()->geometry();
    EXPECT_EQ(r.left(), 40);
    EXPECT_EQ(r.top(), 30);
    // QRect::right() is left + width - 1, and bottom() works the same way, so 1 is added to get
    // the edge itself.
    EXPECT_EQ(r.right() + 1, frame->GetWidget()->width());
    EXPECT_EQ(r.bottom() + 1, frame->GetWidget()->height());

    // The callback of the library takes the same way; bad sides do nothing.
    frame->SetSideBarSize(2, SIZE{25, 999});
    // For a vertical side only the width of the SIZE counts. With 25 on side 2 the client ends 25
    // pixels before the frame's right edge, and the 999 has no effect there.
    EXPECT_EQ(client->GetWidget()->geometry().right() + 1, frame->GetWidget()->width() - 25);
    // Sides run from 0 to 3. A number outside that range must be dropped before it is used as an
    // index, and the client stays where it was.
    frame->SetSideBarSize(7, 50);
    frame->SetSideBarSize(-1, 50);
    EXPECT_EQ(client->GetWidget()->geometry().left(), 40);
}

TEST_F(FrameTest, BorderSpaceOfAnObjectInPlaceGoesToThePads)
{
    TLumoFrame* frame = MakeFrame(false);
    // Empty side windows take up space of their own, so the top and left ones are closed first;
    // the client's top then depends on the pad alone.
    frame->SetSideBarSize(0, 0);
    frame->SetSideBarSize(1, 0);
    // The fields are left, top, right and bottom: the object asks for 20 pixels at the top, which
    // pad 1 provides and which moves the client down from 0 to 20.
    const RECT request{0, 20, 0, 0};
    EXPECT_TRUE(frame->EvOcAppBorderSpaceSet(&request));
    EXPECT_EQ(frame->GetPad(1)->GetWidget()->height(), 20);
    EXPECT_EQ(frame->GetClientWindow()->GetWidget()->geometry().top(), 20);
    // A null request gives the space back, as when the object in place is closed.
    EXPECT_TRUE(frame->EvOcAppBorderSpaceSet(nullptr));
    EXPECT_EQ(frame->GetClientWindow()->GetWidget()->geometry().top(), 0);

    // The frame rectangle covers the 900 x 700 that MakeFrame sets.
    RECT rect{};
    EXPECT_TRUE(frame->EvOcAppFrameRect(&rect));
    EXPECT_EQ(rect.right, 900);
    EXPECT_EQ(rect.bottom, 700);
}

TEST_F(FrameTest, ScreenshotShowsMenuAndBars)
{
    TLumoFrame* frame = MakeFrame(true);
    frame->Show(SW_SHOW);
    // Messages posted while the frame was made and shown are handled first, so that the picture
    // shows the finished layout.
    Drain();
    EXPECT_EQ(LBarsMenuTitles().front(), "&File");
    const QImage image = frame->GetWidget()->grab().toImage();
    const std::string png = testsupport::HomePath("frame.png");
    // Must hold before the size is asked for, since file_size throws when the file does not exist.
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    ASSERT_TRUE(fs::file_size(png) > 0);
    // Not blank: the bars draw text, icons and edges in several colours.
    QSet<QRgb> colours;
    const QImage top = image.copy(0, 0, image.width(), 80);
    for (int y = 0; y < top.height(); y += 2)
        for (int x = 0; x < top.width(); x += 2)
            colours.insert(top.pixel(x, y));
    EXPECT_GE(colours.size(), 4);
}

// ---------------------------------------------------------------- restart list

class RestartList : public FrameTest {
protected:
    // A label view in an MDI child of the frame's client.
    class TTestView : public TWindowView {
    public:
        explicit TTestView(TDocument& doc) : TWindowView(doc) {}
    };

    // Opens a label directly in the frame's client, without going through a file command. The
    // document goes into docs_, which deletes it after the frame, and the child opened last lies
    // on top, which decides its place in the restart list.
    lumoDocument* OpenLabel(TLumoFrame* frame, const char* title)
    {
        auto* doc = new lumoDocument;
        docs_.push_back(doc);
        auto* client = dynamic_cast<lumoClient*>(frame->GetClientWindow());
        auto* child = new TMDIChild(*client, title, new TTestView(*doc));
        child->Create();
        // Raised by hand because the view is built here directly; the client's count has to match
        // the children it holds.
        ++client->OpenViewCount;
        return doc;
    }
    // The frame goes first because its views refer to the documents. frame_ is then cleared so
    // that the base TearDown does not delete the frame a second time.
    void TearDown() override
    {
        delete frame_;
        frame_ = nullptr;
        for (TDocument* doc : docs_)
            delete doc;
        FrameTest::TearDown();
    }

    std::vector<TDocument*> docs_;
};

TEST_F(RestartList, TwoLabelsAreSavedInWindowOrderAndLoseTheirModifiedMarks)
{
    TLumoFrame* frame = MakeFrame(false);
    lumoDocument* untitled = OpenLabel(frame, "Untitled1");
    untitled->SetDirty(true);
    lumoDocument* saved = OpenLabel(frame, "saved.lbl");  // on top
    const std::string savedPath = testsupport::HomePath("labels/saved.lbl");
    saved->SetDocPath(savedPath.c_str());
    // Puts a real file on disk, so that its contents can be compared after the restart list has
    // been written.
    ASSERT_TRUE(saved->Commit(true));
    saved->SetDirty(false);
    const std::string before = testsupport::ReadFile(savedPath);
    const std::string untitledTitle = untitled->GetTitle();

    ASSERT_TRUE(frame->SaveForRestart(ENDSESSION_CLOSEAPP));

    const std::string ini = RestartManagerIniPath();
    EXPECT_EQ(fs::path(ini).parent_path(), fs::path(testsupport::Home()));  // the user's own folder
    EXPECT_EQ(Profile(ini, "GENERAL", "WasRMClosed"), "1");
    EXPECT_EQ(Profile(ini, "FILES", "nFiles"), "2");
    // Entries are numbered from the top window down: saved.lbl was opened last and is number 1,
    // while Untitled1 is number 2 and has no path of its own.
    EXPECT_EQ(Profile(ini, "FILES", "FileOrig1"), savedPath);
    EXPECT_EQ(Profile(ini, "FILES", "FileDirty1"), "0");
    EXPECT_EQ(Profile(ini, "FILES", "FileOrig2"), "");
    EXPECT_EQ(Profile(ini, "FILES", "FileDirty2"), "1");
    EXPECT_EQ(Profile(ini, "FILES", "FileOrig3"), "<none>");
    for (const char* key : {"FileTemp1", "FileTemp2"}) {
        const std::string copy = Profile(ini, "FILES", key);
        EXPECT_EQ(fs::path(copy).extension(), ".lbl");
        EXPECT_TRUE(fs::exists(copy)) << copy;
    }
    // Two labels must not share a copy, or the second would overwrite the first.
    EXPECT_NE(Profile(ini, "FILES", "FileTemp1"), Profile(ini, "FILES", "FileTemp2"));

    EXPECT_FALSE(untitled->IsDirty());
    EXPECT_FALSE(saved->IsDirty());
    // Writing the copy must not leave its path in the document. An untitled label stays without a
    // path, and a saved one keeps its own, so a later save does not go to the temporary file.
    EXPECT_EQ(untitled->GetDocPath(), nullptr);
    EXPECT_STREQ(saved->GetDocPath(), savedPath.c_str());
    EXPECT_EQ(untitled->GetTitle(), untitledTitle);
    EXPECT_EQ(testsupport::ReadFile(savedPath), before);
}

TEST_F(RestartList, ALabelWhoseCopyFailsIsNotListedAndStaysModified)
{
    class TFailingDocument : public lumoDocument {
    public:
        // Refuses to write, which makes the copy for the restart list fail without needing a
        // broken disk.
        bool Commit(bool) override { return false; }
    };
    TLumoFrame* frame = MakeFrame(false);
    auto* failing = new TFailingDocument;
    docs_.push_back(failing);
    auto* client = dynamic_cast<lumoClient*>(frame->GetClientWindow());
    (new TMDIChild(*client, "Broken", new TTestView(*failing)))->Create();
    ++client->OpenViewCount;
    failing->SetDirty(true);
    lumoDocument* good = OpenLabel(frame, "Good");

    // The restart end is refused, so that the user is asked about the label
    // that could not be kept; the other one is kept all the same.
    EXPECT_FALSE(frame->SaveForRestart(ENDSESSION_CLOSEAPP));
    const std::string ini = RestartManagerIniPath();
    // Only labels that were really copied count. Numbering stays without gaps: Good is number 1,
    // and Broken leaves no empty second entry behind.
    EXPECT_EQ(Profile(ini, "FILES", "nFiles"), "1");
    EXPECT_EQ(Profile(ini, "FILES", "FileTemp2"), "<none>");
    EXPECT_TRUE(failing->IsDirty());
    EXPECT_FALSE(good->IsDirty());
}

TEST_F(RestartList, OtherEndSessionFlagsWriteNothing)
{
    TLumoFrame* frame = MakeFrame(false);
    OpenLabel(frame, "Untitled1")->SetDirty(true);
    // The last value contains the CLOSEAPP bit and still writes nothing, so that bit is not enough
    // when LOGOFF is set with it. The result is true although the label is modified: the end of
    // the session is not refused here.
    for (UINT flags : {0u, UINT(ENDSESSION_LOGOFF), UINT(ENDSESSION_CLOSEAPP | ENDSESSION_LOGOFF)}) {
        EXPECT_TRUE(frame->SaveForRestart(flags));
        EXPECT_FALSE(fs::exists(RestartManagerIniPath())) << flags;
    }
    // The same through the window message.
    EXPECT_EQ(frame->HandleMessage(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
    EXPECT_FALSE(fs::exists(RestartManagerIniPath()));
    EXPECT_EQ(frame->HandleMessage(WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), 1);
    EXPECT_TRUE(fs::exists(RestartManagerIniPath()));
}

// The end of the session was cancelled after the labels were kept; when it
// ends later, a label kept with changes is still listed as modified.
TEST_F(RestartList, ALabelKeptTwiceStaysListedAsModified)
{
    TLumoFrame* frame = MakeFrame(false);
    OpenLabel(frame, "Untitled1")->SetDirty(true);
    ASSERT_TRUE(frame->SaveForRestart(ENDSESSION_CLOSEAPP));
    const std::string firstCopy = Profile(RestartManagerIniPath(), "FILES", "FileTemp1");
    // The first call has already cleared the label's modified mark, so the mark alone would now
    // give FileDirty1=0. The list must remember that the copy still holds changes that were not
    // saved.
    ASSERT_TRUE(frame->SaveForRestart(ENDSESSION_CLOSEAPP));
    EXPECT_EQ(Profile(RestartManagerIniPath(), "FILES", "nFiles"), "1");
    EXPECT_EQ(Profile(RestartManagerIniPath(), "FILES", "FileDirty1"), "1");
    // The first copy went with the list that named it.
    EXPECT_NE(Profile(RestartManagerIniPath(), "FILES", "FileTemp1"), firstCopy);
    EXPECT_FALSE(fs::exists(firstCopy));
    EXPECT_TRUE(fs::exists(Profile(RestartManagerIniPath(), "FILES", "FileTemp1")));
}

TEST_F(RestartList, AnEndWhereTheUserCannotBeAskedKeepsTheLabelsToo)
{
    TLumoFrame* frame = MakeFrame(false);
    lumoDocument* label = OpenLabel(frame, "Untitled1");
    // The session manager lets nobody ask the user.
    label->SetDirty(true);
    // LOGOFF alone writes nothing, as the test before the last one shows; adding CRITICAL is what
    // makes the frame keep the labels.
    EXPECT_TRUE(frame->SaveForRestart(UINT(ENDSESSION_LOGOFF | ENDSESSION_CRITICAL)));
    EXPECT_EQ(Profile(RestartManagerIniPath(), "FILES", "FileDirty1"), "1");
    EXPECT_FALSE(label->IsDirty());
    // Removed so that the checks in the second half can be met only by a list written anew.
    fs::remove(RestartManagerIniPath());

    // A run without user interface cannot ask either.
    label->SetDirty(true);
    DeskTop.Silent = true;
    // The same flag as in the test where nothing is written; here Silent alone makes the
    // difference.
    EXPECT_TRUE(frame->SaveForRestart(UINT(ENDSESSION_LOGOFF)));
    DeskTop.Silent = false;
    EXPECT_EQ(Profile(RestartManagerIniPath(), "FILES", "nFiles"), "1");
    EXPECT_FALSE(label->IsDirty());
}

// ---------------------------------------------------------------- downloader

class Downloader : public FrameTest {
protected:
    void SetFolder(const std::string& folder)
    {
        TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ | KEY_WRITE, true);
        // An ASSERT in a helper leaves only the helper. The test itself goes on, but is marked as
        // failed.
        ASSERT_TRUE(key.IsOpen());
        key.SetString(DownloaderAppDirValue, folder);
    }
    void TearDown() override
    {
        // The registered class outlives the test and would let a later probe succeed, so it is
        // removed here even for tests that did not register it.
        UnregisterAutoClass(DownloaderProgId);
        FrameTest::TearDown();
    }
};

TEST_F(Downloader, AbsentWithoutItsRegistryEntryOrProgram)
{
    EXPECT_FALSE(ProbeDownloader());
    // The registry now names a folder, but no program lies in it, so the probe stops before it
    // tries to bind and logs nothing.
    SetFolder(testsupport::HomePath("downloader"));
    EXPECT_FALSE(ProbeDownloader());
    EXPECT_EQ(RunLogText().find("Bind error"), std::string::npos);  // nothing logged
}

TEST_F(Downloader, AProgramWhoseServerDoesNotBindIsLoggedAndAbsent)
{
    const std::string folder = testsupport::HomePath("downloader");
    // The contents do not matter. That the file exists takes the probe one step further, to the
    // binding, whose failure is what gets logged.
    testsupport::WriteFile(folder + "/KDDownloader2", "program");
    SetFolder(folder);
    EXPECT_FALSE(ProbeDownloader());
    EXPECT_NE(RunLogText().find(".....Bind error for KDDownloader2.App: "), std::string::npos);

    // With its server registered the downloader is offered.
    struct TServer : TAutoObject {
        // An empty answer is enough: the probe succeeds as soon as the server object can be made.
        TAutoValue Invoke(int, int, const std::vector<TAutoValue*>&) override { return {}; }
    };
    RegisterAutoClass(DownloaderProgId, [] { return std::make_shared<TServer>(); });
    EXPECT_TRUE(ProbeDownloader());
    // Made after the server is registered, so that the bars are built with the downloader command
    // present.
    MakeFrame(true);
    EXPECT_TRUE(LBarsCommandView(CM_FONTDOWNLOADER).present);
}

}  // namespace t_lumo_frame_test
