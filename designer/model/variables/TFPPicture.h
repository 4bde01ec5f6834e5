// The number picture (kind 3): a value is a decimal number written by a
// number picture such as ###,###.## or 999.999,9. The picture text fixes the
// decimal and thousands separators, the number of decimals and whether a
// leading zero is written before the decimal separator:
//   "9"  a digit; a picture holding any "9" writes the leading zero
//   "#"  a digit without that leading zero
//   "," and "."  the separators; the one whose last occurrence comes later
//        is the decimal separator, the other the thousands separator. A
//        picture with only one of them takes it as the decimal separator
//        when it occurs once, as the thousands separator when it occurs
//        more often.
#pragma once

#include "designer/model/variables/TPicture.h"

#include <string>

class TIntlSettings;

class TFPPicture : public TPicture {
public:
    // Kind 3 with a picture made from the user's number settings: three
    // groups of three digits, the decimal separator and the user's number
    // of decimals; "9" for digits when the user writes a leading zero,
    // else "#".
    TFPPicture();
    TFPPicture(const TFPPicture& other) = default;

    // Gives settings the separators, the decimals and the leading zero of
    // the picture text.
    void ToNumberSettings(TIntlSettings& settings) const;
    // Reads value with the picture's decimal separator into Value (text
    // without digits reads as 0).
    void ReadValue(const TLumoContents& value);
    // The number written through the picture, with "-" in front of a
    // negative number.
    std::string WriteNumber(double number) const;

    // Digits, ",", "." and "-" only, and the value's last decimal separator
    // not before its last thousands separator. Which of "," and "." is the
    // decimal separator here follows from the picture text: "." when the
    // picture's last "," comes before its last "."; "," otherwise (also
    // when the picture lacks a ",", or both).
    bool IsValid(const TLumoContents& value) override;
    // 12345.67 written through the picture when a sample is wanted
    // (UseSampleValue), else the picture text; 0.
    int GetDefaultValue(TLumoContents& out, bool useCurrent) override;
    // 1, 0 or -1 as the number of a is greater than, equal to or smaller
    // than that of b.
    int Compare(const TLumoContents& a, const TLumoContents& b) override;
    // Adds StepInt times the direction of the increment type; 0.
    int Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType) override;
    // Writes value.Number; 0.
    int FormatValue(TLumoContents& out, const TNativeValue& value) override;
    // Reads value and writes its number again; 0.
    int Normalize(TLumoContents value, TLumoContents& out) override;
    // The source picture (a number picture; this picture when there is
    // none) reads the source value; its number is written through this
    // picture; 0.
    int Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture) override;

    // ------------------------------------------------------------ fields
    // The number last read.
    double Value = 0;

protected:
    // Steps 2 and 3 of the check: the separators of the value against the
    // picture's.
    bool SeparatorsInOrder(const std::string& value) const;
};
