/*
 * Tests the client window in the designer's main frame: its delayed printer recheck, the setting
 * changes it passes on to its views, its handling of print commands and the background it paints.
 * The first group works on the client and view of the shared fixture, mostly by calling the client
 * or handing it messages directly, so that only the timer test has to wait. The last test builds a
 * frame of its own and reads pixels from the grabbed client area, first with the gradient function
 * registered and then without it.
 */
#include "tests/designer/ui/printing/ClientTestSupport.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/Utilities.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/view/lumoView.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIChild.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/shell/Modules.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>

namespace lumo_client_test {

namespace {

using neighbourtest::InstallPrinter;

class Client : public clienttest::ClientFixture {
protected:
    // Pumps the loop for ms milliseconds.
    static void Wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        // PumpUntil gets 1000 ms more than the wait, so that its own limit does not end the wait
        // before the clock does.
        fwtest::PumpUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
    }
};

TEST_F(Client, TwoNoticesWithinTheDelayGiveOneRecheck)
{
    client->PrinterChanged = 1;
    client->StartPrinterRecheckTimer();
    Wait(2500);
    client->StartPrinterRecheckTimer();  // restarts the 5000 ms
    // Had the second start not restarted the delay, the recheck would have come at 5000 ms and the
    // count would be 1 here. Restarted at 2500 ms, it is due at about 7500 ms, well inside the
    // 4000 ms allowed below.
    Wait(3000);                          // 5500 ms after the first notice
    EXPECT_EQ(client->GetRecheckCount(), 0);
    EXPECT_TRUE(fwtest::PumpUntil([&] { return client->GetRecheckCount() > 0; }, 4000));
    // Leaves room for a second recheck close behind the first, which the count of exactly 1 would
    // show.
    Wait(300);
    EXPECT_EQ(client->GetRecheckCount(), 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(client->PrinterChanged, 0);
    EXPECT_EQ(view->GetSettingChanges(), (std::vector<std::string>{"devices"}));
}

TEST_F(Client, WhileBusyTheRecheckWaitsForTheNextTick)
{
    // The tick is handed over directly, so no real timer is involved. A tick during a command file
    // must leave the recheck to a later tick, not use it up.
    CommandFileRunning = true;
    client->HandleMessage(WM_TIMER, lumoClient::PrinterRecheckTimer, 0);
    EXPECT_EQ(client->GetRecheckCount(), 0);
    CommandFileRunning = false;
    client->HandleMessage(WM_TIMER, 7, 0);  // another timer: not ours
    EXPECT_EQ(client->GetRecheckCount(), 0);
    client->HandleMessage(WM_TIMER, lumoClient::PrinterRecheckTimer, 0);
    EXPECT_EQ(client->GetRecheckCount(), 1);
    EXPECT_EQ(checks, 1);
}

TEST_F(Client, SettingChangesReachEveryView)
{
    ASSERT_EQ(client->GetViews(), (std::vector<TWindow*>{view}));
    client->NotifyViews("clear cache");
    client->NotifyViews("windows");
    EXPECT_EQ(view->GetSettingChanges(), (std::vector<std::string>{"clear cache", "windows"}));
}

TEST_F(Client, AfterTheStockManagerEveryLabelRereadsItsStockFlags)
{
    // The label names a stock the manager no longer has: its flag goes.
    TLabel* label = view->GetLabel();
    ASSERT_NE(label, nullptr);
    label->Settings.StockLocation = "Roll labels";
    label->Settings.StockName = "Taken out by the stock manager";
    label->Settings.StockFlag10 = 1;
    client->ReloadStockFlags();
    EXPECT_EQ(label->Settings.StockFlag10, 0);
}

TEST_F(Client, PrintCommandsWithoutALabelHaveNoEffect)
{
    neighbourtest::TRunLogCapture log;
    client->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    client->HandleMessage(WM_COMMAND, CM_PRINTERPROPERTIES, 0);
    client->HandleMessage(WM_COMMAND, CM_PRINTONELABEL, 0);
    // The log line shows that the print command reached its handler.
    EXPECT_TRUE(log.Has("Print of the active label asked for"));
    // Without an application object the print-job count is not kept.
    client->StartPrintJob();
    client->EndPrintJob();
    EXPECT_FALSE(client->IsBusy());
}

} // namespace

namespace {

using EmptyClient = fwtest::FrameworkTest;

TEST_F(EmptyClient, ShowsTheGradientOrItsPlainBackground)
{
    ForgetGradientLibrary();
    auto* client = new lumoClient();
    // The frame takes the client at construction. The test never deletes the client itself and
    // uses it only until frame is reset.
    auto frame = std::make_unique<TDecoratedMDIFrame>("designer", client);
    frame->Attr.W = 400;
    frame->Attr.H = 300;
    frame->Create();
    frame->ShowWindow(SW_SHOW);
    fwtest::Pump();
    QWidget* area = client->GetClientWidget();
    ASSERT_NE(area, nullptr);
    const QColor face(GetRValue(GetSysColor(COLOR_3DFACE)), GetGValue(GetSysColor(COLOR_3DFACE)),
                      GetBValue(GetSysColor(COLOR_3DFACE)));

    QImage shown = area->grab().toImage();
    ASSERT_GT(shown.height(), 20);
    const int x = shown.width() / 2, bottom = shown.height() - 1;
    // White at the top, the 3D face colour at the bottom, darker row by row.
    EXPECT_GE(shown.pixelColor(x, 0).red(), 253);
    EXPECT_GE(shown.pixelColor(x, 0).blue(), 253);
    EXPECT_NEAR(shown.pixelColor(x, bottom).red(), face.red(), 2);
    EXPECT_NEAR(shown.pixelColor(x, bottom).green(), face.green(), 2);
    EXPECT_NEAR(shown.pixelColor(x, bottom).blue(), face.blue(), 2);
    // Equal neighbours pass, because there can be more rows than colour steps: from 255 to 240,
    // for example, there are only 15 steps.
    for (int y = 1; y <= bottom; ++y)
        ASSERT_LE(shown.pixelColor(x, y).red(), shown.pixelColor(x, y - 1).red()) << y;
    // The two ends of one row must match, so the colour changes from top to bottom only.
    EXPECT_EQ(shown.pixel(0, bottom / 2), shown.pixel(shown.width() - 1, bottom / 2));

    // Without the gradient: the client's plain background.
    RegisterBuiltinModule("msimg32.dll", {});
    // The lookup has to be forgotten after each change of the registered module, or the client
    // could go on with the function found before.
    ForgetGradientLibrary();
    client->Invalidate(true);
    fwtest::Pump();
    QImage plain = area->grab().toImage();
    const COLORREF work = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(plain.pixelColor(x, 0), QColor(GetRValue(work), GetGValue(work), GetBValue(work)));
    EXPECT_EQ(plain.pixel(x, 0), plain.pixel(x, bottom));

    // The registration outlives the test, so the real function is put back for the tests that
    // follow.
    RegisterBuiltinModule("msimg32.dll", {{"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)}});
    ForgetGradientLibrary();
    frame.reset();
}

} // namespace

}  // namespace lumo_client_test
