// The binary picture (kind 6): a value is a list of decimal character codes
// separated by "," ("65,66,13" stands for "AB" and a CR). The value is typed
// and stored as codes; the printed text is the characters.
#pragma once

#include "designer/model/variables/TPicture.h"

class TBinaryPicture : public TPicture {
public:
    TBinaryPicture();
    TBinaryPicture(const TBinaryPicture& other) = default;

    // Digits and "," only.
    bool IsValid(const TLumoContents& value) override;
    // The decoded characters of the source value; 0.
    int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture) override;
    // Compares the decoded texts (as unsigned bytes): 1, -1 or 0.
    int Compare(const TLumoContents& a, const TLumoContents& b) override;
    // A list of codes is not stepped: the value stays; 0.
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override;

    // The characters of a list of codes: every part between commas, an
    // empty one too, is read as a decimal number (leading white space, an
    // optional sign, the digits up to the first other character; no digits
    // give 0) and gives the character of its low 8 bits. An empty value has
    // no codes and gives an empty text.
    static std::string Decode(const std::string& codes);
};
