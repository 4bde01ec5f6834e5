/*
 * Runs the language dialog against a language table, a string module and a message box recorder
 * that the tests set up, then checks what it listed, announced and stored. The fixture's Run
 * installs an execute hook that copies the list, lets the test change the selection and answers
 * OK. Results are read back from DeskTop, the recorded boxes and a newly opened profile. The last
 * tests first write the OEMLanguages value and then check which language ids it lets through.
 */
#include "designer/ui/frame/TLangDialog.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/framework/TListBox.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace t_lang_dialog_test {

using namespace fwtest;

namespace {

struct TLanguage {
    const char* name;
    const char* module;
    int id;
};

class LangDialog : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        savedModule = CurrentLanguageModule;
        // Only ids 1 and 7 get a display text: the entries fit 7899 plus the language id, 7900 for
        // 1 and 7906 for 7. Id 9 has none, which the tests with SVENSKA rely on.
        strings = std::make_unique<TLanguageModule>("[STRINGS]\n"
                                                    "7900=English\n"
                                                    "7906=Deutsch\n"
                                                    "9158=The language changes at the next start.\n"
                                                    "7827=Language\n",
                                                    "RESENG");
        CurrentLanguageModule = strings.get();
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            boxes.push_back(WideToUtf8(r.text) + "|" + WideToUtf8(r.caption));
            return IDOK;
        });
        DeskTop.Loaded = true;
    }
    void TearDown() override
    {
        // Both hooks capture this, so they must go before the fixture does; Run leaves its hook
        // installed when it returns.
        TDialog::SetExecuteHook(nullptr);
        SetMessageBoxHook(nullptr);
        // The global must stop pointing at strings, which is destroyed together with the fixture.
        CurrentLanguageModule = savedModule;
        DeskTop.Loaded = false;
        DeskTop.LanguageCount = 0;
        DeskTop.CurrentModule = "RESENG32.DLL";
        DeskTop.CurrentLanguage = 1;
        FrameworkTest::TearDown();
    }

    void SetTable(const std::vector<TLanguage>& languages, const char* current)
    {
        DeskTop.LanguageCount = int32_t(languages.size());
        for (size_t i = 0; i < languages.size(); ++i) {
            DeskTop.LanguageNames[i] = languages[i].name;
            DeskTop.LanguageModules[i] = languages[i].module;
            DeskTop.LanguageIds[i] = languages[i].id;
        }
        DeskTop.CurrentModule = current;
    }

    // Runs the dialog; act may work the list before OK is pressed. Answers
    // the list's texts and selection as the dialog showed them.
    int Run(const std::function<void(TListBox&)>& act = nullptr)
    {
        shown.clear();
        // Stays -2 when the hook never reached the list, so such a run cannot pass for a real
        // selection.
        selected = -2;
        TDialog::SetExecuteHook([&](TDialog& d) {
            shown = dynamic_cast<TLangDialog&>(d).Transfer().Languages.Strings;
            auto* list = dynamic_cast<TListBox*>(d.GetDlgItem(IdLanguageList));
            // EXPECT_NE only records the failure and carries on, so a null list needs its own way
            // out.
            EXPECT_NE(list, nullptr);
            if (!list)
                return IDCANCEL;
            // Read before act runs, so selected holds the dialog's initial choice and not the one
            // act makes.
            selected = list->GetSelIndex();
            if (act)
                act(*list);
            return IDOK;
        });
        TLangDialog dialog(nullptr);
        return dialog.Execute();
    }

    static std::string Stored(const char* name)
    {
        // With the empty default, a value that was not stored reads as an empty string.
        TRegProfile language(SectionLanguage, true, false);
        return language.GetStringValue(name, "", 256);
    }

    std::unique_ptr<TLanguageModule> strings;
    TLanguageModule* savedModule = nullptr;
    std::vector<std::string> boxes;
    std::vector<std::string> shown;
    int selected = -2;
};

TEST_F(LangDialog, OneLanguageIsListedSelectedAndOkStillSaves)
{
    // The current module differs from the table's entry only in case and still selects row 0; OK
    // then stores DeskTop's lower case spelling.
    SetTable({{"ENGLISH", "RESENG.DLL", 1}}, "reseng.dll");
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(shown, std::vector<std::string>{"English"});
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored("Current Module"), "reseng.dll");
    EXPECT_EQ(Stored("Current ID"), "1");
}

TEST_F(LangDialog, ALanguageWithoutItsDisplayTextIsListedUnderItsTableName)
{
    SetTable({{"ENGLISH", "RESENG.DLL", 1}, {"SVENSKA", "RESSVE.DLL", 9}, {"DEUTSCH", "RESDEU.DLL", 7}},
             "RESDEU.DLL");
    Run();
    EXPECT_EQ(shown, (std::vector<std::string>{"English", "SVENSKA", "Deutsch"}));
    EXPECT_EQ(selected, 2);
}

TEST_F(LangDialog, ChoosingAnotherLanguageTellsOnceAndStoresIt)
{
    SetTable({{"ENGLISH", "RESENG.DLL", 1}, {"DEUTSCH", "RESDEU.DLL", 7}}, "RESENG.DLL");
    Run([](TListBox& list) { list.SetSelIndex(1); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The language changes at the next start.|Language");
    EXPECT_EQ(DeskTop.CurrentModule, "RESDEU.DLL");
    EXPECT_EQ(Stored("Current Module"), "RESDEU.DLL");
    EXPECT_EQ(Stored("Current ID"), "7");

    // A second OK without a change tells nothing.
    Run();
    // The first run changed DeskTop.CurrentModule, so this one opens on row 1.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(DeskTop.CurrentModule, "RESDEU.DLL");
}

TEST_F(LangDialog, OemLanguagesRestrictTheListAndEmptyPermitsAll)
{
    SetTable({{"ENGLISH", "RESENG.DLL", 1}, {"DEUTSCH", "RESDEU.DLL", 7}, {"SVENSKA", "RESSVE.DLL", 9}},
             "RESENG.DLL");
    Run();
    EXPECT_EQ(shown.size(), 3u);

    {
        // The inner block ends the profile object before PermittedLanguages reads the value.
        TRegProfile other(SectionOther, true, false);
        other.WriteString("OEMLanguages", EncodeOemLanguages({1, 9}).c_str());
    }
    EXPECT_EQ(PermittedLanguages(), (std::vector<int>{1, 9}));
    Run();
    // Ids 1 and 9 pass and 7 drops out; the rows keep the table's order.
    EXPECT_EQ(shown, (std::vector<std::string>{"English", "SVENSKA"}));

    {
        TRegProfile other(SectionOther, true, false);
        other.WriteString("OEMLanguages", "");
    }
    Run();
    EXPECT_EQ(shown.size(), 3u);
}

TEST(OemLanguages, StoredScrambledAndUnreadableValuesPermitAll)
{
    const std::string stored = EncodeOemLanguages({3, 12});
    EXPECT_NE(stored.find_first_not_of("0123456789,"), std::string::npos);  // not plain text
    {
        TRegProfile other(SectionOther, true, false);
        other.WriteString("OEMLanguages", stored.c_str());
    }
    EXPECT_EQ(PermittedLanguages(), (std::vector<int>{3, 12}));
    {
        TRegProfile other(SectionOther, true, false);
        // This text does not come from EncodeOemLanguages; it yields the empty list, the same
        // answer that stands for no restriction.
        other.WriteString("OEMLanguages", "x");
    }
    EXPECT_TRUE(PermittedLanguages().empty());
}

} // namespace

}  // namespace t_lang_dialog_test
