// The downloader with our own memory-card plug-in on the virtual label
// printer: a card made, a real font and a picture added, downloaded and
// test-printed, the card reloaded and formatted; the driver log, the card
// file and the printed pages show it.
#include "tests/downloader/downloader/CardWindowTestSupport.h"

#include "downloader/TfrmCardInfo.h"
#include "drivers/Drivers.h"
#include "drivers/MmfCardFile.h"
#include "drivers/VirtualLabelPrinter.h"
#include "drivers/cardplugin/ReferenceCardPlugin.h"
#include "platform/win/printing/CurrentPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace reference_plugin_test {

using namespace dltest;

namespace {

// Drives the downloader's card window against a virtual label printer and checks the result from
// outside, in the driver log, the saved card file and the page images. The fixture installs and
// selects the printer and hands this function to the plug-in, which calls it in place of asking a
// user for a file. Kind 1 is answered with the logo picture that SetUp saves; other kinds get the
// DejaVuSans option, or else the first one offered, and an empty list returns false. The window,
// the drivers and the tests share the state behind GetPrinterState, so SetUp must fill it before a
// test loads the slots.
bool ChooseForTest(int kind, const std::vector<std::u16string>& options, std::u16string& chosen)
{
    if (kind == 1) {
        chosen = QString::fromStdString(testsupport::HomePath("logo.png")).toStdU16String();
        return true;
    }
    // The leading slash and the full ending keep out relatives such as DejaVuSans-Bold.ttf, so the
    // same face is taken wherever the font is installed.
    for (const std::u16string& option : options)
        if (QString::fromStdU16String(option).endsWith(QStringLiteral("/DejaVuSans.ttf"))) {
            chosen = option;
            return true;
        }
    if (options.empty())
        return false;
    chosen = options.front();
    return true;
}

class ReferencePlugin : public CardWindowTest {
protected:
    void SetUp() override
    {
        CardWindowTest::SetUp();
        // The slots come from the virtual printer here.
        GetPrinterState().Slots = TSlots();
        RegisterKavexDrivers();
        const QString library = QStringLiteral(KAVEX_REFERENCE_CARD_PLUGIN);
        ASSERT_TRUE(RegisterReferenceCardPlugin(QFileInfo(library).absolutePath()));
        // The chooser is set through an exported function of the library itself, so the module has
        // to be loaded here to look that function up.
        HMODULE module = LoadLibrary(library.toUtf8().constData());
        ASSERT_TRUE(module);
        ProcAs<TReferenceCardSetChooser>(GetProcAddress(module, ReferenceCardPluginChooserName))(&ChooseForTest);
        ASSERT_TRUE(InstallVirtualLabelPrinter("Cards"));
        // Slots is split at the semicolon: Flash becomes slot 0, the one the log lines and the
        // store/slot0 folder refer to, and Card becomes slot 1.
        for (const auto& [key, value] : std::map<std::string, std::string>{
                 {"SlotCount", "2"}, {"Slots", "Flash;Card"}, {"DriverLog", testsupport::HomePath("driver.log")},
                 {"CardStore", testsupport::HomePath("store")}})
            ASSERT_TRUE(SetVirtualPrinterProfileValue("Cards", key, value));
        // Selection goes by index, so the position of the printer is looked up by name instead of
        // assuming it is the sole one listed.
        const std::vector<std::string> names = CurrentPrinter().Printers();
        const auto it = std::find(names.begin(), names.end(), "Cards");
        ASSERT_NE(it, names.end());
        ASSERT_TRUE(SelectPrinterChecked(int(it - names.begin())));
        // The printer must be selected before this: its device, driver and port names are written
        // straight into the shared state, ahead of the driver queries below.
        PrinterState& s = GetPrinterState();
        GetPrinterDevice(s.Device, s.Driver, s.Port, s.DevModeHandle);
        ASSERT_TRUE(QueryLumoDriver());
        ASSERT_TRUE(ReadCardInfo(s.Info));
        // The width of 64 comes back in the card file check at the end of the first test.
        QImage logo(64, 32, QImage::Format_RGB32);
        logo.fill(Qt::white);
        ASSERT_TRUE(logo.save(Path("logo.png")));
    }
    void TearDown() override
    {
        CardWindowTest::TearDown();
        // The current printer outlives the fixture, so the selection is undone for the tests that
        // follow.
        CurrentPrinter().SetPrinterIndex(-1);
    }
};

TEST_F(ReferencePlugin, CardFontAndPictureReachTheVirtualPrinter)
{
    window->LoadPrinterSlots(true, true);
    ASSERT_TRUE(window->Plugin) << (messages.empty() ? "" : messages[0].text);
    EXPECT_EQ(window->cmbSlots->currentText(), QStringLiteral("Flash"));
    dialogAnswer = Path("cards/flash.mmf");
    QDir().mkpath(Path("cards"));
    dialogResult = QDialog::Accepted;
    dialogFiller = [](vcl::TForm& form) {
        if (auto* info = dynamic_cast<TfrmCardInfo*>(&form))
            info->cmbSize->setEditText(QStringLiteral("4096"));
    };
    window->actCardNewExecute();
    // The size typed in the dialog counts thousands of bytes, not 1024s: 4096 becomes 4096000.
    EXPECT_EQ(slot(0).CardSize, 4096000);
    ASSERT_EQ(window->CardState, TCardState::CardLoaded);

    answer = IDYES;   // download each item as it is added
    window->actFontsAddExecute();
    window->actGraphicsAddExecute();
    ASSERT_EQ(window->lbFonts->count(), 1);
    ASSERT_EQ(window->lbGraphics->count(), 1);
    window->SelectOnlyFont(0);
    window->actFontsTestPrintExecute();
    window->actCardStatusPrintExecute();
    window->actCardReloadExecute();
    window->actCardFormatExecute();
    // Questions land in this list as well, so the caption decides what counts as a failure.
    for (const TMessage& m : messages)
        EXPECT_NE(m.caption, "Error") << m.text;

    const std::string log = testsupport::ReadFile(testsupport::HomePath("driver.log"));
    for (const char* line : {"CARD DOWNLOAD SLOT 0 KIND 0 ID 1", "CARD DOWNLOAD SLOT 0 KIND 1 ID 2",
                             "CARD TEST SLOT 0 KIND 0 ID 1 PAGE", "CARD STATUS SLOT 0 PAGE", "CARD FORMAT SLOT 0 ITEMS 2",
                             "CARD DOWNLOAD SLOT 0 KIND 0 ID 1 BYTES"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Reload formatted the card and downloaded both again.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    // One font download comes from answering yes when it was added, the second from the reload.
    EXPECT_EQ(count("CARD DOWNLOAD SLOT 0 KIND 0"), 2u);
    // The reload formats once before downloading again, and the explicit format command is the
    // second.
    EXPECT_EQ(count("CARD FORMAT SLOT 0"), 2u);
    TMmfCard card;
    ASSERT_TRUE(ParseMmfCard(testsupport::ReadFile(testsupport::HomePath("cards/flash.mmf")), card));
    ASSERT_EQ(card.Fonts.size(), 1u);
    EXPECT_TRUE(card.Fonts[0].FontFile.endsWith(QStringLiteral(".ttf")));
    // The last command was a format, which clears the downloaded mark but leaves the font and
    // picture listed in the card file.
    EXPECT_FALSE(card.Fonts[0].Downloaded);
    ASSERT_EQ(card.Pictures.size(), 1u);
    EXPECT_EQ(card.Pictures[0].File, Path("logo.png"));
    EXPECT_EQ(card.Pictures[0].Width, 64);
    const QStringList pages = QDir(Path("store/pages")).entryList({QStringLiteral("*.png")});
    // One page is the font test print, the other the card status print.
    EXPECT_EQ(pages.size(), 2);
    QImage test(Path("store/pages/test-slot0-001.png"));
    ASSERT_FALSE(test.isNull());
    // The sample text left black dots on the page.
    const QImage gray = test.convertToFormat(QImage::Format_Grayscale8);
    int black = 0;
    // Each comparison adds 0 or 1, so this counts pixels darker than mid-grey; a blank page gives
    // 0 and fails the check below.
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            black += qGray(gray.pixel(x, y)) < 128;
    EXPECT_GT(black, 100);
    EXPECT_TRUE(QDir(Path("store/slot0")).entryList(QDir::Files).isEmpty());
}

TEST_F(ReferencePlugin, AnUnreadableCardLoadsEmptyAndStaysAsItWas)
{
    // The section header lacks its closing bracket and control bytes follow, so no complete font
    // entry can be read.
    const std::string garbage = "not a card\n[FONT0\n\x01\x02";
    testsupport::WriteFile(testsupport::HomePath("bad.mmf"), garbage);
    GetPrinterState().Info = DriverInfo();
    ASSERT_TRUE(ReadCardInfo(GetPrinterState().Info));
    window->LoadPrinterSlots(true, false);
    ASSERT_TRUE(window->Plugin);
    slot(0).CardFile = Path("bad.mmf");
    window->FillSlotCombo(false, false);
    window->ClearCardView();
    // No card is opened through the window's commands here, so the loaded state is set by hand
    // before the lists are filled.
    window->CardState = TCardState::CardLoaded;
    window->LoadCardIntoLists();
    EXPECT_EQ(window->lbFonts->count(), 0);
    EXPECT_EQ(window->lbGraphics->count(), 0);
    // Comparing the bytes proves that a failed load does not write an empty card over the user's
    // file.
    EXPECT_EQ(testsupport::ReadFile(testsupport::HomePath("bad.mmf")), garbage);
}

} // namespace

}  // namespace reference_plugin_test
