// The currency conversion function (kind 8): reads an amount in one
// currency from its input variable and writes it, converted into each of
// several other currencies, to one output variable per currency, rounded to
// a chosen step.
//
// The currencies and their rates are the program's currency list read from
// EURO.DEF at start-up (EuroCurrencies): each rate is the currency's value
// per unit of the common base, so an amount is divided by the rate of its
// own currency and multiplied by the rate of the target. The currency setup
// of the text wizard makes the function and its output variables.
#pragma once

#include "designer/model/variables/TOperator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIO;

// Rounding steps of the converted amounts (TEuroOperator::Rounding); any
// other value rounds like EuroRoundCent.
constexpr int32_t EuroRoundCent = 0;        // 0.01
constexpr int32_t EuroRoundFiveCents = 1;   // 0.05
constexpr int32_t EuroRoundTenCents = 2;    // 0.10
constexpr int32_t EuroRoundQuarter = 3;     // 0.25
constexpr int32_t EuroRoundHalf = 4;        // 0.50
constexpr int32_t EuroRoundUnit = 5;        // 1
constexpr int32_t EuroRoundFive = 6;        // 5
constexpr int32_t EuroRoundTen = 7;         // 10
constexpr int32_t EuroRoundFifty = 8;       // 50
constexpr int32_t EuroRoundHundred = 9;     // 100

// Result of Compute when a variable or currency it needs is missing, or a
// currency has no usable rate.
constexpr int EuroMissingEntry = OperatorMissingVariable;

// One target currency of a conversion.
class TEuroVar {
public:
    TEuroVar() = default;
    // Copies name, symbol, output and variable ID; the saved name stays empty.
    TEuroVar(const TEuroVar& other);
    TEuroVar& operator=(const TEuroVar& other);

    // The currency's name in the currency list.
    std::string Name;
    // The currency's symbol, copied from the currency list when read.
    std::string Symbol;
    // The output variable that receives this currency's amount (one of the
    // function's outputs); not owned.
    TVar* Output = nullptr;
    // The output's ID as stored; -1 for a new entry.
    int32_t VariableID = -1;
    // The output's long name, kept by SaveReferences.
    TLumoContents SavedName;
};

class TEuroOperator : public TOperator {
public:
    // A new function: kind 8, no currencies, Rounding 0, no output variable.
    TEuroOperator(TLabelContext& label, int32_t id);
    // The function list reader's object for a bare function just read:
    // the common fields copied, kind 8, no currencies, Rounding 0.
    explicit TEuroOperator(const TOperator& bare);
    ~TEuroOperator() override;

    // The common record, then the currency data (SaveCurrencyData).
    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    // A full copy for undo snapshots: see CloneCurrencyDataInto.
    TOperator* Clone(TVars& list) override;
    // The common copy, then CopyCurrencyDataFrom when other is of this kind.
    void CopyFrom(const TOperator& other) override;
    // Converts the input's amount into every target currency (see the .cpp).
    int Compute() override;

    // The kind's part of the function record, which follows the common part:
    // "InCurrency", "nCurrencies", per currency "OutCurrency" and "VarID"
    // (numbered keys with 2 keys per item in the text form, element
    // "CurrencyData" in the XML form), then "Rounding".
    void SaveCurrencyData(TIO& io) const;
    // Reads what SaveCurrencyData wrote. Each entry takes its symbol from the
    // currency list and its output from the function's outputs by the stored
    // ID; an entry whose output is not among them is dropped. Throws TXIO
    // when the record is damaged (a negative count or one larger than the
    // stream can hold); the entries are then left empty.
    void LoadCurrencyData(TIO& io);

    // The kind's part of Clone: InCurrency, Rounding and every entry into
    // copy; each entry's output cloned, used as the copied entry's output and
    // appended to list and to the copy's outputs. The inputs are cloned and
    // appended to the copy's inputs and to list too.
    void CloneCurrencyDataInto(TEuroOperator& copy, TVars& list) const;
    // The kind's part of CopyFrom: InCurrency, Rounding and every entry of
    // other, each with a new output variable of this function's label that
    // takes every setting of the other entry's output, the first free ID
    // and its long name (followed by 1, 2 ... when the label has a variable
    // of that name already); the new variables are appended to the label's
    // variables and to the outputs.
    void CopyCurrencyDataFrom(const TEuroOperator& other);

    // Keeps the long name of each entry's output.
    void SaveReferences() override;
    // Finds each entry's output again among the outputs by the kept name
    // (none for an empty name); only after SaveReferences.
    void RestoreReferences() override;

    // The text of a converted amount a under a rounding code: a rounded to
    // the code's step (halves away from zero, the same for negative amounts
    // as for positive ones), written with a point and the step's number of
    // decimals ("12.35", "15.00", "20"). Never "-0".
    static std::string FormatAmount(double a, int32_t rounding);

    // ------------------------------------------------------------ fields
    std::string InCurrency;
    std::vector<std::unique_ptr<TEuroVar>> Currencies;
    int32_t Rounding = EuroRoundCent;
};

// Makes the function list reader build TEuroOperator for records of kind 8
// (also done once when the program starts).
void RegisterEuroOperator();

// The currency of the program's currency list with this exact name, or null.
const struct TEuroCurrency* FindEuroCurrency(const std::string& name);
