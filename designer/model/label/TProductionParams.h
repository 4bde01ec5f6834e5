// The parameters of one print request: the kind of quantity, how many
// labels, copies and label sets, the positions skipped on the first page,
// the output and RFID switches, and the book-keeping that the print-job
// engine, the production run and the printout share while a job runs.
//
// The record has a text form of "key=value" lines (ProductionParamsToText).
// Writing a record as text and reading it into another one copies exactly
// the keyed fields; every other field of the destination keeps its value.
#pragma once

#include <cstdint>
#include <string>

// Room of CurrentPrintSlot, terminator included.
constexpr int ProductionPrintSlotSize = 260;
// PrintState after the simulation window's Print: the job is to be printed.
constexpr int32_t PrintStatePrintShown = 3;

struct TProductionParams {
    // 0 a fixed quantity, 1 unlimited (until the data ends or the user
    // stops), 2 the quantity of the label's quantity variable, record by
    // record.
    int32_t ProdKind = 0;
    // Labels requested, every copy counted.
    int32_t Quantity = 1;
    int32_t PrintedSoFar = 0;
    int32_t LastPageNumber = -1;
    int32_t PrintedAtPageStart = 0;
    // Positions left empty at the start of the first page, and where the
    // run moves them once the first page has used them.
    int32_t SkipLabels = 0;
    int32_t FirstPageSkipLabels = 0;
    uint8_t PrintToFile = 0;
    uint8_t CanSendRFIDDataToPrinter = 1;
    uint8_t bUsesRFID = 0;
    // Outcome of the simulation window; 3: print with the values shown.
    int32_t PrintState = 0;
    // 0 one label set; 1 the first of several; 2 a later one.
    int32_t LabelSetPhase = 0;
    // Copies of each label.
    int32_t nCopies = 1;
    int32_t NumberOfLabelSets = 1;
    int32_t CurrentLabelSet = 1;
    int32_t SetupFlags = 0;
    uint8_t UseCurrProdInfo = 0;
    uint8_t PagesSet = 0;
    int32_t CurrentTab = 0;
    int32_t CurrentPrintType = 0;
    char CurrentPrintSlot[ProductionPrintSlotSize] = {};
    uint8_t bSavePrintMode = 0;
    uint8_t PurePrint = 0;
    uint8_t UnlimitedQuantity = 0;
    uint8_t CloseAfterPrint = 0;
    // Prompted variables do not get their values back after the run.
    uint8_t ClearValuesAfterPrint = 0;
    // Bit 0: a print from the print dialog started.
    int32_t PrintFlags = 0;
    // The recall mode of this print: -1 the label's own; 0 a normal print
    // that the request asked for whatever the label's mode.
    int32_t RecallPrinting = -1;
    // The store state of this print (TLabelSettings::PrintStoreState): -1
    // the label's own; else the state the request asked this print for.
    int32_t PrintStoreState = -1;
};

// Every field at its default; PrintToFile and CloseAfterPrint follow bits 0
// and 1 of the global print-option word (TDeskTop::ExpressPrintSettings).
void InitProductionParams(TProductionParams& params);

// The text form: one "key=value\r\n" line per keyed field, in a fixed order.
std::string ProductionParamsToText(const TProductionParams& params);

// Reads a text form into an existing record. Keys compare without regard
// to case; a missing key, or one with an empty value, leaves its field as it
// is; unknown keys are ignored. Afterwards UnlimitedQuantity follows
// ProdKind, and bits 0 and 1 of the global print-option word follow
// PrintToFile and CloseAfterPrint.
void ProductionParamsFromText(TProductionParams& params, const std::string& text);
