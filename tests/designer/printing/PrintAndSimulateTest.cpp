// The user's road through the File menu: the print dialog takes the
// quantity and a value, Simulate steps through the labels, and the
// simulation window's Print prints the values shown on the virtual printer.
#include "tests/designer/printing/PrintJobTestSupport.h"

#include "designer/printing/APXProdDialog.h"
#include "designer/printing/TSimulateDialog.h"

#include <gtest/gtest.h>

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

} // namespace
