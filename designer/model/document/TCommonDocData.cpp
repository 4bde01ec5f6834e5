/*
 * Owns a document's label and tracks the view links that refer to this data. The label is given
 * directly, taken from a pending slot or newly made; on destruction the registered links lose
 * their pointer here, so a view must be removed before it is destroyed.
 */
#include "designer/model/document/TCommonDocData.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"

#include <algorithm>

TCommonDocData::TCommonDocData() = default;

TLabel* PendingLabel = nullptr;
TLabel* PendingStock = nullptr;

TCommonDocData::TCommonDocData(std::unique_ptr<TLabel> label) : Label(std::move(label)) {}

TCommonDocData::TCommonDocData(int kind) : Label(TakePendingOrNewLabel(kind)) {}

TCommonDocData::~TCommonDocData()
{
    // Views that outlive the document hold no label any more.
    for (TCommonDocDataLink* viewData : ViewData)
        viewData->Data = nullptr;
}

void TCommonDocData::AddViewData(TCommonDocDataLink* viewData)
{
    // Null and repeated links are ignored, so one removal is enough.
    if (viewData && std::find(ViewData.begin(), ViewData.end(), viewData) == ViewData.end())
        ViewData.push_back(viewData);
}

void TCommonDocData::RemoveViewData(TCommonDocDataLink* viewData)
{
    ViewData.erase(std::remove(ViewData.begin(), ViewData.end(), viewData), ViewData.end());
}

void TCommonDocData::SetLabel(std::unique_ptr<TLabel> label)
{
    Label = std::move(label);
}

std::unique_ptr<TLabel> TCommonDocData::TakePendingOrNewLabel(int kind)
{
    // A reference to the global slot, so clearing it below ensures that a pending label is handed
    // out once.
    TLabel*& slot = kind == LabelKindStock ? PendingStock : PendingLabel;
    if (slot) {
        std::unique_ptr<TLabel> label(slot);
        slot = nullptr;
        return label;
    }
    return std::make_unique<TLabel>(kind == LabelKindStock ? LabelKindStock : LabelKindLabel);
}

// The caller becomes the owner and must delete the label; null when there is none.
TLabel* TCommonDocData::ReleaseLabel()
{
    if (Label)
        Label->Document = nullptr;
    return Label.release();
}
