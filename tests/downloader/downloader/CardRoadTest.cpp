// A fresh installation's downloader on the virtual card printer, the whole
// card road through the window's own commands: the printer chosen, a new
// card set up, a font and a picture (files made here) added, downloaded,
// test-printed, the card reloaded and formatted, the items deleted. At each
// step the driver log holds what went to the printer and the card file on
// disk holds what the lists show.
#include "downloader/Registration.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmMain.h"
#include "downloader/TfrmSelectPrinter.h"
#include "drivers/Drivers.h"
#include "drivers/MmfCardFile.h"
#include "drivers/VirtualCardPrinter.h"
#include "drivers/cardplugin/ReferenceCardPlugin.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/printing/Printers.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Modules.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace card_road_test {

namespace {

const QString CardPrinter = QString::fromLatin1(VirtualCardPrinterName);
const QString LabelPrinter = QString::fromLatin1(FreshVirtualPrinterName);

QString Home(const std::string& name)
{
    return QString::fromStdString(testsupport::HomePath(name));
}

// What the plug-in's Add Font and Add Picture are answered: a copy of an
// installed font and a picture, both made in the test's home.
bool ChooseMadeFiles(int kind, const std::vector<std::u16string>& options, std::u16string& chosen)
{
    if (kind == 1) {
        chosen = Home("made/logo.png").toStdU16String();
        return true;
    }
    for (const std::u16string& option : options) {
        const QStringList parts = QString::fromStdU16String(option).split(u'|');
        if (parts.size() != 3 || !parts[2].endsWith(QStringLiteral(".ttf")))
            continue;
        const QString copy = Home("made/RoadFont.ttf");
        QFile::remove(copy);
        if (!QFile::copy(parts[2], copy))
            return false;
        chosen = (parts[0] + u'|' + parts[1] + u'|' + copy).toStdU16String();
        return true;
    }
    return false;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct TMessage {
    QString text, caption;
};

class CardRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        dltest::App();
        GetPrinterState() = PrinterState{};
        CurrentPrinter().SetPrinterIndex(-1);
        SetDownloaderStartMode(TStartMode::Desktop);
        RegisterKavexDrivers();
        // The registration's bus service file stays in the test's home.
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            savedData = data, hadData = true;
        setenv("XDG_DATA_HOME", testsupport::HomePath("data").c_str(), 1);
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            const QString text = QString::fromStdU16String(r.text);
            messages.push_back({text, QString::fromStdU16String(r.caption)});
            return text.contains(QStringLiteral("Do you wish to download it now?")) ? IDNO : IDYES;
        });
        vcl::SetSaveDialogHook([](const vcl::TSaveDialog&, QString& chosen) {
            chosen = Home("cards/road.mmf");
            return true;
        });
        HMODULE plugin = LoadLibrary(KAVEX_REFERENCE_CARD_PLUGIN);
        ASSERT_TRUE(plugin);
        setChooser = ProcAs<TReferenceCardSetChooser>(GetProcAddress(plugin, ReferenceCardPluginChooserName));
        ASSERT_TRUE(setChooser);
        setChooser(&ChooseMadeFiles);
        QDir().mkpath(Home("cards"));
        QDir().mkpath(Home("made"));
        QImage logo(96, 40, QImage::Format_RGB32);
        logo.fill(Qt::white);
        ASSERT_TRUE(logo.save(Home("made/logo.png")));
    }
    void TearDown() override
    {
        window.reset();
        if (setChooser)
            setChooser(nullptr);
        SetMessageBoxHook(nullptr);
        vcl::SetSaveDialogHook(nullptr);
        if (hadData)
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        GetPrinterState() = PrinterState{};
        CurrentPrinter().SetPrinterIndex(-1);
    }

    // The downloader as a user starts it, its dialogs answered here: the
    // printer chosen is printerChoice, the card set up as 2048 kB "Road".
    TfrmMain& Start()
    {
        window = std::make_unique<TfrmMain>();
        window->ProgramFolderPath = Home("program");
        window->RunModal = [this](vcl::TForm& form) {
            if (auto* select = dynamic_cast<TfrmSelectPrinter*>(&form)) {
                select->cmbPrinters->setCurrentText(printerChoice);
                return int(QDialog::Accepted);
            }
            if (auto* info = dynamic_cast<TfrmCardInfo*>(&form)) {
                info->cmbSize->setEditText(QStringLiteral("2048"));
                info->edtDescription->setText(QStringLiteral("Road"));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        window->FormCreate({QStringLiteral("KDDownloader2")});
        return *window;
    }
    static std::vector<QString> Rows(const QListWidget& list)
    {
        std::vector<QString> rows;
        for (int i = 0; i < list.count(); ++i)
            rows.push_back(list.item(i)->text());
        return rows;
    }
    // The card file holds the lists' rows, each downloaded as given.
    void ExpectCardHoldsTheLists(bool fontDownloaded, bool pictureDownloaded, const char* step)
    {
        SCOPED_TRACE(step);
        TMmfCard card;
        ASSERT_TRUE(ParseMmfCard(testsupport::ReadFile(testsupport::HomePath("cards/road.mmf")), card));
        EXPECT_EQ(card.CardSize, 2048000);
        EXPECT_EQ(card.Description, QStringLiteral("Road"));
        std::vector<QString> fonts, pictures;
        for (const TMmfFont& f : card.Fonts) {
            fonts.push_back(f.Name);
            EXPECT_EQ(f.Downloaded, fontDownloaded) << f.Name.toStdString();
        }
        for (const TMmfPicture& p : card.Pictures) {
            pictures.push_back(p.File);
            EXPECT_EQ(p.Downloaded, pictureDownloaded) << p.File.toStdString();
        }
        EXPECT_EQ(fonts, Rows(*window->lbFonts));
        EXPECT_EQ(pictures, Rows(*window->lbGraphics));
    }
    std::string DriverLog() const { return testsupport::ReadFile(testsupport::HomePath("virtual-cards/driver.log")); }
    std::vector<QString> Errors() const
    {
        std::vector<QString> errors;
        for (const TMessage& m : messages)
            if (m.caption.startsWith(QStringLiteral("Error")))
                errors.push_back(m.text);
        return errors;
    }

    std::unique_ptr<TfrmMain> window;
    std::vector<TMessage> messages;
    QString printerChoice;
    TReferenceCardSetChooser setChooser = nullptr;
    std::string savedData;
    bool hadData = false;
};

TEST_F(CardRoad, RegistrationInstallsTheCardPrinterAndItsPlugin)
{
    QString error, warning;
    ASSERT_TRUE(RegisterDownloader(QStringLiteral(KAVEX_DOWNLOADER_PROGRAM), error, &warning)) << error.toStdString();
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    std::vector<std::string> names;
    for (const TPrinterEntry& p : EnumPrinterEntries())
        names.push_back(p.Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Kavex PDF Printer", "Kavex Virtual Card Printer",
                                               "Kavex Virtual Printer"}));
    std::string standard;
    ASSERT_TRUE(GetDefaultPrinter(standard));
    EXPECT_EQ(standard, "Kavex Virtual Printer");
    EXPECT_EQ(QFileInfo(QString::fromStdString(RegisteredReferenceCardPlugin())).canonicalFilePath(),
              QFileInfo(QStringLiteral(KAVEX_REFERENCE_CARD_PLUGIN)).canonicalFilePath());

    // A program without the plug-in beside it or above it: the registration
    // holds and says what is missing.
    const QString lone = Home("lone/bin/KDDownloader2");
    QDir().mkpath(QFileInfo(lone).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVEX_DOWNLOADER_PROGRAM), lone));
    warning.clear();
    EXPECT_TRUE(RegisterDownloader(lone, error, &warning)) << error.toStdString();
    EXPECT_TRUE(warning.contains(QString::fromLatin1(ReferenceCardPluginFile))) << warning.toStdString();
    // The plug-in registered before stays.
    EXPECT_FALSE(RegisteredReferenceCardPlugin().empty());
}

TEST_F(CardRoad, FreshInstallationRunsTheWholeCardRoad)
{
    QString error;
    ASSERT_TRUE(RegisterDownloader(QStringLiteral(KAVEX_DOWNLOADER_PROGRAM), error)) << error.toStdString();
    TfrmMain& w = Start();

    // Out of the box: the card printer, its slots, their plug-in bound, the
    // card commands enabled.
    ASSERT_TRUE(w.FormShow());
    w.FormActivate();
    EXPECT_EQ(w.Splash, nullptr);
    EXPECT_EQ(w.SelectedPrinter, CardPrinter);
    ASSERT_EQ(w.cmbSlots->count(), 2);
    EXPECT_EQ(w.cmbSlots->itemText(0), QStringLiteral("Flash"));
    EXPECT_EQ(w.cmbSlots->itemText(1), QStringLiteral("Card"));
    EXPECT_EQ(w.cmbSlots->currentText(), QStringLiteral("Flash"));
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].PluginName, QString::fromLatin1(VirtualCardPluginName));
    ASSERT_TRUE(w.Plugin);
    EXPECT_TRUE(w.actCardNew->isEnabled());
    EXPECT_TRUE(w.actCardOpen->isEnabled());
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();

    // Choose the printer: the label printer has no slots, the card printer
    // brings them back.
    printerChoice = LabelPrinter;
    w.actCardPrinterSelection->trigger();
    EXPECT_EQ(w.SelectedPrinter, LabelPrinter);
    EXPECT_EQ(w.cmbSlots->count(), 0);
    EXPECT_FALSE(w.actCardNew->isEnabled());
    printerChoice = CardPrinter;
    w.actCardPrinterSelection->trigger();
    EXPECT_EQ(w.SelectedPrinter, CardPrinter);
    ASSERT_EQ(w.cmbSlots->count(), 2);
    ASSERT_TRUE(w.Plugin);
    ASSERT_TRUE(w.actCardNew->isEnabled());

    // New card, set up in the card dialog that follows.
    w.actCardNew->trigger();
    ASSERT_EQ(w.CardState, TCardState::CardLoaded);
    EXPECT_EQ(w.edtCardFile->text(), QStringLiteral("road.mmf"));
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].CardSize, 2048000);
    ExpectCardHoldsTheLists(false, false, "new card");

    // A font and a picture, added without downloading, then downloaded.
    ASSERT_TRUE(w.actFontsAdd->isEnabled());
    w.actFontsAdd->trigger();
    ASSERT_TRUE(w.actGraphicsAdd->isEnabled());
    w.actGraphicsAdd->trigger();
    ASSERT_EQ(w.lbFonts->count(), 1);
    ASSERT_EQ(w.lbGraphics->count(), 1);
    EXPECT_EQ(w.lbGraphics->item(0)->text(), Home("made/logo.png"));
    // The row shows the picture by its name; the file is its tool tip.
    const QModelIndex row = w.lbGraphics->model()->index(0, 0);
    EXPECT_EQ(RowShownText(row), QStringLiteral("logo"));
    EXPECT_EQ(w.lbGraphics->item(0)->toolTip(), Home("made/logo.png"));
    QStyleOptionViewItem option;
    option.initFrom(w.lbGraphics);
    EXPECT_LT(w.lbGraphics->itemDelegate()->sizeHint(option, row).width(),
              w.lbGraphics->fontMetrics().horizontalAdvance(Home("made/logo.png")))
        << "the list draws the name, not the file";
    EXPECT_EQ(w.StatusPanels[4]->text(), QStringLiteral("Capacity: 2048 KB"));
    ExpectCardHoldsTheLists(false, false, "added");
    EXPECT_EQ(DriverLog().find("CARD DOWNLOAD"), std::string::npos);

    w.SelectOnlyFont(0);
    ASSERT_TRUE(w.actFontsDownload->isEnabled());
    w.actFontsDownload->trigger();
    w.SelectOnlyPicture(0);
    ASSERT_TRUE(w.actGraphicsDownload->isEnabled());
    w.actGraphicsDownload->trigger();
    std::string log = DriverLog();
    EXPECT_NE(log.find("CARD DOWNLOAD SLOT 0 KIND 0 ID 1 BYTES"), std::string::npos) << log;
    EXPECT_NE(log.find("CARD DOWNLOAD SLOT 0 KIND 1 ID 2 BYTES"), std::string::npos) << log;
    EXPECT_EQ(QDir(Home("virtual-cards/slot0")).entryList(QDir::Files).size(), 2);
    ExpectCardHoldsTheLists(true, true, "downloaded");

    // Test print of the font: a page with its sample.
    w.SelectOnlyFont(0);
    ASSERT_TRUE(w.actFontsTestPrint->isEnabled());
    w.actFontsTestPrint->trigger();
    EXPECT_NE(DriverLog().find("CARD TEST SLOT 0 KIND 0 ID 1 PAGE"), std::string::npos);
    EXPECT_FALSE(QDir(Home("virtual-cards/pages")).entryList({QStringLiteral("test-slot0-*.png")}).isEmpty());
    // The status bar says it was printed, and on which printer and slot.
    const QString said = w.StatusMessage->text();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Test page of ") + w.lbFonts->item(0)->text())) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(" printed on ") + CardPrinter +
                              QStringLiteral(", slot Flash.")))
        << said.toStdString();
    // The note is read whole in the window at its own size: on a line
    // across the window, wrapped where it is wider.
    w.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.StatusMessage->isVisible());
    const QRect room = w.StatusMessage->contentsRect();
    const QRect needed = w.StatusMessage->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                     Qt::TextWordWrap, said);
    EXPECT_LE(needed.width(), room.width()) << said.toStdString();
    EXPECT_LE(needed.height(), room.height()) << said.toStdString();
    EXPECT_TRUE(w.rect().contains(QRect(w.StatusMessage->mapTo(&w, room.topLeft()), room.size())));
    w.hide();

    // Reload: the card formatted and both items downloaded again.
    ASSERT_TRUE(w.actCardReload->isEnabled());
    w.actCardReload->trigger();
    log = DriverLog();
    EXPECT_EQ(Count(log, "CARD FORMAT SLOT 0"), 1u) << log;
    EXPECT_EQ(Count(log, "CARD DOWNLOAD SLOT 0 KIND 0 ID"), 2u) << log;
    EXPECT_EQ(Count(log, "CARD DOWNLOAD SLOT 0 KIND 1 ID"), 2u) << log;
    ExpectCardHoldsTheLists(true, true, "reloaded");

    // Format: nothing stays on the printer's card.
    ASSERT_TRUE(w.actCardFormat->isEnabled());
    w.actCardFormat->trigger();
    EXPECT_EQ(Count(DriverLog(), "CARD FORMAT SLOT 0"), 2u);
    EXPECT_TRUE(QDir(Home("virtual-cards/slot0")).entryList(QDir::Files).isEmpty());
    ExpectCardHoldsTheLists(false, false, "formatted");

    // Delete both: the lists and the card file are empty.
    w.SelectOnlyFont(0);
    ASSERT_TRUE(w.actFontsDelete->isEnabled());
    w.actFontsDelete->trigger();
    w.SelectOnlyPicture(0);
    ASSERT_TRUE(w.actGraphicsDelete->isEnabled());
    w.actGraphicsDelete->trigger();
    EXPECT_EQ(w.lbFonts->count(), 0);
    EXPECT_EQ(w.lbGraphics->count(), 0);
    ExpectCardHoldsTheLists(false, false, "deleted");

    EXPECT_TRUE(Errors().empty()) << Errors().front().toStdString();
}

} // namespace

}  // namespace card_road_test
