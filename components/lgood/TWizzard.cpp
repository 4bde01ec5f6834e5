/*
 * Runs a paged dialog one page at a time and keeps the way back. Back, Next and direct page picks
 * end in GoToPage, which updates PreviousPage, CurrentPage and, when asked, History, then calls
 * ChangeProperty to show the page, its heading and the button states. RevertHistory changes the
 * same three fields itself. The virtual methods GetNextPage, CanGoNext, CanGoBack and CanFinish
 * let a derived wizard steer the path; when their answers change without a page change,
 * UpdateButtons has to be called to bring the buttons in line.
 */
#include "components/lgood/TWizzard.h"

#include "components/lgood/TPagedDialog.h"
#include "platform/framework/DialogLayout.h"
#include "platform/win/codepage/CodePage.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int Margin = 8;
constexpr int TopHeight = 40;
constexpr int ButtonWidth = 80;

} // namespace

// ---------------------------------------------------------------- TWizTopButton

TWizTopButton::TWizTopButton(TWindow* parent, int id) : TStatic(parent, id, nullptr) {}

// Fills Heading and Explanation before SetText, because ApplyTextToWidget renders from these two
// fields and not from the joined text.
void TWizTopButton::SetControls(const tagWIZTOP_CONTROL& controls, const std::string& fallbackTitle)
{
    Controls = controls;
    Heading = LoadGoodiesString(UINT(controls.TitleId));
    if (Heading.empty())
        Heading = fallbackTitle;
    Explanation = LoadGoodiesString(UINT(controls.TextId));
    std::string text = Heading;
    if (!Explanation.empty())
        text += text.empty() ? Explanation : "\n" + Explanation;
    SetText(text.c_str());
}

void TWizTopButton::ApplyTextToWidget()
{
    // The heading in bold over its line of explanation.
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (!label)
        return;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The label interprets its text as HTML, so both strings are escaped; a "<" or "&" in a title
    // would otherwise be taken as markup.
    QString html = "<b>" + AnsiToQString(Heading).toHtmlEscaped() + "</b>";
    if (!Explanation.empty())
        html += "<br>" + AnsiToQString(Explanation).toHtmlEscaped();
    label->setText(html);
}

// ---------------------------------------------------------------- TWizzard

DEFINE_RESPONSE_TABLE1(TWizzard, TPagedDialog)
    EV_COMMAND(IDW_WIZ_PREVIOUS, CmPrevious),
    EV_COMMAND(IDW_WIZ_NEXT, CmNext),
    EV_COMMAND(IDW_WIZ_FINISH, CmFinish),
    EV_COMMAND(IDCANCEL, CmWizCancel),
END_RESPONSE_TABLE;

TWizzard::TWizzard(TWindow* parent, const tagCATEGORYDEF* categories, const tagV3WIZSECTION* sections,
                   int pageCount, const int* intTable, HINSTANCE appModule, int resId, HINSTANCE resModule)
    : TPagedDialog(parent, categories, pageCount, resId, resModule), IntTable(intTable), AppModule(appModule)
{
    // The section records are copied, so the caller's array may go away afterwards. IntTable is
    // kept as a bare pointer and must outlive its use by a derived wizard.
    if (sections)
        Sections.assign(sections, sections + GetPageCount());
    TopButton = new TWizTopButton(this, IDW_WIZ_TOP);
    // The base's own controls take no part in the caller's record.
    UsageCheckBox = new TCheckBox(this, IDW_WIZ_USAGE, "Do not show this wizard again");
    UsageCheckBox->DisableTransfer();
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
    // With both pages equal and the history empty, RevertHistory does nothing until a first page
    // change has happened.
    PreviousPage = CurrentPage;
    TopButton->SetControls(GetV3Controls(CurrentPage), GetPageTitle(CurrentPage));
    UpdateButtons();
}

void TWizzard::LayoutControls()
{
    PageArea = RECT{Margin, Margin + TopHeight, Margin, Margin + TopHeight};
    TPagedDialog::LayoutControls();
    QWidget* client = GetClientWidget();
    if (!client)
        return;
    // The page's heading over the pages; controls the derived wizard put on
    // the dialog itself stand in a column beside them; the check boxes and
    // the buttons in rows below.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(6);
    column->addWidget(TopButton->GetWidget());
    auto* line = new QFrame(client);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    auto* middle = new QHBoxLayout;
    middle->addLayout(MakePageStack(), 1);
    // These seven controls get their places elsewhere in this method, so they are named here to
    // keep them out of the side column.
    const std::vector<const TWindow*> own{TopButton,    UsageCheckBox, PreviousButton, NextButton,
                                          FinishButton, CancelButton,  HelpButton};
    if (QBoxLayout* beside = BuildControlLayout(this, false, false, own)) {
        beside->addStretch(1);
        middle->addLayout(beside);
    }
    column->addLayout(middle, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(UsageCheckBox->GetWidget());
    checks->addStretch(1);
    column->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (TButton* b : {PreviousButton, NextButton, FinishButton, CancelButton, HelpButton}) {
        QWidget* w = b->GetWidget();
        // The wider of the two counts: a caption needing 95 pixels gets 95, one needing 60 still
        // gets 80.
        w->setMinimumWidth(std::max(w->sizeHint().width(), ButtonWidth));
        buttons->addWidget(w);
        // A little room between the way through the pages and the rest.
        if (b == NextButton)
            buttons->addSpacing(Margin);
    }
    column->addLayout(buttons);
    // QWidget::setLayout does not replace a layout that is already there, so the old one goes
    // first. Deleting a layout leaves its widgets alive.
    delete client->layout();
    client->setLayout(column);
    if (GetWidget())
        GetWidget()->resize(column->totalSizeHint());
    column->activate();
}

int TWizzard::GetHelpTopic()
{
    return HelpTopic + CurrentPage;
}

// Has no effect before the window exists, and the wish is not remembered, so call it once the
// check box has been created.
void TWizzard::HideCheckBoxes(bool hideUsage, bool)
{
    if (UsageCheckBox->IsWindow())
        UsageCheckBox->ShowWindow(hideUsage ? SW_HIDE : SW_SHOW);
}

void TWizzard::DisableCheckBoxes(bool disableUsage, bool)
{
    if (UsageCheckBox->IsWindow())
        UsageCheckBox->EnableWindow(!disableUsage);
}

// A page outside Sections, or a wizard built without sections, keeps both string ids at 0.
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
    TopButton->SetControls(GetV3Controls(CurrentPage), GetPageTitle(CurrentPage));
    UpdateButtons();
}

// Need not check the upper end, since GoToPage ignores a page that does not exist.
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
    // The history test matters on page 0: a jump from page 3 to page 0 leaves 3 in the history, so
    // there is still a way back.
    return CurrentPage > 0 || !History.empty();
}

// Rejects a missing page or the current one before touching any state, so a refused move leaves no
// entry in the history. PreviousPage must be taken before CurrentPage is overwritten, and
// ChangeProperty comes last because it reads the new CurrentPage.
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
    // Used when the history is empty. Otherwise the last entry wins: after going from page 1
    // straight to 4, the history holds 1 and Back shows 1, not 3. The move is not remembered, or
    // Back would add the page it leaves.
    int page = CurrentPage - 1;
    if (!History.empty()) {
        page = History.back();
        History.pop_back();
    }
    GoToPage(page, false);
}

// After a move from page 1 to 4 this drops the 1 from the history and shows page 1 again. The
// entry is dropped only if it matches, since a Back step adds none. PreviousPage then becomes 4,
// so a single step can be undone, not a chain of them.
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
    // Asked again here because FinishClicked can be called without the button, whose disabled
    // state would otherwise be the only guard.
    if (CanFinish())
        CmOk();
}

void TWizzard::CmOk()
{
    // The usage preference is written only when the wizard really ends.
    if (!CanClose())
        return;
    // Reached only after CanClose agreed, so a refusal leaves the wizard open with nothing saved.
    // The controls are read back before EndDialog ends the dialog.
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
    // The buttons are created together, so testing one stands for the rest. An earlier call is
    // harmless because SetupWindow calls this method again.
    if (!PreviousButton->IsWindow())
        return;
    PreviousButton->EnableWindow(CanGoBack());
    NextButton->EnableWindow(CanGoNext());
    FinishButton->EnableWindow(CanFinish());
}
