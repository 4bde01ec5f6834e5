/*
 * Keeps the edited contents in Text and the old ones in Original while the object on the label
 * shows the typing. KeyDown passes each change to the object at once, without an undo entry; Enter
 * and Escape only set EndState, and the editor lives on until it is deleted. The destructor runs
 * Apply, which decides by EndState and EditMode what stays and what undo records.
 */
#include "designer/view/TOnScreenEdit.h"

#include "designer/document/TLabel.h"
#include "designer/document/TLabelUndo.h"
#include "designer/objects/TText.h"
#include "platform/framework/TWindow.h"

#include <algorithm>

namespace {

// Contents held in the editor at most: longer pasted or typed texts are
// cut, so that a runaway paste does not grow the object without bound.
constexpr size_t MaxEditedLength = 32767;

} // namespace

TOnScreenEdit::TOnScreenEdit(TLabel* label, TObject* text, int mode, bool withUndo)
    : Label(label), Edited(dynamic_cast<TText*>(text)), EditMode(mode), WithUndo(withUndo)
{
    if (Edited) {
        Original = Edited->Contents.wide();
        Text = Original;
        Caret = Text.size();
    } else {
        // Without a text object the cancelled state makes KeyDown return at once, and Apply stops
        // at the null Edited.
        EndState = EndCancelled;
    }
}

TOnScreenEdit::~TOnScreenEdit()
{
    // The link is cleared first, so the label no longer points to this editor while Apply calls
    // into it; the link of another editor is left alone.
    if (Label && Label->OnScreenEdit == this)
        Label->OnScreenEdit = nullptr;
    Apply();
}

TObject* TOnScreenEdit::GetObject() const
{
    return Edited;
}

void TOnScreenEdit::EndEdit(int mode)
{
    // The state has to be set before the delete, since the destructor applies it. The editor must
    // have been made with new, and the caller may not touch it afterwards.
    EndState = mode;
    delete this;
}

void TOnScreenEdit::Apply()
{
    if (!Edited || !Label)
        return;
    const bool keep = EndState != EndCancelled;
    if (EditMode == 1) {
        // A new text: it joins the label when it was taken with contents.
        if (keep && !Text.empty()) {
            Edited->SetContents(TLumoContents(Text), -1, -1);
            Edited->UpdatePrinterMetrics();
            Edited->RecalcSize();
            Label->PushUndo(UndoIdSnapshot);
            Label->DeselectAll();
            Edited->SetSelected(true);
            Label->AddObject(Edited, false);
            if (WithUndo)
                Label->SaveUndoForObject(UndoCreate, Edited);
            Label->InvalidateObjectArea(*Edited);
        } else {
            // When cancelled or empty, the text never joined the label and still belongs to the
            // editor.
            delete Edited;
        }
        Edited = nullptr;
        return;
    }
    if (!keep || Text == Original) {
        if (Edited->Contents.wide() != Original) {
            Edited->SetContents(TLumoContents(Original), -1, -1);
            Edited->RecalcSize();
        }
        Label->InvalidateObjectArea(*Edited);
        return;
    }
    // The object as it was goes into the undo ring, then takes the text.
    Edited->SetContents(TLumoContents(Original), -1, -1);
    // Typing has already changed the object, so Original had to be put back before this; otherwise
    // the undo entry would record the new text as the old one.
    if (WithUndo) {
        Label->PushUndo(UndoIdSnapshot);
        Label->SaveUndoForObject(UndoModify, Edited);
    }
    Label->InvalidateObjectArea(*Edited);
    Edited->SetContents(TLumoContents(Text), -1, -1);
    Edited->UpdatePrinterMetrics();
    Edited->RecalcSize();
    Label->InvalidateObjectArea(*Edited);
}

int TOnScreenEdit::Click(POINT labelPoint)
{
    if (!Edited)
        return 0;
    const RECT& r = Edited->Rect;
    if (labelPoint.x < r.left || labelPoint.x >= r.right || labelPoint.y < r.top || labelPoint.y >= r.bottom)
        return 0;
    Caret = Text.size();
    return 1;
}

int TOnScreenEdit::KeyDown(UINT key, UINT repeatCount, bool character)
{
    if (EndState != Editing)
        return EndState;
    // A repeat count of 0 still counts as one key.
    const UINT times = std::max<UINT>(1, std::min<UINT>(repeatCount, 1000));
    bool changed = false;
    if (!character) {
        switch (key) {
        case VK_ESCAPE:
            EndState = EndCancelled;
            return EndState;
        // Caret is unsigned, so it is compared before subtracting: caret 3 with 5 repeats goes to
        // 0 instead of wrapping.
        case VK_LEFT: Caret = Caret > times ? Caret - times : 0; break;
        case VK_RIGHT: Caret = std::min(Text.size(), Caret + times); break;
        case VK_HOME: Caret = 0; break;
        case VK_END: Caret = Text.size(); break;
        case VK_DELETE:
            if (Caret < Text.size()) {
                Text.erase(Caret, std::min<size_t>(times, Text.size() - Caret));
                changed = true;
            }
            break;
        default: break;
        }
    } else {
        const char16_t c = char16_t(key);
        if (c == 13) {
            EndState = EndTaken;
            return EndState;
        }
        if (c == 8) {
            const size_t n = std::min<size_t>(times, Caret);
            Text.erase(Caret - n, n);
            Caret -= n;
            changed = n > 0;
        } else if (c >= 32 && c != 127) {
            // With 32760 characters and 10 repeats, room is 7 and only 7 are inserted. Contents
            // longer than the limit from the start give room 0, not an unsigned wrap.
            const size_t room = MaxEditedLength > Text.size() ? MaxEditedLength - Text.size() : 0;
            const size_t n = std::min<size_t>(times, room);
            Text.insert(Caret, n, c);
            Caret += n;
            changed = n > 0;
        }
    }
    if (changed && Edited && Label) {
        // The text shows what was typed while the edit runs.
        Label->InvalidateObjectArea(*Edited);
        Edited->SetContents(TLumoContents(Text), -1, -1);
        Edited->RecalcSize();
        Label->InvalidateObjectArea(*Edited);
    }
    return EndState;
}
