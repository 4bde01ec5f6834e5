// The editing of a label's objects: moving, resizing, turning and aligning
// the selection (TLabelEditing.cpp), making new objects and opening the
// editor of an object (TLabelCreation.cpp). The label's editing operations
// (TLabel::CreateObject, EditObjectAt, FinishDrag and the others) call an
// editor made for the label; it works through the label's public interface
// and keeps nothing between calls.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>

class TDC;
class TGraphics;
class TLabel;
class TObject;

class TLabelEditor {
public:
    explicit TLabelEditor(TLabel& label) : label_(label) {}

    // See the TLabel operations of the same names.
    void SetRefPointFromHandle(POINT devicePoint);
    void StartResizeSelection(POINT point);
    void StartDragSelection();
    bool CanMoveSelectionTo(POINT deviceOffset);
    void MoveSelectionStep(TDC& dc, POINT deviceOffset);
    void ResizeSelectionStep(TDC& dc, POINT deviceOffset);
    void DrawSelectionImage(TDC& dc, const RECT& deviceRect);
    void FinishDrag(TDC& dc);
    void RotateSelection90();
    void AlignSelection(unsigned flags);

    int CreateObject(uint32_t type, POINT devicePoint, unsigned flags, int clipboardFormat);
    void EditObjectAt(POINT devicePoint, bool all, int barcodeWizardFlag, const POINT* labelPoint);
    void CompleteNewTextObject(TObject& object);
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
    int CreateParagraph(int32_t id, POINT at);
    int CreateRichText(int32_t id, POINT at, unsigned flags);
    // A fifth of the label each way: the size a new shape starts with.
    SIZE NewShapeSize() const;
    // The id of an object that was not made goes back to the counter.
    void GiveBackId();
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
