// Functions of a label: rules that compute output variables from input
// variables (concatenation, substring, linear function, check digit, date
// addition, GS1-128 data, currency conversion).
//
// TOperator holds what every kind shares: identifier, kind, name, the input
// and output lists, the evaluation level and the quantity counter, the
// function record in the label stream, the common compute steps and the
// hooks that variables and the production run call. The kinds derive from
// it. TOperators is a list of functions that deletes none of them.
//
// The function list block (SaveOperatorList / LoadOperatorList) writes and
// reads a label's functions kind by kind; the class that reads a record is
// chosen by its list through a factory table (see RegisterOperatorFactory).
#pragma once

#include "components/lgood/TLumoContents.h"
#include "designer/model/variables/TVar.h"

#include <cstdint>
#include <string>
#include <vector>

class TIO;
class TLabelContext;

// Kind codes of functions.
constexpr int32_t OperatorConcatenation = 1;
constexpr int32_t OperatorSubset = 2;
constexpr int32_t OperatorLinear = 3;
constexpr int32_t OperatorReserved = 4;
constexpr int32_t OperatorGs1128 = 5;
constexpr int32_t OperatorCheckDigit = 6;
constexpr int32_t OperatorDateAddition = 7;
constexpr int32_t OperatorCurrency = 8;
constexpr int32_t OperatorExternal = 9;
constexpr int32_t OperatorGs1128Variant = 10;

// Result codes of functions (message numbers of the language module).
constexpr int OperatorMissingVariable = 1065;  // a required variable or lookup entry is missing
constexpr int OperatorDivideByZero = 1262;     // inverse linear function with A = 0
constexpr int OperatorUnknownAlgorithm = 1164; // the check-digit library does not know the name
constexpr int OperatorUnreadableList = 1514;   // the label holds a function list this program cannot read
constexpr int OperatorOutOfMemory = 32761;

// Longest function name (without the terminator).
constexpr int OperatorNameLimit = 1024;

// Sub-streams of the function records and the list block.
constexpr int OperatorDescriptionStream = 34;
constexpr int OperatorCurrencyListStream = 5;
constexpr int OperatorExternalListStream = 10;

// Counter numbers of the repeated keys of the text form. The text stream
// keys counted items by the counter's number and the item's index only, so
// every repeated list that can share a section with another takes a number
// of its own: input IDs use 1 (one key per item), output IDs 11, the
// concatenation's entries 21. The currency (2 keys per item) and GS1-128
// (3 keys per item) entries use their own numbers 2 and 3.
constexpr int OperatorInVarCounter = 1;
constexpr int OperatorOutVarCounter = 11;
constexpr int OperatorConcEntryCounter = 21;

class TOperator {
public:
    // ID as given, kind 0, empty name and description, empty lists (that own
    // no variable), Quantity -1.
    TOperator(TLabelContext& label, int32_t id);
    // Copies ID, kind, name, description, owner, both lists (the same
    // variables), Quantity, BasedOnQuantity and Review; ReferencesSaved off.
    // Each kind's constructor from a bare function runs this copy.
    TOperator(const TOperator& other);
    TOperator& operator=(const TOperator&) = delete;
    // Empties both lists; the variables stay.
    virtual ~TOperator();

    // ---- the virtual operations, in order
    // A copy for the same label and ID: the base copies kind, name,
    // description, Quantity, BasedOnQuantity and Review (no variables).
    virtual TOperator* Clone(TVars& list);
    // Reads the record; IDs are resolved in list.
    virtual bool Load(TIO& io, TVars& list);
    // In the XML form the record inside element "Operator", else Save.
    virtual bool SaveTagged(TIO& io);
    virtual bool Save(TIO& io);
    // Computes the outputs from the inputs; an error code, 0 on success.
    virtual int Compute();
    virtual int ResetCounter(int start, int unused);
    virtual int StepQuantity(int labels);
    virtual int PrepareLabel();
    // Compute once per label: 0 when already evaluated.
    virtual int Evaluate();
    virtual void ReplaceVariable(TVar* oldVar, TVar* newVar);
    // True when every input keeps the same value for every label of a job.
    virtual bool AreInputsValid();
    // Fills text with the text of output variable id when the kind builds
    // its output texts on demand; false when it does not.
    virtual bool GetOutputValue(int32_t id, TLumoContents& text);
    virtual bool EqualsById(const TOperator& other) const;
    // Copies another function of the same kind (outputs are left alone).
    virtual void CopyFrom(const TOperator& other);
    // Recomputes the output variables' length settings.
    virtual void UpdateOutputs();
    // Remember and resolve again the variables the kind refers to.
    virtual void SaveReferences();
    virtual void RestoreReferences();
    // True when the label's printer computes the function itself.
    virtual bool IsPrinterEvaluated();
    // The hook a variable calls on every function of its label
    // (TVar::NotifyConsumerHook); 0.
    virtual int VariableHook(TLabelContext* label, int32_t arg, TVar* variable);
    // "FuncName=<Name>\r\n" after the buffer's text when prefix is set: 0
    // when copied, else the length needed (the buffer is left alone).
    virtual int GetDescriptionText(char* buffer, unsigned size, bool prefix);

    // ---- non-virtual
    // True when an output variable is used (TVar::IsUsed with the flag).
    bool IsOutputUsed(bool anyConsumer);
    bool HasExternallyStepped();
    // Refreshes the objects of the label bound to the variable.
    void UpdateObjects(TVar* var);

    TLabelContext* GetLabel() const { return Label; }

    // ------------------------------------------------------------ fields
    int32_t ID = 0;
    int32_t OperatorKind = 0;
    char Name[OperatorNameLimit + 1] = {};
    std::string Description;
    // The whole text of Description when a file gave it in characters that
    // the code page lacks (see LabelTexts.h).
    TLumoContents KeptDescription;
    TLumoContents WholeDescription() const;
    TLabelContext* Label = nullptr;
    // Input and output variables in order; the lists own none of them.
    TVars InVars{nullptr, false};
    TVars OutVars{nullptr, false};
    int32_t Level = -1;
    bool Evaluated = false;
    int32_t Quantity = -1;
    int32_t Counter = 0;
    bool BasedOnQuantity = false;
    bool Review = false;
    bool ReferencesSaved = false;

protected:
    // The description text's base lines.
    std::string DescriptionBase(const char* buffer, bool prefix) const;
    // Copies text into the buffer as GetDescriptionText answers.
    static int CopyDescription(const std::string& text, char* buffer, unsigned size);
    // Gives text to the output: the output's refusal code with the 1095
    // detail, or 0 with the output's Changed flag set.
    int GiveOutput(TVar* out, TLumoContents& text, bool numeric = false);
    // Adds the 1065 detail-less error: answers 1065.
    static int Missing() { return OperatorMissingVariable; }
    // A new output variable for the label, appended to outputs and list;
    // null when it cannot be made.
    TVar* CreateOutput(TVars& list, const char* defaultName);
    // The file version of the label being read or written.
    int32_t FileVersion() const;
    // The print value of a variable under the design-value switch.
    void PrintValueOf(TVar* var, TLumoContents& out);

private:
    void ReadBase(TIO& io, TVars& list);
    void WriteBase(TIO& io);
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

// ---- list helpers
TOperator* FindOperatorById(const TOperators& list, int32_t id);
// Exact name; the function whose ID is skipId is passed over.
TOperator* FindOperatorByName(const TOperators& list, const char* name, int32_t skipId);
int32_t FirstFreeOperatorId(const TOperators& list);
int32_t FirstFreeOperatorIdInLists(const TOperators& a, const TOperators& b);
void OperatorListAdd(TOperators& list, TOperator* op);
// An iterator over a function list.
struct TOperatorIter {
    const TOperators* list = nullptr;
    size_t pos = 0;
};
void OperatorIterInit(TOperatorIter& it, const TOperators& list);
TOperator* OperatorIterCurrent(const TOperatorIter& it);
// Advances and answers the function that was current.
TOperator* OperatorIterNext(TOperatorIter& it);

// ---- evaluation order
// Levels of all functions of the list: 1 + the highest level of the inputs
// (outputs of a function take that function's level, other variables 0; a
// function based on quantity counts quantityVar as an input). A function in
// a cycle stays at -1.
void ComputeOperatorLevels(TOperators& list, TVar* quantityVar = nullptr);
// Evaluates the functions level by level, in list order within a level;
// functions at level -1 are skipped. The first error code, or 0.
int EvaluateOperatorsByLevel(TOperators& list);

// ---- the function list block
// Makes the kind's object from a bare function read by the list reader.
using TOperatorFactory = TOperator* (*)(TOperator& bare);
// Sets the class that reads records of a kind; a registered factory comes
// before the built-in classes, a null one removes the registration. Kinds
// 1, 2, 3, 6 and 7 are built in, and 5, 8 and 10 when the GS1-128 and
// currency classes are part of the tree.
void RegisterOperatorFactory(int32_t kind, TOperatorFactory factory);
// The object for a bare function of a kind, or null without a class.
TOperator* MakeOperatorOfKind(int32_t kind, TOperator& bare);

// Writes the functions of list as the label's function block. stock: a
// stock file (no currency and external groups). Always true.
bool SaveOperatorList(TLabelContext& label, const TOperators& list, TIO& io, bool clipboard, bool stock = false);
// Reads a function block into list, resolving variables in vars. Answers 0,
// or 1514 when the block holds a reserved or external function (the
// functions read before stay in list). Stream errors pass to the caller.
int LoadOperatorList(TLabelContext& label, TOperators& list, TVars& vars, TIO& io, bool clipboard, bool stock = false);
