// Dialogs of several pages (the multi-page property dialog and the wizard):
// the page records the caller passes, one page window per record that holds
// the controls of its section, and which page is shown.
//
// A caller creates each control on the page that GetParent answers for the
// page's section name; the transfer record still follows the order in
// which the controls were made, across pages. Page titles are texts of the
// resource module, looked up through the string loader the program installs
// (without one a page is titled by its section name).
#pragma once

#include "components/lgood/THelpDialog.h"

#include <functional>
#include <string>
#include <vector>

// One page: its index, section name, title string, reserved fields and a
// last field whose meaning belongs to the dialog using it.
struct tagCATEGORYDEF {
    int Index;
    const char* Section;
    int TitleId;
    int Reserved[4];
    int Last;
};

// Looks up a string of the resource module (UTF-8, ANSI code page or empty).
using TGoodiesStringLoader = std::function<std::string(UINT id)>;
void SetGoodiesStringLoader(TGoodiesStringLoader loader);
std::string LoadGoodiesString(UINT id);

class TPagedDialog : public THelpDialog {
public:
    TPagedDialog(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int resId, HINSTANCE module);

    // The page that holds the controls of a section (letter case ignored);
    // the dialog itself for an unknown section.
    TWindow* GetParent(const char* section);
    using TWindow::GetParent;
    TWindow* GetPage(int index) const;
    int GetPageCount() const { return int(Pages.size()); }
    const std::string& GetPageTitle(int index) const;
    // The page that holds window (at any depth), or -1.
    int PageOf(const TWindow* window) const;
    // Shows the page that holds the control with the keyboard focus.
    virtual void SelectCatWithFocus();

    // The page shown (0-based) and the page left by the last page change.
    int CurrentPage = 0;
    int PreviousPage = 0;

protected:
    void SetupWindow() override;
    void LayoutControls() override;
    // Shows page index and hides the others (no checks).
    void ShowPage(int index);
    // The controls of the dialog around the pages (buttons, lists) and the
    // room they take: a derived dialog places them in LayoutControls.
    struct TPageRecord {
        tagCATEGORYDEF Def;
        std::string Section;
        std::string Title;
    };
    // A layout holding every page in the same place (the page shown is the
    // one visible there), for a derived dialog's own layout.
    class QGridLayout* MakePageStack();
    std::vector<TPageRecord> Records;
    std::vector<TWindow*> Pages;
    RECT PageArea{};
};
