/*
 * Answers whether a variable feeds the tag and keeps a label's RFID flag in step with its objects,
 * starting the scan from an object not yet in the list.
 */
#include "designer/printing/TRFIDTag.h"

#include "designer/document/TLabel.h"
#include "designer/objects/TObject.h"
#include "designer/variables/TVar.h"

#include <algorithm>

bool TRFIDTag::IsVariableUsed(const TVar* var) const
{
    if (!var)
        return false;
    return std::find(LinkedVariableIds.begin(), LinkedVariableIds.end(), var->ID) != LinkedVariableIds.end();
}

bool TRFIDTag::RecheckRfidObjects(TLabel& label, const TObject* object)
{
    bool present = object && object->DataSource == DataSourceRfid;
    for (const TObject* o : label.GetObjects())
        present = present || o->DataSource == DataSourceRfid;
    // The old flag must be compared before it is overwritten.
    const bool changed = present != label.RfidObjectsPresent;
    label.RfidObjectsPresent = present;
    return changed;
}
