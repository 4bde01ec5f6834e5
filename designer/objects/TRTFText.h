// The rich-text object (type 312) as object creation and editing use it:
// formatted text kept as RTF in its contents, its type, its class defaults
// ("DRTF.DOB"), the mark of a rich text just drawn on the label, and the
// road to the outside rich-text editor. It measures, draws and stores
// itself through the text object; rendering the RTF, its fitting and its
// record part are not part of this class.
#pragma once

#include "designer/objects/TText.h"

#include <functional>

class TRTFText : public TText {
public:
    TRTFText(TLabel* label, int32_t id);
    // A rich text with its top-left corner at (x, y), 100 x 100 units.
    TRTFText(TLabel* label, int32_t id, int32_t x, int32_t y);
    TRTFText(const TRTFText& other) = default;

    TObject* Clone() const override;
    std::string GetDefaultsName() const override { return "DRTF.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;

    // Runs the outside rich-text editor on the object; answers whether an
    // editor ran (false when none is bound).
    bool RunExternalEditor();
    // The outside editor, bound by the program when the editor's server is
    // there; it edits the object's contents and answers whether it ran.
    static inline std::function<bool(TRTFText& object)> ExternalEditor;

    // Drawn on the label and not completed yet (no contents asked for).
    bool MarkedNew = false;
};
