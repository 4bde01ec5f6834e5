/*
 * Reads and writes amounts that carry a currency symbol, leaving the number itself to the number
 * picture it derives from. Reading removes the symbol and stores the amount in Value; writing
 * turns an amount into number text and puts the symbol around it. Step, Normalize and Convert are
 * a read followed by a write, so they leave the new amount in Value. Compare also reads through
 * Value but puts the old amount back.
 */
#include "designer/model/variables/TMoneyPicture.h"
#include "platform/util/TextUtil.h"

#include "components/lgood/TIO.h"
#include "designer/model/variables/TIntlSettings.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

using textutil::IsDigit;

} // namespace

TMoneyPicture::TMoneyPicture()
{
    Type = PictureMoney;
    const TIntlSettings windows(1);
    int placement = 0, digits = 0, negative = 0;
    std::string symbol;
    windows.GetCurrencyFormat(placement, symbol, digits, negative);
    // Only the symbol is taken over from the currency settings.
    SetSymbol(symbol.c_str());
    Placement = 0;
}

void TMoneyPicture::SetSymbol(const char* symbol)
{
    const char* s = symbol ? symbol : "";
    const size_t length = std::strlen(s);
    size_t n = 0;
    while (n < length) {
        // A lead byte and its partner are taken as one step of 2. After three single bytes a pair
        // would need 3 + 2 = 5 bytes, more than the 4 available, so copying stops at 3.
        const size_t width = (IsDBCSLeadByte(BYTE(s[n])) && n + 1 < length) ? 2 : 1;
        if (n + width > sizeof(Symbol) - 1)
            break;
        n += width;
    }
    std::memcpy(Symbol, s, n);
    Symbol[n] = 0;
}

std::string TMoneyPicture::SymbolText() const
{
    const std::string symbol(Symbol, strnlen(Symbol, sizeof(Symbol)));
    if (Placement == 2)
        return symbol + " ";
    if (Placement == 3)
        return " " + symbol;
    return symbol;
}

void TMoneyPicture::ReadValue(const TLumoContents& value)
{
    std::string rest = value.narrow();
    const std::string symbol = SymbolText();
    if (!symbol.empty()) {
        // Only the exact symbol text is removed. With placement 2 a symbol that lacks its blank is
        // not found, and the text goes to the number reader unchanged.
        const size_t at = rest.find(symbol);
        if (at != std::string::npos)
            rest.erase(at, symbol.size());
    }
    TFPPicture::ReadValue(TLumoContents(rest));
}

// The number arrives with its sign: "-5.00" with the symbol "$" and placement 2 becomes "$ -5.00",
// and with placement 1 "-5.00$".
std::string TMoneyPicture::Decorate(const std::string& number) const
{
    const std::string symbol(Symbol, strnlen(Symbol, sizeof(Symbol)));
    switch (Placement) {
    case 0:
        return symbol + number;
    case 1:
        return number + symbol;
    case 2:
        return symbol + " " + number;
    case 3:
        return number + " " + symbol;
    default:
        return number;
    }
}

bool TMoneyPicture::IsValid(const TLumoContents& value)
{
    std::string text = value.narrow();
    const size_t symbolLength = strnlen(Symbol, sizeof(Symbol));
    // This first pass looks at single characters only; their order is judged after the symbol has
    // been removed.
    for (char c : text) {
        if (IsDigit(c) || c == ',' || c == '.' || c == '-')
            continue;
        if (c == ' ' && Placement >= 2)
            continue;
        if (c != 0 && std::memchr(Symbol, c, symbolLength))
            continue;
        return false;
    }
    // The symbol is taken away as reading does (with its blank, or alone),
    // then the number must be one the picture could have written.
    for (const std::string& symbol : {SymbolText(), std::string(Symbol, symbolLength)}) {
        // An empty symbol is skipped, since find would match it at position 0. Removing the symbol
        // as a whole matters when it contains "." or ",", which would otherwise count as a
        // separator of the number.
        const size_t at = symbol.empty() ? std::string::npos : text.find(symbol);
        if (at != std::string::npos) {
            text.erase(at, symbol.size());
            // At most one occurrence goes: the form with its blank if present, otherwise the bare
            // symbol.
            break;
        }
    }
    // Blanks (placement 2 and 3) and stray letters of the symbol are
    // dropped by reading too; separators and signs are not.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c != '-' && c != ',' && c != '.' && !IsDigit(c); }),
               text.end());
    return SeparatorsInOrder(text);
}

int TMoneyPicture::GetDefaultValue(TLumoContents& out, bool useCurrent)
{
    if (UseSampleValue(useCurrent))
        return FormatValue(out, TNativeValue::Value(12345.5));
    out = TLumoContents(Decorate(Text));
    return 0;
}

int TMoneyPicture::Compare(const TLumoContents& a, const TLumoContents& b)
{
    // ReadValue overwrites Value, so the picture's own amount is set aside and restored before any
    // return.
    const double kept = Value;
    ReadValue(a);
    const double first = Value;
    ReadValue(b);
    const double second = Value;
    Value = kept;
    if (first > second)
        return 1;
    if (first == second)
        return 0;
    return -1;
}

int TMoneyPicture::Step(TLumoContents& value, const TStepInfo& step, int32_t incrementType)
{
    ReadValue(value);
    // With StepInt 5 and a direction of -1, an amount of 12 becomes 7.
    Value += double(step.StepInt) * StepDirection(incrementType);
    return FormatValue(value, TNativeValue::Value(Value));
}

int TMoneyPicture::FormatValue(TLumoContents& out, const TNativeValue& value)
{
    out = TLumoContents(Decorate(WriteNumber(value.Number)));
    return 0;
}

int TMoneyPicture::Normalize(TLumoContents value, TLumoContents& out)
{
    ReadValue(value);
    return FormatValue(out, TNativeValue::Value(Value));
}

int TMoneyPicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture* sourcePicture)
{
    // The money case has to be tested first, because a money picture is also a TFPPicture and
    // would match the second cast. In both cases the source picture's Value changes as well.
    if (auto* money = dynamic_cast<TMoneyPicture*>(sourcePicture)) {
        money->ReadValue(source);
        Value = money->Value;
    } else if (auto* number = dynamic_cast<TFPPicture*>(sourcePicture)) {
        number->ReadValue(source);
        Value = number->Value;
    } else {
        ReadValue(source);
    }
    return FormatValue(out, TNativeValue::Value(Value));
}

bool TMoneyPicture::Load(TIO& io)
{
    TPicture::Load(io);
    // The symbol is read into a zeroed buffer whose last byte is set to 0 afterwards, so Symbol
    // ends with a zero whatever the file holds.
    char symbol[sizeof(Symbol)] = {};
    io.ReadCString(symbol, int(sizeof(symbol)));
    symbol[sizeof(symbol) - 1] = 0;
    std::memcpy(Symbol, symbol, sizeof(Symbol));
    Placement = io.ReadInt();
    return true;
}

bool TMoneyPicture::Save(TIO& io, bool inputPicture)
{
    // The symbol and then the placement follow the base items, in the order in which Load reads
    // them.
    TPicture::Save(io, inputPicture);
    const std::string symbol(Symbol, strnlen(Symbol, sizeof(Symbol)));
    io.WriteCString("InSymbol", symbol.c_str(), true);
    io.WriteInt("InPlacement", Placement);
    return true;
}
