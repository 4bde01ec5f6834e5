#include "components/lbars/LBars.h"

#include <string>

namespace {
TLBarsState gState;
std::string gHelp, gKey, gProduct;
} // namespace

int LBarsInit(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
              const char* productName)
{
    gHelp = helpFile ? helpFile : "";
    gKey = registryKey ? registryKey : "";
    gProduct = productName ? productName : "";
    gState.started = true;
    gState.level = level;
    gState.languageId = languageId;
    gState.barHeight = barHeight;
    gState.helpFile = gHelp.c_str();
    gState.registryKey = gKey.c_str();
    gState.productName = gProduct.c_str();
    return 0;
}

int LBarsSetProductID(int productId)
{
    if (!gState.started)
        return -1;
    gState.productId = productId;
    return 0;
}

int LBarsCloseBars()
{
    gState = TLBarsState();
    return 0;
}

const TLBarsState& LBarsState()
{
    return gState;
}
