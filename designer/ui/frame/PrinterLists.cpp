/*
 * Rebuilds a printer list from the global LumoPrinters on each call, leaving out entries with
 * status 3, and then restores the selection by name.
 */
#include "designer/ui/frame/PrinterLists.h"

#include "designer/model/devices/VerifyPrinters.h"
#include "platform/framework/TComboBoxData.h"
#include "platform/framework/TListBox.h"

void FillPrinterComboBox(TComboBoxData& data, const char* selected)
{
    data.Clear();
    int select = -1;
    for (TCXPrinterInfo* e : LumoPrinters) {
        if (e->Status == 3)
            continue;
        data.AddString(e->Name);
        // Only the first match counts, and the index refers to the filtered list, not to
        // LumoPrinters.
        if (select < 0 && selected && e->Name == selected)
            select = data.Count() - 1;
    }
    data.Select(select);
}

void FillPrinterListBox(TListBoxData& data, const char* selected)
{
    data.Clear();
    for (TCXPrinterInfo* e : LumoPrinters)
        if (e->Status != 3)
            data.AddString(e->Name);
    if (selected)
        data.SelectString(selected);
}
