// Counters and stepping: the step of a counter's text with carries across
// its characters, roll-over at limits and at date and time changes, the
// reset before a job and the lifetime of values supplied from outside.
#include "designer/model/variables/TVar.h"
#include "platform/util/TextUtil.h"
#include "platform/util/IntMath.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/devices/TSVisor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* Digits = "0123456789";
constexpr const char* Lower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

using textutil::IsDigit;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character class of a character of an alphanumeric counter: its
// characters and their number; none for any other character.
struct TCharClass {
    const char* chars = nullptr;
    int size = 0;
};

TCharClass ClassOf(char c)
{
    if (IsDigit(c))
        return {Digits, 10};
    if (c >= 'a' && c <= 'z')
        return {Lower, 26};
    if (c >= 'A' && c <= 'Z')
        return {Upper, 26};
    return {};
}

using intmath::FloorDiv;

// Moves c |d| places through its class in the direction of d; carry gets
// the number of times the class's end was passed, with the sign of d.
char StepInClass(char c, const TCharClass& cls, int64_t d, int64_t& carry)
{
    int64_t index = c - cls.chars[0];
    int64_t total = index + d;
    // Floor division keeps the index inside the class for negative steps too: 0 stepped by -1
    // gives total -1, wraps -1 and index 9, so the result is 9 with a carry of -1.
    int64_t wraps = FloorDiv(total, cls.size);
    carry = wraps;
    return cls.chars[total - wraps * cls.size];
}

} // namespace

// ---------------------------------------------------------------- Step

int TVar::Step(int labels, int factor)
{
    // GetPrintValue switches an offset counter to IncrementUp while it calls this, so the offset
    // type itself does not step here.
    if (IncrementType == IncrementNone || IncrementType == IncrementOffset)
        return 0;
    if (!Format || !Format->CanIncrement)
        return 0;

    // Steps after every factor x Count labels.
    LabelsSinceStep += labels;
    // With factor 2 and Count 3 the step comes at the sixth label. The count then restarts at 0,
    // so a call makes at most one step and surplus labels are not carried over.
    if (int64_t(LabelsSinceStep) < int64_t(factor) * Count)
        return 0;
    LabelsSinceStep = 0;

    // Date and time pictures step the value themselves.
    if (InputPicture->Step(Value, StepInfo, IncrementType) == PictureNotSupported)
        StepText();

    ApplyRollover();
    Changed = true;
    return 0;
}

// Works like a column sum: what passes the end of one character's range becomes the step of the
// character to its left. StepInt holds the size, IncrementType the direction. Needs a Format,
// which Step has checked. In the general format, 95 stepped by 10 gives 5 with carry 1, then 0
// with carry 1, and 105 if Length allows.
void TVar::StepText()
{
    std::string r = Value.narrow();
    const bool down = IncrementType == IncrementDown;
    int64_t d = down ? -int64_t(StepInfo.StepInt) : int64_t(StepInfo.StepInt);
    int64_t carry = 0;
    // An empty text stays empty; without this return a down counter would go on to the fill below.
    if (r.empty())
        return;

    // Under the general format a text of digits and letters counts each
    // character in its own class.
    bool alnum = false;
    bool digitsOnly = false;
    if (Format->ID == 0) {
        alnum = true;
        digitsOnly = true;
        for (char c : r) {
            if (!IsDigit(c) && !IsAsciiLetter(c))
                alnum = false;
            if (!IsDigit(c))
                digitsOnly = false;
        }
    }

    // From the last character to the first, as long as a carry remains.
    int m = int(r.size()) - 1;
    for (; m >= 0; --m) {
        if (alnum) {
            carry = 0;
            r[size_t(m)] = StepInClass(r[size_t(m)], ClassOf(r[size_t(m)]), d, carry);
        } else {
            int c = 0;
            int steps = int(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
            r[size_t(m)] = Format->StepChar(r[size_t(m)], steps, c);
            carry = c;
        }
        if (carry == 0) {
            // Counting down from 10 to 09 drops the leading zero of a
            // number that has no fixed length.
            if (r.size() > 1 && m == 0 && r[0] == '0' && down && !FixedLength &&
                (Format->ID == 1 || (Format->ID == 0 && digitsOnly)))
                r.erase(0, 1);
            break;
        }
        d = carry;
    }

    // The counter overflowed at its first character.
    while (carry != 0 && m < 0) {
        if (int(r.size()) >= Length)
            break; // the counter wraps: the carry is dropped
        int64_t leftOver = 0;
        char added = '0';
        if (alnum) {
            TCharClass cls = ClassOf(r[0]);
            if (cls.chars) {
                // A carry of a full class or more needs several new characters. Stepping 5 by 995
                // leaves 0 with carry 100; the rounds then add 0, 0 and 1, giving 1000 when Length
                // is 4.
                if (carry >= cls.size) {
                    leftOver = carry / cls.size;
                    carry = carry % cls.size;
                }
                // The first character of a class counts as zero, so 99 grows to 100 and ZZ to BAA.
                // A negative carry counts back from the end: -1 gives 9 or Z. A negative multiple
                // of the class size would index one past the last character, hence the correction
                // that follows.
                added = carry >= 0 ? cls.chars[carry] : cls.chars[cls.size + carry % cls.size];
                if (carry < 0 && carry % cls.size == 0)
                    added = cls.chars[0];
            }
        } else {
            int lo = 0;
            // The start character already stands for a carry of 1, so only carry - 1 places remain
            // to be stepped.
            int steps = int(std::clamp<int64_t>(carry - 1, INT32_MIN, INT32_MAX));
            added = Format->StepChar(Format->GetStartChar(true, false), steps, lo);
            leftOver = lo;
        }
        r.insert(r.begin(), added);
        carry = leftOver;
    }

    // Counting down past zero fills the counter with its highest character.
    if (down && m < 0) {
        // Reached only when the borrow passed the first character: in the general format with
        // Length 3, 0 less 1 becomes 999 and A becomes ZZZ.
        while (int(r.size()) < Length) {
            if (alnum) {
                TCharClass cls = ClassOf(r[0]);
                r.insert(r.begin(), cls.chars ? cls.chars[cls.size - 1] : '9');
            } else {
                int lo = 0;
                r.insert(r.begin(), Format->StepChar(Format->GetStartChar(true, false), -2, lo));
            }
        }
    }
    Value = TLumoContents(r);
}

// Works on the value already stepped. MinMax takes precedence: when it is set, the date and time
// check is not made.
void TVar::ApplyRollover()
{
    if (!RollOver)
        return;
    const bool up = IncrementType == IncrementUp;
    const bool down = IncrementType == IncrementDown;

    if (MinMax) {
        const bool numeric = Format && Format->ID == 1;
        const double value = std::strtod(Value.narrow().c_str(), nullptr);
        const double min = std::strtod(MinValue.narrow().c_str(), nullptr);
        const double max = std::strtod(MaxValue.narrow().c_str(), nullptr);
        if (up) {
            // The numeric test needs both limits because a counter can wrap before it passes one:
            // with limits 10 and 99 and Length 2, 99 wraps to 00, which is not above 99 but is
            // below 10, and so goes to the minimum.
            bool over = numeric ? (value > max || value < min) : CompareValues(Value, MaxValue) > 0;
            if (over) {
                Value = MinValue;
                if (Value.empty()) {
                    char start = Format ? Format->GetStartChar(false, false) : 0;
                    Value = TLumoContents(std::string(1, start));
                }
            }
        } else if (down) {
            bool under = numeric ? (value < min || value > max) : CompareValues(Value, MinValue) < 0;
            if (under)
                Value = MaxValue;
        }
        return;
    }

    if (DataChange) {
        const TDate today = TDate::Today();
        const TTime now = TTime::Now();
        // The change is noticed at a step, not when it happens. Noting it at once keeps the next
        // step from rolling over again for the same change.
        if (IsDateRolloverDue(today, now)) {
            Value = DateRolloverValue();
            NoteDateRollover(today, now);
        }
    }
}

TLumoContents TVar::DateRolloverValue() const
{
    const TLumoContents& limit = IncrementType == IncrementUp ? MinValue : MaxValue;
    if (!limit.empty())
        return limit;
    char start = Format ? Format->GetStartChar(true, false) : 0;
    if (start != 0)
        return TLumoContents(std::string(1, start));
    return TLumoContents();
}

// Types 2 to 6 compare one number without the date or year around it, so the same month of another
// year counts as no change.
bool TVar::IsDateRolloverDue(const TDate& today, const TTime& now)
{
    switch (DateRolloverType) {
    case 0:
        return LastRolloverTime != now;
    case 1:
        return LastRolloverDate != today;
    case 2:
        return LastRolloverTime.Hour() != now.Hour();
    case 3:
        return LastRolloverTime.Minute() != now.Minute();
    case 4:
        return LastRolloverDate.DayOfYear() != today.DayOfYear();
    case 5:
    case 6:
        return LastRolloverDate.Month() != today.Month();
    case 7:
        return IsWeekRollover(today, LastRolloverDate);
    case 8:
        // IsTimeRollover takes the last date first, IsWeekRollover takes it second; both are
        // dates, so a swap would still compile.
        return IsTimeRollover(LastRolloverDate, today, RolloverTime, now);
    default:
        return false;
    }
}

// Must stamp the fields that IsDateRolloverDue reads for the type, or the roll-over would stay
// due. Type 8 needs the date and LastTimeRollover, which is a different field from
// LastRolloverTime.
void TVar::NoteDateRollover(const TDate& today, const TTime& now)
{
    switch (DateRolloverType) {
    case 0:
    case 2:
    case 3:
        LastRolloverTime = now;
        break;
    case 8:
        LastRolloverDate = today;
        LastTimeRollover = now;
        break;
    default:
        LastRolloverDate = today;
        break;
    }
}

// ---------------------------------------------------------------- week and time roll-over

namespace {

// The week number of a date, the week starting on Monday.
int WeekNumber(const TDate& x)
{
    const int day = x.DayOfYear();
    const int w = TDate(1, 1, x.Year()).WeekDay();
    const int s = 1;
    int offset;
    if (s >= w) {
        const int k = s - w;
        offset = k > 3 ? 13 - k : 6 - k;
    } else {
        const int k = w - s;
        offset = k > 3 ? k - 1 : k + 6;
    }
    // The week changes where day + offset reaches a multiple of 7. With 1 January on weekday 2,
    // offset is 7 and day 7 starts week 2. On weekday 5, offset is 3: days 1 to 3 give week 0 and
    // day 4 starts week 1.
    return (day + offset) / 7;
}

} // namespace

bool TVar::IsWeekRollover(const TDate& date, const TDate& lastDate)
{
    const int rolloverDay = WeekRoloverType + 1;
    // Only a step on the chosen weekday rolls over. Within one week the last roll-over must also
    // lie on an earlier weekday, so once noted it does not repeat that day.
    if (WeekNumber(date) == WeekNumber(lastDate))
        return date.WeekDay() == rolloverDay && lastDate.WeekDay() < date.WeekDay();
    return date.WeekDay() == rolloverDay;
}

bool TVar::IsTimeRollover(const TDate& lastDate, const TDate& today, const TTime& rolloverTime, const TTime& now)
{
    const TTime t(today, now.Hour(), now.Minute(), now.Second());
    if (lastDate < today && t >= rolloverTime)
        return true;
    return lastDate == today && LastTimeRollover < rolloverTime && t >= rolloverTime;
}

// ---------------------------------------------------------------- reset and lifetime

int TVar::Reset(int mode)
{
    ValueSettled = false;
    if (mode == 4)
        return 0;
    if (InputType == VarRestrictedReset && mode != 1 && mode != 3 && mode != 7)
        return VarValueMissing;

    // Printing from a stored stock location: the printer must be able to
    // print what it keeps.
    if (Label && Label->GetRecallPrinting() == 1) {
        const TLimitsRecord limits = Label->GetSVisor().GetLimits();
        if (MultiLine && IsPrintedByPrinter(Label) && !limits.HasCapability(TLimitsRecord::PrinterMultiLine))
            return VarPrinterNoMultiLine;
        if ((!Prefix.empty() || !Suffix.empty()) && IsPrintedByPrinter(Label) &&
            !limits.HasCapability(TLimitsRecord::PrinterPrefixSuffix))
            return VarPrinterNoPrefix;
    }

    LabelsInLifetime = 0;
    LabelsSinceStep = 0;

    if (InputType == VarTemporary) {
        ValueSettled = true;
        InputType = TempSavedInputType;
        // The restored type is tested here because the general rule further down leaves database
        // variables out when it sets Changed.
        if (InputType == VarDatabase)
            Changed = true;
    } else if (InputType == VarFromData) {
        if (QueueCount > 0) {
            int code = TakeQueuedValue();
            if (code != 0)
                return code;
        }
    } else {
        Value = TLumoContents();
    }

    if (InputType != VarFunctionOutput && InputType != VarDatabase)
        Changed = true;
    ResetPictures();
    return 0;
}

int TVar::StepLifetime(int labels, int factor)
{
    if (InputType == VarTemporary)
        InputType = TempSavedInputType;
    if (Lifetime == -1)
        return 0;

    LabelsInLifetime += labels;
    if (int64_t(LabelsInLifetime) < int64_t(factor) * Lifetime)
        return 0;
    LabelsInLifetime = 0;
    LabelsSinceStep = 0;
    Changed = true;

    if (InputType == VarFromData) {
        if (!HasValueQueue())
            return VarNoValueQueue;
        if (QueueCount == 0) {
            // Nothing to take yet: the current value lives on for another batch of this size, and
            // with factor 1 the next such call looks at the queue again.
            Lifetime = labels;
            LabelsSinceStep = 0;
            LabelsInLifetime = 0;
            return 0;
        }
        int code = TakeQueuedValue();
        if (code != 0)
            return code;
    }
    ResetPictures();
    return 0;
}

// Takes the front entry, first in, first out. A value that SetValue refuses stays queued, since
// the removal comes last. An empty queue answers 0 as well.
int TVar::TakeQueuedValue()
{
    if (QueueCount <= 0 || QueueValues.empty())
        return 0;
    Lifetime = QueueLifetimes[0];
    // A copy, because SetValue may cut its argument to the length the variable takes.
    TLumoContents value = QueueValues[0];
    int code = SetValue(value);
    if (code != 0)
        return code;
    // Cleared before StorePageValue, which saves LabelsSinceStep along with the value.
    LabelsSinceStep = 0;
    LabelsInLifetime = 0;
    if (HasPageCache() && Label && Label->GetProduction())
        StorePageValue(Label->GetProduction()->GetPageSize());
    const int32_t count = std::min<int32_t>(QueueCount, int32_t(QueueValues.size()));
    for (int32_t i = 1; i < count; ++i) {
        QueueValues[size_t(i - 1)] = QueueValues[size_t(i)];
        QueueLifetimes[size_t(i - 1)] = QueueLifetimes[size_t(i)];
    }
    --QueueCount;
    return 0;
}
