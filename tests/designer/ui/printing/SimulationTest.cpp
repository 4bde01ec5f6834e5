// The simulation run and its window: stepping back and forth through the
// page sides simulated, two-sided labels, stops, quiet runs, the step
// texts, automatic stepping and the request's PrintState per button.
#include "designer/ui/printing/TSimulateDialog.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/model/variables/TPromptVar.h"
#include "drivers/DriverInterface.h"
#include "platform/framework/TXOwl.h"

#include <gtest/gtest.h>

#include <functional>

namespace simulation_test {

using vartest::TTestObject;

namespace {

// Fixture with one 5000 by 3000 label, one label per page, holding a text object bound to the
// prompted counter "Serial" that counts up from 1. A test changes the layout or the quantity and
// then calls Run, which plays a list of button commands against the simulation windows and notes
// what each window showed.
class Simulation : public printertest::PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        testsupport::WidgetApplication();
        // The clock is a member of the fixture, so TearDown has to take it out again with
        // SetClockSource(nullptr) before it is destroyed.
        clock.Install();
        label = vartest::LabelWithGlobalFormats();
        label->SetLabelSize(5000, 3000);
        label->Settings.LabelCount = {1, 1};
        InitProductionParams(params);
        // The fixture never deletes the counter. It keeps the plain pointer so that tests can
        // alter the variable, and the pointer is of no use after TearDown has reset the label.
        counter = new TPromptVar(label.get(), 1);
        counter->InputType = VarPrompted;
        counter->LongName = "Serial";
        counter->DefaultType = DefaultOffered;
        counter->DefaultValue = TLumoContents("1");
        counter->Value = TLumoContents("1");
        counter->IncrementType = IncrementUp;
        counter->FormatID = 1;
        counter->UpdateFormat();
        label->GetVariables().Add(counter);
        auto* object = new TTestObject(label.get(), ObjectText, counter);
        object->Rect = RECT{100, 100, 1000, 500};
        label->AddObject(object, false);
        // The value given as the print dialog gives it.
        ASSERT_EQ(label->SetVariableValueByName("Serial", TLumoContents("1"), -9999, -9999), 0);
    }
    void TearDown() override
    {
        // The hook set by Run refers to locals of that call, so it must not stay in place once the
        // test is over.
        TDialog::SetExecuteHook(nullptr);
        // The limit is static and one test lowers it to 20; without this line the later quiet runs
        // would stop at 20 too.
        lumoClient::QuietSimulationLimit = 1000000;
        // The label was made with the global formats, so it goes before they are cleared.
        label.reset();
        GlobalFormats.clear();
        SetClockSource(nullptr);
        PrinterTest::TearDown();
    }

    // Runs a simulation; every window shown is noted and answered with the
    // next command of the script (2 when the script is used up).
    bool Run(int32_t type, uint8_t quiet, std::vector<int> script)
    {
        // Run answers true when the simulation ended with the exception 6515 and false when it
        // returned normally. An exception with another code also gives true, but fails the test.
        size_t next = 0;
        TDialog::SetExecuteHook([&](TDialog& d) {
            // The cast is to a reference, so a dialog of another type throws std::bad_cast instead
            // of using up a command of the script.
            auto& window = dynamic_cast<TSimulateDialog&>(d);
            // Text and button state are read before the command is handled, so they describe the
            // window as it came up.
            texts.push_back(window.GetDlgItemText(TSimulateDialog::IdStepText));
            previousEnabled.push_back(window.GetDlgItem(TSimulateDialog::IdPrevious)->IsWindowEnabled());
            // Cancel as the fallback ends a run that shows more windows than the test planned,
            // which would otherwise go on asking for steps.
            const int command = next < script.size() ? script[next++] : IDCANCEL;
            // The command goes through the window's own handler, and the result it leaves is what
            // the caller of Execute gets back.
            window.HandleMessage(WM_COMMAND, WPARAM(command), 0);
            return window.GetResult();
        });
        lumoClient client;
        try {
            client.RunSimulation(nullptr, label.get(), params, type, 1, quiet);
        } catch (const TXOwl& e) {
            EXPECT_EQ(e.GetErrorCode(), 6515u);
            return true;
        }
        return false;
    }

    vartest::TTestClock clock;
    std::unique_ptr<TLabel> label;
    TProductionParams params;
    TPromptVar* counter = nullptr;
    // One entry for each window shown, in step with previousEnabled. Run does not clear either of
    // them, so a second Run in the same test adds to the first.
    std::vector<std::string> texts;
    std::vector<bool> previousEnabled;
};

constexpr int Next = TSimulateDialog::IdNext;
constexpr int Previous = TSimulateDialog::IdPrevious;

TEST_F(Simulation, StepsBackAndForthThroughThePagesSimulated)
{
    // Two by two gives four labels a page, so ten labels need three pages: 1 - 4, 5 - 8 and 9 -
    // 10. The script goes to the last page, back to the first and forward again; the seventh Next
    // is given on the last page and ends the run.
    label->Settings.LabelCount = {2, 2};
    params.Quantity = 10;
    const bool raised = Run(2, 0, {Next, Next, Previous, Previous, Next, Next, Next});
    EXPECT_FALSE(raised) << ::testing::PrintToString(BoxTexts());  // the run reached its quantity
    EXPECT_EQ(texts, (std::vector<std::string>{"1 - 4", "5 - 8", "9 - 10", "5 - 8", "1 - 4", "5 - 8", "9 - 10"}));
    // Previous is off in the first and the fifth window, the two times that page 1 - 4 is shown.
    EXPECT_EQ(previousEnabled, (std::vector<bool>{false, true, true, true, false, true, true}));
    EXPECT_EQ(label->GetProduction(), nullptr);
    EXPECT_EQ(params.PrintState, 0);
}

TEST_F(Simulation, AStopRaisesAfterTheCleanUp)
{
    label->Settings.LabelCount = {2, 2};
    // Ten labels need three pages, so Cancel in the second window stops a run that still has work
    // to do.
    params.Quantity = 10;
    label->Settings.CurrentSide = 1;
    EXPECT_TRUE(Run(2, 0, {Next, IDCANCEL}));
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(params.PrintState, 1);  // Stop leaves it as the window set it
    EXPECT_EQ(label->GetProduction(), nullptr);
    EXPECT_EQ(label->GetPrinter().GetError(), 0);
    EXPECT_EQ(label->Settings.CurrentSide, 1);
}

// An error raised while a side is shown (the window cannot run) leaves
// the run as a stop does: the label's side back, no production kept.
TEST_F(Simulation, AnErrorWhileASideIsShownCleansUpAsAStopDoes)
{
    label->Settings.LabelCount = {2, 2};
    params.Quantity = 10;
    label->Settings.CurrentSide = 1;
    // The hook throws where a window would be answered, so the error comes out of Execute in the
    // middle of the run. Run is not used here because it accepts only 6515, while this test wants
    // 32742 to reach the caller unchanged.
    TDialog::SetExecuteHook([](TDialog&) -> int { throw TXOwl(32742); });
    lumoClient client;
    try {
        client.RunSimulation(nullptr, label.get(), params, 2, 1, 0);
        ADD_FAILURE() << "the error did not reach the caller";
    } catch (const TXOwl& e) {
        EXPECT_EQ(e.GetErrorCode(), 32742u);
    }
    EXPECT_EQ(label->GetProduction(), nullptr);
    EXPECT_EQ(label->Settings.CurrentSide, 1);
    EXPECT_EQ(label->GetPrinter().GetError(), 0);
}

TEST_F(Simulation, TwoSidedLabelsShowEveryPageTwice)
{
    // With one label per page and a quantity of 2, each label appears once for face 0 as (1/2) and
    // once for face 1 as (2/2), which makes four windows.
    label->Settings.TwoFaceMode = true;
    params.Quantity = 2;
    EXPECT_FALSE(Run(2, 0, {Next, Next, Next, Next}));
    EXPECT_EQ(texts, (std::vector<std::string>{"1 (1/2)", "1 (2/2)", "2 (1/2)", "2 (2/2)"}));
    // The last window showed face 1, so a 0 here means that the run put the label back to its
    // first face.
    EXPECT_EQ(label->Settings.CurrentFace, 0);
}

TEST_F(Simulation, QuietRunsStopAtTheirQuantityWithoutAWindow)
{
    label->Settings.LabelCount = {2, 2};
    // Five labels on pages of four end the run within its second page. The script is empty, so a
    // window shown by mistake would be cancelled and noted in texts.
    params.Quantity = 5;
    EXPECT_FALSE(Run(7, 1, {}));
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(label->GetProduction(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Simulation, AQuietRunWithoutEndStopsAtItsBoundWithAMessage)
{
    params.ProdKind = 1;  // as long as the data last
    params.UnlimitedQuantity = 1;
    params.Quantity = -1;
    // A low bound keeps the endless run short, and its number must turn up in the message checked
    // below.
    lumoClient::QuietSimulationLimit = 20;
    EXPECT_FALSE(Run(7, 1, {}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("20"), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(label->GetProduction(), nullptr);
}

TEST_F(Simulation, AReportedTotalTurnsAnOpenRunIntoAFixedQuantity)
{
    // The serial's value lives for three labels: the data end on the first
    // page, which reports the job's total.
    label->Settings.LabelCount = {2, 2};
    // Three values on a page of four positions leave the last position empty, so the only window
    // reads 1 - 3. The run then carries on as ProdKind 0 with Quantity 3, which is already
    // reached, and the second Next of the script is never used.
    counter->SetLifetime(3);
    params.ProdKind = 1;
    params.UnlimitedQuantity = 1;
    params.Quantity = -1;
    EXPECT_FALSE(Run(2, 0, {Next, Next}));
    EXPECT_EQ(params.ProdKind, 0);
    EXPECT_EQ(params.Quantity, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 - 3"}));
}

TEST_F(Simulation, AFailedStartCleansUpQuietly)
{
    class TRefusing : public TTestObject {
    public:
        using TTestObject::TTestObject;
        // Refusing the binding makes the start itself fail, before a page is made.
        bool BindVariable(TVar*, bool) override { return false; }
    };
    struct TCase {
        const char* what;
        bool missingValue;
    };
    // A start that fails (an object refuses its variable, a prompted value
    // was never given) ends quietly after the clean-up.
    for (const TCase c : {TCase{"refused binding", false}, TCase{"value missing", true}}) {
        if (c.missingValue) {
            // Unlike the fixture's counter, this variable gets neither a default nor a call of
            // SetVariableValueByName, so the run finds no value for it.
            auto* missing = new TPromptVar(label.get(), 2);
            missing->InputType = VarPrompted;
            missing->LongName = "Missing";
            label->GetVariables().Add(missing);
            label->AddObject(new TTestObject(label.get(), ObjectText, missing), false);
        } else {
            label->AddObject(new TRefusing(label.get(), ObjectText, counter), false);
        }
        params.Quantity = 3;
        // Set to 1 on purpose, so that the 0 expected below can only come from the end of the
        // failed run.
        label->DataMode = 1;
        // A failed start returns normally. Only the message box tells the user, whereas a stop
        // raises 6515.
        EXPECT_FALSE(Run(2, 0, {Next, Next, Next})) << c.what;
        EXPECT_TRUE(texts.empty()) << c.what;
        EXPECT_EQ(label->GetProduction(), nullptr) << c.what;
        EXPECT_EQ(label->GetPrinter().GetError(), 0) << c.what;
        EXPECT_EQ(label->DataMode, 0) << c.what;
        EXPECT_FALSE(boxes.empty()) << c.what;
        // Emptied so that the second case has to produce a message of its own.
        boxes.clear();
        // The object added for this case is the last in the list. Left there, the refusing one
        // would make the next case fail for the wrong reason.
        label->RemoveObject(label->GetObjects().back(), true);
    }
}

TEST_F(Simulation, AFailureOnTheFirstPageIsReportedAndCleansUp)
{
    // A variable that cannot be prepared for the run: the start succeeds,
    // the first page does not.
    class TUnprepared : public TPromptVar {
    public:
        using TPromptVar::TPromptVar;
        // A result other than 0 is a failure. It arises only when the variable is prepared for the
        // first page, so the run is already under way.
        int Reset(int) override { return 1142; }
    };
    auto* broken = new TUnprepared(label.get(), 2);
    broken->InputType = VarPrompted;
    broken->LongName = "Broken";
    label->GetVariables().Add(broken);
    label->AddObject(new TTestObject(label.get(), ObjectText, broken), false);
    params.Quantity = 3;
    // Both modes use the same label, so the second pass also shows that the first failure left it
    // fit for another run.
    for (uint8_t quiet : {0, 1}) {
        label->DataMode = 1;
        // Shown in a window the run stops with 6515; a quiet run just ends.
        EXPECT_EQ(Run(2, quiet, {Next, Next}), quiet == 0) << int(quiet);
        // The page fails before its window is built, so no text is noted even in the run with
        // windows.
        EXPECT_TRUE(texts.empty()) << int(quiet);
        EXPECT_FALSE(boxes.empty()) << int(quiet);
        EXPECT_EQ(label->GetProduction(), nullptr) << int(quiet);
        EXPECT_EQ(label->GetPrinter().GetError(), 0) << int(quiet);
        boxes.clear();
    }
}

// ---------------------------------------------------------------- the window

TEST_F(Simulation, StepTexts)
{
    // The numbers run from previous + 1 to count: 8 and 12 give "9 - 12". A count below the start
    // is raised to it, so 8 and 0 give "9 - 9". With a single label on the page only one number is
    // shown. The field first is the expected output flag, true in the rows where previous is 0.
    struct TCase {
        int sideCount;
        bool header, twoFaces;
        int currentSide, face, count, previous, onPage;
        const char* text;
        bool first;
    };
    const TCase cases[] = {
        {1, false, false, 1, 0, 12, 8, 4, "9 - 12", false},
        {1, false, false, 1, 0, 4, 0, 4, "1 - 4", true},
        {1, false, false, 1, 0, 0, 8, 4, "9 - 9", false},
        {1, false, true, 1, 1, 12, 8, 4, "9 - 12 (2/2)", false},
        {1, false, false, 1, 0, 1, 0, 1, "1", true},
        {1, false, true, 1, 0, 1, 0, 1, "1 (1/2)", true},
        {2, false, false, 2, 0, 3, 2, 1, "3 (2)", false},
        {1, true, true, 1, 0, 1, 0, 1, "1 (1) (1/2)", true},  // the header label of the job
    };
    for (const TCase& c : cases) {
        // All five settings are written for each row, so no row depends on the one before it.
        label->Settings.SideCount = c.sideCount;
        label->Settings.LeadingSide = c.header;
        label->Settings.TwoFaceMode = c.twoFaces;
        label->Settings.CurrentSide = c.currentSide;
        label->Settings.CurrentFace = c.face;
        TProduction run(label.get(), 2, &params);
        // The states must be allocated before state 0 can be set. The header row shows the side
        // number although its side count is 1.
        run.AllocLabelStates(1);
        run.SetLabelState(0, c.header ? LabelStateHeader : LabelStateData);
        // Starts with the opposite of the expected value, so a StepText that left the flag alone
        // would be caught.
        bool first = !c.first;
        EXPECT_EQ(TSimulateDialog::StepText(label->Settings, &run, c.count, c.previous, c.onPage, first), c.text);
        EXPECT_EQ(first, c.first) << c.text;
    }
}

TEST_F(Simulation, WindowButtonsSetPrintStateAndTheTimerSteps)
{
    // The field result is what Execute returns, and printState is what the button leaves in the
    // request for the caller to act on: 0 for a step, 1 for a stop, 2 for going back to the dialog
    // and 3 for printing what is shown.
    struct TCase {
        int command;
        int result;
        int32_t printState;
    };
    const TCase cases[] = {{Next, Next, 0},
                           {Previous, Previous, 0},
                           {TSimulateDialog::IdBackToDialog, 204, 2},
                           {TSimulateDialog::IdPrintShown, 205, 3},
                           {IDCANCEL, IDCANCEL, 1}};
    TProduction run(label.get(), 2, &params);
    run.AllocLabelStates(4);
    run.TotalPositions = 10;
    run.PositionsFilled = 10;
    params.Quantity = 12;
    uint8_t automatic = 0;
    TSimulatePosition position;
    for (const TCase& c : cases) {
        TDialog::SetExecuteHook([&](TDialog& d) {
            // The command is sent as a message and not clicked, so it reaches the handler whatever
            // the state of the button.
            d.HandleMessage(WM_COMMAND, WPARAM(c.command), 0);
            return d.GetResult();
        });
        TSimulateDialog window(nullptr, &label->Settings, 1, 12, 8, 4, &params, &run, &automatic, &position, 2);
        EXPECT_EQ(window.Execute(), c.result);
        EXPECT_EQ(params.PrintState, c.printState) << c.command;
    }

    // On the last step Next and Automatic are off; a running automatic
    // stepping still steps with its timer, and a late tick changes nothing.
    automatic = 1;
    bool nextEnabled = true, automaticEnabled = true, late = false;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& w = dynamic_cast<TSimulateDialog&>(d);
        nextEnabled = w.GetDlgItem(Next)->IsWindowEnabled();
        automaticEnabled = w.GetDlgItem(TSimulateDialog::IdAutomatic)->IsWindowEnabled();
        EXPECT_TRUE(w.IsAutomaticRunning());
        // A tick with another timer's id must leave the result alone. The window's own tick, sent
        // next, must act like Next.
        w.HandleMessage(WM_TIMER, WPARAM(w.GetTimerId() + 1), 0);
        late = w.GetResult() == Next;
        w.HandleMessage(WM_TIMER, WPARAM(w.GetTimerId()), 0);
        return w.GetResult();
    });
    TSimulateDialog last(nullptr, &label->Settings, 1, 12, 8, 4, &params, &run, &automatic, &position, 2);
    EXPECT_EQ(last.Execute(), Next);
    EXPECT_FALSE(nextEnabled);
    EXPECT_FALSE(automaticEnabled);
    EXPECT_FALSE(late);
    // The cancelled case above left 1 here, so 0 shows that a step writes the state anew.
    EXPECT_EQ(params.PrintState, 0);
    // The flag belongs to the caller and stays on, so the next window of the run would go on
    // stepping by itself.
    EXPECT_EQ(automatic, 1);
}

} // namespace

}  // namespace simulation_test
