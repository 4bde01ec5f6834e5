// The wizard base: page history through Next, Previous and skipped pages,
// the record read back from controls on several pages, the help topic per
// page; and the multi-page dialog's category list.
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "components/lgood/LGood.h"
#include "components/lgood/TMultiPage.h"
#include "components/lgood/TWizzard.h"
#include "platform/framework/TEdit.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/support/TestHome.h"

#include <cstring>
#include <string>
#include <vector>

namespace t_wizzard_test {

using namespace fwtest;

namespace {

// Pages are addressed by their index here and by their section name in GetParent. Page 2 differs
// in its last field, and the multi-page dialog lists it only in advanced mode.
const tagCATEGORYDEF TestPages[4] = {
    {0, "IDSEC_A", 0, {}, 0},
    {1, "IDSEC_B", 0, {}, 0},
    {2, "IDSEC_C", 0, {}, 1},
    {3, "IDSEC_D", 0, {}, 0},
};
// One entry per page, in the same order as TestPages: the string number of the heading, then that
// of the explanation. Page 3 has heading 16, which the history test checks.
const tagV3WIZSECTION TestSections[4] = {{10, 11, 0}, {12, 13, 0}, {14, 15, 0}, {16, 17, 0}};

// Lends the edit controls their text sizes. Its field order is not the order of the transfer, for
// which TRecordByCreation is used.
struct TXfer {
    char First[8];
    WORD Check;
    char Second[8];
};

// Skips page 2 when the check box on page 0 is set.
class TTestWizard : public TWizzard {
public:
    // The 500 is the base of the help topics: the page index is added to it, so page 1 asks for
    // 501 and page 3 for 503.
    TTestWizard() : TWizzard(nullptr, TestPages, TestSections, 4, nullptr, nullptr, 500, nullptr)
    {
        // Made on pages out of page order: the record follows creation order.
        Second = new TEdit(GetParent("idsec_d"), 102, sizeof(TXfer::Second));
        Skip2 = new TCheckBox(GetParent("IDSEC_A"), 101, "skip");
        First = new TEdit(GetParent("IDSEC_B"), 100, sizeof(TXfer::First));
        (void)First;
    }
    int GetNextPage(int page) override
    {
        // The check box is read at the moment page 1 is left, so it can still be changed until
        // then. On page 3 the answer is 4, past the end, and the wizard then has to stay where it
        // is.
        return page == 1 && Skip2->IsChecked() ? 3 : page + 1;
    }
    // Counts the calls in place of saving, which lets the tests see when the wizard ends.
    void SaveUsage() override { ++saved; }
    TEdit* Second;
    TCheckBox* Skip2;
    TEdit* First;
    int saved = 0;
};

// Must mirror the order in which the TTestWizard constructor creates its controls, and their
// sizes: 8 bytes of text, a 2-byte check state, 8 bytes of text. The WORD falls on offset 8, so no
// padding comes between the fields. Reordering the constructor without this struct would mix up
// the values.
struct TRecordByCreation {
    char Second[8];
    WORD Check;
    char First[8];
};

class WizardTest : public FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook is shared by all dialogs and its lambdas refer to locals of the test, so it
        // must not outlive the test that set it.
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

TEST_F(WizardTest, HistoryRetracesSkippedPages)
{
    TTestWizard wizard;
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.CurrentPage, 0);
    EXPECT_FALSE(wizard.CanGoBack());
    EXPECT_FALSE(wizard.GetPage(0)->GetWidget()->isHidden());
    EXPECT_TRUE(wizard.GetPage(1)->GetWidget()->isHidden()) << "one page shown at a time";
    wizard.Skip2->Check();
    wizard.NextClicked();  // 0 -> 1
    wizard.NextClicked();  // 1 -> 3, skipping 2
    EXPECT_EQ(wizard.CurrentPage, 3);
    // PreviousPage is the page shown just before, in whichever direction the move went. It is 1
    // here, but 3 after the step back, and so is not simply the end of the history.
    EXPECT_EQ(wizard.PreviousPage, 1);
    // The history holds the pages left behind, without the current one. Page 2 was not shown and
    // is therefore absent.
    EXPECT_EQ(wizard.GetHistory(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(wizard.GetPage(3)->GetWidget()->isHidden());
    EXPECT_TRUE(wizard.GetPage(1)->GetWidget()->isHidden());
    EXPECT_FALSE(wizard.CanGoNext());
    wizard.NextClicked();
    EXPECT_EQ(wizard.CurrentPage, 3) << "no page after the last";
    EXPECT_EQ(wizard.GetHelpTopic(), 503);
    EXPECT_EQ(wizard.TopButton->GetControls().TitleId, 16);

    // Going back takes the last entry off the history and adds none, so two steps empty it and the
    // way back ends at page 0.
    wizard.PrevClicked();  // back to 1, not 2
    EXPECT_EQ(wizard.CurrentPage, 1);
    EXPECT_EQ(wizard.PreviousPage, 3);
    wizard.PrevClicked();
    EXPECT_EQ(wizard.CurrentPage, 0);
    EXPECT_TRUE(wizard.GetHistory().empty());
    EXPECT_FALSE(wizard.CanGoBack());

    // A page picked directly, then undone.
    wizard.CategoryNotify(0, 2);
    EXPECT_EQ(wizard.CurrentPage, 2);
    // Undoing the jump returns to the page it started from and also removes the entry the jump had
    // added.
    wizard.RevertHistory();
    EXPECT_EQ(wizard.CurrentPage, 0);
    EXPECT_TRUE(wizard.GetHistory().empty());
    wizard.CategoryNotify(0, 9);
    EXPECT_EQ(wizard.CurrentPage, 0) << "a page that does not exist is ignored";
}

TEST_F(WizardTest, FinishReadsRecordAcrossPagesInCreationOrder)
{
    TRecordByCreation xfer{};
    std::strcpy(xfer.Second, "two");
    std::strcpy(xfer.First, "one");
    TTestWizard wizard;
    // The record has to be attached before Execute, which fills the controls from it, and must
    // live until Execute returns, when the results are read from it.
    wizard.SetTransferBuffer(&xfer);
    // The hook plays the user while Execute runs, and its return value becomes the dialog's
    // result. The controls are already filled when it is called.
    TDialog::SetExecuteHook([&](TDialog&) {
        EXPECT_EQ(wizard.First->GetText(), "one");
        EXPECT_EQ(wizard.Second->GetText(), "two");
        // Only one text and the check box are changed. The untouched second text must come back as
        // it was, which shows that the fields were not shifted against each other.
        wizard.First->SetText("uno");
        wizard.Skip2->Check();
        wizard.FinishClicked();
        return wizard.GetResult();
    });
    EXPECT_EQ(wizard.Execute(), IDOK);
    EXPECT_STREQ(xfer.First, "uno");
    EXPECT_EQ(xfer.Check, BF_CHECKED);
    EXPECT_STREQ(xfer.Second, "two");
    EXPECT_GE(wizard.saved, 1);
}

// Refuses to close while told to.
class TRefusingWizard : public TTestWizard {
public:
    bool CanClose() override
    {
        // Counted before the decision, so that refusals are seen as well.
        ++asked;
        return accept && TTestWizard::CanClose();
    }
    bool accept = false;
    int asked = 0;
};

// One way to end the wizard: whether CanClose agrees, the button clicked, and the result expected
// from Execute.
struct CloseCase {
    const char* name;
    bool accept;
    int button;
    int result;
};

class WizardClose : public WizardTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WizardClose, FinishEndsWithOkOnlyWhenCanCloseAgreesCancelAlways)
{
    const CloseCase& c = GetParam();
    TRefusingWizard wizard;
    wizard.accept = c.accept;
    int tries = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        // A refused Finish may leave the dialog running and call the hook again. The second call
        // cancels, so that the test cannot loop.
        if (++tries > 1)
            return IDCANCEL;
        static_cast<TButton*>(d.GetDlgItem(c.button))->Click();
        // After a refused Finish the wizard has no final result yet. The hook then answers
        // IDCANCEL to get out of Execute, which is why that case expects IDCANCEL.
        return wizard.GetResult() == IDOK || wizard.GetResult() == IDCANCEL ? wizard.GetResult() : IDCANCEL;
    });
    EXPECT_EQ(wizard.Execute(), c.result);
    // Finish has to ask CanClose, and Cancel must end the wizard without asking.
    EXPECT_EQ(wizard.asked > 0, c.button == IDW_WIZ_FINISH);
    // The result alone cannot tell a refused Finish from a real Cancel, as both give IDCANCEL, so
    // the button is looked at too. The refused case expects 0 saves, the other two 1.
    EXPECT_EQ(wizard.saved, c.result == IDOK || c.button == IDCANCEL ? 1 : 0)
        << "the usage is saved as the wizard ends";
}

INSTANTIATE_TEST_SUITE_P(Buttons, WizardClose,
                         ::testing::Values(CloseCase{"finishAccepted", true, IDW_WIZ_FINISH, IDOK},
                                           CloseCase{"finishRefused", false, IDW_WIZ_FINISH, IDCANCEL},
                                           CloseCase{"cancel", true, IDCANCEL, IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WizardTest, MultiPageListsCategoriesAndShowsTheChosenPage)
{
    TMultiPage dialog(nullptr, TestPages, 4, 0, 600, nullptr);
    auto* edit = new TEdit(dialog.GetParent("IDSEC_D"), 100, 8);
    // An unknown section name gives the dialog itself and not null, so a control made with it
    // still gets a parent.
    EXPECT_EQ(dialog.GetParent("NO_SUCH"), &dialog);
    ASSERT_TRUE(dialog.Create());
    auto* list = dynamic_cast<TListBox*>(dialog.GetDlgItem(IDW_MP_CATEGORIES));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3) << "page 2 only in advanced mode";
    dialog.SetAdvancedMode(true);
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetString(3), "IDSEC_D") << "titled by section without a string";
    // A Windows list box sends no LBN_SELCHANGE for a selection made by program, so the test sends
    // it by hand. With all four pages listed, row 3 is page 3; with page 2 left out, rows and
    // pages would no longer match.
    list->SetSelIndex(3);
    list->Notify(LBN_SELCHANGE);
    EXPECT_EQ(dialog.CurrentPage, 3);
    EXPECT_EQ(dialog.PageOf(edit), 3);
    EXPECT_FALSE(dialog.SelectCategory(7));
}

} // namespace

namespace {

TEST_F(WizardTest, HelpButtonOpensThePageTopic)
{
    const std::string file = testsupport::HomePath("help.html");
    testsupport::WriteFile(file, "<html></html>");
    // The help file is a setting of the whole library, so it is set before the button is used and
    // emptied again at the end for the tests that follow.
    InitGoodiesLibrary(file.c_str(), nullptr, nullptr);
    TTestWizard wizard;
    ASSERT_TRUE(wizard.Create());
    // Moves to page 1, so the topic has to follow the current page: 500 + 1 gives the 501 looked
    // for in the address.
    wizard.NextClicked();
    static_cast<TButton*>(wizard.GetDlgItem(IDHELP))->Click();
    EXPECT_NE(LastHelpUrl().find("#501"), std::string::npos) << LastHelpUrl();
    InitGoodiesLibrary("", nullptr, nullptr);
}

// A topic the help has no page for opens the help's page for unknown
// topics; a help file that is not there is said, naming it.
TEST_F(WizardTest, HelpWithoutThePageOrTheFileSaysSo)
{
    const std::string folder = testsupport::HomePath("kdENG.chm");
    // The help is a folder despite its .chm name. Its map has no line for topic 500 of the first
    // page, so the entry 9999999 has to supply the page that is opened.
    testsupport::WriteFile(folder + "/topics.map", "9999999 unknown.html\n");
    testsupport::WriteFile(folder + "/unknown.html", "<html></html>");
    InitGoodiesLibrary(folder.c_str(), nullptr, nullptr);
    std::vector<std::u16string> boxes;
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    TTestWizard wizard;
    ASSERT_TRUE(wizard.Create());
    static_cast<TButton*>(wizard.GetDlgItem(IDHELP))->Click();
    EXPECT_NE(LastHelpUrl().find("/unknown.html"), std::string::npos) << LastHelpUrl();
    EXPECT_TRUE(boxes.empty());

    const std::string gone = testsupport::HomePath("gone/kdENG.chm");
    // The same wizard is used again after the file changes, so the path must be looked up at each
    // click and not kept from its creation.
    InitGoodiesLibrary(gone.c_str(), nullptr, nullptr);
    static_cast<TButton*>(wizard.GetDlgItem(IDHELP))->Click();
    ASSERT_EQ(boxes.size(), 1u);
    // Copies each UTF-16 unit into one char, which is enough to search the English message.
    const std::string text(boxes[0].begin(), boxes[0].end());
    EXPECT_NE(text.find("help file cannot be found"), std::string::npos) << text;
    EXPECT_NE(text.find(gone), std::string::npos) << text;
    // The hook refers to the local list of boxes and has to go before that list does.
    SetMessageBoxHook(nullptr);
    InitGoodiesLibrary("", nullptr, nullptr);
}

} // namespace

namespace {

// Opens the wizard's controls to the layout test.
class TLaidOutWizard : public TTestWizard {
public:
    // HelpButton must stay last, because the resizing check takes it as the back of the list.
    std::vector<TWindow*> OwnControls() const
    {
        return {UsageCheckBox, PreviousButton, NextButton, FinishButton, CancelButton, HelpButton};
    }
};

TEST_F(WizardTest, TheWizardFitsItsButtonsCheckBoxesAndHeadingAtItsDefaultSize)
{
    // Only the two strings of page 0 get a text. The loader has to be in place before the wizard
    // is created, as the heading is read from it.
    SetGoodiesStringLoader([](UINT id) {
        return id == 10 ? std::string("First steps")
                        : id == 11 ? std::string("One line that explains what this page asks for.") : std::string();
    });
    TLaidOutWizard wizard;
    ASSERT_TRUE(wizard.Create());
    QWidget* top = wizard.GetWidget();
    // Geometry is settled only once the window is shown and its events are handled, so both come
    // before any measuring.
    top->show();
    Pump();
    EXPECT_EQ(wizard.TopButton->GetHeading(), "First steps");
    EXPECT_EQ(wizard.TopButton->GetExplanation(), "One line that explains what this page asks for.");

    // A widget's position is relative to its parent, and the controls may sit at different depths.
    // Mapping to the top window makes their rectangles comparable.
    const auto place = [top](TWindow* w) { return QRect(w->GetWidget()->mapTo(top, QPoint(0, 0)), w->GetWidget()->size()); };
    const std::vector<TWindow*> own = wizard.OwnControls();
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_TRUE(top->rect().contains(place(own[i]))) << own[i]->GetWindowText() << " is cut";
        // A control narrower than its minimum hint would cut its caption even though it lies
        // inside the window.
        EXPECT_GE(own[i]->GetWidget()->width(), own[i]->GetWidget()->minimumSizeHint().width())
            << own[i]->GetWindowText();
        // Starting after i compares each pair once and no control with itself.
        for (size_t j = i + 1; j < own.size(); ++j)
            EXPECT_FALSE(place(own[i]).intersects(place(own[j])))
                << own[i]->GetWindowText() << " overlaps " << own[j]->GetWindowText();
    }
    // The page lies between the heading and the check boxes.
    const QRect page = place(wizard.GetPage(0));
    EXPECT_GE(page.top(), place(wizard.TopButton).bottom());
    EXPECT_LE(page.bottom(), place(wizard.UsageCheckBox).top());

    // Larger: laid out again, the buttons stay at the bottom right.
    const QRect help = place(own.back());
    top->resize(top->width() + 150, top->height() + 80);
    Pump();
    // The corner has to move by exactly the growth of the window, 150 across and 80 down, which
    // means its distance to the window's corner is kept.
    EXPECT_EQ(place(own.back()).bottomRight(), help.bottomRight() + QPoint(150, 80));
    SetGoodiesStringLoader(nullptr);
}

} // namespace

}  // namespace t_wizzard_test
