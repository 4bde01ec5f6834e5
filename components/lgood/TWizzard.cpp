#include "components/lgood/TWizzard.h"

#include <algorithm>

namespace {

constexpr int Margin = 8;
constexpr int TopHeight = 40;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;

} // namespace

// ---------------------------------------------------------------- TWizTopButton

TWizTopButton::TWizTopButton(TWindow* parent, int id) : TStatic(parent, id, nullptr) {}

void TWizTopButton::SetControls(const tagWIZTOP_CONTROL& controls)
{
    Controls = controls;
    std::string text = LoadGoodiesString(UINT(controls.TitleId));
    const std::string more = LoadGoodiesString(UINT(controls.TextId));
    if (!more.empty())
        text += text.empty() ? more : "\n" + more;
    SetText(text.c_str());
}

// ---------------------------------------------------------------- TWizzard

DEFINE_RESPONSE_TABLE1(TWizzard, TPagedDialog)
    EV_COMMAND(IDW_WIZ_PREVIOUS, CmPrevious),
    EV_COMMAND(IDW_WIZ_NEXT, CmNext),
    EV_COMMAND(IDW_WIZ_FINISH, CmFinish),
    EV_COMMAND(IDCANCEL, CmWizCancel),
    EV_COMMAND(IDW_WIZ_DEFAULT, CmDefault),
END_RESPONSE_TABLE;

TWizzard::TWizzard(TWindow* parent, const tagCATEGORYDEF* categories, const tagV3WIZSECTION* sections,
                   int pageCount, const int* intTable, HINSTANCE appModule, int resId, HINSTANCE resModule)
    : TPagedDialog(parent, categories, pageCount, resId, resModule), IntTable(intTable), AppModule(appModule)
{
    if (sections)
        Sections.assign(sections, sections + GetPageCount());
    TopButton = new TWizTopButton(this, IDW_WIZ_TOP);
    // The base's own controls take no part in the caller's record.
    UsageCheckBox = new TCheckBox(this, IDW_WIZ_USAGE, "Do not show this wizard again");
    UsageCheckBox->DisableTransfer();
    DefaultCheckBox = new TCheckBox(this, IDW_WIZ_DEFAULT, "Use as default");
    DefaultCheckBox->DisableTransfer();
    PreviousButton = new TButton(this, IDW_WIZ_PREVIOUS, "< &Back");
    NextButton = new TButton(this, IDW_WIZ_NEXT, "&Next >", 0, 0, 0, 0, true);
    FinishButton = new TButton(this, IDW_WIZ_FINISH, "&Finish");
    CancelButton = new TButton(this, IDCANCEL, "Cancel");
    HelpButton = new TButton(this, IDHELP, "&Help");
}

void TWizzard::SetupWindow()
{
    TPagedDialog::SetupWindow();
    History.clear();
    PreviousPage = CurrentPage;
    TopButton->SetControls(GetV3Controls(CurrentPage));
    UpdateButtons();
}

void TWizzard::LayoutControls()
{
    PageArea = RECT{Margin, Margin + TopHeight, Margin, Margin + TopHeight};
    TPagedDialog::LayoutControls();
    const int width = int(PageArea.right - PageArea.left);
    TopButton->MoveWindow(Margin, Margin, width, TopHeight - 4);
    int y = int(PageArea.bottom) + Margin;
    UsageCheckBox->MoveWindow(Margin, y, width / 2, ButtonHeight);
    DefaultCheckBox->MoveWindow(Margin + width / 2, y, width / 2, ButtonHeight);
    y += ButtonHeight + Margin;
    int x = Margin + width;
    for (TButton* b : {HelpButton, CancelButton, FinishButton, NextButton, PreviousButton}) {
        x -= ButtonWidth;
        b->MoveWindow(x, y, ButtonWidth - 4, ButtonHeight);
    }
    if (GetWidget())
        GetWidget()->resize(width + 2 * Margin, y + ButtonHeight + Margin);
}

int TWizzard::GetHelpTopic()
{
    return HelpTopic + CurrentPage;
}

void TWizzard::HideCheckBoxes(bool hideUsage, bool hideDefault)
{
    if (UsageCheckBox->IsWindow())
        UsageCheckBox->ShowWindow(hideUsage ? SW_HIDE : SW_SHOW);
    if (DefaultCheckBox->IsWindow())
        DefaultCheckBox->ShowWindow(hideDefault ? SW_HIDE : SW_SHOW);
}

void TWizzard::DisableCheckBoxes(bool disableUsage, bool disableDefault)
{
    if (UsageCheckBox->IsWindow())
        UsageCheckBox->EnableWindow(!disableUsage);
    if (DefaultCheckBox->IsWindow())
        DefaultCheckBox->EnableWindow(!disableDefault);
}

tagWIZTOP_CONTROL TWizzard::GetV3Controls(int page)
{
    tagWIZTOP_CONTROL controls;
    controls.Page = page;
    if (page >= 0 && page < int(Sections.size())) {
        controls.TitleId = Sections[size_t(page)].TitleId;
        controls.TextId = Sections[size_t(page)].TextId;
    }
    return controls;
}

bool TWizzard::CanClose()
{
    return TPagedDialog::CanClose();
}

void TWizzard::ChangeProperty()
{
    ShowPage(CurrentPage);
    TopButton->SetControls(GetV3Controls(CurrentPage));
    UpdateButtons();
}

int TWizzard::GetNextPage(int page)
{
    return page + 1;
}

int TWizzard::GetBitmapID(int)
{
    return 0;
}

void TWizzard::SaveUsage() {}

void TWizzard::CBOpenDialogClicked() {}

bool TWizzard::CanFinish()
{
    return true;
}

bool TWizzard::CanGoNext()
{
    return CurrentPage + 1 < GetPageCount();
}

bool TWizzard::CanGoBack()
{
    return CurrentPage > 0 || !History.empty();
}

void TWizzard::GoToPage(int page, bool remember)
{
    if (page < 0 || page >= GetPageCount() || page == CurrentPage)
        return;
    if (remember)
        History.push_back(CurrentPage);
    PreviousPage = CurrentPage;
    CurrentPage = page;
    ChangeProperty();
}

void TWizzard::NextClicked()
{
    if (!CanGoNext())
        return;
    GoToPage(GetNextPage(CurrentPage), true);
}

void TWizzard::PrevClicked()
{
    if (!CanGoBack())
        return;
    int page = CurrentPage - 1;
    if (!History.empty()) {
        page = History.back();
        History.pop_back();
    }
    GoToPage(page, false);
}

void TWizzard::RevertHistory()
{
    const int back = PreviousPage;
    if (!History.empty() && History.back() == back)
        History.pop_back();
    if (back != CurrentPage && back >= 0 && back < GetPageCount()) {
        PreviousPage = CurrentPage;
        CurrentPage = back;
        ChangeProperty();
    }
}

void TWizzard::CancelClicked()
{
    SaveUsage();
    CmCancel();
}

void TWizzard::FinishClicked()
{
    if (CanFinish())
        CmOk();
}

void TWizzard::CmOk()
{
    // The usage preference is written only when the wizard really ends.
    if (!CanClose())
        return;
    SaveUsage();
    TransferData(tdGetData);
    EndDialog(IDOK);
}

void TWizzard::DefaultClicked() {}

void TWizzard::CategoryNotify(UINT, int page)
{
    GoToPage(page, true);
}

void TWizzard::UpdateButtons()
{
    if (!PreviousButton->IsWindow())
        return;
    PreviousButton->EnableWindow(CanGoBack());
    NextButton->EnableWindow(CanGoNext());
    FinishButton->EnableWindow(CanFinish());
}
