// Functions of a label: rules that compute output variables from input
// variables (concatenation, substring, linear function, check digit, date
// addition, GS1-128 data, currency conversion).
//
// This is the part of the function base that the variables call: the kind,
// the input and output lists and the operations a variable asks its source
// and consumer functions. The kinds derive from it.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "designer/variables/TVar.h"

#include <cstdint>
#include <vector>

class TLabel;

// Kind codes of functions.
constexpr int32_t OperatorConcatenation = 1;
constexpr int32_t OperatorSubset = 2;
constexpr int32_t OperatorLinear = 3;
constexpr int32_t OperatorGs1128 = 5;
constexpr int32_t OperatorCheckDigit = 6;
constexpr int32_t OperatorDateAddition = 7;
constexpr int32_t OperatorCurrency = 8;
constexpr int32_t OperatorGs1128Variant = 10;

class TOperator {
public:
    // ID as given, kind 0, empty lists (that own no variable).
    TOperator(TLabel& label, int32_t id);
    TOperator(const TOperator&) = delete;
    TOperator& operator=(const TOperator&) = delete;
    // Empties both lists; the variables stay.
    virtual ~TOperator();

    // Computes the outputs from the inputs; an error code, 0 on success.
    virtual int Compute();
    // True when every input keeps the same value for every label of a job.
    virtual bool AreInputsValid();
    // Fills text with the text of output variable id when the kind builds
    // its output texts on demand; false when it does not.
    virtual bool GetOutputValue(int32_t id, TLumoContents& text);
    // True when the label's printer computes the function itself.
    virtual bool IsPrinterEvaluated();
    // The hook a variable calls on every function of its label
    // (TVar::NotifyConsumerHook); 0.
    virtual int VariableHook(TLabel* label, int32_t arg, TVar* variable);

    // True when an output variable is used (TVar::IsUsed with the flag).
    bool IsOutputUsed(bool anyConsumer);

    TLabel* GetLabel() const { return Label; }

    // ------------------------------------------------------------ fields
    int32_t ID = 0;
    int32_t OperatorKind = 0;
    TLabel* Label = nullptr;
    // Input and output variables in order; the lists own none of them.
    TVars InVars{nullptr, false};
    TVars OutVars{nullptr, false};
};

// A list of functions; it deletes none of them.
class TOperators : public std::vector<TOperator*> {
public:
    TOperators() = default;
    explicit TOperators(void* owner) : Owner(owner) {}

    bool Contains(const TOperator* op) const;
    // Takes op out of the list (op stays).
    void Detach(const TOperator* op);

    // The label, or the holder of a snapshot or of clipboard data.
    void* Owner = nullptr;
};
