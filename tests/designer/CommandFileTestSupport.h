// A command executor over the print-job test's document manager and
// client: command files run as the designer runs them, silently, printing
// on the virtual printers the test installs.
#pragma once

#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/automation/CommandExecutor.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/services/ApplicationState.h"

#include <memory>
#include <string>

namespace printjobtest {

class CommandFileTest : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        TCommandHost host;
        host.DocManager = [this] { return manager.get(); };
        commands = std::make_unique<TCommandExecutor>(host, client.get());
        SilentMode = true;
    }
    void TearDown() override
    {
        commands->ReleaseCommandLabel();
        commands.reset();
        SilentMode = false;
        PrintJobTest::TearDown();
    }
    // The printer list of the start-up (it binds labels as they are read),
    // once the test's printers are installed.
    static void ReadPrinterList() { VerifyPrinters(nullptr, false); }

    // Runs the command file's text; the file's label is let go after it.
    TCommandFileOutcome Run(const std::string& text)
    {
        const std::string path = testsupport::HomePath("test.job");
        testsupport::WriteFile(path, text);
        LastErrorNumber = 0;
        const TCommandFileOutcome outcome = commands->RunCommandFile(path.c_str(), CommandModeNormal);
        commands->ReleaseCommandLabel();
        return outcome;
    }

    std::unique_ptr<TCommandExecutor> commands;
};

} // namespace printjobtest
