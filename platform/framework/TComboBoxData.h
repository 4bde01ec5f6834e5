// The transfer data of a combo box: its list of entries, in order, the item
// data of each entry, and the entry selected (-1 for none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TComboBoxData {
public:
    void Clear()
    {
        strings_.clear();
        itemDatas_.clear();
        selIndex_ = -1;
    }
    // Appends an entry; with select set it becomes the selection.
    void AddString(const std::string& text, bool select = false)
    {
        strings_.push_back(text);
        itemDatas_.push_back(0);
        if (select)
            selIndex_ = int(strings_.size()) - 1;
    }
    // Appends an entry with its item data.
    void AddStringItem(const std::string& text, uint64_t itemData, bool select = false)
    {
        AddString(text, select);
        itemDatas_.back() = itemData;
    }
    const std::vector<std::string>& GetStrings() const { return strings_; }
    const std::vector<uint64_t>& GetItemDatas() const { return itemDatas_; }
    // The item data of an entry, 0 for an index out of range.
    uint64_t GetItemData(int index) const
    {
        return index >= 0 && index < Count() ? itemDatas_[size_t(index)] : 0;
    }
    int Count() const { return int(strings_.size()); }
    // Index of the first entry equal to text (case-sensitive), or -1.
    int Find(const std::string& text) const
    {
        for (size_t i = 0; i < strings_.size(); ++i)
            if (strings_[i] == text)
                return int(i);
        return -1;
    }
    void Select(int index) { selIndex_ = (index >= 0 && index < Count()) ? index : -1; }
    int GetSelIndex() const { return selIndex_; }
    // The selected entry's text, or an empty text.
    std::string GetSelection() const { return selIndex_ >= 0 ? strings_[size_t(selIndex_)] : std::string(); }

private:
    std::vector<std::string> strings_;
    std::vector<uint64_t> itemDatas_;
    int selIndex_ = -1;
};
