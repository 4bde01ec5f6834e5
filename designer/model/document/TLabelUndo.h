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

// Names of the steps, as string ids of the language module: the Edit menu
// reads "Undo <name>" and "Redo <name>". A step recorded without a name is
// named by its kind.
constexpr int UndoMenuNamed = 7960;   // "&Undo %s\tCtrl+Z"
constexpr int RedoMenuNamed = 7961;   // "&Redo %s\tCtrl+Y"
constexpr int UndoMenuPlain = 7962;   // "&Undo\tCtrl+Z": nothing to undo
constexpr int RedoMenuPlain = 7963;   // "&Redo\tCtrl+Y": nothing to redo
constexpr int UndoActionNew = 7964;
constexpr int UndoActionDelete = 7965;
constexpr int UndoActionChange = 7966;
constexpr int UndoActionMove = 7967;
constexpr int UndoActionResize = 7968;
constexpr int UndoActionPaste = 7969;
constexpr int UndoActionRotate = 7970;
constexpr int UndoActionAlign = 7971;
constexpr int UndoActionGroup = 7972;
constexpr int UndoActionUngroup = 7973;
constexpr int UndoActionColour = 7974;
constexpr int UndoActionFormat = 7975;
constexpr int UndoActionTyping = 7976;
constexpr int UndoActionTurn = 7977;
constexpr int UndoActionProperties = 7978;

// The name of a step recorded without one: by what it did.
int UndoActionOfKind(int kind);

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
    // The step's name (a string id, UndoAction...); kept while the entry
    // turns into its inverse, so that Redo names the step Undo named.
    int Action = 0;
};
