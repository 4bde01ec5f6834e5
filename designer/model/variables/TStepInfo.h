// The step record of a counter: how far one step moves a value. Every
// variable holds one; values supplied from outside and the date-addition
// function pass their own.
#pragma once

#include <cstdint>

struct TStepInfo {
    // The step kinds.
    enum { TextStep = 0, DateStep = 1, TimeStep = 2 };

    // A step of the kind: 1 for text and numbers, one day, one hour.
    explicit TStepInfo(int32_t kind = TextStep) : StepKind(kind) {}

    int32_t StepKind = TextStep; // 0 text or number, 1 date, 2 time
    int32_t StepInt = 1;         // size of a text or number step (always positive)
    int32_t StepDay = 1;         // days per date step
    int32_t StepMon = 0;         // months per date step
    int32_t StepYear = 0;        // years per date step
    uint8_t StepHour = 1;        // hours per time step
    uint8_t StepMin = 0;         // minutes per time step
    uint8_t StepSec = 0;         // seconds per time step
};
