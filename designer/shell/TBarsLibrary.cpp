/*
 * Lets calls through to the tool-bar library only between a successful Init and CloseBars.
 */
#include "designer/shell/TBarsLibrary.h"

#include "components/lbars/LBars.h"

TBarsLibrary BarsLibrary;

int TBarsLibrary::Init(int level, int languageId, const char* helpFile, int barHeight, const char* registryKey,
                       const char* productName)
{
    int result = LBarsInit(level, languageId, helpFile, barHeight, registryKey, productName);
    loaded_ = result == 0;
    return result;
}

int TBarsLibrary::SetProductID(int productId)
{
    return loaded_ ? LBarsSetProductID(productId) : 0;
}

int TBarsLibrary::CloseBars()
{
    if (!loaded_)
        return 0;
    // Cleared before the library call, so a call arriving while it closes already reads as 0.
    loaded_ = false;
    return LBarsCloseBars();
}
