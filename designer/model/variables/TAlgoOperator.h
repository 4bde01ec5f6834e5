// The check-digit function (kind 6): appends the check characters of a
// named algorithm of the check-digit library (the program's one TAlgo) to
// the value of one input variable.
#pragma once

#include "designer/model/variables/TOperator.h"

#include <string>

class TAlgoOperator : public TOperator {
public:
    TAlgoOperator(TLabelContext& label, int32_t id);
    explicit TAlgoOperator(const TOperator& bare);
    // A new function; with create set, its output variable "DigAlgo" is made
    // and appended to list (no output when it cannot be made).
    TAlgoOperator(TLabelContext& label, int32_t id, TVars& list, bool create);

    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    // 1164 when the library does not know AlgoName.
    int Compute() override;
    void CopyFrom(const TOperator& other) override;
    // Output length: the input's total length + the algorithm's check length
    // (1 for an unknown name).
    void UpdateOutputs() override;
    // Adds "FuncAlgoName=<AlgoName>\r\n" to the base text.
    int GetDescriptionText(char* buffer, unsigned size, bool prefix) override;

    std::string AlgoName;
};
