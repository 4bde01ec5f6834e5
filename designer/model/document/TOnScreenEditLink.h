// What the label asks of the in-place text editor that runs on it. The
// editor belongs to the view (it is a window of its own); the label only
// refers to the running one (TLabel::OnScreenEdit) and calls these while it
// changes geometry under the editor: the caret is hidden while the label
// moves or turns objects and the editor lays its lines out again afterwards.
#pragma once

class TObject;

class TOnScreenEditLink {
public:
    virtual ~TOnScreenEditLink() = default;
    // The object being edited (a text), or null.
    virtual TObject* GetEditedObject() const = 0;
    // 1 while the editor edits.
    virtual int GetMode() const { return 1; }
    virtual void HideCaret() = 0;
    virtual void ShowCaret() = 0;
    // Lays the edited lines out again after the object changed.
    virtual void RebuildLines() = 0;
    // Ends the edit (mode 2: the edited text is taken as it is); the editor
    // goes away and the label forgets it.
    virtual void EndEdit(int mode) { (void)mode; }
};
