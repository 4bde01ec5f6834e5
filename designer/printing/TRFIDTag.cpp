#include "designer/printing/TRFIDTag.h"

#include "designer/variables/TVar.h"

#include <algorithm>

bool TRFIDTag::IsVariableUsed(const TVar* var) const
{
    if (!var)
        return false;
    return std::find(LinkedVariableIds.begin(), LinkedVariableIds.end(), var->ID) != LinkedVariableIds.end();
}
