// Changing the geometry of the selection (TLabelEditor): moving it with the
// mouse or the keys, resizing it by a handle or by Shift+arrow keys,
// choosing an object's reference point from a handle, turning it by a
// quarter turn, aligning and distributing it. The view starts a move or
// resize, calls a step with the offset from the start for every mouse or key
// movement, and finishes the drag. A step changes the objects and announces
// the area it changed to the label's views, which paint it; the editor draws
// nothing itself. Every operation records its undo entry before it changes
// anything.
//
// Locked objects and program-made fixed objects (MarkerLine) are never moved
// or resized.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/objects/TText.h"

#include "components/barkern/TLabelBarServer.h"
#include "components/lgood/TMyUIHandle.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/services/TDeskTop.h"

#include <algorithm>

namespace {

bool IsFree(const TObject& object)
{
    return !object.Locked && !object.MarkerLine;
}

RECT Inflated(RECT r, int by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Moves an object (a group with its members) by an offset.
void Shift(TObject& object, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    object.Rect.left += dx;
    object.Rect.right += dx;
    object.Rect.top += dy;
    object.Rect.bottom += dy;
    object.UnitsStale = 1;
    if (object.Anchor.IsAnchored())
        object.Anchor.UpdateOffsets();
    if (auto* group = dynamic_cast<TGroup*>(&object))
        for (TObject* member : group->Members)
            Shift(*member, dx, dy);
}

// The handle of an object under a point of the view, -1 for none.
int HandleAt(const TLabel& label, const TObject& object, POINT devicePoint)
{
    return label.ObjectHandleAt(object, devicePoint);
}

// Renders the image that follows the mouse during a drag.
void RenderDragImage(TLabel& label, TObject& object, TProductionState* run)
{
    object.RenderToBitmap(nullptr, label.LabelToDeviceRect(object.Rect), false, false, TColor(COLORREF(0xFFFFFFFF)),
                          TDrawPass{TDrawTarget::Screen, run});
}

} // namespace

// ---------------------------------------------------------------- reference point

void TLabelEditor::SetRefPointFromHandle(POINT devicePoint)
{
    for (TObject* object : label_.GetSelection()) {
        if (!IsFree(*object))
            continue;
        const int handle = HandleAt(label_, *object, devicePoint);
        if (handle < 0 || handle == TMyUIHandle::Inside)
            continue;
        const int refPoint = object->RotateRefPoint(handle);
        object->RefPoint = refPoint;
        if (object->Type == ObjectText) {
            // Left column left-justified, centre column centred, right
            // column right-justified.
            static constexpr int ByColumn[3] = {1, 2, 3};
            if (auto* text = dynamic_cast<TText*>(object))
                text->Alignment = ByColumn[((refPoint % 3) + 3) % 3];
        }
        object->RefPointChanged(refPoint);
        label_.Views.Changed(Inflated(label_.LabelToDeviceRect(object->Rect), 11));
        return;
    }
}

// ---------------------------------------------------------------- starting a drag

void TLabelEditor::StartResizeSelection(POINT point, TProductionState* run)
{
    const bool keyboardWidth = point.x == -1 && point.y == -1;
    const bool keyboardHeight = point.x == -2 && point.y == -2;
    if (keyboardWidth || keyboardHeight) {
        label_.DragStartRect = label_.GetSelectionRect(false);
        label_.PushUndo(UndoIdSnapshot);
        label_.SaveUndo(UndoModify, label_.GetSelection(), UndoActionResize);
        for (TObject* object : std::vector<TObject*>(label_.GetSelection())) {
            if (!IsFree(*object))
                continue;
            RenderDragImage(label_, *object, run);
            object->EditState = EditResizing;
            object->ActiveHandle = keyboardWidth ? 5 : 7;
            object->SaveRectForResize();
        }
        return;
    }

    TObject* found = nullptr;
    int handle = -1;
    for (TObject* object : label_.GetSelection()) {
        if (!IsFree(*object) || object->Group)
            continue;
        const int h = HandleAt(label_, *object, point);
        if (h >= 0 && h != TMyUIHandle::Inside) {
            found = object;
            handle = h;
            break;
        }
    }
    label_.PushUndo(UndoIdSnapshot);
    label_.DeselectAll();
    if (!found)
        return;
    auto* group = dynamic_cast<TGroup*>(found);
    if (group) {
        std::vector<TObject*> listed{group};
        listed.insert(listed.end(), group->Members.begin(), group->Members.end());
        label_.SaveUndo(UndoKeyMove, listed);
    } else {
        label_.SaveUndoForObject(UndoKeyMove, found);
    }
    found->SaveRectForResize();
    label_.SetObjectSelected(found, true);
    RenderDragImage(label_, *found, run);
    found->EditState = EditResizing;
    found->ActiveHandle = handle;
    if (group) {
        // The members follow by their bottom, right or bottom-right handle.
        for (TObject* member : group->Members) {
            member->EditState = EditResizing;
            if (handle == 1 || handle == 7)
                member->ActiveHandle = 7;
            else if (handle == 3 || handle == 5)
                member->ActiveHandle = 5;
            else if (handle != 4)
                member->ActiveHandle = 8;
        }
    }
    label_.SyncSelectionList();
}

void TLabelEditor::StartDragSelection(TProductionState* run)
{
    label_.DragStartRect = label_.GetSelectionRect(false);
    label_.PushUndo(UndoIdSnapshot);
    label_.SaveUndo(UndoModify, label_.GetSelection(), UndoActionMove);
    for (TObject* object : std::vector<TObject*>(label_.GetSelection())) {
        if (!IsFree(*object))
            continue;
        RenderDragImage(label_, *object, run);
        object->EditState = EditMoving;
        object->SaveRectForResize();
    }
}

// ---------------------------------------------------------------- steps

bool TLabelEditor::CanMoveSelectionTo(POINT deviceOffset)
{
    const SIZE offset = DeviceToLogicalSize(label_.ScreenScale, deviceOffset.x, deviceOffset.y);
    for (TObject* object : label_.GetSelection())
        if (!object->CanMoveTo(POINT{offset.cx, offset.cy}))
            return false;
    return true;
}

void TLabelEditor::MoveSelectionStep(POINT deviceOffset)
{
    const SIZE offset = DeviceToLogicalSize(label_.ScreenScale, deviceOffset.x, deviceOffset.y);
    const RECT before = Inflated(label_.LabelToDeviceRect(label_.GetSelectionRect(false)), 11);
    for (TObject* object : label_.GetSelection())
        if (IsFree(*object))
            object->MoveFromSaved(POINT{offset.cx, offset.cy});
    // Objects anchored on the moved ones follow them.
    label_.RepositionAnchoredObjects(false);
    const RECT after = Inflated(label_.LabelToDeviceRect(label_.GetSelectionRect(false)), 11);
    AnnounceDragArea(Union(before, after));
}

void TLabelEditor::ResizeSelectionStep(POINT deviceOffset)
{
    const SIZE offset = DeviceToLogicalSize(label_.ScreenScale, deviceOffset.x, deviceOffset.y);
    const std::vector<TObject*> list(label_.GetSelection());
    const RECT before = Inflated(label_.LabelToDeviceRect(label_.GetSelectionRect(false)), 11);
    const auto drivenByGroup = [&](const TObject* object) {
        return object->Group && std::find(list.begin(), list.end(), object->Group) != list.end();
    };
    // Each object leaves the lists and comes back at the place its new area
    // gives it, so that the object list stays in area order. Members of a
    // group being resized are driven by their group.
    for (TObject* object : list) {
        if (!IsFree(*object) || drivenByGroup(object))
            continue;
        label_.RemoveObject(object, false);
        POINT delta{offset.cx, offset.cy};
        object->DragResize(delta);
        label_.AddObject(object, false);
    }
    label_.SyncSelectionList();
    const RECT after = Inflated(label_.LabelToDeviceRect(label_.GetSelectionRect(false)), 11);
    AnnounceDragArea(Union(before, after));
}

void TLabelEditor::AnnounceDragArea(const RECT& deviceRect)
{
    // The area the dragged objects left and took, in the view's pixels: the
    // views paint it again (the label, then the drag images on top), so
    // that what a drag leaves on the screen is what a repaint shows. The
    // painting draws the whole area, so nothing is erased first.
    if (deviceRect.right > deviceRect.left && deviceRect.bottom > deviceRect.top)
        label_.Views.Changed(deviceRect, false);
}

// ---------------------------------------------------------------- finishing

namespace {

// The end of a drag for one object: a resized barcode is fitted by the
// barcode engine, a line forgets its turn of the drag.
void FinishObject(TLabel& label, TObject& object)
{
    if (object.Type == ObjectBarcode && object.NeedsRecalc)
        if (auto* barcode = dynamic_cast<TBarcode*>(&object))
            if (TLabelBarServer* server = label.GetBarServer())
                server->ResizeBarcode(label.PrinterScale, barcode->Data,
                                      TLSize{barcode->GetWidth(), barcode->GetHeight()});
    if (object.Type == ObjectLine)
        if (auto* line = dynamic_cast<TRectangle*>(&object))
            line->TurnedInDrag = false;
}

} // namespace

void TLabelEditor::FinishDrag()
{
    std::vector<TGroup*> groups;
    TObject* last = nullptr;
    for (TObject* object : std::vector<TObject*>(label_.GetSelection())) {
        if (!IsFree(*object))
            continue;
        FinishObject(label_, *object);
        if (object->Bitmap) {
            DeleteObject(object->Bitmap);
            object->Bitmap = nullptr;
        }
        object->UnitsFromRect();
        object->EditState = EditSelected;
        if (auto* group = dynamic_cast<TGroup*>(object)) {
            for (TObject* member : group->Members) {
                FinishObject(label_, *member);
                member->UnitsFromRect();
                member->EditState = EditIdle;
                label_.RemoveFromSelectionList(member);
                if (member->NeedsRecalc)
                    member->RecalcSize();
            }
            groups.push_back(group);
        }
        if (object->NeedsRecalc)
            object->RecalcSize();
        last = object;
    }

    if (TObject* created = label_.UndoLastObject) {
        label_.UndoLastObject = nullptr;
        if (!last || last->Type != ObjectParagraph)
            label_.SaveUndo(UndoCreate, label_.GetSelection());
        if ((created->Type == ObjectParagraph || created->Type == ObjectRichText) &&
            label_.FindObjectById(created->Id) == created)
            CompleteNewTextObject(*created);
    }

    for (TGroup* group : groups)
        if (label_.FindObjectById(group->Id) == group)
            group->SetSelected(true);
    label_.SyncSelectionList();
    label_.RefreshObjects();
}

// ---------------------------------------------------------------- turning and aligning

void TLabelEditor::RotateSelection90()
{
    const RECT around = label_.GetSelectionRect(false);
    if (label_.OnScreenEdit)
        label_.OnScreenEdit->HideCaret();
    label_.PushUndo(UndoIdSnapshot);
    label_.SaveUndo(UndoModify, label_.GetSelection(), UndoActionRotate);
    const std::vector<TObject*> list(label_.GetSelection());
    for (TObject* object : list)
        if (IsFree(*object))
            object->Rotate90(around);
    for (TObject* object : list)
        if (object->Type == ObjectGroup && IsFree(*object))
            object->RecalcSize();
    if (label_.OnScreenEdit)
        if (TObject* edited = label_.OnScreenEdit->GetEditedObject())
            if (std::find(list.begin(), list.end(), edited) == list.end())
                edited->Rotate90(around);
    label_.RefreshObjects();
    if (label_.OnScreenEdit) {
        label_.OnScreenEdit->RebuildLines();
        label_.OnScreenEdit->ShowCaret();
    }
}

void TLabelEditor::AlignSelection(unsigned flags)
{
    std::vector<TObject*> free;
    for (TObject* object : label_.GetSelection())
        if (IsFree(*object))
            free.push_back(object);
    if (free.empty())
        return;
    label_.PushUndo(UndoIdSnapshot);
    label_.SaveUndo(UndoModify, label_.GetSelection(), UndoActionAlign);
    const RECT selectionRect = label_.GetSelectionRect(false);
    const bool toLabel = (flags & 0x1000) != 0;

    // The reference edges.
    RECT reference{};
    int32_t middle = 0, centre = 0;
    if (toLabel) {
        reference = RECT{0, 0, label_.GetLabelWidth(), label_.GetLabelHeight()};
        middle = reference.bottom / 2;
        centre = reference.right / 2;
    } else if (label_.LastSelectionBounds.right <= label_.LastSelectionBounds.left ||
               label_.LastSelectionBounds.bottom <= label_.LastSelectionBounds.top) {
        bool any = false;
        for (TObject* object : label_.GetSelection()) {
            const TObject* standing = object->Group ? static_cast<const TObject*>(object->Group) : object;
            const RECT& r = standing->Rect;
            if (!any) {
                reference = r;
                any = true;
            } else {
                reference.left = std::min(reference.left, r.left);
                reference.top = std::min(reference.top, r.top);
                reference.right = std::max(reference.right, r.right);
                reference.bottom = std::max(reference.bottom, r.bottom);
            }
        }
        middle = int32_t((int64_t(selectionRect.top) + selectionRect.bottom) / 2);
        centre = int32_t((int64_t(selectionRect.left) + selectionRect.right) / 2);
    } else {
        reference = label_.LastSelectionBounds;
        middle = int32_t((int64_t(reference.top) + reference.bottom) / 2);
        centre = int32_t((int64_t(reference.left) + reference.right) / 2);
    }

    for (TObject* object : free) {
        if (object->Group)
            continue;
        const RECT& r = object->Rect;
        int32_t dy = 0, dx = 0;
        int32_t vertical = -1;
        if (flags & 0x01)
            vertical = reference.top, dy = reference.top - r.top;
        else if (flags & 0x02)
            vertical = middle, dy = middle - int32_t((int64_t(r.top) + r.bottom) / 2);
        else if (flags & 0x04)
            vertical = reference.bottom, dy = reference.bottom - r.bottom;
        if (vertical < 0)
            dy = 0;
        if (flags & 0x10)
            dx = reference.left - r.left;
        else if (flags & 0x20)
            dx = centre - int32_t((int64_t(r.left) + r.right) / 2);
        else if (flags & 0x40)
            dx = reference.right - r.right;
        Shift(*object, dx, dy);
    }

    // Distribution over the bounds the selection had before aligning (or
    // the label).
    if (label_.GetSelection().size() > 1 && (flags & 0x88)) {
        const RECT bounds = toLabel ? RECT{0, 0, label_.GetLabelWidth(), label_.GetLabelHeight()} : selectionRect;
        std::vector<TObject*> outside;
        for (TObject* object : free)
            if (!object->Group)
                outside.push_back(object);
        const auto distribute = [&](bool horizontal) {
            if (outside.size() < 2)
                return;
            const auto low = [&](const TObject* o) { return horizontal ? o->Rect.left : o->Rect.top; };
            const auto extent = [&](const TObject* o) { return horizontal ? o->GetWidth() : o->GetHeight(); };
            std::vector<TObject*> order;
            for (TObject* object : outside) {
                const auto at = std::find_if(order.begin(), order.end(),
                                             [&](const TObject* o) { return low(o) > low(object); });
                order.insert(at, object);
            }
            int64_t total = 0;
            for (const TObject* object : order)
                total += extent(object);
            const int64_t span = horizontal ? int64_t(bounds.right) - bounds.left : int64_t(bounds.bottom) - bounds.top;
            const int64_t gap = (span - total) / int64_t(order.size() - 1);
            const int64_t end = horizontal ? bounds.right : bounds.bottom;
            int64_t position = horizontal ? bounds.left : bounds.top;
            for (TObject* object : order) {
                const int64_t place = std::min(position, end - extent(object));
                const int32_t by = int32_t(place - low(object));
                Shift(*object, horizontal ? by : 0, horizontal ? 0 : by);
                position += extent(object) + gap;
            }
        };
        if (flags & 0x80)
            distribute(true);
        if (flags & 0x08)
            distribute(false);
    }
    label_.RefreshObjects();
}

// ---------------------------------------------------------------- the label's operations










