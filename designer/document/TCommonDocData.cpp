/*
 * Owns a document's label and knows the view data that point back to it. A new object takes a
 * label waiting in a pending slot, or makes an empty one.
 */
#include "designer/document/TCommonDocData.h"

#include "designer/document/TLabel.h"
#include "designer/document/lumoDocument.h"
#include "designer/view/TCommonViewData.h"

#include <algorithm>

TCommonDocData::TCommonDocData() = default;

// Owning raw pointers: whoever takes a label from a slot must empty it.
TLabel* PendingLabel = nullptr;
TLabel* PendingStock = nullptr;

TCommonDocData::TCommonDocData(std::unique_ptr<TLabel> label) : Label(std::move(label)) {}

TCommonDocData::TCommonDocData(int kind) : Label(TakePendingOrNewLabel(kind)) {}

TCommonDocData::~TCommonDocData()
{
    // Views that outlive the document hold no label any more.
    for (TCommonViewData* viewData : ViewData)
        viewData->Data = nullptr;
}

// Null and repeated entries are ignored, so one removal is enough.
void TCommonDocData::AddViewData(TCommonViewData* viewData)
{
    if (viewData && std::find(ViewData.begin(), ViewData.end(), viewData) == ViewData.end())
        ViewData.push_back(viewData);
}

// Must happen before the view data dies, as the destructor writes through the pointers still
// listed.
void TCommonDocData::RemoveViewData(TCommonViewData* viewData)
{
    ViewData.erase(std::remove(ViewData.begin(), ViewData.end(), viewData), ViewData.end());
}

void TCommonDocData::SetLabel(std::unique_ptr<TLabel> label)
{
    Label = std::move(label);
}

std::unique_ptr<TLabel> TCommonDocData::TakePendingOrNewLabel(int kind)
{
    // A reference, so clearing it below empties the global itself and the label is handed out
    // once.
    TLabel*& slot = kind == LabelKindStock ? PendingStock : PendingLabel;
    if (slot) {
        std::unique_ptr<TLabel> label(slot);
        slot = nullptr;
        return label;
    }
    return std::make_unique<TLabel>(kind == LabelKindStock ? LabelKindStock : LabelKindLabel);
}

// The caller owns the result, which is null when there was no label.
TLabel* TCommonDocData::ReleaseLabel()
{
    if (Label)
        Label->Document = nullptr;
    return Label.release();
}
