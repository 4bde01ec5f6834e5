// The label view: the window that shows a label document's label inside an
// MDI child frame and edits it with mouse tools, keys and commands.
//
// The view keeps one number, the view mode, that says which tool is active
// and which drag is in progress (the modes below). The mouse handlers read
// it to decide what a press, a move and a release do; tool commands set it.
// The label model does the object work (selection, hit tests, moves,
// resizes, creation, undo, the clipboard); the view only decides when and in
// which order, and repaints the rectangles that changed.
//
// Drag feedback (rubber bands, move outlines, stock-edge markers) is drawn by
// inversion on the window's drag feedback layer (TWindow::GetOverlayDC),
// never into the window's own picture: a second drawing at the same place
// removes it.
//
// Co-ordinates: a client point plus GetScrollOffset() is a label device
// point; the label converts those to label units (1/1000 cm) with its
// screen scale.
#pragma once

#include "designer/ui/frame/TFramedView.h"
#include "designer/ui/view/TCommonViewData.h"
#include "designer/ui/view/TLabelViewObserver.h"
#include "platform/framework/TWindowView.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <string>
#include <vector>

class lumoChild;
class lumoDocument;
class TLabel;
class TMDIChild;
class TObject;
class TOnScreenEdit;
class TProduction;
class TRuler;

// View modes.
enum : int {
    ViewModePointer = 1,          // pointer, nothing selected
    ViewModeBandFromEmpty = 2,    // rubber band started in mode 1
    ViewModeSelected = 3,         // pointer with a selection
    ViewModeMoving = 4,
    ViewModeResizing = 5,
    ViewModeZoomTool = 6,
    ViewModeZoomBand = 7,
    ViewModeBandFromSelection = 8,
    ViewModeRectangle = 9,
    ViewModeText = 10,
    ViewModePicture = 11,
    ViewModeBarcode = 12,
    ViewModeLine = 16,
    ViewModeInverse = 17,
    ViewModeTextEdit = 18,        // an on-screen text edit runs
    ViewModePreview = 20,         // production preview
    ViewModeTextVariable = 22,
    ViewModePictureVariable = 23,
    ViewModeBarcodeVariable = 24,
    ViewModeParagraph = 25,
    ViewModeParagraphVariable = 26,
    ViewModeRichText = 29,
    ViewModeEllipse = 30,
    ViewModePicture3 = 31,
    ViewModeFreeLine = 37,
    ViewModeText3 = 38,
};

// Drop states of a drag to another label view.
enum : int { DropNone = 0, DropMove = 1, DropCopy = 2, DropDelete = 3, DropNo = 4 };

// The view's cursors, by index.
enum : int {
    CursorRectangle = 0, CursorLine, CursorEllipse, CursorInverse, CursorText, CursorTextBeam, CursorParagraph,
    CursorRtf, CursorGraphics, CursorBarcode, CursorZoom, CursorUnzoom, CursorMove, CursorDDMove, CursorDDCopy,
    CursorDDDelete, CursorDDNo, CursorHand, CursorSplitH, CursorSplitV, CursorCurvedText, CursorCount
};

// The view's cursors: loaded when a view is made, let go when it goes.
void LoadViewCursors(std::array<HCURSOR, CursorCount>& cursors);
void FreeViewCursors(std::array<HCURSOR, CursorCount>& cursors);

class lumoView : public TWindowView, public TFramedView, public TLabelViewObserver {
public:
    explicit lumoView(lumoDocument& doc, TWindow* parent = nullptr);
    ~lumoView() override;

    const char* GetViewName() override { return "lumoView"; }

    // Set while the application frames the view; the view then refuses to
    // close.
    uint8_t SetupMark = 0;

    // The label (see TCommonViewData::GetLabel).
    TLabel* GetLabel(bool refresh = false) override { return ViewData.GetLabel(refresh); }
    bool IsLabelView() const override { return true; }
    // What the label announces beyond the common views' part: its
    // scrolling (the scroller and the rulers follow) and an editor opened at a double click.
    void LabelScrolled(TLabel&, long hRange, long vRange, long hPos, long vPos) override
    {
        FollowLabelScroll(hRange, vRange, hPos, vPos);
        UpdateRulers(hRange, vRange, hPos, vPos);
    }
    void LabelEditorOpened(TLabel&, int mode) override { TakeEditorMode(mode); }
    void SetChild(TMDIChild* child) { ViewData.SetChild(child); }
    TMDIChild* GetChild() const;
    lumoDocument& GetLumoDocument() const { return Doc; }

    // Unit: -2 the label's unit, -1 the next unit (0 to 3 in turn), else 0
    // to 3. Sets the view's unit and the label's, and refreshes the status.
    void SetUnit(int unit) override;
    int GetUnit() const override { return Unit; }
    // Binds the label to its printer again (keeping its settings) and
    // redraws; 0, or the message number of the failure.
    int ChangePrinterAndRedraw();
    // Both rulers of the child repaint.
    void InvalidateRulers();
    // The rulers' scrollers follow the view's range and position.
    void UpdateRulers(long hRange, long vRange, long hPos, long vPos);
    // True when the label may be changed now: not while an on-screen edit
    // runs (unless force), not in stock editing, on a locked label or a
    // read-only document (unless ignoreLock), never while a print job runs.
    bool CanEditLabel(bool force, bool ignoreLock) override;
    // The tool-bar library's messages (also passed on by the child frame).
    static constexpr UINT ColorSelectedMessage = 1526;
    static constexpr UINT BarcodeSelectedMessage = 1527;
    // Message 1526 of the tool-bar library: a colour was picked. Answers 0.
    LRESULT EvColorSelected(WPARAM colorIndex, LPARAM) override;
    // Message 1527: a barcode kind was picked. Answers 0.
    LRESULT EvBarcodeSelected(WPARAM kind, LPARAM variant) override;
    // The desk colour around the label.
    void SetBkgndColor(TColor color);
    // A setting changed ("devices", "windows", "clear cache", ...): the MDI
    // client passes the section name to every view.
    virtual void SettingChanged(const char* section);
    // The sections passed so far (newest last, at most 16 kept).
    const std::vector<std::string>& GetSettingChanges() const { return ViewData.GetSettingChanges(); }

    bool CanClose() override;
    // The window menu's entry takes the title too.
    bool SetDocTitle(const char* docName, int index) override;
    void Paint(TDC& dc, bool erase, RECT& rect) override;

    // Where the label is painted in the client area: its extent at the zoom,
    // one centimetre of desk around it, at 96 pixels per inch.
    RECT GetLabelRect() const;

    // ---- state read by other parts and by tests
    int GetMode() const { return Mode; }
    // After a print the view points: with objects selected it shows them
    // selected.
    void TakeModeAfterPrint() { SetModeBySelection(); }
    // The pointer mode (1 nothing selected, 3 with a selection) an editor
    // opening at a double click leaves the view in.
    void TakeEditorMode(int mode)
    {
        Mode = mode == ViewModeSelected ? ViewModeSelected : ViewModePointer;
        StickyMode = 0;
    }
    // The production run puts the view into its preview (mode 20) and gives
    // it back to the mode it had.
    void EnterProductionPreview()
    {
        PreviousMode = Mode;
        Mode = ViewModePreview;
    }
    void LeaveProductionPreview() { Mode = PreviousMode; }
    // After a run: mode 1 without a selection, else 3.
    void LeaveProductionRun() { SetModeBySelection(); }
    int GetPreviousMode() const { return PreviousMode; }
    int GetStickyMode() const { return StickyMode; }
    int GetHandleCode() const { return HandleCode; }
    int GetDropState() const { return DropState; }
    bool IsStockEditing() const { return StockEditingFlag != 0; }
    bool IsHandMode() const { return HandMode != 0; }
    POINT GetContextPoint() const { return ContextPoint; }
    TObject* GetContextObject() const { return ContextObject; }
    void SetContextObject(TObject* object, POINT clientPoint);
    POINT GetLastPosition() const { return LastPosition; }
    // The cursor index the cursor rule chose last (-1: the system arrow or a
    // sizing cursor, -2 unchanged).
    int GetCursorIndex() const { return CursorIndex; }
    HCURSOR GetShownCursor() const { return ShownCursor; }
    // The running on-screen edit of the label, or null.
    TOnScreenEdit* GetOnScreenEdit();
    // Axis locks of a Ctrl move.
    bool IsHorizontalLocked() const { return LockHorizontal != 0; }
    bool IsVerticalLocked() const { return LockVertical != 0; }

    // The scroll offset in device pixels: a client point plus it is a label
    // device point.
    POINT GetScrollOffset() const;
    // Position and size on the status bar.
    void ShowPositionStatus();
    // Copies the printer's colour table into the tool-bar library's custom
    // colours (see the implementation).
    void UpdatePrinterColors(bool force);
    bool PrinterColorsShown() const { return ColorsShown != 0; }
    // The running production and the number of labels its preview paints.
    void SetProduction(TProduction* production) { Production = production; }
    TProduction* GetProduction() const { return Production; }
    void SetProductionLabelCount(int count) { ProductionLabelCount = count; }
    int GetProductionLabelCount() const { return ProductionLabelCount; }
    // The production preview (mode 20): the sheet with its labels, then
    // every label of the page past the skipped ones with the values the
    // run gives it (lumoViewProduction.cpp).
    void PaintProductionPreview(TDC& dc, RECT& rect);
    // Repaints the screen area of one object.
    void InvalidateObject(TObject* object);

    // ---- mouse
    void EvLButtonDown(UINT modKeys, const POINT& point);
    void EvMouseMove(UINT modKeys, const POINT& point);
    void EvLButtonUp(UINT modKeys, const POINT& point);
    void EvLButtonDblClk(UINT modKeys, const POINT& point);
    void EvRButtonUp(UINT modKeys, const POINT& point);
    void EvMouseWheel(UINT modKeys, int zDelta, const POINT& point);
    bool EvSetCursor(HWND hWndCursor, UINT hitTest, UINT mouseMsg);
    // The cursor rule applied now.
    void RefreshCursor() { EvSetCursor(GetHandle(), HTCLIENT, 0); }

    // ---- keyboard
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    LRESULT EvImeChar(WPARAM wParam, LPARAM lParam);
    void EvSysKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvSysKeyUp(UINT key, UINT repeatCount, UINT flags);
    // The part of a keyboard resize not yet applied (program-wide).
    static POINT ResizeRemainder;

    // ---- dragging to another view
    bool IsPointInClient(POINT clientPoint) const;
    void TrackDropTarget(UINT modKeys, POINT clientPoint);
    void DropOnTarget(POINT clientPoint);
    void SetDropState(int state) { DropState = state; }
    lumoView* GetDropTarget() const { return DropTarget; }
    // The outline of objects another view drags over this one, in client
    // pixels, drawn on this view's drag layer; empty rectangles take it away.
    void ShowDropOutline(const std::vector<RECT>& frames);

    // ---- scrolling and zoom
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND hWndCtl);
    void EvGetMinMaxInfo(MINMAXINFO& info);
    void CmZoomIn();
    void CmZoomOut();
    void CmZoomToLabel();
    void CmZoomToPaper();
    void CmZoomToObjects();
    void CeZoomToObjects(TCommandEnabler& ce);
    void CmToggleFit();
    void CmPrint();
    // The label's RFID settings from and to a settings file chosen by the
    // user (lumoViewRfid.cpp).
    void CmImportRfidSettings();
    void CmExportRfidSettings();
    void CeExportRfidSettings(TCommandEnabler& ce);

    // ---- tools
    void CmPointer();
    void CmToolCommand(UINT id);
    void CmTextVariableKind(UINT id);
    void CmParagraphVariableKind(UINT id);
    void CmBarcodeTool();
    void CmBarcodeVariableTool();
    void CmBarcodeVariableToolKind(UINT id);
    void CePointer(TCommandEnabler& ce);
    void CeDrawingTool(TCommandEnabler& ce);
    void CeInverseTool(TCommandEnabler& ce);
    void CePictureTool(TCommandEnabler& ce);
    void CeBarcodeTool(TCommandEnabler& ce);
    void CmZoomTool();
    void CeZoomTool(TCommandEnabler& ce);
    void CmZoomBack();
    void CeZoomBack(TCommandEnabler& ce);
    void CmZoomDialog();

    // ---- edit, clipboard and group commands
    void CmEditUndo();
    void CmEditRedo();
    void CmEditCut();
    void CmEditCopy();
    void CmEditPaste();
    void CmPasteHere();
    void CmEditDelete();
    void CmEditPasteSpecial();
    void CmEditPasteLink();
    void CmEditInsertObject();
    void CeEditUndo(TCommandEnabler& ce);
    void CeEditRedo(TCommandEnabler& ce);
    void CeEditCutCopy(TCommandEnabler& ce);
    void CeEditPaste(TCommandEnabler& ce);
    void CeEditDelete(TCommandEnabler& ce);
    void CeOleCommand(TCommandEnabler& ce);
    void CmGroup();
    void CmUngroup();
    void CeGroup(TCommandEnabler& ce);
    void CeUngroup(TCommandEnabler& ce);
    void CmRotateSelection();
    void CeRotateSelection(TCommandEnabler& ce);
    void CmAlignDialog();
    // The label file's properties; OK marks the document modified.
    void CmLabelProperties();
    void CeAlignDialog(TCommandEnabler& ce);
    void CmEmbedPictures();
    void CeEmbedPictures(TCommandEnabler& ce);

    // ---- label-wide and context commands
    void CmStockEditing();
    void CeStockEditing(TCommandEnabler& ce);
    void CmLockObjects();
    void CeLockObjects(TCommandEnabler& ce);
    void CmSelectAll();
    void CeSelectAll(TCommandEnabler& ce);
    void CmDeselectAll();
    void CeDeselectAll(TCommandEnabler& ce);
    void CmSelectAllOfType(UINT id);
    void CeSelectAllOfType(TCommandEnabler& ce);
    void CmSelectContextObject();
    void CmDeselectContextObject();
    void CmContextObjectProperties();
    void CeContextObjectProperties(TCommandEnabler& ce);
    void CmContextBarcodeProperties();
    void CeContextBarcodeProperties(TCommandEnabler& ce);
    void CmContextObjectVariable();
    void CeContextObjectVariable(TCommandEnabler& ce);
    void CmContextReserved();
    void CeContextVariableKind7(TCommandEnabler& ce);
    void CeContextVariableKind5(TCommandEnabler& ce);
    void CeContextObjectPlain(TCommandEnabler& ce);
    void CmBoxAroundSelection();
    void CmBoxAroundEachObject();
    void CmLabelSetup();
    void CmFirstSide();
    void CmSecondSide();
    void CeFirstSide(TCommandEnabler& ce);
    void CeSecondSide(TCommandEnabler& ce);
    void CmPrinterRotationOff();
    void CmPrinterRotationOn();
    void CmHelpTopic178();
    void CeAlwaysEnabled(TCommandEnabler& ce);
    void CmPassToClient(UINT id);
    void CePassToClient(TCommandEnabler& ce);
    void CmPassToFrame503();
    void CmPassToFrame506();
    void CePassToFrame(TCommandEnabler& ce);
    void CeUnlessModel323Language231(TCommandEnabler& ce);
    void CeOnlyModel323Language203(TCommandEnabler& ce);
    void EvSetFocus(HWND lostFocus);
    void EvKillFocus(HWND gainedFocus);
    LRESULT EvOcDropped(WPARAM, LPARAM);
    LRESULT EvBindDroppedParts(WPARAM, LPARAM);
    void EvTextBarNotify();
    LRESULT EvDocumentCommitted(WPARAM, LPARAM);

    // The help-mode rule of the command handlers: when help is pending it
    // is cleared and the topic shown; answers whether it was (the command
    // then does nothing else).
    bool HelpModeShown(UINT topic);
    // The number of entries of the view's own response table.
    static size_t ResponseTableSize();
    static const TResponseTableEntry* ResponseTableEntries() { return ResponseTableEntries_; }

    // The document's modified flag and the status bar's mark.
    void MarkModified();

protected:
    void SetupWindow() override;
    void CleanupWindow() override;

private:
    // Common steps of the mouse handlers.
    POINT ToLabelDevice(POINT clientPoint) const;
    // Where a pasted picture is placed: the view's top-left corner on the
    // label (5 mm in where the view shows the desk beyond the label's
    // edge), in label device pixels.
    POINT InsertPosition();
    RECT SelectionClientRect(bool withHandles);
    // Where the selection's corner lies from where the drag started, in
    // label units: objects dropped on another window land the same way.
    SIZE DragGrab();
    void InvalidateSelection(bool withHandles = true);
    void InvalidateClientRect(const RECT& rect);
    void SetModeBySelection();
    int ModeAfterCreation() const { return StickyMode ? StickyMode : ViewModeSelected; }
    int ModeAfterFailure() const { return StickyMode ? StickyMode : ViewModePointer; }
    void BackToPointerButton();
    void SelectTool(int mode, UINT button, bool sticky, UINT variant = 0);
    void ShowToolButton(UINT id);
    bool EndOnScreenEdit();
    void RulersShowRect(const RECT& clientRect);
    // The selection's extent on the rulers, shifted by an offset (a move's
    // outline).
    void RulersShowSelection(POINT offset = POINT{0, 0});
    void RulersShowPoint(POINT clientPoint);
    void ResetRulerMarkers();
    // Bands on the rulers that mark the selection's extent take its present
    // size and place (after a drag, a barcode's new data, an undo ...); a
    // ruler showing a line or nothing is left alone, and nothing changes
    // while a drag draws its own bands.
    void RulersFollowSelection();
    TRuler* Ruler(bool horizontal) const;
    // Drag feedback on the overlay.
    HDC BeginFeedback();
    void DrawBand(const RECT& rect);
    void DrawMoveOutline(POINT offset);
    void EndFeedback();
    void StartCapture();
    void EndCapture();
    void FinishLeftDrag(UINT modKeys, POINT point);
    void CreateByTool(uint32_t type, POINT devicePoint, unsigned flags);
    // The steps of a left-button press: a stock edge's drag, a press taken
    // by the on-screen edit (true), a press on the selection or its
    // handles, the press of the tool of the mode, a shape tool's new object
    // and its drag-to-size.
    void PressStockEdge(TLabel& label, POINT point);
    bool PressInOnScreenEdit(TLabel& label, POINT device);
    void PressOnSelection(TLabel& label, POINT point, POINT device, bool shift);
    void PressWithTool(TLabel& label, POINT point, POINT device, bool editable);
    void PressWithShapeTool(TLabel& label, POINT point, POINT device);
    void StartSizingDrag(TLabel& label, TObject& created, int toolMode, POINT point);
    // The steps of a mouse move: hand panning, automatic scrolling outside
    // the client area, the point a resize or a Ctrl move follows, and the
    // move outline (or the drag to another view).
    void PanByHand(TLabel& label, UINT modKeys, POINT point);
    void AutoScrollDrag(TLabel& label, TScroller& scroller, POINT point);
    POINT ConstrainedDragPoint(TLabel& label, UINT modKeys, POINT point);
    void MoveSelectionOutline(TLabel& label, UINT modKeys, POINT point, bool alt);
    void ApplyZoomChange();
    // What the paired commands share: a zoom step, a fitting zoom, an undo
    // or redo step, (de)selecting and editing the context menu's object.
    void ZoomStep(UINT command, bool in);
    void ZoomToFit(int kind);
    void UndoStep(UINT command, bool redo);
    void SelectContextObject(UINT command, bool select);
    void EditContextObject(UINT command, bool barcode);
    void ScrollLines(bool horizontal, bool up, int count);
    void AfterScroll(bool horizontal);
    void DoPaste(bool atContextPoint);
    void Ungroup();
    void KeyboardResize(POINT offset);
    void KeyboardMove(POINT offset);
    void FormattingShortcuts();
    POINT PointerClientPosition() const;
    void FollowDropState();
    void Transfer(lumoView& target, POINT dropPoint);
    bool OwnsFocus() const;
    // Deletes the selection (the delete command without its key routing).
    void DeleteSelectionNow();

    lumoDocument& Doc;
    TCommonViewData ViewData;
    int Unit = 0;
    int Mode = ViewModePointer;
    int PreviousMode = ViewModePointer;
    // A barcode kind picked from the bar that the stored barcode defaults
    // would overwrite: the next barcode this view places leaves them out.
    bool NextBarcodeWithoutDefaults = false;
    int StickyMode = 0;
    int HandleCode = 0;
    int StockEditingFlag = 0;
    int SavedRop = 0;
    POINT LastPosition{0, 0};
    uint8_t LockHorizontal = 0;
    uint8_t LockVertical = 0;
    TProduction* Production = nullptr;
    int ProductionLabelCount = 0;
    std::array<HCURSOR, CursorCount> Cursors{};
    int DropState = DropNone;
    lumoView* DropTarget = nullptr;
    // The view that shows the outline of this view's drag (null: none).
    lumoView* DropOutlineView = nullptr;
    // Shows the outline of the selection where a drop at the point would put
    // it, over the drop target; takes it from a view that is no longer the
    // target.
    void FollowDropOutline(POINT clientPoint);
    void HideDropOutline();
    uint8_t HandMode = 0;
    POINT ContextPoint{0, 0};
    TObject* ContextObject = nullptr;
    uint8_t ColorsShown = 0;

    // The drag members: the feedback context held from press to release,
    // the last pointer position, the band and the start point (client).
    HDC DragDC = nullptr;
    POINT DragPoint{0, 0};
    RECT DragRect{0, 0, 0, 0};
    POINT DragStart{0, 0};
    // The band and move outline currently drawn on the overlay.
    bool BandShown = false;
    RECT ShownBand{};
    bool OutlineShown = false;
    POINT ShownOutline{};
    // The rulers' bands mark the selection (not a rubber band).
    bool RulerBandsMarkSelection = false;
    int CursorIndex = -1;
    HCURSOR ShownCursor = nullptr;

    DECLARE_RESPONSE_TABLE(lumoView);
};
