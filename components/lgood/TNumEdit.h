// Edits of numbers and of lengths with a unit.
//
// TNumEdit holds a whole or decimal number; TExNumEdit adds a step (the Up
// and Down keys add and subtract it) and a number of decimals; TUnitEdit
// shows a TUnit in the unit it is converted to. Each checks what is typed
// (digits, one decimal separator '.' or ',', a leading minus where the
// range allows one) and, when the dialog closes, the range: a value outside
// it is refused with a message naming the range. A range whose bounds are
// both -1 (or whose lower bound lies above its upper bound) is no range.
//
// Shares in a transfer record: TNumEdit and TExNumEdit an int32 (the value
// rounded), TUnitEdit a TUnit.
#pragma once

#include "components/lgood/TUnit.h"
#include "platform/framework/TEdit.h"

#include <string>

// Accepts numbers within a range.
class TNumValidator : public TValidator {
public:
    TNumValidator(double minValue, double maxValue, int decimals);

    bool IsValidInput(char* text, bool suppressFill) override;
    bool IsValid(const char* text) override;
    // Shows the range (a message box over owner).
    void Error(HWND owner) override;

    bool HasRange() const { return MinValue <= MaxValue && !(MinValue == -1.0 && MaxValue == -1.0); }
    // Reads a number ('.' or ',' as separator, blanks around it allowed).
    static bool Parse(const char* text, double& value);

    double MinValue;
    double MaxValue;
    int Decimals;
    // The unit factor: the range is checked on value * Scale (TUnitEdit
    // checks centimetres whatever unit it shows).
    double Scale = 1.0;
};

class TNumEdit : public TEdit {
public:
    TNumEdit(TWindow* parent, int id, double minValue = -1.0, double maxValue = -1.0, UINT textLimit = 12,
             int decimals = 0);

    // The value (0 for a text that is not a number).
    double GetValue() const;
    void SetValue(double value);
    int GetIntValue() const;
    bool IsInRange() const;

    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(int32_t); }

protected:
    TNumValidator* NumValidator() const { return static_cast<TNumValidator*>(GetValidator()); }
    int Decimals;
};

class TExNumEdit : public TNumEdit {
public:
    // The notification its parent gets when a step changes the value.
    static constexpr UINT ValueChangedNotification = 0x602;

    // style and options are kept for the caller; textLimit counts the
    // terminating zero.
    TExNumEdit(TWindow* parent, int id, int style, double minValue, double maxValue, double step, int decimals,
               UINT textLimit, int options);

    double GetStep() const { return Step; }
    // Adds steps × step, kept within the range.
    void StepBy(int steps);

protected:
    bool PreProcessMsg(MSG& msg) override;
    int Style;
    double Step;
    int Options;
};

class TUnitEdit : public TEdit {
public:
    // Bounds in centimetres; decimals 0 shows as many as the unit needs.
    TUnitEdit(TWindow* parent, int id, int flag, double minCm, double maxCm, int decimals);

    // Shows the length in another unit.
    void ConvertTo(int unitType);
    const TUnit& GetUnit() const;
    void SetUnit(const TUnit& unit);
    int GetUnitType() const { return Unit.UnitType; }
    // New bounds in centimetres (the validator refuses values outside).
    void SetRange(double minCm, double maxCm);
    double GetMinCm() const;
    double GetMaxCm() const;

    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(TUnit); }

    // The number of decimals shown for a unit.
    static int DecimalsFor(int unitType);

private:
    void ShowUnit();
    void UpdateScale();
    mutable TUnit Unit;
    int Flag;
    int Decimals;
};
