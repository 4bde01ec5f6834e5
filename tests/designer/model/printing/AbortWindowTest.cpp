// The window of a running print: File > Print of many labels shows the
// printout (its file's name as typed), the printer and the page being printed; a click on its Cancel
// stops the job, leaves the print file as it was before and says so on the
// status bar. A silent run prints without it.
#include "tests/designer/model/LabelViewRecorder.h"
#include "tests/designer/PrintJobTestSupport.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/services/ApplicationState.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "platform/framework/TEdit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

using namespace printjobtest;

namespace {

class AbortWindow : public PrintCommandTest {
protected:
    void TearDown() override
    {
        DeskTop.Silent = false;
        PrintCommandTest::TearDown();
    }

    // The print window on the screen, or null.
    static QWidget* Shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Printing"))
                return w;
        return nullptr;
    }
    static std::vector<std::string> Texts(QWidget* window)
    {
        std::vector<std::string> texts;
        for (QLabel* label : window->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        return texts;
    }
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.insert(entry.path().filename().string());
        return names;
    }
    // File > Print of count labels.
    void Print(int count)
    {
        int dialogs = 0;
        TDialog::SetExecuteHook([&, count](TDialog& dialog) {
            auto* print = dynamic_cast<APXProdDialog*>(&dialog);
            if (!print || ++dialogs > 1)
                return IDCANCEL;
            dynamic_cast<TEdit*>(print->GetDlgItem(APXProdDialog::IdQuantity))->SetText(std::to_string(count).c_str());
            return IDOK;
        });
        view->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    }
};

TEST_F(AbortWindow, ShowsThePagesAndItsCancelStopsTheJobLeavingTheFileAsItWas)
{
    std::filesystem::create_directories(out);
    {
        std::ofstream earlier(out + "job.prn", std::ios::binary);
        earlier << "an earlier print\n";
    }
    const std::set<std::string> before = Files();
    // The printout is named after its file, in any script.
    ASSERT_TRUE(doc->SetDocPath(testsupport::HomePath("Größe ラベル.lbl").c_str()));
    neighbourtest::TRunLogCapture log;
    TLabelViewRecorder told(*doc->GetLabel());

    std::vector<std::string> seen;
    std::string pageText;
    bool clicked = false;
    bool enabled = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* window = Shown();
        if (!window || clicked)
            return;
        if (seen.empty())
            seen = Texts(window);
        for (const std::string& text : Texts(window))
            if (text.rfind("Page ", 0) == 0)
                pageText = text;
        // Cancel once a few pages are out.
        if (pageText.empty() || pageText == "Page 1" || pageText == "Page 2")
            return;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Cancel")) {
                enabled = button->isEnabled();
                QTest::mouseClick(button, Qt::LeftButton);
                clicked = true;
            }
    });
    watch.start();
    Print(3000);
    watch.stop();

    ASSERT_TRUE(clicked);
    EXPECT_TRUE(enabled);
    // The printout, the printer and the page.
    const auto has = [&](const std::string& part) {
        for (const std::string& text : seen)
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Printing \"Größe ラベル.lbl\"")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(has("Shelf")) << ::testing::PrintToString(seen);
    EXPECT_FALSE(pageText.empty());
    // Stopped: the print file is the earlier one, nothing else was left.
    EXPECT_EQ(ReadText(out + "job.prn"), "an earlier print\n");
    EXPECT_EQ(Files(), before);
    EXPECT_NE(std::find(told.Messages.begin(), told.Messages.end(), "The print was cancelled."), told.Messages.end());
    EXPECT_TRUE(log.Has("The print was cancelled."));
    // The window is gone with the job.
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(RunningPrintJobs(), 0);
}

TEST_F(AbortWindow, ASilentRunPrintsWithoutIt)
{
    DeskTop.Silent = true;
    doc->GetLabel()->Settings.DefaultQuantity = 3;
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || Shown(); });
    watch.start();
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    watch.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Lines(ReadText(out + "job.prn"), "PAGE").size(), 3u);
}

} // namespace
