/*
 * Stores a run's label, mode and parameters without copying what they point to.
 */
#include "designer/printing/TProduction.h"

TProduction::TProduction(TLabel* label, int32_t mode, TProductionParams* params)
    : Label(label), Mode(mode), Params(params)
{
}
