// The export target list: the slot chosen (not the list row), OK without a
// choice, a double click, and damaged entries.
#include "designer/ui/wizards/TAdvancedExport.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <cstring>

namespace t_advanced_export_test {

namespace {

// Runs the export target dialog without a user: an execute hook stands in for the modal loop,
// works the list box and returns the closing command. The tests then compare the dialog's result,
// chosen slot and stored entries with what is expected.
class AdvancedExport : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook is static and its lambda holds references to the test's locals, so it must not
        // outlast the test.
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
    static TListBox* List(TDialog& d) { return static_cast<TListBox*>(d.GetDlgItem(TAdvancedExport::IdList)); }
};

struct PickCase {
    const char* name;
    int row; // row selected, -1 none
    bool doubleClick;
    int result;
    // Slot expected, compared only when the result is IDOK.
    int selection;
};

class AdvancedExportPick : public AdvancedExport, public ::testing::WithParamInterface<PickCase> {};

TEST_P(AdvancedExportPick, AnswersTheChosenSlot)
{
    const PickCase& c = GetParam();
    // Slot i starts at byte i * 64; the zero fill leaves slots 1, 3, 4, 6 and 7 empty, so rows 0,
    // 1, 2 stand for slots 0, 2, 5.
    char names[8 * 64] = {};
    std::strcpy(names + 0 * 64, "Flash");
    std::strcpy(names + 2 * 64, "Card");
    std::strcpy(names + 5 * 64, "Host");
    TAdvancedExport dialog(nullptr);
    dialog.SetItems(names, 8);
    int tries = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        // An OK without a choice keeps the dialog open and runs the hook again; cancelling then
        // ends the loop, hence IDCANCEL for row -1.
        if (++tries > 1)
            return IDCANCEL;
        EXPECT_EQ(List(d)->GetCount(), 3) << "empty slots are not shown";
        List(d)->SetSelIndex(c.row);
        if (c.doubleClick) {
            List(d)->Notify(LBN_DBLCLK);
            // The double click itself must have set this result.
            return d.GetResult();
        }
        return IDOK;
    });
    EXPECT_EQ(dialog.Execute(), c.result);
    if (c.result == IDOK)
        EXPECT_EQ(dialog.GetSelection(), c.selection);
}

INSTANTIATE_TEST_SUITE_P(Picks, AdvancedExportPick,
                         ::testing::Values(PickCase{"secondRowIsSlotTwo", 1, false, IDOK, 2},
                                           PickCase{"lastRowIsSlotFive", 2, false, IDOK, 5},
                                           PickCase{"doubleClick", 0, true, IDOK, 0},
                                           PickCase{"noChoiceStaysOpen", -1, false, IDCANCEL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvancedExport, DamagedEntriesAreCutAndCounted)
{
    char names[10 * 64];
    std::memset(names, 'x', sizeof names); // no closing zero anywhere
    TAdvancedExport dialog(nullptr);
    dialog.SetItems(names, 10);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::strlen(dialog.GetEntry(i)), 63u) << i;
    // Ten entries were offered, but only slots 0 to 7 are kept.
    EXPECT_STREQ(dialog.GetEntry(8), "");
    // A negative count empties the entries filled before.
    dialog.SetItems(names, -3);
    EXPECT_STREQ(dialog.GetEntry(0), "");
    dialog.SetItems(nullptr, 4);
    EXPECT_STREQ(dialog.GetEntry(0), "");
}

} // namespace

}  // namespace t_advanced_export_test
