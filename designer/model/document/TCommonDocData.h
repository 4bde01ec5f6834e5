// The label holder shared by label and stock documents.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TCommonDocData;
class TLabel;

// What a view keeps of the holder whose label it shows: the holder, which
// sets it back to null when it goes before the view.
class TCommonDocDataLink {
public:
    TCommonDocData* GetData() const { return Data; }

protected:
    friend class TCommonDocData;
    TCommonDocData* Data = nullptr;
};

class TCommonDocData {
public:
    // Holds no label.
    TCommonDocData();
    // Holds label (may be null).
    explicit TCommonDocData(std::unique_ptr<TLabel> label);
    // Holds the label of the hand-over slot of kind (0 label, 1 stock), or a
    // new label of that kind.
    explicit TCommonDocData(int kind);
    ~TCommonDocData();
    TCommonDocData(const TCommonDocData&) = delete;
    TCommonDocData& operator=(const TCommonDocData&) = delete;

    // The label held, or null.
    TLabel* GetLabel() const { return Label.get(); }
    // Gives up the label: the holder then holds none and does not delete it;
    // the label no longer belongs to a document.
    TLabel* ReleaseLabel();
    // Holds label instead of the one held (which is deleted).
    void SetLabel(std::unique_ptr<TLabel> label);

    // The label a new document of kind (0 label, 1 stock) starts with: the
    // label of the hand-over slot of that kind when it holds one (the slot
    // is then emptied), else a new label of that kind.
    static std::unique_ptr<TLabel> TakePendingOrNewLabel(int kind);

    // The view data of the views that show this holder's label; they are
    // told when the holder goes.
    void AddViewData(TCommonDocDataLink* viewData);
    void RemoveViewData(TCommonDocDataLink* viewData);

private:
    std::unique_ptr<TLabel> Label;
    std::vector<TCommonDocDataLink*> ViewData;
};

// The hand-over slots: a label prepared for the next label document, and
// one for the next stock document. The code that fills a slot detaches the
// label from its old holder first and fills it just before it creates the
// document; the first holder of the matching kind takes it.
extern TLabel* PendingLabel;
extern TLabel* PendingStock;
