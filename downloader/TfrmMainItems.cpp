// The Fonts and Pictures commands of the main window: add, delete,
// download, remove from the printer, edit and test print, the rules that
// enable them, the rows of the two lists and the information area. Fonts
// and pictures are one family of commands; TFamily holds what differs.
#include "downloader/TfrmMain.h"
#include "downloader/TfrmMainParts.h"

#include "LSuite/Common/MultLang.h"
#include "LSuite/Common/SysProc.h"
#include "downloader/CardItems.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/metafile/Metafile.h"
#include "platform/win/shell/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

struct TfrmMain::TFamily {
    int Kind;
    QListWidget* TfrmMain::*List;
    QListWidget* TfrmMain::*Other;
    const char* Word;
    const char* CannotRemove;
    const char* CannotDelete;
    const char* CannotDownload;
    PluginStatus (ICardPlugin::*GetMax)(int32_t&);
    PluginStatus (ICardPlugin::*RemoveSupported)(bool&);
    PluginStatus (ICardPlugin::*Supports)(bool&);
    PluginStatus (ICardItemCollection::*Find)(const std::u16string&, TCardItem&, PluginStatus&);
    PluginStatus (ICardItemCollection::*Delete)(const TCardItem&, bool&, PluginStatus&);
    PluginStatus (ICardItemCollection::*Edit)(TCardItem&, PluginStatus&);
    // Delete, Edit, Download, Download All, Test Print, Remove, Add.
    QAction* TfrmMain::*Actions[7];
    void (TfrmMain::*ShowInfo)(const TCardItem&);
    void (TfrmMain::*HidePreview)();
    // The other family's preview.
    QLabel* TfrmMain::*OtherPreview;
    const TFamily& (TfrmMain::*OtherFamily)() const;
};

namespace {

enum { ActDelete, ActEdit, ActDownload, ActDownloadAll, ActTestPrint, ActRemove, ActAdd };

using frm_main::Wide;

using frm_main::Error;

std::vector<int> SelectedRows(const QListWidget& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

using frm_main::THourGlass;

int32_t CurrentSlotIndex()
{
    return GetPrinterState().Slots.Current;
}

// The picture file read for the preview: metafiles through the metafile
// player, everything else through Qt's image readers. A null image when the
// file cannot be read.
QImage LoadPreview(const QString& file, QSize size)
{
    const QString extension = u'.' + QFileInfo(file).suffix().toUpper();
    if (extension != QStringLiteral(".WMF") && extension != QStringLiteral(".EMF")) {
        QImageReader reader(file);
        return reader.read();
    }
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192)
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    HDC dc = CreatePaintDeviceDC(&image);
    if (!dc)
        return {};
    const QByteArray path = QFile::encodeName(file);
    RECT rect{0, 0, size.width(), size.height()};
    bool played = false;
    if (extension == QStringLiteral(".EMF")) {
        if (HENHMETAFILE emf = GetEnhMetaFile(path.constData())) {
            played = PlayEnhMetaFile(dc, emf, &rect);
            DeleteEnhMetaFile(emf);
        }
    } else if (HMETAFILE wmf = LoadMetaFile(path.constData())) {
        played = PlayMetaFile(dc, wmf);
        DeleteMetaFile(wmf);
    }
    FlushPaintDeviceDC(dc);
    DeleteDC(dc);
    return played ? image : QImage();
}

} // namespace

QString RowShownText(const QModelIndex& row)
{
    const QString shown = row.data(RowShownNameRole).toString();
    return shown.isEmpty() ? row.data(Qt::DisplayRole).toString() : shown;
}

void SetRowItem(QListWidgetItem& row, const TCardItem& item)
{
    const QString text = ItemRowText(item);
    row.setText(text);
    if (ItemKind(item) == CardItemPicture) {
        row.setData(RowShownNameRole, ItemShownName(item));
        row.setToolTip(text);
    } else {
        row.setData(RowShownNameRole, QVariant());
        row.setToolTip(QString());
    }
}

const TfrmMain::TFamily& TfrmMain::Fonts() const
{
    static const TFamily family{CardItemFont,
                                &TfrmMain::lbFonts,
                                &TfrmMain::lbGraphics,
                                "Font",
                                "Can not remove font: %s!",
                                "Can not delete font: %s!",
                                "Can not download font: %s!",
                                &ICardPlugin::GetMaxFonts,
                                &ICardPlugin::GetFontRemoveSupported,
                                &ICardPlugin::GetSupportsFonts,
                                &ICardItemCollection::FindFont,
                                &ICardItemCollection::DeleteFont,
                                &ICardItemCollection::EditFont,
                                {&TfrmMain::actFontsDelete, &TfrmMain::actFontsEdit, &TfrmMain::actFontsDownload,
                                 &TfrmMain::actFontsDownloadAll, &TfrmMain::actFontsTestPrint,
                                 &TfrmMain::actFontsRemove, &TfrmMain::actFontsAdd},
                                &TfrmMain::ShowFontInfo,
                                &TfrmMain::HideFontSample,
                                &TfrmMain::imgPreview,
                                &TfrmMain::Pictures};
    return family;
}

const TfrmMain::TFamily& TfrmMain::Pictures() const
{
    static const TFamily family{CardItemPicture,
                                &TfrmMain::lbGraphics,
                                &TfrmMain::lbFonts,
                                "Picture",
                                "Can not remove picture: %s!",
                                "Can not delete picture: %s!",
                                "Can not download picture: %s!",
                                &ICardPlugin::GetMaxPictures,
                                &ICardPlugin::GetPictureRemoveSupported,
                                &ICardPlugin::GetSupportsPictures,
                                &ICardItemCollection::FindPicture,
                                &ICardItemCollection::DeletePicture,
                                &ICardItemCollection::EditPicture,
                                {&TfrmMain::actGraphicsDelete, &TfrmMain::actGraphicsEdit,
                                 &TfrmMain::actGraphicsDownload, &TfrmMain::actGraphicsDownloadAll,
                                 &TfrmMain::actGraphicsTestPrint, &TfrmMain::actGraphicsRemove,
                                 &TfrmMain::actGraphicsAdd},
                                &TfrmMain::ShowPictureInfo,
                                &TfrmMain::HidePicturePreview,
                                &TfrmMain::lblTestString,
                                &TfrmMain::Fonts};
    return family;
}

// ---------------------------------------------------------------- totals

void TfrmMain::AddToSelectedTotal(int32_t estimatedSize, int32_t dataSize)
{
    SelectedTotal += dataSize != 0 ? dataSize : estimatedSize;
    StatusPanels[2]->setText(StatusSizeText(2, SelectedTotal));
}

void TfrmMain::AddToDownloadedTotal(int32_t estimatedSize, int32_t dataSize)
{
    DownloadedTotal += dataSize != 0 ? dataSize : estimatedSize;
    StatusPanels[3]->setText(StatusSizeText(3, DownloadedTotal));
}

// ---------------------------------------------------------------- rows

TCardItem TfrmMain::ItemOfRow(const TFamily& f, int row)
{
    QListWidget* list = this->*f.List;
    if (!Items || row < 0 || row >= list->count())
        return nullptr;
    TCardItem item;
    PluginStatus status = PluginOk;
    CheckPlugin(((*Items).*f.Find)(Wide(list->item(row)->text()), item, status), "Find");
    return ItemKind(item) == f.Kind ? item : nullptr;
}

void TfrmMain::RepaintList(const TFamily& f)
{
    QListWidget* list = this->*f.List;
    const QIcon mark = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* entry = list->item(row);
        const TCardItem item = ItemOfRow(f, row);
        const bool selected = item && ItemSelected(item);
        const bool downloaded = item && ItemDownloaded(item);
        entry->setForeground(item && !selected ? QBrush(Qt::red) : list->palette().text());
        entry->setIcon(downloaded ? mark : QIcon());
        entry->setData(Qt::UserRole, downloaded);
    }
}

void TfrmMain::RepaintFontList()
{
    RepaintList(Fonts());
}

void TfrmMain::RepaintPictureList()
{
    RepaintList(Pictures());
}

void TfrmMain::SelectOnlyFont(int row)
{
    lbFonts->clearSelection();
    if (row >= 0 && row < lbFonts->count())
        lbFonts->item(row)->setSelected(true);
}

void TfrmMain::SelectOnlyPicture(int row)
{
    lbGraphics->clearSelection();
    if (row >= 0 && row < lbGraphics->count())
        lbGraphics->item(row)->setSelected(true);
}

int TfrmMain::FirstSelectedFont() const
{
    const std::vector<int> rows = SelectedRows(*lbFonts);
    return rows.empty() ? -1 : rows.front();
}

int TfrmMain::FirstSelectedPicture() const
{
    const std::vector<int> rows = SelectedRows(*lbGraphics);
    return rows.empty() ? -1 : rows.front();
}

// ---------------------------------------------------------------- commands

void TfrmMain::DownloadSelected(const TFamily& f)
{
    THourGlass wait;
    TSlot* slot = CurrentSlot();
    if (!Plugin || !Items || !slot)
        return;
    int32_t n = 0;
    for (const TCardItem& item : CollectionItems(*Items, f.Kind))
        if (ItemSelected(item) && ItemDownloaded(item))
            ++n;
    int32_t max = 0;
    CheckPlugin(((*Plugin).*f.GetMax)(max), "GetMax");
    std::shared_ptr<ICardSlot> pluginSlot;
    CheckPlugin(Plugin->GetSlot(pluginSlot), "GetSlot");
    bool tracked = false;
    if (pluginSlot)
        CheckPlugin(pluginSlot->GetCapacityTracked(tracked), "GetCapacityTracked");
    QListWidget* list = this->*f.List;
    for (int row : SelectedRows(*list)) {
        const TCardItem item = ItemOfRow(f, row);
        if (!item || !ItemSelected(item) || ItemDownloaded(item))
            continue;
        if (max <= n)
            continue;
        const int32_t estimated = ItemEstimatedSize(item);
        if (tracked && int64_t(estimated) + DownloadedTotal >= slot->CardSize) {
            Error(TranslateGlobalText(QStringLiteral("There is not enough free space on memory card to download!")));
            StopDownload = true;
            break;
        }
        bool ok = false;
        PluginStatus status = PluginOk;
        CheckPlugin(item->Download(CurrentSlotIndex(), ok, status), "Download");
        if (!ok) {
            Error(TranslateGlobalFormat(QString::fromLatin1(f.CannotDownload), {list->item(row)->text()}));
            break;
        }
        ++n;
        AddToDownloadedTotal(ItemEstimatedSize(item), ItemDataSize(item));
        StoreCard();
    }
    RepaintList(f);
    UpdateItemActions(f);
    UpdateCardActions();
    StoreCard();
}

void TfrmMain::DownloadSelectedFonts()
{
    DownloadSelected(Fonts());
}

void TfrmMain::DownloadSelectedPictures()
{
    DownloadSelected(Pictures());
}

void TfrmMain::actFontsDownloadExecute()
{
    DownloadSelectedFonts();
    for (int row : SelectedRows(*lbFonts)) {
        const TCardItem item = ItemOfRow(Fonts(), row);
        if (item && ItemSelected(item)) {
            ShowFontInfo(item);
            UpdateFontActions();
            UpdateCardActions();
            break;
        }
    }
}

// The list's Download All: every row of the list under the download rule.
void TfrmMain::actFontsDownloadAllExecute()
{
    lbFonts->selectAll();
    actFontsDownloadExecute();
}

void TfrmMain::actGraphicsDownloadAllExecute()
{
    lbGraphics->selectAll();
    actGraphicsDownloadExecute();
}

void TfrmMain::actGraphicsDownloadExecute()
{
    DownloadSelectedPictures();
    RefreshItemInfo();
}

void TfrmMain::AddItem(const TFamily& f)
{
    if (!Plugin || !Items)
        return;
    TCardItem item;
    int32_t index = -1;
    PluginStatus status = PluginOk;
    if (f.Kind == CardItemFont) {
        CheckPlugin(Items->SetTestString(Wide(Settings.TestString)), "SetTestString");
        CheckPlugin(Items->AddFont(item, index, status), status, "AddFont");
    } else {
        const QString folder = LastPictureFile.isEmpty() ? Settings.GraphicsPath : QFileInfo(LastPictureFile).absolutePath();
        CheckPlugin(Items->AddPicture(item, Wide(folder), index, status), status, "AddPicture");
    }
    if (index == -1 || ItemKind(item) != f.Kind)
        return;
    if (DesignerMode) {
        int32_t ignored = 0;
        CheckPlugin(item->NotifyDesigner(ignored), "NotifyDesigner");
    }
    QListWidget* list = this->*f.List;
    const QString text = ItemRowText(item);
    auto* row = new QListWidgetItem;
    SetRowItem(*row, item);
    list->addItem(row);
    (this->*f.Other)->clearSelection();
    list->clearSelection();
    list->item(list->count() - 1)->setSelected(true);
    if (f.Kind == CardItemPicture)
        LastPictureFile = text;
    AddToSelectedTotal(ItemEstimatedSize(item), ItemDataSize(item));
    if (f.Kind == CardItemPicture) {
        raise();
        activateWindow();
    }
    (this->*f.ShowInfo)(item);
    UpdateItemActions(f);
    UpdateCardActions();
    const QString word = TranslateGlobalText(QString::fromLatin1(f.Word));
    if (GlobalTranslatedMessageBox(
            TranslateGlobalFormat(QStringLiteral("%s has been added successfully. Do you wish to download it now?"),
                                  {word}),
            QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (f.Kind == CardItemFont)
            actFontsDownloadExecute();
        else
            actGraphicsDownloadExecute();
        StoreCard();
        return;
    }
    if (DesignerMode)
        GlobalTranslatedMessageBox(
            TranslateGlobalFormat(QStringLiteral("The Designer Test Print feature will not print the current %0:s. "
                                                 "First you must download the %0:s to the printer."),
                                  {word.toLower()}),
            QStringLiteral("Warning"), MB_OK | MB_ICONWARNING);
    StoreCard();
}

void TfrmMain::actFontsAddExecute()
{
    AddItem(Fonts());
}

void TfrmMain::actGraphicsAddExecute()
{
    AddItem(Pictures());
}

void TfrmMain::DeleteSelected(const TFamily& f)
{
    if (!Plugin || !Items)
        return;
    QListWidget* list = this->*f.List;
    const std::vector<int> rows = SelectedRows(*list);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const TCardItem item = ItemOfRow(f, *row);
        if (!item)
            continue;
        const QString text = list->item(*row)->text();
        if (ItemDownloaded(item)) {
            const int32_t dataSize = ItemDataSize(item);
            bool ok = false;
            PluginStatus status = PluginOk;
            CheckPlugin(item->Remove(CurrentSlotIndex(), ok, status), "Remove");
            if (!ok) {
                Error(TranslateGlobalFormat(QString::fromLatin1(f.CannotRemove), {text}));
                continue;
            }
            AddToDownloadedTotal(-ItemEstimatedSize(item), -dataSize);
        }
        const int32_t estimated = ItemEstimatedSize(item);
        bool ok = false;
        PluginStatus status = PluginOk;
        CheckPlugin(((*Items).*f.Delete)(item, ok, status), "Delete");
        if (!ok) {
            // The item is still on the card's list: its row and totals stay.
            Error(TranslateGlobalFormat(QString::fromLatin1(f.CannotDelete), {text}));
            StoreCard();
            continue;
        }
        delete list->takeItem(*row);
        AddToSelectedTotal(-estimated, -ItemDataSize(item));
        (this->*f.HidePreview)();
        UpdateItemActions(f);
        UpdateCardActions();
        StoreCard();
    }
}

void TfrmMain::actFontsDeleteExecute()
{
    DeleteSelected(Fonts());
}

void TfrmMain::actGraphicsDeleteExecute()
{
    DeleteSelected(Pictures());
}

void TfrmMain::RemoveSelected(const TFamily& f)
{
    if (!Plugin || !Items)
        return;
    QListWidget* list = this->*f.List;
    for (int row : SelectedRows(*list)) {
        const TCardItem item = ItemOfRow(f, row);
        if (!item || !ItemDownloaded(item))
            continue;
        const int32_t dataSize = ItemDataSize(item);
        bool ok = false;
        PluginStatus status = PluginOk;
        CheckPlugin(item->Remove(CurrentSlotIndex(), ok, status), "Remove");
        if (!ok) {
            Error(TranslateGlobalFormat(QString::fromLatin1(f.CannotRemove), {list->item(row)->text()}));
            continue;
        }
        AddToDownloadedTotal(-ItemEstimatedSize(item), -dataSize);
        if (DesignerMode) {
            int32_t ignored = 0;
            CheckPlugin(item->NotifyDesigner(ignored), "NotifyDesigner");
        }
        StoreCard();
    }
    RepaintList(f);
    RefreshItemInfo();
    UpdateItemActions(f);
    UpdateCardActions();
    StoreCard();
}

void TfrmMain::actFontsRemoveExecute()
{
    RemoveSelected(Fonts());
}

void TfrmMain::actGraphicsRemoveExecute()
{
    RemoveSelected(Pictures());
}

void TfrmMain::EditItem(const TFamily& f)
{
    QListWidget* list = this->*f.List;
    const std::vector<int> rows = SelectedRows(*list);
    TCardItem item = rows.empty() ? nullptr : ItemOfRow(f, rows.front());
    if (item && Items && ItemSelected(item) && !ItemDownloaded(item)) {
        if (f.Kind == CardItemFont)
            CheckPlugin(Items->SetTestString(Wide(Settings.TestString)), "SetTestString");
        const int32_t kept = ItemEstimatedSize(item);
        TCardItem edited = item;
        PluginStatus status = PluginOk;
        CheckPlugin(((*Items).*f.Edit)(edited, status), "Edit");
        // A plug-in that hands back no item (or one of the other kind) left
        // the item as it was.
        if (ItemKind(edited) == f.Kind)
            item = edited;
        AddToSelectedTotal(-kept, -kept);
        const int32_t estimated = ItemEstimatedSize(item);
        AddToSelectedTotal(estimated, estimated);
        SetRowItem(*list->item(rows.front()), item);
        list->clearSelection();
        list->item(rows.front())->setSelected(true);
        (this->*f.ShowInfo)(item);
        UpdateItemActions(f);
        if (f.Kind == CardItemFont)
            UpdateCardActions();
    }
    StoreCard();
}

void TfrmMain::actFontsEditExecute()
{
    EditItem(Fonts());
}

void TfrmMain::actGraphicsEditExecute()
{
    EditItem(Pictures());
}

void TfrmMain::TestPrintSelected(const TFamily& f)
{
    QListWidget* list = this->*f.List;
    for (int row : SelectedRows(*list)) {
        const TCardItem item = ItemOfRow(f, row);
        if (!item || !ItemSelected(item) || !ItemDownloaded(item))
            continue;
        if (f.Kind == CardItemFont)
            CheckPlugin(static_cast<IFontItem*>(item.get())->SetTestString(Wide(Settings.TestString)),
                        "SetTestString");
        bool ok = false;
        PluginStatus status = PluginOk;
        CheckPlugin(item->TestPrint(CurrentSlotIndex(), ok, status), "TestPrint");
        if (!ok) {
            StatusMessage->clear();
            StatusMessage->hide();
            Error(TranslateGlobalFormat(QStringLiteral("Can not test print: %s!"), {list->item(row)->text()}));
            continue;
        }
        // Said where it went: the printer and the card slot it printed from.
        const TSlots& slots = GetPrinterState().Slots;
        const int slot = slots.Current;
        QString slotName = slot >= 0 && slot < MaxCardSlots ? slots.Slots[size_t(slot)].SlotName : QString();
        if (slotName.isEmpty())
            slotName = QString::number(slot + 1);
        const QString text = TranslateGlobalFormat(QStringLiteral("Test page of %s printed on %s, slot %s."),
                                                   {list->item(row)->text(), CurrentPrinterName(), slotName});
        StatusMessage->setText(text);
        StatusMessage->setToolTip(text);
        StatusMessage->show();
    }
}

void TfrmMain::actFontsTestPrintExecute()
{
    TestPrintSelected(Fonts());
}

void TfrmMain::actGraphicsTestPrintExecute()
{
    TestPrintSelected(Pictures());
}

void TfrmMain::lbFontsClick()
{
    UpdateFontActions();
    const int row = FirstSelectedFont();
    if (row >= 0)
        ShowFontInfo(ItemOfRow(Fonts(), row));
}

void TfrmMain::lbGraphics2Click()
{
    UpdatePictureActions();
    const int row = FirstSelectedPicture();
    if (row >= 0)
        ShowPictureInfo(ItemOfRow(Pictures(), row));
}

// ---------------------------------------------------------------- action rules

void TfrmMain::UpdateItemActions(const TFamily& f)
{
    QListWidget* list = this->*f.List;
    QListWidget* other = this->*f.Other;
    auto action = [this](const TFamily& family, int which) { return this->*family.Actions[which]; };
    if (!Plugin || !Items) {
        for (int which : {ActDelete, ActEdit, ActDownload, ActDownloadAll, ActAdd, ActTestPrint, ActRemove})
            action(f, which)->setEnabled(false);
        actCardDownloadAll->setEnabled(false);
        return;
    }
    int32_t downloaded = 0;
    bool testPrint = false, editOk = false, notDownloaded = true;
    std::vector<QString> selectedTexts;
    for (int row : SelectedRows(*list))
        selectedTexts.push_back(list->item(row)->text());
    for (const TCardItem& item : CollectionItems(*Items, f.Kind)) {
        const bool isDownloaded = ItemDownloaded(item);
        if (isDownloaded)
            ++downloaded;
        if (std::find(selectedTexts.begin(), selectedTexts.end(), ItemRowText(item)) == selectedTexts.end())
            continue;
        testPrint = isDownloaded;
        editOk = !isDownloaded && ItemSelected(item);
        notDownloaded = !isDownloaded;
    }
    const bool one = list->count() > 0 && selectedTexts.size() == 1 && editOk;
    const bool any = list->count() > 0 && !selectedTexts.empty();
    bool removeSupported = false, supports = false;
    int32_t max = 0;
    CheckPlugin(((*Plugin).*f.RemoveSupported)(removeSupported), "RemoveSupported");
    CheckPlugin(((*Plugin).*f.Supports)(supports), "Supports");
    CheckPlugin(((*Plugin).*f.GetMax)(max), "GetMax");
    action(f, ActTestPrint)->setEnabled(testPrint);
    action(f, ActRemove)->setEnabled(testPrint && removeSupported);
    action(f, ActDelete)->setEnabled(any && (notDownloaded || removeSupported));
    action(f, ActEdit)->setEnabled(one);
    action(f, ActDownload)->setEnabled(one && downloaded < max);
    action(f, ActDownloadAll)->setEnabled(one && downloaded < max);
    action(f, ActAdd)->setEnabled(supports && !pnlMain->isHidden());
    // The selection is in one list at a time: the list that holds it takes
    // the commands from the other.
    if (any || other->selectedItems().isEmpty()) {
        const TFamily& o = (this->*f.OtherFamily)();
        for (int which : {ActDelete, ActEdit, ActDownload, ActDownloadAll, ActTestPrint, ActRemove})
            action(o, which)->setEnabled(false);
        (this->*f.OtherPreview)->hide();
        other->blockSignals(true);
        other->clearSelection();
        other->blockSignals(false);
    }
    actCardDownloadAll->setEnabled(actFontsDownloadAll->isEnabled() || actGraphicsDownloadAll->isEnabled());
}

void TfrmMain::UpdateFontActions()
{
    UpdateItemActions(Fonts());
}

void TfrmMain::UpdatePictureActions()
{
    UpdateItemActions(Pictures());
}

// ---------------------------------------------------------------- information area

void TfrmMain::HideInfoLabels()
{
    for (QLabel* label : {lblInformation, lblEstimatedSize, lblWidth, lblHeight, lblID})
        label->hide();
}

void TfrmMain::ShowInfoLabels()
{
    for (QLabel* label : {lblInformation, lblEstimatedSize, lblWidth, lblHeight, lblID})
        label->show();
}

void TfrmMain::HideFontSample()
{
    lblTestString->hide();
    HideInfoLabels();
}

void TfrmMain::ShowFontSample()
{
    lblTestString->show();
    ShowInfoLabels();
}

void TfrmMain::HidePicturePreview()
{
    imgPreview->hide();
    HideInfoLabels();
}

void TfrmMain::ShowPicturePreview()
{
    imgPreview->show();
    ShowInfoLabels();
}

void TfrmMain::ShowItemSizes(int32_t widthDots, int32_t heightDots)
{
    const QString dots = TranslateGlobalText(QStringLiteral("%d dots"));
    lblHeight->setText(TranslateGlobalText(QStringLiteral("Height")) + QStringLiteral(": ") +
                       QString(dots).replace(QStringLiteral("%d"), QString::number(heightDots)));
    lblWidth->setText(TranslateGlobalText(QStringLiteral("Width")) + QStringLiteral(": ") +
                      QString(dots).replace(QStringLiteral("%d"), QString::number(widthDots)));
}

// The ID line one line below the height line, or in the width line's place
// when the width line is empty.
void TfrmMain::PlaceIdLine(int32_t id)
{
    lblID->setText(QStringLiteral("ID:") + QStringLiteral(" %1").arg(id));
    const int top = lblWidth->text().isEmpty() ? lblWidth->y() : lblHeight->y() + (lblHeight->y() - lblWidth->y());
    lblID->move(lblID->x(), top);
    lblID->show();
}

static QString EstimatedSizeText(int32_t bytes)
{
    return TranslateGlobalText(QStringLiteral("Estimated size")) + QStringLiteral(": ") +
           TranslateGlobalText(QStringLiteral("%d bytes")).replace(QStringLiteral("%d"), QString::number(bytes));
}

void TfrmMain::ShowFontInfo(const TCardItem& item)
{
    if (ItemKind(item) != CardItemFont) {
        HideFontSample();
        return;
    }
    auto* font = static_cast<IFontItem*>(item.get());
    imgPreview->hide();
    ShowFontSample();
    std::u16string face, styles, file;
    int32_t size = 0;
    CheckPlugin(font->GetFontName(face), "GetFontName");
    CheckPlugin(font->GetFontStyle(styles), "GetFontStyle");
    CheckPlugin(font->GetFontFile(file), "GetFontFile");
    QFont sample(QString::fromStdU16String(face));
    const vcl::TFontStyles style = FontStylesFromText(QString::fromStdU16String(styles));
    sample.setBold(style & vcl::fsBold);
    sample.setItalic(style & vcl::fsItalic);
    sample.setUnderline(style & vcl::fsUnderline);
    sample.setStrikeOut(style & vcl::fsStrikeOut);
    const QString fontFile = QString::fromStdU16String(file);
    if (!fontFile.isEmpty() && QFileInfo::exists(fontFile)) {
        sample.setPointSize(16);
        lblHeight->clear();
        lblWidth->clear();
    } else {
        CheckPlugin(font->GetFontSize(size), "GetFontSize");
        sample.setPointSize(std::clamp(size, 1, 1000));
        ShowItemSizes(ItemWidthDots(item), ItemHeightDots(item));
    }
    lblTestString->setFont(sample);
    lblTestString->setText(Settings.TestString);
    lblEstimatedSize->setText(EstimatedSizeText(ItemEstimatedSize(item)));
    if (ItemDownloaded(item))
        PlaceIdLine(ItemId(item));
    else
        lblID->hide();
}

void TfrmMain::ShowPictureInfo(const TCardItem& item)
{
    if (ItemKind(item) != CardItemPicture) {
        HidePicturePreview();
        return;
    }
    ShowPicturePreview();
    const int areaHeight = sbInfo->height();
    int width = std::clamp(ItemWidthDots(item), 0, 1 << 15);
    int height = std::clamp(ItemHeightDots(item), 0, 1 << 15);
    const QImage image = LoadPreview(ItemRowText(item), QSize(width, height));
    imgPreview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    const int limit = int(std::lround(0.8 * areaHeight));
    if (height > limit && height > 0) {
        width = int(std::lround(double(width) * limit / height));
        height = limit;
    }
    imgPreview->resize(width, height);
    const int32_t dataSize = ItemDataSize(item);
    ShowItemSizes(ItemWidthDots(item), ItemHeightDots(item));
    if (ItemDownloaded(item) && dataSize > 0) {
        lblEstimatedSize->setText(EstimatedSizeText(dataSize));
        PlaceIdLine(ItemId(item));
    } else {
        lblEstimatedSize->setText(EstimatedSizeText(ItemEstimatedSize(item)));
        lblID->hide();
    }
}

void TfrmMain::RefreshItemInfo()
{
    const int font = FirstSelectedFont();
    if (font >= 0) {
        const TCardItem item = ItemOfRow(Fonts(), font);
        if (item && ItemSelected(item)) {
            ShowFontInfo(item);
            UpdateFontActions();
            UpdateCardActions();
            return;
        }
    }
    const int picture = FirstSelectedPicture();
    if (picture >= 0) {
        const TCardItem item = ItemOfRow(Pictures(), picture);
        if (item && ItemSelected(item)) {
            ShowPictureInfo(item);
            UpdatePictureActions();
        }
    }
}
