// Date and time variables: the moment they take, and how the printer clock
// variables show and print their picture.
#include "designer/model/variables/TClockVar.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/devices/TSVisor.h"

TClockVar::TClockVar(TLabelContext* label) : TVar(label)
{
}

TClockVar::TClockVar(const TVar& other) : TVar(other)
{
    InputType = other.InputType;
}

TClockVar::~TClockVar() = default;

TVar* TClockVar::Clone() const
{
    return new TClockVar(*this);
}

bool TClockVar::SetNow()
{
    NowTime = TTime::Now();
    NowDate = NowTime.Date();
    TLumoContents text;
    int code;
    if (FormatID == 7)
        code = InputPicture->FormatValue(text, TNativeValue::Time(NowTime.Hour(), NowTime.Minute(), NowTime.Second()));
    else
        code = InputPicture->FormatValue(text, TNativeValue::Date(NowDate.DayOfMonth(), NowDate.Month(), NowDate.Year()));
    if (code != PictureNotSupported)
        Value = text;
    return true;
}

int TClockVar::Reset(int mode)
{
    int code = TVar::Reset(mode);
    if (code != 0)
        return code;
    if (InputType == VarClock || mode == 2 || mode == 3)
        SetNow();
    else if (InputType != VarFromData)
        Value = TLumoContents(OutputPicture->Text);
    return 0;
}

bool TClockVar::PrinterAddsPrefixSuffix() const
{
    if (!Label)
        return false;
    TClockCaps caps;
    Label->GetSVisor().GetClockCaps(caps);
    return (caps.Flags & ClockFunctionOutputMask) != 0;
}

void TClockVar::GetDisplayValue(TLumoContents& out, bool convertDefault, bool showSample)
{
    // Asked again by the printed value of a value outside its limits: the
    // base display answers, and the printed value's error code makes the
    // outer display show the value itself (below).
    if (InDisplay) {
        TVar::GetDisplayValue(out, convertDefault, showSample);
        return;
    }
    struct TDisplayScope {
        bool& flag;
        explicit TDisplayScope(bool& f) : flag(f) { flag = true; }
        ~TDisplayScope() { flag = false; }
    } scope(InDisplay);

    SetNow();

    // A printer clock shows its picture, which the printer fills in.
    if (InputType == VarPrinterClock && DeskTop.VariableViewMode == 0 && !showSample) {
        out = TLumoContents(OutputPicture->Text);
        if (PrinterAddsPrefixSuffix())
            out = Prefix + out + Suffix;
        return;
    }

    // The printed value.
    if (IncrementType == IncrementOffset) {
        if (GetPrintValue(out, nullptr) != 0 || InputType == VarClock) {
            OutputPicture->ResetParsed();
            TLumoContents p = ConvertForOutput(Value);
            OutputPicture->Step(p, StepInfo, IncrementUp);
            out = Prefix + p + Suffix;
        }
    } else if (GetPrintValue(out, nullptr) != 0) {
        out = Prefix + Value + Suffix;
    }
}

int TClockVar::GetPrintValue(TLumoContents& out, TObject* object)
{
    if (InputType != VarPrinterClock && !UsesPrinterClock())
        return TVar::GetPrintValue(out, object);
    out = TLumoContents(OutputPicture->Text);
    if (PrinterAddsPrefixSuffix())
        out = Prefix + out + Suffix;
    return 0;
}
