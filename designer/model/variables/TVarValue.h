// A saved state of one variable: its page cache (values, step counters and
// pictures of every slot) and copies of its two pictures. The simulation
// window saves the state of every variable before each simulated page and
// goes back to it (TVar::PushValueState, TVar::RestoreValueState).
#pragma once

#include "components/lgood/TLumoContents.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDib;
class TPicture;
class TVar;

class TVarValue {
public:
    // Empty: no slots, no pictures.
    TVarValue();
    // The variable's page cache and copies of its pictures. Raises TXOwl
    // (out of memory) when the slots cannot be made.
    explicit TVarValue(const TVar& var);
    TVarValue(const TVarValue&) = delete;
    TVarValue& operator=(const TVarValue&) = delete;
    ~TVarValue();

    // Gives the variable a page cache of PageCount slots holding the saved
    // values, counters and pictures, and copies of the saved pictures.
    void RestoreTo(TVar& var) const;

    int32_t PageCount = 0;
    std::vector<TLumoContents> Values;
    std::vector<int32_t> StepCounts;
    std::vector<std::unique_ptr<TDib>> Pictures;
    std::unique_ptr<TPicture> InputPicture;
    std::unique_ptr<TPicture> OutputPicture;
};
