/*
 * Checks how the application identifier table is read from APPI.DEF into the global AppIDList and
 * how entries are found again by number or by text. Most tests build INI text with Section and
 * Entry, pass it to Load, which writes the file, drops the profile cache and calls InitAppIDList,
 * and then look at the list. The reader takes the sections AI1, AI2, ... in turn, and a Group key
 * adds a head and parts right after its entry. The folder, the language, the cache and the list
 * are global state, so the fixture redirects them before each test and restores or clears them
 * afterwards. The last tests put the shipped table through the same path.
 */
#include "designer/model/variables/TAppID.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace t_app_id_test {

namespace {

// An INI section from its key lines.
std::string Section(const std::string& name, const std::vector<std::string>& lines)
{
    // Lines end in CR LF and an empty line closes the section, so sections can simply be strung
    // together into one file text.
    std::string text = "[" + name + "]\r\n";
    for (const auto& line : lines)
        text += line + "\r\n";
    return text + "\r\n";
}

// A plain entry: numbered n, identifier text appId, nothing else.
std::string Entry(int n, const std::string& appId, const std::vector<std::string>& more = {})
{
    // Entry(2, "01") gives section AI2 with ID=2 and AppID=01; the lines in more follow these two.
    // Tests that need an ID different from the section number call Section directly.
    std::vector<std::string> lines = {"ID=" + std::to_string(n), "AppID=" + appId};
    lines.insert(lines.end(), more.begin(), more.end());
    return Section("AI" + std::to_string(n), lines);
}

// The identifier texts in list order, so one comparison checks the count, the order and the
// contents.
std::vector<std::string> Texts()
{
    std::vector<std::string> texts;
    for (const auto& e : AppIDList)
        texts.push_back(e->AppID);
    return texts;
}

class AppIDTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFolder_ = DeskTop.SystemDirectory;
        savedLanguage_ = CurrentLanguageId;
        // The reader takes its file from this folder, so it has to be redirected before the first
        // Load.
        DeskTop.SystemDirectory = testsupport::HomePath("Shared");
        // A fixed language keeps the descriptions from depending on what ran before; the language
        // tests set their own.
        CurrentLanguageId = 1;
    }
    void TearDown() override
    {
        // The list and the cached profile outlive the fixture, so both are emptied here, or the
        // next test could start with this one's entries.
        ClearAppIDList();
        DropProfileCache();
        DeskTop.SystemDirectory = savedFolder_;
        CurrentLanguageId = savedLanguage_;
    }
    // Writes APPI.DEF into the shared folder and reads the table from it.
    int Load(const std::string& text)
    {
        testsupport::WriteFile(DeskTop.SystemDirectory + "/APPI.DEF", text);
        // Each Load writes to the same path, so without this a second Load in one test could be
        // answered from the text cached by the first.
        DropProfileCache();
        return InitAppIDList();
    }

    std::string savedFolder_;
    int savedLanguage_ = 1;
};

TEST_F(AppIDTable, MissingFileGivesAnEmptyList)
{
    AppIDList.push_back(std::make_unique<TAppID>(5)); // left from an earlier reading
    // No file is written here. A missing file counts as success, 0, but the entry pushed above
    // must still be gone.
    EXPECT_EQ(InitAppIDList(), 0);
    EXPECT_TRUE(AppIDList.empty());
    EXPECT_EQ(FindAppID(1), nullptr);
    EXPECT_EQ(FindAppIDByText("00"), nullptr);
}

// The first section that gives no entry ends the list, whatever follows it.
struct EndCase {
    const char* what;
    std::string thirdSection;
    std::vector<std::string> expected;
};

class AppIDListEnd : public AppIDTable, public ::testing::WithParamInterface<EndCase> {};

TEST_P(AppIDListEnd, StopsAtTheFirstSectionWithoutAnEntry)
{
    const auto& c = GetParam();
    // Entry 4 shows whether reading went on: its "10" is in the list just when the third section
    // gave an entry.
    EXPECT_EQ(Load(Entry(1, "00") + Entry(2, "01") + c.thirdSection + Entry(4, "10")), 0);
    EXPECT_EQ(Texts(), c.expected) << c.what;
}

// A negative ID or AppID ends the list in the same way as a missing key, while 0 is a valid value
// for both. With AppID=0 the result is 00, 01, 0, 10.
INSTANTIATE_TEST_SUITE_P(
    Sections, AppIDListEnd,
    ::testing::Values(EndCase{"no section AI3", "", {"00", "01"}},
                      EndCase{"AppID -1", Section("AI3", {"ID=3", "AppID=-1"}), {"00", "01"}},
                      EndCase{"AppID -25", Section("AI3", {"ID=3", "AppID=-25"}), {"00", "01"}},
                      EndCase{"no AppID key", Section("AI3", {"ID=3", "MaxLen=4"}), {"00", "01"}},
                      EndCase{"ID -1", Section("AI3", {"ID=-1", "AppID=02"}), {"00", "01"}},
                      EndCase{"no ID key", Section("AI3", {"AppID=02"}), {"00", "01"}},
                      EndCase{"AppID 0 is an entry", Section("AI3", {"ID=3", "AppID=0"}), {"00", "01", "0", "10"}},
                      EndCase{"ID 0 is an entry", Section("AI3", {"ID=0", "AppID=02"}), {"00", "01", "02", "10"}}));

// A Format that the file does not give is made from the attributes and the
// greatest length.
struct FormatCase {
    std::vector<std::string> keys;
    const char* format;
};

class AppIDFormat : public AppIDTable, public ::testing::WithParamInterface<FormatCase> {};

// The file has one entry, and the case supplies its keys besides ID and AppID.
TEST_P(AppIDFormat, IsBuiltWhenTheFileGivesNone)
{
    ASSERT_EQ(Load(Entry(1, "91", GetParam().keys)), 0);
    ASSERT_EQ(AppIDList.size(), 1u);
    EXPECT_EQ(AppIDList[0]->GetFormat(), GetParam().format);
}

// The cases show the rule: bit 1 of Attributes means a fixed length, written without the dots, and
// bit 2 means digits, "n" instead of "an". So 3 with MaxLen 18 gives n18 and 2 with MaxLen 20
// gives n..20. Bit 4 changes nothing, as 6 gives n..15 like a 2 would. An empty Format key counts
// as not given, and a filled one is taken as it stands.
INSTANTIATE_TEST_SUITE_P(Keys, AppIDFormat,
                         ::testing::Values(FormatCase{{"Attributes=3", "MaxLen=18"}, "n18"},
                                           FormatCase{{"Attributes=2", "MaxLen=20"}, "n..20"},
                                           FormatCase{{"Attributes=0", "MaxLen=30"}, "an..30"},
                                           FormatCase{{"Attributes=1", "MaxLen=5"}, "an5"},
                                           FormatCase{{"Attributes=6", "MaxLen=15"}, "n..15"},
                                           FormatCase{{}, "an..10"},
                                           FormatCase{{"Attributes=3", "MaxLen=18", "Format="}, "n18"},
                                           FormatCase{{"Attributes=3", "MaxLen=6", "Format=n3+n3"}, "n3+n3"}));

TEST_F(AppIDTable, MissingKeysTakeTheirDefaults)
{
    // The entry keeps the ID its section gives, not the section's number.
    ASSERT_EQ(Load(Section("AI1", {"ID=7", "AppID=90"})), 0);
    ASSERT_EQ(AppIDList.size(), 1u);
    const TAppID& e = *AppIDList[0];
    EXPECT_EQ(e.ID, 7);
    EXPECT_STREQ(e.AppID, "90");
    EXPECT_EQ(e.Description, "");
    EXPECT_EQ(e.MaxLen, 10);
    EXPECT_EQ(e.MinLen, 0);
    EXPECT_EQ(e.Attributes, 0);
    EXPECT_FALSE(e.CheckDigit);
    EXPECT_FALSE(e.HasGroup());
    EXPECT_FALSE(e.UseMultiplier);
    EXPECT_FALSE(e.UseLength);
    EXPECT_FALSE(e.SubEntry);
    EXPECT_EQ(e.Parent, nullptr);
    // The built format uses the defaults checked above: Attributes 0 gives "an..", MaxLen 10 the
    // number.
    EXPECT_EQ(e.Format, "an..10");
}

// How the values of single keys are taken.
struct KeyCase {
    const char* what;
    std::vector<std::string> keys;
    const char* appId;
    int attributes;
    bool checkDigit;
    bool useMultiplier;
    bool useLength;
};

class AppIDKeys : public AppIDTable, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AppIDKeys, AreReadAsTheirTypesSay)
{
    const auto& c = GetParam();
    // AppID is left to the case, because several cases test how that very key is read.
    std::vector<std::string> lines = {"ID=1"};
    lines.insert(lines.end(), c.keys.begin(), c.keys.end());
    ASSERT_EQ(Load(Section("AI1", lines)), 0) << c.what;
    ASSERT_EQ(AppIDList.size(), 1u) << c.what;
    const TAppID& e = *AppIDList[0];
    EXPECT_STREQ(e.GetAppIdText(), c.appId) << c.what;
    EXPECT_EQ(e.Attributes, c.attributes) << c.what;
    EXPECT_EQ(e.CheckDigit, c.checkDigit) << c.what;
    EXPECT_EQ(e.UseMultiplier, c.useMultiplier) << c.what;
    EXPECT_EQ(e.UseLength, c.useLength) << c.what;
}

// Attributes 259 is 256 + 3, so the low byte leaves 3. UseLength also switches the multiplier on,
// but it is not looked at when UseMultiplier is already set, which is why the last case ends with
// useLength false.
INSTANTIATE_TEST_SUITE_P(
    Values, AppIDKeys,
    ::testing::Values(
        KeyCase{"trailing blank removed", {"AppID=00 "}, "00", 0, false, false, false},
        KeyCase{"quoted trailing blanks removed", {"AppID=\"01  \""}, "01", 0, false, false, false},
        KeyCase{"at most four characters", {"AppID=80081"}, "8008", 0, false, false, false},
        KeyCase{"attributes keep the low byte", {"AppID=10", "Attributes=259"}, "10", 3, false, false, false},
        KeyCase{"any nonzero check digit", {"AppID=00", "CheckDigit=7"}, "00", 0, true, false, false},
        KeyCase{"multiplier alone", {"AppID=310", "UseMultiplier=1"}, "310", 0, false, true, false},
        KeyCase{"length sets the multiplier", {"AppID=310", "UseLength=1"}, "310", 0, false, true, true},
        KeyCase{"length unread beside a multiplier",
                {"AppID=310", "UseMultiplier=1", "UseLength=1"}, "310", 0, false, true, false}));

// The description in the current language, else the common one.
struct LanguageCase {
    int languageId;
    std::vector<std::string> keys;
    const char* description;
};

class AppIDDescription : public AppIDTable, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(AppIDDescription, ComesInTheCurrentLanguage)
{
    const auto& c = GetParam();
    // Set before Load, so that the same language holds while the file is read and when the
    // description is fetched.
    CurrentLanguageId = c.languageId;
    ASSERT_EQ(Load(Entry(1, "00", c.keys)), 0);
    ASSERT_EQ(AppIDList.size(), 1u);
    EXPECT_EQ(AppIDList[0]->GetDescription(), c.description) << "language " << c.languageId;
}

// The common key steps in when the language's own key is missing, as for language 1, and also when
// it is there but empty, as with DescriptionFRA.
INSTANTIATE_TEST_SUITE_P(
    Languages, AppIDDescription,
    ::testing::Values(LanguageCase{4, {"Description=SSCC", "DescriptionGER=NVE"}, "NVE"},
                      LanguageCase{1, {"Description=SSCC", "DescriptionGER=NVE"}, "SSCC"},
                      LanguageCase{6, {"DescriptionFRA=", "Description=SSCC"}, "SSCC"},
                      LanguageCase{2, {"DescriptionSLO=Koda", "Description=SSCC"}, "Koda"},
                      // Languages without a code of their own read the common key.
                      LanguageCase{0, {"DescriptionENG=English", "Description=SSCC"}, "SSCC"},
                      LanguageCase{40, {"Description=SSCC"}, "SSCC"}));

TEST_F(AppIDTable, GroupGivesTheEntryItsHeadAndTheParts)
{
    std::string text = Entry(1, "00") +
                       Entry(2, "421", {"Group=G", "Attributes=4", "MaxLen=12", "MinLen=4", "Description=Postal"}) +
                       Section("G1", {"ID=1005", "AppID=421", "MaxLen=3", "Attributes=3"}) +
                       Section("G2", {"ID=1006", "AppID=421", "MaxLen=9", "Attributes=4"}) +
                       // G3 is missing: G4 is never read.
                       Section("G4", {"ID=1099", "AppID=421"}) + Entry(3, "10");
    // Entry 2 turns into four list entries: itself, a head and the parts G1 and G2. With the
    // entries 00 and 10 that makes six.
    ASSERT_EQ(Load(text), 0);
    ASSERT_EQ(AppIDList.size(), 6u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"00", "421", "421", "421", "421", "10"}));

    TAppID* entry = AppIDList[1].get();
    TAppID* head = AppIDList[2].get();
    EXPECT_EQ(entry->ID, 2);
    // The group belongs to the head; the entry that named it in the file does not report one.
    EXPECT_FALSE(entry->HasGroup());
    // The head's number is made from the entry's: 2 + 2000.
    EXPECT_EQ(head->ID, 2002);
    EXPECT_EQ(head->Group, "G");
    EXPECT_TRUE(head->HasGroup());
    // The parts are listed by the ID given in their sections, not by the section numbers 1 and 2.
    EXPECT_EQ(head->PartIDs, (std::vector<int32_t>{1005, 1006}));
    EXPECT_EQ(head->Description, "Postal");
    EXPECT_EQ(head->MaxLen, 12);
    EXPECT_FALSE(head->SubEntry);

    for (size_t i = 3; i <= 4; ++i) {
        const TAppID& part = *AppIDList[i];
        EXPECT_TRUE(part.SubEntry);
        // A part points to the head, not to the entry. These are plain pointers into objects owned
        // by AppIDList, so they are good until the list is cleared or read again.
        EXPECT_EQ(part.Parent, head);
        EXPECT_EQ(part.Group, "G");
        EXPECT_TRUE(part.PartIDs.empty());
    }
    EXPECT_EQ(AppIDList[3]->ID, 1005);
    EXPECT_EQ(AppIDList[3]->Format, "n3");
    EXPECT_EQ(AppIDList[4]->ID, 1006);

    // Lookups: by number any entry; by text only the entry itself.
    EXPECT_EQ(FindAppID(2), entry);
    EXPECT_EQ(FindAppID(2002), head);
    EXPECT_EQ(FindAppID(1006), AppIDList[4].get());
    EXPECT_EQ(FindAppID(1099), nullptr);
    EXPECT_EQ(FindAppIDByText("421"), entry);
    EXPECT_EQ(FindAppIDByText("10"), AppIDList[5].get());
    // The text must match as a whole: the beginning of "421" finds nothing, and a null text is
    // accepted and finds nothing either.
    EXPECT_EQ(FindAppIDByText("42"), nullptr);
    EXPECT_EQ(FindAppIDByText(nullptr), nullptr);
}

TEST_F(AppIDTable, PartsWithoutTheirMainEntryAreNotFoundByText)
{
    // A group whose head and parts carry a text that only they have: only
    // the entry is found; with the entry's text changed, nothing.
    std::string text = Entry(1, "8003", {"Group=Grai"}) + Section("Grai1", {"ID=1001", "AppID=8004"}) +
                       Section("Grai2", {"ID=1002", "AppID=8004"});
    ASSERT_EQ(Load(text), 0);
    // The entry, its head and the two parts.
    ASSERT_EQ(AppIDList.size(), 4u);
    EXPECT_EQ(FindAppIDByText("8003"), AppIDList[0].get());
    EXPECT_EQ(FindAppIDByText("8004"), nullptr);
}

TEST_F(AppIDTable, AGroupWithoutPartsKeepsAnEmptyHead)
{
    // There is no section Missing1, yet the head is still made, with the number 1 + 2000, and
    // reading goes on with AI2.
    ASSERT_EQ(Load(Entry(1, "391", {"Group=Missing"}) + Entry(2, "392")), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"391", "391", "392"}));
    EXPECT_EQ(AppIDList[1]->ID, 2001);
    EXPECT_TRUE(AppIDList[1]->PartIDs.empty());
}

TEST_F(AppIDTable, ReadingAgainReplacesTheList)
{
    ASSERT_EQ(Load(Entry(1, "00") + Entry(2, "01")), 0);
    // The second text is shorter, so an entry kept from the first reading would show up in the
    // comparison.
    ASSERT_EQ(Load(Entry(1, "17")), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"17"}));
}

// ---------------------------------------------------------------- the shipped file

class ShippedAppIDTable : public AppIDTable {
protected:
    void SetUp() override
    {
        // The base comes first because Load writes into the redirected folder; the shipped file
        // itself is just read and a copy of it loaded.
        AppIDTable::SetUp();
        std::string text = testsupport::ReadFile(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF");
        // An absent file also loads with result 0, so a failed read of the resource has to be
        // caught here. A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(Load(text), 0);
    }
};

TEST_F(ShippedAppIDTable, HoldsEveryIdentifierWithItsGroups)
{
    // 108 identifiers, five of them entered in two parts each, and the SSCC
    // (00) also entered in three parts.
    EXPECT_EQ(AppIDList.size(), 108u + 6u + 13u);
    int heads = 0, parts = 0;
    for (const auto& e : AppIDList) {
        // Heads are told apart by their number, which lies above AppIDMaxEntryId, and parts by
        // their flag; each bool adds 0 or 1.
        heads += e->ID > AppIDMaxEntryId;
        parts += e->SubEntry;
        EXPECT_FALSE(e->Description.empty()) << e->AppID;
        EXPECT_FALSE(e->Format.empty()) << e->AppID;
    }
    EXPECT_EQ(heads, 6);
    // Five groups of two parts and one of three: 10 + 3.
    EXPECT_EQ(parts, 13);
}

struct WellKnown {
    const char* ai;
    const char* format;
    int maxLen;
    int minLen;
    int attributes;
    bool checkDigit;
    bool multiplier;
};

class ShippedAppID : public ShippedAppIDTable, public ::testing::WithParamInterface<WellKnown> {};

TEST_P(ShippedAppID, AnswersItsAttributes)
{
    const auto& c = GetParam();
    const TAppID* e = FindAppIDByText(c.ai);
    ASSERT_NE(e, nullptr) << c.ai;
    EXPECT_EQ(e->Format, c.format) << c.ai;
    EXPECT_EQ(e->MaxLen, c.maxLen) << c.ai;
    EXPECT_EQ(e->MinLen, c.minLen) << c.ai;
    EXPECT_EQ(e->Attributes, c.attributes) << c.ai;
    EXPECT_EQ(e->CheckDigit, c.checkDigit) << c.ai;
    EXPECT_EQ(e->UseMultiplier, c.multiplier) << c.ai;
    EXPECT_FALSE(e->UseLength) << c.ai;
    // Looking the entry up by its own number must lead back to the same object, so no earlier part
    // or head may share that number.
    EXPECT_EQ(FindAppID(e->ID), e) << c.ai;
}

// Attributes add up from bits: 392 has 6 = 4 + 2, digits of variable length, and 422 has 11 = 8 +
// 3, still a fixed n3. For 8003 the greatest length is 14 + 16 = 30, and the least is the fixed
// part alone, 14.
INSTANTIATE_TEST_SUITE_P(
    Gs1, ShippedAppID,
    ::testing::Values(WellKnown{"00", "n18", 18, 18, 3, true, false},   // SSCC
                      WellKnown{"01", "n14", 14, 14, 3, true, false},   // GTIN
                      WellKnown{"10", "an..20", 20, 1, 4, false, false}, // batch
                      WellKnown{"17", "n6", 6, 6, 3, false, false},     // expiry date YYMMDD
                      WellKnown{"310", "n6", 6, 6, 3, false, true},     // net weight, decimals
                      WellKnown{"392", "n..15", 15, 1, 6, false, true},
                      WellKnown{"422", "n3", 3, 3, 11, false, false},   // fixed, FNC1 after it
                      WellKnown{"8003", "n14+an..16", 30, 14, 4, false, false}));

TEST_F(ShippedAppIDTable, Grai8003IsEnteredInTwoParts)
{
    TAppID* entry = FindAppIDByText("8003");
    ASSERT_NE(entry, nullptr);
    // A head is reached from its entry by number, since a lookup by text returns the entry.
    TAppID* head = FindAppID(entry->ID + AppIDGroupHeadOffset);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Group, "Grai8003_");
    ASSERT_EQ(head->PartIDs.size(), 2u);
    const TAppID* first = FindAppID(head->PartIDs[0]);
    const TAppID* second = FindAppID(head->PartIDs[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Parent, head);
    EXPECT_EQ(second->Parent, head);
    EXPECT_STREQ(first->AppID, "8003");
    // The parts together must describe the whole entry: n14 and an..16 join to n14+an..16, and
    // their greatest lengths add up to 30.
    EXPECT_EQ(first->Format + "+" + second->Format, entry->Format);
    EXPECT_EQ(first->MaxLen + second->MaxLen, entry->MaxLen);
}

} // namespace

}  // namespace t_app_id_test
