/*
 * Supplies the end of every lookup chain and the scan of a single table.
 */
#include "platform/framework/ResponseTable.h"

const TResponseTableEntry* TEventHandler::Find(UINT, UINT, UINT) const
{
    return nullptr;
}

const TResponseTableEntry* TEventHandler::SearchEntries(const TResponseTableEntry* entries, UINT msg, UINT id,
                                                        UINT notifyCode)
{
    // All three keys must match exactly; a null table simply yields no entry.
    for (const TResponseTableEntry* e = entries; e && e->Dispatch; ++e)
        if (e->Msg == msg && e->Id == id && e->NotifyCode == notifyCode)
            return e;
    return nullptr;
}
