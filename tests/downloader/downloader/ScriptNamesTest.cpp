// Names in every script on every road of the downloader: a KAVEX_HOME whose
// own name is not ASCII, and in it a folder and files named in German,
// French, Greek, Cyrillic, Japanese and with a blank and an apostrophe.
// The card file, the font and picture files, the old card file and its font
// descriptor, the device-mode file and the download stream are found, read,
// written and listed under exactly those names (the file system holds
// their UTF-8 bytes), and every name the user reads (lists, card file
// field, status bar, messages, dialogs) is the name as typed. Texts inside
// the files keep the encoding their format has: old card files and the
// driver's replies the ANSI code page, memory-card files UTF-8.
#include "downloader/AutomationServer.h"
#include "downloader/CardFileConverter.h"
#include "downloader/CardInstaller.h"
#include "downloader/CardPlugins.h"
#include "downloader/DriverChannel.h"
#include "downloader/TSettings.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmImport.h"
#include "downloader/TfrmMain.h"
#include "drivers/Drivers.h"
#include "drivers/DriverInterface.h"
#include "drivers/MmfCardFile.h"
#include "drivers/VirtualCardPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "drivers/cardplugin/ReferenceCardPlugin.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Modules.h"
#include "tests/downloader/DownloaderTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace script_names_test {

namespace {

struct TScript {
    const char* language;
    const char* folder;   // a folder named in the script
    const char* name;     // file, card, slot, printer, font and picture names in the script
    UINT codePage;        // the ANSI code page a system of that language writes
};

// The KAVEX_HOME of every case: a name of its own outside ASCII.
const char* const HomeName = "Kavex Heim Größe ラベル";

const TScript Scripts[] = {
    {"German", "Größe", "Öl", 1252},
    {"French", "Étiquette", "Étiquette été", 1252},
    {"Greek", "Ετικέτα", "Ετικέτα", 1253},
    {"Cyrillic", "Этикетка", "Этикетка", 1251},
    {"Japanese", "ラベル", "ラベル", 932},
    {"Apostrophe", "It's a name", "It's a name", 1252},
};

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The text in a code page; empty when the code page cannot hold it.
std::string InCodePage(const QString& text, UINT codePage)
{
    bool lossy = false;
    const std::string bytes = WideToAnsi(text.toStdU16String(), codePage, &lossy);
    return lossy ? std::string() : bytes;
}

// The names the file system holds in a folder, as bytes.
std::vector<std::string> NamesOnDisk(const QString& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toUtf8().toStdString(), ec))
        names.push_back(entry.path().filename().string());
    return names;
}

bool OnDisk(const QString& folder, const QString& name)
{
    const std::vector<std::string> names = NamesOnDisk(folder);
    return std::find(names.begin(), names.end(), name.toUtf8().toStdString()) != names.end();
}

std::string ReadBytes(const QString& file)
{
    return testsupport::ReadFile(file.toUtf8().toStdString());
}

void WriteBytes(const QString& file, const std::string& bytes)
{
    testsupport::WriteFile(file.toUtf8().toStdString(), bytes);
}

// What the reference plug-in's Add Font and Add Picture are answered: a
// copy of an installed font and a picture, both in the script's folder.
const TScript* chooserScript = nullptr;
QString chooserFolder;
QString chooserStartFolder;

bool ChooseScriptFiles(int kind, const std::vector<std::u16string>& options, std::u16string& chosen)
{
    const QString base = chooserFolder + u'/' + U(chooserScript->name);
    if (kind == 1) {
        chooserStartFolder = options.empty() ? QString() : QString::fromStdU16String(options[0]);
        chosen = (base + QStringLiteral(".png")).toStdU16String();
        return true;
    }
    for (const std::u16string& option : options) {
        const QStringList parts = QString::fromStdU16String(option).split(u'|');
        if (parts.size() != 3 || !parts[2].endsWith(QStringLiteral(".ttf")))
            continue;
        QFile::remove(base + QStringLiteral(".ttf"));
        if (!QFile::copy(parts[2], base + QStringLiteral(".ttf")))
            return false;
        chosen = (parts[0] + u'|' + parts[1] + u'|' + base + QStringLiteral(".ttf")).toStdU16String();
        return true;
    }
    return false;
}

struct TMessage {
    QString text, caption;
};

class ScriptNames : public ::testing::TestWithParam<TScript> {
protected:
    void SetUp() override
    {
        dltest::App();
        savedHome = std::getenv("KAVEX_HOME");
        home = QString::fromStdString(savedHome) + u'/' + U(HomeName);
        ASSERT_TRUE(QDir().mkpath(home));
        setenv("KAVEX_HOME", home.toUtf8().constData(), 1);
        ASSERT_EQ(QString::fromStdString(KavexHome()), home);
        folder = home + u'/' + U(GetParam().folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        GetPrinterState() = PrinterState{};
        CurrentPrinter().SetPrinterIndex(-1);
        SetDownloaderStartMode(TStartMode::Desktop);
        RegisterKavexDrivers();
        SetMessageBoxHook([this](const TMessageBoxRecord& r) {
            const QString text = QString::fromStdU16String(r.text);
            messages.push_back({text, QString::fromStdU16String(r.caption)});
            return text.contains(QStringLiteral("Do you wish to download it now?")) ? IDNO : IDOK;
        });
        vcl::SetSaveDialogHook([this](const vcl::TSaveDialog& d, QString& chosen) {
            dialogFolders << d.InitialDir;
            chosen = saveAnswer;
            return !chosen.isEmpty();
        });
        vcl::SetOpenDialogHook([this](const vcl::TOpenDialog& d, QString& chosen) {
            dialogFolders << d.InitialDir;
            chosen = openAnswer;
            return !chosen.isEmpty();
        });
        chooserScript = &GetParam();
        chooserFolder = folder;
        chooserStartFolder.clear();
    }
    void TearDown() override
    {
        window.reset();
        if (setChooser)
            setChooser(nullptr);
        SetAutomationMainWindow(nullptr);
        SetMessageBoxHook(nullptr);
        vcl::SetSaveDialogHook(nullptr);
        vcl::SetOpenDialogHook(nullptr);
        SetACP(1252);
        GetPrinterState() = PrinterState{};
        CurrentPrinter().SetPrinterIndex(-1);
        setenv("KAVEX_HOME", savedHome.c_str(), 1);
    }

    QString Name() const { return U(GetParam().name); }
    // A file of the script's folder: the script's name and the suffix.
    QString File(const char* suffix) const { return folder + u'/' + Name() + QString::fromUtf8(suffix); }
    QString Printer() const { return Name() + QStringLiteral(" printer"); }
    int PrinterIndex(const QString& printer) const
    {
        const std::vector<std::string> printers = CurrentPrinter().Printers();
        const auto at = std::find(printers.begin(), printers.end(), printer.toUtf8().toStdString());
        return at == printers.end() ? -1 : int(at - printers.begin());
    }

    // An old card file of the script, its texts in the code page (or in
    // UTF-8 when asked or the code page cannot hold them), and its font
    // descriptor, whose file the file system holds under its UTF-8 name.
    void WriteOldCard(const QString& crd, bool utf8)
    {
        std::string name = utf8 ? std::string() : InCodePage(Name(), GetParam().codePage);
        std::string descriptor = utf8 ? std::string() : InCodePage(Name() + QStringLiteral(".ini"), GetParam().codePage);
        if (name.empty() || descriptor.empty()) {
            name = Name().toUtf8().toStdString();
            descriptor = (Name() + QStringLiteral(".ini")).toUtf8().toStdString();
        }
        WriteBytes(crd, "[MEMCARDS]\r\nCard name=" + name + "\r\nTotalMemSize=512000\r\n[FONT1]\r\nName=" + name +
                            "\r\nHeight=25\r\nTT Emulation=" + name + "\r\nFontDescriptor=" + descriptor +
                            "\r\n[BITMAP1]\r\nName=b\r\nAlias=" + name + "\r\nID=3\r\n");
        WriteBytes(QFileInfo(crd).absolutePath() + u'/' + Name() + QStringLiteral(".ini"),
                   "[FONT DESCRIPTOR]\r\nChar 20=x,7\r\n");
    }

    // The downloader as a user starts it with the script's printer named on
    // the command line; its dialogs answered here.
    TfrmMain& Start()
    {
        window = std::make_unique<TfrmMain>();
        window->ProgramFolderPath = home + QStringLiteral("/program");
        window->RunModal = [this](vcl::TForm& form) {
            if (auto* info = dynamic_cast<TfrmCardInfo*>(&form)) {
                EXPECT_EQ(info->lblName->text(), Printer());
                shownCardFiles << info->lblFile->text();
                info->cmbSize->setEditText(QStringLiteral("2048"));
                info->edtDescription->setText(Name());
                return int(QDialog::Accepted);
            }
            if (auto* import = dynamic_cast<TfrmImport*>(&form)) {
                import->show();
                importPaths << import->edtCRDFile->text() << import->edtMCMFile->text();
                import->bntOK->click();
                import->hide();
                return import->result();
            }
            return int(QDialog::Rejected);
        };
        window->FormCreate({QStringLiteral("KDDownloader2"), QStringLiteral("PRINTERNAME=") + Printer()});
        return *window;
    }
    std::vector<QString> Errors() const
    {
        std::vector<QString> errors;
        for (const TMessage& m : messages)
            if (m.caption.startsWith(QStringLiteral("Error")))
                errors.push_back(m.text);
        return errors;
    }
    static std::vector<QString> Rows(const QListWidget& list)
    {
        std::vector<QString> rows;
        for (int i = 0; i < list.count(); ++i)
            rows.push_back(list.item(i)->text());
        return rows;
    }
    TMmfCard Card(const QString& file)
    {
        TMmfCard card;
        EXPECT_TRUE(ParseMmfCard(ReadBytes(file), card)) << file.toStdString();
        return card;
    }

    std::string savedHome;
    QString home, folder;
    std::unique_ptr<TfrmMain> window;
    std::vector<TMessage> messages;
    QString saveAnswer, openAnswer;
    QStringList dialogFolders, shownCardFiles, importPaths;
    TReferenceCardSetChooser setChooser = nullptr;
};

// The whole card road on a card printer named in the script whose first
// slot has a name in the script, started with PRINTERNAME=.
TEST_P(ScriptNames, CardRoadKeepsEveryNameAsTyped)
{
    ASSERT_TRUE(InstallVirtualCardPrinter(Printer().toUtf8().toStdString()));
    ASSERT_TRUE(SetVirtualPrinterProfileValue(Printer().toUtf8().toStdString(), "Slots",
                                              (Name() + QStringLiteral(";Card")).toUtf8().toStdString()));
    ASSERT_TRUE(RegisterReferenceCardPluginLibrary(KAVEX_REFERENCE_CARD_PLUGIN));
    HMODULE plugin = LoadLibrary(KAVEX_REFERENCE_CARD_PLUGIN);
    ASSERT_TRUE(plugin);
    setChooser = ProcAs<TReferenceCardSetChooser>(GetProcAddress(plugin, ReferenceCardPluginChooserName));
    ASSERT_TRUE(setChooser);
    setChooser(&ChooseScriptFiles);
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(File(".png"), "PNG"));
    TSettings settings;
    LoadSettings(settings);
    settings.GraphicsPath = folder;
    settings.CardsPath = folder;
    ASSERT_TRUE(SaveSettings(settings));

    // The printer named on the command line, shown as typed.
    TfrmMain& w = Start();
    EXPECT_EQ(w.CommandLinePrinterIndex, PrinterIndex(Printer()));
    ASSERT_GE(w.CommandLinePrinterIndex, 0);
    ASSERT_TRUE(w.FormShow());
    EXPECT_EQ(w.SelectedPrinter, Printer());
    EXPECT_EQ(w.StatusPanels[0]->text(), u' ' + Printer());
    ASSERT_EQ(w.cmbSlots->count(), 2);
    EXPECT_EQ(w.cmbSlots->itemText(0), Name());
    ASSERT_TRUE(w.Plugin);

    // A new card in the script's folder.
    saveAnswer = File(".mmf");
    w.actCardNew->trigger();
    ASSERT_EQ(w.CardState, TCardState::CardLoaded);
    EXPECT_TRUE(OnDisk(folder, Name() + QStringLiteral(".mmf")));
    EXPECT_EQ(w.edtCardFile->text(), Name() + QStringLiteral(".mmf"));
    EXPECT_EQ(shownCardFiles, QStringList{Name() + QStringLiteral(".mmf")});
    EXPECT_EQ(w.Settings.CardsPath, folder);
    EXPECT_EQ(Card(File(".mmf")).OrgName, File(".mmf"));
    // The card dialog keeps a description of 8 characters.
    EXPECT_EQ(Card(File(".mmf")).Description, Name().left(8));
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].Description, Name().left(8));

    // A font and a picture from the script's folder, downloaded.
    w.actFontsAdd->trigger();
    w.actGraphicsAdd->trigger();
    EXPECT_EQ(chooserStartFolder, folder);
    ASSERT_EQ(Rows(*w.lbGraphics), std::vector<QString>{File(".png")});
    ASSERT_EQ(w.lbFonts->count(), 1);
    w.SelectOnlyPicture(0);
    w.lbGraphics2Click();
    EXPECT_FALSE(w.imgPreview->pixmap().isNull());
    w.actGraphicsDownload->trigger();
    w.SelectOnlyFont(0);
    w.lbFontsClick();
    w.actFontsDownload->trigger();
    w.actFontsTestPrint->trigger();
    EXPECT_EQ(QDir(home + QStringLiteral("/virtual-cards/slot0")).entryList(QDir::Files).size(), 2);
    const std::string log = testsupport::ReadFile(
        (home + QStringLiteral("/virtual-cards/driver.log")).toUtf8().toStdString());
    EXPECT_NE(log.find("CARD TEST SLOT 0 KIND 0"), std::string::npos) << log;
    // What the printer's log names is whole text: no character cut in two
    // (which would come out as the replacement character).
    EXPECT_TRUE(QString::fromUtf8(log).toUtf8().toStdString() == log && !QString::fromUtf8(log).contains(QChar(0xFFFD)))
        << log;
    TMmfCard card = Card(File(".mmf"));
    ASSERT_EQ(card.Pictures.size(), 1u);
    EXPECT_EQ(card.Pictures[0].File, File(".png"));
    EXPECT_TRUE(card.Pictures[0].Downloaded);
    ASSERT_EQ(card.Fonts.size(), 1u);
    EXPECT_EQ(card.Fonts[0].FontFile, File(".ttf"));

    // Saved under another name, closed, opened again.
    saveAnswer = File(" 2.mmf");
    w.actCardSaveAs->trigger();
    EXPECT_TRUE(OnDisk(folder, Name() + QStringLiteral(" 2.mmf")));
    EXPECT_EQ(w.edtCardFile->text(), Name() + QStringLiteral(" 2.mmf"));
    w.actCardClose->trigger();
    EXPECT_TRUE(w.edtCardFile->text().isEmpty());
    openAnswer = File(".mmf");
    w.actCardOpen->trigger();
    EXPECT_EQ(w.edtCardFile->text(), Name() + QStringLiteral(".mmf"));
    EXPECT_EQ(Rows(*w.lbGraphics), std::vector<QString>{File(".png")});

    // An old card file, its texts in the code page of the script's system.
    SetACP(GetParam().codePage);
    WriteOldCard(File(" alt.crd"), false);
    openAnswer = File(" alt.crd");
    w.actCardOpen->trigger();
    EXPECT_EQ(importPaths, (QStringList{File(" alt.crd"), File(" alt.mmf")}));
    EXPECT_TRUE(OnDisk(folder, Name() + QStringLiteral(" alt.mmf")));
    EXPECT_EQ(w.edtCardFile->text(), Name() + QStringLiteral(" alt.mmf"));
    EXPECT_EQ(Rows(*w.lbFonts), std::vector<QString>{Name()});
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].Description, Name());
    for (const QString& shown : dialogFolders) {
        EXPECT_EQ(shown, folder);
    }
    EXPECT_EQ(Errors(), std::vector<QString>{});

    // The next start finds the card through the driver's slot file, and the
    // folders the settings kept.
    w.FormDestroy();
    window.reset();
    GetPrinterState() = PrinterState{};
    ASSERT_TRUE(SetVirtualPrinterProfileValue(Printer().toUtf8().toStdString(), "SlotFiles",
                                              File(".mmf").toUtf8().toStdString()));
    TfrmMain& again = Start();
    ASSERT_TRUE(again.FormShow());
    EXPECT_EQ(again.Settings.CardsPath, folder);
    EXPECT_EQ(again.Settings.GraphicsPath, folder);
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].InstalledFile, File(".mmf"));
    EXPECT_EQ(GetPrinterState().Slots.Slots[0].CardFile, File(".mmf"));
    EXPECT_EQ(again.edtCardFile->text(), Name() + QStringLiteral(".mmf"));
    EXPECT_EQ(Rows(*again.lbGraphics), std::vector<QString>{File(".png")});

    // Automation: a device-mode file and a download stream in the folder; a
    // missing device-mode file is named as typed.
    ASSERT_TRUE(SaveDevModeToFile(File(".dm")));
    EXPECT_TRUE(OnDisk(folder, Name() + QStringLiteral(".dm")));
    SetDownloaderStartMode(TStartMode::Automation);
    SetAutomationMainWindow(&again);
    TApp app;
    EXPECT_EQ(app.GenerateDownloadStream(File(".dm"), Printer(), File(".stream"), 2, QString(), Name().toLower()), 0);
    EXPECT_TRUE(OnDisk(folder, Name() + QStringLiteral(".stream")));
    EXPECT_EQ(ReadBytes(File(".stream")).rfind("KAVEX-CARD-ITEM kind=1 slot=0", 0), 0u);
    EXPECT_EQ(app.GenerateDownloadStream(File(" none.dm"), Printer(), File(".stream"), 2, QString(), Name()), 1);
    EXPECT_TRUE(app.LastDetailedErrorMessage().contains(File(" none.dm")))
        << app.LastDetailedErrorMessage().toStdString();
    SetDownloaderStartMode(TStartMode::Desktop);
    EXPECT_EQ(Errors(), std::vector<QString>{});
}

// Old card files written by systems of every language (their texts in that
// system's code page) and by hand (UTF-8): the new memory-card file holds
// the same texts, in UTF-8, and the font descriptor the old file names is
// found under its name.
TEST_P(ScriptNames, OldCardFilesConvertWithTheirTexts)
{
    SetACP(GetParam().codePage);
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "code page");
        const QString crd = File(utf8 ? " u.crd" : ".crd");
        WriteOldCard(crd, utf8);
        const QString target = ProposedMmfPath(crd);
        EXPECT_EQ(target, File(utf8 ? " u.mmf" : ".mmf"));
        QString error;
        ASSERT_TRUE(ConvertCrdToMmfAt(crd, target, 203, &error)) << error.toStdString();
        EXPECT_TRUE(OnDisk(folder, QFileInfo(target).fileName()));
        const TMmfCard card = Card(target);
        EXPECT_EQ(card.OrgName, target);
        EXPECT_EQ(card.Description, Name());
        ASSERT_EQ(card.Fonts.size(), 1u);
        EXPECT_EQ(card.Fonts[0].Name, Name());
        EXPECT_EQ(card.Fonts[0].OrigFaceName, Name());
        ASSERT_EQ(card.Pictures.size(), 1u);
        EXPECT_EQ(card.Pictures[0].Name, Name());
        // The width of code 32 comes from the descriptor.
        EXPECT_NE(ReadBytes(target).find("ProportTable1=0007"), std::string::npos);
    }
}

// A memory-card file an earlier converter wrote: its path in UTF-8, the
// texts it copied from the old card file in the code page. The plug-in
// reads the texts as they were written, and writes them back in UTF-8.
TEST_P(ScriptNames, CardFilesOfEarlierConvertersKeepTheirTexts)
{
    SetACP(GetParam().codePage);
    const std::string ansi = InCodePage(Name(), GetParam().codePage);
    ASSERT_FALSE(ansi.empty());
    const std::string earlier = "[CARD]\r\nORGNAME=" + File(".mmf").toUtf8().toStdString() +
                                "\r\nDescription=" + ansi + "\r\n[FONT0]\r\nName=" + ansi + "\r\nOrigFaceName=" +
                                ansi + "\r\n[GRAPHIC0]\r\nName=" + ansi + "\r\n";
    TMmfCard card;
    ASSERT_TRUE(ParseMmfCard(earlier, card));
    EXPECT_EQ(card.OrgName, File(".mmf"));
    EXPECT_EQ(card.Description, Name());
    ASSERT_EQ(card.Fonts.size(), 1u);
    EXPECT_EQ(card.Fonts[0].Name, Name());
    EXPECT_EQ(card.Fonts[0].OrigFaceName, Name());
    ASSERT_EQ(card.Pictures.size(), 1u);
    EXPECT_EQ(card.Pictures[0].Name, Name());
    const std::string written = WriteMmfCard(card);
    EXPECT_NE(written.find("Description=" + Name().toUtf8().toStdString() + "\r\n"), std::string::npos) << written;
}

// The import dialog's failures name the printer and the file as typed.
TEST_P(ScriptNames, ImportFailuresNameThePrinterAndTheFileAsTyped)
{
    WriteOldCard(File(".crd"), true);
    PrinterState& state = GetPrinterState();
    state.Device = Printer().toUtf8().toStdString();
    state.Driver = VirtualDriverName;
    state.Port = "FILE:";
    const QString missingFolder = folder + QStringLiteral("/") + Name() + QStringLiteral(" gone/") + Name() +
                                  QStringLiteral(".mmf");
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "printer installed" : "no printer");
        if (installed) {
            ASSERT_TRUE(InstallVirtualLabelPrinter(state.Device));
        }
        messages.clear();
        TfrmImport dialog;
        dialog.SourcePath = File(".crd");
        dialog.TargetPath = missingFolder;
        dialog.show();
        EXPECT_EQ(dialog.edtCRDFile->text(), File(".crd"));
        EXPECT_EQ(dialog.edtMCMFile->text(), missingFolder);
        dialog.bntOK->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(installed ? missingFolder : Printer())) << messages[0].text.toStdString();
    }
}

// The driver's replies: slot names, plug-in names and texts in the ANSI
// code page (as the driver documents them) or in UTF-8, and the slot file's
// path, whose card file's ORGNAME names the user's card file.
TEST_P(ScriptNames, DriverRepliesShowTheirNamesAsTyped)
{
    SetACP(GetParam().codePage);
    const std::string ansi = InCodePage(Name(), GetParam().codePage);
    for (const std::string& bytes : {ansi, Name().toUtf8().toStdString()}) {
        if (bytes.empty())
            continue;
        SCOPED_TRACE(bytes == ansi ? "code page" : "UTF-8");
        const QString slotFile = File(" slot.mmf");
        WriteBytes(slotFile, "[CARD]\r\nORGNAME=" + File(".mmf").toUtf8().toStdString() + "\r\n");
        std::vector<uint8_t> files(DriverRec::MemoryCardSize, 0);
        std::memcpy(files.data() + DriverRec::CardSlotNames, bytes.data(), bytes.size());
        const std::string path = slotFile.toUtf8().toStdString();
        ASSERT_LT(path.size(), size_t(DriverRec::CardSlotFileSize));
        std::memcpy(files.data() + DriverRec::CardSlotFiles, path.data(), path.size());
        std::vector<uint8_t> details(DriverRec::CardDetailsSize, 0);
        std::memcpy(details.data() + DriverRec::CardDetailsPlugins, bytes.data(), bytes.size());
        std::memcpy(details.data() + DriverRec::CardDetailsTexts, bytes.data(), bytes.size());
        TSlots slots;
        ParseSlotFilesReply(files.data(), slots);
        ParseSlotDetailsReply(details.data(), slots);
        EXPECT_EQ(slots.Slots[0].SlotName, Name());
        EXPECT_EQ(slots.Slots[0].PluginName, Name());
        EXPECT_EQ(slots.Slots[0].PluginInfo, Name());
        EXPECT_EQ(slots.Slots[0].InstalledFile, slotFile);
        EXPECT_EQ(slots.Slots[0].CardFile, File(".mmf"));
    }
    // A slot file written by an older system, its ORGNAME in the code page
    // (where the code page holds the whole path, home included).
    const std::string orgName = InCodePage(File(".mmf"), GetParam().codePage);
    if (!orgName.empty()) {
        const QString old = folder + QStringLiteral("/old slot.mmf");
        WriteBytes(old, "[CARD]\r\nORGNAME=" + orgName + "\r\n");
        EXPECT_EQ(CardFileOfSlotFile(old), File(".mmf"));
    }
}

// The settings, the documents folder and the driver's copy of a card file
// under a home whose name is not ASCII.
TEST_P(ScriptNames, SettingsAndCopiesKeepTheFoldersAsTyped)
{
    TSettings fresh;
    LoadSettings(fresh);
    EXPECT_EQ(fresh.CardsPath, home + QStringLiteral("/Documents"));
    EXPECT_TRUE(QFileInfo(fresh.CardsPath).isDir());
    fresh.GraphicsPath = folder;
    fresh.CardsPath = folder + u'/' + Name();
    fresh.TestString = Name();
    ASSERT_TRUE(SaveSettings(fresh));
    EXPECT_TRUE(OnDisk(home + QStringLiteral("/settings/user/KavexTechnologies"),
                       QStringLiteral("KavexDesigner Font Downloader.ini")));
    TSettings loaded;
    LoadSettings(loaded);
    EXPECT_EQ(loaded.GraphicsPath, folder);
    EXPECT_EQ(loaded.CardsPath, folder + u'/' + Name());
    EXPECT_EQ(loaded.TestString, Name());

    // The driver's copy of a card file in a folder of the script.
    WriteBytes(File(".mmf"), "[CARD]\r\n");
    const QString copy = folder + QStringLiteral("/driver/") + Name() + QStringLiteral(".mmf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    EXPECT_TRUE(InstallCardFile(File(".mmf"), copy, QString()));
    EXPECT_TRUE(OnDisk(folder + QStringLiteral("/driver"), Name() + QStringLiteral(".mmf")));
    EXPECT_EQ(ReadBytes(copy), "[CARD]\r\n");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptNames, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<TScript>& info) { return std::string(info.param.language); });

} // namespace

}  // namespace script_names_test
