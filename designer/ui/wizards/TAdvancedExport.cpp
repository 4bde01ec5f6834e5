/*
 * Lets the user pick one of up to eight named slots from a list. SetItems has to run before the
 * window is set up, because SetupWindow fills the list from the copied entries. CanClose then
 * turns the selected row back into its slot number and refuses to close without a selection.
 */
#include "designer/ui/wizards/TAdvancedExport.h"

#include "platform/framework/TControl.h"
#include "platform/framework/TListBox.h"

#include <algorithm>
#include <cstring>

DEFINE_RESPONSE_TABLE1(TAdvancedExport, THelpDialog)
    EV_CHILD_NOTIFY(TAdvancedExport::IdList, LBN_DBLCLK, ListDoubleClicked),
END_RESPONSE_TABLE;

TAdvancedExport::TAdvancedExport(TWindow* parent, int resId, HINSTANCE module) : THelpDialog(parent, resId, module)
{
    List = new TListBox(this, IdList);
    List->DisableTransfer();
    Caption = new TStatic(this, IdCaption, nullptr);
    new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, "Cancel");
    new TButton(this, IDHELP, "Help");
}

TAdvancedExport::~TAdvancedExport() = default;

void TAdvancedExport::SetItems(const char* entries, int count)
{
    // Clearing first leaves a closing zero after each name, since at most 63 bytes are copied.
    std::memset(Entries, 0, sizeof Entries);
    if (!entries)
        return;
    for (int i = 0; i < std::clamp(count, 0, int(MaxEntries)); ++i) {
        const char* slot = entries + size_t(i) * EntrySize;
        const size_t length = strnlen(slot, EntrySize - 1);
        std::memcpy(Entries[i], slot, length);
    }
}

void TAdvancedExport::SetupWindow()
{
    THelpDialog::SetupWindow();
    List->ClearList();
    for (int i = 0; i < MaxEntries; ++i) {
        if (!Entries[i][0])
            continue;
        const int row = List->AddString(Entries[i]);
        // Skipped slots shift the rows: with slot 1 empty, slot 2 need not be row 2.
        if (row >= 0)
            List->SetItemData(row, uint64_t(i));
    }
}

bool TAdvancedExport::CanClose()
{
    if (!THelpDialog::CanClose())
        return false;
    const int row = List->GetSelIndex();
    if (row < 0) {
        List->SetFocus();
        return false;
    }
    Selection = int(List->GetItemData(row));
    return true;
}

void TAdvancedExport::ListDoubleClicked()
{
    CmOk();
}
