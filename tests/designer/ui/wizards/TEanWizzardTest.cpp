// The GS1-128 data wizard driven as a user would: the catalogue, the page
// flow, the value checks, the texts it builds (separators, multipliers,
// lengths, groups), groups entered part by part, deleting and moving whole
// groups, the move question of the finish, and the results of Back, Cancel
// and Finish.
#include "designer/ui/wizards/TEanWizzard.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace t_ean_wizzard_test {

namespace {

// A small catalogue with every kind of entry the wizard treats apart.
const char* const kCatalogue = R"([AI1]
ID=1
AppID=00
Description=SSCC
MaxLen=18
MinLen=18
Attributes=3
CheckDigit=1
Group=Sscc_
[Sscc_1]
ID=1011
AppID=00
Description=Extension
MaxLen=1
MinLen=1
Attributes=3
[Sscc_2]
ID=1012
AppID=00
Description=Prefix
MaxLen=10
MinLen=7
Attributes=6
[Sscc_3]
ID=1013
AppID=00
Description=Serial
MaxLen=9
MinLen=6
Attributes=6
[AI2]
ID=2
AppID=10
Description=Batch
MaxLen=20
Attributes=6
[AI3]
ID=3
AppID=310
Description=Net weight
MaxLen=6
MinLen=6
Attributes=3
UseMultiplier=1
[AI4]
ID=4
AppID=8
Description=Sized
MaxLen=19
Attributes=2
UseLength=1
[AI5]
ID=5
AppID=01
Description=GTIN
MaxLen=14
MinLen=14
Attributes=3
CheckDigit=1
)";

// Fixture that loads the small catalogue, gives the label two formats and drives the wizard
// through its pages and handlers. SetUp leaves the wizard closed, so that a test can change data
// first, as the SSCC mode test does, and then call Open().
class EanWizard : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        const std::string file = (std::filesystem::temp_directory_path() / "kavex-ean-wizard-appi.def").string();
        // The stream is a temporary that closes at the end of this statement, so the whole
        // catalogue is on disk before InitAppIDList reads it.
        std::ofstream(file) << kCatalogue;
        InitAppIDList(file, "");
        std::filesystem::remove(file);
        label = std::make_unique<TLabel>();
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        auto digits = std::make_unique<TFormat>(1, TLumoContents("Numeric"));
        digits->AllowNone();
        for (char c = '0'; c <= '9'; ++c)
            digits->Allow(uint8_t(c));
        label->GetFormats().push_back(std::move(any));
        label->GetFormats().push_back(std::move(digits));
        // The data keep a plain pointer to the label, so the label is made first and dropped after
        // them.
        data = std::make_unique<TEanWizData>(label.get());
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order of use: the wizard works on data and label, and
        // data on label. The plain pointer is cleared first because it may point to a dialog that
        // a test had on its stack.
        wizard = nullptr;
        owned.reset();
        data.reset();
        label.reset();
        ClearAppIDList();
        // Both hooks are global and may hold lambdas that refer to a test's locals or to this
        // fixture, so they must not stay set for the next test.
        SetMessageBoxHook(nullptr);
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
    // Opens the wizard on the fixture's own data, so a test reads the results straight from data.
    // The helpers go through the plain pointer wizard and not through owned, which lets a test aim
    // them at a dialog it made itself.
    TEanWizzard& Open()
    {
        owned = std::make_unique<TEanWizzard>(nullptr, label.get(), *data);
        wizard = owned.get();
        EXPECT_TRUE(wizard->Create());
        return *wizard;
    }
    // A control of another class gives null, and the helpers use the result at once, so T must
    // match the class of the control behind the id.
    template <class T>
    T* Item(int id)
    {
        return dynamic_cast<T*>(wizard->GetDlgItem(id));
    }
    void Choose(int32_t id)
    {
        // The selection is set by code, then its handler is called by hand. Select() and the extra
        // list in Enter() do the same.
        Item<TListBox>(TEanWizzard::IdCatalogue)->SetSelIndex(wizard->CatalogueLineOf(id));
        wizard->CatalogueChoice();
    }
    // The pages after the catalogue for one value: the check digit entered
    // or calculated, fixed or asked, the value or the prompt.
    void Enter(const std::string& value, bool fixed = true, bool calculated = true, int extra = -1)
    {
        TEanWizzard& w = *wizard;
        // Which pages come up depends on the entry and on where the wizard stands, so each step is
        // taken only if its page is showing. The later parts of a group start directly on the
        // source page, and none of the three conditions holds for them.
        if (w.CurrentPage == TEanWizzard::PageCatalogue)
            w.NextClicked();
        if (w.CurrentPage == TEanWizzard::PageExtra) {
            // The default of -1 becomes 0, the first line of the list, so an entry with this page
            // can be added without naming an extra.
            Item<TListBox>(TEanWizzard::IdExtraList)->SetSelIndex(std::max(0, extra));
            w.ExtraSelectionChanged();
            w.NextClicked();
        }
        if (w.CurrentPage == TEanWizzard::PageCheckDigit) {
            Item<TRadioButton>(calculated ? TEanWizzard::IdCalculated : TEanWizzard::IdEntered)->Click();
            w.NextClicked();
        }
        // A failed assertion leaves only Enter(), not the test that called it.
        ASSERT_EQ(w.CurrentPage, TEanWizzard::PageSource);
        Item<TRadioButton>(fixed ? TEanWizzard::IdFixed : TEanWizzard::IdAsked)->Click();
        w.NextClicked();
        Item<TEdit>(fixed ? TEanWizzard::IdValue : 315)->SetText(value);
        // This last Next runs the value check. A refused value leaves the wizard on the value
        // page, which the tests use to tell refusal from acceptance.
        w.NextClicked();
    }
    void Add(int32_t id, const std::string& value, bool fixed = true, bool calculated = true, int extra = -1)
    {
        // A wizard opened on empty data is already adding, so Add() is called only when no add is
        // under way.
        if (!wizard->Adding)
            wizard->Add();
        Choose(id);
        Enter(value, fixed, calculated, extra);
    }
    void Select(int line)
    {
        Item<TListBox>(TEanWizzard::IdList)->SetSelIndex(line);
        wizard->ListSelectionChanged();
    }
    // The order of the identifiers in the data. Only the first Count slots of Entries are read.
    // Tests compare it with ListOrder(), which reads the wizard's own lines, to see that both stay
    // in step.
    std::vector<int32_t> DataOrder() const
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < data->Count; ++i)
            ids.push_back(data->Entries[size_t(i)]->AppIdNumber);
        return ids;
    }
    std::vector<int32_t> ListOrder() const
    {
        std::vector<int32_t> ids;
        for (const auto& line : wizard->Lines)
            ids.push_back(line.Entry->AppIdNumber);
        return ids;
    }

    std::unique_ptr<TLabel> label;
    std::unique_ptr<TEanWizData> data;
    std::unique_ptr<TEanWizzard> owned;
    TEanWizzard* wizard = nullptr;
    testsupport::TMessageRecorder messages;
};

TEST_F(EanWizard, OpensOnTheCatalogueWhichListsGroupsButNoParts)
{
    TEanWizzard& w = Open();
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageCatalogue);
    EXPECT_TRUE(w.Adding);
    EXPECT_FALSE(w.CanGoBack());
    EXPECT_FALSE(w.CanFinish());
    EXPECT_FALSE(w.CanGoNext()) << "nothing chosen yet";
    EXPECT_NE(w.CatalogueLineOf(1), -1);
    // No section of the catalogue has the ID 2001. It is the head that stands for the group named
    // by entry 1, whose parts are 1011 to 1013.
    EXPECT_NE(w.CatalogueLineOf(2001), -1) << "the group head";
    EXPECT_EQ(w.CatalogueLineOf(1011), -1) << "parts are never listed";
    EXPECT_EQ(w.CatalogueTexts[size_t(w.CatalogueLineOf(2))], "10\tBatch");
    Choose(2);
    EXPECT_TRUE(w.CanGoNext());
}

TEST_F(EanWizard, BuildsTheReadableAndDataTexts)
{
    TEanWizzard& w = Open();
    // With calculated off the check digit is part of the input, so all 18 digits are given.
    Add(1, "123456789012345678", true, false);
    ASSERT_EQ(w.CurrentPage, TEanWizzard::PageList);
    // An asked value has no text yet: "Batch?" is only the prompt, and the built texts show twenty
    // nines, the MaxLen of entry 2, in its place.
    Add(2, "Batch?", false);
    EXPECT_EQ(data->ReadableText, "(00)123456789012345678(10)" + std::string(20, '9'));
    EXPECT_EQ(data->DataText, "123456789012345678" + std::string(20, '9'));
    EXPECT_EQ(w.Rec.ReadableText, data->ReadableText);
    // A multiplier "x 0.001" writes 3 after the identifier.
    Add(3, "001250", true, true, 3);
    EXPECT_NE(data->ReadableText.find("(3103)001250"), std::string::npos) << data->ReadableText;
    // The separators are the user's.
    Item<TEdit>(TEanWizzard::IdOpenSeparator)->SetText("");
    Item<TEdit>(TEanWizzard::IdCloseSeparator)->SetText("");
    w.SeparatorsChanged();
    // Without separators the identifier 00 runs straight into the value 12..., which gives "0012".
    // An empty separator field is stored as 0.
    EXPECT_EQ(data->ReadableText.substr(0, 4), "0012");
    EXPECT_EQ(data->OpenSeparator, 0);
}

TEST_F(EanWizard, ALengthEntryTakesExactlyTheChosenLength)
{
    TEanWizzard& w = Open();
    w.Add();
    Choose(4);
    w.NextClicked();
    ASSERT_EQ(w.CurrentPage, TEanWizzard::PageExtra);
    EXPECT_EQ(w.ExtraItems[3], "7");
    Item<TListBox>(TEanWizzard::IdExtraList)->SetSelIndex(3);
    w.ExtraSelectionChanged();
    EXPECT_EQ(w.ValueLimit, 7);
    w.NextClicked();
    Item<TRadioButton>(TEanWizzard::IdFixed)->Click();
    w.NextClicked();
    Item<TEdit>(TEanWizzard::IdValue)->SetText("123456");
    w.NextClicked();
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageValue) << "a length entry is strict";
    EXPECT_EQ(messages.Numbers(), std::vector<int>{1210});
    Item<TEdit>(TEanWizzard::IdValue)->SetText("1234567");
    w.NextClicked();
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageList);
    EXPECT_EQ(data->ReadableText, "(83)1234567");
}

// One value typed for one catalogue entry. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct ValueCase {
    const char* name;
    int32_t id;
    bool calculated;
    const char* value;
    bool accepted;
};

class EanValue : public EanWizard, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(EanValue, IsCheckedAgainstTheIdentifiersLength)
{
    const ValueCase& c = GetParam();
    TEanWizzard& w = Open();
    Add(c.id, c.value, true, c.calculated);
    EXPECT_EQ(w.CurrentPage, c.accepted ? TEanWizzard::PageList : TEanWizzard::PageValue);
    if (c.accepted) {
        EXPECT_TRUE(messages.Shown.empty());
        return;
    }
    // These two assertions stop the test before Shown[0] and codes[0] are read from empty lists.
    // The message 1210 carries one detail text, which starts with 1208 and names the length.
    ASSERT_EQ(messages.Numbers(), std::vector<int>{1210});
    ASSERT_EQ(messages.Shown[0].codes.size(), 1u);
    EXPECT_EQ(messages.Shown[0].codes[0].substr(0, 5), "1208 ");
    EXPECT_NE(messages.Shown[0].codes[0].find("Length="), std::string::npos);
}

// Entry 5 is 14 long: with a calculated check digit 13 digits pass and 12 fail, with an entered
// one all 14 are needed. Entry 2 has no MinLen and at most 20 characters, so 3 pass, yet an empty
// value is still refused.
INSTANTIATE_TEST_SUITE_P(
    Values, EanValue,
    ::testing::Values(ValueCase{"calculatedDigitLeavesThirteen", 5, true, "0950110153000", true},
                      ValueCase{"oneShortWithCalculatedDigit", 5, true, "095011015300", false},
                      ValueCase{"enteredDigitNeedsAll", 5, false, "09501101530003", true},
                      ValueCase{"tooShortForFixedLength", 5, false, "123", false},
                      ValueCase{"empty", 2, true, "", false},
                      ValueCase{"variableLengthUpToTheMost", 2, true, "123", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EanWizard, SsccModeEntersTheGroupPartByPartAndChecksItsLength)
{
    // Set before Open(), because the wizard acts on the mode as it opens and goes straight to the
    // first part.
    data->SSCCMode = 1;
    TEanWizzard& w = Open();
    // The wizard chose the group by itself and is on the first part's pages.
    EXPECT_EQ(w.CurrentGroup, FindAppID(2001));
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageSource);
    Enter("0");
    ASSERT_EQ(w.Current->AppIdNumber, 1012) << "the second part follows at once";
    Enter("1234567");
    ASSERT_EQ(w.Current->AppIdNumber, 1013);
    // 1 + 7 + 8 is one short of the 17 digits before the check digit.
    Enter("12345678");
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageValue);
    ASSERT_EQ(messages.Numbers(), std::vector<int>{1327});
    EXPECT_EQ(messages.Shown[0].codes, std::vector<std::string>{"1329 Length=7\r\nCurrentLength=9"});
    EXPECT_FALSE(w.CanClose()) << "Finish while the group is entered";
    // The recorder still holds the earlier 1327, so only the newest number is compared.
    EXPECT_EQ(messages.Numbers().back(), 1223);
    // Nine digits make 1 + 7 + 9 = 17, so the group is accepted and the wizard leaves it. The
    // readable text then holds these 17 digits without a check digit.
    Item<TEdit>(TEanWizzard::IdValue)->SetText("123456789");
    w.NextClicked();
    EXPECT_EQ(w.CurrentPage, TEanWizzard::PageList);
    EXPECT_EQ(w.CurrentGroup, nullptr);
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{1011, 1012, 1013}));
    EXPECT_EQ(data->ReadableText, "(00)01234567123456789") << "one identifier for the whole group";
    EXPECT_TRUE(w.CanClose());
}

TEST_F(EanWizard, SsccModeWithoutTheSsccIsRefused)
{
    TEanWizzard& w = Open();
    Add(2, "12");
    // Switched on only after the wizard opened normally and took a batch, so it is the check at
    // the finish that has to notice the absent SSCC.
    data->SSCCMode = 1;
    EXPECT_FALSE(w.CanClose());
    EXPECT_EQ(messages.Numbers(), std::vector<int>{1222});
}

// Three entries with the SSCC group in the middle: 10, the three parts, 310.
class EanGroups : public EanWizard {
protected:
    void SetUp() override
    {
        EanWizard::SetUp();
        Open();
        Add(2, "12");
        wizard->Add();
        Choose(2001);
        Enter("0");
        Enter("1234567");
        Enter("123456789");
        Add(3, "000100", true, true, 2);
        ASSERT_EQ(DataOrder(), (std::vector<int32_t>{2, 1011, 1012, 1013, 3}));
    }
};

TEST_F(EanGroups, DeletingOnePartDeletesTheWholeGroupAfterYes)
{
    Select(2);
    messages.Answer = 8; // No
    wizard->Delete();
    EXPECT_EQ(DataOrder().size(), 5u);
    messages.Answer = 4; // Yes
    wizard->Delete();
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(ListOrder(), DataOrder());
    EXPECT_EQ(data->ReadableText, "(10)12(3102)000100");
}

TEST_F(EanGroups, EntriesJumpOverGroupsAndGroupsMoveWhole)
{
    Select(4);
    wizard->MoveUp();
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{2, 3, 1011, 1012, 1013})) << "over the whole group";
    EXPECT_EQ(ListOrder(), DataOrder());
    EXPECT_EQ(wizard->Rec.ListSelection, 1);
    Select(3);
    wizard->MoveUp();
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{2, 1011, 1012, 1013, 3})) << "the group moves whole";
    Select(1);
    wizard->MoveUp();
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{1011, 1012, 1013, 2, 3}));
    // At the top nothing moves, not even part of the group.
    Select(2);
    wizard->MoveUp();
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{1011, 1012, 1013, 2, 3}));
    EXPECT_EQ(ListOrder(), DataOrder());
}

TEST_F(EanWizard, FinishOffersToMoveTheVariableLengthIdentifierToTheEnd)
{
    TEanWizzard& w = Open();
    Add(2, "12");
    Add(5, "0950110153000");
    int asked = 0;
    int answer = IDCANCEL;
    // Takes the place of the recorder for this test. The lambda holds asked and answer by
    // reference, so the test can change the reply between two calls of CanClose().
    SetMessageBoxHook([&](const TMessageBoxRecord& box) {
        ++asked;
        // The low four bits of a message box type hold its set of buttons; the mask drops the
        // flags for icon and default button.
        EXPECT_EQ(box.type & 0xF, UINT(MB_YESNOCANCEL));
        return answer;
    });
    EXPECT_FALSE(w.CanClose()) << "Cancel keeps the wizard open";
    // No closes with the order unchanged, so the next CanClose() asks again. Yes then swaps the
    // two entries, which makes three questions in all.
    answer = IDNO;
    EXPECT_TRUE(w.CanClose());
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{2, 5}));
    answer = IDYES;
    EXPECT_TRUE(w.CanClose());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(DataOrder(), (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(ListOrder(), DataOrder()) << "the list follows the swap";
    EXPECT_EQ(data->ReadableText.substr(0, 4), "(01)");
}

TEST_F(EanWizard, BackCancelAndFinishEndTheWizardWithTheirResults)
{
    // The hook stands in for the user's part of Execute(): it works the dialog, whose controls
    // already exist by then, and hands back its result.
    TDialog::SetExecuteHook([this](TDialog& d) {
        auto& w = dynamic_cast<TEanWizzard&>(d);
        wizard = &w;
        Add(2, "12");
        w.PrevClicked(); // Back on page 0
        return w.GetResult();
    });
    {
        TEanWizzard w(nullptr, label.get(), *data);
        EXPECT_EQ(w.Execute(), TEanWizzard::ResultBack);
    }
    TDialog::SetExecuteHook([this](TDialog& d) {
        auto& w = dynamic_cast<TEanWizzard&>(d);
        wizard = &w;
        // Cancel during an add with other entries: only the add goes.
        w.Add();
        Choose(3);
        w.CancelClicked();
        EXPECT_EQ(w.CurrentPage, TEanWizzard::PageList);
        EXPECT_FALSE(w.Adding);
        // The batch added in the first run is still there, since all three wizards work on the
        // fixture's one data object.
        EXPECT_EQ(DataOrder(), std::vector<int32_t>{2});
        w.FinishClicked();
        return w.GetResult();
    });
    {
        TEanWizzard w(nullptr, label.get(), *data);
        EXPECT_EQ(w.Execute(), TEanWizzard::ResultFinish);
    }
    TDialog::SetExecuteHook([](TDialog& d) {
        dynamic_cast<TEanWizzard&>(d).CancelClicked();
        return d.GetResult();
    });
    TEanWizzard w(nullptr, label.get(), *data);
    EXPECT_EQ(w.Execute(), TEanWizzard::ResultCancel);
    EXPECT_EQ(data->Count, 1) << "the data stay with the caller";
}

TEST_F(EanWizard, AnAddBeyondTheLastSlotIsRefused)
{
    // Fills every slot directly, without the wizard's pages. An entry that Append() takes is left
    // to the data; the refused one stays with the caller, which is why the test deletes it.
    for (int i = 0; i < TEanWizData::MaxEntries; ++i) {
        auto* entry = new TAppIDData(label.get(), &data->WorkingVariables, true);
        entry->AppIdNumber = 2;
        ASSERT_TRUE(data->Append(entry));
    }
    auto* extra = new TAppIDData(label.get(), &data->WorkingVariables, true);
    EXPECT_FALSE(data->Append(extra));
    delete extra;
    TEanWizzard& w = Open();
    // The wizard opens on full data, so Add() must refuse before an add begins: Adding stays
    // false, the message appears and the count does not change.
    w.Add();
    EXPECT_FALSE(w.Adding);
    EXPECT_EQ(messages.Numbers(), std::vector<int>{TEanWizzard::TooManyIdentifiersMessage});
    EXPECT_EQ(data->Count, TEanWizData::MaxEntries);
}

TEST(EanWizardTexts, FormatsTakeOnlyTheirArguments)
{
    EXPECT_EQ(FormatMessageText("%s%d characters, %s", {"up to ", "20", "digits"}), "up to 20 characters, digits");
    // One argument for several marks: %s takes "a", %n and %x are copied as they stand, %% gives a
    // single percent sign, and %d, with no argument left, gives nothing, so the text ends in a
    // space.
    EXPECT_EQ(FormatMessageText("%s %n %x %% %d", {"a"}), "a %n %x % ");
}

} // namespace

}  // namespace t_ean_wizzard_test
