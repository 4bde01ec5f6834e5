// The production run as the label and its parts see it while it prints or
// simulates them: its mode, the request's parameters, the labels of a page
// and the labels made so far. The run itself (TProduction) drives the
// label from above; the label, its variables and its objects only read
// this, so they need nothing of the printing that runs them.
#pragma once

#include <cstdint>

struct TProductionParams;

class TProductionState {
public:
    // The print type of the run.
    virtual int32_t GetMode() const = 0;
    // The request's parameters (may be null).
    virtual TProductionParams* GetParams() const = 0;
    // Labels per page: columns times rows of the label.
    virtual int32_t GetPageSize() const = 0;
    // The labels produced so far.
    virtual int32_t GetProduced() const = 0;

protected:
    TProductionState() = default;
    TProductionState(const TProductionState&) = default;
    TProductionState& operator=(const TProductionState&) = default;
    ~TProductionState() = default;
};
