// The paragraph object (type 309): a text whose lines are broken to the
// width of its frame. It is measured, drawn and stored as a text for now;
// what it adds is its type and the mark of a paragraph just drawn on the
// label, which its creation keeps until the user has filled it.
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
