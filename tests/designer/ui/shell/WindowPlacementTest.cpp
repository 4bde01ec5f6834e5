// Where the help window and the simulation window land on a real screen,
// under a real window manager: an X server (Xvfb) at 1600 x 1000, and at
// 3200 x 2000 shown at scale 2, with openbox framing the windows. The help
// opened from the text wizard (F1), the print dialog and the label wizard
// (a click on Help), and from the text wizard again, stands with its whole
// frame on the screen and off the buttons of the window it helps; the
// simulation window, put at the corner of a view that fills the screen,
// stands with its whole frame on the screen.
//
// WindowPlacement.* starts the X server and the window manager for each
// screen and runs this program's *OnScreen.* tests on them (those tests are
// left out of a plain run: they need the display made for them): the ones
// here, and those of the designer's windows worked with real input
// (tests/designer/ui/shell/DesignerOnScreen.h).
#include "components/lgood/LGood.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/objects/TText.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/frame/DialogTexts.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/printing/TSimulateDialog.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "platform/framework/TDialog.h"
#include "platform/framework/TWindow.h"
#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

namespace window_placement_test {

namespace {

std::string Text(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// A window's frame as the window system has it now (the widget's own frame
// geometry can lag behind the window manager).
QRect Frame(const QWidget& w)
{
    return w.windowHandle() ? w.windowHandle()->frameGeometry() : w.frameGeometry();
}

// Whether the window manager has put its frame around the window.
bool Framed(const QWidget& w)
{
    return w.isVisible() && w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
}

// ---------------------------------------------------------------------------
// On the screen made for them.

class WindowPlacementOnScreen : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the X server of WindowPlacement.*";
        saved = CurrentLanguageModule;
        module.reset(LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng"));
        ASSERT_TRUE(module);
        CurrentLanguageModule = module.get();
        InstallDialogTextLoaders();
        RegisterMessageServers();
        SetHelpFileNames(1);
        ASSERT_TRUE(HtmlHelpFileName[0]);
        HtmlHelpLibrary = &help;
        // The dialogs' help as the program's start-up sets it.
        InitGoodiesLibrary(HtmlHelpFileName, nullptr, nullptr);
        SetMessageBoxHook([](const TMessageBoxRecord& box) {
            ADD_FAILURE() << "a message: " << QString::fromStdU16String(box.text).toStdString();
            return IDOK;
        });
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(203, 203);
        label->ScreenScale.SetFromResolution(96, 96);
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        label->GetFormats().push_back(std::move(any));
        area = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(WindowManagerIsUp()) << "openbox frames no window";
    }

    // The window manager started with the X server frames windows once it
    // is up: a window shown before is left as it is.
    static bool WindowManagerIsUp()
    {
        static bool up = false;
        QWidget probe;
        probe.resize(100, 100);
        for (int tries = 0; tries < 20 && !up; ++tries) {
            probe.show();
            up = fwtest::PumpUntil([&] { return Framed(probe); }, 500);
            probe.hide();
            fwtest::Pump();
        }
        return up;
    }
    void TearDown() override
    {
        CloseHelpViewer();
        SetMessageBoxHook(nullptr);
        InitGoodiesLibrary("", nullptr, nullptr);
        HtmlHelpLibrary = nullptr;
        HtmlHelpFileName[0] = WinHelpFileName[0] = '\0';
        TDialog::SetTextLoader(nullptr);
        SetGoodiesStringLoader(nullptr);
        label.reset();
        CurrentLanguageModule = saved;
        module.reset();
        FrameworkTest::TearDown();
    }

    // Runs the dialog shown for real; act works it once the window manager
    // has framed it and it has the keyboard, then it is cancelled.
    void RunShown(TDialog& dialog, const std::function<void(QWidget&)>& act)
    {
        QTimer::singleShot(0, [&] {
            QWidget* top = dialog.GetWidget()->window();
            // A window manager may keep the keyboard where it was (with the
            // help): the dialog is given it, as a user's click would.
            QElapsedTimer asked;
            asked.start();
            const bool ready = fwtest::PumpUntil(
                [&] {
                    if (asked.elapsed() > 500 && !top->isActiveWindow()) {
                        top->activateWindow();
                        asked.restart();
                    }
                    return Framed(*top) && top->isActiveWindow();
                },
                5000);
            EXPECT_TRUE(ready) << "the window manager framed (" << Framed(*top) << ") and activated ("
                               << top->isActiveWindow() << ") the dialog " << top->windowTitle().toStdString();
            if (ready)
                act(*top);
            if (!ClickButton(*top, {"Cancel", "Stop"}))
                dialog.CloseWindow(IDCANCEL);
        });
        dialog.Execute();
        fwtest::Pump();
    }

    // The help window's frame once the window manager has framed it and it
    // stands still: on the screen and off the helped window's buttons.
    void CheckHelpBeside(QWidget& helped, const std::string& from)
    {
        SCOPED_TRACE(from);
        QWidget* help = nullptr;
        ASSERT_TRUE(fwtest::PumpUntil(
            [&] {
                help = HelpViewerWidget();
                return help && Framed(*help);
            },
            5000))
            << "the help window was shown and framed";
        // The frame stands still for a moment: the placing is over.
        QRect frame = Frame(*help);
        QElapsedTimer still;
        still.start();
        fwtest::PumpUntil(
            [&] {
                if (Frame(*help) != frame || !Framed(*help)) {
                    frame = Frame(*help);
                    still.restart();
                }
                return still.elapsed() > 300;
            },
            5000);
        EXPECT_GT(help->geometry().top(), frame.top()) << "a title bar above the window";
        EXPECT_TRUE(area.contains(frame)) << "help frame " << Text(frame) << " outside the screen's area "
                                          << Text(area);
        int buttons = 0;
        for (QPushButton* b : helped.findChildren<QPushButton*>()) {
            if (!b->isVisible() || b->window() != &helped)
                continue;
            ++buttons;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_FALSE(frame.intersects(r)) << "help frame " << Text(frame) << " over the button "
                                              << b->text().toStdString() << " at " << Text(r);
        }
        EXPECT_GE(buttons, 3) << "the helped window's buttons";
    }

    // Clicks the first of the buttons shown that the window has; false
    // when it has none of them.
    static bool ClickButton(QWidget& top, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            for (QPushButton* b : top.findChildren<QPushButton*>())
                if (b->isVisible() && b->window() == &top && b->text().remove('&') == QLatin1String(text)) {
                    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
                    return true;
                }
        return false;
    }

    // Presses F1 in the dialog, or clicks its Help button.
    static void AskForHelp(QWidget& top, bool button)
    {
        if (!button) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == &top ? focus : &top, Qt::Key_F1);
        } else if (!ClickButton(top, {"Help"})) {
            ADD_FAILURE() << "no Help button";
        }
    }

    void HelpFromTextWizard(const std::string& from)
    {
        auto* text = new TText(label.get(), label->NextObjectId(), 10, 10);
        label->AddObject(text, false);
        TTextWizard wizard(nullptr, label.get(), text, true);
        RunShown(wizard, [&](QWidget& top) {
            AskForHelp(top, false);
            CheckHelpBeside(top, from);
        });
    }

    THtmlHelpDll help;
    std::unique_ptr<TLanguageModule> module;
    TLanguageModule* saved = nullptr;
    std::unique_ptr<TLabel> label;
    QRect area;
};

// The help opened afresh from the text wizard, then kept open and asked for
// by the print dialog, by a page of the label wizard and by the text wizard
// again.
TEST_F(WindowPlacementOnScreen, DISABLED_HelpStandsOnTheScreenBesideTheWindowItHelps)
{
    HelpFromTextWizard("text wizard, F1");
    {
        TProductionParams params;
        uint8_t remembered = 0;
        APXProdDialog dialog(nullptr, label.get(), &params, false, &remembered);
        RunShown(dialog, [&](QWidget& top) {
            AskForHelp(top, true);
            CheckHelpBeside(top, "print dialog, Help");
        });
    }
    {
        TLabelWizard wizard(nullptr, nullptr, label.get(), nullptr, 0, true);
        RunShown(wizard, [&](QWidget& top) {
            AskForHelp(top, true);
            CheckHelpBeside(top, "label wizard, Help");
        });
    }
    HelpFromTextWizard("text wizard again, F1");
}

// The simulation window over a label window that fills the screen (its
// main window maximized), put with its corner at the window's corner.
TEST_F(WindowPlacementOnScreen, DISABLED_SimulationWindowStandsOnTheScreen)
{
    TWindow view(nullptr, "Label");
    view.Attr.Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(view.Create());
    QWidget* main = view.GetWidget();
    main->showMaximized();
    ASSERT_TRUE(fwtest::PumpUntil([&] { return Framed(*main) && Frame(*main).height() > area.height() * 9 / 10; },
                                  5000))
        << "the window manager maximized the label window";
    fwtest::PumpUntil([] { return false; }, 200);
    const RECT r = view.GetWindowRect();
    TSimulatePosition corner{r.right, r.bottom};

    TProductionParams params;
    params.Quantity = 12;
    TProduction run(label.get(), 2, &params);
    run.AllocLabelStates(4);
    run.TotalPositions = 10;
    uint8_t automatic = 0;
    TSimulateDialog window(&view, &label->Settings, 1, 1, 0, 1, &params, &run, &automatic, &corner, 2);
    RunShown(window, [&](QWidget& top) {
        fwtest::PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(area.contains(Frame(top)))
            << "simulation frame " << Text(Frame(top)) << " outside the screen's area " << Text(area);
    });
}

// ---------------------------------------------------------------------------
// The X servers and the window manager.

// A program's path, or empty when it is not installed.
QString Program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

struct TScreen {
    const char* size;   // of the X server's screen
    const char* scale;  // QT_SCALE_FACTOR, or null
};

class WindowPlacement : public ::testing::TestWithParam<TScreen> {};

TEST_P(WindowPlacement, HelpAndSimulationWindowsStandOnTheScreenUnderOpenbox)
{
    const QString xvfb = Program("Xvfb"), openbox = Program("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty() || Program("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb, openbox and xdotool are needed to see windows under a window manager and work "
                        "them (scripts/install-deps installs them)";

    // The X server on a free display: it says which one on its output.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", QString(GetParam().size) + "x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QString number;
    ASSERT_TRUE(fwtest::PumpUntil(
        [&] {
            server.waitForReadyRead(50);
            number += QString::fromLatin1(server.readAllStandardOutput());
            return number.contains('\n');
        },
        10000))
        << "Xvfb did not start";
    const QString display = ":" + number.trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.start(openbox, {"--sm-disable"});
    ASSERT_TRUE(manager.waitForStarted(5000));

    // This program's tests of the windows, on that screen.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("QT_SCALE_FACTOR");
    env.remove("QT_SCREEN_SCALE_FACTORS");
    env.insert("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    if (GetParam().scale)
        env.insert("QT_SCALE_FACTOR", GetParam().scale);
    QProcess tests;
    tests.setProcessEnvironment(env);
    tests.setProcessChannelMode(QProcess::MergedChannels);
    tests.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=*OnScreen.*"});
    ASSERT_TRUE(tests.waitForStarted(5000));
    const bool finished = tests.waitForFinished(120000);
    if (!finished) {
        tests.kill();
        tests.waitForFinished(3000);
    }
    const std::string output = tests.readAll().toStdString();

    manager.terminate();
    manager.waitForFinished(3000);
    server.terminate();
    server.waitForFinished(3000);

    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(tests.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 4 tests"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacement,
                         ::testing::Values(TScreen{"1600x1000", nullptr}, TScreen{"3200x2000", "2"}),
                         [](const ::testing::TestParamInfo<TScreen>& info) {
                             return info.param.scale ? std::string("HighDensity") : std::string("Plain");
                         });

} // namespace

}  // namespace window_placement_test
