/*
 * Runs the main window's memory-card commands against a scripted plug-in that records each call
 * and can be told to fail. Dialogs and message boxes are answered by values the test sets
 * beforehand, so a test first binds a card file to the slot, then sets the answers, runs the
 * command, and finally compares slot, file, recorded calls and messages. The main concern is that
 * a failed or cancelled command leaves the user's card as it was. The last part tests the copying
 * of a card to its installed place, with small shell scripts playing the helper program.
 */
#include "tests/downloader/downloader/CardWindowTestSupport.h"

#include "downloader/CardInstaller.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmImport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

namespace card_commands_test {

using namespace dltest;

namespace {

// A card file starts with one row holding the size in bytes and, after a tab, the description,
// which is empty here. Tests append item rows to it; the fourth column of such a row says whether
// the item is on the card.
const std::string EmptyCard = "1024000\t\n";

// Follows a new card from the chosen name to the driver's copy. The name is given without an
// extension, and the command adds ".mmf".
TEST_F(CardWindowTest, NewCreatesTheCardAndRunsCardInformation)
{
    Bind();
    script().InstalledFile = Path("driver/new.mmf").toStdU16String();
    // The folder has to exist, since the new card is copied to the installed path inside it.
    QDir().mkpath(Path("driver"));
    dialogAnswer = Path("cards/new");
    QDir().mkpath(Path("cards"));
    bool infoShown = false;
    // The filler is called with the form being shown, so the flag tells that the card information
    // dialog came up as part of the command.
    dialogFiller = [&](vcl::TForm& form) { infoShown = dynamic_cast<TfrmCardInfo*>(&form) != nullptr; };
    window->actCardNewExecute();
    EXPECT_TRUE(infoShown);
    EXPECT_EQ(slot(0).CardFile, Path("cards/new.mmf"));
    // The plug-in's slot gets size 0: the card information dialog sets it.
    EXPECT_EQ(slot(0).CardSize, 0);
    EXPECT_EQ(script().CallsOf("SetCardSize").front(), "SetCardSize(0)");
    EXPECT_EQ(window->Settings.CardsPath, Path("cards"));
    EXPECT_TRUE(QFile::exists(Path("cards/new.mmf")));
    // The installed copy must equal the card the user created, byte for byte.
    EXPECT_EQ(testsupport::ReadFile(testsupport::HomePath("driver/new.mmf")),
              testsupport::ReadFile(testsupport::HomePath("cards/new.mmf")));
    EXPECT_EQ(window->CardState, TCardState::CardLoaded);
    EXPECT_TRUE(messages.empty());
    // The card's own name leaves no temporary beside it.
    EXPECT_EQ(QDir(Path("cards")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("new.mmf")});
}

// The first run has no installed path and must stay silent. The next two have one whose folder
// does not exist, so the copy fails twice but the user is warned once.
TEST_F(CardWindowTest, InstallWarningIsShownOnceAndEmptyInstalledPathIsNotInstalled)
{
    Bind();
    dialogAnswer = Path("one.mmf");
    window->actCardNewExecute();
    EXPECT_TRUE(messages.empty());
    script().InstalledFile = u"/nonexistent-folder/x/one.mmf";
    window->actCardNewExecute();
    window->actCardNewExecute();
    int warnings = 0;
    // Only messages with this caption count; the comparison adds 1 or 0.
    for (const TMessage& m : messages)
        warnings += m.caption == "Warning";
    EXPECT_EQ(warnings, 1);
}

// One command with the plug-in step that is to fail and the error text the user must see. The
// label becomes part of the test's name.
struct FailCase {
    const char* label;
    void (TfrmMain::*command)();
    const char* scriptFlag;
    const char* message;
};

class CardCommandFailure : public CardWindowTest, public ::testing::WithParamInterface<FailCase> {};

// Whichever step fails, the error must be the last message and the slot must still name the old
// card.
TEST_P(CardCommandFailure, ReportsAndKeepsTheCard)
{
    const FailCase& c = GetParam();
    const QString card = WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t1\t100\t0\n");
    Bind(card);
    const std::string before = testsupport::ReadFile(card.toStdString());
    const std::string flag = c.scriptFlag;
    if (flag == "assign")
        script().AssignOk = false;
    if (flag == "format")
        script().FormatOk = false;
    if (flag == "status")
        script().StatusPrintOk = false;
    dialogAnswer = Path("other.mmf");
    dialogResult = QDialog::Accepted;
    // The description is changed so that the information command has something to assign; without
    // a change it would not call the plug-in and could not fail.
    dialogFiller = [](vcl::TForm& form) {
        if (auto* info = dynamic_cast<TfrmCardInfo*>(&form))
            info->edtDescription->setText(QStringLiteral("changed"));
    };
    window->RunCommand([&] { (window.get()->*c.command)(); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, c.message);
    EXPECT_EQ(messages.back().caption, "Error");
    EXPECT_EQ(slot(0).CardFile, card);
    // After a failed format or status print the stored card must be unchanged, including the mark
    // that F1 is downloaded.
    if (flag != "assign") {
        EXPECT_EQ(testsupport::ReadFile(card.toStdString()), before);
    }
}

// Five commands fail at the same plug-in step, yet each reports it in its own words. Labels must
// be unique and made of letters and digits, because googletest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    Commands, CardCommandFailure,
    ::testing::Values(FailCase{"New", &TfrmMain::actCardNewExecute, "assign", "Can not assign new file!"},
                      FailCase{"Open", &TfrmMain::actCardOpenExecute, "assign", "Can not replace file!"},
                      FailCase{"SaveAs", &TfrmMain::actCardSaveAsExecute, "assign", "Can not rename file!"},
                      FailCase{"Close", &TfrmMain::actCardCloseExecute, "assign", "Can not remove file!"},
                      FailCase{"Info", &TfrmMain::actCardInformationExecute, "assign",
                               "Can not assign changed file!"},
                      FailCase{"Format", &TfrmMain::actCardFormatExecute, "format", "Can not format memory card!"},
                      FailCase{"StatusPrint", &TfrmMain::actCardStatusPrintExecute, "status",
                               "Can not perform memory card status print!"}),
    [](const auto& info) { return std::string(info.param.label); });

// Makes the save fail in two ways, first in the plug-in and then in the file system. The old file
// must survive both, and a later save must work again.
TEST_F(CardWindowTest, FailedSaveKeepsTheOldCardFile)
{
    const QString card = WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t0\t100\t0\n");
    Bind(card);
    const std::string before = testsupport::ReadFile(card.toStdString());
    script().Failing.insert("SaveCard");
    EXPECT_FALSE(window->StoreCard());
    EXPECT_EQ(testsupport::ReadFile(card.toStdString()), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can not write memory card file: " + card.toStdString() + "!");
    script().Failing.clear();
    // An unwritable folder: reported, nothing changed.
    chmod(testsupport::HomePath("").c_str(), 0500);
    // The folder can be read but takes no new files, while the card file itself is still writable.
    // The save fails all the same, so it depends on creating a file in that folder.
    const bool stored = window->StoreCard();
    // The permissions are restored before any check, so that a failing check cannot leave the
    // folder locked.
    chmod(testsupport::HomePath("").c_str(), 0700);
    // Root is not bound by permission bits, so for root the save may succeed; the file is the same
    // afterwards either way.
    if (geteuid() != 0) {
        EXPECT_FALSE(stored);
    }
    EXPECT_EQ(testsupport::ReadFile(card.toStdString()), before);
    EXPECT_TRUE(window->StoreCard());
}

// Copying a file onto itself could empty it. The font still being listed shows that the card was
// kept and loaded.
TEST_F(CardWindowTest, SaveAsOntoItsOwnNameKeepsTheCard)
{
    const QString card = WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t0\t100\t0\n");
    Bind(card);
    dialogAnswer = card;
    window->actCardSaveAsExecute();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(slot(0).CardFile, card);
    EXPECT_EQ(Rows(*window->lbFonts), std::vector<std::string>{"F1"});
    // Another name: copied, assigned and loaded from there.
    dialogAnswer = Path("b.mmf");
    window->actCardSaveAsExecute();
    EXPECT_EQ(slot(0).CardFile, Path("b.mmf"));
    EXPECT_EQ(testsupport::ReadFile(testsupport::HomePath("b.mmf")), testsupport::ReadFile(card.toStdString()));
}

// The proposed name keeps folder and base name and changes the extension, so old.CRD becomes
// old.mmf. The old file is never created here, as the proposal needs only its name.
TEST_F(CardWindowTest, OpeningAnOldCardProposesTheNewNameAndCancelKeepsTheCard)
{
    const QString card = WriteCard("a.mmf", EmptyCard);
    Bind(card);
    dialogAnswer = Path("old.CRD");
    QString proposed;
    dialogFiller = [&](vcl::TForm& form) {
        if (auto* import = dynamic_cast<TfrmImport*>(&form))
            proposed = import->TargetPath;
    };
    dialogResult = QDialog::Rejected;
    window->actCardOpenExecute();
    EXPECT_EQ(proposed, Path("old.mmf"));
    // Rejecting the import must end the command before the plug-in is asked to change the slot.
    EXPECT_TRUE(script().CallsOf("AssignCardFile").empty());
    EXPECT_EQ(slot(0).CardFile, card);
}

// The stored and the typed description, the size as typed in thousands of bytes, and then what
// must come out: description, size in bytes and number of file assignments.
struct InfoCase {
    const char* stored;
    const char* edited;     // null: left as shown
    const char* size;
    const char* description;
    int32_t cardSize;
    size_t assigns;
};

class CardInformation : public CardWindowTest, public ::testing::WithParamInterface<InfoCase> {};

// The stored 512000 is shown as "512". Whatever is typed, slot and plug-in must end up with the
// same size.
TEST_P(CardInformation, TakesDescriptionAndSize)
{
    const InfoCase& c = GetParam();
    Bind(WriteCard("a.mmf", std::string("512000\t") + c.stored + "\n"));
    dialogResult = QDialog::Accepted;
    QString shown;
    dialogFiller = [&](vcl::TForm& form) {
        // The cast to a reference throws if any other form is shown, so a wrong dialog cannot pass
        // unnoticed.
        auto& info = dynamic_cast<TfrmCardInfo&>(form);
        shown = info.edtDescription->text();
        EXPECT_EQ(info.cmbSize->currentText(), QStringLiteral("512"));
        if (c.edited)
            info.edtDescription->setText(QString::fromUtf8(c.edited));
        info.cmbSize->setEditText(QString::fromUtf8(c.size));
    };
    window->actCardInformationExecute();
    // The dialog shows at most 8 characters: "Ten chars!" appears as "Ten char". The first case
    // leaves that text alone and must still keep all ten characters.
    EXPECT_EQ(shown, QString::fromUtf8(c.stored).left(8));
    EXPECT_EQ(slot(0).Description, QString::fromUtf8(c.description));
    EXPECT_EQ(slot(0).CardSize, c.cardSize);
    // Only a changed description causes an assignment; going from 512000 to 2048000 alone does
    // not.
    EXPECT_EQ(script().CallsOf("AssignCardFile").size(), c.assigns);
    EXPECT_EQ(script().CardSize, c.cardSize);
}

// "2048" becomes 2048000 and "1" becomes 1000, while "abc" is no number and leaves 512000 in
// place. The last case takes a letter outside ASCII through the dialog and back.
INSTANTIATE_TEST_SUITE_P(Cases, CardInformation,
                         ::testing::Values(InfoCase{"Ten chars!", nullptr, "2048", "Ten chars!", 2048000, 0},
                                           InfoCase{"Old", "New", "abc", "New", 512000, 1},
                                           InfoCase{"Old", "Old", "512", "Old", 512000, 0},
                                           InfoCase{"", "Äpfel", "1", "Äpfel", 1000, 1}));

// Reload formats the card and then downloads again what was on it before. F1 and P1 come back; F2
// was never downloaded and stays off.
TEST_F(CardWindowTest, ReloadRewritesTheCardAndAFailedFormatRestoresIt)
{
    const QString card = WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t1\t100\t0\n0\tF2\t1\t0\t100\t0\n1\tP1\t1\t1\t50\t40\n");
    Bind(card);
    window->actCardReloadExecute();
    EXPECT_EQ(script().CallsOf("FormatCard").size(), 1u);
    std::vector<std::string> downloads = script().CallsOf("Download(");
    EXPECT_EQ(downloads, (std::vector<std::string>{"Download(F1,0)", "Download(P1,0)"}));
    EXPECT_TRUE(script().Items[0]->Downloaded);
    EXPECT_FALSE(script().Items[1]->Downloaded);
    EXPECT_TRUE(script().Items[2]->Downloaded);

    // The record is emptied so that the checks below see the second run only.
    script().Calls.clear();
    script().FormatOk = false;
    window->actCardReloadExecute();
    EXPECT_TRUE(script().CallsOf("Download(").empty());
    // Formatting clears the marks, so after a failure they must be put back; otherwise the window
    // would show an empty card that in fact still holds its items.
    EXPECT_TRUE(script().Items[0]->Downloaded);
    EXPECT_TRUE(script().Items[2]->Downloaded);
    // The stored card says so too.
    const std::string stored = testsupport::ReadFile(card.toStdString());
    EXPECT_NE(stored.find("F1\t1\t1"), std::string::npos);
    EXPECT_NE(stored.find("P1\t1\t1"), std::string::npos);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Can not format memory card!"});
}

// F1 is on the list but not on the card, so there is nothing to bring back after formatting.
TEST_F(CardWindowTest, ReloadWithNothingDownloadedOnlyFormats)
{
    Bind(WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t0\t100\t0\n"));
    window->actCardReloadExecute();
    EXPECT_EQ(script().CallsOf("FormatCard").size(), 1u);
    EXPECT_TRUE(script().CallsOf("Download(").empty());
}

// Formatting asks first, and the answer is set before the command runs.
TEST_F(CardWindowTest, FormatClearsDownloadsAndTotals)
{
    Bind(WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t1\t100\t0\n1\tP1\t0\t1\t50\t40\n"));
    window->DesignerMode = true;
    answer = IDYES;
    window->actCardFormatExecute();
    EXPECT_FALSE(script().Items[0]->Downloaded);
    EXPECT_FALSE(script().Items[1]->Downloaded);
    EXPECT_EQ(window->DownloadedTotal, 0);
    // Both items count again as still to be downloaded: 100 for F1 and 50 for P1, although P1's
    // third column was 0.
    EXPECT_EQ(window->SelectedTotal, 150);
    // In designer mode each of the two items that left the card is reported.
    EXPECT_EQ(script().CallsOf("NotifyDesigner").size(), 2u);
    // No: nothing happens.
    script().Calls.clear();
    answer = IDNO;
    window->actCardFormatExecute();
    EXPECT_TRUE(script().CallsOf("FormatCard").empty());
}

// The card holds 1000. F1 takes 600 and leaves 400, which is too little for F2. P1 with its 10
// would still fit but is not tried, and the user gets one message, not one per item.
TEST_F(CardWindowTest, DownloadAllStopsBeforePicturesWhenSpaceRunsOut)
{
    Bind(WriteCard("a.mmf", "1000\t\n0\tF1\t1\t0\t600\t0\n0\tF2\t1\t0\t600\t0\n1\tP1\t1\t0\t10\t0\n"));
    // The plug-in and the slot each have their own size; both are set to 1000 so that they agree
    // on the free space.
    script().CapacityTracked = true;
    script().CardSize = 1000;
    slot(0).CardSize = 1000;
    window->actCardDownloadAllExecute();
    EXPECT_EQ(script().CallsOf("Download("), std::vector<std::string>{"Download(F1,0)"});
    EXPECT_EQ(Texts(), std::vector<std::string>{"There is not enough free space on memory card to download!"});
    // The stop request must not outlast the command, or the next download would end at once.
    EXPECT_FALSE(window->StopDownload);
}

// Closing leaves no trace of the card in slot, state or list, and the command switches itself off
// since there is nothing left to close.
TEST_F(CardWindowTest, CloseEmptiesTheSlot)
{
    Bind(WriteCard("a.mmf", EmptyCard + "0\tF1\t1\t0\t100\t0\n"));
    window->actCardCloseExecute();
    EXPECT_TRUE(slot(0).CardFile.isEmpty());
    EXPECT_EQ(window->CardState, TCardState::NoCard);
    EXPECT_EQ(window->lbFonts->count(), 0);
    EXPECT_FALSE(window->actCardClose->isEnabled());
}

// ---------------------------------------------------------------- installer

class CardInstall : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    QString Path(const std::string& name) { return QString::fromStdString(testsupport::HomePath(name)); }
    void Helper(const std::string& body)
    {
        // Puts a shell script in the place of the helper program, replacing an earlier one. The
        // script gets the source as its first argument and the target as its second, and needs the
        // execute bit to be started.
        QDir().mkpath(Path("program"));
        const std::string path = testsupport::HomePath("program/ksmcinstl");
        testsupport::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
};

// Tries the direct copy first and turns to the helper only when that fails. The program folder
// does not exist during the first copy, so that one succeeds without any helper.
TEST_F(CardInstall, CopiesThroughATemporaryOrTheHelper)
{
    testsupport::WriteFile(testsupport::HomePath("src.mmf"), "card");
    // A plain copy over an existing target.
    testsupport::WriteFile(testsupport::HomePath("dst.mmf"), "old");
    EXPECT_TRUE(InstallCardFile(Path("src.mmf"), Path("dst.mmf"), Path("program")));
    EXPECT_EQ(testsupport::ReadFile(testsupport::HomePath("dst.mmf")), "card");
    // A target the plain copy cannot write (its folder is a file): the
    // helper decides.
    testsupport::WriteFile(testsupport::HomePath("driver"), "a file");
    const QString target = Path("driver") + QStringLiteral("/dst.mmf");
    EXPECT_FALSE(InstallCardFile(Path("src.mmf"), target, Path("program")));   // no helper
    // Any exit code other than 0 counts as a failed installation.
    Helper("exit 3");
    EXPECT_FALSE(InstallCardFile(Path("src.mmf"), target, Path("program")));   // helper fails
    EXPECT_FALSE(QFile::exists(target));
    // This script removes the file that is in the way, makes a folder of that name and copies the
    // card into it. It can only succeed if both paths arrive in the right order.
    Helper("rm -f \"$(dirname \"$2\")\" && mkdir -p \"$(dirname \"$2\")\" && cp \"$1\" \"$2\"");
    EXPECT_TRUE(InstallCardFile(Path("src.mmf"), target, Path("program")));
    EXPECT_EQ(testsupport::ReadFile(target.toStdString()), "card");
}

// Covers requests that are refused outright: a target that is too long, a source that does not
// exist and an empty source.
TEST_F(CardInstall, RefusesLongPathsAndMissingSources)
{
    testsupport::WriteFile(testsupport::HomePath("src.mmf"), "card");
    // The folder comes on top of the full permitted length, so the path is over the limit by the
    // folder's own length.
    const QString longTarget = Path("") + QString(MaxInstallerPathLength, u'x');
    EXPECT_FALSE(InstallCardFile(Path("src.mmf"), longTarget, Path("program")));
    EXPECT_FALSE(InstallCardFile(Path("absent.mmf"), Path("dst.mmf"), Path("program")));
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(QFile::exists(Path("dst.mmf")));
    EXPECT_FALSE(InstallCardFile(QString(), Path("dst.mmf"), Path("program")));
}

// The helper would sleep for 30 seconds; the installer has to stop waiting and report failure.
TEST_F(CardInstall, AHelperThatDoesNotAnswerIsGivenUp)
{
    Helper("sleep 30");
    testsupport::WriteFile(testsupport::HomePath("src.mmf"), "card");
    QElapsedTimer timer;
    timer.start();
    // With a plain file where the folder should be, the direct copy fails and the helper really is
    // started.
    testsupport::WriteFile(testsupport::HomePath("driver"), "a file");
    EXPECT_FALSE(InstallCardFile(Path("src.mmf"), Path("driver") + QStringLiteral("/dst.mmf"), Path("program")));
    // Four times the timeout leaves room for a busy machine while still showing that the wait is
    // limited.
    EXPECT_LT(timer.elapsed(), 4 * InstallerHelperTimeoutMs);
}

} // namespace

}  // namespace card_commands_test
