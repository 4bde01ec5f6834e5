// List boxes and combo boxes over Qt widgets, and the list box's share of
// a transfer record (its strings, their item data and the selection).
//
// Texts are narrow, in the ANSI code page. Item data is a pointer-sized
// number the caller attaches to an entry. Indexes count from 0; LB_ERR / CB_ERR
// (-1) answers an index out of range or a text not found.
#pragma once

#include "platform/framework/TComboBoxData.h"
#include "platform/framework/TControl.h"

#include <cstdint>
#include <string>
#include <vector>

class TListBoxData {
public:
    void Clear()
    {
        Strings.clear();
        ItemDatas.clear();
        SelIndices.clear();
    }
    // Appends an entry; with select set it is selected too.
    void AddString(const std::string& text, bool select = false)
    {
        AddStringItem(text, 0, select);
    }
    void AddStringItem(const std::string& text, uint64_t itemData, bool select = false)
    {
        Strings.push_back(text);
        ItemDatas.push_back(itemData);
        if (select)
            SelIndices.push_back(int(Strings.size()) - 1);
    }
    // Selects the entry with this text (single selection: the only one).
    void SelectString(const std::string& text);
    void Select(int index);
    void ResetSelections() { SelIndices.clear(); }
    int Count() const { return int(Strings.size()); }
    // The first selected index, or -1.
    int GetSelIndex() const { return SelIndices.empty() ? -1 : SelIndices.front(); }
    std::string GetSelString() const
    {
        const int i = GetSelIndex();
        return i >= 0 && i < Count() ? Strings[size_t(i)] : std::string();
    }
    uint64_t GetItemData(int index) const
    {
        return index >= 0 && index < Count() ? ItemDatas[size_t(index)] : 0;
    }

    std::vector<std::string> Strings;
    std::vector<uint64_t> ItemDatas;
    std::vector<int> SelIndices;
};

class QListWidget;
class QComboBox;

class TListBox : public TControl {
public:
    TListBox(TWindow* parent, int id, int x = 0, int y = 0, int w = 0, int h = 0);
    ~TListBox() override;

    // Its share of a record: a TListBoxData object.
    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(TListBoxData); }

    // Adds at the end (or in order with LBS_SORT); answers the index.
    int AddString(const char* text);
    // Adds at the end an entry with any characters (a file name in any
    // script); its narrow text is the ANSI form.
    int AddStringW(const std::u16string& text);
    // Inserts before index (-1: at the end); answers the index or LB_ERR.
    int InsertString(const char* text, int index);
    // Answers the count left, or LB_ERR.
    int DeleteString(int index);
    void ClearList();
    int GetCount() const { return int(Items.size()); }
    // The text of an entry; empty and LB_ERR for a bad index.
    std::string GetString(int index) const;
    int GetString(char* buffer, int index) const;
    int GetStringLen(int index) const;
    // The first entry from after startIndex (-1: from the start, wrapping)
    // that begins with text (case-insensitive); exact: equal to it.
    int FindString(const char* text, int startIndex = -1) const;
    int FindExactString(const char* text, int startIndex = -1) const;
    uint64_t GetItemData(int index) const;
    int SetItemData(int index, uint64_t data);
    // Selection (single-selection boxes).
    int GetSelIndex() const;
    int SetSelIndex(int index);  // -1 clears; answers LB_ERR for a bad index
    // Selects the first entry that begins with text; answers its index.
    int SetSelString(const char* text, int startIndex = -1);
    std::string GetSelString() const;
    // Multiple selection (LBS_MULTIPLESEL).
    std::vector<int> GetSelIndexes() const;
    int SetSel(int index, bool select);
    int GetTopIndex() const { return 0; }

protected:
    void PerformCreate() override;
    // Fills the widget from the entries (a derived box that shows them in
    // another widget fills that).
    virtual void SyncWidget();
    struct TItem {
        std::string Text;
        uint64_t Data = 0;
        bool Selected = false;
        std::u16string Wide;  // shown in place of Text when not empty
    };
    std::vector<TItem> Items;
    bool Syncing = false;

private:
    int InsertAt(const char* text, int index);
};

// A combo box: an edit or a fixed text over a drop-down list. Its share of
// a record is a TComboBoxData object.
class TComboBox : public TControl {
public:
    // style: CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST; textLimit as in an edit.
    TComboBox(TWindow* parent, int id, int x = 0, int y = 0, int w = 0, int h = 0, DWORD style = CBS_DROPDOWNLIST,
              UINT textLimit = 256);
    ~TComboBox() override;

    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(TComboBoxData); }

    int AddString(const char* text);
    int InsertString(const char* text, int index);
    int DeleteString(int index);
    void ClearList();
    int GetCount() const { return int(Items.size()); }
    std::string GetString(int index) const;
    int GetStringLen(int index) const;
    int FindString(const char* text, int startIndex = -1) const;
    int FindExactString(const char* text, int startIndex = -1) const;
    uint64_t GetItemData(int index) const;
    int SetItemData(int index, uint64_t data);
    int GetSelIndex() const { return SelIndex; }
    int SetSelIndex(int index);
    int SetSelString(const char* text, int startIndex = -1);
    // The text shown (the edit's text for an editable box).
    std::string GetText() const;
    void SetText(const char* text);
    UINT GetTextLimit() const { return TextLimit; }

protected:
    void PerformCreate() override;
    void SyncWidget();
    struct TItem {
        std::string Text;
        uint64_t Data = 0;
    };
    std::vector<TItem> Items;
    int SelIndex = -1;
    std::string EditText;
    UINT TextLimit;
    bool Syncing = false;
};
