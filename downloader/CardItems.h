// Reading the items of a plug-in's collection: each call checked, fonts and
// pictures through their own interfaces, whatever the plug-in answers kept
// in bounds (negative counts, empty items, kinds that are neither).
#pragma once

#include "drivers/CardPluginApi.h"

#include <QString>

#include <vector>

// The item's kind when it really offers that kind's interface; -1 else.
int ItemKind(const TCardItem& item);
// The list text: a font's GetName, a picture's GetFileName.
QString ItemRowText(const TCardItem& item);
QString ItemName(const TCardItem& item);
// What a picture's row shows: the picture's name (GetName), else the last
// part of its file; a font's row shows its row text.
QString ItemShownName(const TCardItem& item);
int32_t ItemEstimatedSize(const TCardItem& item);
int32_t ItemDataSize(const TCardItem& item);
void SetItemDataSize(const TCardItem& item, int32_t bytes);
bool ItemDownloaded(const TCardItem& item);
void SetItemDownloaded(const TCardItem& item, bool downloaded);
bool ItemSelected(const TCardItem& item);
int32_t ItemId(const TCardItem& item);
int32_t ItemWidthDots(const TCardItem& item);
int32_t ItemHeightDots(const TCardItem& item);

// The items of a collection of one kind (or every usable item for -1), in
// collection order; items that are empty or of an unknown kind are left out.
std::vector<TCardItem> CollectionItems(ICardItemCollection& items, int kind = -1);
