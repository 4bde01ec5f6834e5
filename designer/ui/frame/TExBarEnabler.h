// The command enabler of the tool-bar library's buttons. Routed at idle by
// the main frame and the control bars for each command they poll, it writes
// the answer into the command's button-state record and marks the record
// changed when the answer differs from what the record holds; without a
// record it hands the answer to the library at once.
#pragma once

#include "components/lbars/LBars.h"
#include "platform/framework/TCommandEnabler.h"

#include <vector>

class TExBarEnabler : public TCommandEnabler {
public:
    // record may be null. Starts with check state 0 and enabled.
    TExBarEnabler(UINT id, HWND receiver, TBarButtonState* record = nullptr);

    void Enable(bool enable = true) override;
    void SetCheck(int state) override;
    // Button texts do not change.
    void SetText(const char*) override {}

    TBarButtonState* GetRecord() const { return Record; }

private:
    TBarButtonState* Record;
};

// Makes the button-state records of a list of commands: each with its
// identifier, check state 0, enabled 0 and changed 1.
std::vector<TBarButtonState> MakeButtonStates(const UINT* ids, int count);
