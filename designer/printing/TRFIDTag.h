// The RFID tag data of a label: the data fields written into the tag, each
// of which may take its value from a variable.
#pragma once

#include <cstdint>
#include <vector>

class TLabel;
class TObject;
class TVar;

class TRFIDTag {
public:
    TRFIDTag() = default;

    // True when a data field of the tag is linked to the variable (a
    // variable with the same ID).
    bool IsVariableUsed(const TVar* var) const;

    // Rechecks which objects take their data from the label's RFID tag
    // (data source 450) and keeps the label's RFID-objects-present flag: set
    // when one of the label's objects, or the object given (one about to
    // join the label), does. Answers whether the flag changed.
    static bool RecheckRfidObjects(TLabel& label, const TObject* object);

    // The IDs of the variables the data fields are linked to.
    std::vector<int32_t> LinkedVariableIds;
};
