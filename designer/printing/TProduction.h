// The production run of a label: the job that prints (or simulates) a
// quantity of labels page by page. This is the part the variables read:
// the run's mode, its page size and its parameters.
#pragma once

#include <cstdint>

class TLabel;

// Production parameters of a print request.
struct TProductionParams {
    // 0 a quantity of labels, 1 unlimited, 2 until the data end.
    int32_t ProdKind = 0;
    int32_t Quantity = 1;
    // Copies of each label.
    int32_t nCopies = 1;
};

// Modes of recording and replaying the values of a job.
constexpr int32_t ProductionRecordValues = 1;
constexpr int32_t ProductionReplayValues = 2;
// Prompting mode that keeps the entered values between jobs.
constexpr int32_t ProductionKeepEnteredValues = 3;

class TProduction {
public:
    // A run of the label in mode (the print type); params are not owned.
    TProduction(TLabel* label, int32_t mode, TProductionParams* params);

    int32_t GetMode() const { return Mode; }
    TLabel* GetLabel() const { return Label; }
    // The request's parameters (may be null).
    TProductionParams* GetParams() const { return Params; }
    // Labels per page: columns times rows of the label.
    int32_t GetPageSize() const { return LabelsPerPage; }

    TLabel* Label = nullptr;
    int32_t Mode = 0;
    TProductionParams* Params = nullptr;
    int32_t LabelsPerPage = 1;
    // ProductionRecordValues, ProductionReplayValues, or 0.
    int32_t ValueListMode = 0;
    int32_t PromptMode = 0;
};
