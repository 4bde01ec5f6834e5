/*
 * Runs the wizard's dialog without a user and checks which command and file it reports. An execute
 * hook takes the place of the user: it gets the dialog inside Execute, works its controls and
 * returns the result. Without a hook Execute ends as cancelled. The hook is shared by all dialogs,
 * so the fixture removes it after each test; otherwise a later test would be answered by an old
 * one.
 */
#include "designer/wizards/TOpenWizard.h"

#include "platform/framework/TListBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

namespace {

class OpenWizard : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(OpenWizard, WithoutAnAnswerItIsCancelled)
{
    TOpenWizard wizard(nullptr, "IDSEC_OPENGENERAL", 7521, 1470, 1471, 1, 1536, 44, nullptr,
                       {"/labels/a.lbl"});
    EXPECT_EQ(wizard.GetCategory(), "IDSEC_OPENGENERAL");
    EXPECT_EQ(wizard.Execute(), IDCANCEL);
    EXPECT_EQ(wizard.GetChosenCommand(), 0u);
}

struct ChoiceCase {
    const char* name;
    int button;            // control clicked by the answer, 0 for none
    // The values -2 and -1 differ only in the hook: -1 leaves the list untouched, while -2 is
    // passed on as SetSelIndex(-1), which removes the selection.
    int listIndex;         // entry selected before OK; -1 leaves the first one selected, -2 clears
    int expectedResult;
    UINT expectedCommand;
    const char* expectedFile;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}


class OpenWizardChoice : public OpenWizard, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(OpenWizardChoice, AnswersTheChosenCommand)
{
    const ChoiceCase& c = GetParam();
    TDialog::SetExecuteHook([&c](TDialog& dialog) {
        if (c.listIndex != -1)
            static_cast<TListBox*>(dialog.GetDlgItem(TOpenWizard::IdRecentList))
                ->SetSelIndex(c.listIndex >= 0 ? c.listIndex : -1);
        if (c.button) {
            dialog.HandleMessage(WM_COMMAND, WPARAM(c.button), 0);
            // A click that sets no result of its own counts as OK, so the command and file checks
            // still decide the case.
            return dialog.GetResult() ? dialog.GetResult() : IDOK;
        }
        return IDOK;
    });
    TOpenWizard wizard(nullptr, "IDSEC_OPENGENERAL", 7521, 1470, 1471, 1, 1536, 44, nullptr,
                       {"/labels/newest.lbl", "/labels/older.lbl"});
    EXPECT_EQ(wizard.Execute(), c.expectedResult);
    // With the selection cleared, the hook's IDOK still comes out of Execute as IDCANCEL with
    // command 0: OK needs a chosen entry.
    EXPECT_EQ(wizard.GetChosenCommand(), c.expectedCommand);
    EXPECT_EQ(wizard.GetChosenFile(), c.expectedFile);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, OpenWizardChoice,
    ::testing::Values(ChoiceCase{"NewLabel", TOpenWizard::IdNewLabel, -1, IDOK, CM_FILENEW, ""},
                      ChoiceCase{"OpenLabel", TOpenWizard::IdOpenLabel, -1, IDOK, CM_FILEOPEN, ""},
                      ChoiceCase{"RecentButton", TOpenWizard::IdRecentFile, 1, IDOK, CM_OPENCHOSENFILE, "/labels/older.lbl"},
                      ChoiceCase{"OkTakesTheList", 0, 1, IDOK, CM_OPENCHOSENFILE, "/labels/older.lbl"},
                      ChoiceCase{"OkTakesTheNewestFirst", 0, -1, IDOK, CM_OPENCHOSENFILE, "/labels/newest.lbl"},
                      ChoiceCase{"OkWithoutChoice", 0, -2, IDCANCEL, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenWizard, RecentIndexOutsideTheListIsIgnored)
{
    TOpenWizard wizard(nullptr, "IDSEC_OPENGENERAL", 7521, 1470, 1471, 1, 1536, 44, nullptr, {"/a.lbl"});
    // The list has one file, so 0 is the only valid index; 1 is the first one past the end.
    EXPECT_FALSE(wizard.ChooseRecentFile(1));
    EXPECT_FALSE(wizard.ChooseRecentFile(-1));
    EXPECT_TRUE(wizard.ChooseRecentFile(0));
    EXPECT_EQ(wizard.GetChosenFile(), "/a.lbl");
}

} // namespace
