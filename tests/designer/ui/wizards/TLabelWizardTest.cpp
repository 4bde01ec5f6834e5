/*
 * Runs TLabelWizard through its answers, its page table, the moves between its pages, the checks
 * behind Finish and the usage flags it saves. Some tests call Execute, where a hook set on TDialog
 * takes the place of the user; others call Create and press the buttons by calling their handlers.
 * The hook and the DeskTop flags are shared by the whole process, so the fixture puts them back
 * after each test. A small subclass that refuses on demand shows when the wizard consults its
 * overridable steps.
 */
#include "designer/ui/wizards/TLabelWizard.h"

#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TControl.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

namespace t_label_wizard_test {

namespace {

class LabelWizard : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        // The hooks below capture locals of a test by reference, so one left installed would read
        // dead variables in the next dialog that runs.
        TDialog::SetExecuteHook(nullptr);
        DeskTop.WizardUsageFlags = DefaultWizardUsage;
        DeskTop.NewLabelWizardSwitch = true;
        FrameworkTest::TearDown();
    }
};

struct AnswerCase {
    const char* name;
    // False installs no hook, so the wizard gets no answer at all and the answer field goes
    // unread.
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

// Execute maps the raw dialog answer to its own results: IDOK becomes Accepted, while IDCANCEL, an
// unknown 7 and no answer at all end as Cancelled.
INSTANTIATE_TEST_SUITE_P(Answers, LabelWizardAnswer,
                         ::testing::Values(AnswerCase{"ok", true, IDOK, TLabelWizard::Accepted},
                                           AnswerCase{"cancel", true, IDCANCEL, TLabelWizard::Cancelled},
                                           AnswerCase{"other", true, 7, TLabelWizard::Cancelled},
                                           AnswerCase{"noAnswer", false, 0, TLabelWizard::Cancelled}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelWizard, APageTableWithoutEntriesIsEmpty)
{
    // The count claims 4 entries but the table is null, so the count must not lead to a read
    // through the pointer. Leaving out the last argument makes this a wizard that is not a first
    // setup.
    TLabelWizard wizard(nullptr, nullptr, nullptr, nullptr, 4);
    EXPECT_TRUE(wizard.GetPages().empty());
    EXPECT_FALSE(wizard.IsFirstSetup());
}

// Refuses to leave the stock page once, and Finish while asked to.
class TStockRefusingWizard : public TLabelWizard {
public:
    TStockRefusingWizard() : TLabelWizard(nullptr, nullptr, nullptr) {}
    // The value before the increment is compared: the first call tests 0 > 0 and refuses, the
    // second tests 1 > 0 and lets the page go.
    bool LeaveStockPage() override { return leaves++ > 0; }
    bool CheckSetup() override
    {
        ++checks;
        return acceptFinish;
    }
    int leaves = 0;
    int checks = 0;
    bool acceptFinish = false;
};

TEST_F(LabelWizard, PagesGoOneByOneAndThePreviewFollowsThem)
{
    TStockRefusingWizard wizard;
    ASSERT_TRUE(wizard.Create());
    auto* preview = wizard.GetDlgItem(TLabelWizard::IdPreview);
    // isHidden asks about the widget itself; isVisible would also be false whenever its window is
    // not on screen.
    const auto hidden = [&] { return preview->GetWidget()->isHidden(); };
    EXPECT_EQ(wizard.CurrentPage, 0);
    EXPECT_TRUE(hidden());
    wizard.PrevClicked();
    EXPECT_EQ(wizard.CurrentPage, 0) << "no page before the printer page";
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 1);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(preview->Attr.X, wizard.GetStockPreviewPlace().left) << "in the stock preview's place";
    EXPECT_TRUE(wizard.GetDlgItem(TLabelWizard::IdStockPreview)->GetWidget()->isHidden());
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 1) << "the stock page refused to be left";
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 2);
    EXPECT_TRUE(hidden());
    // Two steps at once, from page 2 over page 3 to page 4, the last one.
    wizard.NextClicked();
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 4);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(preview->Attr.Y, wizard.GetPreviewPlace().top) << "back in its own place";
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 4) << "no page after the label page";
}

TEST_F(LabelWizard, FinishRunsTheSetupChecksOnEveryPage)
{
    TStockRefusingWizard wizard;
    int tries = 0;
    // The hook plays the modal loop. Its steps run on the first call only, and a later call just
    // hands back the result reached so far.
    TDialog::SetExecuteHook([&](TDialog&) {
        if (++tries == 1) {
            // Remembering the result before the click shows a refusal as "nothing changed",
            // without assuming which value means open.
            const int open = wizard.GetResult();
            wizard.FinishClicked(); // refused by the checks: stays open
            EXPECT_EQ(wizard.GetResult(), open);
            EXPECT_EQ(wizard.checks, 1);
            wizard.acceptFinish = true;
            wizard.FinishClicked();
        }
        return wizard.GetResult();
    });
    EXPECT_EQ(wizard.Execute(), TLabelWizard::Accepted);
    // One check for the refused click and one for the accepted one; the bound is open upwards
    // because further checks while closing would do no harm.
    EXPECT_GE(wizard.checks, 2);
    EXPECT_EQ(wizard.CurrentPage, 0) << "finished on the first page";
}

struct UsageCase {
    const char* name;
    bool newLabel;
    bool checked;
    int32_t flags;
    bool newLabelSwitch;
};

class LabelWizardUsage : public LabelWizard, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(LabelWizardUsage, TheUsageBoxSetsTheBitOfItsLabel)
{
    const UsageCase& c = GetParam();
    // All three bits start set, so a case shows both that its own bit is cleared and that the
    // others survive.
    DeskTop.WizardUsageFlags = WizardNewLabel | WizardLabelSetup | WizardText;
    DeskTop.NewLabelWizardSwitch = true;
    TLabelWizard wizard(nullptr, nullptr, nullptr, nullptr, 0, c.newLabel);
    ASSERT_TRUE(wizard.Create());
    wizard.UsageCheckBox->SetCheck(c.checked ? BF_CHECKED : BF_UNCHECKED);
    wizard.SaveUsage();
    EXPECT_EQ(DeskTop.WizardUsageFlags, c.flags);
    EXPECT_EQ(DeskTop.NewLabelWizardSwitch, c.newLabelSwitch);
}

// A checked box means "not again" and clears a bit. For a new label that is WizardNewLabel, and
// NewLabelWizardSwitch goes false with it; for an existing label it is WizardLabelSetup, and the
// switch stays true.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelWizardUsage,
    ::testing::Values(UsageCase{"newLabelNotAgain", true, true, WizardLabelSetup | WizardText, false},
                      UsageCase{"newLabelAgain", true, false, WizardNewLabel | WizardLabelSetup | WizardText, true},
                      UsageCase{"existingNotAgain", false, true, WizardNewLabel | WizardText, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace t_label_wizard_test
