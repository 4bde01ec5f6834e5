/*
 * Builds the downloader's main window, wires its commands and binds the plug-in that serves the
 * chosen card slot. LoadPrinterSlots reads the slots into the process-wide printer state,
 * FillSlotCombo picks one of them, and cmbSlotsChange binds its plug-in through ResolveCardPlugin,
 * hands the slot's data over and has the card loaded into the lists. Failing plug-in calls travel
 * as EPluginCallError from CheckPlugin up to RunCommand, which shows the message, so code that
 * talks to the plug-in should run inside RunCommand. Items belongs to Plugin and is let go before
 * it throughout.
 */
#include "downloader/TfrmMain.h"
#include "downloader/TfrmMainParts.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "downloader/CardPlugins.h"
#include "downloader/DriverChannel.h"
#include "downloader/TCustomizableAboutBox.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/shell/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// Shows a row as RowShownText has it: a picture by its name, while the row
// keeps its file as the text by which its item is found.
class TShownNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, its text included, so the replacement has
        // to follow it. Only the painted text changes; the model keeps the file.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = RowShownText(index);
    }
};

using frm_main::Wide;

// Backslashes become slashes first, because QFileInfo splits at backslashes on Windows only:
// "C:\Cards\A.mmf" gives "A.mmf" on any platform. An empty path gives an empty name.
QString FileNameOnly(const QString& path)
{
    return QFileInfo(QString(path).replace(u'\\', u'/')).fileName();
}

QString StatusText(const char* operation, PluginStatus status)
{
    char text[160];
    // snprintf cuts the text at 159 characters, so a long operation name shortens the message
    // instead of overrunning the buffer. The cast makes a negative status print as its bit
    // pattern: -1 shows as 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "The memory card plug-in failed in %s (error 0x%08X).", operation,
                  unsigned(status));
    return QString::fromLatin1(text);
}

} // namespace

EPluginCallError::EPluginCallError(const char* operation, PluginStatus status)
    : std::runtime_error(StatusText(operation, status).toStdString()), Status(status)
{
}

// Returns quietly on success. On failure the throw skips the rest of the running command, so later
// steps may rely on the call having worked.
void CheckPlugin(PluginStatus result, const char* operation)
{
    if (!PluginSucceeded(result))
        throw EPluginCallError(operation, result);
}

// The call's own result is tested first, so when both report a failure the exception carries that
// one and not the out-status.
void CheckPlugin(PluginStatus result, PluginStatus outStatus, const char* operation)
{
    CheckPlugin(result, operation);
    CheckPlugin(outStatus, operation);
}

// The order matters: BuildActions wires handlers that use the panels made by BuildWindow, and
// UpdateActionStates comes last, when widgets, actions and bars are all there.
TfrmMain::TfrmMain(QWidget* owner) : vcl::TForm(owner)
{
    RunModal = [](vcl::TForm& form) { return form.ShowModal(); };
    ProgramFolderPath = QString::fromStdString(ProgramFolder());
    BuildWindow();
    BuildActions();
    BuildBars();
    installEventFilter(this);
    UpdateActionStates();
}

TfrmMain::~TfrmMain()
{
    // Splash starts as null, and deleting null does nothing, so a run that showed no splash needs
    // no test.
    delete Splash;
    // The collection and its items before the plug-in that made them.
    Items.reset();
    Plugin.reset();
}

void TfrmMain::BuildWindow()
{
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(762, 443);
    setMinimumSize(672, 372);
    auto* layout = new QVBoxLayout(this);

    // Each caption left of its control; the panel keeps the height its
    // rows need, whatever room the lists take.
    pnlTop = new QWidget(this);
    pnlTop->setMinimumHeight(68);
    pnlTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* top = new QGridLayout(pnlTop);
    top->addWidget(new QLabel(TranslateGlobalText(QStringLiteral("Memory card slot:")), pnlTop), 0, 0);
    cmbSlots = new QComboBox(pnlTop);
    top->addWidget(cmbSlots, 0, 1);
    top->addWidget(new QLabel(TranslateGlobalText(QStringLiteral("Memory card file:")), pnlTop), 1, 0);
    edtCardFile = new QLineEdit(pnlTop);
    edtCardFile->setReadOnly(true);
    top->addWidget(edtCardFile, 1, 1);
    top->setColumnStretch(1, 1);
    top->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(pnlTop);

    pnlMain = new QWidget(this);
    // Nested panels without margins of their own: at the window's least
    // size the lists and the information area keep their least heights.
    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(0, 0, 0, 0);
    pnlLists = new QWidget(pnlMain);
    pnlLists->setMinimumHeight(100);
    auto* lists = new QHBoxLayout(pnlLists);
    lists->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointers by reference and sets them, so one call makes a captioned list and
    // stores both its panel and the list itself.
    auto makeList = [&](QWidget*& panel, QListWidget*& list, const char* caption) {
        panel = new QWidget(pnlLists);
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new QLabel(TranslateGlobalText(QString::fromLatin1(caption)), panel));
        list = new QListWidget(panel);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A view does not take ownership of its delegate; making the list its parent is what gets
        // it freed.
        list->setItemDelegate(new TShownNameDelegate(list));
        box->addWidget(list);
        lists->addWidget(panel);
    };
    makeList(pnlFonts, lbFonts, "Fonts");
    makeList(pnlGraphics, lbGraphics, "Pictures");
    main->addWidget(pnlLists);

    sbInfo = new QScrollArea(pnlMain);
    sbInfo->setMinimumHeight(100);
    // Made without a parent because setWidget below hands it to the scroll area. It keeps its
    // fixed 600 by 400 size, and the area shows scroll bars when it is smaller than that.
    sbInfoContents = new QWidget;
    sbInfoContents->resize(600, 400);
    auto label = [&](const QString& text, int top) {
        auto* l = new QLabel(text, sbInfoContents);
        l->move(8, top);
        l->resize(300, 16);
        return l;
    };
    lblInformation = label(TranslateGlobalText(QStringLiteral("Information")), 8);
    QFont bold = lblInformation->font();
    bold.setBold(true);
    lblInformation->setFont(bold);
    lblEstimatedSize = label(QString(), 26);
    lblWidth = label(QString(), 44);
    lblHeight = label(QString(), 62);
    lblID = label(QString(), 80);
    lblTestString = label(QString(), 104);
    lblTestString->resize(580, 40);
    // The preview starts at the same height, 104, as the font sample above, so the two would
    // overlap if shown together. Both are hidden at the end of this method.
    imgPreview = label(QString(), 104);
    imgPreview->setScaledContents(true);
    sbInfo->setWidget(sbInfoContents);
    main->addWidget(sbInfo);
    layout->addWidget(pnlMain, 1);
    // While no card is loaded the lists are hidden: the room stays empty and
    // the status bar keeps to the bottom edge.
    layout->addStretch(0);

    auto* status = new QWidget(this);
    status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lines = new QVBoxLayout(status);
    lines->setContentsMargins(2, 0, 2, 0);
    lines->setSpacing(0);
    // A note (what a test print did) stands on a line of its own above the
    // panels, as wide as the window and wrapped where it is wider: it is
    // read whole whatever the names it holds. The line is there only while
    // there is a note.
    StatusMessage = new QLabel(status);
    StatusMessage->setObjectName(QStringLiteral("StatusMessage"));
    StatusMessage->setWordWrap(true);
    StatusMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusMessage->hide();
    lines->addWidget(StatusMessage);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    lines->addLayout(bar);
    // The printer's name and type, then the three sizes, each as wide as
    // its caption and the largest size it shows ("9999 KB"), so that the
    // bar keeps still while the sizes change and fits the window's least
    // width.
    const int widths[5] = {200, 100, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        QLabel* panel = new QLabel(status);
        // Panels 0 and 1 get their 200 and 100 from the table. For panels 2 to 4 the table holds
        // 0, so the measured text plus 4 pixels decides.
        const int text = i >= 2 ? panel->fontMetrics().horizontalAdvance(StatusSizeText(i, 9999999)) + 4 : 0;
        panel->setMinimumWidth(std::max(widths[i], text));
        StatusPanels[size_t(i)] = panel;
        bar->addWidget(panel);
    }
    bar->addStretch(1);
    layout->addWidget(status);

    lblID->clear();
    HideInfoLabels();
    lblTestString->hide();
    imgPreview->hide();
    pnlMain->hide();

    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Code
    // that changes the slot itself must therefore call cmbSlotsChange, as FillSlotCombo does.
    connect(cmbSlots, &QComboBox::activated, this, [this] { RunCommand([this] { cmbSlotsChange(); }); });
    connect(lbFonts, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when the selection becomes empty, for which there is no item to
        // show; the command then does not run.
        if (lbFonts->selectedItems().size())
            RunCommand([this] { lbFontsClick(); });
    });
    connect(lbGraphics, &QListWidget::itemSelectionChanged, this, [this] {
        if (lbGraphics->selectedItems().size())
            RunCommand([this] { lbGraphics2Click(); });
    });
}

void TfrmMain::BuildActions()
{
    // Makes an action whose handler runs through RunCommand, so each command made here gets the
    // same error report. The handler and hourGlass are captured by value because the connection
    // outlives this call. Adding the action to the window lets its shortcut work without a menu.
    auto make = [this](const char* caption, void (TfrmMain::*handler)(), bool hourGlass = false) {
        auto* action = new QAction(TranslateGlobalText(QString::fromLatin1(caption)), this);
        connect(action, &QAction::triggered, this,
                [this, handler, hourGlass] { RunCommand([this, handler] { (this->*handler)(); }, hourGlass); });
        addAction(action);
        return action;
    };
    actCardNew = make("&New", &TfrmMain::actCardNewExecute);
    actCardNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    actCardOpen = make("&Open...", &TfrmMain::actCardOpenExecute);
    actCardOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    actCardSaveAs = make("Save &As...", &TfrmMain::actCardSaveAsExecute);
    actCardClose = make("&Close", &TfrmMain::actCardCloseExecute);
    actCardClose->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    actCardInformation = make("Memory Card &Information...", &TfrmMain::actCardInformationExecute);
    actCardPrinterSelection = make("&Printer Selection...", &TfrmMain::actCardPrinterSelectionExecute);
    actCardFormat = make("&Format", &TfrmMain::actCardFormatExecute);
    actCardReload = make("&Reload Memory Card", &TfrmMain::actCardReloadExecute, true);
    actCardStatusPrint = make("&Status Print", &TfrmMain::actCardStatusPrintExecute, true);
    actCardDownloadAll = make("Do&wnload All", &TfrmMain::actCardDownloadAllExecute);
    actCardExit = make("E&xit", &TfrmMain::actCardExitExecute);
    actFontsAdd = make("&Add...", &TfrmMain::actFontsAddExecute);
    actFontsDelete = make("&Delete", &TfrmMain::actFontsDeleteExecute);
    actFontsDownload = make("Do&wnload", &TfrmMain::actFontsDownloadExecute);
    actFontsDownloadAll = make("Download &All", &TfrmMain::actFontsDownloadAllExecute);
    actFontsRemove = make("&Remove", &TfrmMain::actFontsRemoveExecute, true);
    actFontsEdit = make("&Edit...", &TfrmMain::actFontsEditExecute);
    actFontsTestPrint = make("&Test Print", &TfrmMain::actFontsTestPrintExecute, true);
    actGraphicsAdd = make("&Add...", &TfrmMain::actGraphicsAddExecute);
    actGraphicsDelete = make("&Delete", &TfrmMain::actGraphicsDeleteExecute);
    actGraphicsDownload = make("Do&wnload", &TfrmMain::actGraphicsDownloadExecute);
    actGraphicsDownloadAll = make("Download &All", &TfrmMain::actGraphicsDownloadAllExecute);
    actGraphicsRemove = make("&Remove", &TfrmMain::actGraphicsRemoveExecute, true);
    actGraphicsEdit = make("&Edit...", &TfrmMain::actGraphicsEditExecute);
    actGraphicsTestPrint = make("&Test Print", &TfrmMain::actGraphicsTestPrintExecute, true);
    actViewFonts = new QAction(TranslateGlobalText(QStringLiteral("&Fonts")), this);
    actViewPictures = new QAction(TranslateGlobalText(QStringLiteral("&Pictures")), this);
    actFirmwareDownload = new QAction(TranslateGlobalText(QStringLiteral("Do&wnload")), this);
    // Checked before the signal is connected, so ArrangeLists does not run while the window is
    // still being built. Afterwards toggled follows each change of state, by the user or by code.
    for (QAction* view : {actViewFonts, actViewPictures}) {
        view->setCheckable(true);
        view->setChecked(true);
        connect(view, &QAction::toggled, this, [this] { ArrangeLists(); });
    }
    // The firmware command has no work of its own; its menu is hidden.
    connect(actFirmwareDownload, &QAction::triggered, this,
            [this] { RunCommand([this] { actFirmwareDownloadExecute(); }); });
}

// Only EPluginCallError is caught. After the message control goes on to the cursor's restore,
// which undoes exactly the one override set here, since Qt keeps overrides on a stack. What the
// command did before the failing call is not rolled back.
void TfrmMain::RunCommand(const std::function<void()>& command, bool hourGlass)
{
    if (hourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        command();
    } catch (const EPluginCallError& e) {
        // The application's error handler: the system's text for the status.
        GlobalTranslatedMessageBox(QString::fromStdString(e.what()), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
    if (hourGlass)
        QApplication::restoreOverrideCursor();
}

QString TfrmMain::CurrentPrinterName() const
{
    const TCurrentPrinter& printer = CurrentPrinter();
    const std::vector<std::string> printers = printer.Printers();
    const int index = printer.PrinterIndex();
    // An index of -1 or past the end falls back to the device name in the printer state: with
    // three printers, 0 to 2 are looked up, while -1 and 3 fall back.
    if (index >= 0 && size_t(index) < printers.size())
        return QString::fromStdString(printers[size_t(index)]);
    return QString::fromStdString(GetPrinterState().Device);
}

// Null until a slot is chosen, for instance while Current is -1, so callers must test the result.
// The pointer leads into the process-wide printer state: a change made through it is seen by all
// users of that state.
TSlot* TfrmMain::CurrentSlot()
{
    TSlots& slots = GetPrinterState().Slots;
    if (slots.Current < 0 || slots.Current >= MaxCardSlots)
        return nullptr;
    return &slots.Slots[size_t(slots.Current)];
}

void TfrmMain::LoadPrinterSlots(bool preferFlash, bool preferExisting)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrinterState& state = GetPrinterState();
    if (!ReadCardSlots(state.Info, state.Slots)) {
        for (int i = 0; i < std::min<int>(state.Slots.Count, MaxCardSlots); ++i)
            state.Slots.Slots[size_t(i)] = TSlot();
    }
    // The driver's count is forced into the range of the slot array, so a negative answer gives 0
    // slots and one that is too large gives MaxCardSlots.
    state.Slots.Count = std::clamp(state.Info.SlotCount(), 0, MaxCardSlots);
    // With no current slot, any selection counts as new in cmbSlotsChange, so the plug-in is bound
    // again even if the same index comes out as before.
    state.Slots.Current = -1;
    FillSlotCombo(preferFlash, preferExisting);
    QApplication::restoreOverrideCursor();
}

// Later choices override earlier ones: the slot named Flash, then the first slot whose card file
// exists on disk. Say slot 0 has an existing file and slot 1 is Flash: with both preferences set,
// index 1 is chosen first and then replaced by 0.
void TfrmMain::FillSlotCombo(bool preferFlash, bool preferExisting)
{
    TSlots& slots = GetPrinterState().Slots;
    const int count = std::clamp<int>(slots.Count, 0, MaxCardSlots);
    cmbSlots->blockSignals(true);
    cmbSlots->clear();
    for (int i = 0; i < count; ++i)
        cmbSlots->addItem(slots.Slots[size_t(i)].SlotName);
    cmbSlots->setCurrentIndex(-1);
    // Without a slot of that name findText gives -1, which leaves nothing selected and the choice
    // to the steps below.
    if (preferFlash)
        cmbSlots->setCurrentIndex(cmbSlots->findText(QStringLiteral("Flash"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (preferExisting) {
        for (int i = 0; i < count; ++i) {
            const QString& file = slots.Slots[size_t(i)].CardFile;
            if (!file.isEmpty() && QFileInfo::exists(file)) {
                cmbSlots->setCurrentIndex(i);
                break;
            }
        }
    }
    // Last resort: the slot that was current, or the first one. After LoadPrinterSlots Current is
    // -1, so this picks 0. An empty combo stays at -1, which cmbSlotsChange treats as no slot.
    if (cmbSlots->count() > 0 && cmbSlots->currentIndex() < 0)
        cmbSlots->setCurrentIndex(slots.Current >= 0 && slots.Current < count ? slots.Current : 0);
    cmbSlots->blockSignals(false);
    // Called once, after the final index is set, so a slot picked only on the way never gets its
    // plug-in bound.
    cmbSlotsChange();
}

void TfrmMain::ShowPrinterStatus()
{
    StatusPanels[0]->setText(u' ' + CurrentPrinterName());
    bool tracked = false;
    // Without a plug-in tracked stays false, which also keeps the memory query below from using a
    // null Plugin.
    if (Plugin) {
        std::shared_ptr<ICardSlot> slot;
        CheckPlugin(Plugin->GetSlot(slot), "GetSlot");
        if (slot)
            CheckPlugin(slot->GetCapacityTracked(tracked), "GetCapacityTracked");
    }
    if (tracked) {
        int32_t used = 0;
        PluginStatus status = PluginOk;
        CheckPlugin(Plugin->GetMemoryUsed(used, status), status, "GetMemoryUsed");
        StatusPanels[3]->setText(StatusSizeText(3, used));
    } else {
        // Emptied so that the figure of a previous slot does not stay on view for one that does
        // not track its capacity.
        StatusPanels[3]->clear();
    }
}

void TfrmMain::ShowDriverStatus(bool answered)
{
    StatusPanels[1]->setText(answered ? QStringLiteral("Kavex ") + TranslateGlobalText(QStringLiteral("Printer"))
                                      : QString());
}

void TfrmMain::ArrangeLists()
{
    const bool fonts = actViewFonts->isChecked(), pictures = actViewPictures->isChecked();
    pnlFonts->setVisible(fonts);
    pnlGraphics->setVisible(pictures);
}

// Binds in a local pointer and stores it in Plugin only when every step has worked, so after false
// Plugin is null. It fails when the name has no class, the class id starts with 0, no object can
// be made or the plug-in refuses the printer. It shows no message; cmbSlotsChange does that.
bool TfrmMain::ResolveCardPlugin(const QString& pluginName)
{
    // Whatever the outcome, the previous slot's plug-in is let go: a failed
    // binding must not leave commands reaching it with the new slot's index.
    Items.reset();
    Plugin.reset();
    TClassId id;
    if (!LookupPluginClass(pluginName.toStdString(), id) || id.Data1 == 0)
        return false;
    std::shared_ptr<ICardPlugin> plugin = CreateCardPluginObject(id);
    if (!plugin)
        return false;
    // An exception from the plug-in counts as a failed binding here, so the user gets the caller's
    // message about the plug-in and not RunCommand's report.
    try {
        if (!PluginSucceeded(plugin->SetPrinter(Wide(CurrentPrinterName()))))
            return false;
    } catch (...) {
        return false;
    }
    Plugin = std::move(plugin);
    return true;
}

// Handles three cases: no usable selection clears the view, the slot already current at most gets
// its data handed over again, and a new slot is bound and loaded from the start. Plug-in failures
// are thrown, which leaves the steps after them undone.
void TfrmMain::cmbSlotsChange()
{
    TSlots& slots = GetPrinterState().Slots;
    const int selected = cmbSlots->currentIndex();
    if (selected < 0 || selected >= MaxCardSlots) {
        edtCardFile->clear();
        ClearCardView();
        UpdateActionStates();
        return;
    }
    // Copies the current slot's fields to the plug-in's slot object. It needs a bound Plugin and a
    // valid slots.Current, which is why Current is set before the call further down.
    auto handOver = [this, &slots] {
        const TSlot& s = slots.Slots[size_t(slots.Current)];
        std::shared_ptr<ICardSlot> slot;
        // Asks the plug-in for its slot object anew before each setter. The outer shared pointer
        // keeps that object alive while the raw pointer is used, and a null slot is reported as a
        // failed GetSlot.
        auto fresh = [&] {
            CheckPlugin(Plugin->GetSlot(slot), "GetSlot");
            if (!slot)
                throw EPluginCallError("GetSlot", PluginFailed);
            return slot.get();
        };
        CheckPlugin(fresh()->SetCardFile(Wide(s.CardFile)), "SetCardFile");
        CheckPlugin(fresh()->SetInstalledFile(Wide(s.InstalledFile)), "SetInstalledFile");
        CheckPlugin(fresh()->SetSlotName(Wide(s.SlotName)), "SetSlotName");
        CheckPlugin(fresh()->SetDescription(Wide(s.Description)), "SetDescription");
        CheckPlugin(fresh()->SetPluginName(Wide(s.PluginName)), "SetPluginName");
        CheckPlugin(fresh()->SetPluginInfo(Wide(s.PluginInfo)), "SetPluginInfo");
        CheckPlugin(fresh()->SetCardSize(s.CardSize), "SetCardSize");
        CheckPlugin(fresh()->SetSlotIndex(slots.Current), "SetSlotIndex");
    };
    // The file name on display serves as the mark of what was last handed over. If it still
    // matches, nothing is done; if not, the plug-in gets the slot's data again, but the lists are
    // not reloaded here.
    if (selected == slots.Current) {
        const QString name = FileNameOnly(slots.Slots[size_t(selected)].CardFile);
        if (edtCardFile->text() != name) {
            edtCardFile->setText(name);
            if (Plugin)
                handOver();
        }
        return;
    }
    // Stays set even when the binding below fails; Plugin is then null, which the branch above
    // tests before it hands anything over.
    slots.Current = selected;
    TSlot& slot = slots.Slots[size_t(selected)];
    if (!ResolveCardPlugin(slot.PluginName)) {
        ClearCardView();
        GlobalTranslatedMessageBox(TranslateGlobalFormat(QStringLiteral("Plugin %s is not installed!"), {slot.PluginName}),
                                   QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    CheckPlugin(Plugin->Initialize(0, DictionaryLanguage, Wide(HelpFileProperty), intptr_t(winId())), "Initialize");
    Items.reset();
    PluginStatus status = PluginOk;
    CheckPlugin(Plugin->GetItems(Items, status), "GetItems");
    handOver();
    edtCardFile->setText(FileNameOnly(slot.CardFile));
    // A slot without a card file keeps its plug-in and item collection bound; only the card view
    // is cleared and nothing is loaded.
    if (slot.CardFile.isEmpty()) {
        ClearCardView();
        return;
    }
    // Clearing comes before the state is set to loaded, so that what it resets belongs to the
    // previous card and not to the new one.
    ClearCardView();
    CardState = TCardState::CardLoaded;
    update();
    LoadCardIntoLists();
    std::shared_ptr<ICardSlot> pluginSlot;
    CheckPlugin(Plugin->GetSlot(pluginSlot), "GetSlot");
    if (pluginSlot)
        CheckPlugin(pluginSlot->GetCardSize(slot.CardSize), "GetCardSize");
    UpdateActionStates();
    HideInfoLabels();
}

// Lets the plug-in go while the window still exists, as its handle was given to Initialize. The
// destructor resets the same pointers again, which does nothing once they are empty.
void TfrmMain::actCardExitExecute()
{
    Items.reset();
    Plugin.reset();
    close();
}
