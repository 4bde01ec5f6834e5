// The RFID tag data of a label: the data fields written into the tag, each
// of which may take its value from a variable.
#pragma once

#include <cstdint>
#include <vector>

class TVar;

class TRFIDTag {
public:
    TRFIDTag() = default;

    // True when a data field of the tag is linked to the variable (a
    // variable with the same ID).
    bool IsVariableUsed(const TVar* var) const;

    // The IDs of the variables the data fields are linked to.
    std::vector<int32_t> LinkedVariableIds;
};
