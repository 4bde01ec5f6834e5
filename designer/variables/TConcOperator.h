// The concatenation function (kind 1): joins the texts of its input
// variables, in the order of VarIDs, with a separator between them.
//
// What the variables read of it: the separator and the order of the inputs.
#pragma once

#include "designer/variables/TOperator.h"

#include <array>
#include <cstdint>
#include <string>

class TConcOperator : public TOperator {
public:
    static constexpr int MaxVariables = 512;
    // Longest separator text stored with the function.
    static constexpr int MaxSeparatorLength = 5;

    TConcOperator(TLabel& label, int32_t id);

    // The separator as stored: characters and escapes (see DecodeSeparator).
    std::string Separator;
    // Number of entries of VarIDs (0..512).
    int32_t nVariables = 0;
    // The input variables' IDs in the order of concatenation.
    std::array<int32_t, MaxVariables> VarIDs{};
};

// The number of characters a separator text stands for: one per character,
// per "##" and per '#' at the end; after '#' and a character one more
// character, when there is one, is passed over with them.
int SeparatorLength(const char* text);
// Writes the characters a separator text stands for, at most max of them,
// and a terminating zero (out holds max + 1 characters): a character other
// than '#' stands for itself; "##" and a '#' at the end for '#'; '#' and a
// character c for the character with the hexadecimal code of c, or of c and
// the next character when that one is a hexadecimal digit too ("#0D#0A" is
// CR LF, "#9" a tab). Answers the number of characters written.
int DecodeSeparator(const char* text, char* out, int max);
