// The paragraph object (type 309) as object creation and editing use it:
// its type, its class defaults ("DP.DOB") and the mark of a paragraph just
// drawn on the label, which its creation keeps until the user has filled
// it. It measures, draws and stores itself through the text object; the
// paragraph's own line breaking, fitting and record part are not part of
// this class.
#pragma once

#include "designer/objects/TText.h"

class TParagraph : public TText {
public:
    TParagraph(TLabel* label, int32_t id);
    // A paragraph with its top-left corner at (x, y), 100 x 100 units.
    TParagraph(TLabel* label, int32_t id, int32_t x, int32_t y);
    TParagraph(const TParagraph& other) = default;

    TObject* Clone() const override;
    std::string GetDefaultsName() const override { return "DP.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;

    // Drawn on the label and not completed yet (no contents asked for).
    bool MarkedNew = false;
};
