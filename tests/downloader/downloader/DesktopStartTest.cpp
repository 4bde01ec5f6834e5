// The program started from the desktop, as its entry runs it, in a process
// of its own (so nothing of this test process, such as drivers registered
// by other tests, helps it): on an installed printer of the family the
// window shows with that printer; without one the start ends after its
// message instead of waiting. After the registration of a fresh
// installation it starts on the card printer with a slot and its plug-in.
#include "downloader/DownloaderProgram.h"
#include "downloader/Registration.h"
#include "downloader/TfrmMain.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace desktop_start_test {

namespace {

const char* const CaseVariable = "KAVEX_TEST_DESKTOP_START";

TEST(DesktopStart, DISABLED_Child_Starts)
{
    const char* which = std::getenv(CaseVariable);
    if (!which)
        GTEST_SKIP() << "run by ShowsTheWindowOnAnInstalledPrinterAndEndsWithoutOne";
    dltest::App();
    const bool fresh = std::string(which) == "fresh";
    const bool installed = std::string(which) == "installed" || fresh;
    if (fresh) {
        // What "-regserver" leaves: the printers of a fresh installation and
        // the memory-card plug-in of the card printer's slots.
        setenv("XDG_DATA_HOME", testsupport::HomePath("data").c_str(), 1);
        QString error;
        ASSERT_TRUE(RegisterDownloader(QStringLiteral(KAVEX_DOWNLOADER_PROGRAM), error)) << error.toStdString();
    } else if (installed) {
        ASSERT_TRUE(InstallVirtualLabelPrinter("Card"));
    }
    std::vector<QString> messages;
    SetMessageBoxHook([&messages](const TMessageBoxRecord& r) {
        messages.push_back(QString::fromStdU16String(r.text));
        return IDOK;
    });
    int shown = 0;
    const int status = RunDownloader({QStringLiteral("KDDownloader2")}, [&](TfrmMain& w) {
        ++shown;
        EXPECT_TRUE(w.isVisible());
        // In front, and the splash has given way to the window.
        EXPECT_EQ(w.Splash, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(w.isActiveWindow());
        const QString printer = fresh ? QStringLiteral("Kavex Virtual Card Printer") : QStringLiteral("Card");
        EXPECT_EQ(w.SelectedPrinter, printer);
        EXPECT_EQ(w.StatusPanels[0]->text(), u' ' + printer);
        EXPECT_EQ(w.StatusPanels[1]->text(), QStringLiteral("Kavex Printer"));
        if (fresh) {
            EXPECT_EQ(w.cmbSlots->currentText(), QStringLiteral("Flash"));
            EXPECT_TRUE(w.Plugin);
            EXPECT_TRUE(w.actCardNew->isEnabled());
        }
        w.actCardExit->trigger();
    });
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, installed ? 1 : 0);
    if (installed) {
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("This software version supports only limited range of printers")))
            << messages[0].toStdString();
    }
}

TEST(DesktopStart, ShowsTheWindowOnAnInstalledPrinterAndEndsWithoutOne)
{
    for (const char* which : {"installed", "fresh", "none"}) {
        std::string out;
        EXPECT_TRUE(testsupport::RunSelfInChild("DesktopStart.DISABLED_Child_Starts",
                                                std::string(CaseVariable) + "=" + which, "", &out))
            << which << "\n" << out;
    }
}

} // namespace

}  // namespace desktop_start_test
