// The editing of a label's objects: moving, resizing, turning and aligning
// the selection (TLabelEditing.cpp), making new objects and opening the
// editor of an object (TLabelCreation.cpp). The views, the tool bars and the
// tests make an editor for the label where they edit it
// (TLabelEditor(label).FinishDrag()); it works through the label's public
// interface and keeps nothing between calls, and draws nothing: what it
// changes it announces through the label's views.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>

class TGraphics;
class TLabel;
class TObject;
class TProductionState;

class TLabelEditor {
public:
    explicit TLabelEditor(TLabel& label) : label_(label) {}

    // ---- moving, resizing and aligning (TLabelEditing.cpp)
    void SetRefPointFromHandle(POINT devicePoint);
    // Starts a resize: (-1, -1) and (-2, -2) from the keyboard (width and
    // height), any other point with the mouse on a handle. The objects' drag
    // images are drawn as the view shows them: run is the production run the
    // view shows (its simulation), or null.
    void StartResizeSelection(POINT point, TProductionState* run);
    void StartDragSelection(TProductionState* run);
    bool CanMoveSelectionTo(POINT deviceOffset);
    // A step of a move or resize by an offset in the view's pixels from
    // where it started: the objects change and the label's views are told
    // the area to paint again.
    void MoveSelectionStep(POINT deviceOffset);
    void ResizeSelectionStep(POINT deviceOffset);
    void FinishDrag();
    void RotateSelection90();
    void AlignSelection(unsigned flags);
    // ---- object creation and editing (TLabelCreation.cpp)
    // Flags of CreateObject.
    static constexpr unsigned CreateNoSizing = 0x1;      // no drag or on-screen edit; a box takes the selection's size
    static constexpr unsigned CreateFromClipboard = 0x2; // contents from the clipboard in the given format
    static constexpr unsigned CreateClipart = 0x4;       // pictures: a clip-art file
    static constexpr unsigned CreateMarked = 0x8;        // texts and barcodes: mark value 450
    static constexpr unsigned CreateOnScreen = 0x10;     // texts: edited on screen
    static constexpr unsigned CreateWithoutDefaults = 0x20; // the class's stored defaults are not taken
    // Makes a new object of a type at a screen point: through its wizard,
    // the on-screen editor or a drag that sizes it. 0, or -1 when nothing
    // was made (refused, failed, or too long for the clipboard).
    int CreateObject(uint32_t type, POINT devicePoint, unsigned flags, int clipboardFormat);
    // Opens the editor of the selected object under a screen point (of
    // every selected object with all), or the label setup on empty space;
    // labelPoint, when given, replaces the screen point.
    void EditObjectAt(POINT devicePoint, bool all, int barcodeWizardFlag, const POINT* labelPoint = nullptr);
    // Completes a new paragraph or rich text after the drag that sized it:
    // its editor runs and it is removed when the user leaves it empty.
    void CompleteNewTextObject(TObject& object);
    // Ends and forgets a running on-screen editor.
    void CloseOnScreenEdit();

private:
    // The roads of CreateObject, one for each kind of object: id is the new
    // object's, at its place in label units; notNew opens a wizard on
    // something that is not a new object, ctrl is the Ctrl key's state. 0,
    // or -1 when nothing was made.
    int CreateText(int32_t id, POINT at, unsigned flags, bool notNew, bool ctrl);
    int CreateBox(int32_t id, POINT at, unsigned flags, bool notNew, bool ctrl);
    int CreateLineOrInverseBox(int32_t id, POINT at, bool line);
    int CreateEllipse(int32_t id, POINT at, bool notNew, bool ctrl);
    int CreatePicture(int32_t id, POINT at, unsigned flags, int clipboardFormat);
    int CreateBarcode(int32_t id, POINT at, unsigned flags, bool notNew);
    int CreateParagraph(int32_t id, POINT at, unsigned flags);
    int CreateRichText(int32_t id, POINT at, unsigned flags);
    // A fifth of the label each way: the size a new shape starts with.
    SIZE NewShapeSize() const;
    // The id of an object that was not made goes back to the counter.
    void GiveBackId();
    // Tells the views the area of the view a drag step changed.
    void AnnounceDragArea(const RECT& deviceRect);
    // A pasted text longer than its object keeps: a beep, the id given
    // back, and message code (TextTooLong, RichTextTooLong) with the
    // text's size and the limit.
    void RefuseLongText(int32_t code, int64_t size, int64_t limit);
    // Adds a finished object to the label as the new selection, with the
    // undo entry of its creation.
    void AddSelected(TObject* object);
    // Adds an object made without a drag, with the undo entry of its
    // creation; or an object the user sizes by a drag, whose creation the
    // end of the drag records.
    void AddMade(TObject* object);
    void AddSized(TObject* object);
    // The object is drawn to its size by the user: it waits in the resize
    // state on one of its handles.
    void StartSizing(TObject& object, int handle);
    // The new file of a picture at a double click (true when a file was
    // chosen).
    bool EditPicture(TGraphics& picture, TObject& copy);

    TLabel& label_;
    // Set by EditObjectAt when an editor or wizard ran on an object.
    bool editorRan_ = false;
};
