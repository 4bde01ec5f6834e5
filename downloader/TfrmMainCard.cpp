// The Card commands of the main window and the card-level operations
// behind them: the card file of the current slot, its description and
// size, the printer, and formatting, reloading, status-printing and
// downloading the whole card.
#include "downloader/TfrmMain.h"
#include "downloader/TfrmMainParts.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "downloader/CardFileConverter.h"
#include "downloader/CardInstaller.h"
#include "downloader/CardItems.h"
#include "downloader/DriverChannel.h"
#include "downloader/TfrmCardInfo.h"
#include "downloader/TfrmImport.h"
#include "downloader/TfrmSelectPrinter.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/printing/CurrentPrinter.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Counted in the unit that the information dialog divides by 1000, so this value would read as
// 1024 there.
constexpr int32_t NewCardSize = 1024000;
// The whole string, caption and pattern together, is the key handed to the translator by the New,
// Open and Save As dialogs.
const char* const CardFilter = "Memory Card Files|*.mmf";

using frm_main::Wide;

using frm_main::Error;

// Gives the folder alone, so "/cards/a.mmf" yields "/cards". A relative name is resolved against
// the current directory first.
QString FolderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

// A match sends the file through ImportLegacyCard before the plug-in gets to see it. Both opening
// a card and restoring one after the printer dialog depend on this test.
bool IsLegacyCardName(const QString& file)
{
    return file.contains(QStringLiteral(".crd")) || file.contains(QStringLiteral(".CRD"));
}

using frm_main::THourGlass;

// A call that succeeds but hands back no slot is turned into the same exception type as a plug-in
// failure, so callers can dereference the result without a test of their own.
std::shared_ptr<ICardSlot> SlotOf(ICardPlugin& plugin)
{
    std::shared_ptr<ICardSlot> slot;
    CheckPlugin(plugin.GetSlot(slot), "GetSlot");
    if (!slot)
        throw EPluginCallError("GetSlot", PluginFailed);
    return slot;
}

} // namespace

// Puts the window into the state without a card: items deleted from the collection, both lists
// empty, totals at zero. LoadCardIntoLists appends rows and adds to the totals, so this has to run
// before each load or the old card's figures would be counted again. The slot's file names are
// left alone, which lets callers set or keep them.
void TfrmMain::ClearCardView()
{
    CardState = TCardState::NoCard;
    if (Items) {
        for (int kind : {CardItemFont, CardItemPicture}) {
            // The loop walks this separate vector from its end, so deleting from the collection
            // does not disturb the iteration.
            const std::vector<TCardItem> items = CollectionItems(*Items, kind);
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                bool ok = false;
                PluginStatus status = PluginOk;
                if (kind == CardItemFont)
                    Items->DeleteFont(*it, ok, status);
                else
                    Items->DeletePicture(*it, ok, status);
            }
            (kind == CardItemFont ? lbFonts : lbGraphics)->clear();
        }
    } else {
        // Without a collection there is nothing to delete, but rows may still be on display.
        lbFonts->clear();
        lbGraphics->clear();
    }
    // CardState is already NoCard here, so this call hides the main panel and blanks the size
    // panels.
    UpdateActionStates();
    SelectedTotal = 0;
    DownloadedTotal = 0;
}

// Has the plug-in read the slot's card file, then copies size and description back into the slot
// and builds one row per item. Returns without a change when slot, plug-in or collection is
// absent. The slot's CardFile must be set beforehand, since that is the file loaded.
void TfrmMain::LoadCardIntoLists()
{
    THourGlass wait;
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin || !Items)
        return;
    PluginStatus status = PluginOk;
    CheckPlugin(Plugin->LoadCard(Wide(slot->CardFile), status), "LoadCard");
    // Fetched after LoadCard, so that the size and description read below belong to the card just
    // loaded.
    std::shared_ptr<ICardSlot> pluginSlot = SlotOf(*Plugin);
    CheckPlugin(pluginSlot->GetCardSize(slot->CardSize), "GetCardSize");
    std::u16string description;
    CheckPlugin(pluginSlot->GetDescription(description), "GetDescription");
    slot->Description = QString::fromStdU16String(description);
    for (const TCardItem& item : CollectionItems(*Items)) {
        const bool font = ItemKind(item) == CardItemFont;
        auto* row = new QListWidgetItem;
        SetRowItem(*row, item);
        (font ? lbFonts : lbGraphics)->addItem(row);
        // Unselected items count towards neither total, even when downloaded. Downloaded fonts
        // count with their estimate, pictures with their real data size: a downloaded, selected
        // picture estimated at 3000 with 2500 of data adds 3000 to SelectedTotal and 2500 to
        // DownloadedTotal, while a font estimated at 3000 adds 3000 to both.
        if (ItemSelected(item)) {
            SelectedTotal += ItemEstimatedSize(item);
            if (ItemDownloaded(item))
                DownloadedTotal += font ? ItemEstimatedSize(item) : ItemDataSize(item);
        }
    }
    RepaintFontList();
    RepaintPictureList();
    StatusPanels[2]->setText(StatusSizeText(2, SelectedTotal));
    StatusPanels[3]->setText(StatusSizeText(3, DownloadedTotal));
    StatusPanels[4]->setText(StatusSizeText(4, slot->CardSize));
}

// Saves the plug-in's card to the slot's file and then refreshes the installed copy, if the slot
// has one. Returns false when there is no slot, plug-in or file name, and also after a failed
// save, which it has then already reported to the user. The outcome of the installed copy does not
// affect the result.
bool TfrmMain::StoreCard()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin || slot->CardFile.isEmpty())
        return false;
    // The plug-in writes the card beside the card file; only a complete
    // card replaces the old file, so a failed save loses nothing.
    const QString target = slot->CardFile;
    // Placed in the target's own folder so that the final rename stays within one file system;
    // std::rename cannot be relied on to move a file between two.
    QTemporaryFile temporary(QDir(FolderOf(target)).filePath(QStringLiteral(".card-XXXXXX.mmf")));
    // The object serves to obtain a unique name. From here on the code below decides when the file
    // is removed.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        Error(TranslateGlobalFormat(QStringLiteral("Can not write memory card file: %s!"), {target}));
        return false;
    }
    const QString written = temporary.fileName();
    temporary.close();
    // The empty placeholder must go, because the existence test after SaveCard would otherwise
    // pass even if the plug-in had written nothing.
    QFile::remove(written);
    PluginStatus status = PluginOk;
    const PluginStatus result = Plugin->SaveCard(Wide(written), status);
    // The order matters: the rename comes last and is reached only when the call and its status
    // both succeeded and the new file exists. In the other cases the old card file has not been
    // touched.
    if (!PluginSucceeded(result) || !PluginSucceeded(status) || !QFileInfo::exists(written) ||
        std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(written);
        Error(TranslateGlobalFormat(QStringLiteral("Can not write memory card file: %s!"), {target}));
        return false;
    }
    // Keeps the installed copy in step with each save. An empty path means that this slot has no
    // such copy.
    if (!slot->InstalledFile.isEmpty())
        InstallCardFile(target, slot->InstalledFile);
    return true;
}

bool TfrmMain::InstallCardFile(const QString& source, const QString& target)
{
    // The leading :: is needed because this member hides the free function of the same name, which
    // takes the program folder as a third argument.
    return ::InstallCardFile(source, target, ProgramFolderPath);
}

// Lets the user confirm the conversion of an old card and returns the path of the new one. newFile
// is written only on acceptance, so a cancelled dialog leaves it unchanged. Callers pass one
// variable for both parameters; that works because oldFile is read completely before newFile is
// assigned.
bool TfrmMain::ImportLegacyCard(const QString& oldFile, QString& newFile)
{
    TfrmImport dialog(this);
    dialog.SourcePath = oldFile;
    dialog.TargetPath = ProposedMmfPath(oldFile);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // Taken from the dialog rather than from the proposal, so a path changed there is the one
    // used.
    newFile = dialog.TargetPath;
    return true;
}

// Recomputes the enabled state of the actions from CardState, the slot count and what the plug-in
// supports, and updates the status bar and main panel to match. Call it after CardState or the
// plug-in has changed, since nothing here is remembered between calls.
void TfrmMain::UpdateActionStates()
{
    const bool loaded = CardState == TCardState::CardLoaded;
    const int count = GetPrinterState().Slots.Count;
    // These stay false when no plug-in is bound, which disables the actions that depend on them.
    bool fonts = false, pictures = false, statusPrint = false, format = false, firmware = false;
    if (Plugin) {
        CheckPlugin(Plugin->GetSupportsFonts(fonts), "GetSupportsFonts");
        CheckPlugin(Plugin->GetSupportsPictures(pictures), "GetSupportsPictures");
        CheckPlugin(Plugin->GetStatusPrintSupported(statusPrint), "GetStatusPrintSupported");
        CheckPlugin(Plugin->GetFormatSupported(format), "GetFormatSupported");
        CheckPlugin(Plugin->GetFirmwareSupported(firmware), "GetFirmwareSupported");
    }
    const bool bound = bool(Plugin);
    actCardNew->setEnabled(bound && count > 0);
    actCardOpen->setEnabled(bound && count > 0);
    actCardStatusPrint->setEnabled(bound && statusPrint && loaded);
    actCardFormat->setEnabled(bound && loaded && format);
    actCardReload->setEnabled(bound && loaded && format);
    // Provisional, like the reload state above: UpdateCardActions, called at the end, narrows both
    // by looking at the items.
    actCardDownloadAll->setEnabled(bound && loaded);
    actViewFonts->setEnabled(fonts);
    actViewPictures->setEnabled(pictures);
    // Without a plug-in the check marks keep their last state, although both view actions are then
    // disabled.
    if (bound) {
        actViewFonts->setChecked(fonts);
        actViewPictures->setChecked(pictures);
    }
    actFirmwareDownload->setEnabled(bound && firmware);

    StatusPanels[0]->setText(u' ' + CurrentPrinterName());
    ShowDriverStatus(GetPrinterState().IsLumoPrinter);

    actCardClose->setEnabled(loaded);
    actCardSaveAs->setEnabled(loaded);
    actCardInformation->setEnabled(loaded);
    if (loaded) {
        actFontsAdd->setEnabled(true);
        actGraphicsAdd->setEnabled(true);
        pnlMain->show();
        ArrangeLists();
    } else {
        pnlMain->hide();
        // Panels 2 to 4 hold the selected, downloaded and card sizes that LoadCardIntoLists fills
        // in, and they mean nothing without a card.
        for (int i = 2; i <= 4; ++i)
            StatusPanels[size_t(i)]->clear();
    }
    UpdateFontActions();
    UpdatePictureActions();
    // Has to follow the general settings above, which would otherwise overwrite its finer result.
    UpdateCardActions();
}

// Download-all needs at least one item that is not yet on the card; reload needs at least one that
// is, plus format support. With three items of which one is downloaded, both are enabled on a
// loaded card that can be formatted. An empty card disables both.
void TfrmMain::UpdateCardActions()
{
    if (!Plugin || !Items) {
        actCardDownloadAll->setEnabled(false);
        actCardReload->setEnabled(false);
        return;
    }
    bool someDownloaded = false, someNotDownloaded = false;
    // The conditional picks which of the two flags is set, so one pass finds out whether each kind
    // occurs.
    for (const TCardItem& item : CollectionItems(*Items))
        (ItemDownloaded(item) ? someDownloaded : someNotDownloaded) = true;
    bool format = false;
    CheckPlugin(Plugin->GetFormatSupported(format), "GetFormatSupported");
    const bool loaded = CardState == TCardState::CardLoaded;
    actCardDownloadAll->setEnabled(someNotDownloaded && loaded);
    actCardReload->setEnabled(someDownloaded && loaded && format);
}

// Takes file as the slot's card: assigned, installed, loaded.
bool TfrmMain::AssignSlotCardFile(const std::u16string& file, std::u16string& installed)
{
    // Starts as false and is returned to the caller as the plug-in's answer. A refusal is thus
    // reported by each caller in its own words, while a failing call goes to CheckPlugin. An empty
    // file name takes the card out of the slot, as actCardCloseExecute does.
    bool ok = false;
    PluginStatus status = PluginOk;
    CheckPlugin(Plugin->AssignCardFile(GetPrinterState().Slots.Current, file, installed, ok, status),
                "AssignCardFile");
    return ok;
}

// Shows an already assigned card in place of the current one. It uses CurrentSlot without a test,
// so callers must have made sure that a slot exists. The file names are set first because
// LoadCardIntoLists reads CardFile from the slot.
void TfrmMain::ReloadCard(const QString& file, const QString& installedFile, bool preferSlots)
{
    TSlot* slot = CurrentSlot();
    slot->CardFile = file;
    slot->InstalledFile = installedFile;
    ClearCardView();
    // Must come after ClearCardView, which sets the state to NoCard, and before
    // UpdateActionStates, which shows the panel only for a loaded card.
    CardState = TCardState::CardLoaded;
    FillSlotCombo(preferSlots, preferSlots);
    LoadCardIntoLists();
    UpdateActionStates();
}

// Creates an empty card under a name chosen by the user: the file is assigned to the slot, saved,
// loaded back and then offered for editing in the information dialog.
void TfrmMain::actCardNewExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin)
        return;
    vcl::TSaveDialog dialog(this);
    dialog.Title = TranslateGlobalText(QStringLiteral("New card"));
    dialog.Filter = TranslateGlobalText(QString::fromLatin1(CardFilter));
    dialog.DefaultExt = QStringLiteral("mmf");
    dialog.InitialDir = Settings.CardsPath;
    if (!dialog.Execute())
        return;
    const QString file = dialog.FileName;
    // Done only once the dialog is confirmed, so cancelling leaves the current card on display.
    ClearCardView();
    Settings.CardsPath = FolderOf(file);
    std::u16string installed;
    const bool ok = AssignSlotCardFile(Wide(file), installed);
    if (!ok) {
        Error(TranslateGlobalText(QStringLiteral("Can not assign new file!")));
        return;
    }
    {
        THourGlass wait;
        slot->CardFile = file;
        slot->InstalledFile = QString::fromStdU16String(installed);
        // Holds only until LoadCardIntoLists below replaces it with the size the plug-in reports.
        slot->CardSize = NewCardSize;
        slot->Description.clear();
        std::shared_ptr<ICardSlot> pluginSlot = SlotOf(*Plugin);
        CheckPlugin(pluginSlot->SetCardSize(0), "SetCardSize");
        CheckPlugin(pluginSlot->SetDescription(u""), "SetDescription");
        // The save has to precede the load, because LoadCardIntoLists has the plug-in read this
        // very file.
        StoreCard();
        CardState = TCardState::CardLoaded;
        FillSlotCombo(false, false);
        LoadCardIntoLists();
        UpdateActionStates();
        HideInfoLabels();
    }
    // The copy is attempted first and the flag is consulted only if it fails. Clearing the flag
    // keeps the same warning from appearing again for the next new card.
    if (!slot->InstalledFile.isEmpty() && !InstallCardFile(slot->CardFile, slot->InstalledFile) &&
        InstallWarnPending) {
        InstallWarnPending = false;
        GlobalTranslatedMessageBox(
            TranslateGlobalText(QStringLiteral("Memory card file cannot be installed automatically, because you do "
                                               "not have sufficient permissions in the Windows system.")) +
                u' ' +
                TranslateGlobalText(QStringLiteral("You must install the memory card file yourself in the printer "
                                                   "driver. Please refer to the printer driver help file for "
                                                   "additional information.")),
            QStringLiteral("Warning"), MB_OK | MB_ICONWARNING);
    }
    actCardInformationExecute();
}

// Replaces the slot's card with an existing file. The view is changed only after the plug-in has
// accepted the file, so a cancelled dialog, a declined conversion or a refusal leaves the shown
// card in place.
void TfrmMain::actCardOpenExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin)
        return;
    vcl::TOpenDialog dialog(this);
    dialog.Filter = TranslateGlobalText(QString::fromLatin1(CardFilter));
    dialog.InitialDir = Settings.CardsPath;
    dialog.FileName = QStringLiteral("*.mmf");
    if (!dialog.Execute())
        return;
    QString file = dialog.FileName;
    Settings.CardsPath = FolderOf(file);
    // On acceptance file holds the converted card's path, and everything below works with that one
    // instead of the old file.
    if (IsLegacyCardName(file) && !ImportLegacyCard(file, file))
        return;
    std::u16string installed;
    const bool ok = AssignSlotCardFile(Wide(file), installed);
    if (!ok) {
        Error(TranslateGlobalText(QStringLiteral("Can not replace file!")));
        return;
    }
    THourGlass wait;
    ReloadCard(file, QString::fromStdU16String(installed), false);
    HideInfoLabels();
    if (!slot->InstalledFile.isEmpty())
        InstallCardFile(slot->CardFile, slot->InstalledFile);
}

// Copies the card file as it stands on disk to the new name and makes that copy the slot's card.
// Contents that StoreCard has not yet written are therefore not part of the copy.
void TfrmMain::actCardSaveAsExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin)
        return;
    vcl::TSaveDialog dialog(this);
    dialog.Filter = TranslateGlobalText(QString::fromLatin1(CardFilter));
    dialog.InitialDir = Settings.CardsPath;
    dialog.FileName = QStringLiteral("*.mmf");
    if (!dialog.Execute())
        return;
    const QString file = dialog.FileName;
    Settings.CardsPath = FolderOf(file);
    // Saving onto the card's own file has nothing to copy; copying a file
    // over itself through a temporary would be harmless but pointless.
    const bool same = QFileInfo(file).absoluteFilePath() == QFileInfo(slot->CardFile).absoluteFilePath();
    // When both names lead to the same file the copy is skipped, but the file is still assigned
    // and reloaded below.
    if (!same && !InstallCardFile(slot->CardFile, file)) {
        Error(TranslateGlobalText(QStringLiteral("Can not rename file!")));
        return;
    }
    std::u16string installed;
    const bool ok = AssignSlotCardFile(Wide(file), installed);
    if (!ok) {
        Error(TranslateGlobalText(QStringLiteral("Can not rename file!")));
        return;
    }
    THourGlass wait;
    if (!slot->InstalledFile.isEmpty())
        InstallCardFile(file, slot->InstalledFile);
    ReloadCard(file, QString::fromStdU16String(installed), false);
}

// Takes the card out of the slot without deleting its file. If the plug-in refuses, slot and view
// keep the card.
void TfrmMain::actCardCloseExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin)
        return;
    std::u16string installed;
    // The empty name stands for no card.
    const bool ok = AssignSlotCardFile(u"", installed);
    if (ok) {
        slot->CardFile.clear();
        slot->InstalledFile.clear();
        ClearCardView();
        FillSlotCombo(false, false);
    } else {
        Error(TranslateGlobalText(QStringLiteral("Can not remove file!")));
    }
    HideInfoLabels();
}

// Shows printer, plug-in and card details and, on acceptance, writes size and description through
// the plug-in into the card file. A changed description also makes the slot's file be assigned
// again.
void TfrmMain::actCardInformationExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin)
        return;
    TfrmCardInfo dialog(this);
    const QString printer = CurrentPrinterName();
    // The word is translated before the search, so the match follows the interface language. With
    // English text, "Label A on Port1" is shortened to "Label A"; a name without the word is shown
    // whole.
    const QString on = u' ' + TranslateGlobalText(QStringLiteral("on")) + u' ';
    const qsizetype cut = printer.indexOf(on);
    dialog.lblName->setText(cut >= 0 ? printer.left(cut) : printer);
    dialog.lblType->setText(QStringLiteral("Kavex ") + TranslateGlobalText(QStringLiteral("Printer")));
    std::u16string version;
    CheckPlugin(Plugin->GetVersion(version), "GetVersion");
    dialog.lblVersion->setText(QString::fromStdU16String(version));
    bool fonts = false, pictures = false, sizeSupported = false;
    CheckPlugin(Plugin->GetSupportsFonts(fonts), "GetSupportsFonts");
    CheckPlugin(Plugin->GetSupportsPictures(pictures), "GetSupportsPictures");
    CheckPlugin(Plugin->GetCardSizeSupported(sizeSupported), "GetCardSizeSupported");
    // A plug-in with neither capability gives an empty string, which is shown as it is and not
    // passed to the translator.
    const char* capabilities = fonts && pictures ? "Fonts and Graphics" : fonts ? "Fonts" : pictures ? "Graphics" : "";
    dialog.lblCapabilities->setText(*capabilities ? TranslateGlobalText(QString::fromLatin1(capabilities)) : QString());
    dialog.lblFile->setText(QFileInfo(slot->CardFile).fileName());
    dialog.lblSlotName->setText(slot->SlotName);
    // The edit field gets at most eight characters: "Warehouse A" appears as "Warehous". The later
    // comparison is therefore made against this shortened text and not against the full
    // description.
    const QString shown = slot->Description.left(8);
    dialog.edtDescription->setText(shown);
    // Shown in thousands and multiplied back on acceptance: 1024000 appears as 1024 and returns as
    // 1024000.
    dialog.cmbSize->setEditText(QString::number(slot->CardSize / 1000));
    dialog.CardSizeSupported = sizeSupported;
    dialog.DownloadedTotal = DownloadedTotal;
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // A description the user left as shown keeps its full text.
    const QString edited = dialog.edtDescription->text();
    const bool changed = edited != shown;
    if (changed)
        slot->Description = edited;
    bool number = false;
    const int size = dialog.cmbSize->currentText().trimmed().toInt(&number);
    // The limits keep the multiplication within 32 bits: 2147483 is still accepted and gives
    // 2147483000, while 2147484 would overflow. Text that is not a number, or lies outside the
    // range, leaves the old size in force.
    if (number && size <= INT32_MAX / 1000 && size >= INT32_MIN / 1000)
        slot->CardSize = size * 1000;
    StatusPanels[4]->setText(StatusSizeText(4, slot->CardSize));
    std::shared_ptr<ICardSlot> pluginSlot = SlotOf(*Plugin);
    // Size and description go to the plug-in before StoreCard, because it is the plug-in that
    // writes the card file.
    CheckPlugin(pluginSlot->SetCardSize(slot->CardSize), "SetCardSize");
    CheckPlugin(pluginSlot->SetDescription(Wide(slot->Description)), "SetDescription");
    StoreCard();
    if (!changed)
        return;
    std::u16string installed;
    const bool ok = AssignSlotCardFile(Wide(slot->CardFile), installed);
    if (!ok)
        Error(TranslateGlobalText(QStringLiteral("Can not assign changed file!")));
    else if (!installed.empty())
        InstallCardFile(slot->CardFile, QString::fromStdU16String(installed));
}

// Returns true only when a different printer was chosen and could be selected; the shared printer
// state then describes the new one. Cancelling, an empty choice or the same printer selects the
// old index again and returns false, which tells the caller to bring back the previous card.
bool TfrmMain::ChoosePrinter()
{
    const int oldIndex = CurrentPrinter().PrinterIndex();
    const QString current = PrinterNameForDevice(DeviceNameByIndex(oldIndex));
    TfrmSelectPrinter dialog(FamilyPrinters, current, this);
    const bool confirmed = RunModal(dialog) == QDialog::Accepted;
    // Both names pass through PrinterNameForDevice, so the comparison with the current printer is
    // between names of the same form.
    const QString chosen = PrinterNameForDevice(dialog.cmbPrinters->currentText());
    if (!confirmed || chosen.isEmpty() || chosen == current) {
        // A negative index means that no printer was selected before, so there is none to go back
        // to.
        if (oldIndex >= 0)
            SelectPrinterChecked(oldIndex);
        return false;
    }
    const std::vector<std::string> printers = CurrentPrinter().Printers();
    // Stays at -1 when the chosen name is not in the printer list, and the method then gives up
    // before touching the shared state.
    int index = -1;
    for (size_t i = 0; i < printers.size(); ++i)
        if (QString::fromStdString(printers[i]) == chosen)
            index = int(i);
    if (index < 0 || !SelectPrinterChecked(index))
        return false;
    PrinterState& state = GetPrinterState();
    SelectPrinterDevMode(index, state.Device, state.Driver, state.Port, state.DevModeHandle);
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    SelectedPrinter = chosen;
    state.IsLumoPrinter = QueryLumoDriver();
    ShowDriverStatus(state.IsLumoPrinter);
    return true;
}

// Clears the view, asks for a printer and continues in one of three ways: a new printer has its
// slots loaded, an unchanged one gets its remembered card assigned and loaded again, and without a
// remembered card only the device data is read afresh.
void TfrmMain::actCardPrinterSelectionExecute()
{
    TSlot* slot = CurrentSlot();
    // Kept aside because the view is cleared before the dialog opens, and the card must be found
    // again if no other printer is chosen.
    const QString remembered = slot ? slot->CardFile : QString();
    ClearCardView();
    update();
    PrinterState& state = GetPrinterState();
    if (ChoosePrinter()) {
        update();
        // Reset first so that nothing read from the previous printer survives where ReadCardInfo
        // leaves a field alone.
        state.Info = DriverInfo();
        ReadCardInfo(state.Info);
        if (state.Info.DownloadsInDriver())
            GlobalTranslatedMessageBox(QStringLiteral("Download functionality for this printer is implemented in "
                                                      "Printer Properties on Driver Settings tab."),
                                       windowTitle(), MB_OK | MB_ICONINFORMATION);
        LoadPrinterSlots(true, true);
        ShowPrinterStatus();
        return;
    }
    if (!remembered.isEmpty() && slot && Plugin) {
        QString file = remembered;
        Settings.CardsPath = FolderOf(file);
        // A declined conversion ends the command here, with the view still cleared.
        if (IsLegacyCardName(file) && !ImportLegacyCard(file, file))
            return;
        std::u16string installed;
        const bool ok = AssignSlotCardFile(Wide(file), installed);
        if (!ok) {
            Error(TranslateGlobalText(QStringLiteral("Can not replace file!")));
        } else {
            THourGlass wait;
            const QString installedFile = QString::fromStdU16String(installed);
            if (!installedFile.isEmpty())
                InstallCardFile(file, installedFile);
            ReloadCard(file, installedFile, true);
            HideInfoLabels();
        }
        ShowPrinterStatus();
        return;
    }
    GetPrinterDevice(state.Device, state.Driver, state.Port, state.DevModeHandle);
    if (QueryLumoDriver())
        LoadPrinterSlots(true, true);
    update();
}

// Erases the physical card after confirmation but keeps the items in the lists, now marked as not
// downloaded, so that they can be sent again. A refused format changes neither the items nor the
// card file.
void TfrmMain::actCardFormatExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin || !Items)
        return;
    if (GlobalTranslatedMessageBox(QStringLiteral("Are you sure you want to format the memory card? This action will "
                                                  "delete all downloaded objects on the memory card."),
                                   QStringLiteral("KavexDesigner Fonts and Graphics Downloader"),
                                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    THourGlass wait;
    bool ok = false;
    PluginStatus status = PluginOk;
    CheckPlugin(Plugin->FormatCard(GetPrinterState().Slots.Current, ok, status), status, "FormatCard");
    if (!ok) {
        Error(TranslateGlobalText(QStringLiteral("Can not format memory card!")));
    } else {
        SelectedTotal = 0;
        DownloadedTotal = 0;
        for (const TCardItem& item : CollectionItems(*Items)) {
            // Flag and data size are reset together, since an item no longer on the card occupies
            // nothing there.
            SetItemDownloaded(item, false);
            SetItemDataSize(item, 0);
            AddToSelectedTotal(ItemEstimatedSize(item), 0);
            if (DesignerMode) {
                int32_t ignored = 0;
                CheckPlugin(item->NotifyDesigner(ignored), "NotifyDesigner");
            }
        }
        RepaintFontList();
        RepaintPictureList();
        StatusPanels[3]->setText(StatusSizeText(3, 0));
        // Records in the card file that none of the items is on the card any more.
        StoreCard();
    }
    // Runs after success and refusal alike, so that display and actions agree with the items in
    // both cases.
    RefreshItemInfo();
    HideFontSample();
    HidePicturePreview();
    UpdateFontActions();
    UpdatePictureActions();
    UpdateCardActions();
}

// Formats the card and writes back just the items it held. The marks carry that set across the
// format, because the downloaded flags are cleared beforehand and set again one by one.
void TfrmMain::actCardReloadExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin || !Items)
        return;
    const std::vector<TCardItem> items = CollectionItems(*Items);
    // Mark what the card holds, so it can be written again after the format.
    for (const TCardItem& item : items) {
        const bool downloaded = ItemDownloaded(item);
        CheckPlugin(item->SetMarked(downloaded), "SetMarked");
        if (downloaded)
            SetItemDownloaded(item, false);
    }
    // Saved before the format, so that an interruption during the rewrite leaves a file that does
    // not list erased items as downloaded.
    StoreCard();
    bool ok = false;
    PluginStatus status = PluginOk;
    // Read once, so that the format and the downloads after it address the same slot.
    const int32_t current = GetPrinterState().Slots.Current;
    CheckPlugin(Plugin->FormatCard(current, ok, status), status, "FormatCard");
    if (!ok) {
        Error(TranslateGlobalText(QStringLiteral("Can not format memory card!")));
        // The card was not formatted: what it held is still on it.
        for (const TCardItem& item : items) {
            bool marked = false;
            CheckPlugin(item->GetMarked(marked), "GetMarked");
            if (marked)
                SetItemDownloaded(item, true);
        }
        StoreCard();
    } else {
        // If A and C were on the card and B was not, only A and C are sent. Should C fail, A is
        // stored as downloaded, C is reported and stays not downloaded, and B was never touched.
        for (const TCardItem& item : items) {
            bool marked = false;
            CheckPlugin(item->GetMarked(marked), "GetMarked");
            if (!marked)
                continue;
            bool downloaded = false;
            PluginStatus downloadStatus = PluginOk;
            CheckPlugin(item->Download(current, downloaded, downloadStatus), "Download");
            if (downloaded) {
                SetItemDownloaded(item, true);
                // Saving after each item keeps the card file in agreement with the card even if a
                // later download fails.
                StoreCard();
            } else {
                // The error does not end the loop; the remaining marked items are still tried.
                Error(TranslateGlobalFormat(ItemKind(item) == CardItemFont
                                                ? QStringLiteral("Can not download font: %s!")
                                                : QStringLiteral("Can not download picture: %s!"),
                                            {ItemName(item)}));
            }
        }
    }
    RepaintFontList();
    RepaintPictureList();
    RefreshItemInfo();
}

// Needs only a plug-in here; that a card is loaded is ensured by UpdateActionStates, which enables
// the action. Slot and items are not changed.
void TfrmMain::actCardStatusPrintExecute()
{
    if (!Plugin)
        return;
    bool ok = false;
    PluginStatus status = PluginOk;
    CheckPlugin(Plugin->StatusPrint(GetPrinterState().Slots.Current, ok, status), status, "StatusPrint");
    if (!ok)
        Error(TranslateGlobalText(QStringLiteral("Can not perform memory card status print!")));
}

// Selects every row and reuses the download of selected items, fonts before pictures. The user's
// own selection is replaced in the process.
void TfrmMain::actCardDownloadAllExecute()
{
    TSlot* slot = CurrentSlot();
    if (!slot || !Plugin || !Items)
        return;
    // The question appears only when both earlier conditions hold, so a list with a single font
    // goes ahead without it. Rows are counted whether or not their fonts are already on the card.
    if (slot->PluginName.contains(QStringLiteral("SAT")) && lbFonts->count() > 1 &&
        GlobalTranslatedMessageBox(QStringLiteral("Printer's bidirectional support is not enabled. When downloading "
                                                  "more than one font at once we recommend using bidirectional "
                                                  "support. Are you sure you want to continue?"),
                                   QStringLiteral("Warning"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Cleared at the start so that an earlier stop does not cut this run short, and again at the
    // end so that this one does not affect the next.
    StopDownload = false;
    lbFonts->selectAll();
    DownloadSelectedFonts();
    // A stop during the fonts also skips the pictures.
    if (!StopDownload) {
        lbGraphics->selectAll();
        DownloadSelectedPictures();
    }
    StopDownload = false;
    // The downloads may have changed which items are on the card, and both card actions depend on
    // that.
    UpdateCardActions();
}
