// One entry of a label's undo ring: copies of the objects an editing step
// was about to change, add or remove, with the variables and functions that
// removed objects took with them and the ids of the objects selected before
// the step. Applying an entry changes the label and turns the entry into its
// own inverse, so that applying it again redoes the step (TLabelUndo.cpp).
#pragma once

#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TLabel;
class TObject;

// What a step did, and therefore what applying its entry does.
constexpr int UndoIdSnapshot = 1; // the selected ids only; never an entry
constexpr int UndoCreate = 2;     // objects were added: applying removes them (becomes UndoDelete)
constexpr int UndoDelete = 3;     // objects were removed: applying adds copies back (becomes UndoCreate)
constexpr int UndoModify = 4;     // objects were changed: applying swaps them with the copies
constexpr int UndoKeyMove = 5;    // moved with the keys: swaps and selects the saved ids (becomes 6)
constexpr int UndoKeyMoveBack = 6; // swaps and selects the restored objects (becomes 5)

// A snapshot holding a picture whose packed DIB is larger than this is not
// recorded.
constexpr size_t UndoPictureLimit = 0xA00000;

class TUndoData {
public:
    TUndoData(TLabel* label, int kind);
    // Deletes the objects, the functions and the variables of the entry.
    ~TUndoData();
    TUndoData(const TUndoData&) = delete;
    TUndoData& operator=(const TUndoData&) = delete;

    int Kind;
    // The entry's objects (owned). They refer to their variable and group
    // by VarId and GroupId only: their Var and Group pointers are null.
    std::vector<TObject*> Objects;
    // Copies of the variables that removed objects were bound to (owned).
    TVars Variables;
    // Copies of the functions that produced such variables (owned); their
    // inputs and outputs are in Variables.
    TOperators Functions;
    // The ids of the objects selected before the step.
    std::vector<int32_t> SavedIds;
};
