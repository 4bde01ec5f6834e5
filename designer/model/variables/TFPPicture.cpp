/*
 * Turns numbers into text and back by the separators, decimals and leading zero found in a picture
 * text. Reading, writing and checking each derive their number settings anew from Text through
 * ToNumberSettings, so a changed Text takes effect at the next call. Stepping, normalizing and
 * converting first let ReadValue leave the number in the field Value and then let WriteNumber make
 * the new text from it. Value is therefore working storage that these operations, and Compare as
 * well, overwrite.
 */
#include "designer/model/variables/TFPPicture.h"
#include "platform/util/TextUtil.h"

#include "designer/model/variables/TIntlSettings.h"

#include <algorithm>
#include <climits>

namespace {

constexpr size_t npos = std::string::npos;

// Decimals a default picture is made with at most (the number writer's
// limit).
constexpr int kMaxDefaultDigits = 50;

using textutil::IsDigit;

} // namespace

TFPPicture::TFPPicture()
{
    Type = PictureNumber;
    const TIntlSettings windows(1);
    std::string thousand, decimal;
    int digits = 0, leadingZero = 0;
    windows.GetNumberFormat(thousand, decimal, digits, leadingZero);
    const char c = leadingZero ? '9' : '#';
    const std::string group(3, c);
    // With "," and "." as separators, two decimals and no leading zero the picture becomes
    // ###,###,###.## here. With no decimals the text still ends in the decimal separator, which
    // ToNumberSettings then finds with nothing behind it and reads as 0 decimals.
    Text = group + thousand + group + thousand + group + decimal;
    // The clamp comes before the cast, as a negative count would turn into a huge size_t.
    Text.append(size_t(std::clamp(digits, 0, kMaxDefaultDigits)), c);
}

void TFPPicture::ToNumberSettings(TIntlSettings& settings) const
{
    const size_t pd = Text.rfind('.');
    const size_t pc = Text.rfind(',');
    // One-character separators; an empty text stands for none.
    char thousand[2] = {0, 0};
    char decimal[2] = {0, 0};
    size_t decimalAt = npos;

    auto alone = [&](char sep, size_t last) {
        // One occurrence is the decimal separator, several group thousands.
        if (std::count(Text.begin(), Text.end(), sep) == 1) {
            // In ###,## the single comma becomes the decimal separator, with two decimals behind
            // it.
            decimal[0] = sep;
            decimalAt = last;
        } else {
            // decimalAt stays npos here, so ###,###,### ends up with 0 decimals and an empty
            // decimal separator.
            thousand[0] = sep;
        }
    };

    if (pd != npos && pc == npos) {
        alone('.', pd);
    } else if (pc != npos && pd == npos) {
        alone(',', pc);
    } else if (pd != npos && pc != npos) {
        // The later one is the decimal separator.
        decimalAt = std::max(pd, pc);
        decimal[0] = pd > pc ? '.' : ',';
        thousand[0] = pd > pc ? ',' : '.';
    } else {
        decimal[0] = '.';
    }

    // Every character behind the decimal separator counts as a decimal: ###,###.## has 10
    // characters and its "." at index 7, which gives 10 - 7 - 1 = 2.
    const size_t decimals = decimalAt == npos ? 0 : Text.size() - decimalAt - 1;
    const bool leadingZero = Text.find('9') != npos;
    settings.SetNumberFormat(thousand, decimal, int(std::min<size_t>(decimals, INT_MAX)), leadingZero ? 1 : 0);
}

void TFPPicture::ReadValue(const TLumoContents& value)
{
    Value = 0;
    TIntlSettings settings(0);
    ToNumberSettings(settings);
    double number = 0;
    settings.ParseNumber(value.narrow().c_str(), number);
    Value = number;
}

std::string TFPPicture::WriteNumber(double number) const
{
    TIntlSettings settings(0);
    ToNumberSettings(settings);
    std::string text;
    settings.FormatNumber(text, number, -1, true);
    return text;
}

bool TFPPicture::SeparatorsInOrder(const std::string& value) const
{
    // The separators the picture writes with: a value is read with the
    // same ones, so it must use them as a written number does, or it would
    // be read as another number than the one typed ("1,5" read as 15 under
    // a picture without a comma, "12.3.4" as 12.3, "1-2" as -12).
    TIntlSettings settings(0);
    ToNumberSettings(settings);
    std::string thousandText, decimalText;
    int digits = 0, leadingZero = 0;
    settings.GetNumberFormat(thousandText, decimalText, digits, leadingZero);
    // A 0 stands for a separator the picture lacks. The tests against 0 in the loop keep a zero
    // character in the value from matching it.
    const char decimal = decimalText.empty() ? 0 : decimalText[0];
    const char thousand = thousandText.empty() ? 0 : thousandText[0];

    bool anyDigit = false;
    bool afterDecimal = false;
    // Only the order of the separators matters, not the length of the groups: under ###,###.## the
    // value "1,2,3.4" passes, while "1.2,3" fails because a thousands separator follows the
    // decimal one.
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (IsDigit(c)) {
            anyDigit = true;
        } else if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == decimal && decimal != 0) {
            if (afterDecimal)
                return false;
            afterDecimal = true;
        } else if (c == thousand && thousand != 0) {
            if (afterDecimal)
                return false;
        } else {
            return false;
        }
    }
    // An empty value passes, but a lone "-" or "." does not, since it holds no digit.
    return anyDigit || value.empty();
}

bool TFPPicture::IsValid(const TLumoContents& value)
{
    const std::string text = value.narrow();
    for (char c : text)
        if (!IsDigit(c) && c != ',' && c != '.' && c != '-')
            return false;
    return SeparatorsInOrder(text);
}

int TFPPicture::GetDefaultValue(TLumoContents& out, bool useCurrent)
{
    if (UseSampleValue(useCurrent))
        return FormatValue(out, TNativeValue::Value(12345.67));
    out = TLumoContents(Text);
    return 0;
}

int TFPPicture::Compare(const TLumoContents& a, const TLumoContents& b)
{
    ReadValue(a);
    // Both reads use the one field Value, so the first number must be saved before the second
    // read. Afterwards Value holds the number of b.
    const double first = Value;
    ReadValue(b);
    const double second = Value;
    if (first > second)
        return 1;
    if (first == second)
        return 0;
    return -1;
}

int TFPPicture::Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType)
{
    ReadValue(value);
    // The step is a whole number and is not limited here: with StepInt 5 and a direction of -1, 2
    // becomes -3.
    Value += double(step.StepInt) * StepDirection(incrementType);
    value = TLumoContents(WriteNumber(Value));
    return 0;
}

int TFPPicture::FormatValue(TLumoContents& out, const TNativeValue& value)
{
    out = TLumoContents(WriteNumber(value.Number));
    return 0;
}

int TFPPicture::Normalize(TLumoContents value, TLumoContents& out)
{
    ReadValue(value);
    out = TLumoContents(WriteNumber(Value));
    return 0;
}

int TFPPicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture)
{
    auto* from = dynamic_cast<TFPPicture*>(sourcePicture);
    if (!from)
        from = this;
    // The source picture has to do the reading because its separators may differ: "1.234,5" is
    // 1234.5 under ###.###,# but not under ###,###.##. The read also overwrites Value in the
    // source picture.
    from->TFPPicture::ReadValue(source);
    Value = from->Value;
    out = TLumoContents(WriteNumber(Value));
    return 0;
}
