/*
 * Converts one amount into several currencies by way of a common base and handles the records,
 * copies and references of the entries involved. Compute looks up each currency by name in the
 * shared list EuroCurrencies, so entries hold names and no rates, and a changed list takes effect
 * at the next run. Each entry points at a variable in OutVars without owning it, and much of the
 * code here keeps that pointer right when the function is read, cloned or copied to another label.
 * The common part of a record has to be handled before the currency part, because entries are tied
 * to their outputs through OutVars. SaveReferences and RestoreReferences work as a pair around a
 * change of the variables.
 */
#include "designer/model/variables/TEuroOperator.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/StartupGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Keys per currency entry in the numbered keys of the text form.
constexpr int CurrencyKeysPerItem = 2;

// A rate by which amounts can be divided and multiplied.
bool IsUsableRate(double rate)
{
    // A rate of 0 would make the division in Compute blow up, and an infinite one would turn every
    // amount into 0. NaN fails both tests.
    return std::isfinite(rate) && rate > 0.0;
}

TOperator* MakeEuroOperator(TOperator& bare)
{
    return new TEuroOperator(bare);
}

// Registers the class with the function list reader when the program starts.
[[maybe_unused]] const bool EuroRegistered = (RegisterEuroOperator(), true);

} // namespace

// ---------------------------------------------------------------- TEuroVar

TEuroVar::TEuroVar(const TEuroVar& other)
    : Name(other.Name), Symbol(other.Symbol), Output(other.Output), VariableID(other.VariableID)
{
}

// SavedName is left alone, so the entry assigned to keeps the name that SaveReferences stored in
// it.
TEuroVar& TEuroVar::operator=(const TEuroVar& other)
{
    Name = other.Name;
    Symbol = other.Symbol;
    Output = other.Output;
    VariableID = other.VariableID;
    return *this;
}

// ------------------------------------------------------------ TEuroOperator

const TEuroCurrency* FindEuroCurrency(const std::string& name)
{
    // The count is held between 0 and the array size before it bounds the loop, so a negative or
    // too large EuroCurrencyCount cannot lead outside the array.
    const size_t count = std::min(EuroCurrencies.size(), size_t(EuroCurrencyCount < 0 ? 0 : EuroCurrencyCount));
    for (size_t i = 0; i < count; ++i)
        if (EuroCurrencies[i].Name == name)
            return &EuroCurrencies[i];
    return nullptr;
}

TEuroOperator::TEuroOperator(TLabelContext& label, int32_t id) : TOperator(label, id)
{
    OperatorKind = OperatorCurrency;
    // Only room set aside in advance; the vector grows past 10 entries when more are added.
    Currencies.reserve(10);
}

TEuroOperator::TEuroOperator(const TOperator& bare) : TOperator(bare)
{
    OperatorKind = OperatorCurrency;
    Currencies.reserve(10);
}

TEuroOperator::~TEuroOperator() = default;

void RegisterEuroOperator()
{
    RegisterOperatorFactory(OperatorCurrency, MakeEuroOperator);
}

bool TEuroOperator::Load(TIO& io, TVars& list)
{
    if (!TOperator::Load(io, list))
        return false;
    // Comes after the common part because each entry looks up its output in OutVars by ID, and an
    // entry that finds none is dropped.
    LoadCurrencyData(io);
    return true;
}

bool TEuroOperator::Save(TIO& io)
{
    if (!TOperator::Save(io))
        return false;
    SaveCurrencyData(io);
    return true;
}

TOperator* TEuroOperator::Clone(TVars& list)
{
    // The base class gives a plain TOperator, which serves only as the source of the common fields
    // and is deleted on return. The new object stays in a unique_ptr until the currency data is
    // in, so an exception on the way does not leak it.
    std::unique_ptr<TOperator> base(TOperator::Clone(list));
    auto copy = std::make_unique<TEuroOperator>(*base);
    CloneCurrencyDataInto(*copy, list);
    return copy.release();
}

void TEuroOperator::CopyFrom(const TOperator& other)
{
    TOperator::CopyFrom(other);
    if (auto* euro = dynamic_cast<const TEuroOperator*>(&other))
        CopyCurrencyDataFrom(*euro);
}

std::string TEuroOperator::FormatAmount(double a, int32_t rounding)
{
    // Steps that round explicitly: amount × per + 0.5, cut toward zero,
    // times the step. The rounding works on the magnitude so that -0.07
    // becomes -0.05 as 0.07 becomes 0.05.
    struct Step {
        double per;
        double step;
        const char* pattern;
    };
    // With per at 0 the explicit rounding is skipped and printf rounds to the decimals of the
    // pattern. In "%.1f0" the last 0 is a literal digit, so 12.37 under EuroRoundTenCents gives
    // "12.4" and then "12.40".
    Step s{0, 0, "%.2f"};
    switch (rounding) {
    case EuroRoundFiveCents: s = {20, 0.05, "%.2f"}; break;
    case EuroRoundTenCents: s = {0, 0, "%.1f0"}; break;
    case EuroRoundQuarter: s = {4, 0.25, "%.2f"}; break;
    case EuroRoundHalf: s = {2, 0.5, "%.1f0"}; break;
    case EuroRoundUnit: s = {0, 0, "%.0f"}; break;
    case EuroRoundFive: s = {0.2, 5, "%.0f"}; break;
    case EuroRoundTen: s = {0.1, 10, "%.0f"}; break;
    case EuroRoundFifty: s = {0.02, 50, "%.0f"}; break;
    case EuroRoundHundred: s = {0.01, 100, "%.0f"}; break;
    default: break;
    }
    double r = a;
    if (s.per != 0) {
        // For 12.37 in steps of five cents: 12.37 × 20 + 0.5 = 247.9, cut to 247, times 0.05 gives
        // 12.35. For 1234 in steps of fifty: 24.68 + 0.5 = 25.18, cut to 25, gives 1250.
        const double magnitude = std::trunc(std::fabs(a) * s.per + 0.5) * s.step;
        r = a < 0 ? -magnitude : magnitude;
    }
    // The largest double has 309 digits before the point, so sign, point and two decimals still
    // fit.
    char text[400];
    std::snprintf(text, sizeof(text), s.pattern, r);
    std::string out(text);
    // An amount that rounds to nothing is written without a sign.
    if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

int TEuroOperator::Compute()
{
    // The input amount and its currency; a currency without a usable rate
    // (0, negative, not a number) cannot convert and counts as missing.
    if (InVars.empty() || !InVars[0])
        return EuroMissingEntry;
    TVar* input = InVars[0];
    const TEuroCurrency* from = FindEuroCurrency(InCurrency);
    if (!from || !IsUsableRate(from->Rate))
        return EuroMissingEntry;

    // The amount in the common base.
    const double base = input->GetNumericValue() / from->Rate;
    // A finite amount divided by a very small rate can still overflow, so the result is tested
    // again here and after the multiplication below.
    if (!std::isfinite(base))
        return EuroMissingEntry;

    // Each target currency in turn; the first failure stops the loop and
    // leaves later outputs as they were.
    for (const auto& entry : Currencies) {
        const TEuroCurrency* to = FindEuroCurrency(entry->Name);
        if (!entry->Output || !to || !IsUsableRate(to->Rate))
            return EuroMissingEntry;
        // With rates 2 and 3, an input of 10 gives a base of 5 and an amount of 15. The base
        // itself is not rounded, so rounding happens once per output.
        const double a = base * to->Rate;
        if (!std::isfinite(a))
            return EuroMissingEntry;
        TLumoContents text(FormatAmount(a, Rounding));
        if (int code = GiveOutput(entry->Output, text, true))
            return code;
    }
    return 0;
}

void TEuroOperator::SaveCurrencyData(TIO& io) const
{
    io.WriteString("InCurrency", InCurrency);
    io.WriteInt("nCurrencies", int32_t(Currencies.size()));
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    if (profile)
        profile->StartCounter(CurrencyKeysPerItem);
    if (xml)
        xml->Createtag("CurrencyData");
    for (const auto& entry : Currencies) {
        io.WriteString("OutCurrency", entry->Name);
        // The ID of the live output goes first, since it may have changed after the entry was
        // read; the stored ID serves only an entry without an output.
        io.WriteInt("VarID", entry->Output ? entry->Output->ID : entry->VariableID);
    }
    if (xml)
        xml->CloseCurrentTag();
    if (profile)
        profile->StopCounter();
    io.WriteInt("Rounding", Rounding);
}

void TEuroOperator::LoadCurrencyData(TIO& io)
{
    InCurrency = io.ReadString();
    const int32_t count = io.ReadInt();
    if (count < 0)
        throw TXIO("currency conversion record: negative number of currencies");
    Currencies.clear();
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(CurrencyKeysPerItem);
    try {
        // Each entry is read before it is kept, so a count larger than the
        // record ends in the stream's own error, not in a large allocation.
        for (int32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<TEuroVar>();
            entry->Name = io.ReadString();
            if (const TEuroCurrency* c = FindEuroCurrency(entry->Name))
                entry->Symbol = c->Symbol;
            // Name and ID are both read before the entry can be dropped, so the stream stays in
            // step and Rounding is still found after the last entry.
            entry->VariableID = io.ReadInt();
            entry->Output = FindVarById(OutVars, entry->VariableID);
            if (entry->Output)
                Currencies.push_back(std::move(entry));
        }
    } catch (...) {
        // The numbering of keys has to end on the failing path too, or the profile would go on
        // counting for whatever is read from it next.
        if (profile)
            profile->StopCounter();
        Currencies.clear();
        throw;
    }
    if (profile)
        profile->StopCounter();
    Rounding = io.ReadInt();
}

// The copy gets variables of its own, so a later change to the original's variables does not reach
// into it. Each new variable goes into both the copy's list and the caller's list.
void TEuroOperator::CloneCurrencyDataInto(TEuroOperator& copy, TVars& list) const
{
    copy.InCurrency = InCurrency;
    copy.Rounding = Rounding;
    for (TVar* in : InVars) {
        TVar* v = in->Clone();
        copy.InVars.Add(v);
        list.Add(v);
    }
    copy.Currencies.clear();
    for (const auto& entry : Currencies) {
        // The copied entry still points at the original's output until the clone replaces it
        // below.
        auto copied = std::make_unique<TEuroVar>(*entry);
        if (entry->Output) {
            TVar* v = entry->Output->Clone();
            copied->Output = v;
            list.Add(v);
            copy.OutVars.Add(v);
        }
        copy.Currencies.push_back(std::move(copied));
    }
}

void TEuroOperator::CopyCurrencyDataFrom(const TEuroOperator& other)
{
    InCurrency = other.InCurrency;
    Rounding = other.Rounding;
    TVars& variables = Label->GetVariables();
    for (const auto& entry : other.Currencies) {
        auto copied = std::make_unique<TEuroVar>(*entry);
        // Drops the pointer to the other function's variable, which must not be shared between the
        // two functions.
        copied->Output = nullptr;
        if (entry->Output) {
            TVar* v = entry->Output->Clone();
            v->Label = Label;
            // The ID and the name are settled before the variable joins the list, so neither
            // search can meet the variable itself.
            v->ID = FirstFreeVarId(variables, 0);
            // A name the label has already, whole (names alike in 8-bit
            // form are two names), gets a number.
            const TLumoContents name = entry->Output->WholeLongName();
            // The number is put after the original name each time, not after the last try: with
            // "Price" and "Price1" taken, the result is "Price2".
            v->SetWholeLongName(name);
            for (int n = 1; FindVarByWholeName(variables, v->WholeLongName(), -1, {.eightBitAlone = false}); ++n)
                v->SetWholeLongName(name + TLumoContents(std::to_string(n)));
            variables.Add(v);
            OutVars.Add(v);
            copied->Output = v;
            // Keeps the stored ID in line with the new variable; the value copied from the other
            // entry belongs to that function's output.
            copied->VariableID = v->ID;
        }
        Currencies.push_back(std::move(copied));
    }
}

void TEuroOperator::SaveReferences()
{
    for (const auto& entry : Currencies)
        entry->SavedName = ReferenceName(entry->Output);
    // Marks the kept names as current, which RestoreReferences requires before it touches an
    // output pointer.
    ReferencesSaved = true;
}

void TEuroOperator::RestoreReferences()
{
    if (!ReferencesSaved)
        return;
    for (const auto& entry : Currencies)
        entry->Output = FindReferencedVar(OutVars, entry->SavedName);
    // Kept names serve one restore only; a second call without a new SaveReferences changes
    // nothing.
    ReferencesSaved = false;
}
