// The wizard: pages shown one at a time with Previous, Next, Finish, Cancel
// and Help buttons, a title area over the page (TWizTopButton) and the usage
// check box ("show this wizard again").
//
// Next goes to GetNextPage of the current page and remembers where it came
// from; Previous goes back along that history (to the page before when the
// history is empty), so a wizard that skips pages going forward skips them
// going back too. Each page change sets PreviousPage, then calls
// ChangeProperty. Finish closes the wizard with IDOK (1) when CanFinish and
// then CanClose agree (CanClose runs the controls' validators and the
// derived wizard's finishing work; the record is read back); Cancel closes
// it with IDCANCEL (2). SaveUsage runs as either really ends the wizard.
#pragma once

#include "components/lgood/TPagedDialog.h"
#include "platform/framework/TControl.h"

#include <string>
#include <vector>

// The title and explanation strings of one page, and a reserved field.
struct tagV3WIZSECTION {
    int TitleId;
    int TextId;
    int Reserved;
};

// What the title area shows for a page.
struct tagWIZTOP_CONTROL {
    int Page = -1;
    int TitleId = 0;
    int TextId = 0;
};

// The title area over the pages.
class TWizTopButton : public TStatic {
public:
    TWizTopButton(TWindow* parent, int id);
    // Shows the page's title string (fallbackTitle when the module has
    // none) as its heading over its explanation string.
    void SetControls(const tagWIZTOP_CONTROL& controls, const std::string& fallbackTitle = std::string());
    const tagWIZTOP_CONTROL& GetControls() const { return Controls; }
    const std::string& GetHeading() const { return Heading; }
    const std::string& GetExplanation() const { return Explanation; }

protected:
    void ApplyTextToWidget() override;

private:
    tagWIZTOP_CONTROL Controls;
    std::string Heading;
    std::string Explanation;
};

// Identifiers of the wizard's own controls.
constexpr int IDW_WIZ_PREVIOUS = 0x7F10;
constexpr int IDW_WIZ_NEXT = 0x7F11;
constexpr int IDW_WIZ_FINISH = 0x7F12;
constexpr int IDW_WIZ_USAGE = 0x7F13;
constexpr int IDW_WIZ_TOP = 0x7F15;

class TWizzard : public TPagedDialog {
public:
    // sections has pageCount records (may be null); intTable is kept for the
    // derived wizard and not read by the base.
    TWizzard(TWindow* parent, const tagCATEGORYDEF* categories, const tagV3WIZSECTION* sections, int pageCount,
             const int* intTable, HINSTANCE appModule, int resId, HINSTANCE resModule);

    // The page topic: the dialog's topic plus the current page.
    int GetHelpTopic() override;
    // The wizard offers one check box, the usage box; the second flag is
    // for a defaults box, which no wizard here offers: a wizard that keeps
    // its object's defaults does so on every Finish.
    virtual void HideCheckBoxes(bool hideUsage, bool hideDefault);
    virtual void DisableCheckBoxes(bool disableUsage, bool disableDefault);
    virtual tagWIZTOP_CONTROL GetV3Controls(int page);
    bool CanClose() override;
    // After a page change: shows the new page, its title and the buttons.
    virtual void ChangeProperty();
    // The page after page (the base: page + 1).
    virtual int GetNextPage(int page);
    virtual int GetBitmapID(int page);
    // Turns the usage check box into the caller's preference (no base work).
    virtual void SaveUsage();
    virtual void CBOpenDialogClicked();
    virtual bool CanFinish();
    virtual bool CanGoNext();
    virtual bool CanGoBack();
    virtual void NextClicked();
    virtual void PrevClicked();
    virtual void CancelClicked();
    virtual void FinishClicked();
    // The defaults box's slot: no wizard here offers the box.
    virtual void DefaultClicked();
    // A page picked directly (code, page): goes there like Next does.
    virtual void CategoryNotify(UINT code, int page);
    // OK: CanClose, SaveUsage, the record read back, IDOK.
    void CmOk() override;

    // Undoes the last page change (back to PreviousPage, dropping it from
    // the history) without asking CanGoBack.
    void RevertHistory();
    const std::vector<int>& GetHistory() const { return History; }
    // Enables the navigation buttons as CanGoBack, CanGoNext, CanFinish say.
    void UpdateButtons();

    TCheckBox* UsageCheckBox;
    TWizTopButton* TopButton;
    TWindow* LockedFocusControl = nullptr;
    BYTE Busy = 0;
    BYTE Skip = 0;

protected:
    void SetupWindow() override;
    void LayoutControls() override;
    // Goes to page (remembering the current one when remember is set).
    void GoToPage(int page, bool remember);

    std::vector<tagV3WIZSECTION> Sections;
    const int* IntTable;
    HINSTANCE AppModule;
    std::vector<int> History;
    TButton* PreviousButton;
    TButton* NextButton;
    TButton* FinishButton;
    TButton* CancelButton;
    TButton* HelpButton;

private:
    void CmPrevious() { PrevClicked(); }
    void CmNext() { NextClicked(); }
    void CmFinish() { FinishClicked(); }
    void CmWizCancel() { CancelClicked(); }

    DECLARE_RESPONSE_TABLE(TWizzard);
};
