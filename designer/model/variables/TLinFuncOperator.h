// The linear function (kind 3): y = A * x + B, or y = x / A + B when
// inverse, from the numeric value of one input; A and B are constants or
// the values of further input variables.
#pragma once

#include "designer/model/variables/TOperator.h"

#include <string>

class TLinFuncOperator : public TOperator {
public:
    TLinFuncOperator(TLabelContext& label, int32_t id);
    explicit TLinFuncOperator(const TOperator& bare);
    // A new function; with create set, its output variable "LinearF" is made
    // and appended to list (no output when it cannot be made).
    TLinFuncOperator(TLabelContext& label, int32_t id, TVars& list, bool create);

    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    int Compute() override;
    void ReplaceVariable(TVar* oldVar, TVar* newVar) override;
    void CopyFrom(const TOperator& other) override;
    void SaveReferences() override;
    void RestoreReferences() override;

    std::string AConst; // constant A as decimal text
    std::string BConst; // constant B as decimal text
    bool bVarA = false;
    bool bVarB = false;
    TVar* AVar = nullptr;  // one of the inputs
    TVar* BVar = nullptr;  // one of the inputs
    TVar* InVar = nullptr; // the variable x, one of the inputs
    TLumoContents SavedAName;
    TLumoContents SavedBName;
    TLumoContents SavedInName;
    bool Inverse = false;
};
