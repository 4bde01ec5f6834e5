// The user's road through the File menu: the print dialog takes the
// quantity and a value, Simulate steps through the labels, and the
// simulation window's Print prints the values shown on the virtual printer.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/printing/TSimulateDialog.h"

#include "components/lgood/TDeviceScale.h"
#include "platform/framework/TControl.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace print_and_simulate_test {

using namespace printjobtest;

namespace {

class PrintAndSimulate : public PrintCommandTest {
protected:
    void SetUp() override
    {
        PrintCommandTest::SetUp();
        savedOptions = DeskTop.ExpressPrintSettings;
        DeskTop.ExpressPrintSettings = 2;  // close after the print
    }
    void TearDown() override
    {
        DeskTop.ExpressPrintSettings = savedOptions;
        PrintCommandTest::TearDown();
    }
    int32_t savedOptions = 0;
};

TEST_F(PrintAndSimulate, FilePrintSimulateStepAndPrintTheValuesShown)
{
    std::vector<std::string> steps;
    std::vector<int> modes;
    int printDialogs = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (auto* print = dynamic_cast<APXProdDialog*>(&dialog)) {
            if (++printDialogs > 1)
                return IDCANCEL;
            print->GetDlgItem(APXProdDialog::IdQuantity)->SetWindowText("3");
            EXPECT_EQ(print->GetVisibleRows(), 1);
            print->GetEntryRow(0)->SetText("200001");
            dialog.HandleMessage(WM_COMMAND, APXProdDialog::IdSimulate, 0);
            return dialog.GetResult();
        }
        auto& window = dynamic_cast<TSimulateDialog&>(dialog);
        steps.push_back(window.GetDlgItemText(TSimulateDialog::IdStepText));
        modes.push_back(view->GetMode());
        // Next, back, next again, then print what is shown.
        const int script[] = {TSimulateDialog::IdNext, TSimulateDialog::IdPrevious, TSimulateDialog::IdNext,
                              TSimulateDialog::IdPrintShown};
        const int command = steps.size() <= 4 ? script[steps.size() - 1] : IDCANCEL;
        dialog.HandleMessage(WM_COMMAND, WPARAM(command), 0);
        return dialog.GetResult();
    });
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);

    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2", "1", "2"}));
    for (int mode : modes)
        EXPECT_EQ(mode, ViewModePreview);
    EXPECT_EQ(printDialogs, 1);  // close after print ends the dialog loop
    EXPECT_EQ(view->GetProduction(), nullptr);
    EXPECT_NE(view->GetMode(), ViewModePreview);

    const std::string printed = ReadText(out + "job.prn");
    std::vector<std::string> serials;
    for (const std::string& line : Lines(printed, "TEXT"))
        if (line.find("\"2000") != std::string::npos)
            serials.push_back(line.substr(line.find('"') + 1, 6));
    EXPECT_EQ(serials, (std::vector<std::string>{"200001", "200002", "200003"})) << printed;
}

TEST_F(PrintAndSimulate, TheSimulationWindowGoesBackToTheAlternateDialog)
{
    std::vector<bool> simulateDefault;
    int windows = 0;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (auto* print = dynamic_cast<APXProdDialog*>(&dialog)) {
            simulateDefault.push_back(
                dynamic_cast<TButton*>(print->GetDlgItem(APXProdDialog::IdSimulate))->IsDefault());
            if (simulateDefault.size() > 1)
                return IDCANCEL;
            dialog.HandleMessage(WM_COMMAND, APXProdDialog::IdSimulate, 0);
            return dialog.GetResult();
        }
        ++windows;
        dialog.HandleMessage(WM_COMMAND, TSimulateDialog::IdBackToDialog, 0);
        return dialog.GetResult();
    });
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(simulateDefault, (std::vector<bool>{false, true}));
    EXPECT_FALSE(std::filesystem::exists(out + "job.prn"));
}

// Two labels across on a page, as the label setup leaves such a label
// (portrait), processed row by row (order 0) or column by column (order 1):
// the simulated page shows the second label in the second column, where the
// printout puts it, and nothing below the paper; one simulation window
// serves every step and stays where the user moved it.
class TwoAcross : public PrintAndSimulate, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PrintAndSimulate::SetUp();
        label = doc->GetLabel();
        // The serial alone, on labels of 48 x 50.8 mm, 2 mm apart.
        const std::vector<TObject*> objects = label->GetObjects();
        for (TObject* object : objects)
            if (object->Name != "SerialText")
                label->RemoveObject(object, true);
        label->SetLabelSize(4800, 5080);
        label->Settings.LabelCount = {2, 1};
        label->Settings.Gap = {200, 0};
        label->Settings.LabelOffset = {0, 0};
        label->Settings.PhysicalSize = {9800, 5080};
        label->Settings.LabelProcessingOrder = GetParam();
        label->Orientation = 1;
        label->SetZoom(100);
        label->ViewMargin = POINT{20, 20};
        label->ViewScroll = POINT{0, 0};
        view->GetParentO()->MoveWindow(0, 0, 900, 600, true);
        fwtest::Pump();
    }

    // The dark pixels of the view inside a rectangle of client pixels (the
    // black of the texts; cell outlines lie outside the rectangles asked).
    static QRect DarkBounds(const QImage& image, const QRect& area)
    {
        QRect bounds;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100)
                    bounds |= QRect(x, y, 1, 1);
            }
        return bounds;
    }

    // Clicks a button of the window as the user does.
    static void Click(TDialog& window, int id)
    {
        QWidget* button = window.GetDlgItem(id)->GetWidget();
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TLabel* label = nullptr;
};

TEST_P(TwoAcross, TheSecondLabelShowsInItsColumnAndTheWindowStaysWhereTheUserPutIt)
{
    struct TStep {
        TDialog* window;
        bool sameWidget;
        RECT place;
        std::string text;
        bool visible;
    };
    std::vector<TStep> steps;
    QRect first, second, below;
    const QPoint moved(37, 45);
    QPointer<QWidget> firstWidget;
    TDialog::SetExecuteHook([&](TDialog& dialog) {
        if (auto* print = dynamic_cast<APXProdDialog*>(&dialog)) {
            if (steps.size() > 0)
                return IDCANCEL;
            print->GetDlgItem(APXProdDialog::IdQuantity)->SetWindowText("4");
            print->GetEntryRow(0)->SetText("200001");
            dialog.HandleMessage(WM_COMMAND, APXProdDialog::IdSimulate, 0);
            return dialog.GetResult();
        }
        if (!firstWidget)
            firstWidget = dialog.GetWidget();
        steps.push_back(TStep{&dialog, dialog.GetWidget() == firstWidget.data(), dialog.GetWindowRect(),
                              dialog.GetDlgItemText(TSimulateDialog::IdStepText), dialog.IsWindowVisible()});
        switch (steps.size()) {
        case 1: {
            // The first page: label 1 in the first cell, label 2 one label
            // and gap to its right, nothing below the paper.
            const QImage image = view->GetClientWidget()->grab().toImage();
            const RECT sheet = view->GetLabelRect();
            const QRect cell(QPoint(sheet.left + 3, sheet.top + 3), QPoint(sheet.right - 4, sheet.bottom - 4));
            const int across = LogicalToDeviceSize(label->ScreenScale, 5000, 0).cx;
            const int down = sheet.bottom - sheet.top + 8;
            first = DarkBounds(image, cell);
            second = DarkBounds(image, cell.translated(across, 0));
            below = DarkBounds(image, cell.translated(0, down));
            if (std::getenv("KAVEX_SIMULATION_SCREENSHOT"))
                image.save(std::getenv("KAVEX_SIMULATION_SCREENSHOT"));
            // The first window opens with its bottom-right corner at the
            // view's, as far as the screen reaches; the user shows it and
            // moves it aside.
            const RECT corner = view->GetWindowRect();
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_EQ(steps[0].place.right, std::min(corner.right, decltype(corner.right)(area.right() + 1)));
            EXPECT_EQ(steps[0].place.bottom, std::min(corner.bottom, decltype(corner.bottom)(area.bottom() + 1)));
            dialog.GetWidget()->show();
            dialog.GetWidget()->move(moved);
            Click(dialog, TSimulateDialog::IdNext);
            break;
        }
        case 2:
            Click(dialog, TSimulateDialog::IdPrevious);
            break;
        default:
            Click(dialog, TSimulateDialog::IdPrintShown);
            break;
        }
        return dialog.GetResult();
    });
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);

    // On screen: label 2 drawn as label 1, one label and gap across.
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty()) << "label 2 is not in the second column";
    EXPECT_TRUE(below.isEmpty()) << "something is drawn below the paper";
    const int across = LogicalToDeviceSize(label->ScreenScale, 5000, 0).cx;
    EXPECT_NEAR(second.left() - first.left(), across, 1);
    EXPECT_NEAR(second.top(), first.top(), 1);

    // One window for every step, where the user put it.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{steps[0].text, steps[1].text, steps[2].text}),
              (std::vector<std::string>{"1 - 2", "3 - 4", "1 - 2"}));
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].window, steps[0].window) << i;
        EXPECT_TRUE(steps[i].sameWidget) << i;
        EXPECT_TRUE(steps[i].visible) << i;
        EXPECT_EQ(steps[i].place.left, moved.x()) << i;
        EXPECT_EQ(steps[i].place.top, moved.y()) << i;
    }

    // The printout puts label 2 as far across from label 1, on the same
    // line: 5000 hundredths of a millimetre at 203 dots an inch.
    const std::string printed = ReadText(out + "job.prn");
    std::map<std::string, std::pair<int, int>> at;
    for (const std::string& line : Lines(printed, "TEXT")) {
        std::istringstream in(line.substr(5));
        int l = 0, t = 0;
        in >> l >> t;
        if (line.find("\"20000") != std::string::npos)
            at[line.substr(line.find('"') + 1, 6)] = {l, t};
    }
    ASSERT_TRUE(at.count("200001") && at.count("200002")) << printed;
    EXPECT_NEAR(at["200002"].first - at["200001"].first, 5000 * 203 / 2540, 1);
    EXPECT_EQ(at["200002"].second, at["200001"].second);
}

INSTANTIATE_TEST_SUITE_P(ProcessingOrders, TwoAcross, ::testing::Values(0, 1));

} // namespace

}  // namespace print_and_simulate_test
