#include "components/lgood/TPagedDialog.h"
#include "platform/util/TextUtil.h"

#include "platform/framework/DialogLayout.h"
#include "platform/framework/WindowApi.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <algorithm>
#include <cctype>

namespace {

TGoodiesStringLoader& StringLoader()
{
    static TGoodiesStringLoader loader;
    return loader;
}

constexpr int PageWidth = 360;
constexpr int PageMargin = 8;

} // namespace

void SetGoodiesStringLoader(TGoodiesStringLoader loader)
{
    StringLoader() = std::move(loader);
}

std::string LoadGoodiesString(UINT id)
{
    return StringLoader() ? StringLoader()(id) : std::string();
}

namespace {

// A page: the notifications of its controls go on to the dialog, whose
// response table answers them as if the controls were its own.
class TPageWindow : public TWindow {
public:
    explicit TPageWindow(TWindow* dialog) : TWindow(dialog) {}
    LRESULT EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override
    {
        if (hWndCtl && notifyCode != 0 && Parent && !Find(WM_COMMAND, id, notifyCode))
            return Parent->EvCommand(id, hWndCtl, notifyCode);
        return TWindow::EvCommand(id, hWndCtl, notifyCode);
    }
};

} // namespace

TPagedDialog::TPagedDialog(TWindow* parent, const tagCATEGORYDEF* categories, int pageCount, int resId,
                           HINSTANCE module)
    : THelpDialog(parent, resId, module)
{
    // A negative count or a missing table gives a dialog without pages.
    if (!categories || pageCount < 0)
        pageCount = 0;
    for (int i = 0; i < pageCount; ++i) {
        TPageRecord record{categories[i], categories[i].Section ? categories[i].Section : "", {}};
        record.Title = LoadGoodiesString(UINT(record.Def.TitleId));
        if (record.Title.empty())
            record.Title = record.Section;
        record.Def.Section = nullptr;  // the caller's text may not outlive us
        Records.push_back(record);
        auto* page = new TPageWindow(this);
        page->Attr.Style = WS_CHILD;  // shown when selected
        Pages.push_back(page);
    }
}

TWindow* TPagedDialog::GetParent(const char* section)
{
    for (size_t i = 0; i < Records.size(); ++i)
        if (section && textutil::AsciiIEquals(Records[i].Section, section))
            return Pages[i];
    return this;
}

TWindow* TPagedDialog::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? Pages[size_t(index)] : nullptr;
}

const std::string& TPagedDialog::GetPageTitle(int index) const
{
    static const std::string none;
    return index >= 0 && index < GetPageCount() ? Records[size_t(index)].Title : none;
}

int TPagedDialog::PageOf(const TWindow* window) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (window && (window == Pages[size_t(i)] || window->IsDescendantOf(Pages[size_t(i)])))
            return i;
    return -1;
}

void TPagedDialog::SelectCatWithFocus()
{
    const int page = PageOf(GetWindowPtr(::GetFocus()));
    if (page >= 0 && page != CurrentPage) {
        PreviousPage = CurrentPage;
        CurrentPage = page;
        ShowPage(page);
    }
}

void TPagedDialog::SetupWindow()
{
    THelpDialog::SetupWindow();
    if (CurrentPage < 0 || CurrentPage >= GetPageCount())
        CurrentPage = 0;
    ShowPage(CurrentPage);
}

void TPagedDialog::ShowPage(int index)
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (Pages[size_t(i)]->IsWindow())
            Pages[size_t(i)]->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
}

void TPagedDialog::LayoutControls()
{
    // Every page lays out its own controls; all pages take the same area,
    // as large as the largest page needs.
    QSize size(PageWidth, 0);
    for (TWindow* page : Pages) {
        QWidget* w = page->GetWidget();
        if (!w)
            continue;
        // A hidden page keeps its room, so that changing the page does not
        // change the dialog's size.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        // Controls with places of their own come first; laid-out ones
        // follow below them.
        int right = 0;
        int bottom = 0;
        for (TWindow* child : page->GetChildren())
            if (child->IsWindow() && (child->GetStyle() & WS_CHILD) && child->Attr.W > 0) {
                right = std::max(right, child->Attr.X + child->Attr.W);
                bottom = std::max(bottom, child->Attr.Y + child->Attr.H);
            }
        size = size.expandedTo(QSize(right + PageMargin, bottom + PageMargin));
        if (QBoxLayout* layout = BuildControlLayout(page, false, true)) {
            layout->setContentsMargins(PageMargin, bottom > 0 ? bottom + PageMargin : PageMargin, PageMargin, PageMargin);
            size = size.expandedTo(layout->totalSizeHint());
        }
        w->setMinimumSize(size);
    }
    const int left = PageArea.left;
    const int top = PageArea.top;
    PageArea = RECT{left, top, left + size.width(), top + size.height()};
    for (TWindow* page : Pages) {
        page->Attr.X = left;
        page->Attr.Y = top;
        page->MoveWindow(PageArea);
    }
}

QGridLayout* TPagedDialog::MakePageStack()
{
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    for (TWindow* page : Pages)
        if (page->GetWidget())
            stack->addWidget(page->GetWidget(), 0, 0);
    return stack;
}
