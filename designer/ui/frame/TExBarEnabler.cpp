/*
 * Passes a command's enabled and check state either to a button record or straight to the tool-bar
 * library. The constructor sets the inherited state directly, so creating an enabler reports
 * nothing.
 */
#include "designer/ui/frame/TExBarEnabler.h"

#include "designer/ui/frame/TBarsLibrary.h"

TExBarEnabler::TExBarEnabler(UINT id, HWND receiver, TBarButtonState* record)
    : TCommandEnabler(id, receiver), Record(record)
{
    Check = Unchecked;
    Enabled = true;
}

void TExBarEnabler::Enable(bool enable)
{
    // The base class goes first, because the call without a record sends the inherited Enabled and
    // Check together.
    TCommandEnabler::Enable(enable);
    if (Record) {
        const int32_t value = enable ? 1 : 0;
        if (Record->Enabled != value) {
            Record->Enabled = value;
            // Only ever set here, so an earlier unhandled change is not lost when the next answer
            // is equal.
            Record->Changed = 1;
        }
    } else {
        BarsLibrary.UpdateButtonState(int(Id), Enabled ? 1 : 0, Check);
    }
}

void TExBarEnabler::SetCheck(int state)
{
    TCommandEnabler::SetCheck(state);
    if (Record) {
        if (Record->CheckState != state) {
            Record->CheckState = state;
            Record->Changed = 1;
        }
    } else {
        BarsLibrary.UpdateButtonState(int(Id), Enabled ? 1 : 0, Check);
    }
}

std::vector<TBarButtonState> MakeButtonStates(const UINT* ids, int count)
{
    std::vector<TBarButtonState> records;
    if (!ids || count <= 0)
        return records;
    records.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        records[size_t(i)].CommandId = int32_t(ids[i]);
        records[size_t(i)].CheckState = 0;
        records[size_t(i)].Enabled = 0;
        // Marks new records as changed from the start, whatever the first answer is.
        records[size_t(i)].Changed = 1;
    }
    return records;
}
