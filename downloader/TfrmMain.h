// The downloader's main window: the printer's memory-card slots, the card
// of the current slot with its fonts and pictures, and the commands on them.
//
// The window keeps the program-wide state the commands share: the plug-in
// of the current slot and its item collection, the card state, the two
// memory totals and the designer mode. The printer and its slots are the
// process-wide PrinterState (DriverChannel.h).
//
// Card commands live in TfrmMainCard.cpp, font and picture commands in
// TfrmMainItems.cpp; slot selection and plug-in binding here.
#pragma once

#include "downloader/PrinterState.h"
#include "downloader/TSettings.h"
#include "drivers/CardPluginApi.h"
#include "platform/vcl/Forms.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class QAction;
class QListWidgetItem;
class QPoint;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class TCustomizableAboutBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QWidget;
class TfrmCardInfo;
class TfrmSelectPrinter;

// A plug-in call that failed (its result, or an out-status the downloader
// checks): ends the running command, which reports it.
class EPluginCallError : public std::runtime_error {
public:
    EPluginCallError(const char* operation, PluginStatus status);
    PluginStatus Status;
};

enum class TCardState { NoCard = 1, CardLoaded = 2 };

// How the process was started: by a user (splash, printer chosen when the
// window is shown) or by the automation service's activation (no splash,
// hidden window, printer chosen by each call).
enum class TStartMode { Desktop, Automation };
TStartMode DownloaderStartMode();
void SetDownloaderStartMode(TStartMode mode);

// The command-line option the bus activation passes: the process serves
// the automation object.
constexpr const char* AutomationOption = "-Automation";

// The application title the main window sets.
constexpr const char* DownloaderTitle = "KavexDesigner Fonts and Graphics Downloader";

// The show state (of the starter's STARTUPINFO) with which the main window
// is created minimised.
constexpr int MinimisedStartShowState = 4;

// The settings group of the bar layout (below the user's settings file).
constexpr const char* DesktopGroup = "1.0/Desktop";

// Command-line words (word 0 is the program): true when a word, upper-cased,
// is "/DE" (the scan ends at the first such word).
bool CommandLineDesignerMode(const QStringList& words);
// The first word from word 1 on whose upper-cased form contains
// "PRINTERNAME" gives the printer name: the word as typed from the
// character after "PRINTERNAME" and its separator to the end (empty when
// the word ends before). False when no word names a printer.
bool CommandLinePrinterName(const QStringList& words, QString& name);

// The status-bar hint for a position across the five panels (their
// widths 250, 150, 100, 50, 50); empty right of the last one.
QString StatusPanelHint(int x);
// The text of a size panel of the status bar (2 selected, 3 downloaded, 4
// the card's capacity): the size after a short translated caption that
// says which size it is.
QString StatusSizeText(int panel, int64_t bytes);

// A list row holds its item's row text (the key by which the item is found
// again); a picture's row shows, in place of that file, the picture's name
// kept under this role, and the file as its tool tip.
constexpr int RowShownNameRole = Qt::UserRole + 1;
// What a row of the font or picture list shows.
QString RowShownText(const QModelIndex& row);
// Gives a row its item: the row text, and for a picture the name shown and
// the file as tool tip.
void SetRowItem(QListWidgetItem& row, const TCardItem& item);

// The web link: the reseller's when the machine's OTHER key says so.
struct TWebLinkSettings {
    bool OEM = false;
    QString OEMHTTP;
};
// Reads "OEM" (an integer 1, or the text "1") and "OEMHTTP" from the
// machine key; anything unreadable leaves OEM false.
TWebLinkSettings ReadWebLinkSettings();
// The address the link opens: the redirect service with the link's id and
// the link itself without any "http://" and percent-encoded in the query.
QString WebLinkAddress(const TWebLinkSettings& settings);
// The maker's own web site and redirect service.
constexpr const char* MakerWebSite = "www.kavextechnologies.example";
constexpr const char* RedirectHost = "redirect.kavextechnologies.example";

class TfrmMain : public vcl::TForm {
public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // ---------------------------------------------------------------- state
    std::shared_ptr<ICardPlugin> Plugin;
    std::shared_ptr<ICardItemCollection> Items;
    TCardState CardState = TCardState::NoCard;
    int32_t SelectedTotal = 0;
    int32_t DownloadedTotal = 0;
    bool StopDownload = false;
    bool DesignerMode = false;
    QStringList FamilyPrinters;
    QString SelectedPrinter;
    QString DriverFamily = QStringLiteral("KDesigner");
    bool InstallWarnPending = true;
    QString LastPictureFile;
    TSettings Settings;
    // The dictionary's language index handed to plug-ins.
    int32_t DictionaryLanguage = 0;
    QString HelpFileProperty;
    // Where the card installer helper is looked for: the program's folder.
    QString ProgramFolderPath;

    // Shows a dialog modally and answers its result (QDialog::Accepted ...).
    // Tests stand in for the user here.
    std::function<int(vcl::TForm&)> RunModal;
    // Opens an address with the desktop's handler for web addresses. Tests
    // record the address here.
    std::function<void(const QString&)> OpenAddress;

    // ---------------------------------------------------------------- start and bars
    // The hidden ones of the automation's editing dialog.
    QAction *actCardReturnToServerApp, *actCardCancel;
    QAction *actViewToolbox, *actToolsOptions, *actToolsLanguage, *actToolsMenusRecent, *actToolsIcons,
        *actToolsSmallIcons, *actToolsCustomize, *actHelpContents, *actHelpAbout, *dxbHelpOnTheWeb;
    QMenuBar* MenuBar;
    QToolBar* Toolbox;
    QMenu *mnuCard, *mnuView, *mnuFonts, *mnuPictures, *mnuFirmware, *mnuTools, *mnuHelp;
    QMenu *pmFonts, *pmGraphics;
    // The bar manager's command categories, translated in place at show.
    QStringList BarCategories;
    QStringList HiddenBarCategories;
    // The bar manager's kept state: large icons and recent commands first.
    bool LargeIcons = false;
    bool RecentFirst = false;
    TCustomizableAboutBox* Splash = nullptr;
    bool Activated = false;
    TWebLinkSettings WebLink;
    // The printer the command line named (index in the system list; -1 the
    // system default), applied by FormCreate.
    int CommandLinePrinterIndex = -2;

    // The help context of an action (kept with it).
    static int HelpContextOf(const QAction* action);

    void FormCreate(const QStringList& words);
    // False when no printer of the family is installed (after the message):
    // the program then ends.
    bool FormShow();
    void FormActivate();
    void FormDestroy();
    void FormKeyDown(int key, QWidget* target);
    void StatusBarHint(int x);
    bool sbInfoMouseWheel(const QPoint& globalPos, int delta, bool shift);
    void actViewFontsExecute();
    void actViewPicturesExecute();
    void actViewToolboxExecute();
    void actFirmwareDownloadExecute();
    void actToolsOptionsExecute();
    void actToolsLanguageExecute();
    void actToolsMenusRecentExecute();
    void actToolsIconsExecute();
    void actHelpContentsExecute();
    void actHelpAboutExecute();
    void SetupWebLink();
    void OpenWebLink();
    // The bar layout: tool bar shown, large icons, recent first.
    void LoadBarLayout();
    void SaveBarLayout() const;

    // ---------------------------------------------------------------- widgets
    QWidget* pnlTop;
    QComboBox* cmbSlots;
    QLineEdit* edtCardFile;
    QWidget* pnlMain;
    QWidget* pnlLists;
    QWidget* pnlFonts;
    QWidget* pnlGraphics;
    QListWidget* lbFonts;
    QListWidget* lbGraphics;
    QScrollArea* sbInfo;
    QWidget* sbInfoContents;
    QLabel* lblInformation;
    QLabel* lblEstimatedSize;
    QLabel* lblWidth;
    QLabel* lblHeight;
    QLabel* lblID;
    QLabel* lblTestString;
    QLabel* imgPreview;
    std::array<QLabel*, 5> StatusPanels{};
    // The status bar's last part: what the last command did (a test page
    // printed and where it went).
    QLabel* StatusMessage = nullptr;

    QAction *actCardNew, *actCardOpen, *actCardSaveAs, *actCardClose, *actCardInformation,
        *actCardPrinterSelection, *actCardFormat, *actCardReload, *actCardStatusPrint, *actCardDownloadAll,
        *actCardExit;
    QAction *actFontsAdd, *actFontsDelete, *actFontsDownload, *actFontsDownloadAll, *actFontsRemove, *actFontsEdit,
        *actFontsTestPrint;
    QAction *actGraphicsAdd, *actGraphicsDelete, *actGraphicsDownload, *actGraphicsDownloadAll, *actGraphicsRemove,
        *actGraphicsEdit, *actGraphicsTestPrint;
    QAction *actViewFonts, *actViewPictures, *actFirmwareDownload;

    // ---------------------------------------------------------------- slots and plug-ins
    void LoadPrinterSlots(bool preferFlash, bool preferExisting);
    void FillSlotCombo(bool preferFlash, bool preferExisting);
    void ShowPrinterStatus();
    void ShowDriverStatus(bool answered);
    void ArrangeLists();
    bool ResolveCardPlugin(const QString& pluginName);
    void cmbSlotsChange();
    QString CurrentPrinterName() const;
    TSlot* CurrentSlot();

    // ---------------------------------------------------------------- card commands
    void actCardNewExecute();
    void actCardOpenExecute();
    void actCardSaveAsExecute();
    void actCardCloseExecute();
    void actCardInformationExecute();
    void actCardPrinterSelectionExecute();
    void actCardFormatExecute();
    void actCardReloadExecute();
    void actCardStatusPrintExecute();
    void actCardDownloadAllExecute();
    void actCardExitExecute();
    void ClearCardView();
    void UpdateActionStates();
    void UpdateCardActions();
    void LoadCardIntoLists();
    // False when the card could not be written (the old file then stays).
    bool StoreCard();
    bool InstallCardFile(const QString& source, const QString& target);
    bool ImportLegacyCard(const QString& oldFile, QString& newFile);
    bool ChoosePrinter();

    // ---------------------------------------------------------------- font and picture commands
    void actFontsAddExecute();
    void actFontsDeleteExecute();
    void actFontsDownloadExecute();
    void actFontsDownloadAllExecute();
    void actGraphicsDownloadAllExecute();
    void actFontsRemoveExecute();
    void actFontsEditExecute();
    void actFontsTestPrintExecute();
    void actGraphicsAddExecute();
    void actGraphicsDeleteExecute();
    void actGraphicsDownloadExecute();
    void actGraphicsRemoveExecute();
    void actGraphicsEditExecute();
    void actGraphicsTestPrintExecute();
    void lbFontsClick();
    void lbGraphics2Click();
    void DownloadSelectedFonts();
    void DownloadSelectedPictures();
    void UpdateFontActions();
    void UpdatePictureActions();
    void ShowFontInfo(const TCardItem& item);
    void ShowPictureInfo(const TCardItem& item);
    void RefreshItemInfo();
    void SelectOnlyFont(int row);
    void SelectOnlyPicture(int row);
    int FirstSelectedFont() const;
    int FirstSelectedPicture() const;
    void HideFontSample();
    void ShowFontSample();
    void HidePicturePreview();
    void ShowPicturePreview();
    void HideInfoLabels();
    void ShowInfoLabels();
    void AddToSelectedTotal(int32_t estimatedSize, int32_t dataSize);
    void AddToDownloadedTotal(int32_t estimatedSize, int32_t dataSize);
    // Colours and marks of the rows: red for items not selected for
    // download, the downloaded mark for items on the card.
    void RepaintFontList();
    void RepaintPictureList();

    // Runs a command: the wait cursor when asked, and the report of a
    // failing plug-in call (the command ends there).
    void RunCommand(const std::function<void()>& command, bool hourGlass = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's own keys: F1 runs Help Contents; Esc does nothing (the
    // main window is no dialog that Esc would cancel and close).
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TFamily;
    void BuildBars();
    void BuildWindow();
    void BuildActions();
    void DeleteItems(const TFamily& family);
    void DownloadSelected(const TFamily& family);
    void AddItem(const TFamily& family);
    void DeleteSelected(const TFamily& family);
    void RemoveSelected(const TFamily& family);
    void EditItem(const TFamily& family);
    void TestPrintSelected(const TFamily& family);
    void UpdateItemActions(const TFamily& family);
    void RepaintList(const TFamily& family);
    TCardItem ItemOfRow(const TFamily& family, int row);
    void ShowItemSizes(int32_t widthDots, int32_t heightDots);
    void PlaceIdLine(int32_t id);
    void ReloadCard(const QString& file, const QString& installedFile, bool preferSlots);
    // Gives the current slot the card file (empty: none) through the plug-in;
    // installed gets the file the driver is to install. True when the
    // plug-in took it.
    bool AssignSlotCardFile(const std::u16string& file, std::u16string& installed);
    const TFamily& Fonts() const;
    const TFamily& Pictures() const;
};

// The checks of a plug-in call's result and of a checked out-status.
void CheckPlugin(PluginStatus result, const char* operation);
void CheckPlugin(PluginStatus result, PluginStatus outStatus, const char* operation);
