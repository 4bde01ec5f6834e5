// The label model: one label (or one stock, a label shown as a sheet of
// labels). What its objects, variables and functions read of it (its
// printer, formats, variables, functions and objects, settings, output
// scales, the file being read or written and the running production) is
// its context
// (TLabelContext.h); the label adds the selection and drawing order of its
// objects, their editing and undo, painting, the view state, the file and
// the binding to the printer.
//
// The label owns its objects (through the object list, kept in ascending
// area of their frames, ties by id), variables, functions, formats, the
// barcode server and the export definition. The selection and the drawing
// order only refer to objects of the object list.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "components/lgood/TDeviceScale.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/label/TDrawPass.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/label/TLabelOutput.h"
#include "designer/model/label/TLabelSettings.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/document/TLabelViews.h"
#include "designer/model/label/TProductionParams.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TCommonViewData;
class TLabelWindows;
class TDC;
class TPrintDC;
struct DriverRequestEntry;
class TDib;
class TMetaFilePict;
class TUndoData;
class TExportDef;
class TGraphics;
class TIO;
class TLabelFile;
class TLumoPrintDC;
class TOcPart;
class TOleDocument;
class TOleObject;
class TObject;
class TOperator;
class TOperators;
class TRFIDTag;
class TVar;
class TVars;

// A view state the zoom stack keeps: the scroll origin and the zoom.
struct TZoomState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 100;
    TZoomState() = default;
    TZoomState(int32_t z, POINT p) : x(p.x), y(p.y), zoom(z) {}
};

class TLabel final : public TLabelContext, public TLabelOutput {
    // The binding to the printer works on the label's private page layout
    // and printer context (TLabelPrinterBinder.h).
    friend class TLabelPrinterBinder;

public:
    // A new label (or stock) with the defaults of "LABEL DEFAULTS" in
    // LUMO.INI, bound to the default printer when there is one.
    // windows: the program's windows of a label made without a document
    // (not owned; they outlive the label); a label of a document reaches
    // those of its document's manager.
    explicit TLabel(int kind = LabelKindLabel, TLabelWindows* windows = nullptr);
    // Releases what the label owns: the functions, variables and formats,
    // then the objects (deleted once, through the object list), then the
    // barcode server.
    ~TLabel();
    TLabel(const TLabel&) = delete;
    TLabel& operator=(const TLabel&) = delete;

    // ---- the context its objects, variables and functions read
    // (TLabelContext.h; the lookups in TLabelLookups.cpp)
    TFormatList& GetFormats() override { return formats_; }
    const TFormatList& GetFormats() const override { return formats_; }
    TFormat* FindFormat(int32_t id) const override;
    void TakeDriverFormats(const std::vector<std::array<BYTE, 52>>& records) override;
    int GetPrinterExportTargetCount() override;
    TSVisor& GetSVisor() override { return svisor_; }
    const TSVisor& GetSVisor() const override { return svisor_; }
    TLumoPrinter& GetPrinter() override { return printer_; }
    const TLumoPrinter& GetPrinter() const override { return printer_; }
    TLabelBarServer* GetBarServer() const override { return barServer_.get(); }
    TVars& GetVariables() override { return *variables_; }
    const TVars& GetVariables() const override { return *variables_; }
    TOperators& GetOperators() override { return *operators_; }
    const TOperators& GetOperators() const override { return *operators_; }
    TVars& GetCurrentVariables() override
    {
        return PasteInProgress && PasteVariables ? *PasteVariables : GetVariables();
    }
    const std::vector<TObject*>& GetObjects() const override { return objects_; }
    TObject* FindObjectByName(const std::string& name) const override;
    std::string FirstFreeObjectName(const std::string& stem, bool fromZero) const override;
    TObject* FindObjectInList(const std::vector<TObject*>& list, const std::string& name) const override;
    TObject* FindObjectById(int32_t id) const override;
    TOnScreenEditLink* GetOnScreenEdit() const override { return OnScreenEdit; }
    void AddDependentName(const std::string& name) override;
    std::vector<std::string>& GetDependentNames() override { return dependentNames_; }
    std::string JoinDependentNames() const override;
    std::vector<std::string>& GetAdjustedObjects() override { return adjustedObjects_; }
    int32_t NextObjectId() override { return objectCounter_++; }
    int32_t GetObjectCounter() const override { return objectCounter_; }
    void SetObjectCounter(int32_t counter) override { objectCounter_ = counter; }
    void InvalidateObjectArea(const TObject& object) override;
    std::vector<TObjectVariableUse> DescribeObjectVariables() const override;
    void ShowInBoundObjects(int32_t varId, const TLumoContents& value) override;
    int GetKind() const override { return kind_; }
    TLabelSettings& GetSettings() override { return Settings; }
    const TLabelSettings& GetSettings() const override { return Settings; }
    int GetOrientation() const override { return Orientation; }
    int GetUnitType() const override { return unitType_; }
    void SetUnitType(int unit) override { unitType_ = (unit >= 0 && unit <= 3) ? unit : 0; }
    TLabelOutput& Output() override { return *this; }
    const TLabelOutput& Output() const override { return *this; }
    TLabelViews& GetViews() override { return Views; }
    const TLabelViews& GetViews() const override { return Views; }
    TDocument* GetDocument() const override { return Document; }
    HWND MessageOwner() const override;
    // The program's windows this label's wizards, dialogs and editors open
    // in: those it was made with, else those of its document's manager; null
    // for a label without them.
    TLabelWindows* Windows() const override;
    // Hands the label the windows of the owner that holds it when that owner
    // is no label document (a stock document hands those of its manager);
    // null takes them back. Not owned: they outlive the label.
    void HandWindows(TLabelWindows* windows) { windows_ = windows; }
    std::string GetDocumentPath() const override;
    std::string GetDocumentSourcePath() const override;
    TRFIDTag* GetRFIDTag() const override { return rfidTag_.get(); }
    void SetRFIDTag(std::unique_ptr<TRFIDTag> tag) override;
    bool IsVariableOnTag(const TVar* var) const override;
    int32_t GetFileVersion() const override { return fileVersion_; }
    void SetFileVersion(int32_t version) override { fileVersion_ = version; }
    const std::string& GetSavedProgramVersion() const override { return savedProgramVersion_; }
    void SetSavedProgramVersion(const std::string& version) override { savedProgramVersion_ = version; }
    bool UsesProfileForm() const override { return profileForm_; }
    void SetProfileForm(bool on) override { profileForm_ = on; }
    int32_t GetOwnRecallPrinting() const override { return recallPrinting_; }
    TProductionState* GetProduction() const override { return production_; }
    void SetProduction(TProductionState* production) override { production_ = production; }

    // While a paste reads its data, the pasted variables that its functions
    // and objects refer to.
    bool PasteInProgress = false;
    TVars* PasteVariables = nullptr;
    // The in-place text editor running on the label, or null (not owned).
    TOnScreenEditLink* OnScreenEdit = nullptr;
    // The label's size settings (paper, label, margins, gaps, counts).
    TLabelSettings Settings;
    // The orientation of the label's printer device mode: 0 for a new
    // label, 1 portrait, 2 landscape.
    int Orientation = 0;
    // The document holding the label, or null.
    TDocument* Document = nullptr;

protected:
    // What the context answers from (declared first: made before the rest
    // of the label and released after it).
    int kind_ = LabelKindLabel;
    std::vector<std::string> dependentNames_;
    std::vector<std::string> adjustedObjects_;
    std::vector<TObject*> objects_;
    int32_t objectCounter_ = 1;
    int unitType_ = 0;
    std::unique_ptr<TLabelBarServer> barServer_;
    TFormatList formats_;
    TSVisor svisor_;
    TLumoPrinter printer_;
    TLabelWindows* windows_ = nullptr;
    std::unique_ptr<TVars> variables_;
    std::unique_ptr<TOperators> operators_;
    std::unique_ptr<TRFIDTag> rfidTag_;
    int32_t fileVersion_ = 0;
    std::string savedProgramVersion_;
    bool profileForm_ = false;
    int32_t recallPrinting_ = 0;
    TProductionState* production_ = nullptr;

public:

    // The label's export definition, made on first use: read from
    // "export.def", or the default target that supports nothing when that
    // file cannot be read. Owned by the label.
    TExportDef* GetExportDef();

    // The selected objects, in the same order.
    const std::vector<TObject*>& GetSelection() const { return selection_; }
    // Every object in drawing order, first drawn first.
    const std::vector<TObject*>& GetZOrder() const { return zOrder_; }
    // Takes the object into the label (which owns it from then on): into
    // the object list at its place, into the selection when its edit state
    // is not idle, and into the drawing order: with keepZOrder before the
    // first object whose remembered position is not smaller (nothing is
    // renumbered), else at its remembered position, or at the end when that
    // is negative or past the end (then every position is renumbered).
    // Answers the object's index in the drawing order (-1: not taken).
    int AddObject(TObject* object, bool keepZOrder) override;
    // Takes the object out of the selection, the object list and the
    // drawing order, remembering its position in its ZOrder; with destroy it
    // is deleted and the positions of the rest are renumbered.
    void RemoveObject(TObject* object, bool destroy) override;
    // Places every anchored object from its targets, pass after pass, in
    // the order of their dependencies. The passes end when a pass positions
    // nothing new, so anchors that lead in a circle leave their objects
    // where they are. With repaint the moved objects are invalidated.
    void RepositionAnchoredObjects(bool repaint);
    // Turns the label into an empty stock: no functions, variables, formats
    // or objects.
    void ClearForStock();
    // With touch, true when the rectangles overlap; else when the second
    // lies inside the first.
    static bool RectMeets(const RECT& first, const RECT& second, bool touch);

    // ---- view, document and transient state
    TCommonViewData* ViewData = nullptr;
    uint8_t StockEditing = 0;
    int32_t FitMode = 0;
    bool LoadedFromFile = false;
    // Set at construction; cleared when the label is read or the setup is
    // shown or not offered.
    uint8_t LabelSetupPending = 1;
    // The page the label setup was finished on.
    int32_t LastSetupPage = 0;
    bool NoPrinter = false;
    bool NoObjectWizard = false;
    // Makes a context for the bound printer when there is none (the label
    // owns the contexts it makes), and drops it (when the printer changes or
    // the label setup may change it).
    HDC MakePrinterContext();
    void DropPrinterContext();
    // The display mode of variable contents last applied; -1 at first.
    int32_t DataMode = -1;
    TColor LabelColor;

    // ---- printer binding, size, view and status --------------------------
    // Set to 1 when binding to the printer failed while a view was framed or
    // the document was opened; label painting tests it.
    uint8_t PrinterFailure = 0;
    // 1 after construction; cleared by loading from a file and by the label
    // setup (the application clears it for a new label when Shift is held).
    uint8_t NewLabel = 1;
    // The views that show the label: the label tells them what changed.
    TLabelViews Views{*this};

    // Gives a new label its default setup: 100 x 50 mm on the user's default
    // printer (the first installed printer when no default is set; no
    // printer name when none is installed).
    void SetDefaultSetup();
    // Sets the extent; values below 1 or above 10 m are refused (false).
    bool SetLabelSize(int32_t width, int32_t height);

    // Re-measures the objects whose layout changed, lays the label out again
    // (anchors, variable length) and sets every checked object's state and
    // flag text: 1 with the reason when it cannot print or leaves the label,
    // else 0. Objects in other states are not checked.
    void RefreshObjects();
    // Puts the variables' display texts into the objects bound to them: all
    // variables, or the outputs of one function (evaluated first in the
    // value view when evaluate is set, and its consumers down the chain);
    // refresh ends with RefreshObjects. Nothing while print requests
    // suppress it.
    void ApplyVariableValues(TOperator* function = nullptr, bool evaluate = true, bool refresh = true);
    // Fills every variable's display value for the value view: prompted
    // defaults, values set from outside, and the functions' outputs level by
    // level.
    void EnterValueView();
    // Moves anchored objects to their anchors and fits a label of variable
    // length to its contents (interactive: from the design view; otherwise
    // for a printed label, where a label too long for the paper asks the
    // user and may stop the run).
    void RecalculateLayout(bool interactive);
    // Changes the length of a label of variable length to fit its contents;
    // true when the size changed.
    bool FitVariableLength(bool interactive);
    // The object reaching farthest in the feed direction among those not
    // tied to the label's end and not empty; null unless the label's length
    // is variable.
    TObject* FindLastContentObject() const;
    // The first object (smallest start) tied to the label's end; null
    // unless the label's length is variable.
    TObject* FindFirstEndAnchoredObject() const;
    // The updates-stopped flag: while set, ApplyVariableValues does nothing,
    // so the objects keep the values of the last print. Each print request
    // sets it to StopUpdates, the option a label handle's print gives.
    bool SuppressValueApplication = false;
    bool StopUpdates = false;

    // The zoom in percent (100 after construction; MinFitZoom to
    // MaxFitZoom).
    void SetZoom(int percent);
    int GetZoom() const { return zoom_; }
    // Cleared so that the next view update fits the zoom again.
    void SetInitialZoomDone(bool done) { initialZoomDone_ = done; }
    bool IsInitialZoomDone() const { return initialZoomDone_; }

    // Sends the printer text to the status bar's printer field (nothing
    // while no printer is named).
    void ShowPrinterName();
    // Sends side, face and form to the status bar's file-name field.
    void ShowSideStatus();
    // The text ShowPrinterName sends: "none" for a label without printer,
    // else the device name (at most 255 characters); empty when no printer
    // is named.
    std::string GetPrinterText() const;
    // The path shown by ShowSideStatus (set by the document).
    void SetFilePath(const std::string& path) { filePath_ = path; }
    const std::string& GetFilePath() const { return filePath_; }


    // ---- Orientation and settings ------------------------------------------
    // The background picture object, or null. Not owned: the object it
    // points at belongs to whoever set it (the object list, or the document
    // that loaded the picture), which clears it before deleting the object.
    TObject* Background = nullptr;
    // The background picture's state: a picture is set, it is embedded in
    // the label file, and it is printed with the labels.
    bool BackgroundPresent = false;
    bool BackgroundEmbedded = false;
    bool PrintBackground = false;
    // ---- selection (TLabelSelection.cpp) -------------------------------
    // Clears the selected state of every selected object (the groups last,
    // because clearing a group clears its members) and empties the
    // selection list.
    void DeselectAll();
    // Selects or deselects one object through its own operation and adds it
    // to or takes it out of the selection list; nothing when its state
    // already matches.
    void SetObjectSelected(TObject* object, bool selected);
    // Puts an object into the selection list (at its place) or takes it out,
    // without touching its state: groups keep their members' entries so.
    void AddToSelectionList(TObject* object) override;
    void RemoveFromSelectionList(TObject* object) override;
    // Makes the selection list hold exactly the objects whose edit state is
    // not idle, in list order.
    void SyncSelectionList();
    // The rubber band (a device rectangle) selects the objects of the
    // current side inside it (or touching it in touch mode); answers the
    // number of selected objects of the current side afterwards.
    int SelectObjectsInRect(const RECT& band, bool toggle, bool touch);
    // Selects every object of the current side of a type (300: any type);
    // answers the number selected afterwards.
    int SelectAllOfType(uint32_t type);
    // Tab: selects the next object of the current side in list order
    // (backwards the previous one), wrapping round.
    void SelectNextObject(bool backwards);
    // The union of the selected objects' frames; with visibleOnly locked
    // and fixed objects are left out. Empty for an empty selection.
    RECT GetSelectionRect(bool visibleOnly) const;
    // The union of all objects' frames (with picturesOnly, of those that
    // print as pictures or OLE objects).
    RECT GetObjectsRect(bool picturesOnly) const;
    // The selection rectangle in screen pixels, with its handles and marks
    // around it (ObjectScreenReach) when asked.
    RECT GetSelectionDeviceRect(bool withHandles) const;
    // The same where the view shows it (moved by the label's place on its
    // desk, as LabelToDeviceRect gives objects): what the view invalidates
    // and where its handles are pressed.
    RECT GetSelectionViewRect(bool withHandles) const;
    // The handle of the object under a device point (TMyUIHandle's
    // numbering: 4 inside, -1 none), over the handles as the selection
    // paints them, so that a press anywhere on a painted handle finds it.
    int ObjectHandleAt(const TObject& object, POINT devicePoint) const;
    // Deletes the selection after the reference check, with its undo entry
    // and the variable and function bookkeeping.
    void DeleteSelection();
    // The number of selected objects of a type.
    int CountSelectedOfType(uint32_t type) const;
    // The first object in list order hit at a screen point that accepts a
    // 1 x 1 band there; null for none or for an OLE object.
    TObject* ObjectAt(POINT devicePoint);
    // Writes the selection's status text; with updateBars the frame's panes
    // and the tool bars' colour follow the selection.
    void ShowSelectionStatus(bool updateBars);
    // The status text ShowSelectionStatus writes.
    std::string GetSelectionStatusText() const;
    // The reference rectangle of alignment, kept by the band and
    // select-all selections (label units); empty when none.
    RECT LastSelectionBounds{};
    // The label holds objects that take their data from the RFID tag.
    bool RfidObjectsPresent = false;
    // A point of the screen (device pixels, as the view gets them) in label
    // units, and back.
    POINT DeviceToLabelPoint(POINT devicePoint) const;
    RECT LabelToDeviceRect(const RECT& r) const override;

    // ---- embedded objects of the document (TLabelOle.cpp) -------------------
    // Ties the label's OLE objects to the document's embedded parts by part
    // name. Mode 0 also attaches each matched part to its object; mode 1
    // makes a new OLE object for every part no object names (with an undo
    // entry); modes 0 and 2 remove the OLE objects left without a part.
    // Answers the number of objects tied to a part.
    int BindOleParts(TOleDocument* document, int mode);
    // A new selected OLE object for part, with an empty frame at the part's
    // place (the part gives it its size when first drawn).
    TOleObject* AddOlePart(TOcPart* part);
    // The OLE object hit first at a screen point (null when the first object
    // hit there is of another kind, or none is).
    TOleObject* FindOleObjectAt(POINT devicePoint);
    // The part of the first selected OLE object, or null.
    TOcPart* GetSelectedOlePart() const;
    // The OLE object whose part name is the part's name, or null.
    TOleObject* FindOleObjectForPart(const TOcPart* part) const;
    // Exactly one object is selected, and it is an OLE object.
    bool IsSingleOleSelected() const;

    // ---- undo ring (TLabelUndo.cpp) ---------------------------------------
    static constexpr int UndoRingSize = 20;
    // Kind 1 keeps the ids of the selected objects for the next entry; any
    // other kind opens a new entry at the current slot (the oldest goes when
    // the ring is full). False when nothing could be made.
    bool PushUndo(unsigned kind);
    // Records one step: the redo entries are dropped and a new entry of the
    // kind holds copies of the objects (see TLabelUndo.cpp). Answers 1.
    // action: the string id of the step's name as Undo and Redo show it
    // (UndoAction... of TLabelUndo.h); 0 names it by its kind.
    int SaveUndo(int kind, const std::vector<TObject*>& objects, int action = 0);
    int SaveUndoForObject(int kind, TObject* object, int action = 0);
    // Applies the newest entry not undone (with step, the undone count
    // grows). 0 when there is nothing to undo, else 1.
    int Undo(bool step);
    // Applies the last undone entry again; 0 when nothing is undone.
    int Redo();
    int GetUndoCount() const { return undoCount_; }
    int GetUndoneCount() const { return undoUndone_; }
    int GetUndoCurrent() const { return undoCurrent_; }
    // The string id of the name of the step Undo (redo false) or Redo
    // (redo true) would apply next; 0 when there is none.
    int GetUndoActionName(bool redo) const;
    // The entry of a slot of the ring (0 to 19), or null.
    const TUndoData* GetUndoEntry(int slot) const;
    // The ids kept by the last PushUndo(1), for the next entry.
    const std::vector<int32_t>& GetPendingUndoIds() const { return pendingIds_; }
    // The object of the last creation or resize sized by a drag (not owned).
    TObject* UndoLastObject = nullptr;

    // The selection rectangle when a move or resize began (label units);
    // moving, resizing, turning and aligning the selection, making new
    // objects and opening their editors are TLabelEditor's (TLabelEditor.h).
    RECT DragStartRect{};
    // The folder of the last picture chosen for a new picture (program-wide).
    static inline std::string LastPictureFolder;

    // ---- view fitting and label setup (TLabelView.cpp) ---------------------
    // The zoom bounds of fitting and of the scroll range.
    static constexpr int MinFitZoom = 3;
    static constexpr int MaxFitZoom = 3000;
    void ZoomToFit(int fitMode);
    // Recomputes the scroll range of the view's canvas (31 paper sizes
    // each way) and centres it by kind: 0 keep, 1 label, 2 paper, 3
    // objects.
    void UpdateScrollRange(int centring);
    void SyncScrollOrigin();
    POINT GetScrollOriginOnPaper() const;
    void RefitAfterSetup(SIZE labelSize, SIZE printableSize, SIZE paperSize);
    // Runs the label setup wizard and refits; answers the wizard's result.
    int ShowLabelSetup();

    // ---- object list operations (TLabelObjectList.cpp) ---------------------
    // Every object's ZOrder becomes its index in the drawing order.
    void RenumberZOrder();
    // The selected objects go to the top of the drawing order, keeping their
    // order among themselves.
    void MoveSelectionToTop();
    // False when the label holds something a stock file cannot keep: an OLE
    // object, an embedded picture, an embedded background picture.
    bool CanSaveAsStock() const;
    // Prepares the selection for a change from the text bar: notes its
    // rectangle, records the undo entry and marks the free objects as being
    // changed.
    void BeginSelectionChange();
    // One font size step of the selected free objects, drawn before and
    // after on dc in the caller's drawing (the caller finishes with
    // FinishDrag).
    void StepSelectionFontSize(TDC& dc, bool up, const TDrawPass& pass);
    bool HasObjectOfType(uint32_t type) const;
    // The selection's rectangle noted by BeginSelectionChange.
    RECT SavedSelectionRect{};
    // Set while the label holds the hidden marker-line object the printer
    // binding adds; cleared when that object is destroyed.
    bool MarkerLinePresent = false;

    // ---- zoom (TLabelZoom.cpp) --------------------------------------------
    // The zoom steps: a quarter (fine: a tenth) up, a fifth (fine: a
    // twelfth) down, at least 1, within MinFitZoom..MaxFitZoom.
    void ZoomIn(bool fine);
    void ZoomOut(bool fine);
    // Zooms so that a rectangle of the view (pixels at the current zoom)
    // fills the view, centred on it; the state before goes on the zoom
    // stack (the oldest entry makes room when the stack is full).
    void ZoomToRect(const RECT& deviceRect);
    // Back to the state before the last rectangle zoom (nothing when none).
    void ZoomPrevious();
    bool CanZoomPrevious() const { return zoomDepth_ > 0; }
    int GetZoomStackDepth() const { return zoomDepth_; }
    static constexpr int ZoomStackSize = 20;

    // ---- label defaults and stock editing (TLabelDefaults.cpp) -------------
    // The stock handles: the stock value each one moves.
    enum TStockHandle {
        StockHandleNone = 0,
        StockHandleOffsetX = 1,
        StockHandleOffsetY = 2,
        StockHandleWidth = 3,
        StockHandleHeight = 4,
        StockHandleGapX = 5,
        StockHandleGapY = 6,
        StockHandleCornerX = 7,
        StockHandleCornerY = 8
    };
    // True for a stock and while the label's stock is edited.
    bool IsStockEditMode() const { return IsStock() || StockEditing != 0; }
    // In stock-edit mode the stock handle under a view point (0 for none);
    // otherwise 0 for nothing, 1 inside a selected object, n + 3 on its
    // resize handle n.
    int HitTestStockHandle(POINT devicePoint) const;
    // Notes the value the handle moves as the start of a drag.
    void NoteStockEdgeValue(int handle);
    // A handle was pressed: the printer's largest paper and the paper size
    // at the start are noted.
    void BeginStockDrag();
    // The handle moved by delta view pixels since the press: the stock
    // value and what follows from it, within the paper and the printer.
    void MoveStockEdge(int handle, POINT delta);
    // The release: a roll's new paper goes into the printer's device mode
    // (tenths of a millimetre) and the scroll range is renewed.
    void ApplyPaperSizeToDevMode();
    // Stock-edit mode on (paper fitted, dimensions bar shown) or off.
    void SetStockMode(bool on);
    // The values of the view's dimensions bar are shown again.
    void RefreshDimensionsBar();
    bool StockDragActive = false;
    int32_t EdgeStartValue = 0;
    // The printer's largest paper and the paper when the drag began (label
    // units).
    SIZE MaxPaperExtent{};
    SIZE DragStartPaper{};
    // Chooses the gap handle over the label-size handle where both lie in
    // the same place; the view inverts it at every release.
    bool HandlePreference = false;

    // ---- status texts (TLabelStatus.cpp) ----------------------------------
    // The side, face and form text ShowSideStatus sends.
    std::string GetSideStatusText() const;
    // The selection's colour for the tool bars, inverse boxes left out:
    // SelectionColorNone (colour black), SelectionColorOne, or
    // SelectionColorMixed (colour of the first).
    enum { SelectionColorNone = 0, SelectionColorOne = 1, SelectionColorMixed = 2 };
    int GetSelectionColor(TColor& color) const;
    // The main frame's docked panes take the label for a selection update.
    void NotifyFramePanes();

    // ---- variable use and printer formats (TLabelVariableUse.cpp) ----------
    // The number of variables in use.
    int CountUsedVariables() const;
    // True when the variables in use let the printer repeat one label: none
    // is prompted for every job, and every one the printer keeps is kept by
    // all objects bound to it.
    bool UsedVariablesAllowBatch() const;
    // The printer's formats (ids 1000..1999) are replaced by formats (taken
    // over); variables and objects look their formats up again, and the
    // objects of clock variables are refreshed.
    void RemoveExtendedFormats(TFormatList formats);
    // Named status values handed to the label; it keeps nothing.
    void SetStatusVariable(std::string name, TLumoContents value);

    // ---- print parameters, store and recall (TLabelPrintParams.cpp) --------
    // Store-and-recall mode (0 or 1; other values are ignored); setting it
    // sets the run's recall mode too.
    void SetStoreRecallMode(unsigned mode);
    int32_t GetStoreRecallMode() const { return storeRecallMode_; }
    void SetRecallMode(unsigned mode);
    void SetPrintStoreState(int32_t state) { printStoreState_ = state; }
    int32_t GetPrintStoreState() const { return printStoreState_; }
    void SetStoreLocation(int32_t index) { storeLocation_ = index; }
    int32_t GetStoreLocation() const { return storeLocation_; }
    void SetCurrentStoreLocation(int32_t index) { runStoreLocation_ = index; }
    int32_t GetCurrentStoreLocation() const { return runStoreLocation_; }
    // The store location names hold at most StoreNameSize - 1 characters;
    // longer texts are cut.
    static constexpr size_t StoreNameSize = 260;
    void SetStoreLocationName(const std::string& name);
    const std::string& GetStoreLocationName() const { return storeLocationName_; }
    void ClearSavedStoreLocationName() { storeLocationName_.clear(); }
    void SetCurrentStoreLocationName(const std::string& name);
    void ClearStoreLocationName() { runStoreLocationName_.clear(); }
    // The run's store location name when a print request set one, else the
    // label's.
    const std::string& GetEffectiveStoreLocationName() const;
    // The print parameters of the last accepted print dialog, kept with the
    // label: created at their defaults on first use.
    TProductionParams& GetKeptPrintParams();
    // The kept parameters, or null while there are none yet.
    TProductionParams* FindKeptPrintParams() const { return keptPrintParams_.get(); }
    // Recall printing is not offered: prepares nothing and answers false.
    bool PrepareRecallPrint() { return false; }
    void CancelRecallPrint() {}
    // The first object whose data source the printer cannot serve answers
    // its code; 0 when all can.
    int CheckObjectsSupport(int mode);
    // Pictures not bound to a variable, and the background picture, become
    // embedded pictures.
    void ClearPictureContents();

    // ---- label stream (TLabelFile: TLabelStream.cpp; TLabelLists.cpp,
    // TStockDefinition.cpp)
    // The current stream version, and the oldest one read.
    static constexpr int32_t StreamVersion = 29;
    // The label's file: the stream slots it is read from and written to, the
    // text form's path and the reading and writing of the whole label
    // (TLabelFile.h); made on first use.
    TLabelFile& File();
    // What the last read refused or failed on (LastStreamError) and the
    // message shown for it (0 when none).
    std::string LastStreamError;
    int32_t LastStreamMessage = 0;
    // The lists in the order variables, functions, objects (binary, text,
    // XML and clipboard forms). The readers answer false after a reported
    // failure; the writers always true.
    bool SaveVariables(const TVars& list, TIO& io, bool clipboard);
    bool LoadVariables(TVars& list, TIO& io, bool clipboard);
    bool SaveOperators(const TOperators& list, TIO& io, bool clipboard);
    bool LoadOperators(TOperators& list, TIO& io, bool clipboard);
    bool SaveObjects(const std::vector<TObject*>& list, TIO& io, bool clipboard);
    bool LoadObjects(std::vector<TObject*>& list, TIO& io, bool clipboard);
    // Printer items of the stream: no printer (NoPrinter), the printer's
    // names (in GetPrinter) and DEVMODE as the binding on load made them, the
    // device name as read and the printer's model name.
    std::string StoredPrinterName;
    std::string StoredModelName;
    int32_t DialogUnitType = 0;
    // The background picture: its object (owned by the label; also in
    // Background), placement mode (1 centred, 3 stretched, 4 fitted), path
    // and clipping to the label.
    TGraphics* GetBackgroundPicture() const { return backgroundPicture_.get(); }
    void SetBackgroundPicture(std::unique_ptr<TGraphics> picture);
    int32_t BackgroundMode = 0;
    std::string BackgroundPath;
    bool BackgroundClip = true;
    // Carried values of the RFID tag and the pass-through texts.
    bool RfTagInLabel = false;
    TLumoContents RfidText;
    bool RfidSpare = false;
    // RFID settings kept aside when a printer's tag types could not take
    // them (restored by a later match); null when none.
    std::unique_ptr<TRFIDTag> SavedRfidTag;
    std::string PassThrough1;
    std::string PassThrough2;
    // The store option of recall printing (the store location's name and
    // index are the print parameters' own).
    bool RecallStoreOption = false;
    // Stock definition of the stock the settings name (TStockDefinition.cpp).
    // True with the definition text; false with an empty text when the
    // label names no stock or the stock manager failed (reported).
    bool GetStockDefinition(std::string& text);
    void ApplyStockFlags();
    // Deletes the temporary files GetStockDefinition made (and only those).
    void DeleteTempFiles();
    std::string TempDevModeFile;
    std::string TempBgPicFile;
    // Places the background picture on the label by its placement mode.
    void PlaceBackgroundPicture();

    // ---- binding to the printer (TLabelPrinterBinder: TLabelPrinterBinding.cpp,
    // TLabelPrinterByName.cpp, TLabelPrinterLoad.cpp; TLabelPageGeometry.cpp,
    // TLabelCutter.cpp) ----
    // The printer's own cutter settings into the label, and the label's into
    // the printer's device mode (dc: a context of the printer, or null).
    void ReadCutterSettings(TLumoPrinter& printer);
    void WriteCutterSettings(TLumoPrinter& printer, TLumoPrintDC* dc);
    // One print parameter by keyword ("PAPERBIN", "PRINTOFFSETX",
    // "PRINTOFFSETY", "PRINTSPEED", "PRINTDARKNESS", "PRINTDARKNESS1".."5"):
    // 0, or 1356 unknown bin, 1357 unknown keyword, 1358 driver query failed,
    // 1359 value not among the parameter's choices.
    int SetPrintParameter(const char* keyword, const char* value);
    // The index of the printer's store location of that name (exact), -1.
    int FindStoreLocation(const std::string& name) const;
    // The marker line's rectangle for the printer's orientation, and the
    // marker line moved to it.
    void GetMarkerLineRect(bool landscape, int& x, int& y, int& width, int& height) const;
    void UpdateMarkerLine();
    // Side conversions of all objects: face 1 becomes side 2, and back.
    void ConvertSidesToTwoSided();
    void ConvertSidesToSingle();
    // The label's printer context of the last binding (owned), or null.
    TLumoPrintDC* GetPrnDC() const { return prnDC_.get(); }
    void DeletePrnDC() { prnDC_.reset(); }
    // Marks the next binding consumes: the stored page setup was not applied
    // (the printing offset becomes the label offset), a sheet label moved to
    // a custom paper, the view is fitted again, the offsets were read.
    uint8_t PaperNotApplied = 0;
    uint8_t SheetPaper = 0;
    uint8_t RefitPending = 0;
    uint8_t OffsetsLoaded = 0;
    // Notes of the last binding shown under message 5510, and the names of
    // the objects it found cannot be made (kept in quiet mode too): they
    // stay on the label, marked.
    std::vector<int32_t> NoteCodes;
    std::vector<std::string> NoteTexts;
    std::vector<std::string> NotMadeObjectNames;
    // The label's document path is not empty: the first binding to the
    // program's own driver writes the label's cutter settings to it.
    bool HasDocumentPath() const;

    // ---- label file records and values (TLabelPreviewRecord.cpp, TLabelValues.cpp)
    // The preview records of a label file: an unsigned long byte count and
    // a packed DIB of the label (100 x 100 and 300 x 300 pixels, drawn
    // framed); the count is 0 with "Save preview" off or when no picture can
    // be made.
    void WritePreview(TIO& io);
    void WriteLargePreview(TIO& io);
    // Sets the value of the variable whose long name equals name (letter
    // case and surrounding blanks aside; the whole name, in any script, or
    // the 8-bit form of one variable's name alone), with its step (-9999 unchanged, 0
    // none, n up by n, -n down by n) and, when above 0, its labels per
    // value. 0, 1140 for an unknown name, or the variable's refusal with
    // its description in the error details.
    int SetVariableValueByName(const TLumoContents& name, const TLumoContents& value, int step, int count);
    // Puts the default value back into every variable whose value may be
    // reset (not clocks, function, data-source or rich-text outputs); the
    // next value set from outside takes the reset value's place in a queue.
    int ResetVariableValues();

    // ---- the object dialogue with the label-printer driver (TLabelDriverPage.cpp)
    // Tells the driver what the label at that position of the page holds:
    // object records (6095) with their banded native drawing, and the whole
    // label as pictures (6116) when the driver asks for it. 0, or -1 when a
    // send or a band escape failed. position = column + columns x row. The
    // objects are drawn for the run of the print-out that sends the page
    // (may be null).
    int SendPageToDriver(TPrintDC& dc, const DriverRequestEntry* list, int count, int position,
                         TProductionState* run);
    // The whole label of that pass as 24-bit PCX pictures in bands (format 2).
    int SendObjectAsPicture(TPrintDC& dc, int passIndex, int position, const TDrawPass& pass);
    // The whole label of that pass as raw printer-compatible bitmaps in bands
    // (format 4).
    int SendLabelAsDeviceBitmap(TPrintDC& dc, int passIndex, int position, const TDrawPass& pass);

    // ---- painting (TLabelPaint.cpp, TLabelPaper.cpp, TLabelPreviewRecord.cpp)
    // Draws the label on dc within rect (device units of the current scale,
    // moved by the drawing origin): the paper and labels, the background
    // picture, the grid, the objects in their passes, the editing aids and
    // the page-span lines; the stock lines instead of the objects in stock
    // mode on screen. The pass says what the drawing is for (and the run it
    // belongs to) and goes on to every object drawn. The caller makes the
    // scale of the pass's target current first and, for a preview or the
    // driver's picture, sets OutputRendering around the call.
    void Paint(TDC& dc, RECT& rect, const TDrawPass& pass);
    // The painters of Paint; rect is the update rectangle in label units.
    void PaintPaper(TDC& dc, const RECT& rect);
    void PaintGrid(TDC& dc, const RECT& rect);
    void PaintStockEdges(TDC& dc);
    void PaintObjects(TDC& dc, const RECT& rect, const TDrawPass& pass);
    void PaintEditedObject(TDC& dc, const RECT& rect, const TDrawPass& pass);
    void PaintInverseObjects(TDC& dc, const RECT& rect, const TDrawPass& pass);
    void PaintDragImages(TDC& dc, const RECT& rect, const TDrawPass& pass);
    void PaintOverlays(TDC& dc, const RECT& rect, const TDrawPass& pass);
    void PaintPageSpanLines(TDC& dc);
    // The drag feedback of a stock handle, in the drawing mode the caller
    // has set (drawn twice with XOR it vanishes).
    void DrawStockEdgeMarker(TDC& dc, int handle);
    // Repaints a view rectangle (label device space of the screen) through
    // an off-screen bitmap, copied to dc at the rectangle's place less the
    // drawing origin.
    void PaintFlickerFree(TDC& dc, const RECT& viewRect, const TDrawPass& pass);
    // 0 normal; 1 sheet pass and 2 label pass of the production preview; 3
    // stopped.
    int32_t PaintMode = 0;
    // Labels the sheet pass shows.
    int32_t PreviewLabelCount = 0;
    // The label's whole picture scaled to fit width x height (framed: the
    // label centred in the square) as a 4-bit DIB of the 16 standard
    // colours; null when the label has no extent or nothing can be made.
    std::unique_ptr<TDib> RenderPreviewDib(int width, int height, bool framed);
    // Reads a preview record (size, then the bytes) and drops it.
    void SkipStockPreview(TIO& io);
    // Writes the stock head's preview record (size, then the bytes).
    void WriteStockPreview(TIO& io);
    // The RFID symbol's picture loaded from the tag type's picture file, and
    // the path it came from.
    std::shared_ptr<TMetaFilePict> RfidPicture;
    std::string RfidPicturePath;

    // Copies the selection with the variables and functions it uses into
    // the label clipboard format (or, with DragCopy set, the drag buffer);
    // false, with message 1113, when it cannot be written. Embedded (OLE)
    // objects are not carried.
    bool CopyToClipboard();
    // Copies, then deletes the objects the copy carried; nothing is deleted
    // when the copy failed.
    void CutToClipboard();
    // Pastes clipboard text (format 1 or 13) as a text object, or the label
    // clipboard data (any other format; the drag buffer with DragCopy set):
    // at the point (label units), at the copied place, or 2 mm right and
    // down of it. Damaged or missing data shows message 1118 and adds
    // nothing.
    void PasteFromClipboard(int format, const POINT* at, bool atOriginalPlace);
    bool CanCopySelection() const;
    void CopyForDrag();
    void DropAt(POINT devicePoint);
    // Inserts the objects of the current side of a label file the user
    // chooses, at their places there, on the given side of this label
    // (TLabelInsert.cpp); false when nothing was inserted.
    bool InsertLabel(int side);
    // Gathers a variable, and for a function output its function with all
    // its outputs and (recursively) its inputs, each once.
    void CollectVariableChain(TVar* var, TVars& vars, TOperators& functions);
    // Gives pasted functions, variables and objects free IDs and generated
    // names; false (error 1119) when a pasted function does not match the
    // label's shared function of its name.
    bool MergePastedFunctions(std::vector<TObject*>& objects, TVars& vars, TOperators& functions);
    void AddPastedObjects(std::vector<TObject*>& objects, TVars& vars, TOperators& functions);
    void RefreshPastedContents(std::vector<TObject*>& objects);
    bool CopyInProgress = false;
    bool DragCopy = false;

private:
    void ReadLabelDefaults();
    void TakePrinterResolution();
    // Undo internals (TLabelUndo.cpp).
    void DropRedoEntries();
    void ApplyUndoEntry(TUndoData& entry);
    void RelinkGroupsFromIds(bool select);
    // An object leaves the label for an undo entry: the label's references
    // to it (background, last created object) go to its replacement.
    void ForgetObject(const TObject* object, TObject* replacement);
    TVar* RestoreUndoVariable(TUndoData& entry, int32_t varId, bool& applyValues);
    void DeleteUndoRing();

    std::array<TUndoData*, UndoRingSize> undoRing_{};
    int undoCount_ = 0;
    int undoUndone_ = 0;
    int undoCurrent_ = 0;
    std::vector<int32_t> pendingIds_;

private:
    std::array<TZoomState, ZoomStackSize> zoomStack_{};
    int zoomDepth_ = 0;
    int32_t storeRecallMode_ = 0;
    int32_t printStoreState_ = 0;
    int32_t storeLocation_ = -1;
    int32_t runStoreLocation_ = -1;
    std::string storeLocationName_;
    std::string runStoreLocationName_;
    int zoom_ = 100;
    bool initialZoomDone_ = false;
    std::string filePath_;

private:
    bool printerDCOwned_ = false;
    std::vector<TObject*> selection_;
    std::vector<TObject*> zOrder_;
    std::unique_ptr<TExportDef> exportDef_;
    std::unique_ptr<TProductionParams> keptPrintParams_;

    // The background picture (also in Background) and the label's file with
    // its stream slots and the state of a read or write (TLabelFile.h),
    // destroyed first.
    std::unique_ptr<TGraphics> backgroundPicture_;
    struct TFileDeleter {
        void operator()(TLabelFile* file) const;
    };
    std::unique_ptr<TLabelFile, TFileDeleter> file_;
    // The binding's printer context (a shared owner, so that the type may
    // stay incomplete here) and whether the program's own driver was bound.
    std::shared_ptr<TLumoPrintDC> prnDC_;
    bool ownDriverBound_ = false;
    // False when the printer reports no page (the label's page is kept).
    bool DerivePageGeometry(TLumoPrintDC* dc);
    void SpreadOverPages();
    void LayOutNewLabel();
    void FitLayoutToPage(bool adoptResolution);
    void TakeStoreLocation();
};
