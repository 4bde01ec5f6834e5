// The GS1-128 function (kind 5, and its variant code 10): builds the data of
// a GS1-128 barcode from a list of elements, each an application identifier
// of the identifier table (TAppID) with a variable giving its value.
//
// It has two outputs: EAN, the data for the barcode engine with the FNC1
// marker where GS1 needs one, and TextEAN, the human-readable line with
// each identifier between separators ("(01)12345678901231(10)ABC"). Every
// value is checked against its identifier's rules before anything is built.
// Consecutive elements that are parts of one group (identifier entered in
// parts) are joined into one element of the group's main entry.
#pragma once

#include "designer/model/variables/TOperator.h"

#include <array>
#include <cstdint>
#include <string>

class TAppID;
class TIO;

// The FNC1 marker in the EAN text, as the barcode engine takes it.
constexpr char Gs1Fnc1Marker = char(0xBC);

// Results of Compute and ValidateElement.
constexpr int Gs1MissingEntry = OperatorMissingVariable;  // an output, a variable or an identifier entry is missing
constexpr int Gs1BadCheckDigit = 1100;  // a value of full length whose check digit is wrong
constexpr int Gs1BadValue = 1580;       // a value breaks its identifier's rules

// Error detail codes added by the function.
constexpr int32_t Gs1DetailCheckTable = 1331;   // check the identifier table
constexpr int32_t Gs1DetailNoEntry = 1332;      // no entry for the element
constexpr int32_t Gs1DetailWrongLength = 1579;  // wrong length for the identifier
constexpr int32_t Gs1DetailIdentifier = 7609;   // "AppDesc=" and the entry's description
constexpr int32_t Gs1DetailDigitsOnly = 1159;   // the value must be digits only

class TEan128Operator : public TOperator {
public:
    static constexpr int MaxVariables = 512;

    // A new function: no elements, separators '(' and ')'. With
    // createOutputs the two outputs are made (function outputs of length 10
    // with no lifetime, the first free IDs of list): EAN named "EAN" (made
    // unique in list) with character-set format 2006, and TextEAN named
    // "TextEAN" (made unique); both are appended to the outputs and to list.
    // Without it the function has no outputs.
    TEan128Operator(TLabelContext& label, int32_t id, TVars& list, bool createOutputs);
    // The function list reader's object for a bare function just read: the
    // common fields copied (the stored kind, 5 or 10, is kept), no elements,
    // no outputs, separators '(' and ')'.
    explicit TEan128Operator(const TOperator& bare);

    // The common record, then the element data (SaveElementData).
    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    // A full copy for undo snapshots: see CloneElementDataInto.
    TOperator* Clone(TVars& list) override;
    // The common copy, then CopyElementDataFrom when other is of this kind.
    void CopyFrom(const TOperator& other) override;

    // Builds both outputs from the elements (see the .cpp); 0, or 1065,
    // 1580, 1100, or an output's own refusal code.
    int Compute() override;
    // The display text of output id, built from the inputs' display values
    // without checking them; true (out untouched when id is neither output
    // or an output is missing).
    bool GetOutputValue(int32_t id, TLumoContents& out) override;
    // Sets the outputs' lengths to the longest text the elements can give.
    void UpdateOutputs() override;
    // Keeps the position in the inputs of each element's variable (-1 when
    // it is not among them) and the long names of the two outputs.
    void SaveReferences() override;
    // After SaveReferences: each element takes the ID of the input at its
    // kept position, the outputs are found again by their kept names. An
    // element whose position no longer exists is left without a variable
    // (VariableID -1), is counted in UnresolvedReferences and reported in
    // the error details (1065); computing then stops at it.
    void RestoreReferences() override;

    // Appends one element to out: in human form the left separator, the
    // identifier text (and the multiplier when the entry uses one), the
    // right separator and the value; in data form the identifier, the value
    // and an FNC1 marker after a value of variable length (or of fixed
    // length when the entry asks for one). A fixed-length value with a check
    // digit gets the digit appended when it is one short ('*' when it is not
    // all digits); a full-length value whose digit is wrong gives false.
    bool AppendElement(TLumoContents& out, const TAppID& entry, const TLumoContents& value, int32_t multiplier,
                       bool human) const;
    // Checks one value against its entry: 0, or 1580 after adding details.
    // Nothing is checked while function definitions go to the printer.
    int ValidateElement(TLabelContext* label, const TAppID& entry, const TLumoContents& value, TVar* variable,
                        int32_t multiplier) const;

    // The kind's part of the function record, after the common part:
    // "LeftSeparator", "RightSeparator", "nVariables", per element
    // "VariableID", "AppID", "Multiplier" (sub-stream 10), "AutoCalcs"
    // (sub-stream 46) (numbered keys with 3 keys per item in the text form,
    // element "VariableData" in the XML form), then "OutGenID" and
    // "OutHumanID".
    void SaveElementData(TIO& io) const;
    // Reads what SaveElementData wrote; the outputs are found among the
    // function's outputs. Throws TXIO on a damaged record (more than 512 or
    // fewer than 0 elements) and leaves the function without elements.
    void LoadElementData(TIO& io);
    // The kind's part of Clone: count, separators and the element arrays
    // into copy; inputs and outputs cloned, appended to the copy's lists and
    // to list; the clones of the outputs become the copy's EAN and TextEAN.
    void CloneElementDataInto(TEan128Operator& copy, TVars& list) const;
    // The kind's part of CopyFrom: count, separators and per element
    // VariableID, AppID, Multiplier and AutoCalcs.
    void CopyElementDataFrom(const TEan128Operator& other);

    // ------------------------------------------------------------ fields
    int32_t nVariables = 0;
    char LeftSeparator = '(';
    char RightSeparator = ')';
    std::array<int32_t, MaxVariables> VariableID{};
    std::array<int32_t, MaxVariables> AppID{};
    std::array<int32_t, MaxVariables> Multiplier{};
    std::array<bool, MaxVariables> AutoCalcs{};
    TVar* EAN = nullptr;
    TVar* TextEAN = nullptr;
    TLumoContents SavedEANName;
    TLumoContents SavedTextEANName;
    std::array<int32_t, MaxVariables> Positions{};
    // Elements that the last RestoreReferences left without a variable.
    int32_t UnresolvedReferences = 0;

private:
    // Builds the human or data text from display values, as far as the
    // variables and entries are there.
    void BuildDisplayText(TLumoContents& out, bool human);
    // Set while the display text is built, so that a function whose inputs
    // lead back to its own outputs does not build without end.
    bool building_ = false;
};

// Makes the function list reader build TEan128Operator for records of kinds
// 5 and 10 (also done once when the program starts).
void RegisterEan128Operator();
