// The substring function (kind 2): a part of one input value, taken by
// position or as a field of a delimited line.
#pragma once

#include "designer/model/variables/TOperator.h"

class TSubsetOperator : public TOperator {
public:
    TSubsetOperator(TLabelContext& label, int32_t id);
    explicit TSubsetOperator(const TOperator& bare);
    // A new function; with create set, its output variable "Subset" is made
    // and appended to list (no output when it cannot be made).
    TSubsetOperator(TLabelContext& label, int32_t id, TVars& list, bool create);

    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    int Compute() override;
    void CopyFrom(const TOperator& other) override;
    void UpdateOutputs() override;

    int32_t Offset = 0;      // first character taken, from 0
    int32_t Length = 10;     // number of characters taken
    bool Delimited = false;  // take a field of a delimited line instead
    char Delimiter = '"';    // quote character of the line
    char Separator = ',';    // field separator of the line
    int32_t FieldNumber = 1; // field taken, from 1

private:
    void SetDefaults();
};
