// Helpers shared by the tests of the label documents, views, printing,
// wizards and command files: installed printers, the message route with a
// recording message box, and the run log read back.
#pragma once

#include "tests/designer/MessageRouteTestSupport.h"
#include "tests/support/TestHome.h"

#include "components/llog/LLogServer.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/RunLog.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/shell/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace neighbourtest {

inline void InstallPrinter(const char* name, bool makeDefault = false)
{
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{name, "Kavex Label Printer", "FILE:"}));
    if (makeDefault) {
        ASSERT_TRUE(SetDefaultPrinter(name));
    }
}

// The run log goes to a file of the test's home while the object lives.
class TRunLogCapture {
public:
    TRunLogCapture() : Path(testsupport::HomePath("logs/LUMORUN.LOG")) { RunLogFileName = Path; }
    ~TRunLogCapture() { RunLogFileName.clear(); }
    std::string Text() const { return testsupport::ReadFile(Path); }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::string Path;
};

// Messages reach the error handler's stand-in, which shows them as message
// boxes; the boxes are recorded here and answered OK.
class MessageRouteTest : public designertest::MessageRouteFixture {
protected:
    MessageRouteTest()
        : MessageRouteFixture("180123=The label cannot be opened.\\n%s\n32541=The command file cannot be read.\\n%s\n", "\n",
                              IDOK)
    {
    }
};

} // namespace neighbourtest
