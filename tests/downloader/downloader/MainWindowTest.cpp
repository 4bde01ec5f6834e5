// The downloader's main window: start-up from the command line, the family
// printer list, the bars and their kept layout, view commands, hints, keys,
// and the Tools and Help commands with their dialogs.
#include "LSuite/Common/MultLang.h"
#include "downloader/Languages.h"
#include "downloader/TCustomizableAboutBox.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmLanguage.h"
#include "downloader/TfrmMain.h"
#include "downloader/TfrmProperties.h"
#include "downloader/TfrmSelectPrinter.h"
#include "downloader/TURLLabelEx.h"
#include "drivers/Drivers.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Multilizer.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/HelpViewer.h"
#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Process.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace main_window_test {

namespace {

// ---------------------------------------------------------------- command line and hints

struct WordsCase {
    // The first word is the program itself, and a printer name standing there is not taken.
    QStringList words;
    bool designerMode;
    bool named;
    // Compared only when named is true.
    const char* name;
};

class CommandLine : public ::testing::TestWithParam<WordsCase> {};

// Both readers get the same words, so a row also shows that one option does not disturb the other,
// as in the last row, which holds both.
TEST_P(CommandLine, SetsDesignerModeAndPrinterName)
{
    const WordsCase& c = GetParam();
    EXPECT_EQ(CommandLineDesignerMode(c.words), c.designerMode);
    // The preset exposes a hit that forgets to write the name: a bare PRINTERNAME must yield an
    // empty string, not this text.
    QString name = QStringLiteral("unchanged");
    EXPECT_EQ(CommandLinePrinterName(c.words, name), c.named);
    // A null name stands for the long word's 70000 letters.
    if (c.named)
        EXPECT_EQ(name, c.name ? QString::fromLatin1(c.name) : QString(70000, u'b'));
}

const QString program = QStringLiteral("/opt/KDDownloader2");
// Letter case does not matter, but the designer switch must be the whole word with a slash, so
// "/DEX" does not count. The name may follow "=" or ":", and the first matching word wins, which
// is why "My Printer" beats P2. The long word shows that the key is found behind 100000 other
// letters and that a name of 70000 letters is not cut.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    ::testing::Values(WordsCase{{program, "/de"}, true, false, ""}, WordsCase{{program, "-DE", "/DEX"}, false, false, ""},
                      WordsCase{{program, "PRINTERNAME=P1"}, false, true, "P1"},
                      WordsCase{{program, "x", "/printername:My Printer", "PRINTERNAME=P2"}, false, true, "My Printer"},
                      WordsCase{{program, "PRINTERNAME"}, false, true, ""},
                      WordsCase{{"PRINTERNAME=P0"}, false, false, ""},
                      WordsCase{{program, QString(100000, u'A') + "PRINTERNAME=" + QString(70000, u'b'), "/DE"}, true, true,
                                nullptr}));

// A border belongs to the panel on its right: 249 is still the first panel and 250 already the
// second. The last panel ends before 600, where the hint becomes empty.
TEST(StatusBarHint, WalksThePanelWidths)
{
    dltest::App();
    const std::pair<int, const char*> cases[] = {{0, "Printer name"},
                                                 {249, "Printer name"},
                                                 {250, "Printer type"},
                                                 {420, "Memory occupied by selected items"},
                                                 {520, "Memory occupied by downloaded items"},
                                                 {599, "Memory card capacity"},
                                                 {600, ""}};
    for (const auto& [x, hint] : cases)
        EXPECT_EQ(StatusPanelHint(x), QString::fromLatin1(hint)) << x;
}

// The three sizes of the status bar say which size each is.
TEST(StatusBarSizes, EachSizeHasItsCaption)
{
    dltest::App();
    // Sizes below 100000 are shown in bytes and larger ones in units of 1000, not 1024: 100000
    // gives 100 KB and 1024000 gives 1024 KB. A panel other than 2, 3 and 4 gets the bare size
    // without a caption.
    const std::tuple<int, int64_t, const char*> cases[] = {{2, 99999, "Selected: 99999 B"},
                                                           {3, 100000, "Downloaded: 100 KB"},
                                                           {4, 1024000, "Capacity: 1024 KB"},
                                                           {3, 0, "Downloaded: 0 B"},
                                                           {1, 5, "5 B"}};
    for (const auto& [panel, bytes, text] : cases)
        EXPECT_EQ(StatusSizeText(panel, bytes), QString::fromLatin1(text)) << panel;
}

// ---------------------------------------------------------------- the web link

struct LinkCase {
    const char* oem;   // null: no value; "#1": the integer 1
    const char* http;  // null: no value
    const char* query; // after "Redirect?"
};

class WebLink : public ::testing::TestWithParam<LinkCase> {};

// A null field writes nothing, so such a case counts on the key not holding that value yet.
TEST_P(WebLink, OpensTheRedirectWithTheEncodedLink)
{
    const LinkCase& c = GetParam();
    {
        // The inner block closes the key before the settings are read back.
        TRegistryKey key(HKEY_LOCAL_MACHINE, "Software\\KavexTechnologies\\KavexDesigner Pro\\1.0\\OTHER",
                         KEY_READ | KEY_WRITE, true);
        ASSERT_TRUE(key.IsOpen());
        // The same setting can be stored as a number or as text, and both forms of 1 must be
        // recognised.
        if (c.oem && std::string(c.oem) == "#1")
            key.SetDword("OEM", 1);
        else if (c.oem)
            key.SetString("OEM", c.oem);
        if (c.http)
            key.SetString("OEMHTTP", c.http);
    }
    const QString address = WebLinkAddress(ReadWebLinkSettings());
    EXPECT_EQ(address, QStringLiteral("http://") + QLatin1String(RedirectHost) + "/Redirect?" + QString::fromUtf8(c.query));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WebLink,
    ::testing::Values(LinkCase{nullptr, nullptr, "Id=7&Link=www.kavextechnologies.example"},
                      LinkCase{"#1", "shop.example", "Id=9&Link=shop.example"},
                      LinkCase{"1", "HTTP://Shop.example/a?b=c&Id=1#x", "Id=9&Link=Shop.example%2Fa%3Fb%3Dc%26Id%3D1%23x"},
                      LinkCase{"#1", "", "Id=7&Link=www.kavextechnologies.example"},
                      LinkCase{"2", "shop.example", "Id=7&Link=www.kavextechnologies.example"}));

// ---------------------------------------------------------------- the window

class MainWindow : public ::testing::Test {
protected:
    // The current printer, the printer state, the start mode and the message hook are global, so
    // each test starts by putting them into a known state.
    void SetUp() override
    {
        dltest::App();
        RegisterKavexDrivers();
        // An index of -1 selects the default printer.
        CurrentPrinter().SetPrinterIndex(-1);
        GetPrinterState() = PrinterState{};
        SetDownloaderStartMode(TStartMode::Desktop);
        // Message boxes are recorded and answered with OK at once; a real box would wait for a
        // user and stall the run.
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            messages.push_back(QString::fromStdU16String(r.text));
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the message hook and the help library it may still use are
        // in place.
        window.reset();
        // The hook holds a pointer to this fixture, so it must not outlive it.
        SetMessageBoxHook(nullptr);
        SetDownloaderStartMode(TStartMode::Desktop);
        CurrentPrinter().SetPrinterIndex(-1);
        GetPrinterState() = PrinterState{};
        // The help library is a member of the fixture, so the application must let go of it before
        // the fixture is destroyed.
        vcl::Application().HtmlHelp = nullptr;
        SetHelpOpener(nullptr);
    }
    // Virtual printers of the family, model 323: language 201 for the ones
    // the designer can use.
    void Install(const std::string& name, bool designerModel)
    {
        // A failed assertion leaves only this helper. The test goes on, with the failure recorded.
        ASSERT_TRUE(InstallVirtualLabelPrinter(name));
        ASSERT_TRUE(SetVirtualPrinterProfileValue(name, "ModelId", "323"));
        ASSERT_TRUE(SetVirtualPrinterProfileValue(name, "LanguageId", designerModel ? "201" : "100"));
    }
    // The position depends on what is installed, so tests ask for it by name. A missing printer
    // gives -1, the same value that stands for the default printer.
    int IndexOf(const std::string& name)
    {
        const std::vector<std::string> names = CurrentPrinter().Printers();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        return -1;
    }
    // A window whose program folder is a folder of the test's home, or the
    // given one.
    TfrmMain& Make(const QStringList& words = {QStringLiteral("KDDownloader2")}, const QString& folder = {})
    {
        // Assigning the new window destroys the previous one, so a reference from an earlier call
        // to Make is no longer valid after this line.
        window = std::make_unique<TfrmMain>();
        // Must be set before FormCreate, which starts the window up from the command line words.
        window->ProgramFolderPath = folder.isEmpty() ? QString::fromStdString(testsupport::HomePath("program")) : folder;
        // Dialogs are handed to answerDialog instead of running their own event loop. The member
        // is looked up at the time of the call, so a test may set it after Make; while it is
        // empty, each dialog counts as cancelled.
        window->RunModal = [this](vcl::TForm& form) { return answerDialog ? answerDialog(form) : int(QDialog::Rejected); };
        window->FormCreate(words);
        return *window;
    }
    // Help goes through a help library whose pages are recorded instead of
    // opened.
    void RecordHelp()
    {
        vcl::Application().HtmlHelp = &htmlHelp;
        // Returning true reports the page as opened, so the caller sees a success although nothing
        // is displayed.
        SetHelpOpener([this](const std::string& url) {
            helpOpened.push_back(url);
            return true;
        });
    }
    // Owns the window under test; Make hands out references to it.
    std::unique_ptr<TfrmMain> window;
    // Texts of the message boxes in the order they appeared.
    std::vector<QString> messages;
    // Plays the user in a modal dialog: it gets the form, may change or click its controls, and
    // returns the dialog's result.
    std::function<int(vcl::TForm&)> answerDialog;
    THtmlHelpDll htmlHelp;
    std::vector<std::string> helpOpened;
};

// The start has three steps in a fixed order: FormCreate reads the words and shows the splash,
// FormShow collects the family printers, and FormActivate removes the splash.
TEST_F(MainWindow, DesktopStartTakesTheNamedPrinterAndShowsTheSplash)
{
    Install("P1", true);
    Install("P2", false);
    TfrmMain& w = Make({"KDDownloader2", "PRINTERNAME=P2"});
    EXPECT_NE(w.Splash, nullptr);
    EXPECT_EQ(w.windowTitle(), QString::fromLatin1(DownloaderTitle));
    // The named printer is already current here, before FormShow has run.
    EXPECT_EQ(CurrentPrinter().PrinterIndex(), IndexOf("P2"));
    ASSERT_TRUE(w.FormShow());
    EXPECT_EQ(w.SelectedPrinter, QStringLiteral("P2"));
    // P2 is not a designer model but still belongs to the family, as designer mode is off.
    EXPECT_EQ(w.FamilyPrinters, (QStringList{"P1", "P2"}));
    EXPECT_EQ(GetPrinterState().Device, "P2");
    w.FormActivate();
    EXPECT_EQ(w.Splash, nullptr);
    EXPECT_TRUE(w.dxbHelpOnTheWeb->text().startsWith(QStringLiteral("KavexDesigner ")));
}

// The show state is read from an environment variable, and only "4" minimises. 2 and 7 are tried
// to show that other values are not taken for it.
TEST_F(MainWindow, StartsMinimisedOnlyWithShowStateFour)
{
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"4", true}, {"2", false}, {"7", false}};
    for (const auto& [state, minimised] : cases) {
        if (state)
            setenv(StartupShowStateVariable, state, 1);
        else
            unsetenv(StartupShowStateVariable);
        EXPECT_EQ(Make().isMinimized(), minimised) << (state ? state : "none");
    }
    // The environment belongs to the whole process, so the variable must not stay behind for later
    // tests.
    unsetenv(StartupShowStateVariable);
}

// A name that matches no printer does not keep an earlier choice: the index ends at -1 although P1
// is installed.
TEST_F(MainWindow, UnknownPrinterNameMakesTheDefaultCurrent)
{
    Install("P1", true);
    Make({"KDDownloader2", "PRINTERNAME=Nowhere"});
    EXPECT_EQ(CurrentPrinter().PrinterIndex(), -1);
}

// The same switch and the same printers run under both start modes. On the desktop the list
// shrinks to P1 and the selection moves there; under automation both printers stay.
TEST_F(MainWindow, DesignerModeNarrowsTheFamilyOnlyOnTheDesktop)
{
    Install("P1", true);
    Install("P2", false);
    for (TStartMode mode : {TStartMode::Desktop, TStartMode::Automation}) {
        SetDownloaderStartMode(mode);
        // P2 is made current on purpose, because designer mode excludes it. The desktop start
        // therefore has to switch away from it, which a start with P1 would not show.
        CurrentPrinter().SetPrinterIndex(IndexOf("P2"));
        TfrmMain& w = Make({"KDDownloader2", "/De"});
        EXPECT_TRUE(w.DesignerMode);
        ASSERT_TRUE(w.FormShow());
        if (mode == TStartMode::Desktop) {
            EXPECT_EQ(w.FamilyPrinters, QStringList{"P1"});
            EXPECT_EQ(w.SelectedPrinter, QStringLiteral("P1"));
        } else {
            // Under automation: no splash, and the printer is the call's.
            EXPECT_EQ(w.Splash, nullptr);
            EXPECT_EQ(w.FamilyPrinters, (QStringList{"P1", "P2"}));
            EXPECT_EQ(CurrentPrinter().PrinterIndex(), IndexOf("P2"));
        }
    }
}

// No printer is installed here, so FormShow finds an empty family, reports it once and returns
// false to end the start.
TEST_F(MainWindow, NoFamilyPrinterEndsTheStartWithTheMessage)
{
    TfrmMain& w = Make();
    EXPECT_FALSE(w.FormShow());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("limited range of printers (KDesigner)"))) << messages[0].toStdString();
}

// Captions keep their "&" marks, so a changed access key fails here as well as a changed word. An
// empty shortcut means that the command has none.
TEST_F(MainWindow, ActionsCarryCaptionsShortcutsAndHelpContexts)
{
    TfrmMain& w = Make();
    struct Case {
        QAction* action;
        const char* caption;
        const char* shortcut;
        int help;
    };
    const Case cases[] = {{w.actCardNew, "&New", "Ctrl+N", 120},
                          {w.actCardClose, "&Close", "Ctrl+F4", 123},
                          {w.actCardReload, "&Reload Memory Card", "", 124},
                          {w.actCardDownloadAll, "Do&wnload All", "", 110},
                          {w.actCardExit, "E&xit", "Alt+F4", 9},
                          {w.actCardReturnToServerApp, "&Update printer settings and return to server application", "", 999},
                          {w.actGraphicsTestPrint, "&Test Print", "", 24},
                          {w.actFirmwareDownload, "Do&wnload", "", 51},
                          {w.actToolsMenusRecent, "Me&nus show recently used commands first", "", 204},
                          {w.actHelpAbout, "&About...", "", 28}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(c.action->shortcut().toString(), QString::fromLatin1(c.shortcut)) << c.caption;
        // The context is looked up through the action itself, so this checks the link between
        // command and help topic and not just a constant.
        EXPECT_EQ(TfrmMain::HelpContextOf(c.action), c.help) << c.caption;
    }
    // These commands exist and can be looked up but start out hidden, so that a plain desktop
    // start does not offer them.
    EXPECT_FALSE(w.actCardReturnToServerApp->isVisible());
    EXPECT_FALSE(w.actCardCancel->isVisible());
    EXPECT_FALSE(w.mnuFirmware->menuAction()->isVisible());
    EXPECT_EQ(w.pmFonts->actions().size(), 8);
    EXPECT_EQ(w.Toolbox->actions().size(), 7);
}

TEST_F(MainWindow, ViewCommandsArrangeTheListsAndTheToolbox)
{
    Install("P1", true);
    TfrmMain& w = Make();
    // A child counts as visible only when its parents are shown too, so the main panel and the
    // window must be shown before the lists can be checked. FormShow is not called here.
    w.pnlMain->show();
    w.show();
    // The four combinations follow each other in the same window, so the steps also cover showing
    // a list again after it was hidden.
    const std::tuple<bool, bool> cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& [fonts, pictures] : cases) {
        // The command toggles, so it runs only when the present state differs from the wanted one.
        // From both shown to {false, true}, only the font command runs.
        if (w.actViewFonts->isChecked() != fonts)
            w.actViewFontsExecute();
        if (w.actViewPictures->isChecked() != pictures)
            w.actViewPicturesExecute();
        EXPECT_EQ(w.pnlFonts->isVisible(), fonts);
        EXPECT_EQ(w.pnlGraphics->isVisible(), pictures);
    }
    w.actViewToolbox->trigger();
    EXPECT_FALSE(w.Toolbox->isVisible());
    EXPECT_FALSE(w.actViewToolbox->isChecked());
}

// Three windows follow each other on the same settings: the first changes the layout and stores
// it, the second must find it, and the third must ignore it because the stored version differs.
TEST_F(MainWindow, BarLayoutIsKeptOnlyForTheSameVersion)
{
    Install("P1", true);
    {
        TfrmMain& w = Make();
        ASSERT_TRUE(w.FormShow());
        w.actViewToolbox->trigger();
        w.actToolsIcons->trigger();
        w.actToolsMenusRecent->trigger();
        // The layout is written by FormDestroy; merely replacing the window is not relied on for
        // that.
        w.FormDestroy();
    }
    {
        TfrmMain& w = Make();
        ASSERT_TRUE(w.FormShow());
        // The window itself is never shown in this test, so isVisible would be false in either
        // case; isHidden reports the toolbox's own state.
        EXPECT_TRUE(w.Toolbox->isHidden());
        EXPECT_TRUE(w.LargeIcons);
        EXPECT_TRUE(w.actToolsIcons->isChecked());
        EXPECT_TRUE(w.actToolsMenusRecent->isChecked());
        // A stored version of another program: the default layout.
        w.Settings.Version = QStringLiteral("0.0.0.1");
        SaveSettings(w.Settings);
    }
    // The version is written straight into the settings file, past the program's own saving code.
    QSettings user(UserSettingsFile(), QSettings::IniFormat);
    user.setValue(QStringLiteral("1.0/Desktop/Version"), QStringLiteral("0.0.0.1"));
    // Forces the change to disk before the next window reads the file.
    user.sync();
    TfrmMain& w = Make();
    ASSERT_TRUE(w.FormShow());
    // Toolbox and icon size are both back at their defaults, the opposite of what the second
    // window found.
    EXPECT_FALSE(w.Toolbox->isHidden());
    EXPECT_FALSE(w.LargeIcons);
}

// The real handlers are replaced by recorders, so the test sees which command a key reaches
// without starting that command's work.
TEST_F(MainWindow, KeysRunTheListCommandsAndHelp)
{
    TfrmMain& w = Make();
    std::vector<std::string> ran;
    for (auto [action, name] : {std::pair{w.actFontsAdd, "font add"}, {w.actFontsEdit, "font edit"},
                                {w.actFontsDelete, "font delete"}, {w.actGraphicsAdd, "picture add"},
                                {w.actGraphicsEdit, "picture edit"}, {w.actGraphicsDelete, "picture delete"},
                                {w.actHelpContents, "help"}}) {
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // Triggering a disabled action does nothing, and with no file loaded a command might be
        // disabled.
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, [&ran, name = std::string(name)] { ran.push_back(name); });
    }
    for (QListWidget* list : {w.lbFonts, w.lbGraphics})
        for (int key : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete, Qt::Key_A}) {
            // Return stands for edit. The letter A is sent to show that an unrelated key runs no
            // command, so each list adds three entries and not four.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Delivered at once to the list, without the event queue or the focus, which keeps the
            // recorded order fixed.
            QApplication::sendEvent(list, &press);
        }
    // F1 is passed directly to the form's key handler, with the slot box as the control, to show
    // that it works outside the two lists.
    w.FormKeyDown(Qt::Key_F1, w.cmbSlots);
    EXPECT_EQ(ran, (std::vector<std::string>{"font add", "font edit", "font delete", "picture add", "picture edit",
                                             "picture delete", "help"}));
}

TEST_F(MainWindow, HelpContentsOpensTheFallbackHelpFile)
{
    TfrmMain& w = Make();
    const QString help = w.HelpFileProperty;
    EXPECT_TRUE(help.endsWith(QStringLiteral("/KDDLENG.CHM"))) << help.toStdString();
    // The file is created after the window, which is early enough because its presence matters
    // only when help is opened.
    testsupport::WriteFile(help.toStdString(), "<html></html>");
    RecordHelp();
    std::vector<std::string>& opened = helpOpened;
    w.actHelpContents->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("KDDLENG.CHM"), std::string::npos);
}

// Cancel is tried first, while nothing is stored yet. In the other order the values kept by OK
// would hide a cancel that saves.
TEST_F(MainWindow, OptionsKeepTheTextsOnlyOnOk)
{
    TfrmMain& w = Make();
    // Set only in memory; the label has to show it again after the cancelled dialog.
    w.Settings.TestString = QStringLiteral("before");
    for (bool ok : {false, true}) {
        answerDialog = [ok](vcl::TForm& form) {
            auto& options = dynamic_cast<TfrmProperties&>(form);
            EXPECT_EQ(options.HelpContext, 37);
            options.edtGraphicsPath->setText(QStringLiteral("/pictures"));
            options.edtCardsPath->setText(QStringLiteral("/cards"));
            options.edtTestString->setText(QStringLiteral("after"));
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
        w.actToolsOptions->trigger();
        EXPECT_EQ(w.lblTestString->text(), QString::fromLatin1(ok ? "after" : "before"));
        // A fresh object is loaded from storage, so the check covers what was saved and not just
        // what the window holds.
        TSettings stored;
        LoadSettings(stored);
        // Compares two truth values: the path must be stored after OK and must be absent after
        // Cancel.
        EXPECT_EQ(stored.CardsPath == QStringLiteral("/cards"), ok);
    }
    EXPECT_EQ(w.Settings.GraphicsPath, QStringLiteral("/pictures"));
}

TEST_F(MainWindow, LanguageOffersTheDictionaryLanguagesAndStoresTheChoice)
{
    TfrmMain& w = Make();
    // The dialog has to open with this language selected: id 4 is German.
    w.Settings.Language = 4;
    answerDialog = [](vcl::TForm& form) {
        auto& dialog = dynamic_cast<TfrmLanguage&>(form);
        QStringList offered;
        for (int i = 0; i < dialog.cmbLanguages->count(); ++i)
            offered << dialog.cmbLanguages->itemText(i);
        // The list is shorter than the language table, because only languages with a dictionary
        // are offered.
        EXPECT_EQ(offered.size(), 26);
        // The table holds this name twice, with ids 9 and 28. Id 28 has dictionary index 0 and is
        // left out, so one entry remains.
        EXPECT_EQ(offered.count(QStringLiteral("Finnish")), 1);
        for (const char* absent : {"Portuguese", "Czech", "Greek"})
            EXPECT_FALSE(offered.contains(QString::fromLatin1(absent))) << absent;
        EXPECT_EQ(dialog.cmbLanguages->currentText(), QStringLiteral("German"));
        dialog.cmbLanguages->setCurrentText(QStringLiteral("Korean"));
        return int(QDialog::Accepted);
    };
    w.actToolsLanguage->trigger();
    // The dialog deals in names but the settings keep an id: Korean is stored as 25.
    EXPECT_EQ(w.Settings.Language, 25);
    TSettings stored;
    LoadSettings(stored);
    EXPECT_EQ(stored.Language, 25);
}

// The names are handed over unsorted, with the current one last, so neither the order nor the
// selection can come out right by chance.
TEST_F(MainWindow, SelectPrinterOffersTheFamilySortedWithTheCurrentOne)
{
    TfrmSelectPrinter dialog({"Zeta", "Alpha", "Mid"}, "Mid");
    dialog.show();
    EXPECT_EQ(dialog.cmbPrinters->itemText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(dialog.cmbPrinters->currentText(), QStringLiteral("Mid"));
    // Without an active window the application reports no focus widget, so the dialog's own record
    // of its focus is accepted too.
    EXPECT_EQ(QApplication::focusWidget() == dialog.cmbPrinters || dialog.focusWidget() == dialog.cmbPrinters, true);
}

// ---------------------------------------------------------------- about box and splash

TEST(AboutBox, LaysItselfOutFromItsSection)
{
    // The box is built twice from the same folder: as an about box, which finds its section, and
    // as a splash, which finds none and falls back to defaults.
    dltest::App();
    const std::string folder = testsupport::HomePath("about");
    QDir().mkpath(QString::fromStdString(folder));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/About.bmp")));
    // An empty content hides its label, while the link has a text and stays. The extra space is
    // added to the picture of 120 by 80: 120 + 10 gives the width 130 and 80 + 30 the height 110.
    testsupport::WriteFile(folder + "/setup.ini", "[About]\nAdditionalSpaceLeft=10\nAdditionalSpaceBottom=30\n"
                                                  "TextContent=\nApplicationNameContent=\nVersionContent=\n"
                                                  "WWWLinkContent=Shop\nWWWLink=shop.example\n"
                                                  "AdditionalSpaceColor=$FF0000\nWindowTitle=Brand\n");
    std::vector<QString> opened;
    // The opener is shared by all link labels and refers to the local list, so it has to be
    // removed before the test returns.
    TURLLabelEx::SetOpener([&](const QString& address) { opened.push_back(address); });
    for (bool splash : {false, true}) {
        TCustomizableAboutBox box(nullptr, splash, QString::fromStdString(folder), nullptr);
        // The layout is computed here; sizes and visibility are checked only after this call.
        box.UpdateControls();
        if (!splash) {
            EXPECT_EQ(box.size(), QSize(130, 110));
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Brand"));
            // The box is not shown, so isVisible would be false for every label. isVisibleTo tells
            // whether the label would appear along with the box.
            EXPECT_FALSE(box.lblName->isVisibleTo(&box));
            EXPECT_TRUE(box.lblWebLink->isVisibleTo(&box));
            // The colour is read with red first: $FF0000 gives 255, 0, 0.
            EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 0, 0));
            box.lblWebLink->Click();
            // The link is passed on as it stands in the section, without a protocol in front.
            EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("shop.example")});
        } else {
            // No "Splash" section: all defaults. Their texts reach beyond
            // the picture, and the window grows to hold them whole.
            EXPECT_TRUE(box.lblName->isVisibleTo(&box));
            EXPECT_EQ(box.lblName->text(), QStringLiteral("Sample text"));
            EXPECT_GE(box.width(), 120);
            EXPECT_GT(box.height(), 120);
            // The labels must lie completely inside the window, so none of the default texts is
            // cut off at an edge.
            for (QLabel* label : {box.lblName, box.lblText, box.lblVersion, static_cast<QLabel*>(box.lblWebLink)})
                EXPECT_TRUE(box.rect().contains(label->geometry())) << label->text().toStdString();
        }
    }
    TURLLabelEx::SetOpener(nullptr);
}

// The box's translator takes the caption and the hint of the window and of
// every control through the dictionary it was given; without one nothing
// changes.
TEST(AboutBox, TranslatesCaptionsAndHintsOfItsControls)
{
    dltest::App();
    vcl::TIvBinaryDictionary dictionary;
    // A line with ">" holds the source text, and the numbered line after it the translation for
    // that language number.
    ASSERT_TRUE(dictionary.LoadFromBytes("> About\n3 Info\n> Visit us\n3 Besuchen Sie uns\n> Shop\n3 Laden\n"));
    dictionary.SetLanguage(3);
    // The same steps run with and without a dictionary; the second pass shows that a null
    // dictionary is accepted.
    for (vcl::TIvBinaryDictionary* given : {&dictionary, static_cast<vcl::TIvBinaryDictionary*>(nullptr)}) {
        TCustomizableAboutBox box(nullptr, false, QString::fromStdString(testsupport::HomePath("none")), given);
        const bool translated = given != nullptr;
        // The caption is already translated when the constructor returns, before Translate is
        // called below.
        EXPECT_EQ(box.windowTitle(), translated ? QStringLiteral("Info") : QStringLiteral("About"));
        box.lblWebLink->setText(QStringLiteral("Shop"));
        box.lblVersion->setToolTip(QStringLiteral("Visit us"));
        // The texts just set came after the translation done at construction, so they need another
        // pass.
        box.Translator->Translate();
        EXPECT_EQ(box.lblWebLink->text(), translated ? QStringLiteral("Laden") : QStringLiteral("Shop"));
        EXPECT_EQ(box.lblVersion->toolTip(), translated ? QStringLiteral("Besuchen Sie uns") : QStringLiteral("Visit us"));
        // Laying the box out again must not bring the untranslated caption back.
        box.UpdateControls();
        EXPECT_EQ(box.windowTitle(), translated ? QStringLiteral("Info") : QStringLiteral("About"));
    }
}

// A plain QDialog closes on Esc and emits finished. The main window is a dialog too, so it has to
// swallow the key, or a stray Esc would end the program.
TEST_F(MainWindow, EscapeDoesNothingInTheMainWindow)
{
    Install("P1", true);
    TfrmMain& w = Make();
    ASSERT_TRUE(w.FormShow());
    w.show();
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&finished] { ++finished; });
    std::vector<std::string> ran;
    QObject::disconnect(w.actHelpContents, &QAction::triggered, nullptr, nullptr);
    QObject::connect(w.actHelpContents, &QAction::triggered, [&ran] { ran.push_back("help"); });
    // Esc at the window and where it reaches the window from its controls.
    for (QWidget* target : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.lbFonts),
                            static_cast<QWidget*>(w.edtCardFile)}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // Lets work posted by the key press run, so a delayed close would show up in the checks
        // below.
        QApplication::processEvents();
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(messages.empty());
    // F1 is the window's own key too: Help Contents.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&w, &f1);
    EXPECT_EQ(ran, std::vector<std::string>{"help"});
    w.hide();
}

TEST_F(MainWindow, FirmwareCommandHasNoBehaviourAndItsMenuIsHidden)
{
    Install("P1", true);
    {
        // Hidden from the window's construction on.
        TfrmMain fresh;
        // This window has not been through FormCreate, so the hiding cannot depend on the start-up
        // steps.
        EXPECT_FALSE(fresh.mnuFirmware->menuAction()->isVisible());
    }
    TfrmMain& w = Make();
    ASSERT_TRUE(w.FormShow());
    EXPECT_FALSE(w.mnuFirmware->menuAction()->isVisible());
    EXPECT_EQ(w.HiddenBarCategories, QStringList{QStringLiteral("Firmware")});
    // Enabled first, because a disabled action would ignore the trigger and the test would prove
    // nothing.
    w.actFirmwareDownload->setEnabled(true);
    w.actFirmwareDownload->trigger();
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// Help Contents and the Options dialog's Help button, with the help file
// there and without it: the topic opens, or the user is told that the help
// is missing and which file was looked for.
TEST_F(MainWindow, HelpCommandsOpenTheirTopicOrSayTheHelpIsMissing)
{
    // One window serves all cases. The help file is looked for at each command, so it can come and
    // go between them.
    Install("P1", true);
    TfrmMain& w = Make();
    const QString help = w.HelpFileProperty;
    RecordHelp();
    std::vector<std::string>& opened = helpOpened;
    answerDialog = [](vcl::TForm& form) {
        auto& options = dynamic_cast<TfrmProperties&>(form);
        options.btnHelp->click();
        return int(QDialog::Rejected);
    };
    struct Case {
        bool installed;
        // A plain function pointer is enough, as these lambdas capture nothing and get the window
        // as an argument.
        void (*run)(TfrmMain&);
        const char* page;   // the end of the page opened, when installed
    };
    const Case cases[] = {{false, [](TfrmMain& m) { m.actHelpContents->trigger(); }, nullptr},
                          {false, [](TfrmMain& m) { m.actToolsOptions->trigger(); }, nullptr},
                          {true, [](TfrmMain& m) { m.actHelpContents->trigger(); }, "KDDLENG.CHM"},
                          {true, [](TfrmMain& m) { m.actToolsOptions->trigger(); }, "KDDLENG.CHM#37"}};
    for (const Case& c : cases) {
        // Removed before each case, so a file written by an earlier one cannot make a missing help
        // look installed.
        QFile::remove(help);
        if (c.installed)
            testsupport::WriteFile(help.toStdString(), "<html></html>");
        messages.clear();
        opened.clear();
        c.run(w);
        if (c.installed) {
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(opened.size(), 1u);
            // Contents opens the file itself, while the dialog's button adds its help context, 37,
            // behind "#".
            EXPECT_TRUE(QString::fromStdString(opened[0]).endsWith(QLatin1String(c.page))) << opened[0];
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Help is not available: the help file cannot be found.")));
            EXPECT_TRUE(messages[0].endsWith(QStringLiteral("KDDLENG.CHM"))) << messages[0].toStdString();
        }
    }
    // Without the help library nothing is shown and nothing said.
    vcl::Application().HtmlHelp = nullptr;
    // The file is missing as well, which with a help library present would bring up the message.
    QFile::remove(help);
    messages.clear();
    w.actHelpContents->trigger();
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------- the shipped help

// The downloader's program folder as the build makes it (the tests run from
// the folder above it), with the help the build puts there.
QString ShippedProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/downloader");
}

// The page file of a help URL ("tools-options.html").
std::string PageOf(const std::string& url)
{
    // Only the last part of the path is kept; the folder and a mark after "#" drop out, so pages
    // compare by name.
    return QUrl(QString::fromStdString(url)).fileName().toStdString();
}

// Every help topic the downloader asks for, the help contexts of its
// commands (shown or not) and menus and of its dialogs with a Help button,
// finds a page of the help beside the program that is not the page for
// unknown topics.
TEST_F(MainWindow, EveryCommandAndDialogOfTheDownloaderFindsARealHelpPage)
{
    TfrmMain& w = Make({QStringLiteral("KDDownloader2")}, ShippedProgramFolder());
    const std::string file = w.HelpFileProperty.toStdString();
    // The help is a folder of pages here, whereas other tests put a plain file under the same
    // name.
    ASSERT_TRUE(QFileInfo(w.HelpFileProperty).isDir()) << file;
    ASSERT_TRUE(w.HelpFileProperty.endsWith(QStringLiteral("/KDDLENG.CHM"))) << file;

    std::map<int, std::set<std::string>> topics;   // topic -> who asks for it
    // Searches the whole tree below the window, so hidden commands count too. An action with
    // context 0 asks for no topic and is passed over.
    for (QAction* action : w.findChildren<QAction*>())
        if (const int topic = TfrmMain::HelpContextOf(action))
            topics[topic].insert(action->text().toStdString());
    TfrmProperties options(&w);
    TfrmLanguage language(&w);
    TfrmCardInfo card(&w);
    // Dialogs are entered without a test for 0, so one that lost its context would appear as topic
    // 0 and fail the check below.
    for (vcl::TForm* form : std::initializer_list<vcl::TForm*>{&options, &language, &card})
        topics[form->HelpContext].insert(form->windowTitle().toStdString());
    // The commands of the menus, the tool bar and the hidden ones, the
    // Firmware menu and the three dialogs.
    EXPECT_GE(topics.size(), 40u);
    EXPECT_EQ(topics.count(0), 0u);

    // A topic the help does not know also yields a page, so a URL that is not empty proves little.
    // The name of that fallback page is taken here for comparison.
    const std::string unknown = PageOf(HelpPageUrl(file, FormHelpFallbackContext));
    EXPECT_EQ(unknown, "no-topic.html");
    for (const auto& [topic, askers] : topics) {
        const std::string url = HelpPageUrl(file, topic);
        // A topic enters the map only together with an asker, so the set is not empty.
        const std::string who = *askers.begin();
        ASSERT_FALSE(url.empty()) << topic << " " << who;
        EXPECT_NE(PageOf(url), unknown) << topic << " " << who;
        // The map names the topic itself (not the page "<topic>.html").
        EXPECT_FALSE(HelpMapPage(file, topic).empty()) << topic << " " << who;
    }
}

// F1 in the shown main window, and in a shown dialog its Help button
// clicked and F1 pressed, open the help window on their page of the
// shipped help.
TEST_F(MainWindow, F1AndTheHelpButtonsOpenTheHelpWindowOnTheirPage)
{
    // FormShow needs a printer of the family, or the start would end with a message.
    Install("P1", true);
    TfrmMain& w = Make({QStringLiteral("KDDownloader2")}, ShippedProgramFolder());
    ASSERT_TRUE(w.FormShow());
    w.show();
    // Must come before the opener below, because it installs an opener of its own that would
    // replace it.
    RecordHelp();
    // The pages go to the help window itself (which shows them without a
    // display too).
    SetHelpOpener([this](const std::string& url) {
        helpOpened.push_back(PageOf(url));
        return ShowHelpPage(url);
    });

    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(helpOpened, std::vector<std::string>{"index.html"});
    EXPECT_TRUE(HelpViewerState().open);
    EXPECT_NE(HelpViewerState().text.find("Fonts and Graphics Downloader"), std::string::npos);

    // Each dialog shown, its Help button clicked and F1 pressed in it.
    answerDialog = [this](vcl::TForm& form) {
        // The dialog has to be on screen for simulated clicks and keys to reach it as they would
        // from a user.
        form.show();
        QPushButton* help = nullptr;
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Help"))
                help = button;
        EXPECT_NE(help, nullptr) << form.windowTitle().toStdString();
        // The check above does not stop the test, so a missing button must not be clicked through
        // a null pointer.
        if (help)
            QTest::mouseClick(help, Qt::LeftButton);
        QTest::keyClick(&form, Qt::Key_F1);
        form.hide();
        return int(QDialog::Rejected);
    };
    struct Case {
        const char* dialog;
        std::function<void()> open;
        const char* page;
        const char* heading;   // a word of the page's text
    };
    const Case cases[] = {
        {"Options", [&w] { w.actToolsOptions->trigger(); }, "tools-options.html", "Memory cards"},
        {"Language", [&w] { w.actToolsLanguage->trigger(); }, "tools-language.html", "next start"},
        {"Card Setup", [this, &w] {
             TfrmCardInfo card(&w);
             answerDialog(card);
         }, "card-information.html", "Occupied memory"}};
    for (const Case& c : cases) {
        // Cleared for each dialog, so exactly two entries are expected: one from the button and
        // one from F1.
        helpOpened.clear();
        c.open();
        EXPECT_EQ(helpOpened, (std::vector<std::string>{c.page, c.page})) << c.dialog;
        // A copy of the viewer's state after both openings, so it shows the page opened last.
        const THelpViewerState state = HelpViewerState();
        EXPECT_TRUE(state.open) << c.dialog;
        EXPECT_EQ(PageOf(state.url), c.page) << c.dialog;
        EXPECT_NE(state.text.find(c.heading), std::string::npos) << c.dialog;
    }
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    // The help window lives outside the fixture and would otherwise stay open for later tests.
    CloseHelpViewer();
    w.hide();
}

TEST(URLLabel, OpensItsAddressUnlessCustom)
{
    dltest::App();
    std::vector<QString> opened;
    TURLLabelEx::SetOpener([&](const QString& address) { opened.push_back(address); });
    TURLLabelEx label;
    label.URL = QStringLiteral("example.org");
    int clicks = 0;
    // Counts clicks apart from opened links, since the two are independent.
    label.OnClick = [&] { ++clicks; };
    const std::pair<TURLLabelEx::TLabelType, const char*> cases[] = {
        {TURLLabelEx::hmHTTP, "http://example.org"}, {TURLLabelEx::hmFTP, "ftp://example.org"},
        {TURLLabelEx::hmMAIL, "mailto:example.org"}, {TURLLabelEx::hmCUSTOM, nullptr}};
    // One label goes through the four types. Each type puts its own prefix before the same text,
    // and the custom type opens nothing and loses the underline.
    for (const auto& [type, address] : cases) {
        opened.clear();
        label.SetLabelType(type);
        label.Click();
        EXPECT_EQ(opened.size(), address ? 1u : 0u);
        if (address && !opened.empty())
            EXPECT_EQ(opened[0], QString::fromLatin1(address));
        EXPECT_EQ(label.font().underline(), type != TURLLabelEx::hmCUSTOM);
    }
    // The handler runs for the custom type as well, so four clicks are counted although three
    // links were opened.
    EXPECT_EQ(clicks, 4);
    label.URL = QString(300, u'x');
    // The loop left the label on the custom type, so it is set back before the length is checked.
    label.SetLabelType(TURLLabelEx::hmHTTP);
    // The prefix and the 300 letters together are cut to 255 characters.
    EXPECT_EQ(label.Address().size(), 255);
    TURLLabelEx::SetOpener(nullptr);
}

} // namespace

}  // namespace main_window_test
