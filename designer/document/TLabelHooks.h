// Kind-specific steps that the label's editing operations need of object
// kinds the label does not know by class (texts, paragraphs, rich texts and
// pictures). Each kind sets its hook when its class is linked into the
// program (its registration runs once at start-up); an empty hook means the
// kind is not there and the step is left out.
#pragma once

#include <cstddef>
#include <functional>

class TLabel;
class TObject;

struct TLabelHooks {
    // Sets a text object's horizontal justification (1 left, 2 centre, 3
    // right) when its reference point is chosen from a handle.
    static inline std::function<void(TObject& text, int justification)> SetTextJustification;
    // Completes a new paragraph (309) or rich text (312) after the drag that
    // sized it is finished (its wizard or editor, its contents).
    static inline std::function<void(TLabel& label, TObject& object)> CompleteNewText;
    // The size in bytes of a picture object's packed DIB (header, palette
    // and bits); undo snapshots stop at pictures above the limit.
    static inline std::function<size_t(const TObject& picture)> PictureDibSize;
};
