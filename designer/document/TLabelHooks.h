// Steps that the label's editing operations leave to the object creation
// of the program: completing a new paragraph or rich text after the drag
// that sized it. The creation code sets the hook; an empty hook leaves the
// step out.
#pragma once

#include <cstddef>
#include <functional>

class TLabel;
class TObject;

struct TLabelHooks {
    // Completes a new paragraph (309) or rich text (312) after the drag that
    // sized it is finished (its wizard or editor, its contents).
    static inline std::function<void(TLabel& label, TObject& object)> CompleteNewText;
};
