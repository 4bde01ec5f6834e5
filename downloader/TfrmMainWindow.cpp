// The main window's start-up, bars, view, tools and help commands.
#include "downloader/TfrmMain.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "downloader/DriverChannel.h"
#include "downloader/HelpCommands.h"
#include "downloader/Languages.h"
#include "downloader/TCustomizableAboutBox.h"
#include "downloader/TdmData.h"
#include "downloader/TfrmLanguage.h"
#include "downloader/TfrmProperties.h"
#include "downloader/TURLLabelEx.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/shell/Process.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>

namespace {

TStartMode& StartMode()
{
    static TStartMode mode = TStartMode::Desktop;
    return mode;
}

constexpr const char* HelpContextProperty = "HelpContext";
constexpr const char* OtherKey = "Software\\KavexTechnologies\\KavexDesigner Pro\\1.0\\OTHER";
constexpr int PanelWidths[5] = {250, 150, 100, 50, 50};

} // namespace

TStartMode DownloaderStartMode()
{
    return StartMode();
}

void SetDownloaderStartMode(TStartMode mode)
{
    StartMode() = mode;
}

bool CommandLineDesignerMode(const QStringList& words)
{
    for (const QString& word : words)
        if (word.toUpper() == QLatin1String("/DE"))
            return true;
    return false;
}

bool CommandLinePrinterName(const QStringList& words, QString& name)
{
    static const QString key = QStringLiteral("PRINTERNAME");
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype at = words[i].toUpper().indexOf(key);
        if (at < 0)
            continue;
        // The name begins after "PRINTERNAME" and its one separator.
        name = words[i].mid(at + key.size() + 1);
        return true;
    }
    return false;
}

QString StatusPanelHint(int x)
{
    static const char* const hints[5] = {"Printer name", "Printer type", "Memory occupied by selected items",
                                         "Memory occupied by downloaded items", "Memory card capacity"};
    int right = 0;
    for (int i = 0; i < 5; ++i) {
        right += PanelWidths[i];
        if (x < right)
            return x < 0 ? QString() : TranslateGlobalText(QString::fromLatin1(hints[i]));
    }
    return QString();
}

QString StatusSizeText(int panel, int64_t bytes)
{
    static const char* const captions[5] = {nullptr, nullptr, "Selected:", "Downloaded:", "Capacity:"};
    const QString size = FormatByteSize(bytes);
    if (panel < 0 || panel >= 5 || !captions[panel])
        return size;
    return TranslateGlobalText(QString::fromLatin1(captions[panel])) + u' ' + size;
}

TWebLinkSettings ReadWebLinkSettings()
{
    TWebLinkSettings settings;
    TRegistryKey key(HKEY_LOCAL_MACHINE, OtherKey, KEY_READ);
    if (!key.IsOpen())
        return settings;
    DWORD number = 0;
    std::string text;
    if (key.GetDword("OEM", number))
        settings.OEM = number == 1;
    else if (key.GetString("OEM", text))
        settings.OEM = text == "1";
    if (key.GetString("OEMHTTP", text))
        settings.OEMHTTP = QString::fromLocal8Bit(text.c_str());
    return settings;
}

QString WebLinkAddress(const TWebLinkSettings& settings)
{
    QString link = QString::fromLatin1(MakerWebSite);
    QString id = QStringLiteral("7");
    if (settings.OEM && !settings.OEMHTTP.isEmpty()) {
        link = settings.OEMHTTP;
        id = QStringLiteral("9");
    }
    link.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    // The link is a value in the query: encoded, so that its own "&", "#"
    // or "=" cannot add parameters or cut it short.
    const QByteArray encoded = QUrl::toPercentEncoding(link);
    return QStringLiteral("http://") + QLatin1String(RedirectHost) + QStringLiteral("/Redirect?Id=") + id +
           QStringLiteral("&Link=") + QString::fromLatin1(encoded);
}

int TfrmMain::HelpContextOf(const QAction* action)
{
    return action ? action->property(HelpContextProperty).toInt() : 0;
}

void TfrmMain::BuildBars()
{
    auto context = [](QAction* action, int help) { action->setProperty(HelpContextProperty, help); };
    auto make = [this](const char* caption, void (TfrmMain::*handler)()) {
        auto* action = new QAction(TranslateGlobalText(QString::fromLatin1(caption)), this);
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        addAction(action);
        return action;
    };
    actCardExit->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    actCardReturnToServerApp = new QAction(
        TranslateGlobalText(QStringLiteral("&Update printer settings and return to server application")), this);
    actCardCancel = new QAction(TranslateGlobalText(QStringLiteral("Cancel")), this);
    actCardReturnToServerApp->setVisible(false);
    actCardCancel->setVisible(false);
    // The automation's editing dialog ends with OK or Cancel; the plug-in
    // is let go either way.
    for (QAction* end : {actCardReturnToServerApp, actCardCancel}) {
        const int result = end == actCardCancel ? QDialog::Rejected : QDialog::Accepted;
        connect(end, &QAction::triggered, this, [this, result] {
            Items.reset();
            Plugin.reset();
            done(result);
        });
    }
    actViewToolbox = new QAction(TranslateGlobalText(QStringLiteral("Toolbox")), this);
    actViewToolbox->setCheckable(true);
    connect(actViewToolbox, &QAction::triggered, this, [this] { actViewToolboxExecute(); });
    actToolsOptions = make("&Options...", &TfrmMain::actToolsOptionsExecute);
    actToolsLanguage = make("&Language...", &TfrmMain::actToolsLanguageExecute);
    actToolsMenusRecent = make("Me&nus show recently used commands first", &TfrmMain::actToolsMenusRecentExecute);
    actToolsMenusRecent->setCheckable(true);
    actToolsIcons = make("&Large Icons", &TfrmMain::actToolsIconsExecute);
    actToolsSmallIcons = make("&Small Icons", &TfrmMain::actToolsIconsExecute);
    auto* iconGroup = new QActionGroup(this);
    for (QAction* a : {actToolsIcons, actToolsSmallIcons}) {
        a->setCheckable(true);
        iconGroup->addAction(a);
    }
    actToolsSmallIcons->setChecked(true);
    actToolsCustomize = new QAction(TranslateGlobalText(QStringLiteral("&Customize...")), this);
    actToolsCustomize->setVisible(false);
    actHelpContents = make("&Contents", &TfrmMain::actHelpContentsExecute);
    actHelpAbout = make("&About...", &TfrmMain::actHelpAboutExecute);
    dxbHelpOnTheWeb = new QAction(TranslateGlobalText(QStringLiteral("On the &Web")), this);

    const std::pair<QAction*, int> contexts[] = {
        {actCardNew, 120}, {actCardOpen, 121}, {actCardSaveAs, 122}, {actCardClose, 123},
        {actCardInformation, 7}, {actCardPrinterSelection, 5}, {actCardFormat, 109}, {actCardReload, 124},
        {actCardDownloadAll, 110}, {actCardStatusPrint, 8}, {actCardExit, 9}, {actCardReturnToServerApp, 999},
        {actCardCancel, 9991}, {actViewFonts, 102}, {actViewPictures, 103}, {actViewToolbox, 101},
        {actFontsAdd, 12}, {actFontsDelete, 13}, {actFontsDownload, 14}, {actFontsRemove, 15},
        {actFontsEdit, 16}, {actFontsTestPrint, 17}, {actGraphicsAdd, 19}, {actGraphicsDelete, 20},
        {actGraphicsDownload, 21}, {actGraphicsRemove, 22}, {actGraphicsEdit, 23}, {actGraphicsTestPrint, 24},
        {actFirmwareDownload, 51}, {actToolsOptions, 35}, {actToolsLanguage, 36}, {actToolsMenusRecent, 204},
        {actToolsIcons, 202}, {actToolsSmallIcons, 202}, {actToolsCustomize, 201}, {actHelpContents, 26},
        {actHelpAbout, 28}, {dxbHelpOnTheWeb, 27}};
    for (const auto& [action, help] : contexts)
        context(action, help);

    BarCategories = QStringList{QStringLiteral("Card"),    QStringLiteral("Fonts"),   QStringLiteral("View"),
                                QStringLiteral("Pictures"), QStringLiteral("Firmware"), QStringLiteral("Help"),
                                QStringLiteral("Toolbox"), QStringLiteral("Tools"),   QStringLiteral("Menu")};

    MenuBar = new QMenuBar(this);
    auto menu = [this](const char* caption) { return MenuBar->addMenu(TranslateGlobalText(QString::fromLatin1(caption))); };
    mnuCard = menu("&Card");
    mnuCard->addActions({actCardNew, actCardOpen, actCardSaveAs, actCardClose});
    mnuCard->addSeparator();
    mnuCard->addActions({actCardInformation, actCardPrinterSelection, actCardFormat, actCardReload, actCardDownloadAll,
                         actCardStatusPrint});
    mnuCard->addSeparator();
    mnuCard->addActions({actCardReturnToServerApp, actCardCancel, actCardExit});
    mnuView = menu("&View");
    mnuView->addActions({actViewFonts, actViewPictures, actViewToolbox});
    mnuFonts = menu("&Fonts");
    mnuFonts->addActions({actFontsAdd, actFontsDelete, actFontsDownload, actFontsRemove, actFontsEdit, actFontsTestPrint});
    mnuPictures = menu("&Pictures");
    mnuPictures->addActions(
        {actGraphicsAdd, actGraphicsDelete, actGraphicsDownload, actGraphicsRemove, actGraphicsEdit, actGraphicsTestPrint});
    mnuFirmware = menu("F&irmware");
    mnuFirmware->menuAction()->setProperty(HelpContextProperty, 50);
    mnuFirmware->addAction(actFirmwareDownload);
    // The firmware command has no behaviour: its menu stays hidden.
    mnuFirmware->menuAction()->setVisible(false);
    mnuTools = menu("&Tools");
    mnuTools->addActions({actToolsOptions, actToolsLanguage});
    mnuTools->addSeparator();
    mnuTools->addActions({actToolsMenusRecent, actToolsIcons, actToolsSmallIcons, actToolsCustomize});
    mnuHelp = menu("&Help");
    mnuHelp->addActions({actHelpContents, dxbHelpOnTheWeb});
    mnuHelp->addSeparator();
    mnuHelp->addAction(actHelpAbout);
    layout()->setMenuBar(MenuBar);

    // The data module's images, small and large (0 card, 1 font, 2 picture,
    // 3 download, 4 printer).
    if (dmData) {
        auto image = [](QAction* action, int index) {
            QIcon icon(dmData->ilImages.Image(index));
            icon.addPixmap(dmData->ilLargeImages.Image(index));
            action->setIcon(icon);
        };
        for (QAction* a : {actCardNew, actCardOpen, actCardInformation, actCardFormat})
            image(a, 0);
        image(actCardPrinterSelection, 4);
        image(actCardReload, 3);
        for (QAction* a : {actFontsAdd, actFontsEdit})
            image(a, 1);
        for (QAction* a : {actGraphicsAdd, actGraphicsEdit})
            image(a, 2);
        for (QAction* a : {actFontsDownload, actGraphicsDownload})
            image(a, 3);
    }
    Toolbox = new QToolBar(TranslateGlobalText(QStringLiteral("Toolbox")), this);
    Toolbox->addActions({actCardNew, actCardOpen});
    Toolbox->addSeparator();
    Toolbox->addActions({actCardPrinterSelection, actCardInformation, actCardFormat, actCardReload});
    static_cast<QBoxLayout*>(layout())->insertWidget(0, Toolbox);
    actViewToolbox->setChecked(true);

    auto popup = [this](QListWidget* list, std::initializer_list<QAction*> actions, QAction* all) {
        auto* pm = new QMenu(list);
        pm->addActions(actions);
        pm->addSeparator();
        pm->addAction(all);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, pm,
                [pm, list](const QPoint& at) { pm->popup(list->viewport()->mapToGlobal(at)); });
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        return pm;
    };
    actFontsDownloadAll->setText(TranslateGlobalText(QStringLiteral("Do&wnload All")));
    actGraphicsDownloadAll->setText(TranslateGlobalText(QStringLiteral("Do&wnload All")));
    pmFonts = popup(lbFonts, {actFontsAdd, actFontsDelete, actFontsDownload, actFontsRemove, actFontsEdit,
                              actFontsTestPrint}, actFontsDownloadAll);
    pmGraphics = popup(lbGraphics, {actGraphicsAdd, actGraphicsDelete, actGraphicsDownload, actGraphicsRemove,
                                    actGraphicsEdit, actGraphicsTestPrint}, actGraphicsDownloadAll);
    connect(lbFonts, &QListWidget::itemDoubleClicked, this, [this] { actFontsEdit->trigger(); });
    connect(lbGraphics, &QListWidget::itemDoubleClicked, this, [this] { actGraphicsEdit->trigger(); });
    sbInfo->viewport()->installEventFilter(this);
    for (QLabel* panel : StatusPanels)
        panel->setMouseTracking(true), panel->installEventFilter(this);
    connect(dxbHelpOnTheWeb, &QAction::triggered, this, [this] { OpenWebLink(); });
    OpenAddress = [](const QString& address) { TURLLabelEx::Open(address); };
}

void TfrmMain::FormCreate(const QStringList& words)
{
    const bool automation = DownloaderStartMode() == TStartMode::Automation;
    if (StartupShowState() == MinimisedStartShowState)
        setWindowState(windowState() | Qt::WindowMinimized);
    if (!automation) {
        Splash = new TCustomizableAboutBox(nullptr, true, ProgramFolderPath, dmData ? &dmData->Dictionary : nullptr);
        Splash->show();
        Splash->repaint();
    }
    CardState = TCardState::NoCard;
    SelectedTotal = 0;
    DownloadedTotal = 0;
    pnlMain->hide();
    Activated = false;
    HiddenBarCategories = QStringList{QStringLiteral("Firmware")};
    mnuFirmware->menuAction()->setVisible(false);
    DriverFamily = QStringLiteral("KDesigner");
    QApplication::processEvents();
    setWindowTitle(QString::fromLatin1(DownloaderTitle));
    vcl::Application().Title = windowTitle();
    LoadSettings(Settings);
    FamilyPrinters.clear();

    QString folder = ProgramFolderPath;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    QString help = folder + QStringLiteral("DEZU") + LanguageCode(Settings.Language) + QStringLiteral(".CHM");
    if (!QFileInfo::exists(help))
        help = folder + QStringLiteral("KDDLENG.CHM");
    vcl::Application().HelpFile = help;
    HelpFileProperty = help;

    InstallWarnPending = true;
    DesignerMode = CommandLineDesignerMode(words);
    QString printer;
    if (CommandLinePrinterName(words, printer)) {
        const std::vector<std::string> printers = CurrentPrinter().Printers();
        int index = -1;
        for (size_t i = 0; i < printers.size(); ++i)
            if (QString::fromStdString(printers[i]) == printer) {
                index = int(i);
                break;
            }
        CommandLinePrinterIndex = index;
        CurrentPrinter().SetPrinterIndex(index);
    }
}

bool TfrmMain::FormShow()
{
    const bool automation = DownloaderStartMode() == TStartMode::Automation;
    TCurrentPrinter& current = CurrentPrinter();
    QString remembered;
    const int index = current.PrinterIndex();
    if (!current.Printers().empty() && index >= 0)
        remembered = CurrentPrinterName();
    ListPrintersByDriver(FamilyPrinters, DriverFamily, false);
    current.SetPrinterIndex(index);
    if (DesignerMode && !automation) {
        FilterPrinterList(FamilyPrinters, 323, 201);
        current.SetPrinterIndex(index);
    }
    if (FamilyPrinters.isEmpty()) {
        GlobalTranslatedMessageBox(
            TranslateGlobalFormat(QStringLiteral("This software version supports only limited range of printers (%s). No "
                                                 "such printer is installed on the system. Please install appropriate "
                                                 "printer driver!"),
                                  {DriverFamily}),
            QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    SelectedPrinter = FamilyPrinters.contains(remembered) ? remembered : FamilyPrinters.first();
    SelectedPrinter = PrinterNameForDevice(SelectedPrinter);
    PrinterState& state = GetPrinterState();
    if (!automation) {
        const std::vector<std::string> printers = current.Printers();
        for (size_t i = 0; i < printers.size(); ++i) {
            if (QString::fromStdString(printers[i]) != SelectedPrinter)
                continue;
            if (SelectPrinterChecked(int(i))) {
                SelectPrinterDevMode(int(i), state.Device, state.Driver, state.Port, state.DevModeHandle);
                GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
            }
            break;
        }
    }
    state.IsLumoPrinter = QueryLumoDriver();
    ShowDriverStatus(state.IsLumoPrinter);
    RunCommand([this] { ShowPrinterStatus(); });
    if (state.IsLumoPrinter && ReadCardInfo(state.Info))
        RunCommand([this] { LoadPrinterSlots(true, true); });
    UpdateActionStates();
    actViewToolbox->setChecked(!Toolbox->isHidden());
    lblID->clear();
    if (Settings.Version == GetExeFileVersion())
        LoadBarLayout();
    actToolsIcons->setChecked(LargeIcons);
    actToolsSmallIcons->setChecked(!LargeIcons);
    actToolsMenusRecent->setChecked(RecentFirst);
    actToolsCustomize->setVisible(false);
    actToolsLanguage->setVisible(true);
    for (QString& category : BarCategories)
        category = TranslateGlobalText(category);
    if (cmbSlots->isEnabled() && cmbSlots->isVisibleTo(this))
        cmbSlots->setFocus();
    return true;
}

void TfrmMain::FormActivate()
{
    if (Splash) {
        Splash->close();
        Splash->deleteLater();
        Splash = nullptr;
    }
    if (!Activated) {
        Activated = true;
        SetupWebLink();
    }
}

void TfrmMain::FormDestroy()
{
    SaveSettings(Settings);
    FamilyPrinters.clear();
    SaveBarLayout();
}

void TfrmMain::LoadBarLayout()
{
    QSettings user(UserSettingsFile(), QSettings::IniFormat);
    user.beginGroup(QString::fromLatin1(DesktopGroup));
    Toolbox->setVisible(user.value(QStringLiteral("ToolboxVisible"), !Toolbox->isHidden()).toBool());
    LargeIcons = user.value(QStringLiteral("LargeIcons"), LargeIcons).toBool();
    RecentFirst = user.value(QStringLiteral("RecentFirst"), RecentFirst).toBool();
    Toolbox->setIconSize(LargeIcons ? QSize(24, 24) : QSize(16, 16));
    actViewToolbox->setChecked(!Toolbox->isHidden());
}

void TfrmMain::SaveBarLayout() const
{
    QSettings user(UserSettingsFile(), QSettings::IniFormat);
    user.beginGroup(QString::fromLatin1(DesktopGroup));
    user.setValue(QStringLiteral("ToolboxVisible"), !Toolbox->isHidden());
    user.setValue(QStringLiteral("LargeIcons"), LargeIcons);
    user.setValue(QStringLiteral("RecentFirst"), RecentFirst);
}

void TfrmMain::StatusBarHint(int x)
{
    const QString hint = StatusPanelHint(x);
    if (!hint.isEmpty())
        setToolTip(hint);
}

bool TfrmMain::sbInfoMouseWheel(const QPoint& globalPos, int delta, bool shift)
{
    if (!sbInfo->rect().contains(sbInfo->mapFromGlobal(globalPos)))
        return false;
    QScrollBar* bar = shift ? sbInfo->horizontalScrollBar() : sbInfo->verticalScrollBar();
    if (bar->isVisible())
        bar->setValue(bar->value() - delta);
    return true;
}

void TfrmMain::FormKeyDown(int key, QWidget* target)
{
    if (key == Qt::Key_F1) {
        actHelpContents->trigger();
        return;
    }
    QAction* add = nullptr;
    QAction* edit = nullptr;
    QAction* remove = nullptr;
    if (target == lbFonts)
        add = actFontsAdd, edit = actFontsEdit, remove = actFontsDelete;
    else if (target == lbGraphics)
        add = actGraphicsAdd, edit = actGraphicsEdit, remove = actGraphicsDelete;
    else
        return;
    QAction* action = key == Qt::Key_Insert ? add
                      : key == Qt::Key_Return || key == Qt::Key_Enter ? edit
                      : key == Qt::Key_Delete ? remove
                                              : nullptr;
    if (action && action->isEnabled())
        action->trigger();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        FormActivate();
    if (event->type() == QEvent::KeyPress && (watched == lbFonts || watched == lbGraphics)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete) {
            FormKeyDown(key, static_cast<QWidget*>(watched));
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched == sbInfo->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const bool shift = wheel->modifiers() & Qt::ShiftModifier;
        const QPoint delta = wheel->angleDelta();
        return sbInfoMouseWheel(wheel->globalPosition().toPoint(), shift && delta.y() == 0 ? delta.x() : delta.y(),
                                shift);
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        for (size_t i = 0; i < StatusPanels.size(); ++i) {
            if (watched != StatusPanels[i])
                continue;
            int x = 0;
            for (size_t j = 0; j < i; ++j)
                x += PanelWidths[j];
            StatusPanels[i]->setToolTip(StatusPanelHint(x));
        }
    }
    return vcl::TForm::eventFilter(watched, event);
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        FormKeyDown(Qt::Key_F1, focusWidget());
        event->accept();
        return;
    }
    vcl::TForm::keyPressEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    vcl::TForm::resizeEvent(event);
    ArrangeLists();
}

void TfrmMain::actViewFontsExecute()
{
    actViewFonts->toggle();
}

void TfrmMain::actViewPicturesExecute()
{
    actViewPictures->toggle();
}

void TfrmMain::actViewToolboxExecute()
{
    Toolbox->setVisible(actViewToolbox->isChecked());
}

void TfrmMain::actFirmwareDownloadExecute()
{
}

void TfrmMain::actToolsOptionsExecute()
{
    TfrmProperties dialog(this);
    dialog.edtGraphicsPath->setText(Settings.GraphicsPath);
    dialog.edtCardsPath->setText(Settings.CardsPath);
    dialog.edtTestString->setText(Settings.TestString);
    if (RunModal(dialog) == QDialog::Accepted) {
        Settings.GraphicsPath = dialog.edtGraphicsPath->text();
        Settings.CardsPath = dialog.edtCardsPath->text();
        Settings.TestString = dialog.edtTestString->text();
        SaveSettings(Settings);
    }
    lblTestString->setText(Settings.TestString);
}

void TfrmMain::actToolsLanguageExecute()
{
    TfrmLanguage dialog(this);
    dialog.FillLanguages(OfferedLanguageNames(), TranslateGlobalText(LanguageName(Settings.Language)));
    if (RunModal(dialog) == QDialog::Accepted) {
        Settings.Language = LanguageIdByName(dialog.cmbLanguages->currentText());
        SaveSettings(Settings);
    }
}

void TfrmMain::actToolsMenusRecentExecute()
{
    RecentFirst = actToolsMenusRecent->isChecked();
}

void TfrmMain::actToolsIconsExecute()
{
    LargeIcons = actToolsIcons->isChecked();
    Toolbox->setIconSize(LargeIcons ? QSize(24, 24) : QSize(16, 16));
}

void TfrmMain::actHelpContentsExecute()
{
    ShowHelpContents();
}

void TfrmMain::actHelpAboutExecute()
{
    TCustomizableAboutBox box(this, false, ProgramFolderPath, dmData ? &dmData->Dictionary : nullptr);
    RunModal(box);
}

void TfrmMain::SetupWebLink()
{
    dxbHelpOnTheWeb->setText(QStringLiteral("KavexDesigner ") + dxbHelpOnTheWeb->text());
    WebLink = ReadWebLinkSettings();
}

void TfrmMain::OpenWebLink()
{
    OpenAddress(WebLinkAddress(WebLink));
}
