/*
 * Checks how the card window's font and picture commands enable themselves, change items and
 * totals, and report failures. Each test writes a tab-separated card file, binds the window to it,
 * drives the window's methods directly, and compares widgets, recorded calls, message texts or
 * totals. The object behind script() plays the printer and plugin: limits are set on it before
 * Bind, while per-item results are set after Bind through script().Items, whose indexes follow the
 * item order in the card. Commands that would open a dialog take their results from the queues
 * ToAdd and EditTo, and answer supplies the reply to questions.
 */
#include "tests/downloader/downloader/CardWindowTestSupport.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollArea>

namespace item_commands_test {

using namespace dltest;

namespace {

// The first field is the card size, the same place where DownloadRule writes its cardSize. It is
// far above the sizes used here, so space doesn't interfere in tests that start with this head.
const std::string Head = "100000\t\n";

// The font commands' states for a selection: (rows, selected rows,
// downloaded, selected-for-download) -> the enabled commands.
struct StateCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // hold only letters and digits.
    const char* label;
    // Fields per item: 0 for a font or 1 for a picture, name, selected-for-download, downloaded,
    // then two sizes. Fonts are counted with the first size; the picture preview test shows the
    // second.
    const char* card;           // items after the head line
    std::vector<int> selected;  // font rows
    // Download goes off once this many fonts are downloaded, even if the selected one is not among
    // them.
    int maxFonts;
    bool removeSupported;
    // TestPrint, Remove, Delete, Edit, Download
    bool testPrint, remove, del, edit, download;
};

class FontActionStates : public CardWindowTest, public ::testing::WithParamInterface<StateCase> {};

// Starts with the picture selected and then selects the case's fonts, so the test also proves that
// a font selection clears the picture list. With no fonts in the case, that last part is skipped
// and the picture may stay selected.
TEST_P(FontActionStates, FollowTheSelection)
{
    const StateCase& c = GetParam();
    // Set before Bind, so that whatever the window reads while binding already has the case's
    // values.
    script().MaxFonts = c.maxFonts;
    script().FontRemoveSupported = c.removeSupported;
    // The picture line is appended to every case, which guarantees that lbGraphics has a row 0 to
    // select.
    Bind(WriteCard("a.mmf", Head + c.card + "1\tP1\t1\t0\t10\t0\n"));
    window->lbGraphics->item(0)->setSelected(true);
    for (int row : c.selected)
        window->lbFonts->item(row)->setSelected(true);
    window->UpdateFontActions();
    EXPECT_EQ(window->actFontsTestPrint->isEnabled(), c.testPrint);
    EXPECT_EQ(window->actFontsRemove->isEnabled(), c.remove);
    EXPECT_EQ(window->actFontsDelete->isEnabled(), c.del);
    EXPECT_EQ(window->actFontsEdit->isEnabled(), c.edit);
    EXPECT_EQ(window->actFontsDownload->isEnabled(), c.download);
    EXPECT_TRUE(window->actFontsAdd->isEnabled());
    if (!c.selected.empty()) {
        // The selection is only ever in one list.
        EXPECT_TRUE(window->lbGraphics->selectedItems().isEmpty());
        EXPECT_FALSE(window->actGraphicsDelete->isEnabled());
    }
}

// TestPrint needs a downloaded font, and Remove also needs removal support. Delete is on for a
// font that is not downloaded, but for a downloaded one only if it can be removed. Edit and
// Download need exactly one font, selected for download and not yet downloaded; Download also
// needs a free place. In atMaxFonts two of two places are taken, so F3 can be edited but not
// downloaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontActionStates,
    ::testing::Values(
        StateCase{"none", "0\tF1\t1\t0\t10\t0\n", {}, 10, true, false, false, false, false, false},
        StateCase{"oneNotDownloaded", "0\tF1\t1\t0\t10\t0\n", {0}, 10, true, false, false, true, true, true},
        StateCase{"oneDownloaded", "0\tF1\t1\t1\t10\t0\n", {0}, 10, true, true, true, true, false, false},
        StateCase{"downloadedNoRemove", "0\tF1\t1\t1\t10\t0\n", {0}, 10, false, true, false, false, false, false},
        StateCase{"notSelectedForDownload", "0\tF1\t0\t0\t10\t0\n", {0}, 10, true, false, false, true, false, false},
        StateCase{"twoSelected", "0\tF1\t1\t0\t10\t0\n0\tF2\t1\t0\t10\t0\n", {0, 1}, 10, true, false, false, true,
                  false, false},
        StateCase{"atMaxFonts", "0\tF1\t1\t1\t10\t0\n0\tF2\t1\t1\t10\t0\n0\tF3\t1\t0\t10\t0\n", {2}, 2, true,
                  false, false, true, true, false},
        // The last selected font in collection order decides.
        StateCase{"lastDecides", "0\tF1\t1\t0\t10\t0\n0\tF2\t1\t1\t10\t0\n", {0, 1}, 10, true, true, true, true,
                  false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The download rule: count and space limits and the totals.
struct DownloadCase {
    const char* label;
    const char* card;
    int maxFonts;
    bool tracked;
    int32_t cardSize;
    // The expected calls in order; an empty list means that nothing may reach the printer.
    std::vector<std::string> downloads;
    std::vector<std::string> messages;
    // Sizes of the fonts already downloaded in the card plus those the run adds.
    int32_t downloadedTotal;
};

class DownloadRule : public CardWindowTest, public ::testing::WithParamInterface<DownloadCase> {};

// Calls the method itself with every row selected, because the Download action is disabled for
// more than one font and could not reach the skipping and limit rules.
TEST_P(DownloadRule, KeepsCountAndSpace)
{
    const DownloadCase& c = GetParam();
    script().MaxFonts = c.maxFonts;
    script().CapacityTracked = c.tracked;
    Bind(WriteCard("a.mmf", std::to_string(c.cardSize) + "\t\n" + c.card));
    window->lbFonts->selectAll();
    window->DownloadSelectedFonts();
    EXPECT_EQ(script().CallsOf("Download("), c.downloads);
    EXPECT_EQ(Texts(), c.messages);
    EXPECT_EQ(window->DownloadedTotal, c.downloadedTotal);
}

// In skipsNotSelectedAndDownloaded the total is 200 from F2 plus 5 from F3. A full count stops the
// download without a message, while lack of space gives one. The space must stay strictly below
// the card size: 400 + 600 = 1000 is refused on a card of 1000, yet the same fonts pass when
// capacity is not tracked.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRule,
    ::testing::Values(
        DownloadCase{"plain", "0\tF1\t1\t0\t100\t0\n0\tF2\t1\t0\t200\t0\n", 10, false, 1000,
                     {"Download(F1,0)", "Download(F2,0)"}, {}, 300},
        DownloadCase{"skipsNotSelectedAndDownloaded", "0\tF1\t0\t0\t100\t0\n0\tF2\t1\t1\t200\t0\n0\tF3\t1\t0\t5\t0\n",
                     10, false, 1000, {"Download(F3,0)"}, {}, 205},
        DownloadCase{"countLimitSilently", "0\tF1\t1\t1\t100\t0\n0\tF2\t1\t1\t100\t0\n0\tF3\t1\t0\t5\t0\n", 2,
                     false, 1000, {}, {}, 200},
        DownloadCase{"exactlyFull", "0\tF1\t1\t1\t400\t0\n0\tF2\t1\t0\t600\t0\n", 10, true, 1000, {},
                     {"There is not enough free space on memory card to download!"}, 400},
        DownloadCase{"untrackedNoSpaceCheck", "0\tF1\t1\t1\t400\t0\n0\tF2\t1\t0\t600\t0\n", 10, false, 1000,
                     {"Download(F2,0)"}, {}, 1000}),
    [](const auto& info) { return std::string(info.param.label); });

// F2 could be downloaded, so its missing call shows that the run stops at the first failure
// instead of skipping the failed font.
TEST_F(CardWindowTest, AFailedDownloadEndsTheRun)
{
    Bind(WriteCard("a.mmf", Head + "0\tF1\t1\t0\t100\t0\n0\tF2\t1\t0\t100\t0\n"));
    script().Items[0]->DownloadOk = false;
    window->lbFonts->selectAll();
    window->DownloadSelectedFonts();
    EXPECT_EQ(script().CallsOf("Download("), std::vector<std::string>{"Download(F1,0)"});
    EXPECT_EQ(Texts(), std::vector<std::string>{"Can not download font: F1!"});
}

// F1 is downloaded and its removal from the printer fails; F2 is not downloaded and its deletion
// fails. Both must stay in the list, and only F3 goes.
TEST_F(CardWindowTest, DeleteKeepsWhatThePrinterOrPluginRefused)
{
    Bind(WriteCard("a.mmf", Head + "0\tF1\t1\t1\t100\t0\n0\tF2\t1\t0\t200\t0\n0\tF3\t1\t0\t300\t0\n"));
    script().Items[0]->RemoveOk = false;
    script().Items[1]->DeleteOk = false;
    // Taken before the command, so the checks below measure only the change: F3's 300 leaves the
    // selected total, and the downloaded total stays because F1 is still on the printer.
    const int32_t selected = window->SelectedTotal, downloaded = window->DownloadedTotal;
    window->lbFonts->selectAll();
    window->actFontsDeleteExecute();
    EXPECT_EQ(Rows(*window->lbFonts), (std::vector<std::string>{"F1", "F2"}));
    // F2 is reported before F1: rows are handled from the bottom up, so deleting one doesn't shift
    // the rows still to come.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Can not delete font: F2!", "Can not remove font: F1!"}));
    EXPECT_EQ(window->SelectedTotal, selected - 300);
    EXPECT_EQ(window->DownloadedTotal, downloaded);
    EXPECT_EQ(script().Items.size(), 2u);
}

// Unlike a download run, these two commands carry on with the next font after a failure.
TEST_F(CardWindowTest, RemoveAndTestPrintGoOnAfterAFailure)
{
    Bind(WriteCard("a.mmf", Head + "0\tF1\t1\t1\t100\t0\n0\tF2\t1\t1\t200\t0\n"));
    script().Items[0]->RemoveOk = false;
    script().Items[0]->TestPrintOk = false;
    window->lbFonts->selectAll();
    window->actFontsTestPrintExecute();
    EXPECT_EQ(script().CallsOf("TestPrint("), (std::vector<std::string>{"TestPrint(F1,0)", "TestPrint(F2,0)"}));
    // The test string is set once per font, including the one whose print fails.
    EXPECT_EQ(script().CallsOf("FontSetTestString").size(), 2u);
    window->actFontsRemoveExecute();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Can not test print: F1!", "Can not remove font: F1!"}));
    EXPECT_TRUE(script().Items[0]->Downloaded);
    EXPECT_FALSE(script().Items[1]->Downloaded);
    // 300 at the start, less F2's 200; F1 keeps its 100 because its removal failed.
    EXPECT_EQ(window->DownloadedTotal, 100);
}

TEST_F(CardWindowTest, AddAsksAndDownloadsAndWideNamesAreFound)
{
    Bind(WriteCard("a.mmf", Head));
    TTestItemData font;
    // Cyrillic and Chinese letters together fit no single-byte code page, so a lossy conversion on
    // the way to the list row would show.
    font.Name = u"Шрифт 漢字 12";
    font.Estimated = 250;
    script().ToAdd.push_back(font);
    answer = IDYES;
    window->actFontsAddExecute();
    EXPECT_EQ(Rows(*window->lbFonts), std::vector<std::string>{"Шрифт 漢字 12"});
    EXPECT_EQ(script().CallsOf("Download(").size(), 1u);
    EXPECT_EQ(window->SelectedTotal, 250);
    EXPECT_EQ(window->DownloadedTotal, 250);
    // Stops the test here if no question was asked, since messages[0] would then be out of range.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, "Font has been added successfully. Do you wish to download it now?");
    // Nothing chosen: nothing added.
    window->actFontsAddExecute();
    EXPECT_EQ(window->lbFonts->count(), 1);
    // A picture, not downloaded, in designer mode: the warning; the next
    // Add starts in its folder.
    messages.clear();
    window->DesignerMode = true;
    // Declining the download leaves the picture off the printer, which is the condition for the
    // designer warning.
    answer = IDNO;
    TTestItemData picture;
    picture.Name = Path("pics/logo.png").toStdU16String();
    script().ToAdd.push_back(picture);
    window->actGraphicsAddExecute();
    EXPECT_EQ(Texts().back(), "The Designer Test Print feature will not print the current picture. First you must "
                              "download the picture to the printer.");
    // ToAdd has no further entry, so this Add brings no picture; it is made to record the start
    // folder, and the single NotifyDesigner call shows that it notifies nobody.
    window->actGraphicsAddExecute();
    EXPECT_EQ(script().CallsOf("AddPicture").back(), "AddPicture(" + Path("pics").toStdString() + ")");
    EXPECT_EQ(script().CallsOf("NotifyDesigner").size(), 1u);
}

TEST_F(CardWindowTest, EditReplacesTheItemOrOnlyStores)
{
    Bind(WriteCard("a.mmf", Head + "0\tF1\t1\t0\t100\t0\n0\tF2\t1\t1\t100\t0\n"));
    TTestItemData edited;
    edited.Name = u"F1 bold";
    edited.Estimated = 400;
    script().EditTo.push_back(edited);
    window->SelectOnlyFont(0);
    window->actFontsEditExecute();
    EXPECT_EQ(Rows(*window->lbFonts), (std::vector<std::string>{"F1 bold", "F2"}));
    // F1's 100 is replaced by the edited 400, and F2 still counts 100.
    EXPECT_EQ(window->SelectedTotal, 500);
    // A downloaded font: only stored.
    script().Calls.clear();
    window->SelectOnlyFont(1);
    // The Edit action is disabled for a downloaded font, so the handler is called directly to
    // reach this branch.
    window->actFontsEditExecute();
    EXPECT_TRUE(script().CallsOf("EditFont").empty());
    // Calls was cleared above, so this one save belongs to the second edit alone.
    EXPECT_EQ(script().CallsOf("SaveCard").size(), 1u);
}

TEST_F(CardWindowTest, FontInformationShowsSizesOrTheFileAndTheIdLine)
{
    testsupport::WriteFile(testsupport::HomePath("f.ttf"), "x");
    Bind(WriteCard("a.mmf", Head + "0\tF1\t1\t1\t100\t0\n"));
    auto& font = *script().Items[0];
    font.Width = 12;
    font.Height = 24;
    font.Id = 7;
    window->SelectOnlyFont(0);
    window->lbFontsClick();
    EXPECT_EQ(window->lblWidth->text(), QStringLiteral("Width: 12 dots"));
    EXPECT_EQ(window->lblHeight->text(), QStringLiteral("Height: 24 dots"));
    EXPECT_EQ(window->lblEstimatedSize->text(), QStringLiteral("Estimated size: 100 bytes"));
    EXPECT_EQ(window->lblID->text(), QStringLiteral("ID: 7"));
    // The ID line sits one row step below the height line: with width at 10 and height at 30, it
    // would be at 50.
    EXPECT_EQ(window->lblID->y(), 2 * window->lblHeight->y() - window->lblWidth->y());
    // With a font file set, the two size lines are emptied and the ID line moves up to the width
    // line's place. The sample text must appear although the file's content is not a real font.
    font.FontFile = Path("f.ttf").toStdU16String();
    window->lbFontsClick();
    EXPECT_TRUE(window->lblWidth->text().isEmpty());
    EXPECT_TRUE(window->lblHeight->text().isEmpty());
    EXPECT_EQ(window->lblID->y(), window->lblWidth->y());
    EXPECT_EQ(window->lblTestString->font().pointSize(), 16);
    EXPECT_EQ(window->lblTestString->text(), QStringLiteral("This is test string. ABC abc 123"));
}

TEST_F(CardWindowTest, PicturePreviewIsScaledToTheArea)
{
    QImage image(50, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(Path("tall.png")));
    Bind(WriteCard("a.mmf", Head + "1\t" + Path("tall.png").toStdString() + "\t1\t1\t100\t60\n"));
    auto& picture = *script().Items[0];
    // The size is put on the item by hand; it matches the image saved above, so the expected ratio
    // holds.
    picture.Width = 50;
    picture.Height = 400;
    window->sbInfo->resize(300, 100);
    window->SelectOnlyPicture(0);
    window->lbGraphics2Click();
    EXPECT_EQ(window->imgPreview->height(), 80);
    // The proportions are kept: at a height of 80, the width is 50 * 80 / 400 = 10.
    EXPECT_EQ(window->imgPreview->width(), 10);
    EXPECT_FALSE(window->imgPreview->pixmap().isNull());
    EXPECT_EQ(window->lblEstimatedSize->text(), QStringLiteral("Estimated size: 60 bytes"));
    // An unreadable file: an empty preview, no message.
    picture.Name = Path("bad.png").toStdU16String();
    testsupport::WriteFile(testsupport::HomePath("bad.png"), "garbage");
    // The list row gets the same path as the item, so both name the unreadable file when the click
    // is handled.
    window->lbGraphics->item(0)->setText(Path("bad.png"));
    window->lbGraphics2Click();
    EXPECT_TRUE(window->imgPreview->pixmap().isNull());
    EXPECT_TRUE(messages.empty());
}

} // namespace

}  // namespace item_commands_test
