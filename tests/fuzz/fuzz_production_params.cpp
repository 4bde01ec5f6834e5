// The text form of print parameters: any text read into a record, then the
// record written and read back into a second one, which must give the same
// numbers and switches (the print slot may lose blanks at its ends).
#include "designer/model/label/TProductionParams.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TProductionParams first;
    ProductionParamsFromText(first, text);
    if (strnlen(first.CurrentPrintSlot, sizeof first.CurrentPrintSlot) >= sizeof first.CurrentPrintSlot)
        std::abort();
    const std::string written = ProductionParamsToText(first);
    TProductionParams second;
    ProductionParamsFromText(second, written);
    const bool same = first.SkipLabels == second.SkipLabels && first.NumberOfLabelSets == second.NumberOfLabelSets &&
                      first.ProdKind == second.ProdKind && first.Quantity == second.Quantity &&
                      first.nCopies == second.nCopies && first.SetupFlags == second.SetupFlags &&
                      first.PrintToFile == second.PrintToFile && first.bUsesRFID == second.bUsesRFID &&
                      first.CurrentTab == second.CurrentTab && first.CurrentPrintType == second.CurrentPrintType &&
                      first.CloseAfterPrint == second.CloseAfterPrint &&
                      first.ClearValuesAfterPrint == second.ClearValuesAfterPrint;
    if (!same)
        std::abort();
    return 0;
}
