// The label's selection: clearing and setting it, the rubber band and
// select-all, stepping with Tab, the rectangles of the selection and of all
// objects, the object under a point, and deleting the selection with its
// reference check and its variable and function bookkeeping.
//
// The object list is kept in ascending area (ties by id), so every walk here
// meets small objects first: a click selects the smallest object under the
// pointer and Tab steps from small to large.
#include "designer/model/document/TLabel.h"
#include "designer/model/services/MessageIds.h"

#include "components/lgood/TMyUIHandle.h"

#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool OnSide(const TLabel& label, const TObject& object)
{
    return object.Side == label.GetCurrentSide() && object.Pass == label.GetCurrentPass();
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The union of two frames; a frame without extent (a line) counts all the
// same.
void Include(RECT& bounds, bool& any, const RECT& r)
{
    if (!any) {
        bounds = r;
        any = true;
        return;
    }
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
}

RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left || r.bottom < r.top)
        return RECT{};
    return r;
}

bool SelectedState(const TObject& object)
{
    return object.EditState == EditSelected || object.EditState == EditMoving || object.EditState == EditResizing;
}

// Deletes a function of the label with those of its variables that nothing
// else uses; variables still used elsewhere stay (the function only leaves
// their lists of consumers).
void DeleteFunction(TLabel& label, TOperator* op)
{
    for (TVar* in : std::vector<TVar*>(op->InVars.begin(), op->InVars.end())) {
        in->GetConsumers().Detach(op);
        if (in->UseCount <= 0 && in->GetConsumers().empty() && label.GetVariables().Contains(in)) {
            label.GetVariables().Detach(in);
            delete in;
        }
    }
    op->InVars.Clear();
    for (TVar* out : std::vector<TVar*>(op->OutVars.begin(), op->OutVars.end())) {
        for (TOperator* other : label.GetOperators())
            if (other != op)
                other->InVars.Detach(out);
        label.GetVariables().Detach(out);
        delete out;
    }
    op->OutVars.Clear();
    label.GetOperators().Detach(op);
    delete op;
}

} // namespace

// ---------------------------------------------------------------- conversions

POINT TLabel::DeviceToLabelPoint(POINT devicePoint) const
{
    const POINT origin{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
    return DeviceToLogicalPoint(ScreenScale, devicePoint.x + origin.x, devicePoint.y + origin.y);
}

RECT TLabel::LabelToDeviceRect(const RECT& r) const
{
    const POINT origin{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
    RECT d = LogicalToDeviceRect(ScreenScale, r.left, r.top, r.right, r.bottom);
    d.left -= origin.x;
    d.right -= origin.x;
    d.top -= origin.y;
    d.bottom -= origin.y;
    return d;
}

// ---------------------------------------------------------------- the selection list

void TLabel::AddToSelectionList(TObject* object)
{
    if (!object || std::find(selection_.begin(), selection_.end(), object) != selection_.end())
        return;
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end())
        return;
    const auto at = std::upper_bound(selection_.begin(), selection_.end(), object,
                                     [](const TObject* a, const TObject* b) { return TObject::CompareByArea(*a, *b); });
    selection_.insert(at, object);
}

void TLabel::RemoveFromSelectionList(TObject* object)
{
    selection_.erase(std::remove(selection_.begin(), selection_.end(), object), selection_.end());
}

void TLabel::SyncSelectionList()
{
    selection_.clear();
    for (TObject* object : objects_)
        if (object->EditState != EditIdle)
            selection_.push_back(object);
}

void TLabel::DeselectAll()
{
    // Groups last: clearing a group clears its members as well.
    const std::vector<TObject*> selected(selection_);
    for (TObject* object : selected)
        if (object->Type != ObjectGroup && object->EditState != EditIdle)
            object->SetSelected(false);
    for (TObject* object : selected)
        if (object->Type == ObjectGroup && object->EditState != EditIdle)
            object->SetSelected(false);
    selection_.clear();
}

void TLabel::SetObjectSelected(TObject* object, bool selected)
{
    if (!object)
        return;
    if ((object->EditState == EditSelected) == selected)
        return;
    object->SetSelected(selected);
    SyncSelectionList();
}

int TLabel::CountSelectedOfType(uint32_t type) const
{
    return int(std::count_if(selection_.begin(), selection_.end(), [&](const TObject* o) { return o->Type == type; }));
}

// ---------------------------------------------------------------- band and select-all

int TLabel::SelectObjectsInRect(const RECT& band, bool toggle, bool touch)
{
    if (objects_.empty())
        return 0;
    RECT device = band;
    if (device.left > device.right)
        std::swap(device.left, device.right);
    if (device.top > device.bottom)
        std::swap(device.top, device.bottom);
    const int64_t deviceWidth = int64_t(device.right) - device.left;
    const int64_t deviceHeight = int64_t(device.bottom) - device.top;
    if (deviceWidth < 10 && deviceHeight < 10)
        touch = true;
    const bool click = deviceWidth * deviceHeight == 0;
    const POINT topLeft = DeviceToLabelPoint(POINT{device.left, device.top});
    const POINT bottomRight = DeviceToLabelPoint(POINT{device.right, device.bottom});
    RECT inLabel{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};

    if (!toggle)
        LastSelectionBounds = RECT{};
    else if (IsEmptyRect(LastSelectionBounds))
        LastSelectionBounds = GetSelectionRect(false);

    for (TObject* object : std::vector<TObject*>(objects_)) {
        if (!OnSide(*this, *object))
            continue;
        if (!RectMeets(inLabel, object->Rect, touch) || !object->MeetsRect(inLabel))
            continue;
        if (!SelectedState(*object))
            SetObjectSelected(object, true);
        else if (toggle)
            SetObjectSelected(object, false);
        if (click)
            break;
    }
    if (toggle)
        LastSelectionBounds = Intersection(LastSelectionBounds, GetSelectionRect(false));
    return int(std::count_if(selection_.begin(), selection_.end(), [&](const TObject* o) { return OnSide(*this, *o); }));
}

int TLabel::SelectAllOfType(uint32_t type)
{
    if (objects_.empty())
        return 0;
    const RECT printable{0, 0, Settings.PaperSize2.X, Settings.PaperSize2.Y};
    for (TObject* object : std::vector<TObject*>(objects_)) {
        if (!OnSide(*this, *object) || SelectedState(*object))
            continue;
        if (type != ObjectBase && object->Type != type)
            continue;
        if (object->MeetsRect(printable))
            SetObjectSelected(object, true);
    }
    LastSelectionBounds = GetSelectionRect(false);
    return int(std::count_if(selection_.begin(), selection_.end(), [&](const TObject* o) { return OnSide(*this, *o); }));
}

void TLabel::SelectNextObject(bool backwards)
{
    std::vector<TObject*> side;
    for (TObject* object : objects_)
        if (OnSide(*this, *object))
            side.push_back(object);
    if (side.empty())
        return;
    TObject* chosen = side.front();
    if (!selection_.empty()) {
        TObject* first = selection_.front();
        const auto at = std::find(side.begin(), side.end(), first);
        if (at == side.end())
            chosen = first;
        else if (!backwards)
            chosen = at + 1 == side.end() ? side.front() : *(at + 1);
        else
            chosen = at == side.begin() ? side.back() : *(at - 1);
    }
    const RECT before = GetSelectionDeviceRect(true);
    DeselectAll();
    SetObjectSelected(chosen, true);
    const RECT after = GetSelectionDeviceRect(true);
    if (Views.Shown()) {
        const POINT origin{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
        for (RECT r : {before, after}) {
            r.left -= origin.x;
            r.right -= origin.x;
            r.top -= origin.y;
            r.bottom -= origin.y;
            Views.Changed(r);
        }
    }
    ShowSelectionStatus(false);
}

// ---------------------------------------------------------------- rectangles

RECT TLabel::GetSelectionRect(bool visibleOnly) const
{
    RECT bounds{};
    bool any = false;
    for (const TObject* object : selection_) {
        if (visibleOnly && (object->Locked || object->MarkerLine))
            continue;
        Include(bounds, any, object->Rect);
    }
    if (OnScreenEdit)
        if (const TObject* edited = OnScreenEdit->GetEditedObject())
            Include(bounds, any, edited->Rect);
    return bounds;
}

RECT TLabel::GetObjectsRect(bool picturesOnly) const
{
    RECT bounds{};
    bool any = false;
    for (TObject* object : objects_) {
        if (picturesOnly) {
            const int printType = object->GetPrintType();
            if (printType != int(ObjectPicture) && printType != int(ObjectOle))
                continue;
        }
        Include(bounds, any, object->Rect);
    }
    // A background picture that is printed belongs to what goes to the
    // printer when the driver draws the printer-ready picture, or the label
    // prints opaque.
    const bool opaque = svisor_.GetTextOutputModes().Mode == 3 || Settings.OpaqueOutput != 0;
    if (opaque && BackgroundPresent && PrintBackground && Background && IsAtPrinterScale())
        Include(bounds, any, Background->Rect);
    return bounds;
}

int TLabel::ObjectHandleAt(const TObject& object, POINT devicePoint) const
{
    // Painted as ten-pixel squares round the frame grown by one pixel.
    RECT painted = LabelToDeviceRect(object.Rect);
    InflateRect(&painted, 1, 1);
    return TMyUIHandle(painted, 137, 10, 255, -1).HitTest(devicePoint);
}

RECT TLabel::GetSelectionViewRect(bool withHandles) const
{
    RECT r = GetSelectionDeviceRect(withHandles);
    const POINT origin{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

RECT TLabel::GetSelectionDeviceRect(bool withHandles) const
{
    const RECT r = GetSelectionRect(false);
    RECT d = LogicalToDeviceRect(ScreenScale, r.left, r.top, r.right, r.bottom);
    // The selected objects paint beyond their frames: the handles, and the
    // marks beside a frame (a printer font's beside a text). A repaint of
    // the selection's place takes all of it, or a moved text leaves pieces
    // of its mark behind.
    if (withHandles)
        InflateRect(&d, ObjectScreenReach, ObjectScreenReach);
    return d;
}

TObject* TLabel::ObjectAt(POINT devicePoint)
{
    const POINT p = DeviceToLabelPoint(devicePoint);
    const RECT one{p.x, p.y, p.x + 1, p.y + 1};
    for (TObject* object : objects_) {
        if (!object->HitTest(p) || !object->MeetsRect(one))
            continue;
        return object->Type == ObjectOle ? nullptr : object;
    }
    return nullptr;
}

// ---------------------------------------------------------------- deleting

void TLabel::DeleteSelection()
{
    if (selection_.empty())
        return;
    // Objects anchored on a selected object keep it: they are selected too
    // and the deletion is refused, naming them.
    for (TObject* object : std::vector<TObject*>(selection_)) {
        ClearDependentNames();
        bool found = false;
        for (TObject* other : std::vector<TObject*>(objects_)) {
            if (other == object || !object->IsAnchorTargetOf(*other, true))
                continue;
            found = true;
            SetObjectSelected(other, true);
        }
        if (!found)
            continue;
        ExtLumoError().Clear();
        ExtLumoError().AddCode(1597, TLumoContents("Objects=" + JoinDependentNames()));
        try {
            ShowMessageById(nullptr, msg::ObjectAnchoredOn, nullptr, ("Name=" + object->Name).c_str());
        } catch (const std::exception&) {
            // No message server: the deletion is refused all the same.
        }
        if (Views.Shown()) {
            RECT r = GetSelectionDeviceRect(true);
            const POINT origin{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
            r.left -= origin.x;
            r.right -= origin.x;
            r.top -= origin.y;
            r.bottom -= origin.y;
            Views.Changed(r);
        }
        return;
    }

    SaveUndo(UndoDelete, selection_);

    // Every turn takes the first selected object out of the selection.
    const size_t turns = objects_.size() + selection_.size();
    for (size_t turn = 0; !selection_.empty() && turn < turns; ++turn) {
        TObject* object = selection_.front();
        if (object->Locked) {
            object->SetSelected(false);
            SyncSelectionList();
            RemoveFromSelectionList(object);
            continue;
        }
        if (TVar* var = object->Var) {
            if (var->UseCount > 0)
                --var->UseCount;
            if (var->InputType == VarRichText) {
                TOperator* op = var->GetSourceOperator();
                if (op && var->UseCount == 0 && !op->IsOutputUsed(false)) {
                    DeleteFunction(*this, op);
                    object->Var = nullptr;
                }
            }
        }
        if (TVar* var = object->Var) {
            if (var->InputType != VarFunctionOutput && var->InputType != VarDatabase) {
                // A variable is deleted with its last user only.
                if (var->UseCount == 0 && var->GetConsumers().empty()) {
                    variables_->Detach(var);
                    delete var;
                }
            } else if (var->InputType == VarFunctionOutput && var->UseCount == 0) {
                TOperator* op = nullptr;
                for (TOperator* candidate : *operators_)
                    if (FindVarById(candidate->OutVars, var->ID)) {
                        op = candidate;
                        break;
                    }
                if (op && (op->OperatorKind == OperatorGs1128 || op->OperatorKind == OperatorCurrency) &&
                    !op->IsOutputUsed(false))
                    DeleteFunction(*this, op);
            }
            object->Var = nullptr;
        }
        // The object leaves its group, and a group lets its members go,
        // before it is deleted.
        if (TGroup* group = object->Group) {
            group->Members.erase(std::remove(group->Members.begin(), group->Members.end(), object),
                                 group->Members.end());
            object->Group = nullptr;
        }
        if (auto* group = dynamic_cast<TGroup*>(object)) {
            for (TObject* other : objects_)
                if (other->Group == group)
                    other->Group = nullptr;
            group->Members.clear();
        }
        ForgetObject(object, nullptr);
        RemoveObject(object, true);
    }

    if (rfidTag_ && rfidTag_->RecheckRfidObjects(nullptr))
        Views.Changed();
    RefreshObjects();
    ShowSelectionStatus(false);
}
