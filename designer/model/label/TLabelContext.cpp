// What the label's context answers from its other answers.
#include "designer/model/label/TLabelContext.h"

#include "designer/model/label/TProductionParams.h"
#include "designer/model/label/TProductionState.h"

#include <cctype>

int32_t TLabelContext::GetSavedProgramMajorVersion() const
{
    const std::string& version = GetSavedProgramVersion();
    // The text must begin with a digit, so " 10.5" gives -1 while "10.5" gives 10. The cast keeps
    // isdigit defined for characters outside ASCII.
    if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])))
        return -1;
    int32_t major = 0;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        major = major * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing: the largest result is 100000
        // * 10 + 9 = 1000009.
        if (major > 100000)
            break;
    }
    return major;
}

int32_t TLabelContext::GetRecallPrinting() const
{
    // A run's 0 counts as set and overrides the label; a negative value or null params falls
    // through.
    if (const TProductionState* run = GetProduction())
        if (const TProductionParams* params = run->GetParams(); params && params->RecallPrinting >= 0)
            return params->RecallPrinting;
    return GetOwnRecallPrinting();
}

int32_t TLabelContext::GetRunStoreState() const
{
    // Same fallback rule as in GetRecallPrinting, decided separately for this value.
    if (const TProductionState* run = GetProduction())
        if (const TProductionParams* params = run->GetParams(); params && params->PrintStoreState >= 0)
            return params->PrintStoreState;
    return GetSettings().PrintStoreState;
}
