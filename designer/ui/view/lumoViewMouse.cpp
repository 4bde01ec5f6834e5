// The label view's mouse tools: tool commands and the view mode they set,
// the cursor rule, and the mouse handlers (press, move, release, double
// click, right button, wheel) with their drags: rubber bands, moves with the
// Ctrl axis lock, resizes at a handle, drag-to-size after creating an
// object, the zoom rectangle, hand panning and stock-edge drags.
#include "designer/ui/view/lumoView.h"

#include "components/lgood/TMyUIHandle.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/printing/TProduction.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/TOleObject.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/ui/frame/Toolbox.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/frame/LanguageMenu.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/TRuler.h"
#include "platform/framework/DragOverlay.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TMenu.h"
#include "platform/framework/TOcPart.h"
#include "platform/framework/TScroller.h"

#include <QCursor>

#include <algorithm>
#include <cstdlib>

namespace {

// No program is available to edit an embedded object.
constexpr int MessageNoOleServer = 10010;

// The cursor resources of the program, by index (index 5 is the system's
// text beam).
const char* const CursorNames[CursorCount] = {
    "IDC_RECTANGLE", "IDC_LINE",   "IDC_ELLIPSE", "IDC_INVERSE", "IDC_TEXT",     nullptr,       "IDC_PARAGRAPH",
    "IDC_RTF",       "IDC_GRAPHICS", "IDC_BARCODE", "IDC_ZOOM",  "IDC_UNZOOM",   "IDC_MOVE",    "IDC_DDMOVE",
    "IDC_DDCOPY",    "IDC_DDDELETE", "IDC_DDNO",  "IDC_HAND",    "IDC_SPLITH",   "IDC_SPLITV",  "IDC_CURVEDT"};

// The shapes the program's cursor resources have here.
Qt::CursorShape CursorShapeOf(int index)
{
    switch (index) {
    case CursorZoom:
    case CursorUnzoom: return Qt::CrossCursor;
    case CursorMove:
    case CursorDDMove: return Qt::SizeAllCursor;
    case CursorDDCopy: return Qt::DragCopyCursor;
    case CursorDDDelete: return Qt::DragLinkCursor;
    case CursorDDNo: return Qt::ForbiddenCursor;
    case CursorHand: return Qt::OpenHandCursor;
    case CursorSplitH: return Qt::SplitHCursor;
    case CursorSplitV: return Qt::SplitVCursor;
    case CursorText:
    case CursorParagraph:
    case CursorRtf:
    case CursorCurvedText: return Qt::IBeamCursor;
    default: return Qt::CrossCursor;
    }
}

bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool IsRubberBandMode(int mode)
{
    // These are the modes that show DragRect as a band. FinishLeftDrag erases the band and
    // EvRButtonUp ends the drag by this test, so a new band mode has to be added here.
    return mode == ViewModeBandFromEmpty || mode == ViewModeZoomBand || mode == ViewModeBandFromSelection;
}

RECT Normalized(POINT a, POINT b)
{
    // A band may be pulled in any direction: from (50, 80) to (20, 100) it becomes left 20, top
    // 80, right 50, bottom 100.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The object type and creation flag of a shape or block tool.
bool ShapeToolType(int mode, uint32_t& type, unsigned& flags)
{
    // The flags are set even when the mode is no shape tool; the type then stays as the caller
    // left it, so the result must be tested first.
    flags = 0;
    switch (mode) {
    case ViewModeRectangle: type = ObjectBox; return true;
    case ViewModeInverse: type = ObjectInverseBox; return true;
    case ViewModeLine:
    case ViewModeFreeLine: type = ObjectLine; return true;
    case ViewModeEllipse: type = ObjectEllipse; return true;
    case ViewModeParagraph: type = ObjectParagraph; return true;
    case ViewModeParagraphVariable: type = ObjectParagraph; flags = 1; return true;
    case ViewModeRichText: type = ObjectRichText; return true;
    default: return false;
    }
}

// Where a resize at a handle starts: the handle's edges of the selection
// rectangle s (codes 3 to 11); the pointer itself for any other code.
POINT HandleDragStart(int handleCode, const RECT& s, POINT point)
{
    // The codes run row by row: 3 to 5 along the top, 6 and 8 at the sides, 9 to 11 along the
    // bottom. Later offsets are measured from the edge instead of from the spot hit within the
    // handle. If the right edge is at 200 and the press at x = 203, a move to 210 widens by 10,
    // not by 7.
    switch (handleCode) {
    case 3: return POINT{s.left, s.top};
    case 4: return POINT{point.x, s.top};
    case 5: return POINT{s.right, s.top};
    case 6: return POINT{s.left, point.y};
    case 8: return POINT{s.right, point.y};
    case 9: return POINT{s.left, s.bottom};
    case 10: return POINT{point.x, s.bottom};
    case 11: return POINT{s.right, s.bottom};
    default: return point;
    }
}

} // namespace

void LoadViewCursors(std::array<HCURSOR, CursorCount>& cursors)
{
    // The static initializer runs once per program run, so the first view registers the cursors
    // and later views just load them. Names and shapes go by index, so the order of CursorNames
    // must match the cursor constants.
    static const bool registered = [] {
        for (int i = 0; i < CursorCount; ++i)
            if (CursorNames[i])
                RegisterCursorResource(CursorNames[i], QCursor(CursorShapeOf(i)));
        return true;
    }();
    (void)registered;
    for (int i = 0; i < CursorCount; ++i)
        cursors[size_t(i)] = CursorNames[i] ? LoadCursor(nullptr, CursorNames[i])
                                            : LoadCursor(nullptr, IDC_IBEAM);
}

void FreeViewCursors(std::array<HCURSOR, CursorCount>& cursors)
{
    // The cursors are the program's shared resources: the view only lets
    // go of them.
    cursors.fill(nullptr);
}

// ---------------------------------------------------------------- common steps

POINT lumoView::ToLabelDevice(POINT clientPoint) const
{
    // Client coordinates are relative to the visible part, label device coordinates to the whole
    // label. With a scroll offset of (300, 0), the client point (10, 20) is (310, 20) on the
    // label. Hit tests and object creation need the second kind.
    const POINT offset = GetScrollOffset();
    return POINT{clientPoint.x + offset.x, clientPoint.y + offset.y};
}

POINT lumoView::InsertPosition()
{
    const TLabel* label = GetLabel();
    const POINT origin = ToLabelDevice(POINT{0, 0});
    if (!label)
        return origin;
    // The top-left corner of the view on the label, at least 5 mm in.
    POINT at = label->DeviceToLabelPoint(origin);
    // Negative coordinates alone are replaced: a view starting at label x = -1200 gives 500, while
    // a start at 200 stays 200.
    if (at.x < 0)
        at.x = 500;
    if (at.y < 0)
        at.y = 500;
    const RECT device = label->LabelToDeviceRect(RECT{at.x, at.y, at.x, at.y});
    return POINT{device.left, device.top};
}

// Gives the selection in client coordinates, or a rectangle of zeros when there is no label or
// nothing to enclose. InvalidateClientRect ignores an empty one, so callers can pass it on
// untested.
RECT lumoView::SelectionClientRect(bool withHandles)
{
    TLabel* label = GetLabel();
    if (!label)
        return RECT{};
    RECT r = label->GetSelectionViewRect(withHandles);
    if (IsRectEmpty(&r))
        return RECT{};
    const POINT offset = GetScrollOffset();
    OffsetRect(&r, -offset.x, -offset.y);
    return r;
}

void lumoView::InvalidateClientRect(const RECT& rect)
{
    if (IsWindow() && !IsRectEmpty(&rect))
        InvalidateRect(rect, true);
}

// Covers the place where the selection is now. A change to the selection therefore needs a call
// before it, for the old place, and one after it, for the new.
void lumoView::InvalidateSelection(bool withHandles)
{
    InvalidateClientRect(SelectionClientRect(withHandles));
}

void lumoView::SetModeBySelection()
{
    TLabel* label = GetLabel();
    // A view without a label counts as one without a selection and gets the pointer mode.
    Mode = label && !label->GetSelection().empty() ? ViewModeSelected : ViewModePointer;
}

void lumoView::MarkModified()
{
    Doc.SetDirty(true);
    // The status bar shows what the document answers after the change, and a view whose parent is
    // no label window skips it.
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
}

void lumoView::BackToPointerButton()
{
    // A tool kept with Shift leaves its button pressed, because StickyMode still holds its mode.
    if (!StickyMode)
        CheckToolboxSelect();
}

void lumoView::ShowToolButton(UINT id)
{
    switch (id) {
    case CM_TOOL_SELECT: CheckToolboxSelect(); break;
    case CM_TOOL_RECTANGLE: CheckToolboxRectangle(); break;
    case CM_TOOL_INVERSE: CheckToolboxInverse(); break;
    case CM_TOOL_LINE: CheckToolboxLine(); break;
    case CM_TOOL_FREELINE: CheckToolboxFreeLine(); break;
    case CM_TOOL_ELLIPSE: CheckToolboxEllipse(); break;
    case CM_TOOL_TEXT:
    case CM_TOOL_TEXT3:
    case CM_TOOL_TEXTVARIABLE: CheckToolboxText(); break;
    case CM_TOOL_PARAGRAPH:
    case CM_TOOL_PARAGRAPHVARIABLE: CheckToolboxParagraph(); break;
    case CM_TOOL_RICHTEXT: CheckToolboxRichText(); break;
    case CM_TOOL_GRAPHICS:
    case CM_TOOL_GRAPHICSVARIABLE:
    case CM_TOOL_GRAPHICS3: CheckToolboxGraphics(); break;
    case CM_TOOL_BARCODE:
    case CM_TOOL_BARCODEVARIABLE: CheckToolboxBarcode(); break;
    default: break;
    }
}

TOnScreenEdit* lumoView::GetOnScreenEdit()
{
    TLabel* label = GetLabel();
    // Gives null also when the label's link is of another class. Code that must know whether any
    // edit is running tests label->OnScreenEdit itself.
    return label ? dynamic_cast<TOnScreenEdit*>(label->OnScreenEdit) : nullptr;
}

bool lumoView::EndOnScreenEdit()
{
    TLabel* label = GetLabel();
    if (!label || !label->OnScreenEdit)
        return false;
    TOnScreenEditLink* editor = label->OnScreenEdit;
    // The link is taken off the label before the delete, so code run by the destructor cannot
    // reach the dying editor through the label. The mode then returns to the kept tool, or else
    // follows the selection.
    label->OnScreenEdit = nullptr;
    delete editor;
    Mode = StickyMode ? StickyMode : (label->GetSelection().empty() ? ViewModePointer : ViewModeSelected);
    return true;
}

void lumoView::SetContextObject(TObject* object, POINT clientPoint)
{
    ContextObject = object;
    ContextPoint = clientPoint;
}

// ---------------------------------------------------------------- rulers

void lumoView::RulersShowRect(const RECT& clientRect)
{
    RulerBandsMarkSelection = false;
    if (TRuler* h = Ruler(true))
        h->ShowPosition(clientRect.left, clientRect.right - clientRect.left, true);
    if (TRuler* v = Ruler(false))
        v->ShowPosition(clientRect.top, clientRect.bottom - clientRect.top, true);
}

// The offset shifts the marked band during a move, before the objects themselves have moved.
// RulersShowRect clears RulerBandsMarkSelection, so the flag has to be set after that call.
void lumoView::RulersShowSelection(POINT offset)
{
    RECT r = SelectionClientRect(false);
    OffsetRect(&r, offset.x, offset.y);
    RulersShowRect(r);
    RulerBandsMarkSelection = true;
}

void lumoView::RulersShowPoint(POINT clientPoint)
{
    RulerBandsMarkSelection = false;
    if (TRuler* h = Ruler(true))
        h->ShowPosition(clientPoint.x, 0, true);
    if (TRuler* v = Ruler(false))
        v->ShowPosition(clientPoint.y, 0, true);
}

// Brings the ruler bands up to date after the selection changed size or place without a drag. It
// acts only while the bands still mark the selection, so a pointer mark or the band of a running
// drag is left alone.
void lumoView::RulersFollowSelection()
{
    if (!RulerBandsMarkSelection || IsRubberBandMode(Mode) || Mode == ViewModeMoving || Mode == ViewModeResizing ||
        DropState != DropNone)
        return;
    TRuler* h = Ruler(true);
    TRuler* v = Ruler(false);
    const auto showsBand = [](const TRuler* ruler) {
        // A pointer mark has extent 0, so an extent above 1 tells a band from it.
        return ruler && ruler->PositionMarkerDrawn && ruler->GetMarkedExtent() > 1;
    };
    if (!showsBand(h) && !showsBand(v))
        return;
    const RECT r = SelectionClientRect(false);
    if (IsRectEmpty(&r)) {
        ResetRulerMarkers();
        return;
    }
    // The bands are drawn again only if position or length differs on one of the rulers.
    if ((h && (h->GetMarkedPosition() != r.left || h->GetMarkedExtent() != r.right - r.left)) ||
        (v && (v->GetMarkedPosition() != r.top || v->GetMarkedExtent() != r.bottom - r.top)))
        RulersShowSelection();
}

void lumoView::ResetRulerMarkers()
{
    RulerBandsMarkSelection = false;
    for (bool horizontal : {true, false})
        if (TRuler* ruler = Ruler(horizontal)) {
            // Position -1 with no extent takes the mark away. Clearing PositionMarkerDrawn as well
            // makes RulersFollowSelection treat the ruler as showing no band.
            ruler->ShowPosition(-1, 0, true);
            ruler->PositionMarkerDrawn = false;
        }
}

// ---------------------------------------------------------------- drag feedback

HDC lumoView::BeginFeedback()
{
    // A non-null DragDC also serves as the sign that a press is being tracked: EvLButtonUp and
    // EvRButtonUp finish a drag only then, and ShowDropOutline leaves the overlay alone.
    if (!DragDC)
        DragDC = GetOverlayDC(*this);
    return DragDC;
}

void lumoView::DrawBand(const RECT& rect)
{
    HDC dc = BeginFeedback();
    if (!dc)
        return;
    // R2_NOT inverts the pixels, so drawing the same rectangle twice removes it. Callers keep the
    // last one in ShownBand with BandShown and draw it again before changing it.
    const int oldRop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    // Rectangle leaves out the right and bottom limits, so 1 is added to put the border on the
    // edges of the given rectangle.
    Rectangle(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
    UpdateOverlay(*this);
}

// Works by inversion like DrawBand, so a second call with the same offset erases the frames. The
// offset last drawn is kept in ShownOutline for this; the objects themselves stay where they are
// until FinishLeftDrag.
void lumoView::DrawMoveOutline(POINT offset)
{
    TLabel* label = GetLabel();
    HDC dc = BeginFeedback();
    if (!dc || !label)
        return;
    const POINT scroll = GetScrollOffset();
    const int oldRop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    RECT client = GetClientRect();
    // Frames outside the client area are skipped. The extra pixel keeps a frame that ends exactly
    // at x = 0, since its right border is still drawn in that visible column.
    InflateRect(&client, 1, 1);
    for (const TObject* object : label->GetSelection()) {
        // Members move with their group: the group's frame stands for them.
        if (object->Group && object->Group->EditState != EditIdle)
            continue;
        RECT r = label->LabelToDeviceRect(object->Rect);
        OffsetRect(&r, offset.x - scroll.x, offset.y - scroll.y);
        RECT visible{};
        if (!IntersectRect(&visible, &r, &client))
            continue;
        Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
    UpdateOverlay(*this);
}

// Ends the visible side of a drag, including the outline in another view. DropState and DragStart
// are left as they are, because FinishLeftDrag still needs them for the drop that follows.
void lumoView::EndFeedback()
{
    HideDropOutline();
    BandShown = false;
    OutlineShown = false;
    if (DragDC) {
        DragDC = nullptr;
        ClearOverlay(*this);
    }
}

void lumoView::StartCapture()
{
    if (IsWindow())
        SetCapture();
}

void lumoView::EndCapture()
{
    // The capture is released only if this window holds it, so that another window's capture is
    // not broken.
    if (IsWindow() && ::GetCapture() == GetHandle())
        ReleaseCapture();
}

// ---------------------------------------------------------------- tool commands

void lumoView::SelectTool(int mode, UINT button, bool sticky, UINT variant)
{
    PreviousMode = Mode;
    Mode = mode;
    // Shift must be down when the tool is chosen for it to stay in use after an object is made;
    // otherwise StickyMode becomes 0 and drops a tool kept earlier.
    StickyMode = sticky && KeyDown(VK_SHIFT) ? mode : 0;
    RefreshCursor();
    ShowToolButton(button);
    ShowToolboxVariant(variant ? variant : button);
}

void lumoView::CmPointer()
{
    // A true result means the command was used up by the help mode, so the tool must stay
    // unchanged. The other tool commands begin with the same test.
    if (HelpModeShown(CM_TOOL_SELECT))
        return;
    // The mode is set from the selection while the objects stay selected, so this also serves
    // Escape as the way out of a tool.
    SetModeBySelection();
    StickyMode = 0;
    RefreshCursor();
    CheckToolboxSelect();
}

void lumoView::CmToolCommand(UINT id)
{
    UINT topic = id;
    if (id == CM_TOOL_TEXT3)
        topic = CM_TOOL_TEXT;
    if (HelpModeShown(topic))
        return;
    int mode = 0;
    switch (id) {
    case CM_TOOL_RECTANGLE: mode = ViewModeRectangle; break;
    case CM_TOOL_INVERSE: mode = ViewModeInverse; break;
    case CM_TOOL_LINE: mode = ViewModeLine; break;
    case CM_TOOL_FREELINE: mode = ViewModeFreeLine; break;
    case CM_TOOL_ELLIPSE: mode = ViewModeEllipse; break;
    case CM_TOOL_TEXT: mode = ViewModeText; break;
    case CM_TOOL_TEXT3: mode = ViewModeText3; break;
    case CM_TOOL_TEXTVARIABLE: mode = ViewModeTextVariable; break;
    case CM_TOOL_PARAGRAPH: mode = ViewModeParagraph; break;
    case CM_TOOL_PARAGRAPHVARIABLE: mode = ViewModeParagraphVariable; break;
    case CM_TOOL_RICHTEXT: mode = ViewModeRichText; break;
    case CM_TOOL_GRAPHICS: mode = ViewModePicture; break;
    case CM_TOOL_GRAPHICSVARIABLE: mode = ViewModePictureVariable; break;
    case CM_TOOL_GRAPHICS3: mode = ViewModePicture3; break;
    default: return;
    }
    // Only the variable tools' kinds preselect a variable kind.
    PreselectedVariableKind = -1;
    SelectTool(mode, id, true);
}

namespace {

// The preselected variable kind of the sub-kind commands, in the order
// kind 2, 1, 3, 4 of the first four identifiers and kind 5 of the fifth.
int SubKind(UINT id, UINT first, UINT fifth)
{
    // The first four identifiers must be consecutive, as they index the table: first gives 2 and
    // first + 1 gives 1. Any other identifier gives -1, which preselects nothing.
    if (id == fifth)
        return 5;
    static constexpr int Kinds[4] = {2, 1, 3, 4};
    return id >= first && id < first + 4 ? Kinds[id - first] : -1;
}

} // namespace

void lumoView::CmTextVariableKind(UINT id)
{
    if (HelpModeShown(CM_TOOL_TEXTVARIABLE))
        return;
    PreselectedVariableKind = -1;
    PreselectedVariableKind = SubKind(id, CM_TOOL_TEXTVARKIND2, CM_TOOL_TEXTVARKIND5);
    // The id of the chosen kind goes along as the variant, so the toolbox shows that kind while
    // the button is the one of the general variable tool.
    SelectTool(ViewModeTextVariable, CM_TOOL_TEXTVARIABLE, true, id);
}

void lumoView::CmParagraphVariableKind(UINT id)
{
    if (HelpModeShown(CM_TOOL_PARAGRAPHVARIABLE))
        return;
    PreselectedVariableKind = -1;
    PreselectedVariableKind = SubKind(id, CM_TOOL_PARAGRAPHVARKIND2, CM_TOOL_PARAGRAPHVARKIND5);
    SelectTool(ViewModeParagraphVariable, CM_TOOL_PARAGRAPHVARIABLE, true, id);
}

void lumoView::CmBarcodeTool()
{
    if (HelpModeShown(CM_TOOL_BARCODE))
        return;
    PreselectedVariableKind = -1;
    SelectTool(ViewModeBarcode, CM_TOOL_BARCODE, true);
}

void lumoView::CmBarcodeVariableTool()
{
    if (HelpModeShown(CM_TOOL_BARCODEVARIABLE))
        return;
    PreselectedVariableKind = -1;
    SelectTool(ViewModeBarcodeVariable, CM_TOOL_BARCODEVARIABLE, true);
}

void lumoView::CmBarcodeVariableToolKind(UINT id)
{
    if (HelpModeShown(CM_TOOL_BARCODEVARIABLE))
        return;
    PreselectedVariableKind = -1;
    PreselectedVariableKind = SubKind(id, CM_TOOL_BARCODEVARKIND2, CM_TOOL_BARCODEVARKIND5);
    SelectTool(ViewModeBarcodeVariable, CM_TOOL_BARCODEVARIABLE, true, id);
}

void lumoView::CePointer(TCommandEnabler& ce)
{
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag);
}

void lumoView::CeDrawingTool(TCommandEnabler& ce)
{
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag);
}

void lumoView::CeInverseTool(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    bool inverse = false;
    if (label) {
        const TInverseCaps& caps = label->GetSVisor().PrinterInverseCaps;
        // Either of the two capability entries is enough. Without a label the tool stays disabled.
        inverse = (caps[2] | caps[3]) != 0;
    }
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag && inverse);
}

void lumoView::CePictureTool(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    TPrinterFeatureFlags flags;
    if (label)
        label->GetSVisor().CopyPrinterFeatureFlags(flags);
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag && flags.CompressedBits != 0);
}

void lumoView::CeBarcodeTool(TCommandEnabler& ce)
{
    TLabel* label = GetLabel();
    bool barcodes = false;
    if (label) {
        DWORD first = 0, second = 0;
        label->GetSVisor().GetBarcodeCaps(first, second);
        TPrinterFeatureFlags flags;
        label->GetSVisor().CopyPrinterFeatureFlags(flags);
        // A printer without barcodes of its own in the second value still gets the tool if it has
        // compressed bits. The first value plays no part.
        barcodes = second != 0 || flags.CompressedBits != 0;
    }
    ce.Enable(CanEditLabel(false, false) && !StockEditingFlag && barcodes);
}

// ---------------------------------------------------------------- cursor rule

bool lumoView::EvSetCursor(HWND, UINT, UINT)
{
    // Sets the cursor from Mode first and, in the modes without a tool, from HandMode, then
    // HandleCode with DropState. An index of 0 or more refers to the view's own cursors; -1 means
    // the system cursor chosen here. Code that changes one of these states calls RefreshCursor.
    TLabel* label = GetLabel();
    int index = -1;
    HCURSOR system = nullptr;
    const auto textBeamOver = [&](uint32_t type) {
        if (!label)
            return false;
        // DragPoint stands for the pointer here; EvMouseMove keeps it current in the text and
        // paragraph modes for this test. An object with Var set does not get the text beam.
        const TObject* object = label->ObjectAt(ToLabelDevice(DragPoint));
        return object && object->Type == type && !object->Var;
    };
    switch (Mode) {
    case ViewModeZoomTool:
    case ViewModeZoomBand: index = KeyDown(VK_MENU) ? CursorUnzoom : CursorZoom; break;
    case ViewModeRectangle: index = CursorRectangle; break;
    case ViewModeText:
    case ViewModeTextVariable:
    case ViewModeText3: index = textBeamOver(ObjectText) ? CursorTextBeam : CursorText; break;
    case ViewModePicture:
    case ViewModePictureVariable:
    case ViewModePicture3: index = CursorGraphics; break;
    case ViewModeBarcode:
    case ViewModeBarcodeVariable: index = CursorBarcode; break;
    case ViewModeLine:
    case ViewModeFreeLine: index = CursorLine; break;
    case ViewModeInverse: index = CursorInverse; break;
    case ViewModeParagraph:
    case ViewModeParagraphVariable: index = textBeamOver(ObjectParagraph) ? CursorTextBeam : CursorParagraph; break;
    case ViewModeRichText: index = CursorRtf; break;
    case ViewModeEllipse: index = CursorEllipse; break;
    default:
        if (HandMode) {
            index = CursorHand;
        } else if (HandleCode == 1) {
            switch (DropState) {
            case DropNone: index = CursorMove; break;
            case DropMove: index = CursorDDMove; break;
            case DropCopy: index = CursorDDCopy; break;
            case DropDelete: index = CursorDDDelete; break;
            case DropNo: index = CursorDDNo; break;
            default: CursorIndex = -2; return true;  // left as it is
            }
        } else if (HandleCode >= 3 && HandleCode <= 11) {
            // Handle codes 3 to 11 become the handle indexes 0 to 8, so code 11 asks for index 8.
            system = LoadCursor(nullptr, MAKEINTRESOURCE(TMyUIHandle::GetCursorId(HandleCode - 3)));
        } else {
            system = LoadCursor(nullptr, IDC_ARROW);
        }
        break;
    }
    CursorIndex = index;
    ShownCursor = index >= 0 ? Cursors[size_t(index)] : system;
    ::SetCursor(ShownCursor);
    if (IsWindow())
        SetCursor(ShownCursor);
    return true;
}

// ---------------------------------------------------------------- left button down

void lumoView::CreateByTool(uint32_t type, POINT devicePoint, unsigned flags)
{
    // The object is judged by the label's state and not by the result code alone, so a failed or
    // cancelled creation leaves the document unmarked. Callers must have checked that the view has
    // a label.
    TLabel* label = GetLabel();
    BackToPointerButton();
    InvalidateSelection();
    // A creation counts when the label took a new object or started an
    // edit in place (a cancelled wizard leaves the label as it was).
    const size_t before = label->GetObjects().size();
    const bool barcode = type == ObjectBarcode;
    if (barcode && NextBarcodeWithoutDefaults)
        flags |= TLabelEditor::CreateWithoutDefaults;
    if (TLabelEditor(*label).CreateObject(type, devicePoint, flags, 0) < 0 ||
        (label->GetObjects().size() == before && !label->OnScreenEdit)) {
        Mode = ModeAfterFailure();
        RefreshCursor();
        return;
    }
    // The request to leave out the defaults holds for one barcode. It is cleared after success
    // only, so a cancelled attempt keeps it for the next try.
    if (barcode)
        NextBarcodeWithoutDefaults = false;
    InvalidateSelection();
    Mode = label->OnScreenEdit ? ViewModeTextEdit : ModeAfterCreation();
    MarkModified();
}

// Stock editing and hand panning return first, as they have their own drags. After that an
// in-place editor may take the press, PressOnSelection finds the handle and opens the move or
// resize, and PressWithTool turns HandleCode and Mode into the drag mode. The last two must stay
// in this order.
void lumoView::EvLButtonDown(UINT modKeys, const POINT& pointIn)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    const POINT point = pointIn;
    // The view takes the focus.
    if (IsWindow() && ::GetFocus() != GetHandle())
        SetFocus();

    if (StockEditingFlag) {
        PressStockEdge(*label, point);
        return;
    }

    // Hand mode: only the start of the pan.
    if (HandMode) {
        DragPoint = DragStart = point;
        return;
    }

    const RECT oldSelection = SelectionClientRect(true);
    (void)oldSelection;
    // This fetches DragDC, without which EvLButtonUp would ignore the release. PressInOnScreenEdit
    // gives it back when the editor takes the press.
    BeginFeedback();
    DragPoint = DragStart = point;
    DragRect = RECT{point.x, point.y, point.x, point.y};
    const bool editable = CanEditLabel(false, false);
    const POINT device = ToLabelDevice(point);

    if (PressInOnScreenEdit(*label, device))
        return;

    // Selecting, moving and resizing in the pointer modes. The selection
    // may have been made elsewhere (Tab, Ctrl+A, the Edit menu, a new
    // object): the mode follows it, so that a press on its handles resizes.
    if (Mode == ViewModePointer || Mode == ViewModeSelected)
        SetModeBySelection();
    if ((Mode == ViewModePointer || Mode == ViewModeSelected) && editable)
        PressOnSelection(*label, point, device, (modKeys & MK_SHIFT) != 0);

    PressWithTool(*label, point, device, editable);
    label->ShowSelectionStatus(false);
}

void lumoView::PressStockEdge(TLabel& label, POINT point)
{
    // Stock editing: a press on a stock edge starts its drag.
    HandleCode = label.HitTestStockHandle(ToLabelDevice(point));
    if (HandleCode) {
        BeginFeedback();
        DragPoint = DragStart = point;
        label.NoteStockEdgeValue(HandleCode);
        label.BeginStockDrag();
        DrawBand(RECT{point.x, point.y, point.x, point.y});
        // BandShown together with HandleCode tells EvMouseMove and EvLButtonUp that an edge is
        // being dragged. The band is a single pixel at the pointer.
        BandShown = true;
        ShownBand = RECT{point.x, point.y, point.x, point.y};
        StartCapture();
    }
}

bool lumoView::PressInOnScreenEdit(TLabel& label, POINT device)
{
    // A running on-screen edit takes the press, or ends.
    if (!label.OnScreenEdit || Mode == ViewModeZoomTool)
        return false;
    TOnScreenEdit* editor = GetOnScreenEdit();
    if (editor && editor->ClickAt(label.DeviceToLabelPoint(device)) == TOnScreenEdit::Editing) {
        EndFeedback();
        return true;
    }
    EndOnScreenEdit();
    if (Mode == ViewModeTextEdit)
        SetModeBySelection();
    return false;
}

void lumoView::PressOnSelection(TLabel& label, POINT point, POINT device, bool shift)
{
    HandleCode = label.HitTestStockHandle(device);
    // Shift turns a press on the selection into one on empty ground, so that a band can start
    // there. Nothing is deselected in that case, and PressWithTool begins a band that adds to the
    // selection.
    if (shift && HandleCode == 1)
        HandleCode = 0;
    if (HandleCode == 0) {
        if (!label.GetSelection().empty() && !shift) {
            InvalidateSelection();
            label.DeselectAll();
            // With the selection gone the mode must be the pointer mode, so that PressWithTool
            // starts a band from empty.
            Mode = ViewModePointer;
            UpdateWindow();
        }
    } else if (HandleCode == 1) {
        InvalidateSelection();
        // This opens the move in the editor, and FinishLeftDrag closes it with FinishDrag even if
        // the pointer did not move.
        TLabelEditor(label).StartDragSelection(Production);
        UpdateWindow();
        MarkModified();
        RulersShowSelection();
    } else if (HandleCode >= 3 && HandleCode <= 11) {
        InvalidateSelection();
        TLabelEditor(label).StartResizeSelection(device, Production);
        UpdateWindow();
        // The drag starts on the handle's edges.
        const POINT start = HandleDragStart(HandleCode, SelectionClientRect(false), point);
        DragPoint = DragStart = start;
        DragRect = RECT{start.x, start.y, start.x, start.y};
        MarkModified();
    }
}

void lumoView::PressWithTool(TLabel& label, POINT point, POINT device, bool editable)
{
    switch (Mode) {
    case ViewModePointer:
        if (editable) {
            Mode = ViewModeBandFromEmpty;
            DrawBand(DragRect);
            BandShown = true;
            ShownBand = DragRect;
            StartCapture();
        }
        break;
    case ViewModeSelected:
        if (editable) {
            // Code 0 with a selection still present comes from a Shift press, because
            // PressOnSelection has otherwise emptied it.
            if (HandleCode == 0) {
                Mode = ViewModeBandFromSelection;
                DrawBand(DragRect);
                BandShown = true;
                ShownBand = DragRect;
            } else {
                Mode = HandleCode == 1 ? ViewModeMoving : ViewModeResizing;
            }
            StartCapture();
        }
        break;
    case ViewModeZoomTool:
        Mode = ViewModeZoomBand;
        DrawBand(DragRect);
        BandShown = true;
        ShownBand = DragRect;
        StartCapture();
        break;
    case ViewModeText:
    case ViewModeTextVariable:
    case ViewModeText3: {
        TObject* object = label.ObjectAt(device);
        // A press on a plain text edits it instead of creating a new one. The variable tool
        // creates in any case, and a text with Var set is not edited in place.
        if (object && object->Type == ObjectText && !object->Var && Mode != ViewModeTextVariable) {
            // Editing the text in place.
            EndOnScreenEdit();
            auto* editor = new TOnScreenEdit(&label, object, false);
            // The label holds the editor until EndOnScreenEdit deletes it. That call also sets
            // Mode, so ViewModeTextEdit has to be assigned after it.
            label.OnScreenEdit = editor;
            editor->ClickAt(label.DeviceToLabelPoint(device));
            Mode = ViewModeTextEdit;
            BackToPointerButton();
        } else {
            CreateByTool(ObjectText, device,
                         Mode == ViewModeTextVariable ? 1u : (Mode == ViewModeText3 ? 16u : 0u));
        }
        break;
    }
    case ViewModePicture:
    case ViewModePictureVariable:
    case ViewModePicture3:
        CreateByTool(ObjectPicture, device, Mode == ViewModePicture ? 0u : (Mode == ViewModePictureVariable ? 1u : 4u));
        break;
    case ViewModeBarcode:
    case ViewModeBarcodeVariable:
        CreateByTool(ObjectBarcode, device, Mode == ViewModeBarcode ? 0u : 1u);
        break;
    default:
        PressWithShapeTool(label, point, device);
        break;
    }
}

void lumoView::PressWithShapeTool(TLabel& label, POINT point, POINT device)
{
    uint32_t type = 0;
    unsigned flags = 0;
    if (!ShapeToolType(Mode, type, flags))
        return;
    // The tool is remembered because the steps below replace Mode, while the free line and the
    // sizing drag still depend on which tool was used.
    const int toolMode = Mode;
    BackToPointerButton();
    // The new object becomes the selection: the handles of the old one go.
    InvalidateSelection();
    const size_t before = label.GetObjects().size();
    if (TLabelEditor(label).CreateObject(type, device, flags, 0) < 0 || label.GetObjects().size() == before) {
        Mode = ModeAfterFailure();
        return;
    }
    InvalidateSelection();
    // The new object is normally the first one selected; if nothing is selected, the label's
    // UndoLastObject stands in for it.
    TObject* created = label.GetSelection().empty() ? label.UndoLastObject : label.GetSelection().front();
    if (!created)
        created = label.UndoLastObject;
    if (created && toolMode == ViewModeFreeLine && created->Type == ObjectLine) {
        if (auto* line = dynamic_cast<TRectangle*>(created)) {
            // A free line gets its rotation and active handle before the sizing drag begins, so
            // that the first resize step already works with them.
            line->SetFreeRotation(true);
            line->ActiveHandle = 2;
        }
    }
    // The state EditResizing tells that the object wants its size from a drag. Other objects are
    // finished at once, or go on with an edit in place.
    if (created && created->EditState == EditResizing)
        StartSizingDrag(label, *created, toolMode, point);
    else
        Mode = label.OnScreenEdit ? ViewModeTextEdit : ModeAfterCreation();
    MarkModified();
}

void lumoView::StartSizingDrag(TLabel& label, TObject& created, int toolMode, POINT point)
{
    // Drag-to-size: the pointer goes to the far corner of the new object
    // and the resize runs from there.
    UpdateWindow();
    RECT r = label.LabelToDeviceRect(created.Rect);
    const POINT scroll = GetScrollOffset();
    OffsetRect(&r, -scroll.x, -scroll.y);
    POINT by{r.right - r.left, r.bottom - r.top};
    if (toolMode == ViewModeLine)
        by = POINT{by.x + 5, by.y / 2};
    else if (toolMode == ViewModeFreeLine)
        by = POINT{by.x + 5, 0};
    POINT screen{point.x, point.y};
    ClientToScreen(screen);
    SetCursorPos(screen.x + by.x, screen.y + by.y);
    point = POINT{point.x + by.x, point.y + by.y};
    HandleCode = label.HitTestStockHandle(ToLabelDevice(point));
    // If the hit test finds no handle at the new place, the bottom-right one is assumed, because
    // the mode is a resize from here on.
    if (HandleCode < 3)
        HandleCode = 11;
    // DragStart is the moved pointer position, so a release without movement leaves the new object
    // at its initial size.
    DragPoint = DragStart = point;
    DragRect = RECT{point.x, point.y, point.x, point.y};
    Mode = ViewModeResizing;
    RefreshCursor();
    StartCapture();
}

// ---------------------------------------------------------------- mouse move

void lumoView::EvMouseMove(UINT modKeys, const POINT& pointIn)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    POINT point = pointIn;
    TScroller* scroller = GetScroller();

    if (HandMode) {
        PanByHand(*label, modKeys, point);
        return;
    }

    // Automatic scrolling while the pointer is outside the client area.
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // Alt switches the scrolling off because leaving the view with Alt is a drag to another label.
    // A resize does not scroll either, and the capture must belong to this window.
    if (!IsPointInClient(point) && scroller && scroller->IsAutoMode() && !alt && Mode != ViewModeResizing &&
        (modKeys & MK_LBUTTON) && ::GetCapture() == GetHandle())
        AutoScrollDrag(*label, *scroller, point);

    // Stock editing: the dragged edge follows.
    if (StockEditingFlag) {
        if (HandleCode && BandShown) {
            DrawBand(ShownBand);
            // The edge gets the whole distance from the start of the drag, not the change since
            // the last move.
            label->MoveStockEdge(HandleCode, POINT{point.x - DragStart.x, point.y - DragStart.y});
            ShownBand = RECT{point.x, point.y, point.x, point.y};
            DrawBand(ShownBand);
            DragPoint = point;
        }
        LastPosition = ToLabelDevice(point);
        return;
    }

    point = ConstrainedDragPoint(*label, modKeys, point);
    switch (Mode) {
    case ViewModePointer:
    case ViewModeSelected:
        // Without a drag the hit test just records what lies under the pointer, and EvSetCursor
        // reads it from HandleCode.
        HandleCode = label->HitTestStockHandle(ToLabelDevice(point));
        RulersShowPoint(point);
        break;
    case ViewModeBandFromEmpty:
    case ViewModeZoomBand:
    case ViewModeBandFromSelection:
        // The old band is inverted away before the new one is drawn; skipping this would leave a
        // trail of rectangles.
        if (BandShown)
            DrawBand(ShownBand);
        DragPoint = point;
        DragRect = Normalized(DragStart, point);
        DrawBand(DragRect);
        BandShown = true;
        ShownBand = DragRect;
        RulersShowRect(DragRect);
        break;
    case ViewModeMoving:
        MoveSelectionOutline(*label, modKeys, point, alt);
        break;
    case ViewModeResizing: {
        // The offset counts from DragStart, so a missed move message does no harm.
        TLabelEditor(*label).ResizeSelectionStep(POINT{point.x - DragStart.x, point.y - DragStart.y});
        DragPoint = point;
        RulersShowSelection();
        break;
    }
    case ViewModeText:
    case ViewModeTextVariable:
    case ViewModeParagraph:
    case ViewModeParagraphVariable:
    case ViewModeRichText:
    case ViewModeText3:
        DragPoint = point;
        break;
    default:
        break;
    }
    LastPosition = ToLabelDevice(point);
    ShowPositionStatus();
}

void lumoView::PanByHand(TLabel& label, UINT modKeys, POINT point)
{
    // Hand panning: whole scroll units while the left button is held.
    TScroller* scroller = GetScroller();
    if (!(modKeys & MK_LBUTTON) || !scroller)
        return;
    // The division cuts off part units, and max keeps a unit of 0 from dividing. DragPoint moves
    // on by whole units alone, so the rest counts next time: with a unit of 8, a pull of 20 pixels
    // scrolls 2 units, advances DragPoint by 16 and leaves 4.
    const long dx = (point.x - DragPoint.x) / std::max(1, scroller->GetXUnit());
    const long dy = (point.y - DragPoint.y) / std::max(1, scroller->GetYUnit());
    if (dx || dy) {
        // The position goes down when the pointer goes right or down, so the label follows the
        // hand.
        scroller->ScrollTo(scroller->GetXPos() - dx, scroller->GetYPos() - dy);
        label.ViewScroll = POINT{int32_t(scroller->GetXPos() * scroller->GetXUnit()),
                                 int32_t(scroller->GetYPos() * scroller->GetYUnit())};
        UpdateRulers(scroller->GetXRange(), scroller->GetYRange(), scroller->GetXPos(), scroller->GetYPos());
        DragPoint.x += int32_t(dx * scroller->GetXUnit());
        DragPoint.y += int32_t(dy * scroller->GetYUnit());
        label.SyncScrollOrigin();
    }
}

void lumoView::AutoScrollDrag(TLabel& label, TScroller& scroller, POINT point)
{
    // The band is taken off while the view scrolls and drawn again from
    // the moved start point.
    const bool band = IsRubberBandMode(Mode);
    if (band && BandShown) {
        DrawBand(ShownBand);
        BandShown = false;
    }
    const long oldX = scroller.GetXPos(), oldY = scroller.GetYPos();
    scroller.AutoScroll();
    // The distance really scrolled is measured, so at the end of the range nothing shifts.
    // DragStart moves the other way to stay on the same spot of the label: from unit 10 to 12 with
    // a unit of 8, an x of 200 becomes 184.
    const long moveX = (scroller.GetXPos() - oldX) * scroller.GetXUnit();
    const long moveY = (scroller.GetYPos() - oldY) * scroller.GetYUnit();
    label.ViewScroll = POINT{int32_t(scroller.GetXPos() * scroller.GetXUnit()),
                             int32_t(scroller.GetYPos() * scroller.GetYUnit())};
    DragStart.x -= int32_t(moveX);
    DragStart.y -= int32_t(moveY);
    if (band) {
        DragPoint = point;
        DragRect = Normalized(DragStart, point);
        DrawBand(DragRect);
        BandShown = true;
        ShownBand = DragRect;
    }
    label.SyncScrollOrigin();
    ResetRulerMarkers();
    UpdateRulers(scroller.GetXRange(), scroller.GetYRange(), scroller.GetXPos(), scroller.GetYPos());
}

POINT lumoView::ConstrainedDragPoint(TLabel& label, UINT modKeys, POINT point)
{
    // A resize follows whole label units.
    if (Mode == ViewModeResizing) {
        // The point goes to label units and back, which rounds it to a place the label can
        // express. FinishLeftDrag repeats this, so that the release fits the last step shown.
        const POINT logical = label.DeviceToLabelPoint(ToLabelDevice(point));
        RECT one = label.LabelToDeviceRect(RECT{logical.x, logical.y, logical.x, logical.y});
        const POINT scroll = GetScrollOffset();
        point = POINT{one.left - scroll.x, one.top - scroll.y};
    }
    // Ctrl locks the axis with the smaller movement.
    if (Mode == ViewModeMoving) {
        if (!(modKeys & MK_CONTROL)) {
            LockHorizontal = LockVertical = 0;
        } else {
            const int dx = point.x - DragStart.x, dy = point.y - DragStart.y;
            // A move of 30 across and -12 down locks y to the start. With equal distances, also at
            // the very start of the drag, the comparison fails and x is locked instead.
            LockHorizontal = std::abs(dy) < std::abs(dx) ? 1 : 0;
            LockVertical = LockHorizontal ? 0 : 1;
        }
        if (LockHorizontal)
            point.y = DragStart.y;
        if (LockVertical)
            point.x = DragStart.x;
    }
    return point;
}

void lumoView::MoveSelectionOutline(TLabel& label, UINT modKeys, POINT point, bool alt)
{
    // Both conditions are needed. Outside without Alt the move stays in this label, and inside the
    // view Alt makes no difference.
    if (!IsPointInClient(point) && alt) {
        // Out of the window with Alt: a drag to another label view.
        if (OutlineShown) {
            DrawMoveOutline(ShownOutline);
            OutlineShown = false;
        }
        DragPoint = DragStart;
        RulersShowSelection();
        TrackDropTarget(modKeys, point);
        return;
    }
    // Coming back into the view cancels the transfer to another label, and its outline there has
    // to go too.
    if (DropState != DropNone) {
        DropState = DropNone;
        HideDropOutline();
        RefreshCursor();
    }
    const POINT offset{point.x - DragStart.x, point.y - DragStart.y};
    if (!TLabelEditor(label).CanMoveSelectionTo(offset)) {
        // A refused move: the pointer goes back where it was.
        POINT screen{0, 0};
        GetCursorPos(&screen);
        // The cursor is pushed back by its distance from the last accepted point: with DragPoint
        // at x = 150 and the pointer at 158 it goes 8 pixels left. The outline stays at its last
        // allowed place.
        SetCursorPos(screen.x - (point.x - DragPoint.x), screen.y - (point.y - DragPoint.y));
    } else {
        if (OutlineShown)
            DrawMoveOutline(ShownOutline);
        DrawMoveOutline(offset);
        OutlineShown = true;
        ShownOutline = offset;
        DragPoint = point;
    }
    RulersShowSelection(ShownOutline);
}

// ---------------------------------------------------------------- left button up

void lumoView::EvLButtonUp(UINT modKeys, const POINT& pointIn)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    POINT point = pointIn;
    // Drag-to-size released without a move: the pointer's place counts.
    if (Mode == ViewModeResizing && DragPoint.x == DragStart.x && DragPoint.y == DragStart.y) {
        POINT screen{0, 0};
        GetCursorPos(&screen);
        ScreenToClient(screen);
        point = screen;
    }

    // Stock editing: the dragged edge takes its place.
    if (StockEditingFlag) {
        if (HandleCode && BandShown) {
            DrawBand(ShownBand);
            BandShown = false;
            label->MoveStockEdge(HandleCode, POINT{point.x - DragStart.x, point.y - DragStart.y});
            label->ApplyPaperSizeToDevMode();
            EndFeedback();
            // A click on an edge without movement changes no size; it switches HandlePreference,
            // and the document is not marked as modified.
            if (point.x == DragStart.x && point.y == DragStart.y) {
                label->HandlePreference = !label->HandlePreference;
            } else {
                label->UpdateScrollRange(0);
                MarkModified();
            }
            if (IsWindow())
                Invalidate(true);
        }
        HandleCode = 0;
        EndCapture();
        return;
    }
    // Without DragDC there is nothing to finish: the press only began a pan or was taken by the
    // editor, or the right button has ended the drag already.
    if (!DragDC)
        return;
    FinishLeftDrag(modKeys, point);
}

// Ends a drag for either button. The feedback is erased first, then the final offset is settled,
// the capture released and the change applied by mode; a drop on another view comes last, when the
// overlay is clear. A press that began no drag falls through the switch and still gets its
// feedback ended.
void lumoView::FinishLeftDrag(UINT modKeys, POINT point)
{
    TLabel* label = GetLabel();
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    if (Mode == ViewModeResizing) {
        const POINT logical = label->DeviceToLabelPoint(ToLabelDevice(point));
        RECT one = label->LabelToDeviceRect(RECT{logical.x, logical.y, logical.x, logical.y});
        const POINT scroll = GetScrollOffset();
        point = POINT{one.left - scroll.x, one.top - scroll.y};
    }
    if (IsRubberBandMode(Mode) && BandShown) {
        DrawBand(ShownBand);
        BandShown = false;
    }
    POINT moveBy{0, 0};
    bool applyMove = false;
    if (Mode == ViewModeMoving) {
        if (LockHorizontal)
            point.y = DragStart.y;
        if (LockVertical)
            point.x = DragStart.x;
        if (IsPointInClient(point) || !alt) {
            if (OutlineShown)
                DrawMoveOutline(ShownOutline);
            const POINT offset{point.x - DragStart.x, point.y - DragStart.y};
            // If the final place is refused, the selection goes to the last outline shown, which
            // had been accepted. Without such an outline it stays where it was.
            if (TLabelEditor(*label).CanMoveSelectionTo(offset)) {
                moveBy = offset;
                applyMove = true;
            } else if (OutlineShown) {
                moveBy = ShownOutline;
                applyMove = true;
            }
            OutlineShown = false;
            DropState = DropNone;
        } else {
            if (OutlineShown)
                DrawMoveOutline(ShownOutline);
            OutlineShown = false;
            // The target is looked up again at the release, so Ctrl counts as it is now. applyMove
            // stays false, and the objects keep their place in this label.
            TrackDropTarget(modKeys, point);
        }
    }
    DragPoint = point;
    DragRect = Normalized(DragStart, point);
    EndCapture();
    const bool ctrl = (modKeys & MK_CONTROL) != 0;
    const auto selectInBand = [&](bool extend) {
        RECT device = DragRect;
        const POINT scroll = GetScrollOffset();
        // The band is in client coordinates, while the label selects in its own device
        // coordinates, hence the scroll offset.
        OffsetRect(&device, scroll.x, scroll.y);
        if (!extend)
            label->DeselectAll();
        // Without extend the old selection is dropped first. In the band that extends, the mode
        // stays selected even if the band caught nothing, as long as older objects remain.
        const int count = label->SelectObjectsInRect(device, ctrl, false);
        Mode = count == 0 && label->GetSelection().empty() ? ViewModePointer : ViewModeSelected;
        InvalidateSelection();
    };
    switch (Mode) {
    case ViewModeBandFromEmpty: selectInBand(false); break;
    case ViewModeBandFromSelection:
        InvalidateSelection();
        selectInBand(true);
        break;
    case ViewModeMoving:
    case ViewModeResizing: {
        InvalidateSelection();
        if (Mode == ViewModeResizing)
            TLabelEditor(*label).ResizeSelectionStep(POINT{point.x - DragStart.x, point.y - DragStart.y});
        else if (applyMove && (moveBy.x || moveBy.y))
            TLabelEditor(*label).MoveSelectionStep(moveBy);
        // Needed even without an offset, because the press has opened the move or resize and it
        // would otherwise stay open.
        TLabelEditor(*label).FinishDrag();
        InvalidateSelection();
        Mode = StickyMode ? StickyMode : ViewModeSelected;
        if (label->GetSelection().empty() && !StickyMode)
            Mode = ViewModePointer;
        LockHorizontal = LockVertical = 0;
        break;
    }
    case ViewModeZoomBand: {
        const int w = DragRect.right - DragRect.left, h = DragRect.bottom - DragRect.top;
        // Less than 4 pixels in either direction counts as a click, so a band of 3 by 50 zooms one
        // step, out with Alt and in without. The click keeps the zoom tool, whereas zooming to a
        // rectangle leaves it.
        if (w < 4 || h < 4) {
            // A click of the zoom tool zooms one step.
            if (alt)
                label->ZoomOut(false);
            else
                label->ZoomIn(false);
            ApplyZoomChange();
            Mode = ViewModeZoomTool;
        } else {
            RECT device = DragRect;
            const POINT scroll = GetScrollOffset();
            OffsetRect(&device, scroll.x, scroll.y);
            label->ZoomToRect(device);
            ApplyZoomChange();
            if (label->OnScreenEdit)
                Mode = ViewModeTextEdit;
            else
                SetModeBySelection();
            CheckToolboxSelect();
            StickyMode = 0;
        }
        break;
    }
    default: break;
    }
    EndFeedback();
    if (DropState != DropNone) {
        // This needs DragStart and the selection unchanged, as the drop point is worked out from
        // both.
        DropOnTarget(point);
        DropState = DropNone;
        RulersShowPoint(point);
    }
    // A resized barcode takes its module's width at the end: the bands
    // follow.
    RulersFollowSelection();
    label->ShowSelectionStatus(true);
    // The handle under the pointer may have changed with the edit, so it is found again before the
    // cursor is refreshed.
    HandleCode = label->HitTestStockHandle(ToLabelDevice(point));
    RefreshCursor();
}

// ---------------------------------------------------------------- double click, right button, wheel

void lumoView::EvLButtonDblClk(UINT modKeys, const POINT& point)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    if (!CanEditLabel(false, false)) {
        // A locked label or stock editing: the label setup.
        if (CanEditLabel(false, true))
            label->ShowLabelSetup();
        return;
    }
    if (Mode == ViewModeZoomTool)
        return;
    const POINT device = ToLabelDevice(point);
    if (TOleObject* ole = label->FindOleObjectAt(device)) {
        // No program here can open or edit an embedded object.
        if (!ole->GetPart() || !ole->GetPart()->CanEdit())
            ShowMessageById(GetHandle(), MessageNoOleServer);
    } else {
        TLabelEditor(*label).EditObjectAt(device, false, (modKeys & 0x1000) ? 1 : 0, nullptr);
        // Editing may have changed what is selected, so the mode is set again.
        SetModeBySelection();
    }
    if (auto* child = dynamic_cast<lumoChild*>(GetChild()))
        child->StatusBarSetModified(Doc.IsDirty());
    if (IsWindow())
        Invalidate();
}

void lumoView::EvRButtonUp(UINT modKeys, const POINT& point)
{
    TLabel* label = GetLabel();
    if (!label || StockEditingFlag || HandMode)
        return;
    // A drag in progress ends as with the left button.
    if ((IsRubberBandMode(Mode) || Mode == ViewModeMoving || Mode == ViewModeResizing) && DragDC)
        FinishLeftDrag(modKeys, point);
    if (!CanEditLabel(false, false))
        return;
    ContextPoint = point;
    // Cleared first, so that a menu opened on empty ground does not leave the object of the
    // previous one behind.
    ContextObject = nullptr;
    const POINT device = ToLabelDevice(point);
    HMENU loaded = nullptr;
    HMENU popup = nullptr;
    POINT screen = point;
    ClientToScreen(screen);
    if (TObject* object = label->ObjectAt(device)) {
        loaded = LoadLanguageMenu(CurrentLanguageModule, object->Type == ObjectBarcode ? 652 : 650);
        popup = loaded ? GetSubMenu(loaded, 0) : nullptr;
        if (popup && (object->Type == ObjectLine || object->Type == ObjectInverseBox)) {
            // Position 8 goes before 7, since deleting 7 first would move the next entry up into
            // its place.
            DeleteMenu(popup, 8, MF_BYPOSITION);
            DeleteMenu(popup, 7, MF_BYPOSITION);
        }
        // The menu opens 10 pixels up and to the left, which puts the pointer inside it.
        screen.x -= 10;
        screen.y -= 10;
        ContextObject = object;
    } else {
        HandleCode = label->HitTestStockHandle(device);
        loaded = LoadLanguageMenu(CurrentLanguageModule, 651);
        popup = loaded ? GetSubMenu(loaded, 0) : nullptr;
    }
    HandleCode = 0;
    if (popup) {
        // The choice arrives as an ordinary command.
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, GetHandle());
    }
    // The popup is a submenu of the loaded menu and goes with it, so it is not destroyed by
    // itself, and this must wait until the menu has closed.
    if (loaded)
        DestroyMenu(loaded);
}

// The sign of the delta alone decides the direction, for zooming with Ctrl as for scrolling. With
// Ctrl, a delta of 0 zooms neither way.
void lumoView::EvMouseWheel(UINT modKeys, int zDelta, const POINT&)
{
    TLabel* label = GetLabel();
    if (!label)
        return;
    if (modKeys & MK_CONTROL) {
        if (zDelta > 0)
            label->ZoomIn(true);
        else if (zDelta < 0)
            label->ZoomOut(true);
        ApplyZoomChange();
        return;
    }
    // Three lines per message, whatever the delta.
    ScrollLines((modKeys & MK_SHIFT) != 0, zDelta > 0, 3);
}
