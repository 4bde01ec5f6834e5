// A length in one of the user's measurement units.
//
// The label model measures in hundredths of a millimetre (its "int value");
// a TUnit carries the same length as a decimal number in the unit the user
// sees and edits. The record is three plain fields that dialogs, transfer
// buffers and label files read and write directly: unit type, value in that
// unit, resolution.
//
// Unit types: 0 centimetres, 1 inches, 2 printer dots, 3 millimetres (the
// order in which the unit button of the label setup cycles). The resolution
// is the printer's dots per inch along the length's axis; it is what a dot
// measures and matters only for unit 2.
//
// Choices where the users of the record leave the detail open:
// - The value is kept unrounded, also in dots, so that converting back and
//   forth between units and resolutions does not drift; showing it with a
//   number of decimals is the edit control's business.
// - GetIntValue rounds to the nearest hundredth of a millimetre, halves away
//   from zero; results beyond the 32-bit range are clamped and a value that
//   is not a number gives 0.
// - A resolution below 1 is "not set": dots are then measured at
//   DefaultResolution (300 dpi). Setup and ChangeRes given a resolution below
//   1 keep the present one.
// - An unknown unit type is kept as given and measured as centimetres, the
//   metric default.
#pragma once

class TUnit {
public:
    enum {
        Centimetres = 0,
        Inches = 1,
        Dots = 2,
        Millimetres = 3,
        UnitCount = 4
    };
    static constexpr int DefaultResolution = 300;

    int UnitType = Centimetres;
    double Value = 0.0; // the length in UnitType
    int Resolution = 0; // dots per inch

    // Sets the unit type, the resolution (below 1: keep the present one) and
    // then the value from a length in hundredths of a millimetre.
    void Setup(int unitType, int hundredthsMm, int resolution);

    // Shows the same length in another unit; the resolution stays.
    void ConvertTo(int unitType);

    // Takes another resolution keeping the length: a value in dots is scaled
    // by new / old resolution, other units keep their value. Below 1: nothing.
    void ChangeRes(int resolution);

    // The length in hundredths of a millimetre, and setting it from one.
    int GetIntValue() const;
    void SetIntValue(int hundredthsMm);

    // Hundredths of a millimetre in one unit of the given type, dots measured
    // at the given resolution (below 1: DefaultResolution).
    static double HundredthsPerUnit(int unitType, int resolution);
};
