// The label window's small dialogs: the dimensions panel in each unit, the
// zoom dialog's end codes, the align dialog's flags word and preset, and
// the label file properties (size, type and time texts, attributes,
// revision history, summary texts kept through OK and a save, the preview
// and icon buttons), and the dialogs' texts from the language module.
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/frame/TDimensionsDialog.h"
#include "designer/ui/view/TZoomDialog.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/frame/PreviewControls.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"
#include "platform/win/locale/Locale.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace view_dialogs_test {

using namespace fwtest;

namespace {

// ---------------------------------------------------------------- dimensions

class DimensionsPanel : public FrameworkTest {};

// The sizes are set once in hundredths of a millimetre, and the panel is filled again for each
// unit type. A width of 10000 must read 10.0 in unit 0, about 3.94 in unit 1, 799 dots in unit 2
// and 100.0 in unit 3.
TEST_F(DimensionsPanel, ShowsEveryMeasureInTheLabelsUnitAndTheCountsAsTheyAre)
{
    TLabel label;
    label.Settings.LabelSize = {10000, 5080};
    label.Settings.LabelOffset = {200, 150};
    label.Settings.Gap = {300, 0};
    label.Settings.Corner = {254, 100};
    label.Settings.LabelCount = {2, 12};
    // Only the dot unit needs the resolution: a height of 5080 is 2 inches, and 2 * 203 gives 406
    // dots.
    label.Settings.ResolutionX = label.Settings.ResolutionY = 203;
    TDimensionsDialog panel(nullptr);
    // Without a label nothing is shown.
    panel.ShowLabelDimensions();
    EXPECT_EQ(panel.GetXfer().Across, 0);

    panel.SetLabel(&label);
    struct UnitCase {
        int unit;
        double width, height, offsetX, gapX, radiusX;
    };
    // The radius is half the corner's width.
    for (const UnitCase& c : {UnitCase{0, 10.0, 5.08, 0.2, 0.3, 0.127}, UnitCase{1, 10000 / 2540.0, 2.0, 200 / 2540.0,
                                                                               300 / 2540.0, 0.05},
                              UnitCase{2, 10000 / 2540.0 * 203, 406, 200 / 2540.0 * 203, 300 / 2540.0 * 203, 10.15},
                              UnitCase{3, 100.0, 50.8, 2.0, 3.0, 1.27}}) {
        // Changing the label's unit does not by itself refill the transfer data here. The call
        // after it does, and it must come before anything is read.
        label.SetUnitType(c.unit);
        panel.ShowLabelDimensions();
        const TDimensionsXfer& x = panel.GetXfer();
        EXPECT_EQ(panel.GetUnitType(), c.unit);
        // All eight measures must carry the unit, including those whose values are not compared
        // below.
        for (const TUnit* u : {&x.LabelWidth, &x.LabelHeight, &x.OffsetX, &x.OffsetY, &x.GapX, &x.GapY, &x.RadiusX,
                               &x.RadiusY})
            EXPECT_EQ(u->UnitType, c.unit);
        // A dot value is a whole number and may be half a dot off the exact one, such as 799 for
        // 799.21, so 0.6 lets it pass. The radius is too small for that margin in the other units,
        // 0.05 in inches for example, and gets 0.01 there.
        EXPECT_NEAR(x.LabelWidth.Value, c.width, 0.6) << c.unit;
        EXPECT_NEAR(x.LabelHeight.Value, c.height, 0.6) << c.unit;
        EXPECT_NEAR(x.OffsetX.Value, c.offsetX, 0.6) << c.unit;
        EXPECT_NEAR(x.GapX.Value, c.gapX, 0.6) << c.unit;
        EXPECT_NEAR(x.RadiusX.Value, c.radiusX, c.unit == 2 ? 0.6 : 0.01) << c.unit; // dots are whole
        EXPECT_EQ(x.Across, 2);
        EXPECT_EQ(x.Down, 12);
        EXPECT_EQ(panel.GetUnitEdit(TDimensionsDialog::IdGapY)->GetUnitType(), c.unit);
    }
}

// ---------------------------------------------------------------- zoom

class ZoomDialog : public FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook outlives the test that sets it, and its lambda holds references to that test's
        // locals. Left in place, it would run on dead variables in the next dialog.
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
};

// Runs each of the six ways to end the dialog with and without objects on the label, twelve runs
// in all. The hook stands in for the user: it works the controls and gives back the code that
// Execute returns.
TEST_F(ZoomDialog, PresetButtonsEndWithTheirOwnCodeAndFitObjectsNeedsObjects)
{
    for (bool objects : {false, true}) {
        for (int id : {int(TZoomDialog::Id100), int(TZoomDialog::IdFitLabel), int(TZoomDialog::IdFitPaper),
                       int(TZoomDialog::IdFitObjects), int(IDOK), int(IDCANCEL)}) {
            TZoomXfer xfer{150};
            TZoomDialog dialog(nullptr, objects, xfer);
            TDialog::SetExecuteHook([&](TDialog& d) {
                auto& zoom = static_cast<TZoomDialog&>(d);
                EXPECT_EQ(zoom.GetButton(TZoomDialog::IdFitObjects)->IsWindowEnabled(), objects);
                // Typed in every run, so that Cancel has a changed percent to throw away. The
                // transfer value must then still be 150.
                zoom.GetPercentEdit()->SetValue(321);
                if (id == IDOK || id == IDCANCEL)
                    return id;
                // A preset button ends the dialog with its own id, which is read back as the
                // result. For the fit to objects on a label without any, the button is disabled,
                // the click does nothing and the result stays IDCANCEL.
                zoom.GetButton(id)->Click();
                return zoom.GetResult();
            });
            // A disabled button ends nothing.
            EXPECT_EQ(dialog.Execute(), id == TZoomDialog::IdFitObjects && !objects ? int(IDCANCEL) : id);
            // Only OK takes the typed percent as the answer.
            if (id == IDOK) {
                EXPECT_EQ(xfer.Percent, 321);
            } else if (id == IDCANCEL) {
                EXPECT_EQ(xfer.Percent, 150);
            }
        }
    }
}

// ---------------------------------------------------------------- align

TEST(AlignFlags, FlagsWordBothWays)
{
    // One row checks both directions: the word is turned into checked controls, and these back
    // into a word. The two words differ where the preset sets two bits of one group.
    struct FlagCase {
        int32_t preset;
        std::vector<int> checked; // controls checked by the preset
        int32_t flags;            // the word OK gives back
    };
    // The low hex digit selects one control of a group and the next digit one of another, with 104
    // and 108 for zero, while 0x1000 is a separate check on 112. Of two bits in one digit the
    // lower wins: 0x30 checks 109, not 110, and comes back as 0x10.
    for (const FlagCase& c : {FlagCase{0, {108, 104}, 0}, FlagCase{0x1011, {112, 109, 105}, 0x1011},
                              FlagCase{0x22, {110, 106}, 0x22}, FlagCase{0x44, {111, 107}, 0x44},
                              FlagCase{0x88, {113, 114}, 0x88}, FlagCase{0x30, {109, 104}, 0x10},
                              FlagCase{0x3, {108, 105}, 0x1}, FlagCase{0x1000, {112, 108, 104}, 0x1000}}) {
        const TAlignXfer x = TAlignDialog::XferFromFlags(c.preset);
        for (int i = 0; i < 11; ++i) {
            const int id = TAlignDialog::ControlIds[i];
            // Compared for every control, so one that is checked without being listed fails as
            // well as one that is missing.
            const bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
            EXPECT_EQ(x.State[i] == BF_CHECKED, want) << c.preset << " " << id;
        }
        EXPECT_EQ(TAlignDialog::FlagsFromXfer(x), c.flags) << c.preset;
    }
}

class AlignDialog : public FrameworkTest {
protected:
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        // The preset is kept in the global desktop settings, so it is set back to zero for the
        // tests that follow.
        DeskTop.AlignDirection = 0;
        FrameworkTest::TearDown();
    }
};

TEST_F(AlignDialog, OkKeepsThePresetAndCancelLeavesEverything)
{
    DeskTop.AlignDirection = 0x1011;
    // A value that neither the preset nor the clicks can produce, so any write to the caller's
    // word on Cancel would show.
    int32_t flags = -5;
    {
        TAlignDialog dialog(nullptr, &flags);
        TDialog::SetExecuteHook([](TDialog& d) {
            auto& align = static_cast<TAlignDialog&>(d);
            EXPECT_TRUE(align.GetControl(112)->IsChecked());
            EXPECT_TRUE(align.GetControl(109)->IsChecked());
            EXPECT_TRUE(align.GetControl(105)->IsChecked());
            // The click changes the choice before the dialog is cancelled. Without it the
            // unchanged preset would prove nothing.
            align.GetControl(111)->Click();
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.Execute(), IDCANCEL);
    }
    EXPECT_EQ(flags, -5);
    EXPECT_EQ(DeskTop.AlignDirection, 0x1011);
    TAlignDialog dialog(nullptr, &flags);
    TDialog::SetExecuteHook([](TDialog& d) {
        // Starting from 0x1011, control 111 replaces 109 and turns 0x10 into 0x40, and 114
        // replaces 105 and turns 0x1 into 0x8. The check on 112 is not touched and keeps 0x1000,
        // so the word becomes 0x1048.
        static_cast<TAlignDialog&>(d).GetControl(111)->Click();
        static_cast<TAlignDialog&>(d).GetControl(114)->Click();
        return IDOK;
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(flags, 0x1048);
    EXPECT_EQ(DeskTop.AlignDirection, 0x1048);
}

// ---------------------------------------------------------------- file properties

TEST(LabelProperties, SizeTextsAcrossTheUnitBoundaries)
{
    struct SizeCase {
        uint64_t size;
        const char* text;
    };
    // The largest unit that gives at least 1 is used, with no decimals for a whole number and two
    // otherwise. Decimals are cut, not rounded: 1048575 is 1023.999 KB and reads 1,023.99. The
    // change from 3.09 to 3.10 MB lies between 3250585 and 3250586, since 3.1 MB is 3250585.6
    // bytes. The low 32 bits of the 5 GB size alone would read as 1 GB.
    for (const SizeCase& c : {SizeCase{0, "0 bytes (0 bytes)"}, SizeCase{1, "1 bytes (1 bytes)"},
                              SizeCase{500, "500 bytes (500 bytes)"}, SizeCase{1023, "1,023 bytes (1,023 bytes)"},
                              SizeCase{1024, "1 KB (1,024 bytes)"}, SizeCase{1536, "1.50 KB (1,536 bytes)"},
                              SizeCase{2048, "2 KB (2,048 bytes)"}, SizeCase{1048575, "1,023.99 KB (1,048,575 bytes)"},
                              SizeCase{1048576, "1 MB (1,048,576 bytes)"},
                              SizeCase{3250585, "3.09 MB (3,250,585 bytes)"}, SizeCase{3250586, "3.10 MB (3,250,586 bytes)"},
                              SizeCase{1073741824, "1 GB (1,073,741,824 bytes)"},
                              // Above 4 GB the whole size counts.
                              SizeCase{5368709120ull, "5 GB (5,368,709,120 bytes)"},
                              SizeCase{6979321856ull, "6.50 GB (6,979,321,856 bytes)"}})
        EXPECT_EQ(PropertiesDialog::SizeText(c.size), c.text) << c.size;
}

// The extension is passed without its dot and compared with case, so LBT gets the plain label
// text.
TEST(LabelProperties, TypeTextOfTextLabels)
{
    EXPECT_EQ(PropertiesDialog::TypeText("lbt"), "KavexDesigner Label (text)");
    EXPECT_EQ(PropertiesDialog::TypeText("lbl"), "KavexDesigner Label");
    EXPECT_EQ(PropertiesDialog::TypeText("LBT"), "KavexDesigner Label");
}

// The kind texts come from the language module.
class RevisionKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current module is a global pointer, and here it leads to a member of the fixture.
        // The former one must be back before the fixture is destroyed.
        saved = CurrentLanguageModule;
        CurrentLanguageModule = &module;
    }
    void TearDown() override { CurrentLanguageModule = saved; }
    TLanguageModule module{"9079=Created\n9080=Changed\n9081=Converted\n", "RESTST"};
    TLanguageModule* saved = nullptr;
};

TEST_F(RevisionKinds, RevisionOrderKindsAndBrokenEntries)
{
    // The fields are number, kind, date, user and comment. Quotes let a comment hold a comma, as
    // in the first entry. The third has a kind without a text, and the last two leave a quote
    // open.
    const std::vector<std::string> history = {
        "1,1,\"2024-01-02\",\"anna\",\"first, with a comma\"", "2,2,2024-02-03,bob,second",
        "3,7,2024-03-04,carl,odd kind", "9,3,x,y,\"out of range", "\"broken,quote"};
    // The list runs backwards through the history, so the first entry is item 4 and the fourth is
    // item 1. A broken entry still takes a row, which keeps the count at five.
    const auto items = PropertiesDialog::RevisionItems(history);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].Text, "1\t2024-01-02\tanna");
    EXPECT_EQ(items[4].Number, 1);
    EXPECT_EQ(items[3].Text, "2\t2024-02-03\tbob");
    EXPECT_EQ(items[1].Number, 9);
    struct KindCase {
        int number;
        const char* kind;
        const char* comment;
    };
    for (const KindCase& c : {KindCase{1, "Created", "first, with a comma"}, KindCase{2, "Changed", "second"},
                              KindCase{3, "???", "odd kind"}, KindCase{9, "???", ""}, KindCase{0, "???", ""},
                              KindCase{-3, "???", ""}}) {
        const auto [kind, comment] = PropertiesDialog::RevisionDetails(history, c.number);
        EXPECT_EQ(kind, c.kind) << c.number;
        EXPECT_EQ(comment, c.comment) << c.number;
    }
}

TEST(LabelProperties, TimesInTheLocalesForms)
{
    // 2024-03-05 14:07:09 UTC; the text is local time.
    const std::time_t t = 1709647629;
    std::tm local{};
    localtime_r(&t, &local);
    // The expected text is built from local time, so the test holds in any time zone. A tm counts
    // years from 1900 and months from 0, which needs the two corrections; both structures count
    // weekdays from Sunday as 0.
    SYSTEMTIME st;
    st.wYear = WORD(local.tm_year + 1900);
    st.wMonth = WORD(local.tm_mon + 1);
    st.wDay = WORD(local.tm_mday);
    st.wDayOfWeek = WORD(local.tm_wday);
    st.wHour = WORD(local.tm_hour);
    st.wMinute = WORD(local.tm_min);
    st.wSecond = WORD(local.tm_sec);
    char date[128], time[64];
    // The function returns 0 when it fails, and the buffer would then hold nothing to compare
    // with.
    ASSERT_GT(GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, 128), 0);
    ASSERT_GT(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64), 0);
    EXPECT_EQ(PropertiesDialog::TimeText(t), std::string(date) + ", " + time);
    EXPECT_NE(std::string(date).find("2024"), std::string::npos);
}

// The attributes come from what the file system has to offer: the leading dot of the name makes
// the file hidden, and mode 0444 makes it read-only.
TEST(LabelProperties, FileInformationAndAttributes)
{
    const std::string folder = testsupport::Home() + "/props";
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/.Sample.lbt";
    {
        std::ofstream out(path, std::ios::binary);
        // 1536 bytes are one and a half KB, which gives a size text with decimals.
        out << std::string(1536, 'x');
    }
    ::chmod(path.c_str(), 0444);
    TLabelFileInfo info = PropertiesDialog::ReadFileInfo(path);
    EXPECT_EQ(info.Name, ".Sample.lbt");
    EXPECT_EQ(info.Folder, folder);
    EXPECT_EQ(info.Type, "KavexDesigner Label (text)");
    EXPECT_EQ(info.Size, "1.50 KB (1,536 bytes)");
    // The times are those of the test run, so only their presence can be checked.
    EXPECT_FALSE(info.Modified.empty());
    EXPECT_FALSE(info.Accessed.empty());
    EXPECT_TRUE(info.HaveAttributes);
    EXPECT_TRUE(info.ReadOnly);
    EXPECT_TRUE(info.Hidden);
    EXPECT_FALSE(info.System);
    ::chmod(path.c_str(), 0644);
    ::unlink(path.c_str());
    // A vanished file keeps its name, folder and type; size and times are
    // empty.
    info = PropertiesDialog::ReadFileInfo(path);
    EXPECT_EQ(info.Name, ".Sample.lbt");
    EXPECT_EQ(info.Type, "KavexDesigner Label (text)");
    EXPECT_TRUE(info.Size.empty());
    EXPECT_TRUE(info.Modified.empty() && info.Created.empty() && info.Accessed.empty());
    EXPECT_FALSE(info.HaveAttributes);
    // No path: nothing at all.
    info = PropertiesDialog::ReadFileInfo("");
    EXPECT_TRUE(info.Name.empty() && info.Type.empty() && info.Folder.empty());
}

// Dialogs with the given language module in force.
class WithLanguageModule : public FrameworkTest {
protected:
    // The module is built from the derived fixture's text but comes into force only in SetUp.
    // Dialogs must be created after that to show its texts.
    explicit WithLanguageModule(const char* text) : module(text, "RESTST") {}
    void SetUp() override
    {
        FrameworkTest::SetUp();
        saved = CurrentLanguageModule;
        CurrentLanguageModule = &module;
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        // Put back while the module member still exists, so the global never points to a destroyed
        // one.
        CurrentLanguageModule = saved;
        FrameworkTest::TearDown();
    }
    TLanguageModule module;
    TLanguageModule* saved = nullptr;
};

class LabelPropertiesDialog : public WithLanguageModule {
protected:
    LabelPropertiesDialog() : WithLanguageModule("9079=Created\n9080=Changed\n9081=Converted\n") {}
};

TEST_F(LabelPropertiesDialog, OkStoresTheSummaryTextsWholeAndCancelChangesNothing)
{
    TLabel label;
    // 400 characters would expose a text cut at 255 on its way into the dialog or back out of it.
    const std::string longTitle(400, 't');
    label.Settings.Title = TLumoContents(longTitle);
    // Characters outside ASCII, counted as UTF-16 units. The dialog must show 300 of them, where
    // their UTF-8 form would have 600 bytes.
    label.Settings.Comments = TLumoContents(std::u16string(300, u'\u00e9'));
    label.Settings.Author = TLumoContents("anna");
    label.Settings.RevisionList = {"1,1,d1,anna,made", "2,2,d2,bob,changed"};
    label.Settings.SavedVersion = "2.5.0";

    // Cancel: nothing changes.
    {
        PropertiesDialog dialog(nullptr, &label);
        TDialog::SetExecuteHook([](TDialog& d) {
            // The summary edits are reached by index: 0 is the title, 1 the subject, 2 the author
            // and 5 the comments. This change has to be lost with Cancel.
            static_cast<PropertiesDialog&>(d).GetSummaryEdit(1)->SetText("subject");
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.Execute(), IDCANCEL);
        EXPECT_TRUE(label.Settings.Subject.empty());
    }
    // OK: the texts shown whole; untouched ones stay as they were, the
    // changed one is taken, and the first three strings follow.
    PropertiesDialog dialog(nullptr, &label);
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& p = static_cast<PropertiesDialog&>(d);
        EXPECT_EQ(p.GetSummaryEdit(0)->GetText(), longTitle);
        EXPECT_EQ(p.GetSummaryEdit(5)->GetTextW().size(), 300u);
        // The newest revision first, its details shown.
        EXPECT_EQ(p.GetRevisionList()->GetCount(), 2);
        // The newest entry is selected without any click, so the kind and comment below are those
        // of the second revision.
        EXPECT_EQ(p.GetRevisionList()->GetSelIndex(), 0);
        EXPECT_EQ(p.GetRevisionKind()->GetText(), "Changed");
        EXPECT_EQ(p.GetRevisionComment()->GetText(), "changed");
        EXPECT_EQ(p.GetInfoEdit(PropertiesDialog::IdFormatVersion)->GetText(), "2.5.0");
        // Never saved: the general page is empty.
        EXPECT_EQ(p.GetDlgItemText(PropertiesDialog::IdName), "");
        EXPECT_EQ(p.GetDlgItemText(PropertiesDialog::IdSize), "");
        p.GetSummaryEdit(2)->SetText("bob");
        return IDOK;
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(label.Settings.Title.narrow(), longTitle);
    EXPECT_EQ(label.Settings.Comments.wide(), std::u16string(300, u'\u00e9'));
    // Passing through the edit control must not turn an untouched narrow text into a wide one.
    EXPECT_FALSE(label.Settings.Title.is_wide());
    EXPECT_EQ(label.Settings.Author.narrow(), "bob");
    // OK also fills the separate plain string copies, and these hold the title at its full 400
    // characters too.
    EXPECT_EQ(label.Settings.LegacyTitle, longTitle);
    EXPECT_EQ(label.Settings.LegacyAuthor, "bob");
}

TEST_F(LabelPropertiesDialog, ThePreviewPageShowsTheLabelRenderedOnceAndTheGeneralPageTheIcon)
{
    TLabel label;
    label.Settings.LabelSize = {5000, 3000};
    PropertiesDialog dialog(nullptr, &label);
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& p = static_cast<PropertiesDialog&>(d);
        EXPECT_NE(dynamic_cast<TLabelIconButton*>(p.GetIcon()), nullptr);
        auto* preview = dynamic_cast<TLabelPreviewButton*>(p.GetPreview());
        // An ASSERT macro returns void, which a lambda returning a dialog code does not allow. The
        // failure is therefore added by hand and the dialog cancelled before the null pointer is
        // used.
        if (!preview) {
            ADD_FAILURE() << "no preview button";
            return IDCANCEL;
        }
        p.ShowWindow(SW_SHOW);
        Pump();
        EXPECT_FALSE(preview->IsRendered()) << "drawn before its page is shown";
        // Page 2 holds the preview and page 0 the general data. The picture is rendered when its
        // page is first shown and not when the dialog opens.
        p.SelectCategory(2);
        Pump();
        EXPECT_TRUE(preview->IsRendered());
        const QImage shown = preview->GetImage();
        EXPECT_EQ(shown.size(), QSize(PropertiesDialog::PreviewSize, PropertiesDialog::PreviewSize));
        // The label's paper in the middle, black around it.
        EXPECT_NE(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF, 0u);
        // The label is wider than high, 5000 to 3000, so in a square picture it leaves bands above
        // and below. Row 2 lies in the upper one.
        EXPECT_EQ(shown.pixel(shown.width() / 2, 2) & 0xFFFFFF, 0u);
        // Kept: a changed label does not change the picture.
        label.Settings.LabelSize = {3000, 5000};
        // Leaving the page and coming back gives the preview a reason to draw again. With the
        // sides now swapped, a second rendering would differ from the kept picture.
        p.SelectCategory(0);
        p.SelectCategory(2);
        Pump();
        EXPECT_EQ(preview->GetImage(), shown);
        return IDCANCEL;
    });
    dialog.Execute();
}

// Each section names a dialog by number and gives its title and control texts by id. Only some
// controls have an entry, so a dialog shows both a translated text and the built-in one beside it.
class DialogTexts : public WithLanguageModule {
protected:
    DialogTexts()
        : WithLanguageModule("[DIALOG 10]\nTitle=Ausrichten\n110=Mitten\n"
                             "[DIALOG 12]\nTitle=Masse\n107=Hoehe:\n"
                             "[DIALOG 27]\nTitle=Vergroesserung\n103=Etikett\n1=Gut\n"
                             "[DIALOG 97]\nTitle=Eigenschaften\n943=Schreibschutz\n")
    {
    }
};

// Whether a static of the window reads the text.
bool HasStatic(TWindow* window, const std::string& text)
{
    // Only direct children of the static type count, so an edit or a button with the same text is
    // not taken for a label.
    for (TWindow* child : window->GetChildren())
        if (dynamic_cast<TStatic*>(child) && child->GetWindowText() == text)
            return true;
    return false;
}

TEST_F(DialogTexts, CaptionsAndControlTextsComeFromTheLanguageModule)
{
    // None of these dialogs is executed: the captions and control texts must already be in place
    // once they are constructed.
    int32_t flags = 0;
    TAlignDialog align(nullptr, &flags);
    TZoomXfer zoomXfer{100};
    TZoomDialog zoom(nullptr, true, zoomXfer);
    TDimensionsDialog panel(nullptr);
    TLabel label;
    PropertiesDialog properties(nullptr, &label);
    // The control texts are copied when the table is built, while the caption is read from the
    // dialog in the loop. The dialogs must therefore outlive the table.
    struct TCase {
        TWindow* dialog;
        const char* caption;
        std::string translated, untranslated;  // a control's text each
        const char* english;
    };
    // The panel's texts are searched for among its statics. When one is missing, the empty string
    // goes into the table and the comparison in the loop fails for that row.
    const TCase cases[] = {
        {&align, "Ausrichten", align.GetControl(110)->GetWindowText(), align.GetControl(105)->GetWindowText(),
         "Tops"},
        {&zoom, "Vergroesserung", zoom.GetButton(TZoomDialog::IdFitLabel)->GetWindowText(),
         zoom.GetButton(TZoomDialog::IdFitPaper)->GetWindowText(), "Paper"},
        {&panel, "Masse", HasStatic(&panel, "Hoehe:") ? "Hoehe:" : "", HasStatic(&panel, "Width:") ? "Width:" : "",
         "Width:"},
        {&properties, "Eigenschaften", properties.GetAttributeBox(PropertiesDialog::IdReadOnly)->GetWindowText(),
         properties.GetAttributeBox(PropertiesDialog::IdHidden)->GetWindowText(), "Hidden"},
    };
    // In the order of the cases above, since both are read with the same index.
    const char* translations[] = {"Mitten", "Etikett", "Hoehe:", "Schreibschutz"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        EXPECT_EQ(c.dialog->GetWindowText(), c.caption) << i;
        EXPECT_EQ(c.translated, translations[i]) << i;
        EXPECT_EQ(c.untranslated, c.english) << i;  // the built-in text where the module has none
    }
    // Without a module every text is the built-in one.
    CurrentLanguageModule = nullptr;
    // A new dialog is needed here, because the first one was built with the module in force.
    // Control 110 read Mitten there and must read Centres now. TearDown brings back the saved
    // module pointer.
    TAlignDialog english(nullptr, &flags);
    EXPECT_EQ(english.GetWindowText(), "Align");
    EXPECT_EQ(english.GetControl(110)->GetWindowText(), "Centres");
}

} // namespace

}  // namespace view_dialogs_test
