// Shared fixture of the main-frame tests: a QApplication, a clean message
// queue, the language module of the installation, and a frame made on
// request with or without the tool-bar library started.
#pragma once

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/ProgramFlags.h"
#include "designer/model/services/RunLog.h"
#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <string>

namespace frametest {

constexpr const char* BarsKey = "Software\\KavexTechnologies\\KavexDesigner\\2.0";

class FrameTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        fwtest::FrameworkTest::SetUp();
        savedModule_ = DeskTop.CurrentModule;
        DeskTop.CurrentModule = "RESENG32.DLL";
        DeskTop.Silent = false;
        AutomationMode = false;
        RunLogFileName = testsupport::Home() + "/run.log";
    }
    void TearDown() override
    {
        delete frame_;
        frame_ = nullptr;
        BarsLibrary.CloseBars();
        Drain();
        DeskTop.CurrentModule = savedModule_;
        DeskTop.Silent = false;
        AutomationMode = false;
        RunLogFileName.clear();
        fwtest::FrameworkTest::TearDown();
    }

    // A frame of 900 x 700 pixels; created unless create is false; the
    // tool-bar library started first when bars is true.
    TLumoFrame* MakeFrame(bool bars, bool create = true)
    {
        if (bars)
            BarsLibrary.Init(6, 1, "", 24, BarsKey, "KavexDesigner");
        frame_ = new TLumoFrame("KavexDesigner", 0, nullptr, true, nullptr);
        frame_->Attr.W = 900;
        frame_->Attr.H = 700;
        if (create)
            frame_->Create();
        return frame_;
    }

    // The run log, empty when nothing was logged.
    std::string RunLogText()
    {
        try {
            return testsupport::ReadFile(RunLogFileName);
        } catch (const std::exception&) {
            return std::string();
        }
    }

    TLumoFrame* frame_ = nullptr;
    std::string savedModule_;
};

} // namespace frametest
