/*
 * Reads and sets the properties of card items that may be fonts or pictures. ItemKind decides what
 * an item is, Font and Picture turn that into a typed pointer or null, and the accessors call the
 * member of whichever is not null. An item that is neither gives an empty text, zero or false, and
 * setting a value on it does nothing. CollectionItems uses the same test to filter a whole
 * collection.
 */
#include "downloader/CardItems.h"

#include "downloader/TfrmMain.h"

#include <algorithm>

namespace {

// The static_cast relies on ItemKind having confirmed the interface with a dynamic_cast. An empty
// item gives null, since its kind is -1.
IFontItem* Font(const TCardItem& item)
{
    return ItemKind(item) == CardItemFont ? static_cast<IFontItem*>(item.get()) : nullptr;
}

IPictureItem* Picture(const TCardItem& item)
{
    return ItemKind(item) == CardItemPicture ? static_cast<IPictureItem*>(item.get()) : nullptr;
}

QString FromWide(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Calls the font or the picture member of the same meaning.
template <class T, class F, class P>
T Either(const TCardItem& item, const char* operation, F font, P picture)
{
    // Value-initialised, so an item of neither kind answers 0 or false. The kind is asked from the
    // plug-in again on every call, and twice for a picture.
    T value{};
    if (IFontItem* f = Font(item))
        CheckPlugin((f->*font)(value), operation);
    else if (IPictureItem* p = Picture(item))
        CheckPlugin((p->*picture)(value), operation);
    return value;
}

} // namespace

int ItemKind(const TCardItem& item)
{
    if (!item)
        return -1;
    // The announced kind alone is not enough: an item that claims to be a font without offering
    // IFontItem answers -1, which keeps the casts in Font and Picture valid.
    int32_t kind = -1;
    CheckPlugin(item->GetKind(kind), "GetKind");
    if (kind == CardItemFont && dynamic_cast<IFontItem*>(item.get()))
        return CardItemFont;
    if (kind == CardItemPicture && dynamic_cast<IPictureItem*>(item.get()))
        return CardItemPicture;
    return -1;
}

QString ItemRowText(const TCardItem& item)
{
    std::u16string text;
    if (IFontItem* f = Font(item))
        CheckPlugin(f->GetName(text), "GetName");
    else if (IPictureItem* p = Picture(item))
        CheckPlugin(p->GetFileName(text), "GetFileName");
    return FromWide(text);
}

// Asks the item's common interface, so it needs no known kind, unlike ItemRowText.
QString ItemName(const TCardItem& item)
{
    std::u16string text;
    if (item)
        CheckPlugin(item->GetName(text), "GetName");
    return FromWide(text);
}

QString ItemShownName(const TCardItem& item)
{
    const QString row = ItemRowText(item);
    if (!Picture(item))
        return row;
    // A file "pics/logo.bmp" shows as "logo.bmp". Without a separator both searches answer -1, and
    // adding 1 keeps the whole text.
    const QString name = ItemName(item);
    if (!name.isEmpty())
        return name;
    // The file's own name, whichever separator its folders use.
    return row.mid(std::max(row.lastIndexOf(u'/'), row.lastIndexOf(u'\\')) + 1);
}

int32_t ItemEstimatedSize(const TCardItem& item)
{
    return Either<int32_t>(item, "GetEstimatedSize", &IFontItem::GetEstimatedSize, &IPictureItem::GetEstimatedSize);
}

int32_t ItemDataSize(const TCardItem& item)
{
    return Either<int32_t>(item, "GetDataSize", &IFontItem::GetDataSize, &IPictureItem::GetDataSize);
}

bool ItemDownloaded(const TCardItem& item)
{
    return Either<bool>(item, "GetDownloaded", &IFontItem::GetDownloaded, &IPictureItem::GetDownloaded);
}

int32_t ItemId(const TCardItem& item)
{
    return Either<int32_t>(item, "GetID", &IFontItem::GetID, &IPictureItem::GetID);
}

int32_t ItemWidthDots(const TCardItem& item)
{
    return Either<int32_t>(item, "GetWidthDots", &IFontItem::GetWidthDots, &IPictureItem::GetWidthDots);
}

int32_t ItemHeightDots(const TCardItem& item)
{
    return Either<int32_t>(item, "GetHeightDots", &IFontItem::GetHeightDots, &IPictureItem::GetHeightDots);
}

// Selection belongs to the common interface, so only an empty item has to be caught.
bool ItemSelected(const TCardItem& item)
{
    bool selected = false;
    if (item)
        CheckPlugin(item->GetSelected(selected), "GetSelected");
    return selected;
}

void SetItemDataSize(const TCardItem& item, int32_t bytes)
{
    if (IFontItem* f = Font(item))
        CheckPlugin(f->SetDataSize(bytes), "SetDataSize");
    else if (IPictureItem* p = Picture(item))
        CheckPlugin(p->SetDataSize(bytes), "SetDataSize");
}

void SetItemDownloaded(const TCardItem& item, bool downloaded)
{
    if (IFontItem* f = Font(item))
        CheckPlugin(f->SetDownloaded(downloaded), "SetDownloaded");
    else if (IPictureItem* p = Picture(item))
        CheckPlugin(p->SetDownloaded(downloaded), "SetDownloaded");
}

std::vector<TCardItem> CollectionItems(ICardItemCollection& items, int kind)
{
    int32_t count = 0;
    // A negative count simply means that the loop does not run.
    CheckPlugin(items.GetCount(count), "GetCount");
    std::vector<TCardItem> result;
    for (int32_t i = 0; i < count; ++i) {
        TCardItem item;
        // An index the collection does not know answers a failure or no item.
        if (!PluginSucceeded(items.GetItem(i, item)) || !item)
            continue;
        // Unknown kinds are dropped before the filter is looked at, so a negative filter takes
        // fonts and pictures but nothing else.
        const int k = ItemKind(item);
        if (k >= 0 && (kind < 0 || k == kind))
            result.push_back(std::move(item));
    }
    return result;
}
