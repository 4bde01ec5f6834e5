// Steps of the label's editing operations that belong to the view and to
// the editors of the program: keeping the rulers in step with the view's
// scrolling, completing a new paragraph or rich text after
// the drag that sized it (an empty hook: the label's own completion runs),
// starting the in-place text editor, and the editors of the text kinds
// that have no wizard.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TLabel;
class TObject;
class TOnScreenEditLink;

struct TLabelHooks {
    // Completes a new paragraph (309) or rich text (312) after the drag that
    // sized it is finished (its wizard or editor, its contents). Empty in the
    // program: the label's own completion runs, which opens the editors;
    // tests put a recorder here.
    static inline std::function<void(TLabel& label, TObject& object)> CompleteNewText;
    // Starts the in-place editor of the view on a new text, which takes the
    // text over (the text is not on the label yet); answers the running
    // editor, or null when none can run (the text wizard runs instead).
    static inline std::function<TOnScreenEditLink*(TLabel& label, TObject& text)> StartOnScreenEdit;
    // Opens the editor of a paragraph, rich text, OLE object, printer-held
    // picture or further text kind (types 307 to 312) at a double click;
    // answers 1 when the user accepted it. An empty hook: no editor opens.
    static inline std::function<int(TLabel& label, TObject& object)> EditTextObject;
    // Sets the view's mouse mode (1 pointer with nothing selected, 3 with a
    // selection) when an editor opens at a double click.
    static inline std::function<void(TLabel& label, int mode)> SetViewMode;
    // Gives the view's rulers the scroll range and position (in scroll
    // units) after the label set its view's scroller anew (zoom, fit).
    static inline std::function<void(TLabel& label, long hRange, long vRange, long hPos, long vPos)> UpdateRulers;

    // The names of the hooks above that the program's windows must set at
    // start-up and that are still empty (the completion of new texts is
    // not among them: empty, the label completes them itself).
    static std::vector<std::string> Unset()
    {
        std::vector<std::string> names;
        if (!StartOnScreenEdit)
            names.emplace_back("StartOnScreenEdit");
        if (!EditTextObject)
            names.emplace_back("EditTextObject");
        if (!SetViewMode)
            names.emplace_back("SetViewMode");
        if (!UpdateRulers)
            names.emplace_back("UpdateRulers");
        return names;
    }
};
