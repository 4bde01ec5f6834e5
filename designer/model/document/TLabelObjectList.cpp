// The label's three object containers kept consistent: the object list
// (ownership, in ascending frame area, ties by id), the selection list (the
// same order) and the drawing order with each object's ZOrder. Also the
// small questions the view, the text bar and the anchors ask about the
// objects, the preparation of a text-bar change of the selection, and the
// names of the objects that block a deletion.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "platform/framework/TDC.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>

namespace {

bool ByArea(const TObject* a, const TObject* b)
{
    return TObject::CompareByArea(*a, *b);
}

} // namespace

// ---------------------------------------------------------------- adding and removing

int TLabel::AddObject(TObject* object, bool keepZOrder)
{
    if (!object || std::find(objects_.begin(), objects_.end(), object) != objects_.end())
        return -1;
    // Before the first object that is not smaller.
    objects_.insert(std::upper_bound(objects_.begin(), objects_.end(), object, ByArea), object);
    if (object->EditState != EditIdle)
        selection_.insert(std::upper_bound(selection_.begin(), selection_.end(), object, ByArea), object);
    if (object->Id >= objectCounter_)
        objectCounter_ = object->Id + 1;

    const int32_t remembered = object->ZOrder;
    if (keepZOrder) {
        // Back among objects whose positions are current: before the first
        // one not below it.
        const auto at =
            std::find_if(zOrder_.begin(), zOrder_.end(), [&](const TObject* o) { return o->ZOrder >= remembered; });
        return int(zOrder_.insert(at, object) - zOrder_.begin());
    }
    if (remembered < 0 || size_t(remembered) > zOrder_.size()) {
        zOrder_.push_back(object);
        RenumberZOrder();
        return int(zOrder_.size()) - 1;
    }
    zOrder_.insert(zOrder_.begin() + remembered, object);
    return remembered;
}

void TLabel::RemoveObject(TObject* object, bool destroy)
{
    if (!object)
        return;
    selection_.erase(std::remove(selection_.begin(), selection_.end(), object), selection_.end());
    const auto listed = std::find(objects_.begin(), objects_.end(), object);
    if (listed == objects_.end())
        return;
    objects_.erase(listed);
    // The position is remembered so that the object can come back to its
    // level (AddObject with keepZOrder).
    const auto drawn = std::find(zOrder_.begin(), zOrder_.end(), object);
    if (drawn != zOrder_.end()) {
        object->ZOrder = int32_t(drawn - zOrder_.begin());
        zOrder_.erase(drawn);
    }
    if (!destroy)
        return;
    if (object->MarkerLine)
        MarkerLinePresent = false;
    delete object;
    RenumberZOrder();
}

void TLabel::RenumberZOrder()
{
    for (size_t i = 0; i < zOrder_.size(); ++i)
        zOrder_[i]->ZOrder = int32_t(i);
}

void TLabel::MoveSelectionToTop()
{
    std::stable_partition(zOrder_.begin(), zOrder_.end(),
                          [](const TObject* o) { return o->EditState != EditSelected; });
    RenumberZOrder();
}

// ---------------------------------------------------------------- questions

bool TLabel::CanSaveAsStock() const
{
    for (const TObject* object : objects_) {
        if (object->Type == ObjectOle)
            return false;
        if (object->Type == ObjectPicture) {
            const auto* picture = dynamic_cast<const TGraphics*>(object);
            if (picture && picture->FileName.empty())
                return false;
        }
    }
    return !(BackgroundPresent && Background && BackgroundEmbedded);
}

bool TLabel::HasObjectOfType(uint32_t type) const
{
    return std::any_of(objects_.begin(), objects_.end(), [&](const TObject* o) { return o->Type == type; });
}

// ---------------------------------------------------------------- text-bar changes

void TLabel::BeginSelectionChange()
{
    SavedSelectionRect = GetSelectionRect(false);
    PushUndo(UndoIdSnapshot);
    SaveUndo(UndoModify, selection_);
    for (TObject* object : selection_) {
        if (object->Locked)
            continue;
        object->EditState = EditMoving;
        object->SaveRectForResize();
    }
}

void TLabel::StepSelectionFontSize(TDC& dc, bool up, const TDrawPass& pass)
{
    const RECT device = GetSelectionDeviceRect(true);
    const RECT area = DeviceToLogicalRect(ScreenScale, device.left, device.top, device.right, device.bottom);
    const std::vector<TObject*> selected(selection_);
    for (TObject* object : selected)
        if (!object->Locked)
            object->Draw(dc, area, pass);
    for (TObject* object : selected)
        if (!object->Locked)
            object->StepFontSize(up);
    for (TObject* object : selected)
        if (!object->Locked)
            object->Draw(dc, area, pass);
}

// ---------------------------------------------------------------- deletion check

