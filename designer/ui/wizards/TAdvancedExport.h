// The list dialog of the variable export that picks one of up to eight
// printer export targets: the entries are the targets' names in 64-byte
// slots (empty slots are not shown), the answer is the chosen slot.
#pragma once

#include "components/lgood/THelpDialog.h"

class TListBox;
class TStatic;

class TAdvancedExport : public THelpDialog {
public:
    static constexpr int ResourceId = 92;
    static constexpr int IdList = 898;
    static constexpr int IdCaption = 899;
    static constexpr int MaxEntries = 8;
    static constexpr int EntrySize = 64;

    TAdvancedExport(TWindow* parent, int resId = ResourceId, HINSTANCE module = nullptr);
    ~TAdvancedExport() override;

    // Empties the eight entries, then takes count slots of 64 bytes from
    // entries (at most eight; each cut to 63 characters when its slot has
    // no closing zero).
    void SetItems(const char* entries, int count);
    // The chosen slot after Execute answered IDOK.
    int GetSelection() const { return Selection; }
    const char* GetEntry(int index) const
    {
        return index >= 0 && index < MaxEntries ? Entries[index] : "";
    }

    bool CanClose() override;
    void ListDoubleClicked();

protected:
    void SetupWindow() override;

private:
    char Entries[MaxEntries][EntrySize] = {};
    int Selection = 0;
    TListBox* List;
    TStatic* Caption;

    DECLARE_RESPONSE_TABLE(TAdvancedExport);
};
