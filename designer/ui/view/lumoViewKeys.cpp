// The label view's keyboard (selection, moves and resizes by keys, the
// editing and context keys, hand panning, the text bar's formatting
// shortcuts; the in-place editor takes the keys while it runs) and the drag
// of selected objects to another label view.
#include "designer/ui/view/lumoView.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/ui/frame/TViewHost.h"
#include "designer/ui/frame/Toolbox.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "platform/framework/DragOverlay.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDC.h"
#include "platform/framework/WindowApi.h"

#include <algorithm>

// Turns key messages into edits of the current label and carries a selection dragged out of this
// view over to another one. EvKeyDown works out a step in device pixels, and KeyboardResize or
// KeyboardMove then runs a complete start, step and finish cycle of TLabelEditor, so no keyboard
// edit stays open between two keys. In a drag, TrackDropTarget sets DropState and DropTarget,
// FollowDropOutline shows the result in the target view, and DropOnTarget reads both and resets
// them. ResizeRemainder is static, so the views share one pending rest, which a key pressed
// without Shift or a key release clears.
POINT lumoView::ResizeRemainder{0, 0};

namespace {

bool Down(int vk)
{
    // The high bit of GetKeyState tells that the key is down; the low bit is the toggle state and
    // has to be masked out.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool IsArrow(UINT key)
{
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

} // namespace

POINT lumoView::PointerClientPosition() const
{
    // Key messages carry no pointer position, so it is asked for here and turned from screen into
    // client coordinates.
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(p);
    return p;
}

void lumoView::FollowDropState()
{
    // A drag to another view follows Shift and Ctrl at once.
    if (DropState == DropNone)
        return;
    // A pretended mouse move with the left button held makes the running drag evaluate itself
    // again without pointer movement. With Alt still down outside the view, pressing Ctrl over
    // another label thus turns DropMove into DropCopy through TrackDropTarget.
    UINT flags = MK_LBUTTON;
    if (Down(VK_SHIFT))
        flags |= MK_SHIFT;
    if (Down(VK_CONTROL))
        flags |= MK_CONTROL;
    EvMouseMove(flags, PointerClientPosition());
}

// The order of the tests matters: F1 works even without a label, and a running in-place editor
// gets the key before the view's own meanings apply. Cases that end with break go on to refresh
// the drop state and the position display; Escape, and F2 without exactly one selected object,
// return before that.
void lumoView::EvKeyDown(UINT key, UINT repeatCount, UINT)
{
    DefaultProcessing();
    TLabel* label = GetLabel();
    if (key == VK_F1) {
        ShowHelp(GetHandle(), HELP_FINDER, 0);
        HelpPending = false;
        return;
    }
    if (!label)
        return;
    // The in-place editor takes every key while it runs.
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        // The false marks a key code, while EvChar passes true for a character. A result other
        // than Editing means the edit is over; EndOnScreenEdit then deletes the editor, so the
        // pointer must not be used afterwards.
        if (editor->KeyDown(key, repeatCount, false) != TOnScreenEdit::Editing) {
            EndOnScreenEdit();
            if (IsWindow())
                Invalidate();
        }
        return;
    }
    const bool shift = Down(VK_SHIFT);
    const bool ctrl = Down(VK_CONTROL);
    // The rest belongs to one run of Shift resizes. Since EvKeyUp clears it too, it builds up
    // while an arrow key repeats, not across separate presses.
    if (!shift)
        ResizeRemainder = POINT{0, 0};
    // The step: 1 pixel with Ctrl, a grid spacing while snapping, else 15.
    int stepX = 15, stepY = 15;
    // Ctrl is tested before the grid, so it gives the fine step even while snapping is on.
    if (ctrl) {
        stepX = stepY = 1;
    } else if (DeskTop.IsSnapToGridActive(Down(VK_MENU))) {
        const SIZE grid =
            LogicalToDeviceSize(label->ScreenScale, DeskTop.GridXSize.GetIntValue(), DeskTop.GridYSize.GetIntValue());
        // At a small zoom a grid spacing can round to 0 pixels, which would make the arrow keys do
        // nothing; the step is therefore at least 1.
        stepX = std::max<int>(1, grid.cx);
        stepY = std::max<int>(1, grid.cy);
    }
    const POINT pointer = PointerClientPosition();

    switch (key) {
    case VK_TAB:
        if (CanEditLabel(false, false) && (Mode == ViewModePointer || Mode == ViewModeSelected)) {
            // The selection is invalidated before and after the change, because the old and the
            // new object both have handles to repaint. The mode must follow the new selection
            // before the next press is handled.
            InvalidateSelection();
            label->SelectNextObject(shift);
            SetModeBySelection();
            InvalidateSelection();
            CheckToolboxSelect();
            StickyMode = 0;
        }
        break;
    case VK_RETURN:
        // Return acts on the object under the pointer. EvLButtonDblClk tests the 0x1000 bit and
        // then hands EditObjectAt a 1 where an ordinary double click gives 0.
        EvLButtonDblClk(0x1000, pointer);
        break;
    case VK_ESCAPE:
        if (StockEditingFlag == 1)
            CmStockEditing();
        else
            CmPointer();
        return;
    case VK_SPACE:
        // Key repeat sends Space again while it is held; without the HandMode test each repeat
        // would set DragPoint anew and lose the pan's reference point. EvKeyUp ends the mode and
        // gives back the capture.
        if (!HandMode && (Mode == ViewModePointer || Mode == ViewModeSelected)) {
            HandMode = 1;
            DragPoint = DragStart = pointer;
            StartCapture();
            RefreshCursor();
        }
        break;
    case VK_DELETE:
        CmEditDelete();
        break;
    case VK_APPS:
        EvRButtonUp(0, pointer);
        break;
    case VK_F2: {
        if (label->GetSelection().size() != 1)
            return;
        const TObject* object = label->GetSelection().front();
        const bool editable = (object->Type == ObjectText || object->Type == ObjectRichText) && !object->Var;
        const POINT corner{object->Rect.right, object->Rect.top};
        if (corner.x != 0 && corner.y != 0) {
            const RECT device = label->LabelToDeviceRect(RECT{corner.x, corner.y, corner.x, corner.y});
            const POINT scroll = GetScrollOffset();
            // The click is placed 2 pixels left of and below the top-right corner so that it falls
            // within the object. A corner at device (300, 80) with a scroll offset of (100, 0)
            // gives the client point (198, 82).
            EvLButtonDblClk(editable ? MK_CONTROL : 0, POINT{device.left - scroll.x - 2, device.top - scroll.y + 2});
        }
        break;
    }
    default:
        if (key == VK_F10 && shift) {
            EvRButtonUp(0, pointer);
            break;
        }
        if (shift) {
            // Shift: a resize at the right or bottom edge, with what was
            // left over from the last one.
            POINT offset = ResizeRemainder;
            if (key == VK_LEFT)
                offset.x -= stepX;
            else if (key == VK_RIGHT)
                offset.x += stepX;
            else if (key == VK_UP)
                offset.y -= stepY;
            else if (key == VK_DOWN)
                offset.y += stepY;
            KeyboardResize(offset);
        } else {
            if (IsArrow(key)) {
                POINT offset{0, 0};
                if (key == VK_LEFT)
                    offset.x = -stepX;
                else if (key == VK_RIGHT)
                    offset.x = stepX;
                else if (key == VK_UP)
                    offset.y = -stepY;
                else
                    offset.y = stepY;
                // LockHorizontal means movement along x alone, as in ConstrainedDragPoint, which
                // sets both flags anew at the next mouse move of a drag.
                if (key == VK_LEFT || key == VK_RIGHT)
                    LockHorizontal = 1;
                else
                    LockVertical = 1;
                KeyboardMove(offset);
            }
            FormattingShortcuts();
        }
        break;
    }
    FollowDropState();
    ShowPositionStatus();
}

// Resizes along one axis per call, x first when both offsets are set. The points (-1, -1) and (-2,
// -2) take the place of a handle position and tell the editor which axis is meant.
void lumoView::KeyboardResize(POINT offset)
{
    TLabel* label = GetLabel();
    if ((offset.x == 0 && offset.y == 0) || !label || label->GetSelection().empty() || !CanEditLabel(false, false))
        return;
    InvalidateSelection();
    TLabelEditor(*label).StartResizeSelection(offset.x != 0 ? POINT{-1, -1} : POINT{-2, -2}, Production);
    const RECT before = label->GetSelectionDeviceRect(false);
    const POINT requested = offset;
    TLabelEditor(*label).ResizeSelectionStep(requested);
    const RECT after = label->GetSelectionDeviceRect(false);
    // What the label could not apply (grid snapping) waits for the next key.
    const POINT applied{offset.x != 0 ? after.right - before.right : 0, offset.x != 0 ? 0 : after.bottom - before.bottom};
    // The edge is measured before and after the step in the same device pixels as the request. If
    // 20 pixels were asked for and the right edge went from 300 to 316, 4 remain, and the next
    // Right with a step of 15 asks for 19. In a horizontal resize the y part is kept whole.
    ResizeRemainder = POINT{requested.x - applied.x, offset.x != 0 ? requested.y : requested.y - applied.y};
    TLabelEditor(*label).FinishDrag();
    InvalidateSelection();
    MarkModified();
}

// Runs a whole drag for one key. FinishDrag is called even when the move is refused, because
// StartDragSelection has already opened the operation.
void lumoView::KeyboardMove(POINT offset)
{
    TLabel* label = GetLabel();
    if ((offset.x == 0 && offset.y == 0) || !label || label->GetSelection().empty() || !CanEditLabel(false, false))
        return;
    InvalidateSelection();
    const bool snap = DeskTop.SnapToGrid;
    // SnapToGrid is a setting of the whole desktop object. It is switched off for the 1 pixel step
    // of Ctrl and must be put back after FinishDrag, so an early return between the two lines
    // would leave it changed.
    if (Down(VK_CONTROL))
        DeskTop.SnapToGrid = false;
    TLabelEditor(*label).StartDragSelection(Production);
    if (TLabelEditor(*label).CanMoveSelectionTo(offset))
        TLabelEditor(*label).MoveSelectionStep(offset);
    TLabelEditor(*label).FinishDrag();
    DeskTop.SnapToGrid = snap;
    InvalidateSelection();
    MarkModified();
}

// Looks at which keys are down, not at the key of the message, and sends at most one command; with
// several down, the earlier test wins. A toggle reading 1 gives the OFF command, any other value
// the ON command.
void lumoView::FormattingShortcuts()
{
    TViewHost* host = ViewHostOf(GetApplication());
    if (!host || !host->HasTextBar())
        return;
    const TViewHost::TTextToggles bar = host->TextBarToggles();
    UINT command = 0;
    if (Down('B'))
        command = bar.Bold == 1 ? CM_TEXTBAR_BOLDOFF : CM_TEXTBAR_BOLD;
    else if (Down('U'))
        command = bar.Underline == 1 ? CM_TEXTBAR_UNDERLINEOFF : CM_TEXTBAR_UNDERLINE;
    else if (Down('I'))
        command = bar.Italic == 1 ? CM_TEXTBAR_ITALICOFF : CM_TEXTBAR_ITALIC;
    else if (Down(VkKeyScanA('<') & 0xFF))
        command = CM_TEXTBAR_SIZEDOWN;
    else if (Down(VkKeyScanA('>') & 0xFF))
        command = CM_TEXTBAR_SIZEUP;
    if (command)
        host->PostToTextBar(command);
}

void lumoView::EvKeyUp(UINT key, UINT, UINT)
{
    DefaultProcessing();
    // This comes before the editor test, so a key release during an in-place edit drops the rest
    // as well.
    ResizeRemainder = POINT{0, 0};
    if (GetOnScreenEdit())
        return;
    if (key == VK_SPACE && (Mode == ViewModePointer || Mode == ViewModeSelected) && HandMode) {
        HandMode = 0;
        EndCapture();
        RefreshCursor();
    }
    FollowDropState();
    ShowPositionStatus();
}

void lumoView::EvChar(UINT key, UINT repeatCount, UINT)
{
    DefaultProcessing();
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown(key, repeatCount, true) != TOnScreenEdit::Editing) {
            EndOnScreenEdit();
            if (IsWindow())
                Invalidate();
        }
    }
}

// Returns 0 without DefaultProcessing, so the character ends here, unlike in EvChar. The low 16
// bits of lParam are the repeat count.
LRESULT lumoView::EvImeChar(WPARAM wParam, LPARAM lParam)
{
    if (TOnScreenEdit* editor = GetOnScreenEdit()) {
        if (editor->KeyDown(UINT(wParam), UINT(lParam & 0xFFFF), true) != TOnScreenEdit::Editing)
            EndOnScreenEdit();
    }
    return 0;
}

void lumoView::EvSysKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_F10) {
        EvRButtonUp(0, PointerClientPosition());
        return;
    }
    // EvSetCursor chooses between the zoom and the unzoom cursor by the Alt key, which arrives as
    // a system key. The cursor is refreshed here at the press and in EvSysKeyUp at the release.
    if (Mode == ViewModeZoomTool || Mode == ViewModeZoomBand) {
        RefreshCursor();
        return;
    }
    DefaultProcessing();
}

void lumoView::EvSysKeyUp(UINT, UINT, UINT)
{
    if (Mode == ViewModeZoomTool || Mode == ViewModeZoomBand) {
        RefreshCursor();
        return;
    }
    DefaultProcessing();
}

// ---------------------------------------------------------------- dragging to another view

bool lumoView::IsPointInClient(POINT clientPoint) const
{
    const RECT client = GetClientRect();
    // The right and bottom limits are outside: in a client area 200 pixels wide, x = 199 is in and
    // x = 200 is out.
    return clientPoint.x >= client.left && clientPoint.x < client.right && clientPoint.y >= client.top &&
           clientPoint.y < client.bottom;
}

namespace {

// The label view whose window lies under a screen point (a view of
// another label window, found through the window under the point and its
// parents), or null.
lumoView* ViewAt(POINT screen)
{
    HWND hwnd = WindowFromPoint(screen);
    for (TWindow* window = GetWindowPtr(hwnd); window; window = window->GetParent()) {
        if (auto* view = dynamic_cast<lumoView*>(window))
            return view;
        // The first label window met ends the search, even if its client is no label view. A point
        // on the window's border also yields its view, which is why TrackDropTarget tests the
        // client area itself.
        if (auto* child = dynamic_cast<lumoChild*>(window))
            return dynamic_cast<lumoView*>(child->GetClientWindow());
    }
    return nullptr;
}

} // namespace

// Decides what a release at this point would do. Over this view it is DropNo, over another label
// DropMove or with Ctrl DropCopy, and over no label view DropDelete or with Ctrl DropNo.
// DropTarget may be set together with DropNo, so users must test the state first.
void lumoView::TrackDropTarget(UINT modKeys, POINT clientPoint)
{
    TLabel* label = GetLabel();
    DropTarget = nullptr;
    if (!label || !label->CanCopySelection()) {
        DropState = DropNo;
    } else {
        POINT screen = clientPoint;
        ClientToScreen(screen);
        DropTarget = ViewAt(screen);
        const bool ctrl = (modKeys & MK_CONTROL) != 0;
        if (DropTarget == this) {
            DropState = DropNo;
        } else if (DropTarget) {
            POINT inTarget = screen;
            DropTarget->ScreenToClient(inTarget);
            // A target that is closing, or a point on its frame, takes
            // nothing.
            if (!DropTarget->IsWindow() || !DropTarget->GetLabel() || !DropTarget->IsPointInClient(inTarget))
                DropState = DropNo;
            else
                DropState = ctrl ? DropCopy : DropMove;
        } else {
            DropState = ctrl ? DropNo : DropDelete;
        }
    }
    // EvSetCursor shows the drop cursors under handle code 1 alone.
    HandleCode = 1;
    RefreshCursor();
    FollowDropOutline(clientPoint);
}

void lumoView::FollowDropOutline(POINT clientPoint)
{
    TLabel* label = GetLabel();
    lumoView* target = DropState == DropMove || DropState == DropCopy ? DropTarget : nullptr;
    TLabel* targetLabel = target ? target->GetLabel() : nullptr;
    // The view left behind loses its frames before the new one is noted, or they would stay on its
    // overlay.
    if (DropOutlineView && DropOutlineView != target)
        DropOutlineView->ShowDropOutline({});
    DropOutlineView = targetLabel && label ? target : nullptr;
    if (!DropOutlineView)
        return;
    // As the drop will place them: the selection's corner as far from the
    // pointer as it was, each object where it lies from that corner, all at
    // the target's zoom.
    const SIZE grab = DragGrab();
    POINT corner = clientPoint;
    ClientToScreen(corner);
    target->ScreenToClient(corner);
    const SIZE back = LogicalToDeviceSize(targetLabel->ScreenScale, grab.cx, grab.cy);
    corner.x += back.cx;
    corner.y += back.cy;
    const RECT whole = label->GetSelectionRect(false);
    std::vector<RECT> frames;
    for (const TObject* object : label->GetSelection()) {
        // Members go with their group: the group's frame stands for them.
        if (object->Group && object->Group->EditState != EditIdle)
            continue;
        const SIZE from = LogicalToDeviceSize(targetLabel->ScreenScale, object->Rect.left - whole.left,
                                              object->Rect.top - whole.top);
        const SIZE size = LogicalToDeviceSize(targetLabel->ScreenScale, object->Rect.right - object->Rect.left,
                                              object->Rect.bottom - object->Rect.top);
        const RECT frame{corner.x + from.cx, corner.y + from.cy, corner.x + from.cx + size.cx,
                         corner.y + from.cy + size.cy};
        frames.push_back(frame);
    }
    target->ShowDropOutline(frames);
}

void lumoView::HideDropOutline()
{
    if (DropOutlineView)
        DropOutlineView->ShowDropOutline({});
    DropOutlineView = nullptr;
}

void lumoView::ShowDropOutline(const std::vector<RECT>& frames)
{
    // A view whose own drag uses the layer keeps it.
    if (DragDC || !IsWindow())
        return;
    // The frames are drawn by inversion, so the old ones are cleared first; drawing over them
    // would mix both sets. An empty list therefore just removes the outline.
    if (HasOverlay(*this))
        ClearOverlay(*this);
    if (frames.empty())
        return;
    HDC dc = GetOverlayDC(*this);
    if (!dc)
        return;
    const int oldRop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    for (const RECT& r : frames)
        Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
    UpdateOverlay(*this);
}

// The copy has to be taken before the drop. The drop point is in the target's label device
// coordinates, scroll offset included.
void lumoView::Transfer(lumoView& target, POINT dropPoint)
{
    TLabel* label = GetLabel();
    TLabel* targetLabel = target.GetLabel();
    if (!label || !targetLabel)
        return;
    label->CopyForDrag();
    targetLabel->DropAt(dropPoint);
    target.SetModeBySelection();
    target.MarkModified();
    if (target.IsWindow())
        target.Invalidate();
}

// Gives the way from the press point to the selection's top-left corner in logical units, so it
// can be applied at another zoom. The view must have a label; both callers make sure of it.
SIZE lumoView::DragGrab()
{
    const RECT selection = SelectionClientRect(false);
    return DeviceToLogicalSize(GetLabel()->ScreenScale, selection.left - DragStart.x, selection.top - DragStart.y);
}

void lumoView::DropOnTarget(POINT clientPoint)
{
    TLabel* label = GetLabel();
    // The grab is read before anything is transferred or deleted, since it depends on the
    // selection still being in place.
    if (!label)
        return;
    // It lands the same way in the target, at the target's zoom.
    const SIZE grab = DragGrab();
    POINT screen = clientPoint;
    ClientToScreen(screen);
    const int state = DropState;
    lumoView* target = DropTarget;
    // The target may have gone, or lost its label, since the pointer was
    // over it.
    if (target && (ViewAt(screen) != target || !target->GetLabel()))
        target = nullptr;
    POINT dropPoint{};
    if (target) {
        POINT inTarget = screen;
        target->ScreenToClient(inTarget);
        const POINT scroll = target->GetScrollOffset();
        const SIZE back = LogicalToDeviceSize(target->GetLabel()->ScreenScale, grab.cx, grab.cy);
        // With the pointer at (120, 90) in the target, a scroll offset of (40, 0) and a grab of
        // (-20, -10), the corner lands at (140, 80).
        dropPoint = POINT{inTarget.x + scroll.x + back.cx, inTarget.y + scroll.y + back.cy};
    }
    switch (state) {
    case DropMove:
        if (!target)
            break;
        {
            // The source goes only after the target took the objects.
            const size_t before = target->GetLabel()->GetObjects().size();
            Transfer(*target, dropPoint);
            // If the target's object count did not grow, nothing arrived and the source keeps its
            // selection.
            if (target->GetLabel()->GetObjects().size() > before)
                DeleteSelectionNow();
        }
        break;
    case DropCopy:
        if (target)
            Transfer(*target, dropPoint);
        break;
    case DropDelete: DeleteSelectionNow(); break;
    default: break;
    }
    DropState = DropNone;
    DropTarget = nullptr;
}
