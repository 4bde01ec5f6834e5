// The concatenation function (kind 1): joins the texts of its input
// variables, in the order of VarIDs, with a separator between them, within
// the output variable's total length.
#pragma once

#include "designer/model/variables/TOperator.h"

#include <array>
#include <cstdint>
#include <string>

class TConcOperator : public TOperator {
public:
    static constexpr int MaxVariables = 512;
    // Longest separator text stored with the function, with its terminator.
    static constexpr int MaxSeparatorLength = 5;

    // An empty concatenation (no output).
    TConcOperator(TLabelContext& label, int32_t id);
    // The kind's object for a bare function read by the list reader.
    explicit TConcOperator(const TOperator& bare);
    // A new function; with create set, its output variable "Concatenate" is
    // made and appended to list (TXOwl 32761 when it cannot be made).
    TConcOperator(TLabelContext& label, int32_t id, TVars& list, bool create);

    TOperator* Clone(TVars& list) override;
    bool Load(TIO& io, TVars& list) override;
    bool Save(TIO& io) override;
    int Compute() override;
    void CopyFrom(const TOperator& other) override;
    void UpdateOutputs() override;
    void SaveReferences() override;
    // Entries whose saved position no longer names an input are left without
    // a variable (ID 0) and reported with a 1065 detail; they never fall
    // back to another input.
    void RestoreReferences() override;
    bool IsPrinterEvaluated() override;

    // The separator as stored: characters and escapes (see DecodeSeparator).
    std::string Separator;
    // Number of entries of VarIDs (0..512).
    int32_t nVariables = 0;
    // The input variables' IDs in the order of concatenation.
    std::array<int32_t, MaxVariables> VarIDs{};
    // Per entry, the 0-based position of its variable among the inputs, kept
    // by SaveReferences (-1: the variable was not among them).
    std::array<int32_t, MaxVariables> Positions{};

private:
    int Entries() const;
};

// The number of characters a separator text stands for: exactly as many as
// DecodeSeparator writes for it, so no decoded character is lost ("#9-" is
// a tab and '-', two characters).
int SeparatorLength(const char* text);
// Writes the characters a separator text stands for, at most max of them,
// and a terminating zero (out holds max + 1 characters): a character other
// than '#' stands for itself; "##" and a '#' at the end for '#'; '#' and a
// hexadecimal digit for the character of that code, or of that digit and the
// next when it is a hexadecimal digit too ("#0D#0A" is CR LF, "#9" a tab);
// '#' and any other character for that character. Answers the number of
// characters written.
int DecodeSeparator(const char* text, char* out, int max);
