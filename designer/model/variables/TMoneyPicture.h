// The money picture (kind 4): a number picture with a currency symbol and
// where it stands. Placement 0 puts the symbol before the number, 1 after
// it, 2 before it with a blank between, 3 after it with a blank between;
// any other placement writes the number alone. A negative amount keeps its
// "-" in front of the number, inside the symbol.
#pragma once

#include "designer/model/variables/TFPPicture.h"

#include <cstdint>
#include <string>

class TMoneyPicture : public TFPPicture {
public:
    // The user's number picture, kind 4, the user's currency symbol and
    // placement 0 (whatever the user's placement is).
    TMoneyPicture();
    TMoneyPicture(const TMoneyPicture& other) = default;

    // Sets the symbol, keeping at most 4 characters (never half of a
    // double-byte character).
    void SetSymbol(const char* symbol);

    // Reads value without the first occurrence of its symbol text (the
    // symbol with the blank of placements 2 and 3) into Value.
    void ReadValue(const TLumoContents& value);
    // The number text with the symbol in its place.
    std::string Decorate(const std::string& number) const;

    // Digits, ",", ".", "-", the characters of the symbol, and blanks for
    // placement 2 or more; then the separators as for number pictures, on
    // the whole value.
    bool IsValid(const TLumoContents& value) override;
    // 12345.5 written and decorated when a sample is wanted
    // (UseSampleValue), else the decorated picture text; 0.
    int GetDefaultValue(TLumoContents& out, bool useCurrent) override;
    // Compares the amounts; the picture's own Value stays as it was.
    int Compare(const TLumoContents& a, const TLumoContents& b) override;
    // Adds StepInt times the direction of the increment type; 0.
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override;
    // Writes value.Number and decorates it; 0.
    int FormatValue(TLumoContents& out, const TNativeValue& value) override;
    int Normalize(TLumoContents value, TLumoContents& out) override;
    // The source picture (a money picture; a number picture reads without
    // a symbol; this picture when there is none) reads the source value;
    // its amount is written and decorated; 0.
    int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture) override;

    // The number picture's items, then the symbol and the placement
    // ("InSymbol" and "InPlacement" for the output picture too).
    bool Load(TIO& io) override;
    bool Save(TIO& io, bool inputPicture) override;

    // ------------------------------------------------------------ fields
    // The currency symbol, at most 4 characters, zero-terminated.
    char Symbol[5] = {};
    int32_t Placement = 0;

private:
    // The symbol as it stands in a value: with its blank for placements 2
    // and 3.
    std::string SymbolText() const;
};
