/*
 * Fields here keep their value as text: setters format a number into the edit, and getters parse
 * the text again on each call. TNumValidator does the parsing for the fields and judges both
 * half-typed and finished text against a range. TNumEdit and TExNumEdit work in the number itself,
 * while TUnitEdit also keeps a TUnit beside the text, because the text holds only the rounded
 * value. After the unit type changes, UpdateScale must run so that the validator still compares
 * centimetres, and ShowUnit so that text and unit agree.
 */
#include "components/lgood/TNumEdit.h"

#include "platform/win/shell/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string FormatNumber(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", std::clamp(decimals, 0, 10), value);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------- TNumValidator

TNumValidator::TNumValidator(double minValue, double maxValue, int decimals)
    : MinValue(minValue), MaxValue(maxValue), Decimals(decimals)
{
}

// An all-blank text is emptied by the first erase. Signs count only in front, and exponents, hex
// or inner blanks are refused before strtod could accept them. value may be written even when the
// answer is false, as for a digit string too long for a double, which becomes infinite.
bool TNumValidator::Parse(const char* text, double& value)
{
    if (!text)
        return false;
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    if (s.empty())
        return false;
    std::replace(s.begin(), s.end(), ',', '.');
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false;
    bool separator = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !separator)
            separator = true;
        else
            return false;
    }
    if (!digits)
        return false;
    value = std::strtod(s.c_str(), nullptr);
    return std::isfinite(value);
}

// Judges text still being typed, so an empty text or a lone "-" passes here although IsValid
// refuses both. Without a range a minus is allowed.
bool TNumValidator::IsValidInput(char* text, bool)
{
    if (!text)
        return true;
    const bool negative = !HasRange() || MinValue < 0;
    bool separator = false;
    for (size_t i = 0; text[i]; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '-' && i == 0 && negative)
            continue;
        if ((c == '.' || c == ',') && Decimals > 0 && !separator) {
            separator = true;
            continue;
        }
        return false;
    }
    return true;
}

bool TNumValidator::IsValid(const char* text)
{
    double value;
    if (!Parse(text, value))
        return false;
    if (!HasRange())
        return true;
    // With Scale 2.54 a text of "2" is checked as 5.08, so the bounds need no conversion when the
    // shown unit changes.
    const double v = value * Scale;
    // A little slack for values shown rounded in another unit.
    const double slack = 1e-9 * std::max(1.0, std::fabs(MaxValue));
    return v >= MinValue - slack && v <= MaxValue + slack;
}

void TNumValidator::Error(HWND owner)
{
    std::string text = "Please enter a number";
    if (HasRange()) {
        // Bounds are divided by Scale to name them in the shown unit: 0 to 2.54 with Scale 2.54
        // reads "from 0.00 to 1.00".
        const int d = Scale == 1.0 ? Decimals : 2;
        text += " from " + FormatNumber(MinValue / Scale, d) + " to " + FormatNumber(MaxValue / Scale, d);
    }
    text += ".";
    ::MessageBox(owner, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------- TNumEdit

TNumEdit::TNumEdit(TWindow* parent, int id, double minValue, double maxValue, UINT textLimit, int decimals)
    : TEdit(parent, id, textLimit > 0 ? textLimit : 12), Decimals(std::max(0, decimals))
{
    // NumValidator() casts this object back without a check, so a validator set later must also be
    // a TNumValidator.
    SetValidator(new TNumValidator(minValue, maxValue, Decimals));
}

// A result of 0 may mean a typed 0 or an unreadable text; IsInRange refuses the latter.
double TNumEdit::GetValue() const
{
    double value = 0;
    return TNumValidator::Parse(GetText().c_str(), value) ? value : 0.0;
}

void TNumEdit::SetValue(double value)
{
    SetText(FormatNumber(value, Decimals));
}

int TNumEdit::GetIntValue() const
{
    const double v = std::round(GetValue());
    // Clamping comes before the cast because converting a double outside int's range is undefined.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

bool TNumEdit::IsInRange() const
{
    return NumValidator()->IsValid(GetText().c_str());
}

UINT TNumEdit::Transfer(void* buffer, TTransferDirection direction)
{
    if (direction == tdGetData) {
        const int32_t v = GetIntValue();
        std::memcpy(buffer, &v, sizeof v);
    } else if (direction == tdSetData) {
        int32_t v;
        std::memcpy(&v, buffer, sizeof v);
        SetValue(v);
    }
    return sizeof(int32_t);
}

// ---------------------------------------------------------------- TExNumEdit

TExNumEdit::TExNumEdit(TWindow* parent, int id, int style, double minValue, double maxValue, double step,
                       int decimals, UINT textLimit, int options)
    : TNumEdit(parent, id, minValue, maxValue, textLimit, decimals), Style(style), Step(step), Options(options)
{
}

void TExNumEdit::StepBy(int steps)
{
    // An unreadable text counts as 0, and a Step of zero or less moves by 1. With Step 5, range 0
    // to 12 and text "10", one step up gives 12.
    double v = GetValue() + steps * (Step > 0 ? Step : 1.0);
    // std::clamp needs ordered bounds, which HasRange guarantees.
    if (NumValidator()->HasRange())
        v = std::clamp(v, NumValidator()->MinValue, NumValidator()->MaxValue);
    SetValue(v);
    SetModify(true);
    // The parent hears of the new value at once, not only when the focus
    // leaves the field.
    Notify(ValueChangedNotification);
}

bool TExNumEdit::PreProcessMsg(MSG& msg)
{
    if (msg.message == WM_KEYDOWN && msg.hwnd == GetHandle() && (msg.wParam == VK_UP || msg.wParam == VK_DOWN)) {
        StepBy(msg.wParam == VK_UP ? 1 : -1);
        // Answering true ends the key's handling here; other messages go on to the base.
        return true;
    }
    return TNumEdit::PreProcessMsg(msg);
}

// ---------------------------------------------------------------- TUnitEdit

TUnitEdit::TUnitEdit(TWindow* parent, int id, int flag, double minCm, double maxCm, int decimals)
    : TEdit(parent, id, 16), Flag(flag), Decimals(decimals)
{
    // UpdateScale needs the validator in place, and at once replaces the 6 decimals given here.
    auto* validator = new TNumValidator(minCm, maxCm, 6);
    SetValidator(validator);
    UpdateScale();
    ShowUnit();
}

// Changes the bounds only; the text shown is neither checked again nor altered.
void TUnitEdit::SetRange(double minCm, double maxCm)
{
    auto* v = static_cast<TNumValidator*>(GetValidator());
    v->MinValue = minCm;
    v->MaxValue = maxCm;
}

double TUnitEdit::GetMinCm() const
{
    return static_cast<const TNumValidator*>(GetValidator())->MinValue;
}

double TUnitEdit::GetMaxCm() const
{
    return static_cast<const TNumValidator*>(GetValidator())->MaxValue;
}

int TUnitEdit::DecimalsFor(int unitType)
{
    switch (unitType) {
    case TUnit::Inches:
        return 3;
    case TUnit::Dots:
        return 0;
    case TUnit::Millimetres:
        return 1;
    default:
        return 2;
    }
}

void TUnitEdit::UpdateScale()
{
    // Centimetres per shown unit.
    auto* v = static_cast<TNumValidator*>(GetValidator());
    v->Scale = TUnit::HundredthsPerUnit(Unit.UnitType, Unit.Resolution) / 1000.0;
    v->Decimals = Decimals > 0 ? Decimals : DecimalsFor(Unit.UnitType);
    if (Unit.UnitType == TUnit::Dots)
        v->Decimals = 0;
}

void TUnitEdit::ShowUnit()
{
    const int d = Decimals > 0 ? Decimals : DecimalsFor(Unit.UnitType);
    SetText(FormatNumber(Unit.Value, d));
}

const TUnit& TUnitEdit::GetUnit() const
{
    // A text that is no number keeps the last value.
    double value;
    if (TNumValidator::Parse(GetText().c_str(), value)) {
        // The text shows the value rounded: keep the unrounded one while the
        // text still shows it.
        const int d = Decimals > 0 ? Decimals : DecimalsFor(Unit.UnitType);
        // The comparison is of text, not numbers: 2.5437 shown as "2.54" stays 2.5437, but typing
        // "2,54" stores 2.54.
        if (FormatNumber(Unit.Value, d) != GetText())
            Unit.Value = value;
    }
    return Unit;
}

void TUnitEdit::SetUnit(const TUnit& unit)
{
    Unit = unit;
    UpdateScale();
    ShowUnit();
}

void TUnitEdit::ConvertTo(int unitType)
{
    // Called for its side effect: it takes the typed text into Unit, which would otherwise be
    // converted with its old value and then overwrite the typing.
    GetUnit();
    Unit.ConvertTo(unitType);
    UpdateScale();
    ShowUnit();
}

// The buffer must hold a real, aligned TUnit, since it is assigned through a typed pointer rather
// than copied as bytes.
UINT TUnitEdit::Transfer(void* buffer, TTransferDirection direction)
{
    if (direction == tdGetData)
        *static_cast<TUnit*>(buffer) = GetUnit();
    else if (direction == tdSetData)
        SetUnit(*static_cast<const TUnit*>(buffer));
    return sizeof(TUnit);
}
