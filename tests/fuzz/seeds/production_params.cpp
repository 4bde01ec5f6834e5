// Seeds of fuzz_production_params: the text form of a default record and of
// one with every keyed field set.
#include "designer/model/label/TProductionParams.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <cstring>

KAVEX_FUZZ_SEEDS(production_params)
{
    TProductionParams p;
    fuzz::WriteSeed(folder, "default", ProductionParamsToText(p));
    p.SkipLabels = 3;
    p.NumberOfLabelSets = 2;
    p.ProdKind = 2;
    p.Quantity = -1;
    p.nCopies = 5;
    p.PrintToFile = 1;
    p.CurrentTab = 4;
    std::strcpy(p.CurrentPrintSlot, "Upper tray");
    p.CloseAfterPrint = 1;
    fuzz::WriteSeed(folder, "full", ProductionParamsToText(p));
}
