/*
 * Keeps the entries and selection of list boxes and combo boxes in the objects themselves and
 * shows them in Qt widgets. Items and the selection hold the truth: they can be filled before a
 * widget exists, and each change made by the program ends in SyncWidget, which builds the widget's
 * rows anew. Changes by the user come back through Qt signals, which update the stored state first
 * and then notify. The flag Syncing separates the two ways, so that a rebuild is not taken for
 * input. Searching and sorting work on the narrow texts.
 */
#include "platform/framework/TListBox.h"

#include "platform/win/codepage/CodePage.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>

namespace {

// Rows as tall as what their text draws. The marks above capitals (the dots
// of Ö, the ring of Å) and the glyphs of a face that stands in for another
// script reach beyond the face's ascent and descent, which alone set the
// height of a row: such a row would cut them. Every row has room for the
// face's marked capitals and its descenders, so that the rows are of one
// height, and for what its own text draws beyond them. The text is centred
// in its row, so the row gets the same room above and below its line.
class TFullHeightRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem shown = option;
        // Fills in the text and font of this very row; the option passed in carries only the
        // view's general settings.
        initStyleOption(&shown, index);
        const QFontMetrics metrics(shown.font);
        const QRect ink = metrics.tightBoundingRect(shown.text) |
                          metrics.tightBoundingRect(QStringLiteral("\u00C5\u00C9\u00D6\u00C7gjy"));
        // The ink is measured from the base line, with negative values above it, and bottom() is
        // the last row inside, hence the + 1. With ascent 12, descent 3 and ink from -15 to 4, 3
        // pixels are missing above and 2 below; the larger one counts on both sides, so the row is
        // at least 15 + 6 + 2 = 23 high.
        const int beyond = std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
        size.setHeight(std::max(size.height(), metrics.height() + 2 * beyond + 2));
        return size;
    }
};

// With exact the lengths must be equal, so the loop compares whole texts; otherwise text may go on
// after the prefix, and an empty prefix matches everything.
bool StartsWithNoCase(const std::string& text, const std::string& prefix, bool exact)
{
    if (exact ? text.size() != prefix.size() : text.size() < prefix.size())
        return false;
    // Compares byte by byte. The cast is needed because tolower is undefined for negative values,
    // which a plain char above 127 can have.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The first entry after startIndex (wrapping round) that matches text.
template <class Items>
int FindIn(const Items& items, const char* text, int startIndex, bool exact)
{
    // Looks at each entry once, the one at startIndex last. With 3 entries and startIndex 1 the
    // order is 2, 0, 1. Thus repeated calls with the last result walk through all matches, and a
    // single match is found again.
    const int count = int(items.size());
    if (count == 0 || !text)
        return -1;
    // A startIndex out of range, such as -1, starts at entry 0. For the last entry start equals
    // count, which the remainder below turns into 0.
    const int start = startIndex < 0 || startIndex >= count ? 0 : startIndex + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        if (StartsWithNoCase(items[size_t(i)].Text, text, exact))
            return i;
    }
    return -1;
}

// The position before the first entry that is not less than text, so a duplicate goes before its
// equals: "b" goes to 1 in "a", "b", "c". The comparison is by bytes and heeds case, unlike the
// search. It relies on the entries being in order already.
template <class Items>
int SortedPosition(const Items& items, const std::string& text)
{
    int i = 0;
    while (i < int(items.size()) && items[size_t(i)].Text < text)
        ++i;
    return i;
}

} // namespace

// ---------------------------------------------------------------- TListBoxData

void TListBoxData::SelectString(const std::string& text)
{
    // Takes the first entry that is equal, case included. If there is none, the selection stays as
    // it was.
    for (int i = 0; i < Count(); ++i)
        if (Strings[size_t(i)] == text) {
            Select(i);
            return;
        }
}

void TListBoxData::Select(int index)
{
    // Replaces the whole selection; an index out of range, such as -1, leaves nothing selected.
    SelIndices.clear();
    if (index >= 0 && index < Count())
        SelIndices.push_back(index);
}

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(TWindow* parent, int id, int x, int y, int w, int h) : TControl(parent, id, nullptr, x, y, w, h)
{
    TransferEnabled = true;
}

TListBox::~TListBox()
{
    // The widget's connections use this object, so the window must end while Items still exists.
    Destroy();
}

// The buffer must be a TListBoxData. Its size is the answer for every direction, so a direction
// other than get or set just asks for the size. Only the narrow texts travel; entries set from a
// buffer have no wide text.
UINT TListBox::Transfer(void* buffer, TTransferDirection direction)
{
    auto* data = static_cast<TListBoxData*>(buffer);
    if (direction == tdGetData) {
        data->Clear();
        for (size_t i = 0; i < Items.size(); ++i)
            data->AddStringItem(Items[i].Text, Items[i].Data, Items[i].Selected);
    } else if (direction == tdSetData) {
        Items.clear();
        for (int i = 0; i < data->Count(); ++i) {
            // ItemDatas may be shorter than Strings; entries beyond its end get 0.
            TItem item{data->Strings[size_t(i)], i < int(data->ItemDatas.size()) ? data->ItemDatas[size_t(i)] : 0,
                       false};
            Items.push_back(item);
        }
        const bool multi = (Attr.Style & LBS_MULTIPLESEL) != 0;
        // Indices out of range are skipped. In a single-selection list each valid index clears the
        // ones before it, so the last one wins: 1 and 4 leave only 4 selected.
        for (int index : data->SelIndices) {
            if (index < 0 || index >= GetCount())
                continue;
            if (!multi)
                for (auto& item : Items)
                    item.Selected = false;
            Items[size_t(index)].Selected = true;
        }
        SyncWidget();
    }
    return sizeof(TListBoxData);
}

// Does not check index, which must lie between 0 and the count; the callers see to that. The
// selection is kept in the entries, so it moves along with them.
int TListBox::InsertAt(const char* text, int index)
{
    TItem item{text ? text : "", 0, false};
    Items.insert(Items.begin() + index, item);
    SyncWidget();
    return index;
}

// With LBS_SORT the entry goes to its sorted place, otherwise to the end; the result tells where
// it landed.
int TListBox::AddString(const char* text)
{
    const int index = (Attr.Style & LBS_SORT) ? SortedPosition(Items, text ? text : "") : GetCount();
    return InsertAt(text, index);
}

// Appends without regard to LBS_SORT. The wide text is only for showing, while searching and
// reading back use the narrow one. InsertAt has already built the row from the narrow text, so a
// second sync is needed to show the wide one.
int TListBox::AddStringW(const std::u16string& text)
{
    const int index = InsertAt(WideToAnsi(text).c_str(), GetCount());
    Items[size_t(index)].Wide = text;
    SyncWidget();
    return index;
}

// The index -1 means the end. The place given is used even in a sorted list, so a caller can break
// the order that AddString relies on.
int TListBox::InsertString(const char* text, int index)
{
    if (index == -1)
        index = GetCount();
    if (index < 0 || index > GetCount())
        return LB_ERR;
    return InsertAt(text, index);
}

// Answers the number of entries left, not the index.
int TListBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return LB_ERR;
    Items.erase(Items.begin() + index);
    SyncWidget();
    return GetCount();
}

void TListBox::ClearList()
{
    Items.clear();
    SyncWidget();
}

std::string TListBox::GetString(int index) const
{
    return index >= 0 && index < GetCount() ? Items[size_t(index)].Text : std::string();
}

// The buffer needs room for GetStringLen(index) + 1 bytes, as its size is not known here. The
// result leaves out the terminating zero.
int TListBox::GetString(char* buffer, int index) const
{
    if (!buffer || index < 0 || index >= GetCount())
        return LB_ERR;
    const std::string& text = Items[size_t(index)].Text;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return int(text.size());
}

int TListBox::GetStringLen(int index) const
{
    return index >= 0 && index < GetCount() ? int(Items[size_t(index)].Text.size()) : LB_ERR;
}

int TListBox::FindString(const char* text, int startIndex) const
{
    return FindIn(Items, text, startIndex, false);
}

int TListBox::FindExactString(const char* text, int startIndex) const
{
    return FindIn(Items, text, startIndex, true);
}

// A bad index gives LB_ERR widened to 64 bits, which cannot be told from an entry that holds that
// same value.
uint64_t TListBox::GetItemData(int index) const
{
    return index >= 0 && index < GetCount() ? Items[size_t(index)].Data : uint64_t(LB_ERR);
}

int TListBox::SetItemData(int index, uint64_t data)
{
    if (index < 0 || index >= GetCount())
        return LB_ERR;
    Items[size_t(index)].Data = data;
    return 0;
}

// In a multiple-selection list this is the first selected entry; GetSelIndexes gives them all.
int TListBox::GetSelIndex() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (Items[size_t(i)].Selected)
            return i;
    return LB_ERR;
}

int TListBox::SetSelIndex(int index)
{
    if (index < -1 || index >= GetCount())
        return LB_ERR;
    // Clears all the other entries too, also in a multiple-selection list; -1 matches no entry and
    // so clears the whole selection.
    for (int i = 0; i < GetCount(); ++i)
        Items[size_t(i)].Selected = i == index;
    SyncWidget();
    return index;
}

int TListBox::SetSelString(const char* text, int startIndex)
{
    // Takes the first entry that begins with text, in any case, searching from after startIndex.
    // Without a match the selection stays.
    const int index = FindString(text, startIndex);
    if (index < 0)
        return LB_ERR;
    return SetSelIndex(index);
}

std::string TListBox::GetSelString() const
{
    // With nothing selected the index is out of range for GetString, which answers an empty text.
    return GetString(GetSelIndex());
}

std::vector<int> TListBox::GetSelIndexes() const
{
    std::vector<int> indexes;
    for (int i = 0; i < GetCount(); ++i)
        if (Items[size_t(i)].Selected)
            indexes.push_back(i);
    return indexes;
}

int TListBox::SetSel(int index, bool select)
{
    if (index < -1 || index >= GetCount())
        return LB_ERR;
    if (!(Attr.Style & LBS_MULTIPLESEL))
        return SetSelIndex(select ? index : -1) == LB_ERR ? LB_ERR : 0;
    // In a multiple-selection list -1 stands for every entry; any other index leaves the rest as
    // they are.
    for (int i = 0; i < GetCount(); ++i)
        if (index == -1 || i == index)
            Items[size_t(i)].Selected = select;
    SyncWidget();
    return 0;
}

void TListBox::PerformCreate()
{
    auto* list = new QListWidget(ControlParentWidget());
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
    list->setItemDelegate(new TFullHeightRows(list));
    list->setSelectionMode((Attr.Style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                           : QAbstractItemView::SingleSelection);
    // With the list as the context the connection ends when the widget does. The flags are copied
    // before Notify, so a handler that asks for the selection gets the new one.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, list] {
        if (Syncing)
            return;
        for (int i = 0; i < GetCount() && i < list->count(); ++i)
            Items[size_t(i)].Selected = list->item(i)->isSelected();
        Notify(LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { Notify(LBN_DBLCLK); });
    AttachControl(list);
    // Entries added before the widget existed appear now.
    SyncWidget();
}

// Does nothing without a widget. Rebuilds all rows, so adding 100 entries one by one to a live
// list builds 1 + 2 + ... + 100 = 5050 rows; a Transfer of all of them builds 100.
void TListBox::SyncWidget()
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (!list)
        return;
    // Clearing and selecting rows raises the selection signal. Unless it were ignored, the handler
    // would write the half-built widget's state back into Items and notify of a change the user
    // did not make.
    Syncing = true;
    list->clear();
    for (const TItem& item : Items) {
        // Making the row with list as its parent also appends it; selecting has an effect only
        // once the row is in a list.
        auto* row = new QListWidgetItem(
            item.Wide.empty() ? AnsiToQString(item.Text) : QString::fromStdU16String(item.Wide), list);
        row->setSelected(item.Selected);
    }
    Syncing = false;
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, UINT textLimit)
    : TControl(parent, id, nullptr, x, y, w, h), TextLimit(textLimit)
{
    // Added to the style bits that the base class has set, not put in their place.
    Attr.Style |= style;
    TransferEnabled = true;
}

TComboBox::~TComboBox()
{
    Destroy();
}

UINT TComboBox::Transfer(void* buffer, TTransferDirection direction)
{
    auto* data = static_cast<TComboBoxData*>(buffer);
    if (direction == tdGetData) {
        data->Clear();
        for (size_t i = 0; i < Items.size(); ++i)
            data->AddStringItem(Items[i].Text, Items[i].Data, int(i) == SelIndex);
    } else if (direction == tdSetData) {
        Items.clear();
        for (int i = 0; i < data->Count(); ++i)
            Items.push_back(TItem{data->GetStrings()[size_t(i)], data->GetItemData(i)});
        // Selection and edit text come from the buffer apart from each other, since an edit text
        // need not be one of the entries.
        SelIndex = data->GetSelIndex();
        EditText = data->GetSelection();
        SyncWidget();
    }
    return sizeof(TComboBoxData);
}

int TComboBox::AddString(const char* text)
{
    const int index = (Attr.Style & CBS_SORT) ? SortedPosition(Items, text ? text : "") : GetCount();
    return InsertString(text, index);
}

int TComboBox::InsertString(const char* text, int index)
{
    if (index == -1)
        index = GetCount();
    if (index < 0 || index > GetCount())
        return CB_ERR;
    Items.insert(Items.begin() + index, TItem{text ? text : "", 0});
    // Keeps the same entry selected: with 2 selected, inserting at 1 or at 2 makes it 3. With
    // nothing selected SelIndex is -1, which is below any valid index, and stays.
    if (SelIndex >= index)
        ++SelIndex;
    SyncWidget();
    return index;
}

int TComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    Items.erase(Items.begin() + index);
    // Deleting the selected entry leaves none selected; deleting one before it moves the index
    // down, so 2 becomes 1 when entry 0 goes.
    if (SelIndex == index)
        SelIndex = -1;
    else if (SelIndex > index)
        --SelIndex;
    SyncWidget();
    return GetCount();
}

void TComboBox::ClearList()
{
    Items.clear();
    SelIndex = -1;
    SyncWidget();
}

std::string TComboBox::GetString(int index) const
{
    return index >= 0 && index < GetCount() ? Items[size_t(index)].Text : std::string();
}

int TComboBox::GetStringLen(int index) const
{
    return index >= 0 && index < GetCount() ? int(Items[size_t(index)].Text.size()) : CB_ERR;
}

int TComboBox::FindString(const char* text, int startIndex) const
{
    return FindIn(Items, text, startIndex, false);
}

int TComboBox::FindExactString(const char* text, int startIndex) const
{
    return FindIn(Items, text, startIndex, true);
}

uint64_t TComboBox::GetItemData(int index) const
{
    return index >= 0 && index < GetCount() ? Items[size_t(index)].Data : uint64_t(CB_ERR);
}

int TComboBox::SetItemData(int index, uint64_t data)
{
    if (index < 0 || index >= GetCount())
        return CB_ERR;
    Items[size_t(index)].Data = data;
    return 0;
}

int TComboBox::SetSelIndex(int index)
{
    if (index < -1 || index >= GetCount())
        return CB_ERR;
    SelIndex = index;
    // The edit text follows the selection, so selecting nothing (-1) also empties it.
    EditText = index >= 0 ? Items[size_t(index)].Text : std::string();
    SyncWidget();
    return index;
}

int TComboBox::SetSelString(const char* text, int startIndex)
{
    const int index = FindString(text, startIndex);
    return index < 0 ? CB_ERR : SetSelIndex(index);
}

std::string TComboBox::GetText() const
{
    // The lowest two bits hold the kind of combo box as a number and not as flags: CBS_DROPDOWN is
    // 2 and CBS_DROPDOWNLIST is 3, so testing the bit alone would take a list for an editable box.
    // Only the editable kind can hold a text that is not an entry.
    if ((Attr.Style & 0x3) == CBS_DROPDOWN)
        return EditText;
    return GetString(SelIndex);
}

void TComboBox::SetText(const char* text)
{
    const std::string t = text ? text : "";
    // The match ignores case and the entry's spelling wins: setting "abc" when there is an entry
    // "ABC" gives "ABC". A box that is not editable loses its selection when nothing matches, as
    // the index is then -1.
    const int index = FindExactString(t.c_str());
    if (index >= 0 || (Attr.Style & 0x3) != CBS_DROPDOWN) {
        SetSelIndex(index);
        return;
    }
    SelIndex = -1;
    // TextLimit counts the terminating zero, so a limit of 5 keeps 4 bytes and "hello" becomes
    // "hell"; 0 means no limit.
    EditText = TextLimit > 0 && t.size() >= TextLimit ? t.substr(0, TextLimit - 1) : t;
    SyncWidget();
}

void TComboBox::PerformCreate()
{
    auto* combo = new QComboBox(ControlParentWidget());
    const bool editable = (Attr.Style & 0x3) == CBS_DROPDOWN;
    combo->setEditable(editable);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo](int index) {
        // Ignores the index changes that SyncWidget itself causes. Otherwise SelIndex is stored
        // before Notify, so that a handler reads the new selection.
        if (Syncing)
            return;
        SelIndex = index;
        EditText = combo->currentText().isEmpty() ? std::string() : GetString(index);
        Notify(CBN_SELCHANGE);
    });
    if (editable) {
        // One less than TextLimit, the same rule that SetText applies, here for typed text.
        if (TextLimit > 0)
            combo->lineEdit()->setMaxLength(int(TextLimit) - 1);
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [this](const QString& text) {
            if (Syncing)
                return;
            EditText = QStringToAnsi(text);
            Notify(CBN_EDITCHANGE);
        });
    }
    AttachControl(combo);
    SyncWidget();
}

// Brings the widget in line with Items, SelIndex and EditText; without a widget it does nothing,
// and PerformCreate catches up later.
void TComboBox::SyncWidget()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (!combo)
        return;
    Syncing = true;
    combo->clear();
    for (const TItem& item : Items)
        combo->addItem(AnsiToQString(item.Text));
    // Must follow the adding of the entries: Qt selects the first entry added to an empty box that
    // is not editable, and this puts back the stored selection, or none for -1.
    combo->setCurrentIndex(SelIndex);
    // Comes last, because choosing an index writes that entry's text into the edit line and would
    // overwrite a text the user or SetText had put there.
    if (combo->isEditable())
        combo->setEditText(AnsiToQString(EditText));
    Syncing = false;
}
