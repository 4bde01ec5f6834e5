// What label and stock views share: the label behind the view (held by the
// view's document) and the MDI child frame that shows the view.
#pragma once

#include "designer/model/document/TCommonDocData.h"

#include <string>
#include <vector>

class TLabel;
class TMDIChild;

// The view data follows its document's label holder: when the holder goes
// (the document is deleted before its views), the view data holds none.
class TCommonViewData : public TCommonDocDataLink {
public:
    explicit TCommonViewData(TCommonDocData* data = nullptr);
    ~TCommonViewData();
    TCommonViewData(const TCommonViewData&) = delete;
    TCommonViewData& operator=(const TCommonViewData&) = delete;

    // The label behind the view (null when the document holds none); with
    // refresh set it first shows the label's printer name on the status bar.
    TLabel* GetLabel(bool refresh = false) const;
    // The MDI child frame that shows the view (null before it is framed).
    void SetChild(TMDIChild* child) { Child = child; }
    TMDIChild* GetChild() const { return Child; }

    // Both members back to null (the view data leaves its holder's list).
    void Clear();
    // The status bar's information text, file-name field and message text
    // for the view's child window; nothing without a child window (and the
    // status bar changes only for the active child).
    void ShowStatusText(const char* text) const;
    void ShowStatusFileName(const char* text) const;
    void ShowStatusMessage(const char* text) const;

    void SetData(TCommonDocData* data);

    // Binds the label to its printer again (keeping its settings): 0, or the
    // number of the message that says why it failed (no label: no printer).
    int ChangePrinter();

    // The setting changes passed to the view, the latest 16 in order; the
    // views drop their caches on them.
    void NoteSettingChange(const char* section);
    const std::vector<std::string>& GetSettingChanges() const { return SettingChanges; }

private:
    TMDIChild* Child = nullptr;
    std::vector<std::string> SettingChanges;
};
