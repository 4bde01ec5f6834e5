// The variable and clock records for the label-printer driver.
// Interim: the records are filled in with the object dialogue; until then
// nothing is sent and the page goes on.
#include "designer/printing/DriverRequest.h"

bool RequestListHolds(const DriverRequestEntry* list, int count, int16_t kind)
{
    for (int i = 0; list && i < count; ++i)
        if (list[i].kind == kind)
            return true;
    return false;
}

bool SendDriverVariableRecords(TLabel&, TPrintDC&, const DriverRequestEntry*, int)
{
    return true;
}

bool SendDriverClockRecords(TLabel&, TPrintDC&)
{
    return true;
}
