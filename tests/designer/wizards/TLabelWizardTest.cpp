/*
 * Checks how the label wizard turns the dialog's answer into its own result, and how it takes over
 * its table of pages. The execute hook answers in place of a user, so no dialog has to be
 * operated. The hook is shared by all dialogs, which is why the fixture removes it after each
 * test.
 */
#include "designer/wizards/TLabelWizard.h"

#include "tests/platform/framework/FrameworkTestSupport.h"

namespace {

class LabelWizard : public fwtest::FrameworkTest {
protected:
    // A hook left behind would answer for the noAnswer case, which relies on there being none.
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

struct AnswerCase {
    const char* name;
    bool hook;
    int answer;
    int result;
};

class LabelWizardAnswer : public LabelWizard, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LabelWizardAnswer, IsAcceptedOnlyByOk)
{
    const AnswerCase& c = GetParam();
    if (c.hook)
        TDialog::SetExecuteHook([&](TDialog&) { return c.answer; });
    const int pages[3] = {1450, 1451, 1452};
    TLabelWizard wizard(nullptr, nullptr, nullptr, pages, 3, true);
    EXPECT_TRUE(wizard.IsFirstSetup());
    EXPECT_EQ(wizard.GetPages(), (std::vector<int>{1450, 1451, 1452}));
    EXPECT_EQ(wizard.Execute(), c.result);
}

// Only IDOK gives Accepted; another button's code, here 7, counts as Cancelled, and so does a run
// without a hook.
INSTANTIATE_TEST_SUITE_P(Answers, LabelWizardAnswer,
                         ::testing::Values(AnswerCase{"ok", true, IDOK, TLabelWizard::Accepted},
                                           AnswerCase{"cancel", true, IDCANCEL, TLabelWizard::Cancelled},
                                           AnswerCase{"other", true, 7, TLabelWizard::Cancelled},
                                           AnswerCase{"noAnswer", false, 0, TLabelWizard::Cancelled}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelWizard, APageTableWithoutEntriesIsEmpty)
{
    // The count of 4 must not be trusted when the table is null, or the wizard would read through
    // a null pointer.
    TLabelWizard wizard(nullptr, nullptr, nullptr, nullptr, 4);
    EXPECT_TRUE(wizard.GetPages().empty());
    EXPECT_FALSE(wizard.IsFirstSetup());
}

} // namespace
