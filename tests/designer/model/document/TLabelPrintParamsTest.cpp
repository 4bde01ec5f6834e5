// Store and recall state of a label, the data-source check of its objects
// and the turning of its pictures into embedded ones.
#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/label/TProductionParams.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/objects/TGraphics.h"

namespace t_label_print_params_test {

using namespace edittest;

namespace {

class PrintParams : public EditFixture {};

// Index -1 stands for no store location, since 0 is a valid index. PrepareRecallPrint has to
// answer false on a label whose recall mode was never set.
TEST_F(PrintParams, StoreAndRecallStartCleared)
{
    EXPECT_EQ(label->GetStoreRecallMode(), 0);
    EXPECT_EQ(label->GetRecallPrinting(), 0);
    EXPECT_EQ(label->GetPrintStoreState(), 0);
    EXPECT_EQ(label->GetStoreLocation(), -1);
    EXPECT_EQ(label->GetCurrentStoreLocation(), -1);
    EXPECT_EQ(label->GetEffectiveStoreLocationName(), "");
    EXPECT_FALSE(label->PrepareRecallPrint());
}

// A print that asks for a normal print of a recall label prints in its own
// mode and store state while it runs; the label keeps its own, before,
// during and after.
TEST_F(PrintParams, APrintsOwnRecallModeHoldsWhileItRunsAndTheLabelKeepsItsOwn)
{
    label->SetStoreRecallMode(1);
    label->Settings.PrintStoreState = 1;
    TProductionParams params;
    InitProductionParams(params);
    {
        // The address of params is kept, not a copy, so the two fields changed further down take
        // effect at once. The run has a block of its own because its end is part of the test:
        // after the closing brace the label answers for itself again.
        TProduction run(nullptr, nullptr, label.get(), 0, &params, nullptr);
        EXPECT_EQ(label->GetRecallPrinting(), 1);  // the label's own
        EXPECT_EQ(label->GetRunStoreState(), 1);
        params.RecallPrinting = 0;
        params.PrintStoreState = 0;
        EXPECT_EQ(label->GetRecallPrinting(), 0);
        EXPECT_EQ(label->GetRunStoreState(), 0);
        // GetOwnRecallPrinting looks past the run to the label's 1, while GetRecallPrinting
        // prefers the run's value, which is 0 at this point.
        EXPECT_EQ(label->GetOwnRecallPrinting(), 1);
        EXPECT_EQ(label->Settings.PrintStoreState, 1);
    }
    EXPECT_EQ(label->GetRecallPrinting(), 1);
    EXPECT_EQ(label->GetRunStoreState(), 1);
}

// storeMode and recallMode are what the two getters must answer after the call, with both modes
// having started at 1.
struct ModeCase {
    const char* name;
    bool store; // SetStoreRecallMode, else SetRecallMode
    unsigned mode;
    int storeMode, recallMode;
};

class RecallModes : public EditFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RecallModes, TakeOnlyZeroOrOne)
{
    const ModeCase& c = GetParam();
    // Both modes start at 1, so a 0 that is taken shows as a change, and a value out of range must
    // leave 1 behind. SetStoreRecallMode(0) clears both modes, while SetRecallMode(0) clears the
    // recall mode alone and the store mode stays 1.
    label->SetStoreRecallMode(1);
    if (c.store)
        label->SetStoreRecallMode(c.mode);
    else
        label->SetRecallMode(c.mode);
    EXPECT_EQ(label->GetStoreRecallMode(), c.storeMode);
    EXPECT_EQ(label->GetRecallPrinting(), c.recallMode);
}

// unsigned(-1) is the largest unsigned value. The lambda turns the case names into test names, so
// they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, RecallModes,
                         ::testing::Values(ModeCase{"StoreOff", true, 0, 0, 0}, ModeCase{"StoreTwo", true, 2, 1, 1},
                                           ModeCase{"StoreMinusOne", true, unsigned(-1), 1, 1},
                                           ModeCase{"RunOff", false, 0, 1, 0}, ModeCase{"RunTwo", false, 2, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintParams, TheRunsStoreLocationNameWinsWhileSet)
{
    label->SetStoreLocationName("Slot A");
    EXPECT_EQ(label->GetEffectiveStoreLocationName(), "Slot A");
    label->SetCurrentStoreLocationName("Slot B");
    EXPECT_EQ(label->GetEffectiveStoreLocationName(), "Slot B");
    // Drops the run's name and not the saved one, so Slot A shows through again. The saved name
    // goes with ClearSavedStoreLocationName.
    label->ClearStoreLocationName();
    EXPECT_EQ(label->GetEffectiveStoreLocationName(), "Slot A");
    label->ClearSavedStoreLocationName();
    EXPECT_EQ(label->GetEffectiveStoreLocationName(), "");
    // A name too long for its field is cut before the terminating zero.
    label->SetStoreLocationName(std::string(300, 'n'));
    // Of 300 characters 259 come back, which with the zero makes a field of 260.
    EXPECT_EQ(label->GetStoreLocationName(), std::string(259, 'n'));
    // The explicit length of 5 keeps the zero inside the string. Reading back ends at that zero,
    // so "cd" is lost.
    label->SetStoreLocationName(std::string("ab\0cd", 5));
    EXPECT_EQ(label->GetStoreLocationName(), "ab");
}

// An object whose data source check answers a given code.
class TCheckedObject : public TObject {
public:
    TCheckedObject(TLabel* label, int32_t id, int code) : TObject(label, id, 0, 0, 10 * id, 10), code_(code) {}
    int CanUseDataSource(int mode) override
    {
        asked.push_back(mode);
        return code_;
    }
    // Holds the mode of each call in order; an empty list proves that the check never reached this
    // object.
    std::vector<int> asked;

private:
    int code_;
};

// The objects are added as 3, 2, 1 and asked the other way round: 1 answers 0, 2 answers 1604 and
// ends the check, so 3 with its 1616 is not asked. A label without objects answers 0.
TEST_F(PrintParams, TheFirstRefusedDataSourceAnswers)
{
    EXPECT_EQ(label->CheckObjectsSupport(3), 0);
    auto* fine = new TCheckedObject(label.get(), 1, 0);
    auto* refused = new TCheckedObject(label.get(), 2, 1604);
    auto* later = new TCheckedObject(label.get(), 3, 1616);
    for (TObject* o : {static_cast<TObject*>(later), static_cast<TObject*>(refused), static_cast<TObject*>(fine)})
        label->AddObject(o, false);
    EXPECT_EQ(label->CheckObjectsSupport(3), 1604);
    EXPECT_EQ(fine->asked, std::vector<int>{3});
    EXPECT_TRUE(later->asked.empty());
}

TEST_F(PrintParams, PicturesBecomeEmbedded)
{
    auto* linked = new TGraphics(label.get(), 1);
    linked->FileName = TLumoContents("/tmp/a.bmp");
    auto* bound = new TGraphics(label.get(), 2);
    bound->FileName = TLumoContents("/tmp/b.bmp");
    label->AddObject(linked, false);
    label->AddObject(bound, false);
    TVar* source = AddVar(10001, VarPrompted);
    // The binding is what saves this picture's file name below; the unbound picture and the
    // background lose theirs.
    Bind(bound, source);
    TGraphics background(label.get(), 3);
    background.FileName = TLumoContents("/tmp/back.bmp");
    label->Background = &background;
    label->BackgroundPresent = true;

    label->ClearPictureContents();
    EXPECT_TRUE(linked->FileName.empty());
    EXPECT_EQ(bound->FileName.str(), "/tmp/b.bmp");
    EXPECT_TRUE(label->BackgroundEmbedded);
    EXPECT_TRUE(background.FileName.empty());
    // The background is a local object and the fixture's label outlives it, so the pointer has to
    // go before the test returns.
    label->Background = nullptr;
}

} // namespace

}  // namespace t_label_print_params_test
