// The date addition function (kind 7): moves the date of one input variable
// by days, months and years, each a constant or the value of a further
// input, and gives the new date to the output in the output's picture.
#pragma once

#include "designer/model/variables/TDatePicture.h"
#include "designer/model/variables/TOperator.h"

#include <string>

class TDateAddOperator : public TOperator {
public:
    TDateAddOperator(TLabelContext& label, int32_t id);
    explicit TDateAddOperator(const TOperator& bare);
    // A new function; with create set, its output variable "DateAddition"
    // is made (date format 6, input picture "MM/DD/YY", default date output
    // picture) and appended to list (no output when it cannot be made).
    TDateAddOperator(TLabelContext& label, int32_t id, TVars& list, bool create);

    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    int Compute() override;
    void ReplaceVariable(TVar* oldVar, TVar* newVar) override;
    void CopyFrom(const TOperator& other) override;
    // The output takes the input's length and input-picture text.
    void UpdateOutputs() override;
    void SaveReferences() override;
    void RestoreReferences() override;

    bool bVarDay = false;
    bool bVarMonth = false;
    bool bVarYear = false;
    int32_t Days = 0;
    int32_t Months = 0;
    int32_t Years = 0;
    TVar* DayVar = nullptr;
    TVar* MonthVar = nullptr;
    TVar* YearVar = nullptr;
    TVar* InVar = nullptr; // the date variable
    TLumoContents SavedDayName;
    TLumoContents SavedMonthName;
    TLumoContents SavedYearName;
    TLumoContents SavedInName;

private:
    // A count: the variable's value when the flag is set (false when the
    // variable is missing), else the constant.
    bool CountOf(bool fromVar, TVar* var, int32_t constant, int32_t& count) const;

    // The picture that reads and steps the date. Kept from one computation
    // to the next, so that its picture text is worked out once and not for
    // every printed label.
    TDatePicture stepPicture_{std::string()};
};
