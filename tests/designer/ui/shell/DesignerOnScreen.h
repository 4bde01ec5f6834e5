// The designer run whole on a real X display under a window manager, for
// the tests that work its windows with real input and read the screen's
// pixels (their suites end in "OnScreen"; WindowPlacement.* starts the X
// server and the window manager and runs them there).
#pragma once

#include "designer/model/services/Installation.h"
#include "designer/model/services/Messages.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/ui/shell/ProgramMain.h"
#include "designer/ui/shell/lumoApp.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/WindowSystem.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/ui/shell/AfterStartup.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

class DesignerOnScreenTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the X server of WindowPlacement.*";
        ASSERT_TRUE(xscreen::CanGiveInput()) << "xdotool gives the input";
        RegisterMessageServers();
        SetMessageBoxHook([this](const TMessageBoxRecord& box) {
            boxes.push_back(QString::fromStdU16String(box.text).toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        FrameworkTest::TearDown();
    }

    // Whether the window manager has framed the window and made it active.
    static bool FramedAndActive(const QWidget& w)
    {
        return w.isVisible() && w.isActiveWindow() && w.windowHandle() && !w.windowHandle()->frameMargins().isNull();
    }

    // The modal window shown, framed and active, when its framework window
    // is a T; else null.
    template <class T>
    static T* ActiveDialog()
    {
        QWidget* top = QApplication::activeModalWidget();
        return top && FramedAndActive(*top) ? dynamic_cast<T*>(TWindowSystem::FromWidget(top)) : nullptr;
    }

    // Starts the designer with the command line's arguments and runs
    // started once it has started and the window manager has made its main
    // window active; the designer runs until its main window is closed
    // (Close).
    void RunDesigner(const std::vector<std::string>& arguments, const std::function<void(lumoApp&)>& started)
    {
        AnalyseCommandLine(arguments);
        EnsureInstallation();
        lumoApp app;
        TAfterStartup step([&] {
            QWidget* top = app.GetMainWindow()->GetWidget();
            if (!fwtest::PumpUntil([&] { return FramedAndActive(*top); }, 5000)) {
                top->activateWindow();
                fwtest::PumpUntil([&] { return FramedAndActive(*top); }, 2000);
            }
            started(app);
        });
        app.Run();
    }

    // Closes the designer, its labels unsaved.
    static void Close(lumoApp& app)
    {
        for (TDocument* doc = nullptr; (doc = app.GetDocManager()->GetDocList().Next(doc));)
            doc->SetDirty(false);
        app.GetMainWindow()->CloseWindow();
    }

    std::vector<std::string> boxes;
};
