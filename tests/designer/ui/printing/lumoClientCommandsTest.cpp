// The MDI client's window commands: help mode, enablers, the printer
// re-check driven by timer events, the switches, the label view modes, the
// printer setup's Cancel and the changes it hands to the binding, the stock
// view's setup, the help contexts, the tool-bar layout cache and library,
// the status bar's modified mark and the child under a point.
#include "tests/designer/ui/printing/ClientTestSupport.h"

#include "components/lbars/CommandIds.h"
#include "components/lbars/LBars.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TCommandEnabler.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TMDIChild.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <QTest>

namespace lumo_client_commands_test {

namespace {

// Fixture for commands sent to the client window while one label is open. The desktop settings it
// touches are global, so they are saved before each test and put back after it.
class ClientCommands : public clienttest::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // TearDown restores these by index, so the order here and there must stay the same.
        saved = {DeskTop.SnapToGrid, DeskTop.GridVisible, DeskTop.ViewPrinterElements, DeskTop.ViewPrinterCounters};
        savedModes = {DeskTop.VariableViewMode, DeskTop.LabelViewMode};
    }
    void TearDown() override
    {
        DeskTop.SnapToGrid = saved[0];
        DeskTop.GridVisible = saved[1];
        DeskTop.ViewPrinterElements = saved[2];
        DeskTop.ViewPrinterCounters = saved[3];
        DeskTop.VariableViewMode = savedModes[0];
        DeskTop.LabelViewMode = savedModes[1];
        // Help mode is global too, and one test ends with it on. Left on, it would turn the first
        // command of the next test into a help call.
        HelpPending = false;
        TDialog::SetExecuteHook(nullptr);
        ClientFixture::TearDown();
    }
    // Asks the client for a command's state as a menu or tool bar would, and hands back the
    // enabler with the enabled and check marks the client put into it.
    TCommandEnabler Enabler(UINT id)
    {
        TCommandEnabler ce(id);
        client->EvCommandEnable(ce);
        return ce;
    }
    // Goes through the fixture's view, so it is called only while the child window exists; the
    // tests that destroy the child do not use it afterwards.
    TLabel& Label() { return *view->GetLabel(); }

    std::array<bool, 4> saved{};
    std::array<int32_t, 2> savedModes{};
};

TEST_F(ClientCommands, SwitchesToggleTheirSettingAndCheckTheirItem)
{
    struct TCase {
        UINT command;
        bool* setting;
    };
    const TCase cases[] = {{CM_SNAPTOGRID, &DeskTop.SnapToGrid},
                           {CM_SHOWGRID, &DeskTop.GridVisible},
                           {CM_VIEWPRINTERELEMENTS, &DeskTop.ViewPrinterElements},
                           {CM_VIEWPRINTERCOUNTERS, &DeskTop.ViewPrinterCounters}};
    for (const TCase& c : cases) {
        // Read afresh for each command, so the test does not depend on the settings it starts
        // with.
        const bool before = *c.setting;
        client->HandleMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(*c.setting, !before) << c.command;
        const TCommandEnabler ce = Enabler(c.command);
        EXPECT_TRUE(ce.GetEnabled());
        EXPECT_EQ(ce.GetCheck(), *c.setting ? TCommandEnabler::Checked : TCommandEnabler::Unchecked) << c.command;
        // In context help the command shows its topic and changes nothing.
        HelpPending = true;
        client->HandleMessage(WM_COMMAND, c.command, 0);
        // The mode lasts for one command. The setting compared next must still have the value from
        // the first command, since a second toggle would have put it back.
        EXPECT_FALSE(HelpPending);
        EXPECT_EQ(*c.setting, !before) << c.command;
    }
    // A view mode is a choice and not a switch: sending it twice must leave mode 1 on, where a
    // toggle would have gone back.
    for (int twice = 0; twice < 2; ++twice)
        client->HandleMessage(WM_COMMAND, CM_VARIABLEVIEWMODE1, 0);
    EXPECT_EQ(DeskTop.VariableViewMode, 1);
    EXPECT_EQ(Enabler(CM_VARIABLEVIEWMODE1).GetCheck(), TCommandEnabler::Checked);
    EXPECT_EQ(Enabler(CM_VARIABLEVIEWMODE0).GetCheck(), TCommandEnabler::Unchecked);
}

TEST_F(ClientCommands, EnablersFollowJobsPrinterErrorsAndLabelKinds)
{
    struct TCase {
        UINT command;
        bool idle, duringJob;
    };
    // The first four commands are off while a job prints; the other five stay on in both states.
    const TCase cases[] = {{CM_PRINTACTIVE, true, false},  {CM_PRINTALTERNATE, true, false},
                           {CM_PRINTERSETUP, true, false}, {CM_PRINTERPROPERTIES, true, false},
                           {CM_LABELSETUP, true, true},    {CM_PRINTONELABEL, true, true},
                           {CM_LABELPROPERTIES, true, true}, {CM_EXTRAVARIANT, true, true},
                           {CM_INSERTLABEL, true, true}};
    for (const TCase& c : cases)
        EXPECT_EQ(Enabler(c.command).GetEnabled(), c.idle) << c.command;
    // The job count is global, so the -1 below must balance it or the commands would stay off for
    // the checks that follow.
    CountPrintJobs(1);
    for (const TCase& c : cases)
        EXPECT_EQ(Enabler(c.command).GetEnabled(), c.duringJob) << c.command;
    CountPrintJobs(-1);

    Label().GetPrinter().GetSetup().Error = 1;
    EXPECT_FALSE(Enabler(CM_PRINTACTIVE).GetEnabled());
    EXPECT_FALSE(Enabler(CM_PRINTERSETUP).GetEnabled());
    Label().GetPrinter().GetSetup().Error = 0;
    // With the default printer in use there is no printer to set up for the label, yet its
    // properties can still be opened.
    Label().Settings.UseDefaultPrinter = 1;
    EXPECT_FALSE(Enabler(CM_PRINTERSETUP).GetEnabled());
    EXPECT_TRUE(Enabler(CM_PRINTERPROPERTIES).GetEnabled());
    Label().Settings.UseDefaultPrinter = 0;
    Label().Settings.Locked = 1;
    EXPECT_FALSE(Enabler(CM_INSERTLABEL).GetEnabled());
    Label().Settings.Locked = 0;

    // The limits record's bit 0 at byte 8 enables the advanced export.
    EXPECT_FALSE(Enabler(CM_ADVANCEDEXPORT).GetEnabled());

    // Header and trailer labels.
    EXPECT_FALSE(Enabler(CM_SHOWHEADERLABEL).GetEnabled());
    // Without a header or trailer there is only the data label, so even its own command is off.
    EXPECT_FALSE(Enabler(CM_SHOWDATALABEL).GetEnabled());
    Label().Settings.LeadingSide = true;
    DeskTop.LabelViewMode = 0;
    // The header is side 2 of the label and view mode 1; the command must change both together.
    // Going back to the data label gives side 1 and mode 0.
    client->HandleMessage(WM_COMMAND, CM_SHOWHEADERLABEL, 0);
    EXPECT_EQ(DeskTop.LabelViewMode, 1);
    EXPECT_EQ(Label().Settings.CurrentSide, 2);
    EXPECT_EQ(Enabler(CM_SHOWHEADERLABEL).GetCheck(), TCommandEnabler::Checked);
    // Only LeadingSide was set, so the trailer's command stays off.
    EXPECT_FALSE(Enabler(CM_SHOWTRAILERLABEL).GetEnabled());
    client->HandleMessage(WM_COMMAND, CM_SHOWDATALABEL, 0);
    EXPECT_EQ(DeskTop.LabelViewMode, 0);
    EXPECT_EQ(Label().Settings.CurrentSide, 1);
    EXPECT_EQ(Enabler(CM_SHOWDATALABEL).GetCheck(), TCommandEnabler::Checked);
    Label().Settings.LeadingSide = false;

    // Without a child nothing is enabled that needs a label.
    child->Destroy();
    // Lets the window events still waiting be handled, so that the client has noticed the loss of
    // its child before it is asked.
    fwtest::Pump();
    for (UINT id : {CM_PRINTACTIVE, CM_PRINTERSETUP, CM_LABELSETUP, CM_INSERTLABEL, CM_EXTRAVARIANT})
        EXPECT_FALSE(Enabler(id).GetEnabled()) << id;
}

TEST_F(ClientCommands, TheRecheckRunsOnceWaitsForTheSetupAndPrecedesAPrint)
{
    // Two notices, then ticks: one re-check; later ticks find nothing pending.
    client->PrinterChanged = 1;
    client->PrinterChanged = 1;
    // While the printer setup is busy a tick must not check the printers. The notice stays
    // pending, and the first tick after the setup does the work.
    client->SetupBusy = 1;
    client->HandleMessage(WM_TIMER, lumoClient::PrinterRecheckTimer, 0);
    EXPECT_EQ(checks, 0);
    client->SetupBusy = 0;
    client->HandleMessage(WM_TIMER, lumoClient::PrinterRecheckTimer, 0);
    EXPECT_EQ(checks, 1);
    // The re-check takes the mark back, otherwise every further tick would check again.
    EXPECT_EQ(client->PrinterChanged, 0);

    // A print command runs a pending re-check first (its dialog is then
    // cancelled).
    client->PrinterChanged = 1;
    TDialog::SetExecuteHook([](TDialog&) { return IDCANCEL; });
    client->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    EXPECT_EQ(checks, 2);
    // No new notice has come since the last print command, so the number of checks stays at 2.
    client->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    EXPECT_EQ(checks, 2);
}

TEST_F(ClientCommands, CancelInThePrinterSetupKeepsTheLabelsPrinter)
{
    TLumoPrinter& printer = Label().GetPrinter();
    // Both an installed printer and one that is missing are tried. Closing the dialog without a
    // change must keep even the missing name, whether with Cancel or with OK.
    for (const char* device : {"Kavex Virtual Printer", "Gone Printer"}) {
        printer.GetSetup().DeviceName = device;
        int dialogs = 0;
        for (int answer : {IDCANCEL, IDOK}) {
            dialogs = 0;
            // The user clicks the dialog's Cancel or OK.
            TDialog::SetExecuteHook([&](TDialog& dialog) {
                // Other dialogs are cancelled and not counted, so dialogs holds just the number of
                // times the printer dialog came up.
                if (!dynamic_cast<TPrintDialog*>(&dialog))
                    return IDCANCEL;
                ++dialogs;
                // A real click runs the dialog's own button handling. Returning the answer
                // directly from the hook would skip the part under test.
                QTest::mouseClick(dialog.GetDlgItem(answer)->GetWidget(), Qt::LeftButton);
                return dialog.GetResult();
            });
            client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
            EXPECT_EQ(dialogs, 1) << device << answer;  // never asked again
            EXPECT_EQ(printer.GetSetup().DeviceName, device);
            // Must be released on both ways out, because a setup that stays busy holds back the
            // printer re-check.
            EXPECT_EQ(client->SetupBusy, 0);
        }
    }

    // A printer that is not installed is refused with the message, and the
    // dialog comes again until an installed one is chosen.
    printer.GetSetup().DeviceName = "Kavex Virtual Printer";
    std::vector<std::string> chosen = {"Gone Printer", "Kavex Virtual Printer"};
    size_t asked = 0;
    // This hook stands in for the whole common dialog and writes the chosen device into its data,
    // as a user's selection would.
    TCommonDialog::SetHook([&](TCommonDialog& d) {
        auto& data = dynamic_cast<TPrintDialog&>(d).GetData();
        // The index stops at the last name. The first round chooses the missing printer, the
        // second the installed one, and a third round would show up in the count of asked.
        data.SetDevNames(data.GetDriverName(), chosen[std::min(asked++, chosen.size() - 1)].c_str(),
                         data.GetOutputName());
        return IDOK;
    });
    std::vector<TMessageBoxRecord> refusals;
    SetMessageBoxHook([&](const TMessageBoxRecord& r) {
        refusals.push_back(r);
        return IDOK;
    });
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    // Both hooks refer to locals of this test, so they are removed before it returns.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(asked, 2u);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].caption, u"Printer setup");
    EXPECT_EQ(printer.GetSetup().DeviceName, "Kavex Virtual Printer");
    TCommonDialog::SetHook(nullptr);
}

TEST_F(ClientCommands, SetupAndPropertiesKeepZoomAndScrollOfAnUnchangedLabel)
{
    TDialog::SetExecuteHook([](TDialog&) { return IDOK; });
    for (UINT command : {CM_PRINTERSETUP, CM_PRINTERPROPERTIES}) {
        // Set again for each command, so that the second is not judged by what the first left
        // behind.
        Label().SetZoom(150);
        Label().ScrollOrigin = POINT{30, 40};
        client->HandleMessage(WM_COMMAND, command, 0);
        EXPECT_EQ(Label().GetZoom(), 150) << command;
        EXPECT_EQ(Label().ScrollOrigin.x, 30) << command;
        EXPECT_EQ(Label().ScrollOrigin.y, 40) << command;
        EXPECT_EQ(Label().GetPrinter().GetSetup().DeviceName, "Kavex Virtual Printer");
    }
}

TEST_F(ClientCommands, ToolBarLayoutCacheFollowsTheActiveLabel)
{
    // Values that no label has, so that anything else found later was written by the refresh.
    lumoClient::LastLayoutOrientation = -999;
    lumoClient::LastLayoutRotation = -999;
    lumoClient::LastLayoutZoom = -1;
    // Asking for the state of this command is what refreshes the cache; the enabler's answer
    // itself is not needed.
    Enabler(CM_ROTATE180);
    // Without driver data there is no orientation to compare, so the check is left out in that
    // case.
    if (!Label().GetPrinter().CopyDevMode().Empty()) {
        EXPECT_EQ(lumoClient::LastLayoutOrientation, Label().GetPrinter().GetDevMode().dmOrientation);
        EXPECT_EQ(lumoClient::LastLayoutZoom, Label().GetZoom());
    }
    child->Destroy();
    fwtest::Pump();
    // Read after the child is gone and before the next refresh, to show that this refresh resets
    // orientation and rotation to -999 but leaves the zoom alone.
    const int zoom = lumoClient::LastLayoutZoom;
    Enabler(CM_ROTATE180);
    EXPECT_EQ(lumoClient::LastLayoutOrientation, -999);
    EXPECT_EQ(lumoClient::LastLayoutRotation, -999);
    EXPECT_EQ(lumoClient::LastLayoutZoom, zoom);  // kept
}

TEST_F(ClientCommands, ArrangingZoomsEveryLabelToFitAndPropertiesMarkTheDocument)
{
    const int32_t savedZoom = DeskTop.DefaultZoom;
    for (int32_t fit : {1, 2}) {
        DeskTop.DefaultZoom = fit;
        for (int tile = 0; tile < 2; ++tile) {
            // A zoom that no fit is expected to give, so an arrangement that forgot to zoom is
            // caught by the last check of the loop.
            Label().SetZoom(7);
            tile ? client->TileChildren() : client->CascadeChildren();
            // Kept before the fit command runs, since that command sets the label's zoom itself.
            // DefaultZoom 1 is compared with the fit to the label and 2 with the fit to the paper.
            const int arranged = Label().GetZoom();
            // The same zoom as the fit command gives in the arranged window.
            fit == 1 ? view->CmZoomToLabel() : view->CmZoomToPaper();
            EXPECT_EQ(arranged, Label().GetZoom()) << fit << tile;
            EXPECT_NE(arranged, 7);
        }
    }
    DeskTop.DefaultZoom = savedZoom;

    // The document starts unmarked, so the mark found below comes from the command. Confirming the
    // properties with OK is enough to set it, even with nothing changed.
    doc->SetDirty(false);
    TDialog::SetExecuteHook([](TDialog&) { return IDOK; });
    client->HandleMessage(WM_COMMAND, CM_LABELPROPERTIES, 0);
    EXPECT_TRUE(doc->IsDirty());

    // The driver properties mark the document; in context help they stay
    // closed.
    doc->SetDirty(false);
    HelpPending = true;
    client->HandleMessage(WM_COMMAND, CM_PRINTERPROPERTIES, 0);
    EXPECT_FALSE(HelpPending);
    EXPECT_FALSE(doc->IsDirty());
    // The first call used up the help mode, so the same command now opens the dialog and marks the
    // document.
    client->HandleMessage(WM_COMMAND, CM_PRINTERPROPERTIES, 0);
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(ClientCommands, InContextHelpEachCommandShowsItsHelpContextInstead)
{
    // Takes the place of the help library, notes the context number of each call and returns a
    // handle that is not null, as a help window that opened would.
    struct TRecordingHelp : THtmlHelpDll {
        HWND HtmlHelpA(HWND, const char*, UINT, DWORD_PTR data) override
        {
            topics.push_back(data);
            return reinterpret_cast<HWND>(1);
        }
        std::vector<DWORD_PTR> topics;
    } help;
    THtmlHelpDll* const savedHelp = HtmlHelpLibrary;
    HtmlHelpLibrary = &help;
    // Cancels any dialog, so a command that wrongly ran would not wait for a user.
    TDialog::SetExecuteHook([](TDialog&) { return IDCANCEL; });
    // Each pair is a command and the topic it must show. Most commands use their own number, but
    // 24342 shares topic 24338.
    const std::pair<UINT, DWORD_PTR> cases[] = {
        {24337, 24337}, {24338, 24338}, {24340, 24340}, {24342, 24338}, {113, 113}, {118, 118}, {122, 122},
        {123, 123},     {706, 706},     {718, 718},     {162, 162},     {163, 163}, {165, 165}, {166, 166},
    };
    const bool snap = DeskTop.SnapToGrid;
    for (const auto& [command, topic] : cases) {
        help.topics.clear();
        HelpPending = true;
        client->HandleMessage(WM_COMMAND, command, 0);
        EXPECT_FALSE(HelpPending) << command;
        // Has to stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(help.topics.empty()) << command;
        EXPECT_EQ(help.topics.front(), topic) << command;
    }
    EXPECT_EQ(DeskTop.SnapToGrid, snap);  // the command itself did not run
    // Commands without a help context run and leave the mode on.
    for (UINT command : {748u, 719u}) {
        help.topics.clear();
        HelpPending = true;
        client->HandleMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(HelpPending) << command;
        EXPECT_TRUE(help.topics.empty()) << command;
    }
    HtmlHelpLibrary = savedHelp;
}

TEST_F(ClientCommands, ThePrinterSetupPassesOrientationAndCustomPaperChangesToTheBinding)
{
    // Each case is a change of paper made in the printer dialog, with two flags that say what the
    // label's offset must become. At most one of them is true in a case; with neither, the offset
    // stays.
    struct TCase {
        const char* what;
        short paperBefore, paperChosen;
        uint8_t sheets;
        bool offsetFromPrinter;  // the label offset becomes the printing offset
        bool sheetMoved;         // the sheet label moves to the paper's corner
    };
    constexpr short A4 = 9, A5 = 11;
    const TCase cases[] = {
        {"custom to standard", DMPAPER_USER, A4, 0, true, false},
        {"standard to custom, sheets", A4, DMPAPER_USER, 1, false, true},
        {"standard to custom", A4, DMPAPER_USER, 0, false, false},
        {"standard to standard", A4, A5, 1, false, false},
    };
    TLumoPrinter& printer = Label().GetPrinter();
    Label().Settings.UseDefaultPrinter = 0;
    VerifyPrinters(nullptr, false);  // the virtual printer is listed as installed
    for (const TCase& c : cases) {
        // CopyDevMode hands out a copy, so the changes count only once SetDevMode has put it back
        // into the printer.
        TDevModeBuffer dm = printer.CopyDevMode();
        ASSERT_FALSE(dm.Empty());
        dm.Get()->dmPaperSize = c.paperBefore;
        dm.Get()->dmPaperWidth = 1000;
        dm.Get()->dmPaperLength = 800;
        dm.Get()->dmOrientation = DMORIENT_PORTRAIT;
        printer.SetDevMode(dm);
        Label().Orientation = DMORIENT_PORTRAIT;
        Label().Settings.Sheets = c.sheets;
        // Set again in each case, because the binding may have replaced it in the case before. The
        // 88 is what the last check looks for when the offset must survive.
        Label().Settings.LabelOffset = TSizePair{77, 88};
        // Plays the user who chooses another paper and landscape, by writing straight into the
        // dialog's device mode.
        TCommonDialog::SetHook([&](TCommonDialog& d) {
            auto& data = dynamic_cast<TPrintDialog&>(d).GetData();
            DEVMODE* chosen = data.GetDevMode();
            chosen->dmPaperSize = c.paperChosen;
            chosen->dmOrientation = DMORIENT_LANDSCAPE;
            // In a DEVMODE the bits of dmFields tell which members are in use, so the two members
            // set above need theirs.
            chosen->dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
            return IDOK;
        });
        client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
        EXPECT_EQ(Label().Orientation, DMORIENT_LANDSCAPE) << c.what;
        EXPECT_EQ(Label().GetPrinter().GetDevMode().dmOrientation, DMORIENT_LANDSCAPE) << c.what;
        // The binding consumed the marks.
        EXPECT_EQ(Label().PaperNotApplied, 0) << c.what;
        EXPECT_EQ(Label().SheetPaper, 0) << c.what;
        EXPECT_EQ(Label().RefitPending, 0) << c.what;
        // Leaving a custom paper the label takes the printing offset; a sheet
        // label moved onto a custom paper starts at the paper's corner;
        // otherwise the label keeps its own top offset.
        const int32_t top = c.offsetFromPrinter ? Label().Settings.PrintingOffset.Y : c.sheetMoved ? 0 : 88;
        // Traced through the table: the first case expects the printing offset, the second 0, and
        // the last two the 88 set at the start.
        EXPECT_EQ(Label().Settings.LabelOffset.Y, top) << c.what;
    }
    TCommonDialog::SetHook(nullptr);
    // Drops the printer list filled at the start, so that later tests do not find it.
    LumoPrinters.Flush();
}

TEST_F(ClientCommands, TheStockViewsSetupRunsThePrinterDialogAndRebindsTheStock)
{
    // dtNoAutoView keeps the manager from opening a view, because the test builds its own view and
    // child window below.
    auto* stockDoc = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(stockDoc, nullptr);
    auto* stockView = new TStockView(*stockDoc);
    auto* stockChild = new TMDIChild(*client, "stock", stockView);
    stockChild->Create();
    stockView->SetChild(stockChild);
    // The client sends its commands to the active child, so the stock window has to be in front
    // before the setup is called.
    client->MDIActivate(*stockChild);
    fwtest::Pump();
    ASSERT_EQ(client->GetActiveMDIChild(), stockChild);
    TLabel& stock = *stockView->GetLabel();
    EXPECT_EQ(Enabler(CM_PRINTERSETUP).GetEnabled(), stock.GetPrinter().GetSetup().Error == 0);

    int dialogs = 0;
    // The user clicks OK in the printer setup.
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        // As in the label's test, only the printer dialog is counted and clicked; anything else is
        // cancelled.
        if (!dynamic_cast<TPrintDialog*>(&dialog))
            return IDCANCEL;
        ++dialogs;
        QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
        return dialog.GetResult();
    });
    // Set beforehand, so that finding it false afterwards proves that the setup bound the stock to
    // a printer again.
    stock.NoPrinter = true;
    client->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(stock.NoPrinter);
    EXPECT_EQ(stock.GetPrinter().GetSetup().DeviceName, "Kavex Virtual Printer");
    EXPECT_EQ(client->SetupBusy, 0);
    stockChild->Destroy();
    fwtest::Pump();
}

TEST_F(ClientCommands, TheToolBarLibraryIsToldTheZoomOnlyWhenItChanged)
{
    // The real library must be running for its shown zoom to be read back. CloseBars at the end is
    // the counterpart of this call.
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, "Software\\KavexTechnologies\\KavexDesigner\\2.0", "KavexDesigner"), 0);
    // No label has this zoom, so the first refresh must pass its value on.
    lumoClient::LastLayoutZoom = -1;
    Label().SetZoom(150);
    Enabler(CM_ROTATE180);
    EXPECT_EQ(LBarsShownZoom(), 150);
    EXPECT_EQ(lumoClient::LastLayoutZoom, 150);
    // The library's own pick is not overwritten while the label's zoom stays.
    LBarsUpdateZoom(75);
    // The label still has 150, which is also the cached zoom, so the library is not told again and
    // keeps 75. Only the change to 200 reaches it.
    Enabler(CM_ROTATE180);
    EXPECT_EQ(LBarsShownZoom(), 75);
    Label().SetZoom(200);
    Enabler(CM_ROTATE180);
    EXPECT_EQ(LBarsShownZoom(), 200);
    BarsLibrary.CloseBars();
}

TEST_F(ClientCommands, PropertiesShowTheModifiedMarkOfTheProgramsChildWindow)
{
    // The status bar of the client's frame, which the child finds.
    auto& bar = *new TLumoStatusBar(frame.get());
    frame->Insert(bar, TDecoratedFrame::alBottom);
    auto* ownView = new lumoView(*doc);
    // The fixture's own child is not used here: the mark is set through lumoChild, which needs a
    // window of that class in front.
    auto* own = new lumoChild(*client, "label", ownView);
    own->Create();
    client->MDIActivate(*own);
    fwtest::Pump();
    TDialog::SetExecuteHook([](TDialog&) { return IDOK; });
    for (UINT command : {CM_PRINTERPROPERTIES, CM_LABELPROPERTIES}) {
        doc->SetDirty(false);
        // The document's flag and the mark in the bar are two things, and both are reset so that
        // each command has to set both.
        own->StatusBarSetModified(false);
        ASSERT_EQ(bar.GetGadgetText(IDG_LUMO_MODIFIED), "") << command;
        client->HandleMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(doc->IsDirty()) << command;
        EXPECT_EQ(bar.GetGadgetText(IDG_LUMO_MODIFIED), "*") << command;
    }
    own->Destroy();
    fwtest::Pump();
}

TEST_F(ClientCommands, ChildFromPointFindsTheChildUnderAScreenPoint)
{
    const RECT r = child->GetWindowRect();
    // Window rectangles are in screen coordinates, which is also what ChildFromPoint takes. Five
    // pixels inside the corner is still on the child.
    EXPECT_EQ(client->ChildFromPoint(POINT{r.left + 5, r.top + 5}), child);
    const RECT area = client->GetWindowRect();
    // Fifty pixels past the lower right corner lies outside the client, so there is no child to
    // find.
    EXPECT_EQ(client->ChildFromPoint(POINT{area.right + 50, area.bottom + 50}), nullptr);
}

} // namespace

namespace {

// A frame that notes the files dropped on it.
class TDropFrame : public TDecoratedMDIFrame {
public:
    using TDecoratedMDIFrame::TDecoratedMDIFrame;
    int drops = 0;
    // Counts the message and does not look at its parameters, so the test can send it without a
    // real drop handle.
    LRESULT EvDrop(WPARAM, LPARAM)
    {
        ++drops;
        return 0;
    }
    DECLARE_RESPONSE_TABLE(TDropFrame);
};

// The table is what connects the message with EvDrop; without the entry the frame's counter would
// stay at 0.
DEFINE_RESPONSE_TABLE1(TDropFrame, TDecoratedMDIFrame)
    EV_MESSAGE(WM_DROPFILES, EvDrop),
END_RESPONSE_TABLE;

using DroppedFiles = fwtest::FrameworkTest;

TEST_F(DroppedFiles, GoToTheFrame)
{
    // The client is handed to the frame as its client window, and the test does not delete it.
    auto* client = new lumoClient();
    TDropFrame frame("designer", client);
    frame.Create();
    fwtest::Pump();
    // Sent to the client and not to the frame, so the count of 1 proves that the client passes the
    // message on, and does so once.
    client->HandleMessage(WM_DROPFILES, 0, 0);
    EXPECT_EQ(frame.drops, 1);
}

} // namespace

}  // namespace lumo_client_commands_test
