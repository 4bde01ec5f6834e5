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
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <set>

namespace abort_window_test {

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

// What the print window showed while a job ran: its paints (the widget, its
// text, when, and how many labels had gone to the printer by then).
class TPrintWindowPaints : public QObject {
public:
    struct TPaint {
        std::string Text;   // a label's text; "Cancel" for the button
        qint64 At;          // ms since the recording started
        int Printed;        // labels of the job printed before it
    };
    explicit TPrintWindowPaints(const TLabel& label) : Label(label)
    {
        Clock.start();
        qApp->installEventFilter(this);
    }
    ~TPrintWindowPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() != QEvent::Paint || !widget || widget->window()->windowTitle() != QStringLiteral("Printing"))
            return false;
        if (auto* text = qobject_cast<QLabel*>(widget))
            Paints.push_back({text->text().toStdString(), Clock.elapsed(), Label.Settings.PrintedInJob});
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            Paints.push_back({button->text().toStdString(), Clock.elapsed(), Label.Settings.PrintedInJob});
        return false;
    }
    // The first paint of a text that starts with start (null: none).
    const TPaint* First(const std::string& start) const
    {
        for (const TPaint& paint : Paints)
            if (paint.Text.rfind(start, 0) == 0)
                return &paint;
        return nullptr;
    }
    // The longest time between two paints of the page text up to until.
    qint64 LongestPageGap(qint64 until) const
    {
        qint64 last = -1, longest = 0;
        for (const TPaint& paint : Paints)
            if (paint.Text.rfind("Page ", 0) == 0 && paint.At <= until) {
                if (last >= 0)
                    longest = std::max(longest, paint.At - last);
                last = paint.At;
            }
        return longest;
    }

    const TLabel& Label;
    QElapsedTimer Clock;
    std::vector<TPaint> Paints;
};

// A job of 20,000 labels, whether each label is a page of its own (a serial
// number) or the printer makes them as copies of one page: the window is
// drawn whole before the first label goes out, its page number moves as the
// labels go, and Cancel clicked 0.3 s after Print stops the job at once,
// leaving the print file as it was.
TEST_F(AbortWindow, IsDrawnAtOnceKeptLiveAndItsCancelStopsALargeJob)
{
    struct TJobCase {
        const char* Name;
        bool Copies;
    };
    for (const TJobCase& c : {TJobCase{"serial numbers", false}, TJobCase{"copies of one page", true}}) {
        SCOPED_TRACE(c.Name);
        std::filesystem::create_directories(out);
        {
            std::ofstream earlier(out + "job.prn", std::ios::binary);
            earlier << "an earlier print\n";
        }
        const std::set<std::string> before = Files();
        if (c.Copies) {
            // The same label again and again (a text in the printer's own
            // font), printed through the driver on the printer its file
            // names.
            ASSERT_TRUE(InstallVirtualLabelPrinter("Kavex Virtual Printer"));
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Kavex Virtual Printer", "PrintFile", out + "job.prn"));
            const std::string file = std::string(KAVEX_TEST_DATA) + "/labels/example.lbt";
            auto* same =
                dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), file.c_str(), nullptr, dtNoAutoView));
            ASSERT_NE(same, nullptr);
            TLumoPrinter printer;
            ASSERT_TRUE(printer.Bind("Kavex Virtual Printer"));
            ASSERT_EQ(TLabelPrinterBinder(*same->GetLabel()).ChangePrinter(&printer), 0);
            ASSERT_TRUE(same->GetLabel()->GetSVisor().IsAttached());
            view = new lumoView(*same);
            (new TMDIChild(*frameClient, "same", view))->Create();
            fwtest::Pump();
        }
        TLabel& label = *view->GetLabel();
        TPrintWindowPaints paints(label);
        std::vector<std::u16string> boxes;
        SetMessageBoxHook([&](const TMessageBoxRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });

        bool clicked = false, enabled = false;
        qint64 clickedAt = -1;
        QTimer::singleShot(300, [&] {
            QWidget* window = Shown();
            if (!window)
                return;
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel")) {
                    enabled = button->isEnabled();
                    clickedAt = paints.Clock.elapsed();
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                }
        });
        Print(20000);
        const qint64 ended = paints.Clock.elapsed();
        SetMessageBoxHook(nullptr);

        // Drawn whole before the first label: its texts and its Cancel.
        for (const std::string& part : {std::string("Printing \""), std::string("on Shelf"), std::string("Cancel")}) {
            const TPrintWindowPaints::TPaint* first = paints.First(part);
            ASSERT_NE(first, nullptr) << part << " never drawn";
            EXPECT_EQ(first->Printed, 0) << part << " drawn only after labels went out";
        }
        // Live: the page number moved at least every tenth of a second (a
        // loaded machine given half as much again).
        EXPECT_LT(paints.LongestPageGap(clickedAt), 150);
        // Cancel 0.3 s after Print stopped the job at once.
        ASSERT_TRUE(clicked) << "the window was not there 0.3 s after Print";
        EXPECT_TRUE(enabled);
        EXPECT_LT(ended - clickedAt, 1000);
        EXPECT_LT(label.Settings.PrintedInJob, 20000);
        EXPECT_TRUE(boxes.empty()) << "a cancelled job is no printer error";
        // Nothing at the target: the print file is the earlier one, and no
        // picture or temporary file was left.
        EXPECT_EQ(ReadText(out + "job.prn"), "an earlier print\n");
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Shown(), nullptr);
        EXPECT_EQ(RunningPrintJobs(), 0);
    }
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

}  // namespace abort_window_test
