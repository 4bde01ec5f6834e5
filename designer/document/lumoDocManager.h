// The designer's document manager: the framework's manager in MDI mode
// over the designer's templates (see DocTemplates.h), with read-only
// opening, hiding of the text label template, and document messages shown
// through the designer's message route.
#pragma once

#include "platform/framework/TDocManager.h"

// The message of a label that cannot be opened.
constexpr int MessageCannotOpenLabel = 180123;

class lumoDocManager : public TDocManager {
public:
    explicit lumoDocManager(int mode = dmMDI | dmMenu, TApplication* app = nullptr);
    ~lumoDocManager() override;

    // While set, documents created open read-only and never ask to save.
    void SetReadOnlyOpen(bool readOnly) { ReadOnlyOpen = readOnly; }
    bool IsReadOnlyMode() const { return ReadOnlyOpen; }

    // Hide the text label template from the open dialog, and show it again.
    void HideTextLabelTemplate();
    void ShowTextLabelTemplate();

    // Document notices go through ShowMessageById with the reason in the
    // error details (a document that cannot be opened as message 180123
    // with "LabelName=" and its path); questions, and notices while the
    // message server cannot be reached, through the framework's message box.
    UINT PostDocError(TDocument& doc, UINT sid, UINT choice = 0) override;

private:
    bool ReadOnlyOpen = false;
};
