// The open wizard: the labels it lists (recent ones of the "MRU" section,
// then the samples, each once), how it shortens long paths, and the command
// each answer hands back.
#include "designer/ui/wizards/TOpenWizard.h"

#include "designer/ui/frame/TBarsLibrary.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/win/registry/Registry.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace t_open_wizard_test {

namespace {

// Gives the tests the stored list that the wizard reads and typed access to its controls. The
// casts in List and Radio are unchecked, so an id must belong to a control of that type.
class OpenWizard : public fwtest::FrameworkTest {
protected:
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
    static void WriteRecent(int count, const std::vector<std::string>& values)
    {
        TRegProfile profile("MRU", true, false);
        // A negative count leaves the Count value untouched, which lets a test see what is read
        // when it was not written.
        if (count >= 0)
            profile.WriteInt("Count", count);
        // Only the slots given are written, counted from MRU0. Older slots keep their values, so a
        // call with an empty list changes nothing but Count.
        for (size_t i = 0; i < values.size(); ++i)
            profile.WriteString(("MRU" + std::to_string(i)).c_str(), values[i].c_str());
    }
    static TListBox* List(TDialog& d) { return static_cast<TListBox*>(d.GetDlgItem(TOpenWizard::IdRecentList)); }
    static TRadioButton* Radio(TDialog& d, int id) { return static_cast<TRadioButton*>(d.GetDlgItem(id)); }
};

TEST_F(OpenWizard, RecentLabelsComeFromTheMruSectionWithoutEmptyOrMissingOnes)
{
    EXPECT_TRUE(ReadRecentLabels().empty()) << "no section: four empty values";
    // Slots 0 to 3 are read: a, an empty one, c and d. The empty one is dropped without ending the
    // list, and e in slot 4 lies beyond the default count.
    WriteRecent(-1, {"/l/a.lbl", "", "/l/c.lbl", "/l/d.lbl", "/l/e.lbl"});
    EXPECT_EQ(ReadRecentLabels(), (std::vector<std::string>{"/l/a.lbl", "/l/c.lbl", "/l/d.lbl"}))
        << "Count defaults to 4";
    // The five values are still stored; a count of 2 reaches a and the empty slot, which leaves
    // one label.
    WriteRecent(2, {});
    EXPECT_EQ(ReadRecentLabels(), (std::vector<std::string>{"/l/a.lbl"}));
    // Of the five stored slots one is empty, so four labels come back however large the count is.
    WriteRecent(1000000, {});
    EXPECT_EQ(ReadRecentLabels().size(), 4u) << "an absurd count reads what is there";
    // A long path (names in some scripts take three bytes a character) is
    // read whole: cut, it would name another file.
    WriteRecent(1, {std::string(400, 'x')});
    // Stops the test here if the list is empty, since the next line indexes its first entry.
    ASSERT_EQ(ReadRecentLabels().size(), 1u);
    EXPECT_EQ(ReadRecentLabels()[0].size(), 400u);
}

TEST_F(OpenWizard, TheToolBarsRecentFilesAreTheListedOnes)
{
    // The library's own list from before is taken over once.
    {
        // The inner block closes the key before Init goes looking for the old list.
        const std::string key = std::string(DesignerRegistryRoot) + "\\Recent File List";
        TRegistryKey recent(HKEY_CURRENT_USER, key.c_str(), KEY_READ | KEY_WRITE, true);
        recent.SetString("File1", "/l/kept.lbl");
    }
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, DesignerRegistryRoot, "KavexDesigner"), 0);
    EXPECT_EQ(ReadRecentLabels(), std::vector<std::string>{"/l/kept.lbl"});
    // Each added file goes to the front, so the second one ends up ahead of the first, and the
    // file taken over stays last.
    BarsLibrary.AddMRUItem("/l/first.lbl");
    BarsLibrary.AddMRUItem("/l/second.lbl");
    EXPECT_EQ(ReadRecentLabels(), (std::vector<std::string>{"/l/second.lbl", "/l/first.lbl", "/l/kept.lbl"}));
    BarsLibrary.RemoveMRUItem("/l/first.lbl");
    EXPECT_EQ(ReadRecentLabels(), (std::vector<std::string>{"/l/second.lbl", "/l/kept.lbl"}));
    // BarsLibrary is a global, so what Init set up has to be closed before another test uses it.
    BarsLibrary.CloseBars();
}

TEST_F(OpenWizard, SampleLabelsAreAddedOnceFromTheFolderBesideTheProgram)
{
    // The program's name and its bin folder are dropped, and the samples are looked for beside
    // bin.
    EXPECT_EQ(SampleLabelsFolder("/opt/kavex/bin/Design"), "/opt/kavex/Samples/labels");
    const std::string folder = testsupport::HomePath("Samples/labels");
    testsupport::WriteFile(folder + "/b.lbl", "x");
    testsupport::WriteFile(folder + "/a.LBL", "x");
    testsupport::WriteFile(folder + "/notes.txt", "x");
    // b.lbl is listed already and must not come twice. a.LBL is added behind it, as the extension
    // matches in either case, and notes.txt is passed over.
    std::vector<std::string> list = {folder + "/b.lbl"};
    AddSampleLabels(folder, list);
    EXPECT_EQ(list, (std::vector<std::string>{folder + "/b.lbl", folder + "/a.LBL"}));
    std::vector<std::string> none;
    // A folder that does not exist adds nothing and is no error.
    AddSampleLabels(testsupport::HomePath("no/such/folder"), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(OpenWizard, LongPathsAreShortenedOnBothSidesOfTheLimit)
{
    const std::string forty = "C:\\Labels\\Shop\\Prices\\aaaaaaaaaaaaaa.lbl";
    // Guards the test data: 22 characters of folders, 14 letters and the 4 of the extension make
    // exactly 40, the longest path shown whole.
    ASSERT_EQ(forty.size(), 40u);
    // At 41 characters the middle gives way to "...", while the root, the last folder and the file
    // name stay. The 48 characters of the price list path become "/.../labels/price-list.lbl",
    // with the separator the path came with.
    const std::pair<std::string, std::string> cases[] = {
        {forty, forty},
        {"C:\\Labels\\Shop\\Prices\\aaaaaaaaaaaaaaa.lbl", "C:\\...\\Prices\\aaaaaaaaaaaaaaa.lbl"},
        {"/home/user/documents/kavex/labels/price-list.lbl", "/.../labels/price-list.lbl"},
        {"short.lbl", "short.lbl"},
        // Characters count, not bytes: 30 Greek characters (59 bytes) stay whole.
        {"/tmp/look/\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB5\xCF\x82/"
         "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1.lbt",
         "/tmp/look/\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB5\xCF\x82/"
         "\xCE\x95\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAD\xCF\x84\xCE\xB1.lbt"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(ShortenLabelPath(path), shown) << path;
}

TEST_F(OpenWizard, WithNothingToListANewLabelIsOffered)
{
    // Neither recent labels nor samples have been written in this test, so the list has nothing to
    // show.
    TOpenWizard wizard(nullptr);
    TDialog::SetExecuteHook([&](TDialog& d) {
        EXPECT_TRUE(Radio(d, TOpenWizard::IdNewLabel)->IsChecked());
        EXPECT_FALSE(List(d)->IsWindowEnabled());
        EXPECT_FALSE(Radio(d, TOpenWizard::IdFromList)->IsWindowEnabled());
        return IDOK;
    });
    // This wizard hands back the dialog's own IDOK; what to do next is asked separately through
    // GetChosenCommand.
    EXPECT_EQ(wizard.Execute(), IDOK);
    EXPECT_EQ(wizard.GetChosenCommand(), CM_FILENEW);
}

// One run of the wizard: what the user does, then what must come of it. The command and the file
// are compared only when the result is IDOK.
struct ChoiceCase {
    const char* name;
    int radio;     // radio clicked, 0 for none
    int listIndex; // entry chosen in the list; -1 leaves the first, -2 clears
    bool doubleClick;
    int result;
    UINT command;
    const char* file;
};

class OpenWizardChoice : public OpenWizard, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(OpenWizardChoice, AnswersTheChosenCommand)
{
    const ChoiceCase& c = GetParam();
    // The newest label is stored twice. Listed once, it leaves newest at index 0 and older at
    // index 1, the indexes the cases use.
    WriteRecent(3, {"/labels/newest.lbl", "/labels/older.lbl", "/labels/newest.lbl"});
    TOpenWizard wizard(nullptr);
    int tries = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        // A refused OK makes Execute call the hook again. Without this way out the same refused
        // IDOK would be given over and over.
        if (++tries > 1)
            return IDCANCEL; // a refused OK: the user gives up
        EXPECT_TRUE(Radio(d, TOpenWizard::IdFromList)->IsChecked()) << "labels listed: the list is chosen";
        if (c.listIndex >= 0)
            wizard.ChooseRecentFile(c.listIndex);
        if (c.listIndex == -2)
            List(d)->SetSelIndex(-1);
        // The radio comes after the list steps, so its click has the last word on which choice
        // counts.
        if (c.radio)
            Radio(d, c.radio)->Click();
        if (c.doubleClick) {
            // Sends the list's double-click notification by hand. The wizard must close itself on
            // it, so the hook returns the wizard's own result instead of supplying IDOK.
            List(d)->Notify(LBN_DBLCLK);
            return d.GetResult();
        }
        return IDOK;
    });
    EXPECT_EQ(wizard.Execute(), c.result);
    EXPECT_EQ(wizard.GetRecentFiles().size(), 2u) << "listed once";
    if (c.result == IDOK) {
        EXPECT_EQ(wizard.GetChosenCommand(), c.command);
        EXPECT_EQ(wizard.GetChosenFile(), c.file);
    }
}

// The first entry is selected from the start, so FirstEntry needs no action. In
// NoSelectionStaysOpen the selection is cleared, IDOK is refused, and the second call of the hook
// gives the IDCANCEL expected here.
INSTANTIATE_TEST_SUITE_P(
    Choices, OpenWizardChoice,
    ::testing::Values(ChoiceCase{"NewLabel", TOpenWizard::IdNewLabel, -1, false, IDOK, CM_FILENEW, ""},
                      ChoiceCase{"OpenLabel", TOpenWizard::IdOpenLabel, -1, false, IDOK, CM_FILEOPEN, ""},
                      ChoiceCase{"FirstEntry", 0, -1, false, IDOK, CM_OPENCHOSENFILE, "/labels/newest.lbl"},
                      ChoiceCase{"SecondEntry", 0, 1, false, IDOK, CM_OPENCHOSENFILE, "/labels/older.lbl"},
                      ChoiceCase{"DoubleClick", 0, 1, true, IDOK, CM_OPENCHOSENFILE, "/labels/older.lbl"},
                      ChoiceCase{"NoSelectionStaysOpen", 0, -2, false, IDCANCEL, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// How many lines of pixels of an image hold ink (the dark of a text).
int InkLines(const QImage& image)
{
    int lines = 0;
    // A line counts once, at its first pixel darker than mid grey; the break skips the rest of it.
    // Faint smoothing at the edge of a letter stays above 128 and is not counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++lines;
                break;
            }
    return lines;
}

// The list shows each name whole: the dots of Ö, the ring of Å and the
// glyphs of a CJK name stay inside their rows, as many lines of ink in the
// row as the name draws with nothing to cut it.
TEST_F(OpenWizard, TheListShowsEachNameWithTheMarksAboveItsLetters)
{
    // The literal is split before "bung" because a hex escape takes every hex digit that follows,
    // and b is one.
    WriteRecent(3, {"/labels/\xC3\x96l \xC3\x9C" "bung.lbl", "/labels/\xC3\x85land \xC3\x85ngstr\xC3\xB6m.lbl",
                    "/labels/\xE8\xA6\x8B\xE6\x9C\xAC\xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.lbl"});
    TOpenWizard wizard(nullptr);
    ASSERT_TRUE(wizard.Create());
    wizard.GetWidget()->show();
    // The highlight of a selected row could count as ink, so no row may be selected when the
    // picture is taken.
    List(wizard)->SetSelIndex(-1);
    // Lets the pending show, layout and paint events run before the list is grabbed.
    fwtest::Pump();
    auto* list = qobject_cast<QListWidget*>(List(wizard)->GetWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    const QImage shown = list->viewport()->grab().toImage();
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        // Three text heights tall and 4 pixels wider on each side than the name, so that nothing
        // can be cut off in the reference picture.
        QImage free(metrics.horizontalAdvance(text) + 8, 3 * metrics.height(), QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&free);
            painter.setFont(list->font());
            painter.setPen(Qt::black);
            // drawText takes the baseline: one text height down plus the ascent puts the name in
            // the middle third, with room for marks above and tails below.
            painter.drawText(QPoint(4, metrics.height() + metrics.ascent()), text);
        }
        // visualItemRect uses the coordinates of the viewport, which is also what was grabbed, so
        // the row can be cut out without an offset.
        const QRect row = list->visualItemRect(list->item(i));
        // Comparing the number of inked lines leaves out where the name sits in its row; a mark
        // cut off at the top would make the count smaller.
        EXPECT_EQ(InkLines(shown.copy(row)), InkLines(free)) << text.toStdString();
    }
}

TEST_F(OpenWizard, ChoosingOutsideTheListIsIgnored)
{
    WriteRecent(1, {"/a.lbl"});
    TOpenWizard wizard(nullptr);
    ASSERT_TRUE(wizard.Create());
    // With a single entry, 1 is the first index past the end and -1 the first before the start.
    EXPECT_FALSE(wizard.ChooseRecentFile(1));
    EXPECT_FALSE(wizard.ChooseRecentFile(-1));
    EXPECT_TRUE(wizard.ChooseRecentFile(0));
}

} // namespace

}  // namespace t_open_wizard_test
