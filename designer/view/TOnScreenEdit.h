// The in-place text editor of the label view: edits the contents of one
// text object where it stands on the label. At most one runs per label
// (TLabel::OnScreenEdit); while it runs the view is in mode 18 and keys and
// characters go to it.
//
// This editor holds what the view calls: a click places the caret or is
// refused (outside the text), keys and characters edit the text, Esc
// cancels, Enter ends the edit. The caret is a column in the contents; the
// caret's picture and multi-line editing belong to the full editor.
//
// End states: 1 the edit goes on, 2 taken (the edited contents stay),
// 0 cancelled (the old contents come back). Deleting the editor applies its
// end state; an editor still running (state 1) keeps what was typed.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "designer/document/TOnScreenEditLink.h"
#include "platform/win/types/WinTypes.h"

class TLabel;
class TObject;
class TText;

class TOnScreenEdit : public TOnScreenEditLink {
public:
    static constexpr int EndCancelled = 0;
    static constexpr int Editing = 1;
    static constexpr int EndTaken = 2;

    // Edits text of label. mode: 0 an object of the label; 1 a new text
    // that the editor owns until it ends (it is added to the label when
    // taken with contents). withUndo: the change gets an undo entry.
    TOnScreenEdit(TLabel* label, TObject* text, int mode, bool withUndo);
    ~TOnScreenEdit() override;
    TOnScreenEdit(const TOnScreenEdit&) = delete;
    TOnScreenEdit& operator=(const TOnScreenEdit&) = delete;

    // A press at a point in label units: 1 when it falls on the edited text
    // (the caret goes to the end), 0 otherwise.
    int Click(POINT labelPoint);
    // A key (character false: virtual key of WM_KEYDOWN) or a character
    // (true: UTF-16 unit of WM_CHAR). Answers the end state: 1 go on, any
    // other value: the edit has ended.
    int KeyDown(UINT key, UINT repeatCount, bool character);

    TObject* GetObject() const;
    TObject* GetEditedObject() const override { return GetObject(); }
    int GetMode() const override { return EndState; }
    void HideCaret() override { CaretVisible = false; }
    void ShowCaret() override { CaretVisible = true; }
    void RebuildLines() override {}
    void EndEdit(int mode) override;

    bool IsCaretVisible() const { return CaretVisible; }
    size_t GetCaret() const { return Caret; }
    const std::u16string& GetText() const { return Text; }

private:
    void Apply();

    TLabel* Label;
    TText* Edited;
    int EditMode;
    bool WithUndo;
    int EndState = Editing;
    bool CaretVisible = true;
    std::u16string Text;
    std::u16string Original;
    size_t Caret = 0;
};
