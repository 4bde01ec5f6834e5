// The algorithm editor driven as a user would, without a display: the
// execute hook works the controls, message boxes are answered by a hook.
#include "components/digalgo/TAlgoDialog.h"

#include "components/digalgo/TAlgo.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace t_algo_dialog_test {

using namespace fwtest;

namespace {

// Fixture whose hooks and records belong to one test. GoogleTest builds a fresh object for each
// test, so algo starts with no user algorithms, boxes empty and answer at IDYES.
class AlgoDialog : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        shared = testsupport::Home() + "/Shared";
        std::filesystem::create_directories(shared);
        // A failed assertion here leaves SetUp early, and GoogleTest then skips the test body but
        // still calls TearDown.
        ASSERT_TRUE(algo.Setup(shared.c_str(), nullptr));
        // The hook reads answer at the moment a box is shown, so a test can switch it between two
        // runs. Texts are kept as UTF-8 so that they can be searched with plain literals.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(WideToUtf8(r.text));
            return answer;
        });
    }
    void TearDown() override
    {
        // Both hooks outlive the code that set them: this one refers to locals of Run that are
        // gone, the other to this fixture. They must be cleared before the object is destroyed.
        TDialog::SetExecuteHook(nullptr);
        SetMessageBoxHook(nullptr);
        FrameworkTest::TearDown();
    }

    // Runs the editor on id; act works the dialog before it is closed.
    int Run(int id, const std::function<void(TAlgoDialog&)>& act)
    {
        bool ran = false;
        // Captures by reference, which holds only while Run is active. The hook stays installed
        // afterwards, until the next Run replaces it or TearDown clears it.
        TDialog::SetExecuteHook([&](TDialog& d) {
            auto* dialog = dynamic_cast<TAlgoDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (dialog && act)
                act(*dialog);
            // Shows that a dialog was really executed. Without this flag a Manipulate that opened
            // nothing would skip every check inside act unnoticed.
            ran = true;
            // Closing with cancel does not undo anything: the tests still expect 1 from Manipulate
            // after Add, Change or Delete, because those buttons store at once.
            return IDCANCEL;
        });
        const int changed = algo.Manipulate(nullptr, id);
        EXPECT_TRUE(ran);
        return changed;
    }

    static void Type(TAlgoDialog& d, int id, const std::string& text) { d.SetDlgItemText(id, text.c_str()); }
    // Setting the index by code is followed by an explicit notification, so that the dialog reacts
    // as to a user's choice. A failed ASSERT here leaves only the helper; the calling test goes
    // on.
    static void Choose(TAlgoDialog& d, int id, int index)
    {
        auto* combo = dynamic_cast<TComboBox*>(d.GetDlgItem(id));
        ASSERT_NE(combo, nullptr);
        combo->SetSelIndex(index);
        combo->Notify(CBN_SELCHANGE);
    }
    // Goes through the button's own Click rather than calling a dialog handler, so a disabled
    // button can ignore it. The read-only test depends on that.
    static void Click(TAlgoDialog& d, int id)
    {
        auto* button = dynamic_cast<TButton*>(d.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        button->Click();
    }
    static bool Enabled(TAlgoDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
    // The text must match the whole list entry, including the two blanks and "(built-in)" after a
    // built-in name. A negative index means that no entry matched.
    static void Select(TAlgoDialog& d, const std::string& listed)
    {
        auto* list = dynamic_cast<TListBox*>(d.GetDlgItem(IdAlgoList));
        ASSERT_NE(list, nullptr);
        const int index = list->FindExactString(listed.c_str());
        ASSERT_GE(index, 0) << listed;
        list->SetSelIndex(index);
        list->Notify(LBN_SELCHANGE);
    }
    static std::string Shown(TAlgoDialog& d, int id) { return d.GetDlgItemText(id); }
    static std::vector<std::string> Listed(TAlgoDialog& d)
    {
        auto* list = dynamic_cast<TListBox*>(d.GetDlgItem(IdAlgoList));
        std::vector<std::string> texts;
        // A missing list box gives an empty vector, so callers fail on the size instead of on a
        // null pointer.
        for (int i = 0; list && i < list->GetCount(); ++i)
            texts.push_back(list->GetString(i));
        return texts;
    }
    // The form filled with the mod 11 rule of weights 2 to 7.
    static void DefineMod11(TAlgoDialog& d, const std::string& name)
    {
        Type(d, IdAlgoName, name);
        Type(d, IdAlgoModulus, "11");
        Type(d, IdAlgoWeights, "2,3,4,5,6,7");
        // Entry 0 is the choice that subtracts the remainder from the modulus: "54" gives 4*2 +
        // 5*3 = 23, remainder 1, and 11 - 1 = 10.
        Choose(d, IdAlgoResult, 0);
        // Written when the check value is 10, which has no single digit.
        Type(d, IdAlgoTen, "X");
        Type(d, IdAlgoLength, "0");
    }

    TAlgo algo;
    std::string shared;
    std::vector<std::string> boxes;
    int answer = IDYES;
};

TEST_F(AlgoDialog, BuiltInAlgorithmsAreListedReadOnlyAndTestedByTheirRule)
{
    // The 0 expected from this run says that looking, testing and clicking disabled buttons
    // changed nothing.
    EXPECT_EQ(Run(TAlgo::Gs1Mod10, [&](TAlgoDialog& d) {
        const std::vector<std::string> listed = Listed(d);
        ASSERT_EQ(listed.size(), 12u);
        EXPECT_EQ(listed[0], "GS1 Mod 10  (built-in)");
        EXPECT_EQ(d.GetSelectedId(), TAlgo::Gs1Mod10);
        EXPECT_EQ(Shown(d, IdAlgoName), "GS1 Mod 10");
        EXPECT_EQ(Shown(d, IdAlgoWeights), "3,1");
        EXPECT_FALSE(Enabled(d, IdAlgoChange));
        EXPECT_FALSE(Enabled(d, IdAlgoDelete));
        Type(d, IdAlgoTestData, "400638133393");
        // Weighted 3,1 from the right the digits sum to 89, and 1 is missing to 90.
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "1");

        // A rule without a definition is tested as the built-in algorithm.
        Select(d, "Mod 47  (built-in)");
        EXPECT_EQ(Shown(d, IdAlgoName), "Mod 47");
        Type(d, IdAlgoTestData, "TEST93");
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "+6");
        EXPECT_FALSE(Enabled(d, IdAlgoDelete));

        // Clicks on the disabled buttons do nothing.
        Click(d, IdAlgoDelete);
        Click(d, IdAlgoChange);
    }), 0);
    // A Delete that got through would have asked first, so an empty list proves that the click was
    // ignored.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(shared + "/algo.ini"));
}

TEST_F(AlgoDialog, AddStoresTheFormAsANewAlgorithm)
{
    EXPECT_EQ(Run(-1, [&](TAlgoDialog& d) {
        EXPECT_EQ(d.GetSelectedId(), -1);
        // The blanks around the name are typed on purpose; the list and the lookup below expect it
        // without them.
        DefineMod11(d, "  Mod 11 2-7 ");
        Type(d, IdAlgoTestData, "54");
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "X");
        Type(d, IdAlgoTestData, "5A");
        // Bad test data is reported in the result field, not in a message box; boxes is still
        // empty after the run.
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "The number must consist of digits only.");
        Click(d, IdAlgoAdd);
        EXPECT_EQ(Listed(d).back(), "Mod 11 2-7");
        // The twelve built-in algorithms hold 1 to 12, so the first user algorithm gets 13, and it
        // is selected right after Add.
        EXPECT_EQ(d.GetSelectedId(), 13);
        EXPECT_TRUE(Enabled(d, IdAlgoChange));
        EXPECT_TRUE(Enabled(d, IdAlgoDelete));
    }), 1);
    // The streamed text is evaluated only when the check fails, and then boxes has a first
    // element.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(algo.GetID("Mod 11 2-7"), 13);
    // A second object on the same folder can know the algorithm only from the file.
    TAlgo again;
    ASSERT_TRUE(again.Setup(shared.c_str(), nullptr));
    TAlgoDefinition stored;
    ASSERT_TRUE(again.GetDefinition(13, stored));
    EXPECT_EQ(stored.Weights, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(stored.Modulus, 11);
}

TEST_F(AlgoDialog, AVariantOfABuiltInAlgorithmNeedsANameOfItsOwn)
{
    EXPECT_EQ(Run(TAlgo::Isbn10, [&](TAlgoDialog& d) {
        Type(d, IdAlgoTestData, "080442957");
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "X");
        Click(d, IdAlgoAdd);  // under the built-in name
        // Differs from the built-in name in case only, which still counts as the same name.
        Type(d, IdAlgoName, "isbn-10");
        Click(d, IdAlgoAdd);
        Type(d, IdAlgoName, "ISBN=10");
        Click(d, IdAlgoAdd);
        Type(d, IdAlgoName, "");
        Click(d, IdAlgoAdd);
        // The result field follows each edit, so the bad modulus shows without a click and adds no
        // box to the four counted below.
        Type(d, IdAlgoModulus, "twelve");
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "The modulus must be a number.");
        Type(d, IdAlgoModulus, "11");
        Type(d, IdAlgoName, "ISBN-10 zero");
        // The weighted sum of the data is 199, remainder 1, so the check value is 10. It was shown
        // as X before and is now written 0.
        Type(d, IdAlgoTen, "0");
        EXPECT_EQ(Shown(d, IdAlgoTestResult), "0");
        Click(d, IdAlgoAdd);
    }), 1);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_NE(boxes[0].find("exists already"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("exists already"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[2].find("'='"), std::string::npos) << boxes[2];
    EXPECT_NE(boxes[3].find("empty"), std::string::npos) << boxes[3];
    EXPECT_EQ(algo.GetCount(), 13);
    const int id = algo.GetID("ISBN-10 zero");
    ASSERT_EQ(id, 13);
    EXPECT_EQ(algo.GetCDLen(id), 1);
}

TEST_F(AlgoDialog, ChangeAndDeleteWorkOnTheChosenUserAlgorithm)
{
    TAlgoDefinition d;
    // Only the name is set, so the default values must already make a valid rule. The same rule is
    // then added twice, as only names must differ.
    d.Name = "Mine";
    ASSERT_EQ(algo.AddAlgorithm(d), 13);
    d.Name = "Other";
    ASSERT_EQ(algo.AddAlgorithm(d), 14);

    EXPECT_EQ(Run(13, [&](TAlgoDialog& dialog) {
        EXPECT_EQ(Shown(dialog, IdAlgoName), "Mine");
        Type(dialog, IdAlgoWeights, "1,3");
        Choose(dialog, IdAlgoDirection, 1);
        Type(dialog, IdAlgoName, "other");  // taken by the other one
        Click(dialog, IdAlgoChange);
        // Only the name is typed again. The refused change must have left weights and direction in
        // the form, since both are stored by the next click.
        Type(dialog, IdAlgoName, "Mine 1-3");
        Click(dialog, IdAlgoChange);
        EXPECT_EQ(dialog.GetSelectedId(), 13);
        EXPECT_EQ(Shown(dialog, IdAlgoWeights), "1,3");
    }), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("exists already"), std::string::npos);
    EXPECT_EQ(algo.GetID("Mine"), -1);
    ASSERT_EQ(algo.GetID("Mine 1-3"), 13);
    TAlgoDefinition changed;
    ASSERT_TRUE(algo.GetDefinition(13, changed));
    EXPECT_EQ(changed.Weights, (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(changed.WeightsFromLeft);

    // Delete asks first; No keeps the algorithm.
    boxes.clear();
    answer = IDNO;
    EXPECT_EQ(Run(14, [&](TAlgoDialog& dialog) { Click(dialog, IdAlgoDelete); }), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Delete the algorithm \"Other\"?"), std::string::npos) << boxes[0];
    EXPECT_EQ(algo.GetID("Other"), 14);

    answer = IDYES;
    EXPECT_EQ(Run(14, [&](TAlgoDialog& dialog) {
        Click(dialog, IdAlgoDelete);
        EXPECT_EQ(dialog.GetSelectedId(), -1);
        // Twelve built-in ones and the renamed algorithm 13 remain.
        EXPECT_EQ(Listed(dialog).size(), 13u);
        EXPECT_FALSE(Enabled(dialog, IdAlgoDelete));
    }), 1);
    EXPECT_EQ(algo.GetID("Other"), -1);
    TAlgo again;
    ASSERT_TRUE(again.Setup(shared.c_str(), nullptr));
    EXPECT_EQ(again.GetCount(), 13);
}

TEST_F(AlgoDialog, ADamagedFileIsReportedWhenTheEditorOpens)
{
    testsupport::WriteFile(shared + "/algo.ini", "[Good]\nModulus=10\nWeights=3,1\nbroken\n");
    ASSERT_FALSE(algo.Setup(shared.c_str(), nullptr));
    EXPECT_EQ(Run(-1, [&](TAlgoDialog& d) { EXPECT_EQ(Listed(d).size(), 12u); }), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("line 4"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("algo.bak"), std::string::npos) << boxes[0];
}

TEST_F(AlgoDialog, WithoutAnAnswerNothingChanges)
{
    // Run is not used here because it would install a hook. Manipulate must come back by itself
    // and report no change, even for the unknown number 99.
    TDialog::SetExecuteHook(nullptr);
    EXPECT_EQ(algo.Manipulate(nullptr, 99), 0);
    EXPECT_EQ(algo.GetCount(), 12);
}

} // namespace

}  // namespace t_algo_dialog_test
