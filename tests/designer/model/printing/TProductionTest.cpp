// The production run: start checks, label states of every page, runs of
// copies, batches, cuts, the page record's words, the end of the data,
// values put into objects, and the variable state file at the end.
#include "designer/model/printing/TProduction.h"

#include "tests/designer/PrinterTestSupport.h"
#include "tests/designer/VarTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/variables/TPromptVar.h"
#include "drivers/DriverInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace t_production_test {

using vartest::TTestObject;

namespace {

// Runs a TProduction page by page on a label built in memory and compares what comes out with
// strings and numbers worked out by hand. Prompt and Bind give the label variables and objects,
// StartRun creates and starts the run, and Next turns one PreparePage call into a TPage with
// states, values and page record words, while All repeats this until the run is done. The run is
// handed the addresses of the fixture's label, params and record, so a test makes its settings
// before StartRun and reads the record after a page is prepared.
struct TPage {
    int result = 0;
    std::string states;              // one digit per position
    std::vector<std::string> values; // the watched variable per position
    int copies = 0;
    int parameter = 0;
    int interval = 0;
};

class Production : public printertest::PrinterTest {
protected:
    // The desktop flags are globals shared by the tests of the program, and some tests here switch
    // one on, so each test starts by setting them to false. The base SetUp goes first because the
    // label and its printer build on what it prepares.
    void SetUp() override
    {
        PrinterTest::SetUp();
        clock.Install();
        label = vartest::LabelWithGlobalFormats();
        label->SetLabelSize(5000, 3000);
        label->Settings.LabelCount = {1, 1};
        DeskTop.VariableExportMode = false;
        DeskTop.SingleLabelPrinting = false;
        DeskTop.ExportingToPrinter = false;
    }
    // The order matters: the run was given pointers to the label and its printer, so it goes
    // first, and the label goes before the global formats it was built with are cleared.
    void TearDown() override
    {
        run.reset();
        label.reset();
        GlobalFormats.clear();
        // The clock is a member that dies with the fixture, so the global clock source is cleared
        // while the object still exists.
        SetClockSource(nullptr);
        PrinterTest::TearDown();
    }

    // A prompted variable with an offered default (a counter with step).
    TPromptVar* Prompt(int32_t id, const char* name, const char* value, int increment = IncrementNone,
                       int count = 1)
    {
        // The label's list receives the raw pointer at the end, and the test keeps its copy just
        // to change settings or to watch the value.
        auto* v = new TPromptVar(label.get(), id);
        v->InputType = VarPrompted;
        v->LongName = name;
        v->DefaultType = DefaultOffered;
        v->DefaultValue = TLumoContents(value);
        // Value and DefaultValue start out equal, so a run that changes one of them can be told
        // apart afterwards, as the state file tests do with the default.
        v->Value = TLumoContents(value);
        v->IncrementType = increment;
        v->Count = count;
        v->UpdateFormat();
        label->GetVariables().Add(v);
        return v;
    }
    TTestObject* Bind(TVar* v)
    {
        auto* object = new TTestObject(label.get(), ObjectText, v);
        // This rectangle lies well inside the 5000 by 3000 label of SetUp, so no object is marked
        // as outside unless a test moves it.
        object->Rect = RECT{100, 100, 1000, 500};
        label->AddObject(object, false);
        return object;
    }
    // Binds the label to the virtual printer with these profile values and
    // reads the driver's records.
    void UseVirtualPrinter(const std::map<std::string, std::string>& values)
    {
        // The profile values are written before the label binds to the printer and ReadPrinterInfo
        // reads the records. A value written later would not be in what the run sees.
        ASSERT_TRUE(InstallVirtualLabelPrinter("Line"));
        for (const auto& [name, value] : values)
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Line", name, value));
        ASSERT_TRUE(label->GetPrinter().Bind("Line"));
        label->GetSVisor().AttachPrinter(&label->GetPrinter());
        ASSERT_TRUE(label->GetSVisor().IsAttached());
        label->GetSVisor().ReadPrinterInfo(&label->GetPrinter(), nullptr, true);
    }
    // Calling this again replaces the run but keeps params and record as the last run left them,
    // so a test that starts twice resets the params it cares about.
    void StartRun(int mode = 1)
    {
        run = std::make_unique<TProduction>(nullptr, &label->GetPrinter(), label.get(), mode, &params, &record);
        run->Start();
    }
    // One variable object serves the whole page, so its value has to be read right after
    // UpdateObjects for that position and before the next one. With the counter test's first page
    // this gives 007, 007 and 008 from the same variable.
    TPage Next(bool first, TVar* watch = nullptr)
    {
        TPage page;
        page.result = run->PreparePage(first);
        for (int i = 0; i < run->LabelsPerPage; ++i) {
            int state = 0;
            run->GetLabelState(i, state);
            // The state becomes one digit; the tests expect 0 for an empty position, 1 for a
            // label, 2 for a header and 3 for a trailer.
            page.states += char('0' + state);
            // An empty position adds a state but no value, so values can be shorter than states:
            // the page "100" holds a single value. After a failed PreparePage the states are still
            // noted, but no objects are updated.
            if (page.result < 0 || state == LabelStateEmpty)
                continue;
            EXPECT_EQ(run->UpdateObjects(i), 0);
            if (watch)
                page.values.push_back(watch->Value.narrow());
        }
        // PreparePage fills the shared record anew for a page, so its words are copied here before
        // the next call changes them.
        page.copies = record.Copies;
        page.parameter = record.CutterParameter;
        page.interval = record.CutInterval;
        return page;
    }
    // Every page until the data ends or the requested labels are done.
    std::vector<TPage> All(TVar* watch = nullptr, int limit = 40)
    {
        std::vector<TPage> pages;
        bool first = true;
        // The limit keeps a run that never reports its end from looping forever, which matters for
        // the unlimited quantities.
        while (int(pages.size()) < limit) {
            pages.push_back(Next(first, watch));
            first = false;
            // The page with the non-zero result is already in the list, so a test can check the
            // reason for the stop on the last entry.
            if (pages.back().result != 0)
                break;
            // The printout clears the pending end after its page.
            const bool done = run->Produced >= run->Requested && !run->TrailerPending && !run->UseCurrentData;
            run->EndPending = false;
            // Reaching the requested count ends the loop for ProdKind 0 alone; other kinds go on
            // until PreparePage reports the end of the data. A pending trailer or data still to be
            // repeated also keeps done false, so a trailer after the last label gets its page.
            if (done && params.ProdKind == 0)
                break;
        }
        return pages;
    }
    // Joins the pages with '|', so 10 labels at four a page read "1111|1111|1100".
    static std::string States(const std::vector<TPage>& pages)
    {
        std::string s;
        for (const TPage& p : pages)
            s += (s.empty() ? "" : "|") + p.states;
        return s;
    }

    vartest::TTestClock clock;
    std::unique_ptr<TLabel> label;
    // The run also writes here: a skip count, for example, moves from SkipLabels to
    // FirstPageSkipLabels.
    TProductionParams params;
    PrintoutPageRecord record;
    // Declared last, so that it is destroyed before the label, params and record it was given.
    std::unique_ptr<TProduction> run;
};

// ---------------------------------------------------------------- pages and copies

struct CopiesCase {
    const char* what;
    int across, down, quantity, skip;
    // When true, full pages with the same contents are merged into one record with a higher copy
    // count.
    bool deviceCopies;
    const char* states;
    // The expected Copies word of each page record, which counts labels and not sheets: a full
    // page of four gives 4.
    std::vector<int> copies;
    int produced;
};

class PageCopies : public Production, public ::testing::WithParamInterface<CopiesCase> {};

// Ten labels at four a page give records of 4, 4 and 2. With device copies the two full pages
// become one record of 8, and the partly filled page stays a record of its own. Skipping three
// positions leaves one label on the first page and four on the second.
TEST_P(PageCopies, FillsPositionsAndSendsIdenticalLabelsAsCopies)
{
    const CopiesCase& c = GetParam();
    label->Settings.LabelCount = {c.across, c.down};
    label->Settings.EnableCopies = c.deviceCopies;
    // The variable has no increment, so all labels are identical, which is the condition for
    // sending them as copies.
    Bind(Prompt(1, "Name", "Fixed"));
    params.Quantity = c.quantity;
    params.SkipLabels = c.skip;
    StartRun();
    const std::vector<TPage> pages = All();
    EXPECT_EQ(States(pages), c.states) << c.what;
    std::vector<int> copies;
    for (const TPage& p : pages)
        copies.push_back(p.copies);
    EXPECT_EQ(copies, c.copies) << c.what;
    EXPECT_EQ(run->Produced, c.produced) << c.what;
    // After the run the skip count has been moved to the first page's field, so the same params no
    // longer ask for a skip.
    if (c.skip) {
        EXPECT_EQ(params.SkipLabels, 0);
        EXPECT_EQ(params.FirstPageSkipLabels, c.skip);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageCopies,
    ::testing::Values(CopiesCase{"four a page, no driver copies", 2, 2, 10, 0, false, "1111|1111|1100", {4, 4, 2}, 10},
                      CopiesCase{"four a page, device copies", 2, 2, 10, 0, true, "1111|1100", {8, 2}, 10},
                      CopiesCase{"skipped positions", 2, 2, 5, 3, false, "0001|1111", {1, 4}, 5},
                      CopiesCase{"one a page", 1, 1, 3, 0, false, "1|1|1", {1, 1, 1}, 3}));

// A MaxCopies of 10 allows 9 copies in a record, so 25 labels split into 9, 9 and 7. Produced
// still has to reach the full 25.
TEST_F(Production, GreatestCopiesCapARecordOneBelowTheLimit)
{
    UseVirtualPrinter({{"MaxCopies", "10"}});
    Bind(Prompt(1, "Name", "Fixed"));
    params.Quantity = 25;
    StartRun();
    const std::vector<TPage> pages = All();
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages[0].copies, 9);
    EXPECT_EQ(pages[1].copies, 9);
    EXPECT_EQ(pages[2].copies, 7);
    EXPECT_EQ(run->Produced, 25);
}

// A counter is checked position by position against values worked out by
// hand: three a page, seven labels, stepping every two labels; printed
// ahead of the printout, stepped by it, and simulated.
struct CounterCase {
    const char* what;
    int mode;
    // Set on the printer before the run starts; it selects whether the run steps the counter ahead
    // or leaves this to the printout.
    bool printing;
};

class CounterRun : public Production, public ::testing::WithParamInterface<CounterCase> {};

// The serial starts at 007 and steps after two labels, so the seven labels are 007, 007, 008, 008,
// 009, 009 and 010. The pair of 008 is split over the first two pages, which shows that the count
// carries on across a page break, and the leading zeros stay.
TEST_P(CounterRun, MatchesTheHandComputedValues)
{
    const CounterCase& c = GetParam();
    label->Settings.LabelCount = {3, 1};
    label->GetPrinter().SetPrinting(c.printing);
    TPromptVar* counter = Prompt(1, "Serial", "007", IncrementUp, 2);
    counter->DefaultType = DefaultFixed;
    Bind(counter);
    params.Quantity = 7;
    StartRun(c.mode);
    const std::vector<TPage> pages = All(counter);
    // Switched back before the first ASSERT, because a failing ASSERT leaves the test at once and
    // the printer would stay in its printing state.
    label->GetPrinter().SetPrinting(false);
    ASSERT_EQ(pages.size(), 3u) << c.what;
    EXPECT_EQ(States(pages), "111|111|100") << c.what;
    EXPECT_EQ(pages[0].values, (std::vector<std::string>{"007", "007", "008"})) << c.what;
    EXPECT_EQ(pages[1].values, (std::vector<std::string>{"008", "009", "009"})) << c.what;
    EXPECT_EQ(pages[2].values, (std::vector<std::string>{"010"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CounterRun,
                         ::testing::Values(CounterCase{"stepped ahead", 1, false},
                                           CounterCase{"stepped by the printout", 1, true},
                                           CounterCase{"simulated", 2, false}));

// ---------------------------------------------------------------- start checks

TEST_F(Production, APromptedVariableWithoutValueStopsThePrint)
{
    // The default is merely offered, so in mode 0 the variable still counts as unanswered:
    // PreparePage gives -1 and one message box appears.
    Bind(Prompt(1, "Lot", "x"));
    StartRun(0);
    EXPECT_EQ(run->PreparePage(true), -1);
    EXPECT_EQ(boxes.size(), 1u);

    // A later label set, or a variable export, does not ask again.
    boxes.clear();
    params.LabelSetPhase = 2;
    StartRun(0);
    EXPECT_EQ(run->PreparePage(true), 0);
    // The phase goes back to 0 so that the export mode alone has to suppress the question in the
    // next run.
    params.LabelSetPhase = 0;
    DeskTop.VariableExportMode = true;
    StartRun(0);
    EXPECT_EQ(run->PreparePage(true), 0);
    DeskTop.VariableExportMode = false;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Production, ARefusedBindingFailsTheStartAndTheJob)
{
    class TRefusing : public TTestObject {
    public:
        using TTestObject::TTestObject;
        // Refusing the variable makes Start itself fail, before a page is prepared.
        bool BindVariable(TVar*, bool) override { return false; }
    };
    TVar* v = Prompt(1, "Name", "A");
    label->AddObject(new TRefusing(label.get(), ObjectText, v), false);
    StartRun();
    // The failure shows in four places that must agree: Started stays false, the printer carries
    // the error and is aborted, and the user sees exactly one message.
    EXPECT_FALSE(run->Started);
    EXPECT_EQ(label->GetPrinter().GetError(), ProductionStartFailed);
    EXPECT_TRUE(label->GetPrinter().IsAborted());
    EXPECT_EQ(boxes.size(), 1u);
}

// ---------------------------------------------------------------- header, trailer, batches, cuts

TEST_F(Production, AHeaderStartsTheJobAndTheNextLabelRepeatsItsData)
{
    label->Settings.LeadingSide = true;
    TPromptVar* counter = Prompt(1, "Serial", "1", IncrementUp);
    Bind(counter);
    params.Quantity = 3;
    StartRun();
    const std::vector<TPage> pages = All(counter);
    EXPECT_EQ(States(pages), "2|1|1|1");
    std::vector<std::string> values;
    for (const TPage& p : pages)
        values.push_back(p.values[0]);
    // The header takes the first value without using it up: it shows 1, the first label shows 1
    // again, and 2 and 3 follow. The header does not count towards the quantity of 3, so four
    // pages come out.
    EXPECT_EQ(values, (std::vector<std::string>{"1", "1", "2", "3"}));
}

struct BatchCase {
    const char* what;
    int across, down;
    bool newPageAfterBatch;
    const char* states;
};

class Batches : public Production, public ::testing::WithParamInterface<BatchCase> {};

// At four a page, page two of "1111|1311|1113" holds label 5, the first trailer and labels 6 and
// 7, and page three holds labels 8 to 10 and the second trailer. Trailers take up positions but
// are not counted among the 10 labels.
TEST_P(Batches, EveryFiveLabelsEndWithATrailer)
{
    const BatchCase& c = GetParam();
    label->Settings.TrailingSide = true;
    label->Settings.ProductionMode = 1;
    label->Settings.ProductionCount = 5;
    label->Settings.Aux17Flag2 = c.newPageAfterBatch;
    label->Settings.LabelCount = {c.across, c.down};
    Bind(Prompt(1, "Name", "A"));
    params.Quantity = 10;
    StartRun();
    EXPECT_EQ(States(All()), c.states) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Batches,
    ::testing::Values(BatchCase{"one a page", 1, 1, false, "1|1|1|1|1|3|1|1|1|1|1|3"},
                      BatchCase{"four a page", 2, 2, false, "1111|1311|1113"},
                      // The batch's last label empties the rest of its page;
                      // the trailer opens the next one.
                      BatchCase{"four a page, new page after a batch", 2, 2, true, "1111|1000|3111|1100|3000"}));

struct CutCase {
    const char* what;
    // Option records as the driver lists them. The third part of the matching record is the number
    // that must appear as the page's parameter.
    const char* options;
    int cutMode, cutEvery;
    int copies, parameter, interval;
};

class Cuts : public Production, public ::testing::WithParamInterface<CutCase> {};

// An interval of 10 ends the first record at 10 of the 25 labels. With 0, -3 or cut mode 0 the
// record runs to the job's end, so copies and interval are both 25. If the driver lists no cutter,
// parameter and interval are 0, yet the record is still split at 10.
TEST_P(Cuts, TheFirstPageCarriesTheCutterWords)
{
    const CutCase& c = GetParam();
    UseVirtualPrinter({{"Options", c.options}});
    label->Settings.CutterOn = 1;
    label->Settings.CutMode = c.cutMode;
    label->Settings.CutInterval = c.cutEvery;
    Bind(Prompt(1, "Name", "A"));
    params.Quantity = 25;
    StartRun();
    const TPage page = Next(true);
    EXPECT_EQ(page.result, 0) << c.what;
    EXPECT_EQ(page.copies, c.copies) << c.what;
    EXPECT_EQ(page.parameter, c.parameter) << c.what;
    EXPECT_EQ(page.interval, c.interval) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cuts,
    ::testing::Values(CutCase{"every ten labels", "Cutter|0|306|0|0", 1, 10, 10, 306, 10},
                      CutCase{"an interval of 0 is no interval", "Cutter|0|306|0|0", 1, 0, 25, 306, 25},
                      CutCase{"a negative interval is no interval", "Cutter|0|306|0|0", 1, -3, 25, 306, 25},
                      CutCase{"the driver lists no cutter", "Batch|0|307|0|0", 1, 10, 10, 0, 0},
                      CutCase{"cut at the job's end", "Cutter|0|306|0|0", 0, 10, 25, 306, 25}));

TEST_F(Production, AHeaderPageCarriesTheHeaderFeature)
{
    UseVirtualPrinter({{"Options", "Head|0|420|0|0;Cutter|0|306|0|0"}});
    label->Settings.LeadingSide = true;
    label->Settings.LeadingSideItem = 420;
    // The cutter is on as well, so the test shows that the header's own number 420 takes the place
    // of the cutter's 306 on the header page.
    label->Settings.CutterOn = 1;
    Bind(Prompt(1, "Name", "A"));
    params.Quantity = 2;
    StartRun();
    const TPage first = Next(true);
    EXPECT_EQ(first.states, "2");
    EXPECT_EQ(first.parameter, 420);
    EXPECT_EQ(first.interval, 1);
    // A header feature the driver does not list sends nothing.
    label->Settings.LeadingSideItem = 421;
    StartRun();
    const TPage missing = Next(true);
    // A missing header feature does not fall back to the cutter's number, although the cutter is
    // on and listed.
    EXPECT_EQ(missing.parameter, 0);
    EXPECT_EQ(missing.interval, 0);
}

// ---------------------------------------------------------------- the end of the data

TEST_F(Production, ALaterLabelSetReplaysStoredValuesUntilTheyRunOut)
{
    TPromptVar* lot = Prompt(1, "Lot", "z");
    lot->Lifetime = 1; // every label is a record of its own
    lot->ValueList = {TLumoContents("a"), TLumoContents("b")};
    Bind(lot);
    // With this kind and an unlimited quantity the count cannot end the run, so it has to end when
    // the stored values are used up.
    params.ProdKind = 1;
    params.UnlimitedQuantity = 1;
    params.LabelSetPhase = 2;
    params.NumberOfLabelSets = 2;
    params.CurrentLabelSet = 2;
    StartRun();
    const std::vector<TPage> pages = All(lot, 10);
    // The current value z comes first, then a and b from the list. The fourth entry is no printed
    // page but the result that reports the end of the data.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].values, (std::vector<std::string>{"z"}));
    EXPECT_EQ(pages[1].values, (std::vector<std::string>{"a"}));
    EXPECT_EQ(pages[2].values, (std::vector<std::string>{"b"}));
    EXPECT_EQ(pages[3].result, ProductionNoData);
}

TEST_F(Production, AQuantityVariableThatIsNotAPositiveNumberGivesNoLabels)
{
    for (const char* value : {"many", "-4", ""}) {
        // The label lives on through the loop, so the previous round's variables and objects are
        // removed before new ones with the same IDs are added.
        label->GetVariables().Clear();
        while (!label->GetObjects().empty())
            label->RemoveObject(label->GetObjects().front(), true);
        TPromptVar* quantity = Prompt(1, "Count", value);
        quantity->VarQuantity = true;
        Bind(Prompt(2, "Name", "A"));
        // With ProdKind 2 and a Quantity of 0 the number of labels comes from the variable marked
        // VarQuantity.
        params.ProdKind = 2;
        params.Quantity = 0;
        StartRun();
        EXPECT_EQ(run->PreparePage(true), ProductionNoData) << value;
    }
}

// ---------------------------------------------------------------- object values

TEST_F(Production, UpdateObjectsMarksPrinterCountersAndInvalidElements)
{
    TPromptVar* counter = Prompt(1, "Serial", "1", IncrementUp, 3);
    TTestObject* counted = Bind(counter);
    TTestObject* outside = Bind(counter);
    // The right edge at 6000 lies beyond the label's width of 5000, so this object must end in the
    // error state.
    outside->Rect = RECT{4000, 100, 6000, 500};
    TTestObject* wide = Bind(counter);
    // This one also sticks out, at the left by 100, but its type is one that UpdateObjects does
    // not mark.
    wide->Rect = RECT{-100, 100, 500, 500};
    wide->Type = ObjectText320;
    TTestObject* element = Bind(counter);
    element->Rect = RECT{4000, 100, 6000, 500};
    // Just as far outside as the second object, but a state of not printed set beforehand must
    // survive and not turn into an error.
    element->State = ObjectStateNotPrinted;
    params.nCopies = 2;
    params.Quantity = 1;
    StartRun();
    // (kept by the printer from here on; the start's check would switch it
    // off on a printer without counters)
    counted->PrinterSideVariable = true;
    ASSERT_EQ(run->PreparePage(true), 0);
    ASSERT_EQ(run->UpdateObjects(0), 0);
    EXPECT_EQ(counted->PrinterCounter, 1);
    // The counter lasts 3 labels and nCopies is 2, which gives the expected 6.
    EXPECT_EQ(counted->CounterStart, 6);
    EXPECT_EQ(counted->CounterStep, 1);
    EXPECT_EQ(outside->State, ObjectStateError);
    EXPECT_EQ(wide->State, ObjectStateNormal);
    EXPECT_EQ(element->State, ObjectStateNotPrinted);
}

// The start's element check: a counter the printer cannot keep goes back to
// the run, which counts it; an element that prints only with a printer-kept
// counter stops a production but not a plain print.
TEST_F(Production, TheStartHandsCountersThePrinterCannotKeepBackToTheRun)
{
    struct Case {
        const char* what;
        uint16_t fontFlags;
        int mode;
        bool starts;
    };
    for (const Case& c : {Case{"plain text", 0x00, 1, true}, Case{"printer-only element, production", 0x20, 1, false},
                          Case{"printer-only element, mode 2", 0x20, 2, true}}) {
        label->GetVariables().Clear();
        while (!label->GetObjects().empty())
            label->RemoveObject(label->GetObjects().front(), true);
        TPromptVar* counter = Prompt(1, "Serial", "1", IncrementUp);
        auto* text = new TText(label.get(), 10, 100, 100);
        text->PrinterFontFlags = c.fontFlags;
        // Asks for the counter to be kept by the printer; Start then decides whether
        // PrinterSideVariable may stay on, and here it must be off in all three cases.
        text->PrinterVarDefault = true;
        text->Var = counter;
        text->VarId = counter->ID;
        label->AddObject(text, false);
        // The printer outlives the round, and its error is what tells below whether the start
        // succeeded, so the last round's error is cleared first.
        label->GetPrinter().SetError(0);
        StartRun(c.mode);
        EXPECT_FALSE(text->PrinterSideVariable) << c.what;
        EXPECT_EQ(label->GetPrinter().GetError() == 0, c.starts) << c.what;
        if (c.starts && c.mode == 1) {
            ASSERT_EQ(run->PreparePage(true), 0) << c.what;
            EXPECT_EQ(run->UpdateObjects(0), 0) << c.what;
        }
        // The run goes before the next round removes the variables and objects it works with.
        run.reset();
    }
}

TEST_F(Production, RecallPrintingRefreshesOnlyPrinterResidentObjectsAfterTheFirstRefresh)
{
    class TCounting : public TTestObject {
    public:
        using TTestObject::TTestObject;
        bool SetContents(const TLumoContents&, int, int) override
        {
            ++calls;
            return true;
        }
        int calls = 0;
    };
    TVar* v = Prompt(1, "Name", "A");
    // The last argument tells whether the object is printer resident, the one difference between
    // the two objects.
    auto* plain = new TCounting(label.get(), ObjectText, v, false);
    auto* resident = new TCounting(label.get(), ObjectText, v, true);
    label->AddObject(plain, false);
    label->AddObject(resident, false);
    label->Settings.LabelCount = {2, 1};
    label->SetRecallMode(1);
    params.Quantity = 2;
    StartRun();
    ASSERT_EQ(run->PreparePage(true), 0);
    run->UpdateObjects(0);
    run->UpdateObjects(1);
    // The first UpdateObjects refreshes both objects, the second just the resident one, hence 1
    // call against 2.
    EXPECT_EQ(plain->calls, 1);
    EXPECT_EQ(resident->calls, 2);
}

// ---------------------------------------------------------------- the variable state file

struct StateFileCase {
    const char* what;
    int mode;
    bool abort;
    int set, sets;
    bool written;
    // The variable's default expected after End when no file is written; the written case is
    // compared with A2 directly.
    const char* defaultValue;
};

class StateFile : public Production, public ::testing::WithParamInterface<StateFileCase> {};

// The three labels carry A1, A1 and A2, so A2 is the value to go on with. An aborted or simulated
// job leaves the default at A1. Before the last of two sets no file is written, but the default
// already moves to A2, so the next set can continue from it.
TEST_P(StateFile, IsWrittenAfterTheLastSetOfARealPrintOnly)
{
    const StateFileCase& c = GetParam();
    const std::string labelPath = testsupport::HomePath("labels/box.lbl");
    std::filesystem::create_directories(std::filesystem::path(labelPath).parent_path());
    label->SetFilePath(labelPath);
    TPromptVar* lot = Prompt(1, "Lot", "A1", IncrementUp, 2);
    lot->DefaultType = DefaultFixed;
    lot->DynamicValue = true;
    Bind(lot);
    params.Quantity = 3;
    params.CurrentLabelSet = c.set;
    params.NumberOfLabelSets = c.sets;
    StartRun(c.mode);
    All();
    // The abort comes after the pages and before End, because End is the step that decides whether
    // the values are kept.
    if (c.abort)
        label->GetPrinter().SetAbort();
    run->End();
    // The state file stands beside the label file, with the same name and the extension dvv.
    const std::string path = testsupport::HomePath("labels/box.dvv");
    ASSERT_EQ(std::filesystem::exists(path), c.written) << c.what;
    if (c.written) {
        // Three labels of a counter stepping every two: A2 after one label.
        EXPECT_EQ(testsupport::ReadFile(path), "Lot\tA2\t1\tA2\r\n") << c.what;
        EXPECT_EQ(lot->DefaultValue.narrow(), "A2");
    } else {
        EXPECT_EQ(lot->DefaultValue.narrow(), c.defaultValue) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFile,
                         ::testing::Values(StateFileCase{"a print", 1, false, 1, 1, true, "A2"},
                                           StateFileCase{"a simulation", 2, false, 1, 1, false, "A1"},
                                           StateFileCase{"an aborted job", 1, true, 1, 1, false, "A1"},
                                           StateFileCase{"before the last set", 1, false, 1, 2, false, "A2"}));

TEST_F(Production, AStateFileThatCannotBeWrittenLeavesWhatIsThereAndTheDefaults)
{
    // A folder stands where the file would go: it cannot be replaced.
    const std::string folder = testsupport::HomePath("blocked");
    std::filesystem::create_directories(folder + "/box.dvv");
    // A file inside keeps the folder from being removed as an empty one, and its text shows later
    // that nothing was touched.
    testsupport::WriteFile(folder + "/box.dvv/keep", "kept");
    label->SetFilePath(folder + "/box.lbl");
    TPromptVar* lot = Prompt(1, "Lot", "B7");
    lot->DefaultType = DefaultFixed;
    lot->DynamicValue = true;
    Bind(lot);
    StartRun();
    All();
    // A failed write must stay inside End: no exception reaches the caller and the default keeps
    // its value.
    EXPECT_NO_THROW(run->End());
    EXPECT_EQ(lot->DefaultValue.narrow(), "B7");
    EXPECT_EQ(testsupport::ReadFile(folder + "/box.dvv/keep"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/box.dvv"));

    // A label never saved has no file at all.
    label->SetFilePath("");
    StartRun();
    All();
    EXPECT_NO_THROW(run->End());
}

} // namespace

}  // namespace t_production_test
