/*
 * Gives the neutral answers of a function whose kind overrides nothing, and answers questions
 * about inputs and outputs by asking the variables in its two lists.
 */
#include "designer/variables/TOperator.h"

#include <algorithm>

TOperator::TOperator(TLabel& label, int32_t id) : ID(id), Label(&label)
{
}

TOperator::~TOperator()
{
    InVars.Clear();
    OutVars.Clear();
}

int TOperator::Compute()
{
    return 0;
}

bool TOperator::AreInputsValid()
{
    for (TVar* in : InVars)
        if (!in->IsFixedForJob())
            return false;
    // A function without inputs counts as valid.
    return true;
}

bool TOperator::GetOutputValue(int32_t, TLumoContents&)
{
    return false;
}

bool TOperator::IsPrinterEvaluated()
{
    return false;
}

int TOperator::VariableHook(TLabel*, int32_t, TVar*)
{
    return 0;
}

bool TOperator::IsOutputUsed(bool anyConsumer)
{
    for (TVar* out : OutVars)
        if (out->IsUsed(anyConsumer))
            return true;
    return false;
}

bool TOperators::Contains(const TOperator* op) const
{
    return std::find(begin(), end(), op) != end();
}

void TOperators::Detach(const TOperator* op)
{
    // Takes out every occurrence of op; one that is not listed changes nothing.
    erase(std::remove(begin(), end(), op), end());
}
